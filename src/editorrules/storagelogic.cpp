/*
 * Holds the rules behind the storage, partition, In-Memory, data file and buffer pool editors,
 * with no widgets involved. Model storage is unpacked into plain fields and rows of text cells,
 * and edited values go back through the matching writers, which replace a partition list as a
 * whole. Partition cells are addressed by column number, so headers, row builders, read-only rules
 * and writers must agree on one column order. The In-Memory helpers change column rows in place,
 * and the size helpers convert between stored and displayed units. The check functions return the
 * first failure with its position, or an empty result when the input passes.
 */
#include "editorrules/storagelogic.h"

#include <QHash>
#include <QSet>

#include "common/krutils.h"
#include "model/attribute.h"
#include "model/bufferpool.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/inmemory.h"
#include "model/modelinstance.h"
#include "model/tablespace.h"

using namespace Qt::StringLiterals;

// --- Storage kinds ---

bool IsPartitionKind(TkrStorageType t)
{
    // Relies on the enum order: every kind from stRange to stListHash counts as partitioned, so a
    // value added between them joins this test.
    return t >= stRange && t <= stListHash;
}

bool IsCompositeKind(TkrStorageType t)
{
    // The two-level kinds must stay contiguous from stRangeRange on, with the single-level kinds
    // placed before it in the enum.
    return t >= stRangeRange && t <= stListHash;
}

// Looks at the first level only: stListHash takes value lists here, while stRangeList does not,
// because its lists sit on the subpartitions.
bool IsListValueKind(TkrStorageType t)
{
    return t == stList || t == stListRange || t == stListList || t == stListHash;
}

bool IsSubListValueKind(TkrStorageType t)
{
    return t == stRangeList || t == stListList;
}

// Builds the choices in display order, gated by version. For a dtOracle table at 90000 the result
// is default, range, hash, list, range-list, range-hash and temporary; 110000 adds range-range and
// the three composite list kinds. Other database types than the two handled get an empty list.
QStringList StorageKindOffer(TkrDatabaseType ADBType, int AVersion, int ObjType, TkrStorageType ATableKind)
{
    QStringList list;
    auto add = [&list](TkrStorageType t) { list << StorageTypeName(t); };
    const bool table = ObjType == kObjTypeTable;
    // The two branches use different version scales: five or six digits such as 80100 here, small
    // numbers such as 9 for dtSQLServer.
    if (ADBType == dtOracle) {
        add(stDefault);
        if (AVersion >= 80000) {
            add(stRange);
            add(stHash);
            if (table) {
                add(stList);
                if (AVersion >= 90000) {
                    if (AVersion >= 110000)
                        add(stRangeRange);
                    add(stRangeList);
                    add(stRangeHash);
                    if (AVersion >= 110000) {
                        add(stListRange);
                        add(stListList);
                        add(stListHash);
                    }
                }
            } else if (IsPartitionKind(ATableKind)) {
                // Only an index whose table is itself partitioned can be local, which is why the
                // table's kind is passed in.
                add(stLocal);
            }
        }
        if (table && AVersion >= 80100)
            add(stTemporary);
    } else if (ADBType == dtSQLServer) {
        add(stDefault);
        if (AVersion >= 9)
            add(stPartition);
    }
    return list;
}

// Changes the caller's list: a stored kind that is not on offer for this version is appended, so
// the returned index is valid in the list afterwards and the stored value can still be selected.
int StoredKindIndex(QStringList &AList, TkrStorageType AStored)
{
    const QString name = StorageTypeName(AStored);
    qsizetype i = AList.indexOf(name);
    if (i < 0) {
        AList << name;
        i = AList.size() - 1;
    }
    return int(i);
}

// Reduces typed text to the word UNLIMITED or to digits, at most one point and a leading minus.
// Anything else is dropped, so text without usable characters gives an empty string.
QString FilterMaxExtents(const QString &ATyped)
{
    if (ATyped.trimmed().compare(u"UNLIMITED"_s, Qt::CaseInsensitive) == 0)
        return u"UNLIMITED"_s;
    QString out;
    bool point = false;
    // Scanning from the right keeps the last point rather than the first: "1.2.3" becomes "12.3".
    for (qsizetype i = ATyped.size() - 1; i >= 0; --i) {
        const QChar c = ATyped[i];
        if (c >= u'0' && c <= u'9') {
            out.prepend(c);
        } else if (c == u'.' && !point) {
            point = true;
            out.prepend(c);
        }
    }
    if (ATyped.contains(u'-'))
        out.prepend(u'-');
    return out;
}

namespace {

// Keeps the order of first appearance. Comparison is case-sensitive, so names differing only in
// case both stay.
void AddName(QStringList &list, QSet<QString> &seen, const QString &name)
{
    if (name.isEmpty() || seen.contains(name))
        return;
    seen.insert(name);
    list << name;
}

} // namespace

