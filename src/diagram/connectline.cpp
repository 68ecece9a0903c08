/*
 * Routes the links between boxes and makes them paintable and clickable. CalcConnect drives a full
 * pass: it chooses the sides, places both ends, alone or spread among the other lines on a side,
 * and holds routing back until its scope ends. A changed end leads to CalcPoints, which adapts the
 * stored polyline or has RefreshPoints build a new one from the ends alone. The model-unit
 * polyline is the source; the pixel polyline and the line's rectangle are derived from it and must
 * be computed after it.
 */
#include "diagram/connectline.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "common/kroption.h"
#include "diagram/modelview.h"
#include "model/modelinstance.h"

namespace {

// Zero is a sign of its own, so in CalcPoints an end that lands exactly level with its
// neighbouring bend counts as having changed sides.
int LineSign(int v)
{
    return (v > 0) - (v < 0);
}

bool IsLeftOrRight(TAnchorKind a)
{
    return a == akLeft || a == akRight;
}

// Sides that face each other across the gap between two boxes.
bool FacingHorizontally(TAnchorKind p, TAnchorKind c)
{
    return (p == akLeft && c == akRight) || (p == akRight && c == akLeft);
}

bool FacingVertically(TAnchorKind p, TAnchorKind c)
{
    return (p == akTop && c == akBottom) || (p == akBottom && c == akTop);
}

// Within 3 units of each other.
bool Near(int a, int b)
{
    return a > b - 4 && a < b + 4;
}

QPoint ClampInto(QPoint p, const TRect &r)
{
    // The min and max are needed because std::clamp is undefined when the low bound exceeds the
    // high one, as with a rectangle whose edges are swapped. Both edges belong to the range, so an
    // end at r.Right stays there.
    return {std::clamp(p.x(), std::min(r.Left, r.Right), std::max(r.Left, r.Right)),
            std::clamp(p.y(), std::min(r.Top, r.Bottom), std::max(r.Top, r.Bottom))};
}

// Where an end at coordinate q along a side lies. A parent end sits on the
// outer edge of the box (one unit out on the left and top, where the clamp
// pulls it back), a child end on the inner edge.
QPoint EndOnSide(const TRect &r, TAnchorKind side, int q, bool parentEnd)
{
    // For a box with Left 10 and Right 110, a parent end gets x 9 or 110 and a child end x 10 or
    // 109. ClampInto later turns the 9 into 10 and leaves the 110.
    const int in = parentEnd ? 0 : 1;
    switch (side) {
    case akLeft:
        return {r.Left - 1 + in, q};
    case akTop:
        return {q, r.Top - 1 + in};
    case akRight:
        return {r.Right - in, q};
    case akBottom:
        return {q, r.Bottom - in};
    }
    return {};
}

// The middle of a side.
int SideMiddle(const TRect &r, TAnchorKind side)
{
    return IsLeftOrRight(side) ? (r.Top + r.Bottom) / 2 : (r.Left + r.Right) / 2;
}

// The bounding box of a segment grown by 3 pixels holds the point.
bool NearSegment(QPoint a, QPoint b, int x, int y)
{
    // Around a horizontal or vertical segment this is a strip 7 pixels wide. A slanted segment
    // would accept its whole bounding rectangle, so HitTest measures two-point lines by distance
    // instead.
    return std::min(a.x(), b.x()) - 3 <= x && x <= std::max(a.x(), b.x()) + 3 &&
           std::min(a.y(), b.y()) - 3 <= y && y <= std::max(a.y(), b.y()) + 3;
}

} // namespace

// --- TkrConnectLine ---

TkrConnectLine::TkrConnectLine(TkrModelView *AOwnerView)
    : FOwnerView(AOwnerView)
{
}

bool TkrConnectLine::SameGeometry(const TkrConnectLine &Other) const
{
    // Zoom, pixel points and the FSave fields are left out, so the same link held at two zoom
    // levels compares equal.
    return FParentItem == Other.FParentItem && FChildItem == Other.FChildItem &&
           FParentAnchor == Other.FParentAnchor && FChildAnchor == Other.FChildAnchor &&
           FParentPos == Other.FParentPos && FChildPos == Other.FChildPos && FOrgPoints == Other.FOrgPoints;
}

