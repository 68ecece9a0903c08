/*
 * Implements a string grid on top of QTableView, with fixed rows and columns, check box cells, an
 * in-place editor and a snapshot for change queries. The model stores every cell under absolute
 * coordinates, and the view sees them less the fixed counts, so CellIndex, Col and Row convert
 * between the two. Keys and clicks go through MoveCurrent, which asks the form, stores the
 * editor's text and only then changes the current cell. User edits pass through SetEditText and
 * its handlers, while SetCells writes directly. EAbort raised by a form's handler ends a key,
 * mouse or focus action quietly.
 */
#include "controls/krgrid.h"
#include "controls/gridclip_gui.h"
#include <QStylePainter>
#include <QStyleOptionHeader>
#include <QAbstractButton>

#include "controls/krgridedit.h"
#include "platform/abort.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

// ---------------------------------------------------------------------------
// Cell storage. Holds every cell, fixed ones included; the view sees the data
// cells only and the fixed ones through its headers.
class TkrGridModel : public QAbstractTableModel
{
public:
    explicit TkrGridModel(TkrStringGrid *grid)
        : QAbstractTableModel(grid)
        , m_grid(grid)
    {
        // The storage is filled directly, without begin/end calls: no view is attached yet, and
        // the grid is still being constructed, so its fixed counts must not be asked here.
        resizeStorage(5, 5);
    }

    int rows() const { return int(m_texts.size()); }
    int cols() const { return m_cols; }
    // Takes absolute coordinates, with fixed cells counted. text, object, setText and setObject
    // rely on it, so a position outside the grid reads as empty and a write there is ignored.
    bool inside(int c, int r) const { return c >= 0 && r >= 0 && c < m_cols && r < rows(); }
    int fr() const { return m_grid->FixedRows(); }
    int fc() const { return m_grid->FixedCols(); }

    int rowCount(const QModelIndex &parent) const override
    {
        // A table has no children below its cells, hence 0 for a valid parent. Only data rows are
        // counted: 5 stored rows with 1 fixed give 4.
        return parent.isValid() ? 0 : std::max(0, rows() - fr());
    }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : std::max(0, m_cols - fc());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // View indexes start at the first data cell. With one fixed row and one fixed column,
        // index (0, 0) reads m_texts[1][1].
        return m_texts[index.row() + fr()][index.column() + fc()];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        QStringList parts;
        // All fixed rows share the one horizontal header, a line for each. With two fixed rows and
        // one fixed column, section 0 shows the texts of column 1 from rows 0 and 1, one above the
        // other.
        if (orientation == Qt::Horizontal) {
            for (int r = 0; r < fr() && r < rows(); ++r)
                parts << m_texts[r].value(section + fc());
            return parts.join(QLatin1Char('\n'));
        }
        // Fixed columns share the row header in the same way, but side by side with a blank
        // between. value() gives an empty text where a section has no stored row.
        for (int c = 0; c < fc(); ++c)
            parts << m_texts.value(section + fr()).value(c);
        return parts.join(QLatin1Char(' '));
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    QString text(int c, int r) const { return inside(c, r) ? m_texts[r][c] : QString(); }
    QVariant object(int c, int r) const { return inside(c, r) ? m_objs[r][c] : QVariant(); }
    const QStringList &rowTexts(int r) const { return m_texts[r]; }
    const QVariantList &rowObjects(int r) const { return m_objs[r]; }

    void setText(int c, int r, const QString &s)
    {
        // An equal text returns early, so rewriting a cell with what it holds sends no signal and
        // causes no repaint.
        if (!inside(c, r) || m_texts[r][c] == s)
            return;
        m_texts[r][c] = s;
        cellChanged(c, r);
    }
    void setObject(int c, int r, const QVariant &v)
    {
        // Objects are not part of what data() returns, so no change signal is sent.
        if (inside(c, r))
            m_objs[r][c] = v;
    }
    // Empties texts and objects but keeps the row. r is not checked, so callers must pass an
    // existing row. A fixed row is reported through the horizontal header; a data row is reported
    // as cells, plus its row header section when there are fixed columns.
    void clearRow(int r)
    {
        for (int c = 0; c < m_cols; ++c) {
            m_texts[r][c].clear();
            m_objs[r][c] = QVariant();
        }
        if (r < fr()) {
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, std::max(0, m_cols - fc() - 1));
        } else if (m_cols > fc()) {
            Q_EMIT dataChanged(index(r - fr(), 0), index(r - fr(), m_cols - fc() - 1));
            if (fc() > 0)
                Q_EMIT headerDataChanged(Qt::Vertical, r - fr(), r - fr());
        }
    }

    void setRowCount(int n)
    {
        const int old = rows();
        if (n > old) {
            // The signals speak in data rows, so the fixed ones are taken off. Growing from 5 to 8
            // rows with 1 fixed announces rows 4 to 6. Both counts must stay above the fixed
            // count, which is why SetRowCount lowers that first.
            beginInsertRows({}, old - fr(), n - fr() - 1);
            resizeStorage(n, m_cols);
            endInsertRows();
        } else if (n < old) {
            beginRemoveRows({}, n - fr(), old - fr() - 1);
            resizeStorage(n, m_cols);
            endRemoveRows();
        }
    }
    void setColCount(int n)
    {
        const int old = m_cols;
        if (n > old) {
            beginInsertColumns({}, old - fc(), n - fc() - 1);
            resizeStorage(rows(), n);
            endInsertColumns();
        } else if (n < old) {
            beginRemoveColumns({}, n - fc(), old - fc() - 1);
            resizeStorage(rows(), n);
            endRemoveColumns();
        }
    }
    // Fixed counts change the mapping of every cell.
    void resetMapping()
    {
        // A reset makes the view drop its current index and selection, so the callers set a
        // current cell again afterwards.
        beginResetModel();
        endResetModel();
    }

    void moveRow(int from, int to)
    {
        if (from == to || from < 0 || to < 0 || from >= rows() || to >= rows())
            return;
        if (from >= fr() && to >= fr()) {
            const int mf = from - fr();
            const int mt = to - fr();
            // Qt wants the destination as the row to insert before, counted before the move, while
            // QList::move takes the final position. Moving data row 1 down to 3 therefore passes
            // 4, and moving 3 up to 1 passes 1. Persistent indexes, the current cell among them,
            // follow the moved rows.
            beginMoveRows({}, mf, mf, {}, mt > mf ? mt + 1 : mt);
            m_texts.move(from, to);
            m_objs.move(from, to);
            endMoveRows();
        } else {
            // A move that touches a fixed row crosses between header and data, which a row move
            // cannot express. The number of data rows stays the same, so everything is reported as
            // changed instead.
            m_texts.move(from, to);
            m_objs.move(from, to);
            everythingChanged();
        }
    }
    void moveCol(int from, int to)
    {
        if (from == to)
            return;
        // Columns are moved inside each row, because storage is by row. The indexes are not moved
        // along: the current cell keeps its position and shows whatever text arrives there. Unlike
        // moveRow, only equal positions are filtered out, so both must be existing columns.
        for (int r = 0; r < rows(); ++r) {
            m_texts[r].move(from, to);
            m_objs[r].move(from, to);
        }
        everythingChanged();
    }
    void removeRow(int index)
    {
        if (index >= fr()) {
            beginRemoveRows({}, index - fr(), index - fr());
            m_texts.removeAt(index);
            m_objs.removeAt(index);
            endRemoveRows();
        } else {
            // A fixed row goes: the first data row moves up into the headers.
            beginRemoveRows({}, 0, 0);
            m_texts.removeAt(index);
            m_objs.removeAt(index);
            endRemoveRows();
            everythingChanged();
        }
    }

    void everythingChanged()
    {
        // dataChanged needs two valid corner indexes, so it is skipped when there is no data cell.
        if (rows() > fr() && m_cols > fc())
            Q_EMIT dataChanged(index(0, 0), index(rows() - fr() - 1, m_cols - fc() - 1));
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, std::max(0, m_cols - fc() - 1));
        Q_EMIT headerDataChanged(Qt::Vertical, 0, std::max(0, rows() - fr() - 1));
    }

