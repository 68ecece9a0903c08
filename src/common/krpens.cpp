/*
 * Draws lines and shapes whose dashes scale with the pen width. Pens one pixel wide, and those
 * that are solid, absent or custom-dashed, go straight to QPainter. For a wide dashed pen, a shape
 * is first filled without a pen, then its outline is built as a closed polygon and passed to
 * StyledPolyline. There DashPattern gives the lengths in pixels, walkDashes cuts the polygon into
 * drawn pieces, and each piece is stroked with a solid pen. The painter's current pen selects the
 * path, so it must be set before the call.
 */
#include "common/krpens.h"

#include "common/krutils.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

int PenStyleOrdinal(const QPen &pen)
{
    switch (pen.style()) {
    case Qt::SolidLine:
        return 0;
    case Qt::DashLine:
        return 1;
    case Qt::DotLine:
        return 2;
    case Qt::DashDotLine:
        return 3;
    case Qt::DashDotDotLine:
        return 4;
    case Qt::NoPen:
        return 5;
    default:
        return 7; // custom dashes are the user style
    }
}

int PenPixelWidth(const QPen &pen)
{
    // A pen of width 0 is Qt's one-pixel cosmetic pen, hence the lower limit.
    return std::max(1, pen.width());
}

bool IsWideDashed(int styleOrdinal, int width)
{
    // Ordinals 1 to 4 are the four built-in dashed styles; these are also the styles for which
    // DashPattern returns a non-empty list.
    return width > 1 && styleOrdinal >= 1 && styleOrdinal <= 4;
}

bool IsWideDashed(const QPen &pen)
{
    return IsWideDashed(PenStyleOrdinal(pen), PenPixelWidth(pen));
}

QList<double> DashPattern(int styleOrdinal, int width)
{
    QList<int> bases;
    switch (styleOrdinal) {
    case 1:
        bases = {18, 18};
        break;
    case 2:
        bases = {3, 3};
        break;
    case 3:
        bases = {9, 3, 3, 3};
        break;
    case 4:
        bases = {9, 3, 3, 3, 3, 3};
        break;
    default:
        return {};
    }
    // Each base length is rounded down to a whole multiple of the width, but to no less than one
    // width. At width 5 the base 18 gives 18 / 5 = 3, so 15 pixels, while 9 and 3 both give 5.
    const int w = std::max(1, width);
    QList<double> pattern;
    pattern.reserve(bases.size());
    for (int b : bases)
        pattern.append(double(std::max(1, b / w)) * w);
    return pattern;
}

