#pragma once
// Places many new boxes on a page at once, as after an import or a load that
// left objects without figures: row by row from the top-left corner, a gap
// (32 units, or the grid steps nearest it) clear of every visible box and of
// each other across and down, room for the lines between them.
//
// It follows the steps of the page's GetFreePos (start, gap and row step,
// grid multiples, the colliding box nearest the top of the drawing order
// decides the jump) with three changes: boxes keep the whole gap apart, not
// the 10 units of that search; and, to keep a large placement linear, the
// boxes are found through a grid of cells instead of a scan of the page, and
// each box continues from where the previous one was put, in rows as wide as
// a square holding every box would be.

#include <QHash>
#include <QList>

#include <vector>

#include "diagram/geometry.h"

class TkrModelView;
class TkrRectObject;

class TkrFreePlacer
{
public:
    // Indexes the visible boxes of the page; expected: how many boxes will
    // be placed, and their usual size, to choose the row width.
    TkrFreePlacer(const TkrModelView *view, int expected, int typicalWidth = 200, int typicalHeight = 150);

    // Moves box (already on the page) to the next free place.
    void Place(TkrRectObject *box);

    int RowWidth() const { return FLimit; }

private:
    struct Placed
    {
        TRect R;
        int Order; // place in the drawing order; higher is nearer the top
    };
    void Insert(const TRect &R, int order);
    // The colliding box nearest the top; -1 for none.
    int Collider(int X, int Y, int w, int h) const;
    static quint64 Cell(int cx, int cy) { return (quint64(quint32(cx)) << 32) | quint32(cy); }

    std::vector<Placed> FBoxes;
    QHash<quint64, QList<int>> FCells;
    int FX0 = 16, FY0 = 16, FGap = 32, FRow = 32;
    int FLimit = 600;
    int FX = 0, FY = 0; // where the next search starts
    int FNextOrder = 0;
};
