#pragma once
// Shared definitions of a model: defaults, check rules and code sets. Domain
// groups, domains and attributes register with the ones they use, so a new
// value of a default or rule reaches every user through the notify list.

#include "common/xmlelement.h"
#include <QList>
#include <QString>
#include <QStringList>

#include "model/attribute.h"
#include "model/listindex.h"
#include "model/modelobject.h"

class TkrModelInstance;
class TkrXmlWriter;

// A named value of the model root that domain groups, domains and attributes
// share (a default or a check rule): they register with it, so a new value
// reaches every user through the notify list.
class TkrSharedDefinition : public TkrModelObject, public TkrSharedValue
{
public:
    void SaveToXML(TkrXmlWriter &writer) const override;

    const QString &Name() const { return FName; }
    void SetName(const QString &v) { SetField(FName, v); }
    const QString &Value() const { return FValue; }
    // Stores a different value and hands it to every user (see HandOnValue).
    void SetValue(const QString &v);

    QString SharedValue() const override { return FValue; }

protected:
    // AOwner must be the model root; Element names the object in the file.
    TkrSharedDefinition(TkrModelObject *AOwner, qint64 AID, TkrObjectKind AKind, const char16_t *Element);
    // A registered, whole user takes the new value v of this object.
    virtual void HandOnValue(TkrModelObject *User, const QString &v) = 0;
    // Reads the name and value written by SaveToXML into a new T.
    template <class T> static T *LoadNameValue(TkrModelInstance *AOwner, const TkrXmlElement &Node);

private:
    const char16_t *FElement;
    QString FName;
    QString FValue;
};

class TkrDefault : public TkrSharedDefinition
{
public:
    // AOwner must be the model root.
    TkrDefault(TkrModelObject *AOwner, qint64 AID);

    static TkrDefault *LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node);

protected:
    // Each user keeps this default; attributes take the value through their setter.
    void HandOnValue(TkrModelObject *User, const QString &v) override;
};

class TkrRule : public TkrSharedDefinition
{
public:
    // AOwner must be the model root.
    TkrRule(TkrModelObject *AOwner, qint64 AID);

    static TkrRule *LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node);

protected:
    // A new value overwrites the rule text of every user; the users keep the rule.
    void HandOnValue(TkrModelObject *User, const QString &v) override;
};

class TkrCodeDefine : public TkrModelObject, public TkrCodeSetValues
{
public:
    // AOwner must be the model root.
    TkrCodeDefine(TkrModelObject *AOwner, qint64 AID);

    static TkrCodeDefine *LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node);
    void SaveToXML(TkrXmlWriter &writer) const override;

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
        return UniqueListName<T>(this->FItems, AObject, AName, StartNumber,
                                 [](const T *p) { return p->Name(); });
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
        AppendSortedNames<T>(this->FItems, S, [](const T *p) { return p->Name(); });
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