namespace {

double segmentLength(const QPoint &a, const QPoint &b)
{
    const double dx = double(b.x()) - a.x();
    const double dy = double(b.y()) - a.y();
    return std::sqrt(dx * dx + dy * dy);
}

// The point at distance back from `to` towards `from` on a segment of length len.
QPoint pointBack(const QPoint &to, const QPoint &from, double back, double len)
{
    // Divides by len, so the segment must not have zero length. walkDashes calls this only after a
    // segment has carried c strictly past the wanted distance, which a zero-length one cannot do.
    const double t = back / len;
    return QPoint(int(KrRound(to.x() + (from.x() - to.x()) * t)),
                  int(KrRound(to.y() + (from.y() - to.y()) * t)));
}

// Calls draw(piece) for each drawn piece; piece is one buffer reused for all.
template <typename Draw> void walkDashes(const QPolygon &pts, const QList<double> &pattern, Draw draw)
{
    if (pts.isEmpty() || pattern.isEmpty())
        return;
    // c is the distance along the path to pts[k]; s and e are the distances where the current
    // piece starts and ends. With points (0,0) and (50,0) and pattern 18, 18, the first piece runs
    // from 0 to 18; the second covers 36 to 54 and is cut at the last point, 50.
    const qsizetype last = pts.size() - 1;
    qsizetype k = 0;
    double c = 0;
    qsizetype i = 0;
    double s = 0;
    double e = pattern[0];
    QPolygon piece;
    piece.reserve(pts.size());
    const auto advance = [&] {
        i = (i + 1) % pattern.size();
        s = e;
        e = s + pattern[i];
    };
    for (;;) {
        while (c < s && k != last) {
            c += segmentLength(pts[k], pts[k + 1]);
            ++k;
        }
        // The path ended before this piece starts. Pattern lengths must be positive, or s would
        // not grow and the loop would not end.
        if (c < s)
            break;
        piece.resize(0);
        if (c > s)
            piece.append(pointBack(pts[k], pts[k - 1], c - s, segmentLength(pts[k - 1], pts[k])));
        // Vertices inside the piece are kept, so a dash bends around corners. A piece that lies
        // within one segment skips this loop and gets just its two computed ends.
        while (e >= c) {
            piece.append(pts[k]);
            if (k == last)
                break;
            c += segmentLength(pts[k], pts[k + 1]);
            ++k;
        }
        if (c > e)
            piece.append(pointBack(pts[k], pts[k - 1], c - e, segmentLength(pts[k - 1], pts[k])));
        draw(piece);
        // Entries alternate between drawn and gap. The list needs an even length so that the wrap
        // in advance lands on a drawn entry again.
        advance(); // the gap
        advance(); // the next drawn piece
    }
}

// Restores the painter's pen when the shape routines leave, thrown or not.
class PenStyleGuard
{
public:
    explicit PenStyleGuard(QPainter &painter)
        : m_painter(painter)
        , m_pen(painter.pen())
    {
        // Only the style changes; the painter's brush is untouched, so shapes are still filled.
        QPen clear = m_pen;
        clear.setStyle(Qt::NoPen);
        m_painter.setPen(clear);
    }
    ~PenStyleGuard() { m_painter.setPen(m_pen); }
    PenStyleGuard(const PenStyleGuard &) = delete;
    PenStyleGuard &operator=(const PenStyleGuard &) = delete;

private:
    QPainter &m_painter;
    QPen m_pen;
};

// The rectangle the painter strokes so that the outline runs through x2 - 1
// and y2 - 1 as the walked outlines do: a stroked QRect reaches one pixel
// past its right and bottom, which a box's clip would cut away.
QRect shapeRect(int x1, int y1, int x2, int y2)
{
    // For x1 = 0 and x2 = 10 the QRect covers 0 to 8, and its stroked outline runs from 0 to 9.
    return QRect(QPoint(x1, y1), QPoint(x2 - 2, y2 - 2));
}

} // namespace

QList<QPolygon> DashPieces(const QPolygon &points, const QList<double> &pattern)
{
    QList<QPolygon> pieces;
    // The append keeps its own value of the reused buffer: Qt's implicit sharing detaches it when
    // walkDashes next changes piece.
    walkDashes(points, pattern, [&](const QPolygon &piece) { pieces.append(piece); });
    return pieces;
}

QPolygon RectangleOutline(int x1, int y1, int x2, int y2)
{
    return QPolygon(
        {QPoint(x1, y1), QPoint(x2 - 1, y1), QPoint(x2 - 1, y2 - 1), QPoint(x1, y2 - 1), QPoint(x1, y1)});
}

namespace {

// Adds points at steps of 1/64 turn, both ends included. As y grows downwards, 0 is the right, 16
// the bottom, 32 the left and 48 the top.
void appendArc(QPolygon &poly, double cx, double cy, double a, double b, int from, int to)
{
    for (int j = from; j <= to; ++j) {
        const double theta = j * std::numbers::pi / 32;
        poly.append(QPoint(int(KrRound(cx + a * std::cos(theta))), int(KrRound(cy + b * std::sin(theta)))));
    }
}

} // namespace

QPolygon EllipseOutline(int x1, int y1, int x2, int y2)
{
    const double rx = (double(x2) - x1) / 2;
    const double ry = (double(y2) - y1) / 2;
    QPolygon poly;
    poly.reserve(65);
    appendArc(poly, x1 + rx, y1 + ry, rx, ry, 0, 63);
    // Step 64 would repeat step 0, so the first point is appended to close the outline: 64 + 1 =
    // 65 points.
    poly.append(poly.first());
    return poly;
}

