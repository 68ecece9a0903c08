// Tokens and statement batches of a DDL script.

#include <gtest/gtest.h>

#include "common/scriptlexer.h"

using namespace Qt::StringLiterals;

namespace {

// The terminator each target's scripts are cut with. "/" and "go" count only alone on their line,
// while ";" may also end a line of code.
QString GetTerminatorFor(TkrDatabaseType type)
{
    switch (type) {
    case dtOracle:
        return u"/"_s;
    case dtSQLServer:
    case dtSQLAzure:
        return u"go"_s;
    default:
        return u";"_s;
    }
}

// The default syntax of Batches: dollar-quoted bodies and nested block comments are on, all else
// stays as TkrLexerSyntax sets it.
TkrLexerSyntax Pgs()
{
    TkrLexerSyntax s;
    s.dollarQuotes = true;
    s.nestedComments = true;
    return s;
}

// Every batch as its tokens joined by "|".
QStringList Batches(const QString &text, const QString &terminator, const TkrLexerSyntax &syntax = Pgs())
{
    // The cutter hands out one batch per Next call and returns false once the text is used up.
    TkrBatchCutter cutter(text, syntax, terminator);
    TkrScriptBatch b;
    QStringList out;
    while (cutter.Next(b)) {
        QStringList toks;
        // A token holds only its position and length, so its text has to be cut from the same
        // string the cutter read.
        for (const TkrScriptToken &t : b.tokens)
            toks << QStringView(text).mid(t.pos, t.len).toString();
        out << QStringLiteral("%1:%2").arg(b.firstLine).arg(toks.join(u'|'));
    }
    return out;
}

// One script with its terminator and the batches expected from it, in the form Batches writes. The
// text in what only names the case in a failure message.
struct BatchCase
{
    const char *what;
    QString text;
    QString terminator;
    QStringList batches;
};

// A ";" cuts only when no further code follows on its line, though a comment may. A terminator
// that cuts is not among the tokens, whereas one inside a line stays as a token. A batch takes its
// number from its first token, not from a comment before it, and a terminator with nothing before
// it gives no batch: ";\n;\nDROP TABLE a;\n;" yields just "3:DROP|TABLE|a".
TEST(ScriptLexerTest, BatchesEndAtTerminators)
{
    const BatchCase cases[] = {
        {"statements ending in ; on their own line",
         u"CREATE TABLE a (x int);\nDROP TABLE b;\n"_s,
         u";"_s,
         {u"1:CREATE|TABLE|a|(|x|int|)"_s, u"2:DROP|TABLE|b"_s}},
        {"; alone on a line",
         u"DROP TABLE a\n;\nDROP TABLE b"_s,
         u";"_s,
         {u"1:DROP|TABLE|a"_s, u"3:DROP|TABLE|b"_s}},
        {"; inside a line does not cut", u"SELECT 1; SELECT 2\n"_s, u";"_s, {u"1:SELECT|1|;|SELECT|2"_s}},
        {"; in a literal",
         u"COMMENT ON TABLE t IS 'a;\nb';\n"_s,
         u";"_s,
         {u"1:COMMENT|ON|TABLE|t|IS|'a;\nb'"_s}},
        {"; in a quoted name", u"DROP TABLE \"a;\"\n;"_s, u";"_s, {u"1:DROP|TABLE|\"a;\""_s}},
        {"; in a dollar-quoted body",
         u"CREATE FUNCTION f() RETURNS int AS $$\nBEGIN\n RETURN 1;\nEND;\n$$ LANGUAGE sql;\nDROP TABLE x;"_s,
         u";"_s,
         {u"1:CREATE|FUNCTION|f|(|)|RETURNS|int|AS|$$\nBEGIN\n RETURN 1;\nEND;\n$$|LANGUAGE|sql"_s,
          u"6:DROP|TABLE|x"_s}},
        {"a tagged dollar body",
         u"DO $x$ a; $$ b; $x$;\nDROP TABLE y;"_s,
         u";"_s,
         {u"1:DO|$x$ a; $$ b; $x$"_s, u"2:DROP|TABLE|y"_s}},
        {"comments are passed over",
         u"-- a;\nDROP /* b;\n */ TABLE c; -- d\n/* e */"_s,
         u";"_s,
         {u"2:DROP|TABLE|c"_s}},
        {"nested comments", u"/* a /* b */ ; */ DROP TABLE c;"_s, u";"_s, {u"1:DROP|TABLE|c"_s}},
        {"empty statements", u";\n;\nDROP TABLE a;\n;"_s, u";"_s, {u"3:DROP|TABLE|a"_s}},
        {"last statement without terminator",
         u"DROP TABLE a;\nDROP TABLE b"_s,
         u";"_s,
         {u"1:DROP|TABLE|a"_s, u"2:DROP|TABLE|b"_s}},
        {"a / line for Oracle; ; at line end does not cut",
         u"CREATE TABLE a (x int);\nDROP b;\n/\nDROP c\n"_s,
         u"/"_s,
         {u"1:CREATE|TABLE|a|(|x|int|)|;|DROP|b|;"_s, u"4:DROP|c"_s}},
        {"/ inside a line is no terminator", u"SELECT 4 / 2\n/"_s, u"/"_s, {u"1:SELECT|4|/|2"_s}},
        {"go in any case", u"DROP a\nGO\nDROP b\n  go  \n"_s, u"go"_s, {u"1:DROP|a"_s, u"3:DROP|b"_s}},
        {"numbers and casts", u"x DEFAULT 1.5e3::numeric;"_s, u";"_s, {u"1:x|DEFAULT|1.5e3|::|numeric"_s}},
    };
    for (const BatchCase &c : cases) {
        SCOPED_TRACE(c.what);
        // No syntax is passed, so these cases all run with Pgs().
        EXPECT_EQ(Batches(c.text, c.terminator), c.batches);
    }
}

// Oracle scripts as SQL*Plus reads them: ";" at a line's end ends a
// statement, but a program block runs to its "/" line.
TEST(ScriptLexerTest, ProgramBlocksEndOnlyAtTheTerminatorLine)
{
    // With programBlocks set, ";" at a line's end cuts although the terminator passed in is "/".
    // Without it the same script keeps its ";" tokens up to the "/" line, as the test above shows.
    TkrLexerSyntax ora;
    ora.programBlocks = true;
    const BatchCase cases[] = {
        {"statements ended by ;",
         u"CREATE TABLE a (x int);\nDROP b;\n/\nDROP c\n"_s,
         u"/"_s,
         {u"1:CREATE|TABLE|a|(|x|int|)"_s, u"2:DROP|b"_s, u"4:DROP|c"_s}},
        {"; inside a line does not cut", u"DROP a; DROP b;\n"_s, u"/"_s, {u"1:DROP|a|;|DROP|b"_s}},
        {"a procedure runs to its / line",
         u"CREATE OR REPLACE EDITIONABLE PROCEDURE p AS\nBEGIN\n  NULL;\nEND;\n/\nDROP c;"_s,
         u"/"_s,
         {u"1:CREATE|OR|REPLACE|EDITIONABLE|PROCEDURE|p|AS|BEGIN|NULL|;|END|;"_s, u"6:DROP|c"_s}},
        {"an anonymous block and a type",
         u"BEGIN\n  x;\nEND;\n/\nCREATE TYPE t AS OBJECT (a int);\n/"_s,
         u"/"_s,
         {u"1:BEGIN|x|;|END|;"_s, u"5:CREATE|TYPE|t|AS|OBJECT|(|a|int|)|;"_s}},
        {"; in a literal at a line's end",
         u"COMMENT ON TABLE t IS 'a;\nb';\nDROP c;"_s,
         u"/"_s,
         {u"1:COMMENT|ON|TABLE|t|IS|'a;\nb'"_s, u"3:DROP|c"_s}},
    };
    for (const BatchCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Batches(c.text, c.terminator, ora), c.batches);
    }
}

