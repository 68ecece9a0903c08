/*
 * Creates, changes, saves and reloads diagram pages, and keeps the page list of one document. A
 * page puts itself into its diagram's list from its own constructor, so creating one already hands
 * over ownership, while its figures enter and leave its lists themselves. Most setters store
 * through Change, which marks the document modified, and then refresh just the figures the setting
 * touches. Loading runs from stored element strings through ReadElements to a page's LoadFromXML
 * and on to the figure readers. Saving goes back through SaveToXML, with the unrelated elements
 * carried along as text.
 */
#include "diagram/modelview.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "common/kroption.h"
#include "common/krutils.h"
#include "common/xmlwriter.h"
#include "diagram/connectline.h"
#include "diagram/drawobject.h"
#include "diagram/entitybox.h"
#include "diagram/figurexml.h"
#include "diagram/relationline.h"
#include "diagram/sublinks.h"
#include "diagram/subtypebox.h"
#include "diagram/shapes.h"
#include "model/modelfile.h"
#include "model/modelxml.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 4.0;

// Compares as double, so the lower bound still lets 0.1f in: widened, it is about 0.1000000015.
// NaN fails both comparisons and is refused.
bool ZoomInRange(float z)
{
    return double(z) >= kMinZoom && double(z) <= kMaxZoom;
}

// The zoom as text: the single-precision value widened to double, 15
// significant digits, always with a period.
QString ZoomText(float z)
{
    // Fifteen digits are more than a float needs to come back unchanged: 0.67f is written as
    // 0.670000016689301 and narrows to the same float when read.
    return QString::number(double(z), 'g', 15);
}

// A zoom read back; files written under a locale with a decimal comma are
// read as well.
bool ParseZoom(const QString &text, float &out)
{
    QString t = text.trimmed();
    // "1,5" is read as 1.5, while a text with a thousands separator such as "1,234.5" turns into
    // "1.234.5" and fails to parse. On failure out keeps its old value.
    t.replace(u',', u'.');
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    out = float(d);
    return true;
}

// One root child kept as XML text, as an element tree.
TkrXmlElement ParseElementText(const QString &xml)
{
    const TkrXmlElement e = ParseXmlText(xml, nullptr);
    // A kept element that doesn't parse raises an error and so stops the whole load, instead of
    // silently losing a page.
    if (e.isNull())
        throw EkrError(ModelFileFormatErrorText());
    return e;
}

// An element as the document holds it: indented as a child of the root, so
// that it goes back into a document as it stands.
QString ElementText(const std::function<void(TkrXmlWriter &)> &write)
{
    const QByteArray out = ModelXmlBytes([&write](TkrXmlWriter &w) {
        w.setAutoFormatting(true);
        w.setIndentBase(1);
        write(w);
    });
    // Without the line break and indentation before the element itself.
    qsizetype start = 0;
    // The text has to begin with its "<", because ReadElements recognises elements by their first
    // characters and would file an indented page among the other elements.
    while (start < out.size() && (out[start] == '\n' || out[start] == ' '))
        ++start;
    return QString::fromUtf8(out.constData() + start, out.size() - start);
}

// Searches from the end because the page destructor deletes boxes and shapes last first, which
// finds them at once. An item that isn't listed is ignored.
template <class T> void RemoveFromBack(QList<T *> &list, T *item)
{
    const qsizetype i = list.lastIndexOf(item);
    if (i >= 0)
        list.removeAt(i);
}

} // namespace

// --- TkrModelView ---

