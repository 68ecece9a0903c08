/*
 * Keeps dependency rows in an ordered list and turns them into entries in the FROM lists of a
 * model's views. ReverseViewDependent drives it: it collects the schemas of the views, lets
 * SelectData clear the list and run the loader, then matches the loaded rows against the model
 * through hashes. The schemas must be added before SelectData, because the loader learns from
 * Schema() what to read. Index arguments are checked, and a bad one ends in RaiseListIndexError.
 */
#include "db/dependenttable.h"

#include <QHash>

#include "db/reversehelpers.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/modelobject.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

TDependentTable::TDependentTable(Loader loader)
    : FLoader(std::move(loader))
{
}

bool TDependentTable::HasSchema(const QString &s) const
{
    return FSchema.contains(s, Qt::CaseInsensitive);
}

void TDependentTable::AddSchema(const QString &s)
{
    // The first spelling stays: once "App" is in the list, adding "APP" changes nothing.
    if (!HasSchema(s))
        FSchema << s;
}

void TDependentTable::SetCapacity(int v)
{
    if (v < 0)
        RaiseListIndexError(v);
    // Dropping the rows past v first keeps Count() from ever exceeding FCapacity, which Insert
    // relies on when it tests for a full list.
    if (v < Count())
        FList.resize(std::size_t(v));
    FCapacity = v;
    FList.reserve(std::size_t(v));
}

int TDependentTable::Add(const QString &AOwner, const QString &AName, const QString &AType,
                         const QString &ROwner, const QString &RName, const QString &RType)
{
    const int at = Count();
    Insert(at, AOwner, AName, AType, ROwner, RName, RType);
    return at;
}

void TDependentTable::Insert(int Index, const QString &AOwner, const QString &AName, const QString &AType,
                             const QString &ROwner, const QString &RName, const QString &RType)
{
    if (Index < 0 || Index > Count())
        RaiseListIndexError(Index);
    // From an empty list the capacity runs 0, 4, 8, 12, 28, 44, 60, 76, 95: steps of 4 up to 8, of
    // 16 up to 64, then a quarter more.
    if (Count() == FCapacity)
        SetCapacity(FCapacity + (FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4));
    FList.insert(FList.begin() + Index, TDependentItem{AOwner, AName, AType, ROwner, RName, RType});
}

// Later rows move down by one and the capacity stays, so a loop that deletes while walking forward
// must not advance after a deletion.
void TDependentTable::Delete(int Index)
{
    At(Index); // the range check
    FList.erase(FList.begin() + Index);
}

void TDependentTable::Clear()
{
    // A list that is already empty keeps its reserved capacity; only one with rows has it set back
    // to 0.
    if (FList.empty())
        return;
    FList.clear();
    SetCapacity(0);
}

TDependentItem &TDependentTable::At(int Index)
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FList[std::size_t(Index)];
}

const TDependentItem &TDependentTable::At(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FList[std::size_t(Index)];
}

void TDependentTable::SelectData()
{
    Clear();
    if (FLoader)
        FLoader(*this);
}

bool TDependentTable::FetchData(const QString &AOwner, const QString &AName, const QString &AType,
                                int &Index) const
{
    // With matches at rows 2 and 5, a start at -1 yields 2, then 5, then false with Index still 5.
    // Anything below -1 also starts at row 0.
    for (int i = std::max(Index + 1, 0); i < Count(); ++i) {
        const TDependentItem &r = FList[std::size_t(i)];
        if (r.FAOwner == AOwner && r.FAName == AName && r.FAType == AType) {
            Index = i;
            return true;
        }
    }
    return false;
}

void ReverseViewDependent(TkrModelInstance &AModel, const TDependentTable::Loader &loader)
{
    TDependentTable list(loader);
    for (TkrViewInstance *v : AModel.Views())
        if (!v->Schema().trimmed().isEmpty())
            list.AddSchema(v->Schema());
    if (list.Schema().isEmpty())
        return;
    list.SelectData();

    // One pass over the rows and the model instead of a scan per view: the
    // rows of each dependent view in their order, and the model's tables and
    // views by schema and name (the first of a name wins).
    const auto rowKey = [](const QString &owner, const QString &name) -> QString {
        // The null character keeps the parts apart; without it "AB" with "C" and "A" with "BC"
        // would share a key.
        return owner + QChar(0) + name;
    };
    QHash<QString, QList<int>> rowsOfView;
    for (int i = 0; i < list.Count(); ++i)
        if (list.GetAType(i) == u"VIEW")
            rowsOfView[rowKey(list.GetAOwner(i), list.GetAName(i))] << i;
    QHash<QString, TkrModelObject *> entities, views;
    const auto keepFirst = [](QHash<QString, TkrModelObject *> &in, const QString &key, TkrModelObject *o) {
        if (!in.contains(key))
            in.insert(key, o);
    };
    for (TkrEntityInstance *e : AModel.Entities())
        keepFirst(entities, TableKey(e->Schema(), e->PhysicalName()), e);
    for (TkrViewInstance *v : AModel.Views())
        keepFirst(views, TableKey(v->Schema(), v->PhysicalName()), v);

    for (TkrViewInstance *V : AModel.Views()) {
        for (const int i : rowsOfView.value(rowKey(V->Schema(), V->PhysicalName()))) {
            const QString type = list.GetRType(i);
            const QHash<QString, TkrModelObject *> *in = type == u"TABLE"  ? &entities
                                                         : type == u"VIEW" ? &views
                                                                           : nullptr;
            if (in == nullptr)
                continue;
            // Model and rows both build their keys with TableKey, so the two sides agree. An
            // unknown name gives a null pointer and is passed over.
            if (TkrModelObject *o = in->value(TableKey(list.GetROwner(i), list.GetRName(i))))
                V->Tables().Add(o, QString(), list.GetRName(i), 0);
        }
    }
}
