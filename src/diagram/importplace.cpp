/*
 * Draws on a diagram page the model objects that have no figure there, boxes first, then the lines
 * and junctions between them. Imported entities and views go through PlaceImportedFigures, which
 * hands each new box to a placer. Boxes to be made anew take another path: KeepBoxes records them,
 * RestoreBoxes creates them and notes page, ID and former rectangle, and SettleRestoredPages
 * finishes the noted pages. Both paths use AddMissingLines, which joins only boxes already on the
 * page and so must run after them.
 */
#include "diagram/importplace.h"

#include "diagram/clearroute.h"
#include "diagram/entitybox.h"
#include "diagram/freeplace.h"
#include "diagram/modelview.h"
#include "diagram/relationline.h"
#include "diagram/sublinks.h"
#include "diagram/subtypebox.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/subtype.h"
#include "model/view.h"
#include "platform/abort.h"

namespace {

// An empty function means there is nothing to ask. Callers ask before each object, not halfway
// through one.
void CheckStop(const std::function<bool()> &stop)
{
    if (stop && stop())
        Abort();
}

} // namespace

QSet<const TkrModelObject *> ShownObjects(const TkrModelView *page)
{
    QSet<const TkrModelObject *> shown;
    for (TkrRectObject *r : page->RItems())
        if (TkrModelObject *o = r->ModelObject())
            shown.insert(o);
    // Of the lines only TkrRelation counts, which is what AddMissingLines looks up for relations;
    // other kinds of line are passed over.
    for (TkrLineObject *l : page->LItems())
        if (auto *rel = dynamic_cast<TkrRelation *>(l))
            shown.insert(rel->Instance());
    return shown;
}

void AddMissingLines(TkrModelView *page, const QSet<const TkrModelObject *> &shown,
                     const std::function<bool()> &stop)
{
    TkrModelInstance *m = page->Instance();
    if (!m)
        return;
    QList<TkrLineObject *> made;
    for (TkrRelationInstance *r : m->Relations()) {
        CheckStop(stop);
        // Relations with a subtype get no line here; subtypes are drawn as junctions in the second
        // loop.
        if (shown.contains(r) || r->SubType())
            continue;
        if (!r->ParentEntity() || !r->ChildEntity() || !r->ParentEntity()->FindDrawObject(page) ||
            !r->ChildEntity()->FindDrawObject(page))
            continue;
        auto *line = new TkrRelation(page, r);
        if (line->Line().OrgPoints().isEmpty())
            line->CalcConnect();
        made.append(line);
    }
    QList<TkrSubType *> junctions;
    for (TkrSubTypeInstance *s : m->SubTypes()) {
        if (shown.contains(s) || !s->ParentEntity())
            continue;
        auto *parent = dynamic_cast<TkrRectObject *>(s->ParentEntity()->FindDrawObject(page));
        if (!parent)
            continue;
        // With its links, between its parent and its first child as when the
        // page adds a missing junction; clear of the boxes below.
        QList<TkrRectObject *> children;
        for (qsizetype k = 0; k < s->ChildEntityCount(); ++k)
            if (auto *c = dynamic_cast<TkrRectObject *>(s->GetChildEntity(k)->FindDrawObject(page)))
                children.append(c);
        // Children without a box on this page were left out above; with none remaining, no
        // junction is made.
        if (children.isEmpty())
            continue;
        auto *junction = new TkrSubType(page, s);
        const TkrRectObject *first = children.first();
        // Centres the junction between the two boxes: centres at 100 and 300 with a width of 20
        // give a left edge of 190.
        junction->SetLeft((parent->CenterX() + first->CenterX()) / 2 - junction->Width() / 2);
        junction->SetTop((parent->CenterY() + first->CenterY()) / 2 - junction->Height() / 2);
        new TkrSubTypeRelation(page, s, parent, junction);
        for (TkrRectObject *c : children)
            junction->AddChildEntity(c);
        made.append(junction->Connects());
        junctions.append(junction);
    }
    // One pass once all new figures exist, so links and junctions are cleared together; it is
    // skipped when nothing was added.
    if (!made.isEmpty() || !junctions.isEmpty())
        ClearLinksAndJunctions(page, junctions, made);
}

