/*
 * Shows the stored generations of one model file in a modal dialog, where they can be compared,
 * rolled back to or deleted. Each row carries its file path and generation number as item data,
 * and the commands work from those rather than from the shown text. The number of selected rows
 * decides which actions are enabled, and the commands check it again before acting. Comparing goes
 * through a handler registered for the whole program, rolling back through a callback of the host.
 * Column widths and window geometry are loaded in the constructor and saved once the dialog has
 * closed.
 */
#include "app/fhistory.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/formgeometry.h"
#include "common/history.h"
#include "common/kroption.h"
#include "platform/abort.h"
#include "common/krreg.h"
#include "controls/krcomctrls.h"
#include "controls/krimagelist.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// The one place the handler lives; setter and getter both go through this reference.
TkrZevCompareHandler &CompareHandlerStore()
{
    // A local static is built on the first call, so a handler can be registered even during static
    // initialization of another unit.
    static TkrZevCompareHandler handler;
    return handler;
}

const QString kHistoryLayoutKey = u"GUI/HISTORY"_s;

// The hourglass while a command works.
struct WaitCursor
{
    // Qt stacks override cursors, so each set needs exactly one restore. The destructor supplies
    // it even when an exception leaves the scope, and the deleted copy operations prevent a second
    // restore.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

// An empty handler switches comparing off. A dialog already open greys the action only at its next
// UpdateActions; until then actCompExecute checks for itself.
void SetZevCompareHandler(TkrZevCompareHandler handler)
{
    CompareHandlerStore() = std::move(handler);
}

const TkrZevCompareHandler &ZevCompareHandler()
{
    return CompareHandlerStore();
}

TfrmHistory::TfrmHistory(const TkrHistoryHost &host, const QString &historyFolder, QWidget *parent)
    : QDialog(parent)
    , FHost(host)
    , FFolder(historyFolder)
{
    setObjectName(u"frmHistory"_s);
    setWindowTitle(u"ZEVファイルの保存履歴"_s);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(380, 461);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tolCmd = new QToolBar(this);
    tolCmd->setObjectName(u"tolCmd"_s);
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tolCmd->setIconSize(QSize(20, 20));
    auto action = [this](const char *name, const QString &text) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // Toolbar and context menu share these four actions, so enabling or disabling one in
    // UpdateActions reaches both.
    actComp = action("actComp", u"比較(&O)"_s);
    actDelete = action("actDelete", u"履歴の削除(&D)"_s);
    actRollBack = action("actRollBack", u"ロールバック(&R)"_s);
    actClose = action("actClose", u"終了(&X)"_s);
    setWindowIcon(MainImage(imgSaveHistory));
    SetButtonImage(actComp, imgCompare);
    SetButtonImage(actDelete, imgDelete);
    SetButtonImage(actRollBack, imgRevert);
    SetButtonImage(actClose, imgExit);
    auto button = [this](QAction *a, const char *name, const QString &caption) {
        auto *b = new QToolButton(tolCmd);
        b->setObjectName(QString::fromLatin1(name));
        b->setDefaultAction(a);
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tolCmd->addWidget(b);
    };
    button(actComp, "btnComp", u"比較(&O)"_s);
    button(actDelete, "btnDelete", u"削除(&D)"_s);
    button(actRollBack, "btnRollBack", u"ﾛｰﾙﾊﾞｯｸ(&R)"_s);
    button(actClose, "btnClose", u"終了(&X)"_s);
    layout->addWidget(tolCmd);

    lstZevList = new TkrListView(this);
    lstZevList->setObjectName(u"lstZevList"_s);
    lstZevList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstZevList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstZevList->setRootIsDecorated(false);
    lstZevList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstZevList->setHeaderLabels({u"No."_s, u"保存日時"_s, u"ファイルサイズ"_s});
    lstZevList->header()->setStretchLastSection(true);
    lstZevList->setColumnWidth(1, 150);
    QFont listFont(u"ＭＳ Ｐゴシック"_s);
    listFont.setPixelSize(13);
    lstZevList->setFont(listFont);
    lstZevList->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(lstZevList, 1);

    stsMain = new QStatusBar(this);
    stsMain->setObjectName(u"stsMain"_s);
    stsMain->showMessage(u"1行選択：展開中のファイルと比較　2行選択：選択されたファイル同士を比較"_s);
    layout->addWidget(stsMain);

    auto *popHistory = new QMenu(this);
    popHistory->setObjectName(u"popHistory"_s);
    popHistory->addAction(actComp);
    popHistory->addAction(actRollBack);
    popHistory->addAction(actDelete);
    connect(lstZevList, &QWidget::customContextMenuRequested, this, [this, popHistory](const QPoint &p) {
        popHistory->popup(lstZevList->viewport()->mapToGlobal(p));
    });

    connect(actComp, &QAction::triggered, this, &TfrmHistory::actCompExecute);
    connect(actRollBack, &QAction::triggered, this, &TfrmHistory::actRollBackExecute);
    connect(actDelete, &QAction::triggered, this, &TfrmHistory::actDeleteExecute);
    connect(actClose, &QAction::triggered, this, &QDialog::reject);
    connect(lstZevList, &QTreeWidget::itemSelectionChanged, this, &TfrmHistory::UpdateActions);

    // The order matters: FitTexts measures the rows LoadList has filled in and takes the widths
    // LoadLayout has restored as its lower limit.
    LoadList();
    LoadLayout();
    FitTexts();
}

void TfrmHistory::FitTexts()
{
    // A stored or design width stays, but never below what the column holds.
    for (int i = 0; i < 2; ++i) {
        // Read first, because resizeColumnToContents overwrites the width. With 150 kept, contents
        // needing 120 leave 150, while contents needing 170 widen the column to 170. The last
        // column is left out, as the header stretches it.
        const int kept = lstZevList->columnWidth(i);
        lstZevList->resizeColumnToContents(i);
        lstZevList->setColumnWidth(i, std::max(kept, lstZevList->columnWidth(i)));
    }
    // The hint is the only guide to the two ways of comparing: the window is
    // at least wide enough to show it whole (with the size grip beside it).
    const int hint = stsMain->fontMetrics().horizontalAdvance(stsMain->currentMessage()) +
                     stsMain->style()->pixelMetric(QStyle::PM_SizeGripSize) + 24;
    if (width() < hint)
        resize(hint, height());
}

TfrmHistory::~TfrmHistory() = default;

void TfrmHistory::ShowWindow(const TkrHistoryHost &host, QWidget *parent)
{
    TfrmHistory form(host, gOption.HistoryFolder, parent);
    // Blocks until the dialog is closed. The form lives on the stack and still exists afterwards,
    // so its layout is saved whichever way it was closed.
    form.exec();
    form.SaveLayout();
}

void TfrmHistory::LoadList()
{
    lstZevList->setUpdatesEnabled(false);
    lstZevList->clear();
    const QLocale locale;
    for (const TkrHistoryEntry &e : ListModelHistory(FFolder, FHost.FileName)) {
        auto *item = new QTreeWidgetItem(lstZevList);
        // Pads to at least three digits: generation 7 shows as 007, while 1000 stays 1000.
        item->setText(0, u"%1"_s.arg(e.Generation, 3, 10, QChar(u'0')));
        item->setText(1, locale.toString(e.Modified, QLocale::ShortFormat));
        item->setText(2, HistorySizeText(e.Size));
        // The path is what SelectedFiles returns, the number what actDeleteExecute passes on; both
        // must stay on column 0 under these roles.
        item->setData(0, Qt::UserRole, e.Path);
        item->setData(0, Qt::UserRole + 1, e.Generation);
    }
    lstZevList->setUpdatesEnabled(true);
    // On the first fill nothing was selected before, so no selection signal would come to disable
    // the actions.
    UpdateActions();
}

void TfrmHistory::UpdateActions()
{
    const int n = int(lstZevList->selectedItems().size());
    actComp->setEnabled(ZevCompareHandler() && (n == 1 || n == 2));
    // The host may leave RollBack unset; the action then stays disabled.
    actRollBack->setEnabled(n == 1 && bool(FHost.RollBack));
    actDelete->setEnabled(n >= 1);
}

// Walks the rows from top to bottom instead of using selectedItems(), so the result follows list
// order and not the order of clicking. When two files are compared, the upper row is therefore the
// first argument.
QStringList TfrmHistory::SelectedFiles() const
{
    QStringList files;
    for (int i = 0; i < lstZevList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lstZevList->topLevelItem(i);
        if (item->isSelected())
            files << item->data(0, Qt::UserRole).toString();
    }
    return files;
}

void TfrmHistory::actCompExecute()
{
    const QStringList files = SelectedFiles();
    const TkrZevCompareHandler &compare = ZevCompareHandler();
    if (!compare || files.isEmpty() || files.size() > 2)
        return;
    if (files.size() == 1) {
        // The comparison gets the open model by its file name, so unsaved edits would be missing
        // from it. A host without IsModified counts as unmodified.
        if (FHost.IsModified && FHost.IsModified()) {
            MsgBox(u"展開中のファイルは変更されています。ファイルを保存後、比較を行なってください。"_s,
                   MB_ICONEXCLAMATION);
            return;
        }
        compare(FHost.FileName, files.first(), true);
    } else {
        compare(files[0], files[1], true);
    }
}

void TfrmHistory::actRollBackExecute()
{
    const QStringList files = SelectedFiles();
    if (files.size() != 1 || !FHost.RollBack)
        return;
    if (MsgBox(u"指定の位置にロールバックします。よろしいですか？"_s, MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;
    // The roll-back replaces the open model: unsaved edits would go silently.
    if (FHost.IsModified && FHost.IsModified() &&
        MsgBox(u"展開中のファイルは変更されています。変更を破棄してロールバックしますか？"_s,
               MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
        return;
    try {
        // Declared inside the try block, so the normal cursor is back before either the handler or
        // the success message runs. Exceptions other than EAbort pass on to the caller.
        WaitCursor wait;
        FHost.RollBack(files.first());
    } catch (const EAbort &) {
        return; // the failure was told; no word of success
    }
    MsgBox(u"ロールバックが完了しました。"_s, MB_ICONINFORMATION);
}

void TfrmHistory::actDeleteExecute()
{
    QList<int> generations;
    for (QTreeWidgetItem *item : lstZevList->selectedItems())
        generations << item->data(0, Qt::UserRole + 1).toInt();
    if (generations.isEmpty())
        return;
    if (MsgBox(u"履歴を削除します。よろしいですか？"_s, MB_YESNO | MB_ICONINFORMATION) == IDYES) {
        QStringList failed;
        {
            // The inner block ends the hourglass before a message box opens.
            WaitCursor wait;
            DeleteModelHistory(FFolder, FHost.FileName, generations, &failed);
        }
        if (failed.isEmpty())
            MsgBox(u"削除が完了しました。"_s, MB_ICONINFORMATION);
        else
            MsgBox(u"次のファイルを削除または名前の変更ができませんでした。\n"_s + failed.join(u'\n'),
                   MB_ICONEXCLAMATION);
    }
    // Runs after a refusal too, which drops the selection. After a deletion the numbers must be
    // read anew, since remaining files may have been renamed, and after a partial failure the list
    // shows what is still there.
    LoadList();
}

void TfrmHistory::LoadLayout()
{
    LoadFormGeometry(this, kHistoryLayoutKey);
    TkrRegistry reg;
    if (!reg.KeyExists(kHistoryLayoutKey) || !reg.OpenKey(kHistoryLayoutKey, false))
        return;
    // The current width is the default, so a column without a stored value keeps its width.
    for (int i = 0; i < 3; ++i)
        lstZevList->setColumnWidth(i, reg.GetInteger(u"COL%1"_s.arg(i), lstZevList->columnWidth(i)));
    reg.CloseKey();
}

// Stores the widths as they stand at closing, including what FitTexts or the user widened, under
// the names COL0 to COL2 that LoadLayout reads.
void TfrmHistory::SaveLayout() const
{
    SaveFormGeometry(this, kHistoryLayoutKey);
    TkrRegistry reg;
    if (!reg.OpenKey(kHistoryLayoutKey, true))
        return;
    for (int i = 0; i < 3; ++i)
        reg.WriteInteger(u"COL%1"_s.arg(i), lstZevList->columnWidth(i));
    reg.CloseKey();
}
