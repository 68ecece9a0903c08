#include "common/logonlist.h"

#include <gtest/gtest.h>

#include "common/krreg.h"
#include "common/scramble.h"
#include "support/testenv.h"

#include <QFile>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

class LogonListTest : public ::testing::Test
{
protected:
    void SetUp() override { krtest::clearSettingsStore(); }
    // "DB0/UserName" below the list key, as an older run or a hand edit left it.
    static void Put(const QString &key, const QVariant &value)
    {
        auto s = krtest::rawSettingsStore();
        s->setValue(u"DATABASE/"_s + key, value);
        s->sync();
    }
    static QVariant Raw(const QString &key)
    {
        auto s = krtest::rawSettingsStore();
        return s->value(u"DATABASE/"_s + key);
    }
    static QStringList Entries()
    {
        auto s = krtest::rawSettingsStore();
        s->beginGroup(u"DATABASE"_s);
        return s->childGroups();
    }
    static QStringList Names(const QList<TkrLogonItem> &items)
    {
        QStringList out;
        for (const TkrLogonItem &i : items)
            out << i.EntryName();
        return out;
    }
    static TkrLogonFields Fields(int type, const QString &user, const QString &server, const QString &database,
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
    TkrRegistry reg;
};

TEST(LogonOrder, SortNamesMergeWithTheKeys)
{
    const QStringList keys = {u"DB0"_s, u"DB1"_s, u"DB2"_s, u"Mine"_s};
    const struct
    {
        const char *what;
        QString sort;
        QStringList expected;
    } cases[] = {
        {"no order: the keys' order", u""_s, keys},
        {"order first, then the keys it leaves out", u"DB2\r\nDB0\r\n"_s, {u"DB2"_s, u"DB0"_s, u"DB1"_s, u"Mine"_s}},
        {"a name twice keeps its last place", u"DB1\r\nDB2\r\nDB1\r\n"_s, {u"DB2"_s, u"DB1"_s, u"DB0"_s, u"Mine"_s}},
        {"a name without a key is dropped", u"Gone\r\nDB1\r\n"_s, {u"DB1"_s, u"DB0"_s, u"DB2"_s, u"Mine"_s}},
        {"another letter case names the key", u"mine\r\ndb2\r\n"_s, {u"Mine"_s, u"DB2"_s, u"DB0"_s, u"DB1"_s}},
        {"empty lines and CR, LF, CRLF", u"\r\nDB2\n\nDB1\rDB0"_s, {u"DB2"_s, u"DB1"_s, u"DB0"_s, u"Mine"_s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MergeLogonOrder(c.sort, keys), c.expected) << c.what;
    EXPECT_TRUE(MergeLogonOrder(u"DB0\r\n"_s, {}).isEmpty());
}

TEST(LogonOrder, TextsCompareTrimmedAndOnlyAsciiLettersWithoutCase)
{
    EXPECT_TRUE(SameLogonText(u"  Scott\t"_s, u"SCOTT"_s));
    EXPECT_TRUE(SameLogonText(u""_s, u" \r\n"_s));
    EXPECT_FALSE(SameLogonText(u"ｓｃｏｔｔ"_s, u"ＳＣＯＴＴ"_s));
    EXPECT_FALSE(SameLogonText(u"a"_s, u""_s));
}

TEST_F(LogonListTest, LoadingFollowsSortAndDropsEntriesWithoutAKey)
{
    for (const char *name : {"DB0", "DB1", "DB3"})
        Put(QLatin1String(name) + u"/UserName"_s, QString::fromLatin1(name).toLower());
    Put(u"Sort"_s, u"DB3\r\nDB2\r\nDB0\r\n"_s);
    EXPECT_EQ(Names(LoadLogonItems(reg)), (QStringList{u"DB3"_s, u"DB0"_s, u"DB1"_s}));
    Put(u"Sort"_s, u""_s);
    EXPECT_EQ(Names(LoadLogonItems(reg)), (QStringList{u"DB0"_s, u"DB1"_s, u"DB3"_s}));
}

TEST_F(LogonListTest, ItemsCarryTheDisplayTextAndSubItemsOfTheirType)
{
    const struct
    {
        int type; // -1: no "DatabaseType" stored
        const char *port;
        QStringList sub; // 0 display, 2 server, 3 database, 5 mode, 7 port, 8 windows
    } cases[] = {
        {-1, nullptr, {u"orcl"_s, u"srv"_s, u"orcl"_s, u"2"_s, u""_s}},
        {0, nullptr, {u"orcl"_s, u"srv"_s, u"orcl"_s, u"2"_s, u""_s}},
        {1, nullptr, {u"srv.orcl"_s, u"srv"_s, u"orcl"_s, u"0"_s, u""_s, u"-1"_s}},
        {2, nullptr, {u"srv:5432"_s, u"srv"_s, u"orcl"_s, u"0"_s, u"5432"_s}},
        {2, "6543", {u"srv:6543"_s, u"srv"_s, u"orcl"_s, u"0"_s, u"6543"_s}},
        {3, nullptr, {u"srv:3306"_s, u"srv"_s, u"orcl"_s, u"0"_s, u"3306"_s}},
        {4, nullptr, {u"srv.orcl"_s, u"srv"_s, u"orcl"_s, u"0"_s, u""_s, u"-1"_s}},
        {5, nullptr, {u"srv.orcl"_s, u"srv"_s, u"orcl"_s, u"0"_s, u""_s}},
        {6, nullptr, {u"orcl"_s, u"srv"_s, u"orcl"_s, u"0"_s, u""_s}},
        {7, nullptr, {u"orcl"_s, u"srv"_s, u"orcl"_s, u"0"_s, u""_s}},
        {9, nullptr, {u""_s, u"srv"_s, u"orcl"_s, u"0"_s, u""_s}},
    };
    for (const auto &c : cases) {
        krtest::clearSettingsStore();
        if (c.type >= 0)
            Put(u"DB0/DatabaseType"_s, c.type);
        Put(u"DB0/UserName"_s, u"scott"_s);
        Put(u"DB0/Server"_s, u"srv"_s);
        Put(u"DB0/Database"_s, u"orcl"_s);
        Put(u"DB0/Mode"_s, 2);
        Put(u"DB0/Windows"_s, u"-1"_s);
        Put(u"DB0/Comment"_s, u"本番"_s);
        Put(u"DB0/Password"_s, ScramblePassword(u"  tiger "_s));
        if (c.port)
            Put(u"DB0/Port"_s, QString::fromLatin1(c.port));
        const QList<TkrLogonItem> items = LoadLogonItems(reg);
        ASSERT_EQ(items.size(), 1) << c.type;
        const TkrLogonItem &i = items[0];
        EXPECT_EQ(i.caption, u"scott") << c.type;
        EXPECT_EQ(i.imageIndex, std::max(0, c.type));
        QStringList got = {i.Sub(0), i.Sub(2), i.Sub(3), i.Sub(5), i.Sub(7)};
        if (i.sub.size() > 8)
            got << i.Sub(8);
        EXPECT_EQ(got, c.sub) << c.type;
        EXPECT_EQ(i.Sub(1), u"本番");
        // The stored form keeps no blanks at the password's ends.
        EXPECT_EQ(i.Sub(4), u"tiger");
        EXPECT_EQ(i.EntryName(), u"DB0");
    }
}

TEST_F(LogonListTest, TheLastMatchingItemFillsPasswordCommentAndMode)
{
    auto item = [](int type, const QString &user, const QString &server, const QString &db, const QString &port,
                   const QString &password, const QString &comment, const QString &mode = u"0"_s) {
        TkrLogonItem i;
        i.caption = user;
        i.imageIndex = type;
        i.sub = {QString(), comment, server, db, password, mode, u"X"_s, port};
        return i;
    };
    const QList<TkrLogonItem> items = {
        item(2, u"kr"_s, u"host"_s, u"db"_s, u"5432"_s, u"first"_s, u"c1"_s),
        item(2, u"KR"_s, u" HOST"_s, u"db "_s, u"5432"_s, u"second"_s, u"c2"_s),
        item(2, u"kr"_s, u"host"_s, u"db"_s, u"5433"_s, u"other port"_s, u"c3"_s),
        item(0, u"kr"_s, u""_s, u"ORCL"_s, u""_s, u"ora"_s, u"c4"_s, u"1"_s),
        item(3, u"kr"_s, u"host"_s, u"db"_s, u"5432"_s, u"mysql"_s, u"c5"_s),
    };
    TkrLogonFields f = Fields(2, u"kr"_s, u"host"_s, u"db"_s, u"5432"_s);
    f.page(0).database = u"orcl"_s;
    ASSERT_TRUE(ApplyLogonMatches(items, f));
    // Every item is held against the page of its own type: the Oracle one matches last.
    EXPECT_EQ(f.password, u"ora");
    EXPECT_EQ(f.page(2).comment, u"c2");
    EXPECT_EQ(f.page(0).comment, u"c4");
    EXPECT_EQ(f.oraMode, 1);
    EXPECT_TRUE(f.page(3).comment.isEmpty());

    TkrLogonFields none = Fields(2, u"kr"_s, u"host"_s, u"db2"_s, u"5432"_s);
    EXPECT_FALSE(ApplyLogonMatches(items, none));
    EXPECT_TRUE(none.password.isEmpty());
}

TEST_F(LogonListTest, AFirstLogonCreatesTheKeyTheLastLogonAnEmptySortAndDB0)
{
    TkrLogonFields f = Fields(2, u"kr"_s, u" host "_s, u"db"_s, u"6543"_s);
    f.password = u"pw"_s;
    f.page(2).comment = u"memo"_s;
    const TkrLogonSaveResult r = SaveLogonList(reg, {}, f, true, true);
    EXPECT_FALSE(r.failed);
    EXPECT_TRUE(r.added);
    EXPECT_EQ(r.entryName, u"DB0");
    EXPECT_EQ(Raw(u"Sort"_s).toString(), u"");
    EXPECT_EQ(Raw(u"DatabaseType"_s).toInt(), 2);
    EXPECT_EQ(Raw(u"DB0/Server"_s).toString(), u" host ");
    EXPECT_EQ(Raw(u"DB0/Port"_s).toInt(), 6543);
    EXPECT_EQ(UnscramblePassword(Raw(u"DB0/Password"_s).toString()), u"pw");
    EXPECT_FALSE(Raw(u"DB0/Windows"_s).isValid());
    EXPECT_FALSE(Raw(u"DB0/Mode"_s).isValid());
    const QList<TkrLogonItem> items = LoadLogonItems(reg);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].Sub(0), u" host :6543");
    EXPECT_EQ(items[0].Sub(1), u"memo");
}

// A password with letters the narrow code page lacks comes back whole from
// the list, next to an entry an earlier version wrote.
TEST_F(LogonListTest, StoredPasswordsKeepEveryCharacterAndOldEntriesStillRead)
{
    TkrLogonFields f = Fields(2, u"kr"_s, u"host"_s, u"db"_s, u"5432"_s);
    f.password = u"Pässwort日本"_s;
    ASSERT_FALSE(SaveLogonList(reg, {}, f, true, true).failed);
    Put(u"DB1/UserName"_s, u"old"_s);
    Put(u"DB1/DatabaseType"_s, 2);
    Put(u"DB1/Password"_s, u"==^<;|~:+>}%*{?_@=^<;|~:+>}%*{?_@=^<;|~:+>}%*{?_@=^<;|~:+>>}:>}%{;|?+>}*{%%}>+:~|;<^"
                           u"=@_?{*%}>+:~|;<^=@_?{*%}>+:~|;<^=@_?{*%}>+:~|;<{"_s);
    const QList<TkrLogonItem> items = LoadLogonItems(reg);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].Sub(4), u"Pässwort日本"_s);
    EXPECT_EQ(items[1].Sub(4), u"Tiger01"_s);
}

