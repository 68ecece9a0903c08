/*
 * Runs the window of one open model: an object tree on the left, a tab with a canvas for each page
 * on the right, and the menus, captions and stored layout around them. The model reports page and
 * figure changes, which update tree and tabs; clicks in the tree or on a canvas go back to the
 * model, or through replaceable static handlers to the editors. Tables near the top map menu items
 * and figure classes to editors. Bulk changes bracket the tree with BeginUpdate and EndUpdate, and
 * tree nodes usually go before the objects they point to.
 */
#include "app/ferd.h"
#include "app/imagecopy.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QSet>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/canvasmenu.h"
#include "appcore/findhistory.h"
#include "app/fstyleselect.h"
#include "appcore/treedrop.h"
#include "common/krenv.h"
#include "common/kroption.h"
#include "common/krreg.h"
#include "controls/krimagelist.h"
#include "diagram/entitybox.h"
#include "dictrules/defaulttables.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "diagram/pagedrop.h"
#include "diagram/relationline.h"
#include "diagram/subtypebox.h"
#include "diagram/shapes.h"
#include "diagram/showtype.h"
#include "editors/fdbmapping.h"
#include "editors/fdbmappings.h"
#include "editors/fdomains.h"
#include "editors/fdomain.h"
#include "editors/fcodedefine.h"
#include "editors/fcodedefines.h"
#include "editors/fdefault.h"
#include "editors/fentity.h"
#include "editors/fentitys.h"
#include "editors/findexs.h"
#include "editors/findex.h"
#include "editors/frelation.h"
#include "editors/fsubtype.h"
#include "editors/fview.h"
#include "editors/fviews.h"
#include "editors/fshape.h"
#include "editors/fsource.h"
#include "editors/fsubmodel.h"
#include "editors/fsubmodels.h"
#include "editors/fstoreds.h"
#include "model/attribute.h"
#include "model/domain.h"
#include "model/dbmapping.h"
#include "model/definition.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/relationship.h"
#include "model/source.h"
#include "model/view.h"
#include "model/modelinstance.h"
#include "platform/msgbox.h"

