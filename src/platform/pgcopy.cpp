/*
 * Moves rows into and out of PostgreSQL in COPY's text format over the libpq connection that a
 * QtSql session already holds. Going in, values become escaped, tab-separated lines that are
 * buffered and sent while the server takes them in. Coming out, a thread reads lines into a
 * bounded queue of blocks, and the caller takes them one by one, splits them into fields and turns
 * each field into a typed value. Meanwhile a second connection can count rows under the session's
 * snapshot. A COPY occupies its connection until the last result has been read.
 */
#include "platform/pgcopy.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QTime>

#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/dbsession_qtsql.h"
#include "platform/pqlib.h"
#include "platform/pgtable.h"
#include "platform/textcodec.h"

namespace {

// Yields the libpq handle inside the session's Qt driver, or null when the session is not a
// connected QtSql one or libpq is not bound. The handle stays the driver's, so nothing here closes
// it.
PGconn *Connection(TkrDbSession &session)
{
    auto *qt = dynamic_cast<TkrQtSqlSession *>(&session);
    if (!qt || !qt->connected() || !QSqlDatabase::contains(qt->connectionName()) || !krPq().Bound)
        return nullptr;
    return static_cast<PGconn *>(krDriverHandle(QSqlDatabase::database(qt->connectionName(), false),
                                                QLatin1StringView("QPSQL"), "PGconn*", "pg_conn*"));
}

QString LastError(PGconn *c)
{
    return QString::fromUtf8(krPq().PQerrorMessage(c)).trimmed();
}

// Runs sql; false with the server's error unless it reached the state.
bool Expect(PGconn *c, const QByteArray &sql, ExecStatusType state, QString &error)
{
    PGresult *r = krPq().PQexec(c, sql.constData());
    const bool started = krPq().PQresultStatus(r) == state;
    // The message belongs to the result, so it is copied out before PQclear. A null result has no
    // message, and the connection's own is used instead.
    if (!started)
        error = QString::fromUtf8(krPq().PQresultErrorMessage(r)).trimmed();
    krPq().PQclear(r);
    if (!started && error.isEmpty())
        error = LastError(c);
    return started;
}

} // namespace

bool krPgCanCopy(TkrDbSession &session)
{
    PGconn *c = Connection(session);
    return c && krPq().PQstatus(c) == CONNECTION_OK;
}

