/*
 * Lists connections found by the global ScanOldConnections and copies the selected ones into the
 * caller's list view. ShowWindow drives it all: it builds the dialog, restores the layout, scans,
 * runs the dialog and imports only after it was accepted. Row r of the list stands for FRows[r],
 * and the import depends on that. Rows of the caller's list carry an image index and a count of
 * sub-texts as item data, which lets them be turned into TkrLogonItem and back.
 */
#include "dbgui/fconnection.h"

#include "common/krreg.h"
#include "controls/krcomctrls.h"
#include "controls/krimagelist.h"
#include "platform/msgbox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kConnectionLayoutKey = u"GUI\\CONNECTION"_s;
// Default widths of columns 0 to 6. The eighth column has none because the header stretches its
// last section over the remaining space.
const int kColumnWidths[] = {90, 140, 90, 100, 150, 60, 110};

} // namespace

TfrmConnection::TfrmConnection(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmConnection"_s);
    setWindowTitle(u"接続先リスト取込"_s);
    setWindowIcon(MainImage(49));
    auto *root = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(u"tlbConnection"_s);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actImport = bar->addAction(ButtonImage(18), u"取込(&I)"_s);
    actImport->setObjectName(u"actImport"_s);
    actExit = bar->addAction(ButtonImage(19), u"終了(&X)"_s);
    actExit->setObjectName(u"actExit"_s);
    root->addWidget(bar);
    root->addWidget(new QLabel(u"異なるバージョンのKreranoに登録された接続先リストを取り込みます"_s, this));
    lstUserID = new TkrListView(this);
    lstUserID->setObjectName(u"lstUserID"_s);
    lstUserID->setRootIsDecorated(false);
    lstUserID->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstUserID->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstUserID->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstUserID->setHeaderLabels({u"バージョン"_s, u"データベースタイプ"_s, u"ユーザーID"_s, u"データベース"_s,
                                u"コメント"_s, u"サーバー"_s, u"ポート"_s, u"OS/Windows認証"_s});
    lstUserID->header()->setStretchLastSection(true);
    root->addWidget(lstUserID);
    resize(751, 349);
    // The action only closes the dialog with Accepted; the import itself happens in ShowWindow
    // after exec returns.
    connect(actImport, &QAction::triggered, this, &QDialog::accept);
    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    auto update = [this] { actImport->setEnabled(!lstUserID->selectedItems().isEmpty()); };
    connect(lstUserID, &QTreeWidget::itemSelectionChanged, this, update);
    // Sets the first state by hand, as no selection signal has come yet: without a selection the
    // import action is disabled.
    update();
}

void TfrmConnection::LoadLayout()
{
    if (!gRegistry->OpenKey(kConnectionLayoutKey, true))
        return;
    // Values not yet stored fall back to the current size, which is the one the constructor set.
    resize(gRegistry->GetInteger(u"Width"_s, width()), gRegistry->GetInteger(u"Height"_s, height()));
    for (int c = 0; c < 7; ++c)
        lstUserID->header()->resizeSection(c, gRegistry->GetInteger(u"Col%1"_s.arg(c), kColumnWidths[c]));
    gRegistry->CloseKey();
}

void TfrmConnection::SaveLayout()
{
    if (!gRegistry->OpenKey(kConnectionLayoutKey, true))
        return;
    gRegistry->WriteInteger(u"Width"_s, width());
    gRegistry->WriteInteger(u"Height"_s, height());
    // Writes the names LoadLayout reads, Col0 to Col6. Both loops must keep to the length of
    // kColumnWidths.
    for (int c = 0; c < 7; ++c)
        gRegistry->WriteInteger(u"Col%1"_s.arg(c), lstUserID->header()->sectionSize(c));
    gRegistry->CloseKey();
}

void TfrmConnection::closeEvent(QCloseEvent *e)
{
    SaveLayout();
    QDialog::closeEvent(e);
}