TEST(ScriptLexerTest, SqlServerBracketsQuoteNames)
{
    // Opening and closing quote differ here, so both have to be set. The name stays one token with
    // its brackets, and the ";" in it is plain text.
    TkrLexerSyntax s;
    s.openQuote = u'[';
    s.closeQuote = u']';
    EXPECT_EQ(Batches(u"DROP TABLE [My Table;]\ngo"_s, u"go"_s, s),
              QStringList{u"1:DROP|TABLE|[My Table;]"_s});
}

TEST(ScriptLexerTest, SqlServerDoubleQuotesQuoteNamesToo)
{
    TkrLexerSyntax s;
    s.openQuote = u'[';
    s.closeQuote = u']';
    s.altQuote = u'"';
    EXPECT_EQ(Batches(u"DROP TABLE \"a\"\"go\n\"\ngo\nDROP [b]"_s, u"go"_s, s),
              (QStringList{u"1:DROP|TABLE|\"a\"\"go\n\""_s, u"4:DROP|[b]"_s}));
}

TEST(ScriptLexerTest, MySqlClientSyntax)
{
    TkrLexerSyntax my;
    // The same character opens and closes a name, so both fields get the backtick.
    my.openQuote = my.closeQuote = u'`';
    my.backslashEscapes = true;
    my.delimiterCommand = true;
    // The content of a version comment is read as code; its marks and version number are not among
    // the tokens.
    my.versionComments = true;
    const BatchCase cases[] = {
        {"an escaped quote does not end a literal",
         u"COMMENT 'it\\'s; \\\\';\nDROP b;"_s,
         u";"_s,
         {u"1:COMMENT|'it\\'s; \\\\'"_s, u"2:DROP|b"_s}},
        {"a delimiter line changes the terminator until the next one",
         u"DELIMITER ;;\nCREATE PROCEDURE p()\nBEGIN\n  SELECT 1;\nEND ;;\nDELIMITER ;\nDROP a;"_s,
         u";"_s,
         {u"2:CREATE|PROCEDURE|p|(|)|BEGIN|SELECT|1|;|END"_s, u"7:DROP|a"_s}},
        {"a delimiter ends a statement inside a line",
         u"delimiter //\nDROP a// DROP b //\nDELIMITER ;\nDROP c;"_s,
         u";"_s,
         {u"2:DROP|a"_s, u"2:DROP|b"_s, u"4:DROP|c"_s}},
        {"a delimiter inside a literal or a comment is text",
         u"DELIMITER $$\nSELECT '$$' /* $$ */ $$\nDELIMITER ;"_s,
         u";"_s,
         {u"2:SELECT|'$$'"_s}},
        {"version comments hold statements; other comments do not",
         u"/*!40101 SET a=1 */;\n/* SET b=2 */;\n/*!50001 CREATE VIEW v AS\nSELECT 1 */;"_s,
         u";"_s,
         {u"1:SET|a|=|1"_s, u"3:CREATE|VIEW|v|AS|SELECT|1"_s}},
        {"DELIMITER is a word elsewhere",
         u"SELECT delimiter FROM t;"_s,
         u";"_s,
         {u"1:SELECT|delimiter|FROM|t"_s}},
    };
    for (const BatchCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Batches(c.text, c.terminator, my), c.batches);
    }
}

