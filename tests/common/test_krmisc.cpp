/*
 * Checks a set of small helpers: text encoding choice, font attributes in XML, font substitution,
 * print defaults, file name clean-up, code lists, text search, rounding and copying. The font
 * tests write attributes to an element and read them back through a DOM, since reading and writing
 * must agree on names and number formats. Tests that change the global encoding option save and
 * restore it, while the print test leaves the defaults it has just checked.
 */
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QFontInfo>
#include <QRawFont>
#include "common/xmlwriter.h"

#include "common/krmisc.h"
#include "common/kroption.h"

namespace {

// Writes the font on an element <F/> and parses it back.
QDomElement writeAndParse(const QString &prefix, const TkrFont &font, QDomDocument &doc,
                          QString *xml = nullptr)
{
    QString text;
    TkrXmlWriter w(&text);
    w.writeStartElement(QStringLiteral("F"));
    // Attributes can only be added while the start tag is open, so this comes directly after
    // writeStartElement.
    WriteFontAttrs(prefix, font, w);
    w.writeEndElement();
    if (xml)
        *xml = text;
    EXPECT_TRUE(doc.setContent(text));
    return doc.documentElement();
}

QDomElement parse(const QString &xml, QDomDocument &doc)
{
    EXPECT_TRUE(doc.setContent(xml));
    return doc.documentElement();
}

} // namespace

TEST(KrMisc, FileEncodingFromOption)
{
    const int saved = gOption.Encoding;
    // The values 0 to 4 select an encoding. Anything outside, here 5 and -1, falls back to
    // ShiftJIS.
    const std::pair<int, TkrTextEncoding> cases[] = {
        {0, TkrTextEncoding::ShiftJIS},  {1, TkrTextEncoding::UTF7},    {2, TkrTextEncoding::UTF8},
        {3, TkrTextEncoding::UTF16LE},   {4, TkrTextEncoding::UTF16BE}, {5, TkrTextEncoding::ShiftJIS},
        {-1, TkrTextEncoding::ShiftJIS},
    };
    for (const auto &[value, enc] : cases) {
        gOption.Encoding = value;
        EXPECT_EQ(GetFileEncoding(), enc) << value;
    }
    gOption.Encoding = saved;
}

TEST(KrMisc, FontAttributesInOrderAndRoundTrip)
{
    TkrFont font;
    font.Name = QStringLiteral("ＭＳ ゴシック");
    font.Size = 12;
    font.Color = clWindowText;
    font.Bold = true;
    font.Underline = true;
    QDomDocument doc;
    QString xml;
    const QDomElement e = writeAndParse(QStringLiteral("H-"), font, doc, &xml);
    // The colour is stored as a signed decimal number: -16777208 is 0xFF000008 read as 32 bits.
    // The comparison also fixes the order of the attributes.
    EXPECT_EQ(xml,
              QStringLiteral("<F H-FONTNAME=\"ＭＳ ゴシック\" H-FONTSIZE=\"12\" H-FONTCOLOR=\"-16777208\" "
                             "H-FONTBL=\"1\" H-FONTIT=\"0\" H-FONTUL=\"1\" H-FONTSO=\"0\"/>"));
    TkrFont back = TkrFont::Default();
    // Set so that the stored H-FONTIT="0" has to clear it. Starting from false would prove
    // nothing.
    back.Italic = true;
    ReadFontAttrs(QStringLiteral("H-"), e, back);
    EXPECT_EQ(back, font);

    // Another prefix on the same element finds nothing and keeps name, size, colour.
    TkrFont other = font;
    other.Name = QStringLiteral("Other");
    ReadFontAttrs(QStringLiteral("F-"), e, other);
    EXPECT_EQ(other.Name, QStringLiteral("Other"));
    EXPECT_EQ(other.Size, 12);
    EXPECT_FALSE(other.Bold);
    EXPECT_FALSE(other.Underline);
}

TEST(KrMisc, ReadFontKeepsNameSizeColourButClearsStyles)
{
    TkrFont font;
    font.Name = QStringLiteral("A");
    font.Size = 12;
    font.Color = 0x0000FF;
    font.Bold = true;
    font.StrikeOut = true;
    QDomDocument doc;
    // Only the name is present. A missing size or colour keeps its old value, but a missing style
    // flag means off, so styles can't be inherited through the font passed in.
    ReadFontAttrs(QString(), parse(QStringLiteral("<F FONTNAME=\"B\"/>"), doc), font);
    EXPECT_EQ(font.Name, QStringLiteral("B"));
    EXPECT_EQ(font.Size, 12);
    EXPECT_EQ(font.Color, 0x0000FF);
    EXPECT_FALSE(font.Bold);
    EXPECT_FALSE(font.StrikeOut);

    ReadFontAttrs(
        QString(),
        parse(QStringLiteral("<F FONTSIZE=\"x\" FONTCOLOR=\"\" FONTBL=\"2\" FONTIT=\"y\" FONTUL=\"0\"/>"),
              doc),
        font);
    // The text "x" is no number, so the old size stays; the empty colour behaves the same way.
    EXPECT_EQ(font.Size, 12);
    EXPECT_EQ(font.Color, 0x0000FF);
    // Any whole number other than zero switches a style on, as "2" does here, while "y" is not a
    // number and reads as off.
    EXPECT_TRUE(font.Bold);
    EXPECT_FALSE(font.Italic);
    EXPECT_FALSE(font.Underline);
}

