#pragma once
// Lookups by key over a typed list, backed by a hash that is rebuilt on the
// first lookup after the list or a key changed; and the list helpers shared
// by the named lists of the model (unique names, sorted name lists).

#include <QCollator>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <utility>

#include "model/modelobject.h"

// Bumped by every write of a name, schema or catalogue ID that a list index
// keys on; together with the ID epoch it tells an index that it is stale.
quint64 ListKeyEpoch();
void BumpListKeyEpoch();

// The first item, in list order, for each key. The index keeps a shallow
// copy of the list: any change of the list detaches it from that copy, which
// is how the index notices (the copy keeps the old buffer alive, so its
// address cannot come back).
template <class Key> class TkrListIndex
{
public:
    template <class KeyOf>
    TkrModelObject *Find(const QList<TkrModelObject *> &items, const Key &key, KeyOf keyOf) const
    {
        const quint64 epoch = ListKeyEpoch() + TkrModelObject::IDEpoch();
        if (!FValid || FEpoch != epoch || FSnapshot.size() != items.size() ||
            FSnapshot.constData() != items.constData()) {
            FHash.clear();
            FHash.reserve(items.size());
            for (TkrModelObject *p : items) {
                const Key k = keyOf(p);
                if (!FHash.contains(k))
                    FHash.insert(k, p);
            }
            FSnapshot = items;
            FEpoch = epoch;
            FValid = true;
        }
        return FHash.value(key, nullptr);
    }

private:
    mutable QList<TkrModelObject *> FSnapshot;
    mutable QHash<Key, TkrModelObject *> FHash;
    mutable quint64 FEpoch = 0;
    mutable bool FValid = false;
};

// Names with their objects, as the combo boxes of the editors take them.
template <class T> using TkrNamedItems = QList<std::pair<QString, T *>>;

// A name no item of items except AObject carries: AName when StartNumber is
// 0, else AName followed by StartNumber, counting up from the first clash.
// Names compare with a-z folded.
template <class T, class NameOf>
QString UniqueListName(const QList<TkrModelObject *> &items, const TkrModelObject *AObject,
                       const QString &AName, int StartNumber, NameOf nameOf)
{
    QSet<QString> taken;
    taken.reserve(items.size());
    for (TkrModelObject *p : items)
        if (p != AObject)
            taken.insert(FoldAZ(nameOf(static_cast<const T *>(p))));
    for (int n = StartNumber;; ++n) {
        const QString candidate = n == 0 ? AName : AName + QString::number(n);
        if (!taken.contains(FoldAZ(candidate)))
            return candidate;
    }
}

// Appends the names of items with their objects to S, sorted ignoring case
// in the user's locale.
template <class T, class NameOf>
void AppendSortedNames(const QList<TkrModelObject *> &items, TkrNamedItems<T> &S, NameOf nameOf)
{
    TkrNamedItems<T> sorted;
    sorted.reserve(items.size());
    for (TkrModelObject *p : items)
        sorted.append({nameOf(static_cast<const T *>(p)), static_cast<T *>(p)});
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const auto &a, const auto &b) { return collator.compare(a.first, b.first) < 0; });
    S.append(sorted);
}