void krPgCopyText(const QVariant &v, QByteArray &out, bool bytea)
{
    // NULL is the two characters \N, while an empty string becomes an empty field, so the two stay
    // apart.
    if (v.isNull()) {
        out += "\\N";
        return;
    }
    QByteArray text;
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        if (!bytea) {
            text = v.toByteArray(); // the server checks that they are text of its encoding
            break;
        }
        // COPY takes away one level of backslashes, so the field starts with two: the bytes 01 FF
        // go out as \\x01ff and reach the bytea input as \x01ff.
        out += "\\\\x";
        out += v.toByteArray().toHex();
        return;
    case QMetaType::Bool:
        out += v.toBool() ? "t" : "f";
        return;
    // The number's text drops the sign of a negative zero.
    case QMetaType::Double:
        // 17 significant digits bring a finite double back unchanged; 9 do the same for a float
        // below.
        out += v.toDouble() == 0 && std::signbit(v.toDouble()) ? QByteArray("-0")
                                                               : QByteArray::number(v.toDouble(), 'g', 17);
        return;
    case QMetaType::Float:
        out += v.toFloat() == 0 && std::signbit(v.toFloat()) ? QByteArray("-0")
                                                             : QByteArray::number(v.toFloat(), 'g', 9);
        return;
    case QMetaType::QDate:
        text = v.toDate().toString(Qt::ISODate).toUtf8();
        break;
    case QMetaType::QTime:
        text = v.toTime().toString(u"HH:mm:ss.zzz").toUtf8();
        break;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        text = dt.toString(u"yyyy-MM-dd HH:mm:ss.zzz").toUtf8();
        if (dt.timeSpec() == Qt::UTC)
            text += "+00";
        break;
    }
    case QMetaType::QString: {
        // ASCII text, the common case, goes in without a converted copy.
        const QString &s = *static_cast<const QString *>(v.constData());
        // Characters are narrowed straight into the grown buffer. The first one that is not ASCII
        // or needs an escape cuts the buffer back to start and sends the whole string down the
        // slower path: for a, b, tab, c the two letters already written are dropped and written
        // again below.
        const qsizetype start = out.size();
        out.resize(start + s.size());
        char *to = out.data() + start;
        const char16_t *from = reinterpret_cast<const char16_t *>(s.constData());
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char16_t u = from[i];
            if (u >= 0x80 || u == '\\' || u == '\t' || u == '\n' || u == '\r') {
                out.truncate(start);
                text = s.toUtf8();
                break;
            }
            to[i] = char(u);
        }
        // A size above start means the loop ran to its end. After a truncate the size equals
        // start, as it also does for an empty string, hence the second test.
        if (out.size() > start || s.isEmpty())
            return;
        break;
    }
    default:
        text = v.toString().toUtf8();
        break;
    }
    // The stretches between specials go in whole.
    qsizetype from = 0;
    // Going byte by byte is enough for UTF-8, since the bytes of a multi-byte character are all
    // 0x80 or above and cannot match a special.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char ch = text.at(i);
        const char *escape = ch == '\\'   ? "\\\\"
                             : ch == '\t' ? "\\t"
                             : ch == '\n' ? "\\n"
                             : ch == '\r' ? "\\r"
                                          : nullptr;
        if (!escape)
            continue;
        out.append(text.constData() + from, i - from);
        out += escape;
        from = i + 1;
    }
    out.append(text.constData() + from, text.size() - from);
}

pg_conn *krPgConnection(TkrDbSession &session)
{
    PGconn *c = Connection(session);
    return c && krPq().PQstatus(c) == CONNECTION_OK ? c : nullptr;
}

bool krPgCopyIn(TkrDbSession &session, const QString &copySql, const QList<QVariantList> &rows,
                QString &error, const QList<bool> &bytea)
{
    PGconn *c = Connection(session);
    if (!c) {
        error = QStringLiteral("Not connected");
        return false;
    }
    return krPgCopyIn(c, copySql.toUtf8(), rows, error, bytea);
}

// PQsendQuery returns without waiting, so about 64 KiB of lines are prepared before the server's
// answer is read. After that the buffer is sent whenever it reaches 64 KiB again. With no rows the
// COPY still starts and ends as usual.
bool krPgCopyIn(pg_conn *connection, const QByteArray &copySql, const QList<QVariantList> &rows, QString &error,
                const QList<bool> &bytea)
{
    if (!krPq().PQsendQuery(connection, copySql.constData())) {
        error = LastError(connection);
        return false;
    }
    QByteArray buffer;
    buffer.reserve(1 << 17);
    const auto line = [&](const QVariantList &row) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                buffer += '\t';
            // A column beyond the end of the list counts as taking bytes, which gives the empty
            // default its meaning.
            krPgCopyText(row.at(i), buffer, i >= bytea.size() || bytea.at(i));
        }
        buffer += '\n';
    };
    // The first lines are made while the server starts the COPY.
    qsizetype at = 0;
    for (; at < rows.size() && buffer.size() < 1 << 16; ++at)
        line(rows.at(at));
    TkrPgCopyIn copy;
    if (!copy.Started(connection, error))
        return false;
    for (; at < rows.size(); ++at) {
        line(rows.at(at));
        if (buffer.size() >= 1 << 16) {
            if (!copy.Put(buffer))
                break;
            // resize(0) keeps the allocation for the next round, where clear would give it up.
            buffer.resize(0);
        }
    }
    // Sends the remainder. After a failed Put in the loop this one sends nothing, and End reports
    // the failure.
    copy.Put(buffer);
    return copy.End(error);
}

