/*
 * Runs a modal window that copies table rows from a source database into the tables of the model.
 * The grid and FRows are filled together from the model's entities; a logon on the source side
 * fills the schema and table lists, from which source tables are paired with rows. Starting a run
 * checks the settings, asks about a differing MySQL database, stores the pairing in the entities,
 * builds a job from the grid and hands it to RunMigration with hooks that write back to the
 * window. The sessions belong to the database modules, not to the window, and FRunning keeps the
 * handlers from changing them mid-run.
 */
#include "migrategui/fdatamig.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QSqlDatabase>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <climits>
#include <memory>

#include "common/kroption.h"
#include "common/krreg.h"
#include "controls/krgrid.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "controls/krstdcombo.h"
#include "controls/krstdctl.h"
#include "controls/krstsbar.h"
#include "db/dbmodule.h"
#include "dbgui/flogon.h"
#include "diagram/model.h"
#include "migrate/migrun.h"
#include "migrate/migsettings.h"
#include "migrategui/fdatamigdetail.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/standin.h"
#include "platform/abort.h"
#include "platform/dbsession.h"
#include "platform/dbsession_qtsql.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

// Static hooks, shared by every instance of the window; while unset they do nothing. OnShown is
// called once per window, after its first show.
std::function<void(TfrmDataMigration *)> TfrmDataMigration::OnShown;
// Gets the window, the table's index in the job and the rows read so far. The index counts the
// job's tables, which can differ from grid rows where an entity has gone.
std::function<void(TfrmDataMigration *, int, qint64)> TfrmDataMigration::BeforeCommit;

