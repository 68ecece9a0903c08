// Sub-models without their windows: the pick list, the linked-entity
// closure, new and changed pages with their figures, and extraction.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "diagram/relationline.h"
#include "salescopy.h"
#include "editorrules/submodelrules.h"
#include "model/reltestutil.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

// Keeps the order of the input, which some tests check. Objects that are neither entity nor view
// are left out.
QStringList Names(const QList<TkrModelObject *> &objects)
{
    QStringList out;
    for (TkrModelObject *o : objects) {
        if (auto *e = dynamic_cast<TkrEntityInstance *>(o))
            out << e->Name();
        else if (auto *v = dynamic_cast<TkrViewInstance *>(o))
            out << v->Name();
    }
    return out;
}

// Sorted, so the tests compare which objects a page shows and do not depend on the order of its
// figures.
QStringList PageNames(const TkrModelView &page)
{
    QStringList out = Names(SubModelObjects(page));
    out.sort();
    return out;
}

// A chain A - B - C - D (A parent of B, C parent of B and D) and E alone.
struct ChainTest : ::testing::Test
{
    // The first view created becomes the main page, so it has to exist before the boxes are placed
    // on it.
    void SetUp() override
    {
        TkrModelInstance &m = *doc.Instance();
        (new TkrModelView(&doc))->SetCaption(u"メインモデル"_s);
        for (const QString &n : {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s})
            e[n] = rt::MakeEntity(m, n, {n + u"_ID"_s});
        // Parent first, child second.
        rt::Relate(m, e[u"A"_s], e[u"B"_s], rtNonIdentifying);
        rt::Relate(m, e[u"C"_s], e[u"B"_s], rtNonIdentifying);
        rt::Relate(m, e[u"C"_s], e[u"D"_s], rtNonIdentifying);
        int x = 0;
        // The map is walked in key order, which puts A at x = 0, B at 200 and so on to E at 800.
        // The differing places let a test recognise a copied position.
        for (TkrEntityInstance *i : e) {
            auto *box = new TkrEntity(doc.MainModel(), i);
            box->SetOrgRect(TRect{x, 10, x + 100, 80});
            x += 200;
        }
    }
    // Declared before the document and therefore destroyed after it.
    rt::OptionGuard options;
    TkrModel doc;
    // Keyed by the name given at creation; the key stays valid when a test renames the entity.
    QMap<QString, TkrEntityInstance *> e;
};

TEST_F(ChainTest, ClosureFromTheMiddleReachesTheWholeChainOnly)
{
    // Reaching D from B means going up to the parent C and down again to its other child, so links
    // are followed in both directions and over several steps. E has no link and stays out.
    const QList<TkrModelObject *> all = WithLinkedEntities({e[u"B"_s]});
    QStringList names = Names(all);
    EXPECT_EQ(names.first(), u"B"_s) << "the chosen objects come first";
    names.sort();
    EXPECT_EQ(names, (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s}));
    EXPECT_EQ(Names(WithLinkedEntities({e[u"E"_s]})), QStringList{u"E"_s});
    EXPECT_EQ(Names(WithLinkedEntities({})), QStringList{});
}

TEST_F(ChainTest, NewPageFromTheMiddleWithLinkedEntitiesCopiesPlaceAndStyle)
{
    TkrEntity *srcB = static_cast<TkrEntity *>(e[u"B"_s]->FindDrawObject(doc.MainModel()));
    // Colours and size are changed first, so that a new figure with default style could not pass
    // for a copied one.
    TkrBrush brush = srcB->Brush();
    brush.Color = 0x00FF00;
    srcB->SetBrush(brush);
    TkrFont font = srcB->Font();
    font.Color = 0x0000FF;
    font.Size = 15;
    srcB->SetFont(font);
    EXPECT_EQ(NewSubModelCaption(doc), u"サブモデル1"_s);
    // A null page asks for a new one, true adds the linked entities, and the last argument is the
    // page whose figures supply place and style.
    TkrModelView *page = ApplySubModel(doc, nullptr, u"サブモデル1"_s, {e[u"B"_s]}, true, doc.MainModel());
    ASSERT_EQ(doc.ModelViewCount(), 2);
    EXPECT_EQ(page->Caption(), u"サブモデル1"_s);
    EXPECT_EQ(PageNames(*page), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s}));
    auto *b = static_cast<TkrEntity *>(e[u"B"_s]->FindDrawObject(page));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->OrgRect(), srcB->OrgRect());
    EXPECT_EQ(b->Brush().Color, 0x00FF00);
    EXPECT_EQ(b->Font().Color, 0x0000FF);
    EXPECT_EQ(b->Font().Size, 15);
    // The three relationships among them are drawn on the page.
    int lines = 0;
    // Other line objects may lie on a page, so only relations are counted.
    for (TkrLineObject *l : page->LItems())
        lines += dynamic_cast<TkrRelation *>(l) ? 1 : 0;
    EXPECT_EQ(lines, 3);
    EXPECT_TRUE(doc.Modified());
    // The next proposal skips the caption in use.
    EXPECT_EQ(NewSubModelCaption(doc), u"サブモデル2"_s);
}

