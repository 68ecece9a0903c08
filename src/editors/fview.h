#pragma once
// The view editor: names on a fixed header; the FROM list, the column grid
// and the condition on the general page; the SELECT text on the DDL page.
// A register writes back the page shown only, and every change of page
// reloads all pages from the view.

#include <QDialog>
#include <QList>

#include <functional>

#include "editorrules/viewrules.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QSplitter;
class QTabWidget;
class QTreeWidgetItem;
class TkrModelHost;
class TkrListView;
class TkrMemo;
class TkrModelInstance;
class TkrStrEdit;
class TkrStringGrid;
class TkrToolBar;
class TkrView;
class TkrViewInstance;

class TfrmView : public QDialog
{
    Q_OBJECT

public:
    TfrmView(TkrModelHost *AOwner, TkrView *AView, TkrViewInstance *AInstance);
    ~TfrmView() override;

    static int ShowWindow(TkrModelHost *AOwner, TkrView *AView, TkrViewInstance *AInstance);
    // Test hook: called with the editor once it is shown modally.
    static std::function<void(TfrmView *)> OnShown;
    // The one-line input box: caption, prompt and the text to edit; false on Cancel.
    static std::function<bool(QWidget *, const QString &, const QString &, QString &)> InputQuery;

    void LoadView();
    // Checks and writes back the page shown; false when a check refused.
    bool SaveView();

    TkrViewInstance *Instance() const { return FInstance; }
    TkrView *Figure() const { return FView; }
    TkrModelHost *Owner() const { return FOwner; }
    bool Changed() const { return FChanged; }
    void SetChanged(bool v);
    TkrViewPage ActivePage() const;
    QTabWidget *PageControl() const { return pagDefine; }
    TkrListView *TableList() const { return lstTable; }
    TkrStringGrid *ColumnGrid() const { return grdColumn; }

    // The editor's rows as the picker and the sub-query dialog see them.
    QList<TkrViewFromRow> FromRows() const;
    void AppendFromRow(const TkrViewFromRow &row);
    // The column rows, without the entry row.
    QList<TkrViewColRow> ColumnRows() const;
    // Fills the entry row and appends a new one.
    void AppendColumnRow(const TkrViewColRow &row);

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildHeader();
    void BuildGeneralPage();
    void BuildOtherPages();
    void LoadLayout();
    void SaveLayout();
    void UpdateActions();
    TkrViewInput CollectInput() const;
    void ShowInput(const TkrViewInput &in);
    void PageChanged(int index);
    void AdjustHeader(TkrViewNameBox box);
    void OkExecute();
    void DeleteExecute();
    void RefreshExecute();
    void TableAddExecute();
    void QueryAddExecute();
    void TableDeleteExecute();
    void TableAliasExecute();
    void ColumnAddExecute();
    void ColumnDeleteExecute();
    void ColumnMove(int delta);
    void GridEditButton();
    void ApplyDDLOnlyState();
    QTreeWidgetItem *NewFromItem(const TkrViewFromRow &row);

    TkrModelHost *FOwner;               // not owned
    TkrModelInstance *FModel;      // not owned
    TkrView *FView;                // not owned: its page owns it
    TkrViewInstance *FInstance;    // not owned: the model owns it
    bool FChanged = false;
    bool FLoading = false;
    bool FClosing = false;
    bool FActivated = false;
    int FPageIndex = 0;
    QString FOldValue;
    bool FRefusedCell = false; // the text being stored was refused
    QString FRefusedText;      // the cell's text before it

    TkrToolBar *tolCmd = nullptr;
    QAction *actOk = nullptr;
    QAction *actDelete = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actExit = nullptr;
    TkrStrEdit *txtLogicalName = nullptr;
    TkrStrEdit *txtPhysicalName = nullptr;
    TkrStrEdit *txtSchema = nullptr;
    QLabel *lblDBMapping = nullptr;
    QComboBox *cmbDBMapping = nullptr;
    QTabWidget *pagDefine = nullptr;
    QSplitter *splTable = nullptr;
    QSplitter *splWhere = nullptr;
    TkrListView *lstTable = nullptr;
    TkrStringGrid *grdColumn = nullptr;
    TkrMemo *txtWhere = nullptr;
    TkrMemo *txtDDL = nullptr;
    QButtonGroup *rdoShowType = nullptr;
    TkrMemo *txtDefine = nullptr;
    TkrMemo *txtPreSQL = nullptr;
    TkrMemo *txtPostSQL = nullptr;
    QAction *actTableAdd = nullptr;
    QAction *actQueryAdd = nullptr;
    QAction *actTableDelete = nullptr;
    QAction *actTableAlias = nullptr;
    QAction *actColumnAdd = nullptr;
    QAction *actColumnDelete = nullptr;
    QAction *actColumnUp = nullptr;
    QAction *actColumnDown = nullptr;
};
