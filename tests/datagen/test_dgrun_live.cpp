// Generation runs into live PostgreSQL and MariaDB tables, each case in a
// database of its own: every row satisfies the table's constraints, the
// settings are kept, and a run that breaks off says what it committed.

#include <gtest/gtest.h>

#include "datagen/dgrun.h"
#include "db/catalogtest.h"
#include "dgtestmodel.h"

namespace {

using namespace Qt::StringLiterals;

// One server the suite runs against. The names are plain Latin-1 literals, which the fixture turns
// into QString before it builds SQL or opens a driver with them.
struct Backend
{
    const char *envName;
    const char *driver;
    TkrDatabaseType type;
    // Model type names: integer, decimal, date-time.
    const char *intType;
    const char *decimalType;
    const char *timestampType;
    // Appended as it stands to the end of each CREATE TABLE by Exec, so a non-empty value has to
    // start with a space. InnoDB supplies the transactions that the commit counts rely on, and
    // utf8mb4 has room for four-byte characters such as the emoji in the text cases.
    const char *tableOptions;
};

const Backend kBackends[] = {
    {"KR_TEST_PG", "QPSQL", dtPostgreSQL, "INTEGER", "NUMERIC", "TIMESTAMP", ""},
    {"KR_TEST_MYSQL", "QMYSQL", dtMySQL, "INT", "DECIMAL", "DATETIME", " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"},
};

// Members are destroyed in reverse order of declaration, so session goes before dbs, which made
// the database it is connected to. Keep dbs declared first.
class LiveDataGen : public ::testing::TestWithParam<Backend>
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so a test can count on an open
    // session to an existing database.
    void SetUp() override
    {
        const Backend &b = GetParam();
        ASSERT_TRUE(dbs.Open(b.envName, QString::fromLatin1(b.driver))) << dbs.Failure().toStdString();
        database = dbs.Create("dg", b.type == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
        ASSERT_TRUE(session.connect(dbs.ParamsFor(database))) << session.lastError().text.toStdString();
    }
    QString Int() const { return QString::fromLatin1(GetParam().intType); }
    QString Dec() const { return QString::fromLatin1(GetParam().decimalType); }
    QString Ts() const { return QString::fromLatin1(GetParam().timestampType); }
    // The ASSERT leaves only this function, not the test that called it: after a failed statement
    // the test goes on and its later checks fail too. Only text beginning exactly with CREATE
    // TABLE gets the table options, so triggers, inserts and SET statements pass unchanged.
    void Exec(const QString &sql)
    {
        QString text = sql;
        if (text.startsWith(u"CREATE TABLE"_s))
            text += QString::fromLatin1(GetParam().tableOptions);
        ASSERT_TRUE(session.execute(text)) << text.toStdString() << "\n" << session.lastError().text.toStdString();
    }
    // Gives the first column of the first row. A failed query is reported and yields an invalid
    // QVariant, and so does an empty result, but without a report. Since toInt() turns an invalid
    // value into 0, a check for 0 should use a query that returns a row whatever happens, such as
    // COUNT(*).
    QVariant Value(const QString &sql)
    {
        auto q = session.open(sql);
        EXPECT_TRUE(q) << sql.toStdString() << "\n" << session.lastError().text.toStdString();
        if (!q || !q->next())
            return {};
        return q->value(0);
    }
    // The hooks come by value, so the caller's set can be used for another run. The log is emptied
    // first, which means log.last() and log.contains() speak of the latest run alone. A new
    // generator with the same seed is made each time, so a repeated run draws the same values.
    TDataGenResult RunJob(TDataGenJob &job, TDataGenHooks hooks = {}, quint64 seed = 11)
    {
        log.clear();
        // Replaces whatever Log hook the caller set, as the tests read the lines from the
        // fixture's list.
        hooks.Log = [this](const QString &line) { log << line; };
        TkrDgRandom random(seed);
        return RunDataGen(session, job, hooks, random);
    }
    std::string Log() const { return log.join(u'\n').toStdString(); }

    cattest::TestDatabases dbs;
    QString database;
    TkrQtSqlSession session;
    QStringList log;
};

// Answers the first refused row with Yes and "以降のエラーを無視する"
// ticked, counting the questions.
TDataGenHooks IgnoreFurther(int &asks)
{
    // The counter is captured by reference, so it must outlive the hooks. It is not reset here: a
    // test that uses one counter for several runs sets it back to 0 itself.
    TDataGenHooks hooks;
    hooks.AskContinue = [&asks](const QString &, bool &further) {
        ++asks;
        further = true;
        return true;
    };
    return hooks;
}

// The shop's customers: every column kind the generator classifies.
struct Shop
{
    // The builders start out empty and are filled in the body, after m has been constructed,
    // because their tables are created inside m.
    explicit Shop(TkrDatabaseType type, const QString &i, const QString &d, const QString &ts)
        : m(type)
    {
        customer = m.Table(u"customer"_s)
                       .Col(u"id"_s, i).Key()
                       .Col(u"rank"_s, u"CHAR"_s, 1).NotNull()
                       .Col(u"name"_s, u"VARCHAR"_s, 12).NotNull()
                       .Col(u"credit"_s, d, 7, 2).NotNull()
                       .Col(u"born"_s, u"DATE"_s).NotNull()
                       .Col(u"seen"_s, ts)
                       .Col(u"note"_s, u"VARCHAR"_s, 20)
                       .Col(u"code"_s, u"VARCHAR"_s, 8).NotNull();
        // Rank's allowed values come from the model here and from a CHECK in the database. The
        // first test expects ClassifyColumns to answer this code set with stIn.
        dgt::CodeSet(m, customer.Attr(u"rank"_s), {u"A"_s, u"B"_s, u"C"_s});
        // The model lists the order's columns in another order than the table.
        order = m.Table(u"orders"_s)
                    .Col(u"qty"_s, i).NotNull()
                    .Col(u"customer_id"_s, i).NotNull()
                    .Col(u"id"_s, i).Key();
    }
    ddlt::TestModel m;
    ddlt::EntityBuilder customer{nullptr};
    ddlt::EntityBuilder order{nullptr};
};

// How the texts of a batch reach the server.
struct TextCase
{
    const char *name;
    bool fixed;       // a column takes a fixed expression
    bool noBackslash; // MariaDB: NO_BACKSLASH_ESCAPES
};
const TextCase kTextCases[] = {{"plain", false, false}, {"fixed", true, false}, {"no backslash escapes", false, true}};

// The columns numbered from 1, one by one.
void Numbered(dgt::Gen &g, const QStringList &columns)
{
    for (const QString &c : columns) {
        g.Col(c).SetType = stSeqNum;
        g.Col(c).NumFrom = 1;
        g.Col(c).Marume = 1;
    }
}

// The shop's orders with every column numbered from 1.
TDataGenJob NumberedOrders(Shop &shop, int count)
{
    dgt::Gen o(shop.m, shop.order);
    o.settings.Count = count;
    Numbered(o, {u"id"_s, u"customer_id"_s, u"qty"_s});
    return TDataGenJob{o.table, o.settings};
}

// The constraints do much of the checking: a value outside a CHECK, a repeated code or a NULL in
// the wrong place would be a refused row, and the run would no longer be Clean().
TEST_P(LiveDataGen, FillsParentAndChildWithinTheirSettings)
{
    Exec(u"CREATE TABLE customer (id %1 PRIMARY KEY, rank CHAR(1) NOT NULL CHECK (rank IN ('A','B','C')), "
         "name VARCHAR(12) NOT NULL, credit %2(7,2) NOT NULL CHECK (credit BETWEEN -50 AND 5000), born DATE NOT NULL, "
         "seen %3 NULL, note VARCHAR(20) NULL, code VARCHAR(8) NOT NULL UNIQUE)"_s.arg(Int(), Dec(), Ts()));
    Exec(u"CREATE TABLE orders (id %1 PRIMARY KEY, customer_id %1 NOT NULL REFERENCES customer(id), qty %1 NOT NULL "
         "CHECK (qty BETWEEN 1 AND 5))"_s.arg(Int()));
    Shop shop(GetParam().type, Int(), Dec(), Ts());
    dgt::Gen g(shop.m, shop.customer);
    // A fixed date is passed in, so the outcome does not hang on the day the test is run.
    ClassifyColumns(g.settings, g.table, nullptr, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    EXPECT_EQ(g.Col(u"id"_s).SetType, stSeqNum);
    EXPECT_EQ(g.Col(u"rank"_s).SetType, stIn);
    g.settings.Count = 10000;
    g.Col(u"name"_s).StrType = 2;
    g.Col(u"credit"_s).NumFrom = -50;
    g.Col(u"credit"_s).NumTo = 5000;
    // Both ends count as part of the range. It spans 31 + 28 = 59 days, so 10000 rows give about
    // 170 for each day, and the checks below can expect the first and the last day themselves as
    // MIN and MAX.
    g.Col(u"born"_s).DateFrom = QDateTime(QDate(1990, 1, 1), QTime(0, 0));
    g.Col(u"born"_s).DateTo = QDateTime(QDate(1990, 2, 28), QTime(0, 0));
    TColParams &seen = g.Col(u"seen"_s);
    seen.SetType = stRandDate;
    seen.DateFrom = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    seen.DateTo = QDateTime(QDate(2024, 12, 31), QTime(0, 0));
    // NullPar is a percentage. 30 on 10000 rows should give about 3000 NULLs, which the check
    // divides by 100 to get back to 30.
    seen.NullPar = 30;
    g.Col(u"note"_s).NullPar = 40;
    g.Col(u"note"_s).StrType = 5;
    TColParams &code = g.Col(u"code"_s);
    code.SetType = stSeqNum;
    code.NumFrom = 1;
    code.Marume = 1;
    // StrFull fills the number with zeros up to the column's width: the prefix C and seven digits
    // make the eight characters of C0000001. The equal width also lets MIN(code), which compares
    // text, find the lowest number.
    code.StrFull = true;
    code.FlgPrefix = true;
    code.StrPrefix = u"C"_s;
    ASSERT_FALSE(CheckSettings(g.settings, g.table, false).isRefused())
        << CheckSettings(g.settings, g.table, false).Message.toStdString();
    TDataGenJob job{g.table, g.settings};
    TDataGenResult r = RunJob(job);
    ASSERT_TRUE(r.Clean()) << Log();
    EXPECT_EQ(r.Committed, 10000);
    EXPECT_EQ(log.last(), u"データ作成処理が終了しました。"_s);
    // A commit line carries the running total, not the size of the latest commit: the first says
    // 50 and the last says 10000.
    EXPECT_TRUE(log.contains(u"50 件のデータを確定"_s));
    EXPECT_TRUE(log.contains(u"10000 件のデータを確定"_s));

    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM customer"_s).toInt(), 10000);
    EXPECT_EQ(Value(u"SELECT COUNT(DISTINCT rank) FROM customer"_s).toInt(), 3);
    EXPECT_EQ(Value(u"SELECT MIN(id) FROM customer"_s).toInt(), 1);
    EXPECT_EQ(Value(u"SELECT MAX(id) FROM customer"_s).toInt(), 10000);
    EXPECT_EQ(Value(u"SELECT MIN(code) FROM customer"_s).toString(), u"C0000001"_s);
    // LENGTH counts characters on PostgreSQL but bytes on MariaDB, where this check is therefore
    // the stricter one.
    EXPECT_LE(Value(u"SELECT MAX(LENGTH(name)) FROM customer"_s).toInt(), 12);
    EXPECT_GE(Value(u"SELECT MIN(credit) FROM customer"_s).toDouble(), -50);
    EXPECT_LE(Value(u"SELECT MAX(credit) FROM customer"_s).toDouble(), 5000);
    EXPECT_EQ(Value(u"SELECT MIN(born) FROM customer"_s).toDate(), QDate(1990, 1, 1));
    EXPECT_EQ(Value(u"SELECT MAX(born) FROM customer"_s).toDate(), QDate(1990, 2, 28));
    // One standard deviation is about 0.5 percentage points for 10000 rows, so a tolerance of 2 is
    // roughly four of them.
    EXPECT_NEAR(Value(u"SELECT COUNT(*) FROM customer WHERE seen IS NULL"_s).toInt() / 100.0, 30, 2);
    EXPECT_NEAR(Value(u"SELECT COUNT(*) FROM customer WHERE note IS NULL"_s).toInt() / 100.0, 40, 2);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM customer WHERE note IS NOT NULL AND note NOT LIKE '%@%'"_s).toInt(), 0);
    EXPECT_GE(Value(u"SELECT MIN(seen) FROM customer"_s).toDateTime(), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));

    // The orders take their customer from the customers' rows.
    dgt::Gen o(shop.m, shop.order);
    o.settings.Count = 3000;
    o.Col(u"id"_s).SetType = stSeqNum;
    o.Col(u"id"_s).NumFrom = 1;
    o.Col(u"id"_s).Marume = 1;
    // A link column draws from the values that LinkColumn holds in the database, so the customers
    // must have been generated and committed before this run.
    o.Col(u"customer_id"_s).SetType = stLink;
    o.Col(u"customer_id"_s).LinkTable = shop.customer;
    o.Col(u"customer_id"_s).LinkColumn = shop.customer.Attr(u"id"_s);
    o.Col(u"qty"_s).SetType = stRandNum;
    o.Col(u"qty"_s).NumFrom = 1;
    o.Col(u"qty"_s).NumTo = 5;
    TDataGenJob orders{o.table, o.settings};
    r = RunJob(orders);
    ASSERT_TRUE(r.Clean()) << Log();
    // The join drops an order whose customer does not exist. A count of 3000 therefore proves
    // every link, whether or not the server enforces a REFERENCES written beside the column.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM orders o JOIN customer c ON c.id = o.customer_id"_s).toInt(), 3000);
    EXPECT_EQ(Value(u"SELECT COUNT(DISTINCT qty) FROM orders"_s).toInt(), 5);
}

TEST_P(LiveDataGen, ParentRunTakesParentValuesByColumnName)
{
    // The parent's table order differs from the model's attribute order.
    Exec(u"CREATE TABLE customer (code VARCHAR(8) NOT NULL, id %1 PRIMARY KEY, rank CHAR(1), name VARCHAR(12), "
         "credit %2(7,2), born DATE, seen %3, note VARCHAR(20))"_s.arg(Int(), Dec(), Ts()));
    // The key pairs customer_id with id, so the same id may occur under different customers.
    Exec(u"CREATE TABLE orders (id %1 NOT NULL, customer_id %1 NOT NULL REFERENCES customer(id), qty %1 NOT NULL, "
         "PRIMARY KEY (customer_id, id))"_s.arg(Int()));
    // The ids run 10, 20 up to 400 and the codes X1 to X40, so neither a row's position nor the
    // table's first column can pass for an id. Reading the parent row by position would take X1
    // where the model has id.
    for (int c = 1; c <= 40; ++c)
        Exec(u"INSERT INTO customer (code, id) VALUES ('X%1', %2)"_s.arg(c).arg(c * 10));
    Shop shop(GetParam().type, Int(), Dec(), Ts());
    dgt::Gen o(shop.m, shop.order);
    // In this mode the number of rows follows from the parents: each of the 40 customers gets
    // between CountFrom and CountTo orders. The total is drawn, so the test compares it with
    // r.Committed and not with a constant.
    o.settings.Mode = TDgMode::Master;
    o.settings.CountFrom = 1;
    o.settings.CountTo = 3;
    o.Col(u"customer_id"_s).SetType = stMaster;
    o.Col(u"customer_id"_s).LinkTable = shop.customer;
    o.Col(u"customer_id"_s).LinkColumn = shop.customer.Attr(u"id"_s);
    o.Col(u"id"_s).SetType = stSeqNum;
    o.Col(u"id"_s).NumFrom = 1;
    o.Col(u"id"_s).Marume = 1;
    // stVar puts the text into the statement as an SQL expression, here the literal 1.
    o.Col(u"qty"_s).SetType = stVar;
    o.Col(u"qty"_s).Variable = {u"1"_s};
    TDataGenJob job{o.table, o.settings, shop.customer};
    const TDataGenResult r = RunJob(job);
    ASSERT_TRUE(r.Clean()) << Log();
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM orders o JOIN customer c ON c.id = o.customer_id"_s).toLongLong(),
              r.Committed);
    EXPECT_EQ(Value(u"SELECT COUNT(DISTINCT customer_id) FROM orders"_s).toInt(), 40);
    // Both limits are expected to occur among the 40 customers. The seed is fixed, so the group
    // sizes do not vary from run to run.
    EXPECT_EQ(Value(u"SELECT MAX(n) FROM (SELECT COUNT(*) AS n FROM orders GROUP BY customer_id) x"_s).toInt(), 3);
    EXPECT_EQ(Value(u"SELECT MIN(n) FROM (SELECT COUNT(*) AS n FROM orders GROUP BY customer_id) x"_s).toInt(), 1);
}

