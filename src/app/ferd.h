#pragma once
// The model window: one open model, its object tree on the left and a tab
// per page holding the canvas on the right. It owns the document.

#include <QWidget>

#include <functional>
#include <memory>

#include "appcore/objecttree.h"
#include "appcore/reportmenu.h"
#include "controls/modelhost.h"
#include "diagram/model.h"

class QAction;
class QComboBox;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeView;
class TkrModelViewWidget;

class TfrmERD : public QWidget, public TkrModelWindow, public TkrModelHost
{
    Q_OBJECT

public:
    // A new window with an empty document (no page yet): the caller adds the
    // main page or loads a file, then calls SetTreeAll and FormActivate.
    explicit TfrmERD(QWidget *parent = nullptr);
    ~TfrmERD() override;

    TkrModel *Model() const override { return FModel.get(); }
    TkrObjectTree *Tree() const { return FTree; }
    QTreeView *TreeView() const { return FTreeView; }
    QTabWidget *Pages() const { return FPages; }
    QComboBox *FindBox() const { return FFind; }
    // The canvas of a page; null when the page has no tab.
    TkrModelViewWidget *Canvas(const TkrModelView *page) const;
    TkrModelViewWidget *ActiveCanvas() const override;
    QWidget *HostWidget() override { return this; }
    void RequestArrow() override { Q_EMIT ArrowRequested(); }

    // The caption from the file name and the active page; also the title
    // message boxes use.
    void SetCaption() override;
    QString CaptionText() const;
    // "(無題)" for the first model without a file, "(無題2)" ... for the
    // others open at the same time; empty once the model has a file.
    QString UntitledName() const;
    // Activation: caption, the page branch of the tree; the main window
    // follows through Activated.
    void FormActivate() override;
    void SetTreeAll() { FTree->SetTreeAll(); }
    void RebuildTree() override { SetTreeAll(); }
    // The close question of a modified model; false keeps the window.
    bool FormCloseQuery();
    // Backup removed, lock released, title reset.
    void FormClose();

    // The search of the tree panel: history, then a full rebuild with the filter.
    void btnFindClick();
    void cmbFindDropDown();
    void btnShowTreeClick(TkrTreeNodeKind branch, bool down);

    // Copies the selected entity and view boxes of the active page to the
    // page captioned caption ("既存のサブモデルへの追加"): only objects the
    // target does not show yet, with their links; the target becomes active.
    void mnuAddModelClick(const QString &caption);
    // Whether the add command is offered: the selection holds a box of an
    // entity or a view.
    bool CanAddToModel() const;
    // The main window's commands by name, for the menus of this window
    // (null: none of that name).
    void SetCommands(std::function<QAction *(const QString &)> lookup) { FCommand = std::move(lookup); }
    QAction *Command(const QString &name) const { return FCommand ? FCommand(name) : nullptr; }
    // The canvas menu: the main window's commands, the report menu and the
    // add-to-page sub-menu. The caller owns the menu.
    QMenu *BuildCanvasMenu();
    // The tree's menu for its selected node.
    QMenu *BuildTreeMenu();
    // The tab strip's menu for the tab at pos (tab bar coordinates): that
    // tab's page becomes active; beside the tabs the active page stays.
    QMenu *BuildTabMenu(const QPoint &pos);
    // サブモデルの削除 on the active page; the main page is refused.
    void mnuSubModelDeleteExecute();
    // Tab reordering: the page of tab from moves to tab to, in the document
    // too (the saved order) and the model is marked modified. The main page
    // stays first: false, and nothing moves, when either index is 0.
    bool MovePage(int from, int to);

    // Report definitions of the report folder, read again (GetPrintMenu);
    // both report menus show them.
    void GetPrintMenu();
    QStringList ReportCaptions() const { return FReports; }
    void mnuReportClick(const QString &report, GTSelectedMenu menu);
    // The report window and the tree's editor commands (新規作成, 開く,
    // 一覧表示, 削除, ドメイングループの作成) come with their windows: until a
    // handler is installed their items are disabled.
    static std::function<void(TfrmERD *, const QString &, const GTSelectedObjectList &)> ReportExec;
    static std::function<void(TfrmERD *, const QString &item, TkrObjectNode *node)> TreeCommand;
    // The editor of a figure (entity, view, relationship, subtype, shape,
    // line style); false when it has none for that figure. Set to the
    // window's own table of editors; tests may put a stand-in in its place.
    static std::function<bool(TfrmERD *, TkrModelView *, TkrDrawObject *)> FigureEditor;
    // A double click on a figure: its editor, then the arrow tool again.
    void ModelChildDblClick(TkrModelView *page, TkrDrawObject *figure);
    // コピーの作成 on a domain node.
    void mnuTreeCopyClick();
    void mnuTreeRefreshClick();
    // 削除 on the selected node (also the Delete key): asks, writes the
    // delete backup, then removes the object. An index a relationship uses
    // is refused and the primary key is emptied rather than freed.
    void mnuTreeDeleteClick();
    TkrObjectNode *SelectedNode() const;
    // The tree's selection moved to node: a page node activates its page, an
    // entity or view node selects its box (on the active page, or the page
    // of a box node) and scrolls it into view.
    void lstERDTreeChange(TkrObjectNode *node);

    // Layout under "GUI\ERD".
    void GetPosition();
    void SetPosition();

    // --- TkrModelWindow ---
    void PageAdded(TkrModelView *page) override;
    void PageRemoving(TkrModelView *page) override;
    void PageChanged(TkrModelView *page) override;
    TkrModelView *ActivePage() const override;
    void SetActivePage(TkrModelView *page) override;
    int PageIndex(const TkrModelView *page) const override;
    void SetTabVisible(bool value) override;
    void TreeBeginUpdate() override { FTree->BeginUpdate(); }
    void TreeEndUpdate() override { FTree->EndUpdate(); }

Q_SIGNALS:
    void Activated(TfrmERD *window);
    void ModeChanged(TkrModelViewMode mode);
    void ZoomChanged(float zoom);
    void RestoreRequested(const QString &path);
    // The close question was answered Yes: the main window saves this model.
    void SaveRequested(TfrmERD *window);
    // A page went: the main window selects the arrow tool.
    void ArrowRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TreeFollowsPage();
    void ApplyExpanded();
    // The report definitions as a sub-menu of into; a choice runs as kind.
    void AddReportMenu(QMenu *into, const char *name, GTSelectedMenu kind);
    // The tab strip's mouse: a drag of any tab but the first ends in MovePage.
    bool TabBarMouse(QEvent *event);
    QToolButton *BranchButton(const char *name, const QString &hint, int image, TkrTreeNodeKind branch,
                              bool down);

    // Declared first so it goes last: the canvases and the tree let go of
    // the pages before the document frees them.
    std::unique_ptr<TkrModel> FModel;
    TkrObjectTree *FTree = nullptr; // child QObject
    QSplitter *FSplit = nullptr;
    QWidget *FTreePanel = nullptr;
    QTreeView *FTreeView = nullptr;
    QComboBox *FFind = nullptr;
    QTabWidget *FPages = nullptr;
    QToolButton *FBranchButtons[7] = {};
    std::function<QAction *(const QString &)> FCommand;
    QStringList FReports;
    bool FClosed = false;
    mutable int FUntitledNo = 0; // 0: none taken yet
    bool FShown = false;         // laid out at least once
    int FTreeWidth = 184;        // the tree's width the user left: a resize keeps it
    // A tab drag: where the left button went down, and whether the mouse has
    // since moved far enough for it to be a drag.
    QPoint FTabPress{-1, -1};
    bool FTabDragging = false;
};
