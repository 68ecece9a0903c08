/*
 * Checks the keys that decide whether a view's text or an expression in the model means the same
 * as the text the database server gives back. Each test walks a table of cases, makes one key from
 * the model's text and one from the server's with the same target type, and compares only the two
 * keys. What a key looks like is never asserted, so its form may change as long as equal meanings
 * meet and different ones stay apart. Every table holds both kinds of rows, because a key that
 * ignores too much would hide a real change.
 */
#include <gtest/gtest.h>

#include "compare/viewtext.h"

using namespace Qt::StringLiterals;

// The first row shows how much one key must absorb: the server lowers the names, drops an alias
// equal to its column (T.COL_0_0 AS COL_0_0 becomes t.col_0_0), leaves out AS before the table's
// alias and ends with a semicolon. The quoted names depend on the target: PostgreSQL folds plain
// names to lower case, so "col" equals Col there, while Oracle folds them to upper case and only
// "COL" equals col.
TEST(ViewTextKey, TheServersLayoutIsTheSameViewAndEveryRealChangeStaysOne)
{
    struct Case
    {
        const char *what;
        TkrDatabaseType type;
        // model is the text as a user wrote it, db the text as the server returns it; both go
        // through the key with the row's own target type.
        QString model, db;
        // Expected result: true where the two texts must give one key, false where a difference
        // has to survive.
        bool same;
    } cases[] = {
        // What the servers keep of the text the model wrote.
        {"PostgreSQL layout", dtPostgreSQL, u"SELECT\r\nT.COL_0_0 AS COL_0_0,\r\nT.COL_0_1 AS COL_0_1\r\nFROM TABLE_0 AS T"_s,
         u" SELECT t.col_0_0,\n    t.col_0_1\n   FROM table_0 t;"_s, true},
        {"MariaDB layout", dtMySQL, u"SELECT\r\nT.COL_0_0 COL_0_0,\r\nT.COL_0_1 COL_0_1\r\nFROM TABLE_0 T"_s,
         u"select `T`.`COL_0_0` AS `COL_0_0`,`T`.`COL_0_1` AS `COL_0_1` from `TABLE_0` `T`"_s, true},
        {"comments", dtPostgreSQL, u"SELECT a -- the key\r\nFROM t /* all */"_s, u"SELECT a FROM t"_s, true},
        // Quotes keep the case where the target tells cases apart.
        {"PostgreSQL quoted lower case", dtPostgreSQL, u"SELECT \"col\" FROM t"_s, u"SELECT Col FROM t"_s, true},
        {"PostgreSQL quoted mixed case", dtPostgreSQL, u"SELECT \"Col\" FROM t"_s, u"SELECT col FROM t"_s, false},
        {"Oracle quoted upper case", dtOracle, u"SELECT \"COL\" FROM T"_s, u"select col from t"_s, true},
        {"Oracle quoted lower case", dtOracle, u"SELECT \"col\" FROM T"_s, u"select col from t"_s, false},
        {"SQL Server brackets", dtSQLServer, u"SELECT [Col] FROM [dbo].[T]"_s, u"select col from dbo.t"_s, true},
        // One table: the qualifier the server adds says nothing.
        {"PostgreSQL qualifies a single table", dtPostgreSQL, u"SELECT code FROM v"_s, u" SELECT v.code\n   FROM v;"_s,
         true},
        {"qualified by the alias", dtPostgreSQL, u"SELECT code FROM items i WHERE i.qty > 0"_s,
         u"SELECT i.code FROM items i WHERE qty > 0"_s, true},
        {"schema-qualified table", dtOracle, u"SELECT code FROM S.T"_s, u"SELECT T.code FROM S.T"_s, true},
        // With more than one source the qualifier picks the column.
        {"join keeps qualifiers", dtPostgreSQL, u"SELECT a.code FROM a JOIN b ON a.id = b.id"_s,
         u"SELECT b.code FROM a JOIN b ON a.id = b.id"_s, false},
        {"two tables keep qualifiers", dtPostgreSQL, u"SELECT a.code FROM a, b"_s, u"SELECT b.code FROM a, b"_s, false},
        {"subquery keeps qualifiers", dtPostgreSQL, u"SELECT t.a FROM t WHERE t.a IN (SELECT t.a FROM u t)"_s,
         u"SELECT a FROM t WHERE a IN (SELECT a FROM u t)"_s, false},
        {"a qualifier of another table", dtPostgreSQL, u"SELECT x.code FROM v"_s, u"SELECT code FROM v"_s, false},
        // Real changes.
        {"another column", dtPostgreSQL, u"SELECT a, b FROM t"_s, u"SELECT a, c FROM t"_s, false},
        {"one column more", dtPostgreSQL, u"SELECT a FROM t"_s, u"SELECT a, b FROM t"_s, false},
        {"an alias of its own", dtPostgreSQL, u"SELECT t.a AS b FROM t"_s, u"SELECT t.a FROM t"_s, false},
        {"a literal's case", dtPostgreSQL, u"SELECT a FROM t WHERE s = 'a'"_s, u"SELECT a FROM t WHERE s = 'A'"_s, false},
        {"a literal's blanks", dtMySQL, u"SELECT a FROM t WHERE s = 'a  b'"_s, u"SELECT a FROM t WHERE s = 'a b'"_s,
         false},
        {"a quote inside a literal", dtPostgreSQL, u"SELECT 'it''s' AS x FROM t"_s, u"SELECT 'it''s x' FROM t"_s,
         false},
        {"a condition", dtPostgreSQL, u"SELECT a FROM t WHERE a > 1"_s, u"SELECT a FROM t WHERE a >= 1"_s, false},
    };
    for (const Case &c : cases) {
        const QString m = ViewTextKey(c.model, c.type), d = ViewTextKey(c.db, c.type);
        // The equality itself is compared with the flag, so a row marked false fails when the keys
        // coincide. Both keys are printed, since the texts alone do not show where they part.
        EXPECT_EQ(m == d, c.same) << c.what << "\n  " << m.toStdString() << "\n  " << d.toStdString();
    }
}

