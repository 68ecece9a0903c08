#include "diagram/entitybox.h"

#include <QHash>
#include <QPainterPath>

#include <algorithm>
#include <limits>

#include "common/krenv.h"
#include "common/kroption.h"
#include "common/krutils.h"
#include "common/xmlwriter.h"
#include "diagram/connectline.h"
#include "diagram/figurexml.h"
#include "diagram/modelview.h"
#include "diagram/textmetrics.h"
#include "model/attribute.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

constexpr TColor clHighlight = static_cast<TColor>(0xFF00000Du);
constexpr TColor clHighlightText = static_cast<TColor>(0xFF00000Eu);
constexpr TColor clBtnShadow = static_cast<TColor>(0xFF000010u);

int Round(double v)
{
    return int(KrRound(v));
}

// The row height: the text height of the title font, plus a fifth.
int RowHeight(const TkrFont &titleFont, double zoom)
{
    return Round(ZoomTextHeight(titleFont, zoom) * 1.2);
}

int TextWidth(const TkrFont &font, const QString &text)
{
    return ZoomTextWidth(font, 1.0, text);
}

bool IsLogical(const TkrModelView *view)
{
    return view->ModelType() == mtLogical;
}

// Logical-only and physical-only rows are hidden in the other model unless
// the option shows them in both.
bool RowShown(const TkrModelView *view, TkrShowType columnType)
{
    if (gOption.RelShowMode)
        return true;
    if (IsLogical(view))
        return columnType != stPhysical;
    return columnType != stLogical;
}

bool ShownInModel(const TkrModelView *view, TkrShowType showType)
{
    if (gOption.RelShowMode || showType == stAll)
        return true;
    return IsLogical(view) ? showType == stLogical : showType == stPhysical;
}

bool IsFKRow(const TkrAttribute *a)
{
    return a->FKItems().Count() > 0;
}

QString RowText(const TkrModelView *view, const TkrAttribute *a)
{
    const QString &name = IsLogical(view) ? a->Name() : a->ColumnName();
    return IsFKRow(a) ? name + u" (FK)"_s : name;
}

bool DrawnAtDefine(TkrShowLevel level)
{
    return level == slDefine || level == slDataType || level == slKey_FK;
}

// The same box measured anew: shadow, then grid (a size that is an exact
// multiple of the step still gains a whole step), then applied in model units
// so that no zoom rounding creeps into the stored rectangle.
void ApplyMeasuredSize(TkrDrawObject &box, int w, int h)
{
    TkrModelView *view = box.OwnerView();
    if (view->ShowShadow()) {
        const int s = Round(double(view->Zoom()) * 4);
        w += s;
        h += s;
    }
    int left = box.OrgLeft();
    int top = box.OrgTop();
    if (view->AjustGrid()) {
        const int gx = view->GridSizeX();
        const int gy = view->GridSizeY();
        left = Round(double(left) / gx) * gx;
        top = Round(double(top) / gy) * gy;
        w = (w / gx + 1) * gx;
        h = (h / gy + 1) * gy;
    }
    const TRect before = box.OrgRect();
    box.SetOrgRect({left, top, left + w, top + h});
    // A size made for changed content is no step of the user's, and the
    // steps before it would put back a box too small for what it now shows:
    // the page's undo goes, as after a load. A fit the user asks for runs
    // in an undo group of its own and stays undoable.
    if (!view->InUpdate() && !(box.OrgRect() == before))
        view->ClearUndo();
}

// A box's zoomed horizontal extent, the test every row hit test starts with.
bool OutsideHorizontally(const TkrDrawObject &box, int X)
{
    return X < box.Left() || X > box.Right();
}

bool RowHit(int Y, int y, int LH, double zoom)
{
    return Y >= y * zoom && Y < (y + LH) * zoom;
}

// A row's rectangle in window coordinates: from 2 units above the row.
TRect RowRect(const TkrDrawObject &box, int y, int LH, double zoom)
{
    const TkrModelView *view = box.OwnerView();
    const int top = Round((y - 2) * zoom);
    return Bounds(box.Left() - view->ViewLeft(), top - view->ViewTop(), box.Width(), Round((LH + 2) * zoom));
}

