/*
 * Lets the user build an ordered list of script files and reads them, in that order, into the
 * active model or a new one. Files reach the list from the folder panel, by drop, or from the list
 * kept since the last opening. actExecExecute settles the target model, copies names and options
 * into it, calls RunScriptImport, then shows the log, takes finished files off the list and gives
 * the new objects figures. UpdateActions has to follow changes of the list, the selections or
 * FRunning, since the buttons take their state from it.
 */
#include "reversegui/fscriptreverse.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/krreg.h"
#include "common/kroption.h"
#include "controls/escapewatch.h"
#include "controls/formgeometry.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "controls/krstdcombo.h"
#include "controls/krstdctl.h"
#include "controls/mainhost.h"
#include "diagram/importplace.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "model/modelinstance.h"
#include "model/nametable.h"
#include "platform/abort.h"
#include "platform/msgbox.h"
#include "reversegui/filepanel.h"
#include "reversegui/freverseoption.h"
#include "reverse/scriptimport.h"

using namespace Qt::StringLiterals;

namespace {

const QString kScriptReverseLayoutKey = u"GUI\\SCRIPTREV"_s;
constexpr int kScriptReverseHelpContext = 15400;

// The scripts listed as the window last closed, for its next opening in this
// run of the program, as the workbook import keeps its lists.
QStringList &KeptScripts()
{
    // Built on first use and returned by reference, so ShowWindow can both read the list and
    // assign the new one.
    static QStringList kept;
    return kept;
}

} // namespace

