#include "migrate/insertexport.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <queue>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTime>

#include "common/krmisc.h"
#include "common/krutils.h"
#include "common/sqltext.h"
#include "db/dmysql.h"
#include "db/rowwriter.h"
#include "db/serverfilled.h"
#include "migrate/rowreader.h"
#include "model/modelinstance.h"
#include "model/sqlsplitter.h"
#include "platform/abort.h"
#include "platform/dbsession.h"
#include "platform/mystream.h"
#include "platform/pgcopy.h"
#include "platform/savefile.h"
#include "platform/textcodec.h"

using namespace Qt::StringLiterals;

namespace {

bool EqualsAny(const QString &t, std::initializer_list<const char16_t *> list)
{
    for (const char16_t *s : list)
        if (t == QStringView(s))
            return true;
    return false;
}

bool ContainsAny(const QString &t, std::initializer_list<const char16_t *> list)
{
    for (const char16_t *s : list)
        if (t.contains(QStringView(s)))
            return true;
    return false;
}

bool IsSqlServer(TkrDatabaseType t)
{
    return t == dtSQLServer || t == dtSQLAzure;
}

// A MariaDB/MySQL BIT, as the catalogue question names it with its width
// ("BIT(8)"), or bare (t in upper case).
bool IsMyBit(const QString &t)
{
    return t == u"BIT" || t.startsWith(u"BIT(");
}

// A MariaDB/MySQL spatial type (t in upper case).
bool IsMyGeometry(const QString &t)
{
    return t == u"GEOMETRY" || t == u"POINT" || t == u"LINESTRING" || t == u"POLYGON" || t == u"MULTIPOINT" ||
           t == u"MULTILINESTRING" || t == u"MULTIPOLYGON" || t == u"GEOMETRYCOLLECTION";
}

QString UpperAscii(const QString &s)
{
    QString u = s.trimmed();
    for (QChar &c : u)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return u;
}

// The value's text in the C locale: dates and times in ISO form.
QString PlainText(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Float:
        return QString::number(v.toFloat(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return v.toDate().toString(u"yyyy-MM-dd"_s);
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        return t.toString(t.msec() ? u"HH:mm:ss.zzz"_s : u"HH:mm:ss"_s);
    }
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        return d.toString(d.time().msec() ? u"yyyy-MM-dd HH:mm:ss.zzz"_s : u"yyyy-MM-dd HH:mm:ss"_s);
    }
    case QMetaType::Bool:
        return v.toBool() ? u"1"_s : u"0"_s;
    default:
        return v.toString();
    }
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The length of the run of ASCII digits at from.
qsizetype DigitRun(QStringView t, qsizetype from)
{
    qsizetype k = from;
    while (k < t.size() && IsAsciiDigit(t[k]))
        ++k;
    return k - from;
}

// [+-]?(digits[.digits] | .digits)([eE][+-]?digits)?, read by hand: it is
// asked once per number written.
bool LooksNumeric(QStringView t)
{
    qsizetype n = t.size();
    if (n > 0 && t[n - 1] == u'\n')
        --n; // a line end closing the text counts as its end
    t = t.first(n);
    qsizetype i = 0;
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    const qsizetype whole = DigitRun(t, i);
    i += whole;
    if (whole > 0) {
        if (i < n && t[i] == u'.')
            i += 1 + DigitRun(t, i + 1);
    } else {
        if (i >= n || t[i] != u'.')
            return false;
        const qsizetype fraction = DigitRun(t, i + 1);
        if (fraction == 0)
            return false;
        i += 1 + fraction;
    }
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        qsizetype k = i + 1;
        if (k < n && (t[k] == u'+' || t[k] == u'-'))
            ++k;
        const qsizetype exponent = DigitRun(t, k);
        if (exponent == 0)
            return false;
        i = k + exponent;
    }
    return i == n;
}

// True when t ends at "at", or holds a fraction of a second there (a point
// and digits) up to its end.
bool FractionToEnd(QStringView t, qsizetype at)
{
    if (at == t.size())
        return true;
    if (at > t.size() || t[at] != u'.')
        return false;
    const qsizetype fraction = DigitRun(t, at + 1);
    return fraction > 0 && at + 1 + fraction == t.size();
}

// A MariaDB/MySQL TIME as its server writes it: -?\d{1,3}:\d\d:\d\d(\.\d+)?
bool IsMyTimeText(QStringView t)
{
    qsizetype i = t.startsWith(u'-') ? 1 : 0;
    const qsizetype hours = DigitRun(t, i);
    if (hours < 1 || hours > 3)
        return false;
    i += hours;
    for (int part = 0; part < 2; ++part) {
        if (i >= t.size() || t[i] != u':' || DigitRun(t, i + 1) != 2)
            return false;
        i += 3;
    }
    return FractionToEnd(t, i);
}

// Splits "2024-01-02 03:04:05.123+09" into date, time (with its fraction) and zone.
struct DateParts
{
    QString Date, Time, Fraction, Zone;
};

// The common shapes read by hand, as the expressions below read them: a
// date, a time, a fraction and the rest. Text of other characters than
// printable ASCII goes the long way (false).
bool SplitPlainDate(const QString &t, DateParts &p)
{
    const qsizetype n = t.size();
    for (QChar c : t)
        if (c < u' ' || c > u'~')
            return false;
    qsizetype rest = 0;
    // \d{1,4}-\d{1,2}-\d{1,2}[ T]?
    const qsizetype year = DigitRun(t, 0);
    if (year >= 1 && year <= 4 && year < n && t[year] == u'-') {
        const qsizetype month = DigitRun(t, year + 1);
        const qsizetype monthEnd = year + 1 + month;
        if (month >= 1 && month <= 2 && monthEnd < n && t[monthEnd] == u'-') {
            const qsizetype day = std::min<qsizetype>(DigitRun(t, monthEnd + 1), 2);
            if (day >= 1) {
                rest = monthEnd + 1 + day;
                p.Date = t.left(rest);
                if (rest < n && (t[rest] == u' ' || t[rest] == u'T'))
                    ++rest;
            }
        }
    }
    // \d{1,2}:\d{2}(:\d{2})? then (\.\d+)?, blanks and the zone
    const qsizetype hour = DigitRun(t, rest);
    const qsizetype colon = rest + hour;
    if (hour < 1 || hour > 2 || colon >= n || t[colon] != u':' || DigitRun(t, colon + 1) < 2)
        return true;
    qsizetype k = colon + 3;
    const bool seconds = k < n && t[k] == u':' && DigitRun(t, k + 1) >= 2;
    if (seconds)
        k += 3;
    p.Time = t.mid(rest, k - rest);
    if (!seconds)
        p.Time += u":00"_s;
    if (k < n && t[k] == u'.') {
        const qsizetype fraction = DigitRun(t, k + 1);
        if (fraction > 0) {
            p.Fraction = t.mid(k, 1 + fraction);
            k += 1 + fraction;
        }
    }
    while (k < n && t[k] == u' ')
        ++k;
    p.Zone = t.mid(k).trimmed();
    return true;
}

DateParts SplitDate(QString t)
{
    DateParts p;
    t = t.trimmed();
    t.replace(u'/', u'-');
    if (SplitPlainDate(t, p))
        return p;
    QString rest = t;
    static const QRegularExpression dateRe(u"^(\\d{1,4}-\\d{1,2}-\\d{1,2})[ T]?"_s);
    const auto dm = dateRe.match(rest);
    if (dm.hasMatch()) {
        p.Date = dm.captured(1);
        rest = rest.mid(dm.capturedLength());
    }
    static const QRegularExpression timeRe(u"^(\\d{1,2}:\\d{2}(:\\d{2})?)(\\.\\d+)?\\s*(.*)$"_s);
    const auto tm = timeRe.match(rest);
    if (tm.hasMatch()) {
        p.Time = tm.captured(1);
        if (tm.capturedLength(2) == 0)
            p.Time += u":00"_s;
        p.Fraction = tm.captured(3);
        p.Zone = tm.captured(4).trimmed();
    }
    return p;
}

} // namespace

TkrInsertClass InsertColumnClass(TkrDatabaseType source, const QString &typeName)
{
    const QString t = UpperAscii(typeName);
    using C = TkrInsertClass;
    switch (source) {
    case dtOracle:
        if (EqualsAny(t, {u"CHAR", u"VARCHAR2", u"NCHAR", u"NVARCHAR2", u"CLOB", u"NCLOB", u"LONG"}))
            return C::String;
        if (EqualsAny(t, {u"NUMBER", u"FLOAT", u"ROWID", u"BINARY_FLOAT", u"BINARY_DOUBLE", u"INTEGER"}))
            return C::Number;
        if (ContainsAny(t, {u"DATE", u"TIMESTAMP"}))
            return C::Date;
        if (EqualsAny(t, {u"BLOB", u"RAW", u"LONG RAW"}))
            return C::Binary;
        break;
    case dtSQLServer:
    case dtSQLAzure:
        // A rowversion is written by the server alone.
        if (EqualsAny(t, {u"TIMESTAMP", u"ROWVERSION"}))
            return C::LeftOut;
        if (EqualsAny(t, {u"CHAR", u"VARCHAR", u"NCHAR", u"NVARCHAR", u"TEXT", u"NTEXT", u"XML", u"UNIQUEIDENTIFIER",
                          u"SYSNAME"}))
            return C::String;
        if (EqualsAny(t, {u"BIGINT", u"FLOAT", u"DECIMAL", u"INT", u"MONEY", u"NUMERIC", u"SMALLINT", u"SMALLMONEY",
                          u"TINYINT", u"REAL"}))
            return C::Number;
        if (ContainsAny(t, {u"DATE", u"TIME"}))
            return C::Date;
        if (t == u"BIT")
            return C::Bool;
        if (EqualsAny(t, {u"BINARY", u"VARBINARY", u"IMAGE"}))
            return C::Binary;
        break;
    case dtPostgreSQL:
        if (EqualsAny(t, {u"CHAR", u"VARCHAR2", u"NCHAR", u"NVARCHAR2", u"VARCHAR", u"NVARCHAR", u"BPCHAR", u"TEXT",
                          u"NAME", u"CITEXT", u"JSON", u"JSONB", u"UUID", u"XML"}))
            return C::String;
        if (EqualsAny(t, {u"OID", u"NUMERIC", u"DECIMAL", u"INT8", u"INT4", u"INT2", u"FLOAT4", u"FLOAT8", u"MONEY"}))
            return C::Number;
        // By the whole name: a type of the user's (an enum, a range, an array) may hold DATE or TIME in it.
        if (EqualsAny(t, {u"DATE", u"TIME", u"TIMETZ", u"TIMESTAMP", u"TIMESTAMPTZ", u"TIME WITH TIME ZONE",
                          u"TIMESTAMP WITH TIME ZONE", u"TIME WITHOUT TIME ZONE", u"TIMESTAMP WITHOUT TIME ZONE"}))
            return C::Date;
        if (t == u"BOOL")
            return C::Bool;
        if (t == u"BYTEA")
            return C::Binary;
        break;
    case dtMySQL:
        // Spatial names hold "INT" (POINT): they are no numbers. Their value
        // is the server's own bytes (the SRID, then WKB), which a server of
        // the same kind takes back; another output gets their text (below).
        if (IsMyGeometry(t))
            return C::Binary;
        // UUID and the address types are read and written as their text.
        if (ContainsAny(t, {u"CHAR", u"ENUM", u"SET", u"TEXT"}) || EqualsAny(t, {u"JSON", u"UUID", u"INET4", u"INET6"}))
            return C::String;
        // The catalogue question names a TINYINT(1) so.
        if (t == u"BOOLEAN")
            return C::Bool;
        if (ContainsAny(t, {u"INT", u"FLOAT", u"DECIMAL", u"DOUBLE"}) || IsMyBit(t) || t == u"YEAR")
            return C::Number;
        if (ContainsAny(t, {u"DATE", u"TIME", u"YEAR"}))
            return C::Date;
        if (ContainsAny(t, {u"BLOB", u"BINARY"}))
            return C::Binary;
        break;
    case dtDB2:
        if (ContainsAny(t, {u"CHAR", u"LONG", u"GRAPHIC", u"CLOB"}))
            return C::String;
        if (EqualsAny(t, {u"INTEGER", u"BIGINT", u"DECIMAL", u"DOUBLE", u"FLOAT", u"NUMERIC", u"SMALLINT", u"REAL",
                          u"DECFLOAT"}))
            return C::Number;
        if (ContainsAny(t, {u"DATE", u"TIME"}))
            return C::Date;
        if (t == u"BOOLEAN")
            return C::Bool;
        if (EqualsAny(t, {u"BLOB", u"BINARY", u"VARBINARY"}))
            return C::Binary;
        break;
    case dtHiRDB:
        if (t.contains(u"CHAR"_s))
            return C::String;
        if (EqualsAny(t, {u"INTEGER", u"SMALLFLT", u"DECIMAL", u"DOUBLE PRECISION", u"FLOAT", u"REAL", u"SMALLINT",
                          u"BIGINT"}))
            return C::Number;
        if (ContainsAny(t, {u"DATE", u"TIME"}))
            return C::Date;
        if (EqualsAny(t, {u"BINARY", u"BLOB"}))
            return C::Binary;
        break;
    case dtSymfoware:
        if (ContainsAny(t, {u"CH", u"CV", u"CN", u"NV"}))
            return C::String;
        if (EqualsAny(t, {u"IN", u"DE", u"DP", u"FL", u"RE", u"SI", u"NU"}))
            return C::Number;
        if (ContainsAny(t, {u"TM", u"DT", u"TI"}))
            return C::Date;
        if (t == u"BL")
            return C::LeftOut;
        return C::Other;
    }
    if (t == u"VIRTUAL")
        return C::LeftOut;
    return C::Other;
}

bool InsertNational(TkrDatabaseType source, TkrDatabaseType output, const QString &typeName)
{
    const QString t = UpperAscii(typeName);
    const bool toNational = output == dtOracle || IsSqlServer(output);
    switch (source) {
    case dtOracle:
        return toNational && ContainsAny(t, {u"NCHAR", u"NVARCHAR"});
    case dtSQLServer:
    case dtSQLAzure:
        return EqualsAny(t, {u"NCHAR", u"NVARCHAR", u"NTEXT"});
    case dtPostgreSQL:
        return toNational && EqualsAny(t, {u"NCHAR", u"NVARCHAR2", u"NVARCHAR"});
    case dtMySQL:
        return toNational && t == u"NVARCHAR";
    case dtDB2:
        return false;
    case dtHiRDB:
        return toNational && EqualsAny(t, {u"NCHAR", u"NVARCHAR", u"MCHAR", u"MVARCHAR"});
    case dtSymfoware:
        return (toNational || output == dtSymfoware) && EqualsAny(t, {u"CN", u"NV"});
    }
    return false;
}

