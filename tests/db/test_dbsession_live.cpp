// Runs the QtSql session against the throw-away servers named by KR_TEST_PG and
// KR_TEST_MYSQL. A missing variable or server fails: these paths must be proven.

#include "platform/abort.h"
#include "platform/dbsession_qtsql.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSqlDatabase>

namespace {

// One row describes one server kind. The tests read it through GetParam(), so a difference between
// servers belongs in a field here and not in a branch inside a test body.
struct Backend
{
    const char *envName;
    // Also gives the test instances their names, with the first letter cut off, so each row needs
    // its own driver and only letters, digits or underscores after that letter.
    const char *driver;
    const char *tableOptions;    // so Japanese text survives on any server default
    // The body inserts (a, n, NULL) without a column list, so it fits only a table whose three
    // columns stand in the order SetUp creates them: id, name, note.
    const char *createProcedure; // %1 procedure, %2 table
    // Compared as text with lastError().nativeCode: an SQLSTATE for PostgreSQL, the decimal error
    // number for MySQL.
    const char *missingTableCode;
};

const Backend kBackends[] = {
    {"KR_TEST_PG", "QPSQL", "",
     "CREATE PROCEDURE %1(a integer, n varchar) LANGUAGE SQL AS $$ INSERT INTO %2 VALUES (a, n, NULL) $$",
     "42P01"},
    {"KR_TEST_MYSQL", "QMYSQL", " DEFAULT CHARSET=utf8mb4",
     "CREATE PROCEDURE %1(IN a INT, IN n VARCHAR(100)) INSERT INTO %2 VALUES (a, n, NULL)", "1146"},
};

// Each test runs on a new fixture object with its own session and a newly created table. The names
// carry the process id, so two test processes on one server do not touch each other's objects,
// while tests within one process reuse the same names one after another.
class LiveSessionTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        const Backend &backend = GetParam();
        const krtest::DbParams db = krtest::dbParams(backend.envName);
        // A failed ASSERT here leaves SetUp and skips the test body, but TearDown still runs. That
        // is why TearDown asks for the connection before it does anything.
        ASSERT_TRUE(db.valid) << backend.envName << " is not set; start the servers with tools/test.sh";
        TkrDbConnectParams params;
        params.driver = QString::fromLatin1(backend.driver);
        params.host = db.host;
        params.port = db.port;
        params.user = db.user;
        params.password = db.password;
        params.database = db.database;
        ASSERT_TRUE(session.connect(params)) << session.lastError().text.toStdString();
        // Process 4242, for example, works with kr_session_t4242 and kr_session_p4242.
        const QString suffix = QString::number(QCoreApplication::applicationPid());
        table = QStringLiteral("kr_session_t") + suffix;
        procedure = QStringLiteral("kr_session_p") + suffix;
        // These two clear leftovers of an earlier run that had the same process id. Their results
        // are not checked; a table that could not be removed shows up in the checked CREATE TABLE
        // that follows.
        session.execute(QStringLiteral("DROP PROCEDURE IF EXISTS ") + procedure);
        session.execute(QStringLiteral("DROP TABLE IF EXISTS ") + table);
        ASSERT_TRUE(session.execute(QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY, name VARCHAR(100), "
                                                   "note VARCHAR(100) NULL)%2")
                                        .arg(table, QLatin1String(backend.tableOptions))))
            << session.lastError().text.toStdString();
    }
    void TearDown() override
    {
        if (session.connected()) {
            // The rollback has to come before the drops: PostgreSQL refuses every further
            // statement in a transaction that has had an error, so the drops would fail and leave
            // the objects on the server.
            if (session.inTransaction())
                session.rollback();
            session.execute(QStringLiteral("DROP PROCEDURE IF EXISTS ") + procedure);
            session.execute(QStringLiteral("DROP TABLE IF EXISTS ") + table);
        }
    }
    // Counts on the test's own session, so rows of its open transaction are included. A failed
    // question gives -1, which cannot be mistaken for an empty table.
    int rowCount()
    {
        // The alias is what makes the read by name work on both servers, since each gives an
        // unnamed COUNT(*) a different column name.
        auto query = session.open(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table);
        if (!query || !query->next())
            return -1;
        return query->value(QStringLiteral("n")).toInt();
    }

    TkrQtSqlSession session;
    // Both names are set right after the connect succeeded, so whenever TearDown finds a connected
    // session they are filled.
    QString table;
    QString procedure;
};

