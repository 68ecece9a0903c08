#include "model/relationship.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>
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
    // The parents through identifying relationships, read once per entity
    // and pass (refreshes never add, remove or retype relationships).
    QHash<const TkrEntityInstance *, QList<const TkrEntityInstance *>> identifyingParents;
    // Relationships on the path whose parent's keys a refresh below them
    // changed: they run again once the path is done.
    QList<TkrRelationInstance *> deferred;
    QSet<const TkrRelationInstance *> isDeferred;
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

const TkrRelationLink *LinkOf(const TkrModelObject *o)
{
    return dynamic_cast<const TkrRelationLink *>(o);
}

// An item of an identifying relationship other than rel: the column belongs
// to that relationship's key as well.
bool HasOtherIdentifyingEntry(const TkrAttribute *a, const TkrModelObject *rel)
{
    const TkrFKList &fk = a->FKItems();
    for (qsizetype j = 0; j < fk.Count(); ++j) {
        const TkrModelObject *r = fk.GetRelation(j);
        if (r != rel && r != nullptr && LinkOf(r) && LinkOf(r)->LinkIdentifying())
            return true;
    }
    return false;
}

// The IDs of the columns of every index of an entity, index by index: when
// they change, the relationships that carry them need a refresh. IDs, not
// pointers: a freed column's address may come back for a new one.
QList<qint64> IndexColumnIDs(const TkrEntityInstance *e)
{
    QList<qint64> ids;
    for (TkrIndex *x : e->Indexes()) {
        ids << x->ID() << x->Columns().Count();
        for (const TkrModelObject *c : x->Columns().RawItems())
            ids << c->ID();
    }
    return ids;
}

const QList<const TkrEntityInstance *> &IdentifyingParents(TkrRefreshPass &pass, const TkrEntityInstance *e)
{
    auto it = pass.identifyingParents.constFind(e);
    if (it != pass.identifyingParents.cend())
        return it.value();
    QList<const TkrEntityInstance *> parents;
    for (const TkrModelObject *o : e->Relations().RawItems()) {
        const auto *r = dynamic_cast<const TkrRelationInstance *>(o);
        if (r && !r->Freeing() && r->LinkIdentifying() && r->ChildEntity() == e)
            parents.append(r->ParentEntity());
    }
    return pass.identifyingParents.insert(e, parents).value();
}

// True when an identifying relationship from parent to child closes a cycle:
// child already reaches parent through identifying relationships.
bool ClosesIdentifyingCycle(TkrRefreshPass &pass, const TkrEntityInstance *parent,
                            const TkrEntityInstance *child)
{
    if (parent == child)
        return true;
    QSet<const TkrEntityInstance *> seen{parent};
    QList<const TkrEntityInstance *> pending{parent};
    while (!pending.isEmpty()) {
        const TkrEntityInstance *e = pending.takeLast();
        for (const TkrEntityInstance *p : IdentifyingParents(pass, e)) {
            if (p == child)
                return true;
            if (!seen.contains(p)) {
                seen.insert(p);
                pending.append(p);
            }
        }
    }
    return false;
}

// The child columns a key column derives from: following its items
// upwards (of identifying relationships only, or of all) reaches them.
QList<const TkrAttribute *> ChildColumnsBehind(const TkrAttribute *K, const TkrEntityInstance *child,
                                               bool identifyingOnly)
{
    QList<const TkrAttribute *> reached;
    QSet<const TkrAttribute *> seen{K};
    QList<const TkrAttribute *> pending{K};
    while (!pending.isEmpty()) {
        const TkrFKList &fk = pending.takeLast()->FKItems();
        for (qsizetype j = 0; j < fk.Count(); ++j) {
            const auto *r = dynamic_cast<const TkrRelationInstance *>(fk.GetRelation(j));
            // The columns of a parent on its way out may be gone already.
            if (r == nullptr || r->Freeing() || r->ParentEntity()->Destroying() ||
                (identifyingOnly && r->RelationType() != rtIdentifying))
                continue;
            const TkrAttribute *up = fk.GetAttr(j);
            if (up == nullptr || seen.contains(up))
                continue;
            if (up->Entity() == child)
                reached.append(up);
            seen.insert(up);
            pending.append(up);
        }
    }
    return reached;
}

