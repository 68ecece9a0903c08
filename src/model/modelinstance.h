#pragma once
// The model root: the objects of one model in typed lists, the ID counter,
// the model's database options and the name services.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <limits>
#include <memory>
#include <utility>

#include "common/krmisc.h"
#include "common/kroption.h"
#include "common/krtypes.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/modelobject.h"
#include "model/objectref.h"
// Lists with lookups of their own.
#include "model/dbmapping.h"
#include "model/source.h"
#include "model/trigger.h"
#include "model/tablespace.h"
#include "model/bufferpool.h"
#include "common/xmlelement.h"

class TkrDefault;
class TkrRule;
class TkrCodeDefine;

// What the objects of a model told since the last summary: objects created
// and objects changed (alive, each once, a created one not again as
// changed), and a bit per TkrObjectKind for every kind that was created,
// changed or deleted. Deletions themselves are told at once, through the
// destroy hooks, because the object is about to be freed.
struct TkrModelChanges
{
    QList<TkrModelObject *> Created;
    QList<TkrModelObject *> Changed;
    quint32 Kinds = 0;

    bool Has(TkrObjectKind kind) const { return (Kinds & (1u << kind)) != 0; }
    qsizetype Count() const { return Created.size() + Changed.size(); }
    bool IsEmpty() const { return Kinds == 0 && Created.isEmpty() && Changed.isEmpty(); }
};
class TkrDBMapping;
class TkrDomain;
class TkrDomainGroup;
class TkrEntityInstance;
class TkrViewInstance;
class TkrSource;
class TkrRelationInstance;
class TkrSubTypeInstance;
class TkrTableSpace;
class TkrDB2BufferPool;
class TkrTrigger;
class TkrNameTable;
class TkrDataMap;
class TkrDefaultDateMap;
class TkrTypeTable;
class TkrDateTable;

// The typed lists of the root. A class that needs more list operations
// replaces its alias with a class derived from TkrTypedList in its own header.
using TkrEntityInstanceList = TkrTypedList<TkrEntityInstance>;
using TkrViewInstanceList = TkrTypedList<TkrViewInstance>;
using TkrRelationInstanceList = TkrTypedList<TkrRelationInstance>;
using TkrSubTypeInstanceList = TkrTypedList<TkrSubTypeInstance>;

// The model's database options. Defaults of a new model come from gOption.
struct TkrDBOption : TkrModelDefaults
{
    TkrDatabaseType DBType = dtOracle;
    bool DBMulti = false;
    QString UserName;
    QString ServerName;
    QString Database;
    int Port = 0;
    int DBVersion = 999999;
    int DBVersionEx = 99999999;
    bool PostgresPlus = false;
    bool InsertExec = false;
    bool AddReverse = false;    // in memory only
    bool AddRevReplace = false; // in memory only
    // In memory only: false while a script is written for a MySQL server
    // that takes DESC and keeps the column ascending.
    bool IndexOrderKept = true;
    // In memory only: a model never saved (the database side of a
    // comparison) that holds the server's texts as a reverse run reads them,
    // characters a model file cannot hold included.
    bool KeepServerTexts = false;
    bool IsRemote = false;
    bool IsSymfoLE = false;
};

// Settings of the size estimator; numbers kept as the texts the user typed.
struct TkrDBSize
{
    int AnincValue = 0; // 0 rows, 1 percent
    QString ValLength = QStringLiteral("40");
    int BlockSize = 2; // index into 2048, 4096, 8192, 16384, 32768
    int TableSpace = 0;
    QString DBSPct = QStringLiteral("10");
    QString DBSInitrans = QStringLiteral("1");
    QString DBSIndPct = QStringLiteral("10");
    QString DBSIndInitrans = QStringLiteral("1");
    QString DBSMemo;
};

// Settings of data migration.
struct TkrDataMig
{
    bool DelData = false;
    bool DelFK = false;
    bool OpenFolder = false; // not stored in the model file
};

class TkrModelInstance : public TkrModelObject
{
public:
    // The document creates the root without owner and with ID 0. DBOption
    // copies the current global options.
    TkrModelInstance(TkrModelObject *AOwner = nullptr, qint64 AID = 0);
    ~TkrModelInstance() override;

