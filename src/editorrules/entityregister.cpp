/*
 * Carries the entity editor's input through trimming, checking and writing into the model, then
 * gives unnamed indexes a physical name. TrimEntityInput comes first, because the checks compare
 * and test strings as they stand. CheckEntityInput changes nothing and stops at the first refusal;
 * WriteEntity repeats none of its checks, so refused input must not reach it. All three walk the
 * attribute grid from row 1 up to, but not including, the trailing row. NameEntityIndexes runs at
 * the end of a write, when the table name that generated names are built from is already set.
 */
#include "editorrules/entityregister.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "common/krutils.h"
#include "common/kroption.h"
#include "common/reservedwords.h"
#include "diagram/entitybox.h"
#include "diagram/freeplace.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "editorrules/entitygrid.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/relationship.h"
#include "model/typetable.h"
#include "platform/krformat.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

const QString kEnter = u"%sを入力して下さい。"_s;
const QString kExists = u"同じ%sが既に存在しています。"_s;
const QString kReserved = u"指定した値が予約語として登録されています。(%s)"_s;

// Fills the %s of the format with arg. Row and col stay 0 for a refusal about a field outside the
// grids.
TkrEntityRefusal Refuse(const QString &format, const QString &arg, TkrEntityField field, int row = 0,
                        int col = 0)
{
    return {krFormat(format, {arg}), field, row, col};
}

// An empty string or a number beyond the range of int fails, which is why WriteRows can convert
// the parts of a length without testing them again.
bool IsInt(const QString &s)
{
    bool ok = false;
    s.toInt(&ok);
    return ok;
}

// Judges a length cell written as "n" or "n,m". An empty one passes unless the type's length is
// mandatory, and "10" passes for whatever type. "10,2" needs two integers and a type with a scale.
// "10," fails on its empty second part, and "1,2,3" fails because "2,3" is no integer.
bool LengthValid(const TkrModelInstance &model, const QString &len, const QString &type, bool primaryKey)
{
    const TkrTypeTable &t = model.TypeTable();
    if (len.isEmpty())
        return t.FindLengthType(type) != ltMandatory;
    const qsizetype comma = len.indexOf(u',');
    if (comma < 0)
        return IsInt(len);
    if (!IsInt(len.left(comma)) || !IsInt(len.mid(comma + 1)))
        return false;
    // A type without a scale may carry a second number in one case: a large-object type in a MySQL
    // primary key.
    if (t.FindScaleType(type) == ltNone)
        return model.DBOption.DBType == dtMySQL && primaryKey && IsMySQLLargeObject(type);
    return true;
}

} // namespace

void TrimEntityInput(TkrEntityInput &in)
{
    in.LogicalName = TrimCtl(in.LogicalName);
    in.PhysicalName = TrimCtl(in.PhysicalName);
    in.Schema = TrimCtl(in.Schema);
    if (TkrAttrGridRules *g = in.Attrs) {
        TkrAttrCells *c = g->Cells();
        for (int r = 1; r < g->TrailingRow(); ++r) {
            // SetCell is called only where trimming alters the text, so rows that are already
            // trimmed are left untouched.
            for (int col : {int(acLName), int(acPName)})
                if (const QString v = c->Cell(col, r); TrimCtl(v) != v)
                    c->SetCell(col, r, TrimCtl(v));
            for (int col : {int(acDefault), int(acRule), int(acDefine)})
                if (const QString v = c->Cell(col, r); TrimBlank(v) != v)
                    c->SetCell(col, r, TrimBlank(v));
        }
    }
    in.Definition = TrimBlank(in.Definition);
    for (TkrCheckRow &r : in.Checks) {
        r.Name = TrimBlank(r.Name);
        r.Value = TrimBlank(r.Value);
    }
    in.PreSQL = TrimBlank(in.PreSQL);
    in.PostSQL = TrimBlank(in.PostSQL);
}

