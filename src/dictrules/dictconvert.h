#pragma once
// Whole-model conversions through the conversion tables: data types and
// current-date defaults when the target type changes, and the name
// dictionary applied to entity and attribute names.
//
// Each conversion first works out every new value and only then writes them
// through the objects' setters, so a failure while working them out leaves
// the model untouched.

#include <QString>
#include <QStringList>

#include "common/krtypes.h"

class TkrModelInstance;
class TkrDataMap;
class TkrDefaultDateMap;
class TkrNameTable;

// What a data-type conversion changed: one line per attribute ("table.column"),
// domain and domain group whose type, length or scale it changed, and one
// per change after which the new type cannot hold every value the old one
// held (a scale, a length, a range, the time of a date), saying why.
struct TkrTypeChangeLog
{
    QStringList Changed;
    QStringList Narrowed;
    QStringList LeftOut; // what the old target kept in a column that the new one cannot take
};

// Data types of every attribute, domain and domain group from AOld to ANew
// through Map; lengths and scales are kept unless ANew's rows of the model's
// type table list the new type without a length (scale); a type with a scale
// of its own (MONEY) gives it to a new type that takes one. Log, when given,
// takes what changed. Empties the schemas
// of entities, views and stored programs when the types differ. Returns the
// types that had no row in Map and that ANew's rows do not list either (they
// stay as they are), each once.
QStringList ConvertDataTypes(TkrModelInstance &M, const TkrDataMap &Map, TkrDatabaseType AOld,
                             TkrDatabaseType ANew, TkrTypeChangeLog *Log = nullptr);

// Current-date functions of AOld in default values, replaced by those of ANew
// through Map: only the function's own text is replaced (the rest of the value
// keeps its case and quoted texts stay as they are), on word boundaries, the
// longest function first, every value once. Attribute defaults that are no
// more than the function in parentheses lose the parentheses. Domains and
// domain groups convert a value that is exactly one function. Empties the
// schemas as ConvertDataTypes does. A row that would give only the day for a
// function of the day and time is not followed where the built-in rows keep
// the time: the built-in function is used and the row named in the result.
QStringList ConvertDateDefaults(TkrModelInstance &M, const TkrDefaultDateMap &Map, TkrDatabaseType AOld,
                                TkrDatabaseType ANew);

// What follows a type conversion's completion text: the types the map did
// not know, what the new types cannot hold, then every change; empty when
// nothing is to be said.
QString TypeChangeText(const QStringList &Unmapped, const TkrTypeChangeLog &Log);

// The silent entries of the model-properties dialog: a map without rows gets
// its built-in rows first; Map may be null (the built-in map is used).
QStringList DataMapAutoExecute(TkrModelInstance &M, TkrDataMap *Map, TkrDatabaseType AOld, TkrDatabaseType ANew,
                               TkrTypeChangeLog *Log = nullptr);
QStringList DefaultDateMapAutoExecute(TkrModelInstance &M, TkrDefaultDateMap *Map, TkrDatabaseType AOld,
                                      TkrDatabaseType ANew);
// What the user is told of the rows ConvertDateDefaults did not follow; empty when none.
QString DateRowsKeptText(const QStringList &Kept);

// One current-date value converted as an attribute's default is (exposed for tests).
QString ReplaceDateFunctions(const QString &Value, const QList<QPair<QString, QString>> &Functions);

enum class TkrNameDirection { PhysicalToLogical = 0, LogicalToPhysical = 1 };

// Applies Dict to the names of every entity (Entities) and attribute
// (Attributes) in Direction. A name is written only when the conversion
// changed it or the name it goes into is empty; a new logical name of an
// entity that another entity already has is numbered to be unique.
void ApplyNameTable(TkrModelInstance &M, const TkrNameTable &Dict, TkrNameDirection Direction, bool Entities,
                    bool Attributes);
