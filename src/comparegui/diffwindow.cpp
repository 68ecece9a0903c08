/*
 * Shared base for the comparison result windows and their setup dialogs, plus a few helpers for
 * files and messages. The result window turns a difference tree into list rows that each keep a
 * pointer to their node, so a click, key or button can get from the current row back to the node,
 * and the codes are redrawn from the nodes afterwards. What a rebuild, search, toggle or export
 * means is left to functions called from here. The list has to be added before a tree is shown,
 * and a shown tree must stay alive as long as its rows. The setup dialog closes as accepted once
 * its start callback agrees.
 */
#include "comparegui/diffwindow.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "common/krenv.h"
#include "common/kroption.h"
#include "common/krutils.h"
#include "controls/formgeometry.h"
#include "controls/krcomctrls.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "controls/krstdctl.h"
#include "controls/mainhost.h"
#include "model/waitcursor.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// Role on column 0 that holds the node pointer. Plain Qt::UserRole is taken by the code value in
// ShowCodes, so with this offset the two stay apart even if the code column were column 0.
constexpr int kNodeRole = Qt::UserRole + 1;

// At most this many lines of a list in a message; the rest are counted.
constexpr int kListedLines = 20;

} // namespace

TfrmDiffWindow::TfrmDiffWindow(QWidget *parent)
    : QDialog(parent)
{
}

// The returned layout is already installed on the dialog and owned by it. A widget accepts one
// layout, so this is meant to run once per window.
QVBoxLayout *TfrmDiffWindow::MakeWindow(const char *name, const QString &title, int icon)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(title);
    setWindowIcon(MainImage(icon));
    resize(760, 520);
    return new QVBoxLayout(this);
}

QAction *TfrmDiffWindow::AddKindButton(TkrToolBar *bar, const char *name, const QString &caption, int image)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(a->text());
    a->setCheckable(true);
    a->setChecked(true);
    SetActionImage(a, image);
    bar->addAction(a);
    // Connected after setChecked(true), so that building the bar does not set off a Rebuild; from
    // here on each change of the button does.
    connect(a, &QAction::toggled, this, [this] { Rebuild(); });
    return a;
}

TkrToolBar *TfrmDiffWindow::MakeCodeBar()
{
    auto *bar = new TkrToolBar(this);
    bar->setObjectName(u"tolCmd"_s);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return bar;
}

// The hint has the form "short|long": "A|B" gives tooltip A and status text B. Without a bar the
// whole hint becomes the tooltip and the status text stays empty.
QAction *TfrmDiffWindow::AddCodeButton(TkrToolBar *bar, const char *name, const QString &caption, int image,
                                       int code, int minWidth, const QString &hint)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    if (!hint.isEmpty()) {
        a->setToolTip(hint.section(u'|', 0, 0));
        a->setStatusTip(hint.section(u'|', 1));
    }
    SetButtonImage(a, image);
    bar->addAction(a);
    // The tool bar creates the button for an action in addAction, so the minimum width can be set
    // only after that call.
    if (QWidget *w = bar->widgetForAction(a))
        w->setMinimumWidth(minWidth);
    connect(a, &QAction::triggered, this, [this, code] { SetCode(code); });
    // UpdateActions enables and disables the buttons through this list, so a code button missing
    // from it would stay enabled with no row selected.
    FCodeButtons << a;
    return a;
}

