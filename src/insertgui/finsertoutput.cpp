/*
 * Lets the user pick tables from a connected database and exports their rows as INSERT scripts.
 * ShowWindow sets the order: logon, owner list, table list, saved layout, modal loop, layout saved
 * again. A tick in the owner list rebuilds the table list, and the ticked tables go from
 * CheckedItems through RunExport to TkrInsertExport::Run. The export runs inside the click on the
 * start button, so FRunning and FEscape are how done() turns a close into a stop request. FDBType
 * chooses the catalogue module for both lists and the export, so it has to be set before they are
 * used.
 */
#include "insertgui/finsertoutput.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/kroption.h"
#include "common/krreg.h"
#include "common/krutils.h"
#include "controls/krhhelp.h"
#include "controls/formgeometry.h"
#include "controls/krimagelist.h"
#include "controls/krstdcombo.h"
#include "controls/krstdctl.h"
#include "db/dbmodule.h"
#include "db/dpgs.h"
#include "db/reverselist.h"
#include "dbgui/flogon.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "migrate/insertexport.h"
#include "model/modelinstance.h"
#include "model/waitcursor.h"
#include "platform/abort.h"
#include "model/storage.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// Shared with the reverse-engineering setup: both open at the other's last place.
const QString kInsertOutputLayoutKey = u"GUI\\REVERSESETUP"_s;
// These follow the header order name 0, owner 1, type 2, comment 3. RefreshObjectList fills the
// rows in that order and CheckedItems reads them back, so a moved column has to change in all
// three places.
constexpr int kInsertColOwner = 1, kInsertColType = 2;

} // namespace

std::function<void(TfrmInsertOutPut *)> TfrmInsertOutPut::OnShown;
std::function<QString(QWidget *, const QString &)> TfrmInsertOutPut::FolderDialog = [](QWidget *parent,
                                                                                       const QString &start) {
    // A cancelled chooser returns an empty string, which btnERDFolderClick takes as "keep the
    // folder that is there".
    return QFileDialog::getExistingDirectory(parent, u"フォルダを選択して下さい。"_s, start, QFileDialog::ShowDirsOnly);
};

