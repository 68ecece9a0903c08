// The HiRDB catalogue module on recorded dictionary replies (no server here):
// a schema read into a model and compared with the model written out by
// hand, its forward script against an expected file, the length rules, the
// users and flags, and the backup statements of a table rebuild.

#include <gtest/gtest.h>

#include "../forward/ddlgolden.h"
#include "catalogtest.h"
#include "db/dhirdb.h"
#include "db/rebuildscript.h"
#include "db/schemareader.h"
#include "forward/forwardscript.h"
#include "model/source.h"
#include "model/storage.h"
#include "platform/dbsession_replay.h"

using namespace Qt::StringLiterals;
using namespace cattest;

namespace {

class HiRDBCatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module.UseSession(ReplayOf(u"catalogue_hirdb.json"_s));
        model = NewModel(dtHiRDB);
        DbProgramState().flgTrgReverse = true;
    }
    void TearDown() override { DbProgramState().flgTrgReverse = false; }

    void UseJson(const QByteArray &json) { module.UseSession(ReplayOfJson(json)); }

    TdmHiRDB module;
    std::unique_ptr<TkrModelInstance> model;
};

TEST_F(HiRDBCatalogueTest, ReadsTheSchemaIntoTheExpectedModel)
{
    const TkrReadSchemaResult r = ReadSchema(module, *model, u"APP"_s);
    // A key to a table of another schema is named, not dropped unseen.
    EXPECT_EQ(r.log,
              QStringList{u"ORDER_LINES.FK_LINE_OUT: 参照先のテーブル OTHER.GOODS がモデルにないため、リレーションを作りませんでした。"_s})
        << r.log.join(u'\n').toStdString();
    EXPECT_EQ(r.tables, 3);
    EXPECT_EQ(r.views, 2);
    EXPECT_EQ(r.sources, 2);
    const QStringList expected = {
        u"TABLE CUSTOMER [CUSTOMER] def=顧客 engine="_s,
        u"  COL ID [ID] INTEGER(0,0) nn=1 pk=1 default= rule= rulename= def=顧客番号"_s,
        // IS_NULLABLE is trimmed; a CHAR length that is no number is 0.
        u"  COL CODE [CODE] CHAR(8,0) nn=1 pk=0 default= rule= rulename= def="_s,
        u"  COL NAME [NAME] NVARCHAR(40,0) nn=0 pk=0 default='A' rule= rulename= def=氏名"_s,
        // Two single-column checks joined in the order read, the later name kept.
        u"  COL CREDIT [CREDIT] DECIMAL(9,2) nn=0 pk=0 default= rule=CREDIT >= 0 AND CREDIT < 1000000 "
        u"rulename=CK_CREDIT2 def="_s,
        u"  COL RATE [RATE] DECIMAL(5,3) nn=0 pk=0 default=0 rule= rulename= def="_s,
        // A TIMESTAMP of 10 bytes keeps 6 fraction digits, one of 7 none.
        u"  COL STAMP [STAMP] TIMESTAMP(6,0) nn=1 pk=0 default=CURRENT_TIMESTAMP rule= rulename= def="_s,
        u"  COL OLDSTAMP [OLDSTAMP] TIMESTAMP(0,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  COL MEMO [MEMO] CHAR(0,0) nn=0 pk=0 default= rule= rulename= def="_s,
        // An index column named in another case is not the attribute; the
        // server's own index in parentheses is left out.
        u"  INDEX IX_CASE type=3 func=0 [] cols= deferrable=0"_s,
        u"  INDEX IX_NAME type=3 func=0 [] cols=NAME,CODE deferrable=0"_s,
        u"  INDEX PK_CUSTOMER type=0 func=0 [] cols=ID deferrable=0"_s,
        u"  INDEX UX_CODE type=2 func=0 [] cols=CODE deferrable=0"_s,
        // A check over two columns is a table rule; one without columns, or
        // on a column the table lacks, is nothing.
        u"  CHECK CK_PAIR CODE <> NAME"_s,
        // The text of one trigger in two rows is one trigger.
        u"  TRIGGER TRG_CUST CREATE TRIGGER APP.TRG_CUST AFTER UPDATE ON APP.CUSTOMER | REFERENCING NEW ROW "
        u"X "
        u"FOR EACH ROW (UPDATE APP.ORDERS SET CUSTOMER_ID = X.ID WHERE CUSTOMER_ID = X.ID)"_s,
        u"TABLE ORDERS [ORDERS] def= engine="_s,
        u"  COL ORDER_ID [ORDER_ID] INTEGER(0,0) nn=1 pk=1 default= rule= rulename= def="_s,
        u"  COL CUSTOMER_ID [CUSTOMER_ID] INTEGER(0,0) nn=1 pk=0 default= rule= rulename= def="_s,
        u"  COL PARENT_ID [PARENT_ID] INTEGER(0,0) nn=0 pk=0 default= rule= rulename= def="_s,
        // A primary key in parentheses is read.
        u"  INDEX (PK0002) type=0 func=0 [] cols=ORDER_ID deferrable=0"_s,
        u"TABLE ORDER_LINES [ORDER_LINES] def= engine="_s,
        u"  COL ORDER_ID [ORDER_ID] INTEGER(0,0) nn=1 pk=1 default= rule= rulename= def="_s,
        u"  COL LINE_NO [LINE_NO] SMALLINT(0,0) nn=1 pk=1 default= rule= rulename= def="_s,
        u"  COL ITEM [ITEM] VARCHAR(20,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  INDEX PK_LINES type=0 func=0 [] cols=ORDER_ID,LINE_NO deferrable=0"_s,
        // Only CASCADE and RESTRICT: "cascade" in lower case is RESTRICT.
        // Key columns of the child make the relation identifying; one of a
        // table to itself never is; without the parent's key index the
        // primary key pairs the columns; a parent outside the model: none.
        u"REL FK_LINE_ORD ORDERS->ORDER_LINES type=0 notnulls=1 actions=1/1 key=(PK0002) deferrable=0 "
        u"pairs=ORDER_ID->ORDER_ID"_s,
        u"REL FK_ORD_CUST CUSTOMER->ORDERS type=1 notnulls=0 actions=2/1 key=PK_CUSTOMER deferrable=0 "
        u"pairs=CUSTOMER_ID->ID"_s,
        u"REL FK_ORD_SELF ORDERS->ORDERS type=1 notnulls=0 actions=2/2 key=(PK0002) deferrable=0 "
        u"pairs=PARENT_ID->ORDER_ID"_s,
        // The header is taken apart, so a view name holding SELECT does not cut the text.
        u"VIEW V_CUST [V_CUST] def=顧客ビュー ddl=select ID, NAME from APP.CUSTOMER cols=ID[ID|顧客番号],NAME[NAME|]"_s,
        u"VIEW V_NOSEL [V_NOSEL] def= ddl= cols=X[X|]"_s,
        u"SOURCE F_TAX type=1 args= ret= ddl=CREATE FUNCTION APP.F_TAX(P DECIMAL(9,2), C CHAR(3)) RETURNS "
        u"DECIMAL(9,2) | BEGIN |   RETURN P * 1.1; | END"_s,
        u"SOURCE P_LOG type=0 args= ret= ddl=CREATE PROCEDURE APP.P_LOG() | BEGIN | END"_s,
    };
    EXPECT_EQ(Dump(*model).toStdString(), expected.join(u'\n').toStdString());

    QHash<QString, TkrEntityInstance *> byName;
    for (TkrEntityInstance *e : model->Entities())
        byName.insert(e->PhysicalName(), e);
    const TkrStorage &cs = byName.value(u"CUSTOMER"_s)->Storage();
    EXPECT_EQ(cs.StorageType(), stDefault);
    EXPECT_EQ(cs.HiRRDArea(), u"RU01"_s);
    EXPECT_EQ(cs.HiRPct(), u"30"_s);
    EXPECT_EQ(cs.HiRPctUse(), u"10"_s);
    EXPECT_EQ(cs.HiRReUse(), u"Y"_s);
    EXPECT_EQ(cs.HiRSegMax(), u"10S"_s);
    EXPECT_EQ(cs.HiRLock(), u"1"_s);
    EXPECT_EQ(cs.HiRFix(), u"N"_s);
    EXPECT_EQ(byName.value(u"ORDERS"_s)->Storage().HiRLock(), u"0"_s);
    // An index's RD area and free space, read again by its name; an unknown name changes nothing.
    for (TkrIndex *x : byName.value(u"CUSTOMER"_s)->Indexes())
        if (x->PhysicalName() == u"IX_NAME") {
            x->Storage().SetHiRRDArea(QString());
            module.ReverseIndexStorage(model.get(), x, u"APP"_s, u"UX_CODE"_s);
            EXPECT_EQ(x->Storage().HiRRDArea(), u"RX02"_s);
            module.ReverseIndexStorage(model.get(), x, u"APP"_s, u"NOPE"_s);
            EXPECT_EQ(x->Storage().HiRRDArea(), u"RX02"_s);
        }
    for (const TkrIndex *x : byName.value(u"CUSTOMER"_s)->Indexes())
        if (x->PhysicalName() == u"UX_CODE") {
            EXPECT_EQ(x->Storage().HiRRDArea(), u"RX02"_s);
            EXPECT_EQ(x->Storage().HiRPct(), u"15"_s);
        }
    for (const TkrSource *s : model->Sources())
        EXPECT_EQ(s->HiRFuncDrop().isEmpty(), s->SType() == stProc) << s->Name().toStdString();
    // Three listings, then one question per dictionary kind of the schema and
    // two for every relation of the database.
    EXPECT_EQ(module.StatementCount(), 15);

    TkrForwardSelection sel = TkrForwardSelection::AllObjects(*model, true, true);
    sel.Triggers = true;
    QStringList script;
    MakeForwardSQL(*model, sel, script);
    ddlt::ExpectGolden(u"reverse_catalogue"_s, dtHiRDB, script);

    // The RD areas and free space read follow the table's column list and the
    // index's column list once storage clauses are chosen.
    model->DBOption.ShowExtent = true;
    QStringList create;
    byName.value(u"CUSTOMER"_s)->GetSQLCreate(create);
    const qsizetype close = create.indexOf(u")"_s);
    ASSERT_GE(close, 0);
    EXPECT_EQ(create.mid(close, 6), (QStringList{u")"_s, u"IN RU01"_s, u"PCTFREE = (30,10)"_s,
                                                 u"SEGMENT REUSE 10S"_s, u"LOCK PAGE"_s, u"/"_s}));
    const qsizetype unique = create.indexOf(u"CREATE UNIQUE INDEX UX_CODE"_s);
    ASSERT_GE(unique, 0);
    EXPECT_EQ(create.mid(unique + 1, 4), (QStringList{u"    ON CUSTOMER (CODE)"_s, u"        IN RX02"_s,
                                                      u"        PCTFREE = 15"_s, u"/"_s}));
    model->DBOption.ShowExtent = false;
}

