/*
 * Lists the model's code sets and offers open, add, delete, import and export for them. The row
 * class turns each set into cells, and the frame class carries out the commands, leaving the
 * editing to TfrmCodeDefine and the file work to defforms. Usage counts are gathered for the whole
 * family before a refill and only looked up while the cells are made.
 */
#include "editors/fcodedefines.h"

#include <QAction>

#include "controls/modelhost.h"
#include "diagram/model.h"
#include "editorrules/deffiles.h"
#include "editors/defforms.h"
#include "editors/fcodedefine.h"
#include "model/definition.h"
#include "model/modelinstance.h"

using namespace Qt::StringLiterals;

std::function<void(TfrmCodeDefineList *)> TfrmCodeDefineList::OnShown;

// --- TkrCodeDefineRows ---

TkrCodeDefineRows::TkrCodeDefineRows(TkrModelInstance *model, QObject *parent)
    : TkrListRows(parent)
    , FModel(model)
{
}

QList<TkrListColumn> TkrCodeDefineRows::MakeColumns() const
{
    return {{u"定義"_s, 140}, {u"定義内容"_s, 380}, {u"使用数"_s, 60, true}};
}

// The sets travel as untyped pointers and are cast back without a check in both classes, so
// nothing but a TkrCodeDefine may be added here.
void TkrCodeDefineRows::ForEachObject(const std::function<void(void *)> &add) const
{
    for (TkrCodeDefine *c : FModel->CodeDefines())
        add(c);
}

QStringList TkrCodeDefineRows::CellsOf(const void *object) const
{
    const auto *c = static_cast<const TkrCodeDefine *>(object);
    // Usage is looked up by name, so two sets of the same name would show the same number; a name
    // without an entry shows 0.
    return {c->Name(), CodeSetText(*c), QString::number(FUsage.value(c->Name()))};
}

QStringList TkrCodeDefineRows::FindNames(const void *object) const
{
    return {static_cast<const TkrCodeDefine *>(object)->Name()};
}

void TkrCodeDefineRows::BeforeRefill()
{
    // The table is replaced as a whole, so names no longer in use do not keep an old count.
    FUsage = DefinitionUsage(*FModel, TkrDefFamily::CodeDefine);
}

// --- TfrmCodeDefineList ---

namespace {

TkrListFrameSetup CodeListSetup()
{
    TkrListFrameSetup s;
    s.ObjectName = "frmCodeDefineList";
    s.Caption = u"コード定義リスト"_s;
    s.Key = u"CODELIST"_s;
    s.HelpContext = 15500;
    s.Icon = 97;
    s.HasAdd = true;
    s.OpenImage = 96;
    return s;
}

} // namespace

TfrmCodeDefineList::TfrmCodeDefineList(TkrModelHost *owner)
    : TfrmListFrame(owner, new TkrCodeDefineRows(owner->Model()->Instance()), CodeListSetup())
{
    AddPopupSeparator();
    // Import is given no enabling condition, whereas export asks for at least one row.
    AddCommand("actImport", u"読込(&I)"_s, u"インポート|XMLファイルからコード定義情報をインポートします。"_s, 29,
               nullptr, [this] { ImportExecute(); }, true, true);
    AddCommand("actExport", u"書出(&E)"_s, u"エクスポート|コード定義情報をXMLファイルにエクスポートします。"_s, 30,
               [this] { return Rows()->Count() > 0; }, [this] { ExportExecute(); }, true, true);
    // Replaces the frame's status tip with one that names code sets; the lookup may find no such
    // action, hence the test.
    if (QAction *open = Command(u"actEdit"_s))
        open->setStatusTip(u"コード定義修正画面を開きます。"_s);
    if (QAction *add = Command(u"actAdd"_s))
        add->setStatusTip(u"コード定義を追加します。"_s);
    if (QAction *del = Command(u"actDelete"_s))
        del->setStatusTip(u"選択中のコード定義を削除します。"_s);
    UpdateActions();
}

void TfrmCodeDefineList::ShowWindow(TkrModelHost *AOwner, TkrCodeDefine *ACodDefine)
{
    TfrmCodeDefineList f(AOwner);
    if (OnShown)
        QMetaObject::invokeMethod(&f, [&f] { OnShown(&f); }, Qt::QueuedConnection);
    f.Execute([&f, ACodDefine] {
        if (ACodDefine)
            f.SelectCodeDefine(ACodDefine);
    });
}

void TfrmCodeDefineList::SelectCodeDefine(const TkrCodeDefine *c)
{
    const int row = Rows()->RowOf(c);
    // A set that is not among the rows leaves the selection as it is.
    if (row < 0)
        return;
    // Select adds to what is already selected, so the old selection has to go first. The Rows flag
    // then widens the one index to its whole row.
    List()->selectionModel()->clearSelection();
    const QModelIndex i = Rows()->index(row, 0);
    List()->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    List()->scrollTo(i, QAbstractItemView::PositionAtTop);
}

void TfrmCodeDefineList::OpenObject(void *object)
{
    // The returned set is not needed, because the editor registers or deletes it in the model
    // itself.
    TfrmCodeDefine::ShowWindow(Owner(), static_cast<TkrCodeDefine *>(object));
}

void TfrmCodeDefineList::AddObject()
{
    TfrmCodeDefine::ShowWindow(Owner(), nullptr);
}

QString TfrmCodeDefineList::DeleteKind() const
{
    return u"コード定義"_s;
}

void TfrmCodeDefineList::FreeObjects(const QList<void *> &objects)
{
    // Users of each set are told and drop their link.
    const TkrModelBatch batch(Model());
    // One batch spans the deletes and the modified mark, as it lasts until the function returns.
    // The pointers in the list are dead after this loop.
    for (void *o : objects)
        delete static_cast<TkrCodeDefine *>(o);
    Owner()->Model()->SetModified(true);
}

void TfrmCodeDefineList::ImportExecute()
{
    defforms::ImportCommand(this, Owner(), TkrDefFamily::CodeDefine);
    // Refilled in any case, since nothing here tells whether the import went through.
    Refill();
}

void TfrmCodeDefineList::ExportExecute()
{
    if (Rows()->Count() > 0)
        defforms::ExportCommand(this, Owner(), TkrDefFamily::CodeDefine);
}