// Builds the widgets and connections without touching the database; both lists stay empty until
// ShowWindow fills them. Pages made without a parent get one from addTab, so Qt's parent chain
// frees them with the dialog.
TfrmInsertOutPut::TfrmInsertOutPut(TkrModelHost *owner, QWidget *parent)
    : QDialog(parent)
    , FHost(owner)
{
    setObjectName(u"frmInsertOutPut"_s);
    setWindowTitle(u"データ取込(Insert文生成)"_s);
    setWindowIcon(MainImage(30));
    resize(592, 424);
    auto *layout = new QVBoxLayout(this);
    pagReverse = new QTabWidget(this);
    pagReverse->setObjectName(u"pagReverse"_s);
    layout->addWidget(pagReverse, 1);

    // 選択: owners at the left, tables at the right.
    tabSelect = new QWidget;
    tabSelect->setObjectName(u"tabSelect"_s);
    auto *selectLayout = new QVBoxLayout(tabSelect);
    spl1 = new QSplitter(tabSelect);
    spl1->setObjectName(u"spl1"_s);
    auto *pnlSchema = new QWidget(spl1);
    pnlSchema->setObjectName(u"pnlSchema"_s);
    auto *schemaLayout = new QVBoxLayout(pnlSchema);
    schemaLayout->setContentsMargins(0, 0, 0, 0);
    chkUser = new QListWidget(pnlSchema);
    chkUser->setObjectName(u"chkUser"_s);
    schemaLayout->addWidget(chkUser, 1);
    auto *objects = new QWidget(spl1);
    auto *objectsLayout = new QVBoxLayout(objects);
    objectsLayout->setContentsMargins(0, 0, 0, 0);
    lstObject = new QTreeWidget(objects);
    lstObject->setObjectName(u"lstObject"_s);
    lstObject->setRootIsDecorated(false);
    lstObject->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstObject->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstObject->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstObject->setHeaderLabels({u"テーブル名"_s, u"所有者"_s, u"タイプ"_s, u"コメント"_s});
    lstObject->setColumnWidth(0, 140);
    lstObject->setColumnWidth(1, 100);
    lstObject->setColumnWidth(2, 60);
    lstObject->header()->setStretchLastSection(true);
    // The filter sees Space before the tree does, so the key can act on the whole selection and
    // not just on the current row.
    lstObject->installEventFilter(this);
    objectsLayout->addWidget(lstObject, 1);
    auto *selectRow = new QHBoxLayout;
    btnSelectAll = AddNamedButton(this, selectRow, "btnSelectAll", u"全て選択"_s);
    btnClearAll = AddNamedButton(this, selectRow, "btnClearAll", u"全て選択解除"_s);
    selectRow->addStretch();
    objectsLayout->addLayout(selectRow);
    spl1->setSizes({185, 400});
    selectLayout->addWidget(spl1);
    pagReverse->addTab(tabSelect, u"選択"_s);

    // オプション: output type, folder and method.
    tabOption = new QWidget;
    tabOption->setObjectName(u"tabOption"_s);
    auto *optionLayout = new QGridLayout(tabOption);
    auto *lblType = new QLabel(u"出力データベースタイプ"_s, tabOption);
    optionLayout->addWidget(lblType, 0, 0);
    cmbDatabaseType = new TkrComboBox(tabOption);
    cmbDatabaseType->setObjectName(u"cmbDatabaseType"_s);
    // The order must match the values of TkrDatabaseType: ShowWindow selects int(FDBType) and
    // RunExport casts the index back. Sorting the entries or inserting one in the middle would
    // write the script for another database type.
    cmbDatabaseType->addItems({u"ORACLE"_s, u"SQL Server"_s, u"PostgreSQL"_s, u"MySQL / Amazon Aurora"_s, u"DB2"_s,
                               u"Azure SQL Database"_s, u"HiRDB"_s, u"Symfoware"_s});
    lblType->setBuddy(cmbDatabaseType);
    optionLayout->addWidget(cmbDatabaseType, 0, 1);
    auto *lblFolder = new QLabel(u"出力先"_s, tabOption);
    optionLayout->addWidget(lblFolder, 1, 0);
    txtOutPutFolder = new TkrStrEdit(tabOption);
    txtOutPutFolder->setObjectName(u"txtOutPutFolder"_s);
    txtOutPutFolder->SetRequired(true);
    lblFolder->setBuddy(txtOutPutFolder);
    optionLayout->addWidget(txtOutPutFolder, 1, 1, 1, 2);
    btnERDFolder = new QPushButton(u"..."_s, tabOption);
    btnERDFolder->setObjectName(u"btnERDFolder"_s);
    optionLayout->addWidget(btnERDFolder, 1, 3);
    rdoOutput = new QGroupBox(u"出力方法"_s, tabOption);
    rdoOutput->setObjectName(u"rdoOutput"_s);
    auto *methodLayout = new QHBoxLayout(rdoOutput);
    rdoOneFile = new QRadioButton(u"１ファイルに出力"_s, rdoOutput);
    rdoOneFile->setObjectName(u"rdoOneFile"_s);
    rdoPerTable = new QRadioButton(u"テーブルごとに出力"_s, rdoOutput);
    rdoPerTable->setObjectName(u"rdoPerTable"_s);
    // Radio buttons under one parent exclude each other, so RunExport needs to read rdoPerTable
    // alone.
    rdoOneFile->setChecked(true);
    methodLayout->addWidget(rdoOneFile);
    methodLayout->addWidget(rdoPerTable);
    optionLayout->addWidget(rdoOutput, 2, 0, 1, 4);
    optionLayout->addWidget(new QLabel(u"※1ファイル出力時のファイル名「insert.sql」"_s, tabOption), 3, 0, 1, 4);
    optionLayout->addWidget(
        new QLabel(u"※テーブルごとに出力時のファイル名「読込順の番号_スキーマ名.テーブル名_insert.sql」"_s, tabOption), 4, 0, 1, 4);
    // Row 5 is empty and takes the spare height, which keeps the options at the top. Column 2
    // takes the spare width: the folder field spans it and grows, while the type list in column 1
    // does not.
    optionLayout->setRowStretch(5, 1);
    optionLayout->setColumnStretch(2, 1);
    pagReverse->addTab(tabOption, u"オプション"_s);

    // What a run could not write, line by line.
    tabLog = new QWidget;
    tabLog->setObjectName(u"tabLog"_s);
    auto *logLayout = new QVBoxLayout(tabLog);
    txtLog = new QPlainTextEdit(tabLog);
    txtLog->setObjectName(u"txtLog"_s);
    txtLog->setReadOnly(true);
    logLayout->addWidget(txtLog);
    pagReverse->addTab(tabLog, u"ログ"_s);

    pnlCountBase = new QWidget(this);
    pnlCountBase->setObjectName(u"pnlCountBase"_s);
    auto *countLayout = new QHBoxLayout(pnlCountBase);
    countLayout->setContentsMargins(0, 0, 0, 0);
    countLayout->addWidget(new QLabel(u"出力中・・・"_s, pnlCountBase));
    pnlCount = new QLabel(pnlCountBase);
    pnlCount->setObjectName(u"pnlCount"_s);
    countLayout->addWidget(pnlCount, 1);
    // RunExport shows this strip for the length of a run and hides it again.
    pnlCountBase->hide();
    layout->addWidget(pnlCountBase);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    btnOk = AddNamedButton(this, bottom, "btnOk", u"開始"_s);
    btnOk->setDefault(true);
    btnCancel = AddNamedButton(this, bottom, "btnCancel", u"キャンセル"_s);
    btnHelp = AddNamedButton(this, bottom, "btnHelp", u"ヘルプ"_s);
    SetFormHelp(this, btnHelp, 15700);
    layout->addLayout(bottom);

    connect(btnOk, &QPushButton::clicked, this, &TfrmInsertOutPut::btnOkClick);
    // reject() ends in done(), so during a run this button asks for a stop and the window stays
    // open.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSelectAll, &QPushButton::clicked, this, &TfrmInsertOutPut::btnSelectAllClick);
    connect(btnClearAll, &QPushButton::clicked, this, &TfrmInsertOutPut::btnClearAllClick);
    connect(btnERDFolder, &QPushButton::clicked, this, &TfrmInsertOutPut::btnERDFolderClick);
    // This fires for each change of an item, ticks set by code included, which is why ShowWindow
    // blocks the list's signals while it fills the owners.
    connect(chkUser, &QListWidget::itemChanged, this, &TfrmInsertOutPut::RefreshObjectList);
}

