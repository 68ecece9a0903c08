#include "migrate/migrun.h"

#include <QDir>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "common/krutils.h"
#include "db/dbmodule.h"
#include "db/rowwriter.h"
#include "db/serverfilled.h"
#include "migrate/migswitch.h"
#include "migrate/rowreader.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/standin.h"
#include "model/nameservices.h"
#include "platform/abort.h"
#include "platform/pgcopy.h"
#include "platform/dbsession.h"
#include "platform/textcodec.h"

using namespace Qt::StringLiterals;

namespace {

// Types whose values the run never writes.
const QStringList kSkipTypes = {u"CIRCLE"_s, u"LINE"_s, u"POINT"_s};
// Types only a PostgreSQL target holds: from another source they are not written.
const QStringList kPgOnlyTypes = {u"CIDR"_s, u"INET"_s, u"VARBIT"_s};

// The attribute's type is never written from this source. A MariaDB/MySQL
// POINT between two such servers goes as the server's own bytes.
bool MigSkipped(TkrDatabaseType from, TkrDatabaseType to, const QString &dataType)
{
    const QString t = dataType.trimmed().toUpper();
    return (kSkipTypes.contains(t) && !(from == dtMySQL && to == dtMySQL && t == u"POINT"_s)) ||
           (kPgOnlyTypes.contains(t) && (from != dtPostgreSQL || to != dtPostgreSQL));
}

// A MariaDB/MySQL spatial type, in any case.
bool MigMyGeometry(const QString &dataType)
{
    static const QStringList types = {u"geometry"_s,   u"point"_s,           u"linestring"_s,
                                      u"polygon"_s,    u"multipoint"_s,      u"multilinestring"_s,
                                      u"multipolygon"_s, u"geometrycollection"_s};
    return types.contains(dataType.trimmed().toLower());
}

// A target column that takes text.
bool MigTextTarget(const QString &dataType)
{
    const QString t = dataType.trimmed().toUpper();
    return t.contains(u"CHAR"_s) || t.contains(u"TEXT"_s) || t.contains(u"CLOB"_s);
}

// A spatial value goes into a spatial column of a MariaDB/MySQL target as the
// server's bytes (SRID and WKB), into a text column as its WKT.
bool MigGeometryCarried(TkrDatabaseType to, const QString &targetType)
{
    return (to == dtMySQL && MigMyGeometry(targetType)) || MigTextTarget(targetType);
}

// A target column that takes bytes; any other takes a byte array as text.
bool MigBinaryTarget(TkrDatabaseType to, const QString &dataType)
{
    const QString t = dataType.trimmed().toUpper();
    if (to == dtPostgreSQL)
        return t == u"BYTEA"_s;
    return t.contains(u"BLOB"_s) || t.contains(u"BINARY"_s) || t == u"RAW"_s || t == u"LONG RAW"_s ||
           t == u"IMAGE"_s;
}

// MariaDB/MySQL source types whose values are text, whatever the collation
// (the driver hands a _bin one over as bytes).
bool MigMyTextSource(const QString &dataType)
{
    const QString t = dataType.toLower();
    return t.endsWith(u"char"_s) || t.endsWith(u"text"_s) || t == u"json"_s || t == u"enum"_s ||
           t == u"set"_s;
}

// A PostgreSQL source type whose text can end in " BC".
bool MigPgDatedSource(const QString &dataType)
{
    const QString t = dataType.toLower();
    return t == u"date"_s || t.startsWith(u"timestamp"_s);
}

// The bits of a MariaDB BIT value for a PostgreSQL bit column of the width.
QString MigBitText(const QVariant &v, int width)
{
    QString bits = QString::number(v.toULongLong(), 2);
    if (width > 0 && bits.size() < width)
        bits.prepend(QString(width - bits.size(), u'0'));
    return bits;
}

QString Num(qint64 n)
{
    return QLocale(QLocale::Japanese).toString(n);
}

// A setting's value as a literal.
QString MigQuoted(QString text)
{
    return u'\'' + text.replace(u'\'', u"''"_s) + u'\'';
}

// The first name that two members of one object of the JSON text share;
// empty when none does. Names are compared as written.
QString MigJsonDuplicateKey(QStringView text)
{
    if (!text.contains(u'{'))
        return {};
    struct TFrame
    {
        bool Object = false;
        bool KeyNext = false;
        QSet<QString> Keys;
    };
    QList<TFrame> stack;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"') {
            const qsizetype from = ++i;
            while (i < text.size() && text.at(i) != u'"')
                i += text.at(i) == u'\\' ? 2 : 1;
            if (!stack.isEmpty() && stack.last().Object && stack.last().KeyNext) {
                const QString key = text.mid(from, std::min(i, text.size()) - from).toString();
                if (stack.last().Keys.contains(key))
                    return key;
                stack.last().Keys.insert(key);
                stack.last().KeyNext = false;
            }
        } else if (c == u'{' || c == u'[') {
            stack.append({c == u'{', c == u'{', {}});
        } else if (c == u'}' || c == u']') {
            if (!stack.isEmpty())
                stack.removeLast();
        } else if (c == u',' && !stack.isEmpty() && stack.last().Object) {
            stack.last().KeyNext = true;
        }
    }
    return {};
}

// Whether a catalogue data type (lower case) holds an instant (1), a date
// and time or a time of day without a zone (0), or no time (-1).
int MigZoned(TkrDatabaseType type, const QString &dataType)
{
    if (type == dtMySQL)
        return dataType == u"timestamp"_s ? 1 : dataType == u"datetime"_s || dataType == u"time"_s ? 0 : -1;
    if (type == dtPostgreSQL && dataType.startsWith(u"time"_s))
        return dataType.endsWith(u"with time zone"_s) && !dataType.endsWith(u"without time zone"_s) ? 1 : 0;
    return -1;
}

// A column's type as the catalogue gives it: the data type in lower case,
// its scale, the digits of a second it keeps and its digits in all (-1
// where none is said).
struct TColFacts
{
    QString Type;
    int Scale = -1;
    int Precision = -1;
    int Digits = -1;
};

// What a column keeps of a value's text where it keeps less than any text:
// the server rounds or cuts what does not fit, some with a note, some silently.
struct TKeep
{
    enum Kind : quint8 { Any, Integer, Scale, Date, DateTime, Time, Single, Double, Year };
    Kind Holds = Any;
    // Integer: bits of the type; Scale: digits after the point; DateTime, Time: digits of a second
    int Digits = 0;
    int Total = -1; // Scale: digits in all, where said
};

TKeep KeepOf(const TColFacts &f)
{
    static const QHash<QString, int> integers = {{u"tinyint"_s, 8}, {u"smallint"_s, 16}, {u"mediumint"_s, 24},
                                                 {u"int"_s, 32},    {u"integer"_s, 32},  {u"bigint"_s, 64}};
    const QString &t = f.Type;
    if (const auto it = integers.constFind(t); it != integers.cend())
        return {TKeep::Integer, *it};
    if ((t == u"decimal"_s || t == u"numeric"_s) && f.Scale >= 0)
        return {TKeep::Scale, f.Scale, f.Digits};
    // money keeps two decimals and, as a whole number of cents, 19 digits.
    if (t == u"money"_s)
        return {TKeep::Scale, 2, 19};
    if (t == u"date"_s)
        return {TKeep::Date};
    if (t == u"datetime"_s || t.startsWith(u"timestamp"_s))
        return {TKeep::DateTime, f.Precision >= 0 ? f.Precision : 6};
    if (t.startsWith(u"time"_s))
        return {TKeep::Time, f.Precision >= 0 ? f.Precision : 6};
    if (t == u"float"_s || t == u"real"_s)
        return {TKeep::Single};
    if (t == u"double"_s || t == u"double precision"_s)
        return {TKeep::Double};
    if (t == u"year"_s)
        return {TKeep::Year};
    return {};
}

// Whether every value of the source column stays whole in the target column.
// A float holds every whole number up to 2^24, a double up to 2^53; a
// decimal of up to 6 and 15 digits reads back the same from either.
bool KeepsAll(const TKeep &target, const TKeep &source)
{
    switch (target.Holds) {
    case TKeep::Any:
        return true;
    case TKeep::Integer:
        return source.Holds == TKeep::Integer;
    case TKeep::Scale:
        return source.Holds == TKeep::Integer || (source.Holds == TKeep::Scale && source.Digits <= target.Digits);
    case TKeep::Date:
        return source.Holds == TKeep::Date;
    case TKeep::DateTime:
        return source.Holds == TKeep::Date ||
               (source.Holds == TKeep::DateTime && source.Digits <= target.Digits);
    case TKeep::Time:
        return source.Holds == TKeep::Time && source.Digits <= target.Digits;
    case TKeep::Single:
        return source.Holds == TKeep::Single || (source.Holds == TKeep::Integer && source.Digits <= 24) ||
               (source.Holds == TKeep::Scale && source.Total >= 0 && source.Total <= 6);
    case TKeep::Double:
        return source.Holds == TKeep::Single || source.Holds == TKeep::Double ||
               (source.Holds == TKeep::Integer && source.Digits <= 53) ||
               (source.Holds == TKeep::Scale && source.Total >= 0 && source.Total <= 15);
    case TKeep::Year:
        return source.Holds == TKeep::Year;
    }
    return true;
}

