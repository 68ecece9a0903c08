// A descending index column on the live servers: made from a model by the
// DDL run in the server's own client, read back, compared, changed by the
// synchronisation script run in that client, and compared again.

#include <gtest/gtest.h>

#include "common/sqltext.h"
#include "compare/databaseside.h"
#include "compare/livecompare.h"
#include "compare/syncscript.h"
#include "db/forwarddb.h"
#include "forward/forwardscript.h"
#include "forward/scriptrunner.h"
#include "model/entity.h"
#include "model/index.h"
#include "platform/dbsession_qtsql.h"
#include "reverse/scriptimport.h"

using namespace Qt::StringLiterals;
using namespace cmptest;

namespace {

struct OrderCase
{
    const char *what;
    const LiveServer *server;
    QString script;     // the model, as a script of the target
    QString definition; // the server's text of index ix_t, %1 its table name
};

void PrintTo(const OrderCase &c, std::ostream *os)
{
    *os << c.what;
}

const OrderCase kCases[] = {
    {"PostgreSQL", &kLivePg,
     u"CREATE TABLE t (id integer PRIMARY KEY, a integer, b integer);\n"
     u"CREATE INDEX ix_t ON t (a DESC, b);\n"
     u"CREATE UNIQUE INDEX uk_t ON t (b DESC, id);\n"_s,
     u"SELECT indexdef FROM pg_indexes WHERE schemaname = 'public' AND indexname = 'ix_t'"_s},
    {"MariaDB", &kLiveMy,
     u"CREATE TABLE t (id int NOT NULL, a int, b int, PRIMARY KEY (id), KEY ix_t (a DESC, b),\n"
     u"  UNIQUE KEY uk_t (b DESC, id));\n"_s,
     // The order of each of the index's columns, as the server keeps it.
     u"SELECT GROUP_CONCAT(CONCAT(column_name, ' ', IF(collation = 'D', 'DESC', 'ASC')) "
     u"ORDER BY seq_in_index SEPARATOR ', ') FROM information_schema.statistics "
     u"WHERE table_schema = DATABASE() AND table_name = 't' AND index_name = 'ix_t'"_s},
};

class IndexOrderLive : public ::testing::TestWithParam<OrderCase>
{
};

QString AskIndexText(LiveCompare &live, const QString &sql)
{
    auto q = live.module->Session()->open(sql);
    EXPECT_TRUE(q) << sql.toStdString() << live.module->Session()->lastError().text.toStdString();
    return q && q->next() ? q->value(0).toString() : QString();
}

TkrIndex *IndexNamed(TkrModelInstance &m, const QString &name)
{
    TkrEntityInstance *t = m.Entities().FindPName(u"t"_s, true);
    if (t)
        for (TkrIndex *x : t->Indexes())
            if (x->PhysicalName().compare(name, Qt::CaseInsensitive) == 0)
                return x;
    ADD_FAILURE() << "no index " << name.toStdString();
    return nullptr;
}

TEST_P(IndexOrderLive, ADescendingColumnSurvivesTheDDLTheReadAndTheSynchronisation)
{
    const OrderCase &c = GetParam();
    LiveCompare live;
    if (!live.Load(*c.server, {}))
        return;
    std::unique_ptr<TkrModelInstance> model = cattest::NewModel(live.type);
    model->DBOption.Database = live.name;
    const TkrScriptImportResult read = ImportScriptText(*model, c.script, live.type);
    ASSERT_EQ(read.ErrorCount, 0) << read.Log.join(u'\n').toStdString();

    // Model to database: the DDL run by the client makes the order.
    QStringList ddl;
    MakeForwardSQL(*model, TkrForwardSelection::AllObjects(*model, true, true), ddl);
    const std::string ddlText = ddl.join(u'\n').toStdString();
    ASSERT_EQ(RunInClient(live, ddl), QString()) << ddlText;
    const QString made = AskIndexText(live, c.definition);
    EXPECT_TRUE(made.contains(u"a DESC, b"_s)) << made.toStdString() << '\n' << ddlText;

    // Read back: the model of the database holds the order.
    live.ReadModel();
    if (TkrIndex *x = IndexNamed(*live.model, u"ix_t"_s)) {
        EXPECT_TRUE(x->DescendingAt(0));
        EXPECT_FALSE(x->DescendingAt(1));
    }
    if (TkrIndex *x = IndexNamed(*live.model, u"uk_t"_s))
        EXPECT_TRUE(x->DescendingAt(0));

    // The model as made compares equal.
    live.outside = model.get();
    EXPECT_EQ(live.Compare(), QStringList()) << ddlText;

    // The order changed in the model is a difference, and the script the
    // client runs makes it; the next comparison finds nothing.
    TkrIndex *ix = IndexNamed(*model, u"ix_t"_s);
    ASSERT_TRUE(ix);
    ix->IsDescending() = QStringList{u"0"_s, u"1"_s};
    // Every row marked towards the database, as the user who synchronises it.
    const QStringList diff = live.Compare(false, ddDatabase);
    ASSERT_FALSE(diff.isEmpty()) << "the order changed shows no difference";
    EXPECT_TRUE(diff.join(u'\n').contains(u"b DESC"_s)) << diff.join(u'\n').toStdString();
    TkrSyncOptions options = LiveSyncOptions(live.setup, live.module.get());
    const TkrSyncScript script = CreateSyncScript(*live.tree, *model, *live.dbSide, options);
    const std::string text = QString(diff.join(u'\n') + u"\n---\n"_s + script.Lines.join(u'\n')).toStdString();
    EXPECT_TRUE(script.PassedOver.isEmpty()) << text;
    ASSERT_EQ(RunInClient(live, script.Lines), QString()) << text;
    const QString after = AskIndexText(live, c.definition);
    EXPECT_TRUE(after.contains(u"a, b DESC"_s) || after.contains(u"a ASC, b DESC"_s)) << after.toStdString() << '\n'
                                                                                      << text;
    EXPECT_EQ(live.Compare(), QStringList()) << text;
}

INSTANTIATE_TEST_SUITE_P(Servers, IndexOrderLive, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OrderCase> &info) {
                             return std::string(info.param.what);
                         });

