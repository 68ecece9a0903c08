/*
 * Edits a list of physical and logical name pairs with a match kind, and renames the active
 * model's entities and attributes through it. ShowTable copies the table into the grid and
 * StoreTable checks the grid and writes it back; conversion and export read the table, so edits
 * must be stored before either runs. Row 0 is the header and the last row is a blank one for
 * typing, and the row commands keep both in place. FChanged marks edits not yet stored, and
 * UpdateActions must follow each change to it or to the current row.
 */
#include "dictionary/fnametbl.h"
#include "controls/formgeometry.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

#include "controls/modelhost.h"
#include "diagram/model.h"
#include "common/krmisc.h"
#include "common/kroption.h"
#include "common/krutils.h"
#include "controls/commitinput.h"
#include "controls/gridclip_gui.h"
#include "controls/krgrid.h"
#include "controls/krimagelist.h"
#include "diagram/modelview.h"
#include "dictrules/dictconvert.h"
#include "dictrules/dictfiles.h"
#include "dictionary/dictforms.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/nametable.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// The positions stand for TkrConvertType values: ShowTable picks a text by GetConvertType, and
// StoreTable turns the text's position back into the kind. Reordering the list would change what
// stored rows mean.
const QStringList kConvertTypes = {u"部分一致"_s, u"完全一致"_s, u"前方一致"_s, u"後方一致"_s};

// Pads on the left to five characters, so row 7 becomes four blanks and a 7, and the numbers line
// up on the right.
QString RowNumber(int row)
{
    return u"%1"_s.arg(row, 5);
}

bool Blank(const QString &s)
{
    return TrimBlank(s).isEmpty();
}

} // namespace

// Shared by all instances, so the direction chosen in one dialog is preset in the next one during
// the same run.
int TfrmNameTable::ReNameCmbIndex = 0;

std::function<QString(QWidget *)> TfrmNameTable::OpenDialog = [](QWidget *parent) {
    return QFileDialog::getOpenFileName(parent, u"名称変換テーブルのインポート"_s, u"nameconv.xml"_s, dictforms::ImportFilters());
};
std::function<QString(QWidget *)> TfrmNameTable::SaveDialog = [](QWidget *parent) {
    return QFileDialog::getSaveFileName(parent, u"名称変換テーブルのエクスポート"_s, u"nameconv"_s, dictforms::ExportFilters());
};