// Writes one row with bound values by position and one by name, then reads both back by field
// name.
TEST_P(LiveSessionTest, BoundParametersRoundTripByFieldName)
{
    EXPECT_TRUE(session.connected());
    EXPECT_FALSE(session.serverVersion().isEmpty());

    // A null variant that still carries the type QString, so the driver is told the type of the
    // missing value.
    const QVariant nullText(QMetaType::fromType<QString>());
    ASSERT_TRUE(session.execute(QStringLiteral("INSERT INTO %1 (id, name, note) VALUES (?, ?, ?)").arg(table),
                                {1, QStringLiteral("顧客マスタ"), nullText}))
        << session.lastError().text.toStdString();
    // The apostrophe and the semicolon in the name would break or split the statement if the value
    // were pasted into its text; it has to come back unchanged.
    ASSERT_TRUE(session.execute(
        QStringLiteral("INSERT INTO %1 (id, name, note) VALUES (:id, :name, :note)").arg(table),
        TkrDbParams()
            .bind(QStringLiteral("id"), 2)
            .bind(QStringLiteral("name"), QStringLiteral("O'Brien; DROP TABLE x"))
            .bind(QStringLiteral("note"), QStringLiteral("注記"))))
        << session.lastError().text.toStdString();

    auto query = session.open(
        QStringLiteral("SELECT id, name, note FROM %1 WHERE id >= ? ORDER BY id").arg(table), {1});
    ASSERT_TRUE(query) << session.lastError().text.toStdString();
    EXPECT_EQ(query->fieldCount(), 3);
    ASSERT_TRUE(query->next());
    // The column was selected as id and is asked for as ID: the lookup by field name must ignore
    // letter case.
    EXPECT_EQ(query->value(QStringLiteral("ID")).toInt(), 1);
    EXPECT_EQ(query->value(QStringLiteral("name")).toString(), QStringLiteral("顧客マスタ"));
    EXPECT_TRUE(query->isNull(QStringLiteral("note")));
    ASSERT_TRUE(query->next());
    EXPECT_EQ(query->value(QStringLiteral("name")).toString(), QStringLiteral("O'Brien; DROP TABLE x"));
    EXPECT_EQ(query->value(QStringLiteral("note")).toString(), QStringLiteral("注記"));
    EXPECT_FALSE(query->isNull(QStringLiteral("note")));
    EXPECT_FALSE(query->next());
}

// Uses a different key in each half, 10 and then 11, so the final count of 1 can come only from
// the committed row.
TEST_P(LiveSessionTest, RollbackUndoesAndCommitKeeps)
{
    ASSERT_TRUE(session.beginTransaction()) << session.lastError().text.toStdString();
    EXPECT_TRUE(session.inTransaction());
    ASSERT_TRUE(session.execute(QStringLiteral("INSERT INTO %1 (id, name) VALUES (?, ?)").arg(table),
                                {10, QStringLiteral("a")}));
    // The row is visible here before any commit because the count runs inside the same
    // transaction. Without this check, the 0 after the rollback could also mean that the insert
    // never took effect.
    EXPECT_EQ(rowCount(), 1);
    ASSERT_TRUE(session.rollback());
    EXPECT_FALSE(session.inTransaction());
    EXPECT_EQ(rowCount(), 0);

    ASSERT_TRUE(session.beginTransaction());
    ASSERT_TRUE(session.execute(QStringLiteral("INSERT INTO %1 (id, name) VALUES (?, ?)").arg(table),
                                {11, QStringLiteral("b")}));
    ASSERT_TRUE(session.commit());
    EXPECT_EQ(rowCount(), 1);
    EXPECT_FALSE(session.commit()); // nothing open any more
}

