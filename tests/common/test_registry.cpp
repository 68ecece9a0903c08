#include "common/krreg.h"

#include <gtest/gtest.h>

#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <climits>

namespace {

// What the settings file holds, read past the accessor.
QString rawValue(const QString &key)
{
    auto store = krtest::rawSettingsStore();
    QSettings &s = *store;
    return s.value(key).toString();
}

QStringList rawKeys()
{
    auto store = krtest::rawSettingsStore();
    QSettings &s = *store;
    return s.allKeys();
}

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { krtest::clearSettingsStore(); }
    // Stores text behind the accessor's back, as a hand-edited or older store would hold it.
    static void putRaw(const QString &key, const QVariant &value)
    {
        auto store = krtest::rawSettingsStore();
        QSettings &s = *store;
        s.setValue(key, value);
        s.sync();
    }
    const QString key = QStringLiteral("\\Software\\Zentavo\\KRER20\\GUI\\TEST");
};

TEST_F(RegistryTest, MissingValueGivesTheDefaultForEveryGetter)
{
    TkrRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    const QDateTime when(QDate(2020, 5, 6), QTime(7, 8, 9));
    EXPECT_TRUE(reg.GetBool(QStringLiteral("x"), true));
    EXPECT_EQ(reg.GetInteger(QStringLiteral("x"), -7), -7);
    EXPECT_EQ(reg.GetFloat(QStringLiteral("x"), 2.5), 2.5);
    EXPECT_EQ(reg.GetString(QStringLiteral("x"), QStringLiteral("d")), u"d");
    EXPECT_EQ(reg.GetStoredString(QStringLiteral("x"), QStringLiteral("d")), u"d");
    EXPECT_EQ(reg.GetDateTime(QStringLiteral("x"), when), when);
    EXPECT_EQ(reg.GetDate(QStringLiteral("x"), when), when);
    EXPECT_EQ(reg.GetTime(QStringLiteral("x"), when), when);
    EXPECT_EQ(reg.GetCurrency(QStringLiteral("x"), 12345), 12345);
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("x")));
}

