/*
 * Talks to the MariaDB/MySQL client library directly, through the handle behind a Qt connection.
 * Its main path streams a query: krMyOpenStream() runs the text as a prepared statement with
 * binary rows where it can, otherwise as plain text, and the stream gives both kinds of row the
 * same shape. A living stream occupies the connection, so dropping it early stops the query from a
 * second one. A background count works on a thread and connection of its own. The rest loads local
 * data, runs plain statements, reads warnings and executes prepared statements with text values.
 */
#include "platform/mystream.h"

#include "platform/textcodec.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QTime>

#include <mysql.h>
#include <mysqld_error.h>

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/abort.h"
#include "platform/dbsession_qtsql.h"

#if defined(Q_OS_UNIX)
#include <poll.h>
#include <time.h>
#endif

namespace {

// The client library's error of the last call on the connection or statement.
TkrDbError ErrorOf(MYSQL *c)
{
    return {QString::fromUtf8(mysql_error(c)), QString::number(mysql_errno(c))};
}

TkrDbError ErrorOf(MYSQL_STMT *st)
{
    return {QString::fromUtf8(mysql_stmt_error(st)), QString::number(mysql_stmt_errno(st))};
}

MYSQL *Connection(const QSqlDatabase &db)
{
    return static_cast<MYSQL *>(krDriverHandle(db, QLatin1StringView("QMYSQL"), "MYSQL*", "st_mysql*"));
}

#if defined(Q_OS_UNIX) && MARIADB_PACKAGE_VERSION_ID >= 30200
// The client library's wait for the socket while rows stream in. A reader
// that finds the socket empty naps a moment before it waits: the server then
// fills the socket without waking it at every packet. A wake-up costs the
// server more than the nap costs the reader, and the server is what the
// stream waits for; the socket's buffer holds what comes meanwhile.
int NapThenWait(my_socket socket, my_bool isRead, int timeoutMs)
{
    pollfd p{socket, short(isRead ? POLLIN : POLLOUT), 0};
    if (isRead) {
        // Data already there, or an error, is returned at once, so the nap of 50 microseconds is
        // spent only on an empty socket.
        if (const int rc = ::poll(&p, 1, 0); rc != 0)
            return rc;
        const timespec nap{0, 50 * 1000};
        ::nanosleep(&nap, nullptr);
    }
    // As the library's own wait: no timeout set means none.
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    int left = timeoutMs > 0 ? timeoutMs : -1;
    for (;;) {
        const int rc = ::poll(&p, 1, left);
        if (rc > 0 || (rc < 0 && errno != EINTR))
            return rc;
        if (rc == 0) {
            errno = ETIMEDOUT;
            return 0;
        }
        if (timeoutMs > 0) {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            // A signal ended the poll early. The time left is worked out from the start, so
            // repeated signals cannot stretch the wait: of 1000 ms with 300 gone, 700 remain.
            // Without a timeout, left stays -1 and poll() waits without end.
            left =
                timeoutMs - int((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
            if (left <= 0) {
                errno = ETIMEDOUT;
                return 0;
            }
        }
    }
}

using TIoWait = int (*)(my_socket, my_bool, int);

// The stream's wait, set for as long as its rows are read.
class TNappingWait
{
public:
    explicit TNappingWait(MYSQL *c)
        : m_conn(c)
    {
        // The wait is installed only where none was set before, so one set by other code is not
        // replaced; m_set remembers whether the destructor has something to undo.
        m_set = mysql_get_optionv(c, MARIADB_OPT_IO_WAIT, &m_before) == 0 && !m_before &&
                mysql_optionsv(c, MARIADB_OPT_IO_WAIT, &NapThenWait) == 0;
    }
    ~TNappingWait()
    {
        if (m_set)
            mysql_optionsv(m_conn, MARIADB_OPT_IO_WAIT, m_before);
    }
    TNappingWait(const TNappingWait &) = delete;
    TNappingWait &operator=(const TNappingWait &) = delete;

private:
    MYSQL *m_conn;
    TIoWait m_before = nullptr;
    bool m_set = false;
};
#else
class TNappingWait
{
public:
    explicit TNappingWait(MYSQL *) {}
};
#endif

// The driver's mapping of a column's type to the type of its values.
int MetaTypeOf(const MYSQL_FIELD &f)
{
    const bool isUnsigned = f.flags & UNSIGNED_FLAG;
    switch (f.type) {
    case MYSQL_TYPE_TINY:
        return isUnsigned ? QMetaType::UChar : QMetaType::Char;
    case MYSQL_TYPE_SHORT:
        return isUnsigned ? QMetaType::UShort : QMetaType::Short;
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
        return isUnsigned ? QMetaType::UInt : QMetaType::Int;
    case MYSQL_TYPE_YEAR:
        return QMetaType::Int;
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_LONGLONG:
        return isUnsigned ? QMetaType::ULongLong : QMetaType::LongLong;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        // DECIMAL too: its exact digits survive only in a stream opened with high precision, where
        // value() returns the text.
        return QMetaType::Double;
    case MYSQL_TYPE_DATE:
        return QMetaType::QDate;
    case MYSQL_TYPE_TIME:
        return QMetaType::QString; // beyond a day's clock: -838:59:59 to 838:59:59
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return QMetaType::QDateTime;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_GEOMETRY:
    case MYSQL_TYPE_JSON:
        // Bytes only in the binary character set: a text of a _bin collation
        // carries the flag too, and is text.
        return (f.flags & BINARY_FLAG) && f.charsetnr == 63 ? QMetaType::QByteArray : QMetaType::QString;
    default:
        return QMetaType::QString;
    }
}

// Where the session's server is reached: a further connection is made alike.
struct TMyPlace
{
    // Copies taken once, so that the counting thread can connect without touching the
    // QSqlDatabase, which belongs to the thread that made it.
    QByteArray Host, User, Password, Database;
    uint Port = 0;

    explicit TMyPlace(const QSqlDatabase &db)
        : Host(db.hostName().toUtf8())
        , User(db.userName().toUtf8())
        , Password(db.password().toUtf8())
        , Database(db.databaseName().toUtf8())
        , Port(uint(qMax(0, db.port())))
    {
    }
    // A connection of its own (closed with mysql_close), or nullptr.
    MYSQL *Connect(bool withDatabase) const
    {
        // An empty host goes in as null, which means the local host, and port 0 leaves the choice
        // to the library. A handle that failed to connect still has to be closed.
        MYSQL *k = mysql_init(nullptr);
        if (k && !mysql_real_connect(k, Host.isEmpty() ? nullptr : Host.constData(), User.constData(),
                                     Password.constData(),
                                     withDatabase && !Database.isEmpty() ? Database.constData() : nullptr, Port,
                                     nullptr, 0)) {
            mysql_close(k);
            k = nullptr;
        }
        return k;
    }
};

// Asks the server to stop the question running on the connection of the
// thread id, from a connection of its own. False when that cannot be made.
bool StopQuestion(const TMyPlace &place, unsigned long threadId)
{
    // KILL QUERY needs no default database; it ends the statement and leaves the connection it ran
    // on open.
    MYSQL *k = place.Connect(false);
    if (!k)
        return false;
    const bool ok =
        mysql_query(k, QByteArray("KILL QUERY " + QByteArray::number(quint64(threadId))).constData()) == 0;
    mysql_close(k);
    return ok;
}

// Where the server still sends rows nobody will read, a second connection
// asks it to stop the question, so that dropping the result does not wait
// for the rest of a large table.
bool StopQuestion(const QSqlDatabase &db, unsigned long threadId)
{
    return StopQuestion(TMyPlace(db), threadId);
}

// How a column of a statement's binary rows becomes the text the server
// would have sent for it.
enum class BinKind { Bytes, Signed, Unsigned, Double, Date, DateTime, Time };

// The kind for a column whose text can be made here exactly as the server
// makes it; false where only the server's own text will do (a FLOAT's
// digits, a DOUBLE with fixed decimals, zero fill on a non-integer).
bool BinKindOf(const MYSQL_FIELD &f, BinKind &kind)
{
    const bool zerofill = f.flags & ZEROFILL_FLAG;
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
        kind = f.flags & UNSIGNED_FLAG ? BinKind::Unsigned : BinKind::Signed;
        return true;
    case MYSQL_TYPE_DOUBLE:
        kind = BinKind::Double;
        return !zerofill && f.decimals >= 31; // 31: no fixed decimals
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        kind = BinKind::Date;
        return true;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        kind = BinKind::DateTime;
        return f.decimals <= 6;
    case MYSQL_TYPE_TIME:
        kind = BinKind::Time;
        return f.decimals <= 6;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_GEOMETRY:
    case MYSQL_TYPE_NULL:
        kind = BinKind::Bytes;
        return !zerofill || f.type == MYSQL_TYPE_DECIMAL || f.type == MYSQL_TYPE_NEWDECIMAL;
    default:
        return false;
    }
}

void AppendDigits(std::string &out, unsigned long long v, int width)
{
    // The longest unsigned 64-bit value has 20 digits, so 24 bytes hold it. Width is a minimum: 7
    // with width 2 gives 07, 123 with width 2 stays 123.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    for (auto n = int(r.ptr - buf); n < width; ++n)
        out += '0';
    out.append(buf, r.ptr);
}

// A double as the server writes one: the shortest digits that read back as
// it, in plain notation where the point falls within 15 places of them,
// otherwise as d.ddde[-]x.
void AppendDouble(std::string &out, double d)
{
    char buf[40];
    // Scientific form without a precision gives the shortest digits that read back as the same
    // double. They are split into sign, digits and exponent: 1234.5 gives 1.2345e+03, so digits
    // 12345, exponent 3 and decpt 4.
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    const char *p = buf;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    char digits[24];
    int len = 0;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits[len++] = *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exponent);
    const int decpt = exponent + 1; // digits[0] stands before the point at decpt
    // Digits 12345 with decpt 4 become 1234.5; 0.00012 has digits 12 and decpt -3, giving "0.",
    // three zeros and 12. 1e14 (decpt 15) is written out with its zeros, 1e15 (decpt 16) falls
    // through to the exponent form. A number with more digits than decpt stays plain even beyond
    // 15, as it has digits after the point.
    if (decpt >= -14 && (decpt <= 15 || len > decpt)) {
        if (decpt <= 0) {
            out += "0.";
            out.append(size_t(-decpt), '0');
            out.append(digits, size_t(len));
        } else if (decpt < len) {
            out.append(digits, size_t(decpt));
            out += '.';
            out.append(digits + decpt, size_t(len - decpt));
        } else {
            out.append(digits, size_t(len));
            out.append(size_t(decpt - len), '0');
        }
        return;
    }
    out += digits[0];
    if (len > 1) {
        out += '.';
        out.append(digits + 1, size_t(len - 1));
    }
    out += 'e';
    if (exponent < 0)
        out += '-';
    AppendDigits(out, (unsigned long long)(exponent < 0 ? -exponent : exponent), 1);
}

void AppendFraction(std::string &out, unsigned long microseconds, unsigned decimals)
{
    if (decimals == 0)
        return;
    out += '.';
    char buf[8];
    // Six digits are made and then cut, not rounded: 5000 microseconds with 3 decimals give .005.
    // decimals must not exceed 6, which BinKindOf() sees to for the columns that come here.
    std::snprintf(buf, sizeof buf, "%06lu", microseconds % 1000000);
    out.append(buf, decimals);
}

void AppendDate(std::string &out, const MYSQL_TIME &t)
{
    AppendDigits(out, t.year, 4);
    out += '-';
    AppendDigits(out, t.month, 2);
    out += '-';
    AppendDigits(out, t.day, 2);
}

void AppendClock(std::string &out, unsigned long long hours, const MYSQL_TIME &t, unsigned decimals)
{
    AppendDigits(out, hours, 2);
    out += ':';
    AppendDigits(out, t.minute, 2);
    out += ':';
    AppendDigits(out, t.second, 2);
    AppendFraction(out, t.second_part, decimals);
}

// A result read row by row from the server. Text rows and binary rows both end up in m_row and
// m_lengths, a pointer and a length for each column with a null pointer for NULL, so the methods
// that read a field need not know the source. The stream owns its result or statement, and the
// connection can run no other query until the stream is destroyed.
class TkrMyStream : public TkrDbQuery, public TkrMyRawRow
{
public:
    // The rows of mysql_use_result, each field the server's text.
    TkrMyStream(const QSqlDatabase &db, MYSQL *c, MYSQL_RES *r, bool exact)
        : m_db(db)
        , m_conn(c)
        , m_res(r)
        , m_exact(exact)
        , m_wait(c)
    {
        Describe(mysql_fetch_fields(r), mysql_num_fields(r));
    }
    // The binary rows of an executed statement, each field made into the
    // text the server would have sent: the server's own conversion of every
    // value to text is most of its work for a table of numbers. `kinds` are
    // the columns' kinds, as BinKindOf gave them.
    TkrMyStream(const QSqlDatabase &db, MYSQL *c, MYSQL_STMT *st, MYSQL_RES *meta,
                const QList<BinKind> &kinds, bool exact)
        : m_db(db)
        , m_conn(c)
        , m_stmt(st)
        , m_meta(meta)
        , m_exact(exact)
        , m_wait(c)
    {
        const MYSQL_FIELD *fields = mysql_fetch_fields(meta);
        const unsigned n = mysql_num_fields(meta);
        Describe(fields, n);
        // Sized before addresses are taken: the binds point into m_cells, which may not be resized
        // afterwards.
        m_binds.resize(n);
        m_cells.resize(n);
        m_rowData.resize(n);
        m_rowLengths.resize(n);
        for (unsigned i = 0; i < n; ++i) {
            TCell &cell = m_cells[i];
            cell.Kind = kinds.at(int(i));
            MYSQL_BIND &b = m_binds[i];
            std::memset(&b, 0, sizeof b);
            b.is_null = &cell.Null;
            b.length = &cell.Length;
            switch (cell.Kind) {
            case BinKind::Signed:
            case BinKind::Unsigned:
                // All integer widths are fetched as 64 bits, widened by the client library. An
                // unsigned value sits in the signed field and is cast back when it is written.
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.buffer = &cell.Int;
                b.is_unsigned = cell.Kind == BinKind::Unsigned;
                if (fields[i].flags & ZEROFILL_FLAG)
                    cell.Width = int(fields[i].length);
                break;
            case BinKind::Double:
                b.buffer_type = MYSQL_TYPE_DOUBLE;
                b.buffer = &cell.Double;
                break;
            case BinKind::Date:
            case BinKind::DateTime:
            case BinKind::Time:
                b.buffer_type = fields[i].type == MYSQL_TYPE_NEWDATE ? MYSQL_TYPE_DATE : fields[i].type;
                b.buffer = &cell.Time;
                cell.Decimals = fields[i].decimals;
                break;
            case BinKind::Bytes:
                b.buffer_type = MYSQL_TYPE_BLOB;
                cell.Bytes.resize(256);
                b.buffer = cell.Bytes.data();
                b.buffer_length = cell.Bytes.size();
                break;
            }
        }
        // The failure is kept for Bound(), to be asked before the first next(). The stream owns
        // the statement and its metadata even then.
        m_bound = mysql_stmt_bind_result(st, m_binds.data()) == 0;
    }
    ~TkrMyStream() override
    {
        // Stopping comes before freeing, because the calls below read on until the server ends the
        // result. A stream that was read to its end or failed in a fetch has m_ended set and is
        // spared the second connection.
        if (!m_ended)
            StopQuestion(m_db, mysql_thread_id(m_conn));
        if (m_stmt) {
            mysql_free_result(m_meta);
            mysql_stmt_close(m_stmt); // reads what the server still sends
        } else {
            mysql_free_result(m_res); // reads what the server still sends
        }
    }

