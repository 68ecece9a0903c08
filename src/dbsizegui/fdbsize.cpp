/*
 * Shows a modal window that estimates the space a model's tables and indexes will take, and can
 * write the result to a workbook. The working data is FSheet, which outside functions fill,
 * calculate and export, while two grids display it and take the user's counts and parameters. An
 * estimate therefore runs as a round trip: commit the open editor, copy the input cells into the
 * sheet, calculate, and write the whole sheet back to the grids. Leaving out the first copy would
 * let the write-back overwrite what was just typed. The choices around the grids are loaded from
 * the model's DBSize record on opening and stored there again on closing.
 */
#include "dbsizegui/fdbsize.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

#include "common/krenv.h"
#include "common/kroption.h"
#include "common/krutils.h"
#include "common/sqltext.h"
#include "controls/commitinput.h"
#include "controls/formgeometry.h"
#include "controls/gridclip_gui.h"
#include "controls/krgrid.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "controls/krstdcombo.h"
#include "controls/krstdctl.h"
#include "db/dbmodule.h"
#include "dbgui/modellogon.h"
#include "diagram/model.h"
#include "editors/fentity.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/waitcursor.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

// Empty unless set from elsewhere. showEvent queues it once per window, on the first show.
std::function<void(TfrmDBSize *)> TfrmDBSize::OnShown;
// Returns the chosen path, or an empty string when the user cancels, which actExcelExecute takes
// as a silent stop. Being a variable, it can be replaced by a function that answers without a
// dialog.
std::function<QString(QWidget *, const QString &)> TfrmDBSize::ExcelDialog = [](QWidget *parent,
                                                                              const QString &proposed) {
    QFileDialog dlg(parent, QString(), QFileInfo(proposed).absolutePath(), ExcelFileFilter());
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.selectFile(QFileInfo(proposed).fileName());
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                              : QString();
};

namespace {

const QString kDbSizeLayoutKey = u"GUI/DBSIZE"_s;
const QColor kTotalColor(0xA6, 0xCA, 0xF0); // $F0CAA6

// Returns the widget it was given, so creating and naming fit in one expression. The names are
// more than labels: Arrange finds lblBlockSize by its name.
template <class T> T *Named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QLabel *Label(QWidget *parent, const char *name, const QString &text)
{
    return Named(new QLabel(text, parent), name);
}

bool IsSQLServer(TkrDatabaseType t)
{
    return t == dtSQLServer || t == dtSQLAzure;
}

// A pasted count: commas, line feeds and blanks go; anything but an integer
// (or -1) empties the cell.
QString CleanCount(QString s)
{
    // "1,234" with a line feed becomes "1234" and "-5" stays, while "12.5", "abc" and "-1" all
    // give an empty cell.
    s.remove(u'\n').remove(u'\r').remove(u',');
    s = s.trimmed();
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    return ok && v != -1 ? s : QString();
}

} // namespace

// The owner must have a model, since it is dereferenced at once. FDBType and FMulti are fixed
// here, so a later change of the model's options doesn't alter an open window. FModel has to be
// declared before both in the class, because their initialisers read it. Arrange works on widgets
// that BuildWindow makes, so it comes second.
TfrmDBSize::TfrmDBSize(TkrModelHost *owner, QWidget *parent)
    : QDialog(parent)
    , FHost(owner)
    , FModel(owner->Model()->Instance())
    , FDBType(FModel->DBOption.DBType)
    , FMulti(IsSQLServerMultiDB(FModel->DBOption.DBType, FModel->DBOption.DBMulti))
{
    setObjectName(u"frmDBSize"_s);
    setProperty("HelpContext", 15100);
    setWindowTitle(u"データサイズの見積"_s);
    setWindowIcon(MainImage(93));
    BuildWindow();
    Arrange();
    resize(1187, 418);
}

// A null owner opens nothing. The form lives on the stack and exec() blocks until it closes, so
// the layout is saved while the grids still exist.
void TfrmDBSize::ShowWindow(TkrModelHost *owner)
{
    if (!owner)
        return;
    TkrMainHost *main = TkrMainHost::Main();
    TfrmDBSize form(owner, main ? main->MainWidget() : owner->HostWidget());
    // A data file whose size is no number stops the listing with its message;
    // the window still opens on what it holds.
    try {
        form.FillGrids();
    } catch (const EkrError &e) {
        MsgBox(e.message(), MB_OK | MB_ICONERROR);
    }
    // Stored column widths go in before the settings, because LoadSettings ends up in FitColumns,
    // which widens only what is still too narrow. The estimate comes last, as LoadSettings may
    // have refilled the sheet through the stored filter.
    form.LoadLayout();
    form.LoadSettings();
    form.pagDBSize->setCurrentWidget(form.tabTable);
    form.grdTables->setFocus();
    form.Estimate();
    form.exec();
    form.SaveLayout();
}

