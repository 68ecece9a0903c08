#pragma once
// Base of every model object: ID, owner, model root, figures and the notify
// list through which ownership and dependencies travel.
//
// Ownership: an object with an owner is freed by that owner's destruction (it
// frees itself when its owner tells it "remove"); an object without an owner
// (the model root) is freed by whoever created it. Typed lists never own.
//
// Rules for derived classes:
// - Pass your TkrObjectKind to the base constructor; owners file new objects
//   by kind because the object is still being built when the owner learns of
//   it (a downcast at that point would be undefined behaviour).
// - In NotifyObject overrides, AObject may be half built or half destroyed:
//   compare its pointer, read ID() and Kind(), never downcast it.
// - Call BeginDestroy() first in the destructor of every class that has owned
//   objects, registrations or lists (after your own "before" steps), so that
//   dependents and the owner are told while the object is still whole.

#include <QHash>
#include <QList>
#include <QString>
#include <QVarLengthArray>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

#include "common/krutils.h"
#include "platform/abort.h"

class TkrModelInstance;
class TkrModelObject;
class TkrDrawObjectIntf;
class TkrModelView;
class TkrXmlWriter;

// The class family an object is filed under by its owner.
enum TkrObjectKind : std::uint8_t {
    okOther,
    okModel,
    okDefault,
    okRule,
    okCodeDefine,
    okDBMapping,
    okDomain,
    okDomainGroup,
    okEntity,
    okView,
    okSource,
    okRelation,
    okSubType,
    okTableSpace,
    okDB2BufferPool,
    okAttribute,
    okIndex,
    okTrigger,
};

// NotifyObject operations; other codes are ignored.
enum : std::uint8_t { noInsert = 0, noRemove = 1 };

// --- Name comparisons of the model ---

// The caller's ignoreCase flag: True asks for the case-sensitive comparison.
bool SameName(const QString &a, const QString &b, bool ignoreCase);

// The list-index error of every list of the model.
[[noreturn]] void RaiseListIndexError(qsizetype index);
// "内部エラーが発生しました。"
[[noreturn]] void RaiseInternalError();

// For base constructors: AOwner when it is an object of that kind, else the
// internal error, raised before the base registers anything with the owner.
// With MayBeNone a missing owner passes too.
TkrModelObject *RequireOwner(TkrModelObject *AOwner, TkrObjectKind AKind, bool MayBeNone = false);

// The notify list: ordered, without duplicates, O(1) insert and remove, safe
// against removal while it is walked (removed slots become holes that are
// squeezed out only when no walk is running). Each item knows the lists that
// hold it, so a change of its ID updates their ID indexes in place.
class TkrNotifyList
{
public:
    TkrNotifyList() = default;
    ~TkrNotifyList();
    TkrNotifyList(const TkrNotifyList &) = delete;
    TkrNotifyList &operator=(const TkrNotifyList &) = delete;

    qsizetype Count() const { return m_pos.size(); }
    bool IsEmpty() const { return m_pos.isEmpty(); }
    bool Contains(const TkrModelObject *p) const { return m_pos.contains(const_cast<TkrModelObject *>(p)); }
    // False when already there.
    bool Add(TkrModelObject *p);
    // False when not there.
    bool Remove(TkrModelObject *p);
    TkrModelObject *Last() const { return m_items.empty() ? nullptr : m_items.back(); }
    // Items in list order (a copy).
    QList<TkrModelObject *> Items() const;

    // Walks from the last item to the first. Items removed during the walk are
    // skipped, items added during the walk are not visited.
    template <class F> void ForEachBackward(F f)
    {
        ++m_walking;
        for (qsizetype i = qsizetype(m_items.size()) - 1; i >= 0; --i) {
            if (i >= qsizetype(m_items.size()))
                continue;
            if (TkrModelObject *p = m_items[size_t(i)])
                f(p);
        }
        --m_walking;
        Squeeze();
    }

    // The first item, in list order, with that ID that passes accept; none
    // for ID 0. Backed by a hash built on first use and kept current after.
    template <class Pred> TkrModelObject *FindID(qint64 id, Pred accept) const
    {
        if (id == 0 || IsEmpty())
            return nullptr;
        EnsureIDIndex();
        TkrModelObject *best = nullptr;
        qsizetype bestPos = 0;
        for (auto it = m_ids.constFind(id); it != m_ids.cend() && it.key() == id; ++it) {
            TkrModelObject *p = it.value();
            const qsizetype pos = m_pos.value(p);
            if ((best == nullptr || pos < bestPos) && accept(p)) {
                best = p;
                bestPos = pos;
            }
        }
        return best;
    }

private:
    friend class TkrModelObject;
    void EnsureIDIndex() const;
    void Squeeze();
    // p, an item, changed its ID from oldID.
    void IDChanged(TkrModelObject *p, qint64 oldID);

