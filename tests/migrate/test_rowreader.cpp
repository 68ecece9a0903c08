// The chunked reader on the live servers: every row once and in order across
// chunk borders, by cursor, by key and by offset; the count of the same
// snapshot; decimals whole; a stop between rows.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QThread>

#include <cmath>
#include <cstring>
#include <random>

#include "db/catalogtest.h"
#include "migrate/rowreader.h"
#include "platform/mystream.h"

namespace {

using namespace Qt::StringLiterals;

struct ReaderBackend
{
    const char *envName;
    const char *driver;
    TkrDatabaseType type;
};

const ReaderBackend kReaderBackends[] = {
    {"KR_TEST_PG", "QPSQL", dtPostgreSQL},
    {"KR_TEST_MYSQL", "QMYSQL", dtMySQL},
};

class LiveReader : public ::testing::TestWithParam<ReaderBackend>
{
protected:
    void SetUp() override
    {
        const ReaderBackend &b = GetParam();
        ASSERT_TRUE(dbs.Open(b.envName, QString::fromLatin1(b.driver))) << dbs.Failure().toStdString();
        database = dbs.Create("rr", b.type == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
        ASSERT_TRUE(session.connect(dbs.ParamsFor(database))) << session.lastError().text.toStdString();
        schema = cattest::LiveSchema(b.type, database);
    }
    void Exec(const QString &sql)
    {
        ASSERT_TRUE(session.execute(sql)) << session.lastError().text.toStdString();
    }
    // 23 rows; the key runs backwards against the insertion order.
    void Fill(const QString &table, bool withKey)
    {
        Exec(u"CREATE TABLE "_s + table +
             u" (k1 INTEGER NOT NULL, k2 VARCHAR(10) NOT NULL, amount DECIMAL(30,10)"_s +
             (withKey ? u", PRIMARY KEY (k1, k2))"_s : u")"_s));
        for (int i = 0; i < 23; ++i)
            Exec(u"INSERT INTO %1 VALUES (%2, '%3', 12345678901234567890.0123456789)"_s.arg(table)
                     .arg(22 - i) // two rows share k1: the key's second column orders them
                     .arg(i % 2 ? u"b"_s : u"a"_s));
    }
    QStringList ReadAll(TkrRowReader &r)
    {
        QStringList out;
        while (r.Next())
            out << r.Value(0).toString() + u'/' + r.Value(1).toString();
        return out;
    }

    // Stopped after one row, then closed or simply dropped: the session asks
    // again, on a small table and on one the server is still sending.
    void StopAfterOneRow(const QString &table, int rows, TkrRowReaderOptions options)
    {
        for (bool close : {true, false}) {
            int asked = 0;
            options.Stop = [&] { return ++asked > 1; };
            auto r = TkrRowReader::ForTable(session, GetParam().type, schema, table, {}, options);
            ASSERT_TRUE(r->Open());
            EXPECT_EQ(r->ByCopy(), options.Copy);
            EXPECT_TRUE(r->Next());
            EXPECT_FALSE(r->Next());
            EXPECT_TRUE(r->Stopped());
            if (close)
                r->Close();
            r.reset();
            EXPECT_FALSE(session.inTransaction());
            for (int again = 0; again < 2; ++again) {
                auto q = session.open(u"SELECT COUNT(*) FROM "_s + table);
                ASSERT_TRUE(q) << session.lastError().text.toStdString();
                ASSERT_TRUE(q->next());
                EXPECT_EQ(q->value(0).toInt(), rows);
            }
        }
    }

    cattest::TestDatabases dbs;
    QString database, schema;
    TkrQtSqlSession session;
};

TEST_P(LiveReader, ReadsEveryRowOnceAcrossChunks)
{
    Fill(u"keyed"_s, true);
    Fill(u"plain"_s, false);
    for (const QString &table : {u"keyed"_s, u"plain"_s}) {
        for (int chunk : {1, 4, 23, 100, 0, -1}) {
            // Chunk 0 stands for the stream a MySQL reader may be asked for, -1 for COPY.
            auto r = TkrRowReader::ForTable(
                session, GetParam().type, schema, table, {},
                {.Chunk = chunk > 0 ? chunk : 5000, .Stream = chunk == 0, .Copy = chunk == -1});
            ASSERT_TRUE(r->Open()) << r->Error().toStdString();
            EXPECT_EQ(r->Count(), 23);
            EXPECT_EQ(r->FieldNames().size(), 3);
            QStringList rows;
            QString amount;
            while (r->Next()) {
                rows << r->Value(0).toString() + u'/' + r->Value(1).toString();
                amount = r->Value(2).toString();
            }
            EXPECT_TRUE(r->Error().isEmpty()) << r->Error().toStdString();
            EXPECT_EQ(rows.size(), 23) << table.toStdString() << " chunk " << chunk;
            EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()).size(), 23) << "a row twice";
            EXPECT_EQ(amount, u"12345678901234567890.0123456789"_s); // no double on the way
            r->Close();
            EXPECT_FALSE(session.inTransaction());
        }
    }
}

