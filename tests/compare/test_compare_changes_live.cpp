// One change made on a real database after the model was read from it: the
// comparison shows exactly the rows of that change, on PostgreSQL and on
// MariaDB, each case in a database of its own.

#include <gtest/gtest.h>

#include "compare/livecompare.h"
#include "compare/viewtext.h"
#include "db/dbmodule.h"
#include "model/modelinstance.h"
#include "model/view.h"
#include "platform/dbsession_qtsql.h"

using namespace Qt::StringLiterals;
using namespace cmptest;

namespace {

// One row of the tables below: a change made on the server alone and the text the comparison must
// then give. The model keeps the state from before the change, so a wrong row means the comparison
// missed the change or reported something beside it.
struct ChangeCase
{
    // Goes into the trace of a failure, the only thing that tells which of the cases failed.
    const char *what;
    // Run as a single entry of Exec, so a change that needs several steps has to fit into one
    // statement, as the MariaDB primary key case does with MODIFY and DROP PRIMARY KEY in one
    // ALTER.
    QString sql;
    QStringList rows;      // the expected tree; <db> stands for a MariaDB schema
    // Set for an added table or view, which the model knows nothing of. A dropped one is still in
    // the model and shows without it.
    bool userList = false; // every object of the schema, not only the model's
};

// Loads the fixture afresh for each case, so no case sees another's change and their order doesn't
// matter. The function returns void because the ASSERT macros leave it by a plain return.
void RunCases(const LiveServer &server, const QString &fixture, const QList<ChangeCase> &cases)
{
    for (const ChangeCase &c : cases) {
        SCOPED_TRACE(c.what);
        LiveCompare live;
        // A failed load ends the whole run, not just this case: the cases after it would need the
        // same server.
        if (!live.Load(server, fixture))
            return;
        // There is no ReadModel after this on purpose: reading again would bring the change into
        // the model and leave nothing to compare.
        const QStringList failures = live.Exec({c.sql});
        ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
        // The database's own name stands before the MariaDB tables, so it is turned into the <db>
        // of the expected rows. The PostgreSQL rows are qualified with public instead.
        const QString rows = live.Compare(c.userList).join(u'\n').replace(live.name, u"<db>"_s);
        // Both sides are joined into one text, so an extra row, a missing one, another order or
        // another indentation fails the case.
        EXPECT_EQ(rows.toStdString(), c.rows.join(u'\n').toStdString());
    }
}

// A session that counts what it is asked and passes it on.
class CountingSession final : public TkrDbSession
{
public:
    // Takes over the inner session, which may be connected already. Nothing is counted for what it
    // did before.
    explicit CountingSession(std::unique_ptr<TkrDbSession> inner)
        : In(std::move(inner))
    {
    }
    // Connecting, disconnecting and the state queries pass through uncounted, so asking for them
    // in a check doesn't change the numbers.
    bool connect(const TkrDbConnectParams &p) override { return In->connect(p); }
    void disconnect() override { In->disconnect(); }
    bool connected() const override { return In->connected(); }
    bool execute(const QString &sql, const TkrDbParams &p = {}) override
    {
        // Counted before the call, so a statement the server refuses counts too.
        ++Statements;
        return In->execute(sql, p);
    }
    std::unique_ptr<TkrDbQuery> open(const QString &sql, const TkrDbParams &p = {}) override
    {
        ++Statements;
        return In->open(sql, p);
    }
    // Neither the preparing nor what is later run through the returned statement is counted, since
    // that object belongs to the inner session. Statements is therefore no full total when
    // prepared statements are used.
    std::unique_ptr<TkrDbStatement> prepare(const QString &sql) override { return In->prepare(sql); }
    std::unique_ptr<TkrDbQuery> callProcedure(const QString &name, const QVariantList &args) override
    {
        ++Statements;
        return In->callProcedure(name, args);
    }
    bool beginTransaction() override
    {
        ++Statements;
        // Only this method raises Transactions. A BEGIN or a SAVEPOINT sent as text through
        // execute adds to Statements alone, so savepoints within a transaction don't disturb the
        // count.
        ++Transactions;
        return In->beginTransaction();
    }
    bool commit() override
    {
        ++Statements;
        return In->commit();
    }
    bool rollback() override
    {
        ++Statements;
        return In->rollback();
    }
    // Answered by the inner session rather than worked out from the calls above, so it also holds
    // after a failed begin, commit or rollback.
    bool inTransaction() const override { return In->inTransaction(); }
    TkrDbError lastError() const override { return In->lastError(); }
    QString serverVersion() const override { return In->serverVersion(); }