void TfrmDBSize::BuildWindow()
{
    auto *layout = new QVBoxLayout(this);
    auto *top = Named(new QWidget(this), "pnlTop");
    auto *grid = new QGridLayout(top);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *grp = Named(new QGroupBox(u" 年間増分値 "_s, top), "rdoSetType");
    auto *grpRow = new QHBoxLayout(grp);
    rdoCount = Named(new QRadioButton(u"件数"_s, grp), "rdoCount");
    rdoRatio = Named(new QRadioButton(u"比率(%)"_s, grp), "rdoRatio");
    rdoCount->setChecked(true);
    grpRow->addWidget(rdoCount);
    grpRow->addWidget(rdoRatio);
    grid->addWidget(grp, 0, 0, 2, 1);
    grid->addWidget(Label(top, "lblVarSize", u"可変長データ比率(%)"_s), 0, 1);
    txtVarSize = Named(new TkrNumEdit(top), "txtVarSize");
    txtVarSize->setMaxLength(3);
    txtVarSize->setText(u"40"_s);
    grid->addWidget(txtVarSize, 0, 2);
    grid->addWidget(Label(top, "lblBlockSize", u"ブロックサイズ"_s), 1, 1);
    cmbBlockSize = Named(new TkrComboBox(top), "cmbBlockSize");
    // The model stores the position in this list, not the size, so reordering kDBSizeBlockSizes
    // would change what saved models mean.
    for (int b : kDBSizeBlockSizes)
        cmbBlockSize->addItem(QString::number(b));
    cmbBlockSize->setCurrentIndex(2);
    grid->addWidget(cmbBlockSize, 1, 2);
    btnGetFirstCnt = Named(new QPushButton(u"DBから初期件数を取得する"_s, top), "btnGetFirstCnt");
    grid->addWidget(btnGetFirstCnt, 0, 3);
    grid->addWidget(Label(top, "Label1", u"※存在しないテーブルは初期件数を赤表示"_s), 1, 3);
    lblTBS = Label(top, "lblTBS", u"表領域"_s);
    grid->addWidget(lblTBS, 0, 4);
    cmbTBS = Named(new TkrComboBox(top), "cmbTBS");
    cmbTBS->addItem(u"(全て)"_s);
    cmbTBS->setMinimumWidth(160);
    grid->addWidget(cmbTBS, 0, 5);
    lblMaxTitle = Label(top, "lblMaxtitle", u"表領域のサイズ："_s);
    grid->addWidget(lblMaxTitle, 1, 4);
    lblMaxSize = Label(top, "lblMaxSize", u"-"_s);
    grid->addWidget(lblMaxSize, 1, 5);
    grid->addWidget(Label(top, "lblUnit", u"※サイズの単位：MB"_s), 1, 6);
    lblDBMapping = Label(top, "lblDBMapping", u"DBマッピング"_s);
    grid->addWidget(lblDBMapping, 2, 4);
    cmbDBMapping = Named(new TkrComboBoxTC(top), "cmbDBMapping");
    grid->addWidget(cmbDBMapping, 2, 5);
    grid->setColumnStretch(7, 1);
    layout->addWidget(top);

    pagDBSize = Named(new QTabWidget(this), "pagDBSize");
    // Builds either grid page. The pointers are passed by reference, so the call fills the
    // matching members of the window. The two captions are made direct children of the page, which
    // is how Arrange finds them to hide them.
    auto page = [this](const char *name, TkrNumEdit *&pct, TkrNumEdit *&ini, TkrStringGrid *&g, bool tables,
                       const char *pctName, const char *iniName) {
        auto *w = Named(new QWidget(pagDBSize), name);
        auto *v = new QVBoxLayout(w);
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(u"PCTFREE省略値"_s, w));
        pct = Named(new TkrNumEdit(w), pctName);
        pct->setMaxLength(2);
        row->addWidget(pct);
        row->addWidget(new QLabel(u"INITRANS省略値"_s, w));
        ini = Named(new TkrNumEdit(w), iniName);
        row->addWidget(ini);
        row->addStretch(1);
        v->addLayout(row);
        g = Named(new TkrStringGrid(w), tables ? "grdTables" : "grdIndexes");
        SetupGrid(g, tables);
        v->addWidget(g, 1);
        return w;
    };
    tabTable = page("tabTable", txtTablePctFree, txtTableInitrans, grdTables, true, "txtTablePctFree",
                    "txtTableInitrans");
    txtTablePctFree->setText(u"10"_s);
    txtTableInitrans->setText(u"1"_s);
    tabIndex = page("tabIndex", txtIndexPctFree, txtIndexInitrans, grdIndexes, false, "txtIndexPctFree",
                    "txtIndexInitrans");
    txtIndexPctFree->setText(u"10"_s);
    txtIndexInitrans->setText(u"2"_s);
    tabMemo = Named(new QWidget(pagDBSize), "tabMemo");
    auto *memoLayout = new QVBoxLayout(tabMemo);
    txtMemo = Named(new TkrMemo(tabMemo), "txtMemo");
    SetupMemo(txtMemo, TkrMemoProp(gOption.Editor));
    memoLayout->addWidget(txtMemo);
    pagDBSize->addTab(tabTable, u"テーブル"_s);
    pagDBSize->addTab(tabIndex, u"インデックス"_s);
    pagDBSize->addTab(tabMemo, u"メモ"_s);
    layout->addWidget(pagDBSize, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Label(this, "lblHint", u"選択行ダブルクリックで該当エンティティを参照できます。"_s), 1);
    btnOk = Named(new QPushButton(u"見積(&Q)"_s, this), "btnOk");
    btnExcel = Named(new QPushButton(u"E&xcel"_s, this), "btnExcel");
    SetButtonHint(btnExcel, u"Excel出力|結果をExcelファイルに出力します。"_s);
    btnCancel = Named(new QPushButton(u"キャンセル"_s, this), "btnCancel");
    btnHelp = Named(new QPushButton(u"ヘルプ"_s, this), "btnHelp");
    for (QPushButton *b : {btnOk, btnExcel, btnCancel, btnHelp}) {
        // Push buttons in a QDialog are auto-default, so without this Enter in an edit field could
        // press one of them.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    layout->addLayout(bottom);

    connect(btnOk, &QPushButton::clicked, this, &TfrmDBSize::actOkExecute);
    connect(btnExcel, &QPushButton::clicked, this, &TfrmDBSize::actExcelExecute);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpContext(15100); });
    connect(btnGetFirstCnt, &QPushButton::clicked, this, &TfrmDBSize::btnGetFirstCntClick);
    // One button is enough: the two exclude each other within their group box, so rdoCount toggles
    // on a switch in either direction. The connection follows the initial setChecked, so building
    // the window doesn't call ModeClicked.
    connect(rdoCount, &QRadioButton::toggled, this, &TfrmDBSize::ModeClicked);
    connect(txtVarSize, &QLineEdit::editingFinished, this, &TfrmDBSize::VarSizeExit);
    auto filterChanged = [this] {
        // Until the first show, ShowWindow does the filling and estimating itself.
        if (!FShown)
            return;
        try {
            FillGrids();
        } catch (const EkrError &e) {
            MsgBox(e.message(), MB_OK | MB_ICONERROR);
            // After a failed refill there is no estimate, so the sheet isn't calculated on
            // half-read data.
            return;
        }
        Estimate();
    };
    connect(cmbTBS, &QComboBox::activated, this, filterChanged);
    connect(cmbDBMapping, &QComboBox::activated, this, filterChanged);
    // Connected after the pages are added, because adding the first page already changes the
    // current one. On entering the index page, the counts in the table grid are first taken into
    // the sheet so that the copy works on current values.
    connect(pagDBSize, &QTabWidget::currentChanged, this, [this] {
        if (pagDBSize->currentWidget() == tabIndex) {
            GridToSheet();
            CopyDBSizeCounts(FSheet);
            SheetToGrid();
        }
    });
}

