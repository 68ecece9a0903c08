/*
 * Applies the editing rules of an entity's attribute rows to a cell store, and also holds the
 * in-memory version of that store. Load copies the attributes into the cells and takes a snapshot;
 * from then on edits, list picks, row commands and pastes change only the cells, not the entity.
 * An edit runs BeforeSetText, the write, then AfterSetText, which hands a text found in a pick
 * list to SelectListItem so that dependent cells follow. The pick lists hold pointers into the
 * model, so a list must be rebuilt once objects of its kind are added, renamed or deleted.
 */
#include "editorrules/entitygrid.h"

#include <QHash>

#include <algorithm>

#include "common/kroption.h"
#include "common/mysqlliteral.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/typetable.h"

using namespace Qt::StringLiterals;

// ---- TkrAttrTable ----

void TkrAttrTable::SetRowCount(int n)
{
    // Shrinking drops rows from the end and growing appends empty ones, so the rows that remain
    // keep their texts, links and snapshot index.
    while (FRows.size() > n)
        FRows.removeLast();
    while (FRows.size() < n)
        InsertRow(int(FRows.size()));
}

// Resizes the existing rows as well, because SetCell and SetObject check a column against FCols
// alone and then index the row's lists directly. The snapshot keeps its old width, so after a real
// change of width saved rows compare as changed until the next Save.
void TkrAttrTable::SetColCount(int n)
{
    FCols = n;
    for (Row &r : FRows) {
        r.cells.resize(n);
        r.objects.resize(n);
    }
}

void TkrAttrTable::InsertRow(int row)
{
    Row r;
    r.cells.resize(FCols);
    r.objects.resize(FCols);
    // The position is clamped: a negative row inserts at the top and one past the end appends. The
    // new row has saved = -1 and so counts as changed.
    FRows.insert(std::clamp<qsizetype>(row, 0, FRows.size()), r);
}

void TkrAttrTable::DeleteRow(int row)
{
    if (row >= 0 && row < FRows.size())
        FRows.removeAt(row);
}

void TkrAttrTable::MoveRow(int from, int to)
{
    if (from >= 0 && from < FRows.size() && to >= 0 && to < FRows.size())
        FRows.move(from, to);
}

// Creates the missing rows up to the requested one, which lets SetCell and SetObject write beyond
// the end. With 2 rows, At(4) appends rows 2, 3 and 4. Reads go through Find instead, so that they
// add nothing.
TkrAttrTable::Row &TkrAttrTable::At(int row)
{
    while (FRows.size() <= row)
        InsertRow(int(FRows.size()));
    return FRows[row];
}

const TkrAttrTable::Row *TkrAttrTable::Find(int row) const
{
    return row >= 0 && row < FRows.size() ? &FRows[row] : nullptr;
}

QString TkrAttrTable::Cell(int col, int row) const
{
    const Row *r = Find(row);
    return r && col >= 0 && col < r->cells.size() ? r->cells[col] : QString();
}

void TkrAttrTable::SetCell(int col, int row, const QString &v)
{
    if (col >= 0 && col < FCols)
        At(row).cells[col] = v;
}

TkrModelObject *TkrAttrTable::Object(int col, int row) const
{
    const Row *r = Find(row);
    return r && col >= 0 && col < r->objects.size() ? r->objects[col].Get() : nullptr;
}

void TkrAttrTable::SetObject(int col, int row, TkrModelObject *o)
{
    if (col >= 0 && col < FCols)
        At(row).objects[col] = o;
}

bool TkrAttrTable::IsChangedRow(int row) const
{
    const Row *r = Find(row);
    if (!r)
        return false;
    // The snapshot index travels inside the row, so a row that was moved, or that shifted after a
    // deletion, is still compared with its own old texts. Only texts count: a changed object link
    // alone does not make the row changed.
    return r->saved < 0 || FSaved[r->saved] != r->cells;
}

// Renumbers every row to its present position, since the indexes from an earlier snapshot no
// longer fit after rows were moved or deleted.
void TkrAttrTable::Save()
{
    FSaved.clear();
    for (Row &r : FRows) {
        r.saved = int(FSaved.size());
        FSaved.append(r.cells);
    }
}

// ---- type families ----

