/*
 * Checks how typed logon fields turn into a refusal, driver parameters, a logon result and finally
 * an open connection. The first tests pass filled TkrLogonFields straight to the functions and
 * need no server. The recorded test has the modules' sessions replaced by replay sessions, and the
 * live tests connect to PostgreSQL and MySQL with a database made for the test. From there on the
 * tests work on program-wide modules and DbProgramState, so connections, status callbacks and the
 * Azure flag must be undone when a test ends, or the next one would start with them.
 */
#include "db/logonconnect.h"

#include <gtest/gtest.h>

#include "catalogtest.h"
#include "db/ddb2.h"
#include "db/dmysql.h"
#include "db/dpgs.h"
#include "db/dsqlserver.h"
#include "platform/dbsession_replay.h"

using namespace Qt::StringLiterals;

namespace {

// Server, database and port go to the page of the given type, while the user is common to all
// pages. The type may be -1 (nothing chosen), so page() must take that value too. The password
// stays empty; tests that need one set it afterwards.
TkrLogonFields Fields(int type, const QString &user, const QString &server, const QString &database,
                      const QString &port = {})
{
    TkrLogonFields f;
    f.type = type;
    f.user = user;
    f.page(type).server = server;
    f.page(type).database = database;
    f.page(type).port = port;
    return f;
}

// Several rows leave more than one field empty, which is what pins the order: DB2 with nothing
// filled in is refused for its server, and only once the server is "s" for its database.
TEST(LogonRefusals, ComeInTheDialogsOrderWithTheirField)
{
    const struct
    {
        TkrLogonFields fields;
        // Changes the wording for HiRDB and Symfoware, whose migration texts do not mention 64bit.
        // The MySQL row shows that a missing server reads the same with it set.
        bool migration;
        const char16_t *text;
        // The name of the control that is to get the focus, compared as text.
        const char *focus;
    } cases[] = {
        {Fields(dtHiRDB, u""_s, u""_s, u""_s), false, u"HiRDBは64bit版では接続できません。", "cmbDatabaseType"},
        {Fields(dtSymfoware, u"u"_s, u""_s, u"DSN"_s), false, u"Symfowareは64bit版では接続できません。",
         "cmbDatabaseType"},
        {Fields(dtHiRDB, u""_s, u""_s, u""_s), true, u"HiRDBには接続できません。", "cmbDatabaseType"},
        {Fields(dtSymfoware, u""_s, u""_s, u""_s), true, u"Symfowareには接続できません。", "cmbDatabaseType"},
        {Fields(-1, u"u"_s, u""_s, u""_s), false, u"データベースタイプが選択されていません。", "cmbDatabaseType"},
        {Fields(dtSQLServer, u""_s, u" "_s, u""_s), false, u"サーバーを入力して下さい。", "txtSQLServer"},
        {Fields(dtSQLAzure, u""_s, u"s"_s, u""_s), false, u"データベースを入力して下さい。", "txtSQLDatabase"},
        {Fields(dtOracle, u""_s, u""_s, u" "_s), false, u"データベースを入力して下さい。", "cmbOraDatabase"},
        {Fields(dtPostgreSQL, u""_s, u""_s, u""_s), false, u"サーバーを入力して下さい。", "txtPGSServer"},
        {Fields(dtMySQL, u""_s, u""_s, u"db"_s), true, u"サーバーを入力して下さい。", "txtMySServer"},
        {Fields(dtDB2, u""_s, u""_s, u""_s), false, u"サーバーを入力して下さい。", "txtDB2Server"},
        {Fields(dtDB2, u""_s, u"s"_s, u""_s), false, u"データベースを入力して下さい。", "txtDB2DB"},
    };
    for (const auto &c : cases) {
        // A copy, because CheckLogonFields takes the fields by reference and writes trimmed values
        // back, and the table is const.
        TkrLogonFields f = c.fields;
        const auto r = CheckLogonFields(f, c.migration);
        // An ASSERT, since the next checks dereference the optional. The message names the text
        // that was expected.
        ASSERT_TRUE(r.has_value()) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(r->text, QString::fromUtf16(c.text));
        EXPECT_EQ(r->focus, QString::fromLatin1(c.focus));
    }
    // Database and port of PostgreSQL are only coloured; user and password are never asked for.
    TkrLogonFields pg = Fields(dtPostgreSQL, u""_s, u"h"_s, u""_s, u""_s);
    // An empty optional means the fields are accepted. Here only the host is filled in.
    EXPECT_FALSE(CheckLogonFields(pg, false));
}

// The trimmed values are written back into the caller's fields: " scott " comes out as "scott".
// Blanks in a password may belong to it, so they stay.
TEST(LogonRefusals, UserAndOracleDatabaseAreTrimmedThePasswordIsNot)
{
    TkrLogonFields f = Fields(dtOracle, u" scott "_s, u""_s, u" orcl "_s);
    f.password = u" pass "_s;
    EXPECT_FALSE(CheckLogonFields(f, false));
    EXPECT_EQ(f.user, u"scott");
    EXPECT_EQ(f.page(dtOracle).database, u"orcl");
    EXPECT_EQ(f.password, u" pass ");
    TkrLogonFields s = Fields(dtSQLServer, u"sa"_s, u" srv "_s, u"db"_s);
    EXPECT_FALSE(CheckLogonFields(s, false));
    // SQL Server's server name is tested for being blank, as the refusal table shows, but is
    // itself left as typed.
    EXPECT_EQ(s.page(dtSQLServer).server, u" srv ");
}

// These functions only compute values from the fields, so no connection or module is involved.
TEST(LogonParams, EachTypeGetsItsDriverAndConnectionValues)
{
    TkrLogonFields pg = Fields(dtPostgreSQL, u"kr"_s, u"host"_s, u"db"_s, u"6543"_s);
    pg.password = u"pw"_s;
    TkrDbConnectParams c = LogonSessionParams(pg);
    EXPECT_EQ(c.driver, u"QPSQL");
    EXPECT_EQ(c.port, 6543);
    // The application's name must come first and the encoding follow after a semicolon; the name
    // itself is not compared.
    EXPECT_TRUE(c.options.startsWith(u"application_name="_s)) << c.options.toStdString();
    EXPECT_TRUE(c.options.contains(u";client_encoding=UTF8"_s)) << c.options.toStdString();

    TkrLogonFields my = Fields(dtMySQL, u"kr"_s, u"host"_s, u"db"_s, u"3306.6"_s);
    // A typed port is rounded, not cut: 3306.6 gives 3307. LogonInfoOf shows the same rounded
    // number, so what is displayed agrees with what is connected to.
    EXPECT_EQ(LogonSessionParams(my).port, 3307);
    EXPECT_EQ(LogonInfoOf(my).port, u"3307");

    // Azure: the user joined with the server as typed, and never OS authentication.
    TkrLogonFields az = Fields(dtSQLAzure, u"admin"_s, u"srv "_s, u"db"_s);
    // Set on purpose: the missing Trusted_Connection below then proves that the flag is ignored
    // for Azure, not merely that it was off.
    az.windows = true;
    c = LogonSessionParams(az);
    EXPECT_EQ(c.driver, u"QODBC");
    // The blank after "srv" survives inside the braces, so the joined user is "admin@srv " here
    // and in LogonInfoOf.
    EXPECT_TRUE(c.database.contains(u"UID={admin@srv }"_s)) << c.database.toStdString();
    EXPECT_FALSE(c.database.contains(u"Trusted_Connection"_s));
    EXPECT_EQ(LogonInfoOf(az).user, u"admin@srv ");

    TkrLogonFields ss = Fields(dtSQLServer, u""_s, u"srv"_s, u"db"_s);
    ss.windows = true;
    // Being the last part, it also shows that no UID or PWD comes after it.
    EXPECT_TRUE(LogonSessionParams(ss).database.endsWith(u";Trusted_Connection=Yes"_s));
}

TEST(LogonResultValues, AreTrimmedAndThePortOnlyForPostgreSQLAndMySQL)
{
    // Old values that differ from the new ones, so that the checks can tell what LogonResult
    // replaces and what it takes over from the request.
    TkrLogonRequest req{dtOracle, u"x"_s, u"old server"_s, u"x"_s, 99};
    // Oracle has no server: the field's "ignored" does not get through, and the request's "old
    // server" is emptied rather than kept. The port 99 passes unchanged, because Oracle's page
    // does not supply one.
    const TkrLogonRequest ora = LogonResult(Fields(dtOracle, u" scott "_s, u"ignored"_s, u" orcl "_s), req);
    EXPECT_EQ(ora.UserID, u"scott");
    EXPECT_EQ(ora.Database, u"orcl");
    EXPECT_TRUE(ora.Server.isEmpty());
    EXPECT_EQ(ora.Port, 99);
    // The same Oracle request again: the type, too, comes from the fields and not from the
    // request.
    const TkrLogonRequest my = LogonResult(Fields(dtMySQL, u"u"_s, u" h "_s, u"d"_s, u"3307"_s), req);
    EXPECT_EQ(my.DBType, dtMySQL);
    EXPECT_EQ(my.Server, u"h");
    EXPECT_EQ(my.Port, 3307);
}

// The ODBC logons on recorded replies: each opens its connection once, and
// what the module asks after the connect goes over that connection.
TEST(LogonRecorded, AnOdbcLogonOpensOneConnection)
{
    // The %1 takes the edition, the one reply in which the SQL Server and Azure rows differ. Each
    // row fills in a copy, because replace() changes the array it is called on.
    const QByteArray mssql =
        R"json([{"sql": "select serverproperty('Edition')", "columns": ["e"], "rows": [["%1"]]},
        {"sql": "SELECT SERVERPROPERTY('productversion')", "columns": ["v"], "rows": [["15.0.2000.5"]]}])json";
    const struct
    {
        TkrDatabaseType type;
        QByteArray replies;
        QString status; // the module's last status text
        // The expected DbProgramState().gIsAzure after the logon, which must follow from the
        // edition reply.
        bool azure;
    } cases[] = {
        {dtSQLServer, QByteArray(mssql).replace("%1", "Developer Edition"), u"srv . db に接続"_s, false},
        {dtSQLAzure, QByteArray(mssql).replace("%1", "SQL Azure"), u"srv . db に接続"_s, true},
        {dtDB2, "[]", u"db に接続"_s, false},
    };
    dmSQLServer();
    dmDB2();
    // A destructor does the cleaning up, so that it also happens when an ASSERT in the loop
    // returns early. The modules, the session maker and the program state all outlive this test.
    struct Restore
    {
        ~Restore()
        {
            DisconnectAll();
            // The maker holds references to variables of the loop and must not be called after
            // them.
            SetLiveSessionMaker({});
            for (TkrDbModule *m : {CatalogueModuleFor(dtSQLServer), CatalogueModuleFor(dtDB2)})
                m->SetStatusCallback({});
            DbProgramState().gIsAzure = false;
        }
    } restore;
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.type));
        // Starts at 0 for each row, so the expected 1 counts the sessions of a single logon.
        int opened = 0;
        // Called whenever a module wants a session. Every call builds a new replay session with
        // the row's replies, and the counter would show a second one opened for a question after
        // the connect.
        SetLiveSessionMaker([&] {
            ++opened;
            auto s = std::make_unique<TkrReplaySession>();
            EXPECT_TRUE(s->loadFixtureJson(c.replies)) << s->lastError().text.toStdString();
            return s;
        });
        TkrDbModule *m = CatalogueModuleFor(c.type);
        ASSERT_TRUE(m);
        QStringList status;
        m->SetStatusCallback([&](const QString &s) { status << s; });
        TkrLogonFields f = Fields(c.type, u"user"_s, u"srv"_s, u"db"_s);
        f.password = u"pw"_s;
        OpenLogonConnection(f);
        EXPECT_EQ(opened, 1);
        EXPECT_TRUE(m->Connected());
        // value() gives an empty string for index -1, so a logon that reports nothing fails the
        // comparison, where last() must not be called on an empty list.
        EXPECT_EQ(status.value(status.size() - 1), c.status) << status.join(u'\n').toStdString();
        EXPECT_EQ(DbProgramState().gIsAzure, c.azure);
        EXPECT_EQ(m->LogonInfo().database, u"db"_s);
        DisconnectAll();
        // The callback refers to this round's status list, so it is removed before the list goes.
        m->SetStatusCallback({});
    }
}

