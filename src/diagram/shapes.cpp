/*
 * Draws, loads and saves text shapes, free lines and connectors glued to boxes. The painting
 * methods take text positions and arrow heads from the free layout functions, and the line base
 * class leaves the heads to its two derived classes through HeadWings. Shapes draw their IDs from
 * the model's counter, and connectors store the IDs of their boxes, so the boxes must be on the
 * page before a connector is loaded. Visibility follows the show type and the page's model type,
 * and a shape passes a change on to its connectors.
 */
#include "diagram/shapes.h"

#include <QPolygon>

#include <cmath>

#include "common/kroption.h"
#include "common/krpens.h"
#include "common/krutils.h"
#include "common/xmlwriter.h"
#include "diagram/figurexml.h"
#include "diagram/modelview.h"
#include "diagram/textmetrics.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"
#include "model/subtype.h"
#include "model/view.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

// Throws with the element and attribute names in the message, so a caller can go on as if the
// value were there.
[[noreturn]] void RaiseRequired(const TkrXmlElement &e, const QString &name)
{
    throw EkrError(u"要素 \"%1\" の属性 \"%2\" がないか、値が正しくありません。"_s.arg(e.tagName(), name));
}

// A required attribute: missing or not a 32-bit number stops the load.
int ReadRequired(const TkrXmlElement &e, const QString &name)
{
    qint64 v = 0;
    // The number is read as 64 bits and checked before it is narrowed: 4294967295 stops the load
    // instead of turning into -1.
    if (!XmlTryReadInt(e, name, v) || v < INT32_MIN || v > INT32_MAX)
        RaiseRequired(e, name);
    return int(v);
}

// An enumeration stored as one byte; a number out of range keeps its low byte
// like the stored field does.
template <class E> E ReadEnum(const TkrXmlElement &e, const QString &name)
{
    // A missing attribute gives 0, and 257 gives 1.
    return E(std::uint8_t(XmlReadInt(e, name, 0)));
}

// Narrows to the low byte as ReadEnum does, but a missing attribute stops the load instead of
// counting as 0.
template <class E> E ReadRequiredEnum(const TkrXmlElement &e, const QString &name)
{
    return E(std::uint8_t(ReadRequired(e, name)));
}

// The five attributes are all required, and their names must match those WriteBrushPen writes.
void ReadBrushPen(const TkrXmlElement &e, TkrBrush &brush, TkrPen &pen)
{
    brush.Color = TColor(ReadRequired(e, u"BRUSHCOLOR"_s));
    brush.Style = ReadRequired(e, u"BRUSHSTYLE"_s);
    pen.Color = TColor(ReadRequired(e, u"PENCOLOR"_s));
    pen.Style = ReadRequired(e, u"PENSTYLE"_s);
    pen.Width = ReadRequired(e, u"PENWIDTH"_s);
}

void WriteBrushPen(TkrXmlWriter &w, const TkrBrush &brush, const TkrPen &pen)
{
    XmlWriteInt(w, u"BRUSHCOLOR"_s, brush.Color);
    XmlWriteInt(w, u"BRUSHSTYLE"_s, brush.Style);
    XmlWriteInt(w, u"PENCOLOR"_s, pen.Color);
    XmlWriteInt(w, u"PENSTYLE"_s, pen.Style);
    XmlWriteInt(w, u"PENWIDTH"_s, pen.Width);
}

// The "POS" children in document order; other children are skipped.
TPointList ReadPoints(const TkrXmlElement &e)
{
    // An element without "POS" children gives an empty list, while a "POS" lacking a coordinate
    // stops the load.
    TPointList pts;
    XmlForEachChild(e, [&pts](const TkrXmlElement &c) {
        if (c.tagName() == u"POS")
            pts.append(QPoint(ReadRequired(c, u"LEFT"_s), ReadRequired(c, u"TOP"_s)));
    });
    return pts;
}

