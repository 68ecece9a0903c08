#include <gtest/gtest.h>

#include <QDomDocument>
#include <QSet>
#include "common/xmlwriter.h"

#include <array>
#include <functional>

#include "common/kroption.h"
#include "model/attribute.h"
#include "model/datamap.h"
#include "model/datefunctable.h"
#include "model/datemap.h"
#include "model/entity.h"
#include "model/modelxml.h"
#include "model/modelinstance.h"
#include "model/nametable.h"
#include "model/typetable.h"

using namespace Qt::StringLiterals;

namespace {

QString S(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// Writes what write() produces under a root "ERD" and parses it back.
QDomElement WriteAndParse(const std::function<void(TkrXmlWriter &)> &write, QDomDocument &doc,
                          QString *text = nullptr)
{
    QString xml;
    TkrXmlWriter w(&xml);
    w.writeStartDocument();
    w.writeStartElement(u"ERD"_s);
    write(w);
    w.writeEndElement();
    w.writeEndDocument();
    if (text)
        *text = xml;
    EXPECT_TRUE(bool(doc.setContent(xml)));
    return doc.documentElement();
}

QDomElement Parse(const QString &xml, QDomDocument &doc)
{
    EXPECT_TRUE(bool(doc.setContent(xml)));
    return doc.documentElement();
}

// The list-index error with its index.
template <class F> void ExpectIndexError(F f, qsizetype index)
{
    try {
        f();
        ADD_FAILURE() << "no error for index " << index;
    } catch (const EkrError &e) {
        EXPECT_EQ(e.message(), u"リストのインデックスが範囲を超えています (%1)"_s.arg(index));
    }
}

struct ColumnRow
{
    int index;
    TkrDatabaseType tag;
    const char16_t *cols[kDatabaseTypeCount];
};

void ExpectColumnRows(const TkrDBColumnMap &map, std::initializer_list<ColumnRow> rows)
{
    for (const ColumnRow &r : rows) {
        EXPECT_EQ(map.GetDBType(r.index), r.tag) << r.index;
        for (int c = 0; c < kDatabaseTypeCount; ++c)
            EXPECT_EQ(map.GetColumn(r.index, TkrDatabaseType(c)), S(r.cols[c])) << r.index << " col " << c;
    }
}

// Rows per tag, and every key once within its tag.
void ExpectTagGroups(const TkrDBColumnMap &map, const std::array<int, kDatabaseTypeCount> &counts)
{
    std::array<int, kDatabaseTypeCount> seen{};
    std::array<QSet<QString>, kDatabaseTypeCount> keys;
    int lastTag = 0;
    for (int i = 0; i < map.Count(); ++i) {
        const TkrDatabaseType tag = map.GetDBType(i);
        ASSERT_LT(int(tag), kDatabaseTypeCount);
        EXPECT_GE(int(tag), lastTag) << "rows grouped by tag, row " << i;
        lastTag = tag;
        ++seen[tag];
        const QString key = map.GetColumn(i, tag);
        EXPECT_FALSE(keys[tag].contains(key)) << "duplicate key " << key.toStdString();
        keys[tag].insert(key);
    }
    EXPECT_EQ(seen, counts);
}

} // namespace

// --- Built-in rows ---

TEST(ConvTables, NewTablesHoldTheirBuiltInRows)
{
    EXPECT_EQ(TkrNameTable().Count(), 0);
    EXPECT_EQ(TkrDataMap().Count(), 218);
    EXPECT_EQ(TkrDefaultDateMap().Count(), 32);
    EXPECT_EQ(TkrTypeTable().Count(), 212);
    EXPECT_EQ(TkrDateTable().Count(), 32);

    TkrModelInstance root;
    EXPECT_EQ(root.NameTable().Count(), 0);
    EXPECT_EQ(root.DataMap().Count(), 218);
    EXPECT_EQ(root.DefaultDateMap().Count(), 32);
    EXPECT_EQ(root.TypeTable().Count(), 212);
    EXPECT_EQ(root.DateTable().Count(), 32);
    EXPECT_EQ(root.DataMap().Model(), &root);
    EXPECT_EQ(root.DefaultDateMap().Model(), &root);
    EXPECT_EQ(root.TypeTable().Model(), &root);
    EXPECT_EQ(root.DateTable().Model(), &root);
    EXPECT_EQ(TkrTypeTable().Model(), nullptr);
}

TEST(ConvTables, DataMapBuiltInRows)
{
    TkrDataMap map;
    ExpectColumnRows(
        map,
        {
            {0, dtOracle, {u"BLOB", u"IMAGE", u"BYTEA", u"BLOB", u"BLOB", u"VARBINARY", u"BINARY", u"BLOB"}},
            {21,
             dtSQLServer,
             {u"NUMBER", u"BIGINT", u"BIGINT", u"BIGINT", u"BIGINT", u"BIGINT", u"DECIMAL", u"DECIMAL"}},
            {114,
             dtMySQL,
             {u"CLOB", u"TEXT", u"TEXT", u"MEDIUMTEXT", u"LONG VARCHAR", u"TEXT", u"MVARCHAR",
              u"NCHAR VARYING"}},
            {160,
             dtDB2,
             {u"VARCHAR2", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR",
              u"NCHAR VARYING"}},
            {167,
             dtSQLAzure,
             {u"NVARCHAR2", u"NVARCHAR", u"VARCHAR", u"VARCHAR", u"VARCHAR", u"NVARCHAR", u"MVARCHAR",
              u"NCHAR VARYING"}},
            {191,
             dtHiRDB,
             {u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"FLOAT", u"DOUBLE PRECISION",
              u"DOUBLE PRECISION"}},
            {217,
             dtSymfoware,
             {u"DATE", u"DATETIME2", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP", u"DATETIME", u"TIMESTAMP",
              u"TIMESTAMP"}},
        });
    ExpectTagGroups(map, {13, 26, 59, 48, 15, 26, 17, 14});
}

// What a type of a database holds, as far as a conversion must keep it.
enum class Holds { Scaled, Integer, Float, Date, DateTime, Time, Other };

Holds HoldsOf(TkrDatabaseType db, const QString &t)
{
    static const QStringList scaled = {u"NUMERIC"_s, u"DECIMAL"_s, u"NUMBER"_s, u"MONEY"_s, u"SMALLMONEY"_s};
    static const QStringList integer = {u"INT"_s,     u"INTEGER"_s,          u"BIGINT"_s,   u"SMALLINT"_s,
                                        u"TINYINT"_s, u"TINYINT UNSIGNED"_s, u"MEDIUMINT"_s};
    static const QStringList floating = {u"FLOAT"_s,  u"FLOAT8"_s,           u"REAL"_s,         u"DOUBLE"_s,
                                         u"BINARY_FLOAT"_s, u"DOUBLE PRECISION"_s, u"SMALLFLT"_s};
    if (scaled.contains(t))
        return Holds::Scaled;
    if (integer.contains(t))
        return Holds::Integer;
    if (floating.contains(t))
        return Holds::Float;
    // Oracle's DATE keeps the time of day; SQL Server's TIMESTAMP is a row version.
    if (t == u"DATE"_s)
        return db == dtOracle ? Holds::DateTime : Holds::Date;
    if (t == u"TIMESTAMP"_s)
        return db == dtSQLServer || db == dtSQLAzure ? Holds::Other : Holds::DateTime;
    if (t == u"DATETIME"_s || t == u"DATETIME2"_s || t == u"SMALLDATETIME"_s || t == u"DATETIMEOFFSET"_s)
        return Holds::DateTime;
    if (t == u"TIME"_s)
        return Holds::Time;
    return Holds::Other;
}

// Every built-in row, every target: a scaled type stays scaled, a date stays
// a date, a date with its time keeps the time, a time of day stays one
// (Oracle, without a time type, takes DATE), a float never becomes an integer.
TEST(ConvTables, NoBuiltInRowLosesAScaleADateOrATime)
{
    TkrDataMap map;
    ASSERT_EQ(map.Count(), 218);
    for (int i = 0; i < map.Count(); ++i) {
        const TkrDatabaseType tag = map.GetDBType(i);
        const QString key = map.GetColumn(i, tag);
        const Holds from = HoldsOf(tag, key);
        for (int c = 0; c < kDatabaseTypeCount; ++c) {
            const auto db = TkrDatabaseType(c);
            const QString to = map.GetColumn(i, db);
            const Holds holds = HoldsOf(db, to);
            const bool oracleTime = db == dtOracle && to == u"DATE"_s;
            bool kept = true;
            switch (from) {
            case Holds::Scaled:
                kept = holds == Holds::Scaled;
                break;
            case Holds::Date:
                kept = holds == Holds::Date || oracleTime;
                break;
            case Holds::DateTime:
                kept = holds == Holds::DateTime;
                break;
            case Holds::Time:
                kept = holds == Holds::Time || oracleTime;
                break;
            case Holds::Float:
                kept = holds != Holds::Integer;
                break;
            default:
                break;
            }
            EXPECT_TRUE(kept) << "row " << i + 1 << ": " << key.toStdString() << " of " << int(tag) << " -> "
                              << to.toStdString() << " of " << c;
        }
    }
}

TEST(ConvTables, DateMapBuiltInRows)
{
    TkrDefaultDateMap map;
    ExpectColumnRows(
        map, {
                 {0,
                  dtOracle,
                  {u"SYSDATE", u"GETDATE()", u"CURRENT_DATE", u"CURRENT_TIMESTAMP", u"CURRENT DATE",
                   u"GETDATE()", u"CURRENT DATE", u"CURRENT_DATE"}},
                 {5,
                  dtSQLServer,
                  {u"SYSDATE", u"GETUTCDATE()", u"CURRENT_DATE", u"CURRENT_TIMESTAMP", u"CURRENT DATE",
                   u"GETUTCDATE()", u"CURRENT DATE", u"CURRENT_DATE"}},
                 {23,
                  dtDB2,
                  {u"SYSDATE", u"GETDATE()", u"CURRENT_DATE", u"CURRENT_TIMESTAMP", u"CURRENT TIME",
                   u"GETDATE()", u"CURRENT DATE", u"CURRENT_DATE"}},
                 {30,
                  dtSymfoware,
                  {u"SYSDATE", u"GETDATE()", u"CURRENT_DATE", u"CURRENT_TIMESTAMP", u"CURRENT DATE",
                   u"GETDATE()", u"CURRENT DATE", u"CURRENT_DATETIME"}},
                 {31,
                  dtSymfoware,
                  {u"CURRENT_TIMESTAMP", u"CURRENT_TIMESTAMP", u"CURRENT_TIMESTAMP", u"CURRENT_TIMESTAMP",
                   u"CURRENT TIMESTAMP", u"CURRENT_TIMESTAMP", u"CURRENT DATE", u"CURRENT_TIMESTAMP"}},
             });
    ExpectTagGroups(map, {4, 4, 3, 10, 3, 4, 1, 3});
}

TEST(ConvTables, TypeTableBuiltInRows)
{
    TkrTypeTable t;
    struct Row
    {
        int index;
        TkrDatabaseType db;
        const char16_t *name;
        TkrLengthType len;
        TkrLengthType scl;
    };
    // Oracle 0-17, SQL Server 18-52, PostgreSQL 53-82, MySQL 83-115, DB2 116-136,
    // Azure 137-171, HiRDB 172-190, Symfoware 191-211.
    const Row rows[] = {
        {0, dtOracle, u"BFILE", ltNone, ltNone},
        {12, dtOracle, u"NUMBER", ltOptional, ltOptional},
        {17, dtOracle, u"VARCHAR2", ltMandatory, ltNone},
        {18, dtSQLServer, u"BIGINT", ltNone, ltNone},
        {32, dtSQLServer, u"NVARCHAR(MAX)", ltNone, ltNone},
        {52, dtSQLServer, u"TIMESTAMP", ltNone, ltNone},
        {73, dtPostgreSQL, u"NUMERIC", ltOptional, ltOptional},
        {82, dtPostgreSQL, u"TIMESTAMP", ltOptional, ltNone},
        {100, dtMySQL, u"VARCHAR", ltMandatory, ltNone},
        {115, dtMySQL, u"SET", ltNone, ltNone},
        {136, dtDB2, u"XML", ltNone, ltNone},
        {151, dtSQLAzure, u"NVARCHAR(MAX)", ltNone, ltNone},
        {189, dtHiRDB, u"TIMESTAMP", ltOptional, ltNone},
        {202, dtSymfoware, u"BLOB", ltOptional, ltNone},
        {211, dtSymfoware, u"INTERVAL SECOND", ltNone, ltNone},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(t.GetDBType(r.index), r.db) << r.index;
        EXPECT_EQ(t.GetName(r.index), S(r.name)) << r.index;
        EXPECT_EQ(t.GetLengthType(r.index), r.len) << r.index;
        EXPECT_EQ(t.GetScaleType(r.index), r.scl) << r.index;
    }
    std::array<int, kDatabaseTypeCount> counts{};
    for (int i = 0; i < t.Count(); ++i) {
        ++counts[t.GetDBType(i)];
        EXPECT_EQ(t.GetDefaultLength(i), 0);
        EXPECT_EQ(t.GetDefaultScale(i), 0);
        EXPECT_NE(t.GetScaleType(i), ltMandatory);
        EXPECT_EQ(t.GetName(i), t.GetName(i).toUpper());
    }
    EXPECT_EQ(counts, (std::array<int, kDatabaseTypeCount>{18, 35, 30, 33, 21, 35, 19, 21}));
}

TEST(ConvTables, DateTableRowsAreTheKeysOfTheDateMap)
{
    TkrDateTable t;
    EXPECT_EQ(t.GetDBType(0), dtOracle);
    EXPECT_EQ(t.GetName(0), u"SYSDATE"_s);
    EXPECT_EQ(t.GetName(31), u"CURRENT_TIMESTAMP"_s);
    EXPECT_EQ(t.GetDBType(31), dtSymfoware);
    QStringList db2;
    for (int i = 0; i < t.Count(); ++i)
        if (t.GetDBType(i) == dtDB2)
            db2 << t.GetName(i);
    EXPECT_EQ(db2, (QStringList{u"CURRENT DATE"_s, u"CURRENT TIMESTAMP"_s, u"CURRENT TIME"_s}));

    // Type by type, the date map's key expressions in order.
    TkrDefaultDateMap map;
    QList<QPair<int, QString>> keys;
    for (int i = 0; i < map.Count(); ++i) {
        const QPair<int, QString> k(map.GetDBType(i), map.GetColumn(i, map.GetDBType(i)));
        if (!keys.contains(k))
            keys << k;
    }
    QList<QPair<int, QString>> rows;
    for (int i = 0; i < t.Count(); ++i)
        rows << QPair<int, QString>(t.GetDBType(i), t.GetName(i));
    EXPECT_EQ(rows, keys);
}

// --- Name dictionary ---

namespace {

struct NameRow
{
    const char16_t *lname;
    const char16_t *pname;
    TkrConvertType type;
};

struct NameCase
{
    const char *what;
    std::vector<NameRow> rows;
    bool toPhysical; // LNameToPName, else PNameToLName
    const char16_t *input;
    const char16_t *expected;
    bool changed;
};

} // namespace

TEST(NameTable, Conversions)
{
    const NameCase cases[] = {
        {"empty dictionary", {}, true, u"顧客", u"顧客", false},
        {"empty dictionary", {}, false, u"CUST", u"CUST", false},
        {"rows chain",
         {{u"顧客", u"CUSTOMER", ctPart}, {u"CUSTOMER", u"CUST", ctAll}},
         true,
         u"顧客",
         u"CUST",
         true},
        {"part, every occurrence", {{u"番号", u"NO", ctPart}}, true, u"番号_番号", u"NO_NO", true},
        {"first ignores a-z case", {{u"顧客", u"cust", ctFirst}}, false, u"CUST_ID", u"顧客_ID", true},
        {"last", {{u"ＩＤ", u"_id", ctLast}}, false, u"CUST_ID", u"CUSTＩＤ", true},
        {"first then last",
         {{u"顧客", u"cust", ctFirst}, {u"ＩＤ", u"_id", ctLast}},
         false,
         u"CUST_ID",
         u"顧客ＩＤ",
         true},
        {"all needs the whole name", {{u"顧客", u"CUST", ctAll}}, false, u"CUST_ID", u"CUST_ID", false},
        {"all ignores a-z case", {{u"顧客", u"CUST", ctAll}}, false, u"cust", u"顧客", true},
        // Only ASCII letters fold in the whole-name comparisons.
        {"all keeps full-width case",
         {{u"顧客", u"ＣＵＳＴ", ctAll}},
         false,
         u"ｃｕｓｔ",
         u"ｃｕｓｔ",
         false},
        // The part search folds as the locale does, full-width letters included.
        {"part folds full-width", {{u"識別", u"ＩＤ", ctPart}}, false, u"ｉｄ値", u"識別値", true},
        {"part keeps the case around",
         {{u"番号", u"no", ctPart}},
         false,
         u"Cust_NO_Key",
         u"Cust_番号_Key",
         true},
        {"name shorter than the word", {{u"氏名", u"NAME", ctAll}}, true, u"名", u"名", false},
        {"part without occurrence", {{u"エックス", u"X", ctPart}}, false, u"ABC", u"ABC", false},
        {"word longer than name", {{u"ダブリュ", u"WXYZ", ctPart}}, false, u"ABC", u"ABC", false},
        {"empty word, part", {{u"", u"X", ctPart}}, true, u"名前", u"名前", false},
        {"empty word, first", {{u"", u"T_", ctFirst}}, true, u"名前", u"名前", false},
        {"empty word, last", {{u"", u"_T", ctLast}}, true, u"名前", u"名前", false},
        {"empty word, all", {{u"", u"X", ctAll}}, true, u"名前", u"名前", false},
        {"empty word, all, empty name", {{u"", u"X", ctAll}}, true, u"", u"", false},
        {"unknown type", {{u"名", u"N", TkrConvertType(7)}}, true, u"名", u"名", false},
        {"replacement contains the word", {{u"名", u"名前", ctPart}}, true, u"名名", u"名前名前", true},
    };
    for (const NameCase &c : cases) {
        TkrNameTable t;
        for (const NameRow &r : c.rows)
            t.Add(S(r.pname), S(r.lname), r.type);
        bool changed = !c.changed;
        const QString result =
            c.toPhysical ? t.LNameToPName(S(c.input), changed) : t.PNameToLName(S(c.input), changed);
        EXPECT_EQ(result, S(c.expected)) << c.what;
        EXPECT_EQ(changed, c.changed) << c.what;
        EXPECT_EQ(t.Count(), int(c.rows.size())) << c.what;
    }
}

TEST(NameTable, RowEditingAndIndexErrors)
{
    TkrNameTable t;
    EXPECT_EQ(t.Add(u"A"_s, u"あ"_s, ctPart), 0);
    EXPECT_EQ(t.Add(u"C"_s, u"う"_s, ctLast), 1);
    t.Insert(1, u"B"_s, u"い"_s, ctAll);
    t.Insert(t.Count(), u"D"_s, u"え"_s, ctFirst); // at Count appends
    ASSERT_EQ(t.Count(), 4);
    EXPECT_EQ(t.GetPhysicalName(1), u"B"_s);
    EXPECT_EQ(t.GetLogicalName(3), u"え"_s);
    EXPECT_EQ(t.GetConvertType(2), ctLast);

    ExpectIndexError([&] { t.Insert(5, u"X"_s, u"X"_s, ctPart); }, 5);
    ExpectIndexError([&] { t.Insert(-1, u"X"_s, u"X"_s, ctPart); }, -1);
    ExpectIndexError([&] { t.Delete(4); }, 4);
    ExpectIndexError([&] { (void)t.GetPhysicalName(-1); }, -1);
    ExpectIndexError([&] { t.SetConvertType(4, ctAll); }, 4);
    EXPECT_EQ(t.Count(), 4);

    t.Delete(3);
    EXPECT_EQ(t.Count(), 3);
    EXPECT_EQ(t.GetPhysicalName(2), u"C"_s);
    t.SetPhysicalName(0, u"AA"_s);
    t.SetLogicalName(0, u"ああ"_s);
    t.SetConvertType(0, ctAll);
    bool changed = false;
    EXPECT_EQ(t.LNameToPName(u"ああ"_s, changed), u"AA"_s);
}

TEST(NameTable, CapacityGrowth)
{
    TkrNameTable t;
    EXPECT_EQ(t.Capacity(), 0);
    // +4 up to 8, +16 above 8 up to 64, then a quarter.
    const std::pair<int, int> steps[] = {{1, 4},   {5, 8},   {9, 12},  {13, 28},
                                         {29, 44}, {45, 60}, {61, 76}, {77, 95}};
    for (const auto &[rows, capacity] : steps) {
        while (t.Count() < rows)
            t.Add(u"P"_s, u"L"_s, ctPart);
        EXPECT_EQ(t.Capacity(), capacity) << rows;
    }
    t.Delete(0);
    EXPECT_EQ(t.Capacity(), 95); // storage is not shrunk
    ExpectIndexError([&] { t.SetCapacity(t.Count() - 1); }, t.Count() - 1);
    t.SetCapacity(t.Count());
    EXPECT_EQ(t.Capacity(), t.Count());
    EXPECT_EQ(t.GetPhysicalName(t.Count() - 1), u"P"_s);
    t.Clear();
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.Capacity(), 0);
}

