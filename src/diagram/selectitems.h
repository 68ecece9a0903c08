#pragma once
// The selected figures of a page: the first is the current figure, the rest
// in the order they were selected; each at most once. Never owns its items.
//
// The page's state follows the count (msNormal with one figure, msMultiSelect
// with more), and the grab handles the current figure.

#include <QList>
#include <QSet>

class TkrModelView;
class TkrDrawObject;

class TkrSelectItems
{
public:
    explicit TkrSelectItems(TkrModelView *AOwner)
        : FOwnerView(AOwner)
    {
    }

    qsizetype Count() const { return FItems.size(); }
    bool IsEmpty() const { return FItems.isEmpty(); }
    TkrDrawObject *GetItem(qsizetype index) const;
    const QList<TkrDrawObject *> &Items() const { return FItems; }
    bool Contains(const TkrDrawObject *F) const { return FSet.contains(F); }
    auto begin() const { return FItems.cbegin(); }
    auto end() const { return FItems.cend(); }

    // Appends F unless it is there (then the selected rows stay); the index.
    qsizetype Add(TkrDrawObject *F);
    void Delete(qsizetype index);
    // F's former index, -1 when it was not selected.
    qsizetype Remove(TkrDrawObject *F);
    void Clear();

private:
    TkrModelView *FOwnerView; // owner
    QList<TkrDrawObject *> FItems;
    QSet<const TkrDrawObject *> FSet;
};
