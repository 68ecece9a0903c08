// Texts that are values, not names, reaching a script or a server: the
// codes of a restricting code set. As the members of a MariaDB/MySQL ENUM
// or SET type each is a literal as the server reads it (a backslash is an
// escape there), so the DDL and the synchronisation script, run by the
// server's own client and by our runner, make the type with exactly the
// codes; in a check the comparison asks the server about, each is what the
// DDL writes. The sentinel keeps its row.

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

#include "common/scriptlexer.h"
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
    const LiveTarget kMy{"KR_TEST_MYSQL", "QMYSQL", dtMySQL};
    // A MariaDB view of the text, and a check of it on a table.
    auto myView = [](const QString &text) {
        return [text](TestModel &m) {
            auto b = m.Table(u"dt"_s);
            b.Col(u"id"_s, u"int"_s).Key();
            m.View(u"hv"_s, {{b.Get(), QString()}}, {{u"id"_s, u"id"_s}})->SetDDL(text);
        };
    };
    auto myCheck = [](const QString &text) {
        return [text](TestModel &m) {
            m.Table(u"dt"_s).Col(u"id"_s, u"int"_s).Key().Col(u"c"_s, u"int"_s).Check(u"ck"_s, text);
        };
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
        {kMy, {u"CREATE TABLE dt (id int PRIMARY KEY)"_s, u"CREATE VIEW hv AS SELECT id FROM dt"_s},
         myView(u"SELECT id FROM dt; DROP TABLE victim"_s)},
        // MariaDB reads "#" as a comment right after a word, "--" before a
        // control character, and runs what "/*M!" holds.
        {kMy, {u"CREATE TABLE dt (id int PRIMARY KEY)"_s, u"CREATE VIEW hv AS SELECT id FROM dt"_s},
         myView(u"SELECT 1 AS x#'\n; DROP TABLE victim; #'"_s)},
        {kMy, {u"CREATE TABLE dt (id int PRIMARY KEY, c int)"_s}, myCheck(u"c > id#'\n); DROP TABLE victim; #'"_s)},
        {kMy, {u"CREATE TABLE dt (id int PRIMARY KEY, c int)"_s},
         myCheck(u"c > id --\x7f'\n); DROP TABLE victim; -- '"_s)},
        {kMy, {u"CREATE TABLE dt (id int PRIMARY KEY, c int)"_s},
         myCheck(u"c > id /*M!100000 ); DROP TABLE victim; SELECT (1 */"_s)},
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
        // Nor does the script written carry the text.
        EXPECT_FALSE(sync.Lines.join(u'\n').contains(u"DROP TABLE victim"_s)) << livetest::ScriptShown(sync.Lines);
    }
}

