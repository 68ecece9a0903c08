/*
 * Lets the user pick attributes of one entity in a modal list and hands back their column names.
 * The constructor builds the widgets, fills the list once and sets the OK state, which follows the
 * selection from there on. Double-click and Enter in the list accept without asking the OK button.
 * The static entry point covers the dialog's whole life: it restores the stored geometry, runs the
 * dialog, reads the choice and stores the geometry again whatever the answer was.
 */
#include "editors/fselfield.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/krreg.h"
#include "controls/krcomctrls.h"
#include "controls/krhhelp.h"
#include "model/attribute.h"
#include "model/entity.h"

using namespace Qt::StringLiterals;

namespace {

const QString kSelFieldLayoutKey = u"GUI/SELFIELD"_s;
constexpr int kSelFieldHelpContext = 14100;

} // namespace

TfrmSelectField::TfrmSelectField(QWidget *AOwner, TkrEntityInstance *AEntity)
    : QDialog(AOwner)
    , FEntity(AEntity)
{
    setObjectName(u"frmSelectField"_s);
    setWindowTitle(u"エンティティ属性の選択"_s);
    setProperty("HelpContext", kSelFieldHelpContext);
    resize(420, 320);
    auto *root = new QVBoxLayout(this);
    auto *label = new QLabel(u"選択可能な属性"_s, this);
    root->addWidget(label);
    lstAttr = new TkrListView(this);
    lstAttr->setObjectName(u"lstAttr"_s);
    lstAttr->setHeaderLabels({u"属性名"_s, u"カラム名"_s, u"データ型"_s});
    lstAttr->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstAttr->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstAttr->setRootIsDecorated(false);
    lstAttr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstAttr->header()->setStretchLastSection(false);
    lstAttr->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lstAttr->setColumnWidth(1, 120);
    lstAttr->setColumnWidth(2, 100);
    root->addWidget(lstAttr, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    btnOk = new QPushButton(u"OK"_s, this);
    btnOk->setObjectName(u"btnOk"_s);
    auto *btnCancel = new QPushButton(u"キャンセル"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    auto *btnHelp = new QPushButton(u"ヘルプ"_s, this);
    btnHelp->setObjectName(u"btnHelp"_s);
    row->addWidget(btnOk);
    row->addWidget(btnCancel);
    row->addWidget(btnHelp);
    root->addLayout(row);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpContext(kSelFieldHelpContext); });
    connect(lstAttr, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(lstAttr, &QTreeWidget::itemSelectionChanged, this, &TfrmSelectField::UpdateOk);
    FillList();
    // Filling the list selects nothing and so sends no selection signal; this call gives OK its
    // first, disabled state.
    UpdateOk();
}

void TfrmSelectField::FillList()
{
    lstAttr->clear();
    // Without an entity the list stays empty, and OK with it disabled.
    if (!FEntity)
        return;
    for (TkrAttribute *a : FEntity->Attributes()) {
        auto *item = new QTreeWidgetItem(lstAttr, {a->Name(), a->ColumnName(), a->GetStrType()});
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(a)));
    }
}

void TfrmSelectField::UpdateOk()
{
    btnOk->setEnabled(!lstAttr->selectedItems().isEmpty());
}

QStringList TfrmSelectField::Chosen() const
{
    QStringList names;
    // Walks the rows from top to bottom, since selectedItems promises no row order. If row 2 was
    // selected first and then row 0, the names still come out for 0, then 2.
    for (int i = 0; i < lstAttr->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lstAttr->topLevelItem(i);
        if (item->isSelected())
            names << item->text(1);
    }
    return names;
}

void TfrmSelectField::keyPressEvent(QKeyEvent *e)
{
    // Enter in the list closes with OK even while the button is disabled.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && lstAttr->hasFocus()) {
        // Returning here keeps the key from QDialog, whose own handling of Enter clicks the
        // default button. An empty selection is accepted too, so ShowWindow can answer 1 with an
        // empty list.
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

int TfrmSelectField::ShowWindow(QWidget *AOwner, TkrEntityInstance *AEntity, QStringList &AttrList)
{
    TfrmSelectField dlg(AOwner, AEntity);
    {
        // The block ends this registry object before the modal loop starts; a second one does the
        // writing afterwards.
        TkrRegistry reg;
        if (reg.OpenKey(kSelFieldLayoutKey, false)) {
            // The present values serve as defaults, so a missing entry leaves that coordinate as
            // it was.
            dlg.move(reg.GetInteger(u"Left"_s, dlg.x()), reg.GetInteger(u"Top"_s, dlg.y()));
            dlg.resize(reg.GetInteger(u"Width"_s, dlg.width()), reg.GetInteger(u"Height"_s, dlg.height()));
            for (int c = 0; c < 3; ++c)
                dlg.lstAttr->setColumnWidth(c, reg.GetInteger(u"COL%1"_s.arg(c), dlg.lstAttr->columnWidth(c)));
        }
    }
    const int result = dlg.exec() == QDialog::Accepted ? 1 : 2;
    if (result == 1)
        AttrList = dlg.Chosen();
    TkrRegistry reg;
    if (reg.OpenKey(kSelFieldLayoutKey, true)) {
        // After exec the dialog is hidden but still alive, so its geometry and column widths can
        // be read.
        reg.WriteInteger(u"Left"_s, dlg.x());
        reg.WriteInteger(u"Top"_s, dlg.y());
        reg.WriteInteger(u"Width"_s, dlg.width());
        reg.WriteInteger(u"Height"_s, dlg.height());
        for (int c = 0; c < 3; ++c)
            reg.WriteInteger(u"COL%1"_s.arg(c), dlg.lstAttr->columnWidth(c));
    }
    return result;
}