namespace {

// GetPosition reads this key and SetPosition writes it: the tree width and one flag for each
// branch button.
const QString kERDKey = QStringLiteral("\\Software\\Zentavo\\KRER20\\GUI\\ERD");
// The values of the branch buttons, in button order.
const char *const kBranchValues[7] = {"ShowDictionary", "ShowEntity",   "ShowView",       "ShowPrc",
                                      "ShowFnc",        "ShowAllModel", "ShowActiveModel"};

// The numbers of the untitled models open now: the first is "(無題)", the
// next "(無題2)" and so on, so two of them can be told apart; each keeps
// its number until it is saved under a name or closed.
QSet<int> &UntitledNumbers()
{
    // One set for the whole process, shared by the open windows. UntitledName takes a number from
    // it; that method or the destructor gives it back.
    static QSet<int> used;
    return used;
}

// The search box upper-cases what is typed.
class TUpperValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Accepts whatever is typed and changes the text in place, which a validator may do: abc
    // becomes ABC.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// The editor a double click opens, by the figure's class; the first row
// that matches opens. An editor's row joins when its window exists.
struct TkrFigureEditorRow
{
    // Open may use static_cast because it runs only after Matches has confirmed the class.
    bool (*Matches)(const TkrDrawObject *);
    void (*Open)(TfrmERD *, TkrModelView *, TkrDrawObject *);
};

// A dynamic_cast also matches derived classes, so in a table of such tests a row for a base class
// would hide a later row for a class derived from it.
template <class T> bool IsA(const TkrDrawObject *f)
{
    return dynamic_cast<const T *>(f) != nullptr;
}

// The colour and font dialog works on the selection: the clicked figure is in it.
void OpenStyleSelect(TfrmERD *window, TkrModelView *page, TkrDrawObject *f)
{
    // A figure already selected leaves the selection alone, so the dialog works on the complete
    // group. Another figure replaces the selection first.
    if (!page->IsSelected(f))
        page->SetSelectItem(f);
    TfrmStyleSelect::ShowWindow(page, window);
}

// Tried from top to bottom. The entity, relationship, subtype and view editors take a figure or a
// model object; a double click gives the figure and leaves the other null.
const TkrFigureEditorRow kFigureEditors[] = {
    {IsA<TkrEntity>, [](TfrmERD *w, TkrModelView *p, TkrDrawObject *f) {
         TfrmEntity::ShowWindow(w, static_cast<TkrEntity *>(f), nullptr);
         // A key made logical-only in the editor takes its relationships
         // along, and new ones get their names; the arrow comes back first.
         if (TkrModelViewWidget *c = w->Canvas(p))
             c->SetMode(mmArrow);
         ::ChangeRelationShowType(w->Model()->Instance());
     }},
    {IsA<TkrRelation>, [](TfrmERD *w, TkrModelView *, TkrDrawObject *f) {
         TfrmRelation::ShowWindow(w, static_cast<TkrRelation *>(f), nullptr);
     }},
    {IsA<TkrSubType>, [](TfrmERD *w, TkrModelView *, TkrDrawObject *f) {
         TfrmSubType::ShowWindow(w, static_cast<TkrSubType *>(f), nullptr);
     }},
    {IsA<TkrShape>, [](TfrmERD *w, TkrModelView *p, TkrDrawObject *f) {
         TfrmShape::ShowWindow(w, p, static_cast<TkrShape *>(f));
     }},
    {IsA<TkrView>, [](TfrmERD *w, TkrModelView *, TkrDrawObject *f) {
         TfrmView::ShowWindow(w, static_cast<TkrView *>(f), nullptr);
     }},
    {IsA<TkrShapeLine>, OpenStyleSelect},
    {IsA<TkrShapeConnect>, OpenStyleSelect},
};

// False means that no row fits the figure; ModelChildDblClick then leaves the canvas tool as it
// is.
bool OpenFigureEditor(TfrmERD *window, TkrModelView *page, TkrDrawObject *figure)
{
    for (const TkrFigureEditorRow &row : kFigureEditors)
        if (row.Matches(figure)) {
            row.Open(window, page, figure);
            return true;
        }
    return false;
}

// The tree's editor commands by menu item and node; the first row that
// matches runs. Items without a row stay disabled until their editor joins.
struct TkrTreeCommandRow
{
    // Item is the object name of the menu action, and the same name may stand in several rows with
    // different node tests.
    const char *Item;
    bool (*Matches)(const TkrObjectNode *);
    void (*Run)(TfrmERD *, TkrObjectNode *);
};

// The entity of an entity node or of an entity figure's node.
TkrEntityInstance *NodeEntity(const TkrObjectNode *n)
{
    // Accepts null because the index rows pass a node's parent, and a top node may have none.
    if (n && n->Kind == tkEntity)
        return n->Object<TkrEntityInstance>();
    if (n && n->Kind == tkEntityFigure)
        return n->Object<TkrEntity>()->Instance();
    return nullptr;
}

// Rows that test the image number can match nodes of several kinds, a folder as well as the
// objects in it, so their Run checks Kind before it casts the node's object. Rows that test Kind
// can cast at once. The page tab rows take no data from the node, because for them it may be null.
const TkrTreeCommandRow kTreeCommands[] = {
    {"mnuTreeNew", [](const TkrObjectNode *n) { return n->ImageIndex == 66 || n->ImageIndex == 67; },
     [](TfrmERD *w, TkrObjectNode *) { TfrmEntity::ShowWindow(w, nullptr, nullptr); }},
    {"mnuTreeList", [](const TkrObjectNode *n) { return n->ImageIndex == 66 || n->ImageIndex == 67; },
     [](TfrmERD *w, TkrObjectNode *n) {
         // A node of neither kind, such as the folder, gives null, so the list opens without a
         // given entity.
         TkrEntityInstance *e = n->Kind == tkEntity         ? n->Object<TkrEntityInstance>()
                                : n->Kind == tkEntityFigure ? n->Object<TkrEntity>()->Instance()
                                                            : nullptr;
         TfrmEntityList::ShowWindow(w, e);
     }},
    {"mnuTreeOpen", [](const TkrObjectNode *n) { return n->Kind == tkEntity; },
     [](TfrmERD *w, TkrObjectNode *n) { TfrmEntity::ShowWindow(w, nullptr, n->Object<TkrEntityInstance>()); }},
    {"mnuTreeOpen", [](const TkrObjectNode *n) { return n->Kind == tkEntityFigure; },
     [](TfrmERD *w, TkrObjectNode *n) { TfrmEntity::ShowWindow(w, n->Object<TkrEntity>(), nullptr); }},
    {"mnuTreeList", [](const TkrObjectNode *n) { return n->ImageIndex == 70 || n->ImageIndex == 71; },
     [](TfrmERD *w, TkrObjectNode *) { TfrmIndexList::ShowWindow(w); }},
    {"mnuTreeNew", [](const TkrObjectNode *n) { return n->ImageIndex == 68 || n->ImageIndex == 69; },
     [](TfrmERD *w, TkrObjectNode *) { TfrmView::ShowWindow(w, nullptr, nullptr); }},
    {"mnuTreeList", [](const TkrObjectNode *n) { return n->ImageIndex == 68 || n->ImageIndex == 69; },
     [](TfrmERD *w, TkrObjectNode *n) {
         TkrViewInstance *v = n->Kind == tkView         ? n->Object<TkrViewInstance>()
                              : n->Kind == tkViewFigure ? n->Object<TkrView>()->Instance()
                                                        : nullptr;
         TfrmViewList::ShowWindow(w, v);
     }},
    {"mnuTreeOpen", [](const TkrObjectNode *n) { return n->Kind == tkView; },
     [](TfrmERD *w, TkrObjectNode *n) { TfrmView::ShowWindow(w, nullptr, n->Object<TkrViewInstance>()); }},
    {"mnuTreeOpen", [](const TkrObjectNode *n) { return n->Kind == tkViewFigure; },
     [](TfrmERD *w, TkrObjectNode *n) { TfrmView::ShowWindow(w, n->Object<TkrView>(), nullptr); }},
    {"mnuTreeOpen", [](const TkrObjectNode *n) { return n->Kind == tkAttribute; },
     [](TfrmERD *w, TkrObjectNode *n) {
         // An attribute has no window of its own here: the editor of its entity opens and is told
         // which attribute was meant.
         auto *a = n->Object<TkrAttribute>();
         TfrmEntity::ShowWindow(w, nullptr, a->Entity(), a);
     }},
    {"mnuTreeNew", [](const TkrObjectNode *n) { return n->ImageIndex == 64 || n->ImageIndex == 65; },
     [](TfrmERD *w, TkrObjectNode *n) { TfrmDomain::ShowWindow(w, nullptr, n->Text); }},
    {"mnuTreeNew", [](const TkrObjectNode *n) { return n->ImageIndex == 106; },
     [](TfrmERD *w, TkrObjectNode *) { TfrmDBMapping::ShowWindow(w, nullptr); }},
    {"mnuTreeList", [](const TkrObjectNode *n) { return n->ImageIndex == 64 || n->ImageIndex == 65; },
     [](TfrmERD *w, TkrObjectNode *) { TfrmDomainList::ShowWindow(w); }},
    {"mnuTreeList", [](const TkrObjectNode *n) { return n->ImageIndex == 106; },
     [](TfrmERD *w, TkrObjectNode *n) {
         TfrmDBMappingList::ShowWindow(w, n->Kind == tkDBMapping ? n->Object<TkrDBMapping>() : nullptr);
     }},
    {"mnuTreeNewDomain", [](const TkrObjectNode *n) { return n->Kind == tkDomains; },
     [](TfrmERD *w, TkrObjectNode *) { TfrmDomainGroup::ShowWindow(w, nullptr); }},
    {"mnuTreeOpen", [](const TkrObjectNode *n) { return n->Kind == tkDomain; },
     [](TfrmERD *w, TkrObjectNode *n) { TfrmDomain::ShowWindow(w, n->Object<TkrDomain>(), QString()); }},
    {"mnuTreeOpen", [](const TkrObjectNode *n) { return n->Kind == tkDomainGroup; },
     [](TfrmERD *w, TkrObjectNode *n) { TfrmDomainGroup::ShowWindow(w, n->Object<TkrDomainGroup>()); }},
    {"mnuTreeOpen", [](const TkrObjectNode *n) { return n->Kind == tkDBMapping; },
     [](TfrmERD *w, TkrObjectNode *n) { TfrmDBMapping::ShowWindow(w, n->Object<TkrDBMapping>()); }},
    {"mnuTreeNew", [](const TkrObjectNode *n) { return n->ImageIndex == imgTreeDefault; },
     [](TfrmERD *w, TkrObjectNode *) { TfrmDefault::ShowWindow(w, nullptr); }},
    {"mnuTreeOpen", [](const TkrObjectNode *n) { return n->Kind == tkDefault; },
     [](TfrmERD *w, TkrObjectNode *n) { TfrmDefault::ShowWindow(w, n->Object<TkrDefault>()); }},
    {"mnuTreeList", [](const TkrObjectNode *n) { return n->ImageIndex == imgTreeDefault; },
     [](TfrmERD *w, TkrObjectNode *n) {
         TfrmDefault::ShowWindow(w, n->Kind == tkDefault ? n->Object<TkrDefault>() : nullptr);
     }},
    {"mnuTreeNew", [](const TkrObjectNode *n) { return n->ImageIndex == imgTreeRule; },
     [](TfrmERD *w, TkrObjectNode *) { TfrmRule::ShowWindow(w, nullptr); }},
    {"mnuTreeOpen", [](const TkrObjectNode *n) { return n->Kind == tkRule; },
     [](TfrmERD *w, TkrObjectNode *n) { TfrmRule::ShowWindow(w, n->Object<TkrRule>()); }},
    {"mnuTreeList", [](const TkrObjectNode *n) { return n->ImageIndex == imgTreeRule; },
     [](TfrmERD *w, TkrObjectNode *n) {
         TfrmRule::ShowWindow(w, n->Kind == tkRule ? n->Object<TkrRule>() : nullptr);
     }},
    {"mnuTreeNew",
     [](const TkrObjectNode *n) { return n->ImageIndex == imgTreeCodeDefine || n->ImageIndex == imgTreeCodeDefines; },
     [](TfrmERD *w, TkrObjectNode *) { TfrmCodeDefine::ShowWindow(w, nullptr); }},
    {"mnuTreeOpen", [](const TkrObjectNode *n) { return n->Kind == tkCodeDefine; },
     [](TfrmERD *w, TkrObjectNode *n) { TfrmCodeDefine::ShowWindow(w, n->Object<TkrCodeDefine>()); }},
    {"mnuTreeList",
     [](const TkrObjectNode *n) { return n->ImageIndex == imgTreeCodeDefine || n->ImageIndex == imgTreeCodeDefines; },
     [](TfrmERD *w, TkrObjectNode *n) {
         TfrmCodeDefineList::ShowWindow(w, n->Kind == tkCodeDefine ? n->Object<TkrCodeDefine>() : nullptr);
     }},
    {"mnuTreeNew", [](const TkrObjectNode *n) { return n->ImageIndex == 102 || n->ImageIndex == 103; },
     [](TfrmERD *w, TkrObjectNode *n) { TfrmSource::ShowWindow(w, nullptr, n->ImageIndex == 102 ? stProc : stFunc); }},
    {"mnuTreeOpen", [](const TkrObjectNode *n) { return n->Kind == tkSourcePrc || n->Kind == tkSourceFnc; },
     [](TfrmERD *w, TkrObjectNode *n) {
         // The source itself tells whether it is a procedure or a function, so one row serves both
         // node kinds.
         auto *s = n->Object<TkrSource>();
         TfrmSource::ShowWindow(w, s, s->SType());
     }},
    {"mnuTreeNew", [](const TkrObjectNode *n) { return n->ImageIndex == 76 || n->ImageIndex == 77; },
     [](TfrmERD *w, TkrObjectNode *) { TfrmSubModel::ShowWindow(w, nullptr); }},
    {"mnuTreeOpen", [](const TkrObjectNode *n) { return n->Kind == tkModel; },
     [](TfrmERD *w, TkrObjectNode *n) { TfrmSubModel::ShowWindow(w, n->Object<TkrModelView>()); }},
    // The page tab's menu acts on the active page.
    {"mnuSubModelOpen", [](const TkrObjectNode *) { return true; },
     [](TfrmERD *w, TkrObjectNode *) { TfrmSubModel::ShowWindow(w, w->ActivePage()); }},
    {"mnuSubModelAdd", [](const TkrObjectNode *) { return true; },
     [](TfrmERD *w, TkrObjectNode *) { TfrmSubModel::ShowWindow(w, nullptr); }},
    {"mnuSubModelGet", [](const TkrObjectNode *) { return true; },
     [](TfrmERD *w, TkrObjectNode *) { ExtractActiveSubModel(w); }},
    {"mnuSubModelRename", [](const TkrObjectNode *) { return true; },
     [](TfrmERD *w, TkrObjectNode *) { TfrmSubModelList::ShowWindow(w, w->ActivePage()); }},
    {"mnuTreeList", [](const TkrObjectNode *n) { return n->ImageIndex == 76 || n->ImageIndex == 77; },
     [](TfrmERD *w, TkrObjectNode *n) {
         TfrmSubModelList::ShowSubModelList(w, n->Kind == tkModel ? n->Object<TkrModelView>() : nullptr);
     }},
    {"mnuTreeList", [](const TkrObjectNode *n) { return n->ImageIndex == 102 || n->ImageIndex == 103; },
     [](TfrmERD *w, TkrObjectNode *n) {
         // Image 102 stands for the procedure side and 103 for the function side. The source is
         // passed only when the node is one, not when it is the folder.
         auto *s = n->Kind == tkSourcePrc || n->Kind == tkSourceFnc ? n->Object<TkrSource>() : nullptr;
         TfrmStoredList::ShowWindow(w, s, nullptr, n->ImageIndex == 102 ? TSelType::Prc : TSelType::Fnc);
     }},
    {"mnuTreeOpen", [](const TkrObjectNode *n) { return n->Kind == tkIndex; },
     [](TfrmERD *w, TkrObjectNode *n) {
         auto *x = n->Object<TkrIndex>();
         TfrmIndex::ShowWindow(w, x->Entity(), x);
     }},
    // On the index folder a new index of its entity; an index node's parent
    // is the folder, which has no entity.
    {"mnuTreeNew", [](const TkrObjectNode *n) { return n->Kind == tkIndexFolder && NodeEntity(n->Parent); },
     [](TfrmERD *w, TkrObjectNode *n) { TfrmIndex::ShowWindow(w, NodeEntity(n->Parent), nullptr); }},
};

// Finds the command for a menu item on a node. Both the menus, to enable an item, and
// RunTreeCommand, to carry it out, use this lookup, so an enabled item and its action agree.
const TkrTreeCommandRow *FindTreeCommand(const QString &item, const TkrObjectNode *n)
{
    // The page tab's items act on the active page, shown in the tree or not.
    const bool tab = item.startsWith(u"mnuSubModel");
    // Without a node only the page tab items can go on. For them the loop below skips Matches,
    // which would otherwise receive null.
    if (!n && !tab)
        return nullptr;
    for (const TkrTreeCommandRow &row : kTreeCommands)
        if (item == QLatin1String(row.Item) && (tab || row.Matches(n)))
            return &row;
    return nullptr;
}

// Does nothing when no row fits, so a key or double click on a node without an editor is harmless.
void RunTreeCommand(TfrmERD *window, const QString &item, TkrObjectNode *n)
{
    if (const TkrTreeCommandRow *row = FindTreeCommand(item, n))
        row->Run(window, n);
}

// Whether the tree's menu item has a command: a handler installed in place
// of the table answers for every item.
bool HasTreeCommand(const std::function<void(TfrmERD *, const QString &, TkrObjectNode *)> &handler,
                    const QString &item, const TkrObjectNode *n)
{
    using Fn = void (*)(TfrmERD *, const QString &, TkrObjectNode *);
    // With no handler at all the items are disabled.
    if (!handler)
        return false;
    // std::function gives a pointer to its content only when the type asked for is the stored one.
    // The default is a plain function pointer and is found; a lambda put in its place gives null.
    const Fn *f = handler.target<Fn>();
    // The table is asked only when the handler is still RunTreeCommand. For a replaced handler the
    // table says nothing about what it supports, so the item is enabled.
    return !f || *f != RunTreeCommand || FindTreeCommand(item, n);
}

} // namespace

