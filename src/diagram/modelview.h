#pragma once
// One diagram page (sub-model) of a model and the diagram part of a model
// document: the colour and font style and the pages in tab order.
//
// A page owns every figure shown on it and keeps them in three lists: boxes in
// RItems (also their drawing order, topmost last), links in LItems, free
// shapes, lines and connectors in Shapes. It holds the display and print
// settings, zoom and grid, and reads and writes its element "MODELVIEW". It
// has no window: the canvas widget shows a page and overrides the hooks below
// (repaint, selection, undo recording) that a page alone answers with nothing.

#include <QList>
#include <QMultiHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

#include "common/krmisc.h"
#include "common/krtypes.h"
#include "common/xmlelement.h"
#include "diagram/basestyle.h"
#include "diagram/figurelist.h"
#include "diagram/geometry.h"
#include "diagram/pagehost.h"
#include "diagram/selectitems.h"
#include "diagram/undobuffer.h"

class TkrXmlWriter;
class TkrModelInstance;
class TkrDrawObject;
class TkrRectObject;
class TkrLineObject;
class TkrDiagram;
struct TkrModelDocumentData;

enum TkrModelType : std::uint8_t { mtLogical = 0, mtPhysical = 1 };

// The tool of a page.
enum TkrModelViewMode : std::uint8_t {
    mmArrow = 0,
    mmAttribute,
    mmEntity,
    mmView,
    mmSubType,
    mmRelationIdent,
    mmRelationNonIdent,
    mmRelationMtoM,
    mmShapeRectangle,
    mmShapeRoundRect,
    mmShapeEllipse,
    mmShapeLine,
    mmShapeText,
    mmShapeConnect,
    mmCopySelect
};

enum TkrModelViewState : std::uint8_t {
    msNormal = 0,
    msSizing,
    msMoving,
    msMultiSelect,
    msSelecting,
    msShapeCreating,
    msShapeCreatingL,
    msRelationing,
    msRelationSizingC,
    msRelationSizingL,
    msScroll,
    msCopySelecting
};

// A page's print settings: the stored ones and those that live only while the
// page is open.
struct TkrPagePrintOption : TkrPrintOption
{
    int RangeIndex = 0;
    int ZoomIndex = 0;
    int Copies = 0;
    bool Collate = false;
    bool Color = false;
};

class TkrModelView
{
public:
    // Appends the page to the owner's pages; settings start from the options.
    explicit TkrModelView(TkrDiagram *AOwner);
    // Frees every figure (shapes, then boxes with their lines, then the rest).
    virtual ~TkrModelView();
    TkrModelView(const TkrModelView &) = delete;
    TkrModelView &operator=(const TkrModelView &) = delete;

    // Reads a "MODELVIEW" element into a new page of AOwner. Missing or
    // unreadable attributes take their defaults; nothing is reported.
    static TkrModelView *LoadFromXML(TkrDiagram *AOwner, const TkrXmlElement &Node);
    // Appends "MODELVIEW" with its settings and figures.
    void SaveToXML(TkrXmlWriter &w) const;

    TkrDiagram *Model() const { return FModel; }
    // The model root the figures show; null for a page without a model.
    TkrModelInstance *Instance() const;
    bool IsMainModel() const;
    bool Destroying() const { return FDestroying; }

    // --- Figures (not owned by the lists; the page owns the figures) ---
    const QList<TkrRectObject *> &RItems() const { return FRItems; }
    const QList<TkrLineObject *> &LItems() const { return FLItems; }
    const QList<TkrDrawObject *> &Shapes() const { return FShapes; }
    // Used by the figures as they join and leave the page.
    void AddRItem(TkrRectObject *item) { FRItems.append(item); }
    void RemoveRItem(TkrRectObject *item);
    void AddLItem(TkrLineObject *item) { FLItems.append(item); }
    void RemoveLItem(TkrLineObject *item);
    void AddShape(TkrDrawObject *item) { FShapes.append(item); }
    void RemoveShape(TkrDrawObject *item);
    void InsertShape(qsizetype index, TkrDrawObject *item) { FShapes.insert(index, item); }
    // The entity and view boxes among RItems, in order of creation.
    TkrEntityList &Entities() { return FEntities; }
    const TkrEntityList &Entities() const { return FEntities; }
    TkrViewList &Views() { return FViews; }
    const TkrViewList &Views() const { return FViews; }
    // Free shapes by ShapeID, so connectors find their boxes without a scan.
    void AddShapeID(qint64 id, TkrRectObject *shape) { FShapeIDs.insert(id, shape); }
    void RemoveShapeID(qint64 id, TkrRectObject *shape) { FShapeIDs.remove(id, shape); }
    // The shape made first among those with that ID; null for none.
    TkrRectObject *FindShapeID(qint64 id) const
    {
        const QList<TkrRectObject *> found = FShapeIDs.values(id);
        return found.isEmpty() ? nullptr : found.last();
    }

