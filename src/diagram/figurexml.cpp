/*
 * Converts the parts that figure elements share between XML and drawing objects, and finds the
 * boxes that stored IDs refer to. Link sides and points are read strictly: a missing or
 * out-of-range number throws the file-format error. Colours and pen widths are read leniently,
 * with 0 for a missing value. The sign of IDSign steers both the handling of a missing reference
 * and the warning about a moved figure. Because strict reads leave by exception, the update guard
 * releases the model in its destructor.
 */
#include "diagram/figurexml.h"

#include <QXmlStreamReader>

#include "common/krenv.h"
#include "common/xmlwriter.h"
#include "diagram/drawobject.h"
#include "diagram/modelview.h"
#include "model/modelfile.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

int XmlRequiredInt(const TkrXmlElement &e, const QString &name)
{
    qint64 v = 0;
    // Read in 64 bits and range-checked before the cast: 3000000000 parses but exceeds INT_MAX, so
    // it is refused instead of being narrowed to another number.
    if (!XmlTryReadInt(e, name, v) || v < INT_MIN || v > INT_MAX)
        throw EkrError(ModelFileFormatErrorText());
    return int(v);
}

void ReadFigureColors(const TkrXmlElement &e, TkrDrawObject &figure, TkrShowType showType)
{
    TkrBrush brush;
    TkrPen pen;
    // The version decides first: a version 2.5 file read with stLogical still fills the plain
    // pair. WriteFigureColors goes by the show type alone.
    const bool plain = gDocVersion < 3.0 || (showType != stLogical && showType != stPhysical);
    // The current brush and pen are copied first so that only their colours change; the pen keeps
    // the width it had.
    if (plain) {
        brush = figure.Brush();
        pen = figure.Pen();
    } else if (showType == stLogical) {
        brush = figure.BrushL();
        pen = figure.PenL();
    } else {
        brush = figure.BrushP();
        pen = figure.PenP();
    }
    brush.Color = TColor(XmlReadInt(e, u"BRUSHCOLOR"_s, 0));
    pen.Color = TColor(XmlReadInt(e, u"PENCOLOR"_s, 0));
    if (plain) {
        figure.SetBrush(brush);
        figure.SetPen(pen);
    } else if (showType == stLogical) {
        figure.SetBrushL(brush);
        figure.SetPenL(pen);
    } else {
        figure.SetBrushP(brush);
        figure.SetPenP(pen);
    }
}

void ReadFigurePenWidth(const TkrXmlElement &e, TkrDrawObject &figure)
{
    const int width = XmlReadInt(e, u"PENWIDTH"_s, 0);
    // Each pen is fetched, changed and set again through its own accessors, so the three colours
    // survive. ReadFigureColors keeps the width in turn, so the two can run in either order.
    for (auto [get, set] : {std::pair(&TkrDrawObject::Pen, &TkrDrawObject::SetPen),
                            std::pair(&TkrDrawObject::PenL, &TkrDrawObject::SetPenL),
                            std::pair(&TkrDrawObject::PenP, &TkrDrawObject::SetPenP)}) {
        TkrPen pen = (figure.*get)();
        pen.Width = width;
        (figure.*set)(pen);
    }
}

void WriteFigureColors(TkrXmlWriter &w, const TkrDrawObject &figure, TkrShowType showType)
{
    const TkrBrush &brush = showType == stLogical    ? figure.BrushL()
                            : showType == stPhysical ? figure.BrushP()
                                                     : figure.Brush();
    const TkrPen &pen = showType == stLogical    ? figure.PenL()
                        : showType == stPhysical ? figure.PenP()
                                                 : figure.Pen();
    XmlWriteInt(w, u"BRUSHCOLOR"_s, brush.Color);
    XmlWriteInt(w, u"PENCOLOR"_s, pen.Color);
}

namespace {

TAnchorKind RequiredAnchor(const TkrXmlElement &e, const QString &name)
{
    const int v = XmlRequiredInt(e, name);
    // The cast below would take any int, so the check relies on akLeft and akBottom being the
    // lowest and highest sides.
    if (v < akLeft || v > akBottom)
        throw EkrError(ModelFileFormatErrorText());
    return TAnchorKind(v);
}

} // namespace

