#pragma once
// Workbooks: the calls the exports and the import make of a spreadsheet
// program, answered on .xlsx files directly. A workbook opened from a file
// keeps every part it does not change, so a form written back keeps its
// styles, drawings and whatever else another program put in it.
//
// Rows and columns count from 1; a row or column below 1, or beyond the
// sheet's size, is refused with EkrError. Errors of a damaged file are
// EkrWorkbookError (see xlsxpackage.h).

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

#include "platform/xlsxpackage.h"

class TkrWorkbook;
class TkrXlsxSheetData;
class TkrXlsxBookData;

struct TkrCellRange
{
    int Top = 1;
    int Left = 1;
    int Bottom = 1;
    int Right = 1;
    int Rows() const { return Bottom - Top + 1; }
    int Columns() const { return Right - Left + 1; }
    bool Contains(int row, int col) const
    {
        return row >= Top && row <= Bottom && col >= Left && col <= Right;
    }
    bool Intersects(const TkrCellRange &o) const
    {
        return o.Top <= Bottom && o.Bottom >= Top && o.Left <= Right && o.Right >= Left;
    }
    bool operator==(const TkrCellRange &) const = default;
};

// One worksheet. Owned by its workbook; the pointer stays valid until the
// sheet is deleted or the workbook is destroyed.
class TkrWorksheet
{
public:
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;

    ~TkrWorksheet();
    TkrWorkbook *Workbook() const { return m_book; }
    int Index() const; // from 1
    QString Name() const;
    // Refuses, as spreadsheet programs do, an empty name, one longer than 31
    // characters, one with any of []:*?/\, a leading or trailing apostrophe,
    // "History", and a name another sheet has (ignoring case).
    void SetName(const QString &name);
    bool Visible() const;
    void Activate();
    // A copy of this sheet with its cells, styles, column widths, row heights,
    // merged cells and print settings, placed before `before` (a sheet of the
    // same workbook) and made the active sheet. Returns the copy.
    TkrWorksheet *Copy(TkrWorksheet *before);
    // Deletes the sheet; the last sheet of a workbook cannot be deleted.
    void Delete();

    // The value as a variant: QString, double, bool, QDateTime for a number
    // shown as a date; a formula gives its cached value; an empty cell an
    // invalid variant.
    QVariant Value(int row, int col) const;
    // The value as the import's readers take it: a number in General form
    // ("1", "0.5"), a boolean as "True"/"False", a date as its format shows it.
    QString Text(int row, int col) const;
    // What a cell holds instead of a value: a formula never calculated (no
    // value kept with it), or an error value ("#NAME?"). Text gives "" for
    // the first and the error's text for the second.
    enum TCellFlaw { NoFlaw, Uncalculated, ErrorValue };
    TCellFlaw Flaw(int row, int col) const;
    // Writes a QString, a number, a bool or a QDate/QDateTime; an invalid or
    // empty variant clears the value. The cell keeps its style; a formula
    // there is replaced.
    void SetValue(int row, int col, const QVariant &value);
    // The values of a range, row by row.
    QList<QVariantList> Values(const TkrCellRange &range) const;
    // Writes rows of values from the range's top left corner; cells of the
    // range beyond the given rows or columns are cleared.
    void SetValues(const TkrCellRange &range, const QList<QVariantList> &values);
    // Copies a range with its values, formulas (references moved along),
    // styles and the merged areas inside it to the range of the same size
    // whose top left corner is (destRow, destCol).
    void CopyRange(const TkrCellRange &source, int destRow, int destCol);

    // Widths in characters of the standard font, as the program shows them.
    double ColumnWidth(int col) const;
    void SetColumnWidth(int col, double width);
    double RowHeight(int row) const; // points; 0 when the row has the default height
    // A height of its own for the row, in points (at most 409, as spreadsheet
    // programs allow); 0 gives the row back its default height.
    void SetRowHeight(int row, double points);
    static constexpr double kMaxRowHeight = 409;
    // How a cell's format shows text: wrapped or on one line, and the size of
    // its font in points.
    struct TCellLook
    {
        bool Wrap = false;
        double FontPoints = 11;
    };
    TCellLook Look(int row, int col) const;
    QList<TkrCellRange> MergedCells() const;
    // The sheet's print area, the lowest of its ranges reaching down to at
    // least lastRow and across to at least lastCol; a sheet without a print
    // area keeps printing what it holds.
    void ExtendPrintArea(int lastRow, int lastCol);
    // The print area's lowest range ends at lastRow (also above its old end)
    // and reaches across to at least lastCol.
    void SetPrintAreaBottom(int lastRow, int lastCol);
    // The rows and columns the sheet repeats on every printed page, made
    // absolute ("$5:$5"), as they must be to repeat.
    void AnchorPrintTitles();
    // The ranges of the sheet's print area, as stored; empty when none.
    QList<TkrCellRange> PrintArea() const;
    // The rows repeated on every printed page, first and last; {0, 0} when none.
    std::pair<int, int> PrintTitleRows() const;
    // How much of the sheet one printed page holds, in the sheet's points:
    // the paper's height less its top and bottom margins, at the scale the
    // page setup prints (fit to the pages wide from the print area's
    // columns, or its percentage). And the height of a row without one of
    // its own.
    struct TPrintedPage
    {
        double Room = 0;
        double DefaultRowHeight = 15;
    };
    TPrintedPage PrintedPage() const;
    // A printed page begins at each of the rows (manual page breaks, those
    // the sheet had replaced); none removes them.
    void SetRowBreaks(const QList<int> &pageTops);
    // The rectangle from the first to the last cell that holds anything;
    // A1 alone for an empty sheet.
    TkrCellRange UsedRange() const;

private:
    friend class TkrWorkbook;
    friend class TkrXlsxBookData;
    explicit TkrWorksheet(TkrWorkbook *book);
    TkrWorkbook *m_book; // owner
    std::unique_ptr<TkrXlsxSheetData> d;
};

class TkrWorkbook
{
public:
    ~TkrWorkbook();
    // Opens an .xlsx workbook (EkrWorkbookError when it cannot be read).
    static std::unique_ptr<TkrWorkbook> Open(const QString &path);
    static std::unique_ptr<TkrWorkbook> OpenBytes(const QByteArray &bytes);
    // A new workbook with one empty sheet "Sheet1".
    static std::unique_ptr<TkrWorkbook> Add();

    int SheetCount() const;
    TkrWorksheet *Sheets(int index) const;           // from 1; EkrError when out of range
    TkrWorksheet *Sheets(const QString &name) const; // ignoring case; nullptr when none
    TkrWorksheet *ActiveSheet() const;
    // A new empty sheet before the active one, made active ("SheetN").
    TkrWorksheet *AddSheet();
    // Writes the workbook to a temporary file beside the target and renames
    // it over the target.
    void SaveAs(const QString &path);
    QByteArray SaveBytes();

private:
    friend class TkrWorksheet;
    friend TkrXlsxBookData &krXlsxBook(TkrWorkbook &book);
    TkrWorkbook();
    std::unique_ptr<TkrXlsxBookData> d;
};
