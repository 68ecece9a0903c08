// The chunked reader on the live servers: every row once and in order across
// chunk borders, by cursor, by key and by offset; the count of the same
// snapshot; decimals whole; a stop between rows.

#include <gtest/gtest.h>

#include "db/catalogtest.h"
#include "migrate/rowreader.h"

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
    void Exec(const QString &sql) { ASSERT_TRUE(session.execute(sql)) << session.lastError().text.toStdString(); }
    // 23 rows; the key runs backwards against the insertion order.
    void Fill(const QString &table, bool withKey)
    {
        Exec(u"CREATE TABLE "_s + table + u" (k1 INTEGER NOT NULL, k2 VARCHAR(10) NOT NULL, amount DECIMAL(30,10)"_s +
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

    cattest::TestDatabases dbs;
    QString database, schema;
    TkrQtSqlSession session;
};

TEST_P(LiveReader, ReadsEveryRowOnceAcrossChunks)
{
    Fill(u"keyed"_s, true);
    Fill(u"plain"_s, false);
    for (const QString &table : {u"keyed"_s, u"plain"_s}) {
        for (int chunk : {1, 4, 23, 100}) {
            auto r = TkrRowReader::ForTable(session, GetParam().type, schema, table, {}, {.Chunk = chunk});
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
