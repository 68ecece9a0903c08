/*
 * Runs SQL through the libpq connection inside a Qt PostgreSQL driver session and reads cells
 * straight from the PGresult. The SQL and its values first become a Question, with numbered marks
 * and text values, or are refused. The Question then runs at once on the session's connection, or
 * ahead of time on a second connection that belongs to a thread. Either way a result with rows
 * passes to a TkrPgTable, which clears it in the end. The thread and its owner share the slots'
 * results, the stop flag and the cancel handle under one mutex.
 */
#include "platform/pgtable.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QTime>
#include <QVarLengthArray>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dbsession_qtsql.h"
#include "platform/pqlib.h"
#include "platform/textcodec.h"

namespace {

// The driver's own mapping of type OIDs to values (its OID of "oid" is not
// the catalogue's, so oid columns arrive as text there and here).
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kRegProc = 24,
    kInt4 = 23,
    kXid = 28,
    kCid = 29,
    kFloat4 = 700,
    kFloat8 = 701,
    kAbsTime = 702,
    kRelTime = 703,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kTimeTz = 1266,
    kNumeric = 1700,
};

// Decides the Qt type by which value(), text(), number() and flag() choose their path. A type
// newly returned here needs a case in value() too, or its cells come out as invalid QVariants. An
// OID not listed, uuid for instance, is read as text.
int MetaTypeOf(Oid type)
{
    switch (type) {
    case kBool:
        return QMetaType::Bool;
    case kInt8:
        return QMetaType::LongLong;
    case kInt2:
    case kInt4:
    case kRegProc:
    case kXid:
    case kCid:
        return QMetaType::Int;
    case kNumeric:
    case kFloat4:
    case kFloat8:
        return QMetaType::Double;
    case kAbsTime:
    case kRelTime:
    case kDate:
        return QMetaType::QDate;
    case kTime:
    case kTimeTz:
        return QMetaType::QTime;
    case kTimestamp:
    case kTimestampTz:
        return QMetaType::QDateTime;
    case kBytea:
        return QMetaType::QByteArray;
    default:
        return QMetaType::QString;
    }
}

class TkrPgTable final : public TkrDbTable
{
public:
    // Takes over the result, which the destructor clears. Counts and types are looked up once
    // here, so that reading a cell needs no OID mapping.
    explicit TkrPgTable(PGresult *result)
        : m_result(result)
        , m_rows(krPq().PQntuples(result))
        , m_fields(krPq().PQnfields(result))
    {
        m_types.reserve(size_t(m_fields));
        for (int i = 0; i < m_fields; ++i)
            m_types.push_back(MetaTypeOf(krPq().PQftype(result, i)));
    }
    ~TkrPgTable() override { krPq().PQclear(m_result); }
    // A copy would clear the same PGresult a second time.
    TkrPgTable(const TkrPgTable &) = delete;
    TkrPgTable &operator=(const TkrPgTable &) = delete;

    int rowCount() const override { return m_rows; }
    int fieldCount() const override { return m_fields; }
    // A cell outside the table counts as null; the range check comes first, so libpq is not asked
    // about it.
    bool isNull(int row, int column) const override
    {
        return !valid(row, column) || krPq().PQgetisnull(m_result, row, column);
    }
    QVariant value(int row, int column) const override;
    QString text(int row, int column) const override
    {
        // A null of another type reads as the driver's null of it does ("false", "0").
        if (!valid(row, column) || m_types[size_t(column)] != QMetaType::QString)
            return value(row, column).toString();
        if (krPq().PQgetisnull(m_result, row, column))
            return QString();
        return krUtf8Value(krPq().PQgetvalue(m_result, row, column), krPq().PQgetlength(m_result, row, column));
    }
    // Integer and text cells are parsed in place, without a QVariant; text that is no whole number
    // gives 0. The other types go through value(), since parsing "1.50" here as an integer would
    // give 0.
    qint64 number(int row, int column) const override
    {
        if (isNull(row, column))
            return 0;
        switch (m_types[size_t(column)]) {
        case QMetaType::QString:
        case QMetaType::Int:
        case QMetaType::LongLong:
            return raw(row, column).toLongLong();
        default:
            return value(row, column).toLongLong();
        }
    }
    // A boolean cell is the letter t or f, so its first character decides. The base class sees
    // other types only after null has been settled as false.
    bool flag(int row, int column) const override
    {
        if (isNull(row, column))
            return false;
        if (m_types[size_t(column)] == QMetaType::Bool)
            return krPq().PQgetvalue(m_result, row, column)[0] == 't';
        return TkrDbTable::flag(row, column);
    }

private:
    bool valid(int row, int column) const { return row >= 0 && row < m_rows && column >= 0 && column < m_fields; }
    // Wraps libpq's buffer without copying, so the bytes must not outlive m_result; use it for
    // parsing on the spot, not for returning to callers.
    QByteArray raw(int row, int column) const
    {
        return QByteArray::fromRawData(krPq().PQgetvalue(m_result, row, column),
                                       krPq().PQgetlength(m_result, row, column));
    }