// Defined tablespaces come first, followed by names that only an entity or one of its indexes
// refers to, so a name without a definition in the model is listed too.
QStringList StorageTableSpaceNames(const TkrModelInstance &AModel)
{
    QStringList list;
    QSet<QString> seen;
    for (TkrTableSpace *t : AModel.TableSpaces())
        AddName(list, seen, t->Name());
    for (TkrEntityInstance *e : AModel.Entities()) {
        AddName(list, seen, e->Storage().TableSpace());
        for (TkrIndex *x : e->Indexes())
            AddName(list, seen, x->Storage().TableSpace());
    }
    return list;
}

// Unlike the tablespace list, this one reads the entities but not their indexes.
QStringList StorageFileGroupNames(const TkrModelInstance &AModel)
{
    QStringList list;
    QSet<QString> seen;
    for (TkrTableSpace *t : AModel.TableSpaces())
        AddName(list, seen, t->Name());
    for (TkrEntityInstance *e : AModel.Entities())
        AddName(list, seen, e->Storage().FileGroup());
    return list;
}

// --- Frame fields ---

void GetStorageFields(const TkrStorage &S, TkrDatabaseType ADBType, TkrStorageFields &F)
{
    switch (ADBType) {
    case dtOracle:
        F.TableSpace = S.TableSpace();
        F.Logging = S.Logging();
        F.Cache = S.Cache();
        // A positional initialiser: the values must follow the member order of TkrSpaceParams, or
        // settings land in the wrong fields without a compile error wherever the types agree.
        F.Space = {S.PctFree(),    S.PctUsed(),    S.IniTrans(),  S.MaxTrans(),  S.InitExtent(), S.NextExtent(),
                   S.PctIncrease(), S.MinExtent(), S.MaxExtent(), S.FreeLists(), S.FreeGroup()};
        F.BufferPool = int(S.BufferPool());
        F.OnCommitSession = S.OnCommit() == ocSession;
        break;
    case dtSQLServer:
        F.FillFactor = S.FillFactor();
        F.AllowPageLocks = S.AllowPageLocks();
        F.IgnoreDupKey = S.IgnoreDupKey();
        // File group and partition scheme exclude each other, so only the one that fits the stored
        // kind is read. The writer makes the same split.
        if (S.StorageType() == stDefault) {
            F.FileGroup = S.FileGroup();
        } else if (S.StorageType() == stPartition) {
            F.PartitionScheme = S.PartitionScheme();
            F.PartitionColumn = S.PartitionColumn();
        }
        break;
    case dtDB2:
        F.DB2TableSpace = S.DB2TableSpace();
        F.DB2IndexSpace = S.DB2IndexSpace();
        F.DB2LargeSpace = S.DB2LargeSpace();
        break;
    case dtHiRDB: {
        F.HiRRDArea = S.HiRRDArea();
        F.HiRPct = S.HiRPct();
        F.HiRPctUse = S.HiRPctUse();
        F.HiRReUse = S.HiRReUse() == u"Y"_s;
        F.HiRSegMax = S.HiRSegMax();
        bool ok = false;
        const int lock = S.HiRLock().trimmed().toInt(&ok);
        // Only the number 1 counts as set, with blanks around it allowed. Empty text, other
        // numbers and non-numeric text all become 0.
        F.HiRLock = ok && lock == 1 ? 1 : 0;
        F.HiRFix = S.HiRFix() == u"F"_s;
        break;
    }
    case dtSymfoware:
        F.DBSP = S.DBSP();
        break;
    default:
        break;
    }
    F.Kind = StorageTypeName(S.StorageType());
}

