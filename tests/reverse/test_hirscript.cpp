// HiRDB statements of the DDL script import, one grammar rule per case with
// the smallest statement that shows it; tables and indexes keep their
// storage.

#include <gtest/gtest.h>

#include "common/kroption.h"
#include "reverse/dialectcases.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

// Turns one owner's storage settings into a single "key=value" line that the expected dumps
// compare with. The same function serves tables and indexes: a table gives "T1 rd=RDA01", an index
// "T1.IX1 rd=RDA03 pct=20". An owner with no setting gives an empty string, and the cases then
// expect no S line for it.
QString HirStorage(const QString &owner, const TkrStorage &s)
{
    QStringList f;
    // Empty values are skipped, so an expected line names just the settings its statement made. A
    // value of "0" is not empty and does appear.
    auto add = [&f](const char *key, const QString &v) {
        if (!v.isEmpty())
            f << QLatin1StringView(key) + u'=' + v;
    };
    add("fix", s.HiRFix());
    add("rd", s.HiRRDArea());
    // PCTFREE fills two settings: (10, 20) gives pct=10 use=20, while (30,) gives pct=30 and
    // leaves use out.
    add("pct", s.HiRPct());
    add("use", s.HiRPctUse());
    // SEGMENT REUSE 5 shows up twice, as reuse=Y here and as seg=5 from the next call.
    add("reuse", s.HiRReUse());
    add("seg", s.HiRSegMax());
    // LOCK PAGE reads as 1 and LOCK ROW as 0; LOCK TABLE sets nothing, so no lock key is printed.
    add("lock", s.HiRLock());
    // Keys come out in the order of the calls above, not of the statement: "PCTFREE = 10 IN RDA02"
    // is still expected as "rd=RDA02 pct=10". Reordering the calls breaks the expected strings.
    return f.isEmpty() ? QString() : owner + u' ' + f.join(u' ');
}

void HirRunCases(std::initializer_list<scripttest::Case> cases)
{
    scripttest::RunCases(dtHiRDB, cases, HirStorage);
}

class HirScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must match the "/" line that ends each statement in the scripts below.
        gOption.HiRDelimiter = u"/"_s;
        // With type 1 the value is appended to the table name, so an unnamed key of T1 becomes
        // T1_PK. A key named by CONSTRAINT keeps its own name, as PK1 does.
        gOption.PKeyType = 1;
        gOption.PKeyValue = u"_PK"_s;
    }
    // As a member it is constructed before SetUp changes gOption and destroyed after the test
    // body, so it spans those changes.
    ddlt::OptionGuard guard;
};

TEST_F(HirScriptTest, CreateTableColumnsAndStorage)
{
    // Lengths are expected in expanded form: BLOB(10M) becomes 10 * 1024 * 1024 = 10485760, and a
    // type given a length without a scale shows scale 0, as in CHAR(1,0). Types written without a
    // length show no parentheses.
    HirRunCases({
        {"FIX table",
         u"CREATE FIX TABLE T1 (C1 INTEGER)\n/\nCREATE TABLE T2 (C1 INTEGER)\n/"_s,
         {u"T T1: C1 INTEGER"_s, u"T T2: C1 INTEGER"_s, u"S T1 fix=F"_s}},
        {"a column named FIX stays a column",
         u"CREATE TABLE T1 (FIX CHAR(1))\n/"_s,
         {u"T T1: FIX CHAR(1,0)"_s}},
        {"type, length, scale, NOT NULL, default",
         u"CREATE TABLE T1 (C1 DECIMAL(10,2) NOT NULL DEFAULT 0, C2 MVARCHAR(20) DEFAULT 'a''b')\n/"_s,
         {u"T T1: C1 DECIMAL(10,2) NN D=0; C2 MVARCHAR(20,0) D='a''b'"_s}},
        {"several-word types",
         u"CREATE TABLE T1 (A DOUBLE PRECISION, B INTERVAL YEAR TO DAY, C INTERVAL HOUR TO SECOND, D SMALLFLT)\n/"_s,
         {u"T T1: A DOUBLE PRECISION; B INTERVAL YEAR TO DAY; C INTERVAL HOUR TO SECOND; D SMALLFLT"_s}},
        {"a LOB column's RD area is not the table's",
         u"CREATE TABLE T1 (A BLOB(10M) IN LOBAREA, B INTEGER) IN RDA01\n/"_s,
         {u"T T1: A BLOB(10485760,0); B INTEGER"_s, u"S T1 rd=RDA01"_s}},
        {"storage after the element list",
         u"CREATE TABLE T1 (\n  C1 INTEGER\n) IN RDA01 PCTFREE = (10, 20) SEGMENT REUSE 5 LOCK PAGE\n/"_s,
         {u"T T1: C1 INTEGER"_s, u"S T1 rd=RDA01 pct=10 use=20 reuse=Y seg=5 lock=1"_s}},
        {"PCTFREE of one value, then IN; LOCK ROW",
         u"CREATE TABLE T1 (C1 INTEGER) PCTFREE = 10 IN RDA02 LOCK ROW\n/"_s,
         {u"T T1: C1 INTEGER"_s, u"S T1 rd=RDA02 pct=10 lock=0"_s}},
        {"PCTFREE of two values without parentheses, or with the second left out",
         u"CREATE TABLE T1 (C1 INTEGER) PCTFREE = 10, 20\n/\nCREATE TABLE T2 (C1 INTEGER) PCTFREE = (30,)\n/"_s,
         {u"T T1: C1 INTEGER"_s, u"T T2: C1 INTEGER"_s, u"S T1 pct=10 use=20"_s, u"S T2 pct=30"_s}},
        {"LOCK with another word leaves the lock",
         u"CREATE TABLE T1 (C1 INTEGER) LOCK TABLE\n/"_s,
         {u"T T1: C1 INTEGER"_s}},
        {"a statement ending in ; before its terminator line",
         u"CREATE TABLE T1 (C1 INTEGER) IN RDA01;\n/"_s,
         {u"T T1: C1 INTEGER"_s, u"S T1 rd=RDA01"_s}},
    });
}

