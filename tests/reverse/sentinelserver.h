#pragma once
// A live server for the tests of hostile names and texts: each database it
// makes holds a sentinel table with one row, which no script we write may
// touch; scripts run by the server's own client (psql -v ON_ERROR_STOP=1,
// mariadb --force) or by our runner; and the synchronisation script of a
// model against a database of the sentinel alone.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>

#include "common/sqltext.h"
#include "compare/livecompare.h"
#include "compare/syncscript.h"
#include "db/catalogtest.h"
#include "db/forwarddb.h"
#include "forward/scriptrunner.h"

namespace livetest {

using namespace Qt::StringLiterals;

struct LiveTarget
{
    const char *env, *driver;
    TkrDatabaseType type;
};

inline std::string LiveTargetName(const ::testing::TestParamInfo<LiveTarget> &info)
{
    return info.param.type == dtMySQL ? "MariaDB" : "PostgreSQL";
}

// The servers the live tests run on.
inline auto LiveTargets()
{
    return ::testing::Values(LiveTarget{"KR_TEST_PG", "QPSQL", dtPostgreSQL},
                             LiveTarget{"KR_TEST_MYSQL", "QMYSQL", dtMySQL});
}

// The first seed and the number of rounds of the live tests; a failing seed
// replays alone with KR_NAMES_SEED=<seed> KR_NAMES_LIVE_ROUNDS=1.
inline quint32 LiveFirstSeed()
{
    return qEnvironmentVariableIsSet("KR_NAMES_SEED") ? qEnvironmentVariableIntValue("KR_NAMES_SEED") : 1;
}

inline int LiveRounds()
{
    return qEnvironmentVariableIsSet("KR_NAMES_LIVE_ROUNDS") ? qEnvironmentVariableIntValue("KR_NAMES_LIVE_ROUNDS")
                                                             : 3;
}

inline const QString kSentinel = u"victim"_s;

inline std::string ScriptShown(const QStringList &lines)
{
    return "\n--- script:\n" + lines.join(u'\n').left(8000).toStdString();
}

class SentinelServer
{
public:
    explicit SentinelServer(const LiveTarget &t)
        : target(t)
    {
    }

    // Connects to the server; false with Failure() when there is none.
    bool Open() { return dbs.Open(target.env, QString::fromLatin1(target.driver)); }
    QString Failure() const { return dbs.Failure(); }
    bool My() const { return target.type == dtMySQL; }
    TkrDbConnectParams Params(const QString &database) const { return dbs.ParamsFor(database); }
    QString Schema(const QString &database) const { return cattest::LiveSchema(target.type, database); }

    // The statements that make the sentinel and its row.
    QStringList SentinelSql() const
    {
        return {u"CREATE TABLE "_s + kSentinel + u" (id INT PRIMARY KEY)"_s,
                u"INSERT INTO "_s + kSentinel + u" VALUES (7)"_s};
    }

    // A new database that holds the sentinel.
    QString NewDatabase(const char *tag)
    {
        const QString name = My() ? dbs.Create(tag, u" CHARACTER SET utf8mb4"_s) : dbs.Create(tag);
        TkrQtSqlSession s;
        EXPECT_TRUE(s.connect(dbs.ParamsFor(name))) << s.lastError().text.toStdString();
        for (const QString &sql : SentinelSql())
            EXPECT_TRUE(s.execute(sql)) << s.lastError().text.toStdString();
        return name;
    }

    // The client's error output for the script; empty when it ran whole.
    QString RunByClient(const QString &database, const QStringList &script)
    {
        const QString path = cattest::WriteScriptFile(dir.path(), script);
        return My() ? dbs.RunMyFile(database, path, true) : dbs.RunPgFile(database, path);
    }

    // The runner's log when a statement failed or the run stopped; empty
    // when every statement ran.
    QString RunByRunner(const QString &database, const QStringList &script)
    {
        const std::unique_ptr<TkrDbModule> module = cattest::NewLiveModule(target.type);
        module->Connect(dbs.ParamsFor(database));
        TkrScriptRun run(target.type, script, GetTerminator(target.type));
        auto exec = ModuleExecutor(*module);
        if (run.Run(*exec, false) != TkrScriptRun::Outcome::Finished || run.NG() != 0)
            return u"the run fails:\n"_s + run.Log().join(u'\n');
        return {};
    }

    // Whether the sentinel of the database still holds its one row.
    bool SentinelKept(const QString &database)
    {
        TkrQtSqlSession s;
        return s.connect(dbs.ParamsFor(database)) &&
               cattest::QueryRows(s, u"SELECT id FROM "_s + kSentinel) == QStringList{u"7"_s};
    }

    // The synchronisation script of the model against a new database of the
    // comparison that holds the sentinel alone, or with what more makes
    // (live keeps it; the model's database becomes its name). Empty, with
    // the reason in failure, when there is no such database.
    TkrSyncScript SyncScript(cmptest::LiveCompare &live, TkrModelInstance &m, std::string *failure,
                             const QStringList &more = {})
    {
        if (!live.Load({target.env, target.driver, target.type}, QString())) {
            *failure = "no comparison database";
            return {};
        }
        if (const QStringList e = live.Exec(SentinelSql() + more); !e.isEmpty()) {
            *failure = e.join(u'\n').toStdString();
            return {};
        }
        m.DBOption.Database = live.name;
        live.outside = &m;
        live.Compare(false, ddDatabase);
        TkrSyncOptions options = LiveSyncOptions(live.setup, live.module.get());
        TkrSyncScript sync = CreateSyncScript(*live.tree, m, *live.dbSide, options);
        live.module->Disconnect();
        return sync;
    }

    const LiveTarget target;

private:
    cattest::TestDatabases dbs;
    QTemporaryDir dir;
};

} // namespace livetest
