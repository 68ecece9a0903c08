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
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores.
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
// The keys of the referred rows are looked up with min() because the numbers in the tables are not
// known beforehand.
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
// The code for sf_serial is built from the row count so that it differs between passes: with 25
// rows in the table it is ~25, and after the second pass the count is higher. A fixed text would
// be the same both times.
const char *const kPgFeatureInserts[] = {
    "INSERT INTO sf_identity_always (name) VALUES ('next')",
    "INSERT INTO sf_identity_default (label) VALUES ('next')",
    "INSERT INTO sf_serial (code) VALUES ('~' || (SELECT count(*) FROM sf_serial))",
    "INSERT INTO sf_trigger_log (serial_id) VALUES (NULL)",
    nullptr,
};

// Two schemas on two servers. The environment variable and the driver go to TestDatabases::Open,
// while the type decides the client program, the quote character and the schema name used below.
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
    // Maps a child to its parents. Two relations between the same tables list the parent twice,
    // which does no harm as the list is only tested for being placed.
    QHash<const TkrEntityInstance *, QList<const TkrEntityInstance *>> parents;
    // A table that refers to itself is left out here. It could never be placed before itself, so
    // it would hold up the loop as if it were a cycle.
    for (const TkrRelationInstance *r : model.Relations())
        if (r->ParentEntity() && r->ChildEntity() && r->ParentEntity() != r->ChildEntity())
            parents[r->ChildEntity()] << r->ParentEntity();
    QList<TkrEntityInstance *> out;
    QSet<const TkrEntityInstance *> placed;
    // Rounds over the whole list until no table is left. With C under B, B under A and the model's
    // order C, B, A, the first round places A, the second B and the third C.
    while (out.size() < all.size()) {
        const qsizetype before = out.size();
        for (TkrEntityInstance *e : std::as_const(all)) {
            if (placed.contains(e))
                continue;
            // A table without parents has no entry, so value() gives an empty list and all_of is
            // true on it: such tables are placed in the first round.
            const auto &ps = parents.value(e);
            if (std::all_of(ps.cbegin(), ps.cend(), [&](const TkrEntityInstance *p) { return placed.contains(p); })) {
                out << e;
                placed.insert(e);
            }
        }
        // A round that placed nothing would repeat for ever, so the remaining tables are added at
        // once. These are the tables of the cycle and also those that hang below it.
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
        // The assertions here are fatal on purpose of order: the body does not run after a fatal
        // failure in SetUp, so it can count on an open session and a created database.
        const DefaultsCase &c = GetParam();
        ASSERT_TRUE(dbs.Open(c.envName, QString::fromLatin1(c.driver))) << dbs.Failure().toStdString();
        database = dbs.Create("dgdef", c.type == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
        ASSERT_TRUE(session.connect(dbs.ParamsFor(database))) << session.lastError().text.toStdString();
    }
    // This runs even when SetUp failed, so the database name may still be empty. Without that test
    // the statement would name a database called only _other.
    void TearDown() override
    {
        // The MariaDB server-feature schema makes <name>_other, whose key refers to this one.
        if (GetParam().type == dtMySQL && !database.isEmpty())
            dbs.admin.execute(u"DROP DATABASE IF EXISTS `"_s + database + u"_other`"_s);
    }
    // Gives back an empty string on success and otherwise text for the failure message, which is
    // why the test compares the result with QString().
    QString LoadFixture()
    {
        const DefaultsCase &c = GetParam();
        const QString file =
            QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u'/' + QString::fromLatin1(c.fixture);
        const auto &p = dbs.db;
        // Without ON_ERROR_STOP psql goes on after a failed statement and still ends successfully,
        // and the test would then run on half a schema. The password goes in through the
        // environment variable psql reads, not as an argument.
        if (c.type == dtPostgreSQL)
            return cattest::RunClient(u"psql"_s,
                                      {u"-h"_s, p.host, u"-p"_s, QString::number(p.port), u"-U"_s, p.user, u"-d"_s,
                                       database, u"-q"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-f"_s, file},
                                      {}, {u"PGPASSWORD="_s + p.password});
        // The client accepts --no-defaults only as its first option. It keeps the option files of
        // the machine from changing the connection. The script is handed over separately, as the
        // third argument of RunClient, and not as an option like psql's -f.
        return cattest::RunClient(u"mariadb"_s,
                                  {u"--no-defaults"_s, u"-h"_s, p.host, u"-P"_s, QString::number(p.port), u"-u"_s,
                                   p.user, u"-p"_s + p.password, database},
                                  file);
    }

    // Declared before the session and therefore destroyed after it, so the session's connection is
    // gone by the time the destructor of dbs runs.
    cattest::TestDatabases dbs;
    QString database;
    TkrQtSqlSession session;
};

// The tables are filled a whole pass at a time, so in the second pass the run meets its own
// earlier rows, and the keys and unique values it makes must not repeat them.
TEST_P(DefaultsLive, EveryTableGetsItsRowsTwiceInARow)
{
    const DefaultsCase &c = GetParam();
    ASSERT_EQ(LoadFixture(), QString()) << c.fixture;
    const std::unique_ptr<TkrModelInstance> root = cattest::NewModel(c.type);
    TkrModelInstance &model = *root;
    const std::unique_ptr<TkrDbModule> reader = cattest::NewLiveModule(c.type);
    reader->Connect(dbs.ParamsFor(database));
    // In MySQL and MariaDB a schema is the database itself, while the PostgreSQL scripts create
    // their tables in public.
    ReadSchema(*reader, model, c.type == dtMySQL ? database : u"public"_s);
    reader->Disconnect();

    constexpr int kRows = 25;
    // A child's foreign key needs a row to refer to, so the parents have to be filled first.
    const QList<TkrEntityInstance *> tables = ParentsFirst(model);
    // Guards against a test that passes on nothing: had the reader found no tables, the loops
    // below would have nothing to check.
    ASSERT_GE(tables.size(), 8);
    // Counts on the server, not from the run's own result. The quote character is doubled inside
    // the name, so a PostgreSQL table called a"b is written as "a""b"; the feature schemas have
    // names that need this.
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
            // InitColParams fills the settings from the entity, and ClassifyColumns then works on
            // what it filled, so the order is fixed. Count is set after both, so neither can
            // change it.
            InitColParams(job.Settings, *e);
            ClassifyColumns(job.Settings, job.Table, nullptr, QDateTime::currentDateTime());
            job.Settings.Count = kRows;
            // Settings that are refused end the test at once, with the message and the column in
            // question. Running with them would say nothing about the defaults.
            const TDgRefusal refusal = CheckSettings(job.Settings, job.Table, false);
            ASSERT_FALSE(refusal.isRefused()) << refusal.Message.toStdString() << " column "
                                              << refusal.Column;
            // Taken just before the run, because the table need not be empty: the fixture, the
            // earlier pass, the ordinary inserts or a trigger may have left rows in it.
            const qint64 before = countOf(e);
            QStringList log;
            TDataGenHooks hooks;
            hooks.Log = [&log](const QString &line) { log << line; };
            // Answers that the run should go on, so one refused row does not hide what happens to
            // the others. The refusal still fails the test through Committed and Clean.
            hooks.AskContinue = [](const QString &, bool &ignore) {
                ignore = true;
                return true;
            };
            // The seed depends on the pass and the length of the name, so a failure can be
            // repeated: a table with a name of four letters gets 1004 in the first pass and 2004
            // in the second.
            TkrDgRandom random(quint64(pass * 1000 + name.size()));
            const TDataGenResult r = RunDataGen(session, job, hooks, random);
            EXPECT_EQ(r.Committed, kRows) << log.join(u'\n').toStdString();
            EXPECT_TRUE(r.Clean()) << log.join(u'\n').toStdString();
            // The server must hold exactly as many new rows as the run says it committed, so a
            // wrong count in the result cannot pass.
            EXPECT_EQ(countOf(e), before + kRows);
        }
        // Done after the whole pass, when the keys made by the run are in. If the server's own
        // numbering had stayed behind them, say at 1 with rows 1 to 25 present, the next insert
        // would collide with an existing key.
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
    // Without a server the test is skipped, not failed, and the message tells why Open gave up.
    if (!dbs.Open("KR_TEST_MYSQL", u"QMYSQL"_s))
        GTEST_SKIP() << dbs.Failure().toStdString();
    const QString database = dbs.Create("dgkey", u" CHARACTER SET utf8mb4"_s);
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(dbs.ParamsFor(database))) << session.lastError().text.toStdString();
    // The first table's key has only three possible values. The second has the same ENUM, but its
    // number n makes the combinations practically unlimited.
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
    // One run and what it must report. For these runs committed and notMade add up to the 25 rows
    // asked for, as none may be refused.
    struct Expect
    {
        const char *table;
        int pass;
        qint64 committed, notMade;
    };
    // The order matters, since the second run on a table relies on the rows of the first. For
    // only_enum the first run makes 3 of 25 and leaves 22, and the second finds all three members
    // taken and leaves 25.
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
        // Counts how often the run asks whether to continue. It must stay 0: a key that has run
        // out is noticed before a row is sent, so there is no refused row to ask about.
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
        // Rows that were not made are enough to keep the run from being clean, even though none
        // was refused.
        EXPECT_EQ(r.Clean(), x.notMade == 0) << text;
        if (x.notMade > 0) {
            EXPECT_TRUE(log.join(u'\n').contains(u"一意キー (kind) の値の組み合わせをすべて使ったため"_s)) << text;
            // The closing line must carry the same numbers as the result: for the first run 25
            // asked for, 3 committed, 0 errors and 22 not made.
            EXPECT_TRUE(log.contains(u"作成要求 25 件／確定 %1 件／エラー 0 件／未作成 %2 件"_s.arg(x.committed)
                                         .arg(x.notMade)))
                << text;
        }
    }
    // What the two runs left together: 3 and 0 rows here, and 25 and 25 in the other table.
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
    // Shared by the run that works and the one that cannot start. The checks inside are EXPECT
    // because a fatal assertion cannot return from a lambda that gives back a result.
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
    // The two values of the key are used up after two rows, so 2 committed and 28 not made account
    // for the 30 asked for.
    EXPECT_EQ(r.Committed, 2) << text;
    EXPECT_EQ(r.Refused, 0) << text;
    EXPECT_EQ(r.NotMade, 28) << text;
    // PostgreSQL sorts false before true, so the order of the two rows is certain.
    EXPECT_EQ(cattest::QueryRows(session, u"SELECT flag FROM only_flag ORDER BY flag"_s),
              (QStringList{u"false"_s, u"true"_s}));

    // The table goes but the model keeps its entity, so the second run gets the same job and only
    // finds out at the server that it cannot start.
    ASSERT_TRUE(session.execute(u"DROP TABLE only_flag"_s));
    QStringList failed;
    const TDataGenResult f = run(failed);
    EXPECT_TRUE(f.Failed) << failed.join(u'\n').toStdString();
    // No row was tried, so the errors stay at 0 and all 30 count as not made. A run that stopped
    // without this line would leave the user guessing.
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
    // Only id is NOT NULL, so the run is free to leave a column NULL when it has no value for the
    // type.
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
    // Forty rows give the random lengths and bytes some variety, so a value too long for BINARY(4)
    // or VARBINARY(6) has a chance to turn up.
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
    // The six conditions are joined with AND, so the count reaches 40 only if the spatial columns
    // are NULL in every row.
    EXPECT_EQ(cattest::QueryRows(session, u"SELECT COUNT(*) FROM shapes WHERE g IS NULL AND p IS NULL AND "
                                          u"ls IS NULL AND pg IS NULL AND mp IS NULL AND gc IS NULL"_s),
              QStringList{u"40"_s});
    // LENGTH counts bytes and not characters, which is the unit the limit of VARBINARY(6) is given
    // in.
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
    // The check lets only the text 'never' through, and also NULL, since a check that is neither
    // true nor false passes. The test therefore rests on the defaults giving note some other
    // value.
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
    // Returning false is the user's answer to stop, so the run ends at the first question and the
    // remaining rows are not tried.
    hooks.AskContinue = [](const QString &, bool &) { return false; };
    TkrDgRandom random(3);
    const TDataGenResult r = RunDataGen(session, job, hooks, random);
    const std::string text = log.join(u'\n').toStdString();
    EXPECT_GE(r.Refused, 1) << text;
    EXPECT_EQ(r.Committed, 0) << text;
    // The 30 rows asked for are divided among refused, rolled back and not made, as none is
    // committed. One refused row with nothing rolled back, for example, would leave 29 not made.
    EXPECT_EQ(r.NotMade, 30 - r.Refused - r.RolledBack) << text;
    EXPECT_GT(r.NotMade, 0) << text;
    // The number in the log is compared with the result, so the user reads the same count the
    // caller gets.
    EXPECT_TRUE(log.join(u'\n').contains(u"／未作成 %1 件"_s.arg(r.NotMade))) << text;
}

