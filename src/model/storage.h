#pragma once
// Physical storage settings of a table or an index for every target type side
// by side, with the partitions and sub-partitions they own, and the clause
// lines they give in CREATE statements (storageclause.cpp).
//
// A storage is no model object: its owner (entity or index) creates and frees
// it. Its setters only store; they never mark the model modified, so whoever
// edits a storage marks the model itself.

#include "common/xmlelement.h"
#include <QList>
#include <QString>
#include <QStringList>
#include "common/xmlwriter.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "model/inmemory.h"
#include "model/modelobject.h"

class TkrModelInstance;
class TkrEntityInstance;
class TkrIndex;

// Stored by ordinal. 13 to 19 are kept and stored only.
enum TkrStorageType : std::uint8_t {
    stDefault,
    stRange,
    stList,
    stHash,
    stRangeRange,
    stRangeList,
    stRangeHash,
    stListRange,
    stListList,
    stListHash,
    stLocal,
    stPartition,
    stTemporary,
    stSeqNormal,
    stSeqList,
    stSeqRange,
    stRandNormal,
    stRandList,
    stRandRange,
    stObject,
};
inline constexpr int kStorageTypeCount = 20;

enum TkrBufferPool : std::uint8_t { bpDefault, bpKeep, bpRecycle };
inline constexpr int kBufferPoolCount = 3;

enum TkrOnCommit : std::uint8_t { ocTransaction, ocSession };

// Display names, as the editors, documents and imports show them.
QString StorageTypeName(TkrStorageType v);
QString BufferPoolName(TkrBufferPool v);
QString OnCommitName(TkrOnCommit v);
// The kind whose display name equals S exactly; stDefault when none.
TkrStorageType StrToStorageType(const QString &S);
// The buffer pool whose display name equals S exactly; bpDefault when none.
TkrBufferPool StrToBufferPool(const QString &S);

// Whether a space or extent text is one the storage clauses write: a whole
// number, blanks around it allowed, or for MAXEXTENTS also UNLIMITED. The
// workbook import refuses any other text; the clauses leave one out and
// name it in a comment line.
bool IsStorageNumber(const QString &text, bool unlimited = false);

// Object-type codes the clause builder is called with.
inline constexpr int kObjTypeTable = 66;
inline constexpr int kObjTypeIndex = 70;

// The space and extent parameters shared by a storage and its partitions.
struct TkrSpaceParams
{
    QString PctFree;
    QString PctUsed;
    QString IniTrans;
    QString MaxTrans;
    QString InitExtent;
    QString NextExtent;
    QString PctIncrease;
    QString MinExtent;
    QString MaxExtent; // a number or "UNLIMITED"
    QString FreeLists;
    QString FreeGroup;

    bool operator==(const TkrSpaceParams &) const = default;
};

struct TkrPartition
{
    QString PartitionName;
    QString HighValue; // list values, or the upper bound of a range
    QString TableSpace;
    bool Logging = false; // kept and stored; no clause uses it
    QString PctFree;
    QString PctUsed;
    QString IniTrans;
    QString MaxTrans;
    QString InitExtent;
    QString NextExtent;
    QString PctIncrease;
    QString MinExtent;
    QString MaxExtent;
    QString FreeLists;
    QString FreeGroup;
    TkrBufferPool BufferPool = bpDefault;
    TkrInMemoryInf InMemoryInf;

    bool operator==(const TkrPartition &) const = default;
};

// A partition's space and extent texts.
TkrSpaceParams SpaceParamsOf(const TkrPartition &p);

struct TkrSubPartition
{
    QString PartitionName; // the owning partition, matched exactly
    QString SubPartitionName;
    QString HighValue;
    QString TableSpace;
    TkrInMemoryInf InMemoryInf;

    bool operator==(const TkrSubPartition &) const = default;
};

// One data file of a tablespace.
struct TkrDataFile
{
    QString FileName;
    QString Path;
    QString Size;
    QString Next;
    QString UniNext; // the unit of Next
    QString Max;

    bool operator==(const TkrDataFile &) const = default;
};

