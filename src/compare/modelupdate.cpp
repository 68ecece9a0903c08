/*
 * Carries the rows of a difference tree marked scModel into the model and returns what was added,
 * deleted or passed over. UpdateModel builds one TUpdater and runs it: Run pairs the tables, asks
 * about deletions, then walks the tree and hands each row to the handler for its kind of object.
 * Foreign keys, column order, box sizes and the page come after the walk, since they need its
 * tables and columns in place. The handlers share the result, the database-to-model table maps and
 * the lists the later steps work off. A change that is refused is noted with the row's path and a
 * reason, and the walk goes on.
 */
#include "compare/modelupdate.h"

#include <QHash>
#include <QSet>

#include "common/krutils.h"
#include "common/sqltext.h"
#include "compare/comparetable.h"
#include "compare/diffview.h"
#include "compare/pgforms.h"
#include "compare/pgcarry.h"
#include "db/dbmodule.h"
#include "diagram/clearroute.h"
#include "diagram/drawobject.h"
#include "diagram/importplace.h"
#include "diagram/modelview.h"
#include "model/attribute.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/relationship.h"
#include "model/storage.h"
#include "model/trigger.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

// The Image value by which View tells the row of a view's column from the row of the view itself.
constexpr int kImageAttribute = 72;

// Null both for an empty reference and for an object of another class, so Run can try one class
// after another on the same row and a handler gets null for the side that has nothing.
template <class T> T *As(const TkrObjectRef<TkrModelObject> &r)
{
    return dynamic_cast<T *>(r.Get());
}

// The texts from the top-level row down to this one. The loop stops at the node without a parent,
// so the root's own text stays out: root, T, folder, C gives "T > folder > C".
QString Path(const TkrDiffNode *n)
{
    QStringList parts;
    for (; n && n->Parent; n = n->Parent)
        parts.prepend(n->Text);
    return parts.join(u" > "_s);
}

// Both texts go in with one arg call, so a "%2" that happens to stand in a row's path is not taken
// for a placeholder.
QString PassedOverText(const TkrDiffNode *n, const QString &why)
{
    return u"モデルに反映されません: %1 ( %2 )"_s.arg(Path(n), why);
}

// The marked rows directly below a node.
QList<const TkrDiffNode *> MarkedRows(const TkrDiffNode *n)
{
    QList<const TkrDiffNode *> out;
    for (const auto &c : n->Children)
        if (c->Code() == scModel)
            out << c.get();
    return out;
}

// Zero levels give the node itself, and running off the top gives null. The callers use two
// levels: from an object's row past its folder to the row of its table.
const TkrDiffNode *Up(const TkrDiffNode *n, int levels)
{
    for (int i = 0; i < levels && n; ++i)
        n = n->Parent;
    return n;
}

// For each of the database's columns the model's column of the table it
// pairs with by the comparison's rule, or null; the database's names no
// model column pairs with go into missing.
QList<TkrAttribute *> PairedColumns(const QStringList &wanted, const TkrEntityInstance *table,
                                    QStringList &missing)
{
    // The names are held in the order of the table's columns, so a position PairHeldNames gives
    // back is also a position in Attributes().
    const TkrModelInstance &m = *table->OwnerModel();
    QStringList held;
    held.reserve(table->Attributes().Count());
    for (const TkrAttribute *a : table->Attributes())
        held << HeldName(m, a->ColumnName());
    const QList<qsizetype> at =
        PairHeldNames(wanted, held, TkrNameRule{m.DBOption.DBType}, TkrNameSpace::Inner);
    QList<TkrAttribute *> out;
    out.reserve(at.size());
    // The result keeps one entry per wanted name, null where nothing pairs. Wanted A, X, B against
    // a table with A, B gives positions 0, -1, 1, so the result is A, null, B and X goes into
    // missing.
    for (qsizetype i = 0; i < at.size(); ++i) {
        if (at[i] < 0)
            missing << wanted[i];
        out << (at[i] < 0 ? nullptr : table->Attributes()[at[i]]);
    }
    return out;
}

// Entry i of the result belongs to column i of from. Index relies on this when it maps the model's
// columns back to the database's.
QList<TkrAttribute *> PairedColumns(const TkrAttributeList &from, const TkrEntityInstance *table,
                                    QStringList &missing)
{
    QStringList wanted;
    for (const TkrAttribute *a : from)
        wanted << a->ColumnName();
    return PairedColumns(wanted, table, missing);
}

QString UnpairedColumnsText(const QStringList &missing)
{
    return u"列 %1 がモデルのテーブルにないため、インデックスの列を反映できません"_s.arg(missing.join(u", "_s));
}

// The list takes the model's columns the database's list names, or stays as
// it was when one of them has no column in the model: an index never ends
// with fewer columns than the database's.
bool FillColumns(TkrAttributeList &to, const TkrAttributeList &from, const TkrEntityInstance *table,
                 QStringList &missing)
{
    // Paired before the list is touched, which is what lets a refusal leave it whole. The caller
    // must hand in an empty missing: a name left from an earlier call would refuse the list too.
    const QList<TkrAttribute *> columns = PairedColumns(from, table, missing);
    if (!missing.isEmpty())
        return false;
    // An empty list on the database side pairs without a gap, so it empties the model's list and
    // counts as success.
    to.Clear();
    for (TkrAttribute *a : columns)
        to.Add(a);
    return true;
}

// The state of one update. It holds the tree, the model and the options by reference, so all three
// must outlive it, and its maps and lists describe a single run.
class TUpdater
{
public:
    TUpdater(const TkrDiffTree &tree, TkrModelInstance &m, const TkrModelUpdateOptions &o)
        : FTree(tree)
        , M(m)
        , O(o)
    {
    }
    // Called once per object: the result, the maps and the deletion answer are not reset between
    // runs.
    TkrModelUpdateResult Run();

private:
    void Table(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d);
    void Rules(TkrEntityInstance *e, const TkrEntityInstance *d);
    void PostObjects(TkrEntityInstance *e, const TkrEntityInstance *d);
    void View(const TkrDiffNode *n, TkrViewInstance *v, TkrViewInstance *w);
    void Attribute(const TkrDiffNode *n, TkrAttribute *a, TkrAttribute *da);
    void NewAttribute(const TkrDiffNode *n, TkrAttribute *da);
    void KeepLengths(const TkrDiffNode *n, TkrEntityInstance *e, const TkrEntityInstance *d);
    void Index(const TkrDiffNode *n, TkrIndex *mi, TkrIndex *di);
    void NewIndex(const TkrDiffNode *n, TkrIndex *di);
    bool IndexColumns(const TkrDiffNode *n, TkrIndex *mi, const TkrIndex *di);
    bool AddColumns(const TkrDiffNode *n, TkrIndex *mi, const TkrIndex *di);
    void Relation(const TkrDiffNode *n, TkrRelationInstance *mr, TkrRelationInstance *dr);
    void Trigger(const TkrDiffNode *n, TkrTrigger *mt, TkrTrigger *dt);
    // Const for its callers, though it fills the mutable pairing map on first need.
    TkrEntityInstance *ModelTable(const TkrEntityInstance *d) const;
    void PassOver(const TkrDiffNode *n, const QString &why) { FOut.PassedOver << PassedOverText(n, why); }

