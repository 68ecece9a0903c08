// Definition workbooks into models: the fixture workbooks as spreadsheet
// programs write them, the documents our own output writes, the error
// sheets' lines, and damaged packages.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "db/catalogtest.h"
#include "forward/ddltestmodel.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/dbmapping.h"
#include "model/index.h"
#include "model/modelfile.h"
#include "model/view.h"
#include "platform/xlsxpackage.h"
#include "platform/xlsxtestutil.h"
#include "reverse/exceltest.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

class ExcelRoundTripTest : public xlt::ExcelImportBase
{
};

// The fixtures as openpyxl writes them (inline strings) and as LibreOffice
// saves the entity workbook again (shared strings) give the same model.
TEST_F(ExcelRoundTripTest, FixtureWorkbooksIntoAModel)
{
    const QString expected = uR"(TABLE CUSTOMER [顧客] def=顧客の台帳 engine=
  COL CUSTOMER_ID [顧客ID] integer(0,0) nn=1 pk=1 default= rule= rulename= def=採番する
  COL CUSTOMER_NAME [顧客名] varchar(40,0) nn=1 pk=0 default= rule= rulename= def=
  COL EMAIL [メール] varchar(100,0) nn=0 pk=0 default= rule= rulename= def=
  INDEX  type=0 func=0 [] cols=CUSTOMER_ID deferrable=0
  INDEX IX_CUSTOMER_LOWER type=3 func=1 [lower(CUSTOMER_NAME)] cols= deferrable=0
  INDEX UQ_CUSTOMER_EMAIL type=2 func=0 [] cols=EMAIL deferrable=0
TABLE ORDERS [受注] def= engine=
  COL ORDER_ID [受注ID] integer(0,0) nn=1 pk=1 default= rule= rulename= def=
  COL CUSTOMER_ID [顧客ID] integer(0,0) nn=1 pk=0 default= rule= rulename= def=
  COL ORDER_DATE [受注日] date(0,0) nn=0 pk=0 default=CURRENT_DATE rule= rulename= def=
  COL IS_PAID [入金済] boolean(0,0) nn=1 pk=0 default=True rule= rulename= def=
  INDEX  type=0 func=0 [] cols=ORDER_ID deferrable=0
  INDEX IX_ORDERS_CUSTOMER type=3 func=0 [] cols=CUSTOMER_ID,ORDER_DATE deferrable=0
TABLE ORDER_ITEM [受注明細] def= engine=
  COL ORDER_ID [受注ID] integer(0,0) nn=1 pk=1 default= rule= rulename= def=
  COL LINE_NO [明細番号] integer(0,0) nn=1 pk=1 default= rule= rulename= def=
  COL PRODUCT [商品名] varchar(60,0) nn=0 pk=0 default= rule= rulename= def=
  COL QTY [数量] numeric(10,2) nn=0 pk=0 default=0 rule= rulename= def=
  INDEX  type=0 func=0 [] cols=ORDER_ID,LINE_NO deferrable=0
REL  CUSTOMER->ORDERS type=1 notnulls=0 actions=0/0 key= deferrable=0 pairs=CUSTOMER_ID->CUSTOMER_ID
REL  ORDERS->ORDER_ITEM type=0 notnulls=1 actions=0/0 key= deferrable=0 pairs=ORDER_ID->ORDER_ID
VIEW V_ORDER_LIST [受注一覧] def=顧客ごとの受注 ddl=SELECT
CUSTOMER.CUSTOMER_NAME AS NAME,
ORDERS.ORDER_ID,
ORDERS.ORDER_DATE
FROM CUSTOMER, ORDERS
WHERE CUSTOMER.CUSTOMER_ID = ORDERS.CUSTOMER_ID cols=NAME[顧客名|名前],[受注ID|],[受注日|])"_s;
    for (const QString &entities : {u"import-entities.xlsx"_s, u"import-entities-calc.xlsx"_s}) {
        SCOPED_TRACE(entities.toStdString());
        TestModel m(dtPostgreSQL);
        TkrExcelImportOptions o = Options();
        o.EntityFiles << Fixture(entities);
        o.IndexFiles << Fixture(u"import-indexes.xlsx"_s);
        o.ViewFiles << Fixture(u"import-views.xlsx"_s);
        o.Choices.InferFKIndex = true;
        o.Choices.InferFKName = true;
        const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
        EXPECT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();
        EXPECT_EQ(r.PassedOver, 0) << r.Log.join(u'\n').toStdString();
        EXPECT_EQ(r.EndMessage(), u"EXCELの取り込みを終了しました。"_s);
        EXPECT_EQ(r.NewEntities.size(), 3);
        ASSERT_EQ(r.NewViews.size(), 1);
        EXPECT_EQ(cattest::Dump(m.Root()).replace(u"\r\n"_s, u"\n"_s).toStdString(), expected.toStdString());
        // Both tables of the view are the model's; both entity sheets with
        // the mapping name share one mapping.
        const TkrViewInstance *v = r.NewViews.first();
        ASSERT_EQ(v->Tables().Count(), 2);
        EXPECT_NE(v->Tables().GetTable(0), nullptr);
        EXPECT_NE(v->Tables().GetTable(1), nullptr);
        ASSERT_EQ(m->DBMappings().Count(), 1);
        const TkrDBMapping *mapping = m->DBMappings()[0];
        EXPECT_EQ(mapping->Name(), u"本番"_s);
        EXPECT_EQ(xlt::ByPName(m->Entities(), u"CUSTOMER"_s)->DBMappingID(), mapping->ID());
        EXPECT_EQ(xlt::ByPName(m->Entities(), u"ORDERS"_s)->DBMappingID(), mapping->ID());
        EXPECT_EQ(xlt::ByPName(m->Entities(), u"ORDER_ITEM"_s)->DBMappingID(), 0);
    }
}