const QStringList &SQLServerCollations()
{
    // One literal split at single spaces, once, on the first call. Each piece but the last must
    // end with a space: without it two names would run together, and a doubled or final space
    // would add an empty entry.
    static const QStringList list = QStringLiteral(
        "SQL_Latin1_General_Cp437_BIN SQL_Latin1_General_Cp437_CS_AS SQL_Latin1_General_Cp437_CI_AS "
        "SQL_Latin1_General_Pref_CP437_CI_AS SQL_Latin1_General_Cp437_CI_AI SQL_Latin1_General_Cp850_BIN "
        "SQL_Latin1_General_Cp850_CS_AS SQL_Latin1_General_Cp850_CI_AS SQL_Latin1_General_Pref_CP850_CI_AS "
        "SQL_Latin1_General_Cp850_CI_AI SQL_1Xcompat_CP850_CI_AS Latin1_General_BIN SQL_Latin1_General_Cp1_CS_AS "
        "SQL_Latin1_General_Cp1_CI_AS SQL_Latin1_General_Pref_CP1_CI_AS SQL_Latin1_General_Cp1_CI_AI "
        "SQL_AltDiction_Cp850_CS_AS SQL_AltDiction_Pref_CP850_CI_AS SQL_AltDiction_Cp850_CI_AI "
        "SQL_Scandinavian_Pref_Cp850_CI_AS SQL_Scandinavian_Cp850_CS_AS SQL_Scandinavian_Cp850_CI_AS "
        "SQL_AltDiction_Cp850_CI_AS Latin1_General_CS_AS Latin1_General_CI_AS Danish_Norwegian_CS_AS "
        "Finnish_Swedish_CS_AS Icelandic_CS_AS Hungarian_BIN SQL_Latin1_General_Cp1250_CS_AS "
        "SQL_Latin1_General_Cp1250_CI_AS SQL_Czech_Cp1250_CS_AS SQL_Czech_Cp1250_CI_AS SQL_Hungarian_Cp1250_CS_AS "
        "SQL_Hungarian_Cp1250_CI_AS SQL_Polish_Cp1250_CS_AS SQL_Polish_Cp1250_CI_AS SQL_Romanian_Cp1250_CS_AS "
        "SQL_Romanian_Cp1250_CI_AS SQL_Croatian_Cp1250_CS_AS SQL_Croatian_Cp1250_CI_AS SQL_Slovak_Cp1250_CS_AS "
        "SQL_Slovak_Cp1250_CI_AS SQL_Slovenian_Cp1250_CS_AS SQL_Slovenian_Cp1250_CI_AS Cyrillic_General_BIN "
        "SQL_Latin1_General_Cp1251_CS_AS SQL_Latin1_General_Cp1251_CI_AS SQL_Ukrainian_Cp1251_CS_AS "
        "SQL_Ukrainian_Cp1251_CI_AS Greek_BIN SQL_Latin1_General_Cp1253_CS_AS SQL_Latin1_General_Cp1253_CI_AS "
        "SQL_MixDiction_Cp1253_CS_AS SQL_AltDiction_Cp1253_CS_AS SQL_Latin1_General_Cp1253_CI_AI Turkish_BIN "
        "SQL_Latin1_General_Cp1254_CS_AS SQL_Latin1_General_Cp1254_CI_AS Hebrew_BIN SQL_Latin1_General_Cp1255_CS_AS "
        "SQL_Latin1_General_Cp1255_CI_AS Arabic_BIN SQL_Latin1_General_Cp1256_CS_AS SQL_Latin1_General_Cp1256_CI_AS "
        "SQL_Latin1_General_Cp1257_CS_AS SQL_Latin1_General_Cp1257_CI_AS SQL_Estonian_Cp1257_CS_AS "
        "SQL_Estonian_Cp1257_CI_AS SQL_Latvian_Cp1257_CS_AS SQL_Latvian_Cp1257_CI_AS SQL_Lithuanian_Cp1257_CS_AS "
        "SQL_Lithuanian_Cp1257_CI_AS SQL_Danish_Pref_Cp1_CI_AS SQL_SwedishPhone_Pref_Cp1_CI_AS "
        "SQL_SwedishStd_Pref_Cp1_CI_AS SQL_Icelandic_Pref_Cp1_CI_AS Japanese_BIN Japanese_CI_AS Korean_Wansung_BIN "
        "Korean_Wansung_CI_AS Chinese_Taiwan_Stroke_BIN Chinese_Taiwan_Stroke_CI_AS Chinese_PRC_BIN Chinese_PRC_CI_AS "
        "Japanese_CS_AS Korean_Wansung_CS_AS Chinese_Taiwan_Stroke_CS_AS Chinese_PRC_CS_AS Thai_BIN Thai_CI_AS "
        "Thai_CS_AS SQL_EBCDIC037_CP1_CS_AS SQL_EBCDIC273_CP1_CS_AS SQL_EBCDIC277_CP1_CS_AS SQL_EBCDIC278_CP1_CS_AS "
        "SQL_EBCDIC280_CP1_CS_AS SQL_EBCDIC284_CP1_CS_AS SQL_EBCDIC285_CP1_CS_AS SQL_EBCDIC297_CP1_CS_AS")
                                      .split(u' ');
    return list;
}

bool IsCharType(const QString &type)
{
    // The whole type text is compared, so the (MAX) forms need entries of their own and a text
    // such as "VARCHAR(20)" does not match.
    static const QStringList types{u"CHAR"_s,  u"VARCHAR"_s,  u"VARCHAR(MAX)"_s,  u"TEXT"_s,
                                   u"NCHAR"_s, u"NVARCHAR"_s, u"NVARCHAR(MAX)"_s, u"NTEXT"_s};
    return types.contains(type.toUpper());
}

bool IsMySQLLargeObject(const QString &type)
{
    static const QStringList types{u"BLOB"_s, u"LONGBLOB"_s, u"TINYBLOB"_s,
                                   u"TEXT"_s, u"LONGTEXT"_s, u"TINYTEXT"_s};
    return types.contains(type.toUpper());
}

bool IsMySQLListType(const QString &type)
{
    return type == u"ENUM" || type == u"SET";
}

// ---- rules ----

