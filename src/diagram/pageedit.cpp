// The page's selection, undo groups and the edit operations that change its
// figures: moving the selection, creating boxes, deleting, selecting all and
// highlighting the neighbours of the selected box.

#include "diagram/modelview.h"

#include <QSet>

#include <algorithm>

#include "common/kroption.h"
#include "common/krutils.h"
#include "diagram/clearroute.h"
#include "diagram/connectline.h"
#include "diagram/drawobject.h"
#include "diagram/entitybox.h"
#include "diagram/inplacename.h"
#include "diagram/model.h"
#include "diagram/relationline.h"
#include "diagram/shapes.h"
#include "diagram/sublinks.h"
#include "diagram/subtypebox.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/subtype.h"
#include "model/view.h"

namespace {

// Figures of model objects move to the top when selected; free shapes keep
// their place in the drawing order.
bool IsFreeShape(const TkrDrawObject *F)
{
    return dynamic_cast<const TkrShape *>(F) || dynamic_cast<const TkrShapeLineBase *>(F);
}

// Each pen is read, changed and written back, so the change is relative. Calling it again with the
// negated delta restores the widths: 1 becomes 3 with delta 2, then 1 again with -2.
void WidenPens(TkrDrawObject *F, int delta)
{
    TkrPen p = F->Pen();
    p.Width += delta;
    F->SetPen(p);
    p = F->PenL();
    p.Width += delta;
    F->SetPenL(p);
    p = F->PenP();
    p.Width += delta;
    F->SetPenP(p);
}

// Rows of the entity went: the children's keys and the entity's boxes follow.
void RowsRemoved(TkrEntityInstance *e)
{
    PropagateKeyColumns(e);
    for (TkrDrawObjectIntf *f : e->DrawObjects())
        f->CalcSize();
}

// The model object a figure stands for; none for free shapes and view links.
TkrModelObject *FigureObject(TkrDrawObject *F)
{
    // DeleteSelection deletes what comes back from here. With a null result only the figure itself
    // goes.
    if (auto *r = dynamic_cast<TkrRelation *>(F))
        return r->Instance();
    if (auto *link = dynamic_cast<TkrSubTypeRelation *>(F)) {
        // The child-side link stands for that child, the parent-side link
        // for the whole subtype.
        if (link->RelationInstance())
            return link->RelationInstance();
        return link->SubTypeInstance();
    }
    if (dynamic_cast<TkrViewRelation *>(F))
        return nullptr;
    return F->ModelObject();
}

} // namespace

// Null empties the selection and hides the grab handles. A selected box or line that is no free
// shape also moves up in its list, so selecting changes the drawing order.
void TkrModelView::SetSelectItem(TkrDrawObject *F)
{
    FSelection.Clear();
    if (F) {
        FSelection.Add(F);
        if (F->IsRectObject() && !IsFreeShape(F))
            BringToFront(static_cast<TkrRectObject *>(F));
        if (!F->IsRectObject() && !IsFreeShape(F)) {
            auto *line = static_cast<TkrLineObject *>(F);
            // Taking the line out and adding it again does for lines what BringToFront does for
            // boxes.
            RemoveLItem(line);
            AddLItem(line);
        }
        F->Invalidate();
    }
    SetGrabVisible(F != nullptr && FState == msNormal);
}

// Leaving the multi-selection states trims the selection from its end, so the entry at index 0
// survives: of three selected figures the first stays. The handles are set even when the state is
// unchanged, which lets a caller refresh them.
void TkrModelView::SetState(TkrModelViewState value)
{
    if (value != FState) {
        FState = value;
        if (value != msMoving && value != msMultiSelect && value != msSelecting)
            while (FSelection.Count() > 1)
                FSelection.Delete(FSelection.Count() - 1);
    }
    SetGrabVisible(FState == msNormal && SelectItem() != nullptr);
}