TkrModelView::TkrModelView(TkrDiagram *AOwner)
    : FModel(AOwner)
{
    // From here the owner's list holds the only owning pointer, so AOwner must not be null and no
    // one else may delete the page except through that list.
    FModel->FModelViews.emplace_back(this);
    SetModified();
    const TkrOption &o = gOption;
    FShowGrid = o.ShowGrid;
    FAjustGrid = o.AjustGrid;
    // The grid sizes are divisors in RoundToGridX, RoundToGridY and GetFreePos, so zero must never
    // be stored.
    FGridSizeX = std::max(o.GridX, 1);
    FGridSizeY = std::max(o.GridY, 1);
    FShowLevel = o.ShowLevel;
    FLColor = o.LColor;
    FPColor = o.PColor;
    FLERDType = o.LERDType;
    FPERDType = o.PERDType;
    FShowShadow = o.ShowShadow;
    FShowPage = o.ShowPage;
    FShowCardinality = o.ShowCardinality;
    FShowVerb = o.ShowVerb;
    FShowViewRelation = o.ShowViewRelation;
    FShowHighlight = o.ShowHighlight;

    const TkrFont font = TkrFont::Default();
    PrintOption.HeaderC = u"&ファイル名 - &タイトル < &モデル名 > "_s;
    PrintOption.FooterC = u"&ページ番号 / &総ページ数"_s;
    PrintOption.HeaderLFont = PrintOption.HeaderCFont = PrintOption.HeaderRFont = font;
    PrintOption.FooterLFont = PrintOption.FooterCFont = PrintOption.FooterRFont = font;

    // A zoom option outside the range would leave the page without a zoom
    // that every pixel conversion divides by.
    const float z = float(o.ZoomSize);
    // FZoom still holds 0 here, so SetZoom takes even 1.0 as a change and doesn't return early.
    SetZoom(ZoomInRange(z) ? z : 1.0f);
    // Announced last, so that a document overriding the hook meets a page with its settings and
    // zoom in place.
    FModel->ModelViewAdded(this);
}

TkrModelView::~TkrModelView()
{
    // Set before the first figure goes, so code reached from the figures' destructors can tell
    // through Destroying() that the whole page is closing.
    FDestroying = true;
    FState = msNormal;
    // Links go first, then boxes, then free shapes. The loops end because a figure takes itself
    // out of its list as it is deleted, and they look at the list afresh on each turn because one
    // deletion may remove further figures.
    while (!FLItems.isEmpty())
        delete FLItems.first();
    while (!FRItems.isEmpty())
        delete FRItems.last();
    while (!FShapes.isEmpty())
        delete FShapes.last();
}

TkrModelInstance *TkrModelView::Instance() const
{
    return FModel ? FModel->Instance() : nullptr;
}

bool TkrModelView::IsMainModel() const
{
    // Being the main page is purely a matter of position: once the first page is deleted, the next
    // one answers true.
    return FModel && FModel->MainModel() == this;
}

void TkrModelView::SetModified()
{
    if (FModel)
        FModel->SetModified(true);
}

void TkrModelView::RemoveRItem(TkrRectObject *item)
{
    RemoveFromBack(FRItems, item);
}

void TkrModelView::RemoveLItem(TkrLineObject *item)
{
    RemoveFromBack(FLItems, item);
}

void TkrModelView::RemoveShape(TkrDrawObject *item)
{
    RemoveFromBack(FShapes, item);
}

TkrDrawObject *TkrModelView::HitTest(int X, int Y) const
{
    for (qsizetype i = FRItems.size() - 1; i >= 0; --i)
        if (FRItems[i]->HitTest(X, Y))
            return FRItems[i];
    for (qsizetype i = FLItems.size() - 1; i >= 0; --i)
        if (FLItems[i]->HitTest(X, Y))
            return FLItems[i];
    for (qsizetype i = FShapes.size() - 1; i >= 0; --i)
        if (FShapes[i]->HitTest(X, Y))
            return FShapes[i];
    return nullptr;
}

TRect TkrModelView::GetModelSize() const
{
    TRect r;
    auto grow = [&r](const TkrDrawObject *o) {
        r.Right = std::max(r.Right, o->OrgRight());
        r.Bottom = std::max(r.Bottom, o->OrgBottom());
    };
    for (const TkrLineObject *o : FLItems)
        grow(o);
    for (const TkrRectObject *o : FRItems)
        grow(o);
    for (const TkrDrawObject *o : FShapes)
        grow(o);
    return r;
}

