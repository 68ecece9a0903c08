#pragma once
// The code-set editor: the name, the constraint flag and the codes with their
// definitions of one code set, in a grid that always ends with an empty row.

#include <QDialog>

class QAction;
class TkrModelHost;
class TkrCheckBox;
class TkrCodeDefine;
class TkrModelInstance;
class TkrStrEdit;
class TkrStringGrid;

class TfrmCodeDefine : public QDialog
{
    Q_OBJECT

public:
    TfrmCodeDefine(TkrModelHost *AOwner, TkrCodeDefine *ACodeDefine);

    // Modal; answers the code set registered when the window closed with OK,
    // none after a cancel or a delete.
    static TkrCodeDefine *ShowWindow(TkrModelHost *AOwner, TkrCodeDefine *ACodeDefine);

    // Fills the window from the code set (empty for a new one).
    void LoadData();
    // Checks and registers; false after a refusal (its message shown).
    bool SaveData();

    TkrCodeDefine *CodeDefine() const { return FCodeDefine; }
    bool Changed() const { return FChanged; }
    TkrStringGrid *Grid() const { return grdCodeDefine; }
    void done(int r) override;

private:
    void SetChanged(bool v);
    void UpdateActions();
    void AppendTrailingRow();
    QList<QStringList> GridRows() const;

    TkrModelHost *FOwner;              // not owned
    TkrModelInstance *FModel;     // not owned
    TkrCodeDefine *FCodeDefine;   // not owned: the model owns it
    bool FChanged = false;
    bool FLoading = false;

    TkrStringGrid *grdCodeDefine = nullptr;
    TkrStrEdit *txtCodeDefine = nullptr;
    TkrCheckBox *chkseiyaku = nullptr;
    TkrCheckBox *chkToEntity = nullptr;
    QAction *actOK = nullptr;
    QAction *actDelete = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actExit = nullptr;
    QAction *actCodeAdd = nullptr;
    QAction *actCodeDelete = nullptr;
    QAction *actCodeUp = nullptr;
    QAction *actCodeDown = nullptr;
};
