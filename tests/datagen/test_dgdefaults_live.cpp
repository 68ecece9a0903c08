// Test data with nothing but the window's defaults, on schemas as real
// servers hold them (identity, serial, AUTO_INCREMENT, ON UPDATE time
// stamps, foreign keys, unique columns, TEXT, ENUM, SET, YEAR, generated
// columns): the model is reversed from the live database, every table gets
// the rows asked for, parents first, and a second pass does too; after each
// pass the next ordinary insert works.

#include <gtest/gtest.h>

#include <QFile>

#include "datagen/dgrun.h"
#include "db/catalogtest.h"
#include "db/schemareader.h"
#include "model/entity.h"
#include "model/modelinstance.h"

namespace {

using namespace Qt::StringLiterals;

struct DefaultsCase
{
    const char *envName;
    const char *driver;
    TkrDatabaseType type;
    const char *fixture;
    // An ordinary insert per table whose key the server numbers.
    const char *const *inserts;
};

const char *const kMyInserts[] = {
    "INSERT INTO country (country) VALUES ('next')",
    "INSERT INTO language (name) VALUES ('next')",
    "INSERT INTO price (net) VALUES (1.00)",
    nullptr,
};
const char *const kPgInserts[] = {
    "INSERT INTO country (country) VALUES ('next')",
    "INSERT INTO city (city, country_id) VALUES ('next', (SELECT min(country_id) FROM country))",
    "INSERT INTO language (name) VALUES ('next')",
    "INSERT INTO payment (customer_id, amount, payment_date) VALUES ((SELECT min(customer_id) FROM customer), 1, now())",
    nullptr,
};

const DefaultsCase kCases[] = {
    {"KR_TEST_MYSQL", "QMYSQL", dtMySQL, "mariadb.sql", kMyInserts},
    {"KR_TEST_PG", "QPSQL", dtPostgreSQL, "postgresql.sql", kPgInserts},
};

QStringList FixtureStatements(const QString &name)
{
    QFile f(QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u"/sakilalike/"_s + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    QStringList out;
    for (const QString &part : QString::fromUtf8(f.readAll()).split(u";\n"_s)) {
        QStringList lines;
        for (const QString &l : part.split(u'\n'))
            if (!l.trimmed().startsWith(u"--"_s))
                lines << l;
        if (!lines.join(u'\n').trimmed().isEmpty())
            out << lines.join(u'\n');
    }
    return out;
}

// Table names of the statements, in their order: parents first.
QStringList TableOrder(const QStringList &statements)
{
    QStringList out;
    for (const QString &s : statements)
        if (s.startsWith(u"CREATE TABLE "_s))
            out << s.mid(13).section(u' ', 0, 0);
    return out;
}

class DefaultsLive : public ::testing::TestWithParam<DefaultsCase>
{
protected:
    void SetUp() override
    {
        const DefaultsCase &c = GetParam();
        ASSERT_TRUE(dbs.Open(c.envName, QString::fromLatin1(c.driver))) << dbs.Failure().toStdString();
        database = dbs.Create("dgdef", c.type == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
        ASSERT_TRUE(session.connect(dbs.ParamsFor(database))) << session.lastError().text.toStdString();
    }

    cattest::TestDatabases dbs;
    QString database;
    TkrQtSqlSession session;
};

TEST_P(DefaultsLive, EveryTableGetsItsRowsTwiceInARow)
{
    const DefaultsCase &c = GetParam();
    const QStringList statements = FixtureStatements(QString::fromLatin1(c.fixture));
    for (const QString &s : statements)
        ASSERT_TRUE(session.execute(s)) << s.toStdString() << "\n" << session.lastError().text.toStdString();
    const std::unique_ptr<TkrModelInstance> root = cattest::NewModel(c.type);
    TkrModelInstance &model = *root;
    const std::unique_ptr<TkrDbModule> reader = cattest::NewLiveModule(c.type);
    reader->Connect(dbs.ParamsFor(database));
    ReadSchema(*reader, model, c.type == dtMySQL ? database : u"public"_s);
    reader->Disconnect();

    constexpr int kRows = 25;
    const QStringList tables = TableOrder(statements);
    for (int pass = 1; pass <= 2; ++pass) {
        for (const QString &name : tables) {
            SCOPED_TRACE(QString(name + u" pass "_s + QString::number(pass)).toStdString());
            TkrEntityInstance *e = model.Entities().FindPName(name, false);
            ASSERT_TRUE(e);
            TDataGenJob job;
            job.Table.Model = &model;
            job.Table.Entity = e;
            job.Table.DBType = c.type;
            job.Table.Schema = e->Schema();
            job.Table.Name = e->PhysicalName();
            InitColParams(job.Settings, *e);
            ClassifyColumns(job.Settings, job.Table, nullptr, QDateTime::currentDateTime());
            job.Settings.Count = kRows;
            const TDgRefusal refusal = CheckSettings(job.Settings, job.Table, false);
            ASSERT_FALSE(refusal.isRefused()) << refusal.Message.toStdString() << " column "
                                              << refusal.Column;
            const qint64 before =
                cattest::QueryRows(session, u"SELECT COUNT(*) FROM "_s + name).value(0).toLongLong();
            QStringList log;
            TDataGenHooks hooks;
            hooks.Log = [&log](const QString &line) { log << line; };
            hooks.AskContinue = [](const QString &, bool &ignore) {
                ignore = true;
                return true;
            };
            TkrDgRandom random(quint64(pass * 1000 + name.size()));
            const TDataGenResult r = RunDataGen(session, job, hooks, random);
            EXPECT_EQ(r.Committed, kRows) << log.join(u'\n').toStdString();
            EXPECT_TRUE(r.Clean()) << log.join(u'\n').toStdString();
            const QStringList count = cattest::QueryRows(session, u"SELECT COUNT(*) FROM "_s + name);
            EXPECT_EQ(count, QStringList{QString::number(before + kRows)});
        }
        for (const char *const *sql = c.inserts; *sql; ++sql)
            EXPECT_TRUE(session.execute(QString::fromUtf8(*sql)))
                << *sql << "\n" << session.lastError().text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, DefaultsLive, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return info.param.type == dtMySQL ? "MariaDB" : "PostgreSQL"; });

} // namespace