TEST_P(LiveDataGen, RefusedRowsLeaveTheTableAsTheLogSays)
{
    Exec(u"CREATE TABLE orders (id %1 PRIMARY KEY, customer_id %1 NOT NULL, qty %1 NOT NULL)"_s.arg(Int()));
    Shop shop(GetParam().type, Int(), Dec(), Ts());
    // Each part starts from a table that holds only the row with id 60. The generated row 60 then
    // hits the primary key, and every COUNT(*) below includes this one extra row.
    auto prepare = [&](int count) {
        EXPECT_TRUE(session.execute(u"DELETE FROM orders"_s));
        Exec(u"INSERT INTO orders VALUES (60, 0, 0)"_s);
        return NumberedOrders(shop, count);
    };
    // Yes: the duplicate is only logged; the rows before and after it stay.
    QStringList asked;
    TDataGenHooks yes;
    // The flag for ignoring further errors is left alone, so this hook would be asked again for
    // every other refused row. The list compared below thus also proves that there was just one
    // question.
    yes.AskContinue = [&](const QString &text, bool &) {
        asked << text;
        return true;
    };
    TDataGenJob job = prepare(100);
    TDataGenResult r = RunJob(job, yes);
    EXPECT_EQ(asked, QStringList{u"データ生成中にエラーが発生しました。\r\n処理を継続しますか？"_s});
    EXPECT_EQ(r.Committed, 99);
    EXPECT_EQ(r.Refused, 1);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM orders"_s).toInt(), 100) << Log();
    // Rows 51 to 59 share a batch with the refused row and precede it. All nine must remain,
    // although the batch as a whole could not go in.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM orders WHERE id BETWEEN 51 AND 59"_s).toInt(), 9) << Log();
    EXPECT_EQ(log.last(), u"作成要求 100 件／確定 99 件／エラー 1 件"_s) << Log();
    EXPECT_TRUE(log.contains(u"データ作成処理が終了しました。"_s));
    EXPECT_TRUE(log.contains(u"99 件のデータを確定"_s));

    // No: the run stops there; the rows before it are committed.
    TDataGenHooks no;
    no.AskContinue = [](const QString &, bool &) { return false; };
    job = prepare(100);
    r = RunJob(job, no);
    EXPECT_TRUE(r.Stopped);
    // 50 rows from the first commit and rows 51 to 59 from the batch that broke off. The seeded
    // row makes 60 in the table, and 59 committed + 1 refused + 40 not made add up to the 100
    // requested.
    EXPECT_EQ(r.Committed, 59);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM orders"_s).toInt(), 60) << Log();
    // The rows never tried are said as not made.
    EXPECT_EQ(log.last(), u"作成要求 100 件／確定 59 件／エラー 1 件／未作成 40 件"_s) << Log();
    EXPECT_EQ(r.NotMade, 40);
    EXPECT_TRUE(log.contains(u"データ作成処理を中止しました。"_s));
    EXPECT_FALSE(log.contains(u"データ作成処理が終了しました。"_s));

    // No, with the rows of the next batch already made while the refused
    // row's batch was out: they are not sent and not counted as tried, but as not made.
    job = prepare(200);
    TDataGenHooks noMore = no;
    std::pair<qint64, qint64> shown;
    // Keeps only the latest report, so the comparison below is with the final state: the display
    // must not count rows that were made but never sent.
    noMore.Progress = [&](qint64 committed, qint64 tried) { shown = {committed, tried}; };
    r = RunJob(job, noMore);
    EXPECT_TRUE(r.Stopped);
    EXPECT_EQ(r.Committed, 59);
    // Tried means committed plus refused, 59 + 1. The remaining 200 - 60 = 140 rows are reported
    // as not made.
    EXPECT_EQ(r.Attempted, 60);
    EXPECT_EQ(shown, std::make_pair(qint64(59), qint64(60)));
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM orders"_s).toInt(), 60) << Log();
    EXPECT_EQ(log.last(), u"作成要求 200 件／確定 59 件／エラー 1 件／未作成 140 件"_s) << Log();

    // Ignoring further errors: asked once, however many rows fail.
    Exec(u"INSERT INTO orders VALUES (170, 0, 0)"_s);
    int asks = 0;
    const TDataGenHooks ignore = IgnoreFurther(asks);
    // prepare() would delete the row with id 170 as well, so the table is cleared by hand here and
    // keeps both obstacles. Of the 200 rows, 60 and 170 fail: 198 are committed, and with the two
    // seeded rows the table holds 200.
    EXPECT_TRUE(session.execute(u"DELETE FROM orders WHERE id NOT IN (60, 170)"_s));
    TDataGenJob again = NumberedOrders(shop, 200);
    r = RunJob(again, ignore);
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(r.Committed, 198);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM orders"_s).toInt(), 200);

    // Stopped by the user after 30 rows: those 30 are committed.
    job = prepare(100);
    TDataGenHooks cancel;
    qint64 tried = 0;
    // BeforeRow receives a row number counted from 0, so n + 1 is the number of rows begun. Cancel
    // becomes true once the 30th has been begun, and that row is still written.
    cancel.BeforeRow = [&](qint64 n) { tried = n + 1; };
    cancel.Cancel = [&] { return tried >= 30; };
    r = RunJob(job, cancel);
    EXPECT_TRUE(r.Stopped);
    EXPECT_EQ(r.Committed, 30);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM orders"_s).toInt(), 31);
    // Unlike a stop after a refused row, a stop by the user adds no count of rows not made to the
    // closing line. The comparison is for equality, so an added part would fail it.
    EXPECT_EQ(log.last(), u"作成要求 100 件／確定 30 件／エラー 0 件"_s) << Log();

    // Stopped after 130 rows, a batch still on its way: it lands, with
    // the refused row in it named, and the 30 rows after it go in too.
    job = prepare(200);
    // The counter still holds 1 from the earlier run.
    asks = 0;
    TDataGenHooks later = IgnoreFurther(asks);
    int calls = 0;
    // The first 130 calls answer false and the next one true. The expected 129 + 1 rows hold only
    // if the run asks once before each row, so an extra call to Cancel elsewhere would shift these
    // numbers.
    later.Cancel = [&] { return ++calls > 130; };
    r = RunJob(job, later);
    EXPECT_TRUE(r.Stopped);
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(r.Committed, 129);
    EXPECT_EQ(r.Refused, 1);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM orders"_s).toInt(), 130);
    // Commits fall due after every 50 rows that went in, not after every 50 tried. With row 60
    // refused, the total of 100 is reached at row 101, and the last line covers the 29 rows after
    // it.
    for (const QString line : {u"50 件のデータを確定"_s, u"100 件のデータを確定"_s, u"129 件のデータを確定"_s})
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << Log();
    EXPECT_EQ(log.last(), u"作成要求 200 件／確定 129 件／エラー 1 件"_s) << Log();
}

