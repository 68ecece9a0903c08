/*
 * Gives the other layers small helpers for rounding, text, variants, files and XML output. Text
 * positions passed in or returned are mostly 1-based with 0 for "none", while the loops inside
 * count from 0. Number conversions check the range before casting, and the variant readers return
 * the caller's default for what they cannot read. Most functions keep no state; the exception is
 * XML cleaning, where scope objects set two thread-local variables that XmlSafeText consults.
 * Those objects restore the previous setting when destroyed, so they must end in the reverse order
 * of their creation.
 */
#include "common/krutils.h"
#include "common/textcompare.h"

#include <algorithm>

#include "platform/filelock.h"
#include "platform/textcodec.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Casting a double outside the 64-bit range is undefined in C++, so each such case is settled
// before the cast. NaN gives 0.
qint64 saturate(double value)
{
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (std::isnan(value))
        return 0;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    // Strictly below, because -2^63 itself fits.
    if (value < -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

bool isNulOrEnd(const QString &s, qsizetype i)
{
    return i >= s.size() || s.at(i).unicode() == 0;
}

} // namespace

qint64 KrRound(double value)
{
    // For an infinity the subtraction below would give NaN, so it goes straight to the limits.
    if (std::isnan(value) || std::isinf(value))
        return saturate(value);
    const double lower = std::floor(value);
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. For -2.5 the floor is -3 and
    // odd, so the result is -2. fmod returns -1 for a negative odd number, hence the test against
    // 0 and not 1.
    const double diff = value - lower;
    double result = lower;
    if (diff > 0.5)
        result = lower + 1.0;
    else if (diff == 0.5)
        result = std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
    return saturate(result);
}

qint64 KrTrunc(double value)
{
    // Cuts toward zero, so -2.7 gives -2, with the same limits as KrRound.
    return saturate(std::trunc(value));
}

// --- Text ---

QString CopyRange(const QString &s, int first, int last)
{
    // Both ends are 1-based and included. 64-bit arithmetic keeps extreme arguments from
    // overflowing. The count comes from first before it is raised to 1, so first -1 and last 3
    // take five characters from position 1.
    const qint64 count = qint64(last) - qint64(first) + 1;
    if (count <= 0)
        return QString();
    const qint64 start = qMax<qint64>(first, 1);
    if (start > s.size())
        return QString();
    return s.mid(start - 1, qMin<qint64>(count, s.size() - start + 1));
}

int AnsiPosFrom(const QString &sub, const QString &s, int from)
{
    // Positions are 1-based, and 0 means not found.
    if (from < 1 || from > s.size() || sub.isEmpty())
        return 0;
    // Only the part up to the first NUL at or after from takes part.
    qsizetype end = s.indexOf(QChar(u'\0'), from - 1);
    if (end < 0)
        end = s.size();
    // The view still starts at the beginning of s, so the index found needs no shift beyond the
    // step to 1-based.
    const QStringView region = QStringView(s).left(end);
    const qsizetype found = region.indexOf(sub, from - 1, Qt::CaseSensitive);
    return found < 0 ? 0 : int(found + 1);
}

QString TrimBlank(const QString &s)
{
    // Only tab, line feed, carriage return and space count. Other Unicode blanks such as the
    // ideographic space stay, unlike with QString::trimmed.
    auto blank = [](QChar c) {
        const char16_t u = c.unicode();
        return u == 9 || u == 10 || u == 13 || u == 32;
    };
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && blank(s.at(b)))
        ++b;
    while (e > b && blank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

bool StrInArray(const QString &s, const QStringList &items, bool partial)
{
    for (const QString &item : items) {
        if (s == item)
            return true;
        // Partial means that the item occurs inside s, not the reverse. An empty item would occur
        // in any text, so it can match only an empty s, by the equality above.
        if (partial && !item.isEmpty() && s.contains(item, Qt::CaseSensitive))
            return true;
    }
    return false;
}

QString QuoteSQLStr(const QString &s)
{
    QString inner = s;
    // Doubling the quotes inside keeps them from ending the literal: it's becomes 'it''s'. An
    // empty text gives two quotes.
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

QString DQuotedStr(const QString &s)
{
    QString inner = s;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QString RemoveCR(const QString &s)
{
    QString result = s;
    result.remove(u'\r');
    return result;
}

QString ToOneLine(const QString &s)
{
    QString result = s;
    // Removing carriage returns first makes a CR LF pair one space. A lone carriage return leaves
    // no space: "a", CR, "b" gives "ab".
    result.remove(u'\r');
    result.replace(u'\n', u' ');
    return result;
}

QString CSVQuote(const QString &s)
{
    bool needsQuotes = false;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        // A tab also calls for quotes, so the field holds together in tab-separated text too.
        if (u == u'\t' || u == u'\n' || u == u'\r' || u == u'"' || u == u',') {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes)
        return s;
    QString text = s;
    // Pairs go first; otherwise the next replacement would turn each CR LF into two line feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return DQuotedStr(text);
}

QString ExtractField(const QString &line, int first, int last)
{
    if (first > line.size())
        return QString();
    // The test of first comes before the access, as at() must not get a negative index.
    if (first < 1 || line.at(first - 1) != u'"')
        return CopyRange(line, first, last);
    // In a quoted field last plays no part: reading runs to the closing quote, or to the end of
    // the line if there is none. "a""b" gives a"b.
    QString field;
    qsizetype i = first; // 0-based index just after the opening quote
    while (i < line.size()) {
        const QChar c = line.at(i);
        if (c == u'"') {
            if (i + 1 < line.size() && line.at(i + 1) == u'"') {
                field += u'"';
                i += 2;
                continue;
            }
            break;
        }
        field += c;
        ++i;
    }
    return field;
}

QString StripEnclosing(const QString &s, QChar open, QChar close)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    // Peels matching ends layer by layer, so "((a))" gives "a". Only the two ends are compared,
    // not their nesting: "(a)(b)" gives "a)(b".
    while (e > b && s.at(b) == open && s.at(e - 1) == close) {
        if (e - b == 1)
            return QString(); // one character that is both ends
        ++b;
        --e;
    }
    return s.mid(b, e - b);
}

QString NumOrUnlimited(const QString &s)
{
    bool ok = false;
    const int value = s.trimmed().toInt(&ok, 10);
    // Text that is no number or does not fit an int comes back as it was, blanks included.
    if (ok && value >= 2147483645)
        return QStringLiteral("UNLIMITED");
    return s;
}

QString ObjectCountText(int total, int selected)
{
    if (selected <= 0)
        return QString::number(total) + QStringLiteral("個のオブジェクトがあります。");
    return QString::number(total) + QStringLiteral("個中 ") + QString::number(selected)
           + QStringLiteral("個のオブジェクトを選択中。");
}

// Tells how the 1-based position falls in a two-unit character: 0 for a single unit, 1 for the
// first half, 2 for the second.
int CharByteType(const QString &s, int index)
{
    if (index < 1 || index > s.size())
        return 0;
    int result = 0;
    // The walk has to begin at the start of the text, since whether a unit is a second half
    // depends on how those before it paired up.
    qsizetype p = 1;
    while (p <= index) {
        const QChar c = s.at(p - 1);
        const bool hasNext = p < s.size();
        const QChar next = hasNext ? s.at(p) : QChar();
        bool pair = false;
        if (c.isHighSurrogate() && hasNext && next.isLowSurrogate()) {
            pair = true;
        } else if (krIsAnsiLeadByte(static_cast<unsigned char>(c.unicode() & 0xFF))) {
            // A lead byte never takes the first half of a surrogate pair as
            // its partner, so a cut before that pair cannot split it.
            pair = !(hasNext && next.isHighSurrogate() && p + 1 < s.size() && s.at(p + 1).isLowSurrogate());
        }
        if (pair) {
            // A pair that ends before index sets a result too, but the next round overwrites it.
            result = p == index ? 1 : 2;
            p += 2;
        } else {
            result = 0;
            p += 1;
        }
    }
    return result;
}

// --- Variants ---

bool VarIsNull(const QVariant &v)
{
    // An empty or null QString inside the variant is still a value here.
    return !v.isValid() || v.metaType() == QMetaType::fromType<std::nullptr_t>();
}

QString VarAsStr(const QVariant &v, const QString &defaultValue)
{
    if (VarIsNull(v))
        return defaultValue;
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        // Shortest text that reads back to the same value, "." as separator.
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        break;
    }
    // A type without a text form is treated like null.
    if (!v.canConvert<QString>())
        return defaultValue;
    return v.toString();
}

qint64 VarAsInt64(const QVariant &v, qint64 defaultValue)
{
    if (VarIsNull(v))
        return defaultValue;
    switch (v.typeId()) {
    case QMetaType::QString: {
        bool ok = false;
        // Only whole decimal numbers read; "12.5" gives the default, whereas a double 12.5 is
        // rounded below.
        const qint64 value = v.toString().trimmed().toLongLong(&ok, 10);
        return ok ? value : defaultValue;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // Tested here because KrRound would answer with a limit or 0, and the caller could not
        // tell that from a real value.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            return defaultValue;
        return KrRound(d);
    }
    default:
        break;
    }
    bool ok = false;
    const qint64 value = v.toLongLong(&ok);
    return ok ? value : defaultValue;
}

double VarAsFloat(const QVariant &v, double defaultValue)
{
    if (VarIsNull(v))
        return defaultValue;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double value = v.toString().trimmed().toDouble(&ok);
        return ok ? value : defaultValue;
    }
    bool ok = false;
    const double value = v.toDouble(&ok);
    return ok ? value : defaultValue;
}

// --- Files ---

namespace {

bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows a link and is false when its target is gone; the second test still reports
    // the name as taken.
    return info.exists() || info.isSymLink();
}

double toDosLocalDate(const QDateTime &utcOrLocal)
{
    const QDateTime local = utcOrLocal.toLocalTime();
    const QTime t = local.time();
    // DOS file times keep even seconds only.
    const int seconds = t.hour() * 3600 + t.minute() * 60 + (t.second() / 2) * 2;
    // Whole days plus the fraction of the local day: 1 January 1900 12:00:01 loses its odd second
    // and gives 2.5.
    const qint64 days = QDate(1899, 12, 30).daysTo(local.date());
    return double(days) + double(seconds) / 86400.0;
}

} // namespace

