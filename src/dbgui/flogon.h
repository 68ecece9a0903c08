#pragma once
// The logon dialogs: TfrmLogon opens the main connection of a catalogue
// module, TfrmLogonMig one of its data-migration connections. Both show the
// one stored connection list and differ only in the connection they open.

#include <QDialog>
#include <QList>

#include "common/logonlist.h"
#include "db/logonconnect.h"

class QAction;
class QLabel;
class QStackedWidget;
class QTreeWidgetItem;
class TkrCheckBox;
class TkrComboBox;
class TkrListView;
class TkrNumEdit;
class TkrStrEdit;

class TkrLogonDialog : public QDialog
{
    Q_OBJECT

public:
    TkrLogonDialog(TkrLogonSide side, QWidget *parent);

    // The form's fields, and the fields into the form (the type first).
    TkrLogonFields ReadFields() const;
    void WriteFields(const TkrLogonFields &fields);

    // The whole of a ShowWindow call.
    static bool Run(TkrLogonRequest &req, TkrLogonSide side, int flgFromTo);

    void actOkExecute();
    void actUpExecute();
    void actDownExecute();
    void actDelExecute();
    void actImportExecute();
    void cmbDatabaseTypeChange();
    void chkSQLWindowClick();
    void lstLogonSelectItem(QTreeWidgetItem *item);
    void LoadLogonList();
    // False when the store could not be written (the message is shown).
    bool SaveLogonList(bool afterLogon);

    // The ODBC data sources whose driver description contains the text.
    static void GetDataSource(QStringList &list);
    static void GetSfwDataSource(QStringList &list);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void BuildForm();
    void UpdateActions();
    void LoadFormSize();
    void SaveFormSize();
    QList<TkrLogonItem> ViewItems() const;
    void MoveSelected(int delta);

    TkrLogonSide FSide;
    TkrListView *lstLogon = nullptr;
    TkrComboBox *cmbDatabaseType = nullptr;
    TkrCheckBox *chkSQLWindow = nullptr;
    TkrStrEdit *txtUserName = nullptr;
    TkrStrEdit *txtPassword = nullptr;
    QStackedWidget *pagLogon = nullptr;
    TkrCheckBox *chkSave = nullptr;
    TkrComboBox *cmbOraDatabase = nullptr;
    TkrComboBox *cmbOraMode = nullptr;
    TkrComboBox *cmbHiRDatabase = nullptr;
    TkrComboBox *cmbSfwDatabase = nullptr;
    // Per page: server, database, port and comment fields (none where a page has none).
    TkrStrEdit *FServer[kLogonPageCount] = {};
    TkrStrEdit *FDatabase[kLogonPageCount] = {};
    TkrNumEdit *FPort[kLogonPageCount] = {};
    TkrStrEdit *FComment[kLogonPageCount] = {};
    QAction *actOk = nullptr;
    QAction *actCancel = nullptr;
    QAction *actUp = nullptr;
    QAction *actDown = nullptr;
    QAction *actDel = nullptr;
    QAction *actImport = nullptr;
};

class TfrmLogon
{
public:
    // True when the module of the returned type is connected with the returned values.
    // With keepType the dialog opens on DBType even when the last logon was of
    // another type (a caller whose script is written for that type). With ask
    // it shows even when the open connection answers (a connect command); a
    // cancel leaves the open connection as it was.
    static bool ShowWindow(TkrDatabaseType &DBType, QString &UserID, QString &Server, QString &Database,
                           int &Port, bool keepType = false, bool ask = false);
};

class TfrmLogonMig
{
public:
    // FlgFromTo 1 opens the source connection, 2 the target; any other value answers false.
    // With keepType the dialog opens on DBType whatever the last logon was;
    // ask as for TfrmLogon.
    static bool ShowWindow(TkrDatabaseType &DBType, QString &UserID, QString &Server, QString &Database,
                           int &Port, int FlgFromTo, bool keepType = false, bool ask = false);
};