    const TkrDiffTree &FTree;
    TkrModelInstance &M;
    const TkrModelUpdateOptions &O;
    TkrModelUpdateResult FOut;
    // Zero while no mapping stands for the database. The ID goes to the module's reading of new
    // tables and views together with FMapDB.
    qint64 FMapID = 0;
    // The database side's names kept quoted go with what is taken from it, once.
    bool FQuotedTaken = false;
    void TakeQuotedNames(const TkrModelObject *d)
    {
        // Rows only in the model come here with null. They must not set the flag, or the first row
        // that does bring a database object would find the names marked as taken.
        if (FQuotedTaken || !d || !d->OwnerModel())
            return;
        FQuotedTaken = true;
        for (const QString &name : d->OwnerModel()->QuotedNames())
            M.KeepQuotedName(name);
    }
    // Stays empty unless the model holds several databases and the options name one.
    QString FMapDB;
    // The answer for tables and views alone. Columns, indexes, keys and triggers are deleted on
    // their row's mark without asking it.
    bool FDeleteAllowed = false;
    // The tables and views made by this run, kept so that they can be given figures on the page at
    // the end.
    QList<TkrEntityInstance *> FNewTables;
    QList<TkrViewInstance *> FNewViews;
    // A table taken from the database has no rows for its own foreign
    // keys: they are made with the others, from its node.
    QList<std::pair<const TkrDiffNode *, TkrRelationInstance *>> FNewTableKeys;
    // The model's table made from a database's one, whatever schema it took.
    QHash<const TkrEntityInstance *, TkrEntityInstance *> FTakenTables;
    // The model's table of each database table, as the comparison paired them.
    mutable QHash<const TkrEntityInstance *, TkrEntityInstance *> FPairedTables;
    // Set before the pairing pass begins, so the pass runs once even when it pairs nothing.
    mutable bool FAllPaired = false;
    // Tables whose columns the update added or took away: the comparison
    // showed no positions while the counts differed.
    QHash<TkrEntityInstance *, const TkrEntityInstance *> FColumnsChanged;
    // The keys and indexes the update changed or made, checked at the end.
    QList<std::pair<const TkrDiffNode *, TkrObjectRef<TkrModelObject>>> FTouchedIndexes;
    void ColumnsChanged(const TkrDiffNode *n);
    void PlaceColumns(TkrEntityInstance *e, const TkrEntityInstance *d);
};

TkrEntityInstance *TUpdater::ModelTable(const TkrEntityInstance *d) const
{
    // Looks in three places, the surest first: tables made in this run, then pairs the tree itself
    // showed, then the rule of names over all tables. The result is null when none of them knows
    // the table.
    if (!d)
        return nullptr;
    // A table taken in may have been given another schema, so a search by schema and name could
    // pass it by.
    if (TkrEntityInstance *taken = FTakenTables.value(d))
        return taken;
    if (TkrEntityInstance *paired = FPairedTables.value(d))
        return paired;
    // A table with no row of its own: paired as the comparison pairs them,
    // "t" and "T" two tables, a name the model spells in other case the
    // table of the only such name. Done once for all the database's tables.
    if (!FAllPaired && d->OwnerModel()) {
        FAllPaired = true;
        const TkrNameRule rule{M.DBOption.DBType, O.TableNamesFold};
        QStringList wanted, held;
        QList<TkrEntityInstance *> ds;
        for (TkrEntityInstance *x : d->OwnerModel()->Entities()) {
            // Schema and name are joined by a control character, so that schema A with table BC
            // and schema AB with table C stay two keys. The schema is put in upper case on both
            // sides, while the name keeps its case for the rule to judge.
            wanted << x->Schema().toUpper() + QChar(31) + x->PhysicalName();
            ds << x;
        }
        for (const TkrEntityInstance *e : M.Entities())
            held << e->Schema().toUpper() + QChar(31) + HeldName(M, e->PhysicalName());
        const QList<qsizetype> at = PairHeldNames(wanted, held, rule, TkrNameSpace::Tables);
        // Position i belongs to ds[i], filled alongside wanted. A pair that came from a row of the
        // tree stands and is not replaced by one found by name.
        for (qsizetype i = 0; i < at.size(); ++i)
            if (at[i] >= 0 && !FPairedTables.contains(ds[i]))
                FPairedTables.insert(ds[i], M.Entities()[at[i]]);
    }
    return FPairedTables.value(d);
}

