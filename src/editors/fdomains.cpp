/*
 * Shows the model's domains in a list beside a tree of their groups and lets the user edit both.
 * Selecting a tree node puts its text into the row source's GroupText, and a refill then lists the
 * domains that pass that filter. Commands that alter the model do so inside a TkrModelBatch, mark
 * the model modified, and then refill the list or rebuild the tree where they need to. FBuilding
 * silences the tree's own signals while code fills it. ShowWindow has to build the tree before it
 * runs the dialog, because the constructor leaves it empty.
 */
#include "editors/fdomains.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLayout>
#include <QSplitter>
#include <QTreeWidget>

#include "controls/modelhost.h"
#include "controls/krimagelist.h"
#include "diagram/model.h"
#include "editorrules/domainedit.h"
#include "editorrules/domainfiles.h"
#include "editors/fdomain.h"
#include "model/domain.h"
#include "model/modelinstance.h"
#include "platform/abort.h"
#include "platformgui/krapplication.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

std::function<QString(QWidget *)> TfrmDomainList::ImportDialog = [](QWidget *parent) {
    QFileDialog d(parent, u"ドメイン情報のインポート"_s, QString(),
                  u"XMLファイル(*.xml);;KR/ERモデル(*.zev);;すべてのファイル(*.*)"_s);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setDefaultSuffix(u"XML"_s);
    d.selectFile(u"domains.xml"_s);
    return d.exec() == QDialog::Accepted ? d.selectedFiles().value(0) : QString();
};
std::function<QString(QWidget *)> TfrmDomainList::ExportDialog = [](QWidget *parent) {
    QFileDialog d(parent, u"ドメイン情報のエクスポート"_s, QString(), u"XMLファイル(*.xml);;すべてのファイル(*.*)"_s);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(u"XML"_s);
    d.selectFile(u"domains"_s);
    return d.exec() == QDialog::Accepted ? d.selectedFiles().value(0) : QString();
};

// The rows: the domains of the chosen group, their use counts counted once per refill.
class TkrDomainListRows : public TkrListRows
{
public:
    using TkrListRows::TkrListRows;
    // Not owned. BeforeRefill and ForEachObject dereference it without a check, so NewRows sets it
    // before the rows reach the frame.
    TkrModelInstance *Model = nullptr;
    QString GroupText;

    QList<TkrListColumn> MakeColumns() const override
    {
        return {{u"ドメイン名"_s, 120}, {u"カラム名"_s, 120},  {u"グループ"_s, 80},
                {u"データ型"_s, 100},   {u"デフォルト"_s, 100}, {u"制約"_s, 100},
                {u"定義情報"_s, 120, false, true}, {u"使用数"_s, 60, true, true},
                {u"コード定義"_s, 100, false, true}};
    }
    // The hash is keyed by object pointer, so it describes the model as of this refill. CellsOf
    // shows 0 for a domain that has no entry.
    void BeforeRefill() override { FUses = DomainUseCounts(*Model); }
    // GroupText is the plain text of the selected node. With the root selected it is the root's
    // caption, not an empty string.
    void ForEachObject(const std::function<void(void *)> &add) const override
    {
        for (TkrDomain *d : Model->Domains())
            if (DomainShownInGroup(d, GroupText))
                add(d);
    }
    QStringList CellsOf(const void *object) const override
    {
        // Cells and names get back the untyped pointer that ForEachObject added. The cast is right
        // only because a TkrDomain pointer went in, so a row of another type would break it.
        const auto *d = static_cast<const TkrDomain *>(object);
        return DomainRowTexts(d, FUses.value(d));
    }
    QStringList FindNames(const void *object) const override
    {
        const auto *d = static_cast<const TkrDomain *>(object);
        return {d->Name(), d->ColumnName()};
    }
    int ImageOf(const void *) const override { return 64; }

private:
    QHash<const TkrModelObject *, int> FUses;
};

namespace {

TkrListFrameSetup DomainListSetup()
{
    TkrListFrameSetup s;
    s.ObjectName = "frmDomainList";
    s.Caption = u"ドメインリスト"_s;
    s.Key = u"DOMAINLIST"_s;
    s.HelpContext = 11700;
    s.Icon = 65;
    s.ClientSize = {592, 366};
    s.ReportHeader = u"DOMAIN"_s;
    s.HasAdd = true;
    s.OpenImage = 64;
    s.OpenHint = u"開く|ドメイン修正画面を開きます。"_s;
    s.AddHint = u"追加|ドメインを追加します。"_s;
    s.DeleteHint = u"削除|選択中のドメインを削除します。"_s;
    s.ExitHint = u"終了|編集を中断し画面を閉じます。"_s;
    return s;
}

// Runs while the base class is being initialised, before the constructor body, so the model must
// already be in the rows when they are handed over.
TkrDomainListRows *NewRows(TkrModelHost *owner)
{
    auto *rows = new TkrDomainListRows;
    rows->Model = owner->Model()->Instance();
    return rows;
}

} // namespace

