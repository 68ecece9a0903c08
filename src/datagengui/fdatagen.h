#pragma once
// "データ生成ツール": fills one table of the live database with generated
// rows. The window lists the table's columns, lets the user give each its
// setting, and runs the generation of the chosen mode into its log page.
// The settings, checks, statements and runs are the datagen rules; the
// window only fills their records and shows what they report.

#include <QDialog>

#include <functional>

#include "common/krtypes.h"
#include "controls/escapewatch.h"
#include "controls/mainhost.h"
#include "datagen/dgrun.h"
#include "model/objectref.h"

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QTreeWidgetItem;
class TkrComboBox;
class TkrListView;
class TkrMemo;
class TkrNumEdit;
class TkrStrEdit;
class TkrStringGrid;
class TkrEntityInstance;
class TkrModelInstance;

class TfrmDataGenerate : public QDialog
{
    Q_OBJECT

public:
    // Logs on to the model's database and opens the generator modally for
    // the entity; returns when the window closes or the logon is cancelled.
    static void ShowWindow(TkrModelHost *owner, TkrEntityInstance *entity);
    // Test hooks: called with the window once it shows; the seed of the
    // runs' random source (0: the clock); called before each row of a run.
    static std::function<void(TfrmDataGenerate *)> OnShown;
    static quint64 RandomSeed;
    static std::function<void(qint64 attempted)> BeforeRow;

    ~TfrmDataGenerate() override;
    // Closes the window, never in the middle of a run.
    void reject() override;

    const TDataGenSettings &Settings() const { return FSettings; }
    // The result of the last run.
    const TDataGenResult &LastResult() const { return FLastResult; }
    // Where the settings files and word lists live.
    const QString &DataGenPath() const { return FDataGenPath; }

    QToolButton *btnExec, *btnExit;
    QLineEdit *cmbSchema, *txtName;
    QTabWidget *pagGenerate;
    QRadioButton *rdoNormal, *rdoMaster, *rdoUpdate;
    TkrNumEdit *txtCount, *txtCountFrom, *txtCountTo;
    TkrComboBox *cmbMasterTable;
    QLabel *lblMasterTableDBM;
    TkrMemo *txtWhere;
    TkrListView *lstColumn;
    TkrComboBox *cmbSetType;
    QSpinBox *updNull;
    QStackedWidget *pagSetType;
    QWidget *tabNone, *tabNumber, *tabStr, *tabDate, *tabIn, *tabVariable, *tabTemplate, *tabLinkColumn,
        *tabMasterColumn;
    QLabel *lblMarume;
    TkrNumEdit *txtNumFrom, *txtNumTo, *txtMarume;
    QCheckBox *chkZeros, *chkPrefix;
    TkrStrEdit *txtPrefix;
    TkrComboBox *cmbStrType;
    TkrNumEdit *txtStrDigit;
    QCheckBox *chkStrFull;
    TkrComboBox *cmbDateType;
    QDateTimeEdit *dtpDateFrom, *dtpDateTo;
    TkrStringGrid *grdIn;
    QLabel *lblNPrefix;
    TkrMemo *txtVariable;
    TkrComboBox *cmbTemplate1, *cmbTemplate2;
    TkrStrEdit *txtTemplateSep;
    TkrComboBox *cmbLinkTable, *cmbLinkColumn;
    QLabel *lblLinkTableDBM;
    TkrComboBox *cmbColumn;
    TkrMemo *txtLog;

    // The column's item of an entry (attribute position); none for a
    // logical-only attribute.
    QTreeWidgetItem *ItemOf(qsizetype entry) const;
    // Selects the column with that physical name.
    bool SelectColumn(const QString &name);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TfrmDataGenerate(TkrModelHost *owner, TkrEntityInstance *entity, TkrDatabaseType type, QWidget *parent);
    void BuildWindow();
    QWidget *BuildOptionPage();
    QWidget *BuildBottomPanel();
    void BuildParameterPages();
    void FillWindow();
    void LoadSettings();
    void RefreshTexts(qsizetype entry);
    void RefreshAllTexts();

    // The entry of the selected column; -1 for none.
    qsizetype SelectedEntry() const;
    TColParams *Selected();
    void ColumnSelected();
    void SetTypeSelected();
    void StoreColumnSetting();
    void ShowColumnSetting();
    void ModeClicked();
    void MasterTableSelected();
    void LinkTableSelected();
    void FillAttributes(TkrComboBox *combo, const TkrEntityInstance *e, bool physicalOnly);
    QString MappingText(const TkrEntityInstance *e) const;
    const TkrEntityInstance *EntityOf(const TkrComboBox *combo) const;
    const TkrAttribute *AttributeOf(const TkrComboBox *combo) const;
    void SelectByName(TkrComboBox *combo, const QString &name);
    void UpdateParameterControls();

    void Execute();
    void Gather(TDataGenSettings &s) const;
    TDgTable Table() const;
    // MySQL: the question when the table's database is not the connected
    // one; the answer goes into the table. False when the user cancels.
    bool AskTableDatabase(TDgTable &table);
    void FocusRefusal(const TDgRefusal &r);
    void Run(TDataGenJob &job);
    void AppendLog(const QString &line);

    // The model tells that an object goes.
    void ObjectGoing(const TkrModelObject *object);
    void EntityGone();

    TkrModelHostRef FHost;
    TkrModelInstance *FModel = nullptr;
    TkrObjectRef<TkrEntityInstance> FEntity;
    TkrDatabaseType FDBType = dtOracle;
    QString FStandInFor; // the model's database the connected one stands for, as answered
    QString FDataGenPath;
    TDataGenSettings FSettings;
    TDataGenResult FLastResult;
    TkrEscapeWatch FEscape;
    bool FChanging = false;
    bool FActivated = false;
    bool FRunning = false;
    bool FGone = false;
    bool FHooked = false;
};
