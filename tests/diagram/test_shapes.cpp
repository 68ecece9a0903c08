// Free shapes: the text layout, arrow heads, visibility, their elements in
// "MODELVIEW" and the connectors' boxes.

#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <functional>
#include <memory>

#include "common/kroption.h"
#include "common/xmlwriter.h"
#include "diagram/connectline.h"
#include "diagram/modelview.h"
#include "diagramtestutil.h"
#include "diagram/shapes.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "platform/abort.h"
#include "support/cjkcheck.h"

using namespace Qt::StringLiterals;

namespace {

// An entity box as far as connectors see it: the model object it shows.
class TestEntityBox : public TkrRectObject
{
public:
    // Registers itself with the entity, as the destructor undoes again, and then takes its place
    // on the page.
    TestEntityBox(TkrModelView *owner, TkrEntityInstance *entity, const TRect &r)
        : TkrRectObject(owner)
        , FEntity(entity)
    {
        FEntity->AddDrawObject(this);
        SetOrgRect(r);
    }
    // The entity belongs to the model root, which outlives the page, so it must not be left with a
    // pointer to a deleted box.
    ~TestEntityBox() override { FEntity->RemoveDrawObject(this); }
    // The way from the box to its entity: a connector's visibility and the ID written for this box
    // both come from the entity.
    TkrModelObject *ModelObject() const override { return FEntity; }
    // Painting, saving and the default style are empty, so the box takes part in connecting but
    // adds nothing to pictures or elements.
    void Paint(QPainter &, const TRect &, double) override {}
    void SaveToXML(TkrXmlWriter &) const override {}
    void SetDefaultStyle() override {}

private:
    TkrEntityInstance *FEntity; // owned by the model root
};

// Supplies a model root, a diagram and helpers for pages and boxes. Pages and figures are made
// with new and handed out as plain pointers that the tests do not delete, except where a deletion
// is itself under test.
class ShapesTest : public krtest::DiagramOptionsTest
{
protected:
    void SetUp() override
    {
        DiagramOptionsTest::SetUp();
        // While this option is on, figures appear regardless of their show type, which would make
        // the visibility checks meaningless.
        gOption.RelShowMode = false;
    }

    TkrModelView *NewView() { return new TkrModelView(&diagram); }
    TkrShape *NewShape(TkrModelView *v, const TRect &r)
    {
        // Takes a fresh ID from the model, since a shape with the ID 0 is refused.
        auto *s = new TkrShape(v, root.MaxID());
        s->SetOrgRect(r);
        return s;
    }

    TkrModelInstance root; // outlives the diagram
    // Declared after root, so it is built on a finished root and destroyed before it.
    TkrDiagram diagram{&root};
};

using krtest::Parse;
using krtest::Xml;

// Turns a layout into text such as "0:(2, 1, 98, 14)", that is the line's index followed by left,
// top, right and bottom. The entries keep their order, so the comparison covers the order of
// drawing too.
std::string ShapeStr(const QList<TkrShapeTextLine> &lines)
{
    QStringList parts;
    for (const TkrShapeTextLine &l : lines)
        parts << u"%1:(%2, %3, %4, %5)"_s.arg(l.Index)
                     .arg(l.Rect.Left)
                     .arg(l.Rect.Top)
                     .arg(l.Rect.Right)
                     .arg(l.Rect.Bottom);
    return parts.join(u" "_s).toStdString();
}

// Both attribute strings follow the order in which the figures write them, so they serve as input
// and as part of the expected output. Several tests leave the font out, which loading accepts.
const QString kStyle =
    u"BRUSHCOLOR=\"16777215\" BRUSHSTYLE=\"0\" PENCOLOR=\"0\" PENSTYLE=\"0\" PENWIDTH=\"1\""_s;
const QString kFont =
    u"FONTNAME=\"ＭＳ Ｐゴシック\" FONTSIZE=\"9\" FONTCOLOR=\"0\" FONTBL=\"0\" FONTIT=\"0\" "
    "FONTUL=\"0\" FONTSO=\"0\""_s;

// The default rectangle has the middle of its right side at (100, 25), where ConnectXml starts its
// route.
QString ShapeXml(qint64 id, const QString &rect = u"LEFT=\"0\" TOP=\"0\" RIGHT=\"100\" BOTTOM=\"50\""_s)
{
    // The ID is filled in first; the second call then replaces the three remaining markers in a
    // single pass, so text put in for one is not searched for the next.
    return u"<SHAPE ID=\"%1\" SHAPETYPE=\"0\" SHOWTYPE=\"0\" ALIGN-H=\"1\" ALIGN-V=\"1\" VALUE=\"\" %2 %3 %4/>"_s
        .arg(id)
        .arg(rect, kStyle, kFont);
}

// A route from the right side of the parent to the left side of the child, (100, 25) to (200, 25).
// It fits a default shape joined to a box that begins at x = 200 and is 50 high.
QString ConnectXml(qint64 parent, qint64 child)
{
    return u"<SHAPECONNECT SHOWTYPE=\"0\" P-ENTITY=\"%1\" C-ENTITY=\"%2\" S-STYLE=\"0\" E-STYLE=\"0\" %3 "
           "P-ANCHOR=\"2\" C-ANCHOR=\"0\" %4><POS LEFT=\"100\" TOP=\"25\"/><POS LEFT=\"200\" TOP=\"25\"/>"
           "</SHAPECONNECT>"_s.arg(parent)
               .arg(child)
               .arg(kStyle, kFont);
}

QColor Pixel(const QImage &img, int x, int y)
{
    return img.pixelColor(x, y);
}

} // namespace

// --- Text layout ---

