// The diagram core: geometry helpers, the figure base, link routing, the
// colour and font style and the page element.

#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

#include <memory>
#include <stdexcept>

#include "common/kroption.h"
#include "common/xmlwriter.h"
#include "diagram/basestyle.h"
#include "diagram/connectline.h"
#include "diagram/drawobject.h"
#include "diagram/geometry.h"
#include "diagram/modelview.h"
#include "diagram/textmetrics.h"
#include "figuretestutil.h"
#include "model/modelfile.h"

#include "diagramtestutil.h"

using namespace Qt::StringLiterals;

namespace {

// A box with no content of its own.
class TestBox : public TkrRectObject
{
public:
    // The rectangle goes in through SetOrgRect after the base is built, so a new box follows the
    // same snapping, page limits and zoom conversion as a later move.
    TestBox(TkrModelView *owner, const TRect &r)
        : TkrRectObject(owner)
    {
        SetOrgRect(r);
    }
    void Paint(QPainter &painter, const TRect &, double) override
    {
        // Fills far more than any box drawn in these tests, starting at the painter's origin, so
        // only clipping by Draw can keep the black inside the box.
        painter.fillRect(QRect(0, 0, 1000, 1000), Qt::black);
    }
    void SaveToXML(TkrXmlWriter &) const override {}
    void SetDefaultStyle() override {}
};

class TestLine : public TkrLineObject
{
public:
    using TkrLineObject::TkrLineObject;
    // Draws nothing: the line tests look at routes, areas and hits, which the base class works out
    // without any painting.
    void Paint(QPainter &, int, int, double) override {}
    void SaveToXML(TkrXmlWriter &) const override {}
    void SetDefaultStyle() override {}
};

// A page that counts the undo records a change makes.
class CountingView : public TkrModelView
{
public:
    using TkrModelView::TkrModelView;
    // Only counts and does not call the base class, so a test sees how many records a change asks
    // for without any being kept.
    void RecordRectObject(TkrRectObject *) override { ++records; }
    int records = 0;
};

// Pages of one diagram, with the options of a new installation.
class DiagramTest : public krtest::DiagramOptionsTest
{
protected:
    // The constructor enters the page in the diagram, which is why a test can drop the returned
    // pointer and still find the page through ModelViewCount or FindName.
    TkrModelView *NewView() { return new TkrModelView(&diagram); }

    // As a fixture member it outlives the locals of a test body, so boxes made on the stack are
    // destroyed while the diagram still exists.
    TkrDiagram diagram;
};

using krtest::Parse;
using krtest::Xml;

// A std::string can be streamed straight into a gtest failure message, which shows the four edges
// as numbers.
std::string Str(const TRect &r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom).toStdString();
}

// Routes are compared as text, so a failing test prints the whole expected and actual point lists
// instead of one differing coordinate.
std::string Str(const TPointList &pts)
{
    QStringList parts;
    for (const QPoint &p : pts)
        parts << QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
    return parts.join(u", "_s).toStdString();
}

} // namespace

// --- Geometry ---

TEST(DiagramGeometry, LineAngleAndLength)
{
    // Y grows downwards, so angles run clockwise on the screen: straight down is 90 and straight
    // up is 270.
    EXPECT_EQ(LineAngle({0, 0}, {0, 5}), 90.0);
    // Two equal points have no direction; the result is pinned to 270, the same as for a line
    // going straight up.
    EXPECT_EQ(LineAngle({0, 0}, {0, 0}), 270.0);
    EXPECT_EQ(LineAngle({0, 0}, {0, -5}), 270.0);
    EXPECT_DOUBLE_EQ(LineAngle({0, 0}, {-1, -1}), 225.0);
    EXPECT_DOUBLE_EQ(LineAngle({0, 0}, {1, -1}), 315.0);
    EXPECT_DOUBLE_EQ(LineAngle({0, 0}, {5, 0}), 0.0);
    EXPECT_DOUBLE_EQ(LineAngle({0, 0}, {-5, 0}), 180.0);
    // Signs do not matter and the result is a whole number: the true lengths are about 10.44 and
    // 9.90, the expected ones 11 and 10.
    EXPECT_EQ(ApproxLength(3, -10), 11);
    EXPECT_EQ(ApproxLength(-7, 7), 10);
}

TEST(DiagramGeometry, PolyLineCenterAndRect)
{
    // With four points the centre is the middle of the second segment, from (10, 0) to (10, 9),
    // where 4.5 becomes 4. With three points it is the middle point itself.
    EXPECT_EQ(GetPolyLineCenter({{0, 0}, {10, 0}, {10, 9}, {20, 9}}), QPoint(10, 4));
    EXPECT_EQ(GetPolyLineCenter({{0, 0}, {10, 0}, {10, 9}}), QPoint(10, 0));
    // Right and bottom are the largest coordinates themselves, with nothing added: x runs from -3
    // to 8 and y from 1 to 9.
    EXPECT_EQ(GetPolyLineRect({{5, 9}, {-3, 4}, {8, 1}}), (TRect{-3, 1, 8, 9}));
    // No points: the inverted rectangle callers must not widen.
    EXPECT_EQ(GetPolyLineRect({}), (TRect{INT_MAX, INT_MAX, INT_MIN, INT_MIN}));
}

TEST(DiagramGeometry, ZoomRoundsHalfToEven)
{
    // Each edge is rounded by itself, halves going to the even neighbour: 2.5 gives 2, 3.5 gives
    // 4, 4.5 gives 4 and 5.5 gives 6. The width of 4 therefore becomes 2, and so does the height
    // of 4.
    EXPECT_EQ(ZoomRect({5, 7, 9, 11}, 0.5), (TRect{2, 4, 4, 6}));
    EXPECT_EQ(ZoomPoints({{5, 7}}, 0.5, 1, -1), (TPointList{{4, 2}}));
}

TEST(DiagramGeometry, SegmentsCross)
{
    struct Case
    {
        // p1 to p2 is one segment and p3 to p4 the other. Both are bounded, so a crossing of their
        // endless extensions does not count.
        QPoint p1, p2, p3, p4;
        bool cross;
    } cases[] = {
        {{50, 30}, {250, 30}, {100, 0}, {100, 60}, true},   // through the side
        {{50, 30}, {250, 30}, {0, 0}, {0, 60}, false},      // the side lies behind the start
        {{50, 30}, {250, 30}, {260, 0}, {260, 60}, false},  // beyond the end
        {{50, 30}, {250, 30}, {100, 40}, {100, 60}, false}, // both side ends below
        {{50, 30}, {250, 30}, {100, 30}, {100, 60}, true},  // touching one end counts
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true},
    };
    // The message prints only p3 and p4, which is enough to tell the cases apart because p1 and p2
    // are the same in all but the last.
    for (const Case &c : cases)
        EXPECT_EQ(SegmentsCross(c.p1, c.p2, c.p3, c.p4), c.cross)
            << c.p3.x() << "," << c.p3.y() << " " << c.p4.x() << "," << c.p4.y();
}