// Runs without an open transaction on purpose: on PostgreSQL an error inside one would make the
// later inserts fail too.
TEST_P(LiveSessionTest, BadStatementsReportTheNativeCode)
{
    // A refused statement gives an empty query pointer and leaves the reason in lastError(); it
    // does not throw.
    EXPECT_FALSE(session.open(QStringLiteral("SELECT * FROM kr_no_such_table_xyz")));
    EXPECT_TRUE(session.lastError().isError());
    EXPECT_EQ(session.lastError().nativeCode, QLatin1String(GetParam().missingTableCode))
        << session.lastError().text.toStdString();

    // A duplicate key through a prepared statement, then the session still works.
    ASSERT_TRUE(session.execute(QStringLiteral("INSERT INTO %1 (id, name) VALUES (?, ?)").arg(table),
                                {1, QStringLiteral("x")}));
    EXPECT_FALSE(session.execute(QStringLiteral("INSERT INTO %1 (id, name) VALUES (?, ?)").arg(table),
                                 {1, QStringLiteral("y")}));
    EXPECT_FALSE(session.lastError().nativeCode.isEmpty());
    EXPECT_TRUE(session.execute(QStringLiteral("INSERT INTO %1 (id, name) VALUES (?, ?)").arg(table),
                                {2, QStringLiteral("z")}));
    // A statement that succeeds must also clear the error left by the duplicate key before it.
    EXPECT_FALSE(session.lastError().isError());
    // Keys 1 and 2 are stored; the second attempt at key 1 added nothing.
    EXPECT_EQ(rowCount(), 2);
}

TEST_P(LiveSessionTest, StoredProcedureCall)
{
    ASSERT_TRUE(session.execute(QString::fromLatin1(GetParam().createProcedure).arg(procedure, table)))
        << session.lastError().text.toStdString();
    // The procedure returns no rows, so its effect is read back from the table. The apostrophe in
    // the argument shows that call arguments are passed as values too.
    ASSERT_TRUE(session.callProcedure(procedure, {7, QStringLiteral("手続き's")}))
        << session.lastError().text.toStdString();
    auto query = session.open(QStringLiteral("SELECT name FROM %1 WHERE id = ?").arg(table), {7});
    ASSERT_TRUE(query);
    ASSERT_TRUE(query->next());
    EXPECT_EQ(query->value(QStringLiteral("name")).toString(), QStringLiteral("手続き's"));
}

