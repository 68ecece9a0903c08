/*
 * Lets the user choose objects from a database catalogue and starts the run that reads them into a
 * model. ShowWindow logs on, fills the owner list, reads the objects and shows the dialog; a
 * changed owner or kind reads the list again. On OK the options are stored and the dialog closes,
 * then StartReverse prepares the target model and passes the ticked rows to TfrmReverseExec.
 * FDBType picks the database module throughout, so it must be settled before owners or objects are
 * listed. The trigger choice travels apart from the list, in the program-wide flgTrgReverse.
 */
#include "reversegui/freversesetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/kroption.h"
#include "common/krreg.h"
#include "common/krutils.h"
#include "controls/formgeometry.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "controls/krstdctl.h"
#include "controls/mainhost.h"
#include "db/dbmodule.h"
#include "db/dpgs.h"
#include "db/reverselist.h"
#include "dbgui/flogon.h"
#include "dbgui/modellogon.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "diagram/pagedrop.h"
#include "model/modelinstance.h"
#include "model/nametable.h"
#include "model/storage.h"
#include "platform/abort.h"
#include "platform/msgbox.h"
#include "reversegui/freverseexec.h"
#include "reversegui/freverseoption.h"

using namespace Qt::StringLiterals;

namespace {

const QString kReverseSetupLayoutKey = u"GUI\\REVERSESETUP"_s;
// Columns of the object list: name, owner, type, then comment (arguments and
// result between them on PostgreSQL).
constexpr int kColOwner = 1, kColType = 2;
// Where a row keeps its OID.
constexpr int kOidRole = Qt::UserRole;

// The text is more than display: CheckedItems reads it back from the row through TypeCode, so a
// wording changed here must be changed there as well. Other kinds give an empty text, which
// TypeCode turns into 0.
QString TypeText(TkrDbObjectRef::Kind k)
{
    switch (k) {
    case TkrDbObjectRef::Table:
        return u"TABLE"_s;
    case TkrDbObjectRef::View:
        return u"VIEW"_s;
    case TkrDbObjectRef::Procedure:
        return u"PROCEDURE"_s;
    case TkrDbObjectRef::Function:
        return u"FUNCTION"_s;
    default:
        return QString();
    }
}

// The match is exact, including case; an unknown text gives 0.
int TypeCode(const QString &text)
{
    static const QHash<QString, int> codes = {{u"TABLE"_s, kObjTypeTable},
                                              {u"VIEW"_s, kObjTypeView},
                                              {u"PROCEDURE"_s, kObjTypeProcedure},
                                              {u"FUNCTION"_s, kObjTypeFunction},
                                              {u"TRIGGER"_s, kObjTypeTrigger}};
    return codes.value(text, 0);
}

// The group must already have a layout, as the box is added to it.
QCheckBox *KindBox(QGroupBox *group, const char *name, const QString &text, bool on)
{
    auto *c = new QCheckBox(text, group);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(on);
    group->layout()->addWidget(c);
    return c;
}

// Raises the exit flag and lets waiting events run, so that code watching the flag can react. When
// the flag is already up there is nothing to announce and no events are processed.
void MarkRunEnded()
{
    if (DbProgramState().gbSQLexitFlg)
        return;
    DbProgramState().gbSQLexitFlg = true;
    QCoreApplication::processEvents();
}

} // namespace

