#pragma once
// A data migration run between two open connections: each ticked table's
// rows are read from the source in chunks and written into the model's
// table on the target through one INSERT prepared per table (several rows
// per execution, falling back to one row at a time where the target refuses
// one), committed every commit-count rows read. Columns pair by name, the
// target's by the attribute's column name and the source's by the same name
// without regard to case; logical-only attributes are not columns.
//
// A run never reports more than arrived: a refused row is logged in the
// table's "errRecs" file and the rest go on; Escape applies what was read
// and stops; a lost target connection says which table broke off and how
// many of its rows were committed. Only a run in which every ticked table
// arrived whole ends with "すべてのデータ移行が終了しました。".

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <functional>

#include "common/krtypes.h"

class TkrDbSession;
class TkrEntityInstance;
class TkrModelInstance;

// One row of the migration window's table list.
struct TkrMigTable
{
    const TkrEntityInstance *Entity = nullptr; // the target: the model's table
    QString SourceSchema;
    QString SourceTable;
    QString TargetSchema; // empty: the entity's own, else the target type's default (stand-in applies)
    bool Ticked = true;
};

struct TkrMigJob
{
    const TkrModelInstance *Model = nullptr;
    TkrDatabaseType FromType = dtPostgreSQL;
    TkrDatabaseType ToType = dtPostgreSQL;
    TkrDbSession *From = nullptr;
    TkrDbSession *To = nullptr;
    QString UserTo, DBNameTo; // the target logon's user and database (default schemas)
    // MySQL: the model's database the target's (DBNameTo) stands for, as the
    // user answered; its tables are written into DBNameTo. Empty: each table
    // goes into the database the model names.
    QString StandInFor;
    QList<TkrMigTable> Tables;
    bool DelData = false; // delete the target's rows first
    bool DelFK = false;   // switch foreign keys and triggers off during the run
    int CommitCount = 1000;
    QString LogRoot;      // the folder "Logs"; every table writes its files below it
    bool OracleSJIS = false; // the Oracle target's character set is a Shift-JIS one
    int ReadChunk = 5000;
};

struct TkrMigHooks
{
    // A line of the window's log.
    std::function<void(const QString &)> Log;
    // The status bar's text.
    std::function<void(const QString &)> Status;
    // The rows of a table read so far and its row count, with the status text.
    std::function<void(int table, qint64 read, qint64 total)> Progress;
    // A table's result text ("3/3件成功"), by its index in the job's list.
    std::function<void(int table, const QString &)> TableResult;
    // Asked before every row: true stops after the rows read so far (Escape).
    std::function<bool()> Stop;
    // After every batch and table: the window repaints and runs idle work.
    std::function<void()> Idle;
    // Before each commit of a table, with the rows read (tests break the connection here).
    std::function<void(int table, qint64 read)> BeforeCommit;
    // A new target connection after the old one was lost, to switch back on
    // what was switched off; none when the server does not answer.
    std::function<TkrDbSession *()> Reconnect;
};

struct TkrMigResult
{
    int TablesTicked = 0;
    int TablesWhole = 0;      // every row arrived
    int TablesDone = 0;       // rows missing: refused, columns passed over, or cut short
    int TablesFailed = 0;     // the preparation failed
    int TablesNotReached = 0; // after a stop or a lost connection
    qint64 RowsWritten = 0;   // committed
    qint64 RowsRefused = 0;   // refused by the target or failed while built
    bool Stopped = false;     // Escape
    bool Interrupted = false; // the target connection was lost
    QStringList SwitchFailures;
    int Warnings = 0;       // the target's warnings on values it took
    int TablesTriggered = 0; // whole, but a BEFORE INSERT trigger of the target may have set values anew
    QStringList PassedOver; // columns that were not carried, one line each
    QString Refusal;        // the job was refused before anything ran
    QString FinalText;
    bool Clean() const
    {
        return Refusal.isEmpty() && !Stopped && !Interrupted && TablesWhole == TablesTicked &&
               SwitchFailures.isEmpty() && PassedOver.isEmpty() && Warnings == 0;
    }
};

// The checks of a run's options that the window's checks do not make: the
// commit count must be at least 1. Empty when the job may run; a refused
// job runs nothing and its result is never clean.
QString MigJobProblem(const TkrMigJob &job);

// What the run selects for a source column of the catalogue's data type:
// dates and times as text, which keeps their fractions of a second, zero
// dates and eras whole; a PostgreSQL value with a zone, for a target of
// another kind, in UTC without the offset, as the INSERT script writes it,
// whatever the target column (targetType, the attribute's type); a
// MariaDB/MySQL FLOAT as a double, since its text
// has six digits only; a BIT as its number; PostgreSQL bit strings and
// addresses as text.
QString MigSourceSelect(TkrDatabaseType from, TkrDatabaseType to, const QString &quoted,
                        const QString &dataType, const QString &targetType = {});

// What the migration window checks before a run, in its order; the first
// refusal wins.
struct TkrMigCheckInput
{
    TkrDatabaseType ModelType = dtOracle;
    TkrDatabaseType ToType = dtOracle; // the target side's type, also before it connects
    bool FromConnected = false;
    bool ToConnected = false;
    bool DelData = false;
    bool DelFK = false;
    int CommitCount = 1000;
    QList<TkrMigTable> Tables;
};
struct TkrMigCheck
{
    enum Focus { None, DelFKBox, TableRow, CommitBox };
    QString Message; // empty: the run may start
    bool Warning = false; // a warning icon, else an error icon
    Focus FocusOn = None;
    int Row = -1; // the refused row of the table list (TableRow)
    bool Refused() const { return !Message.isEmpty(); }
};
TkrMigCheck MigCheckSettings(const TkrMigCheckInput &in);

// The source schema an entity keeps for its row: the row's own schema when
// it has one, else the window's; none without a source table.
QString MigStoredSchema(const QString &rowSchema, const QString &windowSchema, const QString &sourceTable);

// For each of the entity's columns the index of the source column of the
// same name, or -1: its own spelling as the target holds it, else the one
// source name that differs from it only in letter case. Two columns that
// differ only in case never share a source.
QList<qsizetype> MigPairColumns(const TkrEntityInstance &e, const QStringList &sourceNames,
                                TkrDatabaseType sourceType);
// The same for the model's tables (physical names) and the source's tables:
// for each, the source table it takes its rows from, empty for none.
QStringList MigPairTables(const TkrModelInstance &model, const QStringList &tables,
                          const QStringList &sourceTables, TkrDatabaseType sourceType);

// Each ticked table's columns, paired by name, said before the run: a target
// column whose source has none, a source column the target does not take,
// a column whose type is never written. One line each; reads the source.
// A source table that cannot be read goes into unreadable when given.
QStringList MigColumnProblems(const TkrMigJob &job, QStringList *unreadable = nullptr);

TkrMigResult RunMigration(const TkrMigJob &job, const TkrMigHooks &hooks);

// The folder name of a table's logs: "schema.table" with every character a
// path cannot hold safely replaced by "_" and no leading dot.
QString MigLogFolderName(const QString &schema, const QString &table);
// The time stamp of a log file: year, month, day, hour, minute, second, milliseconds.
QString MigLogStamp(const QDateTime &t);
// "すべてのデータ移行が終了しました。" or the counts of what did not arrive.
QString MigFinalText(const TkrMigResult &r);
// The length the overflow check measures of a text written into the attribute's
// column on the type; -1 when the column's type is not measured.
int MigMeasure(TkrDatabaseType to, const QString &dataType, const QString &text, bool oracleSJIS);
