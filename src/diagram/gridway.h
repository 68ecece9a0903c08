#pragma once
// The cheapest way over a grid of horizontal and vertical lines, as the
// routing of links around boxes uses it: length plus a fixed cost per bend,
// from a set of start states to the nearest of up to four goal points.
//
// Among ways of equal cost the one taken is fixed by the grid alone, as a
// search that settles states by (cost, state number) would take it: each
// state comes from its cheapest predecessor with the smallest (cost, state),
// and the goal state with the smallest (total, cost, state) wins. The search
// is led towards the goals and stops when nothing cheaper can come; the
// chosen way does not depend on the order in which it looks.

#include <QtGlobal>

#include <vector>

#include "diagram/geometry.h"

struct TkrWayGrid
{
    std::vector<int> xs, ys; // the grid lines, sorted, each once
    // Per point (j * nx + i): inside a box; the piece to the next point right
    // or down crosses a box. One array, so a grid per line is one clearing.
    enum : unsigned char { kInside = 1, kShutRight = 2, kShutDown = 4 };
    std::vector<unsigned char> flags;
    int Nx() const { return int(xs.size()); }
    int Ny() const { return int(ys.size()); }
    // Everything open, for the lines in xs and ys.
    void Open() { flags.assign(size_t(Nx()) * Ny(), 0); }
    // Closes the points inside the open rectangle r and the pieces that cross
    // it.
    void Shut(const TRect &r);
    bool Inside(int node) const { return flags[size_t(node)] & kInside; }
};

// Directions: 0 right, 1 down, 2 left, 3 up. A state is (point * 4 + direction
// of the last step).
struct TkrWayGoal
{
    int Node = -1; // grid point, -1 for none
    int Dir = 0;   // the way out of the box at that point; the last piece goes against it
};

// The kept storage of the search, reused from one way to the next.
class TkrWayScratch
{
public:
    std::vector<int> dist, prev;
    std::vector<unsigned> stamp;
    unsigned line = 0;
    std::vector<unsigned char> bends;
    std::vector<unsigned> bendStamp;
    unsigned bendLine = 0;
    struct Item
    {
        quint32 Key;
        int Cost, State;
    };
    std::vector<std::vector<Item>> layers;
    // A radix heap: the search pushes only keys at or above the one it last
    // took; items of one key come out last in, first out.
    struct Queue
    {
        quint32 Last = 0;
        size_t Count = 0;
        std::vector<Item> Buckets[33];
        void Clear();
        bool Empty() const { return Count == 0; }
        void Push(const Item &item);
        Item Pop();
    } queue;
};

struct TkrWayCosts
{
    int Start = 0; // the cost of a start state
    int End = 0;   // added for the last piece into the goal
    int Bend = 0;  // each change of direction, the last piece included
};

// The grid points of the cheapest way from one of starts (states) to one of
// goals, first to last, and which goal (index into goals) it reaches; false
// when none is reachable. Goals later in the array replace earlier ones on
// the same point. With maxBends from 0 to 250, false as well without a
// search for the cheapest way when every way turns more than maxBends times
// (the last piece's turn counted), for a caller that refuses such ways; -1
// for no such check.
bool CheapestGridWay(const TkrWayGrid &grid, const std::vector<int> &starts, const TkrWayGoal (&goals)[4],
                     const TkrWayCosts &costs, int maxBends, TkrWayScratch &scratch, std::vector<int> &nodes,
                     int &goal);
