#pragma once
// Whole results of a PostgreSQL connection of the QtSql driver, run and kept
// through its libpq connection: the rows stay in libpq's compact result and
// a value is made only when it is read, as the driver would make it.

#include <QList>
#include <memory>
#include <vector>
#include <utility>

#include "platform/dbsession.h"

class QSqlDatabase;
struct pg_conn;

// The parameters of a further connection to the same server, database and
// user, with the same password, as main (keywords and values in turn),
// speaking UTF-8. False when libpq gives none.
bool krPgLikeConnection(pg_conn *main, std::vector<QByteArray> &keywords, std::vector<QByteArray> &values);
// A connection made with such parameters (check its status).
pg_conn *krPgConnect(const std::vector<QByteArray> &keywords, const std::vector<QByteArray> &values);

// Runs sql with its positional values on the connection of db. On success
// the result; on the server's refusal nullptr with error set; nullptr with
// error empty when this path cannot take the question (not a PostgreSQL
// connection, one busy with another result, named or unusual values).
std::unique_ptr<TkrDbTable> krPgOpenTable(const QSqlDatabase &db, const QString &sql, const TkrDbParams &params,
                                          TkrDbError &error);

// Whether the connection of db still answers: one empty question. An answer
// asked ahead is given only while the session's own connection lives, so
// that a read ends where it would have ended asking in turn.
bool krPgAnswers(const QSqlDatabase &db);

// Questions asked ahead on a second connection with the parameters of the
// first, answered one after another in a thread of their own while the
// caller works on earlier answers. Its destruction stops what is still
// being asked and waits for the thread.
class TkrPgAhead
{
public:
    // Nullptr when the connection of db is not a PostgreSQL one.
    static std::unique_ptr<TkrPgAhead> start(const QSqlDatabase &db,
                                             const QList<std::pair<QString, TkrDbParams>> &questions);
    virtual ~TkrPgAhead() = default;
    // Whether the question (the same text and values) is among those asked ahead and not yet taken.
    virtual bool has(const QString &sql, const TkrDbParams &params) const = 0;
    // Its answer once it came; nullptr when it failed there (the caller
    // asks it again on its own connection, for the error as it is given there).
    virtual std::unique_ptr<TkrDbTable> take(const QString &sql, const TkrDbParams &params) = 0;
};