// The error sheets: their lines exactly, each marked; the good sheets of the
// same workbooks are read all the same.
TEST_F(ExcelRoundTripTest, ErrorSheetsLines)
{
    TestModel m(dtPostgreSQL);
    TkrExcelImportOptions o = Options();
    o.EntityFiles << Fixture(u"import-entities.xlsx"_s) << Fixture(u"import-entity-errors.xlsx"_s);
    o.IndexFiles << Fixture(u"import-index-errors.xlsx"_s);
    const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
    const QString books = Fixture(u"import-entity-errors.xlsx"_s);
    const int at = int(r.Log.indexOf(u"EXCEL取込 [ %1 ]"_s.arg(books)));
    ASSERT_GE(at, 0);
    const QStringList tail = r.Log.mid(at);
    const QStringList expected{
        u"EXCEL取込 [ %1 ]"_s.arg(books),
        u"テーブル情報を読込中..."_s,
        u"《エラー》"_s,
        u"'二' は整数ではありません。(9行 6列)"_s,
        u"テーブル情報を読込中..."_s,
        u"《エラー》"_s,
        u"'多' は整数ではありません。(9行 5列)"_s,
        u"テーブル情報を読込中..."_s,
        u"《エラー》"_s,
        u"'十' は整数ではありません。(9行 5列)"_s,
        QString(),
        u"EXCEL取込 [ %1 ]"_s.arg(Fixture(u"import-index-errors.xlsx"_s)),
        u"インデックス情報を読込中..."_s,
        u"《エラー》"_s,
        u"インデックス[ IX_SUPPLIER_NAME ] は作成できませんでした。テーブル[ 仕入先 ] が存在しません。"_s,
        u"《正常終了》"_s,
    };
    EXPECT_EQ(tail, expected) << tail.join(u'\n').toStdString();
    QList<int> marked;
    for (int row : r.ErrorRows)
        marked << row - at;
    EXPECT_EQ(marked, (QList<int>{2, 5, 8, 13}));
    EXPECT_EQ(r.ErrorCount, 4);
    EXPECT_EQ(r.EntityFilesCompleted, (QList<bool>{true, false}));
    EXPECT_EQ(r.IndexFilesCompleted, QList<bool>{false});
    EXPECT_EQ(r.EndMessage(), u"EXCELの取り込みを終了しました。\r\n( 4個のエラーが発生しました )"_s);
    // Of the errors' sheets nothing stays; the good row of the index list is read.
    EXPECT_EQ(m->Entities().Count(), 3);
    EXPECT_NE(xlt::ByPName(xlt::ByPName(m->Entities(), u"CUSTOMER"_s)->Indexes(), u"IX_CUSTOMER_NAME"_s),
              nullptr);
}