// The name table is created in the initialiser list because the option frame receives a plain
// pointer to it further down.
TfrmReverseSetup::TfrmReverseSetup(QWidget *parent)
    : QDialog(parent)
    , FNameTable(std::make_unique<TkrNameTable>())
{
    setObjectName(u"frmReverseSetup"_s);
    setWindowTitle(u"リバースエンジニアリング"_s);
    setWindowIcon(MainImage(50));
    resize(589, 462);
    auto *layout = new QVBoxLayout(this);
    pagReverse = new QTabWidget(this);
    pagReverse->setObjectName(u"pagReverse"_s);
    layout->addWidget(pagReverse, 1);

    auto *tabSelect = new QWidget;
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
    auto *grpObjectType = new QGroupBox(u"対象オブジェクト"_s, pnlSchema);
    grpObjectType->setObjectName(u"grpObjectType"_s);
    new QVBoxLayout(grpObjectType);
    chkTable = KindBox(grpObjectType, "chkTable", u"テーブル"_s, true);
    chkView = KindBox(grpObjectType, "chkView", u"ビュー"_s, false);
    chkStorage = KindBox(grpObjectType, "chkStorage", u"表領域"_s, false);
    chkPrc = KindBox(grpObjectType, "chkPrc", u"プロシージャ"_s, false);
    chkFnc = KindBox(grpObjectType, "chkFnc", u"ファンクション"_s, false);
    chkTrg = KindBox(grpObjectType, "chkTrg", u"トリガー"_s, false);
    schemaLayout->addWidget(grpObjectType);
    pnlSchema->resize(185, pnlSchema->height());
    auto *objects = new QWidget(spl1);
    auto *objectsLayout = new QVBoxLayout(objects);
    objectsLayout->setContentsMargins(0, 0, 0, 0);
    lstObject = new QTreeWidget(objects);
    lstObject->setObjectName(u"lstObject"_s);
    lstObject->setRootIsDecorated(false);
    lstObject->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstObject->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstObject->setEditTriggers(QAbstractItemView::NoEditTriggers);
    objectsLayout->addWidget(lstObject, 1);
    auto *selectRow = new QHBoxLayout;
    auto *btnSelectAll = AddNamedButton(this, selectRow, "btnSelectAll", u"全て選択"_s);
    auto *btnClearAll = AddNamedButton(this, selectRow, "btnClearAll", u"全て選択解除"_s);
    selectRow->addStretch();
    objectsLayout->addLayout(selectRow);
    spl1->setSizes({185, 400});
    selectLayout->addWidget(spl1);
    pagReverse->addTab(tabSelect, u"選択"_s);

    fraReverseOption = new TfraReverseOption;
    fraReverseOption->chkInferFKIndex->setText(u"インデックス情報を元にリレーションシップを推定"_s);
    fraReverseOption->chkInferFKName->setText(u"カラム名を元にリレーションシップを推定"_s);
    // The frame only borrows the table; the dialog owns it and must keep it while the frame can
    // edit it.
    fraReverseOption->SetNameTable(FNameTable.get());
    auto *tabOption = new QWidget;
    tabOption->setObjectName(u"tabOption"_s);
    auto *optionLayout = new QVBoxLayout(tabOption);
    optionLayout->addWidget(fraReverseOption);
    pagReverse->addTab(tabOption, u"オプション"_s);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    btnOk = AddNamedButton(this, bottom, "btnOk", u"開始"_s);
    btnOk->setDefault(true);
    auto *btnCancel = AddNamedButton(this, bottom, "btnCancel", u"キャンセル"_s);
    SetFormHelp(this, AddNamedButton(this, bottom, "btnHelp", u"ヘルプ"_s), 12600);
    layout->addLayout(bottom);

    connect(btnOk, &QPushButton::clicked, this, &TfrmReverseSetup::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSelectAll, &QPushButton::clicked, this, &TfrmReverseSetup::btnSelectAllClick);
    connect(btnClearAll, &QPushButton::clicked, this, &TfrmReverseSetup::btnClearAllClick);
    // clicked comes only from the user, so setting these boxes from code does not read the
    // catalogue.
    for (QCheckBox *c : {chkTable, chkView, chkStorage, chkPrc, chkFnc, chkTrg})
        connect(c, &QCheckBox::clicked, this, &TfrmReverseSetup::chkUserClickCheck);
    // itemChanged also fires for changes made by code, so whoever fills chkUser must block its
    // signals.
    connect(chkUser, &QListWidget::itemChanged, this, &TfrmReverseSetup::chkUserClickCheck);
}

// Defined here because deleting the name table needs its complete type.
TfrmReverseSetup::~TfrmReverseSetup() = default;

