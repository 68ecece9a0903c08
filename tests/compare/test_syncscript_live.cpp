// The synchronisation on the real servers: each scenario in a database of its
// own with rows in every table. The model or the database is changed, the
// comparison taken with the model's side, the script run through the
// runner, and the comparison taken again: nothing differs, and every row the
// change does not drop is still there with its values. Then the other way:
// the database changed and its side taken into the model.

#include <gtest/gtest.h>

#include <functional>

#include "common/sqltext.h"
#include "compare/livecompare.h"
#include "compare/modelupdate.h"
#include "compare/syncscript.h"
#include "db/forwarddb.h"
#include "forward/scriptrunner.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/nameservices.h"
#include "model/view.h"

using namespace Qt::StringLiterals;
using namespace cmptest;

namespace {

// Run in list order, so customer and product come before the orders that point at them. The values
// are picked to be awkward to copy: a name outside ASCII, a doubled quote that is stored as
// O'Brien, and a NULL in the root category. Both customers have a note, so the scenario that makes
// note NOT NULL has no row that would refuse it.
const QStringList kPgRows = {
    u"INSERT INTO customer (code, name, note, credit) VALUES ('C0000001', '山田', 'n1', 10), "
    u"('C0000002', 'O''Brien', 'n2', 20)"_s,
    u"INSERT INTO product (title, price, weight, rating, small_no) VALUES ('pen', 1.5, 10, 4.5, 1), "
    u"('book', 12, 100, 3, 2)"_s,
    u"INSERT INTO orders VALUES (1, 1, 1, '2026-01-01', 'new'), (1, 2, 2, '2026-01-02', 'open')"_s,
    u"INSERT INTO order_line VALUES (1, 1, 1, 1, 2), (1, 2, 1, 2, 1)"_s,
    u"INSERT INTO category VALUES (0, NULL, 'root'), (1, 0, 'pens')"_s,
    u"INSERT INTO audit_log (table_name, action) VALUES ('x', 'I')"_s,
    u"INSERT INTO tag VALUES ('t1', 'root'), ('t2', 'pens')"_s,
};

// The MariaDB fixture has other columns, memo where PostgreSQL has note, so it needs rows of its
// own. Both memo values are filled for the same reason: that column becomes NOT NULL in one
// scenario.
const QStringList kMyRows = {
    u"INSERT INTO customer (code, name, memo, credit) VALUES ('C0000001', '山田', 'm1', 10), "
    u"('C0000002', 'O''Brien', 'm2', 20)"_s,
    u"INSERT INTO product VALUES (1, 'pen', 'b1', 1.5), (2, 'book', 'b2', 12)"_s,
    u"INSERT INTO orders VALUES (1, 1, 1, '2026-01-01', 'new'), (2, 1, 2, '2026-01-02', 'open')"_s,
    u"INSERT INTO order_line VALUES (1, 1, 1, 1, 2), (1, 2, 1, 2, 1)"_s,
    u"INSERT INTO audit_log (table_name) VALUES ('x')"_s,
};

// One change and what proves it was carried over. The fields are filled by position and trailing
// ones may be left out, so a scenario that needs setupSql has to give afterSql as well. The order
// of use differs from the order here: setupSql, dbSql, changeModel, then afterSql once the script
// has run.
struct Scenario
{
    const char *what;
    QStringList dbSql;                                     // run on the database after the model was read
    // Left as {} when the change is made by dbSql; the runner tests it before the call, since
    // calling an empty std::function throws.
    std::function<void(TkrModelInstance &)> changeModel; // or the model changed
    QStringList afterSql;                                  // must run on the database afterwards
    QStringList setupSql;                                  // run before the model is read
};

// Two views over one another, the lower one over tag.
const QStringList kViewChain = {u"CREATE VIEW v_base AS SELECT code, label FROM tag"_s,
                                u"CREATE VIEW v_top AS SELECT code FROM v_base"_s};

TkrEntityInstance *Table(TkrModelInstance &m, const QString &name)
{
    return LiveTable(m, name);
}

TkrAttribute *Column(TkrModelInstance &m, const QString &table, const QString &name)
{
    return LiveColumn(m, table, name);
}

// Adds a column to a model table under one name for both the logical and the physical side. With
// at left at -1 it stays last; otherwise at is its zero-based place, so 2 on orders makes it the
// third column.
TkrAttribute *NewColumn(TkrModelInstance &m, const QString &table, const QString &name, const QString &type,
                        int length, qsizetype at = -1)
{
    TkrEntityInstance *e = Table(m, table);
    auto *a = new TkrAttribute(e, m.MaxID());
    a->SetName(name);
    a->SetColumnName(name);
    a->SetDataType(type);
    a->SetDataLength(length);
    // Constructing the attribute with e as its owner has already put it at the end of the list, so
    // Count() - 1 is where it stands now. With 5 columns after the addition and at = 2, this moves
    // index 4 to index 2.
    if (at >= 0)
        e->Attributes().Move(e->Attributes().Count() - 1, at);
    return a;
}

// The model spells every table, column, index and key in upper case, as a
// model keeps the names its unquoted DDL folded to lower case.
void UpperNames(TkrModelInstance &m)
{
    // Call this after the other edits of a scenario: they look tables and columns up by their
    // lower case names, and whatever they add has to be spelled in upper case too.
    for (TkrEntityInstance *e : m.Entities()) {
        e->SetPhysicalName(e->PhysicalName().toUpper());
        for (TkrAttribute *a : e->Attributes())
            a->SetColumnName(a->ColumnName().toUpper());
        for (TkrIndex *x : e->Indexes()) {
            x->SetName(x->Name().toUpper());
            x->SetPhysicalName(x->PhysicalName().toUpper());
        }
    }
    for (TkrRelationInstance *r : m.Relations())
        r->SetPhysicalName(r->PhysicalName().toUpper());
}

// A query per table on both sides over the columns both have: what the
// change keeps, in a fixed order.
QStringList RowQueries(LiveCompare &live)
{
    // Call this after the change and before the script runs. The list is built once and the same
    // statements are run before and after, so they may name only what exists at both times.
    QStringList out;
    for (const TkrEntityInstance *e : live.model->Entities()) {
        // Paired as the comparison pairs them, ignoring case; named the
        // database's way.
        const TkrEntityInstance *d = live.dbSide->Entities().FindPName(e->PhysicalName(), false);
        // A table only the model has, such as the added shop, cannot be queried yet and holds no
        // rows to keep.
        if (!d)
            continue;
        QStringList cols;
        // A column only the model has, such as channel on orders, would make the query fail before
        // the script runs. A column only the database has, such as extra, is never reached by this
        // loop, so dropping it does not alter the result.
        for (const TkrAttribute *a : e->Attributes())
            if (const TkrAttribute *da = d->Attributes().FindPName(a->ColumnName(), false))
                cols << DQuoteFor(da->ColumnName(), live.type, true);
        // Sorting by every selected column makes the result independent of the order in which the
        // server stores the rows, which a rebuilt table may change. Rows that still tie are equal
        // in all that is shown, so their order does not matter.
        if (!cols.isEmpty())
            out << u"SELECT "_s + cols.join(u", "_s) + u" FROM "_s + DQuoteFor(d->PhysicalName(), live.type, true) +
                       u" ORDER BY "_s + cols.join(u", "_s);
    }
    return out;
}

// Returns one flat list: the text of each query followed by one line for each of its rows. A query
// that cannot be opened fails the test without ending it, and leaves nothing in the list.
QStringList Rows(LiveCompare &live, const QStringList &queries)
{
    QStringList out;
    for (const QString &sql : queries) {
        auto q = live.module->Session()->open(sql);
        EXPECT_TRUE(q) << sql.toStdString() << live.module->Session()->lastError().text.toStdString();
        if (!q)
            continue;
        out << sql;
        while (q->next()) {
            QStringList values;
            // NULL gets a mark of its own, so that a NULL turned into an empty string shows up as
            // a difference. The root category reads as 0 | <null> | root.
            for (int i = 0; i < q->fieldCount(); ++i)
                values << (q->isNull(i) ? u"<null>"_s : q->value(i).toString());
            out << values.join(u" | "_s);
        }
    }
    return out;
}

// Takes each scenario through a fresh LiveCompare, so none sees the changes of another. A failed
// ASSERT leaves this function and with it the scenarios still to come; a failed EXPECT is recorded
// and the scenario goes on.
void RunModelSide(const LiveServer &server, const QString &fixture, const QStringList &rows,
                  const QList<Scenario> &scenarios)
{
    for (const Scenario &c : scenarios) {
        SCOPED_TRACE(c.what);
        LiveCompare live;
        if (!live.Load(server, fixture))
            return;
        // Rows first, then the model is read again with them.
        const QStringList seeded = live.Exec(rows);
        ASSERT_TRUE(seeded.isEmpty()) << seeded.join(u'\n').toStdString();
        // What setupSql makes must be known to both sides, hence the second read of the model.
        // Without it the views would count as present in the database only, and the script would
        // drop them.
        if (!c.setupSql.isEmpty()) {
            const QStringList setup = live.Exec(c.setupSql);
            ASSERT_TRUE(setup.isEmpty()) << setup.join(u'\n').toStdString();
            live.ReadModel();
        }
        // Run after the model was read and with no further read, so the model still holds the old
        // state and the script has to bring the database back to it.
        const QStringList failures = live.Exec(c.dbSql);
        ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
        if (c.changeModel)
            c.changeModel(*live.model);
        const QStringList diff = live.Compare(true, ddDatabase);
        // Guards against a scenario that proves nothing: with no difference the script would have
        // nothing to do and the later checks would pass.
        ASSERT_FALSE(diff.isEmpty()) << "the change shows no difference";
        const QStringList queries = RowQueries(live);
        const QStringList before = Rows(live, queries);
        // Each query that opens adds its own text, so 7 queries over empty tables give 7 entries.
        // Only a larger count shows that at least one row was read, without which comparing the
        // rows later would mean little.
        ASSERT_GT(before.size(), queries.size());
        const TkrSyncScript script = SyncScriptOf(live);
        // The first differences and the whole script, attached to the later checks so that a
        // failure shows what was run.
        const std::string text = QString(diff.join(u'\n') + u"\n---\n"_s + script.Lines.join(u'\n')).toStdString();
        EXPECT_TRUE(script.PassedOver.isEmpty()) << script.PassedOver.join(u'\n').toStdString() << '\n' << text;
        ExpectRanClean(RunSyncScript(live, script), text);
        // The backups stay until the user drops them.
        EXPECT_EQ(script.BackupTable, !script.BackupTables.isEmpty());
        // The backups have to go before the next comparison, because a table only the database has
        // is itself a difference, as the "table dropped" scenario relies on.
        for (const QString &bk : script.BackupTables)
            EXPECT_TRUE(live.Exec({u"DROP TABLE "_s + bk}).isEmpty());
        const QStringList again = live.Compare(true, ddDatabase);
        EXPECT_TRUE(again.isEmpty()) << again.join(u'\n').toStdString() << '\n' << text;
        EXPECT_EQ(Rows(live, queries), before) << text;
        // Comes last because these statements may write: the customer inserted to try the serial
        // key would otherwise appear as an extra row in the check above. They test what a
        // comparison of structure cannot show, such as a key that continues or a view that can
        // still be read.
        const QStringList afterFailures = live.Exec(c.afterSql);
        EXPECT_TRUE(afterFailures.isEmpty()) << afterFailures.join(u'\n').toStdString() << '\n' << text;
    }
}

} // namespace

