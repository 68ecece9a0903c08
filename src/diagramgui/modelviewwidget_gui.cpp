/*
 * Shows one diagram page in a scrolling viewport and runs its in-place name editor, state changes
 * and edit commands. Figures and drag points are kept in page pixels, and the scroll bar values
 * are the page pixel at the viewport's top-left corner, so viewport coordinates are page pixels
 * minus those values. Repaint requests and paintEvent pass through SyncZoom, which compares the
 * page's zoom and display settings with the last ones seen and brings editor, scroll ranges and
 * document callbacks into line. Typing in the editor renames the model at once, and EndEditing
 * settles or takes back the result. Clicks are queued with a figure's identity and resolved again
 * on arrival.
 */
#include "diagramgui/modelviewwidget_gui.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyleHints>

#include "common/kroption.h"
#include "common/krutils.h"
#include "controls/krprinter.h"
#include "diagram/entitybox.h"
#include "diagram/inplacename.h"
#include "diagram/model.h"
#include "diagram/subtypebox.h"
#include "diagramgui/modelviewwidget_p.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/view.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace canvas_detail;

// What a queued click carries: the figure and what it shows, so that a figure
// deleted (and its memory reused) before the click arrives is not mistaken.
struct TkrModelViewWidget::FigureRef
{
    // Only an address to compare until Resolve has found it among the page's figures; it must not
    // be dereferenced before that.
    TkrDrawObject *Figure = nullptr;
    TkrModelObject *Object = nullptr;
    qint64 ObjectID = 0;
    // Stays 0 for a figure that is not a TkrShape.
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
    setFocusPolicy(Qt::ClickFocus);
    setTextMargins(2, 0, 2, 0);
    hide();
    // textEdited comes only from the user's typing, not from setText, so filling the field in
    // ShowEditor does not write to the model.
    connect(this, &QLineEdit::textEdited, FOwnerView, [this] { FOwnerView->UpdateText(); });
}

void TInplaceEdit::Move(const QRect &loc)
{
    if (loc.isEmpty()) {
        Hide();
        return;
    }
    setGeometry(loc);
    show();
    raise();
    if (FOwnerView->hasFocus() || FOwnerView->viewport()->hasFocus() || hasFocus())
        setFocus();
}

