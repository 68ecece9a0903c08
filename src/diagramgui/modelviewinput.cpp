// The canvas's pointer, wheel and key handling: the tools and the
// interaction states, scrolling on a timer, the cursor.

#include "diagramgui/modelviewwidget_gui.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

#include <cstdlib>

#include "common/kroption.h"
#include "common/krutils.h"
#include "diagram/entitybox.h"
#include "diagram/linedrag.h"
#include "diagram/relationline.h"
#include "diagram/shapes.h"
#include "diagram/subtypebox.h"
#include "diagramgui/modelviewwidget_p.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/view.h"

using namespace canvas_detail;

// ---------------------------------------------------------------------------
// Pointer

QPoint TkrModelViewWidget::ScreenPos(const QPoint &client) const
{
    // Client points count from the corner of the viewport, page points from the corner of the
    // scrolled page. With the view at 300, 100 the client point 10, 20 becomes 310, 120. The zoom
    // is still in the result; ReleaseAt divides it out where model units are needed.
    return client + QPoint(ViewLeft(), ViewTop());
}

// Both ends begin at the press, so the drag starts with no extent. FDragged stays false until
// MoveTo sees the pointer 3 pixels away, which is how ReleaseAt tells a link from a click.
void TkrModelViewWidget::StartDrag(TkrModelViewState state, const QPoint &P)
{
    SetState(state);
    FDragStartPos = FDragEndPos = P;
    FDragged = false;
    DrawDragImage(true);
}

// Tab has to be caught here, since QWidget's event() uses it to move the focus before
// keyPressEvent would see it.
bool TkrModelViewWidget::event(QEvent *e)
{
    if (QKeyEvent *k = TabPress(e)) {
        keyPressEvent(k);
        return true;
    }
    return QAbstractScrollArea::event(e);
}

void TkrModelViewWidget::mousePressEvent(QMouseEvent *e)
{
    // The place and the modifiers are kept because ScrollStep runs on a timer, with no event of
    // its own, and hands them to MoveTo again.
    FPointer = e->position().toPoint();
    FPointerMods = e->modifiers();
    FButtonHeld = true;
    PressAt(e->button(), e->modifiers(), FPointer, false);
}

void TkrModelViewWidget::mouseDoubleClickEvent(QMouseEvent *e)
{
    FPointer = e->position().toPoint();
    FPointerMods = e->modifiers();
    FButtonHeld = true;
    PressAt(e->button(), e->modifiers(), FPointer, true);
    // Tested after PressAt, which may have changed the row selection. With rows selected the
    // double click belongs to them, and the figure itself isn't opened.
    if (e->button() == Qt::LeftButton && FPage->SelectAttrs().isEmpty()) {
        const QPoint pos = ScreenPos(FPointer);
        if (TkrDrawObject *F = FPage->HitTest(pos.x(), pos.y()))
            PostChild(F, true);
    }
}

