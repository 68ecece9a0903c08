// A schema of our own through the whole round trip on both servers: names
// that differ only in letter case, names the server keeps only quoted, a
// parent whose rules insert into its children, views over views, checks a
// child inherits and one it does not. Read into a model, its DDL runs on an empty database
// without a failure and makes the same tables, columns, constraints, rules
// and views; the model compared with its own database shows no difference.

#include <gtest/gtest.h>

#include "support/testenv.h"

#include "common/sqltext.h"
#include "db/schemareader.h"
#include "forward/forwardscript.h"
#include "livecompare.h"
#include "model/entity.h"
#include "model/view.h"

using namespace Qt::StringLiterals;
using namespace cmptest;

namespace {

const QStringList kPgSchema = {
    u"CREATE TABLE t (a int)"_s,
    u"CREATE TABLE \"T\" (b int)"_s,
    u"CREATE TABLE \"ABC\" (\"E\" int CONSTRAINT \"CK_E\" CHECK (\"E\" > 0), f int)"_s,
    u"CREATE INDEX \"IX_ABC\" ON \"ABC\" (\"E\", f)"_s,
    u"CREATE TABLE \"Mixed\" (\"Id\" int PRIMARY KEY, t_a int, CONSTRAINT ck_any CHECK (t_a IS NOT NULL OR "
    u"\"Id\" > 0))"_s,
    // The children do not get the second check.
    u"CREATE TABLE payment (id int NOT NULL, at date NOT NULL, CONSTRAINT ck_payment_id CHECK (id > 0), "
    u"CONSTRAINT ck_payment_only CHECK (at > '2000-01-01') NO INHERIT)"_s,
    u"CREATE TABLE payment_p1 (CONSTRAINT ck_p1 CHECK (at < '2007-02-01')) INHERITS (payment)"_s,
    u"CREATE TABLE payment_p2 (CONSTRAINT ck_p2 CHECK (at >= '2007-02-01')) INHERITS (payment)"_s,
    u"CREATE RULE payment_insert_p1 AS ON INSERT TO payment WHERE (new.at < '2007-02-01') "
    u"DO INSTEAD INSERT INTO payment_p1 VALUES (new.*)"_s,
    u"CREATE RULE payment_insert_p2 AS ON INSERT TO payment WHERE (new.at >= '2007-02-01') "
    u"DO INSTEAD INSERT INTO payment_p2 VALUES (new.*)"_s,
    // Read in name order, each view before the one it reads.
    u"CREATE VIEW z_base AS SELECT a FROM t"_s,
    u"CREATE VIEW m_mid AS SELECT a FROM z_base WHERE a > 0"_s,
    u"CREATE VIEW a_top AS SELECT count(*) AS n FROM m_mid"_s,
    u"CREATE VIEW \"V_ABC\" AS SELECT \"E\" FROM \"ABC\""_s,
};

const QStringList kMySchema = {
    u"CREATE TABLE t (a int)"_s,
    u"CREATE TABLE T (b int)"_s,
    u"CREATE TABLE Mixed (Id int PRIMARY KEY, t_a int, CONSTRAINT CK_ID CHECK (Id > 0))"_s,
    u"CREATE VIEW z_base AS SELECT a FROM t"_s,
    u"CREATE VIEW m_mid AS SELECT a FROM z_base WHERE a > 0"_s,
    u"CREATE VIEW a_top AS SELECT count(*) AS n FROM m_mid"_s,
};

// What the catalogue says of the schema, one line per fact, sorted.
// Inheritance itself is no part of the model (the read names it).
QStringList PgImage(TkrDbSession &s)
{
    static const QStringList questions = {
        u"select 'REL ' || c.relname || ' ' || c.relkind::text from pg_class c "
        u"join pg_namespace n on n.oid = c.relnamespace where n.nspname = 'public' and c.relkind in ('r', 'v')"_s,
        u"select 'COL ' || c.relname || '.' || a.attname || ' ' || format_type(a.atttypid, a.atttypmod) || "
        u"' nn=' || a.attnotnull from pg_attribute a join pg_class c on c.oid = a.attrelid "
        u"join pg_namespace n on n.oid = c.relnamespace "
        u"where n.nspname = 'public' and c.relkind in ('r', 'v') and a.attnum > 0 and not a.attisdropped"_s,
        u"select 'CON ' || c.relname || '.' || k.conname || ' ' || pg_get_constraintdef(k.oid) "
        u"from pg_constraint k join pg_class c on c.oid = k.conrelid "
        u"join pg_namespace n on n.oid = c.relnamespace where n.nspname = 'public'"_s,
        u"select 'IDX ' || pg_get_indexdef(i.indexrelid) from pg_index i join pg_class c on c.oid = "
        u"i.indexrelid "
        u"join pg_namespace n on n.oid = c.relnamespace where n.nspname = 'public'"_s,
        u"select 'RULE ' || pg_get_ruledef(r.oid) from pg_rewrite r join pg_class c on c.oid = r.ev_class "
        u"join pg_namespace n on n.oid = c.relnamespace where n.nspname = 'public' and r.rulename <> '_RETURN'"_s,
        u"select 'VIEW ' || c.relname || ' ' || pg_get_viewdef(c.oid) from pg_class c "
        u"join pg_namespace n on n.oid = c.relnamespace where n.nspname = 'public' and c.relkind = 'v'"_s,
    };
    return krtest::CatalogueLines(s, questions);
}

QStringList MyImage(TkrDbSession &s, const QString &database)
{
    const QString db = QuoteSQLStr(database);
    const QStringList questions = {
        u"select concat('REL ', table_name, ' ', table_type) from information_schema.tables where table_schema = "_s +
            db,
        u"select concat('COL ', table_name, '.', column_name, ' ', column_type, ' ', is_nullable) "
        u"from information_schema.columns where table_schema = "_s +
            db,
        u"select concat('CON ', table_name, '.', constraint_name, ' ', constraint_type) "
        u"from information_schema.table_constraints where constraint_schema = "_s +
            db,
        u"select concat('CHECK ', constraint_name, ' ', check_clause) from "
        u"information_schema.check_constraints "
        u"where constraint_schema = "_s +
            db,
        u"select concat('VIEW ', table_name, ' ', view_definition) from information_schema.views "
        u"where table_schema = "_s +
            db,
    };
    QStringList lines;
    for (const QString &sql : questions) {
        auto q = s.open(sql);
        EXPECT_TRUE(q) << s.lastError().text.toStdString() << "\n" << sql.toStdString();
        while (q && q->next())
            lines << q->value(0).toString().replace(database, u"<db>"_s).simplified();
    }
    lines.sort();
    return lines;
}

struct RoundTripCase
{
    const LiveServer *server;
    const QStringList *schema;
    QStringList tables; // as the model holds them
    int passedOver;     // by the comparison: what the model cannot hold
};

void RoundTrip(const RoundTripCase &c)
{
    LiveCompare lc;
    if (!lc.Load(*c.server, {}))
        return;
    const QStringList failed = lc.Exec(*c.schema);
    ASSERT_TRUE(failed.isEmpty()) << failed.join(u'\n').toStdString();

    // The read: every table under its own name, nothing renamed.
    lc.module->ClearCache();
    auto model = cattest::NewModel(c.server->type);
    model->DBOption.Database = lc.name;
    const TkrReadSchemaResult read = ReadSchema(*lc.module, *model, lc.Schema());
    QStringList tables;
    for (const TkrEntityInstance *e : model->Entities())
        tables << e->PhysicalName();
    tables.sort();
    EXPECT_EQ(tables, c.tables) << read.log.join(u'\n').toStdString();
    for (const QString &line : read.log)
        EXPECT_FALSE(line.contains(u"大文字"_s)) << line.toStdString();

    // Its DDL on an empty database: no failure, the same catalogue.
    QStringList script;
    MakeForwardSQL(*model, TkrForwardSelection::AllObjects(*model, true, true), script);
    const QString target = c.server->type == dtMySQL ? lc.dbs.Create("ncrt", u" CHARACTER SET utf8mb4"_s)
                                                     : lc.dbs.Create("ncrt");
    TkrQtSqlSession run;
    ASSERT_TRUE(run.connect(lc.dbs.ParamsFor(target)));
    const QStringList failures = cattest::RunScript(run, script, GetTerminator(c.server->type));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u"\n\n").toStdString() << "\n"
                                    << script.join(u'\n').toStdString();
    TkrQtSqlSession original;
    ASSERT_TRUE(original.connect(lc.dbs.ParamsFor(lc.name)));
    if (c.server->type == dtMySQL) {
        EXPECT_EQ(MyImage(run, target).join(u'\n').toStdString(),
                  MyImage(original, lc.name).join(u'\n').toStdString());
    } else {
        EXPECT_EQ(PgImage(run).join(u'\n').toStdString(), PgImage(original).join(u'\n').toStdString());
    }

