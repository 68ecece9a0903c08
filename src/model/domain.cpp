#include "model/domain.h"
#include "model/typetable.h"

#include <QXmlStreamWriter>

#include "common/krenv.h"
#include "common/krutils.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"

using namespace Qt::StringLiterals;

namespace {

TkrModelObject *RequireRoot(TkrModelObject *AOwner)
{
    // Checked before the base registers anything with the owner.
    if (AOwner == nullptr || AOwner->Kind() != okModel)
        RaiseInternalError();
    return AOwner;
}

// A target that is being destroyed has already taken us off its list.
void Unregister(TkrModelObject *target, TkrModelObject *self)
{
    if (target != nullptr && !target->Destroying())
        target->NotifyObject(self, noRemove);
}

void Register(TkrModelObject *target, TkrModelObject *self)
{
    if (target != nullptr)
        target->NotifyObject(self, noInsert);
}

// Points field at v and moves the registration, without marking the model.
void Relink(TkrModelObject *&field, TkrModelObject *v, TkrModelObject *self)
{
    if (field == v)
        return;
    TkrModelObject *old = field;
    field = v;
    Unregister(old, self);
    Register(v, self);
}

QString SharedValueOf(const TkrModelObject *o)
{
    const auto *s = dynamic_cast<const TkrSharedValue *>(o);
    return s ? s->SharedValue() : QString();
}

// True when the trimmed texts differ (the shared value and a typed one).
bool DiffersTrimmed(const TkrModelObject *shared, const QString &text)
{
    return TrimBlank(SharedValueOf(shared)) != TrimBlank(text);
}

// Links the root's shared default or rule with that ID when its value matches
// text after trimming; text then takes the exact value.
template <class T>
void LinkStoredShared(TkrModelInstance *root, qint64 id, TkrModelObject *&field, QString &text,
                      TkrModelObject *self)
{
    T *found = root ? root->FindID<T>(id) : nullptr;
    if (found && TrimBlank(found->Value()) == TrimBlank(text)) {
        text = found->Value();
        Relink(field, found, self);
    } else {
        Relink(field, nullptr, self);
    }
}

void WriteStr(QXmlStreamWriter &w, const QString &name, const QString &value)
{
    w.writeAttribute(name, value);
}

} // namespace

QString DomainStrLen(const TkrModelInstance *AModel, const QString &ADataType, int ALength, int AScale)
{
    QString r;
    if (ALength > 0) {
        const TkrLengthType scaleType = AModel ? AModel->TypeTable().FindScaleType(ADataType) : ltNone;
        if (AScale > 0 || scaleType == ltOptional || scaleType == ltMandatory)
            r = QString::number(ALength) + u',' + QString::number(AScale);
        else
            r = QString::number(ALength);
    }
    // These types carry their fractional-second digits, 0 included.
    const QString upper = FoldAZ(ADataType);
    if (upper == u"DATETIME2" || upper == u"DATETIMEOFFSET" || upper == u"TIME")
        r = QString::number(ALength);
    return r;
}

QString DomainStrType(const TkrModelInstance *AModel, const QString &ADataType, int ALength, int AScale)
{
    const QString len = DomainStrLen(AModel, ADataType, ALength, AScale);
    return len.isEmpty() ? ADataType : ADataType + u'(' + len + u')';
}

// --- TkrDomain ---

TkrDomain::TkrDomain(TkrModelObject *AOwner, qint64 AID)
    : TkrModelObject(RequireRoot(AOwner), AID, okDomain)
{
}

TkrDomain::~TkrDomain()
{
    // Through the hand-on, attributes that shared these lose them too.
    SetDefaultObject(nullptr);
    SetRuleObject(nullptr);
    SetCodeDefineObject(nullptr);
    SetDomainGroupObject(nullptr);
    BeginDestroy();
}

template <class F> void TkrDomain::ForEachAttribute(F f)
{
    FNotifyList.ForEachBackward([&](TkrModelObject *p) {
        if (p->Kind() != okAttribute)
            return;
        if (auto *a = dynamic_cast<TkrAttribute *>(p))
            f(a);
    });
}

