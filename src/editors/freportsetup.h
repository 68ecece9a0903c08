#pragma once
// レポート定義: the report definitions of the report folder, one tab per
// file, edited and saved, renamed and deleted. Opened by the workbook
// import with gFlgCallExcel set, it edits that import's cell templates
// instead.

#include <QDialog>

#include <array>
#include <functional>

#include "report/reportsetup.h"

class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QTabBar;
class QToolButton;
class QWidget;
class TkrComboBox;
class TkrNumEdit;
class TkrStrEdit;
class TkrStringGrid;
class TkrToolBar;

// Set by the workbook import while its window is open.
extern bool gFlgCallExcel;

class TfrmReportSetup : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmReportSetup(QWidget *parent = nullptr);
    ~TfrmReportSetup() override;

    // Shows the editor modally over the main window and frees it afterwards.
    static void ShowWindow();
    // The form file's open dialog; answers the chosen path, empty for cancel.
    // Tests put their own answer here.
    static std::function<QString(QWidget *parent, const QString &file, const QString &folder)> FormFileDialog;

    bool Changed() const { return FChanged; }
    TkrReportFileKind Kind() const;
    TkrStringGrid *Grid(int index) const { return FGrids[index]; }

protected:
    void done(int r) override;

private:
    struct TGridActions
    {
        QAction *Add = nullptr;
        QAction *Delete = nullptr;
        QAction *Up = nullptr;
        QAction *Down = nullptr;
    };

    void BuildGrid(int index, QWidget *box, const char *grid, const char *bar,
                   const std::array<const char *, 4> &actions);
    void LoadLayout();
    void SaveLayout();
    void GetReportList(const QString &select = QString(), bool useSelect = false);
    void LoadReport();
    bool SaveReport();
    void ShowRefusal(const TkrReportSetupRefusal &r);
    TkrReportSetupInput Input() const;
    void ShowKinds(TkrRepData header, TkrRepData body);
    void HeaderSelected();
    void BodySelected();
    void ClearGrid(int index);
    void FillGrid(int index, const QList<TkrReportSetupRow> &rows);
    QStringList PickList(int index) const;
    void RowAction(int index, int action);
    bool RowActionEnabled(int index, int action) const;
    void SetChanged();
    void UpdateActions();
    void TabChanged(int index);
    void Add();
    void Delete();
    void Refresh();
    void Ok();
    void ChooseFormFile();
    QString SelectedName() const;

    bool FChanged = false;
    bool FLoading = false;
    int FTab = -1;
    QTabBar *tabReport;
    QWidget *pnlHeader;
    TkrStrEdit *txtName;
    TkrStrEdit *txtXlsFile;
    QToolButton *btnXLSFile;
    TkrNumEdit *txtBodyTop;
    TkrNumEdit *txtBodyCount;
    QLabel *lblName, *lblXlsFile, *lblBodyCount;
    QGroupBox *rdoOutputType;
    QGroupBox *RdoColOutputType;
    QButtonGroup *FOutputButtons;
    QButtonGroup *FColOutputButtons;
    QGroupBox *grpHeader, *grpBody, *grpBody2;
    TkrComboBox *cmbHeader;
    TkrComboBox *cmbBody;
    TkrStringGrid *FGrids[3] = {};
    TGridActions FGridActions[3];
    QAction *actOk, *actAdd, *actDelete, *actRefresh, *actExit;
};