    PGresult *m_result;
    int m_rows;
    int m_fields;
    std::vector<int> m_types;
};

// Converts the cell's text anew at each call. A cell outside the table gives an invalid QVariant,
// while a null gives a null one that still carries the column's type.
QVariant TkrPgTable::value(int row, int column) const
{
    if (!valid(row, column))
        return QVariant();
    const QMetaType type(m_types[size_t(column)]);
    if (krPq().PQgetisnull(m_result, row, column))
        return QVariant(type, nullptr);
    const char *val = krPq().PQgetvalue(m_result, row, column);
    switch (type.id()) {
    case QMetaType::Bool:
        return QVariant(bool(val[0] == 't'));
    case QMetaType::QString:
        return krUtf8Value(val, krPq().PQgetlength(m_result, row, column));
    case QMetaType::LongLong:
        // The variant's type follows the sign: "-5" becomes a signed 64-bit value, "5" an unsigned
        // one.
        if (val[0] == '-')
            return raw(row, column).toLongLong();
        return raw(row, column).toULongLong();
    case QMetaType::Int:
        return atoi(val);
    case QMetaType::Double: {
        bool ok = false;
        double d = raw(row, column).toDouble(&ok);
        // The server's words for special numbers are matched here, ignoring case. Any other text
        // that does not parse gives an invalid QVariant rather than 0.
        if (!ok) {
            if (qstricmp(val, "NaN") == 0)
                d = std::numeric_limits<double>::quiet_NaN();
            else if (qstricmp(val, "Infinity") == 0)
                d = std::numeric_limits<double>::infinity();
            else if (qstricmp(val, "-Infinity") == 0)
                d = -std::numeric_limits<double>::infinity();
            else
                return QVariant();
        }
        return d;
    }
    case QMetaType::QDate:
        return QVariant(QDate::fromString(QString::fromLatin1(val), Qt::ISODate));
    case QMetaType::QTime:
        return QVariant(QTime::fromString(QString::fromLatin1(val), Qt::ISODate));
    case QMetaType::QDateTime: {
        const QString text = QString::fromLatin1(val);
        // Cuts off the date and the separator, 11 characters, because the date's own dashes would
        // look like an offset. "2024-05-01 12:30:00+09" leaves "12:30:00+09", where the plus sign
        // does mark one.
        const QString time = text.mid(11);
        // In local time, as the driver gives it: a time without offset is taken as local.
        if (time.contains(u'-') || time.contains(u'+') || time.endsWith(u'Z'))
            return QDateTime::fromString(text, Qt::ISODate).toLocalTime();
        return QVariant(QDateTime::fromString(text, Qt::ISODate));
    }
    case QMetaType::QByteArray: {
        size_t len = 0;
        // libpq allocates the decoded bytes, so they are copied by length, as they may contain
        // zeros, and then given back with PQfreemem.
        unsigned char *data = krPq().PQunescapeBytea(reinterpret_cast<const unsigned char *>(val), &len);
        QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(len));
        krPq().PQfreemem(data);
        return bytes;
    }
    default:
        return QVariant();
    }
}

