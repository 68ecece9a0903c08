/*
 * Reads, applies and puts back the text of one row of an entity or view box, where a negative row
 * is the title and other rows index attributes or view columns. Each figure is told apart by
 * dynamic_cast, and the change goes to the model object behind it. The page's model type decides
 * which of the two names was typed; the other is derived from it. A caller that may have to undo
 * takes InplaceNames first and later hands the result to RestoreInplaceNames. Carrying a name into
 * child tables is a separate step, tested by KeyCopiesCarryName and done by PropagateKeyColumns.
 */
#include "diagram/inplacename.h"

#include "diagram/entitybox.h"
#include "diagram/modelview.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/view.h"

namespace {

bool Logical(const TkrModelView *page)
{
    return page->ModelType() == mtLogical;
}

// Gives null for the title row and for a row past the end, so callers must test the result before
// using it.
TkrAttribute *AttrAt(const TkrEntityInstance *e, int row)
{
    const TkrAttributeList &list = e->Attributes();
    return row >= 0 && row < list.Count() ? list.GetItem(row) : nullptr;
}

// Another attribute of the list with the name, a-z folded. The edited one
// does not count, so a change of letter case alone goes through.
bool OtherAttrHas(const TkrAttributeList &list, const TkrAttribute *self, const QString &name, bool logical)
{
    for (qsizetype i = 0; i < list.Count(); ++i) {
        const TkrAttribute *a = list.GetItem(i);
        if (a != self && SameName(logical ? a->Name() : a->ColumnName(), name, false))
            return true;
    }
    return false;
}

// Serves entities and views alike through the accessors both offer. The uniqueness check comes
// before the setters, so none of them has run when the result is Duplicate.
template <class Inst> TkrInplaceResult RenameTable(TkrModelView *page, Inst *obj, const QString &text)
{
    TkrModelInstance *root = page->Instance();
    if (Logical(page)) {
        if (!root->CheckUniqueLName(obj, text, false))
            return TkrInplaceResult::Duplicate;
        // The physical name is derived first because the conversion takes the old logical name
        // beside the typed one; after SetName the old one would be gone.
        obj->SetPhysicalName(root->LNameToPName(text, obj->Name(), obj->PhysicalName()));
        obj->SetName(text);
    } else {
        // A physical name is checked together with the schema and the mapping ID, which the
        // logical check does not take.
        if (!root->CheckUniquePName(obj, obj->Schema(), text, false, obj->DBMappingID()))
            return TkrInplaceResult::Duplicate;
        // Mirror of the logical case: PhysicalName() must still give the old value here, so the
        // typed name is stored last.
        obj->SetName(root->PNameToLName(text, obj->PhysicalName(), obj->Name()));
        obj->SetPhysicalName(text);
    }
    return TkrInplaceResult::Applied;
}

} // namespace

QString InplaceEditText(const TkrModelView *page, const TkrDrawObject *figure, int row)
{
    const bool logical = Logical(page);
    if (auto *box = dynamic_cast<const TkrEntity *>(figure)) {
        const TkrEntityInstance *e = box->Instance();
        if (row < 0)
            return logical ? e->Name() : e->PhysicalName();
        if (const TkrAttribute *a = AttrAt(e, row))
            return logical ? a->Name() : a->ColumnName();
    } else if (auto *vbox = dynamic_cast<const TkrView *>(figure)) {
        const TkrViewInstance *v = vbox->Instance();
        if (row < 0)
            return logical ? v->Name() : v->PhysicalName();
        // A column has one alias, given whatever the model type. The row is not negative here, so
        // only the upper bound needs a test.
        if (row < v->Columns().Count())
            return v->Columns().GetAlias(row);
    }
    return QString();
}

TkrInplaceResult ApplyInplaceName(TkrModelView *page, TkrDrawObject *figure, int row, const QString &text)
{
    // Tested before the figure is looked at, so a name cannot be cleared through this function.
    if (text.isEmpty())
        return TkrInplaceResult::Empty;
    if (auto *box = dynamic_cast<TkrEntity *>(figure)) {
        TkrEntityInstance *e = box->Instance();
        if (row < 0)
            return RenameTable(page, e, text);
        TkrAttribute *a = AttrAt(e, row);
        // Empty also stands for a row that does not exist, so the result alone does not prove that
        // the typed text was empty.
        if (!a)
            return TkrInplaceResult::Empty;
        TkrModelInstance *root = page->Instance();
        const bool logical = Logical(page);
        if (OtherAttrHas(e->Attributes(), a, text, logical))
            return TkrInplaceResult::Duplicate;
        if (logical) {
            // Same order as in RenameTable: the conversion needs the old a->Name(), so SetName
            // follows.
            a->SetColumnName(root->LNameToPName(text, a->Name(), a->ColumnName()));
            a->SetName(text);
        } else {
            a->SetName(root->PNameToLName(text, a->ColumnName(), a->Name()));
            a->SetColumnName(text);
        }
        return TkrInplaceResult::Applied;
    }
    if (auto *vbox = dynamic_cast<TkrView *>(figure)) {
        TkrViewInstance *v = vbox->Instance();
        if (row < 0)
            return RenameTable(page, v, text);
        if (row >= v->Columns().Count())
            return TkrInplaceResult::Empty;
        // Aliases are not checked: a view may repeat one.
        v->Columns().SetAlias(row, text);
        return TkrInplaceResult::Applied;
    }
    return TkrInplaceResult::Empty;
}

