// What the PostgreSQL writer asks the server before the walk, read only:
// the rows each change would break, the partitions that hold a new table's
// name, and the user types the columns use.
#include "compare/syncpg.h"

#include <QRegularExpression>

#include "common/krutils.h"
#include "common/sqlstatements.h"
#include "common/sqltext.h"
#include "compare/comparetable.h"
#include "compare/viewtext.h"
#include "db/dbmodule.h"
#include "forward/ddl_tabletext.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/relationship.h"
#include "model/storage.h"
#include "model/trigger.h"
#include "model/typetable.h"

using namespace Qt::StringLiterals;


void TSyncPgWriter::PgAskRows(const QList<TkrDiffNode *> &order)
{
    // Every item a change of the walk may ask, by table: asking one the walk
    // then does not write costs a count, never a name.
    QHash<QString, QStringList> items;
    QStringList tables;
    auto add = [&](const TkrEntityInstance *d, const TPgRowItem &item) {
        if (!d || item.Item.isEmpty())
            return;
        const QString t = TableName(d);
        auto at = items.find(t);
        if (at == items.end()) {
            tables << t;
            at = items.insert(t, {});
        }
        *at << item.Item;
    };
    for (const TkrDiffNode *n : order)
        if (auto *e = SyncAs<TkrEntityInstance>(n->Data); e && !n->Data2.Get() && n->Code() == scDatabase)
            FPgMade.insert(e);
    for (const TkrDiffNode *n : order) {
        const TkrDiffNode *tableNode = SyncAs<TkrEntityInstance>(n->Data) ? n : n->Parent ? n->Parent->Parent : nullptr;
        const auto *td = tableNode ? SyncAs<TkrEntityInstance>(tableNode->Data2) : nullptr;
        for (const TPgRowItem &item : PgRowItems(n, td))
            add(td, item);
    }
    for (const QString &t : std::as_const(tables))
        PgAskTable(t, items.value(t));
}


void TSyncPgWriter::PgAskTable(const QString &table, const QStringList &items)
{
    TkrDbSession *session = O.Module ? O.Module->Session() : nullptr;
    QHash<QString, TPgRows> &known = FPgRows[table];
    QStringList ask;
    for (const QString &i : items)
        if (!known.contains(i)) {
            known.insert(i, {});
            // A designer's text that would end the statement is never sent.
            if (!HoldsStatementEnd(i, dtPostgreSQL))
                ask << i;
        }
    if (!session || ask.isEmpty())
        return;
    // Read only, and undone whatever the designer's texts call: a
    // transaction of its own, or a savepoint in the caller's.
    const bool outer = session->inTransaction();
    if (outer ? !session->execute(u"SAVEPOINT kr_rows_round"_s)
              : !session->beginTransaction() || !session->execute(u"SET TRANSACTION READ ONLY"_s)) {
        if (!outer && session->inTransaction())
            session->rollback();
        return;
    }
    // One pass over the table for all the items; where the server refuses
    // that, each item alone, so that a refusal names its own change only.
    auto put = [&](const QStringList &part) {
        if (!session->execute(u"SAVEPOINT kr_rows"_s))
            return false;
        if (auto q = session->open(u"SELECT "_s + part.join(u", "_s) + u" FROM "_s + table); q && q->next()) {
            for (qsizetype i = 0; i < part.size(); ++i)
                known[part[i]].Rows = q->value(int(i)).toLongLong();
            q.reset();
            session->execute(u"RELEASE SAVEPOINT kr_rows"_s);
            return true;
        }
        const TkrDbError e = session->lastError();
        session->execute(u"ROLLBACK TO SAVEPOINT kr_rows"_s);
        if (part.size() == 1)
            known[part[0]] = {0, e.text.section(u'\n', 0, 0).trimmed(), e.nativeCode};
        return false;
    };
    if (!put(ask) && ask.size() > 1)
        for (const QString &i : std::as_const(ask))
            put({i});
    if (outer) {
        session->execute(u"ROLLBACK TO SAVEPOINT kr_rows_round"_s);
        session->execute(u"RELEASE SAVEPOINT kr_rows_round"_s);
    } else {
        session->rollback();
    }
}


QString TSyncPgWriter::PgRowsRefuse(const TkrEntityInstance *d, const TPgRowItem &item)
{
    if (!d || item.Item.isEmpty() || d->Storage().StorageType() == stTemporary)
        return {};
    const QString t = TableName(d);
    if (!FPgRows.value(t).contains(item.Item))
        PgAskTable(t, {item.Item});
    const TPgRows r = FPgRows.value(t).value(item.Item);
    // A value the change cannot take (class 22, data exception: a row's,
    // or a constant of the designer's that no row needs), a key it breaks
    // (23) or a cast the server has not (42846) refuses the change; any
    // other refusal is of a question the script makes askable only as it
    // runs (a column, type or table it makes first), and stays the run's
    // to answer.
    if (r.Code.startsWith(u"22"_s) || r.Code.startsWith(u"23"_s) || (item.Cast && r.Code == u"42846"_s))
        return item.Why(r.Rows, r.Said);
    return r.Rows > 0 ? item.Why(r.Rows, {}) : QString();
}


