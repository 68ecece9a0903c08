// The relationship line: end marks of both notations, labels and verbs, the
// visibility rules and the "RELATION" element.

#include <gtest/gtest.h>

#include <QPainter>

#include "common/krutils.h"
#include "diagram/relationline.h"
#include "diagram/textmetrics.h"
#include "figuretestutil.h"
#include "model/modelfile.h"
#include "platform/abort.h"
#include "support/cjkcheck.h"
#include "support/recordingpainter.h"

using namespace Qt::StringLiterals;
using namespace figtest;
using krtest::PaintCall;
using krtest::Recording;

namespace {

// The shapes drawn after the line itself, in order.
QStringList Marks(const Recording &d)
{
    // Drops what is painted before the polyline and the polyline itself. A call that
    // krtest::Describe turns into an empty string is left out too, so the result compares directly
    // with a row's list of marks. Without a polyline in the recording the list stays empty.
    QStringList out;
    bool afterLine = false;
    for (const PaintCall &c : d.calls) {
        if (c.kind == PaintCall::Polyline)
            afterLine = true;
        else if (afterLine && !krtest::Describe(c).isEmpty())
            out << krtest::Describe(c);
    }
    return out;
}

// Gives the tests a parent and a child entity, each with a box on the page, placed side by side.
// The facing sides are x = 200 and x = 300 and both boxes have their middle at y = 130, which is
// where the points (200, 130) and (300, 130) used throughout come from.
class RelationLineTest : public FigureTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first: the lines below already use the diagram and the Entity
        // and Box helpers.
        FigureTest::SetUp();
        family = krtest::registerNotoSansCjk();
        // The style's font is copied, renamed and stored back, so its size and other settings stay
        // as they were. The text tests take their measurements from this font, once through the
        // base style and once through the figure, and both must name the registered family.
        TkrFont f = diagram->BaseStyle().RelationFont;
        f.Name = family;
        diagram->BaseStyle().RelationFont = f;
        parent = Entity(u"親"_s);
        child = Entity(u"子"_s);
        // Parent on the left, child on the right, 100 units apart and equally high, so a straight
        // horizontal line can join them.
        pbox = Box(parent, {100, 100, 200, 160});
        cbox = Box(child, {300, 100, 400, 160});
    }

    // A line between the two boxes with the given sides and model-unit points.
    TkrRelation *Line(TkrRelationInstance *r, TAnchorKind pa, TAnchorKind ca, const TPointList &pts)
    {
        // The figure is handed out as a plain pointer and not deleted here; deleting its
        // relationship removes it. The sides and points are stored as given, so a test may use
        // coordinates that do not touch the boxes.
        auto *f = new TkrRelation(view, r);
        f->Line().StoreGeometry(pa, ca, pts, true);
        return f;
    }

    Recording Record(TkrRelation *f, double zoom)
    {
        // Painting with the offset 0, 0 makes the recorded coordinates plain model units times the
        // zoom.
        return krtest::record([&](QPainter &p) { f->Paint(p, 0, 0, zoom); });
    }

    // The name under which the Japanese test font was registered; SetUp puts it into the relation
    // font of the base style.
    QString family;
    TkrEntityInstance *parent = nullptr;
    TkrEntityInstance *child = nullptr;
    ObjectBox *pbox = nullptr;
    ObjectBox *cbox = nullptr;
};

// One row of the end mark table: the notation, relationship settings and geometry that go in, and
// the descriptions of the shapes that must come out.
struct MarkCase
{
    // Goes into the trace, so a failing comparison names its row.
    const char *name;
    TkrERDType notation;
    double zoom;
    TkrRelationType type;
    // Makes a difference for non-identifying relationships: with false, IE adds a circle at the
    // parent end and IDEF1X draws the diamond there.
    bool notNulls;
    TkrCardinality card;
    // The sides on which the line leaves the parent and reaches the child. The marks are turned
    // according to them.
    TAnchorKind pa, ca;
    // In model units from the parent end to the child end, while the marks below are pixels at the
    // row's zoom.
    TPointList points;
    // In painting order, parent end first. L is a line from one point to another, E an ellipse
    // given by two opposite corners of its frame, G a polygon with its corners.
    QStringList marks;
};

} // namespace