void TkrModelView::GetFreePos(const TkrRectObject *RectObject, int &X, int &Y) const
{
    // One limit serves as both the right and the lower bound of the search. It is at least 600, or
    // the starting X if that is larger.
    int limit = std::max(X, 600);
    int x0 = 16, y0 = 16, gap = 32, row = 32;
    if (FAjustGrid) {
        auto steps = [](int units, int grid) {
            // Rounds a distance to whole grid steps, at least one. With a grid of 10, 16 becomes
            // 20 and 32 becomes 30; with a grid of 100, both become 100.
            return grid * std::max<int>(1, int(KrRound(double(units) / grid)));
        };
        x0 = steps(16, FGridSizeX);
        y0 = steps(16, FGridSizeY);
        gap = steps(32, FGridSizeX);
        row = steps(32, FGridSizeY);
    }
    const int w = RectObject ? RectObject->OrgWidth() : 0;
    const int h = RectObject ? RectObject->OrgHeight() : 0;
    // The boxes in the order they are asked, newest first: every restart of
    // the walk reads a plain array instead of the figures again.
    std::vector<TRect> boxes;
    boxes.reserve(size_t(FRItems.size()));
    for (qsizetype i = FRItems.size() - 1; i >= 0; --i) {
        const TkrRectObject *b = FRItems[i];
        if (b != RectObject && b->Visible())
            boxes.push_back(b->OrgRect());
    }
    const TRect *const first = boxes.data();
    const TRect *const end = first + boxes.size();
    // Model units throughout, so the search places boxes alike at every zoom.
    for (bool moved = true; moved;) {
        moved = false;
        for (const TRect *p = first; p != end; ++p) {
            const TRect &r = *p;
            // The box is out of the way only if it lies more than 10 units off on some side; a
            // distance of exactly 10 still counts as a collision.
            if (r.Left > X + w + 10 || r.Right < X - 10 || r.Top > Y + h + 10 || r.Bottom < Y - 10)
                continue;
            // Jumps past the box that was hit: with its right edge at 116 and a gap of 32, X
            // becomes 148.
            X = r.Right + gap;
            if (X > limit) {
                Y += row;
                X = x0;
                if (Y > limit) {
                    // The area is full, so it grows and the walk starts over at the top left.
                    // Without the grid, rows from Y = 16 first pass 600 at 624, which makes the
                    // new limit 656. Since the limit keeps growing, a free place is found in the
                    // end.
                    limit = Y + row;
                    X = x0;
                    Y = y0;
                }
            }
            // After a move the boxes are tested again from the start, because the new place may
            // collide with one that was already passed.
            moved = true;
            break;
        }
    }
}

void TkrModelView::SetCaption(const QString &value)
{
    if (FCaption == value)
        return;
    FCaption = value;
    if (Model())
        Model()->ModelViewChanged(this);
}

void TkrModelView::ForEachFigureChangedModelType()
{
    // as_const keeps the loop from detaching the Qt list, which would copy it if its data were
    // shared at that moment.
    for (TkrRectObject *o : std::as_const(FRItems))
        o->ChangedModelType();
    for (TkrLineObject *o : std::as_const(FLItems))
        o->ChangedModelType();
    for (TkrDrawObject *o : std::as_const(FShapes))
        o->ChangedModelType();
}

void TkrModelView::CalcSizeBoxes()
{
    for (TkrRectObject *o : std::as_const(FRItems))
        o->CalcSize();
}

template <class T> bool TkrModelView::Change(T &field, T value)
{
    if (field == value)
        return false;
    // Stored before the callers go on, so the size calculation and repaint they start afterwards
    // see the new setting.
    field = value;
    SetModified();
    return true;
}

void TkrModelView::SetModelType(TkrModelType value)
{
    if (!Change(FModelType, value))
        return;
    ForEachFigureChangedModelType();
    Repaint();
}