// A status other than PGRES_COMMAND_OK is a failure, so a SELECT returns false here even when the
// server ran it.
bool krPgExecute(pg_conn *connection, const QByteArray &sql, QString &error)
{
    return Expect(connection, sql, PGRES_COMMAND_OK, error);
}

bool TkrPgCopyIn::Begin(TkrDbSession &session, const QString &copySql, QString &error)
{
    PGconn *c = Connection(session);
    if (!c) {
        error = QStringLiteral("Not connected");
        return false;
    }
    return Begin(c, copySql.toUtf8(), error);
}

// Waits for the answer to a COPY sent earlier. On success it must return at that first result,
// because PQgetResult keeps handing out PGRES_COPY_IN while the COPY is open. On refusal it reads
// on to the null result, which leaves the connection ready for another statement.
bool TkrPgCopyIn::Started(pg_conn *connection, QString &error)
{
    while (PGresult *r = krPq().PQgetResult(connection)) {
        const bool started = krPq().PQresultStatus(r) == PGRES_COPY_IN;
        if (!started && error.isEmpty())
            error = QString::fromUtf8(krPq().PQresultErrorMessage(r)).trimmed();
        krPq().PQclear(r);
        if (started) {
            m_conn = connection;
            m_failed = false;
            return true;
        }
    }
    if (error.isEmpty())
        error = LastError(connection);
    return false;
}

bool TkrPgCopyIn::Begin(pg_conn *connection, const QByteArray &copySql, QString &error)
{
    // PQexec returns once the copy state is entered, so the connection is then waiting for the
    // data from Put.
    if (!Expect(connection, copySql, PGRES_COPY_IN, error))
        return false;
    m_conn = connection;
    m_failed = false;
    return true;
}

bool TkrPgCopyIn::Put(const QByteArray &lines)
{
    auto *c = static_cast<PGconn *>(m_conn);
    // PQputCopyData takes its length as an int, so the data goes in pieces of 1 MiB: 2.5 MiB is
    // sent as 1, 1 and 0.5. A piece may end inside a line, as COPY reads one continuous stream.
    // After a failure m_failed stops this and later calls.
    for (qsizetype at = 0; c && !m_failed && at < lines.size(); at += 1 << 20) {
        const qsizetype n = std::min<qsizetype>(1 << 20, lines.size() - at);
        m_failed = krPq().PQputCopyData(c, lines.constData() + at, int(n)) != 1;
    }
    return c && !m_failed;
}

bool TkrPgCopyIn::End(QString &error)
{
    auto *c = static_cast<PGconn *>(m_conn);
    if (!c) {
        error = QStringLiteral("Not connected");
        return false;
    }
    // Cleared first, so Open is false from here on whatever the outcome, and a second End only
    // reports that there is no connection.
    m_conn = nullptr;
    bool ok = !m_failed;
    // A message in place of null makes the server fail the COPY, so the lines sent before a
    // failure are not kept.
    if (krPq().PQputCopyEnd(c, ok ? nullptr : "client failed") != 1)
        ok = false;
    // Every result of the COPY is read, so the connection is free again.
    while (PGresult *res = krPq().PQgetResult(c)) {
        if (krPq().PQresultStatus(res) != PGRES_COMMAND_OK) {
            ok = false;
            if (error.isEmpty())
                error = QString::fromUtf8(krPq().PQresultErrorMessage(res)).trimmed();
        }
        krPq().PQclear(res);
    }
    if (!ok && error.isEmpty())
        error = LastError(c);
    return ok;
}

// Shared by the session's thread and the counting thread. Mutex guards Stop, Cancel, Done and
// Count, and Ready is signalled once Done is set. It must outlive the thread, which the destructor
// ensures by joining.
struct TkrPgCountAhead::TState
{
    std::thread Thread;
    mutable std::mutex Mutex;
    std::condition_variable Ready;
    PGcancel *Cancel = nullptr;
    bool Stop = false, Done = false;
    qint64 Count = -1;
};

