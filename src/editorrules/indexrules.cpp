/*
 * Holds the rules for editing one index: what a form shows, which choices it allows, what is
 * refused and what is stored. ReadIndex or NewIndexInput produces the input, Load hands its kind
 * and flags to TkrIndexOptions, and each later change of kind or box cascades from there.
 * KeepHiddenOptions has to run before CheckIndex and WriteIndex, because both work on the flags it
 * restores. CheckIndex changes nothing, while WriteIndex and DeleteIndex alter the entity and its
 * indexes.
 */
#include "editorrules/indexrules.h"

#include <QSet>

#include "common/kroption.h"
#include "common/krutils.h"
#include "editorrules/entityregister.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/figureintf.h"
#include "model/modelinstance.h"
#include "model/relationship.h"

using namespace Qt::StringLiterals;

TkrIndexInput ReadIndex(const TkrIndex &x)
{
    TkrIndexInput in;
    in.Name = x.Name();
    in.PhysicalName = x.PhysicalName();
    in.Kind = int(x.IndexType());
    in.Clustered = x.Clustered();
    in.Deferrable = x.Deferrable();
    in.AddColumn = x.AddColumn();
    in.FuncIdx = x.FuncIdx();
    in.ColumnStore = x.ColumnStore();
    in.FuncIdxDefinition = x.FuncIdxDefinition();
    in.Definition = x.Definition();
    // Both lists grow in the same loop, so position i means the same key column in each;
    // WriteIndex pairs them by position again.
    for (qsizetype i = 0; i < x.Columns().Count(); ++i) {
        in.Columns << x.Columns().GetItem(i);
        in.Descending << x.DescendingAt(i);
    }
    for (TkrAttribute *a : x.AddColumns())
        in.AddColumns << a;
    return in;
}

TkrIndexInput NewIndexInput(TkrDatabaseType db)
{
    TkrIndexInput in;
    // CheckIndex refuses itUniqueC for HiRDB, so a new index there has to start as another kind.
    in.Kind = db == dtHiRDB ? itUniqueK : itUniqueC;
    return in;
}

bool StoredDescending(const TkrIndex *x, const TkrAttribute *a)
{
    if (!x)
        return false;
    // IndexOf gives -1 for an attribute that is no key column, so i must be tested before
    // DescendingAt is asked.
    const qsizetype i = x->Columns().IndexOf(a);
    return i >= 0 && x->DescendingAt(i);
}

QStringList IndexPageCells(const TkrIndex &x, TkrDatabaseType db)
{
    // The index type's number picks the text, so the order here must follow the enum: itPrimary,
    // itUniqueC, itUniqueK, itNonUnique.
    static const QString kinds[] = {u"主キー"_s, u"重複不可制約"_s, u"重複不可キー"_s, u"重複可能キー"_s};
    const QString kind = kinds[x.IndexType()];
    // A function index shows its expression; its columns are not its key.
    if (x.FuncIdx()) {
        if (db == dtOracle || db == dtPostgreSQL)
            return {x.Name(), x.PhysicalName(), kind + u"(ファンクション索引)"_s, x.FuncIdxDefinition()};
        return {x.Name(), x.PhysicalName(), kind, QString()};
    }
    if (x.Columns().Count() == 0)
        return {};
    const bool sqlServer = db == dtSQLServer || db == dtSQLAzure;
    const bool orders = db == dtSQLServer && !x.IsDescending().isEmpty();
    QStringList names;
    for (qsizetype i = 0; i < x.Columns().Count(); ++i)
        names << x.Columns().GetItem(i)->Name() + (orders && x.DescendingAt(i) ? u" DESC"_s : QString());
    QString columns = names.join(u", "_s);
    if (sqlServer && x.AddColumns().Count() > 0) {
        QStringList added;
        for (TkrAttribute *a : x.AddColumns())
            added << a->Name();
        columns += u'(' + added.join(u", "_s) + u')';
    }
    return {x.Name(), x.PhysicalName(), kind, columns};
}

bool HasLogicalOnlyColumn(const TkrIndex &x)
{
    for (TkrAttribute *a : x.Columns())
        if (a->ColumnType() == stLogical)
            return true;
    return false;
}

// --- option rules ---

TkrIndexOptions::TkrIndexOptions(TkrDatabaseType db, bool columnStore)
    : FDB(db)
{
    const bool sqlServer = db == dtSQLServer;
    const bool boxes = db != dtMySQL && db != dtSymfoware;
    FShown[obCluster] = FShown[obDeferrable] = FShown[obAddColumn] = FShown[obFuncIdx] = boxes;
    FShown[obColumnStore] = sqlServer && columnStore;
    FEnabled[obCluster] = sqlServer || db == dtSQLAzure;
    FEnabled[obDeferrable] = db == dtOracle;
    FEnabled[obAddColumn] = sqlServer || db == dtSQLAzure;
    FEnabled[obFuncIdx] = db == dtOracle || db == dtPostgreSQL;
    FEnabled[obColumnStore] = true;
}

