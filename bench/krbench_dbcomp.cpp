/*
 * Compares a model file with a live PostgreSQL or MySQL database and reports the time taken.
 * RunDbCompJob loads the model, connects, reads the database side of every entity and view, and
 * builds the difference tree from one setup and one scope. When a script file is named, the tree
 * is turned into a script and written there, and with --run RunScriptAsWindow executes it over the
 * connection that is still open. Setup and scope have to be complete before the tree is built, and
 * the tree before the script.
 */
#include "krbench_dbcomp.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

#include "common/sqltext.h"
#include "compare/comparesetup.h"
#include "compare/databaseside.h"
#include "compare/diffview.h"
#include "compare/syncscript.h"
#include "db/dbmodule.h"
#include "db/dmysql.h"
#include "db/dpgs.h"
#include "db/forwarddb.h"
#include "forward/scriptrunner.h"
#include "krbench_ddl.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/modelinstance.h"
#include "model/view.h"

namespace {

// The script run as the run window runs it, and the line of its outcome.
void RunScriptAsWindow(TkrDbModule &module, TkrDatabaseType type, const TkrSyncScript &script,
                       const QString &job)
{
    TkrScriptRun run(type, script.Lines, GetTerminator(type));
    run.SetStopGroups(script.StopGroups);
    const std::unique_ptr<TkrStatementExecutor> exec = ModuleExecutor(module);
    QElapsedTimer t;
    t.start();
    const TkrScriptRun::Outcome outcome = run.Run(*exec, true);
    const double seconds = t.nsecsElapsed() / 1e9;
    // A run that ended early counts as failed even when no statement was counted as an error.
    // Failure outranks warnings: a run with both an error and a passed-over text prints 失敗.
    const bool failed = outcome != TkrScriptRun::Outcome::Finished || run.NG() > 0;
    const bool warned = !script.PassedOver.isEmpty() || !run.Warnings().isEmpty();
    const char *said = failed ? "失敗" : warned ? "警告" : "完了";
    // The statement count is the sum of good and failed ones, so 8 good and 1 failed print
    // statements=9 errors=1.
    std::printf("job=dbcomp-run-%s seconds=%.3f outcome=%s statements=%d errors=%d undone=%d warnings=%lld "
                "passedover=%lld\n",
                qPrintable(job), seconds, said, run.OK() + run.NG(), run.NG(), run.Undone(),
                static_cast<long long>(run.Warnings().size()), static_cast<long long>(script.PassedOver.size()));
    for (const QString &line : script.PassedOver)
        std::printf("passedover: %s\n", qPrintable(line));
    for (const QString &line : run.Warnings())
        std::printf("warning: %s\n", qPrintable(line));
    for (const QString &line : run.Notes())
        std::printf("note: %s\n", qPrintable(line));
    // The full log goes to standard error and only after an error, which leaves the job lines on
    // standard output easy to pick out.
    if (run.NG() > 0)
        for (const QString &line : run.Log())
            std::fprintf(stderr, "%s\n", qPrintable(line));
}

} // namespace

int RunDbCompJob(const QStringList &arguments)
{
    // --rows: every row of the tree on stderr, to see what differs.
    QStringList args = arguments;
    const bool rows = args.removeAll(QStringLiteral("--rows")) > 0;
    const bool runScript = args.removeAll(QStringLiteral("--run")) > 0;
    // --script OUT.sql: the script that brings the database in line with
    // the model, written and timed as a second job.
    QString scriptFile;
    if (const qsizetype at = args.indexOf(QStringLiteral("--script")); at >= 0 && at + 1 < args.size()) {
        // The option and its value leave the list together, so the positional arguments keep the
        // indexes 0 to 2.
        scriptFile = args.at(at + 1);
        args.remove(at, 2);
    }
    TkrDatabaseType type;
    // The size is tested first, since args[0] may be read only when it exists. --run is refused
    // without --script because the script is otherwise not made.
    if (args.size() != 3 || !TypeFromName(args[0], type) || (type != dtPostgreSQL && type != dtMySQL) ||
        (runScript && scriptFile.isEmpty())) {
        std::fprintf(stderr, "krbench dbcomp: TYPE CONNINFO MODEL.zev [--script OUT.sql [--run]] [--rows], TYPE "
                             "postgresql or mysql\n");
        return 2;
    }
    const bool pg = type == dtPostgreSQL;
    const TkrDbConnectParams params =
        ParseConnInfo(args[1], pg ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL"));
    TkrModelDocumentData doc = LoadModelDocument(args[2]);
    TkrModelInstance &model = *doc.Model;
    // The model takes the type and database name of the connection before the setup is made,
    // whatever the file had stored.
    model.DBOption.DBType = type;
    model.DBOption.Database = params.database;
    TdmPostgreSQL pgModule;
    TdmMySQL myModule;
    TkrDbModule &module = pg ? static_cast<TkrDbModule &>(pgModule) : static_cast<TkrDbModule &>(myModule);
    QElapsedTimer t;
    t.start();
    // As the logon dialog leaves the module.
    module.SetLogonInfo({params.user, params.host, params.database, params.port ? QString::number(params.port) : QString()});
    module.Connect(params);
    TkrCompareSetup setup = LiveCompareSetup(module, model);
    TkrCompareScope scope;
    for (TkrEntityInstance *e : model.Entities())
        scope.Entities << e;
    for (TkrViewInstance *v : model.Views())
        scope.Views << v;
    int passedOver = 0;
    TReverseItems unread;
    TkrReadControl control;
    // control holds only the address of unread, so unread has to live until the read is done; it
    // is used again right after it.
    control.Unread = &unread;
    auto db = ReadDatabaseSide(module, model, CompareModelItems(setup, scope), {}, &passedOver, control);
    // Taken from the same running clock as the total below: read=1.200 with seconds=1.500 means
    // 0.3 seconds went into leaving out the unread objects and building the tree.
    const double read = t.nsecsElapsed() / 1e9;
    // An object that could not be read is neither missing nor the same.
    LeaveOutUnread(scope, setup, unread);
    // db keeps the ownership and setup only borrows the pointer, so db must outlive every use of
    // setup.
    setup.Database = db.get();
    // The direction follows the purpose: ddDatabase when a script is to change the database,
    // ddModel when the differences are only listed.
    TkrDiffTree tree(scriptFile.isEmpty() ? ddModel : ddDatabase);
    BuildDiffTree(tree, setup, scope);
    const double seconds = t.nsecsElapsed() / 1e9;
    TkrSyncScript script;
    double scriptSeconds = 0;
    if (!scriptFile.isEmpty()) {
        // A second clock, so that the script's time does not enter the comparison's own figure.
        QElapsedTimer st;
        st.start();
        script = CreateSyncScript(tree, model, *db, LiveSyncOptions(setup, &module));
        scriptSeconds = st.nsecsElapsed() / 1e9;
        QFile out(scriptFile);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "krbench dbcomp: cannot write %s\n", qPrintable(scriptFile));
            return 1;
        }
        // The join puts a line break between the lines only; the added one ends the last line.
        out.write((script.Lines.join(u'\n') + u'\n').toUtf8());
    }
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
    // Runs before Disconnect because it needs the open module, and after the file is written, so
    // the script stays on disk whatever the run does.
    if (runScript)
        RunScriptAsWindow(module, type, script, args[0].toLower());
    module.Disconnect();
    return 0;
}