// --- Figure base ---

TEST_F(DiagramTest, NewFigureAtHalfZoom)
{
    // The option has to be set before NewView, since a new page takes its starting zoom from it.
    gOption.ZoomSize = 0.5;
    TkrModelView *v = NewView();
    auto *b = new TestBox(v, {0, 0, 24, 24});
    // OrgRect holds model units and ignores the zoom, while BoundsRect holds pixels: 24 units at
    // zoom 0.5 are 12 pixels.
    EXPECT_EQ(b->OrgRect(), (TRect{0, 0, 24, 24}));
    EXPECT_EQ(b->BoundsRect(), (TRect{0, 0, 12, 12}));
    EXPECT_EQ(v->RItems(), QList<TkrRectObject *>{b});
}

TEST_F(DiagramTest, SetOrgRectSnapsMovesAndResizes)
{
    // Set before the page is made, so that the new page starts with snapping on; its grid step is
    // 10 in both directions.
    gOption.AjustGrid = true;
    TkrModelView *v = NewView();
    struct Case
    {
        // Whether a change is a move or a resize follows from the size. In the first case 100 by
        // 50 is unchanged, so the corner snaps from (13, 17) to (10, 20) and the size is added
        // back. In the second the size is 107 by 49, so 66 snaps to 70 on its own.
        TRect in, out;
    } cases[] = {
        {{13, 17, 113, 67}, {10, 20, 110, 70}},         // a move keeps the size
        {{13, 17, 120, 66}, {10, 20, 120, 70}},         // a resize snaps every edge
        {{15, 0, 115, 50}, {20, 0, 120, 50}},           // 1.5 steps rounds up to 2
        {{25, 0, 125, 50}, {20, 0, 120, 50}},           // 2.5 steps rounds to even 2
        {{-50, 0, 50, 50}, {0, 0, 100, 50}},            // clamped into the page
        {{16380, 0, 16480, 50}, {16284, 0, 16384, 50}}, // the clamp comes after the snap
    };
    for (const Case &c : cases) {
        // A fresh box for each case, because the result depends on the size the box had before the
        // call.
        TestBox b(v, {0, 0, 100, 50});
        b.SetOrgRect(c.in);
        // In the last case the left edge 16380 is already on the grid, but the right edge 16480
        // passes the page end 16384 by 96. The whole box moves back to 16284, which is no multiple
        // of 10.
        EXPECT_EQ(b.OrgRect(), c.out) << Str(c.in) << " gave " << Str(b.OrgRect());
    }
}

TEST_F(DiagramTest, FigureWiderThanThePageEndsOnItsFarEdge)
{
    TkrModelView *v = NewView();
    TestBox b(v, {0, 0, 100, 50});
    // A width of 20000 does not fit into 16384. The width is kept and the right edge wins, so the
    // left edge becomes 16384 - 20000 = -3616.
    b.SetOrgRect({0, 0, 20000, 50});
    EXPECT_EQ(b.OrgRect(), (TRect{-3616, 0, 16384, 50}));
}

TEST_F(DiagramTest, WritingTheSameRectangleChangesNothing)
{
    auto *v = new CountingView(&diagram);
    TestBox b(v, {10, 10, 110, 60});
    // Clears whatever making the page and the box has left in the flag and the counter, so that
    // only the calls below are measured.
    diagram.SetModified(false);
    v->records = 0;
    b.SetOrgRect({10, 10, 110, 60});
    // At zoom 1 pixels and model units are equal, so this is the same rectangle again, given
    // through the other setter.
    b.SetBoundsRect({10, 10, 110, 60});
    EXPECT_EQ(v->records, 0);
    EXPECT_FALSE(diagram.Modified());
    b.SetOrgRect({20, 10, 120, 60});
    // Moving both vertical edges in one call is one change and gives one undo record.
    EXPECT_EQ(v->records, 1);
    EXPECT_TRUE(diagram.Modified());
}

TEST_F(DiagramTest, BoxesKeepAMinimumSize)
{
    TkrModelView *v = NewView();
    TestBox b(v, {0, 0, 100, 50});
    // A width of 3 is raised to 6 by moving the right edge; the left edge stays at 0.
    b.SetBoundsRect({0, 0, 3, 50});
    EXPECT_EQ(b.Width(), 6);
    b.SetBoundsRect({0, 0, 5, 4});
    // A width of 5 is left alone although it is below 6, while the height of 4 in the same call is
    // raised to 6.
    EXPECT_EQ(b.Width(), 5);
    EXPECT_EQ(b.Height(), 6);
    // At zoom 0.1 six pixels are sixty model units.
    v->SetZoom(0.1f);
    b.SetBoundsRect({0, 0, 2, 2});
    EXPECT_EQ(b.OrgRect(), (TRect{0, 0, 60, 60}));
}

TEST_F(DiagramTest, BoundsRectConvertsBackWithTheZoom)
{
    // At zoom 2 each model unit covers two pixels, so an odd pixel coordinate has no exact model
    // value.
    gOption.ZoomSize = 2.0;
    TkrModelView *v = NewView();
    TestBox b(v, {0, 0, 100, 50});
    EXPECT_EQ(b.BoundsRect(), (TRect{0, 0, 200, 100}));
    b.SetBoundsRect({21, 40, 221, 140}); // 10.5 rounds to even 10
    EXPECT_EQ(b.OrgRect(), (TRect{10, 20, 110, 70}));
    // The pixel rectangle is computed again from the rounded model one, so 21 comes back as 20 and
    // 221 as 220. A caller must not expect to read back the pixels it wrote.
    EXPECT_EQ(b.BoundsRect(), (TRect{20, 40, 220, 140}));
}

TEST_F(DiagramTest, BoxHitTestIncludesEdges)
{
    TkrModelView *v = NewView();
    TestBox b(v, {10, 10, 20, 20});
    EXPECT_TRUE(b.HitTest(10, 10));
    // The right and bottom edges take a click although painting stops one pixel before them.
    EXPECT_TRUE(b.HitTest(20, 20));
    EXPECT_FALSE(b.HitTest(21, 20));
    // A hidden box takes no clicks, not even at its centre.
    b.SetVisible(false);
    EXPECT_FALSE(b.HitTest(15, 15));
}

TEST_F(DiagramTest, BoxDrawsClippedToItself)
{
    TkrModelView *v = NewView();
    TestBox b(v, {10, 10, 20, 20});
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The scope ends the painter before the pixels are read.
        QPainter p(&img);
        b.Draw(p);
    }
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::black));
    // The last painted pixel is 19, one before the right and bottom edge at 20, so a box from 10
    // to 20 covers ten pixels each way.
    EXPECT_EQ(img.pixelColor(19, 19), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(20, 20), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(9, 9), QColor(Qt::white));
}

