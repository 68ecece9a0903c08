/*
 * Edits the data types of one database type in a four-column grid: name, length rule, scale rule
 * and defaults. ShowTable copies the matching rows from FTable into the grid, the grid's handlers
 * keep dependent cells and the spare last row in step while the user types, and StoreTable checks
 * the rows before it replaces FTable's content. FTable holds rows of other database types too, so
 * showing filters by type and storing carries the others over. The defaults cell is one text for
 * two numbers, written by TypeDefaultsText and read back by ParseTypeDefaults.
 */
#include "dictionary/ftypetbl.h"
#include "controls/formgeometry.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "common/krmisc.h"
#include "common/kroption.h"
#include "common/krutils.h"
#include "controls/commitinput.h"
#include "controls/krgrid.h"
#include "controls/krgridedit.h"
#include "dictrules/dictfiles.h"
#include "dictionary/dictforms.h"
#include "model/typetable.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {
const QStringList kTypeHeaders = {u"データタイプ"_s, u"長さ"_s, u"精度"_s, u"デフォルト長"_s};
}

QString TypeDefaultsText(qint32 Length, qint32 Scale)
{
    // The scale counts only beside a length: 10 and 2 give "10,2", 10 and 0 give "10", but 0 and 2
    // give an empty cell.
    if (Length < 1)
        return {};
    return Scale >= 1 ? u"%1,%2"_s.arg(Length).arg(Scale) : QString::number(Length);
}

bool ParseTypeDefaults(const QString &Text, qint32 &Length, qint32 &Scale)
{
    // Both results are set before the first return, so a blank cell yields 0 and 0 with true.
    Length = Scale = 0;
    if (TrimBlank(Text).isEmpty())
        return true;
    const qsizetype comma = Text.indexOf(u',');
    bool ok = false;
    if (comma < 0) {
        Length = Text.trimmed().toInt(&ok);
        return ok;
    }
    // For "10,2" the comma is at 2, which leaves "10" and "2". "10," and "1,2,3" fail, because the
    // part after the first comma is not an integer.
    bool okScale = false;
    Length = Text.left(comma).trimmed().toInt(&ok);
    Scale = Text.mid(comma + 1).trimmed().toInt(&okScale);
    return ok && okScale;
}

// The order of the FLengthType texts is the encoding: ShowTable picks a text by its rule's index,
// and the handlers and StoreTable turn a text back with indexOf.
TfrmTypeTable::TfrmTypeTable(TkrTypeTable *ATypeTable, TkrDatabaseType DBType, QWidget *parent)
    : TfrmDBTableOf(ATypeTable, u"frmTypeTable"_s, u"データ型テーブル"_s, u"typetable.xml"_s, parent),
      FLengthType({u"なし"_s, u"任意"_s, u"必須"_s})
{
    setProperty("HelpContext", 13600);
    grdType = new TkrStringGrid(this);
    grdType->setObjectName(u"grdType"_s);
    grdType->SetColCount(4);
    grdType->SetRowCount(2);
    grdType->SetFixedRows(1);
    grdType->SetFixedCols(0);
    grdType->SetHeader(kTypeHeaders);
    const int widths[] = {200, 50, 50, 100};
    for (int c = 0; c < 4; ++c)
        grdType->SetColWidths(c, widths[c]);
    grdType->SetEditStyles(1, geDropList);
    grdType->SetEditStyles(2, geDropList);
    grdType->SetOptions(goEditing | goTabs | goRangeSelect | goColSizing);
    grdType->SetGridMode(gOption.GridMode);
    grdType->OnGetPickListitems = [this](int, int, QStringList &items) { items = FLengthType; };
    grdType->OnShowEditor = [](TkrStringGrid *, int ACol, int, TkrInplaceEditor *Editor) {
        if (Editor)
            Editor->SetCharCase(ACol == 0 ? ecUpperCase : ecNormal);
    };
    // Scale and defaults of a type without a length cannot be edited.
    grdType->OnSelectCell = [this](QObject *, int ACol, int ARow, bool &) {
        // A blank or unlisted text gives -1 and therefore locks columns 2 and 3 just as なし does.
        const int rule = int(FLengthType.indexOf(grdType->Cells(1, ARow)));
        const bool locked = (ACol == 2 || ACol == 3) && rule != ltOptional && rule != ltMandatory;
        TGridOptions o = grdType->Options();
        // goEditing belongs to the whole grid, not to a cell, so it is switched on each selection.
        // The test is true only when the flag is the opposite of what the cell needs.
        if (o.testFlag(goEditing) == locked) {
            o.setFlag(goEditing, !locked);
            grdType->SetOptions(o);
        }
    };
    grdType->OnSetEditText = [this](QObject *, int ACol, int ARow, const QString &Value) {
        if (ACol == 1 && FLengthType.indexOf(Value) <= ltNone) {
            grdType->SetCells(2, ARow, FLengthType[ltNone]);
            grdType->SetCells(3, ARow, QString());
        }
        // The last row is a spare one. With 5 rows, typing in row 4 grows the grid to 6, so an
        // empty row follows again.
        if (ARow == grdType->RowCount() - 1 && !Value.isEmpty())
            grdType->SetRowCount(ARow + 2);
        SetChanged(grdType->IsChanged());
    };
    grdType->OnDataChanged = [this](QObject *) { SetChanged(grdType->IsChanged()); };
    SetGrid(grdType, DBType);
    ShowTable();
}

