/*
 * Shows the window that imports Excel workbooks into a model. ShowWindow builds the form, restores
 * layout, options, folder and the three file lists, runs it modally and stores lists and layout
 * again. Files go from the folder panel into the list on the active tab, and UpdateActions has to
 * follow changes to lists or selection, since it decides which actions are enabled. actExecExecute
 * does the import: it asks first, picks or makes the target model, runs the import, then logs,
 * reports and places the new objects. While it runs, FRunning keeps a second run from starting.
 */
#include "reversegui/fexcelreverse.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "common/krreg.h"
#include "common/kroption.h"
#include "controls/formgeometry.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "controls/krstdctl.h"
#include "controls/mainhost.h"
#include "diagram/importplace.h"
#include "diagram/model.h"
#include "editors/freportsetup.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/nametable.h"
#include "model/objectref.h"
#include "model/view.h"
#include "platform/abort.h"
#include "platform/msgbox.h"
#include "reverse/excelimport.h"
#include "reverse/excelrecreate.h"
#include "reversegui/filepanel.h"
#include "reversegui/freverseoption.h"

using namespace Qt::StringLiterals;

namespace {

// Shared with the script import window: its size and list width.
const QString kExcelReverseLayoutKey = u"GUI\\SCRIPTREV"_s;
constexpr int kExcelReverseHelpContext = 15800;

// The workbooks the file list offers: the run reads .xlsx books only.
const QStringList kWorkbookFilters = {u"*.xlsx"_s};

// The three lists as the window last closed, kept with the settings so
// they are there again after a restart too.
const QString kExcelFilesKey = u"GUI\\EXCELREV\\FILES"_s;

// Reads back what KeepFiles wrote. List 0 is stored as List0Count with List0_0, List0_1 and so on;
// a missing key gives an empty list, and missing or empty entries are left out.
QStringList KeptFiles(int list)
{
    QStringList out;
    TkrRegistry reg;
    if (!reg.KeyExists(kExcelFilesKey) || !reg.OpenKey(kExcelFilesKey, false))
        return out;
    const int count = reg.GetInteger(u"List%1Count"_s.arg(list), 0);
    for (int i = 0; i < count; ++i)
        if (const QString file = reg.GetString(u"List%1_%2"_s.arg(list).arg(i), QString()); !file.isEmpty())
            out << file;
    return out;
}

void KeepFiles(int list, const QStringList &files)
{
    TkrRegistry reg;
    if (!reg.OpenKey(kExcelFilesKey, true))
        return;
    const QString prefix = u"List%1_"_s.arg(list);
    // Old entries go first, or a list that became shorter would leave its former tail behind. The
    // underscore in the prefix keeps List1Count out of the match.
    for (const QString &name : reg.GetValueNames())
        if (name.startsWith(prefix))
            reg.DeleteValue(name);
    reg.WriteInteger(u"List%1Count"_s.arg(list), int(files.size()));
    for (int i = 0; i < files.size(); ++i)
        reg.WriteString(prefix + QString::number(i), files[i]);
    reg.CloseKey();
}

bool IsWorkbookName(const QString &path)
{
    // Only the part after the last dot counts, in either case: A.XLSX passes, a.xlsx.exe does not.
    // A folder with such a name is refused too, but a path that does not exist passes, as nothing
    // here asks whether the file is there.
    const QFileInfo info(path);
    const QString ext = info.suffix().toLower();
    return !info.isDir() && ext == u"xlsx"_s;
}

// Builds one tab page with its list. The page needs no parent here, because addTab hands it to the
// tab widget.
QListWidget *NewFileEntries(QTabWidget *tabs, const char *name, const char *tab, const QString &caption)
{
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(tab));
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    auto *list = new QListWidget(page);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    l->addWidget(list);
    tabs->addTab(page, caption);
    return list;
}

