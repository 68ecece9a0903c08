/*
 * Edits the map rows of one source database type in a grid and converts the window's model through
 * the map. ShowTable fills the grid from FMap and StoreTable checks the grid and writes it back,
 * so edits reach the map only through StoreTable. FChanged records pending edits and, through
 * SetChanged, decides which controls are enabled. The derived editor supplies the pick lists, the
 * kind of map, the file access and the conversion itself.
 */
#include "dictionary/fcolmap.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/modelhost.h"
#include "diagram/model.h"
#include "common/kroption.h"
#include "common/krutils.h"
#include "controls/commitinput.h"
#include "controls/krgrid.h"
#include "diagram/modelview.h"
#include "dictionary/dictforms.h"
#include "model/dbcolumnmap.h"
#include "model/modelinstance.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// The position in both lists is the database type: grid columns and combo indexes are cast
// straight to TkrDatabaseType, so a reordered entry would label another type's data.
const QStringList kHeaders = {u"ORACLE"_s, u"SQLServer"_s, u"PostgreSQL"_s, u"MySQL/Aurora"_s,
                              u"DB2"_s,    u"Azure SQL Database"_s, u"HiRDB"_s, u"Symfoware"_s};
const QStringList kDbNames = {u"ORACLE"_s, u"SQL Server"_s, u"PostgreSQL"_s, u"MySQL / Aurora"_s,
                              u"DB2"_s,    u"Azure SQL Database"_s, u"HiRDB"_s, u"Symfoware"_s};

bool ColMapBlank(const QString &s)
{
    return TrimBlank(s).isEmpty();
}

} // namespace

