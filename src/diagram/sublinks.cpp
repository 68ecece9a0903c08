/*
 * Draws, stores and reloads the links that join boxes to a subtype junction or to a view. Each
 * link registers with its model objects on construction and signs off in its destructor, so those
 * objects can reach their figures. Loading first resolves the stored IDs to boxes and objects that
 * must already exist, then builds the link, and only then puts the stored colours, font and route
 * over the defaults set by the constructor. The factory at the end lets model code create view
 * links through an interface.
 */
#include "diagram/sublinks.h"

#include "common/kroption.h"
#include "common/krpens.h"
#include "common/xmlwriter.h"
#include "diagram/figurexml.h"
#include "diagram/modelview.h"
#include "diagram/relationline.h"
#include "diagram/subtypebox.h"
#include "diagram/textmetrics.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"
#include "model/relationship.h"
#include "model/subtype.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

// A logical page refuses only stPhysical and any other page only stLogical, so stAll passes on
// both. RelShowMode lets everything through.
bool LinkShownIn(TkrShowType t, TkrModelType model)
{
    return gOption.RelShowMode || (model == mtLogical ? t != stPhysical : t != stLogical);
}

// The attribute is left out when BoxObjectID finds no ID for the box.
void WriteEndID(TkrXmlWriter &w, const QString &name, const TkrRectObject *box)
{
    qint64 id = 0;
    if (BoxObjectID(box, id))
        XmlWriteInt(w, name, id);
}

// True without a child box, and also when the box shows no entity, as a subtype junction does.
// Such a link has no relationship to look for.
bool IsLinkToRelationless(const TkrRectObject *child)
{
    return !child || !dynamic_cast<TkrEntityInstance *>(child->ModelObject());
}

} // namespace

// --- TkrSubTypeRelation ---

TkrSubTypeRelation::TkrSubTypeRelation(TkrModelView *AOwner, TkrSubTypeInstance *AInstance,
                                       TkrRectObject *AParentItem, TkrRectObject *AChildItem)
    : TkrLineObject(AOwner, AParentItem, AChildItem)
    , FSubTypeInstance(AInstance)
    , FRelationInstance(nullptr)
{
    if (!FSubTypeInstance)
        RaiseInternalError(); // the line leaves the page again
    // Only the link that runs on to a child entity belongs to a relationship: the first one of the
    // group whose child is that entity. If none matches, the link stays without verbs.
    if (!IsLinkToRelationless(AChildItem)) {
        const TkrModelObject *entity = AChildItem->ModelObject();
        for (TkrRelationInstance *r : FSubTypeInstance->Relations()) {
            if (r->ChildEntity() == entity) {
                FRelationInstance = r;
                break;
            }
        }
    }
    FSubTypeInstance->AddDrawObject(this);
    if (FRelationInstance)
        FRelationInstance->AddDrawObject(this);
    SetDefaultStyle();
    // The first route ran before the junction's sides applied.
    const TkrModelInstance *model = FOwnerView->Instance();
    // While the base constructor runs, a call to CalcAnchor reaches the base version, so the route
    // is worked out again here. During a model update this is skipped.
    if (!model || !model->Updating())
        CalcConnect();
}

TkrSubTypeRelation::~TkrSubTypeRelation()
{
    if (FRelationInstance)
        FRelationInstance->RemoveDrawObject(this);
    if (FSubTypeInstance)
        FSubTypeInstance->RemoveDrawObject(this);
}

void TkrSubTypeRelation::SetDefaultStyle()
{
    TakeRelationStyle(*this);
}

void TkrSubTypeRelation::ChangedModelType()
{
    SetVisible(LinkShownIn(FSubTypeInstance->ShowType(), FOwnerView->ModelType()));
}

// The verbs are drawn beside the line, so the rectangle has to cover them as well.
void TkrSubTypeRelation::CalcRect()
{
    TkrLineObject::CalcRect();
    if (FRelationInstance)
        WidenForVerbs(*this, FRelationInstance->VerbPtoC(), FRelationInstance->VerbCtoP());
}

