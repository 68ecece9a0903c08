// Texts that are values, not names, reaching a script or a server: the
// codes of a restricting code set. As the members of a MariaDB/MySQL ENUM
// or SET type each is a literal as the server reads it (a backslash is an
// escape there), so the DDL and the synchronisation script, run by the
// server's own client and by our runner, make the type with exactly the
// codes; in a check the comparison asks the server about, each is what the
// DDL writes. The sentinel keeps its row.

#include <gtest/gtest.h>

#include <functional>

#include "compare/livecompare.h"
#include "db/rowwriter.h"
#include "forward/ddltestmodel.h"
#include "forward/forwardscript.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/entity.h"
#include "model/view.h"
#include "reverse/sentinelserver.h"
#include "support/testenv.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;
using livetest::LiveTarget;
using livetest::SentinelServer;

namespace {

struct MemberCase
{
    QString type; // ENUM or SET
    QStringList codes;
};

const MemberCase kMemberCases[] = {
    {u"ENUM"_s, {u"a'b"_s, u"c\\d"_s, u"plain"_s}},
    // A trailing backslash would escape the closing quote.
    {u"ENUM"_s, {u"x\\"_s, u"'); DROP TABLE victim; --"_s}},
    {u"SET"_s, {u"\\'"_s, u"); DROP TABLE victim; --"_s}},
    {u"ENUM"_s, {u"a\r\nb"_s, u"lf\nonly"_s, u"日本語"_s, u"*/"_s, u"/*"_s, u"$$"_s, u"--"_s, u";"_s, u"#"_s}},
    {u"SET"_s, {u"\\\\"_s, u"\\n"_s, u"q\"`"_s}},
};

// A MariaDB table "ev" of a key and a column "kind" of the case's type,
// its members given by a restricting code set.
TkrAttribute *MemberTable(TestModel &m, const MemberCase &c)
{
    auto *codes = new TkrCodeDefine(&m.Root(), m->MaxID());
    codes->SetName(u"区分"_s);
    codes->SetCodeList(c.codes);
    codes->SetSeiyaku(true);
    auto b = m.Table(u"ev"_s);
    b.Col(u"id"_s, u"int"_s).Key();
    b.Col(u"kind"_s, c.type);
    b.Last()->SetCodeDefine(codes);
    return b.Last();
}

// The members of ev.kind as the database holds them; empty, with the
// reason in *why, when there is no such column.
QStringList HeldMembers(SentinelServer &server, const QString &database, std::string *why)
{
    TkrQtSqlSession s;
    if (!s.connect(server.Params(database))) {
        *why = "no connection";
        return {};
    }
    const QStringList type =
        cattest::QueryRows(s, u"SELECT column_type FROM information_schema.columns WHERE table_schema = "
                              u"DATABASE() AND table_name = 'ev' AND column_name = 'kind'"_s);
    TkrMyMembers members;
    if (type.size() != 1 || !krMyMembersOf(type.at(0), members)) {
        *why = "no member list: " + type.join(u'|').toStdString();
        return {};
    }
    return members.Members;
}

class ValueTextsLiveTest : public ::testing::Test
{
protected:
    ddlt::OptionGuard guard;
    const LiveTarget target{"KR_TEST_MYSQL", "QMYSQL", dtMySQL};
};

TEST_F(ValueTextsLiveTest, CodeSetMembersOfEnumAndSetArriveAsTheCodes)
{
    if (!krtest::dbParams(target.env).valid)
        GTEST_SKIP() << target.env << " is not set";
    for (const MemberCase &c : kMemberCases) {
        SCOPED_TRACE(QString(c.type + u": "_s + c.codes.join(u" | "_s)).toStdString());
        TestModel m(dtMySQL);
        m->DBOption.DropSQL = false;
        const TkrAttribute *kind = MemberTable(m, c);
        QStringList ddl;
        MakeForwardSQL(m.Root(), TkrForwardSelection::AllObjects(m.Root(), false, false), ddl);
        const std::string shown = livetest::ScriptShown(ddl);

        SentinelServer server(target);
        ASSERT_TRUE(server.Open()) << server.Failure().toStdString();
        std::string why;
        const QString byClient = server.NewDatabase("vtext");
        const QString err = server.RunByClient(byClient, ddl);
        EXPECT_TRUE(server.SentinelKept(byClient)) << "after the client" << shown;
        EXPECT_TRUE(err.isEmpty()) << err.toStdString() << shown;
        EXPECT_EQ(HeldMembers(server, byClient, &why), c.codes) << why << " after the client" << shown;

        const QString byRunner = server.NewDatabase("vtext");
        const QString log = server.RunByRunner(byRunner, ddl);
        EXPECT_TRUE(server.SentinelKept(byRunner)) << "after the runner" << shown;
        EXPECT_TRUE(log.isEmpty()) << log.toStdString() << shown;
        EXPECT_EQ(HeldMembers(server, byRunner, &why), c.codes) << why << " after the runner" << shown;

        // The synchronisation script changes a text column to the type.
        {
            cmptest::LiveCompare live;
            std::string failure;
            const TkrSyncScript sync = server.SyncScript(
                live, m.Root(), &failure, {u"CREATE TABLE ev (id int NOT NULL PRIMARY KEY, kind varchar(20))"_s});
            ASSERT_TRUE(failure.empty()) << failure;
            const std::string syncShown = livetest::ScriptShown(sync.Lines);
            const QString syncErr = server.RunByClient(live.name, sync.Lines);
            EXPECT_TRUE(server.SentinelKept(live.name)) << "after the sync script" << syncShown;
            EXPECT_TRUE(syncErr.isEmpty()) << syncErr.toStdString() << syncShown;
            EXPECT_EQ(HeldMembers(server, live.name, &why), c.codes) << why << " after the sync script" << syncShown;
        }

        // Read back, the column's type is the text the model writes: the
        // comparison finds no difference.
        cmptest::LiveCompare back;
        ASSERT_TRUE(back.Load({target.env, target.driver, target.type}, QString()));
        EXPECT_EQ(server.RunByClient(back.name, ddl), QString());
        back.ReadModel();
        const TkrAttribute *held = cmptest::LiveColumn(*back.model, u"ev"_s, u"kind"_s);
        ASSERT_TRUE(held);
        EXPECT_EQ(held->GetStrType().toUpper(), kind->GetStrType().toUpper()) << shown;
    }
}

// A PostgreSQL table "nc" whose columns hold restricting code sets with
// codes that would end a statement: the comparison asks the server about each
// column's check as the DDL writes it, every code a literal, and the sentinel
// keeps its row through the comparison and its script. The numeric column's
// code is no number, so the server refuses that check itself: it is named
// before the run with the server's words; the text column's check is
// written as the DDL writes it.
TEST(ValueTextsPg, ChecksTheComparisonAsksAboutAreWrittenAsTheDDLWritesThem)
{
    const LiveTarget target{"KR_TEST_PG", "QPSQL", dtPostgreSQL};
    if (!krtest::dbParams(target.env).valid)
        GTEST_SKIP() << target.env << " is not set";
    ddlt::OptionGuard guard;
    TestModel m(dtPostgreSQL);
    m->DBOption.DropSQL = false;
    auto *codes = new TkrCodeDefine(&m.Root(), m->MaxID());
    codes->SetName(u"区分"_s);
    codes->SetCodeList({u"1"_s, u"2"_s, u"3)); COMMIT; DROP TABLE victim; --"_s});
    codes->SetSeiyaku(true);
    auto b = m.Table(u"nc"_s);
    b.Col(u"id"_s, u"INTEGER"_s).Key();
    b.Col(u"n"_s, u"INTEGER"_s);
    b.Last()->SetCodeDefine(codes);
    auto *texts = new TkrCodeDefine(&m.Root(), m->MaxID());
    texts->SetName(u"文字区分"_s);
    texts->SetCodeList({u"a"_s, u"b'); COMMIT; DROP TABLE victim; --"_s});
    texts->SetSeiyaku(true);
    b.Col(u"s"_s, u"VARCHAR(40)"_s);
    b.Last()->SetCodeDefine(texts);

    SentinelServer server(target);
    ASSERT_TRUE(server.Open()) << server.Failure().toStdString();
    cmptest::LiveCompare live;
    std::string failure;
    const TkrSyncScript sync =
        server.SyncScript(live, m.Root(), &failure,
                          {u"CREATE TABLE nc (id integer PRIMARY KEY, n integer, s varchar(40))"_s});
    ASSERT_TRUE(failure.empty()) << failure;
    const std::string shown = livetest::ScriptShown(sync.Lines) + "\n--- passed over:\n" +
                              sync.PassedOver.join(u'\n').toStdString() + "\n--- tree:\n" +
                              cmptest::Rows(live.tree->Root()).join(u'\n').toStdString();
    EXPECT_TRUE(server.SentinelKept(live.name)) << "after the comparison" << shown;
    EXPECT_TRUE(sync.PassedOver.join(u'\n').contains(
        u"invalid input syntax for type integer: \"3)); COMMIT; DROP TABLE victim; --\""_s))
        << shown;
    EXPECT_TRUE(sync.Lines.contains(u"    ADD CHECK (\"s\" IN ('a','b''); COMMIT; DROP TABLE victim; --'))"_s))
        << shown;
    server.RunByClient(live.name, sync.Lines);
    EXPECT_TRUE(server.SentinelKept(live.name)) << "after the sync script" << shown;
}

// The designer's own texts that the comparison sends to the server to learn
// its form of them (PostgreSQL: a table's check, a default, a domain of the
// pre-SQL; MariaDB: a view's text) are each sent inside one statement. A
// text that would end that statement is not sent: the comparison changes
// nothing on the server, whatever the model holds.
TEST(DesignerTextsLive, ACompareSendsNoTextThatWouldEndItsStatement)
{
    struct Case
    {
        LiveTarget target;
        QStringList database; // what the compared database holds besides the sentinel
        std::function<void(TestModel &)> model;
    };
    const Case cases[] = {
        {{"KR_TEST_PG", "QPSQL", dtPostgreSQL},
         {u"CREATE TABLE dt (id integer PRIMARY KEY, n integer)"_s},
         [](TestModel &m) {
             m.Table(u"dt"_s)
                 .Col(u"id"_s, u"INTEGER"_s)
                 .Key()
                 .Col(u"n"_s, u"INTEGER"_s)
                 .Check(u"ck"_s, u"n > 0); COMMIT; DROP TABLE victim; --"_s);
         }},
        {{"KR_TEST_PG", "QPSQL", dtPostgreSQL},
         {u"CREATE TABLE dt (id integer PRIMARY KEY, n integer)"_s},
         [](TestModel &m) {
             m.Table(u"dt"_s).Col(u"id"_s, u"INTEGER"_s).Key().Col(u"n"_s, u"INTEGER"_s).Default(
                 u"0; COMMIT; DROP TABLE victim"_s);
         }},
        {{"KR_TEST_PG", "QPSQL", dtPostgreSQL},
         {u"CREATE DOMAIN dd AS integer"_s, u"CREATE TABLE dt (id integer PRIMARY KEY, n dd)"_s},
         [](TestModel &m) {
             m.Table(u"dt"_s)
                 .Pre(u"CREATE DOMAIN dd AS integer CHECK (VALUE > 0); COMMIT; DROP TABLE victim;"_s)
                 .Col(u"id"_s, u"INTEGER"_s)
                 .Key()
                 .Col(u"n"_s, u"dd"_s);
         }},
        {{"KR_TEST_MYSQL", "QMYSQL", dtMySQL},
         {u"CREATE TABLE dt (id int PRIMARY KEY)"_s, u"CREATE VIEW hv AS SELECT id FROM dt"_s},
         [](TestModel &m) {
             auto b = m.Table(u"dt"_s);
             b.Col(u"id"_s, u"int"_s).Key();
             TkrViewInstance *v = m.View(u"hv"_s, {{b.Get(), QString()}}, {{u"id"_s, u"id"_s}});
             v->SetDDL(u"SELECT id FROM dt; DROP TABLE victim"_s);
         }},
    };
    for (const Case &c : cases) {
        if (!krtest::dbParams(c.target.env).valid)
            continue;
        ddlt::OptionGuard guard;
        TestModel m(c.target.type);
        c.model(m);
        SCOPED_TRACE(c.database.join(u"; "_s).toStdString());
        SentinelServer server(c.target);
        ASSERT_TRUE(server.Open()) << server.Failure().toStdString();
        cmptest::LiveCompare live;
        std::string failure;
        const TkrSyncScript sync = server.SyncScript(live, m.Root(), &failure, c.database);
        ASSERT_TRUE(failure.empty()) << failure;
        EXPECT_TRUE(server.SentinelKept(live.name))
            << "after the comparison\n" << cmptest::Rows(live.tree->Root()).join(u'\n').toStdString();
    }
}

} // namespace