void TfrmDBSize::SetupGrid(TkrStringGrid *g, bool tables)
{
    g->SetColCount(tables ? int(dsTabCols) : int(dsIdxCols));
    g->SetRowCount(2);
    g->SetFixedRows(1);
    g->SetFixedCols(0);
    // Editing is left out on purpose: SelectCell switches goEditing on and off as the cursor moves
    // between input and calculated cells.
    g->SetOptions(goRangeSelect | goColSizing | goTabs);
    g->SetGridMode(gOption.GridMode);
    g->setFont(QFont(u"ＭＳ ゴシック"_s, font().pointSize()));
    // 16 pixels, or what the font needs to show its underscores.
    g->SetDefaultRowHeight(std::max(16, QFontMetrics(g->font()).height() + 4));
    if (tables) {
        // The loop reads dsTabCols entries, so a new table column needs its width added here.
        static const int widths[] = {146, 127, 71, 55, 63, 59, 64, 80, 80, 80, 80, 80, 80, 64, 64};
        for (int c = 0; c < dsTabCols; ++c)
            g->SetColWidths(c, widths[c]);
    } else {
        for (int c = 0; c < dsIdxCols; ++c)
            g->SetColWidths(c, c < 2 ? 180 : 72);
    }
    // The grid is captured so that both grids can share the same handlers. The bool is left
    // untouched, so a move to a calculated cell isn't refused, it just can't be edited.
    g->OnSelectCell = [this, g](QObject *, int col, int row, bool &) { SelectCell(g, col, row); };
    g->OnKeyPress = [this, g](QObject *, QChar &key) { KeyPress(g, key); };
    g->OnKeyDown = [this, g](QObject *, int &key, Qt::KeyboardModifiers shift) { KeyDown(g, key, shift); };
    g->OnDrawCell = [this](TkrStringGrid *s, int col, int row, const QRect &r, TGridDrawState, QPainter *p) {
        DrawCell(s, col, row, r, p);
    };
    if (tables) {
        // A count typed again takes the red mark away.
        g->OnSetEditText = [g](QObject *, int col, int row, const QString &) {
            if (col == dsTabInit && row >= kDBSizeFirstRow)
                g->SetCells(dsTabMark, row, QString());
        };
        g->OnDblClick = [this](QObject *) { actOpenEntityExecute(); };
    }
}

