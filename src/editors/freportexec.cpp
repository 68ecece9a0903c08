/*
 * Lets the user pick a report definition, the objects to describe, a folder and an entity order,
 * then hands them to the report writer as one request. Selecting a definition reads its kind from
 * its file and rebuilds the object list; selecting objects decides whether output is allowed. Item
 * rows carry an index into FRows, so the two must be rebuilt together. A program-wide state
 * remembers the last order and the rows left out, across windows. While a run is active FRunning
 * blocks closing and a second start.
 */
#include "editors/freportexec.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "common/kroption.h"
#include "common/krreg.h"
#include "controls/escapewatch.h"
#include "controls/formgeometry.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "controls/krstdctl.h"
#include "diagram/model.h"
#include "appcore/pageselection.h"
#include "model/modelinstance.h"
#include "platform/msgbox.h"
#include "report/reportfile.h"
#include "report/reportvalues.h"

using namespace Qt::StringLiterals;

namespace {

const QString kReportExecLayoutKey = u"GUI\\REPORTEXEC"_s;
constexpr int kRowRole = Qt::UserRole;

// The style hint makes Qt look for another fixed-width font when the named family is not
// installed, so columns of text still line up.
QFont GothicFont()
{
    QFont font(u"ＭＳ ゴシック"_s);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// Shared set-up of both lists: flat, read-only, selected by whole rows. Uniform row heights spare
// the view from measuring each item, which matters for long object lists. The selection mode is
// left to the caller, since the two lists differ in it.
QTreeWidget *NewList(QWidget *parent, const char *name, const QStringList &columns)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setFont(GothicFont());
    return list;
}

} // namespace

// Held in a replaceable function so that the folder choice can be answered without a native
// dialog. An empty string means cancelled.
std::function<QString(QWidget *, const QString &)> TfrmReportExec::FolderDialog = [](QWidget *parent,
                                                                                     const QString &start) {
    return QFileDialog::getExistingDirectory(parent, u"フォルダを選択して下さい。"_s, start, QFileDialog::ShowDirsOnly);
};