// Removes the entries read to their end without an error.
void RemoveCompleted(QListWidget *list, const QList<bool> &completed)
{
    // Entry i of completed belongs to row i, so the list must not have been reordered since the
    // run. Going backwards keeps the rows still to come in place: with true, false, true and four
    // rows, rows 2 and 0 go while 1 and 3 stay. The smaller count guards against a run that ended
    // early. takeItem gives up ownership, hence the delete.
    for (int i = std::min<int>(int(completed.size()), list->count()) - 1; i >= 0; --i)
        if (completed[i])
            delete list->takeItem(i);
}

} // namespace

// Held as a function object, so what opening a workbook does can be replaced without touching the
// window.
std::function<void(const QString &path)> TfrmExcelReverse::OpenWorkbook = [](const QString &path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
};

// Builds the whole window in code: the selection tab with lists, folder panel and log, the option
// tab, the buttons, and last the connections.
TfrmExcelReverse::TfrmExcelReverse(QWidget *parent)
    : TkrImportWindow(parent)
    , FNameTable(std::make_unique<TkrNameTable>())
{
    setObjectName(u"frmExcelReverse"_s);
    setProperty("HelpContext", kExcelReverseHelpContext);
    setWindowTitle(u"EXCEL取込"_s);
    setWindowIcon(MainImage(117));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(924, 650);

    // Has to come first, because the tool bar and the buttons below take the actions, texts and
    // tool tips it makes.
    MakeListActions();

    auto *layout = new QVBoxLayout(this);
    pagReverse = new QTabWidget(this);
    pagReverse->setObjectName(u"pagReverse"_s);
    layout->addWidget(pagReverse, 1);

    auto *tabSelect = new QWidget;
    tabSelect->setObjectName(u"tabSelect"_s);
    auto *selectLayout = new QVBoxLayout(tabSelect);
    auto *krToolBar1 = new QToolBar(tabSelect);
    krToolBar1->setObjectName(u"krToolBar1"_s);
    krToolBar1->addActions({actUp, actDown, actDelete});
    selectLayout->addWidget(krToolBar1);
    spl1 = new QSplitter(Qt::Vertical, tabSelect);
    spl1->setObjectName(u"spl1"_s);
    pnlHeader = new QWidget(spl1);
    pnlHeader->setObjectName(u"pnlHeader"_s);
    pnlHeader->setMinimumHeight(30);
    auto *headerLayout = new QHBoxLayout(pnlHeader);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    spl2 = new QSplitter(pnlHeader);
    spl2->setObjectName(u"spl2"_s);
    headerLayout->addWidget(spl2);
    pnlScript = new QWidget(spl2);
    pnlScript->setObjectName(u"pnlScript"_s);
    auto *scriptLayout = new QVBoxLayout(pnlScript);
    scriptLayout->setContentsMargins(0, 0, 0, 0);
    pagScript = new QTabWidget(pnlScript);
    pagScript->setObjectName(u"pagScript"_s);
    scriptLayout->addWidget(pagScript);
    // The order of these three calls fixes the tab indexes that ActiveList relies on.
    lstScript = NewFileEntries(pagScript, "lstScript", "tabEntity", u"エンティティ定義書"_s);
    lstScript2 = NewFileEntries(pagScript, "lstScript2", "tabIndex", u"インデックス一覧"_s);
    lstScript3 = NewFileEntries(pagScript, "lstScript3", "tabView", u"ビュー定義書"_s);
    auto *pnlFile = new QWidget(spl2);
    pnlFile->setObjectName(u"pnlFile"_s);
    auto *fileLayout = new QGridLayout(pnlFile);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    btnSelect = new QPushButton(actSelect->text(), pnlFile);
    btnSelect->setObjectName(u"btnSelect"_s);
    btnSelect->setToolTip(actSelect->toolTip());
    fileLayout->addWidget(btnSelect, 0, 0, 2, 1, Qt::AlignVCenter);
    auto *lblFolder = new QLabel(u"ファイルの場所"_s, pnlFile);
    lblFolder->setObjectName(u"lblFolder"_s);
    fileLayout->addWidget(lblFolder, 0, 1);
    cmbFolder = new QComboBox(pnlFile);
    cmbFolder->setObjectName(u"cmbFolder"_s);
    cmbFolder->setEditable(true);
    cmbFolder->setInsertPolicy(QComboBox::NoInsert);
    cmbFolder->setMaxVisibleItems(20);
    lblFolder->setBuddy(cmbFolder);
    fileLayout->addWidget(cmbFolder, 0, 2);
    lstFile = NewFileList(pnlFile);
    fileLayout->addWidget(lstFile, 1, 1, 1, 2);
    fileLayout->setRowStretch(1, 1);
    spl2->setChildrenCollapsible(false);
    spl2->setSizes({462, 462});
    txtLog = new TkrMemo(spl1);
    txtLog->setObjectName(u"txtLog"_s);
    spl1->setSizes({235, 300});
    selectLayout->addWidget(spl1, 1);
    pagReverse->addTab(tabSelect, u"選択"_s);

    // Made without a parent; the tab's layout adopts it below.
    fraReverseOption = new TfraReverseOption;
    fraReverseOption->setObjectName(u"fraReverseOption"_s);
    // The frame gets a plain pointer to the table the form owns, and the same table is later given
    // to the run.
    fraReverseOption->SetNameTable(FNameTable.get());
    AdaptOptionFrame();
    auto *tabOption = new QWidget;
    tabOption->setObjectName(u"tabOption"_s);
    auto *optionLayout = new QVBoxLayout(tabOption);
    optionLayout->addWidget(fraReverseOption);
    optionLayout->addStretch();
    pagReverse->addTab(tabOption, u"オプション"_s);

    auto *pnlBottom = new QHBoxLayout;
    btnReadSetup = AddNamedButton(this, pnlBottom, "btnReadSetup", u"読込設定"_s);
    pnlBottom->addStretch();
    btnOk = AddNamedButton(this, pnlBottom, "btnOk", actExec->text());
    btnCancel = AddNamedButton(this, pnlBottom, "btnCancel", actExit->text());
    btnHelp = AddNamedButton(this, pnlBottom, "btnHelp", actHelp->text());
    layout->addLayout(pnlBottom);
    // Push buttons in a dialog are auto-default, so Return in the folder box would otherwise also
    // press one of them.
    for (QPushButton *b : {btnReadSetup, btnOk, btnCancel, btnHelp})
        b->setAutoDefault(false);
    BindButton(btnOk, actExec);
    BindButton(btnCancel, actExit);
    BindButton(btnHelp, actHelp);
    BindButton(btnSelect, actSelect);

    connect(actExec, &QAction::triggered, this, &TfrmExcelReverse::actExecExecute);
    connect(actSelect, &QAction::triggered, this, &TfrmExcelReverse::actSelectExecute);
    connect(actUp, &QAction::triggered, this, &TfrmExcelReverse::actUpExecute);
    connect(actDown, &QAction::triggered, this, &TfrmExcelReverse::actDownExecute);
    connect(actDelete, &QAction::triggered, this, &TfrmExcelReverse::actDeleteExecute);
    connect(actExit, &QAction::triggered, this, &QDialog::close);
    connect(actHelp, &QAction::triggered, this, [] { ShowHelpContext(kExcelReverseHelpContext); });
    connect(btnReadSetup, &QPushButton::clicked, this, &TfrmExcelReverse::btnReadSetupClick);
    // The three lists behave alike: they take part in the file watching, refresh the actions on a
    // new selection, and open the selected files on a double click.
    for (QListWidget *list : {lstScript, lstScript2, lstScript3}) {
        WatchFileList(list);
        connect(list, &QListWidget::itemSelectionChanged, this, &TfrmExcelReverse::UpdateActions);
        connect(list, &QListWidget::itemDoubleClicked, this, &TfrmExcelReverse::OpenSelectedFiles);
    }
    connect(pagScript, &QTabWidget::currentChanged, this, &TfrmExcelReverse::UpdateActions);
    connect(lstFile, &QTreeWidget::itemSelectionChanged, this, &TfrmExcelReverse::UpdateActions);
    // A double click on a folder goes into it; on a file it does the same as the select action.
    connect(lstFile, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *row) {
        if (FileRowIsFolder(row))
            SetFolder(FileRowPath(row));
        else
            actSelectExecute();
    });
    // If the typed folder cannot be shown, the box goes back to the folder still on display.
    connect(cmbFolder->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (!SetFolder(cmbFolder->currentText()))
            cmbFolder->setEditText(FFolder);
    });
    // activated comes from the user's choice, not from changes made in code, so SetFolder working
    // on the box does not call itself through it.
    connect(cmbFolder, &QComboBox::activated, this, [this](int i) { SetFolder(cmbFolder->itemText(i)); });
    UpdateActions();
}

