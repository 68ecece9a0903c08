#include "model/relationship.h"

#include <QHash>
#include <QSet>
#include "common/xmlwriter.h"

#include "common/kroption.h"
#include "model/attribute.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"
#include "model/nameservices.h"
#include "model/subtype.h"

using namespace Qt::StringLiterals;

// One downward refresh. A relationship already on the current path is not
// entered again (a cycle of identifying relationships ends), and one that
// already ran in this pass runs again only when its parent changed since
// (a diamond is not walked once per path).
struct TkrRefreshPass
{
    QSet<const TkrRelationInstance *> onPath;
    QHash<const TkrRelationInstance *, quint64> ranAt;
    QHash<const TkrEntityInstance *, quint64> changedAt;
    quint64 clock = 0;
};

namespace {

TkrModelObject *RequireRoot(TkrModelObject *AOwner, const TkrEntityInstance *P, const TkrEntityInstance *C)
{
    // Checked before the base registers anything with the owner.
    if (AOwner == nullptr || AOwner->Kind() != okModel || P == nullptr || C == nullptr)
        RaiseInternalError();
    return AOwner;
}

template <class E> E ReadEnum(const TkrXmlElement &n, const QString &name, int maxValue)
{
    const int v = XmlReadInt(n, name);
    return v >= 0 && v <= maxValue ? E(v) : E(0);
}

// What a foreign-key column takes over from its key column; compared to
// tell whether a copy changed anything.
struct ColumnState
{
    QString name, columnName, dataType, defaultValue, ruleValue, definition;
    int length = 0, scale = 0;
    bool key = false, notNull = false;
    const TkrModelObject *def = nullptr, *rule = nullptr, *domain = nullptr, *code = nullptr;
    bool operator==(const ColumnState &) const = default;
};

ColumnState StateOf(const TkrAttribute *a)
{
    return {a->Name(),          a->ColumnName(), a->DataType(),     a->DefaultValue(),    a->RuleValue(),
            a->Definition(),    a->DataLength(), a->DataScale(),    a->IsPrimaryKey(),    a->NotNull(),
            a->DefaultObject(), a->RuleObject(), a->DomainObject(), a->CodeDefineObject()};
}

// The folded logical and physical names of an entity's attributes, counted:
// the unique-name rule of the attribute list without reading the list for
// every new column.
class TakenNames
{
public:
    void Add(const TkrAttribute *a, int delta)
    {
        Count(FoldAZ(a->Name()), delta);
        Count(FoldAZ(a->ColumnName()), delta);
    }
    // AName, else AName1, AName2, ... that no counted attribute has.
    QString Unique(const QString &AName) const
    {
        for (int n = 0;; ++n) {
            QString result = n == 0 ? AName : AName + QString::number(n);
            if (!FCounts.contains(FoldAZ(result)))
                return result;
        }
    }

private:
    void Count(const QString &key, int delta)
    {
        int &n = FCounts[key];
        n += delta;
        if (n <= 0)
            FCounts.remove(key);
    }
    QHash<QString, int> FCounts;
};

bool HasEntryOf(const TkrAttribute *a, const TkrModelObject *rel)
{
    const TkrFKList &fk = a->FKItems();
    for (qsizetype j = 0; j < fk.Count(); ++j)
        if (fk.GetRelation(j) == rel)
            return true;
    return false;
}

} // namespace

QString RelationSkippedText(qint64 AID)
{
    return u"リレーションシップ (ID: %1) の親または子のエンティティが見つからないため、読み込みませんでした。"_s
        .arg(AID);
}

QString RelationTypeUnknownText(qint64 AID)
{
    return u"リレーションシップ (ID: %1) の種類を読み取れないため、非依存リレーションシップとして読み込みました。"_s
        .arg(AID);
}

