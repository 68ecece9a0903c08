/*
 * Checks the helpers that read, clean, split and convert SQL text, largely with tables that pair
 * an input and a database type with the exact result. Much of it turns on one question: where a
 * literal, a quoted name or a comment ends in a given dialect, so similar texts come back for
 * different types with different answers. SplitSQLPieces shows that reading directly, and comment
 * removal, conversion and statement splitting are checked against the same rules. Some helpers
 * edit their argument in place, so those loops work on a copy. The terminator test changes the
 * global gOption and has to put it back.
 */
#include "common/kroption.h"
#include "common/mysqlliteral.h"
#include "common/sqlstatements.h"
#include "common/sqltext.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>

namespace {

// BreakDDLLines inserts this pair, whatever the text around it uses.
const QString CRLF = QStringLiteral("\r\n");

// --- GetTerminator ---

TEST(SqlTextTest, TerminatorPerTypeReadsTheOptionsAtEachCall)
{
    // gOption is shared by the whole program, so a copy is kept and written back below. Without
    // that, later tests in the same run would see these delimiters.
    const TkrOption saved = gOption;
    gOption.Db2Delimiter = QStringLiteral("@");
    gOption.HiRDelimiter = QStringLiteral(";");
    gOption.SfwDelimiter = QStringLiteral("GO");
    // DB2, HiRDB and Symfoware follow the options; the other five have fixed terminators. The
    // upper-case "GO" set for Symfoware cannot be mixed up with the fixed lower-case "go" of SQL
    // Server.
    const struct {
        TkrDatabaseType type;
        QString expected;
    } cases[] = {
        {dtOracle, "/"}, {dtSQLServer, "go"}, {dtPostgreSQL, ";"}, {dtMySQL, ";"},
        {dtDB2, "@"},    {dtSQLAzure, "go"},  {dtHiRDB, ";"},      {dtSymfoware, "GO"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetTerminator(c.type), c.expected) << int(c.type);

    // A changed option has to show at the next call, so the terminator must not be cached.
    gOption.Db2Delimiter = QStringLiteral("!!");
    EXPECT_EQ(GetTerminator(dtDB2), "!!");
    gOption = saved;
    // Compared with the restored option and not with a literal, as the value depends on what the
    // process held before.
    EXPECT_EQ(GetTerminator(dtDB2), gOption.Db2Delimiter);
    // A value outside the known types gives an empty terminator, not a default one.
    EXPECT_TRUE(GetTerminator(TkrDatabaseType(8)).isEmpty());
}

// Reads a newly built TkrOption instead of gOption, so the result does not depend on what other
// tests did to the global.
TEST(SqlTextTest, TerminatorDefaults)
{
    const TkrOption defaults;
    EXPECT_EQ(defaults.Db2Delimiter, ";");
    EXPECT_EQ(defaults.HiRDelimiter, "/");
    EXPECT_EQ(defaults.SfwDelimiter, ";");
}

// --- RemoveScriptComments ---

struct ScriptCase {
    // Printed when a case fails, to tell the rows apart.
    const char *name;
    QStringList in;
    QStringList out;
};

// Blank, REM and REMARK lines are dropped only at the two ends of the list. Between them the
// number of lines stays the same, and a line that was all comment becomes empty.
TEST(SqlTextTest, RemoveScriptComments)
{
    const ScriptCase cases[] = {
        {"example with edges, line and block comments",
         {"", "REM x", "CREATE TABLE T (A INT) -- note", "/* a", "b */ ;", "REMARK"},
         {"CREATE TABLE T (A INT) ", "", " ;"}},
        {"edge lines: rem, REMARK with tab, blanks",
         {"  rem note", "\tREMARK\tx", "   ", "A", "REM", "\r\n"},
         {"A"}},
        {"REMARKS and REMOVE stop the removal",
         {"REMARKS", "A", "REMOVE x"},
         {"REMARKS", "A", "REMOVE x"}},
        {"REM in the middle stays", {"A", "REM x", "B"}, {"A", "REM x", "B"}},
        {"lines are trimmed", {"  A  ", "\tB\t"}, {"A", "B"}},
        {"only droppable lines", {"", "rem", "REMARK a"}, {}},
        {"empty list", {}, {}},
        {"line comment after doubled quote inside literal stays",
         {"SELECT 'it''s -- not' FROM T -- c"},
         {"SELECT 'it''s -- not' FROM T "}},
        {"comment markers inside literals stay",
         {"SELECT '/* no */', \"a--b\" FROM T"},
         {"SELECT '/* no */', \"a--b\" FROM T"}},
        {"two block comments on one line", {"A /* 1 */ B /* 2 */ C"}, {"A  B  C"}},
        {"block comment over three lines", {"A /* x", "still", "y */ B"}, {"A ", "", " B"}},
        {"quote inside a block comment is ignored",
         {"/* it's", "*/ SELECT 'x' -- c"},
         {"", " SELECT 'x' "}},
        {"slash of the opener does not close it", {"/*/ x */ y"}, {" y"}},
        {"comments that leave a line comment behind", {"A -/**/- B"}, {"A "}},
        {"literal carried over two lines", {"SELECT 'a -- b", "c' -- d"}, {"SELECT 'a -- b", "c' "}},
        // A literal opened on an earlier line closes before a block comment:
        // after the comment goes, the scan must not see that quote again.
        {"literal closed before a block comment keeps its state",
         {"SELECT 'a", "b' /* c */ -- d", "SELECT 1 -- x", "/* e */ SELECT 2"},
         {"SELECT 'a", "b'  ", "SELECT 1 ", " SELECT 2"}},
        {"double-quoted name closed before a block comment",
         {"SELECT \"x", "y\" /**/ -- d", "'q' /* z */"},
         {"SELECT \"x", "y\"  ", "'q' "}},
        {"lines inside a literal or name are not trimmed",
         {"  SELECT 'a  ", "  b  ", "  c'  ", "  \"d ", " e\" /* x */  "},
         {"SELECT 'a  ", "  b  ", "  c'", "\"d ", " e\" "}},
    };
    for (const ScriptCase &c : cases) {
        // The list is edited in place, so the copy leaves the case table intact.
        QStringList lines = c.in;
        RemoveScriptComments(lines, dtOracle);
        EXPECT_EQ(lines, c.out) << c.name;
    }
}

// Quotes and comments as each dialect's server reads them: a comment mark
// inside a quoted name of the dialect stays, one the dialect does not quote
// starts a comment.
TEST(SqlTextTest, RemoveScriptCommentsFollowsTheDialect)
{
    const struct
    {
        TkrDatabaseType type;
        QStringList in;
        QStringList out;
    } cases[] = {
        {dtMySQL, {"SELECT `a--b`, `c#d`, `e/*f` FROM t -- x"}, {"SELECT `a--b`, `c#d`, `e/*f` FROM t "}},
        {dtMySQL, {"SELECT `a``-- b` FROM t"}, {"SELECT `a``-- b` FROM t"}},
        {dtMySQL, {"SELECT `a", "-- b` FROM t # c"}, {"SELECT `a", "-- b` FROM t "}},
        {dtMySQL, {"SELECT 1 # note", "FROM t"}, {"SELECT 1 ", "FROM t"}},
        {dtMySQL, {"SELECT 5--2, 3 --", "FROM t"}, {"SELECT 5--2, 3 ", "FROM t"}},
        {dtMySQL, {"SELECT 'it\\'s -- x', \"a\\\"#\" -- y"}, {"SELECT 'it\\'s -- x', \"a\\\"#\" "}},
        {dtMySQL, {"SELECT `a\\` -- x"}, {"SELECT `a\\` "}},
        {dtSQLServer, {"SELECT [a--b], [c/*d] FROM [t]]--x] -- y"}, {"SELECT [a--b], [c/*d] FROM [t]]--x] "}},
        {dtSQLAzure, {"SELECT [a", "--b] FROM #tmp -- y"}, {"SELECT [a", "--b] FROM #tmp "}},
        {dtSQLServer, {"SELECT `a -- b`"}, {"SELECT `a "}},
        {dtPostgreSQL, {"SELECT \"a--b\", arr[1] -- ]", "FROM t"}, {"SELECT \"a--b\", arr[1] ", "FROM t"}},
        {dtPostgreSQL, {"SELECT 1 /* a /* b */ c */, 2"}, {"SELECT 1 , 2"}},
        {dtPostgreSQL, {"SELECT 1 /* a /* b", "*/ c */, 2 # x"}, {"SELECT 1 ", ", 2 # x"}},
        {dtPostgreSQL, {"SELECT `a -- b`"}, {"SELECT `a "}},
        {dtOracle, {"SELECT 1 /* a /* b */ c */"}, {"SELECT 1  c */"}},
        {dtOracle, {"SELECT \"a#--b\" FROM t # x"}, {"SELECT \"a#--b\" FROM t # x"}},
        {dtDB2, {"SELECT [a -- b]"}, {"SELECT [a "}},
    };
    for (const auto &c : cases) {
        QStringList lines = c.in;
        RemoveScriptComments(lines, c.type);
        // The lines are joined with a bar so that a failure shows the whole input on one line.
        EXPECT_EQ(lines, c.out) << int(c.type) << ": " << c.in.join(u'|').toStdString();
    }
}

// --- BreakDDLLines ---

struct BreakCase {
    const char *name;
    QString in;
    QString out;
};

// A line break follows each semicolon in code. The words are matched in two steps: an upper-case
// BEGIN or COMMENT must occur first, and only then is any letter case accepted.
TEST(SqlTextTest, BreakDDLLines)
{
    // "BEGIN x; begin y" gets breaks around both words, and the second is rewritten in upper case.
    // "a comment; COMMENT x" gets one break, before the first match, which keeps its lower case.
    // Blanks beside an inserted break are not removed, hence " X;" after BEGIN.
    const BreakCase cases[] = {
        {"semicolons", "a;b;", "a;" + CRLF + "b;" + CRLF},
        {"blank text unchanged", " \t ", " \t "},
        {"empty text unchanged", "", ""},
        {"no upper-case BEGIN: begin stays", "create p begin x; end", "create p begin x;" + CRLF + " end"},
        {"BEGIN broken around", "P BEGIN X; END", "P " + CRLF + "BEGIN" + CRLF + " X;" + CRLF + " END"},
        {"every begin once BEGIN occurs, written upper case", "BEGIN x; begin y",
         CRLF + "BEGIN" + CRLF + " x;" + CRLF + " " + CRLF + "BEGIN" + CRLF + " y"},
        {"block comment end", "/* c */X", "/* c */" + CRLF + "X"},
        {"lower-case comment alone is not broken", "x; comment on t", "x;" + CRLF + " comment on t"},
        {"first comment in any case once COMMENT occurs", "a comment; COMMENT x",
         "a " + CRLF + "comment;" + CRLF + " COMMENT x"},
        {"only the first COMMENT", "COMMENT A; COMMENT B", CRLF + "COMMENT A;" + CRLF + " COMMENT B"},
        // Whole words in code only: names, literals and comments keep their text.
        {"begin inside longer words and literals stays",
         "BEGIN SET BEGIN_DATE = 'beginner'; SET XBEGIN = \"begin\"; END",
         CRLF + "BEGIN" + CRLF + " SET BEGIN_DATE = 'beginner';" + CRLF + " SET XBEGIN = \"begin\";" + CRLF
             + " END"},
        {"comment inside words and literals stays", "SET NOCOMMENT = 'comment'; COMMENT ON T",
         "SET NOCOMMENT = 'comment';" + CRLF + " " + CRLF + "COMMENT ON T"},
        {"words inside a block comment stay", "/* begin; COMMENT */ BEGIN",
         "/* begin; COMMENT */" + CRLF + " " + CRLF + "BEGIN" + CRLF},
        {"semicolon inside a literal stays", "INSERT INTO T VALUES ('a;b');",
         "INSERT INTO T VALUES ('a;b');" + CRLF},
        {"japanese letters belong to the word", "BEGIN SET 開始begin = 1",
         CRLF + "BEGIN" + CRLF + " SET 開始begin = 1"},
    };
    for (const BreakCase &c : cases) {
        // BreakDDLLines writes its result into the argument, so it gets a copy.
        QString text = c.in;
        BreakDDLLines(text);
        EXPECT_EQ(text, c.out) << c.name;
    }
}

// --- GetDisplayWidth ---

TEST(SqlTextTest, DisplayWidth)
{
    // Counts columns for each UTF-16 unit: one from the space to "~" and for half-width katakana,
    // U+FF61 to U+FF9F, and two for the others here, control characters included. The values just
    // outside both ranges are tested to pin the limits, so "表A" is 2 + 1 = 3.
    const struct {
        QString text;
        int width;
    } cases[] = {
        {"", 0},
        {QStringLiteral("ｱA"), 2},
        {QStringLiteral("あ"), 2},
        {"\t", 2},
        {" ~", 2},
        {QString(QChar(0x7F)), 2},
        {QString(QChar(0xFF60)), 2},
        {QString(QChar(0xFF61)) + QChar(0xFF9F), 2},
        {QString(QChar(0xFFA0)), 2},
        {QStringLiteral("表A"), 3},
        {QString::fromUcs4(U"\U0001F600"), 4}, // two UTF-16 units, each full width
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetDisplayWidth(c.text), c.width) << c.text.toStdString();
}

// --- IsSQLServerMultiDB ---

TEST(SqlTextTest, SqlServerMultiDatabase)
{
    // Both conditions are needed, the SQL Server type and the flag. Azure is a type of its own and
    // stays false even with the flag set.
    EXPECT_TRUE(IsSQLServerMultiDB(dtSQLServer, true));
    EXPECT_FALSE(IsSQLServerMultiDB(dtSQLServer, false));
    EXPECT_FALSE(IsSQLServerMultiDB(dtSQLAzure, true));
    for (TkrDatabaseType t : {dtOracle, dtPostgreSQL, dtMySQL, dtDB2, dtHiRDB, dtSymfoware})
        EXPECT_FALSE(IsSQLServerMultiDB(t, true)) << int(t);
}

// --- PosSQLKeyword ---

TEST(SqlTextTest, PosSQLKeyword)
{
    // The search respects letter case, and the word needs a proper neighbour on both sides. A
    // blank, a line break, "[" or a comment start may follow it; a comma or the end of the text
    // does not count.
    const struct {
        QString text;
        QString keyword;
        // Counts from 1, with 0 for not found: in "CREATE VIEW V AS SELECT A FROM T" seventeen
        // characters stand before the keyword.
        int pos;
        // Rows that leave the type out are read as Oracle. The type matters where quotes, escapes
        // or nesting differ. For 'A\' SELECT ' MySQL takes \' as part of the literal, which hides
        // the SELECT in it, so the result is 0. PostgreSQL closes the literal there and finds that
        // SELECT at 19. The earlier one at 7 is passed over because it directly follows "(".
        TkrDatabaseType type = dtOracle;
    } cases[] = {
        {"CREATE VIEW V AS SELECT A FROM T", "SELECT", 18},
        {"SELECT A FROM T", "SELECT", 1},
        {"/* SELECT */ SELECT A", "SELECT", 14},
        {"'SELECT ' SELECT A", "SELECT", 11},
        {"XSELECT A", "SELECT", 0},
        {"AS SELECTED A", "SELECT", 0},
        {"AS SELECT,A", "SELECT", 0},
        {"AS SELECT", "SELECT", 0},
        {"AS\nSELECT[A]", "SELECT", 4},
        {"AS\tSELECT\tA", "SELECT", 4},
        {"AS SELECT--c", "SELECT", 4},
        {"AS SELECT/*c*/A", "SELECT", 4},
        {"-- SELECT x\nSELECT A", "SELECT", 13},
        {"-- SELECT x\rSELECT A", "SELECT", 13},
        {"/* ' */ SELECT A", "SELECT", 9},  // quotes in comments are ignored
        // A comment ends at its "*/"; the "*" after it opens nothing.
        {"/* a */* SELECT */ SELECT A", "SELECT", 10},
        {"as select a", "SELECT", 0},
        {"", "SELECT", 0},
        {"A B", "", 0},
        // Quotes end as the server ends them: a quote mark inside a quoted
        // name of the other kind opens no literal.
        {"'a\" SELECT A", "SELECT", 0},
        {"CREATE VIEW \"IT'S\" AS SELECT A", "SELECT", 23, dtPostgreSQL},
        {"CREATE VIEW [IT'S] AS SELECT A", "SELECT", 23, dtSQLServer},
        {"CREATE VIEW [A]] SELECT ] AS SELECT A", "SELECT", 30, dtSQLServer},
        {"CREATE VIEW `IT'S` AS SELECT A", "SELECT", 23, dtMySQL},
        {"V AS (SELECT 'A\\' SELECT ' A", "SELECT", 0, dtMySQL},
        {"V AS (SELECT 'A\\' SELECT ' A", "SELECT", 19, dtPostgreSQL},
        {"V AS (SELECT E'A\\' SELECT ' A", "SELECT", 0, dtPostgreSQL},
        {"/* /* */ SELECT */ SELECT A", "SELECT", 20, dtPostgreSQL},
        {"/* /* */ SELECT */ SELECT A", "SELECT", 10, dtOracle},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PosSQLKeyword(c.text, c.keyword, c.type), c.pos) << c.text.toStdString();
}

// --- StartsWithCreateView ---

TEST(SqlTextTest, StartsWithCreateView)
{
    // CREATE has to be the first word after blanks and comments, and VIEW has to follow as a word
    // of its own within the head of the statement. Options may stand between them, even with
    // quoted values. A VIEW inside a literal, after a semicolon or behind the AS of a CREATE TABLE
    // does not count.
    const struct {
        QString text;
        bool head;
    } cases[] = {
        {"CREATE VIEW V AS SELECT 1", true},
        {"CREATE OR REPLACE VIEW V AS SELECT 1", true},
        {"create or replace force view v as select 1", true},
        {"  \r\n\tCreate View V\r\nAS\r\nSELECT 1", true},
        {"-- the list\r\nCREATE VIEW V AS SELECT 1", true},
        {"/* the list\n of products */ CREATE VIEW V AS SELECT 1", true},
        {"CREATE /* c */ VIEW V AS SELECT 1", true},
        {"CREATE ALGORITHM=MERGE DEFINER=`root`@`%` SQL SECURITY INVOKER VIEW V AS SELECT 1", true},
        {"CREATE DEFINER='a b' VIEW V AS SELECT 1", true},
        {"CREATE OR ALTER VIEW [dbo].[V] AS SELECT 1", true},
        {"CREATE MATERIALIZED VIEW V AS SELECT 1", true},
        {"SELECT 1 FROM DUAL", false},
        {"select 'CREATE VIEW' from dual", false},
        {"-- CREATE VIEW V AS\nSELECT 1", false},
        {"/* CREATE VIEW V AS */ SELECT 1", false},
        {"/* unclosed CREATE VIEW", false},
        {"CREATE TABLE T AS SELECT * FROM VIEW_LIST", false},
        {"CREATE TABLE T (VIEWS INT)", false},
        {"CREATE TABLE T (A INT); CREATE VIEW V AS SELECT 1", false},
        {"CREATE TABLE T AS SELECT 1 VIEW", false},
        {"CREATED VIEW V AS SELECT 1", false},
        {"(CREATE VIEW V AS SELECT 1)", false},
        {"WITH X AS (SELECT 1 A FROM DUAL) SELECT A FROM X", false},
        {"CREATE 'VIEW' V", false},
        {"CREATE", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StartsWithCreateView(c.text), c.head) << c.text.toStdString();
}

// --- IsCommentOnlySQL ---

TEST(SqlTextTest, CommentOnlyStatements)
{
    const struct {
        TkrDatabaseType type;
        QString text;
        bool commentOnly;
    } cases[] = {
        {dtPostgreSQL, "", true},
        {dtPostgreSQL, " \r\n\t\r\n", true},
        {dtPostgreSQL, "-- 作成前の確認", true},
        {dtPostgreSQL, "-- one\r\n\r\n-- two\r\n", true},
        {dtPostgreSQL, "/* 複数行の\r\n注記 */", true},
        {dtPostgreSQL, "/* a */ -- b\n/* c */", true},
        {dtPostgreSQL, "/* outer /* inner */ still outer */", true},
        {dtPostgreSQL, "/* outer /* inner */ SELECT 1", false},
        {dtPostgreSQL, "/* left open", false},
        {dtPostgreSQL, "-- the table\nCREATE TABLE T (A INT)", false},
        {dtPostgreSQL, "SELECT 1 -- trailing", false},
        {dtPostgreSQL, "--x", true},
        {dtPostgreSQL, "# no comment here", false},
        {dtOracle, "-- ORACLE\r\n/* 注記 */", true},
        {dtOracle, "/* a /* b */ c */", false},
        {dtMySQL, "-- 注記", true},
        {dtMySQL, "--", true},
        {dtMySQL, "--\tTAB", true},
        {dtMySQL, "--x", false},
        {dtMySQL, "# ハッシュの注記\n-- and more", true},
        {dtMySQL, "/* 注記 */", true},
        {dtMySQL, "/*!40101 SET @A = 1 */", false},
        {dtMySQL, "/*M!100100 SET @A = 1 */", false},
        {dtMySQL, "/* a /* b */ c */", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsCommentOnlySQL(c.text, c.type), c.commentOnly) << c.type << " " << c.text.toStdString();
}

// --- PgTypeNames ---

TEST(SqlTextTest, PgTypeNames)
{
    // The three lists run in parallel: one index gives the identifier, the name and the schema of
    // a type. "23" stands twice, and the first entry wins, so it gives int4 and not other.
    const QStringList oids{"16", "23", "25", "9001", "23"};
    const QStringList names{"bool", "int4", "text", "money_t", "other"};
    const QStringList schemas{"pg_catalog", "pg_catalog", "pg_catalog", "app", "app"};
    const struct {
        // One identifier per line, ended by CR, LF or both. A break at the end adds no further
        // item, and the names are joined by a comma without a blank.
        QString argTypes;
        // A type from pg_catalog or from this schema is named bare, others with their schema: 9001
        // is "app.money_t" seen from sales and "money_t" seen from app.
        QString schema;
        QString expected;
    } cases[] = {
        {"23\r\n25", "sales", "int4,text"},
        {"23\r\n", "sales", "int4"},
        {"23\r25\n16", "sales", "int4,text,bool"},
        {"9001", "sales", "app.money_t"},
        {"9001\n23", "app", "money_t,int4"},
        {"9001", "APP", "app.money_t"}, // exact comparison
        {"", "sales", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PgTypeNames(c.argTypes, oids, names, schemas, c.schema), c.expected)
            << c.argTypes.toStdString();
}

TEST(SqlTextTest, PgTypeNamesUnknownIdentifierRaisesTheListIndexError)
{
    const QStringList oids{"23"};
    const QStringList names{"int4"};
    const QStringList schemas{"pg_catalog"};
    // The second text begins with an empty line. That is looked up like an identifier and fails
    // too; only a break at the end is forgiven.
    for (const QString &argTypes : {QStringLiteral("23\n99"), QStringLiteral("\n23")}) {
        try {
            PgTypeNames(argTypes, oids, names, schemas, "public");
            ADD_FAILURE() << "no error for " << argTypes.toStdString();
        } catch (const std::out_of_range &e) {
            // The -1 in the message is the result of the failed search, used as an index. The
            // bytes of what() are UTF-8 and must be decoded before comparing.
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("リストのインデックスが範囲を超えています (-1)"));
        }
    }
    // Lists of unequal length: an index past the schemas is the same error.
    EXPECT_THROW(PgTypeNames("25", {"23", "25"}, {"int4", "text"}, {"pg_catalog"}, "public"),
                 std::out_of_range);
}

} // namespace

namespace {

using namespace Qt::StringLiterals;

// --- ConvertSQLText ---

struct ConvertCase
{
    // Becomes part of the test name, so it must be unique and may hold only letters, digits and
    // underscores.
    const char *name;
    TkrDatabaseType from, to;
    QString text;
    QString expected; // null: refused
};

// Needs no members; it exists so that TEST_P can hand the cases over through GetParam.
class ConvertSQLTextTest : public ::testing::TestWithParam<ConvertCase>
{
};

TEST_P(ConvertSQLTextTest, LiteralsAndNamesAsTheTargetReadsThem)
{
    const ConvertCase &c = GetParam();
    // A refusal must not touch the output, so the marker has to come back unchanged.
    QString out = u"untouched"_s;
    const bool ok = ConvertSQLText(c.text, c.from, c.to, &out);
    // Tests for null, not for empty: an empty expected text would still mean a successful
    // conversion.
    EXPECT_EQ(ok, !c.expected.isNull()) << out.toStdString();
    EXPECT_EQ(out, c.expected.isNull() ? u"untouched"_s : c.expected);
}

// A literal is decoded by the source's rules and written again by the target's. In the first case
// \' is a quote inside a MySQL string; it is written as '' so that PostgreSQL ends the literal at
// the same place. E'a\tb\'c' likewise becomes a real tab and a doubled quote. Where both servers
// would read the same characters differently, a blank parts them: "1--1" becomes "1- -1", and the
// inner marks of a nested comment become "/ *" and "* /". What the target cannot hold, such as a
// NUL in PostgreSQL, is refused.
INSTANTIATE_TEST_SUITE_P(
    Dialects, ConvertSQLTextTest,
    ::testing::Values(
        // A MySQL escape ends no PostgreSQL literal early, nor the other way.
        ConvertCase{"MyEscapedQuoteToPg", dtMySQL, dtPostgreSQL, u"'x\\'); drop table victim; --'"_s,
                    u"'x''); drop table victim; --'"_s},
        ConvertCase{"PgBackslashToMy", dtPostgreSQL, dtMySQL, u"'x\\'"_s, u"'x\\\\'"_s},
        ConvertCase{"PgEscapeStringToMy", dtPostgreSQL, dtMySQL, u"E'a\\tb\\'c'"_s, u"'a\tb''c'"_s},
        ConvertCase{"PgEscapeStringToOracle", dtPostgreSQL, dtOracle, u"e'a\\nb'"_s, u"'a\nb'"_s},
        ConvertCase{"MyDoubleQuotedStringToPg", dtMySQL, dtPostgreSQL, u"\"it's\""_s, u"'it''s'"_s},
        ConvertCase{"MyLikeEscapesKeepTheirBackslash", dtMySQL, dtPostgreSQL, u"'50\\%'"_s, u"'50\\%'"_s},
        ConvertCase{"MyNulRefusedOnPg", dtMySQL, dtPostgreSQL, u"'a\\0b'"_s, QString()},
        ConvertCase{"PgDollarQuoteToMy", dtPostgreSQL, dtMySQL, u"$q$a'b\\$q$"_s, u"'a''b\\\\'"_s},
        // Quoted names in the target's quotes, their quote characters doubled.
        ConvertCase{"MyNamesToPg", dtMySQL, dtPostgreSQL,
                    u"SELECT `a\"b`.`c``d` FROM `x\"); DROP TABLE victim; --`"_s,
                    u"SELECT \"a\"\"b\".\"c`d\" FROM \"x\"\"); DROP TABLE victim; --\""_s},
        ConvertCase{"PgNamesToMy", dtPostgreSQL, dtMySQL, u"SELECT \"a`b\", \"c\"\"d\" FROM t"_s,
                    u"SELECT `a``b`, `c\"d` FROM t"_s},
        ConvertCase{"SqlServerNamesToPg", dtSQLServer, dtPostgreSQL, u"SELECT [a]]b], \"c\" FROM [t]"_s,
                    u"SELECT \"a]b\", \"c\" FROM \"t\""_s},
        ConvertCase{"PgNamesToSqlServer", dtPostgreSQL, dtSQLServer, u"SELECT \"a]b\" FROM t"_s,
                    u"SELECT [a]]b] FROM t"_s},
        ConvertCase{"OracleHoldsNoQuoteInAName", dtMySQL, dtOracle, u"`a\"b`"_s, QString()},
        // Comments as the target reads them; code the target would read as
        // a comment or a name is refused.
        ConvertCase{"MyHashCommentToPg", dtMySQL, dtPostgreSQL, u"1 #x\n+ 2"_s, u"1 -- x\n+ 2"_s},
        ConvertCase{"MyMinusMinusIsNoComment", dtMySQL, dtPostgreSQL, u"1--1"_s, u"1- -1"_s},
        ConvertCase{"PgNestedCommentToMy", dtPostgreSQL, dtMySQL, u"/* a /* b */ c */ 1"_s,
                    u"/* a / * b * / c */ 1"_s},
        ConvertCase{"PgHashOperatorRefusedOnMy", dtPostgreSQL, dtMySQL, u"1 # 2"_s, QString()},
        ConvertCase{"MyExecutableCommentRefused", dtMySQL, dtPostgreSQL, u"/*!50001 x */ 1"_s, QString()},
        ConvertCase{"OpenLiteralRefused", dtMySQL, dtPostgreSQL, u"'abc"_s, QString()},
        ConvertCase{"OpenNameRefused", dtPostgreSQL, dtMySQL, u"\"abc"_s, QString()},
        ConvertCase{"SameTypeUnchanged", dtMySQL, dtMySQL, u"'a\\'"_s, u"'a\\'"_s},
        // The MySQL client drops a CR before a line break, also in a literal.
        ConvertCase{"CrEscapedForMy", dtPostgreSQL, dtMySQL, u"'a\r\nb'"_s, u"'a\\r\nb'"_s}),
    [](const ::testing::TestParamInfo<ConvertCase> &info) { return std::string(info.param.name); });

// --- MySQLClientText ---

TEST(SqlTextTest, MySQLLiteralsHoldingACrAreEscaped)
{
    // A literal that holds a CR is written anew as a whole: the CR becomes \r, the escaped quote
    // is doubled and the double quotes turn into single ones. The CR LF after the comment lies
    // outside a literal and stays.
    EXPECT_EQ(MySQLClientText(u"SET x = 'a\r\nb\\''; -- c\r\nSELECT \"d\r\""_s),
              u"SET x = 'a\\r\nb'''; -- c\r\nSELECT 'd\\r'"_s);
    // Without a CR the literal is left exactly as it was written.
    EXPECT_EQ(MySQLClientText(u"'a\\%'"_s), u"'a\\%'"_s);
    // A backquoted name knows no backslash escapes, so its CR cannot be written another way and is
    // kept.
    EXPECT_EQ(MySQLClientText(u"`a\rb`"_s), u"`a\rb`"_s);
}

// --- SplitSQLPieces ---

TEST(SqlTextTest, PiecesOfEachDialect)
{
    // Shows each piece as its kind number, a colon and its source text, with "…" added when the
    // closing mark is absent. In the cases below 0 is code, 1 a literal, 2 a quoted name, 3 a line
    // comment and 4 a block comment. Blanks between two quoted pieces are code pieces of their
    // own.
    auto kinds = [](const QString &text, TkrDatabaseType type) {
        QStringList out;
        for (const TkrSqlPiece &p : SplitSQLPieces(text, type))
            out << QString::number(int(p.kind)) + u':' + text.mid(p.start, p.length) + (p.closed ? u""_s : u"…"_s);
        return out;
    };
    EXPECT_EQ(kinds(u"a 'b\\'c' `d`"_s, dtMySQL), (QStringList{u"0:a "_s, u"1:'b\\'c'"_s, u"0: "_s, u"2:`d`"_s}));
    // A plain PostgreSQL literal gives the backslash no meaning, so it closes at the quote after
    // it and " c" is code. MySQL reads on in the line above.
    EXPECT_EQ(kinds(u"a 'b\\' c"_s, dtPostgreSQL), (QStringList{u"0:a "_s, u"1:'b\\'"_s, u"0: c"_s}));
    // The E prefix belongs to the literal, and a dollar-quoted body is a literal as well.
    EXPECT_EQ(kinds(u"x E'b\\'c' $$d$$"_s, dtPostgreSQL),
              (QStringList{u"0:x "_s, u"1:E'b\\'c'"_s, u"0: "_s, u"1:$$d$$"_s}));
    // The line comment stops before the line break, which goes to the code piece that follows.
    // Cutting the comment out therefore does not join two lines.
    EXPECT_EQ(kinds(u"[a]]b] -- c\r\nd"_s, dtSQLServer),
              (QStringList{u"2:[a]]b]"_s, u"0: "_s, u"3:-- c"_s, u"0:\r\nd"_s}));
    EXPECT_EQ(kinds(u"\"a"_s, dtOracle), (QStringList{u"2:\"a…"_s}));
    // As the script readers' lexer reads them: SQL Server nests block
    // comments, MySQL takes "--" before no blank for two minus signs and
    // "..." for a literal with backslash escapes, a lone CR ends a line comment.
    EXPECT_EQ(kinds(u"/* a /* b */ c */x"_s, dtSQLServer), (QStringList{u"4:/* a /* b */ c */"_s, u"0:x"_s}));
    EXPECT_EQ(kinds(u"/* a /* b */ c */x"_s, dtOracle), (QStringList{u"4:/* a /* b */"_s, u"0: c */x"_s}));
    EXPECT_EQ(kinds(u"1--1 \"a\\\"b\" # c"_s, dtMySQL),
              (QStringList{u"0:1--1 "_s, u"1:\"a\\\"b\""_s, u"0: "_s, u"3:# c"_s}));
    EXPECT_EQ(kinds(u"a -- b\rc /* d"_s, dtPostgreSQL),
              (QStringList{u"0:a "_s, u"3:-- b"_s, u"0:\rc "_s, u"4:/* d…"_s}));
    // The value is the content without its outer quotes and with doubled quote characters made
    // single. The two blanks are pieces 1 and 3, so the quoted ones sit at 0, 2 and 4.
    const QList<TkrSqlPiece> p = SplitSQLPieces(u"[a]]b] 'c''d' \"e\"\"f\""_s, dtSQLServer);
    ASSERT_EQ(p.size(), 5);
    EXPECT_EQ(p[0].value, u"a]b"_s);
    EXPECT_EQ(p[2].value, u"c'd"_s);
    EXPECT_EQ(p[4].value, u"e\"f"_s);
    // In MySQL the value also has its backslash escapes decoded: \n is a real line break here and
    // \' a plain quote.
    const QList<TkrSqlPiece> my = SplitSQLPieces(u"\"a\\nb\"\"\" 'x\\'y'"_s, dtMySQL);
    ASSERT_EQ(my.size(), 3);
    EXPECT_EQ(my[0].value, u"a\nb\""_s);
    EXPECT_EQ(my[2].value, u"x'y"_s);
    // The comment removal and the comment-only check read the same pieces:
    // a PostgreSQL E'' literal holding \' and a comment mark, SQL Server's
    // nested block comments.
    QStringList pg{u"SELECT E'a\\'b -- c' FROM t -- d"_s};
    RemoveScriptComments(pg, dtPostgreSQL);
    EXPECT_EQ(pg, QStringList{u"SELECT E'a\\'b -- c' FROM t "_s});
    QStringList ms{u"SELECT 1 /* a /* b */ c */, 2"_s};
    RemoveScriptComments(ms, dtSQLServer);
    EXPECT_EQ(ms, QStringList{u"SELECT 1 , 2"_s});
    EXPECT_TRUE(IsCommentOnlySQL(u"/* a /* b */ c; */"_s, dtSQLServer));
    EXPECT_FALSE(IsCommentOnlySQL(u"/* a /* b */ c; */"_s, dtOracle));
}

} // namespace

// The statements of a table's pre- or post-SQL, each with its lines: a ";"
// or a terminator line inside a literal, a quoted name, a dollar body or a
// comment ends none; comment lines before a statement stand with it.
TEST(SqlTextTest, StatementsOfATextKeptWithATable)
{
    struct Want
    {
        // Line numbers from 0. Lead is where the previous statement ended, First is the line on
        // which the statement's own text begins, and End is the line after its terminator. Blank
        // and comment lines ahead lie between Lead and First.
        qsizetype lead, first, end;
        QString text;
    };
    // A failed ASSERT leaves only this lambda, so the later calls still run. The size has to match
    // before the loop, which indexes both lists together.
    auto check = [](const QString &text, const QString &term, TkrDatabaseType type, const QList<Want> &want) {
        const QList<TkrSqlStatement> got = SplitSQLStatements(text, term, type);
        ASSERT_EQ(got.size(), want.size()) << text.toStdString();
        for (qsizetype i = 0; i < got.size(); ++i) {
            // Adds the statement's index to failure messages from inside the loop.
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].Lead, want[i].lead);
            EXPECT_EQ(got[i].First, want[i].first);
            EXPECT_EQ(got[i].End, want[i].end);
            EXPECT_EQ(got[i].Text.toStdString(), want[i].text.toStdString());
        }
    };
    check(
        u"CREATE TYPE a AS ENUM ('x')\r\n;\r\n\r\n-- the sizes;\r\nCREATE DOMAIN d AS text\r\n"
        u"CHECK (VALUE <> 'x;\r\n;\r\ny');  -- done\r\n"
        u"CREATE FUNCTION f() RETURNS int AS $$\r\nBEGIN\r\nRETURN 1;\r\nEND;\r\n$$ LANGUAGE plpgsql\r\n;\r\n"
        u"CREATE INDEX \"ix;\" ON t (\"a;\r\n\") /* note;\r\n; */\r\n;\r\n"_s,
        u";"_s, dtPostgreSQL,
        {{0, 0, 2, u"CREATE TYPE a AS ENUM ('x')"_s},
         {2, 4, 8, u"CREATE DOMAIN d AS text\nCHECK (VALUE <> 'x;\n;\ny')"_s},
         {8, 8, 14, u"CREATE FUNCTION f() RETURNS int AS $$\nBEGIN\nRETURN 1;\nEND;\n$$ LANGUAGE plpgsql"_s},
         {14, 14, 18, u"CREATE INDEX \"ix;\" ON t (\"a;\n\") /* note;\n; */"_s},
         {18, 19, 19, QString()}});
    // Statements ended only by their line, a last one without a terminator.
    check(u"ALTER TABLE `t` PARTITION BY HASH (id)\n;\nSELECT 'it\\';'\n# a;\n;\n\nSELECT 2"_s, u";"_s,
          dtMySQL,
          {{0, 0, 2, u"ALTER TABLE `t` PARTITION BY HASH (id)"_s},
           {2, 2, 5, u"SELECT 'it\\';'\n# a;"_s},
           {5, 6, 7, u"SELECT 2"_s}});
    // With "/" as terminator a semicolon is ordinary text, so "b;" keeps it.
    check(u"a\n/\nb;\n/"_s, u"/"_s, dtOracle, {{0, 0, 2, u"a"_s}, {2, 2, 4, u"b;"_s}});
    // An empty text counts as one line that holds no statement, which gives one entry and not an
    // empty list.
    check(QString(), u";"_s, dtPostgreSQL, {{0, 1, 1, QString()}});
}

TEST(SqlTextTest, StatementEndsOutsideLiteralsNamesAndComments)
{
    // A semicolon in code counts once anything but blanks or comments follows it. "SELECT 1;" and
    // "SELECT 1; -- done" at the end of a view are therefore accepted, but ";)" is not. A literal
    // or comment left open counts as well, because text put after it would be read as part of it.
    // In 'a\'; PostgreSQL closes the literal at the second quote, so the semicolon is code; with
    // the E prefix or in MySQL it stays inside.
    const struct
    {
        TkrDatabaseType db;
        QString text;
        bool ends;
    } cases[] = {
        {dtPostgreSQL, u"n > 0"_s, false},
        {dtPostgreSQL, u"n > 0); COMMIT; DROP TABLE v; --"_s, true},
        {dtPostgreSQL, u"s = 'a;b' AND \"c;d\" IS NULL"_s, false},
        {dtPostgreSQL, u"$$;$$ = $t$;$t$"_s, false},
        {dtPostgreSQL, u"n > 0 -- a ; in a comment"_s, false},
        {dtPostgreSQL, u"n > 0 /* ; */"_s, false},
        {dtPostgreSQL, u"s = 'open"_s, true},
        {dtPostgreSQL, u"n > 0 /* open"_s, true},
        {dtPostgreSQL, u"s = E'a\\';b'"_s, false},
        {dtPostgreSQL, u"s = 'a\\'; DROP TABLE v; --'"_s, true},
        {dtMySQL, u"SELECT 'a\\';b' FROM `t;u`"_s, false},
        {dtMySQL, u"SELECT 1 FROM t; DROP TABLE v"_s, true},
        {dtMySQL, u"SELECT 1 # ;"_s, false},
        {dtMySQL, u"CREATE VIEW v AS SELECT 1;"_s, false},
        {dtMySQL, u"CREATE VIEW v AS SELECT 1; -- done"_s, false},
        {dtMySQL, u"CREATE VIEW v AS SELECT 1; SELECT 2"_s, true},
        {dtPostgreSQL, u"CHECK (n > 0;)"_s, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HoldsStatementEnd(c.text, c.db), c.ends) << c.text.toStdString();
}

// The lines sqlcmd and SQL*Plus read as their own commands wherever they
// stand, a literal included; a CR alone ends a line too.
TEST(SqlTextTest, LinesTheClientReadsAsItsCommands)
{
    struct Case
    {
        TkrDatabaseType type;
        QString text;
        bool command;
    };
    // Blanks before the command are allowed, and letter case does not matter. A word must end
    // where the command does: "ed notes.sql" and "exit(select 1)" match, "ed.id = 1" and "gone" do
    // not. For Oracle "/" and "." have to stand alone on their line, while "#" counts as the first
    // character whatever follows. The last two rows show that the same lines mean nothing for
    // PostgreSQL and MySQL.
    const Case cases[] = {
        {dtSQLServer, u"a\r\ngo\r\nb"_s, true},
        {dtSQLServer, u"a\n  GO 5\nb"_s, true},
        {dtSQLServer, u"a\rgo"_s, true},
        {dtSQLServer, u"x\n:!! touch f"_s, true},
        {dtSQLServer, u"x\n!! touch f"_s, true},
        {dtSQLServer, u"x\nexit(select 1)"_s, true},
        {dtSQLServer, u"x\n quit"_s, true},
        {dtSQLServer, u"x\nRESET"_s, true},
        {dtSQLServer, u"x\ned notes.sql"_s, true},
        {dtSQLAzure, u"x\ngo"_s, true},
        {dtSQLServer, u"x\ngone"_s, false},
        {dtSQLServer, u"x\nexited = 1"_s, false},
        {dtSQLServer, u"x\ned.id = 1"_s, false},
        {dtSQLServer, u"x go"_s, false},
        {dtOracle, u"a\n/\nb"_s, true},
        {dtOracle, u"a\r.\rb"_s, true},
        {dtOracle, u"a\n#host touch f"_s, true},
        {dtOracle, u"a\n  #"_s, true},
        {dtOracle, u"a / b\nc.d"_s, false},
        {dtOracle, u"a # b"_s, false},
        {dtPostgreSQL, u"a\n/\ngo\n#x"_s, false},
        {dtMySQL, u"a\n/\ngo"_s, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HoldsClientCommandLine(c.text, c.type), c.command) << int(c.type) << ' ' << c.text.toStdString();
}