// A text split at its line breaks (CR LF, LF or CR); a break at the very end
// starts no further line.
QStringList TextLines(const QString &text)
{
    // "a", CR LF, CR LF, "b", LF gives three lines: "a", an empty one and "b". An empty text gives
    // no lines at all.
    QStringList out;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        out.append(text.mid(start, i - start));
        // CR LF is one break; without this step the LF would add an empty line after each such
        // line.
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        out.append(text.mid(start));
    return out;
}

// Copies of the model style's shape brush, pen and font.
void TakeShapeStyle(const TkrModelView *view, TkrBrush &brush, TkrPen &pen, TkrFont &font)
{
    const TkrBaseStyle &s = view->Model()->BaseStyle();
    brush = s.ShapeBrush;
    pen = s.ShapePen;
    font = s.ShapeFont;
}

QRect ToQRect(const TRect &r)
{
    // Width and height are passed because QRect's two-corner constructor counts the lower right
    // corner in and would come out one pixel larger.
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

// A shape ID comes from the counter that also numbers the model's objects, so a page without a
// model cannot give one.
qint64 NextShapeID(TkrModelView *view)
{
    TkrModelInstance *model = view->Instance();
    if (!model)
        RaiseInternalError();
    return model->MaxID();
}

// A box found by the ID a connector stores: an entity, view or subtype box of
// the page showing the model object with that ID, else a shape with that ShapeID.
TkrRectObject *FindConnectBox(TkrModelView *view, qint64 id)
{
    // ShapeConnectBoxID writes 0 for a missing or unsupported box, so 0 must not find anything.
    if (id == 0)
        return nullptr;
    if (TkrModelInstance *model = view->Instance()) {
        // The filter passes over objects of other kinds that carry the same ID. An object found
        // without a box on this page still leaves the search among the shapes to come.
        TkrModelObject *o = model->NotifyList().FindID(id, [](TkrModelObject *p) {
            return dynamic_cast<TkrEntityInstance *>(p) || dynamic_cast<TkrViewInstance *>(p) ||
                   dynamic_cast<TkrSubTypeInstance *>(p);
        });
        if (o)
            if (auto *box = dynamic_cast<TkrRectObject *>(o->FindDrawObject(view)))
                return box;
    }
    return view->FindShapeID(id);
}

void ApplyStoredLine(TkrLineObject *line, const TAnchorKind pa, const TAnchorKind ca, const TPointList &pts)
{
    // The order matters: the area is worked out from the stored points. Show type and font must
    // have been read already, since visibility depends on the show type.
    line->Line().StoreGeometry(pa, ca, pts, true);
    line->CalcRect();
    line->ChangedModelType();
}

} // namespace

// --- Layout and geometry ---

QList<TkrShapeTextLine> ShapeTextLayout(int Count, int W, int HT, int H, TkrAlignVert AlignVert)
{
    // Rectangles are relative to the shape's top left corner, with W and HT its size and H the
    // line height. Lines wholly outside are mostly left out, so each entry carries its index into
    // the text.
    QList<TkrShapeTextLine> out;
    auto down = [&](int from, int to, TRect r) {
        for (int i = from; i <= to; ++i) {
            if (r.Top > HT)
                break;
            out.append({i, r});
            r = {r.Left, r.Top + H, r.Right, r.Bottom + H};
        }
    };
    // Works upwards from the last line given, so the entries come out in falling index order.
    auto up = [&](int from, int to, TRect r) {
        for (int i = from; i >= to; --i) {
            if (r.Bottom < 0)
                break;
            out.append({i, r});
            r = {r.Left, r.Top - H, r.Right, r.Bottom - H};
        }
    };
    if (Count <= 0)
        return out;
    switch (AlignVert) {
    case alvTop:
        // With H 18 the first line spans 1 to 18 and the second 19 to 36.
        down(0, Count - 1, {2, 1, W - 2, H});
        break;
    case alvBottom:
        // The last line sits on the lower edge, so with too much text it is the first lines that
        // drop out.
        up(Count - 1, 0, {2, HT - H, W - 2, HT});
        break;
    default: {
        // An odd count centres its middle line, an even one meets at the middle. With HT 100 and H
        // 20, three lines start at 20, 40 and 60, and four at 10, 30, 50 and 70. A single line has
        // nothing for the upward part to do.
        const bool odd = Count % 2 != 0;
        const int lowTop = odd ? HT / 2 - H / 2 : HT / 2;
        down(Count / 2, Count - 1, {2, lowTop, W, lowTop + H});
        const int highTop = lowTop - H;
        up(Count / 2 - 1, 0, {2, highTop, W, highTop + H});
        break;
    }
    }
    return out;
}