// Empty until another part of the program sets it; until then the report items are shown but
// disabled.
std::function<void(TfrmERD *, const QString &, const GTSelectedObjectList &)> TfrmERD::ReportExec;
// Both handlers start with the table lookups above and are shared by the windows of this class;
// assigning another function replaces the behaviour for all of them.
std::function<void(TfrmERD *, const QString &, TkrObjectNode *)> TfrmERD::TreeCommand = RunTreeCommand;
std::function<bool(TfrmERD *, TkrModelView *, TkrDrawObject *)> TfrmERD::FigureEditor = OpenFigureEditor;

// The order of the steps matters: the model exists first, then the widgets, then the callbacks
// that join them, and last the stored layout, which needs the splitter and the branch buttons.
TfrmERD::TfrmERD(QWidget *parent) : QWidget(parent), FModel(std::make_unique<TkrModel>())
{
    setObjectName(QStringLiteral("frmERD"));
    setProperty("HelpContext", 10200);
    // Filled before the model's callbacks are set and before the tree is given the model.
    FillDefaultTables(*FModel->Instance());
    setWindowIcon(MainImage(imgTreeModel));
    resize(990, 486);
    FTree = new TkrObjectTree(this);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FSplit = new QSplitter(Qt::Horizontal, this);
    FSplit->setObjectName(QStringLiteral("spl1"));
    layout->addWidget(FSplit);

    FTreePanel = new QWidget(FSplit);
    FTreePanel->setObjectName(QStringLiteral("pnlTree"));
    auto *treeLayout = new QVBoxLayout(FTreePanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(0);
    auto *findPanel = new QWidget(FTreePanel);
    findPanel->setObjectName(QStringLiteral("pnlFind"));
    auto *findLayout = new QHBoxLayout(findPanel);
    findLayout->setContentsMargins(0, 0, 0, 0);
    auto *findButton = new QToolButton(findPanel);
    findButton->setObjectName(QStringLiteral("btnFind"));
    findButton->setToolTip(QStringLiteral("オブジェクト名検索"));
    findButton->setText(QStringLiteral("検索"));
    findButton->setIcon(MainImage(imgFind));
    FFind = new QComboBox(findPanel);
    FFind->setObjectName(QStringLiteral("cmbFind"));
    FFind->setEditable(true);
    FFind->setMaxVisibleItems(kFindHistoryMax);
    // The box must not add entries itself, since btnFindClick keeps the history. The completer
    // that an editable box has by default is removed as well, so typed text is not completed from
    // old searches.
    FFind->setInsertPolicy(QComboBox::NoInsert);
    FFind->setCompleter(nullptr);
    FFind->lineEdit()->setValidator(new TUpperValidator(FFind));
    FFind->setStyleSheet(QStringLiteral("QComboBox { background: #FFFFB0; }"));
    findLayout->addWidget(findButton);
    findLayout->addWidget(FFind, 1);
    treeLayout->addWidget(findPanel);
    // The button, the Enter key and a choice from the list start the same search.
    connect(findButton, &QToolButton::clicked, this, [this] { btnFindClick(); });
    connect(FFind->lineEdit(), &QLineEdit::returnPressed, this, [this] { btnFindClick(); });
    connect(FFind, &QComboBox::activated, this, [this] { btnFindClick(); });

    FTreeView = new QTreeView(FTreePanel);
    FTreeView->setObjectName(QStringLiteral("lstERDTree"));
    FTreeView->setHeaderHidden(true);
    FTreeView->setIndentation(19);
    FTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    FTreeView->setUniformRowHeights(true);
    FTreeView->setModel(FTree);
    FTreeView->setItemDelegate(new TkrImageDelegate(TkrObjectTree::ImageRole, FTreeView));
    // The filter sees the keys before the tree does: Delete, Enter and the page keys are handled
    // in eventFilter.
    FTreeView->installEventFilter(this);
    FTreeView->setDragEnabled(true);
    FTreeView->setAcceptDrops(true);
    FTreeView->setDropIndicatorShown(true);
    FTreeView->setDragDropMode(QAbstractItemView::DragDrop);
    FTreeView->setDefaultDropAction(Qt::CopyAction);
    // A drag from the tree also carries what the canvases take.
    FTree->SetDragDataHook([this](const TkrObjectNode *n, QMimeData *data) {
        // The node keeps the object's own address: cast back by its kind.
        const TkrModelObject *object = nullptr;
        // The node stores its object without a type, so Kind decides the cast. A figure's node
        // drags the entity behind it, so a drag from either kind of entity node carries the same
        // object.
        switch (n->Kind) {
        case tkEntityFigure:
            object = n->Object<TkrEntity>()->Instance();
            break;
        case tkEntity:
            object = n->Object<TkrEntityInstance>();
            break;
        case tkView:
            object = n->Object<TkrViewInstance>();
            break;
        case tkDomain:
            object = n->Object<TkrDomain>();
            break;
        case tkDomainGroup:
            object = n->Object<TkrDomainGroup>();
            break;
        case tkAttribute:
            object = n->Object<TkrAttribute>();
            break;
        default:
            break;
        }
        if (!object)
            return;
        // The temporary data object belongs to this function and is freed at its end. Its formats
        // are copied into the drag's own data, which also carries what the tree put there.
        std::unique_ptr<QMimeData> canvas(TkrModelViewWidget::ObjectDragData(FModel.get(), object));
        if (canvas)
            for (const QString &format : canvas->formats())
                data->setData(format, canvas->data(format));
        if (n->Kind == tkEntity || n->Kind == tkView)
            if (TkrModelView *page = ActivePage())
                page->HighlightSelectItem();
    });
    treeLayout->addWidget(FTreeView, 1);
    // Rebuilding the tree loses the view's open folders, so they are opened again from the flags
    // in the nodes. The two connections below keep those flags up to date when the user opens or
    // closes a folder.
    connect(FTree, &TkrObjectTree::TreeChanged, this, &TfrmERD::ApplyExpanded);
    connect(FTree, &TkrObjectTree::ScrollToTop, FTreeView, &QTreeView::scrollToTop);
    connect(FTreeView, &QTreeView::expanded, this, [this](const QModelIndex &i) {
        if (TkrObjectNode *n = FTree->NodeOf(i))
            n->Expanded = true;
    });
    connect(FTreeView, &QTreeView::collapsed, this, [this](const QModelIndex &i) {
        if (TkrObjectNode *n = FTree->NodeOf(i))
            n->Expanded = false;
    });

    auto *bar = new QToolBar(FTreePanel);
    bar->setObjectName(QStringLiteral("pnlShowTree"));
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(false);
    // The index of a button is also its index in kBranchValues and in the array of GetPosition.
    // Buttons 0 to 4 switch branches on their own; 5 and 6 exclude each other.
    FBranchButtons[0] = BranchButton("btnDictionary", QStringLiteral("ディクショナリの表示"),
                                     imgTreeDictionary, tkDictionary, true);
    FBranchButtons[1] = BranchButton("btnEntity", QStringLiteral("全てのエンティティを表示"), imgTreeEntities,
                                     tkEntities, true);
    FBranchButtons[2] =
        BranchButton("btnView", QStringLiteral("全てのビューを表示"), imgTreeViews, tkViews, true);
    FBranchButtons[3] = BranchButton("btnPrc", QStringLiteral("全てのプロシージャの表示"), imgTreeSourcePrc,
                                     tkSourcePrcs, true);
    FBranchButtons[4] = BranchButton("btnFnc", QStringLiteral("全てのファンクションの表示"), imgTreeSourceFnc,
                                     tkSourceFncs, true);
    FBranchButtons[5] = BranchButton("btnAllModel", QStringLiteral("全てのデータモデルを表示"), imgTreeModels,
                                     tkModels, false);
    FBranchButtons[6] = BranchButton("btnActiveModel", QStringLiteral("現在編集中のデータモデルのみ表示"),
                                     imgTreeModel, tkModel, false);
    for (int i = 0; i < 7; ++i) {
        if (i == 5)
            bar->addSeparator();
        bar->addWidget(FBranchButtons[i]);
    }
    treeLayout->addWidget(bar);

    FPages = new QTabWidget(FSplit);
    FPages->setObjectName(QStringLiteral("pagERD"));
    FPages->setTabPosition(QTabWidget::South);
    FPages->setFocusPolicy(Qt::NoFocus);
    FPages->tabBar()->setVisible(false);
    // Removing tabs also changes the current one. FClosed stops the activation while the
    // destructor takes the pages away.
    connect(FPages, &QTabWidget::currentChanged, this, [this] {
        if (!FClosed)
            FormActivate();
    });
    FPages->tabBar()->installEventFilter(this);
    FPages->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FPages->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu *menu = BuildTabMenu(pos);
        // popup returns at once, so the menu cannot be deleted here; it deletes itself on closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(FPages->tabBar()->mapToGlobal(pos));
    });
    FSplit->addWidget(FTreePanel);
    FSplit->addWidget(FPages);
    // With a stretch factor on the pages alone, extra width goes mainly to them. The sizes below
    // add up to the 990 pixels given in resize.
    FSplit->setStretchFactor(1, 1);
    FSplit->setSizes({184, 806});
    // The signal comes from dragging the handle, not from setSizes. FTreeWidth thus holds the
    // width the user chose, and resizeEvent can go back to it.
    connect(FSplit, &QSplitter::splitterMoved, this, [this] { FTreeWidth = FSplit->sizes().value(0); });
    // The branch bar keeps no padding, so its buttons fit the panel's default width.
    setStyleSheet(QStringLiteral("#pnlTree, #pnlFind, #spl1 { background: #D0EAD0; }"
                                 " #pnlShowTree { padding: 0px; spacing: 0px; }"));

    // The model's callbacks keep this window's pointer. The model belongs to the window, and the
    // destructor takes back the window and the figure callbacks before the figures are freed.
    FModel->SetWindow(this);
    FModel->OnChildCreate = [this](TkrModelView *p, TkrDrawObject *f) { FTree->ModelChildCreate(p, f); };
    FModel->OnChildDestroy = [this](TkrModelView *p, TkrDrawObject *f) { FTree->ModelChildDestroy(p, f); };
    FModel->OnChangedModelType = [this](TkrModelView *) { FTree->ModelChangedModelType(); };
    // Other pages may change their tool or zoom unseen; the signals go out for the active page
    // only, since they describe what is on screen.
    FModel->OnChangedMode = [this](TkrModelView *p) {
        if (p == ActivePage())
            if (TkrModelViewWidget *c = Canvas(p))
                Q_EMIT ModeChanged(c->Mode());
    };
    FModel->OnChangedZoom = [this](TkrModelView *p) {
        if (p == ActivePage())
            Q_EMIT ZoomChanged(p->Zoom());
    };
    // Set after the callbacks, so the tree does not miss figures created from here on.
    FTree->SetDocument(FModel.get());
    FTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex at = FTreeView->indexAt(pos);
        if (at.isValid())
            FTreeView->setCurrentIndex(at); // a right click selects
        QMenu *menu = BuildTreeMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(FTreeView->viewport()->mapToGlobal(pos));
    });
    // The view gets its selection model from setModel, so this connection has to come after it.
    connect(FTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { lstERDTreeChange(FTree->NodeOf(current)); });
    // Folder nodes have no Data, so a double click on them opens no editor.
    connect(FTreeView, &QTreeView::doubleClicked, this, [this] {
        if (TreeCommand && SelectedNode() && SelectedNode()->Data)
            TreeCommand(this, QStringLiteral("mnuTreeOpen"), SelectedNode());
    });
    // GetPosition needs the tree and the finished buttons. GetPrintMenu then collects the report
    // names that AddReportMenu lists in the menus.
    GetPosition();
    GetPrintMenu();
}