namespace {

// Returns the first match, or -1. An empty text matches the blank entry that several lists carry,
// which is why callers that want a real choice also test that the text is not empty.
int FindEntry(const TkrPickList &list, const QString &text, Qt::CaseSensitivity cs)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].Text.compare(text, cs) == 0)
            return int(i);
    return -1;
}

// Gives the name for the kinds of object a grid cell can link. Null fails each cast and yields an
// empty string, so callers can pass an unlinked cell's object without a test.
QString SharedName(const TkrModelObject *o)
{
    if (const auto *s = dynamic_cast<const TkrSharedDefinition *>(o))
        return s->Name();
    if (const auto *c = dynamic_cast<const TkrCodeDefine *>(o))
        return c->Name();
    if (const auto *d = dynamic_cast<const TkrDomain *>(o))
        return d->Name();
    return {};
}

} // namespace

TkrAttrGridRules::TkrAttrGridRules(TkrModelInstance *model, TkrAttrCells *cells) : FModel(model), FCells(cells)
{
}

TkrDatabaseType TkrAttrGridRules::DBType() const
{
    return FModel->DBOption.DBType;
}

// The answer also fixes the layout: ColCount, TypeCol and LastPasteCol follow from it. Cells
// loaded under one layout must not be read under the other, because column 11 changes its meaning.
bool TkrAttrGridRules::HasCollation() const
{
    return DBType() == dtSQLServer || DBType() == dtSQLAzure;
}

void TkrAttrGridRules::FillLists()
{
    // The collation column is left out because PickList builds its entries from the fixed names on
    // each call.
    for (int col : {int(acDomain), int(acDataType), int(acDefault), int(acRule), int(acCodeDefine)})
        RebuildList(col);
}

void TkrAttrGridRules::RebuildList(int col)
{
    switch (col) {
    case acDomain:
        // The blank first entry lets the user choose "no domain". The lists for defaults, rules
        // and code definitions begin the same way; the data types have no such entry.
        FDomains = {TkrPickEntry{}};
        for (TkrDomain *d : FModel->Domains())
            FDomains.append({d->Name(), d});
        break;
    case acDataType: {
        FDataTypes.clear();
        QStringList names;
        const TkrTypeTable &t = FModel->TypeTable();
        for (int i = 0; i < t.Count(); ++i)
            if (t.GetDBType(i) == DBType())
                names << t.GetName(i);
        names.sort();
        for (const QString &n : names)
            FDataTypes.append({n, nullptr});
        break;
    }
    case acDefault:
        FDefaults = {TkrPickEntry{}};
        // This entry is plain text with no object behind it, so picking it leaves the cell without
        // a link.
        if (HasCollation())
            FDefaults.append({u"IDENTITY(1, 1)"_s, nullptr});
        for (TkrDefault *d : FModel->Defaults())
            FDefaults.append({d->Name(), d});
        break;
    case acRule:
        FRules = {TkrPickEntry{}};
        for (TkrRule *r : FModel->Rules())
            FRules.append({r->Name(), r});
        break;
    case acCodeDefine:
        FCodeDefines = {TkrPickEntry{}};
        for (TkrCodeDefine *c : FModel->CodeDefines())
            FCodeDefines.append({c->Name(), c});
        break;
    default:
        break;
    }
}

TkrPickList TkrAttrGridRules::PickList(int col) const
{
    switch (col) {
    case acDomain:
        return FDomains;
    case acDataType:
        return FDataTypes;
    case acDefault:
        // AUTO_INCREMENT comes before the blank entry, so on MySQL each index is one higher than
        // in FDefaults: the blank is 1, not 0. An index for SelectListItem must therefore come
        // from this list and not from Defaults().
        if (DBType() == dtMySQL)
            return TkrPickList{{u"AUTO_INCREMENT"_s, nullptr}} + FDefaults;
        return FDefaults;
    case acRule:
        return FRules;
    case acCodeDefine:
        return FCodeDefines;
    case acCollate:
        if (HasCollation()) {
            TkrPickList l;
            for (const QString &c : SQLServerCollations())
                l.append({c, nullptr});
            return l;
        }
        return {};
    default:
        return {};
    }
}

