/*
 * Draws one relationship between two entity boxes and moves it to and from XML. Type, verbs and
 * cardinality are read from the relationship at each paint, while the points and anchor sides come
 * from the base class's line. Paint strokes the zoomed points, then adds the verbs, the end marks
 * of the page's notation and the label. The figure registers with its relationship and its page on
 * construction and leaves both on destruction. Loading needs the relationship and both boxes in
 * place first.
 */
#include "diagram/relationline.h"

#include "common/kroption.h"
#include "common/krpens.h"
#include "common/krutils.h"
#include "common/xmlwriter.h"
#include "diagram/figurexml.h"
#include "diagram/markpaint.h"
#include "diagram/modelview.h"
#include "diagram/textmetrics.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"
#include "model/relationship.h"

using namespace Qt::StringLiterals;

namespace {

// The box of an object on a page; none when it has none there.
TkrRectObject *BoxOf(const TkrModelObject *o, const TkrModelView *view)
{
    return o ? dynamic_cast<TkrRectObject *>(o->FindDrawObject(view)) : nullptr;
}

// Away from the box, and across the line (down for a left or right side,
// right for a top or bottom side).
QPoint Outward(TAnchorKind a)
{
    switch (a) {
    case akLeft:
        return {-1, 0};
    case akTop:
        return {0, -1};
    case akRight:
        return {1, 0};
    case akBottom:
        return {0, 1};
    }
    return {};
}

QPoint Across(TAnchorKind a)
{
    return a == akLeft || a == akRight ? QPoint(0, 1) : QPoint(1, 0);
}

// Mark sizes in pixels at a zoom.
struct MarkSizes
{
    // At zoom 1 this gives R 3, D 7, L8 8 and L6 6. D is odd, so a round mark has a middle pixel
    // to sit on the line.
    explicit MarkSizes(double zoom)
        : R(int(KrRound(3 * zoom)))
        , D(2 * R + 1)
        , L8(int(KrRound(8 * zoom)))
        , L6(int(KrRound(6 * zoom)))
    {
    }
    // R must stay declared before D: members are initialised in this order, and D is worked out
    // from R.
    int R, D, L8, L6;
};

// The bar across the line L8 out from Q: one pixel longer on the lower or left side.
void Bar(QPainter &p, QPoint Q, TAnchorKind a, const MarkSizes &m)
{
    const QPoint B = Q + Outward(a) * m.L8;
    const QPoint x = Across(a);
    p.drawLine(B - x * (m.L6 + 1), B + x * m.L6);
}

// The circle beyond L8 from Q. Corners of the left and top sides end on
// L8, those of the right and bottom sides start one pixel past it.
void Circle(QPainter &p, QPoint Q, TAnchorKind a, const MarkSizes &m)
{
    // At zoom 1 with Q at (100, 50) the box runs from x 109 to 116 on a right side and from 85 to
    // 92 on a left one, D wide both times.
    switch (a) {
    case akLeft:
        GdiEllipse(p, Q.x() - m.L8 - m.D, Q.y() - m.R, Q.x() - m.L8, Q.y() + m.R + 1);
        break;
    case akTop:
        GdiEllipse(p, Q.x() - m.R, Q.y() - m.L8 - m.D, Q.x() + m.R + 1, Q.y() - m.L8);
        break;
    case akRight:
        GdiEllipse(p, Q.x() + m.L8 + 1, Q.y() - m.R, Q.x() + m.L8 + m.D + 1, Q.y() + m.R + 1);
        break;
    case akBottom:
        GdiEllipse(p, Q.x() - m.R, Q.y() + m.L8 + 1, Q.x() + m.R + 1, Q.y() + m.L8 + m.D + 1);
        break;
    }
}

void Dot(QPainter &p, QPoint Q, int R)
{
    GdiEllipse(p, Q.x() - R, Q.y() - R, Q.x() + R + 1, Q.y() + R + 1);
}

// The parent end gets a filled dot for many-to-many, a diamond in the figure's brush when nulls
// are allowed, and no mark otherwise. The child end gets a dot whatever the type, centred one
// pixel farther out.
void PaintIDEF1X(QPainter &p, const TkrRelationInstance &rel, const TPointList &P, TAnchorKind pa,
                 TAnchorKind ca, const MarkSizes &m, const QColor &brush)
{
    const QColor penColor = p.pen().color();
    const QPoint Qp = P.first() + Outward(pa) * m.R;
    if (rel.RelationType() == rtMoreToMore) {
        p.setBrush(penColor);
        Dot(p, Qp, m.R);
    } else if (!rel.NotNulls()) {
        p.setBrush(brush);
        const QPoint diamond[4] = {
            {Qp.x() - m.R, Qp.y()}, {Qp.x(), Qp.y() - m.R}, {Qp.x() + m.R, Qp.y()}, {Qp.x(), Qp.y() + m.R}};
        p.drawPolygon(diamond, 4);
    }
    p.setBrush(penColor);
    Dot(p, P.last() + Outward(ca) * (m.R + 1), m.R);
}

void PaintIE(QPainter &p, const TkrRelationInstance &rel, const TPointList &P, TAnchorKind pa, TAnchorKind ca,
             const MarkSizes &m, const QColor &brush)
{
    // Parent end: end piece, then crow's foot or bar, then the optional circle.
    const QPoint Q = P.first();
    const QPoint o = Outward(pa);
    const QPoint x = Across(pa);
    const bool many = rel.RelationType() == rtMoreToMore;
    // The stroke aims one pixel behind Q so that Q itself is painted, since a flat-capped segment
    // leaves out its end point. It is solid even where the line is dotted.
    p.drawLine(Q + o * m.L8, Q - o);
    if (many) {
        p.drawLine(Q + o * m.L8, Q - o - x * m.L6);
        p.drawLine(Q + o * m.L8, Q - o + x * m.L6);
    } else {
        Bar(p, Q, pa, m);
    }
    // An identifying relationship gets no circle here, even if it allows nulls.
    if (many || (rel.RelationType() == rtNonIdentifying && !rel.NotNulls())) {
        p.setBrush(brush);
        Circle(p, Q, pa, m);
    }

    // Child end: end piece, circle, bar, crow's foot as the cardinality asks.
    const QPoint C = P.last();
    const QPoint co = Outward(ca);
    const QPoint cx = Across(ca);
    const TkrCardinality card = rel.Cardinality();
    p.drawLine(C + co * (m.L8 + 1), C);
    // Two marks combine per cardinality: zero or more is circle and crow's foot, one or more is
    // bar and crow's foot, zero or one is circle and bar. A constant cardinality gets the end
    // piece alone and relies on its label.
    if (card == cdZeroOrMore || card == cdZeroOrOne) {
        p.setBrush(brush);
        Circle(p, C + co, ca, m);
    }
    if (card == cdOneOrMore || card == cdZeroOrOne)
        Bar(p, C + co, ca, m);
    if (card == cdZeroOrMore || card == cdOneOrMore) {
        p.drawLine(C + co * (m.L8 + 1), C - cx * m.L6);
        p.drawLine(C + co * (m.L8 + 1), C + cx * m.L6);
    }
}

// The label the notation shows for a cardinality; empty for none.
QString CardinalityLabel(const TkrRelationInstance &rel, TkrERDType notation)
{
    // A constant shows its number in either notation. P and Z are for IDEF1X, whose child end is
    // the same dot for each cardinality; IE tells those cases apart by its marks.
    switch (rel.Cardinality()) {
    case cdConst:
        return QString::number(rel.CardinalityConst());
    case cdOneOrMore:
        return notation == etIDEF1X ? u"P"_s : QString();
    case cdZeroOrOne:
        return notation == etIDEF1X ? u"Z"_s : QString();
    default:
        return {};
    }
}

bool ShownIn(TkrShowType t, TkrModelType model)
{
    return model == mtLogical ? t != stPhysical : t != stLogical;
}

} // namespace