TfrmDomainList::TfrmDomainList(TkrModelHost *AOwner)
    : TfrmListFrame(AOwner, NewRows(AOwner), DomainListSetup())
{
    // The group tree beside the list, with a splitter.
    lstGroup = new QTreeWidget;
    lstGroup->setObjectName(u"lstGroup"_s);
    lstGroup->setHeaderHidden(true);
    lstGroup->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    lstGroup->setAcceptDrops(true);
    // Qt delivers the drag and drop events of an item view to its viewport, so a filter on the
    // tree itself would not see them.
    lstGroup->viewport()->installEventFilter(this);
    lstGroup->setStyleSheet(u"QTreeWidget::item:selected { color: white; background: palette(highlight); }"_s);
    auto *split = new QSplitter(Qt::Horizontal);
    split->setObjectName(u"splGroup"_s);
    // replaceWidget hands back the layout item of the widget it took out, and the caller has to
    // delete it. The list itself survives and moves into the splitter below.
    if (QLayout *l = List()->parentWidget()->layout())
        delete l->replaceWidget(List(), split);
    split->addWidget(lstGroup);
    split->addWidget(List());
    split->setSizes({113, 479});
    List()->setDragEnabled(true);
    List()->setDragDropMode(QAbstractItemView::DragOnly);

    connect(lstGroup, &QTreeWidget::currentItemChanged, this, [this] {
        if (FBuilding)
            return;
        DomainRows()->GroupText = SelectedGroupText();
        Refill();
    });
    connect(lstGroup, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        if (FBuilding)
            return;
        // The root carries no group pointer, so the value is null and the handler leaves. The name
        // comparison lets through real renames only, since itemChanged also reports changes other
        // than text.
        auto *g = item->data(0, Qt::UserRole).value<TkrDomainGroup *>();
        if (!g || item->text(0).isEmpty() || item->text(0) == g->Name())
            return;
        {
            // The inner scope ends the batch before the model is marked and the tree rebuilt.
            const TkrModelBatch batch(Model());
            g->SetName(item->text(0));
        }
        Owner()->Model()->SetModified(true);
        BuildGroupTree();
    });

    AddPopupSeparator();
    AddCommand("actCopy", u"コピーの作成(&C)"_s, u"コピーの作成|選択中のドメインのコピーを作成します。"_s, -1,
               [this] { return HasSelection(); }, [this] { CopyExecute(); });
    AddPopupSeparator();
    AddCommand("actImport", u"読込(&I)"_s, u"インポート|XMLファイルからドメイン情報をインポートします。"_s, 29,
               nullptr, [this] { ImportExecute(); }, true, true);
    AddCommand("actExport", u"書出(&E)"_s, u"エクスポート|ドメイン情報をXMLファイルにエクスポートします。"_s, 30,
               [this] { return Rows()->Count() > 0; }, [this] { ExportExecute(); }, true, true);
}

void TfrmDomainList::ShowWindow(TkrModelHost *AOwner)
{
    TfrmDomainList f(AOwner);
    f.BuildGroupTree();
    f.Execute([&f] {
        if (QTreeWidgetItem *top = f.lstGroup->topLevelItem(0))
            f.lstGroup->setCurrentItem(top);
    });
}

TkrDomainListRows *TfrmDomainList::DomainRows() const
{
    return static_cast<TkrDomainListRows *>(Rows());
}

QString TfrmDomainList::SelectedGroupText() const
{
    const QTreeWidgetItem *i = lstGroup->currentItem();
    return i ? i->text(0) : QString();
}

void TfrmDomainList::BuildGroupTree()
{
    FBuilding = true;
    // Read before clear() drops the items. After a rename in place the node already shows the new
    // text, so the renamed group is found again and stays selected. If two groups share the name
    // the first is taken; if none has it, the root is.
    const QString current = SelectedGroupText();
    lstGroup->clear();
    auto *top = new QTreeWidgetItem(lstGroup, {u"ドメイン"_s});
    top->setIcon(0, MainImage(65));
    QTreeWidgetItem *again = nullptr;
    for (TkrDomainGroup *g : Model()->DomainGroups()) {
        auto *item = new QTreeWidgetItem(top, {g->Name()});
        item->setIcon(0, MainImage(65));
        item->setData(0, Qt::UserRole, QVariant::fromValue(g));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        if (!again && g->Name() == current)
            again = item;
    }
    top->setExpanded(true);
    lstGroup->setCurrentItem(again ? again : top);
    FBuilding = false;
    // The selection handler was muted during the build, so the filter and the list are brought up
    // to date here, once.
    DomainRows()->GroupText = SelectedGroupText();
    Refill();
}

