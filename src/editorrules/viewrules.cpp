/*
 * Loads a view into an input struct, trims and checks that input, and writes it back to the model
 * and its figures. The order is LoadViewInput, TrimViewInput, CheckViewInput, WriteView: the check
 * tests several fields with isEmpty and relies on the trimming. The names are handled each time,
 * but of the pages only the one in Page. Further functions fill the FROM and column rows from
 * picked tables, check sub-queries and cell texts, and rewrite names inside SQL text. Refusals
 * name the field at fault, mostly after a message box.
 */
#include "editorrules/viewrules.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "common/krutils.h"
#include "common/reservedwords.h"
#include "common/selectparser.h"
#include "common/sqltext.h"
#include "diagram/entitybox.h"
#include "diagram/freeplace.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/sqlsplitter.h"
#include "model/view.h"
#include "platform/krformat.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

// Stands in the field of a view without a condition. LoadViewInput puts it in and WritePage stores
// an empty text for it, so both must use this same constant.
const QString kViewWherePlaceholder = u"WHERE"_s;

namespace {

const QString kEnter = u"%sを入力して下さい。"_s;
const QString kExists = u"同じ%sが既に存在しています。"_s;

void Warn(const QString &format, const QString &arg)
{
    MsgBoxFmt(format, {arg}, MB_OK | MB_ICONEXCLAMATION);
}

// Shows the message and returns the place at fault in one step. Row and col stay 0 for fields
// outside the grid.
TkrViewRefusal Refuse(const QString &format, const QString &arg, TkrViewField field, int row = 0, int col = 0)
{
    Warn(format, arg);
    return {field, row, col};
}

bool Blank(const QString &s)
{
    return s.trimmed().isEmpty();
}

QString PhysicalNameOf(const TkrModelObject *o)
{
    if (auto *e = dynamic_cast<const TkrEntityInstance *>(o))
        return e->PhysicalName();
    if (auto *v = dynamic_cast<const TkrViewInstance *>(o))
        return v->PhysicalName();
    // Reached for null and for objects that are neither entity nor view.
    return QString();
}

// A name free among taken (folded): the name, else the name and 2, 3, ...;
// the result is taken afterwards.
QString TakeUnique(QSet<QString> &taken, const QString &name)
{
    QString candidate = name;
    // With ORDERS taken, "Orders" becomes Orders2 and the next one Orders3. An empty name becomes
    // "2" once the empty text itself is taken.
    for (int n = 2; taken.contains(candidate.toUpper()); ++n)
        candidate = name + QString::number(n);
    taken.insert(candidate.toUpper());
    return candidate;
}

bool IsIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// The first occurrence of what in text that stands as a whole name.
qsizetype FindWhole(const QString &text, const QString &what)
{
    if (what.isEmpty())
        return -1;
    // Case counts here. Looking for AB in "CAB AB", the match at 1 fails because a C stands before
    // it, and 4 is returned. The search moves on by one character so that no overlapping match is
    // missed.
    for (qsizetype at = text.indexOf(what); at >= 0; at = text.indexOf(what, at + 1)) {
        const qsizetype end = at + what.size();
        const bool before = at == 0 || !IsIdentChar(what.front()) || !IsIdentChar(text.at(at - 1));
        const bool after = end >= text.size() || !IsIdentChar(what.back()) || !IsIdentChar(text.at(end));
        if (before && after)
            return at;
    }
    return -1;
}

} // namespace

QString NewViewName(const TkrModelInstance &model)
{
    return model.GetUniqueName(nullptr, u"ビュー"_s, int(model.Views().Count()) + 1);
}

