/*
 * Pins down the exact results of the rounding, text, variant and file helpers, mostly by running
 * tables of inputs against expected outputs. Positions in the text helpers count from 1 and 0
 * means nothing was found, while out-of-range input yields a clipped or empty result instead of an
 * error. The variant tests pass a fallback value and check when it comes back. The file tests
 * build their own temporary directory, so they depend on the order of steps inside each test but
 * not on each other.
 */
#include <gtest/gtest.h>

#include "common/krutils.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QTemporaryDir>
#include <QTime>

#include <cmath>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Creates the file, or cuts an existing one down to the single byte "x". A failed ASSERT leaves
// only this helper, so the calling test runs on with the failure recorded.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write("x");
}

} // namespace

// A tie goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Values beyond the qint64 range
// stop at its nearest end, where a plain cast would be undefined.
TEST(KrRound, HalvesGoToEvenAndExtremesSaturate)
{
    struct Case {
        double in;
        qint64 out;
    };
    // The pair 2.4999 and 2.5001 shows that only an exact half is a tie: they go to 2 and 3.
    const Case cases[] = {{0.5, 0},   {1.5, 2},       {2.5, 2},     {3.5, 4},      {-0.5, 0},
                          {-1.5, -2}, {-2.5, -2},     {2.4999, 2},  {2.5001, 3},   {-2.5001, -3},
                          {7.0, 7},   {1e300, std::numeric_limits<qint64>::max()},
                          {-1e300, std::numeric_limits<qint64>::min()}};
    for (const Case &c : cases)
        EXPECT_EQ(KrRound(c.in), c.out) << c.in;
    // NaN lies on neither side of the range, so it has no end to saturate to and gets a fixed
    // result of 0.
    EXPECT_EQ(KrRound(std::nan("")), 0);
    EXPECT_EQ(KrTrunc(2.9), 2);
    // Truncation goes towards zero; rounding down would give -3 here.
    EXPECT_EQ(KrTrunc(-2.9), -2);
    EXPECT_EQ(KrTrunc(std::numeric_limits<double>::infinity()), std::numeric_limits<qint64>::max());
}

// Both ends are 1-based and included, so 2..4 is "bcd". The count comes from the range as given,
// before a start below 1 is moved up to 1: -3..0 spans four characters and gives "abcd", and
// -5..-2 does the same.
TEST(KrUtilsText, CopyRange)
{
    struct Case {
        int first, last;
        const char *out;
    };
    // The last row spans 4294967296 characters, which overflows a 32-bit count, so last - first +
    // 1 has to be worked out in a wider type.
    const Case cases[] = {{2, 4, "bcd"}, {4, 2, ""},  {5, 99, "ef"},   {9, 12, ""},  {0, 2, "abc"},
                          {-3, 0, "abcd"},  {1, 6, "abcdef"}, {6, 6, "f"}, {7, 7, ""},   {-5, -2, "abcd"},
                          {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), "abcdef"}};
    for (const Case &c : cases)
        EXPECT_EQ(CopyRange(QStringLiteral("abcdef"), c.first, c.last), QString::fromUtf8(c.out))
            << c.first << ".." << c.last;
    EXPECT_EQ(CopyRange(QString(), 1, 3), QString());
}

