/*
 * Runs a modal picker that hands back one domain of the model, or null for the explicit "no
 * domain" row. The constructor fills the group box and the list, and a change of group rebuilds
 * the list, which drops the selection. Each list row carries its domain pointer as item data, so
 * preselecting and reading the result go by pointer, not by name. ShowWindow wraps this in the
 * order that matters: restore the layout, preselect, run the modal loop, read the selection, save
 * the layout. The caller's domain is written only on an accepted, valid choice.
 */
#include "editors/fseldomain.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/krreg.h"
#include "controls/formgeometry.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "editorrules/listrows.h"
#include "model/domain.h"
#include "model/modelinstance.h"

using namespace Qt::StringLiterals;

std::function<void(TfrmSelectDomain *)> TfrmSelectDomain::OnShown;

namespace {

const QString kKey = u"GUI\\SELDOMAIN"_s;
// Item data role in column 0 that holds the row's TkrDomain pointer as void*; null marks the "no
// domain" row.
constexpr int kDomainRole = Qt::UserRole + 1;

} // namespace

TfrmSelectDomain::TfrmSelectDomain(TkrModelInstance *model, QWidget *parent) : QDialog(parent), FModel(model)
{
    setObjectName(u"frmSelectDomain"_s);
    setWindowTitle(u"ドメインの選択"_s);
    setWindowIcon(MainImage(64));
    resize(360, 340);
    auto *root = new QVBoxLayout(this);
    auto *groupLabel = new QLabel(u"ドメイングループ"_s, this);
    cmbGroup = new QComboBox(this);
    cmbGroup->setObjectName(u"cmbGroup"_s);
    cmbGroup->setMaxVisibleItems(20);
    groupLabel->setBuddy(cmbGroup);
    root->addWidget(groupLabel);
    root->addWidget(cmbGroup);
    auto *listLabel = new QLabel(u"ドメイン"_s, this);
    lstDomain = new QTreeWidget(this);
    lstDomain->setObjectName(u"lstDomain"_s);
    lstDomain->setRootIsDecorated(false);
    lstDomain->setUniformRowHeights(true);
    lstDomain->setSelectionMode(QAbstractItemView::SingleSelection);
    lstDomain->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstDomain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstDomain->setHeaderLabels({u"属性名"_s, u"カラム名"_s, u"データ型"_s});
    lstDomain->setColumnWidth(1, 120);
    lstDomain->setColumnWidth(2, 100);
    // The first column takes up the leftover width, so the last section must not stretch as well
    // or it would lose its set width.
    lstDomain->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lstDomain->header()->setStretchLastSection(false);
    listLabel->setBuddy(lstDomain);
    root->addWidget(listLabel);
    root->addWidget(lstDomain, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(u"OK"_s, this);
    btnOK->setObjectName(u"btnOK"_s);
    btnOK->setDefault(true);
    auto *cancel = new QPushButton(u"キャンセル"_s, this);
    cancel->setObjectName(u"btnCancel"_s);
    auto *help = new QPushButton(u"ヘルプ"_s, this);
    help->setObjectName(u"btnHelp"_s);
    buttons->addWidget(btnOK);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    root->addLayout(buttons);
    // Current and selected are separate states in Qt, so both are checked before the dialog
    // closes.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (lstDomain->currentItem() && lstDomain->currentItem()->isSelected())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    SetFormHelp(this, help, 14000);
    // Going through the button means a double click does nothing while OK is disabled.
    connect(lstDomain, &QTreeWidget::itemDoubleClicked, this, [this] { btnOK->click(); });
    connect(lstDomain, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateOk(); });

    TkrNamedObjectList groups;
    FModel->DomainGroups().AddToStrings(groups);
    cmbGroup->addItem(u"<全てのドメイン>"_s, QVariant::fromValue<void *>(nullptr));
    for (const TkrNamedObject &g : groups)
        cmbGroup->addItem(g.Name, QVariant::fromValue<void *>(g.Object));
    cmbGroup->setCurrentIndex(0);
    // Connected only after the box is filled, since adding the first item already changes the
    // index; the list is then built once by the call below.
    connect(cmbGroup, &QComboBox::currentIndexChanged, this, [this] { RefreshList(); });
    RefreshList();
}

