// What the synchronisation must never do to a live database, on the real
// servers: leave a rebuilt table without its rows, offer to drop the copy a
// rebuild left, drop a check it adds, or write a change the server refuses
// by rule.

#include <gtest/gtest.h>

#include "common/sqltext.h"
#include "compare/diffview.h"
#include "compare/livecompare.h"
#include "compare/syncrun.h"
#include "compare/syncscript.h"
#include "db/forwarddb.h"
#include "db/rebuildscript.h"
#include "forward/scriptrunner.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/nameservices.h"

using namespace Qt::StringLiterals;
using namespace cmptest;

namespace {

const QStringList kPgSeed = {
    u"INSERT INTO customer (code, name, note, credit) VALUES ('C0000001', '山田', 'n1', 10), "
    u"('C0000002', 'O''Brien', NULL, 20)"_s,
    u"INSERT INTO tag VALUES ('t1', 'root'), ('t2', 'pens')"_s,
};
const QStringList kMySeed = {
    u"INSERT INTO customer (code, name, memo, credit) VALUES ('C0000001', '山田', 'm1', 10), "
    u"('C0000002', 'O''Brien', 'm2', NULL)"_s,
    u"INSERT INTO audit_log (table_name) VALUES ('x'), ('y')"_s,
};

// The shop on PostgreSQL with its rows, and the model read from it; false
// without the server.
bool PgShopRead(LiveCompare &live)
{
    if (!live.Load(kLivePg, u"postgresql_shop.sql"_s))
        return false;
    EXPECT_TRUE(live.Exec(kPgSeed).isEmpty());
    live.ReadModel();
    return true;
}

QString AskOne(LiveCompare &live, const QString &sql)
{
    auto q = live.module->Session()->open(sql);
    EXPECT_TRUE(q) << sql.toStdString() << live.module->Session()->lastError().text.toStdString();
    return q && q->next() ? q->value(0).toString() : QString();
}

TkrAttribute *MustColumn(TkrModelInstance &m, const QString &table, const QString &name, const QString &type,
                         qsizetype at)
{
    TkrEntityInstance *e = LiveTable(m, table);
    auto *a = new TkrAttribute(e, m.MaxID());
    a->SetName(name);
    a->SetColumnName(name);
    a->SetDataType(type);
    a->SetNotNull(true);
    e->Attributes().Move(e->Attributes().Count() - 1, at);
    return a;
}

// A rebuild whose copy back the server refuses at run time: a nullable
// column put in second place makes the rebuild, and the column narrowed
// below a value another connection writes once the script is written (a
// value there before is named by the script and the rebuild not written)
// fails the copy.
void FailingCopyBack(TkrModelInstance &m, const QString &table, const QString &column, int length)
{
    MustColumn(m, table, u"added_second"_s, u"INTEGER"_s, 1)->SetNotNull(false);
    LiveColumn(m, table, column)->SetDataLength(length);
}

// The customer whose name the narrowed column cannot hold, short while the
// script is written and long again before it runs.
const QString kMyShortName = u"UPDATE customer SET name = 'OB' WHERE code = 'C0000002'"_s;
const QString kMyLongName = u"UPDATE customer SET name = 'O''Brien' WHERE code = 'C0000002'"_s;

struct TSafetyServer
{
    const LiveServer *server;
    QString fixture;
    QStringList seed;
    QString table;
};

} // namespace