TkrPgCountAhead::TkrPgCountAhead() = default;

// Stop covers a thread that has no cancel handle yet: it sees the flag, takes no handle and skips
// the query. An existing handle is used under the lock, because the thread frees it under the same
// lock. The join waits until the lock is released, since the thread needs it to finish.
TkrPgCountAhead::~TkrPgCountAhead()
{
    if (!m_state)
        return;
    {
        std::lock_guard<std::mutex> lock(m_state->Mutex);
        m_state->Stop = true;
        if (m_state->Cancel) {
            char buffer[256];
            krPq().PQcancel(m_state->Cancel, buffer, int(sizeof buffer));
        }
    }
    if (m_state->Thread.joinable())
        m_state->Thread.join();
}

bool TkrPgCountAhead::Start(TkrDbSession &session, const QString &countSql)
{
    PGconn *c = Connection(session);
    // An exported snapshot lives only as long as the transaction that exported it, so an open
    // transaction in good order is required; idle, busy and failed ones are turned away.
    if (!c || krPq().PQtransactionStatus(c) != PQTRANS_INTRANS)
        return false;
    std::vector<QByteArray> keywords, values;
    if (!krPgLikeConnection(c, keywords, values))
        return false;
    // The snapshot is exported only where that cannot fail and abort the
    // session's transaction: a primary (hot standbys take no export before 10).
    PGresult *r = krPq().PQexec(c, "SELECT pg_is_in_recovery(), current_setting('server_version_num')::int");
    // Snapshot export came with server 9.2, which server_version_num gives as 90200.
    const bool primary = krPq().PQresultStatus(r) == PGRES_TUPLES_OK && krPq().PQntuples(r) == 1 &&
                         qstrcmp(krPq().PQgetvalue(r, 0, 0), "f") == 0 &&
                         std::atoi(krPq().PQgetvalue(r, 0, 1)) >= 90200;
    krPq().PQclear(r);
    if (!primary)
        return false;
    r = krPq().PQexec(c, "SELECT pg_export_snapshot()");
    const bool exported = krPq().PQresultStatus(r) == PGRES_TUPLES_OK && krPq().PQntuples(r) == 1;
    const QByteArray snapshot = exported ? QByteArray(krPq().PQgetvalue(r, 0, 0)) : QByteArray();
    krPq().PQclear(r);
    if (!exported)
        return false;
    m_state = std::make_unique<TState>();
    TState *st = m_state.get();
    const QByteArray sql = countSql.toUtf8();
    // The strings are copied into the thread, which uses neither the session nor its connection;
    // st is all the two sides share.
    st->Thread = std::thread([st, keywords, values, snapshot, sql] {
        qint64 count = -1;
        PGconn *k = krPgConnect(keywords, values);
        if (krPq().PQstatus(k) == CONNECTION_OK) {
            {
                std::lock_guard<std::mutex> lock(st->Mutex);
                if (!st->Stop)
                    st->Cancel = krPq().PQgetCancel(k);
            }
            // A snapshot can be imported only at repeatable read or stricter and before the
            // transaction's first query. Both statements go in one PQexec, which reports the last
            // result, so a rejected snapshot leaves the count at -1.
            const QByteArray begin = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; SET TRANSACTION SNAPSHOT '" +
                                     snapshot + "'";
            PGresult *res = st->Cancel ? krPq().PQexec(k, begin.constData()) : nullptr;
            // A null result reads as PGRES_FATAL_ERROR and PQclear ignores it, so the stopped case
            // needs no branch of its own.
            if (krPq().PQresultStatus(res) == PGRES_COMMAND_OK) {
                krPq().PQclear(res);
                res = krPq().PQexec(k, sql.constData());
                if (krPq().PQresultStatus(res) == PGRES_TUPLES_OK && krPq().PQntuples(res) == 1)
                    count = std::atoll(krPq().PQgetvalue(res, 0, 0));
            }
            krPq().PQclear(res);
        }
        // The handle is freed and nulled under the lock, so the destructor cannot use it
        // afterwards. Done is set even when connecting failed, otherwise Take would wait for ever.
        std::lock_guard<std::mutex> lock(st->Mutex);
        if (st->Cancel)
            krPq().PQfreeCancel(st->Cancel);
        st->Cancel = nullptr;
        krPq().PQfinish(k);
        st->Count = count;
        st->Done = true;
        st->Ready.notify_all();
    });
    return true;
}

