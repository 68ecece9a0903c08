// Table DDL: DROP, pre and post texts, CREATE TABLE with everything that
// follows it, and the table and column comment statements, for every target
// type. Whole scripts are compared with the files in fixtures/ddl.

#include <gtest/gtest.h>

#include "common/kroption.h"
#include "common/sqltext.h"
#include "forward/ddlgolden.h"
#include "forward/ddltestmodel.h"
#include "model/definition.h"
#include "model/nameservices.h"
#include "model/storage.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

using ddlt::kAllTargets;

// Terminators and the rule placeholder at their shipped values, whatever the
// settings store holds.
struct Options : ddlt::OptionGuard
{
    // Every member is a delimiter or placeholder the expected lists spell out, such as "/" after
    // an Oracle DROP. An Options object therefore has to exist before the first DDL call of a
    // test. The "go" expected for SQL Server is not set here.
    Options()
    {
        gOption.Db2Delimiter = u";"_s;
        gOption.HiRDelimiter = u"/"_s;
        gOption.SfwDelimiter = u";"_s;
        gOption.RepStrChk = u"@"_s;
    }
};

// Codes and names pair by position, so "A" goes with the first name in the list. The seiyaku flag
// decides whether the codes restrict the column: the check tests leave it true, and the comment
// test passes false to have the codes for comment text only.
TkrCodeDefine *CodeSet(TestModel &m, const QStringList &codes, const QStringList &names, bool seiyaku = true)
{
    auto *c = new TkrCodeDefine(&m.Root(), m->MaxID());
    // The name is derived from the object's own ID, 12 giving "CS12", so callers need not invent
    // one for each set when a model holds several.
    c->SetName(u"CS"_s + QString::number(c->ID()));
    c->SetCodeList(codes);
    c->SetCodeNameList(names);
    c->SetSeiyaku(seiyaku);
    return c;
}

// A quote character of the target inside a name.
QString QuoteChar(TkrDatabaseType t)
{
    // For SQL Server this is the closing bracket, since inside a bracketed name only that one has
    // to be doubled. OrderModel puts the character into a column name, "ODD] NAME" here, "ODD`
    // NAME" on MySQL, so the golden files cover the escaping for each target.
    switch (t) {
    case dtSQLServer:
    case dtSQLAzure:
        return u"]"_s;
    case dtMySQL:
        return u"`"_s;
    default:
        return u"\""_s;
    }
}

// A parent table and an order table with a column of every kind.
struct OrderModel
{
    // Everything is built in the constructor body because the two pointers come out of builders
    // that need the finished model m. The order table mixes names that need quoting, a name of 31
    // characters, a logical-only column, an unnamed check and a check with a blank rule.
    explicit OrderModel(TkrDatabaseType type)
        : m(type)
    {
        // The parent needs its key before the relation at the end is made, as the foreign key of
        // the order table refers to it.
        customer = m.Table(u"CUSTOMER"_s, u"顧客"_s).Col(u"CUST_ID"_s, u"INTEGER"_s).Key().Get();
        auto b = m.Table(u"ORDER_ITEM"_s, u"受注明細"_s);
        b.Definition(u"受注の明細行"_s)
            .Col(u"ITEM_ID"_s, u"INTEGER"_s, 0, 0, u"明細ID"_s)
            .Key()
            .Comment(u"明細の番号"_s)
            .Col(u"STATUS"_s, u"VARCHAR"_s, 2, 0, u"状態"_s)
            .NotNull()
            .Default(u"'A'"_s)
            .Col(u"QTY"_s, u"DECIMAL"_s, 10, 2, u"数量"_s)
            .Rule(u"@ > 0"_s)
            .Col(u"KIND"_s, u"SMALLINT"_s, 0, 0, u"種別"_s)
            .Rule(u"@ IN (1,2)"_s)
            .Col(u"PRICE"_s, u"DECIMAL"_s, 12, 0, u"単価"_s)
            .Col(u"ORDERED_ON"_s, u"DATE"_s, 0, 0, u"受注日"_s)
            .NotNull()
            .Col(u"Ship Note"_s, u"VARCHAR"_s, 200, 0, u"出荷メモ"_s)
            .Comment(u"自由記入"_s)
            .Col(u"ODD"_s + QuoteChar(type) + u" NAME"_s, u"CHAR"_s, 1, 0, u"特殊名"_s)
            .Col(u"備考欄"_s, u"VARCHAR"_s, 100, 0, u"備考"_s)
            .Col(u"A_COLUMN_NAME_OF_THIRTY_ONE_CHR"_s, u"INTEGER"_s)
            .Col(u"LOGIC_ONLY"_s, u"INTEGER"_s)
            .ColumnShow(stLogical)
            .Check(u"CK_QTY_PRICE"_s, u"QTY * PRICE < 1000000"_s, true)
            .Check(QString(), u"PRICE >= 0"_s)
            .Check(u"CK_EMPTY"_s, u"  "_s)
            .Index(u"IX_ORDER_DATE"_s, {u"ORDERED_ON"_s})
            .Index(u"UC_ORDER_NOTE"_s, {u"Ship Note"_s}, itUniqueC)
            .Pre(u"-- before ORDER_ITEM\r\n"_s + GetTerminator(type))
            .Post(u"-- after ORDER_ITEM"_s);
        // The builder stays usable after Get, and the calls below go on changing the same entity
        // through b.Attr.
        order = b.Get();
        // A shared default.
        auto *zero = new TkrDefault(&m.Root(), m->MaxID());
        zero->SetName(u"ZERO"_s);
        zero->SetValue(u"0"_s);
        // PRICE takes its default from an object of the model, while STATUS above carries the
        // plain text 'A'. The golden script so holds both ways of giving a default.
        b.Attr(u"PRICE"_s)->SetDefault(zero);
        // Restricting code sets on a text, a numeric column and a numeric
        // column whose rule already lists the codes.
        b.Attr(u"STATUS"_s)->SetCodeDefine(CodeSet(m, {u"A"_s, u"B"_s}, {u"有効"_s, u"停止"_s}));
        // QTY also has the rule "@ > 0", so rule and code list have to be combined in one check.
        // CodeListLiterals shows the form of such a pair on Oracle: the rule, AND, then the IN
        // list.
        b.Attr(u"QTY"_s)->SetCodeDefine(CodeSet(m, {u"1"_s, u"2"_s}, {u"一"_s, u"二"_s}));
        // The rule of KIND is "@ IN (1,2)", exactly what the codes 1 and 2 would produce, so the
        // list must not be written a second time.
        b.Attr(u"KIND"_s)->SetCodeDefine(CodeSet(m, {u"1"_s, u"2"_s}, {u"通常"_s, u"特別"_s}));
        // Collation names belong to one product, so each target gets a name it knows and the
        // remaining targets get none.
        if (type == dtSQLServer || type == dtSQLAzure)
            b.Attr(u"Ship Note"_s)->SetCollate(u"Japanese_CI_AS"_s);
        if (type == dtMySQL)
            b.Attr(u"Ship Note"_s)->SetCollate(u"utf8mb4_bin"_s);
        // The relation comes last because it works on both finished tables and adds the parent's
        // key column to the child. HiRDBForeignKeys relies on the same effect when it looks up
        // P_ID in a child that never declared it.
        m.Relate(customer, order, rtNonIdentifying, u"FK_ORDER_CUST"_s, raCascade, raCascade, false);
    }