void TkrModelView::SetLColor(TColor value)
{
    // Change has to stand left of the &&: the colour must be stored even while the physical model
    // is shown, when only the repaint can be spared.
    if (Change(FLColor, value) && FModelType == mtLogical)
        Repaint();
}

void TkrModelView::SetPColor(TColor value)
{
    if (Change(FPColor, value) && FModelType == mtPhysical)
        Repaint();
}

void TkrModelView::SetLERDType(TkrERDType value)
{
    if (Change(FLERDType, value) && FModelType == mtLogical)
        Repaint();
}

void TkrModelView::SetPERDType(TkrERDType value)
{
    if (Change(FPERDType, value) && FModelType == mtPhysical)
        Repaint();
}

void TkrModelView::SetShowLevel(TkrShowLevel value)
{
    if (!Change(FShowLevel, value))
        return;
    // The level decides how much a box shows, so sizes are worked out again before the repaint
    // draws them.
    CalcSizeBoxes();
    Repaint();
}

void TkrModelView::SetShowGrid(bool value)
{
    if (Change(FShowGrid, value))
        Repaint();
}

void TkrModelView::SetAjustGrid(bool value)
{
    // Needs no repaint: the setting affects later snapping and placing, and figures already on the
    // page stay where they are.
    Change(FAjustGrid, value);
}

void TkrModelView::SetGridSizeX(int value)
{
    // Clamped before the comparison, so passing 0 to a grid of 1 changes nothing and leaves the
    // document unmodified.
    if (Change(FGridSizeX, std::max(value, 1)))
        Repaint();
}

void TkrModelView::SetGridSizeY(int value)
{
    if (Change(FGridSizeY, std::max(value, 1)))
        Repaint();
}

void TkrModelView::SetShowShadow(bool value)
{
    if (!Change(FShowShadow, value))
        return;
    CalcSizeBoxes();
    Repaint();
}

void TkrModelView::SetShowPage(bool value)
{
    if (Change(FShowPage, value))
        Repaint();
}

void TkrModelView::SetShowCardinality(bool value)
{
    if (Change(FShowCardinality, value))
        Repaint();
}

void TkrModelView::SetShowVerb(bool value)
{
    if (Change(FShowVerb, value))
        Repaint();
}

void TkrModelView::SetShowViewRelation(bool value)
{
    if (!Change(FShowViewRelation, value))
        return;
    // Uses the model type notification to make links and free shapes look at the setting again;
    // boxes are not told.
    for (TkrLineObject *o : std::as_const(FLItems))
        o->ChangedModelType();
    for (TkrDrawObject *o : std::as_const(FShapes))
        o->ChangedModelType();
    Repaint();
}

void TkrModelView::SetShowHighlight(bool value)
{
    if (Change(FShowHighlight, value))
        Repaint();
}

void TkrModelView::SetZoom(float value)
{
    // Unlike the other display settings, zoom bypasses Change: it is saved with the page, but
    // changing it doesn't mark the document modified.
    if (value == FZoom || !ZoomInRange(value))
        return;
    const double z = value;
    FZoom = value;
    for (TkrLineObject *l : std::as_const(FLItems)) {
        l->Line().SetZoom(z);
        l->RescaleRect(z);
    }
    for (TkrRectObject *b : std::as_const(FRItems))
        b->RescaleRect(z);
    for (TkrDrawObject *s : std::as_const(FShapes)) {
        // FShapes mixes boxes with lines and connectors, and just the latter two carry a Line()
        // that needs the zoom as well.
        if (auto *l = dynamic_cast<TkrLineObject *>(s))
            l->Line().SetZoom(z);
        s->RescaleRect(z);
    }
    // Must follow the loops, since the grab handles are placed from the figures' new pixel
    // geometry.
    SetGrabPos();
    Repaint();
}