// A count asked ahead on a further connection sees the reading's snapshot:
// rows another session adds after the reading began are neither read nor
// counted, whether the count is taken before the rows or after them. A
// reading stopped early leaves the session free.
TEST_P(LiveReader, ACountAskedAheadSeesTheReadingsSnapshot)
{
    if (GetParam().type != dtPostgreSQL)
        GTEST_SKIP() << "PostgreSQL";
    Fill(u"keyed"_s, true);
    TkrQtSqlSession other;
    ASSERT_TRUE(other.connect(dbs.ParamsFor(database))) << other.lastError().text.toStdString();
    int added = 0;
    for (bool countFirst : {true, false}) {
        auto r = TkrRowReader::ForTable(session, dtPostgreSQL, schema, u"keyed"_s, {},
                                        {.Copy = true, .CountAhead = true});
        ASSERT_TRUE(r->Open()) << r->Error().toStdString();
        ASSERT_TRUE(r->ByCopy());
        for (int i = 0; i < 5; ++i, ++added)
            ASSERT_TRUE(other.execute(u"INSERT INTO keyed VALUES (%1, 'new', 1)"_s.arg(100 + added)));
        const qint64 before = countFirst ? r->Count() : -1;
        const QStringList rows = ReadAll(*r);
        EXPECT_TRUE(r->Error().isEmpty()) << r->Error().toStdString();
        EXPECT_EQ(rows.size(), 23 + added - 5) << countFirst;
        EXPECT_EQ(countFirst ? before : r->Count(), 23 + added - 5) << countFirst;
        EXPECT_FALSE(r->Counting());
        r->Close();
        EXPECT_FALSE(session.inTransaction());
    }
    StopAfterOneRow(u"keyed"_s, 23 + added, {.Copy = true, .CountAhead = true});
}

// Where the further connection cannot be made, the reading goes on unharmed:
// no count while the rows come, then the count on the session, in the same
// snapshot, once they are read.
TEST_P(LiveReader, ACountNotHadAheadIsAskedOnceTheRowsAreRead)
{
    if (GetParam().type != dtPostgreSQL)
        GTEST_SKIP() << "PostgreSQL";
    Fill(u"keyed"_s, true);
    ASSERT_TRUE(dbs.admin.execute(u"ALTER DATABASE "_s + database + u" ALLOW_CONNECTIONS false"_s))
        << dbs.admin.lastError().text.toStdString();
    auto r = TkrRowReader::ForTable(session, dtPostgreSQL, schema, u"keyed"_s, {},
                                    {.Copy = true, .CountAhead = true});
    ASSERT_TRUE(r->Open()) << r->Error().toStdString();
    ASSERT_TRUE(r->ByCopy());
    ASSERT_TRUE(r->Next());
    EXPECT_EQ(r->Count(), -1);
    EXPECT_TRUE(r->Error().isEmpty()) << r->Error().toStdString();
    int rows = 1;
    while (r->Next())
        ++rows;
    EXPECT_TRUE(r->Error().isEmpty()) << r->Error().toStdString();
    EXPECT_EQ(rows, 23);
    EXPECT_EQ(r->Count(), 23);
    r->Close();
    EXPECT_TRUE(dbs.admin.execute(u"ALTER DATABASE "_s + database + u" ALLOW_CONNECTIONS true"_s));
}

