/*
 * Checks the conversions of a model in memory from one database type to another: data types
 * through a data map and the model's type table, date defaults through a date map, and names
 * through a name table. Most tests build a small model, run one conversion and compare the
 * attributes, domains and schemas afterwards; the name tests run on the sample model instead.
 * Where a TkrTypeChangeLog is passed, the conversion also reports in it what changed and what can
 * hold less than before. The tests fix the exact wording of some of these lines, so a change of
 * the messages shows up here.
 */
#include <gtest/gtest.h>

#include "dictrules/dictconvert.h"
#include "model/datamap.h"
#include "model/datemap.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/modelfile.h"
#include "model/modeltestutil.h"
#include "model/nametable.h"
#include "model/source.h"
#include "model/typetable.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

// The folder comes from the environment variable KR_TEST_FIXTURES. When it is not set the prefix
// is empty and the path starts at /models.
TkrModelDocumentData LoadSales()
{
    return LoadModelDocument(QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u"/models/sales.zev"_s);
}

// The name is the type followed by the number of attributes the entity had before. It is therefore
// unique within the entity and can be predicted in the log: a DATE added third is called DATE2.
TkrAttribute *Typed(TkrEntityInstance *e, const QString &type, int len, int scale)
{
    TkrAttribute *a = mt::AddAttr(e, type + QString::number(e->Attributes().Count()));
    a->SetDataType(type);
    a->SetDataLength(len);
    a->SetDataScale(scale);
    return a;
}

// Puts type, length and scale in one string, so a case needs only one expected text. An attribute
// without a type gives " 0/0", with a leading blank.
QString TypeText(const TkrAttribute *a)
{
    return u"%1 %2/%3"_s.arg(a->DataType()).arg(a->DataLength()).arg(a->DataScale());
}

} // namespace

