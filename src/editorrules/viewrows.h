#pragma once
// The rows of the view list: one per view of the model, with the columns of
// the model's layout (the DB-mapping column in multi-database models only).

#include <QHash>

#include "editorrules/listrows.h"

class TkrViewInstance;

class TkrViewRows : public TkrListRows
{
    Q_OBJECT

public:
    explicit TkrViewRows(TkrModelInstance *model, QObject *parent = nullptr);

    TkrModelInstance *Model() const { return FModel; }
    // Whether the layout is the multi-database one.
    bool MultiDB() const;
    // Column positions of the cells (0 = caption); -1 when the layout has
    // no such column.
    int ColPhysicalName() const { return 1; }
    int ColSchema() const { return 2; }
    int ColDBMapping() const { return MultiDB() ? 3 : -1; }
    int ColDefinition() const { return MultiDB() ? 4 : 3; }

    QList<TkrListColumn> MakeColumns() const override;
    void ForEachObject(const std::function<void(void *)> &add) const override;
    QStringList CellsOf(const void *object) const override;
    QStringList FindNames(const void *object) const override;
    TkrShowType ShowTypeOf(const void *object) const override;
    QColor SquareOf(const QString &name) const override;
    void BeforeRefill() override;

private:
    TkrModelInstance *FModel;              // not owned
    QHash<QString, QColor> FMappingColors; // by upper-cased mapping name; first wins
};