// What the documents carry of a model: everything but relationships, checks
// of tables and columns, triggers and stored programs; of a function index its
// definition (the documents write no columns for it); of a view written as a
// statement alone the statement (its select list is read from it).
QString DocumentDump(const TkrModelInstance &m, const QSet<QString> &statementViews)
{
    static const QRegularExpression funcCols(u"( func=1 \\[.*\\]) cols=\\S*"_s);
    static const QRegularExpression columnRule(u"^(  COL .*? rule=).*?( rulename=).*?( def=)"_s);
    static const QRegularExpression record(
        u"^(TABLE |  COL |  INDEX |  CHECK |  TRIGGER |REL |VIEW |SOURCE )"_s);
    QStringList out;
    // A text of many lines (a trigger's body) goes with the line it starts on.
    bool dropping = false;
    // A cell keeps line breaks as LF.
    for (QString line : cattest::Dump(m).replace(u"\r\n"_s, u"\n"_s).split(u'\n')) {
        if (record.match(line).hasMatch())
            dropping = line.startsWith(u"REL "_s) || line.startsWith(u"  CHECK "_s) ||
                       line.startsWith(u"  TRIGGER "_s) || line.startsWith(u"SOURCE "_s);
        if (dropping)
            continue;
        out << line.replace(funcCols, u"\\1"_s).replace(columnRule, u"\\1\\2\\3"_s);
    }
    QString text = out.join(u'\n');
    for (const QString &v : statementViews) {
        const QRegularExpression cols(u"(\nVIEW "_s + QRegularExpression::escape(v) +
                                      u" [\\s\\S]*?) cols=[^\n]*"_s);
        text.replace(cols, u"\\1"_s);
    }
    return text;
}

// The lines one dump has and the other lacks, a few of each: a model of
// hundreds of tables dumps to more than a failure can show.
std::string DumpDifference(const QString &got, const QString &want)
{
    const QStringList g = got.split(u'\n'), w = want.split(u'\n');
    const QSet<QString> gs(g.begin(), g.end()), ws(w.begin(), w.end());
    QStringList out;
    for (const QString &l : w)
        if (!gs.contains(l) && out.size() < 10)
            out << u"- "_s + l;
    for (const QString &l : g)
        if (!ws.contains(l) && out.size() < 20)
            out << u"+ "_s + l;
    if (out.isEmpty() && g != w)
        out << u"same lines in another order"_s;
    return out.join(u'\n').toStdString();
}

// Each workbook saved again by LibreOffice, as a user's edit leaves it.
QStringList ResavedByCalc(const QStringList &files, const QString &folder, QString *error)
{
    if (files.isEmpty())
        return {};
    QDir().mkpath(folder);
    return xlsxtest::ConvertWithCalc(files, folder, u"xlsx:Calc MS Excel 2007 XML"_s, u".xlsx"_s, error);
}

// The documents of one model, written and read back into a new model of its
// type, with what the model dumps to as the documents carry it.
struct DocumentsOfModel
{
    QString name;
    TkrDatabaseType type = dtPostgreSQL;
    TkrExcelImportOptions options;
    QSet<QString> statementViews;
    QString expected;
    QStringList readPassedOver; // what reading them back names, each counted
};

// Reads the documents into a new model of the model's type: the two must dump
// alike, with no error and nothing passed over.
void ExpectReadBackAlike(const DocumentsOfModel &d, const TkrExcelImportOptions &o)
{
    TestModel m(d.type);
    const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
    EXPECT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();
    EXPECT_EQ(r.PassedOver, d.readPassedOver.size()) << r.Log.join(u'\n').toStdString();
    for (const QString &line : d.readPassedOver)
        EXPECT_TRUE(r.Log.contains(line)) << line.toStdString() << "\n" << r.Log.join(u'\n').toStdString();
    EXPECT_EQ(DumpDifference(DocumentDump(m.Root(), d.statementViews), d.expected), "");
}

