#pragma once
// A relationship between a parent and a child entity, and the propagation of
// the parent's key columns into the child as foreign-key columns.

#include "common/xmlelement.h"
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include "common/krtypes.h"
#include "model/entity.h"
#include "model/modelobject.h"

class TkrSubTypeInstance;
struct TkrRefreshPass;

// Stored by ordinal. No operation assigns rtView; a stored one is kept.
enum TkrRelationType : std::uint8_t { rtIdentifying, rtNonIdentifying, rtMoreToMore, rtView };
enum TkrCardinality : std::uint8_t { cdZeroOrMore, cdOneOrMore, cdZeroOrOne, cdConst };

class TkrRelationInstance : public TkrModelObject, public TkrRelationLink
{
public:
    // AOwner must be the model root and both entities given. Registers with
    // the parent, then the child; the new relationship is many-to-many and
    // propagates nothing until its type is set.
    TkrRelationInstance(TkrModelObject *AOwner, qint64 AID, TkrEntityInstance *PEntity,
                        TkrEntityInstance *CEntity);
    ~TkrRelationInstance() override;

    // The generic creation without entities: always raises the internal error.
    [[noreturn]] static TkrRelationInstance *Create(TkrModelObject *AOwner, qint64 AID);

    // Returns none for an element whose parent or child entity is not in the
    // model; for a file load it appends a message to Skipped (when given),
    // as it does for a type out of range, which reads as non-identifying.
    static TkrRelationInstance *LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node, int IDSign,
                                            QStringList *Skipped = nullptr);
    void SaveToXML(TkrXmlWriter &writer) const override;
    void NotifyObject(TkrModelObject *AObject, std::uint8_t Operation) override;

    const QString &PhysicalName() const { return FPhysicalName; }
    void SetPhysicalName(const QString &v) { SetField(FPhysicalName, v); }
    TkrEntityInstance *ParentEntity() const { return FParentEntity; }
    TkrEntityInstance *ChildEntity() const { return FChildEntity; }

    // Plain field writes.
    TkrRIAction ParentInsert() const { return FParentInsertAction; }
    void SetParentInsert(TkrRIAction v) { FParentInsertAction = v; }
    TkrRIAction ParentUpdate() const { return FParentUpdateAction; }
    void SetParentUpdate(TkrRIAction v) { FParentUpdateAction = v; }
    TkrRIAction ParentDelete() const { return FParentDeleteAction; }
    void SetParentDelete(TkrRIAction v) { FParentDeleteAction = v; }
    TkrRIAction ChildInsert() const { return FChildInsertAction; }
    void SetChildInsert(TkrRIAction v) { FChildInsertAction = v; }
    TkrRIAction ChildUpdate() const { return FChildUpdateAction; }
    void SetChildUpdate(TkrRIAction v) { FChildUpdateAction = v; }
    TkrRIAction ChildDelete() const { return FChildDeleteAction; }
    void SetChildDelete(TkrRIAction v) { FChildDeleteAction = v; }

    // The parent key whose columns are propagated; none. A new key is
    // propagated at once.
    TkrIndex *Index() const { return FIndex; }
    void SetIndex(TkrIndex *v);
    TkrRelationType RelationType() const { return FRelationType; }
    // Loads the six actions from the options and propagates.
    void SetRelationType(TkrRelationType v);
    bool NotNulls() const { return FNotNulls; }
    // Only a non-identifying relationship takes a change.
    void SetNotNulls(bool v);
    TkrCardinality Cardinality() const { return FCardinality; }
    void SetCardinality(TkrCardinality v) { FCardinality = v; }
    int CardinalityConst() const { return FCardinalityConst; }
    void SetCardinalityConst(int v) { FCardinalityConst = v; }
    const QString &VerbPtoC() const { return FVerbPtoC; }
    void SetVerbPtoC(const QString &v) { SetField(FVerbPtoC, v); }
    const QString &VerbCtoP() const { return FVerbCtoP; }
    void SetVerbCtoP(const QString &v) { SetField(FVerbCtoP, v); }
    const QString &Definition() const { return FDefinition; }
    void SetDefinition(const QString &v) { SetField(FDefinition, v); }
    bool Deferrable() const { return FDeferrable; }
    void SetDeferrable(bool v) { SetField(FDeferrable, v); }
    // A deferrable constraint checked at once unless a transaction defers it.
    bool InitiallyImmediate() const { return FInitiallyImmediate; }
    void SetInitiallyImmediate(bool v) { SetField(FInitiallyImmediate, v); }
    TkrShowType ShowType() const { return FShowType; }
    void SetShowType(TkrShowType v);
    TkrSubTypeInstance *SubType() const { return FSubType; }
    // Set first in the destructor: the relationship no longer counts.
    bool Freeing() const { return FFreeing; }

    // The last child attribute linked to ParentAttr through this relationship.
    TkrAttribute *GetChildAttr(const TkrAttribute *ParentAttr) const;
    // Propagates the key into the child and down identifying relationships.
    // RefreshAll also re-copies names and types into existing columns.
    void RefreshForeignKey(bool RefreshAll);
    // Takes this relationship's foreign-key entries out of the child.
    void DeleteForeignKey();

    // --- DDL (forward/ddl_relation.cpp) ---

    // ALTER TABLE ... ADD the foreign key, with its terminator line; nothing
    // unless the model wants foreign keys and the target takes this statement.
    void GetSQLCreate(QStringList &S) const;
    // ALTER TABLE ... DROP the constraint; nothing for an unnamed one.
    void GetSQLDrop(QStringList &S) const;

    // --- TkrRelationLink ---
    TkrEntityInstance *LinkParentEntity() const override { return FParentEntity; }
    TkrEntityInstance *LinkChildEntity() const override { return FChildEntity; }
    bool LinkIdentifying() const override { return FRelationType == rtIdentifying; }
    TkrIndex *LinkKeyIndex() const override { return FIndex; }
    QString LinkPhysicalName() const override { return FPhysicalName; }
    void LinkParentColumnGone(const TkrAttribute *Column) override;

