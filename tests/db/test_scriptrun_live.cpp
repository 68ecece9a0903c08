// The script runner on the throw-away PostgreSQL and MariaDB servers: the
// forward script of the shared model runs without an error, a failing
// statement in the middle stops or is counted, comment-only statements are
// passed over, and a script written for another target type is never run on
// the connection.

#include <gtest/gtest.h>

#include "catalogtest.h"
#include "common/sqltext.h"
#include "forward/ddltestmodel.h"
#include "forward/forwardconnect.h"
#include "forward/forwardscript.h"
#include "db/forwarddb.h"
#include "forward/scriptrunner.h"
#include "support/roundtripmodel.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

struct Server
{
    const char *envName;
    const char *driver;
    TkrDatabaseType type;
};

class ScriptRunLive : public ::testing::TestWithParam<Server>
{
protected:
    void SetUp() override
    {
        const Server &s = GetParam();
        ASSERT_TRUE(dbs.Open(s.envName, QString::fromLatin1(s.driver))) << dbs.Failure().toStdString();
        // Japanese defaults need a Unicode database on MariaDB.
        database = dbs.Create("run", s.type == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
        module = cattest::NewLiveModule(s.type);
        module->Connect(dbs.ParamsFor(database));
    }

    // How many rows a question answers.
    int Count(const QString &sql)
    {
        auto q = module->Session()->open(sql);
        return q && q->next() ? q->value(0).toInt() : -1;
    }

    TkrDatabaseType Type() const { return GetParam().type; }
    int Tables(const QString &lowerName)
    {
        const QString here = Type() == dtPostgreSQL ? u"current_schema()"_s : u"DATABASE()"_s;
        return Count(u"SELECT COUNT(*) FROM information_schema.tables WHERE lower(table_name) = '%1' "
                     "AND table_schema = %2"_s.arg(lowerName, here));
    }

    cattest::TestDatabases dbs;
    QString database;
    std::unique_ptr<TkrDbModule> module;
};

TEST_P(ScriptRunLive, RoundTripModelRunsWithoutError)
{
    TestModel m(Type());
    krtest::BuildRoundTripModel(m);
    TkrForwardSelection sel = TkrForwardSelection::AllObjects(m.Root(), true, true);
    sel.Triggers = true;
    QStringList script;
    MakeForwardSQL(m.Root(), sel, script);
    TkrScriptRun run(Type(), script, GetTerminator(Type()));
    auto exec = ModuleExecutor(*module);
    EXPECT_EQ(run.Run(*exec, true), TkrScriptRun::Outcome::Finished) << run.Log().join(u'\n').toStdString();
    EXPECT_EQ(run.NG(), 0);
    EXPECT_GT(run.OK(), 30);
    EXPECT_EQ(run.Log().last(), ErrorCountText(0));
}

TEST_P(ScriptRunLive, FailureInTheMiddleStopsOrIsCounted)
{
    const QString t = GetTerminator(Type());
    const QStringList script{u"CREATE TABLE A (X INT)"_s, t, u"CREATE TABLE A (X INT)"_s, t,
                             u"CREATE TABLE B (Y INT)"_s, t, u"INSERT INTO B VALUES (1)"_s, t,
                             u"INSERT INTO B VALUES (2)"_s, t};
    auto exec = ModuleExecutor(*module);
    {
        TkrScriptRun run(Type(), script, t);
        EXPECT_EQ(run.Run(*exec, true), TkrScriptRun::Outcome::Stopped);
        EXPECT_EQ(run.NG(), 1);
        EXPECT_EQ(Tables(u"b"_s), 0);
        // Continue takes the statement after the failed one.
        EXPECT_EQ(run.Run(*exec, true), TkrScriptRun::Outcome::Finished);
        EXPECT_EQ(Count(u"SELECT COUNT(*) FROM B"_s), 2);
        EXPECT_EQ(run.Log().last(), u"エラー: 1 件"_s);
        EXPECT_EQ(run.Log().count(InsertNoticeText()), 1);
    }
    module->ExecSQL(u"DROP TABLE B"_s);
    module->ExecSQL(u"DROP TABLE A"_s);
    {
        TkrScriptRun run(Type(), script, t);
        EXPECT_EQ(run.Run(*exec, false), TkrScriptRun::Outcome::Finished);
        EXPECT_EQ(run.NG(), 1);
        EXPECT_EQ(run.Log().mid(run.Log().size() - 2), (QStringList{ScriptDoneText(), u"エラー: 1 件"_s}));
        EXPECT_EQ(Count(u"SELECT COUNT(*) FROM B"_s), 2);
    }
}

TEST_P(ScriptRunLive, AbortRunsNoFurtherStatement)
{
    const QString t = GetTerminator(Type());
    TkrScriptRun run(Type(), {u"CREATE TABLE A (X INT)"_s, t, u"CREATE TABLE B (Y INT)"_s, t}, t);
    // The close question answered Yes while the first result is shown.
    run.OnLog = [&](const QString &entry, bool) {
        if (entry == ResultOkText())
            run.Abort();
    };
    auto exec = ModuleExecutor(*module);
    EXPECT_EQ(run.Run(*exec, true), TkrScriptRun::Outcome::Aborted);
    EXPECT_EQ(Tables(u"b"_s), 0);
}

// A pre- or post-SQL of comments only does nothing: the servers refuse an
// empty query, so the run must not send it, and a stop at errors must not
// stop there. MySQL's "/*!" comments are code and still run.
TEST_P(ScriptRunLive, CommentOnlyPreAndPostSQLDoNotStopTheRun)
{
    TestModel m(Type());
    TkrEntityInstance *e = m.Table(u"NOTE_T"_s, u"注記"_s).Col(u"ID"_s, u"INT"_s).Key().Get();
    e->SetPreSQL(u"-- 作成前の確認事項\r\n\r\n/* 複数行の\r\n   注記 */\r\n"_s);
    e->SetPostSQL(Type() == dtMySQL ? u"# 後処理の注記\r\n-- なし"_s : u"/* 外側 /* 内側 */ 外側 */"_s);
    m.Root().DBOption.PrePostSQL = true;
    QStringList script;
    MakeForwardSQL(m.Root(), TkrForwardSelection::AllObjects(m.Root(), false, false), script);
    const QString t = GetTerminator(Type());
    if (Type() == dtMySQL)
        script << u"/*!40101 CREATE TABLE CODE_T (A INT) */"_s << t;
    TkrScriptRun run(Type(), script, t);
    auto exec = ModuleExecutor(*module);
    EXPECT_EQ(run.Run(*exec, true), TkrScriptRun::Outcome::Finished) << run.Log().join(u'\n').toStdString();
    EXPECT_EQ(run.NG(), 0);
    EXPECT_EQ(Tables(u"note_t"_s), 1);
    EXPECT_TRUE(run.Log().contains(u"-- 作成前の確認事項"_s)) << "what was passed over is shown";
    if (Type() == dtMySQL)
        EXPECT_EQ(Tables(u"code_t"_s), 1);
}

// A script written by hand ends its statements with ";" at its line ends,
// and MariaDB reads a ";" after a "#" comment as an end too: each statement
// the server reads goes alone, a failing one among them is counted, and the
// ones after it still run. The log names each. A PostgreSQL function body
// keeps its own.
TEST_P(ScriptRunLive, EveryStatementTheServerReadsIsRunAndItsFailureCounted)
{
    const QString t = GetTerminator(Type());
    auto exec = ModuleExecutor(*module);
    {
        TkrScriptRun run(Type(),
                         u"CREATE TABLE t1 (i int);\nINSERT INTO nonexistent VALUES (1);\nCREATE TABLE t3 (i int);"_s
                             .split(u'\n'),
                         t);
        EXPECT_EQ(run.Run(*exec, false), TkrScriptRun::Outcome::Finished);
        EXPECT_EQ(run.NG(), 1) << run.Log().join(u'\n').toStdString();
        EXPECT_EQ(run.OK(), 2);
        EXPECT_EQ(Tables(u"t1"_s), 1);
        EXPECT_EQ(Tables(u"t3"_s), 1);
        EXPECT_TRUE(run.Log().contains(u"CREATE TABLE t3 (i int)"_s)) << run.Log().join(u'\n').toStdString();
    }
    if (Type() != dtMySQL) {
        TkrScriptRun run(Type(),
                         {u"CREATE FUNCTION f1() RETURNS int LANGUAGE sql AS $$ SELECT 1; SELECT 2; $$;"_s,
                          u"CREATE FUNCTION f2() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; SELECT 2; END;"_s,
                          t},
                         t);
        EXPECT_EQ(run.Run(*exec, false), TkrScriptRun::Outcome::Finished);
        EXPECT_EQ(run.NG(), 0) << run.Log().join(u'\n').toStdString();
        EXPECT_EQ(Count(u"SELECT f1() + f2()"_s), 4);
        return;
    }
    TkrScriptRun run(Type(), {u"CREATE TABLE ok1 (i int) COMMENT 'x'#'"_s, u"; INSERT INTO nonexistent VALUES (1); #'"_s, t},
                     t);
    EXPECT_EQ(run.Run(*exec, false), TkrScriptRun::Outcome::Finished);
    EXPECT_EQ(run.NG(), 1) << run.Log().join(u'\n').toStdString();
    EXPECT_EQ(Tables(u"ok1"_s), 1);
}

// A script file with CRLF line ends: a literal's line break arrives as
// written, CR and all.
TEST_P(ScriptRunLive, ALiteralKeepsItsCrlf)
{
    const QString text = u"CREATE TABLE crlf (id int, v varchar(20))\r\n;\r\n"
                         u"INSERT INTO crlf VALUES (1, 'cr\r\nlf')\r\n;\r\n"_s;
    QStringList lines = text.split(u'\n');
    lines.removeLast();
    TkrScriptRun run(Type(), lines, GetTerminator(Type()));
    auto exec = ModuleExecutor(*module);
    EXPECT_EQ(run.Run(*exec, true), TkrScriptRun::Outcome::Finished) << run.Log().join(u'\n').toStdString();
    EXPECT_EQ(run.NG(), 0);
    const QString cr = Type() == dtMySQL ? u"CHAR(13)"_s : u"CHR(13)"_s;
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM crlf WHERE v = CONCAT('cr', %1, '\nlf')"_s.arg(cr)), 1);
    EXPECT_FALSE(run.Log().join(u'\n').contains(u'\r')) << "the log shows lines, not their CRs";
}

INSTANTIATE_TEST_SUITE_P(Servers, ScriptRunLive,
                         ::testing::Values(Server{"KR_TEST_PG", "QPSQL", dtPostgreSQL},
                                           Server{"KR_TEST_MYSQL", "QMYSQL", dtMySQL}),
                         [](const auto &info) {
                             return std::string(info.param.type == dtPostgreSQL ? "PostgreSQL" : "MariaDB");
                         });

} // namespace