TfrmTypeTable::~TfrmTypeTable() = default;

void TfrmTypeTable::ShowWindow(TkrTypeTable *ATypeTable, TkrDatabaseType DBType, QWidget *parent)
{
    TfrmTypeTable form(ATypeTable, DBType, parent);
    ExecWithLayout(form, form.grdType, u"GUI\\TYPETABLE"_s);
}

void TfrmTypeTable::ShowTable()
{
    const int db = DBType();
    ClearGrid(kTypeHeaders);
    // Sized for every row of FTable plus header and spare, then cut to what was filled: 3 matches
    // among 10 rows give 12 rows at first and 5 in the end.
    grdType->SetRowCount(FTable->Count() + 2);
    int row = 1;
    for (int i = 0; i < FTable->Count(); ++i) {
        if (FTable->GetDBType(i) != db)
            continue;
        grdType->SetCells(0, row, FTable->GetName(i));
        grdType->SetCells(1, row, FLengthType.value(FTable->GetLengthType(i)));
        grdType->SetCells(2, row, FLengthType.value(FTable->GetScaleType(i)));
        grdType->SetCells(3, row, TypeDefaultsText(FTable->GetDefaultLength(i), FTable->GetDefaultScale(i)));
        ++row;
    }
    grdType->SetRowCount(row + 1);
    for (int c = 0; c < 4; ++c)
        grdType->SetCells(c, row, QString());
    grdType->Save();
    SetChanged(false);
}

void TfrmTypeTable::StoreTable()
{
    const auto db = DBType();
    const int last = grdType->RowCount() - 1;
    const QString missing = u"%sを入力して下さい。"_s;
    const QString names[] = {u"データタイプ"_s, u"長さ"_s, u"精度"_s};
    // The spare last row is neither checked nor stored, but an empty row further up is refused.
    // Column 3 may stay blank.
    for (int r = 1; r < last; ++r) {
        for (int c = 0; c < 3; ++c)
            if (TrimBlank(grdType->Cells(c, r)).isEmpty())
                Refuse(QString(missing).replace(u"%s"_s, names[c]), c, r);
        qint32 l = 0, s = 0;
        if (!ParseTypeDefaults(grdType->Cells(3, r), l, s))
            Refuse(u"長さ・精度の入力が不正です。"_s, 3, r);
    }
    // The new content is built aside and reaches FTable in one Assign, after the checks. Rows of
    // other database types come first, then the grid's rows in their order.
    TkrTypeTable kept(nullptr);
    kept.Clear();
    for (int i = 0; i < FTable->Count(); ++i)
        if (FTable->GetDBType(i) != db)
            kept.Add(FTable->GetDBType(i), FTable->GetName(i), FTable->GetLengthType(i),
                     FTable->GetScaleType(i), FTable->GetDefaultLength(i), FTable->GetDefaultScale(i));
    // A text that is not in the list gives -1, which is raised to 0, the first entry.
    auto rule = [this](const QString &text) { return TkrLengthType(std::max<qsizetype>(0, FLengthType.indexOf(text))); };
    for (int r = 1; r < last; ++r) {
        qint32 l = 0, s = 0;
        // The result needs no test here, since the first loop has already parsed the same cell.
        ParseTypeDefaults(grdType->Cells(3, r), l, s);
        kept.Add(db, TrimBlank(grdType->Cells(0, r)), rule(grdType->Cells(1, r)), rule(grdType->Cells(2, r)), l, s);
    }
    FTable->Assign(kept);
    grdType->Save();
    SetChanged(false);
}

void TfrmTypeTable::Import(const QString &path)
{
    ImportRows([&](TkrDatabaseType db) { return ImportTypeTableRowsOf(db, path, *FTable); });
}

void TfrmTypeTable::Export(const QString &path)
{
    // Writes all of FTable, so rows of the other database types go into the file too.
    ExportRows([&] { WriteTypeTableFile(path, *FTable, GetFileEncoding()); });
}

