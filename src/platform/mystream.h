#pragma once
// Rows of one question on the MariaDB/MySQL connection of the QtSql driver,
// read as the server sends them: the driver keeps a whole result in client
// memory before it hands over the first row, so the server's work and ours
// would take turns. Each field is the server's text (made here from binary
// rows where that gives the same bytes), and values are made as the driver
// makes them from that text. The connection takes no other question until
// the result is destroyed, which reads what the server still sends.

#include <QStringList>

#include <functional>
#include <memory>

#include "platform/dbsession.h"

class QSqlDatabase;
struct st_mysql;

// The current row of such a stream as the server sent it, for a caller that
// makes its own text of the values without a QVariant between.
class TkrMyRawRow
{
public:
    virtual ~TkrMyRawRow() = default;
    // The field's bytes (data nullptr for NULL): the server's text, or the
    // bytes themselves for a binary or BIT column.
    virtual void RawField(int index, const char *&data, qsizetype &size) const = 0;
    // The QMetaType id of what value() makes of the field; 0 for a BIT
    // column, whose bytes are not its text.
    virtual int RawType(int index) const = 0;
};

// How the rows come: Best takes them as binary rows where the text of
// every column can be made from them exactly as the server makes it (the
// same bytes either way), else as the server's text; Text always as text.
enum class TkrMyWire { Best, Text };

// On success the rows; on the server's refusal nullptr with error set;
// nullptr with error empty when the connection of db is not such a one.
std::unique_ptr<TkrDbQuery> krMyOpenStream(const QSqlDatabase &db, const QString &sql, TkrDbError &error,
                                           TkrMyWire wire = TkrMyWire::Best);

// Count questions asked on a connection of its own, one at a time, while
// the session reads the rows: a total for a progress figure only, as it is
// not the session's snapshot (rows written meanwhile may count or not). The
// connection is made at the first question and serves every later one.
class TkrMyCountAside
{
public:
    TkrMyCountAside();
    TkrMyCountAside(const TkrMyCountAside &) = delete;
    TkrMyCountAside &operator=(const TkrMyCountAside &) = delete;
    // Stops a count still being asked.
    ~TkrMyCountAside();
    // Asks the count (after the answer to the one before); false where the
    // session is no live MariaDB/MySQL one: nothing asked.
    bool Ask(TkrDbSession &session, const QString &countSql);
    // The last question is still being asked.
    bool Running() const;
    // The server stops the last question, whose answer nobody will take
    // (its table's reading ended otherwise); the connection stays for the next.
    void Cancel();
    // Waits for the last answer; -1 when it could not be had.
    qint64 Take();

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};

// Makes a MariaDB/MySQL connection just opened run one statement per call:
// a text the server reads as two is refused, never run in part with the
// later errors left unread. False with the server's error.
bool krMySingleStatements(const QSqlDatabase &db, TkrDbError &error);

// The warnings of the last statement on a live MariaDB/MySQL session, one
// line each ("Warning 1265 Data truncated ..."); none for any other session.
QStringList krMyWarnings(TkrDbSession &session);

// The session's client connection, for a thread of the caller's own: the
// driver's objects belong to the session's thread, the connection only to
// whoever speaks to it, one at a time. nullptr when there is none.
st_mysql *krMyConnection(TkrDbSession &session);
// On such a connection: a statement that gives no rows (false with the
// server's error), and the warnings of the last one, as krMyWarnings.
bool krMyExecute(st_mysql *connection, const QByteArray &sql, TkrDbError &error);
QStringList krMyWarnings(st_mysql *connection);

// A statement prepared on such a connection whose parameters are all text
// or NULL: the server parses it once, however often it runs.
class TkrMyTextStatement
{
public:
    TkrMyTextStatement() = default;
    TkrMyTextStatement(const TkrMyTextStatement &) = delete;
    TkrMyTextStatement &operator=(const TkrMyTextStatement &) = delete;
    ~TkrMyTextStatement();
    // False with the server's error.
    bool Prepare(st_mysql *connection, const QByteArray &sql, TkrDbError &error);
    // The values in UTF-8, a null array for NULL; false with the server's error.
    bool Execute(const QList<QByteArray> &values, TkrDbError &error);

private:
    void *m_statement = nullptr;
};

// What the server made of a LOAD DATA LOCAL.
struct TkrMyLoad
{
    qint64 Records = 0;  // rows the data held
    qint64 Affected = 0; // rows written
    qint64 Warnings = 0;
};

// Runs sql, a LOAD DATA LOCAL INFILE naming `name`, on a live MariaDB/MySQL
// session, handing the server for that name, and for no other, what read(buffer,
// size) puts in the buffer (0 at the end), as the server takes it in. False
// on the server's refusal with error set; false with error empty when the
// session is not such a one.
bool krMyLoadLocal(TkrDbSession &session, const QString &sql, const QByteArray &name,
                   const std::function<qsizetype(char *, qsizetype)> &read, TkrMyLoad &out, TkrDbError &error);