TEST(NameTable, AssignAndAddNameTable)
{
    TkrNameTable a, b;
    a.Add(u"A"_s, u"あ"_s, ctPart);
    b.Add(u"X"_s, u"ば"_s, ctAll);
    b.Add(u"Y"_s, u"び"_s, ctLast);
    a.Assign(b);
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a.GetPhysicalName(0), u"X"_s);
    EXPECT_EQ(a.GetConvertType(1), ctLast);
    EXPECT_EQ(b.Count(), 2);
    a.SetPhysicalName(0, u"Z"_s); // copies, not shared rows
    EXPECT_EQ(b.GetPhysicalName(0), u"X"_s);

    a.AddNameTable(b);
    EXPECT_EQ(a.Count(), 4);
    // Appending a table to itself takes its count once; assigning it to itself keeps it.
    b.AddNameTable(b);
    ASSERT_EQ(b.Count(), 4);
    EXPECT_EQ(b.GetPhysicalName(3), u"Y"_s);
    b.Assign(b);
    EXPECT_EQ(b.Count(), 4);
}

TEST(NameTable, XmlRoundTrip)
{
    TkrNameTable t;
    t.Add(u"CUST"_s, u"顧客"_s, ctFirst);
    t.Add(u"A&B<\"'>"_s, u"記号"_s, ctPart);
    t.Add(u""_s, u"空"_s, TkrConvertType(9));
    QDomDocument doc;
    QString text;
    const QDomElement root = WriteAndParse([&](TkrXmlWriter &w) { t.SaveToXML(w); }, doc, &text);
    EXPECT_TRUE(text.contains(u"<NAMETABLE0 P-NAME=\"CUST\" L-NAME=\"顧客\" CONV-TYPE=\"2\"/>"_s))
        << text.toStdString();
    const QDomElement e = root.firstChildElement(u"NAMETABLE"_s);
    ASSERT_FALSE(e.isNull());
    EXPECT_FALSE(e.firstChildElement(u"NAMETABLE2"_s).isNull());

    TkrNameTable back;
    back.Add(u"KEEP"_s, u"残す"_s, ctAll); // reading appends
    back.LoadFromXML(e);
    ASSERT_EQ(back.Count(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.GetPhysicalName(i + 1), t.GetPhysicalName(i));
        EXPECT_EQ(back.GetLogicalName(i + 1), t.GetLogicalName(i));
        EXPECT_EQ(back.GetConvertType(i + 1), t.GetConvertType(i));
    }

    // An empty dictionary still writes its element.
    TkrNameTable empty;
    const QDomElement r2 = WriteAndParse([&](TkrXmlWriter &w) { empty.SaveToXML(w); }, doc);
    EXPECT_FALSE(r2.firstChildElement(u"NAMETABLE"_s).isNull());

    // Any child name counts; missing attributes give the defaults; a type
    // keeps its low byte.
    TkrNameTable odd;
    odd.LoadFromXML(Parse(u"<NAMETABLE><ROW P-NAME=\"P\"/><X L-NAME=\"L\" CONV-TYPE=\"abc\"/>"
                          u"<Y CONV-TYPE=\"259\"/><!-- note --></NAMETABLE>"_s,
                          doc));
    ASSERT_EQ(odd.Count(), 3);
    EXPECT_EQ(odd.GetPhysicalName(0), u"P"_s);
    EXPECT_EQ(odd.GetLogicalName(0), u""_s);
    EXPECT_EQ(odd.GetConvertType(0), ctPart);
    EXPECT_EQ(odd.GetConvertType(1), ctPart);
    EXPECT_EQ(odd.GetConvertType(2), ctLast);
}

