#include "krbench_dbcomp.h"

#include <QElapsedTimer>

#include <cstdio>

#include "compare/databaseside.h"
#include "compare/diffview.h"
#include "db/dbmodule.h"
#include "db/dmysql.h"
#include "db/dpgs.h"
#include "krbench_ddl.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/modelinstance.h"
#include "model/view.h"

int RunDbCompJob(const QStringList &arguments)
{
    // --rows: every row of the tree on stderr, to see what differs.
    QStringList args = arguments;
    const bool rows = args.removeAll(QStringLiteral("--rows")) > 0;
    TkrDatabaseType type;
    if (args.size() != 3 || !TypeFromName(args[0], type) || (type != dtPostgreSQL && type != dtMySQL)) {
        std::fprintf(stderr, "krbench dbcomp: TYPE CONNINFO MODEL.zev, TYPE postgresql or mysql\n");
        return 2;
    }
    const bool pg = type == dtPostgreSQL;
    const TkrDbConnectParams params =
        ParseConnInfo(args[1], pg ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL"));
    TkrModelDocumentData doc = LoadModelDocument(args[2]);
    TkrModelInstance &model = *doc.Model;
    model.DBOption.DBType = type;
    model.DBOption.Database = params.database;
    TdmPostgreSQL pgModule;
    TdmMySQL myModule;
    TkrDbModule &module = pg ? static_cast<TkrDbModule &>(pgModule) : static_cast<TkrDbModule &>(myModule);
    QElapsedTimer t;
    t.start();
    module.Connect(params);
    TkrCompareSetup setup;
    setup.Model = &model;
    setup.LogonUser = params.user;
    setup.ConnectionDatabase = params.database;
    if (pg)
        setup.PgDefaultSchema = PgCurrentSchema(module);
    else
        setup.DefaultEngine = MyDefaultEngine(module);
    TkrCompareScope scope;
    for (TkrEntityInstance *e : model.Entities())
        scope.Entities << e;
    for (TkrViewInstance *v : model.Views())
        scope.Views << v;
    int passedOver = 0;
    auto db = ReadDatabaseSide(module, model, CompareModelItems(setup, scope), {}, &passedOver);
    const double read = t.nsecsElapsed() / 1e9;
    setup.Database = db.get();
    TkrDiffTree tree(ddModel);
    BuildDiffTree(tree, setup, scope);
    const double seconds = t.nsecsElapsed() / 1e9;
    module.Disconnect();
    if (rows)
        for (const TkrDiffNode *n : DiffTreeOrder(tree))
            std::fprintf(stderr, "%s: %s | %s\n", qPrintable(n->Text), qPrintable(n->SubItems[0]),
                         qPrintable(n->SubItems[2]));
    std::printf("job=dbcomp-%s seconds=%.3f items=%lld rows=%lld read=%.3f passedover=%d\n",
                qPrintable(args[0].toLower()), seconds, static_cast<long long>(scope.Entities.size()),
                static_cast<long long>(DiffTreeOrder(tree).size()), read, passedOver);
    return 0;
}