    std::unique_ptr<TkrDbSession> In;
    // The tests compare Transactions; Statements only goes into the failure message.
    int Statements = 0, Transactions = 0;
};

// The rows of one table with one group.
QStringList InTable(const QString &table, const QString &group, const QStringList &rows)
{
    // Each level of the tree is indented by two spaces, and the rows go in at six. A row that
    // belongs under another brings two more of its own: "email" lands at six spaces and "  必須:
    // FALSE | TRUE" below it at eight.
    QStringList out{u"エンティティ"_s, u"  "_s + table, u"    "_s + group};
    for (const QString &r : rows)
        out << u"      "_s + r;
    return out;
}

} // namespace

// In each row the model stands left of the bar and the server right of it, so an added object has
// (存在しません) on the left and a dropped one on the right. An object on both sides is named on a line
// of its own with the differing properties below it; a primary key is listed by its name and
// columns even when one side lacks it.
TEST(CompareChangesLive, PostgreSQL)
{
    const QList<ChangeCase> cases = {
        {"column added", u"ALTER TABLE customer ADD COLUMN phone VARCHAR(20)"_s,
         InTable(u"public.customer"_s, u"属性"_s, {u"phone: (存在しません) | phone"_s})},
        {"column dropped", u"ALTER TABLE customer DROP COLUMN note"_s,
         InTable(u"public.customer"_s, u"属性"_s, {u"note: note | (存在しません)"_s})},
        {"column widened", u"ALTER TABLE customer ALTER COLUMN email TYPE VARCHAR(200)"_s,
         InTable(u"public.customer"_s, u"属性"_s, {u"email"_s, u"  データタイプ: VARCHAR(120) | VARCHAR(200)"_s})},
        {"column retyped", u"ALTER TABLE product ALTER COLUMN small_no TYPE INTEGER"_s,
         InTable(u"public.product"_s, u"属性"_s, {u"small_no"_s, u"  データタイプ: SMALLINT | INTEGER"_s})},
        {"NOT NULL set", u"ALTER TABLE customer ALTER COLUMN email SET NOT NULL"_s,
         InTable(u"public.customer"_s, u"属性"_s, {u"email"_s, u"  必須: FALSE | TRUE"_s})},
        {"default changed", u"ALTER TABLE orders ALTER COLUMN status SET DEFAULT 'open'"_s,
         InTable(u"public.orders"_s, u"属性"_s,
                 {u"status"_s, u"  デフォルト: 'new'::character varying | 'open'::character varying"_s})},
        {"comment changed", u"COMMENT ON COLUMN customer.name IS '氏名'"_s,
         InTable(u"public.customer"_s, u"属性"_s, {u"name"_s, u"  定義: 氏名 '正式' \"表記\" | 氏名"_s})},
        {"index added", u"CREATE INDEX ix_orders_date ON orders (ordered_on, status)"_s,
         InTable(u"public.orders"_s, u"インデックス"_s, {u"ix_orders_date: (存在しません) | ix_orders_date"_s})},
        {"index dropped", u"DROP INDEX ix_product_rating_desc"_s,
         InTable(u"public.product"_s, u"インデックス"_s,
                 {u"ix_product_rating_desc: ix_product_rating_desc | (存在しません)"_s})},
        // The relationship that refers to the table is no part of the change.
        {"unique key added", u"ALTER TABLE category ADD CONSTRAINT uq_category_name UNIQUE (name)"_s,
         InTable(u"public.category"_s, u"インデックス"_s, {u"uq_category_name: (存在しません) | uq_category_name"_s})},
        {"unique key dropped", u"ALTER TABLE customer DROP CONSTRAINT uq_customer_code"_s,
         InTable(u"public.customer"_s, u"インデックス"_s, {u"uq_customer_code: uq_customer_code | (存在しません)"_s})},
        {"primary key added", u"ALTER TABLE tag ADD CONSTRAINT pk_tag PRIMARY KEY (code)"_s,
         InTable(u"public.tag"_s, u"インデックス"_s,
                 {u"主キー"_s, u"  インデックス名: (存在しません) | pk_tag"_s, u"  カラム名: (存在しません) | code"_s})},
        {"primary key dropped", u"ALTER TABLE audit_log DROP CONSTRAINT audit_log_pkey"_s,
         InTable(u"public.audit_log"_s, u"インデックス"_s,
                 {u"public.audit_log_pkey"_s, u"  インデックス名: audit_log_pkey | (存在しません)"_s,
                  u"  カラム名: id | (存在しません)"_s})},
        {"foreign key added",
         u"ALTER TABLE audit_log ADD CONSTRAINT fk_audit_product FOREIGN KEY (id) REFERENCES product (product_no)"_s,
         InTable(u"public.audit_log"_s, u"リレーションシップ"_s, {u"fk_audit_product: (存在しません) | fk_audit_product"_s})},
        {"foreign key dropped", u"ALTER TABLE orders DROP CONSTRAINT fk_orders_customer"_s,
         InTable(u"public.orders"_s, u"リレーションシップ"_s,
                 {u"fk_orders_customer: fk_orders_customer | (存在しません)"_s})},
        {"view added", u"CREATE VIEW v_active AS SELECT product_no, title FROM product WHERE active"_s,
         {u"ビュー"_s, u"  public.v_active: (存在しません) | v_active"_s}, true},
        {"view dropped", u"DROP VIEW v_order_total"_s,
         {u"ビュー"_s, u"  public.v_order_total: v_order_total | (存在しません)"_s}},
        {"trigger added",
         u"CREATE TRIGGER trg_product_audit AFTER INSERT ON product FOR EACH ROW EXECUTE FUNCTION audit_change()"_s,
         InTable(u"public.product"_s, u"トリガー"_s, {u"trg_product_audit: (存在しません) | trg_product_audit"_s})},
        {"trigger dropped", u"DROP TRIGGER audit_update ON orders"_s,
         InTable(u"public.orders"_s, u"トリガー"_s, {u"audit_update: audit_update | (存在しません)"_s})},
        {"table added", u"CREATE TABLE shop (shop_id INTEGER PRIMARY KEY, name VARCHAR(30))"_s,
         {u"エンティティ"_s, u"  public.shop: (存在しません) | shop"_s}, true},
        {"table dropped", u"DROP TABLE tag"_s, {u"エンティティ"_s, u"  public.tag: tag | (存在しません)"_s}},
    };
    // The expected rows depend on this fixture's tables, names and comments, so a change to it may
    // need the rows above changed as well.
    RunCases(kLivePg, u"postgresql_shop.sql"_s, cases);
}