void TkrDomain::NotifyObject(TkrModelObject *AObject, std::uint8_t Operation)
{
    if (AObject != nullptr && Operation == noRemove) {
        if (AObject == FDefault)
            SetDefaultObject(nullptr);
        if (AObject == FRule)
            SetRuleObject(nullptr);
        if (AObject == FCodeDefine)
            SetCodeDefineObject(nullptr);
        if (AObject == FDomainGroup)
            SetDomainGroupObject(nullptr);
    }
    TkrModelObject::NotifyObject(AObject, Operation);
}

QString TkrDomain::GetStrLen() const
{
    return DomainStrLen(FModel, FDataType, FDataLength, FDataScale);
}

QString TkrDomain::GetStrType() const
{
    return DomainStrType(FModel, FDataType, FDataLength, FDataScale);
}

void TkrDomain::SetName(const QString &v)
{
    if (FName == v)
        return;
    const QString old = FName;
    ForEachAttribute([&](TkrAttribute *a) {
        if (a->Name().isEmpty() || a->Name() == old)
            a->SetName(a->Entity()->Attributes().GetUniqueName(a, v, 0));
    });
    FName = v;
    MarkModified();
}

void TkrDomain::SetColumnName(const QString &v)
{
    if (FColumnName == v)
        return;
    const QString old = FColumnName;
    ForEachAttribute([&](TkrAttribute *a) {
        if (a->ColumnName().isEmpty() || a->ColumnName() == old)
            a->SetColumnName(a->Entity()->Attributes().GetUniqueName(a, v, 0));
    });
    FColumnName = v;
    MarkModified();
}

void TkrDomain::SetDataType(const QString &v)
{
    if (FDataType == v)
        return;
    ForEachAttribute([&](TkrAttribute *a) {
        if (a->FDataType.isEmpty() || a->FDataType == FDataType)
            a->FDataType = v;
    });
    FDataType = v;
    MarkModified();
}

void TkrDomain::SetDataLength(int v)
{
    if (FDataLength == v)
        return;
    ForEachAttribute([&](TkrAttribute *a) {
        if (a->FDataLength == 0 || a->FDataLength == FDataLength)
            a->FDataLength = v;
    });
    FDataLength = v;
    MarkModified();
}

void TkrDomain::SetDataScale(int v)
{
    if (FDataScale == v)
        return;
    ForEachAttribute([&](TkrAttribute *a) {
        if (a->FDataScale == 0 || a->FDataScale == FDataScale)
            a->FDataScale = v;
    });
    FDataScale = v;
    MarkModified();
}

void TkrDomain::SetNotNull(bool v)
{
    if (FNotNull == v)
        return;
    ForEachAttribute([&](TkrAttribute *a) {
        if (!a->FIsPrimaryKey && a->FNotNull == FNotNull)
            a->FNotNull = v;
    });
    FNotNull = v;
    MarkModified();
}

void TkrDomain::SetDefinition(const QString &v)
{
    if (FDefinition == v)
        return;
    ForEachAttribute([&](TkrAttribute *a) {
        if (a->FDefinition.isEmpty() || a->FDefinition == FDefinition)
            a->FDefinition = v;
    });
    FDefinition = v;
    MarkModified();
}

void TkrDomain::SetGroupID(qint64 v)
{
    if (FGroupID == v)
        return;
    ForEachAttribute([&](TkrAttribute *a) {
        if (a->FGroupID == 0 || a->FGroupID == FGroupID)
            a->FGroupID = v;
    });
    FGroupID = v;
    MarkModified();
}

void TkrDomain::SetDefaultValue(const QString &v)
{
    if (FDefaultValue == v)
        return;
    if (FDefault != nullptr && DiffersTrimmed(FDefault, v))
        SetDefaultObject(nullptr);
    ForEachAttribute([&](TkrAttribute *a) {
        if (a->DefaultValue().isEmpty() || a->DefaultValue() == FDefaultValue)
            a->SetDefaultValue(v);
    });
    FDefaultValue = v;
    MarkModified();
}

void TkrDomain::SetRuleValue(const QString &v)
{
    if (FRuleValue == v)
        return;
    if (FRule != nullptr && DiffersTrimmed(FRule, v))
        SetRuleObject(nullptr);
    ForEachAttribute([&](TkrAttribute *a) {
        if (a->RuleValue().isEmpty() || a->RuleValue() == FRuleValue)
            a->SetRuleValue(v);
    });
    FRuleValue = v;
    MarkModified();
}