void TfrmDiffWindow::AddButtons(QBoxLayout *root, const QString &cancel, int helpContext)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = AddNamedButton(this, buttons, "btnOk", u"開始"_s);
    btnExcel = AddNamedButton(this, buttons, "btnExcel", u"E&xcel"_s);
    btnCancel = AddNamedButton(this, buttons, "btnCancel", cancel);
    btnHelp = AddNamedButton(this, buttons, "btnHelp", u"ヘルプ"_s);
    SetFormHelp(this, btnHelp, helpContext);
    root->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, [this] { Start(); });
    connect(btnExcel, &QPushButton::clicked, this, [this] { Excel(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs the dialog modally and stores its geometry whether it was accepted or rejected.
int TfrmDiffWindow::Run(const QString &layoutKey, const std::function<void()> &shown)
{
    // Queued before exec but delivered by its event loop, so long work in the callback starts once
    // the dialog is running instead of delaying it.
    if (shown)
        QMetaObject::invokeMethod(this, shown, Qt::QueuedConnection);
    const int result = exec();
    SaveFormGeometry(this, layoutKey);
    return result;
}

// Redraws the code cell of all rows from their nodes without rebuilding the list, so selection,
// folding and scroll position survive. Does nothing when the list has no code column.
void TfrmDiffWindow::ShowCodes()
{
    if (FCodeColumn < 0)
        return;
    for (QTreeWidgetItemIterator it(lstCompare); *it; ++it) {
        // A negative image sets an empty icon, because a row that lost its code would otherwise
        // keep the old one.
        const TCodeCell cell = CodeCell(NodeOf(*it));
        (*it)->setIcon(FCodeColumn, cell.Image >= 0 ? ButtonImage(cell.Image) : QIcon());
        (*it)->setData(FCodeColumn, Qt::UserRole, cell.Value);
    }
}

void TfrmDiffWindow::SetCode(int code)
{
    TkrDiffNode *n = NodeOf(lstCompare->currentItem());
    if (!n)
        return;
    GiveCode(n, code);
    // All rows are redrawn, not just the current one: giving a code can change others too, as
    // TkrZevCompare::SetPriority does for the ancestors.
    ShowCodes();
    UpdateActions();
}

void TfrmDiffWindow::UpdateActions()
{
    // The null test lets this run before AddList has created the list; the code buttons are then
    // disabled.
    const bool selected = lstCompare && lstCompare->currentItem() != nullptr;
    for (QAction *a : FCodeButtons)
        a->setEnabled(selected);
}

void TfrmDiffWindow::AddSearch(QBoxLayout *row)
{
    txtSearch = new TkrStrEdit(this);
    txtSearch->setObjectName(u"txtSearch"_s);
    txtSearch->SetMaxLength(100);
    // Lets eventFilter turn Enter in this box into a search.
    txtSearch->installEventFilter(this);
    row->addWidget(txtSearch);
    auto *search = new TkrToolBar(this);
    search->setObjectName(u"tolSearch"_s);
    auto searchAction = [&](const char *name, const QString &caption, int image, TkrDiffSearch how) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        SetActionImage(a, image);
        search->addAction(a);
        connect(a, &QAction::triggered, this, [this, how] { Search(how); });
        return a;
    };
    actSearch = searchAction("actSearch", u"検索"_s, 37, TkrDiffSearch::FromTop);
    actSearchForward = searchAction("actSearchForward", u"次を検索"_s, 95, TkrDiffSearch::Forward);
    actSearchBackward = searchAction("actSearchBackward", u"前を検索"_s, 94, TkrDiffSearch::Backward);
    row->addWidget(search);
}

// Each entry of texts says what its column shows: -1 the node's own text, -2 the code, 0 or more
// that index into the node's SubItems.
void TfrmDiffWindow::AddList(QBoxLayout *root, const QStringList &headers, const std::array<int, 4> &widths,
                             const std::array<int, 4> &texts)
{
    FTexts = texts;
    // With texts {-1, -2, 0, 1} the code column is 1. Without a -2 the search ends at 4, which
    // becomes -1, the value ShowCodes takes as no code column.
    FCodeColumn = int(std::find(texts.begin(), texts.end(), -2) - texts.begin());
    if (FCodeColumn >= 4)
        FCodeColumn = -1;
    lstCompare = new QTreeWidget(this);
    lstCompare->setObjectName(u"lstCompare"_s);
    lstCompare->setColumnCount(4);
    lstCompare->setHeaderLabels(headers);
    lstCompare->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstCompare->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstCompare->setIndentation(19);
    // A double click chooses for the row; it does not fold it.
    lstCompare->setExpandsOnDoubleClick(false);
    for (int c = 0; c < 4; ++c)
        lstCompare->setColumnWidth(c, widths[c]);
    lstCompare->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lstCompare->installEventFilter(this);
    connect(lstCompare, &QTreeWidget::itemDoubleClicked, this, [this] { Toggle(); });
    connect(lstCompare, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
    root->addWidget(lstCompare, 1);
}

// Rebuilds the list from the tree, leaving out the root itself. The rows keep raw node pointers,
// so after the tree is built anew or freed this must run again before a row is used.
void TfrmDiffWindow::ShowTree(const TkrDiffTree &tree)
{
    lstCompare->clear();
    std::function<void(QTreeWidgetItem *, const TkrDiffNode *)> add = [&](QTreeWidgetItem *parent,
                                                                           const TkrDiffNode *n) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(lstCompare);
        // A -2 column gets no text here; ShowCodes fills it once the rows exist.
        for (int c = 0; c < 4; ++c)
            if (FTexts[c] == -1)
                item->setText(c, n->Text);
            else if (FTexts[c] >= 0)
                item->setText(c, n->SubItems[FTexts[c]]);
        if (n->Image >= 0)
            item->setIcon(0, MainImage(n->Image));
        // The pointer is stored without const because SetCode changes the node through it,
        // although the tree comes in as const. It must be stored as void *, the type NodeOf reads
        // back.
        item->setData(0, kNodeRole, QVariant::fromValue(const_cast<void *>(static_cast<const void *>(n))));
        for (const auto &c : n->Children)
            add(item, c.get());
    };
    for (const auto &c : tree.Root()->Children)
        add(nullptr, c.get());
    lstCompare->expandAll();
    ShowCodes();
    // Brings the first row back into view after everything has been expanded.
    if (lstCompare->topLevelItemCount() > 0)
        lstCompare->scrollToItem(lstCompare->topLevelItem(0));
    UpdateActions();
}

TkrDiffNode *TfrmDiffWindow::NodeOf(const QTreeWidgetItem *item) const
{
    return item ? static_cast<TkrDiffNode *>(item->data(0, kNodeRole).value<void *>()) : nullptr;
}

// Walks the rows comparing pointers, so the cost grows with the size of the list; null when no row
// shows the node.
QTreeWidgetItem *TfrmDiffWindow::ItemOf(const TkrDiffNode *node) const
{
    QTreeWidgetItemIterator it(lstCompare);
    for (; *it; ++it)
        if (NodeOf(*it) == node)
            return *it;
    return nullptr;
}

// The search starts from the current row's node, or from null when none is selected. If nothing is
// found, selection and scroll position stay as they are.
void TfrmDiffWindow::Find(const TkrDiffTree &tree, const QString &needle, TkrDiffSearch how)
{
    TkrDiffNode *found = FindDiffNode(tree, needle, how, NodeOf(lstCompare->currentItem()));
    if (QTreeWidgetItem *item = found ? ItemOf(found) : nullptr) {
        lstCompare->setCurrentItem(item);
        lstCompare->scrollToItem(item);
    }
}

// Asks for a path, lets write produce the file and reports the outcome. An empty path, also the
// result of an empty dialog function, ends it silently.
void TfrmDiffWindow::SaveDiffList(const std::function<QString(QWidget *, const QString &)> &dialog,
                                  const QString &base,
                                  const std::function<void(const QString &, const QStringList &)> &write)
{
    QStringList headers;
    for (int c = 0; c < lstCompare->columnCount(); ++c)
        headers << lstCompare->headerItem()->text(c);
    // The folder is joined to the name without a separator, so ERDFolder must end in a slash; the
    // last line of this function keeps it that way.
    const QString proposed = UniqueFileName(gOption.ERDFolder + base + gExcelExt);
    const QString path = dialog ? dialog(this, proposed) : QString();
    if (path.isEmpty())
        return;
    try {
        // Lives only inside the try block, so it is gone before either message box opens, also
        // when write throws.
        TkrSQLWaitCursor wait;
        write(path, headers);
    } catch (const EkrError &e) {
        MsgBox(e.message(), MB_OK | MB_ICONERROR);
        return;
    }
    MsgBox(u"ファイルに出力しました。"_s, MB_OK | MB_ICONINFORMATION);
    // Reached only after a successful write, so a cancelled or failed export leaves the remembered
    // folder alone.
    gOption.ERDFolder = QFileInfo(path).absolutePath() + u'/';
}

// Returning true consumes the key. Otherwise Enter would travel on to the dialog, where it can
// press the default button.
bool TfrmDiffWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Enter searches forward and Shift+Enter backward; with Ctrl or Alt held the key passes
        // through untouched.
        if (watched == txtSearch && enter && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            Search(k->modifiers() & Qt::ShiftModifier ? TkrDiffSearch::Backward : TkrDiffSearch::Forward);
            return true;
        }
        if (watched == lstCompare && (enter || k->key() == Qt::Key_Space)) {
            Toggle();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Fits the dialog parameter of SaveDiffList: cancelling returns an empty string, which stops the
// export there. The proposal is split because the dialog takes folder and file name separately.
QString AskDiffListFile(QWidget *parent, const QString &proposed)
{
    QFileDialog dlg(parent, QString(), QFileInfo(proposed).absolutePath(), ExcelFileFilter());
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.selectFile(QFileInfo(proposed).fileName());
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                              : QString();
}

// Keeps a message box to a readable height: 25 lines become the first 20 plus one line counting
// the other 5, while exactly 20 come back unchanged.
QStringList ListedLines(const QStringList &lines)
{
    QStringList out = lines.mid(0, kListedLines);
    if (lines.size() > kListedLines)
        out << u"ほか %1 件"_s.arg(lines.size() - kListedLines);
    return out;
}

// Prefers the main window as parent and uses the fallback when no main host exists.
QWidget *CompareParent(QWidget *fallback)
{
    TkrMainHost *main = TkrMainHost::Main();
    return main ? main->MainWidget() : fallback;
}

TfrmCompSetup::TfrmCompSetup(QWidget *parent, const char *name, const QString &title, int width, int height)
    : QDialog(parent)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(title);
    setWindowIcon(MainImage(51));
    resize(width, height);
    Root = new QVBoxLayout(this);
    pagCompare = new QTabWidget(this);
    pagCompare->setObjectName(u"pagCompare"_s);
    Root->addWidget(pagCompare, 1);
    // Created without a parent; addTab hands it over to the tab widget.
    General = new QWidget;
    General->setObjectName(u"tabGeneral"_s);
    pagCompare->addTab(General, u"全般"_s);
    GeneralLayout = new QVBoxLayout(General);
}

void TfrmCompSetup::AddButtons(int helpContext, const std::function<bool()> &start)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *ok = AddNamedButton(this, buttons, "btnOk", u"開始"_s);
    QPushButton *cancel = AddNamedButton(this, buttons, "btnCancel", u"キャンセル"_s);
    SetFormHelp(this, AddNamedButton(this, buttons, "btnHelp", u"ヘルプ"_s), helpContext);
    ok->setDefault(true);
    Root->addLayout(buttons);
    // start is captured by value because the parameter is a reference that may be gone by the time
    // of the click. When it returns false the dialog stays open, so the input can be corrected.
    connect(ok, &QPushButton::clicked, this, [this, start] {
        if (start())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The buttons come back in the order given, with the first one checked. They exclude one another
// because they share the group box as parent, so several groups on the page stay independent.
QList<QRadioButton *> TfrmCompSetup::AddRadioGroup(const char *name, const QString &title,
                                                   const QList<std::pair<const char *, QString>> &buttons)
{
    auto *group = new QGroupBox(title, General);
    group->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(group);
    QList<QRadioButton *> out;
    for (const auto &[button, caption] : buttons) {
        auto *r = new QRadioButton(caption, group);
        r->setObjectName(QLatin1String(button));
        layout->addWidget(r);
        out << r;
    }
    if (!out.isEmpty())
        out.first()->setChecked(true);
    GeneralLayout->addWidget(group);
    return out;
}

// fill runs after the geometry is restored and the first page chosen, so it can override both, and
// before the dialog appears. The geometry is saved on cancel too.
int TfrmCompSetup::Run(const QString &layoutKey, const std::function<void()> &fill)
{
    LoadFormGeometry(this, layoutKey);
    pagCompare->setCurrentIndex(0);
    if (fill)
        fill();
    const int result = exec();
    SaveFormGeometry(this, layoutKey);
    return result;
}
