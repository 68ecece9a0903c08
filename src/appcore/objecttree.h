#pragma once
// The object tree of a model window as an item model: folders per kind of
// object, a branch per page, and (option ShowAttr) the attributes and indexes
// of every entity. From its first full build on it follows the model by
// itself: objects going take their nodes with them at once, and the model's
// change summary (the end of an editor's commit, a paste, an import) brings
// the nodes of what was created or changed up to date, in place where only
// texts changed. Windows other than the model window never call it. An index
// from object to its nodes keeps each operation to the nodes of one object,
// so a model of thousands of tables builds in linear time.
//
// Every operation brackets itself in BeginUpdate/EndUpdate; the outermost
// EndUpdate resets the item model once, then TreeChanged tells the view to
// re-apply the expanded flags kept in the nodes.

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "common/krtypes.h"
#include "common/textcompare.h"
#include "diagram/modelview.h"
#include "model/objectref.h"

class TkrModel;
class TkrModelInstance;
class TkrDomain;
class TkrEntityInstance;
class TkrViewInstance;
class TkrSource;
class TkrIndex;
class TkrAttribute;
class TkrAttributeList;
class TkrDefault;
class TkrRule;
class TkrCodeDefine;
class TkrDBMapping;
class TkrEntity;
class TkrView;
class TkrDrawObjectIntf;
struct TkrModelChanges;

enum TkrTreeNodeKind : std::uint8_t {
    tkDictionary,
    tkDomains,
    tkDefaults,
    tkRules,
    tkCodeDefines,
    tkDBMappings,
    tkEntities,
    tkViews,
    tkSourcePrcs,
    tkSourceFncs,
    tkModels, // the last of the eleven folders of the window
    tkDomainGroup,
    tkDomain,
    tkDefault,
    tkRule,
    tkCodeDefine,
    tkDBMapping,
    tkEntity,
    tkAttrFolder,
    tkAttribute,
    tkIndexFolder,
    tkIndex,
    tkView,
    tkSourcePrc,
    tkSourceFnc,
    tkModel,
    tkEntityFigure,
    tkViewFigure
};
constexpr int kTreeFolderCount = tkModels + 1;

// Object-type codes (images) of the nodes.
enum : int {
    imgTreeDefault = 62,
    imgTreeRule = 63,
    imgTreeDomain = 64,
    imgTreeDomains = 65,
    imgTreeEntity = 66,
    imgTreeEntities = 67,
    imgTreeView = 68,
    imgTreeViews = 69,
    imgTreeIndex = 70,
    imgTreeIndexFolder = 71,
    imgTreeAttribute = 72,
    imgTreeAttrFolder = 73,
    imgTreeModel = 76,
    imgTreeModels = 77,
    imgTreeDictionary = 78,
    imgTreeCodeDefine = 96,
    imgTreeCodeDefines = 97,
    imgTreeSourcePrc = 102,
    imgTreeSourceFnc = 103,
    imgTreeDBMapping = 106
};

struct TkrObjectNode
{
    TkrObjectNode *Parent = nullptr; // null for the invisible root
    std::vector<std::unique_ptr<TkrObjectNode>> Children;
    QString Text;
    // The model object, figure or page; null for folders.
    const void *Data = nullptr;
    TkrTreeNodeKind Kind = tkDictionary;
    int ImageIndex = 0;
    int Row = 0; // position among the parent's children
    bool Expanded = false;
    // The next and the previous node of the same object in the tree's index
    // (newest first): a node leaves its chain in constant time, however many
    // nodes show its object.
    TkrObjectNode *NextSame = nullptr;
    TkrObjectNode *PrevSame = nullptr;

    // Nodes come from a pool of large blocks: a tree of hundreds of
    // thousands of nodes costs a few allocations, not one per node on a heap
    // a model load left fragmented. A tree's nodes live on its own thread.
    static void *operator new(std::size_t size);
    static void operator delete(void *p, std::size_t size) noexcept;

