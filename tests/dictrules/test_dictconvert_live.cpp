// Models converted to another target: the sample Oracle model through the
// built-in maps, and schemas read from the live servers converted as the
// model-properties dialog converts them, whose whole DDL the other server's
// own client runs.

#include "common/sqltext.h"
#include "db/catalogtest.h"
#include "dictrules/dictconvert.h"
#include "editorrules/modelprops.h"
#include "forward/forwardscript.h"
#include "model/datamap.h"
#include "model/datemap.h"
#include "model/modelfile.h"

using namespace cattest;

namespace {

struct Target
{
    const char *env;
    QString driver;
    TkrDatabaseType type;
};

void ConvertAndRun(const Target &t)
{
    TestDatabases dbs;
    ASSERT_TRUE(dbs.Open(t.env, t.driver)) << dbs.Failure().toStdString();
    TkrModelDocumentData doc =
        LoadModelDocument(QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u"/models/sales.zev"_s);
    TkrModelInstance &m = *doc.Model;
    ASSERT_EQ(m.DBOption.DBType, dtOracle);
    m.DBOption.DBType = t.type;
    m.ClearDBOption();
    const QStringList unmapped = DataMapAutoExecute(m, &m.DataMap(), dtOracle, t.type);
    DefaultDateMapAutoExecute(m, &m.DefaultDateMap(), dtOracle, t.type);
    EXPECT_TRUE(unmapped.isEmpty()) << unmapped.join(u", "_s).toStdString();
    for (TkrEntityInstance *e : m.Entities()) {
        for (TkrAttribute *a : e->Attributes())
            EXPECT_NE(a->DataType(), u"VARCHAR2"_s) << a->ColumnName().toStdString();
        // The sample's hand-written statements (a grant to a role the test
        // servers lack) are not what is tested here.
        e->SetPreSQL(QString());
        e->SetPostSQL(QString());
    }

    TkrForwardSelection sel = TkrForwardSelection::AllObjects(m, false, false);
    sel.Views.clear();
    QStringList script;
    MakeForwardSQL(m, sel, script);
    const QString target = dbs.Create("dictconv");
    TkrQtSqlSession run;
    ASSERT_TRUE(run.connect(dbs.ParamsFor(target))) << run.lastError().text.toStdString();
    const QStringList failures = RunScript(run, script, GetTerminator(t.type));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u"\n\n"_s).toStdString();
}

// Both servers, each with a database of the test's own.
class TypeChangeLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pg.Open("KR_TEST_PG", u"QPSQL"_s)) << pg.Failure().toStdString();
        ASSERT_TRUE(my.Open("KR_TEST_MYSQL", u"QMYSQL"_s)) << my.Failure().toStdString();
    }

    TestDatabases &Server(TkrDatabaseType type) { return type == dtPostgreSQL ? pg : my; }

    // The fixture loaded on the server of from, read whole, converted to the
    // other server's type as the model-properties dialog converts, and its
    // whole DDL (views, triggers and programs too) run there by the server's
    // own client, which stops at the first error. Answers the conversion's texts.
    QString ReadConvertAndRun(TkrDatabaseType from, const QString &fixture, bool views = true)
    {
        const TkrDatabaseType to = from == dtPostgreSQL ? dtMySQL : dtPostgreSQL;
        TestDatabases &source = Server(from);
        const QString db = source.Create("tcsrc", from == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
        const QString path = QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u'/' + fixture;
        const QString loaded = from == dtPostgreSQL ? source.RunPgFile(db, path) : source.RunMyFile(db, path);
        EXPECT_TRUE(loaded.isEmpty()) << loaded.toStdString();
        const std::unique_ptr<TkrDbModule> module = NewLiveModule(from);
        module->Connect(source.ParamsFor(db));
        auto model = NewModel(from);
        const TkrReadSchemaResult read = ReadSchema(*module, *model, LiveSchema(from, db));
        module->Disconnect();
        EXPECT_GT(read.tables, 0);

        model->DBOption.DBType = to;
        model->ClearDBOption();
        QString said = ConvertModelForType(*model, from, true, true);
        said += u"\n\n"_s + FinishTypeChange(*model, from);

        TkrForwardSelection sel = TkrForwardSelection::AllObjects(*model, true, true);
        sel.Triggers = true;
        if (!views)
            sel.Views.clear();
        QStringList script;
        MakeForwardSQL(*model, sel, script);
        QTemporaryDir dir;
        TestDatabases &target = Server(to);
        const QString into = target.Create("tcdst", to == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
        const QString file = WriteScriptFile(dir.path(), script);
        const QString error = to == dtMySQL ? target.RunMyFile(into, file) : target.RunPgFile(into, file);
        EXPECT_TRUE(error.isEmpty()) << fixture.toStdString() << ": " << error.toStdString() << "\n--- said:\n"
                                     << said.toStdString();
        lastScript = script.join(u'\n');
        return said;
    }

    TestDatabases pg, my;
    QString lastScript;
};

} // namespace