TRect TitleRect(const TkrDrawObject &box, int LH, double zoom)
{
    const TkrModelView *view = box.OwnerView();
    const int top = box.OrgTop() + (view->ShowLevel() == slEntity ? LH / 2 : LH / 10);
    return Bounds(box.Left() - view->ViewLeft(), Round(top * zoom) - view->ViewTop(), box.Width(),
                  Round(LH * zoom));
}

// The measures every box paint starts with.
struct BoxMeasures
{
    int LH, Rc, S, T, X0, W, H;
    int BoxRight() const { return W - S; }
    int BoxBottom() const { return H - S; }
};

BoxMeasures Measure(const TkrDrawObject &box, const TRect &R, double Z)
{
    const TkrModelView *view = box.OwnerView();
    BoxMeasures m{};
    m.LH = RowHeight(box.Font(), Z);
    m.Rc = Round(Z * 20);
    m.S = view->ShowShadow() ? Round(Z * 4) : 0;
    m.T = view->ShowLevel() == slEntity ? 0 : m.LH;
    m.X0 = m.LH / 2;
    m.W = R.Width();
    m.H = R.Height();
    return m;
}

QPainterPath RoundedPath(const QRect &r, int Rc)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(r), Rc / 2.0, Rc / 2.0);
    return path;
}

// The shadow darkens what lies beneath to half, or is filled with the
// system's shadow colour.
void PaintShadow(QPainter &p, const BoxMeasures &m, bool rounded, bool fill)
{
    if (m.S <= 0)
        return;
    const QRect r(QPoint(m.S, m.T + m.S), QPoint(m.W - 1, m.H - 1));
    if (r.isEmpty())
        return;
    // On the opaque page, black at alpha 127 over it darkens each channel to
    // 128/255 exactly as multiplying by grey 128 would, on Qt's fast blend path.
    const QColor color = fill ? ColorToQColor(clBtnShadow) : QColor(0, 0, 0, 127);
    if (rounded) {
        // The rounded shape filled directly: a clip path would cost far more.
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(RoundedPath(r, m.Rc));
        p.restore();
    } else {
        p.fillRect(r, color);
    }
}

// The outline rectangle of the box (0, T, W - S, H - S), right and bottom
// excluded as a filled area is.
QRect BoxRect(const BoxMeasures &m)
{
    return QRect(QPoint(0, m.T), QPoint(m.BoxRight() - 1, m.BoxBottom() - 1));
}

// Everything after the box is cut at its right and bottom edges (and its
// rounded bottom corners); the title band above the box stays visible.
void ClipToContent(QPainter &p, const BoxMeasures &m, bool rounded)
{
    if (rounded)
        p.setClipPath(RoundedPath(QRect(0, -m.Rc, m.BoxRight(), m.BoxBottom() + m.Rc), m.Rc),
                      Qt::IntersectClip);
    else
        p.setClipRect(QRect(0, 0, m.BoxRight(), m.BoxBottom()), Qt::IntersectClip);
}

// Fills the band of a selected row.
void HighlightRow(QPainter &p, const BoxMeasures &m, int top)
{
    p.fillRect(QRect(QPoint(2, top), QPoint(m.BoxRight() - 3, top + m.LH - 1)), ColorToQColor(clHighlight));
}

// The title band; answers its top.
int PaintTitle(QPainter &p, const TkrDrawObject &box, const BoxMeasures &m, const QString &title,
               TColor color, qint64 dbMappingID, bool selected)
{
    const TkrModelView *view = box.OwnerView();
    const bool entityLevel = view->ShowLevel() == slEntity;
    const int top = entityLevel ? m.LH / 2 : m.LH / 10;
    const int left = entityLevel ? 0 : m.X0;
    if (selected)
        HighlightRow(p, m, top);
    // In a multi-database model the title sits on its database's colour.
    p.setBackgroundMode(Qt::TransparentMode);
    try {
        const TkrModelInstance *root = view->Instance();
        if (root && root->DBOption.DBMulti) {
            if (const TkrDBMapping *map = root->DBMappings().FindName(root->GetDBMapNm(dbMappingID))) {
                p.setBackground(QBrush(ColorToQColor(map->BackColor())));
                p.setBackgroundMode(Qt::OpaqueMode);
            }
        }
    } catch (...) {
        // Drawn transparently.
    }
    p.setPen(ColorToQColor(color));
    const QRect band(QPoint(left, top), QPoint(m.BoxRight() - 1, top + m.LH - 1));
    const int flags = Qt::TextSingleLine | Qt::AlignTop | (entityLevel ? Qt::AlignHCenter : Qt::AlignLeft);
    p.drawText(band, flags, title);
    p.setBackgroundMode(Qt::TransparentMode);
    return top;
}

