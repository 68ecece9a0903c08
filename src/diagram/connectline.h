#pragma once
// Link geometry and the line figures.
//
// A TkrConnectLine holds which box is at each end, the side of the box each
// end attaches to, the ends and the orthogonal polyline between them, in
// model units and in pixels. Routing works in model units. The stored
// polyline is kept while the ends slide along their sides (the user may have
// dragged its bends) unless the option AjustLine asks for a fresh route.

#include <cstdint>

#include "diagram/drawobject.h"
#include "diagram/geometry.h"

class TkrModelView;
class TkrRectObject;

enum TAnchorKind : std::uint8_t { akLeft = 0, akTop = 1, akRight = 2, akBottom = 3 };

class TkrConnectLine
{
public:
    // AOwnerView: the page whose grid the routing uses; none for the copies
    // the undo buffer keeps, which are only ever assigned.
    explicit TkrConnectLine(TkrModelView *AOwnerView = nullptr);

    // Copies boxes, sides, ends, both polylines, zoom and the last-calculation
    // fields; not the page, the update count or the redo mark. Nothing is recalculated.
    void Assign(const TkrConnectLine &Source);
    // Same boxes, sides, ends and model-unit polyline.
    bool SameGeometry(const TkrConnectLine &Other) const;

    TkrRectObject *ParentItem() const { return FParentItem; }
    void SetParentItem(TkrRectObject *value);
    TkrRectObject *ChildItem() const { return FChildItem; }
    void SetChildItem(TkrRectObject *value);
    TAnchorKind ParentAnchor() const { return FParentAnchor; }
    void SetParentAnchor(TAnchorKind value);
    TAnchorKind ChildAnchor() const { return FChildAnchor; }
    void SetChildAnchor(TAnchorKind value);
    QPoint ParentPos() const { return FParentPos; }
    void SetParentPos(QPoint P);
    QPoint ChildPos() const { return FChildPos; }
    void SetChildPos(QPoint P);
    double Zoom() const { return FZoom; }
    void SetZoom(double value);

    // The polyline in model units, from the parent end to the child end.
    TPointList &OrgPoints() { return FOrgPoints; }
    const TPointList &OrgPoints() const { return FOrgPoints; }
    // The same in pixels at Zoom.
    const TPointList &Points() const { return FPoints; }
    // The pixel polyline again after OrgPoints were edited in place.
    void ZoomPointsAgain() { FPoints = ZoomPoints(FOrgPoints, FZoom); }

    // Sides and polyline as a stored file gives them, without routing; with
    // takeEnds the ends become the first and last point. Taken as calculated:
    // the next change of an end adapts this polyline.
    void StoreGeometry(TAnchorKind pa, TAnchorKind ca, const TPointList &points, bool takeEnds);

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Adapts the stored polyline to the ends, or routes afresh.
    void CalcPoints();
    // Routes afresh.
    void RefreshPoints();

    int SetRedo = 0; // the undo buffer's mark on its copies

private:
    TkrModelView *FOwnerView; // not owned
    TkrRectObject *FParentItem = nullptr;
    TkrRectObject *FChildItem = nullptr;
    TAnchorKind FParentAnchor = akLeft;
    TAnchorKind FChildAnchor = akLeft;
    QPoint FChildPos;
    QPoint FParentPos;
    TPointList FOrgPoints;
    TPointList FPoints;
    double FZoom = 0;
    int FUpdateCount = 0;
    TAnchorKind FSaveParentAnchor = akLeft;
    TAnchorKind FSaveChildAnchor = akLeft;
    QPoint FSaveChildPos;
    QPoint FSaveParentPos;
};

class TkrLineObject : public TkrDrawObject
{
public:
    // Joins the page's links (LItems) and the lists of both boxes, then routes
    // itself unless the model is inside an update.
    TkrLineObject(TkrModelView *AOwner, TkrRectObject *AParentItem, TkrRectObject *AChildItem);
    ~TkrLineObject() override;

    TkrRectObject *ParentItem() const { return FLine.ParentItem(); }
    TkrRectObject *ChildItem() const { return FLine.ChildItem(); }
    TkrDrawObjectIntf *GetChildItem() const override;
    TkrConnectLine &Line() { return FLine; }
    const TkrConnectLine &Line() const { return FLine; }

    void ChangedRect() override;
    void Draw(QPainter &painter) override;
    bool HitTest(int X, int Y) const override;
    // Index of the segment under the pixel point; 0 for a two-point line, -1 for none.
    int HitTestLine(int X, int Y) const;

    // The rectangle from the polyline with margins.
    virtual void CalcRect();
    // Chooses both sides from the boxes' positions.
    virtual void CalcAnchor();
    // Paints the link; (DX, DY) is the origin of the area drawn.
    virtual void Paint(QPainter &painter, int DX, int DY, double Zoom) = 0;

    // Chooses sides and ends and routes the line.
    void CalcConnect();
    // Spreads the lines that end on one side of a box evenly along it.
    static void ArrangeConnects(TkrRectObject *Box, TAnchorKind Side);

private:
    TkrConnectLine FLine;
};