TkrInplaceNames InplaceNames(const TkrDrawObject *figure, int row)
{
    if (auto *box = dynamic_cast<const TkrEntity *>(figure)) {
        const TkrEntityInstance *e = box->Instance();
        if (row < 0)
            return {e->Name(), e->PhysicalName()};
        if (const TkrAttribute *a = AttrAt(e, row))
            return {a->Name(), a->ColumnName()};
    } else if (auto *vbox = dynamic_cast<const TkrView *>(figure)) {
        const TkrViewInstance *v = vbox->Instance();
        if (row < 0)
            return {v->Name(), v->PhysicalName()};
        // The alias travels in Logical with Physical left empty; RestoreInplaceNames reads it from
        // there.
        if (row < v->Columns().Count())
            return {v->Columns().GetAlias(row), QString()};
    }
    return {};
}

namespace {

template <class T> void PutBack(T *o, const TkrInplaceNames &names)
{
    // Each name is compared first, so putting back a name that did not change calls no setter.
    if (o->Name() != names.Logical)
        o->SetName(names.Logical);
    if (o->PhysicalName() != names.Physical)
        o->SetPhysicalName(names.Physical);
}

} // namespace

// The row must be the one InplaceNames was asked with; a row out of range by now is skipped.
void RestoreInplaceNames(TkrDrawObject *figure, int row, const TkrInplaceNames &names)
{
    if (auto *box = dynamic_cast<TkrEntity *>(figure)) {
        TkrEntityInstance *e = box->Instance();
        if (row < 0) {
            PutBack(e, names);
        } else if (TkrAttribute *a = AttrAt(e, row)) {
            if (a->Name() != names.Logical)
                a->SetName(names.Logical);
            if (a->ColumnName() != names.Physical)
                a->SetColumnName(names.Physical);
        }
    } else if (auto *vbox = dynamic_cast<TkrView *>(figure)) {
        TkrViewInstance *v = vbox->Instance();
        if (row < 0)
            PutBack(v, names);
        else if (row < v->Columns().Count() && v->Columns().GetAlias(row) != names.Logical)
            v->Columns().SetAlias(row, names.Logical);
    }
}

QString InplaceFieldLabel(const TkrModelView *page, const TkrDrawObject *figure, int row)
{
    const bool logical = Logical(page);
    // The row is tested before the kind of figure, so a view column gets the attribute or column
    // label too.
    if (row >= 0)
        return logical ? QStringLiteral("属性名") : QStringLiteral("カラム名");
    if (dynamic_cast<const TkrView *>(figure))
        return QStringLiteral("ビュー名");
    return logical ? QStringLiteral("エンティティ名") : QStringLiteral("テーブル名");
}

bool KeyCopiesCarryName(const TkrEntityInstance *entity, const TkrAttribute *attr, const QString &oldName)
{
    const TkrRelationInstanceList &rels = entity->Relations();
    for (qsizetype r = rels.Count() - 1; r >= 0; --r) {
        const TkrRelationInstance *rel = rels.GetItem(r);
        // Skips relations in which the entity is not the parent, and those without a child to
        // search.
        if (rel->ParentEntity() != entity || !rel->ChildEntity())
            continue;
        const TkrAttributeList &cols = rel->ChildEntity()->Attributes();
        for (qsizetype c = cols.Count() - 1; c >= 0; --c) {
            const TkrAttribute *col = cols.GetItem(c);
            // oldName is compared with the logical name, letter case included. The name alone is
            // not enough: the column must also be tied to this attribute through this relation, so
            // a column the child merely happens to name alike does not count.
            if (col->Name() == oldName && col->FKItems().IndexOf(rel) == attr)
                return true;
        }
    }
    return false;
}

void PropagateKeyColumns(TkrEntityInstance *entity)
{
    const TkrRelationInstanceList &rels = entity->Relations();
    for (qsizetype r = rels.Count() - 1; r >= 0; --r) {
        TkrRelationInstance *rel = rels.GetItem(r);
        // Where the entity is only the child, the key comes from another table, so that relation
        // is left alone.
        if (rel->ParentEntity() == entity)
            rel->RefreshForeignKey(true);
    }
}
