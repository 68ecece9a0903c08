#include "common/scramble.h"

#include "platform/textcodec.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace {

// The symbol table of the stored form; index 0 to 15.
constexpr char16_t kTable[] = u"+:~|;<^=@_?{*%}>";
constexpr int kTableSize = 16;
constexpr int kMinBytes = 64;
// Opens the form that carries UTF-8; no symbol of the table, so no entry of
// the narrow form starts with it.
constexpr char16_t kUtf8Mark = u'!';

int symbolIndex(QChar c)
{
    for (int i = 0; i < kTableSize; ++i) {
        if (kTable[i] == c.unicode())
            return i;
    }
    return -1;
}

QChar symbol(int index)
{
    return QChar(kTable[((index % kTableSize) + kTableSize) % kTableSize]);
}

bool isTrimmed(QChar c)
{
    return c.unicode() <= 0x20;
}

QString scrambleBytes(QByteArray bytes)
{
    if (bytes.size() < kMinBytes)
        bytes.append(kMinBytes - bytes.size(), ' ');
    const qsizetype n = bytes.size();

    QRandomGenerator *rng = QRandomGenerator::global();
    const int k = int(rng->bounded(kTableSize)) + 1; // 1 to 16

    // Built as two halves around the key: high halves last byte first, then
    // the key and R0, then the low halves first byte first.
    QString high(n, Qt::Uninitialized);
    QString low(n, Qt::Uninitialized);
    for (qsizetype i = 1; i <= n; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes.at(i - 1));
        high[n - i] = symbol((b >> 4) + k + int(i % kTableSize));
        low[i - 1] = symbol((b & 0x0F) + k + int(i % kTableSize));
    }
    QString result;
    result.reserve(2 * n + 4);
    result += symbol(int(rng->bounded(kTableSize))); // R1
    result += high;
    result += symbol(k - 1);
    result += symbol(int(rng->bounded(kTableSize))); // R0
    result += low;
    result += symbol(int(rng->bounded(kTableSize))); // R2
    return result;
}

QByteArray unscrambleBytes(QStringView scrambled)
{
    const qsizetype m = scrambled.size() / 2;
    if (m < 3)
        return {};
    const int k = symbolIndex(scrambled.at(m - 1)) + 1;
    QByteArray bytes;
    bytes.reserve(m - 2);
    for (qsizetype i = 1; i <= m - 2; ++i) {
        const int shift = k + int(i % kTableSize);
        const int hi = symbolIndex(scrambled.at(m - i - 1)) - shift;
        const int lo = symbolIndex(scrambled.at(m + i)) - shift;
        const int high = ((hi % kTableSize) + kTableSize) % kTableSize;
        const int lowHalf = ((lo % kTableSize) + kTableSize) % kTableSize;
        bytes.append(char(high * 16 + lowHalf));
    }
    return bytes;
}

} // namespace

QString ScramblePassword(const QString &password)
{
    if (password.isEmpty())
        return QString();
    // The narrow form while it carries the password, so lists stay readable
    // by earlier versions; otherwise it would store '?' for what it lacks.
    const QByteArray ansi = krEncodeAnsi(password);
    if (krDecodeAnsi(ansi) == password)
        return scrambleBytes(ansi);
    return QChar(kUtf8Mark) + scrambleBytes(password.toUtf8());
}

QString UnscramblePassword(const QString &scrambled)
{
    if (scrambled.isEmpty())
        return QString();
    const bool utf8 = scrambled.at(0) == QChar(kUtf8Mark);
    const QByteArray bytes = unscrambleBytes(QStringView(scrambled).mid(utf8 ? 1 : 0));
    const QString text = utf8 ? QString::fromUtf8(bytes) : krDecodeAnsi(bytes);
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isTrimmed(text.at(b)))
        ++b;
    while (e > b && isTrimmed(text.at(e - 1)))
        --e;
    return text.mid(b, e - b);
}
