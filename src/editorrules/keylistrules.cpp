/*
 * Supplies the contents and actions of two lists, one of keys and indexes and one of
 * relationships, straight from the model. In each list the column function and the cell function
 * are paired by position, so a change to one needs the same change in the other. Deleting indexes
 * takes two calls: CheckIndexDelete first, then DeleteIndexes, which does not look at
 * relationships itself. Refusals come back as message texts, and an empty text means success.
 */
#include "editorrules/keylistrules.h"

#include <QSet>

#include "common/kroption.h"
#include "common/krutils.h"
#include "common/sqltext.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/relationship.h"
#include "model/subtype.h"

using namespace Qt::StringLiterals;

// --- Key and index list ---

namespace {

bool MultiDB(const TkrModelInstance &m)
{
    return IsSQLServerMultiDB(m.DBOption.DBType, m.DBOption.DBMulti);
}

bool SQLServerFamily(TkrDatabaseType db)
{
    return db == dtSQLServer || db == dtSQLAzure;
}

// Only these targets write a function index as an expression.
bool ExpressionIndex(const TkrIndex &x, TkrDatabaseType db)
{
    return x.FuncIdx() && (db == dtOracle || db == dtPostgreSQL);
}

QString JoinNames(const TkrAttributeList &cols)
{
    QStringList names;
    names.reserve(cols.Count());
    for (TkrAttribute *a : cols)
        names << a->Name();
    return names.join(u", "_s);
}

} // namespace

// A model with several databases gets 8 columns, any other 7. The extra one is third, exactly
// where IndexListCells puts the mapping name.
QList<TkrListColumn> IndexListColumns(const TkrModelInstance &m)
{
    const TkrDatabaseType db = m.DBOption.DBType;
    QList<TkrListColumn> cols{{u"インデックス名"_s, 120}, {u"物理名"_s, 120}};
    if (MultiDB(m))
        cols.append({u"DBマッピング"_s, 120});
    cols.append({{u"エンティティ名"_s, 120}, {u"タイプ"_s, 100}, {u"インデックス列"_s, 150}});
    if (SQLServerFamily(db))
        cols.append({u"ファイルグループ名"_s, 200});
    else
        cols.append({u"表領域"_s, 100});
    cols.append({u"定義内容"_s, 50, false, true});
    return cols;
}

QString IndexKindText(const TkrIndex &x, TkrDatabaseType db)
{
    QString s;
    switch (x.IndexType()) {
    case itPrimary:
        s = u"主キー"_s;
        break;
    case itUniqueC:
        s = u"重複不可制約"_s;
        break;
    case itUniqueK:
        s = u"重複不可キー"_s;
        break;
    case itNonUnique:
        s = u"重複可能キー"_s;
        break;
    }
    if (ExpressionIndex(x, db))
        s += u"(ファンクション索引)"_s;
    return s;
}

QString IndexColumnText(const TkrIndex &x, TkrDatabaseType db)
{
    if (ExpressionIndex(x, db))
        return x.FuncIdxDefinition();
    QStringList names;
    names.reserve(x.Columns().Count());
    const bool desc = db == dtSQLServer && !x.IsDescending().isEmpty();
    for (qsizetype i = 0; i < x.Columns().Count(); ++i) {
        QString n = x.Columns().GetItem(i)->Name();
        if (desc && x.DescendingAt(i))
            n += u" DESC"_s;
        names << n;
    }
    QString s = names.join(u", "_s);
    // With keys A and B, B descending and C included, the text is "A, B DESC(C)" on SQL Server and
    // "A, B(C)" on Azure, where desc stays false.
    if (SQLServerFamily(db) && x.AddColumn())
        s += u"("_s + JoinNames(x.AddColumns()) + u")"_s;
    return s;
}

QString IndexStorageText(const TkrIndex &x, TkrDatabaseType db)
{
    switch (db) {
    case dtSQLServer:
        return x.Storage().FileGroup();
    case dtHiRDB:
        return x.Storage().HiRRDArea();
    default:
        return x.Storage().TableSpace();
    }
}

QStringList IndexListCells(const TkrIndex &x, const TkrModelInstance &m)
{
    const TkrDatabaseType db = m.DBOption.DBType;
    // The entity is used without a test, so x must belong to one.
    const TkrEntityInstance *e = x.Entity();
    QStringList cells{x.Name(), x.PhysicalName()};
    if (MultiDB(m))
        cells << m.GetDBMapNm(e->DBMappingID());
    cells << e->Name() << IndexKindText(x, db) << IndexColumnText(x, db) << IndexStorageText(x, db)
          << ToOneLine(x.Definition());
    return cells;
}

QList<TkrIndex *> IndexListObjects(const TkrModelInstance &m)
{
    QList<TkrIndex *> out;
    // A primary key emptied by DeleteIndexes has no columns left, so unless it is a function index
    // it drops out here although its entity keeps it.
    for (TkrEntityInstance *e : m.Entities())
        for (TkrIndex *x : e->Indexes())
            if (x->Columns().Count() > 0 || x->FuncIdx())
                out << x;
    return out;
}

bool IndexLogicalOnlyColumns(const TkrIndex &x)
{
    for (TkrAttribute *a : x.Columns())
        if (a->ColumnType() == stLogical)
            return true;
    return false;
}

