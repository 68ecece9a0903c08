#pragma once
// The names a server gives the keys, indexes and foreign keys a script
// leaves unnamed, so that a model read from a script holds what the database
// the same script made holds.

#include <QList>
#include <QString>
#include <QStringList>

#include "common/krtypes.h"

class TkrEntityInstance;
class TkrModelInstance;

// PostgreSQL's name of an object made from a table's name, a part of its own
// (columns joined by "_") and a label ("pkey", "key", "idx", "fkey"), each cut
// so that the whole stays within 63 bytes.
QString PgMadeObjectName(const QString &table, const QString &part, const QString &label);

// Names what the tables' scripts left unnamed as a PostgreSQL or MariaDB/MySQL
// server names it: keys and indexes, then the foreign keys whose child the
// table is, in the order the script made them. Other dialects: nothing.
void GiveServerNames(TkrModelInstance &model, TkrDatabaseType dialect, const QList<TkrEntityInstance *> &tables);