// The order of the steps matters: what the model held is recorded first, then the walk changes
// tables, columns and indexes, then come the keys that join them, and last what depends on the
// finished tables.
TkrModelUpdateResult TUpdater::Run()
{
    // Lives until Run returns, so everything below, the page included, falls within this one
    // batch.
    TkrModelBatch batch(&M);
    // A DB mapping names the database of a multi-database model only; a
    // plain model gains none.
    for (TkrDBMapping *map : M.DBMappings())
        if (map->Database() == O.Database) {
            FMapID = map->ID();
            break;
        }
    if (M.DBOption.DBMulti && !O.Database.isEmpty()) {
        // Made only when the search above found none, so later updates from the same database use
        // the mapping again.
        if (FMapID == 0) {
            auto *map = new TkrDBMapping(&M, M.MaxID());
            map->SetName(O.Database);
            map->SetDatabase(O.Database);
            map->SetBackColor(0xFFFFFF);
            FMapID = map->ID();
        }
        FMapDB = O.Database;
    }

    // Counted and asked before the first change, and once for all tables and views. With nothing
    // to delete the question is not put, and without a ConfirmDeletions callback the answer is no.
    const TkrModelDeletions deletions = ModelDeletions(FTree);
    FDeleteAllowed = deletions.Any() && O.ConfirmDeletions && O.ConfirmDeletions(deletions);

    // Where the page's boxes stood, by object: a box the update makes grow
    // over its neighbours makes room once the walk is over.
    QHash<qint64, TRect> stood;
    // Taken before the walk, because the sizes are worked out again after it and the old
    // rectangles are needed to tell how far a box grew. Without a page nothing is recorded.
    if (O.Page)
        for (const TkrRectObject *box : O.Page->RItems())
            if (const TkrModelObject *o = box->ModelObject())
                stood.insert(o->ID(), box->OrgRect());

    const QList<TkrDiffNode *> order = DiffTreeOrder(FTree);
    // What each row had on the model's side before anything went: a row
    // whose object went with another is passed over, never taken for one
    // only in the database.
    QSet<const TkrDiffNode *> hadModel;
    for (const TkrDiffNode *n : order) {
        if (n->Data.Get())
            hadModel.insert(n);
        // Entered for marked and unmarked rows alike, since a key to be made may join a table
        // whose own row is not marked. The pointers stay good through the walk: Table deletes only
        // tables whose row has no database side, and those are not entered.
        if (auto *d = As<TkrEntityInstance>(n->Data2))
            if (auto *e = As<TkrEntityInstance>(n->Data))
                FPairedTables.insert(d, e);
    }
    QList<const TkrDiffNode *> relations;
    // Tables and views whose content a row changed: their boxes are sized
    // again once the walk is over, as an editor does after a save.
    QSet<const TkrDiffNode *> owners;
    // The database side holds the server's texts as read: what the model
    // cannot hold of them is named on the row that brought it.
    TkrXmlTextLoss loss;
    // Called straight after the work on a row, so that a loss is put down to that row and not to
    // the next one.
    const auto nameLoss = [&](const TkrDiffNode *n) {
        if (const QString lost = loss.Take(); !lost.isEmpty())
            PassOver(n, u"モデルに保存できない文字 %1 を除きました"_s.arg(lost));
    };
    for (const TkrDiffNode *n : order) {
        // A row of a deleted table is the usual case. A key that stood on both sides would now
        // show only its database side and be made anew.
        if (hadModel.contains(n) && !n->Data.Get())
            continue;
        if (n->Code() == scModel) {
            // Climbs from the marked row to the nearest row with a table or view of the model. A
            // table only in the database has none, so it adds no owner here, and many marked rows
            // of one table count once in the set.
            const TkrDiffNode *o = n;
            while (o && !As<TkrEntityInstance>(o->Data) && !As<TkrViewInstance>(o->Data))
                o = o->Parent;
            if (o)
                owners.insert(o);
        }
        // A name can be a table on one side and a view on the other. With a table in the model and
        // something else in the database the row is left to the tests below, so the table is not
        // taken for one to delete.
        if (As<TkrEntityInstance>(n->Data2) || (As<TkrEntityInstance>(n->Data) && !n->Data2.Get())) {
            Table(n, As<TkrEntityInstance>(n->Data), As<TkrEntityInstance>(n->Data2));
        } else if (As<TkrViewInstance>(n->Data2) || As<TkrViewInstance>(n->Data)) {
            View(n, As<TkrViewInstance>(n->Data), As<TkrViewInstance>(n->Data2));
        } else if (As<TkrAttribute>(n->Data2) || As<TkrAttribute>(n->Data)) {
            Attribute(n, As<TkrAttribute>(n->Data), As<TkrAttribute>(n->Data2));
        } else if (As<TkrIndex>(n->Data2) || As<TkrIndex>(n->Data)) {
            Index(n, As<TkrIndex>(n->Data), As<TkrIndex>(n->Data2));
        } else if (As<TkrRelationInstance>(n->Data2) || As<TkrRelationInstance>(n->Data)) {
            // Made after the walk, once every table the key joins is there.
            if (n->Code() == scModel)
                relations << n;
        } else if (n->Kind == TkrDiffNode::nkStorage && n->Code() == scModel && n->Parent) {
            // The settings have no object of their own on the row: they belong to the table or
            // index one level up. That owner must be there on both sides, and the model's storage
            // then takes the database's as a whole.
            const TkrDiffNode *owner = n->Parent;
            if (auto *e = As<TkrEntityInstance>(owner->Data); e && As<TkrEntityInstance>(owner->Data2))
                e->Storage().Assign(As<TkrEntityInstance>(owner->Data2)->Storage());
            else if (auto *x = As<TkrIndex>(owner->Data); x && As<TkrIndex>(owner->Data2))
                x->Storage().Assign(As<TkrIndex>(owner->Data2)->Storage());
        } else if (As<TkrTrigger>(n->Data2) || As<TkrTrigger>(n->Data)) {
            Trigger(n, As<TkrTrigger>(n->Data), As<TkrTrigger>(n->Data2));
        }
        nameLoss(n);
    }
    // Tested again, because the model's key may have gone since its row was put aside, for
    // instance with a table further down the tree.
    for (const TkrDiffNode *n : relations) {
        if (hadModel.contains(n) && !n->Data.Get())
            continue;
        Relation(n, As<TkrRelationInstance>(n->Data), As<TkrRelationInstance>(n->Data2));
        nameLoss(n);
    }
    // These keys have nothing in the model to replace, so the model's side is null. The node is
    // that of the new table, which is the row a refusal is reported on.
    for (const auto &[n, dr] : FNewTableKeys) {
        Relation(n, nullptr, dr);
        nameLoss(n);
    }
    // Waits until the last column has been added or removed, as PlaceColumns leaves a table alone
    // while the column counts differ.
    for (auto it = FColumnsChanged.cbegin(); it != FColumnsChanged.cend(); ++it)
        PlaceColumns(it.key(), it.value());
    // The row of a deleted table is among the owners too, as it was marked. Its reference is empty
    // by now and the test skips it.
    for (const TkrDiffNode *o : owners)
        if (TkrModelObject *object = o->Data.Get())
            object->CalcSize();
    // What was done is checked done: a key or index the update touched
    // that lists no column is named, never reported as taken over.
    for (const auto &[n, ref] : std::as_const(FTouchedIndexes))
        if (const TkrIndex *x = As<TkrIndex>(ref); x && x->Columns().Count() == 0 && !x->FuncIdx() &&
                                                  !x->PhysicalName().isEmpty())
            PassOver(n, u"インデックス %1 に列がありません"_s.arg(x->PhysicalName()));
    if (O.Page) {
        // Only boxes whose object had a rectangle before the walk are listed. Room is made for
        // them first, then the new figures are placed, and the lines come last, worked out from
        // what the page shows with the new figures on it.
        QList<std::pair<TkrRectObject *, TRect>> grown;
        for (TkrRectObject *box : O.Page->RItems())
            if (const TkrModelObject *o = box->ModelObject(); o && stood.contains(o->ID()))
                grown.append({box, stood.value(o->ID())});
        MakeRoomForGrownBoxes(O.Page, grown);
        PlaceImportedFigures(O.Page, FNewTables, FNewViews);
        AddMissingLines(O.Page, ShownObjects(O.Page));
    }
    return FOut;
}

