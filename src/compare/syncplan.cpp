#include "compare/syncplan.h"

#include <QRegularExpression>

#include <functional>
#include <limits>

#include "common/krutils.h"
#include "common/sqltext.h"
#include "compare/comparetable.h"
#include "compare/diffview.h"
#include "compare/viewtext.h"
#include "db/dbmodule.h"
#include "db/rebuildscript.h"
#include "forward/ddl_tabletext.h"
#include "forward/forwardscript.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/nameservices.h"
#include "model/relationship.h"
#include "model/sqlsplitter.h"
#include "model/storage.h"
#include "model/trigger.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

const QString kSyncColumns = u"属性"_s;
const QString kSyncRules = u"制約"_s;

bool IsSQLServer(TkrDatabaseType t)
{
    return t == dtSQLServer || t == dtSQLAzure;
}

QString SyncFold(const QString &s)
{
    return s.toUpper();
}

// Why the model's object gives no statement, empty when it gives one: such
// an object is passed over by name, and what it would replace stays.
QString UnwritableIndexReason(const TkrIndex *ix)
{
    // A primary key without columns is a table without one.
    if (ix->FuncIdx() || ix->IndexType() == itPrimary)
        return {};
    for (const TkrAttribute *a : ix->Columns())
        if (a->ColumnType() != stLogical)
            return {};
    return ix->IndexType() == itUniqueC ? u"列がないため、キーを作成できません"_s
                                        : u"列がないため、インデックスを作成できません"_s;
}

QString UnwritableKeyReason(const TkrRelationInstance *r)
{
    if (r->RelationType() != rtIdentifying && r->RelationType() != rtNonIdentifying)
        return {};
    if (const TkrIndex *key = r->Index())
        for (const TkrAttribute *a : key->Columns()) {
            const TkrAttribute *c = r->GetChildAttr(a);
            if (a->ColumnType() != stLogical && c && c->ColumnType() != stLogical)
                return {};
        }
    return u"対応する列の組がないため、外部キーを作成できません"_s;
}

// The words of a view's text as the server reads them: a quoted name is one
// word, so a name holding a quote or a blank is found too.
QStringList ViewTextWords(const QString &ddl)
{
    static const QRegularExpression word(
        uR"re([\w$#]+|"((?:[^"]|"")*)"|`((?:[^`]|``)*)`|\[([^\]]*)\])re"_s,
        QRegularExpression::UseUnicodePropertiesOption);
    QStringList out;
    for (auto it = word.globalMatch(ddl); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart(1) >= 0)
            out << m.captured(1).replace(u"\"\""_s, u"\""_s);
        else if (m.capturedStart(2) >= 0)
            out << m.captured(2).replace(u"``"_s, u"`"_s);
        else if (m.capturedStart(3) >= 0)
            out << m.captured(3);
        else
            out << m.captured(0);
    }
    return out;
}

// The child columns of a foreign key, folded, in the key's order.
QStringList SyncKeyColumns(const TkrRelationInstance *r)
{
    QStringList out;
    if (const TkrIndex *key = r->Index())
        for (const TkrAttribute *pa : key->Columns()) {
            const TkrAttribute *ca = r->GetChildAttr(pa);
            if (!ca)
                return {};
            out << ca->ColumnName().toUpper();
        }
    return out;
}

// Whether the columns lead the index, in their order.
bool SyncIndexLeads(const TkrIndex *ix, const QStringList &columns)
{
    if (columns.isEmpty() || ix->Columns().Count() < columns.size())
        return false;
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (ix->Columns()[i]->ColumnName().toUpper() != columns[i])
            return false;
    return true;
}

namespace {

QString UnwritableViewReason(const TkrViewInstance *v, const QString &terminator)
{
    return DDLStatementText(v->DDL(), terminator).isEmpty() ? u"SELECT 文がないため、ビューを作成できません"_s
                                                            : QString();
}

// The model's text is a whole CREATE VIEW statement without OR REPLACE.
bool PlainCreateView(const TkrViewInstance *v)
{
    static const QRegularExpression orReplace(u"^\\s*CREATE\\s+OR\\s+(REPLACE|ALTER)\\b"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    return StartsWithCreateView(v->DDL()) && !orReplace.match(v->DDL()).hasMatch();
}

} // namespace

TSyncPlan::TSyncPlan(const TkrDiffTree &tree, TkrModelInstance &m, TkrModelInstance &d, const TkrSyncOptions &o)
    : FTree(tree)
    , M(m)
    , Dm(d)
    , O(o)
    , FTarget(m.DBOption.DBType)
    , FTerm(GetTerminator(m.DBOption.DBType))
{
}

TSyncPlan::TColumnPairs TSyncPlan::PairColumns(const TkrEntityInstance *e, const TkrEntityInstance *d) const
{
    QStringList wanted, held;
    for (const TkrAttribute *a : e->Attributes())
        wanted << HeldName(M, a->ColumnName(), FQuoteAll);
    for (const TkrAttribute *a : d->Attributes())
        held << a->ColumnName();
    const QList<qsizetype> at = PairHeldNames(wanted, held, TkrNameRule{FTarget}, TkrNameSpace::Inner);
    TColumnPairs out;
    for (qsizetype i = 0; i < at.size(); ++i)
        if (at[i] >= 0)
            out.insert(e->Attributes()[i], d->Attributes()[at[i]]);
    return out;
}

QString TSyncPlan::TableName(const TkrEntityInstance *e) const
{
    return Prefix(e->Schema()) + Q(e->PhysicalName());
}

QString TSyncPlan::CheckClause(const QString &cond, const QString &name) const
{
    const QString named = TrimBlank(name).isEmpty() ? QString() : u"CONSTRAINT "_s + Q(name) + u' ';
    return u"    ADD "_s + named + u"CHECK ("_s + cond + u')';
}

void TSyncPlan::DropCheck(const TkrEntityInstance *t, const QString &name)
{
    const QString table = TableName(t);
    const QString key = SyncFold(table) + QChar(0x1f) + name;
    if (FCheckDropped.contains(key))
        return;
    FCheckDropped.insert(key);
    FCheckDrops << u"ALTER TABLE "_s + table << u"    DROP CONSTRAINT "_s + Q(name) << FTerm;
}

void TSyncPlan::ConsumeTree(const TkrDiffNode *n)
{
    FConsumed.insert(n);
    for (const auto &c : n->Children)
        ConsumeTree(c.get());
}

void TSyncPlan::MarkTree(const TkrDiffNode *n)
{
    FMarked.insert(n);
    FConsumed.insert(n);
    for (const auto &c : n->Children)
        MarkTree(c.get());
}

void TSyncPlan::RefuseTree(const TkrDiffNode *n)
{
    QList<const TkrDiffNode *> rows{n};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        FRefusedRows.insert(rows.at(i));
        for (const auto &c : rows.at(i)->Children)
            rows << c.get();
    }
    ConsumeTree(n);
}

void TSyncPlan::PassOver(const QString &path, const QString &why)
{
    FOut.PassedOver << SyncPassedOverText(path, why);
}

