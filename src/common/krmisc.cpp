/*
 * Converts fonts between TkrFont, QFont and XML attributes, and holds the default print settings
 * and small text and number helpers. A font goes from QFont through Assign into TkrFont, out to
 * the model by WriteFontAttrs, and back through ReadFontAttrs, which must be given the same
 * prefix. Default fonts come from QGuiApplication, so InitPrintOption needs the application
 * object; until it runs, TkrDefPrintOption holds fonts without a face name.
 */
#include "common/krmisc.h"

#include "common/kroption.h"
#include "common/krutils.h"

#include "common/xmlelement.h"
#include <QGuiApplication>
#include "common/xmlwriter.h"

#include <cmath>

TkrPrintOption TkrDefPrintOption;

TkrTextEncoding GetFileEncoding()
{
    return krTextEncodingFromOption(gOption.Encoding);
}

TkrFont TkrFont::Default()
{
    const QFont f = QGuiApplication::font();
    TkrFont font;
    font.Name = f.family();
    // A font sized in pixels reports -1 points; the 9 declared in TkrFont then stays.
    if (f.pointSize() > 0)
        font.Size = f.pointSize();
    return font;
}

QFont TkrFont::toQFont() const
{
    QFont f(Name);
    // setPointSize takes only sizes above zero, and ReadFontAttrs lets a 0 through; such a font
    // keeps Qt's default size.
    if (Size > 0)
        f.setPointSize(Size);
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setUnderline(Underline);
    f.setStrikeOut(StrikeOut);
    return f;
}

void TkrFont::Assign(const QFont &f)
{
    Name = f.family();
    if (f.pointSize() > 0)
        Size = f.pointSize();
    Bold = f.bold();
    Italic = f.italic();
    Underline = f.underline();
    StrikeOut = f.strikeOut();
}

void InstallFontSubstitutions()
{
    // Full-width and half-width spellings are different strings, so each needs its own entry.
    static const char16_t *const fixedFaces[] = {
        u"ＭＳ ゴシック", u"MS ゴシック", u"ＭＳ 明朝",   u"MS 明朝", u"MS Gothic",      u"MS Mincho",
        u"FixedSys",      u"Terminal",    u"Courier New", u"Courier", u"Lucida Console", u"Consolas",
    };
    static const char16_t *const proportionalFaces[] = {
        u"ＭＳ Ｐゴシック", u"MS Pゴシック", u"ＭＳ Ｐ明朝",    u"MS P明朝",  u"MS PGothic",
        u"MS PMincho",      u"MS UI Gothic", u"Meiryo",         u"メイリオ",  u"Meiryo UI",
        u"Yu Gothic",       u"游ゴシック",   u"Yu Gothic UI",   u"Yu Mincho", u"游明朝",
        u"MS Sans Serif",   u"MS Shell Dlg", u"MS Shell Dlg 2", u"System",
    };
    const QString sans = QStringLiteral("Noto Sans CJK JP");
    // The proportional face stands in where the mono one is missing.
    const QStringList fixed = {QStringLiteral("Noto Sans Mono CJK JP"), sans};
    for (const char16_t *face : fixedFaces)
        QFont::insertSubstitutions(QString::fromUtf16(face), fixed);
    for (const char16_t *face : proportionalFaces)
        QFont::insertSubstitution(QString::fromUtf16(face), sans);
}

void WriteFontAttrs(const QString &prefix, const TkrFont &font, TkrXmlWriter &writer)
{
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    writer.writeAttribute(prefix + QStringLiteral("FONTNAME"), font.Name);
    writer.writeAttribute(prefix + QStringLiteral("FONTSIZE"), QString::number(font.Size));
    // The number is written as it stands: a system colour keeps its code here, whereas the option
    // store saves it resolved to RGB.
    writer.writeAttribute(prefix + QStringLiteral("FONTCOLOR"), QString::number(font.Color));
    writer.writeAttribute(prefix + QStringLiteral("FONTBL"), flag(font.Bold));
    writer.writeAttribute(prefix + QStringLiteral("FONTIT"), flag(font.Italic));
    writer.writeAttribute(prefix + QStringLiteral("FONTUL"), flag(font.Underline));
    writer.writeAttribute(prefix + QStringLiteral("FONTSO"), flag(font.StrikeOut));
}

