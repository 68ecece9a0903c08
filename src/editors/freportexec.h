#pragma once
// "レポート出力": choose a report definition, the objects it describes, the
// output folder and the order of the entities, and write the definition
// documents. The window stays open after a run, so several documents can be
// written in turn.

#include <QDialog>

#include <functional>

#include "appcore/reportitems.h"
#include "controls/mainhost.h"
#include "report/reportexec.h"

class QAction;
class QLabel;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTreeWidget;
class TkrStrEdit;

class TfrmReportExec : public QDialog
{
    Q_OBJECT

public:
    TfrmReportExec(TkrModelHost *owner, const GTSelectedObjectList &selected, QWidget *parent = nullptr);
    ~TfrmReportExec() override;

    // Shows the window modally over the main window for the owner's model;
    // reportName (exact) preselects a definition, empty none.
    static void ShowWindow(TkrModelHost *owner, const GTSelectedObjectList &selected, const QString &reportName);
    // The folder picker ("フォルダを選択して下さい。"); empty: cancelled. Tests
    // answer it.
    static std::function<QString(QWidget *parent, const QString &start)> FolderDialog;

    // One output run as the program runs it: the main window disabled, the
    // count in its status panel, Escape between objects stops; the result's
    // message shown as information when every object was written, else as a
    // warning. progress, when given, also hears each object.
    static TkrReportExecResult Run(TkrReportExecRequest request,
                                   const std::function<void(int, int, const QString &)> &progress = {});

    // Selects the definition of that name (exact); false when none is listed.
    bool SelectReport(const QString &name);
    QTreeWidget *ReportList() const { return lstReport; }
    QTreeWidget *ItemList() const { return lstItem; }
    TkrStrEdit *FolderEdit() const { return txtXlsFile; }
    QAction *OutputAction() const { return actOk; }
    // The object of an item row; null once it has gone from the model.
    TkrModelObject *RowObject(int row) const;
    // The last run's result.
    const TkrReportExecResult &LastResult() const { return FResult; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;
    void showEvent(QShowEvent *event) override;

private:
    void LoadLayout();
    void SaveLayout();
    void LoadReportList();
    void lstReportSelectItem();
    void LoadItemList(TkrRepData kind);
    void actOkUpdate();
    void actOkExecute();
    void btnXLSFileClick();

    TkrModelHostRef FOwner;
    GTSelectedObjectList FSelObjLst;
    QList<TkrReportItemRow> FRows; // by the row's index in lstItem's data
    TkrReportExecResult FResult;
    bool FRunning = false;
    int FReportWidth = -1; // the saved width of the definition list, until shown

    TkrStrEdit *txtXlsFile;
    QPushButton *btnXLSFile;
    QRadioButton *rdoLogical, *rdoPhysical;
    QSplitter *apl1;
    QTreeWidget *lstReport, *lstItem;
    QLabel *lblProgress;
    QAction *actOk, *actExit, *actHelp;
};
