#pragma once
// Free shapes: drawing aids with no model object behind them. A box with text
// (TkrShape), a free polyline with optional arrow heads (TkrShapeLine) and a
// connector glued to two boxes (TkrShapeConnect). All three live in the
// page's Shapes list, not among its boxes or links, and are stored in its
// "MODELVIEW" element as "SHAPE", "SHAPELINE" and "SHAPECONNECT".

#include <QList>
#include <QPoint>
#include <QStringList>

#include <cstdint>

#include "common/krtypes.h"
#include "common/xmlelement.h"
#include "diagram/connectline.h"
#include "diagram/drawobject.h"
#include "diagram/geometry.h"

class TkrXmlWriter;
class TkrModelView;

enum TkrShapeType : std::uint8_t { stRectangle = 0, stRoundRect = 1, stEllipse = 2, stText = 3 };
enum TkrAlignHorz : std::uint8_t { alhLeft = 0, alhCenter = 1, alhRight = 2 };
enum TkrAlignVert : std::uint8_t { alvTop = 0, alvCenter = 1, alvBottom = 2 };
// lcArrow1: an open head of two strokes; lcArrow2: a filled triangle.
enum TkrLineConnectStyle : std::uint8_t { lcNormal = 0, lcArrow1 = 1, lcArrow2 = 2 };

// Where the text of a shape goes: line Index drawn into Rect (box pixels,
// right and bottom outside).
struct TkrShapeTextLine
{
    int Index = 0;
    TRect Rect;
    bool operator==(const TkrShapeTextLine &) const = default;
};

// The lines of a text of Count lines in a box W x HT pixels, each H high,
// in drawing order. Lines whose rectangle would start below the box (or end
// above it, when drawn upward) are left out.
QList<TkrShapeTextLine> ShapeTextLayout(int Count, int W, int HT, int H, TkrAlignVert AlignVert);

// The wing points of a free line's head with tip T whose line goes on to B.
void ShapeLineWings(QPoint T, QPoint B, double Zoom, QPoint &Wing1, QPoint &Wing2);
// The wing points of a connector's head with tip T on the given box side.
void ShapeConnectWings(QPoint T, TAnchorKind Anchor, double Zoom, QPoint &Wing1, QPoint &Wing2);

// Whether a figure of that show type shows on the page: logical pages show
// stAll and stLogical, physical ones stAll and stPhysical; with the option
// RelShowMode every figure shows.
bool ShapeShownOn(const TkrModelView *View, TkrShowType ShowType);

class TkrShape : public TkrRectObject
{
public:
    // AID 0 with an owner is the internal error, raised before anything is
    // made. Callers that create a new shape pass the model's next MaxID.
    TkrShape(TkrModelView *AOwner, qint64 AID);
    // Frees the connectors glued to the shape.
    ~TkrShape() override;

    // Reads "SHAPE". An "ID" of 0 (or none) takes the model's next MaxID;
    // IDSign -1 (a paste) negates the stored ID. A required attribute that
    // is missing raises; the shape stays on the page with what was read.
    static TkrShape *LoadFromXML(TkrModelView *AOwner, const TkrXmlElement &Node, int IDSign);

    void SaveToXML(TkrXmlWriter &w) const override;
    void ChangedModelType() override;
    void SetDefaultStyle() override;
    void Paint(QPainter &painter, const TRect &R, double Zoom) override;

    qint64 ShapeID() const { return FShapeID; }
    // A pasted shape's stored ID is replaced by a new one of the model.
    void RenumberShapeID(qint64 id);
    TkrAlignHorz AlignHorz() const { return FAlignHorz; }
    void SetAlignHorz(TkrAlignHorz value) { FAlignHorz = value; }
    TkrAlignVert AlignVert() const { return FAlignVert; }
    void SetAlignVert(TkrAlignVert value) { FAlignVert = value; }
    const QStringList &Lines() const { return FLines; }
    void SetLines(const QStringList &value) { FLines = value; }
    TkrShapeType ShapeType() const { return FShapeType; }
    void SetShapeType(TkrShapeType value);
    TkrShowType ShowType() const { return FShowType; }
    void SetShowType(TkrShowType value);

private:
    qint64 FShapeID = 0;
    TkrAlignHorz FAlignHorz = alhCenter;
    TkrAlignVert FAlignVert = alvCenter;
    QStringList FLines;
    TkrShapeType FShapeType = stRectangle;
    TkrShowType FShowType = stAll;
};

