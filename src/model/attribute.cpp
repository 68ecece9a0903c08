/*
 * Implements a column of a table in the model, the list of its foreign-key items and the search
 * for a free column name. Default and check rule exist both as a link to a shared object and as
 * text, and the setters drop the link when the text departs from it. Loading takes two passes:
 * LoadFromXML stores values and IDs, and SetPointer later turns the IDs into pointers, which needs
 * the referenced objects to be loaded. SaveToXML derives the IDs from the pointers again. The
 * primary-key flags of the columns determine the column list of the table's key index.
 */
#include "model/attribute.h"
#include "model/typetable.h"

#include <QSet>
#include <algorithm>
#include "common/xmlwriter.h"

#include "common/krutils.h"
#include "common/mysqlliteral.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"
#include "model/relationship.h"
#include "model/sharedlink.h"

using namespace Qt::StringLiterals;

namespace {

// A root-owned object of that kind with that ID; none for ID 0.
TkrModelObject *FindRootObject(const TkrModelInstance *root, qint64 id, TkrObjectKind kind)
{
    if (root == nullptr || id == 0)
        return nullptr;
    TkrModelObject *o = root->FindID(id);
    // An object with the right ID but another kind counts as not found, so a wrong ID in a file
    // cannot link, say, a rule as a domain.
    return o != nullptr && o->Kind() == kind ? o : nullptr;
}

// s.toUpper() == upper for an upper-case ASCII word, without a copy when s
// is ASCII (the usual case: the type text is written for every column).
bool UpperEquals(const QString &s, QLatin1StringView upper)
{
    // This scan must come before the size check, because upper-casing outside ASCII can change the
    // length ("ß" becomes "SS") or yield an ASCII letter.
    for (const QChar c : s) {
        if (c.unicode() >= 0x80)
            return s.toUpper() == upper;
    }
    if (s.size() != upper.size())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        char16_t u = s.at(i).unicode();
        if (u >= u'a' && u <= u'z')
            u = char16_t(u - 32);
        if (u != char16_t(uchar(upper.at(i).toLatin1())))
            return false;
    }
    return true;
}

// Decimal text of v written at p; returns the end.
char16_t *PutInt(char16_t *p, int v)
{
    // Negating as unsigned covers the smallest int, whose positive value does not fit an int:
    // -2147483648 becomes 2147483648, exactly the ten digits the array holds.
    unsigned u = v < 0 ? 0u - unsigned(v) : unsigned(v);
    if (v < 0)
        *p++ = u'-';
    char16_t digits[10];
    int n = 0;
    // The digits come out lowest first and are copied in reverse: 305 is stored as 5, 0, 3. The do
    // loop makes 0 produce one digit instead of an empty text.
    do {
        digits[n++] = char16_t(u'0' + u % 10);
        u /= 10;
    } while (u != 0);
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

// Room for "-2147483648,-2147483648".
constexpr int kLenTextSize = 24;

// The length text into buf; returns its size (0: no length).
qsizetype LengthText(char16_t *buf, TkrDatabaseType db, const QString &type, int length, int scale,
                     const TkrModelInstance *model)
{
    // For these types 0 is a real precision, so it is written: DATETIME2 with length 0 gives "0".
    // Left out, SQL Server would apply its default precision of 7. The scale is ignored here.
    if ((db == dtSQLServer || db == dtSQLAzure) &&
        (UpperEquals(type, "DATETIME2"_L1) || UpperEquals(type, "DATETIMEOFFSET"_L1) ||
         UpperEquals(type, "TIME"_L1)))
        return PutInt(buf, length) - buf;
    if (length <= 0)
        return 0;
    char16_t *p = PutInt(buf, length);
    // A scale of its own needs no look-up in the type table.
    if (scale > 0 || (model != nullptr && model->TypeTable().FindScaleType(type) != ltNone)) {
        *p++ = u',';
        p = PutInt(p, scale);
    }
    return p - buf;
}

// The parent column an item of rel names by its ID, as the reader resolves
// it: a column of the key of a relationship whose child is entity; none when
// the item cannot be resolved. The writer keeps only items it resolves, so
// that a save, a load and a save write the same items.
TkrAttribute *ResolveFKColumn(const TkrEntityInstance *entity, const TkrModelObject *rel, qint64 columnID)
{
    // The cast of a null rel is null too, so SetPointer may pass a relationship it did not find.
    const auto *link = dynamic_cast<const TkrRelationLink *>(rel);
    if (link == nullptr || link->LinkChildEntity() != entity)
        return nullptr;
    const TkrIndex *key = link->LinkKeyIndex();
    if (key == nullptr)
        return nullptr;
    for (TkrAttribute *c : key->Columns())
        if (c->ID() == columnID)
            return c;
    return nullptr;
}

} // namespace