    // One of the eleven folders the window keeps (not the detail folders).
    bool IsWindowFolder() const { return Kind < kTreeFolderCount; }
    qsizetype Count() const { return qsizetype(Children.size()); }
    TkrObjectNode *Child(qsizetype i) const { return Children[size_t(i)].get(); }
    template <class T> T *Object() const { return static_cast<T *>(const_cast<void *>(Data)); }
};

// Which branches the buttons of the tree panel show.
struct TkrTreeBranches
{
    bool Dictionary = true;
    bool Entity = true;
    bool View = true;
    bool Prc = true;
    bool Fnc = true;
    bool AllModel = false;
    bool ActiveModel = false;
};

// A PostgreSQL function reads "schema.name(args) RETURNS type"; other
// targets show the name alone.
QString TreeFunctionText(const TkrSource *source, TkrDatabaseType dbType);

class TkrObjectTree : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Roles { ImageRole = Qt::UserRole + 1, KindRole };

    explicit TkrObjectTree(QObject *parent = nullptr);
    ~TkrObjectTree() override;

    // The document shown; not owned. Setting it empties the tree.
    TkrModel *Document() const { return FDoc; }
    void SetDocument(TkrModel *doc);

    TkrTreeBranches &Branches() { return FBranches; }
    const TkrTreeBranches &Branches() const { return FBranches; }
    // The search text SetTreeAll filters with.
    QString FilterText() const { return FFilterText; }
    void SetFilterText(const QString &text) { FFilterText = text; }
    // Asked between items of long loops; true stops the loop there.
    void SetEscapeCheck(std::function<bool()> check) { FEscape = std::move(check); }

    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }

    // --- Nodes ---
    TkrObjectNode *Root() const { return FRoot.get(); }
    // A folder node of the window; null while its branch is hidden.
    TkrObjectNode *Folder(TkrTreeNodeKind kind) const;
    // Every node of an object, figure or page.
    QList<TkrObjectNode *> NodesOf(const void *object) const;
    TkrObjectNode *NodeOf(const QModelIndex &index) const;
    QModelIndex IndexOf(const TkrObjectNode *node) const;
    // Every node in display order (parent before children).
    QList<TkrObjectNode *> FlatNodes() const;
    qsizetype NodeCount() const { return FNodeCount; }

    // --- Full and branch refreshes ---
    void SetTreeAll();
    void SetTreeDictionary();
    void SetTreeEntities();
    void SetTreeViews();
    void SetTreeSourcePrcs();
    void SetTreeSourceFncs();
    void SetTreeModels();
    void SetTreeDomains();
    void SetTreeDefaults();
    void SetTreeRules();
    void SetTreeCodeDefines();
    void SetTreeDBMappings();

    // --- Object operations ---
    void AddTreeModel(TkrModelView *page, bool sort);
    void AddTreeDomain(TkrDomain *domain, bool sort);
    void AddTreeEntity(TkrEntityInstance *entity, bool sort);
    void AddTreeEntity(TkrObjectNode *rootNode, TkrEntity *figure, bool sort);
    void AddAttributes(TkrObjectNode *rootNode, const TkrAttributeList &attrs);
    void AddTreeView(TkrViewInstance *view, bool sort);
    void AddTreeView(TkrObjectNode *rootNode, TkrView *figure, bool sort);
    void AddTreeSourcePrc(TkrSource *source, bool sort);
    void AddTreeSourcePrc(TkrObjectNode *rootNode, TkrSource *source, bool sort);
    void AddTreeSourceFnc(TkrSource *source, bool sort, TkrDatabaseType dbType);
    void AddTreeSourceFnc(TkrObjectNode *rootNode, TkrSource *source, bool sort);
    void AddTreeIndex(TkrIndex *index, bool sort);
    void AddTreeIndex(TkrObjectNode *rootNode, TkrIndex *index, bool sort);
    TkrObjectNode *FindTreeDefault(const TkrDefault *object) const;
    TkrObjectNode *FindTreeRule(const TkrRule *object) const;
    TkrObjectNode *FindTreeCodeDefine(const TkrCodeDefine *object) const;
    TkrObjectNode *FindTreeModel(const TkrModelView *page) const;
    void DelTreeDomain(const TkrDomain *domain);
    void DelTreeDefault(const TkrDefault *object);
    void DelTreeRule(const TkrRule *object);
    void DelTreeCodeDefine(const TkrCodeDefine *object);
    void DelTreeDBMapping(TkrDBMapping *mapping);
    void DelTreeEntity(const TkrEntityInstance *entity);
    void DelTreeEntity(TkrObjectNode *rootNode, const TkrEntity *figure);
    void DelTreeView(const TkrViewInstance *view);
    void DelTreeView(TkrObjectNode *rootNode, const TkrView *figure);
    void DelTreeSourcePrc(const TkrSource *source);
    void DelTreeSourcePrc(TkrObjectNode *rootNode, const TkrSource *source);
    void DelTreeSourceFnc(const TkrSource *source);
    void DelTreeSourceFnc(TkrObjectNode *rootNode, const TkrSource *source);
    void DelTreeIndex(TkrObjectNode *rootNode, const TkrIndex *index);
    void RefreshTreeEntity(TkrEntityInstance *entity);
    // Removes a page's node (the page is about to go).
    void DelTreeModelNode(TkrObjectNode *node);
    // An entity, a view or an attribute was renamed: its nodes (and those of
    // its boxes on the pages) take the new name in place and their parents
    // are sorted again, found through the object index; selection and
    // expansion stay.
    void RenameTreeObject(const TkrModelObject *object);

    // --- Events of the document ---
    void ModelChildCreate(TkrModelView *page, TkrDrawObject *figure);
    void ModelChildDestroy(TkrModelView *page, TkrDrawObject *figure);
    void ModelChangedModelType();
    // Another page shown may be of the other model type: the names follow.
    void FollowActivePage();

    // Keeps the nodes that contain text (case ignored) and their ancestors;
    // the folders stay and everything is expanded. Blank text does nothing.
    void FilterTree(const QString &text);

    // Sorts the direct children of a node by the rule of its kind.
    void SortNode(TkrObjectNode *node);
    // The key a node sorts by under the option ExpSortType.
    QString SortKey(const TkrObjectNode *node) const;
    // Whether a node keeps its children sorted, the key a child sorts by
    // there, and whether a child with keyA goes before one with keyB.
    bool KeepsSorted(const TkrObjectNode *node) const;
    QString ChildKey(const TkrObjectNode *parent, const TkrObjectNode *child) const;
    static bool SortsBefore(const TkrObjectNode *parent, const TkrObjectNode *a, const QString &keyA,
                            const TkrObjectNode *b, const QString &keyB);
    // A child whose key no longer fits between its neighbours'.
    bool OutOfPlace(const TkrObjectNode *node) const;
    // The model type node texts follow: that of the active page.
    TkrModelType ActiveModelType() const;

    // --- QAbstractItemModel ---
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Drag and drop: nodes of domains, attributes, entities, entity boxes,
    // domain groups and views can be dragged; drops as TreeDropAction says.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    // The window adds what the canvases read from a drag of the node.
    void SetDragDataHook(std::function<void(const TkrObjectNode *, QMimeData *)> hook)
    {
        FDragHook = std::move(hook);
    }
    // The node a drag of this tree carries; null for other data or a node gone.
    TkrObjectNode *DraggedNode(const QMimeData *data) const;