TkrStoredLink ReadStoredLink(const TkrXmlElement &e)
{
    TkrStoredLink s;
    s.ParentAnchor = RequiredAnchor(e, u"P-ANCHOR"_s);
    s.ChildAnchor = RequiredAnchor(e, u"C-ANCHOR"_s);
    // Points keep the order of their elements, and other children are skipped. No "POS" at all
    // gives an empty list, but one without "LEFT" or "TOP" fails the whole read.
    XmlForEachChild(e, [&s](const TkrXmlElement &c) {
        if (c.tagName() == u"POS")
            s.Points.append(QPoint(XmlRequiredInt(c, u"LEFT"_s), XmlRequiredInt(c, u"TOP"_s)));
    });
    return s;
}

void WriteStoredLink(TkrXmlWriter &w, const TkrConnectLine &line)
{
    XmlWriteInt(w, u"P-ANCHOR"_s, line.ParentAnchor());
    XmlWriteInt(w, u"C-ANCHOR"_s, line.ChildAnchor());
    for (const QPoint &p : line.OrgPoints()) {
        w.writeStartElement(u"POS"_s);
        XmlWriteInt(w, u"LEFT"_s, p.x());
        XmlWriteInt(w, u"TOP"_s, p.y());
        w.writeEndElement();
    }
}

TkrRectObject *FindStoredBox(const TkrModelView *view, qint64 id)
{
    const TkrModelInstance *model = view->Instance();
    if (!model || id == 0)
        return nullptr;
    const TkrModelObject *o = model->FindID(id);
    if (!o)
        return nullptr;
    // The cast also gives null when the object's figure on this page is not a box, so callers have
    // one result to test.
    return dynamic_cast<TkrRectObject *>(o->FindDrawObject(view));
}

// On false, id keeps the value the caller gave it.
bool BoxObjectID(const TkrRectObject *box, qint64 &id)
{
    const TkrModelObject *o = box ? box->ModelObject() : nullptr;
    if (!o)
        return false;
    id = o->ID();
    return true;
}

TkrXmlElement ParseXmlText(const QString &xml, QString *error, const TkrXmlAttributeFilter &filter)
{
    QXmlStreamReader r(xml);
    // Prefixed names stay as written, and an undeclared prefix is not an error.
    r.setNamespaceProcessing(false);
    TkrXmlTreeBuilder b;
    bool started = false;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement: {
            started = true;
            const QString tag = r.qualifiedName().toString();
            b.StartElement(tag);
            for (const QXmlStreamAttribute &a : r.attributes()) {
                const QString name = a.qualifiedName().toString();
                const QString value = a.value().toString();
                b.AddAttribute(name, filter ? filter(tag, name, value) : value);
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            b.EndElement();
            break;
        // Text between tags, comments and the like do not reach the tree.
        default:
            break;
        }
    }
    // The loop also ends on a parse error, so the partly built tree must be dropped here. On
    // success *error is left untouched.
    if (r.hasError() || !started) {
        if (error)
            *error = r.hasError() ? r.errorString() : QString();
        return TkrXmlElement();
    }
    return b.Take();
}

void ClampStoredRect(TkrModelView *view, TRect &orgRect, TRect &rect, int IDSign,
                     const std::function<QString()> &figure)
{
    // A rectangle already inside the page leaves rect as it was, so the caller must have zoomed it
    // beforehand.
    if (!ClampToPage(orgRect))
        return;
    rect = ZoomRect(orgRect, view->Zoom());
    // figure() runs only when a warning is written. Both texts go into one arg call, so a "%2"
    // inside a figure's name is not replaced by the page caption.
    if (IDSign > 0 && view->Model())
        view->Model()->AddReadWarning(
            u"%1 の図形 (ページ「%2」) がページの外にあったため、ページの中に移しました。"_s.arg(figure(),
                                                                                              view->Caption()));
}

void MissingReference(int IDSign)
{
    // Zero counts as a file here, though ClampStoredRect warns only above zero. After a return the
    // caller must drop the figure itself.
    if (IDSign >= 0)
        RaiseInternalError();
}

TkrFigureReadGuard::TkrFigureReadGuard(const TkrModelView *view)
    : FModel(view->Instance())
{
    if (FModel)
        FModel->BeginUpdate();
}

// Runs during stack unwinding too, so a read that throws halfway still pairs its BeginUpdate.
TkrFigureReadGuard::~TkrFigureReadGuard()
{
    if (FModel)
        FModel->EndUpdate();
}
