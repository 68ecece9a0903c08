/*
 * Shows a model's views on the shared list frame. The constructor hands the frame a row model and
 * a setup record; the frame then calls back through the virtual methods to open, add or delete
 * views or change their shown model. Row objects travel as void pointers and are cast back to
 * TkrViewInstance, so the rows must hold nothing else. Opening and adding share one editor, with a
 * null instance passed for adding.
 */
#include "editors/fviews.h"

#include <QScopeGuard>

#include "controls/modelhost.h"
#include "diagram/model.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "editorrules/viewrows.h"
#include "editors/fview.h"
#include "model/dbmapping.h"
#include "model/modelinstance.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

std::function<void(TfrmViewList *)> TfrmViewList::OnShown;
std::function<bool(TkrModelHost *, TkrDBMapping *&)> TfrmViewList::DBMapPicker;

namespace {

TkrListFrameSetup ViewListSetup()
{
    TkrListFrameSetup s;
    s.ObjectName = "frmViewList";
    s.Caption = u"ビューリスト"_s;
    s.Key = u"VIEWLIST"_s;
    s.HelpContext = 11300;
    s.Icon = 69;
    s.ReportHeader = u"VIEW"_s;
    s.HasAdd = true;
    s.HasShowModel = true;
    s.Rename = TkrListRename::None;
    s.OpenImage = 68;
    s.OpenHint = u"開く|ビュー修正画面を開きます。"_s;
    s.AddHint = u"追加|ビューを追加します。"_s;
    s.DeleteHint = u"削除|選択中のビューを削除します。"_s;
    s.ExitHint = u"終了|編集を中断し画面を閉じます。"_s;
    return s;
}

} // namespace

TfrmViewList::TfrmViewList(TkrModelHost *owner)
    : TfrmListFrame(owner, new TkrViewRows(owner->Model()->Instance()), ViewListSetup())
{
    AddDBMappingCommand(
        u"DBマッピングの変更"_s, [this] { return ViewRows()->MultiDB(); }, DBMapPicker,
        [](const QList<void *> &objects, qint64 id) {
            // Each row's own view: names may differ only in case.
            for (void *o : objects)
                static_cast<TkrViewInstance *>(o)->SetDBMappingID(id);
        });
    // The frame's constructor ran the enabling rules before the mapping command existed, so they
    // run again to set its first state.
    UpdateActions();
}

TkrViewRows *TfrmViewList::ViewRows() const
{
    return static_cast<TkrViewRows *>(Rows());
}

void TfrmViewList::ShowWindow(TkrModelHost *AOwner, TkrViewInstance *AView)
{
    TfrmViewList f(AOwner);
    if (OnShown)
        QMetaObject::invokeMethod(&f, [&f] { OnShown(&f); }, Qt::QueuedConnection);
    // The selection is made in the callback because Execute runs it after filling the rows; an
    // earlier one could be lost to the refill.
    f.Execute([&f, AView] {
        if (AView)
            f.SelectView(AView);
    });
}

void TfrmViewList::SelectView(const TkrViewInstance *view)
{
    // A view that is not among the rows leaves the selection as it was.
    const int r = Rows()->RowOf(view);
    if (r < 0)
        return;
    List()->selectionModel()->clearSelection();
    const QModelIndex i = Rows()->index(r, 0);
    List()->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    List()->scrollTo(i, QAbstractItemView::PositionAtTop);
}

void TfrmViewList::OpenObject(void *object)
{
    TfrmView::ShowWindow(Owner(), nullptr, static_cast<TkrViewInstance *>(object));
}

void TfrmViewList::AddObject()
{
    TfrmView::ShowWindow(Owner(), nullptr, nullptr);
}

QString TfrmViewList::DeleteKind() const
{
    return u"ビュー"_s;
}

// The frame calls this inside a model batch, with the objects ordered from the last selected row
// up.
void TfrmViewList::FreeObjects(const QList<void *> &objects)
{
    for (void *o : objects)
        delete static_cast<TkrViewInstance *>(o); // its figures and view links go too
    Owner()->Model()->SetModified(true);
}

void TfrmViewList::SetShowType(void *object, TkrShowType type)
{
    auto *v = static_cast<TkrViewInstance *>(object);
    v->SetShowType(type);
    v->Invalidate();
}
