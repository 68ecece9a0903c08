// Alignment, equal spacing, automatic arrangement and drawing order of the
// figures of a page.

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "diagram/arrange.h"
#include "diagram/clearroute.h"
#include "diagram/entitybox.h"
#include "diagram/modelview.h"
#include "figuretestutil.h"
#include "diagram/relationline.h"
#include "diagram/shapes.h"
#include "diagram/subtypebox.h"
#include "model/attribute.h"

using namespace Qt::StringLiterals;
using namespace figtest;

namespace {

class ArrangeTest : public FigureTest
{
protected:
    ObjectBox *At(int left, int top, int w = 40, int h = 30, bool select = true)
    {
        ObjectBox *b = Box(Entity(), Bounds(left, top, w, h));
        if (select)
            view->Selection().Add(b);
        return b;
    }
    int Groups() const
    {
        int n = 0;
        TkrUndoBuffer &u = view->UndoBuffer();
        for (int i = 0; i < u.Count(); ++i)
            n += u.Item(i).DrawObject ? 0 : 1;
        return n;
    }
};

struct AlignCase
{
    const char *what;
    TkrAlignKind kind;
    QList<TRect> before; // x, y, w, h of the selected boxes, selection order
    QList<QPoint> after; // their top-left corners afterwards
};

TEST_F(ArrangeTest, AlignmentsMoveBoxesToAnEdgeOrTheMiddle)
{
    const QList<AlignCase> cases = {
        {"left",
         TkrAlignKind::Left,
         {{40, 0, 30, 20}, {100, 50, 30, 20}, {70, 100, 50, 20}},
         {{40, 0}, {40, 50}, {40, 100}}},
        {"right keeps widths",
         TkrAlignKind::Right,
         {{40, 0, 30, 20}, {100, 50, 30, 20}, {70, 100, 50, 20}},
         {{100, 0}, {100, 50}, {80, 100}}},
        // Spanning 0 to 101: centre 101 + (0 - 101) / 2 = 51.
        {"horizontal centre", TkrAlignKind::HCenter, {{0, 0, 41, 20}, {60, 50, 41, 20}}, {{31, 0}, {31, 50}}},
        {"top", TkrAlignKind::Top, {{0, 30, 30, 20}, {50, 10, 30, 40}}, {{0, 10}, {50, 10}}},
        {"bottom", TkrAlignKind::Bottom, {{0, 30, 30, 20}, {50, 10, 30, 60}}, {{0, 50}, {50, 10}}},
        // Spanning 0 to 101: centre 51, halves truncated.
        {"vertical centre", TkrAlignKind::VCenter, {{0, 0, 30, 20}, {50, 80, 30, 21}}, {{0, 41}, {50, 41}}},
    };
    for (const AlignCase &c : cases) {
        view->Selection().Clear();
        QList<ObjectBox *> boxes;
        for (const TRect &r : c.before)
            boxes.append(At(r.Left, r.Top, r.Right, r.Bottom));
        view->ClearUndo();
        AlignFigures(view, c.kind);
        for (int i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(QPoint(boxes[i]->OrgLeft(), boxes[i]->OrgTop()), c.after[i]) << c.what << " box " << i;
            EXPECT_EQ(boxes[i]->OrgWidth(), c.before[i].Right) << c.what;
        }
        EXPECT_EQ(Groups(), 1) << c.what;
        for (ObjectBox *b : boxes)
            delete b;
    }
}

TEST_F(ArrangeTest, AlignmentSnapsMovedBoxesToTheGrid)
{
    ObjectBox *a = At(43, 0);
    ObjectBox *b = At(100, 50);
    view->SetGridSizeX(10);
    view->SetAjustGrid(true);
    AlignFigures(view, TkrAlignKind::Left);
    // The box at the target stays off the grid; the moved one snaps.
    EXPECT_EQ(a->OrgLeft(), 43);
    EXPECT_EQ(b->OrgLeft(), 40);
}

TEST_F(ArrangeTest, LinesInTheSelectionAreIgnored)
{
    ObjectBox *a = At(40, 0);
    ObjectBox *b = At(100, 50, 40, 30, false);
    auto *line = new TkrRelation(view,
                                 Relation(static_cast<TkrEntityInstance *>(a->ModelObject()),
                                          static_cast<TkrEntityInstance *>(b->ModelObject())),
                                 a, b);
    view->Selection().Add(line);
    AlignFigures(view, TkrAlignKind::Right);
    EXPECT_EQ(a->OrgLeft(), 40);
    view->Selection().Add(b);
    SpaceFiguresEvenly(view, true); // two boxes and a line: nothing moves
    EXPECT_EQ(b->OrgLeft(), 100);
}

TEST_F(ArrangeTest, EqualSpacingPutsInnerCentresOnSteps)
{
    struct Case
    {
        const char *what;
        bool horizontal;
        QList<int> centres; // in selection order
        QList<int> expected;
    };
    const QList<Case> cases = {
        {"0 10 100", true, {0, 100, 10}, {0, 100, 50}},
        {"0 0 5: step 2", true, {0, 5, 0}, {0, 5, 2}},
        {"vertical, four boxes", false, {300, 0, 20, 250}, {300, 0, 100, 200}},
    };
    for (const Case &c : cases) {
        view->Selection().Clear();
        QList<ObjectBox *> boxes;
        for (int centre : c.centres)
            boxes.append(c.horizontal ? At(centre + 100 - 20, 500) : At(500, centre + 100 - 15));
        SpaceFiguresEvenly(view, c.horizontal);
        for (int i = 0; i < boxes.size(); ++i) {
            const TRect &r = boxes[i]->OrgRect();
            const int centre = c.horizontal ? (r.Left + r.Right) / 2 : (r.Top + r.Bottom) / 2;
            EXPECT_EQ(centre - 100, c.expected[i]) << c.what << " box " << i;
        }
        for (ObjectBox *b : boxes)
            delete b;
    }
}

// The drawing order after a command, as letters of RItems.
QString Order(const TkrModelView *view, const QHash<const TkrDrawObject *, QChar> &names)
{
    QString s;
    for (const TkrRectObject *b : view->RItems())
        s += names.value(b);
    return s;
}

TEST_F(ArrangeTest, DrawingOrderMoves)
{
    struct Case
    {
        const char *what;
        TkrZOrderKind kind;
        QString selected;
        QString expected;
    };
    // a, b, c overlap in a chain; d stands apart; e overlaps a.
    const QList<Case> cases = {
        {"front all", TkrZOrderKind::FrontAll, u"ac"_s, u"bdeac"_s},
        {"back all", TkrZOrderKind::BackAll, u"ce"_s, u"ceabd"_s},
        {"one step forward passes the nearest overlapping", TkrZOrderKind::Front, u"a"_s, u"bacde"_s},
        {"forward past nothing goes to the end", TkrZOrderKind::Front, u"d"_s, u"abced"_s},
        {"selected figures are no obstacles", TkrZOrderKind::Front, u"ab"_s, u"cbdea"_s},
        {"one step back", TkrZOrderKind::Back, u"e"_s, u"aebcd"_s},
        {"back past nothing goes to the start", TkrZOrderKind::Back, u"d"_s, u"dabce"_s},
        {"back over the nearest overlapping", TkrZOrderKind::Back, u"c"_s, u"acbde"_s},
    };
    for (const Case &c : cases) {
        view->Selection().Clear();
        QHash<QChar, ObjectBox *> boxes;
        QHash<const TkrDrawObject *, QChar> names;
        auto add = [&](QChar n, const TRect &r) {
            boxes.insert(n, At(r.Left, r.Top, r.Right, r.Bottom, false));
            names.insert(boxes.value(n), n);
        };
        add(u'a', {0, 0, 50, 50});
        add(u'b', {40, 0, 50, 50});
        add(u'c', {80, 0, 50, 50});
        add(u'd', {500, 500, 50, 50});
        add(u'e', {0, 40, 50, 50});
        for (QChar n : c.selected)
            view->Selection().Add(boxes.value(n));
        diagram->SetModified(false);
        MoveDrawingOrder(view, c.kind);
        EXPECT_EQ(Order(view, names), c.expected) << c.what;
        EXPECT_TRUE(diagram->Modified()) << c.what;
        view->Selection().Clear();
        for (ObjectBox *b : std::as_const(boxes))
            delete b;
    }
}

TEST_F(ArrangeTest, FreeShapesStayBehindModelFigures)
{
    auto *s1 = new TkrShape(view, 1);
    auto *s2 = new TkrShape(view, 2);
    s1->SetOrgRect({0, 0, 50, 50});
    s2->SetOrgRect({10, 10, 60, 60});
    ObjectBox *a = At(0, 0, 50, 50, false);
    view->Selection().Add(s1);
    MoveDrawingOrder(view, TkrZOrderKind::FrontAll);
    EXPECT_EQ(view->Shapes(), (QList<TkrDrawObject *>{s2, s1}));
    EXPECT_EQ(view->RItems().last(), a);
}

TEST_F(ArrangeTest, ArrangementRefusesWhileSnappingToTheGrid)
{
    ObjectBox *a = At(300, 300);
    view->SetAjustGrid(true);
    EXPECT_FALSE(ArrangeAllBoxes(view));
    EXPECT_EQ(a->OrgLeft(), 300);
}

// Entities with their boxes at random places and random sizes, plus fixed
// boxes that are no entities (they stand for subtype junctions).
class ArrangeFixture : public FigureTest
{
protected:
    // sizes > 0: boxes of that many sizes only, as a generated model has them.
    // spread: how far out the fixed boxes may stand.
    void Build(quint32 seed, int entities, int fixed, int sizes = 0, int spread = 1500)
    {
        QRandomGenerator rnd(seed);
        for (int i = 0; i < entities; ++i) {
            auto *e = new TkrEntityInstance(Root(), Root()->MaxID());
            e->SetName(sizes > 0 ? u"E"_s : u"E%1"_s.arg(i));
            const int attrs = int(sizes > 0 ? rnd.bounded(sizes) : rnd.bounded(12));
            for (int k = 0; k < attrs; ++k) {
                auto *a = new TkrAttribute(e, Root()->MaxID());
                a->SetName(u"属性%1_%2"_s.arg(k % 10).arg(QString(sizes > 0 ? 4 : int(rnd.bounded(20)), u'x')));
            }
            auto *box = new TkrEntity(view, e);
            box->SetOrgRect(
                Bounds(int(rnd.bounded(3000)), int(rnd.bounded(3000)), box->OrgWidth(), box->OrgHeight()));
        }
        for (int i = 0; i < fixed; ++i)
            Box(new TkrEntityInstance(Root(), Root()->MaxID()),
                Bounds(int(rnd.bounded(spread)), int(rnd.bounded(spread)), 24, 24));
    }
    // An empty model and page again.
    void Fresh()
    {
        diagram.reset();
        model = std::make_unique<TkrModelInstance>();
        diagram = std::make_unique<TkrDiagram>(model.get());
        view = new TkrModelView(diagram.get());
    }
    TkrModelInstance *Root() { return model ? model.get() : &root; }
    std::unique_ptr<TkrModelInstance> model;

