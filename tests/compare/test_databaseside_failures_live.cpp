// What the reading of the database side does when it cannot finish: a stop,
// a connection killed by the server, an object whose read fails. Each ends
// in a message or a count, never in "no difference", and the model stays as
// it was. The user list reaches the server as bound values.

#include <gtest/gtest.h>

#include "compare/livecompare.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;
using namespace cmptest;

namespace {

// Every test starts from a model read from the live shop schema, with all its tables and views in
// scope. A test that changes the scope must build items again, because items is made from the
// scope once, in SetUp.
class ReadFailures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp, and googletest then skips the test body, so no test
        // runs on a half-filled fixture.
        ASSERT_TRUE(live.Load(kLivePg, u"postgresql_shop.sql"_s));
        // Cleared after the load, so that a set flag at the end of a test can only come from what
        // the test itself did.
        live.model->SetModified(false);
        before = cattest::Dump(*live.model);
        for (TkrEntityInstance *e : live.model->Entities())
            scope.Entities << e;
        for (TkrViewInstance *v : live.model->Views())
            scope.Views << v;
        items = CompareModelItems(live.setup, scope);
    }
    void ExpectModelUnchanged()
    {
        // Two checks, because either alone has a gap: the flag misses a change made without
        // setting it, and the dump shows a change of content even then.
        EXPECT_FALSE(live.model->Modified());
        EXPECT_EQ(cattest::Dump(*live.model), before);
    }

    LiveCompare live;
    QString before;
    TkrCompareScope scope;
    TReverseItems items;
};

} // namespace

TEST_F(ReadFailures, AStopEndsTheReadAndChangesNothing)
{
    int asked = 0;
    TkrReadControl control;
    // The first two questions are answered false and the third true, so the read gets past two
    // checks before it is told to stop.
    control.Stop = [&] { return ++asked > 2; };
    QStringList log;
    EXPECT_THROW(ReadDatabaseSide(*live.module, *live.model, items, [&](const QString &l) { log << l; }, nullptr,
                                  control),
                 EAbort);
    // The log is filled through a reference while the read runs, so its lines outlive the
    // exception although no result is returned.
    EXPECT_TRUE(log.contains(ReverseStoppedText())) << log.join(u'\n').toStdString();
    ExpectModelUnchanged();
}

TEST_F(ReadFailures, AConnectionKilledByTheServerIsAnErrorNotADifference)
{
    // The server ends the session as the first table is being read.
    bool killed = false;
    // The log callback serves as a hook into the middle of the read: the first line that names an
    // object of schema public triggers the kill. The flag is set before the query, so later lines
    // do not repeat it.
    auto kill = [&](const QString &line) {
        if (killed || !line.startsWith(u"public."_s))
            return;
        killed = true;
        // The admin connection asks for this, since the session under test cannot be used to end
        // itself in mid-read. The condition ends each other session on the test's database and
        // spares the one that asks.
        auto q = live.dbs.admin.open(u"select pg_terminate_backend(pid) from pg_stat_activity "
                                     u"where datname = ? and pid <> pg_backend_pid()"_s,
                                     {live.name});
        // This leaves only the lambda, not the test; the read goes on after it.
        ASSERT_TRUE(q && q->next()) << live.dbs.admin.lastError().text.toStdString();
    };
    // Written out instead of EXPECT_THROW, because the text of the error is checked as well and a
    // stop must be told apart from an error.
    try {
        ReadDatabaseSide(*live.module, *live.model, items, kill);
        ADD_FAILURE() << "a read over a killed connection ended as if whole";
    } catch (const EAbort &) {
        ADD_FAILURE() << "a killed connection is no stop";
    } catch (const EkrError &e) {
        EXPECT_TRUE(e.message().startsWith(u"データベースとの接続が切れました。"_s)) << e.message().toStdString();
    }
    // Guards against a connection error with another cause: if no line had started with "public.",
    // the server was never asked to end the session.
    EXPECT_TRUE(killed);
    ExpectModelUnchanged();
}

