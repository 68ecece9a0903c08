#include "platform/textcodec.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <unicode/ucnv.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/savefile.h"

using namespace Qt::StringLiterals;

namespace {

struct ConverterCloser
{
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// A converter per call: ICU converters are not thread-safe, and opening one
// is cheap because ICU caches the tables.
ConverterPtr openConverter(const char *name)
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr conv(ucnv_open(name, &status));
    if (U_FAILURE(status))
        return nullptr;
    return conv;
}

constexpr const char *kAnsiName = "windows-31j";
constexpr const char *kUtf7Name = "UTF-7";

// Characters that Japanese text from other systems often holds in their
// JIS-mapped forms, which code page 932 only has in the compatibility forms.
// Mapping them first keeps them instead of turning them into "?".
char16_t bestFit932(char16_t c)
{
    switch (c) {
    case 0x301C:
        return 0xFF5E; // wave dash -> fullwidth tilde
    case 0x2016:
        return 0x2225; // double vertical line -> parallel to
    case 0x2212:
        return 0xFF0D; // minus sign -> fullwidth hyphen-minus
    case 0x00A2:
        return 0xFFE0; // cent sign
    case 0x00A3:
        return 0xFFE1; // pound sign
    case 0x00AC:
        return 0xFFE2; // not sign
    case 0x2014:
        return 0x2015; // em dash -> horizontal bar
    default:
        return c;
    }
}

// A converter for text and the room its bytes take: every character at its
// widest, so the converter never runs out. No converter for empty text or a
// name ICU does not know.
struct EncodeSetUp
{
    ConverterPtr conv;
    QByteArray out;
};
EncodeSetUp openEncoder(const char *name, QStringView text)
{
    EncodeSetUp e;
    if (text.isEmpty())
        return e;
    e.conv = openConverter(name);
    if (e.conv)
        e.out = QByteArray(qsizetype(ucnv_getMaxCharSize(e.conv.get())) * (text.size() + 1) + 16,
                           Qt::Uninitialized);
    return e;
}

// The converter's bytes for text.
QByteArray icuConvert(const char *name, QStringView text)
{
    auto [conv, out] = openEncoder(name, text);
    if (!conv)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const auto *src = reinterpret_cast<const UChar *>(text.utf16());
    const int32_t srcLen = int32_t(text.size());
    int32_t n = ucnv_fromUChars(conv.get(), out.data(), int32_t(out.size()), src, srcLen, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.resize(n + 1);
        ucnv_reset(conv.get());
        n = ucnv_fromUChars(conv.get(), out.data(), int32_t(out.size()), src, srcLen, &status);
    }
    if (U_FAILURE(status))
        return {};
    out.truncate(n);
    return out;
}

QString icuDecode(const char *name, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    ConverterPtr conv = openConverter(name);
    if (!conv)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    // Every byte gives at most two UTF-16 units.
    QString out(bytes.size() * 2 + 2, Qt::Uninitialized);
    int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar *>(out.data()), int32_t(out.size()),
                              bytes.constData(), int32_t(bytes.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.resize(n + 1);
        ucnv_reset(conv.get());
        n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar *>(out.data()), int32_t(out.size()),
                          bytes.constData(), int32_t(bytes.size()), &status);
    }
    if (U_FAILURE(status))
        return {};
    out.truncate(n);
    return out;
}

// Per character of the Basic Multilingual Plane, whether code page 932
// holds it (after the mapping above); made once, on first use.
const std::vector<bool> &AnsiHeld()
{
    static const std::vector<bool> held = [] {
        std::vector<bool> out(0x10000, false);
        for (char16_t c = 0; c < 0x80; ++c)
            out[c] = true;
        ConverterPtr conv = openConverter(kAnsiName);
        if (!conv)
            return out;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        char buffer[8];
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const UChar u = bestFit932(char16_t(c));
            status = U_ZERO_ERROR;
            ucnv_resetFromUnicode(conv.get());
            ucnv_fromUChars(conv.get(), buffer, int32_t(sizeof buffer), &u, 1, &status);
            out[c] = U_SUCCESS(status);
        }
        return out;
    }();
    return held;
}

