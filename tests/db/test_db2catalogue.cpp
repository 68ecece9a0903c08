// The DB2 catalogue module on recorded catalogue replies (no server here):
// a schema read into a model and compared with the model written out by
// hand, one question per catalogue kind, buffer pools and tablespaces, and
// the texts the module builds (REORG command, ODBC connection string, view
// bodies, routine names).

#include <gtest/gtest.h>

#include "../forward/ddlgolden.h"
#include "catalogtest.h"
#include "db/ddb2.h"
#include "db/schemareader.h"
#include "forward/forwardscript.h"
#include "model/bufferpool.h"
#include "model/storage.h"
#include "model/tablespace.h"
#include "platform/dbsession_replay.h"

using namespace Qt::StringLiterals;
using namespace cattest;

namespace {

class Db2CatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module.UseSession(ReplayOf(u"catalogue_db2.json"_s));
        model = NewModel(dtDB2);
    }

    Tdmdb2 module;
    std::unique_ptr<TkrModelInstance> model;
};

TEST_F(Db2CatalogueTest, ReadsTheSchemaIntoTheExpectedModel)
{
    const TkrReadSchemaResult r = ReadSchema(module, *model, u"APP"_s);
    // A key to a table of another schema is named, not dropped unseen.
    EXPECT_EQ(r.log, QStringList{u"ORDERS.FK_OTHER: 参照先のテーブル OTHER.T9 がモデルにないため、リレーションを作りませんでした。"_s})
        << r.log.join(u'\n').toStdString();
    EXPECT_EQ(r.tables, 2);
    EXPECT_EQ(r.views, 2);
    EXPECT_EQ(r.sources, 3);
    // The tablespaces the tables name, after the pools those use.
    EXPECT_EQ(r.storageObjects, 5);
    QStringList pools, spaces;
    for (const TkrDB2BufferPool *b : model->DB2BufferPools())
        pools << b->Name();
    for (const TkrTableSpace *t : model->TableSpaces())
        spaces << t->Name() + u'/' + t->DB2BufferPool();
    EXPECT_EQ(pools, (QStringList{u"IBMDEFAULTBP"_s, u"BP8K"_s}));
    EXPECT_EQ(spaces,
              (QStringList{u"USERSPACE1/IBMDEFAULTBP"_s, u"IDXSPACE/BP8K"_s, u"LOBSPACE/IBMDEFAULTBP"_s}));
    const QStringList expected = {
        u"TABLE CUSTOMER [CUSTOMER] def=顧客の一覧 engine="_s,
        // Only types with a length rule keep a length; the default NULL is none.
        u"  COL ID [ID] INTEGER(0,0) nn=1 pk=1 default= rule= rulename= def=顧客番号"_s,
        u"  COL CODE [CODE] CHARACTER(8,0) nn=1 pk=0 default= rule= rulename= def="_s,
        u"  COL NAME [NAME] VARCHAR(40,0) nn=0 pk=0 default='A' rule= rulename= def="_s,
        u"  COL CREDIT [CREDIT] DECIMAL(9,2) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  COL SCORE [SCORE] REAL(0,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  COL NOTE [NOTE] CLOB(1048576,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  COL AGE [AGE] SMALLINT(0,0) nn=0 pk=0 default=0 rule= rulename= def="_s,
        // The index in another schema keeps its columns; the server-named
        // index behind UQ_CODE is that constraint's, not a second index.
        u"  INDEX IX_SCORE type=3 func=0 [] cols=SCORE deferrable=0"_s,
        u"  INDEX PK_CUSTOMER type=0 func=0 [] cols=ID deferrable=0"_s,
        u"  INDEX UQ_CODE type=1 func=0 [] cols=CODE deferrable=0"_s,
        u"  INDEX UX_NAME type=2 func=0 [] cols=NAME,CODE deferrable=0"_s,
        // A check for IS NOT NULL is no table rule.
        u"  CHECK CK_AGE AGE > 0"_s,
        u"  TRIGGER TRG_CUST CREATE TRIGGER APP.TRG_CUST AFTER INSERT ON APP.CUSTOMER FOR EACH ROW "
        u"UPDATE APP.CUSTOMER SET SCORE = 0 WHERE ID = 0"_s,
        u"TABLE ORDERS [ORDERS] def= engine="_s,
        u"  COL ORDER_ID [ORDER_ID] INTEGER(0,0) nn=1 pk=1 default= rule= rulename= def="_s,
        u"  COL ORDER_NO [ORDER_NO] VARCHAR(20,0) nn=1 pk=0 default= rule= rulename= def="_s,
        u"  COL CUSTOMER_ID [CUSTOMER_ID] INTEGER(0,0) nn=1 pk=0 default= rule= rulename= def="_s,
        u"  COL CUST_CODE [CUST_CODE] CHARACTER(8,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  COL ORDERED [ORDERED] TIMESTAMP(0,0) nn=1 pk=0 default=CURRENT TIMESTAMP rule= rulename= def="_s,
        u"  INDEX PK_ORDERS type=0 func=0 [] cols=ORDER_ID deferrable=0"_s,
        // A unique constraint and its index of the same name are one index.
        u"  INDEX UQ_ORDER_NO type=1 func=0 [] cols=ORDER_NO deferrable=0"_s,
        // An index named as the key but for the letter case is another index.
        u"  INDEX uq_order_no type=3 func=0 [] cols=CUST_CODE deferrable=0"_s,
        // The one-letter rules: N set null, R restrict; C cascade, A no action.
        // The foreign key onto the unique constraint pairs with its columns;
        // the one onto a table outside the model is left out.
        u"REL FK_ORD_CODE CUSTOMER->ORDERS type=1 notnulls=0 actions=2/3 key=UQ_CODE deferrable=0 "
        u"pairs=CUST_CODE->CODE"_s,
        u"REL FK_ORD_CUST CUSTOMER->ORDERS type=1 notnulls=0 actions=0/1 key=PK_CUSTOMER deferrable=0 "
        u"pairs=CUSTOMER_ID->ID"_s,
        // From the header's AS on, also in lower case and with a WITH part.
        u"VIEW V_CUSTOMER [V_CUSTOMER] def=顧客ビュー ddl=SELECT ID, NAME FROM APP.CUSTOMER "
        u"cols=ID[ID|顧客番号],NAME[NAME|]"_s,
        u"VIEW V_LOWER [V_LOWER] def= ddl=with t as (select id from app.customer) select id from t "
        u"cols=ID[ID|]"_s,
        // An unqualified routine gets its schema; a qualified one stays; a
        // parameter holding the schema's letters does not count.
        u"SOURCE F1 type=1 args= ret= ddl=CREATE FUNCTION APP.F1 () RETURNS INTEGER RETURN 1\r\n"_s,
        u"SOURCE P1 type=0 args= ret= ddl=CREATE PROCEDURE APP.P1 ()\nLANGUAGE SQL\nBEGIN\n  CALL "
        u"p1_log();\nEND\r\n"_s,
        u"SOURCE PROC type=0 args= ret= ddl=CREATE PROCEDURE APP.proc (IN APPLY INTEGER)\nLANGUAGE "
        u"SQL\nBEGIN\nEND\r\n"_s,
    };
    EXPECT_EQ(Dump(*model).toStdString(), expected.join(u'\n').toStdString());

    const TkrEntityInstance *customer = nullptr;
    const TkrEntityInstance *orders = nullptr;
    for (TkrEntityInstance *e : model->Entities())
        (e->PhysicalName() == u"CUSTOMER" ? customer : orders) = e;
    ASSERT_NE(customer, nullptr);
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(customer->Storage().DB2TableSpace(), u"USERSPACE1"_s);
    EXPECT_EQ(customer->Storage().DB2IndexSpace(), u"IDXSPACE"_s);
    EXPECT_EQ(customer->Storage().DB2LargeSpace(), u"LOBSPACE"_s);
    EXPECT_EQ(orders->Storage().DB2TableSpace(), u"USERSPACE1"_s);
    EXPECT_TRUE(orders->Storage().DB2IndexSpace().isEmpty());
    EXPECT_TRUE(orders->Storage().DB2LargeSpace().isEmpty());
    for (const TkrTrigger *t : customer->Triggers())
        EXPECT_EQ(t->schema(), u"APP"_s);

    // Three listings, then one question per catalogue kind of the schema:
    // tables, columns, constraints, key columns, indexes, index columns,
    // triggers, views, foreign keys and routines; then all tablespaces and
    // all buffer pools.
    EXPECT_EQ(module.StatementCount(), 15);

    TkrForwardSelection sel = TkrForwardSelection::AllObjects(*model, true, true);
    sel.Triggers = true;
    sel.CreateTBS = true;
    QStringList script;
    MakeForwardSQL(*model, sel, script);
    ddlt::ExpectGolden(u"reverse_catalogue"_s, dtDB2, script);

    // The three spaces read follow the column list once storage clauses are chosen.
    model->DBOption.ShowExtent = true;
    QStringList create;
    const_cast<TkrEntityInstance *>(customer)->GetSQLCreate(create);
    const qsizetype close = create.indexOf(u")"_s);
    ASSERT_GE(close, 0);
    EXPECT_EQ(create.mid(close, 5), (QStringList{u")"_s, u"IN USERSPACE1"_s, u"INDEX IN IDXSPACE"_s,
                                                 u"LONG IN LOBSPACE"_s, u";"_s}));
    model->DBOption.ShowExtent = false;

    // A schema read again into the same model brings no second tablespace.
    auto again = ReadSchema(module, *model, u"APP"_s);
    EXPECT_EQ(again.storageObjects, 0);
    EXPECT_EQ(model->TableSpaces().Count(), 3);
}