    // Files every inserted or removed object into the list of its kind and
    // marks the model modified, then the base behaviour.
    void NotifyObject(TkrModelObject *AObject, std::uint8_t Operation) override;

    // Increments the ID counter and returns the new value; raises the
    // internal error rather than wrap into IDs in use.
    qint64 MaxID()
    {
        if (FMaxID == std::numeric_limits<qint64>::max())
            RaiseInternalError();
        return ++FMaxID;
    }
    qint64 CurrentMaxID() const { return FMaxID; }
    // For the model-file reader, which restores the stored counter.
    void SetMaxIDCounter(qint64 value) { FMaxID = value; }

    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate()
    {
        if (FUpdateCount > 0)
            --FUpdateCount;
    }
    bool Updating() const { return FUpdateCount > 0; }

    // Forgets the connection part of DBOption (target type change).
    void ClearDBOption();

    // Windows that show objects of this model learn here that one goes: the
    // hook runs as each object's destruction begins, the object still whole
    // enough to compare and to read ID() and Kind() (never downcast it).
    // Not run while the root itself goes. key removes the hook again.
    using TkrDestroyHook = std::function<void(const TkrModelObject *)>;
    void AddDestroyHook(const void *key, TkrDestroyHook hook);
    void RemoveDestroyHook(const void *key);
    // For the base class's destroy steps.
    void ObjectDestroying(const TkrModelObject *object);

    // Windows that mirror the model (the object tree) hear what its objects
    // tell: creation (from the base constructor), change (from every setter
    // through MarkModified, or TkrModelObject::TellChanged) and deletion (kind
    // only; the object itself goes through the destroy hooks). The notes are
    // gathered and sent as one summary: at the end of the outermost batch
    // (TkrModelBatch), else when the program next returns to its event loop,
    // or when Tell is called. Nothing is gathered while no hook listens, so a
    // load before a window shows the model costs nothing.
    using TkrChangeHook = std::function<void(const TkrModelChanges &)>;
    void AddChangeHook(const void *key, TkrChangeHook hook);
    void RemoveChangeHook(const void *key);
    void BeginBatch() { ++FBatchCount; }
    void EndBatch();
    bool InBatch() const { return FBatchCount > 0; }
    // Sends what is gathered now, unless a batch is open.
    void Tell();
    // For the base class: an object was built or changed.
    void NoteCreated(TkrModelObject *object);
    void NoteChanged(TkrModelObject *object);

    // Store the text and nothing else (no modified mark).
    const QString &Title() const { return FTitle; }
    void SetTitle(const QString &v) { FTitle = XmlSafeText(v); }
    const QString &Author() const { return FAuthor; }
    void SetAuthor(const QString &v) { FAuthor = XmlSafeText(v); }
    const QString &Version() const { return FVersion; }
    void SetVersion(const QString &v) { FVersion = XmlSafeText(v); }
    const QString &Definition() const { return FDefinition; }
    void SetDefinition(const QString &v) { FDefinition = XmlSafeText(v); }

    const TkrDefaultList &Defaults() const { return FDefaults; }
    const TkrRuleList &Rules() const { return FRules; }
    const TkrCodeDefineList &CodeDefines() const { return FCodeDefines; }
    const TkrDBMappingList &DBMappings() const { return FDBMappings; }
    const TkrDomainList &Domains() const { return FDomains; }
    const TkrDomainGroupList &DomainGroups() const { return FDomainGroups; }
    const TkrEntityInstanceList &Entities() const { return FEntities; }
    const TkrViewInstanceList &Views() const { return FViews; }
    const TkrSourceList &Sources() const { return FSources; }
    const TkrRelationInstanceList &Relations() const { return FRelations; }
    const TkrSubTypeInstanceList &SubTypes() const { return FSubTypes; }
    const TkrTableSpaceList &TableSpaces() const { return FTableSpaces; }
    const TkrDB2BufferPoolList &DB2BufferPools() const { return FDB2BufferPools; }
    // Declared for completeness; triggers are listed by their entities.
    const TkrTriggerList &Triggers() const { return FTriggers; }

