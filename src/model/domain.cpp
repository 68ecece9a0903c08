#include "model/domain.h"
#include "model/typetable.h"

#include "common/xmlwriter.h"

#include "common/krenv.h"
#include "common/krutils.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"

using namespace Qt::StringLiterals;

namespace {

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

// The setter rule with a hand-on: a different v is stored in own after
// handOn(old) has passed it to the users that still carry the old value.
template <class V, class HandOn> bool StoreHandingOn(V &own, const V &v, HandOn handOn)
{
    if (own == v)
        return false;
    const V old = own;
    handOn(old);
    own = v;
    return true;
}

// A user's value that is unset (empty, 0, none) or still the old one.
template <class V> bool UnsetOrOld(const V &value, const V &old)
{
    return value == V() || value == old;
}

template <class V> void TakeIfUnsetOrOld(V &field, const V &old, const V &v)
{
    if (UnsetOrOld(field, old))
        field = v;
}

// The plain hand-on: a different v is stored in own, and every user that
// forEach visits takes it into its field while that is unset or still old.
template <class V, class User, class ForEach>
bool StoreHandingOnTo(V &own, const V &v, ForEach forEach, V User::*field)
{
    return StoreHandingOn(own, v, [&](const V &old) {
        forEach([&](User *u) { TakeIfUnsetOrOld(u->*field, old, v); });
    });
}

// The hand-on through the users' own setters: every user that forEach visits
// whose value (read by get) is unset or still old is given v through set.
template <class User, class V, class ForEach, class Get, class Set>
void HandOnThrough(ForEach forEach, const V &old, const V &v, Get get, Set set)
{
    forEach([&](User *u) {
        if (UnsetOrOld<V>((u->*get)(), old))
            (u->*set)(v);
    });
}

// The setter of a text a shared default or rule may carry: a different v is
// stored in own; a linked shared object whose value no longer matches is
// dropped through unlink, then the users still on the old text take v.
// While the shared object stays linked the text is its exact value, as the
// reader makes it: a text that differs from it only by blanks takes it.
template <class User, class ForEach, class Unlink>
bool StoreSharedText(QString &own, const QString &typed, TkrModelObject *const &shared, Unlink unlink,
                     ForEach forEach, const QString &(User::*get)() const, void (User::*set)(const QString &))
{
    const QString v = shared != nullptr && !DiffersTrimmed(shared, typed) ? SharedValueOf(shared) : typed;
    return StoreHandingOn(own, v, [&](const QString &old) {
        if (shared != nullptr && DiffersTrimmed(shared, v))
            unlink();
        HandOnThrough<User>(forEach, old, v, get, set);
    });
}

// Moves self's link in field to v with the registration, takes v's shared
// value into value when one is given, and lets handOn(old) pass v to the
// users still on the old object.
template <class HandOn>
void MoveLink(TkrModelObject *self, TkrModelObject *&field, TkrModelObject *v, QString *value, HandOn handOn)
{
    TkrModelObject *old = field;
    Unregister(old, self);
    if (v != nullptr) {
        if (value != nullptr)
            *value = SharedValueOf(v);
        Register(v, self);
    }
    handOn(old);
    field = v;
}

// Calls f for every object of kind and class T on a notify list, last first.
template <class T, class F> void ForEachOfKind(TkrNotifyList &list, TkrObjectKind kind, F f)
{
    list.ForEachBackward([&](TkrModelObject *p) {
        if (p->Kind() != kind)
            return;
        if (auto *t = dynamic_cast<T *>(p))
            f(t);
    });
}

void WriteStr(TkrXmlWriter &w, const QString &name, const QString &value)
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
    : TkrModelObject(RequireOwner(AOwner, okModel), AID, okDomain)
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
    ForEachOfKind<TkrAttribute>(FNotifyList, okAttribute, f);
}

