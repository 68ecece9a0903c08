#pragma once
// The figure base: everything drawn on a diagram page, and the box figures.
//
// A figure holds its rectangle twice: OrgRect in model units (what the file
// stores, what grid snapping and page clamping work on) and BoundsRect in
// pixels, always ZoomRect(OrgRect, page zoom) after a change.

#include <QPainter>

#include "common/krmisc.h"
#include "common/krtypes.h"
#include "diagram/basestyle.h"
#include "diagram/geometry.h"
#include "model/figureintf.h"

class TkrXmlWriter;
class TkrModelView;
class TkrLineObject;
class TkrModelObject;

// The colour a stored value stands for, system colours resolved.
QColor ColorToQColor(TColor color);

// Saves the painter's state and puts it back when the scope ends, also when
// painting throws: an unmatched save would shift every figure drawn after.
class TkrPainterState
{
public:
    explicit TkrPainterState(QPainter &painter)
        : FPainter(painter)
    {
        FPainter.save();
    }
    ~TkrPainterState() { FPainter.restore(); }
    TkrPainterState(const TkrPainterState &) = delete;
    TkrPainterState &operator=(const TkrPainterState &) = delete;

private:
    QPainter &FPainter;
};

class TkrDrawObject : public TkrDrawObjectIntf
{
public:
    // Marks the model modified and clears the page's undo records; the
    // subclasses put the figure into the page's lists.
    explicit TkrDrawObject(TkrModelView *AOwner);
    ~TkrDrawObject() override;
    TkrDrawObject(const TkrDrawObject &) = delete;
    TkrDrawObject &operator=(const TkrDrawObject &) = delete;

    TkrModelView *OwnerView() const override { return FOwnerView; }
    void FreeFigure() override { delete this; }
    void ChangedModelType() override {}
    void CalcSize() override {}
    void Invalidate() override;

    // Geometry change brackets.
    virtual void ChangingRect() {}
    virtual void ChangedRect() {}
    // Draws the figure with its selection marks.
    virtual void Draw(QPainter &painter) = 0;
    virtual void SaveToXML(TkrXmlWriter &w) const = 0;
    // Takes colours and fonts from the model's style.
    virtual void SetDefaultStyle() = 0;
    // Whether the pixel point hits the figure.
    virtual bool HitTest(int X, int Y) const = 0;

    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    bool DrawRef() const { return FDrawRef; }
    void SetDrawRef(bool value);

    const TRect &OrgRect() const { return FOrgRect; }
    void SetOrgRect(const TRect &R);
    const TRect &BoundsRect() const { return FRect; }
    void SetBoundsRect(const TRect &R);

    int Left() const { return FRect.Left; }
    int Top() const { return FRect.Top; }
    int Right() const { return FRect.Right; }
    int Bottom() const { return FRect.Bottom; }
    int Width() const { return FRect.Width(); }
    int Height() const { return FRect.Height(); }
    int CenterX() const { return (FRect.Left + FRect.Right) / 2; }
    int CenterY() const { return (FRect.Top + FRect.Bottom) / 2; }
    // Moves (Left, Top) or resizes (Right, Bottom, Width, Height).
    void SetLeft(int V) { SetBoundsRect({V, Top(), V + Width(), Bottom()}); }
    void SetTop(int V) { SetBoundsRect({Left(), V, Right(), V + Height()}); }
    void SetRight(int V) { SetBoundsRect({Left(), Top(), V, Bottom()}); }
    void SetBottom(int V) { SetBoundsRect({Left(), Top(), Right(), V}); }
    void SetWidth(int W) { SetBoundsRect(Bounds(Left(), Top(), W, Height())); }
    void SetHeight(int H) { SetBoundsRect(Bounds(Left(), Top(), Width(), H)); }

    int OrgLeft() const { return FOrgRect.Left; }
    int OrgTop() const { return FOrgRect.Top; }
    int OrgRight() const { return FOrgRect.Right; }
    int OrgBottom() const { return FOrgRect.Bottom; }
    int OrgWidth() const { return FOrgRect.Width(); }
    int OrgHeight() const { return FOrgRect.Height(); }
    int OrgCenterX() const { return (FOrgRect.Left + FOrgRect.Right) / 2; }
    int OrgCenterY() const { return (FOrgRect.Top + FOrgRect.Bottom) / 2; }

    // The three colour sets: plain (shown in both models), logical-only, physical-only.
    const TkrBrush &Brush() const { return FBrush; }
    const TkrPen &Pen() const { return FPen; }
    const TkrBrush &BrushL() const { return FBrushL; }
    const TkrPen &PenL() const { return FPenL; }
    const TkrBrush &BrushP() const { return FBrushP; }
    const TkrPen &PenP() const { return FPenP; }
    void SetBrush(const TkrBrush &v);
    void SetPen(const TkrPen &v);
    void SetBrushL(const TkrBrush &v);
    void SetPenL(const TkrPen &v);
    void SetBrushP(const TkrBrush &v);
    void SetPenP(const TkrPen &v);
    // Only the colours of all three sets, with one repaint.
    void SetColors(TColor brush, TColor pen, TColor brushL, TColor penL, TColor brushP, TColor penP);
    const TkrFont &Font() const { return FFont; }
    const TkrFont &AttrFont() const { return FAttrFont; }
    const TkrFont &FKFont() const { return FFKFont; }
    void SetFont(const TkrFont &v) { FFont = v; }
    void SetAttrFont(const TkrFont &v) { FAttrFont = v; }
    void SetFKFont(const TkrFont &v) { FFKFont = v; }

    // The pixel rectangle at a new page zoom, without hooks.
    void RescaleRect(double zoom) { FRect = ZoomRect(FOrgRect, zoom); }

    // Prepares the painter with the brush and pen of the show type.
    void SelectStyle(QPainter &painter, TkrShowType showType) const;

protected:
    // OrgRect := R (model units, snapped) clamped into the page, then the
    // pixel rectangle and the after-change hook.
    void ApplyOrgRect(TRect R);

    TkrModelView *FOwnerView; // owner
    bool FVisible = true;
    TRect FOrgRect;
    TRect FRect;
    TkrBrush FBrush, FBrushL, FBrushP;
    TkrPen FPen, FPenL, FPenP;
    TkrFont FFont, FAttrFont, FFKFont;
    bool FDrawRef = false;
};

// A box figure: entities, views, subtype junctions and free shapes.
class TkrRectObject : public TkrDrawObject
{
public:
    // Joins the page's boxes (RItems).
    explicit TkrRectObject(TkrModelView *AOwner);
    // Frees every line that ends at the box.
    ~TkrRectObject() override;

    bool IsRectObject() const override { return true; }
    void ChangingRect() override;
    void ChangedRect() override;
    void Draw(QPainter &painter) override;
    bool HitTest(int X, int Y) const override;
    // Paints the content with (0, 0) at the box's top-left corner.
    virtual void Paint(QPainter &painter, const TRect &R, double Zoom) = 0;

    // The lines that end at the box, in the order they were attached; a link
    // from the box to itself stands twice. Not owned.
    const QList<TkrLineObject *> &Connects() const { return FConnects; }
    void AddConnect(TkrLineObject *line) { FConnects.append(line); }
    void RemoveConnect(TkrLineObject *line);

protected:
    // First step of ChangedRect: a box under 5 pixels either way gets 6.
    // A box of fixed model size skips it, or the resize would never settle.
    virtual void KeepMinimumSize();

private:
    QList<TkrLineObject *> FConnects;
};
