#pragma once
// A comparison against a throw-away server: a database of its own loaded
// from a fixture, the model read from it with its triggers, the database
// changed as a test likes, the difference tree as lines of text, and a
// script run on the database by the program's runner or the server's client.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/sqltext.h"
#include "compare/comparesetup.h"
#include "compare/databaseside.h"
#include "compare/modelupdate.h"
#include "compare/pgforms.h"
#include "compare/syncscript.h"
#include "db/catalogtest.h"
#include "db/forwarddb.h"
#include "difftestutil.h"
#include "forward/scriptrunner.h"
#include "model/attribute.h"
#include "model/entity.h"

namespace cmptest {

using namespace Qt::StringLiterals;

// The tree as indented lines; a row without children carries its two values.
inline QStringList Rows(const TkrDiffNode *n) { return difftest::Rows(n); }

// A table and a column of a model by physical name in any case; a test
// failure when missing.
inline TkrEntityInstance *LiveTable(TkrModelInstance &m, const QString &name)
{
    TkrEntityInstance *e = m.Entities().FindPName(name, true);
    EXPECT_TRUE(e) << name.toStdString();
    return e;
}
inline TkrAttribute *LiveColumn(TkrModelInstance &m, const QString &table, const QString &name)
{
    TkrEntityInstance *e = LiveTable(m, table);
    TkrAttribute *a = e ? e->Attributes().FindPName(name, true) : nullptr;
    EXPECT_TRUE(a) << name.toStdString();
    return a;
}

struct LiveServer
{
    const char *env, *driver;
    TkrDatabaseType type;
};
inline const LiveServer kLivePg{"KR_TEST_PG", "QPSQL", dtPostgreSQL};
inline const LiveServer kLiveMy{"KR_TEST_MYSQL", "QMYSQL", dtMySQL};
// A MariaDB that folds table names (lower_case_table_names=1).
inline const LiveServer kLiveMyLc{"KR_TEST_MYSQL_LC", "QMYSQL", dtMySQL};

class LiveCompare
{
public:
    // Makes the database, loads the fixture (none for an empty database)
    // and reads the model from it; false after a failure the test has been
    // told of.
    bool Load(const LiveServer &server, const QString &fixture)
    {
        if (!dbs.Open(server.env, QString::fromLatin1(server.driver))) {
            ADD_FAILURE() << dbs.Failure().toStdString();
            return false;
        }
        type = server.type;
        const bool my = type == dtMySQL;
        name = my ? dbs.Create("cmpl", u" CHARACTER SET utf8mb4"_s) : dbs.Create("cmpl");
        const krtest::DbParams &db = dbs.db;
        const QString err = fixture.isEmpty() ? QString()
                            : my ? cattest::RunClient(u"mariadb"_s,
                                                    {u"--no-defaults"_s, u"-h"_s, db.host, u"-P"_s,
                                                     QString::number(db.port), u"-u"_s, db.user,
                                                     u"-p"_s + db.password, name},
                                                    cattest::FixturePath(fixture))
                               : dbs.LoadPgFixture(name, fixture);
        if (!err.isEmpty()) {
            ADD_FAILURE() << err.toStdString();
            return false;
        }
        module = cattest::NewLiveModule(type);
        // As the logon dialog leaves the module.
        module->SetLogonInfo({db.user, db.host, name, QString::number(db.port)});
        module->Connect(dbs.ParamsFor(name));
        ReadModel();
        // The comparison as the window sets it up.
        setup = LiveCompareSetup(*module, *model);
        return true;
    }
    ~LiveCompare()
    {
        if (module)
            module->Disconnect();
    }

    QString Schema() const { return cattest::LiveSchema(type, name); }

    // The model as read with its triggers, as the comparison reads them,
    // from what the database holds now.
    void ReadModel()
    {
        module->ClearCache();
        model = cattest::NewModel(type);
        model->DBOption.Database = name;
        const bool triggers = DbProgramState().flgTrgReverse;
        DbProgramState().flgTrgReverse = true;
        ReadSchema(*module, *model, Schema());
        DbProgramState().flgTrgReverse = triggers;
        setup.Model = model.get();
    }

