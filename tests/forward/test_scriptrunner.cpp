// The script runner without a server: where statements split, what the log
// shows, the counts, the stop at an error and the abort, through an executor
// that records what it is given and fails the statements it is told to.

#include <QHash>
#include <QSet>

#include <utility>

#include <gtest/gtest.h>

#include "common/kroption.h"
#include "common/sqltext.h"
#include "forward/scriptrunner.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

struct FakeExecutor : TkrStatementExecutor
{
    QStringList executed;
    QStringList reorged;
    QSet<QString> failing; // statements that raise, by their text
    QString message = u"boom"_s;
    bool failReorg = false;
    bool open = false; // a transaction is open
    int commits = 0;
    std::function<void()> onExec;
    QHash<QString, QStringList> noted; // what the server notes on a statement, by its text
    QStringList last;

    void Exec(const QString &sql) override
    {
        executed << sql;
        last = noted.value(sql);
        if (onExec)
            onExec();
        if (failing.contains(sql))
            throw EkrError(message);
        open = true;
    }
    void Reorg(const QString &table) override
    {
        reorged << table;
        if (failReorg)
            throw EkrError(u"reorg failed"_s);
    }
    bool InTransaction() const override { return open; }
    void Commit() override
    {
        ++commits;
        open = false;
    }
    QStringList Warnings() override { return std::exchange(last, {}); }
};

struct SplitCase
{
    const char *name;
    TkrDatabaseType type;
    QString terminator;
    QStringList script;
    QStringList statements; // as executed
};

class SplitTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitTest, StatementsAsExecuted)
{
    const SplitCase &c = GetParam();
    TkrScriptRun run(c.type, c.script, c.terminator);
    FakeExecutor exec;
    EXPECT_EQ(run.Run(exec, true), TkrScriptRun::Outcome::Finished);
    EXPECT_EQ(exec.executed, c.statements);
    EXPECT_EQ(run.NG(), 0);
    EXPECT_EQ(run.Log().mid(run.Log().size() - 2), (QStringList{ScriptDoneText(), ErrorCountText(0)}));
}

