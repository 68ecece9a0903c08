// Migration runs between the live servers, each case in databases of its
// own: PostgreSQL to MariaDB and back with every common type checked value
// by value, columns paired by name whatever their order, the column
// settings, refused rows, Escape after the first batch and a target
// connection killed midway.

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "db/catalogtest.h"
#include "forward/ddltestmodel.h"
#include "migrate/migrun.h"

namespace {

using namespace Qt::StringLiterals;

struct Direction
{
    const char *name;
    const char *fromEnv, *fromDriver;
    TkrDatabaseType from;
    const char *toEnv, *toDriver;
    TkrDatabaseType to;
};

const Direction kDirections[] = {
    {"PostgreSQLToMariaDB", "KR_TEST_PG", "QPSQL", dtPostgreSQL, "KR_TEST_MYSQL", "QMYSQL", dtMySQL},
    {"MariaDBToPostgreSQL", "KR_TEST_MYSQL", "QMYSQL", dtMySQL, "KR_TEST_PG", "QPSQL", dtPostgreSQL},
    // Lines of COPY go from one server to the other as they are.
    {"PostgreSQLToPostgreSQL", "KR_TEST_PG", "QPSQL", dtPostgreSQL, "KR_TEST_PG", "QPSQL", dtPostgreSQL},
};

// A column type by server: PostgreSQL, MariaDB.
QString T(TkrDatabaseType type, const char *pg, const char *my)
{
    return QString::fromLatin1(type == dtPostgreSQL ? pg : my);
}

class LiveMig : public ::testing::TestWithParam<Direction>
{
protected:
    void SetUp() override
    {
        const Direction &d = GetParam();
        ASSERT_TRUE(fromDbs.Open(d.fromEnv, QString::fromLatin1(d.fromDriver)))
            << fromDbs.Failure().toStdString();
        ASSERT_TRUE(toDbs.Open(d.toEnv, QString::fromLatin1(d.toDriver))) << toDbs.Failure().toStdString();
        const QString mb4 = u" CHARACTER SET utf8mb4"_s;
        fromDb = fromDbs.Create("migf", d.from == dtMySQL ? mb4 : QString());
        toDb = toDbs.Create("migt", d.to == dtMySQL ? mb4 : QString());
        ASSERT_TRUE(from.connect(fromDbs.ParamsFor(fromDb))) << from.lastError().text.toStdString();
        ASSERT_TRUE(to.connect(toDbs.ParamsFor(toDb))) << to.lastError().text.toStdString();
        fromSchema = cattest::LiveSchema(d.from, fromDb);
        toSchema = cattest::LiveSchema(d.to, toDb);
        ASSERT_TRUE(logs.isValid());
    }
    TkrDatabaseType From() const { return GetParam().from; }
    TkrDatabaseType To() const { return GetParam().to; }
    void ExecOn(TkrQtSqlSession &s, TkrDatabaseType type, QString sql)
    {
        if (type == dtMySQL && sql.startsWith(u"CREATE TABLE"_s))
            sql += u" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"_s;
        ASSERT_TRUE(s.execute(sql)) << sql.toStdString() << "\n" << s.lastError().text.toStdString();
    }
    void Source(const QString &sql) { ExecOn(from, From(), sql); }
    void Target(const QString &sql) { ExecOn(to, To(), sql); }
    // The rows of a target query, each as its columns' texts joined by "|"; NULL as "<null>".
    QStringList Rows(const QString &sql) { return cattest::QueryRows(to, sql); }
    QString Text(const QString &column) const
    {
        return To() == dtPostgreSQL ? QString(column + u"::text"_s)
                                    : QString(u"CAST("_s + column + u" AS CHAR)"_s);
    }
    QString Hex(const QString &column) const
    {
        return To() == dtPostgreSQL ? QString(u"encode("_s + column + u", 'hex')"_s)
                                    : QString(u"LOWER(HEX("_s + column + u"))"_s);
    }
    TkrMigJob Job(const ddlt::TestModel &m, QList<TkrMigTable> tables)
    {
        TkrMigJob job;
        job.Model = &m.Root();
        job.FromType = From();
        job.ToType = To();
        job.From = &from;
        job.To = &to;
        job.UserTo = toDbs.db.user;
        job.DBNameTo = toDb;
        job.Tables = std::move(tables);
        job.LogRoot = logs.filePath(u"Logs"_s);
        return job;
    }
    TkrMigResult Run(const TkrMigJob &job, TkrMigHooks hooks = {})
    {
        memo.clear();
        hooks.Log = [this](const QString &l) { memo << l; };
        return RunMigration(job, hooks);
    }
    // The lines of the one file of that prefix in the table's log folder.
    QStringList LogFile(const QString &folder, const QString &prefix)
    {
        const QDir dir(QDir(logs.filePath(u"Logs"_s)).filePath(folder));
        const QStringList files = dir.entryList({prefix + u"*.txt"_s}, QDir::Files);
        EXPECT_EQ(files.size(), 1) << dir.path().toStdString() << " " << prefix.toStdString();
        if (files.size() != 1)
            return {};
        static const QRegularExpression stamp(u"^[a-zA-Z]+\\d{17}\\.txt$"_s);
        EXPECT_TRUE(stamp.match(files.first()).hasMatch()) << files.first().toStdString();
        QFile f(dir.filePath(files.first()));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
        QStringList lines = QString::fromUtf8(bytes).split(u"\r\n"_s);
        lines.removeLast();
        return lines;
    }
    std::string Memo() const { return memo.join(u'\n').toStdString(); }

