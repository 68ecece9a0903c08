// The size estimate's rules: row lengths per type, sizes over five years,
// the list with its totals and filters, the workbook, and the count
// statements on recorded replies.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "db/catalogtest.h"
#include "forward/ddltestmodel.h"
#include "dbsize/dbsizerules.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/storage.h"
#include "model/tablespace.h"
#include "platform/dbsession_replay.h"
#include "platform/workbook.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

TkrDBSizeInputs Inputs(int mode = 0, int block = 8192)
{
    TkrDBSizeInputs in;
    in.Mode = mode;
    in.Block = block;
    return in;
}

// The row whose physical name is the text.
int RowOf(const TkrDBSizeSheet &s, const QString &pname)
{
    for (int r = kDBSizeFirstRow; r < s.Tables.size(); ++r)
        if (s.Tables[r][dsTabPName] == pname)
            return r;
    return -1;
}

} // namespace

// An entity without columns has the per-table bytes alone; the Oracle row
// then takes the smallest row size of 9 bytes.
TEST(DBSizeRules, AnEntityWithoutColumnsPerType)
{
    const struct
    {
        TkrDatabaseType type;
        qint64 length;
    } cases[] = {{dtOracle, 0},     {dtSQLServer, 6}, {dtSQLAzure, 6}, {dtPostgreSQL, 40},
                 {dtMySQL, 0},      {dtDB2, 10},      {dtHiRDB, 0},    {dtSymfoware, 26}};
    for (const auto &c : cases) {
        TestModel m(c.type);
        TkrEntityInstance *e = m.Table(u"EMPTY"_s);
        EXPECT_EQ(DBSizeRowLength(*e, c.type, 40), c.length) << int(c.type);
    }
    TestModel m(dtOracle);
    TkrEntityInstance *e = m.Table(u"EMPTY"_s);
    // 1000 rows of 9 bytes: (8192 - 62 - 24) * 0.9 rounded up is 7296 bytes a
    // block, (7296 - 4) / 11 = 662 rows a block, two blocks.
    EXPECT_EQ(DBSizeTableSizes(*e, dtOracle, 0, 1000, 0, 10, 1, Inputs())[0], 2 * 8192);
}

// One column per case: its bytes by the rules of the type, ratio 40 unless
// given; names in lower case or with their length add nothing.
TEST(DBSizeRules, RowLengthOfOneColumnPerType)
{
    const struct
    {
        TkrDatabaseType type;
        const char16_t *dataType;
        int len;
        bool notNull;
        int ratio;
        qint64 length;
    } cases[] = {
        {dtSQLServer, u"INT", 0, true, 40, 11}, // 4 + (1 + 7) / 8 + 6
        {dtSQLServer, u"VARCHAR", 10, true, 0, 9},
        {dtSQLServer, u"NVARCHAR", 100, true, 40, 82 + 7},
        {dtSQLServer, u"DECIMAL", 19, true, 40, 9 + 7},
        {dtSQLServer, u"NTEXT", 0, true, 50, 1073741823 + 7},
        {dtOracle, u"NUMBER", 5, true, 40, 4},
        {dtOracle, u"VARCHAR2", 100, true, 40, 40},
        {dtOracle, u"NVARCHAR2", 100, true, 40, 80},
        {dtOracle, u"LONG RAW", 0, true, 40, 1024},
        {dtOracle, u"number", 5, true, 40, 0},
        {dtOracle, u"NUMBER(5)", 5, true, 40, 0},
        {dtPostgreSQL, u"INTEGER", 0, true, 40, 44},
        {dtPostgreSQL, u"CHAR", 10, true, 40, 60},
        {dtPostgreSQL, u"VARCHAR", 100, true, 40, 82},
        {dtMySQL, u"CHAR", 10, true, 40, 40},
        {dtMySQL, u"VARCHAR", 100, true, 40, 160},
        {dtMySQL, u"TEXT", 0, true, 40, 26214},
        {dtDB2, u"VARCHAR", 50, true, 0, 14},
        {dtDB2, u"VARCHAR", 50, false, 0, 15},
        {dtDB2, u"CHAR", 10, true, 40, 10}, // only CHARACTER has a rule
        {dtHiRDB, u"TIMESTAMP", 3, true, 40, 7},
        {dtHiRDB, u"TIMESTAMP", 6, true, 40, 10},
        {dtHiRDB, u"DECIMAL", 7, true, 40, 5},
        {dtHiRDB, u"NVARCHAR", 100, true, 40, 40},
        {dtSymfoware, u"BLOB", 1, true, 0, 6 + 6 + 26},
        {dtSymfoware, u"NUMERIC", 10, true, 40, 5 + 26},
        {dtSymfoware, u"INTERVAL", 5, false, 40, 5 + 1 + 26},
        {dtSymfoware, u"CHAR VARYING", 100, true, 40, 40 + 6 + 26},
    };
    for (const auto &c : cases) {
        TestModel m(c.type);
        auto e = m.Table(u"T"_s).Col(u"C"_s, QString::fromUtf16(c.dataType), c.len).NotNull(c.notNull);
        EXPECT_EQ(DBSizeRowLength(*e.Get(), c.type, c.ratio), c.length)
            << int(c.type) << " " << QString::fromUtf16(c.dataType).toStdString() << " " << c.len;
    }
}