void PaintText(QPainter &p, const QFontMetrics &fm, int x, int y, const QString &text)
{
    p.drawText(QPoint(x, y + fm.ascent()), text);
}

// The colours the element stores: those of the set the show type selects.
void WriteBoxColors(TkrXmlWriter &w, const TkrDrawObject &box, TkrShowType st)
{
    const TkrBrush &b = st == stLogical ? box.BrushL() : st == stPhysical ? box.BrushP() : box.Brush();
    const TkrPen &pen = st == stLogical ? box.PenL() : st == stPhysical ? box.PenP() : box.Pen();
    XmlWriteInt(w, u"BRUSHCOLOR"_s, b.Color);
    XmlWriteInt(w, u"PENCOLOR"_s, pen.Color);
}

// Files before version 3 kept one colour set for every show type.
void ReadBoxColors(const TkrXmlElement &e, TkrDrawObject &box, TkrShowType st)
{
    const TColor brush = TColor(XmlReadInt(e, u"BRUSHCOLOR"_s, 0));
    const TColor pen = TColor(XmlReadInt(e, u"PENCOLOR"_s, 0));
    if (gDocVersion < 3.0)
        st = stAll;
    TkrBrush b = st == stLogical ? box.BrushL() : st == stPhysical ? box.BrushP() : box.Brush();
    TkrPen p = st == stLogical ? box.PenL() : st == stPhysical ? box.PenP() : box.Pen();
    b.Color = brush;
    p.Color = pen;
    if (st == stLogical) {
        box.SetBrushL(b);
        box.SetPenL(p);
    } else if (st == stPhysical) {
        box.SetBrushP(b);
        box.SetPenP(p);
    } else {
        box.SetBrush(b);
        box.SetPen(p);
    }
}

TRect ReadOrgRect(const TkrXmlElement &e)
{
    return {XmlReadInt(e, u"LEFT"_s), XmlReadInt(e, u"TOP"_s), XmlReadInt(e, u"RIGHT"_s),
            XmlReadInt(e, u"BOTTOM"_s)};
}

// Opens the element with what entity and view boxes store alike: ID,
// rectangle, the colours of the show type's set, title and row fonts.
void WriteBoxElement(TkrXmlWriter &w, const QString &name, qint64 id, const TkrDrawObject &box,
                     TkrShowType st)
{
    XmlBeginObject(w, name, id);
    const TRect &r = box.OrgRect();
    XmlWriteInt(w, u"LEFT"_s, r.Left);
    XmlWriteInt(w, u"TOP"_s, r.Top);
    XmlWriteInt(w, u"RIGHT"_s, r.Right);
    XmlWriteInt(w, u"BOTTOM"_s, r.Bottom);
    WriteBoxColors(w, box, st);
    WriteFontAttrs(u"NAME"_s, box.Font(), w);
    WriteFontAttrs(u"ATTR"_s, box.AttrFont(), w);
}

// The stored rectangle is taken as it stands (no snapping; the caller moves
// one outside the page into it), then colours and the title and row fonts.
void ReadBoxElement(const TkrXmlElement &e, TkrDrawObject &box, TkrShowType st, TRect &orgRect, TRect &rect,
                    TkrFont &font, TkrFont &attrFont)
{
    orgRect = ReadOrgRect(e);
    rect = ZoomRect(orgRect, box.OwnerView()->Zoom());
    ReadBoxColors(e, box, st);
    ReadFontAttrs(u"NAME"_s, e, font);
    ReadFontAttrs(u"ATTR"_s, e, attrFont);
}

// The object a new box shows: the one given, else a new one in the model.
template <class T> T *ShownOrNew(TkrModelView *view, T *instance)
{
    if (instance)
        return instance;
    TkrModelInstance *root = view->Instance();
    if (!root)
        RaiseInternalError();
    return new T(root, root->MaxID());
}