TfrmScriptReverse::TfrmScriptReverse(QWidget *parent)
    : TkrImportWindow(parent)
    , FNameTable(std::make_unique<TkrNameTable>())
{
    setObjectName(u"frmScriptReverse"_s);
    setProperty("HelpContext", kScriptReverseHelpContext);
    setWindowTitle(u"スクリプト取込"_s);
    setWindowIcon(MainImage(116));
    resize(814, 539);

    // The toolbar and the buttons below take their texts and actions from these, so they have to
    // exist first.
    MakeListActions();

    auto *layout = new QVBoxLayout(this);
    auto *Panel1 = new QHBoxLayout;
    auto *Label3 = new QLabel(u"データベースタイプ"_s, this);
    Panel1->addWidget(Label3);
    cmbDatabaseType = new TkrComboBox(this);
    cmbDatabaseType->setObjectName(u"cmbDatabaseType"_s);
    // The position of an entry is cast to TkrDatabaseType when the choice changes, and ShowWindow
    // sets the index from the type, so this order must follow the enum's values.
    cmbDatabaseType->addItems({u"ORACLE"_s, u"SQL Server"_s, u"PostgreSQL"_s, u"MySQL / Amazon Aurora"_s,
                               u"DB2"_s, u"Azure SQL Database"_s, u"HiRDB"_s, u"Symfoware"_s});
    Label3->setBuddy(cmbDatabaseType);
    Panel1->addWidget(cmbDatabaseType);
    Panel1->addStretch();
    layout->addLayout(Panel1);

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
    auto *headerLayout = new QHBoxLayout(pnlHeader);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    spl2 = new QSplitter(pnlHeader);
    spl2->setObjectName(u"spl2"_s);
    headerLayout->addWidget(spl2);
    lstScript = new QListWidget(spl2);
    lstScript->setObjectName(u"lstScript"_s);
    lstScript->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstScript->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    WatchFileList(lstScript);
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
    lblFolder->setBuddy(cmbFolder);
    fileLayout->addWidget(cmbFolder, 0, 2);
    lstFile = NewFileList(pnlFile);
    fileLayout->addWidget(lstFile, 1, 1, 1, 2);
    fileLayout->setRowStretch(1, 1);
    spl2->setSizes({407, 407});
    txtLog = new TkrMemo(spl1);
    txtLog->setObjectName(u"txtLog"_s);
    spl1->setSizes({300, 200});
    selectLayout->addWidget(spl1, 1);
    pagReverse->addTab(tabSelect, u"選択"_s);

    fraReverseOption = new TfraReverseOption;
    fraReverseOption->setObjectName(u"fraReverseOption"_s);
    // The form keeps ownership of the table; the run later merges it into the model's dictionary
    // or copies it there.
    fraReverseOption->SetNameTable(FNameTable.get());
    auto *tabOption = new QWidget;
    tabOption->setObjectName(u"tabOption"_s);
    auto *optionLayout = new QVBoxLayout(tabOption);
    optionLayout->addWidget(fraReverseOption);
    pagReverse->addTab(tabOption, u"オプション"_s);

    auto *pnlBottom = new QHBoxLayout;
    pnlBottom->addStretch();
    btnOk = AddNamedButton(this, pnlBottom, "btnOk", actExec->text());
    btnCancel = AddNamedButton(this, pnlBottom, "btnCancel", actExit->text());
    btnHelp = AddNamedButton(this, pnlBottom, "btnHelp", actHelp->text());
    layout->addLayout(pnlBottom);
    // Enter can press an auto-default button of a QDialog. With this off, Enter typed in the
    // folder field does not start the run or close the window that way.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    btnHelp->setAutoDefault(false);
    BindButton(btnOk, actExec);
    BindButton(btnCancel, actExit);
    BindButton(btnHelp, actHelp);
    BindButton(btnSelect, actSelect);

    connect(actExec, &QAction::triggered, this, &TfrmScriptReverse::actExecExecute);
    connect(actSelect, &QAction::triggered, this, &TfrmScriptReverse::actSelectExecute);
    connect(actUp, &QAction::triggered, this, &TfrmScriptReverse::actUpExecute);
    connect(actDown, &QAction::triggered, this, &TfrmScriptReverse::actDownExecute);
    connect(actDelete, &QAction::triggered, this, &TfrmScriptReverse::actDeleteExecute);
    connect(actExit, &QAction::triggered, this, &QDialog::close);
    connect(actHelp, &QAction::triggered, this, [] { ShowHelpContext(kScriptReverseHelpContext); });
    // An index of -1, no entry chosen, keeps the last type. The entries were added before this
    // connection, so filling the combo did not touch FDBType.
    connect(cmbDatabaseType, &QComboBox::currentIndexChanged, this,
            [this](int i) { FDBType = i >= 0 ? TkrDatabaseType(i) : FDBType; });
    connect(lstScript, &QListWidget::itemSelectionChanged, this, &TfrmScriptReverse::UpdateActions);
    connect(lstScript, &QListWidget::itemDoubleClicked, this, &TfrmScriptReverse::OpenSelectedScripts);
    connect(lstFile, &QTreeWidget::itemSelectionChanged, this, &TfrmScriptReverse::UpdateActions);
    // A double click enters a folder; on a file it adds the whole selection, not just the row
    // clicked.
    connect(lstFile, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *row) {
        if (FileRowIsFolder(row))
            SetFolder(FileRowPath(row));
        else
            actSelectExecute();
    });
    connect(cmbFolder->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (!SetFolder(cmbFolder->currentText()))
            cmbFolder->setEditText(FFolder);
    });
    // activated comes from the user's choice and not from setCurrentIndex, so code that changes
    // the combo does not re-enter SetFolder.
    connect(cmbFolder, &QComboBox::activated, this, [this](int i) { SetFolder(cmbFolder->itemText(i)); });
    UpdateActions();
}

TfrmScriptReverse::~TfrmScriptReverse() = default;

void TfrmScriptReverse::ShowWindow(TkrDatabaseType DBType)
{
    TkrMainHost *main = TkrMainHost::Main();
    TfrmScriptReverse form(main ? main->MainWidget() : nullptr);
    // Set directly as well, because the combo signals nothing when it already shows that index.
    form.FDBType = DBType;
    form.cmbDatabaseType->setCurrentIndex(int(DBType));
    SetupImportLog(form.txtLog, true);
    form.LoadLayout();
    form.pagReverse->setCurrentIndex(0);
    LoadDefaultNameTable(*form.FNameTable);
    // The option page starts from the active model's options; without an active model it keeps the
    // values it was built with.
    if (main)
        if (TkrModelHost *w = main->ActiveModelHost())
            form.fraReverseOption->GetValues(w->Model()->Instance()->DBOption, false);
    // An empty stored folder, or one that SetFolder refuses, falls back to the current directory.
    if (gOption.ScriptRevFolder.isEmpty() || !form.SetFolder(gOption.ScriptRevFolder))
        form.SetFolder(QDir::currentPath());
    // The scripts listed last time are there again, but for those gone since.
    for (const QString &file : std::as_const(KeptScripts()))
        if (QFileInfo::exists(file))
            form.lstScript->addItem(file);
    form.UpdateActions();
    form.exec();
    // Read after exec returns, so scripts the run took off the list are not kept.
    KeptScripts() = form.Scripts();
    form.SaveLayout();
}