// Paints a fresh relationship per row and compares the complete list of marks, so an extra,
// missing or reordered shape fails as well as a shifted one. The rows at zoom 0.5 catch rounding:
// the circle of 7 pixels at zoom 1 becomes one of 5, not 3 or 4.
TEST_F(RelationLineTest, EndMarksOfBothNotations)
{
    // The stored geometry places the marks, not the boxes: "back" starts the parent end at x = 300
    // and "down" ends the child at (150, 300), neither of which lies on the box concerned.
    const TPointList across = {{200, 130}, {300, 130}};
    const TPointList back = {{300, 130}, {200, 130}};
    const TPointList down = {{150, 160}, {150, 300}};
    // Parent end at (200, 130) on the right side, child end at (300, 130) on
    // the left side unless the row says otherwise.
    const MarkCase cases[] = {
        {"IE 1 zero or more",
         etIE,
         1,
         rtIdentifying,
         true,
         cdZeroOrMore,
         akRight,
         akLeft,
         across,
         {u"L 208,130 199,130"_s, u"L 208,123 208,136"_s, u"L 291,130 300,130"_s, u"E 284,127 291,134"_s,
          u"L 291,130 300,124"_s, u"L 291,130 300,136"_s}},
        {"IE 1 one or more",
         etIE,
         1,
         rtIdentifying,
         true,
         cdOneOrMore,
         akRight,
         akLeft,
         across,
         {u"L 208,130 199,130"_s, u"L 208,123 208,136"_s, u"L 291,130 300,130"_s, u"L 291,123 291,136"_s,
          u"L 291,130 300,124"_s, u"L 291,130 300,136"_s}},
        {"IE 1 zero or one",
         etIE,
         1,
         rtIdentifying,
         true,
         cdZeroOrOne,
         akRight,
         akLeft,
         across,
         {u"L 208,130 199,130"_s, u"L 208,123 208,136"_s, u"L 291,130 300,130"_s, u"E 284,127 291,134"_s,
          u"L 291,123 291,136"_s}},
        {"IE 1 constant",
         etIE,
         1,
         rtIdentifying,
         true,
         cdConst,
         akRight,
         akLeft,
         across,
         {u"L 208,130 199,130"_s, u"L 208,123 208,136"_s, u"L 291,130 300,130"_s}},
        {"IE 1 many to many",
         etIE,
         1,
         rtMoreToMore,
         true,
         cdConst,
         akRight,
         akLeft,
         across,
         {u"L 208,130 199,130"_s, u"L 208,130 199,124"_s, u"L 208,130 199,136"_s, u"E 209,127 216,134"_s,
          u"L 291,130 300,130"_s}},
        {"IE 1 non-identifying, nulls",
         etIE,
         1,
         rtNonIdentifying,
         false,
         cdConst,
         akRight,
         akLeft,
         across,
         {u"L 208,130 199,130"_s, u"L 208,123 208,136"_s, u"E 209,127 216,134"_s, u"L 291,130 300,130"_s}},
        {"IE 1 non-identifying, not null",
         etIE,
         1,
         rtNonIdentifying,
         true,
         cdConst,
         akRight,
         akLeft,
         across,
         {u"L 208,130 199,130"_s, u"L 208,123 208,136"_s, u"L 291,130 300,130"_s}},
        {"IE 1 top and bottom",
         etIE,
         1,
         rtMoreToMore,
         true,
         cdZeroOrMore,
         akBottom,
         akTop,
         down,
         {u"L 150,168 150,159"_s, u"L 150,168 144,159"_s, u"L 150,168 156,159"_s, u"E 147,169 154,176"_s,
          u"L 150,291 150,300"_s, u"E 147,284 154,291"_s, u"L 150,291 144,300"_s, u"L 150,291 156,300"_s}},
        {"IE 1 left and right",
         etIE,
         1,
         rtIdentifying,
         true,
         cdOneOrMore,
         akLeft,
         akRight,
         back,
         {u"L 292,130 301,130"_s, u"L 292,123 292,136"_s, u"L 209,130 200,130"_s, u"L 209,123 209,136"_s,
          u"L 209,130 200,124"_s, u"L 209,130 200,136"_s}},
        // Zoom 0.5: R 2, D 5, L8 4, L6 3; the ends are (100, 65) and (150, 65).
        {"IE 0.5 zero or more",
         etIE,
         0.5,
         rtIdentifying,
         true,
         cdZeroOrMore,
         akRight,
         akLeft,
         across,
         {u"L 104,65 99,65"_s, u"L 104,61 104,68"_s, u"L 145,65 150,65"_s, u"E 140,63 145,68"_s,
          u"L 145,65 150,62"_s, u"L 145,65 150,68"_s}},
        {"IE 0.5 one or more",
         etIE,
         0.5,
         rtIdentifying,
         true,
         cdOneOrMore,
         akRight,
         akLeft,
         across,
         {u"L 104,65 99,65"_s, u"L 104,61 104,68"_s, u"L 145,65 150,65"_s, u"L 145,61 145,68"_s,
          u"L 145,65 150,62"_s, u"L 145,65 150,68"_s}},
        {"IE 0.5 zero or one",
         etIE,
         0.5,
         rtIdentifying,
         true,
         cdZeroOrOne,
         akRight,
         akLeft,
         across,
         {u"L 104,65 99,65"_s, u"L 104,61 104,68"_s, u"L 145,65 150,65"_s, u"E 140,63 145,68"_s,
          u"L 145,61 145,68"_s}},
        {"IE 0.5 constant, many to many",
         etIE,
         0.5,
         rtMoreToMore,
         true,
         cdConst,
         akRight,
         akLeft,
         across,
         {u"L 104,65 99,65"_s, u"L 104,65 99,62"_s, u"L 104,65 99,68"_s, u"E 105,63 110,68"_s,
          u"L 145,65 150,65"_s}},
        // IDEF1X: only the parent's dot or diamond and the child's dot.
        {"IDEF1X 1 identifying",
         etIDEF1X,
         1,
         rtIdentifying,
         true,
         cdZeroOrMore,
         akRight,
         akLeft,
         across,
         {u"E 293,127 300,134"_s}},
        {"IDEF1X 1 many to many",
         etIDEF1X,
         1,
         rtMoreToMore,
         true,
         cdOneOrMore,
         akRight,
         akLeft,
         across,
         {u"E 200,127 207,134"_s, u"E 293,127 300,134"_s}},
        {"IDEF1X 1 non-identifying, nulls",
         etIDEF1X,
         1,
         rtNonIdentifying,
         false,
         cdZeroOrOne,
         akRight,
         akLeft,
         across,
         {u"G 200,130 203,127 206,130 203,133"_s, u"E 293,127 300,134"_s}},
        {"IDEF1X 1 non-identifying, not null",
         etIDEF1X,
         1,
         rtNonIdentifying,
         true,
         cdConst,
         akRight,
         akLeft,
         across,
         {u"E 293,127 300,134"_s}},
        {"IDEF1X 1 top and bottom",
         etIDEF1X,
         1,
         rtMoreToMore,
         true,
         cdConst,
         akBottom,
         akTop,
         down,
         {u"E 147,160 154,167"_s, u"E 147,293 154,300"_s}},
        {"IDEF1X 0.5 non-identifying, nulls",
         etIDEF1X,
         0.5,
         rtNonIdentifying,
         false,
         cdZeroOrMore,
         akRight,
         akLeft,
         across,
         {u"G 100,65 102,63 104,65 102,67"_s, u"E 145,63 150,68"_s}},
        {"IDEF1X 0.5 many to many",
         etIDEF1X,
         0.5,
         rtMoreToMore,
         true,
         cdZeroOrMore,
         akRight,
         akLeft,
         across,
         {u"E 100,63 105,68"_s, u"E 145,63 150,68"_s}},
    };
    // Labels and verbs are painted as text; with both switched off, no text can get in among the
    // marks.
    view->SetShowCardinality(false);
    view->SetShowVerb(false);
    for (const MarkCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The notation belongs to the page, not to the relationship, so it is set anew before the
        // row is painted.
        view->SetLERDType(c.notation);
        TkrRelationInstance *r = Relation(parent, child, c.type);
        r->SetNotNulls(c.notNulls);
        r->SetCardinality(c.card);
        TkrRelation *f = Line(r, c.pa, c.ca, c.points);
        const Recording d = Record(f, c.zoom);
        // Compares contents and order in one go; a failure prints both lists.
        EXPECT_EQ(Marks(d), c.marks);
        const QList<PaintCall> lines = d.of(PaintCall::Polyline);
        // Stops the test here if the line was not recorded exactly once, because the next checks
        // index the first entry.
        ASSERT_EQ(lines.size(), 1);
        // The line starts at the parent end, scaled: (200, 130) at zoom 0.5 must be recorded as
        // (100, 65).
        EXPECT_EQ(lines[0].points.first(), QPointF(c.points.first()) * c.zoom);
        // The dotted pen depends on the relationship type alone. Many to many and identifying
        // lines are solid in both notations, and a non-identifying line is dotted whether or not
        // nulls are allowed.
        EXPECT_EQ(lines[0].pen.style(), c.type == rtNonIdentifying ? Qt::DotLine : Qt::SolidLine);
        delete r; // takes its figure along
    }
}

