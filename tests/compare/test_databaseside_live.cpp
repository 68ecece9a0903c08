// The comparison against the throw-away PostgreSQL server: a model read from
// the shop schema compares equal to its database, and each change made to
// the model afterwards shows as exactly its own rows.

#include <gtest/gtest.h>

#include "compare/databaseside.h"
#include "db/catalogtest.h"
#include "db/dpgs.h"
#include "db/schemareader.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/view.h"

using namespace Qt::StringLiterals;
using namespace cattest;

namespace {

QStringList Rows(const TkrDiffNode *n, const QString &indent = {})
{
    QStringList out;
    for (const auto &c : n->Children) {
        out << indent + c->Text + (c->HasChildren() ? QString() : u": "_s + c->SubItems[0] + u" | "_s + c->SubItems[2]);
        out += Rows(c.get(), indent + u"  "_s);
    }
    return out;
}

class CompareLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dbs.Open("KR_TEST_PG", u"QPSQL"_s)) << dbs.Failure().toStdString();
        name = dbs.Create("cmp");
        const QString err = dbs.LoadPgFixture(name, u"postgresql_shop.sql"_s);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        module.Connect(dbs.ParamsFor(name));
        model = NewModel(dtPostgreSQL);
        model->DBOption.Database = name;
        // The model as read with its triggers, as the comparison reads them.
        const bool triggers = DbProgramState().flgTrgReverse;
        DbProgramState().flgTrgReverse = true;
        ReadSchema(module, *model, u"public"_s);
        DbProgramState().flgTrgReverse = triggers;
        setup.Model = model.get();
        setup.LogonUser = dbs.db.user;
    }
    void TearDown() override { module.Disconnect(); }

    // Reads the database side of the whole model and builds the tree.
    QStringList Compare()
    {
        TkrCompareScope scope;
        for (TkrEntityInstance *e : model->Entities())
            scope.Entities << e;
        for (TkrViewInstance *v : model->Views())
            scope.Views << v;
        QStringList log;
        dbSide = ReadDatabaseSide(module, *model, CompareModelItems(setup, scope),
                                  [&](const QString &l) { log << l; }, &passedOver);
        setup.Database = dbSide.get();
        tree = std::make_unique<TkrDiffTree>(ddDatabase);
        BuildDiffTree(*tree, setup, scope);
        return Rows(tree->Root());
    }

    TestDatabases dbs;
    QString name;
    TdmPostgreSQL module;
    std::unique_ptr<TkrModelInstance> model, dbSide;
    TkrCompareSetup setup;
    std::unique_ptr<TkrDiffTree> tree;
    int passedOver = -1;
};

} // namespace

TEST_F(CompareLive, AModelReadFromItsDatabaseComparesEqualAndEachChangeShowsAsItsRows)
{
    const QStringList fresh = Compare();
    EXPECT_EQ(fresh, QStringList()) << "a fresh read has no difference:\n" << fresh.join(u'\n').toStdString();
    // The shop's ON DELETE SET DEFAULT is a definition the model cannot hold.
    EXPECT_EQ(passedOver, 1);
    const bool triggers = DbProgramState().flgTrgReverse;

    TkrEntityInstance *customer = model->Entities().FindPName(u"customer"_s, false);
    ASSERT_TRUE(customer);
    customer->Attributes().FindPName(u"email"_s, false)->SetDataLength(200);
    customer->Attributes().FindPName(u"note"_s, false)->SetDefaultValue(u"'none'"_s);
    auto *added = new TkrAttribute(customer, model->MaxID());
    added->SetName(u"phone"_s);
    added->SetColumnName(u"phone"_s);
    added->SetDataType(u"varchar"_s);
    const QStringList rows = Compare();
    EXPECT_EQ(rows, (QStringList{u"エンティティ"_s, u"  public.customer"_s, u"    属性"_s, u"      email"_s,
                                 u"        データタイプ: VARCHAR(200) | VARCHAR(120)"_s, u"      note"_s,
                                 u"        デフォルト: 'none' | (存在しません)"_s,
                                 u"      phone: phone | (存在しません)"_s}))
        << rows.join(u'\n').toStdString();
    // Every new row starts as "change the database".
    EXPECT_EQ(tree->Root()->Child(0)->SubItems[1], u"2"_s);
    EXPECT_EQ(DbProgramState().flgTrgReverse, triggers) << "the program's flag goes back";
}

