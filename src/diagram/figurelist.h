#pragma once
// Typed lists of a page's entity and view boxes. They never own their items:
// the page owns every figure.

#include <QList>
#include <QString>

#include "common/krutils.h"
#include "model/modelobject.h"

template <class T> class TkrFigureList
{
public:
    qsizetype Count() const { return FItems.size(); }
    bool IsEmpty() const { return FItems.isEmpty(); }
    T *GetItem(qsizetype Index) const
    {
        if (Index < 0 || Index >= FItems.size())
            RaiseListIndexError(Index);
        return FItems.at(Index);
    }
    const QList<T *> &Items() const { return FItems; }
    auto begin() const { return FItems.cbegin(); }
    auto end() const { return FItems.cend(); }

    void Add(T *item) { FItems.append(item); }
    // Boxes mostly leave in reverse order of arrival: searched from the back.
    void Remove(T *item)
    {
        const qsizetype i = FItems.lastIndexOf(item);
        if (i >= 0)
            FItems.removeAt(i);
    }

    // The first box whose object's logical name equals AName, A to Z matching
    // a to z and every other character exactly; none when no box has it.
    T *FindLName(const QString &AName) const
    {
        for (T *item : FItems)
            if (SameTextAZ(item->Name(), AName))
                return item;
        return nullptr;
    }

private:
    QList<T *> FItems;
};

class TkrEntity;
class TkrView;
using TkrEntityList = TkrFigureList<TkrEntity>;
using TkrViewList = TkrFigureList<TkrView>;
