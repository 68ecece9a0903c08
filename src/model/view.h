#pragma once
// A view: its SELECT kept both as SQL text and as the lists the builder edits
// (FROM items, select items, the text after the FROM list). The view registers
// with every entity or view of its FROM list and keeps the link figures drawn
// from its boxes to theirs.

#include "common/xmlelement.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <type_traits>

#include "common/krtypes.h"
#include "model/modelinstance.h"
#include "model/modelobject.h"
#include "model/nameservices.h"

class TkrViewInstance;
class TkrDrawObjectIntf;
class TkrModelView;

// The storage both item lists of a view share: the items, the index checks,
// and the capacity, which grows in steps.
template <class TItem> class TkrViewItemList
{
public:
    qsizetype Count() const { return FList.size(); }
    qsizetype Capacity() const { return FCapacity; }
    // Never drops items: a value below Count is taken as Count.
    void SetCapacity(qsizetype value)
    {
        value = std::max(value, FList.size());
        if (value > FCapacity)
            FList.reserve(value);
        else if (value < FCapacity)
            FList.squeeze();
        FCapacity = value;
    }

    const TItem &Item(qsizetype Index) const
    {
        CheckIndex(Index);
        return FList.at(Index);
    }

protected:
    void CheckIndex(qsizetype Index) const
    {
        if (Index < 0 || Index >= FList.size())
            RaiseListIndexError(Index);
    }
    // Checks an insert position (0 to Count) and makes room for one more item.
    void PrepareInsert(qsizetype Index)
    {
        if (Index < 0 || Index > FList.size())
            RaiseListIndexError(Index);
        if (FList.size() == FCapacity)
            SetCapacity(FCapacity + (FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4));
    }
    void ClearItems()
    {
        FList.clear();
        FList.squeeze();
        FCapacity = 0;
    }
    template <class V> V FieldAt(qsizetype Index, V TItem::*Field) const
    {
        CheckIndex(Index);
        return FList.at(Index).*Field;
    }
    template <class V> void SetFieldAt(qsizetype Index, V TItem::*Field, const V &Value)
    {
        CheckIndex(Index);
        if constexpr (std::is_same_v<V, QString>)
            FList[Index].*Field = XmlSafeText(Value); // item texts are saved with the view
        else
            FList[Index].*Field = Value;
    }

    QList<TItem> FList;
    qsizetype FCapacity = 0;
};

// One FROM item: an object of the model, or text (a sub-query, a name that
// matched nothing, the name of an object that was deleted).
struct TViewTabItem
{
    TkrModelObject *FTable = nullptr; // registered with; not owned
    QString FSubQuery;
    QString FAlias;
    mutable qint64 FTableID = 0; // as stored in the file; refreshed on save
};

// The FROM list. With an owner, the owner registers with every object listed.
// An object listed twice is registered once and unregistered with its last item.
class TkrViewTableList : public TkrViewItemList<TViewTabItem>
{
public:
    explicit TkrViewTableList(TkrViewInstance *AOwner = nullptr);
    ~TkrViewTableList();

    TkrViewTableList(const TkrViewTableList &) = delete;
    TkrViewTableList &operator=(const TkrViewTableList &) = delete;

    qsizetype Add(TkrModelObject *ATable, const QString &ASubQuery, const QString &Alias, qint64 AID);
    void Insert(qsizetype Index, TkrModelObject *ATable, const QString &ASubQuery, const QString &Alias,
                qint64 AID);
    void Delete(qsizetype Index);
    void Clear();

    TkrModelObject *GetTable(qsizetype Index) const { return FieldAt(Index, &TViewTabItem::FTable); }
    void SetTable(qsizetype Index, TkrModelObject *AObject);
    QString GetSubQuery(qsizetype Index) const { return FieldAt(Index, &TViewTabItem::FSubQuery); }
    void SetSubQuery(qsizetype Index, const QString &Value)
    {
        SetFieldAt(Index, &TViewTabItem::FSubQuery, Value);
    }
    QString GetAlias(qsizetype Index) const { return FieldAt(Index, &TViewTabItem::FAlias); }
    void SetAlias(qsizetype Index, const QString &Value) { SetFieldAt(Index, &TViewTabItem::FAlias, Value); }
    qint64 GetTableID(qsizetype Index) const { return FieldAt(Index, &TViewTabItem::FTableID); }
    void SetTableID(qsizetype Index, qint64 Value) { SetFieldAt(Index, &TViewTabItem::FTableID, Value); }

private:
    void Attach(TkrModelObject *AObject);
    void Detach(TkrModelObject *AObject);