// --- TkrFKList ---

const TFKItem &TkrFKList::At(qsizetype Index) const
{
    // QList checks the index only by assertion, so the range is tested here to raise an error in
    // release builds as well.
    if (Index < 0 || Index >= FItems.size())
        RaiseListIndexError(Index);
    return FItems.at(Index);
}

TFKItem &TkrFKList::At(qsizetype Index)
{
    if (Index < 0 || Index >= FItems.size())
        RaiseListIndexError(Index);
    return FItems[Index];
}

qsizetype TkrFKList::Add(TkrModelObject *ARel, TkrAttribute *Attr, qint64 RelID, qint64 AID)
{
    Insert(FItems.size(), ARel, Attr, RelID, AID);
    return FItems.size() - 1;
}

void TkrFKList::Insert(qsizetype Index, TkrModelObject *ARel, TkrAttribute *Attr, qint64 RelID, qint64 AID)
{
    // Unlike At, an index equal to the count is allowed and appends; Add relies on that.
    if (Index < 0 || Index > FItems.size())
        RaiseListIndexError(Index);
    FItems.insert(Index, TFKItem{ARel, Attr, RelID, AID});
}

void TkrFKList::Delete(qsizetype Index)
{
    // Called only for its range check, which raises the error before anything is removed.
    At(Index);
    FItems.removeAt(Index);
}

// Returns the parent column, not a position. Null means either that no item has this relationship
// or that the item's column is not resolved yet, as between LoadFromXML and SetPointer.
TkrAttribute *TkrFKList::IndexOf(const TkrModelObject *ARel) const
{
    for (const TFKItem &i : FItems)
        if (i.FRelation == ARel)
            return i.FAttr;
    return nullptr;
}

// --- TkrAttribute ---

TkrAttribute::TkrAttribute(TkrModelObject *AOwner, qint64 AID)
    : TkrModelObject(RequireOwner(AOwner, okEntity), AID, okAttribute)
    , FEntity(static_cast<TkrEntityInstance *>(AOwner))
{
}

// Takes the column out of everything that refers to it while the object is still whole: shared
// objects first, then the key, the index lists and the children's foreign-key items. The domain
// goes before the key flag, so clearing the flag no longer consults it.
TkrAttribute::~TkrAttribute()
{
    SetDomainObject(nullptr);
    SetDefaultObject(nullptr);
    SetRuleObject(nullptr);
    SetCodeDefineObject(nullptr);
    // Clearing the flag rebuilds the key without this column, which is pointless and touches a
    // half-destroyed table when the table itself is going.
    if (!FEntity->Destroying())
        SetIsPrimaryKey(false);
    // Index column lists hold plain references; none may outlive this column.
    LeaveIndexes();
    // Nor may the foreign-key items of the children that inherit it. An
    // entity on its way out frees those relationships itself, and its list
    // may already hold relationships that are gone.
    if (!FEntity->Destroying() && (FModel == nullptr || !FModel->Destroying())) {
        // The loop runs over a copy of the list, so it stays valid even if the table's
        // relationships change during a call.
        const QList<TkrModelObject *> relations = FEntity->Relations().RawItems();
        for (TkrModelObject *r : relations)
            if (auto *link = dynamic_cast<TkrRelationLink *>(r); link && link->LinkParentEntity() == FEntity)
                link->LinkParentColumnGone(this);
    }
    BeginDestroy();
}