void TkrAttrGridRules::Load(const TkrEntityInstance *e)
{
    // Without an entity n is 0 and the grid ends with its header and one empty row. With 3
    // attributes it gets 5 rows: header 0, data 1 to 3 and trailing row 4.
    const int n = e ? int(e->Attributes().Count()) : 0;
    // A grid keeps one data row under its header: that row is emptied, not
    // deleted, or the loop would never end.
    while (FCells->RowCount() > 2)
        FCells->DeleteRow(FCells->RowCount() - 1);
    if (FCells->RowCount() == 2)
        for (int c = 0; c < FCells->ColCount(); ++c) {
            FCells->SetCell(c, 1, QString());
            FCells->SetObject(c, 1, nullptr);
        }
    // Inserting at RowCount() appends, so the header stays at row 0 and the emptied row stays at
    // 1.
    while (FCells->RowCount() < n + 2)
        FCells->InsertRow(FCells->RowCount());
    for (int i = 0; i < n; ++i) {
        TkrAttribute *a = e->Attributes().GetItem(i);
        const int r = i + 1;
        FCells->SetCell(acPrimaryKey, r, a->IsPrimaryKey() ? u"1"_s : QString());
        // The link in the logical-name column is what ties a row to its attribute. RowAttribute
        // reads it back, and a row added later has none.
        FCells->SetObject(acLName, r, a);
        FCells->SetCell(acLName, r, a->Name());
        FCells->SetCell(acPName, r, a->ColumnName());
        FCells->SetObject(acDomain, r, a->DomainObject());
        FCells->SetCell(acDomain, r, a->Domain() ? a->Domain()->Name() : QString());
        FCells->SetCell(acDataType, r, a->DataType());
        FCells->SetCell(acLength, r, a->GetStrLen());
        FCells->SetCell(acNotNull, r, a->NotNull() ? u"1"_s : QString());
        FCells->SetObject(acDefault, r, a->DefaultObject());
        // A linked default shows the object's name and an unlinked one its literal value. The rule
        // column below works the same way.
        FCells->SetCell(acDefault, r, a->DefaultObject() ? SharedName(a->DefaultObject()) : a->DefaultValue());
        FCells->SetObject(acRule, r, a->RuleObject());
        FCells->SetCell(acRule, r, a->RuleObject() ? SharedName(a->RuleObject()) : a->RuleValue());
        FCells->SetObject(acCodeDefine, r, a->CodeDefineObject());
        FCells->SetCell(acCodeDefine, r, SharedName(a->CodeDefineObject()));
        FCells->SetCell(acDefine, r, a->Definition());
        FCells->SetCell(TypeCol(), r, QString::number(int(a->ColumnType())));
        // On other databases column 11 is TypeCol(), so writing a collation there would overwrite
        // the type stored just above.
        if (HasCollation())
            FCells->SetCell(acCollate, r, a->Collate());
    }
    // The snapshot has to come after the last cell is written, or freshly loaded rows would
    // already count as changed.
    FCells->Save();
    Changed = false;
}

TkrAttribute *TkrAttrGridRules::RowAttribute(int row) const
{
    // Null for the header, the trailing row and rows the user added, as they carry no attribute
    // link. Callers must test for it.
    return dynamic_cast<TkrAttribute *>(FCells->Object(acLName, row));
}

bool TkrAttrGridRules::IsFKRow(int row) const
{
    const TkrAttribute *a = RowAttribute(row);
    return a && a->FKItems().Count() > 0;
}

// True when the length cell does not apply to the row's type. The exception is a MySQL primary key
// of a BLOB or TEXT type: the type takes no length by itself, but MySQL needs a prefix length to
// use such a column in a key.
bool TkrAttrGridRules::LengthRuleNone(int row) const
{
    if (FModel->TypeTable().FindLengthType(FCells->Cell(acDataType, row)) != ltNone)
        return false;
    return !(DBType() == dtMySQL && IsPrimaryKeyRow(row) && IsMySQLLargeObject(FCells->Cell(acDataType, row)));
}

bool TkrAttrGridRules::CellDisabled(int col, int row) const
{
    const QString type = FCells->Cell(acDataType, row);
    // A primary key column cannot be null, so its mark is fixed while the row is in the key.
    if (col == acNotNull)
        return IsPrimaryKeyRow(row);
    if (col == acRule) {
        // On these two databases the rule cell is open only for ENUM and SET; on DB2 it is closed
        // for every type, and on the remaining ones it is always open.
        if (DBType() == dtMySQL || DBType() == dtSymfoware)
            return !IsMySQLListType(type);
        return DBType() == dtDB2;
    }
    if (col == acLength)
        return LengthRuleNone(row);
    if (col == acCollate && HasCollation())
        return !IsCharType(type);
    return false;
}

bool TkrAttrGridRules::CellEditable(int col, int row) const
{
    if (col == acPrimaryKey || col == acNotNull)
        return false; // toggled by a click
    if (col == acLength)
        return !LengthRuleNone(row);
    // HasCollation is needed here because acCollate equals TypeCol() on the other databases. There
    // the column falls through to the last line, which refuses typing into the attribute type.
    if (col == acRule || (col == acCollate && HasCollation()))
        return !CellDisabled(col, row);
    return col != TypeCol();
}

bool TkrAttrGridRules::CodeSetHighlight(int col, int row) const
{
    if (col != acRule && col != acCodeDefine)
        return false;
    // Both columns are judged by the link in the code-definition column, so the rule cell lights
    // up together with it. The definition must also still be found by name in the model.
    const auto *c = dynamic_cast<const TkrCodeDefine *>(FCells->Object(acCodeDefine, row));
    if (!c || !FModel->CodeDefines().FindLName(c->Name(), false) || !c->Seiyaku())
        return false;
    if (DBType() == dtMySQL || DBType() == dtSymfoware)
        return IsMySQLListType(FCells->Cell(acDataType, row));
    return true;
}