bool InsertCommitRule(TkrDatabaseType source, TkrDatabaseType output)
{
    if (output == dtOracle || output == dtMySQL || output == dtDB2)
        return true;
    return source == dtMySQL && output == dtSQLServer;
}

QString InsertQuoted(const QString &text)
{
    QString t = text;
    return u'\'' + t.replace(u'\'', u"''"_s) + u'\'';
}

namespace {

// A name as a literal in a catalogue question. MariaDB/MySQL reads a back
// slash in a quoted literal as an escape unless its mode says otherwise, so
// a name goes to it in hexadecimal, which reads the same in every mode.
// PostgreSQL does too where standard_conforming_strings is off: a name with
// a back slash goes to it as an escape string, which reads the same either way.
QString CatalogueQuoted(TkrDatabaseType source, const QString &text)
{
    if (source == dtMySQL)
        return u"_utf8mb4 X'"_s + QString::fromLatin1(text.toUtf8().toHex()) + u'\'';
    if (source == dtPostgreSQL && text.contains(u'\\')) {
        QString t = text;
        return u"E'"_s + t.replace(u'\\', u"\\\\"_s).replace(u'\'', u"''"_s) + u'\'';
    }
    return InsertQuoted(text);
}

// MariaDB/MySQL: " AND column IN (the names)", so that the server reads the
// catalogue of the listed tables only, not of every table of their schemas.
QString MyTablesFilter(const QString &column, const QStringList &tables)
{
    if (tables.isEmpty())
        return {};
    QStringList quoted;
    for (const QString &t : tables)
        quoted << CatalogueQuoted(dtMySQL, t);
    return u" AND "_s + column + u" IN ("_s + quoted.join(u',') + u')';
}

bool IsTimeType(TkrDatabaseType source, const QString &t)
{
    if (source == dtSymfoware)
        return t == u"TI";
    return t == u"TIME" || t == u"TIMETZ" || t == u"TIME WITH TIME ZONE";
}

bool IsDateOnlyType(TkrDatabaseType source, const QString &t)
{
    if (source == dtSymfoware)
        return t == u"DT";
    // An Oracle DATE carries a time of day.
    return source != dtOracle && t == u"DATE";
}

// A MariaDB/MySQL zero date or one with a zero month or day ("2024-00-10"),
// which only a server of its kind reads: the year 0 is none elsewhere either.
bool HasZeroPart(QStringView date)
{
    if (date.isEmpty())
        return false;
    for (const QStringView part : date.tokenize(u'-'))
        if (std::all_of(part.begin(), part.end(), [](QChar c) { return c == u'0'; }))
            return true;
    return false;
}

// t: the column's type in upper case.
QString DateValue(TkrDatabaseType source, TkrDatabaseType output, const QString &t, const QString &text, bool *ok)
{
    // The same server reads its own text back: years past 9999, infinity.
    if (output == dtPostgreSQL && source == dtPostgreSQL)
        return InsertQuoted(text.trimmed());
    // A MariaDB/MySQL TIME runs from -838:59:59 to 838:59:59.
    if (source == dtMySQL && output == dtMySQL && t == u"TIME" && IsMyTimeText(QStringView(text).trimmed()))
        return InsertQuoted(text.trimmed());
    const DateParts p = SplitDate(text);
    if ((p.Date.isEmpty() && p.Time.isEmpty()) || (source == dtMySQL && output != dtMySQL && HasZeroPart(p.Date))) {
        *ok = false;
        return u"NULL"_s;
    }
    if (output == dtPostgreSQL) {
        // A MariaDB/MySQL TIMESTAMP is read in UTC: the offset keeps it the same instant.
        if (source == dtMySQL && t == u"TIMESTAMP")
            return InsertQuoted(text.trimmed() + u"+00"_s);
        return InsertQuoted(text.trimmed());
    }
    QString wholeDate = p.Date;
    if (!p.Time.isEmpty())
        wholeDate += (wholeDate.isEmpty() ? QString() : u" "_s) + p.Time;
    // Fractions of a second are kept where the output can hold them; zeros
    // at the end say nothing and are dropped.
    QString fraction = p.Fraction;
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (fraction == u".")
        fraction.clear();
    // A date before the common era has no literal outside PostgreSQL.
    if (output != dtPostgreSQL && text.trimmed().endsWith(u" BC"_s, Qt::CaseInsensitive)) {
        *ok = false;
        return u"NULL"_s;
    }
    switch (output) {
    case dtOracle: {
        QString d = wholeDate;
        d.replace(u'-', u'/');
        // A time of day alone: the mask of the whole date would read its hours as a year.
        if (p.Date.isEmpty())
            return fraction.isEmpty() ? u"TO_DATE("_s + InsertQuoted(d) + u",'hh24:mi:ss')"_s
                                      : u"TO_TIMESTAMP("_s + InsertQuoted(d + fraction) + u",'hh24:mi:ss.ff')"_s;
        if (!fraction.isEmpty())
            return u"TO_TIMESTAMP("_s + InsertQuoted(d + fraction) + u",'yyyy/mm/dd hh24:mi:ss.ff')"_s;
        return u"TO_DATE("_s + InsertQuoted(d) + u",'yyyy/mm/dd hh24:mi:ss')"_s;
    }
    case dtSQLServer:
    case dtSQLAzure: {
        // VarChar(19) holds a date and time to the second; a fraction widens it.
        const QString d = wholeDate + fraction;
        return u"Convert(VarChar("_s + QString::number(std::max<qsizetype>(19, d.size())) + u"),"_s +
               InsertQuoted(d) + (fraction.isEmpty() ? u",20)"_s : u",21)"_s);
    }
    case dtPostgreSQL:
        break; // above
    case dtMySQL:
        // MySQL keeps no zone: the text is the source session's local time.
        return InsertQuoted(wholeDate + p.Fraction);
    case dtDB2: {
        QString d = text.trimmed();
        return InsertQuoted(d.replace(u'/', u'-'));
    }
    case dtHiRDB:
        if (IsTimeType(source, t))
            return InsertQuoted(p.Time);
        if (IsDateOnlyType(source, t) && (source == dtHiRDB || source == dtSymfoware))
            return InsertQuoted(p.Date);
        return InsertQuoted(p.Date + u' ' + (p.Time.isEmpty() ? u"00:00:00"_s : p.Time));
    case dtSymfoware: {
        QString keyword;
        switch (source) {
        case dtOracle:
            keyword = t == u"DATE" ? u"DATE"_s : u"TIMESTAMP"_s;
            break;
        case dtSQLServer:
        case dtSQLAzure:
        case dtPostgreSQL:
            keyword = IsTimeType(source, t) ? u"TIME"_s : u"DATE"_s;
            break;
        case dtSymfoware:
            keyword = t == u"TI" ? u"TIME"_s : t == u"DT" ? u"DATE"_s : u"TIMESTAMP"_s;
            break;
        default:
            keyword = t == u"DATE" ? u"DATE"_s : t == u"TIME" ? u"TIME"_s : u"TIMESTAMP"_s;
            break;
        }
        QString d = text.trimmed();
        return keyword + InsertQuoted(d.replace(u'/', u'-'));
    }
    }
    return InsertQuoted(text);
}

} // namespace