void PlaceImportedFigures(TkrModelView *page, const QList<TkrEntityInstance *> &entities,
                          const QList<TkrViewInstance *> &views, const std::function<bool()> &stop)
{
    if (!page)
        return;
    // A snapshot from before placing that the loops do not update, so an object listed twice would
    // get two boxes.
    const QSet<const TkrModelObject *> shown = ShownObjects(page);
    TkrFreePlacer placer(page, int(entities.size() + views.size()));
    for (TkrEntityInstance *e : entities) {
        CheckStop(stop);
        if (!shown.contains(e))
            placer.Place(new TkrEntity(page, e));
    }
    for (TkrViewInstance *v : views) {
        CheckStop(stop);
        if (shown.contains(v))
            continue;
        auto *box = new TkrView(page, v);
        placer.Place(box);
        v->RefreshViewRelation(box);
    }
    AddMissingLines(page, shown, stop);
}

// Records only figures that are boxes with an owner page. The page is held by pointer and used
// again by RestoreBoxes, so it must outlive the list.
QList<TkrKeptBox> KeepBoxes(const TkrModelObject *object)
{
    QList<TkrKeptBox> kept;
    for (TkrDrawObjectIntf *f : object->DrawObjects()) {
        const auto *box = dynamic_cast<const TkrRectObject *>(f);
        if (box == nullptr || box->OwnerView() == nullptr)
            continue;
        kept.append({box->OwnerView(), box->OrgRect(), box->Brush(), box->BrushL(), box->BrushP(), box->Pen(),
                     box->PenL(), box->PenP(), box->Font(), box->AttrFont(), box->FKFont()});
    }
    return kept;
}

namespace {

void TakeKeptLook(TkrRectObject *box, const TkrKeptBox &k)
{
    box->SetBrush(k.Brush);
    box->SetBrushL(k.BrushL);
    box->SetBrushP(k.BrushP);
    box->SetPen(k.Pen);
    box->SetPenL(k.PenL);
    box->SetPenP(k.PenP);
    box->SetFont(k.Font);
    box->SetAttrFont(k.AttrFont);
    box->SetFKFont(k.FKFont);
    // Where the old box stood, measured for what it shows now.
    const TRect now = box->OrgRect();
    // Only the corner comes from the old box: 100, 200, 300, 260 with a new size of 150 by 80
    // becomes 100, 200, 250, 280.
    box->SetOrgRect(Bounds(k.OrgRect.Left, k.OrgRect.Top, now.Width(), now.Height()));
    box->CalcSize();
}

} // namespace

void RestoreBoxes(const QList<TkrKeptBox> &kept, TkrEntityInstance *entity, TkrRestoredBoxes &restored)
{
    for (const TkrKeptBox &k : kept) {
        // A page that already draws the entity is neither changed nor noted for settling.
        if (entity->FindDrawObject(k.Page) != nullptr)
            continue;
        TakeKeptLook(new TkrEntity(k.Page, entity), k);
        restored.Pages.insert(k.Page);
        restored.Boxes.append({k.Page, entity->ID(), k.OrgRect});
    }
}

void RestoreBoxes(const QList<TkrKeptBox> &kept, TkrViewInstance *view, TkrRestoredBoxes &restored)
{
    for (const TkrKeptBox &k : kept) {
        if (view->FindDrawObject(k.Page) != nullptr)
            continue;
        auto *box = new TkrView(k.Page, view);
        TakeKeptLook(box, k);
        view->RefreshViewRelation(box);
        restored.Pages.insert(k.Page);
        restored.Boxes.append({k.Page, view->ID(), k.OrgRect});
    }
}

void SettleRestoredPages(const TkrRestoredBoxes &restored)
{
    QHash<TkrModelView *, QList<std::pair<TkrRectObject *, TRect>>> grown;
    // Measures all entity boxes on these pages, not just the restored ones, before any line is
    // laid to them.
    for (TkrModelView *page : restored.Pages)
        for (TkrRectObject *box : page->RItems())
            if (dynamic_cast<TkrEntity *>(box) != nullptr)
                box->CalcSize();
    for (const TkrRestoredBoxes::TBox &b : restored.Boxes) {
        // Only page, ID and rectangle were noted, so the box is looked up again; an entry whose
        // object or figure is not found drops out.
        const TkrModelInstance *m = restored.Pages.contains(b.Page) ? b.Page->Instance() : nullptr;
        const TkrModelObject *o = m ? m->FindID(b.ObjectID) : nullptr;
        if (auto *box = o ? dynamic_cast<TkrRectObject *>(o->FindDrawObject(b.Page)) : nullptr)
            grown[b.Page].append({box, b.Was});
    }
    for (TkrModelView *page : restored.Pages) {
        // The shown set is taken afresh, with the restored boxes in it. Lines are added before
        // room is made, and a page with no box found again passes an empty list.
        AddMissingLines(page, ShownObjects(page));
        MakeRoomForGrownBoxes(page, grown.value(page));
    }
}