// The live connect: a database of the test's own on each throw-away server.
class LogonLive : public ::testing::Test
{
protected:
    // If one of the ASSERTs fails, gtest skips the test body but still runs TearDown. The
    // callbacks come last, so the list holds only messages from the test itself.
    void SetUp() override
    {
        ASSERT_TRUE(pgDbs.Open("KR_TEST_PG", u"QPSQL"_s)) << pgDbs.Failure().toStdString();
        ASSERT_TRUE(myDbs.Open("KR_TEST_MYSQL", u"QMYSQL"_s)) << myDbs.Failure().toStdString();
        pgName = pgDbs.Create("logon");
        myName = myDbs.Create("logon");
        for (TkrDatabaseType t : {dtPostgreSQL, dtMySQL})
            CatalogueModuleFor(t)->SetStatusCallback([this](const QString &s) { status << s; });
    }
    // Main connections and migration sides are closed separately. This happens before pgDbs and
    // myDbs are destroyed, and the callbacks go as well because they hold this fixture's pointer.
    void TearDown() override
    {
        DisconnectAll();
        for (TkrDbModule *m : {CatalogueModuleFor(dtPostgreSQL), CatalogueModuleFor(dtMySQL)}) {
            m->DisconnectMig(TkrMigSide::From);
            m->DisconnectMig(TkrMigSide::To);
            m->SetStatusCallback({});
        }
        DbProgramState().gIsAzure = false;
    }
    // The password is a parameter so that a test can pass a wrong or empty one; everything else is
    // valid for the test's own database.
    TkrLogonFields Pg(const QString &password) const
    {
        TkrLogonFields f = Fields(dtPostgreSQL, pgDbs.db.user, pgDbs.db.host, pgName,
                                  QString::number(pgDbs.db.port));
        f.password = password;
        return f;
    }
    TkrLogonFields My(const QString &password) const
    {
        TkrLogonFields f = Fields(dtMySQL, myDbs.db.user, myDbs.db.host, myName, QString::number(myDbs.db.port));
        f.password = password;
        return f;
    }
    // True only for an EkrError; another exception passes through and fails the test. The text is
    // written only when an error is caught.
    static bool Raises(const std::function<void()> &fn, QString *text = nullptr)
    {
        try {
            fn();
        } catch (const EkrError &e) {
            if (text)
                *text = e.message();
            return true;
        }
        return false;
    }