// The parent's diamond and the child's dot take their fill from different places: the diamond from
// the figure's brush, the dot from its pen. Different colours for the two make a mix-up visible.
TEST_F(RelationLineTest, MarkFillColours)
{
    view->SetLERDType(etIDEF1X);
    TkrRelationInstance *r = Relation(parent, child, rtNonIdentifying);
    // Allowing nulls is what brings out the diamond; a non-identifying IDEF1X relationship without
    // nulls has the child's dot alone.
    r->SetNotNulls(false);
    TkrRelation *f = Line(r, akRight, akLeft, {{200, 130}, {300, 130}});
    // Brush and pen are changed on copies and set back, which leaves style and width as the figure
    // had them.
    TkrBrush b = f->Brush();
    b.Color = 0x00FF00;
    f->SetBrush(b);
    TkrPen pen = f->Pen();
    // Red sits in the lowest byte of these colour numbers, so 0x0000FF must arrive as QColor(0xFF,
    // 0, 0) and not as blue.
    pen.Color = 0x0000FF;
    f->SetPen(pen);
    const Recording d = Record(f, 1);
    const QList<PaintCall> diamond = d.of(PaintCall::Polygon);
    ASSERT_EQ(diamond.size(), 1);
    EXPECT_EQ(diamond[0].brush.color(), QColor(0, 0xFF, 0));
    const QList<PaintCall> dot = d.of(PaintCall::Ellipse);
    ASSERT_EQ(dot.size(), 1);
    EXPECT_EQ(dot[0].brush.color(), QColor(0xFF, 0, 0)); // the pen's colour
}