// Code page 932's bytes for text, the best fit taken for the characters it
// names. With lost, the characters it cannot hold are named as
// krUnmappedChars names them, in the same pass. The text goes to the
// converter as it is, in runs between the characters the best fit replaces:
// no copy of it is made.
QByteArray encodeAnsi(QStringView text, QStringList *lost, qsizetype *places)
{
    auto [conv, out] = openEncoder(kAnsiName, text);
    if (!conv)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setSubstChars(conv.get(), "?", 1, &status);
    status = U_ZERO_ERROR;
    char *target = out.data();
    const char *const targetEnd = out.data() + out.size();
    const auto *const s = reinterpret_cast<const UChar *>(text.utf16());
    const UChar *run = s; // the first character not yet given to the converter
    auto convert = [&](const UChar *from, const UChar *to, bool flush) {
        if (U_SUCCESS(status))
            ucnv_fromUnicode(conv.get(), &target, targetEnd, &from, to, nullptr, flush, &status);
    };
    const std::vector<bool> *held = nullptr;
    QSet<QString> seen;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = s[i];
        if (c < 0x80)
            continue;
        if (const UChar fit = bestFit932(c); fit != c) {
            convert(run, s + i, false);
            convert(&fit, &fit + 1, false);
            run = s + i + 1;
        }
        if (!lost)
            continue;
        if (!held)
            held = &AnsiHeld();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(s[i + 1]))
            width = 2; // beyond the BMP: none in code page 932
        else if (!QChar::isSurrogate(c) && (*held)[c])
            continue;
        const QString one = text.mid(i, width).toString();
        if (!seen.contains(one)) {
            seen.insert(one);
            *lost << one;
        }
        ++*places;
        i += width - 1;
    }
    convert(run, s + text.size(), true);
    if (U_FAILURE(status))
        return {};
    out.truncate(target - out.data());
    return out;
}

} // namespace

QStringList krUnmappedChars(QStringView text, TkrTextEncoding enc, qsizetype *places)
{
    QStringList out;
    if (places)
        *places = 0;
    if (enc != TkrTextEncoding::ShiftJIS)
        return out;
    QSet<QString> seen;
    const std::vector<bool> *held = nullptr;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80)
            continue;
        if (!held)
            held = &AnsiHeld();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode()))
            width = 2; // beyond the BMP: none in code page 932
        else if (!QChar::isSurrogate(c) && (*held)[c])
            continue;
        const QString one = text.mid(i, width).toString();
        if (!seen.contains(one)) {
            seen.insert(one);
            out << one;
        }
        if (places)
            ++*places;
        i += width - 1;
    }
    return out;
}

QString krUnmappedCharsText(const QStringList &chars)
{
    QStringList named;
    for (const QString &c : chars) {
        const char32_t code = c.size() == 2 ? QChar::surrogateToUcs4(c.at(0), c.at(1)) : c.at(0).unicode();
        named << u"%1 (U+%2)"_s.arg(c, QString::number(uint(code), 16).toUpper().rightJustified(4, u'0'));
    }
    return named.join(u"、"_s);
}

TkrTextEncoding krTextEncodingFromOption(int value)
{
    switch (value) {
    case 1:
        return TkrTextEncoding::UTF7;
    case 2:
        return TkrTextEncoding::UTF8;
    case 3:
        return TkrTextEncoding::UTF16LE;
    case 4:
        return TkrTextEncoding::UTF16BE;
    default:
        return TkrTextEncoding::ShiftJIS;
    }
}

QByteArray krTextPreamble(TkrTextEncoding enc)
{
    switch (enc) {
    case TkrTextEncoding::UTF8:
        return QByteArray("\xEF\xBB\xBF", 3);
    case TkrTextEncoding::UTF16LE:
        return QByteArray("\xFF\xFE", 2);
    case TkrTextEncoding::UTF16BE:
        return QByteArray("\xFE\xFF", 2);
    case TkrTextEncoding::ShiftJIS:
    case TkrTextEncoding::UTF7:
        break;
    }
    return {};
}

QByteArray krEncodeText(const QString &text, TkrTextEncoding enc, bool withBom)
{
    QByteArray out = withBom ? krTextPreamble(enc) : QByteArray();
    switch (enc) {
    case TkrTextEncoding::ShiftJIS:
        out += encodeAnsi(text, nullptr, nullptr);
        break;
    case TkrTextEncoding::UTF7:
        out += icuConvert(kUtf7Name, text);
        break;
    case TkrTextEncoding::UTF8:
        out += text.toUtf8();
        break;
    case TkrTextEncoding::UTF16LE: {
        QStringEncoder e(QStringConverter::Utf16LE);
        out += QByteArray(e(text));
        break;
    }
    case TkrTextEncoding::UTF16BE: {
        QStringEncoder e(QStringConverter::Utf16BE);
        out += QByteArray(e(text));
        break;
    }
    }
    return out;
}

