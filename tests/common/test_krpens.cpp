#include <gtest/gtest.h>

#include "common/krpens.h"

#include <QImage>
#include <QPainter>

namespace {

QPolygon line(std::initializer_list<QPoint> pts)
{
    return QPolygon(QList<QPoint>(pts));
}

// Pixels of the image that are not white.
int inkCount(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                ++n;
    return n;
}

QImage blank(int w = 120, int h = 60)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// The three shapes, each over (10, 10)-(110, 50).
using ShapeFn = void (*)(QPainter &);
const ShapeFn kShapes[] = {
    [](QPainter &p) { StyledRectangle(p, 10, 10, 110, 50); },
    [](QPainter &p) { StyledRoundRect(p, 10, 10, 110, 50, 20, 20); },
    [](QPainter &p) { StyledEllipse(p, 10, 10, 110, 50); },
};

} // namespace

TEST(KrPens, PatternLengthsScaleWithWidth)
{
    struct Case
    {
        int style;
        int width;
        QList<double> expected;
    };
    const Case cases[] = {
        {1, 2, {18, 18}},
        {1, 4, {16, 16}},
        {1, 5, {15, 15}},
        {1, 10, {10, 10}},
        {2, 2, {2, 2}},
        {2, 3, {3, 3}},
        {3, 2, {8, 2, 2, 2}},
        {3, 5, {5, 5, 5, 5}},
        {3, 10, {10, 10, 10, 10}},
        {4, 4, {8, 4, 4, 4, 4, 4}},
        {4, 10, {10, 10, 10, 10, 10, 10}},
        {0, 3, {}},
        {5, 3, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DashPattern(c.style, c.width), c.expected) << "style " << c.style << " width " << c.width;
}

TEST(KrPens, OnlyWidePensWithDashStylesTakeTheWalk)
{
    EXPECT_FALSE(IsWideDashed(1, 1));
    EXPECT_TRUE(IsWideDashed(1, 2));
    EXPECT_TRUE(IsWideDashed(4, 3));
    for (int style : {0, 5, 6, 7})
        EXPECT_FALSE(IsWideDashed(style, 2)) << style;
    EXPECT_FALSE(IsWideDashed(QPen(Qt::black, 0, Qt::DashLine))); // cosmetic pen is one pixel
    EXPECT_TRUE(IsWideDashed(QPen(Qt::black, 3, Qt::DotLine)));
    EXPECT_FALSE(IsWideDashed(QPen(Qt::black, 3, Qt::NoPen)));
}

TEST(KrPens, HorizontalDashGivesThreePieces)
{
    const auto pieces = DashPieces(line({{0, 0}, {100, 0}}), DashPattern(1, 2));
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[0], line({{0, 0}, {18, 0}}));
    EXPECT_EQ(pieces[1], line({{36, 0}, {54, 0}}));
    EXPECT_EQ(pieces[2], line({{72, 0}, {90, 0}}));
}

TEST(KrPens, DashCrossingAVertexIsOnePieceThroughTheVertex)
{
    // Width 2 dash: 18 drawn, 18 skipped. The corner at 10 lies inside the first piece.
    const auto pieces = DashPieces(line({{0, 0}, {10, 0}, {10, 100}}), DashPattern(1, 2));
    ASSERT_EQ(pieces.size(), 4);
    EXPECT_EQ(pieces[0], line({{0, 0}, {10, 0}, {10, 8}}));
    EXPECT_EQ(pieces[1], line({{10, 26}, {10, 44}}));
    EXPECT_EQ(pieces[3], line({{10, 98}, {10, 100}})); // cut short by the end
}

TEST(KrPens, PatternRunsOnAcrossVerticesAndSkipsZeroSegments)
{
    // Width 10 dash-dot: every piece and gap is 10 long.
    const auto pieces = DashPieces(line({{0, 0}, {15, 0}, {15, 0}, {15, 25}}), DashPattern(3, 10));
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[0], line({{0, 0}, {10, 0}}));
    EXPECT_EQ(pieces[1], line({{15, 5}, {15, 15}}));
    EXPECT_EQ(pieces[2], line({{15, 25}})); // a piece starting at the very end holds the end point
    for (const QPolygon &p : pieces)
        EXPECT_LE(p.size(), 4);
}

TEST(KrPens, InterpolatedEndsRoundHalfToEven)
{
    // Width 5 dash: 15 drawn. On a diagonal of length 25 (3-4-5 scaled), 15 is 0.6 of the way.
    // Points at fractions of the walk: (9, 12) exactly. A half lands on a 1-unit step.
    const auto pieces = DashPieces(line({{0, 0}, {15, 20}}), DashPattern(1, 5));
    ASSERT_EQ(pieces.size(), 1);
    EXPECT_EQ(pieces[0], line({{0, 0}, {9, 12}}));
    // Dot of width 2 on a line of length 5: pieces [0,2] and [4,6 -> end at 5].
    const auto dots = DashPieces(line({{0, 0}, {5, 0}}), DashPattern(2, 2));
    ASSERT_EQ(dots.size(), 2);
    EXPECT_EQ(dots[1], line({{4, 0}, {5, 0}}));
}

