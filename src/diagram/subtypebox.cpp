/*
 * Shows a subtype group as a small junction on a diagram page and keeps the figure, its model
 * object and its links in step. Construction ties the figure to one group and one page, and
 * destruction undoes both ties. ChangingRect and ChangedRect repaint the label's old place and
 * reset the box's size, while loading writes the rectangle directly and bypasses them. The label
 * lies outside the box, so painting and invalidation treat it apart from the symbol, both
 * measuring it with the same zoomed metrics.
 */
#include "diagram/subtypebox.h"

#include <QPainterPath>

#include <cmath>

#include "common/kroption.h"
#include "common/krutils.h"
#include "common/xmlwriter.h"
#include "diagram/figurexml.h"
#include "diagram/markpaint.h"
#include "diagram/modelview.h"
#include "diagram/relationline.h"
#include "diagram/sublinks.h"
#include "diagram/textmetrics.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"
#include "model/subtype.h"

using namespace Qt::StringLiterals;

namespace {

// In model units. ChangedRect forces the box to this size, and Paint scales the symbol from it
// rather than from the stored rectangle.
constexpr int kJunctionSize = 24;

// The angle of the ray from the centre of a circle through a point, in
// sixteenths of a degree counter-clockwise from three o'clock.
int RayAngle16(QPointF centre, QPointF through)
{
    // The y difference is reversed because painter coordinates grow downward. A point straight
    // above the centre gives 90 degrees, so 1440.
    const double a = std::atan2(centre.y() - through.y(), through.x() - centre.x()) * 180.0 / M_PI;
    return int(KrRound(a * 16));
}

} // namespace

TkrSubType::TkrSubType(TkrModelView *AOwner, TkrSubTypeInstance *AInstance)
    : TkrRectObject(AOwner)
    , FInstance(AInstance)
{
    // Starts unzoomed; the page places a new junction right after.
    FRect = FOrgRect;
    if (!FInstance) {
        TkrModelInstance *model = FOwnerView->Instance();
        if (!model)
            RaiseInternalError();
        FInstance = new TkrSubTypeInstance(model, model->MaxID());
    }
    // FInstance must be settled before this point, since registration, ModelObject and the paint
    // methods use it without a null check.
    FInstance->AddDrawObject(this);
    SetDefaultStyle();
    FOwnerView->ChildCreated(this);
}

TkrSubType::~TkrSubType()
{
    FOwnerView->ChildDestroying(this);
    FInstance->RemoveDrawObject(this);
}

TkrModelObject *TkrSubType::ModelObject() const
{
    return FInstance;
}

// A null box, or one whose model object is not an entity, is ignored. The parent is set before the
// link is made, because the link looks up the group's relationship to that entity.
void TkrSubType::SetParentEntity(TkrRectObject *AEntity)
{
    auto *entity = AEntity ? dynamic_cast<TkrEntityInstance *>(AEntity->ModelObject()) : nullptr;
    if (!entity || FInstance->ParentEntity() == entity)
        return;
    FInstance->SetParentEntity(entity);
    new TkrSubTypeRelation(FOwnerView, FInstance, AEntity, this);
}

void TkrSubType::AddChildEntity(TkrRectObject *AEntity)
{
    auto *entity = AEntity ? dynamic_cast<TkrEntityInstance *>(AEntity->ModelObject()) : nullptr;
    if (!entity)
        return;
    // The model is updated even when this page already has the link; the loop below only prevents
    // a second line.
    FInstance->AddChildEntity(entity);
    // One link per entity: a second one would be stored twice.
    for (const TkrLineObject *l : Connects())
        if (l->ParentItem() == this && l->ChildItem() == AEntity)
            return;
    new TkrSubTypeRelation(FOwnerView, FInstance, this, AEntity);
}

void TkrSubType::RemoveChildEntity(TkrRectObject *AEntity)
{
    auto *entity = AEntity ? dynamic_cast<TkrEntityInstance *>(AEntity->ModelObject()) : nullptr;
    if (entity)
        FInstance->RemoveChildEntity(entity); // may free the subtype and this figure
}

