#pragma once
// "リバースエンジニアリング": logs on, lists the owners and objects of the
// connected database, takes the options, and reads the chosen objects into
// the active model or a new model window.

#include <QDialog>

#include <memory>

#include "common/krtypes.h"
#include "db/reverserun.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class TfraReverseOption;
class TkrModelInstance;
class TkrNameTable;

class TfrmReverseSetup : public QDialog
{
    Q_OBJECT

public:
    // The whole dialog and the run it starts.
    static void ShowWindow();
    ~TfrmReverseSetup() override;

    void chkUserClickCheck();
    void btnOkClick();
    void btnSelectAllClick() { CheckAll(true); }
    void btnClearAllClick() { CheckAll(false); }
    void RefreshObjectList();
    // The chosen rows as run items, in list order.
    TReverseItems CheckedItems() const;

    QTabWidget *pagReverse;
    QListWidget *chkUser;
    QCheckBox *chkTable, *chkView, *chkStorage, *chkPrc, *chkFnc, *chkTrg;
    QTreeWidget *lstObject;
    TfraReverseOption *fraReverseOption;
    QPushButton *btnOk;

private:
    explicit TfrmReverseSetup(QWidget *parent);
    void FillOwners(const QString &user, const QString &database);
    void SetObjectColumns();
    // Place, size, the owner panel's width and the object list's column widths.
    void LoadLayout();
    void SaveLayout() const;
    void CheckAll(bool on);
    void StoreModelOptions();
    void StartReverse();
    // The target model's type differs from the connection's while it holds
    // objects: refused with a message.
    bool TypeClashes() const;

    TkrDatabaseType FDBType = dtOracle;
    TkrModelInstance *FModel = nullptr;
    std::unique_ptr<TkrNameTable> FNameTable;
    QSplitter *spl1;
};