QList<TSyncPgWriter::TPgRowItem> TSyncPgWriter::PgRowItems(const TkrDiffNode *n, const TkrEntityInstance *d) const
{
    auto marked = [](const TkrDiffNode *n) {
        if (n->Code() == scDatabase)
            return true;
        for (const auto &c : n->Children)
            if (c->Code() == scDatabase)
                return true;
        return false;
    };
    QList<TPgRowItem> out;
    if (!d)
        return out;
    if (auto *e = SyncAs<TkrEntityInstance>(n->Data)) {
        if (!marked(n))
            return out;
        const TkrTabRuleList &mr = e->Rules();
        for (qsizetype i = 0; i < mr.Count(); ++i)
            if (const qsizetype j = d->Rules().IndexOf(mr.GetName(i));
                j < 0 || ExpressionKey(mr.GetValue(i), FTarget) != ExpressionKey(d->Rules().GetValue(j), FTarget))
                out << PgCheckItem(mr.GetName(i), mr.GetValue(i));
    } else if (auto *a = SyncAs<TkrAttribute>(n->Data); a && marked(n)) {
        out = PgColumnItems(n, a, SyncAs<TkrAttribute>(n->Data2));
    } else if (auto *mi = SyncAs<TkrIndex>(n->Data); mi && n->Code() == scDatabase) {
        out << PgKeyItem(mi);
    } else if (auto *mr = SyncAs<TkrRelationInstance>(n->Data); mr && n->Code() == scDatabase) {
        out << PgParentItem(mr, d);
    }
    return out;
}


TSyncPgWriter::TPgRowItem TSyncPgWriter::PgCheckItem(const QString &name, const QString &check) const
{
    // A check refuses a row only where it is false, not where it is NULL.
    return {u"count(*) FILTER (WHERE NOT ("_s + check + u"))"_s, [name](qint64 rows, const QString &said) {
                return said.isEmpty()
                           ? u"制約 %1 を満たさない行が %2 行あるため、追加できません"_s.arg(name).arg(rows)
                           : u"制約 %1 は追加できません (%2)"_s.arg(name, said);
            }};
}


