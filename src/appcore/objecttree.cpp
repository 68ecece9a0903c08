/*
 * Builds and maintains the tree of a data model's objects as a Qt item model: folders for the
 * dictionary, entities, views, procedures and functions, and a node per page with the figures on
 * it. Nodes own their children, and an index from object address to nodes finds what a change or
 * deletion in the model touches. SetTreeAll builds everything and hooks the model; ModelChanged
 * and ModelObjectDestroying then keep the tree in step. Nodes must be added and removed between
 * BeginUpdate and EndUpdate, which nest, collect sorts and reset the views once at the outermost
 * end.
 */
#include "appcore/objecttree.h"

#include <QMimeData>
#include <QScopeGuard>
#include <QSet>
#include <QStringMatcher>

#include <algorithm>
#include <new>

#include "appcore/treedrop.h"
#include "common/kroption.h"
#include "common/sanitizer.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/relationline.h"
#include "model/attribute.h"
#include "model/dbmapping.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/source.h"
#include "model/trigger.h"
#include "model/view.h"

namespace {

struct FolderDef
{
    const char16_t *Text;
    int Image;
};

// Texts and images of the eleven folders, by TkrTreeNodeKind.
const FolderDef kFolders[kTreeFolderCount] = {
    {u"ディクショナリ", imgTreeDictionary}, {u"ドメイン", imgTreeDomains},
    {u"デフォルト", imgTreeDefault},        {u"制約", imgTreeRule},
    {u"コード定義", imgTreeCodeDefines},    {u"DBマッピング", imgTreeDBMapping},
    {u"エンティティ", imgTreeEntities},     {u"ビュー", imgTreeViews},
    {u"プロシージャ", imgTreeSourcePrc},    {u"ファンクション", imgTreeSourceFnc},
    {u"データモデル", imgTreeModels},
};

// Nodes and the index come in blocks of this size from the heap, which
// holds its memory in large pages (krTuneAllocator): a block set apart in
// pages of its own would take fresh memory each time, where the heap hands
// back what loading the model let go.
constexpr size_t kBigBlock = size_t(2) << 20;

// Blocks from here go back through FreeBlock; a failed allocation throws std::bad_alloc.
void *NewBlock(size_t bytes)
{
    return ::operator new(bytes);
}

void FreeBlock(void *p)
{
    ::operator delete(p);
}

// Free slots are chained through their first bytes; the blocks go back
// once the last node of the thread is gone.
class TNodePool
{
public:
    ~TNodePool() = delete; // lives as long as the program
    // Hands out uninitialised memory for one node: from the free chain first, then from the newest
    // block, and from a new block once that one is full. FUsed starts at kBlockNodes, which reads
    // as a full block, so the state before the first allocation needs no case of its own.
    void *Take()
    {
        ++FLive;
        if (FFree) {
            void *p = FFree;
            FFree = *static_cast<void **>(p);
            return p;
        }
        if (FBlocks.empty() || FUsed == kBlockNodes) {
            FBlocks.push_back(NewBlock(kBigBlock));
            FUsed = 0;
        }
        return static_cast<std::byte *>(FBlocks.back()) + sizeof(TkrObjectNode) * FUsed++;
    }
    // The first bytes of the dead node are overwritten with the link, so nothing may read the node
    // afterwards. When the last live slot comes back, the chain is dropped together with the
    // blocks, as its links point into them.
    void Give(void *p)
    {
        *static_cast<void **>(p) = FFree;
        FFree = p;
        if (--FLive == 0) {
            for (void *b : FBlocks)
                FreeBlock(b);
            FBlocks.clear();
            FFree = nullptr;
            FUsed = kBlockNodes;
        }
    }

private:
    // Integer division, so a remainder smaller than one node stays unused: nodes of 100 bytes
    // would give 20971 slots in 2097152 bytes and leave 52 over.
    static constexpr size_t kBlockNodes = kBigBlock / sizeof(TkrObjectNode);
    std::vector<void *> FBlocks;
    void *FFree = nullptr;
    size_t FUsed = kBlockNodes;
    size_t FLive = 0;
};

// Under the sanitizer each node is its own allocation, so it sees them.
#define KR_TREE_NODE_POOL !KR_ADDRESS_SANITIZER

#if KR_TREE_NODE_POOL
// One pool per thread and no lock: a node has to be freed on the thread that made it, or it ends
// up in another pool's chain and count.
TNodePool &NodePool()
{
    // Never destroyed: a tree freed after the thread's end still finds it.
    thread_local TNodePool *pool = new TNodePool;
    return *pool;
}
#endif

} // namespace

// Object to its newest node: open addressing over one block, so the index
// of a big tree is a few huge pages and no allocation per entry.
class TkrNodeIndex
{
public:
    TkrNodeIndex() = default;
    // Copies are barred because two indexes would free the same block of slots.
    TkrNodeIndex(const TkrNodeIndex &) = delete;
    TkrNodeIndex &operator=(const TkrNodeIndex &) = delete;
    ~TkrNodeIndex()
    {
        if (FSlots)
            FreeBlock(FSlots);
    }
    // Null for an unknown key. A null key gives null too, since the search for it stops at an
    // empty slot.
    TkrObjectNode *Head(const void *key) const
    {
        if (!FSlots)
            return nullptr;
        const Entry &e = FSlots[Find(key)];
        return e.Key ? e.Node : nullptr;
    }
    // The key's entry, made empty when missing.
    TkrObjectNode *&Slot(const void *key)
    {
        // Keeps the table at most seven tenths full, so a search always meets an empty slot and
        // ends. With 1024 slots 716 entries fit and the 717th doubles the table, as 7170 is above
        // 7168. The check comes before the lookup because Grow moves the entries; it also makes
        // the first table, where the capacity is still 0.
        if ((FCount + 1) * 10 > Capacity() * 7)
            Grow();
        Entry &e = FSlots[Find(key)];
        if (!e.Key) {
            e.Key = key;
            e.Node = nullptr;
            ++FCount;
        }
        // The reference points into the slots, so a later Slot or Erase can make it stale.
        return e.Node;
    }
    // Every entry goes; the slots stay for the next build.
    void Clear()
    {
        if (FSlots)
            std::fill(FSlots, FSlots + Capacity(), Entry{nullptr, nullptr});
        FCount = 0;
    }
    // Asks for the key's home slot ahead of an insert.
    void Prefetch(const void *key) const
    {
        // A hint alone: the home slot may be taken by another key, and the insert still probes for
        // itself. The 1 announces a write.
        if (FSlots)
            __builtin_prefetch(&FSlots[Home(key)], 1);
    }
    // Removes the key without leaving a marker. A search stops at the first empty slot, so a hole
    // inside a run would hide the entries behind it; they are shifted back instead.
    void Erase(const void *key)
    {
        if (!FSlots)
            return;
        size_t i = Find(key);
        if (!FSlots[i].Key)
            return;
        // Later entries of the run move back into the gap they may fill.
        for (size_t j = (i + 1) & FMask; FSlots[j].Key; j = (j + 1) & FMask) {
            const size_t home = Home(FSlots[j].Key);
            // True when the entry at j must stay: its home lies after the gap i and not after j,
            // counted around the end of the table. With the gap at 5, an entry at 7 with home 6
            // stays, while one with home 4 or 5 moves to 5 and leaves the gap at 7. The second
            // form is for a run that wraps, where i is greater than j.
            const bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!between) {
                FSlots[i] = FSlots[j];
                i = j;
            }
        }
        // i is the last gap of the run by now, which need not be the slot where the key was found.
        FSlots[i].Key = nullptr;
        --FCount;
    }

private:
    struct Entry
    {
        const void *Key;
        TkrObjectNode *Node;
    };
    size_t Capacity() const { return FSlots ? FMask + 1 : 0; }
    size_t Home(const void *key) const
    {
        // The top bits of the product choose the slot, so addresses whose low bits are alike
        // through alignment still spread over the table. For 1024 slots FShift is 54 and ten bits
        // remain.
        return size_t((quintptr(key) * quint64(0x9E3779B97F4A7C15u)) >> FShift) & FMask;
    }
    // The key's slot, or the empty one it would take.
    size_t Find(const void *key) const
    {
        size_t i = Home(key);
        // Linear probing that wraps at the end of the table; it ends because Slot leaves some
        // slots empty.
        while (FSlots[i].Key && FSlots[i].Key != key)
            i = (i + 1) & FMask;
        return i;
    }
    // Doubles the table, or makes the first one of 1024 slots. The capacity must stay a power of
    // two, as FMask and FShift are both derived from it on that ground. Old entries are placed by
    // the new mask and shift, so both are set before the entries are copied.
    void Grow()
    {
        const size_t old = Capacity();
        Entry *slots = FSlots;
        const size_t cap = old ? old * 2 : 1024;
        FSlots = static_cast<Entry *>(NewBlock(cap * sizeof(Entry)));
        std::fill(FSlots, FSlots + cap, Entry{nullptr, nullptr});
        FMask = cap - 1;
        // Starts at 64 and loses one for each halving of cap: 1024 takes ten steps and gives 54.
        FShift = 64;
        for (size_t c = cap; c > 1; c >>= 1)
            --FShift;
        for (size_t i = 0; i < old; ++i)
            if (slots[i].Key)
                FSlots[Find(slots[i].Key)] = slots[i];
        if (slots)
            FreeBlock(slots);
    }
    Entry *FSlots = nullptr;
    size_t FMask = 0;
    int FShift = 64;
    size_t FCount = 0;
};

// Makes every plain new of a node, std::make_unique included, draw on the pool. The size is
// compared because a derived class would ask for more than a slot holds; such a request goes to
// the heap.
void *TkrObjectNode::operator new(std::size_t size)
{
#if KR_TREE_NODE_POOL
    if (size == sizeof(TkrObjectNode))
        return NodePool().Take();
#endif
    return ::operator new(size);
}

void TkrObjectNode::operator delete(void *p, std::size_t size) noexcept
{
    if (!p)
        return;
#if KR_TREE_NODE_POOL
    // The same test as in operator new, so memory returns to the place it came from.
    if (size == sizeof(TkrObjectNode)) {
        NodePool().Give(p);
        return;
    }
#endif
    ::operator delete(p);
}

// The text of a function node. PostgreSQL allows several functions of one name, so there the text
// carries schema, arguments and result, each left out when empty: schema s, name f, arguments int
// and result text give "s.f(int) RETURNS text". For other databases it is the bare name.
QString TreeFunctionText(const TkrSource *source, TkrDatabaseType dbType)
{
    if (dbType != dtPostgreSQL)
        return source->Name();
    QString s;
    if (!source->Schema().isEmpty())
        s = source->Schema() + u'.';
    s += source->Name();
    if (!source->ArgType().isEmpty())
        s += u'(' + source->ArgType() + u')';
    if (!source->FncType().isEmpty())
        s += u" RETURNS " + source->FncType();
    return s;
}

