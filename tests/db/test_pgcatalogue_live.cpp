// The PostgreSQL catalogue module on the throw-away server: the shop fixture
// read into a model object by object, one question per catalogue kind, the
// round trip through the generated DDL, a connection killed mid-read, the
// schema list of an ordinary user and the version.

#include <QRegularExpression>

#include <gtest/gtest.h>

#include "catalogtest.h"
#include "common/krtypes.h"
#include "common/sqltext.h"
#include "db/dbmodule.h"
#include "db/dpgs.h"
#include "db/schemareader.h"
#include "forward/forwardscript.h"

using namespace Qt::StringLiterals;
using namespace cattest;

namespace {

// Reads a throw-away PostgreSQL database into a model and compares the result, as text or as
// counts, with what the shop fixture holds. SetUp creates a database, loads the fixture, connects
// the module and makes an empty model, so a test body starts just before the read. Tests then call
// ReadSchema or single Reverse methods, and two of them write the model out as DDL and run it on a
// second, empty database. Trigger reading is switched by a flag in shared program state, and the
// test hook lives in the module, so TearDown has to put both back.
class PgCatalogueTest : public ::testing::Test
{
protected:
    // The steps build on each other: the server is opened first, then the database created, filled
    // and connected to. A failed ASSERT leaves SetUp early and GoogleTest skips the test body, yet
    // TearDown still runs, so its steps must also work with a module that was never connected.
    void SetUp() override
    {
        ASSERT_TRUE(dbs.Open("KR_TEST_PG", u"QPSQL"_s)) << dbs.Failure().toStdString();
        name = dbs.Create("pg");
        const QString err = dbs.LoadPgFixture(name, u"postgresql_shop.sql"_s);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        module.Connect(dbs.ParamsFor(name));
        model = NewModel();
        DbProgramState().flgTrgReverse = true;
    }

    void TearDown() override
    {
        // The hook set by the killed-connection test captures that test's locals by reference, and
        // they are gone by the time TearDown runs. It is therefore cleared before anything else
        // touches the module.
        module.SetTestHook({});
        module.Disconnect();
        DbProgramState().flgTrgReverse = false;
    }

    QString CreateDb() { return dbs.Create("pg"); }
    void SchemaListOfAnOrdinaryUser();
    // The namespace has to be written out in the call: a plain NewModel would find this member,
    // which takes no argument.
    static std::unique_ptr<TkrModelInstance> NewModel() { return cattest::NewModel(dtPostgreSQL); }

    TkrEntityInstance *Entity(const QString &pname) const
    {
        for (TkrEntityInstance *e : model->Entities())
            if (e->PhysicalName() == pname)
                return e;
        return nullptr;
    }