// The dialog lives on the stack for one call. A refused logon or a failed owner query returns
// before exec(), so no window appears and the stored layout is left alone.
void TfrmInsertOutPut::ShowWindow(TkrModelHost *owner)
{
    if (!owner)
        return;
    TkrMainHost *main = TkrMainHost::Main();
    TfrmInsertOutPut form(owner, main ? main->MainWidget() : owner->HostWidget());
    // The logon opens on the model's database as the comparison's does; an
    // open main connection fills it instead.
    const TkrDBOption &model = owner->Model()->Instance()->DBOption;
    form.FDBType = model.DBType;
    QString user = model.UserName, server = model.ServerName, database = model.Database;
    int port = model.Port;
    // The first connected module in this order wins: with Oracle and PostgreSQL both connected,
    // the logon is filled from Oracle. With none connected, the model's own settings stay.
    for (TkrDatabaseType t : {dtOracle, dtSQLServer, dtPostgreSQL, dtMySQL, dtDB2}) {
        TkrDbModule *m = CatalogueModuleFor(t);
        if (!m || !m->Connected())
            continue;
        const TkrDbLogonInfo &info = m->LogonInfo();
        // The loop has no entry for Azure; it is told from SQL Server by the program state's flag.
        form.FDBType = t == dtSQLServer && DbProgramState().gIsAzure ? dtSQLAzure : t;
        user = info.user.trimmed();
        server = t == dtOracle ? QString() : info.server.trimmed();
        database = info.database.trimmed();
        bool isNumber = false;
        // toInt clears isNumber for empty or non-numeric text: "1521" gives 1521, "" gives 5432.
        const int p = info.port.toInt(&isNumber);
        port = isNumber ? p : 5432;
        break;
    }
    if (!TfrmLogon::ShowWindow(form.FDBType, user, server, database, port, true))
        return;
    // The source type stays with the window: an export leaves the model as it is.
    try {
        // Without the blocker each owner added would query the catalogue again through
        // RefreshObjectList. The explicit call below does it once, when all owners are in.
        const QSignalBlocker block(form.chkUser);
        form.FillOwners(user, database);
    } catch (const EkrError &e) {
        MsgBox(e.message(), MB_OK | MB_ICONERROR);
        return;
    }
    // The output type starts as the source type; the user can change it on the option page without
    // changing where the rows are read from.
    form.cmbDatabaseType->setCurrentIndex(int(form.FDBType));
    form.RefreshObjectList();
    form.LoadLayout();
    form.pagReverse->setCurrentWidget(form.tabSelect);
    form.exec();
    // Runs however the dialog was closed, so a folder typed before a cancel is remembered too.
    form.SaveLayout();
}