    // The topmost figure at a pixel point: boxes, then links, then shapes,
    // each list from its last item; null for none.
    TkrDrawObject *HitTest(int X, int Y) const;
    // (0, 0, largest right, largest bottom) over every figure, model units.
    TRect GetModelSize() const;
    // Moves (X, Y) to a place where a box of RectObject's size (none: 0 x 0)
    // keeps 10 units away from every visible box, going right by gaps and
    // down by rows. Works in model units at every zoom.
    void GetFreePos(const TkrRectObject *RectObject, int &X, int &Y) const;

    // --- Display settings: a setter given the value held does nothing ---
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value); // no modified mark: the tab's owner decides
    TkrModelType ModelType() const { return FModelType; }
    void SetModelType(TkrModelType value);
    TkrERDType ERDType() const { return FModelType == mtLogical ? FLERDType : FPERDType; }
    TColor LColor() const { return FLColor; }
    void SetLColor(TColor value);
    TColor PColor() const { return FPColor; }
    void SetPColor(TColor value);
    TkrERDType LERDType() const { return FLERDType; }
    void SetLERDType(TkrERDType value);
    TkrERDType PERDType() const { return FPERDType; }
    void SetPERDType(TkrERDType value);
    TkrShowLevel ShowLevel() const { return FShowLevel; }
    void SetShowLevel(TkrShowLevel value);
    bool ShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool value);
    bool AjustGrid() const { return FAjustGrid; }
    void SetAjustGrid(bool value);
    int GridSizeX() const { return FGridSizeX; }
    void SetGridSizeX(int value); // at least 1
    int GridSizeY() const { return FGridSizeY; }
    void SetGridSizeY(int value);
    bool ShowShadow() const { return FShowShadow; }
    void SetShowShadow(bool value);
    bool ShowPage() const { return FShowPage; }
    void SetShowPage(bool value);
    bool ShowCardinality() const { return FShowCardinality; }
    void SetShowCardinality(bool value);
    bool ShowVerb() const { return FShowVerb; }
    void SetShowVerb(bool value);
    bool ShowViewRelation() const { return FShowViewRelation; }
    void SetShowViewRelation(bool value);
    bool ShowHighlight() const { return FShowHighlight; }
    void SetShowHighlight(bool value);

    // Zoom, 0.1 to 4.0 (bounds included) in single precision; other values
    // are ignored. A change rescales every figure's pixel geometry.
    float Zoom() const { return FZoom; }
    void SetZoom(float value);
    void ZoomUp();
    void ZoomDown();
    // The pixel coordinate of the grid line nearest to c at zoom.
    int RoundToGridX(int c, double zoom) const;
    int RoundToGridY(int c, double zoom) const;
    // A model coordinate snapped to the grid when the page snaps to it.
    int SnapX(int c) const { return FAjustGrid ? RoundToGridX(c, 1.0) : c; }
    int SnapY(int c) const { return FAjustGrid ? RoundToGridY(c, 1.0) : c; }

    TkrModelViewState State() const { return FState; }
    // Entering a state other than moving or selecting cuts the selection to
    // its current figure; the grab handles show only in msNormal.
    void SetState(TkrModelViewState value);

    TkrPagePrintOption PrintOption;

    // --- The window that shows the page (none: nothing is repainted) ---
    TkrPageHost *Host() const { return FHost; }
    void SetHost(TkrPageHost *host) { FHost = host; }
    // Whether the page is shown in a window; figures repaint only then.
    virtual bool HasWindow() const { return FHost != nullptr; }
    // Scroll position in pixels.
    virtual int ViewLeft() const { return FHost ? FHost->ViewLeft() : 0; }
    virtual int ViewTop() const { return FHost ? FHost->ViewTop() : 0; }
    // Repaints an area in window coordinates.
    virtual void InvalidateRect(const TRect &R, bool erase)
    {
        if (FHost)
            FHost->InvalidateRect(R, erase);
    }
    // Repaints the whole page.
    virtual void Repaint()
    {
        if (FHost)
            FHost->Repaint();
    }

    // --- Selection ---
    TkrSelectItems &Selection() { return FSelection; }
    const TkrSelectItems &Selection() const { return FSelection; }
    // The current (first) selected figure, and whether a figure is selected.
    virtual TkrDrawObject *SelectItem() const { return FSelection.IsEmpty() ? nullptr : FSelection.GetItem(0); }
    virtual bool IsSelected(const TkrDrawObject *F) const { return FSelection.Contains(F); }
    // Makes F the only selected figure (null: none); a box or link of a model
    // object moves to the top of the drawing order.
    void SetSelectItem(TkrDrawObject *F);
    // Rows of the current entity or view box: -1 the title, else the index of
    // an attribute or view column. Emptied whenever the selection changes.
    QList<int> &SelectAttrs() { return FSelectAttrs; }
    const QList<int> &SelectAttrs() const { return FSelectAttrs; }
    // Whether attribute rows (not the title) are selected.
    bool RowsSelected() const { return !FSelectAttrs.isEmpty() && FSelectAttrs.first() != -1; }
    virtual bool IsAttrSelected(int index) const { return FSelectAttrs.contains(index); }
    // Puts the grab handles on the current selection again.
    virtual void SetGrabPos()
    {
        if (FHost)
            FHost->SetGrabPos(SelectItem());
    }
    void SetGrabVisible(bool value)
    {
        if (FHost)
            FHost->SetGrabVisible(value);
    }

    // --- Undo of geometry: a group brackets the records of one change ---
    TkrUndoBuffer &UndoBuffer() { return FUndoBuffer; }
    virtual void BeginUpdate() { ++FUpdateCount; }
    // An undo group is open.
    bool InUpdate() const { return FUpdateCount > 0; }
    // The outermost end closes the group.
    virtual void EndUpdate();
    virtual void RecordRectObject(TkrRectObject *F) { FUndoBuffer.AddRectObject(F); }
    virtual void RecordLineObject(TkrLineObject *F) { FUndoBuffer.AddLineObject(F); }
    virtual void ClearUndo()
    {
        FUndoBuffer.ClearAll();
        if (!FUndoingPaste)
            FPasted = {};
    }
    // Only while the document is modified and no group is open.
    bool CanUndo() const;
    bool CanRedo() const;
    // Undoes the last geometry step; right after a paste, removes what was
    // pasted.
    void Undo();
    void Redo() { FUndoBuffer.Redo(); }
    // A figure is going away: it leaves the selection and the undo records,
    // so nothing outlives it.
    virtual void ForgetFigure(TkrDrawObject *F);

    // --- Edit operations (pageedit.cpp, clipboardtext.cpp) ---
    // The selection as clipboard text: attribute rows of the current entity,
    // or the model objects of the selected figures and one "MODELVIEW".
    QString CopyToText() const;
    // Reads clipboard text into the model and this page. All or nothing: on
    // any error the model and the page are as before and EkrError carries
    // the message. Returns notes for the user (definitions whose link was
    // dropped); empty when there is nothing to say.
    QStringList PasteFromText(const QString &text);
    // Removes the selected figures, with DelInstance their model objects on
    // every page; or the selected attribute rows (foreign-key rows stay).
    void DeleteSelection(bool DelInstance);
    // Selects every visible figure (one figure: that one, visible or not).
    void SelectAll();
    // Moves the selection by (dx, dy) model units in one undo group; links
    // between selected boxes keep their bends.
    void MoveSelection(int dx, int dy);
    // A new entity or view with its box at (X, Y) pixels, the only selection;
    // on a sub-model the main page gets a box too. Returns the new box.
    TkrRectObject *CreateEntityAt(int X, int Y);
    TkrRectObject *CreateViewAt(int X, int Y);
    // Links two figures as the tool says: a relationship, a subtype junction
    // or child, or a connector. A cycle of identifying relationships shows
    // its warning and creates nothing. Returns the new figure, or null.
    TkrDrawObject *ConnectFigures(TkrDrawObject *Start, TkrDrawObject *Target, TkrModelViewMode mode);
    // A free shape or line from a drag between two pixel points.
    TkrDrawObject *CreateShapeFromDrag(TkrModelViewMode mode, QPoint P1, QPoint P2);
    // Widens the pens of the selected entity or view box and its neighbours.
    void HighlightSelectItem();
    void ClearHighlight(int delta = 2);
    void RaiseHighlighted();
    // Moves a box to the top of the drawing order.
    void BringToFront(TkrRectObject *F);

    // An entity, view, subtype or relationship figure joined the page, or is
    // leaving it: the document tells its window (object tree).
    void ChildCreated(TkrDrawObject *F);
    void ChildDestroying(TkrDrawObject *F);

    // Marks the owning document modified (nothing without an owner).
    void SetModified();