void TfrmConnection::keyPressEvent(QKeyEvent *e)
{
    // Handles Ctrl+A for the whole dialog, so it also works while the focus is outside the list.
    // Other keys go on to QDialog, where Escape rejects.
    if (e->key() == Qt::Key_A && (e->modifiers() & Qt::ControlModifier)) {
        lstUserID->selectAll();
        lstUserID->setFocus();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmConnection::ScanOldConnections()
{
    // The leading :: picks the global function; without it the method would call itself.
    FRows = ::ScanOldConnections();
    lstUserID->clear();
    for (const TkrOldConnection &row : std::as_const(FRows)) {
        // Items are appended in the order of FRows. Sorting or removing list rows afterwards would
        // make ImportConnections pick the wrong entries.
        auto *i = new QTreeWidgetItem(lstUserID);
        i->setText(0, row.code);
        // Sub-texts 0 to 6 go to columns 1 to 7, behind the code in column 0. A missing one leaves
        // its cell empty.
        for (int s = 0; s < 7; ++s)
            i->setText(s + 1, row.sub.value(s));
    }
}

void TfrmConnection::ImportConnections(TkrListView *AList)
{
    QList<TkrOldConnection> chosen;
    for (int r = 0; r < lstUserID->topLevelItemCount(); ++r)
        if (lstUserID->topLevelItem(r)->isSelected())
            chosen << FRows[r];
    // Rebuilds the caller's rows as items, so that ImportOldConnections receives the existing
    // connections together with the chosen ones.
    QList<TkrLogonItem> items;
    for (int r = 0; r < AList->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *v = AList->topLevelItem(r);
        TkrLogonItem item;
        item.caption = v->text(0);
        item.imageIndex = v->data(0, Qt::UserRole).toInt();
        // The number of sub-texts is stored with the row, because an empty cell does not tell an
        // empty sub-text from none.
        const int count = v->data(0, Qt::UserRole + 1).toInt();
        for (int s = 0; s < count; ++s)
            item.sub << v->text(s + 1);
        items << item;
    }
    // Entries from this index on are taken as the new ones: with 5 rows before and 7 after, items
    // 5 and 6 are added to the view. Changes to the first 5 would not show.
    const qsizetype before = items.size();
    const bool stored = ImportOldConnections(*gRegistry, chosen, items);
    for (qsizetype n = before; n < items.size(); ++n) {
        auto *v = new QTreeWidgetItem(AList);
        v->setText(0, items[n].caption);
        // Uses the same two roles that are read above, so a later import can read these rows back.
        v->setData(0, Qt::UserRole, items[n].imageIndex);
        v->setData(0, Qt::UserRole + 1, int(items[n].sub.size()));
        for (qsizetype s = 0; s < items[n].sub.size(); ++s)
            v->setText(int(s) + 1, items[n].sub[s]);
    }
    lstUserID->clearSelection();
    // The new rows are already in the view when this message appears; a failed save does not take
    // them out again.
    if (!stored)
        MsgBox(gRegistry->SaveErrorMessage(), MB_OK | MB_ICONERROR);
}

bool TfrmConnection::ShowWindow(TkrListView *AList)
{
    TfrmConnection form(QApplication::activeWindow());
    form.LoadLayout();
    form.ScanOldConnections();
    // With nothing to import the dialog is never shown, and the caller gets false as after a
    // cancel.
    if (form.FRows.isEmpty()) {
        MsgBox(u"取込可能な接続情報が見つかりません。"_s, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const bool ok = form.exec() == QDialog::Accepted;
    // Comes before the test of the result, so size and column widths are kept after a cancel too.
    form.SaveLayout();
    if (!ok)
        return false;
    // The dialog is closed but still exists here, so its selection can still be read.
    form.ImportConnections(AList);
    MsgBox(u"接続情報を取り込みました。"_s, MB_OK | MB_ICONINFORMATION);
    return true;
}