// Qt sends a show event each time the window is shown again; FShown keeps the hook to the first
// one.
void TfrmInsertOutPut::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    if (OnShown) {
        // The call is queued, so the hook runs from the event loop after this show event has
        // finished. The lambda holds its own copy, which stays valid if OnShown is replaced
        // meanwhile.
        auto hook = OnShown;
        QMetaObject::invokeMethod(this, [this, hook] { hook(this); }, Qt::QueuedConnection);
    }
}

void TfrmInsertOutPut::done(int r)
{
    // Closing the window during a run stops the run; the window stays to
    // tell how it ended.
    if (FRunning) {
        // The export polls this request through o.Stop, so it ends at its next check and not at
        // once. FRunning is false again by then, and a second close goes through.
        FEscape.RequestStop();
        return;
    }
    QDialog::done(r);
}

bool TfrmInsertOutPut::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lstObject && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        ToggleSelected();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The focused row decides for all, so a mixed selection ends up uniform: with the focused row
// ticked and another selected row not, both end unticked.
void TfrmInsertOutPut::ToggleSelected()
{
    QTreeWidgetItem *current = lstObject->currentItem();
    if (!current)
        return;
    const Qt::CheckState to = current->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    lstObject->setUpdatesEnabled(false);
    // The current row need not be part of the selection, so it is set on its own as well.
    current->setCheckState(0, to);
    for (QTreeWidgetItem *row : lstObject->selectedItems())
        row->setCheckState(0, to);
    lstObject->setUpdatesEnabled(true);
}

void TfrmInsertOutPut::LoadLayout()
{
    // The output folder is this window's own; the rest is shared with the reverse setup.
    TkrRegistry reg;
    QString folder;
    if (reg.KeyExists(kInsertOutputLayoutKey) && reg.OpenKey(kInsertOutputLayoutKey, false)) {
        folder = reg.GetString(u"OutPutPass"_s, QString());
        reg.CloseKey();
    }
    // A missing key, a missing value and an empty stored folder all fall back to the script folder
    // of the options.
    txtOutPutFolder->setText(folder.isEmpty() ? gOption.ScriptFolder : folder);
    LoadSplitListLayout(this, spl1, lstObject, kInsertOutputLayoutKey);
}

void TfrmInsertOutPut::SaveLayout() const
{
    SaveSplitListLayout(this, spl1, lstObject, kInsertOutputLayoutKey);
    TkrRegistry reg;
    // If the key cannot be opened the folder is not remembered, and no message is shown.
    if (!reg.OpenKey(kInsertOutputLayoutKey, true))
        return;
    reg.WriteString(u"OutPutPass"_s, txtOutPutFolder->text());
    reg.CloseKey();
}

// Needs the catalogue module of FDBType, so it comes after a successful logon. Errors pass to
// ShowWindow, which reports them.
void TfrmInsertOutPut::FillOwners(const QString &user, const QString &database)
{
    const TkrOwnerChoice c = ListOwnerChoice(*CatalogueModuleFor(FDBType), FDBType, user, database);
    chkUser->clear();
    for (int i = 0; i < c.Owners.size(); ++i) {
        auto *item = new QListWidgetItem(c.Owners[i], chkUser);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // At most one owner starts ticked; an index outside the list leaves all of them unticked.
        item->setCheckState(i == c.Checked ? Qt::Checked : Qt::Unchecked);
    }
}