// Runs the whole sequence: logon, dialog, reading. A logon that is not completed ends it before
// the dialog appears and leaves the saved layout alone.
void TfrmReverseSetup::ShowWindow()
{
    // The trigger box starts unticked and the flag follows it only on a click, so a value left by
    // an earlier dialog has to be cleared.
    DbProgramState().flgTrgReverse = false;
    TkrMainHost *main = TkrMainHost::Main();
    TfrmReverseSetup form(main ? main->MainWidget() : nullptr);
    form.FDBType = gOption.DatabaseType;
    if (main)
        if (TkrModelHost *w = main->ActiveModelHost())
            form.FModel = w->Model()->Instance();
    QString user, server, database;
    int port = 5432;
    // Takes the logon defaults from the first connected module in this order: with Oracle and
    // PostgreSQL both connected, Oracle wins. Without a connection the type from the options stays
    // and the names are empty.
    for (TkrDatabaseType t : {dtOracle, dtSQLServer, dtPostgreSQL, dtMySQL, dtDB2}) {
        TkrDbModule *m = CatalogueModuleFor(t);
        if (!m || !m->Connected())
            continue;
        const TkrDbLogonInfo &info = m->LogonInfo();
        // Azure has no entry of its own in the loop; it is told from SQL Server by the
        // program-wide flag.
        form.FDBType = t == dtSQLServer && DbProgramState().gIsAzure ? dtSQLAzure : t;
        user = info.user.trimmed();
        server = info.server.trimmed();
        database = info.database.trimmed();
        bool isNumber = false;
        // A port that is empty or not a number falls back to 5432, since toInt alone would give 0.
        const int p = info.port.toInt(&isNumber);
        port = isNumber ? p : 5432;
        break;
    }
    if (!TfrmLogon::ShowWindow(form.FDBType, user, server, database, port))
        return;
    // StartReverse asks for isEnabled too, so a disabled box adds no storage items.
    form.chkStorage->setEnabled(form.FDBType == dtOracle || form.FDBType == dtSQLServer ||
                                form.FDBType == dtDB2);
    {
        // Without the blocker, ticking the items would read the catalogue again and again;
        // RefreshObjectList below does it once.
        const QSignalBlocker block(form.chkUser);
        form.FillOwners(user, database);
    }
    // 110000 is version 11 in PostgreSQL's numeric form, the first with procedures.
    // RefreshObjectList ignores the box while it is hidden.
    if (form.FDBType == dtPostgreSQL)
        form.chkPrc->setVisible(dmPostgreSQL().bPostgresPlus() || dmPostgreSQL().GetDBVersion(0) >= 110000);
    // The columns must exist before the rows, and the default widths are set first so that a
    // stored layout can override them.
    form.SetObjectColumns();
    form.RefreshObjectList();
    form.LoadLayout();
    // False keeps the add boxes unticked, so adding to the present model is chosen anew in each
    // dialog.
    if (form.FModel)
        form.fraReverseOption->GetValues(form.FModel->DBOption, false);
    form.pagReverse->setCurrentIndex(0);
    LoadDefaultNameTable(*form.FNameTable);
    // The dialog is closed but still exists during StartReverse, which reads its rows and boxes.
    // The layout is saved after a cancel as well.
    if (form.exec() == QDialog::Accepted)
        form.StartReverse();
    form.SaveLayout();
}

void TfrmReverseSetup::LoadLayout()
{
    LoadSplitListLayout(this, spl1, lstObject, kReverseSetupLayoutKey);
}

void TfrmReverseSetup::SaveLayout() const
{
    SaveSplitListLayout(this, spl1, lstObject, kReverseSetupLayoutKey);
}

