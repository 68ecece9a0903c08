#pragma once
// The rules behind the storage editors, without widgets: which storage kinds
// a frame offers, how a storage maps onto the frame's fields and back, the
// partition rows, the In-Memory column rows, the tablespace size units and
// the checks of the tablespace and buffer-pool editors.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "common/krmisc.h"
#include "common/krtypes.h"
#include "editorrules/storagehost.h"
#include "model/storage.h"

class TkrModelInstance;
class TkrTableSpace;
class TkrDB2BufferPool;
class TkrInMemoryCol;

// --- Storage kinds ---

bool IsPartitionKind(TkrStorageType t);  // the nine range, list, hash and composite kinds
bool IsCompositeKind(TkrStorageType t);  // the six with sub-partitions
bool IsListValueKind(TkrStorageType t);  // partitions by value lists
bool IsSubListValueKind(TkrStorageType t);

// The kinds a frame offers, in list order, by display name. ObjType 66 table,
// 70 index; ATableKind is the storage kind of the index's table.
QStringList StorageKindOffer(TkrDatabaseType ADBType, int AVersion, int ObjType, TkrStorageType ATableKind);
// The list position of the stored kind; a stored kind the offer lacks is
// appended first, so writing back never turns it into 標準.
int StoredKindIndex(QStringList &AList, TkrStorageType AStored);

// The maximum-extents filter: digits, the rightmost ".", a leading "-" when
// one was typed anywhere; "UNLIMITED" (any case) stays the keyword.
QString FilterMaxExtents(const QString &ATyped);

// The tablespace names a table or index can pick: the model's tablespaces,
// then the tablespace of every entity's and index's storage; no empty names,
// no duplicates.
QStringList StorageTableSpaceNames(const TkrModelInstance &AModel);
// The file groups of SQL Server: the model's tablespaces, then each entity's
// storage file group.
QStringList StorageFileGroupNames(const TkrModelInstance &AModel);

// --- Frame fields ---

// What the storage frame's controls hold, one field per control.
struct TkrStorageFields
{
    QString Kind; // display name of the kind list's choice; empty: none
    // Oracle
    QString TableSpace;
    bool Logging = false;
    bool Cache = false;
    TkrSpaceParams Space;
    int BufferPool = 0; // list position; -1 none
    bool OnCommitSession = false;
    // SQL Server
    QString FillFactor;
    bool AllowPageLocks = true;
    bool IgnoreDupKey = false;
    QString FileGroup;
    QString PartitionScheme;
    QString PartitionColumn;
    // DB2
    QString DB2TableSpace;
    QString DB2IndexSpace;
    QString DB2LargeSpace;
    // HiRDB (the initial values of a new frame)
    QString HiRRDArea;
    QString HiRPct = QStringLiteral("10");
    QString HiRPctUse = QStringLiteral("0");
    bool HiRReUse = false;
    QString HiRSegMax;
    int HiRLock = 0; // 0 行, 1 ページ
    bool HiRFix = false;
    // Symfoware
    QString DBSP;
};

// The storage onto the fields of the target type (the partition rows apart).
void GetStorageFields(const TkrStorage &AStorage, TkrDatabaseType ADBType, TkrStorageFields &F);
// The fields into the storage; the kind last (see SetStorageType).
void SetStorageFields(const TkrStorageFields &F, TkrDatabaseType ADBType, int AVersion, TkrStorage &AStorage,
                      const std::function<void(TkrStorage &)> &AWritePartitions = {});

// --- Partition rows ---

inline constexpr int kPartCols = 16;
inline constexpr int kSubPartCols = 5;
inline constexpr int kPartIMCol = 6;
inline constexpr int kSubPartIMCol = 3;

// One grid row; IM is the record attached to the IM cell when HasIM.
struct TkrPartRow
{
    QStringList Cells;
    bool HasIM = false;
    GTIMPTObjInf IM;
};

QString IMCellText(bool AUsed);
QStringList PartitionHeaders(TkrStorageType AKind);
QStringList SubPartitionHeaders(TkrStorageType AKind);
// Whether a data cell is read-only (Sub: the sub-partition grid).
bool PartitionCellReadOnly(bool ASub, int ACol, TkrStorageType AKind, int ObjType);
// Only Tab and the arrow keys move out of an IM cell.
bool IMCellKeyPasses(int AKey);