void TkrDomain::SetDefaultObject(TkrModelObject *v)
{
    if (v != FDefault && FDefaultID != 0) {
        TkrModelObject *old = FDefault;
        Unregister(old, this);
        if (v != nullptr) {
            FDefaultValue = SharedValueOf(v);
            Register(v, this);
        }
        ForEachAttribute([&](TkrAttribute *a) {
            if (a->DefaultObject() == nullptr || a->DefaultObject() == old)
                a->SetDefaultObject(v);
        });
        FDefault = v;
        if (v == nullptr)
            FDefaultID = 0;
        MarkModified();
    } else if (v == nullptr && FDefaultID == 0 && FDefault != nullptr) {
        // Switched off: only the link goes, the attributes keep theirs.
        Unregister(FDefault, this);
        FDefault = nullptr;
        MarkModified();
    }
}

void TkrDomain::SetRuleObject(TkrModelObject *v)
{
    if (v != FRule && FRuleID != 0) {
        TkrModelObject *old = FRule;
        Unregister(old, this);
        if (v != nullptr) {
            FRuleValue = SharedValueOf(v);
            Register(v, this);
        }
        ForEachAttribute([&](TkrAttribute *a) {
            if (a->RuleObject() == nullptr || a->RuleObject() == old)
                a->SetRuleObject(v);
        });
        // Unlike the default, the switch stays on.
        FRule = v;
        MarkModified();
    } else if (v == nullptr && FRuleID == 0 && FRule != nullptr) {
        Unregister(FRule, this);
        FRule = nullptr;
        MarkModified();
    }
}

void TkrDomain::SetCodeDefineObject(TkrModelObject *v)
{
    if (v == FCodeDefine)
        return;
    TkrModelObject *old = FCodeDefine;
    Unregister(old, this);
    Register(v, this);
    ForEachAttribute([&](TkrAttribute *a) {
        if (a->CodeDefineObject() == nullptr || a->CodeDefineObject() == old)
            a->SetCodeDefineObject(v);
    });
    FCodeDefine = v;
    MarkModified();
}

TkrDomainGroup *TkrDomain::DomainGroup() const
{
    return static_cast<TkrDomainGroup *>(FDomainGroup);
}

void TkrDomain::SetDomainGroup(TkrDomainGroup *v)
{
    SetDomainGroupObject(v);
}

void TkrDomain::SetDomainGroupObject(TkrModelObject *v)
{
    if (v == FDomainGroup)
        return;
    // The group's settings are not copied, and GroupID waits for the next write.
    Relink(FDomainGroup, v, this);
    MarkModified();
}

void TkrDomain::SaveToXML(QXmlStreamWriter &w) const
{
    FDefaultID = FDefault ? FDefault->ID() : 0;
    FRuleID = FRule ? FRule->ID() : 0;
    FCodeDefineID = FCodeDefine ? FCodeDefine->ID() : 0;
    FGroupID = FDomainGroup ? FDomainGroup->ID() : 0;

    XmlBeginObject(w, u"DOMAIN"_s, ID());
    WriteStr(w, u"L-NAME"_s, FName);
    WriteStr(w, u"P-NAME"_s, FColumnName);
    WriteStr(w, u"DATATYPE"_s, FDataType);
    XmlWriteInt(w, u"LENGTH"_s, FDataLength);
    XmlWriteInt(w, u"SCALE"_s, FDataScale);
    XmlWriteBool(w, u"NULL"_s, FNotNull);
    XmlWriteInt(w, u"DEFID"_s, FDefaultID);
    WriteStr(w, u"DEF"_s, FDefaultValue);
    XmlWriteInt(w, u"RULEID"_s, FRuleID);
    XmlWriteInt(w, u"CODEDEFINEID"_s, FCodeDefineID);
    WriteStr(w, u"RULE"_s, FRuleValue);
    WriteStr(w, u"COMMENT"_s, FDefinition);
    XmlWriteInt(w, u"GROUP"_s, FGroupID);
    w.writeEndElement();
}