// PostgreSQL: a commit the server refuses (a deferred foreign key) stops
// the run with its error; what an earlier commit made lasting stays.
TEST_P(LiveDataGen, ARefusedCommitStopsTheRunAndKeepsWhatWasCommitted)
{
    if (GetParam().type != dtPostgreSQL)
        GTEST_SKIP() << "MariaDB checks every constraint at once";
    Exec(u"CREATE TABLE customer (id INTEGER PRIMARY KEY)"_s);
    // Customers 1 to 70 exist, while customer_id runs from 1 to 200. Rows 1 to 50 commit. The next
    // 50 contain 71 to 100, which have no customer, yet their INSERT succeeds because the deferred
    // key is checked only at COMMIT.
    Exec(u"INSERT INTO customer SELECT g FROM generate_series(1, 70) g"_s);
    Exec(u"CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL REFERENCES customer "
         "DEFERRABLE INITIALLY DEFERRED, qty INTEGER NOT NULL)"_s);
    Shop shop(GetParam().type, Int(), Dec(), Ts());
    TDataGenJob job = NumberedOrders(shop, 200);
    const TDataGenResult r = RunJob(job);
    EXPECT_TRUE(r.Failed) << Log();
    EXPECT_EQ(r.Committed, 50);
    // The whole second transaction is lost, including rows 51 to 70, whose customers do exist. No
    // single row was refused, so the closing line shows 0 errors and 50 rows undone.
    EXPECT_EQ(r.RolledBack, 50);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM orders"_s).toInt(), 50);
    // The name PostgreSQL gives by itself to an unnamed foreign key: table, column and fkey.
    EXPECT_TRUE(log.join(u'\n').contains(u"orders_customer_id_fkey"_s)) << Log();
    EXPECT_TRUE(log.contains(u"50 件のデータを確定"_s)) << Log();
    EXPECT_FALSE(log.contains(u"100 件のデータを確定"_s)) << Log();
    EXPECT_TRUE(log.contains(u"データ作成処理を中止しました。"_s)) << Log();
    EXPECT_TRUE(log.last().startsWith(u"作成要求 200 件／確定 50 件／エラー 0 件／取消 50 件"_s)) << Log();
}