void TfrmScriptReverse::LoadLayout()
{
    TkrRegistry reg;
    int listWidth = width() / 2;
    if (reg.KeyExists(kScriptReverseLayoutKey) && reg.OpenKey(kScriptReverseLayoutKey, false)) {
        if (windowState() == Qt::WindowNoState)
            resize(reg.GetInteger(u"Width"_s, width()), reg.GetInteger(u"Height"_s, height()));
        // The default is worked out again because resize may have changed the width: a stored
        // Width of 1000 without a ListWidth gives 500, not the 407 of the initial 814.
        listWidth = reg.GetInteger(u"ListWidth"_s, width() / 2);
        reg.CloseKey();
    }
    FListWidth = std::max(listWidth, 30); // the splitter's least size
}

// The stored list width waits in FListWidth until the splitter has its real size. It is then set
// to 0, so a later show event does not undo the user's own split.
void TfrmScriptReverse::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FListWidth > 0) {
        // Laid out now: the list gets the stored width, the file panel the rest.
        const int total = spl2->width() - spl2->handleWidth();
        // With 785 to share and a stored 407, the file panel gets 378. The floor of 1 matters when
        // the stored width exceeds the total, as a size of 0 would hide the panel.
        spl2->setSizes({FListWidth, std::max(1, total - FListWidth)});
        FListWidth = 0;
    }
}

void TfrmScriptReverse::SaveLayout() const
{
    TkrRegistry reg;
    if (!reg.OpenKey(kScriptReverseLayoutKey, true))
        return;
    // A maximised size is not stored, or it would come back as the size of the normal window.
    if (windowState() == Qt::WindowNoState) {
        reg.WriteInteger(u"Width"_s, width());
        reg.WriteInteger(u"Height"_s, height());
    }
    reg.WriteInteger(u"HeaderHeight"_s, pnlHeader->height());
    reg.WriteInteger(u"ListWidth"_s, lstScript->width());
    reg.CloseKey();
}

bool TfrmScriptReverse::SetFolder(const QString &folder)
{
    // FFolder is set through the pointer; a refused folder leaves the actions as they were.
    if (!ShowFileFolder(lstFile, cmbFolder, folder, &FFolder))
        return false;
    UpdateActions();
    return true;
}

// Position i here is also position i in the result's FileCompleted, by which the run takes
// finished files off the list.
QStringList TfrmScriptReverse::Scripts() const
{
    QStringList paths;
    for (int i = 0; i < lstScript->count(); ++i)
        paths << lstScript->item(i)->text();
    return paths;
}

void TfrmScriptReverse::AddScripts(QStringList paths)
{
    // Sorts the new paths alone; earlier entries keep their places. With b.sql listed, adding
    // c.sql and a.sql gives b, a, c. The comparison is by text, so 10.sql comes before 2.sql.
    paths.sort();
    lstScript->addItems(paths);
    UpdateActions();
}

void TfrmScriptReverse::actSelectExecute()
{
    // A folder is no script: reading it would only stop the run.
    AddScripts(SelectedFiles(lstFile));
}

