// What the report window lists for each kind of definition and which rows
// it preselects.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "appcore/reportitems.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/modelfile.h"
#include "model/source.h"
#include "model/trigger.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

// Checks the rows a report window offers for a kind of definition, which of them start out
// selected, and the list kind read from a report definition file. SetUp builds a small model in
// memory, and the row tests pass it to ReportItemRows with a kind, the objects selected on the
// page and the entries selected in the tree. Rows flattens the result to strings, so captions,
// physical names and preselection can be compared in one step. The relationship test loads a model
// from disk instead, and the file test writes short definitions for ReportListKind to parse.
class ReportItems : public ::testing::Test
{
protected:
    // The entities come first because the attribute, indexes and trigger are constructed on them.
    // Names differ between objects, so an expected string points to exactly one of them.
    void SetUp() override
    {
        customer = Entity(u"顧客"_s, u"CUSTOMER"_s);
        order = Entity(u"注文"_s, u"ORDERS"_s);
        auto *id = new TkrAttribute(customer, m.MaxID());
        id->SetName(u"顧客ID"_s);
        id->SetColumnName(u"ID"_s);
        auto *x = new TkrIndex(customer, m.MaxID());
        x->SetName(u"索引"_s);
        x->SetPhysicalName(u"IX1"_s);
        x->Columns().Add(id);
        // Has neither columns nor the function flag, so no expected list contains it. The function
        // index on the other entity also lacks columns but is expected, which isolates the flag as
        // the deciding factor.
        auto *empty = new TkrIndex(customer, m.MaxID());
        empty->SetName(u"空"_s);
        auto *func = new TkrIndex(order, m.MaxID());
        func->SetName(u"関数"_s);
        func->SetPhysicalName(u"FX"_s);
        func->SetFuncIdx(true);
        trigger = new TkrTrigger(customer, m.MaxID());
        trigger->SetName(u"TRG1"_s);
        auto *v = new TkrViewInstance(&m, m.MaxID());
        v->SetName(u"売上"_s);
        v->SetPhysicalName(u"SALES"_s);
        for (const QString &n : {u"区分"_s, u"状態"_s}) {
            auto *c = new TkrCodeDefine(&m, m.MaxID());
            c->SetName(n);
        }
        // Only the name is set, yet the expected row repeats it as the physical part: 集計|集計. The
        // trigger behaves likewise, while a code set leaves that part empty.
        auto *p = new TkrSource(&m, m.MaxID());
        p->SetName(u"集計"_s);
    }
    TkrEntityInstance *Entity(const QString &name, const QString &physical)
    {
        auto *e = new TkrEntityInstance(&m, m.MaxID());
        e->SetName(name);
        e->SetPhysicalName(physical);
        return e;
    }
    // Joins caption and physical name with a bar, so the index on the customer entity becomes
    // 顧客.索引|CUSTOMER.IX1. With selectedOnly set, unselected rows are dropped and the result is the
    // preselection.
    static QStringList Rows(const QList<TkrReportItemRow> &rows, bool selectedOnly = false)
    {
        QStringList out;
        for (const TkrReportItemRow &r : rows)
            if (!selectedOnly || r.Selected)
                out << r.Caption + u'|' + r.Physical;
        return out;
    }

    TkrModelInstance m;
    TkrEntityInstance *customer = nullptr, *order = nullptr;
    TkrTrigger *trigger = nullptr;
};

