/*
 * Turns spreadsheet cell values into display text and back into stored form: plain numbers, date
 * serials and escaped strings. Date formatting runs in two stages: a format code is split into
 * tokens, then the tokens are walked against the calendar day and clock time derived from the
 * serial. The test for date formats uses the same tokenizer, so both read a code alike. Text
 * passes through a reversible escape for control characters, and a separate step makes it fit for
 * XML. The only state kept between calls is a per-thread cache of tokenized formats and the
 * compiled regular expressions.
 */
#include "platform/xlsxvalues.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>

QString krXlsxGeneralText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    // Also catches negative zero, which printf would write as "-0".
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 comes out as "0.3", not
    // "0.30000000000000004".
    std::snprintf(buf, sizeof buf, "%.15g", value);
    QString text = QString::fromLatin1(buf);
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0) {
        // "1e+20" -> "1E+20", "1.5e-07" -> "1.5E-07"
        text[e] = u'E';
    }
    return text;
}

QString krXlsxBuiltinDateFormat(int id)
{
    switch (id) {
    case 14:
    case 27: // era formats: shown in the western calendar
    case 28:
    case 29:
    case 36:
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
        return QStringLiteral("yyyy/m/d");
    case 15:
        return QStringLiteral("d-mmm-yy");
    case 16:
        return QStringLiteral("d-mmm");
    case 17:
        return QStringLiteral("mmm-yy");
    case 18:
        return QStringLiteral("h:mm AM/PM");
    case 19:
        return QStringLiteral("h:mm:ss AM/PM");
    case 20:
        return QStringLiteral("h:mm");
    case 21:
        return QStringLiteral("h:mm:ss");
    case 22:
        return QStringLiteral("yyyy/m/d h:mm");
    case 30:
        return QStringLiteral("m/d/yy");
    case 31:
        return QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    case 32:
        // The quoted text between hour and minute does not stop Tokenize from reading "mm" as
        // minutes, since literals are skipped when looking at neighbours.
        return QStringLiteral("h\"時\"mm\"分\"");
    case 33:
        return QStringLiteral("h\"時\"mm\"分\"ss\"秒\"");
    case 34:
    case 55:
        return QStringLiteral("yyyy\"年\"m\"月\"");
    case 35:
    case 56:
        return QStringLiteral("m\"月\"d\"日\"");
    case 45:
        return QStringLiteral("mm:ss");
    case 46:
        return QStringLiteral("[h]:mm:ss");
    case 47:
        return QStringLiteral("mm:ss.0");
    case 57:
    case 58:
        return QStringLiteral("yyyy/m/d");
    default:
        return QString();
    }
}