QList<TSyncPgWriter::TPgRowItem> TSyncPgWriter::PgColumnItems(const TkrDiffNode *n, const TkrAttribute *a,
                                                            const TkrAttribute *da) const
{
    QList<TPgRowItem> out;
    if (!a)
        return out;
    if (!da) {
        // A new column no value fills: every row there is refuses it, added
        // in place or by a rebuild that has no column to copy it from.
        const TkrPgColumnType m = PgColumnType(a->GetStrType());
        if ((a->NotNull() || a->IsPrimaryKey()) && TrimBlank(a->DefaultValue()).isEmpty() && !m.Serial &&
            m.Identity.isEmpty() && m.Generated.isEmpty() && a->ColumnType() != stLogical) {
            const QString name = a->ColumnName();
            out.append({u"count(*)"_s, [name](qint64 rows, const QString &said) {
                            return said.isEmpty()
                                       ? u"列 %1 は NOT NULL で既定値がないため、行が %2 行あるテーブルには追加できません"_s
                                             .arg(name)
                                             .arg(rows)
                                       : u"列 %1 は追加できません (%2)"_s.arg(name, said);
                        }});
        }
        return out;
    }
    bool typed = false, required = false, ruled = false;
    for (const auto &rp : n->Children)
        if (rp->Code() == scDatabase) {
            typed = typed || rp->Text == u"データタイプ"_s;
            required = required || rp->Text == u"必須"_s;
            ruled = ruled || rp->Text == kSyncRules;
        }
    const QString c = Q(a->ColumnName()), name = da->ColumnName();
    const TkrPgColumnType m = PgColumnType(a->GetStrType()), db = PgColumnType(da->GetStrType());
    // The script makes the column NOT NULL for the model, unless it fills
    // its NULLs first, and to number it.
    const bool numbered =
        typed && ((!m.Identity.isEmpty() && db.Identity.isEmpty()) ||
                  (m.Serial && !db.Serial && !TrimBlank(da->DefaultValue()).startsWith(u"nextval('"_s)));
    if (!da->NotNull() && (numbered || (required && a->NotNull() && FillNullsValue(a, da).isEmpty())))
        out.append({u"count(*) FILTER (WHERE "_s + c + u" IS NULL)"_s, [name](qint64 rows, const QString &said) {
                        return said.isEmpty()
                                   ? u"列 %1 に NULL の行が %2 行あるため、NOT NULL にできません"_s.arg(name).arg(rows)
                                   : u"列 %1 を NOT NULL にできません (%2)"_s.arg(name, said);
                    }});
    if (typed && ColumnTypeKey(m.Base, dtPostgreSQL) != ColumnTypeKey(db.Base, dtPostgreSQL) &&
        !PgTypeWidens(db.Base, m.Base)) {
        // Taken back to the old type the same way: a wider type alone
        // changes no value.
        const auto cast = [this](const QString &to, const QString &from, const QString &value) {
            const QString using_ = PgTypeUsing(to, from, value);
            return using_.isEmpty() ? value + u"::"_s + to : using_;
        };
        const QString back = cast(db.Base, m.Base, u'(' + cast(m.Base, db.Base, c) + u')');
        // An enum the script makes cannot be cast to before the run: its
        // labels are asked instead.
        if (const auto made = FPgMadeEnums.constFind(PgTypeKey(m.Base)); made != FPgMadeEnums.cend()) {
            QStringList labels;
            for (const QString &l : *made)
                labels << QuoteSQLStr(l);
            const QString type = m.Base;
            out.append({u"count(*) FILTER (WHERE "_s + c + u"::text NOT IN ("_s + labels.join(u", "_s) + u"))"_s,
                        [name, type](qint64 rows, const QString &said) {
                            return said.isEmpty()
                                       ? u"列 %1 の %2 行の値は列挙型 %3 の値にないため、型を変更できません"_s.arg(name)
                                             .arg(rows)
                                             .arg(type)
                                       : u"列 %1 の型は変更できません (%2)"_s.arg(name, said);
                        }});
        } else {
            out.append({u"count(*) FILTER (WHERE CASE WHEN "_s + c + u" IS NULL THEN false ELSE ("_s + back +
                            u")::text IS DISTINCT FROM "_s + c + u"::text END)"_s,
                        [name](qint64 rows, const QString &said) {
                            return said.isEmpty()
                                       ? u"列 %1 の変更では行の値が変わるため、変更できません (%2 行の値が変わります)"_s.arg(name).arg(rows)
                                       : u"列 %1 の型は変更できません (%2)"_s.arg(name, said);
                        }, true});
        }
    }
    if (ruled)
        if (const TDDLColumnCheck check = DDLColumnCheck(a, c, FTarget, O.RepStrChk); !check.IsEmpty()) {
            const QString named = TrimBlank(a->RuleName()).isEmpty() ? u"列 %1 の制約"_s.arg(name)
                                                                     : u"制約 %1"_s.arg(a->RuleName());
            out.append({u"count(*) FILTER (WHERE NOT ("_s + check.Condition(c) + u"))"_s,
                        [named](qint64 rows, const QString &said) {
                            return said.isEmpty()
                                       ? u"%1 を満たさない行が %2 行あるため、追加できません"_s.arg(named).arg(rows)
                                       : u"%1 は追加できません (%2)"_s.arg(named, said);
                        }});
        }
    return out;
}


TSyncPgWriter::TPgRowItem TSyncPgWriter::PgKeyItem(const TkrIndex *mi) const
{
    if (!mi || !mi->Entity() || mi->FuncIdx() || mi->IndexType() == itNonUnique ||
        mi->Columns().Count() == 0)
        return {};
    QStringList columns, held;
    for (const TkrAttribute *a : mi->Columns()) {
        columns << Q(a->ColumnName());
        held << Q(a->ColumnName()) + u" IS NOT NULL"_s;
    }
    const QString table = TableName(mi->Entity()), all = held.join(u" AND "_s);
    // Rows sharing their values; NULLs are distinct, and a primary key
    // refuses them too.
    QString item = u"(SELECT coalesce(sum(k.n), 0) FROM (SELECT count(*) AS n FROM "_s + table + u" WHERE "_s + all +
                   u" GROUP BY "_s + columns.join(u", "_s) + u" HAVING count(*) > 1) AS k)"_s;
    const bool primary = mi->IndexType() == itPrimary;
    if (primary)
        item = u"("_s + item + u" + (SELECT count(*) FROM "_s + table + u" WHERE NOT ("_s + all + u")))"_s;
    const QString name = mi->PhysicalName();
    return {item, [name, primary](qint64 rows, const QString &said) {
                if (!said.isEmpty())
                    return u"キー %1 は作成できません (%2)"_s.arg(name, said);
                return (primary ? u"キー %1 の値が重複するか NULL の行が %2 行あるため、作成できません"_s
                                : u"キー %1 の値が重複する行が %2 行あるため、作成できません"_s)
                    .arg(name)
                    .arg(rows);
            }};
}


