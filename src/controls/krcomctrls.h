#pragma once
// Object lists, trees with sub-item columns and the tool bar of the program.

#include "controls/kreditcmd.h"

#include <QStringList>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>

class QStyleOptionViewItem;

// A report-style list: column 0 holds the caption, columns 1.. the sub-items.
// A header click sorts by that column (as numbers when the column's header is
// right-aligned), a second click on it reverses; copy puts the selected
// captions on the clipboard.
class TkrListView : public QTreeWidget, public TkrEditCommandTarget
{
    Q_OBJECT

public:
    // The form's own comparison, run after the list's; it may change compare.
    using CompareHandler = std::function<void(TkrListView *sender, QTreeWidgetItem *item1,
                                              QTreeWidgetItem *item2, int &compare)>;

    explicit TkrListView(QWidget *parent = nullptr);

    // 0 none; +n ascending on column n (1 = caption), -n descending.
    int SortID() const { return FSortID; }
    void SetOnCompare(CompareHandler handler) { FOnCompare = std::move(handler); }

    // Negative, 0 or positive as the current sort key orders the two items.
    int CompareItems(QTreeWidgetItem *item1, QTreeWidgetItem *item2) const;
    // Sorts the items by the current key, keeping equal items in their order.
    void SortItems();
    // What a click on a header section does.
    void ColumnClick(int column);

    bool EditCommand(TkrEditCommand command) override;

Q_SIGNALS:
    // After the list has sorted itself for a header click.
    void OnColumnClick(int column);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    int FSortID = 1;
    CompareHandler FOnCompare;
};

// A tree node with two more user pointers and the texts of its sub-items.
class TkrTreeNode : public QTreeWidgetItem
{
public:
    static constexpr int NodeType = QTreeWidgetItem::UserType + 101;

    explicit TkrTreeNode(QTreeWidget *tree, const QString &text = QString());
    explicit TkrTreeNode(QTreeWidgetItem *parent, const QString &text = QString());

    // The node of an item, or none when the item is not a TkrTreeNode.
    static TkrTreeNode *cast(QTreeWidgetItem *item);

    // Caller-owned pointers; the node never frees them.
    void *Data() const { return FData; }
    void SetData(void *p) { FData = p; }
    void *Data2() const { return FData2; }
    void SetData2(void *p) { FData2 = p; }
    void *Data3() const { return FData3; }
    void SetData3(void *p) { FData3 = p; }

    // One text per header column after the first; each change repaints.
    const QStringList &SubItems() const { return FSubItems; }
    void SetSubItems(const QStringList &items);
    void AddSubItem(const QString &text);
    void SetSubItem(int index, const QString &text);

    // The first child whose text equals s ignoring ASCII case; with recurse,
    // each child's subtree is searched right after the child. None when none.
    TkrTreeNode *FindName(const QString &s, bool recurse) const;
    // The same by the Data pointer (Data2 and Data3 are not searched).
    TkrTreeNode *FindData(const void *p, bool recurse) const;

    QVariant data(int column, int role) const override;

private:
    void *FData = nullptr;
    void *FData2 = nullptr;
    void *FData3 = nullptr;
    QStringList FSubItems;
};

// One header column of a tree view: caption, width (0 keeps the default)
// and the alignment of its sub-item texts.
struct TkrHeaderSection
{
    QString Text;
    int Width = 0;
    Qt::Alignment Alignment = Qt::AlignLeft;
    bool operator==(const TkrHeaderSection &) const = default;
};

// A tree whose nodes show their sub-items in header columns after the first.
class TkrTreeView : public QTreeWidget
{
    Q_OBJECT

public:
    // Draws sub-item index of node in option.rect; clear defaultDraw to stop
    // the tree's own drawing.
    using CustomDrawSubItemHandler =
        std::function<void(TkrTreeView *sender, TkrTreeNode *node, int index, QPainter *painter,
                           const QStyleOptionViewItem &option, bool &defaultDraw)>;

    explicit TkrTreeView(QWidget *parent = nullptr);

    // A new node as the last child of parent (top level when none).
    TkrTreeNode *AddChild(TkrTreeNode *parent, const QString &text);
    TkrTreeNode *Selected() const;

    // Binds header columns; the same sections again change nothing. An empty
    // list goes back to a single column without a header.
    void SetHeaderControl(const QList<TkrHeaderSection> &sections);
    const QList<TkrHeaderSection> &HeaderControl() const { return FSections; }

    void SetOnCustomDrawSubItem(CustomDrawSubItemHandler handler)
    {
        FOnCustomDrawSubItem = std::move(handler);
    }
    const CustomDrawSubItemHandler &OnCustomDrawSubItem() const { return FOnCustomDrawSubItem; }

Q_SIGNALS:
    // After every vertical or horizontal scroll.
    void OnScroll();

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    QList<TkrHeaderSection> FSections;
    CustomDrawSubItemHandler FOnCustomDrawSubItem;
};

class TkrToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit TkrToolBar(QWidget *parent = nullptr);

protected:
    // A command whose caption shows a key ("開く(&O)") answers Alt and that
    // key, as a button with that caption would: a tool button shows the
    // letter but takes no mnemonic of its own. Keys it had stay.
    void actionEvent(QActionEvent *event) override;
};