// Each target's scripts as its server reads them, by the one table of rules
// every reader shares.
TEST(ScriptLexerTest, EachTargetReadsQuotesAndCommentsAsItsServer)
{
    const struct
    {
        TkrDatabaseType type;
        QString text;
        QStringList batches;
    } cases[] = {
        // MySQL: a double-quoted string takes backslash escapes; "--" before
        // no blank is two minus signs.
        {dtMySQL, u"SELECT \"a\\\";\" x;\nDROP b;"_s, {u"1:SELECT|\"a\\\";\"|x"_s, u"2:DROP|b"_s}},
        {dtMySQL, u"SELECT 1--1;\nDROP b;"_s, {u"1:SELECT|1|-|-|1"_s, u"2:DROP|b"_s}},
        {dtMySQL, u"SELECT 1 -- c;\nDROP b;"_s, {u"1:SELECT|1|DROP|b"_s}},
        {dtMySQL, u"SELECT 1 # c;\nDROP b;"_s, {u"1:SELECT|1|DROP|b"_s}},
        // MariaDB: "#" starts a comment right after a word too; "--" before
        // any control character, DEL included; executable comments are code.
        {dtMySQL, u"SELECT x#'\nFROM t;\nDROP b; #'"_s, {u"1:SELECT|x|FROM|t"_s, u"3:DROP|b"_s}},
        {dtMySQL, u"SELECT 'a' --\x7f';\nDROP b; -- '"_s, {u"1:SELECT|'a'|DROP|b"_s}},
        {dtMySQL, u"SELECT 'a' --\x01';\nDROP b; -- '"_s, {u"1:SELECT|'a'|DROP|b"_s}},
        {dtMySQL, u"SELECT 1 /*M!100000 + 2 */;\nDROP b;"_s, {u"1:SELECT|1|+|2"_s, u"2:DROP|b"_s}},
        {dtMySQL, u"SELECT 1 /*!+ 2 */;\nDROP b;"_s, {u"1:SELECT|1|+|2"_s, u"2:DROP|b"_s}},
        // Elsewhere "#" is part of a name (SQL Server temporary tables, Oracle).
        {dtSQLServer, u"SELECT x#y FROM t\ngo"_s, {u"1:SELECT|x#y|FROM|t"_s}},
        // SQL Server and PostgreSQL nest block comments; Oracle does not.
        {dtSQLServer, u"SELECT 1 /* a /* b */ c; */\ngo\nDROP [b]]]\ngo"_s, {u"1:SELECT|1"_s, u"3:DROP|[b]]]"_s}},
        {dtPostgreSQL, u"SELECT 1 /* a /* b */ c; */;\nDROP b;"_s, {u"1:SELECT|1"_s, u"2:DROP|b"_s}},
        {dtOracle, u"SELECT 1 /* a /* b */ c\n/\nDROP b\n/"_s, {u"1:SELECT|1|c"_s, u"3:DROP|b"_s}},
        // A line comment ends at a lone CR too.
        {dtOracle, u"SELECT 1 -- c\rFROM t\n/"_s, {u"1:SELECT|1|FROM|t"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Syntax and terminator both come from the type, so a case needs only its script and the
        // expected batches.
        EXPECT_EQ(Batches(c.text, GetTerminatorFor(c.type), ScriptSyntaxOf(c.type)), c.batches);
    }
}

// The pieces a MariaDB server runs one by one: cut at every ";" it reads as
// an end, wherever on the line.
TEST(ScriptLexerTest, StatementEndsAreCutWhereTheServerCutsThem)
{
    // Pieces are raw text, unlike batches: line breaks, blanks and comments stay, only the cutting
    // ";" is left out. Joining the pieces with ";" gives the script back, so a script that ends in
    // ";" has an empty last piece. In the second script the quote after "#" belongs to a comment;
    // read as the start of a literal, it would run to the last quote and hide both cuts.
    const struct
    {
        QString text;
        QStringList pieces;
    } cases[] = {
        {u"CREATE TABLE t1 (i int);\nINSERT INTO n VALUES (1);\nCREATE TABLE t3 (i int);"_s,
         {u"CREATE TABLE t1 (i int)"_s, u"\nINSERT INTO n VALUES (1)"_s, u"\nCREATE TABLE t3 (i int)"_s, u""_s}},
        {u"CREATE TABLE ok1 (i int) COMMENT 'x'#'\n; INSERT INTO n VALUES (1); #'"_s,
         {u"CREATE TABLE ok1 (i int) COMMENT 'x'#'\n"_s, u" INSERT INTO n VALUES (1)"_s, u" #'"_s}},
        {u"SELECT 'a;b', `c;d`, \"e\\\";f\" /* ; */"_s, {u"SELECT 'a;b', `c;d`, \"e\\\";f\" /* ; */"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QStringList pieces;
        for (QStringView p : SplitAtStatementEnds(c.text, ScriptSyntaxOf(dtMySQL)))
            pieces << p.toString();
        EXPECT_EQ(pieces, c.pieces);
    }
}

// An open literal, quoted name, comment or dollar body swallows the rest of the script, later
// terminators included. The cutter still delivers it, as an Error token at the end of the last
// batch, so a caller can report where it began.
TEST(ScriptLexerTest, UnterminatedTextRunsToTheEndAsAnError)
{
    struct Case
    {
        QString text;
        QString errorStart; // the error token's first characters
        // The line where the error token starts, not where the text ends: the last script has two
        // line breaks after its open quote and still expects 1.
        int line;
    } cases[] = {
        {u"DROP a;\nCOMMENT ON TABLE t IS 'abc;\nDROP b;"_s, u"'abc"_s, 2},
        {u"DROP \"a;\nDROP b;"_s, u"\"a;"_s, 1},
        {u"DROP a /* no end;\nDROP b;"_s, u"/* no end"_s, 1},
        {u"DO $$ body;\nmore;"_s, u"$$ body"_s, 1},
        // In a data statement's values, which are not kept, it still ends the text.
        {u"INSERT INTO t VALUES (1, 'abc);\nCREATE TABLE u (a int);"_s, u"'abc"_s, 1},
        {u"INSERT INTO t VALUES (1, (2, 'a\n\nb"_s, u"'a"_s, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TkrBatchCutter cutter(c.text, Pgs(), u";"_s);
        TkrScriptBatch b;
        TkrScriptBatch last;
        // Next fills the same batch each time, so a copy is kept for the moment it returns false.
        while (cutter.Next(b))
            last = b;
        // back() needs at least one token, so the test stops here if no batch came.
        ASSERT_FALSE(last.tokens.empty());
        const TkrScriptToken &t = last.tokens.back();
        EXPECT_EQ(t.kind, TkrTokenKind::Error);
        // Together with the next check this fixes both ends of the token: it begins at the open
        // quote or comment mark and reaches the last character of the script.
        EXPECT_TRUE(QStringView(c.text).mid(t.pos).startsWith(c.errorStart));
        EXPECT_EQ(t.pos + t.len, c.text.size());
        EXPECT_EQ(t.line, c.line);
    }
}

TEST(ScriptLexerTest, LinesOfABatchForTheLog)
{
    const QString text = u"DROP a;\n  CREATE TABLE t (\n  x int\n  );\n"_s;
    TkrBatchCutter cutter(text, Pgs(), u";"_s);
    TkrScriptBatch b;
    ASSERT_TRUE(cutter.Next(b));
    // The second call replaces the first batch in b, so the checks below see the CREATE TABLE
    // statement.
    ASSERT_TRUE(cutter.Next(b));
    // Lines count from 1 over the whole script, not from the start of the batch.
    EXPECT_EQ(b.firstLine, 2);
    EXPECT_EQ(b.lastLine, 4);
    // The log gets source lines without their indent. They are whole lines, so the closing ");"
    // keeps the terminator that the tokens leave out.
    EXPECT_EQ(BatchSourceLines(text, b), (QStringList{u"CREATE TABLE t ("_s, u"x int"_s, u");"_s}));
}

} // namespace