// With both sides present the marked rows below decide what is taken. With one side the row's own
// mark decides: a table only in the database is read in, a table only in the model is deleted.
void TUpdater::Table(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d)
{
    TakeQuotedNames(d);
    if (e && d) {
        for (const TkrDiffNode *r : MarkedRows(n)) {
            // The row's caption selects the property, so these texts must equal the captions the
            // comparison writes. A caption without a branch changes nothing here.
            const QString &l = r->Text;
            if (l == u"エンティティ名"_s)
                e->SetName(d->Name());
            else if (l == u"定義"_s)
                e->SetDefinition(d->Definition());
            else if (l == u"ストレージエンジン"_s)
                e->SetEngine(d->Engine());
            else if (l == u"IM列ストア（表単位）"_s)
                e->InMemory() = d->InMemory();
            else if (l == u"制約"_s)
                Rules(e, d);
            else if (const QString type = PgTypeRowName(l); !type.isEmpty()) {
                // The model's statement of the type gives way to the server's.
                if (r->SubItems[2] == kNotExists)
                    PassOver(r, u"データベースにこの型はありません"_s);
                else
                    e->SetPreSQL(PgReplaceTypeStatement(e->PreSQL(), GetTerminator(dtPostgreSQL), PgTypeKey(type),
                                                        r->SubItems[2]));
            }
            else if (l == kPgPostSQLRow)
                PostObjects(e, d);
        }
        return;
    }
    // A one-sided table whose row is not marked stays as it is on both sides.
    if (n->Code() != scModel)
        return;
    if (d) {
        if (!O.Module) {
            PassOver(n, u"データベースに接続されていません"_s);
            return;
        }
        // Read from the server into the model, not copied from the comparison's object, hence the
        // need for a connected module. When no table comes back, nothing is entered or counted.
        if (TkrEntityInstance *ne =
                O.Module->ReverseEntity(&M, d->Schema(), d->PhysicalName(), FMapID, FMapDB)) {
            // A table read under the schema StandInFor names is moved to SchemaStandIn, ignoring
            // case. With StandInFor "APP" and SchemaStandIn "MAIN", a table read as "app" ends in
            // "MAIN", and other schemas are left alone.
            if (!O.SchemaStandIn.isEmpty() && ne->Schema().compare(O.StandInFor, Qt::CaseInsensitive) == 0)
                ne->SetSchema(O.SchemaStandIn);
            KeepLengths(n, ne, d);
            FNewTables << ne;
            // Entered for Relation, which gets only the database's table and must find the one
            // made here.
            FTakenTables.insert(d, ne);
            // Only keys in which this table is the child are put aside: those in which it is the
            // parent belong to the other table. Logical ones are left out. They wait until the
            // walk is over because the parent may itself be a table still to be read.
            for (TkrRelationInstance *r : d->Relations())
                if (r->ChildEntity() == d && r->ShowType() != stLogical)
                    FNewTableKeys.append({n, r});
            ++FOut.TablesAdded;
        }
        return;
    }
    if (!FDeleteAllowed) {
        PassOver(n, u"削除は確認されていません"_s);
        return;
    }
    // The rows below this one lose their objects with it. Run passes over them through hadModel
    // when the walk reaches them.
    delete e;
    ++FOut.TablesDeleted;
}

// A model whose type table lacks a type (one switched from another target
// keeps the table it had) reads that type without its length; the
// comparison's own read, with the target's full table, has it.
void TUpdater::KeepLengths(const TkrDiffNode *n, TkrEntityInstance *e, const TkrEntityInstance *d)
{
    // Both read from the server: the same spelling is the same column.
    QHash<QString, const TkrAttribute *> read;
    read.reserve(d->Attributes().Count());
    for (const TkrAttribute *a : d->Attributes())
        read.insert(a->ColumnName(), a);
    for (TkrAttribute *a : e->Attributes()) {
        const TkrAttribute *twin = read.value(a->ColumnName());
        // Only a column that came in with neither length nor scale, while its twin has one, needs
        // help. One with any size of its own is left as read.
        if (!twin || a->DataLength() != 0 || a->DataScale() != 0 ||
            (twin->DataLength() == 0 && twin->DataScale() == 0))
            continue;
        // A length belongs to its type: when the model read the column as another type, putting
        // the twin's length on it would state something the server does not have, so the row is
        // reported instead.
        if (a->DataType().compare(twin->DataType(), Qt::CaseInsensitive) != 0) {
            PassOver(n, u"列 "_s + a->ColumnName() + u" の型 "_s + twin->GetStrType() +
                            u" の長さをモデルに持てないため、"_s + a->DataType() + u" として読みました"_s);
            continue;
        }
        // A twin of VARCHAR(20) read here as VARCHAR with length 0 gets its 20 back, and the scale
        // goes with it.
        a->SetDataLength(twin->DataLength());
        a->SetDataScale(twin->DataScale());
    }
}

// The model's post-SQL takes the database's indexes and constraints in
// place of its own; its other statements stay.
void TUpdater::PostObjects(TkrEntityInstance *e, const TkrEntityInstance *d)
{
    // The model's remaining statements come first and the database's objects after them, each with
    // its own terminator. When the database has no such objects, the model's are still taken out.
    QStringList lines;
    if (const QString rest = PgPostWithoutObjects(e->PostSQL(), e->PhysicalName()); !rest.isEmpty())
        lines << rest;
    for (const TkrPgPostObject &o : PgPostObjects(d->PostSQL(), d->PhysicalName()))
        lines << o.Statement << GetTerminator(dtPostgreSQL);
    e->SetPostSQL(lines.join(u"\r\n"_s));
    e->TellChanged();
}

// Makes the model's rules match the database's by name. Model A, B against database B, C: A is
// removed, B takes the database's value, C is added.
void TUpdater::Rules(TkrEntityInstance *e, const TkrEntityInstance *d)
{
    TkrTabRuleList &mr = e->Rules();
    const TkrTabRuleList &dr = d->Rules();
    // Runs from the end, so that deleting a rule does not shift the ones still to be looked at.
    for (qsizetype i = mr.Count() - 1; i >= 0; --i) {
        const qsizetype j = dr.IndexOf(mr.GetName(i));
        if (j < 0)
            mr.Delete(i);
        else
            mr.SetValue(i, TrimBlank(dr.GetValue(j)));
    }
    // What is left in the model by now is what both sides have, so a name not found here is one
    // only the database knows.
    for (qsizetype j = dr.Count() - 1; j >= 0; --j)
        if (mr.IndexOf(dr.GetName(j)) < 0)
            mr.Add(dr.GetName(j), dr.GetValue(j), dr.GetDeferrable(j));
    e->TellChanged();
}

