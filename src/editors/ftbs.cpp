/*
 * Edits a table space, or a file group on SQL Server, with one set of controls per database: a
 * file grid and storage panel for Oracle, a file grid for SQL Server and a panel for DB2.
 * ShowWindow builds the dialog, Prepare fills it through ShowData, and SaveData checks the input
 * before it writes to the model. FInstance is null for a new table space until the first save
 * creates it. FFilling keeps changes made by code from marking the editor as changed. Sizes pass
 * through text conversions in both directions, so showing and saving must stay in step.
 */
#include "editors/ftbs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/kroption.h"
#include "common/krreg.h"
#include "controls/formgeometry.h"
#include "controls/krgrid.h"
#include "controls/krmemo.h"
#include "controls/krstdctl.h"
#include "diagram/model.h"
#include "editorrules/storagelogic.h"
#include "editors/fbuf.h"
#include "editors/rinmemory.h"
#include "model/bufferpool.h"
#include "model/modelinstance.h"
#include "model/tablespace.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// Column numbers of the two file grids, the first for Oracle and the second for SQL Server. They
// must follow the order of the headers and widths given to NewFileGrid.
enum { fName, fSize, fNext, fMax };
enum { sName, sPath, sSize, sGrowth, sUnit, sMax };

QComboBox *List(QWidget *parent, const char *name, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    // Adding items to an empty combo box selects the first one; resetting to -1 keeps "nothing
    // chosen" apart from the first choice.
    c->setCurrentIndex(-1);
    return c;
}

QComboBox *UnitBox(QWidget *parent, const char *name)
{
    return List(parent, name, {u"MB"_s, u"KB"_s, u"B"_s});
}

// Splits a stored byte count into a number and a unit. The unit is looked up by its text, so a
// unit that UnitBox does not list leaves the box without a selection.
void ShowSize(QLineEdit *edit, QComboBox *unit, const QString &bytes)
{
    const TkrUnitText t = BytesToUnitText(bytes);
    edit->setText(t.Text);
    unit->setCurrentIndex(unit->findText(t.Unit));
}

// The way back from ShowSize: number and unit are joined into the byte text the model stores.
// Without a selected unit, an empty unit text is passed on.
QString StoredSize(const QLineEdit *edit, const QComboBox *unit)
{
    return UnitTextToBytes(edit->text(), unit->currentText());
}

TkrStringGrid *NewFileGrid(QWidget *parent, const char *name, const QStringList &header, const QList<int> &widths)
{
    auto *g = new TkrStringGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->SetColCount(int(header.size()));
    g->SetFixedCols(0);
    // One header row and one blank row to type into; OnSetEditText adds further rows as they are
    // needed.
    g->SetRowCount(2);
    g->SetHeader(header);
    g->SetOptions(g->Options() | goEditing);
    g->SetGridMode(gOption.GridMode);
    for (int c = 0; c < widths.size(); ++c)
        g->SetColWidths(c, widths[c]);
    return g;
}

} // namespace