template <class T> T *FindInstance(const TkrModelView *view, const TkrXmlElement &e, int IDSign)
{
    const TkrModelInstance *root = view->Instance();
    const qint64 id = XmlReadInt64(e, u"ID"_s) * IDSignOf(IDSign);
    T *instance = root ? root->FindID<T>(id) : nullptr;
    if (!instance)
        RaiseInternalError();
    return instance;
}

void SetStyleColors(TkrDrawObject &box, TColor b, TColor p, TColor bL, TColor pL, TColor bP, TColor pP)
{
    auto brush = [](TkrBrush v, TColor c) {
        v.Color = c;
        return v;
    };
    auto pen = [](TkrPen v, TColor c) {
        v.Color = c;
        return v;
    };
    box.SetBrush(brush(box.Brush(), b));
    box.SetPen(pen(box.Pen(), p));
    box.SetBrushL(brush(box.BrushL(), bL));
    box.SetPenL(pen(box.PenL(), pL));
    box.SetBrushP(brush(box.BrushP(), bP));
    box.SetPenP(pen(box.PenP(), pP));
}

// Shape lines and connectors follow the visibility of the boxes they join.
void ShapeLinksChangedModelType(TkrModelView *view)
{
    const QList<TkrDrawObject *> &shapes = view->Shapes();
    for (qsizetype i = shapes.size() - 1; i >= 0; --i)
        if (dynamic_cast<TkrLineObject *>(shapes[i]))
            shapes[i]->ChangedModelType();
}

} // namespace

// --- TkrEntity ---

TkrEntity::TkrEntity(TkrModelView *AOwner, TkrEntityInstance *AInstance, bool measure)
    : TkrRectObject(AOwner)
    , FInstance(AInstance)
{
    FInstance = ShownOrNew(AOwner, FInstance);
    FOwnerView->Entities().Add(this);
    FInstance->AddDrawObject(this);
    SetDefaultStyle();
    if (measure)
        CalcSize();
    FOwnerView->ChildCreated(this);
}

TkrEntity::~TkrEntity()
{
    FOwnerView->ChildDestroying(this);
    FInstance->RemoveDrawObject(this);
    FOwnerView->Entities().Remove(this);
}

QString TkrEntity::Name() const
{
    return FInstance->Name();
}

void TkrEntity::SetDefaultStyle()
{
    const TkrBaseStyle &s = FOwnerView->Model()->BaseStyle();
    SetStyleColors(*this, s.EntityBrush, s.EntityPen, s.EntityBrushL, s.EntityPenL, s.EntityBrushP,
                   s.EntityPenP);
    SetFont(s.EntityNameFont);
    SetAttrFont(s.EntityAttrFont);
    SetFKFont(s.EntityFKFont);
    Invalidate();
}

void TkrEntity::ChangedModelType()
{
    SetVisible(ShownInModel(FOwnerView, FInstance->ShowType()));
    ShapeLinksChangedModelType(FOwnerView);
}

// Walks the rows below the title as they are drawn: the key rows (or the one
// empty row standing for them), the separator, then the other rows. row(i,
// attribute, y, key) answers true to stop the walk. Rows below the separator
// lose a unit or two at zooms whose text rounds smaller; correctionZoom 0
// walks without that correction.
template <class Row, class Sep>
static void WalkEntityRows(const TkrModelView *view, const TkrEntityInstance *e, int y, int LH,
                           double correctionZoom, Row row, Sep separator)
{
    const TkrShowLevel level = view->ShowLevel();
    const TkrAttributeList &attrs = e->Attributes();
    const TkrIndex *key = e->PrimaryKey();
    const TkrShowType own = IsLogical(view) ? stLogical : stPhysical;
    if (key && key->Columns().Count() > 0) {
        bool drawnOwn = false;
        for (qsizetype i = 0; i < attrs.Count(); ++i) {
            const TkrAttribute *a = attrs[i];
            if (!a->IsPrimaryKey() || !RowShown(view, a->ColumnType()))
                continue;
            if (row(int(i), a, y, true))
                return;
            y += LH;
            if (a->ColumnType() == stAll || a->ColumnType() == own)
                drawnOwn = true;
        }
        if (!gOption.RelShowMode && !drawnOwn)
            y += LH;
    } else {
        y += LH;
    }
    if (level == slKey)
        return;
    y += LH / 10;
    separator(y);
    y += LH / 5;
    const double z = correctionZoom;
    const int correction = z >= 0.3 && z != 0.5 && z != 1.0 ? (z > 2.0 ? 2 : 1) : 0;
    for (qsizetype i = 0; i < attrs.Count(); ++i) {
        const TkrAttribute *a = attrs[i];
        if (a->IsPrimaryKey() || !RowShown(view, a->ColumnType()))
            continue;
        if (level == slKey_FK && !IsFKRow(a))
            continue;
        if (row(int(i), a, y, false))
            return;
        y += LH - correction;
    }
}

