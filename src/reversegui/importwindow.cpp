/*
 * Gives import dialogs their shared handling of file lists, drops, actions and closing. Key
 * presses in watched lists and dropped files are turned into calls of the virtual methods that a
 * derived window supplies. The derived window sets FRunning around its run, and both ways of
 * closing look at it.
 */
#include "reversegui/importwindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>

#include "controls/modelhost.h"
#include "diagram/model.h"
#include "platform/abort.h"
#include "platform/msgbox.h"
#include "reversegui/filepanel.h"

using namespace Qt::StringLiterals;

TkrImportWindow::TkrImportWindow(QWidget *parent)
    : QDialog(parent)
{
    setAcceptDrops(true);
}

bool TkrImportWindow::BackUpBeforeImport(TkrModel *doc)
{
    try {
        doc->SaveToDelFile(doc->DelFileName());
    } catch (const EkrError &e) {
        MsgBox(e.message(), MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

void TkrImportWindow::WatchFileList(QListWidget *list)
{
    FFileLists << list;
    list->installEventFilter(this);
}

bool TkrImportWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Several lists share this one filter. A handled key is swallowed, so Enter does not go on to
    // the dialog, where it could press a button.
    if (event->type() == QEvent::KeyPress && FFileLists.contains(watched)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OpenSelectedEntries();
            return true;
        }
        if (key == Qt::Key_Delete) {
            DeleteSelectedEntries();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TkrImportWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Without this acceptance Qt delivers no drop, so dragged plain text is turned away here.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TkrImportWindow::dropEvent(QDropEvent *event)
{
    AddDroppedFiles(DroppedFiles(event->mimeData()));
    event->acceptProposedAction();
}

void TkrImportWindow::closeEvent(QCloseEvent *event)
{
    // A run in progress ends first: its model is being written.
    if (FRunning) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape in a QDialog calls reject without a close event, so the check in closeEvent alone would
// not hold the window.
void TkrImportWindow::reject()
{
    if (!FRunning)
        QDialog::reject();
}

void TkrImportWindow::MakeListActions()
{
    actExec = NewFormAction(this, "actExec", u"実行"_s, u"実行|選択したスクリプトファイルを実行します。"_s);
    actSelect =
        NewFormAction(this, "actSelect", u"≪"_s, u"選択|選択中のスクリプトを実行予定リストに追加します。"_s);
    actUp = NewFormAction(this, "actUp", u"上に移動"_s,
                          u"上に移動|選択したスクリプトファイルを上に移動します。"_s, 26);
    actDown = NewFormAction(this, "actDown", u"下に移動"_s,
                            u"下に移動|選択したスクリプトファイルを下に移動します。"_s, 27);
    actDelete = NewFormAction(this, "actDelete", u"削除"_s,
                              u"削除|選択したスクリプトファイルを実行予定リストより削除します。"_s, 21);
    actExit = NewFormAction(this, "actExit", u"終了"_s, u"終了|画面を閉じます。"_s);
    actHelp = NewFormAction(this, "actHelp", u"ヘルプ"_s, QString());
}

// The state and the area are read before the delete, which destroys the subwindow and the host's
// widget with it; callers must not use the host afterwards. A parent that is no QMdiSubWindow is
// just deleted.
void CloseRunWindow(TkrModelHost *host)
{
    QWidget *frame = host->HostWidget()->parentWidget();
    auto *sub = qobject_cast<QMdiSubWindow *>(frame);
    const bool maximized = sub != nullptr && sub->isMaximized();
    QMdiArea *area = sub != nullptr ? sub->mdiArea() : nullptr;
    delete frame;
    if (maximized && area != nullptr)
        if (QMdiSubWindow *next = area->currentSubWindow())
            next->showMaximized();
}