namespace {

// One piece of a format code. For letter runs the text is lower case and its length is the width
// the formatter acts on, so "mmm" and "mmmm" share a kind but print differently. Minute is never
// assigned while scanning; it comes from the second pass in Tokenize.
struct Token
{
    enum Kind { Literal, Year, Month, Day, Hour, Minute, Second, AmPm, Weekday, Elapsed } kind;
    QString text; // literal text, or the token as written
};

// The first section of a format code as tokens; "m" is settled as month or
// minute by its neighbours.
QList<Token> Tokenize(const QString &code)
{
    QList<Token> out;
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = code[i];
        // A semicolon inside quotes or after a backslash never gets here, because those branches
        // consume it as literal text.
        if (c == u';')
            break;
        if (c == u'"') {
            // An unclosed quote takes the rest of the code as literal text.
            const qsizetype end = code.indexOf(u'"', i + 1);
            out.append({Token::Literal, code.mid(i + 1, (end < 0 ? n : end) - i - 1)});
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c == u'\\' && i + 1 < n) {
            out.append({Token::Literal, QString(code[i + 1])});
            i += 2;
            continue;
        }
        if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            const QString inner = code.mid(i + 1, (end < 0 ? n : end) - i - 1).toLower();
            // Elapsed units such as [h] or [mm] become tokens. Other bracketed parts, for example
            // [Red] or [$-411], are dropped without leaving any text.
            if (!inner.isEmpty() && (inner[0] == u'h' || inner[0] == u'm' || inner[0] == u's'))
                out.append({Token::Elapsed, inner});
            i = end < 0 ? n : end + 1;
            continue;
        }
        // Must come before the letter runs, or the "e" in "General" would be read as a year and
        // make a plain number format look like a date.
        if (code.mid(i, 7).compare(u"General", Qt::CaseInsensitive) == 0) {
            out.append({Token::Literal, QString()});
            i += 7;
            continue;
        }
        // Both half-day markers are matched ahead of the letter runs too; otherwise the "m" of
        // "AM/PM" would turn into a month token.
        if (code.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0) {
            out.append({Token::AmPm, QStringLiteral("AM/PM")});
            i += 5;
            continue;
        }
        if (code.mid(i, 3).compare(u"A/P", Qt::CaseInsensitive) == 0) {
            out.append({Token::AmPm, QStringLiteral("A/P")});
            i += 3;
            continue;
        }
        const QChar lc = c.toLower();
        if (lc == u'y' || lc == u'm' || lc == u'd' || lc == u'h' || lc == u's' || lc == u'a' || lc == u'e' ||
            lc == u'g') {
            qsizetype j = i;
            while (j < n && code[j].toLower() == lc)
                ++j;
            const QString run = code.mid(i, j - i).toLower();
            Token::Kind kind = lc == u'y' || lc == u'e' ? Token::Year
                               : lc == u'm'             ? Token::Month
                               : lc == u'd'             ? Token::Day
                               : lc == u'h'             ? Token::Hour
                               : lc == u's'             ? Token::Second
                               : lc == u'a'             ? Token::Weekday
                                                        : Token::Literal;
            if (lc == u'g') // era name: shown as nothing in the western calendar
                kind = Token::Literal, out.append({kind, QString()});
            else if (lc == u'a' && run.size() < 3)
                out.append({Token::Literal, run});
            else
                out.append({kind, run});
            i = j;
            continue;
        }
        // The directive and the character it applies to are both skipped. This may step past the
        // end of the code, which the loop condition allows.
        if (c == u'_' || c == u'*') { // padding directives
            i += 2;
            continue;
        }
        if (c == u'@' || c == u'#' || c == u'?')
            out.append({Token::Literal, QString()});
        else
            out.append({Token::Literal, QString(c)});
        ++i;
    }
    // "m" right after an hour or right before a second is a minute.
    int lastTime = -1;
    // Second pass over the finished list, as a minute may be recognised only by what follows it.
    // In "yyyy/m/d h:mm" the first "m" meets a day and stays a month, while "mm" follows the hour
    // and becomes a minute. In "mm:ss" no hour precedes, so the look-ahead past ":" to the seconds
    // decides. Runs of three or more letters always stay months.
    for (qsizetype k = 0; k < out.size(); ++k) {
        Token &t = out[k];
        if (t.kind == Token::Hour || t.kind == Token::Elapsed) {
            lastTime = int(k);
        } else if (t.kind == Token::Month && t.text.size() <= 2) {
            bool minute = lastTime >= 0;
            for (qsizetype j = k + 1; j < out.size() && !minute; ++j) {
                if (out[j].kind == Token::Second)
                    minute = true;
                else if (out[j].kind != Token::Literal)
                    break;
            }
            if (minute)
                t.kind = Token::Minute;
            // An hour vouches for one "m" run only; any later one must qualify anew.
            lastTime = -1;
        } else if (t.kind != Token::Literal) {
            lastTime = -1;
        }
    }
    return out;
}

// Pads with zeros but never cuts: a width of 1 gives "7" for 7 and "12" for 12.
QString Pad(qint64 v, qsizetype width)
{
    return QString::number(v).rightJustified(width, u'0');
}

const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
// Monday comes first in both day tables to match QDate::dayOfWeek(), which counts from 1 for
// Monday; hence the "- 1" at each lookup.
const char *const kDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char16_t *const kJaDays[] = {u"月", u"火", u"水", u"木", u"金", u"土", u"日"};

} // namespace

