#pragma once
// The table editor of the dialogs: a string grid whose cells are addressed as
// (column, row) with the fixed header rows and columns counted in, an in-place
// editor managed by the grid itself, per-column edit styles and a snapshot of
// all texts for change tracking.
//
// Fixed rows are shown in the horizontal header and fixed columns in the
// vertical header, so they stay in place while the data scrolls.

#include "common/krtypes.h"
#include "controls/kreditcmd.h"

#include <QFlags>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <QVariant>

#include <functional>

class QPainter;
class TkrInplaceEditor;
class TkrGridModel;

enum TkrGridEditStyle : std::uint8_t {
    geSimple,
    geEllipsis,
    gePickList,
    geDropList,
    geCheckBox,
    geViewCheckBox
};

// What the in-place editor offers for a cell.
enum TEditStyle : std::uint8_t { esSimple, esEllipsis, esPickList };

enum TGridOption : unsigned {
    goEditing = 0x01,
    goAlwaysShowEditor = 0x02,
    goTabs = 0x04,
    goRangeSelect = 0x08,
    goRowSelect = 0x10,
    goColSizing = 0x20,
    goRowSizing = 0x40,
};
using TGridOptions = QFlags<TGridOption>;
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridOptions)

enum TGridDrawStateFlag : unsigned { gdSelected = 0x1, gdFocused = 0x2, gdFixed = 0x4 };
using TGridDrawState = QFlags<TGridDrawStateFlag>;

struct TGridRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TGridRect &) const = default;
};

class TkrStringGrid : public QTableView, public TkrEditCommandTarget
{
    Q_OBJECT
    friend class TkrInplaceEditor;

public:
    // Event types. A handler may raise EAbort to stop the operation.
    using TShowEditorEvent =
        std::function<void(TkrStringGrid *Sender, int ACol, int ARow, TkrInplaceEditor *Editor)>;
    using TOnGetPickListItems = std::function<void(int ACol, int ARow, QStringList &Items)>;
    using TSelectListEvent = std::function<void(TkrStringGrid *Sender, int ACol, int ARow, int Index)>;
    using TSetEditEvent = std::function<void(QObject *Sender, int ACol, int ARow, const QString &Value)>;
    using TNotifyEvent = std::function<void(QObject *Sender)>;
    using TSelectCellEvent = std::function<void(QObject *Sender, int ACol, int ARow, bool &CanSelect)>;
    // Key is a Qt::Key value; setting it to 0 consumes the key.
    using TKeyEvent = std::function<void(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)>;
    using TKeyPressEvent = std::function<void(QObject *Sender, QChar &Key)>;
    using TDrawCellEvent = std::function<void(TkrStringGrid *Sender, int ACol, int ARow, const QRect &Rect,
                                              TGridDrawState State, QPainter *Canvas)>;

    explicit TkrStringGrid(QWidget *parent = nullptr);
    ~TkrStringGrid() override;

    // The main menu's commands: select all (with range selection), copy the
    // selected cells, paste a block of cells (with editing). The rest belong
    // to the cell editor while it is open.
    bool EditCommand(TkrEditCommand command) override;