// A column the copy back cannot fill (NOT NULL, no default, nothing to copy
// from) fails the rebuild: the table keeps every row, the log names it, and
// the copy left behind is offered to nobody.
TEST(SyncSafetyLive, FailedRebuildKeepsTheRows)
{
    const TSafetyServer servers[] = {
        {&kLivePg, u"postgresql_shop.sql"_s, kPgSeed, u"tag"_s},
        {&kLiveMy, u"mysql_shop.sql"_s, kMySeed, u"audit_log"_s},
    };
    for (const TSafetyServer &s : servers) {
        SCOPED_TRACE(s.server->env);
        LiveCompare live;
        if (!live.Load(*s.server, s.fixture))
            return;
        ASSERT_TRUE(live.Exec(s.seed).isEmpty());
        const QString table = DQuoteFor(s.table, live.type, true);
        const QString count = u"SELECT COUNT(*) FROM "_s + table;
        const QString before = AskOne(live, count);
        ASSERT_EQ(before, u"2"_s);
        MustColumn(*live.model, s.table, u"must"_s, u"INTEGER"_s, 1);
        if (live.type == dtMySQL) {
            // The swap is refused before the run, naming the column; the
            // copy back then fails at run time on a narrowed column.
            live.Compare(true, ddDatabase);
            TkrSyncOptions options = LiveSyncOptions(live.setup, live.module.get());
            try {
                CreateSyncScript(*live.tree, *live.model, *live.dbSide, options);
                ADD_FAILURE() << "no refusal";
            } catch (const EkrError &e) {
                EXPECT_EQ(e.message(),
                          RebuildUnfilledText(u"`"_s + live.name + u"`.`"_s + s.table + u'`', u"must"_s));
            }
            delete LiveColumn(*live.model, s.table, u"must"_s);
            FailingCopyBack(*live.model, s.table, u"table_name"_s, 2);
        }
        // PostgreSQL asks the rows before the run and names a NOT NULL
        // column no row can fill: the rows come only once the script is
        // written, so that its copy back fails as it runs.
        if (live.type == dtPostgreSQL)
            ASSERT_TRUE(live.Exec({u"DELETE FROM tag"_s}).isEmpty());
        const TSyncRun r = SyncAndRun(live, false, true, [&] {
            if (live.type == dtMySQL)
                EXPECT_TRUE(live.Exec({u"UPDATE audit_log SET table_name = 'orders'"_s}).isEmpty());
            else
                EXPECT_TRUE(live.Exec({kPgSeed[1]}).isEmpty());
        });
        EXPECT_EQ(r.outcome, TkrScriptRun::Outcome::Stopped) << r.text << '\n' << r.log.toStdString();
        EXPECT_EQ(AskOne(live, count), before) << r.log.toStdString();
        EXPECT_TRUE(r.log.contains(u"は変更されていません"_s)) << r.log.toStdString();
        EXPECT_TRUE(r.log.contains(s.table)) << r.log.toStdString();

        // The next comparison, the new column taken back: a copy the
        // rebuild left starts ignored, and even marked as a whole the
        // script drops none.
        if (live.type == dtMySQL) {
            delete LiveColumn(*live.model, s.table, u"added_second"_s);
            LiveColumn(*live.model, s.table, u"table_name"_s)->SetDataLength(64);
        } else {
            delete LiveColumn(*live.model, s.table, u"must"_s);
        }
        const QStringList rows = live.Compare(true, ddDatabase);
        live.tree->SetSyncDirection(live.tree->Root()->Count() ? live.tree->Root()->Child(0) : nullptr,
                                    scDatabase);
        TkrSyncOptions options = LiveSyncOptions(live.setup, live.module.get());
        const QString again =
            CreateSyncScript(*live.tree, *live.model, *live.dbSide, options).Lines.join(u'\n');
        int copies = 0;
        for (const TkrEntityInstance *d : live.dbSide->Entities())
            if (IsRebuildBackupName(d->PhysicalName())) {
                ++copies;
                EXPECT_EQ(again.indexOf(d->PhysicalName()), -1) << again.toStdString();
            }
        for (const QString &row : rows)
            if (row.startsWith(u"  "_s) && !row.startsWith(u"   "_s))
                EXPECT_TRUE(row.contains(RebuildCopyCaption())) << rows.join(u'\n').toStdString();
        // PostgreSQL rolled the copy back with the rest; MySQL keeps it.
        EXPECT_EQ(copies, live.type == dtMySQL ? 1 : 0) << rows.join(u'\n').toStdString();
        EXPECT_EQ(AskOne(live, count), before);
    }
}

// PostgreSQL: the keys that refer to a rebuilt table and the views over it
// go at the head of the script and come back at its end; a rebuild that
// fails takes back every change of the run, those drops included.
TEST(SyncSafetyLive, FailedRebuildKeepsTheKeysAndViewsOfItsTable)
{
    LiveCompare live;
    if (!live.Load(kLivePg, u"postgresql_shop.sql"_s))
        return;
    ASSERT_TRUE(live.Exec(kPgSeed).isEmpty());
    ASSERT_TRUE(live.Exec({u"CREATE VIEW v_mail AS SELECT code, email FROM customer"_s,
                           u"CREATE VIEW v_mail_code AS SELECT code FROM v_mail"_s})
                    .isEmpty());
    live.ReadModel();
    // A change that runs before the rebuild, and one that cannot be filled.
    LiveColumn(*live.model, u"tag"_s, u"label"_s)->SetDataLength(30);
    MustColumn(*live.model, u"customer"_s, u"must"_s, u"INTEGER"_s, 1);
    // The rows come once the script is written: asked before, they name
    // the rebuild instead.
    ASSERT_TRUE(live.Exec({u"DELETE FROM customer"_s}).isEmpty());
    const TSyncRun r = SyncAndRun(live, false, true, [&] { EXPECT_TRUE(live.Exec({kPgSeed[0]}).isEmpty()); });
    ASSERT_EQ(r.outcome, TkrScriptRun::Outcome::Stopped) << r.text << '\n' << r.log.toStdString();
    const QString script = r.script.Lines.join(u'\n');
    ASSERT_TRUE(script.contains(u"DROP CONSTRAINT \"fk_orders_customer\""_s)) << r.text;
    ASSERT_TRUE(script.contains(u"DROP VIEW \"public\".\"v_mail\""_s)) << r.text;
    EXPECT_TRUE(r.log.contains(ScriptRolledBackText())) << r.log.toStdString();
    EXPECT_TRUE(r.log.contains(RebuildKeptText(u"\"public\".\"customer\""_s))) << r.log.toStdString();
    EXPECT_EQ(AskOne(live, u"SELECT COUNT(*) FROM customer"_s), u"2"_s);
    EXPECT_EQ(AskOne(live, u"SELECT COUNT(*) FROM pg_constraint WHERE conname = 'fk_orders_customer'"_s),
              u"1"_s)
        << r.log.toStdString();
    EXPECT_EQ(AskOne(live, u"SELECT COUNT(*) FROM pg_views WHERE viewname IN ('v_mail', 'v_mail_code')"_s),
              u"2"_s)
        << r.log.toStdString();
    EXPECT_EQ(AskOne(live, u"SELECT character_maximum_length FROM information_schema.columns WHERE "
                           u"table_name = 'tag' AND column_name = 'label'"_s),
              u"20"_s)
        << "the change before the rebuild is taken back too";
    const QStringList again = live.Compare(true, ddDatabase);
    EXPECT_TRUE(again.join(u'\n').contains(u"must"_s)) << again.join(u'\n').toStdString();
}