void TkrModelView::ChildCreated(TkrDrawObject *F)
{
    if (FModel && !FModel->ChildCreatedHeld())
        FModel->ChildCreated(this, F);
}

void TkrModelView::ChildDestroying(TkrDrawObject *F)
{
    // Not while the page itself goes: its document may be going too.
    if (FModel && !FDestroying)
        FModel->ChildDestroying(this, F);
}

void TkrModelView::BringToFront(TkrRectObject *F)
{
    // The emptiness test must come before last(), which an empty list does not allow. A box
    // already on top is neither moved nor repainted.
    if (!F || (!FRItems.isEmpty() && FRItems.last() == F))
        return;
    RemoveRItem(F);
    AddRItem(F);
    F->Invalidate();
}

// Groups nest and only the outermost end writes the terminator. With two open groups the count
// goes from 2 to 1 silently, then to 0 and terminates. A call without an open group is ignored.
void TkrModelView::EndUpdate()
{
    if (FUpdateCount <= 0)
        return;
    if (--FUpdateCount == 0)
        FUndoBuffer.AddTerminate();
}

// An open group blocks undo, since its records are not terminated yet. Undo() itself does not test
// the model or the group.
bool TkrModelView::CanUndo() const
{
    return FModel && FModel->Modified() && FUpdateCount == 0 && (FUndoBuffer.CanUndo() || PasteUndoable());
}

void TkrModelView::Undo()
{
    // Recorded edits go first; the paste is taken back only once the buffer has nothing left to
    // undo.
    if (FUndoBuffer.CanUndo())
        FUndoBuffer.Undo();
    else if (PasteUndoable())
        UndoPaste();
}

void TkrModelView::UndoPaste()
{
    TkrModelInstance *m = Instance();
    if (!m)
        return;
    TkrTreeHold hold(DocumentOf(this));
    FSelection.Clear();
    // These are row indexes, which would point at other rows once the pasted ones are gone.
    FSelectAttrs.clear();
    {
        // Figures going empty the undo buffer: the record must stay until done.
        const bool was = FUndoingPaste;
        FUndoingPaste = true;
        struct Restore
        {
            // The destructor puts the earlier value back on leaving the block, also when an
            // exception is thrown.
            bool &flag;
            bool value;
            ~Restore() { flag = value; }
        } restore{FUndoingPaste, was};
        // A box takes its glued lines along: each leaves the set as it goes.
        while (!FPasted.Figures.isEmpty()) {
            // The first element is fetched anew each round because ForgetFigure may remove further
            // figures from the set during the delete, which would break a kept iterator. The
            // figure leaves the set before it is deleted.
            TkrDrawObject *F = *FPasted.Figures.cbegin();
            FPasted.Figures.erase(FPasted.Figures.cbegin());
            delete F;
        }
        // Objects are kept by id and looked up just before deletion, last one first, so no stored
        // pointer can outlive an object that went along with another.
        for (qsizetype i = FPasted.Objects.size() - 1; i >= 0; --i)
            delete m->FindID(FPasted.Objects[i]); // frees its figures on every page
        if (auto *e = m->FindID<TkrEntityInstance>(FPasted.Target); e && !FPasted.Rows.isEmpty()) {
            for (qsizetype i = FPasted.Rows.size() - 1; i >= 0; --i)
                delete e->FindID<TkrAttribute>(FPasted.Rows[i]);
            RowsRemoved(e);
        }
    }
    ClearUndo();
    SetModified();
    Repaint();
}

bool TkrModelView::CanRedo() const
{
    return FModel && FModel->Modified() && FUpdateCount == 0 && FUndoBuffer.CanRedo();
}

// Drops the pointers to F held by the selection, the undo buffer, the paste record, the highlight
// list and the host. Any new list of figures kept by the page needs its line here too.
void TkrModelView::ForgetFigure(TkrDrawObject *F)
{
    if (FSelection.Contains(F)) {
        if (FDestroying)
            FSelection.Clear();
        else
            FSelection.Remove(F);
    }
    FUndoBuffer.Forget(F);
    FPasted.Figures.remove(F);
    FHighlighted.removeOne(F);
    if (FHost)
        FHost->FigureGoing(F);
}