// One statement prepared once and run a thousand times with new values,
// bound by name and by position: every value arrives exactly, NULLs as NULL.
TEST_P(LiveSessionTest, PreparedStatementRunsManyTimes)
{
    // A table of its own, because the fixture's has no date, timestamp or decimal column. TearDown
    // does not drop it; the last statement of this test does.
    const QString dated = table + QStringLiteral("_d");
    session.execute(QStringLiteral("DROP TABLE IF EXISTS ") + dated);
    // The explicit NULL on ts matters on MySQL, where some server settings make a plain TIMESTAMP
    // column NOT NULL. The scale of 3 in DECIMAL(12,3) lets values such as 0.125 come back with
    // the same digits.
    ASSERT_TRUE(session.execute(QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY, t VARCHAR(200), d DATE, "
                                               "ts TIMESTAMP NULL, n DECIMAL(12,3))%2")
                                    .arg(dated, QLatin1String(GetParam().tableOptions))))
        << session.lastError().text.toStdString();
    // Picks one of four kinds of text by i % 4: quotes and backslashes, control characters with
    // placeholder look-alikes, an SQL fragment, and a null string. For i = 6 the result is "6;
    // DROP TABLE x; --". The read-back calls it again to get the expected text, so it must depend
    // on i alone.
    auto text = [](int i) {
        switch (i % 4) {
        case 0:
            return QStringLiteral("O'Brien \\ %1 '' \\'").arg(i);
        case 1:
            return QStringLiteral("改行\n%1\t\\0 :COL1 ?").arg(i);
        case 2:
            return QStringLiteral("%1; DROP TABLE x; --").arg(i);
        default:
            return QString();
        }
    };
    // The day before a leap day, so the first steps cross it: i = 1 is 29 February and i = 2 is 1
    // March.
    const QDate day0(2024, 2, 28);
    const QVariant nullText(QMetaType::fromType<QString>());
    ASSERT_TRUE(session.beginTransaction());
    {
        // Both statements stay prepared side by side and are run in turn on one session, so
        // neither may disturb the other's bindings. The block ends their lives before the
        // rollback.
        auto named = session.prepare(
            QStringLiteral("INSERT INTO %1 (id, t, d, ts, n) VALUES (:COL0, :COL1, :COL2, :COL3, :COL4)").arg(dated));
        ASSERT_TRUE(named) << session.lastError().text.toStdString();
        auto positional =
            session.prepare(QStringLiteral("INSERT INTO %1 (id, t, d, ts, n) VALUES (?, ?, ?, ?, ?)").arg(dated));
        ASSERT_TRUE(positional) << session.lastError().text.toStdString();
        for (int i = 0; i < 1000; ++i) {
            // Every fourth text is bound as a typed null. For i = 7 the row has a null text, the
            // date 2024-03-06, the timestamp 2024-03-06 07:05:09 and the number -493.125.
            const QVariant t = i % 4 == 3 ? nullText : QVariant(text(i));
            const QVariant d = QDate(day0.addDays(i));
            const QVariant ts = i % 5 == 0 ? QVariant(QMetaType::fromType<QString>())
                                           : QVariant(day0.addDays(i).toString(Qt::ISODate) +
                                                      QStringLiteral(" %1:05:09").arg(i % 24, 2, 10, QLatin1Char('0')));
            // Bound as text so that no binary floating point takes part; the values run from
            // -500.125 through 0.125 to 499.125.
            const QVariant n = QStringLiteral("%1.125").arg(i - 500);
            if (i % 2 == 0) {
                named->bind(QStringLiteral(":COL0"), i);
                // Bound without the colon, unlike its neighbours: both spellings must reach the
                // same placeholder.
                named->bind(QStringLiteral("COL1"), t);
                named->bind(QStringLiteral(":COL2"), d);
                named->bind(QStringLiteral(":COL3"), ts);
                named->bind(QStringLiteral(":COL4"), n);
                ASSERT_TRUE(named->execute()) << i << named->lastError().text.toStdString();
            } else {
                // Positions count from 0, and the order of this list has to match the column list
                // of the INSERT.
                for (int k = 0; const QVariant &v : {QVariant(i), t, d, ts, n})
                    positional->bind(k++, v);
                ASSERT_TRUE(positional->execute()) << i << positional->lastError().text.toStdString();
            }
        }
        // A failing run reports the server's error; the statement stays usable.
        named->bind(QStringLiteral(":COL0"), 0);
        // Key 0 was already inserted in this transaction by the first pass of the loop, so this
        // run breaks the primary key.
        EXPECT_FALSE(named->execute());
        EXPECT_TRUE(named->lastError().isError());
        EXPECT_FALSE(named->lastError().nativeCode.isEmpty());
    }
    // Removes the first thousand rows so that the same keys can be used again. On PostgreSQL it is
    // also needed because the failed run has left the transaction unusable.
    ASSERT_TRUE(session.rollback());
    ASSERT_TRUE(session.beginTransaction());
    {
        auto named = session.prepare(QStringLiteral("INSERT INTO %1 (id, t, d, ts, n) VALUES (:COL0, :COL1, :COL2, "
                                                    ":COL3, :COL4)")
                                         .arg(dated));
        ASSERT_TRUE(named);
        // Fills the table again, this time by name only. The value formulas repeat those of the
        // first loop, and the read-back below expects them, so a change to one has to be made in
        // all.
        for (int i = 0; i < 1000; ++i) {
            named->bind(QStringLiteral(":COL0"), i);
            named->bind(QStringLiteral(":COL1"), i % 4 == 3 ? nullText : QVariant(text(i)));
            named->bind(QStringLiteral(":COL2"), QDate(day0.addDays(i)));
            named->bind(QStringLiteral(":COL3"),
                        i % 5 == 0 ? QVariant(QMetaType::fromType<QString>())
                                   : QVariant(day0.addDays(i).toString(Qt::ISODate) +
                                              QStringLiteral(" %1:05:09").arg(i % 24, 2, 10, QLatin1Char('0'))));
            named->bind(QStringLiteral(":COL4"), QStringLiteral("%1.125").arg(i - 500));
            ASSERT_TRUE(named->execute()) << i << named->lastError().text.toStdString();
        }
    }
    ASSERT_TRUE(session.commit());
    auto q = session.open(QStringLiteral("SELECT id, t, d, ts, n FROM %1 ORDER BY id").arg(dated));
    ASSERT_TRUE(q) << session.lastError().text.toStdString();
    int rows = 0;
    while (q->next()) {
        const int i = q->value(0).toInt();
        // Keys must arrive as 0, 1, 2 and so on without a gap. Stopping at the first mismatch
        // avoids a flood of failures from all the later rows.
        ASSERT_EQ(i, rows);
        if (i % 4 == 3)
            EXPECT_TRUE(q->isNull(1)) << i;
        else
            EXPECT_EQ(q->value(1).toString(), text(i)) << i;
        EXPECT_EQ(q->value(2).toDate(), day0.addDays(i)) << i;
        // Multiples of 5 were stored without a timestamp. Others are rebuilt from i: 26 gives the
        // hour 26 % 24 = 2, so 02:05:09 on its day.
        if (i % 5 == 0)
            EXPECT_TRUE(q->isNull(3)) << i;
        else
            EXPECT_EQ(q->value(3).toDateTime(), QDateTime(day0.addDays(i), QTime(i % 24, 5, 9))) << i;
        // Compared as text, so a lost trailing digit or a rounding on the way through a double
        // would show.
        EXPECT_EQ(q->value(4).toString(), QStringLiteral("%1.125").arg(i - 500)) << i;
        ++rows;
    }
    // The checks in the loop say nothing about rows that never came; this one does.
    EXPECT_EQ(rows, 1000);
    // Releases the result before the table it was read from is dropped.
    q.reset();
    session.execute(QStringLiteral("DROP TABLE IF EXISTS ") + dated);
}