TEST_F(LogonListTest, ANewEntryTakesTheFirstFreeNumberAndSortDoesNotNameIt)
{
    Put(u"DB0/UserName"_s, u"a"_s);
    Put(u"DB2/UserName"_s, u"b"_s);
    const QList<TkrLogonItem> items = LoadLogonItems(reg);
    const TkrLogonSaveResult r = SaveLogonList(reg, items, Fields(3, u"c"_s, u"h"_s, u"d"_s, u"3306"_s), true, true);
    EXPECT_EQ(r.entryName, u"DB1");
    EXPECT_EQ(Raw(u"Sort"_s).toString(), u"DB0\r\nDB2\r\n");
    EXPECT_EQ(Names(LoadLogonItems(reg)), (QStringList{u"DB0"_s, u"DB2"_s, u"DB1"_s}));
    EXPECT_EQ(FreeLogonEntryName(reg, {u"db3"_s}), u"DB4");
}

TEST_F(LogonListTest, SavingMatchesSqlServerAndAzureEntriesBothWays)
{
    Put(u"DB0/DatabaseType"_s, 1);
    Put(u"DB0/UserName"_s, u"sa"_s);
    Put(u"DB0/Server"_s, u"srv"_s);
    Put(u"DB0/Database"_s, u"app"_s);
    Put(u"DB0/Windows"_s, u"0"_s);
    for (const int type : {5, 1}) {
        TkrLogonFields f = Fields(type, u"SA"_s, u"srv "_s, u"app"_s);
        f.windows = true;
        const TkrLogonSaveResult r = SaveLogonList(reg, LoadLogonItems(reg), f, true, true);
        EXPECT_FALSE(r.added);
        EXPECT_EQ(r.entryName, u"DB0");
        EXPECT_EQ(Raw(u"DB0/DatabaseType"_s).toInt(), type);
        EXPECT_EQ(Raw(u"DB0/Windows"_s).toString(), u"-1");
        EXPECT_EQ(Entries(), QStringList{u"DB0"_s});
    }
}

