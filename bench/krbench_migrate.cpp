/*
 * Copies the tables of a model from one live database to another and reports time, rows written
 * and peak memory. The options are taken out of the arguments first, then the model is loaded,
 * both sessions are opened and a job is filled with one entry per table. The settings check sees
 * the same values as the job and can stop it before RunMigration is called.
 */
#include "krbench_migrate.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "db/dbmodule.h"
#include "krbench_memory.h"
#include "krbench_ddl.h"
#include "migrate/migrun.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/modelinstance.h"
#include "platform/dbsession_qtsql.h"

namespace {

// Any type but PostgreSQL gets the MySQL driver, so callers must have ruled out other types first.
QString Driver(TkrDatabaseType t)
{
    return t == dtPostgreSQL ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL");
}

} // namespace

int RunMigrateJob(const QStringList &arguments)
{
    QStringList args = arguments;
    int commit = 1000;
    const qsizetype c = args.indexOf(QStringLiteral("--commit"));
    // Removing the pair leaves the positional arguments in place. Text that is not a number
    // becomes 0 and reaches the settings check as the commit count.
    if (c >= 0 && c + 1 < args.size()) {
        commit = args.at(c + 1).toInt();
        args.remove(c, 2);
    }
    // The window's two options: empty the targets first, switch their keys and triggers off.
    const bool delData = args.removeAll(QStringLiteral("--delete-first")) > 0;
    const bool delFK = args.removeAll(QStringLiteral("--no-fk")) > 0;
    TkrDatabaseType fromType;
    if (args.size() != 4 || !TypeFromName(args[1], fromType) || (fromType != dtPostgreSQL && fromType != dtMySQL)) {
        std::fprintf(stderr, "krbench migrate MODEL.zev FROMTYPE FROMCONNINFO TOCONNINFO [--commit N] [--delete-first] "
                             "[--no-fk], "
                             "FROMTYPE postgresql or mysql\n");
        return 2;
    }
    TkrModelDocumentData doc = LoadModelDocument(args[0]);
    TkrModelInstance &model = *doc.Model;
    // The target type is not an argument; it is the database type stored in the model.
    const TkrDatabaseType toType = model.DBOption.DBType;
    if (toType != dtPostgreSQL && toType != dtMySQL) {
        std::fprintf(stderr, "krbench migrate: the model's type must be PostgreSQL or MySQL\n");
        return 2;
    }
    const TkrDbConnectParams fromParams = ParseConnInfo(args[2], Driver(fromType));
    const TkrDbConnectParams toParams = ParseConnInfo(args[3], Driver(toType));
    TkrQtSqlSession from, to;
    // The target is not tried when the source fails to connect.
    if (!from.connect(fromParams) || !to.connect(toParams)) {
        std::fprintf(stderr, "krbench migrate: %s%s\n", qPrintable(from.lastError().text),
                     qPrintable(to.lastError().text));
        return 1;
    }
    // The logs go into a temporary folder that is deleted when the job returns.
    QTemporaryDir logs;
    TkrMigJob job;
    job.Model = &model;
    job.FromType = fromType;
    job.ToType = toType;
    job.From = &from;
    job.To = &to;
    job.UserTo = toParams.user;
    job.DBNameTo = toParams.database;
    job.CommitCount = commit;
    job.LogRoot = logs.filePath(QStringLiteral("Logs"));
    // The schema for entities that name none: "public" on PostgreSQL, and on MySQL the connected
    // database, since a schema is a database there.
    const QString fromSchema = fromType == dtPostgreSQL ? QStringLiteral("public") : fromParams.database;
    for (TkrEntityInstance *e : model.Entities()) {
        // Entities shown only in the logical model are not migrated.
        if (e->ShowType() == stLogical)
            continue;
        TkrMigTable t;
        t.Entity = e;
        // The migration settings of the entity win over the defaults: with both empty and a MySQL
        // source database "shop", the entity with the physical name ORDERS is read from
        // shop.ORDERS.
        t.SourceSchema = e->MigSchema().isEmpty() ? fromSchema : e->MigSchema();
        t.SourceTable = e->MigTableName().isEmpty() ? e->PhysicalName() : e->MigTableName();
        job.Tables << t;
    }
    job.DelData = delData;
    job.DelFK = delFK;
    // The window's checks, in its order.
    TkrMigCheckInput in;
    in.ModelType = toType;
    in.ToType = toType;
    // Both are true because a failed connection has already returned above.
    in.FromConnected = in.ToConnected = true;
    in.DelData = delData;
    in.DelFK = delFK;
    in.CommitCount = commit;
    in.Tables = job.Tables;
    const TkrMigCheck check = MigCheckSettings(in);
    if (check.Refused()) {
        std::fprintf(stderr, "krbench migrate: %s\n", qPrintable(check.Message));
        return 1;
    }
    QElapsedTimer t;
    t.start();
    const TkrMigResult r = RunMigration(job, {});
    const double seconds = t.nsecsElapsed() / 1e9;
    // A run that is not clean prints no job line, so a partial copy never appears as a
    // measurement.
    if (!r.Clean()) {
        std::fprintf(stderr, "krbench migrate: %s\n", qPrintable(r.FinalText));
        return 1;
    }
    std::printf("job=migrate-%s-%s seconds=%.3f items=%lld peak-mb=%ld\n", qPrintable(args[1]),
                toType == dtPostgreSQL ? "postgresql" : "mysql", seconds, static_cast<long long>(r.RowsWritten),
                PeakMB());
    return 0;
}
