#pragma once
// The attribute grid of the entity editor without its widget: the cells, the
// pick lists and the rules that keep a row consistent while the user types,
// pastes or uses the row commands. The window's grid and the tests both run
// them through TkrAttrCells.

#include <QList>
#include <QString>
#include <QStringList>

#include "common/gridclip.h"
#include "common/krtypes.h"
#include "model/objectref.h"

class TkrModelInstance;
class TkrModelObject;
class TkrEntityInstance;
class TkrAttribute;

// Columns of the attribute grid. On SQL Server and Azure SQL Database column
// 11 is the collation and the attribute type moves to 12.
enum TkrAttrCol : int {
    acPrimaryKey = 0,
    acLName,
    acPName,
    acDomain,
    acDataType,
    acLength,
    acNotNull,
    acDefault,
    acRule,
    acDefine,
    acCodeDefine,
    acCollate
};

// The cells the rules work on. Row 0 is the header; the last row is the
// trailing empty row.
class TkrAttrCells
{
public:
    virtual ~TkrAttrCells() = default;
    virtual int RowCount() const = 0;
    virtual int ColCount() const = 0;
    // An empty row before row (RowCount appends).
    virtual void InsertRow(int row) = 0;
    virtual void DeleteRow(int row) = 0;
    virtual void MoveRow(int from, int to) = 0;
    virtual QString Cell(int col, int row) const = 0;
    virtual void SetCell(int col, int row, const QString &v) = 0;
    // The cell's linked object; null once it is gone (an editor opened from
    // the grid may delete what other rows link).
    virtual TkrModelObject *Object(int col, int row) const = 0;
    virtual void SetObject(int col, int row, TkrModelObject *o) = 0;
    // The row's texts differ from the snapshot taken at loading (a row that
    // was not there then counts as changed).
    virtual bool IsChangedRow(int row) const = 0;
    // Takes the snapshot.
    virtual void Save() = 0;
};

// Cells in memory, for the headless register and the tests.
class TkrAttrTable : public TkrAttrCells
{
public:
    explicit TkrAttrTable(int cols = 12) : FCols(cols) { SetRowCount(2); }
    void SetRowCount(int n);
    void SetColCount(int n);
    int RowCount() const override { return int(FRows.size()); }
    int ColCount() const override { return FCols; }
    void InsertRow(int row) override;
    void DeleteRow(int row) override;
    void MoveRow(int from, int to) override;
    QString Cell(int col, int row) const override;
    void SetCell(int col, int row, const QString &v) override;
    TkrModelObject *Object(int col, int row) const override;
    void SetObject(int col, int row, TkrModelObject *o) override;
    bool IsChangedRow(int row) const override;
    void Save() override;

private:
    struct Row
    {
        QStringList cells;
        QList<TkrObjectRef<TkrModelObject>> objects;
        int saved = -1;                  // index into FSaved; -1 for a new row
    };
    Row &At(int row);
    const Row *Find(int row) const;

    int FCols;
    QList<Row> FRows;
    QList<QStringList> FSaved;
};

struct TkrPickEntry
{
    QString Text;
    TkrModelObject *Object = nullptr; // not owned
};
using TkrPickList = QList<TkrPickEntry>;

// The objects a grid column links, by row: ID (0 for none), name and value.
struct TkrGridLinks
{
    QList<qint64> IDs;
    QStringList Names;
    QStringList Values;
};

// The 100 collations offered on SQL Server and Azure SQL Database.
const QStringList &SQLServerCollations();
// Collation applies (upper-case compare).
bool IsCharType(const QString &type);
// MySQL BLOB and TEXT family (upper-case compare).
bool IsMySQLLargeObject(const QString &type);
// ENUM or SET (exact compare).
bool IsMySQLListType(const QString &type);

class TkrAttrGridRules
{
public:
    // Neither is owned; both outlive the rules.
    TkrAttrGridRules(TkrModelInstance *model, TkrAttrCells *cells);

