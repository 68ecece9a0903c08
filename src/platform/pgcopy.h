#pragma once
// Rows into a PostgreSQL table through COPY ... FROM STDIN on the connection
// of a QtSql session: the server's own bulk path, many times faster than
// INSERT statements. The QtSql driver has no COPY of its own, so this speaks
// to its libpq connection directly, inside whatever transaction the session
// holds. A row the server refuses fails the whole COPY (and, as any error,
// the transaction); the caller then goes row by row.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>

class TkrDbSession;
struct pg_conn;

// True when the session is a live PostgreSQL connection that can COPY.
bool krPgCanCopy(TkrDbSession &session);
// copySql is "COPY table (columns) FROM STDIN"; values in the order of its
// columns. False with error set when the server refuses the COPY or a row.
// bytea says per column whether it takes bytes; a byte array for any other
// column goes as its text (empty: every byte array is bytes).
bool krPgCopyIn(TkrDbSession &session, const QString &copySql, const QList<QVariantList> &rows,
                QString &error, const QList<bool> &bytea = {});
// The session's libpq connection, for a thread of the caller's own: the
// driver's objects belong to the session's thread, the connection only to
// whoever speaks to it, one at a time. nullptr when there is none.
pg_conn *krPgConnection(TkrDbSession &session);
// On such a connection: krPgCopyIn, and a statement that gives no rows.
bool krPgCopyIn(pg_conn *connection, const QByteArray &copySql, const QList<QVariantList> &rows, QString &error,
                const QList<bool> &bytea = {});
bool krPgExecute(pg_conn *connection, const QByteArray &sql, QString &error);
// Lines into one COPY ... FROM STDIN as they are made, so that the server
// takes them in while the next are made; the result comes at End. Between
// Begin and End the session takes no other question.
class TkrPgCopyIn
{
public:
    // False with error set when the server refuses the COPY.
    bool Begin(TkrDbSession &session, const QString &copySql, QString &error);
    bool Begin(pg_conn *connection, const QByteArray &copySql, QString &error);
    // The COPY sent with PQsendQuery: false with error set unless it began.
    bool Started(pg_conn *connection, QString &error);
    bool Open() const { return m_conn != nullptr; }
    // Sends the lines (each ending in a newline); false when the connection fails.
    bool Put(const QByteArray &lines);
    // Ends the COPY; false with error set when the server refused a line.
    bool End(QString &error);

private:
    void *m_conn = nullptr;
    bool m_failed = false;
};

// The rows of a query read with COPY (query) TO STDOUT on the session's
// connection: the server sends them as fast as the socket takes them, with
// no round trip per batch, and a thread of their own reads them ahead into
// a few blocks while the caller writes, as a pipe between two programs
// does. The session takes no other question until the reading ends
// (Next returns false, Cancel, or the destructor, which cancels).
class TkrPgCopyOut
{
public:
    TkrPgCopyOut();
    TkrPgCopyOut(const TkrPgCopyOut &) = delete;
    TkrPgCopyOut &operator=(const TkrPgCopyOut &) = delete;
    ~TkrPgCopyOut();
    // The result columns' type oids first (from a describe of the query),
    // then the COPY; false with error set. False with error empty where a
    // column's type needs the driver (krPgTypeNeedsDriver) or the session
    // has no connection of its own to speak to: nothing was started.
    bool Start(TkrDbSession &session, const QString &query, QString &error);
    const QList<unsigned> &Types() const { return m_types; }
    const QStringList &Names() const { return m_names; }
    // The next line without its newline, valid until the next call; false
    // at the end or on an error (error set).
    bool Next(const char *&line, int &size, QString &error);
    // Stops a reading that has not reached its end: cancelled on the server
    // (which ends the transaction) or read to its end.
    void Cancel(bool onServer = true);

private:
    struct TAhead;
    void *m_conn = nullptr;
    std::unique_ptr<TAhead> m_ahead;
    QList<unsigned> m_types;
    QStringList m_names;
};

// The row count of a question asked on a further connection that shares the
// snapshot of the session's transaction, in a thread of its own, so that the
// session reads the rows meanwhile. Its destruction stops the question and
// waits for the thread; the session's transaction must stay open until then.
class TkrPgCountAhead
{
public:
    TkrPgCountAhead();
    TkrPgCountAhead(const TkrPgCountAhead &) = delete;
    TkrPgCountAhead &operator=(const TkrPgCountAhead &) = delete;
    ~TkrPgCountAhead();
    // The session must hold a repeatable-read transaction of its own. False
    // where it has no connection to share a snapshot from: nothing started.
    bool Start(TkrDbSession &session, const QString &countSql);
    // Still being asked.
    bool Running() const;
    // Waits for the answer; -1 when it could not be had there.
    qint64 Take();

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};

// The fields of one line of COPY text, as [begin, end) offsets into the line
// (begin -1 for \N).
void krPgCopySplit(const char *line, int size, QList<std::pair<int, int>> &fields);
// A field's text with COPY's escapes taken out.
QByteArray krPgCopyUnescape(const char *p, int size);
// The value the QtSql driver gives for a column of the type oid holding the
// text (null for a null pointer): the same types and values, so that a row
// read by COPY goes on as one read by a query. exactNumbers: numeric as text.
QVariant krPgTextValue(unsigned oid, const char *text, int size, bool exactNumbers);
// The same for a field of a COPY line as the server sent it (escapes kept;
// nullptr for NULL).
QVariant krPgCopyFieldValue(unsigned oid, const char *field, int size, bool exactNumbers);
// The value krPgTextValue gives for the oid is text (not a number, a truth
// value or bytes).
bool krPgValueIsText(unsigned oid, bool exactNumbers);
// The driver gives a value of its own kind for the oid (a date or a time),
// which the text of COPY cannot stand for exactly.
bool krPgTypeNeedsDriver(unsigned oid);

// One value in COPY's text format (NULL as \N, bytes as \x hex where the
// column takes bytes, else as the text they hold, specials escaped).
void krPgCopyText(const QVariant &value, QByteArray &out, bool bytea = true);
