#pragma once
// The rows of the key and index list and of the relationship list.

#include <QHash>

#include "editorrules/listrows.h"

class TkrModelInstance;

class TkrIndexRows : public TkrListRows
{
public:
    explicit TkrIndexRows(TkrModelInstance *model, QObject *parent = nullptr);

    // The multi-database layout: DB-mapping column with colour squares.
    bool MultiDB() const;
    int ColPhysical() const { return 1; }
    int ColDBMapping() const { return MultiDB() ? 2 : -1; }

    QList<TkrListColumn> MakeColumns() const override;
    void ForEachObject(const std::function<void(void *)> &add) const override;
    QStringList CellsOf(const void *object) const override;
    QStringList FindNames(const void *object) const override;
    // Logical-only when one of the key's columns is shown in the logical
    // model only.
    TkrShowType ShowTypeOf(const void *object) const override;
    QColor SquareOf(const QString &name) const override;
    void BeforeRefill() override;
    bool CanRename() const override { return true; }
    // Refuses (with its message) an empty name and a name or physical name
    // another key of the same entity has, in any case.
    bool Rename(void *object, const QString &text) override;

private:
    TkrModelInstance *FModel; // not owned
    QHash<QString, QColor> FMappingColors; // by upper-cased mapping name; first wins
};

class TkrRelationRows : public TkrListRows
{
public:
    explicit TkrRelationRows(TkrModelInstance *model, QObject *parent = nullptr);

    QList<TkrListColumn> MakeColumns() const override;
    void ForEachObject(const std::function<void(void *)> &add) const override;
    QStringList CellsOf(const void *object) const override;
    // The parent's and the child's names, not the relationship's own.
    QStringList FindNames(const void *object) const override;
    TkrShowType ShowTypeOf(const void *object) const override;

private:
    TkrModelInstance *FModel; // not owned
};
