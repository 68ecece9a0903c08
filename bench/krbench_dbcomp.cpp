#include "krbench_dbcomp.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

#include "compare/databaseside.h"
#include "compare/diffview.h"
#include "compare/syncscript.h"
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
    // --script OUT.sql: the script that brings the database in line with
    // the model, written and timed as a second job.
    QString scriptFile;
    if (const qsizetype at = args.indexOf(QStringLiteral("--script")); at >= 0 && at + 1 < args.size()) {
        scriptFile = args.at(at + 1);
        args.remove(at, 2);
    }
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
    else {
        setup.DefaultEngine = MyDefaultEngine(module);
        setup.MyCollations = MyCollations(module);
    }
    TkrCompareScope scope;
    for (TkrEntityInstance *e : model.Entities())
        scope.Entities << e;
    for (TkrViewInstance *v : model.Views())
        scope.Views << v;
    int passedOver = 0;
    auto db = ReadDatabaseSide(module, model, CompareModelItems(setup, scope), {}, &passedOver);
    const double read = t.nsecsElapsed() / 1e9;
    setup.Database = db.get();
    TkrDiffTree tree(scriptFile.isEmpty() ? ddModel : ddDatabase);
    BuildDiffTree(tree, setup, scope);
    const double seconds = t.nsecsElapsed() / 1e9;
    TkrSyncScript script;
    double scriptSeconds = 0;
    if (!scriptFile.isEmpty()) {
        QElapsedTimer st;
        st.start();
        TkrSyncOptions options;
        options.DBType = type;
        options.Module = &module;
        script = CreateSyncScript(tree, model, *db, options);
        scriptSeconds = st.nsecsElapsed() / 1e9;
        QFile out(scriptFile);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "krbench dbcomp: cannot write %s\n", qPrintable(scriptFile));
            return 1;
        }
        out.write((script.Lines.join(u'\n') + u'\n').toUtf8());
    }
    module.Disconnect();
    if (rows)
        for (const TkrDiffNode *n : DiffTreeOrder(tree))
            std::fprintf(stderr, "%s: %s | %s\n", qPrintable(n->Text), qPrintable(n->SubItems[0]),
                         qPrintable(n->SubItems[2]));
    std::printf("job=dbcomp-%s seconds=%.3f items=%lld rows=%lld read=%.3f passedover=%d\n",
                qPrintable(args[0].toLower()), seconds, static_cast<long long>(scope.Entities.size()),
                static_cast<long long>(DiffTreeOrder(tree).size()), read, passedOver);
    if (!scriptFile.isEmpty())
        std::printf("job=dbcomp-script-%s seconds=%.3f lines=%lld rebuilds=%lld passedover=%lld\n",
                    qPrintable(args[0].toLower()), scriptSeconds, static_cast<long long>(script.Lines.size()),
                    static_cast<long long>(script.StopGroups.size()),
                    static_cast<long long>(script.PassedOver.size()));
    return 0;
}