// A logical-only column adds no bytes and is not counted by SQL Server's
// per-table bytes, yet counts in the Oracle row size.
TEST(DBSizeRules, LogicalOnlyColumnsAddNothing)
{
    TestModel m(dtSQLServer);
    auto e = m.Table(u"T"_s).Col(u"A"_s, u"INT"_s).Col(u"B"_s, u"BIGINT"_s).ColumnShow(stLogical);
    EXPECT_EQ(DBSizeRowLength(*e.Get(), dtSQLServer, 40), 11);
    TestModel o(dtOracle);
    auto oe = o.Table(u"T"_s).Col(u"A"_s, u"DATE"_s).Col(u"B"_s, u"DATE"_s).ColumnShow(stLogical);
    EXPECT_EQ(DBSizeRowLength(*oe.Get(), dtOracle, 40), 7);
}

// The index entry follows the Oracle rules whatever the type, with NUMBER
// rounded down.
TEST(DBSizeRules, IndexEntryLength)
{
    TestModel m(dtPostgreSQL);
    auto e = m.Table(u"T"_s).Col(u"N"_s, u"NUMBER"_s, 5).Col(u"V"_s, u"VARCHAR2"_s, 100).Index(u"IX"_s, {u"N"_s, u"V"_s});
    const TkrIndex *x = e->Indexes()[e->Indexes().Count() - 1];
    EXPECT_EQ(DBSizeIndexRowLength(*x, 40), 3 + 40);
    TestModel o(dtOracle);
    auto oe = o.Table(u"T"_s).Col(u"N"_s, u"NUMBER"_s, 5);
    EXPECT_EQ(DBSizeRowLength(*oe.Get(), dtOracle, 40), 4) << "the table rounds up";
}

// The worked example: one INT column, 100,000 rows on SQL Server.
TEST(DBSizeRules, SqlServerIntTableOf100000Rows)
{
    TestModel m(dtSQLServer);
    auto e = m.Table(u"T"_s).Col(u"ID"_s, u"INT"_s);
    const qint64 L = DBSizeRowLength(*e.Get(), dtSQLServer, 40);
    ASSERT_EQ(L, 11);
    const TkrDBSizeYears s = DBSizeTableSizes(*e.Get(), dtSQLServer, L, 100000, 0, 0, 0, Inputs());
    EXPECT_EQ(s[0], qint64(100000LL * 8192 / (8096.0 / 13)));
    EXPECT_EQ(DBSizeMBText(s[0]), u"      1.25"_s);
    EXPECT_EQ(DBSizeMBText(3LL * 1048576 * 1000), u"  3,000.00"_s) << "thousands separators";
}