namespace {

// What the values of one column need, worked out once per table instead of
// once per value.
struct ValuePlan
{
    TkrDatabaseType Source = dtPostgreSQL;
    TkrDatabaseType Output = dtPostgreSQL;
    TkrInsertClass Class = TkrInsertClass::Other;
    bool National = false;
    bool Float = false;  // a float type, whose negative zero is a value of its own
    bool MyTime = false; // a MariaDB/MySQL TIME into the same kind of server
    // A MariaDB/MySQL ENUM without the member '', whose error value '' its own
    // output (strict) refuses.
    bool NoEmpty = false;
    // A MariaDB/MySQL TINYINT(1) into PostgreSQL: its number quoted, which a
    // smallint and a boolean column both read (2 and -1 stay numbers).
    bool QuotedDigits = false;
    int BitWidth = 0; // a MariaDB/MySQL BIT(n) into PostgreSQL: n, its value a bit string of that width
    QString Type; // upper case, trimmed
};

ValuePlan PlanValues(TkrDatabaseType source, TkrDatabaseType output, const QString &type)
{
    ValuePlan plan;
    plan.Source = source;
    plan.Output = output;
    plan.Class = InsertColumnClass(source, type);
    // A spatial value for another kind of server: its WKT, which InsertSelectList asks for.
    if (source == dtMySQL && output != dtMySQL && IsMyGeometry(UpperAscii(type)))
        plan.Class = TkrInsertClass::String;
    plan.National = plan.Class == TkrInsertClass::String && InsertNational(source, output, type);
    plan.Type = UpperAscii(type);
    plan.Float = ContainsAny(plan.Type, {u"FLOAT", u"DOUBLE", u"REAL"});
    plan.MyTime = source == dtMySQL && output == dtMySQL && plan.Type == u"TIME";
    plan.QuotedDigits = source == dtMySQL && output == dtPostgreSQL && plan.Class == TkrInsertClass::Bool;
    if (source == dtMySQL && output == dtPostgreSQL && IsMyBit(plan.Type))
        plan.BitWidth = std::max(1, int(QStringView(plan.Type).mid(4).chopped(plan.Type.endsWith(u')') ? 1 : 0).toInt()));
    return plan;
}

// The text of the line being made, in UTF-16 or (for a UTF-8 file) in its
// bytes, whose appends inline, so that a value costs its characters and not
// a call per piece.
template <typename Char>
class TRowBuf
{
public:
    using View = std::conditional_t<std::is_same_v<Char, char16_t>, QStringView, QByteArrayView>;
    void clear() { m_size = 0; }
    View view() const { return View(m_data.get(), m_size); }
    Q_ALWAYS_INLINE TRowBuf &operator+=(Char c)
    {
        *grow(1) = c;
        return *this;
    }
    TRowBuf &operator+=(QChar c)
        requires std::is_same_v<Char, char16_t>
    {
        return *this += c.unicode();
    }
    Q_ALWAYS_INLINE TRowBuf &operator+=(View t)
    {
        if constexpr (std::is_same_v<Char, char16_t>)
            std::copy_n(t.utf16(), t.size(), grow(t.size()));
        else
            std::copy_n(t.data(), t.size(), grow(t.size()));
        return *this;
    }
    TRowBuf &operator+=(const QString &t)
        requires std::is_same_v<Char, char16_t>
    {
        return *this += QStringView(t);
    }
    qsizetype size() const { return m_size; }
    // Drops what follows the first n characters.
    void truncate(qsizetype n) { m_size = std::min(n, m_size); }
    // n characters appended, to be written through the pointer.
    Q_ALWAYS_INLINE Char *grow(qsizetype n)
    {
        if (m_size + n > m_capacity)
            Reserve(m_size + n);
        Char *at = m_data.get() + m_size;
        m_size += n;
        return at;
    }

private:
    Q_DECL_COLD_FUNCTION void Reserve(qsizetype n)
    {
        const qsizetype capacity = std::max({n, 2 * m_capacity, qsizetype(256)});
        auto data = std::make_unique_for_overwrite<Char[]>(size_t(capacity));
        std::copy_n(m_data.get(), m_size, data.get());
        m_data = std::move(data);
        m_capacity = capacity;
    }
    std::unique_ptr<Char[]> m_data;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};
using TRowText = TRowBuf<char16_t>;
using TRowBytes = TRowBuf<char>;

// ASCII text appended to either kind of line.
template <typename Char>
void AppendAscii(TRowBuf<Char> &out, std::string_view text)
{
    std::copy(text.begin(), text.end(), out.grow(qsizetype(text.size())));
}

// text in single quotes, for a text known to need no escape.
void AppendPlainQuoted(TRowText &out, QStringView text)
{
    char16_t *d = out.grow(text.size() + 2);
    *d++ = u'\'';
    d = std::copy_n(text.utf16(), text.size(), d);
    *d = u'\'';
}

// The bytes as upper-case hex digits, appended.
template <typename Char>
void AppendHex(TRowBuf<Char> &out, QByteArrayView bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    Char *d = out.grow(2 * bytes.size());
    for (const char b : bytes) {
        *d++ = digits[uchar(b) >> 4];
        *d++ = digits[uchar(b) & 15];
    }
}

// text as a literal of the output, appended: quotes doubled. MySQL reads a
// backslash in a literal as an escape unless the server's mode says
// otherwise, and its command-line client drops a carriage return before a
// line feed: a text holding either (or a NUL) goes as the hex of its UTF-8
// bytes, which every mode reads alike. PostgreSQL holds no NUL in a text:
// false, with nothing appended.
bool AppendQuoted(TRowText &out, QStringView text, TkrDatabaseType output)
{
    // One look at the text decides the literal's form and its length.
    const char16_t *const begin = text.utf16();
    const char16_t *const end = begin + text.size();
    qsizetype quotes = 0;
    if (output == dtMySQL) {
        for (const char16_t *p = begin; p != end; ++p) {
            const char16_t c = *p;
            if (c > u'\\')
                continue;
            if (c == u'\\' || c == u'\r' || c == 0) {
                out += u"_utf8mb4 X'"_s;
                AppendHex(out, text.toUtf8());
                out += u'\'';
                return true;
            }
            quotes += c == u'\'';
        }
    } else {
        if (output == dtPostgreSQL && text.contains(QChar(0)))
            return false;
        quotes = text.count(u'\'');
    }
    char16_t *d = out.grow(text.size() + quotes + 2);
    *d++ = u'\'';
    if (quotes == 0) {
        d = std::copy(begin, end, d);
    } else {
        for (const char16_t *p = begin; p != end; ++p) {
            *d++ = *p;
            if (*p == u'\'')
                *d++ = u'\'';
        }
    }
    *d = u'\'';
    return true;
}

// The text's literal, or NULL and false where the output holds no such text.
bool AppendQuotedOrNull(TRowText &out, QStringView text, TkrDatabaseType output)
{
    if (AppendQuoted(out, text, output))
        return true;
    out += u"NULL"_s;
    return false;
}

// Bytes as the output's hex literal.
template <typename Char>
void AppendBinary(TRowBuf<Char> &out, TkrDatabaseType output, QByteArrayView bytes)
{
    switch (output) {
    case dtPostgreSQL:
        AppendAscii(out, "'\\x");
        AppendHex(out, bytes);
        out += Char('\'');
        break;
    case dtSQLServer:
    case dtSQLAzure:
        AppendAscii(out, "0x");
        AppendHex(out, bytes);
        break;
    case dtOracle:
        AppendAscii(out, "HEXTORAW('");
        AppendHex(out, bytes);
        AppendAscii(out, "')");
        break;
    case dtDB2:
        AppendAscii(out, "BX'");
        AppendHex(out, bytes);
        out += Char('\'');
        break;
    default:
        AppendAscii(out, "X'");
        AppendHex(out, bytes);
        out += Char('\'');
        break;
    }
}

// A value of one of the integer kinds the drivers hand over, as sign and
// magnitude; false for any other kind.
bool IntegerOf(const QVariant &v, bool &negative, qulonglong &magnitude)
{
    qlonglong s = 0;
    const void *p = v.constData();
    switch (v.metaType().id()) {
    case QMetaType::Short:
        s = *static_cast<const short *>(p);
        break;
    case QMetaType::Int:
        s = *static_cast<const int *>(p);
        break;
    case QMetaType::LongLong:
        s = *static_cast<const qlonglong *>(p);
        break;
    case QMetaType::UShort:
        negative = false;
        magnitude = *static_cast<const ushort *>(p);
        return true;
    case QMetaType::UInt:
        negative = false;
        magnitude = *static_cast<const uint *>(p);
        return true;
    case QMetaType::ULongLong:
        negative = false;
        magnitude = *static_cast<const qulonglong *>(p);
        return true;
    default:
        return false;
    }
    negative = s < 0;
    magnitude = negative ? 0 - qulonglong(s) : qulonglong(s);
    return true;
}

// The digits of an integer, as QString::number writes them.
void AppendDigits(TRowText &out, bool negative, qulonglong magnitude)
{
    char16_t buffer[24];
    char16_t *const end = buffer + std::size(buffer);
    char16_t *d = end;
    do {
        *--d = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        *--d = u'-';
    out += QStringView(d, end - d);
}

// hh:mm:ss with a fraction or none, from at to the end of t.
bool IsPlainTimeText(QStringView t, qsizetype at)
{
    const auto two = [&t](qsizetype k) { return DigitRun(t, k) == 2; };
    const auto colon = [&t](qsizetype k) { return k < t.size() && t[k] == u':'; };
    if (!two(at) || !colon(at + 2) || !two(at + 3) || !colon(at + 5) || !two(at + 6))
        return false;
    return FractionToEnd(t, at + 8);
}

// The shapes a MariaDB/MySQL server writes its dates and times in, which
// SplitDate and the literal of the same kind of server give back unchanged:
// yyyy-mm-dd, hh:mm:ss[.f], or both with one blank between.
bool IsPlainDateText(QStringView t)
{
    const bool date = t.size() >= 10 && DigitRun(t, 0) == 4 && t[4] == u'-' && DigitRun(t, 5) == 2 &&
                      t[7] == u'-' && DigitRun(t, 8) == 2;
    if (!date)
        return IsPlainTimeText(t, 0);
    return t.size() == 10 || (t[10] == u' ' && IsPlainTimeText(t, 11));
}

// UTF-8 bytes as UTF-16 from d on; the end written. Most fields are ASCII,
// which widens as it is.
char16_t *WidenUtf8(char16_t *d, QByteArrayView bytes, QStringDecoder &utf8)
{
    unsigned char high = 0;
    for (const char c : bytes)
        high |= uchar(c);
    if (high < 0x80)
        return std::transform(bytes.begin(), bytes.end(), d, [](char c) { return char16_t(uchar(c)); });
    return reinterpret_cast<char16_t *>(utf8.appendToBuffer(reinterpret_cast<QChar *>(d), bytes));
}

// A field's UTF-8 text as UTF-16, as the stream makes its values
// (krUtf8Value: every leading U+FEFF is kept); the view holds until the next field.
class TFieldText
{
public:
    QStringView Decode(QByteArrayView bytes)
    {
        if (qsizetype(m_buffer.size()) < bytes.size() + 1)
            m_buffer.resize(size_t(bytes.size() + 1)); // never a null view: an empty text is no NULL
        return QStringView(m_buffer.data(), WidenUtf8(m_buffer.data(), bytes, m_utf8));
    }

private:
    // A text that starts with a byte order mark keeps it: it is the value's own character.
    QStringDecoder m_utf8{QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom};
    std::vector<char16_t> m_buffer; // a UTF-8 byte makes one UTF-16 unit at most
};

// A field of PostgreSQL's COPY text as UTF-16, its escapes taken out; the
// view holds until the next field.
class TCopyText
{
public:
    QStringView Decode(const char *field, int size)
    {
        if (!std::memchr(field, '\\', size_t(size)))
            return m_text.Decode(QByteArrayView(field, size));
        m_unescaped = krPgCopyUnescape(field, size);
        return m_text.Decode(m_unescaped);
    }

private:
    TFieldText m_text;
    QByteArray m_unescaped;
};

// An integer's text as the digits of its value are written: no sign but a
// minus, no leading zero (ZEROFILL and YEAR write some).
bool IsPlainIntegerText(const char *data, qsizetype size)
{
    qsizetype at = size > 0 && data[0] == '-' ? 1 : 0;
    if (at == size || (data[at] == '0' && size - at > 1) || (at == 1 && data[at] == '0'))
        return false;
    for (; at < size; ++at)
        if (data[at] < '0' || data[at] > '9')
            return false;
    return true;
}

// Appends one value given as its text, as the drivers hand text over; false
// when it cannot be written, "NULL" being appended then.
bool AppendText(TRowText &out, const ValuePlan &plan, QStringView text)
{
    const TkrDatabaseType output = plan.Output;
    switch (plan.Class) {
    case TkrInsertClass::String:
        if (plan.NoEmpty && text.isEmpty())
            break;
        if (plan.National)
            out += u'N';
        return AppendQuotedOrNull(out, text, output);
    case TkrInsertClass::Number: {
        const QStringView t = text.trimmed();
        if (plan.BitWidth > 0) {
            bool ok = false;
            const qulonglong n = t.toULongLong(&ok);
            if (!ok)
                break;
            QString bits = QString::number(n, 2);
            if (bits.size() < plan.BitWidth)
                bits.prepend(QString(plan.BitWidth - bits.size(), u'0'));
            out += u"B'"_s;
            out += bits;
            out += u'\'';
            return true;
        }
        // A float's negative zero: a bare "-0" is the integer 0 negated, and
        // only PostgreSQL keeps it (from a quoted literal).
        if (t.startsWith(u'-') && plan.Float && LooksNumeric(t) && t.toDouble() == 0 && std::signbit(t.toDouble())) {
            if (output != dtPostgreSQL)
                break;
            return AppendQuotedOrNull(out, t, output);
        }
        if (LooksNumeric(t)) {
            out += t;
            return true;
        }
        // NaN and the infinities: only PostgreSQL reads them back, from a literal.
        if (output == dtPostgreSQL && (t == u"NaN" || t == u"Infinity" || t == u"-Infinity")) {
            AppendQuoted(out, t, output);
            return true;
        }
        break;
    }
    case TkrInsertClass::Date: {
        // A server of the output's own kind reads its own text back as it is.
        if (plan.Source == output && (output == dtPostgreSQL || output == dtMySQL)) {
            const QStringView t = text.trimmed();
            if (output == dtPostgreSQL)
                return AppendQuotedOrNull(out, t, output);
            // Digits and separators alone: nothing to escape.
            if (plan.MyTime ? IsMyTimeText(t) : IsPlainDateText(t)) {
                AppendPlainQuoted(out, t);
                return true;
            }
        }
        bool good = true;
        out += DateValue(plan.Source, output, plan.Type, text.toString(), &good);
        return good;
    }
    case TkrInsertClass::Bool: {
        if (plan.QuotedDigits && LooksNumeric(text.trimmed())) {
            AppendPlainQuoted(out, text.trimmed());
            return true;
        }
        const QString t = text.trimmed().toString().toLower();
        bool b = false;
        if (EqualsAny(t, {u"t", u"true", u"1", u"y", u"yes", u"on"}))
            b = true;
        else if (EqualsAny(t, {u"f", u"false", u"0", u"n", u"no", u"off"}))
            b = false;
        else if (output != dtPostgreSQL && LooksNumeric(t)) {
            out += t; // a TINYINT(1) holding another number keeps it where the output allows
            return true;
        } else
            break;
        if (output == dtPostgreSQL)
            out += b ? u"TRUE"_s : u"FALSE"_s;
        else
            out += b ? u'1' : u'0';
        return true;
    }
    case TkrInsertClass::Binary:
        AppendBinary(out, output, text.toUtf8());
        return true;
    case TkrInsertClass::LeftOut:
    case TkrInsertClass::Other:
        // A type of no class: the source's own text carries it back into the same type.
        if (plan.Source == output && output == dtPostgreSQL)
            return AppendQuotedOrNull(out, text, output);
        // A PostgreSQL bit string as a MySQL bit literal.
        if (plan.Source == dtPostgreSQL && output == dtMySQL && (plan.Type == u"BIT" || plan.Type == u"VARBIT")) {
            static const QRegularExpression bits(u"^[01]*$"_s);
            if (bits.match(text.toString()).hasMatch()) {
                out += u"b'"_s;
                out += text;
                out += u'\'';
                return true;
            }
        }
        break;
    }
    out += u"NULL"_s;
    return false;
}

// Appends one value; false when it cannot be written, "NULL" being appended then.
bool AppendValue(TRowText &out, const ValuePlan &plan, const QVariant &value)
{
    if (value.isNull() || !value.isValid()) {
        out += u"NULL"_s;
        return true;
    }
    if (value.metaType().id() == QMetaType::QString)
        return AppendText(out, plan, *static_cast<const QString *>(value.constData()));
    bool negative = false;
    qulonglong magnitude = 0;
    switch (plan.Class) {
    case TkrInsertClass::String:
        return AppendText(out, plan, value.toString());
    case TkrInsertClass::Number:
        if (plan.BitWidth == 0 && IntegerOf(value, negative, magnitude)) {
            AppendDigits(out, negative, magnitude);
            return true;
        }
        return AppendText(out, plan, PlainText(value));
    case TkrInsertClass::Date:
        return AppendText(out, plan, PlainText(value));
    case TkrInsertClass::Bool:
        if (plan.QuotedDigits) {
            if (value.metaType().id() == QMetaType::Bool) {
                out += value.toBool() ? u"'1'"_s : u"'0'"_s;
                return true;
            }
            return AppendText(out, plan, value.toString());
        }
        if (value.metaType().id() == QMetaType::Bool) {
            const bool b = value.toBool();
            if (plan.Output == dtPostgreSQL)
                out += b ? u"TRUE"_s : u"FALSE"_s;
            else
                out += b ? u'1' : u'0';
            return true;
        }
        if (IntegerOf(value, negative, magnitude)) {
            if (negative || magnitude > 1) {
                if (plan.Output == dtPostgreSQL) {
                    out += u"NULL"_s;
                    return false;
                }
                AppendDigits(out, negative, magnitude); // a TINYINT(1) holding another number keeps it
                return true;
            }
            out += plan.Output == dtPostgreSQL ? (magnitude == 1 ? u"TRUE"_s : u"FALSE"_s)
                                               : (magnitude == 1 ? u"1"_s : u"0"_s);
            return true;
        }
        return AppendText(out, plan, value.toString());
    case TkrInsertClass::Binary:
        AppendBinary(out, plan.Output, value.toByteArray());
        return true;
    case TkrInsertClass::LeftOut:
    case TkrInsertClass::Other:
        return AppendText(out, plan, value.toString());
    }
    out += u"NULL"_s;
    return false;
}

// How a column's values are made from a MariaDB/MySQL stream's bytes.
enum class MyRawKind {
    Value,  // through the value the stream makes
    Text,   // its text, decoded
    Digits, // an integer's digits
    Flag,   // a BOOLEAN's 0 or 1
    Bytes,  // a binary value's bytes
};

MyRawKind MyRawKindOf(int metaType, TkrInsertClass k)
{
    switch (metaType) {
    case QMetaType::QString:
    case QMetaType::QDate: // plain dates and decimals: the server's text is what their casts give
    case QMetaType::QDateTime:
    case QMetaType::Double:
        return MyRawKind::Text;
    case QMetaType::QByteArray:
        return k == TkrInsertClass::Binary ? MyRawKind::Bytes : MyRawKind::Value;
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return k == TkrInsertClass::Number ? MyRawKind::Digits
               : k == TkrInsertClass::Bool ? MyRawKind::Flag
                                           : MyRawKind::Value;
    default:
        return MyRawKind::Value;
    }
}

// Appends a field that is not NULL as AppendValue appends the value the
// stream makes of it; a text out of the common shape goes through that value.
bool AppendMyRaw(TRowText &out, const ValuePlan &plan, MyRawKind kind, const char *data, qsizetype size,
                 TFieldText &text, const TkrRowReader &reader, int index)
{
    switch (kind) {
    case MyRawKind::Text:
        return AppendText(out, plan, text.Decode(QByteArrayView(data, size)));
    case MyRawKind::Digits:
        if (!IsPlainIntegerText(data, size))
            break;
        std::transform(data, data + size, out.grow(size), [](char c) { return char16_t(c); });
        return true;
    case MyRawKind::Flag:
        if (size != 1 || (data[0] != '0' && data[0] != '1') || plan.QuotedDigits)
            break;
        if (plan.Output == dtPostgreSQL)
            out += data[0] == '1' ? u"TRUE"_s : u"FALSE"_s;
        else
            out += char16_t(data[0]);
        return true;
    case MyRawKind::Bytes:
        AppendBinary(out, plan.Output, QByteArrayView(data, size));
        return true;
    case MyRawKind::Value:
        break;
    }
    return AppendValue(out, plan, reader.Value(index));
}

// UTF-16 text appended to a UTF-8 line as the file's encoder writes it.
void AppendUtf8(TRowBytes &out, QStringView text)
{
    const char16_t *const begin = text.utf16();
    const char16_t *const end = begin + text.size();
    if (std::all_of(begin, end, [](char16_t c) { return c < 0x80; })) {
        std::transform(begin, end, out.grow(text.size()), [](char16_t c) { return char(c); });
        return;
    }
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype at = out.size();
    char *d = out.grow(utf8.requiredSpace(text.size()));
    out.truncate(at + (utf8.appendToBuffer(d, text) - d));
}

// The literal AppendQuoted makes of the text these UTF-8 bytes hold, appended
// to a UTF-8 line (after an "N" where national): its bytes are the
// characters' own. False, with nothing appended, for bytes that are no
// well-formed UTF-8 (the decoder puts U+FFFD in) or a text the output holds no
// literal of.
bool AppendQuotedUtf8(TRowBytes &out, QByteArrayView text, TkrDatabaseType output, bool national)
{
    // One pass of byte flags without branches, which the compiler makes wide.
    uchar high = 0, quote = 0, escaped = 0, nul = 0;
    for (const char ch : text) {
        const uchar c = uchar(ch);
        high |= c;
        quote |= c == '\'';
        escaped |= (c == '\\') | (c == '\r');
        nul |= c == 0;
    }
    if ((nul && output == dtPostgreSQL) || (high >= 0x80 && !text.isValidUtf8()))
        return false;
    const qsizetype quotes = quote ? std::count(text.begin(), text.end(), '\'') : 0;
    if (national)
        out += 'N';
    if (output == dtMySQL && (escaped || nul)) {
        AppendAscii(out, "_utf8mb4 X'");
        AppendHex(out, text);
        out += '\'';
        return true;
    }
    char *d = out.grow(text.size() + quotes + 2);
    *d++ = '\'';
    if (quotes == 0) {
        d = std::copy(text.begin(), text.end(), d);
    } else {
        for (const char c : text) {
            *d++ = c;
            if (c == '\'')
                *d++ = '\'';
        }
    }
    *d = '\'';
    return true;
}

// Short ASCII text with no blank at either end (the shapes of numbers, dates
// and times as servers write them), widened for the checks of such text.
class TPlainAscii
{
public:
    bool Widen(QByteArrayView bytes)
    {
        if (bytes.isEmpty() || bytes.size() > qsizetype(std::size(m_buffer)) || uchar(bytes.front()) <= ' ' ||
            uchar(bytes.back()) <= ' ')
            return false;
        uchar high = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            high |= uchar(bytes[i]);
            m_buffer[i] = char16_t(uchar(bytes[i]));
        }
        m_size = bytes.size();
        return high < 0x80;
    }
    QStringView view() const { return QStringView(m_buffer, m_size); }

private:
    char16_t m_buffer[64];
    qsizetype m_size = 0;
};

// A field that is not NULL, from its UTF-8 bytes (the server's text, or the
// value's bytes for MyRawKind::Bytes) straight into a UTF-8 line, where its
// literal is made of those bytes as AppendMyRaw and AppendText make it.
// False, with nothing appended, where the value needs their way.
bool AppendUtf8Field(TRowBytes &out, const ValuePlan &plan, MyRawKind kind, QByteArrayView bytes)
{
    const TkrDatabaseType output = plan.Output;
    switch (kind) {
    case MyRawKind::Digits:
        if (!IsPlainIntegerText(bytes.data(), bytes.size()))
            return false;
        out += bytes;
        return true;
    case MyRawKind::Flag:
        if (bytes.size() != 1 || (bytes[0] != '0' && bytes[0] != '1') || plan.QuotedDigits)
            return false;
        if (output == dtPostgreSQL)
            AppendAscii(out, bytes[0] == '1' ? "TRUE" : "FALSE");
        else
            out += bytes[0];
        return true;
    case MyRawKind::Bytes:
        AppendBinary(out, output, bytes);
        return true;
    case MyRawKind::Value:
        return false;
    case MyRawKind::Text:
        break;
    }
    TPlainAscii plain;
    switch (plan.Class) {
    case TkrInsertClass::String:
        return !(plan.NoEmpty && bytes.isEmpty()) && AppendQuotedUtf8(out, bytes, output, plan.National);
    case TkrInsertClass::Number:
        // A float's minus may be a negative zero's, and bits are written anew: their way.
        if (plan.BitWidth > 0 || !plain.Widen(bytes) || (plan.Float && bytes.front() == '-') ||
            !LooksNumeric(plain.view()))
            return false;
        out += bytes;
        return true;
    case TkrInsertClass::Date:
        if (plan.Source != output || !plain.Widen(bytes))
            return false;
        if (output == dtPostgreSQL)
            return AppendQuotedUtf8(out, bytes, output, false);
        if (output != dtMySQL || !(plan.MyTime ? IsMyTimeText(plain.view()) : IsPlainDateText(plain.view())))
            return false;
        out += '\'';
        out += bytes;
        out += '\'';
        return true;
    case TkrInsertClass::LeftOut:
    case TkrInsertClass::Other:
        return plan.Source == output && output == dtPostgreSQL && AppendQuotedUtf8(out, bytes, output, false);
    case TkrInsertClass::Bool:
    case TkrInsertClass::Binary:
        break;
    }
    return false;
}

} // namespace