QList<TkrPartRow> PartitionRowsOf(const TkrStorage &AStorage);
QList<TkrPartRow> SubPartitionRowsOf(const TkrStorage &AStorage);
// A local index's rows from its table: no IM cell.
QList<TkrPartRow> LocalPartitionRowsOf(const TkrStorage &ATable);
QList<TkrPartRow> LocalSubPartitionRowsOf(const TkrStorage &ATable);
// Rebuild the lists; rows with a blank name are dropped.
void WritePartitionRows(const QList<TkrPartRow> &ARows, TkrPartitionList &AList);
void WriteSubPartitionRows(const QList<TkrPartRow> &ARows, TkrSubPartitionList &AList);
// The partition names a sub-partition row can pick: non-blank, in order, once.
QStringList SubPartitionPickNames(const QStringList &APartitionNames);
// A key text split at "," into trimmed names (a trailing empty piece dropped).
QStringList SplitKeyText(const QString &AText);
// Column names joined by ", ", each through the model's identifier quoting.
QString JoinKeyColumns(const QStringList &ANames, const TkrModelInstance &AModel);

// --- In-Memory ---

const QStringList &IMTblCompChoices();
const QStringList &IMPriorityChoices();
const QStringList &IMDistributeChoices();
const QStringList &IMDuplicateChoices();
const QStringList &IMColCompChoices();
QString IMNoInMemory();
// The position of the item equal to AText ignoring case; 0 (未指定) when none.
int IMChoiceIndex(const QStringList &AItems, const QString &AText);

struct TkrIMColRow
{
    bool Used = true;
    QString ColumnName;
    QString Comp;
    QString DataType;
    QString Length;
    bool NotNull = false;
};

// 全選択, 全解除, 一括適用 on the column rows.
void IMSelectAll(QList<TkrIMColRow> &ARows, const QString &AAllComp, const QString &ATableComp);
void IMReleaseAll(QList<TkrIMColRow> &ARows);
void IMApplyAll(QList<TkrIMColRow> &ARows, const QString &AAllComp);
// The compression after a row's 使用 was toggled.
QString IMCompAfterToggle(bool AUsed, const QString &AComp);
// One column's options from the rows (both boxes as given).
void IMSetColValues(const QList<TkrIMColRow> &ARows, bool ATblUsed, bool AColUsed, const QString &AColName,
                    TkrInMemoryCol &ACol);

struct TkrCheckFailure
{
    QString Message; // empty: passed
    int Row = -1;    // 0-based data row (or field number)
    int Col = -1;
    bool Failed() const { return !Message.isEmpty(); }
};
// The column rows against the host's attribute rows.
TkrCheckFailure IMCheckRows(const QList<TkrIMColRow> &ARows, const QList<TkrStorageAttrRow> &AAttrs);

// --- Tablespace ---

struct TkrUnitText
{
    QString Text;
    QString Unit; // "MB", "KB", "B" or empty
};
// A byte count as shown with its unit; empty gives empty text and no unit.
TkrUnitText BytesToUnitText(const QString &ABytes);
// Back to a byte count; empty text gives empty; no unit counts bytes.
QString UnitTextToBytes(const QString &AText, const QString &AUnit);

// Oracle data-file sizes: kilobytes shown as megabytes, exactly (a fraction
// when the size is no whole megabyte).
QString KBToMBText(const QString &AKB);
// The cell back to kilobytes; a cell still showing AOldKB keeps it exactly.
QString MBTextToKB(const QString &AText, const QString &AOldKB);
// The maximum: "UNLIMITED" literally or from 4 x B x 1048575 KB on (B the
// block-size edit's number, empty when it holds none).
QString MaxKBToText(const QString &AKB, const QString &ABlock);
QString MaxTextToKB(const QString &AText, const QString &AOldKB, const QString &ABlock);

// A data-file row of the Oracle (4 cells) or SQL Server (6 cells) grid.
TkrCheckFailure CheckDataFileRows(TkrDatabaseType ADBType, const QList<QStringList> &ARows);
// The tablespace name: empty, or another tablespace's ignoring case.
TkrCheckFailure CheckTableSpaceName(const TkrModelInstance &AModel, const TkrTableSpace *ASelf,
                                    const QString &AName);

// --- DB2 buffer pool ---

struct TkrBufferPoolInput
{
    QString Name;
    QString Size;
    QString UnBlockPages;
    QString BlockPages;
    QString BlockSize;
};
// Field numbers of a failure's Row.
enum TkrBufferPoolField { bfName, bfSize, bfUnBlock, bfBlock, bfBlockSize };
TkrCheckFailure CheckBufferPool(const TkrModelInstance &AModel, const TkrDB2BufferPool *ASelf,
                                const TkrBufferPoolInput &AInput);
// The page-size list: 4, 8, 16, 32, and a stored other size after them.
QStringList BufferPoolPageSizes(int AStored);