// The key columns the parent holds through an identifying cycle: carrying
// them back into the child would add a column at every refresh.
QSet<const TkrAttribute *> HeldThroughCycle(const QList<TkrAttribute *> &keyColumns,
                                            const TkrEntityInstance *child)
{
    QSet<const TkrAttribute *> held;
    for (const TkrAttribute *K : keyColumns)
        if (!ChildColumnsBehind(K, child, true).isEmpty())
            held.insert(K);
    return held;
}

// The pairs (key column ID, child column ID) where the key column derives
// from the child column through a cycle of any relationships. Linking the
// two would make the column carry itself: every refresh would go round the
// cycle again, renaming and re-keying the column on each turn.
QSet<QPair<qint64, qint64>> DerivedPairs(const QList<TkrAttribute *> &keyColumns,
                                         const TkrEntityInstance *child)
{
    QSet<QPair<qint64, qint64>> pairs;
    for (const TkrAttribute *K : keyColumns) {
        if (K->FKItems().Count() == 0)
            continue;
        for (const TkrAttribute *a : ChildColumnsBehind(K, child, false))
            pairs.insert({K->ID(), a->ID()});
    }
    return pairs;
}

} // namespace

QString RelationSkippedText(qint64 AID)
{
    return u"リレーションシップ (ID: %1) の親または子のエンティティが見つからないため、読み込みませんでした。"_s
        .arg(AID);
}

QString RelationKeyMissingText(qint64 AID, qint64 AIndexID)
{
    return u"リレーションシップ (ID: %1) の参照するキー (ID: %2) が親エンティティのインデックスではないため、キーの指定を読み込みませんでした。"_s
        .arg(AID)
        .arg(AIndexID);
}

QString IndexColumnMissingText(qint64 AIndexID, qint64 AColumnID)
{
    return u"インデックス (ID: %1) の列 (ID: %2) がエンティティの属性ではないため、読み込みませんでした。"_s
        .arg(AIndexID)
        .arg(AColumnID);
}

QString KeyColumnsJoinedText(qint64 AEntityID)
{
    return u"エンティティ (ID: %1) の主キーの列と属性の主キー指定が一致しないため、どちらかで主キーとされた列をすべて主キーの列にしました。"_s
        .arg(AEntityID);
}

QString NestedElementSkippedText(const QString &AOwnerTag, qint64 AOwnerID, const QString &ATag)
{
    return u"%1 (ID: %2) の中の要素 %3 はこの位置に書かれることのない要素のため、読み込みませんでした。"_s.arg(AOwnerTag)
        .arg(AOwnerID)
        .arg(ATag);
}

QString FKItemMissingText(qint64 AAttrID, qint64 ARelationID, qint64 AParentAttrID)
{
    return u"属性 (ID: %1) の外部キーの参照先 (リレーションシップ ID: %2、親の属性 ID: %3) が見つからないため、読み込みませんでした。"_s
        .arg(AAttrID)
        .arg(ARelationID)
        .arg(AParentAttrID);
}

QString RelationTypeUnknownText(qint64 AID)
{
    return u"リレーションシップ (ID: %1) の種類を読み取れないため、非依存リレーションシップとして読み込みました。"_s
        .arg(AID);
}