// Fills type, length and not-null from the program options. A length of 10 with scale 2 gives
// "10,2"; with scale 0 it gives "10,0" if the type takes a scale and "10" if not. A length of 0
// leaves the cell empty.
void TkrAttrGridRules::SetDefaultAttr(int row)
{
    FCells->SetCell(acDataType, row, gOption.AttrDataType);
    QString len;
    if (gOption.AttrLength > 0) {
        const TkrLengthType scale = FModel->TypeTable().FindScaleType(gOption.AttrDataType);
        if (gOption.AttrScale > 0 || scale == ltOptional || scale == ltMandatory)
            len = u"%1,%2"_s.arg(gOption.AttrLength).arg(gOption.AttrScale);
        else
            len = QString::number(gOption.AttrLength);
    }
    FCells->SetCell(acLength, row, len);
    if (gOption.AttrNotNull)
        FCells->SetCell(acNotNull, row, u"1"_s);
}

// Must run before the new text is stored: it compares value with the cell's old text and derives
// the other cells from both.
void TkrAttrGridRules::BeforeSetText(int col, int row, const QString &value)
{
    const QString old = FCells->Cell(col, row);
    switch (col) {
    case acLName:
        // The physical name is derived from the new and old logical names and its own present
        // text; the next case does the reverse. These are direct cell writes, so one conversion
        // does not set off the other.
        FCells->SetCell(acPName, row, FModel->LNameToPName(value, old, FCells->Cell(acPName, row)));
        break;
    case acPName:
        FCells->SetCell(acLName, row, FModel->PNameToLName(value, old, FCells->Cell(acLName, row)));
        break;
    case acDomain:
        // Kept for ApplyDomain, which uses it to tell a new domain from a repeated pick of the
        // same one.
        OldDomStr = old;
        break;
    case acDataType: {
        const TkrTypeTable &t = FModel->TypeTable();
        // A type without a length empties the length cell, except for the MySQL key case described
        // at LengthRuleNone. That test is repeated here because the cell still holds the old type.
        if (t.FindLengthType(value) == ltNone) {
            if (!(DBType() == dtMySQL && IsPrimaryKeyRow(row) && IsMySQLLargeObject(value)))
                FCells->SetCell(acLength, row, QString());
        } else if (value.compare(old, Qt::CaseInsensitive) != 0) {
            // Only a real change of type brings in default lengths, so retyping the same type in
            // another case keeps the user's length. Defaults of 10 and 2 give "10,2", 10 alone
            // gives "10", and no default length leaves the cell as it was.
            const int len = t.FindDefaultLength(value), scale = t.FindDefaultScale(value);
            if (len > 0 && scale > 0)
                FCells->SetCell(acLength, row, u"%1,%2"_s.arg(len).arg(scale));
            else if (len > 0)
                FCells->SetCell(acLength, row, QString::number(len));
        }
        break;
    }
    case acDefault:
    case acRule:
        // Edited text no longer stands for the linked object. AfterSetText links again if the new
        // text is the name of a list entry.
        if (value != old)
            FCells->SetObject(col, row, nullptr);
        break;
    default:
        break;
    }
    // The first name typed into a row with neither type nor length brings in the option defaults.
    // A row that has either one keeps its values.
    if ((col == acLName || col == acPName) && !value.isEmpty() && value != old &&
        FCells->Cell(acDataType, row).isEmpty() && FCells->Cell(acLength, row).isEmpty())
        SetDefaultAttr(row);
}

bool TkrAttrGridRules::RowHasValue(int row) const
{
    for (int c = 0; c <= LastPasteCol(); ++c) {
        const QString v = FCells->Cell(c, row);
        // In the two tick columns "0" means not ticked and counts as empty. The attribute type
        // lies beyond LastPasteCol and is not looked at, so it does not make a row used.
        if ((c == acPrimaryKey || c == acNotNull) ? (!v.isEmpty() && v != u"0") : !v.isEmpty())
            return true;
    }
    return false;
}

void TkrAttrGridRules::AppendTrailingIfUsed()
{
    if (RowHasValue(TrailingRow()))
        FCells->InsertRow(FCells->RowCount());
}

void TkrAttrGridRules::AfterSetText(int col, int row)
{
    // Joining the key sets not-null; leaving it does not clear the mark.
    if (col == acPrimaryKey && FCells->Cell(acPrimaryKey, row) == u"1")
        FCells->SetCell(acNotNull, row, u"1"_s);
    // Keeps an empty row at the end: once the last row receives text, another is appended and this
    // one becomes a data row.
    if (row == TrailingRow() && !FCells->Cell(col, row).isEmpty())
        FCells->InsertRow(FCells->RowCount());
    if (FCells->IsChangedRow(row))
        Changed = true;
    const QString text = FCells->Cell(col, row);
    switch (col) {
    case acDomain: {
        // Domains match in any case, and the pick then writes the entry's own spelling. A text
        // that names no domain is not kept, whereas the default, rule and type columns below
        // accept free text.
        const int i = FindEntry(FDomains, text, Qt::CaseInsensitive);
        if (i >= 0 && !text.isEmpty())
            SelectListItem(col, row, i);
        else {
            FCells->SetCell(acDomain, row, QString());
            FCells->SetObject(acDomain, row, nullptr);
        }
        break;
    }
    case acDefault:
    case acRule:
    case acDataType: {
        const TkrPickList list = PickList(col);
        const int i = FindEntry(list, text, Qt::CaseSensitive);
        if (i >= 0 && !text.isEmpty())
            SelectListItem(col, row, i);
        break;
    }
    case acCodeDefine: {
        const int i = FindEntry(FCodeDefines, text, Qt::CaseSensitive);
        if (i >= 0 && !text.isEmpty())
            SelectListItem(col, row, i);
        else {
            FCells->SetCell(acCodeDefine, row, QString());
            FCells->SetObject(acCodeDefine, row, nullptr);
        }
        break;
    }
    default:
        break;
    }
    // Comes after the pick above, so that the row is compared with the domain only when the
    // dependent cells hold their final values.
    CheckDomainDeviation(row);
    // Line breaks are kept only in the definition column; in the others they are removed and the
    // parts joined, so "A\nB" becomes "AB".
    if (col != acDefine) {
        QString v = FCells->Cell(col, row);
        if (v.contains(u'\r') || v.contains(u'\n'))
            FCells->SetCell(col, row, v.remove(u'\r').remove(u'\n'));
    }
}