// FRoot is the unseen parent of the top folders; towards the views it is represented by the
// invalid index.
TkrObjectTree::TkrObjectTree(QObject *parent)
    : QAbstractItemModel(parent)
    , FRoot(std::make_unique<TkrObjectNode>())
    , FIndex(std::make_unique<TkrNodeIndex>())
{
}

TkrObjectTree::~TkrObjectTree()
{
    // The hooks capture this, so they must be off before the tree goes.
    UnhookModel();
}

// Leaves the tree empty and unhooked; SetTreeAll fills it and hooks the new model. The nodes go
// before FDoc changes, within one update, so the views never see nodes of one document beside
// another.
void TkrObjectTree::SetDocument(TkrModel *doc)
{
    UnhookModel();
    BeginUpdate();
    RemoveAll();
    FDoc = doc;
    EndUpdate();
}

// Registers with the model instance once; repeated calls for the same instance return early, so
// AddAttributes can call this for each list of columns. For another instance the old hooks come
// off first. The hooks are filed under this, which is what UnhookModel passes to remove them.
void TkrObjectTree::HookModel()
{
    TkrModelInstance *inst = Instance();
    if (!inst || FHooked.Get() == inst)
        return;
    UnhookModel();
    inst->AddDestroyHook(this, [this](const TkrModelObject *o) { ModelObjectDestroying(o); });
    inst->AddChangeHook(this, [this](const TkrModelChanges &c) { ModelChanged(c); });
    FHooked = inst;
}

void TkrObjectTree::UnhookModel()
{
    // The summary that would end a held batch no longer arrives once the hooks are gone. The held
    // update is therefore ended here, or the tree would stay inside its reset and show no rows.
    if (FHeldForBatch) {
        FHeldForBatch = false;
        EndUpdate();
    }
    if (TkrModelInstance *inst = FHooked.Get()) {
        inst->RemoveDestroyHook(this);
        inst->RemoveChangeHook(this);
    }
    FHooked = {};
}

// Runs from the destroy hook while the object can still be asked for its kind and its figures.
// When neither it nor its figures have nodes, it returns without a reset.
void TkrObjectTree::ModelObjectDestroying(const TkrModelObject *object)
{
    // Every node of an object goes with it (a relationship takes the
    // child's foreign-key columns, a table's delete those of its children),
    // and the nodes of its boxes under the pages: a node left behind would
    // be read at the next model type switch.
    QList<TkrObjectNode *> nodes = NodesOf(object);
    for (TkrDrawObjectIntf *d : object->DrawObjects())
        nodes += NodesOf(static_cast<TkrDrawObject *>(d));
    if (nodes.isEmpty())
        return;
    // A list deleting many objects shows the tree once, at the summary.
    if (TkrModelInstance *inst = Instance(); inst && inst->InBatch() && !FHeldForBatch) {
        // This extra BeginUpdate is held past the end of the call; ModelChanged or UnhookModel
        // ends it. The flag keeps it to one for the batch, however many objects go.
        FHeldForBatch = true;
        BeginUpdate();
    }
    BeginUpdate();
    // The domains of a group that goes stay, ungrouped, as a fresh build
    // shows them.
    if (object->Kind() == okDomainGroup)
        if (TkrObjectNode *folder = FFolders[tkDomains]) {
            // Taken from the back, the domains arrive in reverse; SortLater puts the folder in
            // order. They must leave before the group's node is removed, as it owns them and would
            // free them with it.
            for (TkrObjectNode *g : nodes)
                while (g->Count() > 0) {
                    std::unique_ptr<TkrObjectNode> c = std::move(g->Children.back());
                    g->Children.pop_back();
                    c->Parent = folder;
                    c->Row = int(folder->Count());
                    folder->Children.push_back(std::move(c));
                }
            SortLater(folder);
        }
    // A node may sit below another of the object's and be gone with it: the
    // index is asked afresh for the next one, never a node read once removed.
    auto removeAll = [this](const void *key) {
        // Ends because RemoveNode takes the node out of the index, so Head gives the next one or
        // null.
        while (TkrObjectNode *n = FIndex->Head(key))
            RemoveNode(n);
    };
    removeAll(object);
    for (TkrDrawObjectIntf *d : object->DrawObjects())
        removeAll(static_cast<TkrDrawObject *>(d));
    EndUpdate();
}

namespace {
// Walks up from the object, itself included, to the nearest entity, so an attribute or index leads
// to the entity that owns it. Null when the chain of owners ends without one.
TkrEntityInstance *OwningEntity(TkrModelObject *o)
{
    for (; o; o = o->Owner())
        if (o->Kind() == okEntity)
            return dynamic_cast<TkrEntityInstance *>(o);
    return nullptr;
}

// The same walk as OwningEntity, for views.
TkrViewInstance *OwningView(TkrModelObject *o)
{
    for (; o; o = o->Owner())
        if (o->Kind() == okView)
            return dynamic_cast<TkrViewInstance *>(o);
    return nullptr;
}
} // namespace

// Tells whether the nodes below an entity still match the model, comparing objects and order but
// not texts. With attributes switched off there must be no children; otherwise exactly the
// attribute folder and then the index folder, as AddDetailFolders makes them. In ModelChanged a
// false result leads to a rebuild of the entity, a true one to new texts in place.
bool TkrObjectTree::DetailCurrent(const TkrObjectNode *node, const TkrEntityInstance *entity) const
{
    if (!gOption.ShowAttr)
        return node->Count() == 0;
    if (node->Count() != 2 || node->Child(0)->Kind != tkAttrFolder || node->Child(1)->Kind != tkIndexFolder)
        return false;
    auto sameColumns = [](const TkrObjectNode *n, const TkrAttributeList &attrs) {
        if (n->Count() != attrs.Count())
            return false;
        // The order counts as well, since columns are shown in the model's order: two columns that
        // changed places make the lists differ.
        for (qsizetype i = 0; i < attrs.Count(); ++i)
            if (n->Child(i)->Data != attrs[i])
                return false;
        return true;
    };
    if (!sameColumns(node->Child(0), entity->Attributes()))
        return false;
    const TkrObjectNode *indexes = node->Child(1);
    qsizetype shown = 0;
    for (TkrIndex *i : entity->Indexes()) {
        // AddIndexNode makes no node for an index without columns, so none is expected here.
        if (i->Columns().Count() == 0)
            continue;
        ++shown;
        const TkrObjectNode *n = ChildOf(indexes, i);
        if (!n || !sameColumns(n, i->Columns()))
            return false;
    }
    // Every index with columns has been found by now; equal counts also rule out a leftover node
    // of an index that is gone.
    return shown == indexes->Count();
}

// Checks the entity's node in the entities folder and the nodes of its figures under the pages.
// Folders and pages that are not in the tree are passed over, so a hidden branch does not force a
// rebuild.
bool TkrObjectTree::EntityCurrent(const TkrEntityInstance *entity) const
{
    if (TkrObjectNode *folder = FFolders[tkEntities]) {
        const TkrObjectNode *n = ChildOf(folder, entity);
        if (!n || !DetailCurrent(n, entity))
            return false;
    }
    if (FFolders[tkModels])
        for (TkrDrawObjectIntf *d : entity->DrawObjects())
            if (const TkrObjectNode *page = FindTreeModel(d->OwnerView())) {
                const TkrObjectNode *n = ChildOf(page, static_cast<TkrDrawObject *>(d));
                if (!n || !DetailCurrent(n, entity))
                    return false;
            }
    return true;
}

// View nodes have no detail below them, so being present in each shown place is enough.
bool TkrObjectTree::ViewCurrent(const TkrViewInstance *view) const
{
    if (TkrObjectNode *folder = FFolders[tkViews])
        if (!ChildOf(folder, view))
            return false;
    if (FFolders[tkModels])
        for (TkrDrawObjectIntf *d : view->DrawObjects())
            if (const TkrObjectNode *page = FindTreeModel(d->OwnerView()))
                if (!ChildOf(page, static_cast<TkrDrawObject *>(d)))
                    return false;
    return true;
}

// Applies one summary of model changes. Large ones rebuild the whole tree. Otherwise changed
// objects are traced to their entities and views, these are split into ones to rebuild and ones to
// rename, and the dictionary and source folders are refreshed by the kinds that changed.
void TkrObjectTree::ModelChanged(const TkrModelChanges &changes)
{
    // An update held during a batch of deletions is taken over here and ended on whichever path
    // the method returns. The work below nests inside it, so the views see one reset for both.
    const bool held = std::exchange(FHeldForBatch, false);
    const auto release = qScopeGuard([this, held] {
        if (held)
            EndUpdate();
    });
    TkrModelInstance *inst = Instance();
    if (!inst || !FDoc)
        return;
    // A change of the model's options, or of the size of the model (an
    // import, a reverse run), is shown anew rather than object by object.
    if (changes.Has(okModel) || (changes.Count() > 500 && changes.Count() * 2 > FNodeCount)) {
        // The size test has two parts: more than 500 changes, and more than half as many changes
        // as there are nodes. With 2000 nodes 1001 changes rebuild the tree and 1000 do not.
        SetTreeAll();
        return;
    }
    QList<TkrEntityInstance *> entities;
    QList<TkrViewInstance *> views;
    QList<TkrModelObject *> parts; // attributes and keys: their texts
    // Entities and views share one set of addresses; an entity reached through many changed
    // columns is taken once.
    QSet<const void *> seen;
    bool domains = changes.Has(okDomain) || changes.Has(okDomainGroup);
    // Sorts one changed object into the lists. Domains and groups merely raise a flag, as their
    // folder is refreshed as a whole. Attributes and indexes are noted for their own texts and
    // also count for their owner, whose list of parts may have changed.
    auto take = [&](TkrModelObject *o) {
        switch (o->Kind()) {
        case okDomain:
        case okDomainGroup:
            domains = true;
            return;
        case okAttribute:
        case okIndex:
            parts.append(o);
            break;
        default:
            break;
        }
        if (TkrEntityInstance *e = OwningEntity(o)) {
            if (!seen.contains(e)) {
                seen.insert(e);
                entities.append(e);
            }
        } else if (TkrViewInstance *v = OwningView(o)) {
            if (!seen.contains(v)) {
                seen.insert(v);
                views.append(v);
            }
        }
    };
    for (TkrModelObject *o : changes.Created)
        take(o);
    for (TkrModelObject *o : changes.Changed)
        take(o);

    // Objects whose nodes are missing or hold other parts are built anew;
    // the others only take their new texts, in place.
    QList<TkrEntityInstance *> rebuild;
    QList<TkrViewInstance *> rebuildViews;
    QList<TkrModelObject *> rename;
    for (TkrEntityInstance *e : entities) {
        if (e->Owner() != inst)
            continue; // a working copy of an editor
        if (EntityCurrent(e))
            rename.append(e);
        else
            rebuild.append(e);
    }
    for (TkrViewInstance *v : views) {
        // As with entities, a working copy outside the instance is passed over.
        if (v->Owner() != inst)
            continue;
        if (ViewCurrent(v))
            rename.append(v);
        else
            rebuildViews.append(v);
    }
    const bool dictionary =
        FFolders[tkDictionary] && (domains || changes.Has(okDefault) || changes.Has(okRule) ||
                                   changes.Has(okCodeDefine) || changes.Has(okDBMapping));
    const bool sources = changes.Has(okSource);
    // A model reset makes views drop their selection and open state, so it is started only when
    // nodes are to be added or removed. Mere renames go without it and signal their own rows.
    const bool reset = dictionary || sources || !rebuild.isEmpty() || !rebuildViews.isEmpty();
    if (reset)
        BeginUpdate();
    if (FFolders[tkDictionary]) {
        if (domains)
            SetTreeDomains();
        if (changes.Has(okDefault))
            SetTreeDefaults();
        if (changes.Has(okRule))
            SetTreeRules();
        if (changes.Has(okCodeDefine))
            SetTreeCodeDefines();
        // The mapping folder shows once its mappings were edited, whatever
        // the target type (a full build shows it for SQL Server alone).
        if (changes.Has(okDBMapping))
            SetTreeDBMappings();
    }
    if (sources) {
        SetTreeSourcePrcs();
        SetTreeSourceFncs();
    }
    for (TkrEntityInstance *e : rebuild)
        AddTreeEntity(e, true);
    for (TkrViewInstance *v : rebuildViews)
        AddTreeView(v, true);
    for (TkrModelObject *o : rename)
        RenameTreeObject(o);
    // A part whose entity was rebuilt above already has its new text; renaming it again finds
    // nothing to change.
    for (TkrModelObject *o : parts)
        RenameTreeObject(o);
    if (reset)
        EndUpdate();
}

