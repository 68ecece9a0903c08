/*
 * Drives the editors for the type table and the date function table, and checks what they write
 * back. Some tests build a form directly over a table and call StoreTable. Others open the editor
 * through a main window action, with the work queued in ModalSteps beforehand because it happens
 * inside the dialog. Edits stay in the grid until they are stored, and a refused store shows one
 * message, throws EAbort and leaves the table alone. In the grids row 0 is the heading and the
 * last row is an empty one for new entries, so data rows run from 1 to RowCount - 2.
 */
#include <QComboBox>
#include <QDialog>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include "app/apptestutil.h"
#include "dicttestutil.h"
#include "common/krreg.h"
#include "controls/krgrid.h"
#include "dictionary/fdatetbl.h"
#include "dictionary/ftypetbl.h"
#include "model/datefunctable.h"
#include "model/modelinstance.h"
#include "model/typetable.h"
#include "platform/abort.h"
#include "support/cjkcheck.h"

using namespace Qt::StringLiterals;

namespace {

using TypeTableEditor = krtest::MainWindowFixture;

// One table row copied by value, without its database type. The defaulted comparison covers all
// the fields, so whole lists taken before and after a store can be compared at once.
struct TypeRow
{
    QString name;
    TkrLengthType length, scale;
    qint32 defLength, defScale;
    bool operator==(const TypeRow &) const = default;
};

// Keeps the table's order, so comparing two results also checks the order of the rows. Rows of
// other database types are left out, and a test that cares about them has to look at them
// separately.
QList<TypeRow> RowsOf(const TkrTypeTable &t, TkrDatabaseType db)
{
    QList<TypeRow> rows;
    for (int i = 0; i < t.Count(); ++i)
        if (t.GetDBType(i) == db)
            rows.append({t.GetName(i), t.GetLengthType(i), t.GetScaleType(i), t.GetDefaultLength(i),
                         t.GetDefaultScale(i)});
    return rows;
}

// Fills a row from column 0 on; with fewer cells than columns the remaining ones keep their text.
void PutRow(TkrStringGrid *grid, int row, const QStringList &cells)
{
    // Leaves at least one row below the written one, as the editor's empty last row. Writing row 3
    // in a grid of 4 rows grows it to 5. The grid is never shrunk.
    if (grid->RowCount() < row + 2)
        grid->SetRowCount(row + 2);
    for (int c = 0; c < cells.size(); ++c)
        grid->SetCells(c, row, cells[c]);
}

} // namespace

TEST(TypeDefaults, CellTextBothWays)
{
    struct Case
    {
        qint32 length, scale;
        QString text;
    };
    // The scale is shown only behind a length: 10 and 2 give "10,2", 10 and 0 give just "10",
    // while 0 and 5 or -1 and 3 give an empty cell.
    for (const Case &c : {Case{10, 2, u"10,2"_s}, Case{10, 0, u"10"_s}, Case{0, 5, QString()},
                          Case{0, 0, QString()}, Case{-1, 3, QString()}})
        EXPECT_EQ(TypeDefaultsText(c.length, c.scale), c.text) << c.length << "," << c.scale;

    struct Parse
    {
        QString text;
        bool ok;
        qint32 length, scale;
    };
    // Empty or blank text is a valid way to say "no defaults" and yields 0 and 0. A comma needs a
    // number on both sides, and a third number is refused.
    for (const Parse &p : {Parse{u"10,2"_s, true, 10, 2}, Parse{u"10"_s, true, 10, 0}, Parse{QString(), true, 0, 0},
                           Parse{u"  "_s, true, 0, 0}, Parse{u"10,"_s, false, 0, 0}, Parse{u",2"_s, false, 0, 0},
                           Parse{u"A"_s, false, 0, 0}, Parse{u"10,2,3"_s, false, 0, 0}}) {
        // No accepted case expects -7, so a parse that reports success without writing both
        // results is noticed. After a refusal nothing is checked about the two values.
        qint32 l = -7, s = -7;
        EXPECT_EQ(ParseTypeDefaults(p.text, l, s), p.ok) << qPrintable(p.text);
        if (p.ok) {
            EXPECT_EQ(l, p.length) << qPrintable(p.text);
            EXPECT_EQ(s, p.scale) << qPrintable(p.text);
        }
    }
}