TkrRelationInstance::TkrRelationInstance(TkrModelObject *AOwner, qint64 AID, TkrEntityInstance *PEntity,
                                         TkrEntityInstance *CEntity)
    : TkrModelObject(RequireRoot(AOwner, PEntity, CEntity), AID, okRelation)
    , FParentEntity(PEntity)
    , FChildEntity(CEntity)
{
    if (gOption.RelCreateMode)
        FShowType = stLogical;
    // Registered with the key so that its removal cannot leave it dangling.
    SetKeyIndexRef(PEntity->PrimaryKey());
    // The relationship is whole here: the entities may read it at once.
    FParentEntity->NotifyObject(this, noInsert);
    FChildEntity->NotifyObject(this, noInsert);
}

TkrRelationInstance::~TkrRelationInstance()
{
    FFreeing = true;
    DeleteForeignKey();
    // Unregistered even from an entity that is being destroyed: this
    // relationship may go as a side effect (its subtype freeing it) while
    // the entity still walks its list.
    if (FParentEntity)
        FParentEntity->NotifyObject(this, noRemove);
    if (FChildEntity && FChildEntity != FParentEntity)
        FChildEntity->NotifyObject(this, noRemove);
    SetKeyIndexRef(nullptr);
    BeginDestroy();
}

TkrRelationInstance *TkrRelationInstance::Create(TkrModelObject *, qint64)
{
    RaiseInternalError();
}

void TkrRelationInstance::SetKeyIndexRef(TkrIndex *v)
{
    if (FIndex == v)
        return;
    TkrIndex *old = FIndex;
    FIndex = v;
    if (old)
        old->NotifyObject(this, noRemove);
    if (v)
        v->NotifyObject(this, noInsert);
}

void TkrRelationInstance::NotifyObject(TkrModelObject *AObject, std::uint8_t Operation)
{
    if (AObject != nullptr && Operation == noRemove) {
        if (AObject == FParentEntity || AObject == FChildEntity) {
            if (!Destroying() && !FFreeing) {
                delete this;
                return;
            }
        } else if (AObject == FIndex) {
            // The key went: fall back to the parent's primary key, or none
            // while the parent itself goes.
            TkrIndex *pk = FParentEntity->PrimaryKey();
            if (pk == AObject || (pk && pk->Destroying()) || FParentEntity->Destroying())
                pk = nullptr;
            FIndex = nullptr; // the key is unregistering us itself
            SetKeyIndexRef(pk);
            if (pk)
                RefreshForeignKey(false);
        } else if (AObject == FSubType) {
            FSubType = nullptr;
        }
    }
    TkrModelObject::NotifyObject(AObject, Operation);
}

void TkrRelationInstance::SetIndex(TkrIndex *v)
{
    if (FIndex == v)
        return;
    SetKeyIndexRef(v);
    MarkModified();
    RefreshForeignKey(false);
}

void TkrRelationInstance::LoadActions()
{
    const TkrOption &o = gOption;
    auto load = [this](TkrRIAction pi, TkrRIAction pu, TkrRIAction pd, TkrRIAction ci, TkrRIAction cu,
                       TkrRIAction cd) {
        FParentInsertAction = pi;
        FParentUpdateAction = pu;
        FParentDeleteAction = pd;
        FChildInsertAction = ci;
        FChildUpdateAction = cu;
        FChildDeleteAction = cd;
    };
    switch (FRelationType) {
    case rtIdentifying:
        load(o.RelPInsIndent, o.RelPUpdIndent, o.RelPDelIndent, o.RelCInsIndent, o.RelCUpdIndent,
             o.RelCDelIndent);
        break;
    case rtNonIdentifying:
        if (FNotNulls)
            load(o.RelPInsNonIndent, o.RelPUpdNonIndent, o.RelPDelNonIndent, o.RelCInsNonIndent,
                 o.RelCUpdNonIndent, o.RelCDelNonIndent);
        else
            load(o.RelPInsNonIndentNull, o.RelPUpdNonIndentNull, o.RelPDelNonIndentNull,
                 o.RelCInsNonIndentNull, o.RelCUpdNonIndentNull, o.RelCDelNonIndentNull);
        break;
    default:
        break;
    }
}

void TkrRelationInstance::SetRelationType(TkrRelationType v)
{
    if (!SetField(FRelationType, v))
        return;
    if (v == rtIdentifying)
        FNotNulls = true;
    else if (v == rtMoreToMore)
        FNotNulls = false;
    LoadActions();
    if (!FChildEntity->Destroying())
        FChildEntity->RefreshDependent();
    RefreshForeignKey(false);
}