// Digits after position from that are not zero, past the first keep of them.
bool NonZeroPast(QStringView text, qsizetype from, int keep)
{
    for (qsizetype i = from; i < text.size() && text.at(i).isDigit(); ++i)
        if (i - from >= keep && text.at(i) != u'0')
            return true;
    return false;
}

// The shortest text of a number as the type holds it.
template <class T> std::string Shortest(T v)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// A decimal number's text as its sign, its digits without the zeros at
// either end and the power of ten of the first: "-012.50" and "-1.25e1"
// both give "-125e2". Empty for text that is no decimal number.
std::string DecimalKey(std::string_view text)
{
    size_t i = 0;
    const bool negative = i < text.size() && (text[i] == '-' || text[i] == '+') && text[i++] == '-';
    std::string digits;
    long long point = -1, exponent = 0;
    bool any = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            any = true;
            if (c == '0' && digits.empty()) {
                if (point < 0)
                    continue;
                --exponent; // a zero after the point, before the first digit
                continue;
            }
            digits += c;
            if (point < 0)
                ++exponent;
        } else if (c == '.' && point < 0) {
            point = 0;
        } else {
            break;
        }
    }
    if (!any)
        return {};
    if (i < text.size()) {
        if (text[i] != 'e' && text[i] != 'E')
            return {};
        long long e = 0;
        const char *b = text.data() + i + 1;
        if (b < text.data() + text.size() && *b == '+')
            ++b;
        const auto r = std::from_chars(b, text.data() + text.size(), e);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size())
            return {};
        exponent += e;
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty())
        return "0";
    return (negative ? "-" : "") + digits + 'e' + std::to_string(exponent);
}

// Why a floating point column of type T would hold the number's text as
// another number; empty when it reads back the same (or is no number).
template <class T> QString FloatChange(const QString &text, const QString &why)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    const std::string key = DecimalKey(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (key.empty())
        return {};
    T v{};
    const auto r = std::from_chars(bytes.constData() + (bytes.startsWith('+') ? 1 : 0),
                                   bytes.constData() + bytes.size(), v);
    if (r.ec == std::errc::result_out_of_range || (r.ec == std::errc() && !std::isfinite(v)))
        return why;
    if (r.ec != std::errc())
        return {};
    const std::string back = Shortest(v);
    return DecimalKey(back) == key ? QString() : why;
}

// Whether the text starts with a date ("2024-01-02", "0000-00-00").
bool HasDate(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isDigit())
        ++i;
    return i > 0 && i < text.size() && text.at(i) == u'-';
}

// Digits of a second past keep, after the last colon.
QString FractionChange(const QString &text, int keep)
{
    const qsizetype colon = text.lastIndexOf(u':');
    const qsizetype point = colon < 0 ? -1 : text.indexOf(u'.', colon);
    return point >= 0 && NonZeroPast(text, point + 1, keep) ? u"秒の小数部 %1 桁を超える桁が丸められます"_s.arg(keep)
                                                            : QString();
}

// Why the column would hold the value's text as another value; empty when it keeps it.
QString ChangedBy(const TKeep &k, const QString &text)
{
    switch (k.Holds) {
    case TKeep::Any:
        return {};
    case TKeep::Integer:
    case TKeep::Scale: {
        if (text.contains(u'e') || text.contains(u'E')) {
            // An exponent: the value itself says whether it has a fraction to lose.
            bool ok = false;
            const double d = text.toDouble(&ok);
            const double scaled = d * std::pow(10.0, k.Holds == TKeep::Integer ? 0 : k.Digits);
            return ok && std::isfinite(scaled) && scaled != std::trunc(scaled) ? u"丸められます"_s : QString();
        }
        const qsizetype point = text.indexOf(u'.');
        if (point < 0)
            return {};
        return NonZeroPast(text, point + 1, k.Holds == TKeep::Integer ? 0 : k.Digits)
                   ? (k.Holds == TKeep::Integer ? u"小数部が丸められます"_s
                                                : u"小数部 %1 桁を超える桁が丸められます"_s.arg(k.Digits))
                   : QString();
    }
    case TKeep::Date: {
        if (!HasDate(text))
            return text.contains(u':') ? u"時刻には日付がありません"_s : QString();
        // "yyyy-mm-dd" and a time of day: only midnight is the same date (an
        // instant is read in UTC, "+00").
        const qsizetype at = text.indexOf(u'-', 1);
        const qsizetype space = at < 0 ? -1 : text.indexOf(u' ', at);
        const qsizetype t = space >= 0 ? space : (at < 0 ? -1 : text.indexOf(u'T', at));
        if (t < 0)
            return {};
        const QStringView rest = QStringView(text).mid(t + 1);
        for (QChar c : rest)
            if (c != u'0' && c != u':' && c != u'.' && c != u'+' && c != u'-')
                return u"時刻が失われます"_s;
        return {};
    }
    case TKeep::DateTime:
        // A time of day has no date: the server would read its digits as one.
        if (!HasDate(text) && text.contains(u':'))
            return u"時刻には日付がありません"_s;
        return FractionChange(text, k.Digits);
    case TKeep::Time:
        if (HasDate(text))
            return u"日付が失われます"_s;
        return FractionChange(text, k.Digits);
    case TKeep::Single:
        return FloatChange<float>(text, u"単精度の浮動小数点数では値が変わります"_s);
    case TKeep::Double:
        return FloatChange<double>(text, u"倍精度の浮動小数点数では値が変わります"_s);
    case TKeep::Year: {
        // A year of one or two digits is read as one of 1970 to 2069.
        bool ok = false;
        const int year = text.trimmed().toInt(&ok);
        return ok && year > 0 && year < 100 ? u"2 桁の年は西暦 4 桁に読み替えられます"_s : QString();
    }
    }
    return {};
}

// The catalogue's facts of a table's columns by name in lower case; the
// PostgreSQL table as the statements name it (quoted), the MariaDB/MySQL
// one by database and name.
QHash<QString, TColFacts> ColumnFacts(TkrDbSession &s, TkrDatabaseType type, const QString &schema,
                                      const QString &table, const QString &quoted)
{
    QHash<QString, TColFacts> out;
    std::unique_ptr<TkrDbQuery> q;
    if (type == dtPostgreSQL)
        q = s.open(u"SELECT column_name, data_type, numeric_scale, datetime_precision, numeric_precision "
                   u"FROM information_schema.columns WHERE (table_schema, table_name) = "
                   u"(SELECT n.nspname::text, c.relname::text FROM pg_class c "
                   u"JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.oid = to_regclass(?))"_s,
                   {quoted});
    else if (type == dtMySQL)
        q = s.open(u"SELECT COLUMN_NAME, DATA_TYPE, NUMERIC_SCALE, DATETIME_PRECISION, NUMERIC_PRECISION "
                   u"FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?"_s,
                   {schema, table});
    while (q && q->next())
        out.insert(q->value(0).toString().toLower(),
                   {q->value(1).toString().toLower(), q->isNull(2) ? -1 : q->value(2).toInt(),
                    q->isNull(3) ? -1 : q->value(3).toInt(), q->isNull(4) ? -1 : q->value(4).toInt()});
    return out;
}

struct TCol
{
    const TkrAttribute *Attr = nullptr;
    int Source = -1; // position in the source row; -1 for values that come from the setting
    int Kind = 0;
    QString SourceType;          // the catalogue's data type, lower case
    bool Binary = false;         // the target column takes bytes
    bool TextSource = false;     // the source's bytes are text
    bool CheckBC = false;        // a date before the common era has no value in the target
    bool BitsToText = false;     // a MariaDB BIT into a PostgreSQL bit column
    bool TextToBits = false;     // a PostgreSQL bit string into a MariaDB BIT column
    bool UtcInstant = false;     // a MariaDB TIMESTAMP read in UTC, for a PostgreSQL target
    bool NoNegativeZero = false; // the target keeps no -0 (a MariaDB/MySQL float makes it 0)
    bool Jsonb = false;          // JSON text into a jsonb column, which keeps the last of two members of a name
    TKeep Keep;                  // what the target column keeps of a value the source's may exceed
    std::optional<TkrMyMembers> Members; // a MariaDB/MySQL ENUM or SET target: its members
};

