/*
 * Feeds a list with either the tablespaces or the buffer pools of one model, as chosen at
 * construction. ForEachObject hands the objects out as untyped pointers, and CellsOf and FindNames
 * cast them back by the same FKind, so they must be given pointers of that kind only.
 */
#include "editorrules/tbsrows.h"

#include "editorrules/tbslistrules.h"
#include "model/bufferpool.h"
#include "model/modelinstance.h"
#include "model/tablespace.h"

TkrStorageRows::TkrStorageRows(TkrModelInstance *model, Kind kind, QObject *parent)
    : TkrListRows(parent), FModel(model), FKind(kind)
{
    // Belongs in this constructor's body, where both fields are set and virtual calls already
    // reach this class's overrides.
    BuildColumns();
}

QList<TkrListColumn> TkrStorageRows::MakeColumns() const
{
    return FKind == TableSpaces ? TBSListColumns(FModel->DBOption.DBType) : BufferPoolListColumns();
}

void TkrStorageRows::ForEachObject(const std::function<void(void *)> &add) const
{
    if (FKind == TableSpaces)
        for (TkrTableSpace *t : FModel->TableSpaces())
            add(t);
    else
        for (TkrDB2BufferPool *b : FModel->DB2BufferPools())
            add(b);
}

QStringList TkrStorageRows::CellsOf(const void *object) const
{
    if (FKind == TableSpaces)
        return TBSListCells(*static_cast<const TkrTableSpace *>(object), FModel->DBOption.DBType);
    return FindNames(object);
}

QStringList TkrStorageRows::FindNames(const void *object) const
{
    if (FKind == TableSpaces)
        return {static_cast<const TkrTableSpace *>(object)->Name()};
    return {static_cast<const TkrDB2BufferPool *>(object)->Name()};
}
