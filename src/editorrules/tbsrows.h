#pragma once
// The rows of the tablespace and buffer-pool lists: the objects' names, and
// the tablespaces' sizes on Oracle and SQL Server.

#include "editorrules/listrows.h"

class TkrModelInstance;

class TkrStorageRows : public TkrListRows
{
public:
    enum Kind { TableSpaces, BufferPools };

    TkrStorageRows(TkrModelInstance *model, Kind kind, QObject *parent = nullptr);

    QList<TkrListColumn> MakeColumns() const override;
    void ForEachObject(const std::function<void(void *)> &add) const override;
    QStringList CellsOf(const void *object) const override;
    QStringList FindNames(const void *object) const override;

private:
    TkrModelInstance *FModel; // not owned
    Kind FKind;
};