TEST_F(ChainTest, WithoutLinkedEntitiesOnlyTheChosenOnesAndTheirLinks)
{
    // Of the three relationships only C to B has both ends on the page, so one line is drawn.
    TkrModelView *page = ApplySubModel(doc, nullptr, u"S"_s, {e[u"B"_s], e[u"C"_s]}, false, doc.MainModel());
    EXPECT_EQ(PageNames(*page), (QStringList{u"B"_s, u"C"_s}));
    EXPECT_EQ(page->LItems().size(), 1);
}

TEST_F(ChainTest, ChangingAPageRemovesFiguresWithTheirLinesAndKeepsOtherPages)
{
    TkrModelView *page = ApplySubModel(doc, nullptr, u"S"_s, {e[u"A"_s], e[u"B"_s], e[u"C"_s]}, false, nullptr);
    ASSERT_EQ(page->LItems().size(), 2);
    // Remembered to prove that removing B from the sub-model leaves the main page's lines in
    // place.
    const qsizetype mainLines = doc.MainModel()->LItems().size();
    // Both lines on the page, A to B and C to B, end at B and must disappear with its figure.
    ApplySubModel(doc, page, u"S2"_s, {e[u"A"_s], e[u"C"_s]}, false, page);
    EXPECT_EQ(page->Caption(), u"S2"_s);
    EXPECT_EQ(PageNames(*page), (QStringList{u"A"_s, u"C"_s}));
    EXPECT_TRUE(page->LItems().isEmpty());
    EXPECT_TRUE(e[u"B"_s]->FindDrawObject(doc.MainModel()));
    EXPECT_EQ(doc.MainModel()->LItems().size(), mainLines);
    // Added back while the page itself is active: placed as on the main page.
    ApplySubModel(doc, page, u"S2"_s, {e[u"A"_s], e[u"C"_s], e[u"D"_s]}, false, page);
    // D has no figure on the page given as source, so its place has to come from the main page.
    auto *d = static_cast<TkrRectObject *>(e[u"D"_s]->FindDrawObject(page));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->OrgRect(), static_cast<TkrRectObject *>(e[u"D"_s]->FindDrawObject(doc.MainModel()))->OrgRect());
}

TEST_F(ChainTest, MainPageKeepsEveryFigure)
{
    TkrModelView *main = doc.MainModel();
    // An empty choice would clear a sub-model; on the main page the five figures stay.
    ApplySubModel(doc, main, u"メインモデル"_s, {}, false, main);
    EXPECT_EQ(main->Entities().Count(), 5);
}

TEST_F(ChainTest, TitleChecks)
{
    TkrModelView *page = ApplySubModel(doc, nullptr, u"サブモデル2"_s, {e[u"A"_s]}, false, nullptr);
    EXPECT_EQ(CheckSubModelTitle(doc, nullptr, u"  "_s), u"モデル名を入力して下さい。"_s);
    EXPECT_EQ(CheckSubModelTitle(doc, nullptr, u"サブモデル2"_s), u"同じモデル名が既に存在しています。"_s);
    // Passing the page excludes it from the comparison, otherwise a page could not be saved under
    // its present title.
    EXPECT_EQ(CheckSubModelTitle(doc, page, u"サブモデル2"_s), u""_s) << "its own title";
    EXPECT_EQ(CheckSubModelTitle(doc, nullptr, u"メインモデル"_s), u"同じモデル名が既に存在しています。"_s);
    EXPECT_EQ(CheckSubModelTitle(doc, nullptr, u"ｻﾌﾞ"_s), u""_s);
    // "サブモデル" + page count is in use: the next number.
    EXPECT_EQ(NewSubModelCaption(doc), u"サブモデル3"_s);
}