    QList<TRect> Rects() const
    {
        QList<TRect> out;
        for (const TkrRectObject *b : view->RItems())
            out.append(b->OrgRect());
        return out;
    }
    // The arrangement done literally: one free-position search per box.
    void ArrangeLiterally()
    {
        QList<TkrRectObject *> boxes;
        for (TkrEntity *e : view->Entities())
            boxes.append(e);
        int L = 0, T = 0, R = 0, B = 0;
        for (TkrRectObject *b : boxes) {
            b->CalcSize();
            L = std::min(L, b->Left());
            T = std::min(T, b->Top());
            R = std::max(R, b->Right());
            B = std::max(B, b->Bottom());
        }
        for (TkrRectObject *b : boxes) {
            b->SetTop(L - R - 100);
            b->SetHeight(T - B - 100);
        }
        for (TkrRectObject *b : boxes) {
            b->CalcSize();
            int x = 0, y = 0;
            view->GetFreePos(b, x, y);
            b->SetLeft(x);
            b->SetTop(y);
        }
    }
};

TEST_F(ArrangeFixture, ArrangementKeepsJunctionsAndLinksClearOfBoxes)
{
    // Boxes in a column, a subtype drawn between its parent and first child
    // and links between boxes that the rows put far apart.
    QList<TkrEntity *> boxes;
    for (int i = 0; i < 16; ++i) {
        auto *e = new TkrEntityInstance(&root, root.MaxID());
        e->SetName(u"エンティティ%1"_s.arg(i));
        for (int k = 0; k < i % 4; ++k)
            (new TkrAttribute(e, root.MaxID()))->SetName(u"属性%1"_s.arg(k));
        auto *box = new TkrEntity(view, e);
        box->SetOrgRect(Bounds(40, 40 + 200 * i, box->OrgWidth(), box->OrgHeight()));
        boxes.append(box);
    }
    for (const auto &[p, c] : {std::pair{0, 11}, std::pair{2, 14}, std::pair{9, 3}, std::pair{15, 1}})
        new TkrRelation(view, nullptr, boxes[p], boxes[c]);
    auto *junction = new TkrSubType(view, nullptr);
    junction->SetOrgRect(Bounds(40, 1500, 24, 24));
    junction->SetParentEntity(boxes[4]);
    junction->AddChildEntity(boxes[8]);
    junction->AddChildEntity(boxes[12]);
    ASSERT_TRUE(ArrangeAllBoxes(view));
    const QStringList faults = krtest::LinksAndJunctionsInTheWay(view);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    // The junction stands between its parent and its children again.
    const TRect &parent = boxes[4]->OrgRect();
    EXPECT_LT(std::abs(junction->OrgCenterX() - (parent.Left + parent.Right) / 2) +
                  std::abs(junction->OrgCenterY() - (parent.Top + parent.Bottom) / 2),
              800);
    // One undo step puts everything back.
    view->Undo();
    EXPECT_EQ(junction->OrgLeft(), 40);
    EXPECT_EQ(junction->OrgTop(), 1500);
}

TEST_F(ArrangeFixture, ArrangementPlacesExactlyAsTheFreePositionSearch)
{
    struct Case
    {
        quint32 seed;
        int entities, fixed, sizes = 0, spread = 1500;
    };
    // Few sizes: searches for one size follow each other, as rows fill.
    for (const Case &c : {Case{1, 5, 0}, Case{2, 40, 3}, Case{3, 120, 10}, Case{4, 160, 20}, Case{5, 260, 6, 3},
                          Case{6, 200, 0, 1},
                          // Fixed boxes far beyond where the search's cells begin, and all over.
                          Case{7, 80, 400, 0, 40000}, Case{8, 60, 30, 2, 200000}}) {
        Build(c.seed, c.entities, c.fixed, c.sizes, c.spread);
        ArrangeLiterally();
        const QList<TRect> expected = Rects();
        Fresh();
        Build(c.seed, c.entities, c.fixed, c.sizes, c.spread);
        view->ClearUndo();
        diagram->SetModified(true);
        ASSERT_TRUE(ArrangeAllBoxes(view));
        const QList<TRect> got = Rects();
        ASSERT_EQ(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << "seed " << c.seed << " box " << i;
        // One undo step puts every box back.
        EXPECT_TRUE(view->CanUndo());
        view->Undo();
        EXPECT_FALSE(view->CanUndo());
        Fresh();
    }
}

} // namespace

// Two rows of boxes as an import places a shop of seven tables: the links
// from the upper row to the lower one all take the channel between the rows,
// two of them end on one side of one box. Each gets a lane of its own, also
// where the rows leave little room, and none runs through a box.
TEST_F(ArrangeTest, LinksSharingAChannelRunInLanesOfTheirOwn)
{
    struct Case
    {
        const char *what;
        int lower; // how far the lower row stands below the upper one's top
    };
    for (const Case &c : {Case{"rows 16 apart", 160}, Case{"rows 56 apart", 200}}) {
        SCOPED_TRACE(c.what);
        diagram = std::make_unique<TkrDiagram>(&root);
        view = new TkrModelView(diagram.get());
        const TRect rects[] = {{0, 0, 111, 104},
                               {143, 0, 254, 144},
                               {286, 0, 397, 104},
                               {429, 0, 544, 124},
                               {286, c.lower, 397, c.lower + 104},
                               {429, c.lower, 548, c.lower + 104},
                               {16, c.lower + 32, 127, c.lower + 156}};
        QList<ObjectBox *> boxes;
        for (const TRect &r : rects)
            boxes.append(Box(Entity(), r));
        // member_rank-customer, category-product, customer-orders,
        // orders-order_item, product-order_item.
        for (const auto &[p, ch] :
             {std::pair{0, 1}, std::pair{2, 3}, std::pair{1, 5}, std::pair{5, 6}, std::pair{3, 6}})
            new TkrRelation(view, nullptr, boxes[p], boxes[ch]);
        ClearLinksAndJunctions(view, {}, view->LItems());
        const QStringList along = krtest::LinksAlongOneAnother(view, 4);
        EXPECT_TRUE(along.isEmpty()) << along.join(u'\n').toStdString();
        const QStringList inTheWay = krtest::LinksAndJunctionsInTheWay(view);
        EXPECT_TRUE(inTheWay.isEmpty()) << inTheWay.join(u'\n').toStdString();
    }
}

// Sixteen boxes in four rows, linked to their neighbours and across the
// page. Each box in turn is moved into the crossing of the gaps next to it
// and back: after every move no link runs through a box it does not join,
// and undo puts the box back.
TEST_F(ArrangeTest, AMovedBoxsLinksGoAroundTheBoxes)
{
    QList<ObjectBox *> boxes;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            boxes.append(Box(Entity(), Bounds(col * 300, row * 250, 120, 80)));
    QList<std::pair<int, int>> links;
    for (int i = 0; i < 16; ++i) {
        if (i % 4 < 3)
            links.append({i, i + 1});
        if (i < 12)
            links.append({i, i + 4});
    }
    links << std::pair{3, 12} << std::pair{1, 14} << std::pair{4, 7} << std::pair{2, 10};
    for (const auto &[p, ch] : links)
        new TkrRelation(view, nullptr, boxes[p], boxes[ch]);
    ClearLinksAndJunctions(view, {}, view->LItems());
    const QStringList before = krtest::LinksAndJunctionsInTheWay(view);
    ASSERT_TRUE(before.isEmpty()) << before.join(u'\n').toStdString();
    for (int i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        view->Selection().Clear();
        view->Selection().Add(boxes[i]);
        view->ClearUndo();
        view->MoveSelection(150, 125);
        const QStringList moved = krtest::LinksAndJunctionsInTheWay(view);
        EXPECT_TRUE(moved.isEmpty()) << moved.join(u'\n').toStdString();
        view->Undo();
        EXPECT_EQ(boxes[i]->OrgLeft(), (i % 4) * 300);
        view->MoveSelection(150, 125);
        view->MoveSelection(-150, -125);
        const QStringList back = krtest::LinksAndJunctionsInTheWay(view);
        EXPECT_TRUE(back.isEmpty()) << back.join(u'\n').toStdString();
    }
}