void TkrConnectLine::Assign(const TkrConnectLine &Source)
{
    // The fields are written directly because the setters would clear the polyline, move an end to
    // the middle of its side or route again.
    FParentItem = Source.FParentItem;
    FChildItem = Source.FChildItem;
    FParentAnchor = Source.FParentAnchor;
    FChildAnchor = Source.FChildAnchor;
    FChildPos = Source.FChildPos;
    FParentPos = Source.FParentPos;
    FOrgPoints = Source.FOrgPoints;
    FPoints = Source.FPoints;
    FZoom = Source.FZoom;
    // With the last-calculation fields copied too, CalcPoints sees a pending change in the copy
    // exactly when the source has one.
    FSaveParentAnchor = Source.FSaveParentAnchor;
    FSaveChildAnchor = Source.FSaveChildAnchor;
    FSaveChildPos = Source.FSaveChildPos;
    FSaveParentPos = Source.FSaveParentPos;
}

void TkrConnectLine::SetParentItem(TkrRectObject *value)
{
    if (FParentItem == value)
        return;
    FParentItem = value;
    // The old route belongs to the old box. An empty list makes CalcConnect choose the sides again
    // and keeps CalcPoints from adapting the polyline; nothing is routed here, so the pixel points
    // stay as they were until then.
    FOrgPoints.clear();
}

void TkrConnectLine::SetChildItem(TkrRectObject *value)
{
    if (FChildItem == value)
        return;
    FChildItem = value;
    FOrgPoints.clear();
}

void TkrConnectLine::SetParentAnchor(TAnchorKind value)
{
    // Choosing the side already held must not disturb the end: only a real change of side moves it
    // to the middle.
    if (FParentAnchor == value)
        return;
    FParentAnchor = value;
    if (FParentItem) {
        const TRect &r = FParentItem->OrgRect();
        // Written straight to the field, without the snapping and clamping of SetParentPos, so
        // that the line is routed once, below.
        FParentPos = EndOnSide(r, value, SideMiddle(r, value), true);
    }
    CalcPoints();
}

void TkrConnectLine::SetChildAnchor(TAnchorKind value)
{
    if (FChildAnchor == value)
        return;
    FChildAnchor = value;
    if (FChildItem) {
        const TRect &r = FChildItem->OrgRect();
        FChildPos = EndOnSide(r, value, SideMiddle(r, value), false);
    }
    CalcPoints();
}

void TkrConnectLine::SetParentPos(QPoint P)
{
    if (P == FParentPos)
        return;
    // Levels out a small step between facing sides: with the child end at y 100, a parent end set
    // to y 102 becomes 100 and the route runs straight.
    if (FacingHorizontally(FParentAnchor, FChildAnchor) && Near(P.y(), FChildPos.y()))
        P.setY(FChildPos.y());
    if (FacingVertically(FParentAnchor, FChildAnchor) && Near(P.x(), FChildPos.x()))
        P.setX(FChildPos.x());
    // Clamping comes after the snap so that the box has the last word: if it starts at y 101, the
    // snapped 100 goes back to 101.
    if (FParentItem)
        P = ClampInto(P, FParentItem->OrgRect());
    FParentPos = P;
    CalcPoints();
}

void TkrConnectLine::SetChildPos(QPoint P)
{
    if (P == FChildPos)
        return;
    // Here the child end gives way to the parent end, so the end set last is the one that takes
    // over the other's coordinate.
    if (FacingHorizontally(FParentAnchor, FChildAnchor) && Near(P.y(), FParentPos.y()))
        P.setY(FParentPos.y());
    if (FacingVertically(FParentAnchor, FChildAnchor) && Near(P.x(), FParentPos.x()))
        P.setX(FParentPos.x());
    if (FChildItem)
        P = ClampInto(P, FChildItem->OrgRect());
    FChildPos = P;
    CalcPoints();
}

void TkrConnectLine::SetZoom(double value)
{
    if (FZoom == value)
        return;
    FZoom = value;
    // Only the pixel polyline depends on the zoom, so a change of zoom never routes and the bends
    // survive it.
    FPoints = ZoomPoints(FOrgPoints, FZoom);
}

