/*
 * Checks how connections saved by older installed versions are found and copied into the current
 * logon list. The fixture writes one settings store per old version; ScanOldConnections turns them
 * into rows of texts, and ImportOldConnections adds chosen rows to both the current store and the
 * list in memory. The import tests build their rows by hand, so they do not depend on the scan.
 * Results are read from the raw store, bypassing the registry object that wrote them.
 */
#include "common/logonimport.h"

#include <gtest/gtest.h>

#include "common/krreg.h"
#include "common/scramble.h"
#include "support/testenv.h"

#include <QFile>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

// The old stores are real files in the user's settings location, shared by all tests here. They
// are removed before each test as well as after it, since leftovers of an aborted run would show
// up as extra rows.
class OldListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        krtest::clearSettingsStore();
        for (int v : OldLogonVersions())
            QFile::remove(Store(v)->fileName());
    }
    void TearDown() override
    {
        for (int v : OldLogonVersions())
            QFile::remove(Store(v)->fileName());
    }
    // Organisation and application name decide the file path, so they must match what the scan
    // looks for. With NativeFormat on Linux the store is a plain file, which lets the tests remove
    // it through fileName().
    static std::unique_ptr<QSettings> Store(int version)
    {
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, u"Zentavo"_s,
                                           u"KRER"_s + QString::number(version));
    }
    // One connection of an older version's list.
    static void Old(int version, const QString &name, const QVariantMap &values)
    {
        auto s = Store(version);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            s->setValue(u"DATABASE/"_s + name + u'/' + it.key(), it.value());
        s->sync();
    }
    static QVariant Current(const QString &key)
    {
        auto s = krtest::rawSettingsStore();
        return s->value(u"DATABASE/"_s + key);
    }
    TkrRegistry reg;
};

TEST_F(OldListTest, RowsOfInstalledVersionsInVersionOrder)
{
    const QVariantMap sqlServer = {{u"DatabaseType"_s, 1},       {u"UserName"_s, u"sa"_s},
                                   {u"Server"_s, u"srv"_s},      {u"Database"_s, u"app"_s},
                                   {u"Windows"_s, u"-1"_s},      {u"Comment"_s, u"memo"_s},
                                   {u"Password"_s, ScramblePassword(u"pw"_s)}};
    // Written out of order on purpose. The rows must come back as 5, 7, 9, 18, by number; sorted
    // as text, KRER18 would come first.
    Old(18, u"DB0"_s, sqlServer);
    Old(9, u"DB0"_s, sqlServer);
    Old(5, u"DB0"_s, sqlServer);
    Old(5, u"DB1"_s, {{u"DatabaseType"_s, 2}, {u"UserName"_s, u"pg"_s}, {u"Server"_s, u"h"_s}});
    // Type 9 has no name of its own: the row is labelled ORACLE but keeps the stored number 9.
    Old(7, u"DB0"_s, {{u"DatabaseType"_s, 9}, {u"UserName"_s, u"odd"_s}, {u"Server"_s, u"h"_s}});
    // Uninstalled: its store is gone, whatever the current list says.
    Old(8, u"DB0"_s, sqlServer);
    QFile::remove(Store(8)->fileName());

    const QList<TkrOldConnection> rows = ScanOldConnections();
    QStringList got;
    for (const TkrOldConnection &r : rows)
        got << r.code + u'|' + r.sub.join(u'|');
    // The texts after the code are type name, user, database, comment, server, port, Windows mark,
    // plain password, mode, type number and Windows flag. The PostgreSQL row has no stored port
    // and receives 5432. Version 5 ignores the Windows and Comment values even though its store
    // holds them.
    const QStringList expected = {
        // Below version 6 a SQL Server connection has no Windows flag; below 9 no comment.
        u"KRER5|SQL Server|sa|app||srv|0|×|pw|0|1|0"_s,
        u"KRER5|PostgreSQL|pg|||h|5432|－||0|2|"_s,
        u"KRER7|ORACLE|odd||||0|－||0|9|"_s,
        u"KRER9|SQL Server|sa|app|memo|srv|0|○|pw|0|1|-1"_s,
        u"KRER18|SQL Server|sa|app|memo|srv|0|○|pw|0|1|-1"_s,
    };
    EXPECT_EQ(got, expected);
}

TEST_F(OldListTest, NothingInstalledGivesNoRows)
{
    EXPECT_TRUE(ScanOldConnections().isEmpty());
}