namespace {

const QString kRegKey = u"GUI\\DATAMIG"_s;
// More than a caption: CheckSettings takes a side as connected when its name label shows something
// other than this text. A changed label text therefore changes that check.
const QString kNotConnected = u"未接続"_s;
// The source colour and the target colour of the panels and cells.
const QColor kFromColor(0xC9, 0xE0, 0xFF);
const QColor kToColor(0xFF, 0xFF, 0xCC);

// The types whose modules CloseSide disconnects. dtSQLAzure is not listed because ModuleOf serves
// it from the SQL Server module, which is.
const TkrDatabaseType kAllTypes[] = {dtOracle, dtSQLServer, dtPostgreSQL, dtMySQL, dtDB2, dtHiRDB, dtSymfoware};

// Returns the widget in its own type, so that creation, naming and assignment to a member fit in
// one expression.
template <class T> T *MigNamed(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QPushButton *Button(QWidget *parent, const char *name, const QString &text)
{
    return MigNamed(new QPushButton(text, parent), name);
}

// The module that holds the sessions for a type; Azure shares the one of SQL Server. Callers test
// the result for null before they use it.
TkrDbModule *ModuleOf(TkrDatabaseType type)
{
    return CatalogueModuleFor(type == dtSQLAzure ? dtSQLServer : type);
}

// A new connection with the settings of one that broke off.
std::unique_ptr<TkrQtSqlSession> ConnectionLike(TkrDbSession *old)
{
    // The settings are read back from Qt's registered connection, so this works for a QtSql
    // session alone; another kind gives nullptr, as does a failed connect.
    auto *q = dynamic_cast<TkrQtSqlSession *>(old);
    if (!q)
        return nullptr;
    // The false keeps Qt from reopening the broken connection just to hand out its settings.
    const QSqlDatabase db = QSqlDatabase::database(q->connectionName(), false);
    if (!db.isValid())
        return nullptr;
    TkrDbConnectParams p;
    p.driver = db.driverName();
    p.host = db.hostName();
    // Qt reports an unset port as -1; the parameters take 0 for that.
    p.port = db.port() > 0 ? db.port() : 0;
    p.user = db.userName();
    p.password = db.password();
    p.database = db.databaseName();
    p.options = db.connectOptions();
    auto s = std::make_unique<TkrQtSqlSession>();
    if (!s->connect(p))
        return nullptr;
    return s;
}

} // namespace

// The owner must not be null: its model is taken in the initializer list, before the body runs.
// ShowWindow tests for that first. The destroy hook captures this, so the destructor has to remove
// it while the model still exists.
TfrmDataMigration::TfrmDataMigration(TkrModelHost *owner, QWidget *parent)
    : QDialog(parent)
    , FHost(owner)
    , FModel(owner->Model()->Instance())
{
    setObjectName(u"frmDataMigration"_s);
    setWindowTitle(u"データ移行"_s);
    setWindowIcon(MainImage(113));
    BuildWindow();
    FModel->AddDestroyHook(this, [this](const TkrModelObject *o) { ObjectGoing(o); });
    resize(1284, 690);
}

TfrmDataMigration::~TfrmDataMigration()
{
    // The model goes with its window; its hooks go with it.
    if (FHost)
        FModel->RemoveDestroyHook(this);
}

// Called for objects of the model as they go; those without a row are passed over by their ID.
// FPrunePending lets one queued call serve a whole batch: deleting ten listed entities at once
// starts one timer, and PruneGoneRows then finds all ten.
void TfrmDataMigration::ObjectGoing(const TkrModelObject *object)
{
    if (FPrunePending || !FRowIDs.contains(object->ID()))
        return;
    // The object is still there while it goes: its row leaves afterwards.
    FPrunePending = true;
    QTimer::singleShot(0, this, [this] { PruneGoneRows(); });
}

// Removes the rows whose entity no longer exists. During a run it returns with FPrunePending still
// set, and the end of ExecMigration calls it again.
void TfrmDataMigration::PruneGoneRows()
{
    // A run works on the rows as they were when it started.
    if (FRunning || !FPrunePending)
        return;
    FPrunePending = false;
    // From the end backwards, so that a removal does not shift the rows still to be visited. FRows
    // counts from 0 and the grid has a header in row 0, hence entry i is grid row i + 1; both must
    // lose the row together.
    for (qsizetype i = FRows.size() - 1; i >= 0; --i) {
        if (!FRows.at(i).Gone())
            continue;
        FRowIDs.remove(FRows.at(i).ID());
        FRows.removeAt(i);
        grdTableList->DeleteRow(int(i) + 1);
    }
    grdTableList->viewport()->update();
}

// The name shown beside a connection. A type outside the list gives the unconnected text, which
// CheckSettings then reads as no connection.
QString TfrmDataMigration::TypeName(TkrDatabaseType type)
{
    switch (type) {
    case dtOracle:
        return u"Oracle"_s;
    case dtSQLServer:
        return u"SQL Server"_s;
    case dtPostgreSQL:
        return u"PostgreSQL"_s;
    case dtMySQL:
        return u"MySQL/Aurora"_s;
    case dtDB2:
        return u"DB2"_s;
    case dtSQLAzure:
        return u"Azure SQL Database"_s;
    case dtHiRDB:
        return u"HiRDB"_s;
    case dtSymfoware:
        return u"Symfoware"_s;
    }
    return kNotConnected;
}

QString TfrmDataMigration::ConnectionText(const QString &user, const QString &server, const QString &database,
                                          int port)
{
    QString s = user + u'@';
    if (!server.isEmpty())
        s += server + u'.';
    s += database;
    if (port != 0)
        s += u'.' + QString::number(port);
    return s;
}

// Builds the widgets, then connects the signals at the very end, so that filling and setting up
// the controls calls none of the handlers connected there.
void TfrmDataMigration::BuildWindow()
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MigNamed(
        new QLabel(u"移行元テーブルからSELECT句でデータを取り出し、移行先テーブルへInsertします。"_s, this),
        "lblHeader"));

    // The connections.
    auto *grpDB = MigNamed(new QGroupBox(u"接続情報"_s, this), "grpDB");
    auto *dbGrid = new QGridLayout(grpDB);
    // Builds one row of the connection box and stores its widgets through the reference parameters
    // into the members of that side. Source and target thus get the same layout and differ in row,
    // names, hints and colour.
    auto side = [&](int row, const QString &caption, const char *open, const char *close, const char *panel,
                    const char *name, const char *info, QPushButton *&btnOpen, QPushButton *&btnClose,
                    QWidget *&pnl, QLabel *&lblName, QLabel *&lblInfo, const QColor &color, const QString &openHint,
                    const QString &closeHint) {
        dbGrid->addWidget(new QLabel(caption, grpDB), row, 0);
        btnOpen = Button(grpDB, open, u"接続"_s);
        btnOpen->setToolTip(openHint);
        btnClose = Button(grpDB, close, u"切断"_s);
        btnClose->setToolTip(closeHint);
        dbGrid->addWidget(btnOpen, row, 1);
        dbGrid->addWidget(btnClose, row, 2);
        pnl = MigNamed(new QWidget(grpDB), panel);
        pnl->setAutoFillBackground(true);
        QPalette pal = pnl->palette();
        pal.setColor(QPalette::Window, color);
        pnl->setPalette(pal);
        auto *pl = new QHBoxLayout(pnl);
        pl->setContentsMargins(6, 2, 6, 2);
        lblName = MigNamed(new QLabel(kNotConnected, pnl), name);
        lblName->setMinimumWidth(140);
        lblInfo = MigNamed(new QLabel(QString(), pnl), info);
        pl->addWidget(lblName);
        pl->addWidget(lblInfo, 1);
        pnl->setMinimumWidth(420);
        dbGrid->addWidget(pnl, row, 3);
    };
    side(0, u"移行元DB"_s, "btnDBOpenFrom", "btnDBCloseFrom", "pnlDBFrom", "lblDBNameFrom", "lblDBConInfoFrom",
         btnDBOpenFrom, btnDBCloseFrom, pnlDBFrom, lblDBNameFrom, lblDBConInfoFrom, kFromColor, u"移行元DB接続"_s,
         u"移行元DB切断"_s);
    side(1, u"移行先DB"_s, "btnDBOpenTo", "btnDBCloseTo", "pnlDBTo", "lblDBNameTo", "lblDBConInfoTo", btnDBOpenTo,
         btnDBCloseTo, pnlDBTo, lblDBNameTo, lblDBConInfoTo, kToColor, u"移行先DB接続"_s, u"移行先DB切断"_s);
    dbGrid->addWidget(new QLabel(u"移行元スキーマ指定"_s, grpDB), 0, 4);
    cmbFromSchema = MigNamed(new TkrComboBox(grpDB), "cmbFromSchema");
    cmbFromSchema->setMaxVisibleItems(20);
    cmbFromSchema->setMinimumWidth(200);
    dbGrid->addWidget(cmbFromSchema, 0, 5);
    dbGrid->setColumnStretch(6, 1);
    layout->addWidget(grpDB);

    // The tables and the log.
    auto *grpTables = MigNamed(new QGroupBox(u"移行対象テーブル"_s, this), "grpTables");
    auto *tl = new QVBoxLayout(grpTables);
    tl->addWidget(new QLabel(u"※移行先情報はモデル値です。"_s, grpTables));
    Sp = MigNamed(new QSplitter(Qt::Horizontal, grpTables), "Sp");
    grdTableList = MigNamed(new TkrStringGrid(Sp), "grdTableList");
    grdTableList->SetColCount(mgColCount);
    grdTableList->SetFixedCols(0);
    grdTableList->SetFixedRows(1);
    // The header and one blank row; FillTableList keeps the same minimum when the list is empty.
    // RowEntity gives nullptr for the blank row.
    grdTableList->SetRowCount(2);
    grdTableList->SetHeader({u"対象"_s, u"移行元スキーマ"_s, u"移行元テーブル"_s, u"エンティティ名"_s, u"移行先スキーマ"_s,
                             u"移行先テーブル"_s, u"ステータス"_s, u"カラム設定"_s, u"移行状況"_s});
    const int widths[mgColCount] = {40, 110, 140, 140, 110, 170, 120, 81, 195};
    for (int c = 0; c < mgColCount; ++c)
        grdTableList->SetColWidths(c, widths[c]);
    // Replaces the 110 set by the loop above. The column keeps its cells, which StoreTableSettings
    // and ExecMigration still read.
    grdTableList->SetColWidths(mgFromSchema, -1);
    // goEditing is left out on purpose: SelectCell adds it for the two pick-list columns and takes
    // it away for the others.
    grdTableList->SetOptions(goRangeSelect | goColSizing | goTabs);
    grdTableList->SetGridMode(gOption.GridMode);
    // A ticked cell holds "1" and an unticked one is empty; the readers of the column compare with
    // "1".
    grdTableList->SetEditStyles(mgTick, geCheckBox);
    grdTableList->SetEditStyles(mgFromSchema, gePickList);
    grdTableList->SetEditStyles(mgFromTable, gePickList);
    grdTableList->SetDefaultDrawing(false);
    grdTableList->OnSelectCell = [this](QObject *, int c, int r, bool &can) { SelectCell(c, r, can); };
    grdTableList->OnGetPickListitems = [this](int c, int r, QStringList &items) { PickList(c, r, items); };
    grdTableList->OnDrawCell = [this](TkrStringGrid *, int c, int r, const QRect &rect, TGridDrawState s,
                                      QPainter *p) { DrawCell(c, r, rect, unsigned(s.toInt()), p); };
    grdTableList->OnDblClick = [this](QObject *) { btnDetailClick(); };
    PnlLog = MigNamed(new QWidget(Sp), "PnlLog");
    auto *ll = new QVBoxLayout(PnlLog);
    ll->setContentsMargins(0, 0, 0, 0);
    txtLog = MigNamed(new TkrMemo(PnlLog), "txtLog");
    SetupMemo(txtLog, TkrMemoProp(gOption.Editor));
    txtLog->setReadOnly(true);
    txtLog->setMarginWidth(0, 0);
    txtLog->setMarginWidth(1, 0);
    txtLog->setEolVisibility(false);
    ll->addWidget(txtLog);
    Sp->addWidget(grdTableList);
    Sp->addWidget(PnlLog);
    Sp->setStretchFactor(0, 1);
    // The log starts with next to no width; ExecMigration gives it 500 when a run begins.
    Sp->setSizes({1200, 1});
    // Setting the splitter's sizes from code or resizing the window does not emit splitterMoved,
    // so the panel's own resize is watched as well.
    PnlLog->installEventFilter(this);
    connect(Sp, &QSplitter::splitterMoved, this, [this] { AdjustGridColumns(); });
    tl->addWidget(Sp, 1);
    auto *row = new QHBoxLayout;
    btnSelectAll = Button(grpTables, "btnSelectAll", u"全て選択"_s);
    btnClearAll = Button(grpTables, "btnClearAll", u"全て選択解除"_s);
    btnDetail = Button(grpTables, "btnDetail", u"詳細設定"_s);
    btnSave = Button(grpTables, "btnSave", u"設定の保存"_s);
    for (QPushButton *b : {btnSelectAll, btnClearAll, btnDetail, btnSave})
        row->addWidget(b);
    row->addStretch(1);
    tl->addLayout(row);
    layout->addWidget(grpTables, 1);

    // The options and the buttons.
    auto *foot = new QHBoxLayout;
    auto *opts = new QVBoxLayout;
    chkDelData =
        MigNamed(new TkrCheckBox(u"移行先対象テーブルのデータを削除してから移行する"_s, this), "chkDelData");
    chkDelFK = MigNamed(new TkrCheckBox(u"移行先DBの外部キー・トリガーを無視する"_s, this), "chkDelFK");
    chkOpenFolder = MigNamed(new TkrCheckBox(u"移行後にログ格納フォルダを開く"_s, this), "chkOpenFolder");
    opts->addWidget(chkDelData);
    opts->addWidget(chkDelFK);
    opts->addWidget(chkOpenFolder);
    foot->addLayout(opts);
    auto *commit = new QVBoxLayout;
    auto *commitRow = new QHBoxLayout;
    commitRow->addWidget(new QLabel(u"コミット件数"_s, this));
    txtCommit = MigNamed(new TkrNumEdit(this), "txtCommit");
    txtCommit->setMaximumWidth(100);
    commitRow->addWidget(txtCommit);
    commitRow->addStretch(1);
    commit->addLayout(commitRow);
    commit->addWidget(new QLabel(u"※少ないとパフォーマンスが低下する場合があります。"_s, this));
    foot->addLayout(commit);
    foot->addStretch(1);
    btnOk = Button(this, "btnOk", u"移行"_s);
    btnCancel = Button(this, "btnCancel", u"キャンセル"_s);
    btnHelp = Button(this, "btnHelp", u"ヘルプ"_s);
    for (QPushButton *b : {btnOk, btnCancel, btnHelp}) {
        // Push buttons in a QDialog are auto-default, so Enter pressed in another control could
        // set one off, 移行 included. It is switched off here and for the other buttons below.
        b->setAutoDefault(false);
        foot->addWidget(b, 0, Qt::AlignBottom);
    }
    layout->addLayout(foot);
    stsMain = MigNamed(new TkrStatusBar(this), "stsMain");
    // The status names the table and its count: the panel takes the whole width.
    stsMain->AddPanel(0);
    layout->addWidget(stsMain);
    SetFormHelp(this, btnHelp, 16200);
    for (QPushButton *b : {btnDBOpenFrom, btnDBCloseFrom, btnDBOpenTo, btnDBCloseTo, btnSelectAll, btnClearAll,
                           btnDetail, btnSave})
        b->setAutoDefault(false);

    connect(btnDBOpenFrom, &QPushButton::clicked, this, &TfrmDataMigration::btnDBOpenFromClick);
    connect(btnDBOpenTo, &QPushButton::clicked, this, &TfrmDataMigration::btnDBOpenToClick);
    connect(btnDBCloseFrom, &QPushButton::clicked, this, &TfrmDataMigration::btnDBCloseFromClick);
    connect(btnDBCloseTo, &QPushButton::clicked, this, &TfrmDataMigration::btnDBCloseToClick);
    connect(btnSelectAll, &QPushButton::clicked, this, &TfrmDataMigration::btnSelectAllClick);
    connect(btnClearAll, &QPushButton::clicked, this, &TfrmDataMigration::btnClearAllClick);
    connect(btnDetail, &QPushButton::clicked, this, &TfrmDataMigration::btnDetailClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmDataMigration::btnSaveClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmDataMigration::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmDataMigration::btnCancelClick);
    // The signal also comes when code clears or fills the box. Without the flag, each such change
    // would load tables and ask the pairing question.
    connect(cmbFromSchema, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFillingSchemas)
            SchemaChanged();
    });
}

