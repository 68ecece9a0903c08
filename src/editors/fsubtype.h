#pragma once
// The subtype editor: discriminator, completeness, scope and comment of one
// subtype relationship; children join and leave on the diagram.

#include <QDialog>
#include <functional>

class QAction;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class TkrModelHost;
class TkrMemo;
class TkrSubType;
class TkrSubTypeInstance;

class TfrmSubType : public QDialog
{
    Q_OBJECT

public:
    TfrmSubType(TkrModelHost *AOwner, TkrSubType *ASubType, TkrSubTypeInstance *AInstance);

    // Edits AInstance, or the subtype of the figure ASubType.
    static int ShowWindow(TkrModelHost *AOwner, TkrSubType *ASubType, TkrSubTypeInstance *AInstance);
    // Test hook: called with the editor once it is shown modally.
    static std::function<void(TfrmSubType *)> OnShown;

    void ShowData();
    void SaveData();
    TkrSubTypeInstance *Instance() const { return FInstance; }
    bool Changed() const { return FChanged; }
    void done(int r) override;

private:
    void SetChanged(bool v);
    void DeleteExecute();

    TkrModelHost *FOwner;               // not owned
    TkrSubType *FSubType;          // not owned
    TkrSubTypeInstance *FInstance; // not owned: the model owns it
    bool FChanged = false;
    bool FLoading = false;

    QAction *actOk = nullptr;
    QAction *actDelete = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actExit = nullptr;
    QLineEdit *txtParentEntity = nullptr;
    QListWidget *lstChildEntity = nullptr;
    QComboBox *cmbColumn = nullptr;
    QButtonGroup *rdoSubTypeType = nullptr;
    QButtonGroup *rdoShowType = nullptr;
    TkrMemo *txtDefine = nullptr;
};
