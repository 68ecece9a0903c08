#pragma once
// An entity's column, the list of columns and the foreign-key items that tie a
// column to the parent key columns it inherits.

#include "common/xmlelement.h"
#include <QList>
#include <QString>
#include <QStringList>

#include "common/krtypes.h"
#include "model/inmemory.h"
#include "model/modelobject.h"
#include "model/sharedlink.h"

class TkrEntityInstance;
class TkrDomain;
class TkrDefault;
class TkrRule;
class TkrCodeDefine;
class TkrRelationInstance;

// What an attribute reads of the shared definitions it refers to. The
// definition classes implement these; the attribute reaches them through a
// cross-cast of a fully built object, never a downcast.
class TkrSharedValue
{
public:
    virtual ~TkrSharedValue() = default;
    // The value of a shared default or rule.
    virtual QString SharedValue() const = 0;
};

class TkrCodeSetValues
{
public:
    virtual ~TkrCodeSetValues() = default;
    // The codes are written as a check constraint of the column.
    virtual bool CodeSeiyaku() const = 0;
    virtual QStringList CodeValues() const = 0;
};

class TkrDomainValues
{
public:
    virtual ~TkrDomainValues() = default;
    virtual QString DomainLName() const = 0;
    virtual QString DomainPName() const = 0;
    virtual QString DomainDataType() const = 0;
    virtual int DomainLength() const = 0;
    virtual int DomainScale() const = 0;
    virtual bool DomainNotNull() const = 0;
    virtual TkrModelObject *DomainDefaultObject() const = 0;
    virtual QString DomainDefaultValue() const = 0;
    virtual TkrModelObject *DomainRuleObject() const = 0;
    virtual QString DomainRuleValue() const = 0;
    virtual TkrModelObject *DomainCodeDefineObject() const = 0;
    virtual QString DomainDefinition() const = 0;
};


// One foreign-key item: through which relationship and from which parent key
// column an attribute is inherited.
class TkrAttribute;

// The relationship is kept as a model object so that this header needs only
// its declaration; Relation<>() gives the typed pointer where it is complete.
struct TFKItem
{
    TkrModelObject *FRelation = nullptr; // a TkrRelationInstance; not owned
    TkrAttribute *FAttr = nullptr;       // the parent key column; not owned
    qint64 FRelationID = 0;
    qint64 FAttrID = 0;
};

class TkrFKList
{
public:
    qsizetype Count() const { return FItems.size(); }
    qsizetype Add(TkrModelObject *ARel, TkrAttribute *Attr, qint64 RelID, qint64 AID);
    void Insert(qsizetype Index, TkrModelObject *ARel, TkrAttribute *Attr, qint64 RelID, qint64 AID);
    void Delete(qsizetype Index);
    void Clear() { FItems.clear(); }
    // The parent column of the first item of ARel; none when there is none.
    TkrAttribute *IndexOf(const TkrModelObject *ARel) const;

    TkrModelObject *GetRelation(qsizetype Index) const { return At(Index).FRelation; }
    template <class R = TkrRelationInstance> R *Relation(qsizetype Index) const
    {
        return static_cast<R *>(At(Index).FRelation);
    }
    void SetRelation(qsizetype Index, TkrModelObject *Value) { At(Index).FRelation = Value; }
    TkrAttribute *GetAttr(qsizetype Index) const { return At(Index).FAttr; }
    void SetAttr(qsizetype Index, TkrAttribute *Value) { At(Index).FAttr = Value; }
    qint64 GetRelationID(qsizetype Index) const { return At(Index).FRelationID; }
    void SetRelationID(qsizetype Index, qint64 Value) { At(Index).FRelationID = Value; }
    qint64 GetAttrID(qsizetype Index) const { return At(Index).FAttrID; }
    void SetAttrID(qsizetype Index, qint64 Value) { At(Index).FAttrID = Value; }

private:
    const TFKItem &At(qsizetype Index) const;
    TFKItem &At(qsizetype Index);

    QList<TFKItem> FItems;
};

class TkrAttribute : public TkrModelObject, public TkrColumnSettings
{
public:
    // AOwner must be an entity.
    TkrAttribute(TkrModelObject *AOwner, qint64 AID);
    ~TkrAttribute() override;

    static TkrAttribute *LoadFromXML(TkrEntityInstance *AOwner, const TkrXmlElement &Node, int IDSign);
    void SaveToXML(TkrXmlWriter &writer) const override;
    void SetPointer(bool Recurse) override;
    void NotifyObject(TkrModelObject *AObject, std::uint8_t Operation) override;

    TkrEntityInstance *Entity() const { return FEntity; }

