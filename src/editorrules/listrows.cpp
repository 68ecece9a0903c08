/*
 * Keeps a filtered, sorted table of model objects for Qt views, each row holding cell texts,
 * image, show type and square colour copied from its object. BuildColumns comes first, then
 * Refill, which collects the objects that pass the find text, sorts them and rebuilds the
 * object-to-row index. A later change of order must rebuild that index too, since RowOf answers
 * from it alone. Views read the copies through data, while an edit goes through setData to the
 * list's own Rename and comes back as a fresh copy of the row.
 */
#include "editorrules/listrows.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

#include "common/krutils.h"
#include "diagram/drawobject.h"
#include "model/dbmapping.h"
#include "model/modelinstance.h"

TkrListRows::TkrListRows(QObject *parent) : QAbstractTableModel(parent) {}

TkrListRows::~TkrListRows() = default;

// find must already be upper-cased: only the names are folded here, so "ab" would never match the
// name "Abc" while "AB" does.
bool TkrListRows::Passes(const void *object, const QString &find) const
{
    if (find.isEmpty())
        return true;
    const QStringList names = FindNames(object);
    return std::any_of(names.begin(), names.end(), [&](const QString &n) { return n.toUpper().contains(find); });
}

bool TkrListRows::Rename(void *, const QString &)
{
    return false;
}

// The old rows go with the old columns because their cells were laid out for them, so the list
// stays empty until the next Refill.
void TkrListRows::BuildColumns()
{
    beginResetModel();
    FColumns = MakeColumns();
    FRows.clear();
    FRowOf.clear();
    endResetModel();
}

void TkrListRows::AppendColumn(const TkrListColumn &column)
{
    const int at = int(FColumns.size());
    beginInsertColumns({}, at, at);
    FColumns.append(column);
    for (TkrListRow &r : FRows)
        r.Cells.append(QString());
    endInsertColumns();
}

TkrListRow TkrListRows::MakeRow(void *object) const
{
    TkrListRow r;
    r.Object = object;
    r.Cells = CellsOf(object);
    // A column added by AppendColumn may be unknown to CellsOf, so short rows are filled up with
    // empty cells. SortRows reads r.Cells.at(c) unchecked and relies on this.
    while (r.Cells.size() < FColumns.size())
        r.Cells.append(QString());
    r.Image = ImageOf(object);
    r.Show = ShowTypeOf(object);
    if (FSquareColumn >= 0 && FSquareColumn < r.Cells.size())
        r.Square = SquareOf(r.Cells.at(FSquareColumn));
    return r;
}

void TkrListRows::Refill()
{
    // The reset spans filling, sorting and indexing, so no view reads a half-built list; it also
    // drops persistent indexes, and with them a view's selection.
    beginResetModel();
    FRows.clear();
    FRowOf.clear();
    // Must run before the first MakeRow, which asks SquareOf for colours that a list may look up
    // in tables built here.
    BeforeRefill();
    ForEachObject([this](void *object) {
        if (Passes(object, FFind))
            FRows.push_back(MakeRow(object));
    });
    SortRows();
    Reindex();
    endResetModel();
}

void TkrListRows::Reindex()
{
    FRowOf.clear();
    FRowOf.reserve(qsizetype(FRows.size()));
    for (size_t i = 0; i < FRows.size(); ++i)
        FRowOf.insert(FRows[i].Object, int(i));
}

namespace {

// Reads a cell as a sort key: "1,234" gives 1234, while an empty or non-numeric cell gives 0 and
// so sorts among the zeros.
double NumberOf(QString text)
{
    text.remove(u',');
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

} // namespace

void TkrListRows::SortRows()
{
    if (FSortColumn < 0 || FSortColumn >= FColumns.size() || FRows.size() < 2)
        return;
    const int c = FSortColumn;
    const bool desc = FSortOrder == Qt::DescendingOrder;
    // Sorts row numbers, not rows, so that keys[i] keeps belonging to row i while the order
    // changes. For cells 30, 10, 20 the ascending order is 1, 2, 0.
    std::vector<int> order(FRows.size());
    std::iota(order.begin(), order.end(), 0);
    if (FColumns.at(c).RightAlign) {
        std::vector<double> keys;
        keys.reserve(FRows.size());
        for (const TkrListRow &r : FRows)
            keys.push_back(NumberOf(r.Cells.at(c)));
        // Descending swaps the comparison instead of reversing the result, so rows with equal keys
        // keep their earlier order in both directions.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return desc ? keys[a] > keys[b] : keys[a] < keys[b]; });
    } else {
        // Sort keys once per row: the comparisons then cost no collation.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseSensitive);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(FRows.size());
        for (const TkrListRow &r : FRows)
            keys.push_back(collator.sortKey(r.Cells.at(c)));
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int cmp = keys[size_t(a)].compare(keys[size_t(b)]);
            return desc ? cmp > 0 : cmp < 0;
        });
    }
    std::vector<TkrListRow> sorted;
    sorted.reserve(FRows.size());
    for (int i : order)
        sorted.push_back(std::move(FRows[size_t(i)]));
    FRows = std::move(sorted);
}