TEST_F(RegistryTest, StoredTextIsAcceptedOnlyWhereItReadsAsTheGetterType)
{
    struct Case
    {
        const char *stored;
        int asInt;         // default -1
        int asBool;        // 0 false, 1 true, -1 default (given as true and false)
        double asFloat;    // default -0.5
        qint64 asCurrency; // default -3
    };
    const Case cases[] = {
        {"abc", -1, -1, -0.5, -3},
        {"true", -1, -1, -0.5, -3},
        {"0", 0, 0, 0.0, 0},
        {"2", 2, 1, 2.0, 2},
        {"-1", -1, 1, -1.0, -1},
        {"2147483647", INT_MAX, 1, 2147483647.0, 2147483647},
        {"-2147483648", INT_MIN, 1, -2147483648.0, -2147483648LL},
        {"2147483648", -1, 1, 2147483648.0, 2147483648LL},
        {"12.5", -1, -1, 12.5, -3},
        {"1e3", -1, -1, 1000.0, -3},
        {"0x10", -1, -1, -0.5, -3},
        {"", -1, -1, -0.5, -3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        putRaw(QStringLiteral("GUI/TEST/v"), QString::fromLatin1(c.stored));
        TkrRegistry reg;
        ASSERT_TRUE(reg.OpenKey(key, true));
        const QString v = QStringLiteral("v");
        EXPECT_EQ(reg.GetInteger(v, -1), c.asInt);
        if (c.asBool < 0) {
            EXPECT_TRUE(reg.GetBool(v, true));
            EXPECT_FALSE(reg.GetBool(v, false));
        } else {
            EXPECT_EQ(reg.GetBool(v, c.asBool == 0), c.asBool == 1);
        }
        EXPECT_EQ(reg.GetFloat(v, -0.5), c.asFloat);
        EXPECT_EQ(reg.GetCurrency(v, -3), c.asCurrency);
    }
}

TEST_F(RegistryTest, EmptyTextGivesTheDefaultExceptThroughGetStoredString)
{
    putRaw(QStringLiteral("GUI/TEST/empty"), QString());
    putRaw(QStringLiteral("GUI/TEST/text"), QStringLiteral("abc"));
    TkrRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    EXPECT_EQ(reg.GetString(QStringLiteral("empty"), QStringLiteral("PK_")), u"PK_");
    EXPECT_EQ(reg.GetStoredString(QStringLiteral("empty"), QStringLiteral("PK_")), QString());
    EXPECT_EQ(reg.GetString(QStringLiteral("text"), QStringLiteral("PK_")), u"abc");
    EXPECT_EQ(reg.GetStoredString(QStringLiteral("text"), QStringLiteral("PK_")), u"abc");
}

TEST_F(RegistryTest, WrittenValuesReadBackWithTheirTypesAfterReopening)
{
    const QDateTime stamp(QDate(2023, 11, 4), QTime(13, 45, 30, 250));
    const QDateTime early(QDate(1899, 12, 28), QTime(6, 0));
    {
        TkrRegistry reg;
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteInteger(QStringLiteral("Int"), -123456);
        reg.WriteBool(QStringLiteral("On"), true);
        reg.WriteBool(QStringLiteral("Off"), false);
        reg.WriteFloat(QStringLiteral("Zoom"), 0.67);
        reg.WriteString(QStringLiteral("Text"), QStringLiteral(u"日本語 , \"x\" @y"));
        reg.WriteDateTime(QStringLiteral("When"), stamp);
        reg.WriteDateTime(QStringLiteral("Early"), early);
        reg.CloseKey();
    }
    TkrRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, false));
    EXPECT_EQ(reg.GetInteger(QStringLiteral("Int"), 0), -123456);
    EXPECT_TRUE(reg.GetBool(QStringLiteral("On"), false));
    EXPECT_FALSE(reg.GetBool(QStringLiteral("Off"), true));
    EXPECT_EQ(reg.GetFloat(QStringLiteral("Zoom"), 0), 0.67);
    EXPECT_EQ(reg.GetString(QStringLiteral("Text"), QString()), QStringLiteral(u"日本語 , \"x\" @y"));
    EXPECT_EQ(reg.GetDateTime(QStringLiteral("When"), QDateTime()), stamp);
    EXPECT_EQ(reg.GetDate(QStringLiteral("When"), QDateTime()), QDateTime(stamp.date(), QTime(0, 0)));
    EXPECT_EQ(reg.GetTime(QStringLiteral("When"), QDateTime()), QDateTime(QDate(1899, 12, 30), stamp.time()));
    EXPECT_EQ(reg.GetDateTime(QStringLiteral("Early"), QDateTime()), early);
    // Booleans are stored as 0 and 1, so older integer readers still understand them.
    EXPECT_EQ(reg.GetInteger(QStringLiteral("On"), 5), 1);
    EXPECT_EQ(rawValue(QStringLiteral("GUI/TEST/Off")), u"0");
}

TEST_F(RegistryTest, BinaryValuesRoundTripAndBadTextGivesTheDefault)
{
    const QByteArray bytes("\x00\xff\x10-\x80", 5);
    const QByteArray fallback("def");
    {
        TkrRegistry reg;
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteBinary(QStringLiteral("Bytes"), bytes);
        reg.WriteBinary(QStringLiteral("None"), QByteArray());
        reg.CloseKey();
    }
    EXPECT_EQ(rawValue(QStringLiteral("GUI/TEST/Bytes")), u"00ff102d80");
    const struct
    {
        const char *stored;
    } bad[] = {{"abc"}, {"zz"}, {"0g"}, {"00 ff"}, {"\xef\xbc\x91\xef\xbc\x92"}};
    TkrRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, false));
    EXPECT_EQ(reg.GetBinary(QStringLiteral("bytes"), fallback), bytes);
    EXPECT_EQ(reg.GetBinary(QStringLiteral("None"), fallback), QByteArray()) << "stored empty stays empty";
    EXPECT_EQ(reg.GetBinary(QStringLiteral("Missing"), fallback), fallback);
    reg.CloseKey();
    for (const auto &c : bad) {
        putRaw(QStringLiteral("GUI/TEST/Bad"), QString::fromUtf8(c.stored));
        TkrRegistry again;
        ASSERT_TRUE(again.OpenKey(key, false));
        EXPECT_EQ(again.GetBinary(QStringLiteral("Bad"), fallback), fallback) << c.stored;
    }
}

