/*
 * Implements one table of the model: the fields that name it, the lists of attributes, indexes,
 * relationships and triggers filed under it, and its XML form. Children join and leave through
 * NotifyObject, which picks the list by kind and rederives the dependent flag when a relationship
 * comes or goes. The four naming fields change inside a TkrTableRecount scope, because the model
 * counts tables by them from constructor to destructor. Key membership is held twice, in the
 * primary key's column list and in a flag on each attribute; RefreshPrimaryKey and JoinKeyColumns
 * reconcile the two. Loading creates the entity first and then fills it child by child, so
 * attributes have to come before the indexes that refer to them.
 */
#include "model/entity.h"

#include <QHash>
#include "common/xmlwriter.h"

#include "model/modelxml.h"
#include "model/nameservices.h"
#include "model/relationship.h"

using namespace Qt::StringLiterals;

namespace {

// The relationship list hands out plain model objects, so the link interface is reached by a
// dynamic cast. The result is null for an object without that interface, and callers test for it.
const TkrRelationLink *RelationLinkOf(const TkrModelObject *o)
{
    return dynamic_cast<const TkrRelationLink *>(o);
}

} // namespace

TkrEntityInstance::TkrEntityInstance(TkrModelObject *AOwner, qint64 AID, bool SetKeyID)
    : TkrModelObject(RequireOwner(AOwner, okModel), AID, okEntity)
{
    // The key object exists from the start, even while the table has no key columns. With SetKeyID
    // false it holds -1 until a loader gives it the ID from the file.
    FPrimaryKey = new TkrIndex(this, SetKeyID ? FModel->MaxID() : -1);
    FPrimaryKey->SetName(u"主キー"_s);
    FPrimaryKey->SetIndexType(itPrimary);
    FDependent = false;
    FName = DefaultName();
    FPhysicalName = FName;
    FDBMappingID = 0;
    // Comes after the names and mapping ID are set, because the entity passes itself as the source
    // of the names to count.
    CountTable(FModel, this, *this);
}

TkrEntityInstance::~TkrEntityInstance()
{
    // Withdrawn first, while the entity is still whole.
    UncountTable(FModel, this);
    // The primary key goes first so that the attributes that follow skip
    // rebuilding it.
    delete FPrimaryKey;
    // The null pointer is what makes RefreshPrimaryKey and JoinKeyColumns return at once if they
    // are called while the remaining children go.
    FPrimaryKey = nullptr;
    BeginDestroy();
}

QString TkrEntityInstance::DefaultName() const
{
    return CountedUniqueTableName(FModel, u"エンティティ"_s, int(FModel->Entities().Count()));
}

void TkrEntityInstance::SetName(const QString &v)
{
    // The recount object must be declared before the change and live past it, so that the count
    // moves from the old value to the new one. The three setters that follow use the same pattern
    // for the other counted fields.
    TkrTableRecount recount(FModel, this, *this);
    SetField(FName, v);
}

void TkrEntityInstance::SetPhysicalName(const QString &v)
{
    TkrTableRecount recount(FModel, this, *this);
    SetField(FPhysicalName, v);
}

void TkrEntityInstance::SetDBMappingID(qint64 v)
{
    TkrTableRecount recount(FModel, this, *this);
    SetField(FDBMappingID, v);
}

void TkrEntityInstance::SetSchema(const QString &v)
{
    TkrTableRecount recount(FModel, this, *this);
    SetField(FSchema, v);
}

