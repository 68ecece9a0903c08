#include "diagram/gridway.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <deque>

namespace {

int BucketOf(quint32 key, quint32 last)
{
    return key == last ? 0 : 32 - std::countl_zero(key ^ last);
}

// Turns[dir][arrive][sx][sy]: the fewest turns on any rectilinear way in
// the open plane that starts heading dir and reaches a point in direction
// (sx - 1, sy - 1) from the start (signs of the differences), counting one
// more when it does not arrive heading arrive. No way over the grid turns
// less, so with the length it bounds what remains from below. Found once by
// a search on a small lattice, large enough for every order of coordinates
// such a way needs.
struct TurnTable
{
    unsigned char Turns[4][4][3][3];
    TurnTable()
    {
        constexpr int kHalf = 8, kSide = 2 * kHalf + 1, kGoal = 4;
        constexpr int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
        const auto state = [](int x, int y, int d) { return ((y + kHalf) * kSide + (x + kHalf)) * 4 + d; };
        std::vector<int> cost(size_t(kSide * kSide * 4));
        std::deque<int> todo;
        for (int dir = 0; dir < 4; ++dir) {
            // Fewest turns to each (point, heading): straight on first.
            std::fill(cost.begin(), cost.end(), INT_MAX);
            cost[size_t(state(0, 0, dir))] = 0;
            todo.assign({state(0, 0, dir)});
            while (!todo.empty()) {
                const int s = todo.front();
                todo.pop_front();
                const int d = s % 4, x = (s / 4) % kSide - kHalf, y = (s / 4) / kSide - kHalf;
                for (int nd = 0; nd < 4; ++nd) {
                    const int nx = x + dx[nd], ny = y + dy[nd];
                    if (nd == (d + 2) % 4 || std::abs(nx) > kHalf || std::abs(ny) > kHalf)
                        continue;
                    const int ns = state(nx, ny, nd), c = cost[size_t(s)] + (nd != d);
                    if (c < cost[size_t(ns)]) {
                        cost[size_t(ns)] = c;
                        nd == d ? todo.push_front(ns) : todo.push_back(ns);
                    }
                }
            }
            for (int sx = 0; sx < 3; ++sx)
                for (int sy = 0; sy < 3; ++sy)
                    for (int arrive = 0; arrive < 4; ++arrive) {
                        int least = INT_MAX;
                        for (int d = 0; d < 4; ++d)
                            if (const int c = cost[size_t(state((sx - 1) * kGoal, (sy - 1) * kGoal, d))];
                                c != INT_MAX)
                                least = std::min(least, c + (d != arrive));
                        Turns[dir][arrive][sx][sy] = (unsigned char)least;
                    }
        }
    }
};

int Sign3(int v)
{
    return v < 0 ? 0 : v == 0 ? 1 : 2;
}

const TurnTable &TurnTableOnce()
{
    static const TurnTable table;
    return table;
}

// The grid point one step from (i, j) in direction dir; false when the step
// leaves the grid, crosses a box or ends inside one.
inline bool Step(const TkrWayGrid &grid, int i, int j, int dir, int &ni, int &nj)
{
    const int nx = grid.Nx(), ny = grid.Ny();
    ni = i;
    nj = j;
    bool open = false;
    const unsigned char *flags = grid.flags.data();
    switch (dir) {
    case 0:
        open = i + 1 < nx && !(flags[size_t(j) * nx + i] & TkrWayGrid::kShutRight);
        ++ni;
        break;
    case 2:
        open = i > 0 && !(flags[size_t(j) * nx + i - 1] & TkrWayGrid::kShutRight);
        --ni;
        break;
    case 1:
        open = j + 1 < ny && !(flags[size_t(j) * nx + i] & TkrWayGrid::kShutDown);
        ++nj;
        break;
    default:
        open = j > 0 && !(flags[size_t(j - 1) * nx + i] & TkrWayGrid::kShutDown);
        --nj;
        break;
    }
    return open && !(flags[size_t(nj) * nx + ni] & TkrWayGrid::kInside);
}

// The goals as the searches see them: which goal a point stands for (a
// later goal on the same point replaces an earlier one), and the points with
// the heading the last piece goes in.
struct GoalSet
{
    const TkrWayGoal (&Goals)[4];
    const TurnTable &Table = TurnTableOnce();
    int At[4] = {-1, -1, -1, -1};
    int X[4], Y[4], Arrive[4], Count = 0;
    // Per goal and grid line: the distance to the goal's line and the sign
    // of the difference (Sign3), so that a state's estimate is lookups.
    std::vector<int> DX[4], DY[4];
    std::vector<unsigned char> SX[4], SY[4];

