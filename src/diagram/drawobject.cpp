/*
 * Gives diagram figures their shared geometry, colour and repaint handling, and boxes their links
 * to attached lines. SetOrgRect takes model units and SetBoundsRect takes pixels; both convert and
 * snap, then run ChangingRect, ApplyOrgRect and, from inside it, ChangedRect. For a box the first
 * hook opens an update on the page and records the old state, and the second reroutes the lines
 * and closes that update, so the two must stay paired. Repaint requests go to the page in window
 * coordinates, which are page pixels less the view's scroll offset.
 */
#include "diagram/drawobject.h"

#include <algorithm>

#include "common/kroption.h"
#include "common/krutils.h"
#include "diagram/connectline.h"
#include "diagram/modelview.h"

namespace {

Qt::BrushStyle ToQtBrushStyle(int style)
{
    switch (style) {
    case bsClear:
        return Qt::NoBrush;
    case bsHorizontal:
        return Qt::HorPattern;
    case bsVertical:
        return Qt::VerPattern;
    case bsFDiagonal:
        return Qt::FDiagPattern;
    case bsBDiagonal:
        return Qt::BDiagPattern;
    case bsCross:
        return Qt::CrossPattern;
    case bsDiagCross:
        return Qt::DiagCrossPattern;
    default:
        return Qt::SolidPattern;
    }
}

Qt::PenStyle ToQtPenStyle(int style)
{
    switch (style) {
    case 1:
        return Qt::DashLine;
    case 2:
    case 7: // a user pattern and the alternate style draw as dots
    case 8:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    case 5:
        return Qt::NoPen;
    default:
        return Qt::SolidLine; // 6, inside frame, too
    }
}

// Clamps before narrowing, because a coordinate divided by a small zoom can leave the int range:
// 2,000,000,000 / 0.1 ends as INT_MAX.
int ToPixel(double c)
{
    return int(std::clamp<qint64>(KrRound(c), INT_MIN, INT_MAX));
}

// The page zoom for conversions back to model units; a page never holds an
// invalid zoom, but a division must not depend on that.
double PageZoom(const TkrModelView *view)
{
    const double z = view->Zoom();
    return z > 0 ? z : 1.0;
}

} // namespace

