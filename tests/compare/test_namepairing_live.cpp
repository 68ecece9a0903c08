// Names are identities, on the real servers: a quoted name pairs only with
// itself, an unquoted one as the server folds it. The comparison, the script
// and the model update pair alike, so a sync settles in one round, every row
// keeps its values and the model keeps its key and index columns.

#include <gtest/gtest.h>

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
#include "model/relationship.h"
#include "model/view.h"

using namespace Qt::StringLiterals;
using namespace cmptest;

namespace {

// Every row of the query as text, one line a row.
QStringList Values(LiveCompare &live, const QString &sql)
{
    QStringList out;
    auto q = live.module->Session()->open(sql);
    EXPECT_TRUE(q) << sql.toStdString() << " " << live.module->Session()->lastError().text.toStdString();
    while (q && q->next()) {
        QStringList values;
        for (int i = 0; i < q->fieldCount(); ++i)
            values << (q->isNull(i) ? u"<null>"_s : q->value(i).toString());
        out << values.join(u" | "_s);
    }
    return out;
}

// The model's side written to the database through the runner; the
// backups dropped. False after a failure the test was told of.
bool SyncToDatabase(LiveCompare &live)
{
    const TkrSyncScript script = SyncScriptOf(live);
    const std::string text = script.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(script.PassedOver.isEmpty()) << script.PassedOver.join(u'\n').toStdString() << '\n' << text;
    const TScriptRunResult run = RunSyncScript(live, script);
    const bool ok = run.Ok();
    EXPECT_TRUE(ok) << run.Said().toStdString() << '\n' << text;
    for (const QString &bk : script.BackupTables)
        EXPECT_TRUE(live.Exec({u"DROP TABLE "_s + bk}).isEmpty());
    return ok;
}

TkrIndex *IndexOf(TkrEntityInstance *e, const QString &name)
{
    for (TkrIndex *x : e->Indexes())
        if (x->PhysicalName() == name)
            return x;
    ADD_FAILURE() << name.toStdString();
    return nullptr;
}

QStringList ColumnNames(const TkrAttributeList &list)
{
    QStringList out;
    for (const TkrAttribute *a : list)
        out << a->ColumnName();
    return out;
}

} // namespace

// Two columns that differ only in letter case are two columns: the rebuild
// copies each into itself, the key values stay, and nothing differs after.
TEST(NamePairingLive, PostgreSqlColumnsDifferingInCaseRebuilt)
{
    LiveCompare live;
    if (!live.Load(kLivePg, {}))
        return;
    ASSERT_TRUE(live.Exec({u"CREATE TABLE t16 (\"ID\" integer PRIMARY KEY, \"X 1\" integer, \"Y\" varchar(10), "
                           u"\"id\" integer)"_s,
                           u"INSERT INTO t16 SELECT g, g * 10, 'y' || g, -g FROM generate_series(1, 50) g"_s})
                    .isEmpty());
    live.ReadModel();
    const QString rows = u"SELECT \"ID\", \"X 1\", \"Y\", \"id\" FROM t16 ORDER BY \"ID\""_s;
    const QStringList before = Values(live, rows);
    ASSERT_EQ(before.size(), 50);
    const QStringList same = live.Compare(true, ddDatabase);
    ASSERT_TRUE(same.isEmpty()) << same.join(u'\n').toStdString();

    LiveColumn(*live.model, u"t16"_s, u"X 1"_s)->SetDataType(u"BIGINT"_s);
    const QStringList diff = live.Compare(true, ddDatabase);
    EXPECT_FALSE(diff.join(u'\n').contains(u"位置"_s)) << diff.join(u'\n').toStdString();
    ASSERT_TRUE(SyncToDatabase(live));
    EXPECT_EQ(Values(live, rows), before);
    EXPECT_EQ(Values(live, u"SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
                           u"'t16'::regclass AND attname = 'X 1'"_s),
              QStringList{u"bigint"_s});
    const QStringList again = live.Compare(true, ddDatabase);
    EXPECT_TRUE(again.isEmpty()) << again.join(u'\n').toStdString();
}

// Names that need quotes for a blank or a leading digit keep their spelling
// through the read: the comparison finds them, a view over such a view is
// found when the table under them is made again.
TEST(NamePairingLive, PostgreSqlQuotedForBlankOrDigit)
{
    LiveCompare live;
    if (!live.Load(kLivePg, {}))
        return;
    ASSERT_TRUE(live.Exec({u"CREATE TABLE \"T 6\" (\"1 A\" integer PRIMARY KEY, b varchar(10))"_s,
                           u"INSERT INTO \"T 6\" VALUES (1, 'x'), (2, 'y')"_s,
                           u"CREATE VIEW \"V 5\" AS SELECT \"1 A\", b FROM \"T 6\""_s,
                           u"CREATE VIEW \"V 5 TOP\" AS SELECT \"1 A\" FROM \"V 5\""_s})
                    .isEmpty());
    live.ReadModel();
    for (bool userList : {false, true}) {
        SCOPED_TRACE(userList);
        const QStringList rows = live.Compare(userList, ddDatabase);
        EXPECT_TRUE(rows.isEmpty()) << rows.join(u'\n').toStdString();
    }
    // A column in the middle makes the table again, under both views.
    TkrEntityInstance *e = LiveTable(*live.model, u"T 6"_s);
    ASSERT_TRUE(e);
    auto *a = new TkrAttribute(e, live.model->MaxID());
    a->SetName(u"2 C"_s);
    a->SetColumnName(u"2 C"_s);
    a->SetDataType(u"INTEGER"_s);
    e->Attributes().Move(e->Attributes().Count() - 1, 1);
    ASSERT_FALSE(live.Compare(false, ddDatabase).isEmpty());
    ASSERT_TRUE(SyncToDatabase(live));
    EXPECT_EQ(Values(live, u"SELECT \"1 A\", b FROM \"V 5\" ORDER BY 1"_s), (QStringList{u"1 | x"_s, u"2 | y"_s}));
    EXPECT_EQ(Values(live, u"SELECT count(*) FROM \"V 5 TOP\""_s), QStringList{u"2"_s});
    EXPECT_EQ(Values(live, u"SELECT count(*) FROM pg_class WHERE relname IN ('t 6', 'v 5')"_s), QStringList{u"0"_s});
    for (bool userList : {false, true}) {
        SCOPED_TRACE(userList);
        const QStringList rows = live.Compare(userList, ddDatabase);
        EXPECT_TRUE(rows.isEmpty()) << rows.join(u'\n').toStdString();
    }
}

