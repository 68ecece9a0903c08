#pragma once
// Domains (templates for columns) and domain groups (templates for domains).
//
// A change of a domain is handed on to the attributes registered with it, and
// a change of a group to its domains, but only to those that still carry the
// old value: whoever overrode a setting keeps their own.

#include "common/xmlelement.h"
#include <QString>
#include <type_traits>

#include "model/attribute.h"
#include "model/definition.h"
#include "model/modelobject.h"
#include "model/sharedlink.h"

class TkrModelInstance;
class TkrDomainGroup;
class TkrXmlWriter;

// The length text of a domain or group: "L,S" or "L"; empty for a length of 0
// or less; the length alone for DATETIME2, DATETIMEOFFSET and TIME.
QString DomainStrLen(const TkrModelInstance *AModel, const QString &ADataType, int ALength, int AScale);
// ADataType, followed by the length text in parentheses when there is one.
QString DomainStrType(const TkrModelInstance *AModel, const QString &ADataType, int ALength, int AScale);

// What a domain and a domain group share: the column type and comment they
// propose and their links to the model's shared default, rule and code set.
// User is what registers with the object and takes its changes: a domain's
// attributes, a group's domains.
template <class User> class TkrDomainBase : public TkrModelObject, public TkrColumnSettings
{
public:
    QString GetStrLen() const;
    QString GetStrType() const;

    const QString &DataType() const { return FDataType; }
    int DataLength() const { return FDataLength; }
    void SetDataLength(int v);
    int DataScale() const { return FDataScale; }
    void SetDataScale(int v);
    bool NotNull() const { return FNotNull; }
    const QString &Definition() const { return FDefinition; }
    void SetDefinition(const QString &v);
    const QString &DefaultValue() const { return FDefaultValue; }
    void SetDefaultValue(const QString &v);
    const QString &RuleValue() const { return FRuleValue; }
    void SetRuleValue(const QString &v);

    TkrDefault *Default() const { return static_cast<TkrDefault *>(FDefault); }
    void SetDefault(TkrDefault *v) { SetDefaultObject(v); }
    TkrRule *Rule() const { return static_cast<TkrRule *>(FRule); }
    void SetRule(TkrRule *v) { SetRuleObject(v); }
    TkrCodeDefine *CodeDefine() const { return static_cast<TkrCodeDefine *>(FCodeDefine); }
    void SetCodeDefine(TkrCodeDefine *v) { SetCodeDefineObject(v); }

    // Plain field writes. A domain's default links only while DefaultID is
    // not 0; clearing it through the hand-on also resets DefaultID. RuleID is
    // the same switch for the rule, but is not reset when the rule is cleared.
    qint64 DefaultID() const { return FDefaultID; }
    void SetDefaultID(qint64 v) { FDefaultID = v; }
    qint64 RuleID() const { return FRuleID; }
    void SetRuleID(qint64 v) { FRuleID = v; }
    qint64 CodeDefineID() const { return FCodeDefineID; }

    // The references as model objects (compare them; they may be on their way out).
    TkrModelObject *DefaultObject() const { return FDefault; }
    TkrModelObject *RuleObject() const { return FRule; }
    TkrModelObject *CodeDefineObject() const { return FCodeDefine; }

protected:
    // AOwner must be the model root. With switched, the default and the rule
    // link only while DefaultID and RuleID are not 0 (a domain's); without,
    // always (a group's).
    TkrDomainBase(TkrModelObject *AOwner, qint64 AID, TkrObjectKind AKind, TkrObjectKind AUserKind,
                  bool switched);

    void SetDefaultObject(TkrModelObject *v);
    void SetRuleObject(TkrModelObject *v);
    void SetCodeDefineObject(TkrModelObject *v);
    // From the destructor: the users that share the links lose them too.
    void DropLinks();
    // AObject is leaving the model: a link to it goes.
    void DropLinkTo(TkrModelObject *AObject);
    // The links to the objects the stored IDs name (after a read).
    void LinkStoredIDs();
    // Calls f for every user registered with this object, last first.
    template <class F> void ForEachUser(F f);
    // Stores a different v in own and hands it on to field of the users that
    // still carry the old value or none; marks the model.
    template <class V> void HandOnToUsers(V &own, const V &v, std::type_identity_t<V> User::*field);

private:
    // A group hands on to the fields and setters of its domains' base.
    template <class> friend class TkrDomainBase;
    friend class TkrColumnSettings;
    friend class TkrDefault;
    friend class TkrRule;

    TkrObjectKind FUserKind;
    bool FSwitched;
};

class TkrDomain : public TkrDomainBase<TkrAttribute>, public TkrDomainValues
{
public:
    // AOwner must be the model root.
    TkrDomain(TkrModelObject *AOwner, qint64 AID);
    ~TkrDomain() override;

