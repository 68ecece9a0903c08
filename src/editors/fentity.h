#pragma once
// The entity editor: names on a fixed header, the attribute grid and the
// other pages of one entity, and a strip of tabs when several entities are
// open. Edits live in the controls until a register writes the page being
// left into the model.

#include <QDialog>
#include <QList>
#include <memory>

#include "editorrules/entitygrid.h"
#include "editorrules/entityregister.h"
#include "editorrules/storagehost.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabBar;
class QTabWidget;
class QVBoxLayout;
class TkrRelationInstance;
class TkrModelHost;
class TkrAttribute;
class TkrEntity;
class TkrEntityInstance;
class TkrListView;
class TkrMemo;
class TkrModelInstance;
class TkrStrEdit;
class TkrStringGrid;
class TkrToolBar;
class TfraInMemory;
class TfraStorage;

// Per entity tab: where the user was.
struct TRecTabInfo
{
    QString TabName;
    int AttrRow = 1;
    int AttrCol = 1;
    int PageIndex = 0;
};

class TfrmEntity : public QDialog, public TkrStorageHost
{
    Q_OBJECT

public:
    TfrmEntity(TkrModelHost *AOwner, TkrEntity *AEntity, TkrEntityInstance *AInstance);
    ~TfrmEntity() override;

    // Shows the editor modally; the arguments choose tabs and entity.
    static int ShowWindow(TkrModelHost *AOwner, TkrEntity *AEntity, TkrEntityInstance *AInstance,
                          TkrAttribute *Attr = nullptr);
    // Test hook: called with the editor once it is shown modally.
    static std::function<void(TfrmEntity *)> OnShown;
    // Opens the test-data generator on the entity; set by the program.
    static std::function<void(TkrModelHost *, TkrEntityInstance *)> DataGenerate;

    void LoadEntity();
    // Validates and writes back; false when a check refused (its message shown).
    bool RegisterEntity();
    TkrAttribute *GetRowAttribute(int row) const { return FRules->RowAttribute(row); }

    TkrEntityInstance *Instance() const { return FInstance; }
    TkrEntity *Figure() const { return FEntity; }
    bool Changed() const { return FChanged; }
    TkrAttrGridRules *Rules() const { return FRules.get(); }
    TkrStringGrid *AttrGrid() const { return grdAttr; }
    QTabWidget *PageControl() const { return pagDefine; }
    // The page widget of a page, shown or not.
    QWidget *Page(TkrEntityPage p) const { return FPages[p]; }
    TkrEntityPage ActivePage() const;

    void done(int r) override;

    // The storage and In-Memory frames read the grid and the name edits.
    QList<TkrStorageAttrRow> StorageAttrRows() const override;
    QString StorageSchemaText() const override;
    QString StoragePhysicalNameText() const override;
    void SetStorageChanged() override { SetChanged(true); }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void BuildHeader();
    void BuildAttrPage();
    // A tool button that opens the editor of the column's shared definitions
    // on the current row (default, rule or code set).
    void ConnectDefinitionButton(QAction *a, int col);
    void BuildOtherPages();
    void ShowPagesForType();
    void SetChanged(bool v);
    void UpdateActions();
    TkrEntityInput CollectInput();
    // Writes the input, creating the entity when new, and refreshes the tree.
    void WriteBack(const TkrEntityInput &in);
    // Asks the save question when something changed; false keeps things as they are.
    bool AskSave();
    bool PageChanging(int next);
    void PageChanged(int index);
    void TabChanging(int next);
    // The header fields are edited only on the attribute and definition pages.
    void EnableHeaderFields();
    // The entity tab strip with its pop-up and the drag that reorders it.
    void BuildTabStrip();
    // "閉じる" of the strip: the active tab goes, after the save question.
    void CloseTabExecute();
    // The record of the active tab; none without tabs.
    TRecTabInfo *ActiveTabInfo();
    // After a register the active tab carries the entity's new name.
    void RenameActiveTab();
    // Grid position of the active tab, kept before the tab or page is left.
    void StoreTabPosition();
    // Shows the entity the tab at index names, that tab being current.
    void LoadTabEntity(int index);
    // Window bounds, search column and grid column widths under "GUI\ENTITY".
    void LoadLayout();
    void SaveLayout();
    void OkExecute();
    void DeleteExecute();
    void RefreshExecute();
    void FindExecute(TkrAttrGridRules::TFindMode mode);
    // ドメイン編集 on the current row.
    void DomainExecute();
    void DeleteRowExecute();
    void LoadLists();
    void BuildRelationPage(QWidget *page, QVBoxLayout *v);
    void BuildRulePage(QWidget *page, QVBoxLayout *v);
    // Whether the check-constraint grid's current row holds a constraint.
    bool OnRuleRow() const;
    void FillRelationLists();
    TkrRelationInstance *SelectedRelation() const;
    void RelationEditExecute();
    void RelationDeleteExecute();
    void FillDDL();
    void LoadStorage();
    void ShowInMemory();
    void WriteStorage();
    // The storage and In-Memory frames, built on first use.
    TfraStorage *StorageFrame();
    TfraInMemory *InMemoryFrame();
    // The figure of the shown entity on the editor's page: never another
    // entity's box after a tab change.
    TkrEntity *FigureOfInstance() const;