// Builds the widgets first, then the connections, and only then loads the layout, the remembered
// order and the definitions, because those steps act on widgets and signals that must already
// exist. The selected objects are copied, so the caller's list may change while the window is
// open.
TfrmReportExec::TfrmReportExec(TkrModelHost *owner, const GTSelectedObjectList &selected, QWidget *parent)
    : QDialog(parent)
    , FOwner(owner)
    , FSelObjLst(selected)
{
    setObjectName(u"frmReportExec"_s);
    setWindowTitle(u"レポート出力"_s);
    setWindowIcon(MainImage(93));
    resize(452, 349);
    auto *root = new QVBoxLayout(this);

    auto *pnlTop = new QWidget(this);
    pnlTop->setObjectName(u"pnlTop"_s);
    auto *top = new QGridLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    auto *lblXlsFile = new QLabel(u"出力先フォルダ"_s, pnlTop);
    txtXlsFile = new TkrStrEdit(pnlTop);
    txtXlsFile->setObjectName(u"txtXlsFile"_s);
    txtXlsFile->SetRequired(true);
    txtXlsFile->setFont(GothicFont());
    lblXlsFile->setBuddy(txtXlsFile);
    btnXLSFile = new QPushButton(u"…"_s, pnlTop);
    btnXLSFile->setObjectName(u"btnXLSFile"_s);
    btnXLSFile->setFixedSize(25, 25);
    // Clicking the button leaves the keyboard focus where it was, for instance in the folder box.
    btnXLSFile->setFocusPolicy(Qt::NoFocus);
    auto *rdoSortType = new QGroupBox(u"エンティティ出力順"_s, pnlTop);
    rdoSortType->setObjectName(u"rdoSortType"_s);
    auto *sort = new QHBoxLayout(rdoSortType);
    rdoLogical = new QRadioButton(u"論理名順"_s, rdoSortType);
    rdoLogical->setObjectName(u"rdoLogical"_s);
    rdoPhysical = new QRadioButton(u"物理名順"_s, rdoSortType);
    rdoPhysical->setObjectName(u"rdoPhysical"_s);
    // Logical order is the default until a run has been started from this window; after that the
    // remembered order replaces it further down.
    rdoLogical->setChecked(true);
    sort->addWidget(rdoLogical);
    sort->addWidget(rdoPhysical);
    top->addWidget(lblXlsFile, 0, 0, 1, 2);
    top->addWidget(txtXlsFile, 1, 0);
    top->addWidget(btnXLSFile, 1, 1);
    top->addWidget(rdoSortType, 2, 0, 1, 2);
    root->addWidget(pnlTop);

    apl1 = new QSplitter(Qt::Horizontal, this);
    apl1->setObjectName(u"apl1"_s);
    lstReport = NewList(apl1, "lstReport", {u"レポート名"_s});
    lstReport->setSelectionMode(QAbstractItemView::SingleSelection);
    lstReport->header()->setStretchLastSection(true);
    lstItem = NewList(apl1, "lstItem", {u"対象オブジェクト"_s, u"物理名"_s});
    lstItem->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstItem->setColumnWidth(1, 120);
    lstItem->installEventFilter(this);
    apl1->addWidget(lstReport);
    apl1->addWidget(lstItem);
    // Only the item list has a stretch factor, so extra width from resizing goes to it and the
    // definition list keeps its size.
    apl1->setStretchFactor(1, 1);
    apl1->setSizes({160, 280});
    root->addWidget(apl1, 1);

    auto *pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(u"pnlBottom"_s);
    auto *bottom = new QGridLayout(pnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    auto *hint = new QLabel(u"※Escキーで出力を中断"_s, pnlBottom);
    QFont bold = hint->font();
    bold.setBold(true);
    hint->setFont(bold);
    lblProgress = new QLabel(pnlBottom);
    lblProgress->setObjectName(u"lblProgress"_s);
    auto *btnOK = new QPushButton(u"出力"_s, pnlBottom);
    btnOK->setObjectName(u"btnOK"_s);
    auto *btnCancel = new QPushButton(u"閉じる"_s, pnlBottom);
    btnCancel->setObjectName(u"btnCancel"_s);
    auto *btnHelp = new QPushButton(u"ヘルプ"_s, pnlBottom);
    btnHelp->setObjectName(u"btnHelp"_s);
    bottom->addWidget(hint, 0, 0);
    bottom->addWidget(lblProgress, 1, 0);
    bottom->setColumnStretch(0, 1);
    bottom->addWidget(btnOK, 1, 1);
    bottom->addWidget(btnCancel, 1, 2);
    bottom->addWidget(btnHelp, 1, 3);
    root->addWidget(pnlBottom);

    actOk = new QAction(u"出力"_s, this);
    actOk->setObjectName(u"actOk"_s);
    actOk->setStatusTip(u"管理資料をExcelファイルに出力します。"_s);
    actOk->setToolTip(u"出力"_s);
    actExit = new QAction(u"キャンセル"_s, this);
    actExit->setObjectName(u"actExit"_s);
    actHelp = new QAction(u"ヘルプ"_s, this);
    actHelp->setObjectName(u"actHelp"_s);
    actHelp->setStatusTip(u"ヘルプを表示します。"_s);
    connect(actOk, &QAction::triggered, this, &TfrmReportExec::actOkExecute);
    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    connect(actHelp, &QAction::triggered, this, [] { ShowHelpContext(12200); });
    // A plain push button does not follow an action by itself, so the enabled state is copied
    // whenever the action changes. The click goes the other way, through the action, which ignores
    // it while disabled.
    connect(actOk, &QAction::changed, btnOK, [this, btnOK] { btnOK->setEnabled(actOk->isEnabled()); });
    connect(btnOK, &QPushButton::clicked, actOk, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, actExit, &QAction::trigger);
    SetFormHelp(this, btnHelp, 12200);
    connect(btnXLSFile, &QPushButton::clicked, this, &TfrmReportExec::btnXLSFileClick);
    connect(lstReport, &QTreeWidget::itemSelectionChanged, this, &TfrmReportExec::lstReportSelectItem);
    connect(lstItem, &QTreeWidget::itemSelectionChanged, this, &TfrmReportExec::actOkUpdate);

    // Rows of objects that go while the window is open go with them.
    if (FOwner)
        FOwner->Model()->Instance()->AddDestroyHook(this, [this](const TkrModelObject *gone) {
            // Backwards, because taking a row out shifts the rows after it; the indexes still to
            // be visited stay valid.
            for (int i = lstItem->topLevelItemCount() - 1; i >= 0; --i) {
                QTreeWidgetItem *item = lstItem->topLevelItem(i);
                // The index stored in the item is used, not its position in the list. FRows is not
                // shortened here, so after row 1 of 0 to 3 goes, the item now at position 1 still
                // finds its own entry 2.
                const TkrReportItemRow &row = FRows.at(item->data(0, kRowRole).toInt());
                if (row.Object.Get() == gone || row.Object.Gone())
                    delete lstItem->takeTopLevelItem(i);
            }
            actOkUpdate();
        });

    LoadLayout();
    // The logical button is already checked, so without an earlier run nothing needs to be done.
    if (ReportProgramState().DialogRan)
        (ReportProgramState().flgRepSort ? rdoLogical : rdoPhysical)->setChecked(true);
    // The folder starts from the options on each opening; a folder typed here is not written back
    // to them.
    txtXlsFile->setText(gOption.ERDFolder);
    LoadReportList();
    actOkUpdate();
}

// The hook captured this window, so it must be taken off before the window goes, or the next
// destroyed object would call into freed memory.
TfrmReportExec::~TfrmReportExec()
{
    if (FOwner)
        FOwner->Model()->Instance()->RemoveDestroyHook(this);
}

// Does nothing without an owner. A reportName that matches no definition just leaves the window
// with nothing selected.
void TfrmReportExec::ShowWindow(TkrModelHost *owner, const GTSelectedObjectList &selected, const QString &reportName)
{
    if (!owner)
        return;
    TkrMainHost *main = TkrMainHost::Main();
    TfrmReportExec form(owner, selected, main ? main->MainWidget() : nullptr);
    // Selected before the modal loop starts, so the object list is already filled when the window
    // appears.
    if (!reportName.isEmpty())
        form.SelectReport(reportName);
    form.exec();
    // Saved after the loop has ended but while the form still exists, whichever way it was closed.
    form.SaveLayout();
}

// The buttons, Escape and the title bar's close all end up here through reject. Returning without
// calling the base leaves the dialog open.
void TfrmReportExec::done(int r)
{
    // The run finishes first: its objects are being written.
    if (!FRunning)
        QDialog::done(r);
}

void TfrmReportExec::LoadLayout()
{
    LoadFormGeometry(this, kReportExecLayoutKey);
    TkrRegistry reg;
    // On a first use there is no stored layout, and the sizes set by the constructor stay.
    if (!reg.KeyExists(kReportExecLayoutKey) || !reg.OpenKey(kReportExecLayoutKey, false))
        return;
    // The splitter has no width of its own before the window is laid out:
    // the saved width is applied when it shows.
    FReportWidth = reg.GetInteger(u"ReportWidth"_s, -1);
    // The current width is the default, so a value missing from the key changes nothing. The names
    // are ITEM0 and ITEM1, the same ones SaveLayout writes.
    for (int c = 0; c < 2; ++c)
        lstItem->setColumnWidth(c, reg.GetInteger(u"ITEM"_s + QString::number(c), lstItem->columnWidth(c)));
    reg.CloseKey();
}

// Applies the saved splitter width on the first showing, when the splitter has real sizes to
// divide.
void TfrmReportExec::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FReportWidth < 0)
        return;
    // Both lists keep a part of the splitter, whatever width was saved.
    const int total = apl1->sizes().value(0) + apl1->sizes().value(1);
    // Each side gets at least a fifth. With a total of 440 the least is 88, so a saved 400 is cut
    // to 352 and the item list gets 88. The max calls keep the lower bound at 1 and the upper
    // bound no smaller than the lower, which std::clamp requires even for a tiny total.
    const int least = std::max(1, total / 5);
    const int report = std::clamp(FReportWidth, least, std::max(least, total - least));
    apl1->setSizes({report, std::max(least, total - report)});
    // Used up: a later show event must not undo what the user has dragged since.
    FReportWidth = -1;
}

