#pragma once
// "データ移行詳細": what the migration writes into each column of one table
// (the source value, NULL, a fixed value, a masked value or nothing). The
// settings are edited in a working list and written into the attributes on
// registration; the kinds a column may take are migrate/migsettings.h.

#include <QDialog>
#include <QList>

#include <functional>

#include "controls/mainhost.h"
#include "model/objectref.h"

class QAction;
class QLabel;
class QStackedWidget;
class QToolButton;
class QTreeWidgetItem;
class TkrAttribute;
class TkrComboBox;
class TkrEntityInstance;
class TkrListView;
class TkrMemo;
class TkrModelInstance;
class TkrStrEdit;

class TfrmDataMigDetail : public QDialog
{
    Q_OBJECT

public:
    static void ShowWindow(TkrModelHost *owner, TkrEntityInstance *entity);
    // Test hook: called with the dialog once it shows.
    static std::function<void(TfrmDataMigDetail *)> OnShown;

    void actOkExecute();
    void actExitExecute();
    bool Changed() const { return FChanged; }
    // Selects the column with that physical name.
    bool SelectColumn(const QString &name);

    QLabel *lblTableName, *lblSetType;
    TkrListView *lstColumn;
    TkrComboBox *cmbSetType;
    QStackedWidget *pagSetType;
    QWidget *tabNone, *tabMask, *tabVariable;
    TkrStrEdit *txtMask;
    TkrMemo *txtVariable;
    QAction *actOk, *actExit;
    QToolButton *btnOk, *btnExit;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    TfrmDataMigDetail(TkrModelHost *owner, TkrEntityInstance *entity, QWidget *parent);
    struct Entry
    {
        TkrObjectRef<TkrAttribute> Attr;
        int Kind = 0;
        QString Param;
    };
    void BuildWindow();
    void Reset();
    void FillColumns();
    int SelectedEntry() const;
    void ColumnSelected();
    void KindChosen(bool byUser);
    void StoreCurrent();
    void WriteBack();
    void SetChanged(bool v);
    // False when the user keeps the dialog open.
    bool CanClose();

    TkrModelInstance *FModel = nullptr;
    TkrObjectRef<TkrEntityInstance> FEntity;
    QList<Entry> FEntries;
    bool FChanged = false;
    bool FLoading = false;
    bool FActivated = false;
    bool FClosing = false;
};
