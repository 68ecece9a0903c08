/*
 * Exercises the list view, tree view and status bar through their public calls and through
 * synthesized clicks, keys and status tips, then reads back texts, sort keys and selections. The
 * list tests share three helpers: one fills rows, one clicks a header section and one reads a
 * column back in display order, so an expected list also checks the sorting. Each test builds its
 * own widgets, but the clipboard is shared by the whole process and is set before it is read.
 * Tests that send mouse events first show the widget and wait until it is exposed, because
 * positions come from the real layout.
 */
#include <gtest/gtest.h>

#include "controls/krcomctrls.h"
#include "controls/krstsbar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTest>

namespace {

// Walks only top-level items, by index. A sort reorders those indexes, so the result shows the
// order on screen and not the order of insertion.
QStringList captions(const TkrListView &list, int column = 0)
{
    QStringList out;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        out.append(list.topLevelItem(i)->text(column));
    return out;
}

// Passing the list as parent both appends the item and hands over ownership, so the bare new needs
// no matching delete.
void fill(TkrListView &list, const QList<QStringList> &rows)
{
    for (const QStringList &row : rows)
        new QTreeWidgetItem(&list, row);
}

// Aims at the middle of the section, away from the edges where a press would start a resize. The
// event goes to the viewport because that is the widget of an item view that receives the mouse.
void clickHeader(TkrListView &list, int column)
{
    QHeaderView *h = list.header();
    const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

TEST(KrListView, HeaderClicksSortAndToggle)
{
    TkrListView list;
    list.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Kind")});
    fill(list, {{"b", "y"}, {"c", "x"}, {"a", "z"}});
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QList<int> clicked;
    QObject::connect(&list, &TkrListView::OnColumnClick, [&](int c) { clicked.append(c); });

    clickHeader(list, 1);
    // The sort key is the column index plus one, with the sign as direction: column 1 gives 2
    // ascending and -2 descending. The offset is what lets column 0 carry a sign.
    EXPECT_EQ(list.SortID(), 2);
    EXPECT_EQ(captions(list, 1), QStringList({"x", "y", "z"}));
    clickHeader(list, 1);
    EXPECT_EQ(list.SortID(), -2);
    EXPECT_EQ(captions(list, 1), QStringList({"z", "y", "x"}));
    // Changing the column starts ascending again and does not carry over the descending state of
    // column 1.
    clickHeader(list, 0);
    EXPECT_EQ(list.SortID(), 1);
    EXPECT_EQ(captions(list), QStringList({"a", "b", "c"}));
    EXPECT_EQ(clicked, QList<int>({1, 1, 0}));
}

TEST(KrListView, FirstClickOnTheCaptionSortsDescending)
{
    TkrListView list;
    list.setHeaderLabels({QStringLiteral("Name")});
    fill(list, {{"a"}, {"c"}, {"b"}});
    // A new list acts as if already sorted ascending by column 0, so the first call on that column
    // toggles to -1. Any other column would start ascending.
    list.ColumnClick(0);
    EXPECT_EQ(list.SortID(), -1);
    EXPECT_EQ(captions(list), QStringList({"c", "b", "a"}));
}

TEST(KrListView, RightAlignedColumnsCompareAsNumbers)
{
    TkrListView list;
    list.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size")});
    list.headerItem()->setTextAlignment(1, Qt::AlignRight);
    fill(list, {{"p", "1,200"}, {"q", "950"}, {"r", "n/a"}, {"s", "-3"}});
    list.ColumnClick(1);
    // The right-aligned header selects the numeric compare. "1,200" is read as 1200 and "n/a" as
    // 0, giving -3, 0, 950, 1200; a text compare would put "1,200" before "950".
    EXPECT_EQ(captions(list, 1), QStringList({"-3", "n/a", "950", "1,200"}));

    // Within 0.005 the values count as equal; the form's handler runs after.
    auto *a = new QTreeWidgetItem(&list, QStringList({"t", "0.001"}));
    auto *b = new QTreeWidgetItem(&list, QStringList({"u", "0.004"}));
    EXPECT_EQ(list.CompareItems(a, b), 0);
    int calls = 0;
    // The handler gets the computed result by reference and may replace it. The 7 comes back
    // unchanged, and the single call shows that installing the handler compares nothing by itself.
    list.SetOnCompare([&](TkrListView *, QTreeWidgetItem *, QTreeWidgetItem *, int &compare) {
        ++calls;
        compare = 7;
    });
    EXPECT_EQ(list.CompareItems(a, b), 7);
    EXPECT_EQ(calls, 1);
}

TEST(KrListView, TextCompareIsCaseSensitiveAndMissingSubItemsAreEmpty)
{
    TkrListView list;
    list.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Note")});
    // This item has no text for column 1, which is the missing sub-item compared further down.
    auto *lower = new QTreeWidgetItem(&list, QStringList({"abc"}));
    auto *upper = new QTreeWidgetItem(&list, QStringList({"ABC", "x"}));
    list.ColumnClick(0); // descending on captions
    list.ColumnClick(0); // ascending
    EXPECT_NE(list.CompareItems(lower, upper), 0);
    list.ColumnClick(1);
    EXPECT_LT(list.CompareItems(lower, upper), 0); // "" before "x"

    // A sort key beyond the columns compares nothing and skips the handler.
    int calls = 0;
    list.SetOnCompare([&](TkrListView *, QTreeWidgetItem *, QTreeWidgetItem *, int &) { ++calls; });
    // The sort key still points at column 1 while only column 0 is left, so the compare returns 0
    // before it gets to the handler.
    list.setColumnCount(1);
    EXPECT_EQ(list.CompareItems(lower, upper), 0);
    EXPECT_EQ(calls, 0);
}

TEST(KrListView, CopyAndSelectAll)
{
    TkrListView list;
    list.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Kind")});
    fill(list, {{"A", "1"}, {"B", "2"}, {"C", "3"}});
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    // Known text on the clipboard makes it visible that copying without a selection leaves the
    // clipboard alone and does not empty it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before")); // nothing selected

    list.topLevelItem(0)->setSelected(true);
    list.topLevelItem(2)->setSelected(true);
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    // Only the captions are copied, joined by CR LF with none at the end; the Kind column and the
    // unselected B are left out.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("A\r\nC"));

    // Selection survives a sort.
    list.ColumnClick(0);
    EXPECT_EQ(list.selectedItems().size(), 2);

    EXPECT_TRUE(SendEditCommand(&list, TkrEditCommand::SelectAll));
    EXPECT_EQ(list.selectedItems().size(), 3);
    list.clearSelection();
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    // In single selection mode the command selects nothing. Its return value is not checked here,
    // only the empty selection.
    SendEditCommand(&list, TkrEditCommand::SelectAll);
    EXPECT_EQ(list.selectedItems().size(), 0);
}

TEST(KrTreeView, FindNameAndDataSearchChildThenItsSubtree)
{
    TkrTreeView tree;
    TkrTreeNode *root = tree.AddChild(nullptr, QStringLiteral("root"));
    TkrTreeNode *first = tree.AddChild(root, QStringLiteral("first"));
    TkrTreeNode *deep = tree.AddChild(first, QStringLiteral("x"));
    TkrTreeNode *second = tree.AddChild(root, QStringLiteral("X"));
    int p = 0, q = 0;
    deep->SetData(&p);
    second->SetData(&p);
    second->SetData2(&q);

    // The recursive search finishes the subtree of "first" before it looks at the next sibling. It
    // therefore meets "x" below "first" ahead of "X", although "X" is a direct child of root. The
    // non-recursive call sees only the direct children.
    EXPECT_EQ(root->FindName(QStringLiteral("X"), true), deep);
    EXPECT_EQ(root->FindName(QStringLiteral("x"), false), second);
    EXPECT_EQ(root->FindName(QStringLiteral("FIRST"), false), first);
    EXPECT_EQ(root->FindName(QStringLiteral("none"), true), nullptr);
    // Both nodes hold the same pointer, so the answer depends on the search order alone.
    EXPECT_EQ(root->FindData(&p, true), deep);
    EXPECT_EQ(root->FindData(&p, false), second);
    EXPECT_EQ(root->FindData(&q, true), nullptr); // Data2 is not searched
    // ASCII case only: a full-width letter is not folded.
    tree.AddChild(root, QStringLiteral("ｘ"));
    EXPECT_EQ(root->FindName(QStringLiteral("Ｘ"), false), nullptr);
}

TEST(KrTreeView, SubItemsFillTheHeaderColumns)
{
    TkrTreeView tree;
    tree.SetHeaderControl({{QStringLiteral("Name"), 120, Qt::AlignLeft},
                           {QStringLiteral("Type"), 80, Qt::AlignLeft},
                           {QStringLiteral("Size"), 60, Qt::AlignRight}});
    EXPECT_EQ(tree.columnCount(), 3);
    EXPECT_FALSE(tree.isHeaderHidden());
    TkrTreeNode *node = tree.AddChild(nullptr, QStringLiteral("T1"));
    // Sub-item i is shown in column i + 1, since column 0 holds the caption. The third text has no
    // column and must not add one to the model.
    node->SetSubItems({QStringLiteral("table"), QStringLiteral("10"), QStringLiteral("extra")});
    EXPECT_EQ(node->text(1), QStringLiteral("table"));
    EXPECT_EQ(node->text(2), QStringLiteral("10"));
    EXPECT_EQ(node->data(2, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, int(Qt::AlignRight));
    EXPECT_EQ(tree.model()->columnCount(), 3); // three sub-items, two columns for them

    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    QList<int> drawn;
    tree.SetOnCustomDrawSubItem([&](TkrTreeView *, TkrTreeNode *n, int index, QPainter *,
                                    const QStyleOptionViewItem &, bool &defaultDraw) {
        EXPECT_EQ(n, node);
        drawn.append(index);
        defaultDraw = index != 0;
    });
    (void)tree.grab();
    // One grab may paint a cell more than once, so the indexes are sorted and reduced to distinct
    // values. Only 0 and 1 remain: the caption does not go through this handler.
    std::sort(drawn.begin(), drawn.end());
    drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
    EXPECT_EQ(drawn, QList<int>({0, 1}));

    // A change of a sub-item reaches the view.
    QSignalSpy changed(tree.model(), &QAbstractItemModel::dataChanged);
    node->SetSubItem(0, QStringLiteral("view"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(node->text(1), QStringLiteral("view"));

    tree.SetHeaderControl({});
    EXPECT_EQ(tree.columnCount(), 1);
    EXPECT_TRUE(tree.isHeaderHidden());
}

TEST(KrTreeView, ClickSelectsAnywhereOnTheLineAndClearsOnEmptySpace)
{
    TkrTreeView tree;
    tree.SetHeaderControl(
        {{QStringLiteral("Name"), 100, Qt::AlignLeft}, {QStringLiteral("Type"), 100, Qt::AlignLeft}});
    TkrTreeNode *a = tree.AddChild(nullptr, QStringLiteral("a"));
    a->SetSubItems({QStringLiteral("one")});
    tree.AddChild(nullptr, QStringLiteral("b"));
    tree.resize(300, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    const QRect sub = tree.visualItemRect(a);
    // With two columns of 100 pixels, x = 150 lies in the second one, so the click misses the
    // caption and must still select the row.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(150, sub.center().y()));
    EXPECT_EQ(tree.Selected(), a);
    EXPECT_TRUE(a->isSelected());
    // Two rows end far above y = 280, so this lands on empty space and clears the selection as
    // well as the current node.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(150, 280));
    EXPECT_TRUE(tree.selectedItems().isEmpty());
    EXPECT_EQ(tree.Selected(), nullptr);
}

TEST(KrTreeView, ScrollingIsReported)
{
    TkrTreeView tree;
    for (int i = 0; i < 200; ++i)
        tree.AddChild(nullptr, QString::number(i));
    tree.resize(200, 100);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    QSignalSpy scrolled(&tree, &TkrTreeView::OnScroll);
    tree.scrollToBottom();
    // Only a lower bound is checked, because one jump to the bottom may be reported in several
    // steps.
    EXPECT_GE(scrolled.count(), 1);
}

TEST(KrStatusBar, HintsGoToTheLastPanel)
{
    QMainWindow window;
    auto *bar = new TkrStatusBar;
    window.setStatusBar(bar);
    bar->AddPanel(150);
    bar->AddPanel(100);
    bar->AddPanel();
    bar->SetPanelText(0, QStringLiteral("データベース未接続"));
    bar->SetAutoHint(true);
    auto *target = new QWidget;
    window.setCentralWidget(target);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QStatusTipEvent tip(QStringLiteral("Open a model"));
    QApplication::sendEvent(target, &tip); // travels up to the window
    EXPECT_EQ(bar->PanelText(2), QStringLiteral("Open a model"));
    EXPECT_EQ(bar->PanelText(0), QStringLiteral("データベース未接続"));
    EXPECT_TRUE(bar->currentMessage().isEmpty()); // not painted over the panels

    // A menu action's status tip arrives the same way.
    QMenu menu(&window);
    QAction *action = menu.addAction(QStringLiteral("Save"));
    action->setStatusTip(QStringLiteral("Save the model"));
    action->showStatusText(target);
    EXPECT_EQ(bar->PanelText(2), QStringLiteral("Save the model"));

    // In simple mode the hint goes to the simple text, and the last panel keeps what it showed
    // before.
    bar->SetSimplePanel(true);
    EXPECT_TRUE(bar->ExecuteAction(QStringLiteral("simple")));
    EXPECT_EQ(bar->SimpleText(), QStringLiteral("simple"));
    EXPECT_EQ(bar->PanelText(2), QStringLiteral("Save the model"));

    // With automatic hints off the call returns false and changes no text.
    bar->SetAutoHint(false);
    EXPECT_FALSE(bar->ExecuteAction(QStringLiteral("ignored")));
    EXPECT_EQ(bar->SimpleText(), QStringLiteral("simple"));
}

TEST(KrStatusBar, WithoutPanelsTheHintIsTheSimpleText)
{
    TkrStatusBar bar;
    bar.SetAutoHint(true);
    EXPECT_TRUE(bar.ExecuteAction(QStringLiteral("hint")));
    EXPECT_EQ(bar.SimpleText(), QStringLiteral("hint"));
    // A panel index that does not exist reads as an empty string.
    EXPECT_EQ(bar.PanelText(0), QString());
}