// A handle is returned only when all of libpq's functions were bound. Code that holds a non-null
// handle may therefore call through krPq() without checking Bound again.
PGconn *Connection(const QSqlDatabase &db)
{
    if (!krPq().Bound)
        return nullptr;
    return static_cast<PGconn *>(krDriverHandle(db, QLatin1StringView("QPSQL"), "PGconn*", "pg_conn*"));
}

// "?" marks outside quotes become "$1", "$2", ... in order; -1 when their
// count differs from the values'.
QByteArray NumberedMarks(const QString &sql, qsizetype values, bool *ok)
{
    // With one value, "a = ? AND b = '?'" becomes "a = $1 AND b = '?'" and *ok is true; with two
    // values the text is the same but *ok is false.
    QString out;
    out.reserve(sql.size() + 8);
    QChar quote;
    qsizetype marks = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            // A doubled quote needs no case of its own: in 'it''s ?' the first of the pair closes
            // the string and the second opens it again, so the mark stays quoted.
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
        } else if (c == u'?') {
            out += u'$' + QString::number(++marks);
        } else {
            out += c;
        }
    }
    *ok = marks == values;
    return out.toUtf8();
}

// A question as libpq takes it: the text with numbered marks and its values as text.
struct Question
{
    QByteArray text;
    std::vector<QByteArray> values;
    std::vector<bool> nulls;

    // False when this path cannot take the question (named or unusual values).
    bool make(const QString &sql, const TkrDbParams &params)
    {
        if (params.isNamed())
            return false;
        // On false, values and nulls may be partly filled, so the caller must drop the Question.
        // An invalid QVariant also ends in the default case and refuses the whole question.
        for (const QVariant &v : params.positional()) {
            switch (v.typeId()) {
            case QMetaType::QString:
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
                values.push_back(v.toString().toUtf8());
                // Kept apart from the text because a null and an empty string both turn into empty
                // bytes.
                nulls.push_back(v.isNull());
                break;
            default:
                return false;
            }
        }
        bool ok = false;
        text = NumberedMarks(sql, params.positional().size(), &ok);
        return ok;
    }
    // The pointers borrow from values and are needed only during the call, which blocks until the
    // answer is complete. A null pointer sends SQL NULL.
    PGresult *run(PGconn *c) const
    {
        QVarLengthArray<const char *, 4> pointers;
        for (size_t i = 0; i < values.size(); ++i)
            pointers.append(nulls[i] ? nullptr : values[i].constData());
        // No parameter types are given, so the server infers them. The final 0 asks for results as
        // text, the form TkrPgTable parses.
        return krPq().PQexecParams(c, text.constData(), int(pointers.size()), nullptr, pointers.constData(),
                                   nullptr, nullptr, 0);
    }
    // Compares the prepared form, so the integer 5 and the string "5" count as the same value.
    bool operator==(const Question &o) const
    {
        return text == o.text && values == o.values && nulls == o.nulls;
    }
};

} // namespace

bool krPgAnswers(const QSqlDatabase &db)
{
    PGconn *c = Connection(db);
    if (c == nullptr || krPq().PQstatus(c) != CONNECTION_OK ||
        krPq().PQtransactionStatus(c) == PQTRANS_ACTIVE)
        return false;
    // Makes a round trip to the server. On a dead connection the result is null or an error, and
    // neither has the status expected here.
    PGresult *r = krPq().PQexec(c, "");
    const bool ok = krPq().PQresultStatus(r) == PGRES_EMPTY_QUERY;
    krPq().PQclear(r);
    return ok;
}