bool TkrPgCountAhead::Running() const
{
    if (!m_state)
        return false;
    std::lock_guard<std::mutex> lock(m_state->Mutex);
    return !m_state->Done;
}

// The count is not used up: a further call gives the same number without waiting.
qint64 TkrPgCountAhead::Take()
{
    if (!m_state)
        return -1;
    std::unique_lock<std::mutex> lock(m_state->Mutex);
    m_state->Ready.wait(lock, [&] { return m_state->Done; });
    return m_state->Count;
}

namespace {

// Type oids of the server's catalogue that the driver reads into values of their own.
constexpr unsigned kBoolOid = 16, kByteaOid = 17, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23,
                   kRegprocOid = 24, kOidOid = 2278, kXidOid = 28, kCidOid = 29, kFloat4Oid = 700,
                   kFloat8Oid = 701, kNumericOid = 1700;

} // namespace

bool krPgTypeNeedsDriver(unsigned oid)
{
    switch (oid) {
    case 702:  // abstime
    case 703:  // reltime
    case 1082: // date
    case 1083: // time
    case 1266: // timetz
    case 1114: // timestamp
    case 1184: // timestamptz
        return true;
    default:
        return false;
    }
}

// Null text gives a null that still carries a type, not an invalid variant. Other text need not
// end in a NUL, so size alone bounds it.
QVariant krPgTextValue(unsigned oid, const char *text, int size, bool exactNumbers)
{
    if (!text) {
        switch (oid) {
        case kBoolOid:
            return QVariant(QMetaType(QMetaType::Bool));
        case kInt8Oid:
            return QVariant(QMetaType(QMetaType::LongLong));
        case kInt2Oid:
        case kInt4Oid:
        case kOidOid:
        case kRegprocOid:
        case kXidOid:
        case kCidOid:
            return QVariant(QMetaType(QMetaType::Int));
        case kNumericOid:
        case kFloat4Oid:
        case kFloat8Oid:
            return QVariant(QMetaType(QMetaType::Double));
        case kByteaOid:
            return QVariant(QMetaType(QMetaType::QByteArray));
        default:
            return QVariant(QMetaType(QMetaType::QString));
        }
    }
    // Wraps the caller's bytes without copying them, so raw must not leave this call.
    const QByteArray raw = QByteArray::fromRawData(text, size);
    switch (oid) {
    case kBoolOid:
        return QVariant(size > 0 && text[0] == 't');
    case kInt8Oid:
        // A bigint is signed only when it has a minus: -5 becomes a LongLong and 5 a ULongLong, so
        // one column can give both types.
        if (size > 0 && text[0] == '-')
            return QVariant(raw.toLongLong());
        return QVariant(raw.toULongLong());
    case kInt2Oid:
    case kInt4Oid:
    case kOidOid:
    case kRegprocOid:
    case kXidOid:
    case kCidOid: {
        // As atoi reads it: up to the first character that is no digit.
        char digits[32];
        // The text may be followed directly by the next line of a block: 12 at the end of one line
        // and 34 at the start of the next would read as 1234. Hence the terminated copy, cut to 31
        // characters.
        const int n = std::min(size, int(sizeof digits) - 1);
        std::memcpy(digits, text, size_t(n));
        digits[n] = 0;
        return QVariant(int(std::strtol(digits, nullptr, 10)));
    }
    case kNumericOid:
    case kFloat4Oid:
    case kFloat8Oid: {
        if (oid == kNumericOid && exactNumbers)
            return QVariant(QString::fromLatin1(text, size));
        bool ok = false;
        double d = raw.toDouble(&ok);
        if (!ok) {
            if (raw.compare("NaN", Qt::CaseInsensitive) == 0)
                d = qQNaN();
            else if (raw.compare("Infinity", Qt::CaseInsensitive) == 0)
                d = qInf();
            else if (raw.compare("-Infinity", Qt::CaseInsensitive) == 0)
                d = -qInf();
            else
                return QVariant();
        }
        return QVariant(d);
    }
    case kByteaOid: {
        const QByteArray z(text, size); // the unescape reads up to a NUL
        size_t len = 0;
        unsigned char *data =
            krPq().PQunescapeBytea(reinterpret_cast<const unsigned char *>(z.constData()), &len);
        // Copied because PQunescapeBytea allocates its result, which PQfreemem has to release.
        QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(len));
        krPq().PQfreemem(data);
        return QVariant(bytes);
    }
    default:
        return QVariant(krUtf8Value(text, size));
    }
}