// --- Data-type map and date-default map ---

namespace {

struct ConvCase
{
    const char16_t *input;
    TkrDatabaseType from;
    TkrDatabaseType to;
    const char16_t *expected;
};

} // namespace

TEST(DataMap, ConvDataType)
{
    TkrDataMap map;
    const ConvCase cases[] = {
        {u"NUMBER", dtOracle, dtSQLServer, u"NUMERIC"},
        {u"BIGINT", dtSQLServer, dtOracle, u"NUMBER"},
        {u"MEDIUMTEXT", dtMySQL, dtDB2, u"LONG VARCHAR"},
        {u"number", dtOracle, dtSQLServer, u"number"},
        {u"VARCHAR2(10)", dtOracle, dtSQLServer, u"VARCHAR2(10)"},
        {u" NUMBER", dtOracle, dtSQLServer, u" NUMBER"},
        {u"MEDIUMINT", dtSQLServer, dtOracle, u"MEDIUMINT"},
        {u"VARCHAR2", dtOracle, dtSymfoware, u"CHAR VARYING"},
        {u"NVARCHAR", dtSQLAzure, dtSymfoware, u"NCHAR VARYING"},
        {u"TEXT", dtSQLServer, dtSymfoware, u"CHAR VARYING"},
        {u"TEXT", dtPostgreSQL, dtSymfoware, u"NCHAR VARYING"},
        {u"NUMBER", dtOracle, dtOracle, u"NUMBER"},
        {u"FLOAT", dtHiRDB, dtSymfoware, u"FLOAT"},
        {u"DOUBLE PRECISION", dtHiRDB, dtOracle, u"FLOAT"},
        {u"NVARCHAR(MAX)", dtSQLServer, dtOracle, u"NVARCHAR(MAX)"},
        {u"NUMBER", dtOracle, TkrDatabaseType(8), u"NUMBER"},
        {u"NUMBER", TkrDatabaseType(200), dtOracle, u"NUMBER"},
    };
    for (const ConvCase &c : cases)
        EXPECT_EQ(map.ConvDataType(S(c.input), c.from, c.to), S(c.expected))
            << QString::fromUtf16(c.input).toStdString() << " " << int(c.from) << "->" << int(c.to);
}

