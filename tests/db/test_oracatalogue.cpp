// The Oracle module on recorded catalogue replies: no Oracle server runs
// here, and the replay session refuses any question it has no reply for, so
// a changed question text fails here instead of reading stale rows.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "catalogtest.h"
#include "db/doracle.h"
#include "db/schemareader.h"
#include "db/dependenttable.h"
#include "forward/ddlgolden.h"
#include "forward/forwardscript.h"
#include "model/storage.h"
#include "model/tablespace.h"
#include "platform/dbsession_replay.h"

using namespace Qt::StringLiterals;
using cattest::Dump;

namespace {

// The fixture's key to a table of another schema, which a read of one schema names.
const QString kRemoteKey = u"SALES_HIST.FK_HIST_REMOTE: 参照先のテーブル OTHER.REMOTE_T がモデルにないため、リレーションを作りませんでした。"_s;

// The fixture directory comes from the environment variable KR_TEST_FIXTURES, decoded in the
// system's local encoding. With the variable unset the path begins at "/replay/", so the
// recordings are looked for at the root of the file system and the callers' EXPECT on loading or
// opening reports it.
QString ReplayPath(const QString &name)
{
    return QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u"/replay/"_s + name;
}

// Loads a recording and hands its ownership to the caller, which passes it on to the module's
// UseSession. The check is an EXPECT because an ASSERT cannot stand in a function that returns a
// value: after a failed load the session is still returned, and the test goes on to fail at its
// questions as well.
std::unique_ptr<TkrReplaySession> ReplayFile(const QString &name)
{
    auto s = std::make_unique<TkrReplaySession>();
    EXPECT_TRUE(s->loadFixture(ReplayPath(name))) << s->lastError().text.toStdString();
    s->connect({});
    return s;
}

// The same for replies built in memory. Two shapes of JSON come in here: an object with a
// "replies" array, as PatchedReply writes it, and a bare array of replies, as Catalogue and the
// short literals of the text tests give it.
std::unique_ptr<TkrReplaySession> ReplayJson(const QByteArray &json)
{
    auto s = std::make_unique<TkrReplaySession>();
    EXPECT_TRUE(s->loadFixtureJson(json)) << s->lastError().text.toStdString();
    s->connect({});
    return s;
}

// Turns one storage clause into text that can be compared: a line of its scalar values, then a
// line per partition and per sub-partition. A value that is not set leaves nothing after its
// equals sign, so "pi=" (not given) and "pi=0" (given as zero) stay different in the expected
// lists.
QString Storage(const TkrStorage &st)
{
    QStringList out;
    // The first arg fills %1 with the type number, then one call with eight strings fills %2 to
    // %9. The second literal counts from %1 again, so a new field needs its marker and its
    // argument added in the same one of the two pieces.
    out << u"type=%1 ts=%2 pf=%3 pu=%4 it=%5 mt=%6 ie=%7 ne=%8 mn=%9"_s.arg(int(st.StorageType()))
                   .arg(st.TableSpace(), st.PctFree(), st.PctUsed(), st.IniTrans(), st.MaxTrans(),
                        st.InitExtent(), st.NextExtent(), st.MinExtent()) +
               u" mx=%1 pi=%2 fl=%3 fg=%4 bp=%5 log=%6 cache=%7 oc=%8 key=%9"_s
                   .arg(st.MaxExtent(), st.PctIncrease(), st.FreeLists(), st.FreeGroup())
                   .arg(int(st.BufferPool()))
                   .arg(st.Logging())
                   .arg(st.Cache())
                   .arg(int(st.OnCommit()))
                   .arg(st.PartitionKey()) +
               u" subkey="_s + st.SubPartitionKey();
    // Writes the In-Memory options as used/compression/priority/distribute/duplicate. Options that
    // were read but hold nothing show as "0/未指定/未指定/未指定/未指定", while options nobody filled show as
    // "0////"; the expected lines tell the two cases apart.
    auto im = [](const TkrInMemoryInf &i) {
        return u"%1/%2/%3/%4/%5"_s.arg(i.bUsed).arg(i.wDetail.Comp, i.wDetail.Priority, i.wDetail.Distribute,
                                                    i.wDetail.Duplicate);
    };
    // Partitions are listed in the order the model holds them, without sorting. The order is part
    // of what is tested: P2023 has to come before P_MAX, since range partitions are written by
    // rising bound.
    for (const TkrPartition *p : st.Partitions())
        out << u"  PART %1 [%2] ts=%3 ie=%4 ne=%5 mx=%6 bp=%7 im=%8"_s
                   .arg(p->PartitionName, p->HighValue, p->TableSpace, p->InitExtent, p->NextExtent,
                        p->MaxExtent)
                   .arg(int(p->BufferPool))
                   .arg(im(p->InMemoryInf));
    for (const TkrSubPartition *p : st.SubPartitions())
        out << u"  SUB %1/%2 ts=%3 im=%4"_s.arg(p->PartitionName, p->SubPartitionName, p->TableSpace,
                                                im(p->InMemoryInf));
    return out.join(u'\n');
}

// Storage and In-Memory options of every table and index, tables by name.
QString StorageDump(const TkrModelInstance &m)
{
    // The map sorts the tables by physical name, so the text does not depend on the order in which
    // they were read. A second table of the same name would replace the first one in the map and
    // vanish from the dump.
    QMap<QString, const TkrEntityInstance *> byName;
    for (const TkrEntityInstance *e : m.Entities())
        byName.insert(e->PhysicalName(), e);
    QStringList out;
    for (const TkrEntityInstance *e : std::as_const(byName)) {
        const TkrInMemoryTbl &im = e->InMemory();
        out << u"TABLE %1 %2"_s.arg(e->PhysicalName(), Storage(e->Storage()));
        out << u"  IM %1/%2/%3/%4/%5/%6"_s.arg(im.UsedTbl())
                   .arg(im.UsedCol())
                   .arg(im.Comp(), im.Priority(), im.Distribute(), im.Duplicate());
        // A column gets a line when it is marked as used or when its compression is anything but
        // 未指定. "NO INMEMORY" therefore prints a line, while a column whose options were not
        // touched prints none; the version cases use this when they demand that no "COLIM" occurs
        // at all.
        for (const TkrAttribute *a : e->Attributes())
            if (a->InMemory().Used() || a->InMemory().Comp() != u"未指定")
                out << u"  COLIM %1 %2/%3"_s.arg(a->ColumnName())
                           .arg(a->InMemory().Used())
                           .arg(a->InMemory().Comp());
        // Indexes are sorted by name as well. SALES_HIST has an entry without a name and without
        // columns; its empty key sorts first and gives the line "  INDEX  type=0 ..." with two
        // blanks after INDEX.
        QMap<QString, const TkrIndex *> indexes;
        for (const TkrIndex *x : e->Indexes())
            indexes.insert(x->PhysicalName(), x);
        for (const TkrIndex *x : std::as_const(indexes))
            out << u"  INDEX %1 %2"_s.arg(x->PhysicalName(), Storage(x->Storage()));
    }
    return out.join(u'\n');
}

// Unlike tables and indexes, tablespaces are printed in model order, so that a test can check that
// they were created in the order of their first use. Each is followed by its data files, also in
// the order held.
QString TableSpaceDump(const TkrModelInstance &m)
{
    QStringList out;
    for (const TkrTableSpace *t : m.TableSpaces()) {
        const TkrInMemoryTbl &im = t->InMemory();
        // The In-Memory part takes the markers %7 to %9 of the second piece, and the last one
        // receives priority, distribute and duplicate already joined by slashes. The result has
        // the same five parts as in StorageDump: "im=1//HIGH/AUTO/NO DUPLICATE" means used, with
        // an empty compression.
        out << u"TBS %1 type=%2 online=%3 log=%4 ro=%5 ie=%6 ne=%7 mn=%8 mx=%9"_s.arg(t->Name())
                       .arg(int(t->TBSType()))
                       .arg(t->OnLine())
                       .arg(t->Logging())
                       .arg(t->ReadOnly())
                       .arg(t->InitExtent(), t->NextExtent(), t->MinExtent(), t->MaxExtent()) +
                   u" pi=%1 min=%2 bs=%3 local=%4 ext=%5 seg=%6 im=%7/%8/%9"_s
                       .arg(t->PctIncrease(), t->Minimum(), t->BlockSize(), t->LocalSize())
                       .arg(int(t->ExtManagement()))
                       .arg(int(t->SegManagement()))
                       .arg(im.UsedTbl())
                       .arg(im.Comp(), im.Priority() + u'/' + im.Distribute() + u'/' + im.Duplicate());
        for (const TkrDataFile *f : t->DataFiles())
            out << u"  FILE %1 size=%2 next=%3 max=%4 path=%5 uni=%6"_s.arg(f->FileName, f->Size, f->Next,
                                                                            f->Max, f->Path, f->UniNext);
    }
    return out.join(u'\n');
}

// The whole creating script of a read model, tablespaces, every storage
// clause and triggers included.
QStringList ForwardScript(TkrModelInstance &m)
{
    // The switches are set on the model itself, which is why the parameter is not const, and they
    // stay on after the call. With them off, the script would not be the full one that the golden
    // files hold.
    TkrDBOption &o = m.DBOption;
    o.ShowExtent = o.ShowExtentPct = o.ShowExtentTrn = o.ShowExtentTBS = o.ShowExtentStorage =
        o.ShowExtentCacheLog = true;
    TkrForwardSelection sel = TkrForwardSelection::AllObjects(m, true, true);
    sel.Triggers = true;
    sel.CreateTBS = true;
    QStringList S;
    MakeForwardSQL(m, sel, S);
    return S;
}

// Fixture for tests that run the real module against recorded replies. A test gives the module a
// session and gets a fresh model, either through Open or by hand when it changes the replies
// first, and then reads schema SALES or single objects into it. The module lives as long as the
// test; the model may be replaced several times within one.
class OraCatalogueTest : public ::testing::Test
{
protected:
    // This flag belongs to the whole program, not to the module: with it on, the read brings the
    // triggers that the expected dumps list. TearDown has to switch it off again, or later tests
    // in the same process would read under a setting they did not ask for.
    void SetUp() override { DbProgramState().flgTrgReverse = true; }
    void TearDown() override
    {
        module.Disconnect();
        DbProgramState().flgTrgReverse = false;
    }