    bool Bound() const { return m_bound; }

    bool next() override
    {
        if (m_stmt)
            return NextBinary();
        // A null row means the end or an error; mysql_errno() tells them apart. m_row stays null
        // after either, so isNull() is then true for all fields.
        m_row = mysql_fetch_row(m_res);
        if (!m_row) {
            m_ended = true;
            if (mysql_errno(m_conn) != 0)
                throw EkrError(QString::fromUtf8(mysql_error(m_conn)));
            return false;
        }
        m_lengths = mysql_fetch_lengths(m_res);
        return true;
    }
    int fieldCount() const override { return int(m_names.size()); }
    QString fieldName(int index) const override { return m_names.value(index); }
    int fieldIndex(const QString &name) const override
    {
        for (int i = 0; i < m_names.size(); ++i)
            if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    bool isNull(int index) const override
    {
        // Also true before the first next(), after the last row and for an index out of range, so
        // value() and RawField() ask it before they touch the row.
        return !m_row || index < 0 || index >= m_names.size() || !m_row[index];
    }
    void RawField(int index, const char *&data, qsizetype &size) const override
    {
        // The bytes are not copied: they last until the next call of next() or the end of the
        // stream.
        data = isNull(index) ? nullptr : m_row[index];
        size = data ? qsizetype(m_lengths[index]) : 0;
    }
    int RawType(int index) const override
    {
        // 0 for a BIT column as well: its bytes are a binary number and not text that could be
        // read by type.
        return index < 0 || index >= m_types.size() || m_bits.at(index) ? 0 : m_types.at(index);
    }
    QVariant value(int index) const override
    {
        if (isNull(index))
            return QVariant(QMetaType(index >= 0 && index < m_types.size() ? m_types.at(index) : 0));
        const char *data = m_row[index];
        const auto length = qsizetype(m_lengths[index]);
        const int type = m_types.at(index);
        if (m_bits.at(index)) {
            // The bytes of a BIT come highest first: 0x01 0x02 gives 1 x 256 + 2 = 258.
            quint64 v = 0;
            for (qsizetype i = 0; i < length && i < 8; ++i)
                v = (v << 8) | quint8(data[i]);
            return type == QMetaType::ULongLong ? QVariant(qulonglong(v)) : QVariant(qlonglong(v));
        }
        if (type == QMetaType::QByteArray)
            return QByteArray(data, length);
        QString val = krUtf8Value(data, length);
        switch (type) {
        case QMetaType::LongLong:
            return val.toLongLong();
        case QMetaType::ULongLong:
            return val.toULongLong();
        case QMetaType::Char:
        case QMetaType::Short:
        case QMetaType::Int:
            return val.toInt();
        case QMetaType::UChar:
        case QMetaType::UShort:
        case QMetaType::UInt:
            return val.toUInt();
        case QMetaType::Double: {
            if (m_exact)
                return val;
            bool ok = false;
            const double d = val.toDouble(&ok);
            return ok ? QVariant(d) : QVariant();
        }
        case QMetaType::QDate:
            return val.isEmpty() ? QVariant(QDate()) : QVariant(QDate::fromString(val, Qt::ISODate));
        case QMetaType::QDateTime:
            if (val.isEmpty())
                return QVariant(QDateTime());
            // The positions count the characters put in before: 20240131120000 becomes
            // 2024-01-31T12:00:00.
            if (val.size() == 14) // yyyyMMddhhmmss
                val.insert(4, u'-').insert(7, u'-').insert(10, u'T').insert(13, u':').insert(16, u':');
            return QDateTime::fromString(val, Qt::ISODate);
        default:
            return val;
        }
    }

private:
    // Where the client library puts one column's value. Null, Length and the value fields are
    // written by mysql_stmt_fetch() through the binds; Kind says which value field counts. Length
    // is the value's full length and may be more than Bytes holds.
    struct TCell
    {
        BinKind Kind = BinKind::Bytes;
        my_bool Null = 0;
        unsigned long Length = 0;
        long long Int = 0;
        double Double = 0;
        MYSQL_TIME Time{};
        std::vector<char> Bytes;
        int Width = 0;
        unsigned Decimals = 0;
        size_t Offset = 0; // of the text made for the row, in m_text
    };

    [[noreturn]] void FailFetch()
    {
        // m_ended keeps the destructor from asking the server to stop a query that has already
        // failed.
        m_ended = true;
        m_row = nullptr;
        throw EkrError(QString::fromUtf8(mysql_stmt_error(m_stmt)));
    }

    void Describe(const MYSQL_FIELD *fields, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            m_names << QString::fromUtf8(fields[i].name, fields[i].name_length);
            m_types << MetaTypeOf(fields[i]);
            m_bits << (fields[i].type == MYSQL_TYPE_BIT);
        }
    }

