// The MySQL round trip on the throw-away MariaDB server: a rich schema read
// into a model, its DDL run on an empty database without an error, and the
// two databases compared from information_schema. Every difference is one
// that the read's log names.

#include <gtest/gtest.h>

#include <QSet>

#include "catalogtest.h"
#include "generatedroundtrip.h"
#include "common/sqltext.h"
#include "db/dmysql.h"
#include "db/schemareader.h"
#include "forward/forwardscript.h"

using namespace Qt::StringLiterals;
using namespace cattest;

namespace {

// One line per catalogue fact, led by the object it belongs to ("COLUMN t.c"),
// the database's own name taken out of texts.
QStringList CatalogueLines(TkrDbSession &s, const QString &schema)
{
    struct Question
    {
        QString kind;
        int keyColumns; // the leading columns that name the object
        QString sql;
    };
    const QList<Question> questions = {
        {u"TABLE"_s, 1,
         u"select TABLE_NAME, TABLE_TYPE, ENGINE, TABLE_COLLATION, TABLE_COMMENT, CREATE_OPTIONS "
         u"from information_schema.TABLES "
         u"where TABLE_SCHEMA = ?"_s},
        {u"COLUMN"_s, 2,
         u"select TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT, EXTRA, "
         u"CHARACTER_SET_NAME, COLLATION_NAME, GENERATION_EXPRESSION, COLUMN_COMMENT "
         u"from information_schema.COLUMNS where TABLE_SCHEMA = ?"_s},
        {u"CONSTRAINT"_s, 2,
         u"select TABLE_NAME, CONSTRAINT_NAME, CONSTRAINT_TYPE from information_schema.TABLE_CONSTRAINTS "
         u"where TABLE_SCHEMA = ?"_s},
        {u"KEYCOLUMN"_s, 2,
         u"select TABLE_NAME, CONSTRAINT_NAME, ORDINAL_POSITION, COLUMN_NAME, REFERENCED_TABLE_NAME, "
         u"REFERENCED_COLUMN_NAME from information_schema.KEY_COLUMN_USAGE where TABLE_SCHEMA = ?"_s},
        {u"FK"_s, 2,
         u"select TABLE_NAME, CONSTRAINT_NAME, REFERENCED_TABLE_NAME, UNIQUE_CONSTRAINT_NAME, UPDATE_RULE, "
         u"DELETE_RULE from information_schema.REFERENTIAL_CONSTRAINTS where CONSTRAINT_SCHEMA = ?"_s},
        {u"INDEX"_s, 2,
         u"select TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX, NON_UNIQUE, COLUMN_NAME, SUB_PART, INDEX_TYPE, "
         u"COLLATION from information_schema.STATISTICS where TABLE_SCHEMA = ?"_s},
        // A column's check and a table's check of the same name and text are one rule.
        {u"CHECK"_s, 2,
         u"select TABLE_NAME, CONSTRAINT_NAME, CHECK_CLAUSE from information_schema.CHECK_CONSTRAINTS "
         u"where CONSTRAINT_SCHEMA = ?"_s},
        {u"VIEW"_s, 1,
         u"select TABLE_NAME, VIEW_DEFINITION, CHECK_OPTION, IS_UPDATABLE, SECURITY_TYPE from information_schema.VIEWS "
         u"where TABLE_SCHEMA = ?"_s},
        {u"ROUTINE"_s, 2,
         u"select ROUTINE_TYPE, ROUTINE_NAME, DTD_IDENTIFIER, ROUTINE_DEFINITION, IS_DETERMINISTIC, "
         u"SQL_DATA_ACCESS from information_schema.ROUTINES where ROUTINE_SCHEMA = ?"_s},
        {u"PARAMETER"_s, 2,
         u"select SPECIFIC_NAME, PARAMETER_NAME, ORDINAL_POSITION, PARAMETER_MODE, DTD_IDENTIFIER "
         u"from information_schema.PARAMETERS where SPECIFIC_SCHEMA = ?"_s},
        {u"PARTITION"_s, 2,
         u"select TABLE_NAME, PARTITION_NAME, PARTITION_ORDINAL_POSITION, PARTITION_METHOD, "
         u"PARTITION_EXPRESSION, PARTITION_DESCRIPTION from information_schema.PARTITIONS "
         u"where TABLE_SCHEMA = ? and PARTITION_NAME is not null"_s},
        {u"TRIGGER"_s, 1,
         u"select TRIGGER_NAME, EVENT_OBJECT_TABLE, EVENT_MANIPULATION, ACTION_TIMING, ACTION_ORDER, "
         u"ACTION_STATEMENT, ACTION_ORIENTATION from information_schema.TRIGGERS where TRIGGER_SCHEMA = ?"_s},
    };
    QStringList lines;
    for (const Question &q : questions) {
        auto rows = s.open(q.sql, {schema});
        EXPECT_TRUE(rows) << s.lastError().text.toStdString();
        while (rows && rows->next()) {
            QStringList key;
            QStringList values;
            for (int i = 0; i < rows->fieldCount(); ++i) {
                QString v = rows->isNull(i) ? u"<null>"_s : rows->value(i).toString();
                v.replace(MySqlQuoteName(schema) + u'.', QString());
                (i < q.keyColumns ? key : values) << v;
            }
            lines << q.kind + u' ' + key.join(u'.') + u" | "_s + values.join(u" | "_s);
        }
    }
    return lines;
}

// The object a catalogue line belongs to: its kind and key.
QString ObjectOf(const QString &line)
{
    return line.section(u" | "_s, 0, 0);
}

class MyRoundTripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dbs.Open("KR_TEST_MYSQL", u"QMYSQL"_s)) << dbs.Failure().toStdString();
        source = dbs.Create("myrt", u" CHARACTER SET utf8mb4"_s);
        const QString err =
            RunClient(u"mariadb"_s,
                      {u"--no-defaults"_s, u"-h"_s, dbs.db.host, u"-P"_s, QString::number(dbs.db.port), u"-u"_s,
                       dbs.db.user, u"-p"_s + dbs.db.password, source},
                      FixturePath(u"mysql_rich.sql"_s));
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    }

    TestDatabases dbs;
    QString source;
};