void ShapeLineWings(QPoint T, QPoint B, double Zoom, QPoint &Wing1, QPoint &Wing2)
{
    const double a = LineAngle(T, B);
    const double len = 11 * Zoom;
    // The sine and cosine of whole degrees miss exact halves (11 x sin 30 is
    // 5.4999...): a coarser grid lets those round half to even as they should.
    auto snapRound = [](double v) { return int(KrRound(std::nearbyint(v * 1e9) / 1e9)); };
    auto wing = [&](double deg) {
        const double r = deg * M_PI / 180.0;
        return T + QPoint(snapRound(len * std::cos(r)), snapRound(len * std::sin(r)));
    };
    Wing1 = wing(a - 30);
    Wing2 = wing(a + 30);
}

// Unlike ShapeLineWings this goes by the side of the box, not by the angle of the line. At zoom 1
// a tip at (100, 50) on a left side gets wings at (91, 44) and (91, 56).
void ShapeConnectWings(QPoint T, TAnchorKind Anchor, double Zoom, QPoint &Wing1, QPoint &Wing2)
{
    const int L8 = int(KrRound(8 * Zoom));
    const int L6 = int(KrRound(6 * Zoom));
    switch (Anchor) {
    case akLeft:
        Wing1 = {T.x() - L8 - 1, T.y() - L6};
        Wing2 = {T.x() - L8 - 1, T.y() + L6};
        break;
    case akTop:
        Wing1 = {T.x() - L6, T.y() - L8 - 1};
        Wing2 = {T.x() + L6, T.y() - L8 - 1};
        break;
    case akRight:
        Wing1 = {T.x() + L8 + 1, T.y() - L6};
        Wing2 = {T.x() + L8 + 1, T.y() + L6};
        break;
    case akBottom:
        Wing1 = {T.x() - L6, T.y() + L8 + 1};
        Wing2 = {T.x() + L6, T.y() + L8 + 1};
        break;
    }
}

// The option shows everything. Otherwise the fitting show types are listed one by one, so a value
// outside the enumeration, which ReadEnum can let through, stays hidden on either kind of page.
bool ShapeShownOn(const TkrModelView *View, TkrShowType ShowType)
{
    if (gOption.RelShowMode)
        return true;
    if (View->ModelType() == mtLogical)
        return ShowType == stAll || ShowType == stLogical;
    return ShowType == stAll || ShowType == stPhysical;
}

// The counterpart of FindConnectBox: a shape answers with its own ID, the three kinds of model box
// with their object's ID, and anything else with 0.
qint64 ShapeConnectBoxID(const TkrRectObject *Box)
{
    if (!Box)
        return 0;
    if (auto *s = dynamic_cast<const TkrShape *>(Box))
        return s->ShapeID();
    const TkrModelObject *o = Box->ModelObject();
    if (dynamic_cast<const TkrEntityInstance *>(o) || dynamic_cast<const TkrViewInstance *>(o) ||
        dynamic_cast<const TkrSubTypeInstance *>(o))
        return o->ID();
    return 0;
}

