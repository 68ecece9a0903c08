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
#include <type_traits>
#include <utility>

#include "model/modelobject.h"

// Bumped by every write of a name, schema or catalogue ID that a list index
// keys on; it tells an index that it is stale. (Lookups by object ID go
// through the notify lists, whose ID indexes follow each change.)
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
        const quint64 epoch = ListKeyEpoch();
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

// One entry of an untyped name list for combo boxes: the shown name and its object.
struct TkrNamedObject
{
    QString Name;
    TkrModelObject *Object = nullptr; // not owned
};
using TkrNamedObjectList = QList<TkrNamedObject>;

inline const QString &NamedEntryName(const TkrNamedObject &e)
{
    return e.Name;
}
template <class T> const QString &NamedEntryName(const std::pair<QString, T *> &e)
{
    return e.first;
}

// A name no item of items except AObject carries: AName when StartNumber is
// 0, else AName followed by StartNumber, counting up from the first clash.
// Names compare with a-z folded. nameOf gives an item's name, or a
// QStringList of every name of it that counts as a clash.
template <class T, class NameOf>
QString UniqueListName(const QList<TkrModelObject *> &items, const TkrModelObject *AObject,
                       const QString &AName, int StartNumber, NameOf nameOf)
{
    // One pass to collect the taken names, so a long run of numbers stays linear.
    QSet<QString> taken;
    taken.reserve(items.size());
    for (TkrModelObject *p : items) {
        if (p == AObject)
            continue;
        const auto names = nameOf(static_cast<const T *>(p));
        if constexpr (std::is_convertible_v<decltype(names), QString>) {
            taken.insert(FoldAZ(names));
        } else {
            for (const QString &n : names)
                taken.insert(FoldAZ(n));
        }
    }
    for (int n = StartNumber;; ++n) {
        const QString candidate = n == 0 ? AName : AName + QString::number(n);
        if (!taken.contains(FoldAZ(candidate)))
            return candidate;
    }
}

// Appends the names of items with their objects to S, sorted ignoring case
// in the user's locale (items of equal names keep their order).
template <class T, class Entry, class NameOf>
void AppendSortedNames(const QList<TkrModelObject *> &items, QList<Entry> &S, NameOf nameOf)
{
    QList<Entry> sorted;
    sorted.reserve(items.size());
    for (TkrModelObject *p : items)
        sorted.append(Entry{nameOf(static_cast<const T *>(p)), static_cast<T *>(p)});
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Entry &a, const Entry &b) {
        return collator.compare(NamedEntryName(a), NamedEntryName(b)) < 0;
    });
    S.append(sorted);
}
