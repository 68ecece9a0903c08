#include <gtest/gtest.h>

#include "common/scramble.h"

namespace {

const QString kTable = QStringLiteral("+:~|;<^=@_?{*%}>");

bool onlyTableSymbols(const QString &s)
{
    for (const QChar c : s) {
        if (!kTable.contains(c))
            return false;
    }
    return true;
}

} // namespace

TEST(Scramble, RoundTripsAndLengths)
{
    struct Case {
        QString password;
        qsizetype length;
    };
    const Case cases[] = {
        {QStringLiteral("a"), 132},
        {QStringLiteral("Tiger01"), 132},
        {QString(64, u'x'), 132},
        {QString(65, u'y'), 134},
        {QString(300, u'z'), 604},
        {QStringLiteral("p@ss'\"\\;{}"), 132},
        // Two bytes per character in the narrow code page.
        {QStringLiteral("パスワード漢字"), 132},
        {QString(40, u'漢'), 164},
        {QStringLiteral("日本語とASCII混在pw"), 132},
    };
    for (const Case &c : cases) {
        const QString s = ScramblePassword(c.password);
        EXPECT_EQ(s.size(), c.length) << qPrintable(c.password);
        EXPECT_TRUE(onlyTableSymbols(s)) << qPrintable(s);
        EXPECT_EQ(UnscramblePassword(s), c.password) << qPrintable(c.password);
    }
}

TEST(Scramble, PasswordsTheNarrowCodePageCannotCarryComeBackWhole)
{
    const QString passwords[] = {
        QStringLiteral(u"Pässwort"),          QStringLiteral(u"Ærøskøbing-Œuvre"),
        QStringLiteral(u"€100 façade"),       QStringLiteral(u"Łódź żółć"),
        QStringLiteral(u"비밀번호日本語"),      QStringLiteral(u"パスワード〜©"),
        QStringLiteral(u"鷗外の𠮷野家"),      QString(70, u'ä'),
    };
    for (const QString &pw : passwords) {
        const QString s = ScramblePassword(pw);
        ASSERT_FALSE(s.isEmpty());
        EXPECT_EQ(s.at(0), u'!') << qPrintable(pw);
        EXPECT_TRUE(onlyTableSymbols(s.mid(1))) << qPrintable(s);
        EXPECT_EQ(UnscramblePassword(s), pw) << qPrintable(pw);
    }
    // What the narrow code page carries keeps the form earlier versions read.
    for (const QString &pw : {QStringLiteral(u"Tiger01"), QStringLiteral(u"パスワード漢字")}) {
        const QString s = ScramblePassword(pw);
        EXPECT_TRUE(onlyTableSymbols(s)) << qPrintable(pw);
        EXPECT_EQ(UnscramblePassword(s), pw);
    }
    // An entry of the old form never starts with the mark: every one reads as before.
    EXPECT_FALSE(kTable.contains(u'!'));
}

TEST(Scramble, EveryCallDrawsANewKey)
{
    const QString pw = QStringLiteral("secret");
    // With 16 keys and three random symbols, 20 equal results in a row would
    // mean the draw is not renewed per call.
    const QString first = ScramblePassword(pw);
    bool differs = false;
    for (int i = 0; i < 20 && !differs; ++i) {
        const QString next = ScramblePassword(pw);
        EXPECT_EQ(UnscramblePassword(next), pw);
        differs = next != first;
    }
    EXPECT_TRUE(differs);
}

TEST(Scramble, EmptyAndBlankEnds)
{
    EXPECT_EQ(ScramblePassword(QString()), QString());
    EXPECT_EQ(UnscramblePassword(QString()), QString());
    // Added blanks and own blanks cannot be told apart, so both go.
    EXPECT_EQ(UnscramblePassword(ScramblePassword(QStringLiteral("  pw x  "))), QStringLiteral("pw x"));
    EXPECT_EQ(UnscramblePassword(ScramblePassword(QStringLiteral("   "))), QString());
}

TEST(Scramble, ReadsStoredForms)
{
    // Forms written by earlier versions (fixed key and framing symbols).
    const QString tiger = QStringLiteral(
        "==^<;|~:+>}%*{?_@=^<;|~:+>}%*{?_@=^<;|~:+>}%*{?_@=^<;|~:+>>}:>}%{;|?+>}*{%%}>+:~|;<^=@_?{*%}>+:~|;<^"
        "=@_?{*%}>+:~|;<^=@_?{*%}>+:~|;<{");
    EXPECT_EQ(UnscramblePassword(tiger), QStringLiteral("Tiger01"));
    const QString pass = QStringLiteral(
        ">~:+>}%*{?_@=^<;|~:+>}%*{?_@=^<;|~:+>}%*{?_@=^<;|~:+>}%*{?_@=_{__>+;~^*<^=@_?{*%}>+:~|;<^=@_?{*%}>+:"
        "~|;<^=@_?{*%}>+:~|;<^=@_?{*%}>+@");
    EXPECT_EQ(UnscramblePassword(pass), QStringLiteral("パス"));
}

TEST(Scramble, WritesTheStoredLayout)
{
    // High halves last byte first before the key, low halves after R0.
    const QString s = ScramblePassword(QStringLiteral("AB"));
    ASSERT_EQ(s.size(), 132);
    const int n = 64;
    const int k = int(kTable.indexOf(s.at(n + 1))) + 1;
    const QByteArray bytes = QByteArray("AB") + QByteArray(62, ' ');
    for (int i = 1; i <= n; ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i - 1));
        EXPECT_EQ(s.at(1 + n - i), kTable.at(((b >> 4) + k + i) % 16)) << i;
        EXPECT_EQ(s.at(n + 2 + i), kTable.at(((b & 15) + k + i) % 16)) << i;
    }
}

TEST(Scramble, DamagedInputNeverFails)
{
    const QString inputs[] = {QStringLiteral("x"), QStringLiteral("abc"), QStringLiteral("++++"),
                              QStringLiteral("hello world, not scrambled"), QString(131, u'@'),
                              QStringLiteral("漢字漢字漢字漢字")};
    for (const QString &in : inputs)
        (void)UnscramblePassword(in); // any text; must not crash
    const QString good = ScramblePassword(QStringLiteral("pw"));
    EXPECT_NE(UnscramblePassword(good.left(100)), QStringLiteral("pw"));
}