    // Both pointers below refer to entities of this model, so the OrderModel has to stay alive for
    // as long as they are used.
    TestModel m;
    TkrEntityInstance *customer;
    TkrEntityInstance *order;
};

// Fixture for the tests that run once per target and compare a whole script with a golden file.
// GoogleTest builds a new fixture for each test, so the options are set again before each body and
// one target cannot hand changed settings to the next.
class TableDDL : public ::testing::TestWithParam<TkrDatabaseType>
{
protected:
    // Being a member, it is constructed before the test body runs and destroyed after it, which
    // covers the building of the model as well as the DDL calls.
    Options options;
};

// Drop, pre, create and post of a rich table, exactly.
TEST_P(TableDDL, WholeTable)
{
    // The four calls append to the same list, so their order here is the order of the golden
    // script: drop, pre text, create, post text. Changing it means new golden files for every
    // target.
    OrderModel om(GetParam());
    QStringList S;
    om.order->GetSQLDrop(S);
    om.order->GetSQLPre(S);
    om.order->GetSQLCreate(S);
    om.order->GetSQLPost(S);
    ddlt::ExpectGolden(u"table_create"_s, GetParam(), S);
}

// Every comment mode, with the flags that force or replace comments.
TEST_P(TableDDL, Comments)
{
    const TkrDatabaseType t = GetParam();
    TestModel m(t);
    // The separator is the same text as the logical name of column SEP below, which tests that a
    // name equal to the separator is still handled as a name.
    m.Options().TabCommentStr = u" / "_s;
    m.Options().ColCommentStr = u" / "_s;
    // Each column brings one awkward input: a comment with a line break, a comment of blanks only,
    // a logical name equal to the separator, and one ending in a backslash. The table definition
    // holds quotes that have to be doubled. PATH is NOT NULL with an auto_increment default, which
    // matters where a comment statement has to repeat the column's definition.
    auto b = m.Table(u"T_NOTE"_s, u"メモ"_s);
    b.Definition(u"利用者の'メモ'"_s)
        .Col(u"NOTE_ID"_s, u"INTEGER"_s, 0, 0, u"メモID"_s)
        .Key()
        .Comment(u"番号\r\n(自動)"_s)
        .Col(u"KIND"_s, u"CHAR"_s, 1, 0, u"種別"_s)
        .Default(u"'1'"_s)
        .Comment(u"  "_s)
        .Col(u"SEP"_s, u"INTEGER"_s, 0, 0, u" / "_s)
        .Col(u"PATH"_s, u"VARCHAR"_s, 10, 0, u"パス\\"_s)
        .NotNull()
        .Default(u"auto_increment"_s);
    // The set is made with seiyaku false, as it is here only to supply text for the two ctCodeDef
    // modes.
    b.Attr(u"KIND"_s)->SetCodeDefine(CodeSet(m, {u"1"_s, u"2"_s}, {u"公開"_s, u"非公開"_s}, false));
    TkrEntityInstance *e = b.Get();

    // The name beside each mode becomes a heading line in the golden file, so a difference can be
    // traced to its mode. The sequence of the list is part of the expected output.
    const QList<std::pair<TkrCommentType, const char *>> modes = {{ctDefinition, "ctDefinition"},
                                                                  {ctLogicalName, "ctLogicalName"},
                                                                  {ctBothCR, "ctBothCR"},
                                                                  {ctBothStr, "ctBothStr"},
                                                                  {ctCodeDefCR, "ctCodeDefCR"},
                                                                  {ctCodeDefStr, "ctCodeDefStr"},
                                                                  {ctNone, "ctNone"}};
    QStringList S;
    for (const auto &[mode, name] : modes) {
        // The same entity is written again under each mode without being rebuilt. This works
        // because the comment text is put together from the model's options at the time of the
        // call.
        m.Options().TabCommentType = mode;
        m.Options().ColCommentType = mode;
        S << u"-- "_s + QString::fromLatin1(name);
        e->GetSQLTABComment(S, false);
        // The column statements follow the table's own in attribute order, and with all flags
        // false a column without comment text is not forced to write one.
        for (TkrAttribute *a : e->Attributes())
            e->GetSQLColComment(a, S, false, false, false);
    }
    // Replacing comments in a database: update drops first (SQL Server),
    // the forcing flags write even an empty comment.
    for (const auto &[mode, name] : {std::pair{ctLogicalName, "update"}, std::pair{ctNone, "update-empty"}}) {
        m.Options().TabCommentType = mode;
        m.Options().ColCommentType = mode;
        S << u"-- "_s + QString::fromLatin1(name);
        e->GetSQLTABComment(S, true);
        // The first two columns are enough here: between them each of the last two flags is set
        // once while the other is off, so the golden file shows the effect of each by itself.
        // Under ctNone there is no text, which leaves only what the flags force.
        e->GetSQLColComment(e->Attributes()[0], S, true, false, true);
        e->GetSQLColComment(e->Attributes()[1], S, true, true, false);
    }
    ddlt::ExpectGolden(u"table_comment"_s, t, S);
}

// Runs each TEST_P above once for every entry of kAllTargets, so a target added to that list also
// needs its golden files.
INSTANTIATE_TEST_SUITE_P(AllTargets, TableDDL, ::testing::ValuesIn(kAllTargets),
                         [](const ::testing::TestParamInfo<TkrDatabaseType> &info) {
                             // GoogleTest wants parameter names that are unique and free of blanks
                             // and punctuation. Without this function the tests would be numbered,
                             // and a failure would not tell its target.
                             return ddlt::TargetFileName(info.param).toStdString();
                         });