TEST_P(LiveReader, AnEmptyTableGivesItsColumnsAndNoRow)
{
    Exec(u"CREATE TABLE empty_t (a INTEGER PRIMARY KEY, b VARCHAR(3))"_s);
    auto r = TkrRowReader::ForTable(session, GetParam().type, schema, u"empty_t"_s);
    ASSERT_TRUE(r->Open()) << r->Error().toStdString();
    EXPECT_EQ(r->FieldNames(), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(r->Count(), 0);
    EXPECT_FALSE(r->Next());
    EXPECT_TRUE(r->Error().isEmpty());
}

TEST_P(LiveReader, StopsBetweenRowsAndReadsQueries)
{
    Fill(u"keyed"_s, true);
    int asked = 0;
    auto r = TkrRowReader::ForTable(session, GetParam().type, schema, u"keyed"_s, {},
                                    {.Chunk = 4, .Stop = [&] { return ++asked > 6; }});
    ASSERT_TRUE(r->Open());
    EXPECT_EQ(ReadAll(*r).size(), 6);
    EXPECT_TRUE(r->Stopped());

    auto q = TkrRowReader::ForQuery(session, GetParam().type, u"SELECT k1, k2 FROM keyed WHERE k1 < 5"_s,
                                    {.Chunk = 3});
    ASSERT_TRUE(q->Open()) << q->Error().toStdString();
    EXPECT_EQ(q->Count(), 5);
    EXPECT_EQ(ReadAll(*q).size(), 5);
}

// MySQL rows read as the server sends them: the values the driver gives,
// type and all, in key order; and the session answers again once a reading
// ends, also one stopped half way.
TEST_P(LiveReader, AStreamGivesTheDriversValues)
{
    if (GetParam().type != dtMySQL)
        GTEST_SKIP() << "a MySQL reading";
    Exec(
        u"CREATE TABLE kinds (id INT PRIMARY KEY, ti TINYINT, tu TINYINT UNSIGNED, si SMALLINT, mi "
        u"MEDIUMINT, "
        u"iu INT UNSIGNED, bi BIGINT, bu BIGINT UNSIGNED, yr YEAR, bt BIT(10), fl FLOAT, db DOUBLE, "
        u"dc DECIMAL(30,10), dt DATE, tm TIME, dtm DATETIME, dt6 DATETIME(6), ts TIMESTAMP NULL, ch CHAR(3), "
        u"vc VARCHAR(20), tx TEXT, bl BLOB, vb VARBINARY(8), en ENUM('a','b'), st SET('x','y'), bo BOOLEAN)"_s);
    Exec(u"INSERT INTO kinds VALUES (2, -128, 255, -32768, -8388608, 4294967295, -9223372036854775807, "
         u"18446744073709551615, 2024, b'1010000001', 0.1, -1.5e-300, -12345678901234567890.0123456789, "
         u"'2024-02-29', '-838:59:59', '2024-02-29 23:59:59', '2024-01-02 03:04:05.123456', "
         u"'2024-03-10 02:30:00', 'ab', '日本語''\\n', '', x'00FF00', x'', 'b', 'x,y', 1)"_s);
    Exec(u"INSERT INTO kinds (id) VALUES (1)"_s);
    Exec(
        u"INSERT INTO kinds (id, tm, dt, dtm) VALUES (3, '100:00:00', '0000-00-00', '0000-00-00 00:00:00')"_s);
    auto read = [&](bool stream) {
        QList<QVariantList> rows;
        auto r = TkrRowReader::ForTable(session, dtMySQL, schema, u"kinds"_s, {}, {.Stream = stream});
        EXPECT_TRUE(r->Open()) << r->Error().toStdString();
        EXPECT_EQ(r->Count(), 3);
        while (r->Next()) {
            QVariantList row;
            for (int i = 0; i < r->FieldCount(); ++i)
                row << r->Value(i);
            rows << row;
        }
        EXPECT_TRUE(r->Error().isEmpty()) << r->Error().toStdString();
        return rows;
    };
    const QList<QVariantList> paged = read(false), streamed = read(true);
    ASSERT_EQ(paged.size(), 3);
    ASSERT_EQ(streamed.size(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(streamed[row].value(0).toInt(), row + 1) << "key order";
        for (int c = 0; c < paged[row].size(); ++c) {
            if (c == 9)
                continue; // BIT: below
            const QVariant &a = paged[row][c], &b = streamed[row].value(c);
            EXPECT_EQ(a.metaType().id(), b.metaType().id()) << row << "/" << c << " " << a.typeName();
            EXPECT_EQ(a.isNull(), b.isNull()) << row << "/" << c;
            EXPECT_EQ(a.toString(), b.toString()) << row << "/" << c;
        }
    }

    // The bits of a BIT column as their number (the driver's text of them is
    // its raw bytes taken for UTF-8, which loses them).
    EXPECT_EQ(streamed[1].value(9), QVariant(qulonglong(0b1010000001)));
    EXPECT_TRUE(streamed[0].value(9).isNull());

    // Stopped after one row: the session asks again.
    Exec(u"CREATE TABLE many (id INT PRIMARY KEY, v VARCHAR(200))"_s);
    Exec(u"INSERT INTO many SELECT seq, REPEAT('x', 200) FROM seq_1_to_50000"_s);
    StopAfterOneRow(u"kinds"_s, 3, {.Stream = true});
    StopAfterOneRow(u"many"_s, 50000, {.Stream = true});
}

// A stream's rows come as a statement's binary rows where every column's
// text can be made from them: each field's bytes are then the server's own
// text, for every kind, width, sign, fraction and zero fill, and for doubles
// across their whole range (a seeded random draw of bit patterns besides the
// edges). A column whose text only the server makes (FLOAT, a DOUBLE with
// fixed decimals) takes the whole question as text.
TEST_P(LiveReader, AStatementsRowsAreTheServersText)
{
    if (GetParam().type != dtMySQL)
        GTEST_SKIP() << "a MySQL reading";
    Exec(u"CREATE TABLE kinds (id INT PRIMARY KEY, ti TINYINT, tu TINYINT UNSIGNED, si SMALLINT, "
         u"mi MEDIUMINT, iu INT UNSIGNED, bi BIGINT, bu BIGINT UNSIGNED, iz INT(5) ZEROFILL, "
         u"bz BIGINT ZEROFILL, yr YEAR, bt BIT(10), db DOUBLE, dc DECIMAL(30,10), dz DECIMAL(8,2) ZEROFILL, "
         u"dt DATE, tm TIME, t6 TIME(6), t2 TIME(2), dtm DATETIME, d3 DATETIME(3), d6 DATETIME(6), "
         u"ts TIMESTAMP(4) NULL, ch CHAR(5), vc VARCHAR(20), tx LONGTEXT, bl BLOB, vb VARBINARY(8), "
         u"en ENUM('a','b'), st SET('x','y'), bo BOOLEAN, js JSON, pt POINT, dn DOUBLE NOT NULL DEFAULT 0, "
         u"l1 VARCHAR(10) CHARACTER SET latin1, vb2 VARCHAR(10) COLLATE utf8mb4_bin)"_s);
    Exec(u"INSERT INTO kinds (id) VALUES (1)"_s);
    Exec(u"INSERT INTO kinds VALUES (2, -128, 255, -32768, -8388608, 4294967295, -9223372036854775808, "
         u"18446744073709551615, 42, 7, 2024, b'1010000001', -1.5e-300, -12345678901234567890.0123456789, "
         u"1.5, '2024-02-29', '-838:59:59', '-00:00:00.000001', '100:00:00.5', '2024-02-29 23:59:59', "
         u"'2024-01-02 03:04:05.1', '2024-01-02 03:04:05.123456', '2024-03-10 02:30:00.0001', 'ab ', "
         u"'日本語''\\n', REPEAT('長い', 40000), x'00FF00', x'', 'b', 'x,y', 1, '{\"a\": [1, 2.5]}', "
         u"POINT(1.5, -2), 0, 'caf\u00e9', 'Ab')"_s);
    Exec(u"INSERT INTO kinds (id, tm, t6, dt, dtm, d6, yr, iz, bz, dz, tx) VALUES (3, '100:00:00', "
         u"'838:59:59.999999', '0000-00-00', '0000-00-00 00:00:00', '0000-00-00 00:00:00.000000', 0, 123456, "
         u"0, 0, '')"_s);
    // Partial zero dates and a date before the year 1000, as a lax mode keeps them.
    Exec(u"INSERT INTO kinds (id, dt, dtm, d3, t2, yr) VALUES (4, '2024-02-00', '2024-00-00 10:00:00', "
         u"'0999-12-31 23:59:59.999', '-100:00:00.5', 1901)"_s);
    // Doubles: the edges of the notation and of the range, then random bit patterns.
    QStringList doubles = {u"0e0"_s,
                           u"-0e0"_s,
                           u"1e15"_s,
                           u"1e16"_s,
                           u"999999999999999e0"_s,
                           u"1234567890123456e0"_s,
                           u"123456789012345678e0"_s,
                           u"1e14"_s,
                           u"1e-14"_s,
                           u"1e-15"_s,
                           u"1e-16"_s,
                           u"0.0001e0"_s,
                           u"0.1e0 + 0.2e0"_s,
                           u"1e21"_s,
                           u"1e100"_s,
                           u"1e-100"_s,
                           u"5e-324"_s,
                           u"-2.2250738585072014e-308"_s,
                           u"1.7976931348623157e308"_s,
                           u"9007199254740993e0"_s,
                           u"2e0 / 3e0"_s,
                           u"100e0"_s,
                           u"-1.5e0"_s,
                           u"123.456e0"_s,
                           u"1e-5"_s,
                           u"12345678901234.5e0"_s};
    std::mt19937_64 random(20261217);
    for (int i = 0; i < 4000; ++i) {
        const quint64 bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d))
            continue;
        // Some of every size: a random exponent as often as a random pattern.
        if (i % 2)
            d = std::ldexp(std::fmod(std::abs(d), 1.0) + 0.5, int(random() % 2000) - 1000) *
                (i % 4 == 1 ? -1 : 1);
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", d);
        doubles << QString::fromLatin1(text) + (std::strpbrk(text, "e.") ? u""_s : u"e0"_s);
    }
    for (qsizetype at = 0; at < doubles.size(); at += 500) {
        QStringList rows;
        for (qsizetype i = at; i < qMin(at + 500, doubles.size()); ++i)
            rows << u"(%1, %2)"_s.arg(100 + i).arg(doubles.at(i));
        Exec(u"INSERT INTO kinds (id, dn) VALUES "_s + rows.join(u", "_s));
    }
    Exec(u"CREATE TABLE floats (id INT PRIMARY KEY, fl FLOAT, fd DOUBLE(8,2), db DOUBLE)"_s);
    Exec(u"INSERT INTO floats VALUES (1, 0.1, 1.005, 0.1), (2, NULL, -0.5, 1e300)"_s);

    // Both ways in a session zone that is not UTC: a TIMESTAMP is the server's own conversion either way.
    Exec(u"SET time_zone = '+09:30'"_s);
    const QSqlDatabase db = QSqlDatabase::database(session.connectionName(), false);
    auto executed = [&] {
        return cattest::QueryRows(session, u"SHOW SESSION STATUS LIKE 'Com_stmt_execute'"_s).value(0);
    };
    auto read = [&](const QString &table, TkrMyWire wire) {
        QList<QList<QByteArray>> rows;
        TkrDbError error;
        auto q = krMyOpenStream(db, u"SELECT * FROM "_s + table + u" ORDER BY id"_s, error, wire);
        EXPECT_TRUE(q) << error.text.toStdString();
        if (!q)
            return rows;
        const auto *raw = dynamic_cast<const TkrMyRawRow *>(q.get());
        while (q->next()) {
            QList<QByteArray> row;
            for (int i = 0; i < q->fieldCount(); ++i) {
                const char *data = nullptr;
                qsizetype size = 0;
                raw->RawField(i, data, size);
                row << (data ? QByteArray(data, size) : QByteArray());
                EXPECT_EQ(q->isNull(i), data == nullptr);
            }
            rows << row;
        }
        return rows;
    };
    for (const QString table : {u"kinds"_s, u"floats"_s}) {
        const QList<QList<QByteArray>> text = read(table, TkrMyWire::Text);
        const QString before = executed();
        const QList<QList<QByteArray>> best = read(table, TkrMyWire::Best);
        // The statement's way only where every column's text is made here.
        EXPECT_EQ(executed() != before, table == u"kinds"_s) << table.toStdString();
        ASSERT_EQ(best.size(), text.size()) << table.toStdString();
        for (qsizetype row = 0; row < text.size(); ++row)
            for (qsizetype c = 0; c < text[row].size(); ++c)
                EXPECT_EQ(best[row].value(c).toStdString(), text[row][c].toStdString())
                    << table.toStdString() << " " << text[row].value(0).toStdString() << "/" << c;
    }
    EXPECT_EQ(read(u"kinds"_s, TkrMyWire::Best).size(), 4 + doubles.size());
}