void TkrListRows::Sort(int column, Qt::SortOrder order)
{
    FSortColumn = column;
    FSortOrder = order;
    // The selection follows its rows.
    Q_EMIT layoutAboutToBeChanged();
    // The persistent indexes are taken after the announcement, when views have saved theirs, and
    // are remembered by object because the row numbers change below.
    const QModelIndexList before = persistentIndexList();
    QList<void *> objects;
    objects.reserve(before.size());
    for (const QModelIndex &i : before)
        objects.append(i.row() < Count() ? ObjectAt(i.row()) : nullptr);
    SortRows();
    Reindex();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k) {
        // RowOf must be asked after Reindex. An entry without an object becomes an invalid index,
        // which keeps before and after the same length, as changePersistentIndexList expects.
        const int row = objects.at(k) ? RowOf(objects.at(k)) : -1;
        after.append(row < 0 ? QModelIndex() : index(row, before.at(k).column()));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

void TkrListRows::ColumnClick(int column)
{
    if (column == FSortColumn)
        Sort(column, FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        Sort(column, Qt::AscendingOrder);
}

QString TkrListRows::Text(int row, int column) const
{
    if (row < 0 || row >= Count())
        return {};
    const QStringList &cells = FRows[size_t(row)].Cells;
    return column >= 0 && column < cells.size() ? cells.at(column) : QString();
}

void TkrListRows::UpdateRow(int row)
{
    if (row < 0 || row >= Count())
        return;
    // The row stays at its place even when its new text would sort elsewhere or no longer pass the
    // find text; the next Refill settles that.
    FRows[size_t(row)] = MakeRow(FRows[size_t(row)].Object);
    Q_EMIT dataChanged(index(row, 0), index(row, int(FColumns.size()) - 1));
}

void TkrListRows::SetText(int row, int column, const QString &text)
{
    if (row < 0 || row >= Count() || column < 0 || column >= FColumns.size())
        return;
    TkrListRow &r = FRows[size_t(row)];
    r.Cells[column] = text;
    if (column == FSquareColumn)
        r.Square = SquareOf(text);
    Q_EMIT dataChanged(index(row, column), index(row, column));
}

void TkrListRows::SetRowShowType(int row, TkrShowType show)
{
    if (row < 0 || row >= Count())
        return;
    FRows[size_t(row)].Show = show;
    Q_EMIT dataChanged(index(row, 0), index(row, int(FColumns.size()) - 1), {Qt::ForegroundRole});
}

QString TkrListRows::StatusText(int selected) const
{
    return ObjectCountText(Count(), selected);
}

void TkrListRows::SetShowTypeColors(const QColor &logical, const QColor &physical)
{
    FLogical = logical;
    FPhysical = physical;
}

int TkrListRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Count();
}

int TkrListRows::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TkrListRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= Count() || index.column() >= FColumns.size())
        return {};
    const TkrListRow &r = FRows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return r.Cells.value(index.column());
    case Qt::TextAlignmentRole:
        return FColumns.at(index.column()).RightAlign ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                                      : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::ForegroundRole:
        // An empty answer leaves the text colour to the view. Besides the cells after the first,
        // this happens for stAll rows and for a show type whose colour was not set.
        if (FFirstOnly && index.column() > 0)
            return {};
        if (r.Show == stLogical && FLogical.isValid())
            return FLogical;
        if (r.Show == stPhysical && FPhysical.isValid())
            return FPhysical;
        return {};
    case ObjectRole:
        return QVariant::fromValue(r.Object);
    case ImageRole:
        return index.column() == 0 ? QVariant(r.Image) : QVariant();
    case SquareRole:
        return index.column() == FSquareColumn ? QVariant(r.Square) : QVariant();
    default:
        return {};
    }
}

QVariant TkrListRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= FColumns.size())
        return {};
    if (role == Qt::DisplayRole)
        return FColumns.at(section).Caption;
    if (role == Qt::TextAlignmentRole)
        return FColumns.at(section).RightAlign ? int(Qt::AlignRight | Qt::AlignVCenter)
                                               : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TkrListRows::flags(const QModelIndex &index) const
{
    // Only the caption cell can become editable here, and only if both the list and this object
    // allow it; setData asks again before it writes.
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0 && index.row() < Count() && CanRename()
        && CanRenameObject(ObjectAt(index.row())))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TkrListRows::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    void *object = ObjectAt(index.row());
    const QString text = value.toString();
    // An edit that ends on the old caption changes nothing.
    if (text == Text(index.row(), 0))
        return false;
    if (!Rename(object, text))
        return false;
    // Reads the object back instead of storing text, since Rename may have written something else
    // and other cells may show the name too.
    UpdateRow(index.row());
    Q_EMIT ObjectRenamed(object);
    return true;
}

QString ListColumnValueName(int position)
{
    return QStringLiteral("COL") + QString::number(position);
}

QHash<QString, QColor> DBMappingColors(const TkrModelInstance &m)
{
    QHash<QString, QColor> colors;
    for (const TkrDBMapping *d : m.DBMappings()) {
        // Look-ups must upper-case their name too: "Sales" and "SALES" share one key.
        const QString key = d->Name().toUpper();
        if (!colors.contains(key))
            colors.insert(key, ColorToQColor(d->BackColor()));
    }
    return colors;
}
