#pragma once
// The per-column migration settings as the detail dialog offers and shows
// them: the kinds a column may take, their texts, and the table list's
// "カラム設定" cell.

#include <QList>
#include <QString>

class TkrAttribute;
class TkrEntityInstance;

// 0 source value, 1 NULL, 2 fixed value, 3 masking, 4 not set.
QString MigKindText(int kind);
// The kind of a text; -1 for none.
int MigKindOf(const QString &text);
// The kinds offered for the column, in the dialog's order: NULL and a fixed
// value for columns outside the primary key, masking also only for character
// types (as written), not setting only for nullable columns.
QList<int> MigKindsOffered(const TkrAttribute &a);
// "変更" when a column of the entity has a setting other than the source value, else "通常".
QString MigColumnSettingText(const TkrEntityInstance &e);