// Writes the entity, index and view documents of a model and reads them into
// a new model of its type: the two must dump alike.
DocumentsOfModel ExpectDocumentsReadBack(const QString &reports, const QString &folder, TkrModelInstance &s,
                                         const QString &modelFile)
{
    DocumentsOfModel d;
    d.name = QFileInfo(folder).fileName();
    d.type = s.DBOption.DBType;
    // A view kept as lists has its text made from them, as the documents print it.
    for (TkrViewInstance *v : s.Views()) {
        if (v->DDL().isEmpty())
            v->CreateDDL();
        if (v->DDLOnly())
            d.statementViews << v->PhysicalName();
    }
    QList<const TkrModelObject *> entities, indexes, views;
    // A key without columns has no row in the index list: the run names it.
    QStringList keysWithoutRows;
    for (const TkrEntityInstance *e : s.Entities()) {
        entities << e;
        for (const TkrIndex *x : e->Indexes()) {
            indexes << x;
            if (x == e->PrimaryKey() && x->Columns().Count() == 0)
                keysWithoutRows << u"インデックス「%1」: この定義書(インデックス)の本体には出力できません。"_s
                                       .arg(x->Name());
        }
    }
    for (const TkrViewInstance *v : s.Views())
        views << v;
    const QString out = folder + u"/out/"_s;
    auto write = [&](const QString &report, const QList<const TkrModelObject *> &objects,
                     const QStringList &passedOver = {}) {
        return objects.isEmpty() ? QStringList()
                                 : xlt::WriteDocuments(reports, report, &s, modelFile, objects,
                                                       out + report + u'/', passedOver);
    };
    d.options.ReportFolder = reports;
    d.options.EntityFiles = write(u"エンティティ定義書"_s, entities);
    d.options.IndexFiles = write(u"インデックス一覧"_s, indexes, keysWithoutRows);
    d.options.ViewFiles = write(u"ビュー定義書"_s, views);
    // Of keys without columns alone the index list has no row: reading it names its sheet.
    if (!indexes.isEmpty() && keysWithoutRows.size() == indexes.size())
        d.readPassedOver
            << u"シート[ インデックス一覧 ] にはインデックスの行がないため取り込みませんでした。"_s;
    d.expected = DocumentDump(s, d.statementViews);
    if (entities.isEmpty() && views.isEmpty())
        return d;
    EXPECT_FALSE(d.options.EntityFiles.isEmpty() && d.options.ViewFiles.isEmpty());
    ExpectReadBackAlike(d, d.options);
    return d;
}

// The same documents saved again by a spreadsheet program, as a user's edit
// leaves them, read back alike. One run of the spreadsheet program for all
// of them (it is slow to start): each file goes in under a name of its own.
void ExpectResavedDocumentsReadBack(const QList<DocumentsOfModel> &models, const QString &folder)
{
    const QString in = folder + u"/calc-in/"_s;
    QDir().mkpath(in);
    QStringList all;
    QList<QList<QStringList>> named; // per model: entity, index, view files
    for (const DocumentsOfModel &d : models) {
        QList<QStringList> kinds;
        for (const QStringList &files : {d.options.EntityFiles, d.options.IndexFiles, d.options.ViewFiles}) {
            QStringList copies;
            for (const QString &f : files) {
                const QString copy = in + u"%1-%2.xlsx"_s.arg(all.size()).arg(d.name);
                EXPECT_TRUE(QFile::copy(f, copy)) << copy.toStdString();
                copies << copy;
                all << copy;
            }
            kinds << copies;
        }
        named << kinds;
    }
    QString error;
    const QStringList resaved = ResavedByCalc(all, folder + u"/calc"_s, &error);
    ASSERT_EQ(resaved.size(), all.size()) << error.toStdString();
    const QString out = folder + u"/calc/"_s;
    auto resavedOf = [&](const QStringList &copies) {
        QStringList files;
        for (const QString &c : copies)
            files << out + QFileInfo(c).fileName();
        return files;
    };
    for (qsizetype i = 0; i < models.size(); ++i) {
        const DocumentsOfModel &d = models[i];
        SCOPED_TRACE(d.name.toStdString() + " saved again");
        TkrExcelImportOptions again = d.options;
        again.EntityFiles = resavedOf(named[i][0]);
        again.IndexFiles = resavedOf(named[i][1]);
        again.ViewFiles = resavedOf(named[i][2]);
        if (!again.EntityFiles.isEmpty() || !again.ViewFiles.isEmpty())
            ExpectReadBackAlike(d, again);
    }
}