// The model may hold the whole CREATE VIEW while the server returns only the query, so the head
// must drop out, its column list included: v (a) AS SELECT x equals a plain select of x.
// Parentheses a server puts around a join and its conditions are ignored, but not those that
// change the result: AND binds tighter than OR, so (x OR y) AND z is not x OR y AND z.
TEST(ViewTextKey, AWholeCreateStatementAndTheServersGroupingsSayTheSame)
{
    struct Case
    {
        const char *what;
        TkrDatabaseType type;
        QString model, db;
        bool same;
    } cases[] = {
        {"a whole CREATE VIEW", dtPostgreSQL,
         u"CREATE VIEW V_PRODUCT AS\r\nSELECT PRODUCT_CODE FROM PRODUCT"_s,
         u"SELECT product.product_code\n   FROM product;"_s, true},
        {"with its columns", dtMySQL, u"CREATE OR REPLACE VIEW v (a) AS SELECT x FROM t"_s,
         u"select `t`.`x` AS `x` from `t`"_s, true},
        {"PostgreSQL's join", dtPostgreSQL,
         u"SELECT o.id, l.qty FROM orders o JOIN line l ON l.id = o.id AND l.no = o.no"_s,
         u"SELECT o.id, l.qty FROM (orders o JOIN line l ON (((l.id = o.id) AND (l.no = o.no))));"_s, true},
        {"MariaDB's join", dtMySQL, u"SELECT o.id FROM orders o JOIN line l ON l.id = o.id AND l.no = o.no"_s,
         u"select `o`.`id` AS `id` from (`orders` `o` join `line` `l` on(`l`.`id` = `o`.`id` and `l`.`no` = `o`.`no`))"_s,
         true},
        {"a grouping that changes the meaning", dtPostgreSQL, u"SELECT a FROM t WHERE (x OR y) AND z"_s,
         u"SELECT a FROM t WHERE x OR y AND z"_s, false},
        {"another name after CREATE VIEW's head", dtPostgreSQL, u"CREATE VIEW v AS SELECT a FROM t"_s,
         u"SELECT b FROM t"_s, false},
    };
    // The last row guards the head's removal: with CREATE VIEW v AS gone, a and b must still
    // differ.
    for (const Case &c : cases) {
        const QString m = ViewTextKey(c.model, c.type), d = ViewTextKey(c.db, c.type);
        EXPECT_EQ(m == d, c.same) << c.what << "\n  " << m.toStdString() << "\n  " << d.toStdString();
    }
}

// For expressions the key also has to drop the casts a server adds, also those of several words
// such as ::character varying(10), and to treat DATE '2000-01-01' and '2000-01-01'::date as one.
// Grouping must stay where it counts: with a=5, b=3, c=1, a - (b - c) is 3 but (a - b) - c is 1.
TEST(ExpressionKey, TheServersCastsAndParenthesesAreNoDifference)
{
    struct Case
    {
        const char *what;
        TkrDatabaseType type;
        QString model, db;
        bool same;
    } cases[] = {
        // What the servers give back of the text the DDL wrote.
        {"an expression index", dtPostgreSQL, u"UPPER(PRODUCT_NAME)"_s, u"upper((product_name)::text)"_s,
         true},
        {"a date check", dtPostgreSQL, u"ORDER_DATE >= DATE '2000-01-01'"_s,
         u"(order_date >= '2000-01-01'::date)"_s, true},
        {"MariaDB's date check", dtMySQL, u"ORDER_DATE >= DATE '2000-01-01'"_s,
         u"`ORDER_DATE` >= DATE'2000-01-01'"_s, true},
        {"operands in parentheses", dtPostgreSQL, u"(price > 0 AND price < weight * 1000)"_s,
         u"((price > (0)::numeric) AND ((price)::double precision < (weight * (1000)::double precision)))"_s,
         true},
        {"a cast of several words", dtPostgreSQL, u"a <> ''"_s, u"((a)::character varying(10) <> ''::text)"_s,
         true},
        // Real changes stay.
        {"another bound", dtPostgreSQL, u"QTY > 0"_s, u"(qty > 1)"_s, false},
        {"another operator", dtPostgreSQL, u"QTY > 0"_s, u"(qty >= 0)"_s, false},
        {"another grouping", dtPostgreSQL, u"a - (b - c) > 0"_s, u"((a - b) - c) > 0"_s, false},
        {"OR inside AND", dtPostgreSQL, u"(a = 1 OR b = 1) AND c = 1"_s, u"(a = 1 OR b = 1 AND c = 1)"_s,
         false},
        {"a literal's case", dtPostgreSQL, u"K IN ('a')"_s, u"(k IN ('A'))"_s, false},
        {"a function", dtPostgreSQL, u"UPPER(NAME)"_s, u"lower((name)::text)"_s, false},
    };
    for (const Case &c : cases) {
        const QString m = ExpressionKey(c.model, c.type), d = ExpressionKey(c.db, c.type);
        // As with the view keys, a row marked false demands two different keys, so a bound, an
        // operator, a function or a literal's case may not be lost.
        EXPECT_EQ(m == d, c.same) << c.what << "\n  " << m.toStdString() << "\n  " << d.toStdString();
    }
}
