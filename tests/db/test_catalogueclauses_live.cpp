// What a live read meets besides tables, keys and plain views, one small
// catalogue per row: each thing is written back by the DDL (which an empty
// database then takes without an error) or named in the log.

#include <gtest/gtest.h>

#include <memory>

#include "catalogtest.h"
#include "common/sqltext.h"
#include "forward/ddltestmodel.h"
#include "forward/forwardscript.h"
#include "reverse/scriptimport.h"

using namespace Qt::StringLiterals;
using namespace cattest;

namespace {

// Checks the round trip of database catalogues on live PostgreSQL and MySQL servers. A
// table-driven runner builds a source database from a row's statements, reads it into a model,
// compares the read's log, searches the generated DDL for wanted and unwanted texts, and runs that
// DDL on a second database. A separate MySQL test compares column collations instead, once for a
// model read from the server and once for a model imported from the same statements as script
// text. Both need the server named by an environment variable, and the databases they make are
// dropped when their TestDatabases object goes out of scope.
struct CatalogueCase
{
    const char *rule;
    // Executed one by one in this order, so a later statement may use what an earlier one made, as
    // a view uses its table.
    QStringList statements;
    // Written with single blanks, because the search runs on DDL whose line breaks are already
    // folded.
    QStringList ddlHas;   // texts the DDL holds, blanks folded, in this order
    QStringList ddlLacks; // texts it must not hold
    // Compared as a whole and in order, so an empty list demands a read that logs nothing.
    QStringList log;      // the read's whole log
};

// The ASSERT checks return from this function, so a failed connection or setup statement also
// skips the rows after it. A failed EXPECT lets the row and the later ones go on.
void RunCatalogueCases(const char *env, const QString &driver, TkrDatabaseType type,
                       std::initializer_list<CatalogueCase> cases)
{
    // Declared before the sessions and modules so that it is destroyed last. Its destructor drops
    // the databases, which on PostgreSQL also forces out remaining connections.
    TestDatabases dbs;
    ASSERT_TRUE(dbs.Open(env, driver)) << dbs.Failure().toStdString();
    // Source and target get the same stated default, so a column without a collation of its own
    // comes out alike in both, whatever the server's default is.
    const QString options = type == dtMySQL ? u" CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"_s : QString();
    for (const CatalogueCase &c : cases) {
        SCOPED_TRACE(c.rule);
        const QString source = dbs.Create("clause", options);
        {
            // The inner block ends the setup session before the module connects to the same
            // database.
            TkrQtSqlSession s;
            ASSERT_TRUE(s.connect(dbs.ParamsFor(source))) << s.lastError().text.toStdString();
            for (const QString &sql : c.statements)
                ASSERT_TRUE(s.execute(sql)) << sql.toStdString() << "\n" << s.lastError().text.toStdString();
        }
        // A new model for each row keeps objects of an earlier catalogue out of this row's DDL.
        auto model = NewModel(type);
        const std::unique_ptr<TkrDbModule> module = NewLiveModule(type);
        module->Connect(dbs.ParamsFor(source));
        const TkrReadSchemaResult r = ReadSchema(*module, *model, LiveSchema(type, source));
        module->Disconnect();
        // Joining the lines checks their number, text and order in one comparison, and a failure
        // prints both logs in full.
        EXPECT_EQ(r.log.join(u'\n').toStdString(), c.log.join(u'\n').toStdString());

        TkrForwardSelection sel = TkrForwardSelection::AllObjects(*model, true, true);
        QStringList script;
        MakeForwardSQL(*model, sel, script);
        // A terminator on its own line becomes " ;" here. That is why the NO INHERIT row can look
        // for "NO INHERIT ;" and forbid "h_a CHECK ((a > 0)) ;", which would be the same check
        // without its clause.
        const QString ddl = script.join(u'\n').simplified();
        // Position just past the last match. In the unlogged row, "SET (fillfactor=70)" is
        // searched only after the end of "SET UNLOGGED", so the reverse order fails.
        qsizetype at = 0;
        for (const QString &text : c.ddlHas) {
            const qsizetype found = ddl.indexOf(text, at);
            EXPECT_GE(found, 0) << "missing or out of order: " << text.toStdString() << "\n" << ddl.toStdString();
            // After a miss the position stays, so the remaining texts are still checked from the
            // last match.
            if (found >= 0)
                at = found + text.size();
        }
        // Unlike the wanted texts, these are searched in the whole DDL, with case counting.
        for (const QString &text : c.ddlLacks)
            EXPECT_FALSE(ddl.contains(text)) << "unwanted: " << text.toStdString() << "\n" << ddl.toStdString();

        const QString target = dbs.Create("clause", options);
        TkrQtSqlSession run;
        ASSERT_TRUE(run.connect(dbs.ParamsFor(target))) << run.lastError().text.toStdString();
        // The terminator must be the one the generated script uses, or RunScript would send
        // several statements as one. It goes on after a failure, so the message lists each
        // statement the server refused.
        const QStringList failures = RunScript(run, script, GetTerminator(type));
        EXPECT_TRUE(failures.isEmpty()) << failures.join(u"\n\n").toStdString();
    }
}

// Ending of the log line for a table's clause that goes into the SQL after the table; a row puts
// the object and clause before it, as in "u: UNLOGGED". The materialized view's index is placed
// after a view and so spells out its own text.
const QString kPost = u": モデルに持てないため、テーブルの後SQLに置きました。"_s;

TEST(CatalogueClausesTest, PostgreSql)
{
    // Some rows pair a wanted text with a forbidden one to pin both sides: column a must name its
    // "C" collation while b, which has the default one, must not name any. In the inheritance row,
    // the id column is searched after "CREATE TABLE c", since c has to receive a copy of its
    // parent's column.
    RunCatalogueCases(
        "KR_TEST_PG", u"QPSQL"_s, dtPostgreSQL,
        {
            {"column collations", {u"CREATE TABLE t (a text COLLATE \"C\", b varchar(5))"_s},
             {u"a TEXT COLLATE pg_catalog.\"C\""_s},
             {u"b VARCHAR(5) COLLATE"_s},
             {}},
            {"unlogged table with storage parameters",
             {u"CREATE UNLOGGED TABLE u (a int) WITH (fillfactor=70)"_s},
             {u"SET UNLOGGED"_s, u"SET (fillfactor=70)"_s},
             {},
             {u"u: UNLOGGED"_s + kPost, u"u: 格納パラメータ"_s + kPost}},
            {"inheritance and a rule",
             {u"CREATE TABLE p (id int NOT NULL)"_s, u"CREATE TABLE c (x int) INHERITS (p)"_s,
              u"CREATE RULE c_keep AS ON DELETE TO c DO INSTEAD NOTHING"_s},
             {u"CREATE TABLE c"_s, u"id INTEGER NOT NULL"_s, u"CREATE RULE c_keep AS ON DELETE TO public.c DO INSTEAD NOTHING"_s},
             {},
             {u"c: 継承 (INHERITS p) はモデルに持てないため、親の列を写して通常のテーブルとして読みました。"_s,
              u"c.c_keep"_s + kPost}},
            {"an aggregate a view uses, a materialized view and its index",
             {u"CREATE FUNCTION cat_step(text, text) RETURNS text LANGUAGE sql IMMUTABLE "
              u"AS $$ SELECT coalesce($1 || ',', '') || $2 $$"_s,
              u"CREATE AGGREGATE cat_all(text) (SFUNC = cat_step, STYPE = text, INITCOND = '')"_s,
              u"CREATE TABLE t (id int, name text)"_s,
              u"CREATE VIEW v AS SELECT id, cat_all(name) AS names FROM t GROUP BY id"_s,
              u"CREATE MATERIALIZED VIEW mv AS SELECT id, count(*) AS n FROM t GROUP BY id"_s,
              u"CREATE UNIQUE INDEX mv_id ON mv (id)"_s},
             {u"FUNCTION public.cat_step(text, text)"_s,
              u"CREATE AGGREGATE public.cat_all(text) (SFUNC = cat_step, STYPE = text, INITCOND = '')"_s,
              u"CREATE MATERIALIZED VIEW"_s, u"CREATE UNIQUE INDEX mv_id ON public.mv USING btree (id)"_s},
             {},
             {u"mv: マテリアライズドビューはモデルに持てないため、CREATE MATERIALIZED VIEW 文をビューの定義として読みました。"_s,
              u"mv.mv_id: モデルに持てないため、ビューの後SQLに置きました。"_s}},
            {"domains and types no column uses",
             {u"CREATE DOMAIN unused_d AS int CHECK (VALUE > 0)"_s, u"CREATE TYPE unused_e AS ENUM ('a')"_s,
              u"CREATE TYPE unused_c AS (a int, b text)"_s, u"CREATE TABLE t (a int)"_s},
             {u"CREATE TABLE t"_s},
             {u"unused_d"_s},
             {u"unused_c: 複合型はどの列も使わないか、モデルに持てないため、読みませんでした。"_s,
              u"unused_d: ドメインはどの列も使わないか、モデルに持てないため、読みませんでした。"_s,
              u"unused_e: 列挙型はどの列も使わないか、モデルに持てないため、読みませんでした。"_s}},
            {"a check and a foreign key not validated",
             {u"CREATE TABLE p (id int PRIMARY KEY)"_s, u"CREATE TABLE n (a int, pid int)"_s,
              u"ALTER TABLE n ADD CONSTRAINT n_a CHECK (a > 0) NOT VALID"_s,
              u"ALTER TABLE n ADD CONSTRAINT n_p FOREIGN KEY (pid) REFERENCES p (id) NOT VALID"_s},
             {u"ALTER TABLE n ADD CONSTRAINT n_a CHECK ((a > 0))"_s},
             {},
             {u"n.n_a: NOT VALID はモデルに持てないため、検証する制約として読みました。"_s,
              u"n.n_p: NOT VALID はモデルに持てないため、検証する制約として読みました。"_s}},
            {"a check the children do not inherit, and one that tests for NULL",
             {u"CREATE TABLE h (a int, b int, CONSTRAINT h_a CHECK (a > 0) NO INHERIT, "
              u"CONSTRAINT h_any CHECK (a IS NOT NULL OR b IS NOT NULL))"_s},
             {u"ADD CONSTRAINT h_any CHECK (((a IS NOT NULL) OR (b IS NOT NULL)))"_s,
              u"ALTER TABLE h ADD CONSTRAINT h_a CHECK ((a > 0)) NO INHERIT ;"_s},
             {u"h_a CHECK ((a > 0)) ;"_s},
             {u"h.h_a: CHECK ((a > 0)) NO INHERIT"_s + kPost}},
            {"what a key's index holds besides its columns",
             {u"CREATE TABLE k (a int, b int, c int, CONSTRAINT k_pk PRIMARY KEY (a) INCLUDE (b), "
              u"CONSTRAINT k_b UNIQUE NULLS NOT DISTINCT (b), CONSTRAINT k_c UNIQUE (c) INCLUDE (a, b))"_s},
             {u"PRIMARY KEY (a)"_s},
             {u"INCLUDE"_s, u"NULLS"_s},
             {u"k.k_b: NULLS NOT DISTINCT はモデルに持てないため、読みませんでした。"_s,
              u"k.k_c: INCLUDE (a, b) はモデルに持てないため、読みませんでした。"_s,
              u"k.k_pk: INCLUDE (b) はモデルに持てないため、読みませんでした。"_s}},
            // The literal '@' came back as the column's name.
            {"a check holding the placeholder",
             {u"CREATE TABLE e (email text CONSTRAINT e_email CHECK (position('@' in email) > 1))"_s},
             {u"'@'::text"_s},
             {u"'email'"_s},
             {}},
            {"a view's check option",
             {u"CREATE TABLE t (a int)"_s,
              u"CREATE VIEW vc AS SELECT a FROM t WHERE a > 0 WITH CASCADED CHECK OPTION"_s},
             {u"vc WITH (check_option=cascaded) AS"_s},
             {},
             {}},
        });
}

TEST(CatalogueClausesTest, MySql)
{
    // The first row's table collation, utf8mb4_unicode_ci, differs from the database's
    // utf8mb4_general_ci, hence its log line. Column a names only a character set and is expected
    // with that set's collation, latin1_swedish_ci. In the second row a plain WITH CHECK OPTION
    // must come back as CASCADED, MySQL's meaning of the short form.
    RunCatalogueCases(
        "KR_TEST_MYSQL", u"QMYSQL"_s, dtMySQL,
        {
            {"column character sets kept, the table's named",
             {u"CREATE TABLE m (a varchar(10) CHARACTER SET latin1, b varchar(10) COLLATE utf8mb4_bin) "
              u"DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci ROW_FORMAT=DYNAMIC"_s},
             {u"COLLATE latin1_swedish_ci"_s, u"COLLATE utf8mb4_bin"_s},
             {u"ROW_FORMAT"_s},
             {u"m: 照合順序 utf8mb4_unicode_ci: テーブルの既定の文字セット・照合順序はモデルに保持できないため、"
              u"データベースの既定になります。"_s,
              u"m: テーブルオプション row_format=DYNAMIC はモデルに持てないため、読みませんでした。"_s}},
            {"a view with its caller's rights and its check option",
             {u"CREATE TABLE t (a int)"_s,
              u"CREATE SQL SECURITY INVOKER VIEW v AS SELECT a FROM t WHERE a > 0 WITH CHECK OPTION"_s,
              u"CREATE VIEW w AS SELECT a FROM t WITH LOCAL CHECK OPTION"_s},
             {u"CREATE SQL SECURITY INVOKER VIEW `v` AS select"_s, u"WITH CASCADED CHECK OPTION"_s,
              u"CREATE VIEW `w` AS select"_s, u"WITH LOCAL CHECK OPTION"_s},
             {},
             {}},
        });
}

// A table's default character set or collation is no part of the model,
// but its character columns keep what they got from it: the DDL of either
// road makes them with the collation the source database gave them.
TEST(CatalogueClausesTest, MySqlBothRoadsGiveTheColumnsTheirCollation)
{
    TestDatabases dbs;
    ASSERT_TRUE(dbs.Open("KR_TEST_MYSQL", u"QMYSQL"_s)) << dbs.Failure().toStdString();
    // This collation differs from the defaults stated for m, n and o, so a column that lost its
    // table's collation would show up as utf8mb4_general_ci.
    const QString options = u" CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"_s;
    // The columns cover the ways to get a collation: m.a and m.b inherit latin1_bin, m.d takes the
    // default of its own character set, n.f names one, o.b is added later and still inherits from
    // its table, and p.a falls back to the database. The integer m.c has none.
    const QStringList statements = {
        u"CREATE TABLE m (a varchar(10), b text, c int, d varchar(5) CHARACTER SET utf8mb4) "
        u"DEFAULT CHARSET=latin1 COLLATE=latin1_bin"_s,
        u"CREATE TABLE n (a varchar(10), e enum('x','y'), f varchar(3) COLLATE utf8mb4_bin) "
        u"DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci"_s,
        u"CREATE TABLE o (a char(2)) DEFAULT CHARSET=latin1"_s,
        u"ALTER TABLE o ADD b varchar(3)"_s,
        u"CREATE TABLE p (a varchar(2))"_s,
    };
    const QString source = dbs.Create("collate", options);
    {
        TkrQtSqlSession s;
        ASSERT_TRUE(s.connect(dbs.ParamsFor(source))) << s.lastError().text.toStdString();
        for (const QString &sql : statements)
            ASSERT_TRUE(s.execute(sql)) << sql.toStdString() << "\n" << s.lastError().text.toStdString();
    }
    // Table, column and collation of every column of a database.
    auto collations = [&](const QString &database) {
        TkrQtSqlSession s;
        // EXPECT and not ASSERT, because the lambda returns a value and ASSERT's bare return would
        // not compile in it.
        EXPECT_TRUE(s.connect(dbs.ParamsFor(database))) << s.lastError().text.toStdString();
        QStringList out;
        // DATABASE() lets the same query serve source and target, and the fixed order makes the
        // lists comparable line by line. A column without a collation gives "-", so m.c appears as
        // "m.c -".
        auto q = s.open(
            u"SELECT TABLE_NAME, COLUMN_NAME, COALESCE(COLLATION_NAME, '-') FROM information_schema.COLUMNS "
            u"WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME, COLUMN_NAME"_s);
        // A query that fails to open leaves the list empty instead of dereferencing a null result.
        while (q && q->next())
            out << q->value(0).toString() + u'.' + q->value(1).toString() + u' ' + q->value(2).toString();
        return out;
    };
    // The DDL of a model run on an empty database.
    auto rebuild = [&](TkrModelInstance &m) {
        QStringList script;
        MakeForwardSQL(m, TkrForwardSelection::AllObjects(m, true, true), script);
        // Each call makes its own target, so the tables of the two roads never meet.
        const QString target = dbs.Create("collate", options);
        TkrQtSqlSession run;
        EXPECT_TRUE(run.connect(dbs.ParamsFor(target))) << run.lastError().text.toStdString();
        const QStringList failures = RunScript(run, script, u";"_s);
        EXPECT_TRUE(failures.isEmpty()) << failures.join(u"\n\n").toStdString();
        // Reads through a second session while the first is still open; MySQL commits DDL
        // implicitly, so the new tables are visible to it.
        return collations(target);
    };
    // The expected values come from the server itself, so the default collation of a character set
    // need not be written into the test.
    const QStringList wanted = collations(source);
    // Guards the comparisons below: without it, a failed query could give empty lists on both
    // sides that compare equal.
    ASSERT_TRUE(wanted.contains(u"m.a latin1_bin"_s)) << wanted.join(u'\n').toStdString();

    // First road: the collations come from the live catalogue.
    auto live = NewModel(dtMySQL);
    const std::unique_ptr<TkrDbModule> module = NewLiveModule(dtMySQL);
    module->Connect(dbs.ParamsFor(source));
    ReadSchema(*module, *live, LiveSchema(dtMySQL, source));
    module->Disconnect();
    EXPECT_EQ(rebuild(*live).join(u'\n').toStdString(), wanted.join(u'\n').toStdString());

    // Second road: the importer sees only the text, so it has to work out from the table options,
    // and for o.b from an earlier statement, what the server worked out for the source.
    ddlt::TestModel script(dtMySQL);
    const TkrScriptImportResult r =
        ImportScriptText(script.Root(), statements.join(u";\n"_s) + u';', dtMySQL);
    EXPECT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();
    EXPECT_EQ(rebuild(script.Root()).join(u'\n').toStdString(), wanted.join(u'\n').toStdString());
}

} // namespace
