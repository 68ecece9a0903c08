#include "model/domain.h"
#include "model/typetable.h"

#include "common/xmlwriter.h"

#include "common/krenv.h"
#include "common/krutils.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"
#include "model/sharedlink.h"

using namespace Qt::StringLiterals;

namespace {

// True when the trimmed texts differ (the shared value and a typed one).
bool DiffersTrimmed(const TkrModelObject *shared, const QString &text)
{
    return TrimBlank(SharedValueOf(shared)) != TrimBlank(text);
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

// --- TkrDomainBase ---

template <class User>
TkrDomainBase<User>::TkrDomainBase(TkrModelObject *AOwner, qint64 AID, TkrObjectKind AKind,
                                   TkrObjectKind AUserKind, bool switched)
    : TkrModelObject(RequireOwner(AOwner, okModel), AID, AKind)
    , FUserKind(AUserKind)
    , FSwitched(switched)
{
}

template <class User> template <class F> void TkrDomainBase<User>::ForEachUser(F f)
{
    ForEachOfKind<User>(FNotifyList, FUserKind, f);
}

template <class User>
template <class V>
void TkrDomainBase<User>::HandOnToUsers(V &own, const V &v, std::type_identity_t<V> User::*field)
{
    if (StoreHandingOnTo(
            own, v, [this](auto f) { ForEachUser(f); }, field))
        MarkModified();
}

template <class User> void TkrDomainBase<User>::DropLinks()
{
    SetDefaultObject(nullptr);
    SetRuleObject(nullptr);
    SetCodeDefineObject(nullptr);
}

template <class User> void TkrDomainBase<User>::DropLinkTo(TkrModelObject *AObject)
{
    DropLinksTo(*this, AObject);
}

template <class User> QString TkrDomainBase<User>::GetStrLen() const
{
    return DomainStrLen(FModel, FDataType, FDataLength, FDataScale);
}

template <class User> QString TkrDomainBase<User>::GetStrType() const
{
    return DomainStrType(FModel, FDataType, FDataLength, FDataScale);
}

template <class User> void TkrDomainBase<User>::SetDataLength(int v)
{
    HandOnToUsers(FDataLength, v, &User::FDataLength);
}

template <class User> void TkrDomainBase<User>::SetDataScale(int v)
{
    HandOnToUsers(FDataScale, v, &User::FDataScale);
}

template <class User> void TkrDomainBase<User>::SetDefinition(const QString &value)
{
    const QString v = XmlSafeText(value);
    HandOnToUsers(FDefinition, v, &User::FDefinition);
}

template <class User> void TkrDomainBase<User>::SetDefaultValue(const QString &value)
{
    const QString v = XmlSafeText(value);
    if (StoreSharedText<User>(
            FDefaultValue, v, FDefault, [this] { SetDefaultObject(nullptr); },
            [this](auto f) { ForEachUser(f); }, &User::DefaultValue, &User::SetDefaultValue))
        MarkModified();
}

template <class User> void TkrDomainBase<User>::SetRuleValue(const QString &value)
{
    const QString v = XmlSafeText(value);
    if (StoreSharedText<User>(
            FRuleValue, v, FRule, [this] { SetRuleObject(nullptr); }, [this](auto f) { ForEachUser(f); },
            &User::RuleValue, &User::SetRuleValue))
        MarkModified();
}

template <class User> void TkrDomainBase<User>::SetDefaultObject(TkrModelObject *v)
{
    // A domain whose DefaultID is 0 takes no new default.
    const bool on = !FSwitched || FDefaultID != 0;
    if (v != FDefault && on) {
        MoveLink(this, FDefault, v, &FDefaultValue, [&](TkrModelObject *old) {
            HandOnThrough<User>([this](auto f) { ForEachUser(f); }, old, v, &User::DefaultObject,
                                &User::SetDefaultObject);
        });
        if (v == nullptr)
            FDefaultID = 0;
        MarkModified();
    } else if (v == nullptr && !on && FDefault != nullptr) {
        // Switched off: only the link goes, the users keep theirs.
        UnregisterFrom(FDefault, this);
        FDefault = nullptr;
        MarkModified();
    }
}

template <class User> void TkrDomainBase<User>::SetRuleObject(TkrModelObject *v)
{
    const bool on = !FSwitched || FRuleID != 0;
    if (v != FRule && on) {
        MoveLink(this, FRule, v, &FRuleValue, [&](TkrModelObject *old) {
            HandOnThrough<User>([this](auto f) { ForEachUser(f); }, old, v, &User::RuleObject,
                                &User::SetRuleObject);
        });
        // Unlike the default, the switch stays on.
        MarkModified();
    } else if (v == nullptr && !on && FRule != nullptr) {
        UnregisterFrom(FRule, this);
        FRule = nullptr;
        MarkModified();
    }
}

template <class User> void TkrDomainBase<User>::SetCodeDefineObject(TkrModelObject *v)
{
    if (v == FCodeDefine)
        return;
    MoveLink(this, FCodeDefine, v, nullptr, [&](TkrModelObject *old) {
        HandOnThrough<User>([this](auto f) { ForEachUser(f); }, old, v, &User::CodeDefineObject,
                            &User::SetCodeDefineObject);
    });
    MarkModified();
}

template <class User> void TkrDomainBase<User>::LinkStoredIDs()
{
    // A stored default or rule links only while its value still matches;
    // the text then takes the exact value.
    const auto linkShared = [this](TkrModelObject *&field, TkrObjectKind kind, qint64 id, QString &text) {
        TkrModelObject *found = FindStoredShared(FModel, id, kind, text);
        if (found != nullptr)
            text = SharedValueOf(found);
        Relink(field, found, this);
    };
    linkShared(FDefault, okDefault, FDefaultID, FDefaultValue);
    linkShared(FRule, okRule, FRuleID, FRuleValue);
    Relink(FCodeDefine, FModel ? FModel->FindID<TkrCodeDefine>(FCodeDefineID) : nullptr, this);
}

template class TkrDomainBase<TkrAttribute>;
template class TkrDomainBase<TkrDomain>;

// --- TkrDomain ---

TkrDomain::TkrDomain(TkrModelObject *AOwner, qint64 AID)
    : TkrDomainBase(AOwner, AID, okDomain, okAttribute, true)
{
}

TkrDomain::~TkrDomain()
{
    // Through the hand-on, attributes that shared these lose them too.
    DropLinks();
    SetDomainGroupObject(nullptr);
    BeginDestroy();
}

void TkrDomain::NotifyObject(TkrModelObject *AObject, std::uint8_t Operation)
{
    if (AObject != nullptr && Operation == noRemove) {
        DropLinkTo(AObject);
        if (AObject == FDomainGroup)
            SetDomainGroupObject(nullptr);
    }
    TkrModelObject::NotifyObject(AObject, Operation);
}

void TkrDomain::SetName(const QString &value)
{
    const QString v = XmlSafeText(value);
    // The attributes' names stay unique within their entity.
    if (StoreHandingOn(FName, v, [&](const QString &old) {
            ForEachUser([&](TkrAttribute *a) {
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
            ForEachUser([&](TkrAttribute *a) {
                if (UnsetOrOld(a->ColumnName(), old))
                    a->SetColumnName(a->Entity()->Attributes().GetUniqueName(a, v, 0));
            });
        }))
        MarkModified();
}

void TkrDomain::SetDataType(const QString &value)
{
    const QString v = XmlSafeText(value);
    HandOnToUsers(FDataType, v, &TkrAttribute::FDataType);
}

void TkrDomain::SetNotNull(bool v)
{
    // A flag has no unset state; primary-key columns stay not null.
    if (StoreHandingOn(FNotNull, v, [&](bool old) {
            ForEachUser([&](TkrAttribute *a) {
                if (!a->FIsPrimaryKey && a->FNotNull == old)
                    a->FNotNull = v;
            });
        }))
        MarkModified();
}

void TkrDomain::SetGroupID(qint64 v)
{
    HandOnToUsers(FGroupID, v, &TkrAttribute::FGroupID);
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
    StoreLinkIDs();
    FGroupID = FDomainGroup ? FDomainGroup->ID() : 0;

    XmlBeginObject(w, u"DOMAIN"_s, ID());
    WriteStr(w, u"L-NAME"_s, FName);
    WriteStr(w, u"P-NAME"_s, FColumnName);
    WriteTypeAndDefault(w);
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
    d->ReadTypeAndLinks(Node);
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
    LinkStoredIDs();
    Relink(FDomainGroup, FModel ? FModel->FindID<TkrDomainGroup>(FGroupID) : nullptr, this);
    TkrModelObject::SetPointer(Recurse);
}

// --- TkrDomainGroup ---

TkrDomainGroup::TkrDomainGroup(TkrModelObject *AOwner, qint64 AID)
    : TkrDomainBase(AOwner, AID, okDomainGroup, okDomain, false)
{
}

TkrDomainGroup::~TkrDomainGroup()
{
    // Domains sharing these lose them, and through them their attributes.
    DropLinks();
    BeginDestroy();
}

void TkrDomainGroup::NotifyObject(TkrModelObject *AObject, std::uint8_t Operation)
{
    if (AObject != nullptr && Operation == noRemove)
        DropLinkTo(AObject);
    TkrModelObject::NotifyObject(AObject, Operation);
}

void TkrDomainGroup::SetDataType(const QString &value)
{
    const QString v = XmlSafeText(value);
    // An emptied type is not handed on.
    if (StoreHandingOn(FDataType, v, [&](const QString &old) {
            if (!v.isEmpty())
                ForEachUser([&](TkrDomain *d) { TakeIfUnsetOrOld(d->FDataType, old, v); });
        }))
        MarkModified();
}

void TkrDomainGroup::SetNotNull(bool v)
{
    if (StoreHandingOn(FNotNull, v, [&](bool old) {
            ForEachUser([&](TkrDomain *d) {
                if (d->FNotNull == old)
                    d->FNotNull = v;
            });
        }))
        MarkModified();
}

void TkrDomainGroup::SaveToXML(TkrXmlWriter &w) const
{
    StoreLinkIDs();

    XmlBeginObject(w, u"GROUP"_s, ID());
    WriteStr(w, u"NAME"_s, FName);
    WriteStr(w, u"L-NAME"_s, FDomainName);
    WriteStr(w, u"P-NAME"_s, FColumnName);
    WriteTypeAndDefault(w);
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
    g->ReadTypeAndLinks(Node);
    return g;
}

void TkrDomainGroup::SetPointer(bool Recurse)
{
    LinkStoredIDs();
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
