// The Symfoware catalogue module on recorded dictionary replies, with small
// stand-ins for the database's tools first on the PATH: the edition level,
// a schema read into a model and compared with the model written out by
// hand, its forward script against an expected file, the older editions'
// tool prints, and the tool runs themselves (return codes, a tool that
// hangs, output in the legacy Japanese encodings).

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "../forward/ddlgolden.h"
#include "catalogtest.h"
#include "common/kroption.h"
#include "db/dsymfoware.h"
#include "db/rebuildscript.h"
#include "db/schemareader.h"
#include "db/symfotool.h"
#include "forward/forwardscript.h"
#include "model/source.h"
#include "model/storage.h"
#include "platform/dbsession_replay.h"
#include "platform/msgbox.h"
#include "platform/textcodec.h"

using namespace Qt::StringLiterals;
using namespace cattest;

namespace {

// Scripts named like the tools in a folder put first on the PATH; they print
// the files the test writes (KRT points at the folder) and note their
// arguments. Message boxes are answered and recorded.
class FakeTools
{
public:
    // The old values are saved before anything is replaced, so the destructor can put them back.
    // PATH, the temp folder, the tool settings and the message handler are all process-wide, and a
    // value left behind would reach the tests that run later.
    FakeTools()
    {
        m_path = qgetenv("PATH");
        m_temp = gOption.TempFolder;
        m_timeout = SymfoToolSettings().timeoutMs;
        m_encoding = SymfoToolSettings().encoding;
        // The scripts are fixed text while the folder gets a new name on each run, so they find
        // their reply files through this variable.
        qputenv("KRT", dir.path().toLocal8Bit());
        // The folder goes in front of the old PATH and does not replace it, because the scripts
        // still need the system's cat and sleep.
        qputenv("PATH", dir.path().toLocal8Bit() + ':' + m_path);
        gOption.TempFolder = dir.filePath(u"temp"_s);
        SymfoToolSettings().encoding = TkrSymfoToolSettings::ShiftJIS;
        // Returning IDOK at once keeps a test from waiting on a box. The handler captures this
        // object, so it must be taken out again before the object goes away.
        m_previous = krSetMsgBoxHandler([this](const TkrMsgRequest &r) {
            messages << r.text;
            return IDOK;
        });
        // The loop picks the word after -f as the parameter file. Without one the call is a
        // request for the database list. Otherwise the content of the file selects the reply: text
        // starting with TABLE gives the table print, text containing P_LOG the procedure, and the
        // rest the function. The TABLE pattern is tried first.
        Script(u"rdbprt"_s, u"echo \"$@\" >> \"$KRT/rdbprt.args\"\n"
                            u"prev=; f=\n"
                            u"for a in \"$@\"; do [ \"$prev\" = \"-f\" ] && f=\"$a\"; prev=\"$a\"; done\n"
                            u"if [ -z \"$f\" ]; then cat \"$KRT/rdbprt_db.out\"; exit 0; fi\n"
                            u"case \"$(cat \"$f\")\" in\n"
                            u"  TABLE*) cat \"$KRT/rdbprt_table.out\";;\n"
                            u"  *P_LOG*) cat \"$KRT/rdbprt_proc.out\";;\n"
                            u"  *) cat \"$KRT/rdbprt_func.out\";;\n"
                            u"esac\n"_s);
        // The second argument is database and DSI joined by a dot, and ${2#*.} cuts it up to the
        // first dot: SFDB.DSI_CUST1 becomes DSI_CUST1, so rdbinf_DSI_CUST1.out is printed.
        Script(u"rdbinf"_s, u"echo \"$@\" >> \"$KRT/rdbinf.args\"\n"
                            u"cat \"$KRT/rdbinf_${2#*.}.out\"\n"_s);
    }
    ~FakeTools()
    {
        // This runs while the message list still exists, since members are destroyed after the
        // destructor body. The folder with the scripts is removed at that point too.
        krSetMsgBoxHandler(m_previous);
        qputenv("PATH", m_path);
        gOption.TempFolder = m_temp;
        SymfoToolSettings().timeoutMs = m_timeout;
        SymfoToolSettings().encoding = m_encoding;
    }

