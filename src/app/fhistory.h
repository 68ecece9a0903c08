#pragma once
// "ZEVファイルの保存履歴": the stored generations of the active model's
// file, with comparison, roll-back and delete.

#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QStatusBar;
class QToolBar;
class TkrListView;

// What the window needs of the model window it was opened for.
struct TkrHistoryHost
{
    QString FileName;                              // the model's file, with folder
    std::function<bool()> IsModified;              // unsaved edits?
    // Reloads the model from a generation; a failure, once told, ends in the
    // silent abort.
    std::function<void(const QString &)> RollBack;
};

// The model-file comparison; set by the comparison once it exists. Until
// then the compare command stays disabled. Arguments: file 1, file 2, and
// whether they come from the history.
using TkrZevCompareHandler = std::function<void(const QString &, const QString &, bool)>;
void SetZevCompareHandler(TkrZevCompareHandler handler);
const TkrZevCompareHandler &ZevCompareHandler();

class TfrmHistory : public QDialog
{
    Q_OBJECT

public:
    TfrmHistory(const TkrHistoryHost &host, const QString &historyFolder, QWidget *parent = nullptr);
    ~TfrmHistory() override;

    // Opens the window modally on the history folder of the options.
    static void ShowWindow(const TkrHistoryHost &host, QWidget *parent = nullptr);

    void LoadList();
    // Enables the commands by the selected rows.
    void UpdateActions();

    void actCompExecute();
    void actRollBackExecute();
    void actDeleteExecute();

    TkrListView *List() const { return lstZevList; }

private:
    void LoadLayout();
    // Widens the columns and the window to their texts where they are cut off.
    void FitTexts();
    void SaveLayout() const;
    QStringList SelectedFiles() const;

    TkrHistoryHost FHost;
    QString FFolder;
    QToolBar *tolCmd = nullptr;
    TkrListView *lstZevList = nullptr;
    QStatusBar *stsMain = nullptr;
    QAction *actComp = nullptr;
    QAction *actDelete = nullptr;
    QAction *actRollBack = nullptr;
    QAction *actClose = nullptr;
};
