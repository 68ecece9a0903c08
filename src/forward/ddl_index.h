#pragma once
// Rules of the key DDL that the table DDL shares.

#include <QStringList>

#include "common/krtypes.h"
#include "model/index.h"

class TkrEntityInstance;
class TkrIndex;

// True when the table's CREATE TABLE text carries its primary key inline: a
// column that is not logical-only has a default holding AUTO_INCREMENT (any
// letter case) and no IDENTITY(. Decided from the table itself, so a key
// written on its own never depends on which table was written before it.
bool HasInlineAutoIncrementKey(const TkrEntityInstance &AEntity);

// A MySQL table whose auto-increment column is no column of its primary key
// keeps it keyed by one of its other keys or indexes, the first that leads
// with it: the CREATE TABLE text holds that one inline beside the model's
// own primary key, which is not widened by the column. Null when there is
// none (the column then leads the primary key, as it always did).
const TkrIndex *InlineAutoIncrementIndex(const TkrEntityInstance &AEntity);
// The key's column list as the target's statement writes it (MySQL prefix
// lengths, DESC where the statement holds it), quoted.
QString IndexColumnListText(const TkrIndex &AIndex, bool columnStore = false);
// Its line in the CREATE TABLE text, without the comma.
QString InlineAutoIncrementIndexLine(const TkrIndex &AIndex);

// True when the DDL of the target writes the index's own text (a function
// index's expression, a MySQL key's own parts) instead of its columns.
bool WritesOwnIndexText(const TkrIndex &AIndex, TkrDatabaseType db);

// True when the statement the target's DDL writes for a key of this type
// holds a column's ASC/DESC.
bool WritesColumnOrder(TkrDatabaseType db, TkrIndexType type, bool columnStore);

// One comment line for each descending column of the key that the target's
// statement cannot hold, or that the MySQL server the script is for keeps
// ascending (DBOption.IndexOrderKept), to stand where the key is written.
QStringList UnwrittenOrderNotes(const TkrIndex &AIndex, TkrDatabaseType db, bool columnStore);
