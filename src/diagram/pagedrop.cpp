/*
 * Turns a drop on a page into new attributes of an entity or into new figures, and draws the links
 * that the model holds but a page does not show yet. A drop is first checked by CanDropObject;
 * definitions and attributes then extend the target's entity, while an entity or view gets its own
 * box. A new entity box goes through RefreshRelation, limited to that entity, and the same routine
 * without a limit serves whole pages. Figures are looked up per page through FindDrawObject, so a
 * box must exist before its links can be made.
 */
#include "diagram/pagedrop.h"

#include <QSet>

#include <QString>

#include "common/kroption.h"
#include "diagram/entitybox.h"
#include "diagram/modelview.h"
#include "diagram/relationline.h"
#include "diagram/sublinks.h"
#include "diagram/subtypebox.h"
#include "model/attribute.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/relationship.h"
#include "model/subtype.h"
#include "model/view.h"

namespace {

QString CaseName(const QString &name)
{
    return ApplyCharCase(name, gOption.LNameCase);
}

// The entity box on the page that shows e; none when it has none.
TkrEntity *BoxOf(const TkrModelView *page, const TkrEntityInstance *e)
{
    // The result is also null when the figure found is not an entity box.
    return dynamic_cast<TkrEntity *>(e->FindDrawObject(page));
}

// The page must belong to a model, since the new attribute's number comes from there.
TkrAttribute *NewAttribute(TkrModelView *page, TkrEntityInstance *e)
{
    return new TkrAttribute(e, page->Instance()->MaxID());
}

void AddDomainColumn(TkrModelView *page, TkrEntity *box, TkrDomain *d)
{
    TkrEntityInstance *e = box->Instance();
    const TkrAttributeList &list = e->Attributes();
    // Both names are settled before the attribute is created, so the new column cannot clash with
    // itself.
    const QString name = CaseName(list.GetUniqueName(nullptr, d->Name(), 0));
    const QString column = CaseName(list.GetUniqueName(nullptr, d->ColumnName(), 0));
    TkrAttribute *a = NewAttribute(page, e);
    a->SetName(name);
    a->SetColumnName(column);
    a->SetColumnType(e->ShowType());
    a->SetDomain(d);
}

void AddAttributeCopy(TkrModelView *page, TkrEntity *box, const TkrAttribute *D)
{
    TkrEntityInstance *e = box->Instance();
    const QString name = e->Attributes().GetUniqueName(nullptr, D->Name(), 0);
    TkrAttribute *a = NewAttribute(page, e);
    a->SetName(name);
    // An unchanged name keeps the source's column name. A name altered to be unique, as when an
    // attribute is dropped on its own entity, gets a column name derived from the new name and the
    // source's pair of names.
    a->SetColumnName(name == D->Name() ? D->ColumnName()
                                       : page->Instance()->LNameToPName(name, D->Name(), D->ColumnName()));
    a->SetDataType(D->DataType());
    a->SetDataLength(D->DataLength());
    a->SetDataScale(D->DataScale());
    a->SetNotNull(D->NotNull());
    a->SetDefaultValue(D->DefaultValue());
    a->SetRuleValue(D->RuleValue());
    a->SetDefinition(D->Definition());
    a->SetIsPrimaryKey(D->IsPrimaryKey());
    a->SetDefaultObject(D->DefaultObject());
    a->SetRuleObject(D->RuleObject());
    a->SetDomainObject(D->DomainObject());
    a->SetCodeDefineObject(D->CodeDefineObject());
    a->SetCollate(D->Collate());
}

// The limit of a refresh as a set: looked up once per relationship, so a
// refresh for thousands of new boxes stays linear.
struct TEntityLimit
{
    // A null list means no limit, whereas an empty list holds no entity at all. Entities are
    // compared by pointer.
    explicit TEntityLimit(const QList<TkrEntityInstance *> *EL)
        : All(!EL)
    {
        if (EL)
            Set = QSet<const TkrEntityInstance *>(EL->cbegin(), EL->cend());
    }
    bool Holds(const TkrEntityInstance *e) const { return All || Set.contains(e); }
    bool All;
    QSet<const TkrEntityInstance *> Set;
};

} // namespace