    // The ASSERT macros return from the function they stand in, so these helpers have to return
    // void. A failure here ends the helper but not the test that called it.
    void Script(const QString &name, const QString &body)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body.toUtf8());
        // The file is closed before it is made executable and run, so its text is on disk and no
        // writer still holds it; Linux refuses to execute a file that is open for writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Printed lines end in CR LF, in the ANSI code page unless bytes are given.
    void Output(const QString &file, const QStringList &lines)
    {
        Bytes(file, krEncodeAnsi(lines.join(u"\r\n"_s) + u"\r\n"_s));
    }
    // Opening with WriteOnly empties an existing file, so a test can swap a tool's reply between
    // two runs by writing the same name again.
    void Bytes(const QString &file, const QByteArray &bytes)
    {
        QFile f(dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that does not exist reads as an empty string. Tests rely on this to show that a tool
    // was not run: its .args file is created by the first call.
    QString Read(const QString &file) const
    {
        QFile f(dir.filePath(file));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    QStringList messages;

private:
    QByteArray m_path;
    QString m_temp;
    int m_timeout;
    TkrSymfoToolSettings::Encoding m_encoding;
    TkrMsgBoxHandler m_previous;
};

// Fixture for the tests that need the recorded dictionary, the fake tools and a model together.
// The defaults describe a local full edition at level 110000; tests change the model's options or
// overwrite a reply file to reach the other paths.
class SymfoCatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module.UseSession(ReplayOf(u"catalogue_symfoware.json"_s));
        // The database name ends up in the tool arguments, as in "-i SFDB.DSI_CUST1" and "-d
        // SFDB", so the expected argument logs depend on it.
        module.DataBaseName = u"SFDB"_s;
        model = NewModel(dtSymfoware);
        model->DBOption.DBVersion = 110000;
        // This flag belongs to the whole program and not to the module, so TearDown has to clear
        // it for the tests that follow.
        DbProgramState().flgTrgReverse = true;
        tools.Output(u"rdbinf_DSI_CUST1.out"_s,
                     {u"DSI name : DSI_CUST1"_s, u"  DBspace       : DBSP01"_s, u"rdbinf 復帰コード 00"_s});
        // Two spaces in one print, the second differing from DSI_CUST1's space only in case.
        // CUSTOMER therefore has several candidates, and the tests can tell which one is taken.
        tools.Output(u"rdbinf_DSI_CUST2.out"_s,
                     {u"  DBspace : DBSP02"_s, u"  DBspace : dbsp01"_s, u"rdbinf 復帰コード 00"_s});
        tools.Output(u"rdbinf_DSI_ORD.out"_s, {u"  DBspace : \"ORD SPACE\""_s, u"復帰コード 00"_s});
    }
    void TearDown() override { DbProgramState().flgTrgReverse = false; }

    FakeTools tools;
    TdmSymfoware module;
    std::unique_ptr<TkrModelInstance> model;
};

TEST_F(SymfoCatalogueTest, ReadsTheSchemaIntoTheExpectedModel)
{
    const TkrReadSchemaResult r = ReadSchema(module, *model, u"APP"_s);
    EXPECT_TRUE(r.log.isEmpty()) << r.log.join(u'\n').toStdString();
    EXPECT_EQ(r.tables, 2);
    EXPECT_EQ(r.views, 1);
    EXPECT_EQ(r.sources, 2);
    // One line per object, with the line breaks inside trigger and routine texts shown as " | ".
    // For a two-field interval such as SPAN the precision sits in the type name, DAY(3) TO SECOND,
    // and the length stays 0. The quote in F_TAX's comment is doubled because it stands inside an
    // SQL string.
    const QStringList expected = {
        u"TABLE CUSTOMER [CUSTOMER] def=顧客 engine="_s,
        u"  COL ID [ID] INTEGER(0,0) nn=1 pk=1 default= rule= rulename= def=顧客番号"_s,
        u"  COL CODE [CODE] CHAR(8,0) nn=1 pk=0 default= rule= rulename= def="_s,
        u"  COL NAME [NAME] NCHAR VARYING(40,0) nn=0 pk=0 default='A' rule= rulename= def=氏名"_s,
        u"  COL CREDIT [CREDIT] DECIMAL(10,2) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  COL AMOUNT [AMOUNT] NUMERIC(10,0) nn=0 pk=0 default= rule= rulename= def="_s,
        // FLOAT and single-field intervals take their length from the scale.
        u"  COL RATIO [RATIO] FLOAT(53,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  COL SPAN [SPAN] INTERVAL DAY(3) TO SECOND(0,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  COL MONTHS [MONTHS] INTERVAL MONTH(4,0) nn=0 pk=0 default= rule= rulename= def="_s,
        // An unknown code keeps no type; "no" in lower case is nullable.
        u"  COL ODD [ODD] (0,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  COL STAMP [STAMP] TIMESTAMP(0,0) nn=1 pk=0 default=CURRENT_TIMESTAMP rule= rulename= def="_s,
        u"  INDEX IX_NAME type=3 func=0 [] cols=NAME deferrable=0"_s,
        u"  INDEX PK_CUSTOMER type=0 func=0 [] cols=ID deferrable=0"_s,
        u"  INDEX UX_CODE type=1 func=0 [] cols=CODE deferrable=0"_s,
        u"  TRIGGER TRG_CUST CREATE TRIGGER APP.TRG_CUST | AFTER UPDATE | OF CODE,NAME | ON APP.CUSTOMER | "
        u"REFERENCING OLD AS O1 | FOR EACH ROW | UPDATE APP.ORDERS SET NOTE = 'x'"_s,
        u"TABLE ORDERS [ORDERS] def= engine="_s,
        u"  COL ORDER_ID [ORDER_ID] INTEGER(0,0) nn=1 pk=1 default= rule= rulename= def="_s,
        u"  COL CUSTOMER_ID [CUSTOMER_ID] INTEGER(0,0) nn=1 pk=0 default= rule= rulename= def="_s,
        u"  COL NOTE [NOTE] CHAR VARYING(200,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  INDEX IX_CUST type=3 func=0 [] cols=CUSTOMER_ID deferrable=0"_s,
        u"  INDEX ORD_PK type=0 func=0 [] cols=ORDER_ID deferrable=0"_s,
        u"  TRIGGER TRG_ORD CREATE TRIGGER APP.TRG_ORD | BEFORE INSERT | ON APP.ORDERS | REFERENCING NEW AS "
        u"N | "
        u"FOR EACH ROW | SET N.NOTE = 'new'"_s,
        u"VIEW V_CUST [V_CUST] def=顧客ビュー ddl=SELECT ID, NAME FROM APP.CUSTOMER "
        u"cols=ID[ID|顧客番号],NAME[NAME|]"_s,
        u"SOURCE F_TAX type=1 args= ret= ddl=CREATE FUNCTION APP.F_TAX (IN NUMERIC(10, 2) NOT NULL, OUT "
        u"CHAR(20)) | RETURNS  INT | COMMENT  '税''s' | LANGUAGE C | NAME     'tax_entry' | LIBRARY  "
        u"'/opt/lib/tax.so'"_s,
        u"SOURCE P_LOG type=0 args= ret= ddl=CREATE PROCEDURE APP.P_LOG() | BEGIN |  INSERT INTO APP.LOGS VALUES(1); |    END"_s,
    };
    // Both sides are joined into one std::string because gtest prints a line-by-line difference
    // for those, which points at the wrong column or index directly.
    EXPECT_EQ(Dump(*model).toStdString(), expected.join(u'\n').toStdString());

    // Looking the tables up by name keeps the storage checks independent of the order in which the
    // model holds them.
    QHash<QString, TkrEntityInstance *> byName;
    for (TkrEntityInstance *e : model->Entities())
        byName.insert(e->PhysicalName(), e);
    // The first database space of the table's DSIs; names in quotes keep their blank.
    EXPECT_EQ(byName.value(u"CUSTOMER"_s)->Storage().StorageType(), stDefault);
    EXPECT_EQ(byName.value(u"CUSTOMER"_s)->Storage().DBSP(), u"DBSP01"_s);
    // Cutting the name at the first blank would give ORD here, and keeping the quotes would give a
    // name that does not match the space.
    EXPECT_EQ(byName.value(u"ORDERS"_s)->Storage().DBSP(), u"ORD SPACE"_s);
    // The exact log shows one run per DSI, in order, with no DSI asked twice even though
    // CUSTOMER's first print already gave a space.
    EXPECT_EQ(tools.Read(u"rdbinf.args"_s), u"-i SFDB.DSI_CUST1\n-i SFDB.DSI_CUST2\n-i SFDB.DSI_ORD\n"_s);
    EXPECT_TRUE(tools.messages.isEmpty()) << tools.messages.join(u'\n').toStdString();
    // Four listings and one question per dictionary kind, one per trigger with columns.
    EXPECT_EQ(module.StatementCount(), 15);

    // The model just read is written out as a script again, so a value that looks right in the
    // dump but gives wrong DDL still shows up.
    TkrForwardSelection sel = TkrForwardSelection::AllObjects(*model, true, true);
    sel.Triggers = true;
    QStringList script;
    MakeForwardSQL(*model, sel, script);
    ddlt::ExpectGolden(u"reverse_catalogue"_s, dtSymfoware, script);
}

TEST_F(SymfoCatalogueTest, AFailedToolRunShowsItsLineAndTheTableIsStillRead)
{
    // The print names DBSP01 although its return code is 04, so the test can tell whether the
    // lines of a failed run are used.
    tools.Output(u"rdbinf_DSI_CUST1.out"_s,
                 {u"  DBspace : DBSP01"_s, u"rdbinf 復帰コード 04 (DSI not found)"_s});
    TkrEntityInstance *e = module.ReverseEntity(model.get(), u"APP"_s, u"CUSTOMER"_s, 0, {});
    ASSERT_NE(e, nullptr);
    // DBSP02 comes from the second DSI: the failed print was dropped, and the loop over the DSIs
    // went on after it.
    EXPECT_EQ(e->Storage().DBSP(), u"DBSP02"_s);
    // The ten columns include ODD, whose type code is unknown; neither that nor the failed tool
    // run costs the table a column.
    EXPECT_EQ(e->Attributes().Count(), 10);
    EXPECT_EQ(tools.messages,
              QStringList{u"コマンドの実行に失敗しました。\r\nrdbinf 復帰コード 04 (DSI not found)"_s});
}

TEST_F(SymfoCatalogueTest, ARemoteOrLightEditionRunsNoTool)
{
    // Each pass sets exactly one of the two options, which shows that either one alone is enough
    // to skip the tool.
    for (const bool remote : {true, false}) {
        SCOPED_TRACE(remote);
        auto m = NewModel(dtSymfoware);
        m->DBOption.DBVersion = 110000;
        m->DBOption.IsRemote = remote;
        m->DBOption.IsSymfoLE = !remote;
        TkrEntityInstance *e = module.ReverseEntity(m.get(), u"APP"_s, u"CUSTOMER"_s, 0, {});
        EXPECT_EQ(e->Storage().StorageType(), stDefault);
        EXPECT_TRUE(e->Storage().DBSP().isEmpty());
    }
    // No log file means that rdbinf was started in neither pass. The fixture has valid prints
    // ready, so a run would also have filled in a space.
    EXPECT_TRUE(tools.Read(u"rdbinf.args"_s).isEmpty());
}

TEST_F(SymfoCatalogueTest, OlderEditionsReadTheToolsPrint)
{
    // Below level 100000 the space comes from an rdbprt print of the table definition instead of
    // from rdbinf, and routine texts come from rdbprt as well.
    model->DBOption.DBVersion = 90000;
    tools.Output(u"rdbprt_table.out"_s,
                 {u"Table name ...... APP.CUSTOMER"_s, u" Stand by Database space information"_s,
                  u"  No.  DBspace name"_s, u"  1    DBSP09"_s, u"  2    DBSP10"_s, u""_s,
                  u"rdbprtが正常終了しました 復帰コード 00"_s});
    TkrEntityInstance *e = module.ReverseEntity(model.get(), u"APP"_s, u"CUSTOMER"_s, 0, {});
    // The rows under the heading are numbered; row 1 supplies the name and DBSP10 in row 2 is
    // passed over.
    EXPECT_EQ(e->Storage().DBSP(), u"DBSP09"_s);
    // The parameter file in the temp folder, in the ANSI code page with CR LF.
    QFile param(QDir(gOption.TempFolder).filePath(u"CUSTOMER.rdbprt"_s));
    ASSERT_TRUE(param.open(QIODevice::ReadOnly));
    EXPECT_EQ(param.readAll(), QByteArray("TABLE (APP.CUSTOMER)\r\n"));
    // The path appears without quotes here because they are used up when the command line is split
    // into arguments.
    EXPECT_EQ(tools.Read(u"rdbprt.args"_s),
              u"-d SFDB -m DEF -f "_s + QFileInfo(param).absoluteFilePath() + u'\n');

    // A procedure's text between its markers, lines trimmed on the right.
    tools.Output(u"rdbprt_proc.out"_s, {u"Routine name ...... APP.P_LOG"_s, u"Routine text information"_s,
                                        u"CREATE PROCEDURE APP.P_LOG()   "_s, u"BEGIN"_s, u"END   "_s,
                                        u"rdbprtが正常終了しました"_s, u"復帰コード 00"_s});
    // The report heading before the marker and the closing lines from the tool must not get into
    // the text. Blanks at line ends go too, so "END   " is expected as "END".
    TkrSource *p = module.ReverseSource(model.get(), u"APP"_s, u"P_LOG"_s, kObjTypeProcedure, 0, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->DDL(), (QStringList{u"CREATE PROCEDURE APP.P_LOG()"_s, u"BEGIN"_s, u"END"_s}))
        << p->DDL().join(u"|"_s).toStdString();

    // No finished DDL is printed for a function, so the statement is put together from the fields.
    // Each mode belongs to the type line after it: IN and OUT become parameters, RETURN becomes
    // the RETURNS clause, and the quote in the comment is doubled.
    tools.Output(u"rdbprt_func.out"_s,
                 {u"Routine name ...... APP.F1"_s, u"    Parameter mode ......IN"_s,
                  u"    Parameter type ......INTEGER"_s, u"    Parameter mode ......OUT"_s,
                  u"    Parameter type ......CHAR(10)"_s, u"    Parameter mode ......RETURN"_s,
                  u"    Parameter type ......INTEGER"_s, u"  Comment"_s, u"  it's mine"_s,
                  u"    Language  ......C"_s, u"    Symbol    ......f1_entry"_s,
                  u"    Library   ....../opt/f1.so"_s, u"復帰コード 00"_s});
    TkrSource *f = module.ReverseSource(model.get(), u"APP"_s, u"F1"_s, kObjTypeFunction, 0, 0);
    ASSERT_NE(f, nullptr);
    // This route puts each parameter on its own line with a leading comma, unlike the dictionary
    // route, which writes them all on one line.
    EXPECT_EQ(f->DDL(), (QStringList{u"CREATE FUNCTION APP.F1 ("_s, u"  IN  INTEGER"_s, u" ,OUT  CHAR(10)"_s,
                                     u")RETURNS INTEGER"_s, u"COMMENT  'it''s mine'"_s, u"LANGUAGE C"_s,
                                     u"NAME     'f1_entry'"_s, u"LIBRARY  '/opt/f1.so'"_s}));

    // A print without the routine-text markers is no procedure; an abnormal end fails the read.
    tools.Output(u"rdbprt_proc.out"_s, {u"some report"_s, u"復帰コード 00"_s});
    EXPECT_THROW(module.ReverseSource(model.get(), u"APP"_s, u"P_LOG"_s, kObjTypeProcedure, 0, 0),
                 EkrDBError);
    // The return code is 00 here, so the failure has to come from the line reporting an abnormal
    // end.
    tools.Output(u"rdbprt_proc.out"_s, {u"rdbprtが異常終了しました"_s, u"復帰コード 00"_s});
    // A try block is used because EXPECT_THROW alone would not let the message be compared;
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        module.ReverseSource(model.get(), u"APP"_s, u"P_LOG"_s, kObjTypeProcedure, 0, 0);
        ADD_FAILURE() << "no error";
    } catch (const EkrError &e) {
        EXPECT_EQ(e.message(), u"定義情報を読み込めませんでした。"_s);
    }
    // The two sources are P_LOG and F1 from the good reads above. The failed reads must not leave
    // an empty source in the model.
    EXPECT_EQ(model->Sources().Count(), 2);

