#pragma once
// The rows of an object list (entities, attributes, keys, ...) as an item
// model, without widgets: one row per model object, the caption in column 0
// and the other cells after it. A list states its columns, how it walks the
// model, the cells of one object and the names the find text is looked for
// in; the rows do the rest (refill with the name filter, the two sort rules,
// an index from object to row, status text, in-place rename). Each refill
// and sort is linear (plus the sort), so lists of tens of thousands of
// attributes stay quick.
//
// The rows never own the objects. Cell texts, image and show type are read
// from the object at refill (or UpdateRow) and kept: painting never touches
// an object, so a row whose object a command has just freed is harmless
// until the refill that follows every such command.

#include <QAbstractTableModel>
#include <QCollatorSortKey>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "common/krtypes.h"

class TkrModelInstance;

// The colours of a model's DB mappings by upper-cased name, for the lists'
// colour squares; the first mapping of a name wins.
QHash<QString, QColor> DBMappingColors(const TkrModelInstance &m);

class TkrModelInstance;

// A column of a list: its caption, its width in pixels, whether it is
// right-aligned (and then sorts as a number) and whether it takes an
// automatic width.
struct TkrListColumn
{
    QString Caption;
    int Width = 120;
    bool RightAlign = false;
    bool AutoWidth = false;
};

// One row: the object and what was read from it.
struct TkrListRow
{
    void *Object = nullptr;
    QStringList Cells; // caption first, one per column
    int Image = -1;
    TkrShowType Show = stAll;
    QColor Square; // the colour square of the DB-mapping cell; invalid: none
};

class TkrListRows : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The object of a row (void *), the image index of column 0 (int), the
    // colour square of a cell (QColor, only in the square column).
    static constexpr int ObjectRole = Qt::UserRole + 1;
    static constexpr int ImageRole = Qt::UserRole + 2;
    static constexpr int SquareRole = Qt::UserRole + 3;

    explicit TkrListRows(QObject *parent = nullptr);
    ~TkrListRows() override;

    // --- What a list states ---
    // The columns of the current layout (asked once, by BuildColumns).
    virtual QList<TkrListColumn> MakeColumns() const = 0;
    // Calls add for every object of the list, in model order.
    virtual void ForEachObject(const std::function<void(void *)> &add) const = 0;
    // The cells of an object: caption first, one per column.
    virtual QStringList CellsOf(const void *object) const = 0;
    // The names the find text is looked for in (the logical and the
    // physical name); they are upper-cased here.
    virtual QStringList FindNames(const void *object) const = 0;
    // Whether the object is listed under the find text; by default the
    // find text is empty or occurs in an upper-cased find name.
    virtual bool Passes(const void *object, const QString &find) const;
    virtual int ImageOf(const void *) const { return -1; }
    virtual TkrShowType ShowTypeOf(const void *) const { return stAll; }
    // The colour square of a DB-mapping cell text (the square column only).
    virtual QColor SquareOf(const QString &) const { return {}; }
    // Runs first in every refill: a list builds its look-up tables here.
    virtual void BeforeRefill() {}
    // In-place rename of the caption: checks (with their messages) and
    // writes; false leaves the object and the row as they were. Only asked
    // when CanRename.
    virtual bool CanRename() const { return false; }
    // Whether this row's caption may be edited (a list that can rename may
    // still refuse some rows: the edit never starts on them).
    virtual bool CanRenameObject(const void *) const { return true; }
    virtual bool Rename(void *object, const QString &text);

    // --- The frame's part ---
    // Asks the list for its columns (again).
    void BuildColumns();
    const QList<TkrListColumn> &Columns() const { return FColumns; }
    // Adds a column at the end (one added after the layout was restored);
    // rows get an empty cell until the next refill.
    void AppendColumn(const TkrListColumn &column);

    // The find text in force for every refill (upper-cased by the find box).
    QString FindText() const { return FFind; }
    void SetFindText(const QString &text) { FFind = text; }
    // Rebuilds every row from the model with the filter and sorts them.
    void Refill();
    // Sort: a new list sorts by column 0 ascending; a click on the sorted
    // column turns the direction, on another column sorts it ascending.
    // Texts compare locale-aware and case-sensitive; right-aligned columns
    // as numbers (every "," removed, no number counting as 0).
    void ColumnClick(int column);
    void Sort(int column, Qt::SortOrder order);
    int SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortOrder() const { return FSortOrder; }

    // Rows in list (sorted) order.
    int Count() const { return int(FRows.size()); }
    const TkrListRow &Row(int row) const { return FRows[size_t(row)]; }
    void *ObjectAt(int row) const { return FRows[size_t(row)].Object; }
    template <class T> T *ObjectAt(int row) const { return static_cast<T *>(ObjectAt(row)); }
    QString Text(int row, int column) const;
    // The row of an object; -1 when it is not listed.
    int RowOf(const void *object) const { return FRowOf.value(object, -1); }
    // Reads the row's object again (after a command changed it in place).
    void UpdateRow(int row);
    // Rewrites one cell, leaving the object alone.
    void SetText(int row, int column, const QString &text);
    // Rewrites the show type of a row (its colour follows).
    void SetRowShowType(int row, TkrShowType show);

    // The status text for the shown rows and a number of selected ones.
    QString StatusText(int selected) const;

    // Colours of rows shown only in the logical or only in the physical
    // model; with ColourFirstColumnOnly the other cells keep the list's own
    // colour (the multi-database layout draws them itself).
    void SetShowTypeColors(const QColor &logical, const QColor &physical);
    void SetColourFirstColumnOnly(bool v) { FFirstOnly = v; }
    // The column whose cells carry a colour square (-1: none).
    void SetSquareColumn(int column) { FSquareColumn = column; }
    int SquareColumn() const { return FSquareColumn; }

    // --- QAbstractTableModel ---
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

Q_SIGNALS:
    // A rename went through: the tree shows the new name.
    void ObjectRenamed(void *object);

protected:
    TkrListRow MakeRow(void *object) const;

private:
    void SortRows();
    void Reindex();

    QList<TkrListColumn> FColumns;
    std::vector<TkrListRow> FRows;
    QHash<const void *, int> FRowOf;
    QString FFind;
    int FSortColumn = 0;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    QColor FLogical, FPhysical;
    bool FFirstOnly = false;
    int FSquareColumn = -1;
};

// The width of column position i under a list's registry key: "COL" + i.
QString ListColumnValueName(int position);