void TakeRelationStyle(TkrDrawObject &figure)
{
    const TkrBaseStyle &s = figure.OwnerView()->Model()->BaseStyle();
    figure.SetFont(s.RelationFont);
    figure.SetColors(s.RelationBrush, s.RelationPen, s.RelationBrushL, s.RelationPenL, s.RelationBrushP,
                     s.RelationPenP);
}

void PaintVerbs(QPainter &painter, const TkrFont &font, double zoom, const TPointList &P,
                const QString &verbPtoC, const QString &verbCtoP)
{
    if (P.isEmpty())
        return;
    // With the middle at (100, 50) and a text height of 12, a 40 pixel wide parent verb starts at
    // (80, 38) and a 30 pixel wide child verb at (85, 52).
    const QPoint C = GetPolyLineCenter(P);
    const int h = ZoomTextHeight(font, zoom);
    if (!verbPtoC.isEmpty())
        DrawTextTopLeft(painter, font, zoom, C.x() - ZoomTextWidth(font, zoom, verbPtoC) / 2, C.y() - h,
                        verbPtoC);
    if (!verbCtoP.isEmpty())
        DrawTextTopLeft(painter, font, zoom, C.x() - ZoomTextWidth(font, zoom, verbCtoP) / 2, C.y() + 2,
                        verbCtoP);
}