    TkrModelInstance *Model() const { return FModel; }
    TkrAttrCells *Cells() const { return FCells; }
    TkrDatabaseType DBType() const;
    bool HasCollation() const;
    // The column count the grid needs and the hidden attribute-type column.
    int ColCount() const { return HasCollation() ? 13 : 12; }
    int TypeCol() const { return HasCollation() ? 12 : 11; }
    // The last column a paste writes.
    int LastPasteCol() const { return HasCollation() ? acCollate : acCodeDefine; }
    int TrailingRow() const { return FCells->RowCount() - 1; }

    // The pick lists, from the model.
    void FillLists();
    void RebuildList(int col);
    const TkrPickList &Domains() const { return FDomains; }
    const TkrPickList &DataTypes() const { return FDataTypes; }
    const TkrPickList &Defaults() const { return FDefaults; }
    const TkrPickList &Rules() const { return FRules; }
    const TkrPickList &CodeDefines() const { return FCodeDefines; }
    // What the pick list of a column shows (MySQL defaults start with
    // AUTO_INCREMENT); empty for columns without one.
    TkrPickList PickList(int col) const;

    // The rows of the entity (none: empty) and a trailing row, snapshot taken.
    void Load(const TkrEntityInstance *e);

    // A user's edit of one cell: the before-change rules, the cell, the
    // value-changed rules.
    void EditCell(int col, int row, const QString &value);
    void BeforeSetText(int col, int row, const QString &value);
    void AfterSetText(int col, int row);
    // A choice of entry index of PickList(col).
    void SelectListItem(int col, int row, int index);

    TkrAttribute *RowAttribute(int row) const;
    bool IsPrimaryKeyRow(int row) const { return FCells->Cell(acPrimaryKey, row) == u"1"; }
    bool IsFKRow(int row) const;
    // The cell is shown greyed and cannot be typed into. Painting never
    // empties such a cell: loaded texts stay until the user changes the row.
    bool CellDisabled(int col, int row) const;
    bool CellEditable(int col, int row) const;
    // The code-set highlight of columns 8 and 10.
    bool CodeSetHighlight(int col, int row) const;

    // Row commands. DeleteRow answers false when the row stays; Message
    // receives the refusal text when one is to be shown.
    bool CanInsertRow(int row) const { return row >= 1 && row < TrailingRow(); }
    bool CanDeleteRow(int row) const;
    bool DeleteRow(int row, const TkrEntityInstance *e, QString *Message);
    bool MoveUp(int row);
    bool MoveDown(int row);
    // F5: "0" or empty to "1", "1" to "2", else "0".
    void CycleAttrType(int row);
    // Search modes: from row 1, from the row after, from the row before.
    enum TFindMode { fmFirst, fmNext, fmPrevious };
    // The matching row (col is acLName or acPName); 0 when none (Message then
    // holds the not-found text); -1 when nothing was searched.
    int Find(const QString &text, int col, int current, TFindMode mode, QString *Message) const;
    // A definition editor opened on the row's cell of col returned result
    // (none: nothing chosen): the list is rebuilt, a result is picked; else
    // the cell keeps only a text the new list still has.
    void TakeEditorResult(int col, int row, TkrModelObject *result);
    // Pastes a block at (col, row); returns the last row written.
    int Paste(int col, int row, const TAryAryStr &block);

    // The column's links by row (row 0 included), taken before an editor of
    // the shared definitions runs.
    TkrGridLinks LinkedObjects(int col) const;
    // After that editor: the column's list rebuilt, each row linked again by
    // ID (a row whose object the editor freed keeps the object's value text
    // without a link; a renamed object's row shows the new name), and a
    // returned object applied to row as a pick of its entry.
    void RelinkAfterEditor(int col, const TkrGridLinks &links, int row, TkrModelObject *returned);

    // Whether a rule or command changed a cell against the snapshot.
    bool Changed = false;
    QString OldDomStr;
    bool FlgDomChange = false;

private:
    void SetDefaultAttr(int row);
    void ApplyDomain(int row, TkrModelObject *domain);
    void CheckDomainDeviation(int row);
    bool RowHasValue(int row) const;
    void AppendTrailingIfUsed();
    bool LengthRuleNone(int row) const;

    TkrModelInstance *FModel; // not owned
    TkrAttrCells *FCells;     // not owned
    TkrPickList FDomains, FDataTypes, FDefaults, FRules, FCodeDefines;
};
