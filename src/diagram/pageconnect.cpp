// Figures made when a drag ends: links between two figures (with the check
// against cycles of identifying relationships) and free shapes and lines.

#include "diagram/modelview.h"

#include <algorithm>

#include "common/kroption.h"
#include "diagram/clearroute.h"
#include "diagram/entitybox.h"
#include "diagram/relationline.h"
#include "diagram/shapes.h"
#include "diagram/showtype.h"
#include "diagram/sublinks.h"
#include "diagram/subtypebox.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/subtype.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// Whether linking parent to child by an identifying relationship would close
// a cycle (an entity to itself included); warns when it would.
bool RefuseCycle(TkrModelView *view, const TkrEntityInstance *parent, const TkrEntityInstance *child)
{
    if (parent != child && !parent->CheckRecurrence(child))
        return false;
    MsgBox(u"依存型リレーションシップの参照が循環しています。"_s, MB_ICONEXCLAMATION | MB_OK);
    view->Repaint();
    return true;
}

// The first entity box on a page carrying a logical name (exact).
TkrEntity *EntityBoxNamed(const TkrModelView *page, const QString &name)
{
    for (TkrEntity *e : page->Entities())
        if (e->Name() == name)
            return e;
    return nullptr;
}

} // namespace

TkrDrawObject *TkrModelView::ConnectFigures(TkrDrawObject *Start, TkrDrawObject *Target, TkrModelViewMode mode)
{
    if (!Start || !Target)
        return nullptr;
    TkrDrawObject *made = nullptr;
    if (mode == mmShapeConnect) {
        if (!Start->IsRectObject() || !Target->IsRectObject())
            return nullptr;
        auto *c = new TkrShapeConnect(this, static_cast<TkrRectObject *>(Start), static_cast<TkrRectObject *>(Target));
        c->SetEndConnectStyle(lcArrow2);
        SetSelectItem(c);
        ClearUndo();
        return c;
    }
    auto *from = dynamic_cast<TkrEntity *>(Start);
    auto *to = dynamic_cast<TkrEntity *>(Target);
    auto *junction = dynamic_cast<TkrSubType *>(Start);
    // A new relationship line is announced once, when it carries its type
    // and its keys; its twins on other pages are not announced apart.
    TkrRelation *announce = nullptr;
    if (from && to) {
        TkrEntityInstance *p = from->Instance();
        TkrEntityInstance *c = to->Instance();
        if ((mode == mmSubType || mode == mmRelationIdent) && RefuseCycle(this, p, c))
            return nullptr;
        if (mode == mmRelationIdent || mode == mmRelationNonIdent || mode == mmRelationMtoM) {
            struct Hold
            {
                TkrDiagram *d;
                ~Hold()
                {
                    if (d)
                        d->ReleaseChildCreated();
                }
            } hold{FModel};
            if (FModel)
                FModel->HoldChildCreated();
            auto *line = new TkrRelation(this, nullptr, from, to);
            TkrRelationInstance *r = line->Instance();
            r->SetRelationType(mode == mmRelationIdent      ? rtIdentifying
                               : mode == mmRelationNonIdent ? rtNonIdentifying
                                                            : rtMoreToMore);
            SetSelectItem(line);
            // Every other page that shows both entities shows the link too.
            for (qsizetype i = 0; FModel && i < FModel->ModelViewCount(); ++i) {
                TkrModelView *page = FModel->ModelView(i);
                if (page == this)
                    continue;
                TkrEntity *pb = EntityBoxNamed(page, p->Name());
                TkrEntity *cb = EntityBoxNamed(page, c->Name());
                if (pb && cb && !r->FindDrawObject(page))
                    new TkrRelation(page, r, pb, cb);
            }
            r->RefreshForeignKey(false);
            made = announce = line;
        } else if (mode == mmSubType) {
            auto *box = new TkrSubType(this, nullptr);
            const int left = (from->CenterX() + to->CenterX()) / 2 - box->Width() / 2;
            const int top = (from->CenterY() + to->CenterY()) / 2 - box->Height() / 2;
            box->SetBoundsRect(Bounds(left, top, box->Width(), box->Height()));
            box->SetParentEntity(from);
            box->AddChildEntity(to);
            SetSelectItem(box);
            TkrModelView *main = FModel ? FModel->MainModel() : nullptr;
            if (main && main != this) {
                TkrRectObject *mp = dynamic_cast<TkrRectObject *>(p->FindDrawObject(main));
                TkrRectObject *mc = dynamic_cast<TkrRectObject *>(c->FindDrawObject(main));
                auto *twin = new TkrSubType(main, box->Instance());
                twin->SetOrgRect(Bounds(box->OrgLeft(), box->OrgTop(), twin->OrgWidth(), twin->OrgHeight()));
                // The subtype has its parent already, so SetParentEntity
                // would make no link: the main page gets its own here.
                if (mp)
                    new TkrSubTypeRelation(main, box->Instance(), mp, twin);
                if (mc)
                    twin->AddChildEntity(mc);
            }
            made = box;
        } else {
            return nullptr;
        }
    } else if (junction && to) {
        TkrEntityInstance *parent = junction->Instance()->ParentEntity();
        if (parent && RefuseCycle(this, parent, to->Instance()))
            return nullptr;
        junction->AddChildEntity(to);
        made = junction;
    } else {
        return nullptr;
    }
    // Placing the new figures recorded steps no one can undo sensibly; the
    // size the target then takes for its new key rows records none.
    ClearUndo();
    if (gOption.AutoResize) {
        FUndoBuffer.Lock();
        struct Unlock
        {
            TkrUndoBuffer &b;
            ~Unlock() { b.UnLock(); }
        } unlock{FUndoBuffer};
        Target->CalcSize();
    }
    // The new link's relationships get their constraint names and, from
    // their key columns, their show types, as after an entity edit.
    if (TkrModelInstance *m = Instance())
        ::ChangeRelationShowType(m);
    // A new link goes around the boxes between its ends, also once the
    // target took its size for its new key rows.
    if (auto *line = dynamic_cast<TkrLineObject *>(made))
        ClearLink(this, line);
    if (announce)
        ChildCreated(announce);
    return made;
}