TSyncPgWriter::TPgRowItem TSyncPgWriter::PgParentItem(const TkrRelationInstance *r, const TkrEntityInstance *d) const
{
    const TkrEntityInstance *parent = r ? r->ParentEntity() : nullptr;
    const TkrIndex *ix = !parent ? nullptr : r->Index() ? r->Index() : parent->PrimaryKey();
    if (!d || !ix || ix->Columns().Count() == 0)
        return {};
    // MATCH SIMPLE: a row with a NULL in the key refers to nothing.
    QStringList held, same;
    for (const TkrAttribute *pa : ix->Columns()) {
        const TkrAttribute *ca = r->GetChildAttr(pa);
        if (!ca)
            return {};
        held << u"k."_s + Q(ca->ColumnName()) + u" IS NOT NULL"_s;
        same << u"p."_s + Q(pa->ColumnName()) + u" = k."_s + Q(ca->ColumnName());
    }
    const QString name = r->PhysicalName();
    // A parent the script makes has no rows yet: every row that refers to
    // one breaks the key.
    const QString missing = FPgMade.contains(parent) ? QString()
                                                     : u" AND NOT EXISTS (SELECT FROM "_s + TableName(parent) +
                                                           u" AS p WHERE "_s + same.join(u" AND "_s) + u')';
    return {u"(SELECT count(*) FROM "_s + TableName(d) + u" AS k WHERE "_s + held.join(u" AND "_s) + missing + u')',
            [name](qint64 rows, const QString &said) {
                return said.isEmpty()
                           ? u"外部キー %1 の参照先にない値を持つ行が %2 行あるため、作成できません"_s.arg(name).arg(rows)
                           : u"外部キー %1 は作成できません (%2)"_s.arg(name, said);
            }};
}

// A table only the model has may be in the database as a partition, which
// the comparison does not read as a table of its own: its CREATE TABLE
// would fail on the name. The model holds no partitions, so the table is
// passed over, named with its parent.
void TSyncPgWriter::PgPartitionNames(const QList<TkrDiffNode *> &order)
{
    if (!O.Module || !O.Module->Session())
        return;
    QList<const TkrDiffNode *> rows;
    QStringList values;
    for (const TkrDiffNode *n : order) {
        const auto *e = SyncAs<TkrEntityInstance>(n->Data);
        if (!e || n->Data2.Get() || n->Code() != scDatabase || FRefusedRows.contains(n))
            continue;
        values << u"(%1, %2::text, %3::text)"_s.arg(rows.size()).arg(QuoteSQLStr(e->Schema()),
                                                                     QuoteSQLStr(e->PhysicalName()));
        rows << n;
    }
    if (values.isEmpty())
        return;
    auto q = O.Module->Session()->open(
        u"with t(i, s, n) as (values "_s + values.join(u", "_s) +
        u") select t.i, format('%I.%I', pn.nspname, p.relname) from t join pg_namespace ns on ns.nspname = "
        u"coalesce(nullif(t.s, ''), current_schema()) join pg_class c on c.relnamespace = ns.oid and "
        u"c.relispartition and (c.relname = t.n or c.relname = lower(t.n)) join pg_inherits h on h.inhrelid = "
        u"c.oid join pg_class p on p.oid = h.inhparent join pg_namespace pn on pn.oid = p.relnamespace order by 1"_s);
    if (!q)
        throw EkrError(O.Module->Session()->lastError().text);
    while (q->next()) {
        const TkrDiffNode *n = rows.value(q->value(0).toInt());
        if (!n || FRefusedRows.contains(n))
            continue;
        PassOver(Path(n), u"データベースではテーブル %1 のパーティションです。パーティションはモデルに持てないため、"
                          u"テーブルとして作りません"_s.arg(q->value(1).toString()));
        RefuseTree(n);
    }
}


