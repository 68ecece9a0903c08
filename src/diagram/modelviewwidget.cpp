/*
 * Shows one diagram page in a scrolling widget and turns pointer, key, wheel and drop input into
 * changes of that page. Figures, selection, selected rows, zoom and state live in the page, which
 * calls back through its host for scrolling and repainting; the widget keeps the tool, the drag
 * anchors, the outline and the in-place editor. A press picks a state and records the anchors,
 * moves change just the outline, and the release hands the result to the page and settles on
 * normal or multi-select. Drag positions are pixels of the zoomed page (client position plus
 * scroll offset) and still contain the zoom. Clicks are queued with the figure's identity, and the
 * row editor hands navigation keys back to the canvas.
 */
#include "diagram/modelviewwidget.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

#include "common/kroption.h"
#include "common/krutils.h"
#include "controls/krprinter.h"
#include "diagram/entitybox.h"
#include "diagram/inplacename.h"
#include "diagram/linedrag.h"
#include "diagram/model.h"
#include "diagram/pagedrop.h"
#include "diagram/relationline.h"
#include "diagram/shapes.h"
#include "diagram/subtypebox.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/view.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

namespace {

// Side of a grab handle in viewport pixels. GrabRect centres the handle by subtracting 3, half of
// this value, so the two must change together.
constexpr int kGrabSize = 6;
// The system colour of button shadows: grid dots and page lines.
constexpr TColor kBtnShadow = static_cast<TColor>(0xFF000010u);
// Interval of FScrollTimer in milliseconds. Both kinds of timer scrolling move a distance per
// tick, so a shorter interval also scrolls faster.
constexpr int kScrollTick = 30;
// Drags inside the program: an object of the tree, and rows of a canvas.
const QString kObjectMime = QStringLiteral("application/x-krerano-object");
const QString kRowsMime = QStringLiteral("application/x-krerano-rows"); // ms between steps of edge and middle-button scrolling

// The right and bottom of a TRect lie one past the last pixel, while the corners of a QRect are
// inclusive, hence the - 1. A TRect from 10 to 20 across becomes a QRect from 10 to 19, still 10
// wide.
QRect ToQRect(const TRect &r)
{
    return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
}

// Sorts the corners so that a drag up or to the left gives the same rectangle as one down or to
// the right. Both points belong to the result, so two equal points give 1 by 1, not an empty
// rectangle.
QRect Normalised(const QPoint &a, const QPoint &b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// A null figure gives false, so the result of a hit test can be passed straight in. Free lines are
// moved as a whole, unlike links, whose segments are dragged.
bool IsFreeLine(const TkrDrawObject *F)
{
    return dynamic_cast<const TkrShapeLine *>(F) != nullptr;
}

// Free lines can pass this test too. Code that means links between figures has to add !IsFreeLine,
// as PressAt does.
bool IsLine(const TkrDrawObject *F)
{
    return F && !F->IsRectObject();
}

// PressRow depends on exactly these two types: what passes here and is no TkrEntity is cast
// statically to TkrView.
bool IsBoxOfTable(const TkrDrawObject *F)
{
    return dynamic_cast<const TkrEntity *>(F) || dynamic_cast<const TkrView *>(F);
}

// Edges that merely touch count as meeting, and a box without width or height still meets the area
// it lies in. Erring this way costs a needless draw, while the other way would leave a figure out.
bool Meets(const TRect &a, const QRect &b)
{
    return a.Left <= b.right() && a.Right >= b.left() && a.Top <= b.bottom() && a.Bottom >= b.top();
}

// The keys that the canvas answers itself, whatever else has the focus in it.
bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// What a queued click carries: the figure and what it shows, so that a figure
// deleted (and its memory reused) before the click arrives is not mistaken.
struct TkrModelViewWidget::FigureRef
{
    // Compared as an address until Resolve has found a figure of the page at it; the figure may be
    // deleted by then, so it must not be dereferenced before.
    TkrDrawObject *Figure = nullptr;
    TkrModelObject *Object = nullptr;
    // Copied when the click is queued, because the object may be gone later. It is 0 when the
    // figure shows no object.
    qint64 ObjectID = 0;
    // Stays 0 for a figure that is no TkrShape.
    qint64 ShapeID = 0;
};

// ---------------------------------------------------------------------------
// TInplaceEdit

TInplaceEdit::TInplaceEdit(TkrModelViewWidget *owner)
    : QLineEdit(owner->viewport())
    , FOwnerView(owner)
{
    setObjectName(QStringLiteral("InplaceEdit"));
    setFrame(true);
    // Keeps the editor out of the Tab chain; Move gives it the focus itself.
    setFocusPolicy(Qt::ClickFocus);
    setTextMargins(2, 0, 2, 0);
    hide();
    // textEdited reports typing but not setText, so filling the field in ShowEditor does not
    // rename anything.
    connect(this, &QLineEdit::textEdited, FOwnerView, [this] { FOwnerView->UpdateText(); });
}

// Takes viewport coordinates, since the viewport is the parent. An empty rectangle hides the
// editor instead of leaving it at its last place.
void TInplaceEdit::Move(const QRect &loc)
{
    if (loc.isEmpty()) {
        Hide();
        return;
    }
    setGeometry(loc);
    show();
    raise();
    // The focus is taken from the canvas or kept, but not pulled from another control: a scroll
    // also comes through here and must not steal the keyboard.
    if (FOwnerView->hasFocus() || FOwnerView->viewport()->hasFocus() || hasFocus())
        setFocus();
}

void TInplaceEdit::Hide()
{
    // Must be read before hide(): Qt takes the focus from a hidden widget, so asking afterwards
    // would give false and the canvas would not get the keyboard back.
    const bool had = hasFocus();
    hide();
    if (had)
        FOwnerView->setFocus();
}

void TInplaceEdit::Deselect()
{
    deselect();
    setCursorPosition(text().size());
}

// Splits the keys between text and canvas. Left and Home leave the text when the caret stands at
// its start with nothing selected, when all of it is selected, or with Ctrl; Right and End do the
// same at the other end. In "ABC" with the caret at 0, Left goes to the canvas; with the caret at
// 1 it moves within the text.
bool TInplaceEdit::KeyGoesToCanvas(const QKeyEvent *e) const
{
    const Qt::KeyboardModifiers m = e->modifiers();
    const bool ctrl = m & Qt::ControlModifier;
    const int len = text().size();
    const int pos = cursorPosition();
    // Without a selection selectionStart() is -1, so the caret position takes its place in the
    // comparisons below.
    const int selStart = hasSelectedText() ? selectionStart() : pos;
    const int selLen = hasSelectedText() ? selectedText().size() : 0;
    switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return !(m & Qt::AltModifier);
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    case Qt::Key_Left:
    case Qt::Key_Home:
        return ctrl || (selStart == 0 && (pos == 0 || selLen == len) && (selLen == 0 || selLen == len));
    case Qt::Key_Right:
    case Qt::Key_End:
        return ctrl || (selStart + selLen == len && (pos == len || selLen == len) && (selLen == 0 || selStart == 0));
    case Qt::Key_Insert:
        // Insert with Shift or Ctrl stays with the line edit, where these combinations can serve
        // the clipboard.
        return !(m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    case Qt::Key_Delete:
        return ctrl;
    default:
        return false;
    }
}

bool TInplaceEdit::event(QEvent *e)
{
    // Tab must reach keyPressEvent instead of moving the focus.
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QLineEdit::event(e);
}

void TInplaceEdit::keyPressEvent(QKeyEvent *e)
{
    const int key = e->key();
    if (IsEnter(key)) {
        // The canvas ends editing on Enter; while editing goes on, Enter
        // toggles between all selected and the caret at the end.
        if (FOwnerView->HandleKey(key, e->modifiers()))
            return;
        if (hasSelectedText() && selectedText().size() == text().size())
            Deselect();
        else
            selectAll();
        return;
    }
    // F2 opens the editor from the canvas with all text selected; pressed again inside the editor,
    // it drops that selection so that typing adds to the name instead of replacing it.
    if (key == Qt::Key_F2) {
        Deselect();
        return;
    }
    if (KeyGoesToCanvas(e)) {
        // The result is ignored on purpose of the split above: a key meant for the canvas is
        // swallowed even if HandleKey has no use for it, so Left at the start of the text has no
        // effect.
        FOwnerView->HandleKey(key, e->modifiers());
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TInplaceEdit::mousePressEvent(QMouseEvent *e)
{
    // The second press of the double click that opened the editor selects a word.
    qint64 &last = FOwnerView->FLastLeftPress;
    // The first press went to the canvas, where PressAt stamped FLastLeftPress, so the pair has to
    // be recognised by time. With an interval of 400 ms, a press 250 ms after the stamp selects
    // the word. Setting the stamp to -1 makes the next press an ordinary one.
    if (e->button() == Qt::LeftButton && last >= 0 &&
        FOwnerView->FClock.elapsed() - last <= QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
        last = -1;
        QLineEdit::mouseDoubleClickEvent(e);
        return;
    }
    QLineEdit::mousePressEvent(e);
}

// ---------------------------------------------------------------------------
// Creation

TkrModelViewWidget::TkrModelViewWidget(TkrModelView *page, QWidget *parent)
    : QAbstractScrollArea(parent)
    , FPage(page)
    , FDragLine(page)
{
    setObjectName(QStringLiteral("ModelView"));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Moves without a button are needed as well: they keep the cursor shape and the hint up to
    // date.
    viewport()->setMouseTracking(true);
    // Promises Qt that paintEvent covers its whole area. The fillRect there keeps the promise;
    // without it old pixels would stay on the screen.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    FClock.start();
    FScrollTimer.setInterval(kScrollTick);
    connect(&FScrollTimer, &QTimer::timeout, this, &TkrModelViewWidget::ScrollStep);
    // A zoom outside the page's range leaves it without one: take 1.
    if (FPage->Zoom() <= 0)
        FPage->SetZoom(1.0f);
    // Must hold the page's zoom before SyncScrollBars, which takes the ranges from it. It also
    // makes the first SyncZoom find no change, so opening a page neither rescales the scroll
    // position nor raises OnChangedZoom.
    FShownZoom = FPage->Zoom();
    SyncScrollBars();
    FPage->SetHost(this);
    SetCursorName(QStringLiteral("arrow"));
    SetGrabPos(FPage->SelectItem());
}

TkrModelViewWidget::~TkrModelViewWidget()
{
    FScrollTimer.stop();
    // Another widget may have become the host of the page since, so this one removes just its own
    // registration.
    if (FPage->Host() == this)
        FPage->SetHost(nullptr);
}

TkrModel *TkrModelViewWidget::Model() const
{
    return DocumentOf(FPage);
}

bool TkrModelViewWidget::OnSubModel() const
{
    return !FPage->IsMainModel();
}

// ---------------------------------------------------------------------------
// Host of the page

int TkrModelViewWidget::ViewLeft() const
{
    return horizontalScrollBar()->value();
}

int TkrModelViewWidget::ViewTop() const
{
    return verticalScrollBar()->value();
}

int TkrModelViewWidget::ClientWidth() const
{
    return viewport()->width();
}

int TkrModelViewWidget::ClientHeight() const
{
    return viewport()->height();
}

void TkrModelViewWidget::SetViewLeft(int value)
{
    horizontalScrollBar()->setValue(value);
}

void TkrModelViewWidget::SetViewTop(int value)
{
    verticalScrollBar()->setValue(value);
}

void TkrModelViewWidget::ScrollTo(int X, int Y)
{
    SetViewLeft(X);
    SetViewTop(Y);
}

// Does nothing while any part of the figure is visible. Otherwise its top-left corner goes to the
// middle of the viewport, but not below scroll position 0: a figure at 1000 in a viewport 600 wide
// gives 1000 - 300 = 700.
void TkrModelViewWidget::ScrollInView(const TkrDrawObject *F)
{
    if (!F)
        return;
    const QRect visible(ViewLeft(), ViewTop(), ClientWidth(), ClientHeight());
    if (Meets(F->BoundsRect(), visible))
        return;
    ScrollTo(std::max(0, F->Left() - ClientWidth() / 2), std::max(0, F->Top() - ClientHeight() / 2));
}

// R must already be relative to the viewport; the scroll offset is not subtracted here. One pixel
// is added on each side of the area to repaint.
void TkrModelViewWidget::InvalidateRect(const TRect &R, bool)
{
    SyncZoom();
    viewport()->update(ToQRect(R).adjusted(-1, -1, 1, 1));
}

void TkrModelViewWidget::Repaint()
{
    SyncZoom();
    viewport()->update();
}

// Takes the handles from a figure: the bounds of a box, or a copy of a line's points. Line drags
// edit that copy, and the line itself keeps its points until the release. With a null figure the
// old geometry stays, but GrabShown hides the handles when nothing is selected.
void TkrModelViewWidget::SetGrabPos(TkrDrawObject *F)
{
    SyncZoom();
    if (!F)
        return;
    // The outline is taken down before the geometry changes and put back after, so that both the
    // old and the new area are repainted.
    const bool outline = FDrawFlag;
    DrawDragImage(false);
    if (F->IsRectObject()) {
        FGrabType = gtRect;
        FGrabRect = F->BoundsRect();
    } else {
        FGrabType = gtLine;
        FDragLine.Assign(static_cast<TkrLineObject *>(F)->Line());
    }
    DrawDragImage(outline);
    viewport()->update();
}

void TkrModelViewWidget::SetGrabVisible(bool value)
{
    FGrabVisible = value;
    viewport()->update();
}

bool TkrModelViewWidget::GrabShown(int n) const
{
    if (!FGrabVisible || State() != msNormal || !FPage->SelectItem() || n < 0 || n > 7)
        return false;
    return FGrabType == gtRect || n <= 2;
}

QRect TkrModelViewWidget::GrabRect(int n) const
{
    QPoint c;
    if (FGrabType == gtRect) {
        const TRect &r = FGrabRect;
        const int mx = (r.Left + r.Right) / 2, my = (r.Top + r.Bottom) / 2;
        // Column and row of each handle, clockwise from the top-left corner: 0 is top-left, 3 the
        // middle of the right side, 7 the middle of the left side. In a box from (0, 0) to (100,
        // 60), handle 3 lies at (100, 30). The sizing code in MoveTo depends on this numbering.
        static const int kx[8] = {0, 1, 2, 2, 2, 1, 0, 0};
        static const int ky[8] = {0, 0, 0, 1, 2, 2, 2, 1};
        const int xs[3] = {r.Left, mx, r.Right};
        const int ys[3] = {r.Top, my, r.Bottom};
        c = {xs[kx[n]], ys[ky[n]]};
    } else {
        const TPointList &P = FDragLine.Points();
        if (P.isEmpty())
            return {};
        c = n == 0 ? P.first() : n == 2 ? P.last() : GetPolyLineCenter(P);
    }
    return QRect(c.x() - 3 - ViewLeft(), c.y() - 3 - ViewTop(), kGrabSize, kGrabSize);
}

// Counts down, so where handles overlap on a small box the higher number wins. Returns -1 when no
// handle is hit.
int TkrModelViewWidget::GrabAt(const QPoint &client) const
{
    for (int n = 7; n >= 0; --n) {
        // The centre handle of a link only marks the centre.
        if (GrabShown(n) && !(FGrabType == gtLine && n == 1) && GrabRect(n).contains(client))
            return n;
    }
    return -1;
}

// Lets go of the editor's figure without applying the text. Once FInplaceObj is null, a later
// HideEditor has no figure to write to and just hides the field.
void TkrModelViewWidget::FigureGoing(TkrDrawObject *F)
{
    if (FInplaceObj == F) {
        FInplaceObj = nullptr;
        FEditorMode = false;
        if (FInplaceEdit)
            FInplaceEdit->Hide();
    }
}

// A zoom change reaches the widget through the page's repaint: the scroll
// ranges follow, and the same page point stays at the top-left corner.
void TkrModelViewWidget::SyncZoom()
{
    const double z = FPage->Zoom();
    if (z == FShownZoom || z <= 0)
        return;
    const double old = FShownZoom;
    // Read before the ranges change, because a smaller range would clamp both values.
    const int left = ViewLeft(), top = ViewTop();
    // Set before the steps below, which may cause a repaint and lead back here; the nested call
    // then finds no change and returns.
    FShownZoom = z;
    HideEditor();
    SyncScrollBars();
    if (old > 0) {
        // The ranges must be set by now, or a larger position would be cut to the old maximum.
        // Going from zoom 1 to 1.5, a position of 300 becomes 450.
        SetViewLeft(int(KrRound(left / old * z)));
        SetViewTop(int(KrRound(top / old * z)));
    }
    if (TkrModel *m = Model(); m && m->OnChangedZoom)
        m->OnChangedZoom(FPage);
}

void TkrModelViewWidget::SyncScrollBars()
{
    const int range = int(KrRound(FShownZoom * kPageSize));
    // The 16-bit product of the option.
    const int step = std::max(1, int(qint16(gOption.ScrollSize * gOption.ScrollSize)));
    // The line step is at least 1. A ScrollSize of 8 gives 64, while 200 gives 40000, which wraps
    // to -25536 in 16 bits and is raised to 1. The range ends one viewport short of the page's
    // size, so the view does not run past its end.
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()}) {
        const int page = bar == horizontalScrollBar() ? viewport()->width() : viewport()->height();
        bar->setRange(0, std::max(0, range - page));
        bar->setPageStep(std::max(1, page));
        bar->setSingleStep(step);
        bar->setTracking(true);
    }
}

void TkrModelViewWidget::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The page step and the end of each range depend on the size of the viewport.
    SyncScrollBars();
}

// The existing pixels are not shifted; the whole viewport is painted again, since the handles and
// the drag outline are placed from the scroll offset too.
void TkrModelViewWidget::scrollContentsBy(int, int)
{
    if (FEditorMode && FInplaceObj) {
        // The editor rides with its row.
        ShowEditor();
    }
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Painting

void TkrModelViewWidget::paintEvent(QPaintEvent *e)
{
    // Has to come before the scroll offset is read below, because a pending zoom change moves it.
    SyncZoom();
    QPainter p(viewport());
    const QRect clip = e->rect();
    const QPoint origin(ViewLeft(), ViewTop());
    const QRect C = clip.translated(origin);
    const TColor colour = FPage->ModelType() == mtLogical ? FPage->LColor() : FPage->PColor();
    p.fillRect(clip, ColorToQColor(colour));
    // Between save and restore the painter works in pixels of the zoomed page, and C is the clip
    // in the same system. The handles and the outline come after restore because they subtract the
    // scroll offset themselves, and last so that they lie over the figures.
    p.save();
    p.translate(-origin);
    PaintGrid(p, C);
    PaintPageLines(p, C);
    PaintFigures(p, C);
    p.restore();
    PaintGrabs(p);
    PaintOutline(p);
}

void TkrModelViewWidget::PaintGrid(QPainter &p, const QRect &C) const
{
    const double z = FPage->Zoom();
    const int gx = FPage->GridSizeX(), gy = FPage->GridSizeY();
    // Dots nearer than 8 pixels are left out: a grid of 10 at zoom 0.5 would give 5. A grid size
    // of 0 also ends here and so does not reach the divisions below.
    if (!FPage->ShowGrid() || gx * z < 8 || gy * z < 8)
        return;
    const int L = int(KrTrunc(C.left() / z)), T = int(KrTrunc(C.top() / z));
    const int R = int(KrTrunc((C.right() + 1) / z)), B = int(KrTrunc((C.bottom() + 1) / z));
    // One call for all dots of the area: a line per dot is far slower.
    QPolygon dots;
    // The integer division takes the start back to a multiple of the grid: with T = 37 and gy = 10
    // the first row is 30. Dots are computed in model units and scaled one by one, so rounding
    // does not add up across the page.
    for (int y = T / gy * gy; y <= B / gy * gy; y += gy)
        for (int x = L / gx * gx; x <= R / gx * gx; x += gx)
            dots << QPoint(int(KrTrunc(x * z)), int(KrTrunc(y * z)));
    p.setPen(QPen(ColorToQColor(kBtnShadow), 0));
    p.drawPoints(dots);
}

void TkrModelViewWidget::PaintPageLines(QPainter &p, const QRect &C) const
{
    const TkrPagePrintOption &po = FPage->PrintOption;
    if (!FPage->ShowPage() || po.Zoom <= 0)
        return;
    const TkrPrinter &printer = KrPrinter();
    if (!printer.HasPrinter())
        return;
    // PrintOption.Zoom is a percentage. Dividing by the scale makes a sheet cover more of the
    // diagram when it is printed smaller: at 50 percent a printable width of 1000 pixels spans
    // 2000.
    const double scale = po.Zoom / 100.0;
    const int W = int(KrTrunc(printer.GetPrintableWidth(po.MMLeftMargin, po.MMRightMargin) *
                              printer.PrinterToScreenRate() / scale));
    const int H = int(KrTrunc(printer.GetPrintableHeight(po.MMTopMargin, po.MMBottomMargin) *
                              printer.PrinterToScreenRate() / scale));
    // Keeps zero out of the divisions by W and H, and stops a tiny printable area from covering
    // the view with lines.
    if (W < 8 || H < 8)
        return;
    const double z = FPage->Zoom();
    const int L = int(KrTrunc(C.left() / z)), T = int(KrTrunc(C.top() / z));
    const int R = int(KrTrunc((C.right() + 1) / z)), B = int(KrTrunc((C.bottom() + 1) / z));
    p.setPen(QPen(ColorToQColor(kBtnShadow), 0));
    for (int y = T / H * H; y <= B / H * H; y += H)
        p.drawLine(C.left(), int(KrTrunc(y * z)), C.right() + 1, int(KrTrunc(y * z)));
    for (int x = L / W * W; x <= R / W * W; x += W)
        p.drawLine(int(KrTrunc(x * z)), C.top(), int(KrTrunc(x * z)), C.bottom() + 1);
}

void TkrModelViewWidget::PaintFigures(QPainter &p, const QRect &C) const
{
    auto draw = [&](TkrDrawObject *o) {
        if (!o->Visible())
            return;
        // Figures outside the repainted area are skipped. Bounds and C are both in pixels of the
        // zoomed page, so they compare directly.
        bool meets = Meets(o->BoundsRect(), C);
        if (!meets) {
            // A junction's discriminator label lies beside it, outside its box.
            if (auto *st = dynamic_cast<TkrSubType *>(o)) {
                const QString label = st->LabelText();
                if (!label.isEmpty()) {
                    const QFontMetrics fm(p.font());
                    const TRect r{st->Right(), st->Top(), st->Right() + fm.horizontalAdvance(label),
                                  st->Top() + fm.height()};
                    meets = Meets(r, C);
                }
            }
        }
        if (meets)
            o->Draw(p);
    };
    // The order of the three loops is the stacking order: shapes at the bottom, links above them,
    // boxes on top and so over the ends of the links.
    for (TkrDrawObject *o : FPage->Shapes())
        draw(o);
    for (TkrLineObject *o : FPage->LItems())
        draw(o);
    for (TkrRectObject *o : FPage->RItems())
        draw(o);
}

void TkrModelViewWidget::PaintGrabs(QPainter &p) const
{
    for (int n = 0; n < 8; ++n) {
        if (!GrabShown(n))
            continue;
        const QRect r = GrabRect(n);
        p.fillRect(r, QColor(255, 255, 0));
        p.setPen(QPen(Qt::black, 0));
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's size, so the
        // size is reduced to keep the frame inside the filled handle.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

// The drag outline is painted over the page on each repaint of its area;
// moving the pointer repaints the old and the new outline only.
void TkrModelViewWidget::PaintOutline(QPainter &p) const
{
    if (!FDrawFlag)
        return;
    p.save();
    p.translate(-ViewLeft(), -ViewTop());
    const TkrModelViewState s = State();
    if (s == msSelecting || s == msCopySelecting) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(Normalised(FDragStartPos, FDragEndPos));
        p.restore();
        return;
    }
    p.setPen(QPen(QColor(96, 96, 96), 2));
    p.setBrush(Qt::NoBrush);
    switch (s) {
    case msSizing:
        p.drawRect(ToQRect(FGrabRect));
        break;
    case msMoving: {
        const QPoint d = MoveDelta();
        for (TkrDrawObject *F : FPage->Selection()) {
            if (F->IsRectObject()) {
                p.drawRect(ToQRect(F->BoundsRect()).translated(d));
            } else if (auto *l = dynamic_cast<TkrLineObject *>(F)) {
                // A tied line is outlined only if both of its ends are selected and so travel with
                // it. With one end staying behind, a shifted copy of the line would show a wrong
                // course. A line without ends moves freely.
                const TkrRectObject *a = l->ParentItem(), *b = l->ChildItem();
                const bool free = !a && !b;
                if (free || (a && b && FPage->IsSelected(a) && FPage->IsSelected(b)))
                    p.drawPolyline(QPolygon(l->Line().Points()).translated(d));
            }
        }
        break;
    }
    case msRelationing:
        p.drawRect(ToQRect(FDragStartRect));
        p.drawLine(FDragStartPos, FDragEndPos);
        break;
    case msRelationSizingC:
    case msRelationSizingL:
        p.drawPolyline(QPolygon(FDragLine.Points()));
        break;
    case msShapeCreating: {
        QPoint a = FDragStartPos, b = FDragEndPos;
        // Snapping here affects the drawing alone; the anchors stay raw, and ReleaseAt passes the
        // raw points to CreateShapeFromDrag.
        if (FPage->AjustGrid()) {
            const double z = FPage->Zoom();
            a = {FPage->RoundToGridX(a.x(), z), FPage->RoundToGridY(a.y(), z)};
            b = {FPage->RoundToGridX(b.x(), z), FPage->RoundToGridY(b.y(), z)};
        }
        const QRect r = Normalised(a, b);
        if (Mode() == mmShapeRoundRect)
            p.drawRoundedRect(r, 10, 10);
        else if (Mode() == mmShapeEllipse)
            p.drawEllipse(r);
        else
            p.drawRect(r);
        break;
    }
    case msShapeCreatingL: {
        QPoint a = FDragStartPos, b = FDragEndPos;
        if (FPage->AjustGrid()) {
            const double z = FPage->Zoom();
            a = {FPage->RoundToGridX(a.x(), z), FPage->RoundToGridY(a.y(), z)};
            b = {FPage->RoundToGridX(b.x(), z), FPage->RoundToGridY(b.y(), z)};
        }
        p.drawLine(a, b);
        break;
    }
    default:
        break;
    }
    p.restore();
}

// Gives the viewport area that PaintOutline may touch in the current state, with a margin for the
// pen. The two switches must agree: whatever PaintOutline draws outside this area would leave
// traces as the pointer moves.
QRect TkrModelViewWidget::OutlineBounds() const
{
    QRect r;
    const TkrModelViewState s = State();
    const QRect band = Normalised(FDragStartPos, FDragEndPos).adjusted(-8, -8, 8, 8);
    switch (s) {
    case msSelecting:
    case msCopySelecting:
    case msShapeCreating:
    case msShapeCreatingL:
        r = band;
        break;
    case msSizing:
        r = ToQRect(FGrabRect);
        break;
    case msRelationing:
        r = band | ToQRect(FDragStartRect);
        break;
    case msRelationSizingC:
    case msRelationSizingL:
        r = QPolygon(FDragLine.Points()).boundingRect();
        break;
    case msMoving: {
        const QPoint d = MoveDelta();
        // Includes links that PaintOutline leaves out; an area that is too large costs a repaint
        // and nothing else.
        for (TkrDrawObject *F : FPage->Selection())
            r |= ToQRect(F->BoundsRect()).translated(d);
        break;
    }
    default:
        break;
    }
    return r.adjusted(-4, -4, 4, 4).translated(-ViewLeft(), -ViewTop());
}

void TkrModelViewWidget::DrawDragImage(bool on)
{
    // Paints nothing itself but marks areas for PaintOutline. Only a call for off while it is off
    // ends here; on while on must go through, since the outline may have moved since the last
    // call.
    if (on == FDrawFlag && !on)
        return;
    const QRect now = OutlineBounds();
    if (on)
        viewport()->update(FOutlineShown | now);
    else
        viewport()->update(FOutlineShown);
    // Has to be remembered, because by the next call the positions it was computed from have been
    // overwritten.
    FOutlineShown = on ? now : QRect();
    FDrawFlag = on;
}

// ---------------------------------------------------------------------------
// Tool and state

void TkrModelViewWidget::SetMode(TkrModelViewMode value)
{
    if (value == Mode())
        return;
    // Comes before the tool changes, so that a name still in the editor is applied under the old
    // one.
    HideEditor();
    SetGrabVisible(false);
    FMode = value;
    SetState(msNormal);
    UpdateCursor(QGuiApplication::keyboardModifiers());
    if (TkrModel *m = Model(); m && m->OnChangedMode)
        m->OnChangedMode(FPage);
}

void TkrModelViewWidget::SetState(TkrModelViewState value)
{
    if (value != State()) {
        // The marker exists only while auto scrolling lasts, so leaving msScroll by any path
        // deletes it here.
        if (State() == msScroll && FMouseMovePanel) {
            delete FMouseMovePanel;
            FMouseMovePanel = nullptr;
        }
        FPage->SetState(value);
        FChangeMovingMode = false;
        if (value == msScroll && gOption.ScrollMode == smAuto && !FMouseMovePanel) {
            FMouseMovePanel = new QWidget(viewport());
            FMouseMovePanel->setObjectName(QStringLiteral("ScrollMarker"));
            FMouseMovePanel->setAutoFillBackground(true);
            QPalette pal = FMouseMovePanel->palette();
            pal.setColor(QPalette::Window, Qt::black);
            FMouseMovePanel->setPalette(pal);
            FMouseMovePanel->setEnabled(false);
            // For msScroll FDragStartPos holds client pixels, as set by the middle-button press,
            // so it can place a child of the viewport directly. In the other drags it holds pixels
            // of the zoomed page.
            FMouseMovePanel->setGeometry(FDragStartPos.x() + 12, FDragStartPos.y() + 12, 8, 8);
            FMouseMovePanel->show();
            FMouseMovePanel->raise();
        }
        // Starts telling a click from a move: while FChangeMovingMode is set, MoveTo keeps the
        // outline in place and ReleaseAt moves nothing.
        if (value == msMoving) {
            FChangeMovingMode = true;
            FChangeMovingTime.start();
        }
    } else {
        FPage->SetState(value); // the grab handles follow even so
    }
    if (value == msNormal)
        FDragNo = -1;
    viewport()->update();
}

// Ends a drag without touching the figures. That works because drags keep their geometry in the
// widget until ReleaseAt writes it.
void TkrModelViewWidget::CancelMode()
{
    DrawDragImage(false);
    FScrollTimer.stop();
    SetState(FPage->Selection().Count() >= 2 ? msMultiSelect : msNormal);
    if (FInplaceEdit)
        FInplaceEdit->deselect();
}

// The number of selected figures decides the resting state: none or one gives msNormal, two or
// more msMultiSelect. ReleaseAt and the commands that change the selection end with this.
void TkrModelViewWidget::SettleState()
{
    SetState(FPage->Selection().Count() >= 2 ? msMultiSelect : msNormal);
}

// ---------------------------------------------------------------------------
// Pointer

QPoint TkrModelViewWidget::ScreenPos(const QPoint &client) const
{
    // Removes the scroll offset but not the zoom: scrolled to (200, 50), the client point (10, 10)
    // becomes (210, 60). Hit tests and drag anchors use these coordinates.
    return client + QPoint(ViewLeft(), ViewTop());
}

bool TkrModelViewWidget::event(QEvent *e)
{
    // Tab belongs to the page while it has the focus.
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void TkrModelViewWidget::mousePressEvent(QMouseEvent *e)
{
    // Kept for ScrollStep, which runs on a timer and has no event to read the position and keys
    // from.
    FPointer = e->position().toPoint();
    FPointerMods = e->modifiers();
    FButtonHeld = true;
    PressAt(e->button(), e->modifiers(), FPointer, false);
}

// Qt sends the second press of a double click as this event and not as a press, so the press
// handling has to be run from here too.
void TkrModelViewWidget::mouseDoubleClickEvent(QMouseEvent *e)
{
    FPointer = e->position().toPoint();
    FPointerMods = e->modifiers();
    FButtonHeld = true;
    PressAt(e->button(), e->modifiers(), FPointer, true);
    // Rows still selected after PressAt mean that the click concerned a row, and then no double
    // click is reported for the figure.
    if (e->button() == Qt::LeftButton && FPage->SelectAttrs().isEmpty()) {
        const QPoint pos = ScreenPos(FPointer);
        if (TkrDrawObject *F = FPage->HitTest(pos.x(), pos.y()))
            PostChild(F, true);
    }
}

// The order of the tests is the priority of the press: cancel a running drag, start scrolling,
// take a handle, place a new box, act on the figure under the pointer, and last act on the empty
// page. The flag second marks the second press of a double click, which must not start dragging
// rows.
void TkrModelViewWidget::PressAt(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPoint &client,
                                 bool second)
{
    FRowDragPending = false;
    // Applies a name still being typed before the press can change the selection.
    HideEditor();
    setFocus();
    if (button == Qt::LeftButton)
        FLastLeftPress = FClock.elapsed();
    const TkrModelViewState s = State();
    // A press during one of these states comes from another button while the drag is held, and it
    // cancels the drag.
    const bool dragging = s == msMoving || s == msSelecting || s == msShapeCreating || s == msShapeCreatingL ||
                          s == msRelationing || s == msRelationSizingC || s == msRelationSizingL ||
                          s == msCopySelecting || s == msSizing;
    if (button == Qt::RightButton || dragging) {
        CancelMode();
        // The attribute tool survives a cancel and the press goes on; with another tool the arrow
        // comes back and the press is used up.
        if (Mode() != mmAttribute) {
            SetMode(mmArrow);
            return;
        }
    }
    if (button == Qt::MiddleButton && (gOption.ScrollMode == smAuto || gOption.ScrollMode == smDrag)) {
        // Client pixels here, not page pixels: the pointer's distance from this point drives the
        // scrolling and must not change as the page moves.
        FDragStartPos = client;
        SetState(msScroll);
        FScrollTimer.start();
        return;
    }
    if (button != Qt::LeftButton)
        return;
    // The handles lie over the figures.
    if (const int n = GrabAt(client); n >= 0) {
        GrabPress(n, client);
        return;
    }
    const QPoint P = ScreenPos(client);
    const TkrModelViewMode mode = Mode();
    if (mode == mmCopySelect) {
        FPage->SetSelectItem(nullptr);
        SetState(msCopySelecting);
        FDragStartPos = FDragEndPos = P;
        DrawDragImage(true);
        return;
    }
    if (mode == mmEntity || mode == mmView) {
        if (mode == mmEntity)
            FPage->CreateEntityAt(P.x(), P.y());
        else
            FPage->CreateViewAt(P.x(), P.y());
        // Under dmArrow a tool serves once and the arrow returns; otherwise it stays for the next
        // press. ReleaseAt follows the same rule for relations and shapes.
        if (gOption.DiagramMode == dmArrow)
            SetMode(mmArrow);
        return;
    }
    const bool alt = mods & Qt::AltModifier;
    TkrDrawObject *F = FPage->HitTest(P.x(), P.y());
    if (F) {
        if (mode == mmAttribute || alt) {
            PressRow(F, P, mods);
            // Asked again after PressRow, which may have changed both the figure and the rows.
            // Pressing alone starts no drag; mouseMoveEvent does so once the pointer has gone far
            // enough.
            if (!second && dynamic_cast<TkrEntity *>(FPage->SelectItem()) && FPage->RowsSelected()) {
                FRowDragPending = true;
                FRowDragFrom = client;
            }
            return;
        }
        switch (mode) {
        case mmArrow: {
            if (mods & Qt::ShiftModifier) {
                FPage->SelectAttrs().clear();
                // Shift on the figure that is already selected leaves it alone, so the selection
                // does not become empty. In a multiple selection the same press takes the figure
                // out.
                if (State() != msMultiSelect && FPage->SelectItem() == F)
                    return;
                if (FPage->IsSelected(F))
                    FPage->Selection().Remove(F);
                else
                    FPage->Selection().Add(F);
                return;
            }
            // A single press keeps the selected rows, because it may begin a drag of them. The
            // second press of a double click passes on to the clear below, so
            // mouseDoubleClickEvent then finds no rows and reports the figure.
            if (FPage->SelectItem() == F && dynamic_cast<TkrEntity *>(F) && FPage->RowsSelected() && !second) {
                // The selected rows go where the pointer takes them.
                FRowDragPending = true;
                FRowDragFrom = client;
                return;
            }
            FPage->SelectAttrs().clear();
            // Ctrl lets a selection band begin on top of a figure; without it a band can start
            // only on the empty page.
            if (mods & Qt::ControlModifier) {
                FPage->SetSelectItem(nullptr);
                SetState(msSelecting);
                FDragStartPos = FDragEndPos = P;
                DrawDragImage(true);
                return;
            }
            // A figure that is already selected leaves the selection as it is, so a group can be
            // dragged by any of its members.
            if (!FPage->IsSelected(F))
                FPage->SetSelectItem(F);
            FDragStartPos = FDragEndPos = P;
            // The kind of drag depends on the page's SelectItem(), which in a group need not be
            // the figure pressed. A link is reshaped at the segment hit, while a box or free line
            // is moved.
            TkrDrawObject *first = FPage->SelectItem();
            if (IsLine(first) && !IsFreeLine(first)) {
                auto *line = static_cast<TkrLineObject *>(first);
                FDragLine.Assign(line->Line());
                FDragNo = line->HitTestLine(P.x(), P.y());
                SetState(msRelationSizingL);
            } else {
                FDragNo = -1;
                SetState(msMoving);
            }
            DrawDragImage(true);
            return;
        }
        case mmSubType:
        case mmRelationIdent:
        case mmRelationNonIdent:
        case mmRelationMtoM:
            if (!dynamic_cast<TkrEntity *>(F) && !dynamic_cast<TkrSubType *>(F))
                return;
            [[fallthrough]];
        // Any figure may be pressed with the connector, while the relation tools above admit
        // entities and subtypes. ReleaseAt still refuses a start that is no rectangle.
        case mmShapeConnect:
            FPage->SetSelectItem(F);
            FDragStartPos = FDragEndPos = P;
            FDragStartRect = F->BoundsRect();
            SetState(msRelationing);
            DrawDragImage(true);
            return;
        default:
            return; // the shape tools draw on the empty page only
        }
    }
    if (mode == mmAttribute || alt)
        return;
    switch (mode) {
    case mmArrow:
        FPage->SetSelectItem(nullptr);
        SetState(msSelecting);
        FDragStartPos = FDragEndPos = P;
        DrawDragImage(true);
        return;
    case mmSubType:
    case mmRelationIdent:
    case mmRelationNonIdent:
    case mmRelationMtoM:
        // Pressing a relation tool beside the figures puts the tool away under dmArrow; otherwise
        // the press has no effect.
        if (gOption.DiagramMode == dmArrow) {
            CancelMode();
            SetMode(mmArrow);
        }
        return;
    case mmShapeRectangle:
    case mmShapeRoundRect:
    case mmShapeEllipse:
    case mmShapeLine:
    case mmShapeText:
        FPage->SetSelectItem(nullptr);
        // A line has its own state because it runs from the first point to the second; the other
        // shapes need just the rectangle between them, whichever way the pointer went.
        SetState(mode == mmShapeLine ? msShapeCreatingL : msShapeCreating);
        FDragStartPos = FDragEndPos = P;
        DrawDragImage(true);
        return;
    default:
        return;
    }
}

// Row numbers index the attributes or columns, and -1 means that no row was hit and stands for the
// box's name. With {2} selected, a press on 4 gives {4}, and another press on 4 opens the editor.
// Shift on 6 then gives {4, 6}, and a plain press on 4 leaves both, so that they can be dragged
// together.
void TkrModelViewWidget::PressRow(TkrDrawObject *F, const QPoint &P, Qt::KeyboardModifiers mods)
{
    if (!IsBoxOfTable(F))
        return;
    if (FPage->SelectItem() != F || State() == msMultiSelect) {
        FPage->SetSelectItem(F);
        SettleState();
    }
    auto *entity = dynamic_cast<TkrEntity *>(F);
    const int R = entity ? entity->HitTestAttr(P.x(), P.y()) : static_cast<TkrView *>(F)->HitTestAttr(P.x(), P.y());
    QList<int> &rows = FPage->SelectAttrs();
    if (R >= 0) {
        // Shift toggles single rows. The -1 is taken out first, so the name is not mixed with
        // rows.
        if (mods & Qt::ShiftModifier) {
            rows.removeAll(-1);
            if (rows.contains(R))
                rows.removeAll(R);
            else
                rows.append(R);
        } else if (!rows.contains(R)) {
            rows = {R};
            // Remembers the name before any editing. HideEditor compares with it to see whether a
            // key was renamed, since the model follows the typing and no longer has the old name
            // by then.
            if (entity && R < entity->Instance()->Attributes().Count())
                FOldAttrName = entity->Instance()->Attributes().GetItem(R)->Name();
        } else if (rows.size() == 1) {
            ShowEditor();
        }
    } else if (rows == QList<int>{-1}) {
        ShowEditor();
    } else {
        rows = {-1};
    }
    F->Invalidate();
}

// Fixes the starting geometry of a handle drag. MoveTo applies the whole distance to
// FDragStartRect on each move instead of adding small steps to the current box, so rounding and
// grid snapping do not accumulate.
void TkrModelViewWidget::GrabPress(int n, const QPoint &client)
{
    TkrDrawObject *F = FPage->SelectItem();
    if (!F)
        return;
    FDragNo = n;
    FDragStartPos = ScreenPos(client);
    SetGrabPos(F);
    FDragStartRect = FGrabRect;
    SetState(IsLine(F) ? msRelationSizingC : msSizing);
    DrawDragImage(true);
}

void TkrModelViewWidget::mouseMoveEvent(QMouseEvent *e)
{
    FPointer = e->position().toPoint();
    FPointerMods = e->modifiers();
    // Below the system's drag distance the gesture stays a click, so an unsteady hand does not
    // start a drag. The length is the sum of both distances, not the straight line.
    if (FRowDragPending && (e->buttons() & Qt::LeftButton) &&
        (FPointer - FRowDragFrom).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag starts, because StartRowDrag does not return until the drop, and
        // moves handled meanwhile must not start a second one.
        FRowDragPending = false;
        StartRowDrag();
        return;
    }
    MoveTo(e->modifiers(), FPointer);
}

// Called for real moves and by ScrollStep while the pointer rests: the client position is then the
// same, but the page has moved beneath it, so the drag position differs.
void TkrModelViewWidget::MoveTo(Qt::KeyboardModifiers mods, const QPoint &client)
{
    const QPoint P = ScreenPos(client);
    // The hint names the box under the pointer.
    QString hint;
    if (gOption.ShowHint) {
        TkrDrawObject *F = FPage->HitTest(P.x(), P.y());
        if (auto *en = dynamic_cast<TkrEntity *>(F)) {
            hint = en->Instance()->Name();
            // The physical name is added only where it differs, as in "Order - ORDERS". Away from
            // an entity or view the hint stays empty, which removes the previous one.
            if (en->Instance()->PhysicalName() != hint)
                hint += QStringLiteral(" - ") + en->Instance()->PhysicalName();
        } else if (auto *vw = dynamic_cast<TkrView *>(F)) {
            hint = vw->Instance()->Name();
            if (vw->Instance()->PhysicalName() != hint)
                hint += QStringLiteral(" - ") + vw->Instance()->PhysicalName();
        }
    }
    viewport()->setToolTip(hint);

    const TkrModelViewState s = State();
    if (s == msScroll)
        return; // the scroll timer follows the pointer
    if (s != msNormal && s != msMultiSelect) {
        // Edge scrolling runs on the timer while the pointer is outside.
        const bool outside = !viewport()->rect().contains(client);
        if (outside && !FScrollTimer.isActive())
            FScrollTimer.start();
    }
    UpdateCursor(mods);
    const int dx = P.x() - FDragStartPos.x(), dy = P.y() - FDragStartPos.y();
    switch (s) {
    case msSizing: {
        const TRect &r = FDragStartRect;
        const double z = FPage->Zoom();
        auto sx = [&](int c) { return FPage->AjustGrid() ? FPage->RoundToGridX(c, z) : c; };
        auto sy = [&](int c) { return FPage->AjustGrid() ? FPage->RoundToGridY(c, z) : c; };
        TRect g = r;
        const int n = FDragNo;
        // Corner handles take part in two of these tests and side handles in one; handle 0, for
        // instance, moves left and top. The opposite side is the limit, so a box may become flat
        // but not turn over: with sides at 100 and 200, dragging handle 7 by 150 gives 250, cut to
        // 200.
        if (n == 0 || n == 6 || n == 7)
            g.Left = std::min(sx(r.Left + dx), r.Right);
        if (n == 0 || n == 1 || n == 2)
            g.Top = std::min(sy(r.Top + dy), r.Bottom);
        if (n == 2 || n == 3 || n == 4)
            g.Right = std::max(sx(r.Right + dx), r.Left);
        if (n == 4 || n == 5 || n == 6)
            g.Bottom = std::max(sy(r.Bottom + dy), r.Top);
        FGrabRect = g;
        DrawDragImage(true);
        break;
    }
    case msMoving:
        // The figure stays put until 300 ms have passed or the pointer is 3 pixels off in either
        // direction. The time is checked when a move arrives, so holding still does not end the
        // waiting.
        if (FChangeMovingMode && (FChangeMovingTime.elapsed() >= 300 || std::abs(dx) >= 3 || std::abs(dy) >= 3))
            FChangeMovingMode = false;
        if (!FChangeMovingMode) {
            FDragEndPos = P;
            DrawDragImage(true);
        }
        break;
    case msSelecting:
    case msShapeCreating:
    case msShapeCreatingL:
    case msRelationing:
    case msCopySelecting:
        FDragEndPos = P;
        DrawDragImage(true);
        break;
    case msRelationSizingC:
    case msRelationSizingL:
        if (IsLine(FPage->SelectItem())) {
            DragLinePoint(FPage, FDragLine, s, FDragNo, mods & Qt::ShiftModifier, P.x(), P.y());
            DrawDragImage(true);
        }
        break;
    default:
        break;
    }
}

// Gives the move in pixels of the zoomed page. With snapping, SelectItem() lands on the grid and
// the rest of the selection keeps its distance to it: a figure at 103 dragged by 10 aims at 113,
// and if that snaps to 110, everything moves by 7.
QPoint TkrModelViewWidget::MoveDelta() const
{
    int dx = FDragEndPos.x() - FDragStartPos.x();
    int dy = FDragEndPos.y() - FDragStartPos.y();
    const TkrDrawObject *first = FPage->SelectItem();
    if (first && FPage->AjustGrid()) {
        const double z = FPage->Zoom();
        dx = FPage->RoundToGridX(first->Left() + dx, z) - first->Left();
        dy = FPage->RoundToGridY(first->Top() + dy, z) - first->Top();
    }
    return {dx, dy};
}

void TkrModelViewWidget::mouseReleaseEvent(QMouseEvent *e)
{
    FRowDragPending = false;
    FPointer = e->position().toPoint();
    FButtonHeld = false;
    FScrollTimer.stop();
    // The state has to be read before ReleaseAt, which settles it, or the end of a scroll could no
    // longer be told from a click.
    const bool click = e->button() == Qt::LeftButton && State() != msScroll;
    ReleaseAt(e->modifiers(), FPointer);
    if (click && viewport()->rect().contains(FPointer)) {
        const QPoint P = ScreenPos(FPointer);
        if (TkrDrawObject *F = FPage->HitTest(P.x(), P.y()))
            PostChild(F, false);
    }
}

void TkrModelViewWidget::ReleaseAt(Qt::KeyboardModifiers mods, const QPoint &client)
{
    // Taken down while the drag's state and geometry are still in place; the cases below change
    // both.
    DrawDragImage(false);
    const QPoint P = ScreenPos(client);
    const double z = FPage->Zoom();
    switch (State()) {
    case msSelecting:
        FDragEndPos = P;
        if (!(mods & Qt::ShiftModifier))
            SetState(msNormal);
        SelectByBand();
        break;
    case msSizing: {
        TkrDrawObject *F = FPage->SelectItem();
        // A handle pressed and released without a change writes nothing and opens no update of the
        // page.
        if (F && F->IsRectObject() && !(FGrabRect == FDragStartRect)) {
            FPage->BeginUpdate();
            F->SetBoundsRect(FGrabRect);
            FPage->EndUpdate();
        }
        break;
    }
    case msMoving: {
        if (FChangeMovingMode)
            break; // a click, not a move
        const QPoint d = MoveDelta();
        // Turns page pixels into model units: 30 pixels at zoom 1.5 move the selection by 20.
        if (d.x() != 0 || d.y() != 0)
            FPage->MoveSelection(int(KrRound(d.x() / z)), int(KrRound(d.y() / z)));
        break;
    }
    case msRelationing: {
        TkrDrawObject *start = FPage->SelectItem();
        if (!start || !start->IsRectObject())
            break;
        TkrDrawObject *target = FPage->HitTest(P.x(), P.y());
        if (!target)
            break;
        const bool entity = dynamic_cast<TkrEntity *>(target) != nullptr;
        const bool shape = dynamic_cast<TkrShape *>(target) != nullptr;
        // A relation may end on an entity, while a shape is accepted as target only with the
        // connector tool. A release elsewhere creates nothing and leaves the tool in hand.
        if (entity || (shape && (Mode() == mmShapeConnect))) {
            FPage->ConnectFigures(start, target, Mode());
            if (gOption.DiagramMode == dmArrow)
                SetMode(mmArrow);
        }
        break;
    }
    case msRelationSizingC:
    case msRelationSizingL: {
        auto *line = dynamic_cast<TkrLineObject *>(FPage->SelectItem());
        if (!line)
            break;
        FPage->BeginUpdate();
        // Has to come before Assign, while the line still has its old points, and within the
        // update.
        FPage->RecordLineObject(line);
        line->Line().Assign(FDragLine);
        line->CalcRect();
        FPage->EndUpdate();
        line->Invalidate();
        SetGrabPos(line);
        break;
    }
    case msShapeCreating:
    case msShapeCreatingL:
        FDragEndPos = P;
        FPage->CreateShapeFromDrag(Mode(), FDragStartPos, FDragEndPos);
        if (gOption.DiagramMode == dmArrow)
            SetMode(mmArrow);
        break;
    case msCopySelecting: {
        FDragEndPos = P;
        const QRect r = Normalised(FDragStartPos, FDragEndPos);
        // The area is converted to model units, so what the receiver of CopyToImage gets does not
        // depend on the zoom it was marked at.
        const QRect model(QPoint(int(KrRound(r.left() / z)), int(KrRound(r.top() / z))),
                          QPoint(int(KrRound(r.right() / z)), int(KrRound(r.bottom() / z))));
        Q_EMIT CopyToImage(model);
        // The copy tool is put away after one use, whatever DiagramMode says.
        SetMode(mmArrow);
        break;
    }
    default:
        break;
    }
    // The cases leave by break and not by return, so no drag or scroll state outlasts the release.
    SettleState();
    FPage->HighlightSelectItem();
}

void TkrModelViewWidget::SelectByBand()
{
    const QRect band = Normalised(FDragStartPos, FDragEndPos);
    // Entities first, by name; then shapes, lines and the other boxes.
    QList<TkrDrawObject *> entities, others;
    for (TkrDrawObject *o : FPage->Shapes())
        others << o;
    for (TkrLineObject *o : FPage->LItems())
        others << o;
    for (TkrRectObject *o : FPage->RItems()) {
        if (dynamic_cast<TkrEntity *>(o))
            entities << o;
        else
            others << o;
    }
    // Entities whose names differ in case alone compare as equal, and the stable sort leaves them
    // in the page's order.
    std::stable_sort(entities.begin(), entities.end(), [](TkrDrawObject *a, TkrDrawObject *b) {
        return static_cast<TkrEntity *>(a)->Name().compare(static_cast<TkrEntity *>(b)->Name(),
                                                            Qt::CaseInsensitive) < 0;
    });
    for (TkrDrawObject *o : entities + others) {
        // A figure need not lie inside the band; overlapping it is enough.
        const QRect r = ToQRect(o->BoundsRect());
        if (o->Visible() && r.intersects(band))
            FPage->Selection().Add(o);
    }
}

// ---------------------------------------------------------------------------
// Scrolling on the timer: the edges while a drag is held, the middle button

void TkrModelViewWidget::ScrollBy(int dx, int dy)
{
    SetViewLeft(ViewLeft() + dx);
    SetViewTop(ViewTop() + dy);
}

void TkrModelViewWidget::ScrollStep()
{
    const QPoint c = FPointer;
    if (State() == msScroll) {
        if (gOption.ScrollMode == smAuto) {
            // Taking the pointer past the top or left edge ends auto scrolling.
            if (c.x() < 0 || c.y() < 0) {
                FScrollTimer.stop();
                SetState(msNormal);
                return;
            }
            // The speed grows with the distance from the press point: with ScrollAmount 10, a
            // pointer 60 pixels to the right scrolls 60 * 10 / 30 = 20 pixels per tick. Near that
            // point the result rounds to 0 and the page stands still.
            const int sx = int(KrRound((c.x() - FDragStartPos.x()) * gOption.ScrollAmount / 30.0));
            const int sy = int(KrRound((c.y() - FDragStartPos.y()) * gOption.ScrollAmount / 30.0));
            static const char *const names[3][3] = {{"SCROLL_LU", "SCROLL_U", "SCROLL_RU"},
                                                    {"SCROLL_L", "SCROLL_N", "SCROLL_R"},
                                                    {"SCROLL_LD", "SCROLL_D", "SCROLL_RD"}};
            // Each difference of comparisons is -1, 0 or 1, and the + 1 makes it an index.
            // Scrolling up (-1) and right (1) gives names[0][2], SCROLL_RU.
            SetCursorName(QString::fromLatin1(names[(sy > 0) - (sy < 0) + 1][(sx > 0) - (sx < 0) + 1]));
            ScrollBy(sx, sy);
        } else if (gOption.ScrollMode == smDrag) {
            SetCursorName(QStringLiteral("HAND"));
            // The page follows the pointer. The anchor moves along on each tick, so only the way
            // since the last tick is scrolled.
            ScrollBy(FDragStartPos.x() - c.x(), FDragStartPos.y() - c.y());
            FDragStartPos = c;
        }
        return;
    }
    const TkrModelViewState s = State();
    // The timer may still fire after the drag has been settled or the button released; this stops
    // it.
    if (s == msNormal || s == msMultiSelect || !FButtonHeld) {
        FScrollTimer.stop();
        return;
    }
    const int w = ClientWidth(), h = ClientHeight();
    int dx = 0, dy = 0;
    // The distance past the edge is the speed: 25 pixels beyond the right side scroll 25 pixels
    // per tick. Back inside, both values are 0 and the timer stops until MoveTo starts it again.
    if (c.x() < 0)
        dx = c.x();
    else if (c.x() > w)
        dx = c.x() - w;
    if (c.y() < 0)
        dy = c.y();
    else if (c.y() > h)
        dy = c.y() - h;
    if (dx == 0 && dy == 0) {
        FScrollTimer.stop();
        return;
    }
    ScrollBy(dx, dy);
    // Without this the outline would stay behind: no move event comes from a resting pointer, yet
    // it now stands over another place on the page.
    MoveTo(FPointerMods, c);
}

void TkrModelViewWidget::wheelEvent(QWheelEvent *e)
{
    const bool down = e->angleDelta().y() < 0;
    if (e->modifiers() & Qt::ControlModifier) {
        down ? FPage->ZoomDown() : FPage->ZoomUp();
        SyncZoom();
    } else {
        // Each event moves one line step, whatever the size of its delta.
        verticalScrollBar()->triggerAction(down ? QAbstractSlider::SliderSingleStepAdd
                                                : QAbstractSlider::SliderSingleStepSub);
    }
    e->accept();
}

// ---------------------------------------------------------------------------
// Cursor

void TkrModelViewWidget::SetCursorName(const QString &name)
{
    FCursorName = name;
    // The program's own cursor images are not drawn yet: the closest
    // standard shape stands in for each name.
    Qt::CursorShape shape = Qt::ArrowCursor;
    // The comparison respects case, so "hand point" and "HAND" are different cursors. A name that
    // matches nothing keeps the arrow, and FCursorName still tells apart names that share a shape.
    if (name == u"hand point")
        shape = Qt::PointingHandCursor;
    else if (name == u"size all" || name.startsWith(u"SCROLL_"))
        shape = Qt::SizeAllCursor;
    else if (name == u"size we")
        shape = Qt::SizeHorCursor;
    else if (name == u"size ns")
        shape = Qt::SizeVerCursor;
    else if (name == u"HAND")
        shape = Qt::ClosedHandCursor;
    else if (name == u"cross" || name == u"ENTITY" || name == u"VIEW" || name == u"SHAPE" ||
             name == u"SHAPE_CONNECT" || name.contains(u"RELATION") || name.contains(u"SUBTYPE"))
        shape = Qt::CrossCursor;
    viewport()->setCursor(shape);
}

// Alt is tested before the tool because PressAt lets it act on rows whatever figure tool is
// chosen. Presses, moves and releases of keys come here too, so the shape follows Alt without a
// pointer move.
void TkrModelViewWidget::UpdateCursor(Qt::KeyboardModifiers mods)
{
    if (mods & Qt::AltModifier) {
        SetCursorName(QStringLiteral("hand point"));
        return;
    }
    const TkrModelViewMode mode = Mode();
    if (mode == mmArrow) {
        // Key events carry no pointer position, so it is read from the system.
        const QPoint P = ScreenPos(viewport()->mapFromGlobal(QCursor::pos()));
        TkrDrawObject *F = FPage->HitTest(P.x(), P.y());
        if (IsFreeLine(F)) {
            SetCursorName(QStringLiteral("size all"));
            return;
        }
        if (auto *l = dynamic_cast<TkrLineObject *>(F)) {
            const int n = l->HitTestLine(P.x(), P.y());
            const TPointList &pts = l->Line().Points();
            // Segment n runs from point n to n + 1, so the last point starts none. A segment with
            // equal x is vertical and is dragged sideways, hence "size we".
            if (n >= 0 && n + 1 < pts.size()) {
                SetCursorName(pts[n].x() == pts[n + 1].x() ? QStringLiteral("size we") : QStringLiteral("size ns"));
                return;
            }
        }
        SetCursorName(QStringLiteral("arrow"));
        return;
    }
    const bool ie = FPage->ERDType() == etIE;
    const QString prefix = ie ? QStringLiteral("IE_") : QStringLiteral("IDEF1X_");
    switch (mode) {
    case mmAttribute:
        SetCursorName(QStringLiteral("hand point"));
        break;
    case mmEntity:
        SetCursorName(QStringLiteral("ENTITY"));
        break;
    case mmView:
        SetCursorName(QStringLiteral("VIEW"));
        break;
    case mmSubType:
        SetCursorName(prefix + u"SUBTYPE");
        break;
    case mmRelationIdent:
        SetCursorName(prefix + u"RELATION1");
        break;
    case mmRelationNonIdent:
        SetCursorName(prefix + u"RELATION2");
        break;
    case mmRelationMtoM:
        SetCursorName(prefix + u"RELATION3");
        break;
    case mmShapeConnect:
        SetCursorName(QStringLiteral("SHAPE_CONNECT"));
        break;
    case mmCopySelect:
        SetCursorName(QStringLiteral("cross"));
        break;
    default:
        SetCursorName(QStringLiteral("SHAPE"));
        break;
    }
}

// ---------------------------------------------------------------------------
// Keys

void TkrModelViewWidget::keyPressEvent(QKeyEvent *e)
{
    // A key the canvas has no use for goes to the base class, which can scroll with it or leave it
    // to the parent.
    if (!HandleKey(e->key(), e->modifiers()))
        QAbstractScrollArea::keyPressEvent(e);
    UpdateCursor(e->modifiers());
}

void TkrModelViewWidget::keyReleaseEvent(QKeyEvent *e)
{
    QAbstractScrollArea::keyReleaseEvent(e);
    UpdateCursor(e->modifiers());
}

// Serves the canvas and the in-place editor alike; true means the key was used. What a key does
// depends on three things: whether the editor is open, how many rows are selected, and whether
// there is a figure.
bool TkrModelViewWidget::HandleKey(int key, Qt::KeyboardModifiers)
{
    TkrDrawObject *F = FPage->SelectItem();
    const QList<int> &rows = FPage->SelectAttrs();
    if (IsEnter(key)) {
        if (FEditorMode) {
            HideEditor();
            return true;
        }
        // Enter opens the editor for a single row. With no rows it counts as a double click on the
        // figure, and with several it is left unhandled.
        if (rows.size() == 1) {
            ShowEditor();
            return true;
        }
        if (rows.isEmpty() && F) {
            PostChild(F, true);
            return true;
        }
        return false;
    }
    if (key == Qt::Key_F2) {
        if (!FEditorMode && rows.size() == 1) {
            ShowEditor();
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Delete) {
        if (!FEditorMode && F) {
            // Queued like the menu's command, so the key handler has returned
            // before the question box opens.
            QMetaObject::invokeMethod(this, &TkrModelViewWidget::ClearSelection, Qt::QueuedConnection);
            return true;
        }
        return false;
    }
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (!arrow)
        return false;
    if ((FEditorMode || !rows.isEmpty()) && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        NavigateRow(key == Qt::Key_Up);
        return true;
    }
    // Left and Right are refused while rows are selected or edited, so the box does not move under
    // them.
    if (FEditorMode || !rows.isEmpty())
        return false;
    const int sx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
    const int sy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
    if (F) {
        // A step is one grid unit when snapping is on and one model unit otherwise. MoveSelection
        // takes model units, so the zoom plays no part.
        const int gx = FPage->AjustGrid() ? FPage->GridSizeX() : 1;
        const int gy = FPage->AjustGrid() ? FPage->GridSizeY() : 1;
        FPage->MoveSelection(sx * gx, sy * gy);
        return true;
    }
    // With nothing selected the arrows scroll. One of sx and sy is 0, so their sum carries the
    // direction.
    QScrollBar *bar = sx ? horizontalScrollBar() : verticalScrollBar();
    bar->triggerAction((sx + sy) < 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
    return true;
}

// Moves the row selection one step, or to the name when there is no further row. An open editor is
// closed first, which applies its text, and is opened again on the new row.
void TkrModelViewWidget::NavigateRow(bool up)
{
    const bool wasEditing = FEditorMode;
    HideEditor();
    TkrDrawObject *F = FPage->SelectItem();
    QList<int> &rows = FPage->SelectAttrs();
    if (!F || rows.isEmpty())
        return;
    // Only the first selected row counts as the starting point; a multiple selection shrinks to
    // the one row chosen.
    const int i = rows.first();
    rows.clear();
    int chosen = -1;
    bool found = false;
    const TkrShowLevel level = FPage->ShowLevel();
    if (auto *en = dynamic_cast<TkrEntity *>(F)) {
        if (level != slEntity) {
            const TkrAttributeList &attrs = en->Instance()->Attributes();
            const int n = int(attrs.Count());
            // At these levels the walk can reach rows outside the primary key; at slKey_FK the
            // listed() test narrows them to foreign keys.
            const bool others = level == slDefine || level == slDataType || level == slKey_FK;
            auto key = [&](int k) { return attrs.GetItem(k)->IsPrimaryKey(); };
            auto listed = [&](int k) {
                // At the key-and-FK level only key and foreign-key rows show.
                if (key(k))
                    return true;
                if (level == slKey_FK)
                    return attrs.GetItem(k)->FKItems().Count() > 0;
                return others;
            };
            // Finds the next listed row of the wanted kind in one direction. It returns -2 for
            // none, because -1 already means the name.
            auto nearest = [&](int from, int step, bool wantKey) {
                for (int k = from; k >= 0 && k < n; k += step)
                    if (key(k) == wantKey && listed(k))
                        return k;
                return -2;
            };
            const bool fromKey = i >= 0 && i < n && key(i);
            int k = -2;
            // The walk passes the primary keys first and then the others, though the list may mix
            // them. With keys at 0 and 2 and plain rows at 1 and 3, the order is 0, 2, 1, 3: down
            // from 2 gives 1 and up from 1 gives 2. Up from the name starts past the end and
            // reaches 3; going past either end selects the name.
            if (up) {
                const int start = i < 0 ? n : i;
                if (fromKey) {
                    k = nearest(start - 1, -1, true);
                } else {
                    if (others)
                        k = nearest(start - 1, -1, false);
                    if (k == -2)
                        k = nearest(n - 1, -1, true);
                }
            } else {
                if (i < 0 || fromKey) {
                    k = nearest(i + 1, 1, true);
                    if (k == -2 && others)
                        k = nearest(0, 1, false);
                } else {
                    k = nearest(i + 1, 1, false);
                }
            }
            if (k >= 0) {
                chosen = k;
                found = true;
            }
        }
    } else if (auto *vw = dynamic_cast<TkrView *>(F)) {
        const int n = int(vw->Instance()->Columns().Count());
        if (level != slEntity) {
            // Columns have no key group and are walked by index. Going up from the first or down
            // from the last finds nothing, which selects -1.
            if (up && i > 0) {
                chosen = i - 1;
                found = true;
            } else if (!up && i >= 0 && i < n - 1) {
                chosen = i + 1;
                found = true;
            }
        }
    }
    rows = {found ? chosen : -1};
    // Keeps the new row's name for the comparison in HideEditor, as PressRow does for a mouse
    // press.
    if (auto *en = dynamic_cast<TkrEntity *>(F); en && found)
        FOldAttrName = en->Instance()->Attributes().GetItem(chosen)->Name();
    // The repaint goes through the object and not just the selected figure, so further figures
    // that show the same object follow as well.
    if (TkrModelObject *o = F->ModelObject()) {
        for (TkrDrawObjectIntf *d : o->DrawObjects())
            d->Invalidate();
    } else {
        F->Invalidate();
    }
    if (wasEditing)
        ShowEditor();
}

void TkrModelViewWidget::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    // The editor taking the focus is no leaving.
    if (FInplaceEdit && QApplication::focusWidget() == FInplaceEdit)
        return;
    // A popup such as a context menu takes the focus for a moment, and editing goes on behind it.
    // Any other loss ends editing and applies the text.
    if (e->reason() != Qt::PopupFocusReason)
        HideEditor();
}

// ---------------------------------------------------------------------------
// In-place editing

void TkrModelViewWidget::ShowEditor()
{
    // May be called again for a row that is already open, as scrolling does. It then just places
    // the editor and keeps the typed text and its selection. It needs exactly one selected row and
    // the focus on the canvas or in the editor.
    TkrDrawObject *F = FPage->SelectItem();
    const bool focused = hasFocus() || viewport()->hasFocus() || (FInplaceEdit && FInplaceEdit->hasFocus());
    if (!isVisible() || !focused || !F || FPage->SelectAttrs().size() != 1)
        return;
    // Editing happens at zoom 1 or above. This must precede the rest, since a zoom change closes
    // the editor and shifts the view, and the row's rectangle has to be taken from the final
    // position.
    if (FPage->Zoom() < 1) {
        FPage->SetZoom(1.0f);
        SyncZoom();
        ScrollInView(F);
    }
    const int row = FPage->SelectAttrs().first();
    if (!FInplaceEdit)
        FInplaceEdit = new TInplaceEdit(this);
    if (FInplaceObj != F || FInplaceRow != row || !FEditorMode) {
        // Another row still open gets its text applied before the field is filled anew.
        if (FInplaceObj && (FInplaceObj != F || FInplaceRow != row))
            HideEditor();
        FInplaceObj = F;
        FInplaceRow = row;
        QFont font = F->AttrFont().toQFont();
        FInplaceEdit->setFont(font);
        FInplaceEdit->setText(InplaceEditText(FPage, F, row));
        FInplaceEdit->selectAll();
    }
    TRect r;
    if (auto *en = dynamic_cast<TkrEntity *>(F))
        r = en->GetAttrRect(row);
    else if (auto *vw = dynamic_cast<TkrView *>(F))
        r = vw->GetAttrRect(row);
    FEditorMode = true;
    FInplaceEdit->Move(ToQRect(r));
}

// Renames the object as the user types. Empty text is skipped, so clearing the field to type a new
// name does not blank the old one. The result is not looked at here; a duplicate is reported by
// HideEditor.
void TkrModelViewWidget::UpdateText()
{
    if (!FInplaceObj || !FInplaceEdit || FInplaceEdit->text().isEmpty())
        return;
    ApplyInplaceName(FPage, FInplaceObj, FInplaceRow, FInplaceEdit->text());
}

void TkrModelViewWidget::HideEditor()
{
    FEditorMode = false;
    if (!FInplaceEdit || !FInplaceObj) {
        if (FInplaceEdit)
            FInplaceEdit->Hide();
        return;
    }
    // Copied because the members are cleared before the text is applied; from here on the function
    // works on these locals.
    TkrDrawObject *F = FInplaceObj;
    const int row = FInplaceRow;
    const QString typed = FInplaceEdit->text();
    // Clear first: a message box below may take the focus and call again.
    FInplaceObj = nullptr;
    FInplaceRow = -1;
    FInplaceEdit->Hide();
    auto *en = dynamic_cast<TkrEntity *>(F);
    TkrAttribute *attr = nullptr;
    bool propagate = false;
    // Only an attribute row of an entity can carry its name on to foreign keys. The entity's own
    // name (-1) and the columns of a view skip this.
    if (en && row >= 0 && row < en->Instance()->Attributes().Count()) {
        attr = en->Instance()->Attributes().GetItem(row);
        // FOldAttrName is passed because UpdateText has renamed the attribute during typing, so
        // attr no longer has the former name.
        propagate = KeyCopiesCarryName(en->Instance(), attr, FOldAttrName);
    }
    const TkrInplaceResult result = typed.isEmpty() ? TkrInplaceResult::Empty
                                                    : ApplyInplaceName(FPage, F, row, typed);
    if (result == TkrInplaceResult::Duplicate) {
        // The model kept its name: say so, rather than let the typed text
        // pass for a rename.
        MsgBoxFmt(QStringLiteral("同じ%sが既に存在しています。"), {InplaceFieldLabel(FPage, F, row)},
                  MB_ICONEXCLAMATION | MB_OK);
    }
    // Asked only when the name really differs from the one before editing, so opening and closing
    // the editor raises no question.
    if (propagate && attr->Name() != FOldAttrName) {
        if (MsgBox(QStringLiteral("主キー項目の情報を外部キー項目に反映させますか？"),
                   MB_ICONQUESTION | MB_YESNO) == IDYES)
            PropagateKeyColumns(en->Instance());
    }
    // The next edit of the same row compares with this name, so an answered question is not asked
    // again.
    if (attr)
        FOldAttrName = attr->Name();
    F->Invalidate();
}

// ---------------------------------------------------------------------------
// Clicks carry the figure's identity and find it again when they arrive

TkrModelViewWidget::FigureRef TkrModelViewWidget::RefOf(TkrDrawObject *F) const
{
    // F must not be null. The identity is read now, while the figure is certain to exist.
    FigureRef ref;
    ref.Figure = F;
    ref.Object = F->ModelObject();
    ref.ObjectID = ref.Object ? ref.Object->ID() : 0;
    if (auto *s = dynamic_cast<TkrShape *>(F))
        ref.ShapeID = s->ShapeID();
    return ref;
}

TkrDrawObject *TkrModelViewWidget::Resolve(const FigureRef &ref) const
{
    // Compared as addresses first: the figure may be gone.
    TkrDrawObject *F = nullptr;
    // The cast brings both sides to the same pointer type, so addresses are compared without
    // touching ref.Figure itself.
    for (TkrRectObject *o : FPage->RItems())
        if (static_cast<TkrDrawObject *>(o) == ref.Figure)
            F = o;
    for (TkrLineObject *o : FPage->LItems())
        if (static_cast<TkrDrawObject *>(o) == ref.Figure)
            F = o;
    if (FPage->Shapes().contains(ref.Figure))
        F = ref.Figure;
    if (!F)
        return nullptr;
    // A new figure at a freed figure's address shows something else.
    if (F->ModelObject() != ref.Object || (ref.Object && ref.Object->ID() != ref.ObjectID))
        return nullptr;
    if (auto *s = dynamic_cast<TkrShape *>(F); s && s->ShapeID() != ref.ShapeID)
        return nullptr;
    return F;
}

// Queues the click so that the handlers run after the mouse or key handler has returned and may
// open dialogs or delete figures. The model's callback comes first and the widget's signal second.
void TkrModelViewWidget::PostChild(TkrDrawObject *F, bool dbl)
{
    const FigureRef ref = RefOf(F);
    // Becomes null if the widget is destroyed. The queued call checks it at the start and again
    // after the callback, which could have closed the page.
    QPointer<TkrModelViewWidget> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, ref, dbl] {
            if (!self)
                return;
            TkrDrawObject *G = self->Resolve(ref);
            if (!G)
                return;
            if (TkrModel *m = self->Model()) {
                const TChildControlEvent &ev = dbl ? m->OnChildDblClick : m->OnChildClick;
                if (ev)
                    ev(self->FPage, G);
            }
            if (!self)
                return;
            // Resolved a second time because the callback may have deleted the figure; the signal
            // is then dropped.
            if (TkrDrawObject *H = self->Resolve(ref))
                dbl ? Q_EMIT self->ChildDblClick(H) : Q_EMIT self->ChildClick(H);
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Edit commands

bool TkrModelViewWidget::EditCommand(TkrEditCommand command)
{
    // True means that the command belongs to the canvas, not that it did something: Undo with
    // nothing to undo also gives true.
    switch (command) {
    case TkrEditCommand::Undo:
        if (FPage->CanUndo())
            FPage->Undo();
        return true;
    case TkrEditCommand::Redo:
        if (FPage->CanRedo())
            FPage->Redo();
        return true;
    case TkrEditCommand::Copy:
        if (FPage->SelectItem())
            CopyToClipboard();
        return true;
    case TkrEditCommand::Cut:
        CutSelection();
        return true;
    case TkrEditCommand::Paste:
        PasteFromClipboard();
        return true;
    case TkrEditCommand::Clear:
        ClearSelection();
        return true;
    case TkrEditCommand::Restore:
        RestoreBeforeDelete();
        return true;
    case TkrEditCommand::SelectAll:
        HideEditor();
        FPage->SelectAll();
        SettleState();
        viewport()->update();
        return true;
    }
    return false;
}

void TkrModelViewWidget::CopyToClipboard()
{
    QGuiApplication::clipboard()->setText(FPage->CopyToText());
}

void TkrModelViewWidget::PasteFromClipboard()
{
    HideEditor();
    const QString text = QGuiApplication::clipboard()->text();
    QStringList notes;
    try {
        // Either throws EkrError, shown as an error, or returns notes, shown one per line after
        // the paste. The notes do not mean that the paste failed.
        notes = FPage->PasteFromText(text);
    } catch (const EkrError &e) {
        ScrollTo(0, 0);
        MsgBox(e.message(), MB_ICONERROR | MB_OK);
        Repaint();
        return;
    }
    SettleState();
    if (!notes.isEmpty())
        MsgBox(notes.join(QLatin1Char('\n')), MB_ICONINFORMATION | MB_OK);
    Repaint();
}

bool TkrModelViewWidget::AskDelete(bool &all)
{
    // The choice stands at "all models" unless the check box changes it through the pointer. The
    // box is offered only on a sub-model and without selected rows. No is the default button, so a
    // hasty Enter deletes nothing.
    all = true;
    TkrCheckItems items;
    if (OnSubModel() && !FPage->RowsSelected())
        items.append({QStringLiteral("全てのモデルから削除する"), &all});
    return MsgDlgCheck(QStringLiteral("選択中のオブジェクトを削除しますか？"),
                       MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2, items) == IDYES;
}

void TkrModelViewWidget::ClearSelection()
{
    if (!FPage->SelectItem())
        return;
    HideEditor();
    bool all = true;
    if (!AskDelete(all))
        return;
    FPage->ClearHighlight(2);
    // Has to run before the deletion: RestoreBeforeDelete offers this same file to go back to.
    if (TkrModel *m = Model())
        m->SaveToDelFile(m->DelFileName());
    FPage->DeleteSelection(all || !OnSubModel() || FPage->RowsSelected());
    SettleState();
    Repaint();
}

void TkrModelViewWidget::CutSelection()
{
    if (!FPage->SelectItem())
        return;
    HideEditor();
    bool all = true;
    // Cutting asks only on a sub-model, where it must be known whether the object leaves every
    // model; on the main model it goes ahead without a question.
    if (OnSubModel() && !AskDelete(all))
        return;
    // Copied after the question, so that a refusal leaves the clipboard alone, and before the
    // deletion, while the selection still exists.
    CopyToClipboard();
    FPage->DeleteSelection(all || !OnSubModel());
    SettleState();
    Repaint();
}

void TkrModelViewWidget::RestoreBeforeDelete()
{
    TkrModel *m = Model();
    if (!m || !gOption.DelBackMode)
        return;
    const QString path = m->DelFileName();
    // Nothing is loaded here; the path is handed to whoever handles the signal, and without a file
    // no request is made.
    if (QFileInfo::exists(path))
        Q_EMIT RestoreRequested(path);
}

// ---------------------------------------------------------------------------
// Drag and drop: objects of the tree, rows between entity boxes

QMimeData *TkrModelViewWidget::ObjectDragData(const TkrModel *doc, const TkrModelObject *object)
{
    // The caller takes ownership of the returned data.
    auto *data = new QMimeData;
    // An attribute lives in its entity, not among the model's top objects.
    const auto *attr = dynamic_cast<const TkrAttribute *>(object);
    // An owner of 0 marks an object that is found directly in the model. In a model with ID 3,
    // attribute 120 of entity 45 is written as "3 120 45".
    const qint64 owner = attr && attr->Entity() ? attr->Entity()->ID() : 0;
    data->setData(kObjectMime, QStringLiteral("%1 %2 %3").arg(doc->ModelID()).arg(object->ID()).arg(owner).toLatin1());
    return data;
}

TkrModelObject *TkrModelViewWidget::DraggedObject(const TkrModel *doc, const QMimeData *data)
{
    if (!doc || !data || !data->hasFormat(kObjectMime))
        return nullptr;
    const QList<QByteArray> parts = data->data(kObjectMime).split(' ');
    // Data of another model is refused, because its numbers would be looked up here and could hit
    // an unrelated object.
    if (parts.size() != 3 || parts[0].toInt() != doc->ModelID())
        return nullptr;
    const qint64 id = parts[1].toLongLong(), owner = parts[2].toLongLong();
    TkrModelInstance *root = doc->Instance();
    if (owner == 0)
        return root->FindID(id);
    auto *entity = root->FindID<TkrEntityInstance>(owner);
    if (!entity)
        return nullptr;
    // An attribute is searched for among those of its owner; null comes back if it has been
    // removed since the drag began.
    const TkrAttributeList &attrs = entity->Attributes();
    for (qsizetype i = 0; i < attrs.Count(); ++i)
        if (attrs.GetItem(i)->ID() == id)
            return attrs.GetItem(i);
    return nullptr;
}

void TkrModelViewWidget::StartRowDrag()
{
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    // The data holds this widget's address as a number, which is compared in AcceptsDrop and not
    // used as a pointer. The rows themselves are not in it; DropRows works from the page at the
    // time of the drop.
    data->setData(kRowsMime, QByteArray::number(quintptr(this)));
    drag->setMimeData(data);
    // Set for as long as exec runs, which lasts until the drop or its cancelling. Together with
    // the address it shows that the rows come from a drag in progress on this canvas.
    FRowDragging = true;
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    FRowDragging = false;
}

bool TkrModelViewWidget::AcceptsDrop(const QDropEvent *e, TkrDrawObject **target) const
{
    const QPoint P = ScreenPos(e->position().toPoint());
    // The figure is handed back even when the drop is refused, so callers use it only after a true
    // result. It may be null over the empty page.
    TkrDrawObject *T = FPage->HitTest(P.x(), P.y());
    *target = T;
    const QMimeData *data = e->mimeData();
    if (data->hasFormat(kRowsMime)) {
        // Rows only go between boxes of the canvas they started on.
        return FRowDragging && data->data(kRowsMime) == QByteArray::number(quintptr(this)) &&
               FPage->RowsSelected() && dynamic_cast<TkrEntity *>(T);
    }
    return CanDropObject(FPage, DraggedObject(Model(), data), T);
}

void TkrModelViewWidget::dragEnterEvent(QDragEnterEvent *e)
{
    // Decides by format alone; whether the place suits is tested in dragMoveEvent and again at the
    // drop, since it changes with the pointer.
    if (e->mimeData()->hasFormat(kRowsMime) || e->mimeData()->hasFormat(kObjectMime))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TkrModelViewWidget::dragMoveEvent(QDragMoveEvent *e)
{
    TkrDrawObject *T = nullptr;
    if (!AcceptsDrop(e, &T)) {
        e->ignore();
        return;
    }
    const bool copy = e->modifiers() & Qt::ControlModifier;
    if (e->mimeData()->hasFormat(kRowsMime)) {
        SetCursorName(copy ? QStringLiteral("DOMAINPLUS") : QStringLiteral("DOMAIN"));
        // The action is set to what the drop will really do: Ctrl copies, otherwise the rows move.
        e->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        e->accept();
        return;
    }
    e->acceptProposedAction();
}

void TkrModelViewWidget::dropEvent(QDropEvent *e)
{
    TkrDrawObject *T = nullptr;
    if (!AcceptsDrop(e, &T)) {
        e->ignore();
        return;
    }
    HideEditor();
    if (e->mimeData()->hasFormat(kRowsMime)) {
        const bool copy = e->modifiers() & Qt::ControlModifier;
        try {
            // The static cast holds because AcceptsDrop admits rows over a TkrEntity only. Text
            // that comes back is put on the clipboard; an empty result leaves the clipboard as it
            // was.
            const QString text = DropRows(FPage, static_cast<TkrEntity *>(T), copy);
            if (!text.isEmpty())
                QGuiApplication::clipboard()->setText(text);
        } catch (const EkrError &err) {
            MsgBox(err.message(), MB_ICONERROR | MB_OK);
        }
        e->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        e->accept();
        SettleState();
        Repaint();
        return;
    }
    // Objects are placed at the pointer, in the same page pixels as the hit test used to find T.
    const QPoint P = ScreenPos(e->position().toPoint());
    DropObject(FPage, DraggedObject(Model(), e->mimeData()), T, P.x(), P.y());
    e->acceptProposedAction();
    Repaint();
}