// Percent growth: Oracle tables and every index grow simply, the tables of
// the other types compound. This differs between types on purpose, as the
// rules lay it down; the test keeps it that way.
TEST(DBSizeRules, OracleGrowsSimplyOthersCompound)
{
    EXPECT_DOUBLE_EQ(DBSizeRows(1000, 10, 2, 1, true), 1200);
    EXPECT_DOUBLE_EQ(DBSizeRows(1000, 10, 2, 1, false), 1210);
    EXPECT_DOUBLE_EQ(DBSizeRows(1000, 10, 2, 0, false), 1020) << "mode 0 adds rows";
    EXPECT_DOUBLE_EQ(DBSizeRows(1000, -100, 2, 0, false), 800) << "a negative yearly value shrinks";
    // MySQL's bytes are the row length times the rows: compound.
    TestModel my(dtMySQL);
    auto e = my.Table(u"T"_s).Col(u"ID"_s, u"INT"_s);
    const TkrDBSizeYears s = DBSizeTableSizes(*e.Get(), dtMySQL, 4, 1000, 10, 0, 0, Inputs(1));
    EXPECT_EQ(s[0], 4000);
    EXPECT_EQ(s[2], 4840);
    // An Oracle table of 143-byte rows: 50 rows a block; 1200 rows are 24
    // blocks, 1210 would be 25.
    TestModel ora(dtOracle);
    auto oe = ora.Table(u"T"_s);
    const TkrDBSizeYears os = DBSizeTableSizes(*oe.Get(), dtOracle, 140, 1000, 10, 10, 1, Inputs(1));
    EXPECT_EQ(os[2], 24 * 8192);
}

// No rows: nothing on Oracle, SQL Server and MySQL, one page on PostgreSQL,
// two pages and the margin on Symfoware.
TEST(DBSizeRules, ZeroRows)
{
    const struct
    {
        TkrDatabaseType type;
        qint64 bytes;
    } cases[] = {{dtOracle, 0}, {dtSQLServer, 0}, {dtMySQL, 0}, {dtPostgreSQL, 8192}, {dtSymfoware, 21300}};
    for (const auto &c : cases) {
        TestModel m(c.type);
        auto e = m.Table(u"T"_s).Col(u"ID"_s, u"INTEGER"_s).NotNull();
        const qint64 L = DBSizeRowLength(*e.Get(), c.type, 40);
        const TkrDBSizeYears s = DBSizeTableSizes(*e.Get(), c.type, L, 0, 0, 10, 1, Inputs());
        for (qint64 v : s)
            EXPECT_EQ(v, c.bytes) << int(c.type);
    }
}

// A block with no room for a row or an entry (an entry larger than the
// block, PCTFREE of 100 or more, a large INITRANS) gives two blocks per row,
// never a negative size or a crash.
TEST(DBSizeRules, NoRoomInABlockTakesTwoBlocksPerRow)
{
    TestModel m(dtOracle);
    auto e = m.Table(u"T"_s).Col(u"BIG"_s, u"VARCHAR2"_s, 5000).Index(u"IX"_s, {u"BIG"_s});
    const TkrIndex *x = e->Indexes()[e->Indexes().Count() - 1];
    TkrDBSizeInputs in = Inputs(0, 2048);
    in.Ratio = 100;
    const int L = DBSizeIndexRowLength(*x, 100);
    ASSERT_EQ(L, 5000);
    const TkrDBSizeYears xs = DBSizeIndexSizes(*x, L, 10, 5, 10, 2, in);
    EXPECT_EQ(xs[0], 10 * 2048 * 2);
    EXPECT_EQ(xs[5], 35 * 2048 * 2);
    for (int pct : {100, 150}) {
        const TkrDBSizeYears ts = DBSizeTableSizes(*e.Get(), dtOracle, 10, 10, 0, pct, 1, Inputs());
        EXPECT_EQ(ts[0], 10 * 8192 * 2) << pct;
        const TkrDBSizeYears is = DBSizeIndexSizes(*x, 10, 10, 0, pct, 2, Inputs());
        EXPECT_EQ(is[0], 10 * 8192 * 2) << pct;
    }
    const TkrDBSizeYears big = DBSizeTableSizes(*e.Get(), dtOracle, 10, 10, 0, 10, 1000, Inputs());
    EXPECT_EQ(big[0], 10 * 8192 * 2) << "INITRANS leaving no room";
    // Shrinking below nothing holds no bytes.
    const TkrDBSizeYears shrink = DBSizeTableSizes(*e.Get(), dtOracle, 10, 10, -100, 10, 1, Inputs());
    EXPECT_EQ(shrink[5], 0);
}

