#pragma once
// The rules of renaming in place on a page: which text the editor starts
// with for a row of an entity or view box, whether a typed name may be
// applied, and the carrying of a renamed key column into the child tables.
// They work on the model alone, so the canvas and its tests share them.

#include <QString>

class TkrModelView;
class TkrDrawObject;
class TkrEntityInstance;
class TkrAttribute;

// The name a row shows for editing: row -1 the title, else an attribute or
// view column index; logical or physical by the page's model type. Empty for
// any other figure or a row out of range.
QString InplaceEditText(const TkrModelView *page, const TkrDrawObject *figure, int row);

enum class TkrInplaceResult { Applied, Empty, Duplicate };

// Applies a typed name to the row, keeping the other name in step. A name
// that another entity or view (for a title) or another attribute of the
// entity has, in any letter case, is refused and changes nothing.
TkrInplaceResult ApplyInplaceName(TkrModelView *page, TkrDrawObject *figure, int row, const QString &text);

// Both names of a row as they were when editing began; names follow the
// typing, so a cancelled or refused edit puts these back.
struct TkrInplaceNames
{
    QString Logical;
    QString Physical;
};
TkrInplaceNames InplaceNames(const TkrDrawObject *figure, int row);
void RestoreInplaceNames(TkrDrawObject *figure, int row, const TkrInplaceNames &names);

// The label of the refused field for the duplicate message: "エンティティ名",
// "テーブル名", "ビュー名", "属性名" or "カラム名".
QString InplaceFieldLabel(const TkrModelView *page, const TkrDrawObject *figure, int row);

// Whether some child table still carries, under oldName, a foreign-key column
// that comes from the attribute: then a rename should be offered to them.
bool KeyCopiesCarryName(const TkrEntityInstance *entity, const TkrAttribute *attr, const QString &oldName);

// Carries the entity's key columns into its children again.
void PropagateKeyColumns(TkrEntityInstance *entity);