// Defined here, where TkrNameTable is a complete type, as deleting it through the unique_ptr
// requires.
TfrmExcelReverse::~TfrmExcelReverse() = default;

void TfrmExcelReverse::ShowWindow(TkrDatabaseType DBType)
{
    TkrMainHost *main = TkrMainHost::Main();
    // The template editor goes back to report definitions however this ends.
    const auto clear = qScopeGuard([] { gFlgCallExcel = false; });
    // The form lives on the stack for one opening; what should last beyond it is in the settings
    // or in gOption.
    TfrmExcelReverse form(main ? main->MainWidget() : nullptr);
    form.FDBType = DBType;
    SetupImportLog(form.txtLog, false);
    form.pagScript->setCurrentIndex(0);
    form.LoadLayout();
    form.pagReverse->setCurrentIndex(0);
    LoadDefaultNameTable(*form.FNameTable);
    // With an active model, the option tab starts from that model's settings; otherwise it keeps
    // its own defaults.
    if (main)
        if (TkrModelHost *w = main->ActiveModelHost())
            form.LoadModelOptions(w->Model()->Instance()->DBOption);
    // Falls back to the current directory when no folder was kept or the kept one can no longer be
    // shown.
    if (gOption.ExcelRevFolder.isEmpty() || !form.SetFolder(gOption.ExcelRevFolder))
        form.SetFolder(QDir::currentPath());
    // The workbooks gathered last time are there again, but for those gone since.
    QListWidget *lists[] = {form.lstScript, form.lstScript2, form.lstScript3};
    // The place in lists is also the number in the settings: 0 entities, 1 indexes, 2 views.
    // Changing the order would load stored files into the wrong tab.
    for (int i = 0; i < 3; ++i)
        for (const QString &file : KeptFiles(i))
            if (QFileInfo::exists(file))
                lists[i]->addItem(file);
    form.UpdateActions();
    form.exec();
    // Stored however the window was closed, and whether or not an import ran.
    for (int i = 0; i < 3; ++i)
        KeepFiles(i, Files(lists[i]));
    form.SaveLayout();
}

