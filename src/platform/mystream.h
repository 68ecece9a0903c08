#pragma once
// Rows of one question on the MariaDB/MySQL connection of the QtSql driver,
// read as the server sends them: the driver keeps a whole result in client
// memory before it hands over the first row, so the server's work and ours
// would take turns. Values are made as the driver makes them from the
// server's text. The connection takes no other question until the result
// is destroyed, which reads what the server still sends.

#include <QStringList>

#include <memory>

#include "platform/dbsession.h"

class QSqlDatabase;

// On success the rows; on the server's refusal nullptr with error set;
// nullptr with error empty when the connection of db is not such a one.
std::unique_ptr<TkrDbQuery> krMyOpenStream(const QSqlDatabase &db, const QString &sql, TkrDbError &error);

// The warnings of the last statement on a live MariaDB/MySQL session, one
// line each ("Warning 1265 Data truncated ..."); none for any other session.
QStringList krMyWarnings(TkrDbSession &session);
