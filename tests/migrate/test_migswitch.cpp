// The statements that switch a target's foreign keys and triggers off and on,
// as text for every type, and the run's small rules: log folder names, time
// stamps, the overflow measure, the final text and the commit count.

#include <gtest/gtest.h>

#include "forward/ddltestmodel.h"
#include "migrate/migrun.h"
#include "migrate/migswitch.h"

namespace {

using namespace Qt::StringLiterals;

// Keeps the order of the steps, so a comparison with a list checks how many statements there are
// and their sequence as well as their wording.
QStringList Sqls(const QList<TkrMigSwitchStep> &steps)
{
    QStringList out;
    for (const TkrMigSwitchStep &s : steps)
        out << s.Sql;
    return out;
}

// dept <- emp <- task; other <- aside, of which only emp and task are ticked.
struct SwitchShop
{
    explicit SwitchShop(TkrDatabaseType type)
        : m(type)
    {
        dept = m.Table(u"DEPT"_s).Col(u"DEPT_ID"_s, u"INTEGER"_s).Key().Get();
        // The only table with a schema of its own, so each plan shows both a given schema and the
        // fallback that TASK gets. The first trigger has two lines, to show how the lines are
        // joined when it is created again.
        emp = m.Table(u"EMP"_s).Col(u"EMP_ID"_s, u"INTEGER"_s).Key().Schema(u"HR"_s)
                  .Trigger(u"TRG_EMP_A"_s, {u"CREATE TRIGGER TRG_EMP_A"_s, u"BEGIN END"_s})
                  .Trigger(u"TRG_EMP_B"_s, {u"CREATE TRIGGER TRG_EMP_B"_s})
                  .Get();
        task = m.Table(u"TASK"_s).Col(u"TASK_ID"_s, u"INTEGER"_s).Key().Get();
        other = m.Table(u"OTHER"_s).Col(u"ID"_s, u"INTEGER"_s).Key().Get();
        aside = m.Table(u"ASIDE"_s).Col(u"ID"_s, u"INTEGER"_s).Key().Get();
        m.Relate(dept, emp, rtNonIdentifying, u"FK_EMP_DEPT"_s);
        m.Relate(emp, task, rtNonIdentifying, u"FK_TASK_EMP"_s);
        // The child table ASIDE is not ticked, so this key must turn up in no plan.
        m.Relate(other, aside, rtNonIdentifying, u"FK_ASIDE_OTHER"_s);
        // Its child TASK is ticked, but the relation is shown as logical only. No expected list
        // holds FK_TASK_DEPT: such a relation has no constraint to switch.
        m.Relate(dept, task, rtNonIdentifying, u"FK_TASK_DEPT"_s)->SetShowType(stLogical);
    }
    // The ticked tables are the same for each type. SCOTT is the schema that Oracle and DB2 fall
    // back to for TASK; SQL Server and PostgreSQL use dbo and public instead. The triggers matter
    // to MySQL, whose plan is built from the catalogue.
    TkrMigSwitchPlan Plan(const QList<TkrMigCatalogueTrigger> &triggers = {})
    {
        return BuildMigSwitchPlan(m.Root(), m->DBOption.DBType, {emp, task}, u"SCOTT"_s, u"shopdb"_s, triggers);
    }
    ddlt::TestModel m;
    TkrEntityInstance *dept, *emp, *task, *other, *aside;
};

TEST(MigSwitch, SqlServerChecksTheRowsWhenItSwitchesKeysBackOn)
{
    SwitchShop s(dtSQLServer);
    const TkrMigSwitchPlan p = s.Plan();
    EXPECT_EQ(Sqls(p.DisableFK), (QStringList{u"ALTER TABLE HR.EMP NOCHECK CONSTRAINT FK_EMP_DEPT"_s,
                                              u"ALTER TABLE dbo.TASK NOCHECK CONSTRAINT FK_TASK_EMP"_s}));
    // The doubled word is meant: WITH CHECK has the server test the rows already there, and the
    // second CHECK switches the constraint on. Without the first part the key would be on but not
    // trusted, and rows that break it would go unnoticed.
    EXPECT_EQ(Sqls(p.EnableFK), (QStringList{u"ALTER TABLE HR.EMP WITH CHECK CHECK CONSTRAINT FK_EMP_DEPT"_s,
                                             u"ALTER TABLE dbo.TASK WITH CHECK CHECK CONSTRAINT FK_TASK_EMP"_s}));
    // One statement for each ticked table, without looking at the model's triggers: TASK has none
    // there and is still switched, which covers triggers that exist only in the target.
    EXPECT_EQ(Sqls(p.DisableTriggers),
              (QStringList{u"DISABLE TRIGGER ALL ON HR.EMP"_s, u"DISABLE TRIGGER ALL ON dbo.TASK"_s}));
    EXPECT_EQ(Sqls(p.EnableTriggers),
              (QStringList{u"ENABLE TRIGGER ALL ON HR.EMP"_s, u"ENABLE TRIGGER ALL ON dbo.TASK"_s}));
    EXPECT_FALSE(p.Drops);
    // The script begins with the keys, and each statement is followed by its separator as an entry
    // of its own: entry 0 is the ALTER, entry 1 is go. Oracle has / in that place.
    EXPECT_EQ(p.RestoreScript.mid(0, 2),
              (QStringList{u"ALTER TABLE HR.EMP WITH CHECK CHECK CONSTRAINT FK_EMP_DEPT"_s, u"go"_s}));
}

TEST(MigSwitch, OracleAndDb2SwitchWithoutDroppingKeys)
{
    SwitchShop o(dtOracle);
    const TkrMigSwitchPlan p = o.Plan();
    EXPECT_EQ(Sqls(p.DisableFK), (QStringList{u"ALTER TABLE HR.EMP DISABLE CONSTRAINT FK_EMP_DEPT"_s,
                                              u"ALTER TABLE SCOTT.TASK DISABLE CONSTRAINT FK_TASK_EMP"_s}));
    EXPECT_EQ(Sqls(p.EnableFK), (QStringList{u"ALTER TABLE HR.EMP ENABLE CONSTRAINT FK_EMP_DEPT"_s,
                                             u"ALTER TABLE SCOTT.TASK ENABLE CONSTRAINT FK_TASK_EMP"_s}));
    EXPECT_EQ(Sqls(p.DisableTriggers), (QStringList{u"ALTER TABLE HR.EMP DISABLE ALL TRIGGERS "_s,
                                                    u"ALTER TABLE SCOTT.TASK DISABLE ALL TRIGGERS "_s}));
    EXPECT_EQ(p.RestoreScript.at(1), u"/"_s);

    SwitchShop d(dtDB2);
    const TkrMigSwitchPlan q = d.Plan();
    EXPECT_EQ(Sqls(q.DisableFK),
              (QStringList{u"ALTER TABLE HR.EMP ALTER FOREIGN KEY FK_EMP_DEPT NOT ENFORCED"_s,
                           u"ALTER TABLE SCOTT.TASK ALTER FOREIGN KEY FK_TASK_EMP NOT ENFORCED"_s}));
    EXPECT_EQ(Sqls(q.EnableFK), (QStringList{u"ALTER TABLE HR.EMP ALTER FOREIGN KEY FK_EMP_DEPT ENFORCED"_s,
                                             u"ALTER TABLE SCOTT.TASK ALTER FOREIGN KEY FK_TASK_EMP ENFORCED"_s}));
    // DB2 triggers cannot be switched off: dropped, and their re-creation is in the script first.
    EXPECT_EQ(Sqls(q.DisableTriggers),
              (QStringList{u"DROP TRIGGER HR.TRG_EMP_A"_s, u"DROP TRIGGER HR.TRG_EMP_B"_s}));
    // The lines of a trigger are joined with CR LF into one statement. TASK has no trigger in the
    // model, so unlike the ALL forms above it adds no step.
    EXPECT_EQ(Sqls(q.EnableTriggers),
              (QStringList{u"CREATE TRIGGER TRG_EMP_A\r\nBEGIN END"_s, u"CREATE TRIGGER TRG_EMP_B"_s}));
    // Set because triggers are dropped, not because of the keys, which DB2 only marks as not
    // enforced. From here on the text in the plan is needed to get the triggers back.
    EXPECT_TRUE(q.Drops);
    EXPECT_TRUE(q.RestoreScript.contains(u"CREATE TRIGGER TRG_EMP_A\r\nBEGIN END"_s));
    EXPECT_EQ(q.DisableTriggers.at(0).Group, q.DisableTriggers.at(1).Group);
}

TEST(MigSwitch, PostgreSqlSwitchesEachTickedTableAndMySqlTheConnection)
{
    SwitchShop p(dtPostgreSQL);
    const TkrMigSwitchPlan a = p.Plan();
    // In PostgreSQL foreign keys are themselves enforced by internal triggers, and ALL includes
    // those. One statement for each table therefore switches keys and user triggers together,
    // which is why the separate trigger list below is empty.
    EXPECT_EQ(Sqls(a.DisableFK), (QStringList{u"ALTER TABLE HR.EMP DISABLE TRIGGER ALL"_s,
                                              u"ALTER TABLE public.TASK DISABLE TRIGGER ALL"_s}));
    EXPECT_EQ(Sqls(a.EnableFK), (QStringList{u"ALTER TABLE HR.EMP ENABLE TRIGGER ALL"_s,
                                             u"ALTER TABLE public.TASK ENABLE TRIGGER ALL"_s}));
    EXPECT_TRUE(a.DisableTriggers.isEmpty());
    EXPECT_FALSE(a.Drops);

    SwitchShop m(dtMySQL);
    // The rows give schema, table, trigger name and CREATE text. EMP matches by its own schema HR.
    // The model's TRG_EMP_A and TRG_EMP_B appear in neither list, so for MySQL only the
    // catalogue's triggers count.
    const TkrMigSwitchPlan b = m.Plan({{u"HR"_s, u"EMP"_s, u"trg_a"_s, u"CREATE TRIGGER trg_a BEFORE INSERT"_s},
                                       {u"shopdb"_s, u"OTHER"_s, u"trg_o"_s, u"CREATE TRIGGER trg_o"_s}});
    // The setting belongs to the session, so one statement serves all the tables, and it has to
    // run on the same connection that writes the rows.
    EXPECT_EQ(Sqls(b.DisableFK), QStringList{u"SET FOREIGN_KEY_CHECKS = 0"_s});
    EXPECT_EQ(Sqls(b.EnableFK), QStringList{u"SET FOREIGN_KEY_CHECKS = 1"_s});
    // Only the ticked table's trigger, created again from the catalogue's text.
    EXPECT_EQ(Sqls(b.DisableTriggers), QStringList{u"DROP TRIGGER HR.trg_a"_s});
    EXPECT_EQ(Sqls(b.EnableTriggers), QStringList{u"CREATE TRIGGER trg_a BEFORE INSERT"_s});
    EXPECT_TRUE(b.Drops);

    // Made again under the sql_mode it was made under; the run's comes back
    // even where the CREATE fails (that step is in no group).
    TkrMigCatalogueTrigger moded{u"HR"_s, u"EMP"_s, u"trg_m"_s, u"CREATE TRIGGER trg_m"_s, u"ANSI_QUOTES,'x'"_s, true};
    const TkrMigSwitchPlan c = m.Plan({moded});
    // The first statement saves the session's mode in a user variable and sets the trigger's mode
    // in one go. The mode goes into a quoted literal, so its own quotes are doubled: 'x' becomes
    // ''x''.
    EXPECT_EQ(Sqls(c.EnableTriggers),
              (QStringList{u"SET @kr_run_sql_mode = @@SESSION.sql_mode, SESSION sql_mode = 'ANSI_QUOTES,''x'''"_s,
                           u"CREATE TRIGGER trg_m"_s, u"SET SESSION sql_mode = @kr_run_sql_mode"_s}));
    EXPECT_EQ(c.EnableTriggers.at(0).Group, c.EnableTriggers.at(1).Group);
    EXPECT_EQ(c.EnableTriggers.at(2).Group, -1);
    EXPECT_EQ(c.EnableTriggers.at(2).Key, c.EnableTriggers.at(1).Key);
}

TEST(MigSwitch, FailureLinesNameTheTableOrNothing)
{
    TkrMigSwitchStep s{u"x"_s, u"外部キー有効化失敗"_s, u"HR"_s, u"EMP"_s};
    EXPECT_EQ(MigSwitchFailureLine(s, u"boom"_s), u"[外部キー有効化失敗：HR.EMP]boom"_s);
    // With schema and table both empty the full-width colon goes too, so no empty name is left in
    // the brackets.
    s.Schema.clear();
    s.Name.clear();
    EXPECT_EQ(MigSwitchFailureLine(s, u"boom"_s), u"[外部キー有効化失敗]boom"_s);
}

// Schema and table are joined with a dot, even when the schema is empty; then leading dots and
// characters a file name cannot hold become underscores. For an empty schema and ../../etc the
// joined text is .../../etc: three leading dots and a slash give four underscores, the inner dots
// stay, and the last slash gives one more.
TEST(MigRules, LogFolderNamesStayInsideTheLogFolder)
{
    const struct
    {
        QString schema, table, folder;
    } cases[] = {
        {u"public"_s, u"emp"_s, u"public.emp"_s},
        {u".."_s, u"x"_s, u"___x"_s},
        {u""_s, u"../../etc"_s, u"____.._etc"_s},
        {u"a/b"_s, u"c\\d:e*f?g\"h<i>j|k"_s, u"a_b.c_d_e_f_g_h_i_j_k"_s},
        {u"人事"_s, u"社員"_s, u"人事.社員"_s},
    };
    for (const auto &c : cases) {
        const QString name = MigLogFolderName(c.schema, c.table);
        EXPECT_EQ(name, c.folder) << c.table.toStdString();
        EXPECT_FALSE(name.startsWith(u'.'));
        EXPECT_FALSE(name.contains(u'/'));
    }
    // Each part is padded with zeros, the milliseconds to three digits (89 gives 089), so stamps
    // have the same length and sort as text in order of time.
    EXPECT_EQ(MigLogStamp(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89))), u"20260304050607089"_s);
}