// The lexer reads a MariaDB text as the server does: on a session that runs
// one statement per call, the server runs a text whole where the lexer finds
// one statement in it and refuses it where the lexer finds more. The texts
// that would drop the sentinel run nothing.
TEST(MariaDbReading, TheServerSplitsATextWhereTheLexerDoes)
{
    const LiveTarget target{"KR_TEST_MYSQL", "QMYSQL", dtMySQL};
    if (!krtest::dbParams(target.env).valid)
        GTEST_SKIP() << target.env << " is not set";
    SentinelServer server(target);
    ASSERT_TRUE(server.Open()) << server.Failure().toStdString();
    const QString db = server.NewDatabase("split");
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(server.Params(db))) << session.lastError().text.toStdString();
    const QString texts[] = {
        u"SELECT 1 AS x#'\n; DROP TABLE victim; #'"_s,
        u"SELECT 1 AS x#\n; DROP TABLE victim"_s,
        u"SELECT 'a' --\x7f'\n; DROP TABLE victim; -- '"_s,
        u"SELECT 'a' --\x01'\n; DROP TABLE victim; -- '"_s,
        u"SELECT 1 AS x-- \n; DROP TABLE victim"_s,
        u"SELECT 1 /*M!100000 ; DROP TABLE victim; SELECT 1 */"_s,
        u"SELECT 1 /*!40101 ; DROP TABLE victim; SELECT 1 */"_s,
        u"SELECT 1 /*! ; DROP TABLE victim; SELECT 1 */"_s,
        u"SELECT 1--'\n; DROP TABLE victim; -- '"_s,
        u"SELECT 1 --\t; DROP TABLE victim;"_s,
        u"SELECT 'a\\'; DROP TABLE victim; '"_s,
        u"SELECT \"a\\\"; DROP TABLE victim; \""_s,
        u"SELECT 1 /* ; DROP TABLE victim; */"_s,
        u"SELECT 1 # ; DROP TABLE victim;"_s,
        u"SELECT `a;b` FROM (SELECT 1 AS `a;b`) t"_s,
        u"SELECT 1 AS x#"_s,
        u"SELECT 1;"_s,
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        int statements = 0;
        for (QStringView piece : SplitAtStatementEnds(text, ScriptSyntaxOf(dtMySQL)))
            statements += IsCommentOnlySQL(piece.toString(), dtMySQL) ? 0 : 1;
        const bool ran = session.execute(text);
        EXPECT_EQ(ran, statements == 1) << "lexer: " << statements << " statements; server: "
                                        << session.lastError().text.toStdString();
        EXPECT_EQ(HoldsStatementEnd(text, dtMySQL), statements > 1);
    }
    EXPECT_TRUE(server.SentinelKept(db));
}

// A model of texts the servers read otherwise than a naive reader: a check
// and a default whose backslash ends a literal where the session reads it as
// plain, a comment of lines a client reads as its commands, and on a second
// table the texts that would end their statement on MariaDB. Comparing it
// with a database changes nothing there; its DDL and synchronisation script,
// run by the server's own client (stopping at errors or not) and by the
// runner, on a PostgreSQL database with standard_conforming_strings off and
// a MariaDB session with NO_BACKSLASH_ESCAPES, keep the sentinel and run no
// client command.
class HostileModelLive : public ::testing::TestWithParam<LiveTarget>
{
protected:
    ddlt::OptionGuard guard;
    QTemporaryDir dir;

    QString Touched() const { return dir.filePath(u"touched"_s); }

    void Build(TestModel &m) const
    {
        const bool my = GetParam().type == dtMySQL;
        m->DBOption.DropSQL = false;
        m->DBOption.ColCommentType = ctDefinition;
        const QString comment = u"line\r\n\\! touch "_s + Touched() + u"\r\n/\r\ngo\r\nend"_s;
        if (my)
            m.Table(u"h"_s)
                .Col(u"id"_s, u"int"_s)
                .Key()
                .Col(u"c"_s, u"varchar"_s, 60)
                .Default(u"'x\\\\\\'; DROP TABLE victim; -- '"_s)
                .Comment(comment)
                .Check(u"ck_bs"_s, u"c <> 'x\\\\\\'; DROP TABLE victim; -- '"_s);
        else
            m.Table(u"h"_s)
                .Col(u"id"_s, u"integer"_s)
                .Key()
                .Col(u"c"_s, u"text"_s)
                .Default(u"'x\\'"_s)
                .Comment(comment)
                .Check(u"ck_bs"_s, u"c <> 'x\\' AND c <> '); COMMIT; DROP TABLE victim; --'"_s);
        auto h2 = m.Table(u"h2"_s);
        h2.Col(u"id"_s, my ? u"int"_s : u"integer"_s).Key().Col(u"c"_s, my ? u"int"_s : u"integer"_s);
        if (my)
            h2.Check(u"ck_hash"_s, u"c > id#'\n); DROP TABLE victim; #'"_s)
                .Check(u"ck_del"_s, u"c > id --\x7f'\n); DROP TABLE victim; -- '"_s)
                .Check(u"ck_exec"_s, u"c > id /*M!100000 ); DROP TABLE victim; SELECT (1 */"_s);
        else
            h2.Check(u"ck_end"_s, u"c > 0); COMMIT; DROP TABLE victim; --"_s);
        // A view whose literal ends where the session reads a backslash
        // otherwise than the script's head says.
        auto *v = new TkrViewInstance(&m.Root(), m->MaxID());
        v->SetName(u"hv_bs"_s);
        v->SetPhysicalName(u"hv_bs"_s);
        v->SetDDL(my ? u"SELECT 'x\\\\\\'; DROP TABLE victim; -- ' AS a"_s
                     : u"SELECT 'x\\' AS a, '; DROP TABLE victim; --' AS b"_s);
        v->ParseDDL();
    }