// Builds the list anew from the ticked owners. New rows start ticked, so ticks the user took away
// are lost whenever an owner changes.
void TfrmInsertOutPut::RefreshObjectList()
{
    TkrSQLWaitCursor wait;
    lstObject->setUpdatesEnabled(false);
    lstObject->clear();
    // The destructor sorts the list and turns painting back on at each way out, the early returns
    // included; without it an empty or failed query would leave the list frozen.
    struct End
    {
        QTreeWidget *list;
        ~End()
        {
            list->sortItems(0, Qt::AscendingOrder);
            list->setUpdatesEnabled(true);
        }
    } end{lstObject};
    TkrDbModule *m = CatalogueModuleFor(FDBType);
    // The count test also covers item(0) below, which is null for an empty list.
    if (!m || !m->Connected() || chkUser->count() == 0)
        return;
    // All owners: every entry, but PostgreSQL's catalogue schemas only when
    // ticked by name (a first run should not export the system tables).
    QStringList schemas;
    // Entry 0 stands for all owners, so the loop starts at 1. On PostgreSQL with entry 0 ticked
    // alone, a schema such as pg_catalog is left out; ticking it as well brings it in.
    const bool all = chkUser->item(0)->checkState() == Qt::Checked;
    for (int i = 1; i < chkUser->count(); ++i) {
        const QListWidgetItem *item = chkUser->item(i);
        const bool ticked = item->checkState() == Qt::Checked;
        if (ticked || (all && !(FDBType == dtPostgreSQL && IsPgSystemSchema(item->text()))))
            schemas << item->text();
    }
    TkrListKinds kinds;
    kinds.tables = true;
    // The rows stay outside the tree until the query has finished. A failure halfway deletes them
    // and leaves the list empty instead of partly filled; on success the tree takes ownership.
    QList<QTreeWidgetItem *> rows;
    try {
        for (const TkrDbObjectRef &o : ListReverseObjects(*m, schemas, kinds)) {
            auto *row = new QTreeWidgetItem(
                {o.name, o.schema, u"TABLE"_s, FDBType == dtPostgreSQL ? o.comment : ToOneLine(o.comment)});
            row->setCheckState(0, Qt::Checked);
            rows.append(row);
        }
    } catch (const EkrError &e) {
        qDeleteAll(rows);
        MsgBox(e.message(), MB_OK | MB_ICONERROR);
        return;
    }
    lstObject->addTopLevelItems(rows);
}

void TfrmInsertOutPut::CheckAll(bool on)
{
    SetAllTopLevelChecked(lstObject, on);
}

// Returns the rows in the order shown. That is not the order of loading, which the export works
// out from foreign keys and triggers.
TReverseItems TfrmInsertOutPut::CheckedItems() const
{
    TReverseItems items;
    for (int i = 0; i < lstObject->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = lstObject->topLevelItem(i);
        if (row->checkState(0) != Qt::Checked)
            continue;
        TReverseItem item;
        item.ObjectType = row->text(kInsertColType) == u"TABLE" ? kObjTypeTable : 0;
        item.Schema = row->text(kInsertColOwner);
        item.ObjectName = row->text(0);
        items.append(item);
    }
    return items;
}

void TfrmInsertOutPut::btnERDFolderClick()
{
    const QString chosen = FolderDialog ? FolderDialog(this, txtOutPutFolder->text()) : QString();
    if (!chosen.isEmpty())
        txtOutPutFolder->setText(chosen);
}