// Serves two kinds of row: the view itself and, told apart by the image, one of its columns. The
// same caption can stand under both, as 定義 does, so each branch asks which of the two it is.
void TUpdater::View(const TkrDiffNode *n, TkrViewInstance *v, TkrViewInstance *w)
{
    TakeQuotedNames(w);
    if (v && w) {
        const bool columnNode = n->Image == kImageAttribute;
        for (const TkrDiffNode *r : MarkedRows(n)) {
            const QString &l = r->Text;
            // The model's column is found by the row's text, the database's by the row's place
            // among its siblings. They are separate positions in separate lists.
            qsizetype k = -1;
            if (columnNode)
                for (qsizetype i = 0; i < v->Columns().Count(); ++i)
                    if (v->Columns().GetValue(i) == n->Text) {
                        k = i;
                        break;
                    }
            // The database's column at the same place in its list.
            qsizetype pos = -1;
            if (columnNode && n->Parent)
                for (qsizetype i = 0; i < n->Parent->Count(); ++i)
                    if (n->Parent->Child(i) == n)
                        pos = i;
            // Both positions must be good before either list is indexed. A third column row has
            // pos 2: with only two columns in the database's view it is out of range, and the row
            // is reported.
            const bool inRange = k >= 0 && pos >= 0 && pos < w->Columns().Count();
            if (l == u"ビュー名"_s && !columnNode) {
                v->SetName(w->Name());
            } else if (l == u"論理名"_s && columnNode) {
                if (inRange) {
                    v->Columns().SetName(k, w->Columns().GetName(pos));
                    v->Columns().SetValue(k, w->Columns().GetValue(pos));
                    v->Columns().SetAlias(k, w->Columns().GetAlias(pos));
                    v->Columns().SetDefinition(k, w->Columns().GetDefinition(pos));
                } else {
                    PassOver(r, u"ビューの列がありません"_s);
                }
            } else if (l == u"定義"_s) {
                if (!columnNode)
                    v->SetDefinition(w->Definition());
                else if (inRange)
                    v->Columns().SetDefinition(k, w->Columns().GetDefinition(pos));
                else
                    PassOver(r, u"ビューの列がありません"_s);
            } else if (l == u"DDL"_s && !columnNode) {
                // The text is set first because ParseDDL works on what the view holds.
                v->SetDDL(w->DDL());
                v->ParseDDL();
            }
            v->TellChanged();
        }
        return;
    }
    if (n->Code() != scModel)
        return;
    if (w) {
        if (!O.Module) {
            PassOver(n, u"データベースに接続されていません"_s);
            return;
        }
        if (TkrViewInstance *nv = O.Module->ReverseView(&M, w->GetSchema(), w->PhysicalName(), FMapID, FMapDB)) {
            // The same change of schema as for a table read in.
            if (!O.SchemaStandIn.isEmpty() && nv->GetSchema().compare(O.StandInFor, Qt::CaseInsensitive) == 0)
                nv->SetSchema(O.SchemaStandIn);
            // The text the comparison showed replaces what the reading gave, so the model holds
            // exactly what was marked, and it is parsed again for that reason.
            nv->SetDDL(w->DDL());
            nv->ParseDDL();
            FNewViews << nv;
            ++FOut.ViewsAdded;
        }
        return;
    }
    if (!FDeleteAllowed) {
        PassOver(n, u"削除は確認されていません"_s);
        return;
    }
    delete v;
    ++FOut.ViewsDeleted;
}

// Run calls this with at least one side present. Both sides mean single properties to copy, the
// database's alone a new column, the model's alone a column to remove.
void TUpdater::Attribute(const TkrDiffNode *n, TkrAttribute *a, TkrAttribute *da)
{
    if (a && da) {
        TkrEntityInstance *e = a->Entity();
        for (const TkrDiffNode *r : MarkedRows(n)) {
            const QString &l = r->Text;
            if (l == u"位置"_s) {
                bool ok = false;
                // The position in the row counts from 1 and the list from 0. In a table of five
                // columns "3" moves to index 2 and "9" is held at index 4, while a text that is no
                // number sends the column to the end.
                const qsizetype p = r->SubItems[2].toLongLong(&ok);
                TkrAttributeList &list = e->Attributes();
                const qsizetype from = list.IndexOf(a);
                const qsizetype to = ok ? qBound<qsizetype>(0, p - 1, list.Count() - 1) : list.Count() - 1;
                if (from >= 0 && from != to)
                    list.Move(from, to);
                e->TellChanged();
            } else if (l == u"属性名"_s) {
                a->SetName(da->Name());
            } else if (l == u"データタイプ"_s) {
                a->SetDataType(da->DataType());
                a->SetDataLength(da->DataLength());
                a->SetDataScale(da->DataScale());
            } else if (l == u"必須"_s) {
                a->SetNotNull(da->NotNull());
            } else if (l == u"デフォルト"_s) {
                // The column is parted from its domain first, then given the database's default as
                // its own.
                a->SetDomainObject(nullptr);
                a->SetDefaultValue(da->DefaultValue());
            } else if (l == u"制約"_s) {
                a->SetRuleName(da->RuleName());
                a->SetRuleValue(da->RuleValue());
            } else if (l == u"定義"_s) {
                a->SetDefinition(da->Definition());
            } else if (l == u"照合順序"_s &&
                       (O.DBType == dtSQLServer || O.DBType == dtSQLAzure || O.DBType == dtMySQL ||
                        O.DBType == dtPostgreSQL)) {
                a->SetCollate(da->Collate());
            } else if (l == u"IM列ストア（列単位）"_s) {
                a->InMemory().SetUsed(da->InMemory().Used());
                a->InMemory().SetComp(da->InMemory().Comp());
            } else if (l == u"論理属性"_s) {
                // The database has the column, so it takes this type whatever the database's
                // object holds.
                a->SetColumnType(stAll);
            }
        }
        return;
    }
    if (n->Code() != scModel)
        return;
    if (da) {
        // The column is made first, then its table is noted for PlaceColumns, which checks the
        // order of the whole list at the end.
        NewAttribute(n, da);
        ColumnsChanged(n);
        return;
    }
    // Only in the model: its table's rows decide, not the deletion question.
    ColumnsChanged(n);
    // Taken out of the primary key while the column still exists, so the key is changed before its
    // member goes.
    if (a->IsPrimaryKey())
        a->SetIsPrimaryKey(false);
    delete a;
}

