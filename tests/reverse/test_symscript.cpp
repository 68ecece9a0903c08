// Symfoware statements of the DDL script import, one grammar rule per case
// with the smallest statement that shows it; tables and indexes keep their
// database spaces.

#include <gtest/gtest.h>

#include "common/kroption.h"
#include "reverse/dialectcases.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

// Supplies the text for an object's database space in the dump, as in "S EMP dbsp=DBSP1". An
// object without a space gives an empty string, and the expected dumps have no S row for it.
QString SymStorage(const QString &owner, const TkrStorage &s)
{
    return s.DBSP().isEmpty() ? QString() : owner + u" dbsp=" + s.DBSP();
}

// Fixes the database type and passes SymStorage, so each case also compares database spaces and
// has to list them in its expected rows.
void SymRunCases(std::initializer_list<scripttest::Case> cases)
{
    scripttest::RunCases(dtSymfoware, cases, SymStorage);
}

// The tests read global options, so these are set anew before each test. The guard is a member: it
// is constructed before SetUp changes gOption and destroyed after the test body has run.
class SymScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scripts in these tests end their statements with a semicolon, so the delimiter must
        // be set to it.
        gOption.SfwDelimiter = u";"_s;
        gOption.PKeyType = 0;
        gOption.PKeyValue = u"PK_"_s;
    }
    ddlt::OptionGuard guard;
};

// Shared start of many cases. Both keys are left without a name so that a later DSO can give them
// one, and the final newline lets a case append its next statement directly.
const QString kEmp =
    u"CREATE TABLE S1.EMP (\n  ID INTEGER NOT NULL,\n  CODE CHAR(3),\n  NAME CHAR VARYING(20),\n"
    u"  PRIMARY KEY (ID),\n  UNIQUE (CODE)\n) ON DBSP1;\n"_s;
// Rows by index: 0 is the table, 1 the primary key, 2 the unique constraint. Cases replace a
// single row that way. The S row is left out because index rows have to come before it.
const QStringList kEmpModel = {u"T S1.EMP: ID INTEGER NN; CODE CHAR(3,0); NAME CHAR VARYING(20,0)"_s,
                               u"  PK /主キー(ID)"_s, u"  UC (CODE)"_s};

TEST_F(SymScriptTest, CreateTable)
{
    // A few rows need reading with care. BLOB(10M) is 10 * 1024 * 1024 = 10485760, and the unit
    // must be consumed or the column ID after it would be lost. A length without a scale is shown
    // with 0, so CHAR(3) is CHAR(3,0). A doubled quote stands for one, and a column in the primary
    // key becomes NOT NULL even if the script does not say so.
    SymRunCases({
        {"schema, columns, keys and the database space", kEmp,
         kEmpModel + QStringList{u"S EMP dbsp=DBSP1"_s}},
        {"several-word types as written",
         u"CREATE TABLE T (A DOUBLE PRECISION, B CHARACTER VARYING(10), C NATIONAL CHARACTER VARYING(10),\n"
         u"  D NCHAR VARYING(5), E INTERVAL DAY, F CHARACTER(2), G VARCHAR(4));"_s,
         {u"T T: A DOUBLE PRECISION; B CHARACTER VARYING(10,0); C NATIONAL CHARACTER VARYING(10,0); "
          u"D NCHAR VARYING(5,0); E INTERVAL DAY; F CHARACTER(2,0); G VARCHAR(4,0)"_s}},
        {"LOB size with a unit, later columns read",
         u"CREATE TABLE T (DATA BLOB(10M), ID INTEGER);"_s,
         {u"T T: DATA BLOB(10485760,0); ID INTEGER"_s}},
        {"default and NOT NULL",
         u"CREATE TABLE T (A DECIMAL(10,2) DEFAULT 0 NOT NULL);"_s,
         {u"T T: A DECIMAL(10,2) NN D=0"_s}},
        {"a column's comment names it by the model's options",
         u"CREATE TABLE T (NAME CHAR(20) COMMENT 'Name''s', ID INTEGER);"_s,
         {u"T T: NAME CHAR(20,0) C=Name's; ID INTEGER"_s}},
        {"CONSTRAINT PRIMARY KEY is a key",
         u"CREATE TABLE T (A INTEGER, CONSTRAINT PK PRIMARY KEY (A));"_s,
         {u"T T: A INTEGER NN"_s, u"  PK PK/PK(A)"_s}},
    });
}