void TkrEntity::CalcSize()
{
    const TkrShowLevel level = FOwnerView->ShowLevel();
    const int LH = RowHeight(FFont, 1.0);
    const int M = level == slDataType ? TextWidth(FFont, u"* "_s) : 0;
    const QString title = IsLogical(FOwnerView) ? FInstance->Name() : FInstance->PhysicalName();
    int w = std::max(TextWidth(FFont, QString(16, u'0')), TextWidth(FFont, title + u"00"_s));
    int h = 2 * LH;
    const TkrAttributeList &attrs = FInstance->Attributes();
    const TkrIndex *key = FInstance->PrimaryKey();
    const qsizetype keyCount = key ? key->Columns().Count() : 0;
    auto rowWidth = [&](const TkrAttribute *a) {
        return TextWidth(IsFKRow(a) ? FFKFont : FAttrFont, RowText(FOwnerView, a) + u"00"_s) + M;
    };
    if (level == slKey) {
        h = LH * int(std::max<qsizetype>(keyCount + 2, 3));
        for (qsizetype i = 0; i < keyCount; ++i)
            w = std::max(w, rowWidth(key->Columns()[i]));
    } else if (DrawnAtDefine(level)) {
        const qsizetype n = attrs.Count() + (keyCount > 0 ? 2 : 3);
        h = LH * int(std::max<qsizetype>(n, 5));
        qsizetype fkCount = 0;
        for (const TkrAttribute *a : attrs) {
            w = std::max(w, rowWidth(a));
            if (IsFKRow(a))
                ++fkCount;
        }
        if (level == slKey_FK)
            h = LH * int(keyCount > 0 ? std::max<qsizetype>(5, keyCount + fkCount + 2)
                                      : std::max<qsizetype>(5, fkCount + 3));
        if (level == slDataType) {
            int typeWidth = 0;
            for (const TkrAttribute *a : attrs)
                typeWidth = std::max(typeWidth, TextWidth(IsFKRow(a) ? FFKFont : FAttrFont, a->GetStrType()));
            w += typeWidth;
        }
    }
    ApplyMeasuredSize(*this, w, h);
}

