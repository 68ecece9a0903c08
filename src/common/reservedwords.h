#pragma once
// Reserved words per target database type: the process-wide lists, their
// built-in contents and the lookup used by the name checks.

#include "krtypes.h"

#include <QString>
#include <QStringList>

#include <iterator>
#include <span>

// One plain, unsorted list per TkrDatabaseType. Filled by the option loader,
// replaced by the options' reserved-word editor; duplicates are allowed.
extern QStringList gReserveWords[kDatabaseTypeCount];

// Clears list and fills it with the built-in words of dbType, in their fixed
// order. A type outside dtOracle..dtSymfoware leaves the list empty.
void SetDefaultReserveWords(QStringList &list, TkrDatabaseType dbType);

// True when gReserveWords[dbType] holds word, letter case ignored. The word
// is taken as passed (no trimming). False for a type out of range.
bool IsReserveWord(const QString &word, TkrDatabaseType dbType);

// The compiled-in word table of dbType (SQL Server and SQL Azure share one);
// empty for a type out of range.
std::span<const char *const> BuiltinReserveWords(TkrDatabaseType dbType);

// True when a bare name spelled word (letter case ignored) is refused by
// dbType as a table, column or other object name, so the SQL the program
// writes quotes it. A fixed list per type: the editable list above also holds
// functions and keywords the servers take as names.
bool IsReservedName(const QString &word, TkrDatabaseType dbType);
