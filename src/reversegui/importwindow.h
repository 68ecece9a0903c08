#pragma once
// What the import windows (scripts, workbooks) do alike with their lists of
// files: Enter opens the selected entries and Delete takes them off the list,
// files dropped on the window join the list, and the window does not close
// while a run reads.

#include <QDialog>

class QAction;
class QListWidget;
class TkrModel;
class TkrModelHost;

// Closes a model window a run made and filled with nothing. The window that
// becomes active takes the maximised state the closed one had: the area
// restores every other window while one is maximised, and the user's own
// would be left a small tile, which later windows then copy.
void CloseRunWindow(TkrModelHost *host);

class TkrImportWindow : public QDialog
{
    Q_OBJECT

public:
    explicit TkrImportWindow(QWidget *parent);

    // The run list's actions, alike in both windows.
    QAction *actExec = nullptr, *actSelect = nullptr, *actUp = nullptr, *actDown = nullptr,
            *actDelete = nullptr, *actExit = nullptr, *actHelp = nullptr;

protected:
    // Enter and Delete of the list go to the window.
    void WatchFileList(QListWidget *list);
    virtual void OpenSelectedEntries() = 0;
    virtual void DeleteSelectedEntries() = 0;
    virtual void AddDroppedFiles(const QStringList &paths) = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

    // Before a run into the user's model: its delete backup, so that
    // "削除前に戻る" takes the model back as it was. False after a failed
    // write, which was shown; the run must not start then.
    static bool BackUpBeforeImport(TkrModel *doc);

    void MakeListActions();

    bool FRunning = false;

private:
    QList<QListWidget *> FFileLists;
};