    // The model's versions come from the server, as the logon stores them.
    void Open(const QString &fixture)
    {
        // The session goes in first, because the two version calls below put their question to it.
        // The argument 0 leaves the answer to the server; a number other than 0 can come back as
        // it is, as the test with GetDBVersion(5) shows.
        module.UseSession(ReplayFile(fixture));
        model = cattest::NewModel(dtOracle);
        model->DBOption.DBVersion = module.GetDBVersion(0);
        model->DBOption.DBVersionEx = module.GetDBVersionEx(0);
    }

    // Finds a table by its exact physical name, case included, and gives nullptr when there is
    // none, which the tests also use to prove that a table was not kept. The pointer belongs to
    // the current model and is dead once a test assigns a new one.
    TkrEntityInstance *Entity(const QString &pname) const
    {
        for (TkrEntityInstance *e : model->Entities())
            if (e->PhysicalName() == pname)
                return e;
        return nullptr;
    }

    TdmOracle module;
    std::unique_ptr<TkrModelInstance> model;
};

TEST_F(OraCatalogueTest, ReadsEveryObjectOfA12cServerWithoutTheInMemoryView)
{
    // The whole result of one read is pinned here: objects, storage and tablespaces as full dumps,
    // then the DDL written from them. The next test only samples lines for the other server
    // versions, so this is the place where an unexpected extra line shows up.
    Open(u"catalogue_oracle_12010002.json"_s);
    EXPECT_EQ(model->DBOption.DBVersion, 120100);
    EXPECT_EQ(model->DBOption.DBVersionEx, 12010002);
    const TkrReadSchemaResult r = ReadSchema(module, *model, u"SALES"_s);
    // The log is compared as a whole, so any further warning fails the test. The one line allowed
    // is the foreign key to OTHER.REMOTE_T, a table outside the schema being read.
    EXPECT_EQ(r.log, QStringList{kRemoteKey}) << r.log.join(u'\n').toStdString();
    EXPECT_EQ(r.tables, 5);
    EXPECT_EQ(r.views, 1);
    EXPECT_EQ(r.sources, 3);

    // A check that became the rule of a column is not repeated as a CHECK line: CK_STATUS and
    // CK_CREDIT stand on their columns, while CK_DATES, CK_STATUS2 and CK_RATE follow the indexes.
    // In the same way SALES_HIST, whose columns all have pk=0, still shows a type=0 index line
    // with no name and no columns.
    const QStringList expected = {
        u"TABLE CUSTOMERS [CUSTOMERS] def=顧客の一覧 engine="_s,
        u"  COL CUST_ID [CUST_ID] NUMBER(10,0) nn=1 pk=1 default= rule= rulename= def=顧客番号"_s,
        // Characters, not the 80 bytes the column takes.
        u"  COL NAME [NAME] VARCHAR2(20,0) nn=1 pk=0 default= rule= rulename= def="_s,
        // The default keeps its trailing blank; the check on the column alone becomes its rule.
        u"  COL STATUS [STATUS] CHAR(1,0) nn=1 pk=0 default='A'  rule=STATUS IN ('A','B') rulename=CK_STATUS def="_s,
        // A default of NULL is no default.
        u"  COL NOTE [NOTE] NVARCHAR2(100,0) nn=0 pk=0 default= rule= rulename= def="_s,
        // NUMBER without precision has no length; CREDIT>0 names the column as a whole word.
        u"  COL CREDIT [CREDIT] NUMBER(0,0) nn=0 pk=0 default=0 rule=CREDIT>0 rulename=CK_CREDIT def="_s,
        u"  COL RATE [RATE] NUMBER(10,2) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  COL START_DATE [START_DATE] DATE(0,0) nn=0 pk=0 default=SYSDATE\n rule= rulename= def="_s,
        u"  COL END_DATE [END_DATE] DATE(0,0) nn=0 pk=0 default= rule= rulename= def="_s,
        // A type whose length is mandatory takes DATA_LENGTH.
        u"  COL PHOTO [PHOTO] RAW(16,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  INDEX IX_CUST_STATUS type=3 func=0 [] cols=STATUS,CUST_ID deferrable=0"_s,
        u"  INDEX IX_CUST_UPPER type=3 func=1 [UPPER(\"NAME\"),TRIM(\"NOTE\")] cols= deferrable=0"_s,
        u"  INDEX PK_CUSTOMERS type=0 func=0 [] cols=CUST_ID deferrable=0"_s,
        u"  INDEX UQ_CUST_NAME type=1 func=0 [] cols=NAME deferrable=0"_s,
        u"  INDEX UX_CUST_RATE type=2 func=0 [] cols=RATE deferrable=0"_s,
        // Two columns; a second check on STATUS (the other name is a literal); a deferred one.
        u"  CHECK CK_DATES START_DATE <= END_DATE"_s,
        u"  CHECK CK_STATUS2 \"STATUS\" <> 'END_DATE'"_s,
        u"  CHECK CK_RATE RATE < 100"_s,
        u"  TRIGGER TRG_CUST_AUDIT CREATE TRIGGER SALES.TRG_CUST_AUDIT | AFTER DELETE  | ON SALES.CUSTOMERS "
        u"| "
        u"REFERENCING NEW AS NEW OLD AS OLD | BEGIN |   NULL; | END;"_s,
        u"TABLE EMPLOYEES [EMPLOYEES] def= engine="_s,
        u"  COL EMP_ID [EMP_ID] NUMBER(6,0) nn=1 pk=1 default= rule= rulename= def="_s,
        u"  COL MANAGER_ID [MANAGER_ID] NUMBER(6,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  INDEX PK_EMP type=0 func=0 [] cols=EMP_ID deferrable=0"_s,
        u"TABLE ORDERS [ORDERS] def= engine="_s,
        u"  COL CUST_ID [CUST_ID] NUMBER(10,0) nn=1 pk=1 default= rule= rulename= def="_s,
        u"  COL ORDER_ID [ORDER_ID] NUMBER(10,0) nn=1 pk=1 default= rule= rulename= def="_s,
        u"  COL ORDER_DATE [ORDER_DATE] DATE(0,0) nn=1 pk=0 default= rule= rulename= def="_s,
        // The key's own index SYS_IDX_9 is no index of its own.
        u"  INDEX IX_ORDERS_DATE type=3 func=0 [] cols=ORDER_DATE deferrable=0"_s,
        u"  INDEX ORDERS_PK type=0 func=0 [] cols=CUST_ID,ORDER_ID deferrable=0"_s,
        u"  TRIGGER TRG_ORDERS CREATE TRIGGER SALES.TRG_ORDERS | BEFORE INSERT OR UPDATE OF ORDER_DATE, "
        u"CUST_ID | "
        u"ON SALES.ORDERS | REFERENCING NEW AS NEW OLD AS OLD | FOR EACH ROW WHEN (new.CUST_ID > 0) | BEGIN "
        u"|   "
        u":new.ORDER_DATE := SYSDATE; | END;"_s,
        u"TABLE SALES_HIST [SALES_HIST] def= engine="_s,
        u"  COL SALE_DATE [SALE_DATE] DATE(0,0) nn=1 pk=0 default= rule= rulename= def="_s,
        u"  COL CUST_ID [CUST_ID] NUMBER(10,0) nn=1 pk=0 default= rule= rulename= def="_s,
        u"  COL REGION [REGION] VARCHAR2(10,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  INDEX  type=0 func=0 [] cols= deferrable=0"_s,
        u"TABLE TMP_WORK [TMP_WORK] def= engine="_s,
        u"  COL ID [ID] NUMBER(10,0) nn=1 pk=1 default= rule= rulename= def="_s,
        u"  INDEX PK_TMP type=0 func=0 [] cols=ID deferrable=0"_s,
        // Self reference: never identifying. All key columns of ORDERS: identifying.
        // The key of another owner's table is not in the model: skipped.
        u"REL FK_EMP_MGR EMPLOYEES->EMPLOYEES type=1 notnulls=0 actions=2/3 key=PK_EMP deferrable=0 "
        u"pairs=MANAGER_ID->EMP_ID"_s,
        u"REL FK_HIST_CUST CUSTOMERS->SALES_HIST type=1 notnulls=0 actions=0/0 key=PK_CUSTOMERS deferrable=0 "
        u"pairs=CUST_ID->CUST_ID"_s,
        u"REL FK_ORDERS_CUST CUSTOMERS->ORDERS type=0 notnulls=1 actions=2/1 key=PK_CUSTOMERS deferrable=1 "
        u"pairs=CUST_ID->CUST_ID"_s,
        u"VIEW V_CUST [V_CUST] def=顧客ビュー ddl=select CUST_ID, NAME as 名前 from CUSTOMERS where STATUS = "
        u"'A' "
        u"cols=CUST_ID[CUST_ID|顧客番号],名前[名前|]"_s,
        // Aligned blanks give up room for the schema; only the name after the keyword is qualified.
        u"SOURCE ALIGNED type=0 args= ret= ddl=CREATE PROCEDURE SALES.ALIGNED IS\r\nBEGIN\r\n  NULL;\r\nEND;"_s,
        u"SOURCE GET_RATE type=1 args= ret= ddl=CREATE FUNCTION SALES.GET_RATE RETURN NUMBER IS\r\nBEGIN\r\n "
        u" "
        u"RETURN 1;\r\nEND;"_s,
        u"SOURCE PROC type=0 args= ret= ddl=CREATE procedure SALES.PROC(p in number) is\r\nbegin\r\n  "
        u"null;\r\nend;"_s,
    };
    // Both sides are joined into one standard string, which lets GoogleTest print a line by line
    // difference when they are not equal. Order counts, and a missing line fails just as an extra
    // one does.
    EXPECT_EQ(Dump(*model).toStdString(), expected.join(u'\n').toStdString());

    // The three rules are the table checks in the order of the dump: CK_DATES, CK_STATUS2,
    // CK_RATE. Their number is asserted before they are asked by index, and index 2 is the
    // deferred CK_RATE. The dump does not print this flag for checks, so it is tested here.
    const TkrEntityInstance *cust = Entity(u"CUSTOMERS"_s);
    ASSERT_NE(cust, nullptr);
    ASSERT_EQ(cust->Rules().Count(), 3);
    EXPECT_FALSE(cust->Rules().GetDeferrable(0));
    EXPECT_TRUE(cust->Rules().GetDeferrable(2));

    // The upper bound shared by P2023 of ORDERS, its local index, and P1 of SALES_HIST. It is
    // compared character by character, so the blank in front of the year inside the literal
    // matters.
    const QString bound =
        u"TO_DATE(' 2024-01-01 00:00:00', 'SYYYY-MM-DD HH24:MI:SS', 'NLS_CALENDAR=GREGORIAN')"_s;
    // Extents of tables, indexes and partitions are in KB here, while the tablespace list further
    // down stays in bytes: 65536 bytes appear as ie=64 in this list and as ie=65536 in that one.
    // Columns print "NO INMEMORY" even for CUSTOMERS, which is kept in memory, because this
    // recording does not let the module read the In-Memory column view.
    const QStringList storage = {
        // 64 KB, 1 MB, UNLIMITED from 2147483645, CACHE with leading blanks.
        u"TABLE CUSTOMERS type=0 ts=USERS pf=10 pu=40 it=1 mt=255 ie=64 ne=1024 mn=1 mx=UNLIMITED pi= fl=1 "
        u"fg=1 "
        u"bp=0 log=1 cache=1 oc=0 key= subkey="_s,
        u"  IM 1/0/FOR QUERY LOW/未指定/AUTO/NO DUPLICATE"_s,
        u"  COLIM CUST_ID 0/NO INMEMORY"_s,
        u"  COLIM NAME 0/NO INMEMORY"_s,
        u"  COLIM STATUS 0/NO INMEMORY"_s,
        u"  COLIM NOTE 0/NO INMEMORY"_s,
        u"  COLIM CREDIT 0/NO INMEMORY"_s,
        u"  COLIM RATE 0/NO INMEMORY"_s,
        u"  COLIM START_DATE 0/NO INMEMORY"_s,
        u"  COLIM END_DATE 0/NO INMEMORY"_s,
        u"  COLIM PHOTO 0/NO INMEMORY"_s,
        u"  INDEX IX_CUST_STATUS type=0 ts=IDX pf=10 pu= it=2 mt=255 ie=64 ne=64 mn=1 mx=UNLIMITED pi= fl=1 "
        u"fg=1 "
        u"bp=0 log=1 cache=0 oc=0 key= subkey="_s,
        u"  INDEX IX_CUST_UPPER type=0 ts=IDX pf=10 pu= it=2 mt=255 ie=64 ne=64 mn=1 mx=UNLIMITED pi= fl=1 "
        u"fg=1 "
        u"bp=0 log=1 cache=0 oc=0 key= subkey="_s,
        u"  INDEX PK_CUSTOMERS type=0 ts=IDX pf=10 pu= it=2 mt=255 ie=128 ne= mn=1 mx=UNLIMITED pi= fl=1 "
        u"fg=1 "
        u"bp=2 log=0 cache=0 oc=0 key= subkey="_s,
        u"  INDEX UQ_CUST_NAME type=0 ts=IDX pf=10 pu= it=2 mt=255 ie=64 ne= mn=1 mx=UNLIMITED pi= fl=1 fg=1 "
        u"bp=0 log=1 cache=0 oc=0 key= subkey="_s,
        u"  INDEX UX_CUST_RATE type=0 ts=IDX pf=10 pu= it=2 mt=255 ie=64 ne= mn=1 mx=UNLIMITED pi= fl=1 fg=1 "
        u"bp=0 log=1 cache=0 oc=0 key= subkey="_s,
        // 2147483644 is still a number.
        u"TABLE EMPLOYEES type=0 ts=USERS pf=10 pu=40 it=1 mt=255 ie=64 ne= mn=1 mx=2147483644 pi=0 fl=1 "
        u"fg=1 "
        u"bp=1 log=0 cache=0 oc=0 key= subkey="_s,
        u"  IM 0/0/未指定/未指定/未指定/未指定"_s,
        u"  COLIM EMP_ID 0/NO INMEMORY"_s,
        u"  COLIM MANAGER_ID 0/NO INMEMORY"_s,
        u"  INDEX PK_EMP type=0 ts=USERS pf=10 pu= it=2 mt=255 ie=64 ne= mn=1 mx=UNLIMITED pi= fl=1 fg=1 "
        u"bp=0 log=1 cache=0 oc=0 key= subkey="_s,
        // Range partitions in position order; 4 GB gives 4194304 KB.
        u"TABLE ORDERS type=1 ts= pf= pu= it= mt= ie= ne= mn= mx= pi= fl= fg= bp=0 log=0 cache=0 oc=0 "
        u"key=ORDER_DATE subkey="_s,
        u"  PART P2023 ["_s + bound +
            u"] ts=USERS ie=4194304 ne=1024 mx=UNLIMITED bp=0 im=0/未指定/未指定/未指定/未指定"_s,
        u"  PART P_MAX [MAXVALUE] ts=USERS ie=64 ne= mx=2147483644 bp=1 im=0/未指定/未指定/未指定/未指定"_s,
        u"  IM 0/0/未指定/未指定/未指定/未指定"_s,
        u"  COLIM CUST_ID 0/NO INMEMORY"_s,
        u"  COLIM ORDER_ID 0/NO INMEMORY"_s,
        u"  COLIM ORDER_DATE 0/NO INMEMORY"_s,
        // A local partitioned index; its partitions carry no In-Memory options.
        u"  INDEX IX_ORDERS_DATE type=10 ts= pf= pu= it= mt= ie= ne= mn= mx= pi= fl= fg= bp=0 log=0 cache=0 "
        u"oc=0 "
        u"key=ORDER_DATE subkey="_s,
        u"  PART P2023 ["_s + bound + u"] ts=IDX ie=64 ne=64 mx=UNLIMITED bp=0 im=0////"_s,
        u"  PART P_MAX [MAXVALUE] ts=IDX ie=64 ne=64 mx=UNLIMITED bp=0 im=0////"_s,
        // The key's storage comes from its index of another name.
        u"  INDEX ORDERS_PK type=0 ts=USERS pf=10 pu= it=2 mt=255 ie=4194304 ne= mn=1 mx=UNLIMITED pi= fl=1 "
        u"fg=1 "
        u"bp=1 log=1 cache=0 oc=0 key= subkey="_s,
        // Range-hash with keys of one and two columns; sub-partitions in partition order.
        u"TABLE SALES_HIST type=6 ts= pf= pu= it= mt= ie= ne= mn= mx= pi= fl= fg= bp=0 log=0 cache=0 oc=0 "
        u"key=SALE_DATE subkey=CUST_ID, REGION"_s,
        u"  PART P1 ["_s + bound + u"] ts= ie= ne= mx= bp=0 im=1/未指定/HIGH/AUTO/NO DUPLICATE"_s,
        u"  PART P2 [MAXVALUE] ts= ie= ne= mx= bp=0 im=0/未指定/未指定/未指定/未指定"_s,
        u"  SUB P1/SYS_SUBP1 ts=USERS im=1/FOR QUERY LOW/未指定/未指定/未指定"_s,
        u"  SUB P1/SYS_SUBP2 ts=USERS im=0/未指定/未指定/未指定/未指定"_s,
        u"  SUB P2/SYS_SUBP3 ts=USERS im=0/未指定/未指定/未指定/未指定"_s,
        u"  IM 0/0/未指定/未指定/未指定/未指定"_s,
        u"  COLIM SALE_DATE 0/NO INMEMORY"_s,
        u"  COLIM CUST_ID 0/NO INMEMORY"_s,
        u"  COLIM REGION 0/NO INMEMORY"_s,
        u"  INDEX  type=0 ts= pf= pu= it= mt= ie= ne= mn= mx= pi= fl= fg= bp=0 log=0 cache=0 oc=0 key= subkey="_s,
        // A global temporary table and its key: no tablespace, rows kept per session.
        u"TABLE TMP_WORK type=12 ts= pf= pu= it= mt= ie= ne= mn= mx= pi= fl= fg= bp=0 log=0 cache=0 oc=1 "
        u"key= "
        u"subkey="_s,
        u"  IM 0/0/未指定/未指定/未指定/未指定"_s,
        u"  COLIM ID 0/NO INMEMORY"_s,
        u"  INDEX PK_TMP type=12 ts= pf=10 pu= it=2 mt=255 ie= ne= mn= mx= pi= fl= fg= bp=0 log=0 cache=0 "
        u"oc=1 "
        u"key= subkey="_s,
    };
    EXPECT_EQ(StorageDump(*model).toStdString(), storage.join(u'\n').toStdString());

    // The tablespaces the tables and indexes name, in order of first use.
    EXPECT_EQ(r.storageObjects, 2);
    const QStringList spaces = {
        // Sizes in bytes as the catalogue gives them; system-sized extents write no size.
        u"TBS USERS type=0 online=1 log=1 ro=0 ie=65536 ne= mn=1 mx=2147483645 pi= min=65536 bs=8192 local= "
        u"ext=1 seg=0 im=0/未指定/未指定/未指定/未指定"_s,
        // 4194302 blocks and more: no limit; below, the limit in KB.
        u"  FILE /u01/oradata/ORCL/users01.dbf size=5120 next=1280 max=UNLIMITED path= uni="_s,
        u"  FILE /u01/oradata/ORCL/users02.dbf size=1024 next=0 max=0 path= uni="_s,
        // Uniform 4 MB extents; an empty default compression stays empty.
        u"TBS IDX type=0 online=1 log=0 ro=0 ie=4194304 ne=4194304 mn=1 mx=2147483645 pi=0 min=4194304 "
        u"bs=8192 "
        u"local=4194304 ext=1 seg=0 im=1//HIGH/AUTO/NO DUPLICATE"_s,
        u"  FILE /u01/oradata/ORCL/idx01.dbf size=2048 next=640 max=204800 path= uni="_s,
    };
    EXPECT_EQ(TableSpaceDump(*model).toStdString(), spaces.join(u'\n').toStdString());
    // The script is made last because ForwardScript changes options of the model. Where the dumps
    // check what was read, this checks that the same model is written back as the DDL stored under
    // this name.
    ddlt::ExpectGolden(u"reverse_12010002"_s, dtOracle, ForwardScript(*model));
}

// The tablespace lines of one version: what the server reports of USERS and
// IDX and of their files.
struct SpaceCase
{
    // The cases below fill these fields by position, so a field put in the middle would shift
    // values into the wrong place without a compile error, all of them being strings. idxIM is the
    // complete In-Memory text of IDX; that of USERS is the same in each version and is written out
    // in Spaces.
    QString usersLog, usersMin, idxMin, blockSize, ext, idxLocal, idxIM;
    QString users01, idx01; // next and max of the growing files
};

// Builds the full expected text of TableSpaceDump, five lines for two tablespaces and three files,
// with the parts that depend on the version put in. The result is compared for equality, so
// whatever is written out here is required of each server version in the list.
QString Spaces(const SpaceCase &c)
{
    return QStringList{
        u"TBS USERS type=0 online=1 log=%1 ro=0 ie=65536 ne= mn=1 mx=2147483645 pi= min=%2 bs=%3 local= "
        u"ext=%4 seg=0 im=0/未指定/未指定/未指定/未指定"_s.arg(c.usersLog, c.usersMin, c.blockSize, c.ext),
        u"  FILE /u01/oradata/ORCL/users01.dbf size=5120 %1 path= uni="_s.arg(c.users01),
        u"  FILE /u01/oradata/ORCL/users02.dbf size=1024 next=0 max=0 path= uni="_s,
        u"TBS IDX type=0 online=1 log=0 ro=0 ie=4194304 ne=4194304 mn=1 mx=2147483645 pi=0 min=%1 bs=%2 "
        u"local=%3 ext=%4 seg=0 im=%5"_s.arg(c.idxMin, c.blockSize, c.idxLocal, c.ext, c.idxIM),
        u"  FILE /u01/oradata/ORCL/idx01.dbf size=2048 %1 path= uni="_s.arg(c.idx01),
    }
        .join(u'\n');
}

// What other servers change in the same catalogue: one reply set per branch
// of the questions.
TEST_F(OraCatalogueTest, EachServerVersionReadsItsOwnColumns)
{
    const QString bound =
        u"TO_DATE(' 2024-01-01 00:00:00', 'SYYYY-MM-DD HH24:MI:SS', 'NLS_CALENDAR=GREGORIAN')"_s;
    const QString noIM = u"0/未指定/未指定/未指定/未指定"_s;
    // 8.0 on: the growth of files in KB; from 4194302 blocks on unlimited.
    const QString grows = u"next=1280 max=UNLIMITED"_s;
    const QString idxGrows = u"next=640 max=204800"_s;
    // The lists ask for samples and the golden file for the whole script. dumpLines and
    // storageLines must occur as complete lines, absent holds pieces of text that must occur
    // nowhere, and the tablespaces are compared in full. ver and verEx are what the recorded
    // version text must turn into.
    struct Case
    {
        const char *fixture;
        const char *golden;
        int ver;
        int verEx;
        QStringList dumpLines;    // lines of Dump that must be there
        QStringList storageLines; // lines of StorageDump that must be there
        QStringList absent;       // texts StorageDump must not hold
        SpaceCase spaces;
    };
    // A case stands for a version at which the module changes its questions, so a new branch there
    // needs a recording and an entry here. For example ORDERS is an ordinary table (type=0) at 7.1
    // and partitioned (type=1) from 8.0, and TMP_WORK changes from type=0 to type=12 between 8.0
    // and 8.1.7.
    const QList<Case> cases = {
        {"catalogue_oracle_70100.json",
         "reverse_70100",
         70100,
         7010000,
         // Byte lengths; the key's index is not named: an index of its own.
         {u"  COL NAME [NAME] VARCHAR2(80,0) nn=1 pk=0 default= rule= rulename= def="_s,
          u"  INDEX SYS_IDX_9 type=2 func=0 [] cols=CUST_ID,ORDER_ID deferrable=0"_s},
         // No partitions before 8.0, no temporary tables before 8.1; the
         // columns the server lacks arrive as a blank.
         {u"TABLE ORDERS type=0 ts= pf= pu= it= mt= ie= ne= mn= mx= pi= fl=  fg=  bp=0 log=0 cache=0 oc=0 "
          u"key= "
          u"subkey="_s,
          u"TABLE TMP_WORK type=0 ts= pf= pu= it= mt= ie= ne= mn= mx= pi= fl=  fg=  bp=0 log=0 cache=0 oc=0 "
          u"key= subkey="_s},
         {u"PART"_s, u"COLIM"_s},
         {u"0"_s, u" "_s, u" "_s, u"0"_s, u"0"_s, QString(), noIM, u"next=0 max=0"_s, u"next=0 max=0"_s}},
        {"catalogue_oracle_80000.json",
         "reverse_80000",
         80000,
         8000000,
         {u"  COL NAME [NAME] VARCHAR2(80,0) nn=1 pk=0 default= rule= rulename= def="_s},
         // Partitions and local indexes from 8.0; DURATION and the temporary rule not yet.
         {u"TABLE ORDERS type=1 ts= pf= pu= it= mt= ie= ne= mn= mx= pi= fl= fg= bp=0 log=0 cache=0 oc=0 "
          u"key=ORDER_DATE subkey="_s,
          u"  PART P2023 ["_s + bound + u"] ts=USERS ie=4194304 ne=1024 mx=UNLIMITED bp=0 im=0////"_s,
          u"  INDEX IX_ORDERS_DATE type=10 ts= pf= pu= it= mt= ie= ne= mn= mx= pi= fl= fg= bp=0 log=0 "
          u"cache=0 "
          u"oc=0 key=ORDER_DATE subkey="_s,
          u"  SUB P2/SYS_SUBP3 ts=USERS im=0////"_s,
          u"TABLE TMP_WORK type=0 ts= pf= pu= it= mt= ie= ne= mn= mx= pi= fl= fg= bp=0 log=0 cache=0 oc=0 "
          u"key= subkey="_s},
         {u"COLIM"_s},
         {u"1"_s, u"65536"_s, u"4194304"_s, u"0"_s, u"0"_s, QString(), noIM, grows, idxGrows}},
        {"catalogue_oracle_81704.json",
         "reverse_81704",
         80107,
         8010704,
         {u"  COL NAME [NAME] VARCHAR2(80,0) nn=1 pk=0 default= rule= rulename= def="_s,
          u"  COL NOTE [NOTE] NVARCHAR2(200,0) nn=0 pk=0 default= rule= rulename= def="_s,
          u"  COL REGION [REGION] VARCHAR2(40,0) nn=0 pk=0 default= rule= rulename= def="_s,
          u"  INDEX SYS_IDX_9 type=2 func=0 [] cols=CUST_ID,ORDER_ID deferrable=0"_s},
         // A key whose storage row is missing keeps its storage; nothing marks it temporary.
         {u"  INDEX ORDERS_PK type=0 ts= pf= pu= it= mt= ie= ne= mn= mx= pi= fl= fg= bp=0 log=0 cache=0 oc=0 "
          u"key= subkey="_s,
          u"TABLE TMP_WORK type=12 ts= pf= pu= it= mt= ie= ne= mn= mx= pi= fl= fg= bp=0 log=0 cache=0 oc=1 "
          u"key= subkey="_s},
         {u"COLIM"_s},
         // Extent management from 8.1: uniform 4 MB extents write their size.
         {u"1"_s, u"65536"_s, u"4194304"_s, u"0"_s, u"1"_s, u"4194304"_s, noIM, grows, idxGrows}},
        {"catalogue_oracle_90000.json",
         "reverse_90000",
         90000,
         9000000,
         {u"  COL NAME [NAME] VARCHAR2(20,0) nn=1 pk=0 default= rule= rulename= def="_s,
          u"  INDEX ORDERS_PK type=0 func=0 [] cols=CUST_ID,ORDER_ID deferrable=0"_s},
         // No In-Memory options below 12.1.0.2: the tables and columns keep theirs.
         {u"  IM 0/0/未指定/未指定/未指定/未指定"_s,
          u"  PART P1 ["_s + bound + u"] ts= ie= ne= mx= bp=0 im=0////"_s},
         {u"COLIM"_s},
         {u"1"_s, u"65536"_s, u"4194304"_s, u"8192"_s, u"1"_s, u"4194304"_s, noIM, grows, idxGrows}},
        // Without In-Memory options a 12.1.0.1 model writes what a 9.0 one does.
        {"catalogue_oracle_12010001.json",
         "reverse_90000",
         120100,
         12010001,
         {u"  COL NAME [NAME] VARCHAR2(20,0) nn=1 pk=0 default= rule= rulename= def="_s},
         // The In-Memory view may be read, but 12.1.0.1 has no In-Memory options.
         {u"  PART P1 ["_s + bound + u"] ts= ie= ne= mx= bp=0 im=0////"_s},
         {u"COLIM"_s, u"IM 1"_s},
         {u"1"_s, u"65536"_s, u"4194304"_s, u"8192"_s, u"1"_s, u"4194304"_s, noIM, grows, idxGrows}},
        {"catalogue_oracle_12010002_im.json",
         "reverse_12010002_im",
         120100,
         12010002,
         {u"  COL NAME [NAME] VARCHAR2(20,0) nn=1 pk=0 default= rule= rulename= def="_s},
         // Column compression from the In-Memory view, only in a table kept in memory.
         {u"  IM 1/1/FOR QUERY LOW/未指定/AUTO/NO DUPLICATE"_s, u"  COLIM NAME 1/FOR QUERY HIGH"_s,
          u"  COLIM CUST_ID 0/NO INMEMORY"_s, u"  COLIM NOTE 0/NO INMEMORY"_s,
          u"  COLIM EMP_ID 0/NO INMEMORY"_s},
         {},
         {u"1"_s, u"65536"_s, u"4194304"_s, u"8192"_s, u"1"_s, u"4194304"_s, u"1//HIGH/AUTO/NO DUPLICATE"_s,
          grows, idxGrows}},
    };
    // One module serves all cases in turn. Open gives it another session and a fresh model, and
    // the Disconnect at the end of the pass closes the session before it is replaced; the trace
    // adds the recording's name to each failure.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        Open(QString::fromLatin1(c.fixture));
        EXPECT_EQ(model->DBOption.DBVersion, c.ver);
        EXPECT_EQ(model->DBOption.DBVersionEx, c.verEx);
        const TkrReadSchemaResult r = ReadSchema(module, *model, u"SALES"_s);
        EXPECT_EQ(r.log, QStringList{kRemoteKey}) << r.log.join(u'\n').toStdString();
        EXPECT_EQ(r.tables, 5);
        EXPECT_EQ(r.views, 1);
        EXPECT_EQ(r.sources, 3);
        EXPECT_EQ(r.storageObjects, 2);
        // After the split, contains compares complete lines, leading blanks included. A line that
        // merely begins like the expected one, such as one with a further storage value, does not
        // count as found.
        const QStringList dump = Dump(*model).split(u'\n');
        for (const QString &line : c.dumpLines)
            EXPECT_TRUE(dump.contains(line)) << line.toStdString() << "\n" << Dump(*model).toStdString();
        const QString storageText = StorageDump(*model);
        const QStringList storage = storageText.split(u'\n');
        for (const QString &line : c.storageLines)
            EXPECT_TRUE(storage.contains(line)) << line.toStdString() << "\n" << storageText.toStdString();
        // Here the search runs over the undivided text, so a short word is enough to rule out a
        // whole kind of line: "PART" excludes partition lines and "IM 1" a table marked as kept in
        // memory.
        for (const QString &text : c.absent)
            EXPECT_FALSE(storageText.contains(text)) << text.toStdString();
        EXPECT_EQ(TableSpaceDump(*model).toStdString(), Spaces(c.spaces).toStdString());
        ddlt::ExpectGolden(QString::fromLatin1(c.golden), dtOracle, ForwardScript(*model));
        module.Disconnect();
    }
}

