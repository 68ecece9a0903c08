#pragma once
// "データサイズの見積": the tables (and for Oracle the indexes) of the
// active model with their row lengths, counts and sizes now and over five
// years, the counts read from a live database, a memo, and the workbook.
// The rules and the list are dbsize/dbsizerules.h; the window keeps the
// list by object ID and shows it in its grids.

#include <QDialog>

#include <functional>

#include "common/krtypes.h"
#include "controls/mainhost.h"
#include "dbsize/dbsizerules.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TkrComboBox;
class TkrComboBoxTC;
class TkrMemo;
class TkrModelInstance;
class TkrNumEdit;
class TkrStringGrid;

class TfrmDBSize : public QDialog
{
    Q_OBJECT

public:
    // Shows the window modally for the model of the model window.
    static void ShowWindow(TkrModelHost *owner);
    // Test hooks: called with the window once it shows; the save dialog of
    // the workbook (empty: cancelled).
    static std::function<void(TfrmDBSize *)> OnShown;
    static std::function<QString(QWidget *parent, const QString &proposed)> ExcelDialog;

    // The commands.
    void actOkExecute();
    void actExcelExecute();
    void actOpenEntityExecute();
    void btnGetFirstCntClick();

    const TkrDBSizeSheet &Sheet() const { return FSheet; }
    // The type whose rules the estimate uses.
    TkrDatabaseType RulesType() const { return FDBType; }

    QRadioButton *rdoCount, *rdoRatio;
    TkrNumEdit *txtVarSize;
    TkrComboBox *cmbBlockSize;
    QPushButton *btnGetFirstCnt;
    QLabel *lblTBS, *lblMaxTitle, *lblMaxSize;
    TkrComboBox *cmbTBS;
    QLabel *lblDBMapping;
    TkrComboBoxTC *cmbDBMapping;
    QTabWidget *pagDBSize;
    QWidget *tabTable, *tabIndex, *tabMemo;
    TkrNumEdit *txtTablePctFree, *txtTableInitrans, *txtIndexPctFree, *txtIndexInitrans;
    TkrStringGrid *grdTables, *grdIndexes;
    TkrMemo *txtMemo;
    QPushButton *btnOk, *btnExcel, *btnCancel, *btnHelp;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    TfrmDBSize(TkrModelHost *owner, QWidget *parent);
    void BuildWindow();
    void Arrange();
    void SetupGrid(TkrStringGrid *g, bool tables);
    void FillGrids();
    void Estimate();
    void LoadSettings();
    void SaveSettings();
    void LoadLayout();
    void SaveLayout();
    TkrDBSizeInputs Inputs() const;
    void GridToSheet();
    void SheetToGrid();
    void FitColumns();
    // The tablespace or file-group names again, the chosen one kept.
    void RefillFilter();
    void VarSizeExit();
    void ModeClicked();
    void SelectCell(TkrStringGrid *g, int col, int row);
    void KeyPress(TkrStringGrid *g, QChar &key);
    void KeyDown(TkrStringGrid *g, int &key, Qt::KeyboardModifiers shift);
    void DrawCell(TkrStringGrid *g, int col, int row, const QRect &r, QPainter *p);

    TkrModelHostRef FHost;
    TkrModelInstance *FModel = nullptr;
    // The model's type: the rules and the arrangement follow it, also after
    // counts from a database of another type.
    TkrDatabaseType FDBType = dtOracle;
    bool FMulti = false;
    TkrDBSizeSheet FSheet;
    bool FSettingsSaved = false;
    bool FShown = false;
    bool FGone = false;
};
