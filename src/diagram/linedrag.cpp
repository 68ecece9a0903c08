/*
 * Moves one end or one segment of a connecting line after the pointer, which comes in pixels while
 * the line's positions are in model units. DragLinePoint chooses by state and handle: a segment
 * shifts sideways, an end on a box slides along its side or changes sides, and an end without a
 * box follows the pointer within the page. The page is only read, for its zoom and grid.
 */
#include "diagram/linedrag.h"

#include <algorithm>
#include <cstdlib>

#include "common/krutils.h"
#include "diagram/connectline.h"
#include "diagram/drawobject.h"

namespace {

// A pixel coordinate, snapped when the page snaps, in model units.
int ModelX(const TkrModelView *page, int X)
{
    const double z = page->Zoom();
    // Snapping works on pixels at the current zoom, so it precedes the division. Without snapping,
    // X = 150 at zoom 1.5 gives 100.
    return int(KrRound((page->AjustGrid() ? page->RoundToGridX(X, z) : X) / z));
}

int ModelY(const TkrModelView *page, int Y)
{
    const double z = page->Zoom();
    return int(KrRound((page->AjustGrid() ? page->RoundToGridY(Y, z) : Y) / z));
}

// One end on its box: the side changes when the pointer is further beyond a
// neighbouring side than beyond the end's own; else the end slides along it.
void DragBoxEnd(const TkrModelView *page, TkrConnectLine &line, bool parent, int X, int Y)
{
    const TkrRectObject *box = parent ? line.ParentItem() : line.ChildItem();
    const TRect &r = box->BoundsRect();
    // Pixels by which the pointer lies beyond each side, negative on the inner side. For a box
    // from (100, 100) to (200, 150) and the pointer at (230, 90), a is 10 and d is 30, so an end
    // on the top moves to the right side. A tie keeps the side.
    const int a = r.Top - Y, b = r.Left - X, c = Y - r.Bottom, d = X - r.Right;
    const TAnchorKind anchor = parent ? line.ParentAnchor() : line.ChildAnchor();
    auto setAnchor = [&](TAnchorKind k) { parent ? line.SetParentAnchor(k) : line.SetChildAnchor(k); };
    const QPoint pos = parent ? line.ParentPos() : line.ChildPos();
    auto setPos = [&](QPoint p) { parent ? line.SetParentPos(p) : line.SetChildPos(p); };
    if (anchor == akTop || anchor == akBottom) {
        if ((b > a && anchor == akTop) || (b > c && anchor == akBottom))
            setAnchor(akLeft);
        else if ((d > a && anchor == akTop) || (d > c && anchor == akBottom))
            setAnchor(akRight);
        else
            setPos({ModelX(page, X), pos.y()});
    } else {
        if ((a > b && anchor == akLeft) || (a > d && anchor == akRight))
            setAnchor(akTop);
        else if ((c > b && anchor == akLeft) || (c > d && anchor == akRight))
            setAnchor(akBottom);
        else
            setPos({pos.x(), ModelY(page, Y)});
    }
}

void DragFreeEnd(const TkrModelView *page, TkrConnectLine &line, bool parent, bool shift, int X, int Y)
{
    const QPoint other = parent ? line.ChildPos() : line.ParentPos();
    QPoint p(ModelX(page, X), ModelY(page, Y));
    if (shift) {
        const double z = page->Zoom();
        const int rx = int(KrRound(X / z)), ry = int(KrRound(Y / z));
        // The longer distance sets the direction: from (100, 100) to (180, 130), 30 < 80 makes the
        // line level at y = 100. Equal distances make it upright.
        if (std::abs(other.y() - ry) < std::abs(other.x() - rx))
            p.setY(other.y());
        else
            p.setX(other.x());
    }
    p = {std::clamp(p.x(), 0, kPageSize), std::clamp(p.y(), 0, kPageSize)};
    parent ? line.SetParentPos(p) : line.SetChildPos(p);
}

void DragSegment(const TkrModelView *page, TkrConnectLine &line, int n, int X, int Y)
{
    TPointList &pts = line.OrgPoints();
    if (n < 0 || n + 1 >= pts.size())
        return; // no segment under the pointer: nothing to address
    const TkrRectObject *limit = nullptr;
    // With four points, segment 0 stays within the parent box, segment 2 within the child box, and
    // segment 1 is free. A lone segment takes the parent's limit.
    if (n == 0)
        limit = line.ParentItem();
    else if (n >= pts.size() - 2)
        limit = line.ChildItem();
    QPoint &p1 = pts[n];
    QPoint &p2 = pts[n + 1];
    if (p1.x() == p2.x()) {
        int x = ModelX(page, X);
        // std::max keeps the upper bound from falling below the lower, which std::clamp requires.
        if (limit)
            x = std::clamp(x, limit->OrgLeft(), std::max(limit->OrgLeft(), limit->OrgRight()));
        p1.setX(x);
        p2.setX(x);
    } else {
        int y = ModelY(page, Y);
        if (limit)
            y = std::clamp(y, limit->OrgTop(), std::max(limit->OrgTop(), limit->OrgBottom()));
        p1.setY(y);
        p2.setY(y);
    }
    // The points were changed through references rather than a setter, so the zoomed ones must be
    // worked out again.
    line.ZoomPointsAgain();
}

} // namespace

void DragLinePoint(const TkrModelView *page, TkrConnectLine &line, TkrModelViewState state, int handle,
                   bool shift, int X, int Y)
{
    if (state == msRelationSizingL) {
        DragSegment(page, line, handle, X, Y);
        return;
    }
    if (state != msRelationSizingC || (handle != 0 && handle != 2))
        return;
    const bool parent = handle == 0;
    if (parent ? line.ParentItem() : line.ChildItem())
        DragBoxEnd(page, line, parent, X, Y);
    else
        DragFreeEnd(page, line, parent, shift, X, Y);
}