TEST_F(RegistryTest, StoredDaysFollowTheDay1899Convention)
{
    EXPECT_EQ(DateTimeToRegDays(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_EQ(DateTimeToRegDays(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
    EXPECT_EQ(RegDaysToDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    putRaw(QStringLiteral("GUI/TEST/When"), QStringLiteral("45000.5"));
    putRaw(QStringLiteral("GUI/TEST/Bad"), QStringLiteral("yesterday"));
    TkrRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    EXPECT_EQ(reg.GetDateTime(QStringLiteral("When"), QDateTime()),
              QDateTime(QDate(2023, 3, 15), QTime(12, 0)));
    const QDateTime def(QDate(2001, 1, 1), QTime(1, 1));
    EXPECT_EQ(reg.GetDateTime(QStringLiteral("Bad"), def), def);
    EXPECT_EQ(reg.GetDate(QStringLiteral("Bad"), def), def);
    EXPECT_EQ(reg.GetTime(QStringLiteral("Bad"), def), def);
}

TEST_F(RegistryTest, ValueNamesIgnoreLetterCaseAndKeepTheFirstSpelling)
{
    TkrRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString(QStringLiteral("Select"), QStringLiteral("a"));
    reg.WriteString(QStringLiteral("SELECT"), QStringLiteral("b"));
    EXPECT_EQ(reg.GetValueNames(), QStringList{QStringLiteral("Select")});
    EXPECT_EQ(reg.GetString(QStringLiteral("select"), QString()), u"b");
    EXPECT_TRUE(reg.ValueExists(QStringLiteral("sElEcT")));
    EXPECT_TRUE(reg.DeleteValue(QStringLiteral("SELECT")));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("Select")));
    EXPECT_FALSE(reg.DeleteValue(QStringLiteral("Select")));
    EXPECT_TRUE(reg.GetValueNames().isEmpty());
}

TEST_F(RegistryTest, ValueNamesWithDelimitersSurviveTheStore)
{
    const QStringList names = {QStringLiteral("A/B"), QStringLiteral("C\\D"), QStringLiteral("50%"),
                               QStringLiteral("%2F"), QStringLiteral(u"表")};
    {
        TkrRegistry reg;
        ASSERT_TRUE(reg.OpenKey(key, true));
        for (const QString &n : names)
            reg.WriteString(n, n + u'!');
        reg.CloseKey();
    }
    TkrRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, false));
    QStringList got = reg.GetValueNames();
    got.sort();
    QStringList want = names;
    want.sort();
    EXPECT_EQ(got, want);
    for (const QString &n : names)
        EXPECT_EQ(reg.GetString(n, QString()), n + u'!');
    EXPECT_TRUE(reg.GetKeyNames().isEmpty());
}

TEST_F(RegistryTest, KeyPathsMapToGroupsBelowTheProductKey)
{
    TkrRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Zentavo\\KRER20\\GUI\\MAIN"), true));
    reg.WriteInteger(QStringLiteral("Left"), 5);
    reg.CloseKey();
    EXPECT_EQ(rawValue(QStringLiteral("GUI/MAIN/Left")), u"5");

    // Relative and slash-free spellings name the same key.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("GUI\\MAIN"), false));
    EXPECT_EQ(reg.GetInteger(QStringLiteral("Left"), 0), 5);
    EXPECT_EQ(reg.CurrentPath(), u"\\Software\\Zentavo\\KRER20\\GUI\\MAIN");
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("software\\zentavo\\krer20\\GUI\\MAIN"), false));
    EXPECT_EQ(reg.GetInteger(QStringLiteral("Left"), 0), 5);

    EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\Software\\Other\\GUI"), true));
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\Software\\Zentavo\\KRER20\\GUI\\NONE"), false));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("GUI\\NONE")));
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("GUI")));

    ASSERT_TRUE(reg.OpenKey(QStringLiteral("GUI"), false));
    EXPECT_EQ(reg.GetKeyNames(), QStringList{QStringLiteral("MAIN")});
    EXPECT_TRUE(reg.GetValueNames().isEmpty());
    reg.CloseKey();
}