// The controls of all three databases are built whatever the database is, because ShowData and
// TypeChange write to them without asking; only their visibility depends on the type.
TfrmTBS::TfrmTBS(QWidget *AOwner, TkrModel *AModel, TkrTableSpace *ATBS)
    : TfrmStorageEditor(AOwner, AModel)
    , FInstance(ATBS)
{
    setObjectName(u"frmTBS"_s);
    setProperty("HelpContext", 14500);
    resize(600, 520);
    const bool sqlServer = IsSQLServer();
    setWindowTitle(sqlServer ? u"ファイルグループ"_s : u"表領域"_s);
    lblName->setText(sqlServer ? u"ファイルグループ名"_s : u"表領域名"_s);
    // The Build methods add their widgets through page->layout(), so the layout must be installed
    // on the page before they run.
    auto *v = new QVBoxLayout(tabDefine);
    v->setContentsMargins(2, 2, 2, 2);
    BuildOracle(tabDefine);
    BuildSQLServer(tabDefine);
    BuildDB2(tabDefine);
    tabInMemory = new QWidget;
    tabInMemory->setObjectName(u"tabInMemory"_s);
    auto *iv = new QVBoxLayout(tabInMemory);
    iv->setContentsMargins(0, 0, 0, 0);
    fraInMemory = new TfraInMemory(tabInMemory, this);
    iv->addWidget(fraInMemory);
    pagObject->addTab(tabInMemory, u"IM列ストア"_s);
    // The in-memory tab is addressed by the number 2 here and in TypeChange, so it has to stay the
    // third page. A page put before it would be hidden in its place.
    pagObject->setTabVisible(2, IsOracle());
    pagObject->setCurrentIndex(0);

    const TkrDatabaseType db = FRoot->DBOption.DBType;
    grdFile->setVisible(db == dtOracle);
    pnlStorage->setVisible(db == dtOracle);
    grdFileS->setVisible(db == dtSQLServer);
    pnlDB2->setVisible(db == dtDB2);
    // Done before the signals are connected, so filling the list does not count as a change.
    if (db == dtDB2)
        FillBufferPools();
    auto change = [this] {
        if (!FFilling)
            SetChanged(true);
    };
    for (QLineEdit *e : {txtInit, txtNext, txtPctInc, txtMin, txtMax, txtMinimum, txtBlockSize, txtLocalSize,
                         txtDB2ExtentSize, txtDB2PreFetchSize})
        connect(e, &QLineEdit::textChanged, this, change);
    for (QComboBox *c : {cmbInit, cmbNext, cmbMinimum, cmbBlockSize, cmbLocalSize, cmbSegManagement,
                         cmbDB2SpaceType, cmbDB2BufferPool})
        connect(c, &QComboBox::currentIndexChanged, this, change);
    for (QCheckBox *c : {chkOnline, chkLogging, chkReadOnly})
        connect(c, &QCheckBox::toggled, this, change);
    // The type and extent management boxes are left out of the loops above because they also
    // switch other controls. TypeChange sets the change mark itself, ExtManagementChange does not,
    // so the second connection adds it.
    connect(cmbType, &QComboBox::currentIndexChanged, this, [this] { TypeChange(); });
    connect(cmbExtManagement, &QComboBox::currentIndexChanged, this, [this] {
        ExtManagementChange();
        if (!FFilling)
            SetChanged(true);
    });
    connect(btnDB2BufferPool, &QPushButton::clicked, this, [this] {
        TfrmBufferPool::ShowWindow(this, FModel, nullptr);
        if (FRoot->DB2BufferPools().Count() == 0)
            return;
        // The earlier value is put back instead of a plain false, so the handler does not end a
        // fill that was already running. While the flag is up, refilling the list sets no change
        // mark.
        const bool filling = FFilling;
        FFilling = true;
        FillBufferPools();
        cmbDB2BufferPool->setCurrentIndex(FInstance ? cmbDB2BufferPool->findText(FInstance->DB2BufferPool()) : -1);
        FFilling = filling;
    });
}

bool TfrmTBS::IsOracle() const
{
    return FRoot->DBOption.DBType == dtOracle;
}

bool TfrmTBS::IsSQLServer() const
{
    return FRoot->DBOption.DBType == dtSQLServer;
}

QString TfrmTBS::StoragePhysicalNameText() const
{
    return txtName->text();
}