// Shows the window modally and returns when it has closed. The form lives on the stack, so the
// option boxes can still be read after exec().
void TfrmDataMigration::ShowWindow(TkrModelHost *owner)
{
    if (!owner)
        return;
    TkrModelInstance *model = owner->Model()->Instance();
    TkrMainHost *main = TkrMainHost::Main();
    TfrmDataMigration form(owner, main ? main->MainWidget() : owner->HostWidget());
    // Both sides start unconnected.
    form.ResetSide(true);
    form.ResetSide(false);
    // Defaults that stand when the registry key cannot be opened. The commit count is not among
    // the stored values, so each opening starts again at 1000.
    form.chkDelData->setChecked(true);
    form.chkDelFK->setChecked(true);
    form.chkOpenFolder->setChecked(false);
    form.txtCommit->setText(u"1000"_s);
    // Leaves before the registry is touched, so an attempt with an empty model does not overwrite
    // the stored boxes.
    if (model->Entities().Count() == 0) {
        MsgBox(u"エンティティが配置されていません。"_s, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    {
        TkrRegistry reg;
        if (reg.OpenKey(kRegKey, false)) {
            form.chkDelData->setChecked(reg.GetBool(u"DelData"_s, true));
            form.chkDelFK->setChecked(reg.GetBool(u"DelFK"_s, true));
            form.chkOpenFolder->setChecked(reg.GetBool(u"OpenFolder"_s, false));
            reg.CloseKey();
        }
    }
    form.FillTableList();
    form.exec();
    // Runs however the dialog was closed, so the boxes are remembered after キャンセル too.
    TkrRegistry reg;
    if (reg.OpenKey(kRegKey, true)) {
        reg.WriteBool(u"DelData"_s, form.chkDelData->isChecked());
        reg.WriteBool(u"DelFK"_s, form.chkDelFK->isChecked());
        reg.WriteBool(u"OpenFolder"_s, form.chkOpenFolder->isChecked());
        reg.CloseKey();
    }
}

void TfrmDataMigration::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, for instance after being hidden; focus and hook belong
    // to the first time.
    if (FActivated)
        return;
    FActivated = true;
    grdTableList->setFocus();
    if (grdTableList->RowCount() > 1)
        grdTableList->FocusCell(mgFromTable, 1);
    // Once the dialog's own loop runs: a hook that closes it must reach that loop.
    if (OnShown) {
        // A copy, since the static hook may be changed or cleared before the queued call runs.
        auto hook = OnShown;
        QMetaObject::invokeMethod(this, [this, hook] { hook(this); }, Qt::QueuedConnection);
    }
}

// Rebuilds the grid, FRows and FRowIDs together and thereby sets the rule the rest relies on: grid
// row r belongs to FRows[r - 1]. Entities shown as logical or without a physical name have no
// table to fill and get no row. Of three entities, one of them logical, two rows result and
// RowCount is 3. Earlier ticks and results are lost.
void TfrmDataMigration::FillTableList()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    grdTableList->Clear();
    FRows.clear();
    FRowIDs.clear();
    grdTableList->SetColWidths(mgFromSchema, -1);
    for (TkrEntityInstance *e : FModel->Entities()) {
        if (e->ShowType() == stLogical || e->PhysicalName().isEmpty())
            continue;
        FRows << TkrObjectRef<TkrEntityInstance>(e);
        FRowIDs.insert(e->ID());
        const int r = int(FRows.size());
        grdTableList->SetRowCount(std::max(2, r + 1));
        grdTableList->SetCells(mgTick, r, u"1"_s);
        grdTableList->SetCells(mgFromSchema, r, e->MigSchema());
        grdTableList->SetCells(mgFromTable, r, e->MigTableName());
        grdTableList->SetCells(mgEntity, r, e->Name());
        grdTableList->SetObjects(mgEntity, r, QVariant::fromValue(e->ID()));
        grdTableList->SetCells(mgToSchema, r, e->Schema());
        grdTableList->SetCells(mgToTable, r, e->PhysicalName());
        grdTableList->SetCells(mgStatus, r, QString());
        grdTableList->SetCells(mgColumns, r, MigColumnSettingText(*e));
        grdTableList->SetCells(mgResult, r, QString());
    }
}