// Covers the names under which QSqlDatabase registers connections: each session has its own, and
// it must be gone once the session is destroyed, even when its connect failed.
TEST_P(LiveSessionTest, ConnectionNameIsReleased)
{
    const QString name = session.connectionName();
    EXPECT_TRUE(QSqlDatabase::contains(name));
    {
        TkrQtSqlSession other;
        EXPECT_NE(other.connectionName(), name);
    }
    session.disconnect();
    EXPECT_FALSE(session.connected());
    // On a closed session a statement reports failure through its return value.
    EXPECT_FALSE(session.execute(QStringLiteral("SELECT 1")));
    // Declared outside the block because the name is checked after the session that owned it has
    // been destroyed.
    QString tempName;
    {
        TkrQtSqlSession temporary;
        TkrDbConnectParams bad;
        bad.driver = QStringLiteral("QNOSUCHDRIVER");
        EXPECT_FALSE(temporary.connect(bad));
        EXPECT_TRUE(temporary.lastError().text.contains(QStringLiteral("QNOSUCHDRIVER")));
        tempName = temporary.connectionName();
    }
    EXPECT_FALSE(QSqlDatabase::contains(tempName));
}

TEST(LiveSessionConnect, WrongPasswordIsAnError)
{
    const krtest::DbParams db = krtest::dbParams("KR_TEST_PG");
    ASSERT_TRUE(db.valid) << "KR_TEST_PG is not set";
    TkrQtSqlSession session;
    // Filled by position, so the order of the struct's members counts here, unlike in the fixture,
    // which assigns them by name.
    TkrDbConnectParams params{QStringLiteral("QPSQL"),
                              db.host,
                              db.port,
                              db.user,
                              db.password + QStringLiteral("-wrong"),
                              db.database,
                              {}};
    // Throw-away servers may trust local connections; then a missing database must fail instead.
    params.database = QStringLiteral("kr_no_such_database");
    EXPECT_FALSE(session.connect(params));
    EXPECT_FALSE(session.connected());
    EXPECT_TRUE(session.lastError().isError());
}

