#include "reversegui/importwindow.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>

#include "diagram/model.h"
#include "platform/abort.h"
#include "platform/msgbox.h"
#include "reversegui/filepanel.h"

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

void TkrImportWindow::reject()
{
    if (!FRunning)
        QDialog::reject();
}
