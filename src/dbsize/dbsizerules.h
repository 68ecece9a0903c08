#pragma once
// The size estimate without its window: the row length of a table and of an
// index entry per target type, the sizes now and after one to five years,
// the list of tables and indexes as the window shows it, and its workbook.
// The list holds its rows by object ID, so it outlives any editor that runs
// between two estimates.

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

#include "common/krtypes.h"

class TkrEntityInstance;
class TkrIndex;
class TkrModelInstance;

// Columns of the table list.
enum TkrDBSizeTableCol : int {
    dsTabLName = 0,
    dsTabDBMap = 1,
    dsTabPName = 2,
    dsTabLength = 3,
    dsTabPctFree = 4,
    dsTabIniTrans = 5,
    dsTabInit = 6,
    dsTabInc = 7,
    dsTabSize0 = 8, // then years 1 to 5 in 9 to 13
    dsTabMark = 14, // "9": the count could not be read
    dsTabCols = 15,
};
// Columns of the index list.
enum TkrDBSizeIndexCol : int {
    dsIdxLName = 0,
    dsIdxPName = 1,
    dsIdxLength = 2,
    dsIdxPctFree = 3,
    dsIdxIniTrans = 4,
    dsIdxInit = 5,
    dsIdxInc = 6,
    dsIdxSize0 = 7, // then years 1 to 5 in 8 to 12
    dsIdxCols = 13,
};
// Row 0 is the header, row 1 the totals, the objects follow.
constexpr int kDBSizeFirstRow = 2;
// The block sizes the list offers, by the stored position.
constexpr std::array<int, 5> kDBSizeBlockSizes = {2048, 4096, 8192, 16384, 32768};
inline const QString kDBSizeTotal = QStringLiteral("【 合計 】");
inline const QString kDBSizeMissingMark = QStringLiteral("9");

// Sizes in bytes: now and after years 1 to 5.
using TkrDBSizeYears = std::array<qint64, 6>;

// The inputs of one estimate that are not per row.
struct TkrDBSizeInputs
{
    int Mode = 0;      // 0 rows per year, 1 percent per year
    int Ratio = 40;    // share of a variable length that is filled, 0 to 100
    int Block = 8192;  // bytes
    int TablePct = 10; // for rows whose cell holds no integer
    int TableIniTrans = 1;
    int IndexPct = 10;
    int IndexIniTrans = 2;
};

// --- rules -------------------------------------------------------------------

// Bytes of one row of the entity by the rules of the type; logical-only
// columns add nothing.
qint64 DBSizeRowLength(const TkrEntityInstance &e, TkrDatabaseType type, int ratio);
// Bytes of one entry of the index (its key columns), always by the Oracle rules.
int DBSizeIndexRowLength(const TkrIndex &x, int ratio);
// Rows after year k (1 to 5). Oracle tables and every index grow simply in
// mode 1, the tables of the other types compound.
double DBSizeRows(qint64 s, qint64 y, int year, int mode, bool simple);
// The six sizes of a table of row length L with s rows and yearly value y.
// Fewer than 0 rows count as none; a block too small for one row takes two
// blocks per row.
TkrDBSizeYears DBSizeTableSizes(const TkrEntityInstance &e, TkrDatabaseType type, qint64 L, qint64 s, qint64 y,
                                int pctFree, int iniTrans, const TkrDBSizeInputs &in);
// The same for an index of entry length L.
TkrDBSizeYears DBSizeIndexSizes(const TkrIndex &x, qint64 L, qint64 s, qint64 y, int pctFree, int iniTrans,
                                const TkrDBSizeInputs &in);
// Megabytes of 1048576 bytes, two decimals with thousands separators, at
// least ten characters padded on the left.
QString DBSizeMBText(qint64 bytes);

// --- the list ----------------------------------------------------------------

// The filters of the list: a tablespace (Oracle) or file group (SQL Server)
// name and a DB mapping name; off means every entity.
struct TkrDBSizeFilter
{
    bool TableSpaceOn = false;
    QString TableSpace;
    bool DBMappingOn = false;
    QString DBMapping;
};

