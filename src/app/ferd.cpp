#include "app/ferd.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/findhistory.h"
#include "common/kroption.h"
#include "common/krreg.h"
#include "diagram/entitybox.h"
#include "diagram/modelviewwidget.h"
#include "diagram/pagedrop.h"
#include "model/attribute.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/view.h"
#include "model/modelinstance.h"
#include "platform/msgbox.h"

namespace {

const QString kERDKey = QStringLiteral("\\Software\\Zentavo\\KRER20\\GUI\\ERD");
// The values of the branch buttons, in button order.
const char *const kBranchValues[7] = {"ShowDictionary", "ShowEntity",   "ShowView",       "ShowPrc",
                                      "ShowFnc",        "ShowAllModel", "ShowActiveModel"};

// The search box upper-cases what is typed.
class TUpperValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

TfrmERD::TfrmERD(QWidget *parent) : QWidget(parent), FModel(std::make_unique<TkrModel>())
{
    setObjectName(QStringLiteral("frmERD"));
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
    FFind = new QComboBox(findPanel);
    FFind->setObjectName(QStringLiteral("cmbFind"));
    FFind->setEditable(true);
    FFind->setMaxVisibleItems(kFindHistoryMax);
    FFind->setInsertPolicy(QComboBox::NoInsert);
    FFind->setCompleter(nullptr);
    FFind->lineEdit()->setValidator(new TUpperValidator(FFind));
    FFind->setStyleSheet(QStringLiteral("QComboBox { background: #FFFFB0; }"));
    findLayout->addWidget(findButton);
    findLayout->addWidget(FFind, 1);
    treeLayout->addWidget(findPanel);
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
        std::unique_ptr<QMimeData> canvas(TkrModelViewWidget::ObjectDragData(FModel.get(), object));
        if (canvas)
            for (const QString &format : canvas->formats())
                data->setData(format, canvas->data(format));
        if (n->Kind == tkEntity || n->Kind == tkView)
            if (TkrModelView *page = ActivePage())
                page->HighlightSelectItem();
    });
    treeLayout->addWidget(FTreeView, 1);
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
    FBranchButtons[0] = BranchButton("btnDictionary", QStringLiteral("ディクショナリの表示"), tkDictionary, true);
    FBranchButtons[1] = BranchButton("btnEntity", QStringLiteral("全てのエンティティを表示"), tkEntities, true);
    FBranchButtons[2] = BranchButton("btnView", QStringLiteral("全てのビューを表示"), tkViews, true);
    FBranchButtons[3] = BranchButton("btnPrc", QStringLiteral("全てのプロシージャの表示"), tkSourcePrcs, true);
    FBranchButtons[4] = BranchButton("btnFnc", QStringLiteral("全てのファンクションの表示"), tkSourceFncs, true);
    FBranchButtons[5] = BranchButton("btnAllModel", QStringLiteral("全てのデータモデルを表示"), tkModels, false);
    FBranchButtons[6] = BranchButton("btnActiveModel", QStringLiteral("現在編集中のデータモデルのみ表示"), tkModel, false);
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
    connect(FPages, &QTabWidget::currentChanged, this, [this] {
        if (!FClosed)
            FormActivate();
    });
    FSplit->addWidget(FTreePanel);
    FSplit->addWidget(FPages);
    FSplit->setStretchFactor(1, 1);
    FSplit->setSizes({184, 806});
    setStyleSheet(QStringLiteral("#pnlTree, #pnlFind, #spl1 { background: #D0EAD0; }"));

    FModel->SetWindow(this);
    FModel->OnChildCreate = [this](TkrModelView *p, TkrDrawObject *f) { FTree->ModelChildCreate(p, f); };
    FModel->OnChildDestroy = [this](TkrModelView *p, TkrDrawObject *f) { FTree->ModelChildDestroy(p, f); };
    FModel->OnChangedModelType = [this](TkrModelView *) { FTree->ModelChangedModelType(); };
    FModel->OnChangedMode = [this](TkrModelView *p) {
        if (p == ActivePage())
            if (TkrModelViewWidget *c = Canvas(p))
                Q_EMIT ModeChanged(c->Mode());
    };
    FModel->OnChangedZoom = [this](TkrModelView *p) {
        if (p == ActivePage())
            Q_EMIT ZoomChanged(p->Zoom());
    };
    FTree->SetDocument(FModel.get());
    GetPosition();
}

TfrmERD::~TfrmERD()
{
    SetPosition();
    FClosed = true;
    // Canvases and tree let go of the pages before the document frees them.
    FTree->SetDocument(nullptr);
    FModel->SetWindow(nullptr);
    FModel->OnChildCreate = nullptr;
    FModel->OnChildDestroy = nullptr;
    while (FPages->count() > 0) {
        QWidget *w = FPages->widget(0);
        FPages->removeTab(0);
        delete w;
    }
    FModel.reset();
}