// A box and a line whose painting fails halfway, after a state change.
class FailingBox : public TestBox
{
public:
    using TestBox::TestBox;
    void Paint(QPainter &painter, const TRect &, double) override
    {
        // The shift happens before the exception, so the painter is left in a changed state that
        // Paint itself never puts back; only the calling Draw can do that.
        painter.translate(7, 7);
        throw std::runtime_error("paint");
    }
};

class FailingLine : public TestLine
{
public:
    using TestLine::TestLine;
    void Paint(QPainter &painter, int, int, double) override
    {
        // The same for lines, whose Paint has its own signature, so both kinds of Draw are put to
        // the test.
        painter.translate(7, 7);
        throw std::runtime_error("paint");
    }
};

TEST_F(DiagramTest, AFigureThatFailsToPaintLeavesThePainterAsItFoundIt)
{
    TkrModelView *v = NewView();
    auto *a = new TestBox(v, {0, 0, 20, 20});
    auto *b = new TestBox(v, {60, 60, 80, 80});
    FailingBox failingBox(v, {10, 10, 30, 30});
    // Declared after failingBox and so destroyed before it, while the boxes a and b it links still
    // exist.
    FailingLine failingLine(v, a, b);
    QImage img(100, 100, QImage::Format_RGB32);
    // The element type is spelled out because the two addresses have different types, from which a
    // plain braced list could not be deduced.
    for (TkrDrawObject *failing : std::initializer_list<TkrDrawObject *>{&failingBox, &failingLine}) {
        img.fill(Qt::white);
        QPainter p(&img);
        // Draw keeps the exception to itself, so one broken figure does not stop the rest of the
        // page from being painted.
        EXPECT_NO_THROW(failing->Draw(p));
        EXPECT_TRUE(p.transform().isIdentity());
        // Draw clips to the figure, so a clip left behind would cut off whatever is drawn next.
        EXPECT_FALSE(p.hasClipping());
        b->Draw(p); // the figure after it lands where it belongs
        p.end();
        // With the shift of 7 still in place b would cover 67 to 86, leaving (60, 60) white and
        // (80, 80) black.
        EXPECT_EQ(img.pixelColor(60, 60), QColor(Qt::black));
        EXPECT_EQ(img.pixelColor(59, 59), QColor(Qt::white));
        EXPECT_EQ(img.pixelColor(80, 80), QColor(Qt::white));
    }
}

// A page on which every figure counts as selected.
class AllSelectedView : public TkrModelView
{
public:
    using TkrModelView::TkrModelView;
    // Answers for every figure without a real selection, so the page state alone decides whether
    // the marks appear.
    bool IsSelected(const TkrDrawObject *) const override { return true; }
};

TEST_F(DiagramTest, MultiSelectionMarksTheBoxCorners)
{
    auto *v = new AllSelectedView(&diagram);
    TestBox b(v, {10, 10, 40, 30});
    QImage img(50, 50, QImage::Format_RGB32);
    // Starts from a white image each time, so marks from one state cannot be mistaken for those of
    // the next.
    auto draw = [&]() {
        img.fill(Qt::white);
        QPainter p(&img);
        b.Draw(p);
    };
    draw();
    EXPECT_EQ(img.pixelColor(12, 12), QColor(Qt::black)); // one selection: no marks
    v->SetState(msMultiSelect);
    draw();
    const QColor lime(0, 255, 0), gray(128, 128, 128);
    // Each mark is 6 pixels square and lies inside the box: 40 - 6 = 34 and 30 - 6 = 24 give the
    // right and lower corners. Its first and last pixels, c and c + 5, belong to the gray frame
    // around the lime.
    for (const QPoint &c : {QPoint(10, 10), QPoint(34, 10), QPoint(10, 24), QPoint(34, 24)}) {
        EXPECT_EQ(img.pixelColor(c), gray) << c.x() << "," << c.y();
        EXPECT_EQ(img.pixelColor(c + QPoint(5, 5)), gray);
        EXPECT_EQ(img.pixelColor(c + QPoint(2, 3)), lime);
    }
    // The middle of the box keeps its own painting; the marks cover only the corners.
    EXPECT_EQ(img.pixelColor(25, 20), QColor(Qt::black));
}

TEST_F(DiagramTest, DestroyingABoxFreesItsLines)
{
    TkrModelView *v = NewView();
    auto *a = new TestBox(v, {0, 0, 100, 60});
    auto *b = new TestBox(v, {200, 0, 300, 60});
    new TestLine(v, a, b);
    // Both ends of this line are on b, so b knows it twice, and destroying b must still free it
    // only once.
    new TestLine(v, b, b);
    ASSERT_EQ(v->LItems().size(), 2);
    delete b;
    EXPECT_TRUE(v->LItems().isEmpty());
    // The line from a to b has to leave the list of a as well, or a would keep a pointer to a
    // freed line.
    EXPECT_TRUE(a->Connects().isEmpty());
    diagram.DeleteModelView(v);
    EXPECT_EQ(diagram.ModelViewCount(), 0);
}

// --- Link routing ---

TEST_F(DiagramTest, LinkBetweenTwoBoxes)
{
    TkrModelView *v = NewView();
    auto *a = new TestBox(v, {0, 0, 100, 60});
    auto *b = new TestBox(v, {200, 0, 300, 60});
    auto *l = new TestLine(v, a, b);
    EXPECT_EQ(l->Line().ParentAnchor(), akRight);
    EXPECT_EQ(l->Line().ChildAnchor(), akLeft);
    // A single link sits at the middle of its side: halfway between 0 and 60 is 30.
    EXPECT_EQ(l->Line().ParentPos(), QPoint(100, 30));
    EXPECT_EQ(l->Line().ChildPos(), QPoint(200, 30));
    // The route has two bends halfway between the boxes, at x = 150. Both ends have y = 30, so the
    // bends fall on the same point, yet both stay in the list.
    EXPECT_EQ(Str(l->Line().OrgPoints()), "(100, 30), (150, 30), (150, 30), (200, 30)");
    // The area is the extent of the points widened by 10 to the left and top and by 20 to the
    // right and bottom: 100 - 10 = 90 and 200 + 20 = 220.
    EXPECT_EQ(l->OrgRect(), (TRect{90, 20, 220, 50}));

    b->SetOrgRect({210, 0, 310, 60});
    EXPECT_EQ(l->Line().ParentPos(), QPoint(99, 30));
    EXPECT_EQ(l->Line().ChildPos(), QPoint(210, 30));
    // The bends follow the new middle: 99 and 210 give 154.5, which becomes 154.
    EXPECT_EQ(Str(l->Line().OrgPoints()), "(99, 30), (154, 30), (154, 30), (210, 30)");
    // Points holds the route in pixels, equal to the model route only because the zoom is 1.
    EXPECT_EQ(Str(l->Line().Points()), Str(l->Line().OrgPoints()));
}