void TkrAttribute::LeaveIndexes()
{
    for (TkrModelObject *o : FEntity->Indexes().RawItems())
        static_cast<TkrIndex *>(o)->RemoveAttribute(this);
}

// A column that belongs to no model is treated as an Oracle column.
TkrDatabaseType TkrAttribute::DBType() const
{
    return FModel ? FModel->DBOption.DBType : dtOracle;
}

// When a linked object is removed, its links are cut before the base class handles the notice.
// Losing the domain keeps the type, length and other values once copied from it.
void TkrAttribute::NotifyObject(TkrModelObject *AObject, std::uint8_t Operation)
{
    if (AObject != nullptr && Operation == noRemove) {
        if (AObject == FDomain)
            SetDomainObject(nullptr);
        DropLinksTo(*this, AObject);
    }
    TkrModelObject::NotifyObject(AObject, Operation);
}

// Setting the same object again does not mark the model as modified.
void TkrAttribute::SetRef(TkrModelObject *&field, TkrModelObject *v)
{
    if (field == v)
        return;
    Relink(field, v, this);
    MarkModified();
}

// Assigning a domain copies its values into the column, but names are filled in only where they
// are empty. Passing null ends the link and keeps the values. Assigning the domain already linked
// returns at once, so it does not copy the values afresh.
void TkrAttribute::SetDomainObject(TkrModelObject *v)
{
    if (FDomain == v)
        return;
    if (v != nullptr) {
        if (const auto *d = dynamic_cast<const TkrDomainValues *>(v)) {
            if (FName.isEmpty())
                FName = d->DomainLName();
            if (FColumnName.isEmpty())
                FColumnName = d->DomainPName();
            FDataType = d->DomainDataType();
            FDataLength = d->DomainLength();
            FDataScale = d->DomainScale();
            // A key column stays NOT NULL whatever the domain says.
            if (!FIsPrimaryKey)
                FNotNull = d->DomainNotNull();
            // The link is set through SetRef rather than SetDefaultObject because the text comes
            // from the domain on the next line, not from the shared object.
            SetRef(FDefault, d->DomainDefaultObject());
            FDefaultValue = d->DomainDefaultValue();
            SetRef(FRule, d->DomainRuleObject());
            FRuleValue = d->DomainRuleValue();
            SetRef(FCodeDefine, d->DomainCodeDefineObject());
            FDefinition = d->DomainDefinition();
        }
    }
    SetRef(FDomain, v);
}

void TkrAttribute::SetDefaultObject(TkrModelObject *v)
{
    if (FDefault == v)
        return;
    MoveLink(this, FDefault, v, &FDefaultValue);
    MarkModified();
}

void TkrAttribute::SetRuleObject(TkrModelObject *v)
{
    if (FRule == v)
        return;
    MoveLink(this, FRule, v, &FRuleValue);
    MarkModified();
}

void TkrAttribute::SetCodeDefineObject(TkrModelObject *v)
{
    SetRef(FCodeDefine, v);
}

void TkrAttribute::SetDefaultValue(const QString &value)
{
    SetSharedText(FDefaultValue, value, FDefault, &TkrAttribute::SetDefaultObject);
}

void TkrAttribute::SetRuleValue(const QString &value)
{
    SetSharedText(FRuleValue, value, FRule, &TkrAttribute::SetRuleObject);
}

// Common path for default and rule text. With a shared value of "0", setting "1" first cuts the
// link and then stores "1"; setting "0" again on a column that already holds it changes nothing.
void TkrAttribute::SetSharedText(QString &own, const QString &value, TkrModelObject *shared,
                                 void (TkrAttribute::*setLink)(TkrModelObject *))
{
    // Cleaned before the comparison, so that the text compared is the text that would be stored.
    const QString v = XmlSafeText(value);
    if (own == v)
        return;
    // A text other than the shared value ends the link.
    if (shared) {
        const auto *s = dynamic_cast<const TkrSharedValue *>(shared);
        if (s == nullptr || s->SharedValue() != v)
            (this->*setLink)(nullptr);
    }
    // Stored after the link is cut, since setLink works on this same text field and could
    // otherwise overwrite the new value.
    own = v;
    MarkModified();
}

