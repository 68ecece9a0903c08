/*
 * Connects the index list and the relationship list to TkrListRows. Objects pass through that base
 * as untyped pointers: ForEachObject hands them out and the other methods cast them back, so both
 * sides must agree on the type. Columns, cells and the rename check come from the keylistrules
 * functions; this code adds the mapping colours and the message box for a refused rename.
 */
#include "editorrules/keyrows.h"

#include "common/krutils.h"
#include "common/sqltext.h"
#include "diagram/drawobject.h"
#include "editorrules/keylistrules.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "platform/msgbox.h"

TkrIndexRows::TkrIndexRows(TkrModelInstance *model, QObject *parent) : TkrListRows(parent), FModel(model)
{
    BuildColumns();
}

bool TkrIndexRows::MultiDB() const
{
    return IsSQLServerMultiDB(FModel->DBOption.DBType, FModel->DBOption.DBMulti);
}

QList<TkrListColumn> TkrIndexRows::MakeColumns() const
{
    return IndexListColumns(*FModel);
}

void TkrIndexRows::ForEachObject(const std::function<void(void *)> &add) const
{
    for (TkrIndex *x : IndexListObjects(*FModel))
        add(x);
}

QStringList TkrIndexRows::CellsOf(const void *object) const
{
    return IndexListCells(*static_cast<const TkrIndex *>(object), *FModel);
}

QStringList TkrIndexRows::FindNames(const void *object) const
{
    const auto *x = static_cast<const TkrIndex *>(object);
    return {x->Name(), x->PhysicalName()};
}

TkrShowType TkrIndexRows::ShowTypeOf(const void *object) const
{
    return IndexLogicalOnlyColumns(*static_cast<const TkrIndex *>(object)) ? stLogical : stAll;
}

void TkrIndexRows::BeforeRefill()
{
    // The mapping colours are fetched again before a refill, so the squares follow changed
    // mappings. Without several databases the table is empty and SquareOf returns an invalid
    // colour.
    SetColourFirstColumnOnly(MultiDB());
    SetSquareColumn(ColDBMapping());
    FMappingColors = MultiDB() ? DBMappingColors(*FModel) : QHash<QString, QColor>();
}

QColor TkrIndexRows::SquareOf(const QString &name) const
{
    // The lookup uses the upper-case name, so the table's keys have to be in upper case too.
    return FMappingColors.value(name.toUpper());
}

bool TkrIndexRows::Rename(void *object, const QString &text)
{
    // An empty answer means RenameIndex has already set both names; after a refusal the index is
    // as it was.
    const QString refusal = RenameIndex(*static_cast<TkrIndex *>(object), text);
    if (refusal.isEmpty())
        return true;
    MsgBox(refusal, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

TkrRelationRows::TkrRelationRows(TkrModelInstance *model, QObject *parent) : TkrListRows(parent), FModel(model)
{
    BuildColumns();
}

QList<TkrListColumn> TkrRelationRows::MakeColumns() const
{
    return RelationListColumns();
}

void TkrRelationRows::ForEachObject(const std::function<void(void *)> &add) const
{
    for (TkrRelationInstance *r : FModel->Relations())
        add(r);
}

QStringList TkrRelationRows::CellsOf(const void *object) const
{
    return RelationListCells(*static_cast<const TkrRelationInstance *>(object));
}

QStringList TkrRelationRows::FindNames(const void *object) const
{
    return RelationFindNames(*static_cast<const TkrRelationInstance *>(object));
}

TkrShowType TkrRelationRows::ShowTypeOf(const void *object) const
{
    return static_cast<const TkrRelationInstance *>(object)->ShowType();
}