// The entity of a grid row, counted from 1. Gives nullptr for the header, for the blank row of an
// empty list and for an entity that has gone but whose row is not pruned yet, so callers have to
// test it.
TkrEntityInstance *TfrmDataMigration::RowEntity(int row) const
{
    if (row < 1 || row > FRows.size())
        return nullptr;
    return FRows.at(row - 1).Get();
}

// The first row whose target table has exactly this name, case included; -1 when there is none.
// Tables of the same name in two schemas are not told apart.
int TfrmDataMigration::RowOf(const QString &physicalName) const
{
    for (int r = 1; r <= FRows.size(); ++r)
        if (grdTableList->Cells(mgToTable, r) == physicalName)
            return r;
    return -1;
}

// --- connections ------------------------------------------------------------

void TfrmDataMigration::CloseSide(bool from)
{
    // Goes through every module instead of the side's current type, so it closes the side's
    // session whatever FDBtypeFrom or FDBtypeTo holds at the moment.
    const TkrMigSide s = from ? TkrMigSide::From : TkrMigSide::To;
    for (TkrDatabaseType t : kAllTypes)
        if (TkrDbModule *m = CatalogueModuleFor(t))
            m->DisconnectMig(s);
}

// Closes the sessions without touching labels or grid; done() uses it when the window is about to
// go.
void TfrmDataMigration::CloseAllMig()
{
    CloseSide(true);
    CloseSide(false);
}

// Puts the display of one side back to unconnected. It does not close the session: the close
// buttons call CloseSide first, while the open buttons call this after a new logon is in and then
// write the labels again.
void TfrmDataMigration::ResetSide(bool from)
{
    (from ? lblDBNameFrom : lblDBNameTo)->setText(kNotConnected);
    (from ? lblDBConInfoFrom : lblDBConInfoTo)->clear();
    if (!from) {
        // A new target is asked again; the list shows the model's databases.
        FStandInFor.clear();
        // Takes back the database name that AskTargetDatabase may have written over the model's
        // own.
        for (int r = 1; r <= FRows.size(); ++r)
            if (const TkrEntityInstance *e = RowEntity(r))
                grdTableList->SetCells(mgToSchema, r, e->Schema());
    }
    if (from) {
        // Clearing the box changes its index, which would otherwise run SchemaChanged and ask the
        // pairing question.
        FFillingSchemas = true;
        cmbFromSchema->clear();
        FFillingSchemas = false;
        FFromTableList.clear();
    }
    // The run's results belong to the connections it ran between, the
    // pairing's status to the source it was made with.
    for (int r = 1; r <= FRows.size(); ++r) {
        grdTableList->SetCells(mgResult, r, QString());
        if (from)
            grdTableList->SetCells(mgStatus, r, QString());
    }
    grdTableList->viewport()->update();
    stsMain->SetPanelText(0, QString());
    txtLog->clear();
}