TEST_F(Db2CatalogueTest, TheTablesOfASchemaCostOneQuestionPerKind)
{
    for (const QString &t : {u"CUSTOMER"_s, u"ORDERS"_s})
        module.ReverseEntity(model.get(), u"APP"_s, t, 0, QString());
    const qint64 afterTwo = module.StatementCount();
    EXPECT_EQ(afterTwo, 7);
    // The same tables once more, into another model: answered from what was read.
    auto other = NewModel(dtDB2);
    for (const QString &t : {u"CUSTOMER"_s, u"ORDERS"_s})
        module.ReverseEntity(other.get(), u"APP"_s, t, 0, QString());
    EXPECT_EQ(module.StatementCount(), afterTwo);
    EXPECT_EQ(Dump(*other), Dump(*model));
}

TEST_F(Db2CatalogueTest, ReadsBufferPoolsAndTablespaces)
{
    TkrDB2BufferPool *bp = module.ReverseDB2BufferPool(model.get(), u"BP8K"_s);
    ASSERT_NE(bp, nullptr);
    EXPECT_EQ(bp->Name(), u"BP8K"_s);
    EXPECT_EQ(bp->Size(), 1000);
    EXPECT_EQ(bp->PageSize(), 8);
    EXPECT_EQ(bp->BlockPages(), 200);
    EXPECT_EQ(bp->UnBlockPages(), 800);
    EXPECT_EQ(bp->BlockSize(), 32);
    EXPECT_NE(module.ReverseDB2BufferPool(model.get(), u"IBMDEFAULTBP"_s), nullptr);
    EXPECT_EQ(model->DB2BufferPools().Count(), 2);

    struct Case
    {
        QString name, type;
        int extent, prefetch;
        QString pool;
    };
    const QList<Case> cases = {
        {u"USERSPACE1"_s, u"LARGE"_s, 32, 32, u"IBMDEFAULTBP"_s},
        {u"TEMPSPACE1"_s, u"SYSTEM TEMPORARY"_s, 32, 32, u"BP8K"_s},
        // Without a buffer pool the name stays empty; an unknown kind too.
        {u"ORPHAN"_s, u"REGULAR"_s, 16, 48, QString()},
        {u"ODD"_s, QString(), 8, 8, u"BP8K"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TkrTableSpace *t = module.ReverseTBS(model.get(), c.name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Name(), c.name);
        EXPECT_EQ(t->DB2SpaceType(), c.type);
        EXPECT_EQ(t->DB2ExtentSize(), c.extent);
        EXPECT_EQ(t->DB2PreFetchSize(), c.prefetch);
        EXPECT_EQ(t->DB2BufferPool(), c.pool);
    }
    EXPECT_EQ(model->TableSpaces().Count(), 4);
    // One question for all pools and one for all tablespaces.
    EXPECT_EQ(module.StatementCount(), 2);
}

TEST_F(Db2CatalogueTest, MissingObjectsRaiseTheirMessagesAndCreateNothing)
{
    TkrModelInstance *m = model.get();
    ExpectDBError([&] { module.ReverseEntity(m, u"APP"_s, u"NOPE"_s, 0, {}); },
                  u"APP.NOPEが見つかりません。"_s);
    ExpectDBError([&] { module.ReverseView(m, u"APP"_s, u"NOPE"_s, 0, {}); },
                  u"ビュー情報の取得に失敗しました。( APP . NOPE )"_s);
    // A procedure is not found among the functions.
    ExpectDBError([&] { module.ReverseSource(m, u"APP"_s, u"P1"_s, kObjTypeFunction, 0, 0); },
                  u"PROCEDURE,FUNCTION情報の取得に失敗しました。( P1 )"_s);
    ExpectDBError([&] { module.ReverseDB2BufferPool(m, u"NOPE"_s); },
                  u"バッファプール情報の取得に失敗しました。( NOPE )"_s);
    ExpectDBError([&] { module.ReverseTBS(m, u"NOPE"_s); }, u"表領域情報の取得に失敗しました。( NOPE )"_s);
    EXPECT_EQ(m->Entities().Count(), 0);
    EXPECT_EQ(m->Views().Count(), 0);
    EXPECT_EQ(m->Sources().Count(), 0);
    EXPECT_EQ(m->DB2BufferPools().Count(), 0);
    EXPECT_EQ(m->TableSpaces().Count(), 0);
}

TEST_F(Db2CatalogueTest, AFailingQuestionLeavesNoHalfTable)
{
    auto session = std::make_unique<TkrReplaySession>();
    // The tables answer; the columns question is not recorded and fails.
    ASSERT_TRUE(session->loadFixtureJson(
        R"j([{"sql": "SELECT NAME, REMARKS, TBSPACE, INDEX_TBSPACE, LONG_TBSPACE FROM SYSIBM.SYSTABLES WHERE CREATOR = ?",
              "params": ["APP"], "columns": ["NAME", "REMARKS", "A", "B", "C"],
              "rows": [["T1", null, "USERSPACE1", null, null]]}])j"));
    ASSERT_TRUE(session->connect({}));
    module.UseSession(std::move(session));
    EXPECT_THROW(module.ReverseEntity(model.get(), u"APP"_s, u"T1"_s, 0, {}), EkrError);
    EXPECT_EQ(model->Entities().Count(), 0);
}

