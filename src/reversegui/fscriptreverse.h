#pragma once
// "スクリプト取込": an ordered list of DDL script files, the database type and
// the import options; the run reads the files into the active model or a new
// model window, shows its log and gives the new objects figures.

#include <memory>

#include "common/krtypes.h"
#include "controls/escapewatch.h"
#include "reversegui/filepanel.h"
#include "reversegui/importwindow.h"

class QAction;
class QComboBox;
class QListWidget;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class TfraReverseOption;
class TkrModelHost;
class TkrComboBox;
class TkrMemo;
class TkrNameTable;
struct TkrScriptImportResult;

class TfrmScriptReverse : public TkrImportWindow
{
    Q_OBJECT

public:
    // The whole window, modal, for scripts of the given type.
    static void ShowWindow(TkrDatabaseType DBType);
    ~TfrmScriptReverse() override;

    // Appends the paths in sorted order; a path may be listed twice.
    void AddScripts(QStringList paths);
    // Shows the folder in the file list; false when it is no folder.
    bool SetFolder(const QString &folder);
    QString Folder() const { return FFolder; }
    // The listed files, in list order.
    QStringList Scripts() const;

    void actSelectExecute();
    void actUpExecute() { MoveSelected(-1); }
    void actDownExecute() { MoveSelected(1); }
    void actDeleteExecute();
    void actExecExecute();
    // The selected scripts as text in a viewer window each; never run.
    void OpenSelectedScripts();

    // Marker of the log rows that name a failed statement.
    static constexpr int kErrorMarker = kImportLogErrorMarker;

    TkrComboBox *cmbDatabaseType;
    QTabWidget *pagReverse;
    QListWidget *lstScript;
    QComboBox *cmbFolder;
    QTreeWidget *lstFile;
    QPushButton *btnSelect;
    TkrMemo *txtLog;
    TfraReverseOption *fraReverseOption;
    QPushButton *btnOk, *btnCancel, *btnHelp;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void OpenSelectedEntries() override { OpenSelectedScripts(); }
    void DeleteSelectedEntries() override { actDeleteExecute(); }
    void AddDroppedFiles(const QStringList &paths) override { AddScripts(paths); }

private:
    explicit TfrmScriptReverse(QWidget *parent);
    void UpdateActions();
    void MoveSelected(int step);
    void ShowLog(const TkrScriptImportResult &r);
    void PlaceFigures(TkrModelHost *target, const TkrScriptImportResult &r);
    void LoadLayout();
    void SaveLayout() const;

    TkrDatabaseType FDBType = dtOracle;
    std::unique_ptr<TkrNameTable> FNameTable;
    QString FFolder;
    int FListWidth = 0; // given to the list when the window is first shown
    QSplitter *spl1, *spl2;
    QWidget *pnlHeader;
    TkrEscapeWatch FEscape;
};