// A list that owns its items: Delete, Clear and the list's end free them.
template <class T> class TkrOwningList
{
public:
    TkrOwningList() = default;
    TkrOwningList(const TkrOwningList &) = delete;
    TkrOwningList &operator=(const TkrOwningList &) = delete;

    qsizetype Count() const { return qsizetype(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    T *GetItem(qsizetype Index) const
    {
        CheckIndex(Index);
        return FItems.at(Index).get();
    }
    T *operator[](qsizetype Index) const { return GetItem(Index); }
    // Takes ownership; answers the new item's index.
    qsizetype Add(std::unique_ptr<T> Item)
    {
        FItems.push_back(std::move(Item));
        return qsizetype(FItems.size()) - 1;
    }
    // A new empty item at the end.
    T *Add()
    {
        Add(std::make_unique<T>());
        return FItems.back().get();
    }
    void Insert(qsizetype Index, std::unique_ptr<T> Item)
    {
        if (Index < 0 || Index > qsizetype(FItems.size()))
            RaiseListIndexError(Index);
        FItems.insert(FItems.begin() + Index, std::move(Item));
    }
    void Delete(qsizetype Index)
    {
        CheckIndex(Index);
        FItems.erase(FItems.begin() + Index);
    }
    void Move(qsizetype From, qsizetype To)
    {
        CheckIndex(From);
        CheckIndex(To);
        if (From == To)
            return;
        std::unique_ptr<T> item = std::move(FItems[From]);
        FItems.erase(FItems.begin() + From);
        FItems.insert(FItems.begin() + To, std::move(item));
    }
    void Clear() { FItems.clear(); }

    struct Iterator
    {
        typename std::vector<std::unique_ptr<T>>::const_iterator it;
        T *operator*() const { return it->get(); }
        Iterator &operator++()
        {
            ++it;
            return *this;
        }
        bool operator!=(const Iterator &o) const { return it != o.it; }
    };
    Iterator begin() const { return {FItems.cbegin()}; }
    Iterator end() const { return {FItems.cend()}; }

private:
    void CheckIndex(qsizetype Index) const
    {
        if (Index < 0 || Index >= qsizetype(FItems.size()))
            RaiseListIndexError(Index);
    }

    std::vector<std::unique_ptr<T>> FItems; // owned
};

class TkrPartitionList : public TkrOwningList<TkrPartition>
{
};
class TkrSubPartitionList : public TkrOwningList<TkrSubPartition>
{
};
class TkrDataFileList : public TkrOwningList<TkrDataFile>
{
};

// Whether the Symfoware catalogue module reports the LE edition; no probe
// installed answers false.
using TkrSymfoLEProbe = bool (*)();
void SetSymfoLEProbe(TkrSymfoLEProbe probe);
bool SymfoLE();

class TkrStorage
{
public:
    // AOwner: the entity or index that owns the storage (not owned).
    explicit TkrStorage(TkrModelObject *AOwner);
    ~TkrStorage();
    TkrStorage(const TkrStorage &) = delete;
    TkrStorage &operator=(const TkrStorage &) = delete;

    // Copies every setting and every partition and sub-partition as new
    // objects; the entity, index and owner links stay this storage's own.
    void Assign(const TkrStorage &Source);

    // Appends "STORAGE" with its PARTITION and SUB-PARTITION children.
    void SaveToXML(TkrXmlWriter &writer) const;
    // Reads a "STORAGE" element; files of document version 1.0 get their
    // "0" parameters emptied and huge MAXEXTENTS made "UNLIMITED".
    void LoadFromXML(const TkrXmlElement &Node);

    // Appends the clause lines that follow the column list of a CREATE TABLE
    // (ObjType 66) or CREATE INDEX (70) for the model's target type.
    // AParStrageType is the storage kind of the table.
    void GetSQL(QStringList &S, const TkrModelInstance *AModel, int ObjType, TkrStorageType AParStrageType);
    // SQL Server index options apply: stores the owning index as Index.
    bool useAllowPageLocks(const TkrModelInstance *AModel);

    TkrStorageType StorageType() const { return FStorageType; }
    // stDefault and stTemporary discard every partition and sub-partition.
    void SetStorageType(TkrStorageType v);
    const QString &TableSpace() const { return FTableSpace; }
    void SetTableSpace(const QString &v) { FTableSpace = XmlSafeText(v); }
    bool Logging() const { return FLogging; }
    void SetLogging(bool v) { FLogging = v; }
    const QString &PctFree() const { return FPctFree; }
    void SetPctFree(const QString &v) { FPctFree = XmlSafeText(v); }
    const QString &PctUsed() const { return FPctUsed; }
    void SetPctUsed(const QString &v) { FPctUsed = XmlSafeText(v); }
    const QString &IniTrans() const { return FIniTrans; }
    void SetIniTrans(const QString &v) { FIniTrans = XmlSafeText(v); }
    const QString &MaxTrans() const { return FMaxTrans; }
    void SetMaxTrans(const QString &v) { FMaxTrans = XmlSafeText(v); }
    const QString &InitExtent() const { return FInitExtent; }
    void SetInitExtent(const QString &v) { FInitExtent = XmlSafeText(v); }
    const QString &NextExtent() const { return FNextExtent; }
    void SetNextExtent(const QString &v) { FNextExtent = XmlSafeText(v); }
    const QString &PctIncrease() const { return FPctIncrease; }
    void SetPctIncrease(const QString &v) { FPctIncrease = XmlSafeText(v); }
    const QString &MinExtent() const { return FMinExtent; }
    void SetMinExtent(const QString &v) { FMinExtent = XmlSafeText(v); }
    const QString &MaxExtent() const { return FMaxExtent; }
    void SetMaxExtent(const QString &v) { FMaxExtent = XmlSafeText(v); }
    const QString &FreeLists() const { return FFreeLists; }
    void SetFreeLists(const QString &v) { FFreeLists = XmlSafeText(v); }
    const QString &FreeGroup() const { return FFreeGroup; }
    void SetFreeGroup(const QString &v) { FFreeGroup = XmlSafeText(v); }
    TkrBufferPool BufferPool() const { return FBufferPool; }
    void SetBufferPool(TkrBufferPool v) { FBufferPool = v; }
    bool Cache() const { return FCache; }
    void SetCache(bool v) { FCache = v; }
    const QString &PartitionKey() const { return FPartitionKey; }
    void SetPartitionKey(const QString &v) { FPartitionKey = XmlSafeText(v); }
    const QString &SubPartitionKey() const { return FSubPartitionKey; }
    void SetSubPartitionKey(const QString &v) { FSubPartitionKey = XmlSafeText(v); }
    TkrPartitionList &Partitions() { return FPartitions; }
    const TkrPartitionList &Partitions() const { return FPartitions; }
    TkrSubPartitionList &SubPartitions() { return FSubPartitions; }
    const TkrSubPartitionList &SubPartitions() const { return FSubPartitions; }
    TkrOnCommit OnCommit() const { return FOnCommit; }
    void SetOnCommit(TkrOnCommit v) { FOnCommit = v; }
    const QString &FileGroup() const { return FFileGroup; }
    void SetFileGroup(const QString &v) { FFileGroup = XmlSafeText(v); }
    const QString &PartitionScheme() const { return FPartitionScheme; }
    void SetPartitionScheme(const QString &v) { FPartitionScheme = XmlSafeText(v); }
    const QString &PartitionColumn() const { return FPartitionColumn; }
    void SetPartitionColumn(const QString &v) { FPartitionColumn = XmlSafeText(v); }
    const QString &DB2TableSpace() const { return FDB2TableSpace; }
    void SetDB2TableSpace(const QString &v) { FDB2TableSpace = XmlSafeText(v); }
    const QString &DB2IndexSpace() const { return FDB2IndexSpace; }
    void SetDB2IndexSpace(const QString &v) { FDB2IndexSpace = XmlSafeText(v); }
    const QString &DB2LargeSpace() const { return FDB2LargeSpace; }
    void SetDB2LargeSpace(const QString &v) { FDB2LargeSpace = XmlSafeText(v); }
    const QString &HiRRDArea() const { return FHiRRDArea; }
    void SetHiRRDArea(const QString &v) { FHiRRDArea = XmlSafeText(v); }
    const QString &HiRPct() const { return FHiRPct; }
    void SetHiRPct(const QString &v) { FHiRPct = XmlSafeText(v); }
    const QString &HiRPctUse() const { return FHiRPctUse; }
    void SetHiRPctUse(const QString &v) { FHiRPctUse = XmlSafeText(v); }
    const QString &HiRReUse() const { return FHiRReUse; }
    void SetHiRReUse(const QString &v) { FHiRReUse = XmlSafeText(v); }
    const QString &HiRSegMax() const { return FHiRSegMax; }
    void SetHiRSegMax(const QString &v) { FHiRSegMax = XmlSafeText(v); }
    const QString &HiRLock() const { return FHiRLock; }
    void SetHiRLock(const QString &v) { FHiRLock = XmlSafeText(v); }
    const QString &HiRFix() const { return FHiRFix; }
    void SetHiRFix(const QString &v) { FHiRFix = XmlSafeText(v); }
    const QString &DBSP() const { return FDBSP; }
    void SetDBSP(const QString &v) { FDBSP = XmlSafeText(v); }
    const QString &FillFactor() const { return FFillFactor; }
    void SetFillFactor(const QString &v) { FFillFactor = XmlSafeText(v); }
    bool AllowPageLocks() const { return FAllowPageLocks; }
    void SetAllowPageLocks(bool v) { FAllowPageLocks = v; }
    bool IgnoreDupKey() const { return FIgnoreDupKey; }
    void SetIgnoreDupKey(bool v) { FIgnoreDupKey = v; }

    // Working links of the DDL generation; neither stored nor copied.
    TkrEntityInstance *Entity() const { return FEntity; }
    void SetEntity(TkrEntityInstance *v) { FEntity = v; }
    TkrIndex *Index() const { return FIndex; }
    void SetIndex(TkrIndex *v) { FIndex = v; }
    TkrModelObject *Owner() const { return FOwner; }

private:
    TkrSpaceParams SpaceParams() const;
    void SetSpaceParams(const TkrSpaceParams &p);
    void GetOracleSQL(QStringList &S, const TkrModelInstance *AModel, int ObjType,
                      TkrStorageType AParStrageType) const;
    void GetSQLServerSQL(QStringList &S, const TkrModelInstance *AModel, int ObjType);
    void GetDB2SQL(QStringList &S) const;
    void GetHiRDBSQL(QStringList &S, int ObjType) const;
    void GetSymfowareSQL(QStringList &S) const;

    TkrStorageType FStorageType = stDefault;
    QString FTableSpace;
    bool FLogging = false;
    QString FPctFree;
    QString FPctUsed;
    QString FIniTrans;
    QString FMaxTrans;
    QString FInitExtent;
    QString FNextExtent;
    QString FPctIncrease;
    QString FMinExtent;
    QString FMaxExtent;
    QString FFreeLists;
    QString FFreeGroup;
    TkrBufferPool FBufferPool = bpDefault;
    bool FCache = false;
    QString FPartitionKey;
    QString FSubPartitionKey;
    TkrPartitionList FPartitions;       // owned, with their items
    TkrSubPartitionList FSubPartitions; // owned, with their items
    TkrOnCommit FOnCommit = ocTransaction;
    QString FFileGroup;
    QString FPartitionScheme;
    QString FPartitionColumn;
    QString FDB2TableSpace;
    QString FDB2IndexSpace;
    QString FDB2LargeSpace;
    QString FHiRRDArea;
    QString FHiRPct;
    QString FHiRPctUse;
    QString FHiRReUse;
    QString FHiRSegMax;
    QString FHiRLock;
    QString FHiRFix;
    QString FDBSP;
    QString FFillFactor;
    bool FAllowPageLocks = true;
    bool FIgnoreDupKey = false;
    TkrEntityInstance *FEntity = nullptr; // not owned
    TkrModelObject *FOwner;               // not owned: owns this storage
    TkrIndex *FIndex = nullptr;           // not owned
};
