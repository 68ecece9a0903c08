#pragma once
// Texts the table and comment DDL share: the qualified table name, the
// comment texts and string literals per target type.

#include <QString>
#include <QStringList>

#include "common/krtypes.h"

class TkrEntityInstance;
class TkrAttribute;
class TkrModelInstance;

// Schema prefix (when shown) and the quoted physical name.
QString DDLTableName(const TkrEntityInstance *E);

// Whether the table can be created: it has a column that is not
// logical-only, or it has no attributes at all and the target takes a table
// without columns (PostgreSQL, which also reads one back). A table that
// cannot be created is left out of a script altogether.
bool DDLCanCreateTable(const TkrEntityInstance *E);

// The comment texts the model's comment options give for a table or column.
QString DDLTableCommentText(const TkrEntityInstance *E);
QString DDLColumnCommentText(const TkrEntityInstance *E, const TkrAttribute *Attr);
// A comment is worth a statement unless it is empty, a bare line break or
// just the separator the user typed.
bool DDLCommentCounts(const QString &Text, const QString &Separator);

// Text as a string literal of the target type. MySQL reads a backslash in a
// literal as an escape, so it is doubled there; elsewhere only quotes double.
QString DDLStringLiteral(const QString &Text, TkrDatabaseType DBType);
// The lines of a comment statement, Head, Text as a literal, then Tail.
// Where a line of Text would read as the client's own command (sqlcmd,
// SQL*Plus), no line of the statement starts inside a literal: SQL Server
// passes the text through a variable, Oracle runs the statement as EXECUTE
// IMMEDIATE of an expression that joins one-line literals.
QStringList DDLCommentStatement(const QString &Head, const QString &Text, const QString &Tail,
                                TkrDatabaseType DBType);

// Names every column statement of a table repeats, worked out once a table.
struct TDDLTableNames
{
    QString Table;           // DDLTableName
    QString SQLServerTarget; // the table's arguments of the extended-property calls; SQL Server only
};
TDDLTableNames DDLTableNames(const TkrEntityInstance *E);

// Whether a column comment of that text gives statements (GetSQLColComment's flags).
bool DDLColumnCommentWanted(const TkrEntityInstance *E, const QString &Text, bool isMySQL, bool isDBComp);
// The statements of one column comment of that text. Column is the quoted
// column name; StrType the column's type text when known (MySQL restates it).
void DDLColumnComment(const TkrEntityInstance *E, const TkrAttribute *Attr, QStringList &S, bool IsUpdate,
                      const QString &Text, const TDDLTableNames &Names, const QString &Column,
                      const QString *StrType);

// The check of one column: its rule with the column put in for the
// placeholder, and the codes of a restricting code set (bare only when the
// column is numeric and the code a number, else string literals).
struct TDDLColumnCheck
{
    QString Rule;
    QString Codes;

    bool IsEmpty() const { return Rule.isEmpty() && Codes.isEmpty(); }
    // The condition inside CHECK ( ).
    QString Condition(const QString &column) const
    {
        const QString in = column + QStringLiteral(" IN (") + Codes + u')';
        if (Rule.isEmpty())
            return in;
        return Codes.isEmpty() ? Rule : Rule + QStringLiteral(" AND ") + in;
    }
};
TDDLColumnCheck DDLColumnCheck(const TkrAttribute *a, const QString &column, TkrDatabaseType db,
                               const QString &placeholder);