// The first offending cell from the top is refused and focused; the table
// stays as it was.
TEST_F(TypeTableEditor, RegisterRefusesTheFirstBadCell)
{
    struct Case
    {
        QStringList row;
        QString message;
        int col;
    };
    // Each case spoils one row. The blanks are given both as a space and as an empty string, so a
    // cell holding only spaces has to count as not filled in.
    const Case cases[] = {
        {{u" "_s, u"任意"_s, u"なし"_s, QString()}, u"データタイプを入力して下さい。"_s, 0},
        {{u"NUMBER"_s, QString(), u"なし"_s, QString()}, u"長さを入力して下さい。"_s, 1},
        {{u"NUMBER"_s, u"任意"_s, u" "_s, QString()}, u"精度を入力して下さい。"_s, 2},
        {{u"NUMBER"_s, u"任意"_s, u"任意"_s, u"10,"_s}, u"長さ・精度の入力が不正です。"_s, 3},
        {{u"NUMBER"_s, u"任意"_s, u"任意"_s, u",2"_s}, u"長さ・精度の入力が不正です。"_s, 3},
        {{u"NUMBER"_s, u"任意"_s, u"任意"_s, u"X"_s}, u"長さ・精度の入力が不正です。"_s, 3},
        // a blank name is found before bad defaults of the same row
        {{QString(), u"任意"_s, u"任意"_s, u"X"_s}, u"データタイプを入力して下さい。"_s, 0},
    };
    // One table serves all the cases. That works because a refused store must not change it, so
    // each new form starts from the same rows.
    TkrTypeTable table(nullptr);
    const QList<TypeRow> before = RowsOf(table, dtOracle);
    const int count = table.Count();
    for (const Case &c : cases) {
        // A new form for each case, so the bad row of the previous case is not still in the grid.
        TfrmTypeTable form(&table, dtOracle);
        auto *grid = form.findChild<TkrStringGrid *>(u"grdType"_s);
        ASSERT_GT(grid->RowCount(), 4);
        // The bottom data row, just above the empty last one: with 5 rows this is row 3. The rows
        // above it stay as loaded, so the first bad cell from the top is the one put here.
        const int row = grid->RowCount() - 2;
        PutRow(grid, row, c.row);
        // Has to exist before StoreTable runs, to catch the message that comes with the refusal.
        krtest::MsgBoxRecorder seen;
        EXPECT_THROW(form.StoreTable(), EAbort);
        ASSERT_EQ(seen.seen.size(), 1);
        EXPECT_EQ(seen.seen[0].text, c.message) << qPrintable(c.row.join(u'|'));
        EXPECT_EQ(grid->Row(), row);
        EXPECT_EQ(grid->Col(), c.col) << qPrintable(c.row.join(u'|'));
        // The total also covers rows of other database types, which RowsOf for Oracle does not
        // show.
        EXPECT_EQ(table.Count(), count);
        EXPECT_EQ(RowsOf(table, dtOracle), before);
    }
}