// The result is counted from the start of the text, not from the starting position: "cd" searched
// from 4 is found at 5. A start of 0, a start past the end, an empty search text and a difference
// in case all give 0.
TEST(KrUtilsText, AnsiPosFrom)
{
    const QString s = QStringLiteral("abcdcd");
    struct Case {
        const char *sub;
        int from, out;
    };
    const Case cases[] = {{"cd", 1, 3}, {"cd", 4, 5}, {"cd", 6, 0}, {"cd", 0, 0}, {"cd", 7, 0},
                          {"CD", 1, 0}, {"", 1, 0},   {"abcdcd", 1, 1}, {"d", 6, 6}, {"abcdcdx", 1, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(AnsiPosFrom(QString::fromUtf8(c.sub), s, c.from), c.out) << c.sub << " from " << c.from;

    // The search ends at a NUL; it may start after one.
    const QString withNul = QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd");
    // The NUL sits at position 3. A search from 1 stops there and misses "cd", while a search from
    // 4 begins behind it and finds "cd" at 4.
    EXPECT_EQ(AnsiPosFrom(QStringLiteral("cd"), withNul, 1), 0);
    EXPECT_EQ(AnsiPosFrom(QStringLiteral("ab"), withNul, 1), 1);
    EXPECT_EQ(AnsiPosFrom(QStringLiteral("cd"), withNul, 4), 4);
}

// Only space, TAB, CR and LF are cut, and only at the ends. QString::trimmed() is no substitute,
// as it would also take the ideographic space U+3000, the vertical tab and the form feed.
TEST(KrUtilsText, TrimBlank)
{
    EXPECT_EQ(TrimBlank(QStringLiteral("\t x \r\n")), QStringLiteral("x"));
    EXPECT_EQ(TrimBlank(QStringLiteral("   ")), QString());
    EXPECT_EQ(TrimBlank(QString()), QString());
    EXPECT_EQ(TrimBlank(QStringLiteral("\u3000x")), QStringLiteral("\u3000x"));
    EXPECT_EQ(TrimBlank(QStringLiteral(" x\u3000 ")), QStringLiteral("x\u3000"));
    EXPECT_EQ(TrimBlank(QStringLiteral("\va b\f")), QStringLiteral("\va b\f"));
}

// Only what XML 1.0 cannot carry goes; TAB, LF, CR and surrogate pairs stay,
// and a clean text is shared, not copied.
TEST(KrUtilsText, XmlSafeText)
{
    const QChar hi(0xD83D), lo(0xDE00); // a pair: U+1F600
    // One literal below is split before "b" because a hex escape swallows every hex digit after
    // it, and \x1fb would become a single character.
    const struct
    {
        QString in;
        QString out;
        // 1-based position of the first UTF-16 unit that has to go, 0 when the text is clean. In
        // high, high, low the first unit has no partner, so the answer is 1 and the remaining pair
        // survives.
        qsizetype firstBad;
    } cases[] = {
        {QString(), QString(), 0},
        {QStringLiteral("a\tb\r\nc"), QStringLiteral("a\tb\r\nc"), 0},
        {QString(hi) + lo, QString(hi) + lo, 0},
        {QStringLiteral("\u00ff\ufffd\ue000"), QStringLiteral("\u00ff\ufffd\ue000"), 0},
        {QString(QChar(0)) + QStringLiteral("a"), QStringLiteral("a"), 1},
        {QStringLiteral("a\x01\x08\x0b\x0c\x0e\x1f") + QStringLiteral("b"), QStringLiteral("ab"), 2},
        {QStringLiteral("x") + QChar(0xFFFE) + QChar(0xFFFF) + QStringLiteral("y"), QStringLiteral("xy"), 2},
        {QStringLiteral("a") + hi, QStringLiteral("a"), 2},
        {QString(lo) + QStringLiteral("a") + hi + lo, QStringLiteral("a") + hi + lo, 1},
        {QString(hi) + hi + lo, QString(hi) + lo, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(XmlSafeText(c.in), c.out);
        EXPECT_EQ(XmlUnsafePos(c.in), c.firstBad);
    }
    const QString clean = QString::fromLatin1("clean text");
    // Comparing the data pointers proves the sharing; comparing the texts would pass for a copy
    // too.
    EXPECT_EQ(XmlSafeText(clean).constData(), clean.constData());
    EXPECT_EQ(XmlSafeLines({QStringLiteral("a\x02"), clean}), (QStringList{QStringLiteral("a"), clean}));
}

// What XmlSafeText drops is heard by the latest loss watch, each character
// once; a kept scope hands texts back whole; a shown text names each one.
TEST(KrUtilsText, XmlTextLossKeptAndShown)
{
    const QChar hi(0xD83D);
    const struct
    {
        QString in;
        // Codes in order of first appearance, separated by blanks. A NUL that occurs twice is
        // listed once here but marked at both places in the shown text.
        QString lost;
        QString shown;
    } cases[] = {
        {QStringLiteral("a\tb"), QString(), QStringLiteral("a\tb")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b") + QChar(0), QStringLiteral("U+0000"),
         QStringLiteral("a「U+0000」b「U+0000」")},
        {QStringLiteral("\x1b\x01x") + QChar(0xFFFF) + hi, QStringLiteral("U+001B U+0001 U+FFFF U+D83D"),
         QStringLiteral("「U+001B」「U+0001」x「U+FFFF」「U+D83D」")},
    };
    for (const auto &c : cases) {
        // The watches nest: a loss goes to the innermost living one only, so the outer watch must
        // stay empty until the inner one is destroyed.
        TkrXmlTextLoss outer;
        {
            TkrXmlTextLoss inner;
            // The returned text is ignored on purpose; the call is made for the loss it reports.
            XmlSafeText(c.in);
            EXPECT_EQ(inner.Take(), c.lost);
            EXPECT_EQ(inner.Take(), QString()) << "taken once";
        }
        EXPECT_EQ(outer.Take(), QString()) << "the inner watch heard it";
        XmlSafeText(c.in);
        EXPECT_EQ(outer.Take(), c.lost);
        {
            // While this scope lives nothing is dropped, so nothing is reported either, and the
            // outer watch is still empty afterwards.
            const TkrXmlTextKept kept;
            EXPECT_EQ(XmlSafeText(c.in), c.in);
            const TkrXmlTextKept notAsked(false); // an inner scope keeps what the outer keeps
            EXPECT_EQ(XmlSafeText(c.in), c.in);
        }
        EXPECT_EQ(outer.Take(), QString());
        EXPECT_EQ(XmlUnsafeShown(c.in), c.shown);
    }
    // With no keeping scope around it, a scope built with false changes nothing and the control
    // character is dropped as usual.
    const TkrXmlTextKept notKept(false);
    EXPECT_EQ(XmlSafeText(QStringLiteral("a\x01")), QStringLiteral("a"));
}

// The flag picks the comparison. With true an item may occur anywhere inside the text, as "NO"
// does in "EMP_NO"; with false it must equal the whole text. Case counts in both modes.
TEST(KrUtilsText, StrInArray)
{
    const QStringList items{QStringLiteral("NO"), QStringLiteral("ID")};
    EXPECT_TRUE(StrInArray(QStringLiteral("EMP_NO"), items, true));
    EXPECT_FALSE(StrInArray(QStringLiteral("EMP_NO"), items, false));
    EXPECT_TRUE(StrInArray(QStringLiteral("ID"), items, false));
    EXPECT_FALSE(StrInArray(QStringLiteral("id"), items, false));
    EXPECT_FALSE(StrInArray(QStringLiteral("emp_no"), items, true));
    EXPECT_FALSE(StrInArray(QStringLiteral("ID"), QStringList(), true));
    // An empty item is found only by equality.
    EXPECT_FALSE(StrInArray(QStringLiteral("X"), QStringList{QString()}, true));
    EXPECT_TRUE(StrInArray(QString(), QStringList{QString()}, false));
}

// QuoteSQLStr and DQuotedStr put quotes around even a null string. CSVQuote adds them only if the
// text holds a comma, a quote, a TAB or a line break, and turns each break into one LF: in
// "y\r\r\nz" the lone CR and the CRLF pair make two.
TEST(KrUtilsText, QuotingAndLineBreaks)
{
    struct Case {
        // A plain function pointer ignores default arguments, so a helper that gains a second
        // parameter no longer fits this table.
        QString (*fn)(const QString &);
        QString in, out;
    };
    const Case cases[] = {
        {QuoteSQLStr, QStringLiteral("it's"), QStringLiteral("'it''s'")},
        {QuoteSQLStr, QString(), QStringLiteral("''")},
        {DQuotedStr, QStringLiteral("a\"b"), QStringLiteral("\"a\"\"b\"")},
        {DQuotedStr, QString(), QStringLiteral("\"\"")},
        {RemoveCR, QStringLiteral("a\r\nb\r"), QStringLiteral("a\nb")},
        {ToOneLine, QStringLiteral("a\r\nb\nc\r"), QStringLiteral("a b c")},
        {CSVQuote, QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {CSVQuote, QStringLiteral("x\r\ny"), QStringLiteral("\"x\ny\"")},
        {CSVQuote, QStringLiteral("x\ry\r\r\nz"), QStringLiteral("\"x\ny\n\nz\"")},
        {CSVQuote, QStringLiteral("a\"b"), QStringLiteral("\"a\"\"b\"")},
        {CSVQuote, QStringLiteral("a\tb"), QStringLiteral("\"a\tb\"")},
        {CSVQuote, QStringLiteral("abc"), QStringLiteral("abc")},
        {CSVQuote, QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.fn(c.in), c.out) << qPrintable(c.in);
}

// The bounds are 1-based and inclusive. In this line the quoted field runs from 3 to 8, and its
// doubled quote at 5 and 6 comes out as one.
TEST(KrUtilsText, ExtractField)
{
    const QString line = QStringLiteral("x,\"a\"\"b\",y");
    EXPECT_EQ(ExtractField(line, 3, 8), QStringLiteral("a\"b"));
    EXPECT_EQ(ExtractField(line, 1, 1), QStringLiteral("x"));
    EXPECT_EQ(ExtractField(line, 10, 10), QStringLiteral("y"));
    EXPECT_EQ(ExtractField(line, 11, 12), QString());
    // No closing quote: up to the end of the line.
    EXPECT_EQ(ExtractField(QStringLiteral("\"abc"), 1, 2), QStringLiteral("abc"));
    // The first single quote ends the field, whatever follows.
    EXPECT_EQ(ExtractField(QStringLiteral("\"ab\"cd"), 1, 6), QStringLiteral("ab"));
    EXPECT_EQ(ExtractField(QStringLiteral("\"\""), 1, 2), QString());
    // A start below 1 follows the CopyRange rule: 0..1 counts two characters, taken from the first
    // one on.
    EXPECT_EQ(ExtractField(QStringLiteral("abc"), 0, 1), QStringLiteral("ab"));
}

// Layers are removed as long as the first and last characters match the given ends. Inner nesting
// is not looked at, so "(a)+(b)" loses its outermost characters although they do not belong
// together, and "(()" keeps one "(".
TEST(KrUtilsText, StripEnclosing)
{
    struct Case {
        const char *in, *out;
    };
    const Case cases[] = {{"((x))", "x"}, {"(a)+(b)", "a)+(b"}, {"()", ""},  {"", ""},
                          {"x", "x"},     {"(x", "(x"},         {"x)", "x)"}, {"(()", "("}};
    for (const Case &c : cases)
        EXPECT_EQ(StripEnclosing(QString::fromUtf8(c.in), u'(', u')'), QString::fromUtf8(c.out)) << c.in;
    // One character that is both ends goes too.
    EXPECT_EQ(StripEnclosing(QStringLiteral("\""), u'"', u'"'), QString());
    // The outer two quotes go as a pair, and the one left over is then both first and last.
    EXPECT_EQ(StripEnclosing(QStringLiteral("\"\"\""), u'"', u'"'), QString());
}

// 2147483645 and 2147483647, the top of the signed 32-bit range, read as unlimited, but 2147483648
// does not. There is thus an upper bound as well as a lower one. Text that is no number comes back
// unchanged.
TEST(KrUtilsText, NumOrUnlimited)
{
    struct Case {
        const char *in, *out;
    };
    const Case cases[] = {{"2147483644", "2147483644"}, {"2147483645", "UNLIMITED"},
                          {"2147483647", "UNLIMITED"},  {"abc", "abc"},
                          {"4294967295", "4294967295"}, {"-5", "-5"},
                          {"", ""},                     {"2147483648", "2147483648"}};
    for (const Case &c : cases)
        EXPECT_EQ(NumOrUnlimited(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The selection is mentioned only when its count is above zero. Numbers are written without digit
// grouping.
TEST(KrUtilsText, ObjectCountText)
{
    EXPECT_EQ(ObjectCountText(12, 0), QStringLiteral("12個のオブジェクトがあります。"));
    EXPECT_EQ(ObjectCountText(12, -1), QStringLiteral("12個のオブジェクトがあります。"));
    EXPECT_EQ(ObjectCountText(12, 3), QStringLiteral("12個中 3個のオブジェクトを選択中。"));
    EXPECT_EQ(ObjectCountText(12345, 1000), QStringLiteral("12345個中 1000個のオブジェクトを選択中。"));
}

// The answer is 0 for a character on its own, 1 for the first of a pair and 2 for the second.
// Pairs form from the left: in "めaめ" the first character takes the "a", so the third starts a new
// pair and gives 1. A lead character at the very end still gives 1, and an index outside the text
// gives 0.
TEST(KrUtilsText, CharByteTypeKeepsTheCodePageRule)
{
    // "め" (U+3081) and "ー" (U+30FC) have lead-byte low bytes, "あ" (U+3042) not.
    struct Case {
        QString s;
        int index, out;
    };
    const Case cases[] = {
        {QStringLiteral("aめb"), 1, 0},  {QStringLiteral("aめb"), 2, 1}, {QStringLiteral("aめb"), 3, 2},
        {QStringLiteral("aめb"), 4, 0},  {QStringLiteral("aめb"), 0, 0}, {QStringLiteral("aあb"), 2, 0},
        {QStringLiteral("めめ"), 2, 2},   {QStringLiteral("めaめ"), 3, 1}, {QStringLiteral("aめ"), 2, 1},
        {QStringLiteral("ーa"), 2, 2},    {QString(), 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CharByteType(c.s, c.index), c.out) << qPrintable(c.s) << " @" << c.index;
}

TEST(KrUtilsText, CharByteTypeNeverSplitsASurrogatePair)
{
    // U+1F600 is D83D DE00.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString s1 = QStringLiteral("a") + emoji + QStringLiteral("b");
    EXPECT_EQ(CharByteType(s1, 2), 1);
    EXPECT_EQ(CharByteType(s1, 3), 2);
    EXPECT_EQ(CharByteType(s1, 4), 0);

    // A lead-byte character before a pair does not take its first half.
    const QString s2 = QStringLiteral("ー") + emoji;
    // Without the surrogate rule "ー" would give 1 and claim the high half, leaving the low half
    // alone.
    EXPECT_EQ(CharByteType(s2, 1), 0);
    EXPECT_EQ(CharByteType(s2, 2), 1);
    EXPECT_EQ(CharByteType(s2, 3), 2);

    // A high surrogate whose low byte is a lead byte still pairs with its low half.
    const QString s3 = QString(QChar(0xD881)) + QChar(0xDC81) + QStringLiteral("x");
    EXPECT_EQ(CharByteType(s3, 1), 1);
    EXPECT_EQ(CharByteType(s3, 2), 2);
    // DC81 also ends in a lead byte, but as the second half of a pair it must not go on to claim
    // the "x".
    EXPECT_EQ(CharByteType(s3, 3), 0);

    // Cutting a text at any length with the "cut one shorter on 1" rule never
    // leaves a lone high surrogate at the end.
    const QString mixed = QStringLiteral("ーめ") + emoji + QStringLiteral("aー") + emoji + emoji;
    // Length 3, for example, ends on the high half of the first emoji; the type is 1, so the cut
    // moves back to 2.
    for (int len = 1; len <= mixed.size(); ++len) {
        const int cut = CharByteType(mixed, len) == 1 ? len - 1 : len;
        // Length 1 ends on a lead character and is cut to 0, where at(-1) would be out of range.
        if (cut > 0)
            EXPECT_FALSE(mixed.at(cut - 1).isHighSurrogate()) << "length " << len;
    }
}

// The fallback stands in for an absent value and for a type with no text form, such as QPoint. An
// empty string is a value and is returned as it is.
TEST(KrUtilsVariant, VarAsStr)
{
    const QString d = QStringLiteral("def");
    EXPECT_EQ(VarAsStr(QVariant(), d), d);
    EXPECT_EQ(VarAsStr(QVariant::fromValue(nullptr), d), d);
    EXPECT_EQ(VarAsStr(QVariant(QStringLiteral("x")), d), QStringLiteral("x"));
    EXPECT_EQ(VarAsStr(QVariant(QString()), d), QString());
    EXPECT_EQ(VarAsStr(QVariant(12), d), QStringLiteral("12"));
    EXPECT_EQ(VarAsStr(QVariant(1.5), d), QStringLiteral("1.5"));
    EXPECT_EQ(VarAsStr(QVariant(0.1), d), QStringLiteral("0.1"));
    EXPECT_EQ(VarAsStr(QVariant(QPoint(1, 2)), d), d);
}

// The fallback 7 is not the proper result of any row, so a 7 always means the value was refused.
TEST(KrUtilsVariant, VarAsInt64)
{
    struct Case {
        QVariant v;
        qint64 out;
    };
    // Strings must be whole integers within range, apart from blanks around them: "1.5" and "12x"
    // are refused, not cut. Doubles round half to even like KrRound, but 1e30 yields the fallback
    // where KrRound would saturate.
    const Case cases[] = {
        {QVariant(), 7},
        {QVariant::fromValue(nullptr), 7},
        {QVariant(QStringLiteral("12")), 12},
        {QVariant(QStringLiteral("x")), 7},
        {QVariant(QStringLiteral("")), 7},
        {QVariant(QStringLiteral("-5")), -5},
        {QVariant(QStringLiteral(" 12 ")), 12},
        {QVariant(QStringLiteral("1.5")), 7},
        {QVariant(QStringLiteral("12x")), 7},
        {QVariant(QStringLiteral("9223372036854775807")), std::numeric_limits<qint64>::max()},
        {QVariant(QStringLiteral("99999999999999999999")), 7},
        {QVariant(qint64(1) << 40), qint64(1) << 40},
        {QVariant(2.5), 2},
        {QVariant(3.5), 4},
        {QVariant(1e30), 7},
        {QVariant(QPoint(1, 2)), 7},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VarAsInt64(c.v, 7), c.out) << qPrintable(c.v.toString());
}

// Only a point is accepted as the decimal sign, so "2,25" yields the fallback. The closing loop
// compares exactly, which requires VarAsStr to write enough digits to restore 1/3 bit for bit.
TEST(KrUtilsVariant, VarAsFloat)
{
    EXPECT_EQ(VarAsFloat(QVariant(), 1.5), 1.5);
    EXPECT_EQ(VarAsFloat(QVariant(QStringLiteral("2.25")), 1.5), 2.25);
    EXPECT_EQ(VarAsFloat(QVariant(QStringLiteral("-1e3")), 1.5), -1000.0);
    EXPECT_EQ(VarAsFloat(QVariant(QStringLiteral("2,25")), 1.5), 1.5);
    EXPECT_EQ(VarAsFloat(QVariant(QStringLiteral("x")), 1.5), 1.5);
    EXPECT_EQ(VarAsFloat(QVariant(QString()), 1.5), 1.5);
    EXPECT_EQ(VarAsFloat(QVariant(3), 1.5), 3.0);
    EXPECT_EQ(VarAsFloat(QVariant(QPoint(1, 2)), 1.5), 1.5);
    // What VarAsStr writes, VarAsFloat reads back.
    for (double d : {0.1, 1.0 / 3.0, -123456.789, 1e-20})
        EXPECT_EQ(VarAsFloat(QVariant(VarAsStr(QVariant(d), QString())), 0.0), d);
}

// The counter goes between base name and extension, starts at 01 and has at least two digits. A
// name that is still free is returned without one.
TEST(KrUtilsFile, UniqueFileNameCountsUntilFree)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("list.xls"));
    EXPECT_EQ(UniqueFileName(name), name);

    touch(name);
    touch(dir.filePath(QStringLiteral("list01.xls")));
    EXPECT_EQ(UniqueFileName(name), dir.filePath(QStringLiteral("list02.xls")));

    // A gap is used; taken numbers are skipped.
    touch(dir.filePath(QStringLiteral("list02.xls")));
    // 01, 02 and 04 are taken now, so the search must stop at the gap, 03, and not continue after
    // the highest number.
    touch(dir.filePath(QStringLiteral("list04.xls")));
    EXPECT_EQ(UniqueFileName(name), dir.filePath(QStringLiteral("list03.xls")));

    // Past 99 the numbering goes on rather than reusing a taken name.
    for (int n = 3; n <= 100; ++n)
        touch(dir.filePath(QStringLiteral("list%1.xls").arg(n, 2, 10, QChar(u'0'))));
    EXPECT_EQ(UniqueFileName(name), dir.filePath(QStringLiteral("list101.xls")));
}

TEST(KrUtilsFile, UniqueFileNameWithoutExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The dot in the directory name must not pass for the start of an extension, or the counter
    // would land inside "sub.d".
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub.d")));
    const QString name = dir.filePath(QStringLiteral("sub.d/data"));
    touch(name);
    EXPECT_EQ(UniqueFileName(name), dir.filePath(QStringLiteral("sub.d/data01")));
}

TEST(KrUtilsFile, IsFileLocked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A missing file is not locked and is not created by the test.
    const QString missing = dir.filePath(QStringLiteral("none.zev"));
    EXPECT_FALSE(IsFileLocked(missing));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(IsFileLocked(QString()));

    const QString path = dir.filePath(QStringLiteral("model.zev"));
    touch(path);
    EXPECT_FALSE(IsFileLocked(path));

    // Another holder of the lock, even in this process.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes a lock that cannot be had fail the test at once instead of hanging it.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(IsFileLocked(path));
    ::flock(fd, LOCK_UN);
    // The descriptor is still open here: it is the lock that counts, not the file being open
    // elsewhere.
    EXPECT_FALSE(IsFileLocked(path));
    ::close(fd);

    // Read-only, even for a user who could write anyway.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    EXPECT_TRUE(IsFileLocked(path));
}

// Dates are day numbers counted from 1899-12-30, with the time of day as the fraction. A missing
// file gives 0.0.
TEST(KrUtilsFile, FileDatesUseLocalTimeInTwoSecondSteps)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("none"));
    EXPECT_EQ(GetFileDate(missing), 0.0);
    EXPECT_EQ(GetFileAgeDate(missing), 0.0);

    const QString path = dir.filePath(QStringLiteral("f.txt"));
    touch(path);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // An odd second plus a fraction exercises both losses at once. Building the time as local
        // keeps the expected number the same in every time zone.
        const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7, 500), Qt::LocalTime);
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // 2021-03-04 is day 44259 after 1899-12-30; 05:06:07.5 drops to 05:06:06.
    const double expected = 44259.0 + (5 * 3600 + 6 * 60 + 6) / 86400.0;
    EXPECT_DOUBLE_EQ(GetFileDate(path), expected);
    EXPECT_DOUBLE_EQ(GetFileAgeDate(path), expected);
}

// The input alternates names and patterns separated by "|", whereas Qt wants entries joined by
// ";;" with the patterns in parentheses. A name that already shows its pattern is taken as it is;
// otherwise the pattern is appended.
TEST(KrUtilsFile, QtFileFilterNamesEachPatternOnce)
{
    EXPECT_EQ(QtFileFilter(QStringLiteral("Excelファイル(*.xlsx)|*.xlsx|すべてのファイル(*.*)|*.*")),
              QStringLiteral("Excelファイル(*.xlsx);;すべてのファイル(*.*)"));
    EXPECT_EQ(QtFileFilter(QStringLiteral("KR/ERモデル|*.zev")), QStringLiteral("KR/ERモデル (*.zev)"));
    EXPECT_EQ(QtFileFilter(QString()), QString());
}