// The list and one estimate: counts from the entities, the sizes, the
// totals, EstInit and EstInc written back without marking the model
// modified; the index rows take their table's counts.
TEST(DBSizeRules, EstimateFillsSizesTotalsAndTheEntities)
{
    TestModel m(dtOracle);
    auto a = m.Table(u"A"_s, u"受注"_s).Col(u"ID"_s, u"NUMBER"_s, 10).Key().Col(u"NAME"_s, u"VARCHAR2"_s, 100);
    a->PrimaryKey()->SetName(u"PK"_s);
    auto b = m.Table(u"B"_s, u"顧客"_s).Col(u"ID"_s, u"NUMBER"_s, 10);
    m.Table(u"L"_s, u"論理だけ"_s).Show(stLogical);
    a->SetEstInit(1000);
    a->SetEstInc(100);
    m->SetModified(false);
    TkrDBSizeSheet sheet;
    FillDBSizeSheet(m.Root(), dtOracle, {}, 0, sheet);
    ASSERT_EQ(sheet.Tables.size(), 4) << "header, total, A and B";
    EXPECT_EQ(sheet.Tables[1][dsTabPName], kDBSizeTotal);
    EXPECT_EQ(sheet.Tables[0][dsTabInc], u"年間件数"_s);
    ASSERT_EQ(sheet.Indexes.size(), 3) << "A's key; B's key has no columns";
    const int rb = RowOf(sheet, u"B"_s);
    sheet.Tables[rb][dsTabInit] = u"5000"_s;
    sheet.Tables[rb][dsTabInc] = u"x"_s; // no integer: 0
    EstimateDBSize(m.Root(), dtOracle, Inputs(), sheet);
    EXPECT_EQ(b->EstInit(), 5000);
    EXPECT_EQ(b->EstInc(), 0);
    EXPECT_EQ(a->EstInit(), 1000);
    EXPECT_FALSE(m->Modified());
    EXPECT_EQ(sheet.Indexes[2][dsIdxInit], u"1000"_s);
    EXPECT_EQ(sheet.Indexes[2][dsIdxInc], u"100"_s);
    const int ra = RowOf(sheet, u"A"_s);
    EXPECT_EQ(sheet.Tables[ra][dsTabLength], u"46"_s); // 6 + 40
    const TkrDBSizeYears sa = DBSizeTableSizes(*a.Get(), dtOracle, 46, 1000, 100, 10, 1, Inputs());
    const TkrDBSizeYears sb = DBSizeTableSizes(*b.Get(), dtOracle, 6, 5000, 0, 10, 1, Inputs());
    for (int k = 0; k <= 5; ++k) {
        EXPECT_EQ(sheet.Tables[ra][dsTabSize0 + k], DBSizeMBText(sa[size_t(k)]));
        EXPECT_EQ(sheet.Tables[1][dsTabSize0 + k], DBSizeMBText(sa[size_t(k)] + sb[size_t(k)]));
    }
    // A list the filter empties totals 0.00.
    TkrDBSizeFilter f;
    f.TableSpaceOn = true;
    f.TableSpace = u"NONE"_s;
    FillDBSizeSheet(m.Root(), dtOracle, f, 1, sheet);
    EstimateDBSize(m.Root(), dtOracle, Inputs(1), sheet);
    ASSERT_EQ(sheet.Tables.size(), 2);
    EXPECT_EQ(sheet.Tables[0][dsTabInc], u"増加率(%)"_s);
    EXPECT_EQ(sheet.Tables[1][dsTabSize0].trimmed(), u"0.00"_s);
}

