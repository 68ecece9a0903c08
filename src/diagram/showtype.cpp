/*
 * Sets in which model an object shows and keeps the relationships in step. The setters write show
 * types into the model objects; a change to an entity, or to a column made logical-only, then runs
 * ChangeRelationShowType. That names the nameless relationships and, unless gOption.RelCreateMode
 * is set, compares migrated key columns to mark relationships logical-only. Column types must be
 * written before that walk, because it reads them afresh on each run. The walk only adds marks and
 * never takes one back.
 */
#include "diagram/showtype.h"

#include <QHash>
#include <QSet>

#include "common/kroption.h"
#include "common/krutils.h"
#include "diagram/entitybox.h"
#include "diagram/modelview.h"
#include "diagram/relationline.h"
#include "diagram/shapes.h"
#include "diagram/subtypebox.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/relationship.h"
#include "model/subtype.h"
#include "model/view.h"

namespace {

// Free constraint names, numbered as the entity's name service numbers them.
// The taken names are gathered once and each base remembers its last number,
// so naming thousands of relationships stays linear: names only come in
// during a run, so every smaller number of a base stays taken.
class RelationNamer
{
public:
    // Names are folded here and again in Take, so two names that differ only in the case of a to z
    // count as the same.
    RelationNamer(const TkrModelInstance *model, int limit)
        : FLimit(limit)
    {
        FTaken.reserve(model->Relations().Count());
        for (const TkrRelationInstance *r : model->Relations())
            if (!r->PhysicalName().isEmpty())
                FTaken.insert(FoldAZ(r->PhysicalName()));
    }

    // Tries the plain base first, then the base with 2, 3 and so on, until a name is free. The
    // result is taken at once, so the caller must really use it.
    QString Take(const QString &base)
    {
        const QString key = FoldAZ(base);
        int n = FNext.value(key, 1);
        QString candidate;
        for (;; ++n) {
            if (n == 1) {
                candidate = base;
            } else {
                const QString digits = QString::number(n);
                candidate = base + digits;
                // The number is kept whole and the base gives way. With a limit of 10 and
                // "ORDER_ITEM" taken, the base is cut to 9 units and the result is "ORDER_ITE2".
                if (candidate.size() > FLimit)
                    candidate = CutUnits(base, FLimit - int(digits.size())) + digits;
            }
            if (!FTaken.contains(FoldAZ(candidate)))
                break;
        }
        FNext.insert(key, n + 1);
        // Needed because different bases can meet: once "A_B" was numbered to "A_B2", a later base
        // "A_B2" finds itself taken and becomes "A_B22".
        FTaken.insert(FoldAZ(candidate));
        return candidate;
    }

private:
    int FLimit;
    QSet<QString> FTaken;
    QHash<QString, int> FNext;
};

// Both ends must be set. With parent DEPT and child EMP, FKeyType 0 and the affix "FK_" give
// "FK_DEPT_EMP"; another FKeyType and the affix "_FK" give "DEPT_EMP_FK".
QString RelationBaseName(const TkrRelationInstance *r, int limit)
{
    const QString &parent = r->ParentEntity()->PhysicalName();
    const QString &child = r->ChildEntity()->PhysicalName();
    const QString &affix = gOption.FKeyValue;
    QString name;
    name.reserve(parent.size() + child.size() + affix.size() + 1);
    if (gOption.FKeyType == 0)
        name += affix;
    name += parent;
    name += u'_';
    name += child;
    if (gOption.FKeyType != 0)
        name += affix;
    // Index limit - 1 is the last unit that would stay. When CharByteType gives 1 for it, the cut
    // falls one unit earlier, so a limit of 30 leaves 29 units.
    if (name.size() > limit)
        name = name.left(CharByteType(name, limit - 1) == 1 ? limit - 1 : limit);
    return name;
}

// Whether any of the attributes is shown in the logical model only.
template <class Attributes> bool AnyLogical(const Attributes &attrs)
{
    for (const TkrAttribute *a : attrs)
        if (a->ColumnType() == stLogical)
            return true;
    return false;
}

// AnyLogical of an entity's attributes, asked once per entity.
class LogicalAttributes
{
public:
    // A stored answer holds only while no column type changes. MarkLogicalRelations keeps to that:
    // it alters relationships only and starts with an empty cache on each run.
    bool Any(const TkrEntityInstance *e)
    {
        auto it = FAny.constFind(e);
        if (it == FAny.cend())
            it = FAny.insert(e, AnyLogical(e->Attributes()));
        return *it;
    }

private:
    QHash<const TkrEntityInstance *, bool> FAny;
};

void MarkLogicalRelations(TkrModelInstance *model)
{
    LogicalAttributes logical;
    for (TkrRelationInstance *r : model->Relations()) {
        if (r->RelationType() == rtMoreToMore || !r->ParentEntity() || !r->ChildEntity())
            continue;
        const TkrIndex *key = r->ParentEntity()->PrimaryKey();
        if (!key)
            continue;
        // Only a logical-only column on either side can change the
        // relationship: without one, the walk by names is skipped. Most
        // models have few such columns, and the walk compares names with the
        // child's attributes for every relationship.
        if (!AnyLogical(key->Columns()) && !logical.Any(r->ChildEntity()))
            continue;
        for (const TkrAttribute *k : key->Columns()) {
            // The child's attribute of that logical name, a-z folded; by
            // reference, so thousands of relationships copy no names.
            const TkrAttribute *c = nullptr;
            for (const TkrAttribute *a : r->ChildEntity()->Attributes())
                if (SameTextAZ(a->Name(), k->Name())) {
                    c = a;
                    break;
                }
            // A key column without a counterpart in the child decides nothing; the walk goes on to
            // the next one.
            if (!c)
                continue;
            if (k->ColumnType() == stLogical || c->ColumnType() == stLogical) {
                r->SetShowType(stLogical);
                continue;
            }
            if (r->ShowType() != stPhysical)
                break;
        }
    }
}

} // namespace

