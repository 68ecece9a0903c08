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
