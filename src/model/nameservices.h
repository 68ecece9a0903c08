#pragma once
// What the root's name services read of the objects they compare. Entities
// and views share one name space and implement TkrTableNames; DB mappings
// implement TkrDBMapNames. The operations themselves are members of
// TkrModelInstance (modelinstance.h).

#include <QString>
#include <QtGlobal>

#include "common/krtypes.h"

class TkrTableNames
{
public:
    virtual ~TkrTableNames() = default;
    virtual QString TableLName() const = 0;
    virtual QString TablePName() const = 0;
    // The object's own schema text, empty when none is set.
    virtual QString TableSchema() const = 0;
    virtual qint64 TableDBMappingID() const = 0;
};

class TkrDBMapNames
{
public:
    virtual ~TkrDBMapNames() = default;
    virtual QString MappingName() const = 0;
    virtual QString MappingDatabase() const = 0;
};

// Quotes an identifier for a target type. quoteAll is the model option that
// quotes every name.
QString DQuoteFor(const QString &S, TkrDatabaseType DBType, bool quoteAll);

// Strips blanks and control characters (up to U+0020) at both ends.
QString TrimCtl(const QString &s);

// The first n UTF-16 units of s, never ending in half a surrogate pair.
QString CutUnits(const QString &s, int n);