// First part: which label a cardinality gets in each notation. IDEF1X writes P, Z or the constant,
// IE the constant only, and zero or more stays without a label in both. Second part: where the
// label goes on the other sides of a box.
TEST_F(RelationLineTest, CardinalityLabelsAndPlaces)
{
    struct Case
    {
        TkrERDType notation;
        TkrCardinality card;
        // Empty means that no text may be painted.
        QString label;
    } cases[] = {
        {etIDEF1X, cdZeroOrMore, {}}, {etIDEF1X, cdOneOrMore, u"P"_s}, {etIDEF1X, cdZeroOrOne, u"Z"_s},
        {etIDEF1X, cdConst, u"12"_s}, {etIE, cdZeroOrMore, {}},        {etIE, cdOneOrMore, {}},
        {etIE, cdZeroOrOne, {}},      {etIE, cdConst, u"12"_s},
    };
    // Leaves the cardinality label as the only text that can be recorded.
    view->SetShowVerb(false);
    const TkrFont font = diagram->BaseStyle().RelationFont;
    // The expected places below are the top of the text plus this ascent, since the recorded point
    // of a text is on its baseline.
    const int ascent = ZoomFontMetrics(font, 1).ascent();
    // The height reserved for a label, 1.2 times the text height, rounded. A text height of 10
    // gives 12.
    const int H = int(KrRound(1.2 * ZoomTextHeight(font, 1)));
    for (const Case &c : cases) {
        // Packs both enum values into one number for the trace: the tens are the notation, the
        // units the cardinality.
        SCOPED_TRACE(int(c.notation) * 10 + int(c.card));
        view->SetLERDType(c.notation);
        TkrRelationInstance *r = Relation(parent, child);
        r->SetCardinality(c.card);
        // Set in all rows, so the rows without a constant also show that the number 12 does not
        // slip into their label.
        r->SetCardinalityConst(12);
        TkrRelation *f = Line(r, akRight, akLeft, {{200, 130}, {300, 130}});
        view->SetShowCardinality(true);
        QList<PaintCall> texts = Record(f, 1).of(PaintCall::Text);
        if (c.label.isEmpty()) {
            EXPECT_TRUE(texts.isEmpty());
        } else {
            ASSERT_EQ(texts.size(), 1);
            EXPECT_EQ(texts[0].text, c.label);
            // On the left side of the child the label moves 8 units and half its height away from
            // the end. With H = 12 the text starts at x = 300 - 8 - 6 = 286, and its top is 3
            // below the line.
            EXPECT_EQ(texts[0].points[0], QPointF(300 - 8 - H / 2, 130 + 3 + ascent));
        }
        // Same figure, label switched off: the text has to go without the line being made again.
        view->SetShowCardinality(false);
        EXPECT_TRUE(Record(f, 1).of(PaintCall::Text).isEmpty());
        delete r;
    }

    // The place on the other three sides, child end Q = (150, 300) or (200, 130).
    view->SetLERDType(etIE);
    // Needed again because the loop above leaves the cardinality switched off.
    view->SetShowCardinality(true);
    // The top left corner of the label per side. At the top of a box the label must clear the box,
    // so its whole height is taken off: with H = 12 it starts at y = 300 - 3 - 12 - 1 = 284.
    struct Side
    {
        TAnchorKind pa, ca;
        TPointList pts;
        QPoint topLeft;
    } sides[] = {
        {akBottom, akTop, {{150, 160}, {150, 300}}, {150 + 3, 300 - 3 - H - 1}},
        {akLeft, akRight, {{300, 130}, {200, 130}}, {200 + 8, 130 + 3}},
        {akTop, akBottom, {{150, 300}, {150, 160}}, {150 + 3, 160 + 8}},
    };
    for (const Side &s : sides) {
        TkrRelationInstance *r = Relation(parent, child);
        r->SetCardinality(cdConst);
        r->SetCardinalityConst(3);
        const QList<PaintCall> texts = Record(Line(r, s.pa, s.ca, s.pts), 1).of(PaintCall::Text);
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(texts[0].points[0], QPointF(s.topLeft + QPoint(0, ascent)));
        delete r;
    }
}