void ChangeRelationShowType(TkrModelInstance *model)
{
    NameUnnamedRelations(model);
    if (!gOption.RelCreateMode)
        MarkLogicalRelations(model);
}

void NameUnnamedRelations(TkrModelInstance *model)
{
    const int limit = model->GetPNameSize();
    std::unique_ptr<RelationNamer> namer;
    for (TkrRelationInstance *r : model->Relations()) {
        // A relationship that lacks an end stays nameless, since its base name needs both
        // entities.
        if (!r->PhysicalName().isEmpty() || !r->ParentEntity() || !r->ChildEntity())
            continue;
        // The taken names are gathered only when the first nameless relationship turns up, so a
        // fully named model pays just for this loop.
        if (!namer)
            namer = std::make_unique<RelationNamer>(model, limit);
        r->SetPhysicalName(namer->Take(RelationBaseName(r, limit)));
    }
}

void SetSelectionShowType(TkrModelView *view, TkrShowType value)
{
    const QList<TkrDrawObject *> items = view->Selection().Items();
    for (TkrDrawObject *f : items) {
        if (auto *e = dynamic_cast<TkrEntity *>(f)) {
            TkrEntityInstance *inst = e->Instance();
            inst->SetShowType(value);
            for (TkrAttribute *a : inst->Attributes())
                a->SetColumnType(value);
            // Runs inside the loop, once the entity's columns have their new type. A relationship
            // later in the selection still gets the chosen value afterwards, while one handled
            // earlier may be marked logical-only again here.
            if (TkrModelInstance *m = view->Instance())
                ChangeRelationShowType(m);
        } else if (auto *v = dynamic_cast<TkrView *>(f)) {
            v->Instance()->SetShowType(value);
        } else if (auto *r = dynamic_cast<TkrRelation *>(f)) {
            r->Instance()->SetShowType(value);
        } else if (auto *s = dynamic_cast<TkrSubType *>(f)) {
            s->Instance()->SetShowType(value);
        } else if (auto *shape = dynamic_cast<TkrShape *>(f)) {
            shape->SetShowType(value);
        } else if (auto *line = dynamic_cast<TkrShapeLineBase *>(f)) {
            line->SetShowType(value);
        }
    }
    view->Repaint();
}

bool CanSetAttrShowType(const TkrModelView *view)
{
    const auto *e = dynamic_cast<const TkrEntity *>(view->SelectItem());
    return e && e->Instance()->ShowType() == stAll && view->RowsSelected();
}

void SetSelectedAttrShowType(TkrModelView *view, TkrShowType value)
{
    const auto *e = dynamic_cast<const TkrEntity *>(view->SelectItem());
    if (!e || !view->RowsSelected())
        return;
    const int index = view->SelectAttrs().first();
    const TkrAttributeList &attrs = e->Instance()->Attributes();
    // The row index comes from the page's selection, so it is checked against the attribute list
    // before GetItem uses it.
    if (index < 0 || index >= attrs.Count())
        return;
    TkrAttribute *a = attrs.GetItem(index);
    // Any value other than stLogical or stPhysical leaves the column at stAll.
    a->SetColumnType(stAll);
    if (value == stLogical) {
        a->SetColumnType(stLogical);
        // Only this branch updates the relationships, because the walk reacts to logical-only
        // columns and has nothing to add for the other values.
        if (TkrModelInstance *m = view->Instance())
            ChangeRelationShowType(m);
    } else if (value == stPhysical) {
        a->SetColumnType(stPhysical);
    }
    view->Repaint();
}