void TSyncPgWriter::PgUserTypes(const QList<TkrDiffNode *> &order)
{
    if (!O.Module || !O.Module->Session())
        return;
    auto builtin = [this](const QString &t) {
        QString head = t.trimmed();
        while (head.endsWith(u"[]"_s))
            head = head.chopped(2).trimmed();
        head = head.section(u'(', 0, 0).trimmed().toUpper();
        return M.TypeTable().FindType(dtPostgreSQL, head) != nullptr;
    };
    // The rows that need a type: new tables, new columns, changed types.
    QList<std::pair<const TkrDiffNode *, QString>> needs; // row, type
    for (const TkrDiffNode *n : order) {
        if (n->Code() != scDatabase || FRefusedRows.contains(n))
            continue;
        if (auto *e = SyncAs<TkrEntityInstance>(n->Data); e && !n->Data2.Get()) {
            for (const TkrAttribute *a : e->Attributes())
                if (a->ColumnType() != stLogical)
                    if (const QString t = PgColumnType(a->GetStrType()).Base; !builtin(t))
                        needs.append({n, t});
        } else if (auto *a = SyncAs<TkrAttribute>(n->Data)) {
            bool typed = !n->Data2.Get();
            for (const auto &r : n->Children)
                typed = typed || (r->Text == u"データタイプ"_s && r->Code() == scDatabase);
            if (typed)
                if (const QString t = PgColumnType(a->GetStrType()).Base; !builtin(t))
                    needs.append({n, t});
        }
    }
    // The definitions the model keeps, by key, in the order written.
    QHash<QString, TkrPgTypeStatement> defined;
    QStringList definedOrder;
    for (const TkrEntityInstance *e : M.Entities())
        for (const TkrPgTypeStatement &st : PgTypeStatements(e->PreSQL(), FTerm))
            if (!defined.contains(st.Key)) {
                defined.insert(st.Key, st);
                definedOrder << st.Key;
            }
    if (needs.isEmpty() && defined.isEmpty())
        return;
    // What the server has of them: a missing type comes as NULL; an enum
    // with its labels.
    QStringList names;
    QHash<QString, QString> spelled; // key -> a name as written
    for (const auto &[n, t] : std::as_const(needs))
        if (!spelled.contains(PgTypeKey(t)))
            spelled.insert(PgTypeKey(t), t.section(u'(', 0, 0).remove(u"[]"_s).trimmed());
    for (const QString &k : std::as_const(definedOrder))
        if (!spelled.contains(k))
            spelled.insert(k, defined.value(k).Name);
    for (auto it = spelled.cbegin(); it != spelled.cend(); ++it)
        names << QuoteSQLStr(it.value());
    QHash<QString, QStringList> held; // key -> labels (an empty list for a domain); missing: absent
    {
        auto q = O.Module->Session()->open(
            u"select n, t::text, (select string_agg(quote_literal(e.enumlabel), ',' order by e.enumsortorder) "
            u"from pg_enum e where e.enumtypid = t) from (select n, to_regtype(n) t from unnest(array["_s +
            names.join(u", "_s) + u"]::text[]) n) x"_s);
        if (!q)
            throw EkrError(O.Module->Session()->lastError().text);
        while (q->next())
            if (!q->isNull(1))
                held.insert(PgTypeKey(q->value(0).toString()),
                            q->isNull(2) ? QStringList() : PgEnumLabels(u"("_s + q->value(2).toString() + u')'));
    }
    QSet<QString> made;
    auto make = [&](const QString &key) {
        if (made.contains(key))
            return;
        made.insert(key);
        FTypeCreates << defined.value(key).Statement << FTerm;
        if (defined.value(key).Enum)
            FPgMadeEnums.insert(key, PgEnumLabels(defined.value(key).Statement));
    };
    for (const auto &[n, t] : std::as_const(needs)) {
        const QString key = PgTypeKey(t);
        if (held.contains(key))
            continue;
        if (defined.contains(key)) {
            // A domain over another type of the model: that one first.
            const QString def = defined.value(key).Statement;
            for (const QString &k : std::as_const(definedOrder))
                if (k != key && !held.contains(k) && def.contains(k, Qt::CaseInsensitive) &&
                    definedOrder.indexOf(k) < definedOrder.indexOf(key))
                    make(k);
            make(key);
            continue;
        }
        PassOver(Path(n), u"型 "_s + t + u" はデータベースになく、モデルにもその定義 (前SQL の CREATE TYPE / CREATE "
                                          u"DOMAIN) がないため、反映しません"_s);
        RefuseTree(n);
    }
    // The rows of the types the comparison found changed.
    TkrPgForms forms(O.Module);
    for (const TkrDiffNode *n : order) {
        const QString rowName = PgTypeRowName(n->Text);
        if (rowName.isEmpty() || n->HasChildren() || n->Code() != scDatabase || FRefusedRows.contains(n))
            continue;
        Consume(n);
        const QString key = PgTypeKey(rowName);
        if (!defined.contains(key))
            continue;
        const TkrPgTypeStatement &st = defined[key];
        if (!held.contains(key)) {
            for (const QString &k : std::as_const(definedOrder))
                if (k != key && !held.contains(k) && st.Statement.contains(k, Qt::CaseInsensitive) &&
                    definedOrder.indexOf(k) < definedOrder.indexOf(key))
                    make(k);
            make(key);
            continue;
        }
        if (st.Enum) {
            // Named as every other statement names its objects: in the
            // schema of the table whose pre-SQL defines it.
            TkrPgTypeStatement qualified = st;
            const TkrEntityInstance *owner = nullptr;
            for (const TkrDiffNode *p = n; p && !owner; p = p->Parent)
                owner = SyncAs<TkrEntityInstance>(p->Data);
            if (owner && !st.Name.contains(u'.'))
                qualified.Name = Prefix(owner->Schema()) + st.Name;
            PgEnumValues(Path(n), qualified, held.value(key));
            continue;
        }
        PgDomainChange(Path(n), st, forms.Held().value(key), forms.Made(st));
    }
}