// The counterpart of GetStorageFields, writing only the members of the given database type. The
// storage kind is stored for dtSQLServer and dtOracle alone; the other types leave the one in S as
// it was.
void SetStorageFields(const TkrStorageFields &F, TkrDatabaseType ADBType, int AVersion, TkrStorage &S,
                      const std::function<void(TkrStorage &)> &AWritePartitions)
{
    const TkrStorageType kind = StrToStorageType(F.Kind);
    switch (ADBType) {
    case dtSQLServer:
        S.SetStorageType(kind);
        S.SetFillFactor(F.FillFactor);
        S.SetAllowPageLocks(F.AllowPageLocks);
        S.SetIgnoreDupKey(F.IgnoreDupKey);
        // The setting of the kind not chosen is left as stored: switching to stPartition does not
        // clear the file group.
        if (kind == stDefault) {
            S.SetFileGroup(F.FileGroup);
        } else if (kind == stPartition) {
            S.SetPartitionScheme(F.PartitionScheme);
            S.SetPartitionColumn(F.PartitionColumn);
        }
        break;
    case dtDB2:
        S.SetDB2TableSpace(F.DB2TableSpace);
        S.SetDB2IndexSpace(F.DB2IndexSpace);
        S.SetDB2LargeSpace(F.DB2LargeSpace);
        break;
    case dtHiRDB:
        S.SetHiRRDArea(F.HiRRDArea);
        S.SetHiRPct(F.HiRPct);
        S.SetHiRPctUse(F.HiRPctUse);
        S.SetHiRReUse(F.HiRReUse ? u"Y"_s : u"N"_s);
        S.SetHiRSegMax(F.HiRSegMax);
        S.SetHiRLock(QString::number(F.HiRLock));
        S.SetHiRFix(F.HiRFix ? u"F"_s : u"N"_s);
        break;
    case dtSymfoware:
        S.SetDBSP(F.DBSP);
        break;
    case dtOracle: {
        S.SetTableSpace(F.TableSpace);
        S.SetLogging(F.Logging);
        S.SetCache(F.Cache);
        const TkrSpaceParams &p = F.Space;
        S.SetPctFree(p.PctFree);
        S.SetPctUsed(p.PctUsed);
        S.SetIniTrans(p.IniTrans);
        S.SetMaxTrans(p.MaxTrans);
        S.SetInitExtent(p.InitExtent);
        S.SetNextExtent(p.NextExtent);
        S.SetPctIncrease(p.PctIncrease);
        S.SetMinExtent(p.MinExtent);
        S.SetMaxExtent(p.MaxExtent);
        S.SetFreeLists(p.FreeLists);
        S.SetFreeGroup(p.FreeGroup);
        // The index is range-checked before the cast, so an unselected combo value such as -1
        // becomes bpDefault instead of an invalid enum value.
        S.SetBufferPool(F.BufferPool >= 0 && F.BufferPool < kBufferPoolCount ? TkrBufferPool(F.BufferPool)
                                                                             : bpDefault);
        // Below 80000 the partitions and the ON COMMIT setting stay untouched. The callback may be
        // empty, and calling an empty std::function would throw, hence the test.
        if (AVersion >= 80000) {
            if (AWritePartitions)
                AWritePartitions(S);
            S.SetOnCommit(F.OnCommitSession ? ocSession : ocTransaction);
        }
        // Set after the callback, so AWritePartitions still sees the previous storage kind in S
        // and must take the new one from elsewhere.
        S.SetStorageType(kind);
        break;
    }
    default:
        break;
    }
}

// --- Partition rows ---

QString IMCellText(bool AUsed)
{
    return AUsed ? u"使用"_s : u"未使用"_s;
}

// The sixteen headings define columns 0 to 15, which PartitionCells, WritePartitionRows and
// PartitionCellReadOnly address by number. A column moved here has to move in all of them. Only
// the second heading depends on the kind.
QStringList PartitionHeaders(TkrStorageType AKind)
{
    return {u"パーティション名"_s, IsListValueKind(AKind) ? u"値リスト"_s : u"上限値"_s,
            u"PCTFREE"_s, u"PCTUSED"_s, u"INITRANS"_s, u"MAXTRANS"_s, u"IM列ストア"_s, u"表領域"_s,
            u"初期ｻｲｽﾞ"_s, u"追加ｻｲｽﾞ"_s, u"初期数"_s, u"最大数"_s, u"増加率"_s, u"空きﾘｽﾄ"_s,
            u"空きｸﾞﾙｰﾌﾟ"_s, u"ﾊﾞｯﾌｧﾌﾟｰﾙ"_s};
}

// Five columns in the order used by SubPartitionCells and WriteSubPartitionRows. The value heading
// follows the second level of the kind, so stRangeList shows a value list here but an upper limit
// in the partition grid.
QStringList SubPartitionHeaders(TkrStorageType AKind)
{
    return {u"パーティション名"_s, u"サブパーティション名"_s,
            IsSubListValueKind(AKind) ? u"値リスト"_s : u"上限値"_s, u"IM列ストア"_s, u"表領域"_s};
}

// Column numbers mean different things in the two grids: the In-Memory cell is column 3 for
// subpartitions and column 6 for partitions.
bool PartitionCellReadOnly(bool ASub, int ACol, TkrStorageType AKind, int ObjType)
{
    const bool table = ObjType == kObjTypeTable;
    if (ASub) {
        switch (ACol) {
        case 2:
            // Hash subpartitions have no boundary values, and for a local index this column is
            // closed as well.
            return AKind == stRangeHash || AKind == stListHash || AKind == stLocal;
        case 3:
            return !table;
        default:
            return false;
        }
    }
    // A hash partition leaves just the name (0) and tablespace (7) open, plus the In-Memory cell
    // (6) on a table.
    const bool hash = AKind == stHash;
    switch (ACol) {
    case 0:
    case 7:
        return false;
    case 1:
        return hash || AKind == stLocal;
    case 3:
        // PCTUSED is closed for an index of whatever kind, and for a hash-partitioned table.
        return !table || hash;
    case 6:
        return !table;
    default:
        return hash;
    }
}