private:
    void cellChanged(int c, int r)
    {
        // Reports a single cell where the view shows it: a fixed row in the horizontal header, a
        // fixed column in the row header, otherwise as a data cell.
        if (r < fr()) {
            if (c >= fc())
                Q_EMIT headerDataChanged(Qt::Horizontal, c - fc(), c - fc());
        } else if (c < fc()) {
            Q_EMIT headerDataChanged(Qt::Vertical, r - fr(), r - fr());
        } else {
            const QModelIndex i = index(r - fr(), c - fc());
            Q_EMIT dataChanged(i, i);
        }
    }
    void resizeStorage(int rowsWanted, int colsWanted)
    {
        m_texts.resize(rowsWanted);
        m_objs.resize(rowsWanted);
        // Every row is brought to the same length, which lets the other methods index
        // m_texts[r][c] after nothing more than the inside() test. Cells that remain keep their
        // contents, and new ones start empty.
        for (int r = 0; r < rowsWanted; ++r) {
            m_texts[r].resize(colsWanted);
            m_objs[r].resize(colsWanted);
        }
        m_cols = colsWanted;
    }

    TkrStringGrid *m_grid; // not owned: the grid owns this model
    // Indexed by row, then column, in absolute coordinates. m_texts and m_objs keep the same shape
    // and must be resized, moved and trimmed together.
    QList<QStringList> m_texts;
    QList<QVariantList> m_objs;
    int m_cols = 0;
};

// ---------------------------------------------------------------------------
// Hands painting of every data cell to the grid, which draws check boxes and
// the forms' own cell drawing.
class TkrGridDelegate : public QStyledItemDelegate
{
public:
    explicit TkrGridDelegate(TkrStringGrid *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Back to absolute coordinates, which is what the edit styles and the forms' drawing
        // handlers use.
        const int c = index.column() + m_grid->FixedCols();
        const int r = index.row() + m_grid->FixedRows();
        TGridDrawState state;
        if (option.state & QStyle::State_Selected)
            state |= gdSelected;
        if (index == m_grid->currentIndex())
            state |= gdFocused;
        // The standard drawing is passed as a callback, so DrawCell decides whether it runs at
        // all. The references it captures are valid only during this call.
        m_grid->DrawCell(painter, c, r, option.rect, state,
                         [&] { QStyledItemDelegate::paint(painter, option, index); });
    }

private:
    TkrStringGrid *m_grid; // not owned: the grid owns this delegate
};

// ---------------------------------------------------------------------------

namespace {

bool IsCheckStyle(TkrGridEditStyle s)
{
    return s == geCheckBox || s == geViewCheckBox;
}

// A character that starts editing a cell, as typing does.
bool IsEditChar(QChar ch)
{
    // Backspace counts as typing, while other control characters and Delete (127) do not. Halves
    // of surrogate pairs are far above 32 and pass, so GridChar can test just the first unit of a
    // character.
    return ch == QLatin1Char('\b') || (ch.unicode() >= 32 && ch.unicode() != 127);
}

} // namespace

TkrStringGrid::TkrStringGrid(QWidget *parent)
    : QTableView(parent)
    , m_model(new TkrGridModel(this))
{
    setModel(m_model);
    setItemDelegate(new TkrGridDelegate(this));
    // Qt's own cell editing and Tab navigation are switched off, because ShowEditor and KeyDown do
    // that work with the grid's options and edit styles.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setAttribute(Qt::WA_InputMethodEnabled);
    horizontalHeader()->setDefaultSectionSize(64);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    // One style per column, the same length as ColCount(); SetColCount keeps it so.
    m_editStyles.fill(geSimple, ColCount());
    SetOptions(TGridOptions());
    setCurrentIndex(CellIndex(m_fixedCols, m_fixedRows));
    // The corner above the row headers is the fixed cell (0, 0); the view's
    // own corner button draws no text, so the grid paints it.
    ResetFixedColsWidth();
    m_corner = findChild<QAbstractButton *>();
    if (m_corner)
        m_corner->installEventFilter(this);

    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceEditor(); });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceEditor(); });
    // Entering and leaving are judged from the application's focus, not from the grid's own focus
    // events: moving between the grid and its editor passes through focusOutEvent but is no exit
    // for the form. m_inside is set before the handler runs, so a handler that moves the focus or
    // raises does not cause a second enter or exit.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        const bool in = FocusIsInside(now);
        if (in && !m_inside) {
            m_inside = true;
            try {
                DoEnter();
            } catch (const EAbort &) {
            }
        } else if (!in && now && m_inside) {
            // Losing the focus to another application is no exit.
            m_inside = false;
            try {
                DoExit();
            } catch (const EAbort &) {
            }
        }
    });
}

// The fixed columns share the row header: it starts as wide as that many
// default columns instead of shrinking to its (often empty) texts.
void TkrStringGrid::ResetFixedColsWidth()
{
    // With the default section size of 64, two fixed columns give a header 128 wide.
    if (m_fixedCols > 0)
        verticalHeader()->setFixedWidth(horizontalHeader()->defaultSectionSize() * m_fixedCols);
}