// An enum of both whose model definition holds the server's values in their
// order and more gains the others where they stand; no statement drops or
// moves a value.
void TSyncPgWriter::PgEnumValues(const QString &path, const TkrPgTypeStatement &st, const QStringList &have)
{
    const QStringList want = PgEnumLabels(st.Statement);
    if (want == have)
        return;
    qsizetype at = 0;
    for (const QString &h : have)
        at = at < 0 ? -1 : want.indexOf(h, at);
    if (at < 0 || have.isEmpty()) {
        QStringList gone;
        for (const QString &h : have)
            if (!want.contains(h))
                gone << QuoteSQLStr(h);
        PassOver(path, gone.isEmpty() ? u"列挙型の値を並べ替える文はありません"_s
                                      : u"列挙型の値 %1 を削除する文はありません"_s.arg(gone.join(u", "_s)));
        return;
    }
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (have.contains(want.at(i)))
            continue;
        // Placed before the next value the server has, or at the end.
        QString place;
        for (qsizetype j = i + 1; j < want.size() && place.isEmpty(); ++j)
            if (have.contains(want.at(j)))
                place = u" BEFORE "_s + QuoteSQLStr(want.at(j));
        FEnumAdds << u"ALTER TYPE "_s + st.Name + u" ADD VALUE IF NOT EXISTS "_s + QuoteSQLStr(want.at(i)) +
                         place
                  << FTerm;
    }
}

// A domain of both: its default, NOT NULL and checks as the model's; no
// statement changes its base type or collation.
void TSyncPgWriter::PgDomainChange(const QString &path, const TkrPgTypeStatement &st, const TkrPgUserType &have,
                                  const TkrPgUserType &want)
{
    if (want.Name.isEmpty()) {
        PassOver(path, u"サーバーがモデルのドメイン定義を受け付けません"_s);
        return;
    }
    if (want.Base != have.Base || want.Collation != have.Collation) {
        PassOver(path, u"ドメインの基になる型や照合順序を変える文はありません"_s);
        return;
    }
    const QString head = u"ALTER DOMAIN "_s + st.Name;
    if (want.Default != have.Default)
        FTypeCreates << head + (want.Default.isEmpty() ? u" DROP DEFAULT"_s : u" SET DEFAULT "_s + want.Default)
                     << FTerm;
    // "CONSTRAINT name CHECK (...)": one that is not the same goes first.
    auto nameOf = [](const QString &c) {
        const QString rest = c.mid(11);
        if (!rest.startsWith(u'"'))
            return rest.section(u' ', 0, 0);
        for (qsizetype i = 1; i < rest.size(); ++i)
            if (rest[i] == u'"' && (i + 1 >= rest.size() || rest[i + 1] != u'"'))
                return rest.left(i + 1);
            else if (rest[i] == u'"')
                ++i;
        return rest;
    };
    // A new check or NOT NULL the values of the domain's columns break would
    // undo the whole run: named with the rows instead, the old one kept.
    QStringList refused;
    for (const QString &c : want.Checks)
        if (!have.Checks.contains(c))
            if (const qsizetype at = c.indexOf(u" CHECK "_s); at >= 0)
                if (const QString why = PgDomainRowsRefuse(st.Name, c.mid(at + 7), nameOf(c)); !why.isEmpty()) {
                    PassOver(path, why);
                    refused << nameOf(c);
                }
    if (want.NotNull != have.NotNull) {
        const QString why = want.NotNull ? PgDomainRowsRefuse(st.Name, u"VALUE IS NOT NULL"_s, {}) : QString();
        if (why.isEmpty())
            FTypeCreates << head + (want.NotNull ? u" SET NOT NULL"_s : u" DROP NOT NULL"_s) << FTerm;
        else
            PassOver(path, why);
    }
    for (const QString &c : have.Checks)
        if (!want.Checks.contains(c) && !refused.contains(nameOf(c)))
            FTypeCreates << head + u" DROP CONSTRAINT "_s + nameOf(c) << FTerm;
    for (const QString &c : want.Checks)
        if (!have.Checks.contains(c) && !refused.contains(nameOf(c)))
            FTypeCreates << head + u" ADD "_s + c << FTerm;
}