void TSyncPlan::AddViewCreate(TkrViewInstance *v, const QStringList &lines, bool fromModel)
{
    const QString key = SyncFold(v->PhysicalName());
    if (const qsizetype at = FViewCreateAt.value(key, -1); at >= 0) {
        if (fromModel || !FViewCreates[at].FromModel)
            FViewCreates[at] = {v, lines, fromModel};
        return;
    }
    FViewCreateAt.insert(key, FViewCreates.size());
    FViewCreates.append({v, lines, fromModel});
}

QStringList TSyncPlan::TermLines(const QStringList &statements) const
{
    QStringList out;
    for (const QString &st : statements)
        out << st << FTerm;
    return out;
}

void TSyncPlan::TableDrop(TkrEntityInstance *d, QStringList &out)
{
    d->GetSQLDrop(out);
}

QString TSyncPlan::Path(const TkrDiffNode *n)
{
    QStringList parts;
    for (; n && n->Parent; n = n->Parent)
        parts.prepend(n->Text);
    return parts.join(u" > "_s);
}

QString TSyncPlan::FKKey(const TkrRelationInstance *r) const
{
    const TkrEntityInstance *c = r->ChildEntity();
    if (TrimBlank(r->PhysicalName()).isEmpty())
        return u"#"_s + QString::number(quintptr(r));
    return SyncFold((c ? c->Schema() + u'.' + c->PhysicalName() : QString()) + u'.' + r->PhysicalName());
}

void TSyncPlan::DropFK(TkrRelationInstance *r)
{
    SetHandled(r);
    const QString key = FKKey(r);
    if (FFKDropped.contains(key))
        return;
    FFKDropped.insert(key);
    r->GetSQLDrop(FFKDrops);
    KeyDropped(r);
}

void TSyncPlan::CreateFK(const TkrRelationInstance *r)
{
    // One statement a key: a later writer (the model's side) replaces an
    // earlier one (the database's definition taken over).
    const QString key = FKKey(r);
    QStringList lines;
    r->GetSQLCreate(lines);
    if (!FFKCreates.contains(key))
        FFKCreateKeys << key;
    FFKCreates.insert(key, lines);
    if (r->ChildEntity())
        KeyCreated(key, r);
}

QString TSyncPlan::BackupName(const QString &table)
{
    QDateTime now = O.Now.isValid() ? O.Now : QDateTime::currentDateTime();
    QString name = RebuildBackupName(table, now);
    // Two tables of the same head rebuilt in the same millisecond would
    // share their backup.
    while (FBackupNames.contains(SyncFold(name))) {
        now = now.addMSecs(1);
        name = RebuildBackupName(table, now);
    }
    FBackupNames.insert(SyncFold(name));
    return name;
}

TkrSyncScript TSyncPlan::Run()
{
    const QList<TkrDiffNode *> order = DiffTreeOrder(FTree);
    // Database keys that rows ask to drop, and those of tables a row drops,
    // must not come back with a rebuild.
    for (const TkrDiffNode *n : order) {
        if (n->Code() == scDatabase && !n->Data.Get()) {
            if (auto *w = SyncAs<TkrViewInstance>(n->Data2))
                FObjectsDropped.insert(w->GetSchema() + u'.' + w->PhysicalName());
            else if (auto *t = SyncAs<TkrEntityInstance>(n->Data2))
                FObjectsDropped.insert(t->Schema() + u'.' + t->PhysicalName());
            if (auto *r = SyncAs<TkrRelationInstance>(n->Data2))
                FDropMarked.insert(r);
            else if (auto *d = SyncAs<TkrEntityInstance>(n->Data2))
                for (const TkrRelationInstance *k : d->Relations())
                    if (k->ChildEntity() == d)
                        FDropMarked.insert(k);
        }
    }
    BeforeWalk(order);

    for (const TkrDiffNode *n : order) {
        if (FRefusedRows.contains(n) || RefusedForNames(n))
            continue;
        if (auto *e = SyncAs<TkrEntityInstance>(n->Data)) {
            FCurTable = e;
            auto *d = SyncAs<TkrEntityInstance>(n->Data2);
            if (!d)
                NewTable(n, e);
            else
                BothTables(n, e, d);
        } else if (auto *d = SyncAs<TkrEntityInstance>(n->Data2)) {
            DropTable(n, d);
        } else if (auto *v = SyncAs<TkrViewInstance>(n->Data)) {
            View(n, v, SyncAs<TkrViewInstance>(n->Data2));
        } else if (auto *w = SyncAs<TkrViewInstance>(n->Data2)) {
            if (n->Code() == scDatabase) {
                ConsumeTree(n);
                // A view another view that stays reads: MariaDB would leave
                // that one broken, PostgreSQL refuse the whole run.
                if (!Handled(w))
                    if (const QString why = ViewDropStopped(w); !why.isEmpty()) {
                        PassOver(Path(n), why);
                        SetHandled(w);
                        continue;
                    }
                if (!Handled(w)) {
                    const qsizetype at = FViewDrops.size();
                    w->GetSQLDrop(FViewDrops);
                    FRowViewDrops.append({w, at, FViewDrops.size() - at});
                }
                SetHandled(w);
                // A view a rebuild would have brought back stays dropped.
                if (const qsizetype at = FViewCreateAt.value(SyncFold(w->PhysicalName()), -1); at >= 0)
                    FViewCreates[at].Lines.clear();
            }
        } else if (SyncAs<TkrAttribute>(n->Data) || SyncAs<TkrAttribute>(n->Data2)) {
            Column(n);
        } else if (SyncAs<TkrTrigger>(n->Data) || SyncAs<TkrTrigger>(n->Data2)) {
            Trigger(n, SyncAs<TkrTrigger>(n->Data), SyncAs<TkrTrigger>(n->Data2));
        } else if (SyncAs<TkrIndex>(n->Data) || SyncAs<TkrIndex>(n->Data2)) {
            Index(n, SyncAs<TkrIndex>(n->Data), SyncAs<TkrIndex>(n->Data2));
        } else if (SyncAs<TkrRelationInstance>(n->Data) || SyncAs<TkrRelationInstance>(n->Data2)) {
            Relation(n, SyncAs<TkrRelationInstance>(n->Data), SyncAs<TkrRelationInstance>(n->Data2));
        } else if (n->Kind == TkrDiffNode::nkStorage) {
            Storage(n);
        }
    }

    // Every row asked to change the database that nothing carries is named.
    for (const TkrDiffNode *n : order)
        if (n->Code() == scDatabase && !n->HasChildren() && !FConsumed.contains(n))
            PassOver(Path(n), u"この差異を反映する文はありません"_s);

    AfterWalk();
    OrderRowViewDrops();
    const qsizetype head = FTypeCreates.size() + FFKDrops.size() + FViewDrops.size() + FTableDrops.size() +
                           FCheckDrops.size() + FPostDrops.size();
    FOut.Lines << FTypeCreates << FFKDrops << FViewDrops << FTableDrops << FCheckDrops << FPostDrops << FMain
               << FCheckAdds << FPostAdds;
    for (TkrStopGroup &g : FOut.StopGroups) {
        g.First += head;
        g.End += head;
        if (g.Resume >= 0)
            g.Resume += head;
    }
    BeforeViewCreates();
    FOut.Lines << FLateIndexDrops << OrderedViews() << FViewComments;
    for (const QString &k : std::as_const(FFKCreateKeys)) {
        QStringList lines = FFKCreates.value(k);
        KeyCreateLines(k, lines);
        FOut.Lines << lines;
    }
    Finish();
    return FOut;
}