    // Runs statements on the database; answers the failures.
    QStringList Exec(const QStringList &sql)
    {
        QStringList failures;
        for (const QString &s : sql)
            if (!module->Session()->execute(s))
                failures << s + u" -> "_s + module->Session()->lastError().text;
        return failures;
    }

    // Reads the database side, of the model's objects or of every object of
    // the users listed (none: the model's schema), and builds the tree.
    QStringList Compare(bool userList = false, TCompDefault def = ddModel, const QStringList &users = {})
    {
        // A second comparison reads what the database holds now.
        module->ClearCache();
        TkrModelInstance &compared = outside ? *outside : *model;
        setup.Model = &compared;
        TkrCompareScope scope;
        scope.UserList = userList;
        for (TkrEntityInstance *e : compared.Entities())
            scope.Entities << e;
        for (TkrViewInstance *v : compared.Views())
            scope.Views << v;
        const TReverseItems items =
            userList ? CompareUserItems(*module, users.isEmpty() ? QStringList{Schema()} : users)
                     : CompareModelItems(setup, scope);
        log.clear();
        TkrReadControl control;
        control.Unread = &unread;
        dbSide = ReadDatabaseSide(
            *module, compared, items, [&](const QString &l) { log << l; }, &passedOver, control);
        LeaveOutUnread(scope, setup, unread);
        setup.Database = dbSide.get();
        tree = std::make_unique<TkrDiffTree>(def);
        BuildDiffTree(*tree, setup, scope);
        return Rows(tree->Root());
    }