void TInplaceEdit::Hide()
{
    // Read before hiding, because a hidden widget loses the focus and the canvas would then not
    // get it back.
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

// Plain Left, Home, Right and End leave the editor only when the caret cannot go further that way
// or the whole text is selected. With "ABC" fully selected, selStart is 0 and selLen equals len at
// 3, so Left goes to the canvas. With the caret after "A", selStart is 1 and Left stays in the
// editor. With only "A" selected, selLen is 1, neither 0 nor 3, so it stays too. In an empty field
// these keys go to the canvas.
bool TInplaceEdit::KeyGoesToCanvas(const QKeyEvent *e) const
{
    const Qt::KeyboardModifiers m = e->modifiers();
    const bool ctrl = m & Qt::ControlModifier;
    const int len = text().size();
    const int pos = cursorPosition();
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
        return ctrl ||
               (selStart + selLen == len && (pos == len || selLen == len) && (selLen == 0 || selStart == 0));
    case Qt::Key_Insert:
        // Insert with Shift or Ctrl stays with the line edit, which uses those combinations for
        // paste and copy.
        return !(m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    case Qt::Key_Delete:
        return ctrl;
    default:
        return false;
    }
}

bool TInplaceEdit::event(QEvent *e)
{
    // Qt's own event handling would use Tab to move the focus to another widget before
    // keyPressEvent saw it, so Tab presses are handed over here.
    if (QKeyEvent *k = TabPress(e)) {
        keyPressEvent(k);
        return true;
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
    if (key == Qt::Key_F2) {
        Deselect();
        return;
    }
    if (KeyGoesToCanvas(e)) {
        // The canvas's answer is ignored: a key that belongs to the canvas does not fall back to
        // the line edit, even if the canvas had no use for it.
        FOwnerView->HandleKey(key, e->modifiers());
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TInplaceEdit::mousePressEvent(QMouseEvent *e)
{
    // The second press of the double click that opened the editor selects a word.
    qint64 &last = FOwnerView->FLastLeftPress;
    if (e->button() == Qt::LeftButton && last >= 0 &&
        FOwnerView->FClock.elapsed() - last <= QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
        // Using up the press makes a third quick click an ordinary one that places the caret.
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
    // Bars that are always on keep the viewport's size independent of the scroll ranges, which
    // SyncScrollBars computes from that size.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setMouseTracking(true);
    // Qt does not clear the background of an opaque widget, so paintEvent has to fill the whole
    // clip itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    FClock.start();
    FScrollTimer.setInterval(kScrollTick);
    connect(&FScrollTimer, &QTimer::timeout, this, &TkrModelViewWidget::ScrollStep);
    // A zoom outside the page's range leaves it without one: take 1.
    if (FPage->Zoom() <= 0)
        FPage->SetZoom(1.0f);
    // Recorded before SyncScrollBars, which sizes the ranges from it, and before the page gets its
    // host, so that the first SyncZoom finds no zoom change to report.
    FShownZoom = FPage->Zoom();
    FShownModelType = FPage->ModelType();
    SyncScrollBars();
    FPage->SetHost(this);
    SetCursorName(QStringLiteral("arrow"));
    SetGrabPos(FPage->SelectItem());
}

TkrModelViewWidget::~TkrModelViewWidget()
{
    FScrollTimer.stop();
    // Another widget may have become the page's host in the meantime; its attachment must stay.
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

// The scroll bars clamp to their range, so a position past the edge ends at the edge.
void TkrModelViewWidget::ScrollTo(int X, int Y)
{
    SetViewLeft(X);
    SetViewTop(Y);
}

void TkrModelViewWidget::ScrollInView(const TkrDrawObject *F)
{
    if (!F)
        return;
    const QRect visible(ViewLeft(), ViewTop(), ClientWidth(), ClientHeight());
    if (Meets(F->BoundsRect(), visible))
        return;
    // Half a viewport is subtracted to bring the figure's top-left corner to the middle. With a
    // width of 600, a figure at 1000 scrolls to 700 and appears at 300; one at 100 would give -200
    // and stops at 0.
    ScrollTo(std::max(0, F->Left() - ClientWidth() / 2), std::max(0, F->Top() - ClientHeight() / 2));
}

void TkrModelViewWidget::InvalidateRect(const TRect &R, bool)
{
    SyncZoom();
    // The rectangle is used as viewport coordinates, with no scroll offset taken off, and grows by
    // one pixel on each side.
    viewport()->update(ToQRect(R).adjusted(-1, -1, 1, 1));
}

void TkrModelViewWidget::Repaint()
{
    SyncZoom();
    viewport()->update();
}

// Moves the grab geometry to a figure. A running outline is switched off first and redrawn
// afterwards, because it may be drawn from the same FGrabRect or FDragLine that change here. With
// no figure the old geometry stays, and GrabShown hides the handles as long as nothing is
// selected.
void TkrModelViewWidget::SetGrabPos(TkrDrawObject *F)
{
    SyncZoom();
    if (!F)
        return;
    const bool outline = FDrawFlag;
    DrawDragImage(false);
    if (F->IsRectObject()) {
        FGrabType = gtRect;
        FGrabRect = F->BoundsRect();
    } else {
        FGrabType = gtLine;
        // The cast relies on every figure that is not a rect object being a TkrLineObject.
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

// Handles show only in msNormal, so they disappear during a drag and while several figures are
// selected. A box has handles 0 to 7, a link 0 to 2.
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
        // Indexes into xs and ys that run clockwise from the top-left corner. Handle 3 takes kx 2
        // and ky 1, the middle of the right side: for a box from (100,100) to (200,160) that is
        // (200,130), and with the view scrolled 50 to the right its rectangle starts at (147,127).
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

// Searches from 7 down, the reverse of the painting order in PaintGrabs, so that where handles
// overlap on a small box the one on top is hit. Returns -1 when there is none.
int TkrModelViewWidget::GrabAt(const QPoint &client) const
{
    for (int n = 7; n >= 0; --n) {
        // The centre handle of a link only marks the centre.
        if (GrabShown(n) && !(FGrabType == gtLine && n == 1) && GrabRect(n).contains(client))
            return n;
    }
    return -1;
}

// The figure is about to vanish, so editing is dropped without EndEditing, which would still apply
// names to it and invalidate it. The pointer is cleared before the editor hides, since hiding can
// move the focus.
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
    // The model shown, the detail and the shadows change the rows under the
    // editor: editing ends with them.
    // Page lines switched on read the current printer's metrics afresh.
    if (FPage->ShowPage() != FShownPageLines) {
        FShownPageLines = FPage->ShowPage();
        if (FShownPageLines && KrPrinter().HasPrinter())
            KrPrinter().Refresh();
    }
    // Packs three settings into one number for a single comparison: the model type in bit 0, the
    // show level from bit 1 and the shadows in bit 4. Type 1, level 2 with shadows gives 1 + 4 +
    // 16 = 21. The parts stay apart only while the type is 0 or 1 and the level is 0 to 7.
    const int shown = FPage->ModelType() | FPage->ShowLevel() << 1 | int(FPage->ShowShadow()) << 4;
    if (shown != FShownSettings) {
        // Stored before editing ends, so that a repaint request raised on the way finds nothing
        // changed and does not start over.
        FShownSettings = shown;
        // The typed text is in the model already; applied again now it
        // would land in the other model's name.
        if (FEditorMode)
            EndEditing(false);
    }
    // A switch of the model shown relabels the window's tree.
    if (FPage->ModelType() != FShownModelType) {
        FShownModelType = FPage->ModelType();
        if (TkrModel *m = Model(); m && m->OnChangedModelType)
            m->OnChangedModelType(FPage);
    }
    const double z = FPage->Zoom();
    if (z == FShownZoom || z <= 0)
        return;
    const double old = FShownZoom;
    // Read before the ranges change, because a shrinking range would already clamp the bars.
    const int left = ViewLeft(), top = ViewTop();
    FShownZoom = z;
    // Editing ends before the bars move; otherwise scrollContentsBy would bring the editor back in
    // the middle of the change.
    HideEditor();
    // The new ranges must be in place before the new position: going from zoom 1 to 2 turns a left
    // of 300 into 600, which the old range might cut off.
    SyncScrollBars();
    if (old > 0) {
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
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()}) {
        const int page = bar == horizontalScrollBar() ? viewport()->width() : viewport()->height();
        // A viewport larger than the zoomed page leaves the range at 0, so the page stays at the
        // top-left.
        bar->setRange(0, std::max(0, range - page));
        bar->setPageStep(std::max(1, page));
        // The step is the option squared, cut to 16 bits and at least 1. A size of 10 gives 100;
        // 200 gives 40000, which wraps to -25536 and ends as 1.
        bar->setSingleStep(step);
        bar->setTracking(true);
    }
}

// The end of each range depends on the viewport's size, so every resize recomputes it.
void TkrModelViewWidget::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    SyncScrollBars();
}

void TkrModelViewWidget::scrollContentsBy(int, int)
{
    // For the same figure and row ShowEditor only moves the editor, so text being typed survives
    // the scroll.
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
    // Settings are brought up to date first, since this can still change the scroll position that
    // origin is read from.
    SyncZoom();
    QPainter p(viewport());
    const QRect clip = e->rect();
    const QPoint origin(ViewLeft(), ViewTop());
    // The clip in page pixels, used to skip what lies outside it. Grid, page lines and figures are
    // painted with the painter shifted to page pixels; the grabs come after restore because
    // GrabRect already gives viewport coordinates, and PaintOutline does its own shift.
    const QRect C = clip.translated(origin);
    const TColor colour = FPage->ModelType() == mtLogical ? FPage->LColor() : FPage->PColor();
    p.fillRect(clip, ColorToQColor(colour));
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
    // Dots closer than 8 pixels are left out. The test also keeps a zoom or grid size of 0 from
    // reaching the divisions below.
    if (!FPage->ShowGrid() || gx * z < 8 || gy * z < 8)
        return;
    // The clip is turned into model units, and the loops round its start down to a multiple of the
    // grid: with a step of 10, a clip starting at unit 37 begins with the dot at 30, which at zoom
    // 1.5 lies at pixel 45.
    const int L = int(KrTrunc(C.left() / z)), T = int(KrTrunc(C.top() / z));
    const int R = int(KrTrunc((C.right() + 1) / z)), B = int(KrTrunc((C.bottom() + 1) / z));
    // One call for all dots of the area: a line per dot is far slower.
    QPolygon dots;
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
    // W and H are the model units that fit on one sheet. Printing at 50 percent divides by 0.5, so
    // a sheet holds twice as many units and the page lines lie twice as far apart.
    const double scale = po.Zoom / 100.0;
    const int W = int(KrTrunc(printer.GetPrintableWidth(po.MMLeftMargin, po.MMRightMargin) *
                              printer.PrinterToScreenRate() / scale));
    const int H = int(KrTrunc(printer.GetPrintableHeight(po.MMTopMargin, po.MMBottomMargin) *
                              printer.PrinterToScreenRate() / scale));
    // Keeps a sheet size of 0 out of the divisions below and avoids a page filled with lines.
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
    // Painted back to front: shapes lie at the bottom, links over them, and boxes on top.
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
        // A thin outline covers one pixel more than the rectangle's width and height, so it is
        // shrunk to stay inside the filled handle.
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
        // The points are normalised because the band may be dragged up or to the left of its
        // start.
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
                const TkrRectObject *a = l->ParentItem(), *b = l->ChildItem();
                // A link moves as a whole only when it has no ends or when both ends are selected
                // too. A link with one end outside the selection gets no outline.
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
        // Only these copies are snapped to the grid; the drag points themselves keep the raw
        // pointer position.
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

// Has to cover whatever PaintOutline draws in the same state, or remains of the outline stay on
// screen. A state that gets an outline there needs a case here as well. The bounds are gathered in
// page pixels and shifted to the viewport at the end, with a margin for the two-pixel pen.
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
        // The union ignores the empty rectangle it starts from. Links that PaintOutline leaves out
        // are counted too, which only enlarges the repainted area.
        for (TkrDrawObject *F : FPage->Selection())
            r |= ToQRect(F->BoundsRect()).translated(d);
        break;
    }
    default:
        break;
    }
    return r.adjusted(-4, -4, 4, 4).translated(-ViewLeft(), -ViewTop());
}

// Switches the outline on or off, or moves it when called with true while it is on. FOutlineShown
// remembers the area last shown, so the drag points may change before the call and the old outline
// is still wiped. Only off while already off does nothing.
void TkrModelViewWidget::DrawDragImage(bool on)
{
    if (on == FDrawFlag && !on)
        return;
    const QRect now = OutlineBounds();
    if (on)
        viewport()->update(FOutlineShown | now);
    else
        viewport()->update(FOutlineShown);
    FOutlineShown = on ? now : QRect();
    FDrawFlag = on;
}

// ---------------------------------------------------------------------------
// Tool and state

void TkrModelViewWidget::SetMode(TkrModelViewMode value)
{
    if (value == Mode())
        return;
    HideEditor();
    SetGrabVisible(false);
    FMode = value;
    SetState(msNormal);
    UpdateCursor(QGuiApplication::keyboardModifiers());
    // Called last, when tool, state and cursor already agree, so a handler sees the finished
    // change.
    if (TkrModel *m = Model(); m && m->OnChangedMode)
        m->OnChangedMode(FPage);
}

void TkrModelViewWidget::SetState(TkrModelViewState value)
{
    if (value != State()) {
        // The marker belongs to msScroll only and goes when that state is left.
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
            FMouseMovePanel->setGeometry(FDragStartPos.x() + 12, FDragStartPos.y() + 12, 8, 8);
            FMouseMovePanel->show();
            FMouseMovePanel->raise();
        }
        // Entering a move starts a clock; any other change of state has cleared the flag just
        // above.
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

void TkrModelViewWidget::CancelMode()
{
    DrawDragImage(false);
    FScrollTimer.stop();
    SetState(FPage->Selection().Count() >= 2 ? msMultiSelect : msNormal);
    if (FInplaceEdit)
        FInplaceEdit->deselect();
}

// Two or more selected figures give msMultiSelect, in which GrabShown shows no handles; fewer give
// msNormal.
void TkrModelViewWidget::SettleState()
{
    SetState(FPage->Selection().Count() >= 2 ? msMultiSelect : msNormal);
}

// ---------------------------------------------------------------------------
// In-place editing

void TkrModelViewWidget::ShowEditor()
{
    // Editing needs a visible canvas that has the focus and exactly one selected row. A negative
    // row stands for the figure's own name rather than an attribute.
    TkrDrawObject *F = FPage->SelectItem();
    const bool focused = hasFocus() || viewport()->hasFocus() || (FInplaceEdit && FInplaceEdit->hasFocus());
    if (!isVisible() || !focused || !F || FPage->SelectAttrs().size() != 1)
        return;
    // Rows are edited at no less than full size. SyncZoom ends any edit in progress on the way, so
    // the field is filled afresh below.
    if (FPage->Zoom() < 1) {
        FPage->SetZoom(1.0f);
        SyncZoom();
        ScrollInView(F);
    }
    const int row = FPage->SelectAttrs().first();
    if (!FInplaceEdit)
        FInplaceEdit = new TInplaceEdit(this);
    // The text is loaded only for a new edit or another row; in the remaining case only the
    // position is refreshed.
    if (FInplaceObj != F || FInplaceRow != row || !FEditorMode) {
        if (FInplaceObj && (FInplaceObj != F || FInplaceRow != row))
            HideEditor();
        FInplaceObj = F;
        FInplaceRow = row;
        // Has to be taken before the first keystroke, because UpdateText writes each one to the
        // model and EndEditing needs these names to go back.
        FInplaceNames = InplaceNames(F, row);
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

// Applies each edit as it is typed. Empty text is skipped, so after selecting "ABC" and deleting
// it the model still has "ABC". The result is not looked at here; EndEditing reports a duplicate.
void TkrModelViewWidget::UpdateText()
{
    if (!FInplaceObj || !FInplaceEdit || FInplaceEdit->text().isEmpty())
        return;
    ApplyInplaceName(FPage, FInplaceObj, FInplaceRow, FInplaceEdit->text());
}

void TkrModelViewWidget::HideEditor()
{
    EndEditing(true);
}

// Copies what it needs, clears the editing fields and hides the editor, then applies or restores
// the names, asks about key copies and announces the rename. Without a figure being edited it only
// hides the editor.
void TkrModelViewWidget::EndEditing(bool apply, bool cancel)
{
    FEditorMode = false;
    if (!FInplaceEdit || !FInplaceObj) {
        if (FInplaceEdit)
            FInplaceEdit->Hide();
        return;
    }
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
    // The index is checked because a negative row is the entity's own name, and a row past the end
    // has no attribute.
    if (en && row >= 0 && row < en->Instance()->Attributes().Count()) {
        attr = en->Instance()->Attributes().GetItem(row);
        propagate = KeyCopiesCarryName(en->Instance(), attr, FOldAttrName);
    }
    // With apply off and no cancel the result counts as Empty, so nothing is written or restored
    // and the names already set by typing stand.
    const TkrInplaceResult result = typed.isEmpty() || !apply || cancel
                                        ? TkrInplaceResult::Empty
                                        : ApplyInplaceName(FPage, F, row, typed);
    // Names follow the typing: a refused or cancelled edit puts back the
    // names the row had before, not the last text that was accepted.
    if (cancel || result == TkrInplaceResult::Duplicate)
        RestoreInplaceNames(F, row, FInplaceNames);
    if (result == TkrInplaceResult::Duplicate) {
        // The model kept its name: say so, rather than let the typed text
        // pass for a rename.
        MsgBoxFmt(QStringLiteral("同じ%sが既に存在しています。"), {InplaceFieldLabel(FPage, F, row)},
                  MB_ICONEXCLAMATION | MB_OK);
    }
    // propagate is set only where en and attr were found, so both can be used here. The question
    // comes only if the name really differs from FOldAttrName.
    if (apply && !cancel && propagate && attr->Name() != FOldAttrName) {
        if (MsgBox(QStringLiteral("主キー項目の情報を外部キー項目に反映させますか？"),
                   MB_ICONQUESTION | MB_YESNO) == IDYES)
            PropagateKeyColumns(en->Instance());
    }
    if (attr)
        FOldAttrName = attr->Name();
    F->Invalidate();
    // Typing renames as it goes, so the name may have changed even when this
    // last apply did not; a view's column aliases have no node of their own.
    if (row < 0 && F->ModelObject())
        Q_EMIT ObjectRenamed(F->ModelObject());
    else if (attr)
        Q_EMIT ObjectRenamed(attr);
}

// ---------------------------------------------------------------------------
// Clicks carry the figure's identity and find it again when they arrive

TkrModelViewWidget::FigureRef TkrModelViewWidget::RefOf(TkrDrawObject *F) const
{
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
    // For a shape without a model object, its ID is the only thing left that tells it from a newer
    // one at the same address.
    if (auto *s = dynamic_cast<TkrShape *>(F); s && s->ShapeID() != ref.ShapeID)
        return nullptr;
    return F;
}

// Queues the click so that handlers run after the current mouse event is finished. The document's
// callback comes first, then the widget's signal.
void TkrModelViewWidget::PostChild(TkrDrawObject *F, bool dbl)
{
    const FigureRef ref = RefOf(F);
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
            // Widget and figure are checked again because the document's callback may have deleted
            // either one.
            if (TkrDrawObject *H = self->Resolve(ref))
                dbl ? Q_EMIT self->ChildDblClick(H) : Q_EMIT self->ChildClick(H);
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Edit commands

bool TkrModelViewWidget::EditCommand(TkrEditCommand command)
{
    // True means the command is known here, not that something changed: Undo with nothing to undo
    // still returns true.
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

// Replaces the clipboard without checking for a selection; both callers do that first.
void TkrModelViewWidget::CopyToClipboard()
{
    QGuiApplication::clipboard()->setText(FPage->CopyToText());
}

void TkrModelViewWidget::PasteFromClipboard()
{
    // Ends the edit first, so the typed name is settled before pasted figures arrive.
    HideEditor();
    const QString text = QGuiApplication::clipboard()->text();
    QStringList notes;
    try {
        notes = FPage->PasteFromText(text);
    } catch (const EkrError &e) {
        // A failed paste returns to the page's origin, reports the error and repaints, without
        // settling the state.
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

// Returns whether the user agreed. The choice to delete from all models is offered only on a
// sub-model with whole figures selected; in other cases all stays true. The second button is the
// default, so a stray Enter answers No.
bool TkrModelViewWidget::AskDelete(bool &all)
{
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
    // The backup has to be written before the deletion, since RestoreBeforeDelete offers this file
    // for getting the objects back. A page without a document gets no backup.
    if (TkrModel *m = Model())
        m->SaveToDelFile(m->DelFileName());
    // The argument is false only on a sub-model, with whole figures selected and the choice for
    // all models turned off.
    FPage->DeleteSelection(all || !OnSubModel() || FPage->RowsSelected());
    SettleState();
    Repaint();
}

// Asks only on a sub-model and, unlike ClearSelection, writes no backup. The copy is made after
// the answer, so a No leaves the clipboard as it was, and before the deletion, while the figures
// still exist.
void TkrModelViewWidget::CutSelection()
{
    if (!FPage->SelectItem())
        return;
    HideEditor();
    bool all = true;
    if (OnSubModel() && !AskDelete(all))
        return;
    CopyToClipboard();
    FPage->DeleteSelection(all || !OnSubModel());
    SettleState();
    Repaint();
}

// Does nothing without a document, while gOption.DelBackMode is set, or when no backup file
// exists.
void TkrModelViewWidget::RestoreBeforeDelete()
{
    TkrModel *m = Model();
    if (!m || !gOption.DelBackMode)
        return;
    const QString path = m->DelFileName();
    if (QFileInfo::exists(path))
        Q_EMIT RestoreRequested(path);
}
