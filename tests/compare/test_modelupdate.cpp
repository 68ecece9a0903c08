// The model update from the database side on hand-made model pairs: what
// each marked row takes over, and what it never does without being asked.

#include <gtest/gtest.h>

#include "compare/diffview.h"
#include "compare/modelupdate.h"
#include "compare/syncpair.h"
#include "difftestutil.h"
#include "model/dbmapping.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/figureintf.h"
#include "model/index.h"

using namespace Qt::StringLiterals;
using synctest::Sync;

namespace {

TkrModelUpdateOptions Options(const QString &database = {})
{
    TkrModelUpdateOptions o;
    o.Database = database;
    return o;
}

} // namespace

// A plain model gains no DB mapping; a multi-database model one, once.
TEST(ModelUpdate, DBMappingOnlyForAMultiDatabaseModel)
{
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi);
        Sync s(dtSQLServer, ddModel);
        s.model.DBOption.DBMulti = multi;
        s.Build();
        UpdateModel(s.tree, s.model, Options(u"shop"_s));
        UpdateModel(s.tree, s.model, Options(u"shop"_s));
        ASSERT_EQ(s.model.DBMappings().Count(), multi ? 1 : 0);
        if (multi) {
            const TkrDBMapping *m = s.model.DBMappings()[0];
            EXPECT_EQ(m->Name(), u"shop"_s);
            EXPECT_EQ(m->Database(), u"shop"_s);
            EXPECT_EQ(m->BackColor(), 0xFFFFFF);
        }
    }
}

// Tables and views only in the model go only after a question that names
// how many; without a yes they stay and are named.
TEST(ModelUpdate, ModelOnlyObjectsGoOnlyAfterTheQuestion)
{
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        Sync s(dtPostgreSQL, ddModel);
        Sync::Column(Sync::Table(s.model, u"a"_s), u"x"_s, u"INTEGER"_s);
        Sync::Column(Sync::Table(s.model, u"b"_s), u"x"_s, u"INTEGER"_s);
        Sync::View(s.model, u"v"_s, u"SELECT x FROM a"_s);
        s.Build();
        const TkrModelDeletions counted = ModelDeletions(s.tree);
        EXPECT_EQ(counted.Tables, 2);
        EXPECT_EQ(counted.Views, 1);
        TkrModelUpdateOptions o = Options();
        TkrModelDeletions asked;
        int questions = 0;
        o.ConfirmDeletions = [&](const TkrModelDeletions &d) {
            asked = d;
            ++questions;
            return yes;
        };
        const TkrModelUpdateResult r = UpdateModel(s.tree, s.model, o);
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(asked.Tables, 2);
        EXPECT_EQ(asked.Views, 1);
        EXPECT_EQ(s.model.Entities().Count(), yes ? 0 : 2);
        EXPECT_EQ(s.model.Views().Count(), yes ? 0 : 1);
        EXPECT_EQ(r.PassedOver.size(), yes ? 0 : 3);
        EXPECT_EQ(r.TablesDeleted, yes ? 2 : 0);
    }
}

// A key whose tables the model lacks is kept, not deleted for nothing; with
// both tables there it is made again as the database has it.
TEST(ModelUpdate, RelationshipIsReplacedOnlyWhenItCanBeMade)
{
    for (const bool parentInModel : {false, true}) {
        SCOPED_TRACE(parentInModel);
        Sync s(dtPostgreSQL, ddModel);
        TkrEntityInstance *dp = Sync::Table(s.db, u"p"_s);
        Sync::Column(dp, u"id"_s, u"INTEGER"_s, 0, true);
        TkrEntityInstance *dc = Sync::Table(s.db, u"c"_s);
        TkrAttribute *dcol = Sync::Column(dc, u"pid"_s, u"INTEGER"_s);
        TkrRelationInstance *dr = Sync::Key(s.db, dp, dc, u"fk_new"_s, dcol);
        dr->SetParentDelete(raCascade);
        // The model's key on the child is another table's.
        TkrEntityInstance *mo = Sync::Table(s.model, u"other"_s);
        Sync::Column(mo, u"id"_s, u"INTEGER"_s, 0, true);
        if (parentInModel)
            Sync::Column(Sync::Table(s.model, u"p"_s), u"id"_s, u"INTEGER"_s, 0, true);
        TkrEntityInstance *mc = Sync::Table(s.model, u"c"_s);
        TkrAttribute *mcol = Sync::Column(mc, u"pid"_s, u"INTEGER"_s);
        Sync::Key(s.model, mo, mc, u"fk_new"_s, mcol);
        s.Build();
        // Only the rows of the key: the tables stay as they are.
        for (TkrDiffNode *folder : {s.tree.Root()->Child(0)})
            for (qsizetype i = 0; i < folder->Count(); ++i)
                if (!folder->Child(i)->Data.Get() || !folder->Child(i)->Data2.Get())
                    s.tree.SetSyncDirection(folder->Child(i), scNone);
        const TkrModelUpdateResult r = UpdateModel(s.tree, s.model, Options());
        ASSERT_EQ(mc->Relations().Count(), 1);
        const TkrRelationInstance *now = mc->Relations()[0];
        if (!parentInModel) {
            EXPECT_EQ(now->ParentEntity(), mo);
            EXPECT_EQ(r.PassedOver.size(), 1);
        } else {
            EXPECT_EQ(now->ParentEntity()->PhysicalName(), u"p"_s);
            EXPECT_EQ(now->PhysicalName(), u"fk_new"_s);
            EXPECT_EQ(now->ParentDelete(), raCascade);
            // The child column is linked to the new key only.
            ASSERT_EQ(mcol->FKItems().Count(), 1);
            EXPECT_EQ(mcol->FKItems().GetRelation(0), now);
        }
    }
}