    bool NextBinary()
    {
        // Besides 0, 1 and no data the library can report a value cut to its buffer; that is no
        // failure and is put right below.
        const int rc = mysql_stmt_fetch(m_stmt);
        if (rc == MYSQL_NO_DATA) {
            m_ended = true;
            m_row = nullptr;
            return false;
        }
        if (rc == 1)
            FailFetch();
        // A value longer than its buffer: fetched again whole, and the
        // buffer stays that large for the rows after.
        bool grown = false;
        for (size_t i = 0; i < m_cells.size(); ++i) {
            TCell &cell = m_cells[i];
            if (cell.Kind != BinKind::Bytes || cell.Null || cell.Length <= cell.Bytes.size())
                continue;
            // A text of 1000 bytes meets the first buffer of 256: Length is 1000, so the buffer
            // grows to that size and the column is fetched again from offset 0.
            cell.Bytes.resize(cell.Length);
            MYSQL_BIND &b = m_binds[i];
            b.buffer = cell.Bytes.data();
            b.buffer_length = cell.Bytes.size();
            if (mysql_stmt_fetch_column(m_stmt, &b, unsigned(i), 0) != 0)
                FailFetch();
            grown = true;
        }
        // Resizing may have moved the buffers, and the statement keeps its own copy of the binds,
        // so without this the next fetch would write to the old place.
        if (grown && mysql_stmt_bind_result(m_stmt, m_binds.data()) != 0)
            FailFetch();
        // The texts made here go into one buffer; their places are taken
        // once it has stopped growing.
        m_text.clear();
        for (size_t i = 0; i < m_cells.size(); ++i) {
            TCell &cell = m_cells[i];
            m_rowData[i] = nullptr;
            m_rowLengths[i] = 0;
            if (cell.Null)
                continue;
            cell.Offset = m_text.size();
            switch (cell.Kind) {
            case BinKind::Bytes:
                m_rowData[i] = cell.Bytes.data();
                m_rowLengths[i] = cell.Length;
                continue;
            case BinKind::Signed:
                if (cell.Int < 0)
                    m_text += '-';
                // Subtracting from 0 in unsigned arithmetic gives the magnitude even for the
                // smallest 64-bit value, where a signed negation would overflow.
                AppendDigits(
                    m_text, cell.Int < 0 ? 0ULL - (unsigned long long)cell.Int : (unsigned long long)cell.Int,
                    cell.Width);
                break;
            case BinKind::Unsigned:
                AppendDigits(m_text, (unsigned long long)cell.Int, cell.Width);
                break;
            case BinKind::Double:
                AppendDouble(m_text, cell.Double);
                break;
            case BinKind::Date:
                AppendDate(m_text, cell.Time);
                break;
            case BinKind::DateTime:
                AppendDate(m_text, cell.Time);
                m_text += ' ';
                AppendClock(m_text, cell.Time.hour, cell.Time, cell.Decimals);
                break;
            case BinKind::Time:
                if (cell.Time.neg)
                    m_text += '-';
                // Days are folded into the hours: 34 days and 22 hours give 34 x 24 + 22 = 838.
                AppendClock(m_text, (unsigned long long)cell.Time.day * 24 + cell.Time.hour, cell.Time,
                            cell.Decimals);
                break;
            }
            m_rowLengths[i] = (unsigned long)(m_text.size() - cell.Offset);
        }
        for (size_t i = 0; i < m_cells.size(); ++i)
            if (m_cells[i].Kind != BinKind::Bytes && !m_cells[i].Null)
                m_rowData[i] = m_text.data() + m_cells[i].Offset;
        m_row = m_rowData.data();
        m_lengths = m_rowLengths.data();
        return true;
    }