    GoalSet(const TkrWayGrid &grid, const TkrWayGoal (&goals)[4])
        : Goals(goals)
    {
        const int nx = grid.Nx();
        for (int k = 0; k < 4; ++k)
            for (int m = 0; m <= k; ++m)
                if (goals[k].Node >= 0 && goals[m].Node == goals[k].Node)
                    At[m] = k;
        for (int k = 0; k < 4; ++k) {
            if (goals[k].Node < 0 || At[k] != k)
                continue;
            X[Count] = grid.xs[size_t(goals[k].Node % nx)];
            Y[Count] = grid.ys[size_t(goals[k].Node / nx)];
            Arrive[Count] = ArriveOf(k);
            ++Count;
        }
        for (int k = 0; k < Count; ++k) {
            DX[k].resize(grid.xs.size());
            SX[k].resize(grid.xs.size());
            for (size_t i = 0; i < grid.xs.size(); ++i) {
                DX[k][i] = std::abs(grid.xs[i] - X[k]);
                SX[k][i] = (unsigned char)Sign3(X[k] - grid.xs[i]);
            }
            DY[k].resize(grid.ys.size());
            SY[k].resize(grid.ys.size());
            for (size_t j = 0; j < grid.ys.size(); ++j) {
                DY[k][j] = std::abs(grid.ys[j] - Y[k]);
                SY[k][j] = (unsigned char)Sign3(Y[k] - grid.ys[j]);
            }
        }
    }
    int ArriveOf(int k) const { return (Goals[k].Dir + 2) % 4; }
    int GoalOf(int node) const
    {
        for (int k = 0; k < 4; ++k)
            if (Goals[k].Node == node)
                return At[k];
        return -1;
    }
    // The fewest turns from grid point (i, j) heading dir to a goal, the
    // last piece's counted.
    int Turns(int i, int j, int dir) const
    {
        int least = INT_MAX;
        for (int k = 0; k < Count; ++k)
            least = std::min<int>(least, Table.Turns[dir][Arrive[k]][SX[k][size_t(i)]][SY[k][size_t(j)]]);
        return least;
    }
    // What remains at least from grid point (i, j) heading dir: the length
    // to a goal, the turns no way there can do without, and the last piece.
    // Along a step it falls by at most the step's cost.
    int Remains(int i, int j, int dir, const TkrWayCosts &costs) const
    {
        int least = INT_MAX;
        for (int k = 0; k < Count; ++k)
            least = std::min(least, DX[k][size_t(i)] + DY[k][size_t(j)] +
                                        costs.Bend * Table.Turns[dir][Arrive[k]][SX[k][size_t(i)]][SY[k][size_t(j)]]);
        return least + costs.End;
    }
};

// Whether a way from starts to a goal turns at most maxBends times, the
// last piece's turn counted. States go in layers by their fewest turns so
// far plus the turns still needed in the open plane, lowest layer first,
// and states whose sum exceeds maxBends are left out; the fewest turns of a
// state only fall, and the sum does not fall along a step.
bool WithinBends(const TkrWayGrid &grid, const std::vector<int> &starts, const GoalSet &goals, int maxBends,
                 TkrWayScratch &scratch)
{
    Q_ASSERT(maxBends <= 250); // turns are kept in bytes
    const int nx = grid.Nx();
    std::vector<unsigned char> &bends = scratch.bends;
    std::vector<unsigned> &stamp = scratch.bendStamp;
    const size_t states = size_t(nx) * grid.Ny() * 4;
    if (stamp.size() < states) {
        bends.resize(states);
        stamp.resize(states, 0);
    }
    if (++scratch.bendLine == 0) {
        std::fill(stamp.begin(), stamp.end(), 0);
        scratch.bendLine = 1;
    }
    const unsigned line = scratch.bendLine;
    std::vector<std::vector<TkrWayScratch::Item>> &layers = scratch.layers;
    layers.resize(size_t(maxBends) + 1);
    for (std::vector<TkrWayScratch::Item> &layer : layers)
        layer.clear();
    const auto reach = [&](int s, int b, int i, int j) {
        if (b > maxBends || (stamp[size_t(s)] == line && bends[size_t(s)] <= b))
            return;
        const int least = b + goals.Turns(i, j, s % 4);
        if (least > maxBends)
            return;
        stamp[size_t(s)] = line;
        bends[size_t(s)] = (unsigned char)b;
        layers[size_t(least)].push_back({0, b, s});
    };
    for (int s : starts)
        reach(s, 0, (s / 4) % nx, (s / 4) / nx);
    for (std::vector<TkrWayScratch::Item> &layer : layers) {
        for (size_t q = 0; q < layer.size(); ++q) {
            const int s = layer[q].State, b = layer[q].Cost;
            if (bends[size_t(s)] != b)
                continue; // reached with fewer turns since
            const int node = s / 4, dir = s % 4;
            const int i = node % nx, j = node / nx;
            if (const int k = goals.GoalOf(node);
                k >= 0 && b + (dir == goals.ArriveOf(k) ? 0 : 1) <= maxBends)
                return true;
            for (int nd = 0; nd < 4; ++nd) {
                int ni, nj;
                if (nd == (dir + 2) % 4 || !Step(grid, i, j, nd, ni, nj))
                    continue;
                reach((nj * nx + ni) * 4 + nd, b + (nd == dir ? 0 : 1), ni, nj);
            }
        }
    }
    return false;
}

} // namespace