TkrEntityRefusal CheckEntityInput(const TkrModelInstance &model, const TkrEntityInstance *inst,
                                  const TkrEntityInput &in)
{
    const TkrDatabaseType db = model.DBOption.DBType;
    // The mapping takes part in the table name check only in a multi-database model; otherwise 0
    // is passed whatever the input holds.
    const qint64 mapID = model.DBOption.DBMulti ? in.DBMappingID : 0;
    if (in.LogicalName.isEmpty())
        return Refuse(kEnter, u"エンティティ名"_s, efLogicalName);
    if (!model.CheckUniqueLName(inst, in.LogicalName, false))
        return Refuse(kExists, u"エンティティ名"_s, efLogicalName);
    if (in.PhysicalName.isEmpty())
        return Refuse(kEnter, u"テーブル名"_s, efPhysicalName);
    if (!model.CheckUniquePName(inst, in.Schema, in.PhysicalName, false, mapID))
        return Refuse(kExists, u"テーブル名"_s, efPhysicalName);
    if (IsReserveWord(in.PhysicalName, db))
        return Refuse(kReserved, in.PhysicalName, efPhysicalName);

    if (in.Page == epAttr && in.Attrs) {
        const TkrAttrGridRules &g = *in.Attrs;
        const TkrAttrCells &c = *g.Cells();
        // Column names are identifiers: without quoting, the databases fold
        // their case, so "ID" and "id" would clash in the DDL.
        const bool columnCase = model.DBOption.DQuote;
        // Logical names are compared exactly as typed, so "Id" and "ID" may stand side by side;
        // column names go through the key built below.
        QSet<QString> names, columns;
        for (int r = 1; r < g.TrailingRow(); ++r) {
            const QString name = c.Cell(acLName, r);
            // A nameless row is passed over only when it is wholly blank. Text in another cell, or
            // an object bound to the name cell, turns the missing name into a refusal. The object
            // test catches an existing attribute whose cells were all cleared, which WriteRows
            // would otherwise skip without a word.
            if (name.isEmpty()) {
                bool used = c.Object(acLName, r) != nullptr;
                for (int col = acPrimaryKey; col <= acCodeDefine && !used; ++col)
                    used = col != acLName && !c.Cell(col, r).isEmpty();
                if (used)
                    return Refuse(kEnter, u"属性名"_s, efAttrGrid, r, acLName);
                continue;
            }
            if (names.contains(name))
                return Refuse(kExists, u"属性名"_s, efAttrGrid, r, acLName);
            names.insert(name);
            const QString column = c.Cell(acPName, r);
            if (!column.isEmpty()) {
                if (IsReserveWord(column, db))
                    return Refuse(kReserved, column, efAttrGrid, r, acPName);
                const QString key = columnCase ? column : column.toUpper();
                if (columns.contains(key))
                    return Refuse(kExists, u"カラム名"_s, efAttrGrid, r, acPName);
                columns.insert(key);
            }
            if (!LengthValid(model, c.Cell(acLength, r), c.Cell(acDataType, r), c.Cell(acPrimaryKey, r) == u"1"))
                return {u"長さ・精度の入力が不正です。"_s, efAttrGrid, r, acLength};
        }
    }
    if (in.Page == epRule) {
        QSet<QString> names;
        for (qsizetype i = 0; i < in.Checks.size(); ++i) {
            // The grid counts rows from 1 and the list from 0, so a repeated name in Checks[2] is
            // reported at row 3, column 0. Unnamed checks may repeat, and a row with neither name
            // nor value passes because WriteEntity drops it.
            const TkrCheckRow &r = in.Checks[i];
            if (!r.Name.isEmpty() && r.Value.isEmpty())
                return Refuse(kEnter, u"制約"_s, efCheckGrid, int(i + 1), 1);
            if (!r.Name.isEmpty() && names.contains(r.Name))
                return Refuse(kExists, u"制約名"_s, efCheckGrid, int(i + 1), 0);
            names.insert(r.Name);
        }
    }
    // Tested for each page, but last, so a refusal about a name or a row is reported before this
    // one.
    if (db == dtSymfoware && in.DBSpaceEmpty)
        return {u"データベーススペースを指定して下さい。"_s, efDBSpace};
    return {};
}

// Names are stored folded, so a caller has to apply FoldAZ before looking one up or adding one.
// Unnamed indexes are left out, and a null except takes in every entity.
QSet<QString> ModelIndexPNames(const TkrModelInstance &model, const TkrEntityInstance *except)
{
    QSet<QString> taken;
    for (TkrEntityInstance *e : model.Entities()) {
        if (e == except)
            continue;
        for (TkrIndex *x : e->Indexes())
            if (!x->PhysicalName().isEmpty())
                taken.insert(FoldAZ(x->PhysicalName()));
    }
    return taken;
}