    TkrModelHost *FOwner;               // not owned
    TkrModelInstance *FModel;      // not owned
    TkrEntity *FEntity;            // not owned: its page owns it
    TkrEntityInstance *FInstance;  // not owned: the model owns it
    bool FChanged = false;
    bool FLoading = false;
    bool FClosing = false;
    // The last tab change asked the save question: the press that made it
    // starts no drag.
    bool FlgTabChange = false;
    int FPageIndex = 0;
    std::unique_ptr<TkrAttrCells> FCells;
    std::unique_ptr<TkrAttrGridRules> FRules;
    QList<TRecTabInfo> FTabs;

    TkrToolBar *tolCmd = nullptr;
    QAction *actOk = nullptr;
    QAction *actDataGen = nullptr;
    QAction *actDelete = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actExit = nullptr;
    TkrStrEdit *txtLogicalName = nullptr;
    TkrStrEdit *txtPhysicalName = nullptr;
    QLineEdit *txtSchema = nullptr;
    QLabel *lblDBMapping = nullptr;
    QComboBox *cmbDBMapping = nullptr;
    QTabWidget *pagDefine = nullptr;
    QWidget *FPages[12] = {};
    TkrStringGrid *grdAttr = nullptr;
    QAction *actAttributeAdd = nullptr;
    QAction *actAttributeDelete = nullptr;
    QAction *actAttributeUp = nullptr;
    QAction *actAttributeDown = nullptr;
    QAction *actChangeType = nullptr;
    QComboBox *CmbFindList = nullptr;
    QLineEdit *TxtFind = nullptr;
    QButtonGroup *rdoShowType = nullptr;
    TkrMemo *txtDefine = nullptr;
    TkrListView *lstIndex = nullptr;
    TkrListView *lstRelationParent = nullptr; // the entity is the parent
    TkrListView *lstRelationChild = nullptr;  // the entity is the child
    TkrListView *FRelationList = nullptr;     // the one the user last worked in
    QAction *actRelationEdit = nullptr;
    QAction *actRelationDelete = nullptr;
    TkrListView *lstTrigger = nullptr;
    QAction *actRuleAdd = nullptr;
    QAction *actRuleDelete = nullptr;
    TkrStringGrid *grdRule = nullptr;
    QComboBox *cmbEngine = nullptr;
    TkrMemo *txtDDL = nullptr;
    TkrMemo *txtPreSQL = nullptr;
    TkrMemo *txtPostSQL = nullptr;
    QTabBar *PagEntityNames = nullptr;
    QMenu *popTask = nullptr;
    QAction *actCloseTab = nullptr;
    TfraStorage *fraStorage = nullptr;
    TfraInMemory *fraInMemory = nullptr;
};