// Lets through the keys that move between cells or controls; any other key is reported as not
// passing.
bool IMCellKeyPasses(int AKey)
{
    return AKey == Qt::Key_Tab || AKey == Qt::Key_Backtab || AKey == Qt::Key_Left || AKey == Qt::Key_Right ||
           AKey == Qt::Key_Up || AKey == Qt::Key_Down;
}

namespace {

// Copies the model's In-Memory settings into the record a row carries. It starts as unchanged;
// InfOf makes the reverse copy and drops that flag.
GTIMPTObjInf RecordOf(const TkrInMemoryInf &inf)
{
    GTIMPTObjInf r;
    r.bChanged = false;
    r.tIMPTInf.bUsed = inf.bUsed;
    r.tIMPTInf.sComp = inf.wDetail.Comp;
    r.tIMPTInf.sPri = inf.wDetail.Priority;
    r.tIMPTInf.sDis = inf.wDetail.Distribute;
    r.tIMPTInf.sDup = inf.wDetail.Duplicate;
    return r;
}

TkrInMemoryInf InfOf(const GTIMPTObjInf &r)
{
    TkrInMemoryInf inf;
    inf.bUsed = r.tIMPTInf.bUsed;
    inf.wDetail.Comp = r.tIMPTInf.sComp;
    inf.wDetail.Priority = r.tIMPTInf.sPri;
    inf.wDetail.Distribute = r.tIMPTInf.sDis;
    inf.wDetail.Duplicate = r.tIMPTInf.sDup;
    return inf;
}

// The cell order must match PartitionHeaders. Without In-Memory data the cell stays in place but
// empty, so the columns after it keep their numbers.
QStringList PartitionCells(const TkrPartition &p, bool withIM)
{
    return {p.PartitionName, p.HighValue, p.PctFree, p.PctUsed, p.IniTrans, p.MaxTrans,
            withIM ? IMCellText(p.InMemoryInf.bUsed) : QString(), p.TableSpace, p.InitExtent, p.NextExtent,
            p.MinExtent, p.MaxExtent, p.PctIncrease, p.FreeLists, p.FreeGroup, BufferPoolName(p.BufferPool)};
}

QStringList SubPartitionCells(const TkrSubPartition &p, bool withIM)
{
    return {p.PartitionName, p.SubPartitionName, p.HighValue,
            withIM ? IMCellText(p.InMemoryInf.bUsed) : QString(), p.TableSpace};
}

// A row shorter than the grid reads as empty text beyond its end, so the writers and checks need
// no length test of their own. The index must not be negative.
QString Cell(const QStringList &cells, int i)
{
    return i < cells.size() ? cells[i] : QString();
}

} // namespace

QList<TkrPartRow> PartitionRowsOf(const TkrStorage &AStorage)
{
    QList<TkrPartRow> rows;
    rows.reserve(AStorage.Partitions().Count());
    for (TkrPartition *p : AStorage.Partitions())
        rows.append({PartitionCells(*p, true), true, RecordOf(p->InMemoryInf)});
    return rows;
}

QList<TkrPartRow> SubPartitionRowsOf(const TkrStorage &AStorage)
{
    QList<TkrPartRow> rows;
    rows.reserve(AStorage.SubPartitions().Count());
    for (TkrSubPartition *p : AStorage.SubPartitions())
        rows.append({SubPartitionCells(*p, true), true, RecordOf(p->InMemoryInf)});
    return rows;
}

// Rows for a local index, taken from the partitions of its table. HasIM is false and the In-Memory
// cell empty, so the table's In-Memory settings are not carried over to the index.
QList<TkrPartRow> LocalPartitionRowsOf(const TkrStorage &ATable)
{
    QList<TkrPartRow> rows;
    rows.reserve(ATable.Partitions().Count());
    for (TkrPartition *p : ATable.Partitions())
        rows.append({PartitionCells(*p, false), false, {}});
    return rows;
}

QList<TkrPartRow> LocalSubPartitionRowsOf(const TkrStorage &ATable)
{
    QList<TkrPartRow> rows;
    rows.reserve(ATable.SubPartitions().Count());
    for (TkrSubPartition *p : ATable.SubPartitions())
        rows.append({SubPartitionCells(*p, false), false, {}});
    return rows;
}

