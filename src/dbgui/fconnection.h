#pragma once
// "接続先リスト取込": copies connections that older versions of the program
// stored into the current connection list.

#include <QDialog>
#include <QList>

#include "common/logonimport.h"

class QAction;
class TkrListView;

class TfrmConnection : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmConnection(QWidget *parent);

    // AList is the calling logon dialog's list; true when the import ran.
    // Without connections to offer it shows a message and answers false.
    static bool ShowWindow(TkrListView *AList);

    void ScanOldConnections();
    void ImportConnections(TkrListView *AList);

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void LoadLayout();
    void SaveLayout();

    TkrListView *lstUserID = nullptr;
    QAction *actImport = nullptr;
    QAction *actExit = nullptr;
    QList<TkrOldConnection> FRows; // one per row of lstUserID, in row order
};