TEST_F(DiagramTest, LinkFromABoxToItself)
{
    TkrModelView *v = NewView();
    auto *a = new TestBox(v, {100, 100, 200, 160});
    auto *l = new TestLine(v, a, a);
    EXPECT_EQ(l->Line().ParentAnchor(), akRight);
    EXPECT_EQ(l->Line().ChildAnchor(), akBottom);
    EXPECT_EQ(l->Line().ParentPos(), QPoint(200, 130));
    EXPECT_EQ(l->Line().ChildPos(), QPoint(150, 159));
    // The loop leaves the right side by 24 units, to 224, and passes below the lower end by 24 as
    // well, 159 + 24 = 183, before it comes back up to the bottom side.
    EXPECT_EQ(Str(l->Line().OrgPoints()), "(200, 130), (224, 130), (224, 183), (150, 183), (150, 159)");
    EXPECT_EQ(l->OrgRect(), (TRect{140, 120, 244, 203}));
    // The box lists the line once for each end.
    EXPECT_EQ(a->Connects().size(), 2);
}

TEST_F(DiagramTest, TwoLinksShareOneSide)
{
    TkrModelView *v = NewView();
    auto *a = new TestBox(v, {0, 100, 100, 160});
    auto *low = new TestBox(v, {300, 200, 400, 260});
    auto *high = new TestBox(v, {300, 20, 400, 80});
    // The link to the lower box is made first, so the order of creation alone would give it the
    // upper place. The two ends divide the side from 100 to 160 into thirds, at 120 and 140.
    auto *l1 = new TestLine(v, a, low);
    auto *l2 = new TestLine(v, a, high);
    ASSERT_EQ(l1->Line().ParentAnchor(), akRight);
    ASSERT_EQ(l2->Line().ParentAnchor(), akRight);
    // The line whose other box has the smaller centre Y gets the upper end.
    EXPECT_EQ(l2->Line().ParentPos(), QPoint(100, 120));
    EXPECT_EQ(l1->Line().ParentPos(), QPoint(100, 140));
}

TEST_F(DiagramTest, StoredBendsKeptWhileTheEndSlides)
{
    // With this option off, a move adjusts the stored points where it can instead of building the
    // route again.
    gOption.AjustLine = false;
    TkrModelView *v = NewView();
    auto *a = new TestBox(v, {0, 0, 100, 60});
    auto *b = new TestBox(v, {200, 100, 300, 160});
    auto *l = new TestLine(v, a, b);
    ASSERT_EQ(Str(l->Line().OrgPoints()), "(100, 30), (150, 30), (150, 130), (200, 130)");

    b->SetOrgRect({200, 110, 300, 170}); // 10 along its side
    // The child end and the bend beside it both go from 130 to 140, which keeps the last segment
    // level; the first two points stay as they were.
    EXPECT_EQ(Str(l->Line().OrgPoints()), "(100, 30), (150, 30), (150, 140), (200, 140)");

    // Past the bend next to it: a fresh route.
    gOption.AjustAnchor = false;
    b->SetOrgRect({130, 110, 230, 170});
    // The left side of b is now at 130, left of the old bend at 150, so that bend can no longer
    // lie between the boxes. The new one is halfway between 100 and 130, at 115.
    EXPECT_EQ(Str(l->Line().OrgPoints()), "(100, 30), (115, 30), (115, 140), (130, 140)");
}

TEST_F(DiagramTest, AjustLineRoutesAfreshOnEveryChange)
{
    TkrModelView *v = NewView();
    auto *a = new TestBox(v, {0, 0, 100, 60});
    auto *b = new TestBox(v, {200, 100, 300, 160});
    auto *l = new TestLine(v, a, b);
    // Puts the bends at 180, away from the middle at 150 that routing chooses, so their return to
    // 150 shows that the stored points were dropped.
    l->Line().OrgPoints() = {{100, 30}, {180, 30}, {180, 130}, {200, 130}};
    b->SetOrgRect({200, 110, 300, 170});
    EXPECT_EQ(Str(l->Line().OrgPoints()), "(100, 30), (150, 30), (150, 140), (200, 140)");
}

TEST_F(DiagramTest, EndsSnapAcrossFacingSidesAndClampIntoTheirBox)
{
    TkrModelView *v = NewView();
    auto *a = new TestBox(v, {0, 0, 100, 60});
    auto *b = new TestBox(v, {200, 0, 300, 60});
    auto *l = new TestLine(v, a, b);
    TkrConnectLine &line = l->Line();
    // The child end is at y = 30. An end less than 4 away from it is pulled level, so 33 becomes
    // 30, while 26 and 34, exactly 4 away, stay.
    line.SetParentPos({100, 33});
    EXPECT_EQ(line.ParentPos(), QPoint(100, 30));
    line.SetParentPos({100, 26});
    EXPECT_EQ(line.ParentPos(), QPoint(100, 26));
    line.SetParentPos({100, 34});
    EXPECT_EQ(line.ParentPos(), QPoint(100, 34));
    // The pull works from the other end too: the parent end is now at 34, and 37 is 3 away from
    // it.
    line.SetChildPos({200, 37});
    EXPECT_EQ(line.ChildPos(), QPoint(200, 34));

    line.SetChildAnchor(akTop); // no longer facing
    // The point lies 20 to the left of the box, so x is brought back to its left edge at 0; y = 50
    // is within the box and stays.
    line.SetParentPos({-20, 50});
    EXPECT_EQ(line.ParentPos(), QPoint(0, 50));
}

TEST_F(DiagramTest, LineHitTests)
{
    TkrModelView *v = NewView();
    // A line may have no box at either end; it then runs straight between the two positions.
    auto *l = new TestLine(v, nullptr, nullptr);
    l->Line().SetChildPos({100, 0});
    l->CalcRect();
    ASSERT_EQ(Str(l->Line().Points()), "(0, 0), (100, 0)");
    EXPECT_TRUE(l->HitTest(50, 1));
    // A straight line of two points takes a click 1 unit away but not 2, which is narrower than
    // the 3 units of the routed link below.
    EXPECT_FALSE(l->HitTest(50, 2));
    // HitTestLine names a segment, counted from 0. For a line with a single segment it answers 0
    // even 25 units away, where HitTest would miss.
    EXPECT_EQ(l->HitTestLine(90, 25), 0);

    auto *a = new TestBox(v, {100, 100, 200, 160});
    auto *self = new TestLine(v, a, a); // (200,130) (224,130) (224,183) (150,183) (150,159)
    EXPECT_TRUE(self->HitTest(227, 150));
    EXPECT_FALSE(self->HitTest(228, 150));
    // Each of these three points lies 3 units off one segment, and the answer is the index of that
    // segment's first point in the route.
    EXPECT_EQ(self->HitTestLine(212, 133), 0);
    EXPECT_EQ(self->HitTestLine(227, 150), 1);
    EXPECT_EQ(self->HitTestLine(180, 186), 2);
    // Inside the loop the nearest segment is 13 units away, at y = 183, so none is named and the
    // answer is -1.
    EXPECT_EQ(self->HitTestLine(180, 170), -1);
}