TkrDomain *TkrDomain::LoadFromXML(TkrModelInstance *AOwner, const QDomElement &Node)
{
    auto *d = new TkrDomain(AOwner, XmlReadObjectID(Node, 1));
    d->FName = XmlReadStr(Node, u"L-NAME"_s);
    d->FColumnName = XmlReadStr(Node, u"P-NAME"_s);
    d->FDataType = XmlReadStr(Node, u"DATATYPE"_s);
    d->FDataLength = XmlReadInt(Node, u"LENGTH"_s);
    d->FDataScale = XmlReadInt(Node, u"SCALE"_s);
    d->FNotNull = XmlReadBool(Node, u"NULL"_s);
    d->FDefaultID = XmlReadInt64(Node, u"DEFID"_s);
    d->FDefaultValue = XmlReadStr(Node, u"DEF"_s);
    d->FRuleID = XmlReadInt64(Node, u"RULEID"_s);
    d->FCodeDefineID = XmlReadInt64(Node, u"CODEDEFINEID"_s);
    d->FRuleValue = XmlReadStr(Node, u"RULE"_s);
    d->FDefinition = XmlReadStr(Node, u"COMMENT"_s);
    if (gDocVersion == 1.0) {
        // The first format named the group; groups named alike share one.
        const QString groupName = XmlReadStr(Node, u"GROUP"_s);
        if (!groupName.isEmpty()) {
            TkrDomainGroup *g = AOwner->DomainGroups().FindLName(groupName, false);
            if (g == nullptr) {
                g = new TkrDomainGroup(AOwner, AOwner->MaxID());
                g->SetName(groupName);
            }
            d->FGroupID = g->ID();
        }
    } else {
        d->FGroupID = XmlReadInt64(Node, u"GROUP"_s);
    }
    return d;
}

void TkrDomain::SetPointer(bool Recurse)
{
    TkrModelInstance *root = FModel;
    LinkStoredShared<TkrDefault>(root, FDefaultID, FDefault, FDefaultValue, this);
    LinkStoredShared<TkrRule>(root, FRuleID, FRule, FRuleValue, this);
    Relink(FCodeDefine, root ? root->FindID<TkrCodeDefine>(FCodeDefineID) : nullptr, this);
    Relink(FDomainGroup, root ? root->FindID<TkrDomainGroup>(FGroupID) : nullptr, this);
    TkrModelObject::SetPointer(Recurse);
}

// --- TkrDomainGroup ---

TkrDomainGroup::TkrDomainGroup(TkrModelObject *AOwner, qint64 AID)
    : TkrModelObject(RequireRoot(AOwner), AID, okDomainGroup)
{
}

TkrDomainGroup::~TkrDomainGroup()
{
    // Domains sharing these lose them, and through them their attributes.
    SetDefaultObject(nullptr);
    SetRuleObject(nullptr);
    SetCodeDefineObject(nullptr);
    BeginDestroy();
}

template <class F> void TkrDomainGroup::ForEachDomain(F f)
{
    FNotifyList.ForEachBackward([&](TkrModelObject *p) {
        if (p->Kind() != okDomain)
            return;
        if (auto *d = dynamic_cast<TkrDomain *>(p))
            f(d);
    });
}

void TkrDomainGroup::NotifyObject(TkrModelObject *AObject, std::uint8_t Operation)
{
    if (AObject != nullptr && Operation == noRemove) {
        if (AObject == FDefault)
            SetDefaultObject(nullptr);
        if (AObject == FRule)
            SetRuleObject(nullptr);
        if (AObject == FCodeDefine)
            SetCodeDefineObject(nullptr);
    }
    TkrModelObject::NotifyObject(AObject, Operation);
}

QString TkrDomainGroup::GetStrLen() const
{
    return DomainStrLen(FModel, FDataType, FDataLength, FDataScale);
}

QString TkrDomainGroup::GetStrType() const
{
    return DomainStrType(FModel, FDataType, FDataLength, FDataScale);
}

// The group's field writes reach the domains only, not their attributes.
void TkrDomainGroup::SetDataType(const QString &v)
{
    if (FDataType == v)
        return;
    if (!v.isEmpty()) {
        ForEachDomain([&](TkrDomain *d) {
            if (d->FDataType.isEmpty() || d->FDataType == FDataType)
                d->FDataType = v;
        });
    }
    FDataType = v;
    MarkModified();
}

void TkrDomainGroup::SetDataLength(int v)
{
    if (FDataLength == v)
        return;
    ForEachDomain([&](TkrDomain *d) {
        if (d->FDataLength == 0 || d->FDataLength == FDataLength)
            d->FDataLength = v;
    });
    FDataLength = v;
    MarkModified();
}