TEST_F(HiRDBCatalogueTest, TheTablesOfASchemaCostOneQuestionPerKind)
{
    for (const QString &t : {u"CUSTOMER"_s, u"ORDERS"_s, u"ORDER_LINES"_s})
        module.ReverseEntity(model.get(), u"APP"_s, t, 0, QString());
    const qint64 afterThree = module.StatementCount();
    EXPECT_EQ(afterThree, 7);
    auto other = NewModel(dtHiRDB);
    for (const QString &t : {u"CUSTOMER"_s, u"ORDERS"_s, u"ORDER_LINES"_s})
        module.ReverseEntity(other.get(), u"APP"_s, t, 0, QString());
    EXPECT_EQ(module.StatementCount(), afterThree);
    EXPECT_EQ(Dump(*other), Dump(*model));
}

TEST(HiRDBTextsTest, LengthRules)
{
    struct Case
    {
        QString type, length;
        int dataLength, dataScale;
        QString declared;
    };
    const QList<Case> cases = {
        {u"DECIMAL"_s, u"9,2"_s, 9, 2, u"DECIMAL(9,2)"_s},
        {u"DECIMAL"_s, u"(9,2)"_s, 9, 2, u"DECIMAL(9,2)"_s},
        {u"decimal"_s, u" ( 9 , 2 ) "_s, 9, 2, u"decimal(9 , 2)"_s},
        {u"CHAR"_s, u"10"_s, 10, 0, u"CHAR(10)"_s},
        {u"CHAR"_s, u"ab"_s, 0, 0, u"CHAR(ab)"_s},
        {u"MVARCHAR"_s, u"300"_s, 300, 0, u"MVARCHAR(300)"_s},
        {u"BINARY"_s, u"2048"_s, 2048, 0, u"BINARY(2048)"_s},
        {u"TIMESTAMP"_s, u"7"_s, 0, 0, u"TIMESTAMP"_s},
        {u"TIMESTAMP"_s, u"8"_s, 2, 0, u"TIMESTAMP(2)"_s},
        {u"TIMESTAMP"_s, u"9"_s, 4, 0, u"TIMESTAMP(4)"_s},
        {u"TIMESTAMP"_s, u"10"_s, 6, 0, u"TIMESTAMP(6)"_s},
        // Other types keep what the attribute had.
        {u"INTEGER"_s, u"4"_s, -1, -1, u"INTEGER"_s},
        {u"FLOAT"_s, u"8"_s, -1, -1, u"FLOAT"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.type + u" "_s + c.length).toStdString());
        int length = -1;
        int scale = -1;
        HiRDBLength(c.type, c.length, length, scale);
        EXPECT_EQ(length, c.dataLength);
        EXPECT_EQ(scale, c.dataScale);
        EXPECT_EQ(HiRDBTypeText(c.type, c.length), c.declared);
    }
}

