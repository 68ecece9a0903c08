#pragma once
// What a model keeps in the SQL of its target type beyond the data types:
// PostgreSQL domains and enums in a table's pre-SQL, casts, MySQL column
// clauses, hand-written statements and bodies. A change of the target type
// carries what it knows into the model's own objects and takes the rest out
// of the model, so the new target's DDL never holds a text of the old one.

#include <QHash>
#include <QString>
#include <QStringList>

#include "common/krtypes.h"

class TkrModelInstance;

// A domain or enum type of a PostgreSQL pre-SQL statement.
struct TkrPreSQLUserType
{
    bool Enum = false;
    QString Base;       // a domain's type as the server writes it ("character varying(20)")
    QString Default;    // a domain's default
    bool NotNull = false;
    QStringList Checks; // a domain's check conditions, VALUE standing for the column
    QString Members;    // an enum's labels as a list of literals ("'a', 'b'")
};

// The domains and enums the pre-SQL of the model's tables creates, by their
// name folded (a-z) and without quotes, with and without the schema.
QHash<QString, TkrPreSQLUserType> PgUserTypes(const TkrModelInstance &M);
// The user type a column's type names; null when it names none.
const TkrPreSQLUserType *FindPgUserType(const QHash<QString, TkrPreSQLUserType> &Types, const QString &TypeName);
// A PostgreSQL type as the server writes it ("timestamp(3) without time
// zone", "numeric(10,2)") as the model names it, with its length and scale.
struct TkrNamedType
{
    QString Type;
    int Length = 0;
    int Scale = 0;
};
TkrNamedType PgModelType(const QString &ServerType);

// PostgreSQL casts ("::text", "::character varying(10)[]") taken out of an
// expression; literals and comments are kept as they are.
QString StripPgCasts(const QString &Expression);
// Every word VALUE of a domain's check (outside literals) replaced by Column.
QString PgDomainCheckFor(const QString &Check, const QString &Column);
// The labels of an ENUM or SET member list ("('a','b')" on MySQL, "'a', 'b'"
// on PostgreSQL) as they read; empty when the text is no such list.
QStringList MemberLabels(const QString &List, TkrDatabaseType Type);
// A view's text (or a column's expression) of PostgreSQL as Target reads it:
// casts taken out, the LIKE operators as words, on MySQL each concatenation
// a CONCAT call. Ok false, with Text answered, when it cannot be carried so.
QString PgViewTextFor(const QString &Text, TkrDatabaseType Target, bool *Ok);
// A default of MySQL with its ON UPDATE clause taken off; Clause takes the clause.
QString WithoutOnUpdate(const QString &Default, QString *Clause);

// What taking the old target's texts out of the model did.
struct TkrDialectChanges
{
    QStringList LeftOut; // clauses, statements and bodies taken out, one line each
    QStringList Renamed; // keys and indexes named anew
    QStringList Kept;    // texts left as they were, which the new target may read otherwise
};

// After the model's target type changed from AOld: column clauses of the old
// target (MySQL's ON UPDATE and AUTO_INCREMENT, collations, PostgreSQL casts
// and sequence defaults), the tables' pre- and post-SQL, the triggers' and
// stored programs' texts and the MySQL full-text and spatial indexes are
// taken out of the model; keys named PRIMARY and index names that the new
// target holds once per schema are named anew. Nothing happens when the
// type did not change.
TkrDialectChanges LeaveOldDialect(TkrModelInstance &M, TkrDatabaseType AOld);
// What the user is told of it; empty when nothing was done.
QString DialectChangeText(const TkrDialectChanges &Changes);