// Oracle to SQL Server through a map of the Oracle group and a type table
// whose SQL Server rows say which types take a length.
TEST(DictConvert, DataTypesAsTheMapAndTheTypeTableSay)
{
    struct Case
    {
        QString type;
        int len, scale;
        QString expected;
    };
    const Case cases[] = {
        {u"NUMBER"_s, 10, 2, u"NUMERIC 10/2"_s},
        {u"MYTYPE"_s, 5, 1, u"MYTYPE 5/1"_s},    // no row, not listed: kept and listed
        {u"number"_s, 10, 2, u"number 10/2"_s},  // the map is case-sensitive
        {u"DATE"_s, 7, 3, u"DATETIME 0/0"_s},    // listed without length or scale
        {u"CLOB"_s, 4000, 0, u" 0/0"_s},         // an empty target empties the type
        {u"TWICE"_s, 3, 0, u"FIRST 3/0"_s},      // the first row decides
        {u"INT"_s, 4, 0, u"INT 0/0"_s},          // no row, listed without a length: not reported
    };
    TkrModelInstance root;
    root.DBOption.DBType = dtSQLServer;
    TkrTypeTable &types = root.TypeTable();
    // Drops the rows a new table comes with, so only the ones added here decide which types take a
    // length or a scale.
    types.Clear();
    types.Add(dtSQLServer, u"NUMERIC"_s, ltOptional, ltOptional, 0, 0);
    types.Add(dtSQLServer, u"DATETIME"_s, ltNone, ltNone, 0, 0);
    types.Add(dtSQLServer, u"INT"_s, ltNone, ltNone, 0, 0);
    types.Add(dtSQLServer, u"FIRST"_s, ltOptional, ltNone, 0, 0);
    TkrDataMap map;
    map.Clear();
    // The texts after the group belong to one server each, beginning with Oracle and then SQL
    // Server. The others stay empty, as this conversion does not use them.
    auto row = [&](TkrDatabaseType db, const QString &from, const QString &to) {
        map.Add(db, from, to, QString(), QString(), QString(), QString(), QString(), QString());
    };
    row(dtOracle, u"NUMBER"_s, u"NUMERIC"_s);
    row(dtOracle, u"DATE"_s, u"DATETIME"_s);
    row(dtOracle, u"CLOB"_s, QString());
    row(dtOracle, u"TWICE"_s, u"FIRST"_s);
    row(dtOracle, u"TWICE"_s, u"SECOND"_s);
    // Filed under SQL Server as the source, so converting from Oracle must pass it over. MYTYPE
    // keeps its name and is reported as not mapped.
    row(dtSQLServer, u"MYTYPE"_s, u"WRONGGROUP"_s);

    // Creating the entity with the root is enough to make it part of the model, where the
    // conversion finds it. The test keeps a plain pointer and does not delete it.
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    e->SetSchema(u"SCOTT"_s);
    // Filled in the order of the cases, so the same index fits both lists below.
    QList<TkrAttribute *> attrs;
    for (const Case &c : cases)
        attrs << Typed(e, c.type, c.len, c.scale);
    // Domains and domain groups follow the same rules as attributes. The length 8 stays because
    // NUMERIC takes one, and the group's 7 is dropped because DATETIME takes none.
    auto *domain = mt::Make<TkrDomain>(root, u"D"_s);
    domain->SetDataType(u"NUMBER"_s);
    domain->SetDataLength(8);
    auto *group = mt::Make<TkrDomainGroup>(root, u"G"_s);
    group->SetDataType(u"DATE"_s);
    group->SetDataLength(7);
    auto *view = mt::Make<TkrViewInstance>(root, u"V"_s);
    view->SetSchema(u"SCOTT"_s);

    const QStringList unmapped = ConvertDataTypes(root, map, dtOracle, dtSQLServer);
    for (int i = 0; i < attrs.size(); ++i)
        EXPECT_EQ(TypeText(attrs[i]), cases[i].expected) << qPrintable(cases[i].type);
    // In the order of the attributes. CLOB is absent because it has a row, though one with an
    // empty target, and INT because the type table knows it.
    EXPECT_EQ(unmapped, (QStringList{u"MYTYPE"_s, u"number"_s}));
    EXPECT_EQ(domain->DataType(), u"NUMERIC"_s);
    EXPECT_EQ(domain->DataLength(), 8);
    EXPECT_EQ(group->DataType(), u"DATETIME"_s);
    EXPECT_EQ(group->DataLength(), 0);
    // A schema name belongs to the old server, so entities and views both lose it when the
    // database type changes.
    EXPECT_EQ(e->Schema(), QString());
    EXPECT_EQ(view->Schema(), QString());
}

// Both conversions clear the schema, but only when source and target differ. The entity has no
// attributes, so what the maps contain does not matter here.
TEST(DictConvert, SchemasStayWhenTheTypeStays)
{
    TkrModelInstance root;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    e->SetSchema(u"SCOTT"_s);
    TkrDataMap map;
    ConvertDataTypes(root, map, dtOracle, dtOracle);
    TkrDefaultDateMap dates;
    ConvertDateDefaults(root, dates, dtOracle, dtOracle);
    EXPECT_EQ(e->Schema(), u"SCOTT"_s);
    ConvertDateDefaults(root, dates, dtOracle, dtMySQL);
    EXPECT_EQ(e->Schema(), QString());
}

TEST(DictConvert, AutoExecuteFillsAnEmptyMapWithTheBuiltInRows)
{
    TkrModelInstance root;
    root.DBOption.DBType = dtPostgreSQL;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    TkrAttribute *a = Typed(e, u"VARCHAR2"_s, 20, 0);
    TkrDataMap empty;
    // A new map already has rows; it must be emptied to show that the call fills it. The rows go
    // into the caller's own map, hence the check on Count afterwards.
    empty.Clear();
    DataMapAutoExecute(root, &empty, dtOracle, dtPostgreSQL);
    EXPECT_GT(empty.Count(), 0);
    // Asks only for some other name, so the test does not depend on which type the built-in rows
    // give.
    EXPECT_NE(a->DataType(), u"VARCHAR2"_s);
    EXPECT_EQ(a->DataLength(), 20);
    // Added after the first run, so only the call without a map can convert it. Both attributes
    // must end with the same type, which shows that a null map stands for the built-in rows.
    TkrAttribute *b = Typed(e, u"VARCHAR2"_s, 20, 0);
    DataMapAutoExecute(root, nullptr, dtOracle, dtPostgreSQL);
    EXPECT_EQ(b->DataType(), a->DataType());
}

