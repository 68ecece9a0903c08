#pragma once
// The view editor's rules without its windows: what the controls show for a
// view, the checks of a register, the write-back of the page shown, the SQL
// Server header kept in step with the name boxes, the table picker's rows,
// the sub-query checks and the alias rewrite of the general page.

#include <QList>
#include <QString>

#include "common/krtypes.h"

class TkrAttribute;
class TkrModel;
class TkrModelInstance;
class TkrModelObject;
class TkrView;
class TkrViewInstance;

// The pages of the view editor, in their order.
enum TkrViewPage : int { vpGeneral, vpDDL, vpDefine, vpPreSQL, vpPostSQL };

// A FROM row: the entity or view read (none for a sub-query), its caption
// (physical name or sub-query text) and its alias.
struct TkrViewFromRow
{
    TkrModelObject *Table = nullptr; // not owned
    QString Caption;
    QString Alias;
};

// A row of the column grid.
struct TkrViewColRow
{
    QString Name;
    QString Value;
    QString Alias;
    QString Definition;
};

struct TkrViewInput
{
    QString LogicalName;
    QString PhysicalName;
    QString Schema;
    qint64 DBMappingID = 0; // the chosen mapping; 0 for the empty item
    TkrViewPage Page = vpGeneral;
    QList<TkrViewFromRow> Tables;
    QList<TkrViewColRow> Columns; // without the empty entry row
    QString Where;                // as the memo shows it ("WHERE" when empty)
    QString DDL;
    int ShowType = 0;
    QString Definition;
    QString PreSQL;
    QString PostSQL;
};

// The text the condition memo shows when the view has no condition.
extern const QString kViewWherePlaceholder;

// The logical name of a new view: "ビュー" and the first number from the
// view count plus one that no entity or view uses.
QString NewViewName(const TkrModelInstance &model);
// What the controls show for view (a new view when none); names as stored.
TkrViewInput LoadViewInput(const TkrModelInstance &model, const TkrViewInstance *view);

// Trims the names, the rows and the memos as a register does.
void TrimViewInput(TkrViewInput &in);

enum TkrViewField { vfNone, vfLogicalName, vfPhysicalName, vfGrid, vfDDL };

struct TkrViewRefusal
{
    TkrViewField Field = vfNone;
    int Row = 0; // grid row (1 = first column row) and column
    int Col = 0;
    bool Ok() const { return Field == vfNone; }
};

// The checks of a register in their order; each refusal has shown its
// message (the SELECT question too, answered No). inst is none for a new view.
TkrViewRefusal CheckViewInput(const TkrModelInstance &model, const TkrViewInstance *inst, const TkrViewInput &in);

// Whether the view parser splits the SELECT of a DDL text (comments
// removed as the server of type reads them, from its first SELECT keyword).
bool ViewSelectParses(const QString &ddl, TkrDatabaseType type);

// Writes the names and the page of in into the view and rebuilds its view
// links; marks nothing.
void WriteViewPage(TkrViewInstance &view, const TkrViewInput &in);

// Writes the names and the page of in into inst; with none, creates the view
// and its boxes (on the main page and on the active one, which then holds the
// only selection). figure receives the box of the active page when one was
// created. Marks the model modified.
TkrViewInstance *WriteView(TkrModel &doc, TkrViewInstance *inst, TkrView **figure, const TkrViewInput &in);

// --- The CREATE VIEW header of SQL Server models ---

enum TkrViewNameBox { vnbName, vnbSchema };

// The DDL text after a name box (or the schema box) lost the focus: the
// header follows the new name; oldValue is the physical name or schema the
// box had when it got the focus. Only SQL Server models change; a name is
// replaced only as a whole identifier.
QString AdjustViewHeader(const TkrModelInstance &model, const QString &ddl, TkrViewNameBox box,
                         const QString &oldValue, const QString &physicalName, const QString &schema);

// --- The table and column picker ---

// One entry of the picker's column list.
struct TkrPickerColumn
{
    TkrModelObject *Table = nullptr; // the entity or view listed; not owned
    TkrAttribute *Attr = nullptr;    // an entity's column; none for a view's column
    QString Text;                    // physical name, "." and the column name
    bool Selected = false;
};

// The column entries of the tables, in list order.
QList<TkrPickerColumn> PickerColumns(const QList<TkrModelObject *> &tables);

// Appends the chosen tables (with their aliases) and columns to the editor's
// rows; cols is the grid without its entry row.
void ApplyPickerSelection(const TkrModelInstance &model, const QList<TkrModelObject *> &tables,
                          QList<TkrPickerColumn> columns, QList<TkrViewFromRow> &from,
                          QList<TkrViewColRow> &cols);

// The expression of a picked entry: qualifier and column quoted apart.
QString PickerExpression(const TkrModelInstance &model, const QString &entry);

// --- FROM rows and the sub-query ---

// Whether alias is taken by a FROM row other than row except: it equals the
// row's alias, or its caption when it has none (ignoring case).
bool FromAliasTaken(const QList<TkrViewFromRow> &rows, qsizetype except, const QString &alias);

enum TkrSubQueryField { sqNone, sqAlias, sqSQL };

// The sub-query dialog's checks on its alias and text (cleaned in place);
// shows its messages and asks when the parser refuses the text. sqNone
// accepts.
TkrSubQueryField CheckSubQuery(const QList<TkrViewFromRow> &rows, qsizetype listPos, const QString &alias,
                               QString &sql);

// Rewrites the qualifier oldAlias (plain or in the target's quotes) to
// newAlias in an expression or condition; an empty newAlias removes it.
// Text in quotes and comments stays; a name that only ends with the alias
// is no qualifier.
QString RewriteQualifier(const QString &text, const QString &oldAlias, const QString &newAlias,
                         TkrDatabaseType db);

// The message that refuses a typed grid cell (column 0 or 2) equal to the
// same column of another row, exactly; empty when it is accepted.
QString GridCellRefusal(const QList<TkrViewColRow> &rows, int col, int row, const QString &text);