// FTexts keeps a reference to Texts, which must therefore outlive the dialog.
TfrmColumnMapping::TfrmColumnMapping(TkrDBColumnMap *Map, std::unique_ptr<TkrDBColumnMap> Own,
                                     const std::function<void(TkrDBColumnMap &)> &Init, const TTexts &Texts,
                                     TkrDatabaseType DBType, TkrModelHost *Window, QWidget *parent)
    : QDialog(parent), FMap(Map), FWindow(Window), FOwn(std::move(Own)), FTexts(Texts)
{
    // Own has been moved from by now, so the pointer has to come from FOwn.
    if (!FMap)
        FMap = FOwn.get();
    if (FMap->Count() == 0)
        Init(*FMap);
    setObjectName(QString::fromUtf16(Texts.ObjectName));
    setWindowTitle(QString::fromUtf16(Texts.Caption));
    resize(901, 400);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    btnOk = dictforms::AddButton(this, bar, "actOk", u"登録(&C)"_s);
    btnRefresh = dictforms::AddButton(this, bar, "actRefresh", u"戻す(&R)"_s);
    QPushButton *imp = dictforms::AddButton(this, bar, "actImport", u"読込(&I)"_s);
    btnExport = dictforms::AddButton(this, bar, "actExport", u"書出(&E)"_s);
    QPushButton *exit = dictforms::AddButton(this, bar, "actExit", u"終了(&X)"_s);
    bar->addStretch();
    root->addLayout(bar);
    auto *rows = new QHBoxLayout;
    QPushButton *add = dictforms::AddButton(this, rows, "actAdd", u"追加(&A)"_s);
    add->setToolTip(u"追加"_s);
    QPushButton *del = dictforms::AddButton(this, rows, "actDelete", u"削除(&D)"_s);
    del->setToolTip(u"削除"_s);
    QPushButton *table =
        dictforms::AddButton(this, rows, Texts.TableAction, QString::fromUtf16(Texts.TableButton));
    table->setMinimumWidth(120);
    rows->addStretch();
    root->addLayout(rows);

    grdMap = new TkrStringGrid(this);
    grdMap->setObjectName(QString::fromUtf16(Texts.GridName));
    grdMap->SetColCount(kDatabaseTypeCount);
    grdMap->SetRowCount(2);
    grdMap->SetFixedRows(1);
    grdMap->SetFixedCols(0);
    grdMap->SetHeader(kHeaders);
    for (int c = 0; c < kDatabaseTypeCount; ++c) {
        grdMap->SetColWidths(c, c >= dtHiRDB ? 120 : 108);
        grdMap->SetEditStyles(c, geDropList);
    }
    grdMap->SetOptions(goEditing | goTabs | goRangeSelect | goColSizing);
    grdMap->SetGridMode(gOption.GridMode);
    // The list is asked for on each call, not here: the derived class's PickList is not in place
    // while this constructor runs.
    grdMap->OnGetPickListitems = [this](int ACol, int, QStringList &items) { items = PickList(ACol); };
    // Keeps the text from before the edit, which OnSetEditText puts back when it refuses a value.
    grdMap->OnShowEditor = [this](TkrStringGrid *, int ACol, int ARow, TkrInplaceEditor *) {
        FEditBack = grdMap->Cells(ACol, ARow);
    };
    grdMap->OnSetEditText = [this](QObject *, int ACol, int ARow, const QString &Value) {
        // A name the pick list of the column does not hold is not taken: the
        // cell gets back the text it had.
        if (!Value.isEmpty() && !PickList(ACol).contains(Value)) {
            grdMap->SetCells(ACol, ARow, FEditBack);
            return;
        }
        // A value in the trailing input row makes a new input row below it: with 2 rows, filling
        // row 1 gives 3. An empty value adds none.
        if (ARow == grdMap->RowCount() - 1 && !Value.isEmpty())
            grdMap->SetRowCount(ARow + 2);
        SetChanged(grdMap->IsChanged());
    };
    grdMap->OnDataChanged = [this](QObject *) { SetChanged(grdMap->IsChanged()); };
    root->addWidget(grdMap, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(u"　変換元DB"_s, this));
    cmbOriDbType = new QComboBox(this);
    cmbOriDbType->setObjectName(u"cmbOriDbType"_s);
    cmbOriDbType->addItems(kDbNames);
    cmbOriDbType->setStyleSheet(u"QComboBox { background: #C9E0FF; }"_s);
    bottom->addWidget(cmbOriDbType);
    bottom->addWidget(new QLabel(u"→"_s, this));
    bottom->addWidget(new QLabel(u"　変換先DB"_s, this));
    cmbAheDbType = new QComboBox(this);
    cmbAheDbType->setObjectName(u"cmbAheDbType"_s);
    cmbAheDbType->addItems(kDbNames);
    cmbAheDbType->setStyleSheet(u"QComboBox { background: #FFFFCC; }"_s);
    bottom->addWidget(cmbAheDbType);
    QPushButton *conv = dictforms::AddButton(this, bottom, "actConvExec", u"実行(&U)"_s);
    bottom->addStretch();
    root->addLayout(bottom);
    // Both combos are set before their signals are connected, so ShowTable does not run until the
    // constructor's last line.
    cmbOriDbType->setCurrentIndex(DBType);
    // The target starts as the type after the source; Symfoware is the last entry, so it wraps to
    // the first.
    cmbAheDbType->setCurrentIndex(DBType == dtSymfoware ? 0 : DBType + 1);

    connect(btnOk, &QPushButton::clicked, this, [this] {
        CommitActiveInput();
        StoreTable();
    });
    dictforms::ConnectGridCommands(this, grdMap, btnRefresh, imp, btnExport, exit, add, del,
                                   {[this] { return FChanged; }, [this](bool v) { SetChanged(v); },
                                    [this] { ShowTable(); }, [this] { StoreTable(); },
                                    [this] { done(Rejected); }, [this] { return AskOpen(); },
                                    [this] { return AskSave(); }, [this](const QString &p) { Import(p); },
                                    [this](const QString &p) { Export(p); }});
    connect(table, &QPushButton::clicked, this,
            [this] { OpenTable(TkrDatabaseType(cmbOriDbType->currentIndex())); });
    connect(conv, &QPushButton::clicked, this, [this] { actConvExecute(); });
    // activated comes only from the user's choice, and the combo is disabled while edits are
    // pending, so this reload drops none.
    connect(cmbOriDbType, &QComboBox::activated, this, [this] { ShowTable(); });
    // A new target drops unregistered edits, as the colours follow the columns.
    connect(cmbAheDbType, &QComboBox::currentIndexChanged, this, [this] { ShowTable(); });
    // Comes last because it uses the grid and both combos and, through SetChanged, the buttons.
    ShowTable();
}