QStringList IdentifyingCycleTexts(const TkrModelInstance &root)
{
    using Entity = const TkrEntityInstance *;
    QHash<Entity, QList<Entity>> children;
    QSet<Entity> selfReferencing;
    for (TkrRelationInstance *r : root.Relations()) {
        if (r->RelationType() != rtIdentifying)
            continue;
        if (r->ParentEntity() == r->ChildEntity())
            selfReferencing.insert(r->ParentEntity());
        else
            children[r->ParentEntity()].append(r->ChildEntity());
    }
    QHash<Entity, qsizetype> position;
    for (TkrEntityInstance *e : root.Entities())
        position.insert(e, position.size());

    // The strongly connected parts of the identifying graph (Tarjan, without
    // recursion: chains may be long).
    struct Frame
    {
        Entity e;
        qsizetype next;
    };
    QHash<Entity, int> order, low;
    QSet<Entity> onStack;
    QList<Entity> stack;
    QList<QList<Entity>> cycles;
    const QList<Entity> none;
    auto enter = [&](Entity e, QList<Frame> &frames) {
        order.insert(e, int(order.size()));
        low.insert(e, order.value(e));
        stack.append(e);
        onStack.insert(e);
        frames.append({e, 0});
    };
    for (TkrEntityInstance *start : root.Entities()) {
        if (order.contains(start))
            continue;
        QList<Frame> frames;
        enter(start, frames);
        while (!frames.isEmpty()) {
            const Entity e = frames.last().e;
            const auto found = children.constFind(e);
            const QList<Entity> &next = found == children.cend() ? none : found.value();
            if (frames.last().next < next.size()) {
                const Entity w = next.at(frames.last().next++);
                if (!order.contains(w))
                    enter(w, frames);
                else if (onStack.contains(w))
                    low[e] = std::min(low.value(e), order.value(w));
                continue;
            }
            frames.removeLast();
            if (!frames.isEmpty())
                low[frames.last().e] = std::min(low.value(frames.last().e), low.value(e));
            if (low.value(e) != order.value(e))
                continue;
            QList<Entity> part;
            Entity w = nullptr;
            do {
                w = stack.takeLast();
                onStack.remove(w);
                part.append(w);
            } while (w != e);
            if (part.size() > 1 || selfReferencing.contains(e))
                cycles.append(part);
        }
    }

    QStringList texts;
    for (QList<Entity> &part : cycles) {
        std::sort(part.begin(), part.end(),
                  [&](Entity a, Entity b) { return position.value(a) < position.value(b); });
        QStringList names;
        for (Entity e : part)
            names.append(e->Name().isEmpty() ? e->PhysicalName() : e->Name());
        texts.append(u"識別リレーションシップが循環しています (エンティティ: %1)。"
                     u"この循環を通しては主キーを子に反映しません。"_s.arg(names.join(u"、"_s)));
    }
    return texts;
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
           FParentEntity != nullptr && FChildEntity != nullptr && !FParentEntity->Destroying() &&
           !FChildEntity->Destroying() && (FIndex == nullptr || !FIndex->Destroying());
}

void TkrRelationInstance::RefreshForeignKey(bool RefreshAll)
{
    TkrRefreshPass pass;
    RefreshPass(RefreshAll, pass);
    RunDeferred(RefreshAll, pass);
}

void TkrRelationInstance::RunDeferred(bool RefreshAll, TkrRefreshPass &pass)
{
    // A cycle through a non-identifying relationship may take a column out
    // of a key that a relationship earlier on the path carries. Bounded: a
    // model that keeps changing its keys stops after a few rounds.
    for (int round = 0; round < 8 && !pass.deferred.isEmpty(); ++round) {
        const QList<TkrRelationInstance *> again = std::exchange(pass.deferred, {});
        pass.isDeferred.clear();
        for (TkrRelationInstance *r : again)
            r->RefreshPass(RefreshAll, pass);
    }
    // Those left over keep their columns, but no item naming a column that
    // went: nothing may read a parent column through it.
    for (TkrRelationInstance *r : std::exchange(pass.deferred, {}))
        if (r->CanPropagate())
            r->DropItemsWithoutColumn();
    pass.isDeferred.clear();
}

void TkrRelationInstance::DropItemsWithoutColumn()
{
    for (TkrAttribute *a : FChildEntity->Attributes()) {
        TkrFKList &fk = a->FKItems();
        for (qsizetype j = fk.Count() - 1; j >= 0; --j)
            if (fk.GetRelation(j) == this && fk.GetAttr(j) == nullptr)
                fk.Delete(j);
    }
}

bool TkrRelationInstance::RefreshPass(bool RefreshAll, TkrRefreshPass &pass)
{
    if (!CanPropagate())
        return false;
    pass.onPath.insert(this);
    pass.ranAt.insert(this, ++pass.clock);
    const QList<qint64> childKeysBefore = IndexColumnIDs(FChildEntity);
    bool changed = CarryKey(RefreshAll, pass);
    // A self reference may change the very key it carries (a column taken
    // out of it or put into it): carried again until the key holds still.
    for (int again = 0; again < 3 && FParentEntity == FChildEntity && FIndex != nullptr; ++again) {
        const QList<qint64> keyBefore = IndexColumnIDs(FParentEntity);
        if (!CarryKey(false, pass) && IndexColumnIDs(FParentEntity) == keyBefore)
            break;
        changed = true;
    }
    if (changed)
        pass.changedAt.insert(FChildEntity, ++pass.clock);

    // A change of the child's keys reaches the relationships that carry
    // them, whatever this relationship's type.
    const bool keysChanged = IndexColumnIDs(FChildEntity) != childKeysBefore;
    if (FRelationType == rtIdentifying || keysChanged)
        RefreshChildRelations(RefreshAll, keysChanged, pass);
    FChildEntity->Invalidate();
    NameChildKey();
    pass.onPath.remove(this);
    return changed;
}

