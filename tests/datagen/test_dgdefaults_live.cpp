// Test data with nothing but the window's defaults, on schemas as real
// servers hold them (identity, serial, AUTO_INCREMENT, ON UPDATE time
// stamps, foreign keys, unique columns, TEXT, ENUM, SET, YEAR, generated
// columns, and the server-feature schemas: partitions, inheritance, checks,
// JSON, ENUM and SET keys, names with blanks, quotes and leading digits): the
// model is reversed from the live database, every table gets the rows asked
// for, parents first, and a second pass does too; after each pass the next
// ordinary insert works.

#include <gtest/gtest.h>

#include <QFile>

#include "datagen/dgrun.h"
#include "db/catalogtest.h"
#include "db/schemareader.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/relationship.h"

namespace {

using namespace Qt::StringLiterals;

struct DefaultsCase
{
    const char *name;
    const char *envName;
    const char *driver;
    TkrDatabaseType type;
    const char *fixture; // under KR_TEST_FIXTURES, loaded with the server's client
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
const char *const kMyFeatureInserts[] = {
    "INSERT INTO sf_auto (name) VALUES ('next')",
    "INSERT INTO sf_trigger_log (auto_id) VALUES (NULL)",
    nullptr,
};
const char *const kPgFeatureInserts[] = {
    "INSERT INTO sf_identity_always (name) VALUES ('next')",
    "INSERT INTO sf_identity_default (label) VALUES ('next')",
    "INSERT INTO sf_serial (code) VALUES ('~' || (SELECT count(*) FROM sf_serial))",
    "INSERT INTO sf_trigger_log (serial_id) VALUES (NULL)",
    nullptr,
};

const DefaultsCase kCases[] = {
    {"SakilaMariaDB", "KR_TEST_MYSQL", "QMYSQL", dtMySQL, "sakilalike/mariadb.sql", kMyInserts},
    {"SakilaPostgreSQL", "KR_TEST_PG", "QPSQL", dtPostgreSQL, "sakilalike/postgresql.sql", kPgInserts},
    {"ServerFeaturesMariaDB", "KR_TEST_MYSQL", "QMYSQL", dtMySQL, "serverfeatures/mariadb.sql", kMyFeatureInserts},
    {"ServerFeaturesPostgreSQL", "KR_TEST_PG", "QPSQL", dtPostgreSQL, "serverfeatures/postgresql.sql",
     kPgFeatureInserts},
};

// The model's tables, parents before their children, otherwise in the model's order.
QList<TkrEntityInstance *> ParentsFirst(const TkrModelInstance &model)
{
    QList<TkrEntityInstance *> all;
    for (TkrEntityInstance *e : model.Entities())
        all << e;
    QHash<const TkrEntityInstance *, QList<const TkrEntityInstance *>> parents;
    for (const TkrRelationInstance *r : model.Relations())
        if (r->ParentEntity() && r->ChildEntity() && r->ParentEntity() != r->ChildEntity())
            parents[r->ChildEntity()] << r->ParentEntity();
    QList<TkrEntityInstance *> out;
    QSet<const TkrEntityInstance *> placed;
    while (out.size() < all.size()) {
        const qsizetype before = out.size();
        for (TkrEntityInstance *e : std::as_const(all)) {
            if (placed.contains(e))
                continue;
            const auto &ps = parents.value(e);
            if (std::all_of(ps.cbegin(), ps.cend(), [&](const TkrEntityInstance *p) { return placed.contains(p); })) {
                out << e;
                placed.insert(e);
            }
        }
        if (out.size() == before) // a cycle: the rest as they come
            for (TkrEntityInstance *e : std::as_const(all))
                if (!placed.contains(e)) {
                    out << e;
                    placed.insert(e);
                }
    }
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
    void TearDown() override
    {
        // The MariaDB server-feature schema makes <name>_other, whose key refers to this one.
        if (GetParam().type == dtMySQL && !database.isEmpty())
            dbs.admin.execute(u"DROP DATABASE IF EXISTS `"_s + database + u"_other`"_s);
    }
    QString LoadFixture()
    {
        const DefaultsCase &c = GetParam();
        const QString file =
            QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u'/' + QString::fromLatin1(c.fixture);
        const auto &p = dbs.db;
        if (c.type == dtPostgreSQL)
            return cattest::RunClient(u"psql"_s,
                                      {u"-h"_s, p.host, u"-p"_s, QString::number(p.port), u"-U"_s, p.user, u"-d"_s,
                                       database, u"-q"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-f"_s, file},
                                      {}, {u"PGPASSWORD="_s + p.password});
        return cattest::RunClient(u"mariadb"_s,
                                  {u"--no-defaults"_s, u"-h"_s, p.host, u"-P"_s, QString::number(p.port), u"-u"_s,
                                   p.user, u"-p"_s + p.password, database},
                                  file);
    }

    cattest::TestDatabases dbs;
    QString database;
    TkrQtSqlSession session;
};

TEST_P(DefaultsLive, EveryTableGetsItsRowsTwiceInARow)
{
    const DefaultsCase &c = GetParam();
    ASSERT_EQ(LoadFixture(), QString()) << c.fixture;
    const std::unique_ptr<TkrModelInstance> root = cattest::NewModel(c.type);
    TkrModelInstance &model = *root;
    const std::unique_ptr<TkrDbModule> reader = cattest::NewLiveModule(c.type);
    reader->Connect(dbs.ParamsFor(database));
    ReadSchema(*reader, model, c.type == dtMySQL ? database : u"public"_s);
    reader->Disconnect();

    constexpr int kRows = 25;
    const QList<TkrEntityInstance *> tables = ParentsFirst(model);
    ASSERT_GE(tables.size(), 8);
    auto countOf = [&](const TkrEntityInstance *e) {
        const QChar q = c.type == dtMySQL ? u'`' : u'"';
        const QString quoted = q + QString(e->PhysicalName()).replace(q, QString(2, q)) + q;
        return cattest::QueryRows(session, u"SELECT COUNT(*) FROM "_s + quoted).value(0).toLongLong();
    };
    for (int pass = 1; pass <= 2; ++pass) {
        for (TkrEntityInstance *e : tables) {
            const QString name = e->PhysicalName();
            SCOPED_TRACE(QString(name + u" pass "_s + QString::number(pass)).toStdString());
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
            const qint64 before = countOf(e);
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
            EXPECT_EQ(countOf(e), before + kRows);
        }
        for (const char *const *sql = c.inserts; *sql; ++sql)
            EXPECT_TRUE(session.execute(QString::fromUtf8(*sql)))
                << *sql << "\n" << session.lastError().text.toStdString();
    }
}

// A key of ENUM members alone holds as many rows as it has members: the run
// makes those, then says plainly that the key has no value left and how
// many rows it did not make; it never ends as a clean run, and a second run
// says so at once. With a numbered column beside it the key never runs out.
TEST(DefaultsLiveKeys, AnEnumKeyRunsOutPlainly)
{
    cattest::TestDatabases dbs;
    if (!dbs.Open("KR_TEST_MYSQL", u"QMYSQL"_s))
        GTEST_SKIP() << dbs.Failure().toStdString();
    const QString database = dbs.Create("dgkey", u" CHARACTER SET utf8mb4"_s);
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(dbs.ParamsFor(database))) << session.lastError().text.toStdString();
    for (const QString &sql : {u"CREATE TABLE only_enum (kind ENUM('zebra','apple','mango') NOT NULL PRIMARY KEY, "
                               u"note VARCHAR(10))"_s,
                               u"CREATE TABLE enum_and_n (kind ENUM('zebra','apple','mango') NOT NULL, "
                               u"flags SET('b','a') NOT NULL, n INT NOT NULL, PRIMARY KEY (kind, flags, n))"_s})
        ASSERT_TRUE(session.execute(sql)) << session.lastError().text.toStdString();
    const std::unique_ptr<TkrModelInstance> root = cattest::NewModel(dtMySQL);
    const std::unique_ptr<TkrDbModule> reader = cattest::NewLiveModule(dtMySQL);
    reader->Connect(dbs.ParamsFor(database));
    ReadSchema(*reader, *root, database);
    reader->Disconnect();
    struct Expect
    {
        const char *table;
        int pass;
        qint64 committed, notMade;
    };
    for (const Expect &x : {Expect{"only_enum", 1, 3, 22}, Expect{"only_enum", 2, 0, 25},
                            Expect{"enum_and_n", 1, 25, 0}, Expect{"enum_and_n", 2, 25, 0}}) {
        SCOPED_TRACE(std::string(x.table) + " pass " + std::to_string(x.pass));
        TkrEntityInstance *e = root->Entities().FindPName(QString::fromLatin1(x.table), false);
        ASSERT_TRUE(e);
        TDataGenJob job;
        job.Table.Model = root.get();
        job.Table.Entity = e;
        job.Table.DBType = dtMySQL;
        job.Table.Schema = e->Schema();
        job.Table.Name = e->PhysicalName();
        InitColParams(job.Settings, *e);
        ClassifyColumns(job.Settings, job.Table, nullptr, QDateTime::currentDateTime());
        job.Settings.Count = 25;
        ASSERT_FALSE(CheckSettings(job.Settings, job.Table, false).isRefused());
        QStringList log;
        int asked = 0;
        TDataGenHooks hooks;
        hooks.Log = [&log](const QString &line) { log << line; };
        hooks.AskContinue = [&asked](const QString &, bool &) {
            ++asked;
            return true;
        };
        TkrDgRandom random(7);
        const TDataGenResult r = RunDataGen(session, job, hooks, random);
        const std::string text = log.join(u'\n').toStdString();
        EXPECT_EQ(r.Committed, x.committed) << text;
        EXPECT_EQ(r.NotMade, x.notMade) << text;
        EXPECT_EQ(r.Refused, 0) << text;
        EXPECT_EQ(asked, 0) << text;
        EXPECT_EQ(r.Clean(), x.notMade == 0) << text;
        if (x.notMade > 0) {
            EXPECT_TRUE(log.join(u'\n').contains(u"一意キー (kind) の値の組み合わせをすべて使ったため"_s)) << text;
            EXPECT_TRUE(log.contains(u"作成要求 25 件／確定 %1 件／エラー 0 件／未作成 %2 件"_s.arg(x.committed)
                                         .arg(x.notMade)))
                << text;
        }
    }
    EXPECT_EQ(cattest::QueryRows(session, u"SELECT COUNT(*) FROM only_enum"_s), QStringList{u"3"_s});
    EXPECT_EQ(cattest::QueryRows(session, u"SELECT COUNT(*) FROM enum_and_n"_s), QStringList{u"50"_s});
}

// A boolean key holds two rows: the run makes them with its two values,
// never with a number, then says the rest were not made. A run that cannot
// start (its table is gone) says how many rows it was asked for and made none of.
TEST(DefaultsLiveKeys, ABooleanKeyTakesItsTwoValuesAndAFailedStartCountsTheRowsAsked)
{
    cattest::TestDatabases dbs;
    if (!dbs.Open("KR_TEST_PG", u"QPSQL"_s))
        GTEST_SKIP() << dbs.Failure().toStdString();
    const QString database = dbs.Create("dgbool");
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(dbs.ParamsFor(database))) << session.lastError().text.toStdString();
    ASSERT_TRUE(session.execute(u"CREATE TABLE only_flag (flag BOOLEAN PRIMARY KEY, note VARCHAR(10))"_s))
        << session.lastError().text.toStdString();
    const std::unique_ptr<TkrModelInstance> root = cattest::NewModel(dtPostgreSQL);
    const std::unique_ptr<TkrDbModule> reader = cattest::NewLiveModule(dtPostgreSQL);
    reader->Connect(dbs.ParamsFor(database));
    ReadSchema(*reader, *root, u"public"_s);
    reader->Disconnect();
    TkrEntityInstance *e = root->Entities().FindPName(u"only_flag"_s, false);
    ASSERT_TRUE(e);
    auto run = [&](QStringList &log) {
        TDataGenJob job;
        job.Table.Model = root.get();
        job.Table.Entity = e;
        job.Table.DBType = dtPostgreSQL;
        job.Table.Schema = e->Schema();
        job.Table.Name = e->PhysicalName();
        InitColParams(job.Settings, *e);
        ClassifyColumns(job.Settings, job.Table, nullptr, QDateTime::currentDateTime());
        job.Settings.Count = 30;
        EXPECT_FALSE(CheckSettings(job.Settings, job.Table, false).isRefused());
        TDataGenHooks hooks;
        hooks.Log = [&log](const QString &line) { log << line; };
        hooks.AskContinue = [](const QString &, bool &ignore) {
            ignore = true;
            return true;
        };
        TkrDgRandom random(11);
        return RunDataGen(session, job, hooks, random);
    };
    QStringList log;
    const TDataGenResult r = run(log);
    const std::string text = log.join(u'\n').toStdString();
    EXPECT_EQ(r.Committed, 2) << text;
    EXPECT_EQ(r.Refused, 0) << text;
    EXPECT_EQ(r.NotMade, 28) << text;
    EXPECT_EQ(cattest::QueryRows(session, u"SELECT flag FROM only_flag ORDER BY flag"_s),
              (QStringList{u"false"_s, u"true"_s}));

