#pragma once
// An entity: one table of the model with its columns, keys, indexes and rules.

#include "common/xmlelement.h"
#include <QSet>
#include <QString>

#include "common/krtypes.h"
#include "model/attribute.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/modelobject.h"
#include "model/nameservices.h"

// What an entity reads of the relationships registered with it. The
// relationship class implements it. A relationship registers with its
// entities only once its ends and type are set and unregisters in its own
// destructor, so the entity only meets whole relationships here.
class TkrRelationLink
{
public:
    virtual ~TkrRelationLink() = default;
    virtual TkrEntityInstance *LinkParentEntity() const = 0;
    virtual TkrEntityInstance *LinkChildEntity() const = 0;
    virtual bool LinkIdentifying() const = 0;
    // The parent key whose columns the relationship propagates; none.
    virtual TkrIndex *LinkKeyIndex() const = 0;
    // The foreign-key constraint name.
    virtual QString LinkPhysicalName() const = 0;
    // A column of the parent entity is being freed: no foreign-key item of
    // the child may keep pointing at it.
    virtual void LinkParentColumnGone(const TkrAttribute *) {}
};

class TkrEntityInstance : public TkrModelObject, public TkrTableNames
{
public:
    // AOwner must be the model root. The primary key takes an ID from the
    // root when SetKeyID is set, else -1 (a loader stores the file's).
    TkrEntityInstance(TkrModelObject *AOwner, qint64 AID, bool SetKeyID = true);
    ~TkrEntityInstance() override;

    static TkrEntityInstance *LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node, int IDSign);
    void SaveToXML(TkrXmlWriter &writer) const override;
    void NotifyObject(TkrModelObject *AObject, std::uint8_t Operation) override;

    const QString &Name() const { return FName; }
    void SetName(const QString &v);
    const QString &PhysicalName() const { return FPhysicalName; }
    void SetPhysicalName(const QString &v);
    qint64 DBMappingID() const { return FDBMappingID; }
    void SetDBMappingID(qint64 v);
    const QString &Schema() const { return FSchema; }
    void SetSchema(const QString &v);
    bool HasSchema() const { return !FSchema.isEmpty(); }
    const QString &Definition() const { return FDefinition; }
    void SetDefinition(const QString &v) { SetField(FDefinition, v); }
    const QString &Engine() const { return FEngine; }
    void SetEngine(const QString &v) { SetField(FEngine, v); }
    const QString &MigSchema() const { return FMigSchema; }
    void SetMigSchema(const QString &v) { SetField(FMigSchema, v); }
    const QString &MigTableName() const { return FMigTableName; }
    void SetMigTableName(const QString &v) { SetField(FMigTableName, v); }
    const QString &PreSQL() const { return FPreSQL; }
    void SetPreSQL(const QString &v) { SetField(FPreSQL, v); }
    const QString &PostSQL() const { return FPostSQL; }
    void SetPostSQL(const QString &v) { SetField(FPostSQL, v); }
    TkrShowType ShowType() const { return FShowType; }
    // A new value reaches the figures of the entity and its relationships.
    void SetShowType(TkrShowType v);
    qint64 EstInit() const { return FEstInit; }
    void SetEstInit(qint64 v) { FEstInit = v; }
    qint64 EstInc() const { return FEstInc; }
    void SetEstInc(qint64 v) { FEstInc = v; }

    bool Dependent() const { return FDependent; }
    const TkrAttributeList &Attributes() const { return FAttributes; }
    // For reordering; attributes join and leave by notification only.
    TkrAttributeList &Attributes() { return FAttributes; }
    const TkrIndexList &Indexes() const { return FIndexes; }
    TkrIndex *PrimaryKey() const { return FPrimaryKey; }
    TkrTabRuleList &Rules() { return FRules; }
    const TkrTabRuleList &Rules() const { return FRules; }
    const TkrRelationInstanceList &Relations() const { return FRelations; }
    const TkrTriggerList &Triggers() const { return FTriggers; }
    TkrStorage &Storage() { return FStorage; }
    const TkrStorage &Storage() const { return FStorage; }
    TkrInMemoryTbl &InMemory() { return FInMemory; }
    const TkrInMemoryTbl &InMemory() const { return FInMemory; }

    bool HasClusteredIndex() const { return ClusteredIndexCount() > 0; }
    int ClusteredIndexCount() const;

    // Names free in the list, cut to the target's physical-name limit.
    QString GetUniqueIndexLName(const TkrIndexList &Aindex, const QString &AName, int StartNumber) const;
    QString GetUniqueIndexPName(const TkrIndexList &Aindex, const QString &AName, int StartNumber) const;
    // The same against names already folded by FoldAZ.
    QString GetUniqueIndexPName(const QSet<QString> &takenFolded, const QString &AName, int StartNumber) const
    {
        return UniqueNumbered(takenFolded, AName, StartNumber, true);
    }
    QString GetUniqueRelationPName(const TkrRelationInstanceList &Arelation, const QString &Aname,
                                   int startNumber) const;

    // The first relationship with AEntity as parent or child; none.
    TkrModelObject *IsRelationing(const TkrEntityInstance *AEntity) const;
    // True when an identifying relationship from this entity to ToEntity
    // would close a cycle.
    bool CheckRecurrence(const TkrEntityInstance *ToEntity) const;
    // Reads the primary key's columns back into the attributes' flags.
    void RefreshPrimaryKey();
    // After a load: a column the key element or a key flag names is a key
    // column (flag set, in the key). False when both said the same.
    bool JoinKeyColumns();
    // Recomputes the dependent flag from the identifying relationships.
    void RefreshDependent();

    // --- DDL of the table (src/forward/ddl_table.cpp, ddl_comment.cpp) ---
    // Each appends lines to S in the model's target dialect, every statement
    // followed by its terminator line; lines already in S stay as they are.
    void GetSQLDrop(QStringList &S) const;
    void GetSQLPre(QStringList &S) const;
    // CREATE TABLE, then keys, indexes, checks and comments. Points the
    // storage's Entity at this table for the storage clause.
    void GetSQLCreate(QStringList &S);
    void GetSQLPost(QStringList &S) const;
    void GetSQLTABComment(QStringList &S, bool IsUpdate) const;
    // isMySQL or isDBComp write the statement even for an empty comment, so
    // that one in the database is replaced.
    void GetSQLColComment(const TkrAttribute *Attr, QStringList &S, bool IsUpdate, bool isMySQL,
                          bool isDBComp) const;

    QString TableLName() const override { return FName; }
    QString TablePName() const override { return FPhysicalName; }
    QString TableSchema() const override { return FSchema; }
    qint64 TableDBMappingID() const override { return FDBMappingID; }