QString InsertValue(TkrDatabaseType source, TkrDatabaseType output, const TkrInsertColumn &column,
                    const QVariant &value, bool *ok)
{
    TRowText text;
    const bool good = AppendValue(text, PlanValues(source, output, column.Type), value);
    if (ok)
        *ok = good;
    return text.view().toString();
}

QString InsertLine(const QString &table, const QStringList &names, const QStringList &values)
{
    return u"INSERT INTO "_s + table + u" ("_s + names.join(u',') + u") VALUES("_s + values.join(u',') + u")"_s;
}

QString InsertColumnsSql(TkrDatabaseType source)
{
    switch (source) {
    case dtOracle:
        return u"SELECT COLUMN_NAME, CASE WHEN VIRTUAL_COLUMN = 'YES' THEN 'VIRTUAL' ELSE DATA_TYPE END DATA_TYPE, "
               u"0 IsIdentity FROM ALL_TAB_COLS WHERE OWNER = ? AND TABLE_NAME = ? AND HIDDEN_COLUMN = 'NO' "
               u"ORDER BY COLUMN_ID"_s;
    case dtSQLServer:
    case dtSQLAzure:
        return u"SELECT c.name COLUMN_NAME, CASE WHEN c.is_computed = 1 THEN 'VIRTUAL' ELSE t.name END DATA_TYPE, "
               u"c.is_identity IsIdentity FROM sys.columns c INNER JOIN sys.types t ON t.user_type_id = "
               u"c.user_type_id WHERE c.object_id = OBJECT_ID(QUOTENAME(?) + '.' + QUOTENAME(?)) "
               u"ORDER BY c.column_id"_s;
    case dtPostgreSQL:
        // A domain's values are those of its base type (through domains over domains);
        // an enum's are its labels, text (a MariaDB/MySQL ENUM takes a number for an index).
        return u"select a.attname, coalesce((with recursive b as (select t.typname, t.typtype, t.typbasetype "
               u"from pg_type t where t.oid = a.atttypid union all select t.typname, t.typtype, t.typbasetype "
               u"from pg_type t join b on t.oid = b.typbasetype where b.typtype = 'd') select case when "
               u"b.typtype = 'e' then 'text'::name else b.typname end from b "
               u"where b.typtype <> 'd'), p.typname), 0 from pg_attribute a inner join pg_class c on c.oid = "
               u"a.attrelid inner join pg_namespace n on n.oid = c.relnamespace left outer join pg_type p on "
               u"p.oid = a.atttypid where n.nspname = ? and c.relname = ? and a.attnum > 0 and a.attisdropped "
               u"= false order by a.attnum"_s;
    case dtMySQL:
        return u"SELECT COLUMN_NAME, CASE WHEN EXTRA LIKE '%GENERATED%' THEN 'VIRTUAL' WHEN COLUMN_TYPE = "
               u"'tinyint(1)' THEN 'BOOLEAN' WHEN DATA_TYPE = 'bit' THEN COLUMN_TYPE ELSE DATA_TYPE END, 0 "
               u"FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? "
               u"ORDER BY ORDINAL_POSITION"_s;
    case dtDB2:
        return u"SELECT COLNAME, TYPENAME, 0 FROM SYSCAT.COLUMNS WHERE TABSCHEMA = ? AND TABNAME = ? "
               u"ORDER BY COLNO"_s;
    case dtHiRDB:
        return u"SELECT COLUMN_NAME, RTRIM(DATA_TYPE) DATA_TYPE, 0 FROM MASTER.SQL_COLUMNS "
               u"WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? ORDER BY COLUMN_ID WITHOUT LOCK"_s;
    case dtSymfoware:
        return u"SELECT TRIM(A.COLUMN_NAME), A.DATA_TYPE, 0 FROM RDBII_SYSTEM.RDBII_COLUMN A "
               u"INNER JOIN RDBII_SYSTEM.RDBII_TABLE T ON T.DB_CODE = A.DB_CODE AND T.SCHEMA_CODE = "
               u"A.SCHEMA_CODE AND T.TABLE_CODE = A.TABLE_CODE WHERE TRIM(T.SCHEMA_NAME) = ? AND "
               u"TRIM(T.TABLE_NAME) = ? ORDER BY A.COLUMN_CODE WITH OPTION LOCK_MODE(NO LOCK)"_s;
    }
    return {};
}

QString InsertSelectList(TkrDatabaseType source, const QList<TkrInsertColumn> &columns, TkrDatabaseType output,
                         bool serverText)
{
    QStringList items;
    for (const TkrInsertColumn &c : columns) {
        const QString q = TkrRowReader::QuoteName(source, c.Name);
        const TkrInsertClass k = InsertColumnClass(source, c.Type);
        QString item = q;
        if (source == dtPostgreSQL) {
            // The server's text: floats shortest and exact, dates with their zone and microseconds.
            if (output != dtPostgreSQL && UpperAscii(c.Type) == u"TIMETZ")
                item = u"("_s + q + u" AT TIME ZONE 'UTC')::text"_s;
            // money's text follows the server's lc_monetary ("$1,234.56"); its number does not.
            else if (UpperAscii(c.Type) == u"MONEY")
                item = q + u"::numeric::text"_s;
            // A real's shortest text a MariaDB/MySQL reads as a double, the largest
            // real as more than a FLOAT holds: its exact value reads as itself.
            else if (output == dtMySQL && UpperAscii(c.Type) == u"FLOAT4")
                item = q + u"::float8::text"_s;
            else if (k == TkrInsertClass::Number || k == TkrInsertClass::Date || k == TkrInsertClass::Other)
                item = q + u"::text"_s;
        } else if (source == dtMySQL) {
            // Integers stay plain, so that the reader pages by a key of them; a cast
            // gets a name of its own, never the column's (ORDER BY would take the text).
            const QString alias = u" AS kr_c"_s + QString::number(items.size());
            // Another kind of server reads a spatial value from its text, with
            // the SRID in front where it has one (as PostGIS reads it).
            if (output != dtMySQL && IsMyGeometry(UpperAscii(c.Type)))
                item = u"CONCAT(IF(ST_SRID("_s + q + u") = 0, '', CONCAT('SRID=', ST_SRID("_s + q +
                       u"), ';')), ST_AsText("_s + q + u"))"_s + alias;
            else if (IsMyBit(UpperAscii(c.Type)))
                item = u"CAST("_s + q + u" + 0 AS CHAR)"_s + alias;
            // A FLOAT's own text has six digits; as a double it is whole.
            else if (UpperAscii(c.Type) == u"FLOAT")
                item = u"CAST("_s + q + u" + 0e0 AS CHAR)"_s + alias;
            // The server writes these as the cast would (a DOUBLE shortest and whole, its
            // digits and zero fill kept), and a cast costs it more than the rest of the row.
            else if (serverText &&
                     EqualsAny(UpperAscii(c.Type), {u"DECIMAL", u"NUMERIC", u"DOUBLE", u"REAL", u"DATE",
                                                    u"DATETIME", u"TIMESTAMP", u"TIME"}))
                item = q;
            else if ((k == TkrInsertClass::Number && !UpperAscii(c.Type).contains(u"INT"_s)) ||
                     k == TkrInsertClass::Date)
                item = u"CAST("_s + q + u" AS CHAR)"_s + alias;
        }
        items << item;
    }
    return items.join(u", "_s);
}