TEST(DictConvertLive, SalesModelToPostgreSQL)
{
    ConvertAndRun({"KR_TEST_PG", u"QPSQL"_s, dtPostgreSQL});
}

TEST(DictConvertLive, SalesModelToMySQL)
{
    ConvertAndRun({"KR_TEST_MYSQL", u"QMYSQL"_s, dtMySQL});
}

TEST_F(TypeChangeLive, MariaDBRentalShopRunsOnPostgreSQL)
{
    const QString said = ReadConvertAndRun(dtMySQL, u"sakilalike/mariadb.sql"_s);
    // The time stamps stay time stamps; what PostgreSQL has no clause for is named.
    EXPECT_FALSE(lastScript.contains(u"CURRENT_DATE"_s)) << lastScript.toStdString();
    EXPECT_TRUE(said.contains(u"ON UPDATE"_s)) << said.toStdString();
}

TEST_F(TypeChangeLive, MariaDBRichSchemaRunsOnPostgreSQL)
{
    // Its views call its own functions, whose bodies stay behind.
    ReadConvertAndRun(dtMySQL, u"sql/mysql_rich.sql"_s, false);
}

TEST_F(TypeChangeLive, PostgreSQLRentalShopRunsOnMariaDB)
{
    ReadConvertAndRun(dtPostgreSQL, u"sakilalike/postgresql.sql"_s);
}

TEST_F(TypeChangeLive, PostgreSQLRichSchemaRunsOnMariaDB)
{
    // Its views call its own functions, whose bodies stay behind.
    const QString said = ReadConvertAndRun(dtPostgreSQL, u"sql/postgresql_rich.sql"_s, false);
    EXPECT_FALSE(lastScript.contains(u"CREATE DOMAIN"_s, Qt::CaseInsensitive));
    EXPECT_FALSE(lastScript.contains(u"CREATE TYPE"_s, Qt::CaseInsensitive));
    EXPECT_FALSE(lastScript.contains(u"::"_s)) << lastScript.split(u'\n').filter(u"::"_s).join(u'\n').toStdString();
}

// A column of every MariaDB type, its defaults, keys and bodies.
TEST_F(TypeChangeLive, EveryMariaDBTypeRunsOnPostgreSQL)
{
    const QString said = ReadConvertAndRun(dtMySQL, u"typechange/mariadb.sql"_s);
    for (const QString &named : {u"FULLTEXT"_s, u"SPATIAL"_s, u"トリガー kinds.kinds_touch"_s, u"ON UPDATE"_s,
                                 u"COLLATE utf8mb4_bin"_s, u"t_time: DEFAULT '-838:59:59'"_s,
                                 u"other.idx_shared → other_idx_shared"_s, u"t_longtext: LONGTEXT → TEXT　長さ 4 GB"_s,
                                 u"t_time: TIME → TIME　-838:59:59"_s})
        EXPECT_TRUE(said.contains(named)) << named.toStdString() << " in\n" << said.toStdString();
    EXPECT_FALSE(lastScript.contains(u"kr-typechange-shell"_s));
}

// A column of every PostgreSQL type, its domains, enum, sequence and bodies.
TEST_F(TypeChangeLive, EveryPostgreSQLTypeRunsOnMariaDB)
{
    const QString said = ReadConvertAndRun(dtPostgreSQL, u"typechange/postgresql.sql"_s);
    for (const QString &named : {u"CREATE DOMAIN"_s, u"CREATE TYPE"_s, u"CREATE SEQUENCE"_s, u"nextval"_s,
                                 u"ファンクション touch"_s, u"t_text: TEXT → TEXT　長さ 1 GB"_s,
                                 u"t_tstz: TIMESTAMPTZ → DATETIME(6)　"_s, u"時間帯を保持できません"_s,
                                 u"t_gen: GENERATED ALWAYS AS"_s, u"kinds_fts"_s, u"kinds_lower"_s,
                                 u"t_ident: 自動採番"_s})
        EXPECT_TRUE(said.contains(named)) << named.toStdString() << " in\n" << said.toStdString();
    for (const QString &gone : {u"CREATE DOMAIN"_s, u"CREATE TYPE"_s, u"CREATE SEQUENCE"_s, u"plpgsql"_s,
                                u"kr-typechange-shell"_s, u"::"_s})
        EXPECT_FALSE(lastScript.contains(gone)) << gone.toStdString();
    EXPECT_FALSE(QFile::exists(u"/tmp/kr-typechange-shell"_s));
}