// Unlinks the domain once the row departs from something the domain prescribes. Properties the
// domain leaves empty are not compared, nor are names, definition or collation. If the domain says
// length 20 and the row is set to 30, the domain cell is emptied and the 30 stays.
void TkrAttrGridRules::CheckDomainDeviation(int row)
{
    const QString name = FCells->Cell(acDomain, row);
    if (name.isEmpty() || FindEntry(FDomains, name, Qt::CaseSensitive) < 0)
        return;
    const TkrDomain *d = FModel->Domains().FindLName(name, false);
    if (!d)
        return;
    auto cell = [&](int c) { return FCells->Cell(c, row); };
    bool departs = (!d->DataType().isEmpty() && cell(acDataType) != d->DataType()) ||
                   (!d->GetStrLen().isEmpty() && cell(acLength) != d->GetStrLen()) ||
                   (d->NotNull() && cell(acNotNull) != u"1") ||
                   (!d->DefaultValue().isEmpty() && cell(acDefault) != d->DefaultValue() &&
                    cell(acDefault) != SharedName(d->Default())) ||
                   (!d->CodeDefine() ? false : cell(acCodeDefine) != d->CodeDefine()->Name());
    // On MySQL and Symfoware the rule counts only for ENUM and SET. For other types the rule cell
    // is closed, so comparing it would unlink domains over a text the user cannot enter.
    if (!departs && !d->RuleValue().isEmpty() &&
        (!(DBType() == dtMySQL || DBType() == dtSymfoware) || IsMySQLListType(cell(acDataType))))
        departs = cell(acRule) != d->RuleValue() && cell(acRule) != SharedName(d->Rule());
    if (departs) {
        FCells->SetCell(acDomain, row, QString());
        FCells->SetObject(acDomain, row, nullptr);
    }
}

// Copies the domain's properties into the row. The blank entry arrives as null: it removes the
// link and leaves the other cells as they are. Names are filled only where empty, so names the
// user gave survive.
void TkrAttrGridRules::ApplyDomain(int row, TkrModelObject *o)
{
    FCells->SetObject(acDomain, row, o);
    const auto *d = dynamic_cast<const TkrDomain *>(o);
    if (!d)
        return;
    if (FCells->Cell(acLName, row).isEmpty())
        FCells->SetCell(acLName, row, d->Name());
    if (FCells->Cell(acPName, row).isEmpty())
        FCells->SetCell(acPName, row, d->ColumnName());
    // Picking the domain the row already had keeps the row's present values. FlgDomChange
    // overrides this once, for the first pick after a domain editor returned a result.
    if (OldDomStr == d->Name() && !FlgDomChange)
        return;
    FlgDomChange = false;
    FCells->SetCell(acDataType, row, d->DataType());
    FCells->SetCell(acLength, row, d->GetStrLen());
    FCells->SetCell(acDomain, row, d->Name());
    // A domain without 必須 leaves the mark as it was: only one with it sets it.
    if (d->NotNull() || IsPrimaryKeyRow(row))
        FCells->SetCell(acNotNull, row, u"1"_s);
    // The link is set even when it is null, so a default linked earlier does not stay behind a
    // literal value. Rule and code definition follow the same pattern.
    FCells->SetObject(acDefault, row, d->Default());
    FCells->SetCell(acDefault, row, d->Default() ? d->Default()->Name() : d->DefaultValue());
    FCells->SetObject(acRule, row, d->Rule());
    FCells->SetCell(acRule, row, d->Rule() ? d->Rule()->Name() : d->RuleValue());
    FCells->SetCell(acDefine, row, d->Definition());
    FCells->SetObject(acCodeDefine, row, d->CodeDefine());
    FCells->SetCell(acCodeDefine, row, d->CodeDefine() ? d->CodeDefine()->Name() : QString());
}

void TkrAttrGridRules::TakeEditorResult(int col, int row, TkrModelObject *result)
{
    // The rebuild must come first: the editor may have created the result, which the old list
    // would not contain.
    RebuildList(col);
    const TkrPickList list = PickList(col);
    if (result) {
        for (int i = 0; i < list.size(); ++i)
            if (list[i].Object == result) {
                SelectListItem(col, row, i);
                AppendTrailingIfUsed();
                break;
            }
        // The next pick of a domain applies its values, even the same domain's.
        if (col == acDomain)
            FlgDomChange = true;
        return;
    }
    // Without a result the cell is linked again by its exact text. A text absent from the list,
    // including a literal default or rule, is cleared together with its link.
    const int i = FindEntry(list, FCells->Cell(col, row), Qt::CaseSensitive);
    FCells->SetObject(col, row, i >= 0 ? list[i].Object : nullptr);
    if (i < 0)
        FCells->SetCell(col, row, QString());
}