bool TkrRelationInstance::CarryKey(bool RefreshAll, TkrRefreshPass &pass)
{
    // The key columns this relationship carries; none for many-to-many or
    // without a key.
    QList<TkrAttribute *> keyColumns;
    if (FIndex != nullptr && FRelationType != rtMoreToMore) {
        for (TkrAttribute *c : FIndex->Columns())
            keyColumns.append(c);
        if (FRelationType == rtIdentifying && ClosesIdentifyingCycle(pass, FParentEntity, FChildEntity)) {
            const QSet<const TkrAttribute *> held = HeldThroughCycle(keyColumns, FChildEntity);
            keyColumns.removeIf([&](const TkrAttribute *c) { return held.contains(c); });
        }
    }
    QSet<const TkrModelObject *> keySet;
    for (TkrAttribute *c : keyColumns)
        keySet.insert(c);
    const QSet<QPair<qint64, qint64>> derived = DerivedPairs(keyColumns, FChildEntity);
    // Without a key the items go but the columns stay, as the relationship
    // propagates nothing (and the file keeps no item without a key).
    bool changed = UnlinkColumns(keySet, derived, FIndex == nullptr);
    if (!keyColumns.isEmpty()) {
        // Read again after the unlinking, which may free columns of a
        // self-referencing parent; copied, as new key columns of the child
        // may join a key being read.
        QList<TkrAttribute *> current;
        for (TkrAttribute *c : FIndex->Columns())
            if (keySet.contains(c))
                current.append(c);
        changed = LinkColumns(current, keySet, derived, RefreshAll) || changed;
    }
    return changed;
}

bool TkrRelationInstance::UnlinkColumns(const QSet<const TkrModelObject *> &keySet,
                                        const QSet<QPair<qint64, qint64>> &derived, bool keepColumns)
{
    const TkrAttributeList &attrs = FChildEntity->Attributes();
    // One item per key column and one key column per child column: the first
    // item of this relationship (in list order) naming a key column no other
    // column claimed yet stays; every other item of this relationship goes.
    // A column still in the key keeps its link, shared or not.
    QHash<const TkrAttribute *, qsizetype> kept;
    QSet<const TkrModelObject *> claimed;
    for (TkrAttribute *a : attrs) {
        const TkrFKList &fk = a->FKItems();
        for (qsizetype j = 0; j < fk.Count(); ++j) {
            const TkrAttribute *column = fk.GetAttr(j);
            if (fk.GetRelation(j) != this || column == nullptr || !keySet.contains(column) ||
                claimed.contains(column) || derived.contains({column->ID(), a->ID()}))
                continue;
            claimed.insert(column);
            kept.insert(a, j);
            break;
        }
    }

    bool changed = false;
    for (qsizetype i = attrs.Count() - 1; i >= 0; --i) {
        if (i >= attrs.Count())
            continue;
        TkrAttribute *a = attrs.GetItem(i);
        TkrFKList &fk = a->FKItems();
        const qsizetype keep = kept.value(a, -1);
        for (qsizetype j = fk.Count() - 1; j >= 0; --j) {
            if (fk.GetRelation(j) != this || (j == keep && fk.GetAttr(j) != nullptr))
                continue;
            // An item without column from a load names none; one whose
            // column was freed still carries its ID and goes like a column
            // taken out of the key.
            const bool noColumn = fk.GetAttr(j) == nullptr && fk.GetAttrID(j) == 0;
            changed = true;
            if (keepColumns || fk.Count() > 1 || noColumn || !a->FKCreate()) {
                fk.Delete(j);
                continue;
            }
            delete a;
            break;
        }
    }
    return changed;
}