TEST_F(ReadFailures, AnObjectThatCouldNotBeReadIsLeftOutNotShownAsMissing)
{
    // The table is put into the model only and never created on the server, so it is the one item
    // of the list the read cannot find.
    auto *extra = new TkrEntityInstance(live.model.get(), live.model->MaxID());
    extra->SetName(u"extra"_s);
    extra->SetPhysicalName(u"extra"_s);
    extra->SetSchema(u"public"_s);
    scope.Entities << extra;
    // The list from SetUp does not hold the new table, so it is built again from the widened
    // scope.
    items = CompareModelItems(live.setup, scope);
    QStringList log;
    TReverseItems unread;
    TkrReadControl control;
    control.Unread = &unread;
    auto dbSide = ReadDatabaseSide(*live.module, *live.model, items, [&](const QString &l) { log << l; }, nullptr,
                                   control);
    EXPECT_TRUE(unread.isEmpty()) << "a table the database lacks is missing, not unread";
    // Had the server not said it lacks the table, its read failed.
    unread = UnreadItems(items, *dbSide, {});
    // The empty list above names no table as lacking, so nothing excuses the gap. The shop's own
    // items are all in dbSide, which leaves extra as the single unread one.
    ASSERT_EQ(unread.size(), 1);
    EXPECT_EQ(unread[0].ObjectName, u"extra"_s);
    // Must come before the tree is built. A model table still in scope without a partner in the
    // database gives a row such as "public.ghost: ghost | (存在しません)", which would be a false
    // statement about a table that was merely not read.
    LeaveOutUnread(scope, live.setup, unread);
    EXPECT_FALSE(scope.Entities.contains(extra));
    // The setup gets a plain pointer; dbSide remains the owner and has to live until the tree is
    // built.
    live.setup.Database = dbSide.get();
    TkrDiffTree tree(ddModel);
    BuildDiffTree(tree, live.setup, scope);
    EXPECT_EQ(Rows(tree.Root()), QStringList()) << "never shown as missing from the database";
}

TEST_F(ReadFailures, TheUserListReachesTheServerAsBoundValues)
{
    // Within double quotes the apostrophe is an ordinary character of the name, but in a query put
    // together as text it would end the string literal.
    ASSERT_TRUE(live.module->Session()->execute(u"CREATE SCHEMA \"o'brien\""_s));
    ASSERT_TRUE(live.module->Session()->execute(u"CREATE TABLE \"o'brien\".t1 (id INTEGER)"_s));
    ASSERT_TRUE(live.module->Session()->execute(u"CREATE VIEW \"o'brien\".v1 AS SELECT id FROM \"o'brien\".t1"_s));
    QStringList found;
    // The two-argument arg fills %2 and %3 in one pass, so a percent sign in a schema name could
    // not be taken for a place to fill. Type 66 comes back for the table and 68 for the view.
    for (const TReverseItem &i : CompareUserItems(*live.module, {u"o'brien"_s}))
        found << u"%1 %2.%3"_s.arg(i.ObjectType).arg(i.Schema, i.ObjectName);
    EXPECT_EQ(found, (QStringList{u"66 o'brien.t1"_s, u"68 o'brien.v1"_s}));
    // A name that would widen the query as text lists nothing.
    EXPECT_TRUE(CompareUserItems(*live.module, {u"public' or 'a' = 'a"_s}).isEmpty());
}

TEST(ReadFailuresMariaDB, TheUserListReachesTheServerAsBoundValues)
{
    LiveCompare live;
    ASSERT_TRUE(live.Load(kLiveMy, u"mysql_shop.sql"_s));
    // The process id keeps test runs that share the server from using the same database name.
    const QString quoted = u"kr_o'brien_%1"_s.arg(QCoreApplication::applicationPid());
    const QString ident = u"`"_s + quoted + u"`"_s;
    TkrDbSession &s = *live.module->Session();
    ASSERT_TRUE(s.execute(u"CREATE DATABASE "_s + ident)) << s.lastError().text.toStdString();
    // Drops the extra database however the test ends, also when an ASSERT leaves it early. It is
    // declared after live and so destroyed before it, while the session it refers to still exists.
    struct Drop
    {
        TkrDbSession &s;
        QString ident;
        ~Drop() { s.execute(u"DROP DATABASE IF EXISTS "_s + ident); }
    } drop{s, ident};
    ASSERT_TRUE(s.execute(u"CREATE TABLE "_s + ident + u".t1 (id INT)"_s)) << s.lastError().text.toStdString();
    QStringList found;
    for (const TReverseItem &i : CompareUserItems(*live.module, {quoted}))
        found << u"%1 %2"_s.arg(i.ObjectType).arg(i.ObjectName);
    EXPECT_EQ(found, QStringList{u"66 t1"_s});
    // A backslash before the closing quote would end the literal early.
    EXPECT_TRUE(CompareUserItems(*live.module, {u"x\\' or 1 = 1 -- "_s}).isEmpty());
}