QString InsertTableListSql(TkrDatabaseType source, bool allOwners, const QStringList &owners, int version)
{
    QStringList quoted;
    for (const QString &o : owners)
        quoted << CatalogueQuoted(source, o);
    const QString list = quoted.isEmpty() ? u"''"_s : quoted.join(u',');
    const bool filter = !allOwners;
    switch (source) {
    case dtOracle:
        return u"SELECT A.OBJECT_NAME, A.OWNER, A.OBJECT_TYPE, B.COMMENTS\nFROM ALL_OBJECTS A, ALL_TAB_COMMENTS B\n"
               u"WHERE A.OWNER = B.OWNER AND A.OBJECT_NAME = B.TABLE_NAME"_s +
               (version > 99999 ? u"\nAND A.OBJECT_ID NOT IN (SELECT PURGE_OBJECT FROM USER_RECYCLEBIN)"_s : QString()) +
               u"\n AND A.OBJECT_TYPE IN ('TABLE')"_s + (filter ? u"\n AND A.OWNER IN ("_s + list + u')' : QString());
    case dtSQLServer:
    case dtSQLAzure: {
        const QString fn = version < 9 ? u"user_name(uid)"_s : u"schema_name(uid)"_s;
        return u"select name, "_s + fn + u", xtype, ' ' from sysobjects\n where xtype in ('U')"_s +
               (filter ? u"\n and "_s + fn + u" in ("_s + list + u')' : QString());
    }
    case dtPostgreSQL:
        // No fixed namespace number: the schema list alone keeps system schemas out.
        return u"select c.relname, n.nspname, c.relkind, obj_description(c.oid, 'pg_class') AS Comment from "
               u"pg_class c inner join pg_namespace n on c.relnamespace = n.oid where c.relkind in ('r') "
               u"and n.nspname in ("_s +
               list + u')';
    case dtMySQL:
        return u"select  TABLE_NAME                       ,TABLE_SCHEMA                     ,TABLE_TYPE       "
               u"                ,TABLE_COMMENT               from  information_schema.TABLES \n"
               u" where table_type in ("_s + kMySqlTableTypes + u')' +
               (filter ? u"\n and table_schema in ("_s + list + u')' : QString());
    case dtDB2:
        return u"SELECT  NAME                    ,TRIM(CREATOR)           ,TYPE                    ,REMARKS     "
               u"       FROM  SYSIBM.SYSTABLES  WHERE  DEFINER <> 'SYSIBM'\n AND TYPE IN ('T')"_s +
               (filter ? u"\n AND CREATOR IN ("_s + list + u')' : QString());
    case dtHiRDB:
        return u"SELECT OBJECT_NAME, OBJECT_OWNER, OBJECT_TYPE, OBJECT_COMMENT FROM (\n"
               u"SELECT TABLE_NAME OBJECT_NAME, TABLE_SCHEMA OBJECT_OWNER, 'TABLE' OBJECT_TYPE, TABLE_COMMENT "
               u"OBJECT_COMMENT FROM MASTER.SQL_TABLES WHERE TABLE_TYPE = 'BASE TABLE'\n\n"
               u") AS ALL_OBJECTS WHERE OBJECT_OWNER <> 'MASTER' AND OBJECT_OWNER <> 'HiRDB'"_s +
               (filter ? u"\n AND OBJECT_OWNER IN ("_s + list + u')' : QString()) + u"\n WITHOUT LOCK"_s;
    case dtSymfoware:
        return u"SELECT OBJECT_NAME, OBJECT_OWNER, OBJECT_TYPE, OBJECT_COMMENT FROM (\n"
               u"SELECT TRIM(A.TABLE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) OBJECT_OWNER, 'TABLE' OBJECT_TYPE, "
               u"C.COMMENT_VALUE OBJECT_COMMENT, A.DB_NAME DB_NAME FROM RDBII_SYSTEM.RDBII_TABLE A LEFT OUTER JOIN "
               u"RDBII_SYSTEM.RDBII_COMMENT C ON C.DB_CODE = A.DB_CODE AND C.SCHEMA_CODE = A.SCHEMA_CODE AND "
               u"C.TABLE_CODE = A.TABLE_CODE AND C.COMMENT_TYPE = 'TV' WHERE (A.TABLE_TYPE = 'BS' OR A.TABLE_TYPE = "
               u"'TD' OR A.TABLE_TYPE = 'TP')\n\n) AS ALL_OBJECTS WHERE TRIM(DB_NAME) = :DATABASE"_s +
               (filter ? u"\n AND OBJECT_OWNER IN ("_s + list + u')' : QString()) +
               u"\n WITH OPTION LOCK_MODE(NO LOCK)"_s;
    }
    return {};
}

bool ListInsertTables(TkrDbSession &session, TkrDatabaseType source, bool allOwners, const QStringList &owners,
                      int version, const QString &database, QList<TkrInsertListRow> &rows, QString &error)
{
    rows.clear();
    TkrDbParams params;
    if (source == dtSymfoware)
        params.bind(u"DATABASE"_s, database);
    auto q = session.open(InsertTableListSql(source, allOwners, owners, version), params);
    if (!q) {
        error = session.lastError().text;
        return false;
    }
    try {
        while (q->next()) {
            TkrInsertListRow r;
            r.Table = q->value(0).toString();
            r.Owner = q->value(1).toString();
            const QString kind = q->value(2).toString().trimmed();
            switch (source) {
            case dtOracle:
            case dtHiRDB:
            case dtSymfoware:
                r.Type = q->value(2).toString();
                break;
            case dtSQLServer:
            case dtSQLAzure:
                r.Type = kind == u"U" ? u"TABLE"_s : kind == u"V" ? u"VIEW"_s : QString();
                break;
            case dtPostgreSQL:
                r.Type = kind == u"r" ? u"TABLE"_s : kind == u"v" ? u"VIEW"_s : QString();
                break;
            case dtMySQL:
                r.Type = kind == u"BASE TABLE" || kind == u"SYSTEM VERSIONED" ? u"TABLE"_s
                         : kind == u"VIEW"                                 ? u"VIEW"_s
                                                                           : QString();
                break;
            case dtDB2:
                r.Type = kind == u"T" ? u"TABLE"_s : kind == u"V" ? u"VIEW"_s : QString();
                break;
            }
            r.Comment = source == dtPostgreSQL ? q->value(3).toString() : ToOneLine(q->value(3).toString());
            rows << r;
        }
    } catch (const EkrError &e) {
        error = e.message();
        return false;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const TkrInsertListRow &a, const TkrInsertListRow &b) {
        return a.Table.compare(b.Table, Qt::CaseInsensitive) < 0;
    });
    return true;
}

QString InsertForeignKeysSql(TkrDatabaseType source, const QStringList &owners, const QStringList &tables)
{
    QStringList quoted;
    for (const QString &o : owners)
        quoted << CatalogueQuoted(source, o);
    const QString list = quoted.isEmpty() ? u"''"_s : quoted.join(u',');
    switch (source) {
    case dtOracle:
        return u"SELECT C.OWNER, C.TABLE_NAME, P.OWNER, P.TABLE_NAME FROM ALL_CONSTRAINTS C INNER JOIN "
               u"ALL_CONSTRAINTS P ON P.OWNER = C.R_OWNER AND P.CONSTRAINT_NAME = C.R_CONSTRAINT_NAME "
               u"WHERE C.CONSTRAINT_TYPE = 'R' AND C.OWNER IN ("_s +
               list + u')';
    case dtSQLServer:
    case dtSQLAzure:
        return u"select schema_name(c.schema_id), c.name, schema_name(p.schema_id), p.name from "
               u"sys.foreign_keys f "
               u"inner join sys.tables c on c.object_id = f.parent_object_id inner join sys.tables p on "
               u"p.object_id = f.referenced_object_id where schema_name(c.schema_id) in ("_s +
               list + u')';
    case dtPostgreSQL:
        return u"select cn.nspname, cc.relname, pn.nspname, pc.relname from pg_constraint k inner join "
               u"pg_class cc "
               u"on cc.oid = k.conrelid inner join pg_namespace cn on cn.oid = cc.relnamespace inner join "
               u"pg_class "
               u"pc on pc.oid = k.confrelid inner join pg_namespace pn on pn.oid = pc.relnamespace "
               u"where k.contype = 'f' and cn.nspname in ("_s +
               list + u')';
    case dtMySQL:
        return u"SELECT CONSTRAINT_SCHEMA, TABLE_NAME, UNIQUE_CONSTRAINT_SCHEMA, REFERENCED_TABLE_NAME "
               u"FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA IN ("_s +
               list + u')' + MyTablesFilter(u"TABLE_NAME"_s, tables);
    case dtDB2:
        return u"SELECT TRIM(TABSCHEMA), TABNAME, TRIM(REFTABSCHEMA), REFTABNAME FROM SYSCAT.REFERENCES "
               u"WHERE TABSCHEMA IN ("_s +
               list + u')';
    case dtHiRDB:
    case dtSymfoware:
        break;
    }
    return {};
}

TkrInsertLoadOrder InsertLoadOrder(int count, const QList<std::pair<int, int>> &edges)
{
    // Kahn's order over the positions, the smallest ready position first.
    QList<QList<int>> children(count);
    QList<int> parents(count, 0);
    QList<bool> cyclic(count, false);
    for (const auto &[child, parent] : edges) {
        if (child < 0 || parent < 0 || child >= count || parent >= count)
            continue;
        if (child == parent) {
            cyclic[child] = true; // its rows may refer to rows written after them
            continue;
        }
        children[parent] << child;
        ++parents[child];
    }
    std::priority_queue<int, std::vector<int>, std::greater<int>> ready;
    for (int i = 0; i < count; ++i)
        if (parents.at(i) == 0)
            ready.push(i);
    TkrInsertLoadOrder r;
    QList<bool> placed(count, false);
    while (!ready.empty()) {
        const int i = ready.top();
        ready.pop();
        placed[i] = true;
        r.Order << i;
        for (int c : std::as_const(children.at(i)))
            if (--parents[c] == 0)
                ready.push(c);
    }
    for (int i = 0; i < count; ++i) {
        if (!placed.at(i)) {
            r.Order << i;
            cyclic[i] = true;
        }
    }
    for (int i = 0; i < count; ++i)
        if (cyclic.at(i))
            r.Cyclic << i;
    return r;
}

TkrInsertCheckSwitch InsertCheckSwitch(TkrDatabaseType output, const QStringList &tables)
{
    TkrInsertCheckSwitch s;
    if (tables.isEmpty())
        return s;
    s.Comments << u"-- 外部キーが循環するため、外部キーの検査を止めて読み込むテーブル: "_s +
                      SQLCommentText(tables.join(u", "_s));
    switch (output) {
    case dtPostgreSQL:
        s.Comments << u"-- session_replication_role の変更にはスーパーユーザーの権限が要ります。"_s;
        s.Off << u"SET session_replication_role = replica"_s;
        s.On << u"SET session_replication_role = DEFAULT"_s;
        break;
    case dtMySQL:
        s.Off << u"SET FOREIGN_KEY_CHECKS = 0"_s;
        s.On << u"SET FOREIGN_KEY_CHECKS = 1"_s;
        break;
    case dtSQLServer:
    case dtSQLAzure:
        for (const QString &t : tables) {
            s.Off << u"ALTER TABLE "_s + t + u" NOCHECK CONSTRAINT ALL"_s;
            s.On << u"ALTER TABLE "_s + t + u" WITH CHECK CHECK CONSTRAINT ALL"_s;
        }
        break;
    case dtOracle:
        s.Comments << u"-- DEFERRABLE で定義された外部キーだけが COMMIT まで遅延されます。"_s;
        s.Off << u"SET CONSTRAINTS ALL DEFERRED"_s;
        break;
    case dtDB2:
        s.Off << u"SET INTEGRITY FOR "_s + tables.join(u", "_s) + u" OFF"_s;
        s.On << u"SET INTEGRITY FOR "_s + tables.join(u", "_s) + u" IMMEDIATE CHECKED"_s;
        break;
    case dtHiRDB:
    case dtSymfoware:
        s.Comments << u"-- 読み込みの前に、これらのテーブルの外部キーの検査を止めてください。"_s;
        break;
    }
    return s;
}

QString InsertProgressText(int table, int tables, qint64 row, qint64 rows)
{
    // Before the total is known, the rows so far alone.
    if (rows < 0)
        return u"%1/%2テーブル\u3000 %3件"_s.arg(table).arg(tables).arg(row);
    return u"%1/%2テーブル\u3000 %3/%4件"_s.arg(table).arg(tables).arg(row).arg(rows);
}

QString InsertFileName(const QString &schema, const QString &table)
{
    QString base = schema.isEmpty() ? table : schema + u'.' + table;
    static const QString bad = u"\\/:*?\"<>|"_s;
    for (QChar &c : base)
        if (bad.contains(c) || c.unicode() < 0x20)
            c = u'_';
    if (base.startsWith(u'.'))
        base.prepend(u'_');
    return base + u"_insert.sql"_s;
}

namespace {

// The script's text is encoded and written on a thread of its own while the
// next lines are read and formatted; the caller hands over one buffer at a
// time and waits only when the writer is still busy with the one before. A
// UTF-8 file takes its lines as their bytes too, which go out as they are.
class TkrScriptFile
{
public:
    TkrScriptFile(const QString &path, TkrTextEncoding enc)
        : m_file(path)
        , m_enc(enc)
        , m_utf8(enc == TkrTextEncoding::UTF8)
    {
    }
    ~TkrScriptFile()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    bool Open()
    {
        if (!m_file.open(QIODevice::WriteOnly))
            return false;
        m_thread = std::thread([this] { WriteLoop(); });
        return true;
    }
    bool Utf8() const { return m_utf8; }
    // Adds the text as a line (it may hold line ends of its own).
    bool Add(QStringView line)
    {
        if (m_utf8)
            return AddUtf8(line.toUtf8());
        m_buffer += line;
        m_buffer += u"\r\n";
        if (m_buffer.size() >= kFlushAt)
            return Flush();
        return true;
    }
    // The same for a UTF-8 file, the line given in its bytes.
    bool AddUtf8(QByteArrayView line)
    {
        Q_ASSERT(m_utf8);
        m_bytes += line;
        m_bytes += "\r\n";
        if (m_bytes.size() >= kFlushAt)
            return Flush();
        return true;
    }
    // Hands the buffer to the writer; false once a write has failed.
    bool Flush()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_pending; });
        if (!m_ok)
            return false;
        if (m_buffer.isEmpty() && m_bytes.isEmpty())
            return true;
        // The writer's emptied buffer keeps its room for the next lines.
        std::swap(m_buffer, m_handed);
        std::swap(m_bytes, m_handedBytes);
        m_pending = true;
        lock.unlock();
        m_wake.notify_all();
        return true;
    }
    // Waits until everything handed over is in the file.
    bool Drain()
    {
        if (!Flush())
            return false;
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_pending; });
        return m_ok;
    }
    qint64 Mark()
    {
        Drain();
        return m_file.pos();
    }
    // Drops what was written after the mark (a table that failed half way).
    bool Rewind(qint64 mark)
    {
        m_buffer.clear();
        m_bytes.clear();
        if (!Drain())
            return false;
        m_flush.Finish();
        return m_file.resize(mark) && m_file.seek(mark);
    }
    bool Commit()
    {
        if (!Drain())
            return false;
        m_flush.Finish();
        return m_file.commit();
    }
    void Cancel()
    {
        m_buffer.clear();
        m_bytes.clear();
        Drain();
        m_flush.Finish();
        m_file.cancelWriting();
    }
    QString ErrorText() const
    {
        std::lock_guard lock(m_mutex);
        return m_file.errorString();
    }
    QString Path() const { return m_file.fileName(); }
    // The characters the encoding could not hold, written as "?" (after Drain).
    QStringList Lost(qsizetype &places) const
    {
        std::lock_guard lock(m_mutex);
        places = m_lostPlaces;
        return m_lost;
    }

