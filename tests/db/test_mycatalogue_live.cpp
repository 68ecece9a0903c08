// The MySQL catalogue module on the throw-away MariaDB server: the shop
// fixture read into a model, one question per catalogue kind, the round trip
// through the generated DDL, and a connection killed mid-read.

#include <gtest/gtest.h>

#include <QScopeGuard>

#include "catalogtest.h"
#include "common/sqltext.h"
#include "db/dbmodule.h"
#include "db/dmysql.h"
#include "db/schemareader.h"
#include "forward/forwardscript.h"

using namespace Qt::StringLiterals;
using namespace cattest;

namespace {

class MyCatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dbs.Open("KR_TEST_MYSQL", u"QMYSQL"_s)) << dbs.Failure().toStdString();
        name = CreateDb();
        const QString err =
            RunClient(u"mariadb"_s,
                      {u"--no-defaults"_s, u"-h"_s, db.host, u"-P"_s, QString::number(db.port), u"-u"_s,
                       db.user, u"-p"_s + db.password, name},
                      FixturePath(u"mysql_shop.sql"_s));
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        module.Connect(dbs.ParamsFor(name));
        model = NewModel();
    }

    void TearDown() override
    {
        module.SetTestHook({});
        module.Disconnect();
    }

    QString CreateDb() { return dbs.Create("my", u" CHARACTER SET utf8mb4"_s); }
    static std::unique_ptr<TkrModelInstance> NewModel() { return cattest::NewModel(dtMySQL); }

    TestDatabases dbs; // before the module, so that it is dropped after the module let go
    krtest::DbParams &db = dbs.db;
    TkrQtSqlSession &admin = dbs.admin;
    QString name;
    TdmMySQL module;
    std::unique_ptr<TkrModelInstance> model;
};

TEST_F(MyCatalogueTest, ReadsEveryObjectOfTheFixture)
{
    const TkrReadSchemaResult r = ReadSchema(module, *model, name);
    EXPECT_TRUE(r.log.isEmpty()) << r.log.join(u'\n').toStdString();
    EXPECT_EQ(r.tables, 5);
    EXPECT_EQ(r.views, 1);
    EXPECT_EQ(r.sources, 2);
    EXPECT_TRUE(module.IsMariaDB());
    const QString dump = Dump(*model, name);
    const QStringList expected = {
        u"TABLE customer [customer] def=顧客'の\"一覧\" engine=InnoDB"_s,
        u"  COL customer_id [customer_id] INT UNSIGNED(11,0) nn=1 pk=1 default=AUTO_INCREMENT"_s,
        u"  COL code [code] CHAR(8,0) nn=1"_s,
        // MariaDB quotes string defaults itself: taken as they are.
        u"  COL name [name] VARCHAR(40,0) nn=1 pk=0 default='O''Brien' rule= rulename= "
        u"def=氏名 '正式' \"表記\""_s,
        u"  COL kind [kind] ENUM(0,0) nn=1 pk=0 default='a' rule=('a','b','it''s')"_s,
        u"  COL flags [flags] SET(0,0) nn=0 pk=0 default= rule=('x','y')"_s,
        u"  COL credit [credit] DECIMAL(10,2) nn=0 pk=0 default=0.00"_s,
        u"  COL ratio [ratio] FLOAT(7,4)"_s,
        u"  COL plain_float [plain_float] FLOAT(0,0)"_s,
        // The width of a zerofill column is read from its leading digits.
        u"  COL zero_no [zero_no] INT UNSIGNED(5,0)"_s,
        u"  COL created_at [created_at] DATETIME(6,0) nn=0 pk=0 default=current_timestamp(6)"_s,
        u"  COL memo [memo] TEXT(0,0)"_s,
        u"  INDEX PRIMARY type=0 func=0 [] cols=customer_id"_s,
        u"  INDEX uq_customer_code type=1 func=0 [] cols=code"_s,
        // A text column in an index takes the prefix length.
        u"  COL body [body] TEXT(20,0)"_s,
        u"  INDEX ix_product_body type=3 func=0 [] cols=body,title"_s,
        // Key columns in key order, not in column order.
        u"  INDEX PRIMARY type=0 func=0 [] cols=shop_id,order_no deferrable=0"_s,
        u"  INDEX ix_orders_date type=3 func=0 [] cols=ordered_on,status"_s,
        u"  COL logged_at [logged_at] TIMESTAMP(3,0) nn=0 pk=0 default= "_s,
        u"  TRIGGER trg_orders_ins CREATE DEFINER="_s,
        // Triggers and routines are kept unqualified: written back, they go to
        // the database the script runs in.
        u"TRIGGER trg_orders_ins AFTER INSERT ON orders"_s,
        u"REL fk_orders_customer customer->orders type=1 notnulls=0 actions=1/3 key=PRIMARY"_s,
        u"pairs=customer_id->customer_id"_s,
        u"REL fk_line_orders orders->order_line type=0 notnulls=1 actions="_s,
        u"pairs=shop_id->shop_id,order_no->order_no"_s,
        u"REL fk_line_product product->order_line type=1 notnulls=0 actions=2/2 key=PRIMARY"_s,
        u"VIEW v_order_total [v_order_total] def= ddl=select `o`.`shop_id` AS `shop_id`"_s,
        u"cols=shop_id[shop_id|],order_no[order_no|],qty_total[qty_total|]"_s,
        u"SOURCE close_orders type=0"_s,
        u"PROCEDURE `close_orders`(IN p_shop INT)"_s,
        u"FUNCTION `line_total`"_s,
    };
    for (const QString &line : expected)
        EXPECT_TRUE(dump.contains(line)) << "missing: " << line.toStdString() << "\n" << dump.toStdString();
    // No stored text names the database it was read from.
    for (const TkrViewInstance *v : model->Views())
        EXPECT_FALSE(v->DDL().contains(name)) << v->DDL().toStdString();
    for (const TkrSource *s : model->Sources())
        EXPECT_FALSE(s->DDL().join(u' ').contains(name)) << s->DDL().join(u' ').toStdString();
    for (const TkrEntityInstance *e : model->Entities())
        for (const TkrTrigger *t : e->Triggers())
            EXPECT_FALSE(t->DDL().join(u' ').contains(name)) << t->DDL().join(u' ').toStdString();
}