TEST(MigRules, OverflowMeasuresTheTextByTheTargetsRule)
{
    const QString kanji = u"日本語"_s; // 3 characters, 6 Shift-JIS bytes, 9 UTF-8 bytes
    const struct
    {
        TkrDatabaseType to;
        QString type;
        bool sjis;
        // Length in the target's own unit: characters for the national types, PostgreSQL and
        // MySQL, bytes for the others. The sjis flag decides for Oracle's VARCHAR2, 6 or 9; SQL
        // Server and DB2 give 6 even with the flag off.
        int length;
    } cases[] = {
        {dtOracle, u"VARCHAR2"_s, true, 6},  {dtOracle, u"VARCHAR2"_s, false, 9}, {dtOracle, u"NVARCHAR2"_s, false, 3},
        {dtSQLServer, u"VARCHAR"_s, false, 6}, {dtSQLServer, u"NVARCHAR"_s, false, 3}, {dtDB2, u"CHAR"_s, false, 6},
        {dtPostgreSQL, u"varchar"_s, false, 3}, {dtMySQL, u"CHAR"_s, false, 3},
        // Not character types: never measured (a DATE of length 0 takes its text).
        {dtPostgreSQL, u"TEXT"_s, false, -1},   {dtMySQL, u"DATE"_s, false, -1}, {dtPostgreSQL, u"INTEGER"_s, false, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MigMeasure(c.to, c.type, kanji, c.sjis), c.length) << c.type.toStdString() << " " << int(c.to);
    // A character outside the basic plane is one character to PostgreSQL and MySQL.
    EXPECT_EQ(MigMeasure(dtPostgreSQL, u"VARCHAR"_s, u"𠮷"_s, false), 1);
}

TEST(MigRules, OnlyAWholeRunEndsWithThePlainSuccessText)
{
    TkrMigResult r;
    // Every ticked table counted as whole is the base each case starts from. In the last two cases
    // both tables stay whole, and a failed switch or a column passed over alone still rules out
    // the plain text.
    r.TablesTicked = r.TablesWhole = 2;
    EXPECT_EQ(MigFinalText(r), u"すべてのデータ移行が終了しました。"_s);
    const struct
    {
        const char *what;
        std::function<void(TkrMigResult &)> spoil;
        QString part;
    } cases[] = {
        {"refused", [](TkrMigResult &x) { x.TablesWhole = 1, x.TablesDone = 1, x.RowsRefused = 3; }, u"拒否 3 件"_s},
        {"stopped", [](TkrMigResult &x) { x.Stopped = true, x.TablesWhole = 1, x.TablesNotReached = 1; },
         u"未処理 1 テーブル"_s},
        {"lost", [](TkrMigResult &x) { x.Interrupted = true, x.TablesWhole = 1; }, u"完了 1 テーブル"_s},
        {"switch", [](TkrMigResult &x) { x.SwitchFailures << u"x"_s; }, u"切替失敗 1 件"_s},
        {"columns", [](TkrMigResult &x) { x.PassedOver << u"x"_s; }, u"移行しない列 1"_s},
    };
    for (const auto &c : cases) {
        // A fresh copy for each case, so that what one case spoils does not reach the next.
        TkrMigResult x = r;
        c.spoil(x);
        const QString text = MigFinalText(x);
        EXPECT_NE(text, u"すべてのデータ移行が終了しました。"_s) << c.what;
        EXPECT_TRUE(text.contains(c.part)) << c.what << ": " << text.toStdString();
    }
}

TEST(MigRules, ACommitCountBelowOneIsRefusedBeforeAnythingRuns)
{
    TkrMigJob job;
    job.CommitCount = 0;
    QStringList log;
    // The job has no more than its commit count set, so the refusal has to come before anything
    // else in it is used. The message is logged once and returned as the final text.
    const TkrMigResult r = RunMigration(job, {.Log = [&](const QString &l) { log << l; }});
    EXPECT_EQ(r.FinalText, u"コミット件数には1以上を入力してください。"_s);
    EXPECT_EQ(log, QStringList{r.FinalText});
    // A refusal is no success, though no table failed.
    EXPECT_FALSE(r.Clean());
    EXPECT_EQ(MigFinalText(r), r.FinalText);
    job.CommitCount = 1;
    EXPECT_TRUE(MigJobProblem(job).isEmpty());
}

TEST(MigRules, TheChecksBeforeARunRefuseInTheirOrder)
{
    ddlt::TestModel m(dtPostgreSQL);
    TkrEntityInstance *plain = m.Table(u"A"_s).Col(u"ID"_s, u"INTEGER"_s).Key().Get();
    TkrEntityInstance *bfile = m.Table(u"B"_s).Col(u"F"_s, u"BFILE"_s).Get();
    TkrEntityInstance *lower = m.Table(u"C"_s).Col(u"F"_s, u"bfile"_s).Get();
    // Builds a new input on each call, and one that passes: the BFILE table is there but not
    // ticked, and the other two are ticked by default. The table with lower-case bfile passes
    // although ticked, as the type is matched by case.
    auto ready = [&] {
        TkrMigCheckInput in;
        in.ModelType = in.ToType = dtPostgreSQL;
        in.FromConnected = in.ToConnected = true;
        in.Tables = {{plain, u"s"_s, u"a"_s}, {bfile, u"s"_s, u"b"_s, {}, false}, {lower, u"s"_s, u"c"_s}};
        return in;
    };
    const struct
    {
        const char *what;
        std::function<void(TkrMigCheckInput &)> change;
        QString message;
        TkrMigCheck::Focus focus;
        // Index into Tables counted from 0, or -1 where the message concerns no single table.
        int row;
    } cases[] = {
        {"ready", [](TkrMigCheckInput &) {}, QString(), TkrMigCheck::None, -1},
        // The type comes first, even before anything is connected.
        {"type", [](TkrMigCheckInput &in) { in.ToType = dtOracle, in.FromConnected = in.ToConnected = false; },
         u"モデルDBと異なる移行先DBが選択されています。"_s, TkrMigCheck::None, -1},
        {"source", [](TkrMigCheckInput &in) { in.FromConnected = in.ToConnected = false; },
         u"移行元DBに接続されていません。"_s, TkrMigCheck::None, -1},
        {"target", [](TkrMigCheckInput &in) { in.ToConnected = false; }, u"移行先DBに接続されていません。"_s,
         TkrMigCheck::None, -1},
        {"delete without keys off", [](TkrMigCheckInput &in) { in.DelData = true; },
         u"データを削除してから移行する場合、\r\n「移行先DBの外部キーを無視する」をチェックしてください。"_s,
         TkrMigCheck::DelFKBox, -1},
        {"no source table", [](TkrMigCheckInput &in) { in.Tables[2].SourceTable.clear(); },
         u"移行元テーブルが設定されていません。"_s, TkrMigCheck::TableRow, 2},
        {"ticked BFILE", [](TkrMigCheckInput &in) { in.Tables[1].Ticked = true; },
         u"移行元テーブルに使用できないデータ型【BFILE】が含まれています。"_s, TkrMigCheck::TableRow, 1},
        {"nothing ticked", [](TkrMigCheckInput &in) { in.Tables[0].Ticked = in.Tables[2].Ticked = false; },
         u"移行対象をひとつ以上選択してください。"_s, TkrMigCheck::None, -1},
        {"commit 0", [](TkrMigCheckInput &in) { in.CommitCount = 0; }, u"コミット件数には1以上を入力してください。"_s,
         TkrMigCheck::CommitBox, -1},
    };
    for (const auto &c : cases) {
        TkrMigCheckInput in = ready();
        c.change(in);
        const TkrMigCheck r = MigCheckSettings(in);
        EXPECT_EQ(r.Message, c.message) << c.what;
        // Focus and row are compared only where a message is expected, so the values in the ready
        // case are not tested.
        if (!c.message.isEmpty()) {
            EXPECT_EQ(r.FocusOn, c.focus) << c.what;
            EXPECT_EQ(r.Row, c.row) << c.what;
        }
    }
}

// The row's own schema wins, and the second argument stands in when there is none. Without a table
// no schema is kept at all, even where the row has one.
TEST(MigRules, ARowKeepsItsOwnSourceSchema)
{
    EXPECT_EQ(MigStoredSchema(u"hr"_s, u"public"_s, u"emp"_s), u"hr"_s);
    EXPECT_EQ(MigStoredSchema(QString(), u"public"_s, u"emp"_s), u"public"_s);
    EXPECT_EQ(MigStoredSchema(u"hr"_s, u"public"_s, QString()), QString());
}

} // namespace