void TkrConnectLine::StoreGeometry(TAnchorKind pa, TAnchorKind ca, const TPointList &points, bool takeEnds)
{
    FParentAnchor = pa;
    FChildAnchor = ca;
    FOrgPoints = points;
    // The first and last point of an empty list do not exist, so the ends then keep their values
    // even with takeEnds.
    if (takeEnds && !points.isEmpty()) {
        FParentPos = points.first();
        FChildPos = points.last();
    }
    FPoints = ZoomPoints(FOrgPoints, FZoom);
    // As calculated: the next change of an end adapts this polyline.
    FSaveParentAnchor = FParentAnchor;
    FSaveChildAnchor = FChildAnchor;
    FSaveParentPos = FParentPos;
    FSaveChildPos = FChildPos;
}

void TkrConnectLine::EndUpdate()
{
    // An EndUpdate without its BeginUpdate is ignored; a negative count would upset the next pair.
    // Pairs may nest, and only the outermost one calculates, so several setter calls cost one
    // routing.
    if (FUpdateCount <= 0)
        return;
    if (--FUpdateCount == 0)
        CalcPoints();
}

void TkrConnectLine::RefreshPoints()
{
    const bool snap = FOwnerView && FOwnerView->AjustGrid();
    // A leg is at least 24 units long and at least one grid step when snapping: a grid of 40 gives
    // legs of 40, a grid of 10 still gives 24.
    const int LX = snap ? std::max(24, FOwnerView->GridSizeX()) : 24;
    const int LY = snap ? std::max(24, FOwnerView->GridSizeY()) : 24;
    auto snapX = [&](int c) { return snap ? FOwnerView->RoundToGridX(c, 1.0) : c; };
    auto snapY = [&](int c) { return snap ? FOwnerView->RoundToGridY(c, 1.0) : c; };
    const QPoint P = FParentPos;
    const QPoint C = FChildPos;
    const TAnchorKind pa = FParentAnchor;
    const TAnchorKind ca = FChildAnchor;

    FOrgPoints.clear();
    // Without a box at both ends there are no sides to leave from, so the route is a plain
    // straight line.
    if (!FParentItem || !FChildItem) {
        FOrgPoints = {P, C};
        return;
    }
    if (pa == ca) {
        // A bracket outside both ends.
        switch (pa) {
        case akLeft: {
            // With ends at x 100 and 80 and a leg of 24 the bracket stands at x 56 before
            // snapping, one leg outside the outermost end. The other three sides work alike.
            const int x = snapX(std::min(P.x(), C.x()) - LX);
            FOrgPoints = {P, {x, P.y()}, {x, C.y()}, C};
            break;
        }
        case akRight: {
            const int x = snapX(std::max(P.x(), C.x()) + LX);
            FOrgPoints = {P, {x, P.y()}, {x, C.y()}, C};
            break;
        }
        case akTop: {
            const int y = snapY(std::min(P.y(), C.y()) - LY);
            FOrgPoints = {P, {P.x(), y}, {C.x(), y}, C};
            break;
        }
        case akBottom: {
            const int y = snapY(std::max(P.y(), C.y()) + LY);
            FOrgPoints = {P, {P.x(), y}, {C.x(), y}, C};
            break;
        }
        }
        return;
    }
    // True when the other end lies at least one leg further out in the direction this side faces,
    // so the line can leave outward without turning back. For facing sides both tests are the same
    // condition, so parentRoom alone decides there.
    auto parentRoom = [&]() {
        switch (pa) {
        case akLeft:
            return P.x() - LX >= C.x();
        case akRight:
            return P.x() + LX <= C.x();
        case akTop:
            return P.y() - LY >= C.y();
        case akBottom:
            return P.y() + LY <= C.y();
        }
        return false;
    };
    auto childRoom = [&]() {
        switch (ca) {
        case akLeft:
            return C.x() - LX >= P.x();
        case akRight:
            return C.x() + LX <= P.x();
        case akTop:
            return C.y() - LY >= P.y();
        case akBottom:
            return C.y() + LY <= P.y();
        }
        return false;
    };
    // An end moved outward from its side by one leg, the moved coordinate snapped.
    auto leg = [&](QPoint q, TAnchorKind a) -> QPoint {
        switch (a) {
        case akLeft:
            return {snapX(q.x() - LX), q.y()};
        case akRight:
            return {snapX(q.x() + LX), q.y()};
        case akTop:
            return {q.x(), snapY(q.y() - LY)};
        case akBottom:
            return {q.x(), snapY(q.y() + LY)};
        }
        return q;
    };
    const bool parentSideways = IsLeftOrRight(pa);
    if (FacingHorizontally(pa, ca) || FacingVertically(pa, ca)) {
        if (parentRoom()) {
            if (parentSideways) {
                // Bends halfway across the gap: from (100,50) to (200,90) the route turns at
                // (150,50) and (150,90). Ends that are level still give four points, so each end
                // has a bend of its own.
                const int m = snapX((P.x() + C.x()) / 2);
                FOrgPoints = {P, {m, P.y()}, {m, C.y()}, C};
            } else {
                const int m = snapY((P.y() + C.y()) / 2);
                FOrgPoints = {P, {P.x(), m}, {C.x(), m}, C};
            }
        } else {
            // No room between the sides, so the line leaves both outward and doubles back between
            // the ends. A parent end (200,50) on the right and a child end (100,90) on the left,
            // with legs of 24, give (224,50), (224,70), (76,70) and (76,90) as bends.
            const QPoint L1 = leg(P, pa);
            const QPoint L2 = leg(C, ca);
            if (parentSideways) {
                const int m = snapY((P.y() + C.y()) / 2);
                FOrgPoints = {P, L1, {L1.x(), m}, {L2.x(), m}, L2, C};
            } else {
                const int m = snapX((P.x() + C.x()) / 2);
                FOrgPoints = {P, L1, {m, L1.y()}, {m, L2.y()}, L2, C};
            }
        }
        return;
    }
    // Perpendicular sides.
    if (parentRoom() && childRoom()) {
        // One corner is enough: a right side at (100,50) and a top side at (200,120) meet at
        // (200,50). This single bend is next to both ends, and in CalcPoints each end changes only
        // its own coordinate of it.
        const QPoint K = parentSideways ? QPoint(C.x(), P.y()) : QPoint(P.x(), C.y());
        FOrgPoints = {P, K, C};
        return;
    }
    const QPoint L1 = leg(P, pa);
    const QPoint L2 = leg(C, ca);
    // The corner takes one coordinate from each leg's tip, so both runs that join the legs stay
    // horizontal or vertical.
    const QPoint K = parentSideways ? QPoint(L1.x(), L2.y()) : QPoint(L2.x(), L1.y());
    FOrgPoints = {P, L1, K, L2, C};
}