void TkrDomainGroup::SetDataScale(int v)
{
    if (FDataScale == v)
        return;
    ForEachDomain([&](TkrDomain *d) {
        if (d->FDataScale == 0 || d->FDataScale == FDataScale)
            d->FDataScale = v;
    });
    FDataScale = v;
    MarkModified();
}

void TkrDomainGroup::SetNotNull(bool v)
{
    if (FNotNull == v)
        return;
    ForEachDomain([&](TkrDomain *d) {
        if (d->FNotNull == FNotNull)
            d->FNotNull = v;
    });
    FNotNull = v;
    MarkModified();
}

void TkrDomainGroup::SetDefinition(const QString &v)
{
    if (FDefinition == v)
        return;
    ForEachDomain([&](TkrDomain *d) {
        if (d->FDefinition.isEmpty() || d->FDefinition == FDefinition)
            d->FDefinition = v;
    });
    FDefinition = v;
    MarkModified();
}

void TkrDomainGroup::SetDefaultValue(const QString &v)
{
    if (FDefaultValue == v)
        return;
    if (FDefault != nullptr && DiffersTrimmed(FDefault, v))
        SetDefaultObject(nullptr);
    ForEachDomain([&](TkrDomain *d) {
        if (d->FDefaultValue.isEmpty() || d->FDefaultValue == FDefaultValue)
            d->SetDefaultValue(v);
    });
    FDefaultValue = v;
    MarkModified();
}

void TkrDomainGroup::SetRuleValue(const QString &v)
{
    if (FRuleValue == v)
        return;
    if (FRule != nullptr && DiffersTrimmed(FRule, v))
        SetRuleObject(nullptr);
    ForEachDomain([&](TkrDomain *d) {
        if (d->FRuleValue.isEmpty() || d->FRuleValue == FRuleValue)
            d->SetRuleValue(v);
    });
    FRuleValue = v;
    MarkModified();
}

void TkrDomainGroup::SetDefaultObject(TkrModelObject *v)
{
    if (v == FDefault)
        return;
    TkrModelObject *old = FDefault;
    Unregister(old, this);
    if (v != nullptr) {
        FDefaultValue = SharedValueOf(v);
        Register(v, this);
    }
    // A domain whose DefaultID is 0 takes no new default.
    ForEachDomain([&](TkrDomain *d) {
        if (d->FDefault == nullptr || d->FDefault == old)
            d->SetDefaultObject(v);
    });
    FDefault = v;
    if (v == nullptr)
        FDefaultID = 0;
    MarkModified();
}

void TkrDomainGroup::SetRuleObject(TkrModelObject *v)
{
    if (v == FRule)
        return;
    TkrModelObject *old = FRule;
    Unregister(old, this);
    if (v != nullptr) {
        FRuleValue = SharedValueOf(v);
        Register(v, this);
    }
    ForEachDomain([&](TkrDomain *d) {
        if (d->FRule == nullptr || d->FRule == old)
            d->SetRuleObject(v);
    });
    FRule = v;
    MarkModified();
}

void TkrDomainGroup::SetCodeDefineObject(TkrModelObject *v)
{
    if (v == FCodeDefine)
        return;
    TkrModelObject *old = FCodeDefine;
    Unregister(old, this);
    Register(v, this);
    ForEachDomain([&](TkrDomain *d) {
        if (d->FCodeDefine == nullptr || d->FCodeDefine == old)
            d->SetCodeDefineObject(v);
    });
    FCodeDefine = v;
    MarkModified();
}

void TkrDomainGroup::SaveToXML(QXmlStreamWriter &w) const
{
    FDefaultID = FDefault ? FDefault->ID() : 0;
    FRuleID = FRule ? FRule->ID() : 0;
    FCodeDefineID = FCodeDefine ? FCodeDefine->ID() : 0;

    XmlBeginObject(w, u"GROUP"_s, ID());
    WriteStr(w, u"NAME"_s, FName);
    WriteStr(w, u"L-NAME"_s, FDomainName);
    WriteStr(w, u"P-NAME"_s, FColumnName);
    WriteStr(w, u"DATATYPE"_s, FDataType);
    XmlWriteInt(w, u"LENGTH"_s, FDataLength);
    XmlWriteInt(w, u"SCALE"_s, FDataScale);
    XmlWriteBool(w, u"NULL"_s, FNotNull);
    XmlWriteInt(w, u"DEFID"_s, FDefaultID);
    WriteStr(w, u"DEF"_s, FDefaultValue);
    XmlWriteInt(w, u"RULEID"_s, FRuleID);
    WriteStr(w, u"RULE"_s, FRuleValue);
    XmlWriteInt(w, u"CODEDEFINEID"_s, FCodeDefineID);
    WriteStr(w, u"COMMENT"_s, FDefinition);
    w.writeEndElement();
}