    // A remote database below level 100000: no tool, no routine.
    model->DBOption.IsRemote = true;
    EXPECT_THROW(module.ReverseSource(model.get(), u"APP"_s, u"P_LOG"_s, kObjTypeProcedure, 0, 0),
                 EkrDBError);
}

TEST_F(SymfoCatalogueTest, MissingObjectsRaiseTheirMessagesAndCreateNothing)
{
    TkrModelInstance *m = model.get();
    ExpectDBError([&] { module.ReverseEntity(m, u"APP"_s, u"NOPE"_s, 0, {}); },
                  u"APP.NOPEが見つかりません。"_s);
    ExpectDBError([&] { module.ReverseView(m, u"APP"_s, u"NOPE"_s, 0, {}); },
                  u"ビュー情報の取得に失敗しました。( APP . NOPE )"_s);
    ExpectDBError([&] { module.ReverseSource(m, u"APP"_s, u"NOPE"_s, kObjTypeFunction, 0, 0); },
                  u"PROCEDURE,FUNCTION情報の取得に失敗しました。( NOPE )"_s);
    // P_LOG exists in the recording, as the schema test shows, so this failure comes from the
    // object kind 104, which is given in place of the procedure kind.
    ExpectDBError([&] { module.ReverseSource(m, u"APP"_s, u"P_LOG"_s, 104, 0, 0); },
                  u"PROCEDURE,FUNCTION情報の取得に失敗しました。( P_LOG )"_s);
    // Table spaces are the exception among these calls: the result is a null pointer and no error
    // is raised, so callers have to check it.
    EXPECT_EQ(module.ReverseTBS(m, u"X"_s), nullptr);
    EXPECT_EQ(m->Entities().Count(), 0);
    EXPECT_EQ(m->Views().Count(), 0);
    EXPECT_EQ(m->Sources().Count(), 0);
}

