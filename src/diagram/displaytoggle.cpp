/*
 * Changes a page's display settings and, when the page is the main model, copies the change into
 * the global gOption. On/off settings go through a table of member pointers, and those kept
 * separately for the logical and the physical model go through one shared template.
 */
#include "diagram/displaytoggle.h"

#include "common/kroption.h"
#include "diagram/modelview.h"

namespace {

// The page's getter and setter and the option field of each toggle.
struct ToggleRow
{
    // Member pointers let one function serve every toggle; they are applied to the page or to
    // gOption at the call.
    bool (TkrModelView::*get)() const;
    void (TkrModelView::*set)(bool);
    bool TkrOption::*option;
};

const ToggleRow &Row(TkrDisplayToggle which)
{
    // Indexed by the enum's value, so the rows must keep the order of TkrDisplayToggle: Grid is 5
    // and finds the ShowGrid row. A new toggle needs its row at the same position.
    static const ToggleRow rows[] = {
        {&TkrModelView::ShowShadow, &TkrModelView::SetShowShadow, &TkrOption::ShowShadow},
        {&TkrModelView::ShowPage, &TkrModelView::SetShowPage, &TkrOption::ShowPage},
        {&TkrModelView::ShowCardinality, &TkrModelView::SetShowCardinality, &TkrOption::ShowCardinality},
        {&TkrModelView::ShowVerb, &TkrModelView::SetShowVerb, &TkrOption::ShowVerb},
        {&TkrModelView::ShowViewRelation, &TkrModelView::SetShowViewRelation, &TkrOption::ShowViewRelation},
        {&TkrModelView::ShowGrid, &TkrModelView::SetShowGrid, &TkrOption::ShowGrid},
        {&TkrModelView::AjustGrid, &TkrModelView::SetAjustGrid, &TkrOption::AjustGrid},
    };
    return rows[int(which)];
}

} // namespace

bool DisplayFlag(const TkrModelView &view, TkrDisplayToggle which)
{
    return (view.*Row(which).get)();
}

void ToggleDisplay(TkrModelView &view, TkrDisplayToggle which)
{
    const ToggleRow &r = Row(which);
    (view.*r.set)(!(view.*r.get)());
    // Read back from the page, so the option takes what the setter left there.
    if (view.IsMainModel())
        gOption.*r.option = (view.*r.get)();
}

void ChangeShowLevel(TkrModelView &view, TkrShowLevel level)
{
    view.SetShowLevel(level);
    if (view.IsMainModel())
        gOption.ShowLevel = view.ShowLevel();
}

namespace {

// A setting kept apart for the logical and the physical model: the one of
// the model shown changes, and on the main page its option follows.
template <class T>
void ChangeForModelShown(TkrModelView &view, T value, void (TkrModelView::*setLogical)(T),
                         void (TkrModelView::*setPhysical)(T), T TkrOption::*logical, T TkrOption::*physical)
{
    const bool logicalShown = view.ModelType() == mtLogical;
    (view.*(logicalShown ? setLogical : setPhysical))(value);
    // The same test picks the option, so page and option change for the same model and the other
    // model's setting stays untouched.
    if (view.IsMainModel())
        gOption.*(logicalShown ? logical : physical) = value;
}

} // namespace

void ChangeBackColor(TkrModelView &view, TColor rgb)
{
    ChangeForModelShown(view, rgb, &TkrModelView::SetLColor, &TkrModelView::SetPColor, &TkrOption::LColor,
                        &TkrOption::PColor);
}

void ChangeERDType(TkrModelView &view, TkrERDType type)
{
    ChangeForModelShown(view, type, &TkrModelView::SetLERDType, &TkrModelView::SetPERDType,
                        &TkrOption::LERDType, &TkrOption::PERDType);
}
