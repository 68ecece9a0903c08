#include <gtest/gtest.h>

#include "model/sqlsplitter.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

const QString kRefusal = u"この SQL は、SQLビルダ上に表示する事は出来ません。"_s;

// "name|alias" per item, to compare a list at a glance.
QStringList Items(const TkrParseList &list)
{
    QStringList out;
    for (qsizetype i = 0; i < list.Count(); ++i)
        out << list.GetObjectName(i) + u'|' + list.GetAlias(i);
    return out;
}

struct Lists
{
    TkrParseList columns, tables, orderBy;
    QStringList where, groupBy, having;
    int firstClausePos = 10000;

    TkrStatementKind Parse(const QString &sql, TkrDatabaseType type = dtOracle)
    {
        return ParseStatement(sql, columns, tables, orderBy, where, groupBy, having, firstClausePos, nullptr, type);
    }
};

// --- TkrParseList ---

TEST(ParseListTest, AddInsertDeleteAndLookups)
{
    TkrParseList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.Add(u"A"_s, u"X"_s), 0);
    EXPECT_EQ(list.Add(u"C"_s, QString()), 1);
    list.Insert(1, u"B"_s, u"Y"_s);
    list.Insert(3, u"D"_s, u"Z"_s); // at Count: appends
    EXPECT_EQ(Items(list), QStringList({"A|X", "B|Y", "C|", "D|Z"}));

    EXPECT_EQ(list.IndexOf(u"B"_s, u"Y"_s), 1);
    EXPECT_EQ(list.IndexOf(u"b"_s, u"Y"_s), -1); // case-sensitive
    EXPECT_EQ(list.IndexOf(u"B"_s, QString()), -1);
    EXPECT_EQ(list.IndexOf(u"C"_s, QString()), 2);

    list.SetObjectName(2, u"C2"_s);
    list.SetAlias(2, u"W"_s);
    EXPECT_EQ(list.GetObjectName(2), u"C2"_s);
    EXPECT_EQ(list.GetAlias(2), u"W"_s);

    const qsizetype capacity = list.Capacity();
    list.Delete(0);
    EXPECT_EQ(Items(list), QStringList({"B|Y", "C2|W", "D|Z"}));
    EXPECT_EQ(list.Capacity(), capacity);
}

TEST(ParseListTest, CapacityGrowsInSteps)
{
    // 4 while 8 or less, 16 from 9 to 64, a quarter above 64.
    TkrParseList list;
    QList<qsizetype> seen;
    for (int i = 0; i < 100; ++i) {
        list.Add(QString::number(i), QString());
        if (seen.isEmpty() || seen.last() != list.Capacity())
            seen << list.Capacity();
    }
    EXPECT_EQ(seen, QList<qsizetype>({4, 8, 12, 28, 44, 60, 76, 95, 118}));
    EXPECT_EQ(list.Count(), 100);
    EXPECT_EQ(list.GetObjectName(99), u"99"_s);
}

TEST(ParseListTest, ClearFreesOnlyAListWithItems)
{
    TkrParseList list;
    list.Add(u"A"_s, QString());
    list.Add(u"B"_s, QString());
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);

    list.Add(u"A"_s, QString());
    list.Delete(0);
    list.Clear(); // empty: not changed
    EXPECT_EQ(list.Capacity(), 4);

    list.SetCapacity(20);
    EXPECT_EQ(list.Capacity(), 20);
    list.Add(u"A"_s, QString());
    list.Add(u"B"_s, QString());
    list.SetCapacity(0); // never below the items held
    EXPECT_EQ(list.Capacity(), 2);
    EXPECT_EQ(Items(list), QStringList({"A|", "B|"}));
}