// A row the server fails to produce is never the end of a shorter result:
// the error arrives with the statement or with the row. The PostgreSQL
// errors the access layer drops are dropped only while fetching, never for
// the statement the server refused.
TEST(LiveSessionFetch, AFailingRowIsNeverAShortResult)
{
    const krtest::DbParams db = krtest::dbParams("KR_TEST_PG");
    ASSERT_TRUE(db.valid) << "KR_TEST_PG is not set";
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect({QStringLiteral("QPSQL"), db.host, db.port, db.user, db.password, db.database, {}}))
        << session.lastError().text.toStdString();
    const QString fn = QStringLiteral("kr_fetch_fail%1").arg(QCoreApplication::applicationPid());
    // The function gives its argument back except for 3, where it raises msg as an error. The lone
    // % in RAISE belongs to PostgreSQL; arg() leaves it alone because no digit follows it.
    ASSERT_TRUE(session.execute(QStringLiteral("CREATE OR REPLACE FUNCTION %1(g integer, msg text) RETURNS integer "
                                               "LANGUAGE plpgsql AS $$ BEGIN IF g = 3 THEN RAISE EXCEPTION '%', msg; "
                                               "END IF; RETURN g; END $$")
                                    .arg(fn)))
        << session.lastError().text.toStdString();
    // The first text is an ordinary error. The second is worded like the cursor error that
    // DropDbError lets go while a PostgreSQL result is fetched, and it must be heard of all the
    // same.
    for (const QString &msg : {QStringLiteral("division by zero"), QStringLiteral("cursor \"c1\" does not exist")}) {
        SCOPED_TRACE(msg.toStdString());
        bool failed = false;
        int rows = 0;
        // The series runs from 1 to 5, so two rows can be produced before the third fails. The
        // message is a bound value; only the function name goes into the text.
        auto q = session.open(QStringLiteral("SELECT %1(g, ?) FROM generate_series(1, 5) g").arg(fn), {msg});
        // The error may surface in either of two places: an empty pointer from open(), or an
        // EkrError thrown by next(). Both count as reported.
        if (!q) {
            failed = true;
            EXPECT_TRUE(session.lastError().text.contains(msg));
        }
        try {
            while (q && q->next())
                ++rows;
        } catch (const EkrError &e) {
            failed = true;
            EXPECT_TRUE(e.message().contains(msg)) << e.what();
        }
        // Reached with failed still false only if the loop ended quietly, as if the rows before
        // the error were the whole result.
        EXPECT_TRUE(failed) << rows << " rows read as if that were all";
    }
    session.execute(QStringLiteral("DROP FUNCTION %1").arg(fn));
}

// A whole PostgreSQL result kept as libpq hands it over reads the values the
// driver gives row by row: the same types, texts, numbers and nulls.
class LivePgTableTest : public ::testing::Test
{
protected:
    // Creates nothing on the server: the tests ask about constants, generated rows and the system
    // catalogue, so no TearDown is needed.
    void SetUp() override
    {
        const krtest::DbParams db = krtest::dbParams("KR_TEST_PG");
        ASSERT_TRUE(db.valid) << "KR_TEST_PG is not set";
        ASSERT_TRUE(
            session.connect({QStringLiteral("QPSQL"), db.host, db.port, db.user, db.password, db.database, {}}))
            << session.lastError().text.toStdString();
    }
    TkrQtSqlSession session;
};