// Verbs are centred on the middle of the line, (250, 130): the parent-to-child verb ends at the
// line, the child-to-parent verb starts 2 units below it. The figure's area has to grow with them,
// otherwise long verbs would stick out of what is repainted.
TEST_F(RelationLineTest, VerbsAboveAndBelowTheMiddle)
{
    TkrRelationInstance *r = Relation(parent, child);
    r->SetCardinality(cdZeroOrMore);
    // The middle point appears twice, as in the route a new line between these boxes gets.
    TkrRelation *f = Line(r, akRight, akLeft, {{200, 130}, {250, 130}, {250, 130}, {300, 130}});
    view->SetShowCardinality(false);
    const TkrFont font = f->Font();
    const int ascent = ZoomFontMetrics(font, 1).ascent();
    const int h = ZoomTextHeight(font, 1);

    // Only the child-to-parent verb: below the centre, and the area widens for it.
    r->SetVerbCtoP(u"所属する長い動詞の句"_s);
    // The verb was set after the line had its geometry, so the area is worked out anew before Left
    // and Right are read.
    f->CalcRect();
    const int w = ZoomTextWidth(font, 1, r->VerbCtoP());
    QList<PaintCall> texts = Record(f, 1).of(PaintCall::Text);
    ASSERT_EQ(texts.size(), 1);
    // A verb 80 pixels wide would start at x = 250 - 40 = 210.
    EXPECT_EQ(texts[0].points[0], QPointF(250 - w / 2, 130 + 2 + ascent));
    // A lower bound, not an exact value: the area must cover half the verb plus one pixel on
    // either side, and may be larger.
    EXPECT_LE(f->Left(), 250 - (w / 2 + 1));
    EXPECT_GE(f->Right(), 250 + (w / 2 + 1));
    // Checks the text in the same zoomed font that w was measured with.
    EXPECT_TRUE(krtest::drawnInJapaneseFont(r->VerbCtoP(), ZoomFont(font, 1)));

    // With both verbs set, the parent-to-child one is painted first and its top lies one text
    // height above the line.
    r->SetVerbPtoC(u"持つ"_s);
    texts = Record(f, 1).of(PaintCall::Text);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0].text, r->VerbPtoC());
    EXPECT_EQ(texts[0].points[0], QPointF(250 - ZoomTextWidth(font, 1, u"持つ"_s) / 2, 130 - h + ascent));

    // One switch hides both verbs.
    view->SetShowVerb(false);
    EXPECT_TRUE(Record(f, 1).of(PaintCall::Text).isEmpty());

    // The area covers the wider verb even when the other has more characters.
    // A vertical line's own area is 30 pixels wide around x = 250.
    f->Line().StoreGeometry(akBottom, akTop, {{250, 160}, {250, 300}}, true);
    // Both verbs are two characters long and differ in pixel width alone, so a choice by character
    // count could not tell which one needs the room.
    r->SetVerbCtoP(u"ii"_s);
    r->SetVerbPtoC(u"所属"_s);
    f->CalcRect();
    const int wide = ZoomTextWidth(font, 1, u"所属"_s);
    // These two conditions give the last check its meaning. The line's own area begins 10 pixels
    // left of x = 250, so the wide verb has to reach beyond that and the narrow one must not.
    // Otherwise the line's margin would decide the left edge, whichever verb was used.
    ASSERT_GT(wide / 2 + 1, 10);
    ASSERT_LT(ZoomTextWidth(font, 1, u"ii"_s) / 2 + 1, 10);
    // With a width of 24, for instance, the left edge would be 250 - 13 = 237.
    EXPECT_EQ(f->Left(), 250 - (wide / 2 + 1));
}

// A line is shown in a model only if the relationship, the parent and the child are all shown
// there. In the last row the relationship is logical and the child physical, which leaves no model
// in which the line appears.
TEST_F(RelationLineTest, VisibilityNeedsTheRelationshipAndBothEntities)
{
    struct Case
    {
        TkrShowType rel, p, c;
        bool logical, physical;
    } cases[] = {
        {stAll, stAll, stAll, true, true},       {stLogical, stAll, stAll, true, false},
        {stPhysical, stAll, stAll, false, true}, {stAll, stLogical, stAll, true, false},
        {stAll, stAll, stPhysical, false, true}, {stLogical, stAll, stPhysical, false, false},
    };
    // One relationship and one figure serve all rows, so changed show types have to reach a line
    // that already exists.
    TkrRelationInstance *r = Relation(parent, child);
    auto *f = new TkrRelation(view, r);
    for (const Case &c : cases) {
        r->SetShowType(c.rel);
        parent->SetShowType(c.p);
        child->SetShowType(c.c);
        ExpectShown(view, f, c.logical, c.physical);
    }
}

TEST_F(RelationLineTest, PaintingMeetsNoPointsOrMissingPiecesQuietly)
{
    TkrRelationInstance *r = Relation(parent, child);
    TkrRelation *f = Line(r, akRight, akLeft, {});
    // Without points nothing at all is painted, not even the marks or the labels.
    EXPECT_TRUE(Record(f, 1).calls.isEmpty());
    // A single point: marks on a zero-length line, nothing thrown.
    f->Line().StoreGeometry(akRight, akLeft, {{200, 130}}, true);
    // The value 7 is neither of the two notations; painting has to put up with it.
    for (TkrERDType n : {etIDEF1X, etIE, TkrERDType(7)}) {
        view->SetLERDType(n);
        // Calls Draw directly instead of going through Paint.
        EXPECT_NO_THROW(krtest::record([f](QPainter &p) { f->Draw(p); }));
    }
}

// Given two boxes but no relationship, the constructor makes the relationship itself, with the
// entities of the boxes as parent and child, and adds it to the model.
TEST_F(RelationLineTest, NewLineWithoutRelationshipCreatesOne)
{
    const qsizetype before = root.Relations().Count();
    auto *f = new TkrRelation(view, nullptr, pbox, cbox);
    // The checks below go through this pointer, so the test ends here if it is null.
    ASSERT_NE(f->Instance(), nullptr);
    EXPECT_EQ(root.Relations().Count(), before + 1);
    EXPECT_EQ(f->Instance()->ParentEntity(), parent);
    EXPECT_EQ(f->Instance()->ChildEntity(), child);
    // The link holds in both directions: the line knows its relationship, and the relationship
    // finds the line for this page.
    EXPECT_EQ(f->Instance()->FindDrawObject(view), f);
    // A straight route from side to side at the common middle height, with the halfway point x =
    // 250 in it twice.
    EXPECT_EQ(f->Line().OrgPoints(), TPointList({{200, 130}, {250, 130}, {250, 130}, {300, 130}}));
}

// --- "RELATION" ---