TEST_F(MyCatalogueTest, OneQuestionPerCatalogueKindNotPerTable)
{
    ReadSchema(module, *model, name);
    const qint64 few = module.StatementCount();
    for (int i = 0; i < 20; ++i)
        module.ExecSQL(
            u"CREATE TABLE extra_%1 (id int primary key, v varchar(10) unique, key ix_v2 (v, id))"_s.arg(i));
    module.Disconnect();
    module.Connect(dbs.ParamsFor(name));
    auto again = NewModel();
    const TkrReadSchemaResult r = ReadSchema(module, *again, name);
    EXPECT_EQ(r.tables, 25);
    EXPECT_EQ(module.StatementCount(), few);
}

// Reading a few tables: a key to a table left out is named, never dropped unseen.
TEST_F(MyCatalogueTest, AForeignKeyToATableLeftOutIsNamed)
{
    module.ReverseEntity(model.get(), name, u"order_line"_s, 0, name);
    module.ReverseEntity(model.get(), name, u"product"_s, 0, name);
    module.TakeNotes();
    module.ReverseRelation(model.get());
    EXPECT_EQ(module.TakeNotes(),
              QStringList({u"order_line.fk_line_orders: 参照先のテーブル %1.orders がモデルにないため、"
                           u"リレーションを作りませんでした。"_s.arg(name)}));
    ASSERT_EQ(model->Relations().Count(), 1);
    EXPECT_EQ(model->Relations().GetItem(0)->PhysicalName(), u"fk_line_product"_s);
}

// Keys are joined to their rules per schema: a model of two databases gets
// the keys of both, a key across them included, schema by schema in name order.
TEST_F(MyCatalogueTest, ForeignKeysOfEverySchemaOfTheModelInSchemaOrder)
{
    const QString other = CreateDb();
    TkrQtSqlSession second;
    ASSERT_TRUE(second.connect(dbs.ParamsFor(other)));
    for (const QString &sql :
         {u"CREATE TABLE region (id int PRIMARY KEY)"_s,
          u"CREATE TABLE depot (id int PRIMARY KEY, region_id int, customer_id int unsigned, "
          u"CONSTRAINT fk_depot_region FOREIGN KEY (region_id) REFERENCES region (id) ON DELETE CASCADE, "
          u"CONSTRAINT fk_depot_customer FOREIGN KEY (customer_id) REFERENCES `%1`.customer (customer_id))"_s.arg(
              name)})
        ASSERT_TRUE(second.execute(sql)) << second.lastError().text.toStdString();
    second.disconnect();
    // The first schema's catalogue is no longer kept when the relations are read.
    EXPECT_TRUE(ReadSchema(module, *model, name, false).log.isEmpty());
    const TkrReadSchemaResult r = ReadSchema(module, *model, other);
    EXPECT_TRUE(r.log.isEmpty()) << r.log.join(u'\n').toStdString();
    // The schema each key was read from, in the order the model got them.
    QStringList from;
    for (int i = 0; i < model->Relations().Count(); ++i)
        from << (model->Relations().GetItem(i)->PhysicalName().startsWith(u"fk_depot"_s) ? other : name);
    const QStringList own(3, name), others(2, other);
    EXPECT_EQ(from, name < other ? own + others : others + own);
    const QString dump = Dump(*model, name);
    EXPECT_TRUE(dump.contains(u"REL fk_depot_customer customer->depot"_s)) << dump.toStdString();
    EXPECT_TRUE(dump.contains(u"REL fk_depot_region region->depot type=1 notnulls=0 actions=2/1 key=PRIMARY"_s))
        << dump.toStdString();
}