TEST(DataMap, EditsReachTheConversion)
{
    TkrDataMap map;
    // An empty answer is an answer.
    map.SetSQLDataType(5, QString());
    EXPECT_EQ(map.ConvDataType(u"NUMBER"_s, dtOracle, dtSQLServer), u""_s);
    // Every table holds rows of its own: another one keeps the built-in row.
    EXPECT_EQ(TkrDataMap().ConvDataType(u"NUMBER"_s, dtOracle, dtSQLServer), u"NUMERIC"_s);
    // A row inserted before the first one of a key wins.
    map.Insert(0, dtOracle, u"NUMBER"_s, u"DECIMAL"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s);
    EXPECT_EQ(map.ConvDataType(u"NUMBER"_s, dtOracle, dtSQLServer), u"DECIMAL"_s);
    map.SetOraDataType(0, u"NUM"_s);
    EXPECT_EQ(map.ConvDataType(u"NUM"_s, dtOracle, dtSQLServer), u"DECIMAL"_s);
    EXPECT_EQ(map.ConvDataType(u"NUMBER"_s, dtOracle, dtSQLServer), u""_s);
    map.SetDBType(0, dtDB2);
    EXPECT_EQ(map.ConvDataType(u"NUM"_s, dtOracle, dtSQLServer), u"NUM"_s);
    // A tag of no known type is never used.
    map.Add(TkrDatabaseType(9), u"ZZ"_s, u"YY"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s);
    EXPECT_EQ(map.ConvDataType(u"ZZ"_s, dtOracle, dtSQLServer), u"ZZ"_s);
    map.Delete(0);
    map.Delete(map.Count() - 1);
    EXPECT_EQ(map.Count(), 218);

    map.Clear();
    EXPECT_EQ(map.ConvDataType(u"NUMBER"_s, dtOracle, dtSQLServer), u"NUMBER"_s);
    map.Init();
    EXPECT_EQ(map.ConvDataType(u"NUMBER"_s, dtOracle, dtSQLServer), u"NUMERIC"_s);

    TkrDataMap copy(nullptr);
    copy.Clear();
    copy.AddDataMap(map);
    copy.AddDataMap(map);
    EXPECT_EQ(copy.Count(), 436);
    copy.Assign(map);
    EXPECT_EQ(copy.Count(), 218);
    EXPECT_EQ(copy.GetHiRDataType(217), u"TIMESTAMP"_s);
    ExpectIndexError([&] { (void)copy.GetSfwDataType(218); }, 218);
}