void WidenForVerbs(TkrLineObject &line, const QString &verbPtoC, const QString &verbCtoP)
{
    if ((verbPtoC.isEmpty() && verbCtoP.isEmpty()) || line.Line().Points().isEmpty())
        return;
    // The wider text, not the one of more characters: a short kanji verb is
    // wider than a longer latin one and would be cut off at the area's edge.
    const double zoom = line.OwnerView()->Zoom();
    const int w =
        std::max(ZoomTextWidth(line.Font(), zoom, verbPtoC), ZoomTextWidth(line.Font(), zoom, verbCtoP));
    // The extra pixel makes up for the halving: a text 41 wide around x 100 is drawn from 80 to
    // 121, and half is 21, so the area reaches from 79 to 121.
    const int half = w / 2 + 1;
    const QPoint C = GetPolyLineCenter(line.Line().Points());
    const TRect r = line.BoundsRect();
    line.SetBoundsRect({std::min(r.Left, C.x() - half), r.Top, std::max(r.Right, C.x() + half), r.Bottom});
}

// --- TkrRelation ---

TkrRelation::TkrRelation(TkrModelView *AOwner, TkrRelationInstance *AInstance, TkrRectObject *PEntity,
                         TkrRectObject *CEntity)
    : TkrLineObject(AOwner, AInstance ? BoxOf(AInstance->ParentEntity(), AOwner) : PEntity,
                    AInstance ? BoxOf(AInstance->ChildEntity(), AOwner) : CEntity)
    , FInstance(AInstance)
{
    // Both boxes must belong to entities and the page to a model; this is checked before the
    // relationship is made, so a refusal leaves none behind.
    if (!FInstance) {
        TkrModelInstance *model = FOwnerView->Instance();
        auto *p = PEntity ? dynamic_cast<TkrEntityInstance *>(PEntity->ModelObject()) : nullptr;
        auto *c = CEntity ? dynamic_cast<TkrEntityInstance *>(CEntity->ModelObject()) : nullptr;
        if (!model || !p || !c)
            RaiseInternalError();
        FInstance = new TkrRelationInstance(model, model->MaxID(), p, c);
    }
    FInstance->AddDrawObject(this);
    SetDefaultStyle();
    // A CalcRect call made inside the base constructor cannot reach this class's override, so the
    // area is worked out again now that the relationship and the font for measuring the verbs are
    // set.
    if (!Line().OrgPoints().isEmpty())
        CalcRect();
    FOwnerView->ChildCreated(this);
}

TkrRelation::~TkrRelation()
{
    // The relationship is not owned but is used here, so it has to outlive its figures.
    FOwnerView->ChildDestroying(this);
    FInstance->RemoveDrawObject(this);
}

void TkrRelation::SetDefaultStyle()
{
    TakeRelationStyle(*this);
}

void TkrRelation::ChangedModelType()
{
    const TkrModelType model = FOwnerView->ModelType();
    const TkrEntityInstance *p = FInstance->ParentEntity();
    const TkrEntityInstance *c = FInstance->ChildEntity();
    // The line needs its own show type and those of both entities to fit the page. A physical-only
    // child, for example, hides it on a logical page.
    bool visible = ShownIn(FInstance->ShowType(), model) && (!p || ShownIn(p->ShowType(), model)) &&
                   (!c || ShownIn(c->ShowType(), model));
    if (gOption.RelShowMode)
        visible = true;
    SetVisible(visible);
}

void TkrRelation::CalcRect()
{
    // The base call comes first because the verbs widen the area it leaves.
    TkrLineObject::CalcRect();
    WidenForVerbs(*this, FInstance ? FInstance->VerbPtoC() : QString(),
                  FInstance ? FInstance->VerbCtoP() : QString());
}