// Face names stored on Windows resolve to a face with Japanese glyphs, the
// fixed-pitch ones to the mono face (the SQL memo lines up its columns).
TEST(KrMisc, WindowsFaceNamesResolveToNotoCjk)
{
    InstallFontSubstitutions();
    const struct
    {
        const char16_t *stored;
        bool fixed;
    } cases[] = {
        {u"ＭＳ ゴシック", true}, {u"MS ゴシック", true},   {u"ＭＳ 明朝", true}, {u"FixedSys", true},
        {u"fixedsys", true},      {u"Courier New", true},   {u"Terminal", true},  {u"ＭＳ Ｐゴシック", false},
        {u"ＭＳ Ｐ明朝", false},  {u"MS UI Gothic", false}, {u"Meiryo", false},   {u"メイリオ", false},
    };
    for (const auto &c : cases) {
        const QString stored = QString::fromUtf16(c.stored);
        SCOPED_TRACE(stored.toStdString());
        QFont font(stored);
        font.setPointSize(10);
        // QFontInfo reports the font that was really matched, whereas QFont would just repeat the
        // requested name.
        EXPECT_EQ(QFontInfo(font).family(),
                  c.fixed ? QStringLiteral("Noto Sans Mono CJK JP") : QStringLiteral("Noto Sans CJK JP"));
        const QRawFont raw = QRawFont::fromFont(font);
        ASSERT_TRUE(raw.isValid());
        // The sample mixes hiragana, katakana, a kanji and a half-width katakana, so a face that
        // covers only part of the Japanese text fails.
        for (const QChar ch : QStringView(u"あア漢ｱ"))
            EXPECT_TRUE(raw.supportsCharacter(ch)) << int(ch.unicode());
    }
}

TEST(KrMisc, InitPrintOption)
{
    // Values unlike the defaults, so the test fails if InitPrintOption leaves fields as they were.
    TkrDefPrintOption.Zoom = 50;
    TkrDefPrintOption.HeaderL = QStringLiteral("x");
    InitPrintOption();
    const TkrPrintOption &p = TkrDefPrintOption;
    EXPECT_EQ(p.Zoom, 100);
    EXPECT_EQ(p.PaperIndex, 9);
    EXPECT_EQ(p.Orientation, poPortrait);
    EXPECT_EQ(p.MMLeftMargin, 20);
    EXPECT_EQ(p.MMTopMargin, 20);
    EXPECT_EQ(p.MMRightMargin, 20);
    EXPECT_EQ(p.MMBottomMargin, 20);
    EXPECT_EQ(p.HeaderPos, 15);
    EXPECT_EQ(p.FooterPos, 15);
    EXPECT_TRUE(p.HeaderL.isEmpty());
    EXPECT_EQ(p.HeaderC, QStringLiteral("&ファイル名 - &タイトル < &モデル名 > "));
    EXPECT_EQ(p.FooterC, QStringLiteral("&ページ番号 / &総ページ数"));
    EXPECT_TRUE(p.BorderVisible);
    EXPECT_EQ(p.BorderColor, 0);
    EXPECT_EQ(p.BorderStyle, psSolid);
    EXPECT_EQ(p.BorderWidth, 1);
    EXPECT_EQ(p.HeaderLFont, TkrFont::Default());
    EXPECT_EQ(p.FooterRFont, TkrFont::Default());
    EXPECT_EQ(p.HeaderLFont.Color, clWindowText);
}

TEST(KrMisc, ValidFileName)
{
    EXPECT_EQ(ValidFileName(QStringLiteral("A/B:C[1]")), QStringLiteral("A_B_C_1_"));
    // Twelve forbidden characters give twelve underscores: each is replaced one for one, and runs
    // are not merged.
    EXPECT_EQ(ValidFileName(QStringLiteral("\\/:;*?\"<>|[]")), QString(12, QLatin1Char('_')));
    // Blanks, dots, round brackets and Japanese text are allowed and stay.
    EXPECT_EQ(ValidFileName(QStringLiteral("社員 表.x (1)")), QStringLiteral("社員 表.x (1)"));
}