// Works in a fixed order: record undo for everything that may change, move the boxes, shift the
// lines from their saved points, then reroute. The selection may mix boxes and lines; a line glued
// to a box that stays behind is not shifted here.
void TkrModelView::MoveSelection(int dx, int dy)
{
    struct Saved
    {
        TkrLineObject *line;
        TAnchorKind pa, ca;
        QPoint pp, cp;
        TPointList points;
    };
    const QList<TkrDrawObject *> items = FSelection.Items();
    BeginUpdate();
    std::vector<Saved> lines;
    // Keeps each line to one undo record and one place in the reroute list, even when both its
    // boxes move or several boxes land on it.
    QSet<const TkrLineObject *> recorded;
    for (TkrDrawObject *F : items) {
        if (F->IsRectObject()) {
            FUndoBuffer.AddRectObject(static_cast<TkrRectObject *>(F));
        } else {
            auto *line = static_cast<TkrLineObject *>(F);
            FUndoBuffer.AddLineObject(line);
            recorded.insert(line);
            // Saved before any box moves, so the later shift starts from the original points
            // whatever the box moves do to the line.
            const TkrConnectLine &l = line->Line();
            lines.push_back({line, l.ParentAnchor(), l.ChildAnchor(), l.ParentPos(), l.ChildPos(), l.OrgPoints()});
        }
    }
    // The moved boxes' links and the links a moved box comes to stand on go
    // around the boxes afterwards, as an import's do; undo takes them back.
    QList<TkrLineObject *> reroute;
    {
        QList<TRect> landed;
        TRect all{0, 0, 0, 0};
        for (TkrDrawObject *F : items) {
            if (!F->IsRectObject())
                continue;
            const TRect r = F->OrgRect();
            const TRect n{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
            // The first box must replace the initial zero rectangle, or the union would always
            // stretch to the origin. Boxes landing at x 150 to 250 and 450 to 550 give 150 to 550.
            all = landed.isEmpty() ? n
                                   : TRect{std::min(all.Left, n.Left), std::min(all.Top, n.Top),
                                           std::max(all.Right, n.Right), std::max(all.Bottom, n.Bottom)};
            landed << n;
            for (TkrLineObject *line : static_cast<TkrRectObject *>(F)->Connects())
                if (!recorded.contains(line)) {
                    recorded.insert(line);
                    reroute << line;
                }
        }
        auto meets = [](const TRect &a, const TRect &b) {
            // Strict comparisons: a line ending at x 200 does not meet a box starting at 200.
            return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
        };
        // The union is a quick first test; only lines meeting it are compared with each landed
        // box, as the union also covers the gaps between boxes.
        if (!landed.isEmpty())
            for (TkrLineObject *line : FLItems)
                if (!recorded.contains(line) && line->Visible() && meets(line->OrgRect(), all) &&
                    std::any_of(landed.cbegin(), landed.cend(),
                                [&](const TRect &n) { return meets(line->OrgRect(), n); })) {
                    recorded.insert(line);
                    reroute << line;
                }
        for (TkrLineObject *line : std::as_const(reroute))
            FUndoBuffer.AddLineObject(line);
        // The selected lines join only now, because their undo records were already made in the
        // first loop.
        for (const Saved &s : lines)
            reroute << s.line;
    }
    FUndoBuffer.Lock();
    struct Unlock
    {
        TkrModelView *v;
        ~Unlock()
        {
            // Unlocked first, so that the terminator EndUpdate may add reaches an open buffer. As
            // a destructor this also closes the group on an exception.
            v->FUndoBuffer.UnLock();
            v->EndUpdate();
        }
    } unlock{this};
    for (TkrDrawObject *F : items) {
        if (!F->IsRectObject())
            continue;
        const TRect r = F->OrgRect();
        F->SetOrgRect({r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy});
    }
    const QPoint d(dx, dy);
    auto inPage = [](QPoint p) { return p.x() >= 0 && p.x() <= kPageSize && p.y() >= 0 && p.y() <= kPageSize; };
    for (Saved &s : lines) {
        TkrConnectLine &l = s.line->Line();
        TkrRectObject *parent = l.ParentItem();
        TkrRectObject *child = l.ChildItem();
        // Free means glued to no box at either end. Other lines are shifted only if both their
        // boxes are in the selection; with one end staying, a plain shift would tear the line off
        // that box.
        const bool free = !parent && !child;
        if (!free && !(parent && child && FSelection.Contains(parent) && FSelection.Contains(child)))
            continue;
        TPointList pts = s.points;
        for (QPoint &p : pts)
            p += d;
        QPoint pp = s.pp + d;
        QPoint cp = s.cp + d;
        if (free) {
            auto clamp = [](QPoint p) {
                return QPoint(std::clamp(p.x(), 0, kPageSize), std::clamp(p.y(), 0, kPageSize));
            };
            // The ends are held to the page one by one: x 10 moved by -30 gives -20, stored as 0.
            // The outer points must then equal the ends again, while inner points keep the plain
            // shift.
            pp = clamp(pp);
            cp = clamp(cp);
            if (!pts.isEmpty()) {
                pts.first() = pp;
                pts.last() = cp;
            }
        }
        // A line without stored points becomes a straight one between its two ends.
        if (pts.isEmpty())
            pts = {pp, cp};
        l.StoreGeometry(s.pa, s.ca, pts, true);
        // A glued line with an end off the page is connected anew instead of clamped, since
        // clamping would part it from its box. Otherwise only its rectangle needs updating.
        if (!free && (!inPage(pp) || !inPage(cp)))
            s.line->CalcConnect();
        else
            s.line->CalcRect();
    }
    if (gOption.AjustLine)
        ClearLinksAndJunctions(this, {}, reroute);
    if (items.size() == 1)
        SetGrabPos();
}

// A new box of a new object at (X, Y) pixels as the only selection; on a
// sub-model the main page shows the object as well, at the same place.
template <class Box> TkrRectObject *CreateBoxAt(TkrModelView *view, int X, int Y)
{
    auto *box = new Box(view, nullptr);
    box->SetBoundsRect(Bounds(X, Y, box->Width(), box->Height()));
    view->SetSelectItem(box);
    TkrModelView *main = view->Model() ? view->Model()->MainModel() : nullptr;
    if (main && main != view) {
        auto *second = new Box(main, box->Instance());
        // Placed in diagram units and not in pixels, so the position does not depend on either
        // page's zoom.
        second->SetOrgRect(Bounds(box->OrgLeft(), box->OrgTop(), second->OrgWidth(), second->OrgHeight()));
    }
    view->ClearUndo();
    return box;
}

TkrRectObject *TkrModelView::CreateEntityAt(int X, int Y)
{
    return CreateBoxAt<TkrEntity>(this, X, Y);
}

TkrRectObject *TkrModelView::CreateViewAt(int X, int Y)
{
    return CreateBoxAt<TkrView>(this, X, Y);
}

// Selected rows take precedence: if there are any, only rows are deleted and the box stays.
// Otherwise DelInstance decides between deleting the model objects and just the figures on this
// page.
void TkrModelView::DeleteSelection(bool DelInstance)
{
    TkrTreeHold hold(DocumentOf(this));
    if (!RowsSelected()) {
        while (!FSelection.IsEmpty()) {
            // Index 0 is read again each round because deleting one object can take other selected
            // figures with it. The object is looked up before anything is freed.
            TkrDrawObject *F = FSelection.GetItem(0);
            TkrModelObject *object = DelInstance ? FigureObject(F) : nullptr;
            if (object)
                delete object; // frees its figures on every page
            else
                delete F;
            // A figure that survived (it should not) must still leave the loop.
            FSelection.Remove(F);
        }
        return;
    }
    QList<int> rows = FSelectAttrs;
    std::sort(rows.begin(), rows.end());
    if (auto *box = dynamic_cast<TkrEntity *>(SelectItem())) {
        TkrEntityInstance *e = box->Instance();
        // Highest index first, so the remaining indexes stay valid: rows 2, 0 and 5 are deleted as
        // 5, 2, 0. Indexes out of range are passed over, and so are attributes that still have
        // FKItems.
        for (qsizetype i = rows.size() - 1; i >= 0; --i) {
            const int row = rows[i];
            if (row < 0 || row >= e->Attributes().Count())
                continue;
            TkrAttribute *a = e->Attributes().GetItem(row);
            if (a->FKItems().Count() > 0)
                continue;
            delete a;
        }
        RowsRemoved(e);
    }
    FSelectAttrs.clear();
}

void TkrModelView::SelectAll()
{
    FSelection.Clear();
    QList<TkrDrawObject *> all;
    all.reserve(FShapes.size() + FLItems.size() + FRItems.size());
    all += FShapes;
    // Free lines and connectors stand in both lists: listed once.
    for (TkrLineObject *l : std::as_const(FLItems))
        if (!dynamic_cast<TkrShapeLineBase *>(l))
            all.append(l);
    for (TkrRectObject *r : std::as_const(FRItems))
        if (!dynamic_cast<TkrShape *>(r))
            all.append(r);
    // A lone figure takes the normal selection path and so gets raised and its handles shown.
    if (all.size() == 1) {
        SetSelectItem(all.first());
        return;
    }
    // Added from the end, so the last visible figure of the list comes first in the selection and
    // is the one SetState keeps when it trims.
    for (qsizetype i = all.size() - 1; i >= 0; --i)
        if (all[i]->Visible())
            FSelection.Add(all[i]);
}

// delta must be the amount the pens were widened by, or the figures keep a wrong width. The list
// is emptied before the figures are touched.
void TkrModelView::ClearHighlight(int delta)
{
    const QList<TkrDrawObject *> marked = FHighlighted;
    FHighlighted.clear();
    for (TkrDrawObject *F : marked) {
        WidenPens(F, -delta);
        F->SetDrawRef(false);
    }
}

void TkrModelView::HighlightSelectItem()
{
    ClearHighlight(2);
    if (FState != msNormal || FSelection.Count() != 1 || !FShowHighlight)
        return;
    auto *box = dynamic_cast<TkrRectObject *>(SelectItem());
    if (!box || !(dynamic_cast<TkrEntity *>(box) || dynamic_cast<TkrView *>(box)))
        return;
    auto mark = [this](TkrDrawObject *F) {
        // DrawRef guards against widening twice. A box reached over two lines would otherwise go
        // from width 1 to 5, and clearing would bring it back only to 3.
        if (!F || F->DrawRef())
            return;
        WidenPens(F, 2);
        F->SetDrawRef(true);
        FHighlighted.append(F);
    };
    mark(box);
    for (TkrLineObject *line : box->Connects()) {
        mark(line);
        mark(line->ParentItem());
        mark(line->ChildItem());
    }
    RaiseHighlighted();
}

void TkrModelView::RaiseHighlighted()
{
    auto *box = dynamic_cast<TkrRectObject *>(SelectItem());
    if (!box)
        return;
    for (TkrLineObject *line : box->Connects()) {
        for (TkrRectObject *end : {line->ParentItem(), line->ChildItem()}) {
            // Only marked neighbours that are entities or views come up; the selected box is left
            // where it is.
            if (end && end != box && end->DrawRef() && (dynamic_cast<TkrEntity *>(end) || dynamic_cast<TkrView *>(end)))
                BringToFront(end);
        }
    }
}