void TfrmTBS::BuildOracle(QWidget *page)
{
    grdFile = NewFileGrid(page, "grdFile", {u"名　　前"_s, u"サイズ(M)"_s, u"増分(M)"_s, u"最大(M)"_s},
                          {348, 60, 60, 60});
    page->layout()->addWidget(grdFile);
    grdFile->OnSelectCell = [this](QObject *, int ACol, int ARow, bool &) {
        // Names of files read from the model stay; new rows take any name.
        const bool editable = ACol != fName || ARow > FLoadedRows;
        // With three loaded files, the names in rows 1 to 3 are locked and row 4 onwards is open.
        // The other columns can be edited in each row.
        if (!editable)
            grdFile->HideEditor();
        // goEditing belongs to the whole grid and not to a cell, so it is switched again at each
        // selection; otherwise one locked name would lock the cells visited after it.
        grdFile->SetOptions(editable ? grdFile->Options() | goEditing : grdFile->Options() & ~goEditing);
    };
    pnlStorage = new QWidget(page);
    pnlStorage->setObjectName(u"pnlStorage"_s);
    auto *g = new QGridLayout(pnlStorage);
    g->addWidget(new QLabel(u"領域タイプ"_s, pnlStorage), 0, 0);
    // The item order has to match the TkrTBSType values, as ShowData, TypeChange and SaveData
    // convert between index and enum by a cast.
    cmbType = List(pnlStorage, "cmbType", {TBSTypeName(ttPermanent), TBSTypeName(ttTemporary), TBSTypeName(ttUndo)});
    g->addWidget(cmbType, 0, 1);
    chkOnline = new QCheckBox(u"オンライン"_s, pnlStorage);
    chkOnline->setObjectName(u"chkOnline"_s);
    chkLogging = new QCheckBox(u"REDOに記録"_s, pnlStorage);
    chkLogging->setObjectName(u"chkLogging"_s);
    chkReadOnly = new QCheckBox(u"読込専用"_s, pnlStorage);
    chkReadOnly->setObjectName(u"chkReadOnly"_s);
    g->addWidget(chkOnline, 0, 2);
    g->addWidget(chkLogging, 0, 3);
    g->addWidget(chkReadOnly, 0, 4);
    auto *ext = new QGroupBox(u"エクステントサイズ"_s, pnlStorage);
    auto *el = new QGridLayout(ext);
    txtInit = NewNumEdit(ext, "txtInit");
    cmbInit = UnitBox(ext, "cmbInit");
    txtNext = NewNumEdit(ext, "txtNext");
    cmbNext = UnitBox(ext, "cmbNext");
    txtPctInc = NewNumEdit(ext, "txtPctInc");
    el->addWidget(new QLabel(u"初期"_s, ext), 0, 0);
    el->addWidget(txtInit, 0, 1);
    el->addWidget(cmbInit, 0, 2);
    el->addWidget(new QLabel(u"追加"_s, ext), 0, 3);
    el->addWidget(txtNext, 0, 4);
    el->addWidget(cmbNext, 0, 5);
    el->addWidget(new QLabel(u"増加率"_s, ext), 0, 6);
    el->addWidget(txtPctInc, 0, 7);
    el->addWidget(new QLabel(u"%"_s, ext), 0, 8);
    g->addWidget(ext, 1, 0, 1, 5);
    auto *cnt = new QGroupBox(u"エクステント数"_s, pnlStorage);
    auto *cl = new QHBoxLayout(cnt);
    txtMin = NewNumEdit(cnt, "txtMin");
    // The maximum may be the keyword UNLIMITED: a plain edit keeps it.
    txtMax = new QLineEdit(cnt);
    txtMax->setObjectName(u"txtMax"_s);
    cl->addWidget(new QLabel(u"初期"_s, cnt));
    cl->addWidget(txtMin);
    cl->addWidget(new QLabel(u"最大"_s, cnt));
    cl->addWidget(txtMax);
    g->addWidget(cnt, 2, 0, 1, 2);
    // A labelled size edit with its unit box.
    auto sizeRow = [&](const QString &caption, int row, int col, const char *edit, const char *unit, QLineEdit *&e,
                       QComboBox *&u) {
        g->addWidget(new QLabel(caption, pnlStorage), row, col);
        e = NewNumEdit(pnlStorage, edit);
        u = UnitBox(pnlStorage, unit);
        g->addWidget(e, row, col + 1);
        g->addWidget(u, row, col + 2);
    };
    sizeRow(u"最小エクステントサイズ"_s, 3, 0, "txtMinimum", "cmbMinimum", txtMinimum, cmbMinimum);
    sizeRow(u"ブロックサイズ"_s, 4, 0, "txtBlockSize", "cmbBlockSize", txtBlockSize, cmbBlockSize);
    g->addWidget(new QLabel(u"エクステント管理方法"_s, pnlStorage), 5, 0);
    // Index and TkrExtManagement value are cast into each other, so the items must stand in enum
    // order. The same holds for cmbSegManagement and TkrSegManagement.
    cmbExtManagement = List(pnlStorage, "cmbExtManagement",
                            {ExtManagementName(emgDictionary), ExtManagementName(emgLocal)});
    g->addWidget(cmbExtManagement, 5, 1);
    sizeRow(u"管理サイズ"_s, 5, 2, "txtLocalSize", "cmbLocalSize", txtLocalSize, cmbLocalSize);
    g->addWidget(new QLabel(u"空き領域管理方法"_s, pnlStorage), 6, 0);
    cmbSegManagement = List(pnlStorage, "cmbSegManagement", {SegManagementName(smgAuto), SegManagementName(smgManual)});
    g->addWidget(cmbSegManagement, 6, 1);
    page->layout()->addWidget(pnlStorage);
    grdFile->OnSetEditText = [this](QObject *, int, int ARow, const QString &Value) {
        // Text typed into the last row appends another, so a blank row stays available at the end:
        // in a grid of 5 rows, typing into row 4 makes it 6. An empty value adds nothing.
        if (ARow == grdFile->RowCount() - 1 && !Value.isEmpty())
            grdFile->SetRowCount(grdFile->RowCount() + 1);
        if (!FFilling && grdFile->IsChanged())
            SetChanged(true);
    };
}

