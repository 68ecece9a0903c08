#pragma once
// The rows of the entity list: one per entity of the model, with the
// columns of the model's layout (multi-database SQL Server, PostgreSQL,
// the others) and the rename checks.

#include "editorrules/listrows.h"

class TkrEntityInstance;

class TkrEntityRows : public TkrListRows
{
    Q_OBJECT

public:
    explicit TkrEntityRows(TkrModelInstance *model, QObject *parent = nullptr);

    TkrModelInstance *Model() const { return FModel; }
    // Whether the layout is the multi-database one (DB-mapping column,
    // colour squares).
    bool MultiDB() const;
    // Column positions of the cells (0 = caption); -1 when the layout has
    // no such column.
    int ColTable() const { return 1; }
    int ColSchema() const { return 2; }
    int ColDBMapping() const;
    int ColStorage() const;
    int ColDefinition() const;
    // The storage column's caption for a target type; empty: no such column.
    static QString StorageCaption(TkrDatabaseType type);

    QList<TkrListColumn> MakeColumns() const override;
    void ForEachObject(const std::function<void(void *)> &add) const override;
    QStringList CellsOf(const void *object) const override;
    QStringList FindNames(const void *object) const override;
    TkrShowType ShowTypeOf(const void *object) const override;
    QColor SquareOf(const QString &name) const override;
    void BeforeRefill() override;
    bool CanRename() const override { return true; }
    // Case by LNameCase, the physical name by the name synchronisation;
    // refuses an empty name, a logical name another table has (any case)
    // and a physical name another table of the schema (and database) has.
    bool Rename(void *object, const QString &text) override;

private:
    TkrModelInstance *FModel; // not owned
    QHash<QString, QColor> FMappingColors; // by upper-cased mapping name; first wins
};