TEST_F(HiRDBCatalogueTest, FunctionDropTextAndProcedures)
{
    TkrSource *f = module.ReverseSource(model.get(), u"APP"_s, u"F_TAX"_s, kObjTypeFunction, 7, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->DBMappingID(), 7);
    EXPECT_EQ(f->HiRFuncDrop(), u"DROP FUNCTION "_s + model->DQuote(u"APP"_s) + u'.' +
                                    model->DQuote(u"F_TAX"_s) +
                                    u" (DECIMAL(9,2), char(3), INTEGER) WITH PROGRAM"_s);
    // A schema spelt public in any case drops a public function.
    EXPECT_EQ(HiRDBFunctionDrop(*model, u"public"_s, u"F"_s, u"INTEGER"_s),
              u"DROP PUBLIC FUNCTION "_s + model->DQuote(u"F"_s) + u" (INTEGER) WITH PROGRAM"_s);
    // A procedure is not found among the functions, nor an unknown kind.
    EXPECT_THROW(module.ReverseSource(model.get(), u"APP"_s, u"P_LOG"_s, kObjTypeFunction, 0, 0), EkrDBError);
    EXPECT_THROW(module.ReverseSource(model.get(), u"APP"_s, u"P_LOG"_s, 101, 0, 0), EkrDBError);
    EXPECT_EQ(model->Sources().Count(), 1);
}