    TestDatabases dbs; // before the module, so that it is dropped after the module let go
    // db and admin are only other names for members of dbs. Members are initialised in the order
    // of their declaration, so dbs has to stay above them.
    krtest::DbParams &db = dbs.db;
    TkrQtSqlSession &admin = dbs.admin;
    QString name;
    TdmPostgreSQL module;
    std::unique_ptr<TkrModelInstance> model;
};

TEST_F(PgCatalogueTest, ReadsEveryObjectOfTheFixture)
{
    // Must be set before the read. Its effect shows in the expected text below: uq_tag_code
    // appears with type=0, the number the primary keys carry, while uq_customer_code, in a table
    // that has its own key, stays at type=1.
    model->DBOption.InferPK = true;
    const TkrReadSchemaResult r = ReadSchema(module, *model, u"public"_s);
    // The one thing the model cannot hold is named.
    EXPECT_EQ(r.log, QStringList{u"category.fk_category_parent: ON DELETE SET DEFAULT はモデルに持てないため、"
                                 u"NO ACTION として読みました。"_s});
    EXPECT_EQ(r.tables, 7);
    EXPECT_EQ(r.views, 1);
    // Overloads count one by one: line_total twice, close_orders and audit_change make four.
    EXPECT_EQ(r.sources, 4);
    // In the index lines func=1 marks an index kept as text in the square brackets. The text is
    // cut so that one outer pair of parentheses completes it: "price) WHERE (active" becomes
    // "(price) WHERE (active)", and the INCLUDE list works the same way.
    const QString dump = Dump(*model);

    // Columns: serial kinds, BPCHAR, typmod arithmetic, arrays, defaults, comments.
    const QStringList expected = {
        u"TABLE customer [customer] def=顧客'の\"一覧\" engine="_s,
        u"  COL customer_id [customer_id] SERIAL(0,0) nn=1 pk=1 default= rule= rulename= def="_s,
        u"  COL code [code] CHAR(8,0) nn=1 pk=0 default= rule= rulename= def="_s,
        u"  COL name [name] VARCHAR(40,0) nn=1 pk=0 default= rule= rulename= def=氏名 '正式' \"表記\""_s,
        u"  COL note [note] VARCHAR(0,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  COL tags [tags] _INT4(0,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  COL credit [credit] NUMERIC(10,2) nn=0 pk=0 default=0 rule=(credit >= (0)::numeric) "
        u"rulename=customer_credit_check def="_s,
        u"  INDEX customer_pkey type=0 func=0 [] cols=customer_id deferrable=0"_s,
        u"  INDEX uq_customer_code type=1 func=0 [] cols=code deferrable=0"_s,
        u"  COL product_no [product_no] BIGSERIAL(0,0) nn=1 pk=1 default= rule= rulename= def="_s,
        u"  COL weight [weight] REAL(0,0)"_s,
        u"  COL rating [rating] FLOAT8(0,0)"_s,
        u"  COL small_no [small_no] SMALLINT(0,0)"_s,
        u"  COL active [active] BOOL(0,0) nn=0 pk=0 default=true"_s,
        u"  CHECK ck_product_price ((price > (0)::numeric) AND ((price)::double precision < "
        u"(weight * (1000)::double precision)))"_s,
        u"  INDEX ix_product_lower_title type=3 func=1 [lower(title)] cols= "_s,
        u"  INDEX ix_product_active type=3 func=1 [price) WHERE (active] cols=price "_s,
        u"  INDEX uk_product_title_inc type=2 func=1 [title) INCLUDE (price] cols=title "_s,
        // Columns with their order only: the columns and their flags.
        u"  INDEX ix_product_rating_desc type=3 func=0 [] cols=rating,small_no "_s,
        u"  COL status [status] VARCHAR(10,0) nn=1 pk=0 default='new'::character varying"_s,
        u"  COL qty [qty] INTEGER(0,0) nn=1 pk=0 default=1 rule=(qty > 0) rulename=order_line_qty_check"_s,
        // The key keeps its columns although a column before them was dropped.
        // The inferred key takes the unique constraint, which goes.
        u"  INDEX uq_tag_code type=0 func=0 [] cols=code deferrable=0\nREL"_s,
        u"  INDEX orders_pkey type=0 func=0 [] cols=shop_id,order_no deferrable=0"_s,
        u"  INDEX order_line_pkey type=0 func=0 [] cols=shop_id,order_no,line_no"_s,
        // Fired on insert only, whatever the name says; arguments quoted one by one.
        u"  TRIGGER audit_update CREATE TRIGGER audit_update | AFTER INSERT  | ON public.orders | FOR EACH "
        u"ROW | "
        u"EXECUTE PROCEDURE public.audit_change('orders', 'it''s')"_s,
        u"  TRIGGER trg_customer_credit CREATE TRIGGER trg_customer_credit | BEFORE UPDATE OF credit, name  "
        u"| "
        u"ON public.customer | FOR EACH ROW | WHEN (new.credit > 100::numeric) | "
        u"EXECUTE PROCEDURE public.audit_change()"_s,
        u"REL fk_orders_customer customer->orders type=1 notnulls=0 actions=1/3 key=customer_pkey "
        u"deferrable=0 pairs=customer_id->customer_id"_s,
        u"REL fk_line_orders orders->order_line type=0 notnulls=1"_s,
        u"key=orders_pkey deferrable=0 pairs=shop_id->shop_id,order_no->order_no"_s,
        u"REL fk_line_product product->order_line type=1 notnulls=0 actions=0/2 key=product_pkey"_s,
        u"REL fk_category_parent category->category type=1 notnulls=0"_s,
        u"pairs=parent_id->category_id"_s,
        u"VIEW v_order_total [v_order_total] def=受注合計"_s,
        u"cols=shop_id[shop_id|],order_no[order_no|],qty_total[qty_total|数量'合計]"_s,
        u"SOURCE line_total type=1 args=int4,numeric ret=numeric"_s,
        u"SOURCE line_total type=1 args=text ret=int4"_s,
        u"SOURCE close_orders type=0 args=int4 ret=False"_s,
        u"SOURCE audit_change type=1 args= ret=trigger"_s,
    };
    // Each entry is looked up as a piece of the whole dump, so it may stop in mid-line or run
    // across a line end. The entry for uq_tag_code does the latter: the "\nREL" after it proves
    // that no further index of that table follows. Lines of the dump that no entry mentions do not
    // fail here.
    for (const QString &line : expected)
        EXPECT_TRUE(dump.contains(line)) << "missing: " << line.toStdString() << "\n" << dump.toStdString();
    // The server's own foreign-key triggers are no user's triggers.
    EXPECT_FALSE(dump.contains(u"RI_ConstraintTrigger"_s));
    EXPECT_FALSE(dump.contains(u"CONSTRAINT TRIGGER"_s));
    // Overloads stay apart by their OIDs.
    QSet<int> oids;
    for (const TkrSource *s : model->Sources())
        oids.insert(s->OID());
    // If the two line_total functions shared an OID, the set would hold three.
    EXPECT_EQ(oids.size(), 4);
}

TEST_F(PgCatalogueTest, OneQuestionPerCatalogueKindNotPerTable)
{
    // Twenty more tables must cost no more questions than none.
    ReadSchema(module, *model, u"public"_s);
    // Taken before the CREATE TABLE statements, which go through the same module and would
    // otherwise be part of the figure.
    const qint64 few = module.StatementCount();
    // Each table brings a primary key and a unique constraint, so a question asked per table or
    // per index would raise the count by at least 20.
    for (int i = 0; i < 20; ++i)
        module.ExecSQL(u"CREATE TABLE extra_%1 (id integer primary key, v varchar(10) unique)"_s.arg(i));
    // The second count is compared with the first without subtracting anything, which relies on
    // the module counting afresh after a reconnect. Without this step the first read and the 20
    // CREATE TABLE statements would be included.
    module.Disconnect();
    module.Connect(dbs.ParamsFor(name));
    // A new model keeps the tables of the first read out of the second.
    auto again = NewModel();
    const TkrReadSchemaResult r = ReadSchema(module, *again, u"public"_s);
    // The fixture's 7 tables and the 20 new ones.
    EXPECT_EQ(r.tables, 27);
    EXPECT_EQ(module.StatementCount(), few);
    // One question per catalogue kind, rules, the schema's types and its extensions among them.
    EXPECT_LE(few, 15);
}

TEST_F(PgCatalogueTest, GeneratedDDLRunsOnAFreshDatabaseAndReadsBackEqual)
{
    ReadSchema(module, *model, u"public"_s);
    TkrForwardSelection sel = TkrForwardSelection::AllObjects(*model, true, true);
    // Set separately, so that the script holds the triggers too and the two dumps can agree on
    // them.
    sel.Triggers = true;
    QStringList script;
    MakeForwardSQL(*model, sel, script);

    const QString fresh = CreateDb();
    TkrQtSqlSession target;
    ASSERT_TRUE(target.connect(dbs.ParamsFor(fresh)));
    const QStringList failures = RunScript(target, script, GetTerminator(dtPostgreSQL));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u"\n\n").toStdString();
    target.disconnect();

