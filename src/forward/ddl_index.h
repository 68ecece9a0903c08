#pragma once
// Rules of the key DDL that the table DDL shares.

class TkrEntityInstance;

// True when the table's CREATE TABLE text carries its primary key inline: a
// column that is not logical-only has a default holding AUTO_INCREMENT (any
// letter case) and no IDENTITY(. Decided from the table itself, so a key
// written on its own never depends on which table was written before it.
bool HasInlineAutoIncrementKey(const TkrEntityInstance &AEntity);
