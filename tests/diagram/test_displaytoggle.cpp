// The view menu's display settings: one page each, mirrored into the options
// from the main page only.

#include <gtest/gtest.h>

#include "diagram/displaytoggle.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "figuretestutil.h"

using namespace figtest;

namespace {

// The tests run the display functions against a page and read back two places: that page and the
// global gOption. Each test puts a second page beside the fixture's view, because a change reaches
// gOption from the page for which IsMainModel holds and must stop at the page otherwise. Colours
// and notation are stored once per model type, so the SetModelType call ahead of a change decides
// which field it lands in.
class DisplayToggleTest : public FigureTest
{
};

TEST_F(DisplayToggleTest, TogglesFlipThePageAndTheOptionOnTheMainPageOnly)
{
    struct Case
    {
        const char *what;
        TkrDisplayToggle which;
        bool TkrOption::*option;
    };
    // A pointer to member ties each setting to its option field, so one loop can read any of them
    // as gOption.*c.option.
    const Case cases[] = {
        {"shadow", TkrDisplayToggle::Shadow, &TkrOption::ShowShadow},
        {"page", TkrDisplayToggle::Page, &TkrOption::ShowPage},
        {"cardinality", TkrDisplayToggle::Cardinality, &TkrOption::ShowCardinality},
        {"verb", TkrDisplayToggle::Verb, &TkrOption::ShowVerb},
        {"view links", TkrDisplayToggle::ViewRelation, &TkrOption::ShowViewRelation},
        {"grid", TkrDisplayToggle::Grid, &TkrOption::ShowGrid},
        {"snap", TkrDisplayToggle::AjustGrid, &TkrOption::AjustGrid},
    };
    TkrModelView *sub = new TkrModelView(diagram.get());
    ASSERT_TRUE(view->IsMainModel());
    ASSERT_FALSE(sub->IsMainModel());
    for (const Case &c : cases) {
        const bool before = DisplayFlag(*sub, c.which);
        const bool option = gOption.*c.option;
        // The sub-model goes first, while the option still holds the value read above, so a stray
        // write shows up at once.
        ToggleDisplay(*sub, c.which);
        EXPECT_EQ(DisplayFlag(*sub, c.which), !before) << c.what;
        EXPECT_EQ(gOption.*c.option, option) << c.what << ": a sub-model leaves the option";
        // Twice without looking at any menu: off and on again.
        const bool mainBefore = DisplayFlag(*view, c.which);
        ToggleDisplay(*view, c.which);
        // The expected option comes from the page's old value and not from the option's own, so
        // the option must be a copy of the page even if the two differed before.
        EXPECT_EQ(gOption.*c.option, !mainBefore) << c.what;
        ToggleDisplay(*view, c.which);
        EXPECT_EQ(DisplayFlag(*view, c.which), mainBefore) << c.what;
        EXPECT_EQ(gOption.*c.option, mainBefore) << c.what;
    }
}

TEST_F(DisplayToggleTest, ShowLevelAndColoursFollowTheModelShown)
{
    TkrModelView *sub = new TkrModelView(diagram.get());
    const TkrShowLevel level = gOption.ShowLevel;
    ChangeShowLevel(*sub, slKey);
    EXPECT_EQ(sub->ShowLevel(), slKey);
    EXPECT_EQ(gOption.ShowLevel, level);
    ChangeShowLevel(*view, slEntity);
    EXPECT_EQ(gOption.ShowLevel, slEntity);

    view->SetModelType(mtPhysical);
    const TColor logical = view->LColor();
    ChangeBackColor(*view, 0x00102030);
    EXPECT_EQ(view->PColor(), 0x00102030);
    EXPECT_EQ(view->LColor(), logical);
    EXPECT_EQ(gOption.PColor, 0x00102030);
    view->SetModelType(mtLogical);
    ChangeBackColor(*view, 0x00405060);
    EXPECT_EQ(gOption.LColor, 0x00405060);
    EXPECT_EQ(gOption.PColor, 0x00102030);
}

TEST_F(DisplayToggleTest, NotationFollowsTheModelShownAndOnlyTheMainPageReachesTheOptions)
{
    gOption.LERDType = etIDEF1X;
    gOption.PERDType = etIDEF1X;
    TkrModelView *sub = new TkrModelView(diagram.get());
    sub->SetModelType(mtPhysical);
    ChangeERDType(*sub, etIE);
    EXPECT_EQ(sub->PERDType(), etIE);
    EXPECT_EQ(sub->LERDType(), etIDEF1X);
    EXPECT_EQ(gOption.PERDType, etIDEF1X) << "a sub-model leaves the options";

    view->SetModelType(mtPhysical);
    // Cleared after SetModelType, so that a set flag further down can only come from
    // ChangeERDType.
    diagram->SetModified(false);
    ChangeERDType(*view, etIE);
    EXPECT_EQ(view->ERDType(), etIE);
    EXPECT_EQ(view->LERDType(), etIDEF1X);
    EXPECT_EQ(gOption.PERDType, etIE);
    EXPECT_EQ(gOption.LERDType, etIDEF1X);
    EXPECT_TRUE(diagram->Modified());
    view->SetModelType(mtLogical);
    EXPECT_EQ(view->ERDType(), etIDEF1X) << "each model keeps its own notation";
    ChangeERDType(*view, etIE);
    EXPECT_EQ(gOption.LERDType, etIE);
}

} // namespace