TkrModelInstance *TkrObjectTree::Instance() const
{
    return FDoc ? FDoc->Instance() : nullptr;
}

// Logical when there is no document or no active page, so texts fall back to the logical names.
TkrModelType TkrObjectTree::ActiveModelType() const
{
    TkrModelView *page = FDoc ? FDoc->ActiveModelView() : nullptr;
    return page ? page->ModelType() : mtLogical;
}

// Updates nest, and the outermost call alone starts the model reset. Until its EndUpdate, index
// and rowCount answer as for an empty model, so views do not read half-built nodes. Each call
// needs its own EndUpdate.
void TkrObjectTree::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        beginResetModel();
}

void TkrObjectTree::EndUpdate()
{
    // A call without its BeginUpdate is ignored rather than driving the counter below zero.
    if (FUpdateCount <= 0)
        return;
    // The sorts run while the count is still 1: the tree still counts as updating, and the rows
    // move before views can look again.
    if (FUpdateCount == 1) {
        // Sorts asked for during the update run once per node here, so a bulk
        // fill sorts each folder once instead of after every object.
        const QList<TkrObjectNode *> pending = FPendingSort.values();
        FPendingSort.clear();
        for (TkrObjectNode *node : pending)
            SortNode(node);
    }
    if (--FUpdateCount == 0) {
        // The notes on open nodes hold for one outermost update. Kept longer, they could open an
        // unrelated node whose object was given a reused address.
        FOpenAgain.clear();
        endResetModel();
        Q_EMIT TreeChanged();
        if (FScrollTop) {
            FScrollTop = false;
            Q_EMIT ScrollToTop();
        }
    }
}

// --- Nodes ---

TkrObjectNode *TkrObjectTree::Folder(TkrTreeNodeKind kind) const
{
    // Kinds from kTreeFolderCount on have no entry in the table, so it is not read for them.
    return kind < kTreeFolderCount ? FFolders[kind] : nullptr;
}

// The index carries the node's address as its internal pointer, so an index kept from before a
// reset must not be passed in.
TkrObjectNode *TkrObjectTree::NodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<TkrObjectNode *>(index.internalPointer()) : nullptr;
}

// The root and null give the invalid index, which Qt takes for the top level. For other nodes Row
// goes into the index as it is, so it must be up to date when this is called.
QModelIndex TkrObjectTree::IndexOf(const TkrObjectNode *node) const
{
    if (!node || node == FRoot.get())
        return {};
    return createIndex(node->Row, 0, const_cast<TkrObjectNode *>(node));
}

// The nodes in the order a fully opened view shows them, without the root. Children go onto the
// stack last to first, so the first one comes off next and its subtree is listed before its
// siblings.
QList<TkrObjectNode *> TkrObjectTree::FlatNodes() const
{
    QList<TkrObjectNode *> out;
    out.reserve(FNodeCount);
    std::vector<TkrObjectNode *> stack;
    for (auto it = FRoot->Children.rbegin(); it != FRoot->Children.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        TkrObjectNode *n = stack.back();
        stack.pop_back();
        out.append(n);
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it)
            stack.push_back(it->get());
    }
    return out;
}

// Makes one node and enters it wherever the tree keeps track of nodes: the parent's children, the
// object index, the folder table and the node count. at is the wanted row; a negative one, or one
// not below the number of children, appends. It opens no update and sorts nothing, so callers see
// to both.
TkrObjectNode *TkrObjectTree::AddNode(TkrObjectNode *parent, TkrTreeNodeKind kind, const QString &text,
                                      int image, const void *data, qsizetype at)
{
    auto node = std::make_unique<TkrObjectNode>();
    node->Parent = parent;
    node->Kind = kind;
    node->Text = text;
    node->ImageIndex = image;
    node->Data = data;
    TkrObjectNode *p = node.get();
    if (at < 0 || at >= parent->Count()) {
        p->Row = int(parent->Count());
        parent->Children.push_back(std::move(node));
    } else {
        parent->Children.insert(parent->Children.begin() + at, std::move(node));
        // Gives the inserted node its row and moves the rows of the siblings after it up by one.
        Renumber(parent, at);
    }
    if (data)
        IndexNode(p);
    // Kinds below kTreeFolderCount are the folders; the table entry stands until Unindex or
    // RemoveAll clears it.
    if (kind < kTreeFolderCount)
        FFolders[kind] = p;
    // A node rebuilt within the same update opens again if one of the same kind and object was
    // open when it was removed.
    if (!FOpenAgain.isEmpty() && FOpenAgain.contains(OpenKey(p)))
        p->Expanded = true;
    ++FNodeCount;
    return p;
}

// Puts the node at the head of the chain of nodes that show the same object, so Head gives the
// newest one. For an object not seen before, Slot supplies a null head and the chain starts here.
void TkrObjectTree::IndexNode(TkrObjectNode *node)
{
    TkrObjectNode *&head = FIndex->Slot(node->Data);
    node->NextSame = head;
    node->PrevSame = nullptr;
    if (head)
        head->PrevSame = node;
    head = node;
}

// Takes a node out of its object's chain. A node with a predecessor is bridged over, a head hands
// the entry to its successor, and a sole node erases the entry. That last case asks Head first, so
// a node the index does not hold erases nothing.
void TkrObjectTree::UnindexNode(TkrObjectNode *node)
{
    if (node->PrevSame)
        node->PrevSame->NextSame = node->NextSame;
    else if (node->NextSame)
        FIndex->Slot(node->Data) = node->NextSame;
    else if (FIndex->Head(node->Data) == node)
        FIndex->Erase(node->Data);
    if (node->NextSame)
        node->NextSame->PrevSame = node->PrevSame;
    node->NextSame = nullptr;
    node->PrevSame = nullptr;
}

// A copy of the chain, newest first. Removing one node can free others on the list when they sit
// below it, so a loop that removes must know that its nodes do not nest.
QList<TkrObjectNode *> TkrObjectTree::NodesOf(const void *object) const
{
    QList<TkrObjectNode *> out;
    for (TkrObjectNode *n = FIndex->Head(object); n; n = n->NextSame)
        out.append(n);
    return out;
}

// Recognises a node by kind and object across a rebuild. A node without an object borrows its
// parent's, so the attribute folder of one entity differs from that of another; a folder whose
// parent has no object either is told by its kind alone.
QPair<int, const void *> TkrObjectTree::OpenKey(const TkrObjectNode *node)
{
    return {int(node->Kind), node->Data ? node->Data : node->Parent ? node->Parent->Data : nullptr};
}

// Undoes the bookkeeping of AddNode for a node and what lies below it, without freeing anything;
// the caller erases the nodes afterwards. Without it the index, the folder table and the pending
// sorts would point at freed memory.
void TkrObjectTree::Unindex(TkrObjectNode *node)
{
    auto leave = [this](TkrObjectNode *n) {
        if (n->Data)
            UnindexNode(n);
        // Open state is noted only within an update, because the end of the update is what empties
        // the notes.
        if (n->Expanded && FUpdateCount > 0)
            FOpenAgain.insert(OpenKey(n));
        if (n->Kind < kTreeFolderCount && FFolders[n->Kind] == n)
            FFolders[n->Kind] = nullptr;
        if (!FPendingSort.isEmpty())
            FPendingSort.remove(n);
        --FNodeCount;
    };
    // A leaf, as most nodes the filter drops are, needs no stack.
    if (node->Children.empty()) {
        leave(node);
        return;
    }
    std::vector<TkrObjectNode *> stack{node};
    while (!stack.empty()) {
        TkrObjectNode *n = stack.back();
        stack.pop_back();
        leave(n);
        for (auto &c : n->Children)
            stack.push_back(c.get());
    }
}

// Null and the root are ignored, so the result of ChildOf can be passed straight in. Unindexing
// comes before the erase, which frees the node with its subtree. The later siblings then move up
// one row.
void TkrObjectTree::RemoveNode(TkrObjectNode *node)
{
    if (!node || node == FRoot.get())
        return;
    TkrObjectNode *parent = node->Parent;
    const int row = node->Row;
    Unindex(node);
    parent->Children.erase(parent->Children.begin() + row);
    Renumber(parent, row);
}

// The node itself stays in place and in the index; no rows need renumbering, as none are left.
void TkrObjectTree::RemoveChildren(TkrObjectNode *node)
{
    for (auto &c : node->Children)
        Unindex(c.get());
    node->Children.clear();
}