void TkrModelView::ZoomUp()
{
    static const float steps[] = {0.2f, 0.25f, 0.33f, 0.5f, 0.67f, 0.75f, 1.0f, 1.5f, 2.0f};
    // Takes the first step above the current zoom: 0.6 goes to 0.67. Both sides are widened
    // floats, so a stored 0.33f isn't below its own step and moves on to 0.5. At 2.0 or more
    // nothing happens.
    for (float s : steps) {
        if (double(FZoom) < double(s)) {
            SetZoom(s);
            return;
        }
    }
}

void TkrModelView::ZoomDown()
{
    // The thresholds 0.68 and 0.34 let the stored steps 0.67 and 0.33, which
    // lie slightly above those values, move down too.
    static const struct
    {
        double above;
        float step;
    } steps[] = {{2, 2.0f},   {1.5, 1.5f},   {1, 1.0f},     {0.75, 0.75f}, {0.68, 0.67f},
                 {0.5, 0.5f}, {0.34, 0.33f}, {0.25, 0.25f}, {0.2, 0.2f}};
    const double z = FZoom;
    // The table descends, so the first match is the nearest lower step: 3.0 goes to 2.0 and 1.0 to
    // 0.75. At 0.2f the last row matches, being slightly above 0.2, but SetZoom ignores the equal
    // value and the zoom stays.
    for (const auto &s : steps) {
        if (z > s.above) {
            SetZoom(s.step);
            return;
        }
    }
}

int TkrModelView::RoundToGridX(int c, double zoom) const
{
    const double step = FGridSizeX * zoom;
    return int(KrRound(double(KrRound(c / step)) * step));
}

int TkrModelView::RoundToGridY(int c, double zoom) const
{
    const double step = FGridSizeY * zoom;
    return int(KrRound(double(KrRound(c / step)) * step));
}