class TMigRun
{
public:
    TMigRun(const TkrMigJob &job, const TkrMigHooks &hooks)
        : m_job(job)
        , m_hooks(hooks)
        , m_to(job.To)
    {
    }
    TkrMigResult Run();

private:
    // A line for the window and the table's log file.
    void Both(const QString &line)
    {
        Memo(line);
        m_logList << line;
    }
    void Memo(const QString &line)
    {
        if (m_hooks.Log)
            m_hooks.Log(line);
    }
    void Status(const QString &text)
    {
        if (m_hooks.Status)
            m_hooks.Status(text);
    }
    void Idle()
    {
        if (m_hooks.Idle)
            m_hooks.Idle();
    }
    QString Q(const QString &name) const { return m_job.Model->DQuote(name, m_job.ToType); }
    QString TargetSchema(const TkrMigTable &t) const
    {
        if (t.TargetSchema.isEmpty())
            return MigTableSchema(*t.Entity, m_job.ToType, m_job.UserTo, m_job.DBNameTo, m_job.StandInFor);
        return m_job.ToType == dtMySQL ? StandInSchema(t.TargetSchema, m_job.StandInFor, m_job.DBNameTo)
                                       : t.TargetSchema;
    }
    // The table's folder under the log root, made when missing.
    QString Folder(const QString &schema, const QString &table)
    {
        const QString dir = QDir(m_job.LogRoot).filePath(MigLogFolderName(schema, table));
        QDir().mkpath(dir);
        return dir;
    }
    void WriteLines(const QString &dir, const QString &prefix, const QString &ext, const QStringList &lines)
    {
        const QString path =
            UniqueFileName(QDir(dir).filePath(prefix + MigLogStamp(QDateTime::currentDateTime()) + ext));
        QString text;
        for (const QString &l : lines)
            text += l + u"\r\n"_s;
        QString error;
        if (!krWriteTextFile(path, text, TkrTextEncoding::UTF8, false, &error))
            Memo(error);
    }
    // The ticked tables whose source is the target table itself, "schema.table".
    QStringList SelfTables() const;
    void SwitchSteps(const QList<TkrMigSwitchStep> &steps, bool disabling);
    // The sequences of the columns written go past the rows that arrived.
    void CatchUpSequences(const QString &schema, const QString &table, const QList<TCol> &cols,
                          const TkrServerFilledColumns &filled);
    void Table(int index);
    void SetSessions();
    void RestoreSessions();
    // Runs a session setting; a refusal is a failure of the run.
    void Setting(TkrDbSession &s, const QString &sql)
    {
        if (s.execute(sql))
            return;
        const QString line = u"[セッション設定失敗] "_s + sql + u": "_s + s.lastError().text;
        Both(line);
        m_r.SwitchFailures << line;
    }
    static QString Read(TkrDbSession &s, const QString &sql)
    {
        auto q = s.open(sql);
        return q && q->next() ? q->value(0).toString() : QString();
    }

    const TkrMigJob &m_job;
    const TkrMigHooks &m_hooks;
    TkrDbSession *m_to;
    QStringList m_logList; // lines since the last log file
    QStringList m_recList; // the current table's refused rows
    QSet<QString> m_switchedOff;
    TkrMigResult m_r;
    QList<std::pair<TkrDbSession *, QString>> m_restore; // the sessions' settings before the run
};

// The sessions as the values need them: MariaDB/MySQL in UTC (a TIMESTAMP
// is an instant) and, as target, strict and in utf8mb4 so that a value it
// cannot hold is refused, not clipped; PostgreSQL dates in ISO form.
void TMigRun::SetSessions()
{
    auto my = [this](TkrDbSession &s, bool target) {
        const QString zone = Read(s, u"SELECT @@SESSION.time_zone"_s);
        if (!zone.isEmpty())
            m_restore.append({&s, u"SET time_zone = "_s + MigQuoted(zone)});
        Setting(s, u"SET time_zone = '+00:00'"_s);
        if (!target)
            return;
        Setting(s, u"SET NAMES utf8mb4"_s);
        // A value the server rounds or cuts it may report as a note only: notes are asked for.
        const QString notes = Read(s, u"SELECT @@SESSION.sql_notes"_s);
        if (!notes.isEmpty())
            m_restore.append({&s, u"SET SESSION sql_notes = "_s + notes});
        Setting(s, u"SET SESSION sql_notes = 1"_s);
        const QString mode = Read(s, u"SELECT @@SESSION.sql_mode"_s);
        m_restore.append({&s, u"SET SESSION sql_mode = "_s + MigQuoted(mode)});
        QStringList modes = mode.split(u',', Qt::SkipEmptyParts);
        // Zero dates are values of their own that must arrive.
        modes.removeAll(u"NO_ZERO_DATE"_s);
        modes.removeAll(u"NO_ZERO_IN_DATE"_s);
        for (const QString &m : {u"STRICT_ALL_TABLES"_s, u"STRICT_TRANS_TABLES"_s})
            if (!modes.contains(m))
                modes << m;
        Setting(s, u"SET SESSION sql_mode = "_s + MigQuoted(modes.join(u',')));
    };
    // PostgreSQL in UTC too: a date-time without a zone goes into a column
    // with one as a UTC time, and one with a zone into one without as its
    // UTC wall clock, whatever zone the database is set to.
    auto pgZone = [this](TkrDbSession &s) {
        const QString zone = Read(s, u"SHOW TimeZone"_s);
        if (!zone.isEmpty())
            m_restore.append({&s, u"SET TimeZone = "_s + MigQuoted(zone)});
        Setting(s, u"SET TimeZone = 'UTC'"_s);
    };
    if (m_job.FromType == dtPostgreSQL) {
        const QString style = Read(*m_job.From, u"SHOW DateStyle"_s);
        if (!style.isEmpty())
            m_restore.append({m_job.From, u"SET DateStyle = "_s + MigQuoted(style)});
        Setting(*m_job.From, u"SET DateStyle = 'ISO, YMD'"_s);
        pgZone(*m_job.From);
    }
    if (m_job.ToType == dtPostgreSQL && m_to && m_to != m_job.From)
        pgZone(*m_to);
    if (m_job.FromType == dtMySQL && m_job.From != m_to)
        my(*m_job.From, false);
    if (m_job.ToType == dtMySQL && m_to)
        my(*m_to, true);
}

// What the server and database of a session are, as the server says: two
// host names can reach one server. Empty when the session cannot tell.
QString MigServerIdentity(TkrDbSession &s, TkrDatabaseType type)
{
    auto read = [&s](const QString &sql) {
        auto q = s.open(sql);
        return q && q->next() ? q->value(0).toString() : QString();
    };
    if (type == dtPostgreSQL) {
        QString server = read(u"SELECT system_identifier::text FROM pg_control_system()"_s);
        if (server.isEmpty())
            server = read(u"SELECT pg_postmaster_start_time()::text || '/' || current_setting('port')"_s);
        const QString database = read(u"SELECT current_database()"_s);
        return server.isEmpty() || database.isEmpty() ? QString() : server + u'/' + database;
    }
    if (type == dtMySQL)
        return read(u"SELECT CONCAT_WS('/', @@hostname, @@port, @@datadir, @@socket)"_s);
    return {};
}

QStringList TMigRun::SelfTables() const
{
    QStringList out;
    if (!m_job.From || !m_to || m_job.FromType != m_job.ToType)
        return out;
    if (m_job.From != m_to) {
        const QString from = MigServerIdentity(*m_job.From, m_job.FromType);
        if (from.isEmpty() || from != MigServerIdentity(*m_to, m_job.ToType))
            return out;
    }
    // MariaDB/MySQL names of databases and tables may fold their case.
    const bool folds = m_job.ToType == dtMySQL && Read(*m_to, u"SELECT @@lower_case_table_names"_s).toInt() != 0;
    for (const TkrMigTable &t : m_job.Tables) {
        if (!t.Ticked || !t.Entity || t.SourceTable.isEmpty())
            continue;
        const QString schema = TargetSchema(t);
        const QString table = t.Entity->PhysicalName();
        bool same = false;
        if (m_job.ToType == dtPostgreSQL) {
            // Each name as its side's statements spell it, resolved by the server.
            auto oid = [](TkrDbSession &s, const QString &name) {
                auto q = s.open(u"SELECT to_regclass(?)::oid::text"_s, {name});
                return q && q->next() ? q->value(0).toString() : QString();
            };
            const QString source = oid(*m_job.From, TkrRowReader::QuoteName(m_job.FromType, t.SourceSchema) +
                                                        u'.' + TkrRowReader::QuoteName(m_job.FromType, t.SourceTable));
            same = !source.isEmpty() && source == oid(*m_to, Q(schema) + u'.' + Q(table));
        } else {
            const Qt::CaseSensitivity cs = folds ? Qt::CaseInsensitive : Qt::CaseSensitive;
            same = t.SourceSchema.compare(schema, cs) == 0 && t.SourceTable.compare(table, cs) == 0;
        }
        if (same)
            out << schema + u'.' + table;
    }
    return out;
}

void TMigRun::RestoreSessions()
{
    for (auto it = m_restore.crbegin(); it != m_restore.crend(); ++it)
        if ((it->first != m_job.To || it->first == m_to) && it->first->connected())
            it->first->execute(it->second);
    m_restore.clear();
}