struct TkrDBSizeSheet
{
    QList<QStringList> Tables;   // dsTabCols cells a row
    QList<qint64> TableIDs;      // the entity's ID; 0 for the header and the totals
    QList<QStringList> Indexes;  // dsIdxCols cells a row
    QList<qint64> IndexIDs;      // the index's ID
    QList<qint64> IndexEntityIDs; // its entity's ID
};

QStringList DBSizeTableHeader(int mode);
QStringList DBSizeIndexHeader(int mode);
// The header and the totals row of both lists, nothing else.
void ClearDBSizeSheet(TkrDBSizeSheet &sheet, int mode);
// The entities shown in the physical model that pass the filters, with
// their indexes that have columns, counts from EstInit and EstInc.
void FillDBSizeSheet(const TkrModelInstance &m, TkrDatabaseType type, const TkrDBSizeFilter &filter, int mode,
                     TkrDBSizeSheet &sheet);
// Copies each table row's counts into the rows of its indexes.
void CopyDBSizeCounts(TkrDBSizeSheet &sheet);
// The whole estimate: counts to the indexes, every length, size and total
// again; each listed entity's EstInit and EstInc become its row's counts,
// without marking the model modified. Rows whose object is gone are left
// as they are.
void EstimateDBSize(TkrModelInstance &m, TkrDatabaseType type, const TkrDBSizeInputs &in, TkrDBSizeSheet &sheet);
// Only the lengths, after the ratio changed.
void RefreshDBSizeLengths(const TkrModelInstance &m, TkrDatabaseType type, int ratio, TkrDBSizeSheet &sheet);

// The tablespace (Oracle) or file group (SQL Server, Azure) names the filter
// offers: the model's tablespaces, then the names entities give, each once.
QStringList DBSizeTableSpaceNames(const TkrModelInstance &m, TkrDatabaseType type);
// The size of a tablespace of the model by that name ("-" when there is
// none): Oracle in MB of its files' kilobytes, SQL Server as the sum.
// EkrError when a file's size is no number.
QString DBSizeTableSpaceSize(const TkrModelInstance &m, TkrDatabaseType type, const QString &name);

// Writes the workbook: sheets "テーブル情報", "インデックス情報" (Oracle only)
// and "メモ情報". The table sheet leaves out the DB mapping column unless
// the model has several databases, and PCTFREE and INITRANS unless Oracle.
// Raises EkrError when the file cannot be written; nothing is left then.
void WriteDBSizeWorkbook(const TkrDBSizeSheet &sheet, const QString &memo, TkrDatabaseType type, bool dbMulti,
                         const QString &path);

// --- row counts from a database ----------------------------------------------

class TkrDbSession;

// What one count run did: per table row (from kDBSizeFirstRow) the count
// read, or none when the table could not be counted.
struct TkrDBSizeCountResult
{
    QList<int> Rows;        // rows of the table list counted
    QList<qint64> Counts;   // the count, -1 when it failed
    int Failed = 0;
    QStringList Statements; // every statement sent, in order
};

// "SELECT COUNT(*)  FROM " + the entity's schema and name, quoted for the
// type of the connection.
QString DBSizeCountSQL(const TkrModelInstance &m, const TkrEntityInstance &e, TkrDatabaseType connected);
// "USE [" + name + "]", a "]" in the name doubled.
QString DBSizeUseSQL(const QString &database);
// Counts every listed table on the session; a SQL Server model of several
// databases counted over SQL Server changes to each table's database first
// and back to logonDatabase at the end.
TkrDBSizeCountResult CountDBSizeRows(TkrDbSession &session, const TkrModelInstance &m, TkrDatabaseType connected,
                                     const QString &logonDatabase, const TkrDBSizeSheet &sheet);
// The counts into the table list: a count read replaces the cell and clears
// the mark; a failed one keeps the cell as the user left it and sets the mark.
void ApplyDBSizeCounts(const TkrDBSizeCountResult &r, TkrDBSizeSheet &sheet);
// The message after a count run with failures; empty when none failed.
QString DBSizeCountMessage(const TkrDBSizeCountResult &r);
