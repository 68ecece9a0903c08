/*
 * Checks the step between the report editor's fields and the saved files: validation, warnings,
 * saving, renaming and the change hooks. Entity gives a valid input that each test alters.
 * CheckReportSetup and SaveReportSetup return an empty result on success and otherwise a refusal
 * with a message and the field to focus, whereas a write that fails raises EkrError. The save
 * tests run in a temporary folder and judge the outcome by the files left in it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/abort.h"
#include "report/reportsetup.h"

using namespace Qt::StringLiterals;

namespace {

using F = TkrReportSetupField;

// An entity definition as the editor's fields hold it, ready to save.
TkrReportSetupInput Entity(const QString &name = u"定義"_s)
{
    // Grid rows hold row, column and item as the texts the user sees. The header and body grids
    // each have one valid row, so a row appended by a test has index 1 and a prepended one index
    // 0.
    TkrReportSetupInput in;
    in.Name = name;
    in.Xls = u"form.xlsx"_s;
    in.BodyTop = 8;
    in.BodyCount = 20;
    in.Header = u"エンティティ"_s;
    in.Body = u"属性"_s;
    in.HeaderRows = {{u"3"_s, u"2"_s, u"エンティティ名"_s}};
    in.BodyRows = {{u"1"_s, u"2"_s, u"属性名"_s}};
    return in;
}

// Sorting by name makes the list independent of the order in which the files were created, so it
// can be compared directly.
QStringList Files(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

class ReportSetupTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // The tests build paths as folder() plus a file name, so the trailing slash is needed.
    QString folder() const { return dir.path() + u'/'; }
};

} // namespace

TEST(ReportSetupCheck, RefusesInTheEditorsOrderWithTheFieldToFocus)
{
    // An empty message marks an input that must be accepted; its field is then just a filler. grid
    // is 0 for the header, 1 for the body and 2 for the second body, row counts from 0, and column
    // is 0 for row, 1 for column and 2 for item.
    struct Case
    {
        const char *what;
        std::function<void(TkrReportSetupInput &)> change;
        QString message;
        F field;
        int grid = 0, row = 0, column = 0;
    } cases[] = {
        {"blank name", [](auto &i) { i.Name = u"  \t"_s; }, u"レポート定義名を入力して下さい。"_s, F::Name},
        {"no report kind", [](auto &i) { i.Header.clear(); }, u"見出情報を入力して下さい。"_s, F::Header},
        {"no body kind", [](auto &i) { i.Body.clear(); }, u"明細情報を入力して下さい。"_s, F::Body},
        {"body top 0", [](auto &i) { i.BodyTop = 0; }, u"行の入力が不正です。"_s, F::BodyTop},
        {"body count 0", [](auto &i) { i.BodyCount = 0; }, u"行の入力が不正です。"_s, F::BodyCount},
        {"header row empty",
         [](auto &i) { i.HeaderRows.append({u""_s, u"1"_s, u"テーブル名"_s}); },
         u"行の入力が不正です。"_s, F::Grid, 0, 1, 0},
        {"header column no number",
         [](auto &i) { i.HeaderRows.append({u"3"_s, u"x"_s, u"テーブル名"_s}); },
         u"桁の入力が不正です。"_s, F::Grid, 0, 1, 1},
        {"body row negative",
         [](auto &i) { i.BodyRows.prepend({u"-1"_s, u"1"_s, u"カラム名"_s}); },
         u"行の入力が不正です。"_s, F::Grid, 1, 0, 0},
        {"pasted item that names nothing",
         [](auto &i) { i.BodyRows.append({u"1"_s, u"3"_s, u"ないもの"_s}); },
         u"表示項目の入力が不正です。"_s, F::Grid, 1, 1, 2},
        {"a name that climbs out of the folder",
         [](auto &i) { i.Name = u"../x"_s; }, u"レポート定義名の入力が不正です。"_s, F::Name},
        {"a name with a folder", [](auto &i) { i.Name = u"a/b"_s; }, u"レポート定義名の入力が不正です。"_s, F::Name},
        {"a name with a back slash", [](auto &i) { i.Name = u"a\\b"_s; }, u"レポート定義名の入力が不正です。"_s,
         F::Name},
        {"a name with a control character", [](auto &i) { i.Name = u"a\x01b"_s; },
         u"レポート定義名の入力が不正です。"_s, F::Name},
        {"a name of dots", [](auto &i) { i.Name = u".."_s; }, u"レポート定義名の入力が不正です。"_s, F::Name},
        // Rows without an item are neither checked nor written.
        {"row without item", [](auto &i) { i.HeaderRows.append({u"x"_s, u"y"_s, u" "_s}); }, {}, F::Name},
        // The second body's cells are not checked, its items are.
        {"second body row 0", [](auto &i) { i.Body2Rows.append({u"0"_s, u""_s, u"インデックス名(論理)"_s}); }, {},
         F::Name},
        {"second body item that names nothing",
         [](auto &i) { i.Body2Rows.append({u"0"_s, u""_s, u"ないもの"_s}); }, u"表示項目の入力が不正です。"_s,
         F::Grid, 2, 0, 2},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh valid input, so the one change it makes is the sole reason
        // for a refusal. For example, the prepended body row with "-1" is reported as grid 1, row
        // 0, column 0.
        TkrReportSetupInput in = Entity();
        c.change(in);
        const auto r = CheckReportSetup(in, TkrReportFileKind::Definition);
        if (c.message.isEmpty()) {
            EXPECT_FALSE(r) << c.what;
            continue;
        }
        // The result is dereferenced below, so the test has to stop here if nothing was refused.
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->Message, c.message) << c.what;
        EXPECT_EQ(r->Field, c.field) << c.what;
        // The grid position has a meaning only when the focus goes to a grid, so it is not
        // compared for the other fields.
        if (c.field == F::Grid) {
            EXPECT_EQ(r->Grid, c.grid) << c.what;
            EXPECT_EQ(r->Row, c.row) << c.what;
            EXPECT_EQ(r->Column, c.column) << c.what;
        }
    }
}

TEST(ReportSetupCheck, TemplatesSkipTheHiddenBodyCountAndWarnOfAViewWithoutColumnExpressions)
{
    TkrReportSetupInput in = Entity();
    in.BodyCount = 0;
    // The same input with a body count of 0 is refused as a definition and accepted as a template.
    EXPECT_TRUE(CheckReportSetup(in, TkrReportFileKind::Definition));
    EXPECT_FALSE(CheckReportSetup(in, TkrReportFileKind::Template));

    in.Header = u"ビュー"_s;
    in.Body = u"ビュー列"_s;
    in.BodyRows = {{u"1"_s, u"1"_s, u"ビュー列名"_s}};
    // The warning comes from a separate call and is a plain text, empty when there is nothing to
    // say. It depends on the file kind and on the body items: adding the row for ビュー列式 is enough
    // to clear it.
    EXPECT_EQ(ReportSetupWarning(in, TkrReportFileKind::Template), u"ビュー列式は必須です。"_s);
    EXPECT_EQ(ReportSetupWarning(in, TkrReportFileKind::Definition), QString());
    in.BodyRows.append({u"1"_s, u"2"_s, u"ビュー列式"_s});
    EXPECT_EQ(ReportSetupWarning(in, TkrReportFileKind::Template), QString());
}

TEST_F(ReportSetupTest, SavesTheTrimmedNameWithOnlyTheRowsThatHoldAnItem)
{
    TkrReportSetupInput in = Entity(u"  定義 "_s);
    // This row has valid numbers but no item, so it must be missing from the saved header cells.
    in.HeaderRows.append({u"9"_s, u"9"_s, u""_s});
    // The empty row text is accepted in the second body and saved as 0, which gives the cell
    // {rtIndexLName, 0, 4} below.
    in.Body2Rows = {{u""_s, u"4"_s, u"インデックス名(論理)"_s}};
    // The last argument is the name the definition was opened under; an empty one means it is new.
    ASSERT_FALSE(SaveReportSetup(folder(), TkrReportFileKind::Definition, in, {}));
    EXPECT_EQ(Files(folder()), QStringList{u"定義.rpd"_s});
    const TkrReportFile f = ReadReportFile(folder() + u"定義.rpd"_s);
    ASSERT_TRUE(f.Ok());
    const TkrReportDefinition d = f.Merged();
    EXPECT_EQ(d.Header, rtEntity);
    EXPECT_EQ(d.Body, rtAttr);
    EXPECT_EQ(d.HeaderCells, (QList<TkrReportCell>{{rtEntityName, 3, 2}}));
    EXPECT_EQ(d.Body2Cells, (QList<TkrReportCell>{{rtIndexLName, 0, 4}}));
    // What the editor shows again is what it saved.
    const TkrReportSetupInput back = ReportSetupInputOf(d, u"定義"_s);
    // Comparing the bytes of a definition that went to the editor's fields and back shows that
    // nothing is lost on the way.
    EXPECT_EQ(ReportFileBytes(ReportSetupDefinition(back)), ReportFileBytes(d));
}

TEST_F(ReportSetupTest, ARenameLeavesOnlyTheNewFileAndNeverDeletesTheFileJustWritten)
{
    ASSERT_FALSE(SaveReportSetup(folder(), TkrReportFileKind::Definition, Entity(u"旧"_s), {}));
    ASSERT_FALSE(SaveReportSetup(folder(), TkrReportFileKind::Definition, Entity(u"新"_s), u"旧"_s));
    EXPECT_EQ(Files(folder()), QStringList{u"新.rpd"_s});
    // Only blanks differ: the same file, which stays.
    ASSERT_FALSE(SaveReportSetup(folder(), TkrReportFileKind::Definition, Entity(u" 新  "_s), u"新"_s));
    EXPECT_EQ(Files(folder()), QStringList{u"新.rpd"_s});
    ASSERT_FALSE(SaveReportSetup(folder(), TkrReportFileKind::Definition, Entity(u"新"_s), u" 新 "_s));
    EXPECT_EQ(Files(folder()), QStringList{u"新.rpd"_s});
    // Letter case names another file here.
    ASSERT_FALSE(SaveReportSetup(folder(), TkrReportFileKind::Definition, Entity(u"Abc"_s), u"新"_s));
    // This needs a file system that tells Abc.rpd from ABC.rpd. The old file must be removed as a
    // real rename.
    ASSERT_FALSE(SaveReportSetup(folder(), TkrReportFileKind::Definition, Entity(u"ABC"_s), u"Abc"_s));
    EXPECT_EQ(Files(folder()), QStringList{u"ABC.rpd"_s});
}

TEST_F(ReportSetupTest, RefusesToOverwriteAnotherDefinition)
{
    TkrReportSetupInput other = Entity(u"他"_s);
    // BodyTop is 3 here and 8 in the input that tries to take the name, so an overwrite would show
    // in the bytes.
    other.BodyTop = 3;
    ASSERT_FALSE(SaveReportSetup(folder(), TkrReportFileKind::Definition, other, {}));
    ASSERT_FALSE(SaveReportSetup(folder(), TkrReportFileKind::Definition, Entity(u"自"_s), {}));
    const QByteArray before = ReportFileBytes(ReportSetupDefinition(other));
    // The name is refused both when renaming 自 to 他 and when saving a new definition as 他.
    for (const QString &old : {u"自"_s, QString()}) {
        const auto r = SaveReportSetup(folder(), TkrReportFileKind::Definition, Entity(u"他"_s), old);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Message, u"同じレポート定義が既に存在しています。"_s);
        EXPECT_EQ(r->Field, F::Name);
    }
    // The refused rename must also leave its own old file 自.rpd in place.
    EXPECT_EQ(Files(folder()), (QStringList{u"他.rpd"_s, u"自.rpd"_s}));
    QFile f(folder() + u"他.rpd"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(ReportSetupTest, AFailedWriteRaisesAndKeepsTheOldFile)
{
    ASSERT_FALSE(SaveReportSetup(folder(), TkrReportFileKind::Template, Entity(u"旧"_s), {}));
    // A name longer than a file name may be.
    EXPECT_THROW(SaveReportSetup(folder(), TkrReportFileKind::Template, Entity(QString(100, u'新')), u"旧"_s),
                 EkrError);
    EXPECT_TRUE(QFile::exists(folder() + u"旧.epd"_s));
    // A report folder that is a regular file.
    QFile plain(folder() + u"plain"_s);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The path leads through a regular file, so nothing can be created below it and the save must
    // raise.
    EXPECT_THROW(SaveReportSetup(folder() + u"plain/"_s, TkrReportFileKind::Definition, Entity(), {}), EkrError);
}

TEST(ReportSetupHooks, EveryWindowHearsAndAHookMayLeaveWhileHearing)
{
    int a = 0, b = 0;
    int hb = 0;
    // The hook captures hb by reference because that id is assigned only after this hook is added.
    // The first call removes the second hook before its turn, so b stays 0; the second call
    // removes the same id again, which must do no harm.
    const int ha = AddReportsChangedHook([&] {
        ++a;
        RemoveReportsChangedHook(hb);
    });
    hb = AddReportsChangedHook([&] { ++b; });
    TellReportsChanged();
    TellReportsChanged();
    // Both hooks are gone by now, so none that refers to the locals of this test outlives it. The
    // last call must leave a at 2.
    RemoveReportsChangedHook(ha);
    TellReportsChanged();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
}