private:
    // Stores a changed setting and marks the document modified; false when
    // the value was held already.
    template <class T> bool Change(T &field, T value);
    void ForEachFigureChangedModelType();
    void CalcSizeBoxes();
    // Whether the last change of the page was a paste that Undo can take back.
    bool PasteUndoable() const { return FPasted.Valid && FUndoBuffer.Count() == 0; }
    void UndoPaste();

    // What the last paste made: top-level objects and attribute rows by ID
    // (freeing one may free others), figures of no new object by pointer
    // (each leaves the set when it goes). Any later change drops it.
    struct PasteRecord
    {
        bool Valid = false;
        QList<qint64> Objects;
        QSet<TkrDrawObject *> Figures;
        qint64 Target = 0; // the entity the rows went into
        QList<qint64> Rows;
    };

    TkrDiagram *FModel; // owner
    TkrPageHost *FHost = nullptr; // not owned; the window detaches itself
    bool FDestroying = false;
    TkrSelectItems FSelection{this};
    QList<int> FSelectAttrs;
    TkrUndoBuffer FUndoBuffer;
    PasteRecord FPasted;
    bool FUndoingPaste = false;
    int FUpdateCount = 0;
    QList<TkrDrawObject *> FHighlighted; // figures with widened pens
    QList<TkrRectObject *> FRItems;
    QList<TkrLineObject *> FLItems;
    QList<TkrDrawObject *> FShapes;
    TkrEntityList FEntities;
    TkrViewList FViews;
    QMultiHash<qint64, TkrRectObject *> FShapeIDs;
    QString FCaption;
    TkrModelViewState FState = msNormal;
    bool FShowGrid = false;
    bool FAjustGrid = false;
    int FGridSizeX = 16;
    int FGridSizeY = 16;
    bool FShowShadow = true;
    bool FShowPage = false;
    bool FShowCardinality = true;
    bool FShowVerb = true;
    bool FShowViewRelation = true;
    bool FShowHighlight = true;
    TkrModelType FModelType = mtLogical;
    TkrShowLevel FShowLevel = slDefine;
    TColor FLColor = clWindow;
    TColor FPColor = clWindow;
    TkrERDType FLERDType = etIDEF1X;
    TkrERDType FPERDType = etIDEF1X;
    float FZoom = 0;
};