TEST_P(LiveDataGen, ALostConnectionSaysWhatWasCommitted)
{
    Exec(u"CREATE TABLE orders (id %1 PRIMARY KEY, customer_id %1 NOT NULL, qty %1 NOT NULL)"_s.arg(Int()));
    Shop shop(GetParam().type, Int(), Dec(), Ts());
    const bool pg = GetParam().type == dtPostgreSQL;
    // Asked before the run on the session that will do the writing, because the second connection
    // needs this id to end it.
    const QString id = Value(pg ? u"SELECT pg_backend_pid()"_s : u"SELECT CONNECTION_ID()"_s).toString();
    TkrQtSqlSession killer;
    ASSERT_TRUE(killer.connect(dbs.ParamsFor(database)));
    TDataGenHooks hooks;
    hooks.BeforeRow = [&](qint64 n) {
        // Counted from 0, this is the 76th row: after the commit at 50 and before the one at 100.
        // The server rolls back what was open, so exactly 50 rows can remain.
        if (n == 75)
            EXPECT_TRUE(killer.execute(pg ? u"SELECT pg_terminate_backend(%1)"_s.arg(id) : u"KILL %1"_s.arg(id)))
                << killer.lastError().text.toStdString();
    };
    TDataGenJob job = NumberedOrders(shop, 200);
    const TDataGenResult r = RunJob(job, hooks);
    EXPECT_TRUE(r.Failed) << Log();
    EXPECT_EQ(r.Committed, 50);
    // The fixture's own session is gone by now, so the count has to come through the connection
    // that ended it.
    auto q = killer.open(u"SELECT COUNT(*) FROM orders"_s);
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(q->value(0).toInt(), 50);
    EXPECT_TRUE(log.contains(u"データ作成処理を中止しました。"_s)) << Log();
    EXPECT_FALSE(log.contains(u"データ作成処理が終了しました。"_s));
    EXPECT_TRUE(log.last().startsWith(u"作成要求 200 件／確定 50 件／エラー 1 件"_s)) << Log();
}

