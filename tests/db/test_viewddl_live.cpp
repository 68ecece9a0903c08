// A view built as the view editor builds it (tables and columns from the
// picker, aliases given afterwards, a sub-query and a condition) over two
// tables of the shared round-trip model: its DDL runs after the tables on
// the live PostgreSQL and MariaDB and the view answers rows.

#include <gtest/gtest.h>

#include "catalogtest.h"
#include "common/sqltext.h"
#include "editorrules/viewrules.h"
#include "forward/ddltestmodel.h"
#include "forward/forwardscript.h"
#include "platform/dbsession_qtsql.h"
#include "support/roundtripmodel.h"
#include "support/testenv.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

// Takes one view from picked columns to a selected row, once for each server and quoting mode
// listed at the end. The test opens a fresh database and a session, builds the model, and then
// edits one TkrViewInput step by step: picked columns, condition, aliases, sub-query.
// WriteViewPage turns that input into a view of the model, and the forward script made from the
// model is run on the session. The rows are inserted last, since the script creates the tables
// they go into.
struct ViewTarget
{
    const char *envName;
    const char *driver;
    TkrDatabaseType type;
    bool quote;
};

// Each type is listed twice below, so the quoting suffix is what keeps the test names distinct, as
// gtest requires: PostgreSQLPlain and PostgreSQLQuoted.
std::string ViewTargetName(const ::testing::TestParamInfo<ViewTarget> &info)
{
    return std::string(info.param.type == dtPostgreSQL ? "PostgreSQL" : "MySQL") +
           (info.param.quote ? "Quoted" : "Plain");
}

class ViewDDLLiveTest : public ::testing::TestWithParam<ViewTarget>
{
};