void TfrmTBS::BuildSQLServer(QWidget *page)
{
    grdFileS = NewFileGrid(page, "grdFileS",
                           {u"データファイル名"_s, u"ファイルパス"_s, u"サイズ(M)"_s, u"増分値"_s, u"増分単位"_s,
                            u"最大(M)"_s},
                           {121, 237, 67, 60, 61, 64});
    grdFileS->SetEditStyles(sUnit, geDropList);
    // Only the growth unit column has a pick list; the other columns leave Items untouched.
    grdFileS->OnGetPickListitems = [](int ACol, int, QStringList &Items) {
        if (ACol == sUnit)
            Items = QStringList{u"%"_s, u"MB"_s};
    };
    // Works as in the Oracle grid: typing into the last row adds a blank one, and the change mark
    // is set only outside a fill and when the grid reports a difference.
    grdFileS->OnSetEditText = [this](QObject *, int, int ARow, const QString &Value) {
        if (ARow == grdFileS->RowCount() - 1 && !Value.isEmpty())
            grdFileS->SetRowCount(grdFileS->RowCount() + 1);
        if (!FFilling && grdFileS->IsChanged())
            SetChanged(true);
    };
    page->layout()->addWidget(grdFileS);
}

void TfrmTBS::BuildDB2(QWidget *page)
{
    pnlDB2 = new QWidget(page);
    pnlDB2->setObjectName(u"pnlDB2"_s);
    auto *g = new QGridLayout(pnlDB2);
    // The selection is stored and found again by its text, not by its index, so the order of the
    // items is free but their wording is part of the stored data.
    cmbDB2SpaceType = List(pnlDB2, "cmbDB2SpaceType",
                           {u"REGULAR"_s, u"LARGE"_s, u"SYSTEM TEMPORARY"_s, u"USER TEMPORARY"_s});
    txtDB2ExtentSize = NewNumEdit(pnlDB2, "txtDB2ExtentSize");
    txtDB2PreFetchSize = NewNumEdit(pnlDB2, "txtDB2PreFetchSize");
    cmbDB2BufferPool = List(pnlDB2, "cmbDB2BufferPool", {});
    btnDB2BufferPool = new QPushButton(u"バッファプール作成"_s, pnlDB2);
    btnDB2BufferPool->setObjectName(u"btnDB2BufferPool"_s);
    g->addWidget(new QLabel(u"スペースのタイプ"_s, pnlDB2), 0, 0);
    g->addWidget(cmbDB2SpaceType, 0, 1);
    g->addWidget(new QLabel(u"エクステントサイズ"_s, pnlDB2), 1, 0);
    g->addWidget(txtDB2ExtentSize, 1, 1);
    g->addWidget(new QLabel(u"プリフェッチサイズ "_s, pnlDB2), 2, 0);
    g->addWidget(txtDB2PreFetchSize, 2, 1);
    g->addWidget(new QLabel(u"バッファプール"_s, pnlDB2), 3, 0);
    g->addWidget(cmbDB2BufferPool, 3, 1);
    g->addWidget(btnDB2BufferPool, 3, 2);
    g->setRowStretch(4, 1);
    page->layout()->addWidget(pnlDB2);
}