TEST_F(OraCatalogueTest, MissingObjectsRaiseAndCreateNothing)
{
    // The single-object calls are used directly, without ReadSchema around them, so the test
    // itself has to call SetSQL before the first of them. An error is then thrown to the caller,
    // where ReadSchema would put it in its log.
    Open(u"catalogue_oracle_12010002.json"_s);
    module.SetSQL();
    // The pattern of try, ADD_FAILURE and catch is used because the message is tested as well as
    // the type. Without the ADD_FAILURE a call that returns normally would pass unnoticed.
    try {
        module.ReverseEntity(model.get(), u"SALES"_s, u"NOPE"_s, 0, QString());
        ADD_FAILURE() << "no error";
    } catch (const EkrDBError &e) {
        EXPECT_EQ(e.message(), u"SALES.NOPEが見つかりません。"_s);
    }
    try {
        module.ReverseView(model.get(), u"SALES"_s, u"NOPE"_s, 0, QString());
        ADD_FAILURE() << "no error";
    } catch (const EkrDBError &e) {
        EXPECT_EQ(e.message(), u"ビュー情報の取得に失敗しました。( SALES . NOPE )"_s);
    }
    // A procedure asked for as a function is not there.
    try {
        // PROC does exist in the recording, as a procedure; the full read lists it with type=0.
        // The request has to fail because the kind is part of the search and not just the name.
        module.ReverseSource(model.get(), u"SALES"_s, u"PROC"_s, kObjTypeFunction, 0, 0);
        ADD_FAILURE() << "no error";
    } catch (const EkrDBError &e) {
        EXPECT_EQ(e.message(), u"PROCEDURE,FUNCTION情報の取得に失敗しました。( PROC )"_s);
    }
    // The failed calls must not leave an empty or half-filled object behind. The counts are taken
    // after all three errors, so an object created before its error was raised would be seen here.
    EXPECT_EQ(model->Entities().Count(), 0);
    EXPECT_EQ(model->Views().Count(), 0);
    EXPECT_EQ(model->Sources().Count(), 0);
}