// "model.txt" becomes "model01.txt" when taken, then "model02.txt". Nothing is created, so the
// name is known to be free only at the moment of the test.
QString UniqueFileName(const QString &fileName)
{
    if (!entryExists(fileName))
        return fileName;
    // The extension is what follows the last dot of the name part.
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot in a folder name must not count: "/a.b/c" has no extension. With neither slash nor dot
    // both are -1, and the test is false as well.
    const bool hasExt = dot > slash;
    const QString base = hasExt ? fileName.left(dot) : fileName;
    const QString ext = hasExt ? fileName.mid(dot) : QString();
    // Numbering never stops at a taken name: a fixed last number would
    // overwrite an existing file.
    for (qint64 n = 1;; ++n) {
        // Two is the least number of digits, so 100 follows 99.
        const QString candidate = base + QStringLiteral("%1").arg(n, 2, 10, QChar(u'0')) + ext;
        if (!entryExists(candidate))
            return candidate;
    }
}

bool IsFileLocked(const QString &fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st {};
    // A file that cannot be examined, such as a missing one, counts as not locked.
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return false;
    // The read-only attribute: no write bit at all, or none for us.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.constData(), W_OK) != 0)
        return true;
    // Directories and devices are not probed with a lock; for them the write permission above
    // decides.
    if (!S_ISREG(st.st_mode))
        return false;
    // The same lock the model document holds while a model is open; an open
    // that fails counts as locked, as a denied share would.
    TkrFileLock probe;
    return probe.lock(fileName) != TkrFileLock::Result::Locked;
}

