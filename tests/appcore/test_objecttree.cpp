// The object tree: folders and their order, texts by model type, sort keys,
// detail folders, pages, the search filter and its history file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QFile>
#include <QTemporaryDir>

#include "appcore/findhistory.h"
#include "appcore/objecttree.h"
#include "appcore/treedrop.h"
#include "appcore/reportmenu.h"
#include <QMimeData>
#include "common/kroption.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "model/dbmapping.h"
#include "model/domain.h"
#include "model/index.h"
#include "model/relationship.h"
#include "model/reltestutil.h"
#include "model/source.h"
#include "model/trigger.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

// Fixture shared by the tree tests: a fresh document with one page and a tree attached to it.
// Members are destroyed in reverse order of declaration, so the tree goes before the document it
// is attached to, and guard, declared first, goes last. Keep that order when adding members.
class ObjectTreeTest : public ::testing::Test
{
protected:
    // Pins the global options the tree reads, so a test starts from known values whatever ran
    // before. The tree is attached but not built here: a test first sets its objects, options and
    // branches, then calls SetTreeAll.
    void SetUp() override
    {
        gOption.ShowAttr = false;
        gOption.ExpSortType = esLogical;
        main = new TkrModelView(&doc);
        main->SetCaption(u"メインモデル"_s);
        tree.SetDocument(&doc);
    }

    TkrModelInstance &Root() { return *doc.Instance(); }

    // Sets the physical name apart from the logical one, so a test can tell which of the two a
    // node shows or is sorted by. The attribute names keep their list order in the entity.
    TkrEntityInstance *Entity(const QString &name, const QString &pname, const QStringList &attrs = {})
    {
        TkrEntityInstance *e = rt::MakeEntity(Root(), name, {}, attrs);
        e->SetPhysicalName(pname);
        return e;
    }

    // The texts of a node's children.
    static QStringList Texts(const TkrObjectNode *node)
    {
        QStringList out;
        // A null node, such as a folder that is not in the tree, gives an empty list, so a
        // comparison with expected texts fails instead of crashing.
        if (node)
            for (auto &c : node->Children)
                out << c->Text;
        return out;
    }

    // Declared first, so it outlives both the tree and the document during teardown.
    rt::OptionGuard guard;
    TkrModel doc;
    TkrModelView *main = nullptr;
    TkrObjectTree tree;
};

TEST_F(ObjectTreeTest, NewModelShowsTheFoldersInOrder)
{
    tree.SetTreeAll();
    EXPECT_EQ(Texts(tree.Root()), (QStringList{u"ディクショナリ"_s, u"エンティティ"_s, u"ビュー"_s,
                                               u"プロシージャ"_s, u"ファンクション"_s}));
    TkrObjectNode *dict = tree.Folder(tkDictionary);
    EXPECT_EQ(Texts(dict), (QStringList{u"ドメイン"_s, u"デフォルト"_s, u"制約"_s, u"コード定義"_s}));
    EXPECT_TRUE(dict->Expanded);
    EXPECT_FALSE(tree.Folder(tkEntities)->Expanded);
    EXPECT_EQ(dict->ImageIndex, 78);
    EXPECT_EQ(tree.Folder(tkSourceFncs)->ImageIndex, 103);
    EXPECT_EQ(tree.rowCount(), 5);

    // The data-model branch comes last, with the main page first.
    auto *second = new TkrModelView(&doc);
    // "A" (U+0041) sorts before the main page's caption, which starts with U+30E1. The expected
    // order therefore shows that the main page is put first rather than sorted in by name.
    second->SetCaption(u"A"_s);
    tree.Branches().AllModel = true;
    // Only the page branch is built here; the folders from SetTreeAll above stay, and the new
    // folder has to land behind them.
    tree.SetTreeModels();
    EXPECT_EQ(tree.Root()->Children.back()->Text, u"データモデル"_s);
    EXPECT_EQ(Texts(tree.Folder(tkModels)), (QStringList{u"メインモデル"_s, u"A"_s}));
}

TEST_F(ObjectTreeTest, DBMappingFolderOnlyForMultiDatabaseSQLServer)
{
    struct Case
    {
        TkrDatabaseType type;
        bool multi;
        bool shown;
    } cases[] = {{dtSQLServer, true, true}, {dtSQLServer, false, false}, {dtOracle, true, false}};
    // One tree serves all three cases. The first build has the folder, so the second case also
    // checks that a rebuild takes it away again.
    for (const Case &c : cases) {
        Root().DBOption.DBType = c.type;
        Root().DBOption.DBMulti = c.multi;
        tree.SetTreeAll();
        EXPECT_EQ(tree.Folder(tkDBMappings) != nullptr, c.shown) << int(c.type) << c.multi;
    }
}

TEST_F(ObjectTreeTest, HiddenBranchComesBackInItsPlace)
{
    tree.SetTreeAll();
    // Pointers to the flags run the same steps for a folder in the middle (entities) and for the
    // first one (dictionary). Both branch functions are called each time, so the one whose flag
    // did not change must neither add a second folder nor lose its own: five folders less the
    // hidden one gives 4.
    for (bool *button : {&tree.Branches().Entity, &tree.Branches().Dictionary}) {
        *button = false;
        tree.SetTreeEntities();
        tree.SetTreeDictionary();
        EXPECT_EQ(tree.Root()->Count(), 4);
        *button = true;
        tree.SetTreeEntities();
        tree.SetTreeDictionary();
        EXPECT_EQ(Texts(tree.Root()), (QStringList{u"ディクショナリ"_s, u"エンティティ"_s, u"ビュー"_s,
                                                   u"プロシージャ"_s, u"ファンクション"_s}));
    }
    // Views back before the procedures even while the entities are hidden.
    tree.Branches().Entity = false;
    tree.Branches().View = false;
    tree.SetTreeAll();
    tree.Branches().View = true;
    // With entities and views hidden, the root holds dictionary, procedures and functions. The
    // views folder must go in at position 1, although the entities folder it normally follows is
    // not there to mark the place.
    tree.SetTreeViews();
    EXPECT_EQ(Texts(tree.Root()),
              (QStringList{u"ディクショナリ"_s, u"ビュー"_s, u"プロシージャ"_s, u"ファンクション"_s}));
}