// All existing names are reserved before the first gap is filled, so a generated name cannot take
// one that a later index of the same entity holds. Each generated name joins the set too, which
// keeps two unnamed indexes of one run apart.
void NameEntityIndexes(TkrModelInstance &model, TkrEntityInstance &e)
{
    const bool mysql = model.DBOption.DBType == dtMySQL;
    QSet<QString> taken = ModelIndexPNames(model, &e);
    for (TkrIndex *x : e.Indexes())
        if (!x->PhysicalName().isEmpty())
            taken.insert(FoldAZ(x->PhysicalName()));
    const int limit = model.GetPNameSize();
    for (TkrIndex *x : e.Indexes()) {
        const bool primary = x->IndexType() == itPrimary;
        // Comes before the test for an existing name, so a MySQL primary index is renamed even
        // when it already has one.
        if (mysql && primary) {
            x->SetPhysicalName(u"PRIMARY"_s);
            continue;
        }
        if (!x->PhysicalName().isEmpty())
            continue;
        const QString value = primary ? gOption.PKeyValue : gOption.IndexValue;
        const int type = primary ? gOption.PKeyType : gOption.IndexType;
        // Type 0 puts the value in front: "PK_" and "ORDERS" give "PK_ORDERS". Other types append
        // it: "_PK" gives "ORDERS_PK". The result is cut to the model's name size before a free
        // form of it is sought; if none comes back, the index stays unnamed.
        const QString name = CutUnits(type == 0 ? value + e.PhysicalName() : e.PhysicalName() + value, limit);
        const QString unique = e.GetUniqueIndexPName(taken, name, 1);
        if (!unique.isEmpty()) {
            x->SetPhysicalName(unique);
            taken.insert(FoldAZ(unique));
        }
    }
}

