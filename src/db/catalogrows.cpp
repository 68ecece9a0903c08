/*
 * Turns the current row of a query into a list of values and reads single cells as text, number or
 * flag. The readers come in two sets with the same names, one for such a list and one for a row of
 * a kept table. A position past the last column reads as empty, 0, false or null instead of
 * failing, so callers can ask for columns that a query lacks.
 */
#include "db/catalogrows.h"

#include "db/dberroradapt.h"
#include "platform/dbsession.h"

TkrCatalogueRow ReadCatalogueRow(const TkrDbQuery &q, bool *unmappable)
{
    TkrCatalogueRow row;
    row.reserve(q.fieldCount());
    for (int i = 0; i < q.fieldCount(); ++i) {
        const bool isNull = q.isNull(i);
        const QVariant v = isNull ? QVariant() : q.value(i);
        if (!isNull && !v.isValid()) {
            // With no flag to set, this check throws, as both its conditions already hold; the
            // write through the pointer below is therefore reached only when one was given.
            if (unmappable == nullptr)
                CheckMappableValue(v, isNull);
            *unmappable = true;
        }
        // An unmappable cell still takes its place, so later columns keep their positions.
        row << v;
    }
    return row;
}

QString RowText(const TkrCatalogueRow &row, int i)
{
    return i < row.size() ? row.at(i).toString() : QString();
}

qint64 RowInt(const TkrCatalogueRow &row, int i)
{
    return i < row.size() ? row.at(i).toLongLong() : 0;
}

bool RowFlag(const TkrCatalogueRow &row, int i)
{
    if (i >= row.size())
        return false;
    const QVariant &v = row.at(i);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString();
    return s == QLatin1String("t") || s == QLatin1String("true") || s == QLatin1String("1");
}

bool RowIsNull(const TkrCatalogueRow &row, int i)
{
    return i >= row.size() || row.at(i).isNull();
}

namespace {

// A row looked up and not found has no table: it reads as a row of no columns.
bool HasColumn(const TkrCatalogueRowRef &row, int i)
{
    return row.table != nullptr && i >= 0 && i < row.table->fieldCount();
}

} // namespace

QVariant TkrCatalogueRowRef::value(int i) const
{
    return HasColumn(*this, i) ? table->value(row, i) : QVariant();
}

QString RowText(const TkrCatalogueRowRef &row, int i)
{
    return HasColumn(row, i) ? row.table->text(row.row, i) : QString();
}

qint64 RowInt(const TkrCatalogueRowRef &row, int i)
{
    return HasColumn(row, i) ? row.table->number(row.row, i) : 0;
}

bool RowFlag(const TkrCatalogueRowRef &row, int i)
{
    return HasColumn(row, i) && row.table->flag(row.row, i);
}

bool RowIsNull(const TkrCatalogueRowRef &row, int i)
{
    return !HasColumn(row, i) || row.table->isNull(row.row, i);
}