void TfrmScriptReverse::MoveSelected(int step)
{
    const QList<QListWidgetItem *> selected = lstScript->selectedItems();
    if (selected.size() > 1) {
        MsgBox(u"同時に複数行を移動する事は出来ません。１行だけ選択して下さい。"_s,
               MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (selected.isEmpty())
        return;
    const int row = lstScript->row(selected.first());
    const int to = row + step;
    // The first row does not move up nor the last one down; the actions stay enabled there, so
    // this check is what stops the move.
    if (to < 0 || to >= lstScript->count())
        return;
    // The target row holds for both directions once the item is out: moving a down in a, b, c
    // leaves b, c, and inserting at 1 gives b, a, c.
    QListWidgetItem *item = lstScript->takeItem(row);
    lstScript->insertItem(to, item);
    // Selected again, so that repeated clicks go on moving the same script.
    lstScript->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    UpdateActions();
}

void TfrmScriptReverse::actDeleteExecute()
{
    // Runs from the end, so a removal does not shift rows still to be checked. takeItem gives up
    // ownership, hence the delete.
    for (int i = lstScript->count() - 1; i >= 0; --i)
        if (lstScript->item(i)->isSelected())
            delete lstScript->takeItem(i);
    UpdateActions();
}

void TfrmScriptReverse::UpdateActions()
{
    const qsizetype selected = lstScript->selectedItems().size();
    actExec->setEnabled(lstScript->count() > 0 && !FRunning);
    actSelect->setEnabled(!lstFile->selectedItems().isEmpty());
    actUp->setEnabled(selected == 1);
    actDown->setEnabled(selected == 1);
    actDelete->setEnabled(selected > 0);
}

void TfrmScriptReverse::OpenSelectedScripts()
{
    // Shown as text: a listed file may be a program, and opening it by its
    // type would run it.
    for (const QListWidgetItem *item : lstScript->selectedItems()) {
        const QString path = item->text();
        QString text;
        // An unreadable file is reported and skipped; the other selected scripts still open.
        if (!LoadScriptText(path, gOption.Encoding, text)) {
            MsgBox(u"テキストでないか、ファイルが使用中です。"_s + u' ' + path, MB_OK | MB_ICONINFORMATION);
            continue;
        }
        // As a child of this modal window the viewer can still take input while exec runs. It is
        // modeless and deletes itself on closing.
        auto *view = new QDialog(this);
        view->setObjectName(u"frmScriptView"_s);
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->setWindowTitle(QFileInfo(path).fileName());
        view->resize(640, 480);
        auto *l = new QVBoxLayout(view);
        auto *memo = new TkrMemo(view);
        memo->setObjectName(u"txtScript"_s);
        SetupMemo(memo, TkrMemoProp(gOption.Editor, FDBType));
        memo->setText(text);
        memo->setReadOnly(true);
        l->addWidget(memo);
        view->show();
        // Keys go to the text, and Escape closes it (the text would swallow
        // it), not the import window below.
        memo->installEventFilter(this);
        view->raise();
        view->activateWindow();
    }
}

bool TfrmScriptReverse::eventFilter(QObject *watched, QEvent *event)
{
    // The filter also serves the lists watched by the base class, so the viewer's text is told
    // apart by its object name; other events go on to the base.
    if (event->type() == QEvent::KeyPress && watched->objectName() == u"txtScript"_s &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        static_cast<QWidget *>(watched)->window()->close();
        return true;
    }
    return TkrImportWindow::eventFilter(watched, event);
}

void TfrmScriptReverse::ShowLog(const TkrScriptImportResult &r)
{
    // The log is on the first page, which is brought up in case the run was started from the
    // options.
    pagReverse->setCurrentIndex(0);
    ShowImportLog(txtLog, r.Log, r.ErrorRows, u"スクリプト取込 [ "_s);
}

void TfrmScriptReverse::actExecExecute()
{
    if (FRunning || lstScript->count() == 0)
        return;
    const bool adding = fraReverseOption->chkAddReverse->isChecked();
    // Adding to a model is refused unless replacing is ticked too; a run into a new model does not
    // need it.
    if (adding && !fraReverseOption->chkAddRevReplace->isChecked()) {
        MsgBox(u"既存オブジェクトは上書きで設定してください"_s, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    TkrMainHost *main = TkrMainHost::Main();
    // Held so across the question: the window may go while it is up.
    TkrModelHostRef target;
    if (adding) {
        target = main ? main->ActiveModelHost() : nullptr;
        if (!target || RefuseOtherType(*target->Model()->Instance(), FDBType))
            return;
    }
    // Asked before the model is touched: No leaves everything as it was.
    const TkrCheckItems checks = {{u"正常終了したスクリプトをリストから削除する"_s, &gOption.ScriptCompDel},
                                  {u"エラーが発生した時点で処理を中断する"_s, &gOption.ScriptErrStop}};
    // The check boxes are tied to the two gOption fields, which are read further down for stopping
    // on an error and for clearing the list.
    if (MsgDlgCheck(u"スクリプトを取り込みますか？"_s, MB_YESNO | MB_ICONQUESTION, checks) != IDYES)
        return;
    // The target may have gone while the question was up, so it is tested again before use.
    if (adding && !target)
        return;
    // The backup has to precede the name table and option changes below, or it would hold a model
    // already altered.
    if (adding && !BackUpBeforeImport(target->Model()))
        return;
    if (!adding)
        target = main->NewModelHost();
    // doc and m are plain pointers, good only while the host lives; alive is tested before they
    // are used after the run.
    TkrModelHostRef alive(target.get());
    TkrModel *doc = target->Model();
    TkrModelInstance *m = doc->Instance();
    // Adding keeps the model's own dictionary and takes the rows it lacks.
    if (adding)
        MergeNameTable(m->NameTable(), *FNameTable);
    else
        m->NameTable().Assign(*FNameTable);
    fraReverseOption->SetValues(m->DBOption);
    // The type comes from the combo, and is set after SetValues so that it has the last word.
    m->DBOption.DBType = FDBType;

    TkrScriptImportOptions options;
    options.DBType = FDBType;
    options.Files = Scripts();
    options.Encoding = gOption.Encoding;
    options.ErrStop = gOption.ScriptErrStop;
    txtLog->clear();
    TkrScriptImportResult r;
    QString failure;
    {
        // While this is set, closing and Escape are refused and a second run cannot start. The
        // block ends before the log and the message box, so the cursor and the flag are restored
        // by then.
        FRunning = true;
        UpdateActions();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FEscape.Start();
        // Runs on every way out of the block, also for an exception the catch below does not take.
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
            r = RunScriptImport(
                *m, options, [this] { return FEscape.StopRequested(); },
                [](int index, int count) {
                    if (TkrMainHost *host = TkrMainHost::Main())
                        host->SetLoopMessage(index, count);
                });
        } catch (const EkrError &e) {
            // After a throw r stays as constructed, and this text replaces the end message.
            failure = e.message();
        }
    }
    ShowLog(r);
    // Only files read to their end without a failing statement leave the
    // list, and none after a stop: the rest was not read.
    if (gOption.ScriptCompDel && !r.Stopped && failure.isEmpty())
        for (int i = std::min<int>(int(r.FileCompleted.size()), lstScript->count()) - 1; i >= 0; --i)
            if (r.FileCompleted[i])
                delete lstScript->takeItem(i);
    UpdateActions();
    MsgBox(failure.isEmpty() ? r.EndMessage() : failure, MB_OK | MB_ICONINFORMATION);
    gOption.ScriptRevFolder = FFolder;
    // Tested after the message box, since the model window may go during the run or while the box
    // is up.
    if (!alive)
        return;
    // Both counts must be zero: a script that brings one view and no table keeps its window.
    if (!adding && m->Entities().Count() == 0 && m->Views().Count() == 0) {
        // Only a window made for this run closes; the user's stays.
        doc->SetModified(false);
        CloseRunWindow(alive.get());
        return;
    }
    PlaceFigures(alive.get(), r);
}

// The objects are already in the model here. A failure to place figures is shown, and the model is
// still marked modified and its tree rebuilt.
void TfrmScriptReverse::PlaceFigures(TkrModelHost *target, const TkrScriptImportResult &r)
{
    TkrModel *doc = target->Model();
    try {
        PlaceImportedFigures(doc->MainModel(), r.NewEntities, r.NewViews);
    } catch (const EkrError &e) {
        MsgBox(e.message(), MB_OK | MB_ICONERROR);
    }
    doc->SetModified(true);
    TkrMainHost *main = TkrMainHost::Main();
    if (gOption.AjustZoom && main)
        main->ZoomToFit();
    target->RebuildTree();
    target->FormActivate();
}