QToolButton *TfrmERD::BranchButton(const char *name, const QString &hint, TkrTreeNodeKind branch, bool down)
{
    auto *b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setCheckable(true);
    b->setChecked(down);
    b->setText(hint.left(1));
    connect(b, &QToolButton::clicked, this, [this, branch](bool checked) { btnShowTreeClick(branch, checked); });
    return b;
}

TkrModelViewWidget *TfrmERD::Canvas(const TkrModelView *page) const
{
    for (int i = 0; i < FPages->count(); ++i)
        if (auto *c = qobject_cast<TkrModelViewWidget *>(FPages->widget(i)); c && c->Page() == page)
            return c;
    return nullptr;
}

TkrModelViewWidget *TfrmERD::ActiveCanvas() const
{
    return qobject_cast<TkrModelViewWidget *>(FPages->currentWidget());
}

// --- Pages ---

void TfrmERD::PageAdded(TkrModelView *page)
{
    auto *canvas = new TkrModelViewWidget(page, FPages);
    canvas->setObjectName(QStringLiteral("ModelView%1").arg(FPages->count()));
    connect(canvas, &TkrModelViewWidget::RestoreRequested, this, &TfrmERD::RestoreRequested);
    canvas->installEventFilter(this);
    canvas->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(canvas, &QWidget::customContextMenuRequested, this, [this, canvas](const QPoint &pos) {
        QMenu *menu = BuildCanvasMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(canvas->viewport()->mapToGlobal(pos));
    });
    const QSignalBlocker block(FPages);
    FPages->addTab(canvas, page->Caption());
    FPages->tabBar()->setVisible(FModel->TabVisible() || FPages->count() > 1);
}

void TfrmERD::PageRemoving(TkrModelView *page)
{
    if (TkrModelViewWidget *c = Canvas(page)) {
        FPages->removeTab(FPages->indexOf(c));
        delete c;
    }
}

TkrModelView *TfrmERD::ActivePage() const
{
    TkrModelViewWidget *c = ActiveCanvas();
    return c ? c->Page() : nullptr;
}

void TfrmERD::SetActivePage(TkrModelView *page)
{
    if (TkrModelViewWidget *c = Canvas(page)) {
        const QSignalBlocker block(FPages);
        FPages->setCurrentWidget(c);
    }
}

int TfrmERD::PageIndex(const TkrModelView *page) const
{
    TkrModelViewWidget *c = Canvas(page);
    return c ? FPages->indexOf(c) : -1;
}

void TfrmERD::SetTabVisible(bool value)
{
    FPages->tabBar()->setVisible(value || FPages->count() > 1);
}

// The window sees Ctrl+PgUp/PgDn before its controls: they walk the pages,
// and the tab change runs the activation, so caption, zoom, model type and
// tool follow the page now shown.
bool TfrmERD::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if ((k->modifiers() & Qt::ControlModifier) && (k->key() == Qt::Key_PageUp || k->key() == Qt::Key_PageDown)) {
            const int step = k->key() == Qt::Key_PageUp ? -1 : 1;
            FPages->setCurrentIndex(std::clamp(FPages->currentIndex() + step, 0, std::max(0, FPages->count() - 1)));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- Caption and activation ---

QString TfrmERD::CaptionText() const
{
    const TkrModelView *page = ActivePage();
    const QString c = page ? page->Caption() : QString();
    if (FModel->FileName().isEmpty())
        return QStringLiteral("(無題) - ") + c;
    const QString name = QFileInfo(FModel->FileName()).fileName();
    return (FModel->ReadOnly() ? QStringLiteral("(読取専用)") : QString()) + name + QStringLiteral(" - ") + c;
}

void TfrmERD::SetCaption()
{
    setWindowTitle(CaptionText());
    if (QWidget *sub = parentWidget())
        sub->setWindowTitle(CaptionText());
    krSetApplicationTitle(FModel->FileName().isEmpty() ? QStringLiteral("Krerano")
                                                       : QFileInfo(FModel->FileName()).fileName());
}

void TfrmERD::FormActivate()
{
    // Pages read from a file get their captions after their tabs were made.
    for (int i = 0; i < FPages->count(); ++i)
        if (auto *c = qobject_cast<TkrModelViewWidget *>(FPages->widget(i)))
            FPages->setTabText(i, c->Page()->Caption());
    if (FBranchButtons[6]->isChecked())
        FTree->SetTreeModels();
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

void TfrmERD::btnFindClick()
{
    const QString text = FFind->currentText();
    if (!text.isEmpty()) {
        QStringList history;
        for (int i = 0; i < FFind->count(); ++i)
            history << FFind->itemText(i);
        AddFindHistory(history, text);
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
    auto colour = [](TkrFont f, const TkrFont &c) {
        f.Color = c.Color;
        return f;
    };
    to->SetFont(colour(to->Font(), from->Font()));
    to->SetAttrFont(colour(to->AttrFont(), from->AttrFont()));
    to->SetFKFont(colour(to->FKFont(), from->FKFont()));
}
} // namespace

QMenu *TfrmERD::BuildCanvasMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("popERD"));
    for (QAction *a : FCanvasActions) {
        if (a)
            menu->addAction(a);
        else
            menu->addSeparator();
    }
    if (!FCanvasActions.isEmpty())
        menu->addSeparator();
    QMenu *add = menu->addMenu(QStringLiteral("既存のサブモデルへの追加"));
    add->menuAction()->setObjectName(QStringLiteral("mnuAddModel"));
    add->menuAction()->setToolTip(QStringLiteral("既存のサブモデルへの追加"));
    add->menuAction()->setStatusTip(QStringLiteral("選択中のオブジェクトを既存のサブモデルへ追加します。"));
    const bool enabled = CanAddToModel();
    add->setEnabled(enabled);
    const TkrModelView *active = ActivePage();
    for (qsizetype i = 0; i < FModel->ModelViewCount(); ++i) {
        const TkrModelView *page = FModel->ModelView(i);
        QAction *item = add->addAction(page->Caption());
        item->setEnabled(enabled && page != active);
        const QString caption = page->Caption();
        connect(item, &QAction::triggered, this, [this, caption] { mnuAddModelClick(caption); });
    }
    return menu;
}

