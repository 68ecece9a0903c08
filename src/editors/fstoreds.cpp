/*
 * Shows a model's procedures, functions and triggers in one modal list, under a strip of three
 * boxes that choose the kinds. The boxes take their saved values from the registry, are ticked for
 * the kind or object the caller names, and are copied into the flags of TkrStoredRows; a later
 * toggle copies them again and refills the list. ShowWindow runs the window, selects the caller's
 * object by name and saves the boxes on leaving. Rows pass their objects as void pointers, so
 * opening and mapping ask SourceOf and TriggerOf which kind they hold.
 */
#include "editors/fstoreds.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHBoxLayout>

#include "controls/modelhost.h"
#include "common/krreg.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "editors/fsource.h"
#include "editors/ftrigger.h"
#include "editorrules/storedrows.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/source.h"
#include "model/trigger.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

std::function<bool(TkrModelHost *, TkrDBMapping *&)> TfrmStoredList::PickDBMapping;
std::function<void(TfrmStoredList *)> TfrmStoredList::OnShown;

namespace {

const QString kOptionKey = u"\\Software\\Zentavo\\KRER20\\OPTION\\STOREDLIST"_s;

TkrListFrameSetup StoredListSetup()
{
    TkrListFrameSetup s;
    s.ObjectName = "frmStoredList";
    s.Caption = u"ストアドリスト"_s;
    s.Key = u"STOREDLIST"_s;
    s.HelpContext = 16400;
    s.Icon = 111;
    s.ReportHeader = u"OBJECTLIST"_s;
    s.ReportBody = u"STOREDLIST"_s;
    s.Rename = TkrListRename::F2AndClick;
    s.OpenImage = 110;
    s.OpenHint = u"開く|プロシージャ／ファンクション／トリガー画面を開きます。"_s;
    s.DeleteHint = u"削除|選択中のプロシージャ／ファンクション／トリガーを削除します。"_s;
    s.ExitHint = u"終了|編集を中断し画面を閉じます。"_s;
    return s;
}

// Valid only for a frame whose rows are a TkrStoredRows, as the constructor below passes to its
// base; the cast is unchecked.
TkrStoredRows *StoredRows(const TfrmListFrame *f)
{
    return static_cast<TkrStoredRows *>(f->Rows());
}

} // namespace

TfrmStoredList::TfrmStoredList(TkrModelHost *AOwner, TkrSource *ASource, TkrTrigger *ATrigger, TSelType i_wSelType)
    : TfrmListFrame(AOwner, new TkrStoredRows(AOwner->Model()->Instance()), StoredListSetup())
    , FSource(ASource)
    , FTrigger(ATrigger)
{
    auto *pnlSelect = new QWidget(this);
    pnlSelect->setObjectName(u"pnlSelect"_s);
    pnlSelect->setFixedHeight(24);
    auto *sl = new QHBoxLayout(pnlSelect);
    sl->setContentsMargins(6, 0, 6, 0);
    auto box = [&](const char *name, const QString &caption) {
        auto *c = new QCheckBox(caption, pnlSelect);
        c->setObjectName(QLatin1String(name));
        // Ticked is the state that remains when LoadChecks has no registry or key to read.
        c->setChecked(true);
        sl->addWidget(c);
        return c;
    };
    chkSelPrc = box("chkSelPrc", u"プロシージャ"_s);
    chkSelFnc = box("chkSelFnc", u"ファンクション"_s);
    chkSelTrg = box("chkSelTrg", u"トリガー"_s);
    sl->addStretch();
    // Between the command bar and the find panel.
    if (auto *l = qobject_cast<QBoxLayout *>(layout()))
        l->insertWidget(1, pnlSelect);
    // The saved state comes first and the caller's wishes can only add ticks. With SelFnc saved as
    // false and i_wSelType Fnc, the function box ends ticked while the other two keep their saved
    // values.
    LoadChecks();
    switch (i_wSelType) {
    case TSelType::Prc:
        chkSelPrc->setChecked(true);
        break;
    case TSelType::Fnc:
        chkSelFnc->setChecked(true);
        break;
    case TSelType::Trg:
        chkSelTrg->setChecked(true);
        break;
    case TSelType::None:
        break;
    }
    // A source of any type other than stProc counts as a function here.
    if (ASource)
        (ASource->SType() == stProc ? chkSelPrc : chkSelFnc)->setChecked(true);
    if (ATrigger)
        chkSelTrg->setChecked(true);
    // Connected after the boxes are set, so the ticks above cause no Refill; that is why the three
    // flags are also copied once by hand below.
    for (QCheckBox *c : {chkSelPrc, chkSelFnc, chkSelTrg})
        connect(c, &QCheckBox::toggled, this, [this] {
            TkrStoredRows *rows = StoredRows(this);
            rows->ShowPrc = chkSelPrc->isChecked();
            rows->ShowFnc = chkSelFnc->isChecked();
            rows->ShowTrg = chkSelTrg->isChecked();
            Refill();
        });
    TkrStoredRows *rows = StoredRows(this);
    rows->ShowPrc = chkSelPrc->isChecked();
    rows->ShowFnc = chkSelFnc->isChecked();
    rows->ShowTrg = chkSelTrg->isChecked();
    // After a rename the tree shows the name and the user reads that the
    // text still holds the old one.
    connect(rows, &TkrListRows::ObjectRenamed, this, [this](void *object) {
        // The model tells the tree of the rename before the message shows.
        if (TkrStoredRows::SourceOf(object))
            Model()->Tell();
        // A renamed trigger reaches this message too, without the Tell above.
        MsgBox(StoredRows(this)->LastNotice(), MB_OK | MB_ICONINFORMATION);
    });
    AddPopupSeparator();
    AddDBMappingCommand(
        QString(), [this] { return StoredRows(this)->MultiDB(); }, PickDBMapping,
        [](const QList<void *> &objects, qint64 id) {
            // Each row's own object: names may repeat in another letter case.
            for (void *o : objects) {
                if (TkrSource *s = TkrStoredRows::SourceOf(o))
                    s->SetDBMappingID(id);
                else if (TkrTrigger *t = TkrStoredRows::TriggerOf(o))
                    t->SetDBMappingID(id);
            }
        });
    UpdateActions();
}