void TkrObjectTree::RemoveAll()
{
    // The index empties at once: unlinking each node from its chain would
    // touch its neighbours as well, all over a tree of a million nodes.
    FIndex->Clear();
    if (FUpdateCount > 0) {
        // Open nodes are noted here as Unindex would do, since it is not called on this path.
        std::vector<TkrObjectNode *> stack;
        for (auto &c : FRoot->Children)
            stack.push_back(c.get());
        while (!stack.empty()) {
            TkrObjectNode *n = stack.back();
            stack.pop_back();
            if (n->Expanded)
                FOpenAgain.insert(OpenKey(n));
            for (auto &c : n->Children)
                stack.push_back(c.get());
        }
    }
    FRoot->Children.clear();
    // What Unindex does node by node is set back at once here and in the lines below.
    FNodeCount = 0;
    std::fill(std::begin(FFolders), std::end(FFolders), nullptr);
    FPendingSort.clear();
}

// Row has to equal the position in Children: indexes are built from it and RemoveNode erases by
// it. The rows before from are taken as right.
void TkrObjectTree::Renumber(TkrObjectNode *parent, qsizetype from)
{
    for (qsizetype i = from; i < parent->Count(); ++i)
        parent->Children[size_t(i)]->Row = int(i);
}

// Finds the object's node directly under one parent by walking the object's own chain. The cost
// depends on how often the object is shown, not on the size of the folder. A null parent gives
// null, so a folder that is not shown can be passed in as it is.
TkrObjectNode *TkrObjectTree::ChildOf(const TkrObjectNode *parent, const void *data) const
{
    if (!parent || !data)
        return nullptr;
    for (TkrObjectNode *n = FIndex->Head(data); n; n = n->NextSame)
        if (n->Parent == parent)
            return n;
    return nullptr;
}

// Returns the top folder of this kind and makes it at its fixed place when it is missing; made
// tells which. The dictionary goes first, models go last, and the others go before the next
// existing folder of the order below. With entities and models present, a new views folder takes
// the row of the models folder.
TkrObjectNode *TkrObjectTree::MakeRootFolder(TkrTreeNodeKind kind, bool *made)
{
    *made = false;
    if (FFolders[kind])
        return FFolders[kind];
    qsizetype at = -1;
    if (kind == tkDictionary)
        at = 0;
    else if (kind != tkModels) {
        // Before the first existing one of the folders that follow it.
        static const TkrTreeNodeKind order[] = {tkEntities, tkViews, tkSourcePrcs, tkSourceFncs, tkModels};
        // Turns true once kind itself has been passed, so only the folders behind it are
        // considered. With none of them there, at stays -1 and AddNode appends.
        bool after = false;
        for (TkrTreeNodeKind k : order) {
            if (after && FFolders[k]) {
                at = FFolders[k]->Row;
                break;
            }
            after = after || k == kind;
        }
    }
    *made = true;
    return AddNode(FRoot.get(), kind, QString::fromUtf16(kFolders[kind].Text), kFolders[kind].Image, nullptr,
                   at);
}

// Needs the dictionary folder, which becomes the parent; both callers check for it. New folders go
// to the end and the dictionary is not sorted, so the order of the calls in SetTreeDictionary is
// the order shown.
TkrObjectNode *TkrObjectTree::MakeDictFolder(TkrTreeNodeKind kind, bool *made)
{
    *made = false;
    if (FFolders[kind])
        return FFolders[kind];
    *made = true;
    return AddNode(FFolders[tkDictionary], kind, QString::fromUtf16(kFolders[kind].Text),
                   kFolders[kind].Image);
}

void TkrObjectTree::RemoveFolder(TkrTreeNodeKind kind)
{
    RemoveNode(FFolders[kind]);
}

// Inside an update the folder is merely noted in a set, so many additions cost one sort at the
// end. Outside an update it is sorted at once. Unindex takes a removed folder out of the set
// again.
void TkrObjectTree::SortLater(TkrObjectNode *node)
{
    if (!node)
        return;
    if (Updating())
        FPendingSort.insert(node);
    else
        SortNode(node);
}

// With sort, a parent that now holds a single child is opened as well, so that its first object
// can be seen. Fills that add many objects pass false and sort the folder afterwards.
void TkrObjectTree::SortAndExpand(TkrObjectNode *node, bool sort)
{
    if (sort) {
        SortLater(node);
        if (node->Count() == 1)
            node->Expanded = true;
    }
}

// Puts a fresh node in place of the one the object had under this parent, if it had one. The
// returned pointer holds even when EndUpdate sorts the parent, as a sort moves the owning pointers
// and not the nodes.
TkrObjectNode *TkrObjectTree::PutChild(TkrObjectNode *parent, TkrTreeNodeKind kind, const QString &text,
                                       int image, const void *data, bool sort)
{
    BeginUpdate();
    RemoveNode(ChildOf(parent, data));
    TkrObjectNode *node = AddNode(parent, kind, text, image, data);
    SortAndExpand(parent, sort);
    EndUpdate();
    return node;
}

// --- Texts ---

QString TkrObjectTree::EntityText(const TkrEntityInstance *e) const
{
    return ActiveModelType() == mtLogical ? e->Name() : e->PhysicalName();
}

QString TkrObjectTree::ViewText(const TkrViewInstance *v) const
{
    return ActiveModelType() == mtLogical ? v->Name() : v->PhysicalName();
}

namespace {
// The logical or the physical name of the object a node shows, for the
// kinds that have both; false for the others.
bool NodeName(const TkrObjectNode *node, bool logical, QString &name)
{
    // Returns true so that each case below is a single return. physical is a pointer to the member
    // function giving the other name, which is ColumnName or PhysicalName depending on the class.
    auto pick = [&](const auto *o, auto physical) {
        name = logical ? o->Name() : (o->*physical)();
        return true;
    };
    switch (node->Kind) {
    case tkDomain:
        return pick(node->Object<TkrDomain>(), &TkrDomain::ColumnName);
    case tkEntity:
        return pick(node->Object<TkrEntityInstance>(), &TkrEntityInstance::PhysicalName);
    case tkEntityFigure:
        // The node of a figure holds the box on the page, so the names are those of the instance
        // behind it.
        return pick(node->Object<TkrEntity>()->Instance(), &TkrEntityInstance::PhysicalName);
    case tkView:
        return pick(node->Object<TkrViewInstance>(), &TkrViewInstance::PhysicalName);
    case tkViewFigure:
        return pick(node->Object<TkrView>()->Instance(), &TkrViewInstance::PhysicalName);
    case tkIndex:
        return pick(node->Object<TkrIndex>(), &TkrIndex::PhysicalName);
    case tkAttribute:
        return pick(node->Object<TkrAttribute>(), &TkrAttribute::ColumnName);
    default:
        return false;
    }
}
} // namespace

// The text the node should have for the type of the active page. Kinds without two names keep the
// text they have, so a new name for one of those has to come through the refresh of its folder.
QString TkrObjectTree::NodeText(const TkrObjectNode *node) const
{
    QString name;
    return NodeName(node, ActiveModelType() == mtLogical, name) ? name : node->Text;
}

// --- Sorting ---

QString TkrObjectTree::SortKey(const TkrObjectNode *node) const
{
    // Domains sort in their folder's own way (ChildKey) and attributes keep
    // the model's order, so only the other named kinds reach this.
    const TkrExpSortType how = gOption.ExpSortType;
    QString name;
    // By esAuto the shown text sorts. Otherwise the option picks the logical or the physical name,
    // whatever the active page shows.
    if (how == esAuto || !NodeName(node, how == esLogical, name))
        return node->Text;
    return name;
}

bool TkrObjectTree::KeepsSorted(const TkrObjectNode *node) const
{
    // Attribute lists and grouped domains keep the model's order.
    return node != FRoot.get() && node->Kind != tkAttrFolder && node->Kind != tkIndex &&
           node->Kind != tkDomainGroup && node->Kind != tkDictionary;
}

// Gives the key that SortsBefore compares. In the domains folder a leading 0 for groups and 1 for
// domains puts the groups first: a group Z gets 0Z and a domain A gets 1A, so Z stands above A.
QString TkrObjectTree::ChildKey(const TkrObjectNode *parent, const TkrObjectNode *c) const
{
    const TkrExpSortType how = gOption.ExpSortType;
    switch (parent->Kind) {
    case tkDomains:
        if (c->Kind == tkDomain) {
            const auto *d = c->Object<TkrDomain>();
            return u'1' + (how == esLogical ? d->Name() : how == esPhysical ? d->ColumnName() : c->Text);
        }
        return u'0' + c->Text;
    case tkModels:
        return c->Object<TkrModelView>()->IsMainModel() ? QString() : c->Text;
    default:
        return SortKey(c);
    }
}

// Must be a strict order, false for equal siblings, as std::stable_sort requires. Defaults, rules,
// code definitions and mappings compare their shown texts by the locale's rules and ignore the
// keys; other folders compare the keys.
bool TkrObjectTree::SortsBefore(const TkrObjectNode *parent, const TkrObjectNode *a, const QString &keyA,
                                const TkrObjectNode *b, const QString &keyB)
{
    switch (parent->Kind) {
    case tkDefaults:
    case tkRules:
    case tkCodeDefines:
    case tkDBMappings:
        return QString::localeAwareCompare(a->Text, b->Text) < 0;
    case tkModels: {
        // The main page has the empty key and comes first.
        const bool ma = a->Object<TkrModelView>()->IsMainModel();
        const bool mb = b->Object<TkrModelView>()->IsMainModel();
        if (ma != mb)
            return ma;
        return CompareTextAZ(keyA, keyB) < 0;
    }
    default:
        return CompareTextAZ(keyA, keyB) < 0;
    }
}

// True when the node belongs before its predecessor or after its successor. Under parents that
// keep the model's order it is false, as position there does not follow the names.
bool TkrObjectTree::OutOfPlace(const TkrObjectNode *node) const
{
    const TkrObjectNode *p = node->Parent;
    if (!p || !KeepsSorted(p))
        return false;
    // The folder was in order before: only the neighbours need a look.
    const QString key = ChildKey(p, node);
    if (node->Row > 0) {
        const TkrObjectNode *prev = p->Child(node->Row - 1);
        if (SortsBefore(p, node, key, prev, ChildKey(p, prev)))
            return true;
    }
    if (node->Row + 1 < p->Count()) {
        const TkrObjectNode *next = p->Child(node->Row + 1);
        if (SortsBefore(p, next, ChildKey(p, next), node, key))
            return true;
    }
    return false;
}

// Sorts the children by keys made once per child, since making them inside the comparison would
// repeat that work many times over. Children with equal keys keep their order. The nodes stay at
// their addresses while their owning pointers move, so the object index remains valid. No signal
// is sent: outside an update the caller has to announce the moved rows.
void TkrObjectTree::SortNode(TkrObjectNode *node)
{
    if (!node || node->Count() < 2 || !KeepsSorted(node))
        return;
    std::vector<std::pair<QString, std::unique_ptr<TkrObjectNode>>> items;
    items.reserve(node->Children.size());
    for (auto &c : node->Children) {
        QString key = ChildKey(node, c.get());
        items.emplace_back(std::move(key), std::move(c));
    }
    std::stable_sort(items.begin(), items.end(), [node](const auto &a, const auto &b) {
        return SortsBefore(node, a.second.get(), a.first, b.second.get(), b.first);
    });
    for (size_t i = 0; i < items.size(); ++i)
        node->Children[i] = std::move(items[i].second);
    Renumber(node);
}