void TkrEntity::Paint(QPainter &p, const TRect &R, double Z)
{
    const TkrModelView *view = FOwnerView;
    const TkrShowLevel level = view->ShowLevel();
    const TkrBaseStyle &style = view->Model()->BaseStyle();
    const TkrShowType st = FInstance->ShowType();
    const bool dependent = FInstance->Dependent();
    const BoxMeasures m = Measure(*this, R, Z);
    const int M = level == slDataType ? ZoomTextWidth(FFont, Z, u"* "_s) : 0;

    PaintShadow(p, m, dependent, gOption.FillShadow);

    SelectStyle(p, st);
    const QPen boxPen = p.pen();
    if (dependent)
        p.drawRoundedRect(BoxRect(m), m.Rc / 2.0, m.Rc / 2.0);
    else
        p.drawRect(BoxRect(m));
    ClipToContent(p, m, dependent);

    const bool current = view->SelectItem() == this;
    const bool titleSelected = current && view->IsAttrSelected(-1);
    TColor titleColor = titleSelected ? clHighlightText : FFont.Color;
    if (st == stLogical)
        titleColor = style.EntityPenL;
    else if (st == stPhysical)
        titleColor = style.EntityPenP;
    p.setFont(ZoomFont(FFont, Z));
    const QString title = IsLogical(view) ? FInstance->Name() : FInstance->PhysicalName();
    const int bandTop = PaintTitle(p, *this, m, title, titleColor, FInstance->DBMappingID(), titleSelected);
    if (level == slEntity)
        return;

    const QFont attrFont = ZoomFont(FAttrFont, Z);
    const QFont fkFont = ZoomFont(FFKFont, Z);
    const QFontMetrics &attrMetrics = ZoomFontMetrics(FAttrFont, Z);
    const QFontMetrics &fkMetrics = ZoomFontMetrics(FFKFont, Z);
    const TkrAttributeList &attrs = FInstance->Attributes();

    // The data-type column starts after the widest row text.
    int C = 0;
    if (level == slDataType) {
        for (const TkrAttribute *a : attrs)
            if (RowShown(view, a->ColumnType()))
                C = std::max(
                    C, (IsFKRow(a) ? fkMetrics : attrMetrics).horizontalAdvance(RowText(view, a) + u' '));
    }

    // Where each row stands at full size, zoomed: the box is its full size
    // zoomed, so a row drawn below that place (a text rounding taller than
    // its share of the box) would be cut off at the bottom.
    const int LH1 = RowHeight(FFont, 1.0);
    QHash<int, int> placed;
    int placedSeparator = std::numeric_limits<int>::max();
    WalkEntityRows(
        view, FInstance, LH1 / 10 + LH1 + (level == slKey ? LH1 / 2 : LH1 / 5), LH1, 0.0,
        [&](int index, const TkrAttribute *, int y, bool) {
            placed.insert(index, Round(y * Z));
            return false;
        },
        [&](int y) { placedSeparator = Round(y * Z); });

    const int start = bandTop + m.LH + (level == slKey ? m.LH / 2 : m.LH / 5);
    auto row = [&](int index, const TkrAttribute *a, int y, bool key) {
        y = std::min(y, placed.value(index, y));
        const bool fk = IsFKRow(a);
        p.setFont(fk ? fkFont : attrFont);
        const QFontMetrics &fm = fk ? fkMetrics : attrMetrics;
        TColor color = fk ? FFKFont.Color : FAttrFont.Color;
        if (st == stLogical || a->ColumnType() == stLogical)
            color = style.EntityPenL;
        if (st == stPhysical || a->ColumnType() == stPhysical)
            color = style.EntityPenP;
        if (current && view->IsAttrSelected(index)) {
            HighlightRow(p, m, y);
            color = clHighlightText;
        }
        p.setPen(ColorToQColor(color));
        PaintText(p, fm, m.X0 + M, y, RowText(view, a));
        if (level == slDataType) {
            if (key || a->NotNull())
                PaintText(p, fm, m.X0, y, u"*"_s);
            PaintText(p, fm, m.X0 + M + C, y, a->GetStrType());
        }
        return false;
    };
    auto separator = [&](int y) {
        y = std::min(y, placedSeparator);
        p.setPen(boxPen);
        p.drawLine(0, y, m.BoxRight() - 1, y);
    };
    WalkEntityRows(view, FInstance, start, m.LH, Z, row, separator);
}

int TkrEntity::HitTestAttr(int X, int Y) const
{
    const TkrShowLevel level = FOwnerView->ShowLevel();
    if (level == slEntity || OutsideHorizontally(*this, X))
        return -1;
    const int LH = RowHeight(FFont, 1.0);
    const double zoom = FOwnerView->Zoom();
    const int start = OrgTop() + LH / 10 + LH + (level == slKey ? LH / 2 : LH / 5);
    int found = -1;
    WalkEntityRows(
        FOwnerView, FInstance, start, LH, 0.0,
        [&](int index, const TkrAttribute *, int y, bool) {
            if (!RowHit(Y, y, LH, zoom))
                return false;
            found = index;
            return true;
        },
        [](int) {});
    return found;
}

TRect TkrEntity::GetAttrRect(int Index) const
{
    const int LH = RowHeight(FFont, 1.0);
    const double zoom = FOwnerView->Zoom();
    if (Index < 0)
        return TitleRect(*this, LH, zoom);
    const TkrShowLevel level = FOwnerView->ShowLevel();
    if (level == slEntity)
        return {};
    const int start = OrgTop() + LH / 10 + LH + (level == slKey ? LH / 2 : LH / 5);
    TRect result;
    WalkEntityRows(
        FOwnerView, FInstance, start, LH, 0.0,
        [&](int index, const TkrAttribute *, int y, bool) {
            if (index != Index)
                return false;
            result = RowRect(*this, y, LH, zoom);
            return true;
        },
        [](int) {});
    return result;
}