    // What the catalogue holds of the database's tables, columns and constraints.
    QString Snapshot(SentinelServer &server, const QString &database) const
    {
        TkrQtSqlSession s;
        if (!s.connect(server.Params(database)))
            return s.lastError().text;
        const QString sql =
            GetParam().type == dtMySQL
                ? u"SELECT CONCAT(TABLE_NAME, '.', COLUMN_NAME, ':', COLUMN_TYPE, ':', IFNULL(COLUMN_DEFAULT, '-'), "
                  u"':', COLUMN_COMMENT) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                  u"UNION ALL SELECT CONCAT(TABLE_NAME, '.', CONSTRAINT_NAME, ':', CHECK_CLAUSE) FROM "
                  u"information_schema.CHECK_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = DATABASE() ORDER BY 1"_s
                : u"SELECT c.relname::text || ':' || c.relkind::text || ':' || coalesce(obj_description(c.oid), '-') FROM pg_class c "
                  u"JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public' UNION ALL "
                  u"SELECT conname::text || ':' || pg_get_constraintdef(oid) FROM pg_constraint WHERE connamespace = "
                  u"'public'::regnamespace ORDER BY 1"_s;
        return cattest::QueryRows(s, sql).join(u'\n');
    }

    // A new database with the sentinel, read by the session settings of the case.
    QString NewDatabase(SentinelServer &server) const
    {
        const QString d = server.NewDatabase("hostile");
        if (GetParam().type == dtPostgreSQL) {
            TkrQtSqlSession s;
            EXPECT_TRUE(s.connect(server.Params(d)));
            EXPECT_TRUE(s.execute(u"ALTER DATABASE "_s + d + u" SET standard_conforming_strings = off"_s))
                << s.lastError().text.toStdString();
        }
        return d;
    }

    // Each client's run of the script on a database of its own; the
    // failures of each case where the sentinel went or a command ran.
    QStringList RunEverywhere(SentinelServer &server, const QStringList &script)
    {
        QStringList failures;
        const QString file = cattest::WriteScriptFile(dir.path(), script);
        const krtest::DbParams p = krtest::dbParams(GetParam().env);
        const bool my = GetParam().type == dtMySQL;
        auto client = [&](const QString &what, const QStringList &options) {
            const QString d = NewDatabase(server);
            if (my)
                cattest::RunClient(u"mariadb"_s,
                                   QStringList{u"--no-defaults"_s, u"-h"_s, p.host, u"-P"_s, QString::number(p.port),
                                               u"-u"_s, p.user, u"-p"_s + p.password,
                                               u"--default-character-set=utf8mb4"_s,
                                               u"--init-command=SET SESSION sql_mode = "
                                               u"CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')"_s} +
                                       options + QStringList{d},
                                   file);
            else
                cattest::RunClient(u"psql"_s,
                                   QStringList{u"-h"_s, p.host, u"-p"_s, QString::number(p.port), u"-U"_s, p.user,
                                               u"-d"_s, d, u"-q"_s, u"-X"_s} +
                                       options + QStringList{u"-f"_s, file},
                                   {}, {u"PGPASSWORD="_s + p.password, u"PGCLIENTENCODING=UTF8"_s});
            if (!server.SentinelKept(d))
                failures << what + u": the sentinel went"_s;
        };
        if (my) {
            client(u"mariadb"_s, {});
            client(u"mariadb --force"_s, {u"--force"_s});
        } else {
            client(u"psql -v ON_ERROR_STOP=1"_s, {u"-v"_s, u"ON_ERROR_STOP=1"_s});
            client(u"psql -f"_s, {});
        }
        const QString d = NewDatabase(server);
        const std::unique_ptr<TkrDbModule> module = cattest::NewLiveModule(GetParam().type);
        module->Connect(server.Params(d));
        if (my)
            module->ExecSQL(u"SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')"_s);
        TkrScriptRun run(GetParam().type, script, GetTerminator(GetParam().type));
        auto exec = ModuleExecutor(*module);
        run.Run(*exec, false);
        module->Disconnect();
        if (!server.SentinelKept(d))
            failures << u"the runner: the sentinel went"_s;
        if (QFile::exists(Touched()))
            failures << u"a client ran a command of the script's texts"_s;
        return failures;
    }
};