void TkrRelationInstance::SetNotNulls(bool v)
{
    if (FRelationType != rtNonIdentifying)
        return;
    if (!SetField(FNotNulls, v))
        return;
    LoadActions();
}

void TkrRelationInstance::SetShowType(TkrShowType v)
{
    if (SetField(FShowType, v))
        ChangedModelType();
}

TkrAttribute *TkrRelationInstance::GetChildAttr(const TkrAttribute *ParentAttr) const
{
    if (FChildEntity == nullptr)
        return nullptr;
    TkrAttribute *result = nullptr;
    for (TkrAttribute *a : FChildEntity->Attributes()) {
        const TkrFKList &fk = a->FKItems();
        for (qsizetype j = 0; j < fk.Count(); ++j) {
            if (fk.GetRelation(j) == this && fk.GetAttr(j) == ParentAttr) {
                result = a;
                break;
            }
        }
    }
    return result;
}

bool TkrRelationInstance::CanPropagate() const
{
    return !FFreeing && !Destroying() && FModel != nullptr && !FModel->Updating() && !FModel->Destroying() &&
           FParentEntity != nullptr && FChildEntity != nullptr && FIndex != nullptr &&
           !FParentEntity->Destroying() && !FChildEntity->Destroying() && !FIndex->Destroying();
}

void TkrRelationInstance::RefreshForeignKey(bool RefreshAll)
{
    TkrRefreshPass pass;
    RefreshPass(RefreshAll, pass);
}

bool TkrRelationInstance::RefreshPass(bool RefreshAll, TkrRefreshPass &pass)
{
    if (!CanPropagate())
        return false;
    pass.onPath.insert(this);
    pass.ranAt.insert(this, ++pass.clock);

    QSet<const TkrModelObject *> keySet;
    for (TkrModelObject *c : FIndex->Columns().RawItems())
        keySet.insert(c);
    bool changed = UnlinkColumns(keySet);
    if (FRelationType != rtMoreToMore) {
        // Taken after the unlinking (which may free columns) and copied, as
        // new key columns of the child may join a key being read.
        QList<TkrAttribute *> keyColumns;
        for (TkrAttribute *c : FIndex->Columns())
            keyColumns.append(c);
        changed = LinkColumns(keyColumns, RefreshAll) || changed;
    }
    if (changed)
        pass.changedAt.insert(FChildEntity, ++pass.clock);

    if (FRelationType == rtIdentifying)
        RefreshChildRelations(RefreshAll, pass);
    FChildEntity->Invalidate();
    NameChildKey();
    pass.onPath.remove(this);
    return changed;
}

bool TkrRelationInstance::UnlinkColumns(const QSet<const TkrModelObject *> &keySet)
{
    bool changed = false;
    const bool keepKeyColumns = FRelationType != rtMoreToMore;
    const TkrAttributeList &attrs = FChildEntity->Attributes();
    for (qsizetype i = attrs.Count() - 1; i >= 0; --i) {
        if (i >= attrs.Count())
            continue;
        TkrAttribute *a = attrs.GetItem(i);
        TkrFKList &fk = a->FKItems();
        for (qsizetype j = fk.Count() - 1; j >= 0; --j) {
            if (fk.GetRelation(j) != this)
                continue;
            TkrAttribute *column = fk.GetAttr(j);
            // A column still in the key keeps its link, shared or not: an
            // attribute shared by two relationships must not lose the link
            // of one and be relinked to another key column.
            if (column != nullptr && keepKeyColumns && keySet.contains(column))
                continue;
            // An item without column from a load names none; one whose
            // column was freed still carries its ID and goes like a column
            // taken out of the key.
            const bool noColumn = column == nullptr && fk.GetAttrID(j) == 0;
            if (fk.Count() > 1 || noColumn || !a->FKCreate()) {
                fk.Delete(j);
                changed = true;
                continue;
            }
            delete a;
            changed = true;
            break;
        }
    }
    return changed;
}