namespace {

// With a null inst the entity is taken from the new box's Instance(); with a given one the box is
// a further figure of that entity. The new box becomes the view's sole selection, and the view's
// undo steps are dropped.
TkrEntity *PlaceNewBox(TkrModelView *view, TkrEntityInstance *inst)
{
    auto *box = new TkrEntity(view, inst);
    TkrFreePlacer(view, 1).Place(box);
    view->Selection().Clear();
    view->Selection().Add(box);
    view->ClearUndo();
    return box;
}

// The order of the steps matters. Child links are gathered while the old names and attributes
// still exist, then attributes without a row are deleted, values written, the list and the primary
// key reordered. The foreign keys of the children are refreshed last, when the parent's columns
// are final.
void WriteRows(TkrModelInstance &model, TkrEntityInstance &e, TkrAttrGridRules &g)
{
    TkrAttrCells &c = *g.Cells();
    // Parent key columns whose child column carries the same name: changing
    // them asks whether the children follow.
    QSet<const TkrAttribute *> followed;
    const TkrRelationInstanceList &rels = e.Relations();
    for (qsizetype i = rels.Count() - 1; i >= 0; --i) {
        TkrRelationInstance *rel = rels.GetItem(i);
        if (rel->ParentEntity() != &e || !rel->ChildEntity())
            continue;
        const TkrAttributeList &child = rel->ChildEntity()->Attributes();
        for (qsizetype a = child.Count() - 1; a >= 0; --a) {
            const TkrAttribute *ca = child.GetItem(a);
            for (qsizetype k = ca->FKItems().Count() - 1; k >= 0; --k) {
                if (ca->FKItems().GetRelation(k) != rel)
                    continue;
                const TkrAttribute *pa = ca->FKItems().GetAttr(k);
                // These are the names before the edit, as SetName has not run yet. A foreign-key
                // column that already bears a name of its own does not put its parent column in
                // the set.
                if (pa && pa->Name() == ca->Name()) {
                    followed.insert(pa);
                    break;
                }
            }
        }
    }

    QSet<const TkrAttribute *> kept;
    for (int r = 1; r < g.TrailingRow(); ++r)
        if (const TkrAttribute *a = g.RowAttribute(r))
            kept.insert(a);
    // Runs from the end so that the positions still to be visited stay valid when a deleted
    // attribute drops out of the list.
    for (qsizetype i = e.Attributes().Count() - 1; i >= 0; --i) {
        TkrAttribute *a = e.Attributes().GetItem(i);
        if (!kept.contains(a))
            delete a; // leaves keys, indexes and foreign-key links by notification
    }

    bool ask = false;
    QList<TkrAttribute *> order;
    for (int r = 1; r < g.TrailingRow(); ++r) {
        const QString name = c.Cell(acLName, r);
        TkrAttribute *a = g.RowAttribute(r);
        if (name.isEmpty())
            continue;
        // An unchanged row still enters the order, since other rows may have moved around it, but
        // its values are not written again.
        if (a)
            order << a;
        if (!c.IsChangedRow(r) && a)
            continue;
        if (!a) {
            a = new TkrAttribute(&e, model.MaxID());
            // Stored in the name cell's object, the slot CheckEntityInput reads to tell a bound
            // row from a blank one.
            c.SetObject(acLName, r, a);
            order << a;
        } else if (followed.contains(a)) {
            ask = true;
        }
        a->SetIsPrimaryKey(c.Cell(acPrimaryKey, r) == u"1");
        a->SetName(name);
        a->SetColumnName(c.Cell(acPName, r));
        // A domain object counts only while its cell shows text; an emptied cell clears the domain
        // even if the object is still there.
        a->SetDomainObject(c.Cell(acDomain, r).isEmpty() ? nullptr : c.Object(acDomain, r));
        a->SetDataType(c.Cell(acDataType, r));
        const QString len = c.Cell(acLength, r);
        const qsizetype comma = len.indexOf(u',');
        // "10,2" gives length 10 and scale 2, "10" gives 10 and 0, and an empty cell gives 0 and
        // 0.
        a->SetDataLength(comma < 0 ? len.toInt() : len.left(comma).toInt());
        a->SetDataScale(comma < 0 ? 0 : len.mid(comma + 1).toInt());
        a->SetNotNull(c.Cell(acNotNull, r) == u"1");
        a->SetDefaultObject(c.Object(acDefault, r));
        // Typed text is stored only when no default object is chosen; the rule below follows the
        // same pattern.
        if (!c.Object(acDefault, r))
            a->SetDefaultValue(c.Cell(acDefault, r));
        a->SetRuleObject(c.Object(acRule, r));
        if (!c.Object(acRule, r))
            a->SetRuleValue(c.Cell(acRule, r));
        a->SetDefinition(c.Cell(acDefine, r));
        a->SetCodeDefineObject(c.Object(acCodeDefine, r));
        if (g.HasCollation())
            a->SetCollate(c.Cell(acCollate, r));
        bool ok = false;
        const int type = c.Cell(g.TypeCol(), r).toInt(&ok);
        // Text that is not a number counts like 0 and shows the column in both views; any number
        // other than 0 and 1 means physical.
        a->SetColumnType(!ok || type == 0 ? stAll : type == 1 ? stLogical : stPhysical);
    }
    // Rows in grid order at the front of the list.
    for (qsizetype i = 0; i < order.size(); ++i) {
        // After step i the first i + 1 positions are final. With A, B, C in the list and C, A, B
        // in the grid, C moves from 2 to 0 and the other two already stand right.
        const qsizetype at = e.Attributes().IndexOf(order[i]);
        if (at >= 0 && at != i)
            e.Attributes().Move(at, i);
    }
    // The key's columns follow the new row order; their descending flags stay
    // with their columns.
    if (TkrIndex *pk = e.PrimaryKey()) {
        // Saved by attribute before both lists are cleared, because a flag is otherwise tied to
        // its column by position alone. A column new to the key finds no entry and gets "0".
        QHash<const TkrAttribute *, QString> desc;
        for (qsizetype i = 0; i < pk->Columns().Count(); ++i)
            desc.insert(pk->Columns().GetItem(i), pk->DescendingAt(i) ? u"1"_s : u"0"_s);
        pk->Columns().Clear();
        pk->IsDescending().clear();
        for (TkrAttribute *a : e.Attributes())
            if (a->IsPrimaryKey()) {
                pk->Columns().Add(a);
                pk->IsDescending().append(desc.value(a, u"0"_s));
            }
    }
    bool all = false;
    // One answer serves all relations. The refresh below runs in any case, with false when nothing
    // was asked or the answer was No.
    if (ask)
        all = MsgBox(u"主キー項目の情報を外部キー項目に反映させますか？"_s, MB_YESNO | MB_ICONQUESTION) == IDYES;
    for (qsizetype i = rels.Count() - 1; i >= 0; --i) {
        TkrRelationInstance *rel = rels.GetItem(i);
        if (rel->ParentEntity() == &e)
            rel->RefreshForeignKey(all);
    }
    if (e.Attributes().Count() == 0)
        e.InMemory().SetUsedCol(false);
}

} // namespace