// Leaves nothing selected; the caller picks the pool afterwards. It does not raise FFilling
// itself, so a caller that runs after the signals are connected must do so.
void TfrmTBS::FillBufferPools()
{
    cmbDB2BufferPool->clear();
    for (TkrDB2BufferPool *p : FRoot->DB2BufferPools())
        cmbDB2BufferPool->addItem(p->Name());
    cmbDB2BufferPool->setCurrentIndex(-1);
}

void TfrmTBS::TypeChange()
{
    // Only a permanent table space uses these settings, so the other types disable them but keep
    // their contents. The read-only box stays enabled for each type, and the local size depends on
    // a second setting, which ExtManagementChange looks at.
    const bool permanent = cmbType->currentIndex() == int(ttPermanent);
    // The list type is spelled out because the pointers are of different widget classes, from
    // which no common element type can be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{chkOnline, chkLogging, txtInit, cmbInit, txtNext, cmbNext,
                                                        txtPctInc, txtMin, txtMax, txtMinimum, cmbMinimum,
                                                        txtBlockSize, cmbBlockSize, cmbExtManagement,
                                                        cmbSegManagement})
        w->setEnabled(permanent);
    pagObject->setTabVisible(2, IsOracle() && permanent);
    ExtManagementChange();
    if (!FFilling)
        SetChanged(true);
}

// The local size is open for temporary and undo table spaces in any case, and for a permanent one
// only when extents are managed locally. With no type selected, or a permanent one without a
// management choice, it is closed. It sets no change mark, so that is left to the callers.
void TfrmTBS::ExtManagementChange()
{
    const int type = cmbType->currentIndex();
    const bool enabled = type == int(ttTemporary) || type == int(ttUndo) ||
                         (type == int(ttPermanent) && cmbExtManagement->currentIndex() == int(emgLocal));
    txtLocalSize->setEnabled(enabled);
    cmbLocalSize->setEnabled(enabled);
}