TEST_F(RelationLineTest, ElementRoundTripIsByteIdentical)
{
    // A relationship shown in the logical model alone writes its colours from the L set:
    // BRUSHCOLOR comes from BrushL and PENCOLOR from the style's RelationPenL, although the plain
    // pen is also set below.
    TkrRelationInstance *r = Relation(parent, child);
    r->SetShowType(stLogical);
    r->SetVerbPtoC(u"持つ & 含む"_s);
    TkrRelation *f = Line(r, akBottom, akTop, {{150, 160}, {150, 200}, {350, 200}, {350, 100}});
    TkrBrush b = f->BrushL();
    b.Color = -16777211; // a system colour
    f->SetBrushL(b);
    TkrPen pen = f->Pen();
    // The width set on the plain pen is the one written, and after loading both Pen and PenL carry
    // it.
    pen.Width = 3;
    f->SetPen(pen);
    const QString xml = Xml(*f);
    EXPECT_TRUE(xml.startsWith(u"<RELATION ID=\"%1\" BRUSHCOLOR=\"-16777211\" PENCOLOR=\"%2\" PENWIDTH=\"3\" "
                               "FONTNAME=\""_s.arg(r->ID())
                                   .arg(diagram->BaseStyle().RelationPenL)))
        << xml.toStdString();
    // The sides are stored as numbers: bottom is 3 and top is 1 here; the other tests use 2 for
    // right and 0 for left.
    EXPECT_TRUE(xml.contains(u"FONTSO=\"0\" P-ANCHOR=\"3\" C-ANCHOR=\"1\"><POS LEFT=\"150\" TOP=\"160\"/>"_s))
        << xml.toStdString();

    // A second page of the same diagram. It needs boxes of its own for both entities, because a
    // line is loaded only where both its boxes are present.
    TkrModelView *other = new TkrModelView(diagram.get());
    Box(parent, {100, 100, 200, 160}, other);
    Box(child, {300, 100, 400, 160}, other);
    TkrRelation *back = TkrRelation::LoadFromXML(other, Parse(xml), 1);
    ASSERT_NE(back, nullptr);
    // The ends are taken from the first and the last POS.
    EXPECT_EQ(back->Line().ParentPos(), QPoint(150, 160));
    EXPECT_EQ(back->Line().ChildPos(), QPoint(350, 100));
    EXPECT_EQ(back->Pen().Width, 3);
    EXPECT_EQ(back->PenL().Width, 3);
    EXPECT_EQ(Xml(*back), xml);
}

// Six stored points are the most that are kept. With seven, the stored route is thrown away and
// the line is connected as if new.
TEST_F(RelationLineTest, MoreThanSixPointsAreConnectedAnew)
{
    TkrRelationInstance *r = Relation(parent, child);
    // Builds an element with n points in a zigzag: x grows by 10 per point and y alternates
    // between 120 and 140. The sixth point is therefore (250, 140).
    auto element = [&](int n) {
        QString pos;
        for (int i = 0; i < n; ++i)
            pos += u"<POS LEFT=\"%1\" TOP=\"%2\"/>"_s.arg(200 + 10 * i).arg(i % 2 ? 140 : 120);
        return u"<RELATION ID=\"%1\" P-ANCHOR=\"2\" C-ANCHOR=\"0\">%2</RELATION>"_s.arg(r->ID()).arg(pos);
    };
    TkrRelation *six = TkrRelation::LoadFromXML(view, Parse(element(6)), 1);
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(six->Line().OrgPoints().size(), 6);
    EXPECT_EQ(six->Line().ParentPos(), QPoint(200, 120));
    EXPECT_EQ(six->Line().ChildPos(), QPoint(250, 140));
    // Removed before the next load, so the second line has the sides of the boxes to itself and is
    // routed through their middle.
    delete six;

    // Routed as a new line whose ends were never set: straight across the
    // overlap of the two boxes, the parent end on the last unit of its side.
    TkrRelation *seven = TkrRelation::LoadFromXML(view, Parse(element(7)), 1);
    ASSERT_NE(seven, nullptr);
    // The middle is halfway between 199 and 300 in whole numbers, (199 + 300) / 2 = 249, and y =
    // 130 is the middle of the common height.
    EXPECT_EQ(seven->Line().OrgPoints(), TPointList({{199, 130}, {249, 130}, {249, 130}, {300, 130}}));
}

TEST_F(RelationLineTest, LoadingKeepsTheStoredEndsOfLinesReadBefore)
{
    // Two lines on the same sides: the second must not spread the first.
    TkrRelationInstance *r1 = Relation(parent, child);
    TkrRelationInstance *r2 = Relation(parent, child);
    const QString a = u"<RELATION ID=\"%1\" P-ANCHOR=\"2\" C-ANCHOR=\"0\"><POS LEFT=\"200\" TOP=\"110\"/>"
                      "<POS LEFT=\"300\" TOP=\"110\"/></RELATION>"_s.arg(r1->ID());
    const QString b = u"<RELATION ID=\"%1\" P-ANCHOR=\"2\" C-ANCHOR=\"0\"><POS LEFT=\"200\" TOP=\"150\"/>"
                      "<POS LEFT=\"300\" TOP=\"150\"/></RELATION>"_s.arg(r2->ID());
    TkrRelation *fa = TkrRelation::LoadFromXML(view, Parse(a), 1);
    TkrRelation *fb = TkrRelation::LoadFromXML(view, Parse(b), 1);
    // Both points of the element must still be at their stored height, hence a count of 2. A
    // spread along the side would move at least one end.
    EXPECT_EQ(Xml(*fa).count(u"TOP=\"110\""_s), 2);
    EXPECT_EQ(Xml(*fb).count(u"TOP=\"150\""_s), 2);
}