bool TSyncPlan::RefusedForNames(const TkrDiffNode *n)
{
    QString why;
    if (auto *e = SyncAs<TkrEntityInstance>(n->Data))
        why = UnholdableTableReason(e);
    else if (auto *v = SyncAs<TkrViewInstance>(n->Data))
        why = UnholdableViewReason(v);
    else if (auto *r = SyncAs<TkrRelationInstance>(n->Data))
        why = UnholdableRelationReason(r);
    if (why.isEmpty())
        return false;
    // Only a row that asks to change the database writes anything.
    QList<const TkrDiffNode *> rows{n};
    bool asks = false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        asks = asks || rows.at(i)->Code() == scDatabase;
        for (const auto &c : rows.at(i)->Children)
            rows << c.get();
    }
    if (!asks)
        return false;
    PassOver(Path(n), why);
    for (const TkrDiffNode *r : std::as_const(rows))
        FRefusedRows.insert(r);
    ConsumeTree(n);
    return true;
}

void TSyncPlan::PassOverUnwritableParts(const TkrDiffNode *n, const TkrEntityInstance *e)
{
    const QString table = Path(n);
    for (const TkrIndex *ix : e->Indexes())
        if (const QString why = UnwritableIndexReason(ix); !why.isEmpty())
            PassOver(table + u" > インデックス > "_s +
                         (TrimBlank(ix->PhysicalName()).isEmpty() ? ix->Name() : ix->PhysicalName()),
                     why);
    if (!NamesUnwritableKeys())
        return;
    for (const TkrRelationInstance *r : e->Relations())
        if (r->ChildEntity() == e && (r->ShowType() == stAll || r->ShowType() == stPhysical))
            if (const QString why = UnwritableKeyReason(r); !why.isEmpty())
                PassOver(table + u" > リレーションシップ > "_s + r->PhysicalName(), why);
}

void TSyncPlan::NewTable(const TkrDiffNode *n, TkrEntityInstance *e)
{
    if (n->Code() != scDatabase)
        return;
    ConsumeTree(n);
    PassOverUnwritableParts(n, e);
    e->GetSQLCreate(FMain);
    AfterNewTable(n, e);
    if (WritesForeignKeys())
        for (TkrRelationInstance *r : e->Relations())
            if (r->ChildEntity() == e && (r->ShowType() == stAll || r->ShowType() == stPhysical))
                CreateFK(r);
    for (TkrTrigger *t : e->Triggers())
        t->GetSQLCreate(FMain);
}

void TSyncPlan::DropTable(const TkrDiffNode *n, TkrEntityInstance *d)
{
    if (n->Code() != scDatabase)
        return;
    ConsumeTree(n);
    // What the drop would take along or leave broken, kept by the user, is
    // named and the table stays.
    if (TableDropStopped(n, d))
        return;
    // Keys of other tables that refer to it would keep the drop from running.
    for (TkrRelationInstance *r : d->Relations())
        if (r->ParentEntity() == d && r->ChildEntity() != d)
            DropFK(r);
    TableDrop(d, FTableDrops);
    SetHandled(d);
    for (TkrRelationInstance *r : d->Relations())
        SetHandled(r);
}

void TSyncPlan::BothTables(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d)
{
    FTableRebuilt = false;
    if (NeedRebuild(n, e, d)) {
        // What the server holds and no statement can carry leaves the
        // table as it is, named before the run.
        if (!RebuildRefused(n, e, d))
            Rebuild(n, e, d);
        return;
    }
    for (const auto &cp : n->Children) {
        const TkrDiffNode *c = cp.get();
        if (c->Code() != scDatabase)
            continue;
        if (c->Text == u"エンティティ名"_s || c->Text == u"定義"_s) {
            // Both rows are carried by the one comment statement; a target
            // without one (Azure, Symfoware) carries neither.
            if (!FCommented.contains(e)) {
                FCommented.insert(e);
                const qsizetype before = FMain.size();
                e->GetSQLTABComment(FMain, true);
                if (FMain.size() != before)
                    FTableCommented.insert(e);
            }
            if (FTableCommented.contains(e))
                Consume(c);
        } else if (TableRow(c, e, d)) {
            Consume(c);
        } else if (c->Text == kSyncRules) {
            // MySQL keeps table checks too (MariaDB 10.2, MySQL 8.0.16 on),
            // and the model's DDL writes them.
            ConsumeTree(c);
            if (!FRuled.contains(e)) {
                FRuled.insert(e);
                TableRules(n, e, d);
            }
        }
    }
}

void TSyncPlan::TableRules(const TkrDiffNode *n, const TkrEntityInstance *e, const TkrEntityInstance *d)
{
    const TkrTabRuleList &mr = e->Rules();
    const TkrTabRuleList &dr = d->Rules();
    // Only the checks the comparison shows as changed and marked: one it
    // found the same (in the server's form) stays as it is.
    QSet<QString> marked, dropMarked;
    for (const auto &cp : n->Children)
        if (cp->Text == kSyncRules && cp->Code() == scDatabase) {
            if (cp->Kind == TkrDiffNode::nkGroup) {
                for (const auto &g : cp->Children)
                    if (g->Code() == scDatabase)
                        dropMarked.insert(g->Text);
            } else {
                marked.insert(cp->SubItems[0]);
            }
        }
    // One-column checks the reader put on their column: the comparison
    // pairs them with the model's table check of that name, so the script
    // drops them under that name before it adds the table's.
    QHash<QString, const TkrAttribute *> columnChecks;
    if (mr.Count())
        for (const TkrAttribute *c : d->Attributes())
            if (!c->RuleName().isEmpty() && !TrimBlank(c->RuleValue()).isEmpty())
                columnChecks.insert(SyncFold(c->RuleName()), c);
    const QString tablePath = Path(n);
    for (qsizetype i = 0; i < mr.Count(); ++i) {
        const QString n = mr.GetName(i), v = mr.GetValue(i);
        const qsizetype j = dr.IndexOf(n);
        const TkrAttribute *held = j < 0 ? columnChecks.value(SyncFold(n)) : nullptr;
        const QString theirs = j >= 0 ? dr.GetValue(j) : held ? held->RuleValue() : QString();
        const bool same = (j >= 0 || held) && ExpressionKey(v, FTarget) == ExpressionKey(theirs, FTarget);
        if (same || !marked.contains(TrimBlank(v)))
            continue;
        // A check that rows already break is refused at run time: it is
        // named before the run, and the check it would replace stays.
        if (const QString why = CheckRefused(d, n, v); !why.isEmpty()) {
            PassOver(tablePath, why);
            continue;
        }
        // The database's spelling of the name: quoted, the model's would
        // name another constraint.
        if (j >= 0)
            DropCheck(d, dr.GetName(j));
        else if (held)
            DropCheck(d, held->RuleName());
        FCheckAdds << TableLine(e) << CheckClause(v, n) << FTerm;
    }
    for (qsizetype j = 0; j < dr.Count(); ++j)
        if (mr.IndexOf(dr.GetName(j)) < 0 && dropMarked.contains(dr.GetName(j)))
            DropCheck(d, dr.GetName(j));
}

