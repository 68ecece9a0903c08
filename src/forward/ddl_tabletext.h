#pragma once
// Texts the table and comment DDL share: the qualified table name, the
// comment texts and string literals per target type.

#include <QString>

#include "common/krtypes.h"

class TkrEntityInstance;
class TkrAttribute;
class TkrModelInstance;

// Schema prefix (when shown) and the quoted physical name.
QString DDLTableName(const TkrEntityInstance *E);

// The comment texts the model's comment options give for a table or column.
QString DDLTableCommentText(const TkrEntityInstance *E);
QString DDLColumnCommentText(const TkrEntityInstance *E, const TkrAttribute *Attr);
// A comment is worth a statement unless it is empty, a bare line break or
// just the separator the user typed.
bool DDLCommentCounts(const QString &Text, const QString &Separator);

// Text as a string literal of the target type. MySQL reads a backslash in a
// literal as an escape, so it is doubled there; elsewhere only quotes double.
QString DDLStringLiteral(const QString &Text, TkrDatabaseType DBType);