namespace {

// Time values travel as text; a PostgreSQL value with a zone goes to a
// target without zones as the source session's local time, no offset; a
// MariaDB FLOAT goes as a double, whose text keeps every digit.
TEST(MigRules, SourceValuesAreSelectedAsTheTargetTakesThem)
{
    const struct
    {
        TkrDatabaseType from, to;
        const char *type;
        // A column taken as it is needs no alias. An expression gets AS with the column's name,
        // since otherwise the result column would be named by the server. AT TIME ZONE leaves a
        // timestamp without a zone but a time still with one, hence the extra ::time before the
        // text.
        QString select;
    } cases[] = {
        // One rule with the INSERT script: an instant into a column without a zone in UTC.
        {dtPostgreSQL, dtMySQL, "timestamp with time zone", u"(\"c\" AT TIME ZONE 'UTC')::text AS \"c\""_s},
        {dtPostgreSQL, dtOracle, "timestamp with time zone", u"(\"c\" AT TIME ZONE 'UTC')::text AS \"c\""_s},
        {dtPostgreSQL, dtMySQL, "time with time zone", u"(\"c\" AT TIME ZONE 'UTC')::time::text AS \"c\""_s},
        {dtPostgreSQL, dtMySQL, "timestamp without time zone", u"\"c\"::text AS \"c\""_s},
        {dtPostgreSQL, dtPostgreSQL, "timestamp with time zone", u"\"c\"::text AS \"c\""_s},
        {dtPostgreSQL, dtPostgreSQL, "time without time zone", u"\"c\"::text AS \"c\""_s},
        {dtMySQL, dtPostgreSQL, "datetime", u"CAST(\"c\" AS CHAR) AS \"c\""_s},
        {dtPostgreSQL, dtMySQL, "integer", u"\"c\""_s},
        {dtPostgreSQL, dtMySQL, "date", u"\"c\"::text AS \"c\""_s},
        {dtMySQL, dtMySQL, "date", u"CAST(\"c\" AS CHAR) AS \"c\""_s},
        {dtMySQL, dtPostgreSQL, "float", u"(\"c\" + 0e0) AS \"c\""_s},
        {dtMySQL, dtMySQL, "bit", u"(\"c\" + 0) AS \"c\""_s},
        {dtPostgreSQL, dtPostgreSQL, "bit varying", u"\"c\"::text AS \"c\""_s},
        {dtPostgreSQL, dtPostgreSQL, "inet", u"\"c\"::text AS \"c\""_s},
        {dtMySQL, dtMySQL, "double", u"\"c\""_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MigSourceSelect(c.from, c.to, u"\"c\""_s, QString::fromLatin1(c.type)), c.select) << c.type;
    // Into a MariaDB TIMESTAMP, an instant, in UTC too.
    EXPECT_EQ(MigSourceSelect(dtPostgreSQL, dtMySQL, u"\"c\""_s, u"timestamp with time zone"_s, u"TIMESTAMP"_s),
              u"(\"c\" AT TIME ZONE 'UTC')::text AS \"c\""_s);
}

} // namespace