// No box, or a box of another kind, counts as stAll and so never hides a connector.
TkrShowType BoxShowType(const TkrRectObject *Box)
{
    if (auto *s = dynamic_cast<const TkrShape *>(Box))
        return s->ShowType();
    const TkrModelObject *o = Box ? Box->ModelObject() : nullptr;
    if (auto *e = dynamic_cast<const TkrEntityInstance *>(o))
        return e->ShowType();
    if (auto *v = dynamic_cast<const TkrViewInstance *>(o))
        return v->ShowType();
    if (auto *t = dynamic_cast<const TkrSubTypeInstance *>(o))
        return t->ShowType();
    return stAll;
}

// --- TkrShape ---

namespace {
// Called from the base initialiser, so an ID of 0 is refused before the base class is built and
// the page hears of the figure.
TkrModelView *CheckShapeID(TkrModelView *owner, qint64 id)
{
    if (owner && id == 0)
        RaiseInternalError();
    return owner;
}
} // namespace

TkrShape::TkrShape(TkrModelView *AOwner, qint64 AID)
    : TkrRectObject(CheckShapeID(AOwner, AID))
    , FShapeID(AID)
{
    // A shape is kept in the page's shape list and found by its ID, so it leaves the R items
    // before it joins them.
    FOwnerView->RemoveRItem(this);
    FOwnerView->AddShape(this);
    FOwnerView->AddShapeID(FShapeID, this);
    SetWidth(24);
    SetHeight(24);
    SetDefaultStyle();
}

TkrShape::~TkrShape()
{
    // Both entries are undone while FShapeID still holds the number the shape was registered
    // under.
    FOwnerView->RemoveShape(this);
    FOwnerView->RemoveShapeID(FShapeID, this);
}

void TkrShape::SetShapeType(TkrShapeType value)
{
    FShapeType = value;
    Invalidate();
}

void TkrShape::SetShowType(TkrShowType value)
{
    FShowType = value;
    // Goes through ChangedModelType rather than setting the visibility here, so that the glued
    // connectors follow.
    ChangedModelType();
}

void TkrShape::SetDefaultStyle()
{
    TakeShapeStyle(FOwnerView, FBrush, FPen, FFont);
}

void TkrShape::ChangedModelType()
{
    SetVisible(ShapeShownOn(FOwnerView, FShowType));
    // Only the connectors glued to this shape depend on it.
    const QList<TkrLineObject *> &lines = Connects();
    // A connector checks both of its boxes itself, so it may stay hidden when this shape appears.
    // Glued lines of other kinds are passed over.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (auto *c = dynamic_cast<TkrShapeConnect *>(lines[i]))
            c->ChangedModelType();
}

