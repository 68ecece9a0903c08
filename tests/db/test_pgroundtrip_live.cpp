// A real PostgreSQL schema through the whole round trip: the rich fixture
// loaded into a database of its own, read into a model, written as DDL, run
// on an empty database, and the two databases compared from the catalogue.
// Whatever differs must be named in the read's log; the expected log is
// listed here, so a new silent loss fails.

#include <QRegularExpression>

#include <gtest/gtest.h>

#include "support/testenv.h"

#include "catalogtest.h"
#include "generatedroundtrip.h"
#include "common/sqltext.h"
#include "db/dpgs.h"
#include "db/schemareader.h"
#include "forward/ddltestmodel.h"
#include "forward/forwardscript.h"

using namespace Qt::StringLiterals;
using namespace cattest;

namespace {

// What the catalogue says of the public schema, one line per fact, sorted.
QStringList CatalogueImage(TkrDbSession &s)
{
    // Each question gives one text column that starts with the kind of fact. In SQL a null operand
    // of || makes the whole result null, so values that may be missing go through coalesce;
    // otherwise the fact would vanish from the image. Objects appear by name or definition and not
    // by OID, since OIDs differ between two databases with the same schema. Aggregates have a
    // question of their own because pg_get_functiondef rejects them, which is also why the ROUTINE
    // question filters on prokind.
    static const QStringList questions = {
        // Tables, partitions and views.
        u"select 'REL ' || c.relname || ' ' || c.relkind::text || ' ' || c.relpersistence::text || ' ' || "
        u"coalesce(array_to_string(c.reloptions, ','), '') || ' ' || coalesce(obj_description(c.oid, 'pg_class'), '') "
        u"from pg_class c join pg_namespace n on n.oid = c.relnamespace "
        u"where n.nspname = 'public' and c.relkind in ('r', 'p', 'v', 'm')"_s,
        // Inheritance and rules.
        u"select 'INHERITS ' || c.relname || ' ' || p.relname from pg_inherits h join pg_class c on c.oid = h.inhrelid "
        u"join pg_class p on p.oid = h.inhparent join pg_namespace n on n.oid = c.relnamespace "
        u"where n.nspname = 'public' and not c.relispartition"_s,
        u"select 'RULE ' || pg_get_ruledef(r.oid) from pg_rewrite r join pg_class c on c.oid = r.ev_class "
        u"join pg_namespace n on n.oid = c.relnamespace where n.nspname = 'public' and r.rulename <> '_RETURN'"_s,
        // Columns with types, nullability, defaults, identity, generation and comments.
        u"select 'COL ' || c.relname || '.' || a.attname || ' ' || format_type(a.atttypid, a.atttypmod) || "
        u"' nn=' || a.attnotnull || ' default=' || coalesce(pg_get_expr(d.adbin, d.adrelid), '') || "
        u"' identity=' || a.attidentity::text || ' generated=' || a.attgenerated::text || ' comment=' || "
        u"coalesce(col_description(c.oid, a.attnum), '') || ' collation=' || "
        u"coalesce((select co.collname from pg_collation co where co.oid = a.attcollation), '') "
        u"from pg_attribute a join pg_class c on c.oid = a.attrelid join pg_namespace n on n.oid = c.relnamespace "
        u"left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum "
        u"where n.nspname = 'public' and c.relkind in ('r', 'p', 'v', 'm') and a.attnum > 0 and not a.attisdropped"_s,
        // Keys, foreign keys with their actions and deferral, checks, exclusions.
        u"select 'CON ' || c.relname || '.' || k.conname || ' ' || pg_get_constraintdef(k.oid) "
        u"from pg_constraint k join pg_class c on c.oid = k.conrelid "
        u"join pg_namespace n on n.oid = c.relnamespace where n.nspname = 'public'"_s,
        // Indexes with method, columns, expressions and conditions.
        u"select 'IDX ' || pg_get_indexdef(i.indexrelid) from pg_index i join pg_class c on c.oid = i.indexrelid "
        u"join pg_namespace n on n.oid = c.relnamespace where n.nspname = 'public'"_s,
        u"select 'VIEW ' || c.relname || ' ' || pg_get_viewdef(c.oid) from pg_class c "
        u"join pg_namespace n on n.oid = c.relnamespace where n.nspname = 'public' and c.relkind in ('v', 'm')"_s,
        u"select 'ROUTINE ' || pg_get_functiondef(p.oid) from pg_proc p "
        u"join pg_namespace n on n.oid = p.pronamespace where n.nspname = 'public' and p.prokind in ('f', 'p')"_s,
        u"select 'AGGREGATE ' || p.oid::regprocedure::text || ' ' || a.aggtransfn::regproc::text || ' ' || "
        u"format_type(a.aggtranstype, null) || ' ' || coalesce(a.agginitval, '<null>') from pg_aggregate a "
        u"join pg_proc p on p.oid = a.aggfnoid join pg_namespace n on n.oid = p.pronamespace "
        u"where n.nspname = 'public'"_s,
        u"select 'TRIGGER ' || pg_get_triggerdef(t.oid) from pg_trigger t join pg_class c on c.oid = t.tgrelid "
        u"join pg_namespace n on n.oid = c.relnamespace where n.nspname = 'public' and not t.tgisinternal"_s,
        // Domains and enum types.
        u"select 'TYPE ' || format_type(t.oid, null) || ' ' || t.typtype::text || ' ' || "
        u"coalesce(format_type(nullif(t.typbasetype, 0), t.typtypmod), '') || ' nn=' || t.typnotnull || "
        u"' default=' || coalesce(t.typdefault, '') || ' ' || coalesce((select string_agg(pg_get_constraintdef(k.oid), "
        u"' ') from pg_constraint k where k.contypid = t.oid), '') || ' ' || coalesce((select string_agg(e.enumlabel, "
        u"',' order by e.enumsortorder) from pg_enum e where e.enumtypid = t.oid), '') "
        u"from pg_type t join pg_namespace n on n.oid = t.typnamespace "
        u"where n.nspname = 'public' and t.typtype in ('d', 'e')"_s,
        u"select 'SEQ ' || c.relname || ' ' || s.seqstart || ' ' || s.seqincrement || ' ' || s.seqmin || ' ' || "
        u"s.seqmax || ' ' || s.seqcache || ' ' || s.seqcycle from pg_sequence s join pg_class c on c.oid = s.seqrelid "
        u"join pg_namespace n on n.oid = c.relnamespace where n.nspname = 'public'"_s,
    };
    return krtest::CatalogueLines(s, questions);
}

// Gives the tests an open server and trigger reading switched on, but no database: each test makes
// its own, filled through Load or empty through dbs.Create. There is no shared module or model
// either, so a test can hold the source and the copy side by side.
class PgRoundTripTest : public ::testing::Test
{
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test goes on without a
    // server.
    void SetUp() override
    {
        ASSERT_TRUE(dbs.Open("KR_TEST_PG", u"QPSQL"_s)) << dbs.Failure().toStdString();
        DbProgramState().flgTrgReverse = true;
    }
    // The flag belongs to the shared program state and would otherwise stay on for tests that run
    // later in the same process.
    void TearDown() override { DbProgramState().flgTrgReverse = false; }

