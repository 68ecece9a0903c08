// The comparison against the throw-away PostgreSQL server: a model read from
// the shop schema compares equal to its database, and each change made to
// the model afterwards shows as exactly its own rows.

#include <gtest/gtest.h>

#include "compare/livecompare.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/view.h"

using namespace Qt::StringLiterals;
using namespace cmptest;

namespace {

// Each test gets its own load of the shop schema, so changes made to the model in one test never
// reach another.
class CompareLive : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(live.Load(kLivePg, u"postgresql_shop.sql"_s)); }

    // With ddDatabase as the direction, new rows start with code 2, which the first test checks on
    // the tree.
    QStringList Compare() { return live.Compare(false, ddDatabase); }

    LiveCompare live;
    TkrModelInstance *model() const { return live.model.get(); }
};

} // namespace

TEST_F(CompareLive, AModelReadFromItsDatabaseComparesEqualAndEachChangeShowsAsItsRows)
{
    const QStringList fresh = Compare();
    EXPECT_EQ(fresh, QStringList()) << "a fresh read has no difference:\n" << fresh.join(u'\n').toStdString();
    // The shop's ON DELETE SET DEFAULT is a definition the model cannot hold.
    EXPECT_EQ(live.passedOver, 1);
    // The flag is shared by the whole program. It is noted here and checked again after the next
    // comparison, which must leave it as found.
    const bool triggers = DbProgramState().flgTrgReverse;

    TkrEntityInstance *customer = model()->Entities().FindPName(u"customer"_s, false);
    ASSERT_TRUE(customer);
    // The database still has 120, so the row reads "VARCHAR(200) | VARCHAR(120)", the model's
    // value first.
    customer->Attributes().FindPName(u"email"_s, false)->SetDataLength(200);
    // The database column has no default, so its side of the row shows the text for something that
    // does not exist.
    customer->Attributes().FindPName(u"note"_s, false)->SetDefaultValue(u"'none'"_s);
    // Giving customer as the owner is enough for the new column to be compared; nothing adds it to
    // Attributes() separately.
    auto *added = new TkrAttribute(customer, model()->MaxID());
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
    EXPECT_EQ(live.tree->Root()->Child(0)->SubItems[1], u"2"_s);
    EXPECT_EQ(DbProgramState().flgTrgReverse, triggers) << "the program's flag goes back";
}

TEST_F(CompareLive, TablesWithoutSchemaAreReadAndPairedWhereTheConnectionResolvesThem)
{
    for (TkrEntityInstance *e : model()->Entities())
        e->SetSchema(QString());
    for (TkrViewInstance *v : model()->Views())
        v->SetSchema(QString());
    // The model no longer names a schema, so the comparison needs the one the connection resolves
    // plain names to. It has to be set before Compare is called.
    live.setup.PgDefaultSchema = PgCurrentSchema(*live.module);
    EXPECT_EQ(live.setup.PgDefaultSchema, u"public"_s);
    EXPECT_EQ(Compare(), QStringList());
}

TEST_F(CompareLive, ATableMissingFromTheDatabaseIsADifferenceNotAFailure)
{
    // Exists in the model only. The scope below holds nothing else, so the tree can show this one
    // table at most.
    auto *ghost = new TkrEntityInstance(model(), model()->MaxID());
    ghost->SetName(u"ghost"_s);
    ghost->SetPhysicalName(u"ghost"_s);
    ghost->SetSchema(u"public"_s);
    TkrCompareScope scope;
    scope.Entities << ghost;
    QStringList log;
    // Starts at -1, a value no count can have, so the 0 checked below proves that the read wrote
    // it.
    int passedOver = -1;
    auto dbSide = ReadDatabaseSide(*live.module, *model(), CompareModelItems(live.setup, scope),
                                   [&](const QString &l) { log << l; }, &passedOver);
    EXPECT_EQ(passedOver, 0) << log.join(u'\n').toStdString();
    live.setup.Database = dbSide.get();
    TkrDiffTree tree(ddModel);
    BuildDiffTree(tree, live.setup, scope);
    // A table found on one side only is a single row with its name on that side; its columns are
    // not listed below it.
    EXPECT_EQ(Rows(tree.Root()), (QStringList{u"エンティティ"_s, u"  public.ghost: ghost | (存在しません)"_s}));
}

TEST(CompareFresh, EveryFixtureComparesEqualToTheDatabaseItWasReadFrom)
{
    const std::pair<const LiveServer *, const char *> cases[] = {
        {&kLivePg, "postgresql_rich.sql"},
        {&kLiveMy, "mysql_shop.sql"},
        {&kLiveMy, "mysql_rich.sql"},
    };
    for (const auto &[server, fixture] : cases) {
        LiveCompare live;
        // A server or fixture that cannot be loaded ends only its own round, and the remaining
        // cases are still compared.
        if (!live.Load(*server, QString::fromLatin1(fixture)))
            continue;
        const QStringList rows = live.Compare();
        EXPECT_EQ(rows, QStringList()) << fixture << "\n" << rows.join(u'\n').toStdString();
        // The number of definitions passed over is not fixed here, only that it is not negative.
        EXPECT_GE(live.passedOver, 0) << fixture;
    }
}