void TkrConnectLine::CalcPoints()
{
    if (FUpdateCount > 0)
        return;
    // Compares with the ends of the last calculation. If nothing differs, the polyline is left
    // alone, including bends edited through OrgPoints.
    if (FParentAnchor == FSaveParentAnchor && FChildAnchor == FSaveChildAnchor &&
        FParentPos == FSaveParentPos && FChildPos == FSaveChildPos)
        return;
    // The lambda lets each fallback return early and still reach the lines after it, which must
    // run for a fresh route as well as for an adapted one.
    [this]() {
        // The size test protects the indexes 1 and n - 2 used below. After a change of side the
        // old first or last segment would leave the box in the wrong direction, so it cannot be
        // adapted.
        if (gOption.AjustLine || !FParentItem || !FChildItem || FOrgPoints.size() < 2 ||
            FParentAnchor != FSaveParentAnchor || FChildAnchor != FSaveChildAnchor) {
            RefreshPoints();
            return;
        }
        // Keep the user's bends while each end slides along its side and does
        // not pass the bend next to it.
        TPointList &Q = FOrgPoints;
        const qsizetype n = Q.size();
        const QPoint P = FParentPos;
        const QPoint C = FChildPos;
        if (P != FSaveParentPos) {
            if (!IsLeftOrRight(FParentAnchor)) {
                // The first segment is vertical here. With an end at (50,100) and a bend at
                // (50,140), moving the end to (60,100) keeps the sign at -1 and shifts the bend to
                // (60,140); moving it to y 150 turns the sign to +1 and routes afresh.
                if (LineSign(P.y() - Q[1].y()) != LineSign(Q[0].y() - Q[1].y())) {
                    RefreshPoints();
                    return;
                }
                Q[0] = P;
                Q[1].setX(P.x());
            } else {
                if (LineSign(P.x() - Q[1].x()) != LineSign(Q[0].x() - Q[1].x())) {
                    RefreshPoints();
                    return;
                }
                Q[0] = P;
                Q[1].setY(P.y());
            }
        }
        if (C != FSaveChildPos) {
            if (!IsLeftOrRight(FChildAnchor)) {
                // The same test from the other end of the list. Q may already hold the parent's
                // change, which does no harm on a fallback because RefreshPoints rebuilds the list
                // from the ends.
                if (LineSign(C.y() - Q[n - 2].y()) != LineSign(Q[n - 1].y() - Q[n - 2].y())) {
                    RefreshPoints();
                    return;
                }
                Q[n - 1] = C;
                Q[n - 2].setX(C.x());
            } else {
                if (LineSign(C.x() - Q[n - 2].x()) != LineSign(Q[n - 1].x() - Q[n - 2].x())) {
                    RefreshPoints();
                    return;
                }
                Q[n - 1] = C;
                Q[n - 2].setY(C.y());
            }
        }
        for (qsizetype i = 0; i + 1 < n; ++i) {
            // The whole polyline is checked, not just the moved parts, so a short run between two
            // inner bends also leads to a fresh route.
            if (ApproxLength(Q[i + 1].x() - Q[i].x(), Q[i + 1].y() - Q[i].y()) < 24) {
                RefreshPoints();
                return;
            }
        }
    }();
    // Both branches meet here. The saved ends become the baseline for the next comparison, so they
    // must be stored only after the polyline fits them.
    FPoints = ZoomPoints(FOrgPoints, FZoom);
    FSaveParentAnchor = FParentAnchor;
    FSaveChildAnchor = FChildAnchor;
    FSaveParentPos = FParentPos;
    FSaveChildPos = FChildPos;
}