TfrmERD::~TfrmERD()
{
    // An untitled window gives its number back, so the next new model can use it. Number 0, for a
    // named model, is not in the set and removing it changes nothing.
    UntitledNumbers().remove(FUntitledNo);
    // The layout is stored while splitter, tree panel and pages still exist, because it is
    // measured from them.
    SetPosition();
    FClosed = true;
    // Canvases and tree let go of the pages before the document frees them.
    FTree->SetDocument(nullptr);
    FModel->SetWindow(nullptr);
    FModel->OnChildCreate = nullptr;
    FModel->OnChildDestroy = nullptr;
    // removeTab takes a page out without deleting it, so the canvas is deleted by hand. The loop
    // takes the first tab until none is left.
    while (FPages->count() > 0) {
        QWidget *w = FPages->widget(0);
        FPages->removeTab(0);
        delete w;
    }
    // Freed explicitly here, after the canvases that point to its pages.
    FModel.reset();
    // What the model took goes back to the system, not kept for the next one.
    krTrimHeap();
}

// Listens to clicked rather than toggled. A setChecked from code, as in GetPosition or
// btnShowTreeClick, therefore changes the look of the button without rebuilding a branch.
QToolButton *TfrmERD::BranchButton(const char *name, const QString &hint, int image, TkrTreeNodeKind branch,
                                   bool down)
{
    auto *b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setCheckable(true);
    b->setChecked(down);
    b->setText(hint.left(1));
    b->setIcon(MainImage(image));
    connect(b, &QToolButton::clicked, this, [this, branch](bool checked) { btnShowTreeClick(branch, checked); });
    return b;
}

// Searches the tabs for the canvas that shows the page. Null means that no tab shows it; callers
// test for that, since a page can be without a canvas.
TkrModelViewWidget *TfrmERD::Canvas(const TkrModelView *page) const
{
    for (int i = 0; i < FPages->count(); ++i)
        if (auto *c = qobject_cast<TkrModelViewWidget *>(FPages->widget(i)); c && c->Page() == page)
            return c;
    return nullptr;
}

TkrModelViewWidget *TfrmERD::ActiveCanvas() const
{
    // Null when there is no tab, so ActivePage is null as well.
    return qobject_cast<TkrModelViewWidget *>(FPages->currentWidget());
}

// --- Pages ---

void TfrmERD::PageAdded(TkrModelView *page)
{
    // Makes the canvas for a page and joins its signals to the window. The lambdas hold the
    // canvas, which is also their sender, so they end together with it.
    auto *canvas = new TkrModelViewWidget(page, FPages);
    canvas->setObjectName(QStringLiteral("ModelView%1").arg(FPages->count()));
    connect(canvas, &TkrModelViewWidget::RestoreRequested, this, &TfrmERD::RestoreRequested);
    // The copy-select tool's rectangle (model units) goes to the clipboard as a picture.
    connect(canvas, &TkrModelViewWidget::CopyToImage, this, [canvas](const QRect &area) {
        TRect r;
        r.Left = area.left();
        r.Top = area.top();
        r.Right = area.right();
        r.Bottom = area.bottom();
        ::CopyToImage(*canvas->Page(), r, canvas->ImageZoom);
    });
    // The canvas holds the keyboard focus while drawing; through the filter Ctrl+PgUp and
    // Ctrl+PgDn still reach the window.
    canvas->installEventFilter(this);
    connect(canvas, &TkrModelViewWidget::ObjectRenamed, this, [this](TkrModelObject *object) {
        // While the window is being destroyed the tree no longer has a document, so renames are
        // ignored.
        if (!FClosed)
            FTree->RenameTreeObject(object);
    });
    connect(canvas, &TkrModelViewWidget::ChildDblClick, this,
            [this, canvas](TkrDrawObject *f) { ModelChildDblClick(canvas->Page(), f); });
    canvas->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(canvas, &QWidget::customContextMenuRequested, this, [this, canvas](const QPoint &pos) {
        QMenu *menu = BuildCanvasMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(canvas->viewport()->mapToGlobal(pos));
    });
    // The first tab added becomes the current one. Without the block that would run FormActivate
    // while the page is still being added.
    const QSignalBlocker block(FPages);
    FPages->addTab(canvas, page->Caption());
    // Tabs show when the model asks for them or when there is more than one page; SetTabVisible
    // keeps the same rule.
    FPages->tabBar()->setVisible(FModel->TabVisible() || FPages->count() > 1);
}

void TfrmERD::PageChanged(TkrModelView *page)
{
    // A renamed or re-filled page: its node is built anew where the branch
    // shows it.
    if (FTree->FindTreeModel(page) || FTree->Branches().AllModel || page == ActivePage())
        FTree->AddTreeModel(page, true);
}

// The node goes before the canvas, and both before the caller frees the page, so neither is left
// pointing to it.
void TfrmERD::PageRemoving(TkrModelView *page)
{
    if (TkrObjectNode *n = FTree->FindTreeModel(page))
        FTree->DelTreeModelNode(n);
    if (TkrModelViewWidget *c = Canvas(page)) {
        // Taking out the current tab makes another one current, and that runs FormActivate for the
        // page now shown.
        FPages->removeTab(FPages->indexOf(c));
        delete c;
    }
}

TkrModelView *TfrmERD::ActivePage() const
{
    TkrModelViewWidget *c = ActiveCanvas();
    return c ? c->Page() : nullptr;
}

// Shows the page's tab and brings the tree in line with it. The signals are blocked, so
// FormActivate does not run here; a caller that also needs the caption and the Activated signal
// calls it itself.
void TfrmERD::SetActivePage(TkrModelView *page)
{
    if (TkrModelViewWidget *c = Canvas(page)) {
        const QSignalBlocker block(FPages);
        FPages->setCurrentWidget(c);
        TreeFollowsPage();
    }
}

void TfrmERD::TreeFollowsPage()
{
    // The names of the page's model type, and the page alone where the
    // branch shows the active page only.
    FTree->FollowActivePage();
    if (FTree->Branches().ActiveModel)
        FTree->SetTreeModels();
}

// The tab position, or -1 for a page without a tab.
int TfrmERD::PageIndex(const TkrModelView *page) const
{
    TkrModelViewWidget *c = Canvas(page);
    return c ? FPages->indexOf(c) : -1;
}

void TfrmERD::SetTabVisible(bool value)
{
    // Two or more pages keep their tabs whatever value is, since the user could not reach the
    // others by mouse without them.
    FPages->tabBar()->setVisible(value || FPages->count() > 1);
}