TEST_F(ReportItems, EachKindListsItsObjectsAndPreselects)
{
    // Names the customer entity by physical and logical name, whereas the entry below carries only
    // a logical name.
    const GTSelectedObjectInf tree{LeftTree, 66, {}, u"CUSTOMER"_s, u"顧客"_s};
    const GTSelectedObjectInf code{LeftTree, 96, {}, {}, u"状態"_s};
    const struct
    {
        TkrRepData Kind;
        // Figures holds object pointers from the page, while Tree describes its entries by name.
        // Keeping them apart lets a case show which of the two a kind responds to.
        QSet<const TkrModelObject *> Figures;
        GTSelectedObjectList Tree;
        QStringList Rows;
        QStringList Selected;
    } cases[] = {
        // The page's selection picks entities; the tree's entry does not.
        {rtEntity, {order}, {tree}, {u"注文|ORDERS"_s, u"顧客|CUSTOMER"_s}, {u"注文|ORDERS"_s}},
        // Nothing chosen: every row.
        {rtEntity, {}, {tree}, {u"注文|ORDERS"_s, u"顧客|CUSTOMER"_s}, {u"注文|ORDERS"_s, u"顧客|CUSTOMER"_s}},
        // An index without columns lists only as a function index.
        {rtIndex, {}, {}, {u"注文.関数|ORDERS.FX"_s, u"顧客.索引|CUSTOMER.IX1"_s}, {u"注文.関数|ORDERS.FX"_s, u"顧客.索引|CUSTOMER.IX1"_s}},
        {rtAttr, {}, {}, {u"顧客.顧客ID|CUSTOMER.ID"_s}, {u"顧客.顧客ID|CUSTOMER.ID"_s}},
        {rtView, {}, {}, {u"売上|SALES"_s}, {u"売上|SALES"_s}},
        // Code sets follow the tree by name.
        {rtCodeDefine, {}, {code}, {u"区分|"_s, u"状態|"_s}, {u"状態|"_s}},
        // A trigger follows its entity, chosen in the tree or on the page.
        {rtStoredList, {}, {tree}, {u"集計|集計"_s, u"顧客.TRG1|CUSTOMER.TRG1"_s}, {u"顧客.TRG1|CUSTOMER.TRG1"_s}},
        {rtStoredList, {customer}, {}, {u"集計|集計"_s, u"顧客.TRG1|CUSTOMER.TRG1"_s}, {u"顧客.TRG1|CUSTOMER.TRG1"_s}},
        // Triggers and indexes are never preselected in an object list.
        {rtObjectList, {customer}, {}, {u"売上|SALES"_s, u"集計|集計"_s, u"注文|ORDERS"_s, u"注文.関数|ORDERS.FX"_s,
          u"顧客|CUSTOMER"_s, u"顧客.TRG1|CUSTOMER.TRG1"_s, u"顧客.索引|CUSTOMER.IX1"_s},
         {u"顧客|CUSTOMER"_s}},
        {rtModel, {}, {}, {}, {}},
    };
    for (const auto &c : cases) {
        // Adds the kind to any failure message, since all cases share the same assertions.
        SCOPED_TRACE(RepDataKey(c.Kind).toStdString());
        const QList<TkrReportItemRow> rows = ReportItemRows(c.Kind, m, c.Figures, c.Tree);
        QStringList got = Rows(rows), want = c.Rows;
        // The order is the collation's; the content is what counts here.
        got.sort();
        want.sort();
        EXPECT_EQ(got, want);
        // Filters the same rows again, so a wrong preselection is reported separately from a wrong
        // list.
        QStringList selected = Rows(rows, true);
        QStringList wantSelected = c.Selected;
        selected.sort();
        wantSelected.sort();
        EXPECT_EQ(selected, wantSelected);
    }
}