    // A database of its own with the fixture loaded.
    QString Load(const QString &fixture)
    {
        const QString name = dbs.Create("pgrt");
        const QString err = dbs.LoadPgFixture(name, fixture);
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        // After a failed load the name is still returned and the caller carries on, so the first
        // message in the output is the one to look at.
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        return name;
    }

    TestDatabases dbs;
};

// Goes from source to model to script to target and then compares the catalogues of the two
// databases in both directions. The log of the read is checked first, word for word, and
// afterwards serves as the list of permitted differences.
TEST_F(PgRoundTripTest, RichSchemaComesBackOrIsNamedInTheLog)
{
    const QString source = Load(u"postgresql_rich.sql"_s);
    auto model = NewModel(dtPostgreSQL);
    TdmPostgreSQL module;
    module.Connect(dbs.ParamsFor(source));
    const TkrReadSchemaResult r = ReadSchema(module, *model, u"public"_s);
    EXPECT_EQ(r.tables, 9);
    // The materialized view product_count is among the four, since the read takes it as a view and
    // says so in the log.
    EXPECT_EQ(r.views, 4);
    EXPECT_EQ(r.sources, 8);

    // Every loss, by object, in the order of the run.
    const QStringList expectedLog = {
        u"mood: モデルに持てないため、CREATE TYPE 文をテーブル \"OrderHead\" の前SQLに置きました。"_s,
        u"OrderHead.gross: 生成列はモデルに持てないため、生成式をデータ型の記述に残しました。"_s,
        u"OrderHead.note_upper: 生成列はモデルに持てないため、生成式をデータ型の記述に残しました。"_s,
        u"\"PosInt\": モデルに持てないため、CREATE DOMAIN 文をテーブル \"OrderItem\" の前SQLに置きました。"_s,
        u"measurement: パーティション分割 (PARTITION BY RANGE (logdate)) と子テーブル 2 個はモデルに持てないため、"
        u"親テーブルだけを通常のテーブルとして読みました。"_s,
        u"product.ex_product_during: モデルに持てないため、テーブルの後SQLに置きました。"_s,
        u"product.ix_product_body: モデルに持てないため、テーブルの後SQLに置きました。"_s,
        u"product.ix_product_sku_hash: モデルに持てないため、テーブルの後SQLに置きました。"_s,
        u"product.ix_product_tags: モデルに持てないため、テーブルの後SQLに置きました。"_s,
        u"product.ix_product_weight_brin: モデルに持てないため、テーブルの後SQLに置きました。"_s,
        u"scratch.ck_scratch_id: NOT VALID はモデルに持てないため、検証する制約として読みました。"_s,
        u"scratch: UNLOGGED: モデルに持てないため、テーブルの後SQLに置きました。"_s,
        u"scratch: 格納パラメータ: モデルに持てないため、テーブルの後SQLに置きました。"_s,
        u"special_category: 継承 (INHERITS category) はモデルに持てないため、親の列を写して通常のテーブルとして"
        u"読みました。"_s,
        u"special_category.special_category_keep: モデルに持てないため、テーブルの後SQLに置きました。"_s,
        u"type_zoo.c_interval_fields: 型 interval day to second(3) の修飾はモデルに持てないため、INTERVAL "
        u"として読みました。"_s,
        u"invoice_no_seq: モデルに持てないため、CREATE SEQUENCE 文をテーブル type_zoo の前SQLに置きました。"_s,
        u"small_pos: モデルに持てないため、CREATE DOMAIN 文をテーブル type_zoo の前SQLに置きました。"_s,
        u"\"ıd_code\": モデルに持てないため、CREATE DOMAIN 文をテーブル type_zoo の前SQLに置きました。"_s,
        u"product_count: マテリアライズドビューはモデルに持てないため、CREATE MATERIALIZED VIEW "
        u"文をビューの定義として"
        u"読みました。"_s,
        u"product_count.ux_product_count: モデルに持てないため、ビューの後SQLに置きました。"_s,
        u"OrderItem.fk_item_customer: ON DELETE SET DEFAULT はモデルに持てないため、NO ACTION として読みました。"_s,
        u"unused_rate: ドメインはどの列も使わないか、モデルに持てないため、読みませんでした。"_s,
    };

    // Joined into one string, so a missing, additional or reordered entry fails and the output
    // shows the lines that differ. Most entries are not losses in the copy: statements placed in a
    // table's or view's SQL before or after it are run again on the target. The domain unused_rate
    // has no such place and is really gone, so it returns in the list of lost facts below.
    EXPECT_EQ(r.log.join(u'\n').toStdString(), expectedLog.join(u'\n').toStdString());

    TkrForwardSelection sel = TkrForwardSelection::AllObjects(*model, true, true);
    // Set separately, so that triggers are written too; the catalogue image has a question for
    // them, and a missing one would count as lost.
    sel.Triggers = true;
    QStringList script;
    MakeForwardSQL(*model, sel, script);
    const QString target = dbs.Create("pgrt");
    TkrQtSqlSession run;
    ASSERT_TRUE(run.connect(dbs.ParamsFor(target)));
    // The target is empty, so a statement that comes before something it depends on fails here.
    // This checks the order of the script as well as its syntax.
    const QStringList failures = RunScript(run, script, GetTerminator(dtPostgreSQL));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u"\n\n").toStdString();