// The window sees Ctrl+PgUp/PgDn before its controls: they walk the pages,
// and the tab change runs the activation, so caption, zoom, model type and
// tool follow the page now shown.
bool TfrmERD::eventFilter(QObject *watched, QEvent *event)
{
    // The constructor puts this filter on the tree before it makes the pages, hence the test of
    // FPages.
    if (FPages && watched == FPages->tabBar() && TabBarMouse(event))
        return true;
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if ((k->modifiers() & Qt::ControlModifier) && (k->key() == Qt::Key_PageUp || k->key() == Qt::Key_PageDown)) {
            const int step = k->key() == Qt::Key_PageUp ? -1 : 1;
            // Stops at the ends instead of going round: with three pages, PgDn on index 2 gives 3,
            // cut back to 2. The inner max keeps the upper limit at 0 when there are no pages,
            // because clamp needs a limit not below 0.
            FPages->setCurrentIndex(std::clamp(FPages->currentIndex() + step, 0, std::max(0, FPages->count() - 1)));
            return true;
        }
        // Delete deletes the tree's node; Enter opens it (its editor).
        if (watched == FTreeView && k->modifiers() == Qt::NoModifier && SelectedNode()) {
            if (k->key() == Qt::Key_Delete) {
                mnuTreeDeleteClick();
                // True ends the event here, so the tree view does not act on the same key.
                return true;
            }
            if (TreeCommand && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
                TreeCommand(this, QStringLiteral("mnuTreeOpen"), SelectedNode());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Moves a page in the document first and in the tabs only if the document agreed, so both keep the
// same order. False means that nothing was moved.
bool TfrmERD::MovePage(int from, int to)
{
    if (from < 0 || to < 0 || from >= FPages->count() || to >= FPages->count())
        return false;
    // Tabs are made in the document's page order, so the indexes agree.
    if (!FModel->MoveModelView(from, to))
        return false;
    // The tab widget moves the canvas along with its tab.
    FPages->tabBar()->moveTab(from, to);
    return true;
}

// The first tab is the main page: a drag never starts on it and is never
// dropped on it. The press itself goes on to the tab bar, which makes the
// pressed tab the active one, so the drop moves the active page.
bool TfrmERD::TabBarMouse(QEvent *event)
{
    QTabBar *bar = FPages->tabBar();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *m = static_cast<QMouseEvent *>(event);
        const QPoint pos = m->position().toPoint();
        FTabDragging = false;
        // A point of -1,-1 marks that no drag can start. tabAt gives -1 beside the tabs and 0 for
        // the main page, so the test for more than 0 rules out both.
        FTabPress = m->button() == Qt::LeftButton && bar->tabAt(pos) > 0 ? pos : QPoint(-1, -1);
        return false;
    }
    case QEvent::MouseMove: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (FTabPress.x() < 0 || !(m->buttons() & Qt::LeftButton))
            return false;
        const QPoint pos = m->position().toPoint();
        // A drag begins only after the mouse has moved the system's drag distance, so a slightly
        // shaky click stays a click.
        if (!FTabDragging &&
            (pos - FTabPress).manhattanLength() >= QApplication::startDragDistance())
            FTabDragging = true;
        if (FTabDragging)
            bar->setCursor(bar->tabAt(pos) > 0 ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
        // Once the drag runs, the moves are kept from the tab bar; before that they pass through.
        return FTabDragging;
    }
    case QEvent::MouseButtonRelease: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() != Qt::LeftButton || FTabPress.x() < 0)
            return false;
        // The flag is copied because the state is reset before the drop is handled. MovePage thus
        // starts with no drag pending, whatever events it causes.
        const bool dragged = FTabDragging;
        FTabPress = QPoint(-1, -1);
        FTabDragging = false;
        if (!dragged)
            return false;
        bar->unsetCursor();
        const int to = bar->tabAt(m->position().toPoint());
        // The press made the dragged tab current, so the current index is the source. A drag from
        // tab 1 to tab 3 calls MovePage(1, 3); a drop on the main tab, beside the tabs or on the
        // same tab does nothing.
        if (to > 0 && to != FPages->currentIndex())
            MovePage(FPages->currentIndex(), to);
        // The tab bar still sees the release, so its pressed state ends.
        return false;
    }
    default:
        return false;
    }
}

// --- Caption and activation ---

QString TfrmERD::UntitledName() const
{
    // The method is const for its callers but still takes or returns a number; FUntitledNo changes
    // with it. Calling it again gives the same name until the model has a file name.
    QSet<int> &used = UntitledNumbers();
    if (!FModel->FileName().isEmpty()) {
        // Here the model has been saved under a name: its number becomes free for others, and the
        // empty result says there is no untitled name.
        used.remove(FUntitledNo);
        FUntitledNo = 0;
        return QString();
    }
    if (FUntitledNo == 0) {
        // Takes the lowest free number. With 1 and 3 in use the new model gets 2 and is shown as
        // (無題2); number 1 is shown without a digit.
        int n = 1;
        while (used.contains(n))
            ++n;
        used.insert(n);
        FUntitledNo = n;
    }
    return FUntitledNo == 1 ? QStringLiteral("(無題)") : QStringLiteral("(無題%1)").arg(FUntitledNo);
}

QString TfrmERD::CaptionText() const
{
    // Puts the model's name before the page's caption, with a mark in front for a read-only file.
    // Without a page the part after the dash is empty.
    const TkrModelView *page = ActivePage();
    const QString c = page ? page->Caption() : QString();
    if (FModel->FileName().isEmpty())
        return UntitledName() + QStringLiteral(" - ") + c;
    const QString name = QFileInfo(FModel->FileName()).fileName();
    return (FModel->ReadOnly() ? QStringLiteral("(読取専用)") : QString()) + name + QStringLiteral(" - ") + c;
}

void TfrmERD::SetCaption()
{
    setWindowTitle(CaptionText());
    // The frame around this widget has its own title, so both get the text. The application title
    // shows the file name without the page.
    if (QWidget *sub = parentWidget())
        sub->setWindowTitle(CaptionText());
    krSetApplicationTitle(FModel->FileName().isEmpty() ? QStringLiteral("Krerano")
                                                       : QFileInfo(FModel->FileName()).fileName());
}

// Brings tabs, tree and caption in line with the active page and only then sends Activated, so a
// receiver sees a window that is up to date. It runs on a tab change and is called directly after
// page switches whose signals were blocked.
void TfrmERD::FormActivate()
{
    // Pages read from a file get their captions after their tabs were made.
    for (int i = 0; i < FPages->count(); ++i)
        if (auto *c = qobject_cast<TkrModelViewWidget *>(FPages->widget(i)))
            FPages->setTabText(i, c->Page()->Caption());
    TreeFollowsPage();
    SetCaption();
    Q_EMIT Activated(this);
}

// --- Tree panel ---

void TfrmERD::ApplyExpanded()
{
    // Folders the operations opened stay open; the rest keeps its state.
    for (TkrObjectNode *n : FTree->FlatNodes())
        if (n->Expanded && n->Count() > 0)
            FTreeView->setExpanded(FTree->IndexOf(n), true);
}

// Sets the branch's flag first and then rebuilds that branch, since the tree reads the flag to
// decide what to show.
void TfrmERD::btnShowTreeClick(TkrTreeNodeKind branch, bool down)
{
    TkrTreeBranches &b = FTree->Branches();
    switch (branch) {
    case tkDictionary:
        b.Dictionary = down;
        FTree->SetTreeDictionary();
        break;
    case tkEntities:
        b.Entity = down;
        FTree->SetTreeEntities();
        break;
    case tkViews:
        b.View = down;
        FTree->SetTreeViews();
        break;
    case tkSourcePrcs:
        b.Prc = down;
        FTree->SetTreeSourcePrcs();
        break;
    case tkSourceFncs:
        b.Fnc = down;
        FTree->SetTreeSourceFncs();
        break;
    default:
        // The two page buttons: at most one is down.
        b.AllModel = branch == tkModels && down;
        b.ActiveModel = branch == tkModel && down;
        FBranchButtons[5]->setChecked(b.AllModel);
        FBranchButtons[6]->setChecked(b.ActiveModel);
        FTree->SetTreeModels();
    }
}

// Puts the text into the history and filters the tree by it. An empty text leaves the history
// alone but still sets the filter, which is how a search is taken back.
void TfrmERD::btnFindClick()
{
    const QString text = FFind->currentText();
    if (!text.isEmpty()) {
        QStringList history;
        for (int i = 0; i < FFind->count(); ++i)
            history << FFind->itemText(i);
        // The history is taken from the box, changed as a list and put back as a whole, so box and
        // file hold the same entries in the same order.
        AddFindHistory(history, text);
        // Clearing and filling change the current index and text; blocked signals keep listeners
        // from reacting to the steps in between.
        const QSignalBlocker block(FFind);
        FFind->clear();
        FFind->addItems(history);
        FFind->setCurrentIndex(0);
        FFind->setEditText(text);
        SaveFindHistory(FindHistoryFileName(), history);
    }
    FTree->SetFilterText(text);
    FTree->SetTreeAll();
}

void TfrmERD::cmbFindDropDown()
{
    QStringList history;
    // Reads the list from the file again, so searches made in another window appear too. The text
    // being typed is saved and put back, because clear would remove it. If loading fails, the box
    // stays unchanged.
    if (LoadFindHistory(FindHistoryFileName(), history)) {
        const QString text = FFind->currentText();
        const QSignalBlocker block(FFind);
        FFind->clear();
        FFind->addItems(history);
        FFind->setEditText(text);
    }
}

// --- Copy to another page ---

bool TfrmERD::CanAddToModel() const
{
    // One entity or view in the selection is enough. Lines and shapes beside it do not prevent the
    // command; mnuAddModelClick skips them.
    const TkrModelView *page = ActivePage();
    if (!page)
        return false;
    const TkrSelectItems &sel = page->Selection();
    for (qsizetype i = 0; i < sel.Count(); ++i)
        if (dynamic_cast<TkrEntity *>(sel.GetItem(i)) || dynamic_cast<TkrView *>(sel.GetItem(i)))
            return true;
    return false;
}