// --- Full and branch refreshes ---

void TkrObjectTree::SetTreeAll()
{
    // From its first build on the tree follows what the model tells.
    HookModel();
    // Remembered so that FollowActivePage can tell when the texts no longer fit the page.
    FLabelType = ActiveModelType();
    BeginUpdate();
    RemoveAll();
    // A filter of blanks counts as none, as in FilterTree; any other text is used untrimmed.
    const QString filter = FFilterText.trimmed().isEmpty() ? QString() : FFilterText;
    const QStringMatcher buildFilter(filter, Qt::CaseInsensitive);
    // Points at a local matcher, so it must be cleared before this method ends. The guard is
    // declared after the matcher and therefore runs before the matcher is destroyed, on an
    // exception too.
    FBuildFilter = filter.isEmpty() ? nullptr : &buildFilter;
    const auto leaveBuild = qScopeGuard([this] { FBuildFilter = nullptr; });
    SetTreeDictionary();
    SetTreeEntities();
    SetTreeViews();
    SetTreeSourcePrcs();
    SetTreeSourceFncs();
    // The pages come last. While their folder is missing, AddTreeEntity and AddTreeView put
    // nothing under pages, so each figure is made once here and not a second time with its object.
    SetTreeModels();
    const QList<TkrObjectNode *> pending = FPendingSort.values();
    FPendingSort.clear();
    for (TkrObjectNode *node : pending)
        SortNode(node);
    // The filter runs after the whole build, since it judges a node by what is left below it.
    FilterTree(FFilterText);
    FScrollTop = true;
    EndUpdate();
}

// Builds the dictionary branch or drops it, as FBranches says. The dictionary folder has to come
// first, because the methods for its subfolders return when it is missing. It is opened when it is
// new or was empty, and otherwise keeps the state it has.
void TkrObjectTree::SetTreeDictionary()
{
    TkrModelInstance *inst = Instance();
    BeginUpdate();
    if (FBranches.Dictionary && inst) {
        bool made = false;
        TkrObjectNode *dict = MakeRootFolder(tkDictionary, &made);
        const bool empty = dict->Count() == 0;
        SetTreeDomains();
        SetTreeDefaults();
        SetTreeRules();
        SetTreeCodeDefines();
        if (inst->DBOption.DBMulti && inst->DBOption.DBType == dtSQLServer)
            SetTreeDBMappings();
        if (made || empty)
            dict->Expanded = true;
    } else
        RemoveFolder(tkDictionary);
    EndUpdate();
}

// The common frame for the entity, view and source folders. A branch that is switched off loses
// its folder; a shown one first loses the nodes whose object is not in alive, then addAll puts the
// current objects in. The comparison uses addresses alone and does not read the object of a stale
// node, which may be gone.
void TkrObjectTree::RefreshFolder(TkrTreeNodeKind kind, bool shown, const QSet<const void *> &alive,
                                  const std::function<void()> &addAll)
{
    BeginUpdate();
    if (shown) {
        bool made = false;
        TkrObjectNode *folder = MakeRootFolder(kind, &made);
        const bool empty = folder->Count() == 0;
        // Stale nodes by a pointer lookup, then every object anew in list order.
        for (qsizetype i = folder->Count() - 1; i >= 0; --i)
            if (!alive.contains(folder->Child(i)->Data))
                RemoveNode(folder->Child(i));
        addAll();
        SortLater(folder);
        // A folder made in this call keeps the state AddNode gave it; one that was already there
        // but empty is opened.
        if (!made && empty)
            folder->Expanded = true;
    } else
        RemoveFolder(kind);
    EndUpdate();
}

// Gathers the living entities and leaves the rest to RefreshFolder. The function passed in runs
// only for a shown branch, and that condition includes inst, so inst is not null inside it.
void TkrObjectTree::SetTreeEntities()
{
    TkrModelInstance *inst = Instance();
    QSet<const void *> alive;
    if (inst)
        for (TkrEntityInstance *e : inst->Entities())
            alive.insert(e);
    RefreshFolder(tkEntities, FBranches.Entity && inst, alive, [&] {
        for (TkrEntityInstance *e : inst->Entities()) {
            // When Escaped says so the fill stops, and the remaining entities get no new nodes in
            // this pass.
            if (Escaped())
                break;
            AddTreeEntity(e, false);
        }
    });
}

// Works as SetTreeEntities does, for the views.
void TkrObjectTree::SetTreeViews()
{
    TkrModelInstance *inst = Instance();
    QSet<const void *> alive;
    if (inst)
        for (TkrViewInstance *v : inst->Views())
            alive.insert(v);
    RefreshFolder(tkViews, FBranches.View && inst, alive, [&] {
        for (TkrViewInstance *v : inst->Views()) {
            if (Escaped())
                break;
            AddTreeView(v, false);
        }
    });
}

// Procedures and functions share the model's one list of sources. The type picks those that belong
// in this folder, both for the living set and for the fill, so a source that changed its type
// leaves its old folder.
void TkrObjectTree::SetTreeSources(bool functions)
{
    TkrModelInstance *inst = Instance();
    const TkrSourceType type = functions ? stFunc : stProc;
    QSet<const void *> alive;
    if (inst)
        for (TkrSource *s : inst->Sources())
            if (s->SType() == type)
                alive.insert(s);
    RefreshFolder(functions ? tkSourceFncs : tkSourcePrcs,
                  (functions ? FBranches.Fnc : FBranches.Prc) && inst, alive, [&] {
                      for (TkrSource *s : inst->Sources()) {
                          if (s->SType() != type)
                              continue;
                          if (Escaped())
                              break;
                          if (functions)
                              AddTreeSourceFnc(s, false, inst->DBOption.DBType);
                          else
                              AddTreeSourcePrc(s, false);
                      }
                  });
}

void TkrObjectTree::SetTreeSourcePrcs()
{
    SetTreeSources(false);
}

void TkrObjectTree::SetTreeSourceFncs()
{
    SetTreeSources(true);
}

// Shows every page or just the active one; AllModel wins when both switches are on. Nodes of pages
// that are gone, and in the single-page case those of inactive pages, are removed first. That loop
// runs from the end, so the rows still to be visited do not shift.
void TkrObjectTree::SetTreeModels()
{
    BeginUpdate();
    if ((FBranches.AllModel || FBranches.ActiveModel) && FDoc) {
        bool made = false;
        TkrObjectNode *folder = MakeRootFolder(tkModels, &made);
        const bool empty = folder->Count() == 0;
        TkrModelView *active = FDoc->ActiveModelView();
        QSet<const void *> pages;
        for (qsizetype i = 0; i < FDoc->ModelViewCount(); ++i)
            pages.insert(FDoc->ModelView(i));
        for (qsizetype i = folder->Count() - 1; i >= 0; --i) {
            const void *page = folder->Child(i)->Data;
            if (!pages.contains(page) || (!FBranches.AllModel && page != active))
                RemoveNode(folder->Child(i));
        }
        if (FBranches.AllModel) {
            for (qsizetype i = 0; i < FDoc->ModelViewCount(); ++i) {
                if (Escaped())
                    break;
                AddTreeModel(FDoc->ModelView(i), true);
            }
        } else if (active)
            AddTreeModel(active, true);
        SortLater(folder);
        if (made || empty)
            folder->Expanded = true;
    } else
        RemoveFolder(tkModels);
    EndUpdate();
}

// Keeps the group nodes, and with them their open state, but builds the domain nodes anew.
// Whatever in the folder is not the node of a living group goes; each group is then renamed or
// made, and emptied; last, the domains are spread over the groups.
void TkrObjectTree::SetTreeDomains()
{
    TkrModelInstance *inst = Instance();
    if (!FFolders[tkDictionary] || !inst)
        return;
    BeginUpdate();
    bool made = false;
    TkrObjectNode *folder = MakeDictFolder(tkDomains, &made);
    const bool empty = folder->Count() == 0;
    QSet<const void *> groups;
    for (TkrDomainGroup *g : inst->DomainGroups())
        groups.insert(g);
    for (qsizetype i = folder->Count() - 1; i >= 0; --i) {
        TkrObjectNode *c = folder->Child(i);
        if (c->Kind != tkDomainGroup || !groups.contains(c->Data))
            RemoveNode(c);
    }
    for (TkrDomainGroup *g : inst->DomainGroups()) {
        TkrObjectNode *n = ChildOf(folder, g);
        if (n)
            n->Text = g->Name();
        else
            n = AddNode(folder, tkDomainGroup, g->Name(), imgTreeDomains, g);
        RemoveChildren(n);
    }
    for (TkrDomain *d : inst->Domains()) {
        if (Escaped())
            break;
        // The group nodes must exist by now: AddTreeDomain puts a domain straight into the folder
        // when it finds no node for its group.
        AddTreeDomain(d, false);
    }
    SortLater(folder);
    if (made || empty)
        folder->Expanded = true;
    EndUpdate();
}

// Brings one dictionary folder in line with a list of the model: nodes without a living object go,
// known ones take the object's present name, and new ones are added. Unlike entity nodes, nodes
// that stay are not made anew. The list must hold pointers to objects that have a Name.
template <class List>
void TkrObjectTree::SetTreeDefinitions(TkrTreeNodeKind kind, TkrTreeNodeKind itemKind, int image,
                                       const List &list)
{
    if (!FFolders[tkDictionary])
        return;
    BeginUpdate();
    bool made = false;
    TkrObjectNode *folder = MakeDictFolder(kind, &made);
    const bool empty = folder->Count() == 0;
    QSet<const void *> alive;
    for (auto *item : list)
        alive.insert(item);
    for (qsizetype i = folder->Count() - 1; i >= 0; --i)
        if (!alive.contains(folder->Child(i)->Data))
            RemoveNode(folder->Child(i));
    for (auto *item : list) {
        if (Escaped())
            break;
        if (TkrObjectNode *n = ChildOf(folder, item))
            n->Text = item->Name();
        else
            AddNode(folder, itemKind, item->Name(), image, item);
    }
    SortLater(folder);
    if (made || empty)
        folder->Expanded = true;
    EndUpdate();
}

void TkrObjectTree::SetTreeDefaults()
{
    if (TkrModelInstance *inst = Instance())
        SetTreeDefinitions(tkDefaults, tkDefault, imgTreeDefault, inst->Defaults());
}