std::unique_ptr<TkrDbTable> krPgOpenTable(const QSqlDatabase &db, const QString &sql, const TkrDbParams &params,
                                          TkrDbError &error)
{
    error = {};
    PGconn *c = Connection(db);
    // A result the driver is still reading row by row would be thrown away.
    if (c == nullptr || krPq().PQstatus(c) != CONNECTION_OK ||
        krPq().PQtransactionStatus(c) == PQTRANS_ACTIVE)
        return nullptr;
    Question question;
    if (!question.make(sql, params))
        return nullptr;
    PGresult *r = question.run(c);
    // Only a result with rows counts as success; a statement that returns none takes the path
    // below and sets error.
    if (krPq().PQresultStatus(r) == PGRES_TUPLES_OK)
        return std::make_unique<TkrPgTable>(r);
    // As the driver words it: the server's message with its state, then its own.
    const QString code = r ? QString::fromLatin1(krPq().PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    // For a missing table the text ends in "(42P01) QPSQL: Unable to create query". Without a
    // result there is no state to add, and nativeCode stays empty.
    QString message = QString::fromUtf8(krPq().PQerrorMessage(c));
    if (r)
        message += u'(' + code + u')';
    krPq().PQclear(r);
    error.text = QString(message + u' ' + QStringLiteral("QPSQL: Unable to create query")).trimmed();
    error.nativeCode = code;
    return nullptr;
}

namespace {

// The owner calls start() once and then has() and take(), while run() works through the slots in
// order on its own connection.
class TkrPgAheadThread final : public TkrPgAhead
{
public:
    ~TkrPgAheadThread() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            // Asks the server to give up the running question, so that the join below need not
            // wait for its full answer. The mutex stays held during the call so that run() cannot
            // free the handle meanwhile. While run() is still connecting there is no handle, and
            // the join waits for that attempt to end.
            if (m_cancel != nullptr) {
                char buffer[256];
                krPq().PQcancel(m_cancel, buffer, int(sizeof buffer));
            }
        }
        if (m_thread.joinable())
            m_thread.join();
        // Answers that were never taken still belong to their slots; taken ones have left a null
        // behind.
        for (Slot &slot : m_slots)
            krPq().PQclear(slot.result);
    }

    bool start(PGconn *main, const QList<std::pair<QString, TkrDbParams>> &questions)
    {
        // The main connection is read here, on the caller's thread; the new thread works from the
        // copied parameters alone.
        if (!krPgLikeConnection(main, m_keywords, m_values))
            return false;
        for (const auto &[sql, params] : questions) {
            Slot slot;
            // A question that cannot be prepared is left out, so has() later denies it and the
            // caller asks it in turn.
            if (slot.question.make(sql, params))
                m_slots.push_back(std::move(slot));
        }
        if (m_slots.empty())
            return false;
        m_thread = std::thread([this] { run(); });
        return true;
    }

    bool has(const QString &sql, const TkrDbParams &params) const override { return find(sql, params) >= 0; }

    std::unique_ptr<TkrDbTable> take(const QString &sql, const TkrDbParams &params) override
    {
        const int i = find(sql, params);
        if (i < 0)
            return nullptr;
        std::unique_lock<std::mutex> lock(m_mutex);
        // Ends for every slot, because run() marks all of them done on each way out, even those it
        // never asked.
        m_ready.wait(lock, [&] { return m_slots[size_t(i)].done; });
        Slot &slot = m_slots[size_t(i)];
        // Set even when the answer turns out to be an error, so the slot is not offered again. If
        // the same question was asked twice, the next take() gets the second slot.
        slot.taken = true;
        // Moves ownership out of the slot, so the destructor does not clear a result the table now
        // holds. A null result reads as an error status and ends in nullptr.
        PGresult *r = std::exchange(slot.result, nullptr);
        if (krPq().PQresultStatus(r) == PGRES_TUPLES_OK)
            return std::make_unique<TkrPgTable>(r);
        krPq().PQclear(r);
        return nullptr;
    }

private:
    struct Slot
    {
        Question question;
        PGresult *result = nullptr;
        bool done = false;
        bool taken = false;
    };

    int find(const QString &sql, const TkrDbParams &params) const
    {
        Question q;
        if (!q.make(sql, params))
            return -1;
        for (size_t i = 0; i < m_slots.size(); ++i)
            if (!m_slots[i].taken && m_slots[i].question == q)
                return int(i);
        return -1;
    }

    void finishAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Slot &slot : m_slots)
            slot.done = true;
        m_ready.notify_all();
    }

    // Thread body. The lock is taken only for short steps and not while a question runs, so take()
    // can fetch earlier answers and the destructor can cancel.
    void run()
    {
        PGconn *c = krPgConnect(m_keywords, m_values);
        if (krPq().PQstatus(c) != CONNECTION_OK) {
            // A failed connection must be finished too; the slots are then marked done without
            // results, and take() returns nullptr.
            krPq().PQfinish(c);
            finishAll();
            return;
        }
        // The settings of the driver's own connection, and no compiling of the questions.
        krPq().PQclear(krPq().PQexec(c, "SET DateStyle = ISO"));
        // A timestamptz now arrives with the offset +00, which value() converts to local time; its
        // ISO parsing also relies on the DateStyle set above.
        krPq().PQclear(krPq().PQexec(c, "SET TimeZone = 'UTC'"));
        krPq().PQclear(krPq().PQexec(c, "SET bytea_output = escape"));
        krPq().PQclear(krPq().PQexec(c, "SET jit = off"));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // If the destructor has already set m_stop, no handle is made and the loop below ends
            // at its first check.
            m_cancel = m_stop ? nullptr : krPq().PQgetCancel(c);
        }
        for (Slot &slot : m_slots) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stop)
                    break;
            }
            PGresult *r = slot.question.run(c);
            std::lock_guard<std::mutex> lock(m_mutex);
            slot.result = r;
            slot.done = true;
            m_ready.notify_all();
        }
        {
            // Freed and reset in one locked step, so the destructor finds either a usable handle
            // or null.
            std::lock_guard<std::mutex> lock(m_mutex);
            krPq().PQfreeCancel(m_cancel);
            m_cancel = nullptr;
        }
        krPq().PQfinish(c);
        // Releases anyone waiting for a slot that the loop left unasked when it was stopped.
        finishAll();
    }

    std::vector<QByteArray> m_keywords;
    std::vector<QByteArray> m_values;
    std::vector<Slot> m_slots; // fixed before the thread starts; a slot's result and flags under m_mutex
    std::mutex m_mutex;
    std::condition_variable m_ready;
    // Guarded by m_mutex; set only while run() is working through the questions.
    PGcancel *m_cancel = nullptr;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace

std::unique_ptr<TkrPgAhead> TkrPgAhead::start(const QSqlDatabase &db,
                                              const QList<std::pair<QString, TkrDbParams>> &questions)
{
    PGconn *c = Connection(db);
    // Unlike krPgOpenTable, this does not turn away a busy connection, since only its options are
    // read.
    if (c == nullptr || krPq().PQstatus(c) != CONNECTION_OK)
        return nullptr;
    auto ahead = std::make_unique<TkrPgAheadThread>();
    if (!ahead->start(c, questions))
        return nullptr;
    return ahead;
}

bool krPgLikeConnection(pg_conn *main, std::vector<QByteArray> &keywords, std::vector<QByteArray> &values)
{
    PQconninfoOption *options = krPq().PQconninfo(main);
    if (options == nullptr)
        return false;
    for (PQconninfoOption *o = options; o->keyword != nullptr; ++o) {
        // Options without a value are skipped, and the encoding is left out because UTF8 is added
        // once at the end.
        if (o->val == nullptr || qstrcmp(o->keyword, "client_encoding") == 0)
            continue;
        keywords.push_back(o->keyword);
        values.push_back(o->val);
    }
    // The vectors hold copies by now, so libpq's list can go.
    krPq().PQconninfoFree(options);
    keywords.push_back("client_encoding");
    values.push_back("UTF8");
    return true;
}

// The caller owns the connection and must pass it to PQfinish even when its status is bad. The
// call blocks until connecting has succeeded or failed.
pg_conn *krPgConnect(const std::vector<QByteArray> &keywords, const std::vector<QByteArray> &values)
{
    std::vector<const char *> k, v;
    for (const QByteArray &a : keywords)
        k.push_back(a.constData());
    for (const QByteArray &a : values)
        v.push_back(a.constData());
    // libpq finds the end of both arrays by a null keyword, and the two must stay equally long.
    k.push_back(nullptr);
    v.push_back(nullptr);
    if (!krPq().Bound)
        return nullptr;
    return krPq().PQconnectdbParams(k.data(), v.data(), 0);
}