bool TSyncPlan::NeedRebuild(const TkrDiffNode *n, const TkrEntityInstance *e, const TkrEntityInstance *d) const
{
    static const QStringList storageRows = {
        u"表領域"_s,      u"INIT EXTENT"_s,      u"MIN EXTENT"_s,     u"FREE LISTS"_s,       u"FREE LIST GROUP"_s,
        u"PARTITION KEY"_s, u"ON COMMIT"_s,      u"ファイルグループ"_s, u"パーティション名"_s, u"パーティション列名"_s,
        u"表スペース"_s,   u"索引分離スペース"_s, u"分離LARGEスペース"_s};
    const TkrAttribute *last = e->Attributes().Count() ? e->Attributes()[e->Attributes().Count() - 1] : nullptr;
    for (const auto &cp : n->Children) {
        const TkrDiffNode *g = cp.get();
        if (g->Text == kSyncColumns && g->Kind == TkrDiffNode::nkGroup) {
            for (const auto &colp : g->Children) {
                const TkrDiffNode *col = colp.get();
                if (col->Code() != scDatabase)
                    continue;
                const auto *ma = SyncAs<TkrAttribute>(col->Data);
                const auto *da = SyncAs<TkrAttribute>(col->Data2);
                for (const auto &rp : col->Children) {
                    const QString &l = rp->Text;
                    if (l == u"位置"_s || l == u"論理属性"_s || RowNeedsRebuild(rp.get()))
                        return true;
                }
                if (ma && !da && ma != last)
                    return true;
            }
        } else if (g->Kind == TkrDiffNode::nkStorage && g->Code() == scDatabase) {
            if (g->SubItems[0] != g->SubItems[2])
                return true;
            for (const auto &rp : g->Children)
                if (storageRows.contains(rp->Text) || rp->Kind == TkrDiffNode::nkPartition)
                    return true;
        }
    }
    return TableNeedsRebuild(n, e, d);
}

// A copy back that leaves out a NOT NULL column without default fails on
// every row; where the table is dropped before the copy, the script must
// not run at all.
void TSyncPlan::RefuseUnfilled(const TkrEntityInstance *e,
                                  const TColumnPairs &dbColumns)
{
    for (const TkrAttribute *a : e->Attributes())
        if (a->ColumnType() != stLogical && (a->NotNull() || a->IsPrimaryKey()) &&
            TrimBlank(a->DefaultValue()).isEmpty() && !dbColumns.contains(a))
            throw EkrError(RebuildUnfilledText(TableName(e), a->ColumnName()));
}

void TSyncPlan::Rebuild(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d)
{
    FTableRebuilt = true;
    for (const auto &c : n->Children)
        MarkTree(c.get());
    Consume(n);
    TRebuild r;
    r.Node = n;
    r.Model = e;
    r.Db = d;
    r.Backup = BackupName(e->PhysicalName());
    // The database's columns as the comparison paired them: a column the
    // server folded is found whatever the model's spelling, and two that
    // differ only in case stay two. The backup has the database's spelling,
    // the new table the model's.
    r.Columns = PairColumns(e, d);
    const bool fromBackup = d->Storage().StorageType() != stTemporary;
    r.CopyBack = fromBackup && e->Storage().StorageType() != stTemporary;
    // PostgreSQL rebuilds inside the script's one transaction, MySQL fills
    // the new table under another name and swaps the two at once: a failure
    // leaves the table as it was, with its rows. Elsewhere the table is
    // dropped before the copy back, so a copy that cannot succeed stops the
    // script here.
    r.InTransaction = RebuildInTransaction() && r.CopyBack;
    r.Swap = RebuildSwaps() && r.CopyBack;
    // The swap too: a script saved and run by a client that goes on after
    // errors would otherwise fail its copy back on every row.
    if (r.CopyBack && !r.InTransaction)
        RefuseUnfilled(e, r.Columns);
    r.Live = TableName(e);
    if (r.Swap)
        r.Fresh = Prefix(e->Schema()) + Q(BackupName(e->PhysicalName()));
    r.Start = FMain.size();
    if (fromBackup) {
        r.Copied = RebuildBackup(r);
        if (r.Copied)
            FMain << FTerm;
    }
    r.BackedUp = FMain.size();
    // Keys of other tables that refer to it would keep the drop from
    // running; they come back with the model's keys, or as the database had
    // them when the model has none of that name and no row drops them.
    QSet<QString> modelKeys;
    for (const TkrRelationInstance *k : e->Relations())
        if (UnwritableKeyReason(k).isEmpty())
            modelKeys.insert(SyncFold(k->PhysicalName()));
    PassOverUnwritableParts(n, e);
    for (TkrRelationInstance *k : d->Relations()) {
        if (k->ParentEntity() == d && k->ChildEntity() != d)
            DropFK(k);
        if (!modelKeys.contains(SyncFold(k->PhysicalName())) && !FDropMarked.contains(k) && WritesForeignKeys())
            CreateFK(k);
    }
    RebuildDrop(r);
    {
        QStringList made;
        e->GetSQLCreate(made);
        for (TkrIndex *ix : d->Indexes())
            if (ix->IndexType() == itPrimary ? !M.DBOption.ShowPK : !M.DBOption.ShowAK)
                ix->GetSQLCreate(made);
        RebuildMade(r, made);
        FMain << made;
        AfterRebuildCreate(r);
    }
    SetHandled(d);
    for (TkrRelationInstance *k : d->Relations())
        SetHandled(k);
    for (TkrIndex *ix : d->Indexes())
        SetHandled(ix);
    if (WritesForeignKeys())
        for (TkrRelationInstance *k : e->Relations())
            if ((k->ShowType() == stAll || k->ShowType() == stPhysical) && UnwritableKeyReason(k).isEmpty())
                CreateFK(k);
    AfterRebuildKeys(r);
    if (e->Storage().StorageType() != stTemporary) {
        QStringList cols, from;
        bool overriding = false;
        for (const TkrAttribute *a : e->Attributes())
            if (const TkrAttribute *da = r.Columns.value(a); da && a->ColumnType() != stLogical) {
                const QString value = RebuildCopyValue(a, da, overriding);
                if (value.isEmpty())
                    continue;
                cols << Q(a->ColumnName());
                from << value;
            }
        BeforeRebuildCopy(r);
        // No column carries over: the rows stay in the backup alone.
        if (r.Copied && !cols.isEmpty()) {
            FMain << u"INSERT INTO "_s + (r.Swap ? r.Fresh : r.Live) << u"    ("_s + cols.join(u", "_s) + u')';
            if (overriding)
                FMain << u"    OVERRIDING SYSTEM VALUE"_s;
            FMain << u"    SELECT "_s + from.join(u", "_s) + u" FROM "_s + Prefix(e->Schema()) + Q(r.Backup) << FTerm;
        }
        AfterRebuildCopy(r);
    }
    if (r.Copied) {
        FOut.BackupTable = true;
        FOut.BackupTables << Prefix(e->Schema()) + Q(r.Backup);
    }
    RebuildStops(r);
    RebuildTriggers(r);
}