// MODIFY replaces a column's whole definition, so the statements repeat what must stay. The
// comment case writes NOT NULL and the default again; left out, they would be lost and show as
// further rows. Integer types appear with the display width the server reports, such as INT(11).
TEST(CompareChangesLive, MariaDB)
{
    const QList<ChangeCase> cases = {
        {"column added", u"ALTER TABLE customer ADD COLUMN phone VARCHAR(20)"_s,
         InTable(u"<db>.customer"_s, u"属性"_s, {u"phone: (存在しません) | phone"_s})},
        {"column dropped", u"ALTER TABLE customer DROP COLUMN memo"_s,
         InTable(u"<db>.customer"_s, u"属性"_s, {u"memo: memo | (存在しません)"_s})},
        {"column widened", u"ALTER TABLE product MODIFY title VARCHAR(300) NOT NULL"_s,
         InTable(u"<db>.product"_s, u"属性"_s, {u"title"_s, u"  データタイプ: VARCHAR(200) | VARCHAR(300)"_s})},
        {"column retyped", u"ALTER TABLE order_line MODIFY line_no INT NOT NULL"_s,
         InTable(u"<db>.order_line"_s, u"属性"_s, {u"line_no"_s, u"  データタイプ: SMALLINT(6) | INT(11)"_s})},
        {"NOT NULL set", u"ALTER TABLE customer MODIFY memo TEXT NOT NULL"_s,
         InTable(u"<db>.customer"_s, u"属性"_s, {u"memo"_s, u"  必須: FALSE | TRUE"_s})},
        {"default changed", u"ALTER TABLE orders ALTER COLUMN status SET DEFAULT 'open'"_s,
         InTable(u"<db>.orders"_s, u"属性"_s, {u"status"_s, u"  デフォルト: 'new' | 'open'"_s})},
        {"comment changed", u"ALTER TABLE customer MODIFY name VARCHAR(40) NOT NULL DEFAULT 'O''Brien' COMMENT '氏名'"_s,
         InTable(u"<db>.customer"_s, u"属性"_s, {u"name"_s, u"  定義: 氏名 '正式' \"表記\" | 氏名"_s})},
        {"index added", u"CREATE INDEX ix_customer_name ON customer (name)"_s,
         InTable(u"<db>.customer"_s, u"インデックス"_s, {u"ix_customer_name: (存在しません) | ix_customer_name"_s})},
        {"index dropped", u"DROP INDEX ix_orders_date ON orders"_s,
         InTable(u"<db>.orders"_s, u"インデックス"_s, {u"ix_orders_date: ix_orders_date | (存在しません)"_s})},
        {"unique key added", u"ALTER TABLE product ADD CONSTRAINT uq_product_title UNIQUE (title)"_s,
         InTable(u"<db>.product"_s, u"インデックス"_s, {u"uq_product_title: (存在しません) | uq_product_title"_s})},
        {"unique key dropped", u"ALTER TABLE customer DROP INDEX uq_customer_code"_s,
         InTable(u"<db>.customer"_s, u"インデックス"_s, {u"uq_customer_code: uq_customer_code | (存在しません)"_s})},
        // The server drops a primary key only from a column without AUTO_INCREMENT.
        {"primary key dropped", u"ALTER TABLE audit_log MODIFY id BIGINT NOT NULL, DROP PRIMARY KEY"_s,
         {u"エンティティ"_s, u"  <db>.audit_log"_s, u"    属性"_s, u"      id"_s,
          u"        デフォルト: AUTO_INCREMENT | (存在しません)"_s, u"    インデックス"_s, u"      <db>.PRIMARY"_s,
          u"        インデックス名: PRIMARY | (存在しません)"_s, u"        カラム名: id | (存在しません)"_s}},
        {"foreign key added",
         u"ALTER TABLE audit_log ADD CONSTRAINT fk_audit_product FOREIGN KEY (id) REFERENCES product (product_no)"_s,
         InTable(u"<db>.audit_log"_s, u"リレーションシップ"_s, {u"fk_audit_product: (存在しません) | fk_audit_product"_s})},
        // The index the server made for the key stays when the key goes.
        {"foreign key dropped", u"ALTER TABLE orders DROP FOREIGN KEY fk_orders_customer"_s,
         {u"エンティティ"_s, u"  <db>.orders"_s, u"    インデックス"_s,
          u"      fk_orders_customer: (存在しません) | fk_orders_customer"_s, u"    リレーションシップ"_s,
          u"      fk_orders_customer: fk_orders_customer | (存在しません)"_s}},
        {"view added", u"CREATE VIEW v_customer AS SELECT customer_id, name FROM customer"_s,
         {u"ビュー"_s, u"  <db>.v_customer: (存在しません) | v_customer"_s}, true},
        {"view dropped", u"DROP VIEW v_order_total"_s,
         {u"ビュー"_s, u"  <db>.v_order_total: v_order_total | (存在しません)"_s}},
        {"trigger added",
         u"CREATE TRIGGER trg_product_ins AFTER INSERT ON product FOR EACH ROW "
         u"INSERT INTO audit_log (table_name) VALUES ('product')"_s,
         InTable(u"<db>.product"_s, u"トリガー"_s, {u"trg_product_ins: (存在しません) | trg_product_ins"_s})},
        {"trigger dropped", u"DROP TRIGGER trg_orders_ins"_s,
         InTable(u"<db>.orders"_s, u"トリガー"_s, {u"trg_orders_ins: trg_orders_ins | (存在しません)"_s})},
        {"table added", u"CREATE TABLE shop (shop_id INT PRIMARY KEY, name VARCHAR(30))"_s,
         {u"エンティティ"_s, u"  <db>.shop: (存在しません) | shop"_s}, true},
        {"table dropped", u"DROP TABLE audit_log"_s,
         {u"エンティティ"_s, u"  <db>.audit_log: audit_log | (存在しません)"_s}},
    };
    RunCases(kLiveMy, u"mysql_shop.sql"_s, cases);
}