void TfrmExcelReverse::AdaptOptionFrame()
{
    // Names come from the sheets or the name table; the sheets carry no
    // comments to take names or definitions from.
    TfraReverseOption *f = fraReverseOption;
    // Entry 2 in these groups is the choice to take names from comments, which LoadModelOptions
    // also rules out.
    f->rdoEntityName[2]->hide();
    f->rdoAttrName[2]->hide();
    for (const char *group : {"grpEntityDefine", "grpAttrDefine"})
        if (auto *g = f->findChild<QGroupBox *>(QString::fromLatin1(group)))
            g->hide();
    // Adds to the present label, so this method may run only once per frame; a second call would
    // append the words again.
    f->rdoEntityName[0]->setText(f->rdoEntityName[0]->text() + u"(未設定時)"_s);
    f->rdoAttrName[0]->setText(f->rdoAttrName[0]->text() + u"(未設定時)"_s);
}

void TfrmExcelReverse::LoadModelOptions(const TkrDBOption &o)
{
    // Works on a copy, so opening the window does not change the model's own options.
    TkrDBOption shown = o;
    // Names from comments are no choice here: the group keeps its default.
    if (shown.EntityNameType != ntPhysicalName && shown.EntityNameType != ntNameTable)
        shown.EntityNameType = ntPhysicalName;
    if (shown.AttrNameType != ntPhysicalName && shown.AttrNameType != ntNameTable)
        shown.AttrNameType = ntPhysicalName;
    // The names read from the frame's side: GetValues fills the frame from the options, and
    // SetValues, used at the start of a run, writes the frame's choices into them.
    fraReverseOption->GetValues(shown, false);
}