void TkrWayGrid::Shut(const TRect &r)
{
    const int nx = Nx(), ny = Ny();
    const int i0 = int(std::upper_bound(xs.begin(), xs.end(), r.Left) - xs.begin());
    const int i1 = int(std::lower_bound(xs.begin(), xs.end(), r.Right) - xs.begin()); // exclusive
    const int j0 = int(std::upper_bound(ys.begin(), ys.end(), r.Top) - ys.begin());
    const int j1 = int(std::lower_bound(ys.begin(), ys.end(), r.Bottom) - ys.begin());
    for (int j = j0; j < j1; ++j) {
        for (int i = i0; i < i1; ++i)
            flags[size_t(j) * nx + i] |= kInside;
        // Pieces (i, i + 1) that overlap the open span (Left, Right).
        for (int i = std::max(0, i0 - 1); i < std::min(nx - 1, i1); ++i)
            flags[size_t(j) * nx + i] |= kShutRight;
    }
    for (int i = i0; i < i1; ++i)
        for (int j = std::max(0, j0 - 1); j < std::min(ny - 1, j1); ++j)
            flags[size_t(j) * nx + i] |= kShutDown;
}

void TkrWayScratch::Queue::Clear()
{
    for (std::vector<Item> &b : Buckets)
        b.clear();
    Last = 0;
    Count = 0;
}

void TkrWayScratch::Queue::Push(const Item &item)
{
    Buckets[BucketOf(item.Key, Last)].push_back(item);
    ++Count;
}

TkrWayScratch::Item TkrWayScratch::Queue::Pop()
{
    if (Buckets[0].empty()) {
        int i = 1;
        while (Buckets[i].empty())
            ++i;
        std::vector<Item> &b = Buckets[i];
        Last = std::min_element(b.begin(), b.end(), [](const Item &p, const Item &q) {
                   return p.Key < q.Key;
               })->Key;
        for (const Item &item : b)
            Buckets[BucketOf(item.Key, Last)].push_back(item);
        b.clear();
    }
    const Item item = Buckets[0].back();
    Buckets[0].pop_back();
    --Count;
    return item;
}