// An account that may only read gets no rows from the constraints' views:
// its keys, unique keys and foreign keys with their rules are read all the
// same, as the owner's account reads them.
TEST_F(MyCatalogueTest, AnAccountThatMayOnlyReadGetsTheKeysAndForeignKeys)
{
    const TkrReadSchemaResult whole = ReadSchema(module, *model, name);
    ASSERT_TRUE(whole.log.isEmpty()) << whole.log.join(u'\n').toStdString();
    const QString reader = u"kr_ro_%1"_s.arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(admin.execute(u"CREATE USER IF NOT EXISTS '%1'@'%' IDENTIFIED BY 'ro'"_s.arg(reader)))
        << admin.lastError().text.toStdString();
    ASSERT_TRUE(admin.execute(u"GRANT SELECT ON `%1`.* TO '%2'@'%'"_s.arg(name, reader)))
        << admin.lastError().text.toStdString();
    const auto drop = qScopeGuard([&] { admin.execute(u"DROP USER IF EXISTS '%1'@'%'"_s.arg(reader)); });
    TkrDbConnectParams params = dbs.ParamsFor(name);
    params.user = reader;
    params.password = u"ro"_s;
    TdmMySQL readOnly;
    readOnly.Connect(params);
    // The views answer nothing for it indeed.
    TkrQtSqlSession probe;
    ASSERT_TRUE(probe.connect(params));
    EXPECT_EQ(QueryRows(probe, u"SELECT COUNT(*) FROM information_schema.TABLE_CONSTRAINTS WHERE TABLE_SCHEMA = '%1'"_s
                                   .arg(name)),
              QStringList{u"0"_s});
    auto again = NewModel();
    ReadSchema(readOnly, *again, name);
    readOnly.Disconnect();
    auto keys = [](const QString &dump) {
        QStringList out;
        for (const QString &line : dump.split(u'\n'))
            if (line.trimmed().startsWith(u"INDEX"_s) || line.startsWith(u"REL"_s) || line.startsWith(u"pairs="_s) ||
                line.trimmed().startsWith(u"COL"_s) || line.startsWith(u"TABLE"_s))
                out << line;
        return out;
    };
    const QStringList expected = keys(Dump(*model, name));
    ASSERT_FALSE(expected.filter(u"REL "_s).isEmpty());
    EXPECT_EQ(keys(Dump(*again, name)), expected);
}

// An account that may only read sees no view's text, no trigger and no
// routine of another definer: each is named, no view is made without its
// text, and the DDL holds no view head without its query.
TEST_F(MyCatalogueTest, AnAccountThatMayOnlyReadNamesWhatItCannotRead)
{
    const QString reader = u"kr_rn_%1"_s.arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(admin.execute(u"CREATE USER IF NOT EXISTS '%1'@'%' IDENTIFIED BY 'ro'"_s.arg(reader)))
        << admin.lastError().text.toStdString();
    ASSERT_TRUE(admin.execute(u"GRANT SELECT ON `%1`.* TO '%2'@'%'"_s.arg(name, reader)))
        << admin.lastError().text.toStdString();
    const auto drop = qScopeGuard([&] { admin.execute(u"DROP USER IF EXISTS '%1'@'%'"_s.arg(reader)); });
    TkrDbConnectParams params = dbs.ParamsFor(name);
    params.user = reader;
    params.password = u"ro"_s;
    TdmMySQL readOnly;
    readOnly.Connect(params);
    auto again = NewModel();
    const TkrReadSchemaResult r = ReadSchema(readOnly, *again, name);
    readOnly.Disconnect();
    const QString log = r.log.join(u'\n');
    EXPECT_EQ(r.tables, 5) << log.toStdString();
    EXPECT_EQ(r.views, 0) << log.toStdString();
    EXPECT_TRUE(log.contains(u"v_order_total"_s) && log.contains(u"SHOW VIEW"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"orders: トリガー"_s) && log.contains(u"(TRIGGER)"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"ストアドルーチン"_s) && log.contains(u"mysql.proc"_s)) << log.toStdString();
    EXPECT_EQ(again->Views().Count(), 0);
    TkrForwardSelection sel = TkrForwardSelection::AllObjects(*again, true, true);
    QStringList script;
    MakeForwardSQL(*again, sel, script);
    EXPECT_FALSE(script.join(u'\n').contains(u"VIEW"_s)) << script.join(u'\n').toStdString();

    // The owner's account reads them all and is told of nothing.
    const TkrReadSchemaResult whole = ReadSchema(module, *model, name);
    EXPECT_TRUE(whole.log.isEmpty()) << whole.log.join(u'\n').toStdString();
    EXPECT_EQ(whole.views, 1);
}