QByteArray krEncodeTextNoting(const QString &text, TkrTextEncoding enc, QStringList &lost, qsizetype &places)
{
    lost.clear();
    places = 0;
    if (enc == TkrTextEncoding::ShiftJIS)
        return encodeAnsi(text, &lost, &places);
    // The Unicode forms hold every character.
    return krEncodeText(text, enc, false);
}

QString krDecodeText(const QByteArray &bytes, TkrTextEncoding enc)
{
    const QByteArray bom = krTextPreamble(enc);
    const QByteArray body = (!bom.isEmpty() && bytes.startsWith(bom)) ? bytes.mid(bom.size()) : bytes;
    switch (enc) {
    case TkrTextEncoding::ShiftJIS:
        return icuDecode(kAnsiName, body);
    case TkrTextEncoding::UTF7:
        return icuDecode(kUtf7Name, body);
    case TkrTextEncoding::UTF8:
        return QString::fromUtf8(body);
    case TkrTextEncoding::UTF16LE: {
        QStringDecoder d(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        return d(body);
    }
    case TkrTextEncoding::UTF16BE: {
        QStringDecoder d(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless);
        return d(body);
    }
    }
    return {};
}

QByteArray krEncodeAnsi(const QString &text)
{
    return encodeAnsi(text, nullptr, nullptr);
}

QString krDecodeEucJp(const QByteArray &bytes)
{
    return icuDecode("EUC-JP", bytes);
}

QString krDecodeAnsi(const QByteArray &bytes)
{
    return icuDecode(kAnsiName, bytes);
}

bool krIsAnsiLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

std::optional<TkrTextEncoding> krDetectBom(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TkrTextEncoding::UTF8;
    if (bytes.startsWith("\xFF\xFE"))
        return TkrTextEncoding::UTF16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return TkrTextEncoding::UTF16BE;
    return std::nullopt;
}

bool krReadTextFile(const QString &path, TkrTextEncoding fallback, QString &text, TkrTextEncoding *used,
                    QString *error)
{
    text.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const TkrTextEncoding enc = krDetectBom(bytes).value_or(fallback);
    text = krDecodeText(bytes, enc);
    if (used)
        *used = enc;
    return true;
}

bool krWriteTextFile(const QString &path, const QString &text, TkrTextEncoding enc, bool withBom,
                     QString *error)
{
    // A "?" in place of a character would read back as another text: refused, named.
    qsizetype places = 0;
    if (const QStringList lost = krUnmappedChars(text, enc, &places); !lost.isEmpty()) {
        if (error)
            *error = krSaveFailedText(
                path, u"次の文字はファイルの形式 (SHIFT-JIS) で表せません (%1 か所): %2\n"
                      u"オプションのファイルの形式を UTF-8 にするか、文字を置き換えてください。"_s.arg(places).arg(
                          krUnmappedCharsText(lost)));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = krSaveFailedText(path, file);
        return false;
    }
    const QByteArray bytes = krEncodeText(text, enc, withBom);
    errno = 0;
    const bool written = file.write(bytes) == bytes.size();
    // A write cut short (a full disk) leaves the file's own error unset.
    const int writeErrno = errno;
    if (!written || !file.commit()) {
        if (error)
            *error = !written && file.error() == QFileDevice::NoError && writeErrno != 0
                         ? krSaveFailedText(path, qt_error_string(writeErrno))
                         : krSaveFailedText(path, file);
        file.cancelWriting();
        return false;
    }
    return true;
}

QString krUtf8Value(const char *data, qsizetype size)
{
    // QString::fromUtf8 drops one leading EF BB BF; a value may start with several.
    if (size >= 3 && quint8(data[0]) == 0xEF && quint8(data[1]) == 0xBB && quint8(data[2]) == 0xBF) {
        QStringDecoder utf8(QStringConverter::Utf8,
                            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return utf8.decode(QByteArrayView(data, size));
    }
    return QString::fromUtf8(data, size);
}