bool CheapestGridWay(const TkrWayGrid &grid, const std::vector<int> &starts, const TkrWayGoal (&goals)[4],
                     const TkrWayCosts &costs, int maxBends, TkrWayScratch &scratch, std::vector<int> &nodes,
                     int &goal)
{
    nodes.clear();
    goal = -1;
    const GoalSet goalSet(grid, goals);
    if (goalSet.Count == 0 || (maxBends >= 0 && !WithinBends(grid, starts, goalSet, maxBends, scratch)))
        return false;
    const std::vector<int> &xs = grid.xs, &ys = grid.ys;
    const int nx = grid.Nx(), ny = grid.Ny();
    const int states = nx * ny * 4;
    std::vector<int> &dist = scratch.dist, &prev = scratch.prev;
    std::vector<unsigned> &stamp = scratch.stamp;
    if (stamp.size() < size_t(states)) {
        dist.resize(size_t(states));
        prev.resize(size_t(states));
        stamp.resize(size_t(states), 0);
    }
    // dist and prev of a state hold for this way only where its stamp is the
    // way's: a grid of a few hundred thousand states is not cleared for each
    // way, when the search touches a part of it.
    if (++scratch.line == 0) {
        std::fill(stamp.begin(), stamp.end(), 0);
        scratch.line = 1;
    }
    const unsigned line = scratch.line;
    const auto distOf = [&](int s) { return stamp[size_t(s)] == line ? dist[size_t(s)] : INT_MAX; };
    const auto prevOf = [&](int s) { return stamp[size_t(s)] == line ? prev[size_t(s)] : -1; };

    // No state is settled before its cheapest predecessor: the estimate
    // falls along a step by at most the step's cost.
    const auto remains = [&](int i, int j, int dir) { return goalSet.Remains(i, j, dir, costs); };
    TkrWayScratch::Queue &heap = scratch.queue;
    heap.Clear();
    // Keyed by the estimate, which never falls along a step. The order
    // among states of one estimate changes how soon a way is found, not which
    // way is chosen: all of them are settled before the search ends.
    const auto push = [&heap](int f, int d, int s) { heap.Push({quint32(f), d, s}); };
    for (int s : starts) {
        if (distOf(s) <= costs.Start)
            continue;
        stamp[size_t(s)] = line;
        dist[size_t(s)] = costs.Start;
        prev[size_t(s)] = -1;
        const int node = s / 4;
        push(costs.Start + remains(node % nx, node / nx, s % 4), costs.Start, s);
    }
    int best = INT_MAX, bestCost = INT_MAX, bestState = -1;
    while (!heap.Empty()) {
        const TkrWayScratch::Item item = heap.Pop();
        const int f = int(item.Key), d = item.Cost, s = item.State;
        if (f > best)
            break; // everything left costs more than the way found
        if (d != distOf(s))
            continue;
        const int node = s / 4, dir = s % 4;
        const int i = node % nx, j = node / nx;
        if (const int k = goalSet.GoalOf(node); k >= 0) {
            const int total = d + costs.End + (dir == goalSet.ArriveOf(k) ? 0 : costs.Bend);
            if (total < best || (total == best && (d < bestCost || (d == bestCost && s < bestState)))) {
                best = total;
                bestCost = d;
                bestState = s;
                goal = k;
            }
        }
        for (int nd = 0; nd < 4; ++nd) {
            if (nd == (dir + 2) % 4)
                continue;
            int ni, nj;
            if (!Step(grid, i, j, nd, ni, nj))
                continue;
            const int len =
                std::abs(xs[size_t(ni)] - xs[size_t(i)]) + std::abs(ys[size_t(nj)] - ys[size_t(j)]);
            const int ns = (nj * nx + ni) * 4 + nd;
            const int nd2 = d + len + (nd == dir ? 0 : costs.Bend);
            const int old = distOf(ns);
            if (nd2 < old) {
                stamp[size_t(ns)] = line;
                dist[size_t(ns)] = nd2;
                prev[size_t(ns)] = s;
                push(nd2 + remains(ni, nj, nd), nd2, ns);
            } else if (nd2 == old) {
                // As cheap: the predecessor with the smaller (cost, state).
                const int p = prev[size_t(ns)];
                if (p >= 0 && (d < dist[size_t(p)] || (d == dist[size_t(p)] && s < p)))
                    prev[size_t(ns)] = s;
            }
        }
    }
    if (bestState < 0)
        return false;
    for (int s = bestState; s >= 0; s = prevOf(s))
        nodes.push_back(s / 4);
    std::reverse(nodes.begin(), nodes.end());
    return true;
}