TEST(ParseListTest, IndexOutsideTheListRaises)
{
    TkrParseList list;
    list.Add(u"A"_s, QString());
    const auto expectIndexError = [](auto call, int index) {
        try {
            call();
            ADD_FAILURE() << "no error for index " << index;
        } catch (const EkrError &e) {
            EXPECT_EQ(e.message(), u"リストのインデックスが範囲を超えています (%1)"_s.arg(index));
        }
    };
    expectIndexError([&] { list.GetObjectName(1); }, 1);
    expectIndexError([&] { list.GetAlias(-1); }, -1);
    expectIndexError([&] { list.SetObjectName(5, u"X"_s); }, 5);
    expectIndexError([&] { list.SetAlias(1, u"X"_s); }, 1);
    expectIndexError([&] { list.Delete(1); }, 1);
    expectIndexError([&] { list.Insert(2, u"X"_s, QString()); }, 2);
    expectIndexError([&] { list.Insert(-1, u"X"_s, QString()); }, -1);
    EXPECT_EQ(Items(list), QStringList({"A|"}));
}

// --- RemoveComments ---

TEST(RemoveCommentsTest, Cases)
{
    const struct
    {
        const char *name;
        QString in;
        QString out;
    } cases[] = {
        {"two statements: only the first, without its ;", u"SELECT A FROM T;\r\nSELECT B FROM U;"_s,
         u"SELECT A FROM T\r\n"_s},
        {"; on a later line drops the rest", u"SELECT A\nFROM T\n;\nDROP TABLE T"_s,
         u"SELECT A\r\nFROM T\r\n\r\n"_s},
        {"; inside literals and comments stays", u"SELECT ';', \";\" /* ; */ FROM T -- ;\rWHERE B = 1"_s,
         u"SELECT ';', \";\"  FROM T \r\nWHERE B = 1\r\n"_s},
        {"lines trimmed, CR LF after each", u"  SELECT A  \r\n\tFROM T\t"_s, u"SELECT A\r\nFROM T\r\n"_s},
        {"edge lines go, middle REM stays",
         u"\r\nREM head\r\nSELECT A\r\nREM x\r\nFROM T\r\n\r\nREMARK\r\n"_s,
         u"SELECT A\r\nREM x\r\nFROM T\r\n"_s},
        {"block comment over lines", u"SELECT A /* one\ntwo\nthree */ FROM T"_s,
         u"SELECT A \r\n\r\n FROM T\r\n"_s},
        {"empty text", QString(), QString()},
        {"only comment lines", u"REM a\n\nREMARK b"_s, QString()},
        // A literal that closes before a block comment keeps its state after
        // the comment goes: the "--" and ";" after it are code.
        {"literal from an earlier line closes before a comment", u"SELECT 'a\nb' /* c */ X -- d\nFROM T"_s,
         u"SELECT 'a\nb'  X \r\nFROM T\r\n"_s},
        {"; after such a comment still cuts", u"SELECT 'a\nb' /* c */ X; DROP T"_s,
         u"SELECT 'a\nb'  X\r\n"_s},
        // Blanks and line ends inside a literal or quoted name are its own.
        {"literal and name keep blanks and line ends",
         u"SELECT 'a  \n  b', \"c \r\n d\r \"  \n  FROM T"_s,
         u"SELECT 'a  \n  b', \"c \r\n d\r \"\r\nFROM T\r\n"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RemoveComments(c.in, dtOracle), c.out) << c.name;
}

// --- ParseStatement ---

struct StatementCase
{
    const char *name;
    QString sql;
    TkrStatementKind kind;
    QStringList columns, tables, orderBy, where, groupBy, having;
};

TEST(ParseStatementTest, SplitsClauses)
{
    const StatementCase cases[] = {
        {"select with aliases, where and order by",
         u"SELECT A.ID, A.NAME N FROM T1 A, T2 B WHERE A.ID = B.ID ORDER BY A.NAME DESC"_s,
         skSelect,
         {"A.ID|", "A.NAME|N"},
         {"T1|A", "T2|B"},
         {"A.NAME|DESC"},
         {"A.ID", "=", "B.ID"},
         {},
         {}},
        {"AS on a column", u"SELECT X AS Y FROM T"_s, skSelect, {"X|Y"}, {"T|"}, {}, {}, {}, {}},
        {"AS on a table", u"SELECT X FROM T AS U"_s, skSelect, {"X|"}, {"T|U"}, {}, {}, {}, {}},
        {"AS with a quoted alias",
         u"SELECT X AS \"My Col\" FROM T"_s,
         skSelect,
         {"X|\"My Col\""},
         {"T|"},
         {},
         {},
         {},
         {}},
        {"functions, expressions and literals in the select list",
         u"SELECT COUNT(*), COUNT(*) CNT, A + B, 'a b' , 'x' LIT, 'it''s' S FROM T"_s,
         skSelect,
         {"COUNT(*)|", "COUNT(*)|CNT", "A +|B", "'a b'|", "'x'|LIT", "'it''s'|S"},
         {"T|"},
         {},
         {},
         {},
         {}},
        {"nested parentheses keep commas and keywords inside one item",
         u"SELECT (SELECT MAX(X) FROM U WHERE U.A = (1)) MX, F(G(1, 2), 3) FROM T"_s,
         skSelect,
         {"(SELECT MAX(X) FROM U WHERE U.A = (1))|MX", "F(G(1, 2), 3)|"},
         {"T|"},
         {},
         {},
         {},
         {}},
        {"a sub-query in FROM may hold a JOIN",
         u"SELECT X.A FROM (SELECT A FROM U JOIN V ON U.ID = V.ID) X"_s,
         skSelect,
         {"X.A|"},
         {"(SELECT A FROM U JOIN V ON U.ID = V.ID)|X"},
         {},
         {},
         {},
         {}},
        {"parenthesis and literal right after a keyword",
         u"SELECT A FROM(SELECT A FROM U) X WHERE(A = 1) AND B='x'"_s,
         skSelect,
         {"A|"},
         {"(SELECT A FROM U)|X"},
         {},
         {"(A = 1)", "AND", "B", "=", "'x'"},
         {},
         {}},
        {"group by, having and order by",
         u"SELECT A, COUNT(*) FROM T GROUP BY A, B HAVING COUNT(*) > 1 ORDER BY A, B DESC"_s,
         skSelect,
         {"A|", "COUNT(*)|"},
         {"T|"},
         {"A|", "B|DESC"},
         {},
         {"A", "B"},
         {"COUNT", "(*)", ">", "1"}},
        {"where tokens: groups, operators, literals",
         u"SELECT A FROM T WHERE (A = 1 OR B = 2) AND C <> 'x y' AND D>=3"_s,
         skSelect,
         {"A|"},
         {"T|"},
         {},
         {"(A = 1 OR B = 2)", "AND", "C", "<>", "'x y'", "AND", "D", ">=", "3"},
         {},
         {}},
        {"a doubled quote stands inside the literal, which stays one word",
         u"SELECT A FROM T WHERE N = 'it''s'"_s,
         skSelect,
         {"A|"},
         {"T|"},
         {},
         {"N", "=", "'it''s'"},
         {},
         {}},
        {"keywords ignore letter case",
         u"select a from t where b=1"_s,
         skSelect,
         {"a|"},
         {"t|"},
         {},
         {"b", "=", "1"},
         {},
         {}},
        {"line breaks and tabs are blanks",
         u"SELECT\r\n  A\r\nFROM\tT\r\n"_s,
         skSelect,
         {"A|"},
         {"T|"},
         {},
         {},
         {},
         {}},
        {"quoted names with blanks",
         u"SELECT \"A B\" C FROM \"T X\" Y"_s,
         skSelect,
         {"\"A B\"|C"},
         {"\"T X\"|Y"},
         {},
         {},
         {},
         {}},
        {"quoted aliases without AS; a quoted column of an alias",
         u"SELECT \"R\".\"A\", R.\"B\" \"X\" FROM \"T\" \"R\", \"U\" WHERE B = 1"_s,
         skSelect,
         {"\"R\".\"A\"|", "R.\"B\"|\"X\""},
         {"\"T\"|\"R\"", "\"U\"|"},
         {},
         {"B", "=", "1"},
         {},
         {}},
        {"update",
         u"UPDATE T SET A = 1, B = 2 WHERE C = 3"_s,
         skUpdate,
         {"A|1", "B|2"},
         {"T|"},
         {},
         {"C", "=", "3"},
         {},
         {}},
        {"update with an alias and expressions",
         u"UPDATE T X SET A = F(1, 2), B = 'a=b'"_s,
         skUpdate,
         {"A|F(1, 2)", "B|'a=b'"},
         {"T|X"},
         {},
         {},
         {},
         {}},
        {"insert with columns",
         u"INSERT INTO T (A, B) VALUES (1, 'x')"_s,
         skInsert,
         {"A|1", "B|'x'"},
         {"T|"},
         {},
         {},
         {},
         {}},
        {"insert written without blanks",
         u"INSERT INTO T(A,B) VALUES(1,'a,b')"_s,
         skInsert,
         {"A|1", "B|'a,b'"},
         {"T|"},
         {},
         {},
         {},
         {}},
        {"insert without columns",
         u"INSERT INTO T VALUES (1, F(2, 3))"_s,
         skInsert,
         {"|1", "|F(2, 3)"},
         {"T|"},
         {},
         {},
         {},
         {}},
        {"insert of several rows: the last counts",
         u"INSERT INTO T (A) VALUES (1), (2)"_s,
         skInsert,
         {"A|2"},
         {"T|"},
         {},
         {},
         {},
         {}},
        {"delete", u"DELETE FROM T WHERE A = 1"_s, skDelete, {}, {"T|"}, {}, {"A", "=", "1"}, {}, {}},
    };
    for (const auto &c : cases) {
        Lists l;
        EXPECT_EQ(l.Parse(c.sql), c.kind) << c.name;
        EXPECT_EQ(Items(l.columns), c.columns) << c.name;
        EXPECT_EQ(Items(l.tables), c.tables) << c.name;
        EXPECT_EQ(Items(l.orderBy), c.orderBy) << c.name;
        EXPECT_EQ(l.where, c.where) << c.name;
        EXPECT_EQ(l.groupBy, c.groupBy) << c.name;
        EXPECT_EQ(l.having, c.having) << c.name;
    }
}

TEST(ParseStatementTest, FirstClausePosition)
{
    const QString sql = u"SELECT A FROM T WHERE B = 1 ORDER BY A"_s;
    {
        Lists l;
        l.firstClausePos = 1000;
        l.Parse(sql);
        EXPECT_EQ(l.firstClausePos, sql.indexOf(u"WHERE") + 1);
    }
    {
        Lists l;
        l.firstClausePos = 5; // already below: stays
        l.Parse(sql);
        EXPECT_EQ(l.firstClausePos, 5);
    }
    {
        const QString grouped = u"SELECT A FROM T GROUP BY A HAVING COUNT(*) > 1"_s;
        Lists l;
        l.Parse(grouped);
        EXPECT_EQ(l.firstClausePos, grouped.indexOf(u"GROUP") + 1);
    }
    {
        // Clause keywords inside parentheses do not count.
        Lists l;
        l.firstClausePos = 77;
        l.Parse(u"SELECT (SELECT X FROM U WHERE Y = 1) Z FROM T"_s);
        EXPECT_EQ(l.firstClausePos, 77);
    }
}

TEST(ParseStatementTest, ListsAreNotClearedFirst)
{
    Lists l;
    l.columns.Add(u"OLD"_s, u"O"_s);
    l.where << u"W"_s;
    l.Parse(u"INSERT INTO T (A) VALUES (1)"_s);
    EXPECT_EQ(Items(l.columns), QStringList({"OLD|O", "A|1"}));
    l.Parse(u"SELECT B FROM U WHERE C = 2"_s);
    EXPECT_EQ(Items(l.columns), QStringList({"OLD|O", "A|1", "B|"}));
    EXPECT_EQ(Items(l.tables), QStringList({"T|", "U|"}));
    EXPECT_EQ(l.where, QStringList({"W", "C", "=", "2"}));
}

TEST(ParseStatementTest, JoinsReadOnlyWhenAsked)
{
    const QString sql = u"SELECT T1.A FROM T1 A1 LEFT JOIN T2 ON A1.ID = T2.ID JOIN T3 AS C USING (ID) WHERE B = 1"_s;
    Lists l;
    bool joined = false;
    EXPECT_EQ(ParseStatement(sql, l.columns, l.tables, l.orderBy, l.where, l.groupBy, l.having, l.firstClausePos,
                             &joined, dtOracle),
              skSelect);
    EXPECT_TRUE(joined);
    EXPECT_EQ(Items(l.tables), QStringList({"T1|A1", "T2|", "T3|C"}));
    EXPECT_EQ(Items(l.columns), QStringList({"T1.A|"}));
    EXPECT_EQ(l.where, QStringList({"B", "=", "1"}));

    joined = false;
    Lists plain;
    plain.firstClausePos = 100;
    ParseStatement(u"SELECT A FROM T1, T2"_s, plain.columns, plain.tables, plain.orderBy, plain.where,
                   plain.groupBy, plain.having, plain.firstClausePos, &joined, dtOracle);
    EXPECT_FALSE(joined);
    EXPECT_EQ(Items(plain.tables), QStringList({"T1|", "T2|"}));
}

// A quote ends where the target's scripts end it: a doubled closing quote
// and a backslash escape stand inside, so the select list is the server's.
TEST(ParseStatementTest, QuotesEndAsTheTargetsScriptsEndThem)
{
    const struct
    {
        TkrDatabaseType type;
        QString sql;
        QStringList names;
    } cases[] = {
        {dtSQLServer, u"SELECT [a]],b], c FROM t"_s, {u"a],b"_s, u"c"_s}},
        {dtSQLServer, u"SELECT 'x'',y' AS [p]]q], c FROM t"_s, {u"p]q"_s, u"c"_s}},
        {dtMySQL, u"SELECT 'a\\'' AS x, b FROM t"_s, {u"x"_s, u"b"_s}},
        {dtMySQL, u"SELECT `a``,b`, c FROM t"_s, {u"a`,b"_s, u"c"_s}},
        {dtPostgreSQL, u"SELECT E'a\\'' AS x, b FROM t"_s, {u"x"_s, u"b"_s}},
        {dtPostgreSQL, u"SELECT 'a\\' AS x, b FROM t"_s, {u"x"_s, u"b"_s}},
        {dtPostgreSQL, u"SELECT \"a\"\",b\", c FROM t"_s, {u"a\",b"_s, u"c"_s}},
        {dtPostgreSQL, u"SELECT 'open, b FROM t"_s, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        EXPECT_EQ(ViewServerColumnNames(c.sql, c.type), c.names);
    }
}

TEST(ParseStatementTest, Refusals)
{
    const struct
    {
        const char *name;
        QString sql;
    } cases[] = {
        {"join", u"SELECT A FROM T1 JOIN T2 ON T1.ID = T2.ID"_s},
        {"inner join", u"SELECT A FROM T1 INNER JOIN T2 ON T1.ID = T2.ID"_s},
        {"union", u"SELECT A FROM T1 UNION SELECT B FROM T2"_s},
        {"for update", u"SELECT A FROM T FOR UPDATE"_s},
        {"where without from", u"SELECT A WHERE B = 1"_s},
        {"group without from", u"SELECT A GROUP BY A"_s},
        {"order without from", u"SELECT A ORDER BY A"_s},
        {"having without from", u"SELECT A HAVING A > 1"_s},
        {"having after order by", u"SELECT A FROM T ORDER BY A HAVING COUNT(*) > 1"_s},
        {"comma in where", u"SELECT A FROM T WHERE A = 1, B = 2"_s},
        {"comma in having", u"SELECT A FROM T GROUP BY A HAVING A > 1, B > 2"_s},
        {"not one of the four kinds", u"WITH X AS (SELECT 1 A) SELECT A FROM X"_s},
        {"too short", u"SELEC"_s},
        {"empty", QString()},
        {") without (", u"SELECT A) FROM T"_s},
        {"open literal", u"SELECT 'abc FROM T"_s},
        {"open double quote", u"SELECT \"abc FROM T"_s},
        {"open parenthesis", u"SELECT (A FROM T"_s},
        {"more values than columns", u"INSERT INTO T (A, B) VALUES (1, 'x', 3)"_s},
        {"fewer values than columns", u"INSERT INTO T (A, B, C) VALUES (1, 2)"_s},
    };
    for (const auto &c : cases) {
        Lists l;
        try {
            l.Parse(c.sql);
            ADD_FAILURE() << "accepted: " << c.name;
        } catch (const ESQLParseError &e) {
            EXPECT_EQ(e.message(), kRefusal) << c.name;
        }
    }
}

TEST(ParseStatementTest, RefusalKeepsWhatWasAdded)
{
    Lists l;
    try {
        l.Parse(u"SELECT A, B X FROM T1 UNION SELECT C FROM T2"_s);
        FAIL() << "accepted";
    } catch (const EkrError &e) { // callers may catch the program's error base
        EXPECT_EQ(e.message(), kRefusal);
    }
    EXPECT_EQ(Items(l.columns), QStringList({"A|", "B|X"}));
    EXPECT_TRUE(l.tables.Count() == 0);
}

} // namespace

// Select items as written name their column as each server does: unquoted
// names fold (PostgreSQL down; Oracle, DB2, HiRDB and Symfoware up), quoted
// ones keep their case, MySQL and SQL Server keep the text as written.
TEST(ServerNamesTest, SelectItemNamesPerServer)
{
    const struct
    {
        const char *value;
        const char *alias;
        QString pgs, ora, mys, mss;
    } cases[] = {
        {"o.Order_Id", "", u"order_id"_s, u"ORDER_ID"_s, u"Order_Id"_s, u"Order_Id"_s},
        {"Name", "", u"name"_s, u"NAME"_s, u"Name"_s, u"Name"_s},
        {"o.\"Mixed\"", "", u"Mixed"_s, u"Mixed"_s, u"Mixed"_s, u"Mixed"_s},
        {"s.t.\"a\"\"b\"", "", u"a\"b"_s, u"a\"b"_s, u"a\"b"_s, u"a\"b"_s},
        {"`Back`", "", u"Back"_s, u"Back"_s, u"Back"_s, u"Back"_s},
        {"[Br]", "", u"Br"_s, u"Br"_s, u"Br"_s, u"Br"_s},
        {"o.Name", "Total", u"total"_s, u"TOTAL"_s, u"Total"_s, u"Total"_s},
        {"o.Name", "\"Zip Code\"", u"Zip Code"_s, u"Zip Code"_s, u"Zip Code"_s, u"Zip Code"_s},
        {"count(*)", "", QString(), QString(), QString(), QString()},
        {"*", "", QString(), QString(), QString(), QString()},
        {"t.*", "", QString(), QString(), QString(), QString()},
        {"1", "", QString(), QString(), QString(), QString()},
        {"a.", "", QString(), QString(), QString(), QString()},
        {"\"open", "", QString(), QString(), QString(), QString()},
        {"名前", "", u"名前"_s, u"名前"_s, u"名前"_s, u"名前"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + c.alias);
        const QString v = QString::fromUtf8(c.value), a = QString::fromUtf8(c.alias);
        EXPECT_EQ(ServerSelectItemName(v, a, dtPostgreSQL), c.pgs);
        EXPECT_EQ(ServerSelectItemName(v, a, dtOracle), c.ora);
        EXPECT_EQ(ServerSelectItemName(v, a, dtDB2), c.ora);
        EXPECT_EQ(ServerSelectItemName(v, a, dtHiRDB), c.ora);
        EXPECT_EQ(ServerSelectItemName(v, a, dtSymfoware), c.ora);
        EXPECT_EQ(ServerSelectItemName(v, a, dtMySQL), c.mys);
        EXPECT_EQ(ServerSelectItemName(v, a, dtSQLServer), c.mss);
    }
}