TEST_F(HirScriptTest, CreateTableKeysChecksAndForeignKeys)
{
    // Key columns become NN even where the statement doesn't say NOT NULL. A check named
    // CK_T1_PRICE, built from the table and column names, returns as the R= rule of PRICE, while
    // CK1 stays a CK line of the table. The foreign key without a column list pairs PID with P's
    // key ID, and without ON UPDATE it reads upd=none.
    HirRunCases({
        {"column primary key named by the option",
         u"CREATE TABLE T1 (C1 INTEGER, C2 CHAR(10) PRIMARY KEY)\n/"_s,
         {u"T T1: C1 INTEGER; C2 CHAR(10,0) NN"_s, u"  PK T1_PK/T1_PK(C2)"_s}},
        {"primary key as the last element",
         u"CREATE TABLE T1 (C1 INTEGER, C2 INTEGER,\n PRIMARY KEY(C1,C2))\n/"_s,
         {u"T T1: C1 INTEGER NN; C2 INTEGER NN"_s, u"  PK T1_PK/T1_PK(C1,C2)"_s}},
        {"elements after the primary key stay columns",
         u"CREATE TABLE T1 (C1 INTEGER, PRIMARY KEY (C1), C2 INTEGER)\n/"_s,
         {u"T T1: C1 INTEGER NN; C2 INTEGER"_s, u"  PK T1_PK/T1_PK(C1)"_s}},
        {"named primary key",
         u"CREATE TABLE T1 (C1 INTEGER, CONSTRAINT PK1 PRIMARY KEY (C1))\n/"_s,
         {u"T T1: C1 INTEGER NN"_s, u"  PK PK1/PK1(C1)"_s}},
        {"named check is a table rule",
         u"CREATE TABLE T1 (P INTEGER, PRICE INTEGER,\n CONSTRAINT CK1 CHECK (PRICE > 0))\n/"_s,
         {u"T T1: P INTEGER; PRICE INTEGER"_s, u"  CK CK1 PRICE > 0"_s}},
        {"the check a column's rule is written as comes back as its rule",
         u"CREATE TABLE T1 (P INTEGER, PRICE INTEGER,\n CONSTRAINT CK_T1_PRICE CHECK (PRICE > 0 AND P < 9))\n/"_s,
         {u"T T1: P INTEGER; PRICE INTEGER R=PRICE > 0 AND P < 9"_s}},
        {"foreign key without a column list refers to the key",
         u"CREATE TABLE P (ID INTEGER PRIMARY KEY)\n/\n"
         u"CREATE TABLE C (ID INTEGER, PID INTEGER,\n CONSTRAINT FK1 FOREIGN KEY(PID) REFERENCES P ON DELETE CASCADE)\n/"_s,
         {u"T P: ID INTEGER NN"_s, u"  PK P_PK/P_PK(ID)"_s, u"T C: ID INTEGER; PID INTEGER"_s,
          u"R FK1 P->C nonid del=cascade upd=none [PID=ID]"_s}},
        {"ALTER and other statements change nothing",
         u"CREATE TABLE T1 (C1 INTEGER)\n/\nALTER TABLE T1 ADD C2 INTEGER\n/\nGRANT SELECT, INSERT ON T1 TO "
         u"PUBLIC\n/\n"
         u"CREATE SCHEMA\n/\nDROP TABLE T1\n/"_s,
         {u"T T1: C1 INTEGER"_s}},
    });
}

