#pragma once
// The canvas: the scrolling window that shows one diagram page and lets the
// designer work on it with the mouse and the keys.
//
// The page (TkrModelView) holds the figures, the selection and the undo
// records; this widget attaches to it as its host, paints it, keeps the
// grab handles and the in-place name editor, and runs the tools and the
// interaction states. Edit commands of the main menu reach it through
// TkrEditCommandTarget.

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "controls/kreditcmd.h"
#include "diagram/connectline.h"
#include "diagram/inplacename.h"
#include "diagram/modelview.h"

class TkrModel;
class TkrModelViewWidget;
class TkrEntityInstance;
class TkrModelObject;
class QMimeData;

// The kind of grab set placed: eight handles around a box, or the start,
// centre and end of a link.
enum TkrGrabType : std::uint8_t { gtRect = 0, gtLine = 1 };

// The in-place name editor: a line edit over the row being renamed. Its keys
// go to the canvas first (see KeyGoesToCanvas).
class TInplaceEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TInplaceEdit(TkrModelViewWidget *owner);

    // Shows the editor on a rectangle in viewport coordinates (an empty one
    // hides it) and gives it the focus when the canvas has it.
    void Move(const QRect &loc);
    void Hide();
    // Caret after the last character, nothing selected.
    void Deselect();
    // Whether a key of the editor is the canvas's (per the modifier rules).
    bool KeyGoesToCanvas(const QKeyEvent *e) const;

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    TkrModelViewWidget *FOwnerView; // parent
};

class TkrModelViewWidget : public QAbstractScrollArea, public TkrPageHost, public TkrEditCommandTarget
{
    Q_OBJECT
public:
    // Shows page (not owned; it must outlive the widget or be detached by
    // deleting the widget first).
    explicit TkrModelViewWidget(TkrModelView *page, QWidget *parent = nullptr);
    ~TkrModelViewWidget() override;

    TkrModelView *Page() const { return FPage; }
    // The document of the page; null for a page of a plain diagram.
    TkrModel *Model() const;

    // The tool. A change ends editing, settles the state and fires the
    // document's OnChangedMode.
    TkrModelViewMode Mode() const { return FMode; }
    void SetMode(TkrModelViewMode value);
    TkrModelViewState State() const { return FPage->State(); }
    void SetState(TkrModelViewState value);

    // --- TkrPageHost ---
    int ViewLeft() const override;
    int ViewTop() const override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    void ScrollTo(int X, int Y) override;
    void InvalidateRect(const TRect &R, bool erase) override;
    void Repaint() override;
    void SetGrabPos(TkrDrawObject *F) override;
    void SetGrabVisible(bool value) override;
    void HideEditor() override;
    void FigureGoing(TkrDrawObject *F) override;

    void SetViewLeft(int value);
    void SetViewTop(int value);
    // Scrolls so that a figure out of sight comes to the middle.
    void ScrollInView(const TkrDrawObject *F);

    // --- Grab handles, in viewport coordinates ---
    bool GrabVisible() const { return FGrabVisible; }
    // Whether handle n (0..7) is shown now, and its 6 x 6 rectangle.
    bool GrabShown(int n) const;
    QRect GrabRect(int n) const;
    TkrGrabType GrabType() const { return FGrabType; }

    // --- In-place editing ---
    void ShowEditor();
    void UpdateText();
    bool EditorMode() const { return FEditorMode; }
    TInplaceEdit *InplaceEdit() const { return FInplaceEdit; }
    TkrDrawObject *InplaceObj() const { return FInplaceObj; }

    // --- Edit commands ---
    bool EditCommand(TkrEditCommand command) override;
    void CopyToClipboard();
    void PasteFromClipboard();
    // Asks, writes the delete backup and deletes the selection.
    void ClearSelection();
    void CutSelection();
    // Asks the window to reload the model from its delete backup.
    void RestoreBeforeDelete();

    // The name of the cursor the tool and the pointer want now ("ENTITY",
    // "SCROLL_R", "arrow", ...).
    QString CursorName() const { return FCursorName; }
    // The working copy of a selected link's route while its ends are dragged.
    const TkrConnectLine &DragLine() const { return FDragLine; }

    // What the object tree puts on a drag of a model object (a domain, a
    // domain group, an attribute, an entity or a view) so a canvas of the
    // same document can take it.
    static QMimeData *ObjectDragData(const TkrModel *doc, const TkrModelObject *object);
    // The model object such drag data names in doc; none for another
    // document's or a vanished object.
    static TkrModelObject *DraggedObject(const TkrModel *doc, const QMimeData *data);