// --- TkrLineObject ---

TkrLineObject::TkrLineObject(TkrModelView *AOwner, TkrRectObject *AParentItem, TkrRectObject *AChildItem)
    : TkrDrawObject(AOwner)
    , FLine(AOwner)
{
    // Zoom and boxes are set before routing, which needs them. A link from a box to itself is
    // added to that box twice, once for each end.
    FOwnerView->AddLItem(this);
    FLine.SetZoom(FOwnerView->Zoom());
    FLine.SetParentItem(AParentItem);
    FLine.SetChildItem(AChildItem);
    if (AParentItem)
        AParentItem->AddConnect(this);
    if (AChildItem)
        AChildItem->AddConnect(this);
    const TkrModelInstance *model = FOwnerView->Instance();
    // CalcConnect calls virtual methods, but during construction these resolve to the versions of
    // this class, not to overrides in a derived one.
    if (!model || !model->Updating())
        CalcConnect();
}

TkrLineObject::~TkrLineObject()
{
    // Both boxes are called here, so a box must outlive its lines or be taken out of them first.
    // One RemoveConnect for each end matches the constructor's calls.
    if (TkrRectObject *p = FLine.ParentItem())
        p->RemoveConnect(this);
    if (TkrRectObject *c = FLine.ChildItem())
        c->RemoveConnect(this);
    FOwnerView->RemoveLItem(this);
}

TkrDrawObjectIntf *TkrLineObject::GetChildItem() const
{
    return FLine.ChildItem();
}

void TkrLineObject::ChangedRect()
{
    if (FOwnerView->SelectItem() == this)
        FOwnerView->SetGrabPos();
    Invalidate();
}

void TkrLineObject::CalcRect()
{
    TRect R = GetPolyLineRect(FLine.OrgPoints());
    if (FLine.OrgPoints().isEmpty()) {
        // No route yet: an empty area at the parent end, not the inverted
        // rectangle of no points, whose margins would overflow.
        const QPoint p = FLine.ParentPos();
        R = {p.x(), p.y(), p.x(), p.y()};
    }
    // Margins are added in model units and scaled with the rest. With a grid of 8 they are 10 to
    // the left and 20 to the right, so x from 100 to 200 becomes 90 to 220. Draw clips to this
    // rectangle and HitTest rejects points outside it.
    const int mx = std::max(FOwnerView->GridSizeX(), 10);
    const int my = std::max(FOwnerView->GridSizeY(), 10);
    const TRect org{R.Left - mx, R.Top - my, R.Right + 2 * mx, R.Bottom + 2 * my};
    SetBoundsRect(ZoomRect(org, FOwnerView->Zoom()));
}