    QSqlDatabase m_db;
    bool m_ended = false;
    MYSQL *m_conn;
    MYSQL_RES *m_res = nullptr;
    MYSQL_STMT *m_stmt = nullptr;
    MYSQL_RES *m_meta = nullptr;
    bool m_exact;
    TNappingWait m_wait; // undone after the destructor has read what the server still sent
    std::vector<MYSQL_BIND> m_binds;
    std::vector<TCell> m_cells;
    std::vector<char *> m_rowData;
    std::vector<unsigned long> m_rowLengths;
    std::string m_text;
    bool m_bound = false;
    QStringList m_names;
    QList<int> m_types;
    QList<bool> m_bits;
    MYSQL_ROW m_row = nullptr;
    unsigned long *m_lengths = nullptr;
};

} // namespace

// Null with an empty error means that db has no MariaDB/MySQL handle. The caller owns the stream
// and has to destroy it before the connection is used for another query.
std::unique_ptr<TkrDbQuery> krMyOpenStream(const QSqlDatabase &db, const QString &sql, TkrDbError &error,
                                           TkrMyWire wire)
{
    error = {};
    MYSQL *c = Connection(db);
    if (!c)
        return nullptr;
    const QByteArray text = sql.toUtf8();
    const bool exact = db.numericalPrecisionPolicy() == QSql::HighPrecision;
    // As a statement, where every column's text can be made here as a
    // MariaDB server makes it; a question the server will not prepare goes
    // as text, which gives its refusal where it has one.
    const char *server = mysql_get_server_info(c);
    if (wire == TkrMyWire::Best && server && std::strstr(server, "MariaDB")) {
        MYSQL_STMT *st = mysql_stmt_init(c);
        MYSQL_RES *meta = nullptr;
        QList<BinKind> kinds;
        // A statement that gives no rows has no metadata, so binary becomes false. Up to here it
        // has been prepared but not executed, so the text path below runs it once and not twice.
        bool binary = st && mysql_stmt_prepare(st, text.constData(), text.size()) == 0 &&
                      (meta = mysql_stmt_result_metadata(st)) != nullptr;
        if (binary) {
            const MYSQL_FIELD *fields = mysql_fetch_fields(meta);
            for (unsigned i = 0, n = mysql_num_fields(meta); binary && i < n; ++i) {
                BinKind kind;
                // One column whose text cannot be made here sends the whole query as text; kinds
                // is then incomplete and not used.
                binary = BinKindOf(fields[i], kind);
                kinds << kind;
            }
        }
        if (binary) {
            // From the execution on a failure is final: going on to the text path could run the
            // statement a second time.
            if (mysql_stmt_execute(st) != 0) {
                error = ErrorOf(st);
                mysql_free_result(meta);
                mysql_stmt_close(st);
                return nullptr;
            }
            auto stream = std::make_unique<TkrMyStream>(db, c, st, meta, kinds, exact);
            if (stream->Bound())
                return stream;
            // Read while the stream still holds the statement; leaving the function closes it.
            error.text = QString::fromUtf8(mysql_stmt_error(st));
            return nullptr;
        }
        if (meta)
            mysql_free_result(meta);
        if (st)
            mysql_stmt_close(st);
    }
    if (mysql_real_query(c, text.constData(), text.size()) != 0) {
        error = ErrorOf(c);
        return nullptr;
    }
    // Rows are fetched as they are asked for, not gathered first as mysql_store_result() does, so
    // a large table takes little memory here.
    MYSQL_RES *res = mysql_use_result(c);
    if (!res) {
        // Null without an error number means a statement such as UPDATE, which has been executed
        // all the same.
        error.text = mysql_errno(c) != 0 ? QString::fromUtf8(mysql_error(c))
                                         : QStringLiteral("The question gave no rows");
        return nullptr;
    }
    return std::make_unique<TkrMyStream>(db, c, res, exact);
}