bool TkrRelationInstance::LinkColumns(const QList<TkrAttribute *> &keyColumns,
                                      const QSet<const TkrModelObject *> &keySet,
                                      const QSet<QPair<qint64, qint64>> &derived, bool RefreshAll)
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
            // A column that carries a key column of this relationship already,
            // is one (a self reference) or is where the key column comes
            // from is never linked to it.
            for (TkrAttribute *a : byName.value(FoldAZ(K->Name()))) {
                if (!keySet.contains(a) && !HasEntryOf(a, this) && !derived.contains({K->ID(), a->ID()})) {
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
            // A non-identifying refresh takes out of the key only a column it
            // created and no identifying relationship carries: the child's own
            // key columns stay.
            if (FRelationType != rtNonIdentifying)
                target->SetIsPrimaryKey(true);
            else if (fkCreate && !HasOtherIdentifyingEntry(target, this))
                target->SetIsPrimaryKey(false);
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
        // The columns of an identifying relationship belong to the child's
        // key, whether they were created or found.
        if (FRelationType == rtIdentifying && !target->IsPrimaryKey()) {
            target->SetIsPrimaryKey(true);
            changed = true;
        }
        if (!HasEntryOf(target, this)) {
            target->FKItems().Add(this, K, ID(), K->ID());
            changed = true;
        }
        target->SetFKCreate(fkCreate);
    }
    return changed;
}

void TkrRelationInstance::RefreshChildRelations(bool RefreshAll, bool keysChanged, TkrRefreshPass &pass)
{
    // Refreshes create and free columns only, never relationships, so the
    // copy stays valid.
    const QList<TkrModelObject *> relations = FChildEntity->Relations().RawItems();
    const quint64 childChanged = pass.changedAt.value(FChildEntity, 0);
    for (qsizetype i = relations.size() - 1; i >= 0; --i) {
        auto *r = dynamic_cast<TkrRelationInstance *>(relations.at(i));
        if (r == nullptr || r->FParentEntity != FChildEntity || r->FFreeing)
            continue;
        if (pass.onPath.contains(r)) {
            if (keysChanged && !pass.isDeferred.contains(r)) {
                pass.isDeferred.insert(r);
                pass.deferred.append(r);
            }
            continue;
        }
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
    const QList<qint64> childKeysBefore = unlinkOnly ? QList<qint64>() : IndexColumnIDs(FChildEntity);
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
    // Freed columns may have left the child's keys (a column the user made a
    // key column, one in a unique key): the relationships carrying them follow.
    const bool keysChanged = IndexColumnIDs(FChildEntity) != childKeysBefore;
    if (FRelationType == rtIdentifying || keysChanged) {
        TkrRefreshPass pass;
        pass.onPath.insert(this);
        RefreshChildRelations(false, keysChanged, pass);
        pass.onPath.remove(this);
        RunDeferred(false, pass);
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
    // Written only when set, so files of other models stay as they were.
    if (FInitiallyImmediate)
        XmlWriteBool(w, u"IMMEDIATE"_s, true);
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
    auto *r = new TkrRelationInstance(AOwner, XmlReadObjectID(Node, IDSign), parent, child);
    r->FPhysicalName = XmlReadStr(Node, u"P-NAME"_s);
    // Read without the number notes: a damaged type has its own warning.
    qint64 storedType = -1;
    const bool typeRead = XmlTryReadInt(Node, u"R-TYPE"_s, storedType);
    r->FRelationType = typeRead && storedType >= 0 && storedType <= rtView ? TkrRelationType(storedType)
                                                                          : TkrRelationType(0);
    if (Node.hasAttribute(u"R-TYPE"_s) && (!typeRead || storedType != r->FRelationType)) {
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
    r->FInitiallyImmediate = XmlReadBool(Node, u"IMMEDIATE"_s);
    r->FShowType = ReadEnum<TkrShowType>(Node, u"SHOWTYPE"_s, stPhysical);
    const qint64 indexID = XmlReadRefID(Node, u"INDEX"_s, IDSign);
    TkrIndex *index = parent->FindID<TkrIndex>(indexID);
    // A key of the parent's that is not there (or names something else):
    // the foreign key would change without a word.
    if (index == nullptr && indexID != 0)
        AOwner->AddLoadWarning(RelationKeyMissingText(r->ID(), indexID));
    r->SetIndex(index);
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