// Takes a press through a fixed order: cancelling, middle button scrolling, the handles, the tools
// that ignore what lies below, then the figure hit or the empty page. The first step that claims
// the press returns. The flag second marks a double click, which must not arm a row drag.
void TkrModelViewWidget::PressAt(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPoint &client,
                                 bool second)
{
    FRowDragPending = false;
    HideEditor();
    setFocus();
    if (button == Qt::LeftButton)
        FLastLeftPress = FClock.elapsed();
    const TkrModelViewState s = State();
    const bool dragging = s == msMoving || s == msSelecting || s == msShapeCreating ||
                          s == msShapeCreatingL || s == msRelationing || s == msRelationSizingC ||
                          s == msRelationSizingL || s == msCopySelecting || s == msSizing;
    // A right press, or any press in the middle of a drag, cancels and goes back to the arrow.
    // With the attribute tool the tool stays, and a left press carries on below to pick a row.
    if (button == Qt::RightButton || dragging) {
        CancelMode();
        if (Mode() != mmAttribute) {
            SetMode(mmArrow);
            return;
        }
    }
    if (button == Qt::MiddleButton && (gOption.ScrollMode == smAuto || gOption.ScrollMode == smDrag)) {
        // In this state the start is a client point, not a page point as in the other drags:
        // ScrollStep compares it with FPointer while the page moves underneath.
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
    // Handled before the hit test, so that the band can begin on top of a figure.
    if (mode == mmCopySelect) {
        FPage->SetSelectItem(nullptr);
        StartDrag(msCopySelecting, P);
        return;
    }
    // Also before the hit test: a new box may be placed over an existing figure. The tool stays in
    // hand for the next box unless DiagramMode is dmArrow.
    if (mode == mmEntity || mode == mmView) {
        if (mode == mmEntity)
            FPage->CreateEntityAt(P.x(), P.y());
        else
            FPage->CreateViewAt(P.x(), P.y());
        if (gOption.DiagramMode == dmArrow)
            SetMode(mmArrow);
        return;
    }
    const bool alt = mods & Qt::AltModifier;
    TkrDrawObject *F = FPage->HitTest(P.x(), P.y());
    if (F) {
        // Alt lends the row picking of the attribute tool to the tools that get this far.
        if (mode == mmAttribute || alt) {
            PressRow(F, P, mods);
            if (!second && dynamic_cast<TkrEntity *>(FPage->SelectItem()) && FPage->RowsSelected()) {
                // This only arms the drag. mouseMoveEvent starts it once the pointer has gone far
                // enough, so a plain click still just selects.
                FRowDragPending = true;
                FRowDragFrom = client;
            }
            return;
        }
        switch (mode) {
        case mmArrow: {
            // Shift adds the figure to the selection or takes it out. A figure that is selected
            // alone stays, so Shift can't empty the selection here.
            if (mods & Qt::ShiftModifier) {
                FPage->SelectAttrs().clear();
                if (State() != msMultiSelect && FPage->SelectItem() == F)
                    return;
                if (FPage->IsSelected(F))
                    FPage->Selection().Remove(F);
                else
                    FPage->Selection().Add(F);
                return;
            }
            if (FPage->SelectItem() == F && dynamic_cast<TkrEntity *>(F) && FPage->RowsSelected() &&
                !second) {
                // The selected rows go where the pointer takes them.
                FRowDragPending = true;
                FRowDragFrom = client;
                return;
            }
            FPage->SelectAttrs().clear();
            // Ctrl draws a band even when the press lands on a figure, which helps where figures
            // leave no empty page to start from.
            if (mods & Qt::ControlModifier) {
                FPage->SetSelectItem(nullptr);
                StartDrag(msSelecting, P);
                return;
            }
            // A figure that is already selected keeps the whole selection, so that pressing one of
            // several moves them together.
            if (!FPage->IsSelected(F))
                FPage->SetSelectItem(F);
            // FDragged is left as it is: a move has its own threshold, FChangeMovingMode, in
            // MoveTo.
            FDragStartPos = FDragEndPos = P;
            TkrDrawObject *first = FPage->SelectItem();
            if (IsLine(first) && !IsFreeLine(first)) {
                auto *line = static_cast<TkrLineObject *>(first);
                // The drag reshapes a copy. The line on the page keeps its points until ReleaseAt,
                // so a cancelled drag has nothing to put back.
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
            // The subtype and relationship tools start at an entity or a subtype box only; the
            // connecting tool below takes any figure.
            if (!dynamic_cast<TkrEntity *>(F) && !dynamic_cast<TkrSubType *>(F))
                return;
            [[fallthrough]];
        case mmShapeConnect:
            FPage->SetSelectItem(F);
            FDragStartRect = F->BoundsRect();
            StartDrag(msRelationing, P);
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
        StartDrag(msSelecting, P);
        return;
    case mmSubType:
    case mmRelationIdent:
    case mmRelationNonIdent:
    case mmRelationMtoM:
        // A press on the empty page puts a link tool away in dmArrow mode; otherwise the tool
        // stays.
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
        StartDrag(mode == mmShapeLine ? msShapeCreatingL : msShapeCreating, P);
        return;
    default:
        return;
    }
}

// Changes the row selection of one box, in which -1 stands for a press that hit no row. From {2},
// Shift on row 4 gives {2, 4} and Shift on row 2 then leaves {4}. A plain press on row 1 gives
// {1}, and the same press again opens the editor.
void TkrModelViewWidget::PressRow(TkrDrawObject *F, const QPoint &P, Qt::KeyboardModifiers mods)
{
    if (!IsBoxOfTable(F))
        return;
    // Rows belong to a single box, so another box or a multiple selection is first reduced to this
    // one.
    if (FPage->SelectItem() != F || State() == msMultiSelect) {
        FPage->SetSelectItem(F);
        SettleState();
    }
    auto *entity = dynamic_cast<TkrEntity *>(F);
    // The cast to TkrView relies on IsBoxOfTable having let through nothing but entities and
    // views.
    const int R =
        entity ? entity->HitTestAttr(P.x(), P.y()) : static_cast<TkrView *>(F)->HitTestAttr(P.x(), P.y());
    QList<int> &rows = FPage->SelectAttrs();
    if (R >= 0) {
        if (mods & Qt::ShiftModifier) {
            // The mark for no row goes before a real row is added, so that the two don't stand in
            // one list.
            rows.removeAll(-1);
            if (rows.contains(R))
                rows.removeAll(R);
            else
                rows.append(R);
        } else if (!rows.contains(R)) {
            rows = {R};
            // The name is kept before the editor can change it. The bound above keeps GetItem from
            // being asked for a row past the attributes.
            if (entity && R < entity->Instance()->Attributes().Count())
                FOldAttrName = entity->Instance()->Attributes().GetItem(R)->Name();
        } else if (rows.size() == 1) {
            // Pressing the sole selected row edits it. Pressing one of several changes nothing,
            // which leaves the group whole for a drag.
            ShowEditor();
        }
    } else if (rows == QList<int>{-1}) {
        ShowEditor();
    } else {
        rows = {-1};
    }
    F->Invalidate();
}

void TkrModelViewWidget::GrabPress(int n, const QPoint &client)
{
    TkrDrawObject *F = FPage->SelectItem();
    if (!F)
        return;
    FDragNo = n;
    FDragStartPos = ScreenPos(client);
    // SetGrabPos comes before the copy, so that FDragStartRect holds the frame as it is at the
    // press. ReleaseAt compares the two frames to find out whether anything was sized.
    SetGrabPos(F);
    FDragStartRect = FGrabRect;
    SetState(IsLine(F) ? msRelationSizingC : msSizing);
    DrawDragImage(true);
}

void TkrModelViewWidget::mouseMoveEvent(QMouseEvent *e)
{
    FPointer = e->position().toPoint();
    FPointerMods = e->modifiers();
    // The distance is the sum of both axes: where the platform asks for 10 pixels, 6 across and 4
    // down are enough. Until then the move is handled like any other.
    if (FRowDragPending && (e->buttons() & Qt::LeftButton) &&
        (FPointer - FRowDragFrom).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared first, because StartRowDrag doesn't return until the drag is over.
        FRowDragPending = false;
        StartRowDrag();
        return;
    }
    MoveTo(e->modifiers(), FPointer);
}

// Follows the pointer for the running state. ScrollStep calls it too, with an unmoved pointer over
// a page that has scrolled, so positions are worked out afresh from client on each call.
void TkrModelViewWidget::MoveTo(Qt::KeyboardModifiers mods, const QPoint &client)
{
    const QPoint P = ScreenPos(client);
    // The hint names the box under the pointer.
    QString hint;
    if (gOption.ShowHint) {
        TkrDrawObject *F = FPage->HitTest(P.x(), P.y());
        if (auto *en = dynamic_cast<TkrEntity *>(F)) {
            hint = en->Instance()->Name();
            // The physical name is added only where it differs, as in "Customer - CUST".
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
        // The timer is only started here. ScrollStep stops it by itself once the pointer is back
        // inside or the button is up.
        if (outside && !FScrollTimer.isActive())
            FScrollTimer.start();
    }
    UpdateCursor(mods);
    // Measured from the press and not from the last move, so the rounding to the grid doesn't add
    // up over a long drag.
    const int dx = P.x() - FDragStartPos.x(), dy = P.y() - FDragStartPos.y();
    switch (s) {
    case msSizing: {
        const TRect &r = FDragStartRect;
        const double z = FPage->Zoom();
        auto sx = [&](int c) { return FPage->AjustGrid() ? FPage->RoundToGridX(c, z) : c; };
        auto sy = [&](int c) { return FPage->AjustGrid() ? FPage->RoundToGridY(c, z) : c; };
        TRect g = r;
        // The handles count clockwise from the top left corner: 0 top left, 1 top, 2 top right, 3
        // right, 4 bottom right, 5 bottom, 6 bottom left, 7 left. A corner therefore appears in
        // two of the tests below and moves two edges.
        const int n = FDragNo;
        // An edge stops at the opposite one, so the frame can shrink to nothing but not turn over.
        // Without the grid, a left edge at 100 dragged by 120 would land on 220; with the right
        // edge at 180 it is held at 180.
        if (n == 0 || n == 6 || n == 7)
            g.Left = std::min(sx(r.Left + dx), r.Right);
        if (n == 0 || n == 1 || n == 2)
            g.Top = std::min(sy(r.Top + dy), r.Bottom);
        if (n == 2 || n == 3 || n == 4)
            g.Right = std::max(sx(r.Right + dx), r.Left);
        if (n == 4 || n == 5 || n == 6)
            g.Bottom = std::max(sy(r.Bottom + dy), r.Top);
        // Only the frame changes while dragging; the figure gets it in ReleaseAt.
        FGrabRect = g;
        DrawDragImage(true);
        break;
    }
    case msMoving:
        // A move begins after 300 ms or 3 pixels on either axis, so a shaky click leaves the
        // figure where it is. Once begun it stays begun, even if the pointer comes back to the
        // start.
        if (FChangeMovingMode &&
            (FChangeMovingTime.elapsed() >= 300 || std::abs(dx) >= 3 || std::abs(dy) >= 3))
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
        // The jitter of a click is no drag, as for moving.
        if (std::abs(dx) >= 3 || std::abs(dy) >= 3)
            FDragged = true;
        // The end follows from the first pixel, so the image keeps up with the pointer even while
        // FDragged is still false.
        FDragEndPos = P;
        DrawDragImage(true);
        break;
    case msRelationSizingC:
    case msRelationSizingL:
        if (IsLine(FPage->SelectItem())) {
            // Works on the copy FDragLine; the line on the page is untouched until the release.
            DragLinePoint(FPage, FDragLine, s, FDragNo, mods & Qt::ShiftModifier, P.x(), P.y());
            DrawDragImage(true);
        }
        break;
    default:
        break;
    }
}

// The distance of a move in page pixels, zoom included. With the grid on, the landing place of the
// first figure is rounded and the others get the same distance, which keeps their spacing. If that
// figure is at 23, is dragged by 14 and the grid takes 37 to 40, the distance becomes 17.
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
    // Read before ReleaseAt, which settles the state; afterwards a finished middle button scroll
    // could no longer be told from a click.
    const bool click = e->button() == Qt::LeftButton && State() != msScroll;
    ReleaseAt(e->modifiers(), FPointer);
    if (click && viewport()->rect().contains(FPointer)) {
        const QPoint P = ScreenPos(FPointer);
        // The hit test comes after ReleaseAt, so it finds figures where the drag has left them.
        // The false tells this apart from a double click, which passes true.
        if (TkrDrawObject *F = FPage->HitTest(P.x(), P.y()))
            PostChild(F, false);
    }
}

// Completes whatever drag is running by applying its result to the page. The cases leave by break,
// even when there is nothing to do, so that the state is settled and the highlight restored at the
// end.
void TkrModelViewWidget::ReleaseAt(Qt::KeyboardModifiers mods, const QPoint &client)
{
    // The drag image is taken down before the figures below it change.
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
        // A click on a handle leaves the frame equal to its start, and then the page isn't updated
        // at all.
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
        // The distance is in zoomed pixels and MoveSelection gets model units: 30 pixels at zoom 2
        // are a move of 15.
        if (d.x() != 0 || d.y() != 0)
            FPage->MoveSelection(int(KrRound(d.x() / z)), int(KrRound(d.y() / z)));
        break;
    }
    case msRelationing: {
        // A click with a link tool draws nothing; the tool stays.
        TkrDrawObject *start = FPage->SelectItem();
        if (!FDragged || !start || !start->IsRectObject())
            break;
        TkrDrawObject *target = FPage->HitTest(P.x(), P.y());
        if (!target)
            break;
        // An entity can end a link of any link tool, a shape only one of the connecting tool. Over
        // other figures nothing is made and the tool stays.
        const bool entity = dynamic_cast<TkrEntity *>(target) != nullptr;
        const bool shape = dynamic_cast<TkrShape *>(target) != nullptr;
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
        if (line->Line().SameGeometry(FDragLine)) {
            SetGrabPos(line); // a click on the link: no step to undo
            break;
        }
        FPage->BeginUpdate();
        // Called ahead of Assign, while the line still has its old points. CalcRect follows
        // Assign, because the bounds depend on the new ones.
        FPage->RecordLineObject(line);
        line->Line().Assign(FDragLine);
        line->CalcRect();
        FPage->EndUpdate();
        line->Invalidate();
        SetGrabPos(line);
        break;
    }
    case msShapeCreating:
    case msShapeCreatingL: {
        FDragEndPos = P;
        // Kept aside because SetMode below may switch to the arrow, and the test for a text figure
        // still needs the tool that drew it.
        const TkrModelViewMode mode = Mode();
        TkrDrawObject *made = FPage->CreateShapeFromDrag(mode, FDragStartPos, FDragEndPos);
        if (gOption.DiagramMode == dmArrow)
            SetMode(mmArrow);
        // A text figure shows nothing but its text: it is asked for at once,
        // as a double click on the figure would.
        if (mode == mmShapeText && made)
            PostChild(made, true);
        break;
    }
    case msCopySelecting: {
        FDragEndPos = P;
        const QRect r = Normalised(FDragStartPos, FDragEndPos);
        // The band is turned from zoomed pixels into model units: a left edge at 40 with zoom 0.5
        // becomes 80.
        const QRect model(QPoint(int(KrRound(r.left() / z)), int(KrRound(r.top() / z))),
                          QPoint(int(KrRound(r.right() / z)), int(KrRound(r.bottom() / z))));
        Q_EMIT CopyToImage(model);
        // This tool goes back to the arrow after one use, whatever DiagramMode says.
        SetMode(mmArrow);
        break;
    }
    default:
        break;
    }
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
    // The sort ignores case and is stable, so boxes whose names differ in case alone keep the
    // order they have on the page.
    std::stable_sort(entities.begin(), entities.end(), [](TkrDrawObject *a, TkrDrawObject *b) {
        return static_cast<TkrEntity *>(a)->Name().compare(static_cast<TkrEntity *>(b)->Name(),
                                                           Qt::CaseInsensitive) < 0;
    });
    for (TkrDrawObject *o : entities + others) {
        const QRect r = ToQRect(o->BoundsRect());
        // Touching the band is enough, a figure needn't lie inside it. Both rectangles are in page
        // pixels, so no zoom is divided out here.
        if (o->Visible() && r.intersects(band))
            FPage->Selection().Add(o);
    }
}

// ---------------------------------------------------------------------------
// Scrolling on the timer: the edges while a drag is held, the middle button

void TkrModelViewWidget::ScrollBy(int dx, int dy)
{
    // Positive steps move the view right and down, so the figures appear to shift left and up.
    SetViewLeft(ViewLeft() + dx);
    SetViewTop(ViewTop() + dy);
}

// One tick of the scroll timer. It works from the stored pointer, because a mouse held still sends
// no events while the page has to keep moving.
void TkrModelViewWidget::ScrollStep()
{
    const QPoint c = FPointer;
    if (State() == msScroll) {
        if (gOption.ScrollMode == smAuto) {
            // Leaving over the left or top edge ends automatic scrolling.
            if (c.x() < 0 || c.y() < 0) {
                FScrollTimer.stop();
                SetState(msNormal);
                return;
            }
            // The speed grows with the distance from the press: 60 pixels away with a ScrollAmount
            // of 15 gives 30 pixels a tick. Close to the press the result rounds to 0, which
            // leaves a small zone of rest.
            const int sx = int(KrRound((c.x() - FDragStartPos.x()) * gOption.ScrollAmount / 30.0));
            const int sy = int(KrRound((c.y() - FDragStartPos.y()) * gOption.ScrollAmount / 30.0));
            static const char *const names[3][3] = {{"SCROLL_LU", "SCROLL_U", "SCROLL_RU"},
                                                    {"SCROLL_L", "SCROLL_N", "SCROLL_R"},
                                                    {"SCROLL_LD", "SCROLL_D", "SCROLL_RD"}};
            // The sign of each step, moved up by one, picks the row and the column. With sy at -5
            // and sx at 0 that is row 0, column 1: SCROLL_U.
            SetCursorName(QString::fromLatin1(names[(sy > 0) - (sy < 0) + 1][(sx > 0) - (sx < 0) + 1]));
            ScrollBy(sx, sy);
        } else if (gOption.ScrollMode == smDrag) {
            SetCursorName(QStringLiteral("HAND"));
            ScrollBy(FDragStartPos.x() - c.x(), FDragStartPos.y() - c.y());
            // The start moves along, so each tick scrolls just by what the pointer has travelled
            // since the last one and the page sticks to the hand.
            FDragStartPos = c;
        }
        return;
    }
    const TkrModelViewState s = State();
    // Edge scrolling needs a running drag and a held button; without either the timer would go on
    // for nothing.
    if (s == msNormal || s == msMultiSelect || !FButtonHeld) {
        FScrollTimer.stop();
        return;
    }
    // The step equals the distance outside the canvas, so 12 pixels past the left edge scroll by
    // -12 a tick, and going further out scrolls faster.
    const int w = ClientWidth(), h = ClientHeight();
    int dx = 0, dy = 0;
    if (c.x() < 0)
        dx = c.x();
    else if (c.x() > w)
        dx = c.x() - w;
    if (c.y() < 0)
        dy = c.y();
    else if (c.y() > h)
        dy = c.y() - h;
    // Back inside, the timer rests until MoveTo sees the pointer leave again.
    if (dx == 0 && dy == 0) {
        FScrollTimer.stop();
        return;
    }
    ScrollBy(dx, dy);
    // After the scroll the same client point lies on another part of the page. Without this call
    // the band or figure would stay behind until the mouse moved.
    MoveTo(FPointerMods, c);
}

int TkrModelViewWidget::WheelLine() const
{
    // A line of the page at its zoom: the grid step while figures snap to
    // it, else a line of text.
    const int unit = FPage->AjustGrid() ? FPage->GridSizeY() : fontMetrics().lineSpacing();
    // At least one pixel, or a far zoomed out page would ignore the wheel: a step of 10 at zoom
    // 0.04 is 0.4 and rounds to 0.
    return std::max(1, int(KrRound(unit * FPage->Zoom())));
}

void TkrModelViewWidget::wheelEvent(QWheelEvent *e)
{
    if (e->modifiers() & Qt::ControlModifier) {
        const bool down = e->angleDelta().y() < 0;
        down ? FPage->ZoomDown() : FPage->ZoomUp();
        SyncZoom();
        e->accept();
        return;
    }
    // The platform's step: so many lines per notch of 120; Shift turns a
    // vertical wheel sideways, as everywhere on the desktop.
    QPoint delta = e->angleDelta();
    QPoint pixels = e->pixelDelta();
    if ((e->modifiers() & Qt::ShiftModifier) && delta.x() == 0 && pixels.x() == 0) {
        delta = QPoint(delta.y(), 0);
        pixels = QPoint(pixels.y(), 0);
    }
    if (pixels.isNull()) {
        // Used only when the device reports no pixels itself. Three lines of 20 pixels make a step
        // of 60, so a full notch of 120 scrolls 60 and a half notch 30. The 64 bit type keeps the
        // products below from overflowing an int.
        const qint64 step = qint64(QGuiApplication::styleHints()->wheelScrollLines()) * WheelLine();
        pixels = QPoint(int(delta.x() * step / 120), int(delta.y() * step / 120));
    }
    // Negated because a positive delta means the content moves down or right, for which the view
    // has to go up or left.
    ScrollBy(-pixels.x(), -pixels.y());
    e->accept();
}

// ---------------------------------------------------------------------------
// Cursor

void TkrModelViewWidget::SetCursorName(const QString &name)
{
    // The name is kept as well as the shape, since several names share one shape.
    FCursorName = name;
    // The program's own cursor images are not drawn yet: the closest
    // standard shape stands in for each name.
    Qt::CursorShape shape = Qt::ArrowCursor;
    // A name that matches nothing here, such as DOMAIN, keeps the arrow. RELATION and SUBTYPE are
    // looked for inside the name, because UpdateCursor puts the notation in front of them.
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

void TkrModelViewWidget::UpdateCursor(Qt::KeyboardModifiers mods)
{
    if (mods & Qt::AltModifier) {
        SetCursorName(QStringLiteral("hand point"));
        return;
    }
    const TkrModelViewMode mode = Mode();
    if (mode == mmArrow) {
        // The pointer is asked of the system, as the key handlers come here too and their events
        // carry no position.
        const QPoint P = ScreenPos(viewport()->mapFromGlobal(QCursor::pos()));
        TkrDrawObject *F = FPage->HitTest(P.x(), P.y());
        if (IsFreeLine(F)) {
            SetCursorName(QStringLiteral("size all"));
            return;
        }
        if (auto *l = dynamic_cast<TkrLineObject *>(F)) {
            const int n = l->HitTestLine(P.x(), P.y());
            const TPointList &pts = l->Line().Points();
            // The hit gives a segment, which runs from point n to point n + 1, so both must exist
            // before they are compared. A segment with equal x is vertical and is dragged
            // sideways, hence "size we".
            if (n >= 0 && n + 1 < pts.size()) {
                SetCursorName(pts[n].x() == pts[n + 1].x() ? QStringLiteral("size we")
                                                           : QStringLiteral("size ns"));
                return;
            }
        }
        SetCursorName(QStringLiteral("arrow"));
        return;
    }
    // By tool; the subtype and relationship tools show the page's notation.
    static const char *const kToolCursors[] = {
        "arrow", "hand point", "ENTITY", "VIEW",  "*SUBTYPE", "*RELATION1",    "*RELATION2", "*RELATION3",
        "SHAPE", "SHAPE",      "SHAPE",  "SHAPE", "SHAPE",    "SHAPE_CONNECT", "cross"};
    // The tool's number is the index, so the table must keep the order of TkrModelViewMode and
    // needs an entry for each tool that can reach this line.
    QString name = QString::fromLatin1(kToolCursors[mode]);
    if (name.startsWith(u'*'))
        name.replace(0, 1, FPage->ERDType() == etIE ? QStringLiteral("IE_") : QStringLiteral("IDEF1X_"));
    SetCursorName(name);
}

// ---------------------------------------------------------------------------
// Keys

void TkrModelViewWidget::keyPressEvent(QKeyEvent *e)
{
    if (!HandleKey(e->key(), e->modifiers()))
        QAbstractScrollArea::keyPressEvent(e);
    // Pressing Alt changes the cursor with the mouse at rest, so both key handlers refresh it.
    UpdateCursor(e->modifiers());
}

void TkrModelViewWidget::keyReleaseEvent(QKeyEvent *e)
{
    QAbstractScrollArea::keyReleaseEvent(e);
    UpdateCursor(e->modifiers());
}

// Returns true when the key was used; false passes it on to the base class. The modifiers aren't
// looked at, so Shift with an arrow key acts like the arrow key alone.
bool TkrModelViewWidget::HandleKey(int key, Qt::KeyboardModifiers)
{
    TkrDrawObject *F = FPage->SelectItem();
    const QList<int> &rows = FPage->SelectAttrs();
    if (key == Qt::Key_Escape && FEditorMode) {
        EndEditing(false, true); // the row gets its names back
        return true;
    }
    if (IsEnter(key)) {
        if (FEditorMode) {
            HideEditor();
            return true;
        }
        if (rows.size() == 1) {
            ShowEditor();
            return true;
        }
        // With no row selected, Enter opens the figure in the same way as a double click.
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
    const bool arrow =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (!arrow)
        return false;
    // Once a row is selected or being edited, Up and Down walk through the rows. Left and Right
    // are then refused below, so the box doesn't move by accident.
    if ((FEditorMode || !rows.isEmpty()) && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        NavigateRow(key == Qt::Key_Up);
        return true;
    }
    if (FEditorMode || !rows.isEmpty())
        return false;
    const int sx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
    const int sy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
    if (F) {
        // One grid step, or a single model unit without the grid. The zoom plays no part, as
        // MoveSelection takes model units.
        const int gx = FPage->AjustGrid() ? FPage->GridSizeX() : 1;
        const int gy = FPage->AjustGrid() ? FPage->GridSizeY() : 1;
        FPage->MoveSelection(sx * gx, sy * gy);
        return true;
    }
    // Just one of sx and sy is nonzero here, so their sum gives the direction for either bar.
    QScrollBar *bar = sx ? horizontalScrollBar() : verticalScrollBar();
    bar->triggerAction((sx + sy) < 0 ? QAbstractSlider::SliderSingleStepSub
                                     : QAbstractSlider::SliderSingleStepAdd);
    return true;
}

// Moves the row selection one step in the order key rows first, then the rest, which can differ
// from the order of the attribute list. With keys at 0 and 2 and plain rows at 1 and 3, Down goes
// 0, 2, 1, 3, then -1 for no row, and starts again at 0. Up runs the same ring backwards.
void TkrModelViewWidget::NavigateRow(bool up)
{
    // Noted before HideEditor ends the editing, so that the editor can be opened again on the new
    // row.
    const bool wasEditing = FEditorMode;
    HideEditor();
    TkrDrawObject *F = FPage->SelectItem();
    QList<int> &rows = FPage->SelectAttrs();
    if (!F || rows.isEmpty())
        return;
    // Read before the list is cleared; of several selected rows the first is the starting point.
    const int i = rows.first();
    rows.clear();
    int chosen = -1;
    bool found = false;
    const TkrShowLevel level = FPage->ShowLevel();
    if (auto *en = dynamic_cast<TkrEntity *>(F)) {
        if (level != slEntity) {
            const TkrAttributeList &attrs = en->Instance()->Attributes();
            const int n = int(attrs.Count());
            // Tells whether rows outside the key can be listed at this level. At any other level
            // the walk stays within the key rows.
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
            // Looks from one index in one direction for a listed row of the wanted kind. It gives
            // -2 for none, as -1 already means that no row is selected, and a start outside the
            // list ends the loop at once.
            auto nearest = [&](int from, int step, bool wantKey) {
                for (int k = from; k >= 0 && k < n; k += step)
                    if (key(k) == wantKey && listed(k))
                        return k;
                return -2;
            };
            const bool fromKey = i >= 0 && i < n && key(i);
            int k = -2;
            if (up) {
                // From no row, Up starts past the end and so reaches the last plain row, or the
                // last key row if no plain row is listed.
                const int start = i < 0 ? n : i;
                if (fromKey) {
                    k = nearest(start - 1, -1, true);
                } else {
                    if (others)
                        k = nearest(start - 1, -1, false);
                    // Above the first plain row comes the last key row, so the search starts again
                    // from the end of the list.
                    if (k == -2)
                        k = nearest(n - 1, -1, true);
                }
            } else {
                if (i < 0 || fromKey) {
                    // With i at -1 this starts at index 0 and finds the first key row. After the
                    // last key row the plain rows are searched from the top.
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
            // The columns of a view are a single list without a key part, so the next row is
            // simply one up or down. Stepping past either end gives -1.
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
    // The name is kept for the editor, as in PressRow; without a found row chosen is -1 and no
    // valid index.
    if (auto *en = dynamic_cast<TkrEntity *>(F); en && found)
        FOldAttrName = en->Instance()->Attributes().GetItem(chosen)->Name();
    // The same object may be drawn by more than one figure, so all of its drawings are repainted
    // and not just the selected one.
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
    // A popup such as a context menu takes the focus only for a while, so the editor stays open
    // under it.
    if (e->reason() != Qt::PopupFocusReason)
        HideEditor();
}