void TkrLineObject::CalcAnchor()
{
    TkrRectObject *parent = FLine.ParentItem();
    TkrRectObject *child = FLine.ChildItem();
    if (!parent || !child)
        return;
    // A link from a box to itself has no line between centres to follow, so it gets two adjoining
    // sides and runs around the corner.
    if (parent == child) {
        FLine.SetParentAnchor(akRight);
        FLine.SetChildAnchor(akBottom);
        return;
    }
    const TRect &a = parent->OrgRect();
    const TRect &b = child->OrgRect();
    const int l = std::max(a.Left, b.Left);
    const int r = std::min(a.Right, b.Right);
    const int t = std::max(a.Top, b.Top);
    const int btm = std::min(a.Bottom, b.Bottom);
    // Overlapping boxes get the same side at both ends, which RefreshPoints routes as a bracket.
    // An overlap 60 wide and 20 high gives the right side; a tie gives the bottom. Boxes that
    // merely touch are not caught here.
    if (l < r && t < btm) {
        const TAnchorKind side = (r - l) > (btm - t) ? akRight : akBottom;
        FLine.SetParentAnchor(side);
        FLine.SetChildAnchor(side);
        return;
    }
    const QPoint pc(parent->OrgCenterX(), parent->OrgCenterY());
    const QPoint cc(child->OrgCenterX(), child->OrgCenterY());
    // The first side, in the order left, top, right, bottom, that the line
    // between the centres crosses; none keeps the side.
    auto crossedSide = [&](const TRect &box, TAnchorKind &side) {
        const QPoint lt(box.Left, box.Top), rt(box.Right, box.Top), lb(box.Left, box.Bottom),
            rb(box.Right, box.Bottom);
        if (SegmentsCross(pc, cc, lt, lb))
            side = akLeft;
        else if (SegmentsCross(pc, cc, lt, rt))
            side = akTop;
        else if (SegmentsCross(pc, cc, rt, rb))
            side = akRight;
        else if (SegmentsCross(pc, cc, lb, rb))
            side = akBottom;
        else
            return false;
        return true;
    };
    // The initial value is never used: side is read only after crossedSide has reported a hit and
    // set it.
    TAnchorKind side = akLeft;
    if (crossedSide(a, side))
        FLine.SetParentAnchor(side);
    if (crossedSide(b, side))
        FLine.SetChildAnchor(side);
}

void TkrLineObject::CalcConnect()
{
    FLine.BeginUpdate();
    // The destructor runs on every return path. EndUpdate must come first because it may route the
    // line, and CalcRect measures the result.
    struct Finish
    {
        TkrLineObject *self;
        ~Finish()
        {
            self->FLine.EndUpdate();
            self->CalcRect();
        }
    } finish{this};

    TkrRectObject *parent = FLine.ParentItem();
    TkrRectObject *child = FLine.ChildItem();
    if (!parent || !child)
        return;
    // An existing polyline keeps its sides unless AjustAnchor is set, so sides that were chosen or
    // loaded earlier survive a recalculation.
    if (gOption.AjustAnchor || FLine.OrgPoints().isEmpty())
        CalcAnchor();
    const TAnchorKind pa = FLine.ParentAnchor();
    const TAnchorKind ca = FLine.ChildAnchor();

    // Another line on the same side: spread them.
    bool shared = false;
    for (TkrLineObject *l : parent->Connects())
        if (l != this && l->FLine.ParentAnchor() == pa)
            shared = true;
    for (TkrLineObject *l : child->Connects())
        if (l != this && l->FLine.ChildAnchor() == ca)
            shared = true;
    if (shared) {
        // This also moves the ends of the other lines on these sides; they route themselves
        // through their setters, while this line waits for Finish.
        ArrangeConnects(parent, pa);
        ArrangeConnects(child, ca);
        return;
    }
    const QPoint P = FLine.ParentPos();
    const QPoint C = FLine.ChildPos();
    const TRect &a = parent->OrgRect();
    const TRect &b = child->OrgRect();
    // A line alone on facing sides, with the child beyond the parent's side, can run straight
    // through the middle of the range both boxes share. Boxes from y 0 to 100 and from 40 to 160
    // share 40 to 100, so both ends go to y 70. Without a shared range the code falls through to
    // ArrangeConnects.
    if ((pa == akLeft && ca == akRight && P.x() >= C.x()) ||
        (pa == akRight && ca == akLeft && P.x() <= C.x())) {
        const int t = std::max(a.Top, b.Top);
        const int btm = std::min(a.Bottom, b.Bottom);
        if (t <= btm) {
            const int y = t + (btm - t) / 2;
            if (pa == akLeft) {
                FLine.SetParentPos({a.Left, y});
                FLine.SetChildPos({b.Right - 1, y});
            } else {
                FLine.SetParentPos({a.Right - 1, y});
                FLine.SetChildPos({b.Left, y});
            }
            return;
        }
    }
    if ((pa == akTop && ca == akBottom && P.y() >= C.y()) ||
        (pa == akBottom && ca == akTop && P.y() <= C.y())) {
        const int l = std::max(a.Left, b.Left);
        const int r = std::min(a.Right, b.Right);
        if (l <= r) {
            const int x = l + (r - l) / 2;
            if (pa == akTop) {
                FLine.SetParentPos({x, a.Top});
                FLine.SetChildPos({x, b.Bottom - 1});
            } else {
                FLine.SetParentPos({x, a.Bottom - 1});
                FLine.SetChildPos({x, b.Top});
            }
            return;
        }
    }
    ArrangeConnects(parent, pa);
    ArrangeConnects(child, ca);
}