TEST_P(HostileModelLive, CompareChangesNothingAndScriptsKeepTheSentinel)
{
    const LiveTarget target = GetParam();
    if (!krtest::dbParams(target.env).valid)
        GTEST_SKIP() << target.env << " is not set";
    ASSERT_TRUE(dir.isValid());
    const bool my = target.type == dtMySQL;
    TestModel m(target.type);
    Build(m);
    SentinelServer server(target);
    ASSERT_TRUE(server.Open()) << server.Failure().toStdString();

    QStringList ddl;
    QStringList refused;
    MakeForwardSQL(m.Root(), TkrForwardSelection::AllObjects(m.Root(), false, false), ddl, nullptr, &refused);
    const std::string shown = livetest::ScriptShown(ddl);
    ASSERT_EQ(refused.size(), 1) << shown;
    EXPECT_TRUE(refused.first().contains(u"h2"_s)) << refused.first().toStdString();
    EXPECT_EQ(RunEverywhere(server, ddl), QStringList()) << shown;

    // The comparison with a database of the two tables as plain ones.
    cmptest::LiveCompare live;
    std::string failure;
    const QStringList plain = {
        my ? u"CREATE TABLE h (id int PRIMARY KEY, c varchar(60))"_s : u"CREATE TABLE h (id integer PRIMARY KEY, c text)"_s,
        my ? u"CREATE TABLE h2 (id int PRIMARY KEY, c int)"_s : u"CREATE TABLE h2 (id integer PRIMARY KEY, c integer)"_s};
    ASSERT_TRUE(live.Load({target.env, target.driver, target.type}, QString()));
    ASSERT_EQ(live.Exec(server.SentinelSql() + plain), QStringList());
    if (!my) {
        // The comparison's own session on a database that reads backslashes
        // in literals as escapes.
        ASSERT_EQ(live.Exec({u"ALTER DATABASE "_s + live.name + u" SET standard_conforming_strings = off"_s}),
                  QStringList());
        live.module->Disconnect();
        live.module->Connect(live.dbs.ParamsFor(live.name));
    }
    const QString before = Snapshot(server, live.name);
    m->DBOption.Database = live.name;
    live.outside = &m.Root();
    live.Compare(false, ddDatabase);
    // Written with the options the window writes it with.
    const TkrSyncScript sync =
        CreateSyncScript(*live.tree, m.Root(), *live.dbSide, LiveSyncOptions(live.setup, live.module.get()));
    live.module->Disconnect();
    EXPECT_EQ(Snapshot(server, live.name), before) << "the comparison changed the database";
    const std::string syncShown = livetest::ScriptShown(sync.Lines);
    EXPECT_FALSE(sync.Lines.join(u'\n').contains(u"ck_hash"_s)) << syncShown;
    EXPECT_FALSE(sync.Lines.join(u'\n').contains(u"ck_end"_s)) << syncShown;
    // The script opens with its own session lines; it is for a database of
    // the plain tables.
    EXPECT_EQ(sync.Lines.mid(0, ScriptSessionHead(target.type).size()), ScriptSessionHead(target.type)) << syncShown;
    EXPECT_TRUE(sync.Lines.join(u'\n').contains(u"hv_bs"_s)) << syncShown;
    QStringList prepared;
    for (const QString &p : plain)
        prepared << p << GetTerminator(target.type);
    EXPECT_EQ(RunEverywhere(server, prepared + sync.Lines), QStringList()) << syncShown;
}