TfrmColumnMapping::~TfrmColumnMapping() = default;

// The source combo is locked while edits are pending, since choosing another type would reload the
// grid over them. An editor with its own map never gets 登録 enabled. Export needs more than 2 rows,
// that is, at least one besides the header and the input row.
void TfrmColumnMapping::SetChanged(bool value)
{
    FChanged = value;
    cmbOriDbType->setEnabled(!FChanged);
    btnOk->setEnabled(!FOwn && FChanged);
    btnRefresh->setEnabled(FChanged);
    btnExport->setEnabled(grdMap->RowCount() > 2);
}

void TfrmColumnMapping::ShowTable()
{
    const auto source = TkrDatabaseType(cmbOriDbType->currentIndex());
    grdMap->Clear();
    grdMap->SetHeader(kHeaders);
    // Sized for the whole map first and cut to the rows found below. With 20 map rows, 5 of them
    // of this source, the grid goes from 22 rows to 7: the header, rows 1 to 5 and the empty input
    // row 6.
    grdMap->SetRowCount(FMap->Count() + 2);
    int row = 1;
    for (int i = 0; i < FMap->Count(); ++i) {
        if (FMap->GetDBType(i) != source)
            continue;
        for (int c = 0; c < kDatabaseTypeCount; ++c)
            grdMap->SetCells(c, row, FMap->GetColumn(i, TkrDatabaseType(c)));
        ++row;
    }
    grdMap->SetRowCount(row + 1);
    for (int c = 0; c < kDatabaseTypeCount; ++c)
        grdMap->SetCells(c, row, QString());
    grdMap->Save();
    SetChanged(false);
}