// Every model a user could open among the fixtures, and a generated one of
// 300 entities with three indexes each whose columns' logical names hold
// blanks, commas and quotes (once split at their own commas on the way back,
// the indexes came without columns): their entity, index and view documents
// read back into an equal model, also after a spreadsheet program saved them
// all again in one run. A key without columns has no row to print: the output
// names it, and an index list left without rows is named when read.
TEST_F(ExcelRoundTripTest, OurDocumentsReadBack)
{
    const QDir models(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models"_s);
    const QStringList files = models.entryList({u"*.zev"_s}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    QList<DocumentsOfModel> written;
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        const QString folder = dir.filePath(QFileInfo(file).completeBaseName());
        QDir().mkpath(folder);
        const QString modelFile = folder + u'/' + file;
        ASSERT_TRUE(QFile::copy(models.filePath(file), modelFile));
        const TkrModelDocumentData doc = LoadModelDocument(modelFile);
        ASSERT_NE(doc.Model, nullptr);
        written << ExpectDocumentsReadBack(reports, folder, *doc.Model, modelFile);
    }
    {
        SCOPED_TRACE("300 entities");
        TestModel s(dtPostgreSQL);
        for (int t = 0; t < 300; ++t) {
            const QString n = u"%1"_s.arg(t, 3, 10, QChar(u'0'));
            TkrEntityInstance *e =
                s.Table(u"T"_s + n, u"表 "_s + n)
                    .Col(u"ID"_s, u"integer"_s, 0, 0, u"番号"_s)
                    .Key()
                    .Col(u"ORDER_DATE"_s, u"date"_s, 0, 0, u"Order Date"_s)
                    .Col(u"CUST_ID"_s, u"integer"_s, 0, 0, u"顧客,ID"_s)
                    .Col(u"NOTE"_s, u"varchar"_s, 40, 0, u"Say \"hi\""_s)
                    .Index(u"IX_"_s + n + u"_DATE"_s, {u"ORDER_DATE"_s, u"CUST_ID"_s})
                    .Index(u"UQ_"_s + n + u"_NOTE"_s, {u"NOTE"_s}, itUniqueK)
                    .Index(u"IX_"_s + n + u"_ALL"_s, {u"CUST_ID"_s, u"NOTE"_s, u"ORDER_DATE"_s})
                    .Get();
            // Keys as the program names them, with a constraint name of their own.
            e->PrimaryKey()->SetName(u"主キー"_s);
            e->PrimaryKey()->SetPhysicalName(u"PK_T"_s + n);
        }
        const QString folder = dir.filePath(u"generated"_s);
        QDir().mkpath(folder);
        written << ExpectDocumentsReadBack(reports, folder, s.Root(), QString());
    }
    {
        // Its index block runs over pages, each beginning under a copy of
        // the block's heading.
        SCOPED_TRACE("an entity of many pages");
        TestModel s(dtPostgreSQL);
        auto wide = s.Table(u"WIDE"_s, u"広い表"_s).Col(u"ID"_s, u"integer"_s).Key();
        for (int c = 1; c <= 80; ++c)
            wide.Col(u"C%1"_s.arg(c, 2, 10, QChar(u'0')), u"varchar"_s, 20, 0, u"列%1"_s.arg(c));
        for (int x = 1; x <= 85; ++x)
            wide.Index(u"IX_WIDE_%1"_s.arg(x, 2, 10, QChar(u'0')),
                       {u"C%1"_s.arg((x - 1) % 80 + 1, 2, 10, QChar(u'0'))});
        const QString folder = dir.filePath(u"wide"_s);
        QDir().mkpath(folder);
        written << ExpectDocumentsReadBack(reports, folder, s.Root(), QString());
    }
    ExpectResavedDocumentsReadBack(written, dir.path());
}

// Damaged packages: a clear line in the log, the model as it was.
TEST_F(ExcelRoundTripTest, DamagedWorkbooksLeaveTheModelAsItWas)
{
    // Saved by a spreadsheet program: its strings are shared.
    QFile good(Fixture(u"import-entities-calc.xlsx"_s));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    auto without = [&](const QString &part, const QByteArray &replacement = QByteArray()) {
        TkrXlsxPackage p;
        p.ReadBytes(bytes);
        if (replacement.isNull())
            p.Remove(part);
        else
            p.SetData(part, replacement);
        return p.WriteBytes();
    };
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"truncated package", bytes.left(bytes.size() / 2)},
        {"no shared strings", without(u"xl/sharedStrings.xml"_s)},
        {"sheet not well-formed", without(u"xl/worksheets/sheet1.xml"_s, "<worksheet><sheetData><row>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestModel m(dtPostgreSQL);
        m.Table(u"KEEP"_s, u"既存"_s).Col(u"ID"_s, u"integer"_s).Key();
        const QString before = cattest::Dump(m.Root());
        const QString path = dir.filePath(QString::fromLatin1(c.what).replace(u' ', u'-') + u".xlsx"_s);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        TkrExcelImportOptions o = Options();
        o.Choices.AddReverse = true;
        o.EntityFiles << path;
        const TkrExcelImportResult r = RunExcelImport(m.Root(), o);
        EXPECT_EQ(cattest::Dump(m.Root()), before);
        EXPECT_TRUE(r.Log.join(u'\n').contains(u"EXCELファイルでないか、ファイルが使用中です。"_s))
            << r.Log.join(u'\n').toStdString();
        EXPECT_FALSE(r.EntityFilesCompleted.value(0, false));
        EXPECT_NE(r.EndMessage(), u"EXCELの取り込みを終了しました。"_s);
    }
}

} // namespace