// Where a scenario changes the database, its label may name either the script's work or the change
// itself. "column dropped" adds extra to the database for the script to drop, while "foreign key
// dropped in the database" leaves the script to put the key back.
TEST(SyncScriptLive, PostgreSQLModelSide)
{
    const QList<Scenario> scenarios = {
        {"column added at the end", {},
         [](TkrModelInstance &m) { NewColumn(m, u"customer"_s, u"phone"_s, u"VARCHAR"_s, 20); }},
        {"column added in the middle", {},
         [](TkrModelInstance &m) { NewColumn(m, u"orders"_s, u"channel"_s, u"VARCHAR"_s, 10, 2); }},
        // The serial key goes on after the rows copied back.
        {"column added in the middle of a table with a serial key", {},
         [](TkrModelInstance &m) { NewColumn(m, u"customer"_s, u"phone"_s, u"VARCHAR"_s, 20, 1); },
         {u"INSERT INTO customer (code, name) VALUES ('C0000003', 'new')"_s}},
        {"column dropped", {u"ALTER TABLE customer ADD COLUMN extra INTEGER"_s}, {}},
        {"column widened", {}, [](TkrModelInstance &m) { Column(m, u"customer"_s, u"email"_s)->SetDataLength(200); }},
        {"columns reordered", {},
         [](TkrModelInstance &m) { Table(m, u"tag"_s)->Attributes().Move(1, 0); }},
        {"NOT NULL", {}, [](TkrModelInstance &m) { Column(m, u"customer"_s, u"note"_s)->SetNotNull(true); }},
        {"default", {},
         [](TkrModelInstance &m) { Column(m, u"orders"_s, u"status"_s)->SetDefaultValue(u"'open'"_s); }},
        {"comment", {}, [](TkrModelInstance &m) { Column(m, u"customer"_s, u"name"_s)->SetDefinition(u"氏名"_s); }},
        {"index added", {},
         [](TkrModelInstance &m) {
             // The index needs no separate step to join the table, as the constructor is given its
             // owner. Its column is the table's own attribute, found by exact name, not a copy.
             TkrEntityInstance *e = Table(m, u"orders"_s);
             auto *x = new TkrIndex(e, m.MaxID());
             x->SetIndexType(itNonUnique);
             x->SetName(u"ix_orders_on"_s);
             x->SetPhysicalName(u"ix_orders_on"_s);
             x->Columns().Add(e->Attributes().FindPName(u"ordered_on"_s, true));
         }},
        {"index dropped", {u"CREATE INDEX ix_extra ON tag (label)"_s}, {}},
        {"foreign key dropped in the database", {u"ALTER TABLE orders DROP CONSTRAINT fk_orders_customer"_s}, {}},
        {"foreign key added in the database",
         {u"ALTER TABLE category ADD CONSTRAINT uq_category_name UNIQUE (name)"_s,
          u"ALTER TABLE tag ADD CONSTRAINT fk_tag_category FOREIGN KEY (label) REFERENCES category (name)"_s},
         {}},
        {"two foreign keys on one index",
         {u"ALTER TABLE tag ADD CONSTRAINT uq_tag_label UNIQUE (label)"_s,
          u"ALTER TABLE category ADD CONSTRAINT fk_category_tag FOREIGN KEY (name) REFERENCES tag (label)"_s,
          u"ALTER TABLE customer ADD CONSTRAINT fk_customer_tag FOREIGN KEY (email) REFERENCES tag (label)"_s},
         {}},
        {"table added", {},
         [](TkrModelInstance &m) {
             // Built by hand, so the schema has to be given here as well; the MariaDB scenario
             // sets none, as a database there has no schemas inside it.
             auto *e = new TkrEntityInstance(&m, m.MaxID());
             e->SetName(u"shop"_s);
             e->SetPhysicalName(u"shop"_s);
             e->SetSchema(u"public"_s);
             auto *a = new TkrAttribute(e, m.MaxID());
             a->SetName(u"shop_id"_s);
             a->SetColumnName(u"shop_id"_s);
             a->SetDataType(u"INTEGER"_s);
             a->SetIsPrimaryKey(true);
         }},
        {"table dropped", {u"CREATE TABLE extra (id INTEGER PRIMARY KEY)"_s}, {}},
        {"view added over a new view", {},
         [](TkrModelInstance &m) {
             // The upper view is put into the model first on purpose. PostgreSQL refuses a view
             // over one that does not exist yet, so a script that kept to the model's order would
             // fail on v_top.
             for (const auto &[name, ddl] : {std::pair{u"v_top"_s, u"SELECT v_base.code FROM v_base"_s},
                                            std::pair{u"v_base"_s, u"SELECT tag.code FROM tag"_s}}) {
                 auto *v = new TkrViewInstance(&m, m.MaxID());
                 v->SetName(name);
                 v->SetPhysicalName(name);
                 v->SetSchema(u"public"_s);
                 v->SetDDL(ddl);
                 // Parses the text just set, so it has to follow SetDDL.
                 v->ParseDDL();
             }
         }},
        {"view dropped", {u"CREATE VIEW v_extra AS SELECT code FROM tag"_s}, {}},
        {"trigger dropped in the database", {u"DROP TRIGGER audit_update ON orders"_s}, {}},
        {"trigger added in the database",
         {u"CREATE TRIGGER trg_tag AFTER INSERT ON tag FOR EACH ROW EXECUTE FUNCTION audit_change()"_s}, {}},
        // The rebuilt table's views go and come back in order, the upper one
        // first out and last in, with no CASCADE.
        {"view over a view over a rebuilt table", {},
         [](TkrModelInstance &m) { NewColumn(m, u"tag"_s, u"extra"_s, u"VARCHAR"_s, 10, 1); },
         {u"SELECT code FROM v_top"_s, u"SELECT code, label FROM v_base"_s}, kViewChain},
        // CREATE OR REPLACE cannot take a column away: the view is made
        // again, and the view over it with it.
        {"view losing a column under another view", {},
         [](TkrModelInstance &m) {
             TkrViewInstance *v = nullptr;
             for (TkrViewInstance *w : m.Views())
                 if (w->PhysicalName() == u"v_base"_s)
                     v = w;
             // Inside the lambda a failed ASSERT returns from the lambda only. The runner then
             // goes on with an unchanged model and stops at its check that there is a difference.
             ASSERT_TRUE(v);
             // Only label is taken away. The view above reads code alone, so it stays valid and
             // can be made again with its text unchanged.
             v->SetDDL(u"SELECT tag.code FROM tag"_s);
             v->ParseDDL();
         },
         {u"SELECT code FROM v_top"_s, u"SELECT code FROM v_base"_s}, kViewChain},
        // The database folded these names: statements on what it holds name
        // it its way, and the table rebuilt keeps them.
        {"names in upper case in the model, column added", {},
         [](TkrModelInstance &m) {
             NewColumn(m, u"customer"_s, u"phone"_s, u"VARCHAR"_s, 20);
             Column(m, u"customer"_s, u"email"_s)->SetDataLength(200);
             // Last, so that the new phone column is in upper case too. The query afterwards uses
             // unquoted names, which PostgreSQL folds to lower case: it would fail had the script
             // created the column as a quoted "PHONE".
             UpperNames(m);
         },
         {u"SELECT phone, email FROM customer"_s}},
        {"names in upper case in the model, table rebuilt and index added", {},
         [](TkrModelInstance &m) {
             NewColumn(m, u"orders"_s, u"channel"_s, u"VARCHAR"_s, 10, 2);
             TkrEntityInstance *e = Table(m, u"orders"_s);
             // Given its lower case name here and raised by UpperNames below. The cast to regclass
             // afterwards raises an error unless a relation called ix_orders_on exists in lower
             // case.
             auto *x = new TkrIndex(e, m.MaxID());
             x->SetIndexType(itNonUnique);
             x->SetName(u"ix_orders_on"_s);
             x->SetPhysicalName(u"ix_orders_on"_s);
             x->Columns().Add(e->Attributes().FindPName(u"ordered_on"_s, true));
             UpperNames(m);
         },
         {u"SELECT channel, ordered_on FROM orders"_s,
          u"SELECT 'ix_orders_on'::regclass"_s}},
    };
    RunModelSide(kLivePg, u"postgresql_shop.sql"_s, kPgRows, scenarios);
}