Q_SIGNALS:
    // After the outermost update: expanded flags are to be applied.
    void TreeChanged();
    // A full rebuild asks for the first node at the top.
    void ScrollToTop();

private:
    TkrModelInstance *Instance() const;
    // The tree hears from the model when an object goes and what changed.
    void HookModel();
    void UnhookModel();
    void ModelObjectDestroying(const TkrModelObject *object);
    void ModelChanged(const TkrModelChanges &changes);
    // Whether an object's nodes hold the parts the model has (texts aside).
    bool DetailCurrent(const TkrObjectNode *node, const TkrEntityInstance *entity) const;
    bool EntityCurrent(const TkrEntityInstance *entity) const;
    bool ViewCurrent(const TkrViewInstance *view) const;
    bool Escaped() const { return FEscape && FEscape(); }
    TkrObjectNode *AddNode(TkrObjectNode *parent, TkrTreeNodeKind kind, const QString &text, int image,
                           const void *data = nullptr, qsizetype at = -1);
    void RemoveNode(TkrObjectNode *node);
    void RemoveChildren(TkrObjectNode *node);
    // The whole tree, its index and what waits to be sorted.
    void RemoveAll();
    void Unindex(TkrObjectNode *node);
    void IndexNode(TkrObjectNode *node);
    void UnindexNode(TkrObjectNode *node);
    static QPair<int, const void *> OpenKey(const TkrObjectNode *node);
    void Renumber(TkrObjectNode *parent, qsizetype from = 0);
    TkrObjectNode *ChildOf(const TkrObjectNode *parent, const void *data) const;
    TkrObjectNode *ChildOf(const TkrObjectNode *parent, const void *data, TkrTreeNodeKind kind) const;
    TkrObjectNode *MakeRootFolder(TkrTreeNodeKind kind, bool *made);
    TkrObjectNode *MakeDictFolder(TkrTreeNodeKind kind, bool *made);
    void RemoveFolder(TkrTreeNodeKind kind);
    void SortAndExpand(TkrObjectNode *node, bool sort);
    // A fresh node for data under parent in place of the one it had.
    TkrObjectNode *PutChild(TkrObjectNode *parent, TkrTreeNodeKind kind, const QString &text, int image,
                            const void *data, bool sort);
    void AddDetailFolders(TkrObjectNode *node, const TkrEntityInstance *entity);
    void AddIndexNode(TkrObjectNode *folder, const TkrIndex *index);
    template <class List>
    void SetTreeDefinitions(TkrTreeNodeKind kind, TkrTreeNodeKind itemKind, int image, const List &list);
    void SetTreeSources(bool functions);
    // A root folder's branch: shown, its stale nodes go and addAll fills it;
    // hidden, the folder goes.
    void RefreshFolder(TkrTreeNodeKind kind, bool shown, const QSet<const void *> &alive,
                       const std::function<void()> &addAll);
    // Sorts at the end of the outermost update, once per node.
    void SortLater(TkrObjectNode *node);
    QString EntityText(const TkrEntityInstance *e) const;
    QString ViewText(const TkrViewInstance *v) const;
    QString NodeText(const TkrObjectNode *node) const;
    void RefreshTreeEntity(TkrEntityInstance *entity, QSet<const TkrEntityInstance *> &seen);
    void FigureNodeDel(const void *figure);
    // The object's node in a folder and its figures' nodes under the pages.
    void DelObjectNodes(TkrTreeNodeKind folder, const void *object,
                        const QList<TkrDrawObjectIntf *> &figures);
    void DelChildNode(TkrObjectNode *rootNode, const void *object);

    TkrModel *FDoc = nullptr;               // not owned
    TkrObjectRef<TkrModelInstance> FHooked; // the model root the destroy hook is on
    std::unique_ptr<TkrObjectNode> FRoot;
    TkrObjectNode *FFolders[kTreeFolderCount] = {};
    // The newest node of each object; the others follow through NextSame.
    std::unique_ptr<class TkrNodeIndex> FIndex;
    TkrTreeBranches FBranches;
    QString FFilterText;
    // While a filtered tree is built: the column leaves it would drop are
    // never made, so a search over a large model touches each name once.
    const class QStringMatcher *FBuildFilter = nullptr;
    std::function<bool()> FEscape;
    std::function<void(const TkrObjectNode *, QMimeData *)> FDragHook;
    QSet<TkrObjectNode *> FPendingSort;
    // Nodes open when an update removed them, by kind and object (or the
    // parent's object for a folder): rebuilt in the same update, they open
    // again instead of collapsing.
    QSet<QPair<int, const void *>> FOpenAgain;
    int FUpdateCount = 0;
    qsizetype FNodeCount = 0;
    bool FScrollTop = false;
    // Deletions inside a batch of the model hold the tree until its summary.
    bool FHeldForBatch = false;
    TkrModelType FLabelType = mtLogical; // the model type the texts were made for
};