    ASSERT_TRUE(session.execute(u"DROP TABLE only_flag"_s));
    QStringList failed;
    const TDataGenResult f = run(failed);
    EXPECT_TRUE(f.Failed) << failed.join(u'\n').toStdString();
    EXPECT_TRUE(failed.contains(u"作成要求 30 件／確定 0 件／エラー 0 件／未作成 30 件"_s))
        << failed.join(u'\n').toStdString();
}

// The window's defaults on MariaDB columns of the types a string or a
// number does not fit as it comes: a BINARY(n) value holds n bytes at most,
// a spatial column is named and left NULL; every row counted as made is in.
TEST(DefaultsLiveKeys, BinaryAndSpatialColumnsTakeValuesTheyHold)
{
    cattest::TestDatabases dbs;
    if (!dbs.Open("KR_TEST_MYSQL", u"QMYSQL"_s))
        GTEST_SKIP() << dbs.Failure().toStdString();
    const QString database = dbs.Create("dgbin", u" CHARACTER SET utf8mb4"_s);
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(dbs.ParamsFor(database))) << session.lastError().text.toStdString();
    ASSERT_TRUE(session.execute(
        u"CREATE TABLE shapes (id INT PRIMARY KEY, b4 BINARY(4), vb VARBINARY(6), tb TINYBLOB, g GEOMETRY, "
        u"p POINT, ls LINESTRING, pg POLYGON, mp MULTIPOINT, gc GEOMETRYCOLLECTION, note VARCHAR(12))"_s))
        << session.lastError().text.toStdString();
    const std::unique_ptr<TkrModelInstance> root = cattest::NewModel(dtMySQL);
    const std::unique_ptr<TkrDbModule> reader = cattest::NewLiveModule(dtMySQL);
    reader->Connect(dbs.ParamsFor(database));
    ReadSchema(*reader, *root, database);
    reader->Disconnect();
    TkrEntityInstance *e = root->Entities().FindPName(u"shapes"_s, false);
    ASSERT_TRUE(e);
    TDataGenJob job;
    job.Table.Model = root.get();
    job.Table.Entity = e;
    job.Table.DBType = dtMySQL;
    job.Table.Schema = e->Schema();
    job.Table.Name = e->PhysicalName();
    InitColParams(job.Settings, *e);
    ClassifyColumns(job.Settings, job.Table, nullptr, QDateTime::currentDateTime());
    job.Settings.Count = 40;
    ASSERT_FALSE(CheckSettings(job.Settings, job.Table, false).isRefused());
    QStringList log;
    TDataGenHooks hooks;
    hooks.Log = [&log](const QString &line) { log << line; };
    hooks.AskContinue = [](const QString &, bool &ignore) {
        ignore = true;
        return true;
    };
    TkrDgRandom random(5);
    const TDataGenResult r = RunDataGen(session, job, hooks, random);
    const std::string text = log.join(u'\n').toStdString();
    EXPECT_EQ(r.Refused, 0) << text;
    EXPECT_EQ(r.Committed, 40) << text;
    EXPECT_EQ(cattest::QueryRows(session, u"SELECT COUNT(*) FROM shapes WHERE g IS NULL AND p IS NULL AND "
                                          u"ls IS NULL AND pg IS NULL AND mp IS NULL AND gc IS NULL"_s),
              QStringList{u"40"_s});
    EXPECT_EQ(cattest::QueryRows(session, u"SELECT COUNT(*) FROM shapes WHERE LENGTH(vb) > 6"_s),
              QStringList{u"0"_s});
}