TEST_F(ReportItems, RelationshipsAreCaptionedParentToChild)
{
    // The document must stay alive for the whole test, because the rows and the orders pointer
    // refer to objects of its model.
    const TkrModelDocumentData sales =
        LoadModelDocument(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/sales.zev"_s);
    ASSERT_TRUE(sales.Model);
    const QList<TkrReportItemRow> all = ReportItemRows(rtRelationList, *sales.Model, {}, {});
    ASSERT_EQ(all.size(), 5);
    const TkrModelObject *orders = nullptr;
    // Searches by physical name, so the test does not depend on row order.
    for (const TkrReportItemRow &r : all)
        if (r.Physical == u"FK_ORDERS_CUSTOMER"_s) {
            EXPECT_EQ(r.Caption, u"顧客 → 注文"_s);
            orders = r.Object.Get();
        }
    // Stops here if no row matched; otherwise the next call would receive a set holding a null
    // pointer.
    ASSERT_TRUE(orders);
    // A selected line picks its relationship alone.
    EXPECT_EQ(Rows(ReportItemRows(rtRelationList, *sales.Model, {orders}, {}), true),
              QStringList{u"顧客 → 注文|FK_ORDERS_CUSTOMER"_s});
    // The plain relationship kind has no caption of its own.
    for (const TkrReportItemRow &r : ReportItemRows(rtRelation, *sales.Model, {}, {}))
        EXPECT_TRUE(r.Caption.isEmpty() && r.Physical.startsWith(u"FK_"_s));
}

TEST_F(ReportItems, RowsHoldTheirObjectsUntilTheyGo)
{
    const QList<TkrReportItemRow> rows = ReportItemRows(rtEntity, m, {}, {});
    ASSERT_EQ(rows.size(), 2);
    // The row is picked before the delete, while comparing against customer is still valid. Either
    // position is accepted, as row order is not fixed here.
    const TkrReportItemRow &gone = rows[0].Object.Get() == customer ? rows[0] : rows[1];
    // The rows outlive the entity on purpose: the handle must then return null and also report the
    // object as gone. The customer member dangles from here on and must not be used again in this
    // test.
    delete customer;
    EXPECT_EQ(gone.Object.Get(), nullptr);
    EXPECT_TRUE(gone.Object.Gone());
}

TEST_F(ReportItems, ListKindOfDefinitionFiles)
{
    QTemporaryDir dir;
    // Listed and Error are separate results: a readable definition without a REPORT is unlisted
    // but no error, while a wrong root element or broken XML is both. In the first case HEADER
    // ENTITY decides and BODY ATTR is ignored.
    const struct
    {
        QByteArray Text;
        bool Listed;
        TkrRepData Kind;
        bool Error;
    } cases[] = {
        {R"(<ERD><REPORT HEADER="ENTITY" BODY="ATTR"/></ERD>)", true, rtEntity, false},
        // A model report lists its body kind.
        {R"(<ERD><REPORT HEADER="MODEL" BODY="INDEX"/></ERD>)", true, rtIndex, false},
        {R"(<ERD><REPORT HEADER="OBJECTLIST" BODY="STOREDLIST"/></ERD>)", true, rtStoredList, false},
        {R"(<ERD><REPORT HEADER="OBJECTLIST" BODY="OBJECTINFO"/></ERD>)", true, rtObjectList, false},
        // The last REPORT decides.
        {R"(<ERD><REPORT HEADER="VIEW"/><REPORT HEADER="DOMAIN"/></ERD>)", true, rtDomain, false},
        {R"(<ERD/>)", false, rtModel, false},
        {R"(<ZEV><REPORT HEADER="ENTITY"/></ZEV>)", false, rtModel, true},
        {"<ERD", false, rtModel, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        const QString path = dir.path() + u"/r.rpd"_s;
        // Every case reuses one path, so Truncate is needed to keep the tail of a longer earlier
        // text out of a shorter one.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.Text);
        // Closing flushes the buffered text, so ReportListKind reads the complete file.
        f.close();
        const TkrReportListKind k = ReportListKind(path);
        EXPECT_EQ(k.Listed, c.Listed);
        EXPECT_EQ(k.Kind, c.Kind);
        EXPECT_EQ(!k.Error.isEmpty(), c.Error);
    }
    // This name is never written to the temporary directory, so the call covers a file that cannot
    // be opened and pins the exact message.
    EXPECT_EQ(ReportListKind(dir.path() + u"/missing.rpd"_s).Error, u"指定されたファイルの形式を認識できません。"_s);
}

} // namespace