bool CanDropObject(const TkrModelView *page, const TkrModelObject *D, const TkrDrawObject *target)
{
    if (!D)
        return false;
    // A null target fails the cast, so a drop on the empty page is refused here. The entity and
    // view case below ignores the target.
    if (dynamic_cast<const TkrDomain *>(D) || dynamic_cast<const TkrDomainGroup *>(D) ||
        dynamic_cast<const TkrAttribute *>(D))
        return dynamic_cast<const TkrEntity *>(target) != nullptr;
    if (dynamic_cast<const TkrEntityInstance *>(D) || dynamic_cast<const TkrViewInstance *>(D))
        return D->FindDrawObject(page) == nullptr;
    return false;
}

TkrDrawObject *DropObject(TkrModelView *page, TkrModelObject *D, TkrDrawObject *target, int X, int Y)
{
    if (!CanDropObject(page, D, target))
        return nullptr;
    // May be null for an entity or a view; those branches return before the box is used at the
    // end. For the other kinds CanDropObject has already ensured an entity box.
    auto *box = dynamic_cast<TkrEntity *>(target);
    if (auto *d = dynamic_cast<TkrDomain *>(D)) {
        AddDomainColumn(page, box, d);
    } else if (auto *g = dynamic_cast<TkrDomainGroup *>(D)) {
        const TkrDomainList &domains = page->Instance()->Domains();
        for (qsizetype i = 0; i < domains.Count(); ++i) {
            TkrDomain *d = domains.GetItem(i);
            // Groups are matched by name rather than by pointer, and domains without a group are
            // passed over. A group that matches no domain adds nothing, yet the target is still
            // returned.
            if (const TkrDomainGroup *dg = d->DomainGroup(); dg && dg->Name() == g->Name())
                AddDomainColumn(page, box, d);
        }
    } else if (auto *a = dynamic_cast<TkrAttribute *>(D)) {
        AddAttributeCopy(page, box, a);
    } else if (auto *e = dynamic_cast<TkrEntityInstance *>(D)) {
        auto *made = new TkrEntity(page, e);
        made->SetBoundsRect({X, Y, X + made->Width(), Y + made->Height()});
        made->CalcSize();
        // The box has to be on the page by now, because RefreshRelation skips relationships with
        // an end that has no box. The one-entity limit keeps it from drawing missing links between
        // other boxes.
        const QList<TkrEntityInstance *> one{e};
        RefreshRelation(page, &one);
        // Views on the page that read the entity link to it.
        for (TkrView *vb : page->Views()) {
            const TkrViewTableList &tables = vb->Instance()->Tables();
            bool reads = false;
            // Stops at the first match, so a view that reads the entity through several tables
            // still gets one link.
            for (qsizetype i = 0; i < tables.Count() && !reads; ++i)
                reads = tables.GetTable(i) == e;
            if (!reads)
                continue;
            // Guards against a second link when this view is already joined to the new box.
            bool linked = false;
            for (const TkrLineObject *l : vb->Connects())
                linked = linked || (dynamic_cast<const TkrViewRelation *>(l) && l->ChildItem() == made);
            if (!linked)
                new TkrViewRelation(page, vb->Instance(), vb, made);
        }
        made->Invalidate();
        return made;
    } else if (auto *v = dynamic_cast<TkrViewInstance *>(D)) {
        auto *made = new TkrView(page, v);
        made->SetBoundsRect({X, Y, X + made->Width(), Y + made->Height()});
        made->CalcSize();
        v->RefreshViewRelation(made);
        made->Invalidate();
        return made;
    }
    box->CalcSize();
    box->Invalidate();
    return box;
}