namespace {
// The look of a copied box: bounds, brushes, pens and font colours.
void CopyLook(TkrRectObject *to, const TkrRectObject *from)
{
    to->SetOrgRect(from->OrgRect());
    to->SetBrush(from->Brush());
    to->SetPen(from->Pen());
    to->SetBrushL(from->BrushL());
    to->SetPenL(from->PenL());
    to->SetBrushP(from->BrushP());
    to->SetPenP(from->PenP());
    // Takes only the colour from the source font, so the copied box keeps the typeface and size
    // that its own page gave it.
    auto colour = [](TkrFont f, const TkrFont &c) {
        f.Color = c.Color;
        return f;
    };
    to->SetFont(colour(to->Font(), from->Font()));
    to->SetAttrFont(colour(to->AttrFont(), from->AttrFont()));
    to->SetFKFont(colour(to->FKFont(), from->FKFont()));
}
} // namespace

// Adds one item for each report found by GetPrintMenu. The kind travels with the click, so the
// handler can tell the tree's menu from the canvas menu.
void TfrmERD::AddReportMenu(QMenu *into, const char *name, GTSelectedMenu kind)
{
    QMenu *report = into->addMenu(QStringLiteral("レポート出力"));
    report->menuAction()->setObjectName(QString::fromLatin1(name));
    for (const QString &r : FReports) {
        QAction *a = report->addAction(r);
        a->setEnabled(bool(ReportExec));
        connect(a, &QAction::triggered, this, [this, r, kind] { mnuReportClick(r, kind); });
    }
}

// Builds the menu anew for each use, so its states fit the selection at that moment. The caller
// has to free it, by deletion on close or as BuildTreeMenu does.
QMenu *TfrmERD::BuildCanvasMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("popERD"));
    // The common items come from FillCanvasMenu, which calls back for the sub-menus that depend on
    // this window: the reports, and otherwise the list of pages.
    FillCanvasMenu(menu, FCommand, [this](QMenu *into, const QString &item) {
        if (item == u"mnuReport") {
            AddReportMenu(into, "mnuReport", RigthModel);
            return;
        }
        QMenu *add = into->addMenu(QStringLiteral("既存のサブモデルへの追加"));
        add->menuAction()->setObjectName(QStringLiteral("mnuAddModel"));
        add->menuAction()->setToolTip(QStringLiteral("既存のサブモデルへの追加"));
        add->menuAction()->setStatusTip(QStringLiteral("選択中のオブジェクトを既存のサブモデルへ追加します。"));
        const bool enabled = CanAddToModel();
        add->setEnabled(enabled);
        const TkrModelView *active = ActivePage();
        for (qsizetype i = 0; i < FModel->ModelViewCount(); ++i) {
            const TkrModelView *page = FModel->ModelView(i);
            QAction *a = add->addAction(page->Caption());
            // The active page is listed but disabled, as figures cannot be added to the page they
            // come from.
            a->setEnabled(enabled && page != active);
            // The caption is kept instead of the page's pointer, and mnuAddModelClick looks the
            // page up again at the click.
            const QString caption = page->Caption();
            connect(a, &QAction::triggered, this, [this, caption] { mnuAddModelClick(caption); });
        }
    });
    return menu;
}

// Gives the selected entities and views a figure on another page. The model's entity or view is
// shared, not copied; only the box and its look are new.
void TfrmERD::mnuAddModelClick(const QString &caption)
{
    TkrModelView *source = ActivePage();
    TkrModelView *target = nullptr;
    // Stops at the first page with this caption.
    for (qsizetype i = 0; i < FModel->ModelViewCount() && !target; ++i)
        if (FModel->ModelView(i)->Caption() == caption)
            target = FModel->ModelView(i);
    if (!source || !target || target == source)
        return;
    // The target's old selection is dropped, so that after the command exactly the new boxes are
    // selected.
    target->Selection().Clear();
    // The selection is first copied into a list, so the loop does not depend on it while figures
    // are being made.
    QList<TkrDrawObject *> picked;
    const TkrSelectItems &sel = source->Selection();
    for (qsizetype i = 0; i < sel.Count(); ++i)
        picked << sel.GetItem(i);
    FTree->BeginUpdate();
    QList<TkrRectObject *> made;
    for (TkrDrawObject *f : picked) {
        TkrRectObject *box = nullptr;
        if (auto *e = dynamic_cast<TkrEntity *>(f)) {
            // An entity that already has a figure on the target is skipped. If five are selected
            // and two are there, three boxes are made.
            if (!e->Instance()->FindDrawObject(target))
                box = new TkrEntity(target, e->Instance());
        } else if (auto *v = dynamic_cast<TkrView *>(f)) {
            if (!v->Instance()->FindDrawObject(target))
                box = new TkrView(target, v->Instance());
        }
        if (!box)
            continue;
        // The cast is valid because a box is made only when f was an entity or a view figure.
        CopyLook(box, static_cast<TkrRectObject *>(f));
        target->Selection().Add(box);
        made << box;
    }
    // Lines are refreshed once, after the loop, since a line needs both of its boxes on the page.
    RefreshRelation(target, nullptr);
    for (TkrView *v : target->Views())
        v->Instance()->RefreshViewRelation(v);
    // The tree was held during the loop; the target's node is now rebuilt in one go, before
    // EndUpdate lets the tree show its changes.
    FTree->AddTreeModel(target, true);
    FTree->EndUpdate();
    FModel->SetActiveModelView(target);
    // When each selected object was already there, nothing was made and the page keeps its scroll
    // position.
    if (TkrModelViewWidget *c = Canvas(target); c && !made.isEmpty())
        c->ScrollInView(made.first());
    FModel->SetModified(true);
    FormActivate();
}

// --- Tree menu and reports ---

TkrObjectNode *TfrmERD::SelectedNode() const
{
    // Null when the tree has no current row, so the callers test it.
    return FTree->NodeOf(FTreeView->currentIndex());
}

void TfrmERD::lstERDTreeChange(TkrObjectNode *node)
{
    // A rebuild of the tree also moves the current row. Without the Updating test such a change
    // would switch pages as if the user had clicked.
    if (!node || FTree->Updating())
        return;
    if (node->Kind == tkModel) {
        FModel->SetActiveModelView(node->Object<TkrModelView>());
        FormActivate();
        return;
    }
    TkrRectObject *box = nullptr;
    TkrModelView *active = ActivePage();
    switch (node->Kind) {
    case tkEntityFigure:
        box = node->Object<TkrEntity>();
        break;
    case tkViewFigure:
        box = node->Object<TkrView>();
        break;
    case tkEntity:
        // An entity's own node is looked up on the active page. Without a figure there the result
        // is null and the method stops, so the page does not change.
        box = dynamic_cast<TkrEntity *>(node->Object<TkrEntityInstance>()->FindDrawObject(active));
        break;
    case tkView:
        box = dynamic_cast<TkrView *>(node->Object<TkrViewInstance>()->FindDrawObject(active));
        break;
    default:
        return;
    }
    if (!box)
        return;
    // A figure's node can belong to another page, and that page is made active first. Selecting
    // and scrolling come after it, when its canvas is the one on screen.
    TkrModelView *page = box->OwnerView();
    if (page != active) {
        FModel->SetActiveModelView(page);
        FormActivate();
    }
    page->SetSelectItem(box);
    if (TkrModelViewWidget *c = Canvas(page))
        c->ScrollInView(box);
}

void TfrmERD::GetPrintMenu()
{
    FReports = ReportMenuCaptions(gOption.ReportFolder);
}

void TfrmERD::mnuReportClick(const QString &report, GTSelectedMenu menu)
{
    // The handler gets the report's name and a selection worked out from the tree's current node
    // and the menu used.
    if (ReportExec)
        ReportExec(this, report, TreeReportSelection(SelectedNode(), menu));
}