bool TSyncPlan::RebuildBackup(TRebuild &r)
{
    BackupAsSelect(r, u"*"_s);
    return true;
}

void TSyncPlan::BackupAsSelect(TRebuild &r, const QString &list)
{
    FMain << u"CREATE TABLE "_s + Prefix(r.Model->Schema()) + Q(r.Backup)
          << u"    AS SELECT "_s + list + u" FROM "_s + TableName(r.Db);
}

void TSyncPlan::RebuildDrop(TRebuild &r)
{
    if (!r.Swap)
        r.Db->GetSQLDrop(FMain);
}

QString TSyncPlan::RebuildCopyValue(const TkrAttribute *a, const TkrAttribute *da, bool &overriding)
{
    Q_UNUSED(a)
    Q_UNUSED(overriding)
    return Q(da->ColumnName());
}

void TSyncPlan::RebuildStops(TRebuild &r)
{
    const QString unchanged = RebuildKeptText(r.Live);
    if (r.Copied) {
        // A failed backup passes over the drop and the copy back too.
        FOut.StopGroups.append({r.Start, r.BackedUp, ReferringKeysBack(r.Db), unchanged, FMain.size()});
        FOut.StopGroups.append(
            {r.BackedUp, FMain.size(), {}, RebuildInBackupText(r.Live, Prefix(r.Model->Schema()) + Q(r.Backup))});
    } else {
        FOut.StopGroups.append({r.Start, FMain.size(), {}, {}});
    }
}

void TSyncPlan::RebuildTriggers(TRebuild &r)
{
    for (TkrTrigger *t : r.Db->Triggers())
        t->GetSQLCreate(FMain);
}

QStringList TSyncPlan::ReferringKeysBack(const TkrEntityInstance *d) const
{
    QStringList out;
    if (!WritesForeignKeys())
        return out;
    for (const TkrRelationInstance *r : d->Relations()) {
        // A key a row drops stays dropped.
        if (r->ParentEntity() != d || r->ChildEntity() == d || FDropMarked.contains(r))
            continue;
        QStringList lines;
        r->GetSQLCreate(lines);
        QStringList statement;
        for (const QString &line : std::as_const(lines)) {
            if (!IsTerminatorLine(line, FTerm)) {
                statement << line;
            } else if (!statement.isEmpty()) {
                out << statement.join(u'\n');
                statement.clear();
            }
        }
        if (!statement.isEmpty())
            out << statement.join(u'\n');
    }
    return out;
}

QList<TkrViewInstance *> TSyncPlan::ViewsNaming(const QString &name)
{
    if (!FViewWordsMade) {
        FViewWordsMade = true;
        for (TkrViewInstance *w : Dm.Views()) {
            QSet<QString> seen;
            for (const QString &name : ViewTextWords(w->DDL())) {
                const QString k = SyncFold(name);
                if (!seen.contains(k)) {
                    seen.insert(k);
                    FViewWords[k] << w;
                }
            }
        }
    }
    return FViewWords.value(SyncFold(name));
}

// The view goes, and before it every view that uses it, however deep: a
// DROP without CASCADE fails while one is left, and CASCADE would take them
// along without a word.
void TSyncPlan::DropViewWithUsers(TkrViewInstance *w)
{
    SetHandled(w);
    ViewDropCarried(w);
    for (TkrViewInstance *u : ViewsNaming(w->PhysicalName()))
        if (u != w && !Handled(u)) {
            DropViewWithUsers(u);
            KeepView(u);
        }
    w->GetSQLDrop(FViewDrops);
}

void TSyncPlan::OrderRowViewDrops()
{
    const qsizetype n = FRowViewDrops.size();
    QHash<QString, qsizetype> at; // by folded name
    for (qsizetype i = 0; i < n; ++i)
        at.insert(SyncFold(FRowViewDrops.at(i).View->PhysicalName()), i);
    QList<QList<qsizetype>> readers(n);
    for (qsizetype i = 0; i < n; ++i) {
        QSet<qsizetype> reads;
        for (const QString &word : ViewTextWords(FRowViewDrops.at(i).View->DDL()))
            if (const qsizetype j = at.value(SyncFold(word), -1); j >= 0 && j != i && !reads.contains(j)) {
                reads.insert(j);
                readers[j] << i;
            }
    }
    // Readers first, in the rows' order otherwise.
    QList<qsizetype> order;
    QList<bool> done(n, false);
    std::function<void(qsizetype)> place = [&](qsizetype i) {
        if (done[i])
            return;
        done[i] = true;
        for (const qsizetype r : std::as_const(readers[i]))
            place(r);
        order << i;
    };
    for (qsizetype i = 0; i < n; ++i)
        place(i);
    bool moved = false;
    for (qsizetype k = 0; k < n; ++k)
        moved = moved || order[k] != k;
    if (!moved)
        return;
    // The k-th drop's place takes the k-th view in that order.
    QStringList out;
    qsizetype from = 0;
    for (qsizetype k = 0; k < n; ++k) {
        const TRowViewDrop &slot = FRowViewDrops.at(k), &drop = FRowViewDrops.at(order[k]);
        out << FViewDrops.mid(from, slot.At - from) << FViewDrops.mid(drop.At, drop.Count);
        from = slot.At + slot.Count;
    }
    out << FViewDrops.mid(from);
    FViewDrops = out;
}

// A view dropped only to make way comes back as the database had it,
// unless the model's own create takes its place.
void TSyncPlan::KeepView(TkrViewInstance *w)
{
    QStringList lines;
    w->GetSQLCreate(lines, true, true);
    AddViewCreate(w, lines, false);
}

void TSyncPlan::View(const TkrDiffNode *n, TkrViewInstance *v, TkrViewInstance *w)
{
    const QString unwritable = UnwritableViewReason(v, FTerm);
    if (!w) {
        if (n->Code() != scDatabase)
            return;
        ConsumeTree(n);
        if (!unwritable.isEmpty()) {
            PassOver(Path(n), unwritable);
            return;
        }
        QStringList lines;
        v->GetSQLCreate(lines, true, true);
        AddViewCreate(v, lines, true);
        return;
    }
    const bool columnNode = n->Image == 72;
    for (const auto &cp : n->Children) {
        const TkrDiffNode *c = cp.get();
        if (c->Code() != scDatabase)
            continue;
        if (c->Text == u"DDL"_s) {
            Consume(c);
            // The database's view stays rather than go for nothing.
            if (!unwritable.isEmpty()) {
                PassOver(Path(c), unwritable);
                continue;
            }
            if (const QString lost = OutsideReaderLoses(v, w); !lost.isEmpty()) {
                PassOver(Path(c), u"ビューを変更できません。"_s + lost);
                continue;
            }
            if (DropsViewToReplace()) {
                v->GetSQLDrop(FViewDrops);
            } else if (!Handled(w) && (ReplaceLosesColumns(v, w) || PlainCreateView(v))) {
                // A text of the user's own that says CREATE VIEW cannot
                // replace the view: it goes first, with the views using it.
                if (const QString why = ViewRemakeRefused(w); !why.isEmpty()) {
                    PassOver(Path(c), why);
                    continue;
                }
                DropViewWithUsers(w);
            }
            QStringList lines;
            v->GetSQLCreate(lines, false, false);
            AfterViewCreate(c, v, lines);
            AddViewCreate(v, lines, true);
        } else if (c->Text == u"定義"_s) {
            Consume(c);
            QStringList lines;
            if (columnNode) {
                const TkrViewColumnList &cols = v->Columns();
                for (qsizetype k = 0; k < cols.Count(); ++k)
                    if (cols.GetValue(k) == n->Text) {
                        v->GetSQLColComment(lines, k, true);
                        break;
                    }
            } else {
                v->GetSQLViewComment(lines, true);
            }
            if (lines.isEmpty())
                PassOver(Path(c), u"この差異を反映する文はありません"_s);
            FViewComments << lines;
        }
    }
}