// PostgreSQL: a script with no rebuild and nothing dropped to make way is
// one transaction too: a statement the server refuses takes back the
// changes before it, by the runner and by psql alike. The rows it refuses
// come after the script was written (rows the table already holds name the
// change before the run).
TEST(SyncSafetyLive, RefusedStatementTakesBackTheChangesBeforeIt)
{
    LiveCompare live;
    if (!PgShopRead(live))
        return;
    // Widened first; then a NOT NULL the rows holding NULL refuse.
    LiveColumn(*live.model, u"tag"_s, u"label"_s)->SetDataLength(30);
    LiveColumn(*live.model, u"customer"_s, u"email"_s)->SetNotNull(true);
    ASSERT_TRUE(live.Exec({u"UPDATE customer SET email = 'someone@example.com'"_s}).isEmpty());
    ASSERT_FALSE(live.Compare(true, ddDatabase).isEmpty());
    const TkrSyncScript script = SyncScriptOf(live);
    const std::string text = script.Lines.join(u'\n').toStdString();
    // The session lines, then the transaction.
    const QStringList head = ScriptSessionHead(dtPostgreSQL);
    ASSERT_EQ(script.Lines.mid(0, head.size()), head) << text;
    ASSERT_EQ(script.Lines.value(head.size()), u"BEGIN"_s) << text;
    ASSERT_TRUE(script.PassedOver.isEmpty()) << text;
    ASSERT_TRUE(live.Exec({u"UPDATE customer SET email = NULL"_s}).isEmpty());
    EXPECT_FALSE(RunSyncScript(live, script, RunBy::Client).client.isEmpty()) << text;
    const QString length = u"SELECT character_maximum_length FROM information_schema.columns WHERE "
                           u"table_name = 'tag' AND column_name = 'label'"_s;
    EXPECT_EQ(AskOne(live, length), u"20"_s) << "psql: " << text;
    const TScriptRunResult run = RunSyncScript(live, script);
    EXPECT_NE(run.outcome, TkrScriptRun::Outcome::Finished) << text;
    EXPECT_TRUE(run.log.join(u'\n').contains(ScriptRolledBackText())) << run.log.join(u'\n').toStdString();
    EXPECT_EQ(AskOne(live, length), u"20"_s) << "runner: " << text;
}

// PostgreSQL: a view dropped to let a column's type change goes at the head
// of the script; a change the server refuses, the run stopped there, takes
// the drop back too. The row it refuses comes after the script was written.
TEST(SyncSafetyLive, RefusedTypeChangeKeepsTheViewsOverItsColumn)
{
    LiveCompare live;
    if (!live.Load(kLivePg, u"postgresql_shop.sql"_s))
        return;
    ASSERT_TRUE(live.Exec({u"INSERT INTO customer (code, name, email) VALUES ('C1', 'a', 'a@b')"_s,
                           u"CREATE VIEW v_mail AS SELECT code, email FROM customer"_s})
                    .isEmpty());
    live.ReadModel();
    // Too short for the row: the server refuses the change.
    LiveColumn(*live.model, u"customer"_s, u"email"_s)->SetDataLength(5);
    // The user stops at the error.
    const TSyncRun r = SyncAndRun(live, true, true, [&] {
        EXPECT_TRUE(live.Exec({u"UPDATE customer SET email = 'someone@example.com'"_s}).isEmpty());
    });
    ASSERT_TRUE(r.script.PassedOver.isEmpty()) << r.text;
    ASSERT_TRUE(r.script.Lines.join(u'\n').contains(u"DROP VIEW \"public\".\"v_mail\""_s)) << r.text;
    EXPECT_EQ(r.outcome, TkrScriptRun::Outcome::Stopped) << r.text;
    EXPECT_EQ(AskOne(live, u"SELECT COUNT(*) FROM pg_views WHERE viewname = 'v_mail'"_s), u"1"_s)
        << r.log.toStdString();
    EXPECT_EQ(AskOne(live, u"SELECT email FROM v_mail"_s), u"someone@example.com"_s);
}

// PostgreSQL: the rows a change would break are asked of the server while
// the script is written; a designer's check that would end that question and
// run more on its own is never sent, nor written into the script.
TEST(SyncSafetyLive, CheckEndingTheStatementIsNotSentWhileTheScriptIsWritten)
{
    LiveCompare live;
    if (!PgShopRead(live))
        return;
    LiveTable(*live.model, u"customer"_s)
        ->Rules()
        .Add(u"ck_end"_s,
             u"credit > 0)) FROM customer; SELECT pg_advisory_lock(4242); SELECT count(*) FILTER (WHERE (true"_s,
             false);
    ASSERT_FALSE(live.Compare(true, ddDatabase).isEmpty());
    const TkrSyncScript script = SyncScriptOf(live);
    const std::string text = script.Lines.join(u'\n').toStdString();
    // Nor is it written: the table's change is named instead.
    EXPECT_FALSE(script.Lines.join(u'\n').contains(u"ck_end"_s)) << text;
    EXPECT_TRUE(script.PassedOver.join(u'\n').contains(u"ck_end"_s)) << script.PassedOver.join(u'\n').toStdString();
    EXPECT_EQ(AskOne(live, u"SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND objid = 4242"_s), u"0"_s)
        << text;
}