// Returns everything GetSQLCreate writes, including the ALTER TABLE and comment statements after
// the table itself. The list starts empty, so entry 0 is the head line, entry 1 the "(" and entry
// 2 the first column; several tests index by that.
QStringList TableCreate(TkrEntityInstance *e)
{
    QStringList S;
    e->GetSQLCreate(S);
    return S;
}

// The CREATE TABLE statement alone: from the head to the terminator.
QStringList CreateStatement(TkrEntityInstance *e)
{
    const QStringList S = TableCreate(e);
    const QString term = GetTerminator(e->OwnerModel()->DBOption.DBType);
    // The search compares whole entries, so a ";" or "/" within a longer line does not end the
    // statement. For the entries head, "(", column, ")" and "/", end is 4 and the result is the
    // first five, terminator included. Without any terminator entry the whole list is returned, so
    // that a failing comparison shows all of it.
    const qsizetype end = S.indexOf(term);
    return end < 0 ? S : S.mid(0, end + 1);
}

TEST(TableDDLDrop, FormsPerTargetAndOracleVersion)
{
    Options options;
    struct Case
    {
        TkrDatabaseType type;
        int version;
        QStringList expected;
    };
    // PURGE appears on Oracle from version 100000 on. At 99999 the line keeps a blank at its end,
    // which the comparison is strict about. The other targets run with 999999 to show that a high
    // version alone does not bring in PURGE.
    const Case cases[] = {
        {dtOracle, 99999, {u"DROP TABLE T CASCADE CONSTRAINTS "_s, u"/"_s}},
        {dtOracle, 100000, {u"DROP TABLE T CASCADE CONSTRAINTS PURGE"_s, u"/"_s}},
        {dtSQLServer, 999999, {u"DROP TABLE T"_s, u"go"_s}},
        {dtSQLAzure, 999999, {u"DROP TABLE T"_s, u"go"_s}},
        {dtPostgreSQL, 999999, {u"DROP TABLE T CASCADE"_s, u";"_s}},
        {dtMySQL, 999999, {u"DROP TABLE T CASCADE"_s, u";"_s}},
        {dtDB2, 999999, {u"DROP TABLE T"_s, u";"_s}},
        {dtHiRDB, 999999, {u"DROP TABLE T"_s, u"/"_s}},
        {dtSymfoware, 999999, {u"DROP TABLE T CASCADE"_s, u";"_s}},
    };
    for (const Case &c : cases) {
        TestModel m(c.type);
        m.Options().DBVersion = c.version;
        TkrEntityInstance *e = m.Table(u"T"_s).Col(u"A"_s, u"INTEGER"_s).Get();
        // The entry put in beforehand proves that GetSQLDrop appends to the list and neither
        // clears nor rewrites it.
        QStringList S{u"kept"_s};
        e->GetSQLDrop(S);
        EXPECT_EQ(S, QStringList{u"kept"_s} + c.expected) << int(c.type) << " " << c.version;
    }
}

TEST(TableDDLDrop, SchemaAndQuotedName)
{
    Options options;
    TestModel m(dtPostgreSQL);
    // The schema is written only with this option on; SQLServerOwnerLevelAndSchema checks the case
    // where it is off.
    m.Options().ShowSchema = true;
    TkrEntityInstance *e = m.Table(u"My \"T\""_s).Schema(u"app"_s).Col(u"A"_s, u"integer"_s).Get();
    QStringList S;
    e->GetSQLDrop(S);
    // The table name holds a blank and quotes, so it is quoted and each inner quote doubled: My
    // "T" becomes "My ""T""". The schema app needs no quoting and stays bare. The two parts are
    // therefore quoted separately, not as one string with a dot in it.
    EXPECT_EQ(S, (QStringList{u"DROP TABLE app.\"My \"\"T\"\"\" CASCADE"_s, u";"_s}));
}

TEST(TableDDLPrePost, TerminatorLine)
{
    Options options;
    struct Case
    {
        TkrDatabaseType type;
        QString text;
        QStringList pre;
        QStringList post;
    };
    // A terminator is added unless the last line already is one. In the third Oracle case that
    // line is "  /" with a tab, which trimmed equals "/", so nothing is added and the line keeps
    // its blanks. "SELECT 1;" only ends in the terminator without being a terminator line, so it
    // still gets one.
    const Case cases[] = {
        // No text, no line.
        {dtOracle, QString(), {}, {}},
        // A lone line break is one empty line.
        {dtOracle, u"\r\n"_s, {QString(), u"/"_s}, {QString(), u"/"_s}},
        // Every kind of line break; the terminator is compared trimmed.
        {dtOracle,
         u"A\rB\nC\r\n  /\t\r\n"_s,
         {u"A"_s, u"B"_s, u"C"_s, u"  /\t"_s},
         {u"A"_s, u"B"_s, u"C"_s, u"  /\t"_s}},
        // Pre compares case-sensitively, post ignoring case.
        {dtSQLServer, u"exec p\nGO"_s, {u"exec p"_s, u"GO"_s, u"go"_s}, {u"exec p"_s, u"GO"_s}},
        {dtPostgreSQL, u"SELECT 1;"_s, {u"SELECT 1;"_s, u";"_s}, {u"SELECT 1;"_s, u";"_s}},
        {dtDB2, u"CALL P()\n;"_s, {u"CALL P()"_s, u";"_s}, {u"CALL P()"_s, u";"_s}},
    };
    for (const Case &c : cases) {
        TestModel m(c.type);
        // The table has no columns: pre and post texts are written regardless, unlike CREATE
        // TABLE.
        TkrEntityInstance *e = m.Table(u"T"_s).Pre(c.text).Post(c.text).Get();
        QStringList pre{u"kept"_s};
        QStringList post;
        e->GetSQLPre(pre);
        e->GetSQLPost(post);
        EXPECT_EQ(pre, QStringList{u"kept"_s} + c.pre) << qPrintable(c.text);
        EXPECT_EQ(post, c.post) << qPrintable(c.text);
    }
}