// Replaces the whole list. Rows with a blank name are dropped, including an empty input row, while
// a kept name is stored as typed, without trimming.
void WritePartitionRows(const QList<TkrPartRow> &ARows, TkrPartitionList &AList)
{
    AList.Clear();
    for (const TkrPartRow &r : ARows) {
        const QStringList &c = r.Cells;
        if (Cell(c, 0).trimmed().isEmpty())
            continue;
        TkrPartition *p = AList.Add();
        p->PartitionName = Cell(c, 0);
        p->HighValue = Cell(c, 1);
        p->PctFree = Cell(c, 2);
        p->PctUsed = Cell(c, 3);
        p->IniTrans = Cell(c, 4);
        p->MaxTrans = Cell(c, 5);
        // In-Memory settings come from the row's record, not from cell 6, which holds only display
        // text. Without a record the new partition keeps the values Add gave it.
        if (r.HasIM)
            p->InMemoryInf = InfOf(r.IM);
        p->TableSpace = Cell(c, 7);
        p->InitExtent = Cell(c, 8);
        p->NextExtent = Cell(c, 9);
        p->MinExtent = Cell(c, 10);
        p->MaxExtent = Cell(c, 11);
        p->PctIncrease = Cell(c, 12);
        p->FreeLists = Cell(c, 13);
        p->FreeGroup = Cell(c, 14);
        p->BufferPool = StrToBufferPool(Cell(c, 15));
    }
}

void WriteSubPartitionRows(const QList<TkrPartRow> &ARows, TkrSubPartitionList &AList)
{
    AList.Clear();
    for (const TkrPartRow &r : ARows) {
        const QStringList &c = r.Cells;
        // Only the parent partition name decides whether a row is kept; a row with a blank
        // subpartition name is still written.
        if (Cell(c, 0).trimmed().isEmpty())
            continue;
        TkrSubPartition *p = AList.Add();
        p->PartitionName = Cell(c, 0);
        p->SubPartitionName = Cell(c, 1);
        p->HighValue = Cell(c, 2);
        if (r.HasIM)
            p->InMemoryInf = InfOf(r.IM);
        p->TableSpace = Cell(c, 4);
    }
}

// AddName refuses only empty names, so names made of blanks are filtered here first. Duplicates
// collapse to their first occurrence.
QStringList SubPartitionPickNames(const QStringList &APartitionNames)
{
    QStringList list;
    QSet<QString> seen;
    for (const QString &n : APartitionNames)
        if (!n.trimmed().isEmpty())
            AddName(list, seen, n);
    return list;
}

QStringList SplitKeyText(const QString &AText)
{
    QStringList names;
    const QStringList parts = AText.split(u',');
    for (const QString &p : parts)
        names << p.trimmed();
    // One trailing empty part is removed, so "A, B," gives A and B, and empty text gives no names
    // at all. An empty part in the middle stays: "A,,B" gives three entries.
    if (!names.isEmpty() && names.last().isEmpty())
        names.removeLast();
    return names;
}

QString JoinKeyColumns(const QStringList &ANames, const TkrModelInstance &AModel)
{
    QStringList quoted;
    quoted.reserve(ANames.size());
    for (const QString &n : ANames)
        quoted << AModel.DQuote(n);
    return quoted.join(u", "_s);
}

// --- In-Memory ---

const QStringList &IMTblCompChoices()
{
    static const QStringList l{u"未指定"_s,        u"BASIC"_s,          u"NO MEMCOMPRESS"_s,
                               u"FOR DML"_s,       u"FOR QUERY LOW"_s,  u"FOR QUERY HIGH"_s,
                               u"FOR CAPACITY LOW"_s, u"FOR CAPACITY HIGH"_s, u"FOR CAPACITY QUERY"_s,
                               u"NULL"_s};
    return l;
}

const QStringList &IMPriorityChoices()
{
    static const QStringList l{u"未指定"_s, u"LOW"_s, u"MEDIUM"_s, u"HIGH"_s, u"CRITICAL"_s, u"NONE"_s, u"NULL"_s};
    return l;
}

const QStringList &IMDistributeChoices()
{
    static const QStringList l{u"未指定"_s,          u"AUTO"_s,      u"BY ROWID RANGE"_s, u"BY PARTITION"_s,
                               u"BY SUBPARTITION"_s, u"DUPLICATE"_s, u"NONE"_s,           u"NULL"_s};
    return l;
}

const QStringList &IMDuplicateChoices()
{
    static const QStringList l{u"未指定"_s, u"NO DUPLICATE"_s, u"DUPLICATE"_s, u"DUPLICATE ALL"_s};
    return l;
}

// The column list lacks BASIC, FOR CAPACITY QUERY and NULL from the table list. IMSelectAll must
// therefore replace those when it passes the table's choice on to columns.
const QStringList &IMColCompChoices()
{
    static const QStringList l{u"未指定"_s,         u"NO MEMCOMPRESS"_s,   u"FOR DML"_s,
                               u"FOR QUERY LOW"_s,  u"FOR QUERY HIGH"_s,   u"FOR CAPACITY LOW"_s,
                               u"FOR CAPACITY HIGH"_s};
    return l;
}

