// A descending index column on the live servers: made from a model by the
// DDL run in the server's own client, read back, compared, changed by the
// synchronisation script run in that client, and compared again.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "compare/livecompare.h"
#include "compare/syncscript.h"
#include "db/forwarddb.h"
#include "forward/forwardscript.h"
#include "model/entity.h"
#include "model/index.h"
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

// Runs lines in the server's own client, stopping at the first error.
QString RunInClient(LiveCompare &live, const QStringList &lines)
{
    QTemporaryDir dir;
    const QString file = cattest::WriteScriptFile(dir.path(), lines);
    return live.type == dtMySQL ? live.dbs.RunMyFile(live.name, file) : live.dbs.RunPgFile(live.name, file);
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
    TkrSyncOptions options;
    options.DBType = live.type;
    options.Module = live.module.get();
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

} // namespace