// A table with a column of every type the servers hold and the reverse reads.
struct EveryTypeCase
{
    const char *name;
    const char *envName;
    const char *driver;
    TkrDatabaseType type;
    // Run in order up to the nullptr at the end, so whatever the table needs must stand before it.
    const char *const *setup; // the last statement creates the table "every"
};

// The enum, the domains and the composite type come first because the table uses them. The table
// is a single statement: its adjacent literals join into one, so a comma may stand only after the
// last of them. A comma between them would cut the statement in two.
const char *const kPgEveryType[] = {
    "CREATE TYPE mood AS ENUM ('sad', 'ok', 'happy')",
    "CREATE DOMAIN posint AS integer CHECK (VALUE > 0)",
    "CREATE DOMAIN shortcode AS varchar(3)",
    "CREATE TYPE pair AS (a integer, b text)",
    "CREATE TABLE every (id integer PRIMARY KEY, c_smallint smallint, c_integer integer, c_bigint bigint, "
    "c_numeric numeric(12,3), c_numeric_whole numeric(4,0), c_numeric_free numeric, c_real real, "
    "c_double double precision, c_money money, c_char char(4), c_varchar varchar(10), c_varchar_free varchar, "
    "c_text text, c_bpchar bpchar, c_name name, c_onechar \"char\", c_bytea bytea, c_date date, c_time time, "
    "c_time0 time(0), c_timetz timetz, c_timestamp timestamp, c_timestamp3 timestamp(3), "
    "c_timestamptz timestamptz, c_interval interval, c_interval_ym interval year to month, c_bool boolean, "
    "c_mood mood, c_posint posint, c_shortcode shortcode, c_point point, c_line line, c_lseg lseg, c_box box, "
    "c_path path, c_polygon polygon, c_circle circle, c_cidr cidr, c_inet inet, c_macaddr macaddr, "
    "c_macaddr8 macaddr8, c_bit bit(3), c_varbit varbit(5), c_tsvector tsvector, c_tsquery tsquery, c_uuid uuid, "
    "c_xml xml, c_json json, c_jsonb jsonb, c_intarr integer[], c_textarr text[], c_int4range int4range, "
    "c_int8range int8range, c_numrange numrange, c_tsrange tsrange, c_tstzrange tstzrange, "
    "c_daterange daterange, c_int4multirange int4multirange, c_pair pair, c_oid oid, c_pglsn pg_lsn, "
    "c_smallserial smallserial, c_serial serial, c_bigserial bigserial, "
    "c_identity integer GENERATED BY DEFAULT AS IDENTITY)",
    nullptr,
};
// Only id is required, so any other column can be left NULL. The time stamp says NULL DEFAULT NULL
// because a plain TIMESTAMP column can otherwise be made NOT NULL with an automatic value,
// depending on the server's settings.
const char *const kMyEveryType[] = {
    "CREATE TABLE every (id INT PRIMARY KEY, c_tinyint TINYINT, c_tinyint_u TINYINT UNSIGNED, c_bool BOOLEAN, "
    "c_smallint SMALLINT, c_smallint_u SMALLINT UNSIGNED, c_mediumint MEDIUMINT, "
    "c_mediumint_u MEDIUMINT UNSIGNED, c_int INT, c_int_u INT UNSIGNED, c_bigint BIGINT, "
    "c_bigint_u BIGINT UNSIGNED, c_zerofill INT(6) ZEROFILL, c_decimal DECIMAL(12,3), "
    "c_decimal_u DECIMAL(8,2) UNSIGNED, c_decimal_whole DECIMAL(4,0), c_float FLOAT, c_float_u FLOAT UNSIGNED, "
    "c_float_md FLOAT(7,3), c_double DOUBLE, c_double_u DOUBLE UNSIGNED, c_double_md DOUBLE(10,4), "
    "c_bit1 BIT(1), c_bit BIT(10), c_char CHAR(4), c_varchar VARCHAR(10), c_ascii VARCHAR(8) CHARACTER SET ascii, "
    "c_nchar NATIONAL CHAR(3), c_binary BINARY(4), c_varbinary VARBINARY(6), c_tinyblob TINYBLOB, c_blob BLOB, "
    "c_mediumblob MEDIUMBLOB, c_longblob LONGBLOB, c_tinytext TINYTEXT, c_text TEXT, c_mediumtext MEDIUMTEXT, "
    "c_longtext LONGTEXT, c_enum ENUM('a','b'), c_set SET('x','y'), c_date DATE, c_time TIME, c_time3 TIME(3), "
    "c_datetime DATETIME, c_datetime6 DATETIME(6), c_timestamp TIMESTAMP NULL DEFAULT NULL, c_year YEAR, "
    "c_json JSON, c_inet4 INET4, c_inet6 INET6, c_uuid UUID, c_geometry GEOMETRY, c_point POINT, "
    "c_linestring LINESTRING, c_polygon POLYGON, c_multipoint MULTIPOINT, c_multilinestring MULTILINESTRING, "
    "c_multipolygon MULTIPOLYGON, c_collection GEOMETRYCOLLECTION)",
    nullptr,
};