void TkrIndexOptions::Load(const TkrIndexInput &in, bool newIndex)
{
    FKind = in.Kind;
    // The ticks are assigned directly, not through SetChecked, so that no rule runs while some
    // boxes still hold their previous state.
    FChecked[obCluster] = !newIndex && in.Clustered;
    FChecked[obDeferrable] = !newIndex && in.Deferrable;
    FChecked[obAddColumn] = !newIndex && in.AddColumn && FShown[obAddColumn];
    FChecked[obFuncIdx] = !newIndex && in.FuncIdx && FShown[obFuncIdx];
    FChecked[obColumnStore] = !newIndex && in.ColumnStore && FShown[obColumnStore];
    for (bool &k : FKindEnabled)
        k = true;
    if (FDB == dtSymfoware)
        FKindEnabled[itUniqueK] = false;
    FKindGroupEnabled = FKind != itPrimary;
    FEnabled[obFuncIdx] = (FDB == dtOracle || FDB == dtPostgreSQL) && (FKind == itUniqueK || FKind == itNonUnique);
    // The handlers are called by hand to settle the assigned state. With obAddColumn clear, the
    // first one also calls OnAddColumnsCleared if it is set, so the callback can fire during
    // loading.
    AddColumnClick();
    ColumnStoreClick();
    // Settling a non-unique SQL Server index raises this flag in KindClick. Opening an index is no
    // change of kind, so the request is dropped.
    FClearIgnoreDupKey = false;
}

void TkrIndexOptions::SetKind(int kind)
{
    if (kind == FKind || kind < 0 || kind > 3)
        return;
    FKind = kind;
    KindClick();
}

void TkrIndexOptions::SetChecked(TBox b, bool v)
{
    if (FChecked[b] == v)
        return;
    // The value is stored before its rule runs, because the rule can come back here through
    // Uncheck and must see the new state. Rules only untick boxes, so the recursion ends.
    FChecked[b] = v;
    switch (b) {
    case obAddColumn:
        AddColumnClick();
        break;
    case obFuncIdx:
        FuncIdxClick();
        break;
    case obColumnStore:
        ColumnStoreClick();
        break;
    default:
        OnChange();
    }
}

// Constraints (itPrimary, itUniqueC) rule out function, included-column and column-store options;
// the other kinds rule out deferrable. On Oracle, going from itUniqueC with obDeferrable ticked to
// itNonUnique unticks and disables that box and enables obFuncIdx.
void TkrIndexOptions::KindClick()
{
    const bool constraint = FKind == itPrimary || FKind == itUniqueC;
    if (constraint) {
        FEnabled[obDeferrable] = FDB != dtSQLServer && FDB != dtMySQL && FDB != dtHiRDB;
        FEnabled[obFuncIdx] = false;
        Uncheck(obFuncIdx);
    } else {
        FEnabled[obDeferrable] = false;
        Uncheck(obDeferrable);
        FEnabled[obFuncIdx] = !FChecked[obColumnStore] && (FDB == dtOracle || FDB == dtPostgreSQL);
        if (!FEnabled[obFuncIdx])
            Uncheck(obFuncIdx);
    }
    if (constraint)
        Uncheck(obAddColumn);
    FEnabled[obAddColumn] = !constraint && !FChecked[obCluster] && !FChecked[obColumnStore];
    const bool store = FKind == itNonUnique && !FChecked[obCluster] && !FChecked[obAddColumn] && !FChecked[obFuncIdx];
    FEnabled[obColumnStore] = store;
    if (!store)
        Uncheck(obColumnStore);
    // IGNORE_DUP_KEY has a meaning for unique indexes only, so a non-unique kind requests its
    // removal; TakeClearIgnoreDupKey hands the request out once.
    if (FDB == dtSQLServer && FKind == itNonUnique)
        FClearIgnoreDupKey = true;
}