TEST_P(ViewDDLLiveTest, APickedViewWithAliasesASubQueryAndAConditionRuns)
{
    const ViewTarget &t = GetParam();
    cattest::TestDatabases dbs;
    ASSERT_TRUE(dbs.Open(t.envName, QString::fromLatin1(t.driver))) << dbs.Failure().toStdString();
    // The MySQL database gets utf8mb4 explicitly, so that the Japanese name inserted later does
    // not depend on the server's default character set.
    const QString database =
        dbs.Create("viewddl", t.type == dtMySQL ? u" CHARACTER SET utf8mb4"_s : QString());
    TkrQtSqlSession session;
    ASSERT_TRUE(session.connect(dbs.ParamsFor(database))) << session.lastError().text.toStdString();

    TestModel m(t.type);
    // Set before the model is built and before Q is called, so that the expected strings and the
    // hand-written SQL are quoted by the same rule as the script.
    m.Options().DQuote = t.quote;
    const krtest::RoundTripModel built = krtest::BuildRoundTripModel(m);
    TkrModelInstance &root = m.Root();
    TkrEntityInstance *parent = built.tables.at(0);
    TkrEntityInstance *child = built.tables.at(1);
    // The tables are taken by position, but the SQL below spells their names. A change of order in
    // the shared model stops the test here.
    ASSERT_EQ(parent->PhysicalName(), u"KRD_G0_ROOT"_s);
    ASSERT_EQ(child->PhysicalName(), u"KRD_G0_CHILD"_s);
    auto Q = [&](const QString &n) { return root.DQuote(n); };

    // Picked: both tables and three columns.
    TkrViewInput in = LoadViewInput(root, nullptr);
    QList<TkrPickerColumn> entries = PickerColumns({parent, child});
    const QStringList wanted = {u"KRD_G0_ROOT.ROOT_ID"_s, u"KRD_G0_ROOT.NAME"_s, u"KRD_G0_CHILD.AMOUNT"_s,
                                u"KRD_G0_CHILD.ROOT_ID"_s};
    // Entries are matched by their table.column text, so ROOT_ID is ticked once in each table.
    for (TkrPickerColumn &e : entries)
        e.Selected = wanted.contains(e.Text);
    ApplyPickerSelection(root, {parent, child}, entries, in.Tables, in.Columns);
    ASSERT_EQ(in.Tables.size(), 2);
    ASSERT_EQ(in.Columns.size(), 4);
    // The second ROOT_ID gets a number, because a view cannot have two columns of one name.
    EXPECT_EQ(in.Columns.at(3).Alias, u"ROOT_ID2"_s);

    // A condition through the table names, then the aliases R and C.
    const QString p = Q(u"KRD_G0_ROOT"_s), c = Q(u"KRD_G0_CHILD"_s);
    in.Where = u"WHERE "_s + p + u'.' + Q(u"ROOT_ID"_s) + u" = "_s + c + u'.' + Q(u"ROOT_ID"_s) + u" AND "_s + c +
               u'.' + Q(u"AMOUNT"_s) + u" >= 0 AND "_s + p + u'.' + Q(u"NAME"_s) + u" <> 'KRD_G0_ROOT.x'"_s;
    const QList<std::pair<int, QString>> renames = {{0, u"R"_s}, {1, u"C"_s}};
    // The old alias is read before it is replaced, as both rewrites search for it. Pass 0 turns
    // KRD_G0_ROOT.ROOT_ID into R.ROOT_ID and leaves KRD_G0_CHILD for pass 1.
    for (const auto &[row, alias] : renames) {
        const QString old = in.Tables[row].Alias;
        for (TkrViewColRow &col : in.Columns)
            col.Value = RewriteQualifier(col.Value, old, alias, t.type);
        in.Where = RewriteQualifier(in.Where, old, alias, t.type);
        in.Tables[row].Alias = alias;
    }
    // The qualifiers follow; the same letters in a string stay.
    auto col = [&](const QString &alias, const QString &name) -> QString { return Q(alias) + u'.' + Q(name); };
    EXPECT_EQ(in.Where, u"WHERE "_s + col(u"R"_s, u"ROOT_ID"_s) + u" = "_s + col(u"C"_s, u"ROOT_ID"_s) +
                            u" AND "_s + col(u"C"_s, u"AMOUNT"_s) + u" >= 0 AND "_s + col(u"R"_s, u"NAME"_s) +
                            u" <> 'KRD_G0_ROOT.x'"_s);
    EXPECT_EQ(in.Columns.at(3).Value, col(u"C"_s, u"ROOT_ID"_s));

    // A sub-query, accepted by the dialog's checks, joined by the condition.
    QString sub = u"(SELECT "_s + Q(u"ROOT_ID"_s) + u" AS "_s + Q(u"RID"_s) + u" FROM "_s + p + u')';
    EXPECT_EQ(CheckSubQuery(in.Tables, -1, u"S"_s, sub), sqNone);
    // No entity stands behind this row: it carries the SELECT text instead, and S is the qualifier
    // the condition uses for it.
    in.Tables.append({nullptr, sub, u"S"_s});
    in.Where += u" AND "_s + Q(u"S"_s) + u'.' + Q(u"RID"_s) + u" = "_s + Q(u"R"_s) + u'.' + Q(u"ROOT_ID"_s);

    in.LogicalName = u"選んだビュー"_s;
    in.PhysicalName = u"KRD_V_PICKED"_s;
    auto *view = new TkrViewInstance(&root, root.MaxID());
    WriteViewPage(*view, in);
    ASSERT_FALSE(view->DDLOnly());
    ASSERT_FALSE(view->DDL().isEmpty());

    TkrForwardSelection sel = TkrForwardSelection::AllObjects(root, true, true);
    sel.Triggers = true;
    QStringList script;
    MakeForwardSQL(root, sel, script);
    // The returned list holds the failures, so an empty one means the script ran through. The
    // view's DDL is printed with them.
    const QStringList failures = cattest::RunScript(session, script, GetTerminator(t.type));
    EXPECT_TRUE(failures.isEmpty()) << qPrintable(failures.join(u"\n\n"_s)) << "\n" << qPrintable(view->DDL());

    // Parent and child share the key 7, S.RID finds it too, 12.5 is not below 0 and the name
    // differs from the literal, so the view must give exactly one row.
    ASSERT_TRUE(session.execute(u"INSERT INTO %1 (%2, %3, %4) VALUES (7, '七', 'A')"_s.arg(
        p, Q(u"ROOT_ID"_s), Q(u"NAME"_s), Q(u"CODE"_s))))
        << qPrintable(session.lastError().text);
    ASSERT_TRUE(session.execute(u"INSERT INTO %1 (%2, %3, %4) VALUES (7, 1, 12.5)"_s.arg(
        c, Q(u"ROOT_ID"_s), Q(u"CHILD_NO"_s), Q(u"AMOUNT"_s))))
        << qPrintable(session.lastError().text);
    // Reads the view by its column names, which fails if the picked names did not become the
    // view's columns.
    auto q = session.open(u"SELECT %1, %2, %3 FROM %4"_s.arg(Q(u"ROOT_ID"_s), Q(u"NAME"_s), Q(u"AMOUNT"_s),
                                                              Q(u"KRD_V_PICKED"_s)));
    ASSERT_TRUE(q) << qPrintable(session.lastError().text);
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->value(0).toInt(), 7);
    EXPECT_EQ(q->value(1).toString(), u"七"_s);
    EXPECT_DOUBLE_EQ(q->value(2).toDouble(), 12.5);
    EXPECT_FALSE(q->next());
}

INSTANTIATE_TEST_SUITE_P(Servers, ViewDDLLiveTest,
                         ::testing::Values(ViewTarget{"KR_TEST_PG", "QPSQL", dtPostgreSQL, false},
                                           ViewTarget{"KR_TEST_PG", "QPSQL", dtPostgreSQL, true},
                                           ViewTarget{"KR_TEST_MYSQL", "QMYSQL", dtMySQL, false},
                                           ViewTarget{"KR_TEST_MYSQL", "QMYSQL", dtMySQL, true}),
                         ViewTargetName);

} // namespace
