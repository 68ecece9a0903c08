// MariaDB: the foreign keys of other tables, in this database and others,
// that refer to a table a synchronisation rebuilds, read for the rebuild to
// make them again: the same keys, columns, rules and order as the
// catalogue gives, found without opening the tables of other databases.

#include <gtest/gtest.h>

#include <QScopeGuard>

#include "catalogtest.h"
#include "db/mysqlrebuild.h"
#include "platform/dbsession_qtsql.h"

using namespace Qt::StringLiterals;
using namespace cattest;

namespace {

QStringList KeyLines(const TkrMySqlTableCarry &carry)
{
    QStringList out;
    for (const TkrMySqlReferringKey &k : carry.Keys)
        out << k.Schema + u'.' + k.Table + u' ' + k.Name + u" ("_s + k.Columns.join(u',') + u") -> ("_s +
                   k.RefColumns.join(u',') + u") "_s + k.OnDelete + u'/' + k.OnUpdate;
    return out;
}

qint64 SessionStatus(TkrDbSession &s, const QString &name)
{
    auto q = s.open(u"SHOW SESSION STATUS LIKE '"_s + name + u'\'');
    return q && q->next() ? q->value(1).toLongLong() : -1;
}

qint64 OpenedTables(TkrDbSession &s)
{
    return SessionStatus(s, u"Opened_tables"_s);
}

} // namespace

// Keys from this database and from one whose name InnoDB keeps encoded,
// several columns, every rule, a key to the table itself (left out), and a
// third database of tables never opened: the keys come as the catalogue
// gives them, also to a user the server does not let read InnoDB's list,
// and the tables of the third database stay closed, their keys unread.
TEST(MySqlReferringKeysLive, KeysOfEveryDatabaseComeAsTheCatalogueGivesThem)
{
    TestDatabases dbs;
    ASSERT_TRUE(dbs.Open("KR_TEST_MYSQL", u"QMYSQL"_s)) << dbs.Failure().toStdString();
    const QString home = dbs.Create("myk", u" CHARACTER SET utf8mb4"_s);
    const QString noise = dbs.Create("mykn", u" CHARACTER SET utf8mb4"_s);
    const QString other = u"他 の-"_s + home.right(12);
    const QString user = u"'"_s + home.right(16) + u"_np'@'%'"_s;
    auto cleanup = qScopeGuard([&] {
        dbs.admin.execute(u"DROP DATABASE IF EXISTS `"_s + other + u'`');
        dbs.admin.execute(u"DROP USER IF EXISTS "_s + user);
    });
    const QString h = u'`' + home + u"`."_s, o = u'`' + other + u"`."_s;
    QStringList sql = {
        u"CREATE DATABASE `"_s + other + u"` CHARACTER SET utf8mb4"_s,
        u"CREATE TABLE "_s + h + u"`親 表` (id int, k int, up int, PRIMARY KEY (id, k), KEY (up))"_s,
        u"ALTER TABLE "_s + h + u"`親 表` ADD CONSTRAINT self_key FOREIGN KEY (up) REFERENCES "_s + h +
            u"`親 表` (id)"_s,
        u"CREATE TABLE "_s + h + u"`子-表` (id int PRIMARY KEY, pid int, k2 int, CONSTRAINT `外部 キー` "
                                  u"FOREIGN KEY (pid, k2) REFERENCES "_s + h +
            u"`親 表` (id, k) ON DELETE CASCADE ON UPDATE SET NULL)"_s,
        u"CREATE TABLE "_s + h + u"c3 (id int, CONSTRAINT fk3 FOREIGN KEY (id) REFERENCES "_s + h +
            u"`親 表` (id) ON DELETE NO ACTION ON UPDATE CASCADE)"_s,
        u"CREATE TABLE "_s + h + u"Parent (id int PRIMARY KEY)"_s,
        u"CREATE TABLE "_s + h + u"kid (id int, pid int, CONSTRAINT kid_p FOREIGN KEY (pid) REFERENCES "_s + h +
            u"Parent (id) ON DELETE SET NULL ON UPDATE NO ACTION)"_s,
        u"CREATE TABLE "_s + o + u"`外 x` (id int, k int, FOREIGN KEY (id, k) REFERENCES "_s + h +
            u"`親 表` (id, k))"_s,
        u"CREATE TABLE "_s + o + u"y (id int, CONSTRAINT `y/p` FOREIGN KEY (id) REFERENCES "_s + h + u"Parent (id))"_s,
        u"CREATE USER "_s + user + u" IDENTIFIED BY 'np-pass'"_s,
        u"GRANT ALL ON `"_s + home + u"`.* TO "_s + user,
        u"GRANT ALL ON `"_s + other + u"`.* TO "_s + user,
    };
    constexpr int kNoise = 120;
    for (int i = 0; i < kNoise; ++i)
        sql << u"CREATE TABLE `"_s + noise + u"`.t%1 (id int PRIMARY KEY, p int, FOREIGN KEY (p) REFERENCES `"_s.arg(i) +
                   noise + u"`.t0 (id))"_s;
    for (const QString &s : sql)
        ASSERT_TRUE(dbs.admin.execute(s)) << s.toStdString() << ": " << dbs.admin.lastError().text.toStdString();

    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(dbs.ParamsFor(home))) << session.lastError().text.toStdString();
    TkrDbConnectParams limited = dbs.ParamsFor(home);
    limited.user = home.right(16) + u"_np"_s;
    limited.password = u"np-pass"_s;
    TkrQtSqlSession plain;
    ASSERT_TRUE(plain.connect(limited)) << plain.lastError().text.toStdString();
    ASSERT_FALSE(plain.open(u"SELECT 1 FROM information_schema.INNODB_SYS_FOREIGN LIMIT 1"_s))
        << "the user reads InnoDB's list: the catalogue's read goes untried";

    const qint64 opened = OpenedTables(session);
    const qint64 sent = SessionStatus(session, u"Rows_sent"_s);
    TkrMySqlCarryReader reader(session), catalogue(plain);
    struct Case
    {
        QString table;
        QStringList keys;
    };
    const QList<Case> cases = {
        {u"親 表"_s,
         {home + u".c3 fk3 (id) -> (id) NO ACTION/CASCADE"_s,
          home + u".子-表 外部 キー (pid,k2) -> (id,k) CASCADE/SET NULL"_s,
          other + u".外 x 外 x_ibfk_1 (id,k) -> (id,k) RESTRICT/RESTRICT"_s}},
        {u"Parent"_s,
         {home + u".kid kid_p (pid) -> (id) SET NULL/NO ACTION"_s,
          other + u".y y/p (id) -> (id) RESTRICT/RESTRICT"_s}},
        {u"kid"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        const TkrMySqlTableCarry read = reader.Read(home, c.table);
        ASSERT_TRUE(read.Read);
        EXPECT_EQ(KeyLines(read).join(u'\n').toStdString(), c.keys.join(u'\n').toStdString());
        const TkrMySqlTableCarry asked = catalogue.Read(home, c.table);
        ASSERT_TRUE(asked.Read);
        EXPECT_EQ(KeyLines(read).join(u'\n').toStdString(), KeyLines(asked).join(u'\n').toStdString());
    }
    EXPECT_LT(OpenedTables(session) - opened, kNoise / 2) << "the tables of another database were opened";
    // The other database's key columns stay on the server too.
    EXPECT_LT(SessionStatus(session, u"Rows_sent"_s) - sent, kNoise / 2)
        << "the rows of keys that refer to another database were read";
}
