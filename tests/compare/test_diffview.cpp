/*
 * Checks the functions that work on a finished tree of differences: stepping a code, searching,
 * asking for a chosen direction, carrying codes over to a rebuilt tree and writing the list to a
 * workbook. Every test but the first starts from the same hand-built Sample. Codes are moved with
 * SetSyncDirection first, and the function under test then reads the tree. The written list is
 * read back by the program's own TkrWorkbook and, separately, by openpyxl in a Python process, so
 * a mistake common to the program's writing and reading would still show.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "common/krenv.h"
#include "common/krutils.h"
#include "compare/diffview.h"
#include "platform/abort.h"
#include "platform/workbook.h"
#include "platform/xlsxtestutil.h"

using namespace Qt::StringLiterals;

namespace {

// エンティティ > ABC_TABLE > 属性 > NAME (a property), Abc; ビュー > abc_view.
struct Sample
{
    // ddModel starts the rows at code 1. The pointers below refer to nodes of this tree and are
    // good only as long as the Sample lives.
    TkrDiffTree tree{ddModel};
    TkrDiffNode *entities, *table, *cols, *name, *abc, *views, *view;
    Sample()
    {
        entities = tree.Add(nullptr, u"エンティティ"_s, TkrDiffNode::nkFolder, 67);
        table = tree.Add(entities, u"ABC_TABLE"_s, TkrDiffNode::nkObject, 66);
        cols = tree.Add(table, u"属性"_s, TkrDiffNode::nkGroup, 72);
        // The line break in the model's value is there for the list, which has to put both lines
        // into one as "a b".
        name = tree.AddDiffNode(cols, u"NAME"_s, u"a\r\nb"_s, u"c"_s);
        // Has a model text only, while abc_view below has a database text only, so the list gets a
        // missing value on either side.
        abc = tree.AddValues(entities, u"Abc"_s, TkrDiffNode::nkObject, 66, nullptr, nullptr, u"Abc"_s, {});
        views = tree.Add(nullptr, u"ビュー"_s, TkrDiffNode::nkFolder, 69);
        view = tree.AddValues(views, u"abc_view"_s, TkrDiffNode::nkObject, 68, nullptr, nullptr, {}, u"v"_s);
        // Children are closed before their parents. Abc and abc_view are not closed, as they have
        // no rows and Close removes a node without any.
        tree.Close(cols);
        tree.Close(table);
        tree.Close(entities);
        tree.Close(views);
    }
};

} // namespace

TEST(DiffView, ADoubleClickStepsTheCode)
{
    // A plain code goes round from 0 to 1 to 2 and back to 0. The mixed 3 of a folder starts again
    // at 1, and a text that is no number gives -1.
    const struct
    {
        QString code;
        int next;
    } cases[] = {{u"0"_s, 1}, {u"1"_s, 2}, {u"2"_s, 0}, {u"3"_s, 1}, {u""_s, -1}, {u"x"_s, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(NextSyncCode(c.code), c.next) << c.code.toStdString();
}

TEST(DiffView, SearchesFollowTheTreeOrderAndNeverWrap)
{
    Sample s;
    // Finds ABC_TABLE for "abc": case is ignored and a part of the text is enough.
    EXPECT_EQ(FindDiffNode(s.tree, u"abc"_s, TkrDiffSearch::FromTop), s.table);
    // A search text of blanks alone finds nothing, although an empty text would be part of every
    // row.
    EXPECT_EQ(FindDiffNode(s.tree, u"  "_s, TkrDiffSearch::FromTop), nullptr);
    // The first folder's own text is never found from the top; a later one's is.
    EXPECT_EQ(FindDiffNode(s.tree, u"エンティティ"_s, TkrDiffSearch::FromTop), nullptr);
    EXPECT_EQ(FindDiffNode(s.tree, u"ビュー"_s, TkrDiffSearch::FromTop), s.views);
    // The search starts behind the given row, so ABC_TABLE does not find itself again. It passes
    // 属性 and NAME and stops at Abc.
    EXPECT_EQ(FindDiffNode(s.tree, u"abc"_s, TkrDiffSearch::Forward, s.table), s.abc);
    // Goes on across the end of one folder into the next.
    EXPECT_EQ(FindDiffNode(s.tree, u"abc"_s, TkrDiffSearch::Forward, s.abc), s.view);
    EXPECT_EQ(FindDiffNode(s.tree, u"abc"_s, TkrDiffSearch::Forward, s.view), nullptr);
    EXPECT_EQ(FindDiffNode(s.tree, u"abc"_s, TkrDiffSearch::Backward, s.view), s.abc);
    EXPECT_EQ(FindDiffNode(s.tree, u"abc"_s, TkrDiffSearch::Backward, s.table), nullptr);
    // Without a selection both directions search from the top.
    EXPECT_EQ(FindDiffNode(s.tree, u"abc"_s, TkrDiffSearch::Backward), s.table);
}

TEST(DiffView, OnlyAChosenDirectionLetsAScriptBeBuilt)
{
    Sample s;
    EXPECT_TRUE(HasSyncChoice(s.tree));
    // Setting the two top folders to 0 reaches every row below them, so no choice is left in the
    // tree.
    s.tree.SetSyncDirection(s.entities, 0);
    s.tree.SetSyncDirection(s.views, 0);
    EXPECT_FALSE(HasSyncChoice(s.tree));
    // A single row with a direction is enough to allow a script again.
    s.tree.SetSyncDirection(s.view, 2);
    EXPECT_TRUE(HasSyncChoice(s.tree));
}

TEST(DiffView, TheDifferenceListHoldsEveryRowIndentedByLevel)
{
    Sample s;
    s.tree.SetSyncDirection(s.view, 2);
    QTemporaryDir dir;
    // The folder sub does not exist in the new directory, so writing the list has to create it.
    const QString path = dir.filePath(u"sub/DB同期.xlsx"_s);
    WriteDiffList(s.tree, {u"項目"_s, u"モデル値"_s, u"操作"_s, u"データベース\r\n値"_s}, path);
    std::unique_ptr<TkrWorkbook> book = TkrWorkbook::Open(path);
    ASSERT_TRUE(book);
    TkrWorksheet *sheet = book->ActiveSheet();
    // Text takes row and column, both counted from 1. Row 1 holds the headings, whose line break
    // becomes a blank.
    EXPECT_EQ(sheet->Text(1, 4), u"データベース 値"_s);
    // The rows stand in tree order. A top folder has no mark, and each level below it adds two
    // blanks before the ┗, so NAME on the fourth level has six.
    const QStringList columnA = {u"エンティティ"_s, u"  ┗ABC_TABLE"_s, u"    ┗属性"_s, u"      ┗NAME"_s,
                                 u"  ┗Abc"_s,       u"ビュー"_s,       u"  ┗abc_view"_s};
    // Entry 0 belongs to row 2, below the headings.
    for (int i = 0; i < columnA.size(); ++i)
        EXPECT_EQ(sheet->Text(i + 2, 1), columnA.at(i)) << i;
    EXPECT_EQ(sheet->Text(5, 2), u"a b"_s) << "a value of two lines on one";
    // Code 1 points left to the model's column and code 2 right to the database's.
    EXPECT_EQ(sheet->Text(2, 3), u"←"_s);
    EXPECT_EQ(sheet->Text(7, 3), u"→"_s) << "the folder of a changed view";
    EXPECT_EQ(sheet->Text(8, 3), u"→"_s);
    // Row 6 is Abc, which only the model has.
    EXPECT_EQ(sheet->Text(6, 4), kNotExists);
    EXPECT_EQ(SyncArrow(u"3"_s), u"←→"_s);
    EXPECT_EQ(SyncArrow(u"0"_s), u"-"_s);
    EXPECT_DOUBLE_EQ(sheet->ColumnWidth(3), 5);
}

TEST(DiffView, ARebuiltTreeTakesTheDirectionsTheUserGave)
{
    Sample a;
    a.tree.SetSyncDirection(a.name, 2);
    a.tree.SetSyncDirection(a.view, 0);
    // The codes are kept by text and not by node, so they can be applied to another tree whose
    // nodes are different objects.
    const QHash<QString, QString> codes = DiffCodes(a.tree);
    Sample b;
    // The new tree starts at 1 here, so the 2 found after the restore can only come from the saved
    // codes.
    EXPECT_EQ(b.table->SubItems[1], u"1"_s);
    RestoreDiffCodes(b.tree, codes);
    EXPECT_EQ(b.name->SubItems[1], u"2"_s);
    // Nothing was set on the table itself in the first tree; its 2 follows from the row NAME below
    // it.
    EXPECT_EQ(b.table->SubItems[1], u"2"_s);
    EXPECT_EQ(b.entities->SubItems[1], u"3"_s) << "ABC_TABLE to the database, Abc to the model";
    EXPECT_EQ(b.view->SubItems[1], u"0"_s);
    EXPECT_EQ(b.views->SubItems[1], u"0"_s);
}

namespace {

// The active sheet as openpyxl reads it: its rows (empty cells as ""), the
// widths of columns A to D and the number of sheets.
QJsonObject ReadWithOpenpyxl(const QString &path)
{
    // The script prints one JSON object and turns empty cells into "", so a missing value and an
    // empty text look alike to the test.
    const QString script = uR"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
rows = [["" if v is None else str(v) for v in r] for r in ws.iter_rows(values_only=True)]
widths = [ws.column_dimensions[c].width for c in "ABCD"]
print(json.dumps({"sheets": len(wb.worksheets), "rows": rows, "widths": widths}))
)"_s;
    const xlsxtest::Run run = xlsxtest::RunPython(script, {path});
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value. If the
    // script fails without output, the object is empty and the caller's check of the row count
    // ends the test.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out).object();
}

QStringList Texts(const QJsonValue &row)
{
    QStringList out;
    for (const QJsonValue &v : row.toArray())
        out << v.toString();
    return out;
}

const QStringList kHeaders = {u"項目"_s, u"モデル値"_s, u"操作"_s, u"データベース値"_s};

} // namespace

TEST(DiffView, TheDifferenceListOpensInAnotherReaderWithItsRowsAndArrows)
{
    // The extension is shared by the whole program and may already have been settled by an earlier
    // test. It has to be known before a file name is built from it.
    if (gExcelExt.isEmpty())
        SettleExcelExtension();
    Sample s;
    // NAME to the database, Abc stays to the model, the view ignored: the
    // folder of both tables is mixed.
    s.tree.SetSyncDirection(s.name, 2);
    s.tree.SetSyncDirection(s.view, 0);
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const QString first = UniqueFileName(folder + u"DB同期"_s + gExcelExt);
    // With no such file in the folder the name is returned unchanged, without a number.
    EXPECT_EQ(first, folder + u"DB同期.xlsx"_s);
    WriteDiffList(s.tree, kHeaders, first);

    const QJsonObject book = ReadWithOpenpyxl(first);
    EXPECT_EQ(book.value(u"sheets"_s).toInt(), 1);
    const QJsonArray rows = book.value(u"rows"_s).toArray();
    // The whole sheet as expected, headings included. NAME and the groups above it point to the
    // database, Abc keeps the model's direction, and the folder of both has the double arrow.
    const QList<QStringList> expected = {
        kHeaders,
        {u"エンティティ"_s, u""_s, u"←→"_s, u""_s},
        {u"  ┗ABC_TABLE"_s, u""_s, u"→"_s, u""_s},
        {u"    ┗属性"_s, u""_s, u"→"_s, u""_s},
        // Two lines of a value on one.
        {u"      ┗NAME"_s, u"a b"_s, u"→"_s, u"c"_s},
        {u"  ┗Abc"_s, u"Abc"_s, u"←"_s, kNotExists},
        {u"ビュー"_s, u""_s, u"-"_s, u""_s},
        {u"  ┗abc_view"_s, kNotExists, u"-"_s, u"v"_s},
    };
    // Ends the test on a wrong number of rows, so that the loop below never asks for a row that is
    // not there.
    ASSERT_EQ(rows.size(), expected.size()) << QJsonDocument(rows).toJson().toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Texts(rows.at(i)), expected.at(i)) << "row " << i + 1;
    const QJsonArray widths = book.value(u"widths"_s).toArray();
    ASSERT_EQ(widths.size(), 4);
    // The reader gives the stored width, which carries the cell padding.
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(widths.at(c).toDouble(), c == 2 ? 5 : 20, 1) << "column " << c + 1;

    // A second list beside the first gets a name of its own.
    const QString second = UniqueFileName(folder + u"DB同期"_s + gExcelExt);
    // The first list now exists, so the number 01 goes between the name and the extension.
    EXPECT_EQ(second, folder + u"DB同期01.xlsx"_s);
    WriteDiffList(s.tree, kHeaders, second);
    EXPECT_EQ(ReadWithOpenpyxl(second).value(u"rows"_s).toArray().size(), expected.size());
    EXPECT_TRUE(QFileInfo::exists(first));
}

TEST(DiffView, AListIntoAFolderThatCannotBeMadeSaysSoAndLeavesNoFile)
{
    Sample s;
    QTemporaryDir dir;
    // A file stands where the folder should be.
    const QString blocker = dir.filePath(u"lists"_s);
    {
        // The inner block closes the file before the list is written, so its text is on disk by
        // then.
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a folder");
    }
    const QString path = blocker + u"/DB同期.xlsx"_s;
    // Caught by hand because the message is checked as well: it must name the full path in the
    // form the platform uses.
    try {
        WriteDiffList(s.tree, kHeaders, path);
        ADD_FAILURE() << "no error";
    } catch (const EkrError &e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    // Hidden entries are listed too, so a temporary file left behind by the failed writing would
    // also be found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{u"lists"_s});
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file that was in the way must come out with its content unchanged.
    EXPECT_EQ(f.readAll(), QByteArray("not a folder"));
}