void TkrShape::Paint(QPainter &painter, const TRect &R, double Zoom)
{
    // R gives the size alone; drawing starts at (0, 0), so the painter must already be moved to
    // the shape's corner.
    const int W = R.Width();
    const int HT = R.Height();
    SelectStyle(painter, stAll);
    painter.setFont(ZoomFont(FFont, Zoom));
    const int H = int(KrRound(1.2 * ZoomTextHeight(FFont, Zoom)));
    switch (FShapeType) {
    case stRectangle:
        StyledRectangle(painter, 0, 0, W, HT);
        break;
    case stRoundRect:
        StyledRoundRect(painter, 0, 0, W, HT, 20, 20);
        break;
    case stEllipse:
        StyledEllipse(painter, 0, 0, W, HT);
        break;
    // Any other shape type has no outline and shows its text alone.
    default:
        break;
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(ColorToQColor(FFont.Color));
    int flags = Qt::AlignTop | Qt::TextSingleLine;
    if (FAlignHorz == alhCenter)
        flags |= Qt::AlignHCenter;
    else if (FAlignHorz == alhRight)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    // The text is drawn as typed: an "&" is a character, not a mnemonic mark.
    for (const TkrShapeTextLine &l : ShapeTextLayout(int(FLines.size()), W, HT, H, FAlignVert)) {
        const QRect r = ToQRect(l.Rect);
        // A narrow shape leaves no room between the margins: top aligned with W 4, the rectangle
        // runs from 2 to 2.
        if (r.isEmpty())
            continue;
        // The clip has to end with each line: the next one intersects with the clip in force, and
        // two neighbouring lines have no pixels in common.
        const TkrPainterState state(painter);
        painter.setClipRect(r, Qt::IntersectClip);
        painter.drawText(r, flags, FLines[l.Index]);
    }
}

TkrShape *TkrShape::LoadFromXML(TkrModelView *AOwner, const TkrXmlElement &Node, int IDSign)
{
    qint64 id = XmlReadInt64(Node, u"ID"_s, 0) * IDSignOf(IDSign);
    if (id == 0)
        id = NextShapeID(AOwner);
    // Shapes share the model's ID space, and the model counts only its own
    // objects: a new shape must not take the ID of one read here.
    TkrModelInstance *model = AOwner->Instance();
    // With the counter at 40 and a shape read as 57, the counter moves to 57.
    if (model && id > model->CurrentMaxID())
        model->SetMaxIDCounter(id);
    // The fields below are set directly instead of through the setters, so visibility is worked
    // out once, at the end.
    auto *s = new TkrShape(AOwner, id); // owned by the page
    s->FShapeType = ReadRequiredEnum<TkrShapeType>(Node, u"SHAPETYPE"_s);
    s->FAlignHorz = ReadRequiredEnum<TkrAlignHorz>(Node, u"ALIGN-H"_s);
    s->FAlignVert = ReadRequiredEnum<TkrAlignVert>(Node, u"ALIGN-V"_s);
    s->FShowType = ReadEnum<TkrShowType>(Node, u"SHOWTYPE"_s);
    // The text may be empty but the attribute must be there, which its value alone would not tell.
    if (!Node.hasAttribute(u"VALUE"_s))
        RaiseRequired(Node, u"VALUE"_s);
    s->FLines = TextLines(Node.attribute(u"VALUE"_s));
    const TRect r{ReadRequired(Node, u"LEFT"_s), ReadRequired(Node, u"TOP"_s), ReadRequired(Node, u"RIGHT"_s),
                  ReadRequired(Node, u"BOTTOM"_s)};
    // The stored rectangle is the unzoomed one; FRect is derived from it at the page's zoom.
    s->FOrgRect = r;
    s->FRect = ZoomRect(r, AOwner->Zoom());
    ClampStoredRect(AOwner, s->FOrgRect, s->FRect, IDSign, [s] { return u"図形 (ID: %1)"_s.arg(s->FShapeID); });
    ReadBrushPen(Node, s->FBrush, s->FPen);
    ReadFontAttrs(QString(), Node, s->FFont);
    s->ChangedModelType();
    return s;
}

// The unzoomed rectangle is written, so the page's zoom leaves no trace in the file. Attribute
// names must match those LoadFromXML asks for.
void TkrShape::SaveToXML(TkrXmlWriter &w) const
{
    w.writeStartElement(u"SHAPE"_s);
    XmlWriteInt(w, u"ID"_s, FShapeID);
    XmlWriteInt(w, u"SHAPETYPE"_s, FShapeType);
    XmlWriteInt(w, u"SHOWTYPE"_s, FShowType);
    XmlWriteInt(w, u"ALIGN-H"_s, FAlignHorz);
    XmlWriteInt(w, u"ALIGN-V"_s, FAlignVert);
    w.writeAttribute(u"VALUE"_s, LinesText(FLines));
    XmlWriteInt(w, u"LEFT"_s, FOrgRect.Left);
    XmlWriteInt(w, u"TOP"_s, FOrgRect.Top);
    XmlWriteInt(w, u"RIGHT"_s, FOrgRect.Right);
    XmlWriteInt(w, u"BOTTOM"_s, FOrgRect.Bottom);
    WriteBrushPen(w, FBrush, FPen);
    WriteFontAttrs(QString(), FFont, w);
    w.writeEndElement();
}

// --- TkrShapeLineBase ---

TkrShapeLineBase::TkrShapeLineBase(TkrModelView *AOwner, TkrRectObject *AParentItem,
                                   TkrRectObject *AChildItem)
    : TkrLineObject(AOwner, AParentItem, AChildItem)
{
    // The same exchange as in TkrShape, here for the L items. Style and visibility are left to the
    // derived constructors, because a virtual call from here would not reach their
    // ChangedModelType.
    FOwnerView->RemoveLItem(this);
    FOwnerView->AddShape(this);
}

TkrShapeLineBase::~TkrShapeLineBase()
{
    FOwnerView->RemoveShape(this);
}

void TkrShapeLineBase::SetStartConnectStyle(TkrLineConnectStyle value)
{
    FStartConnectStyle = value;
    // A repaint is enough, because the margin in CalcRect is the same with or without a head.
    Invalidate();
}

void TkrShapeLineBase::SetEndConnectStyle(TkrLineConnectStyle value)
{
    FEndConnectStyle = value;
    Invalidate();
}

void TkrShapeLineBase::SetShowType(TkrShowType value)
{
    FShowType = value;
    ChangedModelType();
}

void TkrShapeLineBase::SetDefaultStyle()
{
    TakeShapeStyle(FOwnerView, FBrush, FPen, FFont);
}

void TkrShapeLineBase::CalcRect()
{
    TkrLineObject::CalcRect();
    // Room for the arrow heads: 6 pixels on each side at zoom 1 and 3 at zoom 0.5, as much as a
    // connector's wings spread sideways.
    const int g = int(std::trunc(double(FOwnerView->Zoom()) * 5)) + 1;
    SetBoundsRect({Left() - g, Top() - g, Right() + g, Bottom() + g});
}

void TkrShapeLineBase::Paint(QPainter &painter, int DX, int DY, double Zoom)
{
    const TPointList &org = Line().OrgPoints();
    if (org.isEmpty())
        return;
    SelectStyle(painter, stAll);
    painter.setFont(ZoomFont(FFont, Zoom));
    painter.setBrush(Qt::NoBrush);
    const TPointList P = ZoomPoints(org, Zoom, -DX, -DY);
    StyledPolyline(painter, QPolygon(P));
    // HeadWings supplies the two wing points, from the line's direction or the box side depending
    // on the class. lcArrow1 is an open head of two strokes, lcArrow2 a filled triangle.
    auto head = [&](TkrLineConnectStyle style, bool start) {
        if (style != lcArrow1 && style != lcArrow2)
            return;
        QPoint w1, w2;
        if (!HeadWings(P, start, Zoom, w1, w2))
            return;
        const QPoint T = start ? P.first() : P.last();
        if (style == lcArrow1) {
            painter.drawLine(T, w1);
            painter.drawLine(T, w2);
        } else {
            // The brush stays set for the second head, which either draws bare lines or sets it
            // again.
            painter.setBrush(painter.pen().color());
            painter.drawPolygon(QPolygon({T, w1, w2}));
        }
    };
    head(FStartConnectStyle, true);
    head(FEndConnectStyle, false);
}

// Show type and head styles may be missing and then count as 0; brush and pen are required. Both
// loaders call this before ApplyStoredLine.
void TkrShapeLineBase::LoadCommon(const TkrXmlElement &Node)
{
    FShowType = ReadEnum<TkrShowType>(Node, u"SHOWTYPE"_s);
    FStartConnectStyle = ReadEnum<TkrLineConnectStyle>(Node, u"S-STYLE"_s);
    FEndConnectStyle = ReadEnum<TkrLineConnectStyle>(Node, u"E-STYLE"_s);
    ReadBrushPen(Node, FBrush, FPen);
    ReadFontAttrs(QString(), Node, FFont);
}

// Kept apart from SavePoints because a connector writes its anchors in between, and attributes
// must go out before the first "POS" child.
void TkrShapeLineBase::SaveStyle(TkrXmlWriter &w) const
{
    WriteBrushPen(w, FBrush, FPen);
}

void TkrShapeLineBase::SavePoints(TkrXmlWriter &w) const
{
    // Attributes first: the font belongs to the element, the points follow.
    WriteFontAttrs(QString(), FFont, w);
    for (const QPoint &p : Line().OrgPoints()) {
        w.writeStartElement(u"POS"_s);
        XmlWriteInt(w, u"LEFT"_s, p.x());
        XmlWriteInt(w, u"TOP"_s, p.y());
        w.writeEndElement();
    }
}

// --- TkrShapeLine ---

TkrShapeLine::TkrShapeLine(TkrModelView *AOwner)
    : TkrShapeLineBase(AOwner, nullptr, nullptr)
{
    // No boxes means no route: a new line has no points until they are stored.
    SetDefaultStyle();
    ChangedModelType();
}

TkrShapeLine::~TkrShapeLine() = default;

void TkrShapeLine::ChangedRect()
{
    // A level or upright line has next to no extent in one direction; below 5 it is set to 6, and
    // both sizes are settled before the base class is told.
    if (Width() < 5)
        SetWidth(6);
    if (Height() < 5)
        SetHeight(6);
    TkrShapeLineBase::ChangedRect();
}

void TkrShapeLine::ChangedModelType()
{
    SetVisible(ShapeShownOn(FOwnerView, FShowType));
}

bool TkrShapeLine::HeadWings(const TPointList &P, bool Start, double Zoom, QPoint &Wing1, QPoint &Wing2) const
{
    // The direction comes from the neighbouring point.
    if (P.size() < 2)
        return false;
    // At the far end the last point is the tip and the one before it gives the direction.
    if (Start)
        ShapeLineWings(P[0], P[1], Zoom, Wing1, Wing2);
    else
        ShapeLineWings(P.last(), P[P.size() - 2], Zoom, Wing1, Wing2);
    return true;
}

TkrShapeLine *TkrShapeLine::LoadFromXML(TkrModelView *AOwner, const TkrXmlElement &Node)
{
    auto *l = new TkrShapeLine(AOwner); // owned by the page
    l->LoadCommon(Node);
    // The element stores no anchors, so the line's present ones are handed back unchanged.
    const TkrConnectLine &line = l->Line();
    ApplyStoredLine(l, line.ParentAnchor(), line.ChildAnchor(), ReadPoints(Node));
    return l;
}

void TkrShapeLine::SaveToXML(TkrXmlWriter &w) const
{
    w.writeStartElement(u"SHAPELINE"_s);
    XmlWriteInt(w, u"SHOWTYPE"_s, FShowType);
    XmlWriteInt(w, u"S-STYLE"_s, FStartConnectStyle);
    XmlWriteInt(w, u"E-STYLE"_s, FEndConnectStyle);
    SaveStyle(w);
    SavePoints(w);
    w.writeEndElement();
}

// --- TkrShapeConnect ---

TkrShapeConnect::TkrShapeConnect(TkrModelView *AOwner, TkrRectObject *AParentItem, TkrRectObject *AChildItem)
    : TkrShapeLineBase(AOwner, AParentItem, AChildItem)
{
    SetDefaultStyle();
    // The route was made before the heads' margin applied.
    if (!Line().OrgPoints().isEmpty())
        CalcRect();
    ChangedModelType();
}

TkrShapeConnect::~TkrShapeConnect() = default;

void TkrShapeConnect::ChangedModelType()
{
    // The connector shows when its own show type and those of both boxes fit the page, so one
    // hidden box is enough to hide it.
    SetVisible(ShapeShownOn(FOwnerView, FShowType) && ShapeShownOn(FOwnerView, BoxShowType(ParentItem())) &&
               ShapeShownOn(FOwnerView, BoxShowType(ChildItem())));
}

bool TkrShapeConnect::HeadWings(const TPointList &P, bool Start, double Zoom, QPoint &Wing1,
                                QPoint &Wing2) const
{
    if (P.isEmpty())
        return false;
    // The anchors are the sides of the boxes the ends are glued to, so a single point is enough
    // here.
    if (Start)
        ShapeConnectWings(P.first(), Line().ParentAnchor(), Zoom, Wing1, Wing2);
    else
        ShapeConnectWings(P.last(), Line().ChildAnchor(), Zoom, Wing1, Wing2);
    return true;
}

TkrShapeConnect *TkrShapeConnect::LoadFromXML(TkrModelView *AOwner, const TkrXmlElement &Node, int IDSign)
{
    const int sign = IDSignOf(IDSign);
    TkrRectObject *parent = FindConnectBox(AOwner, XmlReadInt64(Node, u"P-ENTITY"_s, 0) * sign);
    TkrRectObject *child = FindConnectBox(AOwner, XmlReadInt64(Node, u"C-ENTITY"_s, 0) * sign);
    if (!parent || !child) {
        // A pasted connector whose boxes were not copied goes with them.
        if (IDSign > 0)
            RaiseInternalError();
        return nullptr;
    }
    // No route on creation: the stored one follows, and routing first would
    // move the ends of the connectors read before on the same sides.
    TkrModelInstance *model = AOwner->Instance();
    // The destructor ends the update on each way out, also when a missing attribute throws. On
    // success the stored line is already applied by then.
    struct UpdateGuard
    {
        TkrModelInstance *m;
        ~UpdateGuard()
        {
            if (m)
                m->EndUpdate();
        }
    } guard{model};
    if (model)
        model->BeginUpdate();
    auto *c = new TkrShapeConnect(AOwner, parent, child); // owned by the page
    c->LoadCommon(Node);
    const auto pa = ReadRequiredEnum<TAnchorKind>(Node, u"P-ANCHOR"_s);
    const auto ca = ReadRequiredEnum<TAnchorKind>(Node, u"C-ANCHOR"_s);
    ApplyStoredLine(c, pa, ca, ReadPoints(Node));
    return c;
}

void TkrShapeConnect::SaveToXML(TkrXmlWriter &w) const
{
    w.writeStartElement(u"SHAPECONNECT"_s);
    XmlWriteInt(w, u"SHOWTYPE"_s, FShowType);
    // The IDs are asked from the boxes at saving time, so a renumbered shape is written with its
    // new number.
    XmlWriteInt(w, u"P-ENTITY"_s, ShapeConnectBoxID(ParentItem()));
    XmlWriteInt(w, u"C-ENTITY"_s, ShapeConnectBoxID(ChildItem()));
    XmlWriteInt(w, u"S-STYLE"_s, FStartConnectStyle);
    XmlWriteInt(w, u"E-STYLE"_s, FEndConnectStyle);
    SaveStyle(w);
    XmlWriteInt(w, u"P-ANCHOR"_s, Line().ParentAnchor());
    XmlWriteInt(w, u"C-ANCHOR"_s, Line().ChildAnchor());
    SavePoints(w);
    w.writeEndElement();
}

// The page's entry is removed under the old number and added under the new one, so the ID must
// change between the two calls. The new ID should be free and not 0, which stands for no box.
// Connectors hold the box itself and stay attached.
void TkrShape::RenumberShapeID(qint64 id)
{
    FOwnerView->RemoveShapeID(FShapeID, this);
    FShapeID = id;
    FOwnerView->AddShapeID(FShapeID, this);
}