// The tablespace filter keeps the entities of that tablespace; the size
// label reads the files' kilobytes as MB on Oracle; a file size that is no
// number is refused before anything is listed.
TEST(DBSizeRules, TablespaceFilterAndSize)
{
    TestModel m(dtOracle);
    auto a = m.Table(u"A"_s).Col(u"ID"_s, u"NUMBER"_s, 10);
    a->Storage().SetTableSpace(u"USERS"_s);
    m.Table(u"B"_s).Col(u"ID"_s, u"NUMBER"_s, 10);
    auto *t = new TkrTableSpace(&m.Root(), m->MaxID());
    t->SetName(u"USERS"_s);
    t->DataFiles().Add(std::make_unique<TkrDataFile>(TkrDataFile{u"f1"_s, {}, u"1024"_s, {}, {}, {}}));
    t->DataFiles().Add(std::make_unique<TkrDataFile>(TkrDataFile{u"f2"_s, {}, u"2560"_s, {}, {}, {}}));
    EXPECT_EQ(DBSizeTableSpaceNames(m.Root(), dtOracle), QStringList{u"USERS"_s});
    EXPECT_EQ(DBSizeTableSpaceSize(m.Root(), dtOracle, u"users"_s), u"4"_s); // 3.5 rounds to 4
    EXPECT_EQ(DBSizeTableSpaceSize(m.Root(), dtOracle, u"NONE"_s), u"-"_s);
    TkrDBSizeFilter f;
    f.TableSpaceOn = true;
    f.TableSpace = u"USERS"_s;
    TkrDBSizeSheet sheet;
    FillDBSizeSheet(m.Root(), dtOracle, f, 0, sheet);
    ASSERT_EQ(sheet.Tables.size(), 3);
    EXPECT_EQ(sheet.Tables[2][dsTabPName], u"A"_s);
    t->DataFiles().Add(std::make_unique<TkrDataFile>(TkrDataFile{u"f3"_s, {}, QString(), {}, {}, {}}));
    EXPECT_THROW(DBSizeTableSpaceSize(m.Root(), dtOracle, u"USERS"_s), EkrError);
}

// The workbook: Oracle has the index sheet and the PCTFREE columns, a
// PostgreSQL model neither; the memo goes line by line.
TEST(DBSizeRules, WorkbookSheetsAndColumnsPerType)
{
    QTemporaryDir dir;
    for (TkrDatabaseType type : {dtOracle, dtPostgreSQL}) {
        TestModel m(type);
        auto a = m.Table(u"A"_s, u"受注"_s).Col(u"ID"_s, u"NUMBER"_s, 10).Key();
        a->SetEstInit(10);
        m.Table(u"B"_s, u"2024"_s).Col(u"ID"_s, u"NUMBER"_s, 10).Key();
        TkrDBSizeSheet sheet;
        FillDBSizeSheet(m.Root(), type, {}, 0, sheet);
        EstimateDBSize(m.Root(), type, Inputs(), sheet);
        const QString path = dir.filePath(u"sub/DB見積%1.xlsx"_s.arg(int(type)));
        WriteDBSizeWorkbook(sheet, u"一行目\n二行目"_s, type, false, path);
        std::unique_ptr<TkrWorkbook> book = TkrWorkbook::Open(path);
        QStringList names;
        for (int i = 1; i <= book->SheetCount(); ++i)
            names << book->Sheets(i)->Name();
        if (type == dtOracle)
            EXPECT_EQ(names, (QStringList{u"テーブル情報"_s, u"インデックス情報"_s, u"メモ情報"_s}));
        else
            EXPECT_EQ(names, (QStringList{u"テーブル情報"_s, u"メモ情報"_s}));
        TkrWorksheet *tab = book->Sheets(u"テーブル情報"_s);
        EXPECT_EQ(tab->Text(1, 1), u"エンティティ名"_s);
        EXPECT_EQ(tab->Text(1, 2), u"テーブル名"_s) << "no DB mapping column";
        EXPECT_EQ(tab->Text(1, 4), type == dtOracle ? u"PCTFREE"_s : u"初期件数"_s);
        EXPECT_EQ(tab->Text(2, 2), kDBSizeTotal);
        EXPECT_EQ(tab->Text(3, 1), u"受注"_s);
        EXPECT_EQ(tab->Text(3, type == dtOracle ? 6 : 4), u"10"_s);
        // Figures are numbers; a name that looks like one stays text.
        const int sizeCol = type == dtOracle ? 8 : 6;
        EXPECT_EQ(tab->Value(3, sizeCol).typeId(), QMetaType::Double) << tab->Text(3, sizeCol).toStdString();
        EXPECT_EQ(tab->Value(3, sizeCol).toDouble(), sheet.Tables[2][dsTabSize0].trimmed().toDouble());
        EXPECT_EQ(tab->Value(4, 1), QVariant(u"2024"_s));
        EXPECT_EQ(book->Sheets(u"メモ情報"_s)->Text(2, 1), u"二行目"_s);
    }
    // A folder that cannot be made (a file in its place): a message, no file.
    QFile blocker(dir.filePath(u"blocked"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TestModel m(dtOracle);
    TkrDBSizeSheet sheet;
    FillDBSizeSheet(m.Root(), dtOracle, {}, 0, sheet);
    EXPECT_THROW(WriteDBSizeWorkbook(sheet, QString(), dtOracle, false, dir.filePath(u"blocked/DB見積.xlsx"_s)),
                 EkrError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"blocked/DB見積.xlsx"_s)));
}