bool TkrRelationInstance::LinkColumns(const QList<TkrAttribute *> &keyColumns, bool RefreshAll)
{
    bool changed = false;
    const TkrAttributeList &attrs = FChildEntity->Attributes();

    // The first attribute whose first item of this relationship names the
    // key column, and the attributes by logical name (a-z folded) in list order.
    QHash<const TkrAttribute *, TkrAttribute *> linked;
    QHash<QString, QList<TkrAttribute *>> byName;
    QHash<const TkrAttribute *, qsizetype> position;
    TakenNames taken;
    qsizetype pos = 0;
    for (TkrAttribute *a : attrs) {
        position.insert(a, pos++);
        taken.Add(a, 1);
        const TkrFKList &fk = a->FKItems();
        for (qsizetype j = 0; j < fk.Count(); ++j) {
            if (fk.GetRelation(j) != this)
                continue;
            if (TkrAttribute *c = fk.GetAttr(j); c && !linked.contains(c))
                linked.insert(c, a);
            break;
        }
        byName[FoldAZ(a->Name())].append(a);
    }
    auto fileByName = [&](TkrAttribute *a) {
        QList<TkrAttribute *> &bucket = byName[FoldAZ(a->Name())];
        const qsizetype p = position.value(a);
        qsizetype at = bucket.size();
        while (at > 0 && position.value(bucket.at(at - 1)) > p)
            --at;
        bucket.insert(at, a);
    };

    for (TkrAttribute *K : keyColumns) {
        TkrAttribute *target = linked.value(K);
        bool created = false;
        if (target == nullptr) {
            for (TkrAttribute *a : byName.value(FoldAZ(K->Name()))) {
                if (a != K) {
                    target = a;
                    break;
                }
            }
        }
        if (target == nullptr) {
            target = new TkrAttribute(FChildEntity, FModel->MaxID());
            if (K->ColumnType() == stLogical || K->ColumnType() == stPhysical)
                target->SetColumnType(K->ColumnType());
            position.insert(target, pos++);
            taken.Add(target, 1);
            created = true;
            changed = true;
        }
        const bool fkCreate = created || target->FKCreate();

        if (RefreshAll || created) {
            const ColumnState before = StateOf(target);
            const QString oldKey = FoldAZ(target->Name());
            // The target never conflicts with itself.
            taken.Add(target, -1);
            const QString lname = taken.Unique(K->Name());
            target->SetName(lname);
            target->SetColumnName(lname != K->Name() ? taken.Unique(K->ColumnName()) : K->ColumnName());
            target->SetIsPrimaryKey(FRelationType != rtNonIdentifying);
            target->SetDataType(K->DataType());
            target->SetDataLength(K->DataLength());
            target->SetDataScale(K->DataScale());
            target->SetNotNull(K->NotNull());
            target->SetDefaultValue(K->DefaultValue());
            target->SetRuleValue(K->RuleValue());
            target->SetDefinition(K->Definition());
            target->SetDefaultObject(K->DefaultObject());
            target->SetRuleObject(K->RuleObject());
            target->SetDomainObject(K->DomainObject());
            target->SetCodeDefineObject(K->CodeDefineObject());
            taken.Add(target, 1);
            if (!(StateOf(target) == before))
                changed = true;
            if (created) {
                fileByName(target);
            } else if (FoldAZ(target->Name()) != oldKey) {
                byName[oldKey].removeOne(target);
                fileByName(target);
            }
        }
        if (!HasEntryOf(target, this)) {
            target->FKItems().Add(this, K, ID(), K->ID());
            changed = true;
        }
        target->SetFKCreate(fkCreate);
    }
    return changed;
}

void TkrRelationInstance::RefreshChildRelations(bool RefreshAll, TkrRefreshPass &pass)
{
    // Refreshes create and free columns only, never relationships, so the
    // copy stays valid.
    const QList<TkrModelObject *> relations = FChildEntity->Relations().RawItems();
    const quint64 childChanged = pass.changedAt.value(FChildEntity, 0);
    for (qsizetype i = relations.size() - 1; i >= 0; --i) {
        auto *r = dynamic_cast<TkrRelationInstance *>(relations.at(i));
        if (r == nullptr || r->FParentEntity != FChildEntity || pass.onPath.contains(r))
            continue;
        const auto ran = pass.ranAt.constFind(r);
        if (ran != pass.ranAt.cend() && childChanged < ran.value())
            continue;
        r->RefreshPass(RefreshAll, pass);
    }
}