TEST(DateMap, ConvDateFunc)
{
    TkrDefaultDateMap map;
    const ConvCase cases[] = {
        {u"SYSDATE", dtOracle, dtSQLServer, u"GETDATE()"},
        {u"SYSDATE", dtOracle, dtDB2, u"CURRENT DATE"},
        {u"SYSTIMESTAMP", dtOracle, dtHiRDB, u"CURRENT DATE"},
        {u"GETUTCDATE()", dtSQLServer, dtOracle, u"SYSDATE"},
        {u"SYSDATE", dtSQLServer, dtOracle, u"SYSDATE"},
        {u"NOW()", dtPostgreSQL, dtMySQL, u"CURRENT_TIMESTAMP"},
        // A timestamp stays a timestamp.
        {u"NOW()", dtMySQL, dtPostgreSQL, u"CURRENT_TIMESTAMP"},
        {u"CURRENT_TIMESTAMP", dtMySQL, dtOracle, u"SYSTIMESTAMP"},
        {u"CURDATE()", dtMySQL, dtPostgreSQL, u"CURRENT_DATE"},
        {u"CURRENT_DATETIME", dtSymfoware, dtOracle, u"SYSDATE"},
        {u"GETDATE()", dtSQLAzure, dtSymfoware, u"CURRENT_DATE"},
        {u"CURRENT TIME", dtDB2, dtMySQL, u"CURRENT_TIMESTAMP"},
        {u"sysdate", dtOracle, dtSQLServer, u"sysdate"},
        {u" SYSDATE ", dtOracle, dtSQLServer, u" SYSDATE "},
    };
    for (const ConvCase &c : cases)
        EXPECT_EQ(map.ConvDateFunc(S(c.input), c.from, c.to), S(c.expected))
            << QString::fromUtf16(c.input).toStdString() << " " << int(c.from) << "->" << int(c.to);

    map.Clear();
    EXPECT_EQ(map.ConvDateFunc(u"SYSDATE"_s, dtOracle, dtSQLServer), u"SYSDATE"_s);
    map.Add(dtMySQL, u""_s, u""_s, u""_s, u"NOW()"_s, u""_s, u""_s, u""_s, u""_s);
    EXPECT_EQ(map.ConvDateFunc(u"NOW()"_s, dtMySQL, dtOracle), u""_s);
}