// Makes the column in the model's table two levels up, copies its properties, then moves it to its
// place. With no table in the model the row is reported and nothing is made.
void TUpdater::NewAttribute(const TkrDiffNode *n, TkrAttribute *da)
{
    const TkrDiffNode *tableNode = Up(n, 2);
    auto *e = tableNode ? As<TkrEntityInstance>(tableNode->Data) : nullptr;
    if (!e) {
        PassOver(n, u"モデルにテーブルがありません"_s);
        return;
    }
    auto *a = new TkrAttribute(e, M.MaxID());
    a->SetName(da->Name());
    a->SetColumnName(da->ColumnName());
    a->SetDataType(da->DataType());
    a->SetDataLength(da->DataLength());
    a->SetDataScale(da->DataScale());
    a->SetNotNull(da->NotNull());
    a->SetDefaultValue(da->DefaultValue());
    a->SetRuleName(da->RuleName());
    a->SetRuleValue(da->RuleValue());
    a->SetDefinition(da->Definition());
    if (O.DBType == dtSQLServer || O.DBType == dtSQLAzure)
        a->SetCollate(da->Collate());
    if (da->IsPrimaryKey())
        a->SetIsPrimaryKey(true);
    // At its place in the database, after the nearest column before it that
    // the model has: appended, it would show as a move in the next round.
    TkrAttributeList &list = e->Attributes();
    // Stays 0 when no column before it is found, which puts the new one first.
    qsizetype to = 0;
    if (const TkrEntityInstance *d = da->Entity()) {
        QHash<QString, qsizetype> at;
        at.reserve(list.Count());
        // The new column is left out of the map, so it can't be taken for its own neighbour.
        for (qsizetype i = 0; i < list.Count(); ++i)
            if (list[i] != a)
                at.insert(list[i]->ColumnName().toUpper(), i);
        const TkrAttributeList &dbList = d->Attributes();
        // Walks back from the column's place in the database. With A, N, B there and A, B here
        // plus N at index 2, the nearest earlier column is A at 0, so N moves to 1 and the list
        // reads A, N, B.
        for (qsizetype i = dbList.IndexOf(da) - 1; i >= 0; --i)
            if (const auto it = at.constFind(dbList[i]->ColumnName().toUpper()); it != at.cend()) {
                to = *it + 1;
                break;
            }
    }
    if (const qsizetype from = list.IndexOf(a); from >= 0 && from != to)
        list.Move(from, to);
}

// Notes a table only when it stands on both sides, since there is no order to follow otherwise.
// Several changed columns of one table leave one entry.
void TUpdater::ColumnsChanged(const TkrDiffNode *n)
{
    const TkrDiffNode *tableNode = Up(n, 2);
    auto *e = tableNode ? As<TkrEntityInstance>(tableNode->Data) : nullptr;
    auto *d = tableNode ? As<TkrEntityInstance>(tableNode->Data2) : nullptr;
    if (e && d)
        FColumnsChanged.insert(e, d);
}

// Once the model's table holds the database's columns, they stand in the
// database's order: the next comparison, now showing positions, finds none.
void TUpdater::PlaceColumns(TkrEntityInstance *e, const TkrEntityInstance *d)
{
    TkrAttributeList &list = e->Attributes();
    const TkrAttributeList &dbList = d->Attributes();
    // With columns still differing in number there is no full order to give, and the list stays as
    // it is.
    if (list.Count() != dbList.Count())
        return;
    QHash<QString, qsizetype> dbAt;
    dbAt.reserve(dbList.Count());
    for (qsizetype i = 0; i < dbList.Count(); ++i)
        dbAt.insert(dbList[i]->ColumnName().toUpper(), i);
    QList<TkrAttribute *> order(list.Count(), nullptr);
    for (TkrAttribute *a : list) {
        // A name the database lacks, or a second column claiming the same place, ends the work
        // before the first move, so a table is not left half sorted. Equal counts and no double
        // place mean that order has no gap afterwards.
        const auto it = dbAt.constFind(a->ColumnName().toUpper());
        if (it == dbAt.cend() || order[*it])
            return;
        order[*it] = a;
    }
    bool moved = false;
    // Places before i are settled, so each column comes from further back. C, A, B to be A, B, C:
    // A moves from 1 to 0 giving A, C, B, then B from 2 to 1, and C already stands at 2.
    for (qsizetype i = 0; i < order.size(); ++i)
        if (const qsizetype from = list.IndexOf(order[i]); from != i) {
            list.Move(from, i);
            moved = true;
        }
    if (moved)
        e->TellChanged();
}

// Takes over an index's columns and their order flags together. False means a column had no
// partner, the reason is reported, and both lists are as before.
bool TUpdater::IndexColumns(const TkrDiffNode *n, TkrIndex *mi, const TkrIndex *di)
{
    TkrEntityInstance *e = mi->Entity();
    // The flags go by position, and the positions are about to change. They are saved by column
    // first, so a column that stays can find its own again.
    QHash<const TkrAttribute *, QString> keptColumns;
    for (qsizetype i = 0; i < mi->Columns().Count(); ++i)
        if (mi->DescendingAt(i))
            keptColumns.insert(mi->Columns()[i], mi->IsDescending().at(i));
    QStringList missing;
    if (!FillColumns(mi->Columns(), di->Columns(), e, missing)) {
        PassOver(n, UnpairedColumnsText(missing));
        return false;
    }
    // The database's order where its reading takes it; elsewhere a column
    // keeps the order the model gave it.
    mi->IsDescending().clear();
    if (IndexOrderCompared(O.DBType, mi->IndexType(), mi->ColumnStore()) &&
        (O.DBType != dtMySQL || O.IndexOrderKept)) {
        const QStringList &flags = di->IsDescending();
        // One flag per column: a shorter or empty list from the database is filled up with false.
        for (qsizetype i = 0; i < mi->Columns().Count(); ++i)
            mi->IsDescending() << (flags.isEmpty() ? BoolToText(false)
                                                   : i < flags.size() ? flags.at(i) : BoolToText(false));
    } else if (!keptColumns.isEmpty()) {
        // With B descending in the model's A, B and the database's columns B, C, the new list gets
        // B's kept flag and then false for C. If no column was descending, the flags stay empty.
        for (qsizetype i = 0; i < mi->Columns().Count(); ++i)
            mi->IsDescending() << keptColumns.value(mi->Columns()[i], BoolToText(false));
    }
    return true;
}

bool TUpdater::AddColumns(const TkrDiffNode *n, TkrIndex *mi, const TkrIndex *di)
{
    QStringList missing;
    if (!FillColumns(mi->AddColumns(), di->AddColumns(), mi->Entity(), missing)) {
        PassOver(n, UnpairedColumnsText(missing));
        return false;
    }
    // The switch follows the list, so it is on exactly when there are columns to add.
    mi->SetAddColumn(di->AddColumns().Count() > 0);
    return true;
}

