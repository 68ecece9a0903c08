#pragma once
// The defaults dialog and its twin, the rules dialog: every default (rule) of
// the model in a list that is an edit buffer; the model changes when the
// buffer is registered, or at once by an import.

#include <QDialog>

#include "editorrules/deffiles.h"

class QAction;
class QPlainTextEdit;
class TkrStatusBar;
class QTreeWidgetItem;
class TkrModelHost;
class TkrDefault;
class TkrListView;
class TkrModelInstance;
class TkrRule;
class TkrSharedDefinition;

class TfrmDefault : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDefault(TkrModelHost *AOwner) : TfrmDefault(AOwner, TkrDefFamily::Default) {}

    // Modal; answers the default of the selected row when the dialog closed
    // with OK, otherwise none.
    static TkrDefault *ShowWindow(TkrModelHost *AOwner, TkrDefault *ADefault);

    // Reloads the buffer from the model.
    void RefreshList();
    // Writes the buffer back into the model.
    void SaveData();
    // Selects the row of AObject, scrolled to the top, and focuses the value.
    void Preselect(TkrSharedDefinition *AObject);
    // The object of the first selected row; none without one.
    TkrSharedDefinition *SelectedObject() const;

    bool Changed() const { return FChanged; }
    TkrListView *List() const { return lstDefault; }
    QPlainTextEdit *ValueMemo() const { return txtValue; }
    void done(int r) override;

    // The number new names continue from, per dialog class.
    static int &Counter(TkrDefFamily f);

protected:
    TfrmDefault(TkrModelHost *AOwner, TkrDefFamily f);
    bool eventFilter(QObject *o, QEvent *e) override;
    // Shows the dialog as ShowWindow does; the selected row's object or none.
    TkrSharedDefinition *Run(TkrSharedDefinition *preselect);

private:
    void AddExecute();
    void DeleteExecute();
    void ChangeNameExecute();
    void RefreshExecute();
    void ItemChanged(QTreeWidgetItem *item, int column);
    void SelectionChanged();
    void ValueChanged();
    void SetChanged(bool v);
    void UpdateActions();
    QTreeWidgetItem *FindItem(const QString &name) const;
    // Another row than item has exactly this caption.
    bool HasOtherRowNamed(const QTreeWidgetItem *item, const QString &name) const;
    QString LayoutKey() const;
    void LoadLayout();
    void SaveLayout() const;

    TkrModelHost *FOwner;          // not owned
    TkrModelInstance *FModel; // not owned
    TkrDefFamily FFamily;
    bool FChanged = false;
    bool FLoading = false;

    TkrListView *lstDefault = nullptr;
    QPlainTextEdit *txtValue = nullptr;
    TkrStatusBar *stsList = nullptr;
    QAction *actOk = nullptr;
    QAction *actAdd = nullptr;
    QAction *actDelete = nullptr;
    QAction *actChangeName = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actImport = nullptr;
    QAction *actExport = nullptr;
    QAction *actExit = nullptr;
};

class TfrmRule : public TfrmDefault
{
    Q_OBJECT

public:
    explicit TfrmRule(TkrModelHost *AOwner) : TfrmDefault(AOwner, TkrDefFamily::Rule) {}

    static TkrRule *ShowWindow(TkrModelHost *AOwner, TkrRule *ARule);
};
