#pragma once
// The key and index editor: names, kind, key columns (with their order on SQL
// Server), included columns, function expression, the option boxes, a
// comment and the storage of one index of an entity. A new index exists in
// the model from its first register on.

#include <QColor>
#include <QDialog>
#include <QSet>
#include <functional>
#include <memory>

#include "editorrules/storagehost.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QWidget;
class TfraStorage;
class TkrModelHost;
class TkrAttribute;
class TkrEntityInstance;
class TkrIndex;
class TkrIndexOptions;
class TkrMemo;
class TkrModelInstance;
class TkrStrEdit;
class TkrStringGrid;
struct TkrIndexInput;

class TfrmIndex : public QDialog, public TkrStorageHost
{
    Q_OBJECT

public:
    TfrmIndex(TkrModelHost *AOwner, TkrEntityInstance *AEntity, TkrIndex *AIndex);
    ~TfrmIndex() override;

    // Edits AIndex of AEntity (null: a new index); the tree shows the index
    // after a register.
    static int ShowWindow(TkrModelHost *AOwner, TkrEntityInstance *AEntity, TkrIndex *AIndex);
    // Test hook: called with the editor once it is shown modally.
    static std::function<void(TfrmIndex *)> OnShown;

    void ShowData();
    // Checks and writes back; false after a refusal (its message shown).
    bool SaveData();

    TkrIndex *Index() const { return FIndex; }
    bool Changed() const { return FChanged; }
    TkrIndexOptions &Options() const { return *FOptions; }
    void done(int r) override;

    QList<TkrStorageAttrRow> StorageAttrRows() const override { return {}; }
    QString StorageSchemaText() const override;
    QString StoragePhysicalNameText() const override;
    void SetStorageChanged() override { SetChanged(true); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void BuildGeneral(QWidget *page);
    void ApplyOptions();
    void SetChanged(bool v);
    void UpdateActions();
    TkrIndexInput CollectInput() const;
    void ColumnAdd(bool included);
    void ColumnDelete();
    void ColumnDelete2();
    // An entry of a column list; a column of the logical model only takes
    // that model's colour.
    void AddAttrItem(QListWidget *list, TkrAttribute *a, bool descending = false);
    void PaintEntityColumns();
    // The key and included columns the lists and the grid hold.
    QSet<const TkrAttribute *> UsedColumns() const;
    void PageChanged(int index);
    void DeleteExecute();
    void LoadLayout();
    void SaveLayout();

    TkrModelHost *FOwner;            // not owned
    TkrModelInstance *FModel;   // not owned
    TkrEntityInstance *FEntity; // not owned
    TkrIndex *FIndex;           // not owned: its entity owns it
    bool FChanged = false;
    bool FLoading = false;
    bool FlgIsNullDBSP = false;
    bool FGrid = false; // SQL Server: key columns in the grid with their order
    int FPageIndex = 0;
    std::unique_ptr<TkrIndexOptions> FOptions;
    QColor FLogicalColor; // the style's pen of the logical model

    QAction *actOk = nullptr;
    QAction *actDelete = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actExit = nullptr;
    QAction *actColumnAdd = nullptr;
    QAction *actColumnDelete = nullptr;
    QAction *actColumnAdd2 = nullptr;
    QAction *actColumnDelete2 = nullptr;
    QLineEdit *txtEntityName = nullptr;
    TkrStrEdit *txtIndexName = nullptr;
    TkrStrEdit *txtPhysicalName = nullptr;
    QTabWidget *pagDefine = nullptr;
    QButtonGroup *rdoIndexType = nullptr;
    QWidget *rdoIndexTypeBox = nullptr;
    QCheckBox *FBoxes[5] = {};
    QWidget *pnlColumns = nullptr;
    QWidget *pnlGeneralAddColumn = nullptr;
    QListWidget *lstIndexColumn = nullptr;
    TkrStringGrid *grdIndexColumn = nullptr;
    QListWidget *lstAddColumn = nullptr;
    QListWidget *lstEntityColumn = nullptr;
    TkrMemo *txtFuncIdx = nullptr;
    TkrMemo *txtDefine = nullptr;
    TfraStorage *fraStorage = nullptr;
};