void TkrSubType::SetDefaultStyle()
{
    TakeRelationStyle(*this);
}

void TkrSubType::ChangedModelType()
{
    const TkrShowType t = FInstance->ShowType();
    // A logical page hides only stPhysical and a physical page only stLogical, so any other show
    // type appears on both. RelShowMode overrides this and shows everything.
    bool visible = FOwnerView->ModelType() == mtLogical ? t != stPhysical : t != stLogical;
    if (gOption.RelShowMode)
        visible = true;
    SetVisible(visible);
}

QString TkrSubType::LabelText() const
{
    const TkrAttribute *a = FInstance->SubTypeAttribute();
    if (!a)
        return {};
    return FOwnerView->ModelType() == mtLogical ? a->Name() : a->ColumnName();
}

void TkrSubType::Invalidate()
{
    TkrRectObject::Invalidate();
    if (FOwnerView->Destroying() || !FOwnerView->HasWindow())
        return;
    const QString label = LabelText();
    if (label.isEmpty())
        return;
    const double zoom = FOwnerView->Zoom();
    // Subtracting the scroll position turns page pixels into window pixels: a right edge at 500
    // with the view scrolled to 300 gives x = 200.
    const int x = FRect.Right - FOwnerView->ViewLeft();
    const int y = FRect.Top - FOwnerView->ViewTop();
    FOwnerView->InvalidateRect(Bounds(x, y, ZoomTextWidth(FFont, zoom, label), ZoomTextHeight(FFont, zoom)),
                               false);
}

void TkrSubType::ChangingRect()
{
    TkrRectObject::ChangingRect();
    Invalidate(); // the label's old place
}

void TkrSubType::ChangedRect()
{
    // The top-left corner stays and any dragged size is discarded. Both rectangles are corrected
    // before the base class runs, so it works with the fixed size.
    FOrgRect = Bounds(FOrgRect.Left, FOrgRect.Top, kJunctionSize, kJunctionSize);
    FRect = ZoomRect(FOrgRect, FOwnerView->Zoom());
    TkrRectObject::ChangedRect();
}

TRect TkrSubType::LabelRect(int x, int y, double Zoom) const
{
    const QString label = LabelText();
    if (label.isEmpty())
        return {x, y, x, y};
    return Bounds(x, y, ZoomTextWidth(FFont, Zoom, label), ZoomTextHeight(FFont, Zoom));
}

void TkrSubType::PaintLabel(QPainter &painter, int x, int y, double Zoom) const
{
    const QString label = LabelText();
    if (label.isEmpty())
        return;
    const TkrPainterState state(painter);
    painter.translate(x, y);
    // The clip is set after the translation, so it is in label coordinates, and intersecting keeps
    // any clip the caller has set.
    painter.setClipRect(QRect(0, 0, ZoomTextWidth(FFont, Zoom, label), ZoomTextHeight(FFont, Zoom)),
                        Qt::IntersectClip);
    DrawTextTopLeft(painter, FFont, Zoom, 0, 0, label);
}

void TkrSubType::Draw(QPainter &painter)
{
    PaintLabel(painter, FRect.Right, FRect.Top, FOwnerView->Zoom());
    TkrRectObject::Draw(painter);
}