TEST_F(OraCatalogueTest, TablespacesOfEveryKindAndAMissingOne)
{
    // RO_TS and TEMP are not used by a table of the schema, so a schema read would not bring them;
    // they are asked for by name. The unknown name in between raises an error and must add no line
    // to the dump compared below.
    Open(u"catalogue_oracle_12010002.json"_s);
    module.SetSQL();
    module.ReverseTBS(model.get(), u"RO_TS"_s);
    module.ReverseTBS(model.get(), u"TEMP"_s);
    try {
        module.ReverseTBS(model.get(), u"NOPE"_s);
        ADD_FAILURE() << "no error";
    } catch (const EkrDBError &e) {
        EXPECT_EQ(e.message(), u"表領域情報の取得に失敗しました。( NOPE )"_s);
    }
    // The limit of the temporary file shows the unit: 4194301 blocks of 8192 bytes are 4194301 * 8
    // = 33554408 KB. One block more, 4194302, would be written as UNLIMITED.
    const QStringList expected = {
        // Read only, dictionary managed, manual segments; a file that does not grow.
        u"TBS RO_TS type=0 online=0 log=1 ro=1 ie=40960 ne=40960 mn=1 mx=505 pi=50 min=0 bs=8192 local= "
        u"ext=0 "
        u"seg=1 im=0/未指定/未指定/未指定/未指定"_s,
        u"  FILE /u01/oradata/ORCL/ro01.dbf size=1024 next=0 max=0 path= uni="_s,
        // Uniform extents of 1 MB are the default: no size; 4194301 blocks still have a limit.
        u"TBS TEMP type=1 online=1 log=0 ro=0 ie=1048576 ne=1048576 mn=1 mx= pi=0 min=1048576 bs=8192 local= "
        u"ext=1 seg=1 im=0/未指定/未指定/未指定/未指定"_s,
        u"  FILE /u01/oradata/ORCL/temp01.dbf size=20480 next=1024 max=33554408 path= uni="_s,
    };
    EXPECT_EQ(TableSpaceDump(*model).toStdString(), expected.join(u'\n').toStdString());
    // Both kinds were asked once, whatever the number of tablespaces.
    const qint64 before = module.StatementCount();
    // USERS has not been read in this test before, so its row can come without a new statement
    // only from the answer kept since the first tablespace was asked for.
    module.ReverseTBS(model.get(), u"USERS"_s);
    EXPECT_EQ(module.StatementCount(), before);
}

