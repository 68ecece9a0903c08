#pragma once
// Reading and writing rules the figure elements of a page share: the colour
// pair of an object's show type, required numbers, the sides and points of a
// link, and the model objects and boxes a figure element names.

#include <functional>

#include "common/krtypes.h"
#include "common/xmlelement.h"
#include "diagram/connectline.h"

class TkrXmlWriter;
class TkrDrawObject;
class TkrModelObject;
class TkrModelView;

// A number an element must carry; a missing or unreadable one fails the read
// with the file-format message.
int XmlRequiredInt(const TkrXmlElement &e, const QString &name);

// "BRUSHCOLOR" and "PENCOLOR" into the pair of the show type; files before
// version 3 keep them in the plain pair. Missing colours read as 0.
void ReadFigureColors(const TkrXmlElement &e, TkrDrawObject &figure, TkrShowType showType);
// "PENWIDTH" (missing: 0) into the pens of all three pairs.
void ReadFigurePenWidth(const TkrXmlElement &e, TkrDrawObject &figure);
void WriteFigureColors(TkrXmlWriter &w, const TkrDrawObject &figure, TkrShowType showType);

// "P-ANCHOR", "C-ANCHOR" and the "POS" children, all required.
struct TkrStoredLink
{
    TAnchorKind ParentAnchor = akLeft;
    TAnchorKind ChildAnchor = akLeft;
    TPointList Points;
};
TkrStoredLink ReadStoredLink(const TkrXmlElement &e);
void WriteStoredLink(TkrXmlWriter &w, const TkrConnectLine &line);

// An XML text as an element tree; filter, when given, may replace each
// attribute's value as it is read (tag, name, value). A text that is not
// well-formed gives a null element and the parser's message in *error.
using TkrXmlAttributeFilter = std::function<QString(const QString &, const QString &, const QString &)>;
TkrXmlElement ParseXmlText(const QString &xml, QString *error, const TkrXmlAttributeFilter &filter = {});

// The box on a page of the object a stored ID names (times the sign of
// IDSign); none when the object or its box is missing.
TkrRectObject *FindStoredBox(const TkrModelView *view, qint64 id);
// The object's ID, when a box shows one.
bool BoxObjectID(const TkrRectObject *box, qint64 &id);

// What a figure reader does when an element names something the page lacks:
// a file is inconsistent (the internal error), a paste leaves the figure out.
// Returns only for a paste.
void MissingReference(int IDSign);

// A stored figure rectangle outside the page is moved into it (ClampToPage)
// and rect zoomed again; on a file load (IDSign > 0) the diagram gets a
// warning naming the figure (figure(): "エンティティ「名前」" and the like).
// A hostile size would otherwise make printing run for minutes and exhaust
// memory.
void ClampStoredRect(TkrModelView *view, TRect &orgRect, TRect &rect, int IDSign,
                     const std::function<QString()> &figure);

// Figures are read with the routing of new lines held back, so no line
// moves the stored ends of the lines read before it.
class TkrFigureReadGuard
{
public:
    explicit TkrFigureReadGuard(const TkrModelView *view);
    ~TkrFigureReadGuard();
    TkrFigureReadGuard(const TkrFigureReadGuard &) = delete;
    TkrFigureReadGuard &operator=(const TkrFigureReadGuard &) = delete;

private:
    class TkrModelInstance *FModel;
};