void TkrSubType::Paint(QPainter &painter, const TRect &, double Zoom)
{
    const int D = int(KrRound(Zoom * kJunctionSize));
    SelectStyle(painter, FInstance->ShowType());
    QPen pen = painter.pen();
    pen.setCapStyle(Qt::FlatCap); // the end point of a segment is not drawn
    painter.setPen(pen);
    const TColor page = FOwnerView->ModelType() == mtLogical ? FOwnerView->LColor() : FOwnerView->PColor();
    // At zoom 1, D is 24 and a is 4. The IDEF1X circle then spans x 4 to 20 and y 0 to 16, with
    // its bars at y 16 and 24.
    const int a = D / 6;
    if (FOwnerView->ERDType() == etIDEF1X) {
        const int b = D / 3;
        GdiEllipse(painter, a, 0, D - a, D - b);
        painter.setBrush(ColorToQColor(page));
        if (FInstance->SubTypeType() == rtSubTypeD)
            GdiRectangle(painter, -1, D - b, D + 1, D); // sides fall outside: two bars
        else
            painter.drawLine(0, D - b, D, D - b);
    } else if (FOwnerView->ERDType() == etIE) {
        const int c = D / 4;
        // The cap of the circle above a cut at D - c.
        const QRect box = GdiBox(0, a, D, D + a);
        const QPointF centre = QRectF(box).center();
        const int from = RayAngle16(centre, QPointF(D, D - c));
        const int to = RayAngle16(centre, QPointF(0, D - c));
        int span = to - from; // counter-clockwise, over the top
        // Both cut points lie below the centre, so both angles are negative and the plain
        // difference runs the wrong way. With D = 24 and a centre of (12, 16), from is -151 and to
        // is -2729; adding a full turn to -2578 gives 3182, about 199 degrees over the top.
        if (span <= 0)
            span += 360 * 16;
        painter.drawChord(box, from, span);
        if (FInstance->SubTypeType() == rtSubTypeD) {
            const TkrPainterState state(painter);
            QPainterPath clip;
            clip.addEllipse(QRectF(0, a, D, D));
            QPainterPath cut;
            cut.addRect(QRectF(0, a, D, D - c - a));
            // Keeps the cross inside the cap. At D = 24 the diagonals run down to y 19, but the
            // chord lies at y 18.
            painter.setClipPath(clip.intersected(cut), Qt::IntersectClip);
            painter.drawLine(a, a - 1, D - a, D - a - 1);
            painter.drawLine(D - a, a - 1, a, D - a - 1);
        }
    }
}

void TkrSubType::SaveToXML(TkrXmlWriter &w) const
{
    XmlBeginObject(w, u"SUBTYPE"_s, FInstance->ID());
    // The unzoomed rectangle is written, so the stored position does not depend on the page's
    // current zoom.
    XmlWriteInt(w, u"LEFT"_s, FOrgRect.Left);
    XmlWriteInt(w, u"TOP"_s, FOrgRect.Top);
    XmlWriteInt(w, u"RIGHT"_s, FOrgRect.Right);
    XmlWriteInt(w, u"BOTTOM"_s, FOrgRect.Bottom);
    WriteFigureColors(w, *this, FInstance->ShowType());
    WriteFontAttrs(QString(), FFont, w);
    w.writeEndElement();
}

TkrSubType *TkrSubType::LoadFromXML(TkrModelView *AOwner, const TkrXmlElement &Node, int IDSign)
{
    const TkrModelInstance *model = AOwner->Instance();
    const qint64 id = XmlReadInt64(Node, u"ID"_s) * IDSignOf(IDSign);
    // A missing model, an ID of zero and an unknown ID all count as a missing subtype.
    auto *s = model && id != 0 ? model->FindID<TkrSubTypeInstance>(id) : nullptr;
    if (!s) {
        MissingReference(IDSign);
        return nullptr;
    }
    auto *f = new TkrSubType(AOwner, s);
    // Stored as it stands: no fixed size, no grid, no undo record.
    f->FOrgRect = {XmlReadInt(Node, u"LEFT"_s), XmlReadInt(Node, u"TOP"_s), XmlReadInt(Node, u"RIGHT"_s),
                   XmlReadInt(Node, u"BOTTOM"_s)};
    f->FRect = ZoomRect(f->FOrgRect, AOwner->Zoom());
    ClampStoredRect(AOwner, f->FOrgRect, f->FRect, IDSign, [s] { return u"サブタイプ (ID: %1)"_s.arg(s->ID()); });
    // Stored colours and font are read after construction, which has already applied the default
    // style that they replace.
    ReadFigureColors(Node, *f, s->ShowType());
    ReadFontAttrs(QString(), Node, f->FFont);
    f->ChangedModelType();
    return f;
}