namespace {

// The logon of one side, asked on copies of its values: the side's
// connection and values stay until the new one is in, so a logon left by
// キャンセル keeps them.
bool LogonKeepingSide(TkrDatabaseType shownType, TkrDatabaseType &type, QString &user, QString &server,
                      QString &database, int &port, int fromTo, bool keepType)
{
    // shownType comes by value, so a caller may pass the same variable for it and for type, as the
    // source side does. The references are written after the logon has succeeded, all five
    // together.
    TkrDatabaseType t = shownType;
    QString u = user, sv = server, db = database;
    int p = port;
    if (!TfrmLogonMig::ShowWindow(t, u, sv, db, p, fromTo, keepType, true))
        return false;
    type = t;
    user = u;
    server = sv;
    database = db;
    port = p;
    return true;
}

} // namespace

// The order matters: the logon comes first, so that cancelling leaves the old side as it was;
// ResetSide follows and clears labels and lists; then the labels are written, which also marks the
// side as connected. FillSchemas suppresses SchemaChanged, so loading the tables and offering the
// pairing are called here explicitly, and the question comes once.
void TfrmDataMigration::btnDBOpenFromClick()
{
    if (FRunning)
        return;
    if (!LogonKeepingSide(FDBtypeFrom, FDBtypeFrom, UserIDFrom, SVNameFrom, DBNameFrom, PortFrom, 1, false))
        return;
    ResetSide(true);
    lblDBNameFrom->setText(TypeName(FDBtypeFrom));
    lblDBConInfoFrom->setText(ConnectionText(UserIDFrom, SVNameFrom, DBNameFrom, PortFrom));
    FillSchemas();
    FillTables();
    AutoMapTables();
}

// Unlike the source side, nothing is listed from the target: its schemas and tables come from the
// model. The labels must follow ResetSide, which would overwrite them.
void TfrmDataMigration::btnDBOpenToClick()
{
    if (FRunning)
        return;
    // The rows go into the model's tables: the target is of the model's type.
    if (!LogonKeepingSide(FModel->DBOption.DBType, FDBtypeTo, UserIDTo, SVNameTo, DBNameTo, PortTo, 2, true))
        return;
    ResetSide(false);
    lblDBNameTo->setText(TypeName(FDBtypeTo));
    lblDBConInfoTo->setText(ConnectionText(UserIDTo, SVNameTo, DBNameTo, PortTo));
}

void TfrmDataMigration::btnDBCloseFromClick()
{
    if (FRunning)
        return;
    CloseSide(true);
    ResetSide(true);
}

void TfrmDataMigration::btnDBCloseToClick()
{
    if (FRunning)
        return;
    CloseSide(false);
    ResetSide(false);
}

// Fills the schema box of the source and selects a likely default, all under FFillingSchemas so
// that the caller decides when tables are loaded. Without a module or after a database error the
// box stays empty, and FillTables then gives an empty list.
void TfrmDataMigration::FillSchemas()
{
    FFillingSchemas = true;
    const auto done = qScopeGuard([this] { FFillingSchemas = false; });
    cmbFromSchema->clear();
    TkrDbModule *m = ModuleOf(FDBtypeFrom);
    if (!m)
        return;
    QStringList schemas;
    try {
        schemas = m->MigSchemas(TkrMigSide::From);
    } catch (const EkrError &) {
        return;
    }
    cmbFromSchema->addItems(schemas);
    // The schema a user most likely wants: the product's default one, for MySQL the connected
    // database, otherwise the one named like the user. The comparison ignores case, so user app
    // finds schema APP.
    QString wanted;
    switch (FDBtypeFrom) {
    case dtSQLServer:
    case dtSQLAzure:
        wanted = u"dbo"_s;
        break;
    case dtPostgreSQL:
        wanted = u"public"_s;
        break;
    case dtMySQL:
        wanted = DBNameFrom;
        break;
    default:
        wanted = UserIDFrom;
        break;
    }
    int at = -1;
    for (int i = 0; i < cmbFromSchema->count(); ++i)
        if (cmbFromSchema->itemText(i).compare(wanted, Qt::CaseInsensitive) == 0) {
            at = i;
            break;
        }
    // With no match this is -1 and nothing is selected. That step is needed because Qt selects the
    // first entry when items are added to an empty box; the table list then stays empty until the
    // user picks a schema.
    cmbFromSchema->setCurrentIndex(at);
}