private:
    friend class TkrSubTypeInstance;

    void LoadActions();
    void SetKeyIndexRef(TkrIndex *v);
    bool CanPropagate() const;
    // Answers whether the child's columns changed.
    bool RefreshPass(bool RefreshAll, TkrRefreshPass &pass);
    // One unlinking and linking of the key's columns.
    bool CarryKey(bool RefreshAll, TkrRefreshPass &pass);
    // keySet: the key columns carried; derived: (key column, child column)
    // ID pairs never linked, the key column deriving from the child column;
    // keepColumns: only the items go.
    bool UnlinkColumns(const QSet<const TkrModelObject *> &keySet, const QSet<QPair<qint64, qint64>> &derived,
                       bool keepColumns);
    bool LinkColumns(const QList<TkrAttribute *> &keyColumns, const QSet<const TkrModelObject *> &keySet,
                     const QSet<QPair<qint64, qint64>> &derived, bool RefreshAll);
    // keysChanged: the child's keys changed, so a relationship on the path
    // whose parent is the child runs again after it.
    void RefreshChildRelations(bool RefreshAll, bool keysChanged, TkrRefreshPass &pass);
    void RunDeferred(bool RefreshAll, TkrRefreshPass &pass);
    void DropItemsWithoutColumn();
    void NameChildKey();

    QString FPhysicalName;
    TkrEntityInstance *FParentEntity; // registered with; not owned
    TkrRIAction FParentInsertAction = raNone;
    TkrRIAction FParentUpdateAction = raNone;
    TkrRIAction FParentDeleteAction = raNone;
    TkrEntityInstance *FChildEntity; // registered with; not owned
    TkrRIAction FChildInsertAction = raNone;
    TkrRIAction FChildUpdateAction = raNone;
    TkrRIAction FChildDeleteAction = raNone;
    TkrIndex *FIndex = nullptr; // registered with; owned by the parent
    TkrRelationType FRelationType = rtMoreToMore;
    bool FNotNulls = true;
    TkrCardinality FCardinality = cdZeroOrMore;
    int FCardinalityConst = 1;
    QString FVerbPtoC;
    QString FVerbCtoP;
    QString FDefinition;
    TkrShowType FShowType = stAll;
    bool FDeferrable = false;
    bool FInitiallyImmediate = false;
    TkrSubTypeInstance *FSubType = nullptr; // registered with this; not owned
    bool FFreeing = false;                  // set first in the destructor
};

// Message of a stored relationship that the loader skipped.
QString RelationSkippedText(qint64 AID);
// Message of a stored relationship whose type was out of range and was read
// as non-identifying.
QString RelationTypeUnknownText(qint64 AID);
// Message of a stored relationship whose key ("INDEX") is not an index of
// its parent entity; the relationship was read without it.
QString RelationKeyMissingText(qint64 AID, qint64 AIndexID);
// Message of an index column ("COLUMN", "ADDCOLUMNS") that is not an
// attribute of the index's entity, and of a foreign-key item of an
// attribute that resolves to no key column of its relationship's parent;
// both were left out.
QString IndexColumnMissingText(qint64 AIndexID, qint64 AColumnID);
QString FKItemMissingText(qint64 AAttrID, qint64 ARelationID, qint64 AParentAttrID);
// Message of an entity whose key element and attributes' key flags named
// different columns; every column either named became a key column.
QString KeyColumnsJoinedText(qint64 AEntityID);
// An element where the file never writes one (an attribute inside an attribute).
QString NestedElementSkippedText(const QString &AOwnerTag, qint64 AOwnerID, const QString &ATag);
// One message per cycle of identifying relationships (a self reference
// included), naming its entities in model order; the load reports them.
QStringList IdentifyingCycleTexts(const TkrModelInstance &root);