TEST_F(TypeTableEditor, RegisterRewritesOnlyTheShownTypeAtTheEnd)
{
    TkrTypeTable table(nullptr);
    // A new table already comes with rows; without clearing them the counts and positions below
    // would not hold.
    table.Clear();
    table.Add(dtOracle, u"NUMBER"_s, ltOptional, ltOptional, 10, 2);
    table.Add(dtPostgreSQL, u"integer"_s, ltNone, ltNone, 0, 0);
    // A default scale of 5 without a length shows as an empty cell, so the 5 cannot survive the
    // way through the grid and is stored as 0.
    table.Add(dtOracle, u"DATE"_s, ltNone, ltNone, 0, 5);
    TfrmTypeTable form(&table, dtOracle);
    auto *grid = form.findChild<TkrStringGrid *>(u"grdType"_s);
    // The heading, the two Oracle rows and the empty last row. The PostgreSQL row is not shown.
    ASSERT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->Rows(1), (QStringList{u"NUMBER"_s, u"任意"_s, u"任意"_s, u"10,2"_s}));
    EXPECT_EQ(grid->Rows(2), (QStringList{u"DATE"_s, u"なし"_s, u"なし"_s, QString()}));
    // The blanks around the name are cut off when it is stored, and 必須 becomes ltMandatory.
    PutRow(grid, 3, {u" VARCHAR2 "_s, u"必須"_s, u"なし"_s, u"10"_s});
    PutRow(grid, 4, {u"DATE"_s, u"何か"_s, u"なし"_s, QString()});
    form.StoreTable();
    // One PostgreSQL row and four Oracle rows; the empty last row of the grid is not stored. The
    // PostgreSQL row moves from index 1 to 0, because the Oracle rows are taken out and added
    // again behind it.
    ASSERT_EQ(table.Count(), 5);
    EXPECT_EQ(table.GetDBType(0), dtPostgreSQL);
    EXPECT_EQ(RowsOf(table, dtOracle),
              (QList<TypeRow>{{u"NUMBER"_s, ltOptional, ltOptional, 10, 2},
                              {u"DATE"_s, ltNone, ltNone, 0, 0},
                              {u"VARCHAR2"_s, ltMandatory, ltNone, 10, 0},
                              {u"DATE"_s, ltNone, ltNone, 0, 0}}))
        << "default scale without a length is dropped; repeated names are kept; an unknown rule is なし";
}

// As a user: enter a name, pick the rules, register; the
// editor closes and the model's table has the row.
// Off until the open problem is found: after the steps below the first data
// row's name reads empty, so 登録 is refused.
TEST_F(TypeTableEditor, TypeRulesAndRegisterOnAModel)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"types.zev"_s));
    ASSERT_TRUE(w);
    TkrTypeTable &table = w->Model()->Instance()->TypeTable();
    // A failing ASSERT inside the step only leaves the lambda, not the test. This flag, set near
    // the step's end, tells the test body that the step got that far.
    bool ran = false;
    krtest::ModalSteps steps({[&](QWidget *d) {
        auto *form = qobject_cast<TfrmTypeTable *>(d);
        ASSERT_TRUE(form);
        auto *grid = form->findChild<TkrStringGrid *>(u"grdType"_s);
        auto *combo = form->findChild<QComboBox *>(u"cmbDatabaseType"_s);
        auto *ok = form->findChild<QPushButton *>(u"actOk"_s);
        // Holds only while the entries of the combo box are in the order of the database type
        // values.
        EXPECT_EQ(combo->currentIndex(), w->Model()->Instance()->DBOption.DBType);
        EXPECT_FALSE(ok->isEnabled());
        // The empty last row. A name typed here must bring a new empty row after it, so the count
        // goes from row + 1 to row + 2.
        const int row = grid->RowCount() - 1;
        grid->FocusCell(0, row);
        grid->SetEditText(0, row, u"NUMX"_s);
        EXPECT_EQ(grid->RowCount(), row + 2) << "a new empty last row";
        EXPECT_TRUE(form->Changed());
        // While there are unsaved edits the database type cannot be switched.
        EXPECT_FALSE(combo->isEnabled());
        EXPECT_TRUE(ok->isEnabled());
        // Gives the scale and the defaults a content first, so that the checks after なし prove that
        // it was cleared and not merely never there.
        grid->SetCells(2, row, u"任意"_s);
        grid->SetCells(3, row, u"5"_s);
        // The rules are picked from the drop list, as its choice stores them.
        grid->FocusCell(1, row);
        grid->SetEditText(1, row, u"なし"_s);
        EXPECT_EQ(grid->Cells(2, row), u"なし"_s) << "no length, no scale";
        EXPECT_EQ(grid->Cells(3, row), QString());
        grid->FocusCell(3, row);
        EXPECT_FALSE(grid->Options().testFlag(goEditing)) << "the defaults of a type without a length are locked";
        // The length rule is put back before the rest, since なし has emptied the scale and locked
        // the defaults. Editing is checked again only after the focus has moved to another cell.
        grid->FocusCell(1, row);
        grid->SetEditText(1, row, u"任意"_s);
        grid->FocusCell(2, row);
        EXPECT_TRUE(grid->Options().testFlag(goEditing));
        grid->SetEditText(2, row, u"任意"_s);
        // Read back below as a default length of 12 and a default scale of 3.
        EXPECT_EQ(krtest::EnterCell(grid, 3, row, u"12,3"_s), u"12,3"_s);

        const QImage img = form->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-typetable.png"_s));
        EXPECT_TRUE(krtest::drawnInJapaneseFont(u"データタイプ長さ精度デフォルト長"_s, form->font()));
        ran = true;
        QTest::mouseClick(ok, Qt::LeftButton);
    }});
    Trigger("actTypeTable");
    ASSERT_TRUE(ran);
    const TTypeTableItem *t = table.FindType(w->Model()->Instance()->DBOption.DBType, u"NUMX"_s);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->FName, u"NUMX"_s);
    EXPECT_EQ(t->FLengthType, ltOptional);
    EXPECT_EQ(t->FScaleType, ltOptional);
    EXPECT_EQ(t->FDefaultLength, 12);
    EXPECT_EQ(t->FDefaultScale, 3);
}