// The diagram part of one model document: its style and its pages. It does
// not own the model root, which must outlive it (the figures unlink from the
// model objects when they go).
class TkrDiagram
{
public:
    explicit TkrDiagram(TkrModelInstance *instance = nullptr);
    virtual ~TkrDiagram();
    TkrDiagram(const TkrDiagram &) = delete;
    TkrDiagram &operator=(const TkrDiagram &) = delete;

    TkrModelInstance *Instance() const { return FInstance; }
    TkrBaseStyle &BaseStyle() { return FBaseStyle; }
    const TkrBaseStyle &BaseStyle() const { return FBaseStyle; }
    virtual bool Modified() const { return FModified; }
    virtual void SetModified(bool value) { FModified = value; }
    // A page joined the diagram (already listed), or is about to leave it.
    virtual void ModelViewAdded(TkrModelView *) {}
    virtual void ModelViewRemoving(TkrModelView *) {}
    // A page's caption or its figures as a whole changed.
    virtual void ModelViewChanged(TkrModelView *) {}
    // A figure of a model object joined a page, or is leaving it.
    virtual void ChildCreated(TkrModelView *, TkrDrawObject *) {}
    virtual void ChildDestroying(TkrModelView *, TkrDrawObject *) {}
    // While held, pages announce no new figure: a figure still being set up
    // (a link before its keys exist) is announced once when it is finished.
    void HoldChildCreated() { ++FChildCreatedHold; }
    void ReleaseChildCreated()
    {
        if (FChildCreatedHold > 0)
            --FChildCreatedHold;
    }
    bool ChildCreatedHeld() const { return FChildCreatedHold > 0; }

