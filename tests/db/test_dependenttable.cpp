// The list of catalogue dependency rows and the fill of views' FROM lists
// from it.

#include <gtest/gtest.h>

#include "catalogtest.h"
#include "db/dependenttable.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

// Checks TDependentTable on its own, then ReverseViewDependent, which hands such a table to a
// loader callback and turns the rows it gets into entries of the views' FROM lists. No server is
// involved: the tests play the loader and add the rows themselves. The list tests compare contents
// as name->reference pairs in index order, and the view tests print each FROM list through the
// fixture.
QString Rows(const TDependentTable &t)
{
    QStringList out;
    for (int i = 0; i < t.Count(); ++i)
        out << t.GetAName(i) + u"->"_s + t.GetRName(i);
    return out.join(u',');
}

// Owner and types are fixed, so the tests built on it differ only in the name and what it refers
// to.
void Add(TDependentTable &t, const QString &name, const QString &ref)
{
    t.Add(u"S"_s, name, u"VIEW"_s, u"S"_s, ref, u"TABLE"_s);
}

TEST(DependentTable, InsertDeleteAndTheirIndexRange)
{
    TDependentTable t;
    Add(t, u"V1"_s, u"A"_s);
    Add(t, u"V1"_s, u"C"_s);
    t.Insert(1, u"S"_s, u"V1"_s, u"VIEW"_s, u"S"_s, u"B"_s, u"TABLE"_s);
    // At Count: appends.
    t.Insert(3, u"S"_s, u"V2"_s, u"VIEW"_s, u"S"_s, u"D"_s, u"TABLE"_s);
    EXPECT_EQ(Rows(t), u"V1->A,V1->B,V1->C,V2->D"_s);
    t.Delete(3); // the last: nothing moves
    t.Delete(0);
    EXPECT_EQ(Rows(t), u"V1->B,V1->C"_s);
    t.SetRName(1, u"X"_s);
    EXPECT_EQ(t.GetRName(1), u"X"_s);

    const QString message = u"リストのインデックスが範囲を超えています (%1)"_s;
    // Expects the call to throw and the message to carry the very index that was passed.
    auto fails = [&](auto call, int index) {
        try {
            call();
            ADD_FAILURE() << "no error for " << index;
        } catch (const EkrError &e) {
            EXPECT_EQ(e.message(), message.arg(index));
        }
    };
    // Two rows are left, so Insert accepts 0 to 2 and the other calls 0 to 1. The same index 3 was
    // valid above, when the list held three rows.
    fails([&] { t.Insert(3, {}, {}, {}, {}, {}, {}); }, 3);
    fails([&] { t.Insert(-1, {}, {}, {}, {}, {}, {}); }, -1);
    fails([&] { t.Delete(2); }, 2);
    fails([&] { (void)t.GetAOwner(2); }, 2);
    fails([&] { t.SetAType(-1, {}); }, -1);
    EXPECT_EQ(Rows(t), u"V1->B,V1->X"_s); // unchanged by the refused calls
}

TEST(DependentTable, CapacityGrowsInSteps)
{
    TDependentTable t;
    QList<int> steps;
    // A capacity is noted only when it changes, so each size appears once. From 76 a quarter adds
    // 19 to make 95; from 95 it adds 23, rounded down, to make 118, enough for the hundred rows.
    for (int i = 0; i < 100; ++i) {
        Add(t, u"V"_s, QString::number(i));
        if (steps.isEmpty() || steps.last() != t.Capacity())
            steps << t.Capacity();
    }
    // 4 at a time up to 8, 16 at a time up to 64, then a quarter.
    EXPECT_EQ(steps, (QList<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
    // Clearing gives the capacity back as well, not just the rows.
    t.Clear();
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.Capacity(), 0);
}

TEST(DependentTable, FetchWalksTheMatchesOfOneObject)
{
    TDependentTable t;
    Add(t, u"V1"_s, u"A"_s);
    Add(t, u"V2"_s, u"B"_s);
    Add(t, u"V1"_s, u"C"_s);
    t.Add(u"s"_s, u"V1"_s, u"VIEW"_s, u"S"_s, u"D"_s, u"TABLE"_s); // other owner: exact compare
    QStringList found;
    // The index is both start and result: the search begins at the row after it, so -1 covers the
    // whole list. Here it stops at 0 and then at 2.
    int i = -1;
    while (t.FetchData(u"S"_s, u"V1"_s, u"VIEW"_s, i))
        found << t.GetRName(i);
    EXPECT_EQ(found, (QStringList{u"A"_s, u"C"_s}));
    EXPECT_EQ(i, 2); // unchanged by the last, failing call
    // The last row does match, but the search starts behind it, so nothing is found.
    int last = t.Count() - 1;
    EXPECT_FALSE(t.FetchData(u"s"_s, u"V1"_s, u"VIEW"_s, last));
    // A start beyond the end is simply no match, where the accessors would throw.
    int past = t.Count() + 5;
    EXPECT_FALSE(t.FetchData(u"S"_s, u"V1"_s, u"VIEW"_s, past));
}

// Holds a model with two tables and two views whose schemas differ only in case. The objects are
// never added to the model by a separate call; passing it to their constructors is what ties them
// to it.
class ViewDependentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model = cattest::NewModel(dtOracle);
        orders = Table(u"SALES"_s, u"ORDERS"_s);
        customers = Table(u"SALES"_s, u"CUSTOMERS"_s);
        v1 = View(u"SALES"_s, u"V_ORDERS"_s);
        v2 = View(u"sales"_s, u"V_TOP"_s); // the same schema in other letters
    }
    TkrEntityInstance *Table(const QString &schema, const QString &name)
    {
        auto *e = new TkrEntityInstance(model.get(), model->MaxID());
        e->SetSchema(schema);
        e->SetPhysicalName(name);
        return e;
    }
    TkrViewInstance *View(const QString &schema, const QString &name)
    {
        auto *v = new TkrViewInstance(model.get(), model->MaxID());
        v->SetSchema(schema);
        v->SetPhysicalName(name);
        return v;
    }
    // Writes each entry as alias=object/subquery/id, so ORDERS=obj//0 is an entry with a table
    // object, no subquery and id 0.
    static QString From(const TkrViewInstance *v)
    {
        QStringList out;
        for (qsizetype i = 0; i < v->Tables().Count(); ++i)
            out << v->Tables().GetAlias(i) + u'=' + (v->Tables().GetTable(i) ? u"obj"_s : u"none"_s) + u'/' +
                       v->Tables().GetSubQuery(i) + u'/' + QString::number(v->Tables().GetTableID(i));
        return out.join(u',');
    }

    std::unique_ptr<TkrModelInstance> model;
    TkrEntityInstance *orders = nullptr, *customers = nullptr;
    TkrViewInstance *v1 = nullptr, *v2 = nullptr;
};