// Without a model window, either table editor: the built-in rows of a table
// of its own, nothing to register into, and its file dialogs titled after it.
TEST_F(TypeTableEditor, WithoutAModelShowsBuiltInRows)
{
    const struct
    {
        const char *action;
        QString grid, importTitle, exportTitle, fileName;
    } cases[] = {
        {"actTypeTable", u"grdType"_s, u"データ型テーブルのインポート"_s, u"データ型テーブルのエクスポート"_s,
         u"typetable.xml"_s},
        {"actDateTable", u"grdDate"_s, u"日付型関数テーブルのインポート"_s, u"日付型関数テーブルのエクスポート"_s,
         u"datetable.xml"_s},
    };
    // The two dialog functions are static and shared by all editors. They are kept here and put
    // back at the end, because the replacement refers to the local list and must not be called
    // after this test.
    const auto openDialog = TfrmDBTable::OpenDialog;
    const auto saveDialog = TfrmDBTable::SaveDialog;
    QStringList asked;
    TfrmDBTable::OpenDialog = [&](QWidget *, const QString &title, const QString &fileName) {
        asked << title + u'|' + fileName;
        return QString(); // cancelled
    };
    // Both dialogs are answered by the same function, so only the order of the clicks, import and
    // then export, tells their entries apart.
    TfrmDBTable::SaveDialog = TfrmDBTable::OpenDialog;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        asked.clear();
        bool ran = false;
        krtest::ModalSteps steps({[&](QWidget *d) {
            auto *form = qobject_cast<TfrmDBTable *>(d);
            ASSERT_TRUE(form);
            auto *grid = form->findChild<TkrStringGrid *>(c.grid);
            ASSERT_TRUE(grid);
            // More than 3 rows means at least two built-in ones between the heading and the empty
            // last row.
            EXPECT_GT(grid->RowCount(), 3);
            QTest::mouseClick(form->findChild<QPushButton *>(u"actImport"_s), Qt::LeftButton);
            QTest::mouseClick(form->findChild<QPushButton *>(u"actExport"_s), Qt::LeftButton);
            grid->SetEditText(0, 1, u"CHANGED"_s);
            EXPECT_TRUE(form->Changed());
            // The edit counts as a change, yet the button stays off, as there is no model to
            // register into.
            EXPECT_FALSE(form->findChild<QPushButton *>(u"actOk"_s)->isEnabled());
            form->StoreTable(); // keeps the unsaved edit out of the closing question
            ran = true;
            QTest::mouseClick(form->findChild<QPushButton *>(u"actExit"_s), Qt::LeftButton);
        }});
        Trigger(c.action);
        ASSERT_TRUE(ran);
        // Comparing the whole list also proves that each dialog was asked for exactly once.
        EXPECT_EQ(asked, (QStringList{c.importTitle + u'|' + c.fileName, c.exportTitle + u'|' + c.fileName}));
    }
    TfrmDBTable::OpenDialog = openDialog;
    TfrmDBTable::SaveDialog = saveDialog;
}