// A PostgreSQL model moved to MySQL through the built-in map: prices keep
// their cents, dates stay dates, MONEY keeps its scale; the log names every
// changed attribute, and a map that still narrows (an older model's own
// rows) has each narrowing named.
TEST(DictConvert, ScalesAndDatesSurviveAndTheLogNamesWhatChanged)
{
    struct Case
    {
        QString type;
        int len, scale;
        QString expected;
    };
    // A length of 0 means that none is given. MONEY and TIME get digits of their own on the way,
    // 19/2 and 6/0, while DATE and INTEGER stay at 0/0.
    const Case cases[] = {
        {u"NUMERIC"_s, 10, 2, u"DECIMAL 10/2"_s},
        {u"NUMERIC"_s, 30, 0, u"DECIMAL 30/0"_s},
        {u"DATE"_s, 0, 0, u"DATE 0/0"_s},
        {u"MONEY"_s, 0, 0, u"DECIMAL 19/2"_s},
        {u"INTEGER"_s, 0, 0, u"INT 0/0"_s},
        {u"TIME"_s, 0, 0, u"TIME 6/0"_s},
    };
    TkrModelInstance root;
    root.DBOption.DBType = dtMySQL;
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    e->SetPhysicalName(u"price"_s);
    QList<TkrAttribute *> attrs;
    for (const Case &c : cases)
        attrs << Typed(e, c.type, c.len, c.scale);
    TkrTypeChangeLog log;
    DataMapAutoExecute(root, nullptr, dtPostgreSQL, dtMySQL, &log);
    for (int i = 0; i < attrs.size(); ++i)
        EXPECT_EQ(TypeText(attrs[i]), cases[i].expected) << qPrintable(cases[i].type);
    // PostgreSQL's dates reach further back and forth than MySQL's.
    ASSERT_EQ(log.Narrowed.size(), 1) << log.Narrowed.join(u'\n').toStdString();
    EXPECT_EQ(log.Narrowed.at(0), u"price.DATE2: DATE → DATE　西暦 1000 年から 9999 年の外の日付を保持できません"_s);
    // DATE stays as it is: every other one is named, once; PostgreSQL's TIME
    // keeps its microseconds in MySQL's TIME(6).
    ASSERT_EQ(log.Changed.size(), 5) << log.Changed.join(u'\n').toStdString();
    EXPECT_EQ(log.Changed.at(0), u"price.NUMERIC0: NUMERIC(10,2) → DECIMAL(10,2)"_s);
    // DATE2 did not change and has no entry, so the fourth attribute, MONEY3, is found at index 2.
    EXPECT_EQ(log.Changed.at(2), u"price.MONEY3: MONEY → DECIMAL(19,2)"_s);

    // A map of the model's own that answers INT for NUMERIC and DATETIME for DATE.
    TkrModelInstance old;
    old.DBOption.DBType = dtMySQL;
    auto *o = new TkrEntityInstance(&old, old.MaxID());
    o->SetPhysicalName(u"price"_s);
    TkrAttribute *amount = Typed(o, u"NUMERIC"_s, 10, 2);
    TkrAttribute *big = Typed(o, u"BIGINT"_s, 0, 0);
    // The map has no row for VARCHAR, so the type and its length stay. It is still reported,
    // because 20000 is above the limit of 16383 named in the log.
    TkrAttribute *label = Typed(o, u"VARCHAR"_s, 20000, 0);
    TkrAttribute *stamp = Typed(o, u"TIMESTAMP"_s, 0, 0);
    TkrDataMap map;
    map.Clear();
    // The first two texts, for Oracle and SQL Server, are empty; the third is the PostgreSQL type
    // and the fourth the MySQL type.
    map.Add(dtPostgreSQL, u""_s, u""_s, u"NUMERIC"_s, u"INT"_s, u""_s, u""_s, u""_s, u""_s);
    map.Add(dtPostgreSQL, u""_s, u""_s, u"BIGINT"_s, u"INT"_s, u""_s, u""_s, u""_s, u""_s);
    // A target that holds only a date: the time of day is what this attribute loses.
    map.Add(dtPostgreSQL, u""_s, u""_s, u"TIMESTAMP"_s, u"DATE"_s, u""_s, u""_s, u""_s, u""_s);
    TkrTypeChangeLog narrowed;
    ConvertDataTypes(old, map, dtPostgreSQL, dtMySQL, &narrowed);
    // The 10 digits are kept as the length, but the scale of 2 is gone. That loss is the first one
    // named below.
    EXPECT_EQ(TypeText(amount), u"INT 10/0"_s);
    EXPECT_EQ(TypeText(big), u"INT 0/0"_s);
    EXPECT_EQ(TypeText(label), u"VARCHAR 20000/0"_s);
    EXPECT_EQ(TypeText(stamp), u"DATE 0/0"_s);
    const QString text = narrowed.Narrowed.join(u'\n');
    ASSERT_EQ(narrowed.Narrowed.size(), 4) << text.toStdString();
    // The entries follow the order of the attributes: lost decimals, lost integer digits, a length
    // above the limit and a lost time of day. Only the telling part of each line is compared,
    // apart from the start of the first.
    EXPECT_TRUE(narrowed.Narrowed.at(0).startsWith(u"price.NUMERIC0: NUMERIC(10,2) → INT(10)"_s)) << text.toStdString();
    EXPECT_TRUE(narrowed.Narrowed.at(0).contains(u"小数部 2 桁"_s)) << text.toStdString();
    EXPECT_TRUE(narrowed.Narrowed.at(1).contains(u"整数部 18 桁"_s)) << text.toStdString();
    EXPECT_TRUE(narrowed.Narrowed.at(2).contains(u"上限 16383"_s)) << text.toStdString();
    EXPECT_TRUE(narrowed.Narrowed.at(3).contains(u"時刻"_s)) << text.toStdString();
}