TfrmNameTable::TfrmNameTable(TkrNameTable *ANameTable, TkrModelHost *Window, QWidget *parent)
    : QDialog(parent), FNameTable(ANameTable), FWindow(Window)
{
    // FOwn also serves as the sign that there is no outside table to store to: while it is set,
    // UpdateActions keeps 登録 disabled.
    if (!FNameTable) {
        FOwn = std::make_unique<TkrNameTable>();
        FNameTable = FOwn.get();
    }
    setObjectName(u"frmNameTable"_s);
    setWindowTitle(u"論理名変換テーブル"_s);
    setProperty("HelpContext", 13500);
    resize(592, 423);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    // The hint has two parts split at the bar: the first becomes the tooltip, the rest the status
    // tip. Auto-default is off so that Enter pressed in the grid does not set off a button.
    auto button = [&](QHBoxLayout *l, const char *name, const QString &text, const QString &hint) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint.section(u'|', 0, 0));
        b->setStatusTip(hint.section(u'|', 1));
        b->setAutoDefault(false);
        b->setMinimumWidth(78);
        l->addWidget(b);
        return b;
    };
    btnOk = button(bar, "actOk", u"登録(&C)"_s, u"登録|編集された情報を登録します。"_s);
    QPushButton *delAll = button(bar, "actDeleteAll", u"全削除(&L)"_s, u"全削除|全ての行を削除します"_s);
    btnRefresh = button(bar, "actRefresh", u"戻す(&R)"_s, u"戻す|編集前の状態に戻します。"_s);
    QPushButton *reflect = button(bar, "actReflect", u"実行(&U)"_s, u"実行|現在のモデルに対して処理を行ないます。"_s);
    QPushButton *imp =
        button(bar, "actImport", u"読込(&I)"_s, u"インポート|XMLファイルから名称変換情報をインポートします。"_s);
    btnExport =
        button(bar, "actExport", u"書出(&E)"_s, u"エクスポート|名称変換情報をXMLファイルにエクスポートします。"_s);
    QPushButton *exit = button(bar, "actExit", u"終了(&X)"_s, u"終了|編集を中断し画面を閉じます。"_s);
    bar->addStretch();
    root->addLayout(bar);

    auto *rows = new QHBoxLayout;
    QPushButton *add = button(rows, "actAdd", u"追加(&A)"_s, u"追加|行を追加します。"_s);
    btnDelete = button(rows, "actDelete", u"削除(&D)"_s, u"削除|選択中の行を削除します。"_s);
    btnUp = button(rows, "actUp", QString(), u"上移動|選択中の行を一つ上に移動します。"_s);
    btnDown = button(rows, "actDown", QString(), u"下移動|選択中の行を一つ下に移動します。"_s);
    // These two buttons show a picture and no text, so they need an accessible name, and the
    // minimum width set for captions is lifted.
    for (const auto &[b, image, caption] : {std::tuple{btnUp, 26, u"行を上に移動する"_s},
                                            std::tuple{btnDown, 27, u"行を下に移動する"_s}}) {
        b->setIcon(MainImage(image));
        b->setAccessibleName(caption);
        b->setMinimumWidth(0);
    }
    rows->addSpacing(12);
    rows->addWidget(new QLabel(u"実行時変換方向"_s, this));
    cmbKindChange = new QComboBox(this);
    cmbKindChange->setObjectName(u"cmbKindChange"_s);
    cmbKindChange->addItems({u"物理名　→　論理名"_s, u"論理名　→　物理名"_s});
    cmbKindChange->setStyleSheet(u"QComboBox { background: #FFFFB0; }"_s);
    cmbKindChange->setCurrentIndex(ReNameCmbIndex);
    rows->addWidget(cmbKindChange);
    auto *seed = new QPushButton(u"エンティティから初期値をセット"_s, this);
    seed->setObjectName(u"btnPName"_s);
    seed->setAutoDefault(false);
    rows->addWidget(seed);
    rows->addStretch();
    root->addLayout(rows);

    grdName = new TkrStringGrid(this);
    grdName->setObjectName(u"grdName"_s);
    grdName->SetColCount(4);
    grdName->SetRowCount(2);
    grdName->SetFixedRows(1);
    grdName->SetFixedCols(1);
    grdName->SetHeader({u"順序"_s, u"物理名"_s, u"論理名"_s, u"変換方法"_s});
    const int widths[] = {40, 192, 224, 120};
    for (int c = 0; c < 4; ++c)
        grdName->SetColWidths(c, widths[c]);
    grdName->SetOptions(goEditing | goTabs | goRangeSelect | goColSizing);
    grdName->SetEditStyles(3, geDropList);
    grdName->SetGridMode(gOption.GridMode);
    grdName->OnGetPickListitems = [](int ACol, int, QStringList &items) {
        if (ACol == 3)
            items = kConvertTypes;
    };
    // Text in the last row means it is in use, so a new blank row is added; clearing a cell there
    // adds none.
    grdName->OnSetEditText = [this](QObject *, int, int ARow, const QString &Value) {
        if (ARow == grdName->RowCount() - 1 && !Value.isEmpty())
            EnsureTrailingRow();
        FChanged = true;
        UpdateActions();
    };
    grdName->OnDataChanged = [this](QObject *) {
        FChanged = true;
        UpdateActions();
    };
    grdName->OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers shift) {
        if (!(shift & Qt::ControlModifier))
            return;
        // Setting the key to 0 marks the keystroke as used. For pasting that is left to
        // PasteBlock, since plain text has to go on to the cell editor.
        if (key == Qt::Key_C) {
            CopyGridCellsStored(grdName);
            key = 0;
        } else if (key == Qt::Key_V) {
            PasteBlock(key);
        }
    };
    // A block paste switches editing off; the word and kind cells take it back.
    grdName->OnSelectCell = [this](QObject *, int ACol, int ARow, bool &) {
        if (ACol >= 1 && ARow >= 1)
            grdName->SetOptions(grdName->Options() | goEditing);
    };
    // Which row commands are possible depends on the current row, so moving to another cell
    // refreshes the buttons.
    connect(grdName->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
    root->addWidget(grdName, 1);

    connect(btnOk, &QPushButton::clicked, this, [this] {
        // Commits text still being typed, so that StoreTable reads it. A refused row throws out of
        // StoreTable, and the dialog then stays open.
        CommitActiveInput();
        StoreTable();
        QDialog::done(Accepted);
    });
    connect(delAll, &QPushButton::clicked, this, [this] {
        // No is the default button, so an unthinking Enter deletes nothing.
        if (MsgBox(u"全ての情報を削除しますか？"_s, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES)
            return;
        FNameTable->Clear();
        ShowTable();
    });
    connect(btnRefresh, &QPushButton::clicked, this, [this] {
        if (MsgBox(u"全ての変更を取り消しますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES)
            ShowTable();
    });
    connect(reflect, &QPushButton::clicked, this, [this] { actReflectExecute(); });
    connect(imp, &QPushButton::clicked, this, [this] {
        const QString path = OpenDialog(this);
        if (!path.isEmpty())
            Import(path);
    });
    connect(btnExport, &QPushButton::clicked, this, [this] {
        // Export writes FNameTable and not the grid. ExportCommand therefore gets the change flag
        // and a way to store the edits before a file is written.
        dictforms::ExportCommand(
            FChanged, [this] { StoreTable(); }, [this] { return SaveDialog(this); },
            [this](const QString &path) { Export(path); });
    });
    connect(exit, &QPushButton::clicked, this, [this] { done(Rejected); });
    connect(add, &QPushButton::clicked, this, [this] {
        // Row 0 is the header, so 1 is the lowest place to insert. With row 3 current, the new row
        // becomes row 3 and numbering is redone from there down.
        const int row = std::max(1, grdName->Row());
        grdName->InsertRow(row);
        NumberRows(row);
        grdName->FocusCell(1, row);
        FChanged = true;
        UpdateActions();
    });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        const int row = grdName->Row();
        // The header and the blank last row cannot be deleted.
        if (row < 1 || row >= grdName->RowCount() - 1)
            return;
        grdName->DeleteRow(row);
        NumberRows(row);
        FChanged = true;
        UpdateActions();
    });
    connect(btnUp, &QPushButton::clicked, this, [this] { MoveCurrentRow(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveCurrentRow(1); });
    connect(seed, &QPushButton::clicked, this, [this] { SetDefaultName(); });
    connect(cmbKindChange, &QComboBox::currentIndexChanged, this, [](int i) { ReNameCmbIndex = i; });
    // Comes last because it ends in UpdateActions, which uses the buttons and the grid made above.
    ShowTable();
}

TfrmNameTable::~TfrmNameTable() = default;

void TfrmNameTable::ShowWindow(TkrNameTable *ANameTable, TkrModelHost *Window, QWidget *parent)
{
    TfrmNameTable form(ANameTable, Window, parent);
    ExecWithLayout(form, form.grdName, u"GUI\\NAMETABLE"_s);
}

void TfrmNameTable::NumberRows(int from)
{
    // Rows above the change keep their numbers, so callers pass the first row affected. The lower
    // bound of 1 keeps the caption in row 0 from being overwritten.
    for (int r = std::max(1, from); r < grdName->RowCount(); ++r)
        grdName->SetCells(0, r, RowNumber(r));
}

void TfrmNameTable::EnsureTrailingRow()
{
    // Column 0 is left out of the test because it holds the row number even in a blank row. With 6
    // rows the last is row 5; text in it raises the count to 7 and row 6 gets its number.
    const int last = grdName->RowCount() - 1;
    for (int c = 1; c < 4; ++c)
        if (!grdName->Cells(c, last).isEmpty()) {
            grdName->SetRowCount(last + 2);
            NumberRows(last + 1);
            return;
        }
}

void TfrmNameTable::UpdateActions()
{
    btnOk->setEnabled(!FOwn && FChanged);
    btnRefresh->setEnabled(FChanged);
    // Two rows are just the header and the blank row, so there is something to export from three
    // rows on.
    btnExport->setEnabled(grdName->RowCount() > 2);
    // The trailing row is where new rows are typed: it holds no word to move.
    const int row = grdName->Row(), trailing = grdName->RowCount() - 1;
    btnDelete->setEnabled(row >= 1 && row < trailing);
    // The first word row has nothing above it and the last one has only the blank row below. With
    // 5 rows, words fill rows 1 to 3: rows 2 and 3 can go up, rows 1 and 2 can go down.
    btnUp->setEnabled(row >= 2 && row < trailing);
    btnDown->setEnabled(row >= 1 && row < trailing - 1);
}

void TfrmNameTable::MoveCurrentRow(int step)
{
    const int row = grdName->Row(), to = row + step, trailing = grdName->RowCount() - 1;
    // Both the row and its destination must be word rows; otherwise the header or the blank last
    // row would change places with one.
    if (row < 1 || row >= trailing || to < 1 || to >= trailing)
        return;
    grdName->MoveRow(row, to);
    // Only rows from the upper of the two positions on can carry a wrong number: moving row 4 up
    // to 3 renumbers from 3.
    NumberRows(std::min(row, to));
    grdName->FocusCell(grdName->Col(), to);
    FChanged = true;
    UpdateActions();
}

void TfrmNameTable::PasteBlock(int &key)
{
    // Plain text is the cell editor's own paste.
    const QString clip = QGuiApplication::clipboard()->text();
    const TGridRect s = grdName->Selection();
    // The paste is taken over only for a block, recognised by a tab or a line break in the text,
    // and only when the selection starts in one of the two word columns below the header.
    // Otherwise key keeps its value and the cell editor handles it.
    if (s.Top < 1 || s.Left < 1 || s.Left > 2 || (!clip.contains(u'\t') && !clip.contains(u"\r\n"_s)))
        return;
    key = 0;
    // The edit handler is taken off during the paste, so that it cannot add rows while cells are
    // being filled. The guard puts it back on every way out, exceptions included; what the handler
    // would have done follows below for the block as a whole.
    const auto handler = std::exchange(grdName->OnSetEditText, nullptr);
    const auto restore = qScopeGuard([&] { grdName->OnSetEditText = handler; });
    // Words only: the match kind is chosen, never pasted.
    PasteGridCells(grdName, 2, true, false);
    // Remembered before the rows are renumbered and extended, then selected again, so that the
    // pasted block is still marked at the end.
    const TGridRect pasted = grdName->Selection();
    NumberRows(s.Top);
    EnsureTrailingRow();
    grdName->SelectRange(pasted.Right, pasted.Bottom, pasted.Left, pasted.Top);
    FChanged = true;
    UpdateActions();
}

void TfrmNameTable::ShowTable()
{
    grdName->Clear();
    grdName->SetHeader({u"順序"_s, u"物理名"_s, u"論理名"_s, u"変換方法"_s});
    // Room for the header, the entries and the blank last row: 3 entries give 5 rows, with entry i
    // in row i + 1.
    grdName->SetRowCount(FNameTable->Count() + 2);
    for (int i = 0; i < FNameTable->Count(); ++i) {
        grdName->SetCells(1, i + 1, FNameTable->GetPhysicalName(i));
        grdName->SetCells(2, i + 1, FNameTable->GetLogicalName(i));
        // value() answers an empty text for a kind outside the list, where the index operator
        // would require a valid position.
        grdName->SetCells(3, i + 1, kConvertTypes.value(FNameTable->GetConvertType(i)));
    }
    NumberRows(1);
    // Reset after the cells are filled, so a change reported by the grid on the way does not count
    // as an edit.
    FChanged = false;
    UpdateActions();
}

void TfrmNameTable::StoreTable()
{
    const int last = grdName->RowCount() - 1;
    // This pass only checks, so a refused row leaves the table untouched. A row with all three
    // cells blank passes. A row with only a match kind asks for the physical name, because that
    // test comes first; one with only a physical name asks for the logical one.
    for (int r = 1; r < last; ++r) {
        const bool p = !Blank(grdName->Cells(1, r));
        const bool l = !Blank(grdName->Cells(2, r));
        const bool k = !Blank(grdName->Cells(3, r));
        int col = 0;
        if (!p && (l || k))
            col = 1;
        else if (!l && (p || k))
            col = 2;
        if (col) {
            MsgBoxFmt(u"%sを入力して下さい。"_s, {col == 1 ? u"物理名"_s : u"論理名"_s}, MB_OK | MB_ICONEXCLAMATION);
            grdName->setFocus();
            grdName->FocusCell(col, r);
            // The cell to fill has the focus by now; the exception stops the caller, be it
            // storing, converting or closing.
            throw EAbort();
        }
    }
    // The table is emptied only after every row has passed, and then rebuilt in grid order.
    FNameTable->Clear();
    // Blank rows are not stored: a row without words would match every name.
    for (int r = 1; r < last; ++r) {
        if (Blank(grdName->Cells(1, r)) && Blank(grdName->Cells(2, r)))
            continue;
        // A blank or unknown match kind gives -1 and is stored as ctPart, so a row with two words
        // and no kind is still accepted.
        const int kind = kConvertTypes.indexOf(grdName->Cells(3, r));
        FNameTable->Add(grdName->Cells(1, r), grdName->Cells(2, r), TkrConvertType(kind < 0 ? ctPart : kind));
    }
    FChanged = false;
    UpdateActions();
}

void TfrmNameTable::SetDefaultName()
{
    if (!FWindow)
        throw EAbort();
    QSet<QPair<QString, QString>> present;
    // This is the blank last row: the check below stops short of it, and the first new pair is
    // written into it.
    int row = grdName->RowCount() - 1;
    for (int r = 1; r < row; ++r)
        present.insert({grdName->Cells(1, r), grdName->Cells(2, r)});
    // The pairs are collected before the grid is touched, so their number is known and the grid is
    // resized once.
    QList<QStringList> added;
    for (TkrEntityInstance *e : FWindow->Model()->Instance()->Entities()) {
        added.append({e->PhysicalName(), e->Name()});
        for (TkrAttribute *a : e->Attributes()) {
            // An attribute is left out when both its names match a pair already in the grid or met
            // earlier in this loop. The same column name with a different logical name still gets
            // a row of its own.
            const QPair<QString, QString> key{a->ColumnName(), a->Name()};
            if (present.contains(key))
                continue;
            present.insert(key);
            added.append({a->ColumnName(), a->Name()});
        }
    }
    // With 4 rows, row is 3; five new pairs make the count 9, fill rows 3 to 7 and leave row 8 as
    // the blank one.
    grdName->SetRowCount(row + added.size() + 1);
    for (const QStringList &pair : added) {
        grdName->SetCells(1, row, pair[0]);
        grdName->SetCells(2, row, pair[1]);
        grdName->SetCells(3, row, kConvertTypes[ctAll]);
        ++row;
    }
    // Leaves the new last row blank for typing. If nothing was added, this is the same blank row
    // as before.
    for (int c = 1; c < 4; ++c)
        grdName->SetCells(c, row, QString());
    NumberRows(1);
    FChanged = true;
    UpdateActions();
}

void TfrmNameTable::actReflectExecute()
{
    // The conversion reads FNameTable, so the grid is stored first, and an incomplete row ends the
    // command here. The edits stay stored whatever is answered to the question below.
    CommitActiveInput();
    StoreTable();
    if (!FWindow)
        throw EAbort();
    // Both boxes start ticked; the dialog gets the addresses and puts the user's choice into these
    // two variables.
    bool entities = true, attributes = true;
    if (MsgDlgCheck(u"論理名変換を開始します。"_s, MB_YESNO | MB_ICONQUESTION,
                    {{u"エンティティ名を変換する"_s, &entities}, {u"属性名を変換する"_s, &attributes}}) != IDYES)
        return;
    // The dictionary shown here is the one applied, whoever owns it.
    {
        // The inner block ends the batch before the view is repainted and the closing message
        // appears. The combo index is cast to TkrNameDirection, so its two items must keep the
        // order of that type.
        const TkrModelBatch batch(FWindow->Model()->Instance());
        ApplyNameTable(*FWindow->Model()->Instance(), *FNameTable,
                       TkrNameDirection(cmbKindChange->currentIndex()), entities, attributes);
    }
    // There may be no active page; the model is converted all the same and only the repaint is
    // left out.
    if (TkrModelView *v = FWindow->ActivePage())
        v->Repaint();
    MsgBox(u"変換が終了しました。"_s, MB_OK | MB_ICONINFORMATION);
}

void TfrmNameTable::Import(const QString &path)
{
    dictforms::RunFileStep(
        [&] {
            // Rows the reader reports as skipped are listed one per line in the closing message;
            // with none, the note stays empty.
            TkrDictReadNotes notes;
            ImportNameTable(path, *FNameTable, &notes);
            return notes.Skipped.isEmpty() ? QString() : u"読み込まなかった行:\n"_s + notes.Skipped.join(u'\n');
        },
        u"インポート操作が完了しました。"_s);
    // The rows were read into the table, so the grid is filled again from it.
    ShowTable();
}

void TfrmNameTable::Export(const QString &path)
{
    dictforms::RunFileStep(
        [&] {
            // Takes the rows from the table, which the export button brings up to date with the
            // grid beforehand.
            WriteNameTableFile(path, *FNameTable, GetFileEncoding());
            return QString();
        },
        u"エクスポート操作が完了しました。"_s);
}

void TfrmNameTable::done(int r)
{
    if (r != Accepted) {
        // Committed before FChanged is read, so that text still in the cell editor counts as a
        // change and the question is asked.
        CommitActiveInput();
        if (FChanged) {
            const int answer =
                MsgBox(u"情報が変更されています。保存しますか？"_s, MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL)
                return;
            if (answer == IDYES) {
                // StoreTable throws when a row is incomplete. Catching that here cancels the
                // closing, and the user is left at the cell to be filled.
                try {
                    StoreTable();
                } catch (const EAbort &) {
                    return;
                }
                // Edits stored on the way out give the same result as 登録. With No, the edits are
                // dropped and r goes on unchanged.
                r = Accepted;
            }
        }
    }
    QDialog::done(r);
}