// Expects input that was trimmed and passed CheckEntityInput. The header is written for every
// page, then the content of in.Page alone; a page without a case, such as epIndex, writes just the
// header. figure may be null and is left untouched when inst is given.
TkrEntityInstance *WriteEntity(TkrModel &doc, TkrEntityInstance *inst, TkrEntity **figure,
                               const TkrEntityInput &in)
{
    TkrModelInstance &model = *doc.Instance();
    if (!inst) {
        TkrModelView *active = doc.ActiveModelView();
        TkrModelView *main = doc.MainModel();
        // When another page than the main one is active, the entity is created with a box on the
        // main page, and the box on the active page then shares it. Otherwise a single box brings
        // its own entity.
        if (active && main && active != main)
            inst = PlaceNewBox(main, nullptr)->Instance();
        TkrEntity *box = PlaceNewBox(active ? active : main, inst);
        inst = box->Instance();
        if (figure)
            *figure = box;
    }
    TkrEntityInstance &e = *inst;
    e.SetName(in.LogicalName);
    // Has to stand before the setters below, because it compares the entity's old schema and table
    // name with the new ones.
    if (model.DBOption.DBType != dtPostgreSQL && e.Triggers().Count() > 0 &&
        (e.Schema() != in.Schema || e.PhysicalName() != in.PhysicalName))
        MsgBox(u"スキーマまたはテーブル名が変更されています。\nトリガーソース内の記述をご確認ください。"_s,
               MB_OK | MB_ICONINFORMATION);
    e.SetPhysicalName(in.PhysicalName);
    e.SetSchema(in.Schema);
    e.SetDBMappingID(in.DBMappingID);
    e.SetEngine(in.Engine);

    switch (in.Page) {
    case epAttr:
        if (in.Attrs)
            WriteRows(model, e, *in.Attrs);
        break;
    case epDefine: {
        // An out-of-range value is pulled to the nearest type, so 5 becomes 2. The result also
        // replaces the type of each single column.
        const auto show = TkrShowType(std::clamp(in.ShowType, 0, 2));
        e.SetShowType(show);
        for (TkrAttribute *a : e.Attributes())
            a->SetColumnType(show);
        e.SetDefinition(in.Definition);
        break;
    }
    case epRule:
        // The list is rebuilt from nothing, so a check absent from the input is gone afterwards. A
        // check with a value but no name is kept.
        e.Rules().Clear();
        for (const TkrCheckRow &r : in.Checks)
            if (!r.Value.isEmpty())
                e.Rules().Add(r.Name, r.Value, r.Deferrable);
        break;
    case epPreSQL:
        e.SetPreSQL(in.PreSQL);
        break;
    case epPostSQL:
        e.SetPostSQL(in.PostSQL);
        break;
    default:
        break;
    }

    // The geometry steps recorded before the edit are of another content:
    // undoing one would leave the box disagreeing with its entity.
    auto refit = [](TkrEntityInstance &entity) {
        for (TkrDrawObjectIntf *f : entity.DrawObjects()) {
            // With AutoResize off the box keeps its size, but it is still redrawn and its view
            // still loses its undo steps.
            if (gOption.AutoResize)
                f->CalcSize();
            f->Invalidate();
            f->OwnerView()->ClearUndo();
        }
    };
    refit(e);
    // Key columns reach the children, and theirs the grandchildren: their
    // boxes follow too, or a received column is cut off.
    if (in.Page == epAttr) {
        // The set ends the walk when relations form a circle or an entity refers to itself, and a
        // child reached through two parents is refitted once. e is in it from the start because it
        // was refitted above.
        QSet<const TkrEntityInstance *> seen{&e};
        QList<TkrEntityInstance *> next{&e};
        while (!next.isEmpty()) {
            TkrEntityInstance *parent = next.takeLast();
            for (qsizetype i = 0; i < parent->Relations().Count(); ++i) {
                const TkrRelationInstance *r = parent->Relations().GetItem(i);
                TkrEntityInstance *child = r->ChildEntity();
                if (!child || r->ParentEntity() != parent || seen.contains(child))
                    continue;
                seen.insert(child);
                next << child;
                refit(*child);
            }
        }
    }
    // A show type on the entity other than stAll wins over the column types WriteRows took from
    // the grid, and covers columns just added.
    if (e.ShowType() != stAll)
        for (TkrAttribute *a : e.Attributes())
            a->SetColumnType(e.ShowType());
    bool anyKey = false;
    for (TkrAttribute *a : e.Attributes())
        anyKey = anyKey || a->IsPrimaryKey();
    // Without a key column the primary index loses its name here, before NameEntityIndexes, which
    // then builds a new one instead of keeping the old.
    if (!anyKey)
        for (TkrIndex *x : e.Indexes())
            if (x->IndexType() == itPrimary)
                x->SetPhysicalName(QString());
    NameEntityIndexes(model, e);
    doc.SetModified(true);
    return inst;
}