TkrEntity *TkrEntity::LoadFromXML(TkrModelView *AOwner, const TkrXmlElement &Node, int IDSign)
{
    auto *box = new TkrEntity(AOwner, FindInstance<TkrEntityInstance>(AOwner, Node, IDSign), false);
    ReadBoxElement(Node, *box, box->FInstance->ShowType(), box->FOrgRect, box->FRect, box->FFont,
                   box->FAttrFont);
    ClampStoredRect(AOwner, box->FOrgRect, box->FRect, IDSign,
                    [box] { return u"エンティティ「%1」"_s.arg(box->FInstance->Name()); });
    ReadFontAttrs(u"FK"_s, Node, box->FFKFont);
    box->ChangedModelType();
    return box;
}

void TkrEntity::SaveToXML(TkrXmlWriter &w) const
{
    WriteBoxElement(w, u"ENTITY"_s, FInstance->ID(), *this, FInstance->ShowType());
    WriteFontAttrs(u"FK"_s, FFKFont, w);
    w.writeEndElement();
}

// --- TkrView ---

TkrView::TkrView(TkrModelView *AOwner, TkrViewInstance *AInstance, bool measure)
    : TkrRectObject(AOwner)
    , FInstance(AInstance)
{
    FInstance = ShownOrNew(AOwner, FInstance);
    FOwnerView->Views().Add(this);
    FInstance->AddDrawObject(this);
    SetDefaultStyle();
    if (measure)
        CalcSize();
    FOwnerView->ChildCreated(this);
}

TkrView::~TkrView()
{
    FOwnerView->ChildDestroying(this);
    FInstance->RemoveDrawObject(this);
    FOwnerView->Views().Remove(this);
}

QString TkrView::Name() const
{
    return FInstance->Name();
}

void TkrView::SetDefaultStyle()
{
    const TkrBaseStyle &s = FOwnerView->Model()->BaseStyle();
    SetStyleColors(*this, s.ViewBrush, s.ViewPen, s.ViewBrushL, s.ViewPenL, s.ViewBrushP, s.ViewPenP);
    // View outlines are dotted.
    for (auto [get, set] : {std::pair{&TkrDrawObject::Pen, &TkrDrawObject::SetPen},
                            std::pair{&TkrDrawObject::PenL, &TkrDrawObject::SetPenL},
                            std::pair{&TkrDrawObject::PenP, &TkrDrawObject::SetPenP}}) {
        TkrPen pen = (this->*get)();
        pen.Style = psDot;
        (this->*set)(pen);
    }
    SetFont(s.ViewNameFont);
    SetAttrFont(s.ViewAttrFont);
    Invalidate();
}

void TkrView::ChangedModelType()
{
    SetVisible(ShownInModel(FOwnerView, FInstance->ShowType()));
    ShapeLinksChangedModelType(FOwnerView);
}

void TkrView::CalcSize()
{
    const int LH = RowHeight(FFont, 1.0);
    const QString title = IsLogical(FOwnerView) ? FInstance->Name() : FInstance->PhysicalName();
    int w = std::max(TextWidth(FFont, QString(16, u'0')), TextWidth(FFont, title + u"00"_s));
    int h = 2 * LH;
    if (DrawnAtDefine(FOwnerView->ShowLevel())) {
        const TkrViewColumnList &cols = FInstance->Columns();
        h = LH * int(std::max<qsizetype>(5, cols.Count() + 2));
        // As wide as what is drawn: names in the logical model, aliases in
        // the physical one.
        const bool logical = IsLogical(FOwnerView);
        for (qsizetype i = 0; i < cols.Count(); ++i)
            w = std::max(w, TextWidth(FFont, (logical ? cols.GetName(i) : cols.GetAlias(i)) + u"00"_s));
    }
    ApplyMeasuredSize(*this, w, h);
}

