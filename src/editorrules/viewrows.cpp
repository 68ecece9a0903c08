/*
 * Turns the views of a model into list rows with text cells, a show type and a colour square for
 * the DB mapping. MultiDB decides whether the mapping column exists; the headers, the cells and
 * the column positions all ask it, so they agree as long as the model's options stay the same.
 * BeforeRefill renews what depends on those options.
 */
#include "editorrules/viewrows.h"

#include "common/krutils.h"
#include "common/sqltext.h"
#include "diagram/drawobject.h"
#include "model/dbmapping.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

TkrViewRows::TkrViewRows(TkrModelInstance *model, QObject *parent) : TkrListRows(parent), FModel(model)
{
    // Fixed colours by shown model, whatever the colour style.
    SetShowTypeColors(QColor(Qt::blue), QColor(Qt::red));
    BuildColumns();
}

bool TkrViewRows::MultiDB() const
{
    return IsSQLServerMultiDB(FModel->DBOption.DBType, FModel->DBOption.DBMulti);
}

QList<TkrListColumn> TkrViewRows::MakeColumns() const
{
    QList<TkrListColumn> c{{u"ビュー名"_s, 160}, {u"物理名"_s, 160}, {u"スキーマ名"_s, 100}};
    if (MultiDB())
        c.append({u"DBマッピング"_s, 160});
    // The order here must match CellsOf and the numbers returned by the Col functions; a new
    // column means changing all three.
    c.append({u"定義情報"_s, 50, false, true});
    return c;
}

void TkrViewRows::ForEachObject(const std::function<void(void *)> &add) const
{
    for (TkrViewInstance *v : FModel->Views())
        add(v);
}

QStringList TkrViewRows::CellsOf(const void *object) const
{
    const auto *v = static_cast<const TkrViewInstance *>(object);
    QStringList cells{v->Name(), v->PhysicalName(), v->GetSchema()};
    if (MultiDB())
        cells << FModel->GetDBMapNm(v->DBMappingID());
    cells << ToOneLine(v->Definition());
    return cells;
}

QStringList TkrViewRows::FindNames(const void *object) const
{
    const auto *v = static_cast<const TkrViewInstance *>(object);
    return {v->Name(), v->PhysicalName()};
}

TkrShowType TkrViewRows::ShowTypeOf(const void *object) const
{
    return static_cast<const TkrViewInstance *>(object)->ShowType();
}

void TkrViewRows::BeforeRefill()
{
    SetColourFirstColumnOnly(MultiDB());
    SetSquareColumn(ColDBMapping());
    // Built anew at each refill so that edited mappings show their current colours; outside the
    // multi-database layout the table is emptied.
    FMappingColors = MultiDB() ? DBMappingColors(*FModel) : QHash<QString, QColor>();
}

QColor TkrViewRows::SquareOf(const QString &name) const
{
    // The keys are upper-cased, so the name must be too. An unknown name gives an invalid QColor.
    return FMappingColors.value(name.toUpper());
}