TEST(KrMisc, CodeDefineText)
{
    EXPECT_EQ(CodeDefineText({QStringLiteral("1"), QStringLiteral("2")},
                             {QStringLiteral("M"), QStringLiteral("F")}),
              QStringLiteral("1:M, 2:F"));
    EXPECT_EQ(CodeDefineText({}, {}), QString());
    // There are two codes but one name. The second code is still listed, with nothing after its
    // colon.
    EXPECT_EQ(CodeDefineText({QStringLiteral("1"), QStringLiteral("2")}, {QStringLiteral("M")}),
              QStringLiteral("1:M, 2:"));
}

TEST(KrMisc, AnsiPosAfter)
{
    struct Case
    {
        QString sub;
        QString text;
        // The number of UTF-16 units to skip, with values below zero treated as 0. The result
        // counts from 1, and 0 means not found: skipping one unit of "abcab" finds the second "ab"
        // at position 4.
        int index;
        int expected;
    };
    // The units are 0-1 for the first pair, 2 for a, 3-4 for the second pair and 5 for a, which
    // gives the positions 3 and 6.
    const QString surrogate = QStringLiteral("𠀋a𠀋a"); // 𠀋 is two UTF-16 units
    const Case cases[] = {
        {QStringLiteral("ab"), QStringLiteral("abcab"), 1, 4},
        {QStringLiteral("ab"), QStringLiteral("abcab"), 0, 1},
        {QStringLiteral("ab"), QStringLiteral("abcab"), -3, 1},
        {QStringLiteral("ab"), QStringLiteral("abcab"), 4, 0},
        {QStringLiteral("ab"), QStringLiteral("abcab"), 5, 0},
        {QStringLiteral("ab"), QStringLiteral("abcab"), 99, 0},
        {QStringLiteral("x"), QStringLiteral("abcab"), 0, 0},
        {QString(), QStringLiteral("abcab"), 0, 0},
        // Index 1 ends inside the pair: the search starts behind it.
        {QStringLiteral("a"), surrogate, 1, 3},
        {QStringLiteral("a"), surrogate, 3, 6},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AnsiPosAfter(c.sub, c.text, c.index), c.expected)
            << c.sub.toStdString() << " in " << c.text.toStdString() << " from " << c.index;
}

TEST(KrMisc, RoundUp)
{
    // Any fraction rounds up, however small: 1e-9 gives 1. A value too large for qint64, such as
    // 1e30, is held at the maximum.
    const std::pair<double, qint64> cases[] = {{0.0, 0},  {3.5, 4},  {2.0, 2},
                                               {2.01, 3}, {1e-9, 1}, {1e30, INT64_MAX}};
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(RoundUp(value), expected) << value;
}

TEST(KrMisc, CopyIMPTObjInfIsIndependent)
{
    GTIMPTObjInf info;
    info.bChanged = true;
    info.tIMPTInf.bUsed = true;
    info.tIMPTInf.sComp = QStringLiteral("MEMCOMPRESS FOR QUERY LOW");
    info.tIMPTInf.sSQL = QStringLiteral("INMEMORY");
    std::unique_ptr<GTIMPTObjInf> copy = CopyIMPTObjInf(info);
    // Changes the source after copying, so a copy that shared its data would lose the text too.
    info.tIMPTInf.sComp.clear();
    EXPECT_TRUE(copy->bChanged);
    EXPECT_TRUE(copy->tIMPTInf.bUsed);
    EXPECT_EQ(copy->tIMPTInf.sComp, QStringLiteral("MEMCOMPRESS FOR QUERY LOW"));
    EXPECT_EQ(copy->tIMPTInf.sSQL, QStringLiteral("INMEMORY"));
}

TEST(KrMisc, AFontTakenFromAQFontKeepsItsColour)
{
    TkrFont font;
    font.Name = QStringLiteral("A");
    font.Color = 0x00FF00;
    QFont chosen(QStringLiteral("B"));
    chosen.setPointSize(14);
    chosen.setItalic(true);
    chosen.setUnderline(true);
    // Takes name, size and styles. A QFont has no colour, so the one set before must survive.
    font.Assign(chosen);
    EXPECT_EQ(font.Name, QStringLiteral("B"));
    EXPECT_EQ(font.Size, 14);
    EXPECT_EQ(font.Color, 0x00FF00);
    EXPECT_TRUE(font.Italic);
    EXPECT_TRUE(font.Underline);
    EXPECT_FALSE(font.Bold);
    // A size in pixels has no points: the old size stays.
    QFont pixels(QStringLiteral("C"));
    // With a pixel size, QFont reports a point size of -1, which must not be taken over as the
    // size.
    pixels.setPixelSize(20);
    font.Assign(pixels);
    EXPECT_EQ(font.Size, 14);
    TkrFont back;
    back.Assign(font.toQFont());
    // The colour is lost on the way through QFont and is carried over by hand before the
    // comparison.
    back.Color = font.Color;
    EXPECT_EQ(back, font);
}