TEST_F(ObjectTreeTest, EntitySortKeysFollowTheOption)
{
    // Logical names run against physical names, so each key gives another order.
    Entity(u"b"_s, u"Z1"_s);
    Entity(u"C"_s, u"x2"_s);
    Entity(u"a"_s, u"Y3"_s);
    struct Case
    {
        // The sort option picks the key and the model type picks the text, independently. With
        // esLogical and mtPhysical the rows are ordered a, b, C but show the physical names Y3,
        // Z1, x2. esAuto takes the key that matches the shown text. Lower-case x2 comes before Y3
        // because case is ignored.
        TkrExpSortType sort;
        TkrModelType type;
        QStringList texts;
    } cases[] = {
        {esLogical, mtLogical, {u"a"_s, u"b"_s, u"C"_s}},
        {esPhysical, mtLogical, {u"C"_s, u"a"_s, u"b"_s}},
        {esAuto, mtLogical, {u"a"_s, u"b"_s, u"C"_s}},
        {esLogical, mtPhysical, {u"Y3"_s, u"Z1"_s, u"x2"_s}},
        {esPhysical, mtPhysical, {u"x2"_s, u"Y3"_s, u"Z1"_s}},
        {esAuto, mtPhysical, {u"x2"_s, u"Y3"_s, u"Z1"_s}},
    };
    for (const Case &c : cases) {
        gOption.ExpSortType = c.sort;
        main->SetModelType(c.type);
        tree.SetTreeAll();
        EXPECT_EQ(Texts(tree.Folder(tkEntities)), c.texts) << int(c.sort) << int(c.type);
    }
}