TEST_F(LivePgTableTest, ValuesAreTheDriversOwn)
{
    ASSERT_TRUE(session.keepsTables());
    // Values of every kind the driver maps, a "?" inside quotes that is no
    // placeholder, and bound values after it.
    const QString sql = QStringLiteral(
        "select v.n, v.n::int2, v.n::int8, (v.n::int8 * 1000000000)::oid, v.n > 1, "
        "case when v.n = 2 then null else 'タ' || v.n end, '?'::text, ?::text, v.n::text || ?, "
        "'a?\"b'::text, decode('00ff' || lpad(to_hex(v.n), 2, '0'), 'hex'), v.n / 4.0, (v.n / 4.0)::float8, "
        "date '2024-01-31' + v.n, time '10:20:30', timestamp '2024-01-31 10:20:30.123' + v.n * interval '1 day', "
        "timestamptz '2024-01-31 10:20:30+02', array[v.n, v.n + 1], 'p'::\"char\", "
        "case when v.n = 3 then null::bool end, ''::text "
        "from (values (1), (2), (3)) v(n) order by v.n");
    // Taken in order by the two real placeholders: "bound" becomes column 7 and "-x" is appended
    // in column 8. The quoted question marks in columns 6 and 9 must not use up a value.
    const TkrDbParams params{QStringLiteral("bound"), QStringLiteral("-x")};
    auto table = session.openTable(sql, params);
    ASSERT_TRUE(table) << session.lastError().text.toStdString();
    // The same question through the driver is the reference for each cell of the kept table.
    auto query = session.openWhole(sql, params);
    ASSERT_TRUE(query) << session.lastError().text.toStdString();
    ASSERT_EQ(table->fieldCount(), query->fieldCount());
    int row = 0;
    while (query->next()) {
        // Stops before a cell is read from a row the kept table does not have.
        ASSERT_LT(row, table->rowCount());
        for (int i = 0; i < query->fieldCount(); ++i) {
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << i);
            const QVariant expected = query->value(i);
            const QVariant actual = table->value(row, i);
            // Checked apart from the value because QVariant can call numbers of different types
            // equal.
            EXPECT_EQ(actual.typeId(), expected.typeId());
            EXPECT_EQ(actual, expected);
            EXPECT_EQ(table->isNull(row, i), query->isNull(i));
            EXPECT_EQ(table->text(row, i), expected.toString());
            // QString treats a null string and an empty one as equal, so the difference needs its
            // own check. The query supplies both: a null text in the second row and '' in the last
            // column.
            EXPECT_EQ(table->text(row, i).isNull(), expected.toString().isNull());
            EXPECT_EQ(table->number(row, i), expected.toLongLong());
            // The expected rule for flag(): a boolean counts as it is, anything else only if its
            // text is "t", "true" or "1". The integer 1 is therefore true and 2 is false.
            const bool flag = expected.typeId() == QMetaType::Bool
                                  ? expected.toBool()
                                  : expected.toString() == QLatin1String("t") ||
                                        expected.toString() == QLatin1String("true") ||
                                        expected.toString() == QLatin1String("1");
            EXPECT_EQ(table->flag(row, i), flag);
        }
        ++row;
    }
    EXPECT_EQ(row, table->rowCount());
    // Fixed answers, in case both ways of reading are wrong alike. The last one is 3 * 1000000000,
    // which no signed 32-bit integer holds.
    EXPECT_EQ(table->text(0, 7), QStringLiteral("bound"));
    EXPECT_EQ(table->text(1, 8), QStringLiteral("2-x"));
    EXPECT_EQ(table->text(0, 6), QStringLiteral("?"));
    EXPECT_EQ(table->number(2, 3), 3000000000LL);
}

TEST_F(LivePgTableTest, ARefusedQuestionIsAnErrorWithTheServersCode)
{
    EXPECT_FALSE(session.openTable(QStringLiteral("select * from kr_no_such_table where a = ?"), {1}));
    EXPECT_EQ(session.lastError().nativeCode, QStringLiteral("42P01"));
    EXPECT_TRUE(session.lastError().text.contains(QStringLiteral("kr_no_such_table")));
    // The connection stays usable, and a kept result outlives the next questions.
    auto kept = session.openTable(QStringLiteral("select 'kept'"));
    ASSERT_TRUE(kept);
    auto next = session.openTable(QStringLiteral("select 1"));
    ASSERT_TRUE(next) << session.lastError().text.toStdString();
    // Read only after the second result has arrived: each table must own its data.
    EXPECT_EQ(kept->text(0, 0), QStringLiteral("kept"));
    EXPECT_EQ(next->number(0, 0), 1);
}