    std::vector<TkrModelObject *> m_items; // nullptr = removed slot
    QHash<TkrModelObject *, qsizetype> m_pos;
    qsizetype m_holes = 0;
    int m_walking = 0;
    mutable QMultiHash<qint64, TkrModelObject *> m_ids;
    mutable bool m_idsValid = false;
};

class TkrModelObject
{
public:
    // Raises the internal error when AOwner is given and AID is 0, before
    // anything is registered. Tells the owner "insert" last.
    TkrModelObject(TkrModelObject *AOwner, qint64 AID, TkrObjectKind AKind = okOther);
    virtual ~TkrModelObject();

    TkrModelObject(const TkrModelObject &) = delete;
    TkrModelObject &operator=(const TkrModelObject &) = delete;

    qint64 ID() const { return FID; }
    TkrObjectKind Kind() const { return FKind; }
    TkrModelObject *Owner() const { return FOwner; }
    TkrModelInstance *OwnerModel() const { return FModel; }
    bool Destroying() const { return FDestroying; }

    // Operation noInsert or noRemove. Base: keeps the notify list; on the
    // owner's remove the object frees itself (unless it is being destroyed).
    virtual void NotifyObject(TkrModelObject *AObject, std::uint8_t Operation);
    // Appends the object's element; the base writes nothing.
    virtual void SaveToXML(TkrXmlWriter &writer) const;
    // Resolves IDs stored by a load; the base visits the owned objects, last first.
    virtual void SetPointer(bool Recurse);

    // The first object of the notify list, in list order, with that ID; none
    // for ID 0. The typed form also requires the class T (or one derived).
    TkrModelObject *FindID(qint64 AID) const;
    template <class T> T *FindID(qint64 AID) const
    {
        return dynamic_cast<T *>(
            FNotifyList.FindID(AID, [](TkrModelObject *p) { return dynamic_cast<T *>(p) != nullptr; }));
    }

    // Tells the model of a change its setters do not see (a list of parts
    // emptied or reordered), so windows that mirror the model follow.
    void TellChanged();

    // Figures that show this object (not owned: their canvas owns them).
    void AddDrawObject(TkrDrawObjectIntf *AObject);
    void RemoveDrawObject(TkrDrawObjectIntf *AObject);
    TkrDrawObjectIntf *FindDrawObject(const TkrModelView *OwnerView) const;
    const QList<TkrDrawObjectIntf *> &DrawObjects() const { return FDrawObjects; }
    void CalcSize();
    void Invalidate();
    void ChangedModelType();

    // Gives negative IDs fresh numbers from the model root.
    void ResetID(bool Recurse);

    // Objects this one owns or that registered with it, in order of arrival.
    const TkrNotifyList &NotifyList() const { return FNotifyList; }

    // The cell guarded references (TkrObjectRef, objectref.h) share: it
    // points at this object until its destruction begins, then at nothing.
    // Made on first use, so objects nobody guards carry only a null pointer.
    const std::shared_ptr<TkrModelObject *> &LiveCell() const;

protected:
    // Destruction steps of the base: mark, free figures, tell every object of
    // the notify list (last first), tell the owner. Runs once; the base
    // destructor calls it when the derived class has not.
    void BeginDestroy();
    // For loaders that learn an object's ID after construction.
    void SetIDDirect(qint64 AID);
    // Sets the root's modified flag when there is a root.
    void MarkModified();
    // The setter rule: store a different value and mark the model modified.
    template <class T> bool SetField(T &field, const T &value)
    {
        if (field == value)
            return false;
        field = value;
        MarkModified();
        return true;
    }
    // Texts drop what an XML 1.0 file cannot hold, so every model can be saved
    // whatever a paste, an import or a catalogue brought in.
    bool SetField(QString &field, const QString &value)
    {
        return SetField<QString>(field, XmlSafeText(value));
    }
    bool SetField(QStringList &field, const QStringList &value)
    {
        return SetField<QStringList>(field, XmlSafeLines(value));
    }

    TkrNotifyList FNotifyList;
    TkrModelInstance *FModel = nullptr; // not owned

private:
    bool FDestroying = false;
    bool FDestroyed = false;
    friend class TkrNotifyList;