TEST_F(CompareLive, TablesWithoutSchemaAreReadAndPairedWhereTheConnectionResolvesThem)
{
    for (TkrEntityInstance *e : model->Entities())
        e->SetSchema(QString());
    for (TkrViewInstance *v : model->Views())
        v->SetSchema(QString());
    setup.PgDefaultSchema = PgCurrentSchema(module);
    EXPECT_EQ(setup.PgDefaultSchema, u"public"_s);
    EXPECT_EQ(Compare(), QStringList());
}

TEST_F(CompareLive, ATableMissingFromTheDatabaseIsADifferenceNotAFailure)
{
    auto *ghost = new TkrEntityInstance(model.get(), model->MaxID());
    ghost->SetName(u"ghost"_s);
    ghost->SetPhysicalName(u"ghost"_s);
    ghost->SetSchema(u"public"_s);
    TkrCompareScope scope;
    scope.Entities << ghost;
    QStringList log;
    dbSide = ReadDatabaseSide(module, *model, CompareModelItems(setup, scope), [&](const QString &l) { log << l; },
                              &passedOver);
    EXPECT_EQ(passedOver, 0) << log.join(u'\n').toStdString();
    setup.Database = dbSide.get();
    TkrDiffTree tree(ddModel);
    BuildDiffTree(tree, setup, scope);
    EXPECT_EQ(Rows(tree.Root()), (QStringList{u"エンティティ"_s, u"  public.ghost: ghost | (存在しません)"_s}));
}

#include "db/dmysql.h"

namespace {

// A model read from a fixture compares equal to the database it was read from.
struct FreshCase
{
    const char *env, *driver, *fixture;
    TkrDatabaseType type;
};

QStringList FreshCompare(const FreshCase &c, int *passedOver)
{
    TestDatabases dbs;
    if (!dbs.Open(c.env, QString::fromLatin1(c.driver))) {
        ADD_FAILURE() << dbs.Failure().toStdString();
        return {};
    }
    const bool my = c.type == dtMySQL;
    const QString name = my ? dbs.Create("cmpf", u" CHARACTER SET utf8mb4"_s) : dbs.Create("cmpf");
    const krtest::DbParams &db = dbs.db;
    const QString err =
        my ? RunClient(u"mariadb"_s,
                       {u"--no-defaults"_s, u"-h"_s, db.host, u"-P"_s, QString::number(db.port), u"-u"_s, db.user,
                        u"-p"_s + db.password, name},
                       FixturePath(QString::fromLatin1(c.fixture)))
           : dbs.LoadPgFixture(name, QString::fromLatin1(c.fixture));
    if (!err.isEmpty()) {
        ADD_FAILURE() << err.toStdString();
        return {};
    }
    std::unique_ptr<TkrDbModule> module = NewLiveModule(c.type);
    module->Connect(dbs.ParamsFor(name));
    auto model = NewModel(c.type);
    model->DBOption.Database = name;
    const bool triggers = DbProgramState().flgTrgReverse;
    DbProgramState().flgTrgReverse = true;
    ReadSchema(*module, *model, my ? name : u"public"_s);
    DbProgramState().flgTrgReverse = triggers;
    TkrCompareSetup setup;
    setup.Model = model.get();
    setup.LogonUser = db.user;
    setup.ConnectionDatabase = name;
    TkrCompareScope scope;
    for (TkrEntityInstance *e : model->Entities())
        scope.Entities << e;
    for (TkrViewInstance *v : model->Views())
        scope.Views << v;
    auto dbSide = ReadDatabaseSide(*module, *model, CompareModelItems(setup, scope), {}, passedOver);
    setup.Database = dbSide.get();
    TkrDiffTree tree(ddModel);
    BuildDiffTree(tree, setup, scope);
    module->Disconnect();
    return Rows(tree.Root());
}

} // namespace

TEST(CompareFresh, EveryFixtureComparesEqualToTheDatabaseItWasReadFrom)
{
    const FreshCase cases[] = {
        {"KR_TEST_PG", "QPSQL", "postgresql_rich.sql", dtPostgreSQL},
        {"KR_TEST_MYSQL", "QMYSQL", "mysql_shop.sql", dtMySQL},
        {"KR_TEST_MYSQL", "QMYSQL", "mysql_rich.sql", dtMySQL},
    };
    for (const FreshCase &c : cases) {
        int passedOver = -1;
        const QStringList rows = FreshCompare(c, &passedOver);
        EXPECT_EQ(rows, QStringList()) << c.fixture << "\n" << rows.join(u'\n').toStdString();
        EXPECT_GE(passedOver, 0) << c.fixture;
    }
}