// A stream whose reader stalls longer than the session's net_write_timeout
// (its writing waits on a lock) still gives every row; the session keeps its
// own setting afterwards.
TEST_P(LiveReader, AStreamWaitsForAReaderThatStalls)
{
    if (GetParam().type != dtMySQL)
        GTEST_SKIP() << "a MySQL reading";
    Exec(u"CREATE TABLE many (id INT PRIMARY KEY, v VARCHAR(200))"_s);
    Exec(u"INSERT INTO many SELECT seq, REPEAT('x', 200) FROM seq_1_to_50000"_s);
    Exec(u"SET SESSION net_write_timeout = 1"_s);
    auto r = TkrRowReader::ForTable(session, dtMySQL, schema, u"many"_s, {}, {.Stream = true});
    ASSERT_TRUE(r->Open()) << r->Error().toStdString();
    ASSERT_TRUE(r->Next());
    QThread::sleep(3);
    int rows = 1;
    while (r->Next())
        ++rows;
    EXPECT_TRUE(r->Error().isEmpty()) << r->Error().toStdString();
    EXPECT_EQ(rows, 50000);
    r->Close();
    auto q = session.open(u"SELECT @@SESSION.net_write_timeout"_s);
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(q->value(0).toInt(), 1);
}

// A MySQL stream counted for a progress figure: a small table counts the
// rows it gave, never asking the server; a large one's count is asked beside
// its rows, on one further connection for table after table, each total
// right; a large table read whole within the reader's wait asks nothing. A
// count still running when its asker goes is stopped by the server; where
// the further connection cannot be made, the rows come all the same,
// without a total.
TEST_P(LiveReader, ACountAskedAsideComesOnAConnectionOfItsOwn)
{
    if (GetParam().type != dtMySQL)
        GTEST_SKIP() << "a MySQL reading";
    Fill(u"keyed"_s, true);
    const qint64 large = TkrRowReader::kCountAsideAfter + 123;
    Exec(u"CREATE TABLE many (id INT PRIMARY KEY)"_s);
    Exec(u"INSERT INTO many SELECT seq FROM seq_1_to_%1"_s.arg(large));
    const auto connections = [&] {
        auto q = dbs.admin.open(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                u"WHERE DB = ? AND ID <> CONNECTION_ID()"_s,
                                {database});
        return q && q->next() ? q->value(0).toInt() : -1;
    };
    using ReadAndCount = std::pair<qint64, qint64>;
    const auto readAll = [&](TkrDbSession &s, const QString &table, TkrMyCountAside &counter,
                             int afterMs = 0) {
        auto r =
            TkrRowReader::ForTable(s, dtMySQL, schema, table, {},
                                   {.Stream = true, .CountAside = &counter, .CountAsideAfterMs = afterMs});
        EXPECT_TRUE(r->Open()) << r->Error().toStdString();
        EXPECT_EQ(r->Count(), -1) << "no count before the rows";
        qint64 read = 0;
        while (r->Next())
            ++read;
        EXPECT_TRUE(r->Error().isEmpty()) << r->Error().toStdString();
        const qint64 count = r->Count();
        EXPECT_FALSE(r->Counting());
        return ReadAndCount{read, count};
    };
    {
        // Read whole before the wait is over: nothing asked, however many the rows.
        TkrMyCountAside counter;
        EXPECT_EQ(readAll(session, u"many"_s, counter, 3600 * 1000), ReadAndCount(large, large));
        EXPECT_EQ(connections(), 1) << "a count was asked before its wait was over";
    }
    {
        TkrMyCountAside counter;
        EXPECT_EQ(readAll(session, u"keyed"_s, counter), ReadAndCount(23, 23));
        EXPECT_EQ(connections(), 1) << "a small table's count was asked";
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(readAll(session, u"many"_s, counter), ReadAndCount(large, large));
        EXPECT_EQ(connections(), 2) << "one counting connection for both";
    }

    QElapsedTimer held;
    {
        TkrMyCountAside counter;
        ASSERT_TRUE(counter.Ask(session, u"SELECT SLEEP(600)"_s));
        QThread::msleep(300);
        EXPECT_TRUE(counter.Running());
        held.start();
    }
    EXPECT_LT(held.elapsed(), 60000) << "the count ran on after its asker went";
    {
        // One nobody will take is stopped, and the connection answers the next.
        TkrMyCountAside counter;
        ASSERT_TRUE(counter.Ask(session, u"SELECT SLEEP(600)"_s));
        QThread::msleep(300);
        QElapsedTimer stopped;
        stopped.start();
        counter.Cancel();
        ASSERT_TRUE(counter.Ask(session, u"SELECT 7"_s));
        EXPECT_EQ(counter.Take(), 7);
        EXPECT_LT(stopped.elapsed(), 60000) << "the cancelled count held up the next";
        EXPECT_EQ(connections(), 2) << "the counting connection was made again";
    }
    TkrQtSqlSession unconnected;
    EXPECT_FALSE(TkrMyCountAside().Ask(unconnected, u"SELECT 1"_s));

    const QString user = u"'"_s + database.right(12) + u"_one'@'127.0.0.1'"_s;
    ASSERT_TRUE(dbs.admin.execute(u"CREATE USER "_s + user +
                                  u" IDENTIFIED BY 'one' WITH MAX_USER_CONNECTIONS 1"_s))
        << dbs.admin.lastError().text.toStdString();
    ASSERT_TRUE(dbs.admin.execute(u"GRANT ALL ON `"_s + database + u"`.* TO "_s + user));
    TkrDbConnectParams one = dbs.ParamsFor(database);
    one.user = database.right(12) + u"_one"_s;
    one.password = u"one"_s;
    {
        TkrQtSqlSession alone;
        ASSERT_TRUE(alone.connect(one)) << alone.lastError().text.toStdString();
        TkrMyCountAside counter;
        EXPECT_EQ(readAll(alone, u"many"_s, counter), ReadAndCount(large, -1));
    }
    dbs.admin.execute(u"DROP USER "_s + user);
}