void TfrmSelectDomain::RefreshList()
{
    lstDomain->setUpdatesEnabled(false);
    // Repainting and the OK state are restored however the function is left, after the selection
    // has been cleared.
    const auto done = qScopeGuard([this] {
        lstDomain->setUpdatesEnabled(true);
        UpdateOk();
    });
    lstDomain->clear();
    const void *group = cmbGroup->currentIndex() > 0 ? cmbGroup->currentData().value<void *>() : nullptr;
    QList<QTreeWidgetItem *> items;
    auto *none = new QTreeWidgetItem(QStringList{u"<ドメインなし>"_s, QString(), QString()});
    none->setData(0, kDomainRole, QVariant::fromValue<void *>(nullptr));
    items.append(none);
    const TkrDomainList &domains = FModel->Domains();
    // Walks backwards: domains A, B, C give the rows "no domain", C, B, A. An empty model starts
    // at -1 and leaves just the first row.
    for (qsizetype i = domains.Count() - 1; i >= 0; --i) {
        TkrDomain *d = domains[i];
        // The index is tested as well as the pointer, because group is null for row 0 and would
        // otherwise keep only domains without a group.
        if (cmbGroup->currentIndex() > 0 && static_cast<const void *>(d->DomainGroupObject()) != group)
            continue;
        auto *item = new QTreeWidgetItem(QStringList{d->Name(), d->ColumnName(), d->GetStrType()});
        item->setData(0, kDomainRole, QVariant::fromValue<void *>(d));
        items.append(item);
    }
    lstDomain->addTopLevelItems(items);
    lstDomain->setCurrentItem(nullptr);
    lstDomain->clearSelection();
}

void TfrmSelectDomain::Preselect(const TkrDomain *domain)
{
    // Searches from the bottom, so null is matched last, at row 0. A domain that isn't listed
    // leaves the selection as it was.
    for (int r = lstDomain->topLevelItemCount() - 1; r >= 0; --r) {
        QTreeWidgetItem *item = lstDomain->topLevelItem(r);
        if (item->data(0, kDomainRole).value<void *>() == domain) {
            lstDomain->setCurrentItem(item);
            item->setSelected(true);
            lstDomain->scrollToItem(item);
            return;
        }
    }
}

TkrDomain *TfrmSelectDomain::SelectedDomain(bool *valid) const
{
    // A null result is ambiguous by itself: it means either the "no domain" row or no selection,
    // and valid tells them apart.
    QTreeWidgetItem *item = lstDomain->currentItem();
    *valid = item && item->isSelected();
    return *valid ? static_cast<TkrDomain *>(item->data(0, kDomainRole).value<void *>()) : nullptr;
}

void TfrmSelectDomain::UpdateOk()
{
    btnOK->setEnabled(!lstDomain->selectedItems().isEmpty());
}

int TfrmSelectDomain::ShowWindow(TkrModelInstance *AModel, TkrDomain *&ADomain, QWidget *parent)
{
    TfrmSelectDomain f(AModel, parent);
    LoadFormGeometry(&f, kKey);
    {
        TkrRegistry reg;
        if (reg.KeyExists(kKey) && reg.OpenKey(kKey, false)) {
            // The present width is passed along as the fallback for a column with no stored value.
            for (int i = 0; i < f.lstDomain->columnCount(); ++i)
                f.lstDomain->setColumnWidth(i, reg.GetInteger(ListColumnValueName(i), f.lstDomain->columnWidth(i)));
            reg.CloseKey();
        }
    }
    f.Preselect(ADomain);
    // Queued, so the hook runs once exec() is processing events rather than before the dialog is
    // up.
    if (OnShown)
        QMetaObject::invokeMethod(&f, [&f] { OnShown(&f); }, Qt::QueuedConnection);
    const int result = f.exec();
    bool valid = false;
    TkrDomain *chosen = f.SelectedDomain(&valid);
    // The layout is saved after Cancel too, as the result is not looked at until later.
    SaveFormGeometry(&f, kKey);
    {
        TkrRegistry reg;
        if (reg.OpenKey(kKey, true)) {
            for (int i = 0; i < f.lstDomain->columnCount(); ++i)
                reg.WriteInteger(ListColumnValueName(i), f.lstDomain->columnWidth(i));
            reg.CloseKey();
        }
    }
    // An accepted dialog without a selected row counts as cancelled, and ADomain keeps its old
    // value.
    if (result != QDialog::Accepted || !valid)
        return QDialog::Rejected;
    ADomain = chosen;
    return QDialog::Accepted;
}