QString IMNoInMemory()
{
    return u"NO INMEMORY"_s;
}

// Ignores case. Text that is not in the list selects entry 0, so the result is a usable index for
// any non-empty list.
int IMChoiceIndex(const QStringList &AItems, const QString &AText)
{
    for (qsizetype i = 0; i < AItems.size(); ++i)
        if (AItems[i].compare(AText, Qt::CaseInsensitive) == 0)
            return int(i);
    return 0;
}

// Switches on only the rows that are off; rows already in use keep their own compression.
void IMSelectAll(QList<TkrIMColRow> &ARows, const QString &AAllComp, const QString &ATableComp)
{
    QString comp = AAllComp;
    if (comp.isEmpty() || comp == InMemoryNotSpecified()) {
        static const QStringList noColumnChoice{InMemoryNotSpecified(), u"BASIC"_s, u"NULL"_s,
                                                u"FOR CAPACITY QUERY"_s};
        // With no compression chosen for all columns, the table's is used if a column can take it.
        // A table set to FOR DML passes that on, while BASIC or an unspecified table gives FOR
        // QUERY LOW.
        comp = ATableComp.isEmpty() || noColumnChoice.contains(ATableComp) ? u"FOR QUERY LOW"_s : ATableComp;
    }
    for (TkrIMColRow &r : ARows) {
        if (r.Used)
            continue;
        r.Used = true;
        r.Comp = comp;
    }
}

void IMReleaseAll(QList<TkrIMColRow> &ARows)
{
    for (TkrIMColRow &r : ARows) {
        r.Used = false;
        r.Comp = IMNoInMemory();
    }
}

// Overwrites every row, including those already in use, unlike IMSelectAll. Choosing NO INMEMORY
// switches the rows off.
void IMApplyAll(QList<TkrIMColRow> &ARows, const QString &AAllComp)
{
    for (TkrIMColRow &r : ARows) {
        r.Used = AAllComp != IMNoInMemory();
        r.Comp = AAllComp;
    }
}

// Keeps the used flag and the text in step: a column switched on cannot keep NO INMEMORY and gets
// FOR QUERY LOW, while any other compression survives.
QString IMCompAfterToggle(bool AUsed, const QString &AComp)
{
    if (!AUsed)
        return IMNoInMemory();
    return AComp == IMNoInMemory() ? u"FOR QUERY LOW"_s : AComp;
}

void IMSetColValues(const QList<TkrIMColRow> &ARows, bool ATblUsed, bool AColUsed, const QString &AColName,
                    TkrInMemoryCol &ACol)
{
    // The reset comes first, so a column without a row, or one whose table or column setting is
    // off, ends as unused and not specified. A row that is present but switched off gives NO
    // INMEMORY instead.
    ACol.SetUsed(false);
    ACol.SetComp(InMemoryNotSpecified());
    if (!ATblUsed || !AColUsed)
        return;
    for (const TkrIMColRow &r : ARows) {
        if (r.ColumnName != AColName)
            continue;
        ACol.SetUsed(r.Used);
        ACol.SetComp(r.Used ? r.Comp : IMNoInMemory());
        return;
    }
}

// Checks row by row, and within a row in the order undefined name, duplicate, missing compression.
// The result holds the message, the row and the column to go to: 1 for the name, 2 for the
// compression.
TkrCheckFailure IMCheckRows(const QList<TkrIMColRow> &ARows, const QList<TkrStorageAttrRow> &AAttrs)
{
    QSet<QString> defined;
    for (const TkrStorageAttrRow &a : AAttrs)
        defined.insert(a.ColumnName);
    QHash<QString, int> remaining;
    for (const TkrIMColRow &r : ARows)
        ++remaining[r.ColumnName];
    for (int i = 0; i < ARows.size(); ++i) {
        const TkrIMColRow &r = ARows[i];
        const bool blank = r.ColumnName.trimmed().isEmpty();
        // After this step the counter holds only occurrences further down, so a duplicate is
        // reported at its first row. For names A, B, A the count for A is still 1 at row 0, which
        // is where the check stops.
        --remaining[r.ColumnName];
        // A blank name matches the attribute grid's empty input row.
        if (!blank && !defined.contains(r.ColumnName))
            return {u"未定義の項目名が使用されています。"_s, i, 1};
        if (!blank && remaining.value(r.ColumnName) > 0)
            return {u"項目名が重複しています。"_s, i, 1};
        // Tests for an empty name, not a blank one: a row whose name consists of spaces still
        // needs a compression.
        if (!r.ColumnName.isEmpty() && r.Comp.trimmed().isEmpty())
            return {u"列情報の圧縮方法を指定して下さい。"_s, i, 2};
    }
    return {};
}