// A run the user ends after a refused row shows the rows it never tried as not made.
TEST(DefaultsLiveKeys, RowsNeverTriedAfterARefusalAreNotMade)
{
    cattest::TestDatabases dbs;
    if (!dbs.Open("KR_TEST_PG", u"QPSQL"_s))
        GTEST_SKIP() << dbs.Failure().toStdString();
    const QString database = dbs.Create("dgstop");
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(dbs.ParamsFor(database))) << session.lastError().text.toStdString();
    ASSERT_TRUE(session.execute(u"CREATE TABLE never (id INTEGER PRIMARY KEY, note VARCHAR(10) "
                                u"CHECK (note = 'never'))"_s))
        << session.lastError().text.toStdString();
    const std::unique_ptr<TkrModelInstance> root = cattest::NewModel(dtPostgreSQL);
    const std::unique_ptr<TkrDbModule> reader = cattest::NewLiveModule(dtPostgreSQL);
    reader->Connect(dbs.ParamsFor(database));
    ReadSchema(*reader, *root, u"public"_s);
    reader->Disconnect();
    TkrEntityInstance *e = root->Entities().FindPName(u"never"_s, false);
    ASSERT_TRUE(e);
    TDataGenJob job;
    job.Table.Model = root.get();
    job.Table.Entity = e;
    job.Table.DBType = dtPostgreSQL;
    job.Table.Schema = e->Schema();
    job.Table.Name = e->PhysicalName();
    InitColParams(job.Settings, *e);
    ClassifyColumns(job.Settings, job.Table, nullptr, QDateTime::currentDateTime());
    job.Settings.Count = 30;
    ASSERT_FALSE(CheckSettings(job.Settings, job.Table, false).isRefused());
    QStringList log;
    TDataGenHooks hooks;
    hooks.Log = [&log](const QString &line) { log << line; };
    hooks.AskContinue = [](const QString &, bool &) { return false; };
    TkrDgRandom random(3);
    const TDataGenResult r = RunDataGen(session, job, hooks, random);
    const std::string text = log.join(u'\n').toStdString();
    EXPECT_GE(r.Refused, 1) << text;
    EXPECT_EQ(r.Committed, 0) << text;
    EXPECT_EQ(r.NotMade, 30 - r.Refused - r.RolledBack) << text;
    EXPECT_GT(r.NotMade, 0) << text;
    EXPECT_TRUE(log.join(u'\n').contains(u"／未作成 %1 件"_s.arg(r.NotMade))) << text;
}

INSTANTIATE_TEST_SUITE_P(Schemas, DefaultsLive, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