// A date-time kept by its name can still hold less on the new server:
// MySQL's TIMESTAMP stops in 2038 and, like DATETIME, keeps no fraction of
// a second unless its length says so.
TEST(DictConvert, ADateTimeKeptByNameNamesTheRangeAndFractionItLoses)
{
    struct Case
    {
        TkrDatabaseType from, to;
        QString type;
        int len;
        QStringList named; // empty: nothing is named
    };
    const QString range = u"2038-01-19"_s;
    // Expected for Oracle's TIMESTAMP without a length, which counts as having 6 fraction digits,
    // while MySQL's TIMESTAMP without a length keeps 0.
    const QString fraction6 = u"秒の小数部 6 桁を保持できません（0 桁まで）"_s;
    const QString years = u"西暦 1000 年から 9999 年の外の日付"_s;
    const Case cases[] = {
        // PostgreSQL's TIMESTAMP becomes DATETIME with its fraction's digits:
        // only the years are named.
        {dtPostgreSQL, dtMySQL, u"TIMESTAMP"_s, 0, {years}},
        {dtPostgreSQL, dtMySQL, u"TIMESTAMP"_s, 3, {years}},
        {dtOracle, dtMySQL, u"TIMESTAMP"_s, 0, {range, fraction6}},
        {dtMySQL, dtPostgreSQL, u"DATETIME"_s, 0, {}},
        {dtMySQL, dtPostgreSQL, u"TIMESTAMP"_s, 0, {}},
        {dtMySQL, dtPostgreSQL, u"DATETIME"_s, 6, {}},
        {dtPostgreSQL, dtMySQL, u"DATE"_s, 0, {years}},
    };
    for (const Case &c : cases) {
        // A new model for each case, so the log can only speak of the one attribute added here.
        TkrModelInstance root;
        root.DBOption.DBType = c.from;
        auto *e = new TkrEntityInstance(&root, root.MaxID());
        e->SetPhysicalName(u"orders"_s);
        Typed(e, c.type, c.len, 0);
        TkrTypeChangeLog log;
        DataMapAutoExecute(root, nullptr, c.from, c.to, &log);
        const QString text = log.Narrowed.join(u'\n');
        const std::string what = c.type.toStdString() + "(" + std::to_string(c.len) + ") " +
                                 std::to_string(int(c.from)) + "->" + std::to_string(int(c.to)) + ": " +
                                 text.toStdString();
        if (c.named.isEmpty()) {
            EXPECT_TRUE(log.Narrowed.isEmpty()) << what;
            continue;
        }
        // One attribute makes one line, even when it loses both range and fraction as Oracle's
        // TIMESTAMP does. All the expected parts are then searched for in that line.
        ASSERT_EQ(log.Narrowed.size(), 1) << what;
        for (const QString &n : c.named)
            EXPECT_TRUE(text.contains(n)) << what << " lacks " << n.toStdString();
        // Checks both directions: a fraction named where only the years are lost is an error as
        // well.
        EXPECT_EQ(text.contains(u"秒の小数部"_s), c.named.contains(fraction6)) << what;
    }
}

