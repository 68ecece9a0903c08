#pragma once
// Shared definitions of a model: defaults, check rules and code sets. Domain
// groups, domains and attributes register with the ones they use, so a new
// value of a default or rule reaches every user through the notify list.

#include <QDomElement>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "model/attribute.h"
#include "model/modelobject.h"

class TkrModelInstance;
class QXmlStreamWriter;

// One entry of a name list for combo boxes: the shown name and its object.
struct TkrNamedObject
{
    QString Name;
    TkrModelObject *Object = nullptr; // not owned
};
using TkrNamedObjectList = QList<TkrNamedObject>;

// Sorts Items by name (case-insensitive, the user's locale) and appends them to S.
void AppendSortedNames(TkrNamedObjectList Items, TkrNamedObjectList &S);

// A name no item of Items other than AObject carries, compared with a-z folded:
// AName, or AName followed by a number from StartNumber on (none for 0).
// NamesOf(item, out) appends every name of an item that counts as a clash.
template <class NamesOf>
QString UniqueListName(const QList<TkrModelObject *> &Items, const TkrModelObject *AObject,
                       const QString &AName, int StartNumber, NamesOf namesOf);

class TkrDefault : public TkrModelObject, public TkrSharedValue
{
public:
    // AOwner must be the model root.
    TkrDefault(TkrModelObject *AOwner, qint64 AID);

    static TkrDefault *LoadFromXML(TkrModelInstance *AOwner, const QDomElement &Node);
    void SaveToXML(QXmlStreamWriter &writer) const override;

    const QString &Name() const { return FName; }
    void SetName(const QString &v) { SetField(FName, v); }
    const QString &Value() const { return FValue; }
    // A new value reaches every domain group, domain and attribute using it.
    void SetValue(const QString &v);

    QString SharedValue() const override { return FValue; }

private:
    QString FName;
    QString FValue;
};

class TkrRule : public TkrModelObject, public TkrSharedValue
{
public:
    // AOwner must be the model root.
    TkrRule(TkrModelObject *AOwner, qint64 AID);

    static TkrRule *LoadFromXML(TkrModelInstance *AOwner, const QDomElement &Node);
    void SaveToXML(QXmlStreamWriter &writer) const override;

    const QString &Name() const { return FName; }
    void SetName(const QString &v) { SetField(FName, v); }
    const QString &Value() const { return FValue; }
    // A new value overwrites the rule text of every user; the users keep the rule.
    void SetValue(const QString &v);

    QString SharedValue() const override { return FValue; }

private:
    QString FName;
    QString FValue;
};

class TkrCodeDefine : public TkrModelObject, public TkrCodeSetValues
{
public:
    // AOwner must be the model root.
    TkrCodeDefine(TkrModelObject *AOwner, qint64 AID);

    static TkrCodeDefine *LoadFromXML(TkrModelInstance *AOwner, const QDomElement &Node);
    void SaveToXML(QXmlStreamWriter &writer) const override;

    const QString &Name() const { return FName; }
    void SetName(const QString &v) { SetField(FName, v); }
    // The codes and their display names, entry i of one belonging to entry i
    // of the other. Held by value: the setters copy.
    const QStringList &CodeList() const { return FCodeList; }
    void SetCodeList(const QStringList &v) { SetField(FCodeList, v); }
    const QStringList &CodeNameList() const { return FCodeNameList; }
    void SetCodeNameList(const QStringList &v) { SetField(FCodeNameList, v); }
    bool Seiyaku() const { return FSeiyaku; }
    void SetSeiyaku(bool v) { SetField(FSeiyaku, v); }
    bool ToEntity() const { return FToEntity; }
    void SetToEntity(bool v) { SetField(FToEntity, v); }

    bool CodeSeiyaku() const override { return FSeiyaku; }
    QStringList CodeValues() const override { return FCodeList; }

private:
    QString FName;
    QStringList FCodeList;
    QStringList FCodeNameList;
    bool FSeiyaku = false;
    bool FToEntity = false;
};

// The root's lists of the shared definitions (never own their items).
template <class T> class TkrDefinitionList : public TkrTypedList<T>
{
public:
    // A name no item other than AObject carries (a-z folded, two empty names equal).
    QString GetUniqueName(const T *AObject, const QString &AName, int StartNumber) const
    {
        return UniqueListName(
            this->FItems, AObject, AName, StartNumber,
            [](const TkrModelObject *o, QStringList &out) { out.append(static_cast<const T *>(o)->Name()); });
    }
    // The first item, in list order, whose name equals AName with a-z folded.
    T *FindName(const QString &AName) const
    {
        for (TkrModelObject *o : this->FItems) {
            T *p = static_cast<T *>(o);
            if (SameTextAZ(p->Name(), AName))
                return p;
        }
        return nullptr;
    }
    // Appends every item's name with the item, sorted.
    void AddToStrings(TkrNamedObjectList &S) const
    {
        TkrNamedObjectList items;
        items.reserve(this->Count());
        for (TkrModelObject *o : this->FItems)
            items.append({static_cast<T *>(o)->Name(), o});
        AppendSortedNames(std::move(items), S);
    }
};

class TkrDefaultList : public TkrDefinitionList<TkrDefault>
{
};
class TkrRuleList : public TkrDefinitionList<TkrRule>
{
};
class TkrCodeDefineList : public TkrDefinitionList<TkrCodeDefine>
{
};

// --- template definitions ---

template <class NamesOf>
QString UniqueListName(const QList<TkrModelObject *> &Items, const TkrModelObject *AObject,
                       const QString &AName, int StartNumber, NamesOf namesOf)
{
    // One pass to collect the taken names, so a long run of numbers stays linear.
    QSet<QString> taken;
    taken.reserve(Items.size());
    QStringList names;
    for (const TkrModelObject *o : Items) {
        if (o == AObject)
            continue;
        names.clear();
        namesOf(o, names);
        for (const QString &n : names)
            taken.insert(FoldAZ(n));
    }
    for (int n = StartNumber;; ++n) {
        const QString candidate = n == 0 ? AName : AName + QString::number(n);
        if (!taken.contains(FoldAZ(candidate)))
            return candidate;
    }
}