// Questions asked ahead on other connections answer as when asked in
// turn, in any order of taking; one that fails there is asked again here, so
// its error is the session's own.
TEST_F(LivePgTableTest, QuestionsAskedAheadAnswerAsAskedInTurn)
{
    const QString rel = QStringLiteral("select c.relname, c.relkind from pg_class c inner join pg_namespace n "
                                       "on n.oid = c.relnamespace where n.nspname = ? order by 1");
    const QString num = QStringLiteral("select g, 'タ' || g, g % 2 = 0 from generate_series(1, 2000) g");
    const QString bad = QStringLiteral("select * from kr_no_such_table");
    // Two calls: two connections beside the session's own.
    session.askAhead({{num, {}}});
    // The failing question shares a call with a good one, so its error must not spoil that one's
    // answer.
    session.askAhead({{rel, {QStringLiteral("pg_catalog")}}, {bad, {}}});
    // Asked for first although it was sent last. Statement text and parameters both have to match
    // what was asked ahead.
    auto ahead = session.openTable(rel, {QStringLiteral("pg_catalog")});
    ASSERT_TRUE(ahead) << session.lastError().text.toStdString();
    auto numbers = session.openTable(num);
    ASSERT_TRUE(numbers) << session.lastError().text.toStdString();
    EXPECT_FALSE(session.openTable(bad));
    EXPECT_EQ(session.lastError().nativeCode, QStringLiteral("42P01"));

    auto inTurn = session.openTable(rel, {QStringLiteral("pg_catalog")});
    ASSERT_TRUE(inTurn);
    ASSERT_EQ(ahead->rowCount(), inTurn->rowCount());
    // Without this, two empty results would pass the comparison below.
    ASSERT_GT(ahead->rowCount(), 0);
    for (int r = 0; r < ahead->rowCount(); ++r)
        for (int i = 0; i < ahead->fieldCount(); ++i)
            ASSERT_EQ(ahead->value(r, i), inTurn->value(r, i)) << r << ", " << i;
    ASSERT_EQ(numbers->rowCount(), 2000);
    // Row r holds g = r + 1, so row 1999 holds 2000 and row 1 holds 2, which is even and gives
    // true.
    EXPECT_EQ(numbers->text(1999, 1), QStringLiteral("タ2000"));
    EXPECT_TRUE(numbers->flag(1, 2));
    EXPECT_EQ(numbers->value(1, 2).typeId(), QMetaType::Bool);
    // Another schema's question was not asked ahead: it is asked here.
    auto other = session.openTable(rel, {QStringLiteral("information_schema")});
    ASSERT_TRUE(other);
    EXPECT_GT(other->rowCount(), 0);
}

// Once the session's own connection is gone, nothing asked ahead is given:
// the caller hears of the loss as when asking in turn.
TEST_F(LivePgTableTest, NothingAskedAheadIsGivenOnceTheConnectionIsGone)
{
    // The server process behind this session's own connection, needed so that another session can
    // end exactly that one.
    auto q = session.open(QStringLiteral("select pg_backend_pid()"));
    ASSERT_TRUE(q && q->next());
    const qint64 pid = q->value(0).toLongLong();
    q.reset();
    session.askAhead({{QStringLiteral("select 1"), {}}});
    const krtest::DbParams db = krtest::dbParams("KR_TEST_PG");
    TkrQtSqlSession admin;
    ASSERT_TRUE(admin.connect({QStringLiteral("QPSQL"), db.host, db.port, db.user, db.password, db.database, {}}));
    ASSERT_TRUE(admin.execute(QStringLiteral("select pg_terminate_backend(?)"), {pid}));
    // The same question was asked ahead over another connection, so an answer may well exist; it
    // must still be refused because the session itself has lost its server.
    EXPECT_FALSE(session.openTable(QStringLiteral("select 1")));
    EXPECT_TRUE(session.lastError().isError());
}

// What was asked ahead and is no longer wanted is stopped, and the session
// goes on as before.
TEST_F(LivePgTableTest, DroppedQuestionsStopAndTheSessionGoesOn)
{
    // The sleep is long enough to be still running when the drop comes; waiting for it would hold
    // the test for 20 seconds.
    session.askAhead({{QStringLiteral("select pg_sleep(20)"), {}}, {QStringLiteral("select 2"), {}}});
    session.dropAhead();
    // The same text was asked ahead and dropped, so it has to be answered as a new question.
    auto t = session.openTable(QStringLiteral("select 2"));
    ASSERT_TRUE(t) << session.lastError().text.toStdString();
    EXPECT_EQ(t->number(0, 0), 2);
    session.askAhead({{QStringLiteral("select pg_sleep(20)"), {}}});
    // Disconnects with a question still running and no dropAhead() before it, so disconnect() has
    // to cope with that itself.
    session.disconnect();
    EXPECT_FALSE(session.connected());
}

// Runs every LiveSessionTest case once per row of kBackends; a new row is enough to cover another
// server.
INSTANTIATE_TEST_SUITE_P(Servers, LiveSessionTest, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<Backend> &info) {
                             // Skips the leading Q, so QPSQL yields names ending in /PSQL.
                             return std::string(info.param.driver + 1);
                         });

} // namespace