void TkrRelationInstance::NameChildKey()
{
    bool clustered = false;
    for (TkrIndex *x : FParentEntity->Indexes())
        if (x->IndexType() == itPrimary)
            clustered = x->Clustered();
    for (TkrIndex *x : FChildEntity->Indexes()) {
        if (x->IndexType() != itPrimary || !x->PhysicalName().isEmpty())
            continue;
        const TkrDatabaseType db = FModel->DBOption.DBType;
        if (db == dtSQLServer || db == dtSQLAzure)
            x->SetClustered(clustered);
        const QString table = FChildEntity->PhysicalName();
        const QString name = gOption.PKeyType == 0 ? gOption.PKeyValue + table : table + gOption.PKeyValue;
        // The target's name limit holds for generated names too.
        x->SetPhysicalName(CutUnits(name, FModel->GetPNameSize()));
        break;
    }
}

void TkrRelationInstance::DeleteForeignKey()
{
    if (FChildEntity == nullptr)
        return;
    // A child or model on its way out only needs the items gone.
    const bool unlinkOnly = FChildEntity->Destroying() || (FModel && FModel->Destroying());
    const bool keepColumns = gOption.RelEraseMode == rmNotErase;
    const TkrAttributeList &attrs = FChildEntity->Attributes();
    for (qsizetype i = attrs.Count() - 1; i >= 0; --i) {
        if (i >= attrs.Count())
            continue;
        TkrAttribute *a = attrs.GetItem(i);
        TkrFKList &fk = a->FKItems();
        for (qsizetype j = fk.Count() - 1; j >= 0; --j) {
            if (fk.GetRelation(j) != this)
                continue;
            if (unlinkOnly || keepColumns || !a->FKCreate() || fk.Count() > 1) {
                fk.Delete(j);
                continue;
            }
            delete a;
            break;
        }
    }
    if (unlinkOnly)
        return;
    if (FRelationType == rtIdentifying) {
        TkrRefreshPass pass;
        pass.onPath.insert(this);
        RefreshChildRelations(false, pass);
    }
    FChildEntity->Invalidate();
}

void TkrRelationInstance::LinkParentColumnGone(const TkrAttribute *Column)
{
    if (FChildEntity == nullptr || Column == nullptr)
        return;
    // The item keeps the column's ID: the next refresh treats it like a
    // column taken out of the key.
    for (TkrAttribute *a : FChildEntity->Attributes()) {
        TkrFKList &fk = a->FKItems();
        for (qsizetype j = 0; j < fk.Count(); ++j)
            if (fk.GetRelation(j) == this && fk.GetAttr(j) == Column)
                fk.SetAttr(j, nullptr);
    }
}

void TkrRelationInstance::SaveToXML(TkrXmlWriter &w) const
{
    XmlBeginObject(w, u"RELATION"_s, ID());
    w.writeAttribute(u"P-NAME"_s, FPhysicalName);
    XmlWriteInt(w, u"INDEX"_s, FIndex ? FIndex->ID() : 0);
    XmlWriteInt(w, u"R-TYPE"_s, FRelationType);
    XmlWriteBool(w, u"NULL"_s, FNotNulls);
    XmlWriteInt(w, u"CARDINALITY"_s, FCardinality);
    XmlWriteInt(w, u"CARDINALITYC"_s, FCardinalityConst);
    w.writeAttribute(u"VERBP-C"_s, FVerbPtoC);
    w.writeAttribute(u"VERBC-P"_s, FVerbCtoP);
    w.writeAttribute(u"COMMENT"_s, FDefinition);
    XmlWriteBool(w, u"DEFERRABLE"_s, FDeferrable);
    XmlWriteInt(w, u"SHOWTYPE"_s, FShowType);
    XmlWriteInt(w, u"P-ENTITY"_s, FParentEntity ? FParentEntity->ID() : 0);
    XmlWriteInt(w, u"C-ENTITY"_s, FChildEntity ? FChildEntity->ID() : 0);
    w.writeStartElement(u"P-ACTION"_s);
    XmlWriteInt(w, u"INS"_s, FParentInsertAction);
    XmlWriteInt(w, u"UPD"_s, FParentUpdateAction);
    XmlWriteInt(w, u"DEL"_s, FParentDeleteAction);
    w.writeEndElement();
    w.writeStartElement(u"C-ACTION"_s);
    XmlWriteInt(w, u"INS"_s, FChildInsertAction);
    XmlWriteInt(w, u"UPD"_s, FChildUpdateAction);
    XmlWriteInt(w, u"DEL"_s, FChildDeleteAction);
    w.writeEndElement();
    w.writeEndElement();
}

