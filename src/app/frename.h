#pragma once
// "オブジェクト名一括変換": the setup of the rule and the preview of the
// values it changes, alternating until the setup is cancelled.

#include <QDialog>
#include <QList>

#include <functional>

#include "forward/bulkrename.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTreeWidget;
class TfrmERD;

class TfrmRenameSetup : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmRenameSetup(QWidget *parent = nullptr);
    // Modal; true after "開始", with the settings written to "OPTION\RENAME".
    static bool ShowWindow(QWidget *parent = nullptr);

    TkrRenameOption Option() const;
    void SetOption(const TkrRenameOption &o);

private:
    void UpdateReplaceControls();

    QRadioButton *rdoUpperCase, *rdoLowerCase, *rdoReplace;
    QLineEdit *txtPreString, *txtPostString;
    QCheckBox *chkCaseCompare, *chkFullCompare;
    QListWidget *chkRenameObject, *chkRenameProperty;
};

class TfrmRename : public QDialog
{
    Q_OBJECT

public:
    TfrmRename(TfrmERD *owner, QWidget *parent = nullptr);
    // The whole function on the model of the window.
    static void ShowWindow(TfrmERD *owner);

    // Fills the list from the rows; false when there are none.
    bool Fill(const QList<TkrRenameRow> &rows);
    // The rows with the list's ticks.
    QList<TkrRenameRow> Rows() const;
    void btnSelectAllClick();
    void btnClearAllClick();
    void btnOkClick();
    QTreeWidget *List() const { return lstRename; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<TkrRenameRow> FRows;
    QTreeWidget *lstRename;
};
