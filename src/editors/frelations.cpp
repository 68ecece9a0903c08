/*
 * Puts the model's relationships on the generic list frame and supplies what that frame leaves to
 * its descendants: opening, deleting, recolouring and enabling commands. Rows reach the overrides
 * as void pointers, which are cast back to relationship instances. A relationship that belongs to
 * a subtype is handled through that subtype, both when it is opened and when its shown model
 * changes. The editors are reached through static callbacks, which must be installed before a row
 * can be opened.
 */
#include "editors/frelations.h"

#include <QAction>

#include "controls/modelhost.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "editorrules/keylistrules.h"
#include "editorrules/keyrows.h"
#include "model/relationship.h"
#include "model/subtype.h"

using namespace Qt::StringLiterals;

std::function<void(TfrmRelationList *)> TfrmRelationList::OnShown;
std::function<void(TkrModelHost *, TkrRelationInstance *)> TfrmRelationList::OpenRelationEditor;
std::function<void(TkrModelHost *, TkrSubTypeInstance *)> TfrmRelationList::OpenSubTypeEditor;

namespace {

TkrListFrameSetup RelationListSetup(const TkrModelHost *owner)
{
    // Icon and open image follow the notation of the active page.
    const TkrModelView *page = owner->ActivePage();
    // Without an active page the list falls back to the images of the other notation.
    const bool ie = page && page->ERDType() == etIE;
    TkrListFrameSetup s;
    s.ObjectName = "frmRelationList";
    s.Caption = u"リレーションリスト"_s;
    s.Key = u"RELATIONLIST"_s;
    s.HelpContext = 11600;
    s.Icon = ie ? 75 : 74;
    s.OpenImage = ie ? 9 : 5;
    s.ClientSize = {592, 366};
    s.HasShowModel = true;
    return s;
}

} // namespace

TfrmRelationList::TfrmRelationList(TkrModelHost *owner)
    : TfrmListFrame(owner, new TkrRelationRows(owner->Model()->Instance()), RelationListSetup(owner))
{
    // While the base constructor runs, virtual calls do not reach this class's overrides, so the
    // commands are updated again here with UpdateExtraActions in effect.
    UpdateActions();
}

void TfrmRelationList::ShowWindow(TkrModelHost *AOwner)
{
    if (!AOwner)
        return;
    TfrmRelationList f(AOwner);
    // Queued, so the hook runs once Execute's event loop is turning; with f as context the call is
    // dropped if f goes first.
    if (OnShown)
        QMetaObject::invokeMethod(&f, [&f] { OnShown(&f); }, Qt::QueuedConnection);
    f.Execute([&f] {
        // The relationship list's own colours, not the style's.
        f.Rows()->SetShowTypeColors(QColor(Qt::blue), QColor(Qt::red));
    });
}

void TfrmRelationList::OpenObject(void *object)
{
    auto *r = static_cast<TkrRelationInstance *>(object);
    if (TkrSubTypeInstance *s = r->SubType()) {
        if (OpenSubTypeEditor)
            OpenSubTypeEditor(Owner(), s);
    } else if (OpenRelationEditor) {
        OpenRelationEditor(Owner(), r);
    }
}

QString TfrmRelationList::DeleteKind() const
{
    return u"リレーションシップ"_s;
}

void TfrmRelationList::FreeObjects(const QList<void *> &objects)
{
    QList<TkrRelationInstance *> rels;
    rels.reserve(objects.size());
    // objects come last row first; DeleteRelations walks its list backwards.
    for (auto it = objects.crbegin(); it != objects.crend(); ++it)
        rels << static_cast<TkrRelationInstance *>(*it);
    DeleteRelations(*Model(), rels);
}

void TfrmRelationList::SetShowType(void *object, TkrShowType type)
{
    auto *r = static_cast<TkrRelationInstance *>(object);
    SetRelationShowType(*r, type);
    // Every member of a subtype changed: their rows change colour at once.
    if (TkrSubTypeInstance *s = r->SubType())
        for (TkrRelationInstance *m : s->Relations())
            if (const int row = Rows()->RowOf(m); row >= 0)
                Rows()->SetRowShowType(row, type);
}

// Only narrows what the frame decided: a disabled command is not enabled here, and one missing
// editor disables it for rows of both kinds.
void TfrmRelationList::UpdateExtraActions()
{
    if (QAction *a = Command(u"actEdit"_s))
        a->setEnabled(a->isEnabled() && bool(OpenRelationEditor) && bool(OpenSubTypeEditor));
}