void TfrmExcelReverse::LoadLayout()
{
    TkrRegistry reg;
    int panelWidth = width() / 2;
    if (reg.KeyExists(kExcelReverseLayoutKey) && reg.OpenKey(kExcelReverseLayoutKey, false)) {
        if (windowState() == Qt::WindowNoState)
            resize(reg.GetInteger(u"Width"_s, width()), reg.GetInteger(u"Height"_s, height()));
        // Asked after the resize, so the fallback is half of the restored width. A stored 1200
        // wide window without a panel width gives 600.
        panelWidth = reg.GetInteger(u"pnlScriptWidth"_s, width() / 2);
        reg.CloseKey();
    }
    FPanelWidth = std::max(panelWidth, 30); // the splitter's least size
}

void TfrmExcelReverse::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FPanelWidth is set by LoadLayout and cleared below, so the stored width is applied only at
    // the first show and a later one keeps the position the user dragged to.
    if (FPanelWidth > 0) {
        // Laid out now: the lists get the stored width, the file panel the rest.
        const int total = spl2->width() - spl2->handleWidth();
        // With 900 pixels for the splitter, a handle of 5 and a stored width of 400, the file
        // panel gets 495. It is given at least 1, even if the stored width exceeds the window.
        spl2->setSizes({FPanelWidth, std::max(1, total - FPanelWidth)});
        FPanelWidth = 0;
    }
}

void TfrmExcelReverse::SaveLayout() const
{
    TkrRegistry reg;
    if (!reg.OpenKey(kExcelReverseLayoutKey, true))
        return;
    // The size of a maximized window is not stored, so the next opening uses the last normal one.
    if (windowState() == Qt::WindowNoState) {
        reg.WriteInteger(u"Width"_s, width());
        reg.WriteInteger(u"Height"_s, height());
    }
    reg.WriteInteger(u"HeaderHeight"_s, pnlHeader->height());
    reg.WriteInteger(u"ListWidth"_s, lstScript->width());
    reg.WriteInteger(u"pnlScriptWidth"_s, pnlScript->width());
    reg.CloseKey();
}

bool TfrmExcelReverse::SetFolder(const QString &folder)
{
    // FFolder is passed by address for the helper to update. Callers use a false result to fall
    // back to another folder or restore the text.
    if (!ShowFileFolder(lstFile, cmbFolder, folder, &FFolder, kWorkbookFilters))
        return false;
    UpdateActions();
    return true;
}

QListWidget *TfrmExcelReverse::ActiveList() const
{
    switch (pagScript->currentIndex()) {
    case 1:
        return lstScript2;
    case 2:
        return lstScript3;
    // Also covers the -1 that a tab widget gives when no page is current, so callers always get a
    // list.
    default:
        return lstScript;
    }
}

QStringList TfrmExcelReverse::Files(const QListWidget *list)
{
    QStringList paths;
    for (int i = 0; i < list->count(); ++i)
        paths << list->item(i)->text();
    return paths;
}