void TkrIndexOptions::OnChange()
{
    // Ticking obCluster on a non-unique SQL Server index that has obAddColumn ticked clears
    // obAddColumn and its columns' callback runs. obAddColumn and obColumnStore then stay disabled
    // until obCluster is unticked.
    if (FChecked[obCluster] || FChecked[obDeferrable])
        Uncheck(obAddColumn);
    const bool constraint = FKind == itPrimary || FKind == itUniqueC;
    FEnabled[obAddColumn] =
        !constraint && !FChecked[obCluster] && !FChecked[obDeferrable] && !FChecked[obColumnStore];
    const bool store = FKind == itNonUnique && !FChecked[obCluster] && !FChecked[obDeferrable] &&
                       !FChecked[obAddColumn] && !FChecked[obFuncIdx];
    FEnabled[obColumnStore] = store;
    if (!store)
        Uncheck(obColumnStore);
}

void TkrIndexOptions::AddColumnClick()
{
    // Included columns and a function expression exclude each other, and FuncIdxClick holds the
    // other half. The box that gets unticked does not untick its partner in return.
    if (FChecked[obAddColumn])
        Uncheck(obFuncIdx);
    else if (OnAddColumnsCleared)
        OnAddColumnsCleared();
    OnChange();
}

void TkrIndexOptions::FuncIdxClick()
{
    if (FChecked[obFuncIdx])
        Uncheck(obAddColumn);
    OnChange();
}

void TkrIndexOptions::ColumnStoreClick()
{
    if (FDB == dtSQLServer) {
        const bool store = FChecked[obColumnStore];
        for (int k = itPrimary; k <= itUniqueK; ++k)
            FKindEnabled[k] = FKind != itPrimary && !store;
        FKindEnabled[itNonUnique] = FKind != itPrimary;
        if (store)
            SetKind(itNonUnique);
        for (TBox b : {obCluster, obDeferrable, obAddColumn, obFuncIdx}) {
            FEnabled[b] = !store;
            if (store)
                Uncheck(b);
        }
        // With column store unticked, the loop above has enabled all four boxes. Deferrable is
        // taken back here and KindClick below disables obFuncIdx again for SQL Server, so
        // KindClick must come after the loop.
        FEnabled[obDeferrable] = false;
        Uncheck(obDeferrable);
    }
    OnChange();
    KindClick();
}

void KeepHiddenOptions(TkrIndexInput &in, const TkrIndexOptions &o, const TkrIndex *stored)
{
    using O = TkrIndexOptions;
    if (!o.Shown(O::obCluster))
        in.Clustered = stored && stored->Clustered();
    if (!o.Shown(O::obDeferrable))
        in.Deferrable = stored && stored->Deferrable();
    if (!o.Shown(O::obAddColumn)) {
        in.AddColumn = stored && stored->AddColumn();
        // The stored list is copied now because WriteIndex clears the index's own list before
        // refilling it. A new index ends up with no included columns.
        in.AddColumns.clear();
        if (stored)
            for (TkrAttribute *a : stored->AddColumns())
                in.AddColumns << a;
    }
    if (!o.Shown(O::obFuncIdx)) {
        in.FuncIdx = stored && stored->FuncIdx();
        in.FuncIdxDefinition = stored ? stored->FuncIdxDefinition() : QString();
    }
    if (!o.Shown(O::obColumnStore))
        in.ColumnStore = stored && stored->ColumnStore();
}

// --- checks ---

namespace {

bool SameName(const QString &a, const QString &b, TEditCharCase mode)
{
    return mode == ecNormal ? a == b : a.compare(b, Qt::CaseInsensitive) == 0;
}

TkrIndexCheck RefuseIndex(const QString &message, TkrIndexFocus focus)
{
    return {message, focus};
}

} // namespace