TEST_P(LiveDataGen, UpdateChangesOnlyTheChosenColumnsOfTheChosenRows)
{
    Exec(u"CREATE TABLE stock (day DATE NOT NULL, id %1 NOT NULL, val %1, keep VARCHAR(5), PRIMARY KEY (day, id))"_s
             .arg(Int()));
    // The day is padded to two digits: i = 5 gives '2024-03-05', 5, 0, 'k5'. Each row starts with
    // val 0, which lies outside the range 100 to 200 drawn later, so changed and unchanged rows
    // cannot be mixed up.
    for (int i = 1; i <= 20; ++i)
        Exec(u"INSERT INTO stock VALUES ('2024-03-%1', %2, 0, 'k%2')"_s.arg(i, 2, 10, QLatin1Char('0')).arg(i));
    ddlt::TestModel m(GetParam().type);
    auto t = m.Table(u"stock"_s).Col(u"day"_s, u"DATE"_s).Key().Col(u"id"_s, Int()).Key().Col(u"val"_s, Int()).Col(
        u"keep"_s, u"VARCHAR"_s, 5);
    dgt::Gen g(m, t);
    g.settings.Mode = TDgMode::Update;
    g.settings.Where = u"id <= 10"_s;
    g.Col(u"val"_s).SetType = stRandNum;
    g.Col(u"val"_s).NumFrom = 100;
    g.Col(u"val"_s).NumTo = 200;
    g.Col(u"id"_s).SetType = stSeqNum; // a key: never set by an update
    g.Col(u"id"_s).Marume = 1;
    TDataGenJob job{g.table, g.settings};
    const TDataGenResult r = RunJob(job);
    ASSERT_TRUE(r.Clean()) << Log();
    EXPECT_EQ(r.Committed, 10);
    EXPECT_EQ(log.last(), u"データ更新処理が終了しました。"_s);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM stock WHERE val BETWEEN 100 AND 200"_s).toInt(), 10);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM stock WHERE id > 10 AND val = 0"_s).toInt(), 10);
    // keep still matches the id of its own row in all 20 rows, and the ids still add up to 1 + 2 +
    // ... + 20 = 210. A key that had been overwritten would usually disturb one or the other.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM stock WHERE keep = CONCAT('k', id)"_s).toInt(), 20);
    EXPECT_EQ(Value(u"SELECT SUM(id) FROM stock"_s).toInt(), 210);

    // An update finds its rows by primary key. With both flags cleared, the settings that just
    // worked must be refused by CheckSettings before anything is sent.
    t.Attr(u"day"_s)->SetIsPrimaryKey(false);
    t.Attr(u"id"_s)->SetIsPrimaryKey(false);
    EXPECT_EQ(CheckSettings(g.settings, g.table, false).Message, u"主キーのないテーブルのUPDATEは行えません。"_s);
}