void TMigRun::SwitchSteps(const QList<TkrMigSwitchStep> &steps, bool disabling)
{
    QSet<int> brokenGroups;
    for (const TkrMigSwitchStep &s : steps) {
        if (s.Group >= 0 && brokenGroups.contains(s.Group))
            continue;
        if (!disabling && !s.Key.isEmpty() && !m_switchedOff.contains(s.Key))
            continue;
        QString error;
        if (!m_to || !m_to->connected())
            error = u"データベース未接続"_s;
        else if (!m_to->execute(CleanStatementText(s.Sql, m_job.ToType)))
            error = m_to->lastError().text;
        if (error.isEmpty()) {
            if (disabling && !s.Key.isEmpty())
                m_switchedOff.insert(s.Key);
            continue;
        }
        const QString line = MigSwitchFailureLine(s, error);
        Both(line);
        m_r.SwitchFailures << line;
        if (s.Group >= 0)
            brokenGroups.insert(s.Group);
    }
}

void TMigRun::CatchUpSequences(const QString &schema, const QString &table, const QList<TCol> &cols,
                               const TkrServerFilledColumns &filled)
{
    TkrDbSession &to = *m_to;
    for (qsizetype i = 0; i < filled.Sequenced.size(); ++i) {
        const QString &column = filled.Sequenced.at(i);
        bool written = false;
        for (const TCol &c : cols)
            written = written || c.Attr->ColumnName().compare(column, Qt::CaseInsensitive) == 0;
        if (!written)
            continue;
        for (const QString &sql : SequenceCatchUpSql(m_job.ToType, Q(schema) + u'.' + Q(table), Q(column),
                                                     column, filled.SequenceOf.at(i)))
            if (!to.execute(sql)) {
                const QString line = u"[順序更新失敗："_s + schema + u'.' + table + u'.' + column + u"]"_s +
                                     to.lastError().text;
                Both(line);
                m_r.SwitchFailures << line;
                break;
            }
    }
}

