/*
 * Offers the tables and views placed on a diagram page together with the columns of the selected
 * ones, and adds the choice to the view being edited. The table list drives the column list
 * through TableClick; OK passes both selections to the picker rules, whose new rows are appended
 * to the owner's grids. FColumns ties the steps together, as its entries match the column list row
 * by row. The constructor leaves the table list empty, so LoadTables has to run before the dialog
 * is shown.
 */
#include "editors/fseltable.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "controls/formgeometry.h"
#include "common/krreg.h"
#include "controls/krimagelist.h"
#include "controls/krstdctl.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "controls/modelhost.h"
#include "editors/editoraction.h"
#include "editors/fview.h"
#include "model/entity.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

std::function<void(TfrmSelectTable *)> TfrmSelectTable::OnShown;

namespace {

const QString kSelTableLayoutKey = u"GUI/SELTABLE"_s;
constexpr int kTableObjectRole = Qt::UserRole;

// The pointer must come back from void * as the type it went in with, TkrModelObject *. LoadTables
// therefore converts entities and views to that base before storing them; a derived pointer stored
// directly could give a wrong address here.
TkrModelObject *TableRowObject(const QListWidgetItem *item)
{
    return static_cast<TkrModelObject *>(item->data(kTableObjectRole).value<void *>());
}

} // namespace

TfrmSelectTable::TfrmSelectTable(TfrmView *AOwner, TkrViewInstance *AView, TkrModelView *AModelView)
    : QDialog(AOwner), FOwner(AOwner), FView(AView), FModelView(AModelView)
{
    setObjectName(u"frmSelectTable"_s);
    setWindowTitle(u"テーブル・カラムの選択"_s);
    setProperty("HelpContext", 14200);
    setWindowIcon(MainImage(88));
    resize(520, 380);
    auto *v = new QVBoxLayout(this);
    spl1 = new QSplitter(Qt::Horizontal, this);
    spl1->setObjectName(u"spl1"_s);
    auto list = [this](const char *name, const QString &caption) {
        auto *w = new QWidget(spl1);
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(caption, w));
        auto *box = new TkrListBox(w);
        box->setObjectName(QLatin1String(name));
        box->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->addWidget(box, 1);
        return box;
    };
    lstTable = list("lstTable", u"選択可能なテーブル・ビュー"_s);
    // The list sorts itself by name, so a row number says nothing about load order; each item
    // carries its own object instead.
    lstTable->setSortingEnabled(true);
    lstColumn = list("lstColumn", u"選択可能なカラム"_s);
    spl1->setStretchFactor(1, 1);
    v->addWidget(spl1, 1);
    actOk = new QAction(u"OK"_s, this);
    actOk->setObjectName(u"actOk"_s);
    QPushButton *ok = AddOkCancelHelpRow(this, v).Ok;
    // The button only triggers the action and copies its enabled state, so code that switches OK
    // needs to touch actOk alone.
    connect(ok, &QPushButton::clicked, actOk, &QAction::trigger);
    connect(actOk, &QAction::enabledChanged, ok, &QPushButton::setEnabled);
    connect(actOk, &QAction::triggered, this, [this] {
        if (lstTable->selectedItems().isEmpty())
            return;
        ApplySelection();
        accept();
    });
    connect(lstTable, &QListWidget::itemSelectionChanged, this, &TfrmSelectTable::TableClick);
    actOk->setEnabled(false);
    ok->setEnabled(false);
}

void TfrmSelectTable::LoadTables()
{
    // Signals are held back during the rebuild, so TableClick does not run on a half-filled list.
    QSignalBlocker b(lstTable);
    lstTable->clear();
    if (!FModelView)
        return;
    auto add = [this](const QString &name, TkrModelObject *o, int image) {
        auto *item = new QListWidgetItem(MainImage(image), name);
        item->setData(kTableObjectRole, QVariant::fromValue(static_cast<void *>(o)));
        lstTable->addItem(item);
    };
    for (TkrEntity *e : FModelView->Entities())
        add(e->Instance()->PhysicalName(), e->Instance(), 66);
    // The view being edited is left out, so it cannot be chosen as its own source.
    for (TkrView *box : FModelView->Views())
        if (box->Instance() != FView)
            add(box->Instance()->PhysicalName(), box->Instance(), 68);
}

// The selected tables in list order.
static QList<TkrModelObject *> SelectedTables(const TkrListBox *list)
{
    QList<TkrModelObject *> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            out.append(TableRowObject(list->item(i)));
    return out;
}

void TfrmSelectTable::TableClick()
{
    lstColumn->setUpdatesEnabled(false);
    // Clearing drops the column selection too: a change among the tables starts the column choice
    // afresh.
    lstColumn->clear();
    FColumns = PickerColumns(SelectedTables(lstTable));
    for (const TkrPickerColumn &c : FColumns)
        lstColumn->addItem(c.Text);
    lstColumn->setUpdatesEnabled(true);
    actOk->setEnabled(!lstTable->selectedItems().isEmpty());
}

void TfrmSelectTable::ApplySelection()
{
    for (int i = 0; i < FColumns.size() && i < lstColumn->count(); ++i)
        FColumns[i].Selected = lstColumn->item(i)->isSelected();
    // These are local copies for the picker rules to extend. Only rows past the old sizes go to
    // the editor: with 2 FROM rows before and 3 after, just the one at index 2 is appended. This
    // relies on ApplyPickerSelection adding at the end and leaving earlier rows in place.
    QList<TkrViewFromRow> from = FOwner->FromRows();
    QList<TkrViewColRow> cols = FOwner->ColumnRows();
    const qsizetype oldFrom = from.size();
    const qsizetype oldCols = cols.size();
    ApplyPickerSelection(*FOwner->Owner()->Model()->Instance(), SelectedTables(lstTable), FColumns, from, cols);
    for (qsizetype i = oldFrom; i < from.size(); ++i)
        FOwner->AppendFromRow(from.at(i));
    for (qsizetype i = oldCols; i < cols.size(); ++i)
        FOwner->AppendColumnRow(cols.at(i));
}

int TfrmSelectTable::ShowWindow(TfrmView *AOwner, TkrViewInstance *AView, TkrModelView *AModelView)
{
    TfrmSelectTable f(AOwner, AView, AModelView);
    LoadFormGeometry(&f, kSelTableLayoutKey);
    {
        TkrRegistry reg;
        if (reg.KeyExists(kSelTableLayoutKey) && reg.OpenKey(kSelTableLayoutKey, false)) {
            const QList<int> sizes = f.spl1->sizes();
            const int tab = reg.GetInteger(u"TabWidth"_s, sizes.value(0));
            // The total width is kept: panes of 200 and 300 with a stored 150 become 150 and 350.
            // A stored width beyond the total leaves 1 for the columns instead of a negative size.
            f.spl1->setSizes({tab, std::max(1, sizes.value(0) + sizes.value(1) - tab)});
            reg.CloseKey();
        }
    }
    f.LoadTables();
    // Being queued, the call waits until exec runs its event loop; with f as context object it is
    // dropped if the dialog goes first.
    if (OnShown)
        QMetaObject::invokeMethod(&f, [&f] { OnShown(&f); }, Qt::QueuedConnection);
    const int result = f.exec();
    SaveFormGeometry(&f, kSelTableLayoutKey);
    TkrRegistry reg;
    if (reg.OpenKey(kSelTableLayoutKey, true)) {
        reg.WriteInteger(u"TabWidth"_s, f.spl1->sizes().value(0));
        reg.CloseKey();
    }
    return result;
}
