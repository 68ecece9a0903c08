#pragma once
// Keys and indexes of an entity, and the entity's table check rules.

#include "common/xmlelement.h"
#include <QList>
#include <QString>
#include <QStringList>

#include "model/attribute.h"
#include "model/modelobject.h"
#include "model/storage.h"

class TkrEntityInstance;

// Stored by ordinal.
enum TkrIndexType : std::uint8_t { itPrimary, itUniqueC, itUniqueK, itNonUnique };

class TkrIndex : public TkrModelObject
{
public:
    // AOwner must be an entity.
    TkrIndex(TkrModelObject *AOwner, qint64 AID);
    ~TkrIndex() override;

    // Type itPrimary is read into the entity's existing primary key.
    // PrimaryKeyRead, kept by the entity's reader across its "INDEX" elements:
    // once the key has been read, an element without a type is an ordinary
    // index and no longer refills the key.
    static TkrIndex *LoadFromXML(TkrEntityInstance *AOwner, const TkrXmlElement &Node, int IDSign,
                                 bool *PrimaryKeyRead = nullptr);
    void SaveToXML(TkrXmlWriter &writer) const override;

    TkrEntityInstance *Entity() const { return FEntity; }

    const QString &Name() const { return FName; }
    void SetName(const QString &v) { SetField(FName, v); }
    const QString &PhysicalName() const { return FPhysicalName; }
    void SetPhysicalName(const QString &v) { SetField(FPhysicalName, v); }
    TkrIndexType IndexType() const { return FIndexType; }
    void SetIndexType(TkrIndexType v) { SetField(FIndexType, v); }
    const QString &Definition() const { return FDefinition; }
    void SetDefinition(const QString &v) { SetField(FDefinition, v); }
    bool Clustered() const { return FClustered; }
    void SetClustered(bool v) { SetField(FClustered, v); }
    bool Deferrable() const { return FDeferrable; }
    void SetDeferrable(bool v) { SetField(FDeferrable, v); }
    // A deferrable constraint checked at once unless a transaction defers it.
    bool InitiallyImmediate() const { return FInitiallyImmediate; }
    void SetInitiallyImmediate(bool v) { SetField(FInitiallyImmediate, v); }
    bool FuncIdx() const { return FFuncIdx; }
    void SetFuncIdx(bool v) { SetField(FFuncIdx, v); }
    const QString &FuncIdxDefinition() const { return FFuncIdxDefinition; }
    void SetFuncIdxDefinition(const QString &v) { SetField(FFuncIdxDefinition, v); }
    bool AddColumn() const { return FAddColumn; }
    void SetAddColumn(bool v) { SetField(FAddColumn, v); }
    bool ColumnStore() const { return FColumnStore; }
    void SetColumnStore(bool v) { SetField(FColumnStore, v); }
    bool HasSchema() const { return !FSchema.isEmpty(); }
    const QString &Schema() const { return FSchema; }
    TkrStorage &Storage() { return FStorage; }
    const TkrStorage &Storage() const { return FStorage; }

    // Plain references to attributes of the same entity; an attribute takes
    // itself out when it is freed.
    TkrAttributeList &Columns() { return FColumns; }
    const TkrAttributeList &Columns() const { return FColumns; }
    TkrAttributeList &AddColumns() { return FAddColumns; }
    const TkrAttributeList &AddColumns() const { return FAddColumns; }
    // One flag text per key column ("0" ascending, "-1" descending), or empty.
    QStringList &IsDescending() { return FIsDescending; }
    const QStringList &IsDescending() const { return FIsDescending; }
    // The flag of key column i reads as a true Boolean.
    bool DescendingAt(qsizetype i) const;

    // Takes the attribute out of both column lists, with its flag texts.
    void RemoveAttribute(const TkrModelObject *Attr);

    // --- DDL (forward/ddl_index.cpp) ---

    // The statement that creates the key or index, with its terminator line;
    // nothing when the model leaves this kind out or there is nothing to index.
    void GetSQLCreate(QStringList &S);
    // The statement that removes it, with its terminator line; nothing for an
    // unnamed key.
    void GetSQLDrop(QStringList &S) const;

private:
    TkrEntityInstance *FEntity; // not owned: the owner
    QString FName;
    QString FPhysicalName;
    QString FSchema;
    TkrIndexType FIndexType = itPrimary;
    TkrAttributeList FColumns;
    QString FDefinition;
    bool FClustered = false;
    bool FDeferrable = false;
    bool FInitiallyImmediate = false;
    bool FFuncIdx = false;
    QString FFuncIdxDefinition;
    bool FAddColumn = false;
    TkrAttributeList FAddColumns;
    bool FColumnStore = false;
    QStringList FIsDescending;
    TkrStorage FStorage{this}; // owned
};

using TkrIndexList = TkrTypedList<TkrIndex>;

struct TTabRuleItem
{
    QString FName;
    QString FValue;
    bool FDeferrable = false;
};

class TkrTabRuleList
{
public:
    qsizetype Count() const { return FItems.size(); }
    qsizetype Add(const QString &AName, const QString &AValue, bool ADeferrable);
    void Insert(qsizetype Index, const QString &AName, const QString &AValue, bool ADeferrable);
    void Delete(qsizetype Index);
    void Clear() { FItems.clear(); }
    // The first rule named AName (a-z folded); -1 when none.
    qsizetype IndexOf(const QString &AName) const;
    QString GetName(qsizetype Index) const { return At(Index).FName; }
    void SetName(qsizetype Index, const QString &S) { At(Index).FName = XmlSafeText(S); }
    QString GetValue(qsizetype Index) const { return At(Index).FValue; }
    void SetValue(qsizetype Index, const QString &S) { At(Index).FValue = XmlSafeText(S); }
    bool GetDeferrable(qsizetype Index) const { return At(Index).FDeferrable; }
    void SetDeferrable(qsizetype Index, bool Value) { At(Index).FDeferrable = Value; }

private:
    const TTabRuleItem &At(qsizetype Index) const;
    TTabRuleItem &At(qsizetype Index);

    QList<TTabRuleItem> FItems;
};