QMenu *TfrmERD::BuildTreeMenu()
{
    TkrObjectNode *n = SelectedNode();
    const int image = n ? n->ImageIndex : -1;
    // The images for which both the New and the List item are visible. Visible does not mean
    // usable: HasTreeCommand decides separately whether the item is enabled.
    static const QList<int> kNewImages = {62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 76, 77, 96, 97, 102, 103, 106};
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("popERDTree"));
    // Makes one item whose name is also its command. Hints have the form tip|status: for
    // 一覧表示|オブジェクトの一覧を表示します。 the part before the bar is the tool tip and the rest the status text.
    auto item = [&](const char *name, const QString &caption, const QString &hint, bool visible) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint.section(u'|', 0, 0));
        a->setStatusTip(hint.section(u'|', 1));
        a->setVisible(visible);
        // Editor commands wait for their windows.
        const QString itemName = QString::fromLatin1(name);
        a->setEnabled(HasTreeCommand(TreeCommand, itemName, n));
        connect(a, &QAction::triggered, this, [this, itemName, n] {
            if (TreeCommand)
                TreeCommand(this, itemName, n);
        });
        return a;
    };
    item("mnuTreeNew", QStringLiteral("新規作成(&N)"), QStringLiteral("新規作成|新たにオブジェクトを作成します。"),
         kNewImages.contains(image));
    QAction *refresh = menu->addAction(QStringLiteral("最新の情報に更新(&R)"));
    refresh->setObjectName(QStringLiteral("mnuTreeRefresh"));
    refresh->setToolTip(QStringLiteral("最新の情報に更新"));
    refresh->setStatusTip(QStringLiteral("ツリーの情報をリフレッシュします。"));
    refresh->setVisible(image == 67 || image == 69 || image == 76);
    connect(refresh, &QAction::triggered, this, [this] { mnuTreeRefreshClick(); });
    item("mnuTreeNewDomain", QStringLiteral("ドメイングループの作成"),
         QStringLiteral("ドメインングループの作成|ドメイングループを新たに作成します。"),
         n && n->Kind == tkDomains);
    // Folders have no Data, so Open is hidden for them; Delete below has the same condition and is
    // hidden for the main page as well.
    item("mnuTreeOpen", QStringLiteral("開く(&O)"), QStringLiteral("オブジェクトの編集|選択中のオブジェクトを編集します。"),
         n && n->Data);
    QAction *list = item("mnuTreeList", QStringLiteral("一覧表示(&L)"),
                         QStringLiteral("一覧表示|オブジェクトの一覧を表示します。"), kNewImages.contains(image));
    Q_UNUSED(list);
    QAction *del = menu->addAction(QStringLiteral("削除(&D)"));
    del->setObjectName(QStringLiteral("mnuTreeDelete"));
    del->setToolTip(QStringLiteral("削除"));
    del->setStatusTip(QStringLiteral("選択中のオブジェクトを削除します。"));
    del->setVisible(n && n->Data && !(n->Kind == tkModel && n->Object<TkrModelView>()->IsMainModel()));
    connect(del, &QAction::triggered, this, [this] { mnuTreeDeleteClick(); });
    QAction *copy = menu->addAction(QStringLiteral("コピーの作成(&C)"));
    copy->setObjectName(QStringLiteral("mnuTreeCopy"));
    copy->setVisible(n && n->Kind == tkDomain);
    connect(copy, &QAction::triggered, this, [this] { mnuTreeCopyClick(); });
    menu->addSeparator();
    AddReportMenu(menu, "mnuTreeReport", LeftTree);
    // The shared action is added itself, so its text and enabled state are those it has elsewhere.
    if (QAction *a = Command(QStringLiteral("actModelNewModel")))
        menu->addAction(a);
    // The add-to-page sub-menu, as the canvas menu has it.
    std::unique_ptr<QMenu> canvasMenu(BuildCanvasMenu());
    if (QAction *add = canvasMenu->findChild<QAction *>(QStringLiteral("mnuAddModel"))) {
        QMenu *twin = menu->addMenu(add->text());
        twin->menuAction()->setObjectName(QStringLiteral("mnuTreeAddModel"));
        twin->setEnabled(add->isEnabled());
        for (QAction *sub : add->menu()->actions()) {
            QAction *a = twin->addAction(sub->text());
            a->setEnabled(sub->isEnabled());
            const QString caption = sub->text();
            connect(a, &QAction::triggered, this, [this, caption] { mnuAddModelClick(caption); });
        }
    }
    return menu;
}

namespace {
// A relationship of the model keys on the index.
bool UsedByRelationship(const TkrModelInstance &m, const TkrIndex *index)
{
    // Asked before an index is deleted, since a relationship would keep a pointer to it.
    for (const TkrRelationInstance *r : m.Relations())
        if (r->Index() == index)
            return true;
    return false;
}
} // namespace

// Deletes the object of the selected node in fixed steps: question, refusals, backup, then the
// change by kind. The backup must come before the first change, or it would not hold the object.
void TfrmERD::mnuTreeDeleteClick()
{
    TkrObjectNode *n = SelectedNode();
    if (!n || !n->Data || (n->Kind == tkModel && n->Object<TkrModelView>()->IsMainModel()))
        return;
    // A figure on a sub-page offers a choice: the box ticked deletes the entity or view from the
    // model, unticked only this figure. On the main page there is no choice, and everywhere stays
    // true.
    const bool figure = n->Kind == tkEntityFigure || n->Kind == tkViewFigure;
    const bool onSubPage = figure && !n->Object<TkrDrawObject>()->OwnerView()->IsMainModel();
    bool everywhere = true;
    TkrCheckItems items;
    if (onSubPage)
        items << TkrCheckItem{QStringLiteral("全てのモデルから削除する"), &everywhere};
    // The second button, No, is the default, so Enter pressed by habit deletes nothing.
    if (MsgDlgCheck(QStringLiteral("選択中のオブジェクトを削除しますか？"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                    items) != IDYES)
        return;
    TkrModelInstance &m = *FModel->Instance();
    // Refusals come before the backup and before anything changes.
    auto refuse = [](const QString &text) {
        MsgBox(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    };
    if (n->Kind == tkIndex && UsedByRelationship(m, n->Object<TkrIndex>()))
        return refuse(QStringLiteral("リレーションで使用しているため、削除できません。"));
    // An attribute's node under an index stands for the index column; deleting it there takes it
    // out of that index only. Under its entity the attribute itself goes, so it is refused while
    // an index other than the primary key uses it.
    if (n->Kind == tkAttribute && (!n->Parent || n->Parent->Kind != tkIndex)) {
        const auto *a = n->Object<TkrAttribute>();
        const TkrEntityInstance *e = a->Entity();
        for (const TkrIndex *i : e->Indexes())
            if (i != e->PrimaryKey() && i->Columns().Contains(a))
                return refuse(QStringLiteral("この属性はインデックス列として使用されているので削除できません。"));
    }
    // FormClose removes this file again when the window closes normally.
    FModel->SaveToDelFile(FModel->DelFileName());
    // The node goes with its object: what is needed of it is read first.
    const TkrTreeNodeKind kind = n->Kind;
    FTree->BeginUpdate();
    switch (kind) {
    case tkModel: {
        auto *page = n->Object<TkrModelView>();
        // The node goes first, while the page it points to still exists.
        FTree->DelTreeModelNode(n);
        FModel->DeleteModelView(page);
        break;
    }
    case tkIndex: {
        auto *index = n->Object<TkrIndex>();
        TkrEntityInstance *e = index->Entity();
        if (index == e->PrimaryKey()) {
            // The primary key always exists: it only loses its columns.
            index->Columns().Clear();
            index->SetPhysicalName(QString());
            // Brings the entity up to date with its now empty key; the entity's node is then built
            // again with its new content.
            e->RefreshPrimaryKey();
            FTree->AddTreeEntity(e, true);
        } else {
            FTree->DelTreeIndex(nullptr, index);
            delete index;
        }
        break;
    }
    case tkAttribute: {
        auto *a = n->Object<TkrAttribute>();
        TkrEntityInstance *e = a->Entity();
        // The parent tells the two cases apart: here the attribute leaves one index, in the other
        // branch it is freed.
        if (n->Parent && n->Parent->Kind == tkIndex) {
            auto *index = n->Parent->Object<TkrIndex>();
            index->Columns().Remove(a);
            e->RefreshPrimaryKey();
            // An index that lost its last column is deleted, unless it is the primary key or a
            // relationship uses it. From an index on A and B, removing B keeps it; removing A
            // afterwards deletes it.
            if (index->Columns().Count() == 0 && index != e->PrimaryKey() && !UsedByRelationship(m, index))
                delete index;
        } else {
            delete a;
            // The boxes of this entity have one row less, so their size is worked out again. The
            // entity's pointer was read earlier because the attribute is already gone.
            for (TkrDrawObjectIntf *f : e->DrawObjects())
                f->CalcSize();
        }
        FTree->AddTreeEntity(e, true);
        break;
    }
    case tkSourcePrc:
    case tkSourceFnc: {
        auto *src = n->Object<TkrSource>();
        // Both branches are asked to drop the source, so the two node kinds can share this case.
        FTree->DelTreeSourcePrc(src);
        FTree->DelTreeSourceFnc(src);
        delete src;
        break;
    }
    case tkDomain: {
        auto *d = n->Object<TkrDomain>();
        FTree->DelTreeDomain(d);
        delete d;
        break;
    }
    case tkDomainGroup:
        delete n->Object<TkrDomainGroup>();
        // Rebuilt after the group has been freed, so the domain branch is made from what is left
        // in the model.
        FTree->SetTreeDomains();
        break;
    case tkRule: {
        auto *r = n->Object<TkrRule>();
        FTree->DelTreeRule(r);
        delete r;
        break;
    }
    case tkCodeDefine: {
        auto *c = n->Object<TkrCodeDefine>();
        FTree->DelTreeCodeDefine(c);
        delete c;
        break;
    }
    case tkDefault: {
        auto *d = n->Object<TkrDefault>();
        FTree->DelTreeDefault(d);
        delete d;
        break;
    }
    case tkDBMapping: {
        auto *d = n->Object<TkrDBMapping>();
        FTree->DelTreeDBMapping(d);
        delete d;
        break;
    }
    case tkEntityFigure:
        // Deleting the instance takes the entity out of the model together with its figures;
        // deleting the figure leaves the entity and its other figures. Views below follow the same
        // rule.
        if (everywhere)
            delete n->Object<TkrEntity>()->Instance(); // frees its figures on every page
        else
            delete n->Object<TkrEntity>();
        break;
    case tkViewFigure:
        if (everywhere)
            delete n->Object<TkrView>()->Instance();
        else
            delete n->Object<TkrView>();
        break;
    case tkEntity:
        delete n->Object<TkrEntityInstance>();
        break;
    case tkView:
        delete n->Object<TkrViewInstance>();
        break;
    default:
        break;
    }
    // Foreign-key columns of other entities may have gone with the object:
    // their detail nodes are built again.
    if (gOption.ShowAttr && kind != tkModel)
        FTree->SetTreeAll();
    FTree->EndUpdate();
    FModel->SetModified(true);
    if (TkrModelViewWidget *c = ActiveCanvas()) {
        // The canvas is redrawn and gets the focus back, so the next keys go to the diagram and
        // not to the tree.
        c->viewport()->update();
        c->setFocus();
    }
}

void TfrmERD::mnuTreeRefreshClick()
{
    // Entities and views are rebuilt within one update, so the tree handles both as one change.
    FTree->BeginUpdate();
    FTree->SetTreeEntities();
    FTree->SetTreeViews();
    FTree->EndUpdate();
}

void TfrmERD::mnuTreeCopyClick()
{
    TkrObjectNode *n = SelectedNode();
    // The menu shows this item for domains only, but the node is tested again because it is read
    // at the click.
    if (!n || n->Kind != tkDomain)
        return;
    TkrDomain *d = CopyDomain(*FModel->Instance(), n->Object<TkrDomain>());
    FTree->AddTreeDomain(d, true);
    // The folder's flag is set so that the new domain can be seen; ApplyExpanded turns such flags
    // into open folders.
    if (TkrObjectNode *f = FTree->Folder(tkDomains))
        f->Expanded = true;
    FModel->SetModified(true);
}

void TfrmERD::ModelChildDblClick(TkrModelView *page, TkrDrawObject *figure)
{
    // Double clicks are ignored while the model is in the middle of an update, when an editor
    // could meet half-changed data.
    if (!page || !figure || (FModel->Instance() && FModel->Instance()->Updating()))
        return;
    // False from the handler means that no editor opened, and the current tool then stays.
    if (!FigureEditor || !FigureEditor(this, page, figure))
        return;
    // The editor may have closed the page's window meanwhile.
    if (TkrModelViewWidget *c = Canvas(page))
        c->SetMode(mmArrow);
}

// --- Tab menu ---

QMenu *TfrmERD::BuildTabMenu(const QPoint &pos)
{
    // A right click on a tab makes it active first, because the menu's commands work on the active
    // page. A click beside the tabs leaves the page as it is.
    const int tab = FPages->tabBar()->tabAt(pos);
    if (tab >= 0)
        FPages->setCurrentIndex(tab);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("popERDTab"));
    auto item = [&](const char *name, const QString &caption, const QString &hint) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (!hint.isEmpty()) {
            a->setToolTip(hint.section(u'|', 0, 0));
            a->setStatusTip(hint.section(u'|', 1));
        }
        return a;
    };
    // The sub-model editor and list come with their windows.
    auto dispatch = [this](QAction *a) {
        const QString name = a->objectName();
        // Keeps an item disabled that was already disabled, and can only take more away. The
        // main-page and saved-model rules therefore have to be applied before dispatch runs.
        a->setEnabled(a->isEnabled() && HasTreeCommand(TreeCommand, name, FTree->FindTreeModel(ActivePage())));
        connect(a, &QAction::triggered, this, [this, name] {
            if (TreeCommand)
                TreeCommand(this, name, FTree->FindTreeModel(ActivePage()));
        });
    };
    QAction *open = item("mnuSubModelOpen", QStringLiteral("オブジェクトの追加・削除(&E)"), QString());
    QAction *get = item("mnuSubModelGet", QStringLiteral("サブモデルの抽出(&S)"), QString());
    menu->addSeparator();
    QAction *add = item("mnuSubModelAdd", QStringLiteral("サブモデルの追加(&A)"),
                        QStringLiteral("サブモデルの追加|サブモデルを新たに作成します。"));
    QAction *del = item("mnuSubModelDelete", QStringLiteral("サブモデルの削除(&D)"),
                        QStringLiteral("サブモデルの削除|選択中のサブモデルを削除します。"));
    QAction *rename = item("mnuSubModelRename", QStringLiteral("名前の変更(&R)"),
                           QStringLiteral("名前の変更|選択中のサブモデルの名前を変更します。"));
    menu->addSeparator();
    if (QAction *a = Command(QStringLiteral("actModelSubModel")))
        menu->addAction(a);
    // On the first tab everything but adding is off; extraction needs a saved model.
    const bool onMain = tab == 0;
    for (QAction *a : {open, get, del, rename})
        a->setEnabled(!onMain);
    if (!onMain && FModel->Modified())
        get->setEnabled(false);
    // Delete is not in this list because it has no row in the command table; it is joined to the
    // window's own method below.
    for (QAction *a : {open, get, add, rename})
        dispatch(a);
    connect(del, &QAction::triggered, this, [this] { mnuSubModelDeleteExecute(); });
    return menu;
}