    TdmPostgreSQL second;
    // A second module reads the copy, while the fixture's own module stays connected to the source
    // database.
    second.Connect(dbs.ParamsFor(fresh));
    auto back = NewModel();
    const TkrReadSchemaResult r = ReadSchema(second, *back, u"public"_s);
    second.Disconnect();
    // The fixture's ON DELETE SET DEFAULT was already turned into NO ACTION by the first read, so
    // the copy contains nothing that the model cannot hold and the second read has nothing to
    // report.
    EXPECT_TRUE(r.log.isEmpty()) << r.log.join(u'\n').toStdString();
    EXPECT_EQ(Dump(*back).toStdString(), Dump(*model).toStdString());
}

TEST_F(PgCatalogueTest, ConnectionKilledMidReadLeavesNoHalfTable)
{
    // The backend of the module's connection, ended from a second connection
    // after the first table's columns were read and before its keys.
    auto q = module.Session()->open(u"select pg_backend_pid()"_s);
    ASSERT_TRUE(q && q->next());
    const qint64 pid = q->value(0).toLongLong();
    // The result is released before the read, so that no open query hangs on the connection about
    // to be ended.
    q.reset();
    bool killed = false;
    // The stage is reported again for later tables, so the flag limits the kill to the first one.
    // The statement goes through the admin session because the module's own connection is the one
    // that dies.
    module.SetTestHook([&](const QString &stage) {
        if (stage == u"entity-columns" && !killed) {
            killed = true;
            EXPECT_TRUE(admin.execute(u"select pg_terminate_backend(?)"_s, {pid}))
                << admin.lastError().text.toStdString();
        }
    });
    try {
        ReadSchema(module, *model, u"public"_s);
        // FAIL records the failure and returns from the test; it throws nothing that the handler
        // below could catch.
        FAIL() << "the read went on over a dead connection";
    } catch (const EkrError &e) {
        // Only the first ten characters are compared, since the text is built here with an empty
        // detail and the real message may carry one.
        EXPECT_TRUE(e.message().startsWith(ConnectionLostText(QString()).left(10))) << e.what();
    }
    // Proves that the exception came after the hook had fired and not from some earlier error.
    EXPECT_TRUE(killed);
    // Zero, not one: the table whose columns had already arrived must not stay in the model
    // without its keys.
    EXPECT_EQ(model->Entities().Count(), 0);
    EXPECT_EQ(model->Views().Count(), 0);
}