void TfrmTBS::ShowData()
{
    FFilling = true;
    // Lowers the flag on each way out, an exception included. SetChanged(false) at the end still
    // runs with the flag up.
    struct Restore
    {
        TfrmTBS *f;
        ~Restore() { f->FFilling = false; }
    } restore{this};
    // Open cell editors are dropped before the grids are emptied, so no pending cell input is
    // carried into the new contents.
    DiscardGridEditor(grdFile);
    DiscardGridEditor(grdFileS);
    grdFile->Clear();
    grdFileS->Clear();
    // Only the Oracle branch raises this again, so a new table space has no locked names.
    FLoadedRows = 0;
    GTIMPTInf none;
    if (TkrTableSpace *t = FInstance) {
        txtName->setText(t->Name());
        cmbType->setCurrentIndex(int(t->TBSType()));
        chkOnline->setChecked(t->OnLine());
        chkLogging->setChecked(t->Logging());
        chkReadOnly->setChecked(t->ReadOnly());
        ShowSize(txtInit, cmbInit, t->InitExtent());
        ShowSize(txtNext, cmbNext, t->NextExtent());
        ShowSize(txtMinimum, cmbMinimum, t->Minimum());
        ShowSize(txtBlockSize, cmbBlockSize, t->BlockSize());
        bool ok = false;
        const qint64 local = t->LocalSize().toLongLong(&ok);
        // A local size of 1048576 bytes, which is 1 MB, is not put into the edit, and neither is a
        // stored text that is no whole number.
        if (ok && local != 1048576)
            ShowSize(txtLocalSize, cmbLocalSize, t->LocalSize());
        txtMin->setText(t->MinExtent());
        txtMax->setText(t->MaxExtent());
        txtPctInc->setText(t->PctIncrease());
        cmbDB2SpaceType->setCurrentIndex(cmbDB2SpaceType->findText(t->DB2SpaceType()));
        cmbDB2BufferPool->setCurrentIndex(cmbDB2BufferPool->findText(t->DB2BufferPool()));
        txtDB2ExtentSize->setText(QString::number(t->DB2ExtentSize()));
        txtDB2PreFetchSize->setText(QString::number(t->DB2PreFetchSize()));
        // A value the list does not offer (none chosen) shows no selection.
        cmbExtManagement->setCurrentIndex(t->ExtManagement() < emgNone ? int(t->ExtManagement()) : -1);
        cmbSegManagement->setCurrentIndex(t->SegManagement() < smgNone ? int(t->SegManagement()) : -1);
        fraInMemory->GetValuesTbl(&t->InMemory());
        // The frame's own display is refreshed only while its tab is in front. On the first fill
        // the first tab is current, so this call is not made before Prepare has given the frame
        // its model.
        if (pagObject->currentWidget() == tabInMemory)
            fraInMemory->ShowData(TIMObjectType::TABLESPACE, QString(), t->Name(), QString(), QString(), none, false);
        const TkrDataFileList &files = t->DataFiles();
        if (IsSQLServer()) {
            // Two more rows than files: the header and a blank row for a new file. Three files
            // give 5 rows, with the files in rows 1 to 3.
            grdFileS->SetRowCount(int(files.Count()) + 2);
            int r = 1;
            for (TkrDataFile *f : files) {
                // The order must match the s... column numbers, since the list index is used as
                // the column. These texts are shown as stored, without the unit conversion the
                // Oracle grid has.
                const QStringList cells{f->FileName, f->Path, f->Size, f->Next, f->UniNext, f->Max};
                for (int c = 0; c < cells.size(); ++c)
                    grdFileS->SetCells(c, r, cells[c]);
                ++r;
            }
        } else {
            grdFile->SetRowCount(int(files.Count()) + 2);
            // Read after ShowSize has filled the edit, because converting the maximum size depends
            // on the block size. SaveData also passes the edit's text for the way back.
            const QString block = txtBlockSize->text();
            int r = 1;
            for (TkrDataFile *f : files) {
                grdFile->SetCells(fName, r, f->FileName);
                grdFile->SetCells(fSize, r, KBToMBText(f->Size));
                grdFile->SetCells(fNext, r, KBToMBText(f->Next));
                grdFile->SetCells(fMax, r, MaxKBToText(f->Max, block));
                // The stored texts, so a cell left alone stores them exactly.
                grdFile->SetObjects(fSize, r, f->Size);
                grdFile->SetObjects(fNext, r, f->Next);
                grdFile->SetObjects(fMax, r, f->Max);
                ++r;
            }
            // Set once the rows are filled; from here on the names in these rows are locked by
            // OnSelectCell.
            FLoadedRows = int(files.Count());
        }
        // The statement is generated from the stored table space, so edits show up here only after
        // they are saved and the data is shown again.
        QStringList sql;
        t->GetSQLCreate(sql);
        txtDDL->setText(sql.join(u"\n"_s));
    } else {
        txtName->clear();
        // A new table space starts as permanent, online and logged, with sizes empty and no choice
        // in the other lists.
        cmbType->setCurrentIndex(int(ttPermanent));
        chkOnline->setChecked(true);
        chkLogging->setChecked(true);
        chkReadOnly->setChecked(false);
        for (QLineEdit *e : {txtInit, txtNext, txtMinimum, txtBlockSize, txtLocalSize, txtMin, txtMax, txtPctInc,
                             txtDB2ExtentSize, txtDB2PreFetchSize})
            e->clear();
        for (QComboBox *c : {cmbInit, cmbNext, cmbMinimum, cmbBlockSize, cmbLocalSize, cmbExtManagement,
                             cmbSegManagement, cmbDB2SpaceType, cmbDB2BufferPool})
            c->setCurrentIndex(-1);
        txtDDL->setText(QString());
        fraInMemory->Clear();
        if (pagObject->currentWidget() == tabInMemory)
            fraInMemory->ShowData(TIMObjectType::TABLESPACE, QString(), QString(), QString(), QString(), none, true);
    }
    grdFile->FocusCell(0, 1);
    grdFileS->FocusCell(0, 1);
    // Called directly because currentIndexChanged does not fire when the type stays the same, and
    // the enabled states must be right in that case too.
    TypeChange();
    // Taken after the last cell is written, so that IsChanged, which both OnSetEditText handlers
    // ask, is measured against the loaded contents.
    grdFile->Save();
    grdFileS->Save();
    SetChanged(false);
}