void TkrAttrGridRules::SelectListItem(int col, int row, int index)
{
    const TkrPickList list = PickList(col);
    if (index < 0 || index >= list.size())
        return;
    // Refers into the local copy of the list, which lives to the end of the method.
    const TkrPickEntry &e = list[index];
    FCells->SetCell(col, row, e.Text);
    switch (col) {
    case acDataType:
        if (DBType() == dtMySQL) {
            // MySQL's ENUM and SET need a member list, so an empty rule gets a sample one to edit.
            // Any other type drops the rule and its link, as the cell is then closed.
            if (IsMySQLListType(e.Text)) {
                if (FCells->Cell(acRule, row).isEmpty())
                    FCells->SetCell(acRule, row, u"('Y','N')"_s);
            } else {
                FCells->SetCell(acRule, row, QString());
                FCells->SetObject(acRule, row, nullptr);
            }
        } else if (HasCollation() && !IsCharType(e.Text)) {
            FCells->SetCell(acCollate, row, QString());
        }
        break;
    case acDomain:
        ApplyDomain(row, e.Object);
        break;
    case acDefault:
    case acRule:
        FCells->SetObject(col, row, e.Object);
        break;
    case acCodeDefine: {
        FCells->SetObject(col, row, e.Object);
        const auto *c = dynamic_cast<const TkrCodeDefine *>(e.Object);
        const QString type = FCells->Cell(acDataType, row).toUpper();
        // On MySQL the codes of the chosen definition become the member list of the ENUM or SET,
        // replacing the rule text. The blank entry has no object and leaves the rule alone.
        if (c && DBType() == dtMySQL && (type == u"ENUM" || type == u"SET"))
            FCells->SetCell(acRule, row, MySQLMemberList(c->CodeList()));
        break;
    }
    default:
        break;
    }
    if (FCells->IsChangedRow(row))
        Changed = true;
}

void TkrAttrGridRules::EditCell(int col, int row, const QString &value)
{
    BeforeSetText(col, row, value);
    FCells->SetCell(col, row, value);
    AfterSetText(col, row);
}

// ---- row commands ----

bool TkrAttrGridRules::CanDeleteRow(int row) const
{
    return row >= 1 && row < TrailingRow() && !IsFKRow(row);
}

bool TkrAttrGridRules::DeleteRow(int row, const TkrEntityInstance *e, QString *Message)
{
    if (row < 1 || row >= TrailingRow())
        return false;
    // A row without an attribute, or a call without an entity, skips the foreign-key and index
    // checks. A foreign-key refusal sets no Message; only the index refusal does.
    if (const TkrAttribute *a = RowAttribute(row); a && e) {
        if (a->FKItems().Count() > 0)
            return false;
        const TkrIndexList &indexes = e->Indexes();
        // Starts at 1: index 0 is left out, so being a column of that index alone does not keep
        // the row.
        for (qsizetype i = 1; i < indexes.Count(); ++i)
            if (indexes.GetItem(i)->Columns().Contains(a)) {
                if (Message)
                    *Message = u"この属性はインデックス列として使用されているので削除できません。"_s;
                return false;
            }
    }
    FCells->DeleteRow(row);
    Changed = true;
    return true;
}

bool TkrAttrGridRules::MoveUp(int row)
{
    // Row 1 is refused because it would change places with the header, and the trailing row
    // because it must stay last.
    if (row < 2 || row >= TrailingRow())
        return false;
    FCells->MoveRow(row, row - 1);
    // Set directly, because moving a row does not alter its texts and IsChangedRow would not show
    // it.
    Changed = true;
    return true;
}

bool TkrAttrGridRules::MoveDown(int row)
{
    // The last data row cannot go below the trailing one. With 3 attributes the trailing row is 4,
    // so rows 1 and 2 can move down and row 3 cannot.
    if (row < 1 || row >= TrailingRow() - 1)
        return false;
    FCells->MoveRow(row, row + 1);
    Changed = true;
    return true;
}

void TkrAttrGridRules::CycleAttrType(int row)
{
    const QString v = FCells->Cell(TypeCol(), row);
    FCells->SetCell(TypeCol(), row, v.isEmpty() || v == u"0" ? u"1"_s : v == u"1" ? u"2"_s : u"0"_s);
    Changed = true;
}

int TkrAttrGridRules::Find(const QString &text, int col, int current, TFindMode mode, QString *Message) const
{
    if (text.isEmpty())
        return -1;
    const QString wanted = text.toUpper();
    auto hit = [&](int r) { return FCells->Cell(col, r).toUpper().contains(wanted); };
    // At the end there is nothing after the current row, so the answer is -1 without a message. A
    // backward search from row 1 instead runs an empty loop and reports not found.
    if (mode == fmNext && current >= TrailingRow())
        return -1;
    if (mode == fmPrevious) {
        for (int r = current - 1; r >= 1; --r)
            if (hit(r))
                return r;
    } else {
        for (int r = mode == fmFirst ? 1 : current + 1; r <= TrailingRow(); ++r)
            if (hit(r))
                return r;
    }
    if (Message)
        *Message = u'\'' + text + u"'　は見つかりませんでした。"_s;
    // Row 0 is the header and is never searched, so 0 can stand for "no match".
    return 0;
}