// The same run with the server's own syntax, such as DROP FOREIGN KEY where PostgreSQL has DROP
// CONSTRAINT, and with the rows that fit its fixture.
TEST(SyncScriptLive, MariaDBModelSide)
{
    const QList<Scenario> scenarios = {
        {"column added at the end", {},
         [](TkrModelInstance &m) { NewColumn(m, u"customer"_s, u"phone"_s, u"VARCHAR"_s, 20); }},
        {"column added in the middle", {},
         [](TkrModelInstance &m) { NewColumn(m, u"orders"_s, u"channel"_s, u"VARCHAR"_s, 10, 2); }},
        {"column dropped", {u"ALTER TABLE customer ADD COLUMN extra INT"_s}, {}},
        {"column widened", {}, [](TkrModelInstance &m) { Column(m, u"product"_s, u"title"_s)->SetDataLength(300); }},
        {"NOT NULL", {}, [](TkrModelInstance &m) { Column(m, u"customer"_s, u"memo"_s)->SetNotNull(true); }},
        {"default", {},
         [](TkrModelInstance &m) { Column(m, u"orders"_s, u"status"_s)->SetDefaultValue(u"'open'"_s); }},
        {"comment", {}, [](TkrModelInstance &m) { Column(m, u"customer"_s, u"name"_s)->SetDefinition(u"氏名"_s); }},
        {"index dropped", {u"CREATE INDEX ix_extra ON customer (name)"_s}, {}},
        {"foreign key dropped in the database", {u"ALTER TABLE orders DROP FOREIGN KEY fk_orders_customer"_s}, {}},
        {"table added", {},
         [](TkrModelInstance &m) {
             auto *e = new TkrEntityInstance(&m, m.MaxID());
             e->SetName(u"shop"_s);
             e->SetPhysicalName(u"shop"_s);
             auto *a = new TkrAttribute(e, m.MaxID());
             a->SetName(u"shop_id"_s);
             a->SetColumnName(u"shop_id"_s);
             a->SetDataType(u"INT"_s);
             // The length the server gives an INT back.
             a->SetDataLength(11);
             a->SetIsPrimaryKey(true);
         }},
        {"table dropped", {u"CREATE TABLE extra (id INT PRIMARY KEY)"_s}, {}},
        {"view dropped", {u"CREATE VIEW v_extra AS SELECT code FROM customer"_s}, {}},
        {"trigger dropped in the database", {u"DROP TRIGGER trg_orders_ins"_s}, {}},
    };
    RunModelSide(kLiveMy, u"mysql_shop.sql"_s, kMyRows, scenarios);
}