// The same kind of comment is used differently for tables and columns, depending on the options
// set here.
TEST_F(SymScriptTest, ColumnCommentsByTheModelOptions)
{
    TestModel m(dtSymfoware);
    m.Options().AttrNameType = ntComment;
    // The column comment is split at its line break: "Name's" becomes the name and "full name" the
    // definition. With dtComment, the table's "Employee" serves whole as both.
    m.Options().AttrDefType = dtCommentCR;
    m.Options().EntityNameType = ntComment;
    m.Options().EntityDefType = dtComment;
    // Starts at -1, so the 0 expected below can only come from the import.
    int errors = -1;
    QStringList log;
    const QStringList d = scripttest::ImportDump(
        dtSymfoware,
        u"CREATE TABLE S1.EMP (ID INTEGER, NAME CHAR(20) COMMENT 'Name''s\nfull name');\n"
        u"ALTER TABLE S1.EMP COMMENT 'Employee';\n"
        u"CREATE VIEW S1.V (A) COMMENT 'ビュー' AS SELECT ID FROM S1.EMP;"_s,
        m, {}, &errors, &log);
    EXPECT_EQ(errors, 0) << scripttest::Text(log);
    EXPECT_EQ(
        scripttest::Text(d),
        scripttest::Text({u"T S1.EMP/Employee C=Employee: ID INTEGER; NAME/Name's CHAR(20,0) C=full name"_s,
                          u"V S1.V [A] SELECT ID FROM S1.EMP  C=ビュー"_s}));
    // The dump row of a view shows its comment but not this name, so it is checked separately.
    EXPECT_EQ(m->Views()[0]->Name(), u"ビュー"_s);
}

// A DSO is matched by its table and columns: over ID it names the primary key, over CODE the
// unique constraint, and over any other list it makes a new index. A DSI then finds the DSO by
// name and gives that key or index its space.
TEST_F(SymScriptTest, DsoNamesKeysAndIndexesAndDsiPlacesThem)
{
    // %1 is the DSO's name, %2 whatever stands between table and column list (nothing, or KEY),
    // and %3 the columns.
    const QString dso = u"CREATE DSO %1\nINDEX ON S1.EMP%2(%3)\nTYPE BTREE(PAGESIZE1(8), PAGESIZE2(8));\n"_s;
    // The list NAME, CODE contains the unique column but is not the same list, so it makes an
    // index. The DSI refers to emp_pk in lower case and still places EMP_PK on DBSP2, while the
    // table itself stays on DBSP1.
    SymRunCases({
        {"DSO over the key's columns names the key",
         kEmp + dso.arg(u"EMP_PK"_s, QString(), u"ID"_s),
         {kEmpModel[0], u"  PK EMP_PK/EMP_PK(ID)"_s, kEmpModel[2], u"S EMP dbsp=DBSP1"_s}},
        {"with KEY before the list",
         kEmp + dso.arg(u"EMP_PK"_s, u" KEY "_s, u"ID"_s),
         {kEmpModel[0], u"  PK EMP_PK/EMP_PK(ID)"_s, kEmpModel[2], u"S EMP dbsp=DBSP1"_s}},
        {"DSO over a unique constraint's columns names it",
         kEmp + dso.arg(u"EMP_UQ"_s, QString(), u"CODE"_s),
         {kEmpModel[0], kEmpModel[1], u"  UC EMP_UQ(CODE)"_s, u"S EMP dbsp=DBSP1"_s}},
        {"DSO over other columns makes an index", kEmp + dso.arg(u"EMP_IX"_s, QString(), u"NAME, CODE"_s),
         kEmpModel + QStringList{u"  IX EMP_IX(NAME,CODE)"_s, u"S EMP dbsp=DBSP1"_s}},
        {"DSI gives the index its space; the DSO's name in any case",
         kEmp + dso.arg(u"EMP_PK"_s, QString(), u"ID"_s) +
             u"CREATE DSI EMP_PK_DSI INDEX DSO emp_pk\nALLOCATE BASE ON DBSP2 SIZE 30720K,\nINDEX ON DBSP2 SIZE 1024K;"_s,
         {kEmpModel[0], u"  PK EMP_PK/EMP_PK(ID)"_s, kEmpModel[2], u"S EMP dbsp=DBSP1"_s,
          u"S EMP.EMP_PK dbsp=DBSP2"_s}},
        {"the index form before DSOs", kEmp + u"CREATE INDEX S1.EMP.EMP_IX KEY (NAME) ON DBSP3;"_s,
         kEmpModel +
             QStringList{u"  IX EMP_IX(NAME)"_s, u"S EMP dbsp=DBSP1"_s, u"S EMP.EMP_IX dbsp=DBSP3"_s}},
        {"DSO and DSI of a table's data change nothing",
         kEmp + u"CREATE DSO EMP_DSO FROM S1.EMP TYPE SEQUENTIAL(PAGESIZE(4));\n"
                u"CREATE DSI EMP_DSI TABLE DSO EMP_DSO ALLOCATE DATA ON DBSP1 SIZE 100K;"_s,
         kEmpModel + QStringList{u"S EMP dbsp=DBSP1"_s}},
        {"other statements change nothing",
         kEmp + u"CREATE SCHEMA S2;\nCREATE DBSPACE DBSP9 ALLOCATE FILE /x SIZE 10M;\n"
                u"GRANT SELECT, INSERT ON S1.EMP TO PUBLIC;\nINSERT INTO S1.EMP VALUES (1, 'A', 'B');"_s,
         kEmpModel + QStringList{u"S EMP dbsp=DBSP1"_s}},
    });
}

