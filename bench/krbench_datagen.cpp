/*
 * Fills one table of a live PostgreSQL or MySQL database with generated rows and prints the rate.
 * The options are stripped from the arguments, the chosen module connects and reads the table back
 * into a temporary model, and the entity found there supplies both the column settings and the
 * table description of the job. Only the RunDataGen call is timed; connecting, reading the table
 * and checking the settings come before the clock starts.
 */
#include "krbench_datagen.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <cstdio>

#include "datagen/dgrun.h"
#include "db/dbmodule.h"
#include "db/dmysql.h"
#include "db/dpgs.h"
#include "krbench_memory.h"
#include "model/entity.h"
#include "model/modelinstance.h"

int RunDataGenJob(const QStringList &arguments)
{
    // A copy, because the options are cut out of it until just the three positional arguments
    // remain; an option may therefore stand anywhere on the line.
    QStringList args = arguments;
    const bool mysql = args.removeAll(QStringLiteral("--mysql")) > 0;
    quint64 seed = 1;
    const qsizetype s = args.indexOf(QStringLiteral("--seed"));
    if (s >= 0 && s + 1 < args.size()) {
        seed = args.at(s + 1).toULongLong();
        args.remove(s, 2);
    }
    bool ok = false;
    // ok stays false both for a wrong number of arguments and for a row count that is no number,
    // so one test covers both.
    const int rows = args.size() == 3 ? args.at(2).toInt(&ok) : 0;
    if (!ok || rows < 1) {
        std::fprintf(stderr, "krbench datagen CONNINFO TABLE ROWS [--seed N] [--mysql]\n");
        return 2;
    }
    const TkrDatabaseType type = mysql ? dtMySQL : dtPostgreSQL;
    const TkrDbConnectParams params = ParseConnInfo(args[0], mysql ? QStringLiteral("QMYSQL") : QStringLiteral("QPSQL"));
    TdmPostgreSQL pgModule;
    TdmMySQL myModule;
    TkrDbModule &module = mysql ? static_cast<TkrDbModule &>(myModule) : static_cast<TkrDbModule &>(pgModule);
    module.Connect(params);
    TkrModelInstance model;
    model.DBOption.DBType = type;
    model.DBOption.DBVersion = module.GetDBVersion(0);
    const QString schema = mysql ? params.database : QStringLiteral("public");
    TkrEntityInstance *entity = module.ReverseEntity(&model, schema, args[1], 0, QString());
    if (!entity) {
        std::fprintf(stderr, "krbench datagen: no table %s\n", qPrintable(args[1]));
        return 1;
    }
    TDataGenJob job;
    job.Table.Model = &model;
    job.Table.Entity = entity;
    job.Table.DBType = type;
    job.Table.Name = entity->PhysicalName();
    InitColParams(job.Settings, *entity);
    job.Settings.Count = rows;
    ClassifyColumns(job.Settings, job.Table, nullptr, QDateTime::currentDateTime());
    const TDgRefusal refusal = CheckSettings(job.Settings, job.Table, false);
    if (refusal.isRefused()) {
        std::fprintf(stderr, "krbench datagen: %s\n", qPrintable(refusal.Message));
        return 1;
    }
    TkrDgRandom random(seed);
    TDataGenHooks hooks;
    QStringList errors;
    // Nobody is there to answer, so every question gets false.
    hooks.AskContinue = [&](const QString &text, bool &) {
        errors << text;
        return false;
    };
    QElapsedTimer t;
    t.start();
    const TDataGenResult r = RunDataGen(*module.Session(), job, hooks, random);
    const double seconds = t.nsecsElapsed() / 1e9;
    module.Disconnect();
    if (!r.Clean()) {
        std::fprintf(stderr, "krbench datagen: %s\n", qPrintable(DataGenSummaryText(TDgMode::Normal, r)));
        return 1;
    }
    // The floor of 1e-6 keeps the division away from zero; 1000 committed rows in 0.5 seconds
    // print rate=2000.
    std::printf("job=datagen-%s seconds=%.3f items=%lld rate=%.0f peak-mb=%ld\n", mysql ? "mysql" : "postgresql",
                seconds, static_cast<long long>(r.Committed), r.Committed / std::max(seconds, 1e-6), PeakMB());
    return 0;
}