// A table that goes takes its keys along; rows of those keys further down
// the tree are passed over, never read.
TEST(ModelUpdate, RowsOfObjectsThatWentAreLeftAlone)
{
    Sync s(dtPostgreSQL, ddModel);
    TkrEntityInstance *mp = Sync::Table(s.model, u"p"_s);
    Sync::Column(mp, u"id"_s, u"INTEGER"_s, 0, true);
    TkrEntityInstance *mc = Sync::Table(s.model, u"c"_s);
    TkrAttribute *mcol = Sync::Column(mc, u"pid"_s, u"INTEGER"_s);
    Sync::Key(s.model, mp, mc, u"fk_c_p"_s, mcol);
    Sync::Column(Sync::Table(s.db, u"c"_s), u"pid"_s, u"INTEGER"_s);
    s.Build();
    TkrModelUpdateOptions o = Options();
    o.ConfirmDeletions = [](const TkrModelDeletions &) { return true; };
    const TkrModelUpdateResult r = UpdateModel(s.tree, s.model, o);
    EXPECT_EQ(s.model.Entities().Count(), 1);
    EXPECT_EQ(mc->Relations().Count(), 0);
    EXPECT_EQ(r.TablesDeleted, 1);
}

TEST(ModelUpdate, ColumnsTakeTheDatabasesValues)
{
    Sync s(dtPostgreSQL, ddModel);
    auto *domain = new TkrDomain(&s.model, s.model.MaxID());
    domain->SetName(u"金額"_s);
    TkrEntityInstance *m = Sync::Table(s.model, u"t"_s);
    TkrAttribute *a = Sync::Column(m, u"a"_s, u"INTEGER"_s);
    a->SetDomain(domain);
    a->SetDefaultValue(u"0"_s);
    a->SetRuleName(u"ck_a"_s);
    a->SetRuleValue(u"a >= 0"_s);
    TkrAttribute *b = Sync::Column(m, u"b"_s, u"VARCHAR"_s, 10);
    m->Rules().Add(u"A"_s, u"x"_s, false);
    m->Rules().Add(u"B"_s, u"y"_s, false);
    TkrEntityInstance *d = Sync::Table(s.db, u"t"_s);
    TkrAttribute *da = Sync::Column(d, u"a"_s, u"INTEGER"_s);
    da->SetDefaultValue(u"1"_s);
    da->SetRuleName(u"ck_renamed"_s);
    da->SetRuleValue(u"a >= 0"_s);
    Sync::Column(d, u"b"_s, u"VARCHAR"_s, 20)->SetNotNull(true);
    TkrAttribute *dc = Sync::Column(d, u"c"_s, u"INTEGER"_s);
    dc->SetRuleName(u"ck_c"_s);
    dc->SetRuleValue(u"c > 0"_s);
    d->Rules().Add(u"b"_s, u"  z  "_s, false);
    d->Rules().Add(u"C"_s, u"w"_s, true);
    s.Build();
    UpdateModel(s.tree, s.model, Options());
    EXPECT_EQ(a->DefaultValue(), u"1"_s);
    EXPECT_EQ(a->Domain(), nullptr);
    EXPECT_EQ(b->GetStrType(), u"VARCHAR(20)"_s);
    EXPECT_TRUE(b->NotNull());
    ASSERT_EQ(m->Attributes().Count(), 3);
    EXPECT_EQ(m->Attributes()[2]->ColumnName(), u"c"_s);
    // A column's check comes with its name: the name is that constraint.
    EXPECT_EQ(a->RuleName(), u"ck_renamed"_s);
    EXPECT_EQ(m->Attributes()[2]->RuleName(), u"ck_c"_s);
    EXPECT_EQ(m->Attributes()[2]->RuleValue(), u"c > 0"_s);
    ASSERT_EQ(m->Rules().Count(), 2);
    EXPECT_EQ(m->Rules().GetName(0), u"B"_s);
    EXPECT_EQ(m->Rules().GetValue(0), u"z"_s);
    EXPECT_EQ(m->Rules().GetName(1), u"C"_s);
    EXPECT_TRUE(m->Rules().GetDeferrable(1));
}

