#pragma once
// "EXCEL取込": three lists of definition workbooks (entity definitions, index
// lists, view definitions), the import options and the log. The run reads
// the workbooks into the active model or a new model window, completes the
// model and gives the new objects figures.

#include <functional>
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
class TkrMemo;
class TkrModelHost;
class TkrNameTable;
struct TkrDBOption;
struct TkrExcelImportResult;

class TfrmExcelReverse : public TkrImportWindow
{
    Q_OBJECT

public:
    // The whole window, modal; the type is the active model's or the option's.
    static void ShowWindow(TkrDatabaseType DBType);
    ~TfrmExcelReverse() override;

    // The list of the active kind tab.
    QListWidget *ActiveList() const;
    // Appends the paths to the active list in sorted order; a path may be
    // listed twice.
    void AddFiles(QStringList paths);
    // Shows the folder in the file list; false when it is no folder.
    bool SetFolder(const QString &folder);
    QString Folder() const { return FFolder; }
    // The entries of a list, in list order.
    static QStringList Files(const QListWidget *list);

    void actSelectExecute();
    void actUpExecute() { MoveSelected(-1); }
    void actDownExecute() { MoveSelected(1); }
    void actDeleteExecute();
    void actExecExecute();
    // The selected workbooks of the active list, each opened by the desktop.
    void OpenSelectedFiles();
    // "読込設定": the template editor, with gFlgCallExcel set while it is open.
    void btnReadSetupClick();

    // How a listed workbook is opened; tests put their own here.
    static std::function<void(const QString &path)> OpenWorkbook;

    // Marker of the log rows that name an error.
    static constexpr int kErrorMarker = kImportLogErrorMarker;

    QTabWidget *pagReverse;
    QTabWidget *pagScript;
    QListWidget *lstScript, *lstScript2, *lstScript3;
    QComboBox *cmbFolder;
    QTreeWidget *lstFile;
    QPushButton *btnSelect;
    TkrMemo *txtLog;
    TfraReverseOption *fraReverseOption;
    QPushButton *btnOk, *btnCancel, *btnHelp, *btnReadSetup;

protected:
    void showEvent(QShowEvent *event) override;
    void OpenSelectedEntries() override { OpenSelectedFiles(); }
    void DeleteSelectedEntries() override { actDeleteExecute(); }
    void AddDroppedFiles(const QStringList &paths) override { AddFiles(paths); }

private:
    explicit TfrmExcelReverse(QWidget *parent);
    void AdaptOptionFrame();
    void LoadModelOptions(const TkrDBOption &o);
    void UpdateActions();
    void MoveSelected(int step);
    void ShowLog(const TkrExcelImportResult &r);
    void LoadLayout();
    void SaveLayout() const;

    TkrDatabaseType FDBType = dtOracle;
    std::unique_ptr<TkrNameTable> FNameTable;
    QString FFolder;
    int FPanelWidth = 0; // given to the list panel when the window is first shown
    QSplitter *spl1, *spl2;
    QWidget *pnlHeader, *pnlScript;
    TkrEscapeWatch FEscape;
};