private:
    void WriteLoop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_pending || m_quit; });
            if (!m_pending)
                return;
            lock.unlock();
            // What the encoding cannot hold is named in the pass that encodes.
            QStringList lost;
            qsizetype places = 0;
            QByteArray encoded;
            if (!m_utf8)
                encoded = krEncodeTextNoting(m_handed, m_enc, lost, places);
            const QByteArray &bytes = m_utf8 ? m_handedBytes : encoded;
            const qint64 at = m_file.pos();
            const bool written = m_file.write(bytes) == bytes.size();
            // The disk takes the bytes while the next lines are read.
            if (written)
                m_flush.Written(m_file, at, bytes.size());
            m_handed.resize(0);
            m_handedBytes.resize(0);
            lock.lock();
            for (const QString &c : lost)
                if (!m_lost.contains(c))
                    m_lost << c;
            m_lostPlaces += places;
            m_ok = m_ok && written;
            m_pending = false;
            m_wake.notify_all();
        }
    }

    static constexpr qsizetype kFlushAt = 1 << 18;
    QSaveFile m_file;
    // Declared after the file: it ends its flush before the file closes.
    TkrBackgroundFlush m_flush;
    TkrTextEncoding m_enc;
    bool m_utf8;
    QString m_buffer;
    QByteArray m_bytes;
    // Shared with the writer, under the mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QString m_handed;
    QByteArray m_handedBytes;
    bool m_pending = false;
    bool m_ok = true;
    bool m_quit = false;
    QStringList m_lost;
    qsizetype m_lostPlaces = 0;
    std::thread m_thread;
};

} // namespace

namespace {

// What the source's INSERT triggers do to a load. A PostgreSQL script
// switches the user triggers of a table that has one off while its rows go
// in: its rows arrive as they were and fill no other table. A MariaDB/MySQL
// trigger cannot be switched off: a table it fills loads after the
// trigger's table, whose file takes the rows the trigger made out again, by
// the filled table's primary key, before the filled table's own rows go in.
struct TInsertTriggers
{
    QSet<int> Triggered;              // positions of tables with an INSERT trigger
    QHash<int, QList<int>> Fills;     // a trigger's table -> the tables it fills
    QHash<int, QStringList> FilledKey; // a filled table -> its primary key's columns (none: empty)
    QHash<int, QStringList> Before;   // a table -> its BEFORE INSERT triggers, which may change the rows' values
};

const QString kTriggersUnread = u"トリガーを読めないため、トリガーで入る行の重なりを避けていません: "_s;

// The listed tables with an INSERT trigger, and for MariaDB/MySQL those a
// trigger of another listed table fills (its statement's INSERT or REPLACE
// INTO names them), as (filled, trigger's table) positions.
QList<std::pair<int, int>>
ReadInsertTriggers(TkrDbSession &session, TkrDatabaseType source, const QStringList &owners,
                   const QStringList &tables,
                   const std::function<int(const QString &, const QString &)> &position, QSet<int> &triggered,
                   QHash<int, QStringList> &before, QStringList &log)
{
    QStringList quoted;
    for (const QString &o : owners)
        quoted << CatalogueQuoted(source, o);
    const bool my = source == dtMySQL;
    QString sql;
    if (my)
        sql = u"SELECT EVENT_OBJECT_SCHEMA, EVENT_OBJECT_TABLE, ACTION_STATEMENT, ACTION_TIMING = 'BEFORE', "
              u"TRIGGER_NAME FROM information_schema.TRIGGERS WHERE EVENT_MANIPULATION = 'INSERT' AND "
              u"EVENT_OBJECT_SCHEMA IN ("_s +
              quoted.join(u',') + u')' + MyTablesFilter(u"EVENT_OBJECT_TABLE"_s, tables);
    else // tgtype bit 2: fires on INSERT; bit 1: before the row
        sql = u"SELECT n.nspname, c.relname, '', (t.tgtype & 2) <> 0, t.tgname FROM pg_trigger t "
              u"JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n ON n.oid = "
              u"c.relnamespace WHERE NOT t.tgisinternal AND (t.tgtype & 4) <> 0 AND n.nspname IN ("_s +
              quoted.join(u',') + u')';
    auto q = session.open(sql);
    QList<std::pair<int, int>> out;
    if (!q) {
        log << kTriggersUnread + session.lastError().text;
        return out;
    }
    static const QRegularExpression into(
        u"\\b(?:INSERT|REPLACE)\\s+(?:(?:LOW_PRIORITY|DELAYED|HIGH_PRIORITY|IGNORE)\\s+)*(?:INTO\\s+)?"
        u"(`(?:[^`]|``)+`|\\w+)(?:\\s*\\.\\s*(`(?:[^`]|``)+`|\\w+))?"_s,
        QRegularExpression::CaseInsensitiveOption);
    auto bare = [](QString n) {
        if (n.startsWith(u'`'))
            n = n.mid(1, n.size() - 2).replace(u"``"_s, u"`"_s);
        return n;
    };
    try {
        while (q->next()) {
            const QString schema = q->value(0).toString();
            const int source = position(schema, q->value(1).toString());
            if (source < 0)
                continue;
            triggered.insert(source);
            const QString timing = q->value(3).toString().toLower();
            if (timing == u"1" || timing == u"true" || timing == u"t")
                before[source] << q->value(4).toString();
            auto it = into.globalMatch(q->value(2).toString());
            while (my && it.hasNext()) {
                const auto m = it.next();
                const bool qualified = m.capturedLength(2) > 0;
                const int filled = position(qualified ? bare(m.captured(1)) : schema,
                                            bare(m.captured(qualified ? 2 : 1)));
                if (filled >= 0 && filled != source)
                    out << std::pair{filled, source};
            }
        }
    } catch (const EkrError &e) {
        log << kTriggersUnread + e.message();
        out.clear();
        triggered.clear();
        before.clear();
    }
    return out;
}

// The primary key columns of the MariaDB/MySQL tables at the positions.
void ReadFilledKeys(TkrDbSession &session, const QList<TkrInsertTable> &tables, TInsertTriggers &triggers,
                    QStringList &log)
{
    QHash<QString, int> wanted;
    QStringList quoted, names;
    QSet<QString> named;
    for (auto it = triggers.Fills.cbegin(); it != triggers.Fills.cend(); ++it)
        for (int f : it.value()) {
            const TkrInsertTable &t = tables.at(f);
            wanted.insert(t.Schema + u'\x1f' + t.Table, f);
            triggers.FilledKey.insert(f, {});
            if (const QString schema = CatalogueQuoted(dtMySQL, t.Schema); !quoted.contains(schema))
                quoted << schema;
            if (!named.contains(t.Table)) {
                named.insert(t.Table);
                names << t.Table;
            }
        }
    if (wanted.isEmpty())
        return;
    auto q =
        session.open(u"SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE "
                     u"WHERE CONSTRAINT_NAME = 'PRIMARY' AND TABLE_SCHEMA IN ("_s +
                     quoted.join(u',') + u')' + MyTablesFilter(u"TABLE_NAME"_s, names) +
                     u" ORDER BY TABLE_SCHEMA, TABLE_NAME, ORDINAL_POSITION"_s);
    if (!q) {
        log << kTriggersUnread + session.lastError().text;
        return;
    }
    try {
        while (q->next()) {
            const int f = wanted.value(q->value(0).toString() + u'\x1f' + q->value(1).toString(), -1);
            if (f >= 0)
                triggers.FilledKey[f] << q->value(2).toString();
        }
    } catch (const EkrError &e) {
        log << kTriggersUnread + e.message();
    }
}

// The tables' load order from the source's foreign keys; the given order
// when the catalogue does not answer, with a line saying so. A table a
// trigger of another listed table fills loads after that table.
TkrInsertLoadOrder LoadOrder(TkrDbSession &session, TkrDatabaseType source,
                             const QList<TkrInsertTable> &tables, QStringList &log, TInsertTriggers &triggers)
{
    QStringList owners, names;
    QSet<QString> named;
    QHash<QString, int> position;
    const auto key = [](const QString &schema, const QString &table) -> QString { return schema + u'\x1f' + table; };
    for (int i = 0; i < tables.size(); ++i) {
        const TkrInsertTable &t = tables.at(i);
        if (!owners.contains(t.Schema))
            owners << t.Schema;
        if (!named.contains(t.Table)) {
            named.insert(t.Table);
            names << t.Table;
        }
        position.insert(key(t.Schema, t.Table), i); // a table given twice: the later place
    }
    QList<std::pair<int, int>> edges;
    const QString sql = InsertForeignKeysSql(source, owners, names);
    if (!sql.isEmpty() && !tables.isEmpty()) {
        QString error;
        auto q = session.open(sql);
        if (!q) {
            error = session.lastError().text;
        } else {
            try {
                while (q->next()) {
                    const int child =
                        position.value(key(q->value(0).toString().trimmed(), q->value(1).toString()), -1);
                    const int parent =
                        position.value(key(q->value(2).toString().trimmed(), q->value(3).toString()), -1);
                    if (child >= 0 && parent >= 0)
                        edges << std::pair{child, parent};
                }
            } catch (const EkrError &e) {
                error = e.message();
                edges.clear();
            }
        }
        if (!error.isEmpty())
            log << u"外部キーを読めないため、テーブルを指定の順に出力しました: "_s + error;
    }
    if ((source == dtMySQL || source == dtPostgreSQL) && !tables.isEmpty()) {
        const auto at = [&](const QString &schema, const QString &table) {
            return position.value(key(schema, table), -1);
        };
        for (const auto &edge : ReadInsertTriggers(session, source, owners, names, at, triggers.Triggered,
                                                   triggers.Before, log)) {
            edges << edge;
            if (!triggers.Fills.value(edge.second).contains(edge.first))
                triggers.Fills[edge.second] << edge.first;
        }
        ReadFilledKeys(session, tables, triggers, log);
    }
    return InsertLoadOrder(int(tables.size()), edges);
}

// The statements around a table's rows for the source's INSERT triggers,
// and the comment lines that say why. quote: a name for the output; head:
// a listed table as the script names it.
struct TTriggerGuard
{
    QStringList Comments, Before, After;
    QStringList Unguarded; // what stays as the trigger made it
};

TTriggerGuard TriggerGuard(TkrDatabaseType source, TkrDatabaseType output, int at, const TInsertTriggers &triggers,
                           const std::function<QString(const QString &)> &quote,
                           const std::function<QString(int)> &head)
{
    TTriggerGuard g;
    if (output == dtPostgreSQL && triggers.Triggered.contains(at)) {
        g.Comments << u"-- このテーブルの INSERT トリガーを止めて行を読み込みます (行は元のまま入り、トリガーは他のテーブルに行を入れません)。"_s
                   << u"-- ALTER TABLE ... DISABLE TRIGGER USER にはテーブルの所有者の権限が要ります。一つのトランザクションで読み込むため、途中で失敗してもトリガーが止まったまま残ることはありません。"_s;
        g.Before << u"BEGIN"_s << u"ALTER TABLE "_s + head(at) + u" DISABLE TRIGGER USER"_s;
        g.After << u"ALTER TABLE "_s + head(at) + u" ENABLE TRIGGER USER"_s << u"COMMIT"_s;
        return g;
    }
    if (output != dtMySQL || source != dtMySQL)
        return g;
    int n = 0;
    for (int f : triggers.Fills.value(at)) {
        const QStringList key = triggers.FilledKey.value(f);
        if (key.isEmpty()) {
            g.Comments << u"-- このテーブルのトリガーが "_s + SQLCommentText(head(f)) +
                              u" に入れる行は残ります (そのテーブルに主キーがありません)。"_s;
            g.Unguarded << head(f);
            continue;
        }
        if (n == 0)
            g.Comments << u"-- 一時テーブルを作る権限 (CREATE TEMPORARY TABLES) が要ります。"_s;
        const QString keep = u"kr_trigger_rows_"_s + QString::number(++n);
        QStringList cols, on;
        for (const QString &c : key) {
            cols << quote(c);
            on << u"k."_s + quote(c) + u" = x."_s + quote(c);
        }
        g.Comments << u"-- このテーブルのトリガーが "_s + SQLCommentText(head(f)) +
                          u" に入れる行は、行を読み込んだ後で取り除きます (そのテーブルの行は後のファイルで読み込みます)。"_s;
        g.Before << u"CREATE TEMPORARY TABLE "_s + keep + u" (PRIMARY KEY ("_s + cols.join(u',') + u")) SELECT "_s +
                        cols.join(u',') + u" FROM "_s + head(f);
        g.After << u"DELETE x FROM "_s + head(f) + u" x LEFT JOIN "_s + keep + u" k ON "_s + on.join(u" AND "_s) +
                       u" WHERE k."_s + cols.first() + u" IS NULL"_s
                << u"DROP TEMPORARY TABLE "_s + keep;
    }
    return g;
}

// A MariaDB sequence of a default as the script names it: without the
// source's database, which the script is not loaded into.
QString InsertSequenceName(const QString &sequence)
{
    const qsizetype dot = sequence.lastIndexOf(u"`.`"_s);
    return dot < 0 ? sequence : sequence.mid(dot + 2);
}

// The columns of a PostgreSQL or MariaDB/MySQL table whose values a column
// of another type takes changed without an error (a script cannot see the
// column it is loaded into). Rounded: numbers with a fraction and times with
// fractions of a second, into fewer decimals or digits of a second. Whole:
// whole numbers past 2^24, which a floating point column rounds. Dated:
// date-times, whose time a date column and whose date a time column drop.
// TimeOfDay: times of day, which a MariaDB/MySQL date or date-time column
// reads as a date. Zoneless: date-times without a zone, which a column with
// one reads as UTC.
struct TNarrowerColumns
{
    QStringList Rounded, Whole, Dated, TimeOfDay, Zoneless;
};
TNarrowerColumns NarrowerColumns(TkrDbSession &session, TkrDatabaseType source, const QString &schema,
                                 const QString &table, const QList<TkrInsertColumn> &written)
{
    TNarrowerColumns out;
    if (source != dtPostgreSQL && source != dtMySQL)
        return out;
    auto q = session.open(u"SELECT column_name, data_type, numeric_scale, datetime_precision, numeric_precision "
                          u"FROM information_schema.columns WHERE table_schema = ? AND table_name = ?"_s,
                          {schema, table});
    enum Fact { Rounded = 1, Whole = 2, Dated = 4, TimeOfDay = 8, Zoneless = 16 };
    QHash<QString, int> facts;
    while (q && q->next()) {
        const QString type = q->value(1).toString().toLower();
        const int scale = q->isNull(2) ? -1 : q->value(2).toInt();
        const int second = q->isNull(3) ? 0 : q->value(3).toInt();
        const int digits = q->isNull(4) ? -1 : q->value(4).toInt();
        const bool dated = type.startsWith(u"time"_s) || type == u"datetime"_s;
        const bool decimal = type == u"numeric"_s || type == u"decimal"_s;
        const bool timeOfDay = type == u"time"_s || type.startsWith(u"time without"_s) || type.startsWith(u"time with"_s);
        int f = 0;
        if ((decimal && scale != 0) || type == u"real"_s || type == u"float"_s || type.startsWith(u"double"_s) ||
            type == u"money"_s || (dated && second > 0))
            f |= Rounded;
        if (type == u"int"_s || type == u"integer"_s || type == u"bigint"_s || (decimal && scale == 0 && digits > 7))
            f |= Whole;
        if (dated && !timeOfDay)
            f |= Dated;
        if (timeOfDay)
            f |= TimeOfDay;
        if ((source == dtMySQL && (type == u"datetime"_s || type == u"time"_s)) ||
            (source == dtPostgreSQL && dated && type.endsWith(u"without time zone"_s)))
            f |= Zoneless;
        facts.insert(q->value(0).toString(), f);
    }
    for (const TkrInsertColumn &c : written) {
        const int f = facts.value(c.Name);
        if (f & Rounded)
            out.Rounded << c.Name;
        if (f & Whole)
            out.Whole << c.Name;
        if (f & Dated)
            out.Dated << c.Name;
        if (f & TimeOfDay)
            out.TimeOfDay << c.Name;
        if (f & Zoneless)
            out.Zoneless << c.Name;
    }
    return out;
}

} // namespace

