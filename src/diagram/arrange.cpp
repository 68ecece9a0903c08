#include "diagram/arrange.h"

#include <QHash>
#include <QList>
#include <QSize>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <vector>

#include "common/krutils.h"
#include "diagram/clearroute.h"
#include "diagram/connectline.h"
#include "diagram/drawobject.h"
#include "diagram/entitybox.h"
#include "diagram/modelview.h"
#include "diagram/subtypebox.h"

namespace {

// The selected box figures in selection order.
QList<TkrDrawObject *> SelectedBoxes(const TkrModelView *view)
{
    QList<TkrDrawObject *> boxes;
    for (TkrDrawObject *f : view->Selection().Items())
        if (f->IsRectObject())
            boxes.append(f);
    return boxes;
}

// Brackets one command as one undo group, also when a setter throws.
class UpdateGroup
{
public:
    explicit UpdateGroup(TkrModelView *view)
        : FView(view)
    {
        FView->BeginUpdate();
    }
    ~UpdateGroup() { FView->EndUpdate(); }
    UpdateGroup(const UpdateGroup &) = delete;
    UpdateGroup &operator=(const UpdateGroup &) = delete;

private:
    TkrModelView *FView;
};

int CenterX(const TkrDrawObject *f)
{
    return (f->Left() + f->Right()) / 2;
}

int CenterY(const TkrDrawObject *f)
{
    return (f->Top() + f->Bottom()) / 2;
}

bool Intersects(const TRect &a, const TRect &b)
{
    return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
           std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

// --- Automatic arrangement ---

constexpr int kMargin = 10;
constexpr int kStartX = 16, kStartY = 16, kGap = 32, kRowStep = 32;
constexpr int kNone = INT_MAX;

// The page's free-position search for many boxes in a row, with the same
// answers as asking the page once per box from (0, 0).
//
// Asked literally, each search walks every occupied row again and again as
// its row limit grows, which is cubic in the number of boxes. Two facts keep
// this close to linear without changing a single answer:
// - A row's walk (jump past the colliding box nearest the top, by the gap)
//   does not depend on the limit; the limit only cuts it off. So a row yields
//   its first free place F in the first pass whose limit is at least F and
//   the row's own Y, and the answer is the first such row of that pass.
// - A place free for a box is free for any smaller box, so each row keeps,
//   for the smallest box of the run, the union of the spans its obstacles
//   block; the first point past it is a lower bound of F for every box, and
//   rows whose bound is too high are never walked.
class ArrangePlacer
{
public:
    ArrangePlacer(const TkrModelView *view, int minWidth, int minHeight, int maxHeight)
        : FMinW(minWidth)
        , FMinH(minHeight)
        , FMaxH(maxHeight)
    {
        int order = 0;
        for (const TkrRectObject *b : view->RItems())
            FOrder.insert(b, order++);
    }

    // A box that stays where it is (a subtype junction, a box not arranged).
    void AddFixed(const TkrRectObject *b) { AddObstacle(b->OrgRect(), FOrder.value(b), true); }
    // A box waiting for its place, in the strip along the top edge.
    void AddWaiting(const TkrRectObject *b)
    {
        FWaiting.insert(b, AddObstacle(b->OrgRect(), FOrder.value(b), false));
        FWaitBottom = std::max(FWaitBottom, b->OrgBottom());
    }
    // The box leaves its strip before its own search.
    void TakeWaiting(const TkrRectObject *b)
    {
        const auto it = FWaiting.constFind(b);
        if (it != FWaiting.cend()) {
            FObst[*it].Alive = false;
            Forget(FObst[*it].R);
            Unlist(*it);
        }
    }
    void AddPlaced(const TkrRectObject *b) { AddObstacle(b->OrgRect(), FOrder.value(b), true); }

    // Where a box of w x h goes, as the page's search from (0, 0) finds it.
    QPoint Find(int w, int h)
    {
        // The first pass starts at (0, 0) with the limit 600; its rows are
        // 0, 32, 64 ... and do not recur, so they are walked as they are.
        int L = 600;
        int Y = 0;
        int X = 0;
        for (;;) {
            const int f = Walk(X, Y, w, h, L);
            if (f != kNone)
                return {f, Y};
            Y += kRowStep;
            X = kStartX;
            if (Y > L)
                break;
        }
        L = Y + kRowStep;

        // Later passes walk the rows 16, 48, 80 ... under a growing limit.
        const bool bounded = w >= FMinW && h >= FMinH;
        UpdateRows();
        const int tail = FTailRow;
        const int tailValue = std::max(RowY(tail), kStartX);
        int best = tailValue;
        // The rows that may do better than the tail, by a bound for this
        // box's own size, so that walking them lowest first soon leaves the
        // rest out. Rows are few (a page's height over 32), walks are long.
        FCandidates.clear();
        for (auto it = FByBound.cbegin(); it != FByBound.cend(); ++it) {
            if (bounded && it->first >= best)
                break;
            const int bound = bounded ? SizeBound(it->second, w - FMinW, h - FMinH) : RowY(it->second);
            if (!bounded || bound < best)
                FCandidates.push_back({bound, it->second});
        }
        if (bounded)
            std::sort(FCandidates.begin(), FCandidates.end());
        for (const auto &[bound, row] : FCandidates) {
            if (bounded && bound >= best)
                break;
            const int v = RowValue(row, w, h, best);
            if (v != kNone)
                best = std::min(best, v);
        }
        while (L < best) {
            int y = kStartY;
            while (y <= L)
                y += kRowStep;
            L = y + kRowStep;
        }
        // The first row of that pass whose value fits the limit; best came
        // from one, or from the tail.
        for (int row = 0; row < tail; ++row) {
            if (bounded && (FBound[size_t(row)] > L || SizeBound(row, w - FMinW, h - FMinH) > L))
                continue;
            if (RowValue(row, w, h, L) != kNone)
                return {FirstFree(row, w, h), RowY(row)};
        }
        return {kStartX, RowY(tail)};
    }

private:
    struct Obstacle
    {
        TRect R;
        int Order;
        bool Alive;
    };
    static constexpr int kCell = 256;

    static int RowY(int row) { return kStartY + kRowStep * row; }
    // A dense grid over the page, grown as boxes go further out, up to a
    // limit; what lies beyond its edges goes to the edge cells, where the
    // exact test still sees it. A grid of fixed size lets a large model's
    // rows pile up in the edge cells, and each search walks all of them.
    static constexpr int kMinGrid = 16384 / kCell, kMaxGrid = 131072 / kCell;
    int CellOf(int c) const { return std::clamp(c >= 0 ? c / kCell : -1, 0, FGrid - 1); }
    int Key(int cx, int cy) const { return cy * FGrid + cx; }

    // Enough cells for r, the lists rebuilt in their order.
    void Cover(const TRect &r)
    {
        const int far = std::max(r.Right, r.Bottom) / kCell + 1;
        if (far <= FGrid || FGrid >= kMaxGrid)
            return;
        int grid = FGrid;
        while (grid < far && grid < kMaxGrid)
            grid *= 2;
        FGrid = grid;
        FCells.assign(size_t(grid) * grid, {});
        FWaitCells.assign(size_t(grid) * grid, {});
        // Listed again in arrival order, each cell's order is the one it
        // would have had with this grid from the start.
        for (int i = 0; i < int(FObst.size()); ++i)
            if (FListed[size_t(i)] != kUnlisted)
                List(i);
    }

    // Puts an obstacle into its cells, each listing its boxes from the top
    // of the drawing order down (equal orders in arrival).
    void List(int index)
    {
        std::vector<std::vector<int>> &cells = FListed[size_t(index)] == kWaiting ? FWaitCells : FCells;
        const TRect &r = FObst[size_t(index)].R;
        const int order = FObst[size_t(index)].Order;
        const auto higher = [this](int value, int i) { return value > FObst[size_t(i)].Order; };
        for (int cx = CellOf(r.Left); cx <= CellOf(r.Right); ++cx)
            for (int cy = CellOf(r.Top); cy <= CellOf(r.Bottom); ++cy) {
                std::vector<int> &cell = cells[size_t(Key(cx, cy))];
                cell.insert(std::upper_bound(cell.begin(), cell.end(), order, higher), index);
            }
    }

    int AddObstacle(const TRect &r, int order, bool permanent)
    {
        const int index = int(FObst.size());
        FObst.push_back({r, order, true});
        // The waiting strips have cells of their own: they lie along the
        // top edge, where only the first rows' searches meet them, and would
        // otherwise fill the lists every search near the top steps through.
        FListed.push_back(permanent ? kPlaced : kWaiting);
        // A search stops at the first hit of a cell's list.
        Cover(r);
        List(index);
        FMaxBottom = std::max(FMaxBottom, r.Bottom);
        Forget(r);
        if (permanent)
            FPending.push_back(index);
        return index;
    }

    // Takes a gone obstacle out of its cells, so that searches no longer
    // step over it.
    void Unlist(int index)
    {
        std::vector<std::vector<int>> &cells = FListed[size_t(index)] == kWaiting ? FWaitCells : FCells;
        FListed[size_t(index)] = kUnlisted;
        const TRect &r = FObst[size_t(index)].R;
        for (int cx = CellOf(r.Left); cx <= CellOf(r.Right); ++cx)
            for (int cy = CellOf(r.Top); cy <= CellOf(r.Bottom); ++cy) {
                std::vector<int> &cell = cells[size_t(Key(cx, cy))];
                const auto at = std::find(cell.begin(), cell.end(), index);
                if (at != cell.end())
                    cell.erase(at);
            }
    }

    // The colliding box nearest the top of the drawing order; -1 for none.
    int Collider(int X, int Y, int w, int h) const
    {
        const TRect q{X - kMargin, Y - kMargin, X + w + kMargin, Y + h + kMargin};
        int found = -1;
        int foundOrder = -1;
        // A strip is met only by a search whose top it reaches.
        if (q.Top <= FWaitBottom)
            Search(FWaitCells, q, found, foundOrder);
        Search(FCells, q, found, foundOrder);
        return found;
    }

    // The top of the drawing order among the boxes of cells that meet q, if
    // above foundOrder.
    void Search(const std::vector<std::vector<int>> &cells, const TRect &q, int &found, int &foundOrder) const
    {
        for (int cx = CellOf(q.Left); cx <= CellOf(q.Right); ++cx)
            for (int cy = CellOf(q.Top); cy <= CellOf(q.Bottom); ++cy) {
                for (int i : cells[size_t(Key(cx, cy))]) {
                    const Obstacle &o = FObst[size_t(i)];
                    if (o.Order <= foundOrder)
                        break;
                    if (!o.Alive)
                        continue;
                    if (o.R.Left > q.Right || o.R.Right < q.Left || o.R.Top > q.Bottom || o.R.Bottom < q.Top)
                        continue;
                    found = i;
                    foundOrder = o.Order;
                    break;
                }
            }
    }

    // The first free X of the row from X on; kNone once a jump passes cap.
    int Walk(int X, int Y, int w, int h, int cap) const
    {
        for (;;) {
            const int c = Collider(X, Y, w, h);
            if (c < 0)
                return X;
            X = FObst[c].R.Right + kGap;
            if (X > cap)
                return kNone;
        }
    }

    // The first free X of a later pass's row from kStartX on, however far.
    // A row's walk for one size is kept, every X it tried, and a box that
    // comes or goes near the row cuts it back to the first try the box could
    // change: the tries before it met other boxes only, and found the same.
    // Boxes come in few sizes, and a new box mostly cuts a walk near its end.
    int FirstFree(int row, int w, int h)
    {
        if (h > FMaxH)
            return Walk(kStartX, RowY(row), w, h, INT_MAX);
        if (size_t(row) >= FWalks.size())
            FWalks.resize(size_t(row) + 1);
        std::vector<KeptWalk> &kept = FWalks[size_t(row)];
        KeptWalk *walk = nullptr;
        for (KeptWalk &k : kept)
            if (k.W == w && k.H == h)
                walk = &k;
        if (!walk) {
            kept.push_back({w, h, {kStartX}, false});
            walk = &kept.back();
        }
        if (!walk->Done) {
            // On from the last try, each try after the last jump.
            std::vector<int> &tries = walk->Tries;
            for (;;) {
                const int c = Collider(tries.back(), RowY(row), w, h);
                if (c < 0)
                    break;
                tries.push_back(FObst[size_t(c)].R.Right + kGap);
            }
            walk->Done = true;
        }
        return walk->Tries.back();
    }

    // max(row Y, first free X) when it is at most cap, else kNone. A walk
    // only moves right, so one that ends past cap is one cut off at cap.
    int RowValue(int row, int w, int h, int cap)
    {
        const int v = std::max(RowY(row), FirstFree(row, w, h));
        return v <= cap ? v : kNone;
    }

    // Cuts the kept walks back to before their first try whose search
    // rectangle r meets, in the rows such a rectangle can reach for any box
    // up to the tallest. Tries only move right.
    void Forget(const TRect &r)
    {
        const int first = std::max(0, (r.Top - FMaxH - kMargin - kStartY + kRowStep - 1) / kRowStep);
        for (int row = first; size_t(row) < FWalks.size() && RowY(row) <= r.Bottom + kMargin; ++row)
            for (KeptWalk &k : FWalks[size_t(row)]) {
                const int Y = RowY(row);
                if (r.Top > Y + k.H + kMargin || r.Bottom < Y - kMargin)
                    continue;
                const auto at = std::lower_bound(k.Tries.begin(), k.Tries.end(), r.Left - k.W - kMargin);
                if (at == k.Tries.end() || *at - kMargin > r.Right)
                    continue;
                k.Tries.erase(at + 1, k.Tries.end());
                k.Done = false;
            }
    }

    // Brings the rows' bounds up to date with the obstacles added since.
    void UpdateRows()
    {
        // Rows below every obstacle are free at their start; the first of
        // them stands for all the others.
        int tail = 0;
        while (RowY(tail) - kMargin <= FMaxBottom)
            ++tail;
        for (int row = int(FRows.size()); row < tail; ++row) {
            FRows.push_back({});
            FGaps.push_back({});
            FBound.push_back(kNone);
            SetBound(row);
        }
        FTailRow = tail;
        for (int index : FPending) {
            const TRect &r = FObst[index].R;
            const int first = std::max(0, (r.Top - FMinH - kMargin - kStartY + kRowStep - 1) / kRowStep);
            for (int row = first; row < tail && RowY(row) <= r.Bottom + kMargin; ++row) {
                if (RowY(row) < r.Top - FMinH - kMargin)
                    continue;
                Block(FRows[row], r.Left - kMargin - FMinW, r.Right + kMargin);
                SetBound(row);
            }
        }
        FPending.clear();
    }

    static void Block(std::map<int, int> &spans, int a, int b)
    {
        auto it = spans.upper_bound(a);
        if (it != spans.begin()) {
            auto prev = std::prev(it);
            if (prev->second >= a - 1)
                it = prev;
        }
        while (it != spans.end() && it->first <= b + 1) {
            a = std::min(a, it->first);
            b = std::max(b, it->second);
            it = spans.erase(it);
        }
        spans.emplace(a, b);
    }

    // A lower bound of max(row Y, first free X) for a box wider than the
    // smallest by wider and taller by taller. Such a box is blocked wherever
    // the smallest is and as far again to the left of each span; and in this
    // row wherever the smallest is in the rows below that its extra height
    // reaches. So it starts no sooner than the first gap at least as wide in
    // each of those rows.
    int SizeBound(int row, int wider, int taller) const
    {
        int x = kStartX;
        const int last = std::min(row + taller / kRowStep, int(FGaps.size()) - 1);
        for (int r = row; r <= last; ++r) {
            const Gaps &g = FGaps[size_t(r)];
            // Gaps by start with widths rising: the first wide enough.
            const auto it =
                std::lower_bound(g.Rising.begin(), g.Rising.end(), wider + 1,
                                 [](const std::pair<int, int> &gap, int need) { return gap.second < need; });
            x = std::max(x, it != g.Rising.end() ? it->first : g.End);
        }
        return std::max(RowY(row), x);
    }

    void SetBound(int row)
    {
        int lb = kStartX;
        Gaps &gaps = FGaps[size_t(row)];
        gaps.Rising.clear();
        gaps.End = kStartX;
        // Rows the waiting strips reach come and go; they get no bound.
        if (RowY(row) - kMargin > FWaitBottom) {
            const std::map<int, int> &spans = FRows[row];
            auto it = spans.upper_bound(kStartX);
            if (it != spans.begin()) {
                --it;
                if (it->first <= kStartX && it->second >= kStartX)
                    lb = it->second + 1;
            }
            int x = kStartX;
            for (const auto &[a, b] : spans) {
                if (b < x)
                    continue;
                if (a > x && (gaps.Rising.empty() || a - x > gaps.Rising.back().second))
                    gaps.Rising.push_back({x, a - x});
                x = std::max(x, b + 1);
            }
            gaps.End = x;
        }
        const int value = std::max(RowY(row), lb);
        if (FBound[row] == value)
            return;
        if (FBound[row] != kNone)
            FByBound.erase({FBound[row], row});
        FBound[row] = value;
        FByBound.insert({value, row});
    }

    int FMinW, FMinH, FMaxH;
    QHash<const TkrRectObject *, int> FOrder;
    QHash<const TkrRectObject *, int> FWaiting;
    std::vector<Obstacle> FObst;
    int FGrid = kMinGrid;
    std::vector<std::vector<int>> FCells = std::vector<std::vector<int>>(size_t(kMinGrid) * kMinGrid);
    std::vector<std::vector<int>> FWaitCells = std::vector<std::vector<int>>(size_t(kMinGrid) * kMinGrid);
    enum : signed char { kUnlisted, kPlaced, kWaiting };
    std::vector<signed char> FListed; // per obstacle: which cells list it
    std::vector<int> FPending;
    int FMaxBottom = INT_MIN;
    int FWaitBottom = INT_MIN;
    std::vector<std::map<int, int>> FRows;
    // Per row, the gaps between its spans from kStartX on whose width
    // exceeds every gap before them, (start, width), and where the last
    // span ends.
    struct Gaps
    {
        std::vector<std::pair<int, int>> Rising;
        int End = kStartX;
    };
    std::vector<Gaps> FGaps;
    std::vector<std::pair<int, int>> FCandidates; // (bound, row) of one search
    std::vector<int> FBound;
    std::set<std::pair<int, int>> FByBound;
    int FTailRow = 0;
    struct KeptWalk
    {
        int W, H;
        std::vector<int> Tries; // the Xs tried in turn; the last one is free when Done
        bool Done;
    };
    std::vector<std::vector<KeptWalk>> FWalks; // per row of the later passes
};

// The new order of a list after moving its selected members.
template <class T> void Reorder(QList<T *> &list, const TkrModelView *view, TkrZOrderKind kind)
{
    auto selected = [view](const T *f) { return view->IsSelected(f); };
    QList<T *> set;
    for (T *f : list)
        if (selected(f))
            set.append(f);
    if (set.isEmpty())
        return;
    switch (kind) {
    case TkrZOrderKind::FrontAll:
    case TkrZOrderKind::BackAll: {
        QList<T *> rest;
        for (T *f : list)
            if (!selected(f))
                rest.append(f);
        list = kind == TkrZOrderKind::FrontAll ? rest + set : set + rest;
        break;
    }
    case TkrZOrderKind::Front:
        for (T *f : set) {
            const qsizetype i = list.indexOf(f);
            list.removeAt(i);
            qsizetype at = list.size();
            for (qsizetype k = i; k < list.size(); ++k)
                if (!selected(list[k]) && Intersects(list[k]->BoundsRect(), f->BoundsRect())) {
                    at = k + 1;
                    break;
                }
            list.insert(at, f);
        }
        break;
    case TkrZOrderKind::Back:
        for (qsizetype s = set.size() - 1; s >= 0; --s) {
            T *f = set[s];
            const qsizetype i = list.indexOf(f);
            list.removeAt(i);
            qsizetype at = 0;
            for (qsizetype k = i - 1; k >= 0; --k)
                if (!selected(list[k]) && Intersects(list[k]->BoundsRect(), f->BoundsRect())) {
                    at = k;
                    break;
                }
            list.insert(at, f);
        }
        break;
    }
}

} // namespace

void AlignFigures(TkrModelView *view, TkrAlignKind kind)
{
    const QList<TkrDrawObject *> boxes = SelectedBoxes(view);
    if (boxes.isEmpty())
        return;
    int minL = INT_MAX, minT = INT_MAX, maxR = INT_MIN, maxB = INT_MIN;
    for (const TkrDrawObject *b : boxes) {
        minL = std::min(minL, b->Left());
        minT = std::min(minT, b->Top());
        maxR = std::max(maxR, b->Right());
        maxB = std::max(maxB, b->Bottom());
    }
    const int cx = maxR + (minL - maxR) / 2;
    const int cy = maxB + (minT - maxB) / 2;
    UpdateGroup group(view);
    for (TkrDrawObject *b : boxes) {
        switch (kind) {
        case TkrAlignKind::Left:
            b->SetLeft(minL);
            break;
        case TkrAlignKind::Right:
            b->SetLeft(maxR - b->Width());
            break;
        case TkrAlignKind::HCenter:
            b->SetLeft(cx - b->Width() / 2);
            break;
        case TkrAlignKind::Top:
            b->SetTop(minT);
            break;
        case TkrAlignKind::Bottom:
            b->SetTop(maxB - b->Height());
            break;
        case TkrAlignKind::VCenter:
            b->SetTop(cy - b->Height() / 2);
            break;
        }
    }
}

void SpaceFiguresEvenly(TkrModelView *view, bool horizontal)
{
    QList<TkrDrawObject *> boxes = SelectedBoxes(view);
    const qsizetype n = boxes.size();
    if (n < 3)
        return;
    auto centre = [horizontal](const TkrDrawObject *b) { return horizontal ? CenterX(b) : CenterY(b); };
    std::stable_sort(boxes.begin(), boxes.end(), [&centre](const TkrDrawObject *a, const TkrDrawObject *b) {
        return centre(a) < centre(b);
    });
    const int cmin = centre(boxes.first());
    const int step = (centre(boxes.last()) - cmin) / int(n - 1);
    UpdateGroup group(view);
    for (qsizetype i = 1; i < n - 1; ++i) {
        TkrDrawObject *b = boxes[i];
        if (horizontal)
            b->SetLeft(cmin + step * int(i) - b->Width() / 2);
        else
            b->SetTop(cmin + step * int(i) - b->Height() / 2);
    }
}

void FitFigureSizes(TkrModelView *view)
{
    const QList<TkrDrawObject *> boxes = SelectedBoxes(view);
    UpdateGroup group(view);
    for (TkrDrawObject *b : boxes)
        b->CalcSize();
}

bool ArrangeAllBoxes(TkrModelView *view)
{
    if (view->AjustGrid())
        return false;
    QList<TkrRectObject *> boxes;
    for (TkrEntity *e : view->Entities())
        boxes.append(e);
    for (TkrView *v : view->Views())
        boxes.append(v);

    UpdateGroup group(view);
    int L = 0, T = 0, R = 0, B = 0;
    int minW = INT_MAX, minH = INT_MAX, maxH = 0;
    // Measuring means shaping every row's text: each box is measured once and
    // takes that size back after the strip.
    std::vector<QSize> measured;
    measured.reserve(size_t(boxes.size()));
    for (TkrRectObject *b : boxes) {
        b->CalcSize();
        measured.emplace_back(b->OrgWidth(), b->OrgHeight());
        // The smallest box bounds where any box can go.
        minW = std::min(minW, b->OrgWidth());
        minH = std::min(minH, b->OrgHeight());
        maxH = std::max(maxH, b->OrgHeight());
        L = std::min(L, b->Left());
        T = std::min(T, b->Top());
        R = std::max(R, b->Right());
        B = std::max(B, b->Bottom());
    }
    // Out of the way: the setters keep each box on the page as a strip 6
    // high along the top edge, where the search still sees it.
    for (TkrRectObject *b : boxes) {
        b->SetTop(L - R - 100);
        b->SetHeight(T - B - 100);
    }

    QHash<const TkrRectObject *, bool> arranged;
    for (TkrRectObject *b : boxes)
        arranged.insert(b, true);
    ArrangePlacer placer(view, std::max(minW, 0), std::max(minH, 0), maxH);
    for (const TkrRectObject *b : view->RItems()) {
        if (!b->Visible())
            continue;
        if (arranged.contains(b))
            placer.AddWaiting(b);
        else
            placer.AddFixed(b);
    }
    const double zoom = view->Zoom();
    for (qsizetype k = 0; k < boxes.size(); ++k) {
        TkrRectObject *b = boxes[k];
        placer.TakeWaiting(b);
        const QSize size = measured[size_t(k)];
        b->SetOrgRect({b->OrgLeft(), b->OrgTop(), b->OrgLeft() + size.width(), b->OrgTop() + size.height()});
        const QPoint p = placer.Find(b->OrgWidth(), b->OrgHeight());
        b->SetLeft(int(KrRound(p.x() * zoom)));
        b->SetTop(int(KrRound(p.y() * zoom)));
        if (b->Visible())
            placer.AddPlaced(b);
    }
    // The junctions were obstacles where they stood; their boxes have gone
    // elsewhere, so they follow, and the links find their way between the
    // boxes in their new places.
    QList<TkrSubType *> junctions;
    for (TkrRectObject *b : view->RItems())
        if (auto *j = dynamic_cast<TkrSubType *>(b))
            junctions.append(j);
    ClearLinksAndJunctions(view, junctions, view->LItems());
    return true;
}

void MoveDrawingOrder(TkrModelView *view, TkrZOrderKind kind)
{
    QList<TkrRectObject *> rItems = view->RItems();
    QList<TkrDrawObject *> shapes = view->Shapes();
    const QList<TkrRectObject *> oldR = rItems;
    const QList<TkrDrawObject *> oldS = shapes;
    Reorder(rItems, view, kind);
    Reorder(shapes, view, kind);
    // The page's lists take members one by one: taking them from the back
    // costs nothing, then they come back in the new order.
    if (rItems != oldR) {
        for (qsizetype i = oldR.size() - 1; i >= 0; --i)
            view->RemoveRItem(oldR[i]);
        for (TkrRectObject *b : rItems)
            view->AddRItem(b);
    }
    if (shapes != oldS) {
        for (qsizetype i = oldS.size() - 1; i >= 0; --i)
            view->RemoveShape(oldS[i]);
        for (TkrDrawObject *s : shapes)
            view->AddShape(s);
    }
    for (TkrDrawObject *f : view->Selection().Items())
        f->Invalidate();
    view->SetModified();
}