QColor ColorToQColor(TColor color)
{
    // Tested before ColorToRGB, since clNone stands for no colour and must stay transparent.
    if (color == clNone)
        return QColor(Qt::transparent);
    const TColor rgb = ColorToRGB(color);
    // Red sits in the low byte: 0x0000FF gives QColor(255, 0, 0) and 0xFF0000 gives QColor(0, 0,
    // 255).
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// --- TkrDrawObject ---

TkrDrawObject::TkrDrawObject(TkrModelView *AOwner)
    : FOwnerView(AOwner)
{
    FOwnerView->SetModified();
    FOrgRect = {0, 0, 24, 24};
    FRect = ZoomRect(FOrgRect, FOwnerView->Zoom());
    FFont = FAttrFont = FFKFont = DefaultStyleFont();
    FOwnerView->ClearUndo();
}

TkrDrawObject::~TkrDrawObject()
{
    TkrModelView *view = FOwnerView;
    view->SetModified();
    const TRect old = FRect;
    // Always, also while the page goes: no selection entry or undo record may
    // outlive its figure.
    view->ForgetFigure(this);
    if (!view->Destroying() && view->HasWindow()) {
        view->InvalidateRect({old.Left - view->ViewLeft(), old.Top - view->ViewTop(),
                              old.Right - view->ViewLeft(), old.Bottom - view->ViewTop()},
                             true);
        view->ClearUndo();
    }
}

void TkrDrawObject::Invalidate()
{
    if (FOwnerView->Destroying() || !FOwnerView->HasWindow())
        return;
    // FRect is in page pixels, so a left edge at 500 with the view scrolled by 200 is repainted
    // from 300.
    const int dx = FOwnerView->ViewLeft();
    const int dy = FOwnerView->ViewTop();
    FOwnerView->InvalidateRect({FRect.Left - dx, FRect.Top - dy, FRect.Right - dx, FRect.Bottom - dy}, false);
}

void TkrDrawObject::SetVisible(bool value)
{
    if (FVisible == value)
        return;
    FVisible = value;
    Invalidate();
}

void TkrDrawObject::SetDrawRef(bool value)
{
    if (FDrawRef == value)
        return;
    FDrawRef = value;
    Invalidate();
}

void TkrDrawObject::SetBrush(const TkrBrush &v)
{
    // Style setters only store and repaint; unlike a geometry change, they do not call
    // SetModified.
    FBrush = v;
    Invalidate();
}

void TkrDrawObject::SetPen(const TkrPen &v)
{
    FPen = v;
    Invalidate();
}

void TkrDrawObject::SetBrushL(const TkrBrush &v)
{
    FBrushL = v;
    Invalidate();
}

void TkrDrawObject::SetPenL(const TkrPen &v)
{
    FPenL = v;
    Invalidate();
}

void TkrDrawObject::SetBrushP(const TkrBrush &v)
{
    FBrushP = v;
    Invalidate();
}

void TkrDrawObject::SetPenP(const TkrPen &v)
{
    FPenP = v;
    Invalidate();
}

void TkrDrawObject::SetColors(TColor brush, TColor pen, TColor brushL, TColor penL, TColor brushP, TColor penP)
{
    FBrush.Color = brush;
    FPen.Color = pen;
    FBrushL.Color = brushL;
    FPenL.Color = penL;
    FBrushP.Color = brushP;
    FPenP.Color = penP;
    Invalidate();
}

void TkrDrawObject::SelectStyle(QPainter &painter, TkrShowType showType) const
{
    // The plain set serves every show type other than stLogical and stPhysical.
    const TkrBrush *b = &FBrush;
    const TkrPen *p = &FPen;
    if (showType == stLogical) {
        b = &FBrushL;
        p = &FPenL;
    } else if (showType == stPhysical) {
        b = &FBrushP;
        p = &FPenP;
    }
    painter.setBrush(QBrush(ColorToQColor(b->Color), ToQtBrushStyle(b->Style)));
    QPen pen(ColorToQColor(p->Color));
    pen.setStyle(ToQtPenStyle(p->Style));
    // Width 0 is one pixel as 1 is, but never cosmetic: a page printed in
    // scaled pixels keeps its lines 1/96 inch wide instead of a hairline.
    pen.setWidth(std::max(p->Width, 1));
    painter.setPen(pen);
}

void TkrDrawObject::SetOrgRect(const TRect &R)
{
    // Leaves before ChangingRect, so an unchanged rectangle adds no undo record and opens no
    // update that nothing would close.
    if (R == FOrgRect || FOwnerView->Destroying())
        return;
    // An unchanged size means a move: only the top-left corner snaps and the size is kept. With a
    // step of 10, a box 33 wide moved to 12 lands on 10..43, while a resize to 12..46 snaps both
    // edges to 10..50.
    const bool move = R.Width() == FOrgRect.Width() && R.Height() == FOrgRect.Height();
    TRect r = R;
    if (FOwnerView->AjustGrid()) {
        const int gx = FOwnerView->GridSizeX();
        const int gy = FOwnerView->GridSizeY();
        auto snapX = [gx](int c) { return ToPixel(double(c) / gx) * gx; };
        auto snapY = [gy](int c) { return ToPixel(double(c) / gy) * gy; };
        if (move)
            r = Bounds(snapX(R.Left), snapY(R.Top), FOrgRect.Width(), FOrgRect.Height());
        else
            r = {snapX(R.Left), snapY(R.Top), snapX(R.Right), snapY(R.Bottom)};
    }
    // Must run before FOrgRect and FRect are written, as the hook records the figure as it still
    // stands.
    ChangingRect();
    ApplyOrgRect(r);
}

void TkrDrawObject::SetBoundsRect(const TRect &R)
{
    if (R == FRect || FOwnerView->Destroying())
        return;
    const double zoom = PageZoom(FOwnerView);
    const bool move = R.Width() == FRect.Width() && R.Height() == FRect.Height();
    TRect r;
    if (FOwnerView->AjustGrid()) {
        const int gx = FOwnerView->GridSizeX();
        const int gy = FOwnerView->GridSizeY();
        // Pixels go to model units first, then to the nearest grid step: pixel 23 at zoom 0.5 is
        // 46 units, 4.6 steps of 10, and so 50.
        auto snapX = [gx, zoom](int c) { return ToPixel(c / zoom / gx) * gx; };
        auto snapY = [gy, zoom](int c) { return ToPixel(c / zoom / gy) * gy; };
        if (move)
            r = Bounds(snapX(R.Left), snapY(R.Top), FOrgRect.Width(), FOrgRect.Height());
        else
            r = {snapX(R.Left), snapY(R.Top), snapX(R.Right), snapY(R.Bottom)};
    } else {
        r = {ToPixel(R.Left / zoom), ToPixel(R.Top / zoom), ToPixel(R.Right / zoom),
             ToPixel(R.Bottom / zoom)};
    }
    ChangingRect();
    ApplyOrgRect(r);
}

void TkrDrawObject::ApplyOrgRect(TRect R)
{
    // Kept because FRect is overwritten below, while the area the figure leaves still has to be
    // repainted.
    const TRect old = FRect;
    // Into the page: first right and down, then left and up, so a figure
    // larger than the page ends on the far edge.
    const int sx = -std::min(R.Left, 0);
    const int sy = -std::min(R.Top, 0);
    R = {R.Left + sx, R.Top + sy, R.Right + sx, R.Bottom + sy};
    // Both edges shift by the same amount, so clamping never changes the size: a right edge 30
    // past kPageSize gives ex = -30 and moves the left edge by -30 too.
    const int ex = std::min(kPageSize - R.Right, 0);
    const int ey = std::min(kPageSize - R.Bottom, 0);
    R = {R.Left + ex, R.Top + ey, R.Right + ex, R.Bottom + ey};
    FOrgRect = R;
    FRect = ZoomRect(FOrgRect, FOwnerView->Zoom());
    // Runs even while the page is being destroyed, so an update opened by ChangingRect is closed.
    // The hook may resize the figure and re-enter this method, so R can be out of date afterwards.
    ChangedRect();
    if (FOwnerView->Destroying())
        return;
    if (FOwnerView->HasWindow()) {
        const int dx = FOwnerView->ViewLeft();
        const int dy = FOwnerView->ViewTop();
        FOwnerView->InvalidateRect({old.Left - dx, old.Top - dy, old.Right - dx, old.Bottom - dy}, true);
    }
    // A geometry change is a change of the document, window or not.
    FOwnerView->SetModified();
}

// --- TkrRectObject ---

TkrRectObject::TkrRectObject(TkrModelView *AOwner)
    : TkrDrawObject(AOwner)
{
    FOwnerView->AddRItem(this);
}

TkrRectObject::~TkrRectObject()
{
    // Each line leaves both boxes' lists as it goes.
    while (!FConnects.isEmpty())
        delete FConnects.first();
    // Comes after the lines are gone, so the box is still among the page's boxes while they are
    // deleted.
    FOwnerView->RemoveRItem(this);
}

void TkrRectObject::RemoveConnect(TkrLineObject *line)
{
    // Takes out one entry per call, so a self link needs two calls; a line that is not attached is
    // ignored.
    const qsizetype i = FConnects.indexOf(line);
    if (i >= 0)
        FConnects.removeAt(i);
}

void TkrRectObject::ChangingRect()
{
    // Opened before recording and closed by EndUpdate in ChangedRect. The attached lines are
    // recorded too, because moving the box reroutes them.
    FOwnerView->BeginUpdate();
    FOwnerView->RecordRectObject(this);
    for (TkrLineObject *line : std::as_const(FConnects))
        FOwnerView->RecordLineObject(line);
}

void TkrRectObject::KeepMinimumSize()
{
    // The resizes run the hooks again, nested inside these.
    if (Width() < 5)
        SetWidth(6);
    // Reads the height afresh: for a 3 by 3 box, the hooks nested in SetWidth may already have
    // raised it.
    if (Height() < 5)
        SetHeight(6);
}

void TkrRectObject::ChangedRect()
{
    // Comes first so that the grab marks and line routes below use the final size.
    KeepMinimumSize();
    if (FOwnerView->SelectItem() == this)
        FOwnerView->SetGrabPos();
    // By index: a self link stands twice and routes twice, as it should.
    for (qsizetype i = 0; i < FConnects.size(); ++i)
        FConnects[i]->CalcConnect();
    Invalidate();
    // Stays last, so the nested resizes and the rerouting all fall inside the update; an override
    // of either hook has to keep the pair balanced.
    FOwnerView->EndUpdate();
}

bool TkrRectObject::HitTest(int X, int Y) const
{
    return FVisible && PtInRectIncl(FRect, X, Y);
}

void TkrRectObject::Draw(QPainter &painter)
{
    const TkrPainterState outer(painter);
    try {
        // Adds only the box's page position, so the caller's painter must already be in page
        // coordinates; the rectangle passed to Paint is in window coordinates instead.
        painter.translate(FRect.Left, FRect.Top);
        painter.setClipRect(QRect(0, 0, Width(), Height()), Qt::IntersectClip);
        const int dx = FOwnerView->ViewLeft();
        const int dy = FOwnerView->ViewTop();
        {
            // Undoes whatever clip, font or pen Paint leaves behind, which could otherwise cut off
            // or restyle the selection marks.
            const TkrPainterState inner(painter);
            Paint(painter, {FRect.Left - dx, FRect.Top - dy, FRect.Right - dx, FRect.Bottom - dy},
                  FOwnerView->Zoom());
        }
        if (FOwnerView->State() == msMultiSelect && FOwnerView->IsSelected(this)) {
            const QPoint corners[4] = {
                {0, 0}, {Width() - 6, 0}, {0, Height() - 6}, {Width() - 6, Height() - 6}};
            for (const QPoint &c : corners)
                painter.fillRect(QRect(c.x(), c.y(), 6, 6), ColorToQColor(clLime));
            // A one-pixel outline covers one pixel more than the size given to drawRect, so 5 by 5
            // frames the 6 by 6 squares filled above.
            painter.setBrush(Qt::NoBrush);
            painter.setPen(ColorToQColor(clGray));
            for (const QPoint &c : corners)
                painter.drawRect(QRect(c.x(), c.y(), 5, 5));
        }
    } catch (...) {
        // A figure that cannot paint leaves its area blank; painting goes on.
    }
}