TEST(SymfoEditionTest, LevelFromTheDictionaryTables)
{
    // The replies are stored under their SQL text, so these strings must agree with the module's
    // statements to the letter. A changed statement would count as a failed question and give
    // 999999.
    const QString ex =
        u"SELECT COUNT(*) TABLE_COUNT FROM RDBII_SYSTEM.RDBII_TABLE WHERE TRIM(TABLE_NAME) = 'RDBII_TABLE_EX'"_s;
    const QString log =
        u"SELECT COUNT(*) TABLE_COUNT FROM RDBII_SYSTEM.RDBII_TABLE WHERE DB_NAME = 'RDBII_DICTIONARY' "
        u"AND TRIM(TABLE_NAME) = 'RDBII_LOGMNG'"_s;
    const QString prm =
        u"SELECT COUNT(*) TABLE_COUNT FROM RDBII_SYSTEM.RDBII_SYS_PRM WHERE PARAMETER_NAME = 'CHOOSE_TID_UNION'"_s;
    struct Case
    {
        QList<std::pair<QString, int>> counts; // a question left out fails
        int level;
        bool le;
    };
    // The questions build on each other. A count of 0 for the first gives 90000 and a 0 for the
    // second gives 100000. With both present the third decides: 1 gives 110000, while 0 gives
    // 100000 and marks the light edition. A question that fails at any step gives 999999, as in
    // the case with the first reply alone.
    const QList<Case> cases = {
        {{{ex, 0}}, 90000, false},
        {{{ex, 1}, {log, 0}}, 100000, false},
        {{{ex, 1}, {log, 2}, {prm, 1}}, 110000, false},
        {{{ex, 1}, {log, 2}, {prm, 0}}, 100000, true},
        {{{ex, 1}}, 999999, false},
        {{}, 999999, false},
    };
    for (const Case &c : cases) {
        QJsonArray replies;
        for (const auto &[sql, n] : c.counts)
            replies.append(QJsonObject{{u"sql"_s, sql},
                                       {u"columns"_s, QJsonArray{u"TABLE_COUNT"_s}},
                                       {u"rows"_s, QJsonArray{QJsonArray{n}}}});
        TdmSymfoware module;
        // The flag starts as true so that the cases expecting false show GetDBVersion clearing it,
        // and not just leaving a default in place.
        module.IsSymfoLE = true;
        module.UseSession(ReplayOfJson(QJsonDocument(replies).toJson()));
        EXPECT_EQ(module.GetDBVersion(0), c.level) << c.counts.size();
        EXPECT_EQ(module.IsSymfoLE, c.le) << c.counts.size();
    }
    // Without a session there is nothing to ask, and the result is the same 999999 as for a failed
    // question.
    TdmSymfoware unconnected;
    EXPECT_EQ(unconnected.GetDBVersion(0), 999999);
}