TEST_F(Db2CatalogueTest, AFailingTableIsLoggedWhileTheConnectionAnswers)
{
    const QByteArray listing =
        R"j({"sql": "SELECT NAME, REMARKS AS OBJ_COMMENT FROM SYSIBM.SYSTABLES WHERE CREATOR = ? AND TYPE = 'T' ORDER BY NAME",
             "params": ["APP"], "columns": ["NAME", "OBJ_COMMENT"], "rows": [["T1", null]]},
            {"sql": "SELECT NAME, REMARKS AS OBJ_COMMENT FROM SYSIBM.SYSTABLES WHERE CREATOR = ? AND TYPE = 'V' ORDER BY NAME",
             "params": ["APP"], "columns": ["NAME", "OBJ_COMMENT"], "rows": []},
            {"sql": "SELECT DISTINCT ROUTINENAME, ROUTINETYPE FROM SYSCAT.ROUTINES WHERE ROUTINESCHEMA = ? AND ROUTINETYPE IN ('P', 'F') ORDER BY ROUTINENAME",
             "params": ["APP"], "columns": ["ROUTINENAME", "ROUTINETYPE"], "rows": []},
            {"sql": "SELECT NAME, REMARKS, TBSPACE, INDEX_TBSPACE, LONG_TBSPACE FROM SYSIBM.SYSTABLES WHERE CREATOR = ?",
             "params": ["APP"], "error": {"text": "SQL0551N no privilege", "code": "-551"}})j";
    // DB2 answers its own probe; "select 1" would fail there.
    const QByteArray probe =
        R"j({"sql": "SELECT 1 FROM SYSIBM.SYSDUMMY1", "columns": ["1"], "rows": [[1]]})j";
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers);
        module.UseSession(ReplayOfJson("[" + listing + (answers ? "," + probe : QByteArray()) + "]"));
        auto m = NewModel(dtDB2);
        if (answers) {
            const TkrReadSchemaResult r = ReadSchema(module, *m, u"APP"_s, false);
            EXPECT_EQ(r.log, QStringList{u"T1: SQL0551N no privilege"_s});
        } else {
            try {
                ReadSchema(module, *m, u"APP"_s, false);
                ADD_FAILURE() << "no error";
            } catch (const EkrDBError &) {
                ADD_FAILURE() << "not a lost connection";
            } catch (const EkrError &e) {
                EXPECT_EQ(e.message(), ConnectionLostText(u"SQL0551N no privilege"_s));
            }
        }
    }
}