TEST(KrPens, EmptyAndSinglePointPolylines)
{
    EXPECT_TRUE(DashPieces(QPolygon(), DashPattern(1, 2)).isEmpty());
    const auto pieces = DashPieces(line({{5, 5}}), DashPattern(1, 2));
    ASSERT_EQ(pieces.size(), 1);
    EXPECT_EQ(pieces[0].size(), 1);

    QImage img = blank();
    QPainter p(&img);
    const QPen pen(Qt::black, 3, Qt::DashLine);
    p.setPen(pen);
    StyledPolyline(p, line({{5, 5}}));
    StyledPolyline(p, QPolygon());
    EXPECT_EQ(p.pen(), pen);
    p.end();
    EXPECT_EQ(inkCount(img), 0);
}

TEST(KrPens, OutlinePointCounts)
{
    const QPolygon rect = RectangleOutline(0, 0, 50, 30);
    EXPECT_EQ(rect, line({{0, 0}, {49, 0}, {49, 29}, {0, 29}, {0, 0}}));

    const QPolygon ell = EllipseOutline(0, 0, 100, 50);
    ASSERT_EQ(ell.size(), 65);
    EXPECT_EQ(ell.first(), QPoint(100, 25)); // rightmost point first
    EXPECT_EQ(ell.last(), ell.first());
    EXPECT_EQ(ell[16], QPoint(50, 50)); // clockwise on screen: bottom next

    const QPolygon rr = RoundRectOutline(0, 0, 100, 60, 20, 20);
    ASSERT_EQ(rr.size(), 73);
    EXPECT_EQ(rr[0], QPoint(100, 10));
    EXPECT_EQ(rr[1], QPoint(100, 50));
    EXPECT_EQ(rr[2], rr[1]); // first arc point repeats the edge end
    EXPECT_EQ(rr.last(), rr.first());
    // A zero-length segment adds nothing to the walk.
    EXPECT_FALSE(DashPieces(rr, DashPattern(1, 2)).isEmpty());
}

TEST(KrPens, DrawingKeepsThePenAndDrawsGaps)
{
    QImage img = blank(120, 20);
    QPainter p(&img);
    const QPen pen(Qt::black, 2, Qt::DashLine);
    p.setPen(pen);
    StyledPolyline(p, line({{0, 10}, {100, 10}}));
    EXPECT_EQ(p.pen(), pen);
    p.end();
    // Drawn at x 0..17, skipped at 18..35, drawn at 36..53, ...
    EXPECT_NE(img.pixel(5, 10), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(27, 10), qRgb(255, 255, 255));
    EXPECT_NE(img.pixel(45, 10), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(95, 10), qRgb(255, 255, 255)); // after the last piece ends at 90
}

TEST(KrPens, ShapesFillFirstAndKeepTheDottedPen)
{
    for (ShapeFn draw : kShapes) {
        QImage img = blank();
        QPainter p(&img);
        const QPen pen(Qt::red, 3, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::blue);
        draw(p);
        EXPECT_EQ(p.pen(), pen);
        EXPECT_EQ(p.pen().style(), Qt::DotLine);
        p.end();
        EXPECT_EQ(img.pixel(60, 30), qRgb(0, 0, 255)); // interior filled
        // The outline has gaps: along the top edge some pixels are not red.
        int red = 0, other = 0;
        for (int x = 30; x < 90; ++x)
            (img.pixel(x, 10) == qRgb(255, 0, 0) ? red : other)++;
        EXPECT_GT(red, 0);
        EXPECT_GT(other, 0);
    }
}

TEST(KrPens, SolidWidePenUsesThePaintersOwnShape)
{
    QImage img = blank();
    QPainter p(&img);
    const QPen pen(Qt::red, 3, Qt::SolidLine);
    p.setPen(pen);
    StyledRectangle(p, 10, 10, 110, 50);
    EXPECT_EQ(p.pen(), pen);
    p.end();
    for (int x = 30; x < 90; ++x)
        ASSERT_EQ(img.pixel(x, 10), qRgb(255, 0, 0)) << x;
}

// Right and bottom lie outside the shape, as for the walked outlines: a box
// clipped to itself keeps all four edges.
TEST(KrPens, ShapesEndInsideTheirRightAndBottom)
{
    for (ShapeFn draw : kShapes) {
        QImage img = blank();
        QPainter p(&img);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        draw(p);
        p.end();
        int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
        EXPECT_EQ(QRect(QPoint(left, top), QPoint(right, bottom)), QRect(QPoint(10, 10), QPoint(109, 49)));
    }
}