TkrViewInput LoadViewInput(const TkrModelInstance &model, const TkrViewInstance *view)
{
    TkrViewInput in;
    if (!view) {
        in.LogicalName = NewViewName(model);
        // Derived from the logical name, which therefore has to be set first.
        in.PhysicalName = model.LNameToPName(in.LogicalName, QString(), QString());
        in.Where = kViewWherePlaceholder;
        return in;
    }
    in.LogicalName = view->Name();
    in.PhysicalName = view->PhysicalName();
    // A view without a schema of its own loads an empty field, so that writing the input back does
    // not give it one.
    in.Schema = view->HasSchema() ? view->GetSchema() : QString();
    in.DBMappingID = view->DBMappingID();
    const TkrViewTableList &tabs = view->Tables();
    for (qsizetype i = 0; i < tabs.Count(); ++i) {
        TkrModelObject *t = tabs.GetTable(i);
        // A FROM row is either a model object, shown by its physical name, or a sub-query kept as
        // text with a null Table. WritePage tells the two apart in the same way.
        in.Tables.append({t, t ? PhysicalNameOf(t) : tabs.GetSubQuery(i), tabs.GetAlias(i)});
    }
    const TkrViewColumnList &cols = view->Columns();
    for (qsizetype i = 0; i < cols.Count(); ++i)
        in.Columns.append({cols.GetName(i), cols.GetValue(i), cols.GetAlias(i), cols.GetDefinition(i)});
    in.Where = view->Where().isEmpty() ? kViewWherePlaceholder : view->Where();
    in.DDL = view->DDL();
    in.ShowType = int(view->ShowType());
    in.Definition = view->Definition();
    in.PreSQL = view->PreSQL();
    in.PostSQL = view->PostSQL();
    return in;
}

void TrimViewInput(TkrViewInput &in)
{
    in.LogicalName = in.LogicalName.trimmed();
    in.PhysicalName = in.PhysicalName.trimmed();
    in.Schema = in.Schema.trimmed();
    for (TkrViewFromRow &r : in.Tables) {
        r.Caption = TrimBlank(r.Caption);
        r.Alias = r.Alias.trimmed();
    }
    for (TkrViewColRow &r : in.Columns)
        for (QString *s : {&r.Name, &r.Value, &r.Alias, &r.Definition})
            *s = TrimBlank(*s);
    for (QString *s : {&in.Where, &in.DDL, &in.Definition, &in.PreSQL, &in.PostSQL})
        *s = TrimBlank(*s);
}