// Both checks run over all rows before the map is touched, so a refusal by EAbort leaves the map
// as it was and the edits in the grid. The trailing input row is left out throughout.
void TfrmColumnMapping::StoreTable()
{
    const int s = cmbOriDbType->currentIndex();
    const int t = cmbAheDbType->currentIndex();
    const int last = grdMap->RowCount() - 1;
    for (int r = 1; r < last; ++r) {
        // Only the chosen source and target columns must be filled; names for the other types may
        // be missing.
        if (!ColMapBlank(grdMap->Cells(s, r)) && !ColMapBlank(grdMap->Cells(t, r)))
            continue;
        MsgBox(QString::fromUtf16(FTexts.NotSet), MB_OK | MB_ICONEXCLAMATION);
        // The current column stays if no cell of the row is entirely empty, as when the missing
        // name consists of blanks.
        int col = grdMap->Col();
        for (int c : {0, 1, 2, 4, 3, 5, 6, 7})
            if (grdMap->Cells(c, r).isEmpty()) {
                col = c;
                break;
            }
        grdMap->setFocus();
        grdMap->FocusCell(col, r);
        throw EAbort();
    }
    // Each source name ends up with the last row it stands in, so a row that finds another number
    // is a repeat. With A, B, A in rows 1 to 3, row 1 finds 3, and the focus goes to row 3.
    QHash<QString, int> lastRowOf;
    for (int r = 1; r < last; ++r)
        lastRowOf[grdMap->Cells(s, r)] = r;
    for (int r = 1; r < last; ++r) {
        const int other = lastRowOf.value(grdMap->Cells(s, r));
        if (other != r) {
            MsgBox(QString::fromUtf16(FTexts.Repeated), MB_OK | MB_ICONEXCLAMATION);
            grdMap->setFocus();
            grdMap->FocusCell(s, other);
            throw EAbort();
        }
    }
    // The new content is built apart from FMap: first the rows of the other source types,
    // unchanged, then those of the grid. Registering thus moves the edited type's rows to the end
    // of the map.
    std::unique_ptr<TkrDBColumnMap> kept = NewMap();
    kept->Clear();
    for (int i = 0; i < FMap->Count(); ++i) {
        if (FMap->GetDBType(i) == s)
            continue;
        kept->Add(FMap->GetDBType(i), FMap->GetColumn(i, dtOracle), FMap->GetColumn(i, dtSQLServer),
                  FMap->GetColumn(i, dtPostgreSQL), FMap->GetColumn(i, dtMySQL), FMap->GetColumn(i, dtDB2),
                  FMap->GetColumn(i, dtSQLAzure), FMap->GetColumn(i, dtHiRDB), FMap->GetColumn(i, dtSymfoware));
    }
    for (int r = 1; r < last; ++r) {
        QStringList c;
        for (int k = 0; k < kDatabaseTypeCount; ++k)
            c << TrimBlank(grdMap->Cells(k, r));
        // The names go in by column number, the same type order as in the Add call above; a swap
        // would file a name under the wrong database.
        kept->Add(TkrDatabaseType(s), c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    }
    AssignMap(*kept);
    grdMap->Save();
    SetChanged(false);
}

void TfrmColumnMapping::actConvExecute()
{
    const auto from = TkrDatabaseType(cmbOriDbType->currentIndex());
    const auto to = TkrDatabaseType(cmbAheDbType->currentIndex());
    if (from == to) {
        MsgBox(u"変換元と変換先のDBが同一です。"_s, MB_OK | MB_ICONSTOP);
        cmbAheDbType->setFocus();
        return;
    }
    // Must come before FChanged is read, as committing a cell can set it.
    CommitActiveInput();
    // No goes on with the edits left in the grid. After Yes, a refusal by StoreTable ends the
    // command before anything is converted.
    if (FChanged && MsgBox(u"情報が変更されています。保存しますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES)
        StoreTable();
    if (MsgBox(QString::fromUtf16(FTexts.Confirm), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!FWindow)
        throw EAbort();
    TkrModelInstance &m = *FWindow->Model()->Instance();
    QString notes;
    try {
        // The tree shows the converted model once, at the end.
        const TkrModelBatch batch(&m);
        // The type rules are looked up for the new target type.
        const TkrDatabaseType before = m.DBOption.DBType;
        m.DBOption.DBType = to;
        try {
            notes = Convert(m, from, to);
        } catch (...) {
            // Whatever the exception, the model gets its former type back before the error travels
            // on; an EkrError is then shown by the outer handler.
            m.DBOption.DBType = before;
            throw;
        }
        m.ClearDBOption();
        m.TellChanged();
    } catch (const EkrError &e) {
        MsgBox(e.message(), MB_OK | MB_ICONERROR);
        return;
    }
    // There may be no active page, in which case there is nothing to repaint.
    if (TkrModelView *v = FWindow->ActivePage())
        v->Repaint();
    MsgBox(QString::fromUtf16(FTexts.Done) + notes, MB_OK | MB_ICONINFORMATION);
}

void TfrmColumnMapping::Import(const QString &path)
{
    // The step answers how many rows belonged to other source types, which becomes the note in the
    // message. On failure RunFileStep throws EAbort, so the grid is not reloaded.
    dictforms::RunFileStep(
        [&] {
            const int others = ImportRowsOf(TkrDatabaseType(cmbOriDbType->currentIndex()), path);
            return dictforms::OtherRowsNote(others, u"変換元DB"_s);
        },
        u"インポート操作が完了しました。"_s);
    ShowTable();
}

void TfrmColumnMapping::Export(const QString &path)
{
    dictforms::RunFileStep(
        [&] {
            WriteFile(path);
            // Nothing to add, so the completion text is shown alone.
            return QString();
        },
        u"エクスポート操作が完了しました。"_s);
}

// QDialog's accept and reject end here, as does 終了, so each way of closing asks about pending
// edits. A negative answer skips the base call and the dialog stays open; after Yes and a
// successful store it closes as Accepted, even when r was Rejected.
void TfrmColumnMapping::done(int r)
{
    const int answer = dictforms::CloseAnswer(FChanged, r, [this] { StoreTable(); });
    if (answer >= 0)
        QDialog::done(answer);
}