namespace {

// A box that only counts how often it is asked to fit its content.
class TCountingBox : public TkrDrawObjectIntf
{
public:
    explicit TCountingBox(TkrModelObject *o)
        : FObject(o)
    {
        o->AddDrawObject(this);
    }
    ~TCountingBox() override
    {
        if (FObject)
            FObject->RemoveDrawObject(this);
    }
    TkrModelView *OwnerView() const override { return nullptr; }
    void FreeFigure() override
    {
        FObject->RemoveDrawObject(this);
        FObject = nullptr;
    }
    void ChangedModelType() override {}
    void CalcSize() override { ++Sized; }
    void Invalidate() override {}
    bool IsRectObject() const override { return true; }
    TkrModelObject *ModelObject() const override { return FObject; }
    int Sized = 0;

private:
    TkrModelObject *FObject;
};

} // namespace

// A table that gains a column from the database has its box sized again;
// tables no row changed are left as they are.
TEST(ModelUpdate, ChangedTablesFitTheirBoxesAgain)
{
    Sync s(dtPostgreSQL, ddModel);
    TkrEntityInstance *m = Sync::Table(s.model, u"t"_s);
    Sync::Column(m, u"a"_s, u"INTEGER"_s);
    TkrEntityInstance *same = Sync::Table(s.model, u"u"_s);
    Sync::Column(same, u"a"_s, u"INTEGER"_s);
    TkrEntityInstance *d = Sync::Table(s.db, u"t"_s);
    Sync::Column(d, u"a"_s, u"INTEGER"_s);
    Sync::Column(d, u"memo"_s, u"VARCHAR"_s, 50);
    Sync::Column(Sync::Table(s.db, u"u"_s), u"a"_s, u"INTEGER"_s);
    TCountingBox changed(m), untouched(same);
    s.Build();
    UpdateModel(s.tree, s.model, Options());
    ASSERT_EQ(m->Attributes().Count(), 2);
    EXPECT_EQ(changed.Sized, 1);
    EXPECT_EQ(untouched.Sized, 0);
}

// Rows not marked to change the model are left alone.
TEST(ModelUpdate, OnlyRowsMarkedForTheModel)
{
    Sync s(dtPostgreSQL, ddDatabase);
    TkrAttribute *a = Sync::Column(Sync::Table(s.model, u"t"_s), u"a"_s, u"INTEGER"_s);
    Sync::Column(Sync::Table(s.db, u"t"_s), u"a"_s, u"BIGINT"_s);
    s.Build();
    UpdateModel(s.tree, s.model, Options());
    EXPECT_EQ(a->DataType(), u"INTEGER"_s);
}

// A name the database holds only quoted (PostgreSQL "E", "ABC") is paired
// with its own spelling, not with the name a bare one folds to, and what the
// update takes from the database keeps being written quoted.
TEST(ModelUpdate, NamesHeldQuotedPairExactlyAndStayQuoted)
{
    Sync s(dtPostgreSQL, ddModel);
    TkrEntityInstance *mt = Sync::Table(s.model, u"ABC"_s);
    Sync::Column(mt, u"x"_s, u"INTEGER"_s);
    s.model.KeepQuotedName(u"ABC"_s);
    Sync::Column(Sync::Table(s.db, u"abc"_s), u"y"_s, u"INTEGER"_s);
    TkrEntityInstance *dt = Sync::Table(s.db, u"ABC"_s);
    Sync::Column(dt, u"x"_s, u"INTEGER"_s);
    Sync::Column(dt, u"E"_s, u"INTEGER"_s);
    s.db.KeepQuotedName(u"ABC"_s);
    s.db.KeepQuotedName(u"E"_s);
    s.Build();
    // "ABC" meets "ABC" (one new column), not abc.
    const QString rows = difftest::Rows(s.tree.Root()).join(u'\n');
    UpdateModel(s.tree, s.model, Options());
    ASSERT_NE(mt->Attributes().FindPName(u"E"_s, true), nullptr) << rows.toStdString();
    EXPECT_NE(mt->Attributes().FindPName(u"x"_s, true), nullptr) << rows.toStdString();
    EXPECT_EQ(mt->Attributes().FindPName(u"y"_s, true), nullptr) << rows.toStdString();
    EXPECT_EQ(s.model.DQuote(u"E"_s), u"\"E\""_s);
    EXPECT_EQ(s.model.DQuote(u"ABC"_s), u"\"ABC\""_s);
    EXPECT_EQ(s.model.DQuote(u"XYZ"_s), u"XYZ"_s);
}

