#include "controls/krcomctrls.h"

#include <QActionEvent>
#include "common/krutils.h"

#include "controls/krstdctl.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

// --- TkrListView ---

TkrListView::TkrListView(QWidget *parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    connect(header(), &QHeaderView::sectionClicked, this, &TkrListView::ColumnClick);
}

void TkrListView::ColumnClick(int column)
{
    const int k = column + 1;
    FSortID = std::abs(FSortID) == k ? -FSortID : k;
    SortItems();
    Q_EMIT OnColumnClick(column);
}

int TkrListView::CompareItems(QTreeWidgetItem *item1, QTreeWidgetItem *item2) const
{
    const int n = std::abs(FSortID);
    if (FSortID == 0 || n > columnCount())
        return 0;
    const int column = n - 1;
    QTreeWidgetItem *first = FSortID > 0 ? item1 : item2;
    QTreeWidgetItem *second = FSortID > 0 ? item2 : item1;
    QString a = first->text(column);
    QString b = second->text(column);
    int compare = 0;
    const auto align = Qt::Alignment(headerItem()->data(column, Qt::TextAlignmentRole).toInt());
    if (align & Qt::AlignRight) {
        const double x = TextToFloatDef(a.remove(u','), 0);
        const double y = TextToFloatDef(b.remove(u','), 0);
        if (std::abs(x - y) > 0.005)
            compare = x < y ? -1 : 1;
    } else {
        compare = a.localeAwareCompare(b);
    }
    if (FOnCompare)
        FOnCompare(const_cast<TkrListView *>(this), item1, item2, compare);
    return compare;
}

void TkrListView::SortItems()
{
    const int count = topLevelItemCount();
    if (count < 2)
        return;
    QTreeWidgetItem *current = currentItem();
    const QList<QTreeWidgetItem *> selected = selectedItems();
    QList<QTreeWidgetItem *> items;
    items.reserve(count);
    for (int i = count - 1; i >= 0; --i)
        items.prepend(takeTopLevelItem(i));
    std::stable_sort(items.begin(), items.end(),
                     [this](QTreeWidgetItem *x, QTreeWidgetItem *y) { return CompareItems(x, y) < 0; });
    addTopLevelItems(items);
    if (current)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem *item : selected)
        item->setSelected(true);
}

bool TkrListView::EditCommand(TkrEditCommand command)
{
    if (state() == QAbstractItemView::EditingState)
        return false; // the caption editor has it
    switch (command) {
    case TkrEditCommand::SelectAll:
        if (selectionMode() == MultiSelection || selectionMode() == ExtendedSelection) {
            setUpdatesEnabled(false);
            selectAll();
            setUpdatesEnabled(true);
        }
        return true;
    case TkrEditCommand::Copy: {
        QStringList captions;
        for (int i = 0; i < topLevelItemCount(); ++i)
            if (QTreeWidgetItem *item = topLevelItem(i); item->isSelected())
                captions.append(item->text(0));
        if (!captions.isEmpty())
            QGuiApplication::clipboard()->setText(captions.join(QStringLiteral("\r\n")));
        return true;
    }
    default:
        return false;
    }
}