// A model written in capitals over a server that folded them: the model
// update takes the database's key and index columns into the model's own.
struct CapitalsCase
{
    const LiveServer *server;
    QStringList schema, change;
};

class NamePairingCapitals : public ::testing::TestWithParam<CapitalsCase>
{
};

TEST_P(NamePairingCapitals, ModelUpdateKeepsKeyAndIndexColumns)
{
    const CapitalsCase &c = GetParam();
    LiveCompare live;
    if (!live.Load(*c.server, {}))
        return;
    ASSERT_TRUE(live.Exec(c.schema).isEmpty());
    live.ReadModel();
    for (TkrEntityInstance *e : live.model->Entities()) {
        e->SetPhysicalName(e->PhysicalName().toUpper());
        for (TkrAttribute *a : e->Attributes())
            a->SetColumnName(a->ColumnName().toUpper());
        for (TkrIndex *x : e->Indexes())
            x->SetPhysicalName(x->PhysicalName().toUpper());
    }
    for (TkrRelationInstance *r : live.model->Relations())
        r->SetPhysicalName(r->PhysicalName().toUpper());
    const QStringList same = live.Compare(true, ddModel);
    ASSERT_TRUE(same.isEmpty()) << same.join(u'\n').toStdString();

    ASSERT_TRUE(live.Exec(c.change).isEmpty());
    ASSERT_FALSE(live.Compare(true, ddModel).isEmpty());
    const TkrModelUpdateResult r =
        UpdateModel(*live.tree, *live.model, LiveModelUpdateOptions(live.setup, *live.model, live.module.get()));
    EXPECT_TRUE(r.PassedOver.isEmpty()) << r.PassedOver.join(u'\n').toStdString();
    TkrEntityInstance *e = LiveTable(*live.model, u"ORDER_ITEM"_s);
    ASSERT_TRUE(e);
    ASSERT_TRUE(e->PrimaryKey());
    EXPECT_EQ(ColumnNames(e->PrimaryKey()->Columns()),
              (QStringList{u"ORDER_ID"_s, u"ITEM_NO"_s, u"CUSTOMER_ID"_s}));
    if (TkrIndex *x = IndexOf(e, u"IX_ORDER_ITEM_CUSTOMER"_s))
        EXPECT_EQ(ColumnNames(x->Columns()), (QStringList{u"CUSTOMER_ID"_s, u"QTY"_s}));
    int keyColumns = 0;
    for (const TkrAttribute *a : e->Attributes())
        keyColumns += a->IsPrimaryKey() ? 1 : 0;
    EXPECT_EQ(keyColumns, 3);
    const QStringList again = live.Compare(true, ddModel);
    EXPECT_TRUE(again.isEmpty()) << again.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Servers, NamePairingCapitals,
    ::testing::Values(
        CapitalsCase{&kLivePg,
                     {u"CREATE TABLE order_item (order_id integer NOT NULL, item_no integer NOT NULL, "
                      u"customer_id integer NOT NULL, qty integer, "
                      u"CONSTRAINT pk_order_item PRIMARY KEY (order_id, item_no))"_s,
                      u"CREATE INDEX ix_order_item_customer ON order_item (customer_id)"_s},
                     {u"ALTER TABLE order_item DROP CONSTRAINT pk_order_item"_s,
                      u"ALTER TABLE order_item ADD CONSTRAINT pk_order_item PRIMARY KEY (order_id, item_no, "
                      u"customer_id)"_s,
                      u"DROP INDEX ix_order_item_customer"_s,
                      u"CREATE INDEX ix_order_item_customer ON order_item (customer_id, qty)"_s}},
        CapitalsCase{&kLiveMy,
                     {u"CREATE TABLE ORDER_ITEM (order_id int NOT NULL, item_no int NOT NULL, "
                      u"customer_id int NOT NULL, qty int, PRIMARY KEY (order_id, item_no))"_s,
                      u"CREATE INDEX ix_order_item_customer ON ORDER_ITEM (customer_id)"_s},
                     {u"ALTER TABLE ORDER_ITEM DROP PRIMARY KEY, ADD PRIMARY KEY (order_id, item_no, customer_id)"_s,
                      u"ALTER TABLE ORDER_ITEM DROP INDEX ix_order_item_customer, "
                      u"ADD INDEX ix_order_item_customer (customer_id, qty)"_s}}));