// A row is a duplicate only if its type and the fields that matter for that type all match an
// existing item. Which fields matter can also depend on the old version, as for DB2.
TEST_F(OldListTest, DuplicatesAreSkippedByTheRuleOfTheirType)
{
    auto row = [](int version, int type, const QString &user, const QString &db, const QString &server,
                  const QString &port) {
        TkrOldConnection r;
        r.code = u"KRER"_s + QString::number(version);
        r.version = version;
        // The type name in front stays empty; the import goes by the type number near the end.
        r.sub = {QString(), user, db, u"c"_s, server, port, u"－"_s, u"pw"_s, u"0"_s, QString::number(type),
                 type == 4 ? u"0"_s : QString()};
        return r;
    };
    auto item = [](int type, const QString &user, const QString &server, const QString &db, const QString &port) {
        TkrLogonItem i;
        i.caption = user;
        i.imageIndex = type;
        i.sub = {QString(), QString(), server, db, QString(), u"0"_s, u"DB0"_s, port};
        return i;
    };
    const struct
    {
        const char *what;
        TkrOldConnection row;
        bool imported;
    } cases[] = {
        {"Oracle: user and database", row(9, 0, u"u"_s, u"d"_s, u"x"_s, u"0"_s), false},
        {"exact letters", row(9, 0, u"U"_s, u"d"_s, u""_s, u"0"_s), true},
        {"SQL Server compares the server", row(9, 1, u"u"_s, u"d"_s, u"other"_s, u"0"_s), true},
        {"PostgreSQL compares the port", row(9, 2, u"u"_s, u"d"_s, u"s"_s, u"5433"_s), true},
        {"PostgreSQL same", row(9, 2, u"u"_s, u"d"_s, u"s"_s, u"5432"_s), false},
        {"DB2 below 8 ignores the server", row(7, 4, u"u"_s, u"d"_s, u"other"_s, u"0"_s), false},
        {"DB2 from 8 compares it", row(8, 4, u"u"_s, u"d"_s, u"other"_s, u"0"_s), true},
        {"another stored type number", row(9, 9, u"u"_s, u"d"_s, u""_s, u"0"_s), true},
    };
    for (const auto &c : cases) {
        krtest::clearSettingsStore();
        // The list is rebuilt for every case because an import appends to it, and a row added
        // earlier could hide the next one.
        QList<TkrLogonItem> items = {item(0, u"u"_s, u""_s, u"d"_s, u""_s), item(1, u"u"_s, u"s"_s, u"d"_s, u""_s),
                                     item(2, u"u"_s, u"s"_s, u"d"_s, u"5432"_s),
                                     item(4, u"u"_s, u"s"_s, u"d"_s, u""_s)};
        ASSERT_TRUE(ImportOldConnections(reg, {c.row}, items)) << c.what;
        EXPECT_EQ(items.size(), c.imported ? 5 : 4) << c.what;
    }
    // Two chosen connections that are the same: only the first comes in.
    krtest::clearSettingsStore();
    QList<TkrLogonItem> none;
    // The versions differ but type, user, database, server and port agree, so the second row must
    // be checked against the item just added, not only against the list passed in.
    ImportOldConnections(reg, {row(9, 3, u"u"_s, u"d"_s, u"s"_s, u"3306"_s), row(18, 3, u"u"_s, u"d"_s, u"s"_s,
                                                                                 u"3306"_s)},
                         none);
    EXPECT_EQ(none.size(), 1);
    EXPECT_EQ(Current(u"DB0/Port"_s).toInt(), 3306);
    EXPECT_EQ(Current(u"DB0/DatabaseType"_s).toInt(), 3);
    // Rows carry the password as plain text; the import has to scramble it before storing.
    EXPECT_EQ(UnscramblePassword(Current(u"DB0/Password"_s).toString()), u"pw");
    // The Windows text of the row is empty, so no such key is written at all.
    EXPECT_FALSE(Current(u"DB0/Windows"_s).isValid());
}

// Names follow the order list and never take a key that exists without being in it.
TEST_F(OldListTest, NewNamesSkipTheOrderAndExistingKeys)
{
    {
        auto s = krtest::rawSettingsStore();
        // DB1 has a key but is missing from the order list. Going by the list alone, the first new
        // name would be DB1 and would overwrite it; the right names are DB3 and DB4.
        s->setValue(u"DATABASE/Sort"_s, u"DB0\r\nDB2\r\n"_s);
        for (const char *k : {"DB0", "DB1", "DB2"})
            s->setValue(u"DATABASE/"_s + QLatin1String(k) + u"/UserName"_s, u"keep"_s);
        s->sync();
    }
    TkrOldConnection r;
    r.version = 9;
    r.sub = {QString(), u"new"_s, u"d"_s, QString(), QString(), u"0"_s, u"－"_s, QString(), u"1"_s, u"0"_s,
             QString()};
    TkrOldConnection r2 = r;
    r2.sub[1] = u"new2"_s;
    QList<TkrLogonItem> items;
    ASSERT_TRUE(ImportOldConnections(reg, {r, r2}, items));
    EXPECT_EQ(Current(u"DB1/UserName"_s).toString(), u"keep");
    EXPECT_EQ(Current(u"DB3/UserName"_s).toString(), u"new");
    EXPECT_EQ(Current(u"DB4/UserName"_s).toString(), u"new2");
    EXPECT_EQ(Current(u"DB3/Mode"_s).toInt(), 1);
    // New names are appended, so the existing order stays and each name ends with CRLF.
    EXPECT_EQ(Current(u"Sort"_s).toString(), u"DB0\r\nDB2\r\nDB3\r\nDB4\r\n");
    EXPECT_EQ(items[0].EntryName(), u"DB3");
}

} // namespace