// PostgreSQL rows read by COPY: the values the driver gives, type and all,
// for every kind of text COPY escapes; a table with a date keeps the cursor;
// the session answers again once a reading ends, also one stopped half way.
TEST_P(LiveReader, ACopyGivesTheDriversValues)
{
    if (GetParam().type != dtPostgreSQL)
        GTEST_SKIP() << "a PostgreSQL reading";
    Exec(u"CREATE TABLE kinds (id INTEGER PRIMARY KEY, bo BOOLEAN, si SMALLINT, bi BIGINT, o OID, "
         u"nu NUMERIC(30,10), nf NUMERIC, f4 REAL, f8 DOUBLE PRECISION, ch CHAR(3), vc VARCHAR(40), tx TEXT, "
         u"by BYTEA, js JSONB, uu UUID, ar INTEGER[], iv INTERVAL, mo MONEY, ip INET, bt BIT VARYING(8))"_s);
    Exec(u"INSERT INTO kinds VALUES (2, true, -32768, -9223372036854775807, 4000000000, "
         u"-12345678901234567890.0123456789, 'NaN', 'Infinity', '-0', 'ab', "
         u"E'tab\\tnl\\ncr\\rbs\\\\bell\\bff\\fvt\\v日本語', E'\\\\N', "
         u"'\\x00ff5c0a09'::bytea, '{\"a\": \"x\\\\ty\"}', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', "
         u"'{1,NULL,3}', '1 day 02:03:04', 12.5, '192.168.0.1/24', B'101')"_s);
    Exec(u"INSERT INTO kinds (id) VALUES (1)"_s);
    Exec(u"INSERT INTO kinds (id, bo, bi, f8, tx, vc, by) VALUES (3, false, 9223372036854775807, -1.5e-300, "
         u"'', "
         u"'\\N', ''::bytea)"_s);
    auto read = [&](bool copy, const QString &table) {
        QList<QVariantList> rows;
        auto r = TkrRowReader::ForQuery(session, dtPostgreSQL,
                                        u"SELECT * FROM "_s + table + u" ORDER BY id"_s, {.Copy = copy});
        EXPECT_TRUE(r->Open()) << r->Error().toStdString();
        EXPECT_EQ(r->ByCopy(), copy && table == u"kinds"_s);
        EXPECT_EQ(r->Count(), 3);
        while (r->Next()) {
            QVariantList row;
            for (int i = 0; i < r->FieldCount(); ++i)
                row << r->Value(i);
            rows << row;
        }
        EXPECT_TRUE(r->Error().isEmpty()) << r->Error().toStdString();
        return rows;
    };
    const QList<QVariantList> cursor = read(false, u"kinds"_s), copied = read(true, u"kinds"_s);
    ASSERT_EQ(cursor.size(), 3);
    ASSERT_EQ(copied.size(), 3);
    for (int row = 0; row < 3; ++row) {
        ASSERT_EQ(cursor[row].size(), copied[row].size());
        for (int c = 0; c < cursor[row].size(); ++c) {
            const QVariant &a = cursor[row][c], &b = copied[row][c];
            EXPECT_EQ(a.metaType().id(), b.metaType().id()) << row << "/" << c << " " << a.typeName();
            EXPECT_EQ(a.isNull(), b.isNull()) << row << "/" << c;
            EXPECT_EQ(a.toString(), b.toString()) << row << "/" << c;
            if (a.typeId() == QMetaType::QByteArray)
                EXPECT_EQ(a.toByteArray(), b.toByteArray()) << row << "/" << c;
            if (a.typeId() == QMetaType::Double)
                EXPECT_EQ(std::signbit(a.toDouble()), std::signbit(b.toDouble())) << row << "/" << c;
        }
    }
    EXPECT_EQ(copied[1][12].toByteArray(), QByteArray::fromHex("00ff5c0a09"));

    // A date column: the driver's own date values, by the cursor.
    Exec(u"CREATE TABLE dated AS SELECT id, DATE '2024-02-29' + id AS d FROM kinds"_s);
    EXPECT_EQ(read(true, u"dated"_s), read(false, u"dated"_s));

    // Stopped after one row: the session asks again.
    Exec(u"CREATE TABLE many AS SELECT g AS id, repeat('x', 200) AS v FROM generate_series(1, 50000) g"_s);
    StopAfterOneRow(u"kinds"_s, 3, {.Copy = true});
    StopAfterOneRow(u"many"_s, 50000, {.Copy = true});
}