TEST_F(OraCatalogueTest, ViewsTakeTheTablesTheDictionaryRecords)
{
    Open(u"catalogue_oracle_12010002.json"_s);
    // The schema is read first because ReverseViewDependent works on what the model already holds:
    // it adds tables to the existing views and links them to entities read before. In an empty
    // model there would be nothing to link.
    ReadSchema(module, *model, u"SALES"_s);
    ASSERT_EQ(model->Views().Count(), 1);
    const TkrViewInstance *v = model->Views()[0];
    // The count before the call is kept since the list need not be empty at this point. The new
    // entry is expected at exactly that index, which also shows that earlier entries keep their
    // places.
    const qsizetype before = v->Tables().Count();
    module.ReverseViewDependent(model.get());
    // CUSTOMERS only: a package is no table, and rows of other objects are not the view's.
    ASSERT_EQ(v->Tables().Count(), before + 1);
    // The pointer comparison shows that the view refers to the table object of this model and not
    // to a copy with the same name. The alias of an entry made this way is the table name itself.
    EXPECT_EQ(v->Tables().GetTable(before), Entity(u"CUSTOMERS"_s));
    EXPECT_EQ(v->Tables().GetAlias(before), u"CUSTOMERS"_s);
}

// The reply set of a 12.1.0.2 server with the reply to one question changed.
QByteArray PatchedReply(const QString &sql, const std::function<void(QJsonObject &)> &patch)
{
    QFile f(ReplayPath(u"catalogue_oracle_12010002.json"_s));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    QJsonArray replies = root.value(u"replies"_s).toArray();
    bool found = false;
    for (qsizetype i = 0; i < replies.size(); ++i) {
        // JSON objects taken out of an array are copies, so a change reaches the array only
        // through the replace below. The loop does not stop at the first match: if a question were
        // recorded more than once, each of its replies would get the patch.
        QJsonObject r = replies.at(i).toObject();
        if (r.value(u"sql"_s).toString() != sql)
            continue;
        patch(r);
        replies.replace(i, r);
        found = true;
    }
    // The question is found by its exact text. Should the module's wording and the recording drift
    // apart, the test stops being about its subject, and this check says so instead of letting it
    // run on unpatched replies.
    EXPECT_TRUE(found) << sql.toStdString();
    // The question after a failure whether the server still answers.
    replies.append(QJsonObject{{u"sql"_s, u"SELECT 1 FROM DUAL"_s},
                               {u"columns"_s, QJsonArray{u"1"_s}},
                               {u"rows"_s, QJsonArray{QJsonArray{1}}}});
    // The edited array is a copy too and has to be put back under its key; the insert replaces the
    // old one. The file on disk is not touched.
    root.insert(u"replies"_s, replies);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// ... with the rows of one question changed.
QByteArray Patched(const QString &sql, const std::function<void(QJsonArray &)> &patch)
{
    // The callback gets the rows by reference and may add, replace or exchange them; the result
    // then goes back into the reply. Its columns stay as recorded, so a changed row must keep the
    // number and order of values that the question returns.
    return PatchedReply(sql, [&](QJsonObject &r) {
        QJsonArray rows = r.value(u"rows"_s).toArray();
        patch(rows);
        r.insert(u"rows"_s, rows);
    });
}

TEST_F(OraCatalogueTest, AUserWithoutTheDictionaryViewsGetsTheTablesWithoutTablespaces)
{
    const TdmOracle::Questions q = TdmOracle::BuildQuestions(120100, 12010002, false);
    module.UseSession(ReplayJson(PatchedReply(q.tbs, [](QJsonObject &r) {
        // The reply is replaced as a whole: it keeps its question and gets an error where its rows
        // were. The right side is built before the assignment, so the old question text can still
        // be read from r.
        r = QJsonObject{{u"sql"_s, r.value(u"sql"_s)},
                        {u"error"_s, QJsonObject{{u"text"_s, u"ORA-00942: table or view does not exist"_s}}}};
    })));
    model = cattest::NewModel(dtOracle);
    model->DBOption.DBVersion = 120100;
    model->DBOption.DBVersionEx = 12010002;
    const TkrReadSchemaResult r = ReadSchema(module, *model, u"SALES"_s);
    EXPECT_EQ(r.tables, 5);
    EXPECT_EQ(r.storageObjects, 0);
    // The failure is reported once for each tablespace the tables and indexes name, USERS and then
    // IDX, after the line about the foreign key. The five tables stay in the model, since
    // tablespaces are read after them and an error there does not undo them.
    EXPECT_EQ(r.log, (QStringList{kRemoteKey, u"USERS: ORA-00942: table or view does not exist"_s,
                                  u"IDX: ORA-00942: table or view does not exist"_s}));
    EXPECT_EQ(model->TableSpaces().Count(), 0);
}

// A read-only or check-option view is a constraint of the view in the
// dictionary, not part of its text: the text gets its clause back, and the
// DDL writes it after the query; a name the system made is left to it.
TEST_F(OraCatalogueTest, ViewsKeepTheirReadOnlyAndCheckOptions)
{
    const TdmOracle::Questions q = TdmOracle::BuildQuestions(120100, 12010002, false);
    // Each case adds one row to the answer about constraints. The row's values are, in order, the
    // table or view, the constraint's name, its type, its condition, whether it is deferred, and
    // its index; Oracle uses type O for a read-only view and V for a check option.
    struct Case
    {
        const char *what;
        QJsonArray row;
        QString clause;
    };
    const Case cases[] = {
        {"read only, a name of the system's",
         {u"V_CUST"_s, u"SYS_C0012345"_s, u"O"_s, QJsonValue(), u"IMMEDIATE"_s, QJsonValue()},
         u"WITH READ ONLY"_s},
        {"check option, a name of its own",
         {u"V_CUST"_s, u"V_CUST_CK"_s, u"V"_s, QJsonValue(), u"IMMEDIATE"_s, QJsonValue()},
         u"WITH CHECK OPTION CONSTRAINT V_CUST_CK"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The new row is appended to the recorded ones, so the constraints of the tables are still
        // there. That the log stays at its one line also shows that a row naming a view is not
        // mistaken for one of an unknown table.
        module.UseSession(ReplayJson(Patched(q.cons, [&](QJsonArray &rows) { rows.append(c.row); })));
        model = cattest::NewModel(dtOracle);
        model->DBOption.DBVersion = 120100;
        model->DBOption.DBVersionEx = 12010002;
        const TkrReadSchemaResult r = ReadSchema(module, *model, u"SALES"_s);
        EXPECT_EQ(r.log, QStringList{kRemoteKey}) << r.log.join(u'\n').toStdString();
        ASSERT_EQ(model->Views().Count(), 1);
        const TkrViewInstance *v = model->Views()[0];
        // The clause follows the stored query after a CR LF. The generated name SYS_C0012345
        // leaves no trace in it, while V_CUST_CK comes back as "CONSTRAINT V_CUST_CK"; writing the
        // generated name would tie a new database to a name from the old one.
        EXPECT_EQ(v->DDL(),
                  u"select CUST_ID, NAME as 名前 from CUSTOMERS where STATUS = 'A'\r\n"_s + c.clause);
        // The view still has its columns.
        EXPECT_EQ(v->Columns().Count(), 2);
        QStringList script;
        TkrForwardSelection sel = TkrForwardSelection::AllObjects(*model, true, true);
        MakeForwardSQL(*model, sel, script);
        const QString ddl = script.join(u'\n');
        // The fragment reaches from the end of the query to the line with the slash that closes
        // the statement. It proves that the clause is written once the query is complete and that
        // nothing comes between it and the terminator.
        EXPECT_TRUE(ddl.contains(u"where STATUS = 'A'\r\n"_s + c.clause + u"\n/"_s)) << ddl.toStdString();
        module.Disconnect();
    }
}

TEST_F(OraCatalogueTest, AValueOfNoKnownTypeFailsOnlyItsTable)
{
    const TdmOracle::Questions q = TdmOracle::BuildQuestions(120100, 12010002, false);
    module.UseSession(ReplayJson(Patched(q.attr, [](QJsonArray &rows) {
        // One value in the row of EMPLOYEES.MANAGER_ID is exchanged for a marker that the replay
        // session reports as a type it cannot map. As the columns of all tables come in one
        // answer, this checks that a bad value in it is charged to its own table and does not
        // spoil the others.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QJsonArray row = rows.at(i).toArray();
            if (row.at(0).toString() == u"EMPLOYEES" && row.at(1).toString() == u"MANAGER_ID") {
                row.replace(8, QJsonObject{{u"unmappable"_s, u"SDO_GEOMETRY"_s}});
                rows.replace(i, row);
            }
        }
    })));
    model = cattest::NewModel(dtOracle);
    model->DBOption.DBVersion = 120100;
    model->DBOption.DBVersionEx = 12010002;
    const TkrReadSchemaResult r = ReadSchema(module, *model, u"SALES"_s);
    // No line complains about FK_EMP_MGR, although its table is gone: the key leads from EMPLOYEES
    // to EMPLOYEES, so both ends are dropped together. The error of the table comes before the
    // line about the remote key, because relations are made after the tables.
    EXPECT_EQ(r.log, (QStringList{u"EMPLOYEES: 扱うことのできないデータ型が含まれています"_s, kRemoteKey}));
    EXPECT_EQ(r.tables, 4);
    EXPECT_EQ(Entity(u"EMPLOYEES"_s), nullptr); // nothing half read stays
    ASSERT_NE(Entity(u"CUSTOMERS"_s), nullptr);
    EXPECT_EQ(Entity(u"CUSTOMERS"_s)->Attributes().Count(), 9);
}

// A comment holding a control character a model file cannot hold: the
// read names the table and the character, and keeps the rest of the text.
TEST_F(OraCatalogueTest, ACommentCharacterTheModelCannotHoldIsNamed)
{
    const TdmOracle::Questions q = TdmOracle::BuildQuestions(120100, 12010002, false);
    // Value 0 of a row in this answer is the table name and value 1 its comment. The character
    // goes into the middle of the text, so a reader that cuts the comment off at that point would
    // lose 一覧 and fail the comparison at the end.
    module.UseSession(ReplayJson(Patched(q.entity, [](QJsonArray &rows) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QJsonArray row = rows.at(i).toArray();
            if (row.at(0).toString() == u"CUSTOMERS") {
                row.replace(1, u"顧客の\u0001一覧"_s);
                rows.replace(i, row);
            }
        }
    })));
    model = cattest::NewModel(dtOracle);
    model->DBOption.DBVersion = 120100;
    model->DBOption.DBVersionEx = 12010002;
    const TkrReadSchemaResult r = ReadSchema(module, *model, u"SALES"_s);
    EXPECT_EQ(r.log, (QStringList{u"SALES.CUSTOMERS: モデルに保存できない文字 U+0001 を除いて読みました。"_s, kRemoteKey}))
        << r.log.join(u'\n').toStdString();
    ASSERT_NE(Entity(u"CUSTOMERS"_s), nullptr);
    EXPECT_EQ(Entity(u"CUSTOMERS"_s)->Definition(), u"顧客の一覧"_s);
}

