/*
 * Supports a style dialog for the selected figures in three steps: which controls apply, which
 * values to show first, and writing the chosen values back. Figures hold a general, a logical and
 * a physical set of brush and pen, and the show type of the model object decides which set is read
 * and recoloured. Free figures have no model object and use the general set. StyleValuesOf and
 * ApplyStyleToSelection share ShowTypeOf, so the colours shown come from the set that is later
 * changed.
 */
#include "diagram/styleselect.h"

#include "diagram/entitybox.h"
#include "diagram/modelview.h"
#include "diagram/relationline.h"
#include "diagram/sublinks.h"
#include "diagram/subtypebox.h"
#include "model/entity.h"
#include "model/relationship.h"
#include "model/subtype.h"
#include "model/view.h"

namespace {

// Where the figure's model object is shown; none for free figures.
bool ShowTypeOf(const TkrDrawObject *f, TkrShowType &type)
{
    // A link of a subtype or view answers with the show type of that subtype or view. For free
    // figures type is left as it was, which StyleValuesOf relies on.
    if (auto *e = dynamic_cast<const TkrEntity *>(f))
        type = e->Instance()->ShowType();
    else if (auto *v = dynamic_cast<const TkrView *>(f))
        type = v->Instance()->ShowType();
    else if (auto *r = dynamic_cast<const TkrRelation *>(f))
        type = r->Instance()->ShowType();
    else if (auto *s = dynamic_cast<const TkrSubType *>(f))
        type = s->Instance()->ShowType();
    else if (auto *sl = dynamic_cast<const TkrSubTypeRelation *>(f))
        type = sl->SubTypeInstance()->ShowType();
    else if (auto *vl = dynamic_cast<const TkrViewRelation *>(f))
        type = vl->Instance()->ShowType();
    else
        return false;
    return true;
}

bool IsFreeLine(const TkrDrawObject *f)
{
    return dynamic_cast<const TkrShapeLineBase *>(f) != nullptr;
}

} // namespace

TkrStyleControls StyleControlsFor(const TkrModelView &view)
{
    TkrStyleControls c;
    for (const TkrDrawObject *f : view.Selection().Items()) {
        if (auto *s = dynamic_cast<const TkrShape *>(f)) {
            // A shape of type stText has neither border nor fill controls, so it adds nothing to
            // the union.
            if (s->ShapeType() != stText)
                c.BrushColor = c.LineColor = c.BrushStyle = c.LineStyle = c.LineWidth = true;
        } else if (IsFreeLine(f)) {
            c.BrushColor = c.LineColor = c.LineStyle = c.LineWidth = c.LineEnds = true;
        } else if (dynamic_cast<const TkrEntity *>(f)) {
            c.BrushColor = c.LineColor = c.AttrFont = c.FKFont = true;
        } else if (dynamic_cast<const TkrView *>(f)) {
            c.BrushColor = c.LineColor = c.AttrFont = true;
        } else if (dynamic_cast<const TkrRelation *>(f)) {
            c.LineColor = c.LineWidth = true;
        } else if (dynamic_cast<const TkrViewRelation *>(f)) {
            c.LineWidth = true;
        }
    }
    return c;
}

TkrStyleValues StyleValuesOf(const TkrDrawObject *first)
{
    TkrStyleValues v;
    // Without a figure the defaults go back, with both line ends at -1.
    if (!first)
        return v;
    v.Font = first->Font();
    v.AttrFont = first->AttrFont();
    v.FKFont = first->FKFont();
    if (auto *l = dynamic_cast<const TkrShapeLineBase *>(first)) {
        v.StartStyle = l->StartConnectStyle();
        v.EndStyle = l->EndConnectStyle();
    }
    // Preset for free figures, for which ShowTypeOf writes nothing; they then show their general
    // brush and pen.
    TkrShowType type = stAll;
    ShowTypeOf(first, type);
    v.Brush = type == stLogical ? first->BrushL() : type == stPhysical ? first->BrushP() : first->Brush();
    v.Pen = type == stLogical ? first->PenL() : type == stPhysical ? first->PenP() : first->Pen();
    return v;
}

void ApplyStyleToSelection(TkrModelView &view, const TkrStyleValues &v)
{
    const QList<TkrDrawObject *> items = view.Selection().Items();
    for (TkrDrawObject *f : items) {
        f->SetFont(v.Font);
        if (dynamic_cast<TkrShape *>(f)) {
            f->SetBrush(v.Brush);
            f->SetPen(v.Pen);
        } else if (auto *l = dynamic_cast<TkrShapeLineBase *>(f)) {
            f->SetBrush(v.Brush);
            f->SetPen(v.Pen);
            // Lists without a selection keep the figure's line ends.
            if (v.StartStyle >= 0)
                l->SetStartConnectStyle(TkrLineConnectStyle(v.StartStyle));
            if (v.EndStyle >= 0)
                l->SetEndConnectStyle(TkrLineConnectStyle(v.EndStyle));
        } else if (dynamic_cast<TkrEntity *>(f)) {
            f->SetAttrFont(v.AttrFont);
            f->SetFKFont(v.FKFont);
        } else if (dynamic_cast<TkrView *>(f)) {
            f->SetAttrFont(v.AttrFont);
        } else if (dynamic_cast<TkrRelation *>(f) || dynamic_cast<TkrViewRelation *>(f)) {
            // The general pen is replaced whole, but the logical and physical pens take only the
            // width, so their own colours survive. A chosen width of 3 thus holds in whichever
            // model the line is shown.
            f->SetPen(v.Pen);
            TkrPen l = f->PenL(), p = f->PenP();
            l.Width = p.Width = v.Pen.Width;
            f->SetPenL(l);
            f->SetPenP(p);
        }
        // Has no value until ShowTypeOf returns true, so it may be read only inside this branch.
        TkrShowType type;
        if (ShowTypeOf(f, type)) {
            // Changes the colours alone: brush style, pen style and width come from the figure's
            // present set. It runs after the width step above, so the pens it copies already carry
            // the new width.
            auto pair = [&](const TkrBrush &b, const TkrPen &p, auto setBrush, auto setPen) {
                TkrBrush nb = b;
                TkrPen np = p;
                nb.Color = v.Brush.Color;
                np.Color = v.Pen.Color;
                (f->*setBrush)(nb);
                (f->*setPen)(np);
            };
            if (type == stLogical)
                pair(f->BrushL(), f->PenL(), &TkrDrawObject::SetBrushL, &TkrDrawObject::SetPenL);
            else if (type == stPhysical)
                pair(f->BrushP(), f->PenP(), &TkrDrawObject::SetBrushP, &TkrDrawObject::SetPenP);
            else
                pair(f->Brush(), f->Pen(), &TkrDrawObject::SetBrush, &TkrDrawObject::SetPen);
        }
        f->Invalidate();
    }
    view.SetModified();
}