// Row 0 of the list stands for all owners, as RefreshObjectList reads it. Needs a module for
// FDBType, so it runs after the logon.
void TfrmReverseSetup::FillOwners(const QString &user, const QString &database)
{
    const TkrOwnerChoice c = ListOwnerChoice(*CatalogueModuleFor(FDBType), FDBType, user, database);
    // PostgreSQL lists its catalogue schemas too: all schemas but those are
    // chosen, so a first run does not read every system table.
    const bool pgSchemas = FDBType == dtPostgreSQL;
    chkUser->clear();
    for (int i = 0; i < c.Owners.size(); ++i) {
        auto *item = new QListWidgetItem(c.Owners[i], chkUser);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // On PostgreSQL row 0 stays unticked, or the system schemas would come in with it: of rows
        // 0 to 3 with only row 2 a system schema, 1 and 3 are ticked. Elsewhere the single row
        // c.Checked is ticked.
        const bool on = pgSchemas ? i > 0 && !IsPgSystemSchema(c.Owners[i]) : i == c.Checked;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

void TfrmReverseSetup::SetObjectColumns()
{
    if (FDBType == dtPostgreSQL)
        lstObject->setHeaderLabels(
            {u"オブジェクト名"_s, u"所有者"_s, u"タイプ"_s, u"引数"_s, u"戻り値"_s, u"コメント"_s});
    else
        lstObject->setHeaderLabels({u"オブジェクト名"_s, u"所有者"_s, u"タイプ"_s, u"コメント"_s});
    // The last column takes the remaining space and needs no width: PostgreSQL's six columns use
    // all five values, the four of the others use the first three. A further column would need a
    // further width.
    const int widths[] = {140, 100, 60, 80, 80};
    for (int i = 0; i + 1 < lstObject->columnCount(); ++i)
        lstObject->setColumnWidth(i, widths[i]);
    lstObject->header()->setStretchLastSection(true);
}

// Triggers are not listed as rows, so their choice goes into the flag before the list is read
// again.
void TfrmReverseSetup::chkUserClickCheck()
{
    DbProgramState().flgTrgReverse = chkTrg->isChecked();
    RefreshObjectList();
}

// Reads the list anew from the ticked owners and kinds. The new rows start ticked, so rows the
// user had unticked before come back ticked.
void TfrmReverseSetup::RefreshObjectList()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    lstObject->setUpdatesEnabled(false);
    lstObject->clear();
    // Ends the wait cursor and the update lock on the early return and on an exception too, and
    // sorts once after the rows are in.
    struct End
    {
        TfrmReverseSetup *f;
        ~End()
        {
            f->lstObject->sortItems(0, Qt::AscendingOrder);
            f->lstObject->setUpdatesEnabled(true);
            QApplication::restoreOverrideCursor();
        }
    } end{this};
    TkrDbModule *m = CatalogueModuleFor(FDBType);
    if (!m || !m->Connected() || chkUser->count() == 0)
        return;
    QStringList schemas;
    // A tick on row 0 takes all the other owners, whatever their own ticks say. Row 0 itself is
    // never passed as a schema.
    if (chkUser->item(0)->checkState() == Qt::Checked) {
        for (int i = 1; i < chkUser->count(); ++i)
            schemas << chkUser->item(i)->text();
    } else {
        for (int i = 1; i < chkUser->count(); ++i)
            if (chkUser->item(i)->checkState() == Qt::Checked)
                schemas << chkUser->item(i)->text();
    }
    TkrListKinds kinds;
    kinds.tables = chkTable->isChecked();
    kinds.views = chkView->isChecked();
    // isHidden is asked rather than isVisible, because the first call comes before the dialog is
    // shown, when isVisible is still false for every box.
    kinds.procedures = chkPrc->isChecked() && !chkPrc->isHidden();
    kinds.functions = chkFnc->isChecked();
    QList<QTreeWidgetItem *> rows;
    for (const TkrDbObjectRef &o : ListReverseObjects(*m, schemas, kinds)) {
        // PostgreSQL shows comments as stored, the others on one line.
        QStringList texts = {o.name, o.schema, TypeText(o.kind)};
        if (FDBType == dtPostgreSQL)
            texts << o.arguments << o.returns << o.comment;
        else
            texts << ToOneLine(o.comment);
        auto *row = new QTreeWidgetItem(texts);
        row->setCheckState(0, Qt::Checked);
        // The OID has no column; it is kept in the row for CheckedItems.
        row->setData(0, kOidRole, o.oid);
        rows.append(row);
    }
    lstObject->addTopLevelItems(rows);
}

void TfrmReverseSetup::CheckAll(bool on)
{
    SetAllTopLevelChecked(lstObject, on);
}

// Rebuilds the items from the row texts, in the order shown, so the column positions here must
// match those RefreshObjectList writes.
TReverseItems TfrmReverseSetup::CheckedItems() const
{
    TReverseItems items;
    for (int i = 0; i < lstObject->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = lstObject->topLevelItem(i);
        if (row->checkState(0) != Qt::Checked)
            continue;
        TReverseItem item;
        const QString type = row->text(kColType).trimmed();
        item.ObjectType = TypeCode(type);
        item.ObjectName = row->text(0);
        item.Schema = row->text(kColOwner);
        // PostgreSQL allows several routines with the same name and different arguments, so name
        // and schema alone do not identify one; the OID does.
        if (FDBType == dtPostgreSQL &&
            (item.ObjectType == kObjTypeProcedure || item.ObjectType == kObjTypeFunction))
            item.OID = row->data(0, kOidRole).toLongLong();
        items.append(item);
    }
    return items;
}

// True when the objects would be added to a model of another type, after RefuseOtherType has told
// the user. Without the add tick or an active model there is nothing to clash with.
bool TfrmReverseSetup::TypeClashes() const
{
    TkrMainHost *main = TkrMainHost::Main();
    if (!fraReverseOption->chkAddReverse->isChecked() || !main)
        return false;
    TkrModelHost *w = main->ActiveModelHost();
    if (!w)
        return false;
    return RefuseOtherType(*w->Model()->Instance(), FDBType);
}

// The clash is checked before the question, so nobody confirms a run that is then refused. After a
// clash or a No the dialog stays open with its choices.
void TfrmReverseSetup::btnOkClick()
{
    if (TypeClashes())
        return;
    if (MsgBox(u"リバースエンジニアリングを行います。\nよろしいですか？"_s, MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    StoreModelOptions();
    accept();
}

void TfrmReverseSetup::StoreModelOptions()
{
    // Prefers the model that was active when the dialog opened and falls back to the one active
    // now; with neither, nothing is stored.
    TkrModelInstance *m = FModel;
    if (!m && TkrMainHost::Main())
        if (TkrModelHost *w = TkrMainHost::Main()->ActiveModelHost())
            m = w->Model()->Instance();
    if (!m)
        return;
    // SetValues also writes the two add choices, which belong to this run only. Working on a copy
    // lets the model's own values be put back: with add ticked and the model holding false, the
    // copy turns true and then false again.
    TkrDBOption o = m->DBOption;
    fraReverseOption->SetValues(o);
    o.AddReverse = m->DBOption.AddReverse;
    o.AddRevReplace = m->DBOption.AddRevReplace;
    m->DBOption = o;
}

// Prepares the target and runs the reading. It uses the target window throughout and not FModel,
// since a run that does not add goes into a new window.
void TfrmReverseSetup::StartReverse()
{
    TkrMainHost *main = TkrMainHost::Main();
    TkrModelHost *target = nullptr;
    const bool adding = fraReverseOption->chkAddReverse->isChecked();
    // Adding without an active model window ends silently through EAbort.
    if (adding) {
        target = main->ActiveModelHost();
        if (!target)
            throw EAbort();
    } else {
        main->CloseEmptyActiveWindow();
        target = main->NewModelHost();
    }
    TkrModel *doc = target->Model();
    TkrModelInstance *m = doc->Instance();
    // Adding keeps the model's own dictionary and takes the rows it lacks.
    if (adding)
        MergeNameTable(m->NameTable(), *FNameTable);
    else
        m->NameTable().Assign(*FNameTable);
    // Unlike StoreModelOptions, this writes the add choices too, because the target must carry
    // them for the run.
    fraReverseOption->SetValues(m->DBOption);
    TkrDbModule *module = CatalogueModuleFor(FDBType);
    const TkrDbLogonInfo &info = module->LogonInfo();
    TkrDBOption &o = m->DBOption;
    // A changed target type is a change of the model.
    if (o.DBType != FDBType && adding)
        doc->SetModified(true);
    // Overwritten only after the comparison above, which needs the old type.
    o.DBType = FDBType;
    o.UserName = info.user;
    if (FDBType != dtOracle)
        o.ServerName = info.server;
    else
        o.ServerName.clear();
    o.Database = info.database;
    // A port that is not a number becomes 5432 on PostgreSQL, while MySQL keeps the port the model
    // already holds.
    if (FDBType == dtPostgreSQL || FDBType == dtMySQL) {
        bool isNumber = false;
        const int p = info.port.toInt(&isNumber);
        o.Port = isNumber ? p : (FDBType == dtPostgreSQL ? 5432 : o.Port);
    }
    ReadServerVersion(o);
    // Declared before the items and the window reference, so it is destroyed after them: the end
    // is announced once the refresh is done, or when an exception leaves the function.
    struct End
    {
        ~End() { MarkRunEnded(); }
    } end;
    TReverseItems items = CheckedItems();
    if (chkStorage->isEnabled() && chkStorage->isChecked())
        items << ListStorageItems(*module, FDBType, DbProgramState().gIsAzure);
    // The run may close a window made for it, after a stop or a failure; the reference shows
    // whether the target still exists.
    TkrModelHostRef alive(target);
    // Relations are read only along with tables, and a window that is not being added to is passed
    // as new.
    TfrmReverseExec::ShowWindow(target, items, chkTable->isChecked(), !adding);
    if (alive)
        RefreshRelationAllModels(*alive->Model());
}
