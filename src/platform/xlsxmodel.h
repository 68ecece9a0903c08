#pragma once
// The inside of the workbook layer: sheets and the workbook's shared parts as
// the cells and XML they hold. Only the workbook's own sources include this.

#include <QDomDocument>
#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/workbook.h"

// A name of the workbook part: its element, the sheet it belongs to and its
// text, written back to the element on save.
struct TkrXlsxDefinedName
{
    QDomElement Element;
    TkrWorksheet *Sheet = nullptr; // null for a name of the workbook
    QString Text;
    QStringList Refs; // case-folded names of the sheets the text refers to
    bool Changed = false;
    size_t Slot = 0; // position in TkrXlsxBookData::Names
};

// The workbook's shared parts and its sheets. Lookups by name go through
// hashes: workbooks with thousands of sheets are written.
class TkrXlsxBookData
{
public:
    TkrXlsxPackage Package;
    QDomDocument Types;
    QString BookPart;
    QDomDocument Book;
    QList<TkrXlsxRel> BookRels;
    std::vector<std::unique_ptr<TkrWorksheet>> Sheets; // in tab order
    int Active = 0;                                    // index into Sheets
    bool ActiveChanged = false;
    bool TypesDirty = false;
    bool BookDirty = false;
    bool BookRelsDirty = false;
    QStringList Shared;
    bool Date1904 = false;
    QString StylesPart;
    QDomDocument Styles;
    bool StylesDirty = false;
    std::vector<QString> XfDateFormat;  // per cell format: its date format code, or empty
    std::vector<std::pair<bool, double>> XfLook; // per cell format: wraps text, font size
    QHash<QString, QString> DateStyles; // cell format -> the same with a date format
    bool DropCalcChain = false;
    // Defined names, indexed by the sheet they belong to and by the sheets
    // their text refers to, so a rename, copy or delete of one sheet touches
    // only its own names.
    std::vector<std::unique_ptr<TkrXlsxDefinedName>> Names;
    QHash<const TkrWorksheet *, QList<TkrXlsxDefinedName *>> NamesOfSheet;
    QHash<QString, QList<TkrXlsxDefinedName *>> NamesReferring; // case-folded sheet name
    QHash<QString, TkrWorksheet *> ByName; // case-folded sheet name
    // Case-folded sheet name -> the sheets whose formulas may refer to it,
    // which a rename of that sheet touches.
    QHash<QString, QSet<TkrWorksheet *>> SheetsReferring;
    // Sheets whose bodies were used lately, most recent first; beyond
    // SheetsInUse (at least the one in use) the one used longest ago is packed.
    size_t SheetsInUse = 16;
    std::list<TkrWorksheet *> InUse;
    QHash<QString, int> CopyHint;          // case-folded base name -> next number of a copy
    QHash<QString, QDomElement> Overrides; // lower-case part name -> its content type element
    QSet<QString> BookLevelParts;          // lower-case names of the workbook's own parts
    int MaxSheetId = 0;
    int NextRelNumber = 1;

    void Load(TkrWorkbook *book);
    void Commit(); // puts every changed part into the package
    // The sheet's data with its body in memory (read back when packed), and
    // the sheet counted as used last.
    TkrXlsxSheetData &Use(const TkrWorksheet *sheet);
    // Puts a changed sheet's part into the package, deflated, and lets its
    // body go; a sheet as it was read stays as it is.
    void Pack(TkrWorksheet *sheet);
    // Leaves the sheets in use (before it is deleted).
    void Forget(TkrWorksheet *sheet);
    void SetFormulaRefs(TkrWorksheet *sheet, const QStringList &refs);
    int IndexOf(const TkrWorksheet *sheet) const;
    QString ContentTypeOf(const QString &part) const;
    void SetOverride(const QString &part, const QString &type);
    void RemoveOverride(const QString &part);
    QString NewRelId();
    static QString NameKey(const QString &name) { return name.toCaseFolded(); }
    QString DateStyle(const QString &style);
    QString DateFormatOf(const QString &style) const;
    void CheckSheetName(const QString &name, const TkrWorksheet *self) const;
    QString DuplicatePart(const QString &part, QHash<QString, QString> &done);
    QString DuplicateRels(const QString &from, const QString &to, QHash<QString, QString> &done);
    void InsertSheet(int index, std::unique_ptr<TkrWorksheet> sheet);
    TkrXlsxDefinedName &AddName(const QDomElement &element, TkrWorksheet *sheet, const QString &text);
    void SetNameText(TkrXlsxDefinedName &name, const QString &text);
    // Drops the name and its element.
    void RemoveName(TkrXlsxDefinedName &name);

private:
    void LoadStyles();
};