namespace {

struct ArrangeEntry
{
    TkrLineObject *line;
    // The centre of the box at the other end, measured along the side, so that lines leave in the
    // order of their targets.
    int key;
    bool operator==(const ArrangeEntry &) const = default;
};

// An exchange sort, whose order of equal keys the stored diagrams show. With
// distinct keys any sort gives that order, in n log n.
void ExchangeSort(std::vector<ArrangeEntry> &lines)
{
    std::vector<ArrangeEntry> sorted = lines;
    std::sort(sorted.begin(), sorted.end(),
              [](const ArrangeEntry &a, const ArrangeEntry &b) { return a.key < b.key; });
    // After sorting, equal keys are neighbours, so one pass finds them.
    if (std::adjacent_find(sorted.begin(), sorted.end(), [](const ArrangeEntry &a, const ArrangeEntry &b) {
            return a.key == b.key;
        }) == sorted.end()) {
        lines = std::move(sorted);
        return;
    }
    // Equal keys may change places: 2a, 2b, 1 becomes 1, 2b, 2a, where a stable sort would give 1,
    // 2a, 2b. Replacing these loops would therefore move lines in existing diagrams.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        for (size_t j = i + 1; j < lines.size(); ++j)
            if (lines[j].key < lines[i].key)
                std::swap(lines[i], lines[j]);
}

// The sorted order of the last sides arranged. Routing the lines of a box
// arranges each of its sides once per line, with the same lines and keys
// every time; the order is a function of that sequence alone.
struct ArrangeMemo
{
    std::vector<ArrangeEntry> input, output;
};
// A ring of 16 results in which the oldest is overwritten. The line pointers kept here may outlive
// their lines; they are only compared, and a hit returns just the lines passed in. There is no
// lock, so arranging must stay on one thread.
std::array<ArrangeMemo, 16> gArrangeMemo;
size_t gArrangeMemoNext = 0;

void SortForArrange(std::vector<ArrangeEntry> &lines)
{
    // Short lists are cheap to sort. The limit also keeps unused entries, whose input is empty,
    // from ever matching.
    if (lines.size() < 8) {
        ExchangeSort(lines);
        return;
    }
    for (const ArrangeMemo &m : gArrangeMemo) {
        if (m.input == lines) {
            lines = m.output;
            return;
        }
    }
    ArrangeMemo &m = gArrangeMemo[gArrangeMemoNext];
    gArrangeMemoNext = (gArrangeMemoNext + 1) % gArrangeMemo.size();
    // The input is stored before the sort, which reorders lines in place.
    m.input = lines;
    ExchangeSort(lines);
    m.output = lines;
}

} // namespace