void TMigRun::Table(int index)
{
    const TkrMigTable &t = m_job.Tables.at(index);
    const TkrEntityInstance &e = *t.Entity;
    const QString schema = TargetSchema(t);
    const QString table = e.PhysicalName();
    TkrDbSession &from = *m_job.From;
    TkrDbSession &to = *m_to;
    qint64 total = 0, read = 0, committed = 0;
    m_recList.clear();

    auto refuse = [&](const QVariantList &values, const QString &message) {
        const QString n = QString::number(m_recList.size() + 1);
        m_logList << u"ERR"_s + n + u": "_s + message;
        QStringList texts;
        for (const QVariant &v : values)
            texts << krRowValueText(v);
        m_recList << u"ERR"_s + n + u": "_s + texts.join(u',');
        ++m_r.RowsRefused;
    };

    // Preparation: the delete, the source's columns, the statement, the count.
    std::unique_ptr<TkrRowReader> reader;
    std::unique_ptr<TkrRowWriter> writer;
    QList<TCol> cols;
    TkrServerFilledColumns filled;
    QString into; // "schema.table (columns)"
    bool passedOver = false;
    QString failure;
    bool lost = false;
    [&] {
        if (m_job.DelData) {
            Both(u"移行先テーブルのデータを削除中・・・"_s);
            if (!to.execute(u"delete from "_s + Q(schema) + u'.' + Q(table))) {
                failure = to.lastError().text;
                lost = krSessionLost(to, to.lastError());
                return;
            }
        }
        Both(schema + u'.' + table + u" への移行を開始・・・"_s);
        if (m_hooks.TableResult)
            m_hooks.TableResult(index, QString());
        // The source's columns with their types: time values travel as text,
        // which keeps their fractions of a second whole.
        QStringList names, selects, types;
        QList<TColFacts> sourceFacts;
        QString error;
        const QString src = TkrRowReader::QuoteName(m_job.FromType, t.SourceSchema) + u'.' +
                            TkrRowReader::QuoteName(m_job.FromType, t.SourceTable);
        // The type of the target column each source column goes into.
        QHash<QString, QString> targetTypes;
        for (const TkrAttribute *a : e.Attributes())
            if (a->ColumnType() != stLogical && std::max(0, a->MigSetType()) == 0)
                targetTypes.insert(a->ColumnName().toUpper(), a->DataType());
        if (m_job.FromType == dtPostgreSQL || m_job.FromType == dtMySQL) {
            auto q = from.open(u"SELECT column_name, data_type, numeric_scale, datetime_precision, numeric_precision "
                               u"FROM information_schema.columns "
                               u"WHERE table_schema = ? AND table_name = ? ORDER BY ordinal_position"_s,
                               {t.SourceSchema, t.SourceTable});
            if (!q) {
                failure = from.lastError().text;
                return;
            }
            while (q->next()) {
                const QString name = q->value(0).toString();
                const QString type = q->value(1).toString().toLower();
                names << name;
                types << type;
                sourceFacts.append({type, q->isNull(2) ? -1 : q->value(2).toInt(),
                                    q->isNull(3) ? -1 : q->value(3).toInt(), q->isNull(4) ? -1 : q->value(4).toInt()});
                const QString qn = TkrRowReader::QuoteName(m_job.FromType, name);
                selects << MigSourceSelect(m_job.FromType, m_job.ToType, qn, type,
                                           targetTypes.value(name.toUpper()));
                if (m_job.FromType == dtPostgreSQL && m_job.ToType != dtPostgreSQL &&
                    type == u"time with time zone"_s) {
                    // The target's time holds no offset: named, so the run does not end plain.
                    const QString line = u"%1.%2: 時刻の時差 (time with time zone) は移行先に書けないため、"
                                         u"UTC の時刻で移行します。"_s.arg(table, name);
                    Both(line);
                    m_r.PassedOver << line;
                    passedOver = true;
                } else if (m_job.FromType == dtPostgreSQL && m_job.ToType != dtPostgreSQL &&
                           type == u"timestamp with time zone"_s) {
                    // The same instant in every path: said once per column.
                    Both(u"%1.%2: 時差付きの日時 (timestamp with time zone) は UTC の日時で移行します。"_s.arg(
                        table, name));
                }
            }
            if (names.isEmpty()) {
                failure = u"移行元テーブル %1 がありません。"_s.arg(src);
                return;
            }
        } else {
            names = TkrRowReader::ColumnNames(from, m_job.FromType, src, error);
            if (!error.isEmpty()) {
                failure = error;
                return;
            }
            for (const QString &n : std::as_const(names))
                selects << TkrRowReader::QuoteName(m_job.FromType, n);
        }
        const QList<qsizetype> sources = MigPairColumns(e, names, m_job.FromType);
        // What the target's server makes itself: generated columns take no
        // value, an identity that is always generated takes ours only when told.
        QString filledError;
        ReadServerFilledColumns(to, m_job.ToType, schema, table, filled, filledError);
        // What each target column keeps of a value, where the source's may hold more.
        const QHash<QString, TColFacts> targetFacts =
            ColumnFacts(to, m_job.ToType, schema, table, Q(schema) + u'.' + Q(table));
        const QHash<QString, TkrMyMembers> targetMembers =
            m_job.ToType == dtMySQL ? krMyMemberColumns(to, schema, table) : QHash<QString, TkrMyMembers>();
        // A MariaDB/MySQL trigger that runs before each row may set its values
        // anew; only a run that switches the triggers off keeps them: named
        // before the rows go.
        if (m_job.ToType == dtMySQL && !m_job.DelFK) {
            auto q = to.open(u"SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = ? "
                             u"AND EVENT_OBJECT_TABLE = ? AND EVENT_MANIPULATION = 'INSERT' AND "
                             u"ACTION_TIMING = 'BEFORE'"_s,
                             {schema, table});
            QStringList names;
            while (q && q->next())
                names << q->value(0).toString();
            if (!names.isEmpty()) {
                Both(u"%1.%2: BEFORE INSERT トリガー (%3) が移行する行の値を書き換えることがあります。"
                     u"「移行先DBの外部キーを無視する」を選ぶと、トリガーを外して移行します。"_s.arg(
                         schema, table, names.join(u", "_s)));
                // No row is missing for it: the table is counted as one a trigger ran on.
                ++m_r.Warnings;
                ++m_r.TablesTriggered;
            }
        }
        QStringList targets;
        for (qsizetype i = 0; i < e.Attributes().Count(); ++i) {
            const TkrAttribute *a = e.Attributes()[i];
            if (a->ColumnType() == stLogical)
                continue;
            const int kind = std::max(0, a->MigSetType());
            if (kind == 4 || MigSkipped(m_job.FromType, m_job.ToType, a->DataType()))
                continue;
            if (filled.Generated.contains(a->ColumnName(), Qt::CaseInsensitive)) {
                Both(u"列 %1 は移行先で値が作られるため、書きません。"_s.arg(a->ColumnName()));
                continue;
            }
            TCol c{a, -1, kind};
            c.Binary = MigBinaryTarget(m_job.ToType, a->DataType());
            if (const auto it = targetMembers.constFind(a->ColumnName().toLower()); it != targetMembers.cend())
                c.Members = *it;
            if (kind == 0) {
                c.Source = int(sources[i]);
                if (c.Source < 0) {
                    passedOver = true;
                    continue;
                }
                c.SourceType = types.value(c.Source);
                const QString target = a->DataType().trimmed().toUpper();
                if (m_job.FromType == dtMySQL && MigMyGeometry(c.SourceType) &&
                    !MigGeometryCarried(m_job.ToType, target)) {
                    const QString line = u"%1.%2: 空間データ (%3) は移行先の型 %4 に書けないため、移行しません。"_s.arg(
                        table, a->ColumnName(), c.SourceType, a->DataType());
                    Both(line);
                    m_r.PassedOver << line;
                    passedOver = true;
                    continue;
                }
                if (m_job.FromType == dtMySQL) {
                    c.TextSource = MigMyTextSource(c.SourceType) ||
                                   (MigMyGeometry(c.SourceType) && !(m_job.ToType == dtMySQL && MigMyGeometry(target)));
                    c.BitsToText = c.SourceType == u"bit"_s && m_job.ToType == dtPostgreSQL;
                    c.UtcInstant = c.SourceType == u"timestamp"_s && m_job.ToType == dtPostgreSQL &&
                                   target.startsWith(u"TIMESTAMP"_s);
                } else if (m_job.FromType == dtPostgreSQL) {
                    c.CheckBC = m_job.ToType != dtPostgreSQL && MigPgDatedSource(c.SourceType);
                    c.TextToBits = c.SourceType.startsWith(u"bit"_s) && m_job.ToType == dtMySQL;
                    c.NoNegativeZero = m_job.ToType == dtMySQL &&
                                       (c.SourceType == u"double precision"_s || c.SourceType == u"real"_s);
                }
                if (c.BitsToText && !target.startsWith(u"BIT"_s) && target != u"VARBIT"_s)
                    c.BitsToText = false;
                if (c.TextToBits && target != u"BIT"_s)
                    c.TextToBits = false;
                const TColFacts &targetFact = targetFacts.value(a->ColumnName().toLower());
                const TColFacts &sourceFact = sourceFacts.value(c.Source);
                c.Keep = KeepOf(targetFact);
                if (KeepsAll(c.Keep, KeepOf(sourceFact)))
                    c.Keep = {};
                c.Jsonb = m_job.ToType == dtPostgreSQL && targetFact.Type == u"jsonb"_s && sourceFact.Type != u"jsonb"_s;
                // One zone rule whichever way: the sessions are in UTC.
                const int zonedFrom = MigZoned(m_job.FromType, sourceFact.Type);
                const int zonedTo = MigZoned(m_job.ToType, targetFact.Type);
                if (zonedFrom == 0 && zonedTo == 1)
                    Both(u"%1.%2: 時差のない日時 (%3) は UTC の日時として移行します。"_s.arg(table, a->ColumnName(),
                                                                                          sourceFact.Type));
                else if (zonedFrom == 1 && zonedTo == 0 &&
                         !(m_job.FromType == dtPostgreSQL && m_job.ToType != dtPostgreSQL))
                    Both(u"%1.%2: 時差付きの日時 (%3) は UTC の日時で移行します。"_s.arg(table, a->ColumnName(),
                                                                                     sourceFact.Type));
            }
            cols << c;
            targets << Q(a->ColumnName());
        }
        if (cols.isEmpty()) {
            failure = u"移行する列がありません。"_s;
            return;
        }
        TkrRowReader::Options o;
        o.Chunk = m_job.ReadChunk;
        o.Stop = m_hooks.Stop;
        // As the server sends them (by COPY from PostgreSQL) where the source
        // session is not also the target's.
        o.Copy = m_job.From != m_to;
        o.CountAhead = true;
        o.Stream = m_job.From != m_to;
        reader = TkrRowReader::ForTable(from, m_job.FromType, t.SourceSchema, t.SourceTable,
                                        selects.join(u", "_s), o);
        if (!reader->Open()) {
            failure = reader->Error();
            return;
        }
        // A count asked ahead is taken when it comes.
        total = reader->Counting() ? -1 : reader->Count();
        if (total < 0 && !reader->Counting()) {
            failure = reader->Error();
            return;
        }
        into = Q(schema) + u'.' + Q(table) + u" ("_s + targets.join(u", "_s) + u")"_s;
        QList<bool> binary;
        bool overriding = false;
        for (const TCol &c : std::as_const(cols)) {
            binary << c.Binary;
            overriding =
                overriding || filled.AlwaysIdentity.contains(c.Attr->ColumnName(), Qt::CaseInsensitive);
        }
        writer = std::make_unique<TkrRowWriter>(
            to, m_job.ToType,
            u"INSERT INTO "_s + into + (overriding ? u" OVERRIDING SYSTEM VALUE VALUES "_s : u" VALUES "_s),
            u"COPY "_s + into + u" FROM STDIN"_s, int(cols.size()), m_job.CommitCount, binary);
        // MariaDB/MySQL rows as literals in statements sized in bytes.
        if (m_job.ToType == dtMySQL) {
            writer->SetTextValues();
            writer->SetRefuseNoted();
            QStringList names;
            for (const TCol &c : std::as_const(cols))
                names << c.Attr->ColumnName();
            writer->SetLoadData(schema, table, names);
        }
        if (!writer->Prepare(failure)) {
            lost = krSessionLost(to, to.lastError());
            return;
        }
        if (!to.beginTransaction()) {
            failure = to.lastError().text;
            lost = krSessionLost(to, to.lastError());
        }
    }();
    if (!failure.isEmpty()) {
        reader.reset();
        writer.reset();
        if (to.inTransaction())
            to.rollback();
        Both(u"[テーブルデータ削除失敗："_s + schema + u'.' + table + u"]"_s + failure);
        WriteLines(Folder(schema, table), u"log"_s, u".txt"_s, m_logList);
        m_logList.clear();
        ++m_r.TablesFailed;
        if (lost) {
            m_r.Interrupted = true;
            Both(u"処理が中断されました。"_s);
        }
        return;
    }

    auto status = [&] {
        if (total < 0 && reader && !reader->Counting())
            total = reader->Count();
        if (total < 0)
            return; // shown once the count is there
        Status(schema + u'.' + table + u"  "_s + Num(read) + u"/"_s + Num(total) + u"件終了"_s);
        if (m_hooks.Progress)
            m_hooks.Progress(index, read, total);
    };
    TkrDbError error;
    bool broken = false;
    int warnings = 0;
    auto takeWarnings = [&] {
        for (const QString &w : writer->TakeWarnings()) {
            Both(w);
            ++warnings;
        }
    };
    // The row just read is refused, named by its source values.
    auto refuseRead = [&](const QString &message) {
        QVariantList source;
        for (int i = 0; i < reader->FieldCount(); ++i)
            source << reader->Value(i);
        refuse(source, message);
    };
    int jsonNotes = 0;
    // The values written for one source row (value(i) gives the source's
    // column i); rowError set where the row cannot go.
    auto makeRow = [&](const auto &value, QString &rowError) -> QVariantList {
        QVariantList values;
        values.reserve(cols.size());
        for (const TCol &c : std::as_const(cols)) {
            QVariant v;
            switch (c.Kind) {
            case 0:
                v = value(c.Source);
                // A NULL stays NULL, whatever its type.
                if (v.isNull())
                    break;
                if (v.typeId() == QMetaType::Bool && m_job.ToType != dtPostgreSQL)
                    v = QVariant(v.toBool() ? 1 : 0);
                else if (v.typeId() == QMetaType::QByteArray && c.TextSource && !c.Binary)
                    v = krUtf8Value(v.toByteArray().constData(), v.toByteArray().size()); // utf8mb4
                else if (c.CheckBC && v.toString().endsWith(u" BC"_s))
                    rowError = u"紀元前の日時 %1 は移行先の型に書けません。"_s.arg(v.toString());
                else if (c.BitsToText)
                    v = MigBitText(
                        v, c.Attr->DataType().trimmed().toUpper() == u"BIT"_s ? c.Attr->DataLength() : 0);
                else if (c.TextToBits) {
                    bool ok = false;
                    const qulonglong bits = v.toString().toULongLong(&ok, 2);
                    if (!ok)
                        rowError = u"ビット列 %1 は移行先の BIT に書けません。"_s.arg(v.toString());
                    v = QVariant(bits);
                } else if (c.UtcInstant)
                    v = QString(v.toString() + u"+00"_s); // read in UTC
                else if (c.NoNegativeZero && v.toDouble() == 0 && std::signbit(v.toDouble()))
                    rowError = u"負のゼロ (-0) は移行先の型に書けません。"_s;
                if (rowError.isEmpty() && c.Keep.Holds != TKeep::Any && v.typeId() != QMetaType::QByteArray &&
                    v.typeId() != QMetaType::Bool) {
                    // A value the target would round or cut is refused, not changed.
                    const QString text = v.toString();
                    const QString why = ChangedBy(c.Keep, text);
                    if (!why.isEmpty())
                        rowError = u"値 %1 は移行先の列 %2 では別の値になるため書けません（%3）。"_s.arg(
                            text, c.Attr->ColumnName(), why);
                    else if (const qsizetype point = text.indexOf(u'.');
                             c.Keep.Holds == TKeep::Integer && point >= 0 && !text.contains(u'e') &&
                             !text.contains(u'E'))
                        // "7.00" is 7, which an integer column reads; ".0" is 0.
                        v = std::any_of(text.cbegin(), text.cbegin() + point, [](QChar ch) { return ch.isDigit(); })
                                ? text.left(point)
                                : u"0"_s;
                }
                break;
            case 1:
                break;
            case 2:
                v = c.Attr->MigSetParam();
                break;
            case 3:
                v = c.Attr->MigSetParam().left(1).repeated(std::max(0, c.Attr->DataLength()));
                break;
            }
            if (!rowError.isEmpty())
                break;
            if (c.Jsonb && !v.isNull()) {
                if (const QString key = MigJsonDuplicateKey(v.toString()); !key.isEmpty()) {
                    // The row goes, as jsonb keeps it: said, so the run does not end plain.
                    ++m_r.Warnings;
                    if (++jsonNotes <= 20)
                        Both(u"%1.%2: JSON の値にキー \"%3\" のメンバーが複数あります。jsonb には最後のメンバーだけが入ります。"_s
                                 .arg(table, c.Attr->ColumnName(), key));
                }
            }
            // Into an ENUM or SET: the member's text, which the server stores
            // as it is; any other value it would take for an index or change.
            if (c.Members && !v.isNull()) {
                const QString text = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray())
                                     : v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float
                                         ? QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest)
                                         : v.toString();
                if (const QString why = krMyMemberChange(*c.Members, text); !why.isEmpty()) {
                    rowError = u"値 %1 は移行先の列 %2 では別の値になるため書けません（%3）。"_s.arg(
                        text, c.Attr->ColumnName(), why);
                    break;
                }
                v = text;
            }
            // The value written is what must fit.
            if (v.typeId() == QMetaType::QString && c.Attr->DataLength() > 0) {
                const int m = MigMeasure(m_job.ToType, c.Attr->DataType(), v.toString(), m_job.OracleSJIS);
                if (m > c.Attr->DataLength()) {
                    rowError = u"文字列オーバーフロー"_s;
                    break;
                }
            }
            values << v;
        }
        return values;
    };
    // The row just read goes to the writer's queue, or is refused; true when queued.
    auto queueRead = [&] {
        QString rowError;
        QVariantList values = makeRow([&](int i) { return reader->Value(i); }, rowError);
        if (!rowError.isEmpty()) {
            refuseRead(rowError);
            return false;
        }
        writer->Add(std::move(values));
        return true;
    };
    // PostgreSQL to PostgreSQL by COPY at both ends: each source line goes on
    // as the target's line, its fields picked and the constant ones put in,
    // without a value made of it; where a column's value must change on the
    // way (bytes read as text), the rows take the way of values.
    struct TRawCol
    {
        int Source = -1;
        QByteArray Constant; // the COPY text of a value from the setting
        int Limit = 0;       // characters the target column takes, where counted
    };
    QList<TRawCol> rawCols;
    bool raw = reader->ByCopy() && m_job.FromType == dtPostgreSQL && m_job.ToType == dtPostgreSQL &&
               writer->ByCopy();
    const QList<unsigned> &sourceTypes = reader->CopyTypes();
    for (qsizetype k = 0; raw && k < cols.size(); ++k) {
        const TCol &c = cols.at(k);
        TRawCol rc;
        const bool counted = c.Attr->DataLength() > 0 &&
                             MigMeasure(m_job.ToType, c.Attr->DataType(), u"x"_s, m_job.OracleSJIS) >= 0;
        if (c.Kind == 0) {
            const unsigned type = sourceTypes.value(c.Source);
            if ((type == 17 && !c.Binary) || c.TextSource || c.CheckBC || c.BitsToText || c.TextToBits ||
                c.UtcInstant || c.NoNegativeZero || c.Keep.Holds != TKeep::Any || c.Jsonb)
                raw = false;
            rc.Source = c.Source;
            // The length of a value read as text is checked, as the way of values does.
            rc.Limit = counted && krPgValueIsText(type, true) ? c.Attr->DataLength() : 0;
        } else {
            QString rowError;
            const QVariantList one = makeRow([](int) { return QVariant(); }, rowError);
            if (!rowError.isEmpty())
                raw = false;
            else
                krPgCopyText(one.value(k), rc.Constant, c.Binary);
        }
        rawCols << rc;
    }
    QByteArray rawLines, rawSource; // the batch in the target's COPY text, and its source lines
    QList<qsizetype> rawEnds;       // where each source line ends
    TkrPgCopyIn copyIn;             // the batch's COPY on the target
    const QString copySql = u"COPY "_s + into + u" FROM STDIN"_s;
    // A batch the server refused goes again as values, row by row.
    auto rawAsValues = [&] {
        QList<std::pair<int, int>> fields;
        qsizetype begin = 0;
        for (qsizetype end : std::as_const(rawEnds)) {
            const char *line = rawSource.constData() + begin;
            krPgCopySplit(line, int(end - begin), fields);
            auto value = [&](int i) {
                const auto [b, e] = fields.value(i, {-1, -1});
                return krPgCopyFieldValue(sourceTypes.value(i), b < 0 ? nullptr : line + b, e - b, true);
            };
            QString rowError;
            writer->Add(makeRow(value, rowError));
            begin = end;
        }
    };
    auto commitPoint = [&] {
        if (m_hooks.BeforeCommit)
            m_hooks.BeforeCommit(index, read);
        if (raw && copyIn.Open()) {
            QString text;
            const qint64 rows = rawEnds.size();
            copyIn.Put(rawLines);
            if (copyIn.End(text)) {
                // Committed as the writer commits (with the next transaction begun in the same step).
                if (!writer->Commit(error, committed)) {
                    broken = true;
                    return;
                }
                committed += rows;
            } else {
                error = {text, {}};
                // The refusal took the batch's transaction with it: begun again,
                // the batch goes row by row.
                if (krSessionLost(to, error) || !to.rollback() || !to.beginTransaction()) {
                    if (!to.lastError().text.isEmpty())
                        error = to.lastError();
                    broken = true;
                    return;
                }
                rawAsValues();
            }
            rawLines.clear();
            rawSource.clear();
            rawEnds.clear();
        }
        if (raw && writer->Queued() == 0) {
            status();
            Idle();
            return;
        }
        const bool sent = writer->Send(true, refuse, error);
        takeWarnings();
        if (!sent || !writer->Commit(error, committed)) {
            broken = true;
            return;
        }
        status();
        Idle();
    };
    while (!broken && raw && reader->Next()) {
        ++read;
        // The batch's COPY is open from its first row on, so the server takes
        // the lines in while the next are read.
        if (!copyIn.Open()) {
            QString text;
            if (!copyIn.Begin(to, copySql, text)) {
                error = {text, {}};
                if (krSessionLost(to, error)) {
                    broken = true;
                    break;
                }
                // The rows take the way of values from here on, this one first,
                // in a transaction begun again (the batch was empty).
                raw = false;
                if (!to.rollback() || !to.beginTransaction()) {
                    error = to.lastError();
                    broken = true;
                    break;
                }
                queueRead();
                if (read % m_job.CommitCount == 0)
                    commitPoint();
                break;
            }
        }
        if (rawLines.size() >= 1 << 14) {
            copyIn.Put(rawLines);
            rawLines.clear();
        }
        const qsizetype lineStart = rawLines.size();
        bool over = false;
        for (qsizetype k = 0; k < rawCols.size(); ++k) {
            const TRawCol &rc = rawCols.at(k);
            if (k > 0)
                rawLines += '\t';
            if (rc.Source < 0) {
                rawLines += rc.Constant;
                continue;
            }
            const char *field = nullptr;
            int size = 0;
            reader->CopyField(rc.Source, field, size);
            if (!field) {
                rawLines += "\\N";
                continue;
            }
            // No more bytes than the column takes characters: it fits.
            if (rc.Limit > 0 && size > rc.Limit &&
                krPgCopyFieldValue(sourceTypes.value(rc.Source), field, size, true)
                        .toString()
                        .toUcs4()
                        .size() > rc.Limit) {
                over = true;
                break;
            }
            rawLines.append(field, size);
        }
        if (over) {
            rawLines.truncate(lineStart);
            refuseRead(u"文字列オーバーフロー"_s);
        } else {
            rawLines += '\n';
            const char *line = nullptr;
            int size = 0;
            reader->CopyLine(line, size);
            rawSource.append(line, size);
            rawEnds << rawSource.size();
        }
        if (read % m_job.CommitCount == 0)
            commitPoint();
    }
    // Into MariaDB/MySQL by LOAD DATA: the rows of a batch go to the server
    // as they are read, so that it takes them in while the next are made.
    bool ended = false;
    while (!broken && !raw && !ended && writer->ByLoad()) {
        const bool sent = writer->SendStreaming(
            [&] {
                if (!reader->Next()) {
                    ended = true;
                    return false;
                }
                ++read;
                queueRead();
                return read % m_job.CommitCount != 0;
            },
            refuse, error);
        takeWarnings();
        if (!sent)
            broken = true;
        else if (!ended)
            commitPoint();
    }
    while (!broken && !raw && !ended && reader->Next()) {
        ++read;
        if (queueRead()) {
            // Literal rows wait for the commit point, where they go in as few
            // statements as their bytes allow (formatting them here would go
            // over the waiting rows again for every new one).
            const bool sent = m_job.ToType == dtMySQL || writer->Send(false, refuse, error);
            takeWarnings();
            if (!sent) {
                broken = true;
                break;
            }
        }
        if (read % m_job.CommitCount == 0)
            commitPoint();
    }
    if (!broken && !reader->Error().isEmpty()) {
        // The source broke off: what was read goes in, the rest is not reached.
        commitPoint();
        Both(u"[移行元読込失敗："_s + t.SourceSchema + u'.' + t.SourceTable + u"]"_s + reader->Error());
        m_r.Interrupted = true;
    } else if (!broken) {
        commitPoint(); // also after Escape: the rows read so far go in
    }
    if (total < 0)
        total = reader->Count();
    if (total < 0) {
        // The count could not be had: named, and the rows read stand for it.
        Both(u"[移行元読込失敗："_s + t.SourceSchema + u'.' + t.SourceTable + u"]"_s + reader->Error());
        total = read;
    }
    const bool stopped = reader->Stopped();
    reader.reset();
    if (broken) {
        if (to.inTransaction())
            to.rollback();
        Both(u"[移行中断："_s + schema + u'.' + table + u"]"_s + error.text);
        // A lost connection, or a commit the server refused: the rest is not reached.
        m_r.Interrupted = true;
    } else if (to.inTransaction()) {
        to.commit(); // empty: opened after the last commit
    }
    writer.reset();
    if (committed > 0 && !broken)
        CatchUpSequences(schema, table, cols, filled);
    if (stopped)
        m_r.Stopped = true;
    if (stopped || broken)
        Both(u"処理が中断されました。"_s);

    // End of the table.
    m_r.RowsWritten += committed;
    m_r.Warnings += warnings;
    const bool whole = !broken && !stopped && committed == total && m_recList.isEmpty() && !passedOver &&
                       read == total && warnings == 0;
    // A table cut short by a stop or a lost connection holds part of its
    // rows: it counts as one with rows missing, never as not reached.
    if (whole)
        ++m_r.TablesWhole;
    else
        ++m_r.TablesDone;
    Both(u"移行終了 "_s + Num(committed) + u"/"_s + Num(total) + u"件の成功"_s);
    Both(QString());
    if (m_hooks.TableResult)
        m_hooks.TableResult(index, Num(committed) + u"/"_s + Num(total) + u"件成功"_s);
    status();
    Idle();
    const QString dir = Folder(schema, table);
    WriteLines(dir, u"log"_s, u".txt"_s, m_logList);
    if (!m_recList.isEmpty())
        WriteLines(dir, u"errRecs"_s, u".txt"_s, m_recList);
    m_logList.clear();
    m_recList.clear();
}