void TfrmERD::mnuAddModelClick(const QString &caption)
{
    TkrModelView *source = ActivePage();
    TkrModelView *target = nullptr;
    for (qsizetype i = 0; i < FModel->ModelViewCount() && !target; ++i)
        if (FModel->ModelView(i)->Caption() == caption)
            target = FModel->ModelView(i);
    if (!source || !target || target == source)
        return;
    target->Selection().Clear();
    QList<TkrDrawObject *> picked;
    const TkrSelectItems &sel = source->Selection();
    for (qsizetype i = 0; i < sel.Count(); ++i)
        picked << sel.GetItem(i);
    FTree->BeginUpdate();
    QList<TkrRectObject *> made;
    for (TkrDrawObject *f : picked) {
        TkrRectObject *box = nullptr;
        if (auto *e = dynamic_cast<TkrEntity *>(f)) {
            if (!e->Instance()->FindDrawObject(target))
                box = new TkrEntity(target, e->Instance());
        } else if (auto *v = dynamic_cast<TkrView *>(f)) {
            if (!v->Instance()->FindDrawObject(target))
                box = new TkrView(target, v->Instance());
        }
        if (!box)
            continue;
        CopyLook(box, static_cast<TkrRectObject *>(f));
        target->Selection().Add(box);
        made << box;
    }
    RefreshRelation(target, nullptr);
    for (TkrView *v : target->Views())
        v->Instance()->RefreshViewRelation(v);
    FTree->AddTreeModel(target, true);
    FTree->EndUpdate();
    FModel->SetActiveModelView(target);
    if (TkrModelViewWidget *c = Canvas(target); c && !made.isEmpty())
        c->ScrollInView(made.first());
    FModel->SetModified(true);
    FormActivate();
}

// --- Close ---

bool TfrmERD::FormCloseQuery()
{
    if (!FModel->Modified())
        return true;
    const QString name =
        FModel->FileName().isEmpty() ? QStringLiteral("(無題)") : QFileInfo(FModel->FileName()).fileName();
    raise();
    const int answer = MsgBoxFmt(QStringLiteral("%s は変更されています。保存しますか？"), {name},
                                 MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES) {
        Q_EMIT SaveRequested(this);
        return !FModel->Modified();
    }
    return true;
}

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
    if (!gRegistry || !gRegistry->OpenKey(kERDKey, false))
        return;
    const int width = std::max(2, gRegistry->GetInteger(QStringLiteral("TreeWidth"), 184));
    bool down[7];
    for (int i = 0; i < 7; ++i)
        down[i] = gRegistry->GetBool(QString::fromLatin1(kBranchValues[i]), i < 5);
    gRegistry->CloseKey();
    if (down[5] && down[6])
        down[6] = false;
    FSplit->setSizes({width, std::max(1, this->width() - width)});
    for (int i = 0; i < 7; ++i)
        FBranchButtons[i]->setChecked(down[i]);
    TkrTreeBranches &b = FTree->Branches();
    b.Dictionary = down[0];
    b.Entity = down[1];
    b.View = down[2];
    b.Prc = down[3];
    b.Fnc = down[4];
    b.AllModel = down[5];
    b.ActiveModel = down[6];
}

void TfrmERD::SetPosition()
{
    if (!gRegistry || !gRegistry->OpenKey(kERDKey, true))
        return;
    gRegistry->WriteInteger(QStringLiteral("TreeWidth"), FTreePanel->width());
    for (int i = 0; i < 7; ++i)
        gRegistry->WriteBool(QString::fromLatin1(kBranchValues[i]), FBranchButtons[i]->isChecked());
    gRegistry->CloseKey();
}