// MySQL: DDL is no transaction there; a rebuild that fails puts back the
// keys of other tables that it dropped to make way.
TEST(SyncSafetyLive, MySQLFailedRebuildKeepsTheKeysThatReferToItsTable)
{
    LiveCompare live;
    if (!live.Load(kLiveMy, u"mysql_shop.sql"_s))
        return;
    ASSERT_TRUE(live.Exec(kMySeed).isEmpty());
    ASSERT_TRUE(live.Exec({kMyShortName}).isEmpty());
    FailingCopyBack(*live.model, u"customer"_s, u"name"_s, 3);
    const TSyncRun r =
        SyncAndRun(live, false, true, [&] { EXPECT_TRUE(live.Exec({kMyLongName}).isEmpty()); });
    ASSERT_EQ(r.outcome, TkrScriptRun::Outcome::Stopped) << r.text << '\n' << r.log.toStdString();
    ASSERT_TRUE(
        r.script.Lines.join(u'\n').contains(QRegularExpression(u"DROP FOREIGN KEY +`fk_orders_customer`"_s)))
        << r.text;
    EXPECT_EQ(AskOne(live, u"SELECT COUNT(*) FROM customer"_s), u"2"_s);
    EXPECT_EQ(AskOne(live, u"SELECT COUNT(*) FROM information_schema.referential_constraints WHERE "
                           u"constraint_schema = "_s +
                               QuoteSQLStr(live.name) + u" AND constraint_name = 'fk_orders_customer'"_s),
              u"1"_s)
        << r.log.toStdString();
    const QStringList again = live.Compare(true, ddDatabase);
    EXPECT_FALSE(again.join(u'\n').contains(u"fk_orders_customer"_s)) << again.join(u'\n').toStdString();
}

// MySQL: the rebuild script saved and run by the server's own client, which
// goes on after errors: a copy back that fails never swaps in the new table,
// so the table keeps its rows. The same script whose copy succeeds leaves
// the table rebuilt and no table of its own behind but the backup.
TEST(SyncSafetyLive, MySQLSavedRebuildRunOnAfterErrorsKeepsTheRows)
{
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "the copy back fails" : "the copy back succeeds");
        LiveCompare live;
        if (!live.Load(kLiveMy, u"mysql_shop.sql"_s))
            return;
        ASSERT_TRUE(live.Exec(kMySeed).isEmpty());
        ASSERT_TRUE(live.Exec({kMyShortName}).isEmpty());
        FailingCopyBack(*live.model, u"customer"_s, u"name"_s, fails ? 3 : 30);
        live.Compare(true, ddDatabase);
        const TkrSyncScript script = SyncScriptOf(live);
        ASSERT_TRUE(live.Exec({kMyLongName}).isEmpty());
        const QString first = RunSyncScript(live, script, RunBy::Client, {.forced = true}).client;
        live.module->ClearCache();
        EXPECT_EQ(AskOne(live, u"SELECT COUNT(*) FROM customer"_s), u"2"_s) << first.toStdString();
        const QString columns = u"SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = "_s +
                                QuoteSQLStr(live.name) +
                                u" AND table_name = 'customer' AND column_name = 'added_second'"_s;
        EXPECT_EQ(AskOne(live, columns), fails ? u"0"_s : u"1"_s) << first.toStdString();
        if (fails)
            EXPECT_EQ(AskOne(live, u"SELECT COUNT(*) FROM customer WHERE name = 'O''Brien'"_s), u"1"_s);
        EXPECT_EQ(AskOne(live, u"SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "_s +
                                   QuoteSQLStr(live.name) + u" AND table_name LIKE 'customer\\_%'"_s),
                  u"1"_s)
            << "only the backup is left: " << first.toStdString();
    }
}