// The live server's session answering the version of an older one: what
// the program makes of a server that takes DESC and keeps the column
// ascending, without such a server here.
class OlderVersionSession final : public TkrDbSession
{
public:
    OlderVersionSession(std::unique_ptr<TkrDbSession> inner, QString version)
        : In(std::move(inner)), Version(std::move(version))
    {
    }
    bool connect(const TkrDbConnectParams &p) override { return In->connect(p); }
    void disconnect() override { In->disconnect(); }
    bool connected() const override { return In->connected(); }
    bool execute(const QString &sql, const TkrDbParams &p = {}) override { return In->execute(sql, p); }
    std::unique_ptr<TkrDbQuery> open(const QString &sql, const TkrDbParams &p = {}) override
    {
        if (sql.simplified().startsWith(u"select version()"_s, Qt::CaseInsensitive))
            return std::make_unique<OneText>(Version);
        return In->open(sql, p);
    }
    std::unique_ptr<TkrDbQuery> openWhole(const QString &sql, const TkrDbParams &p = {}) override
    {
        return In->openWhole(sql, p);
    }
    bool keepsTables() const override { return In->keepsTables(); }
    std::unique_ptr<TkrDbTable> openTable(const QString &sql, const TkrDbParams &p = {}) override
    {
        return In->openTable(sql, p);
    }
    void askAhead(const QList<std::pair<QString, TkrDbParams>> &q) override { In->askAhead(q); }
    void dropAhead() override { In->dropAhead(); }
    std::unique_ptr<TkrDbStatement> prepare(const QString &sql) override { return In->prepare(sql); }
    std::unique_ptr<TkrDbQuery> callProcedure(const QString &name, const QVariantList &args) override
    {
        return In->callProcedure(name, args);
    }
    bool beginTransaction() override { return In->beginTransaction(); }
    bool commit() override { return In->commit(); }
    bool rollback() override { return In->rollback(); }
    bool inTransaction() const override { return In->inTransaction(); }
    TkrDbError lastError() const override { return In->lastError(); }
    QString serverVersion() const override { return Version; }

private:
    class OneText final : public TkrDbQuery
    {
    public:
        explicit OneText(QString text)
            : Text(std::move(text))
        {
        }
        bool next() override { return !Read && (Read = true); }
        int fieldCount() const override { return 1; }
        QString fieldName(int) const override { return u"version()"_s; }
        int fieldIndex(const QString &) const override { return 0; }
        QVariant value(int) const override { return Text; }
        bool isNull(int) const override { return false; }

    private:
        QString Text;
        bool Read = false;
    };
    std::unique_ptr<TkrDbSession> In;
    QString Version;
};

// The comparison's connection answers as a server of that version; the rest
// is the live server's.
void AsOlderServer(LiveCompare &live, const QString &version)
{
    auto inner = std::make_unique<TkrQtSqlSession>();
    ASSERT_TRUE(inner->connect(live.dbs.ParamsFor(live.name))) << inner->lastError().text.toStdString();
    live.module->UseSession(std::make_unique<OlderVersionSession>(std::move(inner), version));
    live.setup.IndexOrderKept = MyKeepsIndexOrder(*live.module);
    EXPECT_FALSE(live.setup.IndexOrderKept);
}