bool krXlsxIsDateFormat(const QString &code)
{
    // An era year ("e") alone does not make a date: "0.00E+00" has one.
    for (const Token &t : Tokenize(code))
        if (t.kind != Token::Literal && t.kind != Token::AmPm &&
            !(t.kind == Token::Year && t.text.startsWith(u'e')))
            return true;
    return false;
}

namespace {

// The day and time of a serial, without a time zone: formatting a column of
// dates must not ask the system for its zone once per cell.
std::pair<QDate, QTime> SerialToDayTime(double serial, bool date1904)
{
    // The 1900 system counts the day 1900-02-29 that never was: serials
    // before it count from one day later.
    const QDate base =
        date1904 ? QDate(1904, 1, 1) : (serial < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30));
    // Rounding to whole milliseconds before splitting absorbs errors in the fraction and lets a
    // time that rounds up to midnight carry into the next day. For 45000.75 this leaves 45000 days
    // and 64800000 ms, which is 2023-03-15 18:00.
    const qint64 ms = qint64(std::llround(serial * 86400000.0));
    const qint64 days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    const qint64 rest = ms - days * 86400000;
    return {base.addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest))};
}

} // namespace

// Serials of the days spreadsheet programs show: 1900-01-01 to 9999-12-31.
static bool InDateRange(double serial)
{
    // NaN fails both comparisons and so counts as out of range.
    return serial >= 0 && serial < 2958466;
}

QDateTime krXlsxSerialToDateTime(double serial, bool date1904)
{
    // A serial out of range gives an invalid QDateTime, which callers can test with isValid().
    if (!InDateRange(serial))
        return QDateTime();
    const auto [d, t] = SerialToDayTime(serial, date1904);
    return QDateTime(d, t);
}

double krXlsxDateTimeToSerial(const QDateTime &value, bool date1904)
{
    const QDate d = value.date();
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    double serial = double(base.daysTo(d));
    // Undoes the shifted base for days before March 1900: 1900-02-28 is 60 days after 1899-12-30
    // and becomes 59, while 1900-03-01 stays 61.
    if (!date1904 && serial < 61)
        serial -= 1;
    const QTime t = value.time().isValid() ? value.time() : QTime(0, 0);
    return serial + t.msecsSinceStartOfDay() / 86400000.0;
}

QString krXlsxFormatDate(double serial, const QString &code, bool date1904)
{
    // A number that cannot be shown as a date falls back to its plain text instead of failing.
    if (!InDateRange(serial))
        return krXlsxGeneralText(serial);
    const auto [d, t] = SerialToDayTime(serial, date1904);
    // A column of dates shares one format: read it once.
    thread_local QHash<QString, QList<Token>> cache;
    auto cached = cache.constFind(code);
    if (cached == cache.cend()) {
        // Emptying the cache when it grows too large bounds memory for input with many distinct
        // formats. It has to happen before the insert, since the token list used below is a
        // reference into the cache.
        if (cache.size() > 256)
            cache.clear();
        cached = cache.insert(code, Tokenize(code));
    }
    const QList<Token> &tokens = *cached;
    // Found in a pass of its own because the marker usually stands after the hour it affects.
    bool twelve = false;
    for (const Token &tk : tokens)
        twelve = twelve || tk.kind == Token::AmPm;
    QString out;
    for (const Token &tk : tokens) {
        const qsizetype w = tk.text.size();
        switch (tk.kind) {
        case Token::Literal:
            out += tk.text;
            break;
        case Token::Year:
            // "yy" gives "23" and "yyyy" gives "2023".
            out += w <= 2 ? Pad(d.year() % 100, 2) : QString::number(d.year());
            break;
        case Token::Month:
            if (w <= 2)
                out += Pad(d.month(), w);
            else if (w == 3)
                out += QString::fromLatin1(kMonths[d.month() - 1]).left(3);
            else if (w == 4)
                out += QString::fromLatin1(kMonths[d.month() - 1]);
            else
                out += QString::fromLatin1(kMonths[d.month() - 1]).left(1);
            break;
        case Token::Day:
            if (w <= 2)
                out += Pad(d.day(), w);
            else if (w == 3)
                out += QString::fromLatin1(kDays[d.dayOfWeek() - 1]).left(3);
            else
                out += QString::fromLatin1(kDays[d.dayOfWeek() - 1]);
            break;
        case Token::Weekday:
            out += QString::fromUtf16(kJaDays[d.dayOfWeek() - 1]);
            if (w >= 4)
                out += QStringLiteral("曜日");
            break;
        case Token::Hour: {
            int h = t.hour();
            if (twelve)
                h = h % 12 == 0 ? 12 : h % 12;
            out += Pad(h, qMin<qsizetype>(w, 2));
            break;
        }
        case Token::Minute:
            out += Pad(t.minute(), qMin<qsizetype>(w, 2));
            break;
        case Token::Second:
            out += Pad(t.second(), qMin<qsizetype>(w, 2));
            break;
        case Token::AmPm:
            if (tk.text == u"A/P")
                out += t.hour() < 12 ? u'A' : u'P';
            else
                out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            break;
        case Token::Elapsed: {
            // Counts from the whole serial, not the time of day, so hours run past 24: 1.5 under
            // "[h]" is 129600 seconds and prints 36.
            const qint64 secs = qint64(std::llround(serial * 86400.0));
            const QChar unit = tk.text[0];
            out += QString::number(unit == u'h' ? secs / 3600 : unit == u'm' ? secs / 60 : secs);
            break;
        }
        }
    }
    return out;
}