void TkrAttribute::SetNotNull(bool v)
{
    // A request to allow NULL on a key column is ignored without an error.
    if (FIsPrimaryKey) {
        FNotNull = true;
        return;
    }
    SetField(FNotNull, v);
}

// Leaving the key restores the domain's NOT NULL setting; without a domain the column stays NOT
// NULL. An unchanged flag returns early and leaves the key index alone.
void TkrAttribute::SetIsPrimaryKey(bool v)
{
    if (!SetField(FIsPrimaryKey, v))
        return;
    if (v) {
        FNotNull = true;
    } else if (const auto *d = dynamic_cast<const TkrDomainValues *>(FDomain)) {
        FNotNull = d->DomainNotNull();
    }
    RebuildPrimaryKey();
    // A Symfoware key without a DB space of its own goes where its table is.
    if (DBType() == dtSymfoware) {
        TkrIndex *pk = FEntity->PrimaryKey();
        if (pk != nullptr && pk->Storage().DBSP().isEmpty())
            pk->Storage().SetDBSP(FEntity->Storage().DBSP());
    }
}

// Changes the flag and NOT NULL like SetIsPrimaryKey but neither rebuilds the key index nor marks
// the model modified, so a caller that is itself changing the key's columns does not have its list
// cleared.
void TkrAttribute::ApplyKeyMembership(bool member)
{
    if (FIsPrimaryKey == member)
        return;
    FIsPrimaryKey = member;
    if (member)
        FNotNull = true;
    else if (const auto *d = dynamic_cast<const TkrDomainValues *>(FDomain))
        FNotNull = d->DomainNotNull();
}

// Fills the key again in the order of the table's columns: with A, B and C of which A and C are
// flagged, the key becomes A, C. IsDescending must keep one entry per key column, so both lists
// are cleared and filled together. A table without a key index is left as it is.
void TkrAttribute::RebuildPrimaryKey()
{
    TkrIndex *pk = FEntity->PrimaryKey();
    if (pk == nullptr)
        return;
    pk->Columns().Clear();
    pk->IsDescending().clear();
    for (TkrAttribute *a : FEntity->Attributes()) {
        // This attribute may be on its way out (destructor): its flag is
        // already cleared, so it is never appended.
        if (a->FIsPrimaryKey) {
            pk->Columns().Add(a);
            pk->IsDescending().append(u"0"_s);
        }
    }
}

// The comparison is case-sensitive and expects upper-case names. GetStrType omits the length for
// these types, while GetStrLen still returns it.
bool IsMySQLPrefixType(const QString &t)
{
    switch (t.size()) {
    case 4:
        return t == u"BLOB" || t == u"TEXT";
    case 8:
        return t == u"LONGBLOB" || t == u"TINYBLOB" || t == u"LONGTEXT" || t == u"TINYTEXT";
    default:
        return false;
    }
}

QString TkrAttribute::GetStrLen() const
{
    char16_t buf[kLenTextSize];
    const qsizetype n = LengthText(buf, DBType(), FDataType, FDataLength, FDataScale, FModel);
    // The buffer has no terminator, so the size is passed along; an empty result means the type
    // takes no length.
    return n > 0 ? QString(reinterpret_cast<const QChar *>(buf), n) : QString();
}