// The max_allowed_packet a MariaDB/MySQL server and client have unless told otherwise.
constexpr qsizetype kMyUsualPacket = 16 * 1024 * 1024;

namespace {

// The bytes the text takes in the file's encoding, counted only where they
// may pass limit (a character takes 5 bytes at most, in UTF-7); below, the
// count of its UTF-16 units.
qsizetype EncodedSizeOver(QStringView text, TkrTextEncoding enc, qsizetype limit)
{
    if (text.size() * 5 <= limit)
        return text.size();
    return krEncodeText(text.toString(), enc).size();
}

} // namespace

TkrInsertExportResult TkrInsertExport::Run(TkrDbSession &session, const QList<TkrInsertTable> &tables,
                                           const TkrInsertExportOptions &o)
{
    TkrInsertExportResult r;
    r.Tables = int(tables.size());
    const TkrTextEncoding enc = GetFileEncoding();
    const bool ansi = enc == TkrTextEncoding::ShiftJIS;
    // What else of a file the encoding could not hold (a name, a comment), named once per file.
    auto noteLost = [&r](const TkrScriptFile &f) {
        qsizetype places = 0;
        const QStringList lost = f.Lost(places);
        if (lost.isEmpty())
            return;
        r.Log << QFileInfo(f.Path()).fileName() +
                     u": 次の文字はファイルの形式 (SHIFT-JIS) で表せないため「?」で出力しました (%1 か所): %2"_s.arg(
                         places)
                         .arg(krUnmappedCharsText(lost));
        ++r.PassedOver;
    };
    const QString terminator = GetTerminator(o.Output);
    const bool commit = InsertCommitRule(o.Source, o.Output);
    auto fail = [&r](const QString &text) {
        r.Failed = true;
        r.Error = text;
        return r;
    };
    auto stop = [&o] { return o.Stop && o.Stop(); };
    // A name read from a source of the output's own type is spelled as the
    // server holds it: quoted whenever a bare one would fold to another name,
    // whatever the model knows of it ("ID" and "id" stay two columns).
    auto quoteOut = [&o](const QString &n) {
        if (!o.Model || (o.Source == o.Output && BareNameFolds(n, o.Output)))
            return TkrRowReader::QuoteName(o.Output, n);
        return o.Model->DQuote(n, o.Output);
    };
    QDir dir(o.Folder);
    if (o.Folder.trimmed().isEmpty())
        return fail(u"フォルダパスを入力してください。"_s);
    QDir().mkpath(o.Folder);
    if (o.Source == dtPostgreSQL)
        session.execute(u"SET DateStyle = 'ISO, YMD'"_s); // dates in one readable shape whatever the server's default
    // Instants in UTC: a script for another kind of server writes them without
    // an offset, and a MySQL script loads them in UTC (its first line says so).
    const bool utc = o.Source == dtMySQL || (o.Source == dtPostgreSQL && o.Output != dtPostgreSQL);
    // The session's own zone comes back when the run ends, however it ends.
    struct TZoneBack
    {
        TkrDbSession &Session;
        QString Sql;
        ~TZoneBack()
        {
            if (!Sql.isEmpty())
                Session.execute(Sql);
        }
    } zoneBack{session, {}};
    if (utc) {
        auto q = session.open(o.Source == dtMySQL ? u"SELECT @@SESSION.time_zone"_s : u"SHOW TimeZone"_s);
        if (q && q->next())
            zoneBack.Sql = (o.Source == dtMySQL ? u"SET time_zone = "_s : u"SET TIME ZONE "_s) +
                           InsertQuoted(q->value(0).toString());
        q.reset();
        session.execute(o.Source == dtMySQL ? u"SET time_zone = '+00:00'"_s : u"SET TIME ZONE 'UTC'"_s);
    }
    // A MySQL script sets what its values need and puts the reader's settings
    // back at its end: strict (a value that does not fit is an error, not
    // clipped), a 0 stays 0 in an AUTO_INCREMENT column, instants in UTC.
    QStringList headLines, footLines;
    // The file's character set, said to the server: a client whose locale
    // says another would send every non-ASCII value as other characters.
    // UTF-7 and UTF-16 have no name a client reads a script in.
    const QString charsetName = enc == TkrTextEncoding::UTF8       ? (o.Output == dtMySQL ? u"utf8mb4"_s : u"UTF8"_s)
                                : enc == TkrTextEncoding::ShiftJIS ? (o.Output == dtMySQL ? u"cp932"_s : u"SJIS"_s)
                                                                   : QString();
    if (o.Output == dtPostgreSQL) {
        if (!charsetName.isEmpty())
            headLines << u"SET client_encoding = '"_s + charsetName + u'\'';
        // A backslash in a literal is the character itself.
        headLines << u"SET standard_conforming_strings = on"_s;
        // A date-time without a zone is read as UTC into a column with one, as the migration reads it.
        headLines << u"SET TIME ZONE 'UTC'"_s;
    }
    if (o.Output == dtMySQL) {
        if (!charsetName.isEmpty()) {
            headLines << u"SET @kr_character_set_client = @@SESSION.character_set_client, "
                         u"@kr_character_set_results = @@SESSION.character_set_results, "
                         u"@kr_collation_connection = @@SESSION.collation_connection"_s
                      << u"SET NAMES "_s + charsetName;
            footLines << u"SET SESSION character_set_client = @kr_character_set_client, "
                         u"character_set_results = @kr_character_set_results, "
                         u"collation_connection = @kr_collation_connection"_s;
        }
        headLines << u"SET @kr_sql_mode = @@SESSION.sql_mode"_s
                  << u"SET SESSION sql_mode = 'STRICT_ALL_TABLES,NO_AUTO_VALUE_ON_ZERO,NO_ENGINE_SUBSTITUTION'"_s;
        footLines << u"SET SESSION sql_mode = @kr_sql_mode"_s;
        if (utc) {
            headLines << u"SET @kr_time_zone = @@SESSION.time_zone"_s << u"SET time_zone = '+00:00'"_s;
            footLines.prepend(u"SET time_zone = @kr_time_zone"_s);
        }
    }

    // The script loads into whatever database its reader chooses: no source
    // schema, unless two tables of one name come from two schemas.
    QHash<QString, QSet<QString>> schemasOf;
    for (const TkrInsertTable &t : tables)
        schemasOf[t.Table].insert(t.Schema);
    for (auto it = schemasOf.cbegin(); it != schemasOf.cend(); ++it)
        if (it.value().size() > 1)
            r.Log << u"テーブル %1 は複数のスキーマにあるため、スキーマ名を付けて出力しました。"_s.arg(it.key());
    auto tableHead = [&quoteOut, &schemasOf](const TkrInsertTable &t) -> QString {
        return t.Schema.isEmpty() || schemasOf.value(t.Table).size() < 2
                   ? quoteOut(t.Table)
                   : quoteOut(t.Schema) + u'.' + quoteOut(t.Table);
    };
    // Parents before children, so that the script loads with its foreign keys on.
    TInsertTriggers triggers;
    const TkrInsertLoadOrder order = LoadOrder(session, o.Source, tables, r.Log, triggers);
    QSet<int> cyclic(order.Cyclic.cbegin(), order.Cyclic.cend());
    auto addStatements = [&terminator](TkrScriptFile *file, const QStringList &lines) {
        for (const QString &l : lines)
            if (!file->Add(l) || !file->Add(terminator))
                return false;
        return true;
    };
    // The header that says why the checks go off, and the statements that do it.
    auto switchOff = [&addStatements](TkrScriptFile *file, const TkrInsertCheckSwitch &checks) {
        for (const QString &c : checks.Comments)
            if (!file->Add(c))
                return false;
        return addStatements(file, checks.Off);
    };

    std::unique_ptr<TkrScriptFile> one;
    TkrInsertCheckSwitch oneSwitch;
    if (!o.FilePerTable) {
        one = std::make_unique<TkrScriptFile>(dir.filePath(u"insert.sql"_s), enc);
        if (!one->Open())
            return fail(krSaveFailedText(one->Path(), one->ErrorText()));
        QStringList heads;
        for (int i : order.Cyclic)
            heads << tableHead(tables.at(i));
        oneSwitch = InsertCheckSwitch(o.Output, heads);
        if (!addStatements(one.get(), headLines) || !switchOff(one.get(), oneSwitch))
            return fail(krSaveFailedText(one->Path(), one->ErrorText()));
    }
    QSet<QString> usedNames;
    const int count = tables.size();
    int fileNumber = 0;
    // A table's count is a reading of the table on the server: it is asked
    // beside the rows, not before them.
    TkrMyCountAside counter;
    for (int i = 0; i < count; ++i) {
        if (stop()) {
            r.Stopped = true;
            break;
        }
        const int at = order.Order.at(i);
        const TkrInsertTable &t = tables.at(at);
        if (o.TableStarted)
            o.TableStarted(t);
        const QString label = t.Schema.isEmpty() ? t.Table : t.Schema + u'.' + t.Table;
        auto passOver = [&](const QString &why) {
            r.Log << label + u": "_s + why;
            ++r.PassedOver;
        };
        // The columns, asked with the names bound.
        QList<TkrInsertColumn> columns;
        {
            auto q = session.open(InsertColumnsSql(o.Source), {t.Schema, t.Table});
            if (!q) {
                passOver(session.lastError().text);
                continue;
            }
            // PostgreSQL and MariaDB/MySQL names are as the catalogue spells
            // them, blanks at either end included; other catalogues pad theirs.
            const bool spelled = o.Source == dtPostgreSQL || o.Source == dtMySQL;
            try {
                while (q->next()) {
                    const QString name = q->value(0).toString();
                    columns << TkrInsertColumn{spelled ? name : name.trimmed(), q->value(1).toString().trimmed(),
                                               q->value(2).toInt() == 1};
                }
            } catch (const EkrError &e) {
                passOver(e.message());
                continue;
            }
        }
        if (columns.isEmpty()) {
            passOver(u"テーブルが見つかりません。"_s);
            continue;
        }
        // What the source's server makes: generated columns are left out;
        // numbered columns keep their numbers, and their sequences are moved
        // past them once the rows are in.
        TkrServerFilledColumns serverFilled;
        QString filledError;
        ReadServerFilledColumns(session, o.Source, t.Schema, t.Table, serverFilled, filledError);
        QList<TkrInsertColumn> written;
        QList<ValuePlan> plans;
        QStringList names, sequenced, sequenceOf;
        for (const TkrInsertColumn &c : std::as_const(columns)) {
            const TkrInsertClass k = InsertColumnClass(o.Source, c.Type);
            if (k == TkrInsertClass::LeftOut || (c.Identity && IsSqlServer(o.Source) && IsSqlServer(o.Output)) ||
                serverFilled.Generated.contains(c.Name))
                continue;
            written << c;
            plans << PlanValues(o.Source, o.Output, c.Type);
            names << quoteOut(c.Name);
            if (const qsizetype s = serverFilled.Sequenced.indexOf(c.Name); s >= 0) {
                sequenced << c.Name;
                sequenceOf << InsertSequenceName(serverFilled.SequenceOf.at(s));
            }
        }
        if (written.isEmpty()) {
            passOver(u"出力できる列がありません。"_s);
            continue;
        }
        // An ENUM's error value '' goes nowhere a strict MariaDB/MySQL reads it.
        if (o.Source == dtMySQL && o.Output == dtMySQL &&
            std::any_of(written.cbegin(), written.cend(),
                        [](const TkrInsertColumn &c) { return c.Type.compare(u"enum"_s, Qt::CaseInsensitive) == 0; })) {
            const QHash<QString, TkrMyMembers> members = krMyMemberColumns(session, t.Schema, t.Table);
            for (qsizetype j = 0; j < written.size(); ++j)
                if (const auto m = members.constFind(written.at(j).Name.toLower());
                    m != members.cend() && !m->Set && !m->Members.contains(QString()))
                    plans[j].NoEmpty = true;
        }
        const TNarrowerColumns narrower = NarrowerColumns(session, o.Source, t.Schema, t.Table, written);
        for (const TkrInsertColumn &c : std::as_const(written))
            if (o.Source == dtPostgreSQL && o.Output != dtPostgreSQL && UpperAscii(c.Type) == u"TIMETZ")
                passOver(c.Name + u": 時刻の時差 (time with time zone) は出力先に書けないため、UTC の時刻で出力します。"_s);
            else if (o.Source == dtPostgreSQL && o.Output != dtPostgreSQL && UpperAscii(c.Type) == u"TIMESTAMPTZ")
                r.Log << label + u": "_s + c.Name + u": 時差付きの日時 (timestamp with time zone) は UTC の日時で出力します。"_s;
        TkrRowReader::Options ro;
        ro.Stop = o.Stop;
        ro.Stream = true; // nothing else asks the source while a table is read
        ro.Copy = true;   // PostgreSQL: the rows as its COPY sends them, each field's text used as it came
        ro.CountAside = &counter; // MariaDB/MySQL: the total is for the progress only
        ro.CountAsideAfterMs = 1000; // a table read within a second has its rows as its total
        // Read as the server's bytes, plain columns carry their text without a cast.
        const bool serverText = o.Source == dtMySQL && TkrRowReader::StreamsRows(session);
        auto reader = TkrRowReader::ForTable(session, o.Source, t.Schema, t.Table,
                                             InsertSelectList(o.Source, written, o.Output, serverText), ro);
        bool opened = reader->Open();
        if (opened && serverText && !reader->StreamRow()) {
            // Values after all: their text only through the casts.
            reader = TkrRowReader::ForTable(session, o.Source, t.Schema, t.Table,
                                            InsertSelectList(o.Source, written, o.Output), ro);
            opened = reader->Open();
        }
        if (!opened) {
            passOver(reader->Error());
            continue;
        }
        // -1 until a count asked aside is there.
        qint64 total = reader->Count();
        std::unique_ptr<TkrScriptFile> own;
        TkrScriptFile *file = one.get();
        TkrInsertCheckSwitch ownSwitch;
        if (o.FilePerTable) {
            // Numbered in load order, so that loading them by name loads parents first.
            const QString number =
                u"%1_"_s.arg(++fileNumber, std::max(3, int(QString::number(count).size())), 10, QChar(u'0'));
            QString name = number + InsertFileName(t.Schema, t.Table);
            // Two tables never share a file: the later one gets a number.
            for (int n = 1; usedNames.contains(name.toLower()); ++n)
                name = number + InsertFileName(t.Schema, t.Table).chopped(4) + u'(' + QString::number(n) + u").sql"_s;
            usedNames.insert(name.toLower());
            own = std::make_unique<TkrScriptFile>(dir.filePath(name), enc);
            if (!own->Open())
                return fail(krSaveFailedText(own->Path(), own->ErrorText()));
            file = own.get();
            if (!addStatements(file, headLines))
                return fail(krSaveFailedText(file->Path(), file->ErrorText()));
            if (cyclic.contains(at)) {
                ownSwitch = InsertCheckSwitch(o.Output, {tableHead(t)});
                if (!switchOff(file, ownSwitch))
                    return fail(krSaveFailedText(file->Path(), file->ErrorText()));
            }
        }
        const qint64 mark = file->Mark();
        const QString head = tableHead(t);
        const TTriggerGuard guard = TriggerGuard(
            o.Source, o.Output, at, triggers, quoteOut, [&](int k) { return tableHead(tables.at(k)); });
        for (const QString &c : guard.Comments)
            if (!file->Add(c))
                return fail(krSaveFailedText(file->Path(), file->ErrorText()));
        // A MariaDB/MySQL trigger cannot be switched off for the load: where the
        // source's table has one that runs before each row, the copy's may set
        // the row's values anew (a creation date becomes the time of the load).
        if (o.Output == dtMySQL && triggers.Before.contains(at)) {
            const QString names = triggers.Before.value(at).join(u", "_s);
            passOver(u"BEFORE INSERT トリガー ("_s + names +
                     u") が読み込む行の値を書き換えることがあります。トリガーは読み込みの間も止まらないため、"
                     u"値をそのまま入れるには読み込みの前にトリガーを削除し、後で作り直してください。"_s);
            const QString comment = u"-- BEFORE INSERT トリガー ("_s + SQLCommentText(names) +
                                    u") が、このテーブルに読み込む行の値を書き換えることがあります。"_s;
            if (!file->Add(comment))
                return fail(krSaveFailedText(file->Path(), file->ErrorText()));
        }
        // What a column of another type would take otherwise, said in the file and the log.
        const std::pair<QStringList, QString> notes[] = {
            {narrower.Rounded,
             u" の値は、小数部や秒の小数部の桁が少ない列 (整数の列を含む) に読み込むと、エラーにならずに丸められます。"_s},
            {narrower.Whole, u" の整数は、浮動小数点数の列に読み込むと、桁の多い値がエラーにならずに丸められます。"_s},
            {narrower.Dated, u" の日時は、日付の列に読み込むと時刻が、時刻の列に読み込むと日付が、エラーにならずに失われます。"_s},
            {o.Output == dtMySQL ? narrower.TimeOfDay : QStringList(),
             u" の時刻は、日付や日時の列に読み込むと、エラーにならずに日付として読まれます。"_s},
            {o.Output == dtPostgreSQL ? narrower.Zoneless : QStringList(),
             u" の時差のない日時は、時差付きの列には UTC の日時として読み込まれます。"_s},
        };
        for (const auto &[columns, what] : notes) {
            if (columns.isEmpty())
                continue;
            const QString names = columns.join(u", "_s);
            r.Log << label + u": 列 "_s + names + what;
            if (!file->Add(QString(u"-- 列 "_s + SQLCommentText(names) + what)))
                return fail(krSaveFailedText(file->Path(), file->ErrorText()));
        }
        if (!addStatements(file, guard.Before))
            return fail(krSaveFailedText(file->Path(), file->ErrorText()));
        // Every line starts alike; the values go straight into the file's text.
        QString lineHead = InsertLine(head, names, {}).chopped(1);
        // An identity that is always generated takes the numbers only when told.
        if (o.Output == dtPostgreSQL && !sequenced.isEmpty())
            lineHead.insert(lineHead.lastIndexOf(u" VALUES("_s), u" OVERRIDING SYSTEM VALUE"_s);
        // The line's end, its terminator line with it.
        const QString lineTail = u")\r\n"_s + terminator;
        TRowText line;
        TCopyText copyText;
        const bool byCopy = reader->ByCopy();
        // A MariaDB/MySQL stream: each value made from the server's bytes,
        // as the value the stream would make of them is written.
        const TkrMyRawRow *raw = reader->StreamRow();
        TFieldText myText;
        QList<MyRawKind> rawKinds;
        for (int j = 0; j < plans.size(); ++j)
            rawKinds << (raw ? MyRawKindOf(raw->RawType(j), plans.at(j).Class) : MyRawKind::Value);
        // One value of the row, appended to a UTF-16 line.
        auto appendField = [&](TRowText &out, int j) {
            const ValuePlan &plan = plans.at(j);
            if (rawKinds.at(j) != MyRawKind::Value) {
                const char *data = nullptr;
                qsizetype size = 0;
                raw->RawField(j, data, size);
                if (data)
                    return AppendMyRaw(out, plan, rawKinds.at(j), data, size, myText, *reader, j);
                out += u"NULL"_s;
                return true;
            }
            if (byCopy && plan.Class != TkrInsertClass::Binary) {
                const char *field = nullptr;
                int size = 0;
                reader->CopyField(j, field, size);
                if (field)
                    return AppendText(out, plan, copyText.Decode(field, size));
                out += u"NULL"_s;
                return true;
            }
            return AppendValue(out, plan, reader->Value(j));
        };
        // Into a UTF-8 file the line is made in its bytes: the server's UTF-8
        // goes on as it came where the literal is made of it, and only the
        // other values pass through UTF-16.
        const bool utf8 = file->Utf8();
        TRowBytes bytes;
        TRowText scratch;
        const QByteArray lineHead8 = lineHead.toUtf8(), lineTail8 = lineTail.toUtf8();
        auto appendField8 = [&](int j) {
            const ValuePlan &plan = plans.at(j);
            MyRawKind kind = rawKinds.at(j);
            const char *data = nullptr;
            qsizetype size = 0;
            bool field = true;
            if (kind != MyRawKind::Value) {
                raw->RawField(j, data, size);
            } else if (byCopy && plan.Class != TkrInsertClass::Binary) {
                int n = 0;
                reader->CopyField(j, data, n);
                size = n;
                // A field with escapes in it: their way.
                if (data && !std::memchr(data, '\\', size_t(size)))
                    kind = MyRawKind::Text;
            } else {
                field = false;
            }
            if (field && !data) {
                AppendAscii(bytes, "NULL");
                return true;
            }
            if (kind != MyRawKind::Value && AppendUtf8Field(bytes, plan, kind, QByteArrayView(data, size)))
                return true;
            scratch.clear();
            const bool good = appendField(scratch, j);
            AppendUtf8(bytes, scratch.view());
            return good;
        };
        qint64 row = 0;
        bool writeFailed = false;
        int badValues = 0, longLines = 0;
        // Shown before the first row, so an empty table shows too.
        std::pair<qint64, qint64> shown{0, total};
        const auto show = [&] {
            if (total < 0 && !reader->Counting())
                total = reader->Count();
            shown = {row, total};
            o.Progress(i + 1, count, row, total);
        };
        if (o.Progress)
            show();
        while (reader->Next()) {
            ++row;
            if (o.Progress && (row == 1 || row % 1000 == 0))
                show();
            if (utf8) {
                bytes.clear();
                bytes += lineHead8;
            } else {
                line.clear();
                line += lineHead;
            }
            bool bad = false;
            for (int j = 0; j < plans.size(); ++j) {
                bool good;
                if (utf8) {
                    if (j > 0)
                        bytes += ',';
                    good = appendField8(j);
                } else {
                    if (j > 0)
                        line += u',';
                    good = appendField(line, j);
                }
                if (!good) {
                    if (badValues < 20)
                        r.Log << label + u": "_s + written.at(j).Name + u" ("_s + written.at(j).Type + u") "_s +
                                     QString::number(row) + u"行目の値を出力できません。行を出力しませんでした。"_s;
                    bad = true;
                }
            }
            // A value the file's encoding cannot hold would read back with "?" in
            // it: the row is left out, named, as one the output cannot hold.
            if (!bad && ansi) {
                const QStringList lost = krUnmappedChars(line.view().mid(lineHead.size()), enc);
                if (!lost.isEmpty()) {
                    if (badValues < 20)
                        r.Log << label + u": "_s + QString::number(row) +
                                     u"行目の値にファイルの形式 (SHIFT-JIS) で表せない文字 %1 があります。"
                                     u"行を出力しませんでした。"_s.arg(krUnmappedCharsText(lost));
                    bad = true;
                }
            }
            // A row is written whole or not at all: never with a NULL in place of its value.
            if (bad) {
                ++badValues;
                continue;
            }
            bool added;
            if (utf8)
                bytes += lineTail8;
            else
                line += lineTail;
            // The server's usual packet (and its client's) holds 16 MB: a longer statement stops the load.
            if (o.Output == dtMySQL &&
                (utf8 ? bytes.view().size() : EncodedSizeOver(line.view(), enc, kMyUsualPacket)) > kMyUsualPacket &&
                longLines++ < 20)
                r.Log << label + u": "_s + QString::number(row) +
                             u"行目の INSERT 文は 16 MB を超えます。読み込むサーバーとクライアントの "
                             u"max_allowed_packet を、この文より大きくしてください。"_s;
            added = utf8 ? file->AddUtf8(bytes.view()) : file->Add(line.view());
            if (!added) {
                writeFailed = true;
                break;
            }
        }
        // The table's last figure with its total, unless the loop showed it.
        if (o.Progress) {
            if (total < 0)
                total = reader->Count(); // waits for a count asked aside
            if (shown != std::pair(row, total))
                show();
        }
        if (writeFailed)
            return fail(krSaveFailedText(file->Path(), file->ErrorText()));
        if (!reader->Error().isEmpty() || reader->Stopped()) {
            // A table read half way is not written at all.
            if (reader->Stopped())
                r.Stopped = true;
            else
                passOver(reader->Error());
            if (!file->Rewind(mark))
                return fail(krSaveFailedText(file->Path(), file->ErrorText()));
            if (r.Stopped)
                break;
            continue;
        }
        r.PassedOver += badValues;
        r.Rows += row - badValues;
        if (row > 0)
            for (qsizetype k = 0; k < sequenced.size(); ++k)
                if (!addStatements(file, SequenceCatchUpSql(o.Output, head, quoteOut(sequenced.at(k)), sequenced.at(k),
                                                            sequenceOf.at(k))))
                    return fail(krSaveFailedText(file->Path(), file->ErrorText()));
        if (!addStatements(file, guard.After))
            return fail(krSaveFailedText(file->Path(), file->ErrorText()));
        // A table a trigger fills beside its own rows, which no key tells apart.
        for (const QString &f : guard.Unguarded)
            passOver(u"トリガーが "_s + f + u" に入れる行は、そのテーブルに主キーがないため取り除けません。"_s);
        if (o.FilePerTable) {
            if (!addStatements(file, ownSwitch.On) || !addStatements(file, footLines) ||
                (commit && (!file->Add(u"COMMIT"_s) || !file->Add(terminator))))
                return fail(krSaveFailedText(file->Path(), file->ErrorText()));
            if (!own->Commit())
                return fail(krSaveFailedText(own->Path(), own->ErrorText()));
            noteLost(*own);
            r.Files << own->Path();
        }
        ++r.TablesWritten;
    }
    if (one && r.Stopped) {
        // A stopped run leaves no script that looks whole.
        one->Cancel();
        r.TablesWritten = 0;
        r.Log << u"中断したため insert.sql を出力しませんでした。"_s;
    } else if (one) {
        if (!addStatements(one.get(), oneSwitch.On) || !addStatements(one.get(), footLines) ||
            (commit && (!one->Add(u"COMMIT"_s) || !one->Add(terminator))))
            return fail(krSaveFailedText(one->Path(), one->ErrorText()));
        if (!one->Commit())
            return fail(krSaveFailedText(one->Path(), one->ErrorText()));
        noteLost(*one);
        r.Files << one->Path();
    }
    return r;
}

QString TkrInsertExport::FinalMessage(const TkrInsertExportResult &r)
{
    if (r.Failed)
        return {};
    QString text = r.Stopped ? u"Insert文の生成を中断しました。"_s : u"Insert文が生成されました。"_s;
    if (r.Stopped && r.Tables > r.TablesWritten)
        text += u"\r\n( %1件のテーブルを出力しませんでした。 )"_s.arg(r.Tables - r.TablesWritten);
    if (r.PassedOver > 0)
        text += u"\r\n( %1件のテーブルや値を出力しませんでした。ログを確認してください )"_s.arg(r.PassedOver);
    return text;
}
