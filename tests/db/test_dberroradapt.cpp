// The error adaptations of the access layer, the version texts of the
// servers, and the small text rules of the modules.

#include <gtest/gtest.h>

#include "db/dberroradapt.h"
#include "db/dbmodule.h"
#include "db/dmysql.h"
#include "db/dpgs.h"
#include "platform/dbsession_replay.h"

using namespace Qt::StringLiterals;

namespace {

TEST(DbErrorAdaptTest, KnownPostgreSQLErrorsNeedBothFragmentsOfOnePair)
{
    const struct
    {
        QString text;
        bool known;
    } cases[] = {
        {u"ERROR: invalid byte sequence for encoding \"UTF8\": 0x00"_s, true},
        {u"ERROR: 符号化方式\"UTF8\"で無効なバイトシーケンスです: 0x00"_s, true},
        {u"ERROR: cursor \"c1\" does not exist"_s, true},
        {u"ERROR: カーソル\"c1\"は存在しません"_s, true},
        // Both fragments in the other order count too.
        {u" does not exist, said ERROR: cursor "_s, true},
        // One fragment alone is an ordinary error.
        {u"ERROR: cursor \"c1\" is busy"_s, false},
        {u"ERROR: invalid byte sequence for encoding \"UTF8\": 0xe3 0x81"_s, false},
        {u"ERROR: relation \"t\" does not exist"_s, false},
        // The fragments are compared with their letter case.
        {u"error: cursor \"c1\" does not exist"_s, false},
        {QString(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsKnownPgErrorText(c.text), c.known) << c.text.toStdString();
}

TEST(DbErrorAdaptTest, OnlyReadsOfThePostgreSQLDriverDropAKnownError)
{
    const QString known = u"ERROR: cursor \"c1\" does not exist"_s;
    // A statement the server refused is always a failure the caller hears of.
    EXPECT_FALSE(DropDbError(u"QPSQL"_s, TkrDbErrorPhase::Execute, known));
    EXPECT_TRUE(DropDbError(u"QPSQL"_s, TkrDbErrorPhase::Fetch, known));
    EXPECT_TRUE(DropDbError(u"QPSQL"_s, TkrDbErrorPhase::CloseCursor, known));
    // Another driver's error with the same words is raised.
    EXPECT_FALSE(DropDbError(u"QMYSQL"_s, TkrDbErrorPhase::Fetch, known));
    EXPECT_FALSE(DropDbError(u"QODBC"_s, TkrDbErrorPhase::CloseCursor, known));
    EXPECT_FALSE(DropDbError(u"QPSQL"_s, TkrDbErrorPhase::Fetch, u"ERROR: deadlock detected"_s));
}

TEST(DbErrorAdaptTest, UnmappableValuesFailWithTheirMessage)
{
    try {
        CheckMappableValue(QVariant(), false);
        FAIL();
    } catch (const EkrError &e) {
        EXPECT_EQ(e.message(), u"扱うことのできないデータ型が含まれています"_s);
    }
    EXPECT_NO_THROW(CheckMappableValue(QVariant(), true)); // a NULL is no unknown type
    EXPECT_NO_THROW(CheckMappableValue(QVariant(5), false));
}

TEST(DbErrorAdaptTest, PostgreSQLVersionTexts)
{
    const struct
    {
        QString text;
        QString versionString;
        int version;
        bool enterpriseDB;
    } cases[] = {
        {u"PostgreSQL 9.6.3 on x86_64-pc-linux-gnu, compiled by gcc"_s, u"9.6.3"_s, 90603, false},
        {u"EnterpriseDB 9.5.0.5 on x86_64-pc-linux-gnu, compiled by gcc"_s, u"9.5.0"_s, 90500, true},
        {u"PostgreSQL 9.5beta2 on x86_64"_s, u"9.5.0"_s, 90500, false},
        {u"PostgreSQL 9.4rc1 on x86_64"_s, u"9.4.0"_s, 90400, false},
        // Two-part versions (every server from 10 on) count their patch as 0.
        {u"PostgreSQL 10.5 on x86_64"_s, u"10.5"_s, 100500, false},
        {u"PostgreSQL 10beta1 on x86_64"_s, u"10.0"_s, 100000, false},
        {u"PostgreSQL 12.1 (Ubuntu 12.1-1.pgdg18.04+1) on x86_64"_s, u"12.1"_s, 120100, false},
        {u"PostgreSQL 15.5 (Debian 15.5-0+deb12u1) on x86_64-pc-linux-gnu"_s, u"15.5"_s, 150500, false},
        {u"postgres enterprisedb 9.6.1 on x"_s, u"enterprisedb"_s, 999999, true},
        // No comma or blank after the version: nothing to read.
        {u"PostgreSQL 9.6.3"_s, QString(), 999999, false},
        {QString(), QString(), 999999, false},
        {u"PostgreSQL abc.def on x"_s, u"abc.def"_s, 999999, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        bool edb = !c.enterpriseDB;
        EXPECT_EQ(PgVersionString(c.text), c.versionString);
        EXPECT_EQ(PgVersionFromText(c.text, &edb), c.version);
        EXPECT_EQ(edb, c.enterpriseDB);
    }
}

TEST(DbErrorAdaptTest, MySQLVersionTexts)
{
    EXPECT_EQ(MySqlMajorVersion(u"5.7.33-log"_s), 5);
    EXPECT_EQ(MySqlMajorVersion(u"8.0.28"_s), 8);
    EXPECT_EQ(MySqlMajorVersion(u"10.5.8-MariaDB"_s), 10);
    EXPECT_EQ(MySqlMajorVersion(u"11"_s), 99);
    EXPECT_EQ(MySqlMajorVersion(u"x.1"_s), 99);
    EXPECT_EQ(MySqlMajorVersion(QString()), 99);
    EXPECT_TRUE(IsMariaDBVersion(u"10.11.6-MariaDB-0+deb12u1"_s));
    EXPECT_FALSE(IsMariaDBVersion(u"8.0.28"_s));
}

// DESC is kept from MariaDB 10.8 and MySQL 8.0 on; the servers before take
// it and keep the column ascending.
TEST(DbErrorAdaptTest, MySQLServersThatKeepAnIndexColumnsOrder)
{
    const struct
    {
        const char *version;
        bool kept;
    } cases[] = {
        {"10.5.23-MariaDB", false},
        {"10.7.8-MariaDB-1:10.7.8+maria~ubu2004", false},
        {"10.8.1-MariaDB", true},
        {"10.11.6-MariaDB-0+deb12u1", true},
        {"11.4.2-MariaDB", true},
        {"5.5.5-10.6.16-MariaDB", false},
        {"5.5.5-10.11.6-MariaDB", true},
        {"5.5.68-MariaDB", false},
        {"5.7.44", false},
        {"5.7.33-log", false},
        {"8.0.36", true},
        {"8.4.0-commercial", true},
        {"9.1.0", true},
        // No version to read: taken as kept, so the order is compared.
        {"", true},
        {"x.1", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MySqlKeepsIndexOrder(QString::fromLatin1(c.version)), c.kept) << c.version;
}

TEST(DbErrorAdaptTest, StatementTextsAndNames)
{
    EXPECT_EQ(CleanStatementText(u"\r\n  \tSELECT 1\r\nFROM t :x &y {fn now()}\r\n  "_s, dtPostgreSQL),
              u"SELECT 1\nFROM t :x &y {fn now()}"_s);
    // Only line ends of the code lose their CR: literals and quoted names are
    // data, as each server reads them.
    EXPECT_EQ(CleanStatementText(u"INSERT INTO \"cr\rx\"\r\nVALUES ('h\ri', 'a\r\nb')\r"_s, dtPostgreSQL),
              u"INSERT INTO \"cr\rx\"\nVALUES ('h\ri', 'a\r\nb')"_s);
    EXPECT_EQ(CleanStatementText(u"INSERT INTO `cr\rx` VALUES ('h\\'\ri', \"\r\")\r\n-- c\rSELECT 1"_s, dtMySQL),
              u"INSERT INTO `cr\rx` VALUES ('h\\'\ri', \"\r\")\n-- c\nSELECT 1"_s);
    EXPECT_EQ(CleanStatementText(u"SELECT [a\rb]\r\nFROM t"_s, dtSQLServer), u"SELECT [a\rb]\nFROM t"_s);
    EXPECT_EQ(MySqlQuoteName(u"a`b"_s), u"`a``b`"_s);
    // Only the schema right before the object after its keyword goes; a
    // definer or a body naming the schema stays.
    EXPECT_EQ(UnqualifyCreateName(u"CREATE DEFINER=`db1`@`%` PROCEDURE `db1`.`p1`(IN a INT) SELECT `db1`.f()"_s,
                                  u"PROCEDURE"_s, u"db1"_s),
              u"CREATE DEFINER=`db1`@`%` PROCEDURE `p1`(IN a INT) SELECT `db1`.f()"_s);
    EXPECT_EQ(UnqualifyCreateName(u"create trigger db1 . trg1 after insert on `t`"_s, u"TRIGGER"_s, u"db1"_s),
              u"create trigger trg1 after insert on `t`"_s);
    EXPECT_EQ(UnqualifyCreateName(u"CREATE TRIGGER `a``b`.`t` AFTER INSERT"_s, u"TRIGGER"_s, u"a`b"_s),
              u"CREATE TRIGGER `t` AFTER INSERT"_s);
    EXPECT_EQ(UnqualifyCreateName(u"CREATE TRIGGER trg1 AFTER INSERT ON db1.t"_s, u"TRIGGER"_s, u"db1"_s),
              u"CREATE TRIGGER trg1 AFTER INSERT ON db1.t"_s);
    EXPECT_EQ(UnqualifyCreateName(u"CREATE FUNCTION `d`.`f`()"_s, u"PROCEDURE"_s, u"d"_s),
              u"CREATE FUNCTION `d`.`f`()"_s);
    EXPECT_EQ(LeadingNumber(u"11 zerofill"_s), 11);
    EXPECT_EQ(LeadingNumber(u" 6"_s), 6);
    EXPECT_EQ(LeadingNumber(u"zerofill"_s), 0);
    EXPECT_EQ(LeadingNumber(QString()), 0);
    const TkrDbConnectParams p =
        ParseConnInfo(u"host=127.0.0.1 port=5432 user=postgres password= dbname=shop"_s, u"QPSQL"_s);
    EXPECT_EQ(p.driver, u"QPSQL"_s);
    EXPECT_EQ(p.host, u"127.0.0.1"_s);
    EXPECT_EQ(p.port, 5432);
    EXPECT_EQ(p.user, u"postgres"_s);
    EXPECT_TRUE(p.password.isEmpty());
    EXPECT_EQ(p.database, u"shop"_s);
}

// Servers that are not here: the replies are recorded.
std::unique_ptr<TkrReplaySession> Replay(const QByteArray &json)
{
    auto session = std::make_unique<TkrReplaySession>();
    EXPECT_TRUE(session->loadFixtureJson(json)) << session->lastError().text.toStdString();
    EXPECT_TRUE(session->connect({}));
    return session;
}

TEST(DbErrorAdaptTest, ModulesReadTheVersionOfServersNotHere)
{
    TdmPostgreSQL pg;
    pg.UseSession(Replay(R"j([{"sql": "SELECT version()", "columns": ["version"],
        "rows": [["EnterpriseDB 9.5.0.5 on x86_64-pc-linux-gnu, compiled by gcc"]]
}])j"));
    EXPECT_EQ(pg.GetDBVersion(0), 90500);
    EXPECT_TRUE(pg.bPostgresPlus());
    // A question that fails gives the mark and leaves the flag as it was.
    pg.UseSession(Replay(R"j([{"sql": "SELECT version()", "error": {
    "text" : "gone", "code" : "08006"}
    }])j"));
    EXPECT_EQ(pg.GetDBVersion(0), 999999);
    EXPECT_TRUE(pg.bPostgresPlus());
    pg.UseSession(Replay(R"j([{"sql": "SELECT version()", "columns": ["version"], "rows": []
    }])j"));
    EXPECT_EQ(pg.GetDBVersion(0), 999999);
    EXPECT_FALSE(pg.bPostgresPlus());

    TdmMySQL my;
    my.UseSession(Replay(R"j([{"sql": "select version();", "columns": ["v"], "rows": [["5.7.33-log"]]}])j"));
    EXPECT_EQ(my.GetDBVersion(0), 5);
    EXPECT_FALSE(my.IsMariaDB());
    // MySQL lets the failure through.
    my.UseSession(Replay(R"j([{"sql": "select version();", "error": {"text": "gone", "code": "2006"}}])j"));
    EXPECT_THROW(my.GetDBVersion(0), EkrError);
    // Whether an index column's order is kept comes with the version.
    my.UseSession(Replay(R"j([{"sql": "select version();", "columns": ["v"], "rows": [["10.5.23-MariaDB"]]}])j"));
    EXPECT_FALSE(my.KeepsIndexOrder());
    EXPECT_TRUE(my.IsMariaDB());
    my.UseSession(Replay(R"j([{"sql": "select version();", "columns": ["v"], "rows": [["8.0.36"]]}])j"));
    EXPECT_TRUE(my.KeepsIndexOrder());
}

} // namespace