    const QString &Name() const { return FName; }
    void SetName(const QString &v) { SetField(FName, v); }
    const QString &ColumnName() const { return FColumnName; }
    void SetColumnName(const QString &v) { SetField(FColumnName, v); }
    const QString &DataType() const { return FDataType; }
    void SetDataType(const QString &v) { SetField(FDataType, v); }
    int DataLength() const { return FDataLength; }
    void SetDataLength(int v) { SetField(FDataLength, v); }
    int DataScale() const { return FDataScale; }
    void SetDataScale(int v) { SetField(FDataScale, v); }
    const QString &Definition() const { return FDefinition; }
    void SetDefinition(const QString &v) { SetField(FDefinition, v); }
    const QString &Collate() const { return FCollate; }
    void SetCollate(const QString &v) { SetField(FCollate, v); }
    TkrShowType ColumnType() const { return FColumnType; }
    void SetColumnType(TkrShowType v) { SetField(FColumnType, v); }
    int MigSetType() const { return FMigSetType; }
    void SetMigSetType(int v) { SetField(FMigSetType, v); }
    const QString &MigSetParam() const { return FMigSetParam; }
    void SetMigSetParam(const QString &v) { SetField(FMigSetParam, v); }
    const QString &RuleName() const { return FRuleName; }
    void SetRuleName(const QString &v) { FRuleName = XmlSafeText(v); }
    bool FKCreate() const { return FFKCreate; }
    void SetFKCreate(bool v) { FFKCreate = v; }
    qint64 GroupID() const { return FGroupID; }
    void SetGroupID(qint64 v) { FGroupID = v; }

    bool NotNull() const { return FNotNull; }
    // A primary-key column stays NOT NULL whatever is given.
    void SetNotNull(bool v);
    bool IsPrimaryKey() const { return FIsPrimaryKey; }
    // Rebuilds the entity's primary key.
    void SetIsPrimaryKey(bool v);
    // The entity's key columns changed from outside: the flag follows without
    // a modified mark; a new key column becomes NOT NULL, a former one takes
    // its domain's NOT NULL when it has a domain.
    void ApplyKeyMembership(bool member);
    const QString &DefaultValue() const { return FDefaultValue; }
    void SetDefaultValue(const QString &v);
    const QString &RuleValue() const { return FRuleValue; }
    void SetRuleValue(const QString &v);

    // The referenced definitions as model objects. The typed forms are
    // templates so that this header needs only the declarations of the
    // definition classes; they compile where the class is complete.
    TkrModelObject *DomainObject() const { return FDomain; }
    void SetDomainObject(TkrModelObject *v);
    TkrModelObject *DefaultObject() const { return FDefault; }
    void SetDefaultObject(TkrModelObject *v);
    TkrModelObject *RuleObject() const { return FRule; }
    void SetRuleObject(TkrModelObject *v);
    TkrModelObject *CodeDefineObject() const { return FCodeDefine; }
    void SetCodeDefineObject(TkrModelObject *v);
    template <class D = TkrDomain> D *Domain() const { return static_cast<D *>(FDomain); }
    template <class D = TkrDomain> void SetDomain(D *v) { SetDomainObject(v); }
    template <class D = TkrDefault> D *Default() const { return static_cast<D *>(FDefault); }
    template <class D = TkrDefault> void SetDefault(D *v) { SetDefaultObject(v); }
    template <class D = TkrRule> D *Rule() const { return static_cast<D *>(FRule); }
    template <class D = TkrRule> void SetRule(D *v) { SetRuleObject(v); }
    template <class D = TkrCodeDefine> D *CodeDefine() const { return static_cast<D *>(FCodeDefine); }
    template <class D = TkrCodeDefine> void SetCodeDefine(D *v) { SetCodeDefineObject(v); }

    qint64 DomainID() const { return FDomainID; }
    qint64 DefaultID() const { return FDefaultID; }
    qint64 RuleID() const { return FRuleID; }
    qint64 CodeDefineID() const { return FCodeDefineID; }

    TkrFKList &FKItems() { return FFKItems; }
    const TkrFKList &FKItems() const { return FFKItems; }
    TkrInMemoryCol &InMemory() { return FInMemory; }
    const TkrInMemoryCol &InMemory() const { return FInMemory; }

    // The length text and the type text for the model's target type.
    QString GetStrLen() const;
    QString GetStrType() const;

private:
    // The hand-on of a domain and the new value of a shared rule write some
    // fields directly: no modified mark, no further effect.
    template <class> friend class TkrDomainBase;
    friend class TkrDomain;
    friend class TkrRule;

    void SetRef(TkrModelObject *&field, TkrModelObject *v);
    // The setter of a text a shared default or rule may carry.
    void SetSharedText(QString &own, const QString &value, TkrModelObject *shared,
                       void (TkrAttribute::*setLink)(TkrModelObject *));
    void RebuildPrimaryKey();
    void LeaveIndexes();
    TkrDatabaseType DBType() const;

    TkrEntityInstance *FEntity; // not owned: the owner
    QString FName;
    QString FColumnName;
    TkrModelObject *FDomain = nullptr; // registered with; a TkrDomain
    QString FCollate;
    bool FIsPrimaryKey = false;
    bool FFKCreate = false;
    TkrFKList FFKItems; // owned
    TkrInMemoryCol FInMemory; // owned
    qint64 FGroupID = 0;
    mutable qint64 FDomainID = 0;
    TkrShowType FColumnType = stAll;
    QString FRuleName;
    int FMigSetType = 0;
    QString FMigSetParam;
};

// An attribute's physical name is its column name.
template <> struct TkrListNames<TkrAttribute> : TkrColumnListNames<TkrAttribute>
{
};

class TkrAttributeList : public TkrTypedList<TkrAttribute>
{
public:
    // AName, or AName followed by a number from StartNumber on (none for 0),
    // that no attribute other than Attr has as logical or physical name
    // (a-z folded).
    QString GetUniqueName(const TkrAttribute *Attr, const QString &AName, int StartNumber) const;
};

// MySQL types whose length is no part of the column type: an index takes
// that many leading characters or bytes of them.
bool IsMySQLPrefixType(const QString &t);