template <class V> void TkrDomain::HandOnToAttributes(V &own, const V &v, V TkrAttribute::*field)
{
    if (StoreHandingOnTo(own, v, [this](auto f) { ForEachAttribute(f); }, field))
        MarkModified();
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

void TkrDomain::SetName(const QString &value)
{
    const QString v = XmlSafeText(value);
    // The attributes' names stay unique within their entity.
    if (StoreHandingOn(FName, v, [&](const QString &old) {
            ForEachAttribute([&](TkrAttribute *a) {
                if (UnsetOrOld(a->Name(), old))
                    a->SetName(a->Entity()->Attributes().GetUniqueName(a, v, 0));
            });
        }))
        MarkModified();
}

void TkrDomain::SetColumnName(const QString &value)
{
    const QString v = XmlSafeText(value);
    if (StoreHandingOn(FColumnName, v, [&](const QString &old) {
            ForEachAttribute([&](TkrAttribute *a) {
                if (UnsetOrOld(a->ColumnName(), old))
                    a->SetColumnName(a->Entity()->Attributes().GetUniqueName(a, v, 0));
            });
        }))
        MarkModified();
}

void TkrDomain::SetDataType(const QString &value)
{
    const QString v = XmlSafeText(value);
    HandOnToAttributes(FDataType, v, &TkrAttribute::FDataType);
}

void TkrDomain::SetDataLength(int v)
{
    HandOnToAttributes(FDataLength, v, &TkrAttribute::FDataLength);
}

void TkrDomain::SetDataScale(int v)
{
    HandOnToAttributes(FDataScale, v, &TkrAttribute::FDataScale);
}

void TkrDomain::SetNotNull(bool v)
{
    // A flag has no unset state; primary-key columns stay not null.
    if (StoreHandingOn(FNotNull, v, [&](bool old) {
            ForEachAttribute([&](TkrAttribute *a) {
                if (!a->FIsPrimaryKey && a->FNotNull == old)
                    a->FNotNull = v;
            });
        }))
        MarkModified();
}

void TkrDomain::SetDefinition(const QString &value)
{
    const QString v = XmlSafeText(value);
    HandOnToAttributes(FDefinition, v, &TkrAttribute::FDefinition);
}

void TkrDomain::SetGroupID(qint64 v)
{
    HandOnToAttributes(FGroupID, v, &TkrAttribute::FGroupID);
}

void TkrDomain::SetDefaultValue(const QString &value)
{
    const QString v = XmlSafeText(value);
    if (StoreSharedText(FDefaultValue, v, FDefault, [this] { SetDefaultObject(nullptr); },
                        [this](auto f) { ForEachAttribute(f); }, &TkrAttribute::DefaultValue,
                        &TkrAttribute::SetDefaultValue))
        MarkModified();
}

void TkrDomain::SetRuleValue(const QString &value)
{
    const QString v = XmlSafeText(value);
    if (StoreSharedText(FRuleValue, v, FRule, [this] { SetRuleObject(nullptr); },
                        [this](auto f) { ForEachAttribute(f); }, &TkrAttribute::RuleValue,
                        &TkrAttribute::SetRuleValue))
        MarkModified();
}

void TkrDomain::SetDefaultObject(TkrModelObject *v)
{
    if (v != FDefault && FDefaultID != 0) {
        MoveLink(this, FDefault, v, &FDefaultValue, [&](TkrModelObject *old) {
            HandOnThrough<TkrAttribute>([this](auto f) { ForEachAttribute(f); }, old, v,
                                        &TkrAttribute::DefaultObject, &TkrAttribute::SetDefaultObject);
        });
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
        MoveLink(this, FRule, v, &FRuleValue, [&](TkrModelObject *old) {
            HandOnThrough<TkrAttribute>([this](auto f) { ForEachAttribute(f); }, old, v,
                                        &TkrAttribute::RuleObject, &TkrAttribute::SetRuleObject);
        });
        // Unlike the default, the switch stays on.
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
    MoveLink(this, FCodeDefine, v, nullptr, [&](TkrModelObject *old) {
        HandOnThrough<TkrAttribute>([this](auto f) { ForEachAttribute(f); }, old, v,
                                    &TkrAttribute::CodeDefineObject, &TkrAttribute::SetCodeDefineObject);
    });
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

void TkrDomain::SaveToXML(TkrXmlWriter &w) const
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

TkrDomain *TkrDomain::LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node)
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
                // The stored counter may lie below IDs still to be read: a
                // placeholder ID, renumbered at the end of the load, cannot
                // collide with them.
                g = new TkrDomainGroup(AOwner, -(AOwner->DomainGroups().Count() + 1));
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
    : TkrModelObject(RequireOwner(AOwner, okModel), AID, okDomainGroup)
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
    ForEachOfKind<TkrDomain>(FNotifyList, okDomain, f);
}

template <class V> void TkrDomainGroup::HandOnToDomains(V &own, const V &v, V TkrDomain::*field)
{
    if (StoreHandingOnTo(own, v, [this](auto f) { ForEachDomain(f); }, field))
        MarkModified();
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
void TkrDomainGroup::SetDataType(const QString &value)
{
    const QString v = XmlSafeText(value);
    // An emptied type is not handed on.
    if (StoreHandingOn(FDataType, v, [&](const QString &old) {
            if (!v.isEmpty())
                ForEachDomain([&](TkrDomain *d) { TakeIfUnsetOrOld(d->FDataType, old, v); });
        }))
        MarkModified();
}

void TkrDomainGroup::SetDataLength(int v)
{
    HandOnToDomains(FDataLength, v, &TkrDomain::FDataLength);
}

void TkrDomainGroup::SetDataScale(int v)
{
    HandOnToDomains(FDataScale, v, &TkrDomain::FDataScale);
}

void TkrDomainGroup::SetNotNull(bool v)
{
    if (StoreHandingOn(FNotNull, v, [&](bool old) {
            ForEachDomain([&](TkrDomain *d) {
                if (d->FNotNull == old)
                    d->FNotNull = v;
            });
        }))
        MarkModified();
}

void TkrDomainGroup::SetDefinition(const QString &value)
{
    const QString v = XmlSafeText(value);
    HandOnToDomains(FDefinition, v, &TkrDomain::FDefinition);
}

void TkrDomainGroup::SetDefaultValue(const QString &value)
{
    const QString v = XmlSafeText(value);
    if (StoreSharedText(FDefaultValue, v, FDefault, [this] { SetDefaultObject(nullptr); },
                        [this](auto f) { ForEachDomain(f); }, &TkrDomain::DefaultValue,
                        &TkrDomain::SetDefaultValue))
        MarkModified();
}

void TkrDomainGroup::SetRuleValue(const QString &value)
{
    const QString v = XmlSafeText(value);
    if (StoreSharedText(FRuleValue, v, FRule, [this] { SetRuleObject(nullptr); },
                        [this](auto f) { ForEachDomain(f); }, &TkrDomain::RuleValue,
                        &TkrDomain::SetRuleValue))
        MarkModified();
}

void TkrDomainGroup::SetDefaultObject(TkrModelObject *v)
{
    if (v == FDefault)
        return;
    // A domain whose DefaultID is 0 takes no new default.
    MoveLink(this, FDefault, v, &FDefaultValue, [&](TkrModelObject *old) {
        HandOnThrough<TkrDomain>([this](auto f) { ForEachDomain(f); }, old, v, &TkrDomain::DefaultObject,
                                 &TkrDomain::SetDefaultObject);
    });
    if (v == nullptr)
        FDefaultID = 0;
    MarkModified();
}

void TkrDomainGroup::SetRuleObject(TkrModelObject *v)
{
    if (v == FRule)
        return;
    MoveLink(this, FRule, v, &FRuleValue, [&](TkrModelObject *old) {
        HandOnThrough<TkrDomain>([this](auto f) { ForEachDomain(f); }, old, v, &TkrDomain::RuleObject,
                                 &TkrDomain::SetRuleObject);
    });
    MarkModified();
}

void TkrDomainGroup::SetCodeDefineObject(TkrModelObject *v)
{
    if (v == FCodeDefine)
        return;
    MoveLink(this, FCodeDefine, v, nullptr, [&](TkrModelObject *old) {
        HandOnThrough<TkrDomain>([this](auto f) { ForEachDomain(f); }, old, v, &TkrDomain::CodeDefineObject,
                                 &TkrDomain::SetCodeDefineObject);
    });
    MarkModified();
}

void TkrDomainGroup::SaveToXML(TkrXmlWriter &w) const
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

TkrDomainGroup *TkrDomainGroup::LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node)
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
    return UniqueListName<TkrDomain>(FItems, ADomain, AName, StartNumber, [](const TkrDomain *d) {
        return QStringList{d->Name(), d->ColumnName()};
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
    AppendSortedNames<TkrDomain>(FItems, S, [](const TkrDomain *d) { return d->Name(); });
}

void TkrDomainList::AddToStringsP(TkrNamedObjectList &S) const
{
    AppendSortedNames<TkrDomain>(FItems, S, [](const TkrDomain *d) { return d->ColumnName(); });
}

QString TkrDomainGroupList::GetUniqueName(const TkrDomainGroup *ADomain, const QString &AName,
                                          int StartNumber) const
{
    return UniqueListName<TkrDomainGroup>(FItems, ADomain, AName, StartNumber, [](const TkrDomainGroup *g) {
        return QStringList{g->Name(), g->ColumnName()};
    });
}

void TkrDomainGroupList::AddToStrings(TkrNamedObjectList &S) const
{
    AppendSortedNames<TkrDomainGroup>(FItems, S, [](const TkrDomainGroup *g) { return g->Name(); });
}
