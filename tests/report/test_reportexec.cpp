/*
 * Runs TkrReportOutput::Exec over models loaded from the fixtures and inspects the workbooks it
 * writes. Each test takes a fresh temporary folder with the shipped reports from SetUp, builds a
 * request, runs it, and then reads the files back through openpyxl, through TkrWorkbook or as text
 * of a printed PDF. Tests add entities, indexes and sources to the loaded model, which is reloaded
 * for the next test, while gOption is global and outlives them. Python with openpyxl, a
 * spreadsheet program and the PDF command line tools are run as separate programs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <tuple>

#include "common/kroption.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelfile.h"
#include "model/source.h"
#include "model/view.h"
#include "platform/workbook.h"
#include "platform/xlsxtestutil.h"
#include "report/reportdefaults.h"
#include "report/reportexec.h"
#include "report/reportfile.h"
#include "report/reportvalues.h"

using namespace Qt::StringLiterals;

namespace {

// Every sheet of a workbook as openpyxl reads it: names in order, the
// active sheet, and each sheet's cells that hold a value (formulas as text).
const char kDump[] = R"(
import json, sys, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"names": wb.sheetnames, "active": wb.active.title, "sheets": {}}
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            v = c.value
            if v is None:
                continue
            if isinstance(v, (datetime.date, datetime.datetime)):
                v = v.isoformat()
            cells[c.coordinate] = v
    out["sheets"][ws.title] = cells
print(json.dumps(out, ensure_ascii=False))
)";

// Gives an object such as {"names": ["注文"], "active": "注文", "sheets": {"注文": {"C3": "注文"}}}. Cells
// without a value are left out, so a test for a blank cell asks whether the key is missing. Dates
// arrive as ISO strings because JSON has no date type. A failed run is recorded and yields an
// empty object, and the lookups that follow then find nothing.
QJsonObject Dump(const QString &file)
{
    const xlsxtest::Run run = xlsxtest::RunPython(QString::fromLatin1(kDump), {file});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out).object();
}

// Sheet order is taken from the "names" array, since a QJsonObject sorts its keys and the "sheets"
// object cannot tell it.
QStringList Names(const QJsonObject &book)
{
    QStringList out;
    for (const QJsonValue &v : book.value(u"names"_s).toArray())
        out << v.toString();
    return out;
}

// A sheet that does not exist gives an empty object, the same as a blank sheet. A check that a
// cell is missing proves something only beside one that finds a value on the same sheet.
QJsonObject Cells(const QJsonObject &book, const QString &sheet)
{
    return book.value(u"sheets"_s).toObject().value(sheet).toObject();
}

QString ExecFixture(const QString &name)
{
    // KR_TEST_FIXTURES has to be set for the run. Without it the path begins at "/models/", and
    // copying the model in SetUp stops the test.
    return qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/"_s + name;
}

// Compares the logical name and returns the first match, or null if there is none. The list keeps
// ownership of the object.
template <class T> T *ExecByName(const TkrTypedList<T> &list, const QString &name)
{
    for (T *o : list)
        if (o->Name() == name)
            return o;
    return nullptr;
}

// Hidden files are listed too, so a leftover temporary file beside the workbooks changes the
// count. A folder that was never made gives an empty list, which is how the failure tests see that
// nothing was written.
QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

class ReportExecTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Both folder paths end in a slash, because file names are appended to them as they are. Only
    // the report folder is filled by SetUp; the output folder is left for Exec to create.
    QString reports;
    QString out;
    // The request carries this path of a copy inside the temporary folder, so a run is never
    // pointed at the fixture itself.
    QString modelFile;
    TkrModelDocumentData sales;
    // A second model that supplies what the tests take from it: domains, code definitions, sources
    // and an entity with triggers.
    TkrModelDocumentData defs;

    void SetUp() override
    {
        reports = dir.path() + u"/Report/"_s;
        out = dir.path() + u"/out/"_s;
        ASSERT_TRUE(InstallDefaultReports(reports).Failed.isEmpty());
        modelFile = dir.filePath(u"sales.zev"_s);
        ASSERT_TRUE(QFile::copy(ExecFixture(u"sales.zev"_s), modelFile));
        sales = LoadModelDocument(modelFile);
        defs = LoadModelDocument(ExecFixture(u"definitions.zev"_s));
    }

    // A plain pointer into the sales document, valid as long as the fixture lives. Objects the
    // tests create get this model, or an entity of it, as their first argument and are not deleted
    // by the tests.
    TkrModelInstance *m() const { return sales.Model.get(); }
    TkrEntityInstance *Entity(const QString &name) const { return ExecByName(m()->Entities(), name); }

    // The type is 0 for separate files and 1 for one workbook. With the default of -1 the
    // OutputType of the definition decides, which the tests with definitions of their own depend
    // on. Sorting, the stop request and progress are left at their defaults for the caller to set.
    TkrReportExecRequest Request(const QString &report, QList<const TkrModelObject *> objects, int type = -1)
    {
        TkrReportExecRequest r;
        r.ReportName = report;
        r.ReportFolder = reports;
        r.SavePath = out;
        r.Model = m();
        r.ModelFileName = modelFile;
        r.Objects = std::move(objects);
        r.OutputType = type;
        return r;
    }

    // Keeps the order of the names, since the order of sheets and files in the result is compared
    // with it.
    QList<const TkrModelObject *> Entities(const QStringList &names) const
    {
        QList<const TkrModelObject *> list;
        for (const QString &n : names)
            list << Entity(n);
        return list;
    }

    // A definition of our own over a form of our own.
    void WriteDefinition(const QString &name, const TkrReportDefinition &def)
    {
        // Goes into the folder that Request names as the report folder, so the report can be run
        // under this name at once. The form named in def.Xls has to lie in the same folder.
        WriteReportFile(ReportFilePath(reports, name, TkrReportFileKind::Definition), def);
    }
};

const QString kEntityDoc = u"エンティティ定義書"_s;

} // namespace

TEST_F(ReportExecTest, EntityDefinitionInOneWorkbookPlacesHeaderBodyAndIndexes)
{
    const TkrReportExecResult r = TkrReportOutput::Exec(Request(kEntityDoc, Entities({u"注文"_s, u"注文明細"_s}), 1));
    ASSERT_EQ(r.Outcome, TkrReportExecResult::Completed) << r.Message.toStdString();
    EXPECT_EQ(r.Message, u"レポート出力が完了しました。"_s);
    EXPECT_EQ(r.Written, 2);
    // One workbook for both entities, named after the report alone; the entities appear as sheet
    // names instead.
    ASSERT_EQ(r.Files, QStringList{out + u"エンティティ定義書.xlsx"_s});
    EXPECT_TRUE(xlsxtest::PackageProblems(r.Files[0]).isEmpty()) << xlsxtest::PackageProblems(r.Files[0]).join(u'\n').toStdString();

    const QJsonObject book = Dump(r.Files[0]);
    EXPECT_EQ(Names(book), (QStringList{u"注文"_s, u"注文明細"_s}));
    const QJsonObject orders = Cells(book, u"注文"_s);
    EXPECT_EQ(orders.value(u"A1"_s).toString(), u"エンティティ定義書"_s) << "the form's title stays";
    EXPECT_EQ(orders.value(u"C3"_s).toString(), u"注文"_s);
    EXPECT_EQ(orders.value(u"I3"_s).toString(), u"ORDERS"_s);
    // The body starts at row 8 with one row per attribute. Row 9 is therefore the second
    // attribute, CUSTOMER_ID, and row 10 the third, a date.
    EXPECT_EQ(orders.value(u"A8"_s).toInt(), 1);
    EXPECT_EQ(orders.value(u"B9"_s).toString(), u"顧客ID"_s);
    EXPECT_EQ(orders.value(u"C9"_s).toString(), u"CUSTOMER_ID"_s);
    EXPECT_EQ(orders.value(u"E9"_s).toInt(), 10);
    EXPECT_EQ(orders.value(u"F9"_s).toInt(), 0) << "NUMBER has a scale";
    EXPECT_EQ(orders.value(u"G9"_s).toString(), u"Y"_s);
    EXPECT_EQ(orders.value(u"H8"_s).toInt(), 1);
    EXPECT_FALSE(orders.contains(u"E10"_s)) << "a date has no length";
    EXPECT_FALSE(orders.contains(u"A11"_s)) << "three attributes, three rows";
    // The indexes under a heading of their own, one row below the body:
    // row 8 + 3 + 1, the indexes from the row after it.
    EXPECT_EQ(orders.value(u"A12"_s).toString(), u"No."_s);
    // Columns B and J had attribute headings further up, so these texts show that the heading row
    // of the indexes was written for this block and not copied from the body.
    EXPECT_EQ(orders.value(u"B12"_s).toString(), u"インデックス名(論理)"_s);
    EXPECT_EQ(orders.value(u"J12"_s).toString(), u"インデックス列(物理)"_s);
    EXPECT_FALSE(orders.contains(u"D12"_s)) << "no attribute heading over the indexes";
    EXPECT_EQ(orders.value(u"A13"_s).toInt(), 1);
    EXPECT_EQ(orders.value(u"B13"_s).toString(), u"注文PK"_s);
    EXPECT_EQ(orders.value(u"C14"_s).toString(), u"IX_ORDERS_DATE"_s);
    EXPECT_EQ(orders.value(u"I14"_s).toString(), u"注文日, 顧客ID"_s);
    EXPECT_EQ(orders.value(u"J14"_s).toString(), u"ORDER_DATE, CUSTOMER_ID"_s);
    const QJsonObject items = Cells(book, u"注文明細"_s);
    EXPECT_EQ(items.value(u"H9"_s).toInt(), 2) << "second key column";
    // This entity has four attributes and fills rows 8 to 11, while row 11 was still blank on the
    // sheet of three attributes. The length of one body must not carry over to the next sheet.
    EXPECT_EQ(items.value(u"A11"_s).toInt(), 4);
}

TEST_F(ReportExecTest, EntityDefinitionAsSeparateFilesNamesEachFile)
{
    const TkrReportExecResult r = TkrReportOutput::Exec(Request(kEntityDoc, Entities({u"商品"_s, u"顧客"_s}), 0));
    ASSERT_EQ(r.Outcome, TkrReportExecResult::Completed) << r.Message.toStdString();
    // Files follow the order of the request, not an alphabetical one. The name is the report, the
    // physical name and the logical name in brackets: "エンティティ定義書" + "PRODUCT" + "(商品)" + ".xlsx".
    EXPECT_EQ(r.Files, (QStringList{out + u"エンティティ定義書PRODUCT(商品).xlsx"_s,
                                    out + u"エンティティ定義書CUSTOMER(顧客).xlsx"_s}));
    EXPECT_EQ(FilesIn(out).size(), 2);
    const QJsonObject product = Dump(r.Files[0]);
    // The sheet is looked up as the active one, so this test does not depend on how sheets are
    // named when each object has its own file.
    const QJsonObject cells = Cells(product, product.value(u"active"_s).toString());
    EXPECT_EQ(cells.value(u"C3"_s).toString(), u"商品"_s);
    // The function index: its expression in both column cells (an Oracle model).
    EXPECT_EQ(cells.value(u"B13"_s).toString(), u"商品名索引"_s);
    EXPECT_EQ(cells.value(u"I13"_s).toString(), u"UPPER(PRODUCT_NAME)"_s);
    EXPECT_EQ(cells.value(u"J13"_s).toString(), u"UPPER(PRODUCT_NAME)"_s);
}

TEST_F(ReportExecTest, BodyBlocksRepeatAndOnlyWrittenCellsChange)
{
    // A form whose body block (rows 3-4, two records of one row) carries a
    // fixed text and a formula; a cover sheet in front of it.
    const QString form = reports + u"blocks.xlsx"_s;
    const xlsxtest::Run made = xlsxtest::RunPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
cover = wb.active
cover.title = "表紙"
cover["B2"] = "定義書一式"
ws = wb.create_sheet("様式")
ws["A2"] = "No."
ws["D3"] = "固定"
ws["D4"] = "固定"
ws["E3"] = "=1+1"
ws["A5"] = "下"
wb.active = 1
wb.save(sys.argv[1])
)"),
                                                   {form});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // Which sheet is the form: the one the workbook opens on.
    auto check = TkrWorkbook::Open(form);
    // The test takes the form sheet from the workbook instead of fixing it, and the other of the
    // two sheets counts as the cover. The checks further down are written to hold for either.
    const QString formSheet = check->ActiveSheet()->Name();
    const QString cover = formSheet == u"様式"_s ? u"表紙"_s : u"様式"_s;

    TkrReportDefinition def;
    def.Xls = u"blocks.xlsx"_s;
    // The block is rows 3 and 4. Four attributes at two per block need two blocks, rows 3 to 6, so
    // the second block has to be a copy of the first that includes its fixed texts and formula.
    def.BodyTop = 3;
    def.BodyCount = 2;
    def.OutputType = 1;
    def.Header = rtEntity;
    def.Body = rtAttr;
    // The header cell in column E makes the body five columns wide.
    def.HeaderCells = {{rtEntityName, 1, 1}, {rtTableName, 1, 5}};
    // Body rows count within a record, header rows within the sheet. The cell {rtSeq, 1, 1} is
    // thus column A of each record: row 3 for the first attribute and row 6 for the fourth.
    def.BodyCells = {{rtSeq, 1, 1}, {rtAttrName, 1, 2}};
    WriteDefinition(u"blocks"_s, def);

    // 注文明細 has four attributes: two blocks. An entity without attributes
    // leaves the row above the body and the body itself as the form has them.
    auto *empty = new TkrEntityInstance(m(), m()->MaxID());
    empty->SetName(u"空"_s);
    empty->SetPhysicalName(u"EMPTY"_s);
    const TkrReportExecResult r =
        TkrReportOutput::Exec(Request(u"blocks"_s, {Entity(u"注文明細"_s), empty, Entity(u"顧客"_s)}));
    ASSERT_EQ(r.Outcome, TkrReportExecResult::Completed) << r.Message.toStdString();
    const QJsonObject book = Dump(r.Files[0]);
    // Three objects and the cover. The form sheet itself does not remain as a fifth.
    ASSERT_EQ(Names(book).size(), 4);
    // Only neighbouring positions are compared, because the cover may stand before or after the
    // three sheets.
    EXPECT_EQ(Names(book).indexOf(u"注文明細"_s) + 1, Names(book).indexOf(u"空"_s));
    EXPECT_EQ(Names(book).indexOf(u"空"_s) + 1, Names(book).indexOf(u"顧客"_s));

    const QJsonObject items = Cells(book, u"注文明細"_s);
    EXPECT_EQ(items.value(u"A1"_s).toString(), u"注文明細"_s);
    // The last record of the second block: 3 + 4 - 1 = 6, with the number 4 beside the fourth
    // attribute's name.
    EXPECT_EQ(items.value(u"A6"_s).toInt(), 4);
    EXPECT_EQ(items.value(u"B6"_s).toString(), u"数量"_s);
    // D3 and D4 come from the form, D5 and D6 from the repeated block. No item is placed in column
    // D, so the fixed text has to survive in all four rows.
    for (const QString &cell : {u"D3"_s, u"D4"_s, u"D5"_s, u"D6"_s})
        EXPECT_EQ(items.value(cell).toString(), u"固定"_s) << cell.toStdString();
    EXPECT_EQ(items.value(u"E3"_s).toString(), u"=1+1"_s) << "a formula no item writes stays a formula";
    EXPECT_EQ(items.value(u"E5"_s).toString(), u"=1+1"_s);
    EXPECT_EQ(items.value(u"A2"_s).toString(), u"No."_s);

    const QJsonObject none = Cells(book, u"空"_s);
    EXPECT_EQ(none.value(u"A2"_s).toString(), u"No."_s) << "the row above the body stays";
    EXPECT_EQ(none.value(u"D3"_s).toString(), u"固定"_s);
    EXPECT_EQ(none.value(u"E3"_s).toString(), u"=1+1"_s);
    // Without attributes the block is neither repeated nor removed, so the text under it keeps its
    // row 5, and A3 gets no sequence number.
    EXPECT_EQ(none.value(u"A5"_s).toString(), u"下"_s);
    EXPECT_FALSE(none.contains(u"A3"_s));

    const QJsonObject coverCells = Cells(book, cover);
    if (cover == u"表紙"_s)
        EXPECT_EQ(coverCells.value(u"B2"_s).toString(), u"定義書一式"_s) << "the cover keeps its content";
    EXPECT_TRUE(xlsxtest::PackageProblems(r.Files[0]).isEmpty());
}

TEST_F(ReportExecTest, ACoverSheetInFrontOfTheFormKeepsItsContent)
{
    // Cover first, form second and active: the objects go into the form's
    // copies, never onto the cover.
    const QString form = reports + u"cover.xlsx"_s;
    {
        // The braces close the workbook before the report opens the same file as its form.
        auto book = TkrWorkbook::Add();
        TkrWorksheet *s = book->ActiveSheet();
        s->SetName(u"様式"_s);
        s->SetValue(1, 1, u"様式"_s);
        TkrWorksheet *cover = book->AddSheet(); // before the active sheet, made active
        cover->SetName(u"表紙"_s);
        cover->SetValue(1, 1, u"表紙の内容"_s);
        // Adding the cover made it the active sheet. The form has to be active again when the file
        // is saved, because the active sheet is the one taken as the form.
        s->Activate();
        book->SaveAs(form);
    }
    TkrReportDefinition def;
    def.Xls = u"cover.xlsx"_s;
    def.BodyTop = 3;
    def.BodyCount = 10;
    def.OutputType = 1;
    def.Header = rtEntity;
    def.Body = rtAttr;
    def.HeaderCells = {{rtTableName, 1, 2}};
    def.BodyCells = {{rtAttrName, 1, 1}};
    WriteDefinition(u"cover"_s, def);
    const TkrReportExecResult r =
        TkrReportOutput::Exec(Request(u"cover"_s, Entities({u"顧客"_s, u"商品"_s, u"注文"_s})));
    ASSERT_EQ(r.Outcome, TkrReportExecResult::Completed) << r.Message.toStdString();
    const QJsonObject book = Dump(r.Files[0]);
    // The cover keeps the first place and the sheet 様式 is gone, replaced by one sheet per entity
    // in the order of the request.
    EXPECT_EQ(Names(book), (QStringList{u"表紙"_s, u"顧客"_s, u"商品"_s, u"注文"_s}));
    EXPECT_EQ(Cells(book, u"表紙"_s).value(u"A1"_s).toString(), u"表紙の内容"_s);
    // B1 is where the header cell {rtTableName, 1, 2} lands, so a value here would mean that an
    // object was written onto the cover.
    EXPECT_FALSE(Cells(book, u"表紙"_s).contains(u"B1"_s));
    EXPECT_EQ(Cells(book, u"商品"_s).value(u"B1"_s).toString(), u"PRODUCT"_s);
    // A1 holds the form's own text, because the first attribute goes no higher than row 3. It
    // shows that the last sheet is a full copy of the form.
    EXPECT_EQ(Cells(book, u"注文"_s).value(u"A1"_s).toString(), u"様式"_s);
}

TEST_F(ReportExecTest, SheetNamesAreCleanedAndNumberedWhenRefused)
{
    const QString longName = QString(31, u'長');
    QList<const TkrModelObject *> list;
    // A sheet name may have 31 characters. Both long names are cut to the same 31, so the second
    // gives up its last character for a number. "abc" and "ABC" count as the same name because
    // case is ignored. The last name has each forbidden character replaced by an underscore, so
    // "]:" becomes two of them. The numbers 1 and 3 equal the zero-based places of the two objects
    // in the list.
    const QStringList names = {longName + u"A"_s, longName + u"B"_s, u"abc"_s, u"ABC"_s, u"a[b]:c*d?e/f\\g"_s};
    for (const QString &n : names) {
        auto *e = new TkrEntityInstance(m(), m()->MaxID());
        e->SetName(n);
        e->SetPhysicalName(u"T_"_s + QString::number(list.size()));
        list << e;
    }
    const TkrReportExecResult r = TkrReportOutput::Exec(Request(kEntityDoc, list, 1));
    ASSERT_EQ(r.Outcome, TkrReportExecResult::Completed) << r.Message.toStdString();
    const QJsonObject book = Dump(r.Files[0]);
    EXPECT_EQ(Names(book), (QStringList{longName, QString(30, u'長') + u"1"_s, u"abc"_s, u"ABC3"_s, u"a_b__c_d_e_f_g"_s}));
    // Each sheet holds its own entity.
    EXPECT_EQ(Cells(book, u"ABC3"_s).value(u"C3"_s).toString(), u"ABC"_s);
    // The cell still holds the full name with its final B. Cutting and numbering affect the sheet
    // name alone.
    EXPECT_EQ(Cells(book, QString(30, u'長') + u"1"_s).value(u"C3"_s).toString(), longName + u"B"_s);
}

TEST_F(ReportExecTest, LogicalAndPhysicalOrderSortTheEntitiesOfAModelReport)
{
    QList<const TkrModelObject *> indexes;
    for (TkrEntityInstance *e : m()->Entities())
        for (TkrIndex *x : e->Indexes())
            indexes << x;
    // Runs the index list once in the given order and returns the table names from column C, top
    // to bottom. It uses EXPECT and value(0), because a lambda that returns a list cannot contain
    // the ASSERT macros.
    const auto column = [&](bool logical) {
        TkrReportExecRequest req = Request(u"インデックス一覧"_s, indexes, 1);
        req.SortLogical = logical;
        const TkrReportExecResult r = TkrReportOutput::Exec(req);
        EXPECT_EQ(r.Outcome, TkrReportExecResult::Completed) << r.Message.toStdString();
        // Written counts the objects handed in, not the sheets or files made from them.
        EXPECT_EQ(r.Written, indexes.size());
        const QJsonObject book = Dump(r.Files.value(0));
        const QJsonObject cells = Cells(book, book.value(u"active"_s).toString());
        EXPECT_EQ(cells.value(u"C3"_s).toString(), u"受注管理"_s);
        QStringList tables;
        // Rows of the same table that follow each other are folded into one entry, so CUSTOMER,
        // CUSTOMER, ORDERS gives CUSTOMER, ORDERS. If the indexes of a table were torn apart, its
        // name would come up twice and the comparison would fail.
        for (int row = 6; row < 6 + indexes.size(); ++row) {
            const QString t = cells.value(u"C%1"_s.arg(row)).toString();
            if (tables.isEmpty() || tables.last() != t)
                tables << t;
        }
        return tables;
    };
    // Logical names in the order the report window lists them (個人, 顧客,
    // 商品, 注文, 注文明細, 法人), as the entity documents follow it.
    EXPECT_EQ(column(true), (QStringList{u"PERSON"_s, u"CUSTOMER"_s, u"PRODUCT"_s, u"ORDERS"_s,
                                         u"ORDER_ITEM"_s, u"CORPORATION"_s}));
    // Physical order is plain alphabetical order of the table names, with ORDERS before ORDER_ITEM
    // as the one place to watch: the underscore sorts after the letter S here.
    EXPECT_EQ(column(false), (QStringList{u"CORPORATION"_s, u"CUSTOMER"_s, u"ORDERS"_s, u"ORDER_ITEM"_s,
                                          u"PERSON"_s, u"PRODUCT"_s}));
}

TEST_F(ReportExecTest, StopAfterTheThirdObjectKeepsWhatWasWrittenComplete)
{
    QList<const TkrModelObject *> fifty;
    for (int i = 0; i < 50; ++i) {
        auto *e = new TkrEntityInstance(m(), m()->MaxID());
        e->SetName(u"表%1"_s.arg(i));
        e->SetPhysicalName(u"T%1"_s.arg(i));
        fifty << e;
    }
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        // Both rounds write into the same folder. Files left by the first would spoil the count of
        // the second.
        QDir(out).removeRecursively();
        int asked = 0;
        QList<int> progress;
        TkrReportExecRequest req = Request(kEntityDoc, fifty, type);
        // The question is put once before each object. The answers to the first three calls are no
        // and the fourth is yes, so exactly three objects are written.
        req.StopRequested = [&] { return ++asked > 3; };
        // Reports the number of finished objects, so the values run 1, 2, 3 and no call follows
        // for the object that was not begun. The total stays at 50 although the run stops early.
        req.Progress = [&](int done, int total, const QString &) {
            progress << done;
            EXPECT_EQ(total, 50);
        };
        const TkrReportExecResult r = TkrReportOutput::Exec(req);
        EXPECT_EQ(r.Outcome, TkrReportExecResult::Stopped);
        EXPECT_EQ(r.Written, 3);
        EXPECT_TRUE(r.Message.startsWith(u"レポート出力を中断しました。"_s)) << r.Message.toStdString();
        EXPECT_TRUE(r.Message.contains(u"50 件中 3 件"_s)) << r.Message.toStdString();
        EXPECT_EQ(progress, (QList<int>{1, 2, 3}));
        // Only finished workbooks, nothing half-written beside them.
        EXPECT_EQ(FilesIn(out).size(), type == 0 ? 3 : 1) << FilesIn(out).join(u' ').toStdString();
        // Each file left behind must be a complete package. With one workbook for all, it must
        // also hold just the three finished sheets, without a form sheet left over for the
        // remaining objects.
        for (const QString &f : r.Files) {
            EXPECT_TRUE(xlsxtest::PackageProblems(f).isEmpty());
            const QJsonObject book = Dump(f);
            if (type == 1)
                EXPECT_EQ(Names(book), (QStringList{u"表0"_s, u"表1"_s, u"表2"_s}));
        }
    }
}

TEST_F(ReportExecTest, AFormThatIsNoWorkbookOrAFolderThatCannotBeMadeWritesNothing)
{
    // Replaces the installed form with plain text under the same name, so the definition still
    // finds its file and the failure comes from opening it.
    QFile garbage(reports + u"エンティティ定義書.xlsx"_s);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
    garbage.write("this is no workbook");
    garbage.close();
    TkrReportExecResult r = TkrReportOutput::Exec(Request(kEntityDoc, Entities({u"顧客"_s}), 0));
    EXPECT_EQ(r.Outcome, TkrReportExecResult::Failed);
    EXPECT_TRUE(r.Message.contains(u"エンティティ定義書.xlsx"_s)) << r.Message.toStdString();
    EXPECT_FALSE(r.Message.contains(u"完了"_s));
    EXPECT_TRUE(FilesIn(out).isEmpty());
    // A second installation supplies an intact form. The broken one has to be removed first,
    // because QFile::copy does not overwrite an existing file.
    ASSERT_TRUE(InstallDefaultReports(dir.path() + u"/fresh/"_s).Failed.isEmpty());
    QFile::remove(garbage.fileName());
    ASSERT_TRUE(QFile::copy(dir.path() + u"/fresh/エンティティ定義書.xlsx"_s, garbage.fileName()));

    // A regular file where the output folder should be.
    const QString blocker = dir.filePath(u"blocker"_s);
    QFile b(blocker);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.close();
    TkrReportExecRequest req = Request(kEntityDoc, Entities({u"顧客"_s}), 0);
    // The parent of "sub" is a regular file, so the folder cannot be created. Further down the
    // blocker itself is given as the output folder, which has to fail as well.
    req.SavePath = blocker + u"/sub/"_s;
    // A marker value: a failed run must not store its folder as the last one used. The successful
    // run at the end does store it.
    gOption.ERDFolder = u"/unchanged/"_s;
    r = TkrReportOutput::Exec(req);
    EXPECT_EQ(r.Outcome, TkrReportExecResult::Failed);
    EXPECT_TRUE(r.Message.contains(u"出力先フォルダ"_s)) << r.Message.toStdString();
    EXPECT_TRUE(r.Files.isEmpty());
    EXPECT_EQ(gOption.ERDFolder, u"/unchanged/"_s);
    req.SavePath = blocker;
    r = TkrReportOutput::Exec(req);
    EXPECT_EQ(r.Outcome, TkrReportExecResult::Failed);

    // And it works again with the real form; the folder is remembered.
    r = TkrReportOutput::Exec(Request(kEntityDoc, Entities({u"顧客"_s}), 0));
    EXPECT_EQ(r.Outcome, TkrReportExecResult::Completed) << r.Message.toStdString();
    EXPECT_EQ(gOption.ERDFolder, out);
}

TEST_F(ReportExecTest, AFailureInsideAnObjectSavesNoHalfWrittenWorkbook)
{
    // The body starts six rows above the sheet's end: a table of two
    // attributes fits, one of twenty does not.
    TkrReportDefinition def;
    def.Xls = u"エンティティ定義書.xlsx"_s;
    // A sheet ends at row 1048576, so rows 1048571 to 1048576 are six. Two attributes end at row
    // 1048572, while twenty would need rows up to 1048590.
    def.BodyTop = 1048571;
    def.BodyCount = 2;
    def.OutputType = 0;
    def.Header = rtEntity;
    def.Body = rtAttr;
    def.HeaderCells = {{rtEntityName, 3, 3}};
    def.BodyCells = {{rtAttrName, 1, 2}};
    WriteDefinition(u"bottom"_s, def);
    auto *wide = new TkrEntityInstance(m(), m()->MaxID());
    wide->SetName(u"広い表"_s);
    wide->SetPhysicalName(u"WIDE"_s);
    for (int i = 0; i < 20; ++i) {
        auto *a = new TkrAttribute(wide, m()->MaxID());
        a->SetName(u"列%1"_s.arg(i));
    }
    // The failing entity stands between two that fit, so the result shows both what happens to the
    // work done before it and that the run does not go on to the one after it.
    const QList<const TkrModelObject *> list = {Entity(u"商品"_s), wide, Entity(u"顧客"_s)};
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        QDir(out).removeRecursively();
        const TkrReportExecResult r = TkrReportOutput::Exec(Request(u"bottom"_s, list, type));
        EXPECT_EQ(r.Outcome, TkrReportExecResult::Failed);
        EXPECT_FALSE(r.Message.contains(u"完了"_s)) << r.Message.toStdString();
        EXPECT_TRUE(r.Message.contains(u"行数"_s)) << r.Message.toStdString();
        if (type == 0) {
            // The table before the failure stays, whole; the failing one is not saved.
            EXPECT_EQ(FilesIn(out), QStringList{u"bottomPRODUCT(商品).xlsx"_s});
            EXPECT_EQ(r.Written, 1);
            EXPECT_TRUE(r.Message.contains(u"3 件中 1 件"_s)) << r.Message.toStdString();
            EXPECT_TRUE(xlsxtest::PackageProblems(out + FilesIn(out).value(0)).isEmpty());
        } else {
            // With one workbook for all, the sheet of 商品 was placed before the failure but is lost
            // with the workbook, so Written is 0 here and 1 with separate files.
            EXPECT_TRUE(FilesIn(out).isEmpty()) << FilesIn(out).join(u' ').toStdString();
            EXPECT_EQ(r.Written, 0);
        }
    }
}

TEST_F(ReportExecTest, AnObjectTheDefinitionCannotPlaceIsNamedAndCounted)
{
    QList<const TkrModelObject *> list = Entities({u"顧客"_s});
    // A view handed to a definition whose header is an entity: the object exists, but the report
    // has no place for it.
    list << ExecByName(m()->Views(), u"商品一覧"_s);
    const TkrReportExecResult r = TkrReportOutput::Exec(Request(kEntityDoc, list, 1));
    // An object passed over does not make the run fail. The outcome stays Completed, and a caller
    // has to look at Plain() or PassedOver to learn that something was left out.
    EXPECT_EQ(r.Outcome, TkrReportExecResult::Completed);
    EXPECT_FALSE(r.Plain());
    EXPECT_EQ(r.Written, 1);
    ASSERT_EQ(r.PassedOver.size(), 1);
    EXPECT_TRUE(r.PassedOver[0].contains(u"商品一覧"_s)) << r.PassedOver[0].toStdString();
    EXPECT_NE(r.Message, u"レポート出力が完了しました。"_s);
    EXPECT_TRUE(r.Message.contains(u"商品一覧"_s));
    EXPECT_TRUE(r.Message.contains(u"2 件中 1 件"_s)) << r.Message.toStdString();
}

TEST_F(ReportExecTest, TwoObjectsOfOneFileNameDoNotReplaceEachOther)
{
    // Same logical and same physical name as an entity already in the model, so both would get the
    // same file name. The second file receives "(2)" before its extension.
    auto *twin = new TkrEntityInstance(m(), m()->MaxID());
    twin->SetName(u"顧客"_s);
    twin->SetPhysicalName(u"CUSTOMER"_s);
    const TkrReportExecResult r = TkrReportOutput::Exec(Request(kEntityDoc, {Entity(u"顧客"_s), twin}, 0));
    ASSERT_EQ(r.Outcome, TkrReportExecResult::Completed);
    EXPECT_EQ(r.Files, (QStringList{out + u"エンティティ定義書CUSTOMER(顧客).xlsx"_s,
                                    out + u"エンティティ定義書CUSTOMER(顧客)(2).xlsx"_s}));
}

TEST(ReportOutputPathTest, LongPathsAreCutToTheLimits)
{
    const QString folder = u"/"_s + QString(199, u'f') + u"/"_s; // 201 units
    const QString name = QString(25, u'n') + u".xlsx"_s;         // 30 units
    const QString path = ReportOutputPath(folder, name);
    // The full path has 201 + 30 = 231 units, 13 above the limit of 218. The cut takes 13 of the
    // 25 letters and leaves 12 with the extension: 201 + 12 + 5 = 218.
    EXPECT_EQ(path.size(), 218);
    EXPECT_TRUE(path.endsWith(QString(12, u'n') + u".xlsx"_s));
    EXPECT_EQ(ReportOutputPath(u"/tmp/"_s, u"a.xlsx"_s), u"/tmp/a.xlsx"_s);
    // A name of 100 kanji is 300 bytes: cut to 250 bytes of name and ".xlsx".
    const QString kanji = ReportOutputPath(u"/t/"_s, QString(100, u'漢') + u".xlsx"_s);
    // mid(3) drops "/t/", so only the file name is measured. A kanji takes three bytes in UTF-8,
    // so 83 of them make 249 bytes, and with the five of ".xlsx" the name has 254.
    EXPECT_LE(kanji.mid(3).toUtf8().size(), 255);
    EXPECT_TRUE(kanji.endsWith(u"漢.xlsx"_s));
    // Never half a surrogate pair.
    QString pairs;
    for (int i = 0; i < 120; ++i)
        pairs += u"𠮷"_s;
    // Each of these characters takes four bytes in UTF-8 and two units in a QString, so 250 bytes
    // do not divide evenly. chopped(5) removes ".xlsx", and the unit before it must not be the
    // first half of a pair.
    const QString cut = ReportOutputPath(u"/t/"_s, pairs + u".xlsx"_s);
    EXPECT_FALSE(cut.mid(3).chopped(5).back().isHighSurrogate());
}

TEST_F(ReportExecTest, ObjectListSheetsFollowTheFixedKindOrder)
{
    QList<const TkrModelObject *> list;
    // Handed over mixed, functions first.
    for (TkrSource *s : defs.Model->Sources())
        list << s;
    for (TkrModelObject *r : m()->Relations().RawItems())
        list << r;
    list << ExecByName(m()->Views(), u"大口顧客"_s) << Entity(u"注文"_s) << Entity(u"顧客"_s);
    list << ExecByName(Entity(u"注文"_s)->Indexes(), u"注文日索引"_s);
    // The member and the sources belong to the second model while the request names the first, so
    // the list is made up from the objects handed over and not from the model.
    TkrEntityInstance *member = ExecByName(defs.Model->Entities(), u"会員"_s);
    for (TkrTrigger *t : member->Triggers())
        list << t;
    TkrReportExecRequest req = Request(u"オブジェクト一覧"_s, list, 1);
    // Sorts by physical name within each kind: CUSTOMER gets row 6 and ORDERS row 7, although they
    // were handed over the other way round.
    req.SortLogical = false;
    TkrReportExecResult r = TkrReportOutput::Exec(req);
    ASSERT_EQ(r.Outcome, TkrReportExecResult::Completed) << r.Message.toStdString();
    // Counts the listed objects, not the seven sheets they are spread over.
    EXPECT_EQ(r.Written, list.size());
    const QJsonObject book = Dump(r.Files.value(0));
    EXPECT_EQ(Names(book), (QStringList{u"エンティティ"_s, u"ビュー"_s, u"インデックス"_s, u"トリガー"_s,
                                        u"リレーションシップ"_s, u"プロシージャ"_s, u"ファンクション"_s}));
    const QJsonObject entities = Cells(book, u"エンティティ"_s);
    EXPECT_EQ(entities.value(u"C3"_s).toString(), u"エンティティ"_s);
    EXPECT_EQ(entities.value(u"C6"_s).toString(), u"CUSTOMER"_s) << "physical order";
    EXPECT_EQ(entities.value(u"C7"_s).toString(), u"ORDERS"_s);
    EXPECT_EQ(entities.value(u"A7"_s).toInt(), 2);
    const QJsonObject rels = Cells(book, u"リレーションシップ"_s);
    EXPECT_EQ(rels.value(u"C6"_s).toString(), u"FK_CORPORATION_CUSTOMER"_s);
    // The row of this relation is not fixed by the test, so rows 6 to 10 are searched. The
    // expected text is the relation's name followed by its pair of parent and child column,
    // including the blanks inside the brackets and at the end.
    bool pairs = false;
    for (int row = 6; row < 11; ++row)
        pairs |= rels.value(u"F%1"_s.arg(row)).toString() == u"商品の削除でNULL( PRODUCT.PRODUCT_CODE, ORDER_ITEM.PRODUCT_CODE) "_s;
    EXPECT_TRUE(pairs);
    const QJsonObject trig = Cells(book, u"トリガー"_s);
    EXPECT_EQ(trig.value(u"F6"_s).toString(), u"CREATE OR REPLACE TRIGGER TRG_MEMBER_BI"_s);
    EXPECT_EQ(Cells(book, u"プロシージャ"_s).value(u"B6"_s).toString(), u"ADD_ORDER"_s);

    // A file per kind, in the same order.
    QDir(out).removeRecursively();
    req.OutputType = 0;
    r = TkrReportOutput::Exec(req);
    ASSERT_EQ(r.Outcome, TkrReportExecResult::Completed) << r.Message.toStdString();
    // The same request now gives one file for each of the seven kinds, named after the report and
    // the kind. First and last are checked to show that the kind order holds for files too.
    EXPECT_EQ(r.Files.size(), 7);
    EXPECT_EQ(r.Files.value(0), out + u"オブジェクト一覧エンティティ.xlsx"_s);
    EXPECT_EQ(r.Files.value(6), out + u"オブジェクト一覧ファンクション.xlsx"_s);
    for (const QString &f : r.Files)
        EXPECT_TRUE(xlsxtest::PackageProblems(f).isEmpty()) << f.toStdString();
}

TEST_F(ReportExecTest, ObjectListDefinitionsOfProgramsWithoutTextAreEmpty)
{
    // A source with nothing but a name is listed among the procedures. Its definition cell must be
    // absent altogether, since openpyxl leaves out cells that hold no value.
    auto *bare = new TkrSource(m(), m()->MaxID());
    bare->SetName(u"EMPTY_PROC"_s);
    const TkrReportExecResult r = TkrReportOutput::Exec(Request(u"オブジェクト一覧"_s, {bare}, 1));
    ASSERT_EQ(r.Outcome, TkrReportExecResult::Completed) << r.Message.toStdString();
    const QJsonObject cells = Cells(Dump(r.Files.value(0)), u"プロシージャ"_s);
    EXPECT_EQ(cells.value(u"B6"_s).toString(), u"EMPTY_PROC"_s);
    EXPECT_FALSE(cells.contains(u"F6"_s));
}

// Every shipped definition over the fixture models in both output types:
// the package is sound, the first header cell names the object, the body
// starts with 1, and LibreOffice prints every workbook.
TEST_F(ReportExecTest, EveryShippedDefinitionWritesPrintableWorkbooks)
{
    TkrModelInstance *d = defs.Model.get();
    struct Case
    {
        QString report;
        const TkrModelInstance *model;
        QList<const TkrModelObject *> objects;
        QString firstHeader; // of the first object
    };
    // Each entity is followed by its own indexes. The index list below is filtered from this one
    // and keeps its order, so its first entry is 顧客PK, the header expected for the index
    // definition.
    QList<const TkrModelObject *> all;
    for (TkrEntityInstance *e : m()->Entities()) {
        all << e;
        for (TkrIndex *x : e->Indexes())
            all << x;
    }
    QList<const TkrModelObject *> indexes, views, domains, codes;
    for (const TkrModelObject *o : all)
        if (o->Kind() == okIndex)
            indexes << o;
    for (TkrViewInstance *v : m()->Views())
        views << v;
    // The gender domain first: its attributes fill the body.
    domains << ExecByName(d->Domains(), u"性別区分"_s);
    // The gender domain is already at the front, and the check keeps it from being added a second
    // time.
    for (TkrDomain *x : d->Domains())
        if (!domains.contains(x))
            domains << x;
    for (TkrCodeDefine *c : d->CodeDefines())
        codes << c;
    const QList<Case> cases = {
        {kEntityDoc, m(), Entities({u"注文"_s, u"顧客"_s}), u"注文"_s},
        {u"インデックス定義書"_s, m(), {indexes[0], indexes[1]}, u"顧客PK"_s},
        {u"インデックス一覧"_s, m(), indexes, u"受注管理"_s},
        {u"ビュー定義書"_s, m(), views, u"顧客別注文数"_s},
        {u"ドメイン定義書"_s, d, domains, u"性別区分"_s},
        {u"コード定義書"_s, d, codes, u"性別"_s},
        {u"オブジェクト一覧"_s, m(), all, u"エンティティ"_s},
    };
    // A definition added to the shipped set without a case in this list stops the test here.
    ASSERT_EQ(cases.size(), ReportFileNames(reports, TkrReportFileKind::Definition).size());
    QStringList written;
    for (const Case &c : cases) {
        const TkrReportDefinition def = ReadReportFile(ReportFilePath(reports, c.report, TkrReportFileKind::Definition)).Reports.last();
        const TkrReportCell first = def.HeaderCells.first();
        // Turns column and row into an address: column 3 and row 3 give 'A' + 2 = 'C', hence "C3".
        // A single letter is enough up to column 26.
        const QString firstCell = QString(QChar(u'A' + first.Col - 1)) + QString::number(first.Row);
        for (int type : {0, 1}) {
            SCOPED_TRACE(QString(c.report + u" type %1"_s.arg(type)).toStdString());
            TkrReportExecRequest req = Request(c.report, c.objects, type);
            req.Model = c.model;
            // Each report and type gets a folder of its own, so that files of the same name from
            // two rounds do not meet.
            req.SavePath = out + c.report + QString::number(type) + u"/"_s;
            const TkrReportExecResult r = TkrReportOutput::Exec(req);
            ASSERT_EQ(r.Outcome, TkrReportExecResult::Completed) << r.Message.toStdString();
            EXPECT_TRUE(r.Plain()) << r.Message.toStdString();
            ASSERT_FALSE(r.Files.isEmpty());
            for (const QString &f : r.Files)
                EXPECT_TRUE(xlsxtest::PackageProblems(f).isEmpty()) << f.toStdString();
            const QJsonObject book = Dump(r.Files[0]);
            // In one workbook the first object is on the first sheet. A separate file is entered
            // through its active sheet, whose name this test does not need to know.
            const QString sheet = type == 1 ? Names(book).value(0) : book.value(u"active"_s).toString();
            const QJsonObject cells = Cells(book, sheet);
            EXPECT_EQ(cells.value(firstCell).toString(), c.firstHeader);
            // Column A of the first body row carries the sequence number in each shipped
            // definition, so 1 shows that the body was filled from its top.
            EXPECT_EQ(cells.value(u"A%1"_s.arg(def.BodyTop)).toInt(), 1);
            written << r.Files;
        }
    }
    QString error;
    const QString pdfDir = dir.filePath(u"pdf"_s);
    QDir().mkpath(pdfDir);
    // Copies under short names: one LibreOffice run prints them all.
    QStringList copies;
    // The copies keep the order of the cases, and the checks below count on it: pdfs[0] is the
    // first separate file of the entity definition, the one for 注文.
    for (int i = 0; i < written.size(); ++i) {
        copies << pdfDir + u"/doc%1.xlsx"_s.arg(i);
        ASSERT_TRUE(QFile::copy(written[i], copies.last()));
    }
    const QStringList pdfs = xlsxtest::ConvertToPdf(copies, pdfDir, &error);
    ASSERT_EQ(pdfs.size(), copies.size()) << error.toStdString();

    // Page 1 of the first entity definition: the text is there and drawn in
    // a Japanese font, and its picture in the build tree has ink.
    const xlsxtest::Run text = xlsxtest::RunProgram(u"pdftotext"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdfs[0], u"-"_s}, 60000);
    const QString page = QString::fromUtf8(text.out);
    EXPECT_TRUE(page.contains(u"エンティティ定義書"_s) && page.contains(u"ORDER_DATE"_s)) << page.toStdString();
    const xlsxtest::Run fonts = xlsxtest::RunProgram(u"pdffonts"_s, {pdfs[0]}, 60000);
    // Either name is accepted, since the font that is used depends on what the machine has
    // installed.
    EXPECT_TRUE(QString::fromUtf8(fonts.out).contains(u"CJK"_s) || QString::fromUtf8(fonts.out).contains(u"IPA"_s))
        << fonts.out.toStdString();
    // Given without an extension, because pdftoppm adds ".png" itself. The picture lies beside the
    // test program and stays there after the temporary folder is gone.
    const QString png = QCoreApplication::applicationDirPath() + u"/krerano-entity-definition"_s;
    const xlsxtest::Run render = xlsxtest::RunProgram(
        u"pdftoppm"_s, {u"-png"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-r"_s, u"80"_s, u"-singlefile"_s, pdfs[0], png},
        60000);
    ASSERT_EQ(render.exitCode, 0) << render.err.toStdString();
    const QImage image(png + u".png"_s);
    ASSERT_FALSE(image.isNull());
    int dark = 0;
    // Counts the pixels darker than middle grey. Text extraction alone would also succeed on a
    // page whose glyphs are not drawn, so the picture is checked as well.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 500) << "a page with text";
}

// The forms' print areas cover their first block: an entity of 45 attributes
// and 60 indexes, and the index list of them, printed once a third of their
// rows. Every row written prints; the index list's type column holds its
// longest type whole.
TEST_F(ReportExecTest, PrintedDocumentsHoldEveryRowWritten)
{
    auto *e = new TkrEntityInstance(m(), m()->MaxID());
    e->SetName(u"長表"_s);
    e->SetPhysicalName(u"LONG_TABLE"_s);
    QList<TkrAttribute *> attrs;
    for (int i = 1; i <= 45; ++i) {
        auto *a = new TkrAttribute(e, m()->MaxID());
        a->SetName(u"項目%1"_s.arg(i));
        // The number is padded to two digits. As plain "C_1" it would also be found inside "C_10",
        // and a missing row would go unnoticed. The index names are padded for the same reason.
        a->SetColumnName(u"C_%1"_s.arg(i, 2, 10, QChar(u'0')));
        a->SetDataType(u"NUMBER"_s);
        attrs << a;
    }
    QList<const TkrModelObject *> indexes;
    for (int i = 1; i <= 60; ++i) {
        auto *x = new TkrIndex(e, m()->MaxID());
        x->SetName(u"IX_LONG_%1"_s.arg(i, 2, 10, QChar(u'0')));
        x->SetPhysicalName(x->Name());
        x->SetIndexType(i == 1 ? itUniqueK : itNonUnique);
        // There are more indexes than attributes, so the remainder starts again from the front:
        // index 46 uses attrs[0]. Each column added gets one entry in IsDescending.
        x->Columns().Add(attrs[(i - 1) % attrs.size()]);
        x->IsDescending() << u"0"_s;
        indexes << x;
    }
    struct Case
    {
        QString report;
        QList<const TkrModelObject *> objects;
        QStringList rows; // texts each printed row holds
        QString heading;  // a label of the heading row, printed on every page
    };
    QStringList columns, names;
    for (const TkrAttribute *a : attrs)
        columns << a->ColumnName();
    // The cast holds because the list was filled with TkrIndex objects alone, a few lines above.
    for (const TkrModelObject *x : indexes)
        names << static_cast<const TkrIndex *>(x)->PhysicalName();
    // The entity definition has to print 45 column names and 60 index names, 105 texts in all; the
    // index list has to print the 60.
    const QList<Case> cases = {{kEntityDoc, {e}, columns + names, u"カラム名"_s},
                               {u"インデックス一覧"_s, indexes, names, u"インデックス名"_s}};
    const QString pdfDir = dir.filePath(u"pdf"_s);
    ASSERT_TRUE(QDir().mkpath(pdfDir));
    QStringList copies;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.report.toStdString());
        TkrReportExecRequest req = Request(c.report, c.objects, 1);
        req.SavePath = out + c.report + u'/';
        const TkrReportExecResult r = TkrReportOutput::Exec(req);
        ASSERT_EQ(r.Outcome, TkrReportExecResult::Completed) << r.Message.toStdString();
        ASSERT_EQ(r.Files.size(), 1);
        const auto book = TkrWorkbook::Open(r.Files[0]);
        TkrWorksheet *sheet = book->ActiveSheet();
        const QList<TkrCellRange> area = sheet->PrintArea();
        ASSERT_EQ(area.size(), 1);
        // It ends with the last row written: below it only the form's empty rows.
        const TkrCellRange used = sheet->UsedRange();
        // Goes through the rows between the end of the print area and the end of the used range.
        // Rows of the form may remain there, but a value in one of them would be written and not
        // printed.
        for (int row = area[0].Bottom + 1; row <= used.Bottom; ++row)
            for (int col = used.Left; col <= used.Right; ++col)
                EXPECT_FALSE(sheet->Value(row, col).isValid()) << "row " << row << " is written but not printed";
        if (c.report == u"インデックス一覧"_s)
            EXPECT_GE(sheet->ColumnWidth(6), 30.0) << "重複不可キー(ファンクション索引) is cut";
        copies << pdfDir + u"/print%1.xlsx"_s.arg(copies.size());
        ASSERT_TRUE(QFile::copy(r.Files[0], copies.last()));
    }
    // One run of the spreadsheet program prints both.
    QString error;
    const QStringList pdfs = xlsxtest::ConvertToPdf(copies, pdfDir, &error);
    ASSERT_EQ(pdfs.size(), cases.size()) << error.toStdString();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].report.toStdString());
        // pdftotext ends each page with a form feed, which is what the text is split at further
        // down.
        const xlsxtest::Run text = xlsxtest::RunProgram(u"pdftotext"_s, {pdfs[i], u"-"_s}, 60000);
        const QString printed = QString::fromUtf8(text.out);
        QStringList missing;
        for (const QString &row : cases[i].rows)
            if (!printed.contains(row))
                missing << row;
        EXPECT_TRUE(missing.isEmpty())
            << missing.size() << " rows not printed: " << missing.join(u' ').toStdString();
        // The rows run over several pages, each under the heading row.
        QStringList pages = printed.split(u'\f');
        // The form feed after the last page leaves an empty piece at the end, which would fail the
        // search for a heading.
        while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        // With a single page the heading check below would say nothing about repeated title rows.
        EXPECT_GT(pages.size(), 1);
        for (qsizetype p = 0; p < pages.size(); ++p)
            EXPECT_TRUE(pages[p].contains(cases[i].heading)) << "page " << p + 1 << " has no heading row";
    }
}

namespace {

// A text as pdftotext gives it back, without the blanks and line breaks a
// wrapped cell adds.
QString Squeezed(QString text)
{
    // Both the page and the text sought go through this, so a line break that wrapping puts into a
    // word or a Japanese sentence does not hide it.
    text.remove(QRegularExpression(u"\\s+"_s));
    return text;
}

// Whether a text stands in what pdftotext gave: whole, once the blanks a
// wrapped cell adds are gone, or word by word in order where the lines of
// two wrapped cells side by side come interleaved.
bool Printed(const QString &page, const QString &text)
{
    if (Squeezed(page).contains(Squeezed(text)))
        return true;
    // The looser second try. For the text "a b" the page "a x b" passes, because each search goes
    // on behind the last hit, while "b a" fails, because no b follows the a.
    const QStringList words = text.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    qsizetype at = 0;
    for (const QString &w : words) {
        at = page.indexOf(w, at);
        if (at < 0)
            return false;
        at += w.size();
    }
    return !words.isEmpty();
}

} // namespace

// Documents of a model with long view texts, long comments and an entity of
// 80 attributes and 85 indexes, printed by the spreadsheet program: every
// line of every cell written is on paper, each page under its heading, and
// no page is empty.
TEST_F(ReportExecTest, PrintedDocumentsHoldEveryLineOfEveryCell)
{
    auto *e = new TkrEntityInstance(m(), m()->MaxID());
    e->SetName(u"大表"_s);
    e->SetPhysicalName(u"WIDE_TABLE"_s);
    e->SetDefinition(u"受注の明細を一行ずつ持つ表。\n出荷と請求の両方から参照される。\n月末に締める。"_s);
    QList<TkrAttribute *> attrs;
    // Grows together with the objects below, so a text given to an attribute or index is also one
    // the printed pages are searched for.
    QStringList texts; // every text the documents must print
    for (int i = 1; i <= 80; ++i) {
        auto *a = new TkrAttribute(e, m()->MaxID());
        a->SetName(u"項目%1"_s.arg(i));
        a->SetColumnName(u"COLUMN_%1"_s.arg(i, 2, 10, QChar(u'0')));
        a->SetDataType(i % 3 ? u"VARCHAR2"_s : u"DATE"_s);
        // Each third attribute is a date and has no length, so the pages hold both filled and
        // blank length cells.
        if (i % 3)
            a->SetDataLength(40);
        // Eight of the 80 attributes get a comment long enough to wrap, so tall rows are mixed
        // with single ones and page breaks fall at uneven places.
        if (i % 10 == 0)
            a->SetDefinition(u"この項目は%1番目の項目で、帳票と画面の両方に表示される。値が空のときは既定値を使い、"
                             u"締め処理の後は変更できない。"_s.arg(i));
        attrs << a;
        texts << a->Name() << a->ColumnName();
        if (!a->Definition().isEmpty())
            texts << a->Definition();
    }
    for (int i = 1; i <= 85; ++i) {
        auto *x = new TkrIndex(e, m()->MaxID());
        x->SetName(u"索引%1"_s.arg(i));
        x->SetPhysicalName(u"IX_WIDE_%1"_s.arg(i, 2, 10, QChar(u'0')));
        x->SetIndexType(itNonUnique);
        // The last index is one on an expression and has no columns of its own. The others take
        // one column each and start again from the first attribute at index 81.
        if (i == 85) {
            x->SetFuncIdx(true);
            x->SetFuncIdxDefinition(u"upper((COLUMN_01 || COLUMN_02) || substr(COLUMN_04, 1, 10))"_s);
        } else {
            x->Columns().Add(attrs[(i - 1) % attrs.size()]);
            x->IsDescending() << u"0"_s;
        }
        texts << x->Name() << x->PhysicalName();
    }
    texts << u"upper((COLUMN_01 || COLUMN_02) || substr(COLUMN_04, 1, 10))"_s;
    // Each line of the comment is sought on its own, because lines of a tall cell may be separated
    // by other cells or by a page break.
    texts << e->Definition().split(u'\n');
    TkrViewInstance *product = ExecByName(m()->Views(), u"商品一覧"_s);
    ASSERT_NE(product, nullptr);
    QStringList ddl{u"CREATE VIEW V_PRODUCT AS"_s, u"SELECT product.product_code,"_s};
    for (int i = 1; i <= 70; ++i)
        ddl << u"       product.extra_column_%1 AS extra_%1,"_s.arg(i);
    ddl << u"       product.product_name"_s << u"  FROM product"_s << u" WHERE product.discontinued = 0"_s;
    // The text is stored with CR LF line ends, while the expected lines were collected without
    // them.
    product->SetDDL(ddl.join(u"\r\n"_s));
    product->SetDefinition(u"販売中の商品だけを見せる。\n価格表の元になる。"_s);
    const QStringList viewTexts = ddl + product->Definition().split(u'\n');

    const QString pdfDir = dir.filePath(u"pdf"_s);
    ASSERT_TRUE(QDir().mkpath(pdfDir));
    struct Case
    {
        QString report;
        QList<const TkrModelObject *> objects;
        QStringList texts;
        QStringList headings; // a page holds one of them
        // Rows of a block below another: a page holding one holds the
        // block's heading above them, not only the heading the sheet repeats.
        QString blockRow = {}, blockHeading = {};
    };
    const QList<Case> cases = {
        {kEntityDoc,
         {e},
         texts,
         {u"カラム名"_s, u"インデックス名(論理)"_s},
         u"IX_WIDE_"_s,
         u"インデックス名(論理)"_s},
        {u"ビュー定義書"_s, {product}, viewTexts, {u"DDL文"_s}},
        {u"ビュー定義書"_s, {ExecByName(m()->Views(), u"大口顧客"_s)}, {u"V_LARGE_CUSTOMER"_s}, {u"列名"_s}},
    };
    QStringList copies;
    for (const Case &c : cases) {
        TkrReportExecRequest req = Request(c.report, c.objects, 1);
        // Numbered and not named after the report, because the view definition is run twice and
        // both runs would write the same file name.
        req.SavePath = out + QString::number(copies.size()) + u'/';
        const TkrReportExecResult r = TkrReportOutput::Exec(req);
        ASSERT_EQ(r.Outcome, TkrReportExecResult::Completed) << r.Message.toStdString();
        ASSERT_EQ(r.Files.size(), 1);
        copies << pdfDir + u"/lines%1.xlsx"_s.arg(copies.size());
        ASSERT_TRUE(QFile::copy(r.Files[0], copies.last()));
    }
    // Skipped only at this point, so the writing of the documents is still tested on a machine
    // without the program.
    if (QStandardPaths::findExecutable(u"soffice"_s).isEmpty())
        GTEST_SKIP() << "soffice is not installed: the documents were written, not printed";
    QString error;
    const QStringList pdfs = xlsxtest::ConvertToPdf(copies, pdfDir, &error);
    ASSERT_EQ(pdfs.size(), cases.size()) << error.toStdString();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(QString(cases[i].report + u" %1"_s.arg(i)).toStdString());
        // Kept beside the test program, to be looked at.
        const QString kept = QCoreApplication::applicationDirPath() + u"/krerano-printed-lines%1.pdf"_s.arg(i);
        // QFile::copy refuses to replace a file, so the one from an earlier run has to go first.
        // Printed document and workbook are kept side by side under the same name.
        QFile::remove(kept);
        QFile::copy(pdfs[i], kept);
        QFile::remove(QString(kept).replace(u".pdf"_s, u".xlsx"_s));
        QFile::copy(copies[i], QString(kept).replace(u".pdf"_s, u".xlsx"_s));
        const xlsxtest::Run text = xlsxtest::RunProgram(u"pdftotext"_s, {pdfs[i], u"-"_s}, 60000);
        const QString printed = QString::fromUtf8(text.out);
        QStringList missing;
        for (const QString &t : cases[i].texts)
            if (!Printed(printed, t))
                missing << t;
        EXPECT_TRUE(missing.isEmpty()) << missing.size() << " not printed:\n"
                                       << missing.join(u'\n').toStdString();
        QStringList pages = printed.split(u'\f');
        // Takes off just the one piece behind the last form feed. A page that is really blank
        // stays in the list and fails the content check: "A\f \f" splits into "A", " " and "", and
        // the " " remains.
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        for (qsizetype p = 0; p < pages.size(); ++p) {
            const QString page = Squeezed(pages[p]);
            bool headed = false;
            for (const QString &h : cases[i].headings)
                headed |= page.contains(Squeezed(h));
            EXPECT_TRUE(headed) << "page " << p + 1 << " has no heading";
            // A heading alone does not make a page count as filled. At least one of the expected
            // texts has to stand on it, complete apart from blanks.
            bool content = false;
            for (const QString &t : cases[i].texts)
                content |= page.contains(Squeezed(t));
            EXPECT_TRUE(content) << "page " << p + 1 << " is empty:\n" << pages[p].toStdString();
            // Without a block row the position is -1 and the check is left out, as it is for pages
            // that hold no row of the block. Otherwise the heading has to come before the first
            // such row.
            if (const qsizetype row = cases[i].blockRow.isEmpty() ? -1 : page.indexOf(cases[i].blockRow);
                row >= 0) {
                const qsizetype heading = page.indexOf(Squeezed(cases[i].blockHeading));
                EXPECT_TRUE(heading >= 0 && heading < row)
                    << "page " << p + 1 << " holds index rows without their heading:\n"
                    << pages[p].toStdString();
            }
        }
        if (i == 2)
            EXPECT_EQ(pages.size(), 1) << "a short view prints one page";
    }
}

// Without a spreadsheet program: a row whose texts take several lines is as
// tall as they need (merged cells too, which no program fits), the print
// area ends with the last row written, index rows below the form's blocks
// look as its body rows, lengths of 0 print blank as in the entity rows, and
// a function index has its number.
TEST_F(ReportExecTest, WrittenRowsFitTheirTextsAndThePrintAreaEndsWithThem)
{
    TkrViewInstance *product = ExecByName(m()->Views(), u"商品一覧"_s);
    ASSERT_NE(product, nullptr);
    product->SetDDL(u"CREATE VIEW V_PRODUCT AS\r\nSELECT product.product_code,\r\n       product.product_name\r\n  FROM product"_s);
    TkrReportExecResult r = TkrReportOutput::Exec(Request(u"ビュー定義書"_s, {product}, 1));
    ASSERT_EQ(r.Outcome, TkrReportExecResult::Completed) << r.Message.toStdString();
    {
        const auto book = TkrWorkbook::Open(r.Files[0]);
        TkrWorksheet *sheet = book->ActiveSheet();
        // At least 14 points for each of the four lines, 56 in all.
        EXPECT_GE(sheet->RowHeight(7), 4 * 14.0) << "four lines of DDL in the merged cell";
        const QList<TkrCellRange> area = sheet->PrintArea();
        ASSERT_EQ(area.size(), 1);
        // Row 9 is the heading above the view's columns and each column takes one row, so three
        // columns would end the area at row 12.
        EXPECT_EQ(area[0].Bottom, 9 + int(product->Columns().Count()))
            << "the form's 30 empty rows would print a page of their own";
    }

    TkrEntityInstance *orders = Entity(u"注文"_s);
    ASSERT_NE(orders, nullptr);
    auto *func = new TkrIndex(orders, m()->MaxID());
    func->SetName(u"大文字索引"_s);
    func->SetPhysicalName(u"IX_ORDERS_UPPER"_s);
    // The index gets an expression and no columns. Being created last, it also stands in the last
    // row of the index block.
    func->SetFuncIdx(true);
    func->SetFuncIdxDefinition(u"upper((product_name || ' ' || product_code))"_s);
    // The shipped definition is changed in memory and saved under another name, so the installed
    // one stays as it is and both use the same form.
    TkrReportDefinition def =
        ReadReportFile(ReportFilePath(reports, kEntityDoc, TkrReportFileKind::Definition)).Reports.last();
    def.BodyCount = 2; // the indexes stand below the form's blocks
    WriteDefinition(u"短い定義書"_s, def);
    r = TkrReportOutput::Exec(Request(u"短い定義書"_s, {orders}, 1));
    ASSERT_EQ(r.Outcome, TkrReportExecResult::Completed) << r.Message.toStdString();
    {
        const auto book = TkrWorkbook::Open(r.Files[0]);
        TkrWorksheet *sheet = book->ActiveSheet();
        const int last = sheet->PrintArea().value(0).Bottom;
        // The attributes end at row 8 + n - 1, then follow a free row and the heading in row 8 + n
        // + 1. With three attributes the heading is in row 12, so a last row above 12 proves that
        // index rows were written.
        ASSERT_GT(last, 8 + int(orders->Attributes().Count()) + 1);
        for (int col = 1; col <= 10; ++col)
            EXPECT_TRUE(sheet->Look(last, col).Wrap) << "column " << col << " of the last index row";
        EXPECT_EQ(sheet->Value(last, 1).toInt(), int(orders->Indexes().Count())) << "the function index's number";
        // The expression has to arrive as it was entered, double brackets included.
        EXPECT_EQ(sheet->Value(last, 10).toString(), func->FuncIdxDefinition());
    }

    // The index definition: a date's length and scale are blank.
    const TkrIndex *dated = nullptr;
    // No early exit, so the last index with a date column is taken. One is enough for the check.
    for (const TkrIndex *x : orders->Indexes())
        for (const TkrAttribute *a : x->Columns())
            if (a->DataType() == u"DATE"_s)
                dated = x;
    ASSERT_NE(dated, nullptr);
    r = TkrReportOutput::Exec(Request(u"インデックス定義書"_s, {dated}, 1));
    ASSERT_EQ(r.Outcome, TkrReportExecResult::Completed) << r.Message.toStdString();
    const auto book = TkrWorkbook::Open(r.Files[0]);
    TkrWorksheet *sheet = book->ActiveSheet();
    bool seen = false;
    for (int row = 9; row < 9 + int(dated->Columns().Count()); ++row)
        if (sheet->Value(row, 4).toString() == u"DATE"_s) {
            seen = true;
            // The cell must hold no value at all. A 0 would be valid and would print.
            EXPECT_FALSE(sheet->Value(row, 5).isValid()) << "length " << sheet->Value(row, 5).toString().toStdString();
            EXPECT_FALSE(sheet->Value(row, 6).isValid()) << "scale " << sheet->Value(row, 6).toString().toStdString();
        }
    // Without this the loop would also pass if no row of type DATE had been found.
    EXPECT_TRUE(seen);
}

namespace {

QString RangeText(const TkrCellRange &r)
{
    // An area from row 1, column 1 to row 12, column 10 becomes "R1C1:R12C10".
    return u"R%1C%2:R%3C%4"_s.arg(r.Top).arg(r.Left).arg(r.Bottom).arg(r.Right);
}

// A written workbook as text, to hold against what an earlier writer made:
// each sheet's column widths, every row's height and cells (text, and "~"
// where the cell wraps), its merged areas, print area and title rows, then
// the page breaks each sheet part stores.
QString DocumentText(const QString &file)
{
    QString out;
    const auto book = TkrWorkbook::Open(file);
    // Sheets, rows and columns count from 1, and the last one is included.
    for (int i = 1; i <= book->SheetCount(); ++i) {
        TkrWorksheet *sheet = book->Sheets(i);
        const TkrCellRange used = sheet->UsedRange();
        out += u"== "_s + sheet->Name() + u'\n';
        QStringList widths;
        // Widths begin at column 1 even if the used range starts further right. Six significant
        // digits keep tiny differences in the stored number out of the comparison.
        for (int c = 1; c <= used.Right; ++c)
            widths << QString::number(sheet->ColumnWidth(c), 'g', 6);
        out += u"widths "_s + widths.join(u' ') + u'\n';
        for (int r = 1; r <= used.Bottom; ++r) {
            QStringList cells;
            for (int c = used.Left; c <= used.Right; ++c) {
                const QString text = sheet->Text(r, c);
                // Line breaks inside a cell are written as "\n" in two characters, so each row of
                // a sheet stays on one line of the text and the comparison by lines points at a
                // single row.
                if (!text.isEmpty())
                    cells << u"C%1"_s.arg(c) + (sheet->Look(r, c).Wrap ? u"~"_s : u"="_s) +
                                 QString(text).replace(u'\n', u"\\n"_s);
            }
            const double height = sheet->RowHeight(r);
            // A row without text is still listed if it has a height, since blank rows of the form
            // also move the page breaks.
            if (!cells.isEmpty() || height > 0)
                out += u"%1 h=%2 "_s.arg(r).arg(height) + cells.join(u" | "_s) + u'\n';
        }
        QStringList merged;
        for (const TkrCellRange &m : sheet->MergedCells())
            merged << RangeText(m);
        // Sorted, so the order in which a file stores its merged areas does not count as a
        // difference.
        merged.sort();
        out += u"merged "_s + merged.join(u' ') + u'\n';
        QStringList area;
        for (const TkrCellRange &a : sheet->PrintArea())
            area << RangeText(a);
        const auto [first, last] = sheet->PrintTitleRows();
        out += u"print "_s + area.join(u',') + u" titles %1:%2\n"_s.arg(first).arg(last);
    }
    // Matches with or without a namespace prefix and stops at the first closing tag. A sheet
    // without breaks leaves the text after "breaks" empty but keeps its line.
    static const QRegularExpression breaks(u"<(?:\\w+:)?rowBreaks\\b.*?</(?:\\w+:)?rowBreaks>"_s);
    const QMap<QString, QByteArray> parts = xlsxtest::PackageParts(file);
    // The map goes through the parts in the order of their names, so the text comes out the same
    // on each run.
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        if (it.key().startsWith(u"xl/worksheets/sheet"_s))
            out += it.key() + u" breaks "_s + breaks.match(QString::fromUtf8(it.value())).captured(0) + u'\n';
    return out;
}

} // namespace

// Documents whose cells wrap (long comments, a view's SQL taller than a row
// can be, an entity of many commented attributes and indexes), from every
// shipped definition in one workbook each: the same cell for cell, row
// height for row height and page break for page break as the writer made
// them before (tests/fixtures/report/wrapped-documents.txt; with
// KR_UPDATE_GOLDEN=1 a difference rewrites it, to be reviewed as a diff).
TEST_F(ReportExecTest, WrappedDocumentsStayAsTheyWereWritten)
{
    auto *e = new TkrEntityInstance(m(), m()->MaxID());
    e->SetName(u"明細表"_s);
    e->SetPhysicalName(u"ORDER_LINE_WIDE"_s);
    e->SetDefinition(u"受注の明細を一行ずつ持つ表。出荷と請求の両方から参照され、月末に締める。締めた後の行は"
                     u"変更できず、訂正は赤黒の二行で行う。\n保存期間は十年。"_s);
    QList<TkrAttribute *> attrs;
    for (int i = 1; i <= 36; ++i) {
        auto *a = new TkrAttribute(e, m()->MaxID());
        a->SetName(u"明細項目%1"_s.arg(i));
        a->SetColumnName(u"LINE_COLUMN_%1"_s.arg(i, 2, 10, QChar(u'0')));
        a->SetDataType(i % 3 ? u"VARCHAR2"_s : u"DATE"_s);
        if (i % 3)
            a->SetDataLength(10 * i);
        a->SetIsPrimaryKey(i == 1);
        a->SetNotNull(i < 4);
        // Each fourth attribute has a comment, in one to three copies so that row heights differ:
        // attribute 4 has two, 8 has three and 12 has one.
        if (i % 4 == 0)
            a->SetDefinition(u"この項目は%1番目の項目で、帳票と画面の両方に表示される。値が空のときは既定値を使い、"
                             u"締め処理の後は変更できない。Values of column %1 are kept as entered."_s.arg(i)
                                 .repeated(1 + i % 3));
        attrs << a;
    }
    QList<const TkrModelObject *> indexes;
    for (int i = 1; i <= 14; ++i) {
        auto *x = new TkrIndex(e, m()->MaxID());
        x->SetName(u"明細索引%1"_s.arg(i));
        x->SetPhysicalName(u"IX_LINE_WIDE_%1"_s.arg(i, 2, 10, QChar(u'0')));
        x->SetIndexType(i == 1 ? itUniqueK : itNonUnique);
        if (i == 14) {
            x->SetFuncIdx(true);
            x->SetFuncIdxDefinition(u"upper((LINE_COLUMN_01 || LINE_COLUMN_02) || substr(LINE_COLUMN_04, 1, 10) || "
                                    u"coalesce(LINE_COLUMN_05, LINE_COLUMN_07, LINE_COLUMN_08))"_s);
        } else {
            // Two neighbouring columns per index, with one entry in IsDescending for each. Index
            // 13 takes attrs[12] and attrs[13].
            x->Columns().Add(attrs[(i - 1) % attrs.size()]);
            x->Columns().Add(attrs[i % attrs.size()]);
            x->IsDescending() << u"0"_s << u"1"_s;
        }
        indexes << x;
    }
    TkrViewInstance *product = ExecByName(m()->Views(), u"商品一覧"_s);
    ASSERT_NE(product, nullptr);
    QStringList ddl{u"CREATE VIEW V_PRODUCT AS"_s, u"SELECT product.product_code,"_s};
    for (int i = 1; i <= 40; ++i)
        ddl << u"       coalesce(product.extra_column_%1, product.fallback_column_%1, '既定値') AS extra_%1,"_s.arg(i);
    ddl << u"       product.product_name"_s << u"  FROM product"_s << u" WHERE product.discontinued = 0"_s;
    product->SetDDL(ddl.join(u"\r\n"_s));
    product->SetDefinition(u"販売中の商品だけを見せる。価格表と在庫表の元になり、毎朝の集計が読む。\n廃番の商品は"
                           u"含めない。"_s);

    TkrModelInstance *d = defs.Model.get();
    QList<const TkrModelObject *> entities, views, domains, codes, all;
    for (TkrEntityInstance *x : m()->Entities()) {
        // Adds a line of twelve sentences to each entity's comment, so the entity documents and
        // the object list both contain cells that wrap. The change stays in this test's own copy
        // of the model.
        x->SetDefinition(x->Definition() + u"\n"_s + u"長い説明の行。"_s.repeated(12));
        entities << x;
        all << x;
        for (TkrIndex *i : x->Indexes())
            all << i;
    }
    for (TkrViewInstance *v : m()->Views())
        views << v;
    for (TkrDomain *x : d->Domains())
        domains << x;
    for (TkrCodeDefine *c : d->CodeDefines())
        codes << c;
    // The order of the cases is the order of the sections in the stored text. Moving one changes
    // the comparison from that place on.
    const QList<std::tuple<QString, const TkrModelInstance *, QList<const TkrModelObject *>>> cases = {
        {kEntityDoc, m(), entities},
        {u"インデックス定義書"_s, m(), indexes},
        {u"インデックス一覧"_s, m(), indexes},
        {u"ビュー定義書"_s, m(), views},
        {u"ドメイン定義書"_s, d, domains},
        {u"コード定義書"_s, d, codes},
        {u"オブジェクト一覧"_s, m(), all},
    };
    QString text;
    for (const auto &[report, model, objects] : cases) {
        SCOPED_TRACE(report.toStdString());
        TkrReportExecRequest req = Request(report, objects, 1);
        // Domains and code definitions come from the second model, so the model that Request has
        // set is replaced for each case.
        req.Model = model;
        req.SavePath = out + report + u'/';
        const TkrReportExecResult r = TkrReportOutput::Exec(req);
        ASSERT_EQ(r.Outcome, TkrReportExecResult::Completed) << r.Message.toStdString();
        ASSERT_EQ(r.Files.size(), 1);
        text += u"#### "_s + report + u'\n' + DocumentText(r.Files[0]);
    }
    const QString path = qEnvironmentVariable("KR_TEST_FIXTURES") + u"/report/wrapped-documents.txt"_s;
    QFile f(path);
    // A missing file counts as empty text. The comparison then fails at its first line, unless the
    // run was asked to write the file.
    const QString expected = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    f.close();
    // Rewrites only when the texts differ and the variable is exactly 1, so a run without a
    // difference leaves the stored file untouched.
    if (expected != text && qEnvironmentVariableIntValue("KR_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(text.toUtf8());
        // Ends the test without a comparison, because the stored text is now the one just
        // produced.
        return;
    }
    // Line by line, so that a failure shows where the documents part.
    const QStringList want = expected.split(u'\n'), got = text.split(u'\n');
    // Runs to the end of the longer text. value(i) gives an empty string past the end of the
    // shorter one, so an added or missing line shows as a difference. ASSERT stops at the first,
    // since later ones often only follow from it.
    for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i)
        ASSERT_EQ(got.value(i), want.value(i)) << "line " << i + 1 << " of " << path.toStdString();
}