namespace {

// The edits a designer makes in a spreadsheet program: a view's statement
// changed, a column added to an entity sheet and an index to its block.
const char kEdit[] = R"(
import sys, openpyxl
entities, views = sys.argv[1], sys.argv[2]
wb = openpyxl.load_workbook(entities)
ws = wb['注文']
r = 8
while ws.cell(r, 3).value not in (None, ''):
    r += 1
ws.insert_rows(r)
for c, v in ((1, r - 7), (2, '配送メモ'), (3, 'SHIP_NOTE'), (4, 'VARCHAR2'), (5, 100)):
    ws.cell(r, c).value = v
h = r + 1
while ws.cell(h, 1).value != 'No.':
    h += 1
i = h + 1
while ws.cell(i, 2).value not in (None, '') or ws.cell(i, 3).value not in (None, ''):
    i += 1
for c, v in ((2, '配送メモ索引'), (3, 'IX_ORDERS_SHIP_NOTE'), (9, '配送メモ'), (10, 'SHIP_NOTE')):
    ws.cell(i, c).value = v
wb.save(entities)
wb = openpyxl.load_workbook(views)
ws = wb.worksheets[0]
ws['C7'] = 'CREATE VIEW V_PRODUCT AS\nSELECT PRODUCT_CODE, PRODUCT_NAME, PRICE\n  FROM PRODUCT'
wb.save(views)
)";

} // namespace