TEST_F(SymfoCatalogueTest, UsersOfTheDatabase)
{
    // The list starts with an entry so the test can see that GetUsers replaces the content and
    // does not add to it.
    QStringList users = {u"old"_s};
    module.GetUsers(users);
    EXPECT_EQ(users, (QStringList{u"APP"_s, u"SALES"_s}));
    // Comparing addresses shows that the lookup hands out the one shared module and not a new
    // object.
    EXPECT_EQ(CatalogueModuleFor(dtSymfoware), &dmSymfoware());
}

TEST(SymfoTextsTest, TypeCodesAndIntervalQualifiers)
{
    struct Case
    {
        // The radix column matters for code IT alone, where it selects the fields of the interval.
        // Type is the bare type name and declared is the text as it would stand in a column
        // definition.
        QString code;
        QVariant radix, charLength, precision, scale;
        QString type, declared;
    };
    // An invalid QVariant stands for a NULL in the dictionary, which must lead to a missing length
    // and not to a 0.
    const QVariant null;
    // Character types take their length from charLength, while NUMERIC and DECIMAL use precision
    // and scale. INTEGER and BLOB ignore the numbers they are given. For intervals, radix 1 to 6
    // takes the scale as length, and 7 to 13 puts the precision inside the name and drops the
    // scale: radix 7 with precision 2 and scale 9 gives YEAR(2) TO MONTH. Radix 14 or NULL leaves
    // plain INTERVAL.
    const QList<Case> cases = {
        {u"CH"_s, null, 8, null, null, u"CHAR"_s, u"CHAR(8)"_s},
        {u"CV"_s, null, 20, null, null, u"CHAR VARYING"_s, u"CHAR VARYING(20)"_s},
        {u"CN"_s, null, 4, null, null, u"NCHAR"_s, u"NCHAR(4)"_s},
        {u"NV"_s, null, 40, null, null, u"NCHAR VARYING"_s, u"NCHAR VARYING(40)"_s},
        {u"NU"_s, null, null, 10, null, u"NUMERIC"_s, u"NUMERIC(10)"_s},
        {u"NU"_s, null, null, null, null, u"NUMERIC"_s, u"NUMERIC"_s},
        {u"DE"_s, null, null, 10, 2, u"DECIMAL"_s, u"DECIMAL(10,2)"_s},
        {u"IN"_s, null, null, 10, 0, u"INTEGER"_s, u"INTEGER"_s},
        {u"SI"_s, null, null, 5, 0, u"SMALLINT"_s, u"SMALLINT"_s},
        {u"FL"_s, null, null, null, 53, u"FLOAT"_s, u"FLOAT(53)"_s},
        {u"RE"_s, null, null, null, null, u"REAL"_s, u"REAL"_s},
        {u"DP"_s, null, null, null, null, u"DOUBLE PRECISION"_s, u"DOUBLE PRECISION"_s},
        {u"DT"_s, null, null, null, null, u"DATE"_s, u"DATE"_s},
        {u"TI"_s, null, null, null, null, u"TIME"_s, u"TIME"_s},
        {u"TM"_s, null, null, null, null, u"TIMESTAMP"_s, u"TIMESTAMP"_s},
        {u"BL"_s, null, 1024, null, null, u"BLOB"_s, u"BLOB"_s},
        {u"ZZ"_s, null, 10, 10, 2, QString(), QString()},
        {u"IT"_s, 1, null, 2, 3, u"INTERVAL YEAR"_s, u"INTERVAL YEAR(3)"_s},
        {u"IT"_s, 2, null, 2, 4, u"INTERVAL MONTH"_s, u"INTERVAL MONTH(4)"_s},
        {u"IT"_s, 3, null, 2, null, u"INTERVAL DAY"_s, u"INTERVAL DAY"_s},
        {u"IT"_s, 4, null, 2, 2, u"INTERVAL HOUR"_s, u"INTERVAL HOUR(2)"_s},
        {u"IT"_s, 5, null, 2, 2, u"INTERVAL MINUTE"_s, u"INTERVAL MINUTE(2)"_s},
        {u"IT"_s, 6, null, 2, 6, u"INTERVAL SECOND"_s, u"INTERVAL SECOND(6)"_s},
        {u"IT"_s, 7, null, 2, 9, u"INTERVAL YEAR(2) TO MONTH"_s, u"INTERVAL YEAR(2) TO MONTH"_s},
        {u"IT"_s, 8, null, 3, null, u"INTERVAL DAY(3) TO HOUR"_s, u"INTERVAL DAY(3) TO HOUR"_s},
        {u"IT"_s, 9, null, 3, null, u"INTERVAL DAY(3) TO MINUTE"_s, u"INTERVAL DAY(3) TO MINUTE"_s},
        {u"IT"_s, 10, null, 2, null, u"INTERVAL DAY(2) TO SECOND"_s, u"INTERVAL DAY(2) TO SECOND"_s},
        {u"IT"_s, 11, null, 2, null, u"INTERVAL HOUR(2) TO MINUTE"_s, u"INTERVAL HOUR(2) TO MINUTE"_s},
        {u"IT"_s, 12, null, 2, null, u"INTERVAL HOUR(2) TO SECOND"_s, u"INTERVAL HOUR(2) TO SECOND"_s},
        {u"IT"_s, 13, null, 4, null, u"INTERVAL MINUTE(4) TO SECOND"_s, u"INTERVAL MINUTE(4) TO SECOND"_s},
        {u"IT"_s, 14, null, 4, 2, u"INTERVAL"_s, u"INTERVAL"_s},
        {u"IT"_s, null, null, 4, 2, u"INTERVAL"_s, u"INTERVAL"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.code + u" "_s + c.radix.toString()).toStdString());
        EXPECT_EQ(SymfoDataType(c.code, c.radix, c.precision), c.type);
        EXPECT_EQ(SymfoTypeText(c.code, c.radix, c.charLength, c.precision, c.scale), c.declared);
    }
}

