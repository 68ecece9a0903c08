#pragma once
// The trigger editor: name, DB mapping and the whole CREATE TRIGGER text of
// one trigger of an entity; the text follows the name when it is left.

#include <QDialog>

class QAction;
class QComboBox;
class QLineEdit;
class TkrModelHost;
class TkrEntityInstance;
class TkrMemo;
class TkrModelInstance;
class TkrStrEdit;
class TkrTrigger;

class TfrmTrigger : public QDialog
{
    Q_OBJECT

public:
    TfrmTrigger(TkrModelHost *AOwner, TkrEntityInstance *AEntity, TkrTrigger *ATrigger);

    static int ShowWindow(TkrModelHost *AOwner, TkrEntityInstance *AEntity, TkrTrigger *ATrigger);

    void ShowData();
    // Checks and writes back; false after a refusal (its message shown).
    bool SaveData();
    // The name was left: the text follows it.
    void txtTriggerNameExit();

    TkrTrigger *Trigger() const { return FTrigger; }
    bool Changed() const { return FChanged; }
    void done(int r) override;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void SetChanged(bool v);

    TkrModelHost *FOwner;             // not owned
    TkrModelInstance *FModel;    // not owned
    TkrEntityInstance *FEntity;  // not owned
    TkrTrigger *FTrigger;        // not owned: its entity owns it
    bool FChanged = false;
    bool FLoading = false;
    QString FirstDDL;
    QString FNameOnEnter;

    QAction *actOk = nullptr;
    QAction *actDelete = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actExit = nullptr;
    QLineEdit *txtTriggerSchema = nullptr;
    TkrStrEdit *txtTriggerName = nullptr;
    QComboBox *cmbDBMapping = nullptr;
    TkrMemo *txtDDL = nullptr;
};