TEST_F(ViewDependentTest, TablesAndViewsOfTheModelJoinTheFromLists)
{
    QStringList asked;
    // The schemas to ask for are already in the table when the callback runs.
    ReverseViewDependent(*model, [&](TDependentTable &t) {
        asked = t.Schema();
        t.Add(u"SALES"_s, u"V_ORDERS"_s, u"VIEW"_s, u"SALES"_s, u"ORDERS"_s, u"TABLE"_s);
        t.Add(u"SALES"_s, u"V_ORDERS"_s, u"VIEW"_s, u"SALES"_s, u"CUSTOMERS"_s, u"TABLE"_s);
        // Not in the model, and objects of other kinds: nothing.
        t.Add(u"SALES"_s, u"V_ORDERS"_s, u"VIEW"_s, u"SALES"_s, u"GONE"_s, u"TABLE"_s);
        t.Add(u"SALES"_s, u"V_ORDERS"_s, u"VIEW"_s, u"SALES"_s, u"ORDERS"_s, u"SYNONYM"_s);
        t.Add(u"SALES"_s, u"V_ORDERS"_s, u"VIEW"_s, u"SYS"_s, u"STANDARD"_s, u"PACKAGE"_s);
        // A view on a view; the dependent's owner is compared exactly.
        t.Add(u"sales"_s, u"V_TOP"_s, u"VIEW"_s, u"SALES"_s, u"V_ORDERS"_s, u"VIEW"_s);
        t.Add(u"SALES"_s, u"V_TOP"_s, u"VIEW"_s, u"SALES"_s, u"ORDERS"_s, u"TABLE"_s);
        // A row of a table's trigger is no view's.
        t.Add(u"SALES"_s, u"V_ORDERS"_s, u"TRIGGER"_s, u"SALES"_s, u"CUSTOMERS"_s, u"TABLE"_s);
    });
    // One schema for both views, in the letters of the first.
    EXPECT_EQ(asked, QStringList{u"SALES"_s});
    // Six rows name V_ORDERS as the dependent, but only the first two give entries, in the order
    // they were added.
    EXPECT_EQ(From(v1), u"ORDERS=obj//0,CUSTOMERS=obj//0"_s);
    EXPECT_EQ(v1->Tables().GetTable(0), orders);
    EXPECT_EQ(v1->Tables().GetTable(1), customers);
    EXPECT_EQ(From(v2), u"V_ORDERS=obj//0"_s);
    EXPECT_EQ(v2->Tables().GetTable(0), v1);
}

TEST_F(ViewDependentTest, NoSchemaAsksNothingAndNoRowsChangeNothing)
{
    // A schema of blanks counts as none, just like an empty one.
    v1->SetSchema(u"  "_s);
    v2->SetSchema(QString());
    bool asked = false;
    ReverseViewDependent(*model, [&](TDependentTable &) { asked = true; });
    EXPECT_FALSE(asked);

    // A module without a dependency view loads no rows.
    v1->SetSchema(u"SALES"_s);
    // The schema is set again first, so that it is the absent loader, not an absent schema, that
    // leaves the list empty.
    ReverseViewDependent(*model, {});
    EXPECT_EQ(v1->Tables().Count(), 0);
}

// The row is added before the throw, so the empty list shows that views are filled only once the
// loader has returned. The error itself reaches the caller unchanged.
TEST_F(ViewDependentTest, AFailedLoadLeavesTheViewsAsTheyWere)
{
    try {
        ReverseViewDependent(*model, [](TDependentTable &t) {
            t.Add(u"SALES"_s, u"V_ORDERS"_s, u"VIEW"_s, u"SALES"_s, u"ORDERS"_s, u"TABLE"_s);
            throw EkrError(u"ORA-03113"_s);
        });
        ADD_FAILURE() << "no error";
    } catch (const EkrError &e) {
        EXPECT_EQ(e.message(), u"ORA-03113"_s);
    }
    EXPECT_EQ(v1->Tables().Count(), 0);
}

} // namespace
