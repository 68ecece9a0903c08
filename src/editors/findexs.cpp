/*
 * Runs the modal list of a model's keys and indexes by filling in the hooks of the list frame. The
 * frame passes rows as untyped pointers, and the overrides cast them back to TkrIndex to open,
 * check or delete them. Opening goes through a static callback, so this code needs no editor of
 * its own.
 */
#include "editors/findexs.h"

#include <QAction>
#include <QSet>

#include "controls/modelhost.h"
#include "diagram/model.h"
#include "editorrules/keylistrules.h"
#include "editorrules/keyrows.h"
#include "model/entity.h"
#include "model/index.h"

using namespace Qt::StringLiterals;

std::function<void(TfrmIndexList *)> TfrmIndexList::OnShown;
std::function<void(TkrModelHost *, TkrEntityInstance *, TkrIndex *)> TfrmIndexList::OpenIndexEditor;

namespace {

TkrListFrameSetup IndexListSetup()
{
    TkrListFrameSetup s;
    s.ObjectName = "frmIndexList";
    s.Caption = u"インデックスリスト"_s;
    s.Key = u"INDEXLIST"_s;
    s.HelpContext = 11500;
    s.Icon = 71;
    s.ClientSize = {747, 344};
    s.ReportHeader = u"INDEX"_s;
    s.Rename = TkrListRename::F2AndClick;
    s.OpenImage = 70;
    return s;
}

template <class T> QList<T *> As(const QList<void *> &objects)
{
    QList<T *> out;
    out.reserve(objects.size());
    for (void *o : objects)
        out << static_cast<T *>(o);
    return out;
}

} // namespace

TfrmIndexList::TfrmIndexList(TkrModelHost *owner)
    : TfrmListFrame(owner, new TkrIndexRows(owner->Model()->Instance()), IndexListSetup())
{
    // Called here because virtual calls made while the base constructor runs do not reach this
    // class's overrides.
    UpdateActions();
}

TkrIndexRows *TfrmIndexList::IndexRows() const
{
    return static_cast<TkrIndexRows *>(Rows());
}

void TfrmIndexList::ShowWindow(TkrModelHost *AOwner)
{
    if (!AOwner)
        return;
    TfrmIndexList f(AOwner);
    // Queued, so the hook waits for the event loop that Execute runs instead of firing before it.
    if (OnShown)
        QMetaObject::invokeMethod(&f, [&f] { OnShown(&f); }, Qt::QueuedConnection);
    f.Execute();
}

void TfrmIndexList::OpenObject(void *object)
{
    auto *x = static_cast<TkrIndex *>(object);
    if (OpenIndexEditor)
        OpenIndexEditor(Owner(), x->Entity(), x);
}

QString TfrmIndexList::DeleteKind() const
{
    return u"インデックス"_s;
}

QString TfrmIndexList::DeleteRefusal(const QList<void *> &objects) const
{
    return CheckIndexDelete(*Model(), As<TkrIndex>(objects));
}

void TfrmIndexList::FreeObjects(const QList<void *> &objects)
{
    // objects come last row first; DeleteIndexes walks its list backwards.
    QList<TkrIndex *> keys = As<TkrIndex>(objects);
    // Rows given as 5, 3, 1 become 1, 3, 5, and the backward walk deletes 5 first.
    std::reverse(keys.begin(), keys.end());
    DeleteIndexes(*Model(), keys, {});
}

void TfrmIndexList::UpdateExtraActions()
{
    // This can only switch the command off further; a command already disabled stays disabled.
    if (QAction *a = Command(u"actEdit"_s))
        a->setEnabled(a->isEnabled() && bool(OpenIndexEditor));
}