TEST_F(PgCatalogueTest, MissingObjectsRaiseTheirMessagesAndCreateNothing)
{
    try {
        // The quote in the name is deliberate. Pasted unescaped into a statement it would end the
        // literal and give a syntax error instead of the "not found" message expected here.
        module.ReverseEntity(model.get(), u"public"_s, u"no_such'table"_s, 0, {});
        FAIL();
    } catch (const EkrDBError &e) {
        EXPECT_EQ(e.message(), u"public.no_such'tableが見つかりません。"_s);
    }
    try {
        module.ReverseView(model.get(), u"public"_s, u"nov"_s, 0, {});
        FAIL();
    } catch (const EkrDBError &e) {
        EXPECT_EQ(e.message(), u"ビュー情報の取得に失敗しました。( public . nov )"_s);
    }
    // Here only the type of the exception is checked, not its text.
    EXPECT_THROW(module.ReverseSource(model.get(), u"public"_s, u"f"_s, kObjTypeFunction, 0, 1), EkrDBError);
    EXPECT_EQ(model->Entities().Count(), 0);
    EXPECT_EQ(model->Views().Count(), 0);
    EXPECT_EQ(model->Sources().Count(), 0);
}

// In both of the server's readings of a back slash in a quoted literal: a
// database whose standard_conforming_strings is off lost "pgdata" from its list.
TEST_F(PgCatalogueTest, SchemaListOfAnOrdinaryUserHoldsPublicOnce)
{
    // The default setting has to come first, because the ALTER DATABASE of the second pass stays
    // in force for the rest of this database's life.
    for (const bool standard : {true, false}) {
        SCOPED_TRACE(standard);
        if (!standard) {
            module.ExecSQL(u"ALTER DATABASE "_s + name + u" SET standard_conforming_strings = off"_s);
            // A setting made with ALTER DATABASE reaches only sessions started afterwards, so the
            // module has to connect again to see it.
            module.Disconnect();
            module.Connect(dbs.ParamsFor(name));
        }
        SchemaListOfAnOrdinaryUser();
    }
}

void PgCatalogueTest::SchemaListOfAnOrdinaryUser()
{
    // Roles belong to the whole server and not to the throw-away database. The process id keeps
    // parallel runs apart, and the DROP before the CREATE removes a role left behind under the
    // same number.
    const QString user = u"kr_user_%1"_s.arg(QCoreApplication::applicationPid());
    module.ExecSQL(u"DROP ROLE IF EXISTS "_s + user);
    module.ExecSQL(u"CREATE ROLE "_s + user);
    // Three cases: a schema visible because the user owns it, one visible through a USAGE grant
    // whose name starts with "pg" but has no underscore after it, and one without any right, which
    // must not be listed.
    module.ExecSQL(u"CREATE SCHEMA owned_by_user AUTHORIZATION "_s + user);
    module.ExecSQL(u"CREATE SCHEMA pgdata"_s);
    module.ExecSQL(u"GRANT USAGE ON SCHEMA pgdata TO "_s + user);
    module.ExecSQL(u"CREATE SCHEMA hidden"_s);
    QStringList schemas;
    module.GetSchema(schemas, user);
    // Cleaning up comes before the checks, so the second pass can create the same names again. The
    // schemas go before the role, since PostgreSQL refuses to drop a role that still owns objects
    // or holds privileges.
    module.ExecSQL(u"DROP SCHEMA owned_by_user"_s);
    module.ExecSQL(u"DROP SCHEMA pgdata"_s);
    module.ExecSQL(u"DROP SCHEMA hidden"_s);
    module.ExecSQL(u"DROP ROLE "_s + user);
    // Comparing the joined list checks order and repetition as well: "public" listed twice would
    // make the strings differ.
    EXPECT_EQ(schemas.join(u',').toStdString(), "information_schema,owned_by_user,pg_catalog,pgdata,public");
    QStringList none;
    // An unknown user gives an empty list and no exception.
    module.GetSchema(none, u"no such user"_s);
    EXPECT_TRUE(none.isEmpty()) << none.join(u',').toStdString();
}

