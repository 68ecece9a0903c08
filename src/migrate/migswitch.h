#pragma once
// The statements that switch a target database's foreign keys and triggers
// off for a migration and on again afterwards. They act on the ticked tables
// only (a foreign key counts when its child or its parent is ticked), and
// nothing is dropped where the server can switch it off instead:
//   Oracle      DISABLE / ENABLE CONSTRAINT, DISABLE / ENABLE ALL TRIGGERS
//   SQL Server  NOCHECK / WITH CHECK CHECK CONSTRAINT (the rows are checked
//               again, so the key stays trusted), DISABLE / ENABLE TRIGGER ALL
//   PostgreSQL  ALTER TABLE ... DISABLE / ENABLE TRIGGER ALL (the foreign-key
//               checks are triggers too)
//   MySQL       FOREIGN_KEY_CHECKS 0 / 1 on the connection; its triggers
//               cannot be switched off: they are dropped and created again
//               from the catalogue's own text
//   DB2         ALTER FOREIGN KEY ... NOT ENFORCED / ENFORCED; triggers
//               dropped and created again from the model's text
// Whatever is dropped, its re-creation is in RestoreScript, which the run
// writes into the log folder before the first statement.

#include <QList>
#include <QStringList>

#include "common/krtypes.h"

class TkrDbSession;
class TkrEntityInstance;
class TkrModelInstance;

struct TkrMigSwitchStep
{
    QString Sql;
    QString Word;   // the failure word of the log line
    QString Schema; // unquoted, for the log line; both empty: the line names nothing
    QString Name;
    // Disabling steps: what Key names is off once it ran. Enabling steps run
    // only for keys whose disabling went through.
    QString Key;
    // Steps of one group (a table's triggers that are dropped) end at the first failure.
    int Group = -1;
};

struct TkrMigSwitchPlan
{
    QList<TkrMigSwitchStep> DisableFK, DisableTriggers, EnableFK, EnableTriggers;
    QStringList RestoreScript; // statements, each followed by the terminator line
    bool Drops = false;        // some step drops an object
};

// A trigger as the target's catalogue holds it.
struct TkrMigCatalogueTrigger
{
    QString Schema, Table, Name;
    QString CreateSql;
    // The sql_mode the trigger was made under, which its body runs with
    // (where known: else it is made under the run's own).
    QString SqlMode;
    bool SqlModeKnown = false;
};

// The schema the run writes a table into: the entity's own, else the type's
// default. MySQL: the target's database where the entity's is the one the
// user let it stand for (standInFor).
QString MigDefaultSchema(TkrDatabaseType to, const QString &userTo, const QString &dbTo);
QString MigTableSchema(const TkrEntityInstance &e, TkrDatabaseType to, const QString &userTo,
                       const QString &dbTo, const QString &standInFor = {});

TkrMigSwitchPlan BuildMigSwitchPlan(const TkrModelInstance &model, TkrDatabaseType to,
                                    const QList<const TkrEntityInstance *> &ticked, const QString &userTo,
                                    const QString &dbTo, const QList<TkrMigCatalogueTrigger> &catalogueTriggers = {},
                                    const QString &standInFor = {});

// The MySQL triggers of the tables, with their CREATE text; raises EkrError.
QList<TkrMigCatalogueTrigger> ReadMySQLTriggers(TkrDbSession &session,
                                                const QList<std::pair<QString, QString>> &tables);

// "[" word "：" schema "." name "]" message; "[" word "]" message when the step names nothing.
QString MigSwitchFailureLine(const TkrMigSwitchStep &step, const QString &message);