bool TkrStringGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Draws the corner as a header section and returns true, so that the button's own painting
    // does not follow and cover the text. Without both a fixed row and a fixed column there is no
    // corner cell, and the event goes on as usual.
    if (watched == m_corner && event->type() == QEvent::Paint && m_fixedRows > 0 && m_fixedCols > 0) {
        QStyleOptionHeader opt;
        opt.initFrom(m_corner);
        opt.rect = m_corner->rect();
        opt.position = QStyleOptionHeader::OnlyOneSection;
        opt.text = m_model->text(0, 0);
        opt.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        QStylePainter painter(m_corner);
        painter.drawControl(QStyle::CE_Header, opt);
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

TkrStringGrid::~TkrStringGrid()
{
    // Child widgets die after this body; keep focus changes away from a half
    // destroyed grid.
    disconnect(qApp, nullptr, this, nullptr);
    delete m_editor;
    m_editor = nullptr;
}

// --- cells and dimensions --------------------------------------------------

int TkrStringGrid::RowCount() const
{
    return m_model->rows();
}

int TkrStringGrid::ColCount() const
{
    return m_model->cols();
}

void TkrStringGrid::SetRowCount(int value)
{
    // At least one row remains, and at least one of the rows is a data row: asking for 2 rows with
    // 2 fixed first lowers the fixed count to 1. That has to happen before the model shrinks,
    // since its signals subtract the fixed count.
    value = std::max(1, value);
    if (value <= m_fixedRows)
        SetFixedRows(value - 1);
    // Read before the change, because the removal may leave the view without a current index, and
    // Row() would then fall back to the first data row.
    const int row = Row();
    m_model->setRowCount(value);
    if (!currentIndex().isValid())
        setCurrentIndex(CellIndex(Col(), std::min(row, value - 1)));
    verticalHeader()->setVisible(m_fixedCols > 0);
}

void TkrStringGrid::SetColCount(int value)
{
    // Works as SetRowCount does, with the edit styles trimmed or extended to match the new column
    // count.
    value = std::max(1, value);
    if (value <= m_fixedCols)
        SetFixedCols(value - 1);
    const int col = Col();
    m_model->setColCount(value);
    EditStylesFollowColCount();
    if (!currentIndex().isValid())
        setCurrentIndex(CellIndex(std::min(col, value - 1), Row()));
    viewport()->update();
}

void TkrStringGrid::SetFixedRows(int value)
{
    // The upper limit leaves at least one data row.
    value = std::clamp(value, 0, RowCount() - 1);
    if (value == m_fixedRows)
        return;
    // The editor is put away, and its text stored, while the old mapping still holds. The reset
    // then loses the current index, so the first data cell becomes current.
    HideEditor();
    m_fixedRows = value;
    m_model->resetMapping();
    horizontalHeader()->setVisible(m_fixedRows > 0);
    setCurrentIndex(CellIndex(m_fixedCols, m_fixedRows));
}

void TkrStringGrid::SetFixedCols(int value)
{
    value = std::clamp(value, 0, ColCount() - 1);
    if (value == m_fixedCols)
        return;
    HideEditor();
    m_fixedCols = value;
    m_model->resetMapping();
    verticalHeader()->setVisible(m_fixedCols > 0);
    ResetFixedColsWidth();
    setCurrentIndex(CellIndex(m_fixedCols, m_fixedRows));
}

QString TkrStringGrid::Cells(int ACol, int ARow) const
{
    return m_model->text(ACol, ARow);
}

void TkrStringGrid::SetCells(int ACol, int ARow, const QString &value)
{
    m_model->setText(ACol, ARow, value);
    // A form that writes the edited cell (after an ellipsis dialog, say)
    // expects the editor to show the new text.
    if (EditorShown() && ACol == m_inplaceCol && ARow == m_inplaceRow &&
        m_editor->text() != value)
        m_editor->setText(value);
}

QVariant TkrStringGrid::Objects(int ACol, int ARow) const
{
    return m_model->object(ACol, ARow);
}

void TkrStringGrid::SetObjects(int ACol, int ARow, const QVariant &value)
{
    m_model->setObject(ACol, ARow, value);
}

QStringList TkrStringGrid::Rows(int ARow) const
{
    if (ARow < 0 || ARow >= RowCount())
        return {};
    return m_model->rowTexts(ARow);
}

void TkrStringGrid::SetHeader(const QStringList &texts)
{
    // Writes row 0 whether it is fixed or not. Columns beyond the end of texts are emptied, and
    // since SetCells is used, no edit handlers run.
    for (int c = 0; c < ColCount(); ++c)
        SetCells(c, 0, texts.value(c));
}

int TkrStringGrid::ColWidths(int ACol) const
{
    // Fixed columns share one header, so each of them reports the width of the whole header. A
    // hidden column gives -1, which SetColWidths takes as hide, so a saved width can be given back
    // unchanged.
    if (ACol < m_fixedCols)
        return verticalHeader()->width();
    return isColumnHidden(ACol - m_fixedCols) ? -1 : columnWidth(ACol - m_fixedCols);
}

void TkrStringGrid::SetColWidths(int ACol, int width)
{
    if (ACol < 0 || ACol >= ColCount())
        return;
    if (ACol < m_fixedCols) {
        verticalHeader()->setFixedWidth(width);
        return;
    }
    // A negative width hides the column; the keys then pass it by.
    setColumnHidden(ACol - m_fixedCols, width < 0);
    if (width >= 0)
        setColumnWidth(ACol - m_fixedCols, width);
}

bool TkrStringGrid::ColShown(int ACol) const
{
    return ACol >= m_fixedCols && ACol < ColCount() && !isColumnHidden(ACol - m_fixedCols);
}

int TkrStringGrid::ShownCol(int ACol, int step) const
{
    // The search starts at ACol itself and goes by step, 1 or -1. With column 3 hidden,
    // ShownCol(3, 1) gives 4 and ShownCol(3, -1) gives 2. The result is -1 when the edge is
    // reached, or when ACol lies outside the data columns to begin with.
    for (int c = ACol; c >= m_fixedCols && c < ColCount(); c += step)
        if (ColShown(c))
            return c;
    return -1;
}

int TkrStringGrid::DefaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TkrStringGrid::SetDefaultRowHeight(int height)
{
    // The minimum is lowered first so that a smaller height is allowed: for 16 with a minimum of
    // 20 it becomes 16, while for 30 it stays at 20.
    verticalHeader()->setMinimumSectionSize(std::min(height, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(height);
}

QModelIndex TkrStringGrid::CellIndex(int ACol, int ARow) const
{
    // Fixed cells and positions outside the grid give an invalid index, because the model's
    // index() refuses negative and too large numbers. CellRect is then empty, and SelectRange
    // relies on the same test.
    return m_model->index(ARow - m_fixedRows, ACol - m_fixedCols);
}

QRect TkrStringGrid::CellRect(int ACol, int ARow) const
{
    return visualRect(CellIndex(ACol, ARow));
}

// --- current cell, selection, options ---------------------------------------

int TkrStringGrid::Col() const
{
    const QModelIndex i = currentIndex();
    // Without a current index the first data column is reported, so callers get a column number in
    // either case.
    return i.isValid() ? i.column() + m_fixedCols : m_fixedCols;
}

int TkrStringGrid::Row() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + m_fixedRows : m_fixedRows;
}

void TkrStringGrid::FocusCell(int ACol, int ARow)
{
    MoveCurrent(ACol, ARow);
}

TGridRect TkrStringGrid::Selection() const
{
    const QItemSelection sel = selectionModel()->selection();
    if (sel.isEmpty())
        return {Col(), Row(), Col(), Row()};
    // Several ranges are merged into the one rectangle that encloses them. The start values lie
    // outside any real range, so the first range replaces all four.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (const QItemSelectionRange &range : sel) {
        left = std::min(left, range.left());
        top = std::min(top, range.top());
        right = std::max(right, range.right());
        bottom = std::max(bottom, range.bottom());
    }
    return {left + m_fixedCols, top + m_fixedRows, right + m_fixedCols, bottom + m_fixedRows};
}

void TkrStringGrid::SetSelection(const TGridRect &rect)
{
    // The bottom right cell becomes the current one, with the top left as anchor. The order
    // matters for a later Shift move, which keeps the corner opposite the current cell.
    SelectRange(rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void TkrStringGrid::SelectRange(int anchorCol, int anchorRow, int curCol, int curRow)
{
    const QModelIndex anchor = CellIndex(anchorCol, anchorRow);
    const QModelIndex cur = CellIndex(curCol, curRow);
    if (!anchor.isValid() || !cur.isValid())
        return;
    // The text must be stored before the current cell changes. Otherwise currentChanged would bind
    // the visible editor to the new cell and load that cell's text over what was typed.
    if (EditorShown() && (curCol != m_inplaceCol || curRow != m_inplaceRow))
        HideEditor();
    // The current cell is set without touching the selection, and the rectangle is then selected
    // in one step. OnSelectCell is not asked on this path, unlike in MoveCurrent.
    selectionModel()->setCurrentIndex(cur, QItemSelectionModel::NoUpdate);
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (m_options & goRowSelect)
        flags |= QItemSelectionModel::Rows;
    selectionModel()->select(QItemSelection(anchor, cur), flags);
    scrollTo(cur);
    if (CanEditShow() && (m_options & goAlwaysShowEditor))
        ShowEditor();
}

void TkrStringGrid::SetOptions(TGridOptions options)
{
    // Row selection and a permanently shown editor exclude each other, and row selection wins.
    // This also holds for geAccess, whose request for the editor arrives through here.
    if (options & goRowSelect)
        options &= ~TGridOptions(goAlwaysShowEditor);
    m_options = options;
    ApplySelectionMode();
    horizontalHeader()->setSectionResizeMode((m_options & goColSizing) ? QHeaderView::Interactive
                                                                       : QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode((m_options & goRowSizing) ? QHeaderView::Interactive
                                                                     : QHeaderView::Fixed);
    // Dropping the editing option stores the pending text through HideEditor. Otherwise an editor
    // that is already open stays open.
    if (!(m_options & goEditing) || (m_options & goRowSelect))
        HideEditor();
    else if (m_options & goAlwaysShowEditor)
        ShowEditor();
}

void TkrStringGrid::ApplySelectionMode()
{
    setSelectionMode((m_options & goRangeSelect) ? QAbstractItemView::ContiguousSelection
                                                 : QAbstractItemView::SingleSelection);
    setSelectionBehavior((m_options & goRowSelect) ? QAbstractItemView::SelectRows
                                                   : QAbstractItemView::SelectItems);
}

void TkrStringGrid::SetEditorMode(bool value)
{
    if (!value) {
        HideEditor();
        return;
    }
    ShowEditor();
    if (EditorShown()) {
        // ShowEditor leaves the whole text selected. Here the selection is removed and the cursor
        // put at the end, so that typing continues the text instead of replacing it.
        m_editor->deselect();
        m_editor->end(false);
    }
}

// --- keyboard convention and edit styles ------------------------------------

void TkrStringGrid::SetGridMode(TkrGridEditorMode value)
{
    if (value == m_gridMode)
        return;
    m_gridMode = value;
    // geAccess brings the permanently shown editor with it. A change to another mode clears that
    // option even if it had been set separately, so a form that wants both must set the option
    // after the mode.
    if (value == geAccess)
        SetOptions(m_options | goAlwaysShowEditor);
    else
        SetOptions(m_options & ~TGridOptions(goAlwaysShowEditor));
}

TkrGridEditStyle TkrStringGrid::GetEditStyles(int Index) const
{
    // Any column without a style counts as geSimple, so callers need not check the range.
    return Index >= 0 && Index < m_editStyles.size() ? m_editStyles[Index] : geSimple;
}

void TkrStringGrid::SetEditStyles(int Index, TkrGridEditStyle Value)
{
    if (Index >= 0 && Index < m_editStyles.size())
        m_editStyles[Index] = Value;
}

void TkrStringGrid::EditStylesFollowColCount()
{
    const int n = ColCount();
    // Columns that remain keep their style by position, added ones get geSimple, and styles past
    // the end are dropped.
    while (m_editStyles.size() < n)
        m_editStyles.append(geSimple);
    m_editStyles.resize(n);
}

void TkrStringGrid::SetFlatCheckBox(bool value)
{
    if (value == m_flatCheckBox)
        return;
    m_flatCheckBox = value;
    viewport()->update();
}

TEditStyle TkrStringGrid::GetEditStyle(int ACol, int) const
{
    // Both list styles map to esPickList; GetEditLimit tells them apart, with -1 for geDropList
    // alone. Check box styles come out as esSimple, but CanEditShow keeps the editor off those
    // columns.
    switch (GetEditStyles(ACol)) {
    case geEllipsis:
        return esEllipsis;
    case gePickList:
    case geDropList:
        return esPickList;
    default:
        return esSimple;
    }
}

int TkrStringGrid::GetEditLimit() const
{
    return GetEditStyles(Col()) == geDropList ? -1 : 0;
}

// --- check boxes --------------------------------------------------------------

bool TkrStringGrid::GetChecked(int ACol, int ARow) const
{
    // Only the exact text "1" is checked. A "2", which DrawCheck paints as partly checked, counts
    // as unchecked here, so the next toggle turns it into "1" and the one after that into an empty
    // text.
    return IsCheckStyle(GetEditStyles(ACol)) && Cells(ACol, ARow) == QLatin1String("1");
}

void TkrStringGrid::SetChecked(int ACol, int ARow, bool Value)
{
    if (!IsCheckStyle(GetEditStyles(ACol)))
        return;
    // Goes through SetEditText, so the form's handlers see a toggle just as they see typed text.
    // Unchecked is stored as an empty text, not as "0".
    SetEditText(ACol, ARow, Value ? QStringLiteral("1") : QString());
}

void TkrStringGrid::ToggleCurrentCheck()
{
    // Only geCheckBox reacts to the user; a geViewCheckBox column is drawn the same way but left
    // alone.
    if (GetEditStyles(Col()) == geCheckBox)
        SetChecked(Col(), Row(), !GetChecked(Col(), Row()));
}

void TkrStringGrid::DrawCheck(QPainter *painter, int ACol, int ARow, const QRect &R, bool AEnabled) const
{
    bool ok = false;
    const int value = Cells(ACol, ARow).toInt(&ok);
    const int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    const int h = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    QStyleOptionButton opt;
    opt.initFrom(this);
    // Centres the indicator in the cell: 14 wide in a cell of 64 starts 25 from its left edge.
    opt.rect = QRect(R.left() + (R.width() - w) / 2, R.top() + (R.height() - h) / 2, w, h);
    // Clears the states that initFrom copied from the grid, so its focus or hover does not show on
    // the boxes.
    opt.state = QStyle::State_None;
    if (AEnabled)
        opt.state |= QStyle::State_Enabled;
    if (ok && value == 1)
        opt.state |= QStyle::State_On;
    else if (ok && value == 2)
        opt.state |= QStyle::State_NoChange;
    else
        opt.state |= QStyle::State_Off;
    painter->save();
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, painter, this);
    // The flat look is painted over the style's frame: a dark line on the outer edge and a
    // background line just inside it. The rectangles are made one smaller because drawRect draws
    // its right and bottom lines one pixel beyond the given size.
    if (m_flatCheckBox) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(palette().color(QPalette::Base));
        painter->drawRect(opt.rect.adjusted(1, 1, -2, -2));
        painter->setPen(palette().color(QPalette::Dark));
        painter->drawRect(opt.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

void TkrStringGrid::DrawCell(QPainter *painter, int ACol, int ARow, const QRect &R, TGridDrawState state,
                             const std::function<void()> &defaultDraw)
{
    // A check box cell never runs the standard drawing, which would show the stored "1" as text.
    // That is why the selection background has to be filled here.
    if (ARow >= m_fixedRows && IsCheckStyle(GetEditStyles(ACol))) {
        if (state & gdSelected)
            painter->fillRect(R, palette().brush(QPalette::Highlight));
        DrawCheck(painter, ACol, ARow, R, true);
    } else if (m_defaultDrawing) {
        defaultDraw();
    }
    // The form draws last and so on top. With m_defaultDrawing off it is the only one to paint an
    // ordinary cell.
    if (OnDrawCell)
        OnDrawCell(this, ACol, ARow, R, state, painter);
}

// --- snapshot and change queries ---------------------------------------------

void TkrStringGrid::Save()
{
    // The snapshot covers all rows, fixed ones included, and replaces the previous one. The number
    // of columns is not stored apart, since the length of each saved row holds it.
    const int n = RowCount();
    m_saveRows.resize(n);
    m_saveObjects.resize(n);
    for (int r = 0; r < n; ++r) {
        m_saveRows[r] = m_model->rowTexts(r);
        m_saveObjects[r] = m_model->rowObjects(r);
    }
}

// Rows are compared cell by cell: joining them with line breaks first would
// let a cell holding a line break hide a change in its neighbour.
bool TkrStringGrid::IsChanged() const
{
    if (RowCount() != SaveRowCount())
        return true;
    // Added or removed columns also count as a change, because the row lists then differ in
    // length. Objects are saved but not compared.
    for (int r = 0; r < RowCount(); ++r)
        if (m_model->rowTexts(r) != m_saveRows[r])
            return true;
    return false;
}

bool TkrStringGrid::GetIsChangedRow(int ARow) const
{
    // A row that exists on one side only is compared with an empty list, so a row added since Save
    // counts as changed even when its cells are blank. A row missing on both sides is unchanged.
    const QStringList now = ARow >= 0 && ARow < RowCount() ? m_model->rowTexts(ARow) : QStringList();
    const QStringList saved = ARow >= 0 && ARow < SaveRowCount() ? m_saveRows[ARow] : QStringList();
    return now != saved;
}

bool TkrStringGrid::GetIsChangedCol(int ACol) const
{
    // With a different number of rows, every column counts as changed. A column that is missing
    // now or was missing in the snapshot does too.
    if (RowCount() != SaveRowCount() || ACol < 0 || ACol >= ColCount() || SaveRowCount() == 0 ||
        ACol >= m_saveRows[0].size())
        return true;
    for (int r = 0; r < RowCount(); ++r)
        if (Cells(ACol, r) != m_saveRows[r].value(ACol))
            return true;
    return false;
}

bool TkrStringGrid::GetIsChangedCell(int ACol, int ARow) const
{
    // A missing cell reads as an empty text on either side. So a blank cell in an added row is
    // unchanged here, although GetIsChangedRow reports its row.
    return Cells(ACol, ARow) != GetSaveCells(ACol, ARow);
}

QString TkrStringGrid::GetSaveCells(int ACol, int ARow) const
{
    if (ARow < 0 || ARow >= SaveRowCount() || ACol < 0)
        return {};
    return m_saveRows[ARow].value(ACol);
}

QStringList TkrStringGrid::GetSaveRows(int ARow) const
{
    return m_saveRows.value(ARow);
}

QStringList TkrStringGrid::GetSaveCols(int ACol) const
{
    QStringList out;
    out.reserve(SaveRowCount());
    for (const QStringList &row : m_saveRows)
        out << row.value(ACol);
    return out;
}

bool TkrStringGrid::GetIsNull(int ACol, int ARow) const
{
    const QString s = Cells(ACol, ARow);
    // Blanks and control characters up to code 32 count as nothing. Other spaces, such as the
    // full-width one (U+3000), are above 32 and count as content.
    for (QChar ch : s)
        if (ch.unicode() > 32)
            return false;
    return true;
}

// --- rows and columns ------------------------------------------------------

void TkrStringGrid::Clear()
{
    setUpdatesEnabled(false);
    // The guard turns painting back on even when the code below is left by an exception.
    const auto resume = qScopeGuard([this] {
        setUpdatesEnabled(true);
        viewport()->update();
    });
    // Leaves the fixed rows as they are and one empty data row. The cursor is moved there before
    // the rows below are removed, so the view does not have to look for a new current cell.
    for (int r = m_fixedRows; r < RowCount(); ++r)
        m_model->clearRow(r);
    setCurrentIndex(CellIndex(m_fixedCols, m_fixedRows));
    m_model->setRowCount(m_fixedRows + 1);
    for (int c = m_fixedCols; c < ColCount(); ++c) {
        m_model->setText(c, m_fixedRows, QString());
        m_model->setObject(c, m_fixedRows, QVariant());
    }
    selectionModel()->setCurrentIndex(CellIndex(m_fixedCols, m_fixedRows),
                                      QItemSelectionModel::ClearAndSelect);
    // The editor is reloaded, not hidden: HideEditor would write its old text back into the
    // cleared cell.
    if (EditorShown()) {
        UpdateEditorContents();
        PlaceEditor();
    }
}

void TkrStringGrid::InsertRow(int Index)
{
    const int last = RowCount();
    // The new row is added at the end and then moved into place. With 5 rows, InsertRow(2) moves
    // row 5 to 2, and the old row 2 becomes 3. An Index outside the rows leaves the new one at the
    // end.
    m_model->setRowCount(last + 1);
    m_model->clearRow(last);
    if (Index >= 0 && Index < last)
        m_model->moveRow(last, Index);
    // The current cell follows its data row, so its number may have changed. The editor must be
    // bound to the new number, or its text would later be stored in the wrong row.
    if (EditorShown()) {
        UpdateEditorContents();
        PlaceEditor();
    }
}

void TkrStringGrid::DeleteRow(int Index)
{
    if (Index < 0 || Index >= RowCount())
        return;
    const bool editing = EditorShown();
    // Hidden directly and not through HideEditor, which would store the text and run the edit
    // handlers for a row about to go. While it is hidden, currentChanged leaves it alone as the
    // view moves the cursor during the removal.
    if (editing)
        m_editor->hide();
    if (RowCount() <= m_fixedRows + 1 && Index >= m_fixedRows) {
        // The last data row is emptied instead: a grid keeps one.
        m_model->clearRow(Index);
    } else {
        // Chooses the row that becomes current. With 6 rows, 1 of them fixed, deleting row 2 makes
        // the row that moved up to 2 current, wherever the cursor was. Deleting the last row, 5,
        // with the cursor on it gives 5, which the clamp brings to 4; a cursor on row 2 stays
        // there.
        int cur = Row();
        if (cur == Index)
            cur = RowCount() - 1;
        else if (cur > Index)
            --cur;
        const int col = Col();
        m_model->removeRow(Index);
        if (Index < m_fixedRows && m_fixedRows >= RowCount())
            m_fixedRows = RowCount() - 1;
        cur = std::clamp(cur, m_fixedRows, RowCount() - 1);
        if (Index < RowCount() - 1)
            cur = std::max(Index, m_fixedRows);
        selectionModel()->setCurrentIndex(CellIndex(col, cur), QItemSelectionModel::ClearAndSelect);
    }
    if (editing) {
        UpdateEditorContents();
        PlaceEditor();
        m_editor->show();
    }
}

void TkrStringGrid::MoveRow(int FromIndex, int ToIndex)
{
    m_model->moveRow(FromIndex, ToIndex);
    if (EditorShown()) {
        UpdateEditorContents();
        PlaceEditor();
    }
}

void TkrStringGrid::InsertCol(int Index)
{
    const int last = ColCount();
    SetColCount(last + 1);
    for (int r = 0; r < RowCount(); ++r) {
        m_model->setText(last, r, QString());
        m_model->setObject(last, r, QVariant());
    }
    if (Index >= 0 && Index < last)
        m_model->moveCol(last, Index);
    // The new column becomes current by the same route as a key press, so OnSelectCell is asked
    // and may refuse. A column past the end is clamped by MoveCurrent.
    MoveCurrent(std::max(Index, m_fixedCols), Row());
}

// --- editing ---------------------------------------------------------------

void TkrStringGrid::SetEditText(int ACol, int ARow, const QString &Value)
{
    // This handler runs before the cell is written, so raising an exception in it keeps the old
    // text. OnSetEditText runs after, and already finds the new one in the cell.
    if (OnBeforeSetEditText)
        OnBeforeSetEditText(this, ACol, ARow, Value);
    SetCells(ACol, ARow, Value);
    if (OnSetEditText)
        OnSetEditText(this, ACol, ARow, Value);
}

bool TkrStringGrid::CanEditShow() const
{
    // A check box is toggled by click or key; a text editor over it would
    // show the stored "1".
    return (m_options & goEditing) && !(m_options & goRowSelect) && currentIndex().isValid() &&
           !IsCheckStyle(GetEditStyles(Col()));
}

bool TkrStringGrid::EditorShown() const
{
    // Tests isHidden() and not isVisible(), so an editor opened while the form itself is not on
    // screen still counts as shown.
    return m_editor && !m_editor->isHidden();
}

void TkrStringGrid::ShowEditor()
{
    if (!CanEditShow())
        return;
    m_editorMode = true;
    if (!m_editor)
        m_editor = new TkrInplaceEditor(this);
    // An editor already open on this cell is left untouched; loading the cell again would discard
    // what is being typed.
    if (EditorShown() && m_inplaceCol == Col() && m_inplaceRow == Row())
        return;
    UpdateEditorContents();
    PlaceEditor();
    m_editor->show();
    m_editor->selectAll();
    // The focus is passed on only when the grid has it, so showing the editor from a form's code
    // does not take the focus from another control.
    if (hasFocus())
        m_editor->setFocus();
}

void TkrStringGrid::HideEditor()
{
    if (EditorShown()) {
        // The text is stored while the editor is still visible: if a handler raises, the lines
        // below do not run, and the user stays in the editor with the text. An unchanged text
        // calls no handlers.
        if (m_inplaceCol >= 0 && Cells(m_inplaceCol, m_inplaceRow) != m_editor->text())
            SetEditText(m_inplaceCol, m_inplaceRow, m_editor->text());
        // Must be read before hide(), since a hidden widget loses its focus. The grid then takes
        // it back, and the keys keep working.
        const bool hadFocus = m_editor->hasFocus();
        m_editor->hide();
        if (hadFocus)
            setFocus();
    }
    m_editorMode = false;
}

void TkrStringGrid::UpdateEditorContents()
{
    // Binds the editor to the current cell. The position is set before UpdateContents, and from
    // then on HideEditor stores the text there, wherever the cursor may be by that time.
    m_inplaceCol = Col();
    m_inplaceRow = Row();
    m_editor->UpdateContents();
}

void TkrStringGrid::PlaceEditor()
{
    if (!m_editor || m_inplaceCol < 0)
        return;
    const QRect r = CellRect(m_inplaceCol, m_inplaceRow);
    // An empty rectangle, as for a hidden column or a cell that no longer exists, leaves the
    // editor where it is.
    if (!r.isEmpty())
        m_editor->setGeometry(r);
}

void TkrStringGrid::ShowEditorChar(const QString &ch)
{
    if (!EditorShown() || m_inplaceCol != Col() || m_inplaceRow != Row())
        ShowEditor();
    // Tested again because ShowEditor may refuse, as it does without goEditing or on a check box
    // column.
    if (EditorShown())
        m_editor->TypeChar(ch, false);
}

void TkrStringGrid::GridChar(const QString &s)
{
    if (s.isEmpty())
        return;
    QChar ch = s.at(0);
    // KeyPress may set ch to null, by itself or through the form's handler; the character is then
    // used up and does not reach the editor.
    KeyPress(ch);
    if (!ch.isNull() && (m_options & goEditing) && IsEditChar(ch))
        ShowEditorChar(s);
}

bool TkrStringGrid::MoveCurrent(int ACol, int ARow, bool extend)
{
    if (RowCount() <= m_fixedRows || ColCount() <= m_fixedCols)
        return false;
    // Targets beyond the edge are clamped, so the cursor keys can ask for one row or column too
    // many. OnSelectCell is then still called, with the cell that is already current.
    ACol = std::clamp(ACol, m_fixedCols, ColCount() - 1);
    ARow = std::clamp(ARow, m_fixedRows, RowCount() - 1);
    if (!ColShown(ACol)) {
        // Onward in the direction of the move, else back.
        const int step = ACol > Col() ? 1 : -1;
        int c = ShownCol(ACol, step);
        if (c < 0)
            c = ShownCol(ACol, -step);
        if (c < 0)
            return false;
        ACol = c;
    }
    // The form is asked before anything is changed, so a refusal returns false with the editor,
    // the cell and the selection as they were.
    if (OnSelectCell) {
        bool can = true;
        OnSelectCell(this, ACol, ARow, can);
        if (!can)
            return false;
    }
    const bool moving = ACol != Col() || ARow != Row();
    if (moving && EditorShown()) {
        HideEditor(); // stores the text; a refusing handler raises and we stay
        m_editorMode = (m_options & goAlwaysShowEditor) != 0;
    }
    const QModelIndex idx = CellIndex(ACol, ARow);
    if (extend && (m_options & goRangeSelect)) {
        // Read before the current cell changes, because the anchor is found by comparing with
        // Col() and Row(). With rows 3 to 6 selected and the cursor on 6, the anchor is 3, and
        // Shift+Down selects 3 to 7.
        const TGridRect sel = Selection();
        // The anchor is the corner of the selection opposite the current cell.
        const int anchorCol = sel.Left == Col() ? sel.Right : sel.Left;
        const int anchorRow = sel.Top == Row() ? sel.Bottom : sel.Top;
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
        selectionModel()->select(QItemSelection(CellIndex(anchorCol, anchorRow), idx),
                                 QItemSelectionModel::ClearAndSelect);
    } else {
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
        if (m_options & goRowSelect)
            flags |= QItemSelectionModel::Rows;
        selectionModel()->setCurrentIndex(idx, flags);
    }
    scrollTo(idx);
    if (CanEditShow() && (m_options & goAlwaysShowEditor))
        ShowEditor();
    return true;
}

void TkrStringGrid::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        // Enter is used up before OnKeyDown, so the form's key handler does not see it. The
        // character of the same key still reaches KeyPress, which deals with geNormal and with
        // columns that are not geSimple.
        Key = 0;
        switch (m_gridMode) {
        case geAccess:
            if (Col() < ColCount() - 1)
                MoveCurrent(Col() + 1, Row());
            break;
        case geExcel:
            if (GetEditStyles(Col()) == geSimple) {
                // Stores the text and closes the editor before moving, down or with Shift up. At
                // the first or last row the text is still stored, but the cursor stays.
                if (EditorShown())
                    SetEditorMode(false);
                if (Shift & Qt::ShiftModifier) {
                    if (Row() > m_fixedRows)
                        MoveCurrent(Col(), Row() - 1);
                } else if (Row() < RowCount() - 1) {
                    MoveCurrent(Col(), Row() + 1);
                }
            }
            break;
        case geNormal:
            break;
        }
        return;
    }
    if (OnKeyDown) {
        OnKeyDown(this, Key, Shift);
        if (Key == 0)
            return;
    }
    const bool extend = (Shift & Qt::ShiftModifier) && (m_options & goRangeSelect);
    // One row less than fits, so a row of the old page stays in view: a height of 200 with rows of
    // 20 moves by 9. The limits of 1 prevent a division by zero and a page of no rows.
    const int page = std::max(1, viewport()->height() / std::max(1, rowHeight(0)) - 1);
    const bool ctrl = Shift & Qt::ControlModifier;
    switch (Key) {
    case Qt::Key_Up:
        MoveCurrent(Col(), Row() - 1, extend);
        break;
    case Qt::Key_Down:
        MoveCurrent(Col(), Row() + 1, extend);
        break;
    case Qt::Key_Left:
        MoveCurrent(Col() - 1, Row(), extend);
        break;
    case Qt::Key_Right:
        MoveCurrent(Col() + 1, Row(), extend);
        break;
    case Qt::Key_PageUp:
        MoveCurrent(Col(), Row() - page, extend);
        break;
    case Qt::Key_PageDown:
        MoveCurrent(Col(), Row() + page, extend);
        break;
    case Qt::Key_Home:
        MoveCurrent(m_fixedCols, ctrl ? m_fixedRows : Row(), extend);
        break;
    case Qt::Key_End:
        MoveCurrent(ColCount() - 1, ctrl ? RowCount() - 1 : Row(), extend);
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (m_options & goTabs) {
            const bool back = Key == Qt::Key_Backtab || (Shift & Qt::ShiftModifier);
            // The next shown column, or the first one of the following row when none is left;
            // backwards it is the last one of the row above. Before the first and after the last
            // cell, the row test below leaves the cursor where it is.
            int c = ShownCol(Col() + (back ? -1 : 1), back ? -1 : 1);
            int r = Row();
            if (c < 0 && !back) {
                c = ShownCol(m_fixedCols, 1);
                ++r;
            } else if (c < 0) {
                c = ShownCol(ColCount() - 1, -1);
                --r;
            }
            if (r >= m_fixedRows && r < RowCount())
                MoveCurrent(c, r);
        } else {
            // Without cell tabbing Tab leaves the grid for the next control,
            // taking what was typed into the cell with it.
            HideEditor();
            // The base class is named on purpose: the grid's own focusNextPrevChild returns false
            // so that Tab arrives here, and calling it would never leave the grid.
            QWidget::focusNextPrevChild(!(Key == Qt::Key_Backtab || (Shift & Qt::ShiftModifier)));
        }
        break;
    case Qt::Key_F2:
        SetEditorMode(true);
        break;
    default:
        break;
    }
}

void TkrStringGrid::KeyPress(QChar &Key)
{
    // KeyDown has already acted on this Enter. The two modes swallow its character here, since the
    // last block of this method would otherwise open the editor again.
    if (Key == QLatin1Char('\r')) {
        if (m_gridMode == geAccess) {
            Key = QChar();
            return;
        }
        if (m_gridMode == geExcel && GetEditStyles(Col()) == geSimple) {
            SetEditorMode(false);
            Key = QChar();
            return;
        }
    }
    // Any printable ASCII key toggles the box, not only the space bar. The key still goes to
    // OnKeyPress, and no editor opens afterwards because CanEditShow refuses check box columns.
    if (GetEditStyles(Col()) == geCheckBox && Key.unicode() >= 32 && Key.unicode() <= 126)
        ToggleCurrentCheck();
    if (OnKeyPress) {
        OnKeyPress(this, Key);
        if (Key.isNull())
            return;
    }
    // Enter opens and closes the editor in turn when nobody above has used it, unless the editor
    // is to stay visible.
    if (Key == QLatin1Char('\r') && !(m_options & goAlwaysShowEditor)) {
        if (EditorShown())
            HideEditor();
        else
            ShowEditor();
        Key = QChar();
    }
}

void TkrStringGrid::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    try {
        int key = event->key();
        KeyDown(key, event->modifiers());
        // A Ctrl chord (Ctrl+C, Ctrl+V) types nothing; Ctrl+Alt is AltGr.
        if ((event->modifiers() & Qt::ControlModifier) && !(event->modifiers() & Qt::AltModifier))
            return;
        const QString text = event->text();
        // Takes one character, given as one UTF-16 unit or as a surrogate pair. Longer or empty
        // texts, as from the cursor keys, are ignored.
        if (text.size() == 1 || (text.size() == 2 && text.at(0).isHighSurrogate()))
            GridChar(text);
    } catch (const EAbort &) {
    }
}

void TkrStringGrid::inputMethodEvent(QInputMethodEvent *event)
{
    event->accept();
    const QString commit = event->commitString();
    try {
        // Feeds committed text through GridChar character by character, as if typed: the first one
        // opens the editor and the rest follow into it. A surrogate pair is passed in one piece,
        // and the index then skips its second half.
        for (int i = 0; i < commit.size(); ++i) {
            const bool pair = commit.at(i).isHighSurrogate() && i + 1 < commit.size();
            GridChar(commit.mid(i, pair ? 2 : 1));
            if (pair)
                ++i;
        }
    } catch (const EAbort &) {
    }
}

void TkrStringGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex idx = indexAt(event->position().toPoint());
    if (!idx.isValid()) {
        event->accept();
        return;
    }
    const int c = idx.column() + m_fixedCols;
    const int r = idx.row() + m_fixedRows;
    try {
        const bool extend = (event->modifiers() & Qt::ShiftModifier) && (m_options & goRangeSelect);
        // When the form refuses the cell, the click ends here; going on would toggle the box of
        // the old current cell.
        if (!MoveCurrent(c, r, extend))
            return;
        // The base class is needed only for dragging out a range. With Shift it is left out,
        // because MoveCurrent has already extended the selection.
        if ((m_options & goRangeSelect) && !extend)
            QTableView::mousePressEvent(event); // dragging extends the selection
        ToggleCurrentCheck();
    } catch (const EAbort &) {
    }
    event->accept();
}

void TkrStringGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex idx = indexAt(event->position().toPoint());
    event->accept();
    if (!idx.isValid())
        return;
    try {
        // The second press of a double click toggles too, as every press does.
        ToggleCurrentCheck();
        if ((m_options & goEditing) && !(EditorShown()))
            SetEditorMode(true);
        if (OnDblClick)
            OnDblClick(this);
    } catch (const EAbort &) {
    }
}

void TkrStringGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    // The input method places its composition window over the current cell.
    if (QGuiApplication::inputMethod())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImFont);
    if (OnClick)
        OnClick(this);
}

QVariant TkrStringGrid::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImCursorRectangle: {
        const QRect cell = CellRect(Col(), Row());
        // The cell's rectangle is in viewport coordinates, while the answer must be in the grid's
        // own, which include the headers. The inset of 2 on each side turns a cell height of 20
        // into 16, and never less than 1.
        const QPoint at = viewport()->mapTo(this, cell.topLeft()) + QPoint(2, 2);
        return QRect(at, QSize(1, std::max(1, cell.height() - 4)));
    }
    case Qt::ImFont:
        return font();
    default:
        return QTableView::inputMethodQuery(query);
    }
}

void TkrStringGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // With the editor always shown, the focus belongs to it.
    if (EditorShown() && event->reason() != Qt::PopupFocusReason)
        m_editor->setFocus();
}

void TkrStringGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
}

bool TkrStringGrid::focusNextPrevChild(bool)
{
    return false; // Tab reaches KeyDown, which moves between cells or leaves
}

bool TkrStringGrid::FocusIsInside(QWidget *w) const
{
    // Walks up the parents, so the editor and windows opened with the grid as parent count as
    // inside. A null widget gives false.
    for (; w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

void TkrStringGrid::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
    if (OnSelectCell) {
        bool can = true;
        // Announces the current cell to the form on entry. The answer is ignored, as no move is
        // taking place that could be refused.
        OnSelectCell(this, Col(), Row(), can);
    }
    if (OnShowEditor && m_editor)
        OnShowEditor(this, Col(), Row(), m_editor);
}

void TkrStringGrid::DoExit()
{
    // The editor is finished before OnExit runs.
    if (EditorShown() && (m_options & goEditing))
        m_editor->InputComplite();
    if (OnExit)
        OnExit(this);
}

void TkrStringGrid::updateGeometries()
{
    // The base class lays out the headers and viewport first; the editor is then placed by the new
    // cell rectangle. Scrolling and resizing keep the same order.
    QTableView::updateGeometries();
    PlaceEditor();
}

void TkrStringGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    PlaceEditor();
}

void TkrStringGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    PlaceEditor();
}

void TkrStringGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Moves made by the view itself (rows removed under the cursor, say)
    // leave the editor on its old cell; make it follow.
    if (EditorShown() && current.isValid() &&
        (Col() != m_inplaceCol || Row() != m_inplaceRow)) {
        // Loads the new cell without storing the old text. Code that moves the cursor on purpose
        // must therefore call HideEditor first, as MoveCurrent and SelectRange do.
        UpdateEditorContents();
        PlaceEditor();
    }
}

void TkrStringGrid::EditorTextChanged()
{
    if (OnDataChanged)
        OnDataChanged(this);
}

bool TkrStringGrid::EditCommand(TkrEditCommand command)
{
    switch (command) {
    case TkrEditCommand::SelectAll:
        // Selecting everything needs range selection and at least one data cell. The last cell
        // then becomes the current one, by way of SetSelection.
        if (!(m_options & goRangeSelect) || RowCount() <= m_fixedRows || ColCount() <= m_fixedCols)
            return false;
        SetSelection({m_fixedCols, m_fixedRows, ColCount() - 1, RowCount() - 1});
        return true;
    case TkrEditCommand::Copy:
        CopyGridCells(this);
        return true;
    case TkrEditCommand::Paste:
        if (!(m_options & goEditing))
            return false;
        PasteGridCells(this, ColCount() - 1, false, true);
        return true;
    default:
        return false;
    }
}