TEST_F(HirScriptTest, IndexViewComment)
{
    // Ends with the terminator line and a line break, so that a case can append its statement
    // directly.
    const QString t1 = u"CREATE TABLE T1 (C1 INTEGER, C2 INTEGER, X INTEGER)\n/\n"_s;
    const QString t1Line = u"T T1: C1 INTEGER; C2 INTEGER; X INTEGER"_s;
    // The desc list has one flag per index column, so (C1 DESC, C2) gives 1,0; an index with no
    // descending column shows no list. A view without a column list takes the names of its
    // selected columns. The blank after the view text is part of the expected string.
    HirRunCases({
        {"unique index with its RD area and PCTFREE",
         t1 + u"CREATE UNIQUE INDEX IX1 ON T1 (C1 DESC, C2) IN RDA03 PCTFREE = 20\n/"_s,
         {t1Line, u"  UK IX1(C1,C2) desc=1,0"_s, u"S T1.IX1 rd=RDA03 pct=20"_s}},
        {"index", t1 + u"CREATE INDEX IX2 ON T1 (X ASC)\n/"_s, {t1Line, u"  IX IX2(X)"_s}},
        {"view with a column list",
         t1 + u"CREATE VIEW V1 (A, B) AS\nSELECT C1, C2 FROM T1\n/"_s,
         {t1Line, u"V V1 [A,B] SELECT C1, C2 FROM T1 "_s}},
        {"view on one line",
         t1 + u"CREATE VIEW V2 AS SELECT X FROM T1\n/"_s,
         {t1Line, u"V V2 [X] SELECT X FROM T1 "_s}},
    });
    // Uses its own model because the options below have to be set before the import. They make a
    // comment serve as both name and definition, which is why 売上 is expected twice on T1's line.
    TestModel m(dtHiRDB);
    m.Options().EntityNameType = ntComment;
    m.Options().EntityDefType = dtComment;
    m.Options().AttrNameType = ntComment;
    m.Options().AttrDefType = dtComment;
    // Starts at a count no import should report, so a value that was never written can't pass the
    // check.
    int errors = -1;
    QStringList log;
    const QStringList d = scripttest::ImportDump(
        dtHiRDB,
        t1 + u"CREATE VIEW V1 AS SELECT C1 FROM T1\n/\nCOMMENT ON TABLE T1 IS '売上'\n/\n"
             u"COMMENT ON COLUMN T1.C1 IS '数量'\n/\nCOMMENT ON TABLE V1 IS 'ビュー'\n/\n"
             u"COMMENT ON COLUMN X.C1 IS 'a'\n/"_s,
        m, {}, &errors, &log);
    // The comment on the table the model lacks fails; the rest is read.
    EXPECT_EQ(errors, 1) << scripttest::Text(log);
    EXPECT_TRUE(log.contains(u"対象テーブルが見つかりませんでした"_s));
    // The failed comment on X leaves no trace, while the comment on V1, written as COMMENT ON
    // TABLE, is expected on the view.
    EXPECT_EQ(scripttest::Text(d),
              scripttest::Text({u"T T1/売上 C=売上: C1/数量 INTEGER C=数量; C2 INTEGER; X INTEGER"_s,
                                u"V V1 [C1] SELECT C1 FROM T1  C=ビュー"_s}));
}