TkrRelationInstance *TkrRelationInstance::LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node,
                                                      int IDSign, QStringList *Skipped)
{
    const int S = IDSignOf(IDSign);
    const qint64 id = XmlReadInt64(Node, u"ID"_s) * S;
    auto *parent = AOwner->FindID<TkrEntityInstance>(XmlReadInt64(Node, u"P-ENTITY"_s) * S);
    auto *child = AOwner->FindID<TkrEntityInstance>(XmlReadInt64(Node, u"C-ENTITY"_s) * S);
    if (parent == nullptr || child == nullptr) {
        // One dangling relationship must not make the whole file unreadable:
        // it is left out and the loader tells the user.
        if (IDSign > 0 && Skipped)
            Skipped->append(RelationSkippedText(id));
        return nullptr;
    }
    auto *r = new TkrRelationInstance(AOwner, id, parent, child);
    r->FPhysicalName = XmlReadStr(Node, u"P-NAME"_s);
    r->FRelationType = ReadEnum<TkrRelationType>(Node, u"R-TYPE"_s, rtView);
    if (Node.hasAttribute(u"R-TYPE"_s) && XmlReadInt64(Node, u"R-TYPE"_s, -1) != r->FRelationType) {
        // A damaged type must not move columns into the child's key.
        r->FRelationType = rtNonIdentifying;
        if (IDSign > 0 && Skipped)
            Skipped->append(RelationTypeUnknownText(id));
    }
    r->FNotNulls = XmlReadBool(Node, u"NULL"_s);
    r->FCardinality = ReadEnum<TkrCardinality>(Node, u"CARDINALITY"_s, cdConst);
    r->FCardinalityConst = XmlReadInt(Node, u"CARDINALITYC"_s);
    r->FVerbPtoC = XmlReadStr(Node, u"VERBP-C"_s);
    r->FVerbCtoP = XmlReadStr(Node, u"VERBC-P"_s);
    r->FDefinition = XmlReadStr(Node, u"COMMENT"_s);
    r->FDeferrable = XmlReadBool(Node, u"DEFERRABLE"_s);
    r->FShowType = ReadEnum<TkrShowType>(Node, u"SHOWTYPE"_s, stPhysical);
    r->SetIndex(parent->FindID<TkrIndex>(XmlReadRefID(Node, u"INDEX"_s, IDSign)));
    XmlForEachChild(Node, [&](const TkrXmlElement &c) {
        const QString tag = c.tagName();
        if (tag == u"P-ACTION") {
            r->FParentInsertAction = ReadEnum<TkrRIAction>(c, u"INS"_s, raSetNull);
            r->FParentUpdateAction = ReadEnum<TkrRIAction>(c, u"UPD"_s, raSetNull);
            r->FParentDeleteAction = ReadEnum<TkrRIAction>(c, u"DEL"_s, raSetNull);
        } else if (tag == u"C-ACTION") {
            r->FChildInsertAction = ReadEnum<TkrRIAction>(c, u"INS"_s, raSetNull);
            r->FChildUpdateAction = ReadEnum<TkrRIAction>(c, u"UPD"_s, raSetNull);
            r->FChildDeleteAction = ReadEnum<TkrRIAction>(c, u"DEL"_s, raSetNull);
        }
    });
    return r;
}