namespace {

template <class Map> void ExpectSameColumnRows(const Map &a, const Map &b)
{
    ASSERT_EQ(a.Count(), b.Count());
    for (int i = 0; i < a.Count(); ++i) {
        EXPECT_EQ(a.GetDBType(i), b.GetDBType(i)) << i;
        for (int c = 0; c < kDatabaseTypeCount; ++c)
            EXPECT_EQ(a.GetColumn(i, TkrDatabaseType(c)), b.GetColumn(i, TkrDatabaseType(c))) << i;
    }
}

} // namespace

TEST(DataMap, XmlRoundTrip)
{
    TkrDataMap map;
    map.SetMySDataType(3, u"A&B \"x\""_s);
    QDomDocument doc;
    QString text;
    const QDomElement root = WriteAndParse([&](TkrXmlWriter &w) { map.SaveToXML(w); }, doc, &text);
    EXPECT_TRUE(text.contains(
        u"<DATAMAP0 DBTYPE=\"0\" ORADATA-TYPE=\"BLOB\" SQLDATA-TYPE=\"IMAGE\" PgsDATA-TYPE=\"BYTEA\" "
        "MysDATA-TYPE=\"BLOB\" DB2DATA-TYPE=\"BLOB\" AZRDATA-TYPE=\"VARBINARY\" HiRDATA-TYPE=\"BINARY\" "
        "SfwDATA-TYPE=\"BLOB\"/>"_s));
    const QDomElement e = root.firstChildElement(u"DATAMAP"_s);
    EXPECT_FALSE(e.firstChildElement(u"DATAMAP145"_s).isNull());
    TkrDataMap back;
    back.Clear();
    back.LoadFromXML(e);
    ExpectSameColumnRows(back, map);

    TkrDataMap odd;
    odd.Clear();
    odd.LoadFromXML(
        Parse(u"<DATAMAP><R SQLDATA-TYPE=\"INT\"/><R DBTYPE=\"x\"/><R DBTYPE=\"261\"/></DATAMAP>"_s, doc));
    ASSERT_EQ(odd.Count(), 3);
    EXPECT_EQ(odd.GetDBType(0), dtOracle);
    EXPECT_EQ(odd.GetSQLDataType(0), u"INT"_s);
    EXPECT_EQ(odd.GetOraDataType(0), u""_s);
    EXPECT_EQ(odd.GetDBType(1), dtOracle);
    EXPECT_EQ(odd.GetDBType(2), dtSQLAzure);

    odd.Clear();
    const QDomElement r2 = WriteAndParse([&](TkrXmlWriter &w) { odd.SaveToXML(w); }, doc);
    EXPECT_FALSE(r2.firstChildElement(u"DATAMAP"_s).isNull());
}

TEST(DateMap, XmlRoundTrip)
{
    TkrDefaultDateMap map;
    map.Add(TkrDatabaseType(12), u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s);
    QDomDocument doc;
    QString text;
    const QDomElement root = WriteAndParse([&](TkrXmlWriter &w) { map.SaveToXML(w); }, doc, &text);
    EXPECT_TRUE(text.contains(u"<DEFAULTDATEMAP32 DBTYPE=\"12\" ORADATE-FUNC=\"a\" SQLDATE-FUNC=\"b\" "
                              "PgsDATE-FUNC=\"c\" MysDATE-FUNC=\"d\" DB2DATE-FUNC=\"e\" AZRDATE-FUNC=\"f\" "
                              "HiRDATE-FUNC=\"g\" SfwDATE-FUNC=\"h\"/>"_s));
    TkrDefaultDateMap back;
    back.Clear();
    back.LoadFromXML(root.firstChildElement(u"DEFAULTDATEMAP"_s));
    ExpectSameColumnRows(back, map);

    TkrDefaultDateMap odd;
    odd.Clear();
    odd.LoadFromXML(Parse(u"<DEFAULTDATEMAP><R ORADATE-FUNC=\"SYSDATE\"/></DEFAULTDATEMAP>"_s, doc));
    ASSERT_EQ(odd.Count(), 1);
    EXPECT_EQ(odd.GetDBType(0), dtOracle);
    EXPECT_EQ(odd.GetOraDateFunc(0), u"SYSDATE"_s);
    EXPECT_EQ(odd.GetSfwDateFunc(0), u""_s);
}

// --- Data-type table ---

namespace {

struct LookupCase
{
    TkrDatabaseType db;
    const char16_t *name;
    TkrLengthType length;
    TkrLengthType scale;
};

} // namespace

TEST(TypeTable, LookupsForTheModelsTargetType)
{
    TkrModelInstance root;
    const TkrTypeTable &t = root.TypeTable();
    const LookupCase cases[] = {
        {dtOracle, u"varchar2", ltMandatory, ltNone},
        {dtOracle, u" NUMBER\t", ltOptional, ltOptional},
        {dtOracle, u"VARCHAR2(10)", ltNone, ltNone},
        {dtOracle, u"ｖａｒｃｈａｒ２", ltNone, ltNone},
        {dtSQLServer, u"VARCHAR2", ltNone, ltNone},
        {dtSQLServer, u"decimal", ltOptional, ltOptional},
        {dtSQLAzure, u"NVARCHAR", ltOptional, ltNone},
        {dtMySQL, u"VARCHAR", ltMandatory, ltNone},
        {dtMySQL, u"double unsigned", ltOptional, ltOptional},
        {dtHiRDB, u"TIMESTAMP", ltOptional, ltNone},
        {dtSymfoware, u"NUMERIC", ltOptional, ltOptional},
        {dtSymfoware, u"", ltNone, ltNone},
        {TkrDatabaseType(8), u"NUMBER", ltNone, ltNone},
    };
    for (const LookupCase &c : cases) {
        root.DBOption.DBType = c.db;
        EXPECT_EQ(t.FindLengthType(S(c.name)), c.length) << int(c.db) << " " << S(c.name).toStdString();
        EXPECT_EQ(t.FindScaleType(S(c.name)), c.scale) << int(c.db) << " " << S(c.name).toStdString();
        EXPECT_EQ(t.FindDefaultLength(S(c.name)), 0);
        EXPECT_EQ(t.FindDefaultScale(S(c.name)), 0);
    }
}

