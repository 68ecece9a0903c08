// The SQL Server and Azure SQL Database catalogue module on recorded
// catalogue replies (no server here): a schema of each kind read into a
// model and compared with the model written out by hand, the DDL written
// from it, one question per catalogue kind, file groups, the refused old
// servers and the texts the module builds.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "catalogtest.h"
#include "db/dberroradapt.h"
#include "db/dsqlserver.h"
#include "db/schemareader.h"
#include "forward/ddlgolden.h"
#include "forward/forwardscript.h"
#include "model/storage.h"
#include "model/tablespace.h"
#include "platform/dbsession_replay.h"

using namespace Qt::StringLiterals;
using namespace cattest;

namespace {

// The fixture directory comes from the environment, in the local encoding. Without the variable
// the path begins at "/replay/", and the caller's check on opening the file fails.
QString ReplayPath(const QString &name)
{
    return QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u"/replay/"_s + name;
}

// A fixture file is an object whose "replies" member holds the array. A missing or malformed file
// gives an empty array; the failed open is reported by EXPECT, because ASSERT cannot be used in a
// function that returns a value.
QJsonArray FixtureReplies(const QString &name)
{
    QFile f(ReplayPath(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return QJsonDocument::fromJson(f.readAll()).object().value(u"replies"_s).toArray();
}

// The replies of a fixture with the answer to one question replaced, and
// the probe a reverse run sends after a failure.
QByteArray WithAnswer(const QString &name, const QString &sql, const QJsonArray &rows)
{
    // The question must match the recorded text exactly. If it matches none, the replies come back
    // without the new rows and without any complaint, so callers take the text from BuildQuestions
    // where they can.
    QJsonArray replies = FixtureReplies(name);
    replies.append(QJsonObject{{u"sql"_s, u"select 1"_s},
                               {u"columns"_s, QJsonArray{u"c"_s}},
                               {u"rows"_s, QJsonArray{QJsonArray{1}}}});
    // Goes on after a hit, so a question recorded several times gets the new rows in each place.
    for (qsizetype i = 0; i < replies.size(); ++i) {
        // toObject() gives a copy; the change takes effect only through the replace() below.
        QJsonObject r = replies.at(i).toObject();
        if (r.value(u"sql"_s).toString() == sql) {
            // The recorded column list stays, so the new rows must keep its order and number of
            // values.
            r.insert(u"rows"_s, rows);
            replies.replace(i, r);
        }
    }
    // A bare array, unlike the fixture file with its "replies" member; it is meant for OpenJson.
    return QJsonDocument(replies).toJson(QJsonDocument::Compact);
}

// The replies of a fixture with one question refused by the server.
QByteArray WithError(const QString &name, const QString &sql)
{
    // Works like WithAnswer: exact match, copy, change, put back. The recorded rows remain in the
    // reply beside the error.
    QJsonArray replies = FixtureReplies(name);
    for (qsizetype i = 0; i < replies.size(); ++i) {
        QJsonObject r = replies.at(i).toObject();
        if (r.value(u"sql"_s).toString() == sql) {
            // This text is looked for again in the message that the module raises.
            r.insert(u"error"_s, QJsonObject{{u"text"_s, u"Invalid object name"_s}, {u"code"_s, 208}});
            replies.replace(i, r);
        }
    }
    return QJsonDocument(replies).toJson(QJsonDocument::Compact);
}

// Must equal the module's own version question to the letter, or WithAnswer and WithError would
// change nothing.
const QString kVersionSql = u"SELECT SERVERPROPERTY('productversion')"_s;

// One row of one value.
QJsonArray OneRow(const QJsonValue &value)
{
    // Gives [[value]]: the outer array lists the rows, the inner one the single column.
    QJsonArray row, rows;
    row.append(value);
    rows.append(row);
    return rows;
}

// Storage, clustering, included and column-store columns and collations:
// what the shared dump leaves out.
QString Details(const TkrModelInstance &m)
{
    // Writes one STORAGE entry per table, below it the collated columns in their own order and
    // then the indexes, so two models can be compared as plain text.
    QStringList out;
    QList<TkrEntityInstance *> entities;
    for (TkrEntityInstance *e : m.Entities())
        entities << e;
    // Sorted by name to be independent of the reading order. The comparison is by character code,
    // so ORDERS comes before ORDER_LINE: 'S' is less than '_'.
    std::sort(entities.begin(), entities.end(),
              [](auto *a, auto *b) { return a->PhysicalName() < b->PhysicalName(); });
    // Shared by tables and indexes, so both print storage in the same form. The type is shown as
    // its enum number: 0 goes with a file group, 11 with a partition scheme and its column.
    auto storage = [](const TkrStorage &s) {
        return u"type=%1 fg=%2 ps=%3 pc=%4"_s.arg(int(s.StorageType()))
            .arg(s.FileGroup(), s.PartitionScheme(), s.PartitionColumn());
    };
    for (const TkrEntityInstance *e : entities) {
        out << u"STORAGE %1 %2"_s.arg(e->PhysicalName(), storage(e->Storage()));
        for (const TkrAttribute *a : e->Attributes())
            if (!a->Collate().isEmpty())
                out << u"  COLLATE %1 %2"_s.arg(a->ColumnName(), a->Collate());
        QStringList indexes;
        for (const TkrIndex *x : e->Indexes()) {
            QStringList add;
            for (const TkrAttribute *a : x->AddColumns())
                add << a->ColumnName();
            const TkrStorage &s = x->Storage();
            // Flags print as 0 or 1, while the fill factor is text and prints as nothing when none
            // was read: "ff=" against "ff=80". The descending flags stand in key column order, so
            // "desc=0,-1" is an ascending column followed by a descending one.
            indexes << u"  INDEX %1 clustered=%2 desc=%3 add=%4 addcol=%5 cs=%6 ff=%7 apl=%8 idk=%9 %10"_s
                           .arg(x->PhysicalName())
                           .arg(x->Clustered())
                           .arg(x->IsDescending().join(u','), add.join(u','))
                           .arg(x->AddColumn())
                           .arg(x->ColumnStore())
                           .arg(s.FillFactor())
                           .arg(s.AllowPageLocks())
                           .arg(s.IgnoreDupKey())
                           .arg(storage(s));
        }
        // Every entry begins with the index name, so sorting the finished texts puts them in name
        // order, whatever order the catalogue gave.
        indexes.sort();
        out << indexes;
    }
    return out.join(u'\n');
}

class MssqlCatalogueTest : public ::testing::Test
{
protected:
    // gIsAzure and flgTrgReverse live in the program-wide state; a fresh one keeps an earlier test
    // from deciding which questions are asked.
    void SetUp() override { DbProgramState() = TkrDbProgramState{}; }
    void TearDown() override
    {
        // Disconnecting writes to the program state as well, so the state is reset after it.
        module.Disconnect();
        DbProgramState() = TkrDbProgramState{};
    }

    void Use(std::unique_ptr<TkrReplaySession> session, TkrDatabaseType type = dtSQLServer)
    {
        // The replay session is connected here and then handed over, and dbsGeneralAfterConnect
        // does what follows a real connect. That includes the edition question, whose answer sets
        // gIsAzure.
        ASSERT_TRUE(session->connect({}));
        module.UseSession(std::move(session));
        module.dbsGeneralAfterConnect();
        // Each call makes a new model, so a test that opens several sessions in a loop starts
        // every round empty. Options must therefore be set after Open or OpenJson, not before.
        model = NewModel(type);
        // Names and definitions from the comments' first and further lines.
        model->DBOption.EntityNameType = ntComment;
        model->DBOption.EntityDefType = dtCommentCR;
        model->DBOption.AttrNameType = ntComment;
        model->DBOption.AttrDefType = dtCommentCR;
    }
    void Open(const QString &fixture, TkrDatabaseType type = dtSQLServer)
    {
        // The replies are loaded before Use, because the module asks its first question there.
        auto session = std::make_unique<TkrReplaySession>();
        ASSERT_TRUE(session->loadFixture(ReplayPath(fixture))) << session->lastError().text.toStdString();
        Use(std::move(session), type);
    }
    void OpenJson(const QByteArray &json, TkrDatabaseType type = dtSQLServer)
    {
        // Takes the bare reply array that WithAnswer, WithError and Catalogue produce. The type
        // goes to the model only; whether the module treats the server as Azure depends on the
        // edition reply.
        auto session = std::make_unique<TkrReplaySession>();
        ASSERT_TRUE(session->loadFixtureJson(json)) << session->lastError().text.toStdString();
        Use(std::move(session), type);
    }
    TkrEntityInstance *Entity(const QString &name) const
    {
        // Looks for the exact physical name and returns null if the model has no such table.
        for (TkrEntityInstance *e : model->Entities())
            if (e->PhysicalName() == name)
                return e;
        return nullptr;
    }
    QStringList Script() const
    {
        // Triggers and file groups are switched on in addition to AllObjects, so the golden script
        // covers them too.
        TkrForwardSelection sel = TkrForwardSelection::AllObjects(*model, true, true);
        sel.Triggers = true;
        sel.CreateTBS = true;
        QStringList S;
        MakeForwardSQL(*model, sel, S);
        return S;
    }

    // A module of the fixture's own, not the program-wide dmSQLServer(), so its session and chosen
    // questions end with the test.
    TdmSQLServer module;
    std::unique_ptr<TkrModelInstance> model;
};

// Reads the whole schema from one recording and compares it twice: Dump covers the parts common to
// all databases, Details those of SQL Server. The expected texts are written by hand, so a change
// in reading shows up as a difference in a particular entry.
TEST_F(MssqlCatalogueTest, ReadsASqlServerSchemaIntoTheExpectedModel)
{
    Open(u"catalogue_mssql_15.json"_s);
    EXPECT_FALSE(DbProgramState().gIsAzure);
    // Without this flag the triggers' question is not asked and the TRIGGER entries below would be
    // missing.
    DbProgramState().flgTrgReverse = true;
    const TkrReadSchemaResult r = ReadSchema(module, *model, u"sales"_s);
    // ReadSchema finds out the version and chooses the questions itself; SetSQL is needed only by
    // tests that call the Reverse functions directly.
    EXPECT_EQ(module.Version(), 15);
    // The encrypted view carries no text: logged, not read as an empty view.
    // A key to a table of another schema is named, not dropped unseen.
    EXPECT_EQ(r.log, (QStringList{u"V_SECRET: ビュー情報の取得に失敗しました。( sales . V_SECRET )"_s,
                                  u"ORDER_LINE.FK_LINE_PRODUCT: 参照先のテーブル stock.PRODUCT がモデルにないため、"
                                  u"リレーションを作りませんでした。"_s}));
    // The counts take in what was read: the schema holds two views, but V_SECRET failed and
    // appears in the log instead.
    EXPECT_EQ(r.tables, 3);
    EXPECT_EQ(r.views, 1);
    EXPECT_EQ(r.sources, 2);
    // In the order in which Dump writes: each table with its columns, indexes, checks and
    // triggers, then the relations, the views and the sources.
    const QStringList expected = {
        u"TABLE CUSTOMER [顧客] def=取引先の一覧 engine="_s,
        // The identity's seed and increment replace any default.
        u"  COL CUST_ID [顧客番号] INT(0,0) nn=1 pk=1 default=IDENTITY(100, 10) rule= rulename= def="_s,
        u"  COL NAME [氏名] NVARCHAR(40,0) nn=1 pk=0 default= rule= rulename= def=姓と名"_s,
        // (MAX) types have no length; XML and the spatial types get no (MAX).
        u"  COL NOTE [NOTE] NVARCHAR(MAX)(0,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  COL DOC [DOC] XML(0,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  COL AREA [AREA] GEOGRAPHY(0,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  COL PHOTO [PHOTO] VARBINARY(MAX)(0,0) nn=0 pk=0 default= rule= rulename= def="_s,
        // The time types take their length from the fraction digits.
        u"  COL CREATED [CREATED] DATETIME2(3,0) nn=1 pk=0 default=(sysdatetime()) rule= rulename= def="_s,
        u"  COL RATE [RATE] DECIMAL(9,2) nn=0 pk=0 default=((0)) rule= rulename= def="_s,
        // The default NULL is none.
        u"  COL SCORE [SCORE] FLOAT(53,0) nn=0 pk=0 default= rule= rulename= def="_s,
        // A check declared on the column under a name made from the table's is the column's rule.
        u"  COL STATUS [STATUS] CHAR(1,0) nn=1 pk=0 default=('A') rule=([STATUS]='A' OR [STATUS]='B') "
        u"rulename=CK__CUSTOMER__STATUS__1A2B3C4D def="_s,
        u"  COL REFERRER [REFERRER] INT(0,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  INDEX IX_CUSTOMER_CREATED type=3 func=0 [] cols=CREATED deferrable=0"_s,
        u"  INDEX NCCI_CUSTOMER type=3 func=0 [] cols=RATE,SCORE deferrable=0"_s,
        u"  INDEX PK_CUSTOMER type=0 func=0 [] cols=CUST_ID deferrable=0"_s,
        u"  INDEX UQ_CUSTOMER_NAME type=1 func=0 [] cols=NAME deferrable=0"_s,
        u"  INDEX UX_CUSTOMER_STATUS type=2 func=0 [] cols=STATUS,REFERRER deferrable=0"_s,
        // A table-level check, and a column check whose name does not hold the
        // table's, are table rules; a check for IS NOT NULL is none.
        u"  CHECK CK_CUSTOMER_RATE ([RATE]>=(0))"_s,
        u"  CHECK CK_SCORE_POSITIVE ([SCORE]>(0))"_s,
        u"  TRIGGER TR_CUSTOMER_INS CREATE TRIGGER sales.TR_CUSTOMER_INS ON sales.CUSTOMER AFTER INSERT "
        u"AS\r\nSET NOCOUNT ON;"_s,
        // The text pieces joined in their order.
        u"  TRIGGER TR_CUSTOMER_UPD CREATE TRIGGER sales.TR_CUSTOMER_UPD ON sales.CUSTOMER AFTER UPDATE "
        u"AS\r\nBEGIN\r\n  SET NOCOUNT ON;\r\nEND"_s,
        u"TABLE ORDERS [ORDERS] def= engine="_s,
        // An identity whose seed cannot be read starts at 1 by 1.
        u"  COL ORDER_ID [ORDER_ID] BIGINT(0,0) nn=1 pk=1 default=IDENTITY(1, 1) rule= rulename= def="_s,
        u"  COL ORDER_DATE [ORDER_DATE] DATE(0,0) nn=1 pk=1 default= rule= rulename= def="_s,
        u"  COL CUST_ID [CUST_ID] INT(0,0) nn=1 pk=0 default= rule= rulename= def="_s,
        u"  COL AMOUNT [AMOUNT] MONEY(0,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  COL CODE [CODE] VARCHAR(10,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  COL SENT [SENT] DATETIMEOFFSET(7,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  INDEX IX_ORDERS_CUST type=3 func=0 [] cols=CUST_ID deferrable=0"_s,
        u"  INDEX PK_ORDERS type=0 func=0 [] cols=ORDER_ID,ORDER_DATE deferrable=0"_s,
        // Mentions two columns: a table rule, whatever its name.
        u"  CHECK CK__ORDERS__7A8B9C0D ([AMOUNT]>=(0) AND [CODE]<>'')"_s,
        u"TABLE ORDER_LINE [明細] def= engine="_s,
        u"  COL ORDER_ID [ORDER_ID] BIGINT(0,0) nn=1 pk=1 default= rule= rulename= def="_s,
        u"  COL ORDER_DATE [ORDER_DATE] DATE(0,0) nn=1 pk=1 default= rule= rulename= def="_s,
        u"  COL LINE_NO [LINE_NO] SMALLINT(0,0) nn=1 pk=1 default= rule= rulename= def="_s,
        u"  COL PRODUCT_ID [PRODUCT_ID] INT(0,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  COL QTY [QTY] NUMERIC(5,0) nn=1 pk=0 default=((1)) rule= rulename= def="_s,
        u"  INDEX PK_ORDER_LINE type=0 func=0 [] cols=ORDER_ID,ORDER_DATE,LINE_NO deferrable=0"_s,
        // A self-reference is never identifying.
        u"REL FK_CUSTOMER_REFERRER CUSTOMER->CUSTOMER type=1 notnulls=0 actions=0/0 key=PK_CUSTOMER "
        u"deferrable=0 pairs=REFERRER->CUST_ID"_s,
        // Every column a key column of the child: identifying; SET NULL is
        // read, SET DEFAULT leaves the new relation's own value.
        u"REL FK_LINE_ORDERS ORDERS->ORDER_LINE type=0 notnulls=1 actions=3/0 key=PK_ORDERS deferrable=0 "
        u"pairs=ORDER_ID->ORDER_ID,ORDER_DATE->ORDER_DATE"_s,
        // The key onto a table outside the model adds nothing.
        u"REL FK_ORDERS_CUSTOMER CUSTOMER->ORDERS type=1 notnulls=0 actions=0/1 key=PK_CUSTOMER deferrable=0 "
        u"pairs=CUST_ID->CUST_ID"_s,
        // The whole stored text, CREATE head included.
        u"VIEW V_CUSTOMER [顧客ビュー] def=有効な顧客 ddl=CREATE VIEW sales.V_CUSTOMER\r\nAS\r\n"
        u"SELECT CUST_ID, NAME FROM sales.CUSTOMER WHERE STATUS = 'A' cols=CUST_ID[顧客番号|],NAME[NAME|]"_s,
        u"SOURCE F_TOTAL type=1 args= ret= ddl=CREATE FUNCTION sales.F_TOTAL(@id int) RETURNS money "
        u"AS\r\nBEGIN\r\n  RETURN (SELECT SUM(AMOUNT) FROM sales.ORDERS WHERE CUST_ID = @id)\r\nEND\r\n"_s,
        u"SOURCE P_ADD_ORDER type=0 args= ret= ddl=CREATE PROCEDURE sales.P_ADD_ORDER @cust int "
        u"AS\r\nBEGIN\r\n  INSERT INTO sales.ORDERS (CUST_ID, ORDER_DATE) VALUES (@cust, GETDATE());\r\nEND\r\n"_s,
    };
    // Compared as one text with line breaks, for which gtest prints a difference by lines instead
    // of two long lists.
    EXPECT_EQ(Dump(*model).toStdString(), expected.join(u'\n').toStdString());

    // ORDER_LINE shows why table and key storage are kept apart: its primary key is nonclustered
    // and lies in INDEXES, while the table itself is in PRIMARY. The clustered key of ORDERS, in
    // contrast, shares the table's partition scheme.
    const QStringList details = {
        // The heap or clustered index tells the table's storage.
        u"STORAGE CUSTOMER type=0 fg=PRIMARY ps= pc="_s,
        u"  COLLATE NAME Japanese_CI_AS"_s,
        u"  COLLATE NOTE Japanese_CI_AS"_s,
        u"  COLLATE STATUS Japanese_CI_AS"_s,
        u"  INDEX IX_CUSTOMER_CREATED clustered=0 desc=-1 add=NAME,RATE addcol=1 cs=0 ff= apl=0 idk=0 type=0 "
        u"fg=INDEXES ps= pc="_s,
        u"  INDEX NCCI_CUSTOMER clustered=0 desc= add= addcol=0 cs=1 ff= apl=1 idk=0 type=0 fg=INDEXES ps= pc="_s,
        u"  INDEX PK_CUSTOMER clustered=1 desc=0 add= addcol=0 cs=0 ff= apl=1 idk=0 type=0 fg=PRIMARY ps= pc="_s,
        u"  INDEX UQ_CUSTOMER_NAME clustered=0 desc=0 add= addcol=0 cs=0 ff=80 apl=1 idk=0 type=0 fg=PRIMARY "
        u"ps= pc="_s,
        u"  INDEX UX_CUSTOMER_STATUS clustered=0 desc=0,-1 add= addcol=0 cs=0 ff= apl=1 idk=1 type=0 "
        u"fg=PRIMARY ps= pc="_s,
        u"STORAGE ORDERS type=11 fg= ps=PS_ORDER_DATE pc=ORDER_DATE"_s,
        u"  COLLATE CODE Japanese_BIN2"_s,
        u"  INDEX IX_ORDERS_CUST clustered=0 desc=0 add= addcol=0 cs=0 ff=90 apl=1 idk=0 type=11 fg= "
        u"ps=PS_ORDER_DATE pc=ORDER_DATE"_s,
        u"  INDEX PK_ORDERS clustered=1 desc=0,0 add= addcol=0 cs=0 ff= apl=1 idk=0 type=11 fg= "
        u"ps=PS_ORDER_DATE pc=ORDER_DATE"_s,
        u"STORAGE ORDER_LINE type=0 fg=PRIMARY ps= pc="_s,
        u"  INDEX PK_ORDER_LINE clustered=0 desc=0,0,0 add= addcol=0 cs=0 ff= apl=1 idk=0 type=0 fg=INDEXES "
        u"ps= pc="_s,
    };
    EXPECT_EQ(Details(*model).toStdString(), details.join(u'\n').toStdString());
    // The compared texts do not show a trigger's schema, so it is checked here.
    for (const TkrTrigger *t : Entity(u"CUSTOMER"_s)->Triggers())
        EXPECT_EQ(t->schema(), u"sales"_s);

    // Version, listing, and one question per catalogue kind of the schema:
    // tables, columns, indexes, index columns, checks, triggers, views,
    // foreign keys and programs.
    EXPECT_EQ(module.StatementCount(), 12);

    // Called after the statements were counted, because it asks questions of its own. It also puts
    // the file group into the model, from where it reaches the script below.
    EXPECT_NE(module.ReverseTBS(model.get(), u"INDEXES"_s), nullptr);
    // The Azure test uses the same golden name with the other database type, which keeps the two
    // scripts apart.
    ddlt::ExpectGolden(u"reverse_mssql"_s, dtSQLServer, Script());
}

// The same path as for SQL Server, but with the Azure questions: no file groups or partitions,
// views cut to their query, and comments that merely repeat the column names.
TEST_F(MssqlCatalogueTest, ReadsAnAzureSchemaIntoTheExpectedModel)
{
    Open(u"catalogue_mssql_azure.json"_s, dtSQLAzure);
    // Comes from the recorded edition; the type passed to Open reaches only the model.
    EXPECT_TRUE(DbProgramState().gIsAzure);
    DbProgramState().flgTrgReverse = true;
    const TkrReadSchemaResult r = ReadSchema(module, *model, u"sales"_s);
    EXPECT_TRUE(r.log.isEmpty()) << r.log.join(u'\n').toStdString();
    const QStringList expected = {
        u"TABLE CUSTOMER [CUSTOMER] def= engine="_s,
        // The column comments are the column names here.
        u"  COL CUST_ID [CUST_ID] INT(0,0) nn=1 pk=1 default=IDENTITY(1, 1) rule= rulename= def="_s,
        u"  COL NAME [NAME] NVARCHAR(40,0) nn=1 pk=0 default= rule= rulename= def="_s,
        u"  COL NOTE [NOTE] VARCHAR(MAX)(0,0) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  COL CREATED [CREATED] DATETIME2(7,0) nn=1 pk=0 default=(getdate()) rule= rulename= def="_s,
        u"  COL STATUS [STATUS] CHAR(1,0) nn=1 pk=0 default=('A') rule=([STATUS]='A' OR [STATUS]='B') "
        u"rulename=CK__CUSTOMER__STATUS__6B7C8D9E def="_s,
        u"  INDEX PK_CUSTOMER type=0 func=0 [] cols=CUST_ID deferrable=0"_s,
        u"  INDEX UQ_CUSTOMER_NAME type=1 func=0 [] cols=NAME deferrable=0"_s,
        u"  TRIGGER TR_CUSTOMER_UPD CREATE TRIGGER sales.TR_CUSTOMER_UPD ON sales.CUSTOMER AFTER UPDATE "
        u"AS\r\nBEGIN\r\n  SET NOCOUNT ON;\r\nEND"_s,
        u"TABLE ORDERS [ORDERS] def= engine="_s,
        u"  COL ORDER_ID [ORDER_ID] INT(0,0) nn=1 pk=1 default=IDENTITY(1000, 1) rule= rulename= def="_s,
        u"  COL CUST_ID [CUST_ID] INT(0,0) nn=1 pk=0 default= rule= rulename= def="_s,
        u"  COL AMOUNT [AMOUNT] DECIMAL(12,2) nn=0 pk=0 default= rule= rulename= def="_s,
        u"  INDEX IX_ORDERS_CUST type=3 func=0 [] cols=CUST_ID deferrable=0"_s,
        u"  INDEX PK_ORDERS type=0 func=0 [] cols=ORDER_ID deferrable=0"_s,
        u"REL FK_ORDERS_CUSTOMER CUSTOMER->ORDERS type=1 notnulls=0 actions=1/3 key=PK_CUSTOMER deferrable=0 "
        u"pairs=CUST_ID->CUST_ID"_s,
        // From the first SELECT outside comments on.
        u"VIEW V_CUSTOMER [V_CUSTOMER] def= ddl=SELECT CUST_ID FROM sales.CUSTOMER cols=CUST_ID[CUST_ID|]"_s,
        // A further empty line after the text.
        u"SOURCE P_ADD_ORDER type=0 args= ret= ddl=CREATE PROCEDURE sales.P_ADD_ORDER @cust int "
        u"AS\r\nBEGIN\r\n  INSERT INTO sales.ORDERS (CUST_ID) VALUES (@cust);\r\nEND\r\n\r\n"_s,
    };
    EXPECT_EQ(Dump(*model).toStdString(), expected.join(u'\n').toStdString());
    // No file group or partition is read.
    const QStringList details = {
        u"STORAGE CUSTOMER type=0 fg= ps= pc="_s,
        u"  COLLATE NAME Japanese_CI_AS"_s,
        u"  COLLATE NOTE Japanese_CI_AS"_s,
        u"  COLLATE STATUS Japanese_CI_AS"_s,
        u"  INDEX PK_CUSTOMER clustered=1 desc=0 add= addcol=0 cs=0 ff= apl=1 idk=0 type=0 fg= ps= pc="_s,
        u"  INDEX UQ_CUSTOMER_NAME clustered=0 desc=0 add= addcol=0 cs=0 ff=70 apl=1 idk=0 type=0 fg= ps= pc="_s,
        u"STORAGE ORDERS type=0 fg= ps= pc="_s,
        u"  INDEX IX_ORDERS_CUST clustered=0 desc=-1 add=AMOUNT addcol=1 cs=0 ff= apl=0 idk=0 type=0 fg= ps= pc="_s,
        u"  INDEX PK_ORDERS clustered=1 desc=0 add= addcol=0 cs=0 ff= apl=1 idk=0 type=0 fg= ps= pc="_s,
    };
    EXPECT_EQ(Details(*model).toStdString(), details.join(u'\n').toStdString());
    // As many questions as for SQL Server: the texts differ, but there is still one for each kind.
    EXPECT_EQ(module.StatementCount(), 12);

    // File groups are not asked for.
    EXPECT_EQ(module.ReverseTBS(model.get(), u"PRIMARY"_s), nullptr);
    // The unchanged count shows that the null came without asking the server. On SQL Server a name
    // that is not found raises an error instead.
    EXPECT_EQ(module.StatementCount(), 12);
    ddlt::ExpectGolden(u"reverse_mssql"_s, dtSQLAzure, Script());
}

TEST_F(MssqlCatalogueTest, ReadsFileGroupsWithTheirDataFiles)
{
    Open(u"catalogue_mssql_15.json"_s);
    // Needed because ReverseTBS is called directly: it chooses the questions for the version, and
    // without it there is nothing to ask.
    module.SetSQL();
    // Taken after SetSQL, whose version question would otherwise be counted.
    const qint64 before = module.StatementCount();
    TkrTableSpace *primary = module.ReverseTBS(model.get(), u"PRIMARY"_s);
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->Name(), u"PRIMARY"_s);
    EXPECT_TRUE(primary->Default());
    EXPECT_FALSE(primary->ReadOnly());
    // Answered from what the first call has read; the count below allows two statements for both
    // groups together.
    TkrTableSpace *indexes = module.ReverseTBS(model.get(), u"INDEXES"_s);
    ASSERT_NE(indexes, nullptr);
    EXPECT_FALSE(indexes->Default());
    EXPECT_TRUE(indexes->ReadOnly());
    // One question for the groups and one for their files, whatever the number of groups.
    EXPECT_EQ(module.StatementCount(), before + 2);

    // Copies the files out of the group's own list, so that they can be compared by value with a
    // plain QList.
    auto files = [](const TkrTableSpace *t) {
        QList<TkrDataFile> out;
        for (qsizetype i = 0; i < t->DataFiles().Count(); ++i)
            out << *t->DataFiles().GetItem(i);
        return out;
    };
    // 1280 pages are 10 MB; -1 is no limit; a growth in pages is MB, else a percentage as read;
    // 16 pages are 0.125 MB, rounded half to even to 0.12.
    const QList<TkrDataFile> primaryFiles = {
        {u"sales_data"_s, u"/var/opt/mssql/data/sales.mdf"_s, u"10"_s, u"1"_s, u"MB"_s, u"UNLIMITED"_s}};
    // The first file grows by a percentage and keeps its 10 as read, while the second grows by
    // pages, which are converted to 0.12 MB. Both belong to one group and must come in this order.
    const QList<TkrDataFile> indexFiles = {
        {u"sales_idx1"_s, u"/var/opt/mssql/data/sales_idx1.ndf"_s, u"7.81"_s, u"10"_s, u"%"_s, u"100"_s},
        {u"sales_idx2"_s, u"/var/opt/mssql/data/sales_idx2.ndf"_s, u"0.12"_s, u"0.12"_s, u"MB"_s, u"0.38"_s}};
    EXPECT_EQ(files(primary), primaryFiles);
    EXPECT_EQ(files(indexes), indexFiles);
}

// Each call asks for something the schema does not have in that kind, either an unknown name or an
// existing object of another kind. The message must name the object, and the empty lists at the
// end prove that nothing was added to the model before the failure was noticed.
TEST_F(MssqlCatalogueTest, MissingObjectsRaiseTheirMessagesAndCreateNothing)
{
    Open(u"catalogue_mssql_15.json"_s);
    module.SetSQL();
    TkrModelInstance *m = model.get();
    ExpectDBError([&] { module.ReverseEntity(m, u"sales"_s, u"NOPE"_s, 0, {}); },
                  u"sales.NOPEが見つかりません。"_s);
    // A view is no table, and a table no view.
    ExpectDBError([&] { module.ReverseEntity(m, u"sales"_s, u"V_CUSTOMER"_s, 0, {}); },
                  u"sales.V_CUSTOMERが見つかりません。"_s);
    ExpectDBError([&] { module.ReverseView(m, u"sales"_s, u"CUSTOMER"_s, 0, {}); },
                  u"ビュー情報の取得に失敗しました。( sales . CUSTOMER )"_s);
    // This view does exist, but the server gives no text for it; that is treated like a missing
    // view.
    ExpectDBError([&] { module.ReverseView(m, u"sales"_s, u"V_SECRET"_s, 0, {}); },
                  u"ビュー情報の取得に失敗しました。( sales . V_SECRET )"_s);
    // A program that is not there is reported, not read as an empty text;
    // a procedure is not found among the functions.
    ExpectDBError([&] { module.ReverseSource(m, u"sales"_s, u"NOPE"_s, kObjTypeProcedure, 0, 0); },
                  u"PROCEDURE,FUNCTION情報の取得に失敗しました。( NOPE )"_s);
    // The same name is read without trouble as a procedure in the schema test; only the wrong
    // object type makes it fail here.
    ExpectDBError([&] { module.ReverseSource(m, u"sales"_s, u"P_ADD_ORDER"_s, kObjTypeFunction, 0, 0); },
                  u"PROCEDURE,FUNCTION情報の取得に失敗しました。( P_ADD_ORDER )"_s);
    ExpectDBError([&] { module.ReverseTBS(m, u"NOPE"_s); }, u"表領域情報の取得に失敗しました。( NOPE )"_s);
    // Checked once after all the calls, so a leftover from any of them would show.
    EXPECT_EQ(m->Entities().Count(), 0);
    EXPECT_EQ(m->Views().Count(), 0);
    EXPECT_EQ(m->Sources().Count(), 0);
    EXPECT_EQ(m->TableSpaces().Count(), 0);
}

TEST_F(MssqlCatalogueTest, DefaultConstraintNamesInTheTablesOwnSchema)
{
    Open(u"catalogue_mssql_15.json"_s);
    module.SetSQL();
    TkrEntityInstance *e = module.ReverseEntity(model.get(), u"sales"_s, u"CUSTOMER"_s, 0, {});
    // The constraint's name is not part of the compared model texts. The schema is not passed in,
    // so it has to come from the entity.
    EXPECT_EQ(module.ReverseConsDefault(model.get(), e, u"CREATED"_s), u"DF__CUSTOMER__CREAT__3A81B327"_s);
    // NAME has no default in this table, so the answer is an empty name and not an error.
    EXPECT_EQ(module.ReverseConsDefault(model.get(), e, u"NAME"_s), QString());
}

// flgTrgReverse is left off by SetUp. The count shows that the question itself is saved, not just
// its result thrown away.
TEST_F(MssqlCatalogueTest, TriggersOnlyWhenAsked)
{
    Open(u"catalogue_mssql_15.json"_s);
    module.SetSQL();
    // Counted from here to leave out the edition and version questions asked while opening and in
    // SetSQL.
    const qint64 before = module.StatementCount();
    TkrEntityInstance *e = module.ReverseEntity(model.get(), u"sales"_s, u"CUSTOMER"_s, 0, {});
    EXPECT_EQ(e->Triggers().Count(), 0);
    // tables, columns, indexes, index columns, checks
    EXPECT_EQ(module.StatementCount(), before + 5);
}

TEST_F(MssqlCatalogueTest, AnUnmappableValueFailsItsObjectsWithTheMessage)
{
    // CUSTOMER's row is sound and only the cell for ORDERS is marked unmappable. The question is
    // answered for the whole schema at once, so the one bad value also fails CUSTOMER.
    const QJsonArray rows = {
        QJsonArray{u"CUSTOMER"_s, u"顧客"_s},
        QJsonArray{u"ORDERS"_s, QJsonObject{{u"unmappable"_s, u"sql_variant"_s}}},
    };
    // BuildQuestions gets the version and edition of the fixture, so its text is the one that was
    // recorded.
    OpenJson(WithAnswer(u"catalogue_mssql_15.json"_s, TdmSQLServer::BuildQuestions(15, false).tables, rows));
    const TkrReadSchemaResult r = ReadSchema(module, *model, u"sales"_s, false);
    EXPECT_EQ(r.tables, 0);
    ASSERT_EQ(r.log.size(), 4);
    // CUSTOMER is logged with the data type message, although the value that cannot be mapped
    // stands in another table's row.
    EXPECT_EQ(r.log.first(), u"CUSTOMER: 扱うことのできないデータ型が含まれています"_s);
    EXPECT_EQ(model->Entities().Count(), 0);
    // The views do not read the tables' question.
    EXPECT_EQ(r.views, 1);
}

// Azure's text is cut to the query, whose head the DDL writes anew; a head
// that holds the view's options, or a query led by WITH, keeps the whole
// statement, which the DDL writes as it stands.
TEST_F(MssqlCatalogueTest, AzureViewsKeepTheirOptions)
{
    // Written out here, and it must stay equal to the module's Azure question for views; otherwise
    // WithAnswer replaces nothing and the fixture's own view is read in every round.
    const QString views =
        u"select v.name, '' as comment, m.definition from sys.views v left outer join "
        u"sys.sql_modules m on m.object_id = v.object_id where schema_name(v.schema_id) = ? "
        u"order by v.name"_s;
    const struct
    {
        const char *what;
        QString text;
        // Equal to the server's text in the first two rows. In the plain one, the head up to AS is
        // gone and only the SELECT is left.
        QString ddl; // the view's text once read
    } cases[] = {
        {"bound to its tables, with its check option",
         u"CREATE VIEW sales.V_CUSTOMER WITH SCHEMABINDING\r\nAS\r\nSELECT CUST_ID FROM sales.CUSTOMER "
         u"WHERE CUST_ID > 0\r\nWITH CHECK OPTION"_s,
         u"CREATE VIEW sales.V_CUSTOMER WITH SCHEMABINDING\r\nAS\r\nSELECT CUST_ID FROM sales.CUSTOMER "
         u"WHERE CUST_ID > 0\r\nWITH CHECK OPTION"_s},
        {"a query led by WITH",
         u"CREATE VIEW sales.V_CUSTOMER AS\r\nWITH c AS (SELECT CUST_ID FROM sales.CUSTOMER) SELECT CUST_ID FROM c"_s,
         u"CREATE VIEW sales.V_CUSTOMER AS\r\nWITH c AS (SELECT CUST_ID FROM sales.CUSTOMER) SELECT CUST_ID FROM c"_s},
        {"a plain view", u"CREATE VIEW sales.V_CUSTOMER\r\nAS\r\nSELECT CUST_ID FROM sales.CUSTOMER"_s,
         u"SELECT CUST_ID FROM sales.CUSTOMER"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each round opens a new session and model, so exactly one view is expected every time.
        // The empty second value is the comment, which the Azure question gives as ''.
        OpenJson(WithAnswer(u"catalogue_mssql_azure.json"_s, views,
                            QJsonArray{QJsonArray{u"V_CUSTOMER"_s, u""_s, c.text}}),
                 dtSQLAzure);
        const TkrReadSchemaResult r = ReadSchema(module, *model, u"sales"_s);
        EXPECT_TRUE(r.log.isEmpty()) << r.log.join(u'\n').toStdString();
        ASSERT_EQ(model->Views().Count(), 1);
        EXPECT_EQ(model->Views()[0]->DDL(), c.ddl);
        const QString ddl = Script().join(u'\n');
        // One head in either case: a whole statement must not get a second one put before it, and
        // a query that was cut must get its head back.
        EXPECT_EQ(ddl.count(u"CREATE VIEW"_s), 1) << ddl.toStdString();
        // Takes the part after the last line feed: "WITH CHECK OPTION" in the first row, the whole
        // query in the plain one. This avoids depending on how the script breaks the text before
        // it.
        EXPECT_TRUE(ddl.contains(c.ddl.section(u'\n', -1))) << ddl.toStdString();
    }
}

// The refusal has to come before anything is read, so the model is still empty after ReadSchema
// and after a direct ReverseEntity.
TEST_F(MssqlCatalogueTest, ServersBeforeVersion9AreRefused)
{
    for (const QString &version : {u"8.00.2039"_s, u"7.00.623"_s}) {
        // Only the version reply is replaced; the rest of the catalogue is there and could be
        // read, so the refusal rests on the version alone.
        OpenJson(WithAnswer(u"catalogue_mssql_15.json"_s, kVersionSql, OneRow(version)));
        try {
            ReadSchema(module, *model, u"sales"_s);
            ADD_FAILURE() << "read a server of version " << version.toStdString();
        } catch (const EkrError &e) {
            // The message is built from the number before the first point: "8.00.2039" gives 8 and
            // "7.00.623" gives 7.
            EXPECT_EQ(e.message(), MssqlVersionRefusedText(version.section(u'.', 0, 0).toInt()));
        }
        EXPECT_EQ(model->Entities().Count(), 0);
        // Nothing reads before the questions are chosen.
        EXPECT_THROW(module.ReverseEntity(model.get(), u"sales"_s, u"CUSTOMER"_s, 0, {}), EkrError);
        EXPECT_EQ(model->Entities().Count(), 0);
    }
    // A version without a point, or a refused question, is unknown (99): read like a current server.
    for (const QByteArray &json : {WithAnswer(u"catalogue_mssql_15.json"_s, kVersionSql, OneRow(u"15"_s)),
                                   WithError(u"catalogue_mssql_15.json"_s, kVersionSql)}) {
        OpenJson(json);
        // Both recordings lead to the same 99, the one because "15" has no point, the other
        // because the question ended in an error that is not passed on.
        EXPECT_EQ(module.GetDBVersion(0), 99);
        // 99 lies above the oldest version accepted, so the questions are chosen without a
        // refusal.
        EXPECT_NO_THROW(module.SetSQL());
        EXPECT_EQ(module.Version(), 99);
    }
}

// Both rounds use the same recorded schema with another version reply, so any difference in the
// index comes from the version: "10.50.1600.1" counts as 10 and "11.0.2100.60" as 11.
TEST_F(MssqlCatalogueTest, ColumnStoreColumnsFromVersion11)
{
    const QList<std::pair<QString, bool>> cases = {{u"10.50.1600.1"_s, false}, {u"11.0.2100.60"_s, true}};
    for (const auto &[version, columnStore] : cases) {
        SCOPED_TRACE(version.toStdString());
        OpenJson(WithAnswer(u"catalogue_mssql_15.json"_s, kVersionSql, OneRow(version)));
        module.SetSQL();
        TkrEntityInstance *e = module.ReverseEntity(model.get(), u"sales"_s, u"CUSTOMER"_s, 0, {});
        TkrIndex *ncci = nullptr;
        for (TkrIndex *x : e->Indexes())
            if (x->PhysicalName() == u"NCCI_CUSTOMER")
                ncci = x;
        // The index is in the model for either version; what changes is only what is known of it.
        ASSERT_NE(ncci, nullptr);
        EXPECT_EQ(ncci->ColumnStore(), columnStore);
        // The two columns are RATE and SCORE, as in the schema test. Below version 11 the index is
        // left without columns.
        EXPECT_EQ(ncci->Columns().Count(), columnStore ? 2 : 0);
        // In neither case may the column-store columns turn up as included columns.
        EXPECT_EQ(ncci->AddColumns().Count(), 0);
    }
}

TEST_F(MssqlCatalogueTest, ConnectionStateAndSchemas)
{
    Open(u"catalogue_mssql_azure.json"_s, dtSQLAzure);
    QStringList status;
    // Set after opening, so the list holds just what the later steps report.
    module.SetStatusCallback([&](const QString &s) { status << s; });
    EXPECT_TRUE(DbProgramState().gIsAzure);
    module.SetSQL();
    // Filled beforehand to show that GetUsers replaces the list and does not add to it.
    QStringList users = {u"old"_s};
    module.GetUsers(users);
    EXPECT_EQ(users, (QStringList{u"dbo"_s, u"sales"_s, u"stock"_s}));
    module.Disconnect();
    // The Azure flag belongs to the connection and must not carry over to the next server.
    EXPECT_FALSE(DbProgramState().gIsAzure);
    EXPECT_EQ(status, QStringList{u"データベース未接続"_s});
    // Without a connection the call raises an error and does not return an empty list.
    EXPECT_THROW(module.GetUsers(users), EkrError);
}

// A catalogue of n tables, each with a key (a primary key, or else a unique
// constraint), answered to the questions of a current server.
QByteArray Catalogue(int n, bool primaryKeys = true)
{
    // Version 15 must agree with the version reply added below; the module builds its questions
    // from that reply, and they are found only if the texts are equal.
    const TdmSQLServer::Questions q = TdmSQLServer::BuildQuestions(15, false);
    QJsonArray replies;
    // Leaves out "params" for a question that has none. The columns are just named C0, C1 and so
    // on, so the values of a row must stand in the order in which the question selects them.
    auto reply = [&](const QString &sql, const QJsonValue &params, const QJsonArray &rows) {
        QJsonObject o{{u"sql"_s, sql}, {u"rows"_s, rows}};
        if (!params.isNull())
            o.insert(u"params"_s, params);
        QJsonArray columns;
        // Counted from the first row. An answer without rows still gets one column.
        for (qsizetype i = 0; i < (rows.isEmpty() ? 1 : rows.first().toArray().size()); ++i)
            columns.append(u"C%1"_s.arg(i));
        o.insert(u"columns"_s, columns);
        replies.append(o);
    };
    // The schema name is the parameter of all catalogue questions here, so the tests must read
    // schema "S".
    const QJsonArray s{u"S"_s};
    reply(kVersionSql, QJsonValue(), OneRow(u"15.0.2000.5"_s));
    reply(u"select serverproperty('Edition')"_s, QJsonValue(), OneRow(u"Enterprise Edition"_s));
    QJsonArray objects, tables, columns, indexes, indexColumns, relations;
    for (int i = 0; i < n; ++i) {
        // Three digits with leading zeros, T000 to T099 for 100 tables, so that the order by name
        // is also the order by number.
        const QString t = u"T%1"_s.arg(i, 3, 10, QLatin1Char('0'));
        // The type has a trailing blank, as SQL Server returns it from a two-character column.
        objects.append(QJsonArray{t, u"U "_s});
        // The null is a table without a comment.
        tables.append(QJsonArray{t, QJsonValue()});
        // ID carries the key; PARENT_ID, added next, is the column that refers to the ID of T000.
        columns.append(QJsonArray{t, u"ID"_s, u"int"_s, QJsonValue(), 10, 0, QJsonValue(), u"N"_s,
                                  QJsonValue(), QJsonValue(), QJsonValue(), 0, QJsonValue(), QJsonValue(),
                                  QJsonValue()});
        columns.append(QJsonArray{t, u"PARENT_ID"_s, u"int"_s, QJsonValue(), 10, 0, QJsonValue(), u"Y"_s,
                                  QJsonValue(), QJsonValue(), QJsonValue(), 0, QJsonValue(), QJsonValue(),
                                  QJsonValue()});
        // Exactly one of the two key flags is true, and the name's prefix follows it: PK_T000 for
        // a primary key, UQ_T000 for a unique constraint.
        indexes.append(QJsonArray{t, 1, QString((primaryKeys ? u"PK_"_s : u"UQ_"_s) + t), true, 0, true,
                                  false, 1, primaryKeys, !primaryKeys, u"FG"_s, u"PRIMARY"_s, QJsonValue()});
        indexColumns.append(QJsonArray{t, 1, u"ID"_s, false, false});
        // T000 is the parent and has no foreign key itself, so n tables give n - 1 relations: none
        // for 1, 99 for 100. With unique constraints there are none at all.
        if (i > 0 && primaryKeys)
            relations.append(QJsonArray{u"S"_s, t, QString(u"FK_"_s + t), u"S"_s, u"T000"_s, u"NO ACTION"_s,
                                        u"NO ACTION"_s, u"PARENT_ID"_s, u"ID"_s});
    }
    reply(q.objects, s, objects);
    reply(q.tables, s, tables);
    reply(q.columns, s, columns);
    reply(q.indexes, s, indexes);
    reply(q.indexColumns, s, indexColumns);
    // No checks, but the question is still asked and needs its reply.
    reply(q.checks, s, {});
    // This question comes in two parts with the placeholders between them, and a single one stands
    // for the one schema. There are no replies for views, programs or triggers: the listing holds
    // only tables, and the trigger flag is off.
    reply(q.relations + u"?"_s + q.relationsOrder, s, relations);
    return QJsonDocument(replies).toJson(QJsonDocument::Compact);
}

TEST_F(MssqlCatalogueTest, AReverseAsksOneQuestionPerCatalogueKindWhateverTheNumberOfTables)
{
    // Every call opens a new session, and the count starts again with it, so the numbers for 1 and
    // for 100 tables can be compared directly.
    auto statements = [&](int n) {
        OpenJson(Catalogue(n));
        const TkrReadSchemaResult r = ReadSchema(module, *model, u"S"_s);
        EXPECT_TRUE(r.log.isEmpty()) << r.log.join(u'\n').toStdString();
        EXPECT_EQ(r.tables, n);
        // Guards against a count that is small only because the relations were not read.
        EXPECT_EQ(model->Relations().Count(), n - 1);
        return module.StatementCount();
    };
    // With one table there is no foreign key, yet the question for them is asked, so this case
    // already shows the full number.
    const qint64 one = statements(1);
    EXPECT_EQ(statements(100), one);
    // Edition, version, listing, and per kind: tables, columns, indexes,
    // index columns, checks, foreign keys.
    EXPECT_EQ(one, 9);
}

// The catalogue has only unique constraints here, so the key of each table must come from the
// option and not from the server.
TEST_F(MssqlCatalogueTest, WithInferPKAUniqueConstraintBecomesTheMissingPrimaryKey)
{
    OpenJson(Catalogue(2, false));
    // Set after OpenJson, which makes the model; set earlier, it would be lost with the old one.
    model->DBOption.InferPK = true;
    const TkrReadSchemaResult r = ReadSchema(module, *model, u"S"_s, false);
    EXPECT_TRUE(r.log.isEmpty()) << r.log.join(u'\n').toStdString();
    for (TkrEntityInstance *e : model->Entities()) {
        SCOPED_TRACE(e->PhysicalName().toStdString());
        // The constraint keeps its own name as the primary key, for example UQ_T000.
        EXPECT_EQ(e->PrimaryKey()->PhysicalName(), u"UQ_"_s + e->PhysicalName());
        ASSERT_EQ(e->PrimaryKey()->Columns().Count(), 1);
        // The column must be marked as well: the key index alone would leave ID an ordinary
        // column.
        EXPECT_TRUE(e->Attributes().FindPName(u"ID"_s, false)->IsPrimaryKey());
        // The constraint's own index is gone.
        EXPECT_EQ(e->Indexes().Count(), 1);
    }
}

// The checks are the last of the five questions for a table, after its columns and indexes have
// been answered. The failure therefore comes late, and the entity must still not stay in the
// model.
TEST_F(MssqlCatalogueTest, ATableWhoseChecksCannotBeReadIsNotLeftHalfRead)
{
    OpenJson(WithError(u"catalogue_mssql_15.json"_s, TdmSQLServer::BuildQuestions(15, false).checks));
    module.SetSQL();
    try {
        module.ReverseEntity(model.get(), u"sales"_s, u"CUSTOMER"_s, 0, {});
        ADD_FAILURE() << "the refused question went unnoticed";
    } catch (const EkrDBError &) {
        // A missing object raises EkrDBError, so it is caught ahead of the general EkrError to
        // tell the two apart. Taking a refusal by the server for a missing table would hide the
        // real cause.
        ADD_FAILURE() << "a refused question is no missing table";
    } catch (const EkrError &e) {
        // The server's own text has to reach the user; other words may surround it.
        EXPECT_TRUE(e.message().contains(u"Invalid object name"_s)) << e.message().toStdString();
    }
    EXPECT_EQ(model->Entities().Count(), 0);
}

TEST_F(MssqlCatalogueTest, ConnectingRunsInAutocommitAndAFailedConnectLeavesNothingOpen)
{
    Open(u"catalogue_mssql_15.json"_s);
    // No transaction is left open to hold the locks of later statements.
    EXPECT_FALSE(module.Session()->inTransaction());
    module.Disconnect();

    // A second module that has never been connected, so that everything checked on it comes from
    // the failed attempt.
    TdmSQLServer other;
    TkrDbConnectParams p;
    p.host = u"127.0.0.1"_s;
    p.port = 1;
    p.database = u"nowhere"_s;
    p.user = u"sa"_s;
    EXPECT_THROW(other.ConnectODBC(p), EkrError);
    EXPECT_FALSE(other.Connected());
    // The failed connect must not have touched the program-wide flag either.
    EXPECT_FALSE(DbProgramState().gIsAzure);
}

// The number before the first point counts. "16" has no point and "x.0" no number, so both give
// 99, the value for an unknown version, just like an empty text.
TEST(MssqlCatalogueTexts, MajorVersion)
{
    const QList<std::pair<QString, int>> cases = {{u"15.0.2000.5"_s, 15}, {u"9.00.1399.06"_s, 9},
                                                  {u"8.00.2039"_s, 8},    {u"16"_s, 99},
                                                  {u"x.0"_s, 99},         {QString(), 99}};
    for (const auto &[text, version] : cases)
        EXPECT_EQ(MssqlMajorVersion(text), version) << text.toStdString();
}

// Blanks at the end are ignored but the letter case is not: "SQL Azure   " is Azure, "SQL AZURE"
// is not.
TEST(MssqlCatalogueTexts, AzureEdition)
{
    const QList<std::pair<QString, bool>> cases = {{u"SQL Azure"_s, true},
                                                   {u"SQL Azure   "_s, true},
                                                   {u"SQL AZURE"_s, false},
                                                   {u"Enterprise Edition (64-bit)"_s, false},
                                                   {QString(), false}};
    for (const auto &[text, azure] : cases)
        EXPECT_EQ(IsAzureEdition(text), azure) << text.toStdString();
}

// A page has 8 KB, so 128 pages make 1 MB. 1000 pages are 7.8125, shown as 7.81. Exact halves go
// to the even digit: 16 pages are 0.125 and give 0.12, 48 are 0.375 and give 0.38. Zeros at the
// end are dropped, blanks around the number are allowed, and text that is no number counts as 0.
TEST(MssqlCatalogueTexts, PagesToMegabytes)
{
    const QList<std::pair<QString, QString>> cases = {
        {u"1280"_s, u"10"_s}, {u"1000"_s, u"7.81"_s},   {u"16"_s, u"0.12"_s},
        {u"48"_s, u"0.38"_s}, {u"128"_s, u"1"_s},       {u"0"_s, u"0"_s},
        {u"x"_s, u"0"_s},     {u"262144"_s, u"2048"_s}, {u" 64 "_s, u"0.5"_s},
    };
    for (const auto &[pages, mb] : cases)
        EXPECT_EQ(MssqlPagesToMB(pages), mb) << pages.toStdString();
}

TEST(MssqlCatalogueTexts, OdbcConnectionStrings)
{
    TkrDbConnectParams p;
    // The semicolon would end the value if it stood bare; inside the braces it is part of the
    // host.
    p.host = u"db.example;x"_s;
    p.port = 1433;
    p.database = u"sales"_s;
    p.user = u"sa"_s;
    // Holds both special characters: the semicolon is covered by the braces, and the closing brace
    // must be doubled, giving {pa;ss}}word}.
    p.password = u"pa;ss}word"_s;
    EXPECT_EQ(MssqlOdbcConnectString(p, false),
              u"DRIVER={FreeTDS};SERVER={db.example;x};PORT=1433;DATABASE={sales};TDS_Version=7.4;"
              u"ClientCharset=UTF-8;UID={sa};PWD={pa;ss}}word}"_s);
    // No user or password with the operating system's logon.
    p.port = 0;
    // Port 0 leaves out the PORT part altogether. The user and password are still set in p, which
    // shows that they are dropped because of the second argument.
    EXPECT_EQ(MssqlOdbcConnectString(p, true),
              u"DRIVER={FreeTDS};SERVER={db.example;x};DATABASE={sales};TDS_Version=7.4;ClientCharset=UTF-8;"
              u"Trusted_Connection=Yes"_s);
    // A connection string of the user's own is kept.
    p.database = u"DSN=mssql;"_s;
    // With the password empty there is no PWD part. The host is still set but does not appear,
    // since the database field already is a connection string; its closing semicolon is not
    // doubled before UID.
    p.password.clear();
    EXPECT_EQ(MssqlOdbcConnectString(p, false), u"DSN=mssql;UID={sa}"_s);
}

TEST(MssqlCatalogueTexts, AzureHasItsOwnQuestionsWhereTheCatalogueDiffers)
{
    const TdmSQLServer::Questions a = TdmSQLServer::BuildQuestions(15, true);
    const TdmSQLServer::Questions s = TdmSQLServer::BuildQuestions(15, false);
    using Pairs = QList<std::pair<QString, QString>>;
    // Each of these must differ, so that a text changed for one edition is not quietly used for
    // the other.
    for (const auto &[x, y] : Pairs{{a.tables, s.tables},
                                    {a.columns, s.columns},
                                    {a.indexes, s.indexes},
                                    {a.views, s.views},
                                    {a.sources, s.sources},
                                    {a.triggers, s.triggers},
                                    {a.objects, s.objects}})
        EXPECT_NE(x, y);
    // These are shared, and a change to one of them affects both kinds of server.
    for (const auto &[x, y] : Pairs{{a.users, s.users},
                                    {a.checks, s.checks},
                                    {a.relations, s.relations},
                                    {a.indexColumns, s.indexColumns}})
        EXPECT_EQ(x, y);
    // Azure has no file groups to ask for; its texts name no extended properties or syscomments.
    EXPECT_TRUE(a.fileGroups.isEmpty());
    // The files are asked for together with their groups, so this text is empty as well, and
    // ReverseTBS can answer with null without sending a statement.
    EXPECT_TRUE(a.dataFiles.isEmpty());
    // Covers the six Azure texts that read objects, their comments or their definitions.
    for (const QString &text : {a.objects, a.tables, a.columns, a.views, a.sources, a.triggers}) {
        EXPECT_FALSE(text.contains(u"extended_properties"_s)) << text.toStdString();
        EXPECT_FALSE(text.contains(u"syscomments"_s)) << text.toStdString();
    }
}

TEST(MssqlCatalogueTexts, BothTargetTypesReachTheProgramWideModule)
{
    // Compares addresses: both types must reach one and the same object, so they also share its
    // connection.
    EXPECT_EQ(CatalogueModuleFor(dtSQLServer), &dmSQLServer());
    EXPECT_EQ(CatalogueModuleFor(dtSQLAzure), &dmSQLServer());
    EXPECT_EQ(CatalogueModule(TkrCatalogueSlot::SQLServer), &dmSQLServer());
}

} // namespace