    TkrViewInstance *FOwner;            // not owned: owns this list
    QHash<TkrModelObject *, int> FRefs; // items per object, with an owner only
};

// One select item.
struct TViewColItem
{
    QString FName;
    QString FValue;
    QString FAlias;
    QString FDefinition;
};

// The select list.
class TkrViewColumnList : public TkrViewItemList<TViewColItem>
{
public:
    TkrViewColumnList() = default;

    qsizetype Add(const QString &AName, const QString &Value, const QString &Alias,
                  const QString &Definition);
    void Insert(qsizetype Index, const QString &AName, const QString &Value, const QString &Alias,
                const QString &Definition);
    void Delete(qsizetype Index);
    void Clear() { ClearItems(); }

    QString GetName(qsizetype Index) const { return FieldAt(Index, &TViewColItem::FName); }
    void SetName(qsizetype Index, const QString &Value) { SetFieldAt(Index, &TViewColItem::FName, Value); }
    QString GetValue(qsizetype Index) const { return FieldAt(Index, &TViewColItem::FValue); }
    void SetValue(qsizetype Index, const QString &Value) { SetFieldAt(Index, &TViewColItem::FValue, Value); }
    QString GetAlias(qsizetype Index) const { return FieldAt(Index, &TViewColItem::FAlias); }
    void SetAlias(qsizetype Index, const QString &Value) { SetFieldAt(Index, &TViewColItem::FAlias, Value); }
    QString GetDefinition(qsizetype Index) const { return FieldAt(Index, &TViewColItem::FDefinition); }
    void SetDefinition(qsizetype Index, const QString &Value)
    {
        SetFieldAt(Index, &TViewColItem::FDefinition, Value);
    }
};

// Finds a table or view of the model by schema and physical name (a-z
// folded), tables first; a caller that keeps such an index hands it to
// ParseDDL instead of a search through every table per FROM item.
class TkrViewTableFinder
{
public:
    virtual ~TkrViewTableFinder() = default;
    virtual TkrModelObject *FindTableOrView(const QString &schema, const QString &name) const = 0;
};

class TkrViewInstance : public TkrModelObject, public TkrTableNames
{
public:
    // AOwner must be the model root. The names become "ビュー" + a number free
    // among the entities and views.
    TkrViewInstance(TkrModelObject *AOwner, qint64 AID);
    ~TkrViewInstance() override;

    static TkrViewInstance *LoadFromXML(TkrModelInstance *AOwner, const TkrXmlElement &Node, int IDSign);
    void SaveToXML(TkrXmlWriter &writer) const override;
    // An entity or view of the FROM list that goes leaves its physical name
    // behind as the item's text.
    void NotifyObject(TkrModelObject *AObject, std::uint8_t Operation) override;
    // Attaches the entities and views named by the stored table IDs.
    void SetPointer(bool Recurse) override;

    const QString &Name() const { return FName; }
    void SetName(const QString &v);
    const QString &PhysicalName() const { return FPhysicalName; }
    void SetPhysicalName(const QString &v);
    qint64 DBMappingID() const { return FDBMappingID; }
    void SetDBMappingID(qint64 v);
    // The schema text; empty when none is set.
    const QString &GetSchema() const { return FSchema; }
    const QString &Schema() const { return FSchema; }
    void SetSchema(const QString &v);
    bool HasSchema() const { return !FSchema.isEmpty(); }
    const QString &Definition() const { return FDefinition; }
    void SetDefinition(const QString &v) { SetField(FDefinition, v); }
    const QString &Where() const { return FWhere; }
    void SetWhere(const QString &v) { SetField(FWhere, v); }
    const QString &DDL() const { return FDDL; }
    void SetDDL(const QString &v) { SetField(FDDL, v); }
    bool DDLOnly() const { return FDDLOnly; }
    const QString &PreSQL() const { return FPreSQL; }
    void SetPreSQL(const QString &v) { SetField(FPreSQL, v); }
    const QString &PostSQL() const { return FPostSQL; }
    void SetPostSQL(const QString &v) { SetField(FPostSQL, v); }
    TkrShowType ShowType() const { return FShowType; }
    // A new value reaches the view's boxes and its link figures.
    void SetShowType(TkrShowType v);