TkrDomainGroup *TkrDomainGroup::LoadFromXML(TkrModelInstance *AOwner, const QDomElement &Node)
{
    auto *g = new TkrDomainGroup(AOwner, XmlReadObjectID(Node, 1));
    g->FName = XmlReadStr(Node, u"NAME"_s);
    g->FDomainName = XmlReadStr(Node, u"L-NAME"_s);
    g->FColumnName = XmlReadStr(Node, u"P-NAME"_s);
    g->FDataType = XmlReadStr(Node, u"DATATYPE"_s);
    g->FDataLength = XmlReadInt(Node, u"LENGTH"_s);
    g->FDataScale = XmlReadInt(Node, u"SCALE"_s);
    g->FNotNull = XmlReadBool(Node, u"NULL"_s);
    g->FDefaultID = XmlReadInt64(Node, u"DEFID"_s);
    g->FDefaultValue = XmlReadStr(Node, u"DEF"_s);
    g->FRuleID = XmlReadInt64(Node, u"RULEID"_s);
    g->FRuleValue = XmlReadStr(Node, u"RULE"_s);
    g->FCodeDefineID = XmlReadInt64(Node, u"CODEDEFINEID"_s);
    g->FDefinition = XmlReadStr(Node, u"COMMENT"_s);
    return g;
}

void TkrDomainGroup::SetPointer(bool Recurse)
{
    TkrModelInstance *root = FModel;
    LinkStoredShared<TkrDefault>(root, FDefaultID, FDefault, FDefaultValue, this);
    LinkStoredShared<TkrRule>(root, FRuleID, FRule, FRuleValue, this);
    Relink(FCodeDefine, root ? root->FindID<TkrCodeDefine>(FCodeDefineID) : nullptr, this);
    TkrModelObject::SetPointer(Recurse);
}

// --- Lists ---

QString TkrDomainList::GetUniqueName(const TkrDomain *ADomain, const QString &AName, int StartNumber) const
{
    return UniqueListName(FItems, ADomain, AName, StartNumber, [](const TkrModelObject *o, QStringList &out) {
        const auto *d = static_cast<const TkrDomain *>(o);
        out << d->Name() << d->ColumnName();
    });
}

TkrDomain *TkrDomainList::SearchSameDomain(const QString &AName, const QString &AColumnName,
                                           const QString &ADataType, int ADataLength, int ADataScale) const
{
    for (TkrDomain *d : *this) {
        if ((d->Name() == AName || d->ColumnName() == AColumnName) && d->DataType() == ADataType &&
            d->DataLength() == ADataLength && d->DataScale() == ADataScale)
            return d;
    }
    return nullptr;
}

void TkrDomainList::AddToStringsL(TkrNamedObjectList &S) const
{
    TkrNamedObjectList items;
    items.reserve(Count());
    for (TkrDomain *d : *this)
        items.append({d->Name(), d});
    AppendSortedNames(std::move(items), S);
}

void TkrDomainList::AddToStringsP(TkrNamedObjectList &S) const
{
    TkrNamedObjectList items;
    items.reserve(Count());
    for (TkrDomain *d : *this)
        items.append({d->ColumnName(), d});
    AppendSortedNames(std::move(items), S);
}

QString TkrDomainGroupList::GetUniqueName(const TkrDomainGroup *ADomain, const QString &AName,
                                          int StartNumber) const
{
    return UniqueListName(FItems, ADomain, AName, StartNumber, [](const TkrModelObject *o, QStringList &out) {
        const auto *g = static_cast<const TkrDomainGroup *>(o);
        out << g->Name() << g->ColumnName();
    });
}

void TkrDomainGroupList::AddToStrings(TkrNamedObjectList &S) const
{
    TkrNamedObjectList items;
    items.reserve(Count());
    for (TkrDomainGroup *g : *this)
        items.append({g->Name(), g});
    AppendSortedNames(std::move(items), S);
}