// Only a field with a backslash is unescaped, which saves the rest a copy. COPY's escapes must go
// before the type's own reading: the bytes 01 FF arrive as \\x01ff and become \x01ff, the form
// PQunescapeBytea reads.
QVariant krPgCopyFieldValue(unsigned oid, const char *field, int size, bool exactNumbers)
{
    if (!field)
        return krPgTextValue(oid, nullptr, 0, exactNumbers);
    if (!std::memchr(field, '\\', size_t(size)))
        return krPgTextValue(oid, field, size, exactNumbers);
    const QByteArray text = krPgCopyUnescape(field, size);
    return krPgTextValue(oid, text.constData(), int(text.size()), exactNumbers);
}

// Has to be kept in step with krPgTextValue: an oid that gets a non-text value there must answer
// false here, since unlisted ones count as text unless they need the driver.
bool krPgValueIsText(unsigned oid, bool exactNumbers)
{
    switch (oid) {
    case kBoolOid:
    case kByteaOid:
    case kInt8Oid:
    case kInt2Oid:
    case kInt4Oid:
    case kOidOid:
    case kRegprocOid:
    case kXidOid:
    case kCidOid:
    case kFloat4Oid:
    case kFloat8Oid:
        return false;
    case kNumericOid:
        return exactNumbers;
    default:
        return !krPgTypeNeedsDriver(oid);
    }
}

// A raw tab can only be a separator, because COPY escapes a tab inside a value. NULL is recognised
// before unescaping: the text \N itself arrives as \\N, three characters, and stays an ordinary
// field. The line a, tab, \N, tab gives {0,1}, {-1,-1} and {5,5}, the last an empty string. An
// empty line gives one field, {0,0}.
void krPgCopySplit(const char *line, int size, QList<std::pair<int, int>> &fields)
{
    fields.clear();
    int start = 0;
    for (;;) {
        const void *tab = std::memchr(line + start, '\t', size_t(size - start));
        const int end = tab ? int(static_cast<const char *>(tab) - line) : size;
        if (end - start == 2 && line[start] == '\\' && line[start + 1] == 'N')
            fields.append({-1, -1});
        else
            fields.append({start, end});
        if (!tab)
            break;
        start = end + 1;
    }
}