TkrModelView *TkrModelView::LoadFromXML(TkrDiagram *AOwner, const TkrXmlElement &Node)
{
    // If a figure reader raises an error later on, the half-read page isn't leaked: it stays in
    // the diagram's list and is freed with it.
    auto *v = new TkrModelView(AOwner); // owned by AOwner from here on
    const TkrOption &o = gOption;
    const TkrXmlElement &e = Node;
    v->SetCaption(XmlReadStr(e, u"L-NAME"_s));
    v->SetShowGrid(XmlReadBool(e, u"SHOWGRID"_s, o.ShowGrid));
    v->SetAjustGrid(XmlReadBool(e, u"AJUSTGRID"_s, o.AjustGrid));
    // A missing grid size becomes 1, not the value from the options as with the settings around
    // it.
    v->SetGridSizeX(XmlReadInt(e, u"GRIDX"_s, 1));
    v->SetGridSizeY(XmlReadInt(e, u"GRIDY"_s, 1));
    v->SetModelType(XmlReadInt(e, u"MODELTYPE"_s, mtLogical) == mtPhysical ? mtPhysical : mtLogical);
    const int level = XmlReadInt(e, u"SHOWLEVEL"_s, o.ShowLevel);
    // The number is checked before the cast, so a value outside the enum's range falls back to the
    // option instead of becoming an invalid level.
    v->SetShowLevel(level >= slEntity && level <= slKey_FK ? TkrShowLevel(level) : o.ShowLevel);
    v->SetLColor(TColor(XmlReadInt(e, u"LCOLOR"_s, o.LColor)));
    v->SetPColor(TColor(XmlReadInt(e, u"PCOLOR"_s, o.PColor)));
    const int lerd = XmlReadInt(e, u"LERDTYPE"_s, o.LERDType);
    v->SetLERDType(lerd == etIDEF1X || lerd == etIE ? TkrERDType(lerd) : o.LERDType);
    const int perd = XmlReadInt(e, u"PERDTYPE"_s, o.PERDType);
    v->SetPERDType(perd == etIDEF1X || perd == etIE ? TkrERDType(perd) : o.PERDType);
    v->SetShowShadow(XmlReadBool(e, u"SHOWSHADOW"_s, o.ShowShadow));
    v->SetShowPage(XmlReadBool(e, u"SHOWPAGE"_s, o.ShowPage));
    v->SetShowCardinality(XmlReadBool(e, u"SHOWCARDINALITY"_s, o.ShowCardinality));
    v->SetShowVerb(XmlReadBool(e, u"SHOWVERB"_s, o.ShowVerb));
    v->SetShowViewRelation(XmlReadBool(e, u"SHOWVRELATION"_s, o.ShowViewRelation));
    v->SetShowHighlight(XmlReadBool(e, u"SHOWHIGHLIGHT"_s, o.ShowHighlight));
    float zoom = 0;
    // A blank attribute is passed over as quietly as a missing one. Other text that can't be used
    // adds a warning, which quotes at most 40 characters of it.
    if (e.hasAttribute(u"ZOOM"_s)) {
        // Unreadable or out of range: the zoom from the options stays, named.
        if (ParseZoom(e.attribute(u"ZOOM"_s), zoom) && ZoomInRange(zoom))
            v->SetZoom(zoom);
        else if (!e.attribute(u"ZOOM"_s).trimmed().isEmpty() && v->Model())
            v->Model()->AddReadWarning(u"ページ「%1」の ZOOM の値「%2」を読めないため、%3 としました。"_s.arg(
                v->Caption(), e.attribute(u"ZOOM"_s).left(40), QString::number(v->Zoom())));
    }

    // The print settings, stored directly; what is missing takes the
    // element's defaults, the fonts keep theirs.
    TkrPrintOption &p = v->PrintOption;
    p.MMLeftMargin = p.MMTopMargin = p.MMRightMargin = p.MMBottomMargin = 20;
    p.HeaderPos = p.FooterPos = 15;
    p.BorderVisible = true;
    p.BorderColor = 0;
    p.BorderWidth = 1;
    ReadPrintOptionAttrs(e, p);

    // Figures in document order, which becomes their drawing order again.
    QList<TkrDrawObject *> shapes; // the shape elements' figures in document order
    // First of two passes over the same children. Connectors are left for the second, because one
    // may stand in the file ahead of a shape it joins. Tags not listed here are skipped.
    for (TkrXmlElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        const QString tag = c.tagName();
        if (tag == u"ENTITY")
            TkrEntity::LoadFromXML(v, c, 1);
        else if (tag == u"VIEW")
            TkrView::LoadFromXML(v, c, 1);
        else if (tag == u"SHAPE")
            shapes.append(TkrShape::LoadFromXML(v, c, 1));
        else if (tag == u"SUBTYPE")
            TkrSubType::LoadFromXML(v, c, 1);
        else if (tag == u"RELATION")
            TkrRelation::LoadFromXML(v, c, 1);
        else if (tag == u"SRELATION")
            TkrSubTypeRelation::LoadFromXML(v, c, 1);
        else if (tag == u"VRELATION")
            TkrViewRelation::LoadFromXML(v, c, 1);
        else if (tag == u"SHAPELINE")
            shapes.append(TkrShapeLine::LoadFromXML(v, c));
    }
    // Connectors join figures read above; each goes back to its place among
    // the shape elements. Counting every child instead would put it after the
    // shapes whenever boxes or links come first, as they are written, and
    // change the drawing order of the shapes on every load. Inserting each at
    // its place in turn gives the document order, which is built at once here.
    QList<TkrDrawObject *> order;
    order.reserve(v->FShapes.size());
    qsizetype next = 0;
    // For SHAPE A, SHAPECONNECT C, SHAPE B the first pass collects A and B, and this one builds A,
    // C, B. The tags tested here must match those that append to shapes above, or next would pick
    // the wrong figure.
    for (TkrXmlElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        const QString tag = c.tagName();
        if (tag == u"SHAPE" || tag == u"SHAPELINE")
            order.append(shapes[next++]);
        else if (tag == u"SHAPECONNECT")
            order.append(TkrShapeConnect::LoadFromXML(v, c, 1)); // never null in a file
    }
    // The list is replaced only if the counts agree. The page finds the figures it must free
    // through FShapes, so a shorter list would lose some of them.
    if (order.size() == v->FShapes.size())
        v->FShapes = order;
    return v;
}

