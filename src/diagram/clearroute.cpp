#include "diagram/clearroute.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "diagram/connectline.h"
#include "diagram/drawobject.h"
#include "diagram/gridway.h"
#include "diagram/modelview.h"
#include "diagram/subtypebox.h"
#include "model/entity.h"
#include "model/subtype.h"

namespace {

constexpr int kRouteMargin = 10; // as the free-position search keeps boxes apart
constexpr int kPort = 5;       // a route runs this far outside a box's edge
constexpr int kWindow = 120;   // how far a route may stray beyond its two boxes
constexpr int kMaxBoxes = 150; // more boxes around than this: the ordinary route stays
constexpr int kBend = 80;      // what a bend costs, in units of length
constexpr int kCell = 256;
// A route of more than six points (four turns between the two end pieces)
// is refused; one more turn is counted when the last piece turns back.
constexpr int kMaxTurns = 5;
constexpr int kLane = 10;      // how far apart links sharing a channel run
constexpr int kLaneMin = 4;    // and how near, where the room is short
constexpr int kLaneReach = 18; // how far a lane may lie from the channel
constexpr int kLaneClear = 3;  // how near a lane may come to a box it passes
constexpr int kLaneRounds = 4;

// The visible boxes of a page in cells, found by area.
class BoxIndex
{
public:
    explicit BoxIndex(const TkrModelView *view)
    {
        for (const TkrRectObject *b : view->RItems())
            if (b->Visible())
                Add(b);
    }
    void Add(const TkrRectObject *b)
    {
        const int i = int(FBoxes.size());
        FBoxes.push_back({b, b->OrgRect(), true});
        FIndex.insert(b, i);
        const TRect &r = b->OrgRect();
        for (int cx = Cell(r.Left); cx <= Cell(r.Right); ++cx)
            for (int cy = Cell(r.Top); cy <= Cell(r.Bottom); ++cy)
                FCells[Key(cx, cy)].push_back(i);
    }
    void Remove(const TkrRectObject *b)
    {
        const auto it = FIndex.constFind(b);
        if (it != FIndex.cend())
            FBoxes[size_t(*it)].Alive = false;
        FIndex.remove(b);
    }
    // Calls f(box, rect) once for each box whose rectangle meets q (edges
    // included).
    template <class F> void ForEach(const TRect &q, F f) const
    {
        Until(q, [&f](const TkrRectObject *b, const TRect &r) {
            f(b, r);
            return false;
        });
    }
    // As ForEach, until f returns true; whether it did. A long link's
    // rectangle spans much of the page, and one answer is all it needs.
    template <class F> bool Until(const TRect &q, F f) const
    {
        ++FStamp;
        FSeen.resize(FBoxes.size(), 0);
        for (int cx = Cell(q.Left); cx <= Cell(q.Right); ++cx)
            for (int cy = Cell(q.Top); cy <= Cell(q.Bottom); ++cy) {
                const auto it = FCells.constFind(Key(cx, cy));
                if (it == FCells.cend())
                    continue;
                for (int i : *it) {
                    const Entry &e = FBoxes[size_t(i)];
                    if (!e.Alive || FSeen[size_t(i)] == FStamp)
                        continue;
                    FSeen[size_t(i)] = FStamp;
                    if (e.R.Left <= q.Right && e.R.Right >= q.Left && e.R.Top <= q.Bottom &&
                        e.R.Bottom >= q.Top && f(e.Box, e.R))
                        return true;
                }
            }
        return false;
    }

private:
    struct Entry
    {
        const TkrRectObject *Box;
        TRect R;
        bool Alive;
    };
    static int Cell(int c) { return c >= 0 ? c / kCell : -1 - (-1 - c) / kCell; }
    static quint64 Key(int cx, int cy) { return (quint64(quint32(cx)) << 32) | quint32(cy); }