void TfrmInsertOutPut::btnOkClick()
{
    // Ignores a click that arrives while an export is still running.
    if (FRunning)
        return;
    if (txtOutPutFolder->text().trimmed().isEmpty()) {
        MsgBox(u"フォルダパスを入力してください。"_s, MB_OK | MB_ICONWARNING);
        // The field must be on the visible page before it can take the focus.
        pagReverse->setCurrentWidget(tabOption);
        txtOutPutFolder->setFocus();
        return;
    }
    if (CheckedItems().isEmpty()) {
        MsgBoxFmt(u"%sが選択されていません。"_s, {u"対象テーブル"_s}, MB_OK | MB_ICONWARNING);
        return;
    }
    if (MsgBox(u"Insert文を生成します。"_s, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    RunExport();
}

void TfrmInsertOutPut::RunExport()
{
    // The connection is looked up again here because it may have been closed since the logon. As
    // after a failed run, the cause is told first and the outcome second.
    TkrDbModule *module = CatalogueModuleFor(FDBType);
    TkrDbSession *session = module && module->Connected() ? module->Session() : nullptr;
    if (!session) {
        MsgBox(u"データベースに接続されていません。"_s, MB_OK | MB_ICONERROR);
        MsgBox(u"Insert文の生成に失敗しました。"_s, MB_OK | MB_ICONERROR);
        return;
    }
    const TReverseItems items = CheckedItems();
    QList<TkrInsertTable> tables;
    tables.reserve(items.size());
    for (const TReverseItem &item : items)
        tables.append({item.Schema, item.ObjectName});

    TkrInsertExportOptions o;
    o.Source = FDBType;
    // A list with no selection has index -1, which becomes 0, the first entry.
    o.Output = TkrDatabaseType(std::max(0, cmbDatabaseType->currentIndex()));
    o.FilePerTable = rdoPerTable->isChecked();
    o.Folder = txtOutPutFolder->text().trimmed();
    // The model only quotes the names for the output; read, never written.
    o.Model = FHost ? FHost->Model()->Instance() : nullptr;
    // The tables come in the order the script loads them, parents first.
    QString current;
    // Called before the progress of the same table, so current holds the right name: schema HR and
    // table EMP give "HR.EMP". The reference to the local is sound because Run returns before this
    // function does.
    o.TableStarted = [&current](const TkrInsertTable &t) {
        current = t.Schema.isEmpty() ? t.Table : t.Schema + u'.' + t.Table;
    };
    o.Progress = [this, &current](int table, int count, qint64 row, qint64 rows) {
        pnlCount->setText(current + u"  "_s + InsertProgressText(table, count, row, rows));
        // repaint() draws at once; update() would wait for the event loop, which this call is
        // holding up.
        pnlCount->repaint();
    };
    o.Stop = [this] { return FEscape.StopRequested(); };

    txtLog->clear();
    pnlCount->clear();
    pnlCountBase->show();
    pnlCountBase->repaint();
    TkrInsertExportResult r;
    // Set before the watch starts and cleared after it ends, so that done() and btnOkClick see the
    // whole run. The inner block also ends the wait cursor before any message box opens.
    FRunning = true;
    {
        TkrSQLWaitCursor wait;
        TkrEscapeWatchScope watch(FEscape);
        try {
            r = TkrInsertExport::Run(*session, tables, o);
        } catch (const EkrError &e) {
            // The exception skipped the assignment, so r holds nothing from the run but these two
            // values.
            r.Failed = true;
            r.Error = e.message();
        }
    }
    FRunning = false;
    pnlCountBase->hide();
    // Comes before the test for failure, so the lines collected up to a failure can be read as
    // well.
    if (!r.Log.isEmpty()) {
        txtLog->setPlainText(r.Log.join(u'\n'));
        pagReverse->setCurrentWidget(tabLog);
    }
    if (r.Failed) {
        MsgBox(r.Error, MB_OK | MB_ICONERROR);
        MsgBox(u"Insert文の生成に失敗しました。"_s, MB_OK | MB_ICONERROR);
        return;
    }
    // Reached after a stopped run too. "C:/out" becomes "C:/out/", and SaveLayout stores it in
    // that form when the window closes.
    QString folder = txtOutPutFolder->text();
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        txtOutPutFolder->setText(folder + u'/');
    // PassedOver counts tables, rows and some warnings alike: a run that wrote all its tables but
    // left out one row still ends with the warning icon.
    const bool whole = !r.Stopped && r.PassedOver == 0;
    MsgBox(TkrInsertExport::FinalMessage(r), MB_OK | (whole ? MB_ICONINFORMATION : MB_ICONWARNING));
}