TEST(TypeTable, TableWithoutModelFollowsTheOption)
{
    const TkrDatabaseType saved = gOption.DatabaseType;
    TkrTypeTable t;
    gOption.DatabaseType = dtOracle;
    EXPECT_EQ(t.FindLengthType(u"VARCHAR2"_s), ltMandatory);
    gOption.DatabaseType = dtSQLServer;
    EXPECT_EQ(t.FindLengthType(u"VARCHAR2"_s), ltNone);
    EXPECT_EQ(t.FindLengthType(u"VARCHAR"_s), ltOptional);
    gOption.DatabaseType = saved;
}

TEST(TypeTable, EditsReachTheLookups)
{
    TkrModelInstance root;
    root.DBOption.DBType = dtOracle;
    TkrTypeTable &t = root.TypeTable();
    // Every built-in default is 0.
    for (int i = 0; i < t.Count(); ++i)
        if (t.GetDBType(i) == dtOracle)
            EXPECT_EQ(t.FindDefaultLength(t.GetName(i)), 0);

    t.SetDefaultLength(17, 20);
    EXPECT_EQ(t.FindDefaultLength(u"VARCHAR2"_s), 20);
    {
        // Another model's table keeps the built-in row.
        TkrModelInstance other;
        other.DBOption.DBType = dtOracle;
        EXPECT_EQ(other.TypeTable().FindDefaultLength(u"VARCHAR2"_s), 0);
    }
    // Two rows of the same name and type: the first answers.
    t.Add(dtOracle, u"varchar2"_s, ltOptional, ltOptional, 5, 6);
    EXPECT_EQ(t.FindLengthType(u"VARCHAR2"_s), ltMandatory);
    t.Insert(0, dtOracle, u"VarChar2"_s, ltOptional, ltMandatory, 7, 3);
    EXPECT_EQ(t.FindLengthType(u"VARCHAR2"_s), ltOptional);
    EXPECT_EQ(t.FindScaleType(u"VARCHAR2"_s), ltMandatory);
    EXPECT_EQ(t.FindDefaultLength(u"VARCHAR2"_s), 7);
    EXPECT_EQ(t.FindDefaultScale(u"VARCHAR2"_s), 3);
    t.SetName(0, u"V2"_s);
    EXPECT_EQ(t.FindDefaultLength(u"v2"_s), 7);
    EXPECT_EQ(t.FindDefaultLength(u"VARCHAR2"_s), 20);
    t.SetDBType(0, dtDB2);
    EXPECT_EQ(t.FindDefaultLength(u"v2"_s), 0);
    t.Delete(0);
    t.SetLengthType(17, ltNone);
    t.SetScaleType(17, ltOptional);
    t.SetDefaultScale(17, 2);
    EXPECT_EQ(t.FindLengthType(u"VARCHAR2"_s), ltNone);
    EXPECT_EQ(t.FindScaleType(u"VARCHAR2"_s), ltOptional);
    EXPECT_EQ(t.FindDefaultScale(u"VARCHAR2"_s), 2);
    t.Clear();
    EXPECT_EQ(t.FindLengthType(u"NUMBER"_s), ltNone);
    t.Init();
    EXPECT_EQ(t.FindLengthType(u"NUMBER"_s), ltOptional);

    TkrTypeTable copy;
    copy.Clear();
    copy.AddTypeTable(t);
    EXPECT_EQ(copy.Count(), 212);
    copy.SetName(0, u"X"_s);
    copy.Assign(t);
    EXPECT_EQ(copy.GetName(0), u"BFILE"_s);
    ExpectIndexError([&] { copy.Insert(213, dtOracle, u"X"_s, ltNone, ltNone, 0, 0); }, 213);
}

TEST(TypeTable, CompletionRowsForOlderFiles)
{
    TkrTypeTable t;
    t.Clear();
    t.Add(dtOracle, u"NUMBER"_s, ltOptional, ltOptional, 0, 0);
    t.Add(dtDB2, u"MYTYPE"_s, ltNone, ltNone, 0, 0);
    t.AddCompletionRows();
    TkrTypeTable builtIn;
    std::array<int, kDatabaseTypeCount> counts{};
    for (int i = 0; i < t.Count(); ++i)
        ++counts[t.GetDBType(i)];
    // DB2 had a row: none added; SQL Server and PostgreSQL are never added.
    EXPECT_EQ(counts, (std::array<int, kDatabaseTypeCount>{1, 0, 0, 33, 1, 35, 19, 20}));

    const TkrDatabaseType saved = gOption.DatabaseType;
    const LookupCase differ[] = {
        {dtMySQL, u"VARCHAR", ltOptional, ltNone},      {dtMySQL, u"TINYBLOB", ltOptional, ltNone},
        {dtMySQL, u"LONGTEXT", ltOptional, ltNone},     {dtMySQL, u"DATETIME", ltNone, ltNone},
        {dtMySQL, u"TIMESTAMP", ltNone, ltNone},        {dtMySQL, u"TIME", ltNone, ltNone},
        {dtMySQL, u"DECIMAL", ltOptional, ltOptional},  {dtMySQL, u"BLOB", ltOptional, ltNone},
        {dtHiRDB, u"TIMESTAMP", ltNone, ltNone},        {dtHiRDB, u"VARCHAR", ltOptional, ltNone},
        {dtSymfoware, u"BLOB", ltNone, ltNone},         {dtSymfoware, u"NUMERIC", ltOptional, ltOptional},
        {dtSQLAzure, u"DATETIME2", ltOptional, ltNone},
    };
    for (const LookupCase &c : differ) {
        gOption.DatabaseType = c.db;
        EXPECT_EQ(t.FindLengthType(S(c.name)), c.length) << int(c.db) << " " << S(c.name).toStdString();
        EXPECT_EQ(t.FindScaleType(S(c.name)), c.scale) << int(c.db) << " " << S(c.name).toStdString();
    }
    gOption.DatabaseType = saved;
    // The Symfoware rows keep their order without BLOB.
    int first = 0;
    while (t.GetDBType(first) != dtSymfoware)
        ++first;
    EXPECT_EQ(t.GetName(first + 10), u"DOUBLE PRECISION"_s);
    EXPECT_EQ(t.GetName(first + 11), u"DATE"_s);

    // A full table gains nothing.
    TkrTypeTable full;
    full.AddCompletionRows();
    EXPECT_EQ(full.Count(), 212);
}

