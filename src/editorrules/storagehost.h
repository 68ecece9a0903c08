#pragma once
// What the storage and In-Memory frames read from the editor that embeds
// them. The entity editor answers with its attribute grid and name edits; the
// tablespace editor and the In-Memory dialog have no attribute grid.

#include <QList>
#include <QString>

// One row of the host's attribute grid, as typed there.
struct TkrStorageAttrRow
{
    QString ColumnName;
    QString DataType;
    QString Length;
    bool NotNull = false;
};

class TkrStorageHost
{
public:
    virtual ~TkrStorageHost() = default;

    // The rows of the attribute grid in grid order, without the trailing
    // empty input row; rows with a blank column name included.
    virtual QList<TkrStorageAttrRow> StorageAttrRows() const = 0;
    // The schema and physical-name edits as they stand (not yet registered).
    virtual QString StorageSchemaText() const = 0;
    virtual QString StoragePhysicalNameText() const = 0;
    // Sets the host's changed flag. The frames never mark the model: the
    // host does when it registers.
    virtual void SetStorageChanged() = 0;
};
