/*
 * Edits the function names of one database type, although the table holds the names of all types
 * together. ShowTable filters the chosen type's rows into the grid; StoreTable checks the grid and
 * rebuilds the table from the other types' rows followed by the grid's. The last grid row is a
 * blank one for typing, which StoreTable leaves out, so code that fills or resizes the grid must
 * keep it there.
 */
#include "dictionary/fdatetbl.h"
#include "controls/formgeometry.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSet>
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
#include "model/datefunctable.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

TfrmDateTable::TfrmDateTable(TkrDateTable *ADateTable, TkrDatabaseType DBType, QWidget *parent)
    : TfrmDBTableOf(ADateTable, u"frmDateTable"_s, u"日付型関数テーブル"_s, u"datetable.xml"_s, parent)
{
    setProperty("HelpContext", 16600);
    grdDate = new TkrStringGrid(this);
    grdDate->setObjectName(u"grdDate"_s);
    grdDate->SetColCount(1);
    grdDate->SetRowCount(2);
    grdDate->SetFixedRows(1);
    grdDate->SetFixedCols(0);
    grdDate->SetHeader({u"関数名"_s});
    grdDate->SetColWidths(0, 220);
    grdDate->SetOptions(goEditing | goTabs | goRangeSelect | goColSizing);
    grdDate->SetGridMode(gOption.GridMode);
    grdDate->OnShowEditor = [](TkrStringGrid *, int, int, TkrInplaceEditor *Editor) {
        if (Editor)
            Editor->SetCharCase(ecUpperCase);
    };
    // Typing into the last row adds a new blank one below it: with 5 rows the last is row 4, and
    // text there raises the count to 6. Emptying a cell does not grow the grid.
    grdDate->OnSetEditText = [this](QObject *, int, int ARow, const QString &Value) {
        if (ARow == grdDate->RowCount() - 1 && !Value.isEmpty())
            grdDate->SetRowCount(ARow + 2);
        SetChanged(grdDate->IsChanged());
    };
    grdDate->OnDataChanged = [this](QObject *) { SetChanged(grdDate->IsChanged()); };
    // Must come before ShowTable: it sets FGrid, which ClearGrid uses, and selects DBType in the
    // combo, from which ShowTable takes the type.
    SetGrid(grdDate, DBType);
    ShowTable();
}

TfrmDateTable::~TfrmDateTable() = default;

void TfrmDateTable::ShowWindow(TkrDateTable *ADateTable, TkrDatabaseType DBType, QWidget *parent)
{
    TfrmDateTable form(ADateTable, DBType, parent);
    ExecWithLayout(form, form.grdDate, u"GUI\\DATETABLE"_s);
}

void TfrmDateTable::ShowTable()
{
    const int db = DBType();
    ClearGrid({u"関数名"_s});
    // Sized for the case that every entry matches, then cut to what was filled. With 10 entries of
    // which 3 match, the grid gets 12 rows, row ends at 4 and the final count is 5: header, 3
    // names and the blank row.
    grdDate->SetRowCount(FTable->Count() + 2);
    int row = 1;
    for (int i = 0; i < FTable->Count(); ++i)
        if (FTable->GetDBType(i) == db)
            grdDate->SetCells(0, row++, FTable->GetName(i));
    grdDate->SetRowCount(row + 1);
    grdDate->SetCells(0, row, QString());
    grdDate->Save();
    // Cleared last, so a change reported by the grid during the fill does not count as an edit.
    SetChanged(false);
}

void TfrmDateTable::StoreTable()
{
    const auto db = DBType();
    const int last = grdDate->RowCount() - 1;
    QSet<QString> seen;
    // The whole grid is checked before FTable is touched, and Refuse does not return, so a blank
    // or repeated name leaves the table as it was.
    for (int r = 1; r < last; ++r) {
        const QString name = grdDate->Cells(0, r);
        if (TrimBlank(name).isEmpty())
            Refuse(u"関数名を入力して下さい。"_s, 0, r);
        if (seen.contains(name))
            Refuse(u"同じ関数名が既に存在しています。"_s, 0, r);
        seen.insert(name);
    }
    // The new content is put together in a separate table. Built with nullptr it starts with the
    // built-in names, hence the Clear before the rows of the other types are copied.
    TkrDateTable kept(nullptr);
    kept.Clear();
    for (int i = 0; i < FTable->Count(); ++i)
        if (FTable->GetDBType(i) != db)
            kept.Add(FTable->GetDBType(i), FTable->GetName(i));
    for (int r = 1; r < last; ++r)
        kept.Add(db, TrimBlank(grdDate->Cells(0, r)));
    FTable->Assign(kept);
    grdDate->Save();
    SetChanged(false);
}

void TfrmDateTable::Import(const QString &path)
{
    ImportRows([&](TkrDatabaseType db) { return ImportDateTableRowsOf(db, path, *FTable); });
}

void TfrmDateTable::Export(const QString &path)
{
    ExportRows([&] { WriteDateTableFile(path, *FTable, GetFileEncoding()); });
}