    // The model read compared with its own database: nothing differs. What
    // the comparison leaves out is what the model cannot hold (inheritance,
    // rules, a check the children do not get); names in any letter case are
    // compared.
    lc.model = std::move(model);
    lc.setup.Model = lc.model.get();
    for (bool userList : {false, true}) {
        SCOPED_TRACE(userList);
        const QStringList rows = lc.Compare(userList);
        EXPECT_TRUE(rows.isEmpty()) << rows.join(u'\n').toStdString();
        EXPECT_EQ(lc.passedOver, c.passedOver) << lc.log.join(u'\n').toStdString();
    }
    QList<TkrEntityInstance *> inherited;
    for (TkrEntityInstance *e : lc.model->Entities())
        if (e->PhysicalName().startsWith(u"payment"_s))
            inherited << e;
    qDeleteAll(inherited);
    const QStringList rows = lc.Compare(false);
    EXPECT_TRUE(rows.isEmpty()) << rows.join(u'\n').toStdString();
    EXPECT_EQ(lc.passedOver, 0) << lc.log.join(u'\n').toStdString();
}

} // namespace

TEST(NameCaseRoundTrip, PostgreSql)
{
    RoundTrip({&kLivePg,
               &kPgSchema,
               {u"ABC"_s, u"Mixed"_s, u"T"_s, u"payment"_s, u"payment_p1"_s, u"payment_p2"_s, u"t"_s},
               5});
}

TEST(NameCaseRoundTrip, MariaDb)
{
    RoundTrip({&kLiveMy, &kMySchema, {u"Mixed"_s, u"T"_s, u"t"_s}, 0});
}