    cattest::TestDatabases fromDbs, toDbs;
    QString fromDb, toDb, fromSchema, toSchema;
    TkrQtSqlSession from, to;
    QTemporaryDir logs;
    QStringList memo;
};

// The source and target of the staff tables, with every common type; the
// target's columns and the model's attributes stand in other orders than the
// source's.
struct Staff
{
    explicit Staff(TkrDatabaseType to)
        : m(to)
    {
        const bool pg = to == dtPostgreSQL;
        emp = m.Table(u"emp"_s)
                  .Col(u"note"_s, u"TEXT"_s)
                  .Col(u"name"_s, u"VARCHAR"_s, 20)
                  .Col(u"emp_id"_s, u"BIGINT"_s)
                  .Key()
                  .Col(u"salary"_s, pg ? u"NUMERIC"_s : u"DECIMAL"_s, 12, 2)
                  .Col(u"memo_only"_s, u"VARCHAR"_s, 10)
                  .ColumnShow(stLogical)
                  .Col(u"rate"_s, pg ? u"DOUBLE PRECISION"_s : u"DOUBLE"_s)
                  .Col(u"born"_s, u"DATE"_s)
                  .Col(u"starts"_s, u"TIME"_s)
                  .Col(u"updated"_s, pg ? u"TIMESTAMP"_s : u"DATETIME"_s)
                  .Col(u"photo"_s, pg ? u"BYTEA"_s : u"BLOB"_s)
                  .Col(u"small"_s, u"SMALLINT"_s)
                  .Col(u"DEPT_ID"_s, u"INTEGER"_s)
                  .Get();
        dept = m.Table(u"dept"_s)
                   .Col(u"name"_s, u"VARCHAR"_s, 40)
                   .NotNull()
                   .Col(u"dept_id"_s, u"INTEGER"_s)
                   .Key()
                   .Get();
        m.Relate(dept, emp, rtNonIdentifying, u"fk_emp_dept"_s);
    }
    ddlt::TestModel m;
    TkrEntityInstance *emp, *dept;
};

TEST_P(LiveMig, CopiesEveryCommonTypeValueByValueWithKeysAndTriggersOff)
{
    const TkrDatabaseType f = From(), t = To();
    Source(u"CREATE TABLE dept (dept_id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL)"_s);
    Source(u"CREATE TABLE emp (emp_id BIGINT PRIMARY KEY, dept_id INTEGER REFERENCES dept(dept_id), "
           "name VARCHAR(20), salary %1(12,2), rate %2, born DATE, starts TIME(3), updated %3(6), photo %4, "
           "note TEXT, small SMALLINT)"_s.arg(T(f, "NUMERIC", "DECIMAL"), T(f, "DOUBLE PRECISION", "DOUBLE"),
                                              T(f, "TIMESTAMP", "DATETIME"), T(f, "BYTEA", "BLOB")));
    Source(u"INSERT INTO dept VALUES (10, '営業部'), (20, 'R&D')"_s);
    const QString bytes = f == dtPostgreSQL ? u"'\\x00ff10'::bytea"_s : u"X'00FF10'"_s;
    Source(u"INSERT INTO emp VALUES (1, 10, '山田太郎', 12345.67, 0.1, '2024-02-29', '12:34:56.789', "
           "'2024-03-10 02:30:00.123456', %1, '備考：日本語', 7)"_s.arg(bytes));
    Source(
        u"INSERT INTO emp VALUES (9007199254740993, 20, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"_s);
    Source(
        u"INSERT INTO emp VALUES (3, 10, 'O''Brien, 改行\n入り', -0.01, 2.5, '1999-12-31', '00:00:00', "
        "'2000-01-01 00:00:00', %1, '', -32768)"_s.arg(f == dtPostgreSQL ? u"'\\x41'::bytea"_s : u"X'41'"_s));

    Target(u"CREATE TABLE dept (name VARCHAR(40) NOT NULL, dept_id INTEGER PRIMARY KEY)"_s);
    Target(u"CREATE TABLE emp (note TEXT, small SMALLINT, emp_id BIGINT PRIMARY KEY, name VARCHAR(20), "
           "DEPT_ID INTEGER, salary %1(12,2), rate %2, born DATE, starts TIME(3), updated %3(6), photo %4, "
           "CONSTRAINT fk_emp_dept FOREIGN KEY (DEPT_ID) REFERENCES dept(dept_id))"_s.arg(
               T(t, "NUMERIC", "DECIMAL"), T(t, "DOUBLE PRECISION", "DOUBLE"), T(t, "TIMESTAMP", "DATETIME"),
               T(t, "BYTEA", "BLOB")));
    // A trigger that would spoil every row if it ran during the load.
    if (t == dtPostgreSQL) {
        Target(
            u"CREATE FUNCTION spoil() RETURNS trigger AS $$ BEGIN NEW.note := 'spoilt'; RETURN NEW; END $$ "
            "LANGUAGE plpgsql"_s);
        Target(u"CREATE TRIGGER trg_spoil BEFORE INSERT ON emp FOR EACH ROW EXECUTE FUNCTION spoil()"_s);
    } else {
        Target(u"CREATE TRIGGER trg_spoil BEFORE INSERT ON emp FOR EACH ROW SET NEW.note = 'spoilt'"_s);
    }

    Staff s(t);
    // The child first: its rows arrive before their parents.
    TkrMigJob job = Job(s.m, {{s.emp, fromSchema, u"emp"_s}, {s.dept, fromSchema, u"dept"_s}});
    job.DelFK = true;
    job.DelData = true;
    job.CommitCount = 2;
    const TkrMigResult r = Run(job);
    EXPECT_TRUE(r.Clean()) << Memo();
    EXPECT_EQ(r.RowsWritten, 5);
    EXPECT_EQ(memo.at(memo.size() - 2), u"すべてのデータ移行が終了しました。"_s) << Memo();
    EXPECT_EQ(memo.last(), job.LogRoot + u"　に結果ログを出力しました。"_s);

    const QStringList rows =
        Rows(u"SELECT %1, %2, name, %3, %4, %5, %6, %7, %8, note, %9 FROM emp ORDER BY emp_id"_s.arg(
            Text(u"emp_id"_s), Text(u"DEPT_ID"_s), Text(u"salary"_s), Text(u"rate"_s), Text(u"born"_s),
            Text(u"starts"_s), Text(u"updated"_s), Hex(u"photo"_s), Text(u"small"_s)));
    EXPECT_EQ(
        rows,
        (QStringList{
            u"1|10|山田太郎|12345.67|0.1|2024-02-29|12:34:56.789|2024-03-10 02:30:00.123456|00ff10|備考：日本語|7"_s,
            u"3|10|O'Brien, 改行\n入り|-0.01|2.5|1999-12-31|00:00:00.000|2000-01-01 00:00:00.000000|41||-32768"_s
                .replace(u"00:00:00.000|"_s, t == dtPostgreSQL ? u"00:00:00|"_s : u"00:00:00.000|"_s)
                .replace(u"00:00:00.000000|"_s, t == dtPostgreSQL ? u"00:00:00|"_s : u"00:00:00.000000|"_s),
            u"9007199254740993|20|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>"_s,
        }));
    EXPECT_EQ(Rows(u"SELECT dept_id, name FROM dept ORDER BY dept_id"_s),
              (QStringList{u"10|営業部"_s, u"20|R&D"_s}));

    // Everything is on again: the trigger runs and the key is checked.
    if (t == dtPostgreSQL) {
        EXPECT_EQ(Rows(u"SELECT tgname, tgenabled::text FROM pg_trigger WHERE tgrelid = 'emp'::regclass "
                       "AND tgname = 'trg_spoil'"_s),
                  QStringList{u"trg_spoil|O"_s});
        EXPECT_EQ(Rows(u"SELECT count(*) FROM pg_trigger WHERE tgenabled <> 'O' AND tgrelid IN "
                       "('emp'::regclass, 'dept'::regclass)"_s),
                  QStringList{u"0"_s});
    } else {
        EXPECT_EQ(
            Rows(u"SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = '%1'"_s
                     .arg(toDb)),
            QStringList{u"trg_spoil"_s});
    }
    EXPECT_FALSE(to.execute(u"INSERT INTO emp (emp_id, DEPT_ID) VALUES (99, 999)"_s)) << "key not checked";
    Target(u"INSERT INTO emp (emp_id, DEPT_ID) VALUES (98, 10)"_s);
    EXPECT_EQ(Rows(u"SELECT note FROM emp WHERE emp_id = 98"_s), QStringList{u"spoilt"_s});

    // The logs: one folder per table, named after it.
    const QStringList log = LogFile(toSchema + u".emp"_s, u"log"_s);
    ASSERT_GE(log.size(), 5);
    EXPECT_EQ(log.at(0), u"データ移行開始"_s);
    EXPECT_TRUE(log.contains(u"外部キーの無効化開始"_s));
    EXPECT_TRUE(log.contains(u"移行先テーブルのデータを削除中・・・"_s));
    EXPECT_TRUE(log.contains(toSchema + u".emp への移行を開始・・・"_s));
    EXPECT_EQ(log.at(log.size() - 2), u"移行終了 3/3件の成功"_s);
    EXPECT_TRUE(LogFile(toSchema + u".dept"_s, u"log"_s).contains(u"移行終了 2/2件の成功"_s));
    // The statements that switch everything back on were written before anything was switched off.
    EXPECT_EQ(QDir(job.LogRoot).entryList({u"restore*.sql"_s}).size(), 1);
}

TEST_P(LiveMig, ColumnSettingsWriteWhatTheySayAndTheOverflowMeasuresTheValueWritten)
{
    Source(
        u"CREATE TABLE cust (id INTEGER PRIMARY KEY, name VARCHAR(30), code VARCHAR(30), secret VARCHAR(30), "
        "memo VARCHAR(30), extra VARCHAR(30), fresh VARCHAR(30))"_s);
    Source(u"INSERT INTO cust VALUES (1, '佐藤', 'c1', '秘密の値', 'long memo over five', 'x', 'ok'), "
           "(2, '鈴木', 'c2', 's2', NULL, 'y', 'much too long for it')"_s);
    Target(u"CREATE TABLE cust (extra VARCHAR(10) DEFAULT 'dflt', id INTEGER PRIMARY KEY, name VARCHAR(10), "
           "code VARCHAR(10), secret VARCHAR(8), memo VARCHAR(5), fresh VARCHAR(5))"_s);
    ddlt::TestModel m(To());
    TkrEntityInstance *e = m.Table(u"cust"_s)
                               .Col(u"ID"_s, u"INTEGER"_s)
                               .Key()
                               .Col(u"NAME"_s, u"VARCHAR"_s, 10)
                               .Col(u"code"_s, u"VARCHAR"_s, 10)
                               .Col(u"secret"_s, u"VARCHAR"_s, 8)
                               .Col(u"memo"_s, u"VARCHAR"_s, 5)
                               .Col(u"extra"_s, u"VARCHAR"_s, 10)
                               .Col(u"fresh"_s, u"VARCHAR"_s, 5)
                               .Get();
    auto set = [&](const QString &col, int kind, const QString &param = {}) {
        TkrAttribute *a = e->Attributes().FindPName(col, true);
        a->SetMigSetType(kind);
        a->SetMigSetParam(param);
    };
    set(u"code"_s, 2, u"固定値"_s);
    set(u"secret"_s, 3, u"*"_s);
    set(u"memo"_s, 1); // the source's long text is not written, so it does not overflow
    set(u"extra"_s, 4);
    TkrMigJob job = Job(m, {{e, fromSchema, u"cust"_s}});
    const TkrMigResult r = Run(job);
    EXPECT_EQ(Rows(u"SELECT id, name, code, secret, %1, extra, fresh FROM cust ORDER BY id"_s.arg(
                  To() == dtPostgreSQL ? u"COALESCE(memo, 'NULL')"_s : u"IFNULL(memo, 'NULL')"_s)),
              QStringList{u"1|佐藤|固定値|********|NULL|dflt|ok"_s})
        << Memo();
    // The second row's own value does not fit: refused, counted, named.
    EXPECT_EQ(r.RowsRefused, 1);
    EXPECT_FALSE(r.Clean());
    EXPECT_NE(memo.at(memo.size() - 2), u"すべてのデータ移行が終了しました。"_s);
    const QStringList recs = LogFile(toSchema + u".cust"_s, u"errRecs"_s);
    EXPECT_EQ(recs, QStringList{u"ERR1: 2,鈴木,c2,s2,,y,much too long for it"_s});
    EXPECT_TRUE(LogFile(toSchema + u".cust"_s, u"log"_s).contains(u"ERR1: 文字列オーバーフロー"_s));
}

TEST_P(LiveMig, UnmatchedColumnsAreNamedBeforeTheRun)
{
    Source(u"CREATE TABLE t (id INTEGER PRIMARY KEY, only_source VARCHAR(5))"_s);
    Target(u"CREATE TABLE t (id INTEGER PRIMARY KEY, only_model VARCHAR(5))"_s);
    ddlt::TestModel m(To());
    TkrEntityInstance *e =
        m.Table(u"t"_s).Col(u"id"_s, u"INTEGER"_s).Key().Col(u"only_model"_s, u"VARCHAR"_s, 5).Get();
    TkrMigJob job = Job(m, {{e, fromSchema, u"t"_s}});
    const QStringList problems = MigColumnProblems(job);
    EXPECT_EQ(problems.size(), 2) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(problems.join(u'\n').contains(u"only_model"_s));
    EXPECT_TRUE(problems.join(u'\n').contains(u"only_source"_s));
    Source(u"INSERT INTO t VALUES (1, 'a')"_s);
    const TkrMigResult r = Run(job);
    EXPECT_EQ(r.RowsWritten, 1);
    EXPECT_FALSE(r.Clean()) << "a column was passed over";
    EXPECT_TRUE(r.FinalText.contains(u"移行しない列 2"_s)) << r.FinalText.toStdString();
}

// Columns the target numbers itself: an identity that is always generated
// takes the source's numbers, a generated column takes none, and afterwards
// the sequences and counters stand past the rows, so the next ordinary
// insert gets a number of its own.
TEST_P(LiveMig, NumberedColumnsKeepTheirNumbersAndTheNextInsertGetsAFreshOne)
{
    const bool pg = To() == dtPostgreSQL;
    Source(u"CREATE TABLE n (id INTEGER PRIMARY KEY, label VARCHAR(10), twice INTEGER)"_s);
    Source(u"CREATE TABLE s (id INTEGER PRIMARY KEY, label VARCHAR(10))"_s);
    Source(u"INSERT INTO n VALUES (1, 'a', 2), (2, 'b', 2), (10, 'cc', 4)"_s);
    Source(u"INSERT INTO s VALUES (5, 'x'), (7, 'y')"_s);
    if (pg) {
        Target(u"CREATE TABLE n (id INTEGER GENERATED ALWAYS AS IDENTITY PRIMARY KEY, label VARCHAR(10), "
               u"twice INTEGER GENERATED ALWAYS AS (length(label) * 2) STORED)"_s);
        Target(u"CREATE TABLE s (id SERIAL PRIMARY KEY, label VARCHAR(10))"_s);
    } else {
        Target(u"CREATE TABLE n (id INTEGER AUTO_INCREMENT PRIMARY KEY, label VARCHAR(10), "
               u"twice INTEGER AS (CHAR_LENGTH(label) * 2) PERSISTENT)"_s);
        Target(u"CREATE SEQUENCE sq"_s);
        Target(u"CREATE TABLE s (id INTEGER NOT NULL DEFAULT nextval(sq) PRIMARY KEY, label VARCHAR(10))"_s);
    }
    // The model as a reverse reads it: the generated column as an ordinary one.
    ddlt::TestModel m(To());
    TkrEntityInstance *n = m.Table(u"n"_s)
                               .Col(u"id"_s, u"INTEGER"_s)
                               .Key()
                               .Col(u"label"_s, u"VARCHAR"_s, 10)
                               .Col(u"twice"_s, u"INTEGER"_s)
                               .Get();
    TkrEntityInstance *s =
        m.Table(u"s"_s).Col(u"id"_s, u"INTEGER"_s).Key().Col(u"label"_s, u"VARCHAR"_s, 10).Get();
    const TkrMigResult r = Run(Job(m, {{n, fromSchema, u"n"_s}, {s, fromSchema, u"s"_s}}));
    EXPECT_TRUE(r.Clean()) << Memo();
    EXPECT_TRUE(memo.contains(u"列 twice は移行先で値が作られるため、書きません。"_s)) << Memo();
    EXPECT_EQ(Rows(u"SELECT id, label, twice FROM n ORDER BY id"_s),
              (QStringList{u"1|a|2"_s, u"2|b|2"_s, u"10|cc|4"_s}));
    ASSERT_TRUE(to.execute(u"INSERT INTO n (label) VALUES ('next')"_s)) << to.lastError().text.toStdString();
    ASSERT_TRUE(to.execute(u"INSERT INTO s (label) VALUES ('next')"_s)) << to.lastError().text.toStdString();
    EXPECT_EQ(Rows(u"SELECT id FROM n WHERE label = 'next'"_s), QStringList{u"11"_s});
    EXPECT_EQ(Rows(u"SELECT id FROM s WHERE label = 'next'"_s), QStringList{u"8"_s});
}

// A model of another database than the target's: where the user let the
// connected database stand for it, the rows go there and the model's own is
// left alone.
TEST_P(LiveMig, TheConnectedDatabaseStandsForTheModelsWhereTheUserSaidSo)
{
    if (To() != dtMySQL)
        GTEST_SKIP() << "a PostgreSQL table's schema is in the connected database";
    const QString modelDb = toDbs.Create("migya", u" CHARACTER SET utf8mb4"_s);
    Source(u"CREATE TABLE t (id INTEGER PRIMARY KEY, label VARCHAR(10))"_s);
    Source(u"INSERT INTO t VALUES (1, 'a'), (2, 'b')"_s);
    Target(u"CREATE TABLE t (id INTEGER PRIMARY KEY, label VARCHAR(10))"_s);
    Target(u"CREATE TABLE `%1`.t (id INTEGER PRIMARY KEY, label VARCHAR(10))"_s.arg(modelDb));
    ddlt::TestModel m(To());
    TkrEntityInstance *t =
        m.Table(u"t"_s).Col(u"id"_s, u"INTEGER"_s).Key().Col(u"label"_s, u"VARCHAR"_s, 10).Get();
    t->SetSchema(modelDb);
    TkrMigJob job = Job(m, {{t, fromSchema, u"t"_s}});
    job.DelFK = true;
    job.StandInFor = modelDb;
    const TkrMigResult r = Run(job);
    EXPECT_TRUE(r.Clean()) << Memo();
    EXPECT_EQ(Rows(u"SELECT id, label FROM t ORDER BY id"_s), (QStringList{u"1|a"_s, u"2|b"_s}));
    EXPECT_EQ(Rows(u"SELECT COUNT(*) FROM `%1`.t"_s.arg(modelDb)), QStringList{u"0"_s});
}

// A MariaDB trigger the run drops and makes again keeps the sql_mode it was
// made under, which its body runs with; the run's session keeps its own.
TEST_P(LiveMig, ATriggerMadeAgainKeepsItsOwnSqlMode)
{
    if (To() != dtMySQL)
        GTEST_SKIP() << "PostgreSQL triggers are switched off, not made again";
    Source(u"CREATE TABLE tm (id INTEGER PRIMARY KEY, note VARCHAR(20))"_s);
    Source(u"INSERT INTO tm VALUES (1, 'a')"_s);
    Target(u"CREATE TABLE tm (id INTEGER PRIMARY KEY, note VARCHAR(20))"_s);
    Target(u"SET @kr_before = @@SESSION.sql_mode"_s);
    Target(u"SET SESSION sql_mode = 'PIPES_AS_CONCAT,ANSI_QUOTES'"_s);
    Target(u"CREATE TRIGGER tm_note BEFORE INSERT ON tm FOR EACH ROW SET NEW.note = 'x' || NEW.note"_s);
    Target(u"SET SESSION sql_mode = @kr_before"_s);
    const QStringList before = Rows(u"SELECT @@SESSION.sql_mode"_s);
    ddlt::TestModel m(To());
    TkrEntityInstance *e = m.Table(u"tm"_s).Col(u"id"_s, u"INTEGER"_s).Key().Col(u"note"_s, u"VARCHAR"_s, 20).Get();
    TkrMigJob job = Job(m, {{e, fromSchema, u"tm"_s}});
    job.DelFK = true;
    const TkrMigResult r = Run(job);
    EXPECT_TRUE(r.Clean()) << Memo();
    EXPECT_EQ(Rows(u"SELECT id, note FROM tm"_s), QStringList{u"1|a"_s}) << Memo();
    EXPECT_EQ(Rows(u"SELECT SQL_MODE FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() AND "
                   u"TRIGGER_NAME = 'tm_note'"_s),
              QStringList{u"PIPES_AS_CONCAT,ANSI_QUOTES"_s});
    EXPECT_EQ(Rows(u"SELECT @@SESSION.sql_mode"_s), before);
    // The body runs as it was written: || joins the texts.
    Target(u"INSERT INTO tm VALUES (2, 'b')"_s);
    EXPECT_EQ(Rows(u"SELECT note FROM tm WHERE id = 2"_s), QStringList{u"xb"_s});
}

// Without the switch, a MariaDB target's BEFORE INSERT trigger runs on every
// row: the run names it before the rows go and never ends plain.
TEST_P(LiveMig, ABeforeInsertTriggerOfTheTargetIsNamedWhenItStaysOn)
{
    if (To() != dtMySQL)
        GTEST_SKIP() << "PostgreSQL triggers are switched off with the keys";
    Source(u"CREATE TABLE tb (id INTEGER PRIMARY KEY, note VARCHAR(20))"_s);
    Source(u"INSERT INTO tb VALUES (1, 'a')"_s);
    Target(u"CREATE TABLE tb (id INTEGER PRIMARY KEY, note VARCHAR(20))"_s);
    Target(u"CREATE TRIGGER tb_note BEFORE INSERT ON tb FOR EACH ROW SET NEW.note = 'set'"_s);
    ddlt::TestModel m(To());
    TkrEntityInstance *e = m.Table(u"tb"_s).Col(u"id"_s, u"INTEGER"_s).Key().Col(u"note"_s, u"VARCHAR"_s, 20).Get();
    const TkrMigResult r = Run(Job(m, {{e, fromSchema, u"tb"_s}}));
    EXPECT_FALSE(r.Clean()) << Memo();
    EXPECT_NE(r.FinalText, u"すべてのデータ移行が終了しました。"_s);
    EXPECT_TRUE(memo.join(u'\n').contains(u"BEFORE INSERT トリガー (tb_note)"_s)) << Memo();
    // No row is missing: the table is whole, and the final line says what may have happened to its values.
    EXPECT_EQ(r.TablesWhole, 1) << r.FinalText.toStdString();
    EXPECT_EQ(r.TablesDone, 0) << r.FinalText.toStdString();
    EXPECT_TRUE(r.FinalText.contains(u"BEFORE INSERT トリガーが値を書き換えた可能性のあるテーブル 1"_s))
        << r.FinalText.toStdString();
}

// jsonb keeps the last of two members of one name: the row goes as jsonb
// takes it, and the run says so.
TEST_P(LiveMig, JsonWithADuplicateKeyIntoJsonbIsNoted)
{
    if (To() != dtPostgreSQL)
        GTEST_SKIP() << "a jsonb target";
    Source(u"CREATE TABLE js (id INTEGER PRIMARY KEY, doc %1)"_s.arg(From() == dtPostgreSQL ? u"JSON"_s
                                                                                           : u"LONGTEXT"_s));
    Source(u"INSERT INTO js VALUES (1, '{\"a\": 1, \"b\": {\"a\": 0}, \"a\": 2}'), (2, '{\"a\": [1, {\"a\": 1}]}')"_s);
    Target(u"CREATE TABLE js (id INTEGER PRIMARY KEY, doc JSONB)"_s);
    ddlt::TestModel m(To());
    TkrEntityInstance *e = m.Table(u"js"_s).Col(u"id"_s, u"INTEGER"_s).Key().Col(u"doc"_s, u"JSONB"_s).Get();
    const TkrMigResult r = Run(Job(m, {{e, fromSchema, u"js"_s}}));
    EXPECT_FALSE(r.Clean()) << Memo();
    EXPECT_EQ(r.Warnings, 1) << Memo();
    EXPECT_EQ(r.RowsWritten, 2) << Memo();
    EXPECT_TRUE(memo.join(u'\n').contains(u"キー \"a\" のメンバーが複数あります"_s)) << Memo();
    EXPECT_EQ(Rows(u"SELECT doc::text FROM js ORDER BY id"_s),
              (QStringList{u"{\"a\": 2, \"b\": {\"a\": 0}}"_s, u"{\"a\": [1, {\"a\": 1}]}"_s}));
}

TEST_P(LiveMig, ARefusedRowIsLoggedAndTheRestArrive)
{
    Source(u"CREATE TABLE v (id INTEGER PRIMARY KEY, qty INTEGER)"_s);
    Source(u"INSERT INTO v VALUES (1, 1), (2, 2), (3, 500), (4, 4), (5, 5), (6, 600), (7, 7)"_s);
    Target(u"CREATE TABLE v (id INTEGER PRIMARY KEY, qty INTEGER CHECK (qty < 100))"_s);
    ddlt::TestModel m(To());
    TkrEntityInstance *e = m.Table(u"v"_s).Col(u"id"_s, u"INTEGER"_s).Key().Col(u"qty"_s, u"INTEGER"_s).Get();
    for (int commit : {1, 3, 1000}) {
        Target(u"DELETE FROM v"_s);
        TkrMigJob job = Job(m, {{e, fromSchema, u"v"_s}});
        job.CommitCount = commit;
        const TkrMigResult r = Run(job);
        EXPECT_EQ(Rows(u"SELECT id FROM v ORDER BY id"_s),
                  (QStringList{u"1"_s, u"2"_s, u"4"_s, u"5"_s, u"7"_s}))
            << "commit " << commit << "\n"
            << Memo();
        EXPECT_EQ(r.RowsRefused, 2);
        EXPECT_EQ(r.RowsWritten, 5);
        EXPECT_TRUE(memo.contains(u"移行終了 5/7件の成功"_s)) << Memo();
        EXPECT_FALSE(r.Clean());
    }
    const QDir dir(QDir(logs.filePath(u"Logs"_s)).filePath(toSchema + u".v"_s));
    const QStringList recs = dir.entryList({u"errRecs*.txt"_s});
    ASSERT_EQ(recs.size(), 3);
    QFile f(dir.filePath(recs.first()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).section(u"\r\n"_s, 0, 0).section(u' ', 0, 0), u"ERR1:"_s);
}

// A PostgreSQL view the server writes through takes no COPY: its rows go in
// by INSERT, and a refused one is still named alone.
TEST_P(LiveMig, AViewTargetTakesItsRowsByInsert)
{
    if (To() != dtPostgreSQL)
        GTEST_SKIP() << "a PostgreSQL target";
    Source(u"CREATE TABLE w (id INTEGER PRIMARY KEY, qty INTEGER)"_s);
    Source(u"INSERT INTO w VALUES (1, 1), (2, 2), (3, 500), (4, 4), (5, 5)"_s);
    Target(u"CREATE TABLE w_base (id INTEGER PRIMARY KEY, qty INTEGER CHECK (qty < 100))"_s);
    Target(u"CREATE VIEW w AS SELECT id, qty FROM w_base"_s);
    ddlt::TestModel m(To());
    TkrEntityInstance *e = m.Table(u"w"_s).Col(u"id"_s, u"INTEGER"_s).Key().Col(u"qty"_s, u"INTEGER"_s).Get();
    for (int commit : {2, 1000}) {
        Target(u"DELETE FROM w_base"_s);
        TkrMigJob job = Job(m, {{e, fromSchema, u"w"_s}});
        job.CommitCount = commit;
        const TkrMigResult r = Run(job);
        EXPECT_EQ(Rows(u"SELECT id FROM w_base ORDER BY id"_s), (QStringList{u"1"_s, u"2"_s, u"4"_s, u"5"_s}))
            << "commit " << commit << "\n"
            << Memo();
        EXPECT_EQ(r.RowsRefused, 1);
        EXPECT_EQ(r.RowsWritten, 4);
        EXPECT_TRUE(memo.contains(u"移行終了 4/5件の成功"_s)) << Memo();
    }
}

// A text that starts with U+FEFF arrives with it, also from a binary-collated column.
TEST_P(LiveMig, ATextStartingWithAByteOrderMarkArrivesWhole)
{
    const QString bin = From() == dtMySQL ? u" COLLATE utf8mb4_bin"_s : QString();
    Source(u"CREATE TABLE bom (id INTEGER PRIMARY KEY, t VARCHAR(10), u VARCHAR(10)%1)"_s.arg(bin));
    Source(From() == dtPostgreSQL ? u"INSERT INTO bom VALUES (1, U&'\\FEFFx', U&'\\FEFFy')"_s
                                  : u"INSERT INTO bom VALUES (1, X'EFBBBF78', X'EFBBBF79')"_s);
    Target(u"CREATE TABLE bom (id INTEGER PRIMARY KEY, t VARCHAR(10), u VARCHAR(10))"_s);
    ddlt::TestModel m(To());
    TkrEntityInstance *e = m.Table(u"bom"_s)
                               .Col(u"id"_s, u"INTEGER"_s)
                               .Key()
                               .Col(u"t"_s, u"VARCHAR"_s, 10)
                               .Col(u"u"_s, u"VARCHAR"_s, 10)
                               .Get();
    const TkrMigResult r = Run(Job(m, {{e, fromSchema, u"bom"_s}}));
    EXPECT_TRUE(r.Clean()) << Memo();
    EXPECT_EQ(Rows(To() == dtPostgreSQL ? u"SELECT encode(convert_to(t || u, 'UTF8'), 'hex') FROM bom"_s
                                        : u"SELECT LOWER(HEX(CONCAT(t, u))) FROM bom"_s),
              QStringList{u"efbbbf78efbbbf79"_s});
}

// Into MariaDB the rows of a batch go by LOAD DATA where the server writes
// them as the INSERT would: each table goes once into a plain target and once
// into one whose trigger keeps it to INSERT, and both come out the same,
// whether the batch went whole, went by INSERT for a value LOAD DATA reads
// otherwise (a number for a YEAR or an ENUM), or went again by INSERT for the
// server's note on a rounded value or a duplicate key.
TEST_P(LiveMig, IntoMariaDbLoadedRowsAreThoseTheInsertWrites)
{
    if (To() != dtMySQL || From() != dtPostgreSQL)
        GTEST_SKIP() << "PostgreSQL into MariaDB";
    struct Case
    {
        const char *name, *source, *rows, *target, *existing;
        QList<std::tuple<QString, QString, int, int>> cols; // name, model type, length, scale
        bool loads;                                         // the batch stays a LOAD DATA
        int refused, warnings;
    };
    const QList<Case> cases = {
        {"whole",
         "id INTEGER PRIMARY KEY, bits BIT(8), b BYTEA, t TEXT, f DOUBLE PRECISION, dn NUMERIC(10,3), "
         "ts TIMESTAMP, flag BOOLEAN, big BIGINT",
         "(1, B'00000101', '\\x00ff5c0a09'::bytea, E'a\\tb\\nc\\\\d\\fe\\x0bf\\rg', 1.5, 12.345, "
         "'2020-01-02 03:04:05.123456', true, 9223372036854775807), "
         "(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
         "(3, B'11111111', ''::bytea, '', -2.5e-300, -0.001, '1999-12-31 23:59:59', false, -9223372036854775808), "
         "(4, B'00000000', '\\x5c4e'::bytea, E'\\\\N', 1e300, 0, '2000-01-01', true, 0)",
         "id INT PRIMARY KEY, bits BIT(8), b BLOB, t VARCHAR(50), f DOUBLE, dn DECIMAL(10,3), ts DATETIME(6), "
         "flag TINYINT, big BIGINT",
         nullptr,
         {{u"id"_s, u"INT"_s, 0, 0},
          {u"bits"_s, u"BIT"_s, 8, 0},
          {u"b"_s, u"BLOB"_s, 0, 0},
          {u"t"_s, u"VARCHAR"_s, 50, 0},
          {u"f"_s, u"DOUBLE"_s, 0, 0},
          {u"dn"_s, u"DECIMAL"_s, 10, 3},
          {u"ts"_s, u"DATETIME"_s, 6, 0},
          {u"flag"_s, u"TINYINT"_s, 0, 0},
          {u"big"_s, u"BIGINT"_s, 0, 0}},
         true,
         0,
         0},
        // A year of two digits would be read as 2069: refused. A number into
        // an ENUM goes as its text, the member of that name (not the member
        // it would number); 3 names none: refused.
        {"numbers as names", "id INTEGER PRIMARY KEY, y INTEGER, en INTEGER",
         "(1, 0, 2), (2, 1999, 1), (3, 69, 1), (4, 2000, 3)", "id INT PRIMARY KEY, y YEAR, en ENUM('1','a','2')",
         nullptr,
         {{u"id"_s, u"INT"_s, 0, 0}, {u"y"_s, u"YEAR"_s, 0, 0}, {u"en"_s, u"ENUM"_s, 0, 0}},
         false,
         2,
         0},
        // Values the column would round are refused, not kept with a note.
        {"rounded", "id INTEGER PRIMARY KEY, dn NUMERIC(10,3)", "(1, 1.25), (2, 2.5), (3, 3.75)",
         "id INT PRIMARY KEY, dn DECIMAL(10,1)", nullptr,
         {{u"id"_s, u"INT"_s, 0, 0}, {u"dn"_s, u"DECIMAL"_s, 10, 1}},
         false,
         2,
         0},
        {"duplicate", "id INTEGER PRIMARY KEY, v VARCHAR(5)", "(1, 'a'), (2, 'b'), (3, 'c')",
         "id INT PRIMARY KEY, v VARCHAR(5)", "(2, 'old')",
         {{u"id"_s, u"INT"_s, 0, 0}, {u"v"_s, u"VARCHAR"_s, 5, 0}},
         false,
         1,
         0},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString src = u"s%1"_s.arg(++n);
        Source(u"CREATE TABLE %1 (%2)"_s.arg(src, QLatin1StringView(c.source)));
        Source(u"INSERT INTO %1 VALUES %2"_s.arg(src, QLatin1StringView(c.rows)));
        QStringList checks;
        QList<TkrMigResult> results;
        QList<qint64> loads;
        // _c as _a, in a session whose sql_mode reads no backslash escapes.
        for (const QString &suffix : {u"_a"_s, u"_b"_s, u"_c"_s}) {
            const QString name = src + suffix;
            Target(u"CREATE TABLE %1 (%2)"_s.arg(name, QLatin1StringView(c.target)));
            if (suffix == u"_b"_s)
                Target(u"CREATE TRIGGER %1_t BEFORE INSERT ON %1 FOR EACH ROW SET NEW.id = NEW.id"_s.arg(name));
            if (c.existing)
                Target(u"INSERT INTO %1 VALUES %2"_s.arg(name, QLatin1StringView(c.existing)));
            ddlt::TestModel m(To());
            auto b = m.Table(name);
            for (const auto &[col, type, length, scale] : c.cols)
                b.Col(col, type, length, scale);
            TkrEntityInstance *e = b.Get();
            auto loaded = [&] {
                const QStringList r = Rows(u"SHOW SESSION STATUS LIKE 'Com_load'"_s);
                return r.value(0).section(u'|', 1).toLongLong();
            };
            const qint64 before = loaded();
            TkrMigJob job = Job(m, {{e, fromSchema, src}});
            job.CommitCount = 1000;
            if (suffix == u"_c"_s)
                Target(u"SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"_s);
            results << Run(job);
            if (suffix == u"_c"_s)
                Target(u"SET SESSION sql_mode = REPLACE(@@sql_mode, 'NO_BACKSLASH_ESCAPES', '')"_s);
            loads << loaded() - before;
            checks << Rows(u"CHECKSUM TABLE "_s + name).value(0).section(u'|', 1);
            EXPECT_EQ(results.last().RowsRefused, c.refused) << Memo();
            // The trigger of _b, which the run does not switch off, is named as one that may set values.
            EXPECT_EQ(results.last().Warnings, c.warnings + (suffix == u"_b"_s ? 1 : 0)) << Memo();
        }
        EXPECT_EQ(checks.at(0), checks.at(1));
        EXPECT_EQ(checks.at(0), checks.at(2));
        EXPECT_EQ(loads.at(0), loads.at(2));
        EXPECT_EQ(results.at(0).RowsWritten, results.at(2).RowsWritten);
        // The probe and the batch went by LOAD DATA into the plain table only.
        if (c.loads)
            EXPECT_EQ(loads.at(0), 2);
        else
            EXPECT_GE(loads.at(0), 1);
        EXPECT_EQ(loads.at(1), 0);
        EXPECT_EQ(results.at(0).RowsWritten, results.at(1).RowsWritten);
    }
    // What the values are, beyond both ways agreeing.
    EXPECT_EQ(Rows(u"SELECT id, HEX(bits), HEX(b), HEX(t), f, dn, ts, flag, big FROM s1_a ORDER BY id"_s)
                  .join(u'\n')
                  .toStdString(),
              (QStringList{u"1|5|00FF5C0A09|6109620A635C640C650B660D67|1.5|12.345|2020-01-02T03:04:05.123|1|"
                           u"9223372036854775807"_s,
                           u"2|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>"_s,
                           u"3|FF|||-2.5e-300|-0.001|1999-12-31T23:59:59.000|0|-9223372036854775808"_s,
                           u"4|0|5C4E|5C4E|1e+300|0|2000-01-01T00:00:00.000|1|0"_s})
                  .join(u'\n')
                  .toStdString());
    // The number 2 arrives as the member '2', not as the second member 'a'.
    EXPECT_EQ(Rows(u"SELECT id, y, en FROM s2_a ORDER BY id"_s).join(u' ').toStdString(), "1|0|2 2|1999|1");
    EXPECT_EQ(Rows(u"SELECT id, dn FROM s3_a ORDER BY id"_s).join(u' ').toStdString(), "2|2.5");
}

// Values the target column would hold otherwise (rounded, cut to a date,
// to fewer digits of a second, to single precision) refuse their row, each
// named, and the rest arrive exact; by LOAD DATA and by INSERT alike.
TEST_P(LiveMig, AValueTheTargetWouldChangeRefusesItsRow)
{
    const bool pg = From() == dtPostgreSQL;
    Source(u"CREATE TABLE price (id INTEGER PRIMARY KEY, a NUMERIC(10,2), b NUMERIC(10,3), c %1, d %1, "
           u"e DOUBLE PRECISION, s VARCHAR(10))"_s.arg(pg ? u"TIMESTAMP(3)"_s : u"DATETIME(3)"_s));
    Source(u"INSERT INTO price VALUES "
           u"(1, 7.00, 1.200, '2020-01-02 00:00:00', '2020-01-01 10:00:00', 0.5, 'ok'), "
           u"(2, 150.50, 1.200, '2020-01-02 00:00:00', '2020-01-01 10:00:00', 0.5, 'ok'), "
           u"(3, 7.00, 1.250, '2020-01-02 00:00:00', '2020-01-01 10:00:00', 0.5, 'ok'), "
           u"(4, 7.00, 1.200, '2020-01-02 10:00:00', '2020-01-01 10:00:00', 0.5, 'ok'), "
           u"(5, 7.00, 1.200, '2020-01-02 00:00:00', '2020-01-01 10:00:00.500', 0.5, 'ok'), "
           u"(6, 7.00, 1.200, '2020-01-02 00:00:00', '2020-01-01 10:00:00', 0.1234567890123, 'ok'), "
           u"(7, -3.00, -0.100, '2020-01-03 00:00:00', '2020-01-01 10:00:01.000', -2.25, 'abcdefghij')"_s);
    const bool my = To() == dtMySQL;
    for (const QString &suffix : {u"_load"_s, u"_insert"_s}) {
        SCOPED_TRACE(suffix.toStdString());
        const QString name = u"price"_s + suffix;
        Target(u"CREATE TABLE %1 (id INTEGER PRIMARY KEY, a INTEGER, b NUMERIC(10,1), c DATE, d %2, e %3, "
               u"s VARCHAR(5))"_s.arg(name, my ? u"DATETIME"_s : u"TIMESTAMP(0)"_s, my ? u"FLOAT"_s : u"REAL"_s));
        // A trigger keeps the rows from LOAD DATA: they go by INSERT.
        if (my && suffix == u"_insert"_s)
            Target(u"CREATE TRIGGER %1_t BEFORE INSERT ON %1 FOR EACH ROW SET NEW.id = NEW.id"_s.arg(name));
        ddlt::TestModel m(To());
        TkrEntityInstance *e = m.Table(name)
                                   .Col(u"id"_s, u"INTEGER"_s)
                                   .Key()
                                   .Col(u"a"_s, u"INTEGER"_s)
                                   .Col(u"b"_s, my ? u"DECIMAL"_s : u"NUMERIC"_s, 10, 1)
                                   .Col(u"c"_s, u"DATE"_s)
                                   .Col(u"d"_s, my ? u"DATETIME"_s : u"TIMESTAMP"_s)
                                   .Col(u"e"_s, my ? u"FLOAT"_s : u"REAL"_s)
                                   .Col(u"s"_s, u"VARCHAR"_s, 5)
                                   .Get();
        const TkrMigResult r = Run(Job(m, {{e, fromSchema, u"price"_s}}));
        const QString log = LogFile(MigLogFolderName(toSchema, name), u"log"_s).join(u'\n');
        EXPECT_FALSE(r.Clean());
        EXPECT_EQ(r.RowsRefused, 6) << log.toStdString();
        EXPECT_EQ(r.RowsWritten, 1) << log.toStdString();
        // The trigger that keeps the rows from LOAD DATA is named as one that may set their values anew.
        const bool trigger = my && suffix == u"_insert"_s;
        EXPECT_EQ(r.Warnings, trigger ? 1 : 0) << Memo();
        EXPECT_EQ(memo.join(u'\n').contains(name + u"_t"_s), trigger) << Memo();
        EXPECT_NE(r.FinalText, u"すべてのデータ移行が終了しました。"_s);
        for (const QString &named : {u"150.5"_s, u"1.25"_s, u"2020-01-02 10:00:00"_s, u"10:00:00.5"_s,
                                     u"0.1234567890123"_s, u"文字列オーバーフロー"_s})
            EXPECT_TRUE(log.contains(named)) << named.toStdString() << "\n" << log.toStdString();
        EXPECT_EQ(Rows(u"SELECT id, a, %1, %2, %3, e FROM %4 ORDER BY id"_s.arg(Text(u"b"_s), Text(u"c"_s),
                                                                          Text(u"d"_s), name)),
                  QStringList{u"1|7|1.2|2020-01-02|2020-01-01 10:00:00|0.5"_s});
    }
}

// Into ENUM and SET columns only a member's own text goes: the server takes
// a number, or a text naming no member that reads as one, for an index (a
// SET's bits), and stores a member in another case, with a trailing blank or
// out of order as the member. Each such row is refused and named, by LOAD
// DATA and by INSERT alike; members with quotes and backslashes arrive.
TEST_P(LiveMig, IntoAnEnumOrSetOnlyAMembersOwnTextGoes)
{
    if (To() != dtMySQL)
        GTEST_SKIP() << "a MariaDB target";
    Source(u"CREATE TABLE em (id INTEGER PRIMARY KEY, n INTEGER, t VARCHAR(10), st VARCHAR(10), q VARCHAR(10))"_s);
    Source(u"INSERT INTO em VALUES "
           u"(1, 2, 'a', 'a,b', 'it''s'), "  // all members: arrive as sent
           u"(2, 4, 'a', 'a', NULL), "        // 4 is no member: taken for the fourth
           u"(3, 1, 'b', 'a', NULL), "        // b would arrive as B
           u"(4, 1, '3', 'a', NULL), "        // '3' is a member of the ENUM
           u"(5, 1, 'a', '3', NULL), "        // as a SET's text, 3 is bits 1 and 2
           u"(6, 1, 'a', 'b,a', NULL), "      // a SET is stored in its members' order
           u"(7, 1, 'a ', 'a', NULL), "       // a trailing blank is dropped
           u"(8, 0, 'a', 'a', NULL), "        // 0 is the error member ''
           u"(9, 3, '1', '', ''), "           // the empty SET, the empty member
           u"(10, 1, 'a', 'a,a', NULL), "
           u"(11, 1, 'a', 'a', 'it'), "
           u"(12, 1, 'a', 'a', 'x\\y')"_s);
    for (const QString &suffix : {u"_load"_s, u"_insert"_s}) {
        SCOPED_TRACE(suffix.toStdString());
        const QString name = u"em"_s + suffix;
        Target(u"CREATE TABLE %1 (id INT PRIMARY KEY, n ENUM('1','2','3','a','B'), t ENUM('1','2','3','a','B'), "
               u"st SET('1','2','a','b'), q ENUM('it''s','x\\\\y',''))"_s.arg(name));
        if (suffix == u"_insert"_s)
            Target(u"CREATE TRIGGER %1_t BEFORE INSERT ON %1 FOR EACH ROW SET NEW.id = NEW.id"_s.arg(name));
        ddlt::TestModel m(To());
        TkrEntityInstance *e = m.Table(name)
                                   .Col(u"id"_s, u"INT"_s)
                                   .Key()
                                   .Col(u"n"_s, u"ENUM"_s)
                                   .Col(u"t"_s, u"ENUM"_s)
                                   .Col(u"st"_s, u"SET"_s)
                                   .Col(u"q"_s, u"ENUM"_s)
                                   .Get();
        const TkrMigResult r = Run(Job(m, {{e, fromSchema, u"em"_s}}));
        const QString log = LogFile(MigLogFolderName(toSchema, name), u"log"_s).join(u'\n');
        EXPECT_EQ(r.RowsRefused, 8) << log.toStdString();
        EXPECT_EQ(r.RowsWritten, 4) << log.toStdString();
        EXPECT_FALSE(r.Clean());
        EXPECT_NE(r.FinalText, u"すべてのデータ移行が終了しました。"_s);
        for (const QString &named : {u"値 4 は移行先の列 n"_s, u"値 b は移行先の列 t"_s, u"値 3 は移行先の列 st"_s,
                                     u"値 b,a は移行先の列 st"_s, u"値 a  は移行先の列 t"_s, u"値 0 は移行先の列 n"_s,
                                     u"値 a,a は移行先の列 st"_s, u"値 it は移行先の列 q"_s})
            EXPECT_TRUE(log.contains(named)) << named.toStdString() << "\n" << log.toStdString();
        EXPECT_EQ(Rows(u"SELECT id, n, t, st, q FROM %1 ORDER BY id"_s.arg(name)),
                  (QStringList{u"1|2|a|a,b|it's"_s, u"4|1|3|a|<null>"_s, u"9|3|1||"_s, u"12|1|a|a|x\\y"_s}));
    }
}

// What the checks before the server cannot know (the live column is
// narrower than the model says): a row the server takes with a note only
// is refused with the note, the others of its batch kept.
TEST_P(LiveMig, IntoMariaDbARowTheServerNotesIsRefusedWithTheNote)
{
    if (To() != dtMySQL)
        GTEST_SKIP() << "a MariaDB target";
    Source(u"CREATE TABLE nt (id INTEGER PRIMARY KEY, s VARCHAR(10))"_s);
    Source(u"INSERT INTO nt VALUES (1, 'ab'), (2, 'ab   '), (3, 'cd'), (4, NULL)"_s);
    for (const QString &suffix : {u"_load"_s, u"_insert"_s}) {
        SCOPED_TRACE(suffix.toStdString());
        const QString name = u"nt"_s + suffix;
        Target(u"CREATE TABLE %1 (id INT PRIMARY KEY, s VARCHAR(2))"_s.arg(name));
        if (suffix == u"_insert"_s)
            Target(u"CREATE TRIGGER %1_t BEFORE INSERT ON %1 FOR EACH ROW SET NEW.id = NEW.id"_s.arg(name));
        ddlt::TestModel m(To());
        TkrEntityInstance *e =
            m.Table(name).Col(u"id"_s, u"INT"_s).Key().Col(u"s"_s, u"VARCHAR"_s, 10).Get();
        const TkrMigResult r = Run(Job(m, {{e, fromSchema, u"nt"_s}}));
        EXPECT_FALSE(r.Clean());
        EXPECT_EQ(r.RowsRefused, 1) << Memo();
        EXPECT_EQ(r.RowsWritten, 3) << Memo();
        const QString log = LogFile(MigLogFolderName(toSchema, name), u"log"_s).join(u'\n');
        EXPECT_TRUE(log.contains(u"1265"_s)) << log.toStdString();
        EXPECT_EQ(Rows(u"SELECT id, s FROM %1 ORDER BY id"_s.arg(name)),
                  (QStringList{u"1|ab"_s, u"3|cd"_s, u"4|<null>"_s}));
    }
}

// Names in capitals, with a space or a backtick: the LOAD DATA finds the
// table's columns and quotes them, and the rows arrive by it.
TEST_P(LiveMig, IntoMariaDbOddNamesStillLoad)
{
    if (To() != dtMySQL || From() != dtPostgreSQL)
        GTEST_SKIP() << "PostgreSQL into MariaDB";
    Source(u"CREATE TABLE \"Odd Name\" (\"Id\" INTEGER PRIMARY KEY, \"Va`l\" VARCHAR(10), \"BLOB\" BYTEA)"_s);
    Source(u"INSERT INTO \"Odd Name\" VALUES (1, 'a', '\\x00ff'), (2, NULL, NULL)"_s);
    Target(u"CREATE TABLE `Odd Name` (`Id` INT PRIMARY KEY, `Va``l` VARCHAR(10), `BLOB` BLOB)"_s);
    ddlt::TestModel m(To());
    TkrEntityInstance *e = m.Table(u"Odd Name"_s)
                               .Col(u"Id"_s, u"INT"_s)
                               .Key()
                               .Col(u"Va`l"_s, u"VARCHAR"_s, 10)
                               .Col(u"BLOB"_s, u"BLOB"_s)
                               .Get();
    const qint64 before = Rows(u"SHOW SESSION STATUS LIKE 'Com_load'"_s).value(0).section(u'|', 1).toLongLong();
    const TkrMigResult r = Run(Job(m, {{e, fromSchema, u"Odd Name"_s}}));
    EXPECT_TRUE(r.Clean()) << Memo();
    EXPECT_EQ(Rows(u"SHOW SESSION STATUS LIKE 'Com_load'"_s).value(0).section(u'|', 1).toLongLong() - before, 2);
    EXPECT_EQ(Rows(u"SELECT `Id`, `Va``l`, HEX(`BLOB`) FROM `Odd Name` ORDER BY 1"_s).join(u' ').toStdString(),
              "1|a|00FF 2|<null>|<null>");
}

// A source that keeps the first row of a batch waiting longer than the
// target's net_read_timeout: the LOAD DATA waiting for it is not given up,
// and the session's setting is what it was afterwards.
TEST_P(LiveMig, IntoMariaDbASlowSourceDoesNotBreakTheLoad)
{
    if (To() != dtMySQL || From() != dtPostgreSQL)
        GTEST_SKIP() << "PostgreSQL into MariaDB";
    // Rows enough before the wait that the server sends them first.
    Source(u"CREATE VIEW slow AS SELECT g AS id, repeat('x', 1000) AS pad FROM generate_series(1, 100) g "
           u"WHERE pg_sleep(CASE WHEN g = 50 THEN 3 ELSE 0 END) IS NOT NULL"_s);
    Target(u"CREATE TABLE slow (id INT PRIMARY KEY, pad TEXT)"_s);
    Target(u"SET SESSION net_read_timeout = 1"_s);
    ddlt::TestModel m(To());
    TkrEntityInstance *e =
        m.Table(u"slow"_s).Col(u"id"_s, u"INTEGER"_s).Key().Col(u"pad"_s, u"TEXT"_s).Get();
    const TkrMigResult r = Run(Job(m, {{e, fromSchema, u"slow"_s}}));
    EXPECT_TRUE(r.Clean()) << Memo();
    EXPECT_EQ(Rows(u"SELECT COUNT(*) FROM slow"_s), QStringList{u"100"_s});
    EXPECT_EQ(Rows(u"SELECT @@SESSION.net_read_timeout"_s), QStringList{u"1"_s});
}

// A server that takes no LOAD DATA LOCAL gets the rows by INSERT.
TEST_P(LiveMig, IntoMariaDbWithoutLocalLoadTheRowsGoByInsert)
{
    if (To() != dtMySQL)
        GTEST_SKIP() << "a MariaDB target";
    Source(u"CREATE TABLE nl (id INTEGER PRIMARY KEY, v VARCHAR(5))"_s);
    Source(u"INSERT INTO nl VALUES (1, 'a'), (2, 'b\\'), (3, NULL)"_s);
    Target(u"CREATE TABLE nl (id INT PRIMARY KEY, v VARCHAR(5))"_s);
    Target(u"SET GLOBAL local_infile = 0"_s);
    ddlt::TestModel m(To());
    TkrEntityInstance *e =
        m.Table(u"nl"_s).Col(u"id"_s, u"INTEGER"_s).Key().Col(u"v"_s, u"VARCHAR"_s, 5).Get();
    const TkrMigResult r = Run(Job(m, {{e, fromSchema, u"nl"_s}}));
    Target(u"SET GLOBAL local_infile = 1"_s);
    EXPECT_TRUE(r.Clean()) << Memo();
    EXPECT_EQ(Rows(u"SELECT id, v FROM nl ORDER BY id"_s),
              (QStringList{u"1|a"_s, u"2|b\\"_s, u"3|<null>"_s}));
}

TEST_P(LiveMig, EscapeAfterTheFirstBatchKeepsWhatWasReadAndSaysSo)
{
    Source(u"CREATE TABLE a (id INTEGER PRIMARY KEY)"_s);
    Source(u"CREATE TABLE b (id INTEGER PRIMARY KEY)"_s);
    Source(u"INSERT INTO a VALUES (1), (2), (3), (4), (5)"_s);
    Source(u"INSERT INTO b VALUES (1)"_s);
    Target(u"CREATE TABLE a (id INTEGER PRIMARY KEY)"_s);
    Target(u"CREATE TABLE b (id INTEGER PRIMARY KEY)"_s);
    ddlt::TestModel m(To());
    TkrEntityInstance *a = m.Table(u"a"_s).Col(u"id"_s, u"INTEGER"_s).Key().Get();
    TkrEntityInstance *b = m.Table(u"b"_s).Col(u"id"_s, u"INTEGER"_s).Key().Get();
    TkrMigJob job = Job(m, {{a, fromSchema, u"a"_s}, {b, fromSchema, u"b"_s}});
    job.CommitCount = 2;
    job.DelFK = true;
    int rows = 0;
    // Escape is seen before the fourth row: three rows were read, two committed in the first batch.
    const TkrMigResult r = Run(job, {.Stop = [&] { return ++rows > 3; }});
    EXPECT_TRUE(r.Stopped);
    EXPECT_EQ(r.TablesDone, 1); // a, cut short
    EXPECT_EQ(r.TablesNotReached, 1);
    EXPECT_TRUE(r.FinalText.contains(u"行の欠けたテーブル 1"_s)) << r.FinalText.toStdString();
    EXPECT_EQ(Rows(u"SELECT id FROM a ORDER BY id"_s), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    EXPECT_TRUE(Rows(u"SELECT id FROM b"_s).isEmpty());
    EXPECT_TRUE(memo.contains(u"処理が中断されました。"_s));
    EXPECT_TRUE(memo.contains(u"移行終了 3/5件の成功"_s)) << Memo();
    EXPECT_TRUE(memo.contains(u"外部キーの有効化開始"_s));
    EXPECT_TRUE(r.FinalText.contains(u"未処理 1 テーブル"_s)) << r.FinalText.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, LiveMig, ::testing::ValuesIn(kDirections),
                         [](const auto &info) { return std::string(info.param.name); });

// A PostgreSQL target whose connection is killed in the middle of a table.
TEST(LiveMigKill, AKilledTargetConnectionStopsTheRunAndSwitchesBackOn)
{
    cattest::TestDatabases pg;
    ASSERT_TRUE(pg.Open("KR_TEST_PG", u"QPSQL"_s)) << pg.Failure().toStdString();
    const QString fromDb = pg.Create("kill_f"), toDb = pg.Create("kill_t");
    TkrQtSqlSession from, to, again;
    ASSERT_TRUE(from.connect(pg.ParamsFor(fromDb)));
    ASSERT_TRUE(to.connect(pg.ParamsFor(toDb)));
    ASSERT_TRUE(from.execute(u"CREATE TABLE a (id INTEGER PRIMARY KEY)"_s));
    ASSERT_TRUE(from.execute(u"INSERT INTO a SELECT generate_series(1, 10)"_s));
    ASSERT_TRUE(from.execute(u"CREATE TABLE b (id INTEGER PRIMARY KEY)"_s));
    ASSERT_TRUE(to.execute(u"CREATE TABLE a (id INTEGER PRIMARY KEY)"_s));
    ASSERT_TRUE(to.execute(u"CREATE TABLE b (id INTEGER PRIMARY KEY)"_s));
    auto pid = to.open(u"SELECT pg_backend_pid()"_s);
    ASSERT_TRUE(pid && pid->next());
    const QString backend = pid->value(0).toString();
    pid.reset();

    ddlt::TestModel m(dtPostgreSQL);
    TkrEntityInstance *a = m.Table(u"a"_s).Col(u"id"_s, u"INTEGER"_s).Key().Get();
    TkrEntityInstance *b = m.Table(u"b"_s).Col(u"id"_s, u"INTEGER"_s).Key().Get();
    QTemporaryDir logs;
    TkrMigJob job;
    job.Model = &m.Root();
    job.FromType = job.ToType = dtPostgreSQL;
    job.From = &from;
    job.To = &to;
    job.Tables = {{a, u"public"_s, u"a"_s}, {b, u"public"_s, u"b"_s}};
    job.CommitCount = 3;
    job.DelFK = true;
    job.LogRoot = logs.filePath(u"Logs"_s);
    QStringList memo;
    TkrMigHooks hooks;
    hooks.Log = [&](const QString &l) { memo << l; };
    hooks.BeforeCommit = [&](int, qint64 read) {
        if (read == 6)
            ASSERT_TRUE(pg.admin.execute(u"SELECT pg_terminate_backend("_s + backend + u")"_s));
    };
    hooks.Reconnect = [&]() -> TkrDbSession * {
        return again.connect(pg.ParamsFor(toDb)) ? &again : nullptr;
    };
    const TkrMigResult r = RunMigration(job, hooks);
    const std::string text = memo.join(u'\n').toStdString();
    EXPECT_TRUE(r.Interrupted) << text;
    EXPECT_EQ(r.RowsWritten, 3) << text;
    EXPECT_EQ(r.TablesDone, 1) << text;
    EXPECT_EQ(r.TablesNotReached, 1);
    EXPECT_TRUE(memo.contains(u"処理が中断されました。"_s)) << text;
    EXPECT_TRUE(memo.contains(u"移行終了 3/10件の成功"_s)) << text;
    EXPECT_NE(r.FinalText, u"すべてのデータ移行が終了しました。"_s);
    EXPECT_TRUE(r.SwitchFailures.isEmpty()) << text;
    // The new connection switched the tables' triggers on again; only the first three rows stay.
    auto q = again.open(u"SELECT count(*) FROM pg_trigger WHERE tgenabled <> 'O' AND tgrelid IN "
                        "('a'::regclass, 'b'::regclass)"_s);
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(q->value(0).toInt(), 0);
    q = again.open(u"SELECT count(*) FROM a"_s);
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(q->value(0).toInt(), 3);
}

} // namespace

// Between two PostgreSQL databases, where names that differ only in letter
// case are two columns and two tables.
class LiveMigSame : public LiveMig
{
};

TEST_P(LiveMigSame, ColumnsAndTablesDifferingInCaseKeepTheirOwnValues)
{
    for (const QString &sql :
         {u"CREATE TABLE t16 (\"ID\" INTEGER PRIMARY KEY, \"X 1\" INTEGER, \"id\" INTEGER)"_s,
          u"CREATE TABLE t (a INTEGER)"_s, u"CREATE TABLE \"T\" (a INTEGER)"_s}) {
        Source(sql);
        Target(sql);
    }
    Source(u"INSERT INTO t16 SELECT g, g * 10, -g FROM generate_series(1, 5) g"_s);
    Source(u"INSERT INTO t VALUES (1), (2)"_s);
    Source(u"INSERT INTO \"T\" VALUES (3)"_s);
    ddlt::TestModel m(To());
    m->KeepQuotedName(u"ID"_s);
    m->KeepQuotedName(u"T"_s);
    TkrEntityInstance *e = m.Table(u"t16"_s)
                               .Col(u"ID"_s, u"INTEGER"_s)
                               .Key()
                               .Col(u"X 1"_s, u"INTEGER"_s)
                               .Col(u"id"_s, u"INTEGER"_s)
                               .Get();
    TkrEntityInstance *lower = m.Table(u"t"_s).Col(u"a"_s, u"INTEGER"_s).Get();
    TkrEntityInstance *upper = m.Table(u"T"_s).Col(u"a"_s, u"INTEGER"_s).Get();
    // The tables as the window pairs them with the source's list.
    const QStringList sources =
        MigPairTables(m.Root(), {u"t16"_s, u"t"_s, u"T"_s}, {u"T"_s, u"t"_s, u"t16"_s}, From());
    ASSERT_EQ(sources, (QStringList{u"t16"_s, u"t"_s, u"T"_s}));
    TkrMigJob job = Job(
        m, {{e, fromSchema, sources[0]}, {lower, fromSchema, sources[1]}, {upper, fromSchema, sources[2]}});
    EXPECT_TRUE(MigColumnProblems(job).isEmpty()) << MigColumnProblems(job).join(u'\n').toStdString();
    const TkrMigResult r = Run(job);
    EXPECT_TRUE(r.Clean()) << Memo();
    EXPECT_EQ(Rows(u"SELECT \"ID\", \"X 1\", \"id\" FROM t16 ORDER BY 1"_s),
              (QStringList{u"1|10|-1"_s, u"2|20|-2"_s, u"3|30|-3"_s, u"4|40|-4"_s, u"5|50|-5"_s}));
    EXPECT_EQ(Rows(u"SELECT a FROM t ORDER BY 1"_s), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(Rows(u"SELECT a FROM \"T\""_s), QStringList{u"3"_s});
}

const Direction kSameServer[] = {
    {"PostgreSQLToPostgreSQL", "KR_TEST_PG", "QPSQL", dtPostgreSQL, "KR_TEST_PG", "QPSQL", dtPostgreSQL},
};
INSTANTIATE_TEST_SUITE_P(Servers, LiveMigSame, ::testing::ValuesIn(kSameServer),
                         [](const ::testing::TestParamInfo<Direction> &i) {
                             return std::string(i.param.name);
                         });

namespace {

// Both connections on one database: the source table is the target table.
class LiveMigSelf : public ::testing::TestWithParam<Direction>
{
};

TEST_P(LiveMigSelf, ATableThatIsItsOwnSourceIsRefusedBeforeAnythingIsDeleted)
{
    const Direction &d = GetParam();
    cattest::TestDatabases dbs;
    ASSERT_TRUE(dbs.Open(d.fromEnv, QString::fromLatin1(d.fromDriver))) << dbs.Failure().toStdString();
    const QString db = dbs.Create("migself", d.from == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
    TkrQtSqlSession from, to, other;
    ASSERT_TRUE(from.connect(dbs.ParamsFor(db))) << from.lastError().text.toStdString();
    // The target reaches the same server by another host name.
    TkrDbConnectParams toParams = dbs.ParamsFor(db);
    if (d.from == dtPostgreSQL && toParams.host == u"127.0.0.1"_s)
        toParams.host = u"localhost"_s;
    ASSERT_TRUE(to.connect(toParams)) << to.lastError().text.toStdString();
    const QString schema = cattest::LiveSchema(d.from, db);
    const QString engine = d.from == dtMySQL ? u" ENGINE=InnoDB"_s : QString();
    for (const QString &sql : QStringList{u"CREATE TABLE price (id INTEGER PRIMARY KEY, amount NUMERIC(10,2))"_s + engine,
                                          u"CREATE TABLE copy_of (id INTEGER PRIMARY KEY, amount NUMERIC(10,2))"_s + engine,
                                          u"INSERT INTO price VALUES (1, 150.50), (2, 9.99), (3, 0.01)"_s})
        ASSERT_TRUE(from.execute(sql)) << sql.toStdString() << "\n" << from.lastError().text.toStdString();
    ddlt::TestModel m(d.to);
    TkrEntityInstance *price =
        m.Table(u"price"_s).Col(u"id"_s, u"INTEGER"_s).Key().Col(u"amount"_s, u"NUMERIC"_s, 10, 2).Get();
    TkrEntityInstance *copy =
        m.Table(u"copy_of"_s).Col(u"id"_s, u"INTEGER"_s).Key().Col(u"amount"_s, u"NUMERIC"_s, 10, 2).Get();
    QTemporaryDir logs;
    TkrMigJob job;
    job.Model = &m.Root();
    job.FromType = d.from;
    job.ToType = d.to;
    job.From = &from;
    job.To = &to;
    job.UserTo = dbs.db.user;
    job.DBNameTo = db;
    job.DelData = true;
    job.DelFK = true;
    job.LogRoot = logs.filePath(u"Logs"_s);
    // The copy is a table of its own; the price table reads itself.
    job.Tables = {{copy, schema, u"price"_s}, {price, schema, u"price"_s}};
    QStringList memo;
    const TkrMigResult r = RunMigration(job, {.Log = [&](const QString &l) { memo << l; }});
    EXPECT_FALSE(r.Clean());
    EXPECT_TRUE(r.Refusal.contains(schema + u".price"_s)) << r.Refusal.toStdString();
    EXPECT_FALSE(r.Refusal.contains(u"copy_of"_s)) << r.Refusal.toStdString();
    EXPECT_EQ(r.FinalText, r.Refusal);
    EXPECT_FALSE(memo.join(u'\n').contains(u"削除中"_s)) << memo.join(u'\n').toStdString();
    EXPECT_EQ(cattest::QueryRows(from, u"SELECT id, amount FROM price ORDER BY id"_s),
              (QStringList{u"1|150.5"_s, u"2|9.99"_s, u"3|0.01"_s}));
    EXPECT_EQ(cattest::QueryRows(from, u"SELECT COUNT(*) FROM copy_of"_s), QStringList{u"0"_s});

    // Another database of the same server is not the same table.
    const QString db2 = dbs.Create("migself2", d.from == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
    ASSERT_TRUE(other.connect(dbs.ParamsFor(db2))) << other.lastError().text.toStdString();
    ASSERT_TRUE(other.execute(u"CREATE TABLE price (id INTEGER PRIMARY KEY, amount NUMERIC(10,2))"_s + engine));
    job.To = &other;
    job.DBNameTo = db2;
    job.Tables = {{price, schema, u"price"_s}};
    const TkrMigResult r2 = RunMigration(job, {.Log = [&](const QString &l) { memo << l; }});
    EXPECT_TRUE(r2.Clean()) << memo.join(u'\n').toStdString();
    EXPECT_EQ(cattest::QueryRows(other, u"SELECT id, amount FROM price ORDER BY id"_s),
              (QStringList{u"1|150.5"_s, u"2|9.99"_s, u"3|0.01"_s}));
}

const Direction kSelf[] = {
    {"PostgreSQL", "KR_TEST_PG", "QPSQL", dtPostgreSQL, "KR_TEST_PG", "QPSQL", dtPostgreSQL},
    {"MariaDB", "KR_TEST_MYSQL", "QMYSQL", dtMySQL, "KR_TEST_MYSQL", "QMYSQL", dtMySQL},
};
INSTANTIATE_TEST_SUITE_P(Servers, LiveMigSelf, ::testing::ValuesIn(kSelf),
                         [](const ::testing::TestParamInfo<Direction> &i) { return std::string(i.param.name); });

} // namespace
