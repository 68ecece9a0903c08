/*
 * Two modal list dialogs, one for tablespaces and one for buffer pools, on top of a common list
 * frame. Their constructors pass the frame a row source and a shared setup, and the overrides
 * supply what differs: the editor for opening or adding an object, the kind name for deletes, and
 * the model routine that removes the chosen objects. ShowWindow runs either dialog through one
 * helper, which keeps it on the stack until its Execute returns.
 */
#include "editors/ftbss.h"

#include "controls/modelhost.h"
#include "diagram/model.h"
#include "editorrules/tbslistrules.h"
#include "editorrules/tbsrows.h"
#include "editors/fbuf.h"
#include "editors/fbufs.h"
#include "editors/ftbs.h"
#include "model/bufferpool.h"
#include "model/modelinstance.h"
#include "model/tablespace.h"

using namespace Qt::StringLiterals;

std::function<void(TfrmTBSList *)> TfrmTBSList::OnShown;
std::function<void(TfrmBufferPoolList *)> TfrmBufferPoolList::OnShown;

namespace {

// What the two storage lists share: read-only, add, no status, no backup,
// geometry only, no reselection, no Ctrl+A.
TkrListFrameSetup StorageListSetup(const char *objectName, const QString &caption, const QString &key, int help,
                                 int image, QSize size)
{
    TkrListFrameSetup s;
    s.ObjectName = objectName;
    s.Caption = caption;
    s.Key = key;
    s.HelpContext = help;
    s.Icon = image;
    s.OpenImage = image;
    s.ClientSize = size;
    s.HasAdd = true;
    s.DelBackup = false;
    s.HasStatus = false;
    s.StoreColumns = false;
    s.Reselect = false;
    s.SelectAllKey = false;
    return s;
}

// Turns the list round by reading it from the end: rows handed over as 5, 3, 1 come out as 1, 3,
// 5. The cast from void * is unchecked, so T must be the class the row source put in; a mismatch
// compiles without complaint.
template <class T> QList<T *> LastRowLast(const QList<void *> &objects)
{
    // objects come last row first; the delete walks its list backwards.
    QList<T *> out;
    out.reserve(objects.size());
    for (auto it = objects.crbegin(); it != objects.crend(); ++it)
        out << static_cast<T *>(*it);
    return out;
}

template <class F> void ShowList(TkrModelHost *owner, const std::function<void(F *)> &onShown)
{
    // Has to come before f is built, because the list constructors read owner->Model() at once.
    if (!owner)
        return;
    F f(owner);
    // Queued, so the hook runs from the event loop after Execute has started, not before the list
    // is up. With f as the context object, a call still pending when f is destroyed is dropped.
    if (onShown)
        QMetaObject::invokeMethod(&f, [&f, &onShown] { onShown(&f); }, Qt::QueuedConnection);
    f.Execute();
}

} // namespace

// --- Tablespaces ---

TfrmTBSList::TfrmTBSList(TkrModelHost *owner)
    : TfrmListFrame(owner, new TkrStorageRows(owner->Model()->Instance(), TkrStorageRows::TableSpaces),
                    StorageListSetup("frmTBSList", TBSListCaption(owner->Model()->Instance()->DBOption.DBType),
                                    u"TBSLIST"_s, 14600, 91, {592, 458}))
{
    UpdateActions();
}

void TfrmTBSList::ShowWindow(TkrModelHost *AOwner)
{
    ShowList<TfrmTBSList>(AOwner, OnShown);
}

void TfrmTBSList::OpenObject(void *object)
{
    TfrmTBS::ShowWindow(this, Owner()->Model(), static_cast<TkrTableSpace *>(object));
}

void TfrmTBSList::AddObject()
{
    TfrmTBS::ShowWindow(this, Owner()->Model(), nullptr);
}

QString TfrmTBSList::DeleteKind() const
{
    return u"表領域"_s;
}

void TfrmTBSList::FreeObjects(const QList<void *> &objects)
{
    DeleteTableSpaces(*Model(), LastRowLast<TkrTableSpace>(objects));
}

// --- Buffer pools ---

TfrmBufferPoolList::TfrmBufferPoolList(TkrModelHost *owner)
    : TfrmListFrame(owner, new TkrStorageRows(owner->Model()->Instance(), TkrStorageRows::BufferPools),
                    StorageListSetup("frmBufferPoolList", u"バッファプールリスト"_s, u"BUFFERLIST"_s, 15600, 101,
                                    {579, 411}))
{
    UpdateActions();
}

void TfrmBufferPoolList::ShowWindow(TkrModelHost *AOwner)
{
    ShowList<TfrmBufferPoolList>(AOwner, OnShown);
}

void TfrmBufferPoolList::OpenObject(void *object)
{
    TfrmBufferPool::ShowWindow(this, Owner()->Model(), static_cast<TkrDB2BufferPool *>(object));
}

void TfrmBufferPoolList::AddObject()
{
    TfrmBufferPool::ShowWindow(this, Owner()->Model(), nullptr);
}

QString TfrmBufferPoolList::DeleteKind() const
{
    return u"バッファプール"_s;
}

void TfrmBufferPoolList::FreeObjects(const QList<void *> &objects)
{
    DeleteBufferPools(*Model(), LastRowLast<TkrDB2BufferPool>(objects));
}