// The functions of an extension were read as plain functions: their DDL fails
// on a fresh database and then stops a later CREATE EXTENSION.
TEST_F(PgCatalogueTest, ExtensionObjectsAreLeftOutAndTheExtensionNamed)
{
    module.ExecSQL(u"CREATE EXTENSION pg_trgm SCHEMA public"_s);
    module.ExecSQL(u"CREATE EXTENSION citext SCHEMA public"_s);
    // A column of an extension's type makes the generated DDL depend on citext, although the
    // extension's own objects are left out of the model.
    module.ExecSQL(u"CREATE TABLE tagged (id int PRIMARY KEY, tag citext)"_s);
    const TkrReadSchemaResult r = ReadSchema(module, *model, u"public"_s);
    EXPECT_EQ(r.sources, 4) << "only the fixture's own routines";
    for (const TkrSource *s : model->Sources())
        EXPECT_FALSE(s->Name().contains(u"trgm"_s) || s->Name().startsWith(u"citext"_s)) << s->Name().toStdString();
    const QString log = r.log.join(u'\n');
    EXPECT_TRUE(log.contains(u"citext: 拡張機能 (バージョン"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"pg_trgm: 拡張機能 (バージョン"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"CREATE EXTENSION pg_trgm;"_s)) << log.toStdString();

    // With the named extensions made first, the DDL runs on a fresh database.
    QStringList script;
    TkrForwardSelection sel = TkrForwardSelection::AllObjects(*model, true, true);
    MakeForwardSQL(*model, sel, script);
    const QString fresh = CreateDb();
    TkrQtSqlSession target;
    ASSERT_TRUE(target.connect(dbs.ParamsFor(fresh)));
    // The extensions have to exist before the script runs, otherwise the type of the column tag is
    // unknown to the new database. Statements and terminators alternate in the list that RunScript
    // takes.
    const QStringList made = RunScript(
        target, {u"CREATE EXTENSION pg_trgm"_s, u";"_s, u"CREATE EXTENSION citext"_s, u";"_s},
        GetTerminator(dtPostgreSQL));
    EXPECT_TRUE(made.isEmpty()) << made.join(u"\n\n").toStdString();
    const QStringList failures = RunScript(target, script, GetTerminator(dtPostgreSQL));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u"\n\n").toStdString();
    target.disconnect();
}

TEST_F(PgCatalogueTest, VersionAndStatementsReachTheServerUnchanged)
{
    const int v = module.GetDBVersion(0);
    // The bounds fit PostgreSQL's numeric version form, in which 16.3 is 160003, so release 10 is
    // the oldest that passes.
    EXPECT_GE(v, 100000);
    EXPECT_LT(v, 999999);
    EXPECT_FALSE(module.bPostgresPlus());
    // Colons, ampersands and braces go through as they are.
    module.ExecSQL(u"\r\n  CREATE TABLE t_text (v varchar(40) DEFAULT ':name &x {fn now()}')  \r\n"_s);
    auto q = module.Session()->open(u"select column_default from information_schema.columns "
                                    u"where table_name = 't_text'"_s);
    ASSERT_TRUE(q && q->next());
    // Only the start is compared, because the server adds a cast to the stored default.
    EXPECT_TRUE(q->value(0).toString().startsWith(u"':name &x {fn now()}'"_s));
    q.reset();
    QStringList users;
    module.GetUsers(users);
    EXPECT_TRUE(users.contains(db.user));
}

} // namespace