QString TSyncPgWriter::PgDomainRowsRefuse(const QString &domain, const QString &condition, const QString &name)
{
    TkrDbSession *session = O.Module ? O.Module->Session() : nullptr;
    if (!session || HoldsStatementEnd(condition, dtPostgreSQL))
        return {};
    // The tables' columns of the domain, each table's own rows (ONLY: a
    // child's are its own); the check reads the column as VALUE.
    auto q = session->open(
        u"select format('%I.%I', n.nspname, c.relname), quote_ident(a.attname) from pg_attribute a join pg_class c "
        u"on c.oid = a.attrelid join pg_namespace n on n.oid = c.relnamespace where a.atttypid = to_regtype(%1) "
        u"and c.relkind = 'r' and a.attnum > 0 and not a.attisdropped order by 1, 2"_s.arg(QuoteSQLStr(domain)));
    if (!q)
        return {};
    QList<std::pair<QString, QString>> columns;
    while (q->next())
        columns.append({q->value(0).toString(), q->value(1).toString()});
    q.reset();
    const QString item = u"count(*) FILTER (WHERE NOT ("_s + condition + u"))"_s;
    qint64 rows = 0;
    QString said;
    for (const auto &[table, column] : std::as_const(columns)) {
        const QString from =
            u"ONLY "_s + table + u" AS x CROSS JOIN LATERAL (SELECT x."_s + column + u" AS value) AS kr_value"_s;
        PgAskTable(from, {item});
        const TPgRows r = FPgRows.value(from).value(item);
        rows += r.Rows;
        if (said.isEmpty() && (r.Code.startsWith(u"22"_s) || r.Code.startsWith(u"23"_s)))
            said = r.Said;
    }
    const QString what = name.isEmpty() ? u"NOT NULL"_s : u"制約 "_s + name;
    if (!said.isEmpty())
        return u"ドメインの%1は追加できません (%2)"_s.arg(what, said);
    return rows > 0 ? u"ドメインの%1を満たさない行が %2 行あるため、追加できません"_s.arg(what).arg(rows) : QString();
}