TEST_F(MyCatalogueTest, GeneratedDDLRunsOnAFreshDatabaseAndReadsBackEqual)
{
    ReadSchema(module, *model, name);
    TkrForwardSelection sel = TkrForwardSelection::AllObjects(*model, true, true);
    sel.Triggers = true;
    QStringList script;
    MakeForwardSQL(*model, sel, script);
    const QString fresh = CreateDb();
    TkrQtSqlSession target;
    ASSERT_TRUE(target.connect(dbs.ParamsFor(fresh)));
    const QStringList failures = RunScript(target, script, GetTerminator(dtMySQL));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u"\n\n").toStdString();
    target.disconnect();

    TdmMySQL second;
    second.Connect(dbs.ParamsFor(fresh));
    auto back = NewModel();
    const TkrReadSchemaResult r = ReadSchema(second, *back, fresh);
    second.Disconnect();
    EXPECT_TRUE(r.log.isEmpty()) << r.log.join(u'\n').toStdString();
    EXPECT_EQ(Dump(*back, fresh).toStdString(), Dump(*model, name).toStdString());
}

// Every SHOW CREATE is a round trip of its own and counts as one.
TEST_F(MyCatalogueTest, ShowCreateStatementsCount)
{
    const qint64 before = module.StatementCount();
    module.ReverseSource(model.get(), name, u"close_orders"_s, kObjTypeProcedure, 0, 0);
    EXPECT_EQ(module.StatementCount(), before + 1);
    EXPECT_THROW(module.ReverseSource(model.get(), name, u"no_such"_s, kObjTypeFunction, 0, 0), EkrDBError);
    EXPECT_EQ(module.StatementCount(), before + 2);
}

TEST_F(MyCatalogueTest, ConnectionKilledMidReadLeavesNoHalfTable)
{
    auto q = module.Session()->open(u"select connection_id()"_s);
    ASSERT_TRUE(q && q->next());
    const qint64 id = q->value(0).toLongLong();
    q.reset();
    bool killed = false;
    module.SetTestHook([&](const QString &stage) {
        if (stage == u"entity-columns" && !killed) {
            killed = true;
            EXPECT_TRUE(admin.execute(u"KILL %1"_s.arg(id))) << admin.lastError().text.toStdString();
        }
    });
    EXPECT_THROW(ReadSchema(module, *model, name), EkrError);
    EXPECT_TRUE(killed);
    EXPECT_EQ(model->Entities().Count(), 0);
}

TEST_F(MyCatalogueTest, MissingObjectsRaiseTheirMessagesAndCreateNothing)
{
    try {
        module.ReverseEntity(model.get(), name, u"no_such"_s, 0, {});
        FAIL();
    } catch (const EkrDBError &e) {
        EXPECT_EQ(e.message(), name + u".no_suchが見つかりません。"_s);
    }
    EXPECT_THROW(module.ReverseView(model.get(), name, u"nov"_s, 0, {}), EkrDBError);
    try {
        module.ReverseSource(model.get(), name, u"no`proc"_s, kObjTypeProcedure, 0, 0);
        FAIL();
    } catch (const EkrDBError &e) {
        EXPECT_EQ(e.message(), u"PROCEDURE,FUNCTION情報の取得に失敗しました。( no`proc )"_s);
    }
    EXPECT_EQ(model->Entities().Count(), 0);
    EXPECT_EQ(model->Views().Count(), 0);
    EXPECT_EQ(model->Sources().Count(), 0);
    QStringList schemas;
    module.GetUsers(schemas);
    EXPECT_TRUE(schemas.contains(name));
    EXPECT_GE(module.GetDBVersion(0), 10);
}

} // namespace
