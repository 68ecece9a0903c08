// Restyling a selection: the controls each kind enables, the values shown,
// and what each kind takes.

#include <gtest/gtest.h>

#include "diagram/entitybox.h"
#include "diagram/relationline.h"
#include "diagram/shapes.h"
#include "diagram/styleselect.h"
#include "figuretestutil.h"

using namespace Qt::StringLiterals;
using namespace figtest;

namespace {

// Exercises restyling in the order a caller would use it: fill the view's selection, read the
// values of one figure with StyleValuesOf, change some of them, and write them to the whole
// selection with ApplyStyleToSelection. Each figure then takes just the parts that suit its kind,
// which the tests read back from the figures. StyleControlsFor is checked separately, since it
// only reports which controls a selection enables. The fixture's view and diagram are shared by
// the steps within a test.
class StyleSelectTest : public FigureTest
{
protected:
    // Ids count up from 1 within a test, so no two shapes made here share one.
    TkrShape *Shape(TkrShapeType type)
    {
        auto *s = new TkrShape(view, ++shapeIds);
        s->SetShapeType(type);
        s->SetOrgRect({0, 0, 50, 50});
        return s;
    }
    int shapeIds = 0;
};

TEST_F(StyleSelectTest, ControlsAreTheUnionOverTheSelection)
{
    auto *entity = new TkrEntity(view, Entity(u"A"_s));
    TkrShape *text = Shape(stText);
    TkrShape *rect = Shape(stRectangle);
    struct Case
    {
        const char *what;
        QList<TkrDrawObject *> items;
        TkrStyleControls expected;
    };
    TkrStyleControls none;
    // The values are positional and follow the member order of TkrStyleControls, so reordering
    // that struct would silently change what is expected here.
    TkrStyleControls entityAndShape{true, true, true, true, true, false, true, true};
    const QList<Case> cases = {
        {"text shape only", {text}, none},
        {"entity and shape", {entity, rect}, entityAndShape},
    };
    for (const Case &c : cases) {
        // The cases share one view, so figures left over from the previous case would add their
        // controls to the union.
        view->Selection().Clear();
        for (TkrDrawObject *f : c.items)
            view->Selection().Add(f);
        const TkrStyleControls got = StyleControlsFor(*view);
        EXPECT_EQ(got.BrushColor, c.expected.BrushColor) << c.what;
        EXPECT_EQ(got.LineColor, c.expected.LineColor) << c.what;
        EXPECT_EQ(got.BrushStyle, c.expected.BrushStyle) << c.what;
        EXPECT_EQ(got.LineStyle, c.expected.LineStyle) << c.what;
        EXPECT_EQ(got.LineWidth, c.expected.LineWidth) << c.what;
        EXPECT_EQ(got.LineEnds, c.expected.LineEnds) << c.what;
        EXPECT_EQ(got.AttrFont, c.expected.AttrFont) << c.what;
        EXPECT_EQ(got.FKFont, c.expected.FKFont) << c.what;
    }
}

TEST_F(StyleSelectTest, LogicalOnlyEntityTakesColoursInItsLogicalPair)
{
    TkrEntityInstance *e = Entity(u"A"_s);
    e->SetShowType(stLogical);
    auto *box = new TkrEntity(view, e);
    // This is a copy taken before the change, used below to show that the ordinary brush stays as
    // it was while the logical one takes the new colour.
    const TkrBrush both = box->Brush();
    view->Selection().Add(box);
    TkrStyleValues v = StyleValuesOf(box);
    EXPECT_EQ(v.Pen.Color, box->PenL().Color); // shown from the logical pair
    v.Brush.Color = 0x00112233;
    v.Pen.Color = 0x00445566;
    v.AttrFont.Size = 15;
    // Building the figures may already have marked the diagram as modified. Clearing the flag here
    // ties the final check to ApplyStyleToSelection.
    diagram->SetModified(false);
    ApplyStyleToSelection(*view, v);
    EXPECT_EQ(box->BrushL().Color, 0x00112233);
    EXPECT_EQ(box->PenL().Color, 0x00445566);
    EXPECT_EQ(box->Brush(), both);
    EXPECT_EQ(box->AttrFont().Size, 15);
    EXPECT_TRUE(diagram->Modified());
}

TEST_F(StyleSelectTest, ShapesTakeBrushAndPenTextShapesOnlyTheFont)
{
    TkrShape *rect = Shape(stRectangle);
    TkrShape *text = Shape(stText);
    view->Selection().Add(rect);
    view->Selection().Add(text);
    // Both shapes receive this one set of values, read from the rectangle. The rectangle takes the
    // brush and the pen of width 4, and the text shape takes font size 18.
    TkrStyleValues v = StyleValuesOf(rect);
    v.Brush = {0x00ABCDEF, 2};
    v.Pen = {0x00FEDCBA, 1, 4};
    v.Font.Size = 18;
    ApplyStyleToSelection(*view, v);
    EXPECT_EQ(rect->Brush(), v.Brush);
    EXPECT_EQ(rect->Pen(), v.Pen);
    EXPECT_EQ(text->Font().Size, 18);
}

TEST_F(StyleSelectTest, RelationshipsTakeThePenAndTheWidthInEveryPair)
{
    TkrEntityInstance *p = Entity(u"P"_s);
    TkrEntityInstance *c = Entity(u"C"_s);
    auto *pb = new TkrEntity(view, p);
    auto *cb = new TkrEntity(view, c);
    pb->SetOrgRect({0, 0, 100, 60});
    cb->SetOrgRect({300, 0, 400, 60});
    auto *line = new TkrRelation(view, Relation(p, c), pb, cb);
    view->Selection().Add(line);
    TkrStyleValues v = StyleValuesOf(line);
    // The members are colour, style and width. The width of 3 must arrive in the ordinary, logical
    // and physical pens alike, while the colour and style are checked on the ordinary pen only.
    v.Pen = {0x000000FF, 2, 3};
    ApplyStyleToSelection(*view, v);
    EXPECT_EQ(line->Pen(), v.Pen);
    EXPECT_EQ(line->PenL().Width, 3);
    EXPECT_EQ(line->PenP().Width, 3);
}

// The line-end lists show nothing unless the first figure is a free line;
// applying must then leave every line's ends as they are.
TEST_F(StyleSelectTest, LineEndsChangeOnlyWhenTheListsShowOne)
{
    auto *entity = new TkrEntity(view, Entity(u"A"_s));
    auto *line = new TkrShapeLine(view);
    // The two ends start out different, so swapping them would be noticed as well as overwriting
    // them.
    line->SetStartConnectStyle(lcArrow1);
    line->SetEndConnectStyle(lcArrow2);
    view->Selection().Add(entity);
    view->Selection().Add(line);
    // An entity has no line ends, so both styles come back as -1. Applying treats that as "leave
    // alone", although the selected line could take a value.
    TkrStyleValues v = StyleValuesOf(entity);
    EXPECT_EQ(v.StartStyle, -1);
    EXPECT_EQ(v.EndStyle, -1);
    ApplyStyleToSelection(*view, v);
    EXPECT_EQ(line->StartConnectStyle(), lcArrow1);
    EXPECT_EQ(line->EndConnectStyle(), lcArrow2);

    // Read from the line, the styles are real values, and applying now writes them. lcNormal
    // counts as a choice like the others, so it replaces the arrow at the start, and the end goes
    // from lcArrow2 to lcArrow1. The entity is still selected and does not get in the way.
    v = StyleValuesOf(line);
    EXPECT_EQ(v.StartStyle, int(lcArrow1));
    v.StartStyle = lcNormal;
    v.EndStyle = lcArrow1;
    ApplyStyleToSelection(*view, v);
    EXPECT_EQ(line->StartConnectStyle(), lcNormal);
    EXPECT_EQ(line->EndConnectStyle(), lcArrow1);
}

} // namespace