TEST_F(DiagramTest, LineWithoutPointsGetsAnAreaAtItsParentEnd)
{
    TkrModelView *v = NewView();
    auto *l = new TestLine(v, nullptr, nullptr);
    l->Line().OrgPoints().clear();
    l->Line().SetParentPos({500, 400});
    // Cleared again after the end is set, so that CalcRect surely meets an empty list.
    l->Line().OrgPoints().clear();
    l->CalcRect();
    // The usual margins of 10 and 20 are laid around the parent end alone, instead of around the
    // inverted rectangle an empty list would give.
    EXPECT_EQ(l->OrgRect(), (TRect{490, 390, 520, 420}));
}

TEST_F(DiagramTest, AssignCopiesTheGeometryOnly)
{
    TkrModelView *v = NewView();
    auto *a = new TestBox(v, {0, 0, 100, 60});
    auto *b = new TestBox(v, {200, 0, 300, 60});
    auto *l = new TestLine(v, a, b);
    TkrConnectLine copy;
    copy.Assign(l->Line());
    // The copy points to the same box as the original and does not duplicate it.
    EXPECT_EQ(copy.ParentItem(), a);
    EXPECT_EQ(copy.ChildAnchor(), akLeft);
    EXPECT_EQ(Str(copy.OrgPoints()), Str(l->Line().OrgPoints()));
    EXPECT_EQ(Str(copy.Points()), Str(l->Line().Points()));
}

// --- Page settings and zoom ---

TEST_F(DiagramTest, ZoomBoundsAndSteps)
{
    TkrModelView *v = NewView();
    // Both limits, 0.1 and 4, are themselves valid zooms.
    v->SetZoom(0.1f);
    EXPECT_EQ(v->Zoom(), 0.1f);
    v->SetZoom(4.0f);
    EXPECT_EQ(v->Zoom(), 4.0f);
    v->SetZoom(0.09f);
    v->SetZoom(4.01f);
    // Neither value outside the limits has taken the page away from 4.
    EXPECT_EQ(v->Zoom(), 4.0f);

    // A step goes to the nearest fixed zoom in its direction, also from a value between two of
    // them: 0.7 down gives 0.67. The steps end at 0.2 and 2, so 3 up stays at 3 and 0.15 down at
    // 0.15, but 3 down comes back to 2.
    struct Case
    {
        float from;
        bool up;
        float to;
    } cases[] = {{0.33f, true, 0.5f},  {0.15f, true, 0.2f},   {2.0f, true, 2.0f},    {3.0f, true, 3.0f},
                 {0.67f, false, 0.5f}, {0.7f, false, 0.67f},  {0.33f, false, 0.25f}, {3.0f, false, 2.0f},
                 {0.2f, false, 0.2f},  {0.15f, false, 0.15f}, {1.0f, true, 1.5f},    {1.0f, false, 0.75f}};
    for (const Case &c : cases) {
        v->SetZoom(c.from);
        c.up ? v->ZoomUp() : v->ZoomDown();
        EXPECT_EQ(v->Zoom(), c.to) << c.from << (c.up ? " up" : " down");
    }
}

TEST_F(DiagramTest, ZoomRescalesEveryFigure)
{
    TkrModelView *v = NewView();
    auto *a = new TestBox(v, {0, 0, 100, 60});
    auto *b = new TestBox(v, {200, 0, 300, 60});
    auto *l = new TestLine(v, a, b);
    v->SetZoom(0.5f);
    EXPECT_EQ(b->BoundsRect(), (TRect{100, 0, 150, 30}));
    EXPECT_EQ(Str(l->Line().Points()), "(50, 15), (75, 15), (75, 15), (100, 15)");
    // The margins shrink with the zoom, because the whole model area (90, 20, 220, 50) is halved,
    // not the points first and then widened by fixed pixels.
    EXPECT_EQ(l->BoundsRect(), (TRect{45, 10, 110, 25}));
}

TEST_F(DiagramTest, ZoomOptionOutOfRangeGivesOne)
{
    // A zoom of 0 would shrink each figure to nothing and leave no way to turn pixels back into
    // model units.
    gOption.ZoomSize = 0;
    EXPECT_EQ(NewView()->Zoom(), 1.0f);
}

TEST_F(DiagramTest, GridStepOptionBelowOneGivesOne)
{
    // Rounding to the grid divides by the step, so a step of 0 must never reach it; with a step of
    // 1 whole coordinates stay as they are.
    gOption.GridX = 0;
    gOption.GridY = -4;
    TkrModelView *v = NewView();
    EXPECT_EQ(v->GridSizeX(), 1);
    EXPECT_EQ(v->GridSizeY(), 1);
    EXPECT_EQ(v->RoundToGridX(7, 0.5), 7);
    EXPECT_EQ(v->RoundToGridY(7, 1.0), 7);
}

TEST_F(DiagramTest, SettersMarkModifiedOnlyOnChange)
{
    TkrModelView *v = NewView();
    diagram.SetModified(false);
    // Each setter gets the value the page already has, which must not make the user save an
    // unchanged diagram.
    v->SetShowGrid(v->ShowGrid());
    v->SetGridSizeX(v->GridSizeX());
    v->SetModelType(v->ModelType());
    v->SetShowLevel(v->ShowLevel());
    v->SetZoom(v->Zoom());
    EXPECT_FALSE(diagram.Modified());
    v->SetGridSizeX(0);
    // A step below 1 is stored as 1. That differs from the step before, so the diagram counts as
    // modified.
    EXPECT_EQ(v->GridSizeX(), 1);
    EXPECT_TRUE(diagram.Modified());
}

TEST_F(DiagramTest, RoundToGrid)
{
    TkrModelView *v = NewView();
    v->SetGridSizeX(16);
    EXPECT_EQ(v->RoundToGridX(24, 1.0), 32); // 1.5 steps to even 2
    EXPECT_EQ(v->RoundToGridX(40, 1.0), 32); // 2.5 steps to even 2
    // The step shrinks with the zoom: 16 at 0.5 is 8 pixels, and 25 / 8 = 3.125 rounds to 3 steps,
    // which is 24.
    EXPECT_EQ(v->RoundToGridX(25, 0.5), 24);
}