    // The conversion tables; all but the name dictionary start with their built-in rows.
    TkrNameTable &NameTable() { return *FNameTable; }
    const TkrNameTable &NameTable() const { return *FNameTable; }
    TkrDataMap &DataMap() { return *FDataMap; }
    const TkrDataMap &DataMap() const { return *FDataMap; }
    TkrDefaultDateMap &DefaultDateMap() { return *FDefaultDateMap; }
    const TkrDefaultDateMap &DefaultDateMap() const { return *FDefaultDateMap; }
    TkrTypeTable &TypeTable() { return *FTypeTable; }
    const TkrTypeTable &TypeTable() const { return *FTypeTable; }
    TkrDateTable &DateTable() { return *FDateTable; }
    const TkrDateTable &DateTable() const { return *FDateTable; }

    TkrDBOption DBOption;
    TkrDBSize DBSize;
    TkrDataMig DataMig;
    // The print settings the model file carries ("DEF-PRINTOPT"). A new model
    // starts with the program-wide defaults; a load reads the file's into
    // this copy only, so opening a file never changes the program's defaults.
    TkrPrintOption PrintOption = TkrDefPrintOption;

    // --- The model's part of the model file (modelfile.cpp) ---

    // On the "ERD" element the writer has open: the root's attributes "ID" to
    // "COMMENT", then the option elements, the conversion tables and every
    // object, list by list.
    void SaveToXML(TkrXmlWriter &writer) const override;
    // Reads a whole "ERD" element into this root, which holds no objects yet.
    // The caller has checked the version and set the document version in
    // force. Relationships left out are reported in Skipped (when given).
    void LoadFromXML(const TkrXmlElement &Node, QStringList *Skipped = nullptr);
    // The same in three steps, for a reader that meets the children one at a
    // time: the root's own attributes (with nothing below them), each child,
    // then the completion. A child this root does not read answers false.
    void BeginLoadFromXML(const TkrXmlElement &Root);
    bool LoadChildFromXML(const TkrXmlElement &Child, QStringList *Skipped);
    void EndLoadFromXML();
    // While a model file is read (BeginLoadFromXML to the end of
    // EndLoadFromXML) the element readers note here what they left out;
    // TakeLoadWarnings hands the notes over. Outside a load (a paste) notes
    // are dropped.
    void AddLoadWarning(const QString &text);
    QStringList TakeLoadWarnings();
    // True for the names of the root children this root reads.
    static bool ReadsElement(QStringView name);

    // --- Name services (nameservices.cpp) ---

    // DQuote(schema) + "." when ShowSchema is on and the schema is not empty.
    QString GetSchema(const QString &ASchema) const;
    // A logical name free among the entities and views (logical and physical
    // names, a-z folded); AObject never conflicts with itself.
    QString GetUniqueName(const TkrModelObject *AObject, const QString &AName, int StartNumber) const;
    // A physical name free within its schema (and database in a multi-database model).
    QString GetUniquePName(const TkrModelInstance *AModel, const TkrModelObject *AObject,
                           const QString &ADatabase, const QString &ASchema, const QString &APhysicalName,
                           int StartNumber) const;
    // True when AName is free; ignoreCase True compares case-sensitively.
    bool CheckUniqueLName(const TkrModelObject *AObject, const QString &AName, bool ignoreCase) const;
    bool CheckUniquePName(const TkrModelObject *AObject, const QString &ASchema, const QString &AName,
                          bool ignoreCase, qint64 ADBMapID) const;
    int GetLNameSize() const { return 0; }
    int GetPNameSize() const;
    QString LNameToPName(const QString &NewName, const QString &OldLName, const QString &OldPName) const;
    QString PNameToLName(const QString &NewName, const QString &OldPName, const QString &OldLName) const;
    QString GetDBMapNm(qint64 p_intDBMapID) const;
    QString GetDBMapPName(qint64 p_intDBMapID) const;
    QString DQuote(const QString &S) const { return DQuote(S, DBOption.DBType); }
    QString DQuote(const QString &S, TkrDatabaseType DBType) const;
    // While set, DQuote writes names the way a database holds them: a name
    // of keep as it is, a name found in spellings by its FoldAZ key the
    // database's way, any other name as StoredSpelling when fold is set.
    // Empty tables and fold off end it.
    void SetQuoteSpellings(QHash<QString, QString> spellings, QSet<QString> keep, bool fold)
    {
        FQuoteSpellings = std::move(spellings);
        FQuoteKeep = std::move(keep);
        FQuoteFold = fold;
    }
    // The name as DQuote writes it, unquoted.
    QString QuoteSpelling(const QString &S) const;
    // While set, GetSchema writes the schema from (any case) as to: a
    // script for a database other than the one the model names. Empty ends it.
    void SetSchemaStandIn(const QString &from, const QString &to)
    {
        FStandInFrom = from;
        FStandInTo = to;
    }

