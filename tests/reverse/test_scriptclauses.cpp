// Clauses of table, key and view statements that the model keeps only in
// part: each is written back by the DDL, or named in the log and counted in
// the end message. Renames and drops act on what uses the column, as the
// server does.

#include <gtest/gtest.h>

#include "forward/ddltestmodel.h"
#include "forward/forwardscript.h"
#include "reverse/scriptimport.h"
#include "reverse/scripttest.h"

using namespace Qt::StringLiterals;

namespace {

// Each row here is one script fed through import and back out as DDL: RunClauseCases reads the
// script into a fresh model, has ModelDDL write that model out again, and compares the text, the
// import log and the two counts with what the row expects. The tests below are only tables of such
// rows, grouped by dialect and subject. Rows are filled by position, so the order of the fields is
// part of every table: a new field belongs at the end with a default, or the values of the
// existing rows shift.
struct ClauseCase
{
    // Goes into the trace of a failure, so it has to tell the row apart from the others in its
    // table.
    const char *rule;
    // Used three times: to build the model, to read the base script, and to read the case's
    // script. A row therefore cannot mix dialects.
    TkrDatabaseType type;
    // May hold several statements, run in order, so a later ALTER acts on what an earlier CREATE
    // put into the model. Error lines in the log count lines from the start of this text.
    QString script;
    // Plain substrings, case-sensitive. Since every run of whitespace in the DDL is folded, write
    // them with single blanks even where the DDL breaks a line, as in "CREATE TABLE e ( a INT, b
    // INT )".
    QStringList ddlHas;   // texts the DDL holds, blanks folded
    // Searched in the whole DDL, so a short text can hit an unrelated name. Blanks narrow it: " id
    // " does not match the column pid that stays in the child table, and "t_a " does not match the
    // index t_ab.
    QStringList ddlLacks; // texts it must not hold
    // Each must equal a whole log entry; part of a line does not match. Entries not listed here
    // raise no failure by themselves, which is why the count below is compared as well.
    QStringList log;      // lines the log holds
    // Compared exactly, also when it is left at zero. It can exceed the number of log lines
    // listed: a row may spell out three lines and still expect four, when the fourth belongs to a
    // constraint the script gives no name.
    int passedOver = 0;
    // Statements the import must refuse. A row with 1 here passes only if the refusal happens, and
    // its DDL texts then show that the model was left as it was.
    int errors = 0;
    // Left empty, the case's script starts from an empty model. It stands last, so a row that sets
    // it must also write out both counts, even when they are zero.
    QString model; // a script read first: the case's script is then read in add mode
};

// Writes all objects of the model as one line of text. The folding makes the comparisons
// independent of how the generator indents and breaks lines, but it also folds whitespace inside
// string literals and view texts, so differences in blanks there go unseen.
QString ModelDDL(TkrModelInstance &m)
{
    QStringList script;
    MakeForwardSQL(m, TkrForwardSelection::AllObjects(m, true, true), script);
    // The lines are joined before folding, so an expected text may span what the generator wrote
    // as several entries: a closing parenthesis on one line and a semicolon on the next become ")
    // ;".
    return script.join(u'\n').simplified();
}

// Runs the rows one after another. The comparisons are EXPECTs, so one wrong row reports all its
// differences and the next still runs; only a failing base script ends the whole table.
void RunClauseCases(std::initializer_list<ClauseCase> cases)
{
    for (const ClauseCase &c : cases) {
        // Lives until the end of the iteration, so each failure below carries the rule of its own
        // row and not that of an earlier one.
        SCOPED_TRACE(c.rule);
        // Built anew for each row: the rows reuse names such as t, p and c, and a table left over
        // from the row before would clash with the new one.
        ddlt::TestModel m(c.type);
        if (!c.model.isEmpty()) {
            const TkrScriptImportResult first = ImportScriptText(m.Root(), c.model, c.type);
            // Without its base model the row proves nothing. ASSERT returns from this function, so
            // the remaining rows of the table are not run either. Only errors are checked here,
            // not clauses passed over in the base script.
            ASSERT_EQ(first.ErrorCount, 0) << scripttest::Text(first.Log);
            // Both options are set between the two imports: the base script is read with the
            // model's own settings, and only the case's script is read in add mode, into the
            // tables that are already there.
            m.Options().AddReverse = true;
            m.Options().AddRevReplace = true;
        }
        // Only this second result is checked, so the log and counts hold nothing from the base
        // script, and line numbers in messages start again at 1 for the case's script.
        const TkrScriptImportResult r = ImportScriptText(m.Root(), c.script, c.type);
        // Written out even after an import with errors. That lets a refused DROP COLUMN be checked
        // twice: by the error count, and by the foreign key still standing in the DDL.
        const QString ddl = ModelDDL(m.Root());
        for (const QString &text : c.ddlHas)
            EXPECT_TRUE(ddl.contains(text)) << "missing: " << text.toStdString() << "\n" << ddl.toStdString();
        for (const QString &text : c.ddlLacks)
            EXPECT_FALSE(ddl.contains(text)) << "unwanted: " << text.toStdString() << "\n" << ddl.toStdString();
        // QStringList::contains compares whole entries, so a message whose wording or object name
        // changes in the importer fails here until the row is changed too.
        for (const QString &line : c.log)
            EXPECT_TRUE(r.Log.contains(line)) << line.toStdString() << "\n" << scripttest::Text(r.Log);
        // Catches what the listed lines cannot: a clause reported twice, or an extra one reported
        // that the row does not name.
        EXPECT_EQ(r.PassedOver, c.passedOver) << scripttest::Text(r.Log);
        EXPECT_EQ(r.ErrorCount, c.errors) << scripttest::Text(r.Log);
        // Only a run that applied everything ends with the plain message.
        EXPECT_EQ(r.EndMessage() == u"スクリプトの取り込みを終了しました。"_s, c.errors == 0 && c.passedOver == 0)
            << r.EndMessage().toStdString();
    }
}

// The end of the log line for a clause that is moved into the table's post SQL. A row puts the
// object and the clause in front, as in "u: UNLOGGED". The index of a materialized view goes to
// the view's post SQL under a different wording, so that row spells its line out in full.
const QString kPost = u": モデルに持てないため、テーブルの後SQLに置きました。"_s;

// Four outcomes are told apart. A clause may be kept without a word (collations, a view's check
// option), moved to post SQL and written back as its own statement (EXCLUDE, UNLOGGED, NO
// INHERIT), read as the nearest thing the model has (SET DEFAULT as NO ACTION, NOT VALID as a
// validated constraint), or left out (INCLUDE, MATCH FULL). All but the first are logged and add
// to the passed-over count.
TEST(ScriptClausesTest, PostgreSqlTableClauses)
{
    // A clause that only states the server's default costs nothing: MATCH SIMPLE and NULLS
    // DISTINCT are not counted. In the row on key indexes the four are the INCLUDE of k_pk, the
    // INCLUDE of k_c, the NULLS NOT DISTINCT of k_d, and the same clause on column b, whose key
    // has no name in the script. The doubled parentheses in the unwanted texts, as in CHECK ((a >
    // 0)), catch a NO INHERIT check that also comes out wrapped a second time.
    RunClauseCases({
        {"exclusion constraint in the element list", dtPostgreSQL,
         u"CREATE TABLE r (id int, during tsrange, CONSTRAINT r_no_overlap EXCLUDE USING gist (during WITH &&));"_s,
         {u"ALTER TABLE r ADD CONSTRAINT r_no_overlap EXCLUDE USING gist (during WITH &&) ;"_s},
         {},
         {u"r.r_no_overlap: EXCLUDE USING gist (during WITH &&)"_s + kPost},
         1},
        {"exclusion constraint as a dump adds it", dtPostgreSQL,
         u"CREATE TABLE r (id int, during tsrange);\n"
         u"ALTER TABLE ONLY r ADD CONSTRAINT r_x EXCLUDE USING gist (during WITH &&) WHERE (id > 0);"_s,
         {u"ALTER TABLE r ADD CONSTRAINT r_x EXCLUDE USING gist (during WITH &&) WHERE (id > 0) ;"_s},
         {},
         {u"r.r_x: EXCLUDE USING gist (during WITH &&) WHERE (id > 0)"_s + kPost},
         1},
        {"ON DELETE SET DEFAULT", dtPostgreSQL,
         u"CREATE TABLE p (id int PRIMARY KEY);\n"
         u"CREATE TABLE c (id int DEFAULT 0, CONSTRAINT c_p FOREIGN KEY (id) REFERENCES p (id) "
         u"ON DELETE SET DEFAULT ON UPDATE CASCADE);"_s,
         {u"FOREIGN KEY"_s, u"ON UPDATE CASCADE"_s},
         {u"SET DEFAULT"_s},
         {u"c.c_p: ON DELETE SET DEFAULT はモデルに持てないため、NO ACTION として読みました。"_s},
         1},
        {"column collations are kept", dtPostgreSQL,
         u"CREATE TABLE t (a text COLLATE \"C\", b varchar(10) COLLATE pg_catalog.\"default\" NOT NULL);"_s,
         {u"a TEXT COLLATE \"C\""_s, u"b VARCHAR(10) COLLATE pg_catalog.\"default\" NOT NULL"_s},
         {},
         {},
         0},
        {"ALTER COLUMN TYPE with a collation", dtPostgreSQL,
         u"CREATE TABLE t (a text, b text COLLATE \"C\");\n"
         u"ALTER TABLE t ALTER COLUMN a TYPE varchar(9) COLLATE \"POSIX\", ALTER COLUMN b TYPE varchar(9);"_s,
         {u"a VARCHAR(9) COLLATE \"POSIX\""_s},
         {u"COLLATE \"C\""_s},
         {},
         0},
        {"UNLOGGED", dtPostgreSQL, u"CREATE UNLOGGED TABLE u (a int);"_s,
         {u"ALTER TABLE u SET UNLOGGED ;"_s},
         {},
         {u"u: UNLOGGED"_s + kPost},
         1},
        {"storage parameters", dtPostgreSQL, u"CREATE TABLE w (a int) WITH (fillfactor='70', autovacuum_enabled=false);"_s,
         {u"ALTER TABLE w SET (fillfactor='70', autovacuum_enabled=false) ;"_s},
         {},
         {u"w: 格納パラメータ"_s + kPost},
         1},
        {"NOT VALID check and foreign key", dtPostgreSQL,
         u"CREATE TABLE p (id int PRIMARY KEY);\nCREATE TABLE n (a int, pid int);\n"
         u"ALTER TABLE n ADD CONSTRAINT n_a CHECK (a > 0) NOT VALID;\n"
         u"ALTER TABLE ONLY n ADD CONSTRAINT n_p FOREIGN KEY (pid) REFERENCES p (id) NOT VALID;"_s,
         {u"ALTER TABLE n ADD CONSTRAINT n_a CHECK (a > 0) ;"_s, u"FOREIGN KEY"_s},
         {u"NOT VALID"_s},
         {u"n.n_a: NOT VALID はモデルに持てないため、検証する制約として読みました。"_s,
          u"n.n_p: NOT VALID はモデルに持てないため、検証する制約として読みました。"_s},
         2},
        // A check the children do not inherit is written back with its clause.
        {"NO INHERIT check of the table", dtPostgreSQL,
         u"CREATE TABLE h (a int, b int, CONSTRAINT h_a CHECK (a > 0) NO INHERIT, CHECK (b > a) NO INHERIT);"_s,
         {u"ALTER TABLE h ADD CONSTRAINT h_a CHECK (a > 0) NO INHERIT ;"_s,
          u"ALTER TABLE h ADD CHECK (b > a) NO INHERIT ;"_s},
         {u"CHECK ((a > 0))"_s, u"CHECK ((b > a))"_s},
         {u"h.h_a: CHECK (a > 0) NO INHERIT"_s + kPost, u"h: CHECK (b > a) NO INHERIT"_s + kPost},
         2},
        {"NO INHERIT check of a column", dtPostgreSQL,
         u"CREATE TABLE h (a int CONSTRAINT h_a CHECK (a > 0) NO INHERIT NOT NULL, b int CHECK (b > 0));"_s,
         {u"ALTER TABLE h ADD CONSTRAINT h_a CHECK (a > 0) NO INHERIT ;"_s, u"a INT NOT NULL"_s,
          u"CHECK (b > 0)"_s},
         {u"CHECK ((a > 0))"_s},
         {u"h.h_a: CHECK (a > 0) NO INHERIT"_s + kPost},
         1},
        {"NO INHERIT and NOT VALID as a dump adds them", dtPostgreSQL,
         u"CREATE TABLE h (a int);\n"
         u"ALTER TABLE h ADD CONSTRAINT h_a CHECK ((a > 0)) NO INHERIT NOT VALID;\n"
         u"ALTER TABLE h ADD CONSTRAINT h_b CHECK ((a < 9)) NOT VALID NO INHERIT;"_s,
         {u"ALTER TABLE h ADD CONSTRAINT h_a CHECK ((a > 0)) NO INHERIT NOT VALID ;"_s,
          u"ALTER TABLE h ADD CONSTRAINT h_b CHECK ((a < 9)) NOT VALID NO INHERIT ;"_s},
         {u"CHECK (((a > 0)))"_s},
         {u"h.h_a: CHECK ((a > 0)) NO INHERIT NOT VALID"_s + kPost,
          u"h.h_b: CHECK ((a < 9)) NOT VALID NO INHERIT"_s + kPost},
         2},
        {"MATCH FULL", dtPostgreSQL,
         u"CREATE TABLE p (a int, b int, PRIMARY KEY (a, b));\n"
         u"CREATE TABLE c (a int, b int, CONSTRAINT c_p FOREIGN KEY (a, b) REFERENCES p (a, b) MATCH FULL);\n"
         u"CREATE TABLE d (a int, b int, CONSTRAINT d_p FOREIGN KEY (a, b) REFERENCES p (a, b) MATCH SIMPLE);"_s,
         {u"FOREIGN KEY"_s},
         {u"MATCH"_s},
         {u"c.c_p: MATCH FULL はモデルに持てないため、読みませんでした。"_s},
         1},
        {"what a key's index holds besides its columns", dtPostgreSQL,
         u"CREATE TABLE k (a int, b int UNIQUE NULLS NOT DISTINCT, c int, CONSTRAINT k_pk PRIMARY KEY (a) "
         u"INCLUDE (b), CONSTRAINT k_c UNIQUE NULLS DISTINCT (c) INCLUDE (a, b) DEFERRABLE);\n"
         u"ALTER TABLE k ADD CONSTRAINT k_d UNIQUE NULLS NOT DISTINCT (c, b);"_s,
         {u"PRIMARY KEY (a)"_s, u"CONSTRAINT k_c UNIQUE (c) DEFERRABLE"_s},
         {u"INCLUDE"_s, u"NULLS"_s},
         {u"k.k_pk: INCLUDE (b) はモデルに持てないため、読みませんでした。"_s,
          u"k.k_c: INCLUDE (a, b) はモデルに持てないため、読みませんでした。"_s,
          u"k.k_d: NULLS NOT DISTINCT はモデルに持てないため、読みませんでした。"_s},
         4},
        // The writer put the column name in for the '@' of the literal.
        {"a check with the placeholder stays the table's", dtPostgreSQL,
         u"CREATE TABLE e (email text CHECK (position('@' in email) > 1), n int CHECK (n > 0));"_s,
         {u"ADD CHECK (position('@' in email) > 1)"_s, u"ADD CHECK (n > 0)"_s},
         {u"'email'"_s},
         {},
         0},
        {"a rule", dtPostgreSQL,
         u"CREATE TABLE log (a int);\nCREATE RULE log_no_delete AS ON DELETE TO log DO INSTEAD NOTHING;"_s,
         {u"CREATE RULE log_no_delete AS ON DELETE TO log DO INSTEAD NOTHING ;"_s},
         {},
         {u"log.log_no_delete"_s + kPost},
         1},
        {"a materialized view and its index", dtPostgreSQL,
         u"CREATE TABLE t (id int, v int);\n"
         u"CREATE MATERIALIZED VIEW public.mv AS\n SELECT t.id, sum(t.v) AS total FROM t GROUP BY t.id\n"
         u"  WITH NO DATA;\nCREATE UNIQUE INDEX mv_id ON public.mv USING btree (id);"_s,
         {u"CREATE MATERIALIZED VIEW public.mv AS SELECT t.id, sum(t.v) AS total FROM t GROUP BY t.id WITH NO DATA ;"_s,
          u"CREATE UNIQUE INDEX mv_id ON public.mv USING btree (id) ;"_s},
         {},
         {u"mv: マテリアライズドビューはモデルに持てないため、CREATE MATERIALIZED VIEW 文をビューの定義として読みました。"_s,
          u"mv.mv_id: モデルに持てないため、ビューの後SQLに置きました。"_s},
         2},
        {"a view's check option", dtPostgreSQL,
         u"CREATE TABLE t (a int);\nCREATE VIEW v AS SELECT a FROM t WHERE a > 0 WITH CASCADED CHECK OPTION;"_s,
         {u"CREATE VIEW v AS SELECT a FROM t WHERE a > 0 WITH CASCADED CHECK OPTION ;"_s},
         {},
         {},
         0},
    });
}

// Table options are named one by one, except that the default character set and collation share a
// line. The first row thus counts 3: AUTO_INCREMENT, the pair utf8mb4 with utf8mb4_unicode_ci, and
// ROW_FORMAT; ENGINE=InnoDB is not counted. On a column with both clauses only the collation is
// written, which is enough, since a MySQL collation belongs to exactly one character set.
TEST(ScriptClausesTest, MySqlTableAndViewClauses)
{
    // MODIFY replaces the whole column definition, so column a loses utf8mb4_bin when the new
    // definition does not repeat it. A view with SQL SECURITY INVOKER is kept as a full CREATE
    // statement, without DEFINER and without the default ALGORITHM=UNDEFINED, though MERGE stays.
    // SQL SECURITY DEFINER is MySQL's default, so such a view keeps only its query. Likewise
    // ENFORCED alone is not counted: three checks, two of them NOT ENFORCED, give 2.
    RunClauseCases({
        {"column character sets and collations are kept, the table's are named", dtMySQL,
         u"CREATE TABLE m (a varchar(10) CHARACTER SET latin1, "
         u"b varchar(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL, c text COLLATE utf8mb4_unicode_ci) "
         u"ENGINE=InnoDB AUTO_INCREMENT=5 DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci ROW_FORMAT=DYNAMIC;"_s,
         {u"a VARCHAR(10) CHARACTER SET latin1"_s, u"b VARCHAR(10) COLLATE utf8mb4_bin NOT NULL"_s,
          u"c TEXT COLLATE utf8mb4_unicode_ci"_s},
         {u"ROW_FORMAT"_s, u"AUTO_INCREMENT=5"_s},
         {u"m: テーブルオプション AUTO_INCREMENT=5 はモデルに持てないため、読みませんでした。"_s,
          u"m: 照合順序 utf8mb4_unicode_ci: テーブルの既定の文字セット・照合順序はモデルに保持できないため、"
          u"データベースの既定になります。"_s,
          u"m: テーブルオプション ROW_FORMAT=DYNAMIC はモデルに持てないため、読みませんでした。"_s},
         3},
        {"a table's character set alone", dtMySQL,
         u"CREATE TABLE m (a int) DEFAULT CHARACTER SET = latin1;"_s,
         {},
         {u"latin1"_s},
         {u"m: 照合順序 (文字セット latin1): テーブルの既定の文字セット・照合順序はモデルに保持できないため、"
          u"データベースの既定になります。"_s},
         1},
        {"MODIFY with a collation", dtMySQL,
         u"CREATE TABLE m (a varchar(5) COLLATE utf8mb4_bin, b varchar(5));\n"
         u"ALTER TABLE m MODIFY a varchar(6), MODIFY b varchar(6) CHARACTER SET latin1 COLLATE latin1_bin;"_s,
         {u"a VARCHAR(6)"_s, u"b VARCHAR(6) COLLATE latin1_bin"_s},
         {u"utf8mb4_bin"_s},
         {},
         0},
        {"a view that runs with its caller's rights, with its check option", dtMySQL,
         u"CREATE TABLE t (a int);\n"
         u"CREATE ALGORITHM=UNDEFINED DEFINER=`root`@`localhost` SQL SECURITY INVOKER VIEW `v` AS "
         u"select `t`.`a` AS `a` from `t` where `t`.`a` > 0 WITH CASCADED CHECK OPTION;"_s,
         {u"CREATE SQL SECURITY INVOKER VIEW `v` AS select `t`.`a` AS `a` from `t` where `t`.`a` > 0 "
          u"WITH CASCADED CHECK OPTION ;"_s},
         {u"DEFINER"_s, u"ALGORITHM"_s},
         {},
         0},
        {"the same as a dump writes it", dtMySQL,
         u"CREATE TABLE t (a int);\n"
         u"/*!50001 CREATE ALGORITHM=MERGE */\n/*!50013 DEFINER=`root`@`%` SQL SECURITY INVOKER */\n"
         u"/*!50001 VIEW `v` AS select `t`.`a` AS `a` from `t` */\n/*!50001 WITH LOCAL CHECK OPTION */;\n"_s,
         {u"CREATE ALGORITHM=MERGE SQL SECURITY INVOKER VIEW `v` AS select `t`.`a` AS `a` from `t` "
          u"WITH LOCAL CHECK OPTION ;"_s},
         {u"DEFINER"_s},
         {},
         0},
        // The model's checks are checked: one the server was told not to check is named.
        {"checks NOT ENFORCED", dtMySQL,
         u"CREATE TABLE m (a int CONSTRAINT m_a CHECK (a > 0) NOT ENFORCED, b int CHECK (b > 0) ENFORCED, "
         u"CONSTRAINT m_ab CHECK (a < b) NOT ENFORCED);"_s,
         {u"CONSTRAINT m_ab CHECK"_s},
         {u"ENFORCED"_s},
         {u"m.m_a: NOT ENFORCED はモデルに持てないため、検証する制約として読みました。"_s,
          u"m.m_ab: NOT ENFORCED はモデルに持てないため、検証する制約として読みました。"_s},
         2},
        {"a plain view keeps its plain text", dtMySQL,
         u"CREATE TABLE t (a int);\nCREATE DEFINER=`root`@`%` SQL SECURITY DEFINER VIEW v AS select a from t;"_s,
         {u"AS select a from t ;"_s},
         {u"SECURITY"_s},
         {},
         0},
    });
}

// A column renamed or dropped after a foreign key named it: the key follows
// the rename; a drop takes the key, the indexes and the checks on the column
// along (PostgreSQL), or takes the column out of its indexes and refuses
// when a foreign key uses it (MySQL).
TEST(ScriptClausesTest, RenamesAndDropsReachWhatUsesTheColumn)
{
    // Rows append their ALTER to this text. The columns code and v are there so that each table
    // still has a column once its key column is dropped.
    const QString parentAndChild = u"CREATE TABLE p (id int PRIMARY KEY, code int);\n"
                                   u"CREATE TABLE c (pid int, v int, CONSTRAINT c_p FOREIGN KEY (pid) "
                                   u"REFERENCES p (id));\n"_s;
    // The same drop is expected to end differently by dialect. For MySQL, dropping a turns the key
    // (a, c) into (c) and the index t_ab (a, b) into (b), while t_a, left without columns, goes
    // away; full-text keys shrink the same way. For PostgreSQL every index, unique key and check
    // that mentions a goes, including the expression index on (a + c), and only t_c on (c) stays.
    // The rename written as PID finds pid because PostgreSQL folds unquoted names to lower case.
    RunClauseCases({
        {"child-side rename", dtPostgreSQL, parentAndChild + u"ALTER TABLE c RENAME COLUMN pid TO parent_id;"_s,
         {u"FOREIGN KEY(parent_id)"_s},
         {u"pid"_s},
         {},
         0},
        {"parent-side rename", dtPostgreSQL, parentAndChild + u"ALTER TABLE p RENAME COLUMN id TO pk;"_s,
         {u"FOREIGN KEY(pid) REFERENCES p (pk)"_s},
         {},
         {},
         0},
        {"rename in another letter case", dtPostgreSQL, parentAndChild + u"ALTER TABLE c RENAME PID TO x;"_s,
         {u"FOREIGN KEY(x)"_s},
         {},
         {},
         0},
        {"dropping a key column drops the key and the foreign key", dtPostgreSQL,
         parentAndChild + u"ALTER TABLE p DROP COLUMN id CASCADE;"_s,
         {u"CREATE TABLE p"_s},
         {u"PRIMARY KEY"_s, u"FOREIGN KEY"_s, u" id "_s},
         {},
         0},
        {"dropping a foreign key's column drops the key", dtPostgreSQL,
         parentAndChild + u"ALTER TABLE c DROP COLUMN pid;"_s,
         {u"PRIMARY KEY (id)"_s},
         {u"FOREIGN KEY"_s, u"pid"_s},
         {},
         0},
        {"dropping a column drops its indexes and checks", dtPostgreSQL,
         u"CREATE TABLE t (a int, b int, c int, CONSTRAINT t_u UNIQUE (a, c), CONSTRAINT t_ck CHECK (b > a));\n"
         u"CREATE INDEX t_ab ON t (a, b);\nCREATE INDEX t_c ON t (c);\nCREATE INDEX t_lower ON t ((a + c));\n"
         u"ALTER TABLE t DROP COLUMN a;"_s,
         {u"CREATE INDEX t_c ON t (c)"_s},
         {u"t_u"_s, u"t_ck"_s, u"t_ab"_s, u"t_lower"_s},
         {},
         0},
        {"MySQL takes the column out of its indexes", dtMySQL,
         u"CREATE TABLE t (a int, b int, c int, PRIMARY KEY (a, c), KEY t_ab (a, b), KEY t_a (a), "
         u"UNIQUE KEY t_u (c));\nALTER TABLE t DROP COLUMN a;"_s,
         {u"PRIMARY KEY (c)"_s, u"CREATE INDEX t_ab ON t (b)"_s, u"t_u"_s},
         {u"t_a "_s},
         {},
         0},
        {"MySQL refuses to drop a foreign key's column", dtMySQL,
         parentAndChild + u"ALTER TABLE c DROP COLUMN pid;"_s,
         {u"FOREIGN KEY(pid)"_s},
         {},
         {},
         0,
         1},
        {"MySQL refuses to drop a referenced column", dtMySQL, parentAndChild + u"ALTER TABLE p DROP id;"_s,
         {u"REFERENCES p (id)"_s},
         {},
         {},
         0,
         1},
        {"MySQL takes the column out of a full-text key", dtMySQL,
         u"CREATE TABLE d (id int PRIMARY KEY, title varchar(100), body text, note text, "
         u"FULLTEXT KEY d_ft (title, body), FULLTEXT KEY d_t (title));\n"
         u"CREATE FULLTEXT INDEX d_n ON d (note, title);\nALTER TABLE d DROP COLUMN title;"_s,
         {u"CREATE FULLTEXT INDEX d_ft ON d (`body`)"_s, u"CREATE FULLTEXT INDEX d_n ON d (`note`)"_s},
         {u"d_t "_s, u"title"_s},
         {},
         0},
        {"MySQL refuses to drop a column of an expression index", dtMySQL,
         u"CREATE TABLE e (a int, b int);\nCREATE INDEX e_x ON e ((a + b));\nALTER TABLE e DROP COLUMN a;"_s,
         {u"CREATE TABLE e ( a INT, b INT )"_s},
         {},
         {u"（3行目 a: 列 a は関数インデックス e_x が使っているため、削除できません）"_s},
         0,
         1},
    });
}

// The same on the relationships a model had before the script was read into it.
TEST(ScriptClausesTest, DropsReachTheModelsRelationships)
{
    // Used as the base model here, not as the start of the script, so the foreign key is already a
    // relationship of the model when the ALTER is read.
    const QString parentAndChild = u"CREATE TABLE p (id int PRIMARY KEY, code int);\n"
                                   u"CREATE TABLE c (pid int, v int, CONSTRAINT c_p FOREIGN KEY (pid) "
                                   u"REFERENCES p (id));\n"_s;
    // A key of two columns, to show that losing one of them ends the whole relationship: after pa
    // is dropped, pb stays as an ordinary column and the parent keeps its key (a, b).
    const QString twoColumns = u"CREATE TABLE p (a int, b int, PRIMARY KEY (a, b));\n"
                               u"CREATE TABLE c (x int, pa int, pb int, CONSTRAINT c_p FOREIGN KEY (pa, pb) "
                               u"REFERENCES p (a, b));\n"_s;
    RunClauseCases({
        {"the child's column", dtPostgreSQL, u"ALTER TABLE c DROP COLUMN pid;"_s,
         {u"v"_s},
         {u"FOREIGN KEY"_s, u"pid"_s},
         {u"c.pid: 列の削除に伴い、リレーション c_p を削除しました。"_s},
         0,
         0,
         parentAndChild},
        {"one of the child's columns: the others stay", dtPostgreSQL, u"ALTER TABLE c DROP COLUMN pa;"_s,
         {u"x"_s, u"pb"_s, u"PRIMARY KEY (a, b)"_s},
         {u"FOREIGN KEY"_s, u"pa"_s},
         {u"c.pa: 列の削除に伴い、リレーション c_p を削除しました。"_s},
         0,
         0,
         twoColumns},
        {"the parent's key column", dtPostgreSQL, u"ALTER TABLE p DROP COLUMN id CASCADE;"_s,
         {u"pid"_s, u"code"_s},
         {u"FOREIGN KEY"_s, u"PRIMARY KEY"_s},
         {u"p.id: 列の削除に伴い、リレーション c_p を削除しました。"_s},
         0,
         0,
         parentAndChild},
        {"a column no relationship uses", dtPostgreSQL, u"ALTER TABLE c DROP COLUMN v;"_s,
         {u"FOREIGN KEY(pid) REFERENCES p (id)"_s},
         {u" v "_s},
         {},
         0,
         0,
         parentAndChild},
        {"MySQL refuses the child's column", dtMySQL, u"ALTER TABLE c DROP COLUMN pid;"_s,
         {u"FOREIGN KEY(pid)"_s},
         {},
         {u"（1行目 pid: 列 pid はリレーション c_p が使っているため、削除できません）"_s},
         0,
         1,
         parentAndChild},
        {"MySQL refuses the parent's column", dtMySQL, u"ALTER TABLE p DROP COLUMN a;"_s,
         {u"FOREIGN KEY(pa, pb)"_s},
         {},
         {u"（1行目 a: 列 a はリレーション c_p が使っているため、削除できません）"_s},
         0,
         1,
         twoColumns},
    });
}

// A table's default character set or collation is what its character
// columns get from the server, and what the catalogue reads for them.
TEST(ScriptClausesTest, MySqlTableCollationReachesItsCharacterColumns)
{
    // The end of the log line on a table's default. In front of it stands the collation, or, when
    // the script gives only a character set, that set in parentheses. The line is expected even
    // though the columns take the default over.
    const QString named = u"テーブルの既定の文字セット・照合順序はモデルに保持できないため、データベースの既定になります。"_s;
    // Only character columns without a clause of their own take the default: a and b get the
    // collation, the int column c does not, and d keeps its latin1. The default has to outlast the
    // CREATE TABLE, since the third row adds b and turns a from int into varchar(9) afterwards and
    // both get latin1_bin, while k loses it on becoming an int. It is reported once for the table,
    // not once for each column, hence the count of 1.
    RunClauseCases({
        {"a collation", dtMySQL,
         u"CREATE TABLE m (a varchar(10), b text, c int, d varchar(5) CHARACTER SET latin1, "
         u"e enum('x','y')) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;"_s,
         {u"a VARCHAR(10) COLLATE utf8mb4_unicode_ci"_s, u"b TEXT COLLATE utf8mb4_unicode_ci"_s, u"c INT,"_s,
          u"d VARCHAR(5) CHARACTER SET latin1"_s, u"COLLATE utf8mb4_unicode_ci,"_s},
         {u"c INT COLLATE"_s},
         {u"m: 照合順序 utf8mb4_unicode_ci: "_s + named},
         1},
        {"a character set alone", dtMySQL, u"CREATE TABLE m (a char(3)) DEFAULT CHARSET=latin1;"_s,
         {u"a CHAR(3) CHARACTER SET latin1"_s},
         {},
         {u"m: 照合順序 (文字セット latin1): "_s + named},
         1},
        {"columns added and redefined later", dtMySQL,
         u"CREATE TABLE m (a int, k varchar(4)) CHARSET=latin1 COLLATE=latin1_bin;\n"
         u"ALTER TABLE m ADD COLUMN b varchar(5), ADD c varchar(5) COLLATE latin1_general_ci, MODIFY a varchar(9), "
         u"MODIFY k int;"_s,
         {u"a VARCHAR(9) COLLATE latin1_bin"_s, u"k INT"_s, u"b VARCHAR(5) COLLATE latin1_bin"_s,
          u"c VARCHAR(5) COLLATE latin1_general_ci"_s},
         {u"k INT COLLATE"_s},
         {u"m: 照合順序 latin1_bin: "_s + named},
         1},
        {"a table without a default", dtMySQL, u"CREATE TABLE m (a varchar(3));\nALTER TABLE m ADD b text;"_s,
         {u"a VARCHAR(3),"_s, u"b TEXT"_s},
         {u"COLLATE"_s, u"CHARACTER SET"_s},
         {},
         0},
    });
}

// DB2's informational constraints: the model's are checked, which is named.
TEST(ScriptClausesTest, Db2ConstraintsNotEnforced)
{
    // The count is 3 for two listed lines: the check C_A, the foreign key C_P, and the REFERENCES
    // on column PID, which has no name in the script. ENABLE QUERY OPTIMIZATION adds nothing of
    // its own. The single unwanted text ENFORCED also covers NOT ENFORCED.
    RunClauseCases({
        {"checks and foreign keys NOT ENFORCED", dtDB2,
         u"CREATE TABLE P (ID INTEGER NOT NULL PRIMARY KEY);\n"
         u"CREATE TABLE C (ID INTEGER NOT NULL, PID INTEGER REFERENCES P (ID) NOT ENFORCED, "
         u"A INTEGER CONSTRAINT C_A CHECK (A > 0) NOT ENFORCED ENABLE QUERY OPTIMIZATION);\n"
         u"ALTER TABLE C ADD CONSTRAINT C_P FOREIGN KEY (ID) REFERENCES P (ID) NOT ENFORCED;"_s,
         {u"CHECK"_s, u"FOREIGN KEY"_s},
         {u"ENFORCED"_s},
         {u"C.C_A: NOT ENFORCED はモデルに持てないため、検証する制約として読みました。"_s,
          u"C.C_P: NOT ENFORCED はモデルに持てないため、検証する制約として読みました。"_s},
         3},
    });
}

// The clauses after a view's query are kept after it in its text; what
// stands before AS has no place and is named.
TEST(ScriptClausesTest, ViewClausesOfTheOtherDialects)
{
    // Ends with a slash on its own line, the SQL*Plus way to close a statement, so the view a row
    // appends starts a new one.
    const QString oraTable = u"CREATE TABLE t (a NUMBER)\n/\n"_s;
    // SQL Server wants CREATE VIEW to be the first statement of its batch, hence the GO. The table
    // is named with its schema because SCHEMABINDING accepts only two-part names.
    const QString mssTable = u"CREATE TABLE dbo.t (a int)\nGO\n"_s;
    // The Azure and SQL Server rows read the same statement and differ in the result: for Azure
    // the binding is left out, named and counted, while for SQL Server the view keeps its whole
    // CREATE statement and nothing is counted. In the Oracle row the log says V, as Oracle folds
    // an unquoted name to upper case, though the query text stays as it was typed.
    RunClauseCases({
        {"Oracle read-only view", dtOracle, oraTable + u"CREATE VIEW v AS SELECT a FROM t WITH READ ONLY\n/\n"_s,
         {u"SELECT a FROM t WITH READ ONLY"_s},
         {},
         {},
         0},
        {"Oracle check option with its name", dtOracle,
         oraTable + u"CREATE OR REPLACE VIEW v AS SELECT a FROM t WHERE a > 0 WITH CHECK OPTION CONSTRAINT v_ck\n/\n"_s,
         {u"WHERE a > 0 WITH CHECK OPTION CONSTRAINT v_ck"_s},
         {},
         {},
         0},
        {"Oracle rights before AS are named", dtOracle,
         oraTable + u"CREATE VIEW v BEQUEATH CURRENT_USER AS SELECT a FROM t\n/\n"_s,
         {u"SELECT a FROM t"_s},
         {u"BEQUEATH"_s},
         {u"V: ビューのオプション BEQUEATH CURRENT_USER はモデルに持てないため、読みませんでした。"_s},
         1},
        {"Azure keeps the check option and names the binding", dtSQLAzure,
         mssTable + u"CREATE VIEW dbo.v WITH SCHEMABINDING AS SELECT a FROM dbo.t WHERE a > 0 WITH CHECK OPTION\nGO\n"_s,
         {u"AS SELECT a FROM dbo.t WHERE a > 0 WITH CHECK OPTION"_s},
         {u"SCHEMABINDING"_s},
         {u"v: ビューのオプション WITH SCHEMABINDING はモデルに持てないため、読みませんでした。"_s},
         1},
        {"SQL Server keeps it", dtSQLServer,
         mssTable + u"CREATE VIEW dbo.v WITH SCHEMABINDING AS SELECT a FROM dbo.t WHERE a > 0 WITH CHECK OPTION\nGO\n"_s,
         {u"CREATE VIEW dbo.v WITH SCHEMABINDING AS SELECT a FROM dbo.t WHERE a > 0 WITH CHECK OPTION"_s},
         {},
         {},
         0},
    });
}

// A name written with the schema that names without one stand for is the
// same table; scripts that hold two schemas keep two tables.
TEST(ScriptClausesTest, NamesInTheCurrentSchema)
{
    // The passed-over count shows whether two names were taken for one table: a second CREATE of
    // the same table is read as x1 and costs 1. After SET search_path = sales, a bare x means
    // sales.x, so public.x is a second table and the 1 is the SET statement itself; the emptied
    // path and MySQL's USE cost 1 in the same way. Without USE, x and shop.x are two tables and
    // nothing is counted.
    RunClauseCases({
        {"PostgreSQL's public schema", dtPostgreSQL,
         u"CREATE TABLE public.x (id int PRIMARY KEY);\n"
         u"CREATE TABLE y (xid int CONSTRAINT y_x REFERENCES x (id));\n"
         u"CREATE INDEX y_xid ON public.y (xid);\nALTER TABLE x ADD COLUMN n int;\n"
         u"CREATE VIEW v AS SELECT n FROM public.x;"_s,
         {u"n"_s, u"FOREIGN KEY(xid) REFERENCES"_s, u"CREATE INDEX y_xid ON"_s},
         {},
         {},
         0},
        {"a second CREATE of the same table", dtPostgreSQL, u"CREATE TABLE x (a int);\nCREATE TABLE public.x (b int);"_s,
         {u"b"_s},
         {},
         {u"x は既に作成されているため、x1 という名前で読み込みました"_s},
         1},
        {"the search path names the schema", dtPostgreSQL,
         u"SET search_path = sales, public;\nCREATE TABLE x (a int);\nCREATE TABLE public.x (b int);\n"
         u"CREATE INDEX x_a ON sales.x (a);"_s,
         {u"a"_s, u"b"_s, u"x_a"_s},
         {},
         {u"読み込まない文を読み飛ばしました: SET search_path = sales, public"_s},
         1},
        {"an empty search path, as a dump sets it", dtPostgreSQL,
         u"SELECT pg_catalog.set_config('search_path', '', false);\nCREATE TABLE public.x (a int);\n"
         u"CREATE TABLE x (b int);"_s,
         {u"a"_s, u"b"_s},
         {},
         {},
         1},
        {"MySQL's USE", dtMySQL,
         u"USE shop;\nCREATE TABLE x (id int PRIMARY KEY);\n"
         u"CREATE TABLE shop.y (xid int, CONSTRAINT y_x FOREIGN KEY (xid) REFERENCES shop.x (id));\n"
         u"ALTER TABLE shop.x ADD COLUMN n int;"_s,
         {u"n INT"_s, u"FOREIGN KEY(xid)"_s},
         {},
         {},
         1},
        {"MySQL without USE", dtMySQL, u"CREATE TABLE x (a int);\nCREATE TABLE shop.x (b int);"_s,
         {u"a INT"_s, u"b INT"_s},
         {},
         {},
         0},
    });
}

} // namespace