TkrIndexCheck CheckIndex(const TkrModelInstance &model, const TkrEntityInstance &e, const TkrIndex *index,
                         const TkrIndexInput &in, const QString &dbsp, const QString &fillFactor)
{
    const TkrDatabaseType db = model.DBOption.DBType;
    // A name is compared only if it was changed. Logical names must differ within the entity,
    // physical names across all entities of the model, and an empty physical name is not compared
    // at all.
    if (!index || in.Name != index->Name())
        for (const TkrIndex *x : e.Indexes())
            if (x != index && SameName(x->Name(), in.Name, gOption.LNameCase))
                return RefuseIndex(u"同じインデックス名が既に存在しています。"_s, ifName);
    if (!in.PhysicalName.isEmpty() && (!index || in.PhysicalName != index->PhysicalName()))
        for (const TkrEntityInstance *o : model.Entities())
            for (const TkrIndex *x : o->Indexes())
                if (x != index && SameName(x->PhysicalName(), in.PhysicalName, gOption.PNameCase))
                    return RefuseIndex(u"同じ物理名が既に存在しています。"_s, ifPhysicalName);
    if (in.Kind == itPrimary && (!index || index->IndexType() != itPrimary))
        return RefuseIndex(u"主キーは選択できません。"_s, ifKind);
    if (db == dtHiRDB && in.Kind == itUniqueC)
        return RefuseIndex(u"重複不可制約は選択できません。"_s, ifKind);
    if (in.FuncIdx) {
        if (in.FuncIdxDefinition.trimmed().isEmpty())
            return RefuseIndex(u"ファンクション索引の定義を入力してください。"_s, ifFuncIdx);
        return {};
    }
    if (in.Columns.isEmpty())
        return RefuseIndex(u"属性が選択されていません。"_s, ifColumns);
    if (in.AddColumn && in.AddColumns.isEmpty())
        return RefuseIndex(u"付加列が選択されていません。"_s, ifAddColumns);
    if (db == dtMySQL && in.Kind == itUniqueK)
        return RefuseIndex(u"重複不可キーは選択できません。"_s, ifKind);
    if (db == dtSymfoware && dbsp.trimmed().isEmpty())
        return RefuseIndex(u"データベーススペースを指定して下さい。"_s, ifDBSP);
    if (db == dtSQLServer) {
        bool ok = false;
        const int fill = fillFactor.trimmed().toInt(&ok);
        // Empty text does not convert and therefore passes as no fill factor; 1 and 100 pass, 0
        // and 101 are refused.
        if (ok && (fill == 0 || fill > 100))
            return RefuseIndex(u"有効な FILL FACTOR値は 1 ～ 100です。"_s, ifFillFactor);
    }
    return {};
}

// --- write-back ---

TkrIndex *WriteIndex(TkrModelInstance &model, TkrEntityInstance &e, TkrIndex *index, const TkrIndexInput &in)
{
    if (!index)
        index = new TkrIndex(&e, model.MaxID());
    index->SetName(in.Name);
    index->SetPhysicalName(in.PhysicalName);
    index->SetIndexType(TkrIndexType(in.Kind));
    index->SetClustered(in.Clustered);
    index->SetDeferrable(in.Deferrable);
    // Columns and flags are emptied together and refilled in step below, so that flag i keeps
    // belonging to column i.
    index->Columns().Clear();
    index->IsDescending().clear();
    index->SetAddColumn(in.AddColumn);
    index->AddColumns().Clear();
    index->SetFuncIdx(in.FuncIdx);
    index->SetFuncIdxDefinition(in.FuncIdx ? in.FuncIdxDefinition : QString());
    index->SetColumnStore(in.ColumnStore);
    for (qsizetype i = 0; i < in.Columns.size(); ++i) {
        index->Columns().Add(in.Columns[i]);
        // A missing flag counts as ascending: three columns with the single flag true store -1, 0,
        // 0.
        index->IsDescending() << (i < in.Descending.size() && in.Descending[i] ? u"-1"_s : u"0"_s);
    }
    if (in.AddColumn)
        for (TkrAttribute *a : in.AddColumns)
            index->AddColumns().Add(a);
    index->SetDefinition(in.Definition);
    e.RefreshPrimaryKey();
    // Every unnamed index of the entity gets a name, not just the one written. Type 0 puts the
    // value first: PK_ and entity ORDERS propose PK_ORDERS, any other type ORDERSPK_. Each name is
    // set at once, so the next call receives a list that already contains it.
    for (TkrIndex *x : e.Indexes()) {
        if (!x->Name().isEmpty())
            continue;
        const bool primary = x->IndexType() == itPrimary;
        const QString value = primary ? gOption.PKeyValue : gOption.IndexValue;
        const int type = primary ? gOption.PKeyType : gOption.IndexType;
        const QString name = e.GetUniqueIndexLName(e.Indexes(), type == 0 ? value + e.Name() : e.Name() + value, 1);
        if (!name.isEmpty())
            x->SetName(name);
    }
    NameEntityIndexes(model, e);
    return index;
}

bool IndexInUse(const TkrModelInstance &model, const TkrIndex *x)
{
    for (const TkrRelationInstance *r : model.Relations())
        if (r->Index() == x)
            return true;
    return false;
}

void DeleteIndex(TkrIndex *x)
{
    TkrEntityInstance *e = x->Entity();
    // Any other kind is really freed, so the caller must drop its pointer. Ask IndexInUse
    // beforehand; it is not asked here.
    if (x->IndexType() != itPrimary) {
        delete x;
        return;
    }
    x->Columns().Clear();
    x->IsDescending().clear();
    x->SetPhysicalName(QString());
    x->TellChanged();
    if (e) {
        e->RefreshPrimaryKey();
        for (TkrDrawObjectIntf *f : e->DrawObjects())
            f->CalcSize();
    }
}