const EveryTypeCase kEveryTypeCases[] = {
    {"PostgreSQL", "KR_TEST_PG", "QPSQL", dtPostgreSQL, kPgEveryType},
    {"MariaDB", "KR_TEST_MYSQL", "QMYSQL", dtMySQL, kMyEveryType},
};

// Has no SetUp: the test opens its own database in the body and skips there when no server can be
// reached.
class EveryType : public ::testing::TestWithParam<EveryTypeCase>
{
};

// On a column of every type, with the window's defaults and again with a
// random value of the kind each column offers: every row the run counts as
// made is in the table, none is refused, and a column whose type takes no
// value the run makes (left NULL whatever is chosen) is named in its log.
TEST_P(EveryType, EveryRowCountedAsMadeIsInAndEveryColumnLeftNullIsNamed)
{
    const EveryTypeCase &c = GetParam();
    cattest::TestDatabases dbs;
    if (!dbs.Open(c.envName, QString::fromLatin1(c.driver)))
        GTEST_SKIP() << dbs.Failure().toStdString();
    const QString database = dbs.Create("dgevery", c.type == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(dbs.ParamsFor(database))) << session.lastError().text.toStdString();
    for (const char *const *sql = c.setup; *sql; ++sql)
        ASSERT_TRUE(session.execute(QString::fromUtf8(*sql))) << *sql << "\n" << session.lastError().text.toStdString();
    const std::unique_ptr<TkrModelInstance> root = cattest::NewModel(c.type);
    const std::unique_ptr<TkrDbModule> reader = cattest::NewLiveModule(c.type);
    reader->Connect(dbs.ParamsFor(database));
    ReadSchema(*reader, *root, c.type == dtMySQL ? database : u"public"_s);
    reader->Disconnect();
    TkrEntityInstance *e = root->Entities().FindPName(u"every"_s, false);
    ASSERT_TRUE(e);
    // Taken once and used for the runs and for the defaults looked at further down, so they are
    // classified at the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    const QChar q = c.type == dtMySQL ? u'`' : u'"';
    // A run of the defaults with the setting changed; every row counted as made is in.
    auto run = [&](qsizetype column, int rows, QStringList &log) {
        // Built anew for every call, so a kind chosen for one column does not stay behind in the
        // run for the next.
        TDataGenJob job;
        job.Table.Model = root.get();
        job.Table.Entity = e;
        job.Table.DBType = c.type;
        job.Table.Schema = e->Schema();
        job.Table.Name = e->PhysicalName();
        InitColParams(job.Settings, *e);
        ClassifyColumns(job.Settings, job.Table, nullptr, now);
        // A column of -1 means the plain defaults. Otherwise it is an index into ColParams, which
        // fits the caller's index because both lists come from the same two calls on the same
        // entity.
        if (column >= 0) {
            // The random value the column offers, as a user picks it.
            TColParams &p = job.Settings.ColParams[column];
            // The first kind offered wins, in the order number, date, string. A column that offers
            // none of them keeps its default.
            const QList<TSetType> offered = OfferedKinds(*p.Attr, c.type, false);
            if (offered.contains(stRandNum)) {
                p.SetType = stRandNum;
                p.NumTo = 9; // a digit fits every numeric column
            } else if (offered.contains(stRandDate)) {
                p.SetType = stRandDate;
                // From today's midnight to one month later, without a time of day, so that the
                // range suits date columns as well as time stamps.
                p.DateFrom = QDateTime(now.date(), QTime(0, 0));
                p.DateTo = p.DateFrom.addMonths(1);
            } else if (offered.contains(stRandStr)) {
                p.SetType = stRandStr;
                // Given as text, not as a number. Three characters still fit columns as short as
                // the varchar(3) domain and NATIONAL CHAR(3).
                p.StrDigit = u"3"_s;
            }
        }
        job.Settings.Count = rows;
        const TDgRefusal refusal = CheckSettings(job.Settings, job.Table, false);
        EXPECT_FALSE(refusal.isRefused()) << refusal.Message.toStdString() << " column " << refusal.Column;
        TDataGenHooks hooks;
        hooks.Log = [&log](const QString &line) { log << line; };
        hooks.AskContinue = [](const QString &, bool &ignore) {
            ignore = true;
            return true;
        };
        // A seed of its own for each column that can be repeated: 16 for the defaults, where
        // column is -1, then 17 for index 0, 18 for index 1 and so on.
        TkrDgRandom random(quint64(17 + column));
        // The table is never emptied between runs, so the check afterwards compares the growth
        // with what the run says it committed.
        const qint64 before = cattest::QueryRows(session, u"SELECT COUNT(*) FROM every"_s).value(0).toLongLong();
        const TDataGenResult r = RunDataGen(session, job, hooks, random);
        EXPECT_EQ(cattest::QueryRows(session, u"SELECT COUNT(*) FROM every"_s),
                  QStringList{QString::number(before + r.Committed)})
            << log.join(u'\n').toStdString();
        return r;
    };

    // The defaults.
    constexpr int kRows = 30;
    QStringList log;
    const TDataGenResult r = run(-1, kRows, log);
    const QString text = log.join(u'\n');
    EXPECT_EQ(r.Refused, 0) << text.toStdString();
    EXPECT_EQ(r.Committed, kRows) << text.toStdString();
    for (const TkrAttribute *a : e->Attributes()) {
        // Only columns that offer nothing but stNone are of interest here, those for which the
        // user could not have chosen a value either.
        if (OfferedKinds(*a, c.type, false) != QList<TSetType>{stNone})
            continue;
        const QString name = a->ColumnName();
        // COUNT of a column passes over NULL, so 0 means that no row has a value in it. Both %1
        // become the quote character, giving COUNT("c_point") on PostgreSQL. The blank searched
        // for after the name keeps a line about c_bit1 from counting as one about c_bit.
        if (cattest::QueryRows(session, u"SELECT COUNT(%1%2%1) FROM every"_s.arg(q).arg(name)) == QStringList{u"0"_s})
            EXPECT_TRUE(text.contains(u"列 "_s + name + u' ')) << name.toStdString() << " left NULL unnamed\n"
                                                                << text.toStdString();
    }

    // A random value in each column the defaults leave NULL, of the kind it
    // offers, one column at a time.
    TDataGenSettings defaults;
    // These settings are never run. They only show which columns the defaults leave without a
    // value, and at which index they stand.
    InitColParams(defaults, *e);
    {
        TDgTable t;
        t.Model = root.get();
        t.Entity = e;
        t.DBType = c.type;
        ClassifyColumns(defaults, t, nullptr, now);
    }
    QStringList refused;
    for (qsizetype i = 0; i < defaults.ColParams.size(); ++i) {
        const TColParams &p = defaults.ColParams.at(i);
        // Skips entries without an attribute and columns that already had a value in the run of
        // the defaults.
        if (!p.Attr || p.SetType != stNone)
            continue;
        const QList<TSetType> offered = OfferedKinds(*p.Attr, c.type, false);
        // Must name the same three kinds the lambda can choose. For a column offering none of
        // them, run() would only repeat the defaults.
        if (!offered.contains(stRandNum) && !offered.contains(stRandDate) && !offered.contains(stRandStr))
            continue;
        QStringList columnLog;
        // Three rows for one changed column, the others keeping their defaults, so a refusal
        // points at this column.
        const TDataGenResult one = run(i, 3, columnLog);
        // Failures are collected, so one test run lists every column that went wrong with its
        // type. The log line quoted is the one right after the start of the generation. If that
        // start is missing, indexOf gives -1 and the first line of the log is quoted instead.
        if (one.Refused > 0 || one.Committed != 3)
            refused << p.Attr->ColumnName() + u" ("_s + p.Attr->DataType() + u"): "_s +
                           columnLog.mid(columnLog.indexOf(u"データ生成開始"_s) + 1, 1).join(QString());
    }
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, EveryType, ::testing::ValuesIn(kEveryTypeCases),
                         [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Schemas, DefaultsLive, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