// --- Tablespace ---

namespace {

constexpr qint64 kMB = 1048576;

// Blanks around the number are allowed. Empty text, fractions and values outside 64 bits return
// false and leave 0 in v.
bool ToInt64(const QString &s, qint64 &v)
{
    bool ok = false;
    v = s.trimmed().toLongLong(&ok);
    return ok;
}

// 4 x B x 1048575 KB, the size from which a data file counts as unlimited.
bool UnlimitedFrom(const QString &ABlock, qint64 &threshold)
{
    qint64 b = 0;
    if (!ToInt64(ABlock, b))
        return false;
    // A block value of 8 gives 4 x 8 x 1048575 = 33554400 KB.
    threshold = 4 * b * 1048575;
    return true;
}

} // namespace

// Picks the largest unit that divides the value exactly, so nothing is rounded: 1572864 is no
// whole number of MB and becomes 1536 KB, and 1000 stays 1000 B. Empty text gives an empty result,
// while text that is not a number shows as 0 MB.
TkrUnitText BytesToUnitText(const QString &ABytes)
{
    if (ABytes.isEmpty())
        return {};
    qint64 n = 0;
    if (!ToInt64(ABytes, n))
        n = 0;
    if (n % kMB == 0)
        return {QString::number(n / kMB), u"MB"_s};
    if (n % 1024 != 0)
        return {QString::number(n), u"B"_s};
    return {QString::number(n / 1024), u"KB"_s};
}

QString UnitTextToBytes(const QString &AText, const QString &AUnit)
{
    if (AText.trimmed().isEmpty())
        return QString();
    qint64 n = 0;
    if (!ToInt64(AText, n))
        return AText; // no number: kept as typed rather than lost
    // An unknown or empty unit counts as bytes, with factor 1.
    const qint64 factor = AUnit == u"MB"_s ? kMB : AUnit == u"KB"_s ? 1024 : 1;
    return QString::number(n * factor);
}

// Produces the exact decimal value with integer arithmetic only. Blank text gives an empty string
// and non-numeric text comes back unchanged.
QString KBToMBText(const QString &AKB)
{
    if (AKB.trimmed().isEmpty())
        return QString();
    qint64 kb = 0;
    if (!ToInt64(AKB, kb))
        return AKB;
    // The sign is handled apart because integer division would lose it: -512 / 1024 is 0, yet the
    // result must be "-0.5".
    const bool neg = kb < 0;
    const qint64 a = neg ? -kb : kb;
    QString text = QString::number(a / 1024);
    if (const qint64 rest = a % 1024) {
        // 1/1024 has ten decimals: rest / 1024 = rest * 9765625 / 10^10.
        QString frac = QString::number(rest * 9765625).rightJustified(10, u'0');
        while (frac.endsWith(u'0'))
            frac.chop(1);
        text += u'.' + frac;
    }
    return neg ? u'-' + text : text;
}

QString MBTextToKB(const QString &AText, const QString &AOldKB)
{
    const QString t = AText.trimmed();
    if (t.isEmpty())
        return QString();
    // If the text is still what the stored value displays as, the stored text is returned as it
    // was, so an untouched field does not change its spelling or pass through rounding.
    if (!AOldKB.isEmpty() && t == KBToMBText(AOldKB))
        return AOldKB;
    qint64 mb = 0;
    if (ToInt64(t, mb))
        return QString::number(mb * 1024);
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok)
        return t;
    // Fractions are rounded to the nearest whole KB: "1.5" gives 1536, and "1.0001" gives 1024.
    return QString::number(qRound64(d * 1024.0));
}

QString MaxKBToText(const QString &AKB, const QString &ABlock)
{
    if (AKB.trimmed().compare(u"UNLIMITED"_s, Qt::CaseInsensitive) == 0)
        return u"UNLIMITED"_s;
    qint64 kb = 0, threshold = 0;
    // If the block size is not a number there is no threshold, and the value is shown as plain MB.
    if (ToInt64(AKB, kb) && UnlimitedFrom(ABlock, threshold) && kb >= threshold)
        return u"UNLIMITED"_s;
    return KBToMBText(AKB);
}

QString MaxTextToKB(const QString &AText, const QString &AOldKB, const QString &ABlock)
{
    if (AText.trimmed().compare(u"UNLIMITED"_s, Qt::CaseInsensitive) == 0)
        return u"UNLIMITED"_s;
    // The threshold applies after conversion, also to a returned old value. With block 8, typing
    // 32768 gives 33554432 KB, above 33554400, and is stored as UNLIMITED. A large number that
    // MaxKBToText displayed as UNLIMITED is likewise written back as the word.
    const QString kbText = MBTextToKB(AText, AOldKB);
    qint64 kb = 0, threshold = 0;
    if (ToInt64(kbText, kb) && UnlimitedFrom(ABlock, threshold) && kb >= threshold)
        return u"UNLIMITED"_s;
    return kbText;
}