TEST_F(RegistryTest, DeleteKeyRemovesTheSubtreeOnly)
{
    TkrRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("OPTION\\RESERVE\\ORACLE"), true));
    reg.WriteString(QStringLiteral("FOO"), QString());
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("OPTION"), true));
    reg.WriteInteger(QStringLiteral("GridX"), 8);
    reg.CloseKey();

    EXPECT_TRUE(reg.DeleteKey(QStringLiteral("\\Software\\Zentavo\\KRER20\\OPTION\\RESERVE")));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("OPTION\\RESERVE\\ORACLE")));
    EXPECT_FALSE(reg.DeleteKey(QStringLiteral("OPTION\\RESERVE")));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("OPTION"), false));
    EXPECT_EQ(reg.GetInteger(QStringLiteral("GridX"), 0), 8);
    EXPECT_TRUE(reg.GetKeyNames().isEmpty());
}

TEST_F(RegistryTest, WithoutAnOpenKeyNothingIsReadOrWritten)
{
    TkrRegistry reg;
    reg.WriteInteger(QStringLiteral("Stray"), 1);
    EXPECT_EQ(reg.GetInteger(QStringLiteral("Stray"), 9), 9);
    EXPECT_TRUE(rawKeys().isEmpty());
}

} // namespace

// Stored connection passwords are only scrambled, so the store must not be
// readable by other users.
TEST(RegistryFile, IsReadableByItsOwnerOnly)
{
    TkrRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Zentavo\\KRER20\\DATABASE\\conn"), true));
    reg.WriteString(QStringLiteral("Password"), QStringLiteral("scrambled"));
    reg.CloseKey();
    auto store = krtest::rawSettingsStore();
    QSettings &s = *store;
    const QFileDevice::Permissions perms = QFile::permissions(s.fileName());
    EXPECT_EQ(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                       QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(perms & QFileDevice::ReadOwner);
}

namespace {

QByteArray fileText(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A store below a regular file cannot be written even by root: every sync
// says so, and once the folder can be made the next sync writes what is
// pending and says so too, although the store failed before.
TEST(RegistryFile, FailedWritesAreReportedAndRetried)
{
    krtest::UnwritableSettingsStore blocked;
    TkrRegistry reg;
    EXPECT_TRUE(reg.FileName().startsWith(blocked.blocker() + u'/'));
    const QString key = QStringLiteral("\\Software\\Zentavo\\KRER20\\GUI\\TEST");
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString(QStringLiteral("First"), QStringLiteral("one"));
    EXPECT_FALSE(reg.CloseKey());
    EXPECT_FALSE(reg.Sync());
    EXPECT_TRUE(reg.SaveErrorMessage().startsWith(QStringLiteral(u"設定を保存できませんでした。")));
    EXPECT_TRUE(reg.SaveErrorMessage().contains(QDir::toNativeSeparators(reg.FileName())));

    blocked.Unblock();
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString(QStringLiteral("Second"), QStringLiteral("two"));
    EXPECT_TRUE(reg.CloseKey());
    const QByteArray text = fileText(reg.FileName());
    EXPECT_TRUE(text.contains("First=one")) << text.constData();
    EXPECT_TRUE(text.contains("Second=two")) << text.constData();
    EXPECT_TRUE(reg.Sync());
}