void ReadFontAttrs(const QString &prefix, const TkrXmlElement &element, TkrFont &font)
{
    // A missing attribute reads as Null, so the defaults below apply.
    auto attr = [&](const char *suffix) -> QVariant {
        const QString name = prefix + QLatin1String(suffix);
        return element.hasAttribute(name) ? QVariant(element.attribute(name)) : QVariant();
    };
    font.Name = VarAsStr(attr("FONTNAME"), font.Name);
    // Read as 64 bits so that an out-of-range number is seen and dropped instead of wrapping:
    // 4294967305 would otherwise become 9.
    const qint64 size = VarAsInt64(attr("FONTSIZE"), font.Size);
    if (size >= 0 && size <= 0x7FFFFFFF)
        font.Size = int(size);
    const qint64 color = VarAsInt64(attr("FONTCOLOR"), font.Color);
    if (color >= INT32_MIN && color <= INT32_MAX)
        font.Color = TColor(color);
    font.Bold = VarAsInt64(attr("FONTBL"), 0) != 0;
    font.Italic = VarAsInt64(attr("FONTIT"), 0) != 0;
    font.Underline = VarAsInt64(attr("FONTUL"), 0) != 0;
    font.StrikeOut = VarAsInt64(attr("FONTSO"), 0) != 0;
}

void InitPrintOption()
{
    // Built whole in a local, so a repeated call also puts zoom, margins and border back to their
    // declared values.
    TkrPrintOption p;
    p.HeaderC = QStringLiteral("&ファイル名 - &タイトル < &モデル名 > ");
    p.FooterC = QStringLiteral("&ページ番号 / &総ページ数");
    const TkrFont font = TkrFont::Default();
    p.HeaderLFont = p.HeaderCFont = p.HeaderRFont = font;
    p.FooterLFont = p.FooterCFont = p.FooterRFont = font;
    TkrDefPrintOption = p;
}

QString ValidFileName(const QString &text)
{
    QString out = text;
    // Replaced one for one, so the length stays; "a:b" and "a/b" both give "a_b", so different
    // texts can end up with the same name.
    for (QChar &c : out) {
        switch (c.unicode()) {
        case '\\':
        case '/':
        case ':':
        case ';':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
        case '[':
        case ']':
            c = QLatin1Char('_');
            break;
        default:
            break;
        }
    }
    return out;
}

QString CodeDefineText(const QStringList &codes, const QStringList &names)
{
    QString out;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        if (i > 0)
            out += QStringLiteral(", ");
        // Codes 1 and 2 with the single name A give "1:A, 2:"; names beyond the last code are
        // ignored.
        out += codes.at(i) + QLatin1Char(':') + (i < names.size() ? names.at(i) : QString());
    }
    return out;
}

int AnsiPosAfter(const QString &sub, const QString &text, int index)
{
    if (sub.isEmpty())
        return 0;
    qsizetype from = 0;
    if (index > 0) {
        if (index >= text.size())
            return 0;
        from = index;
        // When the text starts with a surrogate pair, index 1 would begin at its low half; from
        // then moves on to 2.
        if (text.at(index - 1).isHighSurrogate())
            ++from;
    }
    const qsizetype pos = text.indexOf(sub, from);
    // Looking for "a" in "abca" behind index 1 starts at offset 1, finds offset 3 and answers 4.
    return pos < 0 ? 0 : int(pos + 1);
}

qint64 RoundUp(double value)
{
    const qint64 whole = KrTrunc(value);
    if (std::fabs(value) >= 9.0e18) // saturated: no room for the +1
        return whole;
    // 2.25 gives 3 and 2.0 stays 2. NaN differs from every number, so it needs its own test to
    // escape the +1.
    return (value != double(whole) && !std::isnan(value)) ? whole + 1 : whole;
}

std::unique_ptr<GTIMPTObjInf> CopyIMPTObjInf(const GTIMPTObjInf &info)
{
    return std::make_unique<GTIMPTObjInf>(info);
}