void TfrmStoredList::LoadChecks()
{
    if (!gRegistry || !gRegistry->OpenKey(kOptionKey, false))
        return;
    // A value that is absent reads as ticked, so a kind is hidden only after it was saved as off.
    chkSelPrc->setChecked(gRegistry->GetBool(u"SelPrc"_s, true));
    chkSelFnc->setChecked(gRegistry->GetBool(u"SelFnc"_s, true));
    chkSelTrg->setChecked(gRegistry->GetBool(u"SelTrg"_s, true));
    gRegistry->CloseKey();
}

void TfrmStoredList::SaveChecks()
{
    if (!gRegistry || !gRegistry->OpenKey(kOptionKey, true))
        return;
    // Writes what the boxes show on leaving, forced ticks included: opening the list for a
    // function stores SelFnc as true even if it was false before.
    gRegistry->WriteBool(u"SelPrc"_s, chkSelPrc->isChecked());
    gRegistry->WriteBool(u"SelFnc"_s, chkSelFnc->isChecked());
    gRegistry->WriteBool(u"SelTrg"_s, chkSelTrg->isChecked());
    gRegistry->CloseKey();
}

int TfrmStoredList::ShowWindow(TkrModelHost *AOwner, TkrSource *ASource, TkrTrigger *ATrigger, TSelType i_wSelType)
{
    TfrmStoredList f(AOwner, ASource, ATrigger, i_wSelType);
    // Declared after f, so it runs before f is destroyed, while the boxes still exist, and on
    // every way out of the function.
    const auto save = qScopeGuard([&f] { f.SaveChecks(); });
    if (OnShown)
        QMetaObject::invokeMethod(&f, [&f] { OnShown(&f); }, Qt::QueuedConnection);
    return f.Execute([&f] {
        // The source goes before the trigger when both are given. Rows are matched by the text of
        // column 0, so of two equal names the first row is selected; a name with no row, perhaps
        // because its kind is unticked, clears the selection.
        const QString name = f.FSource ? f.FSource->Name() : f.FTrigger ? f.FTrigger->Name() : QString();
        if (name.isEmpty())
            return;
        for (int r = 0; r < f.Rows()->Count(); ++r)
            if (f.Rows()->Text(r, 0) == name) {
                f.SelectOnly(r);
                f.List()->scrollTo(f.Rows()->index(r, 0), QAbstractItemView::PositionAtTop);
                return;
            }
        f.List()->selectionModel()->clearSelection();
    });
}

void TfrmStoredList::OpenObject(void *object)
{
    if (TkrSource *s = TkrStoredRows::SourceOf(object))
        TfrmSource::ShowWindow(Owner(), s, s->SType());
    else if (TkrTrigger *t = TkrStoredRows::TriggerOf(object))
        TfrmTrigger::ShowWindow(Owner(), t->Entity(), t);
}

QString TfrmStoredList::DeleteKind() const
{
    return u"ストアド"_s;
}

void TfrmStoredList::FreeObjects(const QList<void *> &objects)
{
    const TkrModelBatch batch(Model());
    // The pointers must have entered the list as TkrModelObject pointers, since a cast from void
    // adjusts nothing. The batch lives to the end of the function and so spans every delete and
    // the SetModified call.
    for (void *o : objects)
        delete static_cast<TkrModelObject *>(o);
    Model()->SetModified(true);
}