// Writes the values LoadLayout reads, under the same names; a name changed in one must be changed
// in the other.
void TfrmReportExec::SaveLayout()
{
    SaveFormGeometry(this, kReportExecLayoutKey);
    TkrRegistry reg;
    if (!reg.OpenKey(kReportExecLayoutKey, true))
        return;
    reg.WriteInteger(u"ReportWidth"_s, apl1->sizes().value(0));
    for (int c = 0; c < 2; ++c)
        reg.WriteInteger(u"ITEM"_s + QString::number(c), lstItem->columnWidth(c));
    reg.CloseKey();
}

void TfrmReportExec::LoadReportList()
{
    lstReport->clear();
    for (const QString &name : ReportFileNames(gOption.ReportFolder, TkrReportFileKind::Definition))
        new QTreeWidgetItem(lstReport, {name});
}

// Making the item current in this single-selection list also selects it, which runs
// lstReportSelectItem. The object list is therefore loaded before this returns true.
bool TfrmReportExec::SelectReport(const QString &name)
{
    for (int i = 0; i < lstReport->topLevelItemCount(); ++i)
        if (lstReport->topLevelItem(i)->text(0) == name) {
            lstReport->setCurrentItem(lstReport->topLevelItem(i));
            return true;
        }
    return false;
}