TEST(SymfoTextsTest, FunctionFromTheDictionary)
{
    // Traced through: mode 1 with type 8 gives IN NUMERIC(10, 2), and the false adds NOT NULL;
    // mode 4 with type 1 gives OUT CHAR(20); mode 5 does not join the list but supplies RETURNS
    // INT. The empty comment text leaves out the COMMENT line.
    const QList<TkrSymfoParam> params = {
        {1, 8, false, {}, u"10"_s, u"2"_s}, {4, 1, true, u"20"_s, {}, {}}, {5, 6, true, {}, {}, {}}};
    EXPECT_EQ(
        SymfoFunctionText(u"S"_s, u"F"_s, params, u"sym"_s, u"/lib/f.so"_s, QString()),
        (QStringList{u"CREATE FUNCTION S.F (IN NUMERIC(10, 2) NOT NULL, OUT CHAR(20))"_s, u"RETURNS  INT"_s,
                     u"LANGUAGE C"_s, u"NAME     'sym'"_s, u"LIBRARY  '/lib/f.so'"_s}));
    // A precision without scale; FLOAT without precision; an unknown type code
    // keeps the word before, an unknown mode too.
    const QList<TkrSymfoParam> more = {
        {1, 8, true, {}, u"7"_s, {}}, {1, 10, true, {}, {}, {}}, {9, 99, true, {}, u"3"_s, {}}};
    // The third parameter has unknown mode 9 and unknown type 99, so it repeats IN and FLOAT from
    // the second and adds its own precision 3.
    EXPECT_EQ(SymfoFunctionText(u"S"_s, u"F"_s, more, u"s"_s, u"l"_s, u"x"_s).first(),
              u"CREATE FUNCTION S.F (IN NUMERIC(7), IN FLOAT, IN FLOAT(3))"_s);
}

TEST(SymfoTextsTest, TriggerReferencingClause)
{
    // A name equal to its own keyword, in either case, needs no clause. With both like that the
    // result is empty, without even the word REFERENCING.
    EXPECT_EQ(ReferencingClause(u"OLD"_s, u"new"_s), QString());
    EXPECT_EQ(ReferencingClause(u"O1"_s, u"NEW"_s), u"REFERENCING OLD AS O1\r\n"_s);
    EXPECT_EQ(ReferencingClause(u"O1"_s, u"N1"_s), u"REFERENCING OLD AS O1 NEW AS N1\r\n"_s);
}