TEST(TableDDLCreate, ColumnPadding)
{
    Options options;
    TestModel m(dtPostgreSQL);
    // The names lie around the padding width of 31: 1, 30, 31 and 40 characters, then two in
    // full-width characters, which count as two columns each.
    TkrEntityInstance *e = m.Table(u"T"_s)
                               .Col(u"A"_s, u"integer"_s)
                               .Col(QString(30, u'B'), u"integer"_s)
                               .Col(QString(31, u'C'), u"integer"_s)
                               .Col(QString(40, u'D'), u"integer"_s)
                               .Col(u"数量"_s, u"integer"_s)
                               .Col(QString(16, u'全'), u"integer"_s)
                               .Get();
    const QStringList S = CreateStatement(e);
    // Names are filled up to 31 columns and one blank follows. "A" gets 30 blanks, "数量" counts as
    // 4 and gets 27, and 16 full-width characters count as 32 and get none. A longer name is
    // neither cut nor joined to its type. The slice skips the head line and the "(", and the last
    // column has no comma.
    EXPECT_EQ(S.mid(2, 6), (QStringList{u"    A"_s + QString(30, u' ') + u" integer,"_s,
                                        u"    "_s + QString(30, u'B') + u"  integer,"_s,
                                        u"    "_s + QString(31, u'C') + u" integer,"_s,
                                        u"    "_s + QString(40, u'D') + u" integer,"_s,
                                        u"    数量"_s + QString(27, u' ') + u" integer,"_s,
                                        u"    "_s + QString(16, u'全') + u" integer"_s}));
}

TEST(TableDDLCreate, HeadLine)
{
    Options options;
    struct Case
    {
        TkrDatabaseType type;
        TkrStorageType storage;
        QString fix;
        QString head;
    };
    // Temporary storage wins over the fix flag, as the third case shows. FIX needs HiRDB and the
    // value "Y": "N", an empty value, or "Y" on Oracle all give the plain head line.
    const Case cases[] = {
        {dtOracle, stTemporary, QString(), u"CREATE GLOBAL TEMPORARY TABLE T"_s},
        {dtMySQL, stTemporary, QString(), u"CREATE GLOBAL TEMPORARY TABLE T"_s},
        {dtHiRDB, stTemporary, u"Y"_s, u"CREATE GLOBAL TEMPORARY TABLE T"_s},
        {dtHiRDB, stDefault, u"Y"_s, u"CREATE FIX TABLE T"_s},
        {dtHiRDB, stDefault, u"N"_s, u"CREATE TABLE T"_s},
        {dtHiRDB, stDefault, QString(), u"CREATE TABLE T"_s},
        {dtOracle, stDefault, u"Y"_s, u"CREATE TABLE T"_s},
    };
    for (const Case &c : cases) {
        TestModel m(c.type);
        TkrEntityInstance *e = m.Table(u"T"_s).Col(u"A"_s, u"INTEGER"_s).Get();
        e->Storage().SetStorageType(c.storage);
        e->Storage().SetHiRFix(c.fix);
        // value(0) yields an empty string when nothing was written, so the test fails with a
        // readable difference where at(0) would assert.
        EXPECT_EQ(TableCreate(e).value(0), c.head) << int(c.type);
        // The storage object has to keep pointing back to its table after its settings are
        // changed.
        EXPECT_EQ(e->Storage().Entity(), e);
    }
}

TEST(TableDDLCreate, IdentityAndAutoIncrementDefaults)
{
    Options options;
    TestModel m(dtMySQL);
    // ID is not marked as key and stands between the two key columns, to test how an
    // auto_increment column is fitted into the primary key.
    TkrEntityInstance *e = m.Table(u"T"_s)
                               .Col(u"K1"_s, u"INT"_s)
                               .Key()
                               .Col(u"ID"_s, u"INT"_s)
                               .Default(u"auto_increment"_s)
                               .NotNull()
                               .Col(u"K2"_s, u"INT"_s)
                               .Key()
                               .Col(u"N"_s, u"INT"_s)
                               .Default(u"identity(1,1)"_s)
                               .Get();
    // MySQL accepts an auto_increment column only if it is part of a key, so ID is put at the
    // front of the inline key: (ID,K1,K2). An identity(1,1) default does not have this effect, and
    // N stays outside. K1 and K2 come out NOT NULL although only Key was called on them. Every
    // column line ends with a comma because the key line follows.
    EXPECT_EQ(CreateStatement(e),
              (QStringList{u"CREATE TABLE T"_s, u"("_s, u"    K1"_s + QString(29, u' ') + u" INT NOT NULL,"_s,
                           u"    ID"_s + QString(29, u' ') + u" INT auto_increment NOT NULL,"_s,
                           u"    K2"_s + QString(29, u' ') + u" INT NOT NULL,"_s,
                           u"    N"_s + QString(30, u' ') + u" INT identity(1,1),"_s,
                           u"PRIMARY KEY (ID,K1,K2)"_s, u")"_s, u";"_s}));
    // The inline key stands for the primary key: no ALTER TABLE of its own.
    EXPECT_FALSE(TableCreate(e).join(u'\n').contains(u"ADD PRIMARY KEY"_s));
}

// A table with no physical column cannot be created; instead of a broken
// statement it gets a note, and nothing that refers to it. PostgreSQL takes
// a table without any attribute (and reads one back), so it gets one.
TEST(TableDDLCreate, NoPhysicalColumnWritesNoStatement)
{
    Options options;
    for (const TkrDatabaseType t : kAllTargets) {
        TestModel m(t);
        // Two different cases: this table has no attribute at all, the next one has an attribute
        // that exists only in the logical model. Both carry a definition, so a comment statement
        // for a table that is not created would show up.
        TkrEntityInstance *empty = m.Table(u"EMPTY_T"_s).Definition(u"x"_s).Get();
        TkrEntityInstance *logical = m.Table(u"LOGICAL_T"_s)
                                         .Definition(u"x"_s)
                                         .Col(u"A"_s, u"INTEGER"_s)
                                         .Key()
                                         .ColumnShow(stLogical)
                                         .Get();
        // Only the table without any attribute is created on PostgreSQL, with its comment. The
        // logical-only table gets the note there too, as the common check below demands.
        if (t == dtPostgreSQL)
            EXPECT_EQ(TableCreate(empty), (QStringList{u"CREATE TABLE EMPTY_T"_s, u"("_s, u")"_s, u";"_s,
                                                       u"COMMENT ON TABLE EMPTY_T IS 'x'"_s, u";"_s}));
        else
            EXPECT_EQ(TableCreate(empty),
                      QStringList{u"-- テーブル EMPTY_T には物理カラムがないため、DDL を出力しません。"_s})
                << qPrintable(ddlt::TargetFileName(t));
        EXPECT_EQ(TableCreate(logical),
                  QStringList{u"-- テーブル LOGICAL_T には物理カラムがないため、DDL を出力しません。"_s})
            << qPrintable(ddlt::TargetFileName(t));
    }
}

