#pragma once
// The index MySQL makes for a foreign key on columns no index leads: the
// reverse leaves it out (the key's DDL makes it again), and dropping the key
// leaves it behind.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <utility>

class TkrDbSession;

// What the catalogue holds of one table's indexes and foreign keys.
struct TkrMySqlKeyTable
{
    bool Read = false;                      // false: the server could not say
    QList<QVariantList> Indexes;            // a row a column, by index name and position
    QHash<QString, QStringList> KeyColumns; // foreign key name in lower case -> its columns
};

// Each table's indexes (and, with keys, its foreign keys' columns), in the
// order asked: a few questions however many the tables, each table looked
// up by its schema and name so that the server opens those tables alone.
QList<TkrMySqlKeyTable> MySqlKeyTables(TkrDbSession &session, const QList<std::pair<QString, QString>> &tables,
                                       bool keys);

// Whether the table holds the index the server made for its foreign key of
// that name (read with keys); false when the server could not say.
bool MySqlHasKeyIndex(const TkrMySqlKeyTable &table, const QString &key);

// The indexes of the table, named otherwise than the key, that may be the
// one the server made for a foreign key of those columns (whole columns,
// ascending, not unique), each with its columns as the server spells them.
// A key of that name made again takes such an index over under its own
// name; empty when the server could not say.
QList<std::pair<QString, QStringList>> MySqlKeyIndexesFor(const TkrMySqlKeyTable &table, const QStringList &columns,
                                                         const QString &key);