TEST(SymfoTextsTest, DatabaseSpacesOfThePrints)
{
    // The keyword may be followed by a colon, blanks or a tab. Text after a closing quote is
    // ignored, a1 is dropped as a repeat of A1 whatever its case, and a line with no name adds
    // nothing.
    EXPECT_EQ(ExtractDBSpaceNames(
                  {u"DBspace: A1"_s, u"x"_s, u"  DBspace\t\"B 2\" more"_s, u"DBspace : a1"_s, u"DBspace"_s}),
              (QStringList{u"A1"_s, u"B 2"_s}));
    // Blocks end at an empty line; the last printed line is never taken.
    EXPECT_EQ(
        DefinitionDBSpaces({u"Stand by Database space information"_s, u"No. name"_s, u"1 S1"_s, u""_s,
                            u"1 IGNORED"_s, u"Stand by Database space information"_s, u"2 S2"_s, u"3 S3"_s}),
        (QStringList{u"1 S1"_s, u"2 S2"_s}));
}

TEST(SymfoToolTest, RunsJudgeTheReturnCode)
{
    FakeTools tools;
    // The script ends with cat's exit status, which is 0 in all these cases, so the verdicts below
    // come from the printed text.
    tools.Script(u"krtool"_s, u"cat \"$KRT/out\"\n"_s);
    struct Case
    {
        QByteArray bytes;
        bool resCheck;
        bool ok;
        QStringList lines;
        QString message;
    };
    // The check flag decides about a run that prints nothing: with it the run fails, without it
    // the run passes. A bad return code fails even without the flag, as the 08 case shows.
    const QList<Case> cases = {
        {krEncodeAnsi(u"DB一覧\r\n復帰コード 00\r\n"_s), true, true, {u"DB一覧"_s, u"復帰コード 00"_s}, {}},
        // The last line without a line break still counts.
        {krEncodeAnsi(u"復帰コード 00"_s), true, true, {u"復帰コード 00"_s}, {}},
        // The first return-code line decides.
        {krEncodeAnsi(u"x\r\n復帰コード 08\r\n復帰コード 00\r\n"_s),
         false,
         false,
         {u"x"_s, u"復帰コード 08"_s, u"復帰コード 00"_s},
         u"コマンドの実行に失敗しました。\r\n復帰コード 08"_s},
        {QByteArray(), true, false, {}, {}},
        {QByteArray(), false, true, {}, {}},
        {QByteArray("no code\r\n"), false, true, {u"no code"_s}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(krDecodeAnsi(c.bytes).toStdString());
        tools.Bytes(u"out"_s, c.bytes);
        tools.messages.clear();
        QStringList lines;
        EXPECT_EQ(ExecCommand(u"krtool"_s, lines, c.resCheck), c.ok);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(tools.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        lines.clear();
        tools.messages.clear();
        // The silent variant must reach the same verdict and lines, trim the blanks around the
        // command and leave the message list empty.
        EXPECT_EQ(ExecCommandNM(u"  krtool  "_s, lines, c.resCheck), c.ok);
        EXPECT_EQ(lines, c.lines);
        EXPECT_TRUE(tools.messages.isEmpty());
    }
    QStringList lines;
    EXPECT_FALSE(ExecCommand(u"no-such-tool-here"_s, lines, false));
    EXPECT_TRUE(lines.isEmpty());
    // The silent runner expands environment variables in the command first.
    tools.Bytes(u"out"_s, QByteArray("ok\r\n"));
    qputenv("KR_TOOL_NAME", "krtool");
    EXPECT_TRUE(ExecCommandNM(u" ${KR_TOOL_NAME} "_s, lines, true));
    EXPECT_TRUE(ExecCommandNM(u"%KR_TOOL_NAME%"_s, lines, true));
    // The runner that shows messages takes the name as it is, so no such program is found and the
    // call fails.
    EXPECT_FALSE(ExecCommand(u"${KR_TOOL_NAME}"_s, lines, false));
    qunsetenv("KR_TOOL_NAME");
    // Both successful runs left their line, so the silent runner adds to the list it is given;
    // callers who reuse a list have to clear it.
    EXPECT_EQ(lines, (QStringList{u"ok"_s, u"ok"_s}));
}

TEST(SymfoToolTest, LegacyJapaneseOutput)
{
    FakeTools tools;
    tools.Script(u"krtool"_s, u"cat \"$KRT/out\"\n"_s);
    // Long enough that a double-byte character falls on any read boundary.
    const QString long1 = QString(5000, u'表');
    // In Shift-JIS the second byte of this character is 5C, the backslash, so handling the output
    // byte by byte as ASCII would damage it.
    const QString text = long1 + u"\r\n復帰コード 00\r\n"_s;
    tools.Bytes(u"out"_s, krEncodeAnsi(text));
    QStringList lines;
    EXPECT_TRUE(ExecCommand(u"krtool"_s, lines, true));
    EXPECT_EQ(lines, (QStringList{long1, u"復帰コード 00"_s}));

    SymfoToolSettings().encoding = TkrSymfoToolSettings::EucJP;
    // "復帰コード 00" and "完了" in EUC-JP.
    tools.Bytes(u"out"_s, QByteArray("\xb4\xb0\xce\xbb\r\n\xc9\xfc\xb5\xa2\xa5\xb3\xa1\xbc\xa5\xc9 00\n"));
    lines.clear();
    EXPECT_TRUE(ExecCommand(u"krtool"_s, lines, true));
    // The first line ended in CR LF and the second in LF alone; neither may leave a stray
    // character in the text.
    EXPECT_EQ(lines, (QStringList{u"完了"_s, u"復帰コード 00"_s}));
}

TEST(SymfoToolTest, AToolThatHangsIsEnded)
{
    FakeTools tools;
    // With exec the sleep takes the place of the shell, so ending the started process ends the
    // sleep as well. A separate child could live on and hold the output pipe open.
    tools.Script(u"krtool"_s, u"echo started\nexec sleep 30\n"_s);
    SymfoToolSettings().timeoutMs = 500;
    QElapsedTimer t;
    t.start();
    QStringList lines;
    EXPECT_FALSE(ExecCommand(u"krtool"_s, lines, false));
    // The limit lies far above the 500 ms timeout, to allow for a slow machine, and far below the
    // 30 seconds the script would take by itself.
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(lines, QStringList{u"started"_s});
    // This is an ASSERT because first() on an empty list would be invalid. The text is built with
    // 1 for a timeout of 500 ms, where a plain whole-number division by 1000 would give 0.
    ASSERT_EQ(tools.messages.size(), 1);
    EXPECT_EQ(tools.messages.first(), SymfoTimedOutText(u"krtool"_s, 1));
    EXPECT_FALSE(ExecCommandNM(u"krtool"_s, lines, false));
}

TEST(SymfoToolTest, RemoteJudgement)
{
    FakeTools tools;
    tools.Output(u"rdbprt_db.out"_s, {u"rdbprt database list"_s, u"No. Name"_s, u"1   SFDB   local"_s,
                                      u"2   sfother"_s, u"復帰コード 00"_s});
    // True means remote. The name asked for is put in upper case before the search, but the
    // listing is not, so sfdb finds SFDB.
    EXPECT_FALSE(fncRemoteJudge(u"sfdb"_s));
    EXPECT_FALSE(fncRemoteJudge(u"SFDB"_s));
    // A listing in lower case never matches; an unknown database is remote.
    EXPECT_TRUE(fncRemoteJudge(u"sfother"_s));
    EXPECT_TRUE(fncRemoteJudge(u"NONE"_s));
    tools.Output(u"rdbprt_db.out"_s, {u"1 SFDB"_s, u"1 SFDB"_s, u"1 SFDB"_s, u"復帰コード 04"_s});
    // The name is in the listing, but return code 04 makes the print unusable, and the judgement
    // falls back to remote without showing a message.
    EXPECT_TRUE(fncRemoteJudge(u"SFDB"_s));
    EXPECT_TRUE(tools.messages.isEmpty());
    // Now rdbprt cannot be started at all, which counts as remote too. The destructor of the tools
    // restores the real PATH.
    qputenv("PATH", "/nonexistent");
    EXPECT_TRUE(fncRemoteJudge(u"SFDB"_s));
}

TEST(SymfoToolTest, ParameterFileAndColumns)
{
    FakeTools tools;
    // Neither folder level exists yet, so the call has to create both before it can write the
    // file.
    gOption.TempFolder = tools.dir.filePath(u"a/b"_s);
    const QString quoted = CreateParamFile(u"ORDERS.rdbprt"_s, u"TABLE (販売.ORDERS)"_s);
    const QString path = QDir(gOption.TempFolder).filePath(u"ORDERS.rdbprt"_s);
    // The path comes back in quotes so that it can go straight into a command line even if the
    // temp folder contains blanks.
    EXPECT_EQ(quoted, u'"' + path + u'"');
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), krEncodeAnsi(u"TABLE (販売.ORDERS)\r\n"_s));

    const QList<QStringList> m =
        SplitReportColumns({u" head  line "_s, u"a  b   c"_s, u"  x "_s, u""_s}, u" "_s, 1);
    // The first row stays whole although it has two blanks inside, while the second is split at
    // its runs of blanks. Shorter rows are filled up with empty cells to the widest one, three
    // here, so an empty line still gives three cells.
    EXPECT_EQ(m, (QList<QStringList>{
                     {u"head  line"_s, {}, {}}, {u"a"_s, u"b"_s, u"c"_s}, {u"x"_s, {}, {}}, {{}, {}, {}}}));
}

