#pragma once
// The synchronisation script: the statements that bring the database in line
// with the model for every row of the difference tree marked to change the
// database. Building it runs nothing but catalogue reads.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

#include "common/krtypes.h"
#include "compare/difftree.h"
#include "forward/scriptrunner.h"

class TkrDbModule;
class TkrModelInstance;

struct TkrSyncOptions
{
    // The connection's type; it differs from the model's only for Azure.
    TkrDatabaseType DBType = dtPostgreSQL;
    // The comparison's connection, for what only the database knows: the
    // grants and view triggers (Oracle), default-constraint names (SQL
    // Server), the columns of a backup (Azure, HiRDB, Symfoware). Without
    // it those reads are left out and say so in the log.
    TkrDbModule *Module = nullptr;
    // The time stamp of backup tables; the current time when invalid.
    QDateTime Now;
    // The placeholder of the column's name in a CHECK rule.
    QString RepStrChk = QStringLiteral("@");
    // Azure: a table without a clustered index cannot be backed up; true
    // goes on without keeping its rows, false ends the run with EAbort.
    std::function<bool()> ConfirmNoClustered;
    // MySQL: the model's database that stands for the connection's
    // (StandInFor); the script names the latter.
    QString SchemaStandIn, StandInFor;
};

struct TkrSyncScript
{
    // One entry a line; every statement followed by its terminator line.
    QStringList Lines;
    // The steps of each table rebuilt through a copy: a failure inside one
    // stops the run, undoes what can be undone and says where the rows are.
    QList<TkrStopGroup> StopGroups;
    // Rows marked to change the database that no statement can carry, one
    // line each.
    QStringList PassedOver;
    // A backup table stays behind in the database.
    bool BackupTable = false;
    // Their names, schema-qualified and quoted as the script writes them.
    QStringList BackupTables;
};

// Walks the tree and writes the script: foreign-key drops, view drops, the
// tables (drops, creates, rebuilds, alters), the views to create in the
// order they use one another, then the foreign keys to create. On
// PostgreSQL the script is one transaction. Both models
// are written with every name quoted and schema-qualified; their options are
// restored whatever happens. Raises what a catalogue read raises.
TkrSyncScript CreateSyncScript(const TkrDiffTree &tree, TkrModelInstance &model, TkrModelInstance &db,
                               const TkrSyncOptions &options);

// One column of an Azure table as the catalogue gives it.
struct TkrAzureColumn
{
    QString Name, Type;
    int MaxLength = 0; // bytes; -1 for max
    int Precision = 0, Scale = 0;
    bool Nullable = true, Identity = false;
    qint64 Seed = 0, Increment = 0;
    bool HasDefault = false;
    QString Default;
};
// Its line in the CREATE TABLE of a backup table.
QString AzureBackupColumnLine(const TkrModelInstance &model, const TkrAzureColumn &column);

// What a failed rebuild leaves: the table untouched with its rows, or its
// rows held in the backup table.
QString RebuildKeptText(const QString &table);
QString RebuildInBackupText(const QString &table, const QString &backup);
// The half-made copy of a rebuild whose drop failed: the table holds the
// rows, the copy is to be dropped by hand.
QString RebuildCopyLeftText(const QString &table, const QString &copy);
// The failure of a script run as one transaction: nothing of it stays.
QString ScriptRolledBackText();
// The refusal of a rebuild whose copy back cannot fill a column.
QString RebuildUnfilledText(const QString &table, const QString &column);

// The log line of a row that wrote nothing.
QString SyncPassedOverText(const QString &path, const QString &why);