QString TkrAttribute::GetStrType() const
{
    const bool mysql = DBType() == dtMySQL;
    if (mysql &&
        ((FDataType.size() == 4 && FDataType == u"ENUM") || (FDataType.size() == 3 && FDataType == u"SET"))) {
        // The value list of a restricting code set is built here for the
        // text only; the model is left as it is.
        QString values = FRuleValue;
        if (const auto *c = dynamic_cast<const TkrCodeSetValues *>(FCodeDefine); c && c->CodeSeiyaku())
            values = MySQLMemberList(c->CodeValues());
        // No parentheses are added, so a list typed as rule text must bring its own.
        return FDataType + values;
    }
    char16_t buf[kLenTextSize];
    qsizetype n = LengthText(buf, DBType(), FDataType, FDataLength, FDataScale, FModel);
    if (n > 0 && mysql && IsMySQLPrefixType(FDataType))
        n = 0;
    if (n == 0)
        return FDataType;
    // The length belongs before the keyword: "INT UNSIGNED" with length 10 becomes "INT (10)
    // UNSIGNED ", with the blanks kept as shown.
    if (FDataType.contains(u"UNSIGNED")) {
        QString t = FDataType;
        t.remove(u"UNSIGNED"_s);
        return t + u'(' + QString(reinterpret_cast<const QChar *>(buf), n) + u") UNSIGNED "_s;
    }
    // "TYPE(LEN)" in one allocation: this runs for every column of a script.
    const qsizetype typeSize = FDataType.size();
    // The string starts uninitialized, so every position must be written. For VARCHAR and "20" the
    // size is 7 + 2 + 2 = 11: the name fills 0 to 6, the brackets sit at 7 and 10, the digits at 8
    // and 9.
    QString r(typeSize + n + 2, Qt::Uninitialized);
    QChar *d = r.data();
    std::copy_n(FDataType.constData(), typeSize, d);
    d[typeSize] = u'(';
    std::copy_n(reinterpret_cast<const QChar *>(buf), n, d + typeSize + 1);
    d[typeSize + 1 + n] = u')';
    return r;
}

void TkrAttribute::SaveToXML(TkrXmlWriter &w) const
{
    // The stored IDs are refreshed from the pointers first, because links may have changed since
    // loading; 0 stands for no domain.
    FDomainID = FDomain ? FDomain->ID() : 0;
    StoreLinkIDs();

    XmlBeginObject(w, u"ATTR"_s, ID());
    w.writeAttribute(u"L-NAME"_s, FName);
    w.writeAttribute(u"P-NAME"_s, FColumnName);
    XmlWriteInt(w, u"DDOMAINID"_s, FDomainID);
    WriteTypeAndDefault(w);
    w.writeAttribute(u"RULE"_s, FRuleValue);
    // The check's own name; only written when it has one, so files of
    // unnamed checks stay as they were.
    if (!FRuleName.isEmpty())
        w.writeAttribute(u"RULENAME"_s, FRuleName);
    XmlWriteInt(w, u"CODEDEFINEID"_s, FCodeDefineID);
    w.writeAttribute(u"COMMENT"_s, FDefinition);
    w.writeAttribute(u"COLLATE"_s, FCollate);
    XmlWriteBool(w, u"PK"_s, FIsPrimaryKey);
    XmlWriteBool(w, u"FKCRT"_s, FFKCreate);
    XmlWriteInt(w, u"COLUMNTYPE"_s, FColumnType);
    XmlWriteInt(w, u"MIGSETTYPE"_s, FMigSetType);
    w.writeAttribute(u"MIGSETPARAM"_s, FMigSetParam);
    for (qsizetype i = 0; i < FFKItems.Count(); ++i) {
        TkrModelObject *rel = FFKItems.GetRelation(i);
        TkrAttribute *parent = FFKItems.GetAttr(i);
        // The parent's ID must lead back to that very column, as the reader has nothing but the ID
        // to find it by.
        if (rel == nullptr || parent == nullptr || ResolveFKColumn(FEntity, rel, parent->ID()) != parent)
            continue;
        w.writeStartElement(u"FK"_s);
        XmlWriteInt(w, u"RELATION"_s, rel->ID());
        XmlWriteInt(w, u"ATTR"_s, parent->ID());
        w.writeEndElement();
    }
    w.writeEndElement();
}