    // Pages in tab order; the first is the main sub-model.
    qsizetype ModelViewCount() const { return qsizetype(FModelViews.size()); }
    TkrModelView *ModelView(qsizetype index) const { return FModelViews[size_t(index)].get(); }
    TkrModelView *MainModel() const { return FModelViews.empty() ? nullptr : FModelViews.front().get(); }
    // The first page whose caption equals name, a-z matching A-Z and every
    // other character exactly; null for none.
    TkrModelView *FindName(const QString &name) const;
    // Frees a page and its figures.
    void DeleteModelView(TkrModelView *view);
    // Moves the page at index from to index to, the pages between shifting
    // by one; the saved file follows this order. The main page neither moves
    // nor is displaced: false, and nothing changes, for index 0, an index
    // out of range or from == to. A move marks the diagram modified.
    bool MoveModelView(qsizetype from, qsizetype to);

    // Reads the diagram's elements ("COLORS", "MODELVIEW") from the root
    // children the model file keeps for other layers and keeps the rest. A
    // "COLORS" read twice keeps the later values. Raises EkrError as the
    // figure readers do; the caller then drops the whole document.
    void ReadElements(const QStringList &elements);
    // The root children to write after the model data: "COLORS", the pages in
    // tab order, then the other elements kept from the file, each as the
    // document holds it (see TkrModelDocumentData::OtherElements).
    QStringList WriteElements() const;
    // The same straight into a document's writer, which stands inside the root.
    void WriteElements(TkrXmlWriter &w) const;
    // What the figure readers of a file load changed (figures moved into the
    // page), one message each; TakeReadWarnings hands them over.
    void AddReadWarning(const QString &text) { FReadWarnings.append(text); }
    QStringList TakeReadWarnings() { return std::exchange(FReadWarnings, QStringList()); }

protected:
    // The list indexes of the pages in the order they are written; list
    // order here, a document with tabs writes them in tab order.
    virtual std::vector<qsizetype> PageWriteOrder() const;
    // Frees every page, last first; a derived document calls it before its
    // model root goes.
    void DeleteModelViews();
    // A document that loads a file takes the file's model root; only while
    // it has no page.
    void SetInstance(TkrModelInstance *instance) { FInstance = instance; }

private:
    friend class TkrModelView;
    TkrModelInstance *FInstance; // not owned
    TkrBaseStyle FBaseStyle;
    std::vector<std::unique_ptr<TkrModelView>> FModelViews;
    QStringList FOtherElements; // root children of other layers, as read
    QStringList FReadWarnings;
    bool FModified = false;
    int FChildCreatedHold = 0;
};

// The diagram of a loaded model file, read from its kept root children.
std::unique_ptr<TkrDiagram> LoadDiagram(const TkrModelDocumentData &doc);
// Puts the diagram's elements back among them for the save.
void StoreDiagram(const TkrDiagram &diagram, TkrModelDocumentData &doc);
