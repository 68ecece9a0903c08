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

class TkrDbSession;

// True when the session is a live PostgreSQL connection that can COPY.
bool krPgCanCopy(TkrDbSession &session);
// copySql is "COPY table (columns) FROM STDIN"; values in the order of its
// columns. False with error set when the server refuses the COPY or a row.
// bytea says per column whether it takes bytes; a byte array for any other
// column goes as its text (empty: every byte array is bytes).
bool krPgCopyIn(TkrDbSession &session, const QString &copySql, const QList<QVariantList> &rows, QString &error,
                const QList<bool> &bytea = {});
// One value in COPY's text format (NULL as \N, bytes as \x hex where the
// column takes bytes, else as the text they hold, specials escaped).
void krPgCopyText(const QVariant &value, QByteArray &out, bool bytea = true);