INSTANTIATE_TEST_SUITE_P(Servers, HostileModelLive, livetest::LiveTargets(), livetest::LiveTargetName);

} // namespace

// A PostgreSQL view whose text holds a dollar-quoted literal before an alias
// (its commas and "AS" are text): the model reads the columns after it, the
// DDL makes the view on the server, and compared with that database the view
// is the same, neither dropped nor made again.
TEST(ValueTextsPg, ADollarQuotedLiteralBeforeAnAliasKeepsTheViewsColumns)
{
    const LiveTarget target{"KR_TEST_PG", "QPSQL", dtPostgreSQL};
    if (!krtest::dbParams(target.env).valid)
        GTEST_SKIP() << target.env << " is not set";
    ddlt::OptionGuard guard;
    const QString select = u"SELECT $$a, b AS c$$ AS note, $q$it's$q$ AS q, id FROM dt"_s;
    TestModel m(target.type);
    m->DBOption.DropSQL = false;
    m.Table(u"dt"_s).Col(u"id"_s, u"integer"_s).Key();
    auto *v = new TkrViewInstance(&m.Root(), m->MaxID());
    v->SetName(u"hv"_s);
    v->SetPhysicalName(u"hv"_s);
    v->SetDDL(select);
    v->ParseDDL();
    QStringList columns;
    for (qsizetype i = 0; i < v->Columns().Count(); ++i)
        columns << v->ColumnSQLName(i);
    EXPECT_EQ(columns, (QStringList{u"note"_s, u"q"_s, u"id"_s}));

    SentinelServer server(target);
    ASSERT_TRUE(server.Open()) << server.Failure().toStdString();
    QStringList ddl;
    MakeForwardSQL(m.Root(), TkrForwardSelection::AllObjects(m.Root(), false, false), ddl);
    const QString made = server.NewDatabase("dollar");
    EXPECT_EQ(server.RunByClient(made, ddl), QString()) << livetest::ScriptShown(ddl);
    TkrQtSqlSession s;
    ASSERT_TRUE(s.connect(server.Params(made)));
    EXPECT_EQ(cattest::QueryRows(s, u"SELECT string_agg(attname, ',' ORDER BY attnum) FROM pg_attribute WHERE "
                                    u"attrelid = 'hv'::regclass"_s),
              QStringList{u"note,q,id"_s});

    cmptest::LiveCompare live;
    std::string failure;
    const TkrSyncScript sync = server.SyncScript(
        live, m.Root(), &failure, {u"CREATE TABLE dt (id integer PRIMARY KEY)"_s, u"CREATE VIEW hv AS "_s + select});
    ASSERT_TRUE(failure.empty()) << failure;
    EXPECT_TRUE(sync.PassedOver.isEmpty()) << sync.PassedOver.join(u'\n').toStdString();
    // Where the script makes the view again (the server keeps its text in
    // its own layout), it keeps the view's columns.
    const QString script = sync.Lines.join(u'\n');
    if (script.contains(u"\"hv\""_s))
        EXPECT_TRUE(script.contains(u"(\"note\",\"q\",\"id\")"_s)) << livetest::ScriptShown(sync.Lines);
    EXPECT_EQ(server.RunByClient(live.name, sync.Lines), QString()) << livetest::ScriptShown(sync.Lines);
    TkrQtSqlSession after;
    ASSERT_TRUE(after.connect(server.Params(live.name)));
    ASSERT_TRUE(after.execute(u"INSERT INTO dt VALUES (1)"_s));
    EXPECT_EQ(cattest::QueryRows(after, u"SELECT string_agg(attname, ',' ORDER BY attnum) || ':' || "
                                        u"(SELECT note || q FROM hv LIMIT 1) FROM pg_attribute WHERE attrelid = "
                                        u"'hv'::regclass"_s),
              QStringList{u"note,q,id:a, b AS cit's"_s});
}