namespace {

// The session's database handle where it is a live MariaDB/MySQL one.
QSqlDatabase SessionDatabase(TkrDbSession &session)
{
    // Another kind of session, such as TkrReplaySession, gives an invalid database, and so does
    // one that is not connected.
    auto *qt = dynamic_cast<TkrQtSqlSession *>(&session);
    if (!qt || !qt->connected() || !QSqlDatabase::contains(qt->connectionName()))
        return {};
    QSqlDatabase db = QSqlDatabase::database(qt->connectionName(), false);
    return Connection(db) ? db : QSqlDatabase();
}

MYSQL *SessionConnection(TkrDbSession &session)
{
    return Connection(SessionDatabase(session));
}

} // namespace

// What the caller's thread and the counting thread share. Place is not changed after construction;
// the fields from Question on are read and written under Mutex. Wake serves both directions, a new
// question for the thread and a finished one for the caller, hence notify_all() throughout.
struct TkrMyCountAside::TState
{
    explicit TState(const QSqlDatabase &db)
        : Place(db)
    {
    }
    TMyPlace Place;
    std::thread Thread;
    mutable std::mutex Mutex;
    std::condition_variable Wake;
    QByteArray Question;
    unsigned long ThreadId = 0; // the counting connection on the server, once made
    // Done starts true so that the first Ask() does not wait. Asked is cleared when the thread
    // picks the question up, Done is set when its count is in.
    bool Asked = false, Stop = false, Done = true;
    qint64 Count = -1;