int TkrAttrGridRules::Paste(int col, int row, const TAryAryStr &block)
{
    if (row < 1 || col < 0 || col > LastPasteCol() || block.isEmpty())
        return row;
    // The block is ordered by column, block[c][r], and columns past LastPasteCol are cut off.
    // Pasting 4 columns at column 9 where the last is 10 writes 2.
    const int cols = std::min<int>(int(block.size()), LastPasteCol() - col + 1);
    int rows = 0;
    for (const QStringList &c : block)
        rows = std::max(rows, int(c.size()));
    for (int r = 0; r < rows; ++r)
        while (FCells->RowCount() <= row + r)
            FCells->InsertRow(FCells->RowCount());
    // All texts are stored before any rule runs, and BeforeSetText is not called: a paste derives
    // no names and adds no default type or length. Columns shorter than the longest one empty the
    // cells they do not reach.
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r)
            FCells->SetCell(col + c, row + r, r < block[c].size() ? block[c][r] : QString());
    // Goes through each row from left to right and reads the cells afresh. A recognised domain
    // therefore overwrites the type, length and later cells pasted beside it, and the following
    // columns are processed with the domain's values.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (col + c == acPrimaryKey && FCells->Cell(acPrimaryKey, row + r) == u"1")
                FCells->SetCell(acNotNull, row + r, u"1"_s);
            const QString text = FCells->Cell(col + c, row + r);
            if (col + c == acDomain || col + c == acDefault || col + c == acRule || col + c == acDataType ||
                col + c == acCodeDefine) {
                const TkrPickList list = PickList(col + c);
                const int i = FindEntry(list, text, col + c == acDomain ? Qt::CaseInsensitive : Qt::CaseSensitive);
                if (i >= 0 && !text.isEmpty()) {
                    if (col + c == acDomain)
                        OldDomStr.clear();
                    SelectListItem(col + c, row + r, i);
                } else if (col + c == acDomain || col + c == acCodeDefine) {
                    FCells->SetCell(col + c, row + r, QString());
                    FCells->SetObject(col + c, row + r, nullptr);
                } else if (col + c == acDefault || col + c == acRule) {
                    FCells->SetObject(col + c, row + r, nullptr);
                }
            }
            if (col + c != acDefine) {
                QString v = FCells->Cell(col + c, row + r);
                if (v.contains(u'\r') || v.contains(u'\n'))
                    FCells->SetCell(col + c, row + r, v.remove(u'\r').remove(u'\n'));
            }
        }
    // Runs after all cells are settled, and also matters when the domain column was not pasted: a
    // new type or length may part a row from the domain it already had.
    for (int r = 0; r < rows; ++r)
        CheckDomainDeviation(row + r);
    AppendTrailingIfUsed();
    Changed = true;
    return row + rows - 1;
}

TkrGridLinks TkrAttrGridRules::LinkedObjects(int col) const
{
    TkrGridLinks links;
    // Row 0 gets an entry of 0 so that list positions equal row numbers. Names and values are
    // copied as text because the objects may be gone when RelinkAfterEditor needs them.
    for (int r = 0; r < FCells->RowCount(); ++r) {
        const TkrModelObject *o = r >= 1 ? FCells->Object(col, r) : nullptr;
        const auto *shared = dynamic_cast<const TkrSharedDefinition *>(o);
        links.IDs.append(o ? o->ID() : 0);
        links.Names.append(SharedName(o));
        links.Values.append(shared ? shared->Value() : QString());
    }
    return links;
}

void TkrAttrGridRules::RelinkAfterEditor(int col, const TkrGridLinks &links, int row, TkrModelObject *returned)
{
    RebuildList(col);
    const TkrPickList list = PickList(col);
    QHash<qint64, TkrModelObject *> live;
    for (const TkrPickEntry &e : list)
        if (e.Object)
            live.insert(e.Object->ID(), e.Object);
    // The editor may have freed or renamed objects the cells point at: each
    // row takes the object of its ID again and shows its name; a row whose
    // object is gone shows the value it had, without a link.
    for (int r = 1; r < FCells->RowCount() && r < links.IDs.size(); ++r) {
        // A row that had no link keeps its typed text, even if that text now equals the name of an
        // entry.
        if (links.IDs[r] == 0)
            continue;
        TkrModelObject *o = live.value(links.IDs[r]);
        FCells->SetObject(col, r, o);
        // The text is replaced only if it was still the object's old name. If "A" was renamed "B"
        // the cell shows "B"; if it was deleted and had the value "0", the cell shows "0".
        if (FCells->Cell(col, r) == links.Names[r])
            FCells->SetCell(col, r, o ? SharedName(o) : links.Values[r]);
    }
    if (!returned || row < 1 || row >= FCells->RowCount())
        return;
    for (int i = 0; i < list.size(); ++i)
        if (list[i].Object == returned) {
            SelectListItem(col, row, i);
            AppendTrailingIfUsed();
            return;
        }
}
