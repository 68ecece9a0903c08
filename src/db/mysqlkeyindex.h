#pragma once
// The index MySQL makes for a foreign key on columns no index leads: the
// reverse leaves it out (the key's DDL makes it again), and dropping the key
// leaves it behind.

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class TkrDbSession;

// Whether the table holds the index the server made for its foreign key of
// that name; false when the server cannot say.
bool MySqlHasKeyIndex(TkrDbSession &session, const QString &schema, const QString &table, const QString &key);

// The indexes of the table, named otherwise than the key, that may be the
// one the server made for a foreign key of those columns (whole columns,
// ascending, not unique), each with its columns as the server spells them.
// A key of that name made again takes such an index over under its own
// name; empty when the server cannot say.
QList<std::pair<QString, QStringList>> MySqlKeyIndexesFor(TkrDbSession &session, const QString &schema,
                                                         const QString &table, const QStringList &columns,
                                                         const QString &key);