// Reads the chosen definition's file to learn which kind of object it describes, then fills the
// object list to match. Every way out updates the output command, since the selection it depends
// on has just changed.
void TfrmReportExec::lstReportSelectItem()
{
    // What the last run told belongs to its report.
    if (!FRunning)
        lblProgress->clear();
    const QList<QTreeWidgetItem *> sel = lstReport->selectedItems();
    if (sel.isEmpty()) {
        actOkUpdate();
        return;
    }
    const TkrReportListKind kind = ReportListKind(
        ReportFilePath(gOption.ReportFolder, sel.first()->text(0), TkrReportFileKind::Definition));
    if (!kind.Error.isEmpty()) {
        // The list keeps what it showed.
        MsgBox(kind.Error, MB_OK | MB_ICONERROR);
        actOkUpdate();
        return;
    }
    if (kind.Listed)
        LoadItemList(kind.Kind);
    actOkUpdate();
}

// Rebuilds FRows and the item list for a kind. Which rows start out selected comes from
// ReportItemRows, given the active page's selection and the objects handed to the window, and is
// then adjusted by what the last run left out.
void TfrmReportExec::LoadItemList(TkrRepData kind)
{
    // The items go before FRows, so no item is left holding an index into an emptied list.
    lstItem->clear();
    FRows.clear();
    if (!FOwner)
        return;
    TkrModel *doc = FOwner->Model();
    FRows = ReportItemRows(kind, *doc->Instance(), SelectedModelObjects(doc->ActiveModelView()), FSelObjLst);
    // The rows left out of the last run of this report stay out, as long as
    // one row stays chosen.
    const TkrReportProgramState &state = ReportProgramState();
    // The memory applies only to the same definition in the same model. The model is recognised by
    // its address, which is compared and not dereferenced.
    const QList<QTreeWidgetItem *> report = lstReport->selectedItems();
    if (!report.isEmpty() && state.LastReport == report.first()->text(0) &&
        state.LastModel == quintptr(doc->Instance()) && !state.LastLeftOut.isEmpty()) {
        // Tests first whether any preselected row would survive. If A, B and C are preselected and
        // B was left out, A and C remain chosen. If only B is preselected nothing would remain, so
        // the memory is ignored and B stays chosen.
        const bool anyStays = std::any_of(FRows.cbegin(), FRows.cend(), [&state](const TkrReportItemRow &r) {
            return r.Selected && r.Object.Get() && !state.LastLeftOut.contains(r.Object.Get()->ID());
        });
        if (anyStays)
            for (TkrReportItemRow &r : FRows)
                if (r.Object.Get() && state.LastLeftOut.contains(r.Object.Get()->ID()))
                    r.Selected = false;
    }
    QList<QTreeWidgetItem *> items;
    items.reserve(FRows.size());
    for (int i = 0; i < FRows.size(); ++i) {
        auto *item = new QTreeWidgetItem({FRows[i].Caption, FRows[i].Physical});
        // The link from the item back to its entry in FRows; RowObject and the destroy hook depend
        // on it.
        item->setData(0, kRowRole, i);
        items << item;
    }
    lstItem->addTopLevelItems(items);
    // Without the blocker each selected row would run actOkUpdate, which looks through the
    // selection again. One call after the loop replaces them.
    const QSignalBlocker quiet(lstItem);
    for (int i = 0; i < FRows.size(); ++i)
        items[i]->setSelected(FRows[i].Selected);
    actOkUpdate();
}