// Works through the page's own selection, so the order of the selection changes matters: the text
// is taken while the source is selected, and the target ends up selected whether rows are copied
// or moved.
QString DropRows(TkrModelView *page, TkrEntity *target, bool copy)
{
    auto *source = dynamic_cast<TkrEntity *>(page->SelectItem());
    if (!source || !target || source == target || !page->RowsSelected())
        return QString();
    // A copy of the row numbers, kept because the selection moves to the target for the paste. It
    // is put back once the source is selected again, so that the deletion hits the original rows.
    const QList<int> rows = page->SelectAttrs();
    const QString text = page->CopyToText();
    // Pasted first: when the paste fails the rows are still where they were.
    page->SetSelectItem(target);
    page->PasteFromText(text);
    if (!copy) {
        page->SetSelectItem(source);
        page->SelectAttrs() = rows;
        page->DeleteSelection(false);
        source->CalcSize();
    }
    page->SetSelectItem(target);
    target->CalcSize();
    target->Invalidate();
    return text;
}

void RefreshRelation(TkrModelView *page, const QList<TkrEntityInstance *> *EL)
{
    TkrModelInstance *root = page->Instance();
    const TEntityLimit limit(EL);
    const TkrRelationInstanceList &rels = root->Relations();
    for (qsizetype i = 0; i < rels.Count(); ++i) {
        TkrRelationInstance *r = rels.GetItem(i);
        // Relationships that belong to a subtype are left to the second loop, which links them
        // through a junction. Skipping those already drawn lets the refresh be repeated without
        // doubling lines.
        if (r->SubType() || r->FindDrawObject(page))
            continue;
        if (!r->ParentEntity() || !r->ChildEntity() || !BoxOf(page, r->ParentEntity()) ||
            !BoxOf(page, r->ChildEntity()))
            continue;
        // One listed end is enough, though both ends need a box.
        if (limit.Holds(r->ParentEntity()) || limit.Holds(r->ChildEntity()))
            new TkrRelation(page, r);
    }
    const TkrSubTypeInstanceList &subs = root->SubTypes();
    for (qsizetype i = 0; i < subs.Count(); ++i) {
        TkrSubTypeInstance *st = subs.GetItem(i);
        if (st->FindDrawObject(page) || !st->ParentEntity())
            continue;
        TkrEntity *P = BoxOf(page, st->ParentEntity());
        if (!P)
            continue;
        // The page's boxes are walked only for a subtype that gets a figure,
        // so a refresh of every page stays linear in the boxes.
        bool childShown = false;
        for (qsizetype k = 0; k < st->ChildEntityCount() && !childShown; ++k)
            childShown = st->GetChildEntity(k) && BoxOf(page, st->GetChildEntity(k));
        if (!childShown)
            continue;
        // The first child box in the page's order, which need not be the subtype's first child. It
        // serves only to place the junction.
        TkrEntity *C = nullptr;
        // The subtype counts as listed when its parent or any child shown on the page is within
        // the limit.
        bool listed = limit.Holds(st->ParentEntity());
        for (TkrEntity *b : page->Entities()) {
            for (qsizetype k = 0; k < st->ChildEntityCount(); ++k) {
                if (st->GetChildEntity(k) == b->Instance()) {
                    if (!C)
                        C = b;
                    listed = listed || limit.Holds(b->Instance());
                }
            }
        }
        if (!P || !C || !listed)
            continue;
        auto *junction = new TkrSubType(page, st);
        // Centres the junction between the parent and that first child: with centres at 100 and
        // 300 and a width of 40, left becomes 200 - 20 = 180.
        junction->SetLeft((P->CenterX() + C->CenterX()) / 2 - junction->Width() / 2);
        junction->SetTop((P->CenterY() + C->CenterY()) / 2 - junction->Height() / 2);
        // The subtype already has its parent in the model, so the page's link to it is made
        // directly.
        new TkrSubTypeRelation(page, st, P, junction);
        // Links each child that has a box here, including those outside the limit.
        for (TkrEntity *b : page->Entities())
            for (qsizetype k = 0; k < st->ChildEntityCount(); ++k)
                if (st->GetChildEntity(k) == b->Instance())
                    junction->AddChildEntity(b);
    }
}

void RefreshRelationAllModels(const TkrDiagram &diagram)
{
    for (qsizetype i = 0; i < diagram.ModelViewCount(); ++i)
        RefreshRelation(diagram.ModelView(i), nullptr);
}