// A model in capitals over the names PostgreSQL folded: the key and index
// columns the update takes are the model's own; a column the model does not
// have leaves the index as it was and is named, never an empty index.
TEST(ModelUpdate, KeyAndIndexColumnsPairAsTheComparisonPairs)
{
    auto names = [](const TkrAttributeList &l) {
        QStringList out;
        for (const TkrAttribute *a : l)
            out << a->ColumnName();
        return out;
    };
    Sync s(dtPostgreSQL, ddModel);
    TkrEntityInstance *mt = Sync::Table(s.model, u"ORDER_ITEM"_s);
    Sync::Column(mt, u"ORDER_ID"_s, u"INTEGER"_s, 0, true);
    Sync::Column(mt, u"ITEM_NO"_s, u"INTEGER"_s);
    Sync::Column(mt, u"QTY"_s, u"INTEGER"_s);
    mt->PrimaryKey()->SetPhysicalName(u"PK_ORDER_ITEM"_s);
    TkrEntityInstance *dt = Sync::Table(s.db, u"order_item"_s);
    Sync::Column(dt, u"order_id"_s, u"INTEGER"_s, 0, true);
    Sync::Column(dt, u"item_no"_s, u"INTEGER"_s, 0, true);
    Sync::Column(dt, u"qty"_s, u"INTEGER"_s);
    TkrAttribute *gone = Sync::Column(dt, u"gone"_s, u"INTEGER"_s);
    dt->PrimaryKey()->SetPhysicalName(u"pk_order_item"_s);
    auto *ix = new TkrIndex(dt, s.db.MaxID());
    ix->SetIndexType(itNonUnique);
    ix->SetPhysicalName(u"ix_order_item_qty"_s);
    ix->Columns().Add(dt->Attributes()[2]);
    auto *other = new TkrIndex(dt, s.db.MaxID());
    other->SetIndexType(itNonUnique);
    other->SetPhysicalName(u"ix_order_item_gone"_s);
    other->Columns().Add(gone);
    s.Build();
    // The column only in the database stays out of the model.
    for (TkrDiffNode *n : DiffTreeOrder(s.tree))
        if (n->Data2.Get() == gone)
            n->SubItems[1] = QString::number(scNone);
    const QString rows = difftest::Rows(s.tree.Root()).join(u'\n');
    const TkrModelUpdateResult r = UpdateModel(s.tree, s.model, Options());
    EXPECT_EQ(names(mt->PrimaryKey()->Columns()), (QStringList{u"ORDER_ID"_s, u"ITEM_NO"_s})) << rows.toStdString();
    EXPECT_TRUE(mt->Attributes()[1]->IsPrimaryKey());
    TkrIndex *qty = nullptr;
    for (TkrIndex *x : mt->Indexes())
        if (x->PhysicalName() == u"ix_order_item_qty"_s)
            qty = x;
    ASSERT_TRUE(qty) << rows.toStdString();
    EXPECT_EQ(names(qty->Columns()), QStringList{u"QTY"_s});
    for (const TkrIndex *x : mt->Indexes())
        EXPECT_NE(x->PhysicalName(), u"ix_order_item_gone"_s) << "no index without its columns";
    ASSERT_EQ(r.PassedOver.size(), 1) << r.PassedOver.join(u'\n').toStdString();
    EXPECT_TRUE(r.PassedOver[0].contains(u"gone"_s)) << r.PassedOver[0].toStdString();
}

// PostgreSQL: the model's post-SQL takes the database's indexes and
// constraints in place of its own and keeps its other statements.
TEST(ModelUpdate, PostSQLTakesTheDatabasesIndexesAndConstraints)
{
    Sync s(dtPostgreSQL, ddModel);
    s.model.DBOption.ShowAK = s.db.DBOption.ShowAK = true;
    TkrEntityInstance *m = Sync::Table(s.model, u"t"_s);
    Sync::Column(m, u"id"_s, u"INTEGER"_s);
    m->SetPostSQL(u"CREATE INDEX gone ON t USING hash (id);\r\nALTER TABLE t SET UNLOGGED;"_s);
    TkrEntityInstance *d = Sync::Table(s.db, u"t"_s);
    Sync::Column(d, u"id"_s, u"INTEGER"_s);
    d->SetPostSQL(u"CREATE INDEX \"gin_t\" ON \"t\" USING gin (tags)\r\n;\r\nALTER TABLE \"t\" SET (fillfactor=70)\r\n;"_s);
    s.Build();
    UpdateModel(s.tree, s.model, Options());
    EXPECT_EQ(m->PostSQL(), u"ALTER TABLE t SET UNLOGGED;\r\nCREATE INDEX \"gin_t\" ON \"t\" USING gin (tags)\r\n;"_s);
}