TEST_F(Db2CatalogueTest, VersionSchemasAndReorg)
{
    EXPECT_EQ(module.GetDBVersion(0), 11);
    QStringList users = {u"old"_s};
    module.GetUsers(users);
    EXPECT_EQ(users, (QStringList{u"APP"_s, u"IDX"_s}));
    // Quoted, bare and lower-case names of one table give one command.
    for (const QString &s :
         {u"\"APP\".\"T1\""_s, u"APP.T1"_s, u"app.t1"_s, u" app . \"T1\" ADD COLUMN C INT"_s})
        EXPECT_NO_THROW(module.ExecReorgCmd(s)) << s.toStdString();
    EXPECT_THROW(module.ExecReorgCmd(u"APP.T2"_s), EkrError);
}

TEST(Db2TextsTest, VersionOfTheServiceLevel)
{
    const QList<std::pair<QString, int>> cases = {
        {u"DB2 v11.5.7.0"_s, 11}, {u"DB2 v9.7.0.6"_s, 9}, {u"DB2 vX.1"_s, 99}, {QString(), 99}};
    for (const auto &[level, version] : cases)
        EXPECT_EQ(Db2MajorVersion(level), version) << level.toStdString();
}

TEST(Db2TextsTest, ReorgCommand)
{
    const QList<std::pair<QString, QString>> cases = {
        {u"\"SCH\".\"T1\""_s, u"REORG TABLE \"SCH\".\"T1\""_s},
        {u"SCH.T1"_s, u"REORG TABLE \"SCH\".\"T1\""_s},
        {u"T1"_s, u"REORG TABLE \"T1\""_s},
        // Unquoted names fold to upper case; quoted ones stay as written.
        {u"sch.t1"_s, u"REORG TABLE \"SCH\".\"T1\""_s},
        {u"\"Sch\".\"t1\""_s, u"REORG TABLE \"Sch\".\"t1\""_s},
        // A full stop inside quotes is part of the name.
        {u"SCH.\"A.B\""_s, u"REORG TABLE \"SCH\".\"A.B\""_s},
        {u"\"A\"\"Q\""_s, u"REORG TABLE \"A\"\"Q\""_s},
        // What follows the name is not part of it.
        {u"SCH.T1 ADD COLUMN C INTEGER"_s, u"REORG TABLE \"SCH\".\"T1\""_s},
        {u"  "_s, QString()},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(Db2ReorgCommand(in), out) << in.toStdString();
}

TEST(Db2TextsTest, ConnectionStringQuotesUserAndPassword)
{
    EXPECT_EQ(Db2OdbcConnectString(u"SAMPLE"_s, u"db2inst1"_s, u"pa;ss}word"_s),
              u"DSN={SAMPLE};UID={db2inst1};PWD={pa;ss}}word}"_s);
    EXPECT_EQ(Db2OdbcConnectString(u"DRIVER={DB2};DATABASE=SAMPLE;"_s, u"u"_s, QString()),
              u"DRIVER={DB2};DATABASE=SAMPLE;UID={u}"_s);
}

TEST(Db2TextsTest, ViewBody)
{
    const QList<std::pair<QString, QString>> cases = {
        {u"CREATE VIEW V1 AS SELECT A FROM T"_s, u"SELECT A FROM T"_s},
        {u"create view s.v1 (a, b) as\n select a, b from t"_s, u"select a, b from t"_s},
        // A name holding SELECT, and a body with a WITH part.
        {u"CREATE VIEW SELECTED AS SELECT A FROM T"_s, u"SELECT A FROM T"_s},
        {u"CREATE VIEW \"V (x)\" (\"a)\") AS WITH W AS (SELECT 1 A FROM T) SELECT A FROM W"_s,
         u"WITH W AS (SELECT 1 A FROM T) SELECT A FROM W"_s},
        // No header to take apart: from the first SELECT, else the whole text.
        {u"SELECT A FROM T"_s, u"SELECT A FROM T"_s},
        {u"VALUES 1"_s, u"VALUES 1"_s},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(Db2ViewBody(in), out) << in.toStdString();
}

TEST(Db2TextsTest, RoutineQualification)
{
    struct Case
    {
        QString text, schema, name, out;
    };
    const QList<Case> cases = {
        {u"CREATE PROCEDURE P1 () BEGIN END"_s, u"APP"_s, u"P1"_s, u"CREATE PROCEDURE APP.P1 () BEGIN END"_s},
        {u"CREATE PROCEDURE APP.P1 () BEGIN END"_s, u"APP"_s, u"P1"_s,
         u"CREATE PROCEDURE APP.P1 () BEGIN END"_s},
        // A routine named after a keyword's tail, and a schema in lower case.
        {u"CREATE FUNCTION CEDURE () RETURNS INT RETURN 1"_s, u"app"_s, u"CEDURE"_s,
         u"CREATE FUNCTION \"app\".CEDURE () RETURNS INT RETURN 1"_s},
        {u"CREATE OR REPLACE PROCEDURE \"p 1\" () BEGIN END"_s, u"APP"_s, u"p 1"_s,
         u"CREATE OR REPLACE PROCEDURE APP.\"p 1\" () BEGIN END"_s},
        // Another name after the keyword: left alone.
        {u"CREATE PROCEDURE P2 () BEGIN END"_s, u"APP"_s, u"P1"_s, u"CREATE PROCEDURE P2 () BEGIN END"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Db2QualifyRoutine(c.text, c.schema, c.name), c.out) << c.text.toStdString();
}

TEST(Db2TextsTest, TheProgramWideModuleServesDB2)
{
    EXPECT_EQ(CatalogueModuleFor(dtDB2), &dmDB2());
    EXPECT_EQ(CatalogueModule(TkrCatalogueSlot::DB2), &dmDB2());
}

} // namespace