TEST_F(ObjectTreeTest, CompareTextFoldsAsciiOnly)
{
    struct Case
    {
        // Folding goes to upper case: '_' (0x5F) lies after 'A' (0x41) but before 'a' (0x61), so
        // the result 1 for "_" against "a" rules out folding to lower case. Full-width letters are
        // not folded, so U+FF41 stays greater than U+FF21, and kanji compare by code unit.
        QString a, b;
        int sign;
    } cases[] = {
        {u"abc"_s, u"ABC"_s, 0}, {u"a"_s, u"B"_s, -1},    {u"_"_s, u"a"_s, 1}, // '_' sorts after letters
        {u"ａ"_s, u"Ａ"_s, 1},   {u"ab"_s, u"abc"_s, -1}, {u"顧客"_s, u"注文"_s, 1},
    };
    for (const Case &c : cases) {
        const int r = CompareTextAZ(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because the test relies on the sign of CompareTextAZ
        // and not on its size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.toStdString() << " " << c.b.toStdString();
    }
}

TEST_F(ObjectTreeTest, ModelTypeChangeRenamesAndResorts)
{
    gOption.ExpSortType = esAuto;
    Entity(u"顧客"_s, u"CUSTOMER"_s);
    Entity(u"注文"_s, u"ORDERS"_s);
    // Puts the first entity on the main page as well, so the test sees the rename reach a figure
    // node under a page and not just the entities folder.
    new TkrEntity(main, Root().Entities()[0]);
    tree.Branches().AllModel = true;
    tree.SetTreeAll();
    // By UTF-16 code unit 注 (U+6CE8) comes before 顧 (U+9867).
    EXPECT_EQ(Texts(tree.Folder(tkEntities)), (QStringList{u"注文"_s, u"顧客"_s}));
    main->SetModelType(mtPhysical);
    // No SetTreeAll follows the type change: this call alone has to reread the texts and sort
    // again. The order really flips, since CUSTOMER sorts before ORDERS while their logical names
    // sort the other way round.
    tree.ModelChangedModelType();
    EXPECT_EQ(Texts(tree.Folder(tkEntities)), (QStringList{u"CUSTOMER"_s, u"ORDERS"_s}));
    EXPECT_EQ(Texts(tree.FindTreeModel(main)), (QStringList{u"CUSTOMER"_s}));
}

TEST_F(ObjectTreeTest, DetailFoldersWithShowAttr)
{
    TkrEntityInstance *e = Entity(u"E"_s, u"E"_s, {u"B1"_s, u"A2"_s});
    auto *pk = new TkrIndex(e, Root().MaxID());
    pk->SetName(u"PK_E"_s);
    // The index takes the second attribute, A2, so its column list differs from the entity's and a
    // mix-up of the two would show.
    pk->Columns().Add(e->Attributes()[1]);
    auto *empty = new TkrIndex(e, Root().MaxID());
    empty->SetName(u"AA_EMPTY"_s);

    tree.SetTreeAll();
    TkrObjectNode *node = tree.Folder(tkEntities)->Child(0);
    EXPECT_EQ(node->Count(), 0) << "no detail folders without ShowAttr";
    // While ShowAttr is off, adding an index must not create a detail folder under the entity; the
    // count below stays 0.
    tree.AddTreeIndex(pk, true);
    EXPECT_EQ(node->Count(), 0);

    gOption.ShowAttr = true;
    tree.SetTreeAll();
    // Fetched again because the rebuild may have replaced the node found before it.
    node = tree.Folder(tkEntities)->Child(0);
    EXPECT_EQ(Texts(node), (QStringList{u"属性"_s, u"インデックス"_s}));
    EXPECT_EQ(Texts(node->Child(0)), (QStringList{u"B1"_s, u"A2"_s})) << "attributes keep list order";
    EXPECT_EQ(node->Child(0)->ImageIndex, 73);
    EXPECT_EQ(Texts(node->Child(1)), (QStringList{u"PK_E"_s})) << "an index without columns has no node";
    EXPECT_EQ(Texts(node->Child(1)->Child(0)), (QStringList{u"A2"_s}));

    // A column added later: the editor calls AddTreeIndex, which replaces the node.
    empty->Columns().Add(e->Attributes()[0]);
    // The index had no node until now because it had no columns. Its new node goes in by name, so
    // AA_EMPTY lands ahead of PK_E although it was created later.
    tree.AddTreeIndex(empty, false);
    EXPECT_EQ(Texts(node->Child(1)), (QStringList{u"AA_EMPTY"_s, u"PK_E"_s}));
    // No node is passed here; the index object alone is enough to find what has to go.
    tree.DelTreeIndex(nullptr, pk);
    EXPECT_EQ(Texts(node->Child(1)), (QStringList{u"AA_EMPTY"_s}));
}

// Indexes sort by name, equal names keeping the model's order, and the
// attributes keep theirs, whether an entity has a few or many of them; a
// second build over the first gives the same tree.
TEST_F(ObjectTreeTest, DetailFoldersOfFewAndManyChildren)
{
    gOption.ShowAttr = true;
    for (int count : {1, 3, 8, 9, 70}) {
        SCOPED_TRACE(count);
        QStringList attrs;
        // Names count down, for three attributes C003, C002, C001. If the tree sorted attributes
        // by name, the order would turn round and the comparison with attrs would fail.
        for (int i = 0; i < count; ++i)
            attrs << u"C%1"_s.arg(count - i, 3, 10, QChar(u'0'));
        TkrEntityInstance *e = Entity(u"E%1"_s.arg(count), u"E%1"_s.arg(count), attrs);
        QStringList sorted;
        for (int i = 0; i < count; ++i) {
            auto *x = new TkrIndex(e, Root().MaxID());
            // Names from Z down, every third one the same as the one before.
            const QString name = u"IX_%1"_s.arg(QChar(u'Z' - (i - (i % 3 == 2)) % 26));
            // For i = 0 to 5 the letters are Z, Y, Y, W, V, V: each i with remainder 2 takes the
            // letter of i - 1. From i = 26 on the remainder wraps, so i = 27 gives Y again and
            // equal names also come from indexes far apart in the model.
            x->SetName(name);
            // The physical name carries i and is therefore unique, so the duplicates are confined
            // to the logical names that the nodes show and sort by.
            x->SetPhysicalName(name + u"_%1"_s.arg(i));
            // Index i gets column i, whose text falls as i grows. That makes the column text a
            // marker of model order among indexes with equal names: the earlier index shows the
            // greater column text.
            x->Columns().Add(e->Attributes()[i]);
            sorted << name;
        }
        std::stable_sort(sorted.begin(), sorted.end());
        for (int round = 0; round < 2; ++round) {
            tree.SetTreeAll();
            // Looked up by object, since entities from earlier rounds stay in the model and
            // positions in the folder shift. value(0) gives null on an empty list, which the
            // assertion catches before the node is used.
            const TkrObjectNode *node = tree.NodesOf(e).value(0);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(Texts(node->Child(0)), attrs);
            const TkrObjectNode *indexes = node->Child(1);
            EXPECT_EQ(Texts(indexes), sorted);
            for (qsizetype i = 0; i < indexes->Count(); ++i) {
                // Row and Parent are stored in the node, so they must be kept in step with the
                // sorted order; an old Row would disagree with the node's real position.
                EXPECT_EQ(indexes->Child(i)->Row, i);
                EXPECT_EQ(indexes->Child(i)->Parent, indexes);
                // Equal names stay in the model's order: their columns tell.
                if (i > 0 && indexes->Child(i)->Text == indexes->Child(i - 1)->Text)
                    EXPECT_GT(Texts(indexes->Child(i - 1)).value(0), Texts(indexes->Child(i)).value(0))
                        << "reversed";
            }
        }
    }
}

TEST_F(ObjectTreeTest, DomainGroupsBeforeUngroupedDomains)
{
    auto *g = new TkrDomainGroup(&Root(), Root().MaxID());
    g->SetName(u"Z群"_s);
    auto domain = [&](const QString &name, TkrDomainGroup *group) {
        auto *d = new TkrDomain(&Root(), Root().MaxID());
        d->SetName(name);
        d->SetColumnName(name + u"_C"_s);
        // Domains made without a group are the ones that appear directly under the domains folder.
        if (group)
            d->SetDomainGroup(group);
        return d;
    };
    // Created in the order b, y, a, x. The ungrouped ones come out sorted as a, b, while the
    // grouped ones keep y, x, so the two rules give visibly different results.
    domain(u"b"_s, nullptr);
    domain(u"y"_s, g);
    domain(u"a"_s, nullptr);
    domain(u"x"_s, g);
    tree.SetTreeAll();
    TkrObjectNode *folder = tree.Folder(tkDomains);
    EXPECT_EQ(Texts(folder), (QStringList{u"Z群"_s, u"a"_s, u"b"_s}));
    EXPECT_EQ(Texts(folder->Child(0)), (QStringList{u"y"_s, u"x"_s})) << "model order inside a group";
    main->SetModelType(mtPhysical);
    tree.SetTreeAll();
    // In a physical model a domain shows its column name, while the group keeps its name and its
    // place in front.
    EXPECT_EQ(Texts(tree.Folder(tkDomains)), (QStringList{u"Z群"_s, u"a_C"_s, u"b_C"_s}));
}

TEST_F(ObjectTreeTest, FunctionTextByTargetType)
{
    auto *f = new TkrSource(&Root(), Root().MaxID());
    f->SetName(u"f"_s);
    f->SetSType(stFunc);
    f->SetSchema(u"public"_s);
    f->SetArgType(u"integer"_s);
    f->SetFncType(u"text"_s);
    auto *p = new TkrSource(&Root(), Root().MaxID());
    // No source type is set on this one, and it is expected in the procedures folder, so functions
    // and procedures are told apart in the same build.
    p->SetName(u"p"_s);
    struct Case
    {
        TkrDatabaseType type;
        QString text;
    } cases[] = {{dtPostgreSQL, u"public.f(integer) RETURNS text"_s}, {dtOracle, u"f"_s}, {dtMySQL, u"f"_s}};
    for (const Case &c : cases) {
        Root().DBOption.DBType = c.type;
        tree.SetTreeAll();
        // Of the three database types tried, PostgreSQL alone gives the full signature; the other
        // two show the bare name although schema, argument and return type are still set on the
        // object.
        EXPECT_EQ(Texts(tree.Folder(tkSourceFncs)), QStringList{c.text});
        EXPECT_EQ(Texts(tree.Folder(tkSourcePrcs)), QStringList{u"p"_s});
    }
    // With no schema the leading "public." goes, and with no return type the RETURNS part goes
    // too; the argument list in parentheses remains.
    f->SetSchema(QString());
    f->SetFncType(QString());
    Root().DBOption.DBType = dtPostgreSQL;
    tree.SetTreeAll();
    EXPECT_EQ(Texts(tree.Folder(tkSourceFncs)), QStringList{u"f(integer)"_s});
}

TEST_F(ObjectTreeTest, FilterKeepsMatchesAndTheirAncestors)
{
    gOption.ShowAttr = true;
    TkrEntityInstance *cust = Entity(u"CUSTOMER"_s, u"CUSTOMER"_s, {u"CUST_ID"_s, u"NAME"_s});
    auto *ix = new TkrIndex(cust, Root().MaxID());
    ix->SetName(u"IX_NAME"_s);
    ix->Columns().Add(cust->Attributes()[1]);
    Entity(u"ORDERS"_s, u"ORDERS"_s, {u"ORDER_ID"_s, u"CUST_ID"_s});
    Entity(u"ITEM"_s, u"ITEM"_s, {u"ITEM_ID"_s});

    // Typed in lower case: still matches the upper-case names.
    tree.SetFilterText(u"cust"_s);
    tree.SetTreeAll();
    TkrObjectNode *entities = tree.Folder(tkEntities);
    // CUSTOMER matches by its own name, ORDERS stays just because its column CUST_ID matches, and
    // ITEM has no match at any level. A match on the entity does not keep its children: NAME and
    // the index IX_NAME are still dropped.
    ASSERT_EQ(Texts(entities), (QStringList{u"CUSTOMER"_s, u"ORDERS"_s}));
    EXPECT_EQ(Texts(entities->Child(0)), QStringList{u"属性"_s}) << "the index folder went";
    EXPECT_EQ(Texts(entities->Child(0)->Child(0)), QStringList{u"CUST_ID"_s});
    EXPECT_EQ(Texts(entities->Child(1)->Child(0)), QStringList{u"CUST_ID"_s});
    // Empty folders stay, everything is expanded.
    EXPECT_EQ(tree.Root()->Count(), 5);
    // A window folder survives with no children, unlike the detail folders under an entity, which
    // go when nothing inside them matches.
    EXPECT_EQ(tree.Folder(tkViews)->Count(), 0);
    for (TkrObjectNode *n : tree.FlatNodes())
        EXPECT_TRUE(n->Expanded) << n->Text.toStdString();
    // The index follows the nodes that went.
    EXPECT_TRUE(tree.NodesOf(Root().Entities()[2]).isEmpty());

    // A filter made up of blanks counts as no filter, so all three entities return.
    tree.SetFilterText(u"  "_s);
    tree.SetTreeAll();
    EXPECT_EQ(tree.Folder(tkEntities)->Count(), 3);
}

// A filtered build leaves out the column nodes it would drop: the tree, its
// index and what stays open must be those of a full build pruned.
TEST_F(ObjectTreeTest, AFilteredBuildEqualsTheFullTreePruned)
{
    gOption.ShowAttr = true;
    TkrEntityInstance *cust = Entity(u"CUSTOMER"_s, u"CUSTOMER"_s, {u"CUST_ID"_s, u"NAME"_s, u"MEMO"_s});
    TkrEntityInstance *order = Entity(u"ORDERS"_s, u"ORDERS"_s, {u"ORDER_ID"_s, u"CUST_ID"_s, u"NOTE"_s});
    TkrEntityInstance *memo = Entity(u"MEMO_LOG"_s, u"MEMO_LOG"_s, {u"ID"_s});
    for (TkrEntityInstance *e : {cust, order, memo}) {
        auto *ix = new TkrIndex(e, Root().MaxID());
        ix->SetName(u"IX_"_s + e->Name());
        // The last column of each entity goes into its index, which covers three situations:
        // IX_CUSTOMER holds the matching MEMO, IX_ORDERS holds NOTE and matches nowhere, and
        // IX_MEMO_LOG matches by its own text while its column ID does not.
        ix->Columns().Add(e->Attributes()[e->Attributes().Count() - 1]);
        new TkrEntity(main, e);
    }
    auto *page = new TkrModelView(&doc);
    page->SetCaption(u"営業"_s);
    new TkrEntity(page, order);
    tree.Branches().AllModel = true;

    // The full tree, and what the filter keeps of it: a node stays when its
    // text matches or one of its children stays; window folders always stay.
    struct Shape
    {
        // A copy of a node by value, children included, so the full tree can still be compared
        // after the rebuild has replaced its nodes. The data pointer is compared as an address and
        // not followed.
        QString text;
        int kind;
        const void *data;
        QList<Shape> kids;
        bool operator==(const Shape &) const = default;
    };
    std::function<Shape(const TkrObjectNode *)> shape = [&](const TkrObjectNode *n) {
        Shape out{n->Text, int(n->Kind), n->Data, {}};
        for (auto &c : n->Children)
            out.kids << shape(c.get());
        return out;
    };
    // Works from the leaves up: the children are pruned first, so a parent can decide by whether
    // any are left. The return value says whether the node itself stays. Kinds below
    // kTreeFolderCount are passed as folders and stay even when empty.
    std::function<bool(Shape &, bool)> prune = [&](Shape &s, bool folder) {
        QList<Shape> kept;
        for (Shape &k : s.kids)
            if (prune(k, k.kind < kTreeFolderCount))
                kept << k;
        s.kids = kept;
        return folder || !s.kids.isEmpty() || s.text.contains(u"memo"_s, Qt::CaseInsensitive);
    };
    tree.SetTreeAll();
    Shape expected = shape(tree.Root());
    // The result is ignored: the root is treated as a folder and stays, and the call is made for
    // the children it removes from expected.
    prune(expected, true);

    tree.SetFilterText(u"memo"_s);
    tree.SetTreeAll();
    EXPECT_TRUE(shape(tree.Root()) == expected);
    // The index holds exactly the nodes the tree holds, for every object.
    QHash<const void *, QList<TkrObjectNode *>> shown;
    for (TkrObjectNode *n : tree.FlatNodes())
        if (n->Data)
            shown[n->Data] << n;
    for (TkrEntityInstance *e : {cust, order, memo}) {
        QList<const void *> objects{e};
        for (TkrAttribute *a : e->Attributes())
            objects << a;
        for (const void *o : objects) {
            QList<TkrObjectNode *> a = tree.NodesOf(o), b = shown.value(o);
            // Sorting by address makes this a comparison of the same nodes in whatever order the
            // two lists hold them.
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            EXPECT_EQ(a, b);
        }
    }
    // The running count must agree with a walk over the tree, so column nodes the filter leaves
    // out must not be counted.
    EXPECT_EQ(tree.NodeCount(), tree.FlatNodes().size());

    // Without the filter the whole tree comes back, and a node the user
    // opened stays open through the rebuild.
    tree.SetFilterText(QString());
    tree.SetTreeAll();
    TkrObjectNode *ordersNode = tree.NodesOf(order).first();
    // The open state is set on the node directly. After the rebuild the node is looked up again
    // below, since the flag must carry over to whichever node now stands for the entity.
    ordersNode->Expanded = true;
    tree.SetTreeAll();
    EXPECT_EQ(tree.NodeCount(), tree.FlatNodes().size());
    for (TkrObjectNode *n : tree.NodesOf(order))
        if (n->Parent == tree.Folder(tkEntities))
            EXPECT_TRUE(n->Expanded);
}

TEST_F(ObjectTreeTest, PagesAndFiguresFollowTheDocument)
{
    TkrEntityInstance *a = Entity(u"A"_s, u"A"_s);
    TkrEntityInstance *b = Entity(u"B"_s, u"B"_s);
    auto *page2 = new TkrModelView(&doc);
    page2->SetCaption(u"営業"_s);
    // The figures are added as B, then A, yet the page lists A, B: nodes under a page are sorted
    // and do not follow the order in the document.
    new TkrEntity(main, b);
    new TkrEntity(main, a);
    auto *fig = new TkrEntity(page2, a);
    tree.Branches().AllModel = true;
    tree.SetTreeAll();
    EXPECT_EQ(Texts(tree.FindTreeModel(main)), (QStringList{u"A"_s, u"B"_s}));
    EXPECT_EQ(Texts(tree.FindTreeModel(page2)), (QStringList{u"A"_s}));

    // Entity gone from the page: its figure node goes.
    tree.DelTreeEntity(nullptr, fig);
    EXPECT_EQ(tree.FindTreeModel(page2)->Count(), 0);
    // AddTreeEntity of the instance puts it back under every page showing it.
    tree.AddTreeEntity(a, true);
    EXPECT_EQ(Texts(tree.FindTreeModel(page2)), (QStringList{u"A"_s}));
    // The entity's node was replaced and not doubled. Figure nodes are found under the figure
    // object, so the pages do not add to this count.
    EXPECT_EQ(tree.NodesOf(a).size(), 1);

    // Only the active page.
    tree.Branches().AllModel = false;
    tree.Branches().ActiveModel = true;
    doc.SetActiveModelView(page2);
    // With AllModel off and ActiveModel on, the folder holds one page. The branch is built again
    // after each change of the active page.
    tree.SetTreeModels();
    EXPECT_EQ(Texts(tree.Folder(tkModels)), (QStringList{u"営業"_s}));
    doc.SetActiveModelView(main);
    tree.SetTreeModels();
    EXPECT_EQ(Texts(tree.Folder(tkModels)), (QStringList{u"メインモデル"_s}));
}

TEST_F(ObjectTreeTest, DeletingAMappingClearsItsUsersEvenWhenHidden)
{
    Root().DBOption.DBType = dtSQLServer;
    Root().DBOption.DBMulti = true;
    auto *m = new TkrDBMapping(&Root(), Root().MaxID());
    m->SetName(u"DB1"_s);
    TkrEntityInstance *e = Entity(u"E"_s, u"E"_s);
    e->SetDBMappingID(m->ID());
    auto *v = new TkrViewInstance(&Root(), Root().MaxID());
    v->SetDBMappingID(m->ID());
    auto *s = new TkrSource(&Root(), Root().MaxID());
    s->SetDBMappingID(m->ID());
    for (bool shown : {true, false}) {
        tree.Branches().Dictionary = shown;
        tree.SetTreeAll();
        EXPECT_EQ(tree.Folder(tkDBMappings) != nullptr, shown);
        // The first round cleared the entity's mapping, so it is set again for the round with the
        // dictionary hidden. The mapping object is used in both rounds, which means
        // DelTreeDBMapping must leave it alive.
        e->SetDBMappingID(m->ID());
        tree.DelTreeDBMapping(m);
        EXPECT_EQ(e->DBMappingID(), 0);
        EXPECT_EQ(v->DBMappingID(), 0);
        EXPECT_EQ(s->DBMappingID(), 0);
        if (shown)
            EXPECT_EQ(tree.Folder(tkDBMappings)->Count(), 0);
    }
}

TEST_F(ObjectTreeTest, RefreshOfRelatedEntitiesEndsOnACycle)
{
    gOption.ShowAttr = true;
    TkrEntityInstance *a = Entity(u"A"_s, u"A"_s, {u"X"_s});
    TkrEntityInstance *b = Entity(u"B"_s, u"B"_s, {u"Y"_s});
    // A refers to B and B back to A. A refresh that followed relationships without remembering
    // where it had been would go round for ever, so returning from RefreshTreeEntity is the main
    // result here.
    rt::Relate(Root(), a, b, rtNonIdentifying);
    rt::Relate(Root(), b, a, rtNonIdentifying);
    tree.SetTreeAll();
    tree.RefreshTreeEntity(a);
    EXPECT_EQ(Texts(tree.Folder(tkEntities)), (QStringList{u"A"_s, u"B"_s}));
}

TEST_F(ObjectTreeTest, NodesOfColumnsAndKeysGoWithThemWhateverFreesThem)
{
    gOption.ShowAttr = true;
    TkrEntityInstance *parent = rt::MakeEntity(Root(), u"P"_s, {u"PID"_s});
    TkrEntityInstance *child = rt::MakeEntity(Root(), u"C"_s, {u"CID"_s}, {u"NOTE"_s});
    TkrRelationInstance *r = rt::Relate(Root(), parent, child, rtNonIdentifying);
    auto *ix = new TkrIndex(child, Root().MaxID());
    ix->SetName(u"IX_C"_s);
    ix->SetPhysicalName(u"IX_C"_s);
    ix->Columns().Add(child->Attributes()[1]);
    QList<TkrAttribute *> fk;
    // The foreign-key column is recognised by its FKItems and not by position or name, so the test
    // does not depend on where the relationship inserts it.
    for (TkrAttribute *a : child->Attributes())
        if (a->FKItems().Count() > 0)
            fk << a;
    ASSERT_EQ(fk.size(), 1);
    ix->Columns().Add(fk.first());
    tree.SetTreeAll();
    ASSERT_EQ(tree.NodesOf(fk.first()).size(), 2) << "under the attributes and under the index";

    // The relationship takes the foreign-key column; the tree is not told by
    // any editor, only by the model.
    delete r;
    // Collects the addresses of the columns that still exist. The nodes' Data pointers are checked
    // against this set without being followed, so a node left behind for a freed column is
    // reported instead of read through.
    QSet<const void *> live;
    for (TkrEntityInstance *e : Root().Entities())
        for (TkrAttribute *a : e->Attributes())
            live.insert(a);
    for (TkrObjectNode *n : tree.FlatNodes())
        if (n->Kind == tkAttribute)
            EXPECT_TRUE(live.contains(n->Data)) << n->Text.toStdString();
    ASSERT_EQ(tree.NodesOf(child).size(), 1);
    const TkrObjectNode *childNode = tree.NodesOf(child).first();
    EXPECT_EQ(Texts(childNode->Child(0)), (QStringList{u"CID"_s, u"NOTE"_s}));
    ASSERT_EQ(tree.NodesOf(ix).size(), 1);
    EXPECT_EQ(Texts(tree.NodesOf(ix).first()), QStringList{u"NOTE"_s}) << "the index keeps its other column";
    // Texts are read again from every node.
    tree.ModelChangedModelType();

    // A key freed goes with its column nodes.
    delete ix;
    for (TkrObjectNode *n : tree.FlatNodes())
        EXPECT_FALSE(n->Kind == tkIndex && n->Text == u"IX_C"_s);
    // Without a document the tree hears nothing more.
    tree.SetDocument(nullptr);
    delete child;
}

TEST_F(ObjectTreeTest, AColumnShownManyTimesLeavesTheIndexFromAnyPlace)
{
    gOption.ShowAttr = true;
    TkrEntityInstance *e = Entity(u"E"_s, u"E"_s, {u"A"_s, u"B"_s});
    TkrAttribute *a = e->Attributes()[0];
    TkrAttribute *b = e->Attributes()[1];
    QList<TkrIndex *> indexes;
    for (int i = 0; i < 4; ++i) {
        auto *ix = new TkrIndex(e, Root().MaxID());
        ix->SetName(u"IX%1"_s.arg(i));
        ix->SetPhysicalName(ix->Name());
        ix->Columns().Add(a);
        ix->Columns().Add(b);
        indexes << ix;
    }
    QList<TkrEntity *> figures{new TkrEntity(main, e)};
    for (int p = 0; p < 3; ++p) {
        auto *page = new TkrModelView(&doc);
        page->SetCaption(u"P%1"_s.arg(p));
        figures << new TkrEntity(page, e);
    }
    tree.Branches().AllModel = true;
    tree.SetTreeAll();

    // The index gives exactly the nodes the tree holds for the object.
    auto sorted = [](QList<TkrObjectNode *> nodes) {
        // The index and the walk may list the same nodes in different orders, so both are brought
        // into address order before they are compared.
        std::sort(nodes.begin(), nodes.end());
        return nodes;
    };
    auto shown = [&](const void *object) {
        QList<TkrObjectNode *> out;
        // Finds the nodes by walking the whole tree, independent of the index that NodesOf answers
        // from, so the two can check each other.
        for (TkrObjectNode *n : tree.FlatNodes())
            if (n->Data == object)
                out << n;
        return sorted(out);
    };
    // Under the attributes and under each index, in the entity folder and on each page.
    ASSERT_EQ(tree.NodesOf(a).size(), 5 * 5);
    EXPECT_EQ(sorted(tree.NodesOf(a)), shown(a));

    // Nodes leave from the middle of the chain, from its newest end and from
    // everywhere at once.
    struct Step
    {
        const char *what;
        std::function<void()> act;
        // Each count builds on the steps before it. One page less: 25 - 5 = 20. One index less in
        // four showings: 20 - 4 = 16. Another page less: 16 - 4 = 12. The filter "B" hides column
        // A: 0. The rebuild brings back both pages, whose figures are still in the document, but
        // not the freed index: 5 * 4 = 20.
        qsizetype left;
    } steps[] = {
        {"a figure in the middle", [&] { tree.DelTreeEntity(nullptr, figures[2]); }, 20},
        {"an index", [&] { delete indexes[1]; }, 16},
        {"the newest figure", [&] { tree.DelTreeEntity(nullptr, figures[3]); }, 12},
        {"the filter", [&] { tree.SetFilterText(u"B"_s), tree.SetTreeAll(); }, 0},
        {"a fresh build", [&] { tree.SetFilterText(QString()), tree.SetTreeAll(); }, 20},
        {"the column", [&] { delete a; }, 0},
    };
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(tree.NodesOf(a).size(), step.left) << step.what;
        EXPECT_EQ(sorted(tree.NodesOf(a)), shown(a)) << step.what;
        EXPECT_EQ(sorted(tree.NodesOf(b)), shown(b)) << step.what;
        // Column B must still be shown after every step, the filter included, so the comparison
        // above is not just one empty list against another.
        EXPECT_FALSE(shown(b).isEmpty()) << step.what;
    }
}

