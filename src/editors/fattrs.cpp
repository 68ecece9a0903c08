/*
 * Puts the model's attributes on the shared list frame and adds two domain commands to it. The row
 * object built in the constructor does the attribute work: filtering, testing, applying and
 * creating domains. The frame hands objects back as untyped pointers, which are cast to
 * TkrAttribute here before they reach an editor or the row class.
 */
#include "editors/fattrs.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>

#include "controls/modelhost.h"
#include "diagram/model.h"
#include "editorrules/attrrows.h"
#include "editors/fentity.h"
#include "editors/fseldomain.h"
#include "model/attribute.h"
#include "model/domain.h"
#include "model/modelinstance.h"

using namespace Qt::StringLiterals;

std::function<void(TfrmAttrList *)> TfrmAttrList::OnShown;

namespace {

TkrListFrameSetup AttrListSetup()
{
    TkrListFrameSetup s;
    s.ObjectName = "frmAttrList";
    s.Caption = u"属性リスト"_s;
    s.Key = u"ATTRLIST"_s;
    s.HelpContext = 11400;
    s.Icon = 73;
    s.Rename = TkrListRename::Click;
    s.OpenImage = 72;
    return s;
}

// The casts are unchecked, so the list may hold only pointers that came from this list's own
// attribute rows. Order and count are kept.
QList<TkrAttribute *> Attributes(const QList<void *> &objects)
{
    QList<TkrAttribute *> out;
    out.reserve(objects.size());
    for (void *o : objects)
        out.append(static_cast<TkrAttribute *>(o));
    return out;
}

} // namespace

TfrmAttrList::TfrmAttrList(TkrModelHost *owner)
    : TfrmListFrame(owner, new TkrAttrRows(owner->Model()->Instance()), AttrListSetup())
{
    chkFindExtend = new QCheckBox(u"類似名称で検索"_s, FindBox()->parentWidget());
    chkFindExtend->setObjectName(u"chkFindExtend"_s);
    FindBox()->parentWidget()->layout()->addWidget(chkFindExtend);
    // The filter is chosen at each refill; ticking alone does not refill.
    connect(chkFindExtend, &QCheckBox::toggled, this, [this](bool on) { AttrRows()->SetSimilar(on); });
    AddCommand("actChangeDomain", u"ドメインの変更(&M)"_s, u"ドメインの変更|選択中の属性のドメインを変更します。"_s, -1,
               [this] { return HasSelection(); }, [this] { ChangeDomainExecute(); });
    AddCommand("actCreateDomain", u"ドメインの作成(&C)"_s, u"ドメインの作成|選択中の属性からドメインを作成します。"_s,
               -1, [this] { return AttrRows()->CanCreateDomain(SelectedRows()); },
               [this] { CreateDomainExecute(); });
    UpdateActions();
}

// The unchecked cast holds because the constructor gives the frame a TkrAttrRows; another row type
// there would break each caller.
TkrAttrRows *TfrmAttrList::AttrRows() const
{
    return static_cast<TkrAttrRows *>(Rows());
}

void TfrmAttrList::ShowWindow(TkrModelHost *AOwner)
{
    TfrmAttrList f(AOwner);
    // Queued, so the call waits for an event loop, which Execute starts below.
    if (OnShown)
        QMetaObject::invokeMethod(&f, [&f] { OnShown(&f); }, Qt::QueuedConnection);
    f.Execute([&f] {
        // Added after the layout was restored: it opens 250 pixels wide.
        if (f.AttrRows()->HasCollate()) {
            f.AttrRows()->AppendColumn(TkrAttrRows::CollateColumn());
            f.List()->setColumnWidth(f.AttrRows()->ColCollate(), TkrAttrRows::CollateColumn().Width);
            f.Refill();
        }
    });
}

void TfrmAttrList::OpenObject(void *object)
{
    auto *a = static_cast<TkrAttribute *>(object);
    TfrmEntity::ShowWindow(Owner(), nullptr, a->Entity(), a);
}

QString TfrmAttrList::DeleteKind() const
{
    return u"属性"_s;
}

QString TfrmAttrList::DeleteRefusal(const QList<void *> &objects) const
{
    return TkrAttrRows::DeleteRefusal(Attributes(objects));
}

void TfrmAttrList::FreeObjects(const QList<void *> &objects)
{
    TkrAttrRows::FreeAttributes(Model(), Attributes(objects));
}

void TfrmAttrList::ChangeDomainExecute()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    // With several rows selected, the first row's domain stands for the whole selection when the
    // picker opens; the domains of the others are not looked at.
    TkrDomain *domain = AttrRows()->ObjectAt<TkrAttribute>(rows.first())->Domain();
    if (TfrmSelectDomain::ShowWindow(Model(), domain) != QDialog::Accepted)
        return;
    AttrRows()->ApplyDomain(rows, domain);
    UpdateActions();
}

void TfrmAttrList::CreateDomainExecute()
{
    const QList<int> rows = SelectedRows();
    // The command's enabling test is repeated because this method is public and can be called
    // without the action.
    if (!AttrRows()->CanCreateDomain(rows))
        return;
    {
        // The inner scope ends the batch before Refill, so the list is rebuilt only after the
        // batch is closed.
        const TkrModelBatch batch(Model());
        AttrRows()->CreateDomains(rows);
    }
    Refill();
}
