#pragma once
// Plane geometry of the diagram: rectangles with inclusive right and bottom
// edges as the stored files keep them, polylines, zooming and the small
// measures link routing and hit tests rely on.
//
// Model units are unzoomed page coordinates (the page is kPageSize square,
// origin top-left); pixels are model units times the page zoom, rounded half
// to even.

#include <QList>
#include <QPoint>

constexpr int kPageSize = 16384;

struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect &) const = default;
};

inline TRect Bounds(int left, int top, int width, int height)
{
    return {left, top, left + width, top + height};
}

// Into the page as a move puts a figure (right and down, then left and up),
// cut to the page first where it is larger; false, and r unchanged, when it
// lay in the page already. Stored files may hold any coordinates.
bool ClampToPage(TRect &r);

// A polyline.
using TPointList = QList<QPoint>;

// Least and greatest X and Y of the points. An empty list gives the inverted
// rectangle (MaxInt, MaxInt, -MaxInt-1, -MaxInt-1): callers must not widen it.
TRect GetPolyLineRect(const TPointList &points);
// Each coordinate Round(c x zoom).
TRect ZoomRect(const TRect &r, double zoom);
// Point i becomes (Round(X x zoom + dx), Round(Y x zoom + dy)).
TPointList ZoomPoints(const TPointList &points, double zoom, int dx = 0, int dy = 0);
// max(|dx|, |dy|) + min(|dx|, |dy|) div 2: the length estimate of routing and hit tests.
int ApproxLength(int dx, int dy);
// Whether segment p3-p4 crosses segment p1-p2 strictly inside p1-p2.
bool SegmentsCross(QPoint p1, QPoint p2, QPoint p3, QPoint p4);
// Direction from p1 to p2 in degrees, 0 <= angle < 360, y growing downward;
// coincident points give 270.
double LineAngle(QPoint p1, QPoint p2);
// The middle of a polyline: for an even count the midpoint of the two middle
// points, for an odd count the middle point; (0, 0) for no points.
QPoint GetPolyLineCenter(const TPointList &points);
// Whether (x, y) lies in the rectangle (edges included).
inline bool PtInRectIncl(const TRect &r, int x, int y)
{
    return r.Left <= x && x <= r.Right && r.Top <= y && y <= r.Bottom;
}
