#include "platform/mystream.h"

#include "platform/textcodec.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QTime>

#include <mysql.h>
#include <mysqld_error.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/abort.h"
#include "platform/dbsession_qtsql.h"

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

class TkrMyStream : public TkrDbQuery, public TkrMyRawRow
{
public:
    TkrMyStream(const QSqlDatabase &db, MYSQL *c, MYSQL_RES *r, bool exact)
        : m_db(db)
        , m_conn(c)
        , m_res(r)
        , m_exact(exact)
    {
        const unsigned n = mysql_num_fields(r);
        const MYSQL_FIELD *fields = mysql_fetch_fields(r);
        for (unsigned i = 0; i < n; ++i) {
            m_names << QString::fromUtf8(fields[i].name, fields[i].name_length);
            m_types << MetaTypeOf(fields[i]);
            m_bits << (fields[i].type == MYSQL_TYPE_BIT);
        }
    }
    ~TkrMyStream() override
    {
        if (!m_ended)
            StopQuestion(m_db, mysql_thread_id(m_conn));
        mysql_free_result(m_res); // reads what the server still sends
    }

    bool next() override
    {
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
        return !m_row || index < 0 || index >= m_names.size() || !m_row[index];
    }
    void RawField(int index, const char *&data, qsizetype &size) const override
    {
        data = isNull(index) ? nullptr : m_row[index];
        size = data ? qsizetype(m_lengths[index]) : 0;
    }
    int RawType(int index) const override
    {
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
            if (val.size() == 14) // yyyyMMddhhmmss
                val.insert(4, u'-').insert(7, u'-').insert(10, u'T').insert(13, u':').insert(16, u':');
            return QDateTime::fromString(val, Qt::ISODate);
        default:
            return val;
        }
    }

private:
    QSqlDatabase m_db;
    bool m_ended = false;
    MYSQL *m_conn;
    MYSQL_RES *m_res;
    bool m_exact;
    QStringList m_names;
    QList<int> m_types;
    QList<bool> m_bits;
    MYSQL_ROW m_row = nullptr;
    unsigned long *m_lengths = nullptr;
};

} // namespace

std::unique_ptr<TkrDbQuery> krMyOpenStream(const QSqlDatabase &db, const QString &sql, TkrDbError &error)
{
    error = {};
    MYSQL *c = Connection(db);
    if (!c)
        return nullptr;
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(c, text.constData(), text.size()) != 0) {
        error = ErrorOf(c);
        return nullptr;
    }
    MYSQL_RES *res = mysql_use_result(c);
    if (!res) {
        error.text = mysql_errno(c) != 0 ? QString::fromUtf8(mysql_error(c))
                                         : QStringLiteral("The question gave no rows");
        return nullptr;
    }
    return std::make_unique<TkrMyStream>(db, c, res, db.numericalPrecisionPolicy() == QSql::HighPrecision);
}

namespace {

// The session's database handle where it is a live MariaDB/MySQL one.
QSqlDatabase SessionDatabase(TkrDbSession &session)
{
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
            const QByteArray sql = Question;
            Asked = false;
            lock.unlock();
            qint64 count = -1;
            if (!k && !unreachable) {
                k = Place.Connect(true);
                unreachable = !k;
            }
            bool go = false;
            if (k) {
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
    if (m_state->Thread.joinable())
        m_state->Thread.join();
}

bool TkrMyCountAside::Ask(TkrDbSession &session, const QString &countSql)
{
    if (!m_state) {
        const QSqlDatabase db = SessionDatabase(session);
        if (!db.isValid())
            return false;
        m_state = std::make_unique<TState>(db);
        m_state->Thread = std::thread([st = m_state.get()] { st->Loop(); });
    }
    std::unique_lock lock(m_state->Mutex);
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
    std::unique_lock lock(m_state->Mutex);
    m_state->Wake.wait(lock, [&] { return m_state->Done; });
    return m_state->Count;
}

namespace {

// The data of one LOAD DATA LOCAL, handed out as the client library asks.
struct TLoadSource
{
    QByteArray Name;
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
        const qsizetype at = line.indexOf("Records:");
        if (at >= 0)
            out.Records = line.mid(at + 8).trimmed().split(' ').value(0).toLongLong();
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
    m_statement = st;
    return true;
}

bool TkrMyTextStatement::Execute(const QList<QByteArray> &values, TkrDbError &error)
{
    auto *st = static_cast<MYSQL_STMT *>(m_statement);
    std::vector<MYSQL_BIND> binds(size_t(values.size()));
    std::vector<unsigned long> lengths(size_t(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i) {
        MYSQL_BIND &b = binds[size_t(i)];
        b = {};
        const QByteArray &v = values.at(i);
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
    if (mysql_stmt_param_count(st) != binds.size() || mysql_stmt_bind_param(st, binds.data()) != 0 ||
        mysql_stmt_execute(st) != 0) {
        error = ErrorOf(st);
        return false;
    }
    return true;
}