TEST(DictConvert, DateFunctionsAreReplacedAsWords)
{
    // CURRENT_TIME is the beginning of CURRENT_TIMESTAMP. Replacing it inside the longer name
    // would give X_TIMESTAMP, so only whole words may match.
    const QList<QPair<QString, QString>> fns = {
        {u"CURRENT_TIMESTAMP"_s, u"X_TS"_s},
        {u"CURRENT_TIME"_s, u"X_TIME"_s},
        {u"GETDATE()"_s, u"SYSDATE"_s},
    };
    struct Case
    {
        QString in, out;
    };
    // Letter case is ignored and text in quotes is left alone. Parentheses around the whole value
    // are removed, but in "(getdate()) + (getdate())" the first and the last one are not a pair,
    // so they stay.
    const Case cases[] = {
        {u"(getdate())"_s, u"SYSDATE"_s},
        {u"((GETDATE()))"_s, u"SYSDATE"_s},
        {u"getdate() + 1"_s, u"SYSDATE + 1"_s},
        {u"'abc' || getdate()"_s, u"'abc' || SYSDATE"_s},
        {u"'getdate()'"_s, u"'getdate()'"_s},
        {u"dateadd(day, 1, getdate())"_s, u"dateadd(day, 1, SYSDATE)"_s},
        {u"CURRENT_TIMESTAMP"_s, u"X_TS"_s},
        {u"current_time"_s, u"X_TIME"_s},
        {u"MY_CURRENT_TIME"_s, u"MY_CURRENT_TIME"_s},
        {u"(getdate()) + (getdate())"_s, u"(SYSDATE) + (SYSDATE)"_s},
        {u"0"_s, u"0"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReplaceDateFunctions(c.in, fns), c.out) << qPrintable(c.in);
}

// SQL Server to Oracle on attributes, domains, groups and a shared default.
TEST(DictConvert, DateDefaultsOfTheWholeModel)
{
    TkrModelInstance root;
    TkrDefaultDateMap map;
    map.Clear();
    // The source function goes in the SQL Server column. The Oracle column is then set on the row
    // just added, which is the last one, at Count() - 1.
    auto row = [&](const QString &from, const QString &to) {
        map.Add(dtSQLServer, QString(), from, QString(), QString(), QString(), QString(), QString(), QString());
        map.SetColumn(map.Count() - 1, dtOracle, to);
    };
    row(u"GETDATE()"_s, u"SYSDATE"_s);
    row(u"A_FN"_s, u"B_FN"_s); // chained rows must not convert twice
    row(u"B_FN"_s, u"C_FN"_s);
    row(QString(), u"NEVER"_s); // no source function: nothing matches it
    // Differs from the first row only in letter case. As case is ignored, both match and the
    // earlier one decides: SYSDATE is expected everywhere, never OTHER.
    row(u"getdate()"_s, u"OTHER"_s);

    auto *e = new TkrEntityInstance(&root, root.MaxID());
    TkrAttribute *paren = mt::AddAttr(e, u"A1"_s);
    paren->SetDefaultValue(u"(getdate())"_s);
    TkrAttribute *plus = mt::AddAttr(e, u"A2"_s);
    plus->SetDefaultValue(u"getdate() + 1"_s);
    TkrAttribute *text = mt::AddAttr(e, u"A3"_s);
    text->SetDefaultValue(u"'abc'"_s);
    // Two attributes refer to this one default. It must be converted once for the model and not
    // once for each attribute, or A_FN would become B_FN and then C_FN.
    auto *shared = mt::Make<TkrDefault>(root, u"DEF"_s);
    shared->SetValue(u"A_FN"_s);
    TkrAttribute *s1 = mt::AddAttr(e, u"S1"_s);
    s1->SetDefault(shared);
    TkrAttribute *s2 = mt::AddAttr(e, u"S2"_s);
    s2->SetDefault(shared);
    // For domains and groups the rule is narrower than for attributes. Letter case and surrounding
    // blanks do not matter, and the blanks are kept, but a value in parentheses is not converted.
    auto *exact = mt::Make<TkrDomain>(root, u"D1"_s);
    exact->SetDefaultValue(u"getdate()"_s);
    auto *inParens = mt::Make<TkrDomain>(root, u"D2"_s);
    inParens->SetDefaultValue(u"(getdate())"_s);
    auto *group = mt::Make<TkrDomainGroup>(root, u"G"_s);
    group->SetDefaultValue(u" GetDate() "_s);

    ConvertDateDefaults(root, map, dtSQLServer, dtOracle);
    EXPECT_EQ(paren->DefaultValue(), u"SYSDATE"_s);
    EXPECT_EQ(plus->DefaultValue(), u"SYSDATE + 1"_s);
    EXPECT_EQ(text->DefaultValue(), u"'abc'"_s);
    EXPECT_EQ(shared->Value(), u"B_FN"_s);
    EXPECT_EQ(s1->DefaultValue(), u"B_FN"_s);
    EXPECT_EQ(s2->DefaultValue(), u"B_FN"_s);
    // The attributes still point to the shared object; its value was changed, and no copies were
    // made.
    EXPECT_EQ(s1->Default(), shared);
    EXPECT_EQ(s2->Default(), shared);
    EXPECT_EQ(exact->DefaultValue(), u"SYSDATE"_s);
    EXPECT_EQ(inParens->DefaultValue(), u"(getdate())"_s);
    EXPECT_EQ(group->DefaultValue(), u" SYSDATE "_s);
}

// Physical to logical and back on the sample model.
TEST(DictConvert, NameTableBothWays)
{
    TkrModelDocumentData doc = LoadSales();
    // Refers into doc, which has to live as long as the model is used.
    TkrModelInstance &m = *doc.Model;
    auto entity = [&](const QString &p) { return m.Entities().FindPName(p, false); };
    ASSERT_NE(entity(u"PERSON"_s), nullptr);
    TkrNameTable dict;
    dict.Add(u"PERSON"_s, u"取引先"_s, ctAll);
    // The same logical name as for PERSON. Entity names must stay distinct, so the second one gets
    // a number and becomes 取引先1.
    dict.Add(u"CORPORATION"_s, u"取引先"_s, ctAll);
    dict.Add(u"NO"_s, u"番号"_s, ctPart); // matches no entity name
    // Replaces only the end of a name and keeps what stands before it, which gives CUSTOMER識別子
    // below.
    dict.Add(u"_ID"_s, u"識別子"_s, ctLast);
    ApplyNameTable(m, dict, TkrNameDirection::PhysicalToLogical, true, true);
    EXPECT_EQ(entity(u"PERSON"_s)->Name(), u"取引先"_s);
    EXPECT_EQ(entity(u"CORPORATION"_s)->Name(), u"取引先1"_s);
    // hand-written names the dictionary does not convert stay
    EXPECT_EQ(entity(u"ORDERS"_s)->Name(), u"注文"_s);
    EXPECT_EQ(entity(u"PRODUCT"_s)->Name(), u"商品"_s);
    TkrEntityInstance *customer = entity(u"CUSTOMER"_s);
    EXPECT_EQ(customer->Name(), u"顧客"_s);
    EXPECT_EQ(customer->Attributes()[0]->Name(), u"CUSTOMER識別子"_s);
    EXPECT_EQ(customer->Attributes()[1]->Name(), u"顧客名"_s);

    // A second run leaves the converted names as they are.
    ApplyNameTable(m, dict, TkrNameDirection::PhysicalToLogical, true, true);
    // The number must not grow: the entity's own earlier result may not count as a name already
    // taken, or 取引先1 would change on each run.
    EXPECT_EQ(entity(u"PERSON"_s)->Name(), u"取引先"_s);
    EXPECT_EQ(entity(u"CORPORATION"_s)->Name(), u"取引先1"_s);

    TkrNameTable back;
    back.Add(u"CUST"_s, u"顧客"_s, ctPart);
    // Without a physical name the entity takes what the dictionary gives, here CUST for 顧客. From
    // here on it can no longer be looked up as CUSTOMER, so the pointer is used.
    customer->SetPhysicalName(QString());
    ApplyNameTable(m, back, TkrNameDirection::LogicalToPhysical, true, false);
    EXPECT_EQ(customer->PhysicalName(), u"CUST"_s);
    // no conversion and a physical name: kept
    EXPECT_EQ(entity(u"ORDERS"_s)->Name(), u"注文"_s);
    EXPECT_NE(entity(u"ORDERS"_s), nullptr);
    // The last argument was false, so attributes are left out. The column keeps its name although
    // 顧客名 contains the word 顧客.
    EXPECT_EQ(customer->Attributes()[1]->ColumnName(), u"CUSTOMER_NAME"_s);
}

TEST(DictConvert, RowsWithAnEmptyWordMatchNothing)
{
    // One row for each kind of match. An empty word is found at the start, at the end and anywhere
    // in a text, so without a special rule these rows would add to every name.
    TkrNameTable dict;
    dict.Add(QString(), u"X"_s, ctFirst);
    dict.Add(QString(), u"Y"_s, ctLast);
    dict.Add(QString(), u"Z"_s, ctAll);
    dict.Add(QString(), u"W"_s, ctPart);
    // Starts as true so that the call itself has to set it to false.
    bool changed = true;
    EXPECT_EQ(dict.PNameToLName(u"NAME"_s, changed), u"NAME"_s);
    EXPECT_FALSE(changed);
    EXPECT_EQ(dict.PNameToLName(QString(), changed), QString());
    // In this direction the words searched for are X, Y, Z and W, and none of them occurs in NAME.
    EXPECT_EQ(dict.LNameToPName(u"NAME"_s, changed), u"NAME"_s);
}

TEST(DictConvert, NothingConvertedWhenBothKindsAreOff)
{
    TkrModelDocumentData doc = LoadSales();
    TkrNameTable dict;
    // Would rename PERSON if entities were converted, so it is the two false arguments alone that
    // keep the model as it is.
    dict.Add(u"PERSON"_s, u"取引先"_s, ctAll);
    // Cleared after loading, so the flag can only be set again by ApplyNameTable.
    doc.Model->SetModified(false);
    ApplyNameTable(*doc.Model, dict, TkrNameDirection::PhysicalToLogical, false, false);
    EXPECT_FALSE(doc.Model->Modified());
}