TEST_F(ObjectTreeTest, ItemModelAnswersLikeTheNodes)
{
    Entity(u"A"_s, u"A"_s);
    tree.SetTreeAll();
    const QModelIndex ents = tree.index(1, 0);
    EXPECT_EQ(ents.data().toString(), u"エンティティ"_s);
    EXPECT_EQ(ents.data(TkrObjectTree::ImageRole).toInt(), 67);
    const QModelIndex a = tree.index(0, 0, ents);
    EXPECT_EQ(a.data().toString(), u"A"_s);
    // The parent index has to equal the one index() gave for the folder, and going from index to
    // node and back must end at the same index; views depend on both.
    EXPECT_EQ(tree.parent(a), ents);
    EXPECT_EQ(tree.IndexOf(tree.NodeOf(a)), a);
}

// --- Search history ---

TEST(FindHistory, AddSwapsAndDrops)
{
    QStringList h;
    // The limit is 20 entries with the newest first, so adding T21 pushes T1 out.
    for (int i = 1; i <= 21; ++i)
        AddFindHistory(h, u"T%1"_s.arg(i));
    EXPECT_EQ(h.size(), 20);
    EXPECT_EQ(h.first(), u"T21"_s);
    EXPECT_EQ(h.last(), u"T2"_s) << "the oldest went";
    const QStringList before = h;
    AddFindHistory(h, u"T21"_s);
    EXPECT_EQ(h, before) << "the same text twice";
    // T5 stands at position 16, since T21 is at 0. It changes places with the first entry, so T21
    // ends up at 16 and positions 1 to 15 are untouched. The stored spelling T5 wins over the
    // typed t5.
    AddFindHistory(h, u"t5"_s);
    EXPECT_EQ(h[0], u"T5"_s) << "case ignored, the entry itself moves";
    EXPECT_EQ(h[1], before[1]) << "the others do not shift";
    EXPECT_EQ(h[before.indexOf(u"T5"_s)], u"T21"_s);
    AddFindHistory(h, QString());
    EXPECT_EQ(h.size(), 20);
}