    std::vector<Entry> FBoxes;
    QHash<const TkrRectObject *, int> FIndex;
    QHash<quint64, std::vector<int>> FCells;
    mutable std::vector<int> FSeen;
    mutable int FStamp = 0;
};

// Whether the open segment a-b passes through the inside of r.
bool SegmentMeets(QPoint a, QPoint b, const TRect &r)
{
    const int x1 = std::min(a.x(), b.x()), x2 = std::max(a.x(), b.x());
    const int y1 = std::min(a.y(), b.y()), y2 = std::max(a.y(), b.y());
    if (y1 == y2)
        return r.Top < y1 && y1 < r.Bottom && std::max(x1, r.Left) < std::min(x2, r.Right);
    if (x1 == x2)
        return r.Left < x1 && x1 < r.Right && std::max(y1, r.Top) < std::min(y2, r.Bottom);
    return std::max(x1, r.Left) < std::min(x2, r.Right) && std::max(y1, r.Top) < std::min(y2, r.Bottom);
}

// Whether the line's route passes through a box other than its two ends.
bool MeetsOtherBox(const TkrLineObject *l, const BoxIndex &index)
{
    const TPointList &pts = l->Line().OrgPoints();
    bool meets = false;
    for (qsizetype k = 1; k < pts.size() && !meets; ++k) {
        const QPoint a = pts[k - 1], b = pts[k];
        const TRect q{std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                      std::max(a.y(), b.y())};
        meets = index.Until(q, [&](const TkrRectObject *box, const TRect &r) {
            return box != l->ParentItem() && box != l->ChildItem() && SegmentMeets(a, b, r);
        });
    }
    return meets;
}

// A side's middle on the box's edge and the point kPort outside it.
struct Port
{
    TAnchorKind Side;
    QPoint Edge, Out;
    int Dir; // 0 right, 1 down, 2 left, 3 up: the way out of the box
};

Port PortOf(const TRect &r, TAnchorKind side)
{
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    switch (side) {
    case akLeft:
        return {side, {r.Left, cy}, {r.Left - kPort, cy}, 2};
    case akTop:
        return {side, {cx, r.Top}, {cx, r.Top - kPort}, 3};
    case akRight:
        return {side, {r.Right - 1, cy}, {r.Right + kPort, cy}, 0};
    default:
        return {side, {cx, r.Bottom - 1}, {cx, r.Bottom + kPort}, 1};
    }
}

// Drops points that continue the segment before them in the same direction.
TPointList Simplified(const TPointList &in)
{
    TPointList out;
    for (const QPoint &p : in) {
        if (!out.isEmpty() && out.last() == p)
            continue;
        if (out.size() >= 2) {
            const QPoint a = out[out.size() - 2], b = out.last();
            if ((a.x() == b.x() && b.x() == p.x()) || (a.y() == b.y() && b.y() == p.y())) {
                out.last() = p;
                continue;
            }
        }
        out.append(p);
    }
    return out;
}

// The working storage of RouteAround, kept from one line to the next so a
// page of many lines does not allocate and fault in a grid per line.
struct RouteScratch
{
    std::vector<TRect> boxes;
    TkrWayGrid grid;
    TkrWayScratch way;
    std::vector<int> starts, nodes;
};

// Routes the line along the gaps between the boxes near its two boxes: the
// shortest way with the fewest bends over a grid of lines 5 units outside
// every box edge. False when no route of at most six points exists.
bool RouteAround(TkrLineObject *l, const BoxIndex &index, RouteScratch &scratch)
{
    const TkrRectObject *parent = l->ParentItem();
    const TkrRectObject *child = l->ChildItem();
    if (!parent || !child || parent == child)
        return false;
    const TRect &a = parent->OrgRect();
    const TRect &b = child->OrgRect();
    // Within the page: a way above or left of it would not be seen, its
    // verbs standing alone at the edge.
    const TRect window{std::max(0, std::min(a.Left, b.Left) - kWindow),
                       std::max(0, std::min(a.Top, b.Top) - kWindow), std::max(a.Right, b.Right) + kWindow,
                       std::max(a.Bottom, b.Bottom) + kWindow};
    std::vector<TRect> &boxes = scratch.boxes;
    boxes.clear();
    // Boxes past the limit are not gathered: a link across the page would
    // otherwise visit most of it to be refused.
    if (index.Until(window, [&](const TkrRectObject *, const TRect &r) {
            boxes.push_back(r);
            return int(boxes.size()) > kMaxBoxes;
        }))
        return false;

    std::vector<Port> from, to;
    for (TAnchorKind s : {akLeft, akTop, akRight, akBottom}) {
        from.push_back(PortOf(a, s));
        to.push_back(PortOf(b, s));
    }
    TkrWayGrid &grid = scratch.grid;
    std::vector<int> &xs = grid.xs, &ys = grid.ys;
    xs.assign({window.Left, window.Right});
    ys.assign({window.Top, window.Bottom});
    for (const TRect &r : boxes) {
        xs.insert(xs.end(), {r.Left - kPort, r.Right + kPort});
        ys.insert(ys.end(), {r.Top - kPort, r.Bottom + kPort});
    }
    for (const std::vector<Port> *ports : {&from, &to})
        for (const Port &p : *ports) {
            xs.push_back(p.Out.x());
            ys.push_back(p.Out.y());
        }
    auto tidy = [](std::vector<int> &v, int lo, int hi) {
        v.erase(std::remove_if(v.begin(), v.end(), [lo, hi](int c) { return c < lo || c > hi; }), v.end());
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    tidy(xs, window.Left, window.Right);
    tidy(ys, window.Top, window.Bottom);
    const int nx = int(xs.size()), ny = int(ys.size());
    auto ix = [&xs](int x) { return int(std::lower_bound(xs.begin(), xs.end(), x) - xs.begin()); };
    auto iy = [&ys](int y) { return int(std::lower_bound(ys.begin(), ys.end(), y) - ys.begin()); };

    // What the boxes block: grid points inside them, and the grid segments
    // from a point to the next one right (h) or down (v) that cross them.
    grid.Open();
    for (const TRect &r : boxes)
        grid.Shut(r);

    // Shortest way over (point, direction), a bend costing kBend; the ports
    // as grid points.
    const auto onGrid = [&](const Port &p) {
        const int i = ix(p.Out.x()), j = iy(p.Out.y());
        if (i >= nx || j >= ny || xs[size_t(i)] != p.Out.x() || ys[size_t(j)] != p.Out.y() ||
            grid.Inside(j * nx + i))
            return -1;
        return j * nx + i;
    };
    std::vector<int> &starts = scratch.starts;
    starts.clear();
    for (const Port &p : from)
        if (const int node = onGrid(p); node >= 0)
            starts.push_back(node * 4 + p.Dir);
    TkrWayGoal goals[4];
    for (size_t k = 0; k < to.size(); ++k)
        goals[k] = {onGrid(to[k]), to[k].Dir};
    int bestSide = -1;
    std::vector<int> &nodes = scratch.nodes;
    if (!CheapestGridWay(grid, starts, goals, {kPort, kPort, kBend}, kMaxTurns, scratch.way, nodes, bestSide))
        return false;
    TPointList way;
    for (int node : nodes)
        way.append(QPoint(xs[size_t(node % nx)], ys[size_t(node / nx)]));
    // The port the way starts from is the one whose way out it took.
    const QPoint start = way.first();
    const Port *out = nullptr;
    for (const Port &p : from)
        if (p.Out == start)
            out = &p;
    const Port &in = to[size_t(bestSide)];
    if (!out)
        return false;
    TPointList pts{out->Edge};
    pts.append(way);
    pts.append(in.Edge);
    pts = Simplified(pts);
    // A stored link of more than six points is routed afresh when read.
    if (pts.size() > 6 || pts.size() < 2)
        return false;
    l->Line().StoreGeometry(out->Side, in.Side, pts, true);
    l->CalcRect();
    return true;
}

// Whether the piece a-b of l keeps kLaneClear from every box but its own two
// and stays out of those.
bool PieceClear(QPoint a, QPoint b, const TkrLineObject *l, const BoxIndex &index)
{
    const TRect q{std::min(a.x(), b.x()) - kLaneClear, std::min(a.y(), b.y()) - kLaneClear,
                  std::max(a.x(), b.x()) + kLaneClear, std::max(a.y(), b.y()) + kLaneClear};
    return !index.Until(q, [&](const TkrRectObject *box, const TRect &r) {
        // An end lies on its box's edge, the right and bottom ones a unit inside.
        if (box == l->ParentItem() || box == l->ChildItem())
            return SegmentMeets(a, b, {r.Left, r.Top, r.Right - 1, r.Bottom - 1});
        return SegmentMeets(
            a, b, {r.Left - kLaneClear, r.Top - kLaneClear, r.Right + kLaneClear, r.Bottom + kLaneClear});
    });
}

// One straight piece of a link, from point K - 1 to point K of its route,
// over [Lo, Hi] along its channel.
struct Piece
{
    TkrLineObject *Line;
    int K, Lo, Hi;
};

// The pieces on one line, by where they start, and the longest one's length:
// the pieces over a stretch are found without a walk over all of them.
struct Channel
{
    std::vector<Piece> Pieces;
    int Longest = 0;

    void Add(const Piece &p)
    {
        const auto at = std::upper_bound(Pieces.begin(), Pieces.end(), p.Lo,
                                         [](int lo, const Piece &e) { return lo < e.Lo; });
        Pieces.insert(at, p);
        Longest = std::max(Longest, p.Hi - p.Lo);
    }
    void Remove(const TkrLineObject *l, int k, int lo)
    {
        auto it = std::lower_bound(Pieces.begin(), Pieces.end(), lo,
                                   [](const Piece &e, int v) { return e.Lo < v; });
        for (; it != Pieces.end() && it->Lo == lo; ++it)
            if (it->Line == l && it->K == k) {
                Pieces.erase(it);
                return;
            }
    }
    // Whether f holds for a piece running along [lo, hi] for some length.
    template <class F> bool AnyAlong(int lo, int hi, F f) const
    {
        auto it = std::lower_bound(Pieces.begin(), Pieces.end(), lo - Longest,
                                   [](const Piece &e, int v) { return e.Lo < v; });
        for (; it != Pieces.end() && it->Lo < hi; ++it)
            if (it->Hi > lo && f(*it))
                return true;
        return false;
    }
};

// The pieces of the visible links by the line they lie on: horizontal ones
// by their y, vertical ones by their x.
using Channels = std::unordered_map<quint64, Channel>;

quint64 ChannelKey(bool horizontal, int at)
{
    return (quint64(horizontal ? 1 : 0) << 32) | quint32(at);
}

// Whether a piece of l over [lo, hi] at at would run along, or closer than
// kLaneMin beside, a piece of a link other than l and those of moving.
bool ChannelTaken(const Channels &channels, bool horizontal, int at, const TkrLineObject *l, int lo, int hi,
                  const QSet<const TkrLineObject *> &moving)
{
    for (int c = at - kLaneMin + 1; c <= at + kLaneMin - 1; ++c) {
        const auto it = channels.find(ChannelKey(horizontal, c));
        if (it == channels.end())
            continue;
        if (it->second.AnyAlong(lo, hi, [&](const Piece &p) { return p.Line != l && !moving.contains(p.Line); }))
            return true;
    }
    return false;
}

// The route of the piece's link with the piece moved sideways by off: empty
// unless it stays clear of the boxes, its neighbours keep their direction, an
// end stays on its box's side and no other link's piece but those of moving
// runs where it goes.
TPointList Shifted(const Piece &piece, bool horizontal, int off, const BoxIndex &index,
                   const Channels &channels, const QSet<const TkrLineObject *> &moving)
{
    const TkrLineObject *l = piece.Line;
    TPointList pts = l->Line().OrgPoints();
    const int k = piece.K, last = int(pts.size()) - 1;
    if (k < 1 || k > last)
        return {};
    // As it is now: a move of its neighbour this round stretched it.
    const QPoint a = pts[k - 1], b = pts[k];
    if (horizontal ? a.y() != b.y() : a.x() != b.x())
        return {};
    const int lo = horizontal ? std::min(a.x(), b.x()) : std::min(a.y(), b.y());
    const int hi = horizontal ? std::max(a.x(), b.x()) : std::max(a.y(), b.y());
    const int at = (horizontal ? a.y() : a.x()) + off;
    if (ChannelTaken(channels, horizontal, at, l, lo, hi, moving))
        return {};
    // An end moves along its side: only a piece leaving the side square does,
    // and the end stays clear of the side's corners.
    auto endStays = [&](const TkrRectObject *box, TAnchorKind side) {
        if (!box || horizontal != (side == akLeft || side == akRight))
            return false;
        const TRect &r = box->OrgRect();
        return horizontal ? r.Top + kLaneClear <= at && at <= r.Bottom - 1 - kLaneClear
                          : r.Left + kLaneClear <= at && at <= r.Right - 1 - kLaneClear;
    };
    if (k - 1 == 0 && !endStays(l->ParentItem(), l->Line().ParentAnchor()))
        return {};
    if (k == last && !endStays(l->ChildItem(), l->Line().ChildAnchor()))
        return {};
    const TPointList before = pts;
    for (int i : {k - 1, k}) {
        if (horizontal)
            pts[i].setY(at);
        else
            pts[i].setX(at);
    }
    // The pieces before and after stretch or shrink; none turns back or vanishes.
    auto along = [horizontal](QPoint p, QPoint q) { return horizontal ? q.y() - p.y() : q.x() - p.x(); };
    for (int i : {k - 1, k + 1}) {
        if (i < 1 || i > last)
            continue;
        const int was = along(before[i - 1], before[i]), now = along(pts[i - 1], pts[i]);
        if (now == 0 || (was > 0) != (now > 0))
            return {};
    }
    for (int i = std::max(1, k - 1); i <= std::min(last, k + 1); ++i) {
        if (!PieceClear(pts[i - 1], pts[i], l, index))
            return {};
        if (i == k)
            continue;
        // A neighbour stretched beside another link's piece: what it grew by.
        auto span = [horizontal](QPoint p, QPoint q) {
            return horizontal ? std::pair{std::min(p.y(), q.y()), std::max(p.y(), q.y())}
                              : std::pair{std::min(p.x(), q.x()), std::max(p.x(), q.x())};
        };
        const auto [wasLo, wasHi] = span(before[i - 1], before[i]);
        const auto [nowLo, nowHi] = span(pts[i - 1], pts[i]);
        const int across = horizontal ? pts[i].x() : pts[i].y();
        if ((nowLo < wasLo && ChannelTaken(channels, !horizontal, across, l, nowLo, wasLo, moving)) ||
            (nowHi > wasHi && ChannelTaken(channels, !horizontal, across, l, wasHi, nowHi, moving)))
            return {};
    }
    return pts;
}

// How far the piece can move sideways each way, by steps of one, up to
// kLaneReach: the offsets from back to forth are all free.
std::pair<int, int> Room(const Piece &piece, bool horizontal, const BoxIndex &index, const Channels &channels,
                         const QSet<const TkrLineObject *> &moving)
{
    int back = 0, forth = 0;
    while (back < kLaneReach && !Shifted(piece, horizontal, -(back + 1), index, channels, moving).isEmpty())
        ++back;
    while (forth < kLaneReach && !Shifted(piece, horizontal, forth + 1, index, channels, moving).isEmpty())
        ++forth;
    return {-back, forth};
}

// The ways a piece's route turns off it at its two ends: -1 towards the
// smaller coordinate (up or left), 1 towards the larger, 0 at an end of the
// route; with where along the piece each turn is.
struct Turns
{
    int At[2], Way[2];
};

Turns TurnsOf(const Piece &p, bool horizontal)
{
    const TPointList &pts = p.Line->Line().OrgPoints();
    Turns t{};
    const int ends[2] = {p.K - 1, p.K}, nexts[2] = {p.K - 2, p.K + 1};
    for (int e = 0; e < 2; ++e) {
        const QPoint at = pts[ends[e]];
        t.At[e] = horizontal ? at.x() : at.y();
        if (nexts[e] < 0 || nexts[e] >= int(pts.size())) {
            t.Way[e] = 0;
            continue;
        }
        const QPoint to = pts[nexts[e]];
        const int d = horizontal ? to.y() - at.y() : to.x() - at.x();
        t.Way[e] = d < 0 ? -1 : (d > 0 ? 1 : 0);
    }
    return t;
}

// How many crossings putting piece p on a lane before q (nearer the smaller
// coordinate) makes: p's turns towards q within q's run and q's turns
// towards p within p's run.
int CrossingsBefore(const Piece &p, const Turns &tp, const Piece &q, const Turns &tq)
{
    int n = 0;
    for (int e = 0; e < 2; ++e) {
        if (tp.Way[e] > 0 && q.Lo < tp.At[e] && tp.At[e] < q.Hi)
            ++n;
        if (tq.Way[e] < 0 && p.Lo < tq.At[e] && tq.At[e] < p.Hi)
            ++n;
    }
    return n;
}

// Pieces of several links that run along one another on one channel: each
// gets a lane of its own, as far apart as the room they all have allows
// (kLane at most, kLaneMin at least), in the order that crosses the fewest
// of their turns. A piece of a link not in movable stays where it is. False
// when nothing moved.
bool SpreadCluster(std::vector<Piece> cluster, bool horizontal, const QSet<const TkrLineObject *> &movable,
                   const BoxIndex &index, Channels &channels)
{
    // One piece per link (a route does not run along itself).
    QSet<const TkrLineObject *> run;
    cluster.erase(std::remove_if(cluster.begin(), cluster.end(),
                                 [&run](const Piece &p) {
                                     if (run.contains(p.Line))
                                         return true;
                                     run.insert(p.Line);
                                     return false;
                                 }),
                  cluster.end());
    const int n = int(cluster.size());
    // More than the lanes within reach could hold: the run stays as it is.
    if (n < 2 || n > 2 * kLaneReach / kLaneMin + 1)
        return false;
    // Lanes in order: an insertion by the crossings each order makes (few
    // pieces share a run).
    std::vector<Turns> turns;
    for (const Piece &p : cluster)
        turns.push_back(TurnsOf(p, horizontal));
    std::vector<int> order;
    for (int i = 0; i < n; ++i) {
        auto at = order.end();
        while (at != order.begin() &&
               CrossingsBefore(cluster[size_t(i)], turns[size_t(i)], cluster[size_t(*(at - 1))],
                               turns[size_t(*(at - 1))]) <
                   CrossingsBefore(cluster[size_t(*(at - 1))], turns[size_t(*(at - 1))], cluster[size_t(i)],
                                   turns[size_t(i)]))
            --at;
        order.insert(at, i);
    }
    // The room every piece has, measured past the pieces of the run itself;
    // a piece that stays fixes where the lanes lie.
    int lo = -kLaneReach, hi = kLaneReach, fixedRank = -1;
    for (int r = 0; r < n; ++r) {
        const Piece &p = cluster[size_t(order[size_t(r)])];
        if (!movable.contains(p.Line)) {
            if (fixedRank >= 0)
                return false;
            fixedRank = r;
            continue;
        }
        const auto [back, forth] = Room(p, horizontal, index, channels, run);
        lo = std::max(lo, back);
        hi = std::min(hi, forth);
    }
    int step = kLane;
    int first = 0;
    for (; step >= kLaneMin; --step) {
        const int span = (n - 1) * step;
        first = fixedRank >= 0 ? -fixedRank * step : std::clamp(-span / 2, lo, std::max(lo, hi - span));
        if (first >= lo && first + span <= hi)
            break;
    }
    if (step < kLaneMin)
        return false;
    bool moved = false;
    QSet<const TkrLineObject *> waiting = run;
    for (int r = 0; r < n; ++r) {
        const Piece &p = cluster[size_t(order[size_t(r)])];
        waiting.remove(p.Line);
        const int off = first + r * step;
        if (off == 0 || !movable.contains(p.Line))
            continue;
        const TPointList pts = Shifted(p, horizontal, off, index, channels, waiting);
        if (pts.isEmpty())
            continue;
        TkrLineObject *l = p.Line;
        const TPointList before = l->Line().OrgPoints();
        l->Line().StoreGeometry(l->Line().ParentAnchor(), l->Line().ChildAnchor(), pts, true);
        l->CalcRect();
        // The piece where it went and its neighbours as they stretched, for
        // the pieces placed after it, instead of where they were.
        for (int i = std::max(1, p.K - 1); i <= std::min(int(pts.size()) - 1, p.K + 1); ++i) {
            const QPoint was = before[i - 1], wasTo = before[i];
            const bool wasH = was.y() == wasTo.y();
            const auto it = channels.find(ChannelKey(wasH, wasH ? was.y() : was.x()));
            if (it != channels.end())
                it->second.Remove(l, i, wasH ? std::min(was.x(), wasTo.x()) : std::min(was.y(), wasTo.y()));
            const QPoint a = pts[i - 1], b = pts[i];
            const bool h = a.y() == b.y();
            channels[ChannelKey(h, h ? a.y() : a.x())].Add(
                {l, i, h ? std::min(a.x(), b.x()) : std::min(a.y(), b.y()),
                 h ? std::max(a.x(), b.x()) : std::max(a.y(), b.y())});
        }
        moved = true;
    }
    return moved;
}

// Links whose pieces run along one another on one line (their routes take
// the same channel between two rows of boxes, or meet a side at one point)
// cannot be told apart: of lines, those whose piece runs along another link's
// move to lanes of their own where the boxes leave room. Works channel by
// channel, a few rounds, as a move stretches the pieces next to it.
void SeparateLanes(const TkrModelView *view, const QList<TkrLineObject *> &lines, const BoxIndex &index)
{
    QSet<const TkrLineObject *> movable;
    for (const TkrLineObject *l : lines)
        movable.insert(l);
    for (int round = 0; round < kLaneRounds; ++round) {
        Channels channels;
        std::vector<quint64> keys;
        for (TkrLineObject *l : view->LItems()) {
            if (!l->Visible())
                continue;
            const TPointList &pts = l->Line().OrgPoints();
            for (int k = 1; k < int(pts.size()); ++k) {
                const QPoint a = pts[k - 1], b = pts[k];
                if (a == b || (a.x() != b.x() && a.y() != b.y()))
                    continue;
                const bool horizontal = a.y() == b.y();
                const quint64 key = ChannelKey(horizontal, horizontal ? a.y() : a.x());
                std::vector<Piece> &in = channels[key].Pieces;
                if (in.size() == 1)
                    keys.push_back(key);
                in.push_back(horizontal ? Piece{l, k, std::min(a.x(), b.x()), std::max(a.x(), b.x())}
                                        : Piece{l, k, std::min(a.y(), b.y()), std::max(a.y(), b.y())});
            }
        }
        for (auto &[key, c] : channels) {
            std::sort(c.Pieces.begin(), c.Pieces.end(), [](const Piece &a, const Piece &b) { return a.Lo < b.Lo; });
            for (const Piece &p : c.Pieces)
                c.Longest = std::max(c.Longest, p.Hi - p.Lo);
        }
        bool moved = false;
        for (const quint64 key : keys) {
            const std::vector<Piece> pieces = channels[key].Pieces;
            const bool horizontal = (key >> 32) != 0;
            // Runs of pieces that overlap one another, one after the other.
            size_t from = 0;
            while (from < pieces.size()) {
                size_t to = from + 1;
                int reach = pieces[from].Hi;
                bool several = false;
                while (to < pieces.size() && pieces[to].Lo < reach) {
                    several = several || pieces[to].Line != pieces[from].Line;
                    reach = std::max(reach, pieces[to].Hi);
                    ++to;
                }
                if (several) {
                    const std::vector<Piece> cluster(pieces.begin() + long(from), pieces.begin() + long(to));
                    moved = SpreadCluster(cluster, horizontal, movable, index, channels) || moved;
                }
                from = to;
            }
        }
        if (!moved)
            break;
    }
}

// The free place for a junction nearest to (cx, cy), its centre: 10 units
// clear of every other box. Candidates are the target itself and the places
// just clear of the boxes around it.
QPoint FreeJunctionPlace(const TkrSubType *j, const BoxIndex &index, int cx, int cy)
{
    const int w = j->OrgWidth(), h = j->OrgHeight();
    auto free = [&](int x, int y) {
        bool clear = true;
        index.ForEach({x - kRouteMargin, y - kRouteMargin, x + w + kRouteMargin, y + h + kRouteMargin},
                      [&](const TkrRectObject *b, const TRect &) {
                          if (b != j)
                              clear = false;
                      });
        return clear && x >= 0 && y >= 0;
    };
    for (int reach = 300; reach <= 2400; reach *= 2) {
        std::vector<int> xs{cx - w / 2}, ys{cy - h / 2};
        index.ForEach({cx - reach, cy - reach, cx + reach, cy + reach},
                      [&](const TkrRectObject *b, const TRect &r) {
                          if (b == j)
                              return;
                          xs.insert(xs.end(), {r.Right + kRouteMargin + 1, r.Left - kRouteMargin - 1 - w});
                          ys.insert(ys.end(), {r.Bottom + kRouteMargin + 1, r.Top - kRouteMargin - 1 - h});
                      });
        std::vector<std::pair<long long, QPoint>> places;
        for (int x : xs)
            for (int y : ys) {
                const long long dx = x + w / 2 - cx, dy = y + h / 2 - cy;
                places.push_back({dx * dx + dy * dy, QPoint(x, y)});
            }
        std::sort(places.begin(), places.end(),
                  [](const auto &p, const auto &q) { return p.first < q.first; });
        for (const auto &[d, p] : places)
            if (free(p.x(), p.y()))
                return p;
    }
    return {j->OrgLeft(), j->OrgTop()};
}

} // namespace

void ClearLinksAndJunctions(TkrModelView *view, const QList<TkrSubType *> &junctions,
                            const QList<TkrLineObject *> &lines)
{
    BoxIndex index(view);
    for (TkrSubType *j : junctions) {
        const TkrSubTypeInstance *st = j->Instance();
        const TkrEntityInstance *pe = st->ParentEntity();
        const auto *parent = pe ? dynamic_cast<const TkrRectObject *>(pe->FindDrawObject(view)) : nullptr;
        const TkrRectObject *child = nullptr;
        for (qsizetype k = 0; k < st->ChildEntityCount() && !child; ++k)
            child = dynamic_cast<const TkrRectObject *>(st->GetChildEntity(k)->FindDrawObject(view));
        if (!parent || !child || !j->Visible())
            continue;
        const QPoint p = FreeJunctionPlace(j, index, (parent->OrgCenterX() + child->OrgCenterX()) / 2,
                                           (parent->OrgCenterY() + child->OrgCenterY()) / 2);
        index.Remove(j);
        j->SetOrgRect(Bounds(p.x(), p.y(), j->OrgWidth(), j->OrgHeight()));
        index.Add(j);
    }
    RouteScratch scratch;
    for (TkrLineObject *l : lines)
        if (l->Visible() && MeetsOtherBox(l, index))
            RouteAround(l, index, scratch);
    SeparateLanes(view, lines, index);
}

void ClearLink(TkrModelView *view, TkrLineObject *line)
{
    if (line != nullptr)
        ClearLinksAndJunctions(view, {}, {line});
}

void MakeRoomForGrownBoxes(TkrModelView *view, const QList<std::pair<TkrRectObject *, TRect>> &grown)
{
    struct Growth
    {
        int Edge, By;
    };
    std::vector<Growth> across, down; // by the old right edge, the old bottom
    bool covers = false, resized = false;
    BoxIndex index(view);
    for (const auto &[box, before] : grown) {
        const TRect now = box->OrgRect();
        resized = resized || (box->Visible() && now != before);
        const int dx = now.Right - before.Right, dy = now.Bottom - before.Bottom;
        if ((dx <= 0 && dy <= 0) || !box->Visible())
            continue;
        if (dx > 0)
            across.push_back({before.Right, dx});
        if (dy > 0)
            down.push_back({before.Bottom, dy});
        auto meets = [](const TRect &a, const TRect &b) {
            return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
        };
        covers = covers || index.Until(now, [&](const TkrRectObject *other, const TRect &r) {
            return other != box && meets(now, r) && !meets(before, r);
        });
    }
    if (!covers) {
        // A box of another size has its links meet its sides elsewhere: one
        // may now run through a box that stayed where it was.
        if (resized)
            ClearLinksAndJunctions(view, {}, view->LItems());
        return;
    }
    // The shift of an edge at x: what every box whose old right edge lies at
    // or left of x grew. Growing only moves boxes away from one another.
    auto sums = [](std::vector<Growth> &g) {
        std::sort(g.begin(), g.end(), [](const Growth &a, const Growth &b) { return a.Edge < b.Edge; });
        for (size_t i = 1; i < g.size(); ++i)
            g[i].By += g[i - 1].By;
    };
    sums(across);
    sums(down);
    auto shift = [](const std::vector<Growth> &g, int at) {
        const auto it = std::upper_bound(g.begin(), g.end(), at, [](int v, const Growth &e) { return v < e.Edge; });
        return it == g.begin() ? 0 : std::prev(it)->By;
    };
    struct Move
    {
        TkrRectObject *Box;
        int Dx, Dy;
    };
    std::vector<Move> moves;
    for (TkrRectObject *b : view->RItems()) {
        if (!b->Visible())
            continue;
        const int dx = shift(across, b->OrgLeft()), dy = shift(down, b->OrgTop());
        if (dx != 0 || dy != 0)
            moves.push_back({b, dx, dy});
    }
    const double zoom = view->Zoom();
    for (const Move &m : moves) {
        m.Box->SetLeft(int(std::lround((m.Box->OrgLeft() + m.Dx) * zoom)));
        m.Box->SetTop(int(std::lround((m.Box->OrgTop() + m.Dy) * zoom)));
    }
    ClearLinksAndJunctions(view, {}, view->LItems());
}