bool TSyncPlan::ViewColumnsLost(const TkrViewInstance *v, const TkrViewInstance *w, QStringList &lost,
                                QSet<QString> &compared) const
{
    if (!O.Module || !O.Module->Session())
        return false;
    QSet<QString> next;
    for (const QString &c : ViewServerColumnNames(v->DDL(), FTarget))
        next.insert(SyncFold(c));
    for (const QString &c : ViewServerColumnNames(w->DDL(), FTarget))
        if (!c.isEmpty() && !next.contains(SyncFold(c)))
            lost << c;
    if (lost.isEmpty() || next.isEmpty() || next.contains(QString()))
        return false;
    for (const TkrViewInstance *x : Dm.Views())
        compared.insert(SyncFold(x->PhysicalName()));
    return true;
}

QString TSyncPlan::LostColumnReason(const QString &schema, const QString &name, const QString &column)
{
    return u"ビュー %1.%2 が読む列 %3 がなくなります"_s.arg(schema, name, column);
}

QStringList TSyncPlan::OrderedViews() const
{
    // A view that uses another new view comes after it; otherwise the order
    // of the tree. Views and rules outside the comparison that the script
    // made way for come back by how deep they rest on what it rebuilt, and
    // a view of the comparison resting that deep comes after them.
    QHash<QString, qsizetype> byName;
    for (qsizetype i = 0; i < FViewCreates.size(); ++i)
        if (!byName.contains(SyncFold(FViewCreates[i].View->PhysicalName())))
            byName.insert(SyncFold(FViewCreates[i].View->PhysicalName()), i);
    QList<QList<qsizetype>> users(FViewCreates.size());
    QList<int> needs(FViewCreates.size(), 0);
    for (qsizetype i = 0; i < FViewCreates.size(); ++i) {
        QSet<qsizetype> deps;
        QStringList words = ViewTextWords(FViewCreates[i].View->DDL());
        QSet<QString> through;
        while (!words.isEmpty()) {
            const QString name = SyncFold(words.takeLast());
            const qsizetype j = byName.value(name, -1);
            if (j >= 0 && FViewCreates[j].View != FViewCreates[i].View && !deps.contains(j))
                deps.insert(j);
            else if (j < 0 && !through.contains(name) && FOutsideViewWords.contains(name)) {
                through.insert(name);
                words << FOutsideViewWords.value(name);
            }
        }
        for (qsizetype j : deps) {
            users[j] << i;
            ++needs[i];
        }
    }
    QList<std::pair<int, QStringList>> outside = FCarriedCreates;
    std::stable_sort(outside.begin(), outside.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    qsizetype nextOutside = 0;
    const int none = std::numeric_limits<int>::max();
    auto depthOf = [&](qsizetype i) {
        return FViewDepth.value(SyncFold(FViewCreates[i].View->PhysicalName()), -1);
    };
    QStringList out;
    QList<bool> done(FViewCreates.size(), false);
    qsizetype emitted = 0;
    auto put = [&](qsizetype i) {
        done[i] = true;
        ++emitted;
        out << FViewCreates[i].Lines << FViewAfter.value(SyncFold(FViewCreates[i].View->PhysicalName()));
        for (qsizetype u : users[i])
            --needs[u];
    };
    while (emitted < FViewCreates.size() || nextOutside < outside.size()) {
        const int waiting = nextOutside < outside.size() ? outside[nextOutside].first : none;
        bool progress = false;
        for (qsizetype i = 0; i < FViewCreates.size(); ++i)
            if (!done[i] && needs[i] == 0 && depthOf(i) <= waiting) {
                put(i);
                progress = true;
            }
        if (progress)
            continue;
        // Nothing of the comparison can come now: those outside of the next
        // depth, or, in a cycle, the next in the order of the tree.
        if (waiting != none) {
            while (nextOutside < outside.size() && outside[nextOutside].first == waiting)
                out << outside[nextOutside++].second;
            continue;
        }
        for (qsizetype i = 0; i < FViewCreates.size(); ++i)
            if (!done[i]) {
                put(i);
                break;
            }
    }
    return out;
}

void TSyncPlan::Column(const TkrDiffNode *n)
{
    if (FMarked.contains(n))
        return;
    const TkrDiffNode *tableNode = n->Parent ? n->Parent->Parent : nullptr;
    if (!tableNode)
        return;
    auto *e = SyncAs<TkrEntityInstance>(tableNode->Data);
    auto *d = SyncAs<TkrEntityInstance>(tableNode->Data2);
    auto *a = SyncAs<TkrAttribute>(n->Data);
    auto *da = SyncAs<TkrAttribute>(n->Data2);
    if (d && ColumnStopped(n, d))
        return;
    if (a && da && e && d)
        ChangedColumn(n, e, d, a, da);
    else if (a && !da && e && n->Code() == scDatabase)
        NewColumn(n, e, a);
    else if (!a && da && d && n->Code() == scDatabase)
        DropColumn(n, d, da);
}

qsizetype TSyncPlan::ColumnComment(TColumnComment &state, const TkrDiffNode *r, TkrEntityInstance *e,
                                   TkrAttribute *a, bool isUpdate, bool restate)
{
    // One statement carries both rows; Azure and Symfoware have none, and
    // the rows stay reported.
    qsizetype before = -1;
    if (!state.Done) {
        state.Done = true;
        before = FMain.size();
        e->GetSQLColComment(a, FMain, isUpdate, restate, true);
        state.Written = FMain.size() != before;
    }
    if (state.Written)
        Consume(r);
    return before;
}

void TSyncPlan::ColumnCheck(const TkrDiffNode *r, TkrEntityInstance *e, TkrEntityInstance *d, TkrAttribute *a,
                            TkrAttribute *da)
{
    Consume(r);
    if (!da->RuleName().isEmpty())
        DropCheck(d, da->RuleName());
    // The column's own code list and the option's placeholder; a named rule
    // keeps its name, as the model's DDL writes it.
    const QString c = Q(a->ColumnName());
    const TDDLColumnCheck check = DDLColumnCheck(a, c, FTarget, O.RepStrChk);
    if (!check.IsEmpty())
        FMain << TableLine(e) << CheckClause(check.Condition(c), check.Rule.isEmpty() ? QString() : a->RuleName())
              << FTerm;
}

QString TSyncPlan::NewColumnText(const TkrAttribute *a, bool collate, bool identity) const
{
    QString w = Q(a->ColumnName()) + u' ' + a->GetStrType();
    // Without its collation the column takes the table's, and the next
    // comparison finds it again.
    if (collate)
        w += CollateClause(a->Collate(), FTarget);
    const QString dv = a->DefaultValue();
    if (!dv.isEmpty()) {
        const QString up = TrimBlank(dv).toUpper();
        // An identity is no default value.
        if (up.contains(u"AUTO_INCREMENT"_s) || (identity && up.startsWith(u"IDENTITY"_s)))
            w += u' ' + dv;
        else
            w += u" DEFAULT "_s + dv;
    }
    return w;
}

void TSyncPlan::NewColumn(const TkrDiffNode *n, TkrEntityInstance *e, TkrAttribute *a)
{
    ConsumeTree(n);
    QString w = NewColumnText(a, true, false);
    if (a->NotNull())
        w += u" NOT NULL"_s;
    const QString line = TableLine(e);
    FMain << line << u"    ADD "_s + w << FTerm;
    if (AddsColumnCheck()) {
        const QString c = Q(a->ColumnName());
        // Named as the model's DDL names it: the name is that constraint.
        if (const TDDLColumnCheck check = DDLColumnCheck(a, c, FTarget, O.RepStrChk); !check.IsEmpty())
            FMain << line << CheckClause(check.Condition(c), check.Rule.isEmpty() ? QString() : a->RuleName())
                  << FTerm;
    }
    e->GetSQLColComment(a, FMain, true, false, false);
}

QString TSyncPlan::FillNullsValue(const TkrAttribute *a, const TkrAttribute *da)
{
    if (!a->NotNull() || da->NotNull())
        return {};
    const QString dv = TrimBlank(a->DefaultValue());
    const QString up = dv.toUpper();
    if (dv.isEmpty() || up == u"NULL"_s || up.contains(u"AUTO_INCREMENT"_s) || up.contains(u"IDENTITY"_s))
        return {};
    return dv;
}

void TSyncPlan::FillNulls(const TkrEntityInstance *e, const TkrAttribute *a, const TkrAttribute *da)
{
    const QString dv = FillNullsValue(a, da);
    if (dv.isEmpty())
        return;
    const QString c = Q(a->ColumnName());
    FMain << u"UPDATE "_s + TableName(e) << u"    SET "_s + c + u" = "_s + dv
          << u"    WHERE "_s + c + u" IS NULL"_s << FTerm;
}

void TSyncPlan::DropColumn(const TkrDiffNode *n, TkrEntityInstance *d, TkrAttribute *da)
{
    if (DropColumnStopped(n, d, da->ColumnName()))
        return;
    ConsumeTree(n);
    // Whatever rests on the column goes first: every key on an index of it,
    // the index, and the keys of which it is a part.
    for (TkrIndex *ix : d->Indexes())
        if (!Handled(ix) && ix->Columns().Contains(da))
            DropIndexWithKeys(ix, false);
    for (qsizetype i = 0; i < da->FKItems().Count(); ++i)
        if (auto *r = da->FKItems().Relation(i); r && !Handled(r))
            DropFK(r);
    BeforeColumnDrop(n, d, da);
    DropColumnLines(d, Q(da->ColumnName()));
}

void TSyncPlan::DropColumnLines(TkrEntityInstance *d, const QString &c)
{
    FMain << TableLine(d) << u"    DROP COLUMN "_s + c << FTerm;
}

bool TSyncPlan::DropIndexWithKeys(TkrIndex *di, bool recreateKeys, bool writeDrop)
{
    if (TkrEntityInstance *t = di->Entity())
        for (TkrRelationInstance *r : t->Relations())
            if (r->Index() == di && !Handled(r)) {
                DropFK(r);
                if (recreateKeys && !FDropMarked.contains(r))
                    CreateFK(r);
            }
    const qsizetype before = FMain.size();
    if (writeDrop)
        di->GetSQLDrop(FMain);
    SetHandled(di);
    return FMain.size() != before;
}

void TSyncPlan::Index(const TkrDiffNode *n, TkrIndex *mi, TkrIndex *di)
{
    if (FMarked.contains(n) || n->Code() != scDatabase)
        return;
    if (mi && !di) {
        ConsumeTree(n);
        if (FTableRebuilt)
            return;
        const TkrDiffNode *tableNode = n->Parent ? n->Parent->Parent : nullptr;
        QString why = UnwritableIndexReason(mi);
        if (why.isEmpty() && tableNode)
            why = KeyRowsRefuse(SyncAs<TkrEntityInstance>(tableNode->Data2), mi);
        if (!why.isEmpty())
            PassOver(Path(n), why);
        else
            mi->GetSQLCreate(FMain);
        return;
    }
    if (!mi && di) {
        ConsumeTree(n);
        if (Handled(di))
            return;
        if (IndexDropStopped(n, di))
            return;
        // Symfoware has no drop of its index objects: the index stays.
        if (!DropIndexWithKeys(di, false))
            PassOver(Path(n), u"インデックスを削除する文がありません"_s);
        else
            AfterIndexDrop(FCurTable ? FCurTable->PrimaryKey() : nullptr, di);
        return;
    }
    static const QStringList always = {u"インデックスタイプ"_s, u"カラム名"_s, u"付加列"_s, u"ファンクション索引"_s,
                                       u"クラスタ化"_s};
    static const QStringList storageRows = {u"表領域"_s,     u"INIT EXTENT"_s,     u"MIN EXTENT"_s,
                                            u"FREE LISTS"_s, u"FREE LIST GROUP"_s, u"PARTITION KEY"_s,
                                            u"ON COMMIT"_s};
    const bool hirdb = RemakesTableForKeys();
    bool recreate = hirdb && mi->Entity() && mi->Entity()->PrimaryKey() == mi;
    for (const auto &rp : n->Children) {
        const TkrDiffNode *r = rp.get();
        if (r->Text == u"インデックス名"_s && r->SubItems[0] != kNotExists && !r->SubItems[0].isEmpty())
            recreate = true;
        else if (always.contains(r->Text))
            recreate = true;
        else if (r->Kind == TkrDiffNode::nkStorage) {
            if (r->SubItems[0] != r->SubItems[2] || IndexRowRemakes(r))
                recreate = true;
            for (const auto &sp : r->Children)
                if (storageRows.contains(sp->Text) || sp->Kind == TkrDiffNode::nkPartition)
                    recreate = true;
        } else if (IndexRowRemakes(r)) {
            recreate = true;
        }
    }
    if (!recreate)
        return;
    for (const auto &c : n->Children)
        MarkTree(c.get());
    Consume(n);
    // The database's index stays rather than go for nothing.
    if (const QString why = UnwritableIndexReason(mi); !why.isEmpty()) {
        PassOver(Path(n), why);
        return;
    }
    if (const QString why = KeyRowsRefuse(di->Entity(), mi); !why.isEmpty()) {
        PassOver(Path(n), why);
        return;
    }
    if (KeyRemade(mi, di))
        return;
    if (!Handled(di)) {
        if (!hirdb) {
            DropIndexWithKeys(di, true);
            AfterIndexDrop(mi, di);
        } else if (di->Entity() && di->Entity()->PrimaryKey() == di) {
            RecreateTable(mi->Entity(), di->Entity());
            SetHandled(di);
        } else if (!Handled(mi->Entity())) {
            di->GetSQLDrop(FMain);
            mi->GetSQLCreate(FMain);
            SetHandled(di);
        }
    }
    if (!hirdb)
        mi->GetSQLCreate(FMain);
}

void TSyncPlan::Relation(const TkrDiffNode *n, TkrRelationInstance *mr, TkrRelationInstance *dr)
{
    if (n->Code() != scDatabase)
        return;
    ConsumeTree(n);
    const bool hirdb = RemakesTableForKeys();
    const TkrDiffNode *tableNode = n->Parent ? n->Parent->Parent : nullptr;
    auto *d = tableNode ? SyncAs<TkrEntityInstance>(tableNode->Data2) : nullptr;
    const QString unwritable = mr && !hirdb ? UnwritableKeyReason(mr) : QString();
    const QString orphans = mr && !hirdb && unwritable.isEmpty() ? ParentRowsRefuse(d, mr) : QString();
    if (mr && !dr) {
        if (FTableRebuilt)
            return;
        if (!unwritable.isEmpty() || !orphans.isEmpty()) {
            PassOver(Path(n), unwritable + orphans);
        } else if (hirdb) {
            if (mr->ChildEntity() && d)
                RecreateTable(mr->ChildEntity(), d);
        } else {
            CreateFK(mr);
        }
    } else if (mr && dr) {
        if (hirdb) {
            if (!Handled(dr) && mr->ChildEntity() && d)
                RecreateTable(mr->ChildEntity(), d);
        } else if (!unwritable.isEmpty() || !orphans.isEmpty()) {
            // The database's key stays rather than go for nothing.
            PassOver(Path(n), unwritable + orphans);
        } else {
            if (!Handled(dr))
                DropFK(dr);
            CreateFK(mr);
        }
    } else if (dr && !Handled(dr)) {
        if (hirdb) {
            const TkrEntityInstance *dc = dr->ChildEntity();
            TkrEntityInstance *e =
                dc ? M.Entities().FindPName(dc->PhysicalName(), false) : nullptr;
            if (e && dc && SyncFold(e->Schema()) != SyncFold(dc->Schema()))
                e = nullptr;
            if (e && d)
                RecreateTable(e, d);
            else
                PassOver(Path(n), u"モデルに子テーブルがないため、表を作り直せません"_s);
        } else {
            DropFK(dr);
        }
        SetHandled(dr);
    }
}

void TSyncPlan::DropTrigger(const TkrTrigger *t)
{
    const QString schema = FCurTable ? FCurTable->Schema() : t->Entity() ? t->Entity()->Schema() : QString();
    FMain << u"DROP TRIGGER "_s + Prefix(schema) + Q(t->Name()) << FTerm;
}

void TSyncPlan::Trigger(const TkrDiffNode *n, TkrTrigger *mt, TkrTrigger *dt)
{
    if (n->Code() != scDatabase)
        return;
    ConsumeTree(n);
    if (mt && dt)
        DropTrigger(mt);
    else if (dt)
        DropTrigger(dt);
    if (mt)
        mt->GetSQLCreate(FMain);
}

void TSyncPlan::Storage(const TkrDiffNode *n)
{
    if (FMarked.contains(n) || n->Code() != scDatabase || !n->Parent)
        return;
    const TkrDiffNode *owner = n->Parent;
    auto *table = SyncAs<TkrEntityInstance>(owner->Data);
    auto *index = SyncAs<TkrIndex>(owner->Data);
    if (!table && !index)
        return;
    if (StorageRemade(n, table, index))
        return;
    const TkrStorage &s = table ? table->Storage() : index->Storage();
    const int version = M.DBOption.DBVersion;
    QStringList clauses;
    QString storage;
    QList<const TkrDiffNode *> carried;
    for (const auto &rp : n->Children) {
        const TkrDiffNode *r = rp.get();
        const QString &l = r->Text;
        const qsizetype before = clauses.size() + storage.size();
        if (l == u"PCT FREE"_s && !s.PctFree().isEmpty())
            clauses << u"PCTFREE "_s + s.PctFree();
        else if (l == u"PCT USED"_s && !s.PctUsed().isEmpty() && table)
            clauses << u"PCTUSED "_s + s.PctUsed();
        else if (l == u"INI TRANS"_s && !s.IniTrans().isEmpty())
            clauses << u"INITRANS "_s + s.IniTrans();
        else if (l == u"MAX TRANS"_s && !s.MaxTrans().isEmpty())
            clauses << u"MAXTRANS "_s + s.MaxTrans();
        else if (l == u"NEXT EXTENT"_s && !s.NextExtent().isEmpty())
            storage += u" NEXT "_s + s.NextExtent() + u'K';
        else if (l == u"PCT INCREASE"_s && !s.PctIncrease().isEmpty())
            storage += u" PCTINCREASE "_s + s.PctIncrease();
        else if (l == u"MAX EXTENT"_s && !s.MaxExtent().isEmpty())
            storage += u" MAXEXTENTS "_s + s.MaxExtent();
        else if (l == u"FREE LISTS"_s && !s.FreeLists().isEmpty() && version >= 70200)
            storage += u" FREELISTS "_s + s.FreeLists();
        else if (l == u"FREE LIST GROUP"_s && !s.FreeGroup().isEmpty() && version >= 70200)
            storage += u" FREELIST GROUPS "_s + s.FreeGroup();
        else if (l == u"BUFFER POOL"_s && version >= 80000)
            storage += int(s.BufferPool()) == 1   ? u" BUFFER_POOL KEEP"_s
                       : int(s.BufferPool()) == 2 ? u" BUFFER_POOL RECYCLE"_s
                                             : u" BUFFER_POOL DEFAULT"_s;
        else if (l == u"CACHE"_s && table)
            clauses << (s.Cache() ? u"CACHE"_s : u"NOCACHE"_s);
        else if (l == u"LOGGING"_s && version >= 80000)
            clauses << (s.Logging() ? u"LOGGING"_s : u"NOLOGGING"_s);
        if (clauses.size() + storage.size() != before)
            carried << r;
    }
    if (!storage.isEmpty())
        clauses << u"STORAGE("_s + storage + u')';
    // A head without a clause is no statement: the rows stay reported.
    if (clauses.isEmpty())
        return;
    Consume(n);
    for (const TkrDiffNode *r : carried)
        Consume(r);
    if (table)
        FMain << TableLine(table);
    else
        FMain << u"ALTER INDEX "_s + Prefix(index->Entity() ? index->Entity()->Schema() : QString()) +
                     Q(index->PhysicalName());
    FMain << clauses << FTerm;
}