    cattest::TestDatabases pgDbs, myDbs;
    QString pgName, myName;
    // Both modules write here, so last() is the latest message of either. Tests clear it before
    // steps that must stay silent.
    QStringList status;
};

TEST_F(LogonLive, AConnectClosesTheOtherModuleAndKeepsItsLogonValues)
{
    OpenLogonConnection(My(myDbs.db.password));
    ASSERT_TRUE(dmMySQL().Connected());
    OpenLogonConnection(Pg(pgDbs.db.password));
    EXPECT_FALSE(dmMySQL().Connected());
    ASSERT_TRUE(dmPostgreSQL().Connected());
    EXPECT_EQ(dmPostgreSQL().LogonInfo().database, pgName);
    // The last message is the new connection's, while the "not connected" one checked next stems
    // from closing MySQL.
    EXPECT_EQ(status.last(), u"%1 @ %2 に接続"_s.arg(pgDbs.db.user, pgDbs.db.host));
    EXPECT_TRUE(status.contains(u"データベース未接続"_s));

    // The open connection answers a request with the same values in another letter case.
    TkrLogonRequest req{dtPostgreSQL, {}, {}, {}, 0};
    // An empty password still finds the open connection, so the password takes no part in the
    // comparison.
    TkrLogonFields again = Pg({});
    again.user = again.user.toUpper();
    const auto answer = AlreadyConnected(again, TkrLogonSide::General, req);
    ASSERT_TRUE(answer.has_value());
    // The answer repeats the user as requested, in upper case, not as the connection holds it. The
    // port, 0 in the request, is filled in.
    EXPECT_EQ(answer->UserID, pgDbs.db.user.toUpper());
    EXPECT_EQ(answer->Port, pgDbs.db.port);
    TkrLogonFields otherPort = Pg({});
    otherPort.page(dtPostgreSQL).port = u"1"_s;
    EXPECT_FALSE(AlreadyConnected(otherPort, TkrLogonSide::General, req));
    // Each side is compared with its own connection: the open general one does not answer for a
    // migration side.
    EXPECT_FALSE(AlreadyConnected(Pg({}), TkrLogonSide::MigFrom, req));
}