// Into ENUM and SET columns only a member's own text goes: a number drawn
// for one (a sequence) would be taken for a member's index or a SET's bits.
// Each such row is refused and named, in new rows and in an update alike.
TEST_P(LiveDataGen, IntoAnEnumOrSetOnlyAMembersOwnTextGoes)
{
    if (GetParam().type != dtMySQL)
        GTEST_SKIP() << "ENUM and SET columns of MariaDB";
    Exec(u"CREATE TABLE ev (id INT PRIMARY KEY, kind ENUM('b','a','3'), tags SET('y','x'))"_s);
    ddlt::TestModel m(dtMySQL);
    auto t = m.Table(u"ev"_s).Col(u"id"_s, u"INT"_s).Key().Col(u"kind"_s, u"ENUM"_s).Col(u"tags"_s, u"SET"_s);
    t.Attr(u"kind"_s)->SetRuleValue(u"('b','a','3')"_s);
    t.Attr(u"tags"_s)->SetRuleValue(u"('y','x')"_s);
    dgt::Gen g(m, t);
    g.settings.Count = 4;
    // kind is given the numbers 1 to 4. As indexes, 1 and 2 would quietly store 'b' and 'a'; as
    // texts they are no members and are refused, like 4. Only 3 goes in, because '3' is itself a
    // member.
    Numbered(g, {u"id"_s, u"kind"_s});
    g.Col(u"tags"_s).SetType = stIn;
    g.Col(u"tags"_s).Variable = {u"y"_s};
    int asks = 0;
    TDataGenJob job{g.table, g.settings};
    const TDataGenResult r = RunJob(job, IgnoreFurther(asks));
    EXPECT_EQ(r.Refused, 3) << Log();
    EXPECT_EQ(r.Committed, 1) << Log();
    EXPECT_FALSE(r.Clean()) << Log();
    EXPECT_EQ(asks, 1) << Log();
    for (const QString &named : {u"値 1 は列 kind"_s, u"値 2 は列 kind"_s, u"値 4 は列 kind"_s})
        EXPECT_TRUE(log.join(u'\n').contains(named)) << named.toStdString() << "\n" << Log();
    EXPECT_EQ(log.last(), u"作成要求 4 件／確定 1 件／エラー 3 件"_s) << Log();
    EXPECT_EQ(cattest::QueryRows(session, u"SELECT id, kind, tags FROM ev ORDER BY id"_s),
              QStringList{u"3|3|y"_s});

    // An update that numbers the SET: 2 would set bit 2, 'x'.
    dgt::Gen u(m, t);
    // No Where is set, so the update takes in every row, here the single one that was inserted.
    // Its SET must still read y afterwards.
    u.settings.Mode = TDgMode::Update;
    u.Col(u"tags"_s).SetType = stSeqNum;
    u.Col(u"tags"_s).NumFrom = 2;
    u.Col(u"tags"_s).Marume = 1;
    asks = 0;
    TDataGenJob update{u.table, u.settings};
    const TDataGenResult ru = RunJob(update, IgnoreFurther(asks));
    EXPECT_EQ(ru.Refused, 1) << Log();
    EXPECT_EQ(ru.Committed, 0) << Log();
    EXPECT_TRUE(log.join(u'\n').contains(u"値 2 は列 tags"_s)) << Log();
    EXPECT_EQ(cattest::QueryRows(session, u"SELECT id, kind, tags FROM ev ORDER BY id"_s),
              QStringList{u"3|3|y"_s});
}

// Rows go in batches: a row refused inside one (a check hit, a key taken)
// is named and counted, and the rest of its batch goes in. Texts with
// quotes and backslashes come back as drawn, under either reading of a
// backslash, and a fixed expression of the user's is repeated in each row.
TEST_P(LiveDataGen, ARowRefusedInsideABatchIsNamedAndTheRestOfItsBatchGoesIn)
{
    const bool my = GetParam().type == dtMySQL;
    // Each text has its own trap: a quote that ends a literal, a backslash before a quote,
    // characters of three and four bytes in UTF-8, a tab, and finally LIKE wildcards with marks
    // that look like bind placeholders.
    const QStringList notes = {u"O'Brien"_s, u"back\\slash"_s, u"\\'; --"_s, u"日本語テキスト"_s,
                               u"絵😀文字"_s, u"tab\tand \"quote\""_s, u"%_?:COL0"_s};
    for (const TextCase &c : kTextCases) {
        SCOPED_TRACE(c.name);
        if (c.noBackslash && !my)
            continue;
        Exec(u"DROP TABLE IF EXISTS batch"_s);
        // qty equals the row number, so the CHECK refuses row 37. The row with id 80 inserted next
        // makes row 80 a duplicate key, which gives one refusal in each of the first two batches.
        Exec(u"CREATE TABLE batch (id %1 PRIMARY KEY, qty %1 NOT NULL, note VARCHAR(40), made VARCHAR(10), "
             "CONSTRAINT qty_not_37 CHECK (qty <> 37))"_s.arg(Int()));
        Exec(u"INSERT INTO batch VALUES (80, 0, NULL, NULL)"_s);
        // The mode belongs to the session, so it must be set on the one that RunJob writes
        // through. It is taken back right after the run, before the checks and the next case.
        if (c.noBackslash)
            Exec(u"SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"_s);
        ddlt::TestModel m(GetParam().type);
        auto t = m.Table(u"batch"_s)
                     .Col(u"id"_s, Int()).Key()
                     .Col(u"qty"_s, Int()).NotNull()
                     .Col(u"note"_s, u"VARCHAR"_s, 40)
                     .Col(u"made"_s, u"VARCHAR"_s, 10);
        dgt::Gen g(m, t);
        g.settings.Count = 120;
        Numbered(g, {u"id"_s, u"qty"_s});
        g.Col(u"note"_s).SetType = stIn;
        g.Col(u"note"_s).Variable = notes;
        // With stNone the column is left out and stays NULL, which reads back as an empty string.
        // With stVar the server evaluates the expression, so FIX in capitals shows that it was run
        // and not stored as text.
        g.Col(u"made"_s).SetType = c.fixed ? stVar : stNone;
        g.Col(u"made"_s).Variable = {u"UPPER('fix')"_s};
        QStringList asked;
        TDataGenHooks yes;
        yes.AskContinue = [&](const QString &text, bool &) {
            asked << text;
            return true;
        };
        TDataGenJob job{g.table, g.settings};
        const TDataGenResult r = RunJob(job, yes);
        if (c.noBackslash)
            Exec(u"SET SESSION sql_mode = REPLACE(@@sql_mode, 'NO_BACKSLASH_ESCAPES', '')"_s);
        // The hook never asks to ignore further errors, so each of the two refused rows brings its
        // own question.
        EXPECT_EQ(asked.size(), 2) << Log();
        EXPECT_EQ(r.Refused, 2) << Log();
        EXPECT_EQ(r.Committed, 118) << Log();
        EXPECT_EQ(log.last(), u"作成要求 120 件／確定 118 件／エラー 2 件"_s) << Log();
        EXPECT_TRUE(log.join(u'\n').contains(u"qty_not_37"_s)) << Log();
        for (const QString line : {u"50 件のデータを確定"_s, u"100 件のデータを確定"_s, u"118 件のデータを確定"_s})
            EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << Log();
        EXPECT_EQ(Value(u"SELECT COUNT(*) FROM batch"_s).toInt(), 119);
        // The rows after each refused one, in the same batch, went in.
        EXPECT_EQ(Value(u"SELECT COUNT(*) FROM batch WHERE id BETWEEN 38 AND 79 OR id BETWEEN 81 AND 100"_s).toInt(),
                  62);
        EXPECT_EQ(Value(u"SELECT COUNT(*) FROM batch WHERE id = 37"_s).toInt(), 0);
        auto q = session.open(u"SELECT note, made FROM batch WHERE id <> 80"_s);
        ASSERT_TRUE(q);
        QSet<QString> seen;
        while (q->next()) {
            EXPECT_TRUE(notes.contains(q->value(0).toString())) << q->value(0).toString().toStdString();
            seen.insert(q->value(0).toString());
            EXPECT_EQ(q->value(1).toString(), c.fixed ? u"FIX"_s : QString());
        }
        // Every text must have been drawn at least once, otherwise the comparison above would have
        // skipped it unnoticed.
        EXPECT_EQ(seen.size(), notes.size());
    }
}