// Runs after the base has chosen its sides and overrules them at a junction: lines come in at its
// top and leave at its bottom. Ends at other boxes keep the base's choice.
void TkrSubTypeRelation::CalcAnchor()
{
    TkrLineObject::CalcAnchor();
    if (dynamic_cast<TkrSubType *>(ParentItem()))
        Line().SetParentAnchor(akBottom);
    if (dynamic_cast<TkrSubType *>(ChildItem()))
        Line().SetChildAnchor(akTop);
}

void TkrSubTypeRelation::Paint(QPainter &painter, int DX, int DY, double Zoom)
{
    if (!FSubTypeInstance || Line().OrgPoints().isEmpty())
        return;
    SelectStyle(painter, FSubTypeInstance->ShowType());
    painter.setFont(ZoomFont(FFont, Zoom));
    // The pen is taken back from the painter after SelectStyle, so colour and width stay and only
    // the line style is forced to solid.
    QPen pen = painter.pen();
    pen.setStyle(Qt::SolidLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const TPointList P = ZoomPoints(Line().OrgPoints(), Zoom, -DX, -DY);
    painter.drawPolyline(QPolygon(P));
    // Verbs whatever the page's verb switch says.
    if (FRelationInstance)
        PaintVerbs(painter, FFont, Zoom, P, FRelationInstance->VerbPtoC(), FRelationInstance->VerbCtoP());
}

void TkrSubTypeRelation::SaveToXML(TkrXmlWriter &w) const
{
    // The ID written is that of the subtype group, not of the link. Links of one group share it
    // and differ by their two ends.
    XmlBeginObject(w, u"SRELATION"_s, FSubTypeInstance->ID());
    WriteEndID(w, u"P-ENTITY"_s, ParentItem());
    WriteEndID(w, u"C-ENTITY"_s, ChildItem());
    WriteFigureColors(w, *this, FSubTypeInstance->ShowType());
    WriteFontAttrs(QString(), FFont, w);
    WriteStoredLink(w, Line());
    w.writeEndElement();
}

TkrSubTypeRelation *TkrSubTypeRelation::LoadFromXML(TkrModelView *AOwner, const TkrXmlElement &Node,
                                                    int IDSign)
{
    const int sign = IDSignOf(IDSign);
    // Every stored ID is multiplied by the same sign before the lookup: with a sign of -1, a
    // stored 12 is searched for as -12.
    TkrRectObject *parent = FindStoredBox(AOwner, XmlReadInt64(Node, u"P-ENTITY"_s) * sign);
    TkrRectObject *child = FindStoredBox(AOwner, XmlReadInt64(Node, u"C-ENTITY"_s) * sign);
    const TkrModelInstance *model = AOwner->Instance();
    const qint64 id = XmlReadInt64(Node, u"ID"_s) * sign;
    // An ID of 0 is never looked up and counts as a missing group.
    auto *group = model && id != 0 ? model->FindID<TkrSubTypeInstance>(id) : nullptr;
    if (!parent || !child || !group) {
        MissingReference(IDSign);
        return nullptr;
    }
    // Read before the figure is made, so a raise here leaves no half-read link on the page.
    const TkrStoredLink stored = ReadStoredLink(Node);
    TkrSubTypeRelation *f = nullptr;
    {
        TkrFigureReadGuard guard(AOwner);
        f = new TkrSubTypeRelation(AOwner, group, parent, child);
    }
    // Must follow the constructor, whose SetDefaultStyle would otherwise overwrite the stored
    // colours and font.
    ReadFigureColors(Node, *f, group->ShowType());
    ReadFontAttrs(QString(), Node, f->FFont);
    // Kept as stored whatever the number of points.
    f->Line().StoreGeometry(stored.ParentAnchor, stored.ChildAnchor, stored.Points, true);
    f->CalcRect();
    // The constructor does not set the visibility of this kind of link, so it is done here.
    f->ChangedModelType();
    return f;
}

// --- TkrViewRelation ---

TkrViewRelation::TkrViewRelation(TkrModelView *AOwner, TkrViewInstance *AInstance, TkrRectObject *AParentItem,
                                 TkrRectObject *AChildItem)
    : TkrLineObject(AOwner, AParentItem, AChildItem)
    , FInstance(AInstance)
{
    // Raised before the link registers, so there is nothing to sign off; the destructor of a
    // half-built object does not run.
    if (!FInstance)
        RaiseInternalError();
    FInstance->AddLineObject(this);
    SetDefaultStyle();
    ChangedModelType();
}

TkrViewRelation::~TkrViewRelation()
{
    if (FInstance)
        FInstance->RemoveLineObject(this);
}

void TkrViewRelation::SetDefaultStyle()
{
    TakeRelationStyle(*this);
}

void TkrViewRelation::ChangedModelType()
{
    // The page's own switch for view links comes first, and even RelShowMode does not override it.
    SetVisible(FOwnerView->ShowViewRelation() && LinkShownIn(FInstance->ShowType(), FOwnerView->ModelType()));
}

void TkrViewRelation::Paint(QPainter &painter, int DX, int DY, double Zoom)
{
    if (!FInstance || Line().OrgPoints().isEmpty())
        return;
    SelectStyle(painter, FInstance->ShowType());
    painter.setFont(ZoomFont(FFont, Zoom));
    // As with subtype links, only the pen's style is replaced, here by dots.
    QPen pen = painter.pen();
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    StyledPolyline(painter, QPolygon(ZoomPoints(Line().OrgPoints(), Zoom, -DX, -DY)));
}

void TkrViewRelation::SaveToXML(TkrXmlWriter &w) const
{
    XmlBeginObject(w, u"VRELATION"_s, FInstance->ID());
    // Only the child end is stored. The parent is the view's own box, which loading finds through
    // the view's ID.
    WriteEndID(w, u"C-ENTITY"_s, ChildItem());
    WriteFigureColors(w, *this, FInstance->ShowType());
    XmlWriteInt(w, u"PENWIDTH"_s, FPen.Width);
    WriteFontAttrs(QString(), FFont, w);
    WriteStoredLink(w, Line());
    w.writeEndElement();
}

TkrViewRelation *TkrViewRelation::LoadFromXML(TkrModelView *AOwner, const TkrXmlElement &Node, int IDSign)
{
    const int sign = IDSignOf(IDSign);
    const TkrModelInstance *model = AOwner->Instance();
    const qint64 id = XmlReadInt64(Node, u"ID"_s) * sign;
    auto *view = model && id != 0 ? model->FindID<TkrViewInstance>(id) : nullptr;
    // The ID comes from the object in the model and already has its sign, so it is not multiplied
    // again.
    TkrRectObject *parent = view ? FindStoredBox(AOwner, view->ID()) : nullptr;
    TkrRectObject *child = FindStoredBox(AOwner, XmlReadInt64(Node, u"C-ENTITY"_s) * sign);
    if (!view || !parent || !child) {
        MissingReference(IDSign);
        return nullptr;
    }
    const TkrStoredLink stored = ReadStoredLink(Node);
    TkrViewRelation *f = nullptr;
    {
        TkrFigureReadGuard guard(AOwner);
        f = new TkrViewRelation(AOwner, view, parent, child);
    }
    ReadFigureColors(Node, *f, view->ShowType());
    ReadFigurePenWidth(Node, *f);
    ReadFontAttrs(QString(), Node, f->FFont);
    f->Line().StoreGeometry(stored.ParentAnchor, stored.ChildAnchor, stored.Points, true);
    f->CalcRect();
    f->ChangedModelType();
    return f;
}

// --- The model's figure factory ---

namespace {

class TkrDiagramFigureFactory : public TkrFigureFactory
{
public:
    // Casts the interface pointers back to the diagram's classes. A null argument or an object of
    // another kind gives nullptr instead of the constructor's internal error.
    TkrDrawObjectIntf *CreateViewRelation(TkrModelView *canvas, TkrModelObject *view,
                                          TkrDrawObjectIntf *parentItem,
                                          TkrDrawObjectIntf *childItem) override
    {
        auto *v = dynamic_cast<TkrViewInstance *>(view);
        auto *p = dynamic_cast<TkrRectObject *>(parentItem);
        auto *c = dynamic_cast<TkrRectObject *>(childItem);
        if (!canvas || !v || !p || !c)
            return nullptr;
        return new TkrViewRelation(canvas, v, p, c);
    }
};

} // namespace

void InstallDiagramFigureFactory()
{
    // Static, so the pointer handed over stays valid after this call; repeated calls install the
    // same object.
    static TkrDiagramFigureFactory factory;
    SetFigureFactory(&factory);
}