TEST(FindHistory, FileIsUtf8WithBomAndCrLf)
{
    QTemporaryDir dir;
    // The folder "sub" does not exist in the new temporary directory, so saving has to create it.
    const QString file = dir.path() + u"/sub/FindList.txt"_s;
    ASSERT_TRUE(SaveFindHistory(file, {u"顧客"_s, u"CUST"_s}));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF") + u"顧客\r\nCUST\r\n"_s.toUtf8());
    // Loading replaces what the list held: "old" must not appear among the entries read from the
    // file.
    QStringList h{u"old"_s};
    ASSERT_TRUE(LoadFindHistory(file, h));
    EXPECT_EQ(h, (QStringList{u"顧客"_s, u"CUST"_s}));
    QStringList kept{u"keep"_s};
    // A file that cannot be read returns false and leaves the caller's list as it was.
    EXPECT_FALSE(LoadFindHistory(dir.path() + u"/none.txt"_s, kept));
    EXPECT_EQ(kept, QStringList{u"keep"_s});
}

} // namespace

// --- Drops on the tree ---

namespace {

TEST_F(ObjectTreeTest, DropsDecideByKindAndCarryOut)
{
    gOption.ShowAttr = true;
    auto *g = new TkrDomainGroup(&Root(), Root().MaxID());
    g->SetName(u"群"_s);
    auto *d = new TkrDomain(&Root(), Root().MaxID());
    d->SetName(u"金額"_s);
    d->SetColumnName(u"AMOUNT"_s);
    TkrEntityInstance *e = Entity(u"顧客"_s, u"CUSTOMER"_s, {u"金額"_s});
    TkrAttribute *attr = e->Attributes()[0];
    attr->SetDataType(u"NUMBER"_s);
    attr->SetDataLength(12);
    auto *page2 = new TkrModelView(&doc);
    page2->SetCaption(u"営業"_s);
    auto *fig = new TkrEntity(main, e);
    fig->SetOrgRect(Bounds(120, 80, fig->OrgWidth(), fig->OrgHeight()));
    tree.Branches().AllModel = true;
    tree.SetTreeAll();

    // Searches afresh on each call, because drops and rebuilds replace nodes and a pointer kept
    // from before may no longer be valid. The kind is needed to pick out the wanted node for an
    // object; null means there is none.
    auto node = [&](const void *object, TkrTreeNodeKind kind) -> TkrObjectNode * {
        for (TkrObjectNode *n : tree.NodesOf(object))
            if (n->Kind == kind)
                return n;
        return nullptr;
    };
    TkrObjectNode *figNode = node(fig, tkEntityFigure), *page2Node = tree.FindTreeModel(page2),
                  *mainNode = tree.FindTreeModel(main), *attrNode = tree.NodesOf(attr).first(),
                  *domainNode = node(d, tkDomain), *groupNode = node(g, tkDomainGroup),
                  *domains = tree.Folder(tkDomains), *entNode = node(e, tkEntity);
    ASSERT_TRUE(figNode && page2Node && mainNode && attrNode && domainNode && groupNode && entNode);
    struct Case
    {
        TkrObjectNode *source, *target;
        // An attribute gives AttributeToDomains on a domain as well as on a group. A domain
        // dropped on the domains folder is also DomainToGroup, with no group as its target, which
        // is how it leaves one.
        TkrTreeDrop action;
    } cases[] = {
        {figNode, page2Node, TkrTreeDrop::FigureToPage},
        {figNode, mainNode, TkrTreeDrop::None}, // its own page shows it
        {figNode, domains, TkrTreeDrop::None},
        {attrNode, domainNode, TkrTreeDrop::AttributeToDomains},
        {attrNode, groupNode, TkrTreeDrop::AttributeToDomains},
        {attrNode, page2Node, TkrTreeDrop::None},
        {domainNode, groupNode, TkrTreeDrop::DomainToGroup},
        {domainNode, domains, TkrTreeDrop::DomainToGroup},
        {domainNode, domainNode, TkrTreeDrop::None},
        {entNode, page2Node, TkrTreeDrop::None}, // canvases take entities, not page nodes
    };
    // These checks decide without carrying anything out, so one set of nodes serves every case.
    // They must run before the first PerformTreeDrop below, which changes the tree.
    for (const Case &c : cases)
        EXPECT_EQ(TreeDropAction(c.source, c.target), c.action)
            << c.source->Text.toStdString() << " -> " << c.target->Text.toStdString();

    // An entity box onto the second page: same place, node under the page.
    ASSERT_TRUE(PerformTreeDrop(tree, figNode, page2Node));
    TkrDrawObjectIntf *copy = e->FindDrawObject(page2);
    ASSERT_TRUE(copy);
    EXPECT_EQ(static_cast<TkrEntity *>(copy)->OrgLeft(), 120);
    EXPECT_EQ(Texts(tree.FindTreeModel(page2)), QStringList{u"顧客"_s});
    // The second page now shows the entity, so the drop that was allowed a moment ago is refused,
    // just as it is for the figure's own page.
    EXPECT_EQ(TreeDropAction(node(fig, tkEntityFigure), tree.FindTreeModel(page2)), TkrTreeDrop::None);

    // An attribute onto a group: a new domain outside every group, names made unique.
    ASSERT_TRUE(PerformTreeDrop(tree, tree.NodesOf(attr).first(), node(g, tkDomainGroup)));
    // The domain d was created first and is at 0, so the one made by the drop is at 1.
    TkrDomain *made = Root().Domains()[1];
    // The attribute is called the same as the domain d, so the plain name is taken and a 1 is
    // appended.
    EXPECT_EQ(made->Name(), u"金額1"_s);
    EXPECT_EQ(made->ColumnName(), u"金額1"_s) << "unique against names and column names";
    EXPECT_EQ(made->DataLength(), 12);
    EXPECT_EQ(made->DomainGroup(), nullptr);
    EXPECT_EQ(node(made, tkDomain)->Parent, tree.Folder(tkDomains));

    // A domain into the group and out again.
    ASSERT_TRUE(PerformTreeDrop(tree, node(d, tkDomain), node(g, tkDomainGroup)));
    EXPECT_EQ(d->DomainGroup(), g);
    EXPECT_EQ(node(d, tkDomain)->Parent, node(g, tkDomainGroup));
    // Dropping on the folder itself clears the group, and the node moves from under the group back
    // to the folder.
    ASSERT_TRUE(PerformTreeDrop(tree, node(d, tkDomain), tree.Folder(tkDomains)));
    EXPECT_EQ(d->DomainGroup(), nullptr);
    EXPECT_TRUE(doc.Modified());

    // Through the item model: the drag data names the node, a stale one nothing.
    std::unique_ptr<QMimeData> data(tree.mimeData({tree.IndexOf(node(d, tkDomain))}));
    ASSERT_TRUE(data);
    EXPECT_EQ(tree.DraggedNode(data.get()), node(d, tkDomain));
    // Row and column -1 mean a drop on the item itself and not between its children.
    EXPECT_TRUE(
        tree.canDropMimeData(data.get(), Qt::CopyAction, -1, -1, tree.IndexOf(node(g, tkDomainGroup))));
    EXPECT_FALSE(
        tree.canDropMimeData(data.get(), Qt::CopyAction, -1, -1, tree.IndexOf(tree.FindTreeModel(main))));
    EXPECT_FALSE(tree.flags(tree.IndexOf(tree.Folder(tkEntities))) & Qt::ItemIsDragEnabled);
    // The drag data is still held when its node goes. DraggedNode must then answer null and not
    // hand out a pointer to the removed node.
    tree.DelTreeDomain(d);
    EXPECT_EQ(tree.DraggedNode(data.get()), nullptr);
}

} // namespace