// Writes the fields directly instead of using the setters, so reading the key flag does not
// rebuild an index and reading the domain ID copies no values. The links remain unset until
// SetPointer runs.
TkrAttribute *TkrAttribute::LoadFromXML(TkrEntityInstance *AOwner, const TkrXmlElement &Node, int IDSign)
{
    auto *a = new TkrAttribute(AOwner, XmlReadObjectID(Node, IDSign));
    a->FName = XmlReadStr(Node, u"L-NAME"_s);
    a->FColumnName = XmlReadStr(Node, u"P-NAME"_s);
    a->FDomainID = XmlReadInt64(Node, u"DDOMAINID"_s);
    a->ReadTypeAndLinks(Node);
    a->FCollate = XmlReadStr(Node, u"COLLATE"_s);
    a->FRuleName = XmlReadStr(Node, u"RULENAME"_s);
    a->FIsPrimaryKey = XmlReadBool(Node, u"PK"_s);
    a->FFKCreate = XmlReadBool(Node, u"FKCRT"_s);
    if (Node.hasAttribute(u"COLUMNTYPE"_s)) {
        const int t = XmlReadInt(Node, u"COLUMNTYPE"_s);
        // A number outside the known range falls back to stAll, whereas a missing attribute takes
        // the table's own show type.
        a->FColumnType = t >= stAll && t <= stPhysical ? TkrShowType(t) : stAll;
    } else {
        a->FColumnType = AOwner->ShowType();
    }
    a->FMigSetType = XmlReadInt(Node, u"MIGSETTYPE"_s);
    a->FMigSetParam = XmlReadStr(Node, u"MIGSETPARAM"_s);
    a->FFKItems.Clear();
    XmlForEachChild(Node, [&](const TkrXmlElement &c) {
        // The items start with null pointers and only their IDs. Other child elements are skipped
        // with a warning, so the load goes on.
        if (c.tagName() == u"FK")
            a->FFKItems.Add(nullptr, nullptr, XmlReadRefID(c, u"RELATION"_s, IDSign),
                            XmlReadRefID(c, u"ATTR"_s, IDSign));
        else if (a->FModel != nullptr)
            a->FModel->AddLoadWarning(NestedElementSkippedText(u"ATTR"_s, a->ID(), c.tagName()));
    });
    return a;
}

void TkrAttribute::SetPointer(bool Recurse)
{
    const TkrModelInstance *root = FModel;

    SetDefaultObject(FindStoredShared(root, FDefaultID, okDefault, FDefaultValue));
    SetRuleObject(FindStoredShared(root, FRuleID, okRule, FRuleValue));
    // The domain is linked without taking any of its values.
    Relink(FDomain, FindRootObject(root, FDomainID, okDomain), this);
    Relink(FCodeDefine, FindRootObject(root, FCodeDefineID, okCodeDefine), this);

    // Runs backwards because Delete moves later items down: after removing item 1 of 3, the former
    // item 2 sits at 1 and has already been handled.
    for (qsizetype i = FFKItems.Count() - 1; i >= 0; --i) {
        TkrModelObject *rel = FindRootObject(root, FFKItems.GetRelationID(i), okRelation);
        FFKItems.SetRelation(i, rel);
        if (TkrAttribute *parent = ResolveFKColumn(FEntity, rel, FFKItems.GetAttrID(i))) {
            FFKItems.SetAttr(i, parent);
        } else {
            // The warning reads the IDs from the item, so it has to come before Delete.
            if (FModel)
                FModel->AddLoadWarning(FKItemMissingText(ID(), FFKItems.GetRelationID(i), FFKItems.GetAttrID(i)));
            FFKItems.Delete(i);
        }
    }

    TkrModelObject::SetPointer(Recurse);
}

// --- TkrAttributeList ---

QString TkrAttributeList::GetUniqueName(const TkrAttribute *Attr, const QString &AName, int StartNumber) const
{
    // Logical and physical names both count as taken, hence two entries per column. Attr itself is
    // left out, so a column may keep its present name.
    QSet<QString> taken;
    taken.reserve(Count() * 2);
    for (TkrModelObject *o : FItems) {
        if (o == Attr)
            continue;
        const auto *a = static_cast<const TkrAttribute *>(o);
        taken.insert(FoldAZ(a->Name()));
        taken.insert(FoldAZ(a->ColumnName()));
    }
    // Number 0 stands for the bare name. With "ID" and "ID1" taken and a start of 0, the loop
    // tries ID, ID1 and then returns ID2; a start of 1 never offers the bare name.
    for (int n = StartNumber;; ++n) {
        const QString candidate = n == 0 ? AName : AName + QString::number(n);
        if (!taken.contains(FoldAZ(candidate)))
            return candidate;
    }
}