void TkrListView::keyPressEvent(QKeyEvent *e)
{
    // The view's own copy takes only the current cell.
    if (e->matches(QKeySequence::Copy)) {
        EditCommand(TkrEditCommand::Copy);
        e->accept();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

void TkrListView::startDrag(Qt::DropActions supportedActions)
{
    // Rows are dragged without a drag image.
    const QModelIndexList indexes = selectedIndexes();
    if (indexes.isEmpty())
        return;
    QMimeData *data = model()->mimeData(indexes);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(supportedActions, defaultDropAction());
}

// --- TkrTreeNode ---

TkrTreeNode::TkrTreeNode(QTreeWidget *tree, const QString &text)
    : QTreeWidgetItem(tree, NodeType)
{
    setText(0, text);
}

TkrTreeNode::TkrTreeNode(QTreeWidgetItem *parent, const QString &text)
    : QTreeWidgetItem(parent, NodeType)
{
    setText(0, text);
}

TkrTreeNode *TkrTreeNode::cast(QTreeWidgetItem *item)
{
    return item && item->type() == NodeType ? static_cast<TkrTreeNode *>(item) : nullptr;
}

void TkrTreeNode::SetSubItems(const QStringList &items)
{
    FSubItems = items;
    emitDataChanged();
}

void TkrTreeNode::AddSubItem(const QString &text)
{
    FSubItems.append(text);
    emitDataChanged();
}

void TkrTreeNode::SetSubItem(int index, const QString &text)
{
    if (index < 0 || index >= FSubItems.size())
        return;
    FSubItems[index] = text;
    emitDataChanged();
}

namespace {

template <typename Match>
TkrTreeNode *findChild(const QTreeWidgetItem *node, bool recurse, const Match &match)
{
    for (int i = 0; i < node->childCount(); ++i) {
        TkrTreeNode *child = TkrTreeNode::cast(node->child(i));
        if (!child)
            continue;
        if (match(child))
            return child;
        if (recurse)
            if (TkrTreeNode *found = findChild(child, true, match))
                return found;
    }
    return nullptr;
}

} // namespace

TkrTreeNode *TkrTreeNode::FindName(const QString &s, bool recurse) const
{
    return findChild(this, recurse, [&](TkrTreeNode *n) { return SameTextAZ(n->text(0), s); });
}

TkrTreeNode *TkrTreeNode::FindData(const void *p, bool recurse) const
{
    return findChild(this, recurse, [&](TkrTreeNode *n) { return n->Data() == p; });
}

QVariant TkrTreeNode::data(int column, int role) const
{
    if (column > 0) {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return column - 1 < FSubItems.size() ? FSubItems[column - 1] : QString();
        if (role == Qt::TextAlignmentRole) {
            const auto *view = qobject_cast<const TkrTreeView *>(treeWidget());
            if (view && column < view->HeaderControl().size())
                return int(view->HeaderControl()[column].Alignment | Qt::AlignVCenter);
        }
    }
    return QTreeWidgetItem::data(column, role);
}

// --- TkrTreeView ---

namespace {

// Sub-items: the form's drawing hook first, then the text cut with an
// ellipsis inside a margin of 5 pixels.
class SubItemDelegate : public QStyledItemDelegate
{
public:
    explicit SubItemDelegate(TkrTreeView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() == 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        TkrTreeNode *node = TkrTreeNode::cast(m_view->itemFromIndex(index));
        if (!node) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const int sub = index.column() - 1;
        if (sub >= node->SubItems().size())
            return;
        bool defaultDraw = true;
        if (const auto &hook = m_view->OnCustomDrawSubItem())
            hook(m_view, node, sub, painter, option, defaultDraw);
        if (!defaultDraw)
            return;
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QRect r = option.rect.adjusted(5, 0, -5, 0);
        const Qt::Alignment align = (index.column() < m_view->HeaderControl().size()
                                         ? m_view->HeaderControl()[index.column()].Alignment
                                         : Qt::AlignLeft) &
                                    Qt::AlignHorizontal_Mask;
        painter->save();
        painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                   : QPalette::Text));
        painter->drawText(r, int(align | Qt::AlignVCenter | Qt::TextSingleLine),
                          option.fontMetrics.elidedText(node->SubItems()[sub], Qt::ElideRight, r.width()));
        painter->restore();
    }

private:
    TkrTreeView *m_view; // owns the delegate
};

} // namespace

TkrTreeView::TkrTreeView(QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setItemDelegate(new SubItemDelegate(this));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TkrTreeView::OnScroll);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &TkrTreeView::OnScroll);
}

TkrTreeNode *TkrTreeView::AddChild(TkrTreeNode *parent, const QString &text)
{
    return parent ? new TkrTreeNode(parent, text) : new TkrTreeNode(this, text);
}

TkrTreeNode *TkrTreeView::Selected() const
{
    return TkrTreeNode::cast(currentItem());
}

void TkrTreeView::SetHeaderControl(const QList<TkrHeaderSection> &sections)
{
    if (sections == FSections)
        return;
    FSections = sections;
    if (sections.isEmpty()) {
        setColumnCount(1);
        setHeaderHidden(true);
        viewport()->update();
        return;
    }
    setColumnCount(int(sections.size()));
    QStringList labels;
    for (const TkrHeaderSection &s : sections)
        labels.append(s.Text);
    setHeaderLabels(labels);
    for (int i = 0; i < sections.size(); ++i) {
        headerItem()->setTextAlignment(i, sections[i].Alignment | Qt::AlignVCenter);
        if (sections[i].Width > 0)
            header()->resizeSection(i, sections[i].Width);
    }
    setHeaderHidden(false);
    viewport()->update();
}

void TkrTreeView::mousePressEvent(QMouseEvent *e)
{
    if (!itemAt(e->position().toPoint())) {
        clearSelection();
        setCurrentItem(nullptr);
        e->accept();
        return;
    }
    QTreeWidget::mousePressEvent(e);
}

// --- TkrToolBar ---

TkrToolBar::TkrToolBar(QWidget *parent)
    : QToolBar(parent)
{
}

void TkrToolBar::actionEvent(QActionEvent *event)
{
    if (event->type() == QEvent::ActionAdded)
        if (QAction *a = event->action())
            if (const QKeySequence key = QKeySequence::mnemonic(a->text()); !key.isEmpty()) {
                QList<QKeySequence> keys = a->shortcuts();
                if (!keys.contains(key)) {
                    keys.append(key);
                    a->setShortcuts(keys);
                }
            }
    QToolBar::actionEvent(event);
}