TEST_F(HiRDBCatalogueTest, MissingObjectsRaiseTheirMessagesAndCreateNothing)
{
    TkrModelInstance *m = model.get();
    ExpectDBError([&] { module.ReverseEntity(m, u"APP"_s, u"NOPE"_s, 0, {}); },
                  u"APP.NOPEが見つかりません。"_s);
    ExpectDBError([&] { module.ReverseView(m, u"APP"_s, u"NOPE"_s, 0, {}); },
                  u"ビュー情報の取得に失敗しました。( APP . NOPE )"_s);
    ExpectDBError([&] { module.ReverseSource(m, u"APP"_s, u"NOPE"_s, kObjTypeProcedure, 0, 0); },
                  u"PROCEDURE,FUNCTION情報の取得に失敗しました。( NOPE )"_s);
    EXPECT_EQ(module.ReverseTBS(m, u"RU01"_s), nullptr);
    EXPECT_EQ(m->Entities().Count(), 0);
    EXPECT_EQ(m->Views().Count(), 0);
    EXPECT_EQ(m->Sources().Count(), 0);
}

TEST_F(HiRDBCatalogueTest, InferredPrimaryKeyTakesTheFirstUniqueIndex)
{
    UseJson(R"j([
      {"sql": "SELECT TABLE_NAME, TABLE_COMMENT, RDAREA_NAME, FREE_AREA, FREE_PAGE, SEGMENT_REUSE, REUSE_SEGMENT_SIZE, REUSE_SEGMENT_SIZE_TYPE, ENQ_RESOURCE_SIZE, FIX_TABLE FROM MASTER.SQL_TABLES WHERE TABLE_TYPE = 'BASE TABLE' AND TABLE_SCHEMA = ? WITHOUT LOCK",
       "params": ["APP"], "columns": ["A","B","C","D","E","F","G","H","I","J"],
       "rows": [["T1", null, "RU01", null, null, null, null, null, null, null]]},
      {"sql": "SELECT TABLE_NAME, COLUMN_NAME, RTRIM(DATA_TYPE) DATA_TYPE, CASE WHEN RTRIM(DATA_TYPE) = 'BINARY' THEN LTRIM(RTRIM(LOB_LENGTH)) ELSE LTRIM(DATA_LENGTH) END LENGTH, IS_NULLABLE, DEFAULT_VALUE, COLUMN_COMMENT FROM MASTER.SQL_COLUMNS WHERE TABLE_SCHEMA = ? ORDER BY TABLE_NAME, COLUMN_ID WITHOUT LOCK",
       "params": ["APP"], "columns": ["A","B","C","D","E","F","G"],
       "rows": [["T1", "A", "INTEGER", "4", "NO", null, null], ["T1", "B", "INTEGER", "4", "NO", null, null]]},
      {"sql": "SELECT TABLE_NAME, CONSTRAINT_NAME, 'C', CHK_SOURCE FROM MASTER.SQL_CHECKS WHERE TABLE_SCHEMA = ? WITHOUT LOCK",
       "params": ["APP"], "columns": ["A","B","C","D"], "rows": []},
      {"sql": "SELECT TABLE_NAME, INDEX_NAME, COLUMN_NAME FROM MASTER.SQL_INDEX_COLINF WHERE TABLE_SCHEMA = ? ORDER BY TABLE_NAME, INDEX_NAME, INDEX_ORDER WITHOUT LOCK",
       "params": ["APP"], "columns": ["A","B","C"], "rows": [["T1", "IX_A", "A"], ["T1", "UX_B", "B"], ["T1", "UX_AB", "A"]]},
      {"sql": "SELECT TABLE_NAME, TABLE_SCHEMA, INDEX_NAME, UNIQUE_TYPE, PRIMARY_KEY, RDAREA_NAME, FREE_AREA FROM MASTER.SQL_INDEXES WHERE TABLE_SCHEMA = ? WITHOUT LOCK",
       "params": ["APP"], "columns": ["A","B","C","D","E","F","G"],
       "rows": [["T1", "APP", "IX_A", "N", "N", null, null], ["T1", "APP", "UX_B", "U", "N", null, null], ["T1", "APP", "UX_AB", "U", "N", null, null]]}
    ])j");
    DbProgramState().flgTrgReverse = false;
    model->DBOption.InferPK = true;
    TkrEntityInstance *e = module.ReverseEntity(model.get(), u"APP"_s, u"T1"_s, 0, {});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->PrimaryKey()->PhysicalName(), u"UX_B"_s);
    QStringList names;
    for (const TkrIndex *x : e->Indexes())
        names << x->PhysicalName();
    names.sort();
    EXPECT_EQ(names, (QStringList{u"IX_A"_s, u"UX_AB"_s, u"UX_B"_s}));
    EXPECT_EQ(e->Attributes().GetItem(1)->IsPrimaryKey(), true);
    EXPECT_EQ(e->Attributes().GetItem(0)->IsPrimaryKey(), false);
}