TEST_F(MyRoundTripTest, RichSchemaComesBackOrIsNamedInTheLog)
{
    TdmMySQL module;
    module.Connect(dbs.ParamsFor(source));
    auto model = cattest::NewModel(dtMySQL);
    const TkrReadSchemaResult r = ReadSchema(module, *model, source);
    module.Disconnect();
    EXPECT_EQ(r.tables, 11);
    EXPECT_EQ(r.views, 4);
    EXPECT_EQ(r.sources, 3);

    // What the model cannot hold, and the catalogue objects it shows in.
    struct Loss
    {
        QString log;
        QStringList objects;
    };
    const QList<Loss> losses = {
        {u"type_zoo.t_twice: 生成列 `t_tiny` * 2: 生成列はモデルに保持できないため、通常の列として読み込みました。"_s,
         {u"COLUMN type_zoo.t_twice"_s}},
        {u"type_zoo.t_stored: 生成列 `t_small` + 100: 生成列はモデルに保持できないため、通常の列として読み込みました。"_s,
         {u"COLUMN type_zoo.t_stored"_s}},
        {u"legacy_latin: 照合順序 latin1_general_ci: テーブルの既定の文字セット・照合順序はモデルに保持できないため、"
         u"データベースの既定になります。"_s,
         {u"TABLE legacy_latin"_s}},
        {u"latin_note: 照合順序 utf8mb4_bin: テーブルの既定の文字セット・照合順序はモデルに保持できないため、"
         u"データベースの既定になります。"_s,
         {u"TABLE latin_note"_s}},
        {u"latin_note: テーブルオプション row_format=COMPACT はモデルに持てないため、読みませんでした。"_s, {}},
        {u"spare_seq: シーケンス: モデルに持てないため、読みませんでした。"_s,
         {u"TABLE spare_seq"_s, u"COLUMN spare_seq.next_not_cached_value"_s, u"COLUMN spare_seq.minimum_value"_s,
          u"COLUMN spare_seq.maximum_value"_s, u"COLUMN spare_seq.start_value"_s, u"COLUMN spare_seq.increment"_s,
          u"COLUMN spare_seq.cache_size"_s, u"COLUMN spare_seq.cycle_option"_s,
          u"COLUMN spare_seq.cycle_count"_s}},
        // Carried in the SQL before or after a table, so nothing differs.
        {u"ticket_seq: シーケンスはモデルに持てないため、CREATE SEQUENCE 文をテーブル ticket の前SQLに置きました。"_s,
         {}},
        {u"reading_log: パーティション分割はモデルに持てないため、ALTER TABLE 文をテーブルの後SQLに置きました。"_s, {}},
    };
    QStringList expectedLog;
    QSet<QString> explained;
    for (const Loss &l : losses) {
        expectedLog << l.log;
        for (const QString &o : l.objects)
            explained.insert(o);
    }
    QStringList log = r.log;
    log.sort();
    expectedLog.sort();
    EXPECT_EQ(log.join(u'\n').toStdString(), expectedLog.join(u'\n').toStdString());

    TkrForwardSelection sel = TkrForwardSelection::AllObjects(*model, true, true);
    sel.Triggers = true;
    QStringList script;
    MakeForwardSQL(*model, sel, script);
    const QString copy = dbs.Create("myrt", u" CHARACTER SET utf8mb4"_s);
    TkrQtSqlSession target;
    ASSERT_TRUE(target.connect(dbs.ParamsFor(copy)));
    const QStringList failures = RunScript(target, script, GetTerminator(dtMySQL));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u"\n\n").toStdString();
    target.disconnect();

    const QStringList before = CatalogueLines(dbs.admin, source);
    const QStringList after = CatalogueLines(dbs.admin, copy);
    ASSERT_FALSE(before.isEmpty());
    const QSet<QString> a(before.begin(), before.end());
    const QSet<QString> b(after.begin(), after.end());
    QStringList silent;
    for (const QString &line : before)
        if (!b.contains(line) && !explained.contains(ObjectOf(line)))
            silent << u"- "_s + line;
    for (const QString &line : after)
        if (!a.contains(line) && !explained.contains(ObjectOf(line)))
            silent << u"+ "_s + line;
    EXPECT_TRUE(silent.isEmpty()) << silent.join(u'\n').toStdString();
    // The losses are real: each named object does differ.
    for (const QString &o : std::as_const(explained)) {
        bool differs = false;
        for (const QString &line : before)
            differs = differs || (ObjectOf(line) == o && !b.contains(line));
        EXPECT_TRUE(differs) << o.toStdString() << " comes back unchanged: its log line is wrong";
    }
}