TEST_F(LogonListTest, WithoutTheBoxOrAfterNoLogonNoEntryIsAdded)
{
    const TkrLogonFields f = Fields(0, u"scott"_s, {}, u"ORCL"_s);
    SaveLogonList(reg, {}, f, true, false);
    EXPECT_TRUE(Entries().isEmpty());
    EXPECT_EQ(Raw(u"UserName"_s).toString(), u"scott");
    EXPECT_EQ(Raw(u"Sort"_s).toString(), u"");

    krtest::clearSettingsStore();
    // The import's save: the order only, no last logon, no new entry.
    const TkrLogonSaveResult r = SaveLogonList(reg, {}, f, false, true);
    EXPECT_TRUE(r.entryName.isEmpty());
    EXPECT_TRUE(Entries().isEmpty());
    EXPECT_FALSE(Raw(u"UserName"_s).isValid());
    EXPECT_EQ(Raw(u"Sort"_s).toString(), u"");
}

TEST_F(LogonListTest, TheLastLogonHoldsTheValuesOfItsTypeOnly)
{
    const struct
    {
        int type;
        QStringList present, absent;
    } cases[] = {
        {0, {u"DatabaseType"_s, u"UserName"_s, u"Database"_s}, {u"Server"_s, u"Port"_s, u"Windows"_s}},
        {1, {u"Server"_s, u"Windows"_s}, {u"Port"_s}},
        {2, {u"Server"_s, u"Port"_s}, {u"Windows"_s}},
        {3, {u"Server"_s, u"Port"_s}, {u"Windows"_s}},
        {4, {u"Server"_s, u"Windows"_s}, {u"Port"_s}},
        {5, {u"Server"_s, u"Windows"_s}, {u"Port"_s}},
        {6, {u"Database"_s}, {u"Server"_s, u"Port"_s, u"Windows"_s}},
        {7, {u"Database"_s}, {u"Server"_s, u"Port"_s, u"Windows"_s}},
    };
    for (const auto &c : cases) {
        krtest::clearSettingsStore();
        TkrLogonFields f = Fields(c.type, u"u"_s, u"s"_s, u"d"_s, u"1234"_s);
        f.password = u"secret"_s;
        SaveLogonList(reg, {}, f, true, false);
        for (const QString &v : c.present)
            EXPECT_TRUE(Raw(v).isValid()) << c.type << " " << v.toStdString();
        for (const QString &v : c.absent)
            EXPECT_FALSE(Raw(v).isValid()) << c.type << " " << v.toStdString();
        // The last logon never holds the password.
        EXPECT_FALSE(Raw(u"Password"_s).isValid());

        TkrLogonFields back;
        ASSERT_TRUE(ReadLastLogon(reg, 3, back));
        EXPECT_EQ(back.type, c.type);
        EXPECT_EQ(back.user, u"u");
        EXPECT_EQ(back.page(c.type).database, u"d");
    }
    krtest::clearSettingsStore();
    TkrLogonFields none;
    EXPECT_FALSE(ReadLastLogon(reg, 3, none));
    EXPECT_EQ(none.type, -1);
}