double GetFileDate(const QString &fileName)
{
    const QFileInfo info(fileName);
    // 0.0 stands for "no file".
    if (!info.exists() || info.isDir())
        return 0.0;
    return toDosLocalDate(info.lastModified());
}

double GetFileAgeDate(const QString &fileName)
{
    return GetFileDate(fileName);
}

QString FoldAZ(const QString &s)
{
    // Most names are upper case already: share the text then, no copy.
    const QChar *src = s.constData();
    // The second loop carries on from here, as the part before i holds nothing to change.
    qsizetype i = 0;
    while (i < s.size() && !(src[i].unicode() >= u'a' && src[i].unicode() <= u'z'))
        ++i;
    if (i == s.size())
        return s;
    QString r = s;
    // data() gives r its own copy of the text, so s is untouched.
    QChar *d = r.data();
    for (; i < r.size(); ++i) {
        const char16_t u = d[i].unicode();
        if (u >= u'a' && u <= u'z')
            d[i] = QChar(char16_t(u - 32));
    }
    return r;
}

int CompareTextAZ(const QString &a, const QString &b)
{
    // Only a to z are folded, whatever the locale. Folding upward fixes the order of the signs
    // between "Z" and "a": "_" sorts after every letter from A to Z.
    const auto fold = [](char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; };
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t *pa = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *pb = reinterpret_cast<const char16_t *>(b.constData());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = fold(pa[i]), cb = fold(pb[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // Equal up to the shorter length, so the shorter text comes first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameTextAZ(const QString &a, const QString &b)
{
    // Folding never changes the length, so texts of different length cannot match.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'a' && x <= u'z')
            x -= 32;
        if (y >= u'a' && y <= u'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

QString LinesText(const QStringList &lines)
{
    // Must count exactly what the loop below writes: the text starts uninitialized and the copy
    // checks no bounds. The last line gets its CR LF too, so "a" and "b" make 6 characters.
    qsizetype size = 0;
    for (const QString &s : lines)
        size += s.size() + 2;
    // Copied straight into place: a script runs to millions of characters.
    QString text(size, Qt::Uninitialized);
    QChar *out = text.data();
    for (const QString &s : lines) {
        out = std::copy(s.cbegin(), s.cend(), out);
        *out++ = u'\r';
        *out++ = u'\n';
    }
    return text;
}

// --- Text an XML 1.0 file can hold ---

namespace {

// Length of the allowed character at s[i] (2 for a surrogate pair), 0 when not allowed.
inline qsizetype XmlCharLength(QStringView s, qsizetype i)
{
    const char16_t u = s[i].unicode();
    if (u >= 0x20 && u < 0xD800) // nearly every character, at one test
        return 1;
    // Of the control characters below the space, XML 1.0 allows just these three.
    if (u < 0x20)
        return u == u'\t' || u == u'\n' || u == u'\r' ? 1 : 0;
    if (u >= 0xFFFE)
        return 0;
    // Half a surrogate pair is no character; a high half needs its low half right after it.
    if (QChar::isHighSurrogate(u))
        return i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode()) ? 2 : 0;
    // Callers step over whole pairs, so a low half met here stands alone.
    return QChar::isLowSurrogate(u) ? 0 : 1;
}

QString CodePointText(uint c)
{
    // At least four digits: 0x1 gives "U+0001".
    return QStringLiteral("U+") + QString::number(c, 16).toUpper().rightJustified(4, u'0');
}

} // namespace

qsizetype XmlUnsafePos(QStringView s)
{
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype n = XmlCharLength(s, i);
        // 1-based, which leaves 0 free for "nothing found".
        if (n == 0)
            return i + 1;
        i += n;
    }
    return 0;
}

QString XmlUnsafeShown(const QString &s)
{
    if (XmlUnsafePos(s) == 0)
        return s;
    QString r;
    r.reserve(s.size() + 16);
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype n = XmlCharLength(s, i);
        if (n == 0) {
            // Puts the code in place of the character so a reader can see it: "a" followed by 0x1
            // shows as "a「U+0001」".
            r += QChar(u'「') + CodePointText(s[i].unicode()) + u'」';
            ++i;
            continue;
        }
        r.append(QStringView(s).mid(i, n));
        i += n;
    }
    return r;
}

namespace {

// The innermost live collector of this thread; while null, dropped characters go unrecorded.
thread_local TkrXmlTextLoss *tTextLoss = nullptr;
// While true, XmlSafeText on this thread hands text back uncleaned.
thread_local bool tTextKept = false;

} // namespace

TkrXmlTextLoss::TkrXmlTextLoss()
    : m_outer(tTextLoss)
{
    // The initializer has already saved the outer collector, which records nothing until this one
    // ends.
    tTextLoss = this;
}

TkrXmlTextLoss::~TkrXmlTextLoss()
{
    // What was collected here is not passed on to the outer collector.
    tTextLoss = m_outer;
}

void TkrXmlTextLoss::Add(char32_t c)
{
    // Each kind is noted once, in order of first appearance, however often it is dropped.
    if (!m_lost.contains(c)) // a handful of kinds at most
        m_lost << c;
}

QString TkrXmlTextLoss::Take()
{
    QStringList points;
    for (const char32_t c : std::as_const(m_lost))
        points << CodePointText(uint(c));
    // Emptied so that the next call reports only what was lost since this one.
    m_lost.clear();
    return points.join(u' ');
}

TkrXmlTextKept::TkrXmlTextKept(bool keep)
    : m_outer(tTextKept)
{
    // An inner scope created with false cannot switch off an outer one that keeps text.
    tTextKept = tTextKept || keep;
}

TkrXmlTextKept::~TkrXmlTextKept()
{
    tTextKept = m_outer;
}

QString XmlSafeText(const QString &s)
{
    const qsizetype first = XmlUnsafePos(s);
    // In the keeping case nothing is reported to the collector either, since nothing is dropped.
    if (first == 0 || tTextKept)
        return s;
    QString r;
    r.reserve(s.size());
    // first is 1-based, so the first - 1 characters before it are known to be allowed and are
    // copied in one go.
    r.append(QStringView(s).left(first - 1));
    for (qsizetype i = first - 1; i < s.size();) {
        const qsizetype n = XmlCharLength(s, i);
        if (n == 0) {
            if (tTextLoss)
                tTextLoss->Add(s[i].unicode());
            ++i;
            continue;
        }
        r.append(QStringView(s).mid(i, n));
        i += n;
    }
    return r;
}

QStringList XmlSafeLines(const QStringList &lines)
{
    // Reading through at() does not detach the list; only the assignment to r[i] makes a copy.
    QStringList r = lines; // shared until a line needs cleaning
    for (qsizetype i = 0; i < r.size(); ++i)
        if (XmlUnsafePos(r.at(i)) != 0)
            r[i] = XmlSafeText(r.at(i));
    return r;
}

QString QtFileFilter(const QString &pairs)
{
    const QStringList parts = pairs.split(u'|');
    QStringList out;
    // Takes description and pattern in turn; a last part without a partner is dropped.
    // "Text|*.txt|All (*.*)|*.*" gives "Text (*.txt);;All (*.*)", as a pattern already in the
    // description is not added again.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString &desc = parts.at(i), &pattern = parts.at(i + 1);
        out << (desc.contains(pattern) ? desc : desc + QStringLiteral(" (") + pattern + u')');
    }
    return out.join(QStringLiteral(";;"));
}