// The database changed, its side taken into the model: nothing differs after.
TEST(SyncScriptLive, DatabaseSideIntoTheModel)
{
    // Here the change is SQL in each case, since the model is the side to be updated. The server
    // is held by pointer to the shared description, so one list can mix both servers.
    struct Case
    {
        const LiveServer *server;
        QString fixture;
        QStringList rows;
        const char *what;
        QStringList sql;
    };
    const QList<Case> cases = {
        {&kLivePg, u"postgresql_shop.sql"_s, kPgRows, "columns", {u"ALTER TABLE customer ADD COLUMN phone VARCHAR(20)"_s,
                                                                  u"ALTER TABLE customer DROP COLUMN note"_s,
                                                                  u"ALTER TABLE customer ALTER COLUMN email TYPE VARCHAR(200)"_s}},
        {&kLivePg, u"postgresql_shop.sql"_s, kPgRows, "table and view",
         {u"CREATE TABLE shop (shop_id INTEGER PRIMARY KEY, name VARCHAR(30))"_s,
          u"CREATE VIEW v_shop AS SELECT shop_id FROM shop"_s}},
        {&kLivePg, u"postgresql_shop.sql"_s, kPgRows, "index and key",
         {u"CREATE INDEX ix_extra ON tag (label)"_s, u"ALTER TABLE orders DROP CONSTRAINT fk_orders_customer"_s}},
        {&kLiveMy, u"mysql_shop.sql"_s, kMyRows, "columns", {u"ALTER TABLE customer ADD COLUMN phone VARCHAR(20)"_s,
                                                             u"ALTER TABLE customer DROP COLUMN memo"_s}},
    };
    for (const Case &c : cases) {
        // "columns" is used for both servers, so the trace needs the server's env as well to tell
        // the two apart.
        SCOPED_TRACE(std::string(c.server->env) + " " + c.what);
        LiveCompare live;
        if (!live.Load(*c.server, c.fixture))
            return;
        ASSERT_TRUE(live.Exec(c.rows).isEmpty());
        // The model is not read again after this: it has to stay as Load left it, or the changes
        // would be on both sides and the next check would find no difference.
        ASSERT_TRUE(live.Exec(c.sql).isEmpty());
        ASSERT_FALSE(live.Compare(true, ddModel).isEmpty());
        // Works on the tree and setup the comparison above was made with, so Compare has to run
        // first. The model is changed in place, which is why the same object can be compared again
        // below.
        const TkrModelUpdateResult r =
            UpdateModel(*live.tree, *live.model, LiveModelUpdateOptions(live.setup, *live.model, live.module.get()));
        EXPECT_TRUE(r.PassedOver.isEmpty()) << r.PassedOver.join(u'\n').toStdString();
        const QStringList again = live.Compare(true, ddModel);
        EXPECT_TRUE(again.isEmpty()) << again.join(u'\n').toStdString();
    }
}
