#pragma once
// The table and column picker of the view editor: the entities and views of
// the active page and their columns; the chosen ones join the editor's FROM
// list and column grid.

#include <QDialog>

#include <functional>

#include "editorrules/viewrules.h"

class QAction;
class QListWidget;
class QSplitter;
class TfrmView;
class TkrListBox;
class TkrModelView;
class TkrViewInstance;

class TfrmSelectTable : public QDialog
{
    Q_OBJECT

public:
    TfrmSelectTable(TfrmView *AOwner, TkrViewInstance *AView, TkrModelView *AModelView);

    static int ShowWindow(TfrmView *AOwner, TkrViewInstance *AView, TkrModelView *AModelView);
    // Test hook: called with the dialog once it is shown modally.
    static std::function<void(TfrmSelectTable *)> OnShown;

    TkrListBox *TableList() const { return lstTable; }
    TkrListBox *ColumnList() const { return lstColumn; }
    QAction *OkAction() const { return actOk; }

private:
    void LoadTables();
    void TableClick();
    void ApplySelection();

    TfrmView *FOwner;            // not owned
    TkrViewInstance *FView;      // not owned
    TkrModelView *FModelView;    // not owned
    QList<TkrPickerColumn> FColumns; // the column list's entries
    QSplitter *spl1 = nullptr;
    TkrListBox *lstTable = nullptr;
    TkrListBox *lstColumn = nullptr;
    QAction *actOk = nullptr;
};
