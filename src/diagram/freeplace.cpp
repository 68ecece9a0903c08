#include "diagram/freeplace.h"

#include <algorithm>
#include <cmath>

#include "common/krmisc.h"
#include "diagram/drawobject.h"
#include "diagram/modelview.h"

namespace {

constexpr int kCellShift = 9; // cells of 512 units

int CellOf(int c)
{
    return c >> kCellShift; // arithmetic shift: negative coordinates get their own cells
}

} // namespace

TkrFreePlacer::TkrFreePlacer(const TkrModelView *view, int expected, int typicalWidth, int typicalHeight)
{
    if (view->AjustGrid()) {
        auto steps = [](int units, int grid) {
            return grid * std::max<int>(1, int(KrRound(double(units) / grid)));
        };
        FX0 = steps(16, view->GridSizeX());
        FY0 = steps(16, view->GridSizeY());
        FGap = steps(32, view->GridSizeX());
        FRow = steps(32, view->GridSizeY());
    }
    double area = 0;
    const QList<TkrRectObject *> &items = view->RItems();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const TkrRectObject *b = items[i];
        if (!b->Visible())
            continue;
        Insert(b->OrgRect(), FNextOrder++);
        area += double(b->OrgWidth() + FGap) * double(b->OrgHeight() + FRow);
    }
    area += double(expected) * double(typicalWidth + FGap) * double(typicalHeight + FRow);
    // Rows as wide as a square of every box, so the page fills evenly.
    FLimit = std::clamp(int(std::sqrt(area)), 600, kPageSize);
}

void TkrFreePlacer::Insert(const TRect &R, int order)
{
    const int index = int(FBoxes.size());
    FBoxes.push_back({R, order});
    for (int cx = CellOf(R.Left - FGap); cx <= CellOf(R.Right + FGap); ++cx)
        for (int cy = CellOf(R.Top - FRow); cy <= CellOf(R.Bottom + FRow); ++cy)
            FCells[Cell(cx, cy)].append(index);
}

int TkrFreePlacer::Collider(int X, int Y, int w, int h) const
{
    int best = -1;
    int bestOrder = -1;
    for (int cx = CellOf(X); cx <= CellOf(X + w); ++cx) {
        for (int cy = CellOf(Y); cy <= CellOf(Y + h); ++cy) {
            const auto it = FCells.constFind(Cell(cx, cy));
            if (it == FCells.cend())
                continue;
            for (int i : it.value()) {
                const Placed &p = FBoxes[size_t(i)];
                const TRect &r = p.R;
                // A box nearer than a gap across and a row step down leaves
                // no room for a line, nor for the title of the box below.
                if (r.Left >= X + w + FGap || r.Right <= X - FGap || r.Top >= Y + h + FRow || r.Bottom <= Y - FRow)
                    continue;
                if (p.Order > bestOrder) {
                    bestOrder = p.Order;
                    best = i;
                }
            }
        }
    }
    return best;
}

void TkrFreePlacer::Place(TkrRectObject *box)
{
    const int w = box->OrgWidth();
    const int h = box->OrgHeight();
    int X = FX, Y = FY;
    for (;;) {
        const int c = Collider(X, Y, w, h);
        if (c < 0)
            break;
        X = FBoxes[size_t(c)].R.Right + FGap;
        // A box wider than a row still gets the row's first place.
        if (X + w > FLimit && X > FX0) {
            Y += FRow;
            X = FX0;
        }
        if (Y > kPageSize * 4)
            break; // a full page: overlap rather than search for ever
    }
    box->SetOrgRect(Bounds(X, Y, w, h));
    // The page may have snapped or clamped it.
    Insert(box->OrgRect(), FNextOrder++);
    FX = X;
    FY = Y;
}