    TkrObjectKind FKind;
    qint64 FID;
    TkrModelObject *FOwner;                  // not owned: the owner owns this object
    QList<TkrDrawObjectIntf *> FDrawObjects; // not owned
    // The notify lists that hold this object (their owners' members; not owned).
    QVarLengthArray<TkrNotifyList *, 2> FListedIn;
    mutable std::shared_ptr<TkrModelObject *> FLiveCell;
};

// How FindLName and FindPName read an item's names; specialise for classes
// whose getters are named otherwise (an attribute's physical name is ColumnName).
template <class T> struct TkrListNames
{
    static QString LName(const T *p) { return p->Name(); }
    static QString PName(const T *p) { return p->PhysicalName(); }
};

// The names of a class whose physical name is its column name.
template <class T> struct TkrColumnListNames
{
    static QString LName(const T *p) { return p->Name(); }
    static QString PName(const T *p) { return p->ColumnName(); }
};

// A list of references to model objects. Never frees its items. Items are
// stored as base pointers so that a list of a class that is still being
// built (or destroyed) can take it in and out; the typed list casts on access.
class TkrObjectListBase
{
public:
    qsizetype Count() const { return FItems.size(); }
    bool IsEmpty() const { return FItems.isEmpty(); }
    // The stored pointer without a cast: for code that may meet an object
    // under construction (compare it, never call it).
    TkrModelObject *RawItem(qsizetype Index) const
    {
        CheckIndex(Index);
        return FItems.at(Index);
    }
    const QList<TkrModelObject *> &RawItems() const { return FItems; }
    void SetItem(qsizetype Index, TkrModelObject *AObject)
    {
        CheckIndex(Index);
        FItems[Index] = AObject;
    }
    void Add(TkrModelObject *AObject) { FItems.append(AObject); }
    void Insert(qsizetype Index, TkrModelObject *AObject)
    {
        if (Index < 0 || Index > FItems.size())
            RaiseListIndexError(Index);
        FItems.insert(Index, AObject);
    }
    // Removes the last occurrence (objects mostly leave in reverse order of
    // arrival); answers its index, -1 when absent.
    qsizetype Remove(const TkrModelObject *AObject)
    {
        const qsizetype i = FItems.lastIndexOf(const_cast<TkrModelObject *>(AObject));
        if (i >= 0)
            FItems.removeAt(i);
        return i;
    }
    void Delete(qsizetype Index)
    {
        CheckIndex(Index);
        FItems.removeAt(Index);
    }
    void Move(qsizetype From, qsizetype To)
    {
        CheckIndex(From);
        CheckIndex(To);
        FItems.move(From, To);
    }
    void Clear() { FItems.clear(); }
    qsizetype IndexOf(const TkrModelObject *AObject) const
    {
        return FItems.indexOf(const_cast<TkrModelObject *>(AObject));
    }
    bool Contains(const TkrModelObject *AObject) const { return IndexOf(AObject) >= 0; }

protected:
    void CheckIndex(qsizetype Index) const
    {
        if (Index < 0 || Index >= FItems.size())
            RaiseListIndexError(Index);
    }

    QList<TkrModelObject *> FItems; // not owned
};

template <class T> class TkrTypedList : public TkrObjectListBase
{
public:
    T *GetItem(qsizetype Index) const
    {
        CheckIndex(Index);
        return static_cast<T *>(FItems.at(Index));
    }
    T *operator[](qsizetype Index) const { return GetItem(Index); }

    // The first item whose logical (physical) name equals AName; ignoreCase
    // True compares case-sensitively, False folds a-z only.
    T *FindLName(const QString &AName, bool ignoreCase) const
    {
        for (TkrModelObject *o : FItems) {
            T *p = static_cast<T *>(o);
            if (SameName(TkrListNames<T>::LName(p), AName, ignoreCase))
                return p;
        }
        return nullptr;
    }
    T *FindPName(const QString &AName, bool ignoreCase) const
    {
        for (TkrModelObject *o : FItems) {
            T *p = static_cast<T *>(o);
            if (SameName(TkrListNames<T>::PName(p), AName, ignoreCase))
                return p;
        }
        return nullptr;
    }

    // Range-for over T* (items must be fully built).
    struct Iterator
    {
        QList<TkrModelObject *>::const_iterator it;
        T *operator*() const { return static_cast<T *>(*it); }
        Iterator &operator++()
        {
            ++it;
            return *this;
        }
        bool operator!=(const Iterator &o) const { return it != o.it; }
    };
    Iterator begin() const { return {FItems.cbegin()}; }
    Iterator end() const { return {FItems.cend()}; }
};

using TkrModelObjectList = TkrTypedList<TkrModelObject>;