TEST_F(OraCatalogueTest, LongProgramLinesInSeveralRowsAreJoinedWhole)
{
    const TdmOracle::Questions q = TdmOracle::BuildQuestions(120100, 12010002, false);
    // The line has 8 + 5000 + 2 = 5010 characters. Cut at 4000 it gives one row of 4000 characters
    // and one of 1010 plus the line feed. The filler is not ASCII, so counting bytes instead of
    // characters would also show up in the result.
    const QString longLine = u"  x := '"_s + QString(5000, u'あ') + u"';"_s;
    // The rows are copied to a new array, because two of them go in after BEGIN and their order is
    // the order of the program's lines. Rows of other routines pass through unchanged, which keeps
    // the rest of the schema, and with it the one-line log, as it was.
    module.UseSession(ReplayJson(Patched(q.sources, [&](QJsonArray &rows) {
        QJsonArray out;
        for (const QJsonValue &v : std::as_const(rows)) {
            const QJsonArray row = v.toArray();
            if (row.at(0).toString() != u"GET_RATE") {
                out.append(row);
                continue;
            }
            const QString text = row.at(2).toString();
            if (text.startsWith(u"BEGIN")) {
                out.append(row);
                // A line longer than a row holds: two rows, only the last with its LF.
                out.append(QJsonArray{u"GET_RATE"_s, u"FUNCTION"_s, longLine.left(4000)});
                out.append(QJsonArray{u"GET_RATE"_s, u"FUNCTION"_s, QString(longLine.mid(4000) + u'\n')});
            } else if (text.startsWith(u"END")) {
                // The last line without its LF.
                out.append(QJsonArray{u"GET_RATE"_s, u"FUNCTION"_s, u"END;"_s});
            } else {
                out.append(row);
            }
        }
        // The callback's parameter is a reference, so this assignment is what hands the rebuilt
        // rows to Patched; without it the recorded rows would be used as they were.
        rows = out;
    })));
    model = cattest::NewModel(dtOracle);
    model->DBOption.DBVersion = 120100;
    model->DBOption.DBVersionEx = 12010002;
    const TkrReadSchemaResult r = ReadSchema(module, *model, u"SALES"_s);
    EXPECT_EQ(r.log, QStringList{kRemoteKey}) << r.log.join(u'\n').toStdString();
    const TkrSource *f = nullptr;
    for (const TkrSource *s : model->Sources())
        if (s->Name() == u"GET_RATE")
            f = s;
    ASSERT_NE(f, nullptr);
    // The routine must stay one statement. In the text below, the two halves of the long line meet
    // without a break, each line feed has become CR LF, and nothing follows END; because its row
    // had no line feed.
    ASSERT_EQ(f->DDL().size(), 1);
    EXPECT_EQ(f->DDL().first(), u"CREATE FUNCTION SALES.GET_RATE RETURN NUMBER IS\r\nBEGIN\r\n"_s + longLine +
                                    u"\r\n  RETURN 1;\r\nEND;"_s);
}