    cattest::TestDatabases dbs;
    TkrDatabaseType type = dtPostgreSQL;
    QString name;
    std::unique_ptr<TkrDbModule> module;
    std::unique_ptr<TkrModelInstance> model, dbSide;
    // A model the test keeps itself (a document's), compared instead of model.
    TkrModelInstance *outside = nullptr;
    TkrCompareSetup setup;
    std::unique_ptr<TkrDiffTree> tree;
    QStringList log;
    int passedOver = -1;
    TReverseItems unread;
};

// The model takes the database's side of the compared rows, the user saying
// yes to the deletions; what the update passed over, empty when nothing.
inline QStringList UpdateModelAsUser(LiveCompare &live)
{
    TkrModelUpdateOptions o = LiveModelUpdateOptions(live.setup, *live.model, live.module.get());
    o.ConfirmDeletions = [](const TkrModelDeletions &) { return true; };
    return UpdateModel(*live.tree, *live.model, o).PassedOver;
}

// The script of the rows the last comparison found, written and not run.
inline TkrSyncScript SyncScriptOf(LiveCompare &live)
{
    return CreateSyncScript(*live.tree, *live.model, *live.dbSide, LiveSyncOptions(live.setup, live.module.get()));
}

// The model read from the database less the tables and views named, compared
// with the database's side as the default, and the script that makes the
// database follow it.
inline TkrSyncScript DropsScript(LiveCompare &live, const QStringList &tablesGone, const QStringList &viewsGone)
{
    live.ReadModel();
    for (const QString &name : tablesGone)
        delete LiveTable(*live.model, name);
    for (const QString &name : viewsGone)
        delete live.model->Views().FindPName(name, false);
    live.Compare(true, ddDatabase);
    return SyncScriptOf(live);
}

// Who runs a script on the live database: the program's runner, or the
// server's own client from a file, as a DBA would; ClientWhole: psql runs the
// whole file as one transaction (--single-transaction).
enum class RunBy { Runner, Client, ClientWhole };

inline const char *RunByName(RunBy by, TkrDatabaseType type)
{
    return by == RunBy::Runner        ? "runner"
           : type == dtMySQL          ? "mariadb client"
           : by == RunBy::ClientWhole ? "psql --single-transaction"
                                      : "psql";
}

struct TScriptRunWay
{
    // The runner stops at the first error (a user who answers so).
    bool stopAtError = false;
    // The mariadb client goes on past an error, as a DBA forces it; then a
    // warning or note it shows is a failure too (a value the server changed),
    // but for those of an IF [NOT] EXISTS that found nothing to do. Else the
    // client stops at its first error (psql always does).
    bool forced = false;
};

// What a run of a script gave: the runner's end, errors, warnings and log,
// or what the client said of a failure.
struct TScriptRunResult
{
    RunBy by = RunBy::Runner;
    TkrScriptRun::Outcome outcome = TkrScriptRun::Outcome::Finished;
    int ng = 0;
    int warned = 0;
    QStringList log, warnings;
    QString client; // empty: the client ran it clean
    bool Ok() const { return outcome == TkrScriptRun::Outcome::Finished && ng == 0 && client.isEmpty(); }
    // The runner's log or the client's output, for a failure message.
    QString Said() const { return by == RunBy::Runner ? log.join(u'\n') : client; }
};

// The script's lines in a file, as the runner sends them, through the
// server's own client; what it said of a failure, empty when none.
inline QString RunInClient(LiveCompare &live, const QStringList &lines, bool forced = false,
                           bool wholeTransaction = false)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sync.sql"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return path + u": "_s + file.errorString();
    file.write((lines.join(u'\n') + u'\n').toUtf8());
    file.close();
    if (live.type != dtMySQL)
        return live.dbs.RunPgFile(live.name, path, wholeTransaction);
    if (!forced)
        return live.dbs.RunMyFile(live.name, path);
    // Going on past an error the client still ends with 0: what it wrote to
    // its error output is the failure.
    const krtest::DbParams &db = live.dbs.db;
    QProcess p;
    p.setStandardInputFile(path);
    p.start(u"mariadb"_s, {u"--no-defaults"_s, u"-h"_s, db.host, u"-P"_s, QString::number(db.port), u"-u"_s,
                           db.user, u"-p"_s + db.password, u"--default-character-set=utf8mb4"_s, u"--force"_s,
                           u"--show-warnings"_s, live.name});
    if (!p.waitForFinished(120000))
        return u"mariadb did not finish"_s;
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || err.contains(u"ERROR"_s))
        return err + out;
    static const QRegularExpression shown(u"^(Warning|Note) \\(Code (\\d+)\\): (.*)$"_s,
                                          QRegularExpression::MultilineOption);
    QStringList warned;
    for (auto m = shown.globalMatch(out); m.hasNext();) {
        const QRegularExpressionMatch w = m.next();
        if (!MySqlSkipNote(w.captured(1) + u' ' + w.captured(2) + u' ' + w.captured(3), u"IF EXISTS"_s))
            warned << w.captured(0);
    }
    return warned.join(u'\n');
}

// Runs the script on the live database by the runner, with the script's stop
// groups, or by the client.
inline TScriptRunResult RunSyncScript(LiveCompare &live, const TkrSyncScript &script,
                                      RunBy by = RunBy::Runner, TScriptRunWay way = {})
{
    TScriptRunResult r;
    r.by = by;
    if (by != RunBy::Runner) {
        r.client = RunInClient(live, script.Lines, way.forced, by == RunBy::ClientWhole);
        return r;
    }
    TkrScriptRun runner(live.type, script.Lines, GetTerminator(live.type));
    runner.SetStopGroups(script.StopGroups);
    auto exec = ModuleExecutor(*live.module);
    r.outcome = runner.Run(*exec, way.stopAtError);
    r.ng = runner.NG();
    r.warned = runner.Warned();
    r.log = runner.Log();
    r.warnings = runner.Warnings();
    return r;
}

// The run finished with no statement refused; text tells the failure.
inline void ExpectRanClean(const TScriptRunResult &r, const std::string &text)
{
    if (r.by != RunBy::Runner) {
        EXPECT_TRUE(r.client.isEmpty()) << r.client.toStdString() << '\n' << text;
        return;
    }
    EXPECT_EQ(r.outcome, TkrScriptRun::Outcome::Finished) << r.log.join(u'\n').toStdString() << '\n' << text;
    EXPECT_EQ(r.ng, 0) << r.log.join(u'\n').toStdString() << '\n' << text;
}

} // namespace cmptest