void TkrObjectTree::SetTreeRules()
{
    if (TkrModelInstance *inst = Instance())
        SetTreeDefinitions(tkRules, tkRule, imgTreeRule, inst->Rules());
}

void TkrObjectTree::SetTreeCodeDefines()
{
    if (TkrModelInstance *inst = Instance())
        SetTreeDefinitions(tkCodeDefines, tkCodeDefine, imgTreeCodeDefine, inst->CodeDefines());
}

void TkrObjectTree::SetTreeDBMappings()
{
    if (TkrModelInstance *inst = Instance())
        SetTreeDefinitions(tkDBMappings, tkDBMapping, imgTreeDBMapping, inst->DBMappings());
}

// --- Object operations ---

void TkrObjectTree::AddTreeModel(TkrModelView *page, bool sort)
{
    TkrObjectNode *folder = FFolders[tkModels];
    if (!folder || !page)
        return;
    BeginUpdate();
    TkrObjectNode *node = ChildOf(folder, page);
    // A page node that was there without children is opened once filled; a new one keeps the state
    // AddNode gave it.
    const bool existedEmpty = node && node->Count() == 0;
    if (!node)
        node = AddNode(folder, tkModel, page->Caption(), imgTreeModel, page);
    else
        node->Text = page->Caption(); // a renamed page; the folder is sorted again below
    // A figure that already has a node here gets a fresh one in its place, so calling this again
    // for a page doubles nothing. The page is sorted once after both loops.
    for (TkrEntity *f : page->Entities())
        AddTreeEntity(node, f, false);
    for (TkrView *f : page->Views())
        AddTreeView(node, f, false);
    SortLater(node);
    if (existedEmpty)
        node->Expanded = true;
    if (sort)
        SortLater(folder);
    EndUpdate();
}

// Adds the domain's node or moves it: the old one goes first, wherever it is, and the new one goes
// under the domain's group. Without a group, or without a node for that group, it goes straight
// into the folder.
void TkrObjectTree::AddTreeDomain(TkrDomain *domain, bool sort)
{
    TkrObjectNode *folder = FFolders[tkDomains];
    if (!folder || !domain)
        return;
    BeginUpdate();
    DelTreeDomain(domain);
    TkrObjectNode *parent = nullptr;
    if (TkrDomainGroup *g = domain->DomainGroup())
        parent = ChildOf(folder, g);
    if (!parent)
        parent = folder;
    const bool logical = ActiveModelType() == mtLogical;
    AddNode(parent, tkDomain, logical ? domain->Name() : domain->ColumnName(), imgTreeDomain, domain);
    if (sort)
        SortLater(parent);
    EndUpdate();
}

// Adds the attribute folder and then the index folder below an entity or figure node;
// DetailCurrent expects them in this order. The node has to be fresh, as nothing old is removed
// here.
void TkrObjectTree::AddDetailFolders(TkrObjectNode *node, const TkrEntityInstance *entity)
{
    if (!gOption.ShowAttr)
        return;
    node->Children.reserve(node->Children.size() + 2);
    TkrObjectNode *attrs = AddNode(node, tkAttrFolder, QStringLiteral("属性"), imgTreeAttrFolder);
    AddAttributes(attrs, entity->Attributes());
    TkrObjectNode *indexes = AddNode(node, tkIndexFolder, QStringLiteral("インデックス"), imgTreeIndexFolder);
    indexes->Children.reserve(size_t(entity->Indexes().Count()));
    for (TkrIndex *i : entity->Indexes())
        AddIndexNode(indexes, i);
    // Complete here, so sorted at once while its names are still in the
    // cache, not with the folders a bulk fill sorts at its end.
    SortNode(indexes);
}

// An index without columns gets no node, a rule that DetailCurrent follows in its count.
void TkrObjectTree::AddIndexNode(TkrObjectNode *folder, const TkrIndex *index)
{
    if (index->Columns().Count() == 0)
        return;
    const bool logical = ActiveModelType() == mtLogical;
    TkrObjectNode *n =
        AddNode(folder, tkIndex, logical ? index->Name() : index->PhysicalName(), imgTreeIndex, index);
    AddAttributes(n, index->Columns());
}

void TkrObjectTree::AddAttributes(TkrObjectNode *rootNode, const TkrAttributeList &attrs)
{
    if (!gOption.ShowAttr || !rootNode)
        return;
    // The nodes made here hold the addresses of columns, so the hooks must be in place to hear
    // when a column is deleted.
    HookModel();
    const bool logical = ActiveModelType() == mtLogical;
    rootNode->Children.reserve(rootNode->Children.size() + size_t(attrs.Count()));
    // Each node shares its column's name, whose count lies somewhere in a
    // model of hundreds of megabytes, and takes a slot of the index: ask for
    // the column, its name and the slot a few columns ahead, so that the
    // cache misses overlap instead of coming one after another.
    constexpr qsizetype ahead = 4;
    auto text = [logical](const TkrAttribute *a) -> const QString & {
        return logical ? a->Name() : a->ColumnName();
    };
    const qsizetype n = attrs.Count();
    for (qsizetype i = 0; i < n; ++i) {
        // Two stages: the column itself eight places ahead, then its name's data and its index
        // slot four ahead, by which time the column should have arrived in the cache. Both tests
        // keep the look-ahead inside the list, so the last columns simply go without it.
        if (i + 2 * ahead < n)
            __builtin_prefetch(&text(attrs[i + 2 * ahead]));
        if (i + ahead < n) {
            __builtin_prefetch(const_cast<QString::DataPointer &>(text(attrs[i + ahead]).data_ptr()).d_ptr(),
                               1);
            FIndex->Prefetch(attrs[i + ahead]);
        }
        // A column's node has no children: one the filter would drop is not made.
        if (FBuildFilter && FBuildFilter->indexIn(text(attrs[i])) < 0)
            continue;
        AddNode(rootNode, tkAttribute, text(attrs[i]), imgTreeAttribute, attrs[i]);
    }
}

// Rebuilds the entity's nodes: the old ones in the folder and under the pages go, then new ones
// are made in the places the tree shows at present. A figure whose page has no node is passed
// over, as FindTreeModel gives null and the overload for figures returns on that.
void TkrObjectTree::AddTreeEntity(TkrEntityInstance *entity, bool sort)
{
    if (!entity)
        return;
    BeginUpdate();
    DelTreeEntity(entity);
    if (TkrObjectNode *folder = FFolders[tkEntities]) {
        TkrObjectNode *node = AddNode(folder, tkEntity, EntityText(entity), imgTreeEntity, entity);
        AddDetailFolders(node, entity);
        SortAndExpand(folder, sort);
    }
    if (FFolders[tkModels])
        for (TkrDrawObjectIntf *d : entity->DrawObjects())
            if (auto *f = dynamic_cast<TkrEntity *>(d))
                AddTreeEntity(FindTreeModel(f->OwnerView()), f, true);
    EndUpdate();
}

// Puts one figure with its details under a page, in place of its old node. The details are added
// after PutChild, whose pointer stays good even if the page was sorted.
void TkrObjectTree::AddTreeEntity(TkrObjectNode *rootNode, TkrEntity *figure, bool sort)
{
    if (!rootNode || !figure || !figure->Instance())
        return;
    BeginUpdate();
    TkrObjectNode *node =
        PutChild(rootNode, tkEntityFigure, EntityText(figure->Instance()), imgTreeEntity, figure, sort);
    AddDetailFolders(node, figure->Instance());
    EndUpdate();
}

// Works as AddTreeEntity does, without details below the nodes.
void TkrObjectTree::AddTreeView(TkrViewInstance *view, bool sort)
{
    if (!view)
        return;
    BeginUpdate();
    DelTreeView(view);
    if (TkrObjectNode *folder = FFolders[tkViews]) {
        AddNode(folder, tkView, ViewText(view), imgTreeView, view);
        SortAndExpand(folder, sort);
    }
    if (FFolders[tkModels])
        for (TkrDrawObjectIntf *d : view->DrawObjects())
            if (auto *f = dynamic_cast<TkrView *>(d))
                AddTreeView(FindTreeModel(f->OwnerView()), f, true);
    EndUpdate();
}

void TkrObjectTree::AddTreeView(TkrObjectNode *rootNode, TkrView *figure, bool sort)
{
    if (!rootNode || !figure || !figure->Instance())
        return;
    PutChild(rootNode, tkViewFigure, ViewText(figure->Instance()), imgTreeView, figure, sort);
}

void TkrObjectTree::AddTreeSourcePrc(TkrSource *source, bool sort)
{
    if (!source)
        return;
    BeginUpdate();
    DelTreeSourcePrc(source);
    if (TkrObjectNode *folder = FFolders[tkSourcePrcs]) {
        AddNode(folder, tkSourcePrc, source->Name(), imgTreeSourcePrc, source);
        SortAndExpand(folder, sort);
    }
    EndUpdate();
}

void TkrObjectTree::AddTreeSourcePrc(TkrObjectNode *rootNode, TkrSource *source, bool sort)
{
    if (!rootNode || !source)
        return;
    PutChild(rootNode, tkSourcePrc, source->Name(), imgTreeSourcePrc, source, sort);
}

// The node's text depends on the database type, so the caller hands over the type of the model.
void TkrObjectTree::AddTreeSourceFnc(TkrSource *source, bool sort, TkrDatabaseType dbType)
{
    if (!source)
        return;
    BeginUpdate();
    DelTreeSourceFnc(source);
    if (TkrObjectNode *folder = FFolders[tkSourceFncs]) {
        AddNode(folder, tkSourceFnc, TreeFunctionText(source, dbType), imgTreeSourceFnc, source);
        SortAndExpand(folder, sort);
    }
    EndUpdate();
}

void TkrObjectTree::AddTreeSourceFnc(TkrObjectNode *rootNode, TkrSource *source, bool sort)
{
    if (!rootNode || !source)
        return;
    PutChild(rootNode, tkSourceFnc, source->Name(), imgTreeSourceFnc, source, sort);
}

namespace {
// Recognises the index folder by its image, not by its kind. Null when the node is missing or has
// no such folder, as is the case while attributes are switched off.
TkrObjectNode *FirstIndexFolder(const TkrObjectNode *node)
{
    if (node)
        for (auto &c : node->Children)
            if (c->ImageIndex == imgTreeIndexFolder)
                return c.get();
    return nullptr;
}
} // namespace

void TkrObjectTree::AddTreeIndex(TkrIndex *index, bool)
{
    if (!gOption.ShowAttr || !index || !index->Entity())
        return;
    BeginUpdate();
    TkrEntityInstance *entity = index->Entity();
    // These index folders are always re-sorted, whatever the caller asked.
    if (TkrObjectNode *f = FirstIndexFolder(ChildOf(FFolders[tkEntities], entity)))
        AddTreeIndex(f, index, true);
    if (FFolders[tkModels])
        for (TkrDrawObjectIntf *d : entity->DrawObjects())
            if (TkrObjectNode *f = FirstIndexFolder(ChildOf(FindTreeModel(d->OwnerView()), d)))
                AddTreeIndex(f, index, true);
    EndUpdate();
}