// Documents out, edited with openpyxl, imported with and without
// overwriting: the edits arrive, and what no sheet carries (the columns'
// checks, the indexes' types) is kept or named.
TEST_F(ExcelRoundTripTest, EditedDocumentsImportWithAndWithoutOverwriting)
{
    const QString modelFile = dir.filePath(u"sales.zev"_s);
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/sales.zev"_s, modelFile));
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "overwriting" : "into a new model");
        const TkrModelDocumentData doc = LoadModelDocument(modelFile);
        ASSERT_NE(doc.Model, nullptr);
        TkrModelInstance &m = *doc.Model;
        TkrEntityInstance *orders = xlt::ByPName(m.Entities(), u"ORDERS"_s);
        ASSERT_NE(orders, nullptr);
        TkrAttribute *id = orders->Attributes().FindPName(u"ORDER_ID"_s, false);
        TkrAttribute *date = orders->Attributes().FindPName(u"ORDER_DATE"_s, false);
        id->SetRuleValue(u"ORDER_ID > 0"_s);
        date->SetRuleValue(u"ORDER_DATE >= DATE '2000-01-01'"_s);
        TkrViewInstance *product = nullptr;
        for (TkrViewInstance *v : m.Views())
            if (v->PhysicalName() == u"V_PRODUCT"_s)
                product = v;
        ASSERT_NE(product, nullptr);
        QList<const TkrModelObject *> indexes;
        QHash<QString, TkrIndexType> types;
        for (const TkrIndex *x : orders->Indexes()) {
            indexes << x;
            types.insert(x->PhysicalName(), x->IndexType());
        }
        const QString out = dir.filePath(overwrite ? u"over"_s : u"new"_s);
        QDir().mkpath(out);
        const QStringList entityBook = xlt::WriteDocuments(reports, u"エンティティ定義書"_s, &m, modelFile, {orders}, out + u"/e"_s);
        const QStringList indexBook = xlt::WriteDocuments(reports, u"インデックス一覧"_s, &m, modelFile, indexes, out + u"/i"_s);
        const QStringList viewBook = xlt::WriteDocuments(reports, u"ビュー定義書"_s, &m, modelFile, {product}, out + u"/v"_s);
        ASSERT_EQ(entityBook.size() + indexBook.size() + viewBook.size(), 3);
        const xlsxtest::Run edit = xlsxtest::RunPython(QString::fromUtf8(kEdit), {entityBook[0], viewBook[0]});
        ASSERT_EQ(edit.exitCode, 0) << edit.err.toStdString();

        TestModel fresh(m.DBOption.DBType);
        TkrModelInstance &target = overwrite ? m : fresh.Root();
        TkrExcelImportOptions o = Options();
        o.Choices = target.DBOption;
        o.Choices.AddReverse = overwrite;
        o.Choices.AddRevReplace = overwrite;
        o.EntityFiles = entityBook;
        o.IndexFiles = indexBook;
        o.ViewFiles = viewBook;
        const TkrExcelImportResult r = RunExcelImport(target, o);
        const std::string log = r.Log.join(u'\n').toStdString();
        EXPECT_EQ(r.ErrorCount, 0) << log;
        orders = xlt::ByPName(target.Entities(), u"ORDERS"_s);
        ASSERT_NE(orders, nullptr) << log;
        QStringList columns;
        for (const TkrAttribute *a : orders->Attributes())
            columns << a->ColumnName();
        EXPECT_TRUE(columns.contains(u"SHIP_NOTE"_s)) << columns.join(u',').toStdString();
        // Every index comes back with its type; the one added in the sheet is
        // there, and its type, which no cell gave, is named.
        for (auto it = types.cbegin(); it != types.cend(); ++it) {
            const TkrIndex *x = orders->Indexes().FindPName(it.key(), false);
            if (x == nullptr && it.value() == itPrimary)
                x = orders->PrimaryKey();
            ASSERT_NE(x, nullptr) << it.key().toStdString() << "\n" << log;
            EXPECT_EQ(x->IndexType(), it.value()) << it.key().toStdString();
        }
        const TkrIndex *added = orders->Indexes().FindPName(u"IX_ORDERS_SHIP_NOTE"_s, false);
        ASSERT_NE(added, nullptr) << log;
        EXPECT_EQ(added->Columns().Count(), 1);
        EXPECT_TRUE(r.Log.join(u'\n').contains(u"テーブル[ ORDERS ] のインデックス 1件 はエンティティ定義書に種類がないため"_s))
            << log;
        // The checks no sheet carries: kept when overwriting; a new model
        // never had them.
        EXPECT_EQ(orders->Attributes().FindPName(u"ORDER_ID"_s, false)->RuleValue(),
                  overwrite ? u"ORDER_ID > 0"_s : QString());
        EXPECT_EQ(orders->Attributes().FindPName(u"ORDER_DATE"_s, false)->RuleValue(),
                  overwrite ? u"ORDER_DATE >= DATE '2000-01-01'"_s : QString());
        const TkrViewInstance *view = nullptr;
        for (TkrViewInstance *v : target.Views())
            if (v->PhysicalName() == u"V_PRODUCT"_s)
                view = v;
        ASSERT_NE(view, nullptr) << log;
        EXPECT_TRUE(view->DDL().contains(u"PRICE"_s)) << view->DDL().toStdString() << "\n" << log;
        EXPECT_NE(r.EndMessage(), u"EXCELの取り込みを終了しました。"_s);
    }
}