using DateTableEditor = krtest::MainWindowFixture;

// The comparison for repeated names is exact and made on the text as entered. "SYSDATE" and
// "sysdate" may stand together, and "SYSDATE " with a blank passes beside "SYSDATE", although both
// are stored trimmed.
TEST_F(DateTableEditor, RegisterRefusesBlankAndRepeatedNames)
{
    struct Case
    {
        QStringList names;
        QString message; // empty: registered
        // The grid row that has the focus after a refusal; for a repeated name it is the later of
        // the two. Not looked at when the names are registered.
        int row;
        QStringList stored;
    };
    const Case cases[] = {
        {{u"SYSDATE"_s, u" "_s}, u"関数名を入力して下さい。"_s, 2, {}},
        {{u"SYSDATE"_s, u"CURRENT_DATE"_s, u"SYSDATE"_s}, u"同じ関数名が既に存在しています。"_s, 3, {}},
        {{u"SYSDATE"_s, u"sysdate"_s}, QString(), 0, {u"SYSDATE"_s, u"sysdate"_s}},
        {{u"SYSDATE "_s, u"SYSDATE"_s}, QString(), 0, {u"SYSDATE"_s, u"SYSDATE"_s}},
    };
    for (const Case &c : cases) {
        // A new table for each case, since the accepted cases rewrite it.
        TkrDateTable table(nullptr);
        table.Clear();
        table.Add(dtSQLServer, u"GETDATE()"_s);
        table.Add(dtOracle, u"OLD"_s);
        TfrmDateTable form(&table, dtOracle);
        auto *grid = form.findChild<TkrStringGrid *>(u"grdDate"_s);
        ASSERT_EQ(grid->RowCount(), 3);
        // Room for the heading and the empty last row: three names need 5 rows. The first name
        // overwrites OLD in row 1.
        grid->SetRowCount(int(c.names.size()) + 2);
        for (int i = 0; i < c.names.size(); ++i)
            grid->SetCells(0, i + 1, c.names[i]);
        krtest::MsgBoxRecorder seen;
        if (c.message.isEmpty()) {
            form.StoreTable();
            EXPECT_TRUE(seen.seen.isEmpty());
        } else {
            EXPECT_THROW(form.StoreTable(), EAbort);
            ASSERT_EQ(seen.seen.size(), 1);
            EXPECT_EQ(seen.seen[0].text, c.message);
            EXPECT_EQ(grid->Row(), c.row);
        }
        QStringList oracle;
        for (int i = 0; i < table.Count(); ++i)
            if (table.GetDBType(i) == dtOracle)
                oracle << table.GetName(i);
        EXPECT_EQ(oracle, c.message.isEmpty() ? c.stored : QStringList{u"OLD"_s}) << qPrintable(c.names.join(u'|'));
        // The SQL Server row stands first from the start and must stay there, whether the Oracle
        // rows were replaced or the store was refused.
        EXPECT_EQ(table.GetDBType(0), dtSQLServer);
        EXPECT_EQ(table.GetName(0), u"GETDATE()"_s);
    }
}