QString krXlsxDecodeText(const QString &stored)
{
    if (!stored.contains(QStringLiteral("_x")))
        return stored;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    // Matches do not overlap, which makes an escaped underscore work: in "_x005F_x000D_" the first
    // seven characters become "_", and the remaining "x000D_" has lost its leading underscore and
    // stays as text.
    for (auto it = escape.globalMatch(stored); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(stored).mid(last, m.capturedStart() - last);
        out += QChar(m.captured(1).toUShort(nullptr, 16));
        last = m.capturedEnd();
    }
    out += QStringView(stored).mid(last);
    return out;
}

// Inverse of krXlsxDecodeText. Control characters other than tab, line feed and carriage return
// become escapes, for example 0x0B gives "_x000B_". Text without such characters or "_x" is
// returned unchanged.
QString krXlsxEncodeText(const QString &text)
{
    static const QRegularExpression escapeLike(QStringLiteral("_x[0-9A-Fa-f]{4}_"));
    bool plain = !text.contains(QStringLiteral("_x"));
    for (QChar c : text)
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            plain = false;
    if (plain)
        return text;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            out += QStringLiteral("_x%1_").arg(
                QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
        else if (c == u'_' && escapeLike.match(text.mid(i, 7)).hasMatch())
            out += QStringLiteral("_x005F_");
        else
            out += c;
    }
    return out;
}

// Adds to what the buffer already holds. Other control characters pass through as they are;
// krXlsxEncodeText is what replaces them.
void krXlsxAppendEscaped(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    qsizetype last = 0;
    // Scanning bytes is enough because every byte of a multi-byte UTF-8 character is 0x80 or above
    // and cannot equal one of these ASCII characters.
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char *rep = nullptr;
        switch (utf8[i]) {
        case '&':
            rep = "&amp;";
            break;
        case '<':
            rep = "&lt;";
            break;
        case '>':
            rep = "&gt;";
            break;
        case '"':
            rep = "&quot;";
            break;
        case '\r':
            // An XML parser turns a raw carriage return into a line feed, so it survives only as a
            // character reference.
            rep = "&#13;";
            break;
        default:
            // Moves on to the next byte without touching "last", so ordinary bytes gather into one
            // run that is copied in a single append.
            continue;
        }
        out.append(utf8.constData() + last, i - last);
        out.append(rep);
        last = i + 1;
    }
    out.append(utf8.constData() + last, utf8.size() - last);
}