namespace {

QString Enter(const QString &what)
{
    return u"%1を入力して下さい。"_s.arg(what);
}

} // namespace

TkrCheckFailure CheckDataFileRows(TkrDatabaseType ADBType, const QList<QStringList> &ARows)
{
    const bool sqlServer = ADBType == dtSQLServer;
    bool named = false;
    for (int i = 0; i < ARows.size(); ++i) {
        const QStringList &c = ARows[i];
        const bool noName = Cell(c, 0).trimmed().isEmpty();
        if (noName) {
            // A row without a name is skipped only when these cells are blank too; otherwise the
            // missing name is reported. Column 4 is not looked at, so a value there alone does not
            // make the row count as filled.
            const QList<int> others = sqlServer ? QList<int>{1, 2, 3, 5} : QList<int>{1, 2, 3};
            for (int k : others)
                if (!Cell(c, k).trimmed().isEmpty())
                    return {Enter(u"データファイル名"_s), i, 0};
            continue;
        }
        named = true;
        if (Cell(c, 1).trimmed().isEmpty())
            return {Enter(sqlServer ? u"ファイルパス"_s : u"サイズ"_s), i, 1};
    }
    // Outside dtSQLServer at least one named file is required. The position -1, -1 says that no
    // particular cell is at fault.
    if (!named && !sqlServer)
        return {u"データファイルを１つ以上指定して下さい。"_s, -1, -1};
    return {};
}

TkrCheckFailure CheckTableSpaceName(const TkrModelInstance &AModel, const TkrTableSpace *ASelf, const QString &AName)
{
    const QString name = AName.trimmed();
    if (name.isEmpty())
        return {Enter(u"名前"_s), 0, 0};
    // Skips the edited object itself, so keeping its name passes. Both names go through FoldAZ
    // before comparison, and only the typed one is trimmed.
    for (TkrTableSpace *t : AModel.TableSpaces())
        if (t != ASelf && FoldAZ(t->Name()) == FoldAZ(name))
            return {u"同じ%1が既に存在しています。"_s.arg(u"名前"_s), 0, 0};
    return {};
}

// --- DB2 buffer pool ---

TkrCheckFailure CheckBufferPool(const TkrModelInstance &AModel, const TkrDB2BufferPool *ASelf,
                                const TkrBufferPoolInput &AInput)
{
    const QString name = AInput.Name.trimmed();
    if (name.isEmpty())
        return {Enter(u"名前"_s), bfName, 0};
    for (TkrDB2BufferPool *p : AModel.DB2BufferPools())
        if (p != ASelf && FoldAZ(p->Name()) == FoldAZ(name))
            return {u"同じ%1が既に存在しています。"_s.arg(u"名前"_s), bfName, 0};
    if (AInput.Size.trimmed().isEmpty())
        return {u"サイズが指定されていません。"_s, bfSize, 0};
    if (AInput.UnBlockPages.trimmed().isEmpty())
        return {u"非ブロック化サイズが指定されていません。"_s, bfUnBlock, 0};
    if (AInput.BlockPages.trimmed().isEmpty())
        return {u"ブロック化サイズが指定されていません。"_s, bfBlock, 0};
    // Text that is not a number converts to 0 here. The first three fields are known not to be
    // blank by now, while a blank block size is accepted and counts as 0.
    const qint64 size = AInput.Size.trimmed().toLongLong();
    const qint64 unblock = AInput.UnBlockPages.trimmed().toLongLong();
    const qint64 block = AInput.BlockPages.trimmed().toLongLong();
    const qint64 blockSize = AInput.BlockSize.trimmed().toLongLong();
    // The total must equal both parts: 1000 passes with 900 and 100, but not with 900 and 50.
    if (size != unblock + block)
        return {u"ブロック化サイズの合計が間違っています。"_s, bfUnBlock, 0};
    if (block == 0 && blockSize != 0)
        return {u"ブロック化サイズが0の場合はブロックサイズを設定できません。"_s, bfBlockSize, 0};
    return {};
}

// A stored size outside the four standard ones is appended so it can still be shown: 64 gives 4,
// 8, 16, 32, 64.
QStringList BufferPoolPageSizes(int AStored)
{
    QStringList l{u"4"_s, u"8"_s, u"16"_s, u"32"_s};
    const QString s = QString::number(AStored);
    if (!l.contains(s))
        l << s;
    return l;
}