void TkrEntityInstance::NotifyObject(TkrModelObject *AObject, std::uint8_t Operation)
{
    // Only insertion and removal touch the lists; other operations go straight to the base class.
    if (AObject != nullptr && (Operation == noInsert || Operation == noRemove)) {
        TkrObjectListBase *list = nullptr;
        switch (AObject->Kind()) {
        case okAttribute:
            list = &FAttributes;
            break;
        case okIndex:
            list = &FIndexes;
            break;
        case okRelation:
            list = &FRelations;
            break;
        case okTrigger:
            list = &FTriggers;
            break;
        default:
            break;
        }
        if (list) {
            if (Operation == noInsert) {
                // The notify list (hashed) says whether it is filed already.
                if (!FNotifyList.Contains(AObject))
                    list->Add(AObject);
            } else {
                list->Remove(AObject);
            }
        }
        // A relationship that arrives or leaves can make this entity an identifying child or end
        // that state. The flag is not worth deriving again once destruction has begun.
        if (AObject->Kind() == okRelation && !Destroying())
            RefreshDependent();
    }
    // The base call stays last: the insert branch above asks the notify list whether the object is
    // new, and an entry made there beforehand would keep it out of its own list.
    TkrModelObject::NotifyObject(AObject, Operation);
}

void TkrEntityInstance::SetShowType(TkrShowType v)
{
    // An unchanged value stops here, so no figure is asked to adapt.
    if (!SetField(FShowType, v))
        return;
    ChangedModelType();
    // Counting down keeps the next index valid even if the current entry leaves the list during
    // the call.
    for (qsizetype i = FRelations.Count() - 1; i >= 0; --i)
        FRelations.RawItem(i)->ChangedModelType();
}

int TkrEntityInstance::ClusteredIndexCount() const
{
    // The primary key object is present even in a table without key columns, so its clustered flag
    // counts only when some attribute is flagged as key. A clustered but empty key beside one
    // clustered index gives 1, not 2.
    bool keyHasColumns = false;
    for (TkrAttribute *a : FAttributes) {
        if (a->IsPrimaryKey()) {
            keyHasColumns = true;
            break;
        }
    }
    int n = 0;
    for (TkrIndex *x : FIndexes) {
        if (x == FPrimaryKey && !keyHasColumns)
            continue;
        if (x->Clustered())
            ++n;
    }
    return n;
}

// Tries one candidate after another until the set does not hold it. A StartNumber of 1 tries the
// bare name first; a higher start goes directly to numbered names. With a limit of 10, CUSTOMER_ID
// and number 2 make 12 units, so the name is cut to 9 and the result is CUSTOMER_2.
QString TkrEntityInstance::UniqueNumbered(const QSet<QString> &taken, const QString &AName, int StartNumber,
                                          bool cutAtLimit) const
{
    // Without a model to ask, 128 units serve as the limit.
    const int limit = FModel ? FModel->GetPNameSize() : 128;
    for (int n = StartNumber;; ++n) {
        QString candidate;
        if (n == 1) {
            candidate = AName;
        } else {
            const QString digits = QString::number(n);
            candidate = AName + digits;
            const bool cut = cutAtLimit ? candidate.size() >= limit : candidate.size() > limit;
            // Never splits a surrogate pair (CutUnits drops a trailing half).
            if (cut)
                candidate = CutUnits(AName, int(limit - digits.size())) + digits;
        }
        // The set must hold names already folded by FoldAZ, otherwise a clash goes unnoticed. Only
        // the comparison is folded; the returned name keeps its case.
        if (!taken.contains(FoldAZ(candidate)))
            return candidate;
    }
}

// Every index in the list counts as taken, including one that is about to be renamed, so its
// present name is not offered again.
QString TkrEntityInstance::GetUniqueIndexLName(const TkrIndexList &Aindex, const QString &AName,
                                               int StartNumber) const
{
    QSet<QString> taken;
    for (TkrIndex *x : Aindex)
        taken.insert(FoldAZ(x->Name()));
    return UniqueNumbered(taken, AName, StartNumber, true);
}

QString TkrEntityInstance::GetUniqueIndexPName(const TkrIndexList &Aindex, const QString &AName,
                                               int StartNumber) const
{
    QSet<QString> taken;
    for (TkrIndex *x : Aindex)
        taken.insert(FoldAZ(x->PhysicalName()));
    return UniqueNumbered(taken, AName, StartNumber, true);
}