// A catalogue of n tables, each with a key column and a key, in the texts the
// module asks for a 12.1.0.2 server.
QByteArray Catalogue(int n)
{
    // The replies are put together from the module's own question texts where these are available,
    // so a change of wording in BuildQuestions is followed here by itself. The questions written
    // out as literals below have to be kept equal to the module's by hand.
    const TdmOracle::Questions q = TdmOracle::BuildQuestions(120100, 12010002, false);
    QJsonArray replies;
    // Rows are read by position: the columns only need their number.
    auto columnsOf = [](const QJsonArray &rows) {
        // The names are C0, C1 and so on, as many as the first row has values. An answer without
        // rows gets no columns either, and the first condition of the loop keeps it from looking
        // at a first row that does not exist.
        QJsonArray cols;
        for (qsizetype i = 0; !rows.isEmpty() && i < rows.first().toArray().size(); ++i)
            cols.append(u"C%1"_s.arg(i));
        return cols;
    };
    // For questions about one schema: the recorded parameter is the schema name S, with which the
    // test calls ReadSchema. The questions about the whole database take no parameter and go
    // through wholeDb.
    auto reply = [&](const QString &sql, const QJsonArray &rows) {
        replies.append(QJsonObject{{u"sql"_s, sql},
                                   {u"params"_s, QJsonArray{u"S"_s}},
                                   {u"columns"_s, columnsOf(rows)},
                                   {u"rows"_s, rows}});
    };
    // The probe for the In-Memory column view fails, so the module chooses the questions without
    // it. This has to agree with the false given to BuildQuestions above, or the module would ask
    // for texts that have no reply.
    replies.append(QJsonObject{{u"sql"_s, u"SELECT * FROM V$IM_COLUMN_LEVEL WHERE 1 = 0"_s},
                               {u"error"_s, QJsonObject{{u"text"_s, u"ORA-00942"_s}}}});
    // This version text gives 120100 and 12010002, the numbers used for the questions. A different
    // one here would lead the module to other question variants than those answered below.
    replies.append(QJsonObject{
        {u"sql"_s,
         u"SELECT MAX(VERSION) FROM PRODUCT_COMPONENT_VERSION WHERE UPPER(PRODUCT) LIKE '%ORACLE%'"_s},
        {u"columns"_s, QJsonArray{u"V"_s}},
        {u"rows"_s, QJsonArray{QJsonArray{u"12.1.0.2.0"_s}}}});
    QJsonArray names, tables, columns, cons, consCols, indexes, idxCols, storage;
    for (int i = 0; i < n; ++i) {
        // Padding to three digits, T000, T001 and so on, keeps the order of creation equal to the
        // order by name that the listing question asks for; without it T10 would sort before T2.
        // This holds up to 1000 tables.
        const QString t = u"T%1"_s.arg(i, 3, 10, QLatin1Char('0'));
        const QString pk = u"PK_"_s + t;
        names.append(QJsonArray{t});
        QJsonArray row{t, QJsonValue()};
        // The row already has k values when value k is added, so k is the position. A table row
        // has 25 values: the name, an empty comment, the 22 made here with the tablespace at
        // position 7, and a final N that says the table is not temporary.
        for (int k = 2; k < 24; ++k)
            row.append(k == 7 ? QJsonValue(u"USERS"_s) : QJsonValue());
        row.append(u"N"_s);
        tables.append(row);
        columns.append(
            QJsonArray{t, u"ID"_s, u"NUMBER"_s, 22, 10, 0, 0, u"N"_s, QJsonValue(), QJsonValue(), u" "_s});
        // The last value names the index behind the key. It is the same name as in the index rows
        // below, so the index is taken as the key's own and not as a second one beside it.
        cons.append(QJsonArray{t, pk, u"P"_s, QJsonValue(), u"IMMEDIATE"_s, pk});
        consCols.append(QJsonArray{t, pk, u"ID"_s});
        indexes.append(QJsonArray{t, u"S"_s, pk, u"UNIQUE"_s, u"NORMAL"_s});
        idxCols.append(QJsonArray{t, u"S"_s, pk, u"ID"_s});
        // Joined to its index by name. These are the catalogue's raw values: 65536 is in bytes and
        // would show as 64 in StorageDump, and 2147483645 is the number that stands for an
        // unlimited count of extents.
        storage.append(QJsonArray{pk, 10, 2, 255, u"USERS"_s, 65536, QJsonValue(), 1, 2147483645,
                                  QJsonValue(), 1, 1, u"DEFAULT"_s, u"YES"_s, QJsonValue()});
    }
    // The three listings that start a read. They are not among the texts of BuildQuestions, so
    // they are spelled out, and a change to one of them in the reader must be repeated here. Views
    // and routines are answered with no rows, leaving the tables as the only objects.
    reply(u"SELECT A.TABLE_NAME, B.COMMENTS AS OBJ_COMMENT FROM ALL_TABLES A, ALL_TAB_COMMENTS B WHERE A.OWNER = ? "
          u"AND B.OWNER(+) = A.OWNER AND B.TABLE_NAME(+) = A.TABLE_NAME ORDER BY A.TABLE_NAME"_s,
          names);
    reply(u"SELECT A.VIEW_NAME, B.COMMENTS AS OBJ_COMMENT FROM ALL_VIEWS A, ALL_TAB_COMMENTS B WHERE A.OWNER = ? "
          u"AND B.OWNER(+) = A.OWNER AND B.TABLE_NAME(+) = A.VIEW_NAME ORDER BY A.VIEW_NAME"_s,
          {});
    reply(
        u"SELECT OBJECT_NAME, OBJECT_TYPE FROM ALL_OBJECTS WHERE OWNER = ? AND OBJECT_TYPE IN ('PROCEDURE', "
        u"'FUNCTION') ORDER BY OBJECT_NAME"_s,
        {});
    reply(q.entity, tables);
    reply(q.attr, columns);
    reply(q.cons, cons);
    reply(q.consCols, consCols);
    reply(q.indexes, indexes);
    reply(q.idxCols, idxCols);
    reply(q.idxExpression, {});
    reply(q.indexStorage, storage);
    // The schema has no partitions and no triggers, but the questions are asked all the same, and
    // the replay session refuses one without a reply. An answer nobody asks for does no harm:
    // there are 24 replies in this set, and the test below counts 20 statements.
    for (const QString &sql : {q.partKey, q.subPartKey, q.tabPart, q.tabSubPart, q.idxPart, q.idxSubPart,
                               q.localPart, q.triggers, q.triggerCols})
        reply(sql, {});
    // The one tablespace every table names, asked for once.
    QJsonArray space{u"USERS"_s, u"PERMANENT"_s, u"ONLINE"_s, u"LOGGING"_s};
    // Completes the row to 19 values, of which the first four say what the tablespace is called,
    // its kind, its state and its logging. The values left null stand for settings the server did
    // not give.
    for (int k = 4; k < 19; ++k)
        space.append(QJsonValue());
    auto wholeDb = [&](const QString &sql, const QJsonArray &rows) {
        replies.append(QJsonObject{{u"sql"_s, sql}, {u"columns"_s, columnsOf(rows)}, {u"rows"_s, rows}});
    };
    // The row is wrapped in a QJsonValue so that it becomes one element of the outer array: the
    // answer is one row of 19 values and not 19 rows.
    wholeDb(q.tbs, QJsonArray{QJsonValue(space)});
    wholeDb(q.dataFile, {QJsonArray{u"USERS"_s, u"/u01/users01.dbf"_s, 0, 1024, u"AVAILABLE"_s, 0, 0, 0}});
    return QJsonDocument(replies).toJson(QJsonDocument::Compact);
}

TEST_F(OraCatalogueTest, AReverseAsksOneQuestionPerCatalogueKindWhateverTheNumberOfTables)
{
    // Reads a generated schema of n tables through a new session and returns how many statements
    // that took. The comparison of two calls relies on the count starting again with each
    // UseSession. The checks inside make sure that a low count does not come from a read that
    // stopped early.
    auto statements = [&](int n) {
        module.UseSession(ReplayJson(Catalogue(n)));
        model = cattest::NewModel(dtOracle);
        model->DBOption.DBVersion = 120100;
        model->DBOption.DBVersionEx = 12010002;
        const TkrReadSchemaResult r = ReadSchema(module, *model, u"S"_s, false);
        EXPECT_TRUE(r.log.isEmpty()) << r.log.join(u'\n').toStdString();
        EXPECT_EQ(r.tables, n);
        EXPECT_EQ(r.storageObjects, 1);
        return module.StatementCount();
    };
    // One table is the measure. If a single kind of question were still asked per table, a hundred
    // tables would need 99 statements more, so the equality below catches even one such kind.
    const qint64 one = statements(1);
    EXPECT_EQ(statements(100), one);
    // Probe, version, three listings, and per kind: tables, columns, keys,
    // key columns, indexes, index columns, expressions, index storage,
    // partition keys, table partitions, index partitions, triggers, trigger
    // columns; tablespaces and data files once for the database.
    EXPECT_EQ(one, 20);
}

