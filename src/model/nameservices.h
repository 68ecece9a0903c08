#pragma once
// What the root's name services read of the objects they compare. Entities
// and views share one name space and implement TkrTableNames; DB mappings
// implement TkrDBMapNames. The operations themselves are members of
// TkrModelInstance (modelinstance.h).

#include <QString>
#include <QtGlobal>

#include "common/krtypes.h"

class TkrModelObject;
class TkrObjectListBase;

// A name in the letter case an option asks for (ecNormal: as it is).
QString ApplyCharCase(const QString &s, TEditCharCase c);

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

// The folded logical and physical names of each model's entities and views,
// counted, so that a new table finds its default name without reading every
// table (creating thousands of tables must not be quadratic). Every write of
// a table's name goes through these.
void CountTableName(const TkrModelObject *AModel, const QString &AName, int Delta);
void RecountTableName(const TkrModelObject *AModel, const QString &OldName, const QString &NewName);
// The root's GetUniqueName for a table whose own names are not counted yet,
// read from the counts.
QString CountedUniqueTableName(const TkrModelObject *AModel, const QString &AName, int StartNumber);

// The first table of Tables (entities or views) whose physical name and schema
// match (a-z folded). In a multi-database model it is filtered by the
// database its DB mapping names (ADBMapID > 0 with ADBMapLst: it must be
// ADBMapDBNm) and by the mapping itself (ACondDBMapID > 0).
TkrModelObject *FindTablePName(const TkrObjectListBase &Tables, const QString &ASchema, const QString &AName,
                               qint64 ADBMapID, const QString &ADBMapDBNm, const TkrObjectListBase *ADBMapLst,
                               qint64 ACondDBMapID, bool ADBMulti);

// Quotes an identifier for a target type. quoteAll is the model option that
// quotes every name.
QString DQuoteFor(const QString &S, TkrDatabaseType DBType, bool quoteAll);

// Strips blanks and control characters (up to U+0020) at both ends.
QString TrimCtl(const QString &s);

// The first n UTF-16 units of s, never ending in half a surrogate pair.
QString CutUnits(const QString &s, int n);