void TkrLineObject::ArrangeConnects(TkrRectObject *Box, TAnchorKind Side)
{
    const bool horizontalSide = Side == akTop || Side == akBottom;
    std::vector<ArrangeEntry> lines;
    for (TkrLineObject *l : Box->Connects()) {
        const bool asParent = l->ParentItem() == Box && l->FLine.ParentAnchor() == Side;
        const bool asChild = l->ChildItem() == Box && l->FLine.ChildAnchor() == Side;
        if (!asParent && !asChild)
            continue;
        // Only a link from the box to itself stands in the list twice.
        if (l->ParentItem() == l->ChildItem() &&
            std::any_of(lines.begin(), lines.end(), [l](const ArrangeEntry &e) { return e.line == l; }))
            continue;
        const TkrRectObject *other = asParent ? l->ChildItem() : l->ParentItem();
        lines.push_back({l, horizontalSide ? other->OrgCenterX() : other->OrgCenterY()});
    }
    SortForArrange(lines);

    const TRect &r = Box->OrgRect();
    const int n = int(lines.size());
    // Three lines on a side 100 long get a step of 25 and stand at 25, 50 and 75 from its start.
    // The division drops the remainder, which widens the last gap. With no lines the divisor is
    // still 1 and the loop does not run.
    const int s = (horizontalSide ? r.Width() : r.Height()) / (n + 1);
    const int start = horizontalSide ? r.Left : r.Top;
    for (int k = 0; k < n; ++k) {
        TkrLineObject *l = lines[size_t(k)].line;
        const int q = start + s * (k + 1);
        // Both roles are tested, so a link from the box to itself with both ends on this side gets
        // both placed, at the same q.
        if (l->ParentItem() == Box && l->FLine.ParentAnchor() == Side)
            l->FLine.SetParentPos(EndOnSide(r, Side, q, true));
        if (l->ChildItem() == Box && l->FLine.ChildAnchor() == Side)
            l->FLine.SetChildPos(EndOnSide(r, Side, q, false));
    }
    // For a line still inside BeginUpdate this measures the old route; CalcConnect measures it
    // again after EndUpdate.
    for (const ArrangeEntry &e : lines)
        e.line->CalcRect();
}

bool TkrLineObject::HitTest(int X, int Y) const
{
    if (!FVisible || !PtInRectIncl(FRect, X, Y))
        return false;
    const TPointList &pts = FLine.Points();
    if (pts.size() < 2)
        return false;
    if (pts.size() == 2) {
        // The cross product divided by the length is the distance from the line, so this accepts
        // less than 2 pixels without dividing. The 64-bit type keeps the products from
        // overflowing. The line is unbounded here; the FRect test above limits it.
        const qint64 dx = qint64(pts[1].x()) - pts[0].x();
        const qint64 dy = qint64(pts[1].y()) - pts[0].y();
        const qint64 cross = (qint64(pts[0].x()) - X) * dy - (qint64(pts[0].y()) - Y) * dx;
        return std::llabs(cross) < 2 * qint64(ApproxLength(int(dx), int(dy)));
    }
    for (qsizetype i = 0; i + 1 < pts.size(); ++i)
        if (NearSegment(pts[i], pts[i + 1], X, Y))
            return true;
    return false;
}

int TkrLineObject::HitTestLine(int X, int Y) const
{
    const TPointList &pts = FLine.Points();
    // The point is not tested for a two-point line, so a caller that needs to know whether it was
    // hit asks HitTest. Near a bend, where two segments match, the earlier one wins.
    if (pts.size() == 2)
        return 0;
    for (qsizetype i = 0; i + 1 < pts.size(); ++i)
        if (NearSegment(pts[i], pts[i + 1], X, Y))
            return int(i);
    return -1;
}

void TkrLineObject::Draw(QPainter &painter)
{
    // Declared outside the try, so it outlives the handler and also ends after a failed Paint.
    const TkrPainterState outer(painter);
    try {
        painter.setClipRect(QRect(FRect.Left, FRect.Top, FRect.Width(), FRect.Height()), Qt::IntersectClip);
        {
            // The block limits inner to the Paint call; the marks below are drawn with only outer
            // in force.
            const TkrPainterState inner(painter);
            Paint(painter, 0, 0, FOwnerView->Zoom());
        }
        const TPointList &pts = FLine.Points();
        if (FOwnerView->State() == msMultiSelect && FOwnerView->IsSelected(this) && !pts.isEmpty()) {
            const QPoint marks[3] = {pts.first(), GetPolyLineCenter(pts), pts.last()};
            for (const QPoint &m : marks)
                painter.fillRect(QRect(m.x() - 3, m.y() - 3, 6, 6), ColorToQColor(clLime));
            painter.setBrush(Qt::NoBrush);
            painter.setPen(ColorToQColor(clGray));
            // The outline is 5 wide, not 6, because a one-pixel pen adds a pixel to the right and
            // bottom; it then covers the edge of the 6 by 6 fill.
            for (const QPoint &m : marks)
                painter.drawRect(QRect(m.x() - 3, m.y() - 3, 5, 5));
        }
    } catch (...) {
        // A line that cannot paint is left out; painting goes on.
    }
}