void TkrModelView::SaveToXML(TkrXmlWriter &w) const
{
    w.writeStartElement(u"MODELVIEW"_s);
    w.writeAttribute(u"L-NAME"_s, FCaption);
    XmlWriteBool(w, u"SHOWGRID"_s, FShowGrid);
    XmlWriteBool(w, u"AJUSTGRID"_s, FAjustGrid);
    XmlWriteInt(w, u"GRIDX"_s, FGridSizeX);
    XmlWriteInt(w, u"GRIDY"_s, FGridSizeY);
    // Enum settings are stored as plain numbers, so renumbering an enum would change the meaning
    // of files already saved.
    XmlWriteInt(w, u"MODELTYPE"_s, FModelType);
    XmlWriteInt(w, u"SHOWLEVEL"_s, FShowLevel);
    XmlWriteInt(w, u"LCOLOR"_s, FLColor);
    XmlWriteInt(w, u"PCOLOR"_s, FPColor);
    XmlWriteInt(w, u"LERDTYPE"_s, FLERDType);
    XmlWriteInt(w, u"PERDTYPE"_s, FPERDType);
    XmlWriteBool(w, u"SHOWSHADOW"_s, FShowShadow);
    XmlWriteBool(w, u"SHOWPAGE"_s, FShowPage);
    XmlWriteBool(w, u"SHOWCARDINALITY"_s, FShowCardinality);
    XmlWriteBool(w, u"SHOWVERB"_s, FShowVerb);
    XmlWriteBool(w, u"SHOWVRELATION"_s, FShowViewRelation);
    XmlWriteBool(w, u"SHOWHIGHLIGHT"_s, FShowHighlight);
    w.writeAttribute(u"ZOOM"_s, ZoomText(FZoom));
    WritePrintOptionAttrs(w, PrintOption);
    // Boxes are written before links, so LoadFromXML, which reads both in one pass, has met the
    // boxes by the time it comes to a link. Within each list the order written is the drawing
    // order.
    for (const TkrRectObject *o : FRItems)
        o->SaveToXML(w);
    for (const TkrLineObject *o : FLItems)
        o->SaveToXML(w);
    for (const TkrDrawObject *o : FShapes)
        o->SaveToXML(w);
    w.writeEndElement();
}

// --- TkrDiagram ---

TkrDiagram::TkrDiagram(TkrModelInstance *instance)
    : FInstance(instance)
{
    // The model creates view links through it.
    InstallDiagramFigureFactory();
}

TkrDiagram::~TkrDiagram()
{
    // By now a derived class's part is gone, so ModelViewRemoving reaches only the empty version
    // here. If the derived class has already called this, the list is empty and nothing happens.
    DeleteModelViews();
}

void TkrDiagram::DeleteModelViews()
{
    // Pages go before the style; the model root outlives the diagram.
    while (!FModelViews.empty()) {
        ModelViewRemoving(FModelViews.back().get());
        // The slot outlasts the page: reset stores null in it and then runs the page's destructor,
        // so until pop_back the count is unchanged and this slot reads as null.
        FModelViews.back().reset();
        FModelViews.pop_back();
    }
}

TkrModelView *TkrDiagram::FindName(const QString &name) const
{
    for (const auto &v : FModelViews)
        if (SameTextAZ(v->Caption(), name))
            return v.get();
    return nullptr;
}

