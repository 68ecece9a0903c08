#pragma once
// Rules of the key DDL that the table DDL shares.

#include "common/krtypes.h"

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