// MariaDB keeps a view's query in a form of its own (joins written out,
// names quoted and qualified): a model text the server would keep as the
// view it holds is the same view, one that says something else differs,
// and the scratch view the server's form is read from never stays.
TEST(CompareChangesLive, MariaDBViewTextAsTheServerKeepsIt)
{
    // Serves both as the query the server's view is made from and as the model's text. The comma
    // join and the unqualified names are what the server rewrites.
    const QString written = u"SELECT c.customer_id, o.order_no FROM customer c, orders o "
                            u"WHERE o.customer_id = c.customer_id"_s;
    // Each case sets another model text against the same server view. The first two mean the same
    // as that view, one as a bare query and one as a statement with its semicolon; the third
    // narrows the rows and must show.
    struct Case
    {
        const char *what;
        QString model; // the model's text of the view
        bool differs;
    } cases[] = {
        {"as the user wrote it", written, false},
        {"as a whole statement", u"CREATE VIEW v_pair AS "_s + written + u';', false},
        {"another condition", written + u" AND o.order_no > 1"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LiveCompare live;
        if (!live.Load(kLiveMy, u"mysql_shop.sql"_s))
            return;
        ASSERT_TRUE(live.Exec({u"CREATE VIEW v_pair AS "_s + written}).isEmpty());
        // The view was made after the load, so the model has to be read again before it can be
        // found there.
        live.ReadModel();
        TkrViewInstance *v = live.model->Views().FindPName(u"v_pair"_s, false);
        ASSERT_TRUE(v);
        // Checks the premise: if the server kept the query as written, the two keys would be equal
        // and the cases below would pass without the server's form being needed.
        ASSERT_NE(ViewTextKey(v->DDL(), dtMySQL), ViewTextKey(written, dtMySQL))
            << "the server keeps the text in a form of its own: " << v->DDL().toStdString();
        // Changes the model only; the view on the server stays as it was created above.
        v->SetDDL(c.model);
        const QStringList rows = live.Compare();
        // Looks for the view's name alone, so rows about other objects don't decide the result.
        EXPECT_EQ(rows.join(u'\n').contains(u"v_pair"_s), c.differs) << rows.join(u'\n').toStdString();
        // The backslashes make LIKE take the underscores literally rather than as any character.
        // No schema is named, so a leftover view is found in whichever schema the account can see.
        auto q = live.module->Session()->open(
            u"SELECT COUNT(*) FROM information_schema.VIEWS WHERE TABLE_NAME LIKE 'kr\\_view\\_form%'"_s);
        ASSERT_TRUE(q && q->next());
        EXPECT_EQ(q->value(0).toInt(), 0) << "no scratch view left";
    }
}

// An enum or a domain the server changed after the model was read shows
// under the table whose pre-SQL defines it, and the model takes the
// server's statement in its place.
TEST(CompareChangesLive, PostgreSQLEnumsAndDomainsShowAndTheModelTakesTheServersOnes)
{
    // No fixture is given; the types and the table are made below.
    LiveCompare live;
    if (!live.Load(kLivePg, {}))
        return;
    // The table uses both types, which ties their definitions to its pre-SQL.
    QStringList failures =
        live.Exec({u"CREATE TYPE st AS ENUM ('a', 'b')"_s, u"CREATE DOMAIN pos AS integer CHECK (VALUE > 0)"_s,
                   u"CREATE TABLE t (id integer PRIMARY KEY, s st, q pos)"_s});
    ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    live.ReadModel();
    // Both changes come after the model was read, so the server alone has them. ADD VALUE without
    // a position appends, hence 'c' in last place in the expected row.
    failures = live.Exec({u"ALTER TYPE st ADD VALUE 'c'"_s, u"ALTER DOMAIN pos SET DEFAULT 1"_s});
    ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    // pos_check is the name PostgreSQL gives the unnamed check. It stands on both sides, so only
    // DEFAULT 1 sets the two domain texts apart.
    EXPECT_EQ(live.Compare().join(u'\n').toStdString(),
              QStringList({u"エンティティ"_s, u"  public.t"_s,
                           u"    列挙型 st: CREATE TYPE st AS ENUM ('a', 'b') | CREATE TYPE st AS ENUM ('a', 'b', 'c')"_s,
                           u"    ドメイン pos: CREATE DOMAIN pos AS integer CONSTRAINT pos_check CHECK ((VALUE > 0)) | "
                           u"CREATE DOMAIN pos AS integer DEFAULT 1 CONSTRAINT pos_check CHECK ((VALUE > 0))"_s})
                  .join(u'\n')
                  .toStdString());
    // The list holds what the update passed over, so it must be empty.
    EXPECT_TRUE(UpdateModelAsUser(live).isEmpty());
    EXPECT_TRUE(live.Compare().isEmpty()) << live.Compare().join(u'\n').toStdString();
    // An empty comparison alone doesn't show which side gave way; the new value in the model's
    // pre-SQL does.
    EXPECT_TRUE(live.model->Entities().FindPName(u"t"_s, true)->PreSQL().contains(u"('a', 'b', 'c')"_s));
}

// The server's forms of the texts of many tables that differ as written are
// asked in one transaction a comparison, each table in a savepoint: one the
// server refuses leaves the others' answers as they were.
TEST(CompareChangesLive, PostgreSQLServerFormsAreAskedInOneTransactionAComparison)
{
    LiveCompare live;
    if (!live.Load(kLivePg, {}))
        return;
    // The refused table sits amid the others, with 17 tables before it and 22 after, so an error
    // that spoiled the rest of the transaction would show in the later ones.
    const int tables = 40, refused = 17;
    QStringList sql{u"CREATE DOMAIN pos AS integer CHECK (VALUE > 0)"_s};
    // Every %1 takes the same number: for 17 the table is t17 and its check ck_t17_q.
    for (int i = 0; i < tables; ++i)
        sql << u"CREATE TABLE t%1 (id integer PRIMARY KEY, q integer DEFAULT -1 CONSTRAINT ck_t%1_q "
               u"CHECK (q IN (1, 2, 3)), p pos)"_s.arg(i);
    QStringList failures = live.Exec(sql);
    ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    live.ReadModel();
    // As a designer writes them: the server keeps them in its own form.
    for (int i = 0; i < tables; ++i) {
        TkrAttribute *q = LiveColumn(*live.model, u"t%1"_s.arg(i), u"q"_s);
        ASSERT_TRUE(q);
        // The table has no column called nothing, so the server can't take that check. The other
        // spelling means the same as the server's own and must not show as a difference.
        q->SetRuleValue(i == refused ? u"q IN (1, 2, nothing)"_s : u"q in (1,2,3)"_s);
        // Set on the refused table as well: its default must still match although its check can't
        // be asked.
        q->SetDefaultValue(u"-1"_s);
    }
    // Only the check the server refuses differs: compared as written.
    const QStringList plain = live.Compare();
    // The other 39 tables are absent, and so is the default of t17. This result is also the
    // measure for the two comparisons below.
    EXPECT_EQ(plain.join(u'\n').toStdString(),
              QStringList({u"エンティティ"_s, u"  public.t17"_s, u"    属性"_s, u"      q"_s,
                           u"        制約: q IN (1, 2, nothing) | (q = ANY (ARRAY[1, 2, 3]))"_s})
                  .join(u'\n')
                  .toStdString());

    // A second module on the same database carries only the questions about the server's forms, so
    // the comparison's other reading stays out of the counts.
    std::unique_ptr<TkrDbModule> counted = cattest::NewLiveModule(dtPostgreSQL);
    auto inner = std::make_unique<TkrQtSqlSession>();
    ASSERT_TRUE(inner->connect(live.dbs.ParamsFor(live.name))) << inner->lastError().text.toStdString();
    auto session = std::make_unique<CountingSession>(std::move(inner));
    // Kept before the move empties the pointer. The module owns the session from then on, so this
    // may be used only while the module still holds it.
    CountingSession *const counter = session.get();
    counted->UseSession(std::move(session));
    // From here the comparison asks for the forms through the counted session. The helper is built
    // on a plain pointer to the module, which must outlive its use.
    live.setup.PgForms = std::make_shared<TkrPgForms>(counted.get());
    EXPECT_EQ(live.Compare(), plain);
    // One transaction per table would give a higher number, and none at all would mean the
    // questions went through another session.
    EXPECT_EQ(counter->Transactions, 1) << counter->Statements << " statements";
    EXPECT_FALSE(counter->inTransaction());
    // A second comparison asks again, in a transaction of its own.
    EXPECT_EQ(live.Compare(), plain);
    // The count runs on from the first comparison, so 2 means one more transaction, not two.
    EXPECT_EQ(counter->Transactions, 2);
    EXPECT_FALSE(counter->inTransaction());
    // The module is declared after live and is destroyed before it, so the setup lets go of the
    // helper first, while the module it points to still exists.
    live.setup.PgForms.reset();
    counted->Disconnect();
}