void TkrDiagram::DeleteModelView(TkrModelView *view)
{
    // Compares addresses without looking into the page, so a pointer this diagram doesn't list is
    // simply ignored.
    const auto it = std::find_if(FModelViews.begin(), FModelViews.end(),
                                 [view](const std::unique_ptr<TkrModelView> &p) { return p.get() == view; });
    if (it == FModelViews.end())
        return;
    // Called while the page still has its figures and settings, so an override can read them.
    ModelViewRemoving(view);
    // The page goes while it is still listed, so its figures can reach the document.
    it->reset();
    FModelViews.erase(it);
    // Through the override: a document keeps Modified in its model root.
    SetModified(true);
}

bool TkrDiagram::MoveModelView(qsizetype from, qsizetype to)
{
    const qsizetype n = ModelViewCount();
    if (from < 1 || to < 1 || from >= n || to >= n || from == to)
        return false;
    // For pages M, A, B, C, D, moving 1 to 3 rotates A, B, C by one and gives M, B, C, A, D;
    // moving 3 to 1 gives M, C, A, B, D. Only the owning pointers move, so page addresses held
    // elsewhere stay valid.
    const auto first = FModelViews.begin();
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
    SetModified(true);
    return true;
}

void TkrDiagram::ReadElements(const QStringList &elements)
{
    // Only the kept elements are cleared. Pages that are already listed stay, and those read now
    // are added after them.
    FOtherElements.clear();
    for (const QString &xml : elements) {
        // Cheap test first: most of a large file is its pages.
        const bool colors = xml.startsWith(u"<COLORS");
        const bool page = xml.startsWith(u"<MODELVIEW");
        if (!colors && !page) {
            FOtherElements.append(xml);
            continue;
        }
        // The prefix test also lets longer tags through, such as one starting with COLORS and
        // going on, so the parsed name decides. An element that matched by prefix alone is kept as
        // its original text.
        const TkrXmlElement e = ParseElementText(xml);
        if (e.tagName() == u"COLORS")
            FBaseStyle.LoadFromXML(e);
        else if (e.tagName() == u"MODELVIEW")
            TkrModelView::LoadFromXML(this, e);
        else
            FOtherElements.append(xml);
    }
}

std::vector<qsizetype> TkrDiagram::PageWriteOrder() const
{
    // An override must return each page index exactly once: a missing one drops that page from the
    // saved file, and a repeated one writes it twice.
    std::vector<qsizetype> order(FModelViews.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    return order;
}

QStringList TkrDiagram::WriteElements() const
{
    QStringList out;
    out.append(ElementText([this](TkrXmlWriter &w) { FBaseStyle.SaveToXML(w); }));
    for (qsizetype i : PageWriteOrder())
        out.append(ElementText([this, i](TkrXmlWriter &w) { ModelView(i)->SaveToXML(w); }));
    out.append(FOtherElements);
    return out;
}

void TkrDiagram::WriteElements(TkrXmlWriter &w) const
{
    // Keeps the same sequence as the string version above; a change to one has to be made in the
    // other, or the two ways of saving would produce different files.
    FBaseStyle.SaveToXML(w);
    for (qsizetype i : PageWriteOrder())
        ModelView(i)->SaveToXML(w);
    for (const QString &xml : FOtherElements)
        w.writeRawElement(xml);
}

std::unique_ptr<TkrDiagram> LoadDiagram(const TkrModelDocumentData &doc)
{
    // The diagram borrows the model root, so doc must keep it alive for as long as the diagram
    // exists. If reading raises an error, the unique_ptr frees the partly built diagram.
    auto diagram = std::make_unique<TkrDiagram>(doc.Model.get());
    diagram->ReadElements(doc.OtherElements);
    // Page constructors and setters mark the diagram modified while it is being read, so the mark
    // is cleared last; otherwise a freshly opened file would count as changed.
    diagram->SetModified(false);
    return diagram;
}

void StoreDiagram(const TkrDiagram &diagram, TkrModelDocumentData &doc)
{
    // Replaces the list instead of adding to it. WriteElements already returns the other layers'
    // elements, so appending would double them on each save.
    doc.OtherElements = diagram.WriteElements();
}