// Returns null for a position outside the list as well as for an object that has gone.
TkrModelObject *TfrmReportExec::RowObject(int row) const
{
    const QTreeWidgetItem *item = lstItem->topLevelItem(row);
    return item ? FRows.at(item->data(0, kRowRole).toInt()).Object.Get() : nullptr;
}

// Output needs a chosen definition and no run in progress. If the list holds objects at least one
// must be selected, but an empty list does not block output. Three objects with none selected
// disable the command; no objects at all leave it enabled.
void TfrmReportExec::actOkUpdate()
{
    actOk->setEnabled(!FRunning && !lstReport->selectedItems().isEmpty() &&
                      (lstItem->topLevelItemCount() == 0 || !lstItem->selectedItems().isEmpty()));
}

// Ctrl+A in the object list selects all rows; returning true keeps the list from handling the key
// as well.
bool TfrmReportExec::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lstItem && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
            lstItem->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// An empty answer, or no dialog function at all, leaves the folder as it is.
void TfrmReportExec::btnXLSFileClick()
{
    const QString folder = FolderDialog ? FolderDialog(this, txtXlsFile->text()) : QString();
    if (!folder.isEmpty())
        txtXlsFile->setText(QDir::toNativeSeparators(folder));
}

// Static, so a run can be started without this window. It blocks until the writer returns, then
// shows the message and hands back the same result. The request is taken by value because the stop
// and progress callbacks are set on this copy.
TkrReportExecResult TfrmReportExec::Run(TkrReportExecRequest request,
                                        const std::function<void(int, int, const QString &)> &progress)
{
    TkrMainHost *main = TkrMainHost::Main();
    QWidget *frame = main ? main->MainWidget() : nullptr;
    TkrReportExecResult result;
    {
        if (frame)
            frame->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        TkrEscapeWatch watch;
        TkrEscapeWatchScope watching(watch);
        // Declared after the watch objects, so it runs before they are destroyed. It restores the
        // cursor and the main window on each way out of the block, including an exception, and
        // therefore before the message box opens. The host is looked up again instead of reusing
        // the earlier pointer.
        const auto end = qScopeGuard([frame] {
            if (TkrMainHost *host = TkrMainHost::Main())
                host->ClearLoopMessage();
            QApplication::restoreOverrideCursor();
            if (frame)
                frame->setEnabled(true);
        });
        if (main)
            main->SetLoopMessage(0, int(request.Objects.size()));
        // Both callbacks hold references to locals of this function, so they must not be called
        // after Exec has returned.
        request.StopRequested = [&watch] { return watch.StopRequested(); };
        request.Progress = [&progress](int done, int total, const QString &name) {
            if (TkrMainHost *host = TkrMainHost::Main())
                host->SetLoopMessage(done, total);
            if (progress)
                progress(done, total, name);
        };
        result = TkrReportOutput::Exec(request);
    }
    MsgBox(result.Message, MB_OK | (result.Plain() ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
    return result;
}

// Checks the input, records the choices for the next opening, builds the request and runs it. The
// checks are repeated here instead of relying on the command's enabled state, and the folder is
// tested first because its refusal is the one that gives a message.
void TfrmReportExec::actOkExecute()
{
    if (FRunning)
        return;
    const QString text = txtXlsFile->text();
    if (text.isEmpty() || !QFileInfo(text).isDir()) {
        MsgBox(text.isEmpty() ? u"出力先フォルダが指定されていません。"_s : u"指定された出力先フォルダが存在しません。"_s,
               MB_OK | MB_ICONEXCLAMATION);
        txtXlsFile->setFocus();
        return;
    }
    TkrReportProgramState &state = ReportProgramState();
    // Stored before the remaining checks, but the constructor applies it only once DialogRan is
    // set below.
    state.flgRepSort = rdoLogical->isChecked();
    const QList<QTreeWidgetItem *> report = lstReport->selectedItems();
    if (report.isEmpty() || (lstItem->topLevelItemCount() > 0 && lstItem->selectedItems().isEmpty()))
        return;
    if (!FOwner)
        return;
    if (!text.endsWith(u'/') && !text.endsWith(QDir::separator()))
        txtXlsFile->setText(text + QDir::separator());

    TkrReportExecRequest request;
    request.ReportName = report.first()->text(0);
    request.SavePath = QDir::fromNativeSeparators(txtXlsFile->text());
    TkrModel *doc = FOwner->Model();
    request.Model = doc->Instance();
    request.ModelFileName = doc->FileName();
    request.SortLogical = state.flgRepSort;
    // The rows in list order, resolved now: what went meanwhile is not listed.
    state.DialogRan = true;
    state.LastReport = request.ReportName;
    state.LastModel = quintptr(doc->Instance());
    // Emptied first, so the set describes this run only; a row selected again this time is no
    // longer remembered as left out.
    state.LastLeftOut.clear();
    // One pass splits the rows: selected ones go into the request, the others are remembered by
    // ID, not by pointer, so the memory does not depend on the objects staying alive.
    for (int i = 0; i < lstItem->topLevelItemCount(); ++i)
        if (const TkrModelObject *o = RowObject(i)) {
            if (lstItem->topLevelItem(i)->isSelected())
                request.Objects << o;
            else
                state.LastLeftOut.insert(o->ID());
        }
    // The documents follow the chosen order; the list shows logical names.
    if (!request.SortLogical)
        std::stable_sort(request.Objects.begin(), request.Objects.end(),
                         [](const TkrModelObject *a, const TkrModelObject *b) {
                             return CompareObjectName(a, b, false) < 0;
                         });
    // Set before the run and cleared after it, so that closing, restarting and the reset of the
    // progress text are all held back meanwhile.
    FRunning = true;
    actOkUpdate();
    lblProgress->clear();
    FResult = Run(request, [this](int done, int total, const QString &name) {
        // For the third of ten objects this reads 3/10 followed by the name.
        lblProgress->setText(u"%1/%2 %3"_s.arg(done).arg(total).arg(name));
        // Painted at once, because the run keeps this thread busy and a queued repaint would have
        // to wait for the event loop.
        lblProgress->repaint();
    });
    FRunning = false;
    actOkUpdate();
}