TEST(ShapeTextLayout, RectanglesPerAlignment)
{
    // All rows use a box 100 wide and a line height H of 14. Top and bottom alignment leave 2
    // pixels on either side; centred lines run through to the full width of 100.
    const struct
    {
        int count, ht;
        TkrAlignVert align;
        // The entries stand in the order of drawing, which is not the order of the lines: bottom
        // alignment works upwards from the last line, and centring starts near the middle and goes
        // outwards.
        const char *expected;
    } cases[] = {
        // From the top: each line H lower, the first starting one pixel down.
        {3, 60, alvTop, "0:(2, 1, 98, 14) 1:(2, 15, 98, 28) 2:(2, 29, 98, 42)"},
        // A line whose rectangle would start below the box is not drawn (29 <= 30 still is).
        {6, 30, alvTop, "0:(2, 1, 98, 14) 1:(2, 15, 98, 28) 2:(2, 29, 98, 42)"},
        // From the bottom, the last line first.
        {3, 60, alvBottom, "2:(2, 46, 98, 60) 1:(2, 32, 98, 46) 0:(2, 18, 98, 32)"},
        // Too many lines: the first ones are dropped.
        {5, 30, alvBottom, "4:(2, 16, 98, 30) 3:(2, 2, 98, 16) 2:(2, -12, 98, 2)"},
        // Odd count: the middle line starts at HT div 2 - H div 2, reaching to W.
        {3, 60, alvCenter, "1:(2, 23, 100, 37) 2:(2, 37, 100, 51) 0:(2, 9, 100, 23)"},
        // Even count: the second line starts at HT div 2, the first one H above.
        {2, 60, alvCenter, "1:(2, 30, 100, 44) 0:(2, 16, 100, 30)"},
        {1, 61, alvCenter, "0:(2, 23, 100, 37)"},
        {0, 60, alvCenter, ""},
        // Centred overflow is cut at both ends.
        {5, 20, alvCenter, "2:(2, 3, 100, 17) 3:(2, 17, 100, 31) 1:(2, -11, 100, 3)"},
    };
    // A line that is partly outside is kept and one wholly outside is dropped. With five centred
    // lines in a height of 20, the middle one starts at 10 - 7 = 3 and its neighbours at -11 and
    // 17; the next two would start at -25 and 31, beyond either edge.
    for (const auto &c : cases)
        EXPECT_EQ(ShapeStr(ShapeTextLayout(c.count, 100, c.ht, 14, c.align)), c.expected)
            << c.count << " lines, height " << c.ht << ", align " << int(c.align);
}

// --- Arrow heads ---

TEST(ShapeArrowHeads, FreeLineWingsAt30DegreesEitherSide)
{
    // t is the tip of the head and b the point the line comes from. The wings are 11 x zoom long,
    // 30 degrees either side of the line. At zoom 2 and straight down that is 22 x cos 30 = 19
    // below the tip and 22 x sin 30 = 11 to each side: (21, 29) and (-1, 29).
    const struct
    {
        QPoint t, b;
        double zoom;
        QPoint w1, w2;
    } cases[] = {
        // Coincident points give the angle 270: both wings above the tip.
        {{100, 100}, {100, 100}, 1.0, {94, 90}, {106, 90}},
        // Straight up (270 as well) and straight down (90).
        {{100, 100}, {100, 40}, 1.0, {94, 90}, {106, 90}},
        {{10, 10}, {10, 50}, 2.0, {21, 29}, {-1, 29}},
        // To the right: 11 x sin 30 = 5.5 rounds to the even 6.
        {{0, 0}, {50, 0}, 1.0, {10, -6}, {10, 6}},
        {{0, 0}, {-10, -10}, 1.0, {-11, -3}, {-3, -11}},
        {{0, 0}, {-10, -10}, 0.5, {-5, -1}, {-1, -5}},
    };
    for (const auto &c : cases) {
        QPoint w1, w2;
        // The wings come back through the last two arguments. Their order is checked as well, so
        // swapped wings fail.
        ShapeLineWings(c.t, c.b, c.zoom, w1, w2);
        EXPECT_EQ(w1, c.w1) << c.b.x() << "," << c.b.y() << " zoom " << c.zoom;
        EXPECT_EQ(w2, c.w2) << c.b.x() << "," << c.b.y() << " zoom " << c.zoom;
    }
}

TEST(ShapeArrowHeads, ConnectorWingsPointIntoTheBox)
{
    // The tip, on the side of the box. From it the wings go back by 8 x zoom + 1 and sideways by 6
    // x zoom, away from the side named by the anchor. At zoom 2 on the bottom side this gives y =
    // 50 + 17 = 67 and x = 100 - 12 and 100 + 12.
    const QPoint T(100, 50);
    const struct
    {
        TAnchorKind anchor;
        double zoom;
        QPoint w1, w2;
    } cases[] = {
        {akLeft, 1.0, {91, 44}, {91, 56}},
        {akTop, 1.0, {94, 41}, {106, 41}},
        {akRight, 1.0, {109, 44}, {109, 56}},
        {akBottom, 1.0, {94, 59}, {106, 59}},
        {akLeft, 0.5, {95, 47}, {95, 53}},
        // 6 x 0.25 = 1.5 rounds to 2, 8 x 0.25 = 2.
        {akTop, 0.25, {98, 47}, {102, 47}},
        {akBottom, 2.0, {88, 67}, {112, 67}},
    };
    for (const auto &c : cases) {
        QPoint w1, w2;
        // Unlike the free line there is no second point: the anchor alone gives the direction.
        ShapeConnectWings(T, c.anchor, c.zoom, w1, w2);
        EXPECT_EQ(w1, c.w1) << int(c.anchor) << " zoom " << c.zoom;
        EXPECT_EQ(w2, c.w2) << int(c.anchor) << " zoom " << c.zoom;
    }
}