TEST_F(HiRDBCatalogueTest, UsersVersionAndFlags)
{
    EXPECT_EQ(module.GetDBVersion(0), 8);
    EXPECT_EQ(module.GetDBVersion(12), 8);
    QStringList users = {u"old"_s};
    module.GetUsers(users);
    EXPECT_EQ(users, (QStringList{u"APP"_s, u"HIRDBA"_s}));

    module.UserName = u"HIRDBA"_s;
    module.GetDBAUsers();
    EXPECT_TRUE(module.DBAUser);
    // Only an upper-case Y is the privilege.
    module.UserName = u"APP"_s;
    module.GetDBAUsers();
    EXPECT_FALSE(module.DBAUser);
    module.GetRoutinsTbl();
    EXPECT_TRUE(module.Routins);

    // A first routine row without a schema is no routine table.
    UseJson(R"j([{"sql": "SELECT ROUTINE_SCHEMA FROM MASTER.SQL_ROUTINES WITHOUT LOCK",
                  "columns": ["ROUTINE_SCHEMA"], "rows": [[""], ["APP"]]}])j");
    module.GetRoutinsTbl();
    EXPECT_FALSE(module.Routins);

    // A dictionary that cannot be read: the logged-on user alone, flags false.
    UseJson("[]");
    module.UserName = u"ME"_s;
    module.GetUsers(users);
    EXPECT_EQ(users, QStringList{u"ME"_s});
    module.GetDBAUsers();
    EXPECT_FALSE(module.DBAUser);
    module.GetRoutinsTbl();
    EXPECT_FALSE(module.Routins);
    EXPECT_EQ(module.GetDBVersion(0), 8);
}