// A text that starts with U+FEFF keeps it, read as the server sends it,
// however many it starts with.
TEST_P(LiveReader, ATextStartingWithAByteOrderMarkKeepsIt)
{
    const bool pg = GetParam().type == dtPostgreSQL;
    Exec(u"CREATE TABLE bom (id INTEGER PRIMARY KEY, t VARCHAR(10))"_s);
    Exec(pg ? u"INSERT INTO bom VALUES (1, U&'\\FEFFx'), (2, U&'\\FEFF\\FEFFx'), (3, U&'\\FEFF\\FEFF\\FEFF')"_s
            : u"INSERT INTO bom VALUES (1, X'EFBBBF78'), (2, X'EFBBBFEFBBBF78'), (3, X'EFBBBFEFBBBFEFBBBF')"_s);
    auto r = TkrRowReader::ForTable(session, GetParam().type, schema, u"bom"_s, u"id, t"_s,
                                    {.Stream = !pg, .Copy = pg});
    ASSERT_TRUE(r->Open()) << r->Error().toStdString();
    const QString feff(QChar(0xFEFF));
    QStringList texts;
    while (r->Next())
        texts << r->Value(1).toString();
    EXPECT_EQ(texts, (QStringList{feff + u"x"_s, feff + feff + u"x"_s, feff + feff + feff}));
}

TEST_P(LiveReader, AMissingTableIsAnError)
{
    auto r = TkrRowReader::ForTable(session, GetParam().type, schema, u"nowhere"_s);
    EXPECT_FALSE(r->Open());
    EXPECT_FALSE(r->Error().isEmpty());
    EXPECT_FALSE(r->Next());
}

INSTANTIATE_TEST_SUITE_P(Servers, LiveReader, ::testing::ValuesIn(kReaderBackends), [](const auto &info) {
    return info.param.type == dtPostgreSQL ? "PostgreSQL" : "MariaDB";
});

} // namespace