QByteArray krPgCopyUnescape(const char *p, int size)
{
    if (!std::memchr(p, '\\', size_t(size)))
        return QByteArray(p, size);
    QByteArray out;
    out.reserve(size);
    for (int i = 0; i < size; ++i) {
        // A lone backslash at the very end has nothing to escape and is kept.
        if (p[i] != '\\' || i + 1 == size) {
            out += p[i];
            continue;
        }
        const char c = p[++i];
        switch (c) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'v':
            out += '\v';
            break;
        case 'x':
            // \xhh: one byte in hex (one or two digits)
            if (i + 1 < size && std::isxdigit(static_cast<unsigned char>(p[i + 1]))) {
                int v = 0, n = 0;
                // Two digits at most: \x4A1 gives 4 * 16 + 10 = 74, the letter J, followed by a
                // plain 1.
                while (n < 2 && i + 1 < size && std::isxdigit(static_cast<unsigned char>(p[i + 1]))) {
                    v = v * 16 + QByteArray(1, p[++i]).toInt(nullptr, 16);
                    ++n;
                }
                out += char(v);
            } else {
                out += c;
            }
            break;
        default:
            if (c >= '0' && c <= '7') {
                // \ooo: one byte in octal (one to three digits)
                int v = c - '0', n = 1;
                // Three digits at most: for \1012 the value runs 1, 8, 65, the letter A, and the 2
                // stays text.
                while (n < 3 && i + 1 < size && p[i + 1] >= '0' && p[i + 1] <= '7') {
                    v = v * 8 + (p[++i] - '0');
                    ++n;
                }
                out += char(v);
            } else {
                // The character stands for itself, which turns a doubled backslash into one.
                out += c;
            }
        }
    }
    return out;
}

// Blocks of lines read ahead by the reading thread, at most kAheadBlocks
// of about kBlockBytes each waiting.
constexpr qsizetype kBlockBytes = 1 << 18;
constexpr qsizetype kAheadBlocks = 8;

// The handover between the reading thread and the caller. Lock guards Ready, Done, Stop and Error,
// and Changed is signalled in both directions: a block has come, or there is room for one. Current
// and At are the caller's alone, so lines within a block are handed out without locking.
struct TkrPgCopyOut::TAhead
{
    struct TBlock
    {
        QByteArray Data; // the lines without their newlines
        QList<int> Ends; // where each ends
    };
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<TBlock> Ready;
    bool Done = false; // the thread has read the end or failed
    bool Stop = false; // the reader wants no more lines
    QString Error;
    std::thread Thread;
    TBlock Current; // the block the caller reads
    qsizetype At = 0;

    // Gathers lines until a block reaches 256 KiB, then waits for room in the queue. After Stop it
    // goes on reading but drops the blocks, because the connection is free again only when the
    // COPY has been read to its end.
    void Read(PGconn *c)
    {
        TBlock block;
        int n = 0;
        for (;;) {
            char *buffer = nullptr;
            // With 0 as its last argument the call blocks until a whole row is there; -1 is the
            // end of the COPY and -2 an error.
            n = krPq().PQgetCopyData(c, &buffer, 0);
            if (n <= 0)
                break;
            block.Data.append(buffer, buffer[n - 1] == '\n' ? n - 1 : n);
            block.Ends.append(int(block.Data.size()));
            krPq().PQfreemem(buffer);
            if (block.Data.size() >= kBlockBytes) {
                std::unique_lock<std::mutex> lock(Lock);
                Changed.wait(lock, [&] { return Stop || qsizetype(Ready.size()) < kAheadBlocks; });
                if (!Stop)
                    Ready.push_back(std::move(block));
                block = {};
                Changed.notify_all();
            }
        }
        // The end, or a failure: the COPY's own result says which.
        QString error;
        while (PGresult *res = krPq().PQgetResult(c)) {
            if (krPq().PQresultStatus(res) != PGRES_COMMAND_OK && error.isEmpty())
                error = QString::fromUtf8(krPq().PQresultErrorMessage(res)).trimmed();
            krPq().PQclear(res);
        }
        if (n == -2 && error.isEmpty())
            error = LastError(c);
        std::lock_guard<std::mutex> lock(Lock);
        // The last, partly filled block does not wait for room, so the queue can hold one more
        // than kAheadBlocks.
        if (!block.Ends.isEmpty() && !Stop)
            Ready.push_back(std::move(block));
        Error = error;
        Done = true;
        Changed.notify_all();
    }
};

TkrPgCopyOut::TkrPgCopyOut() = default;

TkrPgCopyOut::~TkrPgCopyOut()
{
    Cancel();
}