private:
    // The default name of a new entity, free among the entities and views.
    QString DefaultName() const;
    QString UniqueNumbered(const QSet<QString> &taken, const QString &AName, int StartNumber,
                           bool cutAtLimit) const;

    bool FDependent = false;
    QString FName;
    QString FPhysicalName;
    qint64 FDBMappingID = 0;
    QString FSchema;
    TkrAttributeList FAttributes;    // owned through notification
    TkrIndexList FIndexes;           // owned through notification; the primary key first
    TkrIndex *FPrimaryKey = nullptr; // owned
    QString FDefinition;
    TkrShowType FShowType = stAll;
    TkrTabRuleList FRules;
    TkrRelationInstanceList FRelations; // registered, not owned
    QString FPreSQL;
    QString FPostSQL;
    QString FEngine;
    qint64 FEstInit = 0;
    qint64 FEstInc = 0;
    TkrTriggerList FTriggers; // owned through notification
    QString FMigSchema;
    QString FMigTableName;
    TkrStorage FStorage{this}; // owned
    TkrInMemoryTbl FInMemory;  // owned
};

// The first entity of the list whose physical name and schema match (a-z
// folded), filtered by DB mapping in a multi-database model.
TkrEntityInstance *FindEntityPName(const TkrEntityInstanceList &list, const QString &ASchema,
                                   const QString &AName, qint64 ADBMapID, const QString &ADBMapDBNm,
                                   const TkrDBMappingList *ADBMapLst, qint64 ACondDBMapID, bool ADBMulti);