    TkrViewTableList &Tables() { return FTables; }
    const TkrViewTableList &Tables() const { return FTables; }
    TkrViewColumnList &Columns() { return FColumns; }
    const TkrViewColumnList &Columns() const { return FColumns; }

    // The first column named ColName exactly; -1 when none.
    qsizetype IndexOfName(const QString &ColName) const;

    // --- SQL text (viewddl.cpp) ---

    // Rebuilds DDL from the lists and Where (no modified mark; DDLOnly stays).
    void CreateDDL();
    // Splits DDL into the lists and Where. False when the text could not be
    // split: the view is then DDL-only (no FROM items, no column values).
    bool ParseDDL(const TkrViewTableFinder *finder = nullptr);
    // S without the identifier quote characters of the target type.
    QString RemoveQuote(const QString &S) const;
    // The head of the CREATE VIEW statement: the name line and the column names.
    void GetSQLCreateClause(QStringList &S) const;
    // The name the server gives column Index of the view, as its text
    // writes it; empty when the server's own naming is not known here.
    QString ColumnSQLName(qsizetype Index) const;
    // The text SQL Server models keep: the CREATE VIEW head, "AS" and the stored SELECT.
    QString DDLWithCreateHead() const;

    // --- DDL (forward/ddl_view.cpp) ---

    // Whether the view has a SELECT text to write; without one no statement
    // of it is written.
    bool HasStatement() const;

    // CREATE VIEW with its terminator, then the view and column comments.
    void GetSQLCreate(QStringList &S, bool IsAddVComment, bool IsAddCComment) const;
    void GetSQLDrop(QStringList &S) const;
    // The user's SQL before and after the view, closed by a terminator line.
    void GetSQLPre(QStringList &S) const;
    void GetSQLPost(QStringList &S) const;
    // IsDBComp writes the statements even for an empty text (and SQL Server
    // drops the old description first).
    void GetSQLViewComment(QStringList &S, bool IsDBComp) const;
    void GetSQLColComment(QStringList &S, qsizetype Index, bool IsDBComp) const;

    // --- Link figures to the boxes of the objects read ---

    // The link figures of the view; empty when none.
    const QList<TkrDrawObjectIntf *> &LineObjects() const { return FLineObjects; }
    void AddLineObject(TkrDrawObjectIntf *AObject);
    void RemoveLineObject(TkrDrawObjectIntf *AObject);
    // Frees the links on OwnerView (all links when none).
    void ClearLineObject(const TkrModelView *OwnerView);
    // The first link whose child end is ChildEntity; none.
    TkrDrawObjectIntf *FindLineObject(const TkrDrawObjectIntf *ChildEntity) const;
    // Recreates the links of one box of the view (none: of every box).
    void RefreshViewRelation(TkrDrawObjectIntf *AView);

    QString TableLName() const override { return FName; }
    QString TablePName() const override { return FPhysicalName; }
    QString TableSchema() const override { return FSchema; }
    qint64 TableDBMappingID() const override { return FDBMappingID; }

private:
    // The loader sets the names itself.
    TkrViewInstance(TkrModelObject *AOwner, qint64 AID, bool DefaultNames);
    // A loader's write of both names, the name counts kept; marks nothing.
    void SetTableNames(const QString &AName, const QString &APhysicalName);
    // The FROM item's object for name N; none.
    TkrModelObject *LookUpTable(const QString &N, const TkrViewTableFinder *finder) const;
    void LinkBox(TkrDrawObjectIntf *box);

    QString FName;
    QString FPhysicalName;
    qint64 FDBMappingID = 0;
    QString FSchema;
    QString FDefinition;
    TkrViewTableList FTables{this}; // owned
    TkrViewColumnList FColumns;     // owned
    QString FWhere;
    QString FDDL;
    bool FDDLOnly = false;
    TkrShowType FShowType = stAll;
    QList<TkrDrawObjectIntf *> FLineObjects; // not owned: their canvas owns them
    QString FPreSQL;
    QString FPostSQL;
};

// The first view of the list whose physical name and schema match (a-z
// folded), filtered by DB mapping in a multi-database search.
TkrViewInstance *FindViewPName(const TkrViewInstanceList &list, const QString &ASchema, const QString &AName,
                               qint64 ADBMapID, const QString &ADBMapDBNm, const TkrDBMappingList *ADBMapLst,
                               qint64 ACondDBMapID, bool ADBMulti);