TEST_F(ShapesTest, FilledHeadIsPaintedInThePenColour)
{
    TkrModelView *v = NewView();
    auto *l = new TkrShapeLine(v);
    // A horizontal line with its end at (90, 50), so the head at the end points to the right.
    l->Line().StoreGeometry(akLeft, akLeft, {{10, 50}, {90, 50}}, true);
    TkrPen pen;
    pen.Color = clRed;
    l->SetPen(pen);
    // Only the end gets the filled style; the start keeps what a new line has.
    l->SetEndConnectStyle(lcArrow2);
    QImage img(120, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The painter lives in a block of its own, so painting has ended before pixels are read
        // from the image.
        QPainter p(&img);
        l->Paint(p, 0, 0, 1.0);
    }
    // Inside the triangle (90, 50), (80, 44), (80, 56), off the line itself.
    EXPECT_EQ(Pixel(img, 83, 52), QColor(Qt::red));
    // No head at the start.
    EXPECT_EQ(Pixel(img, 14, 53), QColor(Qt::white));
}

// Both ends ask for a head. A line without points must paint nothing, and a line with one point
// must leave out the heads, which have no direction there.
TEST_F(ShapesTest, OnePointLineDrawsNoHeadAndNoPointsNothing)
{
    TkrModelView *v = NewView();
    auto *l = new TkrShapeLine(v);
    l->SetStartConnectStyle(lcArrow2);
    l->SetEndConnectStyle(lcArrow1);
    QImage img(60, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The line has no points yet, so this first call covers the empty list. The second one paints
    // into the same image.
    l->Paint(p, 0, 0, 1.0);
    l->Line().StoreGeometry(akLeft, akLeft, {{30, 30}}, true);
    l->Paint(p, 0, 0, 1.0);
    // Ends painting before the image is examined.
    p.end();
    // A head would have its wings above the point.
    EXPECT_EQ(krtest::inkIn(img, QRect(0, 0, 60, 27)).pixels, 0);
}

// --- Creation, rectangles, visibility ---

TEST_F(ShapesTest, NewShapeIsA24PixelCentredBoxInBothModels)
{
    // A zoom other than 1 separates the two rectangles: the new box measures 24 pixels on screen,
    // which at 0.5 is 24 / 0.5 = 48 model units.
    gOption.ZoomSize = 0.5;
    TkrModelView *v = NewView();
    auto *s = new TkrShape(v, 77);
    // The ID passed in is used as it is.
    EXPECT_EQ(s->ShapeID(), 77);
    EXPECT_EQ(s->BoundsRect(), (TRect{0, 0, 24, 24}));
    EXPECT_EQ(s->OrgRect(), (TRect{0, 0, 48, 48}));
    EXPECT_EQ(s->AlignHorz(), alhCenter);
    EXPECT_EQ(s->AlignVert(), alvCenter);
    EXPECT_EQ(s->ShapeType(), stRectangle);
    EXPECT_TRUE(s->Lines().isEmpty());
    // Shapes are listed apart from the entity boxes, so the page's RItems stays empty.
    EXPECT_EQ(v->Shapes(), QList<TkrDrawObject *>{s});
    EXPECT_TRUE(v->RItems().isEmpty());
    EXPECT_EQ(s->Brush(), diagram.BaseStyle().ShapeBrush);
    EXPECT_EQ(s->Font(), diagram.BaseStyle().ShapeFont);
    // Without a show type set, the shape appears in both models.
    for (TkrModelType t : {mtLogical, mtPhysical}) {
        v->SetModelType(t);
        EXPECT_TRUE(s->Visible());
    }
}

TEST_F(ShapesTest, ShapeWithoutIDIsAnInternalErrorAndLeavesNothing)
{
    TkrModelView *v = NewView();
    try {
        // The constructor throws, so no pointer is ever obtained and nothing is left to delete.
        // The page must not keep an entry for the shape that failed.
        new TkrShape(v, 0);
        FAIL() << "no error";
    } catch (const EkrError &e) {
        EXPECT_EQ(e.message(), u"内部エラーが発生しました。"_s);
    }
    EXPECT_TRUE(v->Shapes().isEmpty());
    EXPECT_TRUE(v->RItems().isEmpty());
}

// A side shorter than 5 is widened to 6, while exactly 5 is left alone: from 10 to 14 gives 6,
// from 10 to 15 gives 5. Without this a straight line would have an area with next to no width or
// height.
TEST_F(ShapesTest, FreeLineKeepsAMinimumSize)
{
    TkrModelView *v = NewView();
    auto *l = new TkrShapeLine(v);
    // A free line counts as a shape and does not appear among the page's LItems.
    EXPECT_EQ(v->Shapes(), QList<TkrDrawObject *>{l});
    EXPECT_TRUE(v->LItems().isEmpty());
    const struct
    {
        TRect in;
        int width, height;
    } cases[] = {{{10, 10, 14, 40}, 6, 30}, {{10, 10, 15, 40}, 5, 30}, {{10, 10, 40, 13}, 30, 6}};
    for (const auto &c : cases) {
        l->SetBoundsRect(c.in);
        EXPECT_EQ(l->Width(), c.width);
        EXPECT_EQ(l->Height(), c.height);
    }
}

TEST_F(ShapesTest, LineRectanglesGrowForTheHeads)
{
    for (float zoom : {1.0f, 0.5f}) {
        // Set before the page and the line are made, so both are built with it.
        gOption.ZoomSize = zoom;
        TkrModelView *v = NewView();
        auto *l = new TkrShapeLine(v);
        // For this line at zoom 1 the left edge is 100 - 10 - 6 = 84 and the right edge 200 + 20 +
        // 6 = 226. At 0.5 the extra for the heads is Trunc(2.5) + 1 = 3, so the left edge is 45 -
        // 3 = 42 and the right edge 110 + 3 = 113.
        l->Line().StoreGeometry(akLeft, akLeft, {{100, 100}, {200, 100}}, true);
        l->CalcRect();
        // The line's own margins: 10 units before, 20 after; then Trunc(5 x zoom) + 1 pixels.
        if (zoom == 1.0f)
            EXPECT_EQ(l->BoundsRect(), (TRect{84, 84, 226, 126}));
        else
            EXPECT_EQ(l->BoundsRect(), (TRect{42, 42, 113, 63}));
    }
}

// A box and a free line follow the same rule: shown if the show type covers the page's model, or
// if RelShowMode is on, which overrides the show type.
TEST_F(ShapesTest, VisibilityByShowTypeAndModel)
{
    TkrModelView *v = NewView();
    TkrShape *s = NewShape(v, {0, 0, 100, 50});
    auto *l = new TkrShapeLine(v);
    const struct
    {
        TkrShowType show;
        TkrModelType model;
        bool relShowMode, visible;
    } cases[] = {
        {stAll, mtLogical, false, true},       {stAll, mtPhysical, false, true},
        {stLogical, mtLogical, false, true},   {stLogical, mtPhysical, false, false},
        {stPhysical, mtLogical, false, false}, {stPhysical, mtPhysical, false, true},
        {stLogical, mtPhysical, true, true},   {stPhysical, mtLogical, true, true},
    };
    for (const auto &c : cases) {
        // Set first, so that the calls after it work out the visibility with the row's value.
        gOption.RelShowMode = c.relShowMode;
        v->SetModelType(c.model);
        s->SetShowType(c.show);
        l->SetShowType(c.show);
        EXPECT_EQ(s->Visible(), c.visible) << int(c.show) << " " << int(c.model) << " " << c.relShowMode;
        EXPECT_EQ(l->Visible(), c.visible) << int(c.show) << " " << int(c.model) << " " << c.relShowMode;
    }
}

// A connector is shown only while it and both its boxes are. Three boxes and two connectors show
// that hiding one box affects just the connector attached to it.
TEST_F(ShapesTest, ConnectorsFollowTheVisibilityOfTheirBoxes)
{
    TkrModelView *v = NewView();
    v->SetModelType(mtPhysical);
    TkrShape *a = NewShape(v, {0, 0, 100, 50});
    TkrShape *b = NewShape(v, {300, 0, 400, 50});
    TkrShape *c = NewShape(v, {0, 300, 100, 350});
    auto *ab = new TkrShapeConnect(v, a, b);
    auto *bc = new TkrShapeConnect(v, b, c);
    EXPECT_TRUE(ab->Visible());
    // Nothing is called on the connector: hiding the box has to carry over to it.
    a->SetShowType(stLogical);
    EXPECT_FALSE(a->Visible());
    EXPECT_FALSE(ab->Visible());
    EXPECT_TRUE(bc->Visible());
    // The connector's own show type counts too.
    bc->SetShowType(stLogical);
    EXPECT_FALSE(bc->Visible());
    // In the logical model the logical box and the logical connector come back, and both
    // connectors are visible again.
    v->SetModelType(mtLogical);
    EXPECT_TRUE(ab->Visible());
    EXPECT_TRUE(bc->Visible());

    // An entity box shows its entity's show type.
    auto *e = new TkrEntityInstance(&root, root.MaxID());
    // A connector may join a shape and an entity box; the entity box has no show type of its own.
    auto *box = new TestEntityBox(v, e, {300, 300, 400, 350});
    auto *ce = new TkrShapeConnect(v, c, box);
    e->SetShowType(stPhysical);
    // Makes the connector look at its boxes again after the change, which was made on the entity
    // and not on a figure. The page is in the logical model here, so a physical entity hides the
    // connector.
    ce->ChangedModelType();
    EXPECT_FALSE(ce->Visible());
    EXPECT_EQ(BoxShowType(box), stPhysical);
    // The number by which a connector refers to a box: the entity's ID for an entity box, the
    // shape's own ID for a shape.
    EXPECT_EQ(ShapeConnectBoxID(box), e->ID());
    EXPECT_EQ(ShapeConnectBoxID(c), c->ShapeID());
}

// A box is hit anywhere in its rectangle including the edges, a line only within 3 pixels of one
// of its segments, so the open corner of an angled line is not a hit.
TEST_F(ShapesTest, HitTests)
{
    TkrModelView *v = NewView();
    TkrShape *s = NewShape(v, {100, 100, 200, 150});
    auto *l = new TkrShapeLine(v);
    l->Line().StoreGeometry(akLeft, akLeft, {{300, 100}, {400, 100}, {400, 200}}, true);
    // The geometry was stored directly, so the area is brought up to date before the page is
    // asked.
    l->CalcRect();
    const struct
    {
        int x, y;
        TkrDrawObject *hit;
    } cases[] = {
        {100, 100, s}, {200, 150, s},       {201, 150, nullptr}, // a box's edges count
        {350, 103, l}, {350, 104, nullptr},                      // 3 pixels either side of a segment
        {397, 150, l}, {396, 150, nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(v->HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
    // Hidden figures are not hit.
    v->SetModelType(mtPhysical);
    // Both figures are logical and the page is now in the physical model. The two points tested
    // lie inside the box and on the line, so the misses come from the visibility alone.
    s->SetShowType(stLogical);
    l->SetShowType(stLogical);
    EXPECT_EQ(v->HitTest(150, 120), nullptr);
    EXPECT_EQ(v->HitTest(350, 100), nullptr);
}

TEST_F(ShapesTest, DestroyingAShapeTakesItsConnectors)
{
    TkrModelView *v = NewView();
    TkrShape *a = NewShape(v, {0, 0, 100, 50});
    TkrShape *b = NewShape(v, {300, 0, 400, 50});
    auto *l = new TkrShapeLine(v);
    // The pointer is not kept: the connector is expected to be gone once one of its boxes is
    // deleted.
    new TkrShapeConnect(v, a, b);
    ASSERT_EQ(v->Shapes().size(), 4);
    // Building the page has changed the diagram; clearing the flag here leaves the deletion as the
    // only thing that can set it again.
    diagram.SetModified(false);
    delete a;
    // The other box and the free line stay, in their old order. The surviving box must also forget
    // the connector, or it would hold a pointer to a deleted figure.
    EXPECT_EQ(v->Shapes(), (QList<TkrDrawObject *>{b, l}));
    EXPECT_TRUE(b->Connects().isEmpty());
    EXPECT_TRUE(diagram.Modified());
}

TEST_F(ShapesTest, RoundedCornersKeep20PixelsAtEveryZoom)
{
    // A corner scaled with the zoom would measure 5 or 80 pixels at these two values, and the
    // pixel checks would tell.
    for (float zoom : {0.25f, 4.0f}) {
        gOption.ZoomSize = zoom;
        TkrModelView *v = NewView();
        TkrShape *s = NewShape(v, {0, 0, 400, 400});
        s->SetShapeType(stRoundRect);
        TkrBrush brush;
        brush.Color = clRed;
        s->SetBrush(brush);
        // Width and height are in pixels and already contain the zoom: 100 at 0.25 and 1600 at 4.
        QImage img(s->Width(), s->Height(), QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            s->Paint(p, s->BoundsRect(), zoom);
        }
        // A 20-pixel corner ellipse: (8, 8) lies inside the curve, (1, 1) outside.
        EXPECT_EQ(Pixel(img, 8, 8), QColor(Qt::red)) << zoom;
        EXPECT_EQ(Pixel(img, 1, 1), QColor(Qt::white)) << zoom;
    }
}

// Compares the width of the drawn text by counting the columns of the image that hold ink, which
// does not depend on exact glyph shapes.
TEST_F(ShapesTest, AmpersandIsDrawnAsTyped)
{
    const QString family = krtest::registerNotoSansCjk();
    // Stops here if the font could not be registered, as the widths below are measured with it.
    ASSERT_FALSE(family.isEmpty());
    TkrModelView *v = NewView();
    TkrShape *s = NewShape(v, {0, 0, 200, 40});
    TkrFont font = s->Font();
    font.Name = family;
    font.Size = 12;
    s->SetFont(font);
    // Plain text without a frame, aligned to the left, so the ink counted is that of the
    // characters.
    s->SetShapeType(stText);
    s->SetAlignHorz(alhLeft);
    auto inkColumns = [&](const QString &text) {
        s->SetLines({text});
        QImage img(200, 40, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            s->Paint(p, s->BoundsRect(), 1.0);
        }
        return krtest::inkIn(img, img.rect()).columns;
    };
    // With the "&" taken as a mnemonic mark "A&B" would draw as wide as "AB".
    EXPECT_GT(inkColumns(u"A&B"_s), inkColumns(u"AB"_s) + 3);
    // A doubled sign must leave ink as well.
    EXPECT_GT(inkColumns(u"&&"_s), 0);
}

// --- Elements ---

TEST_F(ShapesTest, ShapeElementAttributesAndRoundTrip)
{
    TkrModelView *v = NewView();
    TkrShape *s = NewShape(v, {16, 32, 176, 96});
    s->SetShapeType(stEllipse);
    s->SetShowType(stPhysical);
    s->SetAlignHorz(alhRight);
    s->SetAlignVert(alvBottom);
    // An empty line in the middle and characters that need escaping. Each line is written with a
    // line break after it, the last one too, so the three lines give three pairs of &#13;&#10;.
    s->SetLines({u"注文 & 顧客"_s, QString(), u"<x>"_s});
    // The system colour is written as its negative number, -16777211, and not as the colour it
    // stands for at the moment.
    s->SetBrush({clWindow, 6});
    s->SetPen({-16777208, 2, 3});
    TkrFont f = s->Font();
    f.Name = u"ＭＳ Ｐゴシック"_s;
    f.Size = 11;
    f.Bold = true;
    s->SetFont(f);
    const QString xml = Xml([&](TkrXmlWriter &w) { s->SaveToXML(w); });
    // The whole element is compared, so the order of the attributes is fixed along with their
    // values.
    EXPECT_EQ(xml,
              u"<SHAPE ID=\"%1\" SHAPETYPE=\"2\" SHOWTYPE=\"2\" ALIGN-H=\"2\" ALIGN-V=\"2\" "
              "VALUE=\"注文 &amp; 顧客&#13;&#10;&#13;&#10;&lt;x&gt;&#13;&#10;\" LEFT=\"16\" TOP=\"32\" "
              "RIGHT=\"176\" BOTTOM=\"96\" BRUSHCOLOR=\"-16777211\" BRUSHSTYLE=\"6\" PENCOLOR=\"-16777208\" "
              "PENSTYLE=\"2\" PENWIDTH=\"3\" FONTNAME=\"ＭＳ Ｐゴシック\" FONTSIZE=\"11\" FONTCOLOR=\"%2\" "
              "FONTBL=\"1\" FONTIT=\"0\" FONTUL=\"0\" FONTSO=\"0\"/>"_s.arg(s->ShapeID())
                  .arg(f.Color));

    // Changed between writing and reading. The stored rectangle is in model units and must come
    // back unchanged, while the one on screen is half as large.
    gOption.ZoomSize = 0.5;
    TkrModelView *w = NewView();
    TkrShape *back = TkrShape::LoadFromXML(w, Parse(xml), 1);
    EXPECT_EQ(back->ShapeID(), s->ShapeID());
    EXPECT_EQ(back->Lines(), s->Lines());
    EXPECT_EQ(back->OrgRect(), (TRect{16, 32, 176, 96}));
    EXPECT_EQ(back->BoundsRect(), (TRect{8, 16, 88, 48}));
    EXPECT_EQ(back->Pen(), s->Pen());
    EXPECT_EQ(back->Font(), f);
    // Writing the loaded shape gives the same text again, although the zoom is now a different
    // one.
    EXPECT_EQ(Xml([&](TkrXmlWriter &wr) { back->SaveToXML(wr); }), xml);
}

TEST_F(ShapesTest, ShapeElementReadingRules)
{
    TkrModelView *v = NewView();
    // Remembered so that the ID given to the shape without one can be checked as the next number.
    const qint64 before = root.CurrentMaxID();
    // No ID: the next MaxID; no SHOWTYPE: shown in both; the rectangle
    // unsnapped, moved into the page (cut where it is larger).
    v->SetAjustGrid(true);
    TkrShape *s = TkrShape::LoadFromXML(v,
                                        Parse(u"<SHAPE SHAPETYPE=\"1\" ALIGN-H=\"0\" ALIGN-V=\"2\" "
                                              u"VALUE=\"a&#13;&#10;b&#10;c&#13;\" LEFT=\"3\" TOP=\"5\" "
                                              "RIGHT=\"-20\" BOTTOM=\"17000\" %1/>"_s.arg(kStyle)),
                                        1);
    EXPECT_EQ(s->ShapeID(), before + 1);
    EXPECT_EQ(s->ShowType(), stAll);
    // The three kinds of line break, CR LF, LF and CR, separate lines alike, and the break at the
    // end does not add an empty line.
    EXPECT_EQ(s->Lines(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    // The right edge of -20 ends up at the left edge, 3. Seventeen thousand units are more than
    // the page is high, so the box is cut to run from 0 to kPageSize.
    EXPECT_EQ(s->OrgRect(), (TRect{3, 0, 3, kPageSize}));
    // A pasted shape takes the negated ID.
    TkrShape *p = TkrShape::LoadFromXML(v, Parse(ShapeXml(40)), -1);
    EXPECT_EQ(p->ShapeID(), -40);
}

// Takes one attribute at a time out of a complete element and expects the load to fail. The same
// is then tried with an unreadable number, with free lines and with a connector.
TEST_F(ShapesTest, RequiredAttributesMissingStopTheLoad)
{
    const QString full = ShapeXml(9);
    const QStringList required = {u"SHAPETYPE"_s,  u"ALIGN-H"_s,    u"ALIGN-V"_s,  u"VALUE"_s,
                                  u"LEFT"_s,       u"TOP"_s,        u"RIGHT"_s,    u"BOTTOM"_s,
                                  u"BRUSHCOLOR"_s, u"BRUSHSTYLE"_s, u"PENCOLOR"_s, u"PENSTYLE"_s,
                                  u"PENWIDTH"_s};
    for (const QString &name : required) {
        // A fresh page per attribute keeps the count below at the one shape of this round.
        TkrModelView *v = NewView();
        QString xml = full;
        // The space in front belongs to the pattern, so only a whole attribute name matches and
        // the rest remains well formed.
        xml.replace(QRegularExpression(u" %1=\"[^\"]*\""_s.arg(name)), QString());
        // Makes sure something was taken out; a misspelt name would otherwise leave a complete
        // element.
        ASSERT_NE(xml, full) << name.toStdString();
        EXPECT_THROW(TkrShape::LoadFromXML(v, Parse(xml), 1), EkrError) << name.toStdString();
        // The shape made before the failure stays on the page.
        EXPECT_EQ(v->Shapes().size(), 1) << name.toStdString();
    }
    // A number that does not convert fails like a missing one.
    TkrModelView *v = NewView();
    QString bad = full;
    bad.replace(u"PENWIDTH=\"1\""_s, u"PENWIDTH=\"x\""_s);
    EXPECT_THROW(TkrShape::LoadFromXML(v, Parse(bad), 1), EkrError);

    // A free line without its pen width, and one whose point has no TOP.
    const struct
    {
        QString xml;
    } lines[] = {
        {u"<SHAPELINE SHOWTYPE=\"0\" %1><POS LEFT=\"1\" TOP=\"2\"/></SHAPELINE>"_s.arg(
            QString(kStyle).remove(u" PENWIDTH=\"1\""_s))},
        {u"<SHAPELINE %1><POS LEFT=\"1\"/></SHAPELINE>"_s.arg(kStyle)},
    };
    for (const auto &c : lines) {
        TkrModelView *w = NewView();
        EXPECT_THROW(TkrShapeLine::LoadFromXML(w, Parse(c.xml)), EkrError) << c.xml.toStdString();
        // As with the shape, the line made before the failure is still on the page.
        EXPECT_EQ(w->Shapes().size(), 1);
    }
    TkrModelView *w = NewView();
    // Both boxes exist, so the missing side is the one reason left for the connector to fail.
    TkrShape::LoadFromXML(w, Parse(ShapeXml(1)), 1);
    TkrShape::LoadFromXML(w, Parse(ShapeXml(2)), 1);
    QString connect = ConnectXml(1, 2);
    connect.remove(u" C-ANCHOR=\"0\""_s);
    EXPECT_THROW(TkrShapeConnect::LoadFromXML(w, Parse(connect), 1), EkrError);
    // Two boxes plus the connector, which had been made before the missing side was noticed.
    EXPECT_EQ(w->Shapes().size(), 3);
}

TEST_F(ShapesTest, ShapeLineElementAndRoundTrip)
{
    TkrModelView *v = NewView();
    const QString xml =
        u"<SHAPELINE SHOWTYPE=\"1\" S-STYLE=\"1\" E-STYLE=\"2\" %1 %2><POS LEFT=\"10\" TOP=\"20\"/>"
        "<POS LEFT=\"90\" TOP=\"20\"/><POS LEFT=\"90\" TOP=\"70\"/></SHAPELINE>"_s.arg(kStyle, kFont);
    // No sign argument as for shapes and connectors: a free line has no ID to negate.
    TkrShapeLine *l = TkrShapeLine::LoadFromXML(v, Parse(xml));
    EXPECT_EQ(l->ShowType(), stLogical);
    EXPECT_EQ(l->StartConnectStyle(), lcArrow1);
    EXPECT_EQ(l->EndConnectStyle(), lcArrow2);
    EXPECT_EQ(l->Line().OrgPoints(), (TPointList{{10, 20}, {90, 20}, {90, 70}}));
    // The ends are the first and last of the three points.
    EXPECT_EQ(l->Line().ParentPos(), QPoint(10, 20));
    EXPECT_EQ(l->Line().ChildPos(), QPoint(90, 70));
    // A free line hangs on no box, unlike a connector, which shares its notion of two ends.
    EXPECT_EQ(l->ParentItem(), nullptr);
    EXPECT_EQ(Xml([&](TkrXmlWriter &w) { l->SaveToXML(w); }), xml);

    // Missing heads and show type read 0; other children are skipped.
    TkrShapeLine *d = TkrShapeLine::LoadFromXML(
        v, Parse(u"<SHAPELINE %1><X/><POS LEFT=\"1\" TOP=\"2\"/></SHAPELINE>"_s.arg(kStyle)));
    EXPECT_EQ(d->StartConnectStyle(), lcNormal);
    EXPECT_EQ(d->ShowType(), stAll);
    // The unknown child X has neither stopped the reading nor added a point.
    EXPECT_EQ(d->Line().OrgPoints(), (TPointList{{1, 2}}));
}

TEST_F(ShapesTest, ShapeConnectElementAndRoundTrip)
{
    TkrModelView *v = NewView();
    // Made with the fixed ID 300, so the element can name it. The shape gets 12, and the connector
    // has to find one end among the shapes and the other among the entity boxes.
    auto *e = new TkrEntityInstance(&root, 300);
    auto *box = new TestEntityBox(v, e, {200, 0, 300, 50});
    TkrShape *s = TkrShape::LoadFromXML(v, Parse(ShapeXml(12)), 1);
    const QString xml = ConnectXml(12, 300);
    TkrShapeConnect *c = TkrShapeConnect::LoadFromXML(v, Parse(xml), 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ParentItem(), s);
    EXPECT_EQ(c->ChildItem(), box);
    // Stored as the numbers 2 and 0.
    EXPECT_EQ(c->Line().ParentAnchor(), akRight);
    EXPECT_EQ(c->Line().ChildAnchor(), akLeft);
    EXPECT_EQ(c->Line().OrgPoints(), (TPointList{{100, 25}, {200, 25}}));
    EXPECT_EQ(Xml([&](TkrXmlWriter &w) { c->SaveToXML(w); }), xml);
}

TEST_F(ShapesTest, ConnectorsOnOneSideKeepTheirStoredRoutes)
{
    TkrModelView *v = NewView();
    // One box on the left and two on the right, one above the other; both connectors leave the
    // first box on its right side.
    TkrShape::LoadFromXML(v, Parse(ShapeXml(1)), 1);
    TkrShape::LoadFromXML(v, Parse(ShapeXml(2, u"LEFT=\"200\" TOP=\"0\" RIGHT=\"300\" BOTTOM=\"50\""_s)), 1);
    TkrShape::LoadFromXML(v, Parse(ShapeXml(3, u"LEFT=\"200\" TOP=\"100\" RIGHT=\"300\" BOTTOM=\"150\""_s)),
                          1);
    const QString first = ConnectXml(1, 2);
    QString second = ConnectXml(1, 3);
    // Replaces the last point by two bends and a new end, which leads down to (200, 125), the
    // middle of the third box's left side. Both routes still start at (100, 25).
    second.replace(
        u"<POS LEFT=\"200\" TOP=\"25\"/>"_s,
        u"<POS LEFT=\"150\" TOP=\"25\"/><POS LEFT=\"150\" TOP=\"125\"/><POS LEFT=\"200\" TOP=\"125\"/>"_s);
    TkrShapeConnect *a = TkrShapeConnect::LoadFromXML(v, Parse(first), 1);
    TkrShapeConnect *b = TkrShapeConnect::LoadFromXML(v, Parse(second), 1);
    // Two connectors on one side would be spread if they were routed anew. The first is written
    // after the second was loaded, so this shows that loading moves neither.
    EXPECT_EQ(Xml([&](TkrXmlWriter &w) { a->SaveToXML(w); }), first);
    EXPECT_EQ(Xml([&](TkrXmlWriter &w) { b->SaveToXML(w); }), second);
}

TEST_F(ShapesTest, ConnectorWithoutItsBoxIsAnErrorInAFileAndDroppedInAPaste)
{
    TkrModelView *v = NewView();
    TkrShape::LoadFromXML(v, Parse(ShapeXml(1)), 1);
    try {
        // No box has the ID 99, and when reading a file that is an internal error.
        TkrShapeConnect::LoadFromXML(v, Parse(ConnectXml(1, 99)), 1);
        FAIL() << "no error";
    } catch (const EkrError &e) {
        EXPECT_EQ(e.message(), u"内部エラーが発生しました。"_s);
    }
    // The box remains alone: the connector is not left on the page without an end.
    EXPECT_EQ(v->Shapes().size(), 1);
    {
        // Leaving out the attribute altogether counts like naming a box that does not exist.
        const QString missing = ConnectXml(1, 2).remove(u" C-ENTITY=\"2\""_s);
        EXPECT_THROW(TkrShapeConnect::LoadFromXML(v, Parse(missing), 1), EkrError);
    }

    // A paste reads negated IDs: the boxes pasted with it are found, a
    // connector whose box stayed behind is left out without a word.
    TkrModelView *w = NewView();
    // The two boxes are on the page as -5 and -6. The elements of the connectors still say 5 to 7
    // and are negated in the same way while reading.
    TkrShape::LoadFromXML(w, Parse(ShapeXml(5)), -1);
    TkrShape::LoadFromXML(w, Parse(ShapeXml(6)), -1);
    EXPECT_EQ(TkrShapeConnect::LoadFromXML(w, Parse(ConnectXml(5, 7)), -1), nullptr);
    EXPECT_EQ(w->Shapes().size(), 2);
    TkrShapeConnect *c = TkrShapeConnect::LoadFromXML(w, Parse(ConnectXml(5, 6)), -1);
    ASSERT_NE(c, nullptr);
    // Shows that the connector holds the pasted box and not one with the stored number.
    EXPECT_EQ(static_cast<TkrShape *>(c->ParentItem())->ShapeID(), -5);

    // Through the page: the error passes on.
    const QString page = u"<MODELVIEW>%1%2</MODELVIEW>"_s.arg(ShapeXml(1), ConnectXml(1, 99));
    // The page does not swallow the failure of one of its connectors.
    EXPECT_THROW(TkrModelView::LoadFromXML(&diagram, Parse(page)), EkrError);
}

// A connector can stand in the file before the boxes it joins, and so cannot be connected until
// they have been read. It must nevertheless end up in its old place among the shapes, since saving
// follows that order.
TEST_F(ShapesTest, ConnectorReturnsToItsPlaceAmongTheShapes)
{
    const QString s1 = ShapeXml(1);
    const QString s2 = ShapeXml(2, u"LEFT=\"200\" TOP=\"0\" RIGHT=\"300\" BOTTOM=\"50\""_s);
    const QString c = ConnectXml(1, 2);
    const QString line = u"<SHAPELINE %1><POS LEFT=\"1\" TOP=\"2\"/></SHAPELINE>"_s.arg(kStyle);
    const struct
    {
        QString children;
        // The expected order with one letter per figure: S for a shape, C for a connector, L for a
        // free line.
        const char16_t *expected;
    } cases[] = {
        {s1 + c + s2, u"SCS"},
        {c + s1 + s2, u"CSS"},
        {s1 + s2 + c + c, u"SSCC"},
        {line + c + s1 + s2, u"LCSS"},
        // Other children (boxes and links are written before the shapes) do
        // not move the connector away from its place among the shapes.
        {u"<OTHER/>"_s + s1 + c + s2, u"SCS"},
        {u"<OTHER/><OTHER/>"_s + c + s1 + s2, u"CSS"},
    };
    for (const auto &k : cases) {
        // Loads through the page and not through the single figures, as putting connectors back in
        // place is the page's work.
        TkrModelView *v =
            TkrModelView::LoadFromXML(&diagram, Parse(u"<MODELVIEW>%1</MODELVIEW>"_s.arg(k.children)));
        QString kinds;
        for (const TkrDrawObject *o : v->Shapes())
            kinds += dynamic_cast<const TkrShapeConnect *>(o) ? u'C'
                     : dynamic_cast<const TkrShapeLine *>(o)  ? u'L'
                                                              : u'S';
        EXPECT_EQ(kinds, QString::fromUtf16(k.expected)) << k.children.toStdString();
    }
}

TEST_F(ShapesTest, ModelCounterEndsAboveTheShapeIDsRead)
{
    TkrModelView *v = NewView();
    // Starts the counter low, so that the value read from the element has to raise it.
    root.SetMaxIDCounter(10);
    TkrShape::LoadFromXML(v, Parse(ShapeXml(500)), 1);
    TkrShape::LoadFromXML(v, Parse(ShapeXml(20)), 1);
    // The smaller ID 20 read last must not pull the counter down from 500.
    EXPECT_EQ(root.CurrentMaxID(), 500);
    // Pasted shapes carry negated IDs and renumber later.
    TkrShape::LoadFromXML(v, Parse(ShapeXml(900)), -1);
    // The pasted shape has the ID -900, which leaves the counter where it was.
    EXPECT_EQ(root.CurrentMaxID(), 500);
    // The next ID handed out follows the largest one read, so new shapes cannot collide with
    // loaded ones. The shape is a temporary and leaves the page at the end of the statement.
    EXPECT_EQ(TkrShape(v, root.MaxID()).ShapeID(), 501);
}

TEST_F(ShapesTest, PageWithEveryShapeKindSavesByteIdentical)
{
    // The connector is placed before its second box on purpose, so the page has to restore its
    // position as well as its contents to reproduce the text.
    const QString children =
        ShapeXml(1) + ConnectXml(1, 2) +
        ShapeXml(2, u"LEFT=\"200\" TOP=\"0\" RIGHT=\"300\" BOTTOM=\"50\""_s) +
        u"<SHAPELINE SHOWTYPE=\"2\" S-STYLE=\"2\" E-STYLE=\"0\" %1 %2><POS LEFT=\"5\" TOP=\"300\"/>"
        "<POS LEFT=\"400\" TOP=\"310\"/></SHAPELINE>"_s.arg(kStyle, kFont) +
        u"<SHAPE ID=\"4\" SHAPETYPE=\"3\" SHOWTYPE=\"1\" ALIGN-H=\"0\" ALIGN-V=\"0\" "
        u"VALUE=\"テキスト&#13;&#10;\" "
        "LEFT=\"0\" TOP=\"400\" RIGHT=\"100\" BOTTOM=\"450\" %1 %2/>"_s.arg(kStyle, kFont);
    TkrModelView *first =
        TkrModelView::LoadFromXML(&diagram, Parse(u"<MODELVIEW>%1</MODELVIEW>"_s.arg(children)));
    const QString xml = Xml([&](TkrXmlWriter &w) { first->SaveToXML(w); });
    // The shapes must be written exactly as they were read. The second load and save then compares
    // the complete page, including what the page adds around them.
    EXPECT_TRUE(xml.contains(children)) << xml.toStdString();
    TkrModelView *again = TkrModelView::LoadFromXML(&diagram, Parse(xml));
    EXPECT_EQ(Xml([&](TkrXmlWriter &w) { again->SaveToXML(w); }), xml);
}