    // Names read from a database or a script that the server holds in a
    // spelling a bare name would not give (PostgreSQL "ABC"): DQuote
    // quotes them, so the DDL makes the object that was read. A designer's
    // own names never enter; a name that needs no quotes is not kept.
    void KeepQuotedName(const QString &name);
    const QSet<QString> &QuotedNames() const { return FQuotedNames; }
    void SetQuotedNames(QSet<QString> names) { FQuotedNames = std::move(names); }

private:
    QString FStandInFrom, FStandInTo;
    QSet<QString> FQuotedNames;
    QHash<QString, QString> FQuoteSpellings;
    QSet<QString> FQuoteKeep;
    bool FQuoteFold = false;
    TkrObjectListBase *ListOfKind(TkrObjectKind kind);
    void PostTell();
    void DropNotes();

    TkrDefaultList FDefaults;
    TkrRuleList FRules;
    TkrCodeDefineList FCodeDefines;
    TkrDBMappingList FDBMappings;
    TkrDomainList FDomains;
    TkrDomainGroupList FDomainGroups;
    TkrEntityInstanceList FEntities;
    TkrViewInstanceList FViews;
    TkrSourceList FSources;
    TkrRelationInstanceList FRelations;
    TkrSubTypeInstanceList FSubTypes;
    TkrTableSpaceList FTableSpaces;
    TkrDB2BufferPoolList FDB2BufferPools;
    TkrTriggerList FTriggers;
    std::unique_ptr<TkrNameTable> FNameTable;
    std::unique_ptr<TkrDataMap> FDataMap;
    std::unique_ptr<TkrDefaultDateMap> FDefaultDateMap;
    std::unique_ptr<TkrTypeTable> FTypeTable;
    std::unique_ptr<TkrDateTable> FDateTable;
    qint64 FMaxID = 0;
    QString FLoadVersionText; // the version text a load takes its table resets from
    bool FReadingFile = false;
    QStringList FLoadWarnings;
    QString FTitle;
    QString FAuthor;
    QString FVersion;
    QString FDefinition;
    int FUpdateCount = 0;
    bool FModified = false;
    QList<std::pair<const void *, TkrDestroyHook>> FDestroyHooks;
    QList<std::pair<const void *, TkrChangeHook>> FChangeHooks;
    // The summary being gathered; a hash each, so a bulk run stays linear.
    QSet<TkrModelObject *> FCreated;
    QSet<TkrModelObject *> FChanged;
    QList<TkrModelObject *> FNoteOrder;
    quint32 FNotedKinds = 0;
    const TkrModelObject *FLastChanged = nullptr; // setters come in runs on one object
    int FBatchCount = 0;
    bool FTellPosted = false;
};

// Holds the summary of a model's changes for the length of a bulk step (an
// editor's commit, a paste, a load, an import, a reverse run): listeners
// hear once, at the end of the outermost batch. A null model does nothing.
class TkrModelBatch
{
public:
    explicit TkrModelBatch(TkrModelInstance *model);
    ~TkrModelBatch();
    TkrModelBatch(const TkrModelBatch &) = delete;
    TkrModelBatch &operator=(const TkrModelBatch &) = delete;

private:
    TkrObjectRef<TkrModelInstance> FModel;
};