// Replaces the index's node in one index folder. When the index has lost its columns the old node
// goes and AddIndexNode makes none in its place.
void TkrObjectTree::AddTreeIndex(TkrObjectNode *rootNode, TkrIndex *index, bool sort)
{
    if (!gOption.ShowAttr || !rootNode || !index)
        return;
    BeginUpdate();
    DelTreeIndex(rootNode, index);
    AddIndexNode(rootNode, index);
    if (sort)
        SortLater(rootNode);
    EndUpdate();
}

// Null as well while the folder itself is not in the tree; the same holds for the finders below.
TkrObjectNode *TkrObjectTree::FindTreeDefault(const TkrDefault *object) const
{
    return ChildOf(FFolders[tkDefaults], object);
}

TkrObjectNode *TkrObjectTree::FindTreeRule(const TkrRule *object) const
{
    return ChildOf(FFolders[tkRules], object);
}

TkrObjectNode *TkrObjectTree::FindTreeCodeDefine(const TkrCodeDefine *object) const
{
    return ChildOf(FFolders[tkCodeDefines], object);
}

TkrObjectNode *TkrObjectTree::FindTreeModel(const TkrModelView *page) const
{
    return ChildOf(FFolders[tkModels], page);
}

// A domain has at most one node, as AddTreeDomain removes the old one before adding, so the first
// of the list is enough.
void TkrObjectTree::DelTreeDomain(const TkrDomain *domain)
{
    if (!FFolders[tkDomains] || !domain)
        return;
    const QList<TkrObjectNode *> nodes = NodesOf(domain);
    if (!nodes.isEmpty()) {
        BeginUpdate();
        RemoveNode(nodes.first());
        EndUpdate();
    }
}

void TkrObjectTree::DelTreeDefault(const TkrDefault *object)
{
    DelChildNode(FFolders[tkDefaults], object);
}

void TkrObjectTree::DelTreeRule(const TkrRule *object)
{
    DelChildNode(FFolders[tkRules], object);
}

void TkrObjectTree::DelTreeCodeDefine(const TkrCodeDefine *object)
{
    DelChildNode(FFolders[tkCodeDefines], object);
}

void TkrObjectTree::DelTreeDBMapping(TkrDBMapping *mapping)
{
    if (!mapping)
        return;
    BeginUpdate();
    RemoveNode(ChildOf(FFolders[tkDBMappings], mapping));
    EndUpdate();
    // The mapping's users are cleared whether or not its folder is shown:
    // the mapping editor frees the object right after this call.
    if (TkrModelInstance *inst = Instance())
        ReleaseDBMapping(*inst, mapping->ID());
}

// Figure nodes do not sit below one another, so the copied list stays good while its nodes are
// removed.
void TkrObjectTree::FigureNodeDel(const void *figure)
{
    const QList<TkrObjectNode *> nodes = NodesOf(figure);
    for (TkrObjectNode *n : nodes)
        RemoveNode(n);
}

// Shared by entities and views: removes the object's node from its own folder and the nodes of its
// figures from the pages. A figure's nodes are found through the index, so the page it is on is
// not asked for.
void TkrObjectTree::DelObjectNodes(TkrTreeNodeKind folder, const void *object,
                                   const QList<TkrDrawObjectIntf *> &figures)
{
    BeginUpdate();
    RemoveNode(ChildOf(FFolders[folder], object));
    if (FFolders[tkModels])
        for (TkrDrawObjectIntf *d : figures)
            FigureNodeDel(static_cast<TkrDrawObject *>(d));
    EndUpdate();
}

// With a null parent or an object that has no node there nothing is removed, though the update
// still runs.
void TkrObjectTree::DelChildNode(TkrObjectNode *rootNode, const void *object)
{
    BeginUpdate();
    RemoveNode(ChildOf(rootNode, object));
    EndUpdate();
}

void TkrObjectTree::DelTreeEntity(const TkrEntityInstance *entity)
{
    if (entity)
        DelObjectNodes(tkEntities, entity, entity->DrawObjects());
}

// With a null rootNode the figure's own page supplies the parent.
void TkrObjectTree::DelTreeEntity(TkrObjectNode *rootNode, const TkrEntity *figure)
{
    if (figure)
        DelChildNode(rootNode ? rootNode : FindTreeModel(figure->OwnerView()), figure);
}

void TkrObjectTree::DelTreeView(const TkrViewInstance *view)
{
    if (view)
        DelObjectNodes(tkViews, view, view->DrawObjects());
}

void TkrObjectTree::DelTreeView(TkrObjectNode *rootNode, const TkrView *figure)
{
    if (figure)
        DelChildNode(rootNode ? rootNode : FindTreeModel(figure->OwnerView()), figure);
}

void TkrObjectTree::DelTreeSourcePrc(const TkrSource *source)
{
    DelChildNode(FFolders[tkSourcePrcs], source);
}

void TkrObjectTree::DelTreeSourcePrc(TkrObjectNode *rootNode, const TkrSource *source)
{
    DelChildNode(rootNode, source);
}

void TkrObjectTree::DelTreeSourceFnc(const TkrSource *source)
{
    DelChildNode(FFolders[tkSourceFncs], source);
}

void TkrObjectTree::DelTreeSourceFnc(TkrObjectNode *rootNode, const TkrSource *source)
{
    DelChildNode(rootNode, source);
}

void TkrObjectTree::DelTreeIndex(TkrObjectNode *rootNode, const TkrIndex *index)
{
    if (!index)
        return;
    BeginUpdate();
    if (rootNode)
        RemoveNode(ChildOf(rootNode, index));
    else {
        // One node under the entities folder and one under each page node.
        QSet<const TkrObjectNode *> done;
        // NodesOf gives a copy, so removing does not disturb the loop. It lists the newest node
        // first, and that is the one removed under each top; further ones under the same top stay.
        for (TkrObjectNode *n : NodesOf(index)) {
            const TkrObjectNode *top = n->Parent;
            while (top && top->Kind != tkModel && top->Kind != tkEntities)
                top = top->Parent;
            if (!top || done.contains(top))
                continue;
            done.insert(top);
            RemoveNode(n);
        }
    }
    EndUpdate();
}

// Nodes of other kinds are refused, so a folder or figure passed in by mistake stays.
void TkrObjectTree::DelTreeModelNode(TkrObjectNode *node)
{
    if (!node || node->Kind != tkModel)
        return;
    BeginUpdate();
    RemoveNode(node);
    EndUpdate();
}

// Rebuilds the entities that depend on this one through relationships, starting with its children,
// all within one update. With A as parent of B and B as parent of C, a call for A rebuilds B and
// then C.
void TkrObjectTree::RefreshTreeEntity(TkrEntityInstance *entity)
{
    QSet<const TkrEntityInstance *> seen;
    BeginUpdate();
    RefreshTreeEntity(entity, seen);
    EndUpdate();
}

void TkrObjectTree::RefreshTreeEntity(TkrEntityInstance *entity, QSet<const TkrEntityInstance *> &seen)
{
    // Each entity once per call, so a cycle of relationships ends.
    if (!gOption.ShowAttr || !entity || seen.contains(entity))
        return;
    seen.insert(entity);
    const TkrRelationInstanceList &rels = entity->Relations();
    for (qsizetype i = rels.Count() - 1; i >= 0; --i) {
        TkrRelationInstance *r = rels[i];
        TkrEntityInstance *child = r->ChildEntity();
        // The walk goes from parent to child alone. Many-to-many relationships, those without a
        // child and those of an entity with itself are passed over.
        if (r->ParentEntity() != entity || r->RelationType() == rtMoreToMore || !child || child == entity)
            continue;
        AddTreeEntity(child, true);
        RefreshTreeEntity(child, seen);
    }
}

// --- Events of the document ---

void TkrObjectTree::ModelChildCreate(TkrModelView *page, TkrDrawObject *figure)
{
    TkrModelInstance *inst = Instance();
    // Events that arrive while the instance is updating are dropped, so after such a change the
    // tree has to be brought up to date by another call.
    if (!page || !figure || (inst && inst->Updating()))
        return;
    BeginUpdate();
    if (auto *e = dynamic_cast<TkrEntity *>(figure)) {
        // A figure on the main page stands for the object itself, so the object's nodes in its
        // folder and under the pages are rebuilt. On another page one node under that page is
        // enough.
        if (page->IsMainModel())
            AddTreeEntity(e->Instance(), true);
        else
            AddTreeEntity(FindTreeModel(page), e, true);
    } else if (auto *v = dynamic_cast<TkrView *>(figure)) {
        if (page->IsMainModel())
            AddTreeView(v->Instance(), true);
        else
            AddTreeView(FindTreeModel(page), v, true);
    } else if (auto *r = dynamic_cast<TkrRelation *>(figure)) {
        // A new relationship can change the columns of the child entity, so the child's nodes are
        // built anew.
        if (r->Instance() && r->Instance()->ChildEntity())
            AddTreeEntity(r->Instance()->ChildEntity(), true);
    }
    EndUpdate();
}

// The counterpart of ModelChildCreate: a figure leaving the main page takes the object's nodes
// from its folder and the pages, while one leaving another page takes just its node there.
void TkrObjectTree::ModelChildDestroy(TkrModelView *page, TkrDrawObject *figure)
{
    TkrModelInstance *inst = Instance();
    if (!page || !figure || (inst && inst->Updating()))
        return;
    BeginUpdate();
    if (auto *e = dynamic_cast<TkrEntity *>(figure)) {
        if (page->IsMainModel())
            DelTreeEntity(e->Instance());
        else
            DelTreeEntity(FindTreeModel(page), e);
    } else if (auto *v = dynamic_cast<TkrView *>(figure)) {
        if (page->IsMainModel())
            DelTreeView(v->Instance());
        else
            DelTreeView(FindTreeModel(page), v);
    } else if (auto *r = dynamic_cast<TkrRelation *>(figure)) {
        if (r->Instance() && r->Instance()->ChildEntity())
            RefreshTreeEntity(r->Instance()->ChildEntity());
    }
    EndUpdate();
}

