/*
 * Lists the pages of a model in a modal window for opening, editing, renaming, adding and deleting
 * them. The rows class reads the pages from the model and carries out renames, while the window
 * adds its own commands and the Enter key to the common list frame and leaves editing and adding
 * to TfrmSubModel. The main page is barred from editing, renaming and deletion, with a test on
 * each of these paths. Of the two entry points, ShowWindow can start renaming a page, and
 * ShowSubModelList selects one by its caption.
 */
#include "editors/fsubmodels.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QToolBar>

#include "controls/modelhost.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "editorrules/submodelrules.h"
#include "editors/fsubmodel.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

std::function<void(TfrmSubModelList *)> TfrmSubModelList::OnShown;

namespace {

TkrListFrameSetup SubModelListSetup()
{
    TkrListFrameSetup s;
    s.ObjectName = "frmSubModelList";
    s.Caption = u"サブモデルリスト"_s;
    s.Key = u"SUBMODEL"_s;
    s.HelpContext = 11900;
    s.Icon = 77;
    s.HasAdd = true;
    s.DelBackup = false;
    s.StoreColumns = false;
    s.Rename = TkrListRename::F2AndClick;
    s.OpenImage = 18;
    s.OpenHint = u"開く|選択したサブモデルを表示します。"_s;
    s.AddHint = u"追加|サブモデルを追加します。"_s;
    s.DeleteHint = u"削除|選択中のサブモデルを削除します。"_s;
    s.ExitHint = u"終了|編集を中断し画面を閉じます。"_s;
    return s;
}

// Holds no pages itself: the void pointers handed to the list are TkrModelView pointers of the
// model, and the overrides cast them back to just that type. The model and window are borrowed and
// must outlive the rows.
class TkrSubModelRows : public TkrListRows
{
public:
    TkrSubModelRows(TkrModel *doc, TkrModelHost *window) : FDoc(doc), FWindow(window) { BuildColumns(); }
    QList<TkrListColumn> MakeColumns() const override
    {
        return {{u"名前"_s, 200, false, true}, {u"メイン"_s, 60}};
    }
    void ForEachObject(const std::function<void(void *)> &add) const override
    {
        for (qsizetype i = 0; i < FDoc->ModelViewCount(); ++i)
            add(FDoc->ModelView(i));
    }
    QStringList CellsOf(const void *object) const override
    {
        auto *p = static_cast<const TkrModelView *>(object);
        return {p->Caption(), p->IsMainModel() ? u"*"_s : QString()};
    }
    QStringList FindNames(const void *object) const override
    {
        return {static_cast<const TkrModelView *>(object)->Caption()};
    }
    int ImageOf(const void *) const override { return 76; }
    bool CanRename() const override { return true; }
    // The main sub-model keeps its caption.
    bool CanRenameObject(const void *object) const override
    {
        return !static_cast<const TkrModelView *>(object)->IsMainModel();
    }
    bool Rename(void *object, const QString &text) override
    {
        auto *p = static_cast<TkrModelView *>(object);
        // A refusal returns before anything is written, so the page keeps its caption and the
        // model is not marked as modified.
        const QString refusal = CheckSubModelTitle(*FDoc, p, text);
        if (!refusal.isEmpty()) {
            MsgBox(refusal, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        p->SetCaption(text); // the page's node follows through its document
        FDoc->SetModified(true);
        FWindow->FormActivate(); // the page tab takes the caption
        return true;
    }

private:
    TkrModel *FDoc;
    TkrModelHost *FWindow;
};

// Turns a negative row into null, so callers test the page pointer instead of the row.
TkrModelView *PageAt(const TfrmListFrame *f, int row)
{
    return row < 0 ? nullptr : f->Rows()->ObjectAt<TkrModelView>(row);
}

} // namespace

TfrmSubModelList::TfrmSubModelList(TkrModelHost *AOwner, TkrModelView *)
    : TfrmListFrame(AOwner, new TkrSubModelRows(AOwner->Model(), AOwner), SubModelListSetup()), FDoc(AOwner->Model())
{
    QAction *edit = AddCommand("actEdit", u"修正(&E)"_s, u"修正|サブモデル修正画面を開きます。"_s, 76,
                               [this] {
                                   TkrModelView *p = PageAt(this, FirstSelectedRow());
                                   return p && !p->IsMainModel();
                               },
                               [this] { EditExecute(); }, true, true);
    // The bar and the pop-up read open, edit, add, delete.
    if (QAction *add = findChild<QAction *>(u"actAdd"_s)) {
        PopupMenu()->removeAction(edit);
        PopupMenu()->insertAction(add, edit);
        if (auto *bar = findChild<QToolBar *>(u"tolCmd"_s)) {
            bar->removeAction(edit);
            bar->insertAction(add, edit);
            // Taking the action off the bar drops its button and inserting it makes another, so
            // the name and width can only be set now.
            if (QWidget *b = bar->widgetForAction(edit)) {
                b->setObjectName(u"btnEdit"_s);
                b->setMinimumWidth(78);
            }
        }
    }
    AddCommand("actChangeName", u"名前の変更(&N)"_s, u"名前の変更"_s, -1,
               [this] {
                   TkrModelView *p = PageAt(this, FirstSelectedRow());
                   // Renaming wants exactly one selected row, whereas the edit command looks only
                   // at the first selected one.
                   return SelectedCount() == 1 && p && !p->IsMainModel();
               },
               [this] { StartRename(PageAt(this, FirstSelectedRow())); });
    List()->installEventFilter(this);
    UpdateActions();
}

void TfrmSubModelList::StartRename(TkrModelView *page)
{
    const int row = Rows()->RowOf(page);
    // The row is tested first, so a page that has no row is never dereferenced.
    if (row < 0 || page->IsMainModel())
        return;
    SelectOnly(row);
    List()->setFocus();
    // Column 0 holds the caption, the text Rename receives.
    List()->edit(Rows()->index(row, 0));
}

bool TfrmSubModelList::eventFilter(QObject *watched, QEvent *event)
{
    // Enter edits the page's objects; a double click shows the page.
    if (watched == List() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // While a caption is being edited in place, Enter is passed on and opens no dialog.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !List()->Editing()) {
            EditExecute();
            return true;
        }
    }
    return TfrmListFrame::eventFilter(watched, event);
}

void TfrmSubModelList::EditExecute()
{
    TkrModelView *p = PageAt(this, FirstSelectedRow());
    // Checked again because Enter reaches this without going through the command's enabled state.
    if (!p || p->IsMainModel())
        return;
    TfrmSubModel::ShowWindow(Owner(), p);
    // Runs after a cancel too, as the dialog's result is not looked at.
    Refill();
}

void TfrmSubModelList::OpenObject(void *object)
{
    FDoc->SetActiveModelView(static_cast<TkrModelView *>(object));
    Owner()->FormActivate();
    // The list closes once the open step is over.
    QTimer::singleShot(0, this, [this] { done(QDialog::Accepted); });
}

void TfrmSubModelList::AddObject()
{
    // A null page makes the editor start a new one, filled from the selection on the active page.
    TfrmSubModel::ShowWindow(Owner(), nullptr);
}

QString TfrmSubModelList::DeleteKind() const
{
    return u"サブモデル"_s;
}

void TfrmSubModelList::FreeObjects(const QList<void *> &objects)
{
    for (void *o : objects) {
        auto *p = static_cast<TkrModelView *>(o);
        // A main page in the selection is passed over and the other pages are still deleted.
        if (p->IsMainModel())
            continue;
        // The main page takes over before the active one is deleted, so the model is not left with
        // a deleted page as its active one. Deleting A and B while B is active removes A directly,
        // then switches to the main page, then removes B.
        if (FDoc->ActiveModelView() == p) {
            FDoc->SetActiveModelView(FDoc->MainModel());
            Owner()->FormActivate();
        }
        FDoc->DeleteModelView(p);
    }
    FDoc->SetModified(true);
}

int TfrmSubModelList::ShowWindow(TkrModelHost *AOwner, TkrModelView *RenameModel)
{
    TfrmSubModelList f(AOwner, RenameModel);
    if (OnShown)
        QMetaObject::invokeMethod(&f, [&f] { OnShown(&f); }, Qt::QueuedConnection);
    return f.Execute([&f, RenameModel] {
        // Queued so that the in-place editor opens from the event loop and not inside this
        // callback. RenameModel must stay alive until then.
        if (RenameModel)
            QMetaObject::invokeMethod(&f, [&f, RenameModel] { f.StartRename(RenameModel); }, Qt::QueuedConnection);
    });
}

int TfrmSubModelList::ShowSubModelList(TkrModelHost *AOwner, TkrModelView *SelectedModel)
{
    TfrmSubModelList f(AOwner, nullptr);
    if (OnShown)
        QMetaObject::invokeMethod(&f, [&f] { OnShown(&f); }, Qt::QueuedConnection);
    // Compares captions and selects the first match, scrolled to the top; if none matches, row 0
    // is selected. Without a page, or with an empty list, the selection is left alone.
    return f.Execute([&f, SelectedModel] {
        if (!SelectedModel || f.Rows()->Count() == 0)
            return;
        for (int r = 0; r < f.Rows()->Count(); ++r)
            if (f.Rows()->Text(r, 0) == SelectedModel->Caption()) {
                f.SelectOnly(r);
                f.List()->scrollTo(f.Rows()->index(r, 0), QAbstractItemView::PositionAtTop);
                return;
            }
        f.SelectOnly(0);
    });
}