QString TkrEntityInstance::GetUniqueRelationPName(const TkrRelationInstanceList &Arelation,
                                                  const QString &Aname, int startNumber) const
{
    QSet<QString> taken;
    // Entries without the link interface have no constraint name and add nothing to the set.
    for (TkrModelObject *r : Arelation.RawItems())
        if (const TkrRelationLink *l = RelationLinkOf(r))
            taken.insert(FoldAZ(l->LinkPhysicalName()));
    return UniqueNumbered(taken, Aname, startNumber, false);
}

TkrModelObject *TkrEntityInstance::IsRelationing(const TkrEntityInstance *AEntity) const
{
    for (TkrModelObject *r : FRelations.RawItems()) {
        const TkrRelationLink *l = RelationLinkOf(r);
        // Both ends are compared by address, so passing this entity itself finds the first
        // relationship with it at either end, not just one that leads back to itself.
        if (l && (l->LinkParentEntity() == AEntity || l->LinkChildEntity() == AEntity))
            return r;
    }
    return nullptr;
}

// Walks from ToEntity down through identifying relationships and reports whether it arrives at
// this entity. With A to B and B to C in place, asking C about A visits A, then B, whose child is
// C, and returns true: a link from C to A would close the ring.
bool TkrEntityInstance::CheckRecurrence(const TkrEntityInstance *ToEntity) const
{
    // Iterative walk with a visited set: a cycle that does not pass through
    // this entity must end.
    QSet<const TkrEntityInstance *> visited;
    QList<const TkrEntityInstance *> pending{ToEntity};
    while (!pending.isEmpty()) {
        const TkrEntityInstance *e = pending.takeLast();
        // A null entity is passed over, so a null ToEntity gives false.
        if (e == nullptr || visited.contains(e))
            continue;
        visited.insert(e);
        QList<const TkrEntityInstance *> children;
        for (TkrModelObject *r : e->FRelations.RawItems()) {
            const TkrRelationLink *l = RelationLinkOf(r);
            // Only identifying relationships carry the walk on. The list of e also holds those
            // where e is the child, and the parent test further down keeps the walk from climbing
            // back up.
            if (l == nullptr || !l->LinkIdentifying())
                continue;
            if (l->LinkChildEntity() == this)
                return true;
            if (l->LinkParentEntity() == e)
                children.append(l->LinkChildEntity());
        }
        // Depth first in list order, as the recursive form would go.
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            pending.append(children.at(i));
    }
    return false;
}

// Here the key's column list decides and the flags follow, being set or cleared as needed.
// JoinKeyColumns differs in that it never takes a column out of the key.
void TkrEntityInstance::RefreshPrimaryKey()
{
    if (FPrimaryKey == nullptr)
        return;
    QSet<const TkrModelObject *> keyColumns;
    for (TkrModelObject *c : FPrimaryKey->Columns().RawItems())
        keyColumns.insert(c);
    for (TkrAttribute *a : FAttributes) {
        const bool member = keyColumns.contains(a);
        if (a->IsPrimaryKey() == member)
            continue;
        a->ApplyKeyMembership(member);
    }
}

// Forms the union of both sources. If the key lists A while only B carries the flag, A receives
// the flag and B is appended, so the key becomes A, B.
bool TkrEntityInstance::JoinKeyColumns()
{
    if (FPrimaryKey == nullptr)
        return false;
    QSet<const TkrModelObject *> keyColumns;
    for (TkrModelObject *c : FPrimaryKey->Columns().RawItems())
        keyColumns.insert(c);
    bool joined = false;
    for (TkrAttribute *a : FAttributes) {
        const bool inKey = keyColumns.contains(a);
        if (inKey == a->IsPrimaryKey())
            continue;
        joined = true;
        if (inKey) {
            a->ApplyKeyMembership(true);
        } else {
            FPrimaryKey->Columns().Add(a);
            // Descending flags are matched to columns by position, so a column added here needs
            // its own entry, and 0 means ascending.
            FPrimaryKey->IsDescending().append(u"0"_s);
        }
    }
    return joined;
}