// --- Report menus ---

namespace {

// The assertion needs a function returning void and ends just this helper, so the calling test
// runs on if the file cannot be opened. The file is closed on return, which puts its content on
// disk before the menu code reads it.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ReportMenu, OnlyReadableDefinitionsOfKnownVersionsGiveItems)
{
    QTemporaryDir dir;
    const QString d = dir.path() + u'/';
    WriteFile(d + u"a.rpd"_s, R"(<?xml version="1.0"?><ERD ERD-VERSION="20"><REPORT/></ERD>)");
    WriteFile(d + u"b.RPD"_s, R"(<ERD ERD-VERSION="20"><REPORT/></ERD>)");
    WriteFile(d + u"c.rpd"_s, R"(<ERD ERD-VERSION="21"><REPORT/></ERD>)");
    WriteFile(d + u"two.rpd"_s, R"(<ERD ERD-VERSION="9"><REPORT/><X/><REPORT><Y/></REPORT></ERD>)");
    WriteFile(d + u"noversion.rpd"_s, R"(<ERD><REPORT/></ERD>)");
    WriteFile(d + u"other.rpd"_s, R"(<MODEL ERD-VERSION="20"><REPORT/></MODEL>)");
    WriteFile(d + u"broken.rpd"_s, R"(<ERD ERD-VERSION="20"><REPORT>)");
    WriteFile(d + u"x.txt"_s, R"(<ERD ERD-VERSION="20"><REPORT/></ERD>)");
    // A caption is the file name without its extension, given once per REPORT element, so two.rpd
    // appears twice. Versions 20 and 9 are accepted and 21 is not. A missing version, another root
    // element, broken XML, and the endings .RPD and .txt give no items.
    QStringList got = ReportMenuCaptions(d);
    got.sort();
    EXPECT_EQ(got, (QStringList{u"a"_s, u"two"_s, u"two"_s}));
    EXPECT_TRUE(ReportMenuCaptions(QString()).isEmpty());
}

TEST(ReportMenu, ListsKeepTheReportsOfTheirKind)
{
    QTemporaryDir dir;
    const QString d = dir.path() + u'/';
    WriteFile(d + u"mixed.rpd"_s,
              R"(<ERD ERD-VERSION="20"><REPORT HEADER="ENTITY"/><REPORT HEADER="INDEX"/>)"
              R"(<REPORT HEADER="ENTITY" BODY="X"/><REPORT HEADER="entity"/><REPORT/></ERD>)");
    WriteFile(d + u"stored.rpd"_s, R"(<ERD ERD-VERSION="20"><REPORT HEADER="OBJECTLIST" BODY="STOREDLIST"/>)"
                                   R"(<REPORT HEADER="OBJECTLIST" BODY="VIEW"/></ERD>)");
    // Keys compare exactly; a kind of its own for each list.
    EXPECT_EQ(ReportMenuCaptions(d, u"ENTITY"_s), (QStringList{u"mixed"_s, u"mixed"_s}));
    EXPECT_EQ(ReportMenuCaptions(d, u"INDEX"_s), QStringList{u"mixed"_s});
    // When a body is given, header and body must both match, so the VIEW report in the same file
    // stays out.
    EXPECT_EQ(ReportMenuCaptions(d, u"OBJECTLIST"_s, u"STOREDLIST"_s), QStringList{u"stored"_s});
    // VIEW occurs in the files as a BODY value, and the first key is compared with HEADER alone.
    EXPECT_TRUE(ReportMenuCaptions(d, u"VIEW"_s).isEmpty());
    // Without a kind every report counts, as the main menus show them.
    EXPECT_EQ(ReportMenuCaptions(d).size(), 7);
}

TEST_F(ObjectTreeTest, ReportSelectionPerNodeKind)
{
    TkrEntityInstance *e = Entity(u"顧客"_s, u"CUSTOMER"_s, {u"ID"_s});
    e->SetSchema(u"SALES"_s);
    new TkrEntity(main, e);
    auto *d = new TkrDomain(&Root(), Root().MaxID());
    d->SetName(u"金額"_s);
    d->SetColumnName(u"AMOUNT"_s);
    gOption.ShowAttr = true;
    tree.Branches().AllModel = true;
    tree.SetTreeAll();
    auto first = [&](const void *o, TkrTreeNodeKind k) -> TkrObjectNode * {
        for (TkrObjectNode *n : tree.NodesOf(o))
            if (n->Kind == k)
                return n;
        return nullptr;
    };
    GTSelectedObjectList r = TreeReportSelection(first(e, tkEntity), LeftTree);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].wSelMenu, LeftTree);
    EXPECT_EQ(r[0].iImegeIndex, 66);
    EXPECT_EQ(r[0].sSchema, u"SALES"_s);
    EXPECT_EQ(r[0].sPhysicalName, u"CUSTOMER"_s);
    EXPECT_EQ(r[0].sName, u"顧客"_s);
    // The menu value passed in is handed through to the entry unchanged, whichever node it is for.
    EXPECT_EQ(TreeReportSelection(first(e, tkEntity), RigthModel)[0].wSelMenu, RigthModel);
    r = TreeReportSelection(first(d, tkDomain), LeftTree);
    ASSERT_EQ(r.size(), 1);
    // For a domain, sPhysicalName carries the name and sName the column name, while for an entity
    // sPhysicalName carries the physical name and sName the logical one. Code that reads these
    // fields has to know the node kind.
    EXPECT_EQ(r[0].sPhysicalName, u"金額"_s);
    EXPECT_EQ(r[0].sName, u"AMOUNT"_s);
    // Folders, figures and attributes hand nothing.
    EXPECT_TRUE(TreeReportSelection(tree.Folder(tkEntities), LeftTree).isEmpty());
    // The first child of the page is the entity's figure. It gives nothing, although the same
    // entity's node in the entities folder gives an entry.
    EXPECT_TRUE(TreeReportSelection(tree.FindTreeModel(main)->Child(0), LeftTree).isEmpty());
    EXPECT_TRUE(TreeReportSelection(tree.NodesOf(e->Attributes()[0]).first(), LeftTree).isEmpty());
}

} // namespace