// A name with a line break ended the note's "--" line: the rest of the name ran as SQL.
TEST(TableDDLCreate, ANoteOfATableWithoutColumnsHoldsItsNameInTheComment)
{
    Options options;
    for (const TkrDatabaseType t : kAllTargets) {
        TestModel m(t);
        // The name holds a line break, a semicolon and a block comment, each of which could end
        // the note or change its meaning when the script is run.
        TkrEntityInstance *e = m.Table(u"NOCOL\nDROP TABLE victim; /* x */"_s)
                                   .Col(u"A"_s, u"INTEGER"_s)
                                   .Key()
                                   .ColumnShow(stLogical)
                                   .Get();
        const QStringList lines = TableCreate(e);
        // ASSERT is needed here because first() below must not be called on an empty list.
        ASSERT_EQ(lines.size(), 1) << qPrintable(ddlt::TargetFileName(t));
        EXPECT_TRUE(lines.first().startsWith(u"-- "_s));
        EXPECT_FALSE(lines.first().contains(u'\n')) << lines.first().toStdString();
        EXPECT_FALSE(lines.first().contains(u"*/"_s)) << lines.first().toStdString();
        // The line break turns into a single blank and the rest of the name stays readable within
        // the one comment line.
        EXPECT_TRUE(lines.first().contains(u"NOCOL DROP TABLE victim;"_s)) << lines.first().toStdString();
    }
}

TEST(TableDDLCreate, NullableColumns)
{
    Options options;
    for (const TkrDatabaseType t : kAllTargets) {
        TestModel m(t);
        TkrEntityInstance *e = m.Table(u"T"_s).Col(u"A"_s, u"INTEGER"_s).Get();
        // The two SQL Server targets state NULL in so many words for a nullable column; the others
        // leave the type as the last word.
        const bool sqlServer = t == dtSQLServer || t == dtSQLAzure;
        EXPECT_EQ(TableCreate(e).value(2),
                  u"    A"_s + QString(30, u' ') + (sqlServer ? u" INTEGER NULL"_s : u" INTEGER"_s))
            << qPrintable(ddlt::TargetFileName(t));
    }
}

// Codes reach a check constraint as numbers only on numeric columns and only
// when they are numbers; everything else is a string literal.
TEST(TableDDLCreate, CodeListLiterals)
{
    Options options;
    struct Case
    {
        QString type;
        QStringList codes;
        QString rule;
        QString check; // empty: no check statement
    };
    // The text "1,5" is not a number and becomes a literal, and the quote in O'Brien is doubled.
    // The type name is compared with its case, so "number" does not count as numeric and its code
    // 1 is quoted. A rule that already equals the code list is written once, while any other rule
    // is joined to the list with AND.
    const Case cases[] = {
        {u"NUMBER"_s, {u"1"_s, u"2"_s}, QString(), u"    ADD(CHECK (A IN (1,2)))"_s},
        {u"VARCHAR2"_s, {u"1"_s, u"2"_s}, QString(), u"    ADD(CHECK (A IN ('1','2')))"_s},
        {u"NUMBER"_s, {u"0"_s, u"-2.5"_s, u"1e3"_s}, QString(), u"    ADD(CHECK (A IN (0,-2.5,1e3)))"_s},
        {u"NUMBER"_s,
         {u"abc"_s, u"O'Brien"_s, u"1,5"_s},
         QString(),
         u"    ADD(CHECK (A IN ('abc','O''Brien','1,5')))"_s},
        {u"number"_s, {u"1"_s}, QString(), u"    ADD(CHECK (A IN ('1')))"_s},
        {u"NUMBER"_s, {u"1"_s, u"2"_s}, u"@ IN (1,2)"_s, u"    ADD(CHECK (A IN (1,2)))"_s},
        {u"NUMBER"_s,
         {u"1"_s, u"2"_s},
         u"@ BETWEEN 1 AND @"_s,
         u"    ADD(CHECK (A BETWEEN 1 AND A AND A IN (1,2)))"_s},
        {u"NUMBER"_s, {}, QString(), QString()},
    };
    for (const Case &c : cases) {
        TestModel m(dtOracle);
        auto b = m.Table(u"T"_s).Col(u"A"_s, c.type, 5).Rule(c.rule);
        b.Last()->SetCodeDefine(CodeSet(m, c.codes, c.codes));
        const QStringList S = TableCreate(b.Get());
        // The table has no key, index or foreign key, so an ALTER TABLE entry can only come from
        // the check. The statement takes two entries, and the ADD line compared below is the one
        // after the match.
        const qsizetype at = S.indexOf(u"ALTER TABLE T"_s);
        if (c.check.isEmpty()) {
            EXPECT_EQ(at, -1) << qPrintable(c.codes.join(u' '));
            continue;
        }
        ASSERT_GE(at, 0) << qPrintable(c.codes.join(u' '));
        EXPECT_EQ(S.value(at + 1), c.check);
    }
}

TEST(TableDDLCreate, RulePlaceholderIsCaseSensitiveAndAnyText)
{
    Options options;
    // This has to follow the Options object, which sets the placeholder to "@". Both "#col" in the
    // rule are replaced, while "#COL" differs in case and stays as text.
    gOption.RepStrChk = u"#col"_s;
    TestModel m(dtPostgreSQL);
    TkrEntityInstance *e =
        m.Table(u"T"_s).Col(u"A"_s, u"integer"_s).Rule(u"#col > 0 AND #col < 9 OR #COL = 1"_s).Get();
    const QStringList S = TableCreate(e);
    EXPECT_TRUE(S.contains(u"    ADD CHECK (A > 0 AND A < 9 OR #COL = 1)"_s)) << qPrintable(S.join(u'\n'));
}

// The placeholder stands for the column only outside literals and quoted
// names: a rule that tests for a literal '@' keeps it.
TEST(TableDDLCreate, RulePlaceholderLeavesLiteralsAndQuotedNames)
{
    Options options;
    // The second rule holds a doubled quote, which does not end its literal, so the @ after it is
    // kept. In the third the backslash is an ordinary character for PostgreSQL and the literal
    // ends right after it. Taken as an escape, it would swap inside and outside for the rest of
    // the rule and the wrong @ would be replaced.
    const struct
    {
        TkrDatabaseType db;
        QString rule;
        QString check;
    } cases[] = {
        {dtPostgreSQL, u"position('@' in @) > 1"_s, u"position('@' in A) > 1"_s},
        {dtPostgreSQL, u"@ <> 'it''s @' AND \"@x\" > 0"_s, u"A <> 'it''s @' AND \"@x\" > 0"_s},
        {dtPostgreSQL, u"@ LIKE 'C:\\' OR @ = '@'"_s, u"A LIKE 'C:\\' OR A = '@'"_s},
    };
    for (const auto &c : cases) {
        TestModel m(c.db);
        TkrEntityInstance *e = m.Table(u"T"_s).Col(u"A"_s, u"integer"_s).Rule(c.rule).Get();
        const QString S = TableCreate(e).join(u'\n');
        EXPECT_TRUE(S.contains(u"CHECK ("_s + c.check + u')')) << qPrintable(S);
    }
}