// Covers missing sides, a side that is no number, a side outside 0 to 3 and points lacking a
// coordinate. The load must fail with the file format error and leave no line on the page.
TEST_F(RelationLineTest, RequiredAttributesFailBeforeAnythingIsCreated)
{
    TkrRelationInstance *r = Relation(parent, child);
    const QString bad[] = {
        u"<RELATION ID=\"%1\" C-ANCHOR=\"0\"/>"_s,
        u"<RELATION ID=\"%1\" P-ANCHOR=\"2\"/>"_s,
        u"<RELATION ID=\"%1\" P-ANCHOR=\"x\" C-ANCHOR=\"0\"/>"_s,
        u"<RELATION ID=\"%1\" P-ANCHOR=\"4\" C-ANCHOR=\"0\"/>"_s,
        u"<RELATION ID=\"%1\" P-ANCHOR=\"2\" C-ANCHOR=\"0\"><POS LEFT=\"1\"/></RELATION>"_s,
        u"<RELATION ID=\"%1\" P-ANCHOR=\"2\" C-ANCHOR=\"0\"><POS TOP=\"1\"/></RELATION>"_s,
    };
    for (const QString &x : bad) {
        SCOPED_TRACE(x.toStdString());
        try {
            TkrRelation::LoadFromXML(view, Parse(x.arg(r->ID())), 1);
            // Records the failure without leaving the function, so the remaining elements are
            // still tried.
            ADD_FAILURE() << "read";
        } catch (const EkrError &e) {
            EXPECT_EQ(e.message(), ModelFileFormatErrorText());
        }
        EXPECT_TRUE(view->LItems().isEmpty());
    }
    // Missing colours and pen width read as 0.
    TkrRelation *f = TkrRelation::LoadFromXML(
        view, Parse(u"<RELATION ID=\"%1\" P-ANCHOR=\"2\" C-ANCHOR=\"0\"/>"_s.arg(r->ID())), 1);
    ASSERT_NE(f, nullptr);
    // The colours read 0 instead of falling back to the relation style of the diagram.
    EXPECT_EQ(f->Brush().Color, 0);
    EXPECT_EQ(f->Pen().Color, 0);
    EXPECT_EQ(f->Pen().Width, 0);
    // An element without POS is accepted and gives a line without points.
    EXPECT_TRUE(f->Line().OrgPoints().isEmpty());
}

// The same defect is handled in two ways, depending on the last argument: 1 reads a file and
// raises the internal error, -1 reads a paste and returns null. Neither may leave a line behind.
TEST_F(RelationLineTest, MissingRelationshipOrBoxIsAnErrorInAFileAndDroppedInAPaste)
{
    TkrEntityInstance *loose = Entity(u"箱なし"_s);
    TkrRelationInstance *boxed = Relation(parent, child);
    TkrRelationInstance *unboxed = Relation(parent, loose);
    const QString tmpl = u"<RELATION ID=\"%1\" P-ANCHOR=\"2\" C-ANCHOR=\"0\"/>"_s;
    // In turn: no ID, an ID that matches nothing, a relationship whose child has no box on the
    // page, and the ID of an entity where a relationship is expected.
    for (qint64 id : {qint64(0), qint64(9999), unboxed->ID(), parent->ID()}) {
        SCOPED_TRACE(id);
        try {
            TkrRelation::LoadFromXML(view, Parse(tmpl.arg(id)), 1);
            ADD_FAILURE() << "read";
        } catch (const EkrError &e) {
            EXPECT_EQ(e.message(), krInternalErrorText());
        }
        // A paste names its objects by negative IDs.
        EXPECT_EQ(TkrRelation::LoadFromXML(view, Parse(tmpl.arg(-id)), -1), nullptr);
        EXPECT_TRUE(view->LItems().isEmpty());
    }
    // The counterpart: with both boxes present the same kind of paste succeeds, so the null
    // results above come from the missing pieces and not from pasting as such.
    EXPECT_NE(TkrRelation::LoadFromXML(view, Parse(tmpl.arg(-boxed->ID())), -1), nullptr);
}

// The document version decides which colour set an element fills. At version 2.0 the colours go to
// the plain set and the L set keeps the base style; at version 20 a logical relationship fills the
// L set and the plain set keeps the base style.
TEST_F(RelationLineTest, OldFilesKeepColoursInThePlainSet)
{
    TkrRelationInstance *r = Relation(parent, child);
    r->SetShowType(stLogical);
    const QString x = u"<RELATION ID=\"%1\" BRUSHCOLOR=\"255\" PENCOLOR=\"-16777208\" P-ANCHOR=\"2\" "
                      "C-ANCHOR=\"0\"/>"_s.arg(r->ID());
    // A global that loading consults, so it has to be set before the element is read.
    gDocVersion = 2.0;
    TkrRelation *old = TkrRelation::LoadFromXML(view, Parse(x), 1);
    EXPECT_EQ(old->Brush().Color, 255);
    EXPECT_EQ(old->Pen().Color, -16777208);
    EXPECT_EQ(old->BrushL().Color, diagram->BaseStyle().RelationBrushL);
    // The old line goes first, as the same element for the same relationship is loaded again
    // below.
    delete old;
    gDocVersion = 20;
    TkrRelation *cur = TkrRelation::LoadFromXML(view, Parse(x), 1);
    EXPECT_EQ(cur->BrushL().Color, 255);
    EXPECT_EQ(cur->PenL().Color, -16777208);
    EXPECT_EQ(cur->Brush().Color, diagram->BaseStyle().RelationBrush);
}