// The new connection opens before the open one closes: one that fails gives
// the server's text and leaves the connection open before as it was, in
// another module or in the same.
TEST_F(LogonLive, AFailedConnectLeavesTheEarlierConnectionAndGivesTheServersText)
{
    OpenLogonConnection(Pg(pgDbs.db.password));
    ASSERT_TRUE(dmPostgreSQL().Connected());
    // Cleared once for both failing logons below, since neither may report anything.
    status.clear();
    QString text;
    EXPECT_TRUE(Raises([&] { OpenLogonConnection(My(u"wrong password"_s)); }, &text));
    EXPECT_TRUE(text.contains(u"Access denied"_s)) << text.toStdString();
    EXPECT_FALSE(dmMySQL().Connected());
    // The logon values are not kept for a connect that failed.
    EXPECT_TRUE(dmMySQL().LogonInfo().database.isEmpty());

    // This time the failure is in the module that holds the open connection, so its new session
    // must not replace the old one before it has connected.
    TkrLogonFields unreachable = Pg(pgDbs.db.password);
    unreachable.page(dtPostgreSQL).port = u"1"_s;
    EXPECT_TRUE(Raises([&] { OpenLogonConnection(unreachable); }, &text));
    EXPECT_FALSE(text.isEmpty());
    ASSERT_TRUE(dmPostgreSQL().Connected());
    EXPECT_EQ(dmPostgreSQL().LogonInfo().database, pgName);
    // A real query shows that the session still works and is still in the test's database, beyond
    // Connected() saying so.
    EXPECT_EQ(cattest::QueryRows(*dmPostgreSQL().Session(), u"SELECT current_database()"_s),
              QStringList{pgName});
    EXPECT_TRUE(status.isEmpty()) << status.join(u" | "_s).toStdString();

    // One that opens takes the place of the other module's.
    OpenLogonConnection(My(myDbs.db.password));
    EXPECT_TRUE(dmMySQL().Connected());
    EXPECT_FALSE(dmPostgreSQL().Connected());
    // A module that is closed also forgets its logon values.
    EXPECT_TRUE(dmPostgreSQL().LogonInfo().database.isEmpty());
    EXPECT_EQ(status.last(), u"%1 @ %2 に接続"_s.arg(myDbs.db.user, myDbs.db.host));
}

