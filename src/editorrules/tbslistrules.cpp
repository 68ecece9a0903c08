/*
 * Supplies the captions, columns and cell texts of the tablespace and buffer-pool lists, and
 * deletes the objects chosen there. The target database decides the wording and whether a size
 * text is made, which is summed from the text sizes of the data files. Both deletes go through one
 * template.
 */
#include "editorrules/tbslistrules.h"

#include <cmath>

#include "model/bufferpool.h"
#include "model/modelinstance.h"
#include "model/tablespace.h"

using namespace Qt::StringLiterals;

namespace {

// A size text as a number; 0 when it is none.
double SizeValue(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

template <class T> void FreeLastFirst(TkrModelInstance &m, const QList<T *> &items)
{
    // Objects that the notify list does not hold are passed over.
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        if (m.NotifyList().Contains(items[i]))
            delete items[i];
    if (!items.isEmpty())
        m.SetModified(true);
}

} // namespace

QString TBSListCaption(TkrDatabaseType db)
{
    return db == dtSQLServer ? u"ファイルグループリスト"_s : u"表領域"_s;
}

bool TBSSizeShown(TkrDatabaseType db)
{
    return db == dtOracle || db == dtSQLServer;
}

QList<TkrListColumn> TBSListColumns(TkrDatabaseType db)
{
    QList<TkrListColumn> cols{
        {db == dtSQLServer ? u"ファイルグループ名"_s : u"表領域名"_s, 200, false, true}};
    // Right-aligned so that the sizes sort as numbers.
    cols.append({u"サイズ(MB)"_s, 100, true});
    return cols;
}

QString TBSSizeText(const TkrTableSpace &t, TkrDatabaseType db)
{
    if (!TBSSizeShown(db))
        return {};
    double sum = 0;
    for (const TkrDataFile *f : t.DataFiles())
        sum += SizeValue(f->Size);
    // 1536 / 1024 + 0.5 = 2.0 gives 2, while 1500 / 1024 + 0.5 = 1.96 gives 1.
    if (db == dtOracle)
        sum = std::trunc(sum / 1024 + 0.5);
    // Finite sizes can still overflow to infinity when added.
    if (!std::isfinite(sum))
        return {};
    if (sum == 0)
        sum = 0; // no "-0"
    return QString::number(sum, 'g', 15);
}

QStringList TBSListCells(const TkrTableSpace &t, TkrDatabaseType db)
{
    return {t.Name(), TBSSizeText(t, db)};
}

QList<TkrListColumn> BufferPoolListColumns()
{
    return {{u"バッファプール名"_s, 200, false, true}};
}

void DeleteTableSpaces(TkrModelInstance &m, const QList<TkrTableSpace *> &items)
{
    FreeLastFirst(m, items);
}

void DeleteBufferPools(TkrModelInstance &m, const QList<TkrDB2BufferPool *> &items)
{
    FreeLastFirst(m, items);
}