INSTANTIATE_TEST_SUITE_P(
    Runner, SplitTest,
    ::testing::Values(
        SplitCase{"SqlServerGoInAnyCase", dtSQLServer, u"go"_s,
                  {u"CREATE TABLE A (X int)"_s, u"GO"_s, u"CREATE TABLE B (Y int)"_s, u"Go"_s},
                  {u"CREATE TABLE A (X int)"_s, u"CREATE TABLE B (Y int)"_s}},
        SplitCase{"TerminatorWithBlankIsText", dtSQLServer, u"go"_s,
                  {u"CREATE TABLE A (X int)"_s, u"go "_s, u"CREATE TABLE B (Y int)"_s, u"go"_s},
                  {u"CREATE TABLE A (X int)\ngo \nCREATE TABLE B (Y int)"_s}},
        SplitCase{"LastStatementWithoutTerminator", dtPostgreSQL, u";"_s,
                  {u"CREATE TABLE A (X int)"_s, u";"_s, u"CREATE TABLE B"_s, u"(Y int)"_s},
                  {u"CREATE TABLE A (X int)"_s, u"CREATE TABLE B\n(Y int)"_s}},
        SplitCase{"EmptyDb2DelimiterSplitsAtEmptyLines", dtDB2, QString(),
                  {u"CREATE TABLE A"_s, u"(X int)"_s, QString(), u"CREATE TABLE B (Y int)"_s, QString()},
                  {u"CREATE TABLE A\n(X int)"_s, u"CREATE TABLE B (Y int)"_s}},
        SplitCase{"DoubleTerminatorsSkipped", dtOracle, u"/"_s,
                  {u"/"_s, u"CREATE TABLE A (X int)"_s, u"/"_s, u"/"_s, u"/"_s, u"CREATE TABLE B (Y int)"_s,
                   u"/"_s},
                  {u"CREATE TABLE A (X int)"_s, u"CREATE TABLE B (Y int)"_s}},
        SplitCase{"NonAsciiCaseIsNotFolded", dtDB2, u"ＧＯ"_s,
                  {u"A"_s, u"ｇｏ"_s, u"B"_s, u"ＧＯ"_s}, {u"A\nｇｏ\nB"_s}},
        SplitCase{"StoredProgramEntryKeepsItsLines", dtOracle, u"/"_s,
                  {u"CREATE PROCEDURE P IS\nBEGIN\n  NULL;\nEND;"_s, u"/"_s},
                  {u"CREATE PROCEDURE P IS\nBEGIN\n  NULL;\nEND;"_s}},
        // The MySQL client's DELIMITER lines: a body's lines and its own
        // ";" lines go whole until the delimiter's line.
        SplitCase{"MySQLDelimiterLines", dtMySQL, u";"_s,
                  {u"CREATE TABLE A (X int)"_s, u";"_s, u"DELIMITER //"_s, u"CREATE TRIGGER T BEFORE INSERT ON A"_s,
                   u"FOR EACH ROW BEGIN"_s, u"DELETE FROM B;"_s, u";"_s, u"END"_s, u"//"_s, u"delimiter ;"_s,
                   u"CREATE TABLE B (Y int)"_s, u";"_s},
                  {u"CREATE TABLE A (X int)"_s,
                   u"CREATE TRIGGER T BEFORE INSERT ON A\nFOR EACH ROW BEGIN\nDELETE FROM B;\n;\nEND"_s,
                   u"CREATE TABLE B (Y int)"_s}},
        SplitCase{"DelimiterIsTextElsewhere", dtPostgreSQL, u";"_s,
                  {u"DELIMITER //"_s, u";"_s}, {u"DELIMITER //"_s}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Runner, FiveInsertsShowOneNoticeAndOneResult)
{
    QStringList script{u"CREATE TABLE A (X int)"_s, u";"_s};
    for (int i = 0; i < 5; ++i)
        script << u"insert into A values (%1)"_s.arg(i) << u";"_s;
    script << u"CREATE INDEX I ON A (X)"_s << u";"_s;
    TkrScriptRun run(dtPostgreSQL, script, u";"_s);
    FakeExecutor exec;
    ASSERT_EQ(run.Run(exec, true), TkrScriptRun::Outcome::Finished);
    EXPECT_EQ(exec.executed.size(), 7);
    EXPECT_EQ(run.Log(), (QStringList{u"CREATE TABLE A (X int)"_s, ResultOkText(), QString(), InsertNoticeText(),
                                      ResultOkText(), QString(), u"CREATE INDEX I ON A (X)"_s, ResultOkText(),
                                      QString(), ScriptDoneText(), ErrorCountText(0)}));
    EXPECT_EQ(run.OK(), 3);
}

// A statement the server ran with a warning or a note (a value cut or
// rounded in a non-strict session) is logged with each warning, counted at
// the end, and kept with its statement's head, in an INSERT run too.
TEST(Runner, ServerWarningsAreLoggedCountedAndKept)
{
    const QStringList script{u"ALTER TABLE a"_s,
                             u"    MODIFY x decimal(10,1)"_s,
                             u";"_s,
                             u"insert into a values (1.25)"_s,
                             u";"_s,
                             u"CREATE TABLE b (y int)"_s,
                             u";"_s};
    FakeExecutor exec;
    exec.noted = {
        {u"ALTER TABLE a\n    MODIFY x decimal(10,1)"_s,
         {u"Note 1265 Data truncated for column 'x' at row 1"_s,
          u"Note 1265 Data truncated for column 'x' at row 2"_s}},
        {u"insert into a values (1.25)"_s, {u"Note 1265 Data truncated for column 'x' at row 1"_s}}};
    TkrScriptRun run(dtMySQL, script, u";"_s);
    ASSERT_EQ(run.Run(exec, true), TkrScriptRun::Outcome::Finished);
    EXPECT_EQ(run.Log(),
              (QStringList{u"ALTER TABLE a"_s, u"    MODIFY x decimal(10,1)"_s,
                           ServerWarningText(u"Note 1265 Data truncated for column 'x' at row 1"_s),
                           ServerWarningText(u"Note 1265 Data truncated for column 'x' at row 2"_s),
                           ResultOkText(), QString(), InsertNoticeText(),
                           ServerWarningText(u"Note 1265 Data truncated for column 'x' at row 1"_s),
                           ResultOkText(), QString(), u"CREATE TABLE b (y int)"_s, ResultOkText(), QString(),
                           ScriptDoneText(), ErrorCountText(0), WarnedCountText(2)}));
    EXPECT_EQ(run.OK(), 3);
    EXPECT_EQ(run.NG(), 0);
    EXPECT_EQ(run.Warned(), 2);
    EXPECT_EQ(
        run.Warnings(),
        (QStringList{u"ALTER TABLE a: Note 1265 Data truncated for column 'x' at row 1"_s,
                     u"ALTER TABLE a: Note 1265 Data truncated for column 'x' at row 2"_s,
                     u"insert into a values (1.25): Note 1265 Data truncated for column 'x' at row 1"_s}));
}

TEST(Runner, FailureMidRunLogsAndCountsAndGoesOnWhenNotStopping)
{
    const QStringList script{u"CREATE TABLE A (X int)"_s, u";"_s, u"BAD"_s, u";"_s, u"CREATE TABLE B (Y int)"_s,
                             u";"_s};
    FakeExecutor exec;
    exec.failing = {u"BAD"_s};
    exec.message = u"ERROR: syntax error\nLINE 1: BAD"_s;
    TkrScriptRun run(dtPostgreSQL, script, u";"_s);
    ASSERT_EQ(run.Run(exec, false), TkrScriptRun::Outcome::Finished);
    EXPECT_EQ(exec.executed.size(), 3);
    EXPECT_EQ(run.Log(), (QStringList{u"CREATE TABLE A (X int)"_s, ResultOkText(), QString(), u"BAD"_s,
                                      ResultErrorText(), u"ERROR: syntax error"_s, u"LINE 1: BAD"_s, QString(),
                                      u"CREATE TABLE B (Y int)"_s, ResultOkText(), QString(), ScriptDoneText(),
                                      u"エラー: 1 件"_s}));
    EXPECT_EQ(run.OK(), 2);
    EXPECT_EQ(run.NG(), 1);
    // What ran stays without a transaction: each statement is named whole.
    EXPECT_EQ(run.Done(), (QStringList{u"CREATE TABLE A (X int)"_s, u"CREATE TABLE B (Y int)"_s}));
}

// A statement of several lines is named on one; a long one is cut.
TEST(Runner, WhatRanIsNamedOnOneLine)
{
    const QString wide = u"ALTER TABLE t ADD c "_s + QString(300, u'x');
    FakeExecutor exec;
    exec.failing = {u"BAD"_s};
    TkrScriptRun run(dtMySQL, {u"ALTER TABLE `ck`"_s, u"    DROP CONSTRAINT `ck_ab`"_s, u";"_s, wide, u";"_s,
                               u"BAD"_s, u";"_s},
                     u";"_s);
    EXPECT_EQ(run.Run(exec, true), TkrScriptRun::Outcome::Stopped);
    ASSERT_EQ(run.Done().size(), 2);
    EXPECT_EQ(run.Done()[0], u"ALTER TABLE `ck` DROP CONSTRAINT `ck_ab`"_s);
    EXPECT_TRUE(run.Done()[1].startsWith(u"ALTER TABLE t ADD c xxx"_s));
    EXPECT_LT(run.Done()[1].size(), wide.size());
}

TEST(Runner, StopAtErrorThenContinueResumesAfterTheFailedStatement)
{
    const QStringList script{u"BAD1"_s, u";"_s, u"GOOD"_s, u";"_s, u"BAD2"_s, u";"_s, u"LAST"_s, u";"_s};
    FakeExecutor exec;
    exec.failing = {u"BAD1"_s, u"BAD2"_s};
    TkrScriptRun run(dtMySQL, script, u";"_s);
    EXPECT_EQ(run.Run(exec, true), TkrScriptRun::Outcome::Stopped);
    EXPECT_EQ(exec.executed, QStringList{u"BAD1"_s});
    EXPECT_FALSE(run.AtEnd());
    EXPECT_EQ(run.Run(exec, true), TkrScriptRun::Outcome::Stopped);
    EXPECT_EQ(exec.executed, (QStringList{u"BAD1"_s, u"GOOD"_s, u"BAD2"_s}));
    EXPECT_EQ(run.Run(exec, true), TkrScriptRun::Outcome::Finished);
    EXPECT_EQ(exec.executed.last(), u"LAST"_s);
    EXPECT_EQ(run.NG(), 2); // the count keeps the errors from before each stop
    EXPECT_EQ(run.Log().last(), ErrorCountText(2));
}

// A failure inside a stop group ends the run even when errors go on; the
// groups may come in any order and overlap.
TEST(Runner, StopGroupsStopWhateverTheStopBoxSays)
{
    // Statements start at entries 0, 2, 4 and 6.
    const QStringList script{u"S0"_s, u";"_s, u"S1"_s, u";"_s, u"S2"_s, u";"_s, u"S3"_s, u";"_s};
    struct Case
    {
        const char *name;
        QList<std::pair<qsizetype, qsizetype>> groups;
        QString failing;
        TkrScriptRun::Outcome outcome;
        int executed;
    } cases[] = {
        {"overlapping, out of order", {{4, 6}, {2, 5}}, u"S1"_s, TkrScriptRun::Outcome::Stopped, 2},
        {"second of two merged", {{4, 6}, {2, 5}}, u"S2"_s, TkrScriptRun::Outcome::Stopped, 3},
        {"after every group", {{4, 6}, {2, 5}}, u"S3"_s, TkrScriptRun::Outcome::Finished, 4},
        {"before every group", {{6, 8}, {4, 5}}, u"S0"_s, TkrScriptRun::Outcome::Finished, 4},
        {"last group, out of order", {{6, 8}, {4, 5}}, u"S3"_s, TkrScriptRun::Outcome::Stopped, 4},
        {"an empty range is none", {{2, 2}}, u"S1"_s, TkrScriptRun::Outcome::Finished, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor exec;
        exec.failing = {c.failing};
        TkrScriptRun run(dtPostgreSQL, script, u";"_s);
        run.SetStopGroups(c.groups);
        EXPECT_EQ(run.Run(exec, false), c.outcome);
        EXPECT_EQ(exec.executed.size(), c.executed);
    }
}

// A failure inside a group sends the group's undo and logs where the rows
// are; a failure outside every group, or in a group without them, neither.
TEST(Runner, StopGroupUndoesAndSaysWhereTheRowsAre)
{
    // Statements start at entries 0, 2, 4 and 6.
    const QStringList script{u"S0"_s, u";"_s, u"S1"_s, u";"_s, u"S2"_s, u";"_s, u"S3"_s, u";"_s};
    const QList<TkrStopGroup> groups = {{4, 8, {u"UNDO2"_s}, u"kept"_s}, {0, 2, {}, {}}};
    struct Case
    {
        const char *name;
        QString failing;
        QStringList executed;
        bool note;
    } cases[] = {
        {"in the group with an undo", u"S3"_s, {u"S0"_s, u"S1"_s, u"S2"_s, u"S3"_s, u"UNDO2"_s}, true},
        {"in a group without", u"S0"_s, {u"S0"_s}, false},
        {"outside every group", u"S1"_s, {u"S0"_s, u"S1"_s, u"S2"_s, u"S3"_s}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor exec;
        exec.failing = {c.failing};
        TkrScriptRun run(dtPostgreSQL, script, u";"_s);
        run.SetStopGroups(groups);
        run.Run(exec, false);
        EXPECT_EQ(exec.executed, c.executed);
        EXPECT_EQ(run.Log().contains(u"kept"_s), c.note) << run.Log().join(u'\n').toStdString();
        EXPECT_EQ(run.NG(), 1) << "the undo is no statement of the script";
    }
}

// An undo statement that fails too (the connection is gone) leaves what it
// would have taken back: its own note says what and how to clear it, an
// undo without one is named as it stands, and both reach the run's notes
// after where the rows are.
TEST(Runner, AFailedUndoIsNamedInTheNotes)
{
    const QStringList script{u"S0"_s, u";"_s, u"S1"_s, u";"_s};
    TkrStopGroup group{0, 4, {u"UNDO_A"_s, u"UNDO_B"_s, u"UNDO_C"_s}, u"kept"_s};
    group.UndoFailed = {u"copy left"_s};
    FakeExecutor exec;
    exec.failing = {u"S1"_s, u"UNDO_A"_s, u"UNDO_C"_s};
    TkrScriptRun run(dtMySQL, script, u";"_s);
    run.SetStopGroups(QList<TkrStopGroup>{group});
    EXPECT_EQ(run.Run(exec, false), TkrScriptRun::Outcome::Stopped);
    EXPECT_EQ(exec.executed, (QStringList{u"S0"_s, u"S1"_s, u"UNDO_A"_s, u"UNDO_B"_s, u"UNDO_C"_s}));
    EXPECT_EQ(run.Notes(), (QStringList{u"kept"_s, u"copy left"_s, UndoFailedText(u"UNDO_C"_s)}));
    const QString log = run.Log().join(u'\n');
    EXPECT_TRUE(log.contains(u"copy left"_s) && log.contains(UndoFailedText(u"UNDO_C"_s))) << log.toStdString();
    EXPECT_FALSE(log.contains(UndoFailedText(u"UNDO_B"_s))) << log.toStdString();
    EXPECT_EQ(run.NG(), 1) << "the undo is no statement of the script";
}

// A stop inside a group undoes what the group began, as a failure would: a
// transaction is never left open. Before its first statement or after its
// last there is nothing to undo.
TEST(Runner, AbortInsideAStopGroupUndoesIt)
{
    // Statements start at entries 0, 2, 4 and 6; the group holds S1 and S2.
    const QStringList script{u"S0"_s, u";"_s, u"S1"_s, u";"_s, u"S2"_s, u";"_s, u"S3"_s, u";"_s};
    const QList<TkrStopGroup> groups = {{2, 6, {u"ROLLBACK"_s}, u"kept"_s}};
    struct Case
    {
        const char *name;
        QString abortAfter;
        QStringList executed;
    } cases[] = {
        {"half way", u"S1"_s, {u"S0"_s, u"S1"_s, u"ROLLBACK"_s}},
        {"before it", u"S0"_s, {u"S0"_s}},
        {"after it", u"S2"_s, {u"S0"_s, u"S1"_s, u"S2"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor exec;
        TkrScriptRun run(dtPostgreSQL, script, u";"_s);
        run.SetStopGroups(groups);
        exec.onExec = [&] {
            if (exec.executed.last() == c.abortAfter)
                run.Abort();
        };
        EXPECT_EQ(run.Run(exec, false), TkrScriptRun::Outcome::Aborted);
        EXPECT_EQ(exec.executed, c.executed);
        const bool undone = c.executed.last() == u"ROLLBACK"_s;
        EXPECT_EQ(run.Notes(), undone ? QStringList{u"kept"_s} : QStringList())
            << run.Log().join(u'\n').toStdString();
    }
}

// A failure inside a script run as one transaction rolls it all back: the
// statements after it belonged to that transaction, so nothing is left to
// continue, and what ran before is counted as undone, the note said once.
TEST(Runner, AFailureInATransactionEndsTheRunWithWhatRanUndone)
{
    const QStringList script{u"BEGIN"_s, u";"_s,  u"S1"_s, u";"_s,      u"BAD"_s,
                             u";"_s,     u"S3"_s, u";"_s,  u"COMMIT"_s, u";"_s};
    for (const bool stopOnError : {true, false}) {
        SCOPED_TRACE(stopOnError ? "stop box ticked" : "stop box cleared");
        FakeExecutor exec;
        exec.failing = {u"BAD"_s};
        TkrScriptRun run(dtPostgreSQL, script, u";"_s);
        run.SetStopGroups({{0, script.size(), {u"ROLLBACK"_s}, u"all undone"_s, -1, true}});
        EXPECT_EQ(run.Run(exec, stopOnError), TkrScriptRun::Outcome::Stopped);
        EXPECT_EQ(exec.executed, (QStringList{u"BEGIN"_s, u"S1"_s, u"BAD"_s, u"ROLLBACK"_s}));
        EXPECT_TRUE(run.AtEnd()) << "nothing is left to continue";
        EXPECT_TRUE(run.Over());
        EXPECT_EQ(run.OK(), 2);
        EXPECT_EQ(run.NG(), 1);
        EXPECT_EQ(run.Undone(), 2);
        EXPECT_TRUE(run.Done().isEmpty()) << run.Done().join(u'\n').toStdString();
        EXPECT_EQ(run.Notes(), QStringList{u"all undone"_s});
        EXPECT_TRUE(run.Log().contains(SkippedAfterFailureText(2))) << run.Log().join(u'\n').toStdString();
        // A second run, were it asked for, sends nothing outside the transaction.
        run.Run(exec, stopOnError);
        EXPECT_EQ(exec.executed.size(), 4);
        EXPECT_EQ(run.Notes().size(), 1);
    }
}

// The session lines a script opens with run, and count, but change no
// object: a failure later never names them as changes that stay.
TEST(Runner, TheSessionLinesAreNoChangeThatStays)
{
    for (const TkrDatabaseType type : {dtPostgreSQL, dtMySQL}) {
        SCOPED_TRACE(int(type));
        const QStringList script = ScriptSessionHead(type) + QStringList{u"S1"_s, u";"_s, u"BAD"_s, u";"_s};
        FakeExecutor exec;
        exec.failing = {u"BAD"_s};
        TkrScriptRun run(type, script, u";"_s);
        run.Run(exec, true);
        EXPECT_EQ(exec.executed, (QStringList{ScriptSessionHead(type).first(), u"S1"_s, u"BAD"_s}));
        EXPECT_EQ(run.OK(), 2);
        EXPECT_EQ(run.Done(), QStringList{u"S1"_s});
    }
}

// A run continued after a failure inside a rebuild goes on after the
// rebuild: a failed backup is never followed by the drop of the table.
TEST(Runner, ContinuingAfterAFailedGroupPassesOverTheRestOfIt)
{
    // Statements start at entries 0, 2, 4, 6 and 8: S0 S1 back up, S2 S3
    // drop and copy back, S4 is another table's.
    const QStringList script{u"S0"_s, u";"_s,  u"S1"_s, u";"_s,  u"S2"_s,
                             u";"_s,  u"S3"_s, u";"_s,  u"S4"_s, u";"_s};
    struct Case
    {
        const char *name;
        QList<TkrStopGroup> groups;
        QString failing;
        QStringList executed; // after 継続
        int skipped;
    } cases[] = {
        {"backup fails: the drop and copy are passed over",
         {{0, 4, {u"UNDO"_s}, u"kept"_s, 8}, {4, 8, {}, u"in backup"_s}},
         u"S0"_s,
         {u"S0"_s, u"UNDO"_s, u"S4"_s},
         3},
        {"copy fails: the rest of its group",
         {{0, 4, {}, u"kept"_s, 8}, {4, 8, {}, u"in backup"_s}},
         u"S2"_s,
         {u"S0"_s, u"S1"_s, u"S2"_s, u"S4"_s},
         1},
        {"last statement of a group: nothing to pass over",
         {{0, 4, {}, u"kept"_s}},
         u"S1"_s,
         {u"S0"_s, u"S1"_s, u"S2"_s, u"S3"_s, u"S4"_s},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor exec;
        exec.failing = {c.failing};
        TkrScriptRun run(dtMySQL, script, u";"_s);
        run.SetStopGroups(c.groups);
        EXPECT_EQ(run.Run(exec, false), TkrScriptRun::Outcome::Stopped);
        EXPECT_FALSE(run.AtEnd());
        EXPECT_FALSE(run.Over());
        EXPECT_EQ(run.Run(exec, false), TkrScriptRun::Outcome::Finished);
        EXPECT_EQ(exec.executed, c.executed);
        EXPECT_EQ(run.Undone(), 0) << "no transaction took anything back";
        EXPECT_EQ(run.Log().contains(SkippedAfterFailureText(c.skipped)), c.skipped > 0)
            << run.Log().join(u'\n').toStdString();
    }
}

// Comments alone are shown but never sent: a server refuses them as an
// empty query. Comments before a statement travel with it.
TEST(Runner, CommentOnlyStatementsAreShownButNeitherRunNorCounted)
{
    FakeExecutor exec;
    const QStringList script{u"-- 前処理"_s, u"/* なし */"_s, u";"_s,     u"CREATE TABLE A (X INT)"_s, u";"_s,
                             u"INSERT INTO A VALUES (1)"_s, u";"_s,      u"  "_s,
                             u"-- 区切り"_s, u";"_s,                     u"INSERT INTO A VALUES (2)"_s, u";"_s,
                             u"-- 後処理"_s, u"DROP TABLE A"_s, u";"_s};
    TkrScriptRun run(dtPostgreSQL, script, u";"_s);
    EXPECT_EQ(run.Run(exec, true), TkrScriptRun::Outcome::Finished);
    EXPECT_EQ(exec.executed, (QStringList{u"CREATE TABLE A (X INT)"_s, u"INSERT INTO A VALUES (1)"_s,
                                          u"INSERT INTO A VALUES (2)"_s, u"-- 後処理\nDROP TABLE A"_s}));
    EXPECT_EQ(run.OK(), 2 + 2) << "two statements and two INSERT runs";
    EXPECT_EQ(run.NG(), 0);
    EXPECT_EQ(run.Log().mid(0, 3), (QStringList{u"-- 前処理"_s, u"/* なし */"_s, QString()}));
    EXPECT_EQ(run.Log().count(InsertNoticeText()), 2) << "a comment between INSERTs ends their run";
}

TEST(Runner, OracleSelectIsReportedWithItsOwnText)
{
    FakeExecutor exec;
    exec.failing = {u"SELECT * FROM DUAL"_s};
    exec.message = u"ORA-xxxxx: cannot perform SELECT-like commands here"_s;
    TkrScriptRun run(dtOracle, {u"SELECT * FROM DUAL"_s, u"/"_s}, u"/"_s);
    run.Run(exec, false);
    EXPECT_EQ(run.Log(), (QStringList{u"SELECT * FROM DUAL"_s, ResultErrorText(), u"SELECT 文は処理対象外です。"_s,
                                      QString(), ScriptDoneText(), ErrorCountText(1)}));
}

TEST(Runner, SqlServerMessageStaysOneEntryAndOpenTransactionsAreCommitted)
{
    FakeExecutor exec;
    exec.open = true; // left open by an earlier statement
    const QString msg = u"line one\nメッセージを調べてください。"_s;
    exec.failing = {u"BAD"_s};
    exec.message = msg;
    TkrScriptRun run(dtSQLServer, {u"CREATE TABLE A (X int)"_s, u"go"_s, u"BAD"_s, u"go"_s}, u"go"_s);
    run.Run(exec, false);
    EXPECT_EQ(exec.commits, 2); // the open one before, the statement's after
    EXPECT_TRUE(run.Log().contains(msg));
}

TEST(Runner, SqlServerWithoutOpenTransactionCommitsNothing)
{
    struct NoTx : FakeExecutor
    {
        bool InTransaction() const override { return false; }
        void Commit() override { ADD_FAILURE() << "commit without a transaction"; }
    } exec;
    TkrScriptRun run(dtSQLAzure, {u"CREATE TABLE A (X int)"_s, u"go"_s}, u"go"_s);
    EXPECT_EQ(run.Run(exec, true), TkrScriptRun::Outcome::Finished);
    EXPECT_EQ(run.OK(), 1);
}

TEST(Runner, AbortDuringAStatementRunsNoFurtherStatement)
{
    FakeExecutor exec;
    TkrScriptRun run(dtPostgreSQL, {u"A"_s, u";"_s, u"B"_s, u";"_s, u"C"_s, u";"_s}, u";"_s);
    exec.onExec = [&] {
        if (exec.executed.size() == 2)
            run.Abort();
    };
    EXPECT_EQ(run.Run(exec, true), TkrScriptRun::Outcome::Aborted);
    EXPECT_EQ(exec.executed, (QStringList{u"A"_s, u"B"_s}));
    EXPECT_FALSE(run.Log().contains(ScriptDoneText()));
}

TEST(Runner, Db2ReorgsOnlyTheAlteredTable)
{
    FakeExecutor exec;
    const QStringList script{u"ALTER TABLE \"S\".\"T 1\""_s, u"  ADD PRIMARY KEY (X)"_s, QString(),
                             u"ALTER TABLE T2 ADD C INT"_s, QString(),
                             u"ALTER VIEW V ENABLE QUERY OPTIMIZATION"_s, QString(),
                             u"ALTER SEQUENCE SQ RESTART"_s, QString()};
    TkrScriptRun run(dtDB2, script, QString());
    EXPECT_EQ(run.Run(exec, true), TkrScriptRun::Outcome::Finished);
    EXPECT_EQ(exec.reorged, (QStringList{u"\"S\".\"T 1\""_s, u"T2"_s}));
    EXPECT_EQ(run.NG(), 0);
}

TEST(Runner, Db2ReorgFailureIsLoggedOnItsOwn)
{
    FakeExecutor exec;
    exec.failReorg = true;
    TkrScriptRun run(dtDB2, {u"ALTER TABLE T ADD C INT"_s, QString()}, QString());
    EXPECT_EQ(run.Run(exec, false), TkrScriptRun::Outcome::Finished);
    EXPECT_EQ(run.OK(), 1); // the statement itself went through
    EXPECT_EQ(run.NG(), 1);
    EXPECT_EQ(run.Log(), (QStringList{u"ALTER TABLE T ADD C INT"_s, ResultOkText(), QString(),
                                      u"REORG TABLE T"_s, ResultErrorText(), u"reorg failed"_s, QString(),
                                      ScriptDoneText(), ErrorCountText(1)}));
}

TEST(Runner, HeadsAndTableNames)
{
    EXPECT_EQ(StatementHead(u" \t\r\ninsert into"_s), u"INSERT"_s);
    EXPECT_EQ(StatementHead(u"ins"_s), u"INS"_s);
    EXPECT_EQ(AlteredTableName(u"alter table  X.Y"_s), u"X.Y"_s);
    EXPECT_EQ(AlteredTableName(u"ALTER TABLESPACE TS"_s), QString());
    EXPECT_EQ(AlteredTableName(u"ALTERTABLE X"_s), QString());
}

} // namespace
