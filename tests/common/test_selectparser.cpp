/*
 * Checks how ParseViewSelect cuts a SELECT statement into column items, table items and the clause
 * text after the FROM list, and how SplitSelectItem parts one item into expression and alias.
 * Statements run through Collected, whose callbacks record what the parser reports while its rest
 * string starts with a marker value. Refused input has to throw EkrError, and the message is
 * compared in full with the text Refusal builds. Most tests are tables of cases, each run with
 * fresh outputs so that nothing carries over.
 */
#include <gtest/gtest.h>

#include "common/selectparser.h"
#include "platform/abort.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Builds the whole expected message, with a lone CR before the bracketed reason. Comparing all of
// it shows which check refused the text, not just that one did.
QString Refusal(const QString &what)
{
    return u"SELECT 文の構文解析に失敗しました。\r("_s + what + u')';
}

// Joins each reported pair with a bar, so an item without an alias reads "A|" and one with an
// alias "A.X|C1".
struct Collected
{
    QStringList columns, tables;
    // The marker tells "not written" from "set to empty": a statement with no clause after its
    // FROM list must leave it as it is.
    QString rest = u"UNCHANGED"_s;

    // Appends to the lists and clears nothing, so a second call on the same object adds to the
    // items of the first.
    void Parse(const QString &sql)
    {
        ParseViewSelect(
            sql, [this](const QString &e, const QString &a) { columns << e + u'|' + a; },
            [this](const QString &e, const QString &a) { tables << e + u'|' + a; }, rest);
    }
};

TEST(ParseViewSelectTest, AcceptedStatements)
{
    const struct
    {
        const char *name;
        QString sql;
        QStringList columns, tables;
        // The marker stands here where no clause follows the tables. Otherwise the text runs from
        // the clause keyword on, without the line break at its end, as the GROUP BY row shows.
        QString rest;
    } cases[] = {
        {"keywords ignore letter case", u"select a from t"_s, {"a|"}, {"t|"}, u"UNCHANGED"_s},
        {"line break right after SELECT", u"SELECT\nA, B FROM T"_s, {"A|", "B|"}, {"T|"}, u"UNCHANGED"_s},
        {"sub-query column with alias",
         u"SELECT A, (SELECT MAX(X) FROM U) MX FROM T WHERE B = 1"_s,
         {"A|", "(SELECT MAX(X) FROM U)|MX"},
         {"T|"},
         u"WHERE B = 1"_s},
        {"a one-letter alias stays in the expression",
         u"SELECT A, (SELECT MAX(X) FROM U) M FROM T WHERE B = 1"_s,
         {"A|", "(SELECT MAX(X) FROM U) M|"},
         {"T|"},
         u"WHERE B = 1"_s},
        {"aliases, sub-query table, order by",
         u"SELECT A.X C1, B.Y FROM T1 TA, (SELECT 1 FROM DUAL) SQ ORDER BY 1"_s,
         {"A.X|C1", "B.Y|"},
         {"T1|TA", "(SELECT 1 FROM DUAL)|SQ"},
         u"ORDER BY 1"_s},
        {"one-letter table alias stays with the table",
         u"SELECT A FROM T1 A"_s,
         {"A|"},
         {"T1 A|"},
         u"UNCHANGED"_s},
        {"the text after WHERE is not checked",
         u"SELECT A FROM T WHERE X = 'abc"_s,
         {"A|"},
         {"T|"},
         u"WHERE X = 'abc"_s},
        {"union ends the FROM list",
         u"SELECT A FROM T UNION SELECT B FROM U"_s,
         {"A|"},
         {"T|"},
         u"UNION SELECT B FROM U"_s},
        {"group on the next line", u"SELECT A FROM T\r\nGROUP BY A\r\n"_s, {"A|"}, {"T|"}, u"GROUP BY A"_s},
        {"parenthesis right after WHERE",
         u"SELECT A FROM T WHERE(A = 1)"_s,
         {"A|"},
         {"T|"},
         u"WHERE(A = 1)"_s},
        {"quote right after WHERE", u"SELECT A FROM T WHERE'x' = A"_s, {"A|"}, {"T|"}, u"WHERE'x' = A"_s},
        {"block comment between items", u"SELECT A /* c */ FROM T"_s, {"A /* c */|"}, {"T|"}, u"UNCHANGED"_s},
        {"quoted alias keeps its quotes", u"SELECT A \"X\" FROM T"_s, {"A|\"X\""}, {"T|"}, u"UNCHANGED"_s},
        {"empty items add nothing", u"SELECT A,, B, FROM T"_s, {"A|", "B|"}, {"T|"}, u"UNCHANGED"_s},
        {"no FROM: all items are columns", u"SELECT 1 ONE, 2"_s, {"1|ONE", "2|"}, {}, u"UNCHANGED"_s},
    };
    for (const auto &c : cases) {
        Collected got;
        // A refused statement ends the whole test here, since the lists would hold partial
        // results. The comparisons below go on after a mismatch.
        ASSERT_NO_THROW(got.Parse(c.sql)) << c.name;
        EXPECT_EQ(got.columns, c.columns) << c.name;
        EXPECT_EQ(got.tables, c.tables) << c.name;
        EXPECT_EQ(got.rest, c.rest) << c.name;
    }
}