TEST_F(LogonLive, MigrationSidesOpenTogetherAndLeaveTheMainConnectionAlone)
{
    OpenLogonConnection(Pg(pgDbs.db.password));
    // Set by hand without any Azure connection: a migration logon that wrote the flag would turn
    // it off and be noticed.
    DbProgramState().gIsAzure = true;
    status.clear();
    // Made through the admin session, since neither migration side is open yet.
    ASSERT_TRUE(myDbs.admin.execute(u"CREATE TABLE "_s + myName + u".t1 (id int)"_s));

    OpenMigConnection(Pg(pgDbs.db.password), TkrMigSide::From);
    OpenMigConnection(My(myDbs.db.password), TkrMigSide::To);
    EXPECT_TRUE(dmPostgreSQL().MigConnected(TkrMigSide::From));
    EXPECT_TRUE(dmMySQL().MigConnected(TkrMigSide::To));
    EXPECT_TRUE(dmPostgreSQL().Connected());
    // An open migration side does not count as the module's main connection.
    EXPECT_FALSE(dmMySQL().Connected());
    EXPECT_TRUE(status.isEmpty()) << status.join(u" | "_s).toStdString();
    EXPECT_TRUE(DbProgramState().gIsAzure);
    EXPECT_TRUE(dmPostgreSQL().MigSchemas(TkrMigSide::From).contains(u"public"_s));
    EXPECT_EQ(dmMySQL().MigTables(TkrMigSide::To, myName), QStringList{u"t1"_s});
    // Rows 1 and 2 are written before and after a failed logon and are read back together at the
    // end.
    dmMySQL().MigExecSQL(TkrMigSide::To, u"insert into t1 values (1)"_s);

    // A failed target logon leaves the target open before as it was.
    QString text;
    EXPECT_TRUE(Raises([&] { OpenMigConnection(My(u"wrong"_s), TkrMigSide::To); }, &text));
    EXPECT_TRUE(text.contains(u"Access denied"_s)) << text.toStdString();
    ASSERT_TRUE(dmMySQL().MigConnected(TkrMigSide::To));
    EXPECT_EQ(dmMySQL().MigLogonInfo(TkrMigSide::To).database, myName);
    // The second insert proves that the side's session still works, not just that it is reported
    // as open.
    dmMySQL().MigExecSQL(TkrMigSide::To, u"insert into t1 values (2)"_s);
    // The failing logon now comes from the module that does not hold the target side; MySQL must
    // keep it all the same.
    TkrLogonFields unreachable = Pg(pgDbs.db.password);
    unreachable.page(dtPostgreSQL).port = u"1"_s;
    EXPECT_TRUE(Raises([&] { OpenMigConnection(unreachable, TkrMigSide::To); }));
    EXPECT_TRUE(dmMySQL().MigConnected(TkrMigSide::To));
    EXPECT_FALSE(dmPostgreSQL().MigConnected(TkrMigSide::To));
    EXPECT_TRUE(dmPostgreSQL().MigConnected(TkrMigSide::From));
    EXPECT_TRUE(dmPostgreSQL().Connected());

    // One that opens takes the side's place in the other module.
    OpenMigConnection(Pg(pgDbs.db.password), TkrMigSide::To);
    // PostgreSQL now holds the main connection and both migration sides at once, each with its own
    // state.
    EXPECT_TRUE(dmPostgreSQL().MigConnected(TkrMigSide::To));
    EXPECT_FALSE(dmMySQL().MigConnected(TkrMigSide::To));
    EXPECT_TRUE(dmPostgreSQL().MigConnected(TkrMigSide::From));
    EXPECT_TRUE(dmPostgreSQL().Connected());
    EXPECT_TRUE(status.isEmpty());
    // Read through the admin session after the writing side was closed, so both rows have outlived
    // the connection that wrote them.
    EXPECT_EQ(cattest::QueryRows(myDbs.admin, u"SELECT id FROM "_s + myName + u".t1 ORDER BY id"_s),
              (QStringList{u"1"_s, u"2"_s}));
}

} // namespace