bool ViewSelectParses(const QString &ddl, TkrDatabaseType type)
{
    // Splitting at the line feed and dropping a trailing carriage return copes with both kinds of
    // line ending.
    QStringList lines = ddl.split(u'\n');
    for (QString &l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    // Has to come before the search, or a SELECT inside a comment could be taken for the start of
    // the statement.
    RemoveScriptComments(lines, type);
    const QString text = lines.join(u'\n');
    // The position counts from 1, and 0 means not found. Only the search uses the upper-cased
    // text; the copy is cut from the original, so names and literals keep their case.
    const int at = PosSQLKeyword(text.toUpper(), u"SELECT"_s, type);
    const QString select = at > 0 ? CopyRange(text, at, int(text.size())) : QString();
    // Only whether the parser throws matters; what it returns and the rest are dropped.
    try {
        QString rest;
        ParseViewSelect(select, {}, {}, rest);
        return true;
    } catch (...) {
        return false;
    }
}

TkrViewRefusal CheckViewInput(const TkrModelInstance &model, const TkrViewInstance *inst, const TkrViewInput &in)
{
    // In a single-database model a mapping left in the input must not influence the uniqueness
    // check, so 0 is passed instead.
    const qint64 mapID = model.DBOption.DBMulti ? in.DBMappingID : 0;
    if (in.LogicalName.isEmpty())
        return Refuse(kEnter, u"ビュー名"_s, vfLogicalName);
    if (!model.CheckUniqueLName(inst, in.LogicalName, false))
        return Refuse(kExists, u"ビュー名"_s, vfLogicalName);
    if (in.PhysicalName.isEmpty())
        return Refuse(kEnter, u"物理名"_s, vfPhysicalName);
    if (!model.CheckUniquePName(inst, in.Schema, in.PhysicalName, false, mapID))
        return Refuse(kExists, u"物理名"_s, vfPhysicalName);
    if (IsReserveWord(in.PhysicalName, model.DBOption.DBType))
        return Refuse(u"指定した値が予約語として登録されています。(%s)"_s, in.PhysicalName, vfPhysicalName);
    if (in.Page == vpGeneral) {
        // Expressions are demanded only of an existing view that is not held as plain DDL.
        const bool expressions = inst && !inst->DDLOnly();
        for (qsizetype i = 0; i < in.Columns.size(); ++i) {
            const TkrViewColRow &r = in.Columns.at(i);
            const int row = int(i) + 1;
            if (expressions && Blank(r.Value) && (!Blank(r.Name) || !Blank(r.Alias)))
                return Refuse(kEnter, u"カラム名・式"_s, vfGrid, row, 1);
            // The alias becomes required once a name or definition hangs on the row. A row with
            // nothing but an expression passes, and so does a wholly blank one.
            if (Blank(r.Alias) && (!Blank(r.Name) || !Blank(r.Definition)))
                return Refuse(kEnter, u"別名"_s, vfGrid, row, 2);
        }
    }
    if (in.Page == vpDDL) {
        if (in.DDL.isEmpty())
            return Refuse(kEnter, u"DDL"_s, vfDDL);
        // A failed parse is a question and not a refusal: Yes lets the text through. No returns
        // the field directly, as Refuse would show a second message.
        if (!ViewSelectParses(in.DDL, model.DBOption.DBType) &&
            MsgBox(u"SELECT 文の解析に失敗しました。\nこのまま登録しますか？"_s, MB_YESNO | MB_ICONEXCLAMATION) !=
                IDYES)
            return {vfDDL, 0, 0};
    }
    return {};
}

namespace {

TkrView *PlaceNewViewBox(TkrModelView *page, TkrViewInstance *inst)
{
    // With a null inst the box comes with a view of its own, which WriteView fetches through
    // Instance().
    auto *box = new TkrView(page, inst);
    TkrFreePlacer(page, 1).Place(box);
    page->SetSelectItem(box);
    page->ClearUndo();
    return box;
}

void WritePage(TkrViewInstance &v, const TkrViewInput &in)
{
    switch (in.Page) {
    case vpGeneral:
        // Both ways of writing this page fill the columns again, so they are cleared ahead of the
        // branch.
        v.Columns().Clear();
        if (v.DDLOnly()) {
            // The text stays the view's description: only names and comments.
            for (const TkrViewColRow &r : in.Columns)
                if (!r.Alias.isEmpty())
                    v.Columns().Add(r.Name, QString(), r.Alias, r.Definition);
            break;
        }
        v.Tables().Clear();
        // For a model object the caption is dropped, since LoadViewInput reads the name from the
        // object again; only a sub-query needs its text stored.
        for (const TkrViewFromRow &r : in.Tables)
            v.Tables().Add(r.Table, r.Table ? QString() : r.Caption, r.Alias, 0);
        // Blank rows, which the check lets through, are left out here.
        for (const TkrViewColRow &r : in.Columns)
            if (!r.Value.isEmpty())
                v.Columns().Add(r.Name, r.Value, r.Alias, r.Definition);
        v.SetWhere(in.Where == kViewWherePlaceholder ? QString() : in.Where);
        // Comes after the tables, columns and condition, so that the text is made from the new
        // values.
        v.CreateDDL();
        break;
    case vpDDL:
        // Here the text is the source: it is stored first and then parsed, the reverse of the
        // general page.
        v.SetDDL(in.DDL);
        v.ParseDDL();
        break;
    case vpDefine:
        // The clamp keeps the cast within 0 to 2 whatever number the input holds.
        v.SetShowType(TkrShowType(std::clamp(in.ShowType, 0, 2)));
        v.SetDefinition(in.Definition);
        break;
    case vpPreSQL:
        v.SetPreSQL(in.PreSQL);
        break;
    case vpPostSQL:
        v.SetPostSQL(in.PostSQL);
        break;
    }
}

} // namespace

void WriteViewPage(TkrViewInstance &v, const TkrViewInput &in)
{
    // The names and the mapping are written whichever page is open, and before the page itself, so
    // that a text created there sees the new values.
    v.SetName(in.LogicalName);
    v.SetPhysicalName(in.PhysicalName);
    v.SetSchema(in.Schema);
    v.SetDBMappingID(in.DBMappingID);
    WritePage(v, in);
    for (TkrDrawObjectIntf *f : v.DrawObjects()) {
        // The size is worked out before the repaint is asked for, because the new contents may
        // need a larger or smaller box.
        f->CalcSize();
        f->Invalidate();
        // Undoing a step recorded before the edit would leave the box
        // disagreeing with its view.
        f->OwnerView()->ClearUndo();
    }
    v.RefreshViewRelation(nullptr);
}

TkrViewInstance *WriteView(TkrModel &doc, TkrViewInstance *inst, TkrView **figure, const TkrViewInput &in)
{
    if (!inst) {
        TkrModelView *active = doc.ActiveModelView();
        TkrModelView *main = doc.MainModel();
        // A new view made on a sub-page gets two boxes on one shared instance, the first on the
        // main page and the second on the active page.
        if (active && main && active != main)
            inst = PlaceNewViewBox(main, nullptr)->Instance();
        // If the main page already has its box, inst is set and shared; otherwise it is still null
        // and this box brings the view. At least one of the two pages must exist. The caller's
        // figure is this box, and it stays untouched when an existing view is written.
        TkrView *box = PlaceNewViewBox(active ? active : main, inst);
        inst = box->Instance();
        if (figure)
            *figure = box;
    }
    WriteViewPage(*inst, in);
    doc.SetModified(true);
    return inst;
}

QString AdjustViewHeader(const TkrModelInstance &model, const QString &ddl, TkrViewNameBox box,
                         const QString &oldValue, const QString &physicalName, const QString &schema)
{
    if (model.DBOption.DBType != dtSQLServer || physicalName.isEmpty())
        return ddl;
    const QString name = model.DQuote(physicalName);
    if (ddl.isEmpty())
        return u"CREATE VIEW "_s + model.GetSchema(schema) + name + u"\nAS\nSELECT"_s;
    QString search;
    QString replacement;
    if (box == vnbName) {
        const QString dot = schema.isEmpty() ? QString() : u"."_s;
        // With a schema set, the dot ties the search to the qualified name: .V1 becomes .V2, each
        // quoted as the model quotes.
        search = dot + model.DQuote(oldValue);
        replacement = dot + name;
    } else if (!oldValue.isEmpty()) {
        // The space and the dot around the old schema keep the match off other names: " dbo."
        // becomes " sales.", or a single space when the schema is cleared.
        search = u" "_s + model.DQuote(oldValue) + u"."_s;
        replacement = schema.isEmpty() ? u" "_s : u" "_s + model.DQuote(schema) + u"."_s;
    } else {
        // Without an old schema only the name itself can be searched for; the new schema is put in
        // front of it.
        search = name;
        replacement = schema.isEmpty() ? name : u" "_s + model.DQuote(schema) + u"."_s + name;
    }
    // Only the header, up to its AS, is ever changed; a text without one
    // stays as it is.
    const int as = PosSQLKeyword(ddl.toUpper(), u"AS"_s, dtSQLServer);
    if (as <= 0)
        return ddl;
    // The keyword position counts from 1: in "CREATE VIEW V1 AS" it is 16, so the 15 characters
    // before it are searched. The same name in the SELECT part is out of reach.
    const qsizetype at = FindWhole(ddl.left(as - 1), search);
    if (at < 0)
        return ddl;
    QString result = ddl;
    result.replace(at, search.size(), replacement);
    return result;
}

// --- Picker ---

QList<TkrPickerColumn> PickerColumns(const QList<TkrModelObject *> &tables)
{
    QList<TkrPickerColumn> out;
    for (TkrModelObject *t : tables) {
        if (auto *e = dynamic_cast<TkrEntityInstance *>(t)) {
            // An entity's entry carries its attribute and a view's entry a null one;
            // ApplyPickerSelection uses this to choose where name, alias and definition come from.
            for (TkrAttribute *a : e->Attributes())
                out.append({t, a, e->PhysicalName() + u'.' + a->ColumnName(), false});
        } else if (auto *v = dynamic_cast<TkrViewInstance *>(t)) {
            // A column without alias is named by the server after its
            // expression; one that has no such name cannot be picked.
            for (qsizetype i = 0; i < v->Columns().Count(); ++i) {
                const QString name = SelectItemName(v->Columns().GetValue(i), v->Columns().GetAlias(i));
                if (!name.isEmpty())
                    out.append({t, nullptr, v->PhysicalName() + u'.' + name, false});
            }
        }
    }
    return out;
}

QString PickerExpression(const TkrModelInstance &model, const QString &entry)
{
    // Each side of the first dot is quoted by itself, so T.A.B is treated as table T and column
    // A.B. A text without a dot, or with one at the start, is quoted whole.
    const qsizetype dot = entry.indexOf(u'.');
    if (dot <= 0)
        return model.DQuote(entry);
    return model.DQuote(entry.left(dot)) + u'.' + model.DQuote(entry.mid(dot + 1));
}

void ApplyPickerSelection(const TkrModelInstance &model, const QList<TkrModelObject *> &tables,
                          QList<TkrPickerColumn> columns, QList<TkrViewFromRow> &from,
                          QList<TkrViewColRow> &cols)
{
    // Works on its own copy of columns, because the entry texts are rewritten below to carry the
    // aliases of the new FROM rows.
    QSet<QString> aliases;
    for (const TkrViewFromRow &r : from)
        aliases.insert(r.Alias.toUpper());
    // The entries of each table, so that a table's qualifier is replaced once.
    QHash<const TkrModelObject *, QList<qsizetype>> entries;
    for (qsizetype i = 0; i < columns.size(); ++i)
        entries[columns.at(i).Table].append(i);
    for (TkrModelObject *t : tables) {
        const QString name = PhysicalNameOf(t);
        // If ORDERS is already an alias, the added table gets ORDERS2 and its entry ORDERS.ID
        // becomes ORDERS2.ID, so the expression refers to the new row and not to the earlier one.
        const QString alias = TakeUnique(aliases, name);
        from.append({t, name, alias});
        const QString prefix = name + u'.';
        for (qsizetype i : entries.value(t)) {
            QString &text = columns[i].Text;
            if (text.startsWith(prefix))
                text = alias.isEmpty() ? text.mid(prefix.size()) : alias + u'.' + text.mid(prefix.size());
        }
    }
    QSet<QString> names;
    QSet<QString> colAliases;
    for (const TkrViewColRow &r : cols) {
        names.insert(r.Name.toUpper());
        colAliases.insert(r.Alias.toUpper());
    }
    names.insert(QString()); // the entry row
    colAliases.insert(QString());
    for (const TkrPickerColumn &c : columns) {
        if (!c.Selected)
            continue;
        TkrViewColRow row;
        if (c.Attr) {
            row.Alias = c.Attr->ColumnName();
            row.Name = c.Attr->Name();
            row.Definition = c.Attr->Definition();
        } else {
            // A view column has only its text, so the part after the dot serves as both name and
            // alias. Without a dot, -1 + 1 = 0 takes the whole text.
            const qsizetype dot = c.Text.indexOf(u'.');
            row.Alias = row.Name = c.Text.mid(dot + 1).trimmed();
        }
        row.Name = TakeUnique(names, row.Name);
        // Only the alias is numbered, not the expression: picking A.ID and B.ID gives the aliases
        // ID and ID2, with the values still naming ID in both tables.
        row.Alias = TakeUnique(colAliases, row.Alias);
        row.Value = PickerExpression(model, c.Text);
        cols.append(row);
    }
}

// --- FROM rows and the sub-query ---

bool FromAliasTaken(const QList<TkrViewFromRow> &rows, qsizetype except, const QString &alias)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Leaves out the row being edited, which may keep its own alias. A negative except
        // compares with all rows.
        if (i == except)
            continue;
        const TkrViewFromRow &r = rows.at(i);
        // A row without an alias is known by its caption in the statement, so that text counts as
        // taken too.
        const QString &own = r.Alias.isEmpty() ? r.Caption : r.Alias;
        if (own.compare(alias, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

TkrSubQueryField CheckSubQuery(const QList<TkrViewFromRow> &rows, qsizetype listPos, const QString &alias,
                               QString &sql)
{
    if (FromAliasTaken(rows, listPos, alias.trimmed())) {
        Warn(kExists, u"別名"_s);
        return sqAlias;
    }
    // Trimmed in the caller's string, so the tests below on the first and last character hold and
    // the caller goes on with the trimmed text.
    sql = TrimBlank(sql);
    if (sql.isEmpty()) {
        Warn(kEnter, u"サブクエリ"_s);
        return sqSQL;
    }
    // More than 6 characters are needed before at(6) may be read. The blank after the word keeps a
    // name such as SELECTED from counting as a statement.
    const bool bareSelect = sql.size() > 6 && sql.left(6).compare(u"SELECT"_s, Qt::CaseInsensitive) == 0 &&
                            QStringView(u" \t\n\r").contains(sql.at(6));
    const bool open = sql.startsWith(u'(');
    // A text that starts neither with SELECT and a blank nor with a bracket, such as a plain table
    // name, is accepted without being parsed.
    if (bareSelect || (open && !sql.endsWith(u')'))) {
        MsgBox(u"サブクエリを入力する場合は、SELECT 文を括弧で囲む必要があります。"_s, MB_OK | MB_ICONEXCLAMATION);
        return sqSQL;
    }
    if (open) {
        bool parsed = true;
        try {
            QString rest;
            // Cuts the outer brackets: "(SELECT 1)" has 10 characters, and the 8 from position 1
            // give "SELECT 1".
            ParseViewSelect(TrimBlank(sql.mid(1, sql.size() - 2)), {}, {}, rest);
        } catch (...) {
            parsed = false;
        }
        if (!parsed &&
            MsgBox(u"サブクエリの解析に失敗しました。\nこのまま登録しますか？"_s, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return sqSQL;
    }
    return sqNone;
}

namespace {

struct TkrQuotes
{
    QChar Open;
    QChar Close;
};

TkrQuotes QuotesOf(TkrDatabaseType db)
{
    switch (db) {
    case dtMySQL:
        return {u'`', u'`'};
    case dtSQLServer:
    case dtSQLAzure:
        return {u'[', u']'};
    default:
        return {u'"', u'"'};
    }
}

// The end (exclusive) of the quoted text that opens at from with its closing
// character; a doubled closing character stays inside.
qsizetype QuotedEnd(const QString &s, qsizetype from, QChar close)
{
    // For 'it''s' opened at 0, the doubled quote at 3 is stepped over and the result is 7. A text
    // that is never closed runs to the end of s.
    qsizetype i = from + 1;
    while (i < s.size()) {
        if (s.at(i) == close) {
            if (i + 1 < s.size() && s.at(i + 1) == close && close != u']') {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return s.size();
}

} // namespace

QString RewriteQualifier(const QString &text, const QString &oldAlias, const QString &newAlias,
                         TkrDatabaseType db)
{
    if (oldAlias.isEmpty())
        return text;
    const TkrQuotes q = QuotesOf(db);
    const QString quotedOld = DQuoteFor(oldAlias, db, true);
    // The dot is part of both replacements, so an empty new alias removes the qualifier as a
    // whole: A.ID becomes ID. Plain and quoted uses each keep their own form.
    const QString plainNew = newAlias.isEmpty() ? QString() : newAlias + u'.';
    const QString quotedNew = newAlias.isEmpty() ? QString() : DQuoteFor(newAlias, db, true) + u'.';
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    // A qualifier stands alone: not after a "." (a longer dotted name).
    auto qualifierAt = [&](qsizetype start, qsizetype end) {
        return end < n && text.at(end) == u'.' && (start == 0 || text.at(start - 1) != u'.');
    };
    qsizetype i = 0;
    // Each pass takes one piece of text, a literal, comment, quoted name, word or single
    // character, and copies it unless it is the qualifier. Changing A to B turns "A.ID = 'A.ID'
    // AND X.A.ID" into "B.ID = 'A.ID' AND X.A.ID".
    while (i < n) {
        const QChar c = text.at(i);
        qsizetype end = i + 1;
        if (c == u'\'') {
            end = QuotedEnd(text, i, u'\'');
        } else if (c == u'-' && i + 1 < n && text.at(i + 1) == u'-') {
            end = text.indexOf(u'\n', i);
            // A comment without an end takes the rest of the text, here and in the next branch.
            end = end < 0 ? n : end;
        } else if (c == u'/' && i + 1 < n && text.at(i + 1) == u'*') {
            end = text.indexOf(u"*/"_s, i + 2);
            end = end < 0 ? n : end + 2;
        } else if (c == q.Open || c == u'"' || (c == u'`' && db == dtMySQL)) {
            end = QuotedEnd(text, i, c == q.Open ? q.Close : c);
            if (c == q.Open && QStringView(text).mid(i, end - i) == quotedOld && qualifierAt(i, end)) {
                out += quotedNew;
                // end is the place of the old dot, which the replacement already brought along, so
                // the walk goes on behind it.
                i = end + 1;
                continue;
            }
        } else if (IsIdentChar(c)) {
            // Taking the whole word at once keeps the alias A from being found inside a name such
            // as DATA.
            while (end < n && IsIdentChar(text.at(end)))
                ++end;
            if (QStringView(text).mid(i, end - i) == oldAlias && qualifierAt(i, end)) {
                out += plainNew;
                i = end + 1;
                continue;
            }
        }
        out += QStringView(text).mid(i, end - i);
        i = end;
    }
    return out;
}

QString GridCellRefusal(const QList<TkrViewColRow> &rows, int col, int row, const QString &text)
{
    // Only the name in column 0 and the alias in column 2 have to be unique; an empty text is
    // allowed in both.
    if (text.isEmpty() || (col != 0 && col != 2))
        return QString();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i == row)
            continue;
        const QString &other = col == 0 ? rows.at(i).Name : rows.at(i).Alias;
        // Compares exactly, case included. The row counts from 0 here, unlike the grid row that
        // CheckViewInput returns.
        if (other == text)
            return krFormat(kExists, {col == 0 ? u"論理名"_s : u"属性名"_s});
    }
    return QString();
}
