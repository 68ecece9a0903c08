#pragma once
// "データ取込(Insert文生成)": logs on, lists the owners and tables of the
// connected database, and writes the rows of the ticked tables as INSERT
// scripts for a chosen database type (migrate/insertexport.h does the
// writing). The model is only read, for the quoting of names; the source
// type stays with the window.

#include <QDialog>

#include <functional>

#include "common/krtypes.h"
#include "controls/escapewatch.h"
#include "controls/mainhost.h"
#include "db/reverserun.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class TkrComboBox;
class TkrStrEdit;

class TfrmInsertOutPut : public QDialog
{
    Q_OBJECT

public:
    // Logs on, then shows the window modally for the model of the model window.
    static void ShowWindow(TkrModelHost *owner);
    // Test hooks: called with the window once it shows; the folder chooser
    // (empty: cancelled).
    static std::function<void(TfrmInsertOutPut *)> OnShown;
    static std::function<QString(QWidget *parent, const QString &start)> FolderDialog;

    void btnOkClick();
    void btnERDFolderClick();
    void btnSelectAllClick() { CheckAll(true); }
    void btnClearAllClick() { CheckAll(false); }
    void RefreshObjectList();
    // The ticked rows as run items, in list order.
    TReverseItems CheckedItems() const;
    // The type the rows are read from.
    TkrDatabaseType SourceType() const { return FDBType; }
    bool Running() const { return FRunning; }

    QTabWidget *pagReverse;
    QWidget *tabSelect, *tabOption, *tabLog;
    QListWidget *chkUser;
    QTreeWidget *lstObject;
    QPushButton *btnSelectAll, *btnClearAll;
    TkrComboBox *cmbDatabaseType;
    TkrStrEdit *txtOutPutFolder;
    QPushButton *btnERDFolder;
    QGroupBox *rdoOutput;
    QRadioButton *rdoOneFile, *rdoPerTable;
    QPlainTextEdit *txtLog;
    QWidget *pnlCountBase;
    QLabel *pnlCount;
    QPushButton *btnOk, *btnCancel, *btnHelp;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TfrmInsertOutPut(TkrModelHost *owner, QWidget *parent);
    void FillOwners(const QString &user, const QString &database);
    void LoadLayout();
    void SaveLayout() const;
    void CheckAll(bool on);
    void RunExport();
    // Space on the list: every selected row takes the focused row's new tick.
    void ToggleSelected();

    TkrModelHostRef FHost;
    TkrDatabaseType FDBType = dtOracle;
    QSplitter *spl1;
    TkrEscapeWatch FEscape;
    bool FRunning = false;
    bool FShown = false;
};
