/*
 * Reads the schema of a live PostgreSQL or MySQL database into a new model and prints how long
 * that took. One job reads everything through a single ReadSchema call; the other lists the
 * objects first, hands them to a TkrReverseRun and then places the resulting boxes on a page. Both
 * work through the TkrDbModule base in the order Connect, GetDBVersion, read, Disconnect.
 * Connecting is inside the clock, while disconnecting and the optional save are outside it.
 */
#include "krbench_reverse.h"

#include <QElapsedTimer>
#include <cstdio>

#include "db/dbmodule.h"
#include "db/dmysql.h"
#include "db/dpgs.h"
#include "db/reverserun.h"
#include "db/schemareader.h"
#include "diagram/importplace.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "diagram/textmetrics.h"
#include "krbench_ddl.h"
#include "model/modelfile.h"

int RunReverseJob(const QStringList &arguments)
{
    // args: TYPE CONNINFO [OUT.zev] [--triggers]
    QStringList args = arguments;
    // Triggers are read as the reverse setup's trigger option asks (MySQL reads them always).
    const bool triggers = args.removeAll(QStringLiteral("--triggers")) > 0;
    // Filled by TypeFromName in the condition below, so the comparisons with type must stay to its
    // right. The flag is already removed from args by then, so it may stand anywhere and does not
    // count towards the two or three arguments.
    TkrDatabaseType type;
    if (args.size() < 2 || args.size() > 3 || !TypeFromName(args[0], type) ||
        (type != dtPostgreSQL && type != dtMySQL)) {
        std::fprintf(stderr, "krbench reverse: TYPE must be postgresql or mysql\n");
        return 2;
    }
    const bool pg = type == dtPostgreSQL;
    const TkrDbConnectParams params =
        ParseConnInfo(args[1], pg ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL"));
    TkrModelDocumentData doc;
    doc.Model = std::make_unique<TkrModelInstance>();
    TkrModelInstance &model = *doc.Model;
    model.DBOption.DBType = type;
    model.DBOption.UserName = params.user;
    model.DBOption.Database = params.database;
    // A module of the job's own: the program-wide ones outlive main().
    TdmPostgreSQL pgModule;
    TdmMySQL myModule;
    // The casts give both branches one type; two different derived classes would not combine in a
    // conditional expression.
    TkrDbModule &module = pg ? static_cast<TkrDbModule &>(pgModule) : static_cast<TkrDbModule &>(myModule);
    // The trigger flag is program-wide state, so its old value is kept here and put back after the
    // read.
    const bool keptTriggers = DbProgramState().flgTrgReverse;
    DbProgramState().flgTrgReverse = triggers;
    QElapsedTimer t;
    t.start();
    module.Connect(params);
    model.DBOption.DBVersion = module.GetDBVersion(0);
    // MySQL treats a schema and a database as the same thing, so the connected database is named
    // there; on PostgreSQL only the public schema is read.
    const TkrReadSchemaResult r = ReadSchema(module, model, pg ? QStringLiteral("public") : params.database);
    const double seconds = t.nsecsElapsed() / 1e9;
    const qint64 statements = module.StatementCount();
    module.Disconnect();
    DbProgramState().flgTrgReverse = keptTriggers;
    for (const QString &line : r.log)
        std::fprintf(stderr, "%s\n", qPrintable(line));
    if (args.size() == 3)
        SaveModelDocument(doc, args[2]);
    std::printf("job=reverse-%s seconds=%.3f items=%d statements=%lld\n", qPrintable(args[0].toLower()),
                seconds, r.tables, static_cast<long long>(statements));
    // A single log line is enough for exit code 1, although the model has been saved and the
    // timing printed by then.
    return r.log.isEmpty() ? 0 : 1;
}

int RunReverseRunJob(const QStringList &args)
{
    // args: TYPE CONNINFO [OUT.zev]
    TkrDatabaseType type;
    if (args.size() < 2 || args.size() > 3 || !TypeFromName(args[0], type) ||
        (type != dtPostgreSQL && type != dtMySQL)) {
        std::fprintf(stderr, "krbench reverse-run: TYPE must be postgresql or mysql\n");
        return 2;
    }
    const bool pg = type == dtPostgreSQL;
    const TkrDbConnectParams params =
        ParseConnInfo(args[1], pg ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL"));
    TkrModel doc;
    TkrModelInstance &model = *doc.Instance();
    model.DBOption.DBType = type;
    model.DBOption.UserName = params.user;
    model.DBOption.Database = params.database;
    // Made before the clock starts, so that creating the page is not charged to the placing.
    TkrModelView *page = new TkrModelView(&doc);
    TdmPostgreSQL pgModule;
    TdmMySQL myModule;
    TkrDbModule &module = pg ? static_cast<TkrDbModule &>(pgModule) : static_cast<TkrDbModule &>(myModule);
    // The program has drawn its windows before any run, so the fonts are
    // loaded; their one-time loading is the start-up's cost, not the run's.
    const TkrBaseStyle &style = doc.BaseStyle();
    for (const TkrFont *f :
         {&style.EntityNameFont, &style.EntityAttrFont, &style.EntityFKFont, &style.ViewNameFont, &style.ViewAttrFont})
        ZoomTextWidth(*f, 1.0, QStringLiteral("abcXYZ_09"));
    QElapsedTimer t;
    t.start();
    module.Connect(params);
    model.DBOption.DBVersion = module.GetDBVersion(0);
    // The items as the setup lists them: every table, view and routine of the schema.
    TReverseItems items;
    for (const TkrDbObjectRef &o : module.ListObjects(pg ? QStringLiteral("public") : params.database)) {
        // Indexed by o.kind, so the order must follow that enumeration: kind 0 gives
        // kObjTypeTable, kind 3 kObjTypeFunction. A new kind needs its entry at the matching
        // position, or the lookup reads a wrong code or past the end.
        static const int codes[] = {kObjTypeTable, kObjTypeView, kObjTypeProcedure, kObjTypeFunction,
                                    kObjTypeBufferPool, kObjTypeTableSpace};
        items.append({codes[o.kind], o.schema, o.name, o.oid});
    }
    QStringList log;
    TkrReverseRun run(module, model, items);
    // The callback holds a reference to log, which is declared before run and therefore outlives
    // it.
    run.SetLog([&](const QString &line) { log << line; });
    run.Exec(true);
    // Splits the total: if this reads 2.0 s and the clock shows 2.5 s after the boxes are placed,
    // the job prints seconds=2.500 and placing=0.500.
    const qint64 read = t.nsecsElapsed();
    PlaceImportedFigures(page, run.NewEntities(), run.NewViews());
    const double seconds = t.nsecsElapsed() / 1e9;
    const double placing = seconds - read / 1e9;
    const qint64 statements = module.StatementCount();
    module.Disconnect();
    if (args.size() == 3)
        doc.SaveToFile(args[2]);
    // items counts the new entities only; views and routines that were read are not in it.
    std::printf("job=reverse-run-%s seconds=%.3f items=%lld statements=%lld placing=%.3f\n",
                qPrintable(args[0].toLower()), seconds, static_cast<long long>(run.NewEntities().size()),
                static_cast<long long>(statements), placing);
    return 0;
}