void TfrmDataMigration::FillTables()
{
    FFromTableList.clear();
    // Sorts on every way out, so the pick list and the pairing get the names in one order,
    // regardless of case, however the module returned them.
    const auto sort = qScopeGuard([this] {
        std::sort(FFromTableList.begin(), FFromTableList.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
    });
    TkrDbModule *m = ModuleOf(FDBtypeFrom);
    if (!m || cmbFromSchema->currentIndex() < 0)
        return;
    try {
        FFromTableList = m->MigTables(TkrMigSide::From, cmbFromSchema->currentText());
    } catch (const EkrError &) {
    }
}

// The user has picked another schema: the cached table list is replaced first, because the pairing
// works on it.
void TfrmDataMigration::SchemaChanged()
{
    FillTables();
    AutoMapTables();
}

// Pairs source tables with the rows after asking. A no leaves the rows as they are; a yes rewrites
// each row, so one without a match loses the table it had.
void TfrmDataMigration::AutoMapTables()
{
    if (MsgBox(u"移行元・移行先テーブル名を自動で関連付けしますか？\r\n(設定済みの値はいったんクリアされます。)"_s,
               MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Each source table pairs once, by the same rule as the columns.
    QStringList targets;
    // One target per row, gone entities included, so that the result for grid row r stands at
    // sources[r - 1].
    for (int r = 1; r <= FRows.size(); ++r)
        targets << grdTableList->Cells(mgToTable, r);
    const QStringList sources = MigPairTables(*FModel, targets, FFromTableList, FDBtypeFrom);
    for (int r = 1; r <= FRows.size(); ++r) {
        if (const QString &source = sources[r - 1]; !source.isEmpty()) {
            grdTableList->SetCells(mgFromTable, r, source);
            grdTableList->SetCells(mgStatus, r, u"テーブル名一致"_s);
        } else {
            grdTableList->SetCells(mgFromTable, r, QString());
            grdTableList->SetCells(mgStatus, r, u"該当なし"_s);
        }
    }
    grdTableList->viewport()->update();
}

// --- the grid ---------------------------------------------------------------

void TfrmDataMigration::SelectCell(int col, int, bool &)
{
    // Turns editing on for the two source columns and off elsewhere, each time another cell is
    // selected. An open editor is hidden before its column loses the right to edit.
    TGridOptions o = grdTableList->Options();
    if (col == mgFromSchema || col == mgFromTable) {
        o |= goEditing;
    } else {
        if (grdTableList->EditorMode())
            grdTableList->HideEditor();
        o &= ~TGridOptions(goEditing);
    }
    grdTableList->SetOptions(o);
    grdTableList->viewport()->update();
}

// Offers the schemas of the box above, or the tables of the schema selected there. The table list
// does not follow a source schema that the row names for itself.
void TfrmDataMigration::PickList(int col, int, QStringList &items)
{
    items.clear();
    if (col == mgFromSchema) {
        for (int i = 0; i < cmbFromSchema->count(); ++i)
            items << cmbFromSchema->itemText(i);
    } else if (col == mgFromTable && cmbFromSchema->currentIndex() >= 0) {
        items = FFromTableList;
    }
}

// Draws the text cells itself to colour them by side; the header and the tick column are left
// alone here. Selection overrides the side's colour.
void TfrmDataMigration::DrawCell(int col, int row, const QRect &r, unsigned state, QPainter *p)
{
    if (row < 1 || col == mgTick)
        return;
    const bool selected = state & gdSelected;
    QRect rect = r;
    QColor back = grdTableList->palette().color(QPalette::Base);
    QColor fore = grdTableList->palette().color(QPalette::Text);
    if (col == mgFromTable)
        back = kFromColor;
    else if (col == mgEntity || col == mgToSchema || col == mgToTable)
        back = kToColor;
    if (selected) {
        back = grdTableList->palette().color(QPalette::Highlight);
        fore = grdTableList->palette().color(QPalette::HighlightedText);
        // Holds when selected is the only state bit set, not when the cell is, say, focused as
        // well; the text then sits one pixel higher.
        if (state == gdSelected)
            rect.translate(0, -1);
    }
    p->save();
    // Fills the whole cell r, not the shifted rect, so that no line of old pixels remains at the
    // bottom edge.
    p->fillRect(r, back);
    p->setClipRect(r);
    p->setPen(fore);
    p->drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                grdTableList->Cells(col, row));
    p->restore();
}

bool TfrmDataMigration::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PnlLog && event->type() == QEvent::Resize)
        AdjustGridColumns();
    return QDialog::eventFilter(watched, event);
}

// Makes room for the log by giving up columns, judged by the log's width. From 400 up they give
// way, down to 200 entity and status come back, and between the two nothing changes: at 300 the
// columns stay as they were, so dragging around one limit does not make them flicker. The source
// schema column is not brought back.
void TfrmDataMigration::AdjustGridColumns()
{
    const int w = PnlLog->width();
    if (w >= 400) {
        grdTableList->SetColWidths(mgFromSchema, -1);
        grdTableList->SetColWidths(mgEntity, -1);
        grdTableList->SetColWidths(mgStatus, -1);
    } else if (w <= 200) {
        grdTableList->SetColWidths(mgEntity, 140);
        grdTableList->SetColWidths(mgStatus, 110);
    }
    grdTableList->viewport()->update();
}

// Takes a grid row, counted from 1, and puts the cursor on its source table, the cell the user
// would correct.
void TfrmDataMigration::FocusRow(int row)
{
    grdTableList->setFocus();
    grdTableList->FocusCell(mgFromTable, row);
}

void TfrmDataMigration::btnSelectAllClick()
{
    for (int r = 1; r <= FRows.size(); ++r)
        grdTableList->SetCells(mgTick, r, u"1"_s);
    grdTableList->viewport()->update();
}

void TfrmDataMigration::btnClearAllClick()
{
    for (int r = 1; r <= FRows.size(); ++r)
        grdTableList->SetCells(mgTick, r, QString());
    grdTableList->viewport()->update();
}

// Also reached by a double click anywhere in the grid; on the header or a blank row there is no
// entity and nothing opens.
void TfrmDataMigration::btnDetailClick()
{
    if (FRunning)
        return;
    const int row = grdTableList->Row();
    TkrEntityInstance *e = RowEntity(row);
    if (!e || !FHost)
        return;
    // The row number alone does not identify the entity afterwards: if row 2 is pruned while the
    // dialog is open, the former row 3 is row 2. The ID tells whether the row still shows the same
    // one.
    const qint64 id = e->ID();
    TfrmDataMigDetail::ShowWindow(FHost.get(), e);
    // The entity may have gone while the dialog was open.
    if (TkrEntityInstance *again = RowEntity(row); again && again->ID() == id)
        grdTableList->SetCells(mgColumns, row, MigColumnSettingText(*again));
}

// Writes the pairing of every row, ticked or not, into the model's entities. ExecMigration calls
// it too, so starting a run stores the settings without the question that 設定の保存 asks.
void TfrmDataMigration::StoreTableSettings()
{
    const QString schema = cmbFromSchema->currentText();
    for (int r = 1; r <= FRows.size(); ++r) {
        TkrEntityInstance *e = RowEntity(r);
        if (!e)
            continue;
        const QString table = grdTableList->Cells(mgFromTable, r);
        // A row's own source schema stays its own.
        e->SetMigSchema(MigStoredSchema(grdTableList->Cells(mgFromSchema, r), schema, table));
        e->SetMigTableName(table);
    }
}