// Shows the message, puts the focus on the field at fault and ends the running operation through
// Abort. SaveData has no return after its calls to this method and relies on not being continued.
// A row below 1 means that no cell is to be selected.
void TfrmTBS::Fail(const QString &message, QWidget *focus, int col, int row)
{
    MsgBox(message, MB_ICONEXCLAMATION);
    focus->setFocus();
    if (auto *g = qobject_cast<TkrStringGrid *>(focus); g && row >= 1)
        g->FocusCell(col, row);
    Abort();
}

void TfrmTBS::SaveData()
{
    // FInstance goes along so the check can tell the edited table space from the others; it is
    // null for a new one.
    const TkrCheckFailure name = CheckTableSpaceName(*FRoot, FInstance, txtName->text());
    if (name.Failed())
        Fail(name.Message, txtName);
    // Apart from the name, the definition is checked and stored only when its page is the one
    // being saved. Saving from another page leaves the stored files and sizes alone.
    const bool define = OnDefinePage();
    TkrStringGrid *grid = IsSQLServer() ? grdFileS : grdFile;
    QList<QStringList> rows;
    for (int r = 1; r < grid->RowCount(); ++r)
        rows << grid->Rows(r);
    if (define && (IsOracle() || IsSQLServer())) {
        const TkrCheckFailure f = CheckDataFileRows(FRoot->DBOption.DBType, rows);
        // The list of rows starts at grid row 1, below the header, so index 0 in the check is row
        // 1 in the grid.
        if (f.Failed())
            Fail(f.Message, grid, f.Col, f.Row + 1);
    }
    // Created only after the checks, so rejected input adds no table space to the model. FInstance
    // keeps the new object, and a second save updates it instead of making another.
    if (!FInstance)
        FInstance = new TkrTableSpace(FRoot, FRoot->MaxID());
    TkrTableSpace *t = FInstance;
    t->SetName(txtName->text().trimmed());
    if (define) {
        if (IsOracle()) {
            // No selection gives -1, which is raised to 0, because a negative number is no valid
            // type.
            t->SetTBSType(TkrTBSType(std::max(0, cmbType->currentIndex())));
            t->SetOnLine(chkOnline->isChecked());
            t->SetLogging(chkLogging->isChecked());
            t->SetReadOnly(chkReadOnly->isChecked());
            t->SetInitExtent(StoredSize(txtInit, cmbInit));
            t->SetNextExtent(StoredSize(txtNext, cmbNext));
            t->SetMinimum(StoredSize(txtMinimum, cmbMinimum));
            t->SetBlockSize(StoredSize(txtBlockSize, cmbBlockSize));
            // A disabled and empty edit leaves the stored size as it is. Once the edit is enabled
            // or holds text, its contents replace the stored value.
            if (txtLocalSize->isEnabled() || !txtLocalSize->text().isEmpty())
                t->SetLocalSize(StoredSize(txtLocalSize, cmbLocalSize));
            t->SetMinExtent(txtMin->text());
            t->SetMaxExtent(txtMax->text());
            t->SetPctIncrease(txtPctInc->text());
            // No selection stores none; another stored value nobody touched stays.
            const int ext = cmbExtManagement->currentIndex(), seg = cmbSegManagement->currentIndex();
            if (ext >= 0 || t->ExtManagement() < emgNone)
                t->SetExtManagement(ext < 0 ? emgNone : TkrExtManagement(ext));
            if (seg >= 0 || t->SegManagement() < smgNone)
                t->SetSegManagement(seg < 0 ? smgNone : TkrSegManagement(seg));
            const QString block = txtBlockSize->text();
            // The file list is rebuilt from the grid, so removed rows vanish and the order follows
            // the grid. A value that exists only in the old TkrDataFile objects and not in the
            // grid would be lost here.
            t->DataFiles().Clear();
            for (int r = 1; r < grdFile->RowCount(); ++r) {
                // Rows without a name are not stored, which also drops the blank row at the end.
                if (grdFile->Cells(fName, r).trimmed().isEmpty())
                    continue;
                TkrDataFile *f = t->DataFiles().Add();
                f->FileName = grdFile->Cells(fName, r);
                // The text kept by SetObjects goes along with the cell, so a size that was rounded
                // for display and not touched can be stored unrounded.
                f->Size = MBTextToKB(grdFile->Cells(fSize, r), grdFile->Objects(fSize, r).toString());
                f->Next = MBTextToKB(grdFile->Cells(fNext, r), grdFile->Objects(fNext, r).toString());
                f->Max = MaxTextToKB(grdFile->Cells(fMax, r), grdFile->Objects(fMax, r).toString(), block);
            }
        } else if (IsSQLServer()) {
            // Rebuilt from the grid as for Oracle, but the cells are stored as typed, with the
            // growth unit as a separate text.
            t->DataFiles().Clear();
            for (int r = 1; r < grdFileS->RowCount(); ++r) {
                if (grdFileS->Cells(sName, r).trimmed().isEmpty())
                    continue;
                TkrDataFile *f = t->DataFiles().Add();
                f->FileName = grdFileS->Cells(sName, r);
                f->Path = grdFileS->Cells(sPath, r);
                f->Size = grdFileS->Cells(sSize, r);
                f->Next = grdFileS->Cells(sGrowth, r);
                f->UniNext = grdFileS->Cells(sUnit, r);
                f->Max = grdFileS->Cells(sMax, r);
            }
        } else {
            t->SetDB2SpaceType(cmbDB2SpaceType->currentText());
            // toInt gives 0 for an empty or non-numeric text, so an edit left blank is stored as 0
            // and shown as 0 the next time.
            t->SetDB2ExtentSize(txtDB2ExtentSize->text().trimmed().toInt());
            t->SetDB2PreFetchSize(txtDB2PreFetchSize->text().trimmed().toInt());
            t->SetDB2BufferPool(cmbDB2BufferPool->currentText());
        }
    }
    // The in-memory settings are taken from the frame only when its tab is in front. This is
    // independent of the definition page, as only one tab can be current.
    if (pagObject->currentWidget() == tabInMemory) {
        fraInMemory->SetSave(true);
        fraInMemory->SetValuesTbl(t->InMemory());
    }
}