TEST_F(LogonListTest, DeletionReachesTheStoreAtOnce)
{
    Put(u"DB0/UserName"_s, u"a"_s);
    Put(u"DB1/UserName"_s, u"b"_s);
    Put(u"Sort"_s, u"DB1\r\nDB0\r\n"_s);
    ASSERT_TRUE(DeleteLogonEntry(reg, u"DB1"_s));
    EXPECT_EQ(Entries(), QStringList{u"DB0"_s});
    // The order keeps the name until the next save; loading drops it.
    EXPECT_EQ(Raw(u"Sort"_s).toString(), u"DB1\r\nDB0\r\n");
    EXPECT_EQ(Names(LoadLogonItems(reg)), QStringList{u"DB0"_s});
}

// The store holds scrambled passwords: only its owner may read it, after every save.
TEST_F(LogonListTest, TheStoreStaysReadableByItsOwnerOnlyAfterEverySave)
{
    const QString file = reg.FileName();
    auto ownerOnly = [&] {
        return QFile::permissions(file) == (QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser);
    };
    TkrLogonFields f = Fields(2, u"kr"_s, u"h"_s, u"d"_s, u"5432"_s);
    f.password = u"pw"_s;
    SaveLogonList(reg, {}, f, true, true);
    EXPECT_TRUE(ownerOnly()) << QString::number(QFile::permissions(file), 16).toStdString();
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    f.page(2).comment = u"again"_s;
    SaveLogonList(reg, LoadLogonItems(reg), f, true, true);
    EXPECT_TRUE(ownerOnly());
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ReadOther);
    DeleteLogonEntry(reg, u"DB0"_s);
    EXPECT_TRUE(ownerOnly());
}

TEST_F(LogonListTest, ALoadedItemFillsTheFieldsOfItsType)
{
    TkrLogonItem i;
    i.caption = u"kr"_s;
    i.imageIndex = 3;
    i.sub = {u"h:x"_s, u"c"_s, u"h"_s, u"d"_s, u"pw"_s, u"0"_s, u"DB0"_s, u"x"_s};
    TkrLogonFields f;
    LoadItemIntoFields(i, f);
    EXPECT_EQ(f.type, 3);
    EXPECT_EQ(f.password, u"pw");
    EXPECT_EQ(f.page(3).server, u"h");
    EXPECT_EQ(f.page(3).port, u"3306");
    EXPECT_EQ(f.page(3).comment, u"c");
}

} // namespace