TEST(ParseViewSelectTest, CommentsAroundTheLists)
{
    {
        // FROM on the line after a line comment is still recognised.
        Collected got;
        got.Parse(u"SELECT A -- note\nFROM T"_s);
        // Asserted, not just expected, because first() on an empty list is not allowed.
        ASSERT_EQ(got.columns.size(), 1);
        EXPECT_TRUE(got.columns.first().startsWith(u"A|"));
        EXPECT_EQ(got.tables, QStringList({"T|"}));
    }
    {
        // Ending with a closed block comment or an open line comment is fine.
        Collected got;
        // The object is used for two statements, so the table count has to be checked before the
        // second one appends its own table.
        EXPECT_NO_THROW(got.Parse(u"SELECT A FROM T /* end */"_s));
        EXPECT_EQ(got.tables.size(), 1);
        EXPECT_NO_THROW(got.Parse(u"SELECT A FROM U -- end"_s));
    }
}

// Both callbacks are passed empty, so the parser has to skip the reports instead of calling them.
// The rest string is still written when a clause follows, and "old" survives when none does.
TEST(ParseViewSelectTest, WithoutListsOnlyRestChanges)
{
    QString rest = u"old"_s;
    EXPECT_NO_THROW(ParseViewSelect(u"SELECT A, B FROM T"_s, {}, {}, rest));
    EXPECT_EQ(rest, u"old"_s);
    EXPECT_NO_THROW(ParseViewSelect(u"SELECT A, B FROM T WHERE A = 1"_s, {}, {}, rest));
    EXPECT_EQ(rest, u"WHERE A = 1"_s);
}

// The reason names the first thing wrong: a missing SELECT, unbalanced brackets, or a quote or
// block comment that does not pair up. Empty text fails as a missing SELECT.
TEST(ParseViewSelectTest, Refusals)
{
    const struct
    {
        QString sql;
        QString what;
    } cases[] = {
        {u"SELEC"_s, u"SELECT"_s},
        {QString(), u"SELECT"_s},
        {u"UPDATE T SET A = 1"_s, u"SELECT"_s},
        {u"SELECT A) FROM T"_s, u"BRACE"_s},
        {u"SELECT (A FROM T"_s, u"BRACE"_s},
        {u"SELECT A FROM (SELECT B FROM U"_s, u"BRACE"_s},
        {u"SELECT A */ FROM T"_s, u"BLOCK COMMENT"_s},
        {u"SELECT A /* open FROM T"_s, u"BLOCK COMMENT"_s},
        {u"SELECT 'abc FROM T"_s, u"SINGLE QUOTE"_s},
        {u"SELECT \"abc FROM T"_s, u"DOUBLE QUOTE"_s},
        {u"SELECT A FROM T X, 'oops"_s, u"SINGLE QUOTE"_s},
    };
    for (const auto &c : cases) {
        Collected got;
        try {
            got.Parse(c.sql);
            // Reached only when nothing was thrown. The loop still goes on to the other
            // statements.
            ADD_FAILURE() << "accepted: " << c.sql.toStdString();
        } catch (const EkrError &e) {
            EXPECT_EQ(e.message(), Refusal(c.what)) << c.sql.toStdString();
        }
        // Holds even if the fault lies behind complete items, as in the row ending with 'oops.
        EXPECT_EQ(got.rest, u"UNCHANGED"_s);
    }
}

