#include "diagram/displaytoggle.h"

#include "common/kroption.h"
#include "diagram/modelview.h"

namespace {

// The page's getter and setter and the option field of each toggle.
struct ToggleRow
{
    bool (TkrModelView::*get)() const;
    void (TkrModelView::*set)(bool);
    bool TkrOption::*option;
};

const ToggleRow &Row(TkrDisplayToggle which)
{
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
    if (view.IsMainModel())
        gOption.*r.option = (view.*r.get)();
}

void ChangeShowLevel(TkrModelView &view, TkrShowLevel level)
{
    view.SetShowLevel(level);
    if (view.IsMainModel())
        gOption.ShowLevel = view.ShowLevel();
}

void ChangeBackColor(TkrModelView &view, TColor rgb)
{
    const bool main = view.IsMainModel();
    if (view.ModelType() == mtLogical) {
        view.SetLColor(rgb);
        if (main)
            gOption.LColor = rgb;
    } else {
        view.SetPColor(rgb);
        if (main)
            gOption.PColor = rgb;
    }
}

void ChangeERDType(TkrModelView &view, TkrERDType type)
{
    const bool main = view.IsMainModel();
    if (view.ModelType() == mtLogical) {
        view.SetLERDType(type);
        if (main)
            gOption.LERDType = type;
    } else {
        view.SetPERDType(type);
        if (main)
            gOption.PERDType = type;
    }
}