void TkrView::Paint(QPainter &p, const TRect &R, double Z)
{
    const TkrModelView *view = FOwnerView;
    const BoxMeasures m = Measure(*this, R, Z);
    PaintShadow(p, m, true, false);

    // Filled with the outline in the brush colour, then outlined in the pen's
    // own colour and (dotted) style over it.
    SelectStyle(p, FInstance->ShowType());
    QPen pen = p.pen();
    const QColor penColor = pen.color();
    pen.setColor(p.brush().color());
    p.setPen(pen);
    p.drawRoundedRect(BoxRect(m), m.Rc / 2.0, m.Rc / 2.0);
    pen.setColor(penColor);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(BoxRect(m), m.Rc / 2.0, m.Rc / 2.0);
    ClipToContent(p, m, true);

    const bool current = view->SelectItem() == this;
    const bool titleSelected = current && view->IsAttrSelected(-1);
    p.setFont(ZoomFont(FFont, Z));
    const QString title = IsLogical(view) ? FInstance->Name() : FInstance->PhysicalName();
    const int bandTop = PaintTitle(p, *this, m, title, titleSelected ? clHighlightText : FFont.Color,
                                   FInstance->DBMappingID(), titleSelected);
    if (!DrawnAtDefine(view->ShowLevel()))
        return;
    const QFontMetrics &fm = ZoomFontMetrics(FAttrFont, Z);
    p.setFont(ZoomFont(FAttrFont, Z));
    const TkrViewColumnList &cols = FInstance->Columns();
    // As the entity's rows: never below the row's full-size place zoomed.
    const int LH1 = RowHeight(FFont, 1.0);
    int y = bandTop + m.LH + m.LH / 2;
    for (qsizetype i = 0; i < cols.Count(); ++i, y += m.LH) {
        y = std::min(y, Round((LH1 / 10 + LH1 + LH1 / 2 + int(i) * LH1) * Z));
        TColor color = FAttrFont.Color;
        if (current && view->IsAttrSelected(int(i))) {
            HighlightRow(p, m, y);
            color = clHighlightText;
        }
        p.setPen(ColorToQColor(color));
        PaintText(p, fm, m.X0, y, IsLogical(view) ? cols.GetName(i) : cols.GetAlias(i));
    }
}

int TkrView::HitTestAttr(int X, int Y) const
{
    if (!DrawnAtDefine(FOwnerView->ShowLevel()) || OutsideHorizontally(*this, X))
        return -1;
    const int LH = RowHeight(FFont, 1.0);
    const double zoom = FOwnerView->Zoom();
    int y = OrgTop() + LH / 10 + LH + LH / 2;
    const qsizetype n = FInstance->Columns().Count();
    for (qsizetype i = 0; i < n; ++i, y += LH)
        if (RowHit(Y, y, LH, zoom))
            return int(i);
    return -1;
}

TRect TkrView::GetAttrRect(int Index) const
{
    const int LH = RowHeight(FFont, 1.0);
    const double zoom = FOwnerView->Zoom();
    if (Index < 0)
        return TitleRect(*this, LH, zoom);
    if (!DrawnAtDefine(FOwnerView->ShowLevel()) || Index >= FInstance->Columns().Count())
        return {};
    return RowRect(*this, OrgTop() + LH / 10 + LH + LH / 2 + Index * LH, LH, zoom);
}

TkrView *TkrView::LoadFromXML(TkrModelView *AOwner, const TkrXmlElement &Node, int IDSign)
{
    auto *box = new TkrView(AOwner, FindInstance<TkrViewInstance>(AOwner, Node, IDSign), false);
    ReadBoxElement(Node, *box, box->FInstance->ShowType(), box->FOrgRect, box->FRect, box->FFont,
                   box->FAttrFont);
    ClampStoredRect(AOwner, box->FOrgRect, box->FRect, IDSign,
                    [box] { return u"ビュー「%1」"_s.arg(box->FInstance->Name()); });
    box->ChangedModelType();
    return box;
}

void TkrView::SaveToXML(TkrXmlWriter &w) const
{
    WriteBoxElement(w, u"VIEW"_s, FInstance->ID(), *this, FInstance->ShowType());
    w.writeEndElement();
}

TkrModelObject *TkrEntity::ModelObject() const
{
    return FInstance;
}

TkrModelObject *TkrView::ModelObject() const
{
    return FInstance;
}