// Fits the window to the database type. Oracle shows the block size, the PCTFREE and INITRANS
// fields and the index page; Oracle and the SQL Server types show the filter on table space or
// file group; the mapping choice depends on FMulti alone.
void TfrmDBSize::Arrange()
{
    const bool oracle = FDBType == dtOracle;
    const bool filtered = oracle || IsSQLServer(FDBType);
    // The caption has no member, so it is looked up by the name given in BuildWindow. The result
    // is used without a null check, so both names must stay the same.
    for (QWidget *w : {static_cast<QWidget *>(cmbBlockSize), findChild<QWidget *>(u"lblBlockSize"_s)})
        w->setVisible(oracle);
    for (TkrNumEdit *e : {txtTablePctFree, txtTableInitrans, txtIndexPctFree, txtIndexInitrans}) {
        e->setVisible(oracle);
    }
    // Only direct children are taken, which leaves labels nested deeper in the page alone.
    for (QLabel *l : tabTable->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        l->setVisible(oracle);
    for (QLabel *l : tabIndex->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        l->setVisible(oracle);
    pagDBSize->setTabVisible(pagDBSize->indexOf(tabIndex), oracle);
    for (QWidget *w : {static_cast<QWidget *>(lblTBS), static_cast<QWidget *>(cmbTBS),
                       static_cast<QWidget *>(lblMaxTitle), static_cast<QWidget *>(lblMaxSize)})
        w->setVisible(filtered);
    lblTBS->setText(oracle ? u"表領域"_s : u"ファイルグループ"_s);
    lblDBMapping->setVisible(FMulti);
    cmbDBMapping->setVisible(FMulti);
    if (filtered)
        RefillFilter();
    if (FMulti) {
        cmbDBMapping->Clear();
        // The entry for everything must stay at position 0, since FillGrids filters only on a
        // position above that.
        cmbDBMapping->AddItemTOC(u"(全て)"_s, nullptr, -1);
        for (const TkrDBMapping *d : FModel->DBMappings())
            cmbDBMapping->AddItemTOC(d->Name(), nullptr, d->BackColor());
        cmbDBMapping->setCurrentIndex(0);
    }
}

// Rebuilds the list but keeps the selection by name, as positions may shift. A name that moves
// from position 3 to 2 stays selected; if it is gone, findText gives -1 and the list falls back to
// 0, the entry for everything.
void TfrmDBSize::RefillFilter()
{
    if (FDBType != dtOracle && !IsSQLServer(FDBType))
        return;
    const QString current = cmbTBS->currentIndex() > 0 ? cmbTBS->currentText() : QString();
    cmbTBS->clear();
    cmbTBS->addItem(u"(全て)"_s);
    cmbTBS->addItems(DBSizeTableSpaceNames(*FModel, FDBType));
    cmbTBS->setCurrentIndex(current.isEmpty() ? 0 : std::max(cmbTBS->findText(current), 0));
}

// A window can be shown more than once, so FShown limits the hook to the first time. The same flag
// lets the filter boxes start refilling the grids.
void TfrmDBSize::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    if (OnShown) {
        // The hook is copied, so changing OnShown before the queued call runs has no effect on it.
        // Queuing delays it until the event loop runs, after the show event has been handled.
        auto hook = OnShown;
        QMetaObject::invokeMethod(this, [this, hook] { hook(this); }, Qt::QueuedConnection);
    }
}

void TfrmDBSize::done(int r)
{
    // The settings go back into the model however the window is left.
    if (!FGone) {
        // The open editor is committed first, or its text would be missing from what is saved.
        // With FGone set both steps are skipped, because SaveSettings writes through FModel.
        CommitActiveInput();
        SaveSettings();
    }
    QDialog::done(r);
}

// Rebuilds the sheet from the model under the current filters and shows it, without calculating,
// so callers follow it with Estimate. It can throw EkrError for an unreadable size, which the
// callers catch and report.
void TfrmDBSize::FillGrids()
{
    TkrSQLWaitCursor wait;
    TkrDBSizeFilter filter;
    if (cmbTBS->isVisible() || FDBType == dtOracle || IsSQLServer(FDBType)) {
        // Position 0 means everything. With nothing selected (-1) the filter is still on, with an
        // empty name.
        if (cmbTBS->currentIndex() != 0) {
            filter.TableSpaceOn = true;
            filter.TableSpace = cmbTBS->currentIndex() < 0 ? QString() : cmbTBS->currentText();
        }
        // This text is also the limit that DrawCell compares the total row with.
        lblMaxSize->setText(DBSizeTableSpaceSize(*FModel, FDBType, cmbTBS->currentText()));
    }
    if (FMulti && cmbDBMapping->currentIndex() > 0) {
        filter.DBMappingOn = true;
        filter.DBMapping = cmbDBMapping->currentText();
    }
    FillDBSizeSheet(*FModel, FDBType, filter, rdoRatio->isChecked() ? 1 : 0, FSheet);
    SheetToGrid();
    FitColumns();
    // Puts the cursor on a column that takes input in each grid.
    grdTables->SetCol(dsTabInit);
    grdIndexes->SetCol(dsIdxPctFree);
}

// Gathers the parameters as numbers, with mode 1 for a ratio and 0 for a count. The ratio is
// passed on unchecked; actOkExecute and VarSizeExit are what keep it within 0 to 100.
TkrDBSizeInputs TfrmDBSize::Inputs() const
{
    TkrDBSizeInputs in;
    in.Mode = rdoRatio->isChecked() ? 1 : 0;
    in.Ratio = txtVarSize->ValueInt();
    bool ok = false;
    const int b = cmbBlockSize->currentText().toInt(&ok);
    // A block size that isn't a positive number becomes 8192, so the calculation doesn't get a
    // zero or negative block.
    in.Block = ok && b > 0 ? b : 8192;
    in.TablePct = txtTablePctFree->ValueInt();
    in.TableIniTrans = txtTableInitrans->ValueInt();
    in.IndexPct = txtIndexPctFree->ValueInt();
    in.IndexIniTrans = txtIndexInitrans->ValueInt();
    return in;
}

// Copies back only the input columns and the mark; calculated columns flow the other way. Row r of
// a grid and row r of the sheet must be the same record, so the grids can't be sorted on their
// own. The bounds take the shorter of the two, so an empty sheet copies nothing.
void TfrmDBSize::GridToSheet()
{
    for (int r = kDBSizeFirstRow; r < FSheet.Tables.size() && r < grdTables->RowCount(); ++r)
        for (int c : {dsTabPctFree, dsTabIniTrans, dsTabInit, dsTabInc, dsTabMark})
            FSheet.Tables[r][c] = grdTables->Cells(c, r);
    for (int r = kDBSizeFirstRow; r < FSheet.Indexes.size() && r < grdIndexes->RowCount(); ++r)
        for (int c : {dsIdxPctFree, dsIdxIniTrans})
            FSheet.Indexes[r][c] = grdIndexes->Cells(c, r);
}

// Copies every sheet cell, headings and totals included, so anything set only in a grid is lost
// here. Repainting is off during the copy to avoid drawing after each cell.
void TfrmDBSize::SheetToGrid()
{
    auto put = [](TkrStringGrid *g, const QList<QStringList> &rows) {
        g->setUpdatesEnabled(false);
        g->SetRowCount(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                g->SetCells(c, r, rows[r][c]);
        g->setUpdatesEnabled(true);
    };
    put(grdTables, FSheet.Tables);
    put(grdIndexes, FSheet.Indexes);
}

// The widths were set for a narrower font: a column shown is widened to its
// heading, and the name columns to their longest name (up to a limit); a
// column the user made wider stays so.
void TfrmDBSize::FitColumns()
{
    constexpr int kPadding = 10, kNameLimit = 360;
    for (TkrStringGrid *g : {grdTables, grdIndexes}) {
        const QFontMetrics metrics(g->font());
        for (int c = 0; c < g->ColCount(); ++c) {
            const int now = g->ColWidths(c);
            if (now <= 0)
                continue; // hidden
            // A heading 90 pixels wide needs 100. A name of 500 pixels counts as 360, the limit,
            // but the heading itself isn't limited.
            int need = metrics.horizontalAdvance(g->Cells(c, 0)) + kPadding;
            const bool names = g == grdTables ? c <= dsTabPName : c <= dsIdxPName;
            if (names)
                for (int r = 1; r < g->RowCount(); ++r)
                    need = std::max(need, std::min(kNameLimit, metrics.horizontalAdvance(g->Cells(c, r)) + kPadding));
            if (need > now)
                g->SetColWidths(c, need);
        }
    }
}

// Does the full round trip. Text in an open editor may not have reached its cell yet, hence the
// commit before the copy.
void TfrmDBSize::Estimate()
{
    CommitActiveInput();
    GridToSheet();
    EstimateDBSize(*FModel, FDBType, Inputs(), FSheet);
    SheetToGrid();
}

void TfrmDBSize::actOkExecute()
{
    CommitActiveInput();
    const int ratio = txtVarSize->ValueInt();
    // An invalid ratio stops before the sheet is touched or the settings are saved, and the focus
    // goes back to the field.
    if (ratio < 0 || ratio > 100) {
        MsgBox(u"可変長データ比率"_s + u"の値が無効です。"_s, MB_OK | MB_ICONEXCLAMATION);
        txtVarSize->setFocus();
        return;
    }
    Estimate();
    SaveSettings();
}

// Three characters allow up to 999, so 150 is cut to 100 here without a message. The grid is read
// before the lengths are refreshed, so pending counts survive the write-back.
void TfrmDBSize::VarSizeExit()
{
    const int v = std::clamp(txtVarSize->ValueInt(), 0, 100);
    if (v != txtVarSize->ValueInt())
        txtVarSize->SetValueInt(v);
    GridToSheet();
    RefreshDBSizeLengths(*FModel, FDBType, v, FSheet);
    SheetToGrid();
}

void TfrmDBSize::ModeClicked()
{
    const QString caption = rdoRatio->isChecked() ? u"増加率(%)"_s : u"年間件数"_s;
    grdTables->SetCells(dsTabInc, 0, caption);
    grdIndexes->SetCells(dsIdxInc, 0, caption);
    FitColumns();
    // The heading goes into the sheet too, because SheetToGrid also copies row 0 and would
    // otherwise bring the old caption back. An empty sheet has no heading row to set.
    if (FSheet.Tables.size() > 0)
        FSheet.Tables[0][dsTabInc] = caption;
    if (FSheet.Indexes.size() > 0)
        FSheet.Indexes[0][dsIdxInc] = caption;
}

// Must run after the filter list is built, since the stored position is matched against it. A
// block size position out of range leaves the default selected.
void TfrmDBSize::LoadSettings()
{
    const TkrDBSize &s = FModel->DBSize;
    (s.AnincValue == 1 ? rdoRatio : rdoCount)->setChecked(true);
    txtVarSize->setText(s.ValLength);
    if (s.BlockSize >= 0 && s.BlockSize < cmbBlockSize->count())
        cmbBlockSize->setCurrentIndex(s.BlockSize);
    // The stored filter position picks the entry of the list as built now.
    if (cmbTBS->count() > 0)
        cmbTBS->setCurrentIndex(std::clamp(s.TableSpace, 0, cmbTBS->count() - 1));
    txtTablePctFree->setText(s.DBSPct);
    txtTableInitrans->setText(s.DBSInitrans);
    txtIndexPctFree->setText(s.DBSIndPct);
    txtIndexInitrans->setText(s.DBSIndInitrans);
    txtMemo->setText(s.DBSMemo);
    // Called directly because the toggled signal comes only when the checked button changes; a
    // stored mode equal to the current one would not set the headings.
    ModeClicked();
    // The grids were already filled for everything, so a second fill is needed only when the
    // stored filter narrows the list.
    if (cmbTBS->currentIndex() > 0) {
        try {
            FillGrids();
        } catch (const EkrError &e) {
            MsgBox(e.message(), MB_OK | MB_ICONERROR);
        }
    }
}

// Keeps the combo boxes as positions and the fields as raw text, the counterpart of LoadSettings.
// A filter box without a selection is stored as 0, and the mapping choice isn't stored at all.
void TfrmDBSize::SaveSettings()
{
    TkrDBSize &s = FModel->DBSize;
    s.AnincValue = rdoRatio->isChecked() ? 1 : 0;
    s.ValLength = txtVarSize->text();
    s.BlockSize = cmbBlockSize->currentIndex();
    s.TableSpace = std::max(cmbTBS->currentIndex(), 0);
    s.DBSPct = txtTablePctFree->text();
    s.DBSInitrans = txtTableInitrans->text();
    s.DBSIndPct = txtIndexPctFree->text();
    s.DBSIndInitrans = txtIndexInitrans->text();
    s.DBSMemo = txtMemo->text();
}

void TfrmDBSize::LoadLayout()
{
    LoadGridLayout(this, grdTables, kDbSizeLayoutKey);
    // The mark column is hidden but still in use: its cells tell DrawCell which initial counts to
    // paint red.
    grdTables->SetColWidths(dsTabMark, -1);
    if (!FMulti)
        grdTables->SetColWidths(dsTabDBMap, -1);
    else if (grdTables->ColWidths(dsTabDBMap) < 0)
        grdTables->SetColWidths(dsTabDBMap, 120);
    const bool oracle = FDBType == dtOracle;
    // One layout key serves all database types, so the stored widths may come from another one.
    // For Oracle a hidden -1 is raised to 55 while a width of 80 stays; for the rest the columns
    // are hidden whatever was stored.
    for (int c : {dsTabPctFree, dsTabIniTrans})
        grdTables->SetColWidths(c, oracle ? std::max(grdTables->ColWidths(c), 55) : -1);
    for (int c : {dsIdxPctFree, dsIdxIniTrans})
        grdIndexes->SetColWidths(c, oracle ? std::max(grdIndexes->ColWidths(c), 55) : -1);
}

void TfrmDBSize::SaveLayout()
{
    // Only the table grid is stored; the index grid starts from its built-in widths each time.
    SaveGridLayout(this, grdTables, kDbSizeLayoutKey);
}

void TfrmDBSize::actExcelExecute()
{
    CommitActiveInput();
    const int ratio = txtVarSize->ValueInt();
    actOkExecute();
    // actOkExecute has already shown the message for a bad ratio but returns nothing, so the ratio
    // is tested again to stop the export.
    if (ratio < 0 || ratio > 100)
        return;
    const QString proposed = UniqueFileName(gOption.ERDFolder + u"DB見積"_s + gExcelExt);
    const QString path = ExcelDialog ? ExcelDialog(this, proposed) : QString();
    if (path.isEmpty())
        return;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard ends with the try block, also when an exception leaves it, so the normal
        // cursor is back before either message box opens.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        WriteDBSizeWorkbook(FSheet, txtMemo->text(), FDBType, FModel->DBOption.DBMulti, path);
    } catch (const EkrError &e) {
        MsgBox(e.message(), MB_OK | MB_ICONERROR);
        return;
    }
    MsgBox(u"ファイルに出力しました。"_s, MB_OK | MB_ICONINFORMATION);
    // The next export starts in this folder. The slash is needed because the proposed name is
    // appended directly: "/work/a" gives "/work/".
    gOption.ERDFolder = QFileInfo(path).absolutePath() + u'/';
}

void TfrmDBSize::actOpenEntityExecute()
{
    // The row is kept now, because the refill below moves the cursor. Heading, total and blank
    // rows give ID 0, so no entity opens for them.
    const int row = grdTables->Row();
    // The row's own entity, by its ID: two entities may share a logical name.
    const qint64 id = row >= kDBSizeFirstRow && row < FSheet.TableIDs.size() && !grdTables->Cells(0, row).isEmpty()
                          ? FSheet.TableIDs[row]
                          : 0;
    TkrEntityInstance *e = id ? FModel->FindID<TkrEntityInstance>(id) : nullptr;
    if (e && FHost)
        TfrmEntity::ShowWindow(FHost.get(), nullptr, e, nullptr);
    // The host can disappear while the entity window is open, so FHost is tested again before
    // anything touches the model. FGone has to be set before reject(), because that leads to
    // done(), which would otherwise save into the model.
    if (!FHost) {
        // The model went with its window: nothing here may reach it again.
        FGone = true;
        reject();
        return;
    }
    // The entity may have been changed, so everything is rebuilt. The filter list comes first
    // because FillGrids reads its selection.
    RefillFilter();
    try {
        FillGrids();
    } catch (const EkrError &err) {
        MsgBox(err.message(), MB_OK | MB_ICONERROR);
    }
    Estimate();
    // The list may have become shorter, in which case the old row is no longer there to go back
    // to.
    if (row < grdTables->RowCount())
        grdTables->FocusCell(dsTabInit, row);
}

void TfrmDBSize::btnGetFirstCntClick()
{
    // The connection open now gives the logon its values; the model's own
    // options are left as they are.
    TkrDBOption o = FModel->DBOption;
    o.DBType = FDBType;
    o.UserName.clear();
    o.ServerName.clear();
    o.Database.clear();
    // The order is a priority: the first connected module supplies the logon values and the loop
    // ends. Azure isn't listed because it shares the SQL Server module and is told apart by
    // gIsAzure. With nothing connected, the names stay blank and the type is the model's.
    static const TkrDatabaseType order[] = {dtOracle, dtSQLServer, dtPostgreSQL, dtMySQL,
                                            dtDB2,    dtHiRDB,     dtSymfoware};
    for (TkrDatabaseType t : order) {
        TkrDbModule *m = CatalogueModuleFor(t);
        if (!m || !m->Connected())
            continue;
        const TkrDbLogonInfo &info = m->LogonInfo();
        o.DBType = t == dtSQLServer && DbProgramState().gIsAzure ? dtSQLAzure : t;
        o.UserName = info.user.trimmed();
        o.ServerName = t == dtOracle || t == dtHiRDB || t == dtSymfoware ? QString() : info.server.trimmed();
        o.Database = info.database.trimmed();
        bool ok = false;
        const int port = info.port.toInt(&ok);
        // A port that isn't a number becomes 5432, the usual one, for PostgreSQL; other types keep
        // the port from the model's options.
        o.Port = ok ? port : (t == dtPostgreSQL ? 5432 : o.Port);
        break;
    }
    bool typeChanged = false;
    TkrDBSizeCountResult result;
    if (LogonModel(o, typeChanged)) {
        TkrDbModule *m = CatalogueModuleFor(o.DBType);
        if (m && m->Connected() && m->Session()) {
            TkrSQLWaitCursor wait;
            // Typed values go into the sheet before the counts are applied, or the write-back
            // would drop them.
            CommitActiveInput();
            GridToSheet();
            result = CountDBSizeRows(*m->Session(), *FModel, o.DBType, o.Database, FSheet);
            ApplyDBSizeCounts(result, FSheet);
            SheetToGrid();
            // Rows and Counts run in parallel. The loop goes on after a negative count, so the
            // cursor ends on the last such row: with 5, -1, 8, -1 it is the fourth.
            for (qsizetype i = 0; i < result.Rows.size(); ++i)
                if (result.Counts[i] < 0)
                    grdTables->FocusCell(dsTabInc, result.Rows[i]);
            if (result.Failed > 0)
                btnGetFirstCnt->setFocus();
        }
    }
    // Recalculates even when the logon was cancelled. The warning about counts comes afterwards,
    // so the user reads it with the new estimate already behind it.
    btnOk->click();
    const QString failed = DBSizeCountMessage(result);
    if (!failed.isEmpty())
        MsgBox(failed, MB_OK | MB_ICONWARNING);
}

void TfrmDBSize::SelectCell(TkrStringGrid *g, int col, int row)
{
    const bool tables = g == grdTables;
    // The input columns of the table grid form one unbroken range, from dsTabPctFree to dsTabInc.
    // KeyDown and DrawCell test the same columns, so a change to the range belongs in all three.
    const bool editable = row >= kDBSizeFirstRow && (tables ? (col >= dsTabPctFree && col <= dsTabInc)
                                                            : (col == dsIdxPctFree || col == dsIdxIniTrans));
    TGridOptions o = g->Options();
    if (editable) {
        o |= goEditing;
    } else {
        // An editor still open from the previous cell is closed before editing is switched off.
        g->HideEditor();
        o &= ~TGridOptions(goEditing);
    }
    g->SetOptions(o);
}

// Lets through digits, backspace, one point and one minus; clearing the key refuses the rest. With
// "1.5" in the cell, another point is dropped.
void TfrmDBSize::KeyPress(TkrStringGrid *g, QChar &key)
{
    const QString cell = g->Cells(g->Col(), g->Row());
    if (key == QChar(8) || (key >= u'0' && key <= u'9'))
        return;
    if (key == u'.' && !cell.contains(u'.'))
        return;
    // A minus sign once, for shrinking tables.
    if (key == u'-' && !cell.contains(u'-'))
        return;
    key = QChar();
}

// Handles Ctrl+V and Ctrl+C, setting the key to 0 once it has taken them over.
void TfrmDBSize::KeyDown(TkrStringGrid *g, int &key, Qt::KeyboardModifiers shift)
{
    if (!(shift & Qt::ControlModifier))
        return;
    const bool tables = g == grdTables;
    const int firstCol = tables ? int(dsTabPctFree) : int(dsIdxPctFree);
    const int lastCol = tables ? int(dsTabInc) : int(dsIdxIniTrans);
    TGridRect sel = g->Selection();
    if (key == Qt::Key_V) {
        // A paste must start in an input cell, so headings, totals and calculated columns aren't
        // overwritten.
        if (sel.Top < kDBSizeFirstRow || sel.Left < firstCol || sel.Left > lastCol)
            return;
        key = 0;
        PasteGridCells(g, lastCol, false, tables);
        // Read again after the paste, so that the clean-up works on the selection as it now
        // stands.
        sel = g->Selection();
        for (int r = sel.Top; r <= sel.Bottom; ++r)
            for (int c = sel.Left; c <= std::min(sel.Right, lastCol); ++c) {
                g->SetCells(c, r, CleanCount(g->Cells(c, r)));
                // A pasted initial count clears the red mark just as a typed one does.
                if (tables && c == dsTabInit)
                    g->SetCells(dsTabMark, r, QString());
            }
    } else if (key == Qt::Key_C) {
        if (sel.Left > lastCol || sel.Right < firstCol)
            return;
        key = 0;
        // The selection is cut down to the input cells before copying. Selecting a whole row of
        // the table grid, for example, copies only dsTabPctFree to dsTabInc, and the heading and
        // total rows are left out.
        g->SetSelection({std::max(sel.Left, firstCol), std::max(sel.Top, kDBSizeFirstRow),
                         std::min(sel.Right, lastCol), sel.Bottom});
        CopyGridCellsStored(g);
    }
}

void TfrmDBSize::DrawCell(TkrStringGrid *g, int col, int row, const QRect &r, QPainter *p)
{
    if (row == 0)
        return;
    const bool tables = g == grdTables;
    const bool editable = tables ? (col >= dsTabPctFree && col <= dsTabInc)
                                 : (col == dsIdxPctFree || col == dsIdxIniTrans);
    QColor back;
    if (row == 1)
        back = kTotalColor;
    else if (!editable)
        back = palette().color(QPalette::Button);
    // Tested after the other backgrounds, so red wins for a marked count.
    if (tables && row >= kDBSizeFirstRow && col == dsTabInit && g->Cells(dsTabMark, row) == kDBSizeMissingMark)
        back = Qt::red;
    QColor pen = palette().color(QPalette::Text);
    if (row == 1) {
        bool ok = false;
        // When the label holds no number, such as "-", the limit is 999999999. With a label of
        // "1000", a total of "1,250" loses its comma, reads as 1250 and is drawn in red.
        const double limit = lblMaxSize->text().toDouble(&ok);
        bool okCell = false;
        const double v = QString(g->Cells(col, row)).remove(u',').trimmed().toDouble(&okCell);
        if ((okCell ? v : 0) >= (ok ? limit : 999999999.0) && !g->Cells(col, row).trimmed().isEmpty())
            pen = Qt::red;
    }
    // Ordinary input cells keep the grid's own drawing.
    if (!back.isValid() && pen == palette().color(QPalette::Text))
        return;
    if (back.isValid())
        p->fillRect(r, back);
    else
        p->fillRect(r, palette().color(QPalette::Base));
    p->setPen(pen);
    // The fill above covers what was drawn in the cell, so its text has to be painted again.
    p->drawText(r.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, g->Cells(col, row));
}