    void Loop()
    {
        MYSQL *k = nullptr;
        bool unreachable = false;
        std::unique_lock lock(Mutex);
        for (;;) {
            Wake.wait(lock, [this] { return Asked || Stop; });
            if (Stop)
                break;
            // The question is copied and the mutex released, so that Running() and Cancel() do not
            // wait for the count.
            const QByteArray sql = Question;
            Asked = false;
            lock.unlock();
            qint64 count = -1;
            if (!k && !unreachable) {
                k = Place.Connect(true);
                // A failed connect is remembered: later questions give -1 and do not try again.
                unreachable = !k;
            }
            bool go = false;
            if (k) {
                // ThreadId is published and Stop read under one lock: either the destructor has
                // set Stop already and no query starts, or it finds the id of the connection to
                // stop.
                std::lock_guard held(Mutex);
                ThreadId = mysql_thread_id(k);
                go = !Stop;
            }
            if (go && mysql_real_query(k, sql.constData(), sql.size()) == 0) {
                if (MYSQL_RES *r = mysql_store_result(k)) {
                    if (MYSQL_ROW row = mysql_fetch_row(r); row && row[0])
                        count = std::atoll(row[0]);
                    mysql_free_result(r);
                }
            } else if (k && go && mysql_errno(k) != ER_QUERY_INTERRUPTED) {
                // A connection the server dropped is made again for the next question.
                mysql_close(k);
                // unreachable is still false, so the next question connects again. A query stopped
                // by KILL QUERY ends with ER_QUERY_INTERRUPTED and does not come here, as its
                // connection can still be used.
                k = nullptr;
            }
            lock.lock();
            Count = count;
            Done = true;
            Wake.notify_all();
        }
        lock.unlock();
        if (k)
            mysql_close(k);
    }
};