// Batches that go in whole, on the writer's thread (as a prepared INSERT on
// MariaDB), carry every text exactly: quotes, backslashes, tabs, line
// breaks, characters beyond the BMP, an empty text and NULL, also under
// NO_BACKSLASH_ESCAPES and with a column that takes a fixed expression.
TEST_P(LiveDataGen, TextsArriveWholeInBatches)
{
    const bool my = GetParam().type == dtMySQL;
    // Beyond the usual quotes and backslashes there are two texts close to NULL: \N, which is the
    // NULL mark in PostgreSQL's COPY text format, and the empty string. Both have to come back as
    // texts.
    const QStringList notes = {u"O'Brien"_s,  u"back\\slash"_s, u"\\'; --"_s,          u"日本語テキスト"_s,
                               u"絵😀文字"_s,  u"tab\tand \"quote\""_s, u"line\r\nbreak"_s, u"%_?:COL0"_s,
                               u"\\N"_s,     u""_s};
    for (const TextCase &c : kTextCases) {
        SCOPED_TRACE(c.name);
        if (c.noBackslash && !my)
            continue;
        Exec(u"DROP TABLE IF EXISTS texts"_s);
        Exec(u"CREATE TABLE texts (id %1 PRIMARY KEY, note VARCHAR(40), made VARCHAR(10))"_s.arg(Int()));
        if (c.noBackslash)
            Exec(u"SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"_s);
        // MariaDB: how many prepared statements the session ran.
        const auto executed = [&] {
            auto q = session.open(u"SHOW SESSION STATUS LIKE 'Com_stmt_execute'"_s);
            return q && q->next() ? q->value(1).toLongLong() : qint64(0);
        };
        // The status counter grows over the life of the session, so only the difference across the
        // run says anything. It has to be read on the session that does the writing.
        const qint64 executedBefore = my ? executed() : 0;
        ddlt::TestModel m(GetParam().type);
        auto t = m.Table(u"texts"_s)
                     .Col(u"id"_s, Int()).Key()
                     .Col(u"note"_s, u"VARCHAR"_s, 40)
                     .Col(u"made"_s, u"VARCHAR"_s, 10);
        dgt::Gen g(m, t);
        // 230 rows make four full batches of 50 and a rest of 30.
        g.settings.Count = 230;
        Numbered(g, {u"id"_s});
        g.Col(u"note"_s).SetType = stIn;
        g.Col(u"note"_s).Variable = notes;
        g.Col(u"note"_s).NullPar = 10;
        g.Col(u"made"_s).SetType = c.fixed ? stVar : stNone;
        g.Col(u"made"_s).Variable = {u"UPPER('fix')"_s};
        TDataGenJob job{g.table, g.settings};
        const TDataGenResult r = RunJob(job);
        if (c.noBackslash)
            Exec(u"SET SESSION sql_mode = REPLACE(@@sql_mode, 'NO_BACKSLASH_ESCAPES', '')"_s);
        EXPECT_TRUE(r.Clean()) << Log();
        EXPECT_EQ(r.Committed, 230) << Log();
        if (my)
            EXPECT_GE(executed() - executedBefore, 4); // the four full batches
        auto q = session.open(u"SELECT note, made FROM texts"_s);
        ASSERT_TRUE(q);
        QSet<QString> seen;
        int nulls = 0, rows = 0;
        while (q->next()) {
            ++rows;
            // NULL has to be told apart first: toString() would turn it into an empty string,
            // which is itself one of the texts, and a lost empty text would go unnoticed.
            if (q->isNull(0)) {
                ++nulls;
            } else {
                EXPECT_TRUE(notes.contains(q->value(0).toString())) << q->value(0).toString().toStdString();
                seen.insert(q->value(0).toString());
            }
            EXPECT_EQ(q->value(1).toString(), c.fixed ? u"FIX"_s : QString());
        }
        EXPECT_EQ(rows, 230);
        EXPECT_GT(nulls, 0);
        EXPECT_EQ(seen.size(), notes.size());
    }
}