TEST_F(RelationLineTest, PageReadsAndWritesItsRelationLines)
{
    TkrRelationInstance *r = Relation(parent, child);
    auto *f = new TkrRelation(view, r);
    // The page has to contain the line's element character for character, exactly as the line
    // writes it on its own.
    const QString page = Xml([this](TkrXmlWriter &w) { view->SaveToXML(w); });
    EXPECT_TRUE(page.contains(Xml(*f)));
    // Without the entity boxes on the new page the file is inconsistent.
    EXPECT_THROW(TkrModelView::LoadFromXML(diagram.get(), Parse(page)), EkrError);
}

TEST_F(RelationLineTest, ManyLinesOnOneSideKeepTheOrderOfEqualKeys)
{
    // Nine children to the right of a tall box, several at the same height:
    // lines of equal keys take the order the exchange sort of the side gives,
    // not the order of creation, on every re-route.
    TkrEntityInstance *hub = Entity(u"中心"_s);
    // The right side is 1000 high, so nine ends share it at steps of 1000 / 10 = 100.
    ObjectBox *hubBox = Box(hub, {0, 0, 100, 1000});
    // The middle height of each child box; 100 occurs four times, 200 twice and 300 three times.
    const int keys[] = {300, 100, 300, 100, 200, 100, 300, 200, 100};
    QList<TkrRelation *> lines;
    for (int i = 0; i < 9; ++i) {
        TkrEntityInstance *e = Entity();
        // The boxes step 150 to the right, which keeps boxes of equal height from overlapping.
        Box(e, {300 + 150 * i, keys[i] - 60, 400 + 150 * i, keys[i] + 60});
        lines << new TkrRelation(view, Relation(hub, e));
    }
    // The end heights in order of creation. Key 100 takes 100 to 400, key 200 takes 500 and 600,
    // key 300 takes 700 to 900. Among equal keys creation does not decide: the children at index 4
    // and 7 share key 200, yet the later one gets 500 and the earlier one 600.
    const int expected[] = {900, 100, 800, 200, 600, 300, 700, 500, 400};
    // Reads the ends from the lines at the moment of the call, so it can be used before and after
    // the move.
    auto ends = [&]() {
        QList<int> ys;
        for (TkrRelation *l : lines) {
            EXPECT_EQ(l->Line().ParentAnchor(), akRight);
            ys << l->Line().ParentPos().y();
        }
        return ys;
    };
    EXPECT_EQ(ends(), QList<int>(std::begin(expected), std::end(expected)));
    // Moving the box by 10 routes its lines again. The ends must shift by 10 and keep their order,
    // so sorting lines that are already in place may not exchange equal keys.
    hubBox->SetOrgRect({0, 10, 100, 1010});
    QList<int> moved;
    for (int y : expected)
        moved << y + 10;
    EXPECT_EQ(ends(), moved);
}

namespace {

// A window that only counts the repaints a page asks of it.
class CountingHost : public TkrPageHost
{
public:
    // The answers to the page's questions are fixed: a window of 800 by 600 at the origin. The
    // other calls do nothing, apart from the one that counts.
    int ViewLeft() const override { return 0; }
    int ViewTop() const override { return 0; }
    int ClientWidth() const override { return 800; }
    int ClientHeight() const override { return 600; }
    void ScrollTo(int, int) override {}
    // Neither the rectangle nor the flag matters here, just the number of calls.
    void InvalidateRect(const TRect &, bool) override { ++invalidates; }
    void Repaint() override {}
    void SetGrabPos(TkrDrawObject *) override {}
    void SetGrabVisible(bool) override {}
    void HideEditor() override {}
    void FigureGoing(TkrDrawObject *) override {}
    int invalidates = 0;
};

} // namespace

// Taking over the style sets several pens, brushes and a font, yet the page may ask for a single
// repaint.
TEST_F(RelationLineTest, TakingTheRelationStyleRepaintsTheLinkOnce)
{
    TkrBaseStyle &style = diagram->BaseStyle();
    style.RelationPen = clRed;
    style.RelationBrushL = clBlue;
    style.RelationPenP = clLime;
    auto *f = new TkrRelation(view, Relation(parent, child));
    CountingHost host;
    // Attached after the line exists, so repaints caused by its creation do not count. It is
    // detached right after the call, because the host lives on this function's stack and the page
    // must not keep a pointer to it.
    view->SetHost(&host);
    f->SetDefaultStyle();
    view->SetHost(nullptr);
    EXPECT_EQ(host.invalidates, 1);
    EXPECT_EQ(f->Pen().Color, clRed);
    EXPECT_EQ(f->BrushL().Color, clBlue);
    EXPECT_EQ(f->PenP().Color, clLime);
    EXPECT_EQ(f->Font().Name, style.RelationFont.Name);
}