TEST(OraCatalogueTexts, VersionNumbers)
{
    struct Case
    {
        const char16_t *text;
        int ver;
        int verEx;
    };
    const Case cases[] = {
        {u"12.1.0.2.0", 120100, 12010002}, {u"8.1.7.4.1", 80107, 8010704},    {u"9.2.0.1.0", 90200, 9020001},
        {u"11.2.0.4", 110200, 99999999},   {u"10.2", 999999, 99999999},       {u"", 999999, 99999999},
        {u"12.x.0.2.0", 999999, 99999999}, {u"19.0.0.0.0", 190000, 19000000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(OracleVersionFromText(QString::fromUtf16(c.text)), c.ver)
            << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(OracleVersionExFromText(QString::fromUtf16(c.text)), c.verEx)
            << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(OraCatalogueTexts, VersionQuestionsFailingGiveZero)
{
    // A failed question gives 0, which is different from the 999999 of a version text that cannot
    // be understood. The last check passes 5 to the same failing session and gets 5 back, so a
    // version that is already known does not depend on the server's answer.
    TdmOracle module;
    module.UseSession(ReplayJson(
        R"j([{"sql": "SELECT MAX(VERSION) FROM PRODUCT_COMPONENT_VERSION WHERE UPPER(PRODUCT) LIKE '%ORACLE%'",
        "error": {"text": "ORA-00942: table or view does not exist"}}])j"));
    EXPECT_EQ(module.GetDBVersion(0), 0);
    EXPECT_EQ(module.GetDBVersionEx(0), 0);
    EXPECT_EQ(module.GetDBVersion(5), 5);
}

TEST(OraCatalogueTexts, QuestionVariantsFollowTheServerVersion)
{
    struct Case
    {
        int ver;
        int verEx;
        bool im;
        QStringList entity; // fragments of the table question
        QStringList attr;   // fragments of the column question
        QStringList other;  // fragments of the key and index storage questions
    };
    // A column that a server version lacks is replaced by ' ' (or 0 for a number) under the same
    // name instead of being left out. The rows are read by position, so dropping a column in one
    // variant would shift the values after it.
    const QList<Case> cases = {
        {70100,
         7010000,
         true,
         {u"' ' FREELISTS, ' ' FREELIST_GROUPS, ' ' BUFFER_POOL, ' ' LOGGING, A.CACHE, ' ' DURATION"_s,
          u"' ' INMEMORY_DUPLICATE, A.TEMPORARY"_s},
         {u"A.DATA_SCALE, A.DATA_LENGTH, A.NULLABLE"_s,
          u"' ' INMEMORY_COMPRESSION FROM ALL_TAB_COLUMNS A, ALL_COL_COMMENTS B WHERE"_s},
         {u"DEFERRED, ' ' INDEX_NAME FROM"_s, u"' ' FREELISTS, ' ' FREELIST_GROUPS, ' ' BUFFER_POOL"_s}},
        {80000,
         8000000,
         false,
         {u"A.FREELISTS, A.FREELIST_GROUPS, A.BUFFER_POOL, A.LOGGING, A.CACHE, ' ' DURATION"_s},
         {u"A.DATA_SCALE, A.DATA_LENGTH, A.NULLABLE"_s},
         {u"BUFFER_POOL, LOGGING, ' ' DURATION FROM ALL_INDEXES"_s}},
        {80107,
         8010704,
         false,
         {u"A.CACHE, A.DURATION, ' ' INMEMORY,"_s},
         {u"A.DATA_SCALE, A.DATA_LENGTH, A.NULLABLE"_s},
         {u"DEFERRED, ' ' INDEX_NAME FROM"_s, u"LOGGING, DURATION FROM ALL_INDEXES"_s}},
        {90000,
         9000000,
         false,
         {u"' ' INMEMORY, ' ' INMEMORY_COMPRESSION"_s},
         {u"A.DATA_SCALE, A.CHAR_LENGTH, A.NULLABLE"_s},
         {u"DEFERRED, INDEX_NAME FROM"_s}},
        {120100,
         12010001,
         true,
         {u"' ' INMEMORY, ' ' INMEMORY_COMPRESSION"_s},
         {u"' ' INMEMORY_COMPRESSION FROM"_s},
         {}},
        {120100,
         12010002,
         false,
         {u"A.INMEMORY, A.INMEMORY_COMPRESSION, A.INMEMORY_PRIORITY, A.INMEMORY_DISTRIBUTE, A.INMEMORY_DUPLICATE"_s},
         {u"' ' INMEMORY_COMPRESSION FROM ALL_TAB_COLUMNS A, ALL_COL_COMMENTS B WHERE"_s},
         {u"PAT.INMEMORY, PAT.INMEMORY_COMPRESSION"_s}},
        {120100,
         12010002,
         true,
         {u"A.INMEMORY, A.INMEMORY_COMPRESSION"_s},
         {u"C.INMEMORY_COMPRESSION INMEMORY_COMPRESSION FROM ALL_TAB_COLUMNS A, ALL_COL_COMMENTS B, V$IM_COLUMN_LEVEL C"_s,
          u"AND C.COLUMN_NAME(+) = A.COLUMN_NAME ORDER BY"_s},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.verEx);
        // The texts are built without a session, so versions can be tested that have no recording.
        // Only fragments are compared, those in which the variants differ; the complete wording is
        // held by the recordings, which answer nothing but the exact text.
        const TdmOracle::Questions q = TdmOracle::BuildQuestions(c.ver, c.verEx, c.im);
        for (const QString &f : c.entity)
            EXPECT_TRUE(q.entity.contains(f)) << f.toStdString() << "\n" << q.entity.toStdString();
        for (const QString &f : c.attr)
            EXPECT_TRUE(q.attr.contains(f)) << f.toStdString() << "\n" << q.attr.toStdString();
        // Three questions are searched as one text, which saves a list for each. The line feeds
        // between them keep a fragment from matching across the end of one question and the start
        // of the next.
        const QString other = q.cons + u'\n' + q.indexStorage + u'\n' + q.tabPart;
        for (const QString &f : c.other)
            EXPECT_TRUE(other.contains(f)) << f.toStdString() << "\n" << other.toStdString();
    }
}

TEST(OraCatalogueTexts, TablespaceQuestionsFollowTheServerVersion)
{
    struct Case
    {
        int ver;
        int verEx;
        QStringList tbs;      // fragments of the tablespace question
        QStringList dataFile; // fragments of the data file question
        QStringList notInDataFile;
    };
    // From 8.0 the growth of a file is computed as blocks * block size / 1024, so 160 blocks of
    // 8192 bytes give 1280 KB. The block limit itself is fetched as D.MAXBLOCKS beside the KB
    // value, and earlier variants put 0 in its place. From 8.1 a second SELECT adds the temporary
    // files, which have a view of their own.
    const QList<Case> cases = {
        {70100,
         7010000,
         {u"SELECT TABLESPACE_NAME, ' ' CONTENTS, STATUS, ' ' LOGGING"_s,
          u"' ' MIN_EXTLEN, 0 BLOCK_SIZE, ' ' EXTENT_MANAGEMENT, ' ' ALLOCATION_TYPE, ' ' SEGMENT_SPACE_MANAGEMENT"_s},
         {u"V.STATUS, 0, 0, 0 FROM DBA_DATA_FILES D, DBA_FREE_SPACE S, V$DATAFILE V WHERE"_s},
         {u"FILEXT$"_s, u"UNION ALL"_s}},
        {70300,
         7030000,
         {u"0 BLOCK_SIZE"_s},
         {u"F.INC * 2, F.MAXEXTEND * 2, 0 FROM"_s, u"AND D.FILE_ID = F.FILE#(+)"_s},
         {u"UNION ALL"_s, u"MAXBLOCKS"_s}},
        {80000,
         8000000,
         {u"CONTENTS, STATUS, LOGGING"_s, u"MIN_EXTLEN, 0 BLOCK_SIZE, ' ' EXTENT_MANAGEMENT"_s},
         {u"F.INC * V.BLOCK_SIZE / 1024, F.MAXEXTEND * V.BLOCK_SIZE / 1024, D.MAXBLOCKS FROM"_s},
         {u"UNION ALL"_s}},
        {80107,
         8010704,
         {u"EXTENT_MANAGEMENT, ALLOCATION_TYPE, ' ' SEGMENT_SPACE_MANAGEMENT"_s},
         {u"UNION ALL SELECT"_s, u"(D.BYTES - SUM(NVL(S.BYTES_CACHED, 0))) / 1024"_s,
          u"FROM DBA_TEMP_FILES D, V$TEMPFILE V, V$TEMP_EXTENT_POOL S, SYS.FILEXT$ F"_s},
         {}},
        {90000, 9000000, {u"MIN_EXTLEN, BLOCK_SIZE, EXTENT_MANAGEMENT"_s, u"' ' DEF_INMEMORY,"_s}, {}, {}},
        {120100, 12010002, {u"DEF_INMEMORY, DEF_INMEMORY_COMPRESSION"_s}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ver);
        // Here the In-Memory column view plays no part, hence the false in each case. The list of
        // fragments that must not occur guards the older servers, where naming an object they do
        // not have would make the whole question fail.
        const TdmOracle::Questions q = TdmOracle::BuildQuestions(c.ver, c.verEx, false);
        for (const QString &f : c.tbs)
            EXPECT_TRUE(q.tbs.contains(f)) << f.toStdString() << "\n" << q.tbs.toStdString();
        for (const QString &f : c.dataFile)
            EXPECT_TRUE(q.dataFile.contains(f)) << f.toStdString() << "\n" << q.dataFile.toStdString();
        for (const QString &f : c.notInDataFile)
            EXPECT_FALSE(q.dataFile.contains(f)) << f.toStdString() << "\n" << q.dataFile.toStdString();
    }
}

TEST(OraCatalogueTexts, ProgramNamesAreQualifiedAfterTheirKeyword)
{
    struct Case
    {
        QString text, schema, name, expected;
    };
    // With a single blank before the name there is no room to give up, so the text grows by the
    // length of the schema and its dot. In PROCEDURE PROC the search must start after the keyword,
    // as the name is also its beginning; FUNCTION FUNC is the same trap.
    const QList<Case> cases = {
        // Five-letter schema: seven blanks give up six.
        {u"PROCEDURE       ALIGNED IS"_s, u"SCOTT"_s, u"ALIGNED"_s, u"PROCEDURE SCOTT.ALIGNED IS"_s},
        {u"PROCEDURE aligned IS"_s, u"SCOTT"_s, u"ALIGNED"_s, u"PROCEDURE SCOTT.ALIGNED IS"_s},
        // The name inside the keyword is left alone.
        {u"PROCEDURE PROC IS"_s, u"SCOTT"_s, u"PROC"_s, u"PROCEDURE SCOTT.PROC IS"_s},
        {u"FUNCTION FUNC RETURN NUMBER"_s, u"SCOTT"_s, u"FUNC"_s, u"FUNCTION SCOTT.FUNC RETURN NUMBER"_s},
        {u"PROCEDURE \"Mixed\" IS"_s, u"SCOTT"_s, u"Mixed"_s, u"PROCEDURE SCOTT.Mixed IS"_s},
        // A longer name that starts with the routine's name is another routine.
        {u"PROCEDURE PROC_X IS"_s, u"SCOTT"_s, u"PROC"_s, u"PROCEDURE PROC_X IS"_s},
    };
    // The last argument is the finished name to put in, which is why a name written in lower case
    // in the source comes out in the spelling the caller passes: aligned becomes SCOTT.ALIGNED.
    // When the name is not found, as with PROC_X, the text comes back unchanged.
    for (const Case &c : cases)
        EXPECT_EQ(QualifyOracleCreateName(c.text, c.schema, c.name, c.schema + u'.' + c.name).toStdString(),
                  c.expected.toStdString());
}

TEST(OraCatalogueTexts, ShiftJISDatabases)
{
    struct Case
    {
        const char *reply;
        bool sjis;
    };
    // Both Oracle names that begin with JA16SJIS count as Shift JIS, the TILDE variant included. A
    // bare SJIS does not, so a search for these four letters anywhere in the value would be too
    // wide. An answer without a row gives false.
    const Case cases[] = {
        {R"j([["NLS_CHARACTERSET", "JA16SJIS"]])j", true},
        {R"j([["NLS_CHARACTERSET", "JA16SJISTILDE"]])j", true},
        {R"j([["NLS_CHARACTERSET", "AL32UTF8"]])j", false},
        {R"j([["NLS_CHARACTERSET", "SJIS"]])j", false},
        {R"j([])j", false},
    };
    for (const Case &c : cases) {
        TdmOracle module;
        // The reply is glued together as text around the rows of the case. The question inside has
        // to match the module's letter by letter, lower case and the missing blank after the
        // equals sign included, or the session refuses it.
        module.UseSession(ReplayJson(
            R"j([{"sql": "select * from nls_database_parameters where parameter ='NLS_CHARACTERSET'", "columns": ["PARAMETER", "VALUE"], "rows": )j" +
            QByteArray(c.reply) + "}]"));
        EXPECT_EQ(module.IsSJIS(), c.sjis) << c.reply;
    }
    TdmOracle module;
    // With no reply at all the session refuses the question. The error must not leave IsSJIS; it
    // is answered with false like a database in another character set.
    module.UseSession(ReplayJson("[]"));
    EXPECT_FALSE(module.IsSJIS());
}

TEST(OraCatalogueTexts, TheProgramWideModuleServesOracleModels)
{
    // The addresses are compared, not the contents: both ways of looking the module up, by the
    // model's database type and by its slot, must lead to the one shared object, so that a session
    // opened through one is there through the other.
    EXPECT_EQ(CatalogueModuleFor(dtOracle), &dmOracle());
    EXPECT_EQ(CatalogueModule(TkrCatalogueSlot::Oracle), &dmOracle());
}

} // namespace