// HiRDB constraints follow a line holding only ",": earlier entries of the
// list, even those holding line breaks, stay as they were.
TEST(TableDDLCreate, HiRDBInlineLinesLeaveEarlierEntries)
{
    Options options;
    TestModel m(dtHiRDB);
    TkrEntityInstance *e = m.Table(u"T"_s).Col(u"A"_s, u"INTEGER"_s).Key().Rule(u"@ > 0"_s).Get();
    // The earlier entry holds a line break of its own, so code that joined the list and split it
    // again would turn it into two.
    QStringList S{u"-- one\r\n-- two"_s};
    e->GetSQLCreate(S);
    // The last column has no comma, since each constraint brings its own separator line before it.
    // The rule has no name here and gets one built from table and column, CK_T_A.
    EXPECT_EQ(S.mid(0, 9),
              (QStringList{u"-- one\r\n-- two"_s, u"CREATE TABLE T"_s, u"("_s,
                           u"    A"_s + QString(30, u' ') + u" INTEGER NOT NULL"_s, u","_s,
                           u"PRIMARY KEY (A)"_s, u","_s, u"CONSTRAINT CK_T_A CHECK (A > 0)"_s, u")"_s}));
}

// HiRDB takes its table rules inside the table: a rule without a name is
// still written, as a check the server names; a blank rule is not.
TEST(TableDDLCreate, HiRDBTableRulesNamedAndUnnamed)
{
    Options options;
    TestModel m(dtHiRDB);
    TkrEntityInstance *e = m.Table(u"T"_s)
                               .Col(u"A"_s, u"INTEGER"_s)
                               .Col(u"B"_s, u"INTEGER"_s)
                               .Check(u"CK_AB"_s, u"A < B"_s)
                               .Check(QString(), u"A >= 0"_s)
                               .Check(u"  "_s, u"B >= 0"_s)
                               .Check(QString(), u"  "_s)
                               .Get();
    // The name of blanks only counts as no name, so B >= 0 is written without CONSTRAINT. The
    // check with the blank rule leaves no trace, not even a separator line; a stray "," would make
    // the statement invalid.
    EXPECT_EQ(CreateStatement(e),
              (QStringList{u"CREATE TABLE T"_s, u"("_s, u"    A"_s + QString(30, u' ') + u" INTEGER,"_s,
                           u"    B"_s + QString(30, u' ') + u" INTEGER"_s, u","_s,
                           u"CONSTRAINT CK_AB CHECK (A < B)"_s, u","_s, u"CHECK (A >= 0)"_s, u","_s,
                           u"CHECK (B >= 0)"_s, u")"_s, u"/"_s}));
}

// Check names that begin and end with a quote but are no one quoted name
// go through the quoting of every name on every target: none ends early and
// lets the rest of the name run as statements. One quoted name typed with
// its quotes stays as typed.
TEST(TableDDLCreate, CheckNamesAreOneNameOnEveryTarget)
{
    Options options;
    // All three start and end with a quote character, so a test of the first and last character
    // alone would take them for finished names. In the third, "" stands for one quote within the
    // name, and the next quote closes it before x.
    const QString hostile[] = {u"\"a\" CHECK (1=1); DROP TABLE victim; --\""_s,
                               u"[a] CHECK (1=1); DROP TABLE victim; --]"_s, u"\"a\"\"\" x\""_s};
    for (const TkrDatabaseType type : kAllTargets) {
        if (type == dtSymfoware) // writes no checks
            continue;
        for (const QString &name : hostile) {
            TestModel m(type);
            auto b = m.Table(u"T"_s).Col(u"A"_s, u"INTEGER"_s).Check(name, u"A > 0"_s);
            // On these targets the rule of a column is given the same name as well, so the clause
            // has to appear twice: once for the table check and once for the column.
            const bool columnNames = type != dtHiRDB && type != dtMySQL;
            if (columnNames) {
                b.Rule(u"@ > 1"_s);
                b.Last()->SetRuleName(name);
            }
            const QString text = TableCreate(b.Get()).join(u'\n');
            // The expected clause is built with DQuoteFor itself. The test therefore pins that
            // checks use the common quoting, not what that quoting looks like.
            const QString clause = u"CONSTRAINT "_s + DQuoteFor(name, type, true) + u" CHECK ("_s;
            EXPECT_EQ(text.count(clause), columnNames ? 2 : 1)
                << int(type) << " " << name.toStdString() << "\n"
                << text.toStdString();
        }
        TestModel m(type);
        auto b = m.Table(u"T"_s).Col(u"A"_s, u"INTEGER"_s).Check(u"\"Ck A\""_s, u"A > 0"_s);
        // MySQL is left out because it quotes names with backticks, so the double quotes there do
        // not mark an already quoted name.
        if (type != dtMySQL)
            EXPECT_TRUE(TableCreate(b.Get()).join(u'\n').contains(u"CONSTRAINT \"Ck A\" CHECK"_s)) << int(type);
    }
}

// HiRDB foreign keys inside the table: a self reference, a relation whose
// child column is logical-only and a relation to a unique key.
TEST(TableDDLCreate, HiRDBForeignKeys)
{
    Options options;
    TestModel m(dtHiRDB);
    auto parent = m.Table(u"P"_s).Col(u"P_ID"_s, u"INTEGER"_s).Key().Col(u"CODE"_s, u"CHAR"_s, 4).NotNull();
    // The unique key stands beside the primary key P_ID as a second possible target. The clause
    // expected below still uses P_ID.
    parent.Index(u"UK_P_CODE"_s, {u"CODE"_s}, itUniqueK);
    TkrEntityInstance *p = parent.Get();
    TkrEntityInstance *c = m.Table(u"C"_s).Col(u"C_ID"_s, u"INTEGER"_s).Key().Get();
    TkrEntityInstance *hidden = m.Table(u"H"_s).Col(u"H_ID"_s, u"INTEGER"_s).Key().Get();
    m.Relate(p, c, rtNonIdentifying, u"FK_C_P"_s, raCascade);
    m.Relate(c, c, rtNonIdentifying, u"FK_C_C"_s);
    m.Relate(p, hidden, rtNonIdentifying, u"FK_H_P"_s);
    // This comes after Relate, which is what gives the child its P_ID column. Making that column
    // logical-only takes away the one column the foreign key could name.
    ddlt::EntityBuilder hb = TestModel::Edit(hidden);
    hb.Attr(u"P_ID"_s)->SetColumnType(stLogical);

    QStringList S = CreateStatement(c);
    EXPECT_TRUE(S.contains(u"CONSTRAINT FK_C_P FOREIGN KEY(P_ID) REFERENCES P ON DELETE CASCADE"_s))
        << qPrintable(S.join(u'\n'));
    // A key to the table itself must not stand inside its own CREATE TABLE.
    EXPECT_FALSE(S.join(u'\n').contains(u"FK_C_C"_s));
    S = CreateStatement(hidden);
    EXPECT_FALSE(S.join(u'\n').contains(u"FOREIGN KEY"_s)) << qPrintable(S.join(u'\n'));

    // The option is read when the statement is written, so the same entity loses its foreign key
    // without being rebuilt.
    m.Options().ShowFK = false;
    EXPECT_FALSE(CreateStatement(c).join(u'\n').contains(u"FOREIGN KEY"_s));
}