TEST_F(HiRDBCatalogueTest, NamesFollowTheConnection)
{
    QStringList status;
    module.SetStatusCallback([&](const QString &s) { status << s; });
    module.UserName = u"APP"_s;
    module.DataBaseName = u"HIRDB1"_s;
    module.Disconnect();
    EXPECT_TRUE(module.UserName.isEmpty());
    EXPECT_TRUE(module.DataBaseName.isEmpty());
    EXPECT_EQ(status, QStringList{u"データベース未接続"_s});
    // A logon that fails keeps no names.
    TkrDbConnectParams p;
    p.user = u" u "_s;
    p.password = u"p;w}d"_s;
    p.database = u"KR_NO_SUCH_DATA_SOURCE"_s;
    EXPECT_THROW(module.ConnectODBC(p), EkrError);
    EXPECT_FALSE(module.Connected());
    EXPECT_TRUE(module.UserName.isEmpty());
    EXPECT_TRUE(module.DataBaseName.isEmpty());
}

TEST(HiRDBTextsTest, TheProgramWideModuleServesHiRDB)
{
    EXPECT_EQ(CatalogueModuleFor(dtHiRDB), &dmHiRDB());
    EXPECT_EQ(CatalogueModule(TkrCatalogueSlot::HiRDB), &dmHiRDB());
}

} // namespace