// The count statements: schema and name quoted for the connection's type; a
// SQL Server model of several databases changes to each table's database
// first ("]" doubled) and back to the logon's at the end; a table the server
// refuses is counted as failed and its cell left as the user had it.
TEST(DBSizeRules, CountStatementsAndUseOnRecordedReplies)
{
    EXPECT_EQ(DBSizeUseSQL(u"sales]db"_s), u"USE [sales]]db]"_s);
    TestModel m(dtSQLServer);
    m->DBOption.DBMulti = true;
    m->DBOption.DQuote = true;
    auto *map = new TkrDBMapping(&m.Root(), m->MaxID());
    map->SetName(u"販売"_s);
    map->SetDatabase(u"sales]db"_s);
    auto a = m.Table(u"ORDERS"_s).Schema(u"dbo"_s).Col(u"ID"_s, u"INT"_s);
    a->SetDBMappingID(map->ID());
    auto b = m.Table(u"GONE"_s).Col(u"ID"_s, u"INT"_s);
    b->SetEstInit(77);
    EXPECT_EQ(DBSizeCountSQL(m.Root(), *a.Get(), dtSQLServer), u"SELECT COUNT(*)  FROM [dbo].[ORDERS]"_s);
    EXPECT_EQ(DBSizeCountSQL(m.Root(), *a.Get(), dtPostgreSQL), u"SELECT COUNT(*)  FROM \"dbo\".\"ORDERS\""_s)
        << "quoted for the connection's type";
    TkrDBSizeSheet sheet;
    FillDBSizeSheet(m.Root(), dtSQLServer, {}, 0, sheet);
    auto session = cattest::ReplayOfJson(R"([
        {"sql": "USE [sales]]db]", "columns": [], "rows": []},
        {"sql": "USE [main]", "columns": [], "rows": []},
        {"sql": "SELECT COUNT(*) FROM [dbo].[ORDERS]", "columns": ["c"], "rows": [[42]]},
        {"sql": "SELECT COUNT(*) FROM [GONE]", "error": {"text": "Invalid object name", "code": "208"}}
    ])");
    const TkrDBSizeCountResult r = CountDBSizeRows(*session, m.Root(), dtSQLServer, u"main"_s, sheet);
    EXPECT_EQ(r.Statements, (QStringList{u"USE [sales]]db]"_s, u"SELECT COUNT(*)  FROM [dbo].[ORDERS]"_s,
                                         u"USE [main]"_s, u"SELECT COUNT(*)  FROM [GONE]"_s, u"USE [main]"_s}));
    EXPECT_EQ(r.Failed, 1);
    ApplyDBSizeCounts(r, sheet);
    const int ra = RowOf(sheet, u"ORDERS"_s), rb = RowOf(sheet, u"GONE"_s);
    EXPECT_EQ(sheet.Tables[ra][dsTabInit], u"42"_s);
    EXPECT_EQ(sheet.Tables[ra][dsTabMark], QString());
    EXPECT_EQ(sheet.Tables[rb][dsTabInit], u"77"_s) << "the user's figure stays";
    EXPECT_EQ(sheet.Tables[rb][dsTabMark], kDBSizeMissingMark);
    EXPECT_TRUE(DBSizeCountMessage(r).startsWith(u"1 件のテーブル"_s));
}