void TkrRelation::Paint(QPainter &painter, int DX, int DY, double Zoom)
{
    if (!FInstance || Line().OrgPoints().isEmpty())
        return;
    const TkrRelationInstance &rel = *FInstance;
    SelectStyle(painter, rel.ShowType());
    painter.setFont(ZoomFont(FFont, Zoom));
    const MarkSizes m(Zoom);
    const int H = int(KrRound(1.2 * ZoomTextHeight(FFont, Zoom)));
    painter.setBrush(Qt::NoBrush);
    QPen pen = painter.pen();
    pen.setCapStyle(Qt::FlatCap); // segments leave out their end point
    pen.setStyle(rel.RelationType() == rtNonIdentifying ? Qt::DotLine : Qt::SolidLine);
    painter.setPen(pen);
    // Starting from the unzoomed points lets the figure be painted at a zoom other than the page's
    // own.
    const TPointList P = ZoomPoints(Line().OrgPoints(), Zoom, -DX, -DY);
    StyledPolyline(painter, QPolygon(P));
    // Back to solid, or the end marks of a non-identifying line would be dotted too.
    pen.setStyle(Qt::SolidLine);
    painter.setPen(pen);

    if (FOwnerView->ShowVerb())
        PaintVerbs(painter, FFont, Zoom, P, rel.VerbPtoC(), rel.VerbCtoP());

    const TAnchorKind pa = Line().ParentAnchor();
    const TAnchorKind ca = Line().ChildAnchor();
    const TkrERDType notation = FOwnerView->ERDType();
    const QColor brush = ColorToQColor(FBrush.Color);
    if (notation == etIDEF1X)
        PaintIDEF1X(painter, rel, P, pa, ca, m, brush);
    else if (notation == etIE)
        PaintIE(painter, rel, P, pa, ca, m, brush);
    else
        return;

    const QString label = FOwnerView->ShowCardinality() ? CardinalityLabel(rel, notation) : QString();
    if (label.isEmpty())
        return;
    const QPoint Q = P.last();
    QPoint at;
    // The label is placed by its top left corner. At zoom 1 with H 18 and Q at (100, 50) it goes
    // to (83, 53) on the left, (103, 28) on top, (108, 53) on the right and (103, 58) at the
    // bottom.
    switch (ca) {
    case akLeft:
        at = {Q.x() - m.L8 - H / 2, Q.y() + m.R};
        break;
    case akTop:
        at = {Q.x() + m.R, Q.y() - m.R - H - 1};
        break;
    case akRight:
        at = {Q.x() + m.L8, Q.y() + m.R};
        break;
    case akBottom:
        at = {Q.x() + m.R, Q.y() + m.L8};
        break;
    }
    DrawTextTopLeft(painter, FFont, Zoom, at.x(), at.y(), label);
}

void TkrRelation::SaveToXML(TkrXmlWriter &w) const
{
    // The element carries the relationship's ID but not its type, verbs or cardinality;
    // LoadFromXML finds the relationship in the model by that ID.
    XmlBeginObject(w, u"RELATION"_s, FInstance->ID());
    WriteFigureColors(w, *this, FInstance->ShowType());
    XmlWriteInt(w, u"PENWIDTH"_s, FPen.Width);
    WriteFontAttrs(QString(), FFont, w);
    WriteStoredLink(w, Line());
    w.writeEndElement();
}

TkrRelation *TkrRelation::LoadFromXML(TkrModelView *AOwner, const TkrXmlElement &Node, int IDSign)
{
    const TkrModelInstance *model = AOwner->Instance();
    const qint64 id = XmlReadInt64(Node, u"ID"_s) * IDSignOf(IDSign);
    auto *rel = model && id != 0 ? model->FindID<TkrRelationInstance>(id) : nullptr;
    // The constructor takes its boxes from the relationship, so both must be on the page by now.
    if (!rel || !BoxOf(rel->ParentEntity(), AOwner) || !BoxOf(rel->ChildEntity(), AOwner)) {
        MissingReference(IDSign);
        return nullptr;
    }
    // Everything required is read before the figure exists.
    const TkrStoredLink stored = ReadStoredLink(Node);
    TkrRelation *f = nullptr;
    {
        TkrFigureReadGuard guard(AOwner);
        f = new TkrRelation(AOwner, rel);
    }
    ReadFigureColors(Node, *f, rel->ShowType());
    ReadFigurePenWidth(Node, *f);
    ReadFontAttrs(QString(), Node, f->FFont);
    // A line of more than six points is routed afresh; fewer keep them and their ends.
    const bool reconnect = stored.Points.size() > 6;
    f->Line().StoreGeometry(stored.ParentAnchor, stored.ChildAnchor, stored.Points, !reconnect);
    // Either way this runs after the font has been read, because the verbs that widen the area are
    // measured with it.
    if (reconnect)
        f->CalcConnect();
    else
        f->CalcRect();
    f->ChangedModelType();
    return f;
}
