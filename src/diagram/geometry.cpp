/*
 * Measures, moves and scales integer rectangles and polylines. Each function works on its
 * arguments alone, with no shared state. Sums and products are widened to 64 bits or double and
 * narrowed only at the end, since coordinates may be any 32-bit value; the zoom functions narrow
 * through one saturating rounding step.
 */
#include "diagram/geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "common/krutils.h"

namespace {

// Saturates instead of wrapping: a result beyond the int range becomes INT_MIN or INT_MAX, where
// plain narrowing could throw a far point to an unrelated place.
int RoundToInt(double v)
{
    const qint64 r = KrRound(v);
    return int(std::clamp<qint64>(r, INT_MIN, INT_MAX));
}

int Sign(qint64 v)
{
    return (v > 0) - (v < 0);
}

} // namespace

bool ClampToPage(TRect &r)
{
    auto inPage = [](int c) { return c >= 0 && c <= kPageSize; };
    if (inPage(r.Left) && inPage(r.Top) && inPage(r.Right) && inPage(r.Bottom))
        return false;
    // In 64 bits: the stored ends may lie anywhere in the 32-bit range.
    auto place = [](qint64 lo, qint64 hi, int &outLo, int &outHi) {
        // An inverted pair gets size 0. Ends 16300 and 16500 give size 200, so lo drops to 16184
        // and hi lands on 16384: the length survives the move.
        const qint64 size = std::clamp<qint64>(hi - lo, 0, kPageSize);
        lo = std::clamp<qint64>(lo, 0, kPageSize - size);
        outLo = int(lo);
        outHi = int(lo + size);
    };
    place(r.Left, r.Right, r.Left, r.Right);
    place(r.Top, r.Bottom, r.Top, r.Bottom);
    return true;
}

TRect GetPolyLineRect(const TPointList &points)
{
    TRect r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const QPoint &p : points) {
        r.Left = std::min(r.Left, p.x());
        r.Top = std::min(r.Top, p.y());
        r.Right = std::max(r.Right, p.x());
        r.Bottom = std::max(r.Bottom, p.y());
    }
    return r;
}

TRect ZoomRect(const TRect &r, double zoom)
{
    return {RoundToInt(r.Left * zoom), RoundToInt(r.Top * zoom), RoundToInt(r.Right * zoom),
            RoundToInt(r.Bottom * zoom)};
}

TPointList ZoomPoints(const TPointList &points, double zoom, int dx, int dy)
{
    TPointList out;
    out.reserve(points.size());
    for (const QPoint &p : points)
        out.append(QPoint(RoundToInt(p.x() * zoom + dx), RoundToInt(p.y() * zoom + dy)));
    return out;
}

int ApproxLength(int dx, int dy)
{
    const qint64 ax = std::llabs(qint64(dx));
    const qint64 ay = std::llabs(qint64(dy));
    return int(std::min<qint64>(std::max(ax, ay) + std::min(ax, ay) / 2, INT_MAX));
}

bool SegmentsCross(QPoint p1, QPoint p2, QPoint p3, QPoint p4)
{
    // 64-bit products: pixel coordinates at high zoom overflow 32 bits.
    const qint64 dx = qint64(p2.x()) - p1.x();
    const qint64 dy = qint64(p2.y()) - p1.y();
    const qint64 c3 = (qint64(p3.x()) - p1.x()) * dy - (qint64(p3.y()) - p1.y()) * dx;
    const qint64 c4 = (qint64(p4.x()) - p1.x()) * dy - (qint64(p4.y()) - p1.y()) * dx;
    // The signs tell on which side of the line through p1 and p2 each point lies. Equal signs, the
    // two zeros of collinear segments included, mean no crossing; a single zero, an end touching
    // the line, goes on.
    if (Sign(c3) == Sign(c4))
        return false;
    const qint64 ex = qint64(p4.x()) - p3.x();
    const qint64 ey = qint64(p4.y()) - p3.y();
    const qint64 wx = qint64(p3.x()) - p1.x();
    const qint64 wy = qint64(p3.y()) - p1.y();
    const double o = double(dy * ex - dx * ey);
    const double m = double(wy * ex - wx * ey);
    // m / o is the crossing's position along p1-p2, 0 at p1 and 1 at p2. Comparing by the sign of
    // o avoids the division, and o = 0 fails both cases.
    return (o > 0 && 0 < m && m < o) || (o < 0 && o < m && m < 0);
}

double LineAngle(QPoint p1, QPoint p2)
{
    const double dx = double(p2.x()) - p1.x();
    const double dy = double(p2.y()) - p1.y();
    if (dx == 0)
        return dy > 0 ? 90.0 : 270.0;
    // atan covers only -90 to 90, so the quadrant is added below: (0, 0) to (-10, -10) gives 45,
    // and 180 more makes 225.
    double a = std::atan(dy / dx) * 180.0 / M_PI;
    if (dx < 0)
        a += 180.0;
    else if (dy < 0)
        a += 360.0;
    return a;
}

QPoint GetPolyLineCenter(const TPointList &points)
{
    const qsizetype n = points.size();
    if (n == 0)
        return {};
    if (n % 2 == 1)
        return points[n / 2];
    const QPoint a = points[n / 2 - 1];
    const QPoint b = points[n / 2];
    return {int((qint64(a.x()) + b.x()) / 2), int((qint64(a.y()) + b.y()) / 2)};
}