// MariaDB: batches that follow one another at once commit each as they go
// in (a trigger holds each batch long enough for the next to queue behind
// it), with the same commit points, refusals and counts as one at a time.
TEST_P(LiveDataGen, BatchesQueuedBehindEachOtherCommitAtTheSamePoints)
{
    if (GetParam().type != dtMySQL)
        GTEST_SKIP() << "PostgreSQL commits each batch after its COPY";
    Exec(u"CREATE TABLE paced (id INT PRIMARY KEY, qty INT NOT NULL, CONSTRAINT qty_not_137 CHECK (qty <> 137))"_s);
    // Ids 10, 60, 110, 160 and 210 match, one in each batch, so every batch is held for 0.15
    // seconds.
    Exec(u"CREATE TRIGGER paced_slow BEFORE INSERT ON paced FOR EACH ROW "
         "BEGIN IF NEW.id % 50 = 10 THEN DO SLEEP(0.15); END IF; END"_s);
    ddlt::TestModel m(GetParam().type);
    auto t = m.Table(u"paced"_s).Col(u"id"_s, Int()).Key().Col(u"qty"_s, Int()).NotNull();
    const auto commits = [&] {
        auto q = session.open(u"SHOW SESSION STATUS LIKE 'Com_commit'"_s);
        return q && q->next() ? q->value(1).toLongLong() : qint64(0);
    };
    struct Case
    {
        const char *name;
        bool goOn;
        // Row 137 is the one refused. Going on gives 230 - 1 = 229 rows; stopping there leaves
        // rows 1 to 136 committed and 137 tried.
        qint64 committed, tried;
        QStringList lines;
    };
    const Case cases[] = {
        {"yes", true, 229, 230,
         {u"50 件のデータを確定"_s, u"100 件のデータを確定"_s, u"150 件のデータを確定"_s, u"200 件のデータを確定"_s,
          u"229 件のデータを確定"_s}},
        {"no", false, 136, 137, {u"50 件のデータを確定"_s, u"100 件のデータを確定"_s, u"136 件のデータを確定"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Exec(u"DELETE FROM paced"_s);
        dgt::Gen g(m, t);
        g.settings.Count = 230;
        Numbered(g, {u"id"_s, u"qty"_s});
        // While the user is asked about the refused row, another session
        // sees only what was committed: the rows before it in its batch
        // wait in the transaction.
        TkrQtSqlSession other;
        ASSERT_TRUE(other.connect(dbs.ParamsFor(database)));
        // -1 remains if the question was never asked and -2 marks a failed query, so neither can
        // be taken for a count of rows.
        qint64 visible = -1;
        TDataGenHooks hooks;
        hooks.AskContinue = [&](const QString &, bool &) {
            auto q = other.open(u"SELECT COUNT(*) FROM paced"_s);
            visible = q && q->next() ? q->value(0).toLongLong() : -2;
            return c.goOn;
        };
        const qint64 before = commits();
        TDataGenJob job{g.table, g.settings};
        const TDataGenResult r = RunJob(job, hooks);
        EXPECT_EQ(r.Committed, c.committed) << Log();
        EXPECT_EQ(r.Attempted, c.tried) << Log();
        EXPECT_EQ(r.Refused, 1);
        EXPECT_EQ(r.Stopped, !c.goOn);
        // When the question comes, only the first two batches are committed. Rows 101 to 136 are
        // already in the table but still belong to the open transaction.
        EXPECT_EQ(visible, 100);
        EXPECT_EQ(Value(u"SELECT COUNT(*) FROM paced"_s).toInt(), c.committed);
        EXPECT_EQ(Value(u"SELECT COUNT(*) FROM paced WHERE id = 137"_s).toInt(), 0);
        for (const QString &line : c.lines)
            EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << Log();
        // A COMMIT for each commit line and one closing the run, less those
        // of the batches that committed themselves.
        EXPECT_LT(commits() - before, qint64(c.lines.size()) + 1) << Log();
        // The session is left with no transaction holding rows.
        EXPECT_EQ(Value(u"SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE trx_mysql_thread_id = "
                        "CONNECTION_ID() AND trx_rows_modified > 0"_s)
                      .toInt(),
                  0);
    }
}

// MariaDB: a row longer than the server takes in one statement is refused
// with its size named before it is sent; the connection stays and the other
// rows go in.
TEST_P(LiveDataGen, ARowLongerThanThePacketLimitIsRefusedAlone)
{
    if (GetParam().type != dtMySQL)
        GTEST_SKIP() << "a MariaDB/MySQL limit";
    const qint64 packet = Value(u"SELECT @@max_allowed_packet"_s).toLongLong();
    // The test builds a string longer than the limit in memory and puts it into several rows,
    // hence the bound of 64 MB.
    if (packet > 64 * 1024 * 1024)
        GTEST_SKIP() << "max_allowed_packet too large for the test";
    Exec(u"CREATE TABLE big (id INT PRIMARY KEY, body LONGTEXT)"_s);
    ddlt::TestModel m(GetParam().type);
    auto t = m.Table(u"big"_s).Col(u"id"_s, Int()).Key().Col(u"body"_s, u"LONGTEXT"_s);
    dgt::Gen g(m, t);
    g.settings.Count = 12;
    Numbered(g, {u"id"_s});
    g.Col(u"body"_s).SetType = stIn;
    // Each x is one byte, so this text alone exceeds the limit, whatever the rest of the statement
    // adds. With two texts to draw from, the twelve rows are expected to contain both kinds.
    g.Col(u"body"_s).Variable = {u"short"_s, QString(packet + 1000, u'x')};
    int asks = 0;
    const TDataGenHooks ignore = IgnoreFurther(asks);
    TDataGenJob job{g.table, g.settings};
    const TDataGenResult r = RunJob(job, ignore);
    EXPECT_FALSE(r.Failed) << Log();
    EXPECT_EQ(asks, 1);
    EXPECT_GT(r.Refused, 0) << Log();
    EXPECT_GT(r.Committed, 0) << Log();
    EXPECT_EQ(r.Committed + r.Refused, 12);
    // Every refused row must log its own line naming the limit, even though the user is asked only
    // about the first.
    EXPECT_EQ(log.filter(u"max_allowed_packet"_s).size(), r.Refused) << Log();
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM big WHERE body = 'short'"_s).toLongLong(), r.Committed);
}

INSTANTIATE_TEST_SUITE_P(Servers, LiveDataGen, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<Backend> &info) {
                             // Skips the leading Q, giving PSQL and MYSQL. GoogleTest needs these
                             // suffixes to be unique and made of letters, digits or underscores,
                             // so a new backend needs a driver name that meets this.
                             return std::string(info.param.driver + 1);
                         });

} // namespace