TEST_F(DiagramTest, HitTestPrefersBoxesThenTheLaterOne)
{
    TkrModelView *v = NewView();
    auto *a = new TestBox(v, {0, 0, 100, 60});
    auto *b = new TestBox(v, {200, 0, 300, 60});
    auto *l = new TestLine(v, a, b);
    // Lies across the link, which runs along y = 30 from x = 100 to 200.
    auto *over = new TestBox(v, {140, 20, 180, 40});
    EXPECT_EQ(v->HitTest(150, 30), over); // the box above the link
    EXPECT_EQ(v->HitTest(120, 30), l);
    auto *top = new TestBox(v, {50, 10, 90, 50});
    // The point is inside both a and this box; the one made later lies on top and is found.
    EXPECT_EQ(v->HitTest(60, 20), top);
    EXPECT_EQ(v->HitTest(10, 10), a);
    EXPECT_EQ(v->HitTest(500, 500), nullptr);
    EXPECT_EQ(v->GetModelSize(), (TRect{0, 0, 300, 60}));
    // A page without figures has an empty size, not an inverted one.
    EXPECT_EQ(NewView()->GetModelSize(), TRect{});
}

TEST_F(DiagramTest, FreePositionSearch)
{
    TkrModelView *v = NewView();
    int x = 0, y = 0;
    // x and y carry the wanted position in and the found one out. On an empty page the wanted
    // position is free at once.
    v->GetFreePos(nullptr, x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(0, 0));

    auto *a = new TestBox(v, {0, 0, 100, 50});
    v->GetFreePos(nullptr, x, y);
    // The search goes on to the right of the box in the way, 32 units past its edge at 100.
    EXPECT_EQ(QPoint(x, y), QPoint(132, 0));

    // A margin of 10: a box 11 units away is free, one 10 units away is not.
    TestBox probe(v, {0, 300, 40, 330});
    for (const auto &[gapRight, moves] : {std::pair{11, false}, std::pair{10, true}}) {
        // The probe would span 1000 to 1040, so the other box starts at 1051 in the first round
        // and at 1050 in the second.
        a->SetOrgRect(Bounds(1000 + 40 + gapRight, 500, 100, 50));
        x = 1000;
        y = 500;
        v->GetFreePos(&probe, x, y);
        EXPECT_EQ(x != 1000, moves) << gapRight;
    }

    // Past the row limit the search goes down a row, and past it again
    // starts over at the top with a larger limit.
    a->SetOrgRect({560, 0, 700, 700});
    x = 550;
    y = 0;
    v->GetFreePos(nullptr, x, y);
    // The row cannot go on past the box at 560 to 700, so the search returns to x = 16 and goes
    // down by 32 from y = 0.
    EXPECT_EQ(QPoint(x, y), QPoint(16, 32));
    a->SetOrgRect({0, 0, 16000, 600});
    x = 0;
    y = 600;
    v->GetFreePos(nullptr, x, y);
    // 632 passed the limit 600: from (16, 16) again, row by row, with the
    // limit 664, to the first row clear of the box.
    EXPECT_EQ(QPoint(x, y), QPoint(16, 624));
}

// --- Style ---