    // --- cells and dimensions
    int RowCount() const;
    void SetRowCount(int value);
    int ColCount() const;
    void SetColCount(int value);
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int value);
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int value);
    QString Cells(int ACol, int ARow) const; // empty outside the grid
    void SetCells(int ACol, int ARow, const QString &value);
    QVariant Objects(int ACol, int ARow) const;
    void SetObjects(int ACol, int ARow, const QVariant &value);
    QStringList Rows(int ARow) const;
    QStringList Header() const { return Rows(0); }
    void SetHeader(const QStringList &texts);
    int ColWidths(int ACol) const;
    void SetColWidths(int ACol, int width);
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int height);

    // --- current cell, selection, options
    int Col() const;
    int Row() const;
    void SetCol(int ACol) { FocusCell(ACol, Row()); }
    void SetRow(int ARow) { FocusCell(Col(), ARow); }
    // Makes the cell current (asking OnSelectCell) and selects it alone.
    void FocusCell(int ACol, int ARow);
    TGridRect Selection() const;
    // Anchor at the top-left, current cell at the bottom-right.
    void SetSelection(const TGridRect &rect);
    // Selects the block between the anchor and the current cell.
    void SelectRange(int anchorCol, int anchorRow, int curCol, int curRow);
    TGridOptions Options() const { return m_options; }
    void SetOptions(TGridOptions options);
    bool EditorMode() const { return m_editorMode; }
    void SetEditorMode(bool value);
    TkrInplaceEditor *InplaceEditor() const { return m_editor; } // owned (child); null until first shown
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool value) { m_defaultDrawing = value; }

    // --- keyboard convention and edit styles
    TkrGridEditorMode GridMode() const { return m_gridMode; }
    void SetGridMode(TkrGridEditorMode value);
    TkrGridEditStyle GetEditStyles(int Index) const;
    void SetEditStyles(int Index, TkrGridEditStyle Value);
    bool FlatCheckBox() const { return m_flatCheckBox; }
    void SetFlatCheckBox(bool value);
    TEditStyle GetEditStyle(int ACol, int ARow) const;
    int GetEditLimit() const;

    // --- check boxes
    bool GetChecked(int ACol, int ARow) const;
    void SetChecked(int ACol, int ARow, bool Value);
    void DrawCheck(QPainter *painter, int ACol, int ARow, const QRect &R, bool AEnabled) const;

    // --- snapshot and change queries
    void Save();
    int SaveRowCount() const { return int(m_saveRows.size()); }
    bool IsChanged() const;
    bool GetIsChangedRow(int ARow) const;
    bool GetIsChangedCol(int ACol) const;
    bool GetIsChangedCell(int ACol, int ARow) const;
    QString GetSaveCells(int ACol, int ARow) const;
    QStringList GetSaveRows(int ARow) const;
    QStringList GetSaveCols(int ACol) const;
    bool GetIsNull(int ACol, int ARow) const;

    // --- rows and columns
    void Clear();
    void InsertRow(int Index);
    void DeleteRow(int Index);
    void MoveRow(int FromIndex, int ToIndex);
    void InsertCol(int Index);

    // --- editing
    // Stores edited text: OnBeforeSetEditText, the cell, OnSetEditText.
    void SetEditText(int ACol, int ARow, const QString &Value);
    void ShowEditor();
    // Stores the editor's text into its cell when it differs, then hides it.
    void HideEditor();
    // Keyboard entry points shared with the in-place editor. Key 0 / a null
    // character on return means consumed.
    void KeyDown(int &Key, Qt::KeyboardModifiers Shift);
    void KeyPress(QChar &Key);
    // What runs when the focus leaves the grid (also called by CommitActiveInput).
    void DoExit();

    // --- events
    TShowEditorEvent OnShowEditor;
    TOnGetPickListItems OnGetPickListitems;
    TSelectListEvent OnSelectListItems;
    TNotifyEvent OnEditButtonClick;
    TSetEditEvent OnBeforeSetEditText;
    TSetEditEvent OnSetEditText;
    TNotifyEvent OnDataChanged;
    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnClick;
    // A double click on a cell, after the editor it opens.
    TNotifyEvent OnDblClick;

    // Grid coordinates of a model index, and back.
    QModelIndex CellIndex(int ACol, int ARow) const;
    QRect CellRect(int ACol, int ARow) const; // in viewport coordinates

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // Paints one data cell; called by the grid's item delegate.
    void DrawCell(QPainter *painter, int ACol, int ARow, const QRect &R, TGridDrawState state,
                  const std::function<void()> &defaultDraw);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void ResetFixedColsWidth();
    void DoEnter();
    // Leaves the editor's cell, asks OnSelectCell and moves; false when refused.
    bool MoveCurrent(int ACol, int ARow, bool keepSelectionAnchor = false);
    // A column not hidden by a negative width; the first such column from
    // ACol on in steps of step, -1 when none.
    bool ColShown(int ACol) const;
    int ShownCol(int ACol, int step) const;
    void ShowEditorChar(const QString &ch);
    // A character that reaches the grid's window: typed, or committed by the
    // input method (a surrogate pair is one character).
    void GridChar(const QString &ch);
    void PlaceEditor();
    void UpdateEditorContents();
    bool CanEditShow() const;
    // Shown by the grid, whether or not its window is on screen yet: an
    // editor shown before the form is must still follow and commit its cell.
    bool EditorShown() const;
    void ToggleCurrentCheck();
    void EditStylesFollowColCount();
    void ApplySelectionMode();
    bool FocusIsInside(QWidget *w) const;
    void EditorTextChanged();

    TkrGridModel *m_model;       // owned (child)
    QWidget *m_corner = nullptr; // the view's corner button, owned by the view
    TkrInplaceEditor *m_editor = nullptr;
    int m_fixedRows = 1;
    int m_fixedCols = 1;
    TGridOptions m_options;
    bool m_editorMode = false;
    bool m_defaultDrawing = true;
    int m_inplaceCol = -1; // the cell the editor shows
    int m_inplaceRow = -1;
    bool m_inside = false; // focus is in the grid or its editor

    TkrGridEditorMode m_gridMode = geNormal;
    QList<QStringList> m_saveRows;
    QList<QVariantList> m_saveObjects;
    QList<TkrGridEditStyle> m_editStyles;
    bool m_flatCheckBox = false;
};
