#include "db/catalogrows.h"

#include "db/dberroradapt.h"
#include "platform/dbsession.h"

TkrCatalogueRow ReadCatalogueRow(const TkrDbQuery &q)
{
    TkrCatalogueRow row;
    row.reserve(q.fieldCount());
    for (int i = 0; i < q.fieldCount(); ++i) {
        const bool null = q.isNull(i);
        const QVariant v = null ? QVariant() : q.value(i);
        CheckMappableValue(v, null);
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