TkrMyCountAside::TkrMyCountAside() = default;

TkrMyCountAside::~TkrMyCountAside()
{
    if (!m_state)
        return;
    unsigned long running = 0;
    {
        std::lock_guard lock(m_state->Mutex);
        m_state->Stop = true;
        if (!m_state->Done)
            running = m_state->ThreadId;
    }
    m_state->Wake.notify_all();
    // A count of a large table may run for a while: the server stops it.
    if (running != 0)
        StopQuestion(m_state->Place, running);
    // The thread works on the state through a plain pointer, so it must have ended before the
    // state is freed.
    if (m_state->Thread.joinable())
        m_state->Thread.join();
}

bool TkrMyCountAside::Ask(TkrDbSession &session, const QString &countSql)
{
    if (!m_state) {
        // The connection data are taken from the session of the first successful call; later calls
        // keep them, whichever session they pass.
        const QSqlDatabase db = SessionDatabase(session);
        if (!db.isValid())
            return false;
        m_state = std::make_unique<TState>(db);
        m_state->Thread = std::thread([st = m_state.get()] { st->Loop(); });
    }
    std::unique_lock lock(m_state->Mutex);
    // One question at a time: this blocks until the count before is finished, and a count not
    // taken yet is lost.
    m_state->Wake.wait(lock, [&] { return m_state->Done; });
    m_state->Question = countSql.toUtf8();
    m_state->Asked = true;
    m_state->Done = false;
    m_state->Count = -1;
    lock.unlock();
    m_state->Wake.notify_all();
    return true;
}

void TkrMyCountAside::Cancel()
{
    if (!m_state)
        return;
    unsigned long running = 0;
    {
        std::lock_guard lock(m_state->Mutex);
        if (!m_state->Done)
            running = m_state->ThreadId;
    }
    // Done outside the mutex, because the thread needs it to report its end. Zero means there is
    // nothing to stop: no count is running, or its connection has not been made yet.
    if (running != 0)
        StopQuestion(m_state->Place, running);
}

bool TkrMyCountAside::Running() const
{
    if (!m_state)
        return false;
    std::lock_guard lock(m_state->Mutex);
    return !m_state->Done;
}

qint64 TkrMyCountAside::Take()
{
    if (!m_state)
        return -1;
    // Waits for a running count. -1 stands for one that failed, was stopped or was never asked
    // for; a second call gives the same number again.
    std::unique_lock lock(m_state->Mutex);
    m_state->Wake.wait(lock, [&] { return m_state->Done; });
    return m_state->Count;
}

namespace {

// The data of one LOAD DATA LOCAL, handed out as the client library asks.
struct TLoadSource
{
    QByteArray Name;
    // Borrowed from the caller of krMyLoadLocal(), so a source may not outlive that call.
    const std::function<qsizetype(char *, qsizetype)> *Read = nullptr;
    bool Refused = false;
};

int LoadInit(void **ptr, const char *name, void *user)
{
    auto *src = static_cast<TLoadSource *>(user);
    *ptr = src;
    // Only the name the statement gave: a server asking for any other gets nothing.
    src->Refused = src->Name != QByteArray(name);
    return src->Refused ? 1 : 0;
}

int LoadRead(void *ptr, char *buffer, unsigned int size)
{
    auto *src = static_cast<TLoadSource *>(ptr);
    // The reader's answer goes to the library as it is: the number of bytes put into buffer, 0 at
    // the end, negative for a failure.
    return int((*src->Read)(buffer, qsizetype(size)));
}

void LoadEnd(void *) {}

int LoadError(void *ptr, char *buffer, unsigned int size)
{
    qstrncpy(buffer, "file not offered", size);
    return static_cast<TLoadSource *>(ptr)->Refused ? 2068 : 2000;
}

} // namespace