    // One "DOMAIN" element; the object gets the stored ID.
    static TkrDomain *LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node);
    void SaveToXML(TkrXmlWriter &writer) const override;
    // Links the stored default, rule, code set and group; hands nothing on.
    void SetPointer(bool Recurse) override;
    void NotifyObject(TkrModelObject *AObject, std::uint8_t Operation) override;

    const QString &Name() const { return FName; }
    void SetName(const QString &v);
    const QString &ColumnName() const { return FColumnName; }
    void SetColumnName(const QString &v);
    void SetDataType(const QString &v);
    void SetNotNull(bool v);

    TkrDomainGroup *DomainGroup() const;
    void SetDomainGroup(TkrDomainGroup *v);

    qint64 GroupID() const { return FGroupID; }
    // Handed on to the attributes whose group ID is 0 or the old one.
    void SetGroupID(qint64 v);

    TkrModelObject *DomainGroupObject() const { return FDomainGroup; }

    // What an attribute takes over when it follows this domain.
    QString DomainLName() const override { return FName; }
    QString DomainPName() const override { return FColumnName; }
    QString DomainDataType() const override { return FDataType; }
    int DomainLength() const override { return FDataLength; }
    int DomainScale() const override { return FDataScale; }
    bool DomainNotNull() const override { return FNotNull; }
    TkrModelObject *DomainDefaultObject() const override { return FDefault; }
    QString DomainDefaultValue() const override { return FDefaultValue; }
    TkrModelObject *DomainRuleObject() const override { return FRule; }
    QString DomainRuleValue() const override { return FRuleValue; }
    TkrModelObject *DomainCodeDefineObject() const override { return FCodeDefine; }
    QString DomainDefinition() const override { return FDefinition; }

private:
    friend class TkrDomainGroup;

    void SetDomainGroupObject(TkrModelObject *v);

    QString FName;
    QString FColumnName;
    TkrModelObject *FDomainGroup = nullptr; // registered with; a TkrDomainGroup
    // Refreshed from the reference by every write of the element.
    mutable qint64 FGroupID = 0;
};

class TkrDomainGroup : public TkrDomainBase<TkrDomain>
{
public:
    // AOwner must be the model root.
    TkrDomainGroup(TkrModelObject *AOwner, qint64 AID);
    ~TkrDomainGroup() override;

    // One "GROUP" element; the object gets the stored ID.
    static TkrDomainGroup *LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node);
    void SaveToXML(TkrXmlWriter &writer) const override;
    void SetPointer(bool Recurse) override;
    void NotifyObject(TkrModelObject *AObject, std::uint8_t Operation) override;

    const QString &Name() const { return FName; }
    void SetName(const QString &v) { SetField(FName, v); }
    const QString &DomainName() const { return FDomainName; }
    void SetDomainName(const QString &v) { SetField(FDomainName, v); }
    const QString &ColumnName() const { return FColumnName; }
    void SetColumnName(const QString &v) { SetField(FColumnName, v); }
    // The ID the group had in a domain definition file; not stored in the model file.
    qint64 GroupID() const { return FGroupID; }
    void SetGroupID(qint64 v) { SetField(FGroupID, v); }

    // The group's field writes reach the domains only, not their attributes.
    void SetDataType(const QString &v);
    void SetNotNull(bool v);

private:
    QString FName;
    QString FDomainName;
    QString FColumnName;
    qint64 FGroupID = 0;
};

extern template class TkrDomainBase<TkrAttribute>;
extern template class TkrDomainBase<TkrDomain>;

// A domain's physical name is its column name.
template <> struct TkrListNames<TkrDomain> : TkrColumnListNames<TkrDomain>
{
};
// A group is found by its own name; its proposed domain name is not compared.
template <> struct TkrListNames<TkrDomainGroup> : TkrColumnListNames<TkrDomainGroup>
{
};

class TkrDomainList : public TkrTypedList<TkrDomain>
{
public:
    // A name no domain other than ADomain has as logical or physical name (a-z folded).
    QString GetUniqueName(const TkrDomain *ADomain, const QString &AName, int StartNumber) const;
    // The first domain named AName (logical) or AColumnName (physical) with
    // exactly this type, length and scale; all texts compared exactly.
    TkrDomain *SearchSameDomain(const QString &AName, const QString &AColumnName, const QString &ADataType,
                                int ADataLength, int ADataScale) const;
    void AddToStringsL(TkrNamedObjectList &S) const;
    void AddToStringsP(TkrNamedObjectList &S) const;
};

class TkrDomainGroupList : public TkrTypedList<TkrDomainGroup>
{
public:
    // A name no group other than ADomain has as name or physical name (a-z folded).
    QString GetUniqueName(const TkrDomainGroup *ADomain, const QString &AName, int StartNumber) const;
    TkrDomainGroup *FindGName(const QString &AName, bool ignoreCase) const
    {
        return FindLName(AName, ignoreCase);
    }
    void AddToStrings(TkrNamedObjectList &S) const;
};