TEST(TypeTable, XmlRoundTrip)
{
    TkrTypeTable t;
    t.Add(dtPostgreSQL, u"MY \"TYPE\""_s, ltMandatory, ltOptional, 12, -3);
    QDomDocument doc;
    QString text;
    const QDomElement root = WriteAndParse([&](TkrXmlWriter &w) { t.SaveToXML(w); }, doc, &text);
    EXPECT_TRUE(text.contains(
        u"<TYPETABLE DBTYPE=\"0\" NAME=\"BFILE\" LEN-TYPE=\"0\" SCL-TYPE=\"0\" LENGTH=\"0\" SCALE=\"0\"/>"_s));
    EXPECT_TRUE(text.contains(u"<TYPETABLE DBTYPE=\"2\" NAME=\"MY &quot;TYPE&quot;\" LEN-TYPE=\"2\" "
                              "SCL-TYPE=\"1\" LENGTH=\"12\" SCALE=\"-3\"/>"_s));
    TkrTypeTable back;
    back.Clear();
    XmlForEachChild(root, [&](const QDomElement &e) { back.LoadFromXML(e); });
    ASSERT_EQ(back.Count(), t.Count());
    for (int i = 0; i < t.Count(); ++i) {
        EXPECT_EQ(back.GetDBType(i), t.GetDBType(i));
        EXPECT_EQ(back.GetName(i), t.GetName(i));
        EXPECT_EQ(back.GetLengthType(i), t.GetLengthType(i));
        EXPECT_EQ(back.GetScaleType(i), t.GetScaleType(i));
        EXPECT_EQ(back.GetDefaultLength(i), t.GetDefaultLength(i));
        EXPECT_EQ(back.GetDefaultScale(i), t.GetDefaultScale(i));
    }

    TkrTypeTable empty;
    empty.Clear();
    const QDomElement r2 = WriteAndParse([&](TkrXmlWriter &w) { empty.SaveToXML(w); }, doc);
    EXPECT_TRUE(r2.firstChildElement().isNull());

    // Without a usable DBTYPE no row; DBTYPE alone gives an empty row.
    const QDomElement odd = Parse(
        u"<ERD><TYPETABLE NAME=\"A\"/><TYPETABLE DBTYPE=\"-1\" NAME=\"B\"/><TYPETABLE DBTYPE=\"x\"/>"
        u"<TYPETABLE DBTYPE=\"3\"/><TYPETABLE DBTYPE=\"1\" NAME=\"C\" LEN-TYPE=\"?\" LENGTH=\"ten\"/></ERD>"_s,
        doc);
    XmlForEachChild(odd, [&](const QDomElement &e) { empty.LoadFromXML(e); });
    ASSERT_EQ(empty.Count(), 2);
    EXPECT_EQ(empty.GetDBType(0), dtMySQL);
    EXPECT_EQ(empty.GetName(0), u""_s);
    EXPECT_EQ(empty.GetLengthType(0), ltNone);
    EXPECT_EQ(empty.GetScaleType(0), ltNone);
    EXPECT_EQ(empty.GetDefaultLength(0), 0);
    EXPECT_EQ(empty.GetName(1), u"C"_s);
    EXPECT_EQ(empty.GetLengthType(1), ltNone);
    EXPECT_EQ(empty.GetDefaultLength(1), 0);
}

// --- Date-function table ---

TEST(DateTable, RowsAndXml)
{
    TkrDateTable t;
    t.Insert(t.Count(), dtHiRDB, u"CURRENT TIMESTAMP(6)"_s);
    EXPECT_EQ(t.Count(), 33);
    ExpectIndexError([&] { t.Insert(t.Count() + 1, dtOracle, u"X"_s); }, 34);
    t.Insert(0, dtMySQL, u"UTC_TIMESTAMP()"_s);
    EXPECT_EQ(t.GetName(1), u"SYSDATE"_s);
    t.SetName(0, u"NOW(6)"_s);
    t.SetDBType(0, dtPostgreSQL);

    QDomDocument doc;
    QString text;
    const QDomElement root = WriteAndParse([&](TkrXmlWriter &w) { t.SaveToXML(w); }, doc, &text);
    EXPECT_TRUE(text.contains(u"<DATETABLE DBTYPE=\"2\" NAME=\"NOW(6)\"/>"_s));
    TkrDateTable back;
    back.Clear();
    XmlForEachChild(root, [&](const QDomElement &e) { back.LoadFromXML(e); });
    ASSERT_EQ(back.Count(), t.Count());
    for (int i = 0; i < t.Count(); ++i) {
        EXPECT_EQ(back.GetDBType(i), t.GetDBType(i));
        EXPECT_EQ(back.GetName(i), t.GetName(i));
    }

    TkrDateTable empty;
    empty.Clear();
    const QDomElement r2 = WriteAndParse([&](TkrXmlWriter &w) { empty.SaveToXML(w); }, doc);
    EXPECT_TRUE(r2.firstChildElement().isNull());
    const QDomElement odd = Parse(u"<ERD><DATETABLE NAME=\"A\"/><DATETABLE DBTYPE=\"-1\" NAME=\"B\"/>"
                                  u"<DATETABLE DBTYPE=\"4\"/></ERD>"_s,
                                  doc);
    XmlForEachChild(odd, [&](const QDomElement &e) { empty.LoadFromXML(e); });
    ASSERT_EQ(empty.Count(), 1);
    EXPECT_EQ(empty.GetDBType(0), dtDB2);
    EXPECT_EQ(empty.GetName(0), u""_s);

    TkrDateTable copy;
    copy.AddDateTable(t);
    EXPECT_EQ(copy.Count(), 32 + 34);
    copy.Assign(back);
    EXPECT_EQ(copy.Count(), 34);
    EXPECT_EQ(copy.GetName(0), u"NOW(6)"_s);
}

// --- The attribute's scale rule ---

TEST(TypeTable, AttributesAskTheirModelsTableForTheScaleRule)
{
    TkrModelInstance root;
    root.DBOption.DBType = dtPostgreSQL;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    auto *a = new TkrAttribute(e, root.MaxID());
    a->SetDataType(u"numeric"_s);
    a->SetDataLength(8);
    EXPECT_EQ(a->GetStrLen(), u"8,0"_s);
    a->SetDataType(u"VARCHAR"_s);
    EXPECT_EQ(a->GetStrLen(), u"8"_s);
    // The model's own table, edited.
    root.TypeTable().Add(dtPostgreSQL, u"VARCHAR"_s, ltOptional, ltOptional, 0, 0);
    root.TypeTable().Delete(root.TypeTable().Count() - 1);
    root.TypeTable().SetScaleType(60, ltOptional); // "VARCHAR" of PostgreSQL
    ASSERT_EQ(root.TypeTable().GetName(60), u"VARCHAR"_s);
    EXPECT_EQ(a->GetStrLen(), u"8,0"_s);
}