bool TkrPgCopyOut::Start(TkrDbSession &session, const QString &query, QString &error)
{
    PGconn *c = Connection(session);
    if (!c)
        return false;
    m_conn = c;
    const QByteArray sql = query.toUtf8();
    // The unnamed statement is prepared only to learn the columns; it is not executed.
    PGresult *r = krPq().PQprepare(c, "", sql.constData(), 0, nullptr);
    bool ok = krPq().PQresultStatus(r) == PGRES_COMMAND_OK;
    krPq().PQclear(r);
    if (ok) {
        r = krPq().PQdescribePrepared(c, "");
        ok = krPq().PQresultStatus(r) == PGRES_COMMAND_OK;
        if (ok) {
            m_types.clear();
            m_names.clear();
            for (int i = 0; i < krPq().PQnfields(r); ++i) {
                m_types << unsigned(krPq().PQftype(r, i));
                m_names << QString::fromUtf8(krPq().PQfname(r, i));
            }
        }
        krPq().PQclear(r);
    }
    if (!ok) {
        error = LastError(c);
        return false;
    }
    for (unsigned t : std::as_const(m_types))
        if (krPgTypeNeedsDriver(t))
            return false;
    // The query goes inside parentheses, so one that ends in a semicolon passes the prepare but is
    // refused here.
    if (!Expect(c, "COPY (" + sql + ") TO STDOUT", PGRES_COPY_OUT, error))
        return false;
    m_ahead = std::make_unique<TAhead>();
    // From here the connection is the thread's until it is joined. It holds a plain pointer to the
    // state, so m_ahead may be reset only after the join.
    m_ahead->Thread = std::thread([a = m_ahead.get(), c] { a->Read(c); });
    return true;
}

bool TkrPgCopyOut::Next(const char *&line, int &size, QString &error)
{
    TAhead *a = m_ahead.get();
    if (!a)
        return false;
    if (a->At >= a->Current.Ends.size()) {
        std::unique_lock<std::mutex> lock(a->Lock);
        a->Changed.wait(lock, [&] { return !a->Ready.empty() || a->Done; });
        // An empty queue here means Done is set. Lines read before a failure are thus still
        // delivered, and the error comes after them.
        if (a->Ready.empty()) {
            error = a->Error;
            lock.unlock();
            if (a->Thread.joinable())
                a->Thread.join();
            m_ahead.reset();
            return false;
        }
        a->Current = std::move(a->Ready.front());
        a->Ready.pop_front();
        a->At = 0;
        a->Changed.notify_all();
    }
    // For the lines ab and c, Data is abc and Ends is 2, 3: the second line begins at 2 and has
    // size 1.
    const int begin = a->At == 0 ? 0 : a->Current.Ends.at(a->At - 1);
    line = a->Current.Data.constData() + begin;
    size = a->Current.Ends.at(a->At) - begin;
    ++a->At;
    return true;
}

void TkrPgCopyOut::Cancel(bool onServer)
{
    TAhead *a = m_ahead.get();
    if (!a)
        return;
    bool done = false;
    {
        // Stop also wakes a thread that waits for room. The lock must be released before the join,
        // since the thread takes it to finish.
        std::lock_guard<std::mutex> lock(a->Lock);
        a->Stop = true;
        done = a->Done;
        a->Changed.notify_all();
    }
    auto *c = static_cast<PGconn *>(m_conn);
    // Once the thread is done the COPY is over, and a cancel could hit a later statement. PQcancel
    // uses a connection of its own, so it can be sent while the thread is blocked reading. Without
    // a cancel the remaining rows are read and dropped.
    PGcancel *cancel = onServer && !done ? krPq().PQgetCancel(c) : nullptr;
    if (cancel) {
        char buffer[256];
        krPq().PQcancel(cancel, buffer, sizeof buffer);
        krPq().PQfreeCancel(cancel);
    }
    if (a->Thread.joinable())
        a->Thread.join();
    m_ahead.reset();
}