TEST(DiagramStyle, NewStyleWritesItsDefaults)
{
    const TkrBaseStyle style;
    const QString xml = Xml([&](TkrXmlWriter &w) { style.SaveToXML(w); });
    const TkrXmlElement e = Parse(xml);
    const TkrXmlElement ent = e.firstChildElement(u"ENTITY"_s);
    EXPECT_EQ(ent.attribute(u"BRUSHCOLOR"_s), u"-16777211"_s);
    EXPECT_EQ(ent.attribute(u"PENCOLOR"_s), u"-16777208"_s);
    EXPECT_EQ(ent.attribute(u"PENCOLORL"_s), u"16711680"_s);
    EXPECT_EQ(ent.attribute(u"PENCOLORP"_s), u"255"_s);
    EXPECT_EQ(ent.attribute(u"NAMEFONTNAME"_s), u"ＭＳ Ｐゴシック"_s);
    EXPECT_EQ(ent.attribute(u"NAMEFONTSIZE"_s), u"9"_s);
    EXPECT_EQ(ent.attribute(u"NAMEFONTBL"_s), u"0"_s);
    EXPECT_EQ(ent.attribute(u"FKFONTBL"_s), u"1"_s);
    QStringList names;
    // Attribute order is part of the format, since saving a loaded file must give the same bytes.
    for (int i = 0; i < ent.attributeCount(); ++i)
        names << ent.attributeName(i);
    EXPECT_EQ(names.mid(0, 8),
              (QStringList{u"BRUSHCOLOR"_s, u"PENCOLOR"_s, u"BRUSHCOLORL"_s, u"PENCOLORL"_s, u"BRUSHCOLORP"_s,
                           u"PENCOLORP"_s, u"NAMEFONTNAME"_s, u"NAMEFONTSIZE"_s}));
    // Six colours are followed by three fonts of seven attributes each, 27 in all.
    EXPECT_EQ(names.size(), 6 + 3 * 7);

    QStringList kids;
    for (TkrXmlElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        kids << c.tagName();
    EXPECT_EQ(kids, (QStringList{u"ENTITY"_s, u"VIEW"_s, u"RELATION"_s, u"SHAPE"_s}));
    EXPECT_TRUE(e.firstChildElement(u"RELATION"_s).hasAttribute(u"FONTNAME"_s));
    const TkrXmlElement shape = e.firstChildElement(u"SHAPE"_s);
    EXPECT_TRUE(shape.hasAttribute(u"FONTNAME"_s));
    EXPECT_FALSE(shape.hasAttribute(u"BRUSHCOLORL"_s));
    // Indices count from 0, so the two brush attributes come before the three of the pen.
    EXPECT_EQ(shape.attributeName(1), u"BRUSHSTYLE"_s);
    EXPECT_EQ(shape.attributeName(4), u"PENWIDTH"_s);
    EXPECT_EQ(e.firstChildElement(u"VIEW"_s).attributeCount(), 6 + 2 * 7);

    TkrBaseStyle back;
    // Makes one value differ from the default beforehand, so the comparison below can succeed only
    // if loading really writes it.
    back.EntityPen = 1;
    back.LoadFromXML(e);
    EXPECT_TRUE(back == style);
}

TEST(DiagramStyle, ReadingRules)
{
    TkrBaseStyle s;
    // Set to a value other than the default, so that an element wrongly matched would show by
    // clearing it.
    s.EntityNameFont.Bold = true;
    s.LoadFromXML(
        Parse(u"<COLORS><entity BRUSHCOLOR=\"1\"/>"
              "<SHAPE BRUSHCOLOR=\"5\" BRUSHSTYLE=\"6\" PENCOLOR=\"7\" PENSTYLE=\"2\" PENWIDTH=\"3\" "
              "FONTNAME=\"X\"/>"
              "<SHAPE PENWIDTH=\"4\"/></COLORS>"_s));
    const TkrBaseStyle def;
    EXPECT_EQ(s.EntityBrush, def.EntityBrush); // lower-case name ignored
    EXPECT_TRUE(s.EntityNameFont.Bold);
    EXPECT_EQ(s.ShapeBrush, (TkrBrush{5, 6}));
    EXPECT_EQ(s.ShapePen, (TkrPen{7, 2, 4})); // the second SHAPE wins where it says something
    // The second SHAPE names no font, so the one from the first stays.
    EXPECT_EQ(s.ShapeFont.Name, u"X"_s);

    // A missing bold flag clears bold; a damaged colour keeps its value.
    s.LoadFromXML(Parse(u"<COLORS><ENTITY BRUSHCOLOR=\"12\" PENCOLOR=\"x\" BRUSHCOLORL=\"4294967296\"/>"
                        "<VIEW BRUSHCOLOR=\"1\" PENCOLOR=\"2\" BRUSHCOLORL=\"3\" PENCOLORL=\"4\" "
                        "PENCOLORP=\"6\"/></COLORS>"_s));
    EXPECT_FALSE(s.EntityNameFont.Bold);
    EXPECT_EQ(s.EntityBrush, 12);
    EXPECT_EQ(s.EntityPen, def.EntityPen);
    // 4294967296 is 2 to the power of 32, too large for a 32-bit colour, and is treated like
    // unreadable text.
    EXPECT_EQ(s.EntityBrushL, def.EntityBrushL);
    EXPECT_EQ(s.ViewPenL, 4);
    // BRUSHCOLORP is missing between attributes that are present; only its own value is kept and
    // PENCOLORP after it is still read.
    EXPECT_EQ(s.ViewBrushP, def.ViewBrushP);
    EXPECT_EQ(s.ViewPenP, 6);
}

TEST(DiagramStyle, AssignedFontIsCopied)
{
    TkrBaseStyle s;
    TkrFont f = DefaultStyleFont();
    f.Name = u"A"_s;
    s.EntityNameFont = f;
    // Changes the source after the assignment; the style must not follow.
    f.Name = u"B"_s;
    EXPECT_EQ(s.EntityNameFont.Name, u"A"_s);
}

// --- Page element ---

TEST_F(DiagramTest, PageWithoutAttributesTakesDefaults)
{
    // These four options are what the page falls back on for its own settings, so each is set here
    // to a value that can be recognised below.
    gOption.ShowGrid = true;
    gOption.ShowLevel = slKey;
    gOption.LColor = 0x123456;
    gOption.PERDType = etIE;
    TkrModelView *v = TkrModelView::LoadFromXML(&diagram, Parse(u"<MODELVIEW/>"_s));
    EXPECT_EQ(v->Caption(), QString());
    // The grid step does not fall back on the option: a missing attribute gives 1.
    EXPECT_EQ(v->GridSizeX(), 1);
    EXPECT_EQ(v->GridSizeY(), 1);
    EXPECT_TRUE(v->ShowGrid());
    EXPECT_EQ(v->ShowLevel(), slKey);
    EXPECT_EQ(v->LColor(), 0x123456);
    EXPECT_EQ(v->PERDType(), etIE);
    EXPECT_EQ(v->ModelType(), mtLogical);
    EXPECT_EQ(v->Zoom(), 1.0f);
    EXPECT_EQ(v->PrintOption.HeaderC, QString());
    EXPECT_EQ(v->PrintOption.FooterC, QString());
    EXPECT_EQ(v->PrintOption.PaperIndex, 9);
    EXPECT_EQ(v->PrintOption.MMLeftMargin, 20);
    EXPECT_EQ(v->PrintOption.MMBottomMargin, 20);
    EXPECT_EQ(v->PrintOption.HeaderPos, 15);
    EXPECT_TRUE(v->PrintOption.BorderVisible);
    EXPECT_EQ(v->PrintOption.BorderWidth, 1);
    EXPECT_EQ(v->PrintOption.Zoom, 100);
    // A missing copy count reads as 0, while a missing print zoom reads as 100.
    EXPECT_EQ(v->PrintOption.Copies, 0);
}

TEST_F(DiagramTest, PageElementRoundTrip)
{
    TkrModelView *v = NewView();
    // The ampersand and the Japanese text check escaping and encoding on the way out and back.
    v->SetCaption(u"サブ & 1"_s);
    v->SetShowGrid(true);
    v->SetAjustGrid(true);
    v->SetGridSizeX(8);
    v->SetGridSizeY(12);
    v->SetModelType(mtPhysical);
    v->SetShowLevel(slKey_FK);
    v->SetLColor(clWindow);
    v->SetPERDType(etIE);
    v->SetShowVerb(false);
    v->SetZoom(0.33f);
    v->PrintOption.HeaderC = u"&ファイル名 - &タイトル < &モデル名 > "_s;
    v->PrintOption.MMRightMargin = 7;
    v->PrintOption.FooterRFont.Bold = true;
    const QString xml = Xml([&](TkrXmlWriter &w) { v->SaveToXML(w); });
    // The zoom is a float written as a double with 15 digits, so the inexact tail of 0.33 shows up
    // in the file and has to stay as it is.
    EXPECT_TRUE(xml.contains(u"ZOOM=\"0.330000013113022\""_s)) << xml.toStdString();
    EXPECT_TRUE(xml.contains(u"HEADER-C=\"&amp;ファイル名 - &amp;タイトル &lt; &amp;モデル名 &gt; \""_s));

    TkrModelView *back = TkrModelView::LoadFromXML(&diagram, Parse(xml));
    EXPECT_EQ(back->Caption(), v->Caption());
    EXPECT_EQ(back->GridSizeY(), 12);
    EXPECT_EQ(back->ModelType(), mtPhysical);
    EXPECT_EQ(back->ShowLevel(), slKey_FK);
    EXPECT_EQ(back->LColor(), clWindow);
    // Narrowing the written double gives exactly the same float again, so the comparison needs no
    // tolerance.
    EXPECT_EQ(back->Zoom(), 0.33f);
    EXPECT_FALSE(back->ShowVerb());
    EXPECT_EQ(back->PrintOption.HeaderC, v->PrintOption.HeaderC);
    EXPECT_EQ(back->PrintOption.MMRightMargin, 7);
    EXPECT_TRUE(back->PrintOption.FooterRFont.Bold);
    // Writing the page that was read back must give the same text, which also covers the
    // attributes not compared one by one above.
    EXPECT_EQ(Xml([&](TkrXmlWriter &w) { back->SaveToXML(w); }), xml);
}

TEST_F(DiagramTest, PageZoomReadingRules)
{
    struct Case
    {
        const char16_t *zoom;
        // A comma serves as decimal point too. Text that is no number and values outside 0.1 to 4
        // give 1 instead of the nearest limit.
        float expected;
    } cases[] = {{u"0.5", 0.5f},  {u"0,5", 0.5f}, {u"4.01", 1.0f},
                 {u"0.09", 1.0f}, {u"x", 1.0f},   {u"4", 4.0f}};
    for (const Case &c : cases) {
        const QString xml =
            u"<MODELVIEW ZOOM=\"%1\" GRIDX=\"0\" GRIDY=\"-3\"/>"_s.arg(QString::fromUtf16(c.zoom));
        TkrModelView *v = TkrModelView::LoadFromXML(&diagram, Parse(xml));
        EXPECT_EQ(v->Zoom(), c.expected) << xml.toStdString();
        EXPECT_EQ(v->GridSizeX(), 1);
        EXPECT_EQ(v->GridSizeY(), 1);
    }
}

TEST_F(DiagramTest, UnknownChildElementsAreSkipped)
{
    const QString xml =
        u"<MODELVIEW L-NAME=\"p\"><OTHER A=\"1\"><ENTITY ID=\"1\"/></OTHER><COLORS/></MODELVIEW>"_s;
    // The ENTITY sits inside the unknown element, so the reader has to pass over the whole subtree
    // and must not take it for a figure of this page.
    TkrModelView *v = TkrModelView::LoadFromXML(&diagram, Parse(xml));
    const QString out = Xml([&](TkrXmlWriter &w) { v->SaveToXML(w); });
    // The element closes itself, which shows that no child was written: unknown children are not
    // carried along.
    EXPECT_TRUE(out.endsWith(u"BORDERWIDTH=\"1\"/>"_s))
        << out.toStdString();
}

TEST_F(DiagramTest, PagesFoundByNameIgnoringAsciiCaseOnly)
{
    TkrModelView *sub = NewView();
    sub->SetCaption(u"SUB"_s);
    TkrModelView *wide = NewView();
    wide->SetCaption(u"Ａ"_s);
    TkrModelView *unnamed = NewView();
    EXPECT_EQ(diagram.FindName(u"Sub"_s), sub);
    // The full-width small letter does not match the full-width capital, because only ASCII
    // letters are folded.
    EXPECT_EQ(diagram.FindName(u"ａ"_s), nullptr);
    EXPECT_EQ(diagram.FindName(u"Ａ"_s), wide);
    // An empty name is a name like any other and finds the page without a caption.
    EXPECT_EQ(diagram.FindName(QString()), unnamed);
    // The first page of the diagram is the main one.
    EXPECT_EQ(diagram.MainModel(), sub);
    EXPECT_TRUE(sub->IsMainModel());
    EXPECT_FALSE(wide->IsMainModel());
}

// --- The diagram in the model file ---

TEST_F(DiagramTest, ModelFileLoadsAndSavesByteIdentical)
{
    // The directory comes from the environment, so the test needs KR_TEST_FIXTURES to be set.
    QFile f(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/modelfile_sample.zev"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    TkrModelDocumentData doc = LoadModelDocumentBytes(bytes);
    std::unique_ptr<TkrDiagram> d = LoadDiagram(doc);
    ASSERT_EQ(d->ModelViewCount(), 2);
    EXPECT_FALSE(d->Modified());
    EXPECT_EQ(d->MainModel()->Caption(), u"メイン"_s);
    EXPECT_EQ(d->ModelView(1)->Zoom(), 0.33f);
    EXPECT_EQ(d->ModelView(1)->PrintOption.BorderStyle, 2);
    EXPECT_EQ(d->BaseStyle().ViewBrush, 15794175);
    // The main page refers to the model root owned by doc, so doc must outlive the diagram.
    EXPECT_EQ(d->MainModel()->Instance(), doc.Model.get());

    // Empties the stored elements first, so the bytes can match only if StoreDiagram writes the
    // style and the pages itself.
    doc.OtherElements.clear();
    StoreDiagram(*d, doc);
    EXPECT_EQ(ModelDocumentBytes(doc), bytes);
    d.reset(); // the pages go before the model root
}

TEST_F(DiagramTest, NewModelWritesStyleAndPages)
{
    TkrModelDocumentData doc;
    doc.Model = std::make_unique<TkrModelInstance>();
    doc.OtherElements << u"<UNKNOWN A=\"1\"/>"_s;
    std::unique_ptr<TkrDiagram> d = LoadDiagram(doc);
    new TkrModelView(d.get());
    StoreDiagram(*d, doc);
    // One style, one page and the unknown element, which is kept and comes after the other two.
    ASSERT_EQ(doc.OtherElements.size(), 3);
    EXPECT_TRUE(doc.OtherElements[0].startsWith(u"<COLORS>"_s));
    EXPECT_TRUE(doc.OtherElements[1].startsWith(u"<MODELVIEW L-NAME=\"\" SHOWGRID="_s));
    EXPECT_EQ(doc.OtherElements[2], u"<UNKNOWN A=\"1\"/>"_s);

    const QByteArray bytes = ModelDocumentBytes(doc);
    TkrModelDocumentData again = LoadModelDocumentBytes(bytes);
    std::unique_ptr<TkrDiagram> d2 = LoadDiagram(again);
    StoreDiagram(*d2, again);
    // A second load and save changes nothing, so storing neither repeats the style and pages nor
    // loses the unknown element.
    EXPECT_EQ(ModelDocumentBytes(again), bytes);
    d.reset();
    d2.reset();
}

// --- Text metrics ---

TEST(TextMetrics, FontPixelSizeFollowsTheZoomedResolution)
{
    TkrFont f;
    f.Name = u"Noto Sans CJK JP"_s;
    f.Size = 9;
    // The resolution is 96 times the zoom, rounded, and a point is 1/72 inch. At zoom 0.1, 9.6
    // becomes 10, and 9 x 10 / 72 = 1.25 gives 1 pixel.
    const struct
    {
        double zoom;
        int ppi;
        int pixels;
    } cases[] = {{1.0, 96, 12}, {0.5, 48, 6}, {0.25, 24, 3}, {2.0, 192, 24}, {0.1, 10, 1}, {1.5, 144, 18}};
    for (const auto &c : cases) {
        EXPECT_EQ(ZoomPixelsPerInch(c.zoom), c.ppi) << c.zoom;
        EXPECT_EQ(ZoomFont(f, c.zoom).pixelSize(), c.pixels) << c.zoom;
    }
    // The cache hands out one object per font and zoom.
    EXPECT_EQ(&ZoomFontMetrics(f, 1.0), &ZoomFontMetrics(f, 1.0));
    // Another zoom means another pixel size, so it needs an entry of its own.
    EXPECT_NE(&ZoomFontMetrics(f, 1.0), &ZoomFontMetrics(f, 0.5));
    EXPECT_GT(ZoomTextWidth(f, 1.0, u"エンティティ"_s), ZoomTextWidth(f, 0.5, u"エンティティ"_s));
}