void TfrmERD::mnuSubModelDeleteExecute()
{
    TkrModelView *page = ActivePage();
    if (!page)
        return;
    // Checked here too, although the tab menu disables the item on the first tab, so the method
    // keeps the rule for other callers.
    if (page->IsMainModel()) {
        MsgBox(QStringLiteral("メインモデルは削除出来ません。"), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (MsgBoxFmt(QStringLiteral("この%sを削除しますか？"),
                  QVariantList{QString(QStringLiteral("サブモデル [ ") + page->Caption() + QStringLiteral(" ] "))},
                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // The page's node goes first; the figures leave without touching the
    // tree node by node.
    FTree->BeginUpdate();
    if (TkrObjectNode *n = FTree->FindTreeModel(page))
        FTree->DelTreeModelNode(n);
    // Frees the page after its node has left the tree. The tree stays held until EndUpdate, and
    // FormActivate at the end sets the caption for the page that is active then.
    FModel->DeleteModelView(page);
    FTree->EndUpdate();
    FModel->SetModified(true);
    Q_EMIT ArrowRequested();
    FormActivate();
}

// --- Close ---

bool TfrmERD::FormCloseQuery()
{
    // True lets the window close. An unchanged model needs no question.
    if (!FModel->Modified())
        return true;
    const QString name =
        FModel->FileName().isEmpty() ? UntitledName() : QFileInfo(FModel->FileName()).fileName();
    raise();
    const int answer = MsgBoxFmt(QStringLiteral("%s は変更されています。保存しますか？"), {name},
                                 MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES) {
        Q_EMIT SaveRequested(this);
        // The model is asked instead of assuming success: a cancelled or failed save leaves it
        // modified and the window stays open. The receiver must have finished saving when the emit
        // returns.
        return !FModel->Modified();
    }
    return true;
}

// Ends the work on the file after the user has agreed to close. The deletion backup is no longer
// needed, and the application title goes back to the program's own.
void TfrmERD::FormClose()
{
    const QString backup = FModel->DelFileName();
    if (QFile::exists(backup))
        QFile::remove(backup);
    FModel->ReleaseFile();
    krSetApplicationTitle(QStringLiteral("Krerano"));
}

void TfrmERD::closeEvent(QCloseEvent *event)
{
    // An ignored event keeps the window open, so FormClose must not have run by then.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

// --- Layout ---

void TfrmERD::GetPosition()
{
    // Without a registry or a stored key the defaults from the constructor stay.
    if (!gRegistry || !gRegistry->OpenKey(kERDKey, false))
        return;
    const int width = std::max(2, gRegistry->GetInteger(QStringLiteral("TreeWidth"), 184));
    bool down[7];
    // A missing value counts as down for the five branch buttons and as up for the two page
    // buttons.
    for (int i = 0; i < 7; ++i)
        down[i] = gRegistry->GetBool(QString::fromLatin1(kBranchValues[i]), i < 5);
    gRegistry->CloseKey();
    // Stored values could have both page buttons down, which the window does not allow; showing
    // all pages wins.
    if (down[5] && down[6])
        down[6] = false;
    FTreeWidth = width;
    // In a window 990 wide a stored width of 184 leaves 806 for the pages. They get at least 1
    // even when the stored width exceeds the window.
    FSplit->setSizes({width, std::max(1, this->width() - width)});
    for (int i = 0; i < 7; ++i)
        FBranchButtons[i]->setChecked(down[i]);
    // The flags are set by hand because setChecked does not fire clicked. No branch is rebuilt
    // here; the flags take effect when the tree is next built.
    TkrTreeBranches &b = FTree->Branches();
    b.Dictionary = down[0];
    b.Entity = down[1];
    b.View = down[2];
    b.Prc = down[3];
    b.Fnc = down[4];
    b.AllModel = down[5];
    b.ActiveModel = down[6];
}

void TfrmERD::showEvent(QShowEvent *event)
{
    // SetPosition stores the tree width only for a window that has been on screen.
    FShown = true;
    QWidget::showEvent(event);
}

// The splitter shares a change of width out in proportion: a window made
// at one size and shown at another (the first one after a start, inside a
// smaller frame) would narrow the tree. The tree keeps its width; the pages
// take the change.
void TfrmERD::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int total = FSplit->width() - FSplit->handleWidth();
    if (FTreeWidth > 0 && total > 0) {
        // With 595 pixels to share and a tree width of 184, the pages get 411. With 150, the tree
        // is cut to 149 and the pages keep 1. FTreeWidth itself does not change, so a wider window
        // gives the tree its full width back.
        const int tree = std::min(FTreeWidth, std::max(0, total - 1));
        FSplit->setSizes({tree, total - tree});
    }
}

void TfrmERD::SetPosition()
{
    // The second argument differs from the reading side, so that the key is made when it does not
    // exist yet.
    if (!gRegistry || !gRegistry->OpenKey(kERDKey, true))
        return;
    // A window never shown (a file that failed to load) has no width of its
    // own, and a tree dragged shut would open every later window without
    // one: those leave the stored width as it was. What is stored is the
    // width the user left, not what a narrow window squeezed the tree to.
    // The pages at their least width mean the window squeezed the tree.
    const bool squeezed = FPages->width() <= FPages->minimumSizeHint().width();
    // If the user left 300 and a narrow window squeezed the tree to 120, then 300 is stored.
    // Without squeezing, the panel's real width is taken.
    const int width = squeezed ? FTreeWidth : FTreePanel->width();
    if (FShown && FTreePanel->width() > 0 && width > 0)
        gRegistry->WriteInteger(QStringLiteral("TreeWidth"), width);
    // The button states are written even for a window that was never shown, since they do not
    // depend on its size.
    for (int i = 0; i < 7; ++i)
        gRegistry->WriteBool(QString::fromLatin1(kBranchValues[i]), FBranchButtons[i]->isChecked());
    gRegistry->CloseKey();
}