// A table t with the index ix_t (a, b) on MariaDB and the statements after
// it, the comparison's connection answering as a server of version, the
// model read and its ix_t made descending on a: the order such a server does
// not keep. Null after a failure the test has been told of.
TkrIndex *OlderServerIndex(LiveCompare &live, const QString &version, const QStringList &after = {})
{
    if (!live.Load(kLiveMy, {}))
        return nullptr;
    // The index as the older server holds it, whatever DDL made it.
    const QStringList failed = live.Exec(
        QStringList{u"CREATE TABLE t (id int PRIMARY KEY, a int, b int, KEY ix_t (a, b))"_s} + after);
    EXPECT_EQ(failed, QStringList());
    if (!failed.isEmpty())
        return nullptr;
    AsOlderServer(live, version);
    if (::testing::Test::HasFatalFailure())
        return nullptr;
    live.ReadModel();
    TkrIndex *ix = IndexNamed(*live.model, u"ix_t"_s);
    if (ix)
        ix->IsDescending() = QStringList{u"1"_s, u"0"_s};
    return ix;
}

// MariaDB before 10.8 takes DESC and keeps the column ascending: the
// model's descending column is no difference there, and a script that makes
// an index of one says once that the column stays ascending. The script,
// run by the program's runner and by the client, leaves nothing to compare.
TEST(IndexOrderOlderServerLive, AnIndexColumnsOrderTheServerDoesNotKeepIsNoDifference)
{
    for (const RunBy by : {RunBy::Runner, RunBy::Client}) {
        SCOPED_TRACE(RunByName(by, dtMySQL));
        LiveCompare live;
        // The model's order of the index the server has; a new index with a
        // descending column.
        if (!OlderServerIndex(live, u"10.5.23-MariaDB"_s,
                              {u"INSERT INTO t VALUES (1, 2, 3), (2, NULL, 4)"_s}))
            return;
        TkrEntityInstance *t = live.model->Entities().FindPName(u"t"_s, true);
        auto *added = new TkrIndex(t, live.model->MaxID());
        added->SetIndexType(itNonUnique);
        added->SetName(u"ix_b"_s);
        added->SetPhysicalName(u"ix_b"_s);
        added->Columns().Add(LiveColumn(*live.model, u"t"_s, u"b"_s));
        added->IsDescending() = QStringList{u"1"_s};

        const QStringList diff = live.Compare(true, ddDatabase);
        const std::string diffText = diff.join(u'\n').toStdString();
        EXPECT_FALSE(diff.join(u'\n').contains(u"DESC"_s)) << diffText;
        EXPECT_FALSE(diff.join(u'\n').contains(u"ix_t"_s)) << diffText;
        EXPECT_TRUE(diff.join(u'\n').contains(u"ix_b"_s)) << diffText;

        const TkrSyncScript script = SyncScriptOf(live);
        const QString lines = script.Lines.join(u'\n');
        const std::string text = (diffText + "\n---\n") + lines.toStdString();
        EXPECT_TRUE(script.PassedOver.isEmpty()) << text;
        EXPECT_EQ(lines.count(u"-- 表 `t` の重複可能キー ix_b の列 `b` の降順は このサーバーでは保たれず、"
                              u"列は昇順になります。"_s),
                  1)
            << text;
        EXPECT_EQ(lines.count(u"の降順は"_s), 1) << text;
        // The model's setting is the script's for this run only.
        EXPECT_TRUE(live.model->DBOption.IndexOrderKept);

        ExpectRanClean(RunSyncScript(live, script, by), text);
        EXPECT_EQ(live.Compare(true, ddDatabase), QStringList()) << text;
    }
}

// The model following such a server keeps its own order of the columns:
// the server's ascending one says nothing of the design.
TEST(IndexOrderOlderServerLive, TheModelFollowingTheServerKeepsItsOrder)
{
    LiveCompare live;
    TkrIndex *ix = OlderServerIndex(live, u"5.7.44"_s);
    if (!ix)
        return;
    // The database's index gains a column: the model takes it.
    ASSERT_EQ(live.Exec({u"DROP INDEX ix_t ON t"_s, u"CREATE INDEX ix_t ON t (a, b, id)"_s}), QStringList());
    const QStringList diff = live.Compare(true, ddModel);
    ASSERT_FALSE(diff.isEmpty());
    EXPECT_EQ(UpdateModelAsUser(live), QStringList()) << diff.join(u'\n').toStdString();
    ix = IndexNamed(*live.model, u"ix_t"_s);
    ASSERT_TRUE(ix);
    ASSERT_EQ(ix->Columns().Count(), 3);
    EXPECT_TRUE(ix->DescendingAt(0));
    EXPECT_FALSE(ix->DescendingAt(1));
    EXPECT_FALSE(ix->DescendingAt(2));
    EXPECT_EQ(live.Compare(true, ddModel), QStringList());
}

} // namespace