TEST(SymfoRebuildTest, BackupStatementsWithTheDatabaseSpace)
{
    FakeTools tools;
    TdmSymfoware module;
    module.UseSession(ReplayOf(u"catalogue_symfoware.json"_s));
    module.DataBaseName = u"SFDB"_s;
    auto m = NewModel(dtSymfoware);
    QStringList sql;
    QString bk = u"ORDERS_0304050607089"_s;
    module.CreateBackupScript(m.get(), sql, u"APP"_s, u"ORDERS"_s, bk, u"DBSP01"_s);
    ddlt::ExpectGolden(u"rebuild_backup"_s, dtSymfoware, sql);
    // On a string list, contains compares whole entries, so the clause must stand on a line of its
    // own.
    EXPECT_TRUE(sql.contains(u"ON DBSP01"_s));
    // A column of an unknown type code would make the backup fail: none is written.
    QStringList odd;
    try {
        module.CreateBackupScript(m.get(), odd, u"APP"_s, u"CUSTOMER"_s, bk, u"DBSP01"_s);
        ADD_FAILURE() << "no error";
    } catch (const EkrError &e) {
        EXPECT_EQ(e.message(), BackupUnknownTypeText(u"APP"_s, u"CUSTOMER"_s, u"ODD"_s));
    }
    // The check on the types has to come before the first line is added; otherwise a caller could
    // be left with half a script.
    EXPECT_TRUE(odd.isEmpty());
    // The light edition, or no space given: no ON line.
    for (const bool le : {true, false}) {
        module.IsSymfoLE = le;
        QStringList other;
        // Each pass removes a single condition: the light edition gets a space name and must
        // ignore it, the full edition gets an empty one.
        module.CreateBackupScript(m.get(), other, u"APP"_s, u"ORDERS"_s, bk, le ? u"DBSP01"_s : QString());
        EXPECT_FALSE(other.join(u'\n').contains(u"ON "_s));
    }
    QStringList none;
    EXPECT_THROW(module.CreateBackupScript(m.get(), none, u"APP"_s, u"NOPE"_s, bk, u"X"_s), EkrError);
    EXPECT_TRUE(none.isEmpty());
}

} // namespace
