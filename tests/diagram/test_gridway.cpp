// The cheapest way over a grid around boxes, led towards its goals, against
// a plain search that settles every state in (cost, state) order.

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <climits>
#include <deque>
#include <queue>

#include "diagram/gridway.h"

namespace {

struct Case
{
    TkrWayGrid grid;
    std::vector<int> starts;
    TkrWayGoal goals[4];
};

bool Step(const TkrWayGrid &g, int i, int j, int dir, int &ni, int &nj)
{
    const int nx = g.Nx(), ny = g.Ny();
    ni = i + (dir == 0) - (dir == 2);
    nj = j + (dir == 1) - (dir == 3);
    if (ni < 0 || nj < 0 || ni >= nx || nj >= ny)
        return false;
    const bool shut = dir == 0   ? g.flags[size_t(j) * nx + i] & TkrWayGrid::kShutRight
                      : dir == 2 ? g.flags[size_t(j) * nx + ni] & TkrWayGrid::kShutRight
                      : dir == 1 ? g.flags[size_t(j) * nx + i] & TkrWayGrid::kShutDown
                                 : g.flags[size_t(nj) * nx + i] & TkrWayGrid::kShutDown;
    return !shut && !g.Inside(nj * nx + ni);
}

// The goal a point stands for: the last one on it.
int GoalOf(const TkrWayGoal (&goals)[4], int node)
{
    int k = -1;
    for (int m = 0; m < 4; ++m)
        if (goals[m].Node == node)
            k = m;
    return k;
}

// Every state settled in (cost, state) order; a state keeps the first
// predecessor that reached it cheapest, the first goal state of the lowest
// total wins.
bool PlainWay(const Case &c, const TkrWayCosts &costs, std::vector<int> &nodes, int &goal)
{
    const TkrWayGrid &g = c.grid;
    const int nx = g.Nx(), states = nx * g.Ny() * 4;
    std::vector<int> dist(size_t(states), INT_MAX), prev(size_t(states), -1);
    std::priority_queue<std::pair<int, int>, std::vector<std::pair<int, int>>, std::greater<>> heap;
    for (int s : c.starts) {
        dist[size_t(s)] = costs.Start;
        heap.push({costs.Start, s});
    }
    int best = INT_MAX, bestState = -1;
    goal = -1;
    while (!heap.empty()) {
        const auto [d, s] = heap.top();
        heap.pop();
        if (d != dist[size_t(s)] || d >= best)
            continue;
        const int node = s / 4, dir = s % 4;
        if (const int k = GoalOf(c.goals, node); k >= 0) {
            const int total = d + costs.End + (dir == (c.goals[k].Dir + 2) % 4 ? 0 : costs.Bend);
            if (total < best) {
                best = total;
                bestState = s;
                goal = k;
            }
        }
        for (int nd = 0; nd < 4; ++nd) {
            int ni, nj;
            if (nd == (dir + 2) % 4 || !Step(g, node % nx, node / nx, nd, ni, nj))
                continue;
            const int ns = (nj * nx + ni) * 4 + nd;
            const int nd2 = d + std::abs(g.xs[size_t(ni)] - g.xs[size_t(node % nx)]) +
                            std::abs(g.ys[size_t(nj)] - g.ys[size_t(node / nx)]) +
                            (nd == dir ? 0 : costs.Bend);
            if (nd2 < dist[size_t(ns)]) {
                dist[size_t(ns)] = nd2;
                prev[size_t(ns)] = s;
                heap.push({nd2, ns});
            }
        }
    }
    nodes.clear();
    for (int s = bestState; s >= 0; s = prev[size_t(s)])
        nodes.insert(nodes.begin(), s / 4);
    return bestState >= 0;
}

// The fewest turns of any way, the last piece's counted; INT_MAX for none.
int FewestTurns(const Case &c)
{
    const TkrWayGrid &g = c.grid;
    const int nx = g.Nx();
    std::vector<int> turns(size_t(nx) * g.Ny() * 4, INT_MAX);
    std::deque<int> todo;
    for (int s : c.starts) {
        turns[size_t(s)] = 0;
        todo.push_back(s);
    }
    int least = INT_MAX;
    while (!todo.empty()) {
        const int s = todo.front();
        todo.pop_front();
        const int node = s / 4, dir = s % 4, t = turns[size_t(s)];
        if (const int k = GoalOf(c.goals, node); k >= 0)
            least = std::min(least, t + (dir == (c.goals[k].Dir + 2) % 4 ? 0 : 1));
        for (int nd = 0; nd < 4; ++nd) {
            int ni, nj;
            if (nd == (dir + 2) % 4 || !Step(g, node % nx, node / nx, nd, ni, nj))
                continue;
            const int ns = (nj * nx + ni) * 4 + nd;
            if (t + (nd != dir) < turns[size_t(ns)]) {
                turns[size_t(ns)] = t + (nd != dir);
                nd == dir ? todo.push_front(ns) : todo.push_back(ns);
            }
        }
    }
    return least;
}

// Grid lines at gaps drawn from a few sizes, so that ways of equal cost are
// common; boxes as rectangles between the lines, closing what they cover as
// the routing does.
Case RandomCase(QRandomGenerator &rng)
{
    Case c;
    TkrWayGrid &g = c.grid;
    const int nx = rng.bounded(2, 16), ny = rng.bounded(2, 16);
    static const int gaps[] = {10, 10, 20, 35};
    for (int i = 0, x = 0; i < nx; ++i, x += gaps[rng.bounded(4)])
        g.xs.push_back(x);
    for (int j = 0, y = 0; j < ny; ++j, y += gaps[rng.bounded(4)])
        g.ys.push_back(y);
    g.Open();
    for (int n = rng.bounded(0, 7); n > 0; --n) {
        // Edges 1 unit beside grid lines: the box holds lines i0 to i1 - 1.
        const int i0 = rng.bounded(0, nx), i1 = std::min(nx, i0 + rng.bounded(1, 4));
        const int j0 = rng.bounded(0, ny), j1 = std::min(ny, j0 + rng.bounded(1, 4));
        g.Shut(
            {g.xs[size_t(i0)] - 1, g.ys[size_t(j0)] - 1, g.xs[size_t(i1 - 1)] + 1, g.ys[size_t(j1 - 1)] + 1});
    }
    const auto freeNode = [&]() {
        for (int tries = 0; tries < 50; ++tries)
            if (const int node = rng.bounded(nx * ny); !g.Inside(node))
                return node;
        return -1;
    };
    for (int n = rng.bounded(1, 5); n > 0; --n)
        if (const int node = freeNode(); node >= 0)
            c.starts.push_back(node * 4 + rng.bounded(4));
    std::sort(c.starts.begin(), c.starts.end());
    c.starts.erase(std::unique(c.starts.begin(), c.starts.end()), c.starts.end());
    for (TkrWayGoal &goal : c.goals)
        if (rng.bounded(5) > 0)
            goal = {freeNode(), rng.bounded(4)};
    if (rng.bounded(4) == 0)
        c.goals[3].Node = c.goals[0].Node; // two sides on one point: the later counts
    return c;
}

TEST(GridWayTest, LedSearchTakesTheWayOfThePlainSearch)
{
    QRandomGenerator rng(4711);
    TkrWayScratch scratch; // kept across cases, as the routing keeps it across lines
    const TkrWayCosts costSets[] = {{5, 5, 80}, {5, 5, 3}, {0, 0, 0}};
    int found = 0, refused = 0;
    for (int n = 0; n < 4000; ++n) {
        const Case c = RandomCase(rng);
        const TkrWayCosts &costs = costSets[n % 3];
        std::vector<int> want, got;
        int wantGoal = -1, gotGoal = -1;
        const bool wanted = PlainWay(c, costs, want, wantGoal);
        SCOPED_TRACE(n);
        ASSERT_EQ(CheapestGridWay(c.grid, c.starts, c.goals, costs, -1, scratch, got, gotGoal), wanted);
        EXPECT_EQ(got, want);
        EXPECT_EQ(gotGoal, wantGoal);
        found += wanted;
        // With a limit of turns: the same way while some way keeps within
        // it, else nothing.
        const int limit = rng.bounded(0, 6);
        const bool within = FewestTurns(c) <= limit;
        ASSERT_EQ(CheapestGridWay(c.grid, c.starts, c.goals, costs, limit, scratch, got, gotGoal),
                  wanted && within);
        if (wanted && within) {
            EXPECT_EQ(got, want);
            EXPECT_EQ(gotGoal, wantGoal);
        }
        refused += wanted && !within;
    }
    // Both outcomes occur often enough to mean something.
    EXPECT_GT(found, 1000);
    EXPECT_GT(refused, 100);
}

TEST(GridWayTest, NoGoalOrNoStartGivesNoWay)
{
    QRandomGenerator rng(7);
    Case c = RandomCase(rng);
    TkrWayScratch scratch;
    std::vector<int> nodes{1, 2};
    int goal = 3;
    Case noGoal = c;
    for (TkrWayGoal &g : noGoal.goals)
        g.Node = -1;
    EXPECT_FALSE(
        CheapestGridWay(noGoal.grid, noGoal.starts, noGoal.goals, {5, 5, 80}, -1, scratch, nodes, goal));
    EXPECT_TRUE(nodes.empty());
    EXPECT_EQ(goal, -1);
    EXPECT_FALSE(CheapestGridWay(c.grid, {}, c.goals, {5, 5, 80}, -1, scratch, nodes, goal));
}

} // namespace