// Switches the texts between logical and physical names without making nodes anew. The test leaves
// out folders, which have no object, and the kinds that show the same text on either type of page.
void TkrObjectTree::ModelChangedModelType()
{
    TkrModelInstance *inst = Instance();
    if (inst && inst->Updating())
        return;
    FLabelType = ActiveModelType();
    BeginUpdate();
    // Sorted by the shown text, every folder whose texts changed sorts
    // again (the index folders too, not only the top ones).
    const bool byText = gOption.ExpSortType == esAuto;
    for (TkrObjectNode *n : FlatNodes())
        if (n->Data && n->Kind != tkModel && n->Kind != tkSourcePrc && n->Kind != tkSourceFnc &&
            n->Kind != tkDefault && n->Kind != tkRule && n->Kind != tkCodeDefine && n->Kind != tkDBMapping &&
            n->Kind != tkDomainGroup) {
            QString text = NodeText(n);
            if (text == n->Text)
                continue;
            n->Text = std::move(text);
            // With a fixed logical or physical sort the keys do not depend on the shown text, so
            // the order still stands and no sort is needed.
            if (byText && n->Parent)
                SortLater(n->Parent);
        }
    EndUpdate();
}

// Can be called on every change of page: an empty tree, or a page of the same type as the texts,
// leaves everything as it is.
void TkrObjectTree::FollowActivePage()
{
    if (FDoc && FRoot->Count() > 0 && ActiveModelType() != FLabelType)
        ModelChangedModelType();
}

// Gives the object's nodes their present texts in place, so views keep their selection and open
// state. Outside an update the changed rows are signalled one by one; inside one, the reset to
// come covers them.
void TkrObjectTree::RenameTreeObject(const TkrModelObject *object)
{
    if (!object)
        return;
    // The object's own nodes, and the nodes of its boxes under the pages.
    QList<TkrObjectNode *> nodes = NodesOf(dynamic_cast<const void *>(object));
    for (TkrDrawObjectIntf *d : object->DrawObjects()) {
        if (auto *e = dynamic_cast<TkrEntity *>(d))
            nodes += NodesOf(e);
        else if (auto *v = dynamic_cast<TkrView *>(d))
            nodes += NodesOf(v);
    }
    if (nodes.isEmpty())
        return;
    // A folder sorts again only when a renamed node left its place; sorted
    // by logical or physical names, that can happen while the shown text
    // stays (a logical rename on a physical page).
    QSet<TkrObjectNode *> parents;
    for (TkrObjectNode *n : nodes) {
        QString text = NodeText(n);
        if (n->Text != text) {
            n->Text = std::move(text);
            if (!Updating()) {
                const QModelIndex at = IndexOf(n);
                Q_EMIT dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
            }
        }
        // Asked after the text is set, because with esAuto the sort key is the text itself.
        if (OutOfPlace(n))
            parents.insert(n->Parent);
    }
    if (Updating()) {
        for (TkrObjectNode *p : parents)
            SortLater(p);
        return;
    }
    if (parents.isEmpty())
        return;
    // A sort moves rows: the view keeps its selection and expansion through
    // the persistent indexes, moved to where their nodes went.
    Q_EMIT layoutAboutToBeChanged();
    // Qt wants a layout change in this order: announce it, move the rows, point each persistent
    // index at its new place, announce the end. The nodes behind the indexes are noted before the
    // sort, since the indexes themselves keep their old rows.
    const QModelIndexList before = persistentIndexList();
    QList<TkrObjectNode *> held;
    held.reserve(before.size());
    for (const QModelIndex &i : before)
        held.append(NodeOf(i));
    for (TkrObjectNode *p : parents)
        SortNode(p);
    for (qsizetype i = 0; i < before.size(); ++i)
        changePersistentIndex(before[i],
                              held[i] ? IndexOf(held[i]).siblingAtColumn(before[i].column()) : QModelIndex());
    Q_EMIT layoutChanged();
}

// --- Filter ---

void TkrObjectTree::FilterTree(const QString &text)
{
    // An empty filter leaves the tree as it is and does not bring back rows an earlier one
    // dropped; that takes a rebuild.
    if (text.trimmed().isEmpty())
        return;
    BeginUpdate();
    // Children are judged before their parent, so a node whose children all
    // went is judged as a leaf; what remains is expanded throughout. Both
    // sides ignore case, so a typed lower-case or pasted text matches too.
    const QStringMatcher matcher(text, Qt::CaseInsensitive);
    // Only what stays is opened: a dropped node left open would be noted to
    // open again, one entry for each of the many the filter drops.
    std::function<void(TkrObjectNode *)> prune = [&](TkrObjectNode *node) {
        auto &kids = node->Children;
        size_t keep = 0;
        for (size_t i = 0; i < kids.size(); ++i) {
            TkrObjectNode *c = kids[i].get();
            prune(c);
            // A node goes when it is no window folder, has nothing left below it and does not
            // contain the text. With the filter "cust" a column cust_id stays, and so do its
            // attribute folder and its entity whatever they are called, while its sibling columns
            // without "cust" go.
            const bool drop = !c->IsWindowFolder() && c->Children.empty() && matcher.indexIn(c->Text) < 0;
            if (drop)
                Unindex(c);
            else {
                c->Expanded = true;
                // Kept nodes are packed to the front in one pass instead of erasing the dropped
                // ones singly. A dropped node is freed when a kept one moves over it or by the
                // resize at the end, so Unindex has to run before either.
                if (keep != i)
                    kids[keep] = std::move(kids[i]);
                kids[keep]->Row = int(keep);
                ++keep;
            }
        }
        kids.resize(keep);
    };
    prune(FRoot.get());
    FRoot->Expanded = true;
    EndUpdate();
}

// --- QAbstractItemModel ---

QModelIndex TkrObjectTree::index(int row, int column, const QModelIndex &parent) const
{
    // While updating no index is given out, as its node could be freed before the reset ends. An
    // invalid parent stands for the root.
    const TkrObjectNode *p = parent.isValid() ? NodeOf(parent) : FRoot.get();
    if (!p || column != 0 || row < 0 || row >= p->Count() || Updating())
        return {};
    return createIndex(row, 0, p->Child(row));
}

// The top folders answer with the invalid index, as their parent, the root, is not shown.
QModelIndex TkrObjectTree::parent(const QModelIndex &child) const
{
    const TkrObjectNode *n = NodeOf(child);
    if (!n || !n->Parent || n->Parent == FRoot.get())
        return {};
    return createIndex(n->Parent->Row, 0, n->Parent);
}

// Zero while updating, in step with index, so a view that asks in the middle of a reset reads no
// nodes.
int TkrObjectTree::rowCount(const QModelIndex &parent) const
{
    if (Updating())
        return 0;
    const TkrObjectNode *p = parent.isValid() ? NodeOf(parent) : FRoot.get();
    return p ? int(p->Count()) : 0;
}

int TkrObjectTree::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TkrObjectTree::data(const QModelIndex &index, int role) const
{
    const TkrObjectNode *n = NodeOf(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return n->Text;
    case ImageRole:
        return n->ImageIndex;
    case KindRole:
        return int(n->Kind);
    default:
        return {};
    }
}

// --- Drag and drop ---

namespace {
const QString kNodeMime = QStringLiteral("application/x-krerano-tree-node");

// Used by both flags and mimeData, so a node offered for dragging also yields data.
bool Draggable(const TkrObjectNode *n)
{
    switch (n->Kind) {
    case tkDomain:
    case tkAttribute:
    case tkEntity:
    case tkEntityFigure:
    case tkDomainGroup:
    case tkView:
        return true;
    default:
        return false;
    }
}
} // namespace

Qt::ItemFlags TkrObjectTree::flags(const QModelIndex &index) const
{
    const TkrObjectNode *n = NodeOf(index);
    if (!n)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (Draggable(n))
        f |= Qt::ItemIsDragEnabled;
    // Marks possible targets by their kind alone; whether the dragged node fits a target is
    // settled in canDropMimeData.
    if (n->Kind == tkModel || n->Kind == tkDomain || n->Kind == tkDomainGroup || n->Kind == tkDomains)
        f |= Qt::ItemIsDropEnabled;
    return f;
}

QStringList TkrObjectTree::mimeTypes() const
{
    return {kNodeMime};
}

// Carries the first index alone. A null result tells Qt that there is nothing to drag.
QMimeData *TkrObjectTree::mimeData(const QModelIndexList &indexes) const
{
    const TkrObjectNode *n = indexes.isEmpty() ? nullptr : NodeOf(indexes.first());
    if (!n || !Draggable(n))
        return nullptr;
    auto *data = new QMimeData;
    // The object's address and the node kind; read back only through the
    // index, so a node gone meanwhile is never touched.
    data->setData(kNodeMime, QByteArray::number(quintptr(n->Data)) + ' ' + QByteArray::number(int(n->Kind)));
    if (FDragHook)
        FDragHook(n, data);
    return data;
}

// Turns the address and the kind back into a node; data that does not split into exactly two parts
// gives null. The kind is compared too, so an address that now belongs to a node of another kind
// does not match. If several nodes fit, the newest is taken.
TkrObjectNode *TkrObjectTree::DraggedNode(const QMimeData *data) const
{
    if (!data || !data->hasFormat(kNodeMime))
        return nullptr;
    const QList<QByteArray> parts = data->data(kNodeMime).split(' ');
    if (parts.size() != 2)
        return nullptr;
    const auto *object = reinterpret_cast<const void *>(quintptr(parts[0].toULongLong()));
    const int kind = parts[1].toInt();
    for (TkrObjectNode *n : NodesOf(object))
        if (int(n->Kind) == kind)
            return n;
    return nullptr;
}

bool TkrObjectTree::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int,
                                    const QModelIndex &parent) const
{
    return TreeDropAction(DraggedNode(data), NodeOf(parent)) != TkrTreeDrop::None;
}

bool TkrObjectTree::dropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &parent)
{
    TkrObjectNode *source = DraggedNode(data);
    TkrObjectNode *target = NodeOf(parent);
    if (TreeDropAction(source, target) == TkrTreeDrop::None)
        return false;
    // The drop rebuilds nodes: carry it out once the view is done with the
    // indexes it holds.
    const QByteArray bytes = data->data(kNodeMime);
    // Copied because the target node may be rebuilt before the queued call runs; its kind and
    // object are enough to find it again.
    const void *targetData = target->Data;
    const TkrTreeNodeKind targetKind = target->Kind;
    QMetaObject::invokeMethod(
        this,
        [this, bytes, targetData, targetKind] {
            QMimeData again;
            again.setData(kNodeMime, bytes);
            TkrObjectNode *s = DraggedNode(&again);
            // A target without an object, such as the domains folder, is found by its kind, and
            // others through the index. Either node comes out null if it went in the meantime.
            TkrObjectNode *t = targetData ? nullptr : Folder(targetKind);
            for (TkrObjectNode *n : NodesOf(targetData))
                if (n->Kind == targetKind)
                    t = n;
            PerformTreeDrop(*this, s, t);
        },
        Qt::QueuedConnection);
    // The drop is reported as taken before it is carried out, since the queued call runs from the
    // event loop.
    return true;
}