TEST(TableDDLCreate, SymfowareUniqueConstraintsLeaveLogicalColumnsOut)
{
    Options options;
    TestModel m(dtSymfoware);
    TkrEntityInstance *e = m.Table(u"T"_s)
                               .Col(u"A"_s, u"INTEGER"_s)
                               .Col(u"B"_s, u"INTEGER"_s)
                               .ColumnShow(stLogical)
                               .Index(u"UC_AB"_s, {u"A"_s, u"B"_s}, itUniqueC)
                               .Index(u"UC_B"_s, {u"B"_s}, itUniqueC)
                               .Get();
    // UC_AB shrinks to its one physical column and becomes UNIQUE (A). UC_B has none left and is
    // dropped together with its separator line, since an empty UNIQUE () would not parse.
    EXPECT_EQ(CreateStatement(e),
              (QStringList{u"CREATE TABLE T"_s, u"("_s, u"    A"_s + QString(30, u' ') + u" INTEGER"_s,
                           u","_s, u"UNIQUE (A)"_s, u")"_s, u";"_s}));
}

TEST(TableDDLCreate, OracleInMemoryOnlyFrom12102AndOnlyPhysicalColumns)
{
    Options options;
    TestModel m(dtOracle);
    TkrEntityInstance *e =
        m.Table(u"T"_s).Col(u"A"_s, u"NUMBER"_s).Col(u"B"_s, u"NUMBER"_s).ColumnShow(stLogical).Get();
    e->InMemory().SetUsedTbl(true);
    e->InMemory().SetUsedCol(true);
    // With these four left unspecified the clause is the bare word INMEMORY, so the comparison
    // depends only on the two switches above and the version.
    e->InMemory().SetComp(InMemoryNotSpecified());
    e->InMemory().SetPriority(InMemoryNotSpecified());
    e->InMemory().SetDistribute(InMemoryNotSpecified());
    e->InMemory().SetDuplicate(InMemoryNotSpecified());
    // DBVersionEx is the finer version number: 12010002 writes the clause and 12010001, one less,
    // does not. Column A was not chosen for in-memory use and is listed under NO INMEMORY; B is
    // logical-only and is not listed at all.
    m.Options().DBVersionEx = 12010002;
    EXPECT_EQ(CreateStatement(e).mid(3), (QStringList{u")"_s, u"INMEMORY"_s, u"NO INMEMORY(A)"_s, u"/"_s}));
    m.Options().DBVersionEx = 12010001;
    EXPECT_EQ(CreateStatement(e).mid(3), (QStringList{u")"_s, u"/"_s}));
}

TEST(TableDDLCreate, MySQLEngine)
{
    Options options;
    TestModel m(dtMySQL);
    TkrEntityInstance *e = m.Table(u"T"_s).Col(u"A"_s, u"INT"_s).Get();
    e->SetEngine(u"InnoDB"_s);
    // The engine stands after the closing bracket and before the terminator. The slice skips the
    // head line, the "(" and the single column.
    EXPECT_EQ(CreateStatement(e).mid(3), (QStringList{u")"_s, u"ENGINE=InnoDB"_s, u";"_s}));
}

// The primary key's statement comes after every other key and index,
// whatever the order of the list; an index without a physical column is
// left out.
TEST(TableDDLCreate, PrimaryKeyAfterOtherIndexes)
{
    Options options;
    TestModel m(dtPostgreSQL);
    TkrEntityInstance *e = m.Table(u"T"_s)
                               .Col(u"A"_s, u"integer"_s)
                               .Key()
                               .Col(u"B"_s, u"integer"_s)
                               .Col(u"L"_s, u"integer"_s)
                               .ColumnShow(stLogical)
                               .Index(u"IX_B"_s, {u"B"_s})
                               .Index(u"IX_L"_s, {u"L"_s})
                               .Get();
    const QString text = TableCreate(e).join(u'\n');
    const qsizetype ix = text.indexOf(u"IX_B"_s);
    const qsizetype pk = text.indexOf(u"PRIMARY KEY"_s);
    // IX_B must be found first: with -1 for a missing index, any position of the primary key would
    // pass the comparison below.
    ASSERT_GE(ix, 0);
    EXPECT_GT(pk, ix) << qPrintable(text);
    EXPECT_FALSE(text.contains(u"IX_L"_s));
}

// Azure SQL Database models write no comment statements, whatever else the
// process has seen.
TEST(TableDDLCreate, AzureWritesNoComments)
{
    Options options;
    TestModel m(dtSQLAzure);
    TkrEntityInstance *e = m.Table(u"T"_s).Definition(u"表"_s).Col(u"A"_s, u"int"_s).Comment(u"列"_s).Get();
    EXPECT_FALSE(TableCreate(e).join(u'\n').contains(u"sp_addextendedproperty"_s));
    // The counterpart with the same table on SQL Server does write its comments, so the check on
    // Azure cannot pass merely because the table had none. Both models are alive at once, which
    // also shows that the target is taken from the model.
    TestModel s(dtSQLServer);
    TkrEntityInstance *f = s.Table(u"T"_s).Definition(u"表"_s).Col(u"A"_s, u"int"_s).Comment(u"列"_s).Get();
    EXPECT_TRUE(TableCreate(f).join(u'\n').contains(u"sp_addextendedproperty"_s));
}