struct TkrXlsxCell
{
    enum Kind : quint8 { Blank, Number, Shared, Inline, Str, Bool, Error, IsoDate };
    int Col = 0;
    Kind kind = Blank;
    double Num = 0;  // the value of a Number
    QString Style;   // the "s" attribute as stored; empty for none
    QString Value;   // number text, shared index, inline text, "0"/"1", error or ISO date text
    QString Formula; // the whole <f> element as stored; empty for none
    QString RichIs;  // the <is> element of a rich inline string, kept while the value stays
    QString Kept;    // other children kept as stored (extensions)
    QString Extra;   // other attributes as stored, each with a leading space
};

struct TkrXlsxRow
{
    QString Attrs;                  // attributes but "r" and "spans", each with a leading space
    std::vector<TkrXlsxCell> Cells; // by column
};

// The rows of a sheet's part and the text before and after them, kept as it
// was until something there changes. A copy of a sheet shares them with its
// source until one of the two changes them.
struct TkrXlsxSheetBody
{
    std::map<int, TkrXlsxRow> Rows;
    QString Head, Tail; // text around sheetData
    QString Prefix;     // namespace prefix of the sheet's elements ("" or "x:")
    // The merged areas as Tail lists them, once read; reset when Tail changes.
    mutable std::optional<QList<TkrCellRange>> Merged;
    // The column widths as the sheet's XML gives them, once read; reset when
    // Head or Tail changes. The row-height fit of a document asks for every
    // column of every wrapped cell, and reading the XML each time cost the
    // whole sheet per call.
    struct TWidths
    {
        struct TSpan
        {
            int Min = 0, Max = 0;
            double Width = 0;
        };
        std::vector<TSpan> Spans; // those with a width, in the order stored
        double Otherwise = 0;     // a column of no span
    };
    mutable std::optional<TWidths> Widths;
};

// A sheet. Its body is in memory while the sheet is in use; a sheet left
// alone is packed: its part goes deflated into the package and the body is
// let go, read back from the part when the sheet is used again (see
// TkrXlsxBookData::Use).
class TkrXlsxSheetData
{
public:
    QString Name;
    QString SheetId;
    QString RelId;
    QString Part;
    bool Hidden = false;
    bool Dirty = false; // the body differs from the part in the package
    bool HasFormulas = false;
    bool Selected = false; // while packed: whether the part selects its tab
    QDomElement Entry;     // the sheet's element in the workbook part
    // Case-folded names of the sheets its formulas may refer to (at least
    // those they do).
    QStringList FormulaRefs;
    // Its place among the sheets in use, most recent first.
    std::list<TkrWorksheet *>::iterator InUse;
    bool Used = false;

    std::shared_ptr<TkrXlsxSheetBody> Body; // null while packed
    bool Packed() const { return !Body; }
    const TkrXlsxSheetBody &View() const { return *Body; }
    // The body to change, no longer shared with a copy.
    TkrXlsxSheetBody &Edit();

    // Throws EkrWorkbookError when the part is not a readable sheet.
    void Parse(const QByteArray &bytes, const QString &partName, qsizetype sharedCount);
    QByteArray Serialize() const;

    const TkrXlsxCell *Find(int row, int col) const;
    TkrXlsxCell &Ensure(int row, int col);
    void Erase(int row, int col);
    // The rectangle from the first to the last cell that holds anything.
    TkrCellRange UsedRange() const;

    // The sheet's XML without its rows (they stand as an empty sheetData
    // element), for edits of columns, merged cells and views.
    QDomDocument Shell() const;
    void SetShell(const QDomDocument &shell);
};

// The inside of a workbook (for the workbook's own sources and tests).
TkrXlsxBookData &krXlsxBook(TkrWorkbook &book);

// Local name of an element or attribute name, without its prefix.
QStringView krXlsxLocal(QStringView qualified);
// The first child element with a local name; null when none.
QDomElement krXlsxChild(const QDomElement &parent, QStringView local);
QList<QDomElement> krXlsxChildren(const QDomElement &parent, QStringView local);
QDomDocument krXlsxParseDom(const QByteArray &xml, const QString &partName);
QByteArray krXlsxDomBytes(const QDomDocument &doc);
// "B3" -> row 3, column 2; false when it is not a cell reference.
bool krXlsxParseRef(QStringView ref, int *row, int *col);
QString krXlsxRef(int row, int col);
QString krXlsxColumnName(int col);
bool krXlsxParseRange(QStringView ref, TkrCellRange *range);
QString krXlsxRangeRef(const TkrCellRange &range);

class QXmlStreamReader;
// The text of a string item (<si> or <is>) the reader stands on.
QString krXlsxStringItem(QXmlStreamReader &r);

// Formula helpers.
// Moves the relative references of a formula by rows and columns; a reference
// moved off the sheet becomes #REF!.
QString krXlsxShiftFormula(const QString &formula, int rows, int cols);
// Replaces references to sheet oldName by newName.
QString krXlsxRenameSheetRefs(const QString &formula, const QString &oldName, const QString &newName);
// The names of the sheets a formula refers to, each once, case-folded.
QStringList krXlsxSheetRefs(const QString &formula);