void TfrmExcelReverse::AddFiles(QStringList paths)
{
    // Compared in lower case by the rules of the locale. Only the new paths are sorted; they go in
    // after the entries already there, whose order the user may have set by hand.
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0;
    });
    // The lists stay from one opening to the next: a workbook already there
    // is not read twice.
    const QStringList there = Files(ActiveList());
    // Only the active list is looked at, so the same workbook can stand in two lists, once for its
    // entities and once for its indexes, say. The comparison is exact, upper and lower case
    // included.
    paths.removeIf([&there](const QString &p) { return there.contains(p); });
    paths.removeDuplicates();
    ActiveList()->addItems(paths);
    UpdateActions();
}

void TfrmExcelReverse::actSelectExecute()
{
    // A folder is no workbook: reading it would only stop the run.
    AddFiles(SelectedFiles(lstFile));
}

// Moves the one selected entry by step rows, and does nothing at the ends of the list. The order
// matters because the lists are passed to the run as they stand.
void TfrmExcelReverse::MoveSelected(int step)
{
    QListWidget *list = ActiveList();
    const QList<QListWidgetItem *> selected = list->selectedItems();
    if (selected.size() > 1) {
        MsgBox(u"同時に複数行を移動する事は出来ません。１行だけ選択して下さい。"_s,
               MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (selected.isEmpty())
        return;
    const int row = list->row(selected.first());
    const int to = row + step;
    if (to < 0 || to >= list->count())
        return;
    // Taking the item out first makes the same index right in both directions. In A, B, C, moving
    // A down leaves B, C, and inserting at 1 gives B, A, C.
    QListWidgetItem *item = list->takeItem(row);
    list->insertItem(to, item);
    // An item taken out loses its selection; setting it again lets the user press the button
    // repeatedly.
    list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    UpdateActions();
}

void TfrmExcelReverse::actDeleteExecute()
{
    QListWidget *list = ActiveList();
    // Backwards, so that a removed row does not shift those still to be checked.
    for (int i = list->count() - 1; i >= 0; --i)
        if (list->item(i)->isSelected())
            delete list->takeItem(i);
    UpdateActions();
}

void TfrmExcelReverse::UpdateActions()
{
    const qsizetype selected = ActiveList()->selectedItems().size();
    // One entry in any of the three lists is enough to run, while the move and delete actions look
    // at the visible list only.
    actExec->setEnabled(lstScript->count() + lstScript2->count() + lstScript3->count() > 0 && !FRunning);
    actSelect->setEnabled(!lstFile->selectedItems().isEmpty());
    actUp->setEnabled(selected == 1);
    actDown->setEnabled(selected == 1);
    actDelete->setEnabled(selected > 0);
}

void TfrmExcelReverse::OpenSelectedFiles()
{
    for (const QListWidgetItem *item : ActiveList()->selectedItems()) {
        // Only workbooks go to the desktop: any other listed file might be
        // a program, and opening it by its type would run it.
        if (!IsWorkbookName(item->text())) {
            MsgBox(u"EXCEL以外のファイルがセットされています。"_s + u' ' + item->text(),
                   MB_OK | MB_ICONEXCLAMATION);
            // One wrong entry does not keep the other selected files from opening.
            continue;
        }
        OpenWorkbook(item->text());
    }
}

void TfrmExcelReverse::btnReadSetupClick()
{
    gFlgCallExcel = true;
    // Clears the flag however the template editor is left, so that it does not carry over to other
    // uses of that editor.
    const auto clear = qScopeGuard([] { gFlgCallExcel = false; });
    TfrmReportSetup::ShowWindow();
}

void TfrmExcelReverse::ShowLog(const TkrExcelImportResult &r)
{
    // The log is on the first tab, while the run may have been started from the option tab.
    pagReverse->setCurrentIndex(0);
    ShowImportLog(txtLog, r.Log, r.ErrorRows, u"EXCEL取込 [ "_s);
}

// Carries out one import in a fixed order: checks, question, backup, run, log, message, placing of
// figures. Up to the question nothing in a model changes, so leaving early needs no cleaning up.
void TfrmExcelReverse::actExecExecute()
{
    // FRunning is tested as well as the enabled state, so that a call arriving during a run
    // returns at once.
    if (FRunning || !actExec->isEnabled())
        return;
    for (const QString &f : Files(lstScript))
        if (!IsWorkbookName(f)) {
            MsgBox(u"EXCEL以外のファイルがセットされています。"_s, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    // Read once and used throughout, so that all later decisions follow the same choice of active
    // model or new one.
    const bool adding = fraReverseOption->chkAddReverse->isChecked();
    TkrMainHost *main = TkrMainHost::Main();
    if (!main)
        return;
    // A guarded reference that turns empty if the window goes away. That is why it is tested again
    // after each question or message below.
    TkrModelHostRef target;
    if (adding) {
        target = main->ActiveModelHost();
        if (!target)
            return;
    }
    // Asked before any model is touched: No leaves everything as it was.
    const TkrCheckItems checks = {{u"正常終了したEXCELファイルをリストから削除する"_s, &gOption.ExcelCompDel},
                                  {u"エラーが発生した時点で処理を中断する"_s, &gOption.ExcelErrStop}};
    // Re-creating entities removes what the workbooks do not carry: said
    // before anything is touched.
    QString question = u"EXCELファイルを取り込みますか？"_s;
    if (adding && fraReverseOption->chkAddRevReplace->isChecked()) {
        question += u"\r\n\r\n"_s + RecreateWarningText();
        // This run's own objects, named before the answer.
        TkrExcelImportOptions preview;
        // The preview works from the entity and index books and the existing model; the view books
        // are not part of it.
        preview.EntityFiles = Files(lstScript);
        preview.IndexFiles = Files(lstScript2);
        QStringList lines = ExcelRecreatePreview(*target->Model()->Instance(), preview);
        constexpr qsizetype kShown = 15;
        // With 20 lines, 15 are shown and the closing line says 5 more; with 15 or fewer, more is
        // zero or negative and the list stays whole.
        const qsizetype more = lines.size() - kShown;
        if (more > 0) {
            lines = lines.mid(0, kShown);
            lines << u"ほか %1 テーブル（削除したものはログに記録します）"_s.arg(more);
        }
        question += u"\r\n\r\n"_s +
                    (lines.isEmpty() ? u"この取り込みで削除されるものはありません。"_s
                                     : u"この取り込みで削除されるもの:\r\n"_s + lines.join(u"\r\n"_s));
    }
    // The check boxes are bound to the gOption fields by address, and the fields are read only
    // after this call, so ticks made in the question apply to this run.
    if (MsgDlgCheck(question, MB_YESNO | MB_ICONQUESTION, checks) != IDYES)
        return;
    if (adding && !target)
        return; // the window went while the question was up
    // If the backup does not go through, the import is given up while the model is still
    // untouched.
    if (adding && !BackUpBeforeImport(target->Model()))
        return;
    // Made only after Yes, so that No does not leave an empty model window behind.
    if (!adding)
        target = main->NewModelHost();
    TkrModel *doc = target->Model();
    TkrModelInstance *m = doc->Instance();

    TkrExcelImportOptions options;
    options.EntityFiles = Files(lstScript);
    options.IndexFiles = Files(lstScript2);
    options.ViewFiles = Files(lstScript3);
    options.ErrStop = gOption.ExcelErrStop;
    // Starts from the model's options and lays the frame's choices over them, so settings the
    // frame does not show keep the model's values.
    options.Choices = m->DBOption;
    fraReverseOption->SetValues(options.Choices);
    // A plain pointer is enough, because the form owns the table and outlives the run.
    options.NameTable = FNameTable.get();
    txtLog->clear();
    TkrExcelImportResult r;
    QString failure;
    {
        FRunning = true;
        UpdateActions();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FEscape.Start();
        // Runs at the end of this block, also when another kind of exception passes through, so
        // cursor, Escape watch and actions are back to normal before the log and the message
        // appear.
        const auto end = qScopeGuard([this] {
            // The Escape hint goes with the run.
            if (TkrMainHost *host = TkrMainHost::Main())
                host->ClearLoopMessage();
            FEscape.Finish();
            QApplication::restoreOverrideCursor();
            FRunning = false;
            UpdateActions();
        });
        try {
            r = RunExcelImport(
                *m, options, [this] { return FEscape.StopRequested(); },
                [](TkrExcelKind, int index, int count) {
                    if (TkrMainHost *host = TkrMainHost::Main())
                        host->SetLoopMessage(index, count);
                });
        } catch (const EkrError &e) {
            // The assignment to r did not take place, so r keeps its default values and failure
            // alone says how the run ended.
            failure = e.message();
        }
    }
    // Held so across the message: the boxes go to what still exists then.
    QList<TkrObjectRef<TkrEntityInstance>> entities(r.NewEntities.begin(), r.NewEntities.end());
    QList<TkrObjectRef<TkrViewInstance>> views(r.NewViews.begin(), r.NewViews.end());
    // The plain pointers are dropped so that nobody uses them after the message; the guarded
    // references above take their place.
    r.NewEntities.clear();
    r.NewViews.clear();
    ShowLog(r);
    // Only workbooks read to their end without an error leave the lists, and
    // none after a stop: what follows the stop was not read.
    if (gOption.ExcelCompDel && !r.Stopped && failure.isEmpty()) {
        // The completed flags are matched to the lists by row, which holds because the options
        // were filled from these same lists.
        RemoveCompleted(lstScript, r.EntityFilesCompleted);
        RemoveCompleted(lstScript2, r.IndexFilesCompleted);
        RemoveCompleted(lstScript3, r.ViewFilesCompleted);
    }
    UpdateActions();
    // The information icon needs both no failure and a plain result; anything else shows the
    // exclamation mark.
    MsgBox(failure.isEmpty() ? r.EndMessage() : failure,
           MB_OK | (failure.isEmpty() && r.Plain() ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
    gOption.ExcelRevFolder = FFolder;
    // The window may have been closed while the message was up. From here on doc and m are used
    // again, and they are reached through the target.
    if (!target)
        return;
    // Counts the whole model, not just this run. When adding to a model that already has tables,
    // the steps below go on even if nothing new came in.
    if (m->Entities().Count() == 0 && m->Views().Count() == 0) {
        // Only a window made for this run closes; the user's stays as it is.
        if (!adding) {
            // Marked unmodified before closing, as an empty model holds nothing to save.
            doc->SetModified(false);
            CloseRunWindow(target.get());
        }
        return;
    }
    QList<TkrEntityInstance *> newEntities;
    QList<TkrViewInstance *> newViews;
    // Objects deleted while the message was up have empty references and are left out.
    for (const auto &e : entities)
        if (e)
            newEntities << e.Get();
    for (const auto &v : views)
        if (v)
            newViews << v.Get();
    // A failure in placing is reported but does not undo the import, so the model is still marked
    // as modified and its tree rebuilt.
    try {
        PlaceImportedFigures(doc->MainModel(), newEntities, newViews);
    } catch (const EkrError &e) {
        MsgBox(e.message(), MB_OK | MB_ICONERROR);
    }
    doc->SetModified(true);
    if (gOption.AjustZoom)
        if (TkrMainHost *host = TkrMainHost::Main())
            host->ZoomToFit();
    // The tree is rebuilt after the figures are placed, and the target window is then brought up
    // to date through its activation step.
    target->RebuildTree();
    target->FormActivate();
}