// Off with the type table's scenario, for the same open problem.
TEST_F(DateTableEditor, TypeAndRegisterOnAModel)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"dates.zev"_s));
    ASSERT_TRUE(w);
    TkrDateTable &table = w->Model()->Instance()->DateTable();
    const TkrDatabaseType db = w->Model()->Instance()->DBOption.DBType;
    bool ran = false;
    krtest::ModalSteps steps({[&](QWidget *d) {
        auto *form = qobject_cast<TfrmDateTable *>(d);
        ASSERT_TRUE(form);
        auto *grid = form->findChild<TkrStringGrid *>(u"grdDate"_s);
        const int row = grid->RowCount() - 1;
        // Text entered through the cell's editor is turned into capitals, while SetCells in the
        // test above stores lower case as given.
        EXPECT_EQ(krtest::EnterCell(grid, 0, row, u"systimestamp"_s), u"SYSTIMESTAMP"_s);
        EXPECT_TRUE(form->Changed());
        EXPECT_FALSE(form->findChild<QComboBox *>(u"cmbDatabaseType"_s)->isEnabled());
        const QImage img = form->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-datetable.png"_s));
        EXPECT_TRUE(krtest::drawnInJapaneseFont(u"関数名登録戻す"_s, form->font()));
        ran = true;
        QTest::mouseClick(form->findChild<QPushButton *>(u"actOk"_s), Qt::LeftButton);
    }});
    Trigger("actDateTable");
    ASSERT_TRUE(ran);
    QStringList names;
    for (int i = 0; i < table.Count(); ++i)
        if (table.GetDBType(i) == db)
            names << table.GetName(i);
    // Only checks that the name is there, as the model brings rows of its own.
    EXPECT_TRUE(names.contains(u"SYSTIMESTAMP"_s)) << qPrintable(names.join(u','));
}

// Every conversion-table editor opens where it was left, with the column
// widths it was given, under its own key.
TEST_F(TypeTableEditor, EditorsKeepTheirPlaceAndColumnWidths)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"layout.zev"_s));
    ASSERT_TRUE(w);
    const struct
    {
        const char *action, *key;
    } cases[] = {
        {"actNameTable", "GUI\\NAMETABLE"}, {"actTypeTable", "GUI\\TYPETABLE"}, {"actDateTable", "GUI\\DATETABLE"},
        {"actDataMap", "GUI\\DATAMAP"},     {"actDefaultDateMap", "GUI\\DEFAULTDATEMAP"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        // Filled in by the first opening. They start at 0 so that the check on the width fails
        // when the step did not run.
        int width = 0, height = 0, col0 = 0;
        krtest::ModalSteps first({[&](QWidget *d) {
            auto *grid = d->findChild<TkrStringGrid *>();
            ASSERT_TRUE(grid);
            // Three different amounts, so a width, height or column width saved in place of
            // another does not pass by chance.
            d->resize(d->width() + 37, d->height() + 23);
            grid->SetColWidths(0, grid->ColWidths(0) + 41);
            width = d->width();
            height = d->height();
            col0 = grid->ColWidths(0);
            // Leaves the dialog by cancelling: the layout has to be kept even when no data is
            // registered.
            qobject_cast<QDialog *>(d)->reject();
        }});
        Trigger(c.action);
        ASSERT_GT(width, 0);
        TkrRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(c.key), false));
        // The fallback of -1 cannot equal a real column width, so a missing entry fails here.
        EXPECT_EQ(reg.GetInteger(u"COL0"_s, -1), col0);
        reg.CloseKey();
        bool seen = false;
        krtest::ModalSteps second({[&](QWidget *d) {
            auto *grid = d->findChild<TkrStringGrid *>();
            EXPECT_EQ(d->width(), width);
            EXPECT_EQ(d->height(), height);
            EXPECT_EQ(grid->ColWidths(0), col0);
            seen = true;
            qobject_cast<QDialog *>(d)->reject();
        }});
        Trigger(c.action);
        EXPECT_TRUE(seen);
    }
}