void TfrmDomainList::OpenObject(void *object)
{
    TfrmDomain::ShowWindow(Owner(), static_cast<TkrDomain *>(object), QString());
}

void TfrmDomainList::AddObject()
{
    TfrmDomain::ShowWindow(Owner(), nullptr, SelectedGroupText());
}

QString TfrmDomainList::DeleteKind() const
{
    return u"ドメイン"_s;
}

void TfrmDomainList::FreeObjects(const QList<void *> &objects)
{
    const TkrModelBatch batch(Model());
    // The cast back to TkrDomain is what makes the right destructor run; deleting through a void
    // pointer is undefined.
    for (void *o : objects)
        delete static_cast<TkrDomain *>(o);
    Owner()->Model()->SetModified(true);
}

void TfrmDomainList::MoveToGroup(TkrDomainGroup *group)
{
    QList<void *> objects = SelectedObjects();
    {
        const TkrModelBatch batch(Model());
        // With rows A, B and C selected, the links are set in the order C, B, A.
        for (auto it = objects.crbegin(); it != objects.crend(); ++it) {
            static_cast<TkrDomain *>(*it)->SetDomainGroup(group);
            static_cast<TkrDomain *>(*it)->TellChanged(); // the link marks nothing
        }
    }
    Owner()->Model()->SetModified(true);
    Refill();
}

void TfrmDomainList::CopyExecute()
{
    // The list is taken before copying starts, so domains created by the loop are not copied in
    // turn.
    const QList<void *> objects = SelectedObjects();
    if (objects.isEmpty() ||
        MsgBox(u"ドメインのコピーを作成しますか？"_s, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    {
        const TkrModelBatch batch(Model());
        for (void *o : objects)
            DuplicateDomain(*Model(), static_cast<TkrDomain *>(o));
    }
    Owner()->Model()->SetModified(true);
    Refill();
}

void TfrmDomainList::ImportExecute()
{
    const QString path = ImportDialog ? ImportDialog(this) : QString();
    if (path.isEmpty())
        return;
    try {
        // Declared inside the try block, so a refused file ends the batch before the error box
        // opens.
        const TkrModelBatch batch(Model());
        ImportDomainFile(*Model(), path);
    } catch (const EkrError &e) {
        // The file was refused whole: the model is as it was.
        MsgBox(e.message(), MB_OK | MB_ICONERROR);
        return;
    }
    Owner()->Model()->SetModified(true);
    MsgBox(DomainImportDoneText(), MB_OK | MB_ICONINFORMATION);
    // Groups are read from the model again too, not just the rows.
    BuildGroupTree();
}

void TfrmDomainList::ExportExecute()
{
    const QString path = ExportDialog ? ExportDialog(this) : QString();
    if (path.isEmpty())
        return;
    try {
        ExportDomainFile(*Model(), path);
    } catch (const EkrError &e) {
        MsgBox(e.message(), MB_OK | MB_ICONERROR);
        return;
    }
    MsgBox(u"エクスポート操作が完了しました。"_s, MB_OK | MB_ICONINFORMATION);
}

bool TfrmDomainList::eventFilter(QObject *watched, QEvent *event)
{
    // Both move events derive from QDropEvent, so one cast serves them, and their position is in
    // viewport coordinates as itemAt expects. Returning true keeps the tree's own drop handling
    // out of it, for refused drops as well.
    if (watched == lstGroup->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *e = static_cast<QDropEvent *>(event);
            // Only rows of this list, only over a node.
            if (e->source() == List() && lstGroup->itemAt(e->position().toPoint()))
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            QTreeWidgetItem *target = lstGroup->itemAt(e->position().toPoint());
            if (e->source() != List() || !target)
                return true;
            e->acceptProposedAction();
            // A drop on the root passes a null group, which takes the domains out of their group.
            // MoveToGroup refills the list but leaves the tree alone, so target is still valid on
            // the next line, where selecting it shows the rows in their new place.
            MoveToGroup(target->data(0, Qt::UserRole).value<TkrDomainGroup *>());
            lstGroup->setCurrentItem(target);
            return true;
        }
        default:
            break;
        }
    }
    return TfrmListFrame::eventFilter(watched, event);
}