TEST_F(MyRoundTripTest, AThousandGeneratedTablesWriteTheSameDDLAfterTheRoundTrip)
{
    ddlt::TestModel m(dtMySQL);
    const int n = 1000;
    GenerateTables(m, n, {u"INT"_s, u"VARCHAR"_s, u"DECIMAL"_s, u"DATE"_s, u"TEXT"_s, 11, true});
    // Every table the server holds has its engine, and the read gives it.
    for (TkrEntityInstance *e : m->Entities())
        e->SetEngine(u"InnoDB"_s);
    const QString db = dbs.Create("myrt", u" CHARACTER SET utf8mb4"_s);
    auto back = NewModel(dtMySQL);
    TdmMySQL module;
    ExpectSameDDLAfterRoundTrip(m.Root(), module, dbs.ParamsFor(db), db, *back, n);
}

// The server-feature schema read into a model: its DDL runs through the
// mariadb client, which stops at the first error, on an empty database; what
// it cannot carry the read names.
TEST(MyServerFeatureTest, ServerFeatureSchemaDDLRunsWithTheClientWithoutAnError)
{
    TestDatabases dbs;
    ASSERT_TRUE(dbs.Open("KR_TEST_MYSQL", u"QMYSQL"_s)) << dbs.Failure().toStdString();
    const QString source = dbs.Create("mysf", u" CHARACTER SET utf8mb4"_s);
    // The schema makes a second database that refers to this one: it goes first.
    struct OtherGuard
    {
        TestDatabases &dbs;
        QString name;
        ~OtherGuard() { dbs.admin.execute(u"DROP DATABASE IF EXISTS `"_s + name + u"_other`"_s); }
    } other{dbs, source};
    const QString load = dbs.RunMyFile(source, FixturePath(u"../serverfeatures/mariadb.sql"_s));
    ASSERT_TRUE(load.isEmpty()) << load.toStdString();

    // Triggers are read too, as the reverse window reads them when asked.
    DbProgramState().flgTrgReverse = true;
    const TForwardRun run = ReadWriteAndRun(dbs, dtMySQL, source);
    DbProgramState().flgTrgReverse = false;
    EXPECT_GT(run.read.tables, 10);
    EXPECT_GT(run.read.views, 2);
    ExpectWholeAndRun(run);
}

} // namespace