    // The source is read through a plain session of its own and not through the module, so the
    // comparison does not depend on the code being tested.
    TkrQtSqlSession original;
    ASSERT_TRUE(original.connect(dbs.ParamsFor(source)));
    // Both images come from the same questions, so a line that differs means a difference in the
    // schema and not in the wording.
    const QStringList before = CatalogueImage(original);
    const QStringList after = CatalogueImage(run);
    // Each difference, by a text it holds, with the log line that names it.
    const QList<std::pair<QString, QString>> expectedLost = {
        // The partitioned parent, its partitions and their keys and indexes.
        {u"measurement"_s, u"measurement: パーティション分割"_s},
        {u"COL type_zoo.c_interval_fields "_s, u"type_zoo.c_interval_fields: "_s},
        {u"fk_item_customer FOREIGN KEY"_s, u"OrderItem.fk_item_customer: ON DELETE SET DEFAULT"_s},
        {u"ck_scratch_id"_s, u"scratch.ck_scratch_id: NOT VALID"_s},
        {u"INHERITS special_category category"_s, u"special_category: 継承"_s},
        {u"TYPE unused_rate "_s, u"unused_rate: ドメイン"_s},
    };
    // An object that changed appears in both lists, its old line as lost and its new one as
    // gained. The foreign key fk_item_customer, for example, loses the line with ON DELETE SET
    // DEFAULT and gains one without it. The inheritance and the domain unused_rate leave nothing
    // behind, so they are only in the list above.
    const QList<std::pair<QString, QString>> expectedGained = {
        {u"measurement"_s, u"measurement: パーティション分割"_s},
        {u"COL type_zoo.c_interval_fields "_s, u"type_zoo.c_interval_fields: "_s},
        // Deferrable and initially immediate as before; only the action is gone.
        {u"fk_item_customer FOREIGN KEY (customer_no) REFERENCES \"顧客\"(\"顧客番号\") DEFERRABLE"_s,
         u"OrderItem.fk_item_customer: ON DELETE SET DEFAULT"_s},
        {u"ck_scratch_id"_s, u"scratch.ck_scratch_id: NOT VALID"_s},
    };
    // A differing line is accepted only if it holds the text of a pair and the log has an entry
    // starting with that pair's second text. A line with "TYPE unused_rate " passes because the
    // log has an entry beginning "unused_rate: ドメイン"; without that entry it would be reported
    // although the pair is listed. A pair that matches no line is not an error.
    auto check = [&](const QStringList &diff, const QList<std::pair<QString, QString>> &expected,
                     const char *what) {
        QStringList unexplained;
        for (const QString &line : diff) {
            bool named = false;
            // Several pairs may match the same line, and one with a log entry is enough: the
            // "named ||" keeps an earlier hit from being overwritten by a later miss.
            for (const auto &[text, logLine] : expected)
                if (line.contains(text))
                    named = named || std::any_of(r.log.cbegin(), r.log.cend(),
                                                 [&](const QString &l) { return l.startsWith(logLine); });
            if (!named)
                unexplained << line;
        }
        // All unexplained lines are gathered and shown together, with the direction in front,
        // instead of stopping at the first.
        EXPECT_TRUE(unexplained.isEmpty()) << what << ":\n" << unexplained.join(u'\n').toStdString();
    };
    // The same helper serves both directions: the lines of the first list that the second lacks
    // are the lost ones, and with the arguments exchanged the gained ones.
    check(Missing(before, after), expectedLost, "lost");
    check(Missing(after, before), expectedGained, "gained");
}