TEST_F(ChainTest, PickListSortsACopy)
{
    TkrModelInstance &m = *doc.Instance();
    // The names z and b reveal the sort rule: the expected B, b, C, D ignores case, whereas a
    // case-sensitive sort would put b after D.
    e[u"A"_s]->SetName(u"z"_s);
    e[u"E"_s]->SetName(u"b"_s);
    QStringList before;
    for (TkrEntityInstance *i : m.Entities())
        before << i->Name();
    EXPECT_EQ(Names(SubModelPickList(m)), (QStringList{u"B"_s, u"b"_s, u"C"_s, u"D"_s, u"z"_s}));
    QStringList after;
    for (TkrEntityInstance *i : m.Entities())
        after << i->Name();
    EXPECT_EQ(after, before) << "the model's own order stays";
}

TEST_F(ChainTest, SelectedFiguresInSelectionOrder)
{
    TkrModelView *main = doc.MainModel();
    // D is selected before A, against the order in which the boxes were created, so the result can
    // only follow the selection.
    main->SetSelectItem(static_cast<TkrDrawObject *>(e[u"D"_s]->FindDrawObject(main)));
    main->Selection().Add(static_cast<TkrDrawObject *>(e[u"A"_s]->FindDrawObject(main)));
    EXPECT_EQ(Names(SelectedSubModelObjects(*main)), (QStringList{u"D"_s, u"A"_s}));
}

struct SalesExtractTest : ::testing::Test
{
    void SetUp() override
    {
        LoadSalesCopy(dir, doc);
        // Fetched after loading, so the pointer refers to the instance that now belongs to the
        // document.
        m = doc.Instance();
    }
    // Looks up by physical name and returns null when there is no match.
    TkrEntityInstance *Entity(const QString &p) const
    {
        for (TkrEntityInstance *i : m->Entities())
            if (i->PhysicalName() == p)
                return i;
        return nullptr;
    }
    // Declared before the document, so the directory outlives it.
    QTemporaryDir dir;
    TkrModel doc;
    TkrModelInstance *m = nullptr;
};

TEST_F(SalesExtractTest, ExtractionKeepsThePageAndWithTheTickOnlyItsObjects)
{
    TkrModelView *orders = ApplySubModel(doc, nullptr, u"注文"_s, {Entity(u"ORDERS"_s), Entity(u"ORDER_ITEM"_s)},
                                         false, doc.MainModel());
    ApplySubModel(doc, nullptr, u"顧客"_s, {Entity(u"CUSTOMER"_s)}, false, doc.MainModel());
    const qsizetype entities = m->Entities().Count();
    // Without the tick the objects stay, the other pages go.
    ExtractSubModel(doc, orders, false);
    // The main page and the extracted one remain; the page with CUSTOMER is gone.
    ASSERT_EQ(doc.ModelViewCount(), 2);
    EXPECT_EQ(doc.ModelView(1), orders);
    EXPECT_EQ(m->Entities().Count(), entities);
    // With it only the page's entities and their relationship remain.
    ExtractSubModel(doc, orders, true);
    QStringList left;
    for (TkrEntityInstance *i : m->Entities())
        left << i->PhysicalName();
    left.sort();
    EXPECT_EQ(left, (QStringList{u"ORDERS"_s, u"ORDER_ITEM"_s}));
    EXPECT_EQ(m->Views().Count(), 0);
    EXPECT_EQ(m->Relations().Count(), 1);
    EXPECT_EQ(doc.MainModel()->Entities().Count(), 2);
    // The main page is never extracted.
    ExtractSubModel(doc, doc.MainModel(), true);
    EXPECT_EQ(doc.ModelViewCount(), 2);
}

} // namespace