TEST_F(HirScriptTest, BadStatementsFailAndLeaveNothingOfThem)
{
    const QString before = u"CREATE TABLE T1 (C1 INTEGER)\n/"_s;
    scripttest::ExpectFailure(dtHiRDB, before, u"CREATE INDEX IX2 ON MISSING (C1)\n/"_s,
                              u"対象テーブルが見つかりませんでした"_s);
    scripttest::ExpectFailure(dtHiRDB, before, u"CREATE INDEX IX2 ON T1 (C1) PCTFREE = X\n/"_s, u"PCTFREE"_s);
    // The parenthesis is never closed before the terminator line; the column list before it is
    // complete, yet T2 must not remain.
    scripttest::ExpectFailure(dtHiRDB, before, u"CREATE TABLE T2 (C1 INTEGER) PCTFREE = (10, 20\n/"_s,
                              u"失敗"_s);
    // Each input stops inside a statement and has no terminator line. Some stop after a usable
    // part, such as a full column list, and the last one opens a literal that never ends.
    const QString inputs[] = {
        u"CREATE FIX"_s,
        u"CREATE FIX TABLE"_s,
        u"CREATE TABLE T2 (C1"_s,
        u"CREATE TABLE T2 (C1 INTEGER) IN"_s,
        u"CREATE TABLE T2 (C1 INTEGER) PCTFREE ="_s,
        u"CREATE TABLE T2 (C1 INTEGER, PRIMARY KEY ("_s,
        u"CREATE TABLE T2 (C1 INTEGER, CONSTRAINT C CHECK"_s,
        u"CREATE UNIQUE INDEX"_s,
        u"CREATE INDEX I ON T1 (C1) IN"_s,
        u"CREATE VIEW V AS"_s,
        u"COMMENT ON TABLE T1 IS"_s,
        u"'"_s,
    };
    scripttest::ExpectCutShortKeeps(dtHiRDB, before, inputs, std::string("T T1: C1 INTEGER"));
}

// A whole script as the database's tools write it, statements the import
// passes over among them, reads without an error.
TEST_F(HirScriptTest, ShopScriptReadsWhole)
{
    TestModel m(dtHiRDB);
    int errors = -1;
    QStringList log;
    const QStringList d =
        scripttest::ImportFixture(dtHiRDB, u"hirdb_shop.sql"_s, m, HirStorage, &errors, &log);
    // Not fatal on failure, so the dump below is still compared and both results are reported.
    EXPECT_EQ(errors, 0) << scripttest::Text(log);
    // The foreign key is nonid because CUSTOMER_ID is no part of the primary key of ORDERS.
    // Storage lines follow all the tables and views, each index's after that of its table.
    EXPECT_EQ(
        scripttest::Text(d),
        scripttest::Text(
            {u"T CUSTOMER C=顧客'の\"一覧\": CUSTOMER_ID INTEGER NN; CODE CHAR(8,0) NN; NAME MVARCHAR(40,0) NN D='未設定' C=氏名; CREDIT DECIMAL(10,2) D=0 R=CREDIT >= 0"_s,
             u"  PK CUSTOMER_PK/CUSTOMER_PK(CUSTOMER_ID)"_s, u"  UK IX_CUSTOMER_CODE(CODE) desc=1"_s,
             u"T ORDERS: ORDER_ID INTEGER NN; CUSTOMER_ID INTEGER NN; AMOUNT DOUBLE PRECISION; PERIOD INTERVAL YEAR TO DAY; PHOTO BLOB(10485760,0)"_s,
             u"  PK ORDERS_PK/ORDERS_PK(ORDER_ID)"_s, u"  IX IX_ORDERS_CUSTOMER(CUSTOMER_ID,ORDER_ID)"_s,
             u"R FK_ORDER_CUSTOMER CUSTOMER->ORDERS nonid del=cascade upd=none [CUSTOMER_ID=CUSTOMER_ID]"_s,
             u"V V_ORDERS [ORDER_ID,NAME] SELECT O.ORDER_ID, C.NAME FROM ORDERS O, CUSTOMER C\nWHERE O.CUSTOMER_ID = C.CUSTOMER_ID "_s,
             u"S CUSTOMER fix=F rd=RDDATA01 pct=10 use=20 lock=0"_s,
             u"S CUSTOMER.IX_CUSTOMER_CODE rd=RDIDX01 pct=20"_s,
             u"S ORDERS rd=RDDATA02 pct=10 use=30 reuse=Y seg=5 lock=1"_s,
             u"S ORDERS.IX_ORDERS_CUSTOMER rd=RDIDX02"_s}));
}

} // namespace