namespace {

// The names a text calls as functions: a word followed by "(" that is no
// type of a cast ("::") nor a name a statement gives (a table after ON, an
// access method after USING), folded as the server folds an unquoted name;
// the last part of a qualified one. Strings are passed over.
QStringList PgCalledNames(const QString &t)
{
    static const QStringList kNamed = {u"::"_s,   u"using"_s, u"on"_s,   u"references"_s, u"table"_s, u"into"_s,
                                       u"index"_s, u"only"_s,  u"exists"_s, u"view"_s,     u"type"_s,  u"domain"_s};
    QStringList out;
    QString before;      // the token before the word
    QString chainBefore; // the token before a qualified name's first part
    for (qsizetype i = 0; i < t.size();) {
        const QChar ch = t[i];
        if (ch == u'\'') {
            for (++i; i < t.size(); ++i)
                if (t[i] == u'\'') {
                    if (i + 1 < t.size() && t[i + 1] == u'\'') {
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
            before = u"'"_s;
            continue;
        }
        QString name;
        if (ch == u'"') {
            for (++i; i < t.size(); ++i) {
                if (t[i] == u'"') {
                    if (i + 1 < t.size() && t[i + 1] == u'"') {
                        name += u'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += t[i];
            }
        } else if (ch.isLetter() || ch == u'_') {
            const qsizetype from = i;
            while (i < t.size() && (t[i].isLetterOrNumber() || t[i] == u'_' || t[i] == u'$'))
                ++i;
            name = t.mid(from, i - from).toLower();
        } else {
            if (ch == u':' && i + 1 < t.size() && t[i + 1] == u':') {
                before = u"::"_s;
                i += 2;
            } else {
                if (!ch.isSpace())
                    before = ch;
                ++i;
            }
            continue;
        }
        if (before == u"."_s)
            before = chainBefore;
        else
            chainBefore = before;
        qsizetype j = i;
        while (j < t.size() && t[j].isSpace())
            ++j;
        if (j < t.size() && t[j] == u'(' && !kNamed.contains(before.toLower()) && !name.isEmpty() &&
            !out.contains(name))
            out << name;
        before = name;
    }
    return out;
}

} // namespace

void TSyncPgWriter::PgAskCalls(const QStringList &texts)
{
    TkrDbSession *session = O.Module ? O.Module->Session() : nullptr;
    if (!session)
        return;
    if (FPgModelFunctions.isEmpty()) {
        // What the model's own SQL makes is no missing function.
        static const QRegularExpression made(u"\\bFUNCTION\\s+(?:(?:\"[^\"]+\"|[\\w$]+)\\s*\\.\\s*)?(\"[^\"]+\"|[\\w$]+)"_s,
                                             QRegularExpression::CaseInsensitiveOption);
        FPgModelFunctions.insert({});
        for (const TkrEntityInstance *e : M.Entities())
            for (const QString &sql : {e->PreSQL(), e->PostSQL()})
                for (auto m = made.globalMatch(sql); m.hasNext();) {
                    const QString f = m.next().captured(1);
                    FPgModelFunctions.insert(f.startsWith(u'"') ? f.mid(1).chopped(1) : f.toLower());
                }
    }
    QStringList ask;
    for (const QString &t : texts)
        for (const QString &n : PgCalledNames(t))
            if (!FPgCalled.contains(n) && !ask.contains(n)) {
                if (FPgModelFunctions.contains(n))
                    FPgCalled.insert(n, true);
                else
                    ask << n;
            }
    if (ask.isEmpty())
        return;
    for (const QString &n : std::as_const(ask))
        FPgCalled.insert(n, true);
    QStringList values;
    for (const QString &n : std::as_const(ask))
        values << QuoteSQLStr(n);
    // A keyword of the grammar (COALESCE, IN, NUMERIC) or a type is no call.
    auto q = session->open(
        u"select n from unnest(array["_s + values.join(u", "_s) +
        u"]::text[]) n where not exists (select from pg_proc where proname = n) and not exists (select from "
        u"pg_get_keywords() where word = n) and to_regtype(quote_ident(n)) is null"_s);
    if (!q)
        return;
    while (q->next())
        FPgCalled.insert(q->value(0).toString(), false);
}

QString TSyncPgWriter::PgCallsMissing(const QStringList &texts)
{
    PgAskCalls(texts);
    QStringList missing;
    for (const QString &t : texts)
        for (const QString &n : PgCalledNames(t))
            if (!FPgCalled.value(n, true) && !missing.contains(n))
                missing << n;
    return missing.isEmpty() ? QString()
                             : u"関数 %1 はデータベースになく、スクリプトでも作らないため、反映しません"_s.arg(
                                   missing.join(u", "_s));
}

QStringList TSyncPgWriter::PgTableTexts(const TkrEntityInstance *e)
{
    QStringList out;
    for (const TkrAttribute *a : e->Attributes())
        if (a->ColumnType() != stLogical)
            out << PgColumnTexts(a);
    for (qsizetype i = 0; i < e->Rules().Count(); ++i)
        out << e->Rules().GetValue(i);
    out << e->PostSQL();
    return out;
}

QStringList TSyncPgWriter::PgColumnTexts(const TkrAttribute *a)
{
    return {a->DefaultValue(), a->RuleValue(), PgColumnType(a->GetStrType()).Generated};
}

// A new table or column whose default, check or generation calls a function
// the server has not is passed over, named, before the walk.
void TSyncPgWriter::PgCalls(const QList<TkrDiffNode *> &order)
{
    QStringList texts;
    for (const TkrEntityInstance *e : M.Entities())
        texts << PgTableTexts(e);
    PgAskCalls(texts);
    for (const TkrDiffNode *n : order) {
        if (n->Code() != scDatabase || FRefusedRows.contains(n))
            continue;
        QString why;
        if (auto *e = SyncAs<TkrEntityInstance>(n->Data); e && !n->Data2.Get()) {
            why = PgCallsMissing(PgTableTexts(e));
        } else if (auto *a = SyncAs<TkrAttribute>(n->Data)) {
            why = PgCallsMissing(PgColumnTexts(a));
        } else if (auto *ix = SyncAs<TkrIndex>(n->Data)) {
            QStringList made;
            ix->GetSQLCreate(made);
            why = PgCallsMissing({made.join(u'\n')});
        } else if (auto *tr = SyncAs<TkrTrigger>(n->Data)) {
            QStringList made;
            tr->GetSQLCreate(made);
            why = PgCallsMissing({made.join(u'\n')});
        }
        if (why.isEmpty())
            continue;
        PassOver(Path(n), why);
        PgNotMade(n);
        RefuseTree(n);
    }
}

QString TSyncPgWriter::PgColumnKey(const TkrEntityInstance *e, const QString &column)
{
    return SyncFold(e->Schema() + u'.' + e->PhysicalName() + u'.' + column);
}

// A new table or column passed over: its columns are not made.
void TSyncPgWriter::PgNotMade(const TkrDiffNode *n)
{
    if (n->Data2.Get())
        return;
    if (auto *e = SyncAs<TkrEntityInstance>(n->Data)) {
        for (const TkrAttribute *a : e->Attributes())
            FPgNotMade.insert(PgColumnKey(e, a->ColumnName()));
    } else if (auto *a = SyncAs<TkrAttribute>(n->Data); a && a->Entity()) {
        FPgNotMade.insert(PgColumnKey(a->Entity(), a->ColumnName()));
    }
}

QString TSyncPgWriter::PgNotMadeAmong(const TkrEntityInstance *e, const QStringList &columns) const
{
    for (const QString &c : columns)
        if (e && FPgNotMade.contains(PgColumnKey(e, c)))
            return c;
    return {};
}