TkrMigResult TMigRun::Run()
{
    // Emptying or filling a table from itself loses its rows: refused before anything runs.
    const QStringList self = SelfTables();
    if (!self.isEmpty()) {
        m_r.Refusal = u"移行元と移行先が同じテーブルのため、移行できません（移行元のデータが失われます）：\n"_s +
                      self.join(u'\n');
        m_r.FinalText = m_r.Refusal;
        Memo(m_r.Refusal);
        return m_r;
    }
    QList<const TkrEntityInstance *> ticked;
    for (const TkrMigTable &t : m_job.Tables)
        if (t.Ticked && t.Entity)
            ticked << t.Entity;
    m_r.TablesTicked = int(ticked.size());
    // Unreadable source tables fail in their turn with their own line.
    QStringList unreadable;
    m_r.PassedOver = MigColumnProblems(m_job, &unreadable);
    Both(u"データ移行開始"_s);
    for (const QString &p : std::as_const(m_r.PassedOver))
        Both(p);
    SetSessions();
    TkrMigSwitchPlan plan;
    if (m_job.DelFK) {
        QList<TkrMigCatalogueTrigger> triggers;
        if (m_job.ToType == dtMySQL) {
            QList<std::pair<QString, QString>> tables;
            for (const TkrEntityInstance *e : ticked)
                tables << std::pair{
                    MigTableSchema(*e, m_job.ToType, m_job.UserTo, m_job.DBNameTo, m_job.StandInFor),
                    e->PhysicalName()};
            try {
                triggers = ReadMySQLTriggers(*m_to, tables);
            } catch (const EkrError &e) {
                const QString line = u"[トリガー無効化失敗]"_s + e.message();
                Both(line);
                m_r.SwitchFailures << line;
            }
        }
        plan = BuildMigSwitchPlan(*m_job.Model, m_job.ToType, ticked, m_job.UserTo, m_job.DBNameTo, triggers,
                                  m_job.StandInFor);
        // What puts everything back, before anything is switched off.
        QDir().mkpath(m_job.LogRoot);
        WriteLines(m_job.LogRoot, u"restore"_s, u".sql"_s, plan.RestoreScript);
        Both(u"外部キーの無効化開始"_s);
        SwitchSteps(plan.DisableFK, true);
        Both(u"トリガーの無効化開始"_s);
        SwitchSteps(plan.DisableTriggers, true);
    }
    for (int i = 0; i < m_job.Tables.size(); ++i) {
        const TkrMigTable &t = m_job.Tables.at(i);
        if (!t.Ticked || !t.Entity)
            continue;
        if (m_r.Stopped || m_r.Interrupted) {
            ++m_r.TablesNotReached;
            continue;
        }
        Table(i);
    }
    if (m_job.DelFK) {
        // A connection that no longer answers is replaced to switch back on.
        if (m_r.Interrupted && m_hooks.Reconnect && (!m_to->connected() || !m_to->execute(u"SELECT 1"_s)))
            m_to = m_hooks.Reconnect();
        Both(u"外部キーの有効化開始"_s);
        SwitchSteps(plan.EnableFK, false);
        Both(u"トリガーの有効化開始"_s);
        SwitchSteps(plan.EnableTriggers, false);
        if (!m_r.SwitchFailures.isEmpty())
            Memo(u"元に戻す文: "_s + QDir(m_job.LogRoot).absolutePath());
    }
    RestoreSessions();
    m_r.FinalText = MigFinalText(m_r);
    Memo(m_r.FinalText);
    Memo(m_job.LogRoot + u"　に結果ログを出力しました。"_s);
    return m_r;
}

} // namespace