    // The zoom used by pictures of the page (image copy).
    double ImageZoom = 1.0;

Q_SIGNALS:
    // Queued after a click or a double click on a figure, which still exists
    // when the signal comes.
    void ChildClick(TkrDrawObject *figure);
    void ChildDblClick(TkrDrawObject *figure);
    // The copy-area tool chose a rectangle in model units.
    void CopyToImage(const QRect &area);
    // The restore command found a delete backup at path.
    void RestoreRequested(const QString &path);
    // An in-place edit that ended renamed object (an entity, a view or an
    // attribute); the object tree follows with the new name.
    void ObjectRenamed(TkrModelObject *object);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    friend class TInplaceEdit;
    struct FigureRef;

    // Painting
    void PaintGrid(QPainter &p, const QRect &C) const;
    void PaintPageLines(QPainter &p, const QRect &C) const;
    void PaintFigures(QPainter &p, const QRect &C) const;
    void PaintGrabs(QPainter &p) const;
    void PaintOutline(QPainter &p) const;
    // The outline's area in viewport coordinates, for repainting it.
    QRect OutlineBounds() const;
    void DrawDragImage(bool on);

    // Interaction
    QPoint ScreenPos(const QPoint &client) const;
    // Enters a drag state at page pixel P and shows its outline.
    void StartDrag(TkrModelViewState state, const QPoint &P);
    void PressAt(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPoint &client, bool second);
    void MoveTo(Qt::KeyboardModifiers mods, const QPoint &client);
    void ReleaseAt(Qt::KeyboardModifiers mods, const QPoint &client);
    void PressRow(TkrDrawObject *F, const QPoint &pos, Qt::KeyboardModifiers mods);
    void GrabPress(int n, const QPoint &client);
    int GrabAt(const QPoint &client) const;
    void CancelMode();
    void SettleState();
    void SelectByBand();
    bool MovingShown();
    QPoint MoveDelta() const;
    void UpdateCursor(Qt::KeyboardModifiers mods);
    void SetCursorName(const QString &name);
    bool HandleKey(int key, Qt::KeyboardModifiers mods);
    void NavigateRow(bool up);
    void ScrollStep();
    void ScrollBy(int dx, int dy);
    // Pixels of one line the wheel scrolls by.
    int WheelLine() const;
    void SyncZoom();
    // Ends in-place editing; apply: the text goes to the model once more;
    // cancel: the row takes back the names it had when editing began.
    void EndEditing(bool apply, bool cancel = false);
    void SyncScrollBars();
    void PostChild(TkrDrawObject *F, bool dbl);
    FigureRef RefOf(TkrDrawObject *F) const;
    TkrDrawObject *Resolve(const FigureRef &ref) const;
    bool OnSubModel() const;
    bool AskDelete(bool &all);
    // Whether a drag may land at a viewport point; the figure there.
    bool AcceptsDrop(const QDropEvent *e, TkrDrawObject **target) const;
    void StartRowDrag();

    TkrModelView *FPage; // not owned
    TkrModelViewMode FMode = mmArrow;
    double FShownZoom = 0;
    int FShownSettings = -1; // model type, show level and shadows last painted
    int FShownModelType = -1; // the model type the document last heard of
    bool FShownPageLines = false;
    bool FGrabVisible = false;
    TkrGrabType FGrabType = gtRect;
    TRect FGrabRect;
    TkrConnectLine FDragLine;
    TInplaceEdit *FInplaceEdit = nullptr; // child
    TkrDrawObject *FInplaceObj = nullptr;
    int FInplaceRow = -1;
    TkrInplaceNames FInplaceNames; // the row's names when editing began
    bool FEditorMode = false;
    QString FOldAttrName;
    QPoint FDragStartPos, FDragEndPos;
    TRect FDragStartRect;
    int FDragNo = -1;
    bool FDragged = false; // the pointer left the press point since StartDrag
    bool FChangeMovingMode = false;
    QElapsedTimer FChangeMovingTime;
    bool FDrawFlag = false;
    QRect FOutlineShown;
    QPoint FPointer; // last pointer position, viewport coordinates
    Qt::KeyboardModifiers FPointerMods;
    bool FButtonHeld = false;
    QTimer FScrollTimer;
    QWidget *FMouseMovePanel = nullptr; // child while middle-scrolling
    QString FCursorName;
    QElapsedTimer FClock;
    // When the last left press on the canvas was (FClock), so that a quick
    // press on the editor completes a double click; -1 when used up.
    qint64 FLastLeftPress = -1;
    bool FRowDragPending = false; // a press on selected rows may start a row drag
    QPoint FRowDragFrom;
    bool FRowDragging = false; // a row drag of this canvas is under way
};