bool krMyLoadLocal(TkrDbSession &session, const QString &sql, const QByteArray &name,
                   const std::function<qsizetype(char *, qsizetype)> &read, TkrMyLoad &out, TkrDbError &error)
{
    error = {};
    out = {};
    MYSQL *c = SessionConnection(session);
    if (!c)
        return false;
    TLoadSource src{name, &read};
    // Set before the query, since the library calls these while mysql_real_query() runs. The
    // default comes back right after it, on success and failure alike, as src is gone when this
    // function returns.
    mysql_set_local_infile_handler(c, LoadInit, LoadRead, LoadEnd, LoadError, &src);
    const QByteArray text = sql.toUtf8();
    const bool ok = mysql_real_query(c, text.constData(), text.size()) == 0;
    mysql_set_local_infile_default(c);
    if (!ok) {
        error = ErrorOf(c);
        return false;
    }
    out.Affected = qint64(mysql_affected_rows(c));
    out.Warnings = mysql_warning_count(c);
    // "Records: 3  Deleted: 0  Skipped: 0  Warnings: 0"
    out.Records = -1;
    if (const char *info = mysql_info(c)) {
        const QByteArray line(info);
        // Past the 8 characters of the label the rest is trimmed and cut at the first blank, which
        // gives 3 for the line above. Records stays -1 when there is no such line.
        const qsizetype at = line.indexOf("Records:");
        if (at >= 0)
            out.Records = line.mid(at + 8).trimmed().split(' ').value(0).toLongLong();
    }
    return true;
}

bool krMySingleStatements(const QSqlDatabase &db, TkrDbError &error)
{
    MYSQL *c = Connection(db);
    if (!c) {
        error = {QStringLiteral("No MariaDB/MySQL connection"), QString()};
        return false;
    }
    // After this the server takes a single statement per query; a text with several, joined by
    // semicolons, is refused as a syntax error.
    if (mysql_set_server_option(c, MYSQL_OPTION_MULTI_STATEMENTS_OFF) != 0) {
        error = ErrorOf(c);
        return false;
    }
    return true;
}

st_mysql *krMyConnection(TkrDbSession &session)
{
    return SessionConnection(session);
}

bool krMyExecute(st_mysql *connection, const QByteArray &sql, TkrDbError &error)
{
    if (mysql_real_query(connection, sql.constData(), sql.size()) != 0) {
        error = ErrorOf(connection);
        return false;
    }
    // Whatever it answered is read, so the connection is free again.
    if (MYSQL_RES *r = mysql_store_result(connection))
        mysql_free_result(r);
    return true;
}

QStringList krMyWarnings(TkrDbSession &session)
{
    MYSQL *c = SessionConnection(session);
    return c ? krMyWarnings(c) : QStringList();
}

QStringList krMyWarnings(st_mysql *c)
{
    // The client library keeps the count from the last statement, so one without warnings costs no
    // trip to the server. Ask before another statement runs, as that replaces the list.
    if (mysql_warning_count(c) == 0)
        return {};
    QStringList out;
    if (mysql_query(c, "SHOW WARNINGS") != 0)
        return {QString::fromUtf8(mysql_error(c))};
    if (MYSQL_RES *r = mysql_store_result(c)) {
        while (MYSQL_ROW row = mysql_fetch_row(r)) {
            QStringList cells;
            for (unsigned i = 0; i < mysql_num_fields(r); ++i)
                cells << QString::fromUtf8(row[i] ? row[i] : "");
            out << cells.join(u' ');
        }
        mysql_free_result(r);
    }
    return out;
}

TkrMyTextStatement::~TkrMyTextStatement()
{
    if (m_statement)
        mysql_stmt_close(static_cast<MYSQL_STMT *>(m_statement));
}

bool TkrMyTextStatement::Prepare(st_mysql *connection, const QByteArray &sql, TkrDbError &error)
{
    MYSQL_STMT *st = mysql_stmt_init(connection);
    if (!st) {
        error = ErrorOf(connection);
        return false;
    }
    if (mysql_stmt_prepare(st, sql.constData(), sql.size()) != 0) {
        error = ErrorOf(st);
        mysql_stmt_close(st);
        return false;
    }
    // Set only after success: a statement that failed to prepare is closed above and does not
    // reach the destructor.
    m_statement = st;
    return true;
}

bool TkrMyTextStatement::Execute(const QList<QByteArray> &values, TkrDbError &error)
{
    auto *st = static_cast<MYSQL_STMT *>(m_statement);
    // The binds point into lengths and values, so neither may move until the execution below is
    // over; the vectors get their full size first.
    std::vector<MYSQL_BIND> binds(size_t(values.size()));
    std::vector<unsigned long> lengths(size_t(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i) {
        MYSQL_BIND &b = binds[size_t(i)];
        b = {};
        const QByteArray &v = values.at(i);
        // A null QByteArray stands for NULL, an empty one that is not null for an empty text.
        if (v.isNull()) {
            b.buffer_type = MYSQL_TYPE_NULL;
            continue;
        }
        lengths[size_t(i)] = static_cast<unsigned long>(v.size());
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = const_cast<char *>(v.constData());
        b.buffer_length = lengths[size_t(i)];
        b.length = &lengths[size_t(i)];
    }
    // The count is compared first: mysql_stmt_bind_param() reads one bind per marker of the
    // statement and would run past the end of a shorter list.
    if (mysql_stmt_param_count(st) != binds.size() || mysql_stmt_bind_param(st, binds.data()) != 0 ||
        mysql_stmt_execute(st) != 0) {
        error = ErrorOf(st);
        return false;
    }
    return true;
}
