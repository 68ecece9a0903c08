#pragma once
// The index MySQL makes for a foreign key on columns no index leads: the
// reverse leaves it out (the key's DDL makes it again), and dropping the key
// leaves it behind.

#include <QString>

class TkrDbSession;

// Whether the table holds the index the server made for its foreign key of
// that name; false when the server cannot say.
bool MySqlHasKeyIndex(TkrDbSession &session, const QString &schema, const QString &table, const QString &key);
