/*
 * Puts the model's entities on the generic list frame and adds what is particular to them:
 * opening, adding, deleting, remapping and generating test data. The frame hands rows back as void
 * pointers, which the handlers here cast to TkrEntityInstance, so the rows must hold nothing else.
 * The data generator and the mapping picker come in through static function objects. Editing is
 * passed on to TfrmEntity, with the selected names left in the shared
 * TkrModelHost::SelectEntityName.
 */
#include "editors/fentitys.h"

#include <QAction>
#include <QHeaderView>

#include "controls/modelhost.h"
#include "common/kroption.h"
#include "diagram/model.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "editorrules/entityrows.h"
#include "editors/fentity.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/modelinstance.h"

using namespace Qt::StringLiterals;

std::function<void(TfrmEntityList *)> TfrmEntityList::OnShown;
std::function<void(TkrModelHost *, TkrEntityInstance *)> TfrmEntityList::DataGenerate;
std::function<bool(TkrModelHost *, TkrDBMapping *&)> TfrmEntityList::DBMapPicker;

namespace {

TkrListFrameSetup EntityListSetup()
{
    TkrListFrameSetup s;
    s.ObjectName = "frmEntityList";
    s.Caption = u"エンティティリスト"_s;
    s.Key = u"ENTITYLIST"_s;
    s.HelpContext = 11200;
    s.Icon = 67;
    s.ReportHeader = u"ENTITY"_s;
    s.HasAdd = true;
    s.HasShowModel = true;
    s.Rename = TkrListRename::F2AndClick;
    s.OpenImage = 66;
    return s;
}

} // namespace

TfrmEntityList::TfrmEntityList(TkrModelHost *owner)
    : TfrmListFrame(owner, new TkrEntityRows(owner->Model()->Instance()), EntityListSetup())
{
    AddPopupSeparator();
    AddCommand("actDataGen", u"データ生成ツール(&G)"_s,
               u"データ生成ツール|データ生成ツールを使用し、データベーステーブルにデータを自動挿入します。"_s, 92,
               [this] { return HasSelection() && bool(DataGenerate); }, [this] { DataGenExecute(); });
    AddDBMappingCommand(
        u"DBマッピングを変更します。"_s, [this] { return EntityRows()->MultiDB(); }, DBMapPicker,
        [](const QList<void *> &objects, qint64 id) {
            // Each row's own entity: names may differ only in case.
            for (auto it = objects.crbegin(); it != objects.crend(); ++it)
                static_cast<TkrEntityInstance *>(*it)->SetDBMappingID(id);
        });
    // The commands above were added after the base constructor ran, so their enabled state is
    // worked out here.
    UpdateActions();
}

TkrEntityRows *TfrmEntityList::EntityRows() const
{
    // The unchecked cast holds because the constructor hands the frame a TkrEntityRows.
    return static_cast<TkrEntityRows *>(Rows());
}

void TfrmEntityList::ShowWindow(TkrModelHost *AOwner, TkrEntityInstance *AEntity)
{
    TfrmEntityList f(AOwner);
    // Queued, so the hook runs from the event loop once Execute has started it, not here before
    // the list is up.
    if (OnShown)
        QMetaObject::invokeMethod(&f, [&f] { OnShown(&f); }, Qt::QueuedConnection);
    f.Execute([&f, AEntity] {
        if (AEntity)
            f.SelectEntity(AEntity);
    });
}

// Rows are matched by the caption in column 0, not by pointer. Without a match the selection
// simply stays empty.
void TfrmEntityList::SelectEntity(const TkrEntityInstance *entity)
{
    List()->selectionModel()->clearSelection();
    for (int r = 0; r < Rows()->Count(); ++r)
        if (Rows()->Text(r, 0) == entity->Name()) {
            const QModelIndex i = Rows()->index(r, 0);
            // The focused row stays the one the refill chose.
            List()->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            List()->scrollTo(i, QAbstractItemView::PositionAtTop);
            return;
        }
}

void TfrmEntityList::OpenObject(void *object)
{
    // One editor tab per selected entity.
    QStringList names;
    for (void *o : SelectedObjects())
        names << static_cast<TkrEntityInstance *>(o)->Name();
    TkrModelHost::SelectEntityName = names;
    // The name list is static and outlives this call, so the guard empties it on every way out;
    // otherwise a later AddObject would start with names left from this selection.
    const auto clear = qScopeGuard([] { TkrModelHost::SelectEntityName.clear(); });
    TfrmEntity::ShowWindow(Owner(), nullptr, static_cast<TkrEntityInstance *>(object));
}

void TfrmEntityList::AddObject()
{
    TfrmEntity::ShowWindow(Owner(), nullptr, nullptr);
}

QString TfrmEntityList::DeleteKind() const
{
    return u"エンティティ"_s;
}

void TfrmEntityList::FreeObjects(const QList<void *> &objects)
{
    // The pointers in objects dangle after this loop, so nothing may read them again.
    for (void *o : objects)
        delete static_cast<TkrEntityInstance *>(o); // its figures, keys and the relationships that reference it go too
    Model()->SetModified(true);
}

void TfrmEntityList::SetShowType(void *object, TkrShowType type)
{
    auto *e = static_cast<TkrEntityInstance *>(object);
    e->SetShowType(type);
    e->Invalidate();
}

void TfrmEntityList::DataGenExecute()
{
    // The command's own conditions are repeated because this method is public and can be called
    // without the menu.
    auto *e = SelectedObject<TkrEntityInstance>();
    if (!e || !DataGenerate)
        return;
    DataGenerate(Owner(), e);
    Refill();
}