// There is no rollback. A, B and T have already gone to the callbacks when the open quote is met,
// so a caller that catches the error still holds them.
TEST(ParseViewSelectTest, ItemsBeforeAFaultStay)
{
    Collected got;
    EXPECT_THROW(got.Parse(u"SELECT A, B FROM T, 'x"_s), EkrError);
    EXPECT_EQ(got.columns, QStringList({"A|", "B|"}));
    EXPECT_EQ(got.tables, QStringList({"T|"}));
    EXPECT_EQ(got.rest, u"UNCHANGED"_s);
}

// The last word becomes the alias if a blank or line break precedes it and it has two characters
// or more. "A.X C" therefore stays whole, while "A + BC" splits into "A +" and "BC", because
// operators are not looked at.
TEST(SplitSelectItemTest, Cases)
{
    const struct
    {
        QString text;
        // Positions count from 1 and both ends belong to the range: 4 to 7 in "xx A B2 yy" is "A
        // B2".
        int from, to; // 0: the whole text
        QString expr, alias;
    } cases[] = {
        {u"A.X C1"_s, 0, 0, u"A.X"_s, u"C1"_s},
        {u"COUNT(*) CNT"_s, 0, 0, u"COUNT(*)"_s, u"CNT"_s},
        {u"A.X C"_s, 0, 0, u"A.X C"_s, QString()},
        {u"A \"X\""_s, 0, 0, u"A"_s, u"\"X\""_s},
        {u"  A.X   C1  "_s, 0, 0, u"A.X"_s, u"C1"_s},
        {u"xx A B2 yy"_s, 4, 7, u"A"_s, u"B2"_s},
        {u"'a b' AL"_s, 0, 0, u"'a b'"_s, u"AL"_s},
        {u"F(A, B) X2"_s, 0, 0, u"F(A, B)"_s, u"X2"_s},
        {u"A\r\nB2"_s, 0, 0, u"A"_s, u"B2"_s},
        {u"A -- c\nB2"_s, 0, 0, u"A -- c"_s, u"B2"_s},
        {u"A + B"_s, 0, 0, u"A + B"_s, QString()},
        {u"A + BC"_s, 0, 0, u"A +"_s, u"BC"_s},
        {u"X"_s, 0, 0, u"X"_s, QString()},
    };
    for (const auto &c : cases) {
        // The question marks prove that both outputs are written, the alias being emptied when
        // there is none.
        QString expr = u"?"_s, alias = u"?"_s;
        const int to = c.to ? c.to : int(c.text.size());
        SplitSelectItem(c.text, c.from ? c.from : 1, to, expr, alias);
        EXPECT_EQ(expr, c.expr) << c.text.toStdString();
        EXPECT_EQ(alias, c.alias) << c.text.toStdString();
    }

    // A range of nothing but blanks and line breaks leaves both outputs as the caller set them.
    QString expr = u"keep"_s, alias = u"keep"_s;
    SplitSelectItem(u"  \r\n "_s, 1, 5, expr, alias);
    EXPECT_EQ(expr, u"keep"_s);
    EXPECT_EQ(alias, u"keep"_s);
}

TEST(SplitSelectItemTest, Refusals)
{
    // The item has 38 characters and the message quotes the first 30, so it ends at "Z01". A comma
    // outside brackets is what refuses it; the one in F(A, B) above is accepted.
    const QString longItem = u"ABCDEFGHIJ, KLMNOPQRSTUVWXYZ0123456789"_s;
    const struct
    {
        QString text;
        QString what;
    } cases[] = {
        {u"A, B"_s, u"A, B"_s},
        {longItem, longItem.left(30)},
        {u"A) B"_s, u"BRACE"_s},
        {u"A */ B"_s, u"BLOCK COMMENT"_s},
    };
    for (const auto &c : cases) {
        QString expr, alias;
        try {
            SplitSelectItem(c.text, 1, int(c.text.size()), expr, alias);
            ADD_FAILURE() << "accepted: " << c.text.toStdString();
        } catch (const EkrError &e) {
            EXPECT_EQ(e.message(), Refusal(c.what)) << c.text.toStdString();
        }
    }
}

} // namespace