QString MigSourceSelect(TkrDatabaseType from, TkrDatabaseType to, const QString &quoted,
                        const QString &dataType, const QString &targetType)
{
    const QString type = dataType.toLower();
    if (from == dtMySQL && type == u"float"_s)
        return u"("_s + quoted + u" + 0e0) AS "_s + quoted;
    // Text with the SRID in front where there is one (as PostGIS reads it).
    if (from == dtMySQL && MigMyGeometry(type) && !(to == dtMySQL && MigMyGeometry(targetType)))
        return u"CONCAT(IF(ST_SRID("_s + quoted + u") = 0, '', CONCAT('SRID=', ST_SRID("_s + quoted +
               u"), ';')), ST_AsText("_s + quoted + u")) AS "_s + quoted;
    // The bits as a number: the driver's own reading of BIT is not the value.
    if (from == dtMySQL && type == u"bit"_s)
        return u"("_s + quoted + u" + 0) AS "_s + quoted;
    if (from == dtPostgreSQL && (type.startsWith(u"bit"_s) || type == u"inet"_s || type == u"cidr"_s))
        return quoted + u"::text AS "_s + quoted;
    // money's text follows the server's lc_monetary ("$1,234.56"): its number reads the same everywhere.
    if (from == dtPostgreSQL && type == u"money"_s)
        return quoted + u"::numeric AS "_s + quoted;
    // A real's text is its shortest, which MariaDB/MySQL reads as a double:
    // the largest real reads as more than a FLOAT holds. Its exact value does not.
    if (from == dtPostgreSQL && to == dtMySQL && type == u"real"_s && targetType.trimmed().toUpper() == u"FLOAT"_s)
        return quoted + u"::float8 AS "_s + quoted;
    // Dates as text too: a zero date, one before the common era or past
    // 9999 has no date value of the driver's.
    const bool timeType = type.startsWith(u"timestamp"_s) || type.startsWith(u"time"_s) ||
                          type == u"datetime"_s || type == u"date"_s;
    if (!timeType)
        return quoted;
    if (from != dtPostgreSQL)
        return u"CAST("_s + quoted + u" AS CHAR) AS "_s + quoted;
    // A target of another kind keeps no zone and refuses the offset: the
    // value goes in UTC, as the INSERT script writes it, whatever the target
    // column (a MariaDB TIMESTAMP's session the run keeps in UTC). A time of
    // day with its own offset goes in UTC too (the run names both).
    if (to != dtPostgreSQL && type.endsWith(u"with time zone"_s)) {
        if (!type.startsWith(u"timestamp"_s))
            return u"("_s + quoted + u" AT TIME ZONE 'UTC')::time::text AS "_s + quoted;
        return u"("_s + quoted + u" AT TIME ZONE 'UTC')::text AS "_s + quoted;
    }
    return quoted + u"::text AS "_s + quoted;
}