// The server-feature schema read into a model: its DDL runs through psql
// on an empty database without an error; what it cannot carry the read names.
TEST_F(PgRoundTripTest, ServerFeatureSchemaDDLRunsWithPsqlWithoutAnError)
{
    // The path steps out of the usual fixture folder to the server-feature schema. Load runs while
    // the arguments are evaluated, so the database is filled before the read begins.
    const TForwardRun run = ReadWriteAndRun(dbs, dtPostgreSQL, Load(u"../serverfeatures/postgresql.sql"_s));
    // Lower bounds are enough here: they make sure the read found a schema of some size, since an
    // empty model would also give a script that runs without an error.
    EXPECT_GT(run.read.tables, 10);
    EXPECT_GT(run.read.views, 2);
    ExpectWholeAndRun(run);
}

// Starts from a model made in memory instead of a fixture, so the expected DDL comes from the
// model itself and the database only has to give it back unchanged.
TEST_F(PgRoundTripTest, AThousandGeneratedTablesWriteTheSameDDLAfterTheRoundTrip)
{
    ddlt::TestModel m(dtPostgreSQL);
    const int n = 1000;
    // The five type names are the stock from which the generated columns are made. The count n
    // goes to the final check as well, so both must use the same variable.
    GenerateTables(m, n, {u"INTEGER"_s, u"VARCHAR"_s, u"NUMERIC"_s, u"DATE"_s, u"TEXT"_s});
    const QString db = dbs.Create("pgrt");
    auto back = NewModel(dtPostgreSQL);
    // Not connected here: the helper receives the module together with the connection parameters
    // of the empty database and the model that the read is to fill.
    TdmPostgreSQL module;
    ExpectSameDDLAfterRoundTrip(m.Root(), module, dbs.ParamsFor(db), u"public"_s, *back, n);
}

} // namespace