TEST(TableDDLComment, SQLServerOwnerLevelAndSchema)
{
    Options options;
    struct Case
    {
        int version;
        bool showSchema;
        QString schema;
        QString expected;
    };
    // Version 8 names the owner level 'user', version 9 'schema'. The schema name falls back to
    // dbo both when the option hides the schema and when the table has none.
    const Case cases[] = {
        {8, true, u"sales"_s,
         u"exec sp_addextendedproperty 'MS_Description', N'表', 'user', N'sales', 'table', N'T'"_s},
        {9, true, u"sales"_s,
         u"exec sp_addextendedproperty 'MS_Description', N'表', 'schema', N'sales', 'table', N'T'"_s},
        {9, false, u"sales"_s,
         u"exec sp_addextendedproperty 'MS_Description', N'表', 'schema', N'dbo', 'table', N'T'"_s},
        {9, true, QString(),
         u"exec sp_addextendedproperty 'MS_Description', N'表', 'schema', N'dbo', 'table', N'T'"_s},
    };
    for (const Case &c : cases) {
        TestModel m(dtSQLServer);
        m.Options().DBVersion = c.version;
        m.Options().ShowSchema = c.showSchema;
        TkrEntityInstance *e = m.Table(u"T"_s).Schema(c.schema).Definition(u"表"_s).Get();
        QStringList S;
        e->GetSQLTABComment(S, false);
        EXPECT_EQ(S, (QStringList{c.expected, u"go"_s})) << c.version << c.showSchema;
    }
}

// The golden files show a line break inside a literal as a line end; the
// statement itself carries CR LF inside the one entry.
TEST(TableDDLComment, LineBreakStaysInsideOneEntry)
{
    Options options;
    TestModel m(dtOracle);
    m.Options().TabCommentType = ctBothCR;
    TkrEntityInstance *e = m.Table(u"T"_s, u"表"_s).Definition(u"説明"_s).Get();
    QStringList S;
    e->GetSQLTABComment(S, false);
    // Logical name and definition are joined by CR LF in one entry. Splitting it would break the
    // count of entries for every caller that treats an entry as a unit.
    EXPECT_EQ(S, (QStringList{u"COMMENT ON TABLE T IS '表\r\n説明'"_s, u"/"_s}));
}

// MySQL reads a backslash in a literal as an escape: a trailing one would
// swallow the closing quote.
TEST(TableDDLComment, MySQLLiteralKeepsBackslashes)
{
    Options options;
    TestModel m(dtMySQL);
    m.Options().ColCommentType = ctLogicalName;
    auto b = m.Table(u"T"_s).Definition(u"C:\\"_s).Col(u"A"_s, u"INT"_s, 0, 0, u"dir\\"_s);
    m.Options().TabCommentType = ctDefinition;
    QStringList S;
    b->GetSQLTABComment(S, false);
    b->GetSQLColComment(b.Last(), S, false, false, false);
    EXPECT_EQ(S, (QStringList{u"ALTER TABLE T COMMENT = 'C:\\\\'"_s, u";"_s,
                              u"ALTER TABLE T MODIFY A INT COMMENT 'dir\\\\'"_s, u";"_s}));
}

// sqlcmd and SQL*Plus read a line as their own command inside a literal
// too: a comment holding such a line is written so that no line of the
// statement starts inside a literal, its text kept whole.
TEST(TableDDLComment, ALineTheClientReadsAsItsCommandNeverStartsALine)
{
    Options options;
    struct Case
    {
        TkrDatabaseType type;
        QString table, column;
        QStringList expected;
    };
    // T-SQL takes no expression as a procedure argument, so the text is first put together in a
    // variable, which has to be declared again after each go because it ends with the batch.
    // Oracle's COMMENT takes only a literal, hence EXECUTE IMMEDIATE in a block. There quotes are
    // doubled twice: it's becomes it''s for the COMMENT and it''''s in the outer literal.
    const Case cases[] = {
        {dtSQLServer, u"x'y\r\ngo\r\n:!! touch f"_s, u"a\nexit(select 1)\rb"_s,
         {u"DECLARE @kr_comment sql_variant"_s,
          u"SET @kr_comment = N'x''y' + NCHAR(13) + NCHAR(10) + N'go' + NCHAR(13) + NCHAR(10) + N':!! touch f'"_s,
          u"exec sp_addextendedproperty 'MS_Description', @kr_comment, 'schema', N'dbo', 'table', N'T'"_s, u"go"_s,
          u"DECLARE @kr_comment sql_variant"_s,
          u"SET @kr_comment = N'a' + NCHAR(10) + N'exit(select 1)' + NCHAR(13) + N'b'"_s,
          u"exec sp_addextendedproperty 'MS_Description', @kr_comment, 'schema', N'dbo', 'table', N'T', "
          u"'column', N'A'"_s,
          u"go"_s}},
        {dtOracle, u"it's\n/\nend"_s, u"\r\n#host touch f\r\n."_s,
         {u"BEGIN"_s, u"EXECUTE IMMEDIATE 'COMMENT ON TABLE T IS ''it''''s' || CHR(10) || '/' || CHR(10) || 'end''';"_s,
          u"END;"_s, u"/"_s, u"BEGIN"_s,
          u"EXECUTE IMMEDIATE 'COMMENT ON COLUMN T.A IS ''' || CHR(13) || CHR(10) || '#host touch f' || CHR(13) || "
          u"CHR(10) || '.''';"_s,
          u"END;"_s, u"/"_s}},
        // A line break alone keeps the one literal.
        {dtOracle, u"a\r\nb"_s, u"c"_s,
         {u"COMMENT ON TABLE T IS 'a\r\nb'"_s, u"/"_s, u"COMMENT ON COLUMN T.A IS 'c'"_s, u"/"_s}},
    };
    for (const Case &c : cases) {
        TestModel m(c.type);
        m.Options().TabCommentType = ctDefinition;
        m.Options().ColCommentType = ctDefinition;
        auto b = m.Table(u"T"_s).Definition(c.table).Col(u"A"_s, u"int"_s);
        b.Last()->SetDefinition(c.column);
        QStringList S;
        b->GetSQLTABComment(S, false);
        b->GetSQLColComment(b.Last(), S, false, false, false);
        EXPECT_EQ(S, c.expected) << int(c.type);
        // Besides the exact texts, each entry is tested for lines the client would take as its own
        // command. The terminator entries are exempt, since "go" and "/" are meant to be read that
        // way.
        for (const QString &entry : S)
            EXPECT_FALSE(entry != GetTerminator(c.type) && HoldsClientCommandLine(entry, c.type))
                << entry.toStdString();
    }
}

} // namespace