QString MigJobProblem(const TkrMigJob &job)
{
    if (job.CommitCount < 1)
        return u"コミット件数には1以上を入力してください。"_s;
    return {};
}

TkrMigCheck MigCheckSettings(const TkrMigCheckInput &in)
{
    TkrMigCheck c;
    if (in.ModelType != in.ToType) {
        c.Message = u"モデルDBと異なる移行先DBが選択されています。"_s;
        return c;
    }
    if (!in.FromConnected) {
        c.Message = u"移行元DBに接続されていません。"_s;
        return c;
    }
    if (!in.ToConnected) {
        c.Message = u"移行先DBに接続されていません。"_s;
        return c;
    }
    if (in.DelData && in.ToType != dtHiRDB && in.ToType != dtSymfoware && !in.DelFK) {
        c.Message =
            u"データを削除してから移行する場合、\r\n「移行先DBの外部キーを無視する」をチェックしてください。"_s;
        c.Warning = true;
        c.FocusOn = TkrMigCheck::DelFKBox;
        return c;
    }
    bool any = false;
    for (int i = 0; i < in.Tables.size(); ++i) {
        const TkrMigTable &t = in.Tables.at(i);
        if (!t.Ticked || !t.Entity)
            continue;
        any = true;
        c.FocusOn = TkrMigCheck::TableRow;
        c.Row = i;
        if (t.SourceTable.isEmpty()) {
            c.Message = u"移行元テーブルが設定されていません。"_s;
            return c;
        }
        for (const TkrAttribute *a : t.Entity->Attributes())
            if (a->DataType() == u"BFILE"_s) {
                c.Message =
                    u"移行元テーブルに使用できないデータ型【%1】が含まれています。"_s.arg(a->DataType());
                c.Warning = true;
                return c;
            }
    }
    c = {};
    if (!any) {
        c.Message = u"移行対象をひとつ以上選択してください。"_s;
        return c;
    }
    if (in.CommitCount < 1) {
        c.Message = u"コミット件数には1以上を入力してください。"_s;
        c.FocusOn = TkrMigCheck::CommitBox;
    }
    return c;
}

QString MigStoredSchema(const QString &rowSchema, const QString &windowSchema, const QString &sourceTable)
{
    if (sourceTable.isEmpty())
        return {};
    return rowSchema.isEmpty() ? windowSchema : rowSchema;
}

QList<qsizetype> MigPairColumns(const TkrEntityInstance &e, const QStringList &sourceNames,
                                TkrDatabaseType sourceType)
{
    QStringList wanted;
    wanted.reserve(e.Attributes().Count());
    for (const TkrAttribute *a : e.Attributes())
        wanted << (a->ColumnType() == stLogical ? QString() : HeldName(*e.OwnerModel(), a->ColumnName()));
    return PairHeldNames(wanted, sourceNames, TkrNameRule{sourceType}, TkrNameSpace::Inner);
}

QStringList MigPairTables(const TkrModelInstance &model, const QStringList &tables,
                          const QStringList &sourceTables, TkrDatabaseType sourceType)
{
    QStringList wanted;
    wanted.reserve(tables.size());
    for (const QString &t : tables)
        wanted << HeldName(model, t);
    const QList<qsizetype> at =
        PairHeldNames(wanted, sourceTables, TkrNameRule{sourceType}, TkrNameSpace::Tables);
    QStringList out;
    out.reserve(at.size());
    for (qsizetype i : at)
        out << (i < 0 ? QString() : sourceTables[i]);
    return out;
}

QStringList MigColumnProblems(const TkrMigJob &job, QStringList *unreadable)
{
    QStringList out;
    for (const TkrMigTable &t : job.Tables) {
        if (!t.Ticked || !t.Entity || !job.From)
            continue;
        QString error;
        const QStringList names =
            TkrRowReader::ColumnNames(*job.From, job.FromType,
                                      TkrRowReader::QuoteName(job.FromType, t.SourceSchema) + u'.' +
                                          TkrRowReader::QuoteName(job.FromType, t.SourceTable),
                                      error);
        const QString target = t.Entity->PhysicalName();
        if (!error.isEmpty()) {
            (unreadable ? *unreadable : out) << target + u": "_s + error;
            continue;
        }
        const QList<qsizetype> sources = MigPairColumns(*t.Entity, names, job.FromType);
        QSet<qsizetype> used;
        for (qsizetype i = 0; i < t.Entity->Attributes().Count(); ++i) {
            const TkrAttribute *a = t.Entity->Attributes()[i];
            if (a->ColumnType() == stLogical)
                continue;
            if (sources[i] >= 0)
                used.insert(sources[i]);
            const int kind = std::max(0, a->MigSetType());
            if (kind == 4)
                continue;
            if (MigSkipped(job.FromType, job.ToType, a->DataType()))
                out << u"%1.%2: 型 %3 の列は移行しません。"_s.arg(target, a->ColumnName(), a->DataType());
            else if (kind == 0 && sources[i] < 0)
                out << u"%1.%2: 移行元テーブル %3 に同じ名前の列がありません。"_s.arg(target, a->ColumnName(),
                                                                                      t.SourceTable);
        }
        for (qsizetype i = 0; i < names.size(); ++i)
            if (!used.contains(i))
                out << u"%1: 移行元の列 %2.%3 は移行先にありません。"_s.arg(target, t.SourceTable, names[i]);
    }
    return out;
}

TkrMigResult RunMigration(const TkrMigJob &job, const TkrMigHooks &hooks)
{
    const QString problem = MigJobProblem(job);
    if (!problem.isEmpty()) {
        TkrMigResult r;
        r.Refusal = problem;
        r.FinalText = problem;
        if (hooks.Log)
            hooks.Log(problem);
        return r;
    }
    return TMigRun(job, hooks).Run();
}

QString MigLogFolderName(const QString &schema, const QString &table)
{
    QString name = schema + u'.' + table;
    for (QChar &c : name)
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == u'.')
        ++dots;
    name.replace(0, dots, QString(dots, u'_'));
    return name;
}

QString MigLogStamp(const QDateTime &t)
{
    return t.toString(u"yyyyMMddhhmmsszzz"_s);
}

QString MigFinalText(const TkrMigResult &r)
{
    if (!r.Refusal.isEmpty())
        return r.Refusal;
    if (r.Clean())
        return u"すべてのデータ移行が終了しました。"_s;
    QString text =
        u"データ移行を終了しました。完了 %1 テーブル／行の欠けたテーブル %2／失敗 %3 テーブル／未処理 %4 テーブル／拒否 %5 件"_s
            .arg(r.TablesWhole)
            .arg(r.TablesDone)
            .arg(r.TablesFailed)
            .arg(r.TablesNotReached)
            .arg(r.RowsRefused);
    if (!r.PassedOver.isEmpty())
        text += u"／移行しない列 %1"_s.arg(r.PassedOver.size());
    if (!r.SwitchFailures.isEmpty())
        text += u"／切替失敗 %1 件"_s.arg(r.SwitchFailures.size());
    if (r.Warnings > 0)
        text += u"／警告 %1 件"_s.arg(r.Warnings);
    if (r.TablesTriggered > 0)
        text += u"／BEFORE INSERT トリガーが値を書き換えた可能性のあるテーブル %1"_s.arg(r.TablesTriggered);
    return text;
}

int MigMeasure(TkrDatabaseType to, const QString &dataType, const QString &text, bool oracleSJIS)
{
    const QString t = dataType.trimmed().toUpper();
    auto in = [&](std::initializer_list<const char16_t *> names) {
        for (const char16_t *n : names)
            if (t == QStringView(n))
                return true;
        return false;
    };
    switch (to) {
    case dtOracle:
        if (in({u"CHAR", u"VARCHAR2"}))
            return int(oracleSJIS ? krEncodeAnsi(text).size() : text.toUtf8().size());
        if (in({u"NCHAR", u"NVARCHAR2"}))
            return int(text.size());
        return -1;
    case dtSQLServer:
    case dtSQLAzure:
    case dtDB2:
        if (in({u"CHAR", u"VARCHAR2", u"VARCHAR", u"LONG VARCHAR", u"CHARACTER", u"CHAR VARYING"}))
            return int(krEncodeAnsi(text).size());
        if (in({u"NCHAR", u"NVARCHAR2", u"NVARCHAR", u"MVARCHAR", u"MCHAR", u"NCHAR VARYING"}))
            return int(text.size());
        return -1;
    case dtPostgreSQL:
    case dtMySQL:
        // Both count characters, a pair of surrogates as one.
        if (in({u"CHAR", u"CHARACTER", u"VARCHAR", u"CHARACTER VARYING", u"CHAR VARYING", u"NCHAR",
                u"NVARCHAR", u"NCHAR VARYING", u"BPCHAR", u"VARCHAR2", u"NVARCHAR2"}))
            return int(text.toUcs4().size());
        return -1;
    default:
        return -1;
    }
}