void TUpdater::Index(const TkrDiffNode *n, TkrIndex *mi, TkrIndex *di)
{
    // Kept as a reference, not a pointer, so an index deleted later in the walk is skipped by the
    // check at the end. That check also passes over function indexes and those without a name, as
    // they may rightly list no columns.
    if (mi && di && !MarkedRows(n).isEmpty())
        FTouchedIndexes.append({n, TkrObjectRef<TkrModelObject>(mi)});
    if (mi && di) {
        TkrEntityInstance *e = mi->Entity();
        for (const TkrDiffNode *r : MarkedRows(n)) {
            const QString &l = r->Text;
            if (l == u"インデックス名"_s) {
                mi->SetPhysicalName(di->PhysicalName());
            } else if (l == u"インデックスタイプ"_s) {
                mi->SetIndexType(di->IndexType());
            } else if (l == u"クラスタ化"_s) {
                mi->SetClustered(di->Clustered());
            } else if (l == u"DEFERRABLE"_s) {
                mi->SetDeferrable(di->Deferrable());
                mi->SetInitiallyImmediate(di->InitiallyImmediate());
            } else if (l == u"カラム名"_s) {
                // The primary key needs more than its list changed: each column of the table also
                // carries its own membership.
                const bool primary = e->PrimaryKey() == mi;
                QStringList missing;
                // Tried out before any membership is touched. Without this a refusal by
                // IndexColumns would come after the old key had been taken apart.
                PairedColumns(di->Columns(), e, missing);
                if (!missing.isEmpty()) {
                    PassOver(r, UnpairedColumnsText(missing));
                    continue;
                }
                if (primary) {
                    // A column leaving the key takes the database's NOT NULL.
                    const TkrEntityInstance *d = di->Entity();
                    // Columns of the database without a partner don't matter here, so this list is
                    // filled and not read.
                    QStringList none;
                    QHash<const TkrAttribute *, const TkrAttribute *> dbOf;
                    if (d) {
                        const QList<TkrAttribute *> paired = PairedColumns(d->Attributes(), e, none);
                        for (qsizetype i = 0; i < paired.size(); ++i)
                            if (paired[i])
                                dbOf.insert(paired[i], d->Attributes()[i]);
                    }
                    // Every column of the old key is let go, also those that stay in it, and takes
                    // the database's NOT NULL if it has a partner. From A, B to A both are let go,
                    // then the new list is filled with A and RefreshPrimaryKey follows.
                    for (TkrAttribute *a : e->Attributes())
                        if (a->IsPrimaryKey()) {
                            a->ApplyKeyMembership(false);
                            if (const TkrAttribute *da = dbOf.value(a))
                                a->SetNotNull(da->NotNull());
                        }
                }
                IndexColumns(r, mi, di);
                if (primary)
                    e->RefreshPrimaryKey();
            } else if (l == u"付加列"_s) {
                AddColumns(r, mi, di);
            } else if (l == u"ファンクション索引"_s) {
                mi->SetFuncIdx(di->FuncIdx());
                mi->SetFuncIdxDefinition(di->FuncIdxDefinition());
            }
            // Done for each marked row, whatever its caption.
            mi->SetColumnStore(di->ColumnStore());
            // Single storage options have rows of their own and are taken one at a time, unlike
            // the storage row in Run, which takes them all.
            if (l == u"Fill Factor"_s)
                mi->Storage().SetFillFactor(di->Storage().FillFactor());
            else if (l == u"ページロックを許可"_s)
                mi->Storage().SetAllowPageLocks(di->Storage().AllowPageLocks());
            else if (l == u"挿入時のエラーを無視する"_s)
                mi->Storage().SetIgnoreDupKey(di->Storage().IgnoreDupKey());
            mi->TellChanged();
        }
        return;
    }
    if (n->Code() != scModel)
        return;
    if (di) {
        NewIndex(n, di);
        return;
    }
    // The primary key always exists: it only loses its columns.
    TkrEntityInstance *e = mi->Entity();
    // The members are let go one by one before the list is cleared. The empty key that remains is
    // the one NewIndex fills when a primary key is taken from the database later.
    if (e && e->PrimaryKey() == mi) {
        for (TkrAttribute *a : e->Attributes())
            if (a->IsPrimaryKey())
                a->ApplyKeyMembership(false);
        mi->Columns().Clear();
        mi->IsDescending().clear();
        mi->SetPhysicalName(QString());
        e->RefreshPrimaryKey();
        mi->TellChanged();
        return;
    }
    delete mi;
}

void TUpdater::NewIndex(const TkrDiffNode *n, TkrIndex *di)
{
    const TkrDiffNode *tableNode = Up(n, 2);
    auto *e = tableNode ? As<TkrEntityInstance>(tableNode->Data) : nullptr;
    if (!e) {
        PassOver(n, u"モデルにテーブルがありません"_s);
        return;
    }
    // Made only when the model has every column it lists: never an index
    // without its columns.
    QStringList missing;
    // Both lists report into the same missing, so the row gets one message with every absent
    // column. Once it is empty, the filling further down finds a partner for each column.
    PairedColumns(di->Columns(), e, missing);
    PairedColumns(di->AddColumns(), e, missing);
    if (!missing.isEmpty()) {
        PassOver(n, UnpairedColumnsText(missing));
        return;
    }
    TkrIndex *x = nullptr;
    // A table has one primary key, so the model's is filled when it is empty. If it already has
    // columns, the database's key comes in as a new itUniqueC index beside it.
    if (di->IndexType() == itPrimary && e->PrimaryKey() && e->PrimaryKey()->Columns().Count() == 0) {
        x = e->PrimaryKey();
    } else {
        x = new TkrIndex(e, M.MaxID());
        x->SetIndexType(di->IndexType() == itPrimary ? itUniqueC : di->IndexType());
    }
    x->SetName(di->Name());
    x->SetPhysicalName(di->PhysicalName());
    x->SetClustered(di->Clustered());
    x->SetDefinition(di->Definition());
    // The type must be set by now, because IndexColumns asks for it when it decides whose order
    // flags to take.
    IndexColumns(n, x, di);
    AddColumns(n, x, di);
    FTouchedIndexes.append({n, TkrObjectRef<TkrModelObject>(x)});
    x->SetFuncIdx(di->FuncIdx());
    x->SetFuncIdxDefinition(di->FuncIdxDefinition());
    x->SetColumnStore(di->ColumnStore());
    x->Storage().Assign(di->Storage());
    // Only the primary key has membership on the columns to bring in line with its new list.
    if (x == e->PrimaryKey())
        e->RefreshPrimaryKey();
    x->TellChanged();
}