QPolygon RoundRectOutline(int x1, int y1, int x2, int y2, int x3, int y3)
{
    // x3 and y3 are the full width and height of the corner ellipse; the arcs need its radii.
    const double a = x3 / 2.0;
    const double b = y3 / 2.0;
    QPolygon poly;
    poly.reserve(73);
    const auto pt = [&](double x, double y) { poly.append(QPoint(int(KrRound(x)), int(KrRound(y)))); };
    // Runs down the right side, then along the bottom, up the left side and back along the top.
    // Each arc starts on the straight side's end point, and that repeated point adds no length to
    // the dash walk. The count is 8 side points, 64 arc points and the closing one, 73.
    pt(x2, y1 + b);
    pt(x2, y2 - b);
    appendArc(poly, x2 - a, y2 - b, a, b, 0, 15);
    pt(x2 - a, y2);
    pt(x1 + a, y2);
    appendArc(poly, x1 + a, y2 - b, a, b, 16, 31);
    pt(x1, y2 - b);
    pt(x1, y1 + b);
    appendArc(poly, x1 + a, y1 + b, a, b, 32, 47);
    pt(x1 + a, y1);
    pt(x2 - a, y1);
    appendArc(poly, x2 - a, y1 + b, a, b, 48, 63);
    poly.append(poly.first());
    return poly;
}

void StyledPolyline(QPainter &painter, const QPolygon &points)
{
    if (points.isEmpty())
        return;
    const QPen pen = painter.pen();
    if (!IsWideDashed(pen)) {
        painter.drawPolyline(points);
        return;
    }
    const int width = PenPixelWidth(pen);
    // Flat caps end each dash at its computed length; square or round caps would extend it by half
    // the width into the gaps.
    QPen solid(pen.brush(), width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    const QList<double> pattern = DashPattern(PenStyleOrdinal(pen), width);
    walkDashes(points, pattern, [&](const QPolygon &piece) {
        QPainterPath path;
        path.moveTo(piece.first());
        // A piece of one point, left when the path ends exactly where a dash starts, adds no line
        // here.
        for (qsizetype n = 1; n < piece.size(); ++n)
            path.lineTo(piece[n]);
        painter.strokePath(path, solid);
    });
}

void StyledRectangle(QPainter &painter, int x1, int y1, int x2, int y2)
{
    if (!IsWideDashed(painter.pen())) {
        painter.drawRect(shapeRect(x1, y1, x2, y2));
        return;
    }
    {
        // The guard's block must close before StyledPolyline runs, because that reads the
        // painter's pen again: with the style still NoPen no outline would appear.
        PenStyleGuard guard(painter);
        painter.drawRect(shapeRect(x1, y1, x2, y2));
    }
    StyledPolyline(painter, RectangleOutline(x1, y1, x2, y2));
}

void StyledRoundRect(QPainter &painter, int x1, int y1, int x2, int y2, int x3, int y3)
{
    if (!IsWideDashed(painter.pen())) {
        painter.drawRoundedRect(shapeRect(x1, y1, x2, y2), x3 / 2.0, y3 / 2.0, Qt::AbsoluteSize);
        return;
    }
    {
        PenStyleGuard guard(painter);
        painter.drawRoundedRect(shapeRect(x1, y1, x2, y2), x3 / 2.0, y3 / 2.0, Qt::AbsoluteSize);
    }
    // Drawn after the fill, so the dashes lie on top of it.
    StyledPolyline(painter, RoundRectOutline(x1, y1, x2, y2, x3, y3));
}

void StyledEllipse(QPainter &painter, int x1, int y1, int x2, int y2)
{
    if (!IsWideDashed(painter.pen())) {
        painter.drawEllipse(shapeRect(x1, y1, x2, y2));
        return;
    }
    {
        PenStyleGuard guard(painter);
        painter.drawEllipse(shapeRect(x1, y1, x2, y2));
    }
    StyledPolyline(painter, EllipseOutline(x1, y1, x2, y2));
}