// Two groups: complete statements that refer to something unknown and must say so, and statements
// cut off in the middle, which must leave the earlier table as it was.
TEST_F(SymScriptTest, BadStatementsFailAndLeaveNothingOfThem)
{
    const QString before = u"CREATE TABLE S1.EMP (ID INTEGER, PRIMARY KEY (ID));"_s;
    scripttest::ExpectFailure(dtSymfoware, before, u"CREATE DSO X INDEX ON S1.NONE (ID) TYPE BTREE;"_s,
                              u"対象テーブルが見つかりませんでした"_s);
    // The table exists and the column does not, so the message has to contain the column's name.
    scripttest::ExpectFailure(dtSymfoware, before, u"CREATE DSO X INDEX ON S1.EMP (NOPE) TYPE BTREE;"_s,
                              u"NOPE"_s);
    // A DSI can only be read after the DSO it belongs to, and no DSO named NONE was made before
    // it.
    scripttest::ExpectFailure(dtSymfoware, before,
                              u"CREATE DSI X INDEX DSO NONE ALLOCATE BASE ON D SIZE 1K;"_s,
                              u"対応するDSOが見つかりませんでした"_s);
    scripttest::ExpectFailure(dtSymfoware, before, u"ALTER TABLE S1.NONE COMMENT 'x';"_s,
                              u"対象テーブルが見つかりませんでした"_s);
    // Each input ends where the grammar still expects something, such as a name, a list, a comment
    // text or a query. The last is a lone opening quote.
    const QString inputs[] = {
        u"CREATE DSO"_s,
        u"CREATE DSO X INDEX"_s,
        u"CREATE DSO X INDEX ON S1.EMP (ID"_s,
        u"CREATE DSI"_s,
        u"CREATE DSI X INDEX DSO"_s,
        u"CREATE INDEX S1.EMP.X KEY"_s,
        u"CREATE TABLE T (A INTEGER) ON"_s,
        u"CREATE TABLE T (A CHAR(1) COMMENT)"_s,
        u"ALTER TABLE S1.EMP COMMENT"_s,
        u"CREATE VIEW V COMMENT 'x' AS"_s,
        u"'"_s,
    };
    // ID is NOT NULL here only because it is the primary key; the statement itself does not say
    // it.
    scripttest::ExpectCutShortKeeps(dtSymfoware, before, inputs,
                                    scripttest::Text({u"T S1.EMP: ID INTEGER NN"_s, u"  PK /主キー(ID)"_s}));
}

// A whole script as the database's tools write it, statements the import
// passes over among them, reads without an error.
TEST_F(SymScriptTest, ShopScriptReadsWhole)
{
    TestModel m(dtSymfoware);
    int errors = -1;
    QStringList log;
    // SymStorage is passed here as well, so the fixture's database spaces are part of the
    // comparison.
    const QStringList d =
        scripttest::ImportFixture(dtSymfoware, u"symfoware_shop.sql"_s, m, SymStorage, &errors, &log);
    EXPECT_EQ(errors, 0) << scripttest::Text(log);
    // The rows are compared in order, with the S rows last. The primary key of ORDERS and
    // UQ_CUSTOMER_CODE have no S row, as neither carries a database space. The doubled quotes in
    // comments and in the default come out as single ones.
    EXPECT_EQ(
        scripttest::Text(d),
        scripttest::Text(
            {u"T SHOP.CUSTOMER C=顧客'の\"一覧\": CUSTOMER_ID INTEGER NN; CODE CHAR(8,0) NN C=コード; NAME NCHAR VARYING(40,0) D=N'未設定' C=氏名 '正式'; CREDIT DECIMAL(10,2) D=0"_s,
             u"  PK PK_CUSTOMER/PK_CUSTOMER(CUSTOMER_ID)"_s, u"  UC UQ_CUSTOMER_CODE(CODE)"_s,
             u"T SHOP.ORDERS: ORDER_ID INTEGER NN; CUSTOMER_ID INTEGER NN; AMOUNT DOUBLE PRECISION; PHOTO BLOB(10485760,0)"_s,
             u"  PK /主キー(ORDER_ID)"_s, u"  IX IX_ORDERS_CUSTOMER(CUSTOMER_ID,ORDER_ID)"_s,
             u"  IX IX_ORDERS_AMOUNT(AMOUNT)"_s,
             u"V SHOP.V_ORDERS [ORDER_ID,NAME] SELECT O.ORDER_ID, C.NAME FROM SHOP.ORDERS O, SHOP.CUSTOMER C\nWHERE O.CUSTOMER_ID = C.CUSTOMER_ID  C=注文一覧"_s,
             u"S CUSTOMER dbsp=DBSP_DATA"_s, u"S CUSTOMER.PK_CUSTOMER dbsp=DBSP_IDX"_s,
             u"S ORDERS dbsp=DBSP_DATA"_s, u"S ORDERS.IX_ORDERS_CUSTOMER dbsp=DBSP_IDX"_s,
             u"S ORDERS.IX_ORDERS_AMOUNT dbsp=DBSP_IDX"_s}));
}

} // namespace