// PostgreSQL: a table the rows drop never takes along, as CASCADE would,
// what the user kept: a view left ignored, a key of a table outside the
// comparison. The table stays and what holds it is named; once nothing
// does, it goes without CASCADE.
TEST(SyncSafetyLive, ADropNeverTakesAlongWhatTheUserKept)
{
    struct Case
    {
        const char *what;
        bool viewKept, outsideKey;
        QStringList named; // in the passed-over line; none: the table goes
        bool keyInScope = false;
    } cases[] = {
        // The script drops that key itself: the key's own parts name nothing.
        {"a key from a table of the comparison", false, false, {}, true},
        {"a view left ignored", true, false, {u"ビュー public.v_gone"_s}},
        {"a key from another schema", false, true, {u"外部キー other_side.refs.refs_gid_fkey"_s}},
        {"both", true, true, {u"ビュー public.v_gone"_s, u"外部キー other_side.refs.refs_gid_fkey"_s}},
        {"nothing holds it", false, false, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LiveCompare live;
        if (!live.Load(kLivePg, u"postgresql_shop.sql"_s))
            return;
        QStringList setup{u"CREATE TABLE gone (id INTEGER PRIMARY KEY)"_s,
                          u"INSERT INTO gone VALUES (1), (2)"_s,
                          u"CREATE VIEW v_gone AS SELECT id FROM gone"_s};
        if (c.keyInScope)
            setup << u"CREATE TABLE kid (gid INTEGER CONSTRAINT fk_kid_gone REFERENCES gone (id))"_s;
        if (c.outsideKey)
            setup << u"CREATE SCHEMA other_side"_s
                  << u"CREATE TABLE other_side.refs (gid INTEGER REFERENCES public.gone (id))"_s;
        ASSERT_TRUE(live.Exec(setup).isEmpty());
        live.ReadModel();
        // The model has neither: both rows offer to drop them.
        delete LiveTable(*live.model, u"gone"_s);
        delete live.model->Views().FindPName(u"v_gone"_s, false);
        live.Compare(true, ddDatabase);
        const TkrViewInstance *view = live.dbSide->Views().FindPName(u"v_gone"_s, false);
        ASSERT_TRUE(view);
        for (TkrDiffNode *n : DiffTreeOrder(*live.tree))
            if (n->Data2.Get() == view && c.viewKept)
                live.tree->SetSyncDirection(n, scNone);
        const TkrSyncScript script = SyncScriptOf(live);
        const QString text = script.Lines.join(u'\n');
        const QString passed = script.PassedOver.join(u'\n');
        EXPECT_FALSE(text.contains(u"CASCADE"_s)) << text.toStdString();
        EXPECT_EQ(text.contains(u"DROP TABLE \"public\".\"gone\""_s), c.named.isEmpty())
            << text.toStdString();
        for (const QString &name : c.named)
            EXPECT_TRUE(passed.contains(name)) << passed.toStdString();
        EXPECT_EQ(passed.contains(u"gone"_s), !c.named.isEmpty()) << passed.toStdString();
        const TScriptRunResult run = RunSyncScript(live, script, RunBy::Runner, {.stopAtError = true});
        EXPECT_EQ(run.outcome, TkrScriptRun::Outcome::Finished) << run.log.join(u'\n').toStdString();
        EXPECT_EQ(AskOne(live, u"SELECT COUNT(*) FROM pg_views WHERE viewname = 'v_gone'"_s),
                  c.viewKept ? u"1"_s : u"0"_s);
        EXPECT_EQ(AskOne(live, u"SELECT COUNT(*) FROM pg_tables WHERE tablename = 'gone'"_s),
                  c.named.isEmpty() ? u"0"_s : u"1"_s);
        if (c.outsideKey)
            EXPECT_EQ(AskOne(live, u"SELECT COUNT(*) FROM pg_constraint WHERE conname = 'refs_gid_fkey'"_s),
                      u"1"_s);
    }
}

// PostgreSQL: a view the rows drop that a view which stays reads would stop
// the whole run (a drop without CASCADE is refused). It stays, named before
// the run; dropped together, both go.
TEST(SyncSafetyLive, AViewAViewThatStaysReadsIsNotDropped)
{
    struct Case
    {
        const char *what;
        bool readerGoes;
    } cases[] = {{"the reader stays", false}, {"the reader goes too", true}};
    for (const Case &c : cases)
        for (const RunBy by : {RunBy::Runner, RunBy::Client}) {
            SCOPED_TRACE(std::string(c.what) + " (" + RunByName(by, dtPostgreSQL) + ")");
            LiveCompare live;
            if (!live.Load(kLivePg, u"postgresql_shop.sql"_s))
                return;
            ASSERT_TRUE(live.Exec({u"CREATE TABLE base (id INTEGER PRIMARY KEY)"_s, u"INSERT INTO base VALUES (1)"_s,
                                   u"CREATE VIEW v_in AS SELECT id FROM base"_s,
                                   u"CREATE VIEW v_b AS SELECT id FROM v_in"_s})
                            .isEmpty());
            const TkrSyncScript script = DropsScript(
                live, {}, c.readerGoes ? QStringList{u"v_in"_s, u"v_b"_s} : QStringList{u"v_in"_s});
            const QString text = script.Lines.join(u'\n');
            const QString passed = script.PassedOver.join(u'\n');
            EXPECT_EQ(text.contains(u"DROP VIEW \"public\".\"v_in\""_s), c.readerGoes) << text.toStdString();
            EXPECT_FALSE(text.contains(u"CASCADE"_s)) << text.toStdString();
            if (c.readerGoes) {
                EXPECT_TRUE(passed.isEmpty()) << passed.toStdString();
            } else {
                ASSERT_EQ(script.PassedOver.size(), 1) << passed.toStdString();
                EXPECT_TRUE(passed.contains(u"v_in"_s)) << passed.toStdString();
                EXPECT_TRUE(passed.contains(u"ビュー public.v_b"_s)) << passed.toStdString();
            }
            // psql stops at the first error; so does the runner here.
            ExpectRanClean(RunSyncScript(live, script, by, {.stopAtError = true}), text.toStdString());
            const QString left = c.readerGoes ? u"0"_s : u"1"_s;
            EXPECT_EQ(AskOne(live, u"SELECT COUNT(*) FROM pg_views WHERE viewname = 'v_in'"_s), left);
            EXPECT_EQ(AskOne(live, u"SELECT COUNT(*) FROM pg_views WHERE viewname = 'v_b'"_s), left);
        }
}

// PostgreSQL: drops in a chain under a view that stays (a table, the view
// over it, the view over that): dropping any of them without CASCADE is
// refused and would stop the whole run. Each stays, named; what no staying
// view reaches still goes.
TEST(SyncSafetyLive, ADropChainUnderAViewThatStaysIsKeptWhole)
{
    struct Case
    {
        const char *what;
        QStringList tablesGone, viewsGone;
        QStringList kept; // what the run must leave of those
    } cases[] = {
        {"a table under a view a staying view reads", {u"base"_s}, {u"v_in"_s}, {u"base"_s, u"v_in"_s}},
        {"three levels, a table nothing reads goes",
         {u"base"_s, u"loose"_s},
         {u"v_in"_s, u"v_mid"_s},
         {u"base"_s, u"v_in"_s, u"v_mid"_s}},
        {"the whole chain dropped", {u"base"_s, u"loose"_s}, {u"v_in"_s, u"v_mid"_s, u"v_b"_s}, {}},
    };
    for (const Case &c : cases)
        for (const RunBy by : {RunBy::Runner, RunBy::Client}) {
            SCOPED_TRACE(std::string(c.what) + " (" + RunByName(by, dtPostgreSQL) + ")");
            LiveCompare live;
            if (!live.Load(kLivePg, u"postgresql_shop.sql"_s))
                return;
            ASSERT_TRUE(live.Exec({u"CREATE TABLE base (id INTEGER PRIMARY KEY)"_s, u"INSERT INTO base VALUES (1)"_s,
                                   u"CREATE TABLE loose (id INTEGER)"_s, u"CREATE VIEW v_in AS SELECT id FROM base"_s,
                                   u"CREATE VIEW v_mid AS SELECT id FROM v_in"_s,
                                   u"CREATE VIEW v_b AS SELECT id FROM v_mid"_s})
                            .isEmpty());
            const TkrSyncScript script = DropsScript(live, c.tablesGone, c.viewsGone);
            const QString text = script.Lines.join(u'\n');
            const QString passed = script.PassedOver.join(u'\n');
            EXPECT_FALSE(text.contains(u"CASCADE"_s)) << text.toStdString();
            EXPECT_EQ(script.PassedOver.size(), c.kept.size()) << passed.toStdString() << '\n' << text.toStdString();
            for (const QString &name : c.kept) {
                EXPECT_TRUE(passed.contains(u"public."_s + name + u" ("_s)) << name.toStdString() << '\n'
                                                                          << passed.toStdString();
                EXPECT_TRUE(passed.contains(u"public.v_b"_s)) << passed.toStdString();
            }
            // psql stops at the first error; so does the runner here.
            ExpectRanClean(RunSyncScript(live, script, by, {.stopAtError = true}), text.toStdString());
            for (const QString &name : c.tablesGone + c.viewsGone)
                EXPECT_EQ(AskOne(live, u"SELECT COUNT(*) FROM pg_class WHERE relname = '%1'"_s.arg(name)),
                          c.kept.contains(name) ? u"1"_s : u"0"_s)
                    << name.toStdString() << '\n'
                    << text.toStdString();
        }
}

// A table rule of the model that the database holds as its column's check:
// the script drops the column's and adds the table's under one name, and
// the check is there after the run.
TEST(SyncSafetyLive, CheckMovedToTheTableStays)
{
    LiveCompare live;
    if (!live.Load(kLivePg, u"postgresql_shop.sql"_s))
        return;
    TkrAttribute *credit = LiveColumn(*live.model, u"customer"_s, u"credit"_s);
    ASSERT_TRUE(credit);
    const QString name = credit->RuleName();
    ASSERT_FALSE(name.isEmpty());
    credit->SetRuleName(QString());
    credit->SetRuleValue(QString());
    // Another bound, so the comparison shows the move: the same condition
    // on the table is no difference.
    LiveTable(*live.model, u"customer"_s)->Rules().Add(name, u"credit >= 1"_s, false);
    const TSyncRun r = SyncAndRun(live);
    EXPECT_EQ(r.ng, 0) << r.text << '\n' << r.log.toStdString();
    EXPECT_EQ(AskOne(live, u"SELECT COUNT(*) FROM pg_constraint WHERE conname = "_s + QuoteSQLStr(name)),
              u"1"_s)
        << r.text;
}

// Changes a server refuses by rule are written the way it accepts them.
TEST(SyncSafetyLive, ChangesTheServerRefusesByRule)
{
    {
        SCOPED_TRACE("PostgreSQL: a type a view reads");
        LiveCompare live;
        if (!live.Load(kLivePg, u"postgresql_shop.sql"_s))
            return;
        ASSERT_TRUE(live.Exec({u"CREATE VIEW v_mail AS SELECT code, email FROM customer"_s}).isEmpty());
        live.ReadModel();
        LiveColumn(*live.model, u"customer"_s, u"email"_s)->SetDataLength(200);
        const TSyncRun r = SyncAndRun(live);
        EXPECT_EQ(r.ng, 0) << r.text << '\n' << r.log.toStdString();
        EXPECT_EQ(AskOne(live, u"SELECT character_maximum_length FROM information_schema.columns WHERE "
                               u"table_name = 'v_mail' AND column_name = 'email'"_s),
                  u"200"_s);
        const QStringList again = live.Compare(true, ddDatabase);
        EXPECT_TRUE(again.isEmpty()) << again.join(u'\n').toStdString();
    }
    {
        SCOPED_TRACE("PostgreSQL: NOT NULL with a default over NULL rows");
        LiveCompare live;
        if (!live.Load(kLivePg, u"postgresql_shop.sql"_s))
            return;
        ASSERT_TRUE(live.Exec(kPgSeed).isEmpty());
        TkrAttribute *note = LiveColumn(*live.model, u"customer"_s, u"note"_s);
        note->SetNotNull(true);
        note->SetDefaultValue(u"'-'"_s);
        const TSyncRun r = SyncAndRun(live);
        EXPECT_EQ(r.ng, 0) << r.text << '\n' << r.log.toStdString();
        EXPECT_EQ(AskOne(live, u"SELECT note FROM customer WHERE code = 'C0000002'"_s), u"-"_s);
        EXPECT_EQ(AskOne(live, u"SELECT note FROM customer WHERE code = 'C0000001'"_s), u"n1"_s);
    }
    {
        SCOPED_TRACE("MariaDB: NOT NULL over NULL rows");
        LiveCompare live;
        if (!live.Load(kLiveMy, u"mysql_shop.sql"_s))
            return;
        ASSERT_TRUE(live.Exec(kMySeed).isEmpty());
        LiveColumn(*live.model, u"customer"_s, u"credit"_s)->SetNotNull(true);
        const TSyncRun r = SyncAndRun(live);
        EXPECT_EQ(r.ng, 0) << r.text << '\n' << r.log.toStdString();
        EXPECT_EQ(AskOne(live, u"SELECT credit FROM customer WHERE code = 'C0000002'"_s).toDouble(), 0.0);
        EXPECT_EQ(AskOne(live, u"SELECT credit FROM customer WHERE code = 'C0000001'"_s).toDouble(), 10.0);
    }
    for (const bool otherIndex : {false, true}) {
        SCOPED_TRACE(otherIndex ? "MariaDB: the index of a foreign key, another made for it"
                                : "MariaDB: the index of a foreign key");
        LiveCompare live;
        if (!live.Load(kLiveMy, u"mysql_shop.sql"_s))
            return;
        // The server drops the index it made for the key once another
        // serves; the model does not know that one.
        const QString indexName = u"ix_orders_cust"_s;
        ASSERT_TRUE(live.Exec({u"CREATE INDEX ix_orders_cust ON orders (customer_id)"_s}).isEmpty());
        TkrEntityInstance *orders = LiveTable(*live.model, u"orders"_s);
        ASSERT_TRUE(orders);
        if (otherIndex) {
            auto *x = new TkrIndex(orders, live.model->MaxID());
            x->SetIndexType(itNonUnique);
            x->SetName(u"ix_orders_customer"_s);
            x->SetPhysicalName(u"ix_orders_customer"_s);
            x->Columns().Add(orders->Attributes().FindPName(u"customer_id"_s, true));
            x->Columns().Add(orders->Attributes().FindPName(u"status"_s, true));
        }
        const TSyncRun r = SyncAndRun(live);
        EXPECT_EQ(r.ng, 0) << r.text << '\n' << r.log.toStdString();
        const QString left =
            AskOne(live, u"SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = "_s +
                             QuoteSQLStr(live.name) + u" AND index_name = "_s + QuoteSQLStr(indexName));
        if (otherIndex) {
            EXPECT_EQ(left, u"0"_s) << r.text;
            EXPECT_TRUE(r.script.PassedOver.isEmpty()) << r.script.PassedOver.join(u'\n').toStdString();
            const QStringList again = live.Compare(true, ddDatabase);
            EXPECT_TRUE(again.isEmpty()) << again.join(u'\n').toStdString();
        } else {
            // Kept, and said why: the run is no plain success.
            EXPECT_NE(left, u"0"_s) << r.text;
            ASSERT_EQ(r.script.PassedOver.size(), 1) << r.text;
            EXPECT_TRUE(r.script.PassedOver[0].contains(u"fk_orders_customer"_s))
                << r.script.PassedOver[0].toStdString();
        }
    }
}

// MySQL: a model read from one database, compared while logged on to
// another. The user is asked; answered so, the comparison reads the
// database logged on to, finds its change, and the script writes there.
TEST(SyncSafetyLive, MySQLComparesTheDatabaseLoggedOnTo)
{
    LiveCompare from, to;
    if (!from.Load(kLiveMy, u"mysql_shop.sql"_s) || !to.Load(kLiveMy, u"mysql_shop.sql"_s))
        return;
    ASSERT_TRUE(to.Exec({u"ALTER TABLE customer ADD COLUMN phone VARCHAR(20)"_s}).isEmpty());
    to.model = std::move(from.model);
    to.setup.Model = to.model.get();
    to.setup.ConnectionDatabase = MyCurrentDatabase(*to.module);
    ASSERT_EQ(to.setup.ConnectionDatabase, to.name);
    TkrCompareScope scope;
    for (TkrEntityInstance *e : to.model->Entities())
        scope.Entities << e;
    EXPECT_EQ(OtherModelDatabases(to.setup, scope), QStringList{from.name});
    // A user list that reads the model's own database compares it as itself;
    // one that reads only the connection's still asks.
    EXPECT_TRUE(OtherModelDatabases(to.setup, scope, {from.name}).isEmpty());
    EXPECT_EQ(OtherModelDatabases(to.setup, scope, {to.name}), QStringList{from.name});

    to.setup.SchemaStandIn = from.name;
    const QStringList diff = to.Compare(false, ddDatabase);
    EXPECT_TRUE(diff.join(u'\n').contains(u"phone"_s)) << diff.join(u'\n').toStdString();
    // The captions name the database read.
    EXPECT_TRUE(diff.join(u'\n').contains(to.name)) << diff.join(u'\n').toStdString();
    EXPECT_FALSE(diff.join(u'\n').contains(from.name + u'.')) << diff.join(u'\n').toStdString();

    // The options of the set-up name the stand-in.
    const TkrSyncOptions options = LiveSyncOptions(to.setup, to.module.get());
    const TkrSyncScript script = CreateSyncScript(*to.tree, *to.model, *to.dbSide, options);
    const QString text = script.Lines.join(u'\n');
    EXPECT_TRUE(text.contains(u"`"_s + to.name + u"`.`customer`"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"`"_s + from.name + u"`"_s)) << text.toStdString();
    ExpectRanClean(RunSyncScript(to, script), text.toStdString());
    const QStringList again = to.Compare(false, ddDatabase);
    EXPECT_TRUE(again.isEmpty()) << again.join(u'\n').toStdString();
    // The database the model names was never touched.
    EXPECT_EQ(from.Exec({u"SELECT phone FROM customer"_s}).size(), 1);
}

// MySQL with a user list of the database logged on to, the model being of
// another, answered "いいえ" (compare the model's own): the model's database
// is read in the listed one's place. Its change is found, and the script
// neither names nor drops a table of the database logged on to.
TEST(SyncSafetyLive, MySQLUserListAnsweredNoReadsTheModelsDatabase)
{
    LiveCompare from, to;
    if (!from.Load(kLiveMy, u"mysql_shop.sql"_s) || !to.Load(kLiveMy, u"mysql_shop.sql"_s))
        return;
    // Changed after the model was read from it.
    ASSERT_TRUE(from.Exec({u"ALTER TABLE customer ADD COLUMN phone VARCHAR(20)"_s}).isEmpty());
    ASSERT_TRUE(to.Exec({u"CREATE TABLE only_here (id INT PRIMARY KEY)"_s}).isEmpty());
    to.model = std::move(from.model);
    to.setup.Model = to.model.get();
    TkrCompareScope scope;
    for (TkrEntityInstance *e : to.model->Entities())
        scope.Entities << e;
    const QStringList users{to.name};
    const QStringList others = OtherModelDatabases(to.setup, scope, users);
    ASSERT_EQ(others, QStringList{from.name});
    // The other answers read what they compare with too.
    EXPECT_EQ(UserListToRead(users, to.name, others, TkrOtherDatabases::StandIn), users);
    EXPECT_EQ(UserListToRead({u"other"_s}, to.name, others, TkrOtherDatabases::StandIn),
              (QStringList{u"other"_s, to.name}));
    EXPECT_EQ(UserListToRead(users, to.name, {from.name, u"x"_s}, TkrOtherDatabases::OwnAlso),
              (QStringList{to.name, from.name, u"x"_s}));

    const QStringList read = UserListToRead(users, to.name, others, TkrOtherDatabases::OwnInstead);
    const QString rows = to.Compare(true, ddDatabase, read).join(u'\n');
    EXPECT_TRUE(rows.contains(u"phone"_s)) << rows.toStdString();
    EXPECT_FALSE(rows.contains(u"only_here"_s)) << rows.toStdString();
    EXPECT_FALSE(rows.contains(to.name)) << rows.toStdString();

    TkrSyncOptions options = LiveSyncOptions(to.setup, to.module.get());
    const TkrSyncScript script = CreateSyncScript(*to.tree, *to.model, *to.dbSide, options);
    const QString text = script.Lines.join(u'\n');
    EXPECT_FALSE(text.contains(to.name)) << text.toStdString();
    ExpectRanClean(RunSyncScript(to, script), text.toStdString());
    // The database logged on to keeps every table; the model's took the change.
    EXPECT_EQ(AskOne(to, u"SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "_s +
                             QuoteSQLStr(to.name) +
                             u" AND table_name IN ('only_here', 'customer', 'orders')"_s),
              u"3"_s);
    EXPECT_EQ(AskOne(to, u"SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = "_s +
                             QuoteSQLStr(from.name) +
                             u" AND table_name = 'customer' AND column_name = 'phone'"_s),
              u"0"_s);
    EXPECT_TRUE(to.Compare(true, ddDatabase, read).isEmpty());
}