// A changed key is not edited but replaced: the new one is made from the database's and the
// model's old one deleted. Without a database side the old one is only deleted. Each refusal
// returns before the delete, so a key that can't be remade stays.
void TUpdater::Relation(const TkrDiffNode *n, TkrRelationInstance *mr, TkrRelationInstance *dr)
{
    if (!dr) {
        if (mr)
            delete mr;
        return;
    }
    // Both tables first: the model's key goes only once its replacement can
    // be made.
    TkrEntityInstance *p = ModelTable(dr->ParentEntity());
    TkrEntityInstance *c = ModelTable(dr->ChildEntity());
    if (!p || !c) {
        PassOver(n, u"親または子のテーブルがモデルにありません"_s);
        return;
    }
    // The parent's index is sought by physical name, ignoring case. When the names differ but the
    // database's key points at its primary key, the model's primary key serves. With neither found
    // the relationship is made without an index and without linked columns.
    TkrIndex *key = nullptr;
    if (const TkrIndex *dk = dr->Index())
        for (TkrIndex *x : p->Indexes())
            if (x->PhysicalName().compare(dk->PhysicalName(), Qt::CaseInsensitive) == 0) {
                key = x;
                break;
            }
    if (!key && dr->Index() && dr->ParentEntity() && dr->Index() == dr->ParentEntity()->PrimaryKey())
        key = p->PrimaryKey();
    // The child's columns paired by the server's rule of names, as the
    // comparison pairs them; a key with a column the model's child lacks is
    // not made.
    QList<std::pair<TkrAttribute *, TkrAttribute *>> links; // parent's, child's
    if (key && dr->Index()) {
        const TkrAttributeList &dcols = dr->Index()->Columns();
        QStringList dchildren;
        QList<TkrAttribute *> parents;
        // Columns of the two indexes are matched by position, up to the shorter one. The two lists
        // grow together, so entry i of both belongs to one link: key columns X, Y with child
        // columns PX, PY give X to PX and Y to PY.
        for (qsizetype i = 0; i < key->Columns().Count() && i < dcols.Count(); ++i)
            if (const TkrAttribute *dchild = dr->GetChildAttr(dcols[i])) {
                dchildren << dchild->ColumnName();
                parents << key->Columns()[i];
            }
        QStringList missing;
        const QList<TkrAttribute *> children = PairedColumns(dchildren, c, missing);
        // Past this test each entry of children is a real column, so the links below hold no null.
        if (!missing.isEmpty()) {
            PassOver(n, u"列 %1 がモデルの子テーブルにないため、外部キーを反映できません"_s.arg(
                            missing.join(u", "_s)));
            return;
        }
        for (qsizetype i = 0; i < children.size(); ++i)
            links.append(std::make_pair(parents[i], children[i]));
    }
    if (mr)
        delete mr;
    // Made as a reader makes one: the child's columns that carry the key are
    // linked, so none is made anew for it.
    M.BeginUpdate();
    // The links are added and the index set within the same update, before EndUpdate, so the
    // relationship is whole when the update closes.
    auto *r = new TkrRelationInstance(&M, M.MaxID(), p, c);
    for (const auto &[pcol, child] : std::as_const(links))
        if (!child->FKItems().IndexOf(r))
            child->FKItems().Add(r, pcol, r->ID(), pcol->ID());
    r->SetIndex(key);
    r->SetRelationType(dr->RelationType());
    r->SetNotNulls(dr->NotNulls());
    M.EndUpdate();
    // The rest are properties of the relationship alone and are copied once its tables, index and
    // columns stand.
    r->SetPhysicalName(dr->PhysicalName());
    r->SetCardinality(dr->Cardinality());
    r->SetCardinalityConst(dr->CardinalityConst());
    r->SetVerbPtoC(dr->VerbPtoC());
    r->SetVerbCtoP(dr->VerbCtoP());
    r->SetDefinition(dr->Definition());
    r->SetShowType(dr->ShowType());
    r->SetParentInsert(dr->ParentInsert());
    r->SetParentUpdate(dr->ParentUpdate());
    r->SetParentDelete(dr->ParentDelete());
    r->SetChildInsert(dr->ChildInsert());
    r->SetChildUpdate(dr->ChildUpdate());
    r->SetChildDelete(dr->ChildDelete());
    r->SetDeferrable(dr->Deferrable());
    r->SetInitiallyImmediate(dr->InitiallyImmediate());
    r->TellChanged();
}

// With both sides only the DDL can be taken. A trigger only in the model is deleted on its mark,
// and one only in the database is made in the model's table two levels up.
void TUpdater::Trigger(const TkrDiffNode *n, TkrTrigger *mt, TkrTrigger *dt)
{
    if (mt && dt) {
        for (const TkrDiffNode *r : MarkedRows(n))
            if (r->Text == u"DDL"_s)
                mt->SetDDL(dt->DDL());
        return;
    }
    if (n->Code() != scModel)
        return;
    if (mt) {
        delete mt;
        return;
    }
    const TkrDiffNode *tableNode = Up(n, 2);
    auto *e = tableNode ? As<TkrEntityInstance>(tableNode->Data) : nullptr;
    if (!e) {
        PassOver(n, u"モデルにテーブルがありません"_s);
        return;
    }
    auto *t = new TkrTrigger(e, M.MaxID());
    t->SetName(dt->Name());
    // The schema comes from the database's table, or is empty when the trigger has none, while the
    // mapping comes from the model's table it now belongs to.
    t->Setschema(dt->Entity() ? dt->Entity()->Schema() : QString());
    t->SetDDL(dt->DDL());
    t->SetDBMappingID(e->DBMappingID());
}

} // namespace

// Counts the tables and views an update would delete: marked, with a model side and nothing in the
// database. Run puts these numbers to the user before it changes anything. Other objects only in
// the model are not counted.
TkrModelDeletions ModelDeletions(const TkrDiffTree &tree)
{
    TkrModelDeletions out;
    for (const TkrDiffNode *n : DiffTreeOrder(tree)) {
        if (n->Code() != scModel || n->Data2.Get())
            continue;
        if (As<TkrEntityInstance>(n->Data))
            ++out.Tables;
        else if (As<TkrViewInstance>(n->Data))
            ++out.Views;
    }
    return out;
}

// Each call gets a fresh updater, so pairings and the deletion answer of one update don't reach
// into the next.
TkrModelUpdateResult UpdateModel(const TkrDiffTree &tree, TkrModelInstance &model,
                                 const TkrModelUpdateOptions &options)
{
    TUpdater updater(tree, model, options);
    return updater.Run();
}