// What free lines and connectors share: the heads, the show type, the style
// and the wider repaint area.
class TkrShapeLineBase : public TkrLineObject
{
public:
    TkrLineConnectStyle StartConnectStyle() const { return FStartConnectStyle; }
    void SetStartConnectStyle(TkrLineConnectStyle value);
    TkrLineConnectStyle EndConnectStyle() const { return FEndConnectStyle; }
    void SetEndConnectStyle(TkrLineConnectStyle value);
    TkrShowType ShowType() const { return FShowType; }
    void SetShowType(TkrShowType value);

    void SetDefaultStyle() override;
    // The line's rectangle grown by Trunc(Zoom x 5) + 1 pixels on every side,
    // so heads and thick pens repaint.
    void CalcRect() override;
    void Paint(QPainter &painter, int DX, int DY, double Zoom) override;

protected:
    TkrShapeLineBase(TkrModelView *AOwner, TkrRectObject *AParentItem, TkrRectObject *AChildItem);
    ~TkrShapeLineBase() override;

    // The wings of the head at the start (Start) or end; false for none.
    virtual bool HeadWings(const TPointList &P, bool Start, double Zoom, QPoint &Wing1,
                           QPoint &Wing2) const = 0;
    // Reads what both elements share: show type, heads, brush, pen, font.
    void LoadCommon(const TkrXmlElement &Node);
    void SaveStyle(TkrXmlWriter &w) const;
    void SavePoints(TkrXmlWriter &w) const;

    TkrLineConnectStyle FStartConnectStyle = lcNormal;
    TkrLineConnectStyle FEndConnectStyle = lcNormal;
    TkrShowType FShowType = stAll;
};

class TkrShapeLine : public TkrShapeLineBase
{
public:
    explicit TkrShapeLine(TkrModelView *AOwner);
    ~TkrShapeLine() override;

    // Reads "SHAPELINE"; it refers to nothing, so it needs no ID sign.
    static TkrShapeLine *LoadFromXML(TkrModelView *AOwner, const TkrXmlElement &Node);

    // A rectangle narrower or lower than 5 pixels becomes 6.
    void ChangedRect() override;
    void SaveToXML(TkrXmlWriter &w) const override;
    void ChangedModelType() override;

protected:
    bool HeadWings(const TPointList &P, bool Start, double Zoom, QPoint &Wing1, QPoint &Wing2) const override;
};

class TkrShapeConnect : public TkrShapeLineBase
{
public:
    TkrShapeConnect(TkrModelView *AOwner, TkrRectObject *AParentItem, TkrRectObject *AChildItem);
    ~TkrShapeConnect() override;

    // Reads "SHAPECONNECT" after every box of the page exists. A box that is
    // not on the page is the internal error in a file (IDSign > 0); in a
    // paste the connector is left out and nullptr returned.
    static TkrShapeConnect *LoadFromXML(TkrModelView *AOwner, const TkrXmlElement &Node, int IDSign);

    void SaveToXML(TkrXmlWriter &w) const override;
    // Shown when its own show type and that of both boxes pass.
    void ChangedModelType() override;

protected:
    bool HeadWings(const TPointList &P, bool Start, double Zoom, QPoint &Wing1, QPoint &Wing2) const override;
};

// The ID a connector stores for a box: the model object's ID of an entity,
// view or subtype box, the ShapeID of a shape, 0 for any other box.
qint64 ShapeConnectBoxID(const TkrRectObject *Box);
// The show type of the object a box shows; stAll for a box without one.
TkrShowType BoxShowType(const TkrRectObject *Box);