void TkrEntityInstance::RefreshDependent()
{
    bool dependent = false;
    for (TkrModelObject *r : FRelations.RawItems()) {
        const TkrRelationLink *l = RelationLinkOf(r);
        if (l && l->LinkChildEntity() == this && l->LinkIdentifying()) {
            dependent = true;
            break;
        }
    }
    // Invalidate runs only when the flag flips, so repeated notifications with the same outcome
    // cause no repaint.
    if (dependent != FDependent) {
        FDependent = dependent;
        Invalidate();
    }
}

void TkrEntityInstance::SaveToXML(TkrXmlWriter &w) const
{
    XmlBeginObject(w, u"ENTITY"_s, ID());
    w.writeAttribute(u"L-NAME"_s, FName);
    XmlWriteBool(w, u"DEPENDENT"_s, FDependent);
    w.writeAttribute(u"P-NAME"_s, FPhysicalName);
    w.writeAttribute(u"SCHEMA"_s, FSchema);
    XmlWriteInt(w, u"DBMAPPINGID"_s, FDBMappingID);
    w.writeAttribute(u"COMMENT"_s, FDefinition);
    XmlWriteInt(w, u"SHOWTYPE"_s, FShowType);
    w.writeAttribute(u"PRE-SQL"_s, FPreSQL);
    w.writeAttribute(u"POST-SQL"_s, FPostSQL);
    w.writeAttribute(u"ENGINE"_s, FEngine);
    XmlWriteInt(w, u"EstInit"_s, FEstInit);
    XmlWriteInt(w, u"EstInc"_s, FEstInc);
    w.writeAttribute(u"MIGSCHEMA"_s, FMigSchema);
    w.writeAttribute(u"MIGTABLENAME"_s, FMigTableName);
    // Attributes go first because the index loader looks up its columns by ID among those already
    // read; an index placed earlier would lose its columns and leave warnings.
    for (TkrAttribute *a : FAttributes)
        a->SaveToXML(w);
    for (TkrIndex *x : FIndexes)
        x->SaveToXML(w);
    for (TkrModelObject *t : FTriggers.RawItems())
        t->SaveToXML(w);
    FInMemory.SaveToXML(w);
    // These elements name their column by text instead of ID, and the loader matches them against
    // attributes it has already read.
    for (TkrAttribute *a : FAttributes)
        a->InMemory().SaveToXML(w, a->ColumnName());
    for (qsizetype i = 0; i < FRules.Count(); ++i) {
        w.writeStartElement(u"RULE"_s);
        w.writeAttribute(u"NAME"_s, FRules.GetName(i));
        w.writeAttribute(u"VALUE"_s, FRules.GetValue(i));
        XmlWriteBool(w, u"DEFERRABLE"_s, FRules.GetDeferrable(i));
        w.writeEndElement();
    }
    FStorage.SaveToXML(w);
    w.writeEndElement();
}