TkrDrawObject *TkrModelView::CreateShapeFromDrag(TkrModelViewMode mode, QPoint P1, QPoint P2)
{
    TkrDrawObject *made = nullptr;
    if (mode == mmShapeLine) {
        if (P1 == P2)
            P2 = QPoint(P1.x() + 6, P2.y());
        auto *line = new TkrShapeLine(this);
        TkrConnectLine &l = line->Line();
        l.SetZoom(FZoom);
        auto unit = [this](int c, bool x) {
            if (FAjustGrid)
                c = x ? RoundToGridX(c, FZoom) : RoundToGridY(c, FZoom);
            return int(KrRound(std::clamp(c, 0, kPageSize) / double(FZoom)));
        };
        const QPoint a(unit(P1.x(), true), unit(P1.y(), false));
        const QPoint b(unit(P2.x(), true), unit(P2.y(), false));
        l.StoreGeometry(l.ParentAnchor(), l.ChildAnchor(), {a, b}, true);
        line->CalcRect();
        made = line;
    } else {
        const TkrShapeType type = mode == mmShapeRoundRect ? stRoundRect
                                  : mode == mmShapeEllipse ? stEllipse
                                  : mode == mmShapeText    ? stText
                                                           : stRectangle;
        const int left = std::min(P1.x(), P2.x()), top = std::min(P1.y(), P2.y());
        const int w = std::max(std::abs(P2.x() - P1.x()), 24), h = std::max(std::abs(P2.y() - P1.y()), 24);
        TkrModelInstance *m = Instance();
        auto *shape = new TkrShape(this, m ? m->MaxID() : 1);
        shape->SetShapeType(type);
        shape->SetBoundsRect(Bounds(left, top, w, h));
        made = shape;
    }
    SetSelectItem(made);
    ClearUndo();
    return made;
}