QString RenameIndex(TkrIndex &x, const QString &typed)
{
    if (typed.isEmpty())
        return u"%1を入力して下さい。"_s.arg(u"インデックス名"_s);
    const QString name = ApplyCharCase(typed, gOption.LNameCase);
    const TkrModelInstance *m = x.OwnerModel();
    // The physical name is derived from the new logical name after its case conversion; an index
    // without a model keeps the one it has. Both names are checked before either is set, which is
    // what leaves the key unchanged on a refusal.
    const QString pname = m ? m->LNameToPName(name, x.Name(), x.PhysicalName()) : x.PhysicalName();
    const auto exists = [](const QString &what) { return u"同じ%1が既に存在しています。"_s.arg(what); };
    for (const TkrIndex *o : x.Entity()->Indexes()) {
        if (o == &x)
            continue;
        if (SameTextAZ(o->Name(), name))
            return exists(u"インデックス名"_s);
    }
    // An empty physical name names nothing, so it clashes with nothing (an
    // emptied primary key keeps one).
    if (!pname.isEmpty())
        for (const TkrIndex *o : x.Entity()->Indexes())
            if (o != &x && SameTextAZ(o->PhysicalName(), pname))
                return exists(u"物理名"_s);
    x.SetName(name);
    x.SetPhysicalName(pname);
    return {};
}

QString CheckIndexDelete(const TkrModelInstance &m, const QList<TkrIndex *> &keys)
{
    // Collecting the used keys once saves walking all relationships again for each key to delete.
    // Relationships without a key are left out.
    QSet<const TkrIndex *> used;
    for (const TkrRelationInstance *r : m.Relations())
        if (r->Index())
            used.insert(r->Index());
    for (const TkrIndex *x : keys)
        if (used.contains(x))
            return u"リレーションで使用しているため、削除できません。"_s;
    return {};
}

void DeleteIndexes(TkrModelInstance &m, const QList<TkrIndex *> &keys,
                   const std::function<void(TkrIndex *)> &BeforeRemove)
{
    for (qsizetype i = keys.size() - 1; i >= 0; --i) {
        TkrIndex *x = keys[i];
        // The callback comes first because x may be freed a few lines further on. Afterwards the
        // caller's list still holds the pointers of freed indexes, which must not be used.
        if (BeforeRemove)
            BeforeRemove(x);
        TkrEntityInstance *e = x->Entity();
        if (x != e->PrimaryKey()) {
            delete x;
            continue;
        }
        // The primary key always exists: it only loses its columns.
        x->Columns().Clear();
        x->IsDescending().clear();
        x->SetPhysicalName(QString());
        x->TellChanged();
        // The key flags are refreshed before the size is calculated, so that the size follows the
        // emptied key.
        e->RefreshPrimaryKey();
        e->CalcSize();
    }
    // An empty list changed nothing, so the model is not marked.
    if (!keys.isEmpty())
        m.SetModified(true);
}

// --- Relationship list ---

QList<TkrListColumn> RelationListColumns()
{
    return {{u"親エンティティ"_s, 120},         {u"子エンティティ"_s, 120},   {u"キー項目"_s, 120},
            {u"タイプ"_s, 100},                 {u"物理名"_s, 120},           {u"カーディナリティ"_s, 120},
            {u"動詞句(親から子)"_s, 150},       {u"動詞句(子から親)"_s, 150}, {u"定義内容"_s, 50, false, true}};
}

QString RelationTypeText(const TkrRelationInstance &r)
{
    QString s;
    switch (r.RelationType()) {
    case rtIdentifying:
        s = u"依存"_s;
        break;
    case rtNonIdentifying:
        s = u"非依存"_s;
        break;
    case rtMoreToMore:
        s = u"多対多"_s;
        break;
    default:
        break;
    }
    if (r.SubType())
        s += u"(サブタイプ)"_s;
    return s;
}

QString CardinalityText(const TkrRelationInstance &r)
{
    switch (r.Cardinality()) {
    case cdZeroOrMore:
        return u"0..n"_s;
    case cdOneOrMore:
        return u"1..n"_s;
    case cdZeroOrOne:
        return u"0 or 1"_s;
    case cdConst:
        // The number itself is the text, so a constant of 3 reads "3".
        return QString::number(r.CardinalityConst());
    }
    return {};
}

QStringList RelationListCells(const TkrRelationInstance &r)
{
    // Nine cells in the order of RelationListColumns. A relationship may lack a key, which gives
    // an empty cell, but it must have both a parent and a child entity.
    return {r.ParentEntity()->Name(),
            r.ChildEntity()->Name(),
            r.Index() ? r.Index()->Name() : QString(),
            RelationTypeText(r),
            r.PhysicalName(),
            CardinalityText(r),
            r.VerbPtoC(),
            r.VerbCtoP(),
            ToOneLine(r.Definition())};
}

QStringList RelationFindNames(const TkrRelationInstance &r)
{
    return {r.ParentEntity()->Name(), r.ChildEntity()->Name()};
}

TColor RelationRowColor(const TkrRelationInstance &r)
{
    switch (r.ShowType()) {
    case stLogical:
        return 0xFF0000; // blue
    case stPhysical:
        return 0x0000FF; // red
    default:
        return 0;
    }
}

void SetRelationShowType(TkrRelationInstance &r, TkrShowType v)
{
    // For a member, the type is set on the subtype and not on the relationship itself, so that the
    // members do not drift apart.
    if (TkrSubTypeInstance *s = r.SubType())
        s->SetShowType(v);
    else
        r.SetShowType(v);
    r.Invalidate();
}

void DeleteRelations(TkrModelInstance &m, const QList<TkrRelationInstance *> &rels)
{
    // Deleting one relationship can take others in the list with it. Each pointer is therefore
    // looked up in the model's notify list first; without that test a relationship already gone
    // would be freed twice.
    for (qsizetype i = rels.size() - 1; i >= 0; --i)
        if (m.NotifyList().Contains(rels[i]))
            delete rels[i];
    if (!rels.isEmpty())
        m.SetModified(true);
}