TkrEntityInstance *TkrEntityInstance::LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node,
                                                  int IDSign)
{
    // No ID is drawn from the model for the primary key, since the first primary INDEX element
    // supplies it.
    auto *e = new TkrEntityInstance(AOwner, XmlReadObjectID(Node, IDSign), false);
    {
        // The fields are written directly instead of through their setters, so one recount covers
        // all four. The inner block ends it before any child is read.
        TkrTableRecount recount(AOwner, e, *e);
        e->FName = XmlReadStr(Node, u"L-NAME"_s);
        e->FPhysicalName = XmlReadStr(Node, u"P-NAME"_s);
        e->FSchema = XmlReadStr(Node, u"SCHEMA"_s);
        e->FDBMappingID = XmlReadInt64(Node, u"DBMAPPINGID"_s);
    }
    e->FDependent = XmlReadBool(Node, u"DEPENDENT"_s);
    e->FDefinition = XmlReadStr(Node, u"COMMENT"_s);
    const int show = XmlReadInt(Node, u"SHOWTYPE"_s);
    // A number outside the known range falls back to stAll, so no invalid enum value is stored.
    e->FShowType = show >= stAll && show <= stPhysical ? TkrShowType(show) : stAll;
    e->FPreSQL = XmlReadStr(Node, u"PRE-SQL"_s);
    e->FPostSQL = XmlReadStr(Node, u"POST-SQL"_s);
    e->FEngine = XmlReadStr(Node, u"ENGINE"_s);
    e->FEstInit = XmlReadInt64(Node, u"EstInit"_s);
    e->FEstInc = XmlReadInt64(Node, u"EstInc"_s);
    e->FMigSchema = XmlReadStr(Node, u"MIGSCHEMA"_s);
    e->FMigTableName = XmlReadStr(Node, u"MIGTABLENAME"_s);
    // Attributes by exact physical name for the in-memory columns, rebuilt
    // when attributes arrived since (the writer puts them first).
    QMultiHash<QString, TkrAttribute *> byColumn;
    // No list has a count of -1, so the first in-memory column builds the hash even when there are
    // no attributes.
    qsizetype hashedCount = -1;
    // Shared by all INDEX elements of this entity, so that an untyped one can tell whether the
    // primary key was already filled.
    bool primaryKeyRead = false;
    XmlForEachChild(Node, [&](const TkrXmlElement &c) {
        const QString tag = c.tagName();
        if (tag == u"ATTR")
            TkrAttribute::LoadFromXML(e, c, IDSign);
        else if (tag == u"INDEX")
            TkrIndex::LoadFromXML(e, c, IDSign, &primaryKeyRead);
        else if (tag == u"TRIGGER")
            TkrTrigger::LoadFromXML(e, c, IDSign);
        else if (tag == u"RULE")
            e->FRules.Add(XmlReadStr(c, u"NAME"_s), XmlReadStr(c, u"VALUE"_s),
                          XmlReadBool(c, u"DEFERRABLE"_s));
        else if (tag == u"INMEMORY-TABLE")
            e->FInMemory.LoadFromXML(c);
        else if (tag == u"STORAGE")
            e->FStorage.LoadFromXML(c);
        else if (tag == u"INMEMORY-COLUMN") {
            if (hashedCount != e->FAttributes.Count()) {
                byColumn.clear();
                for (TkrAttribute *a : e->FAttributes)
                    byColumn.insert(a->ColumnName(), a);
                hashedCount = e->FAttributes.Count();
            }
            // Several attributes may share a column name, and each of them receives the settings.
            // A name without a match changes nothing.
            const QList<TkrAttribute *> hits = byColumn.values(XmlReadStr(c, u"COLNAME"_s));
            for (TkrAttribute *a : hits)
                a->InMemory().LoadFromXML(c);
        } else if (TkrModelInstance *m = e->OwnerModel()) {
            // An unknown child is reported and skipped, and the rest of the entity still loads.
            m->AddLoadWarning(NestedElementSkippedText(u"ENTITY"_s, e->ID(), tag));
        }
    });
    // Files this program writes keep the two alike; an older or edited one
    // may name a key column in one place only, and the DDL reads either.
    if (e->JoinKeyColumns())
        if (TkrModelInstance *m = e->OwnerModel())
            m->AddLoadWarning(KeyColumnsJoinedText(e->ID()));
    return e;
}

// --- Entity lookups ---

TkrEntityInstance *FindEntityPName(const TkrEntityInstanceList &list, const QString &ASchema,
                                   const QString &AName, qint64 ADBMapID, const QString &ADBMapDBNm,
                                   const TkrDBMappingList *ADBMapLst, qint64 ACondDBMapID, bool ADBMulti)
{
    // The cast relies on the search returning an element of the entity list it was given; null
    // passes through unchanged.
    return static_cast<TkrEntityInstance *>(
        FindTablePName(list, ASchema, AName, ADBMapID, ADBMapDBNm, ADBMapLst, ACondDBMapID, ADBMulti));
}