void TfrmDataMigration::btnSaveClick()
{
    if (FRunning)
        return;
    if (MsgBox(u"設定を保存しますか？"_s, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    StoreTableSettings();
}

// Copies the three boxes into the model before closing both sides; done() by itself does not do
// that.
void TfrmDataMigration::btnCancelClick()
{
    if (FRunning)
        return;
    FModel->DataMig.DelData = chkDelData->isChecked();
    FModel->DataMig.DelFK = chkDelFK->isChecked();
    FModel->DataMig.OpenFolder = chkOpenFolder->isChecked();
    btnDBCloseFromClick();
    btnDBCloseToClick();
    done(QDialog::Rejected);
}

// The common way out of the dialog. It refuses during a run, because the job holds the sessions
// that CloseAllMig would disconnect and its hooks point into this window.
void TfrmDataMigration::done(int r)
{
    if (FRunning)
        return;
    CloseAllMig();
    QDialog::done(r);
}

void TfrmDataMigration::reject()
{
    if (!FRunning)
        done(QDialog::Rejected);
}

// Ignoring the event keeps the window open while RunMigration is still on the stack.
void TfrmDataMigration::closeEvent(QCloseEvent *event)
{
    if (FRunning) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// --- the run ----------------------------------------------------------------

bool TfrmDataMigration::IsOracleSJIS()
{
    // Asks the target's database character set. Any gap, be it no module, no live session or no
    // row, counts as not SJIS.
    TkrDbModule *m = ModuleOf(dtOracle);
    TkrDbSession *s = m ? m->MigSession(TkrMigSide::To) : nullptr;
    if (!s || !s->connected())
        return false;
    auto q = s->open(u"select * from nls_database_parameters where parameter ='NLS_CHARACTERSET'"_s);
    if (!q || !q->next() || q->fieldCount() < 2)
        return false;
    // Column 0 is the parameter's name and column 1 its value. The match must not stand at the
    // very start: JA16SJIS has it at position 4 and passes, while AL32UTF8 gives -1.
    return q->value(1).toString().indexOf(u"SJIS"_s) >= 1;
}

// Gathers what the window shows and leaves the judgement to MigCheckSettings; on a refusal it
// shows the message and moves the focus to the control concerned. Connection here means the label
// text, so ExecMigration still has to test the sessions themselves.
bool TfrmDataMigration::CheckSettings()
{
    TkrMigCheckInput in;
    in.ModelType = FModel->DBOption.DBType;
    in.ToType = FDBtypeTo;
    in.FromConnected = lblDBNameFrom->text() != kNotConnected;
    in.ToConnected = lblDBNameTo->text() != kNotConnected;
    in.DelData = chkDelData->isChecked();
    in.DelFK = chkDelFK->isChecked();
    in.CommitCount = txtCommit->ValueInt();
    // Every row goes in, even one whose entity has gone, so that an index in Tables plus 1 is the
    // grid row; the focus below depends on it.
    for (int r = 1; r <= FRows.size(); ++r) {
        TkrMigTable t;
        t.Entity = RowEntity(r);
        t.SourceTable = grdTableList->Cells(mgFromTable, r);
        t.Ticked = grdTableList->Cells(mgTick, r) == u"1"_s;
        in.Tables << t;
    }
    const TkrMigCheck c = MigCheckSettings(in);
    if (!c.Refused())
        return true;
    MsgBox(c.Message, MB_OK | (c.Warning ? MB_ICONEXCLAMATION : MB_ICONERROR));
    switch (c.FocusOn) {
    case TkrMigCheck::DelFKBox:
        chkDelFK->setFocus();
        break;
    case TkrMigCheck::TableRow:
        FocusRow(c.Row + 1);
        break;
    case TkrMigCheck::CommitBox:
        txtCommit->setFocus();
        break;
    case TkrMigCheck::None:
        break;
    }
    return false;
}

// Any open cell editor is closed before the cells are read. The settings are checked before the
// questions, so the user is not asked to confirm a run that would be refused by that check.
void TfrmDataMigration::btnOkClick()
{
    if (FRunning)
        return;
    if (grdTableList->EditorMode())
        grdTableList->HideEditor();
    if (!CheckSettings() || !AskTargetDatabase())
        return;
    if (MsgBox(u"データ移行を開始します。よろしいですか？"_s, MB_YESNO | MB_ICONQUESTION) == IDNO)
        return;
    ExecMigration();
}

// For a MySQL target, where the model's schema names are databases, asks what to do when ticked
// rows name another database than the connected one. Returns false when the user cancels. With one
// other database the connected one can stand in for it; with several the user can just go on or
// cancel.
bool TfrmDataMigration::AskTargetDatabase()
{
    if (FDBtypeTo != dtMySQL)
        return true;
    QStringList schemas;
    for (int r = 1; r <= FRows.size(); ++r)
        if (RowEntity(r) && grdTableList->Cells(mgTick, r) == u"1"_s)
            schemas << grdTableList->Cells(mgToSchema, r);
    const QStringList others = ModelDatabasesOtherThan(schemas, DBNameTo);
    if (others.size() == 1) {
        const int answer = MsgBox(StandInRunQuestion(others[0], DBNameTo, u"に移行"_s), MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return false;
        if (answer == IDYES) {
            // The list shows where the rows go.
            FStandInFor = others[0];
            for (int r = 1; r <= FRows.size(); ++r)
                if (grdTableList->Cells(mgToSchema, r) == FStandInFor)
                    grdTableList->SetCells(mgToSchema, r, DBNameTo);
        }
    } else if (others.size() > 1) {
        if (MsgBox(OtherDatabasesRunQuestion(others, DBNameTo, u"に移行"_s), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return false;
    }
    return true;
}

// Adds a separator when the setting lacks one: "C:/tmp" and "C:/tmp/" both give "C:/tmp/Logs". An
// empty setting gives plain "Logs".
QString TfrmDataMigration::LogRoot() const
{
    QString t = gOption.TempFolder;
    if (!t.isEmpty() && !t.endsWith(u'/') && !t.endsWith(u'\\'))
        t += u'/';
    return t + u"Logs"_s;
}

// The newline goes before a line instead of after it, so the memo ends with the newest entry and
// not with a blank line; the last line is then the one to scroll to.
void TfrmDataMigration::AppendLog(const QString &line)
{
    const bool empty = txtLog->text().isEmpty() && txtLog->lines() <= 1;
    txtLog->append(empty ? line : u'\n' + line);
    const int last = std::max(0, txtLog->lines() - 1);
    txtLog->setCursorPosition(last, 0);
    txtLog->ensureLineVisible(last);
}

// repaint() draws at once, whereas update() would wait for the event loop, which the run is
// holding up. Moving the cursor to the cell brings the table just finished into view.
void TfrmDataMigration::ResultOfRow(int row, const QString &text)
{
    grdTableList->SetCells(mgResult, row, text);
    grdTableList->FocusCell(mgResult, row);
    grdTableList->viewport()->repaint();
    stsMain->repaint();
}

// Carries out the run in the calling thread and returns when it has ended. It stores the pairing,
// makes room for the log, tests both sessions, builds the job from the grid and connects
// RunMigration to the window through hooks.
void TfrmDataMigration::ExecMigration()
{
    StoreTableSettings();
    for (int r = 1; r <= FRows.size(); ++r)
        grdTableList->SetCells(mgResult, r, QString());
    const QList<int> sizes = Sp->sizes();
    const int whole = sizes.value(0) + sizes.value(1);
    // Moves 500 of the splitter's width to the log and leaves the grid at least 1: sizes of 1200
    // and 1 become 701 and 500.
    Sp->setSizes({std::max(1, whole - 500), 500});
    txtLog->clear();
    AdjustGridColumns();

    TkrDbModule *fromModule = ModuleOf(FDBtypeFrom);
    TkrDbModule *toModule = ModuleOf(FDBtypeTo);
    TkrDbSession *from = fromModule ? fromModule->MigSession(TkrMigSide::From) : nullptr;
    TkrDbSession *to = toModule ? toModule->MigSession(TkrMigSide::To) : nullptr;
    // The labels checked earlier say what was connected once; a session may have been lost since.
    if (!from || !from->connected()) {
        MsgBox(u"移行元DBに接続されていません。"_s, MB_OK | MB_ICONERROR);
        return;
    }
    if (!to || !to->connected()) {
        MsgBox(u"移行先DBに接続されていません。"_s, MB_OK | MB_ICONERROR);
        return;
    }

    TkrMigJob job;
    job.Model = FModel;
    job.FromType = FDBtypeFrom;
    job.ToType = FDBtypeTo;
    job.From = from;
    job.To = to;
    job.UserTo = UserIDTo;
    job.DBNameTo = DBNameTo;
    job.StandInFor = FStandInFor;
    job.DelData = chkDelData->isChecked();
    job.DelFK = chkDelFK->isChecked();
    job.CommitCount = txtCommit->ValueInt();
    job.LogRoot = LogRoot();
    // The type is tested first, so the query goes out for an Oracle target alone.
    job.OracleSJIS = FDBtypeTo == dtOracle && IsOracleSJIS();
    // Job index to grid row. Rows without an entity are skipped, so the two differ: if row 2 has
    // gone, job table 1 is grid row 3.
    QList<int> rowOfTable;
    const QString windowSchema = cmbFromSchema->currentText();
    for (int r = 1; r <= FRows.size(); ++r) {
        TkrEntityInstance *e = RowEntity(r);
        if (!e)
            continue;
        TkrMigTable t;
        t.Entity = e;
        t.SourceTable = grdTableList->Cells(mgFromTable, r);
        // The same rule as in StoreTableSettings, so that the run reads from the schema that was
        // stored.
        t.SourceSchema = MigStoredSchema(grdTableList->Cells(mgFromSchema, r), windowSchema, t.SourceTable);
        // From the grid and not from the entity, because the list may show the connected database
        // standing in for the model's.
        t.TargetSchema = grdTableList->Cells(mgToSchema, r);
        t.Ticked = grdTableList->Cells(mgTick, r) == u"1"_s;
        job.Tables << t;
        rowOfTable << r;
    }

    TkrMainHost *main = TkrMainHost::Main();
    // Owns the connection made by the Reconnect hook. It is declared out here so that the session
    // lives until the run has returned.
    std::unique_ptr<TkrQtSqlSession> again;
    TkrMigHooks hooks;
    hooks.Log = [this](const QString &line) { AppendLog(line); };
    hooks.Status = [this](const QString &text) {
        stsMain->SetPanelText(0, text);
        stsMain->repaint();
    };
    hooks.Progress = [main](int, qint64 read, qint64 total) {
        // The message takes ints, so larger counts stop at INT_MAX: 3,000,000,000 rows read are
        // shown as 2,147,483,647.
        if (main)
            main->SetLoopMessage(int(std::min<qint64>(read, INT_MAX)), int(std::min<qint64>(total, INT_MAX)));
    };
    hooks.TableResult = [this, &rowOfTable](int table, const QString &text) {
        if (table >= 0 && table < rowOfTable.size())
            ResultOfRow(rowOfTable.at(table), text);
    };
    hooks.Stop = [this] { return FEscape.StopRequested(); };
    hooks.Idle = [this] {
        txtLog->repaint();
        stsMain->repaint();
        // Lets timers, queued calls and painting through while clicks and keys are held back, so
        // no button handler starts in the middle of a table.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    hooks.BeforeCommit = [this](int table, qint64 read) {
        if (BeforeCommit)
            BeforeCommit(this, table, read);
    };
    hooks.Reconnect = [&again, to]() -> TkrDbSession * {
        // Built from the settings of the original target session each time. A further call
        // replaces the connection made before, so the pointer handed out earlier must no longer be
        // used; a failed attempt gives nullptr.
        again = ConnectionLike(to);
        return again.get();
    };

    // Set before RunMigration because Idle handles events during it: the button handlers and
    // PruneGoneRows look at this flag.
    FRunning = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FEscape.Start();
    // Undoes the running state on every way out, an exception included. FRunning has to be false
    // before PruneGoneRows is called, which would otherwise return at once and leave the rows of
    // entities deleted during the run.
    const auto end = qScopeGuard([this, main] {
        FEscape.Finish();
        QApplication::restoreOverrideCursor();
        FRunning = false;
        if (main)
            main->ClearLoopMessage();
        PruneGoneRows();
    });
    // Blocks until all tables are done, the run is stopped or it is refused; the result stays in
    // the member after this function returns.
    FLastResult = RunMigration(job, hooks);
    if (!FLastResult.Refusal.isEmpty())
        MsgBox(FLastResult.Refusal, MB_OK | MB_ICONERROR);
    const int last = std::max(0, txtLog->lines() - 1);
    txtLog->setCursorPosition(last, 0);
    txtLog->ensureLineVisible(last);
    txtLog->setFocus();
    // Depends on the box alone, not on how the run ended.
    if (chkOpenFolder->isChecked())
        QDesktopServices::openUrl(QUrl::fromLocalFile(job.LogRoot));
}
