#pragma once
// "フォワードエンジニアリング": the objects that go into the DDL script and
// how it is written; the script is saved, previewed or run from here.

#include <QDialog>
#include <QStringList>

#include <functional>

#include "forward/forwardscript.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TfrmERD;
class TkrListView;
class TkrModelInstance;

class TfrmForwardSetup : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmForwardSetup(TfrmERD *owner);
    ~TfrmForwardSetup() override;
    // The whole dialog on the model of the window.
    static void ShowWindow(TfrmERD *owner);
    // The INSERT file picker ("インサート文の選択"); tests answer it.
    static std::function<QString(QWidget *parent, const QString &current)> InsertFileDialog;

    void RefreshList();
    void LoadOptions();
    void SaveOptions();
    bool HasChecked() const;
    // The ticked rows in list order, with the choices of the dialog.
    TkrForwardSelection Selection() const;
    // The whole script; false after the INSERT file's message. What it left
    // out (views without a SELECT, objects whose names the target cannot
    // hold) is told in leftOut, or without it in a warning.
    bool MakeSQL(QStringList &S, QString *leftOut = nullptr) const;

    void actOkExecute();
    void actSaveExecute();
    void actPreviewExecute();
    void SetAllChecked(bool on);
    void btnRenameClick();

    TkrListView *List() const { return lstObject; }
    TkrModelInstance *Model() const { return FModel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetColumns();
    void LoadLayout();
    void SaveLayout() const;
    // Logs on and runs the script; assemble: the script is made after the
    // logon (the run path), else the previewed one runs. False: the run
    // stopped at an error.
    bool RunPath(const QStringList *previewed);
    bool NoRowMessage() const;
    void UpdateEnabled();

    TfrmERD *FOwner;
    TkrModelInstance *FModel;
    QStringList FSQL;
    bool FMultiDB = false;
    int L_DBNM = -1, L_TYPE = 2, L_ARGTYPE = -1, L_FNCTYPE = -1, L_DEF = 3;

    QTabWidget *pagSetup;
    TkrListView *lstObject;
    QCheckBox *chkPrc, *chkFnc, *chkTrg;
    QLabel *lblDBMapping;
    QComboBox *cmbDBMapping;
    QButtonGroup *grpEntityDefine, *grpAttrDefine;
    QLineEdit *txtEntityDefine, *txtAttrDefine;
    QLabel *lblEntityDefine, *lblAttrDefine;
    QCheckBox *chkPK, *chkFK, *chkAK, *chkExtent, *chkExtentPct, *chkExtentTrn, *chkExtentTBS, *chkExtentStorage,
        *chkExtentCacheLog, *chkDQuote, *chkDropSQL, *chkSchema, *chkPrePostSQL, *chkCreateTBS, *chkInsertexec,
        *chkSQLOutPut;
    QGroupBox *grpExtent;
    QLineEdit *txtInsertexec;
    QPushButton *btnInsertexec;
};