// Clearing the pointer makes a later ShowData show the defaults of a new table space, and a later
// save create one.
void TfrmTBS::DeleteObject()
{
    delete FInstance;
    FInstance = nullptr;
}

QString TfrmTBS::KindName() const
{
    return u"表領域"_s;
}

// ShowData comes first because the frame is then given the name from txtName. The frame gets its
// model before its own ShowData, and painting is held back while it fills.
void TfrmTBS::Prepare()
{
    ShowData();
    GTIMPTInf none;
    fraInMemory->SetModel(FRoot);
    fraInMemory->setUpdatesEnabled(false);
    fraInMemory->ShowData(TIMObjectType::TABLESPACE, QString(), txtName->text(), QString(), QString(), none, true);
    fraInMemory->setUpdatesEnabled(true);
    // Repeated after the frame is filled, so that the dialog opens without a change mark.
    SetChanged(false);
}

void TfrmTBS::ShowWindow(QWidget *AOwner, TkrModel *AModel, TkrTableSpace *ATBS)
{
    TfrmTBS dlg(AOwner, AModel, ATBS);
    const TkrDatabaseType db = AModel->Instance()->DBOption.DBType;
    // The two file grids have different columns, so their layouts are kept under separate keys.
    // DB2 shows no grid, and nothing is loaded or saved for it.
    const QString key = db == dtSQLServer ? u"GUI/FG"_s : u"GUI/TBS"_s;
    TkrStringGrid *grid = db == dtSQLServer ? dlg.grdFileS : dlg.grdFile;
    const bool keep = db != dtDB2;
    if (keep)
        LoadGridLayout(&dlg, grid, key);
    dlg.Prepare();
    dlg.exec();
    // Saved after exec whatever the result, so a layout changed before cancelling is kept as well.
    if (keep)
        SaveGridLayout(&dlg, grid, key);
}
