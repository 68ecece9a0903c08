// The synchronisation script's PostgreSQL writer: one transaction round the
// whole script, what a rebuilt table or a view made again carries from the
// server (pgcarry.h), and the statements the server has for a column's
// type, identity and serial kind.
#include "compare/syncpg.h"

#include <limits>

#include <QRegularExpression>

#include <algorithm>

#include "common/krutils.h"
#include "common/sqltext.h"
#include "compare/comparetable.h"
#include "compare/viewtext.h"
#include "db/dbmodule.h"
#include "forward/ddl_tabletext.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/relationship.h"
#include "model/sqlsplitter.h"
#include "model/storage.h"
#include "model/trigger.h"
#include "model/typetable.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

bool PgTypeWidens(const QString &from, const QString &to)
{
    static const QRegularExpression shape(u"^\\s*(character varying|varchar|numeric|decimal)\\s*"
                                          u"(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch a = shape.match(from), b = shape.match(to);
    if (!a.hasMatch() || !b.hasMatch())
        return false;
    const auto kind = [](const QString &name) {
        const QString n = name.toLower();
        return n == u"varchar"_s || n == u"character varying"_s ? 1 : 2;
    };
    if (kind(a.captured(1)) != kind(b.captured(1)))
        return false;
    if (b.captured(2).isEmpty())
        return true; // no length or precision: any value of the kind
    if (a.captured(2).isEmpty())
        return false;
    const int p1 = a.captured(2).toInt(), p2 = b.captured(2).toInt();
    if (kind(a.captured(1)) == 1)
        return p2 >= p1;
    const int s1 = a.captured(3).toInt(), s2 = b.captured(3).toInt();
    return s2 >= s1 && p2 - s2 >= p1 - s1;
}

QString PgIdent(const QString &name)
{
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

void TSyncPgWriter::BeforeWalk(const QList<TkrDiffNode *> &order)
{
    ReadCarry(order);
    PgUserTypes(order);
    PgPartitionNames(order);
    PgCalls(order);
    PgAskRows(order);
}

QString TSyncPgWriter::ViewDropStopped(const TkrViewInstance *w)
{
    if (!O.Module || !O.Module->Session())
        return {};
    const QStringList along = DropTakesAlong(w->GetSchema(), w->PhysicalName(), nullptr);
    return along.isEmpty() ? QString()
                           : u"削除すると次のオブジェクトも削除されるため、ビューを削除しません: "_s + along.join(u", "_s);
}

// CASCADE would take along, without a word, what the user kept: a view left
// as it is, a key of a table outside the comparison. The table then stays,
// and what holds it is named.
bool TSyncPgWriter::TableDropStopped(const TkrDiffNode *n, TkrEntityInstance *d)
{
    const QStringList along = DropTakesAlong(d->Schema(), d->PhysicalName(), d);
    if (along.isEmpty())
        return false;
    PassOver(Path(n), u"削除すると次のオブジェクトも削除されるため、テーブルを削除しません: "_s + along.join(u", "_s));
    SetHandled(d);
    return true;
}

void TSyncPgWriter::TableDrop(TkrEntityInstance *d, QStringList &out)
{
    out << u"DROP TABLE "_s + TableName(d) << FTerm;
}

void TSyncPgWriter::AfterNewTable(const TkrDiffNode *n, const TkrEntityInstance *e)
{
    // The model's partitions are written for Oracle only: the table is made
    // as it is, and that is said.
    if (e->Storage().StorageType() >= stRange && e->Storage().StorageType() <= stPartition)
        PassOver(Path(n), u"モデルのパーティション分割 (領域情報) は PostgreSQL の文に書けないため、通常のテーブルとして"
                          u"作ります"_s);
    PgPostIndexes(e);
}

bool TSyncPgWriter::TableRow(const TkrDiffNode *c, const TkrEntityInstance *e, const TkrEntityInstance *d)
{
    if (c->Text != kPgPostSQLRow)
        return false;
    if (const QString why = PgCallsMissing({e->PostSQL()}); !why.isEmpty() && c->Code() == scDatabase)
        PassOver(Path(c), why);
    else
        PgPostObjectsSync(Path(c), e, d);
    return true;
}

QString TSyncPgWriter::CheckRefused(const TkrEntityInstance *d, const QString &name, const QString &check)
{
    if (const QString why = PgCallsMissing({check}); !why.isEmpty())
        return why;
    return PgRowsRefuse(d, PgCheckItem(name, check));
}

bool TSyncPgWriter::RowNeedsRebuild(const TkrDiffNode *row) const
{
    // No statement makes a column generated or changes what generates it
    // (before PostgreSQL 17).
    if (row->Text != u"データタイプ"_s)
        return false;
    const QString mg = PgColumnType(row->SubItems[0]).Generated;
    return !mg.isEmpty() && mg != PgColumnType(row->SubItems[2]).Generated;
}

// What the server holds and no statement can carry leaves the table as it
// is, named before the run; so does a change whose rows the copy into the
// new table would refuse or change (a cast, a check, NOT NULL, a key, a
// foreign key), asked as the same change in place would be.
bool TSyncPgWriter::RebuildRefused(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d)
{
    QStringList why;
    if (const TkrPgTableCarry *pc = Carry(d); pc) {
        why = pc->Refused;
        if (const QString ix = PgIndexNotMade(e, *pc); !ix.isEmpty())
            why << ix;
    }
    if (const QString calls = PgCallsMissing(PgTableTexts(e)); !calls.isEmpty())
        why << calls;
    QList<TPgRowItem> items = PgRowItems(n, d);
    for (const auto &group : n->Children)
        if (group->Kind == TkrDiffNode::nkGroup)
            for (const auto &part : group->Children)
                items << PgRowItems(part.get(), d);
    for (const TPgRowItem &item : std::as_const(items))
        if (const QString w = PgRowsRefuse(d, item); !w.isEmpty())
            why << w;
    if (why.isEmpty())
        return false;
    for (const TkrAttribute *a : e->Attributes())
        if (!d->Attributes().FindPName(a->ColumnName(), false))
            FPgNotMade.insert(PgColumnKey(e, a->ColumnName()));
    for (const auto &c : n->Children)
        MarkTree(c.get());
    Consume(n);
    PassOver(Path(n), u"テーブルの作り直しが必要ですが、"_s + why.join(u"。"_s) + u"。このテーブルは作り直しません"_s);
    return true;
}

void TSyncPgWriter::RebuildDrop(TRebuild &r)
{
    FRebuildCarry = Carry(r.Db);
    if (FRebuildCarry)
        CarriedKeys(r.Db, *FRebuildCarry);
    // CASCADE would take the views over the table along without a word;
    // those known go first and come back, an unknown one stops the drop.
    DependentViews(r.Db);
    if (FRebuildCarry)
        OwnedSequences(r.Model, *FRebuildCarry, true);
    TableDrop(r.Db, FMain);
}

void TSyncPgWriter::AfterRebuildCreate(TRebuild &r)
{
    const TkrEntityInstance *e = r.Model;
    // An index or key the model's statement makes without a part the
    // server's has (NULLS NOT DISTINCT, COLLATE, WITH options, ...) goes
    // again before the rows and comes back as the server had it.
    FServerMade.clear();
    if (FRebuildCarry && e->Storage().StorageType() != stTemporary) {
        FServerMade = PgServerIndexes(r.Node, e, *FRebuildCarry);
        for (const TkrPgIndexDef *ix : std::as_const(FServerMade))
            FMain << (ix->Constraint.isEmpty() ? u"DROP INDEX "_s + Prefix(e->Schema()) + PgIdent(ix->Name)
                                               : TableLine(e) + u" DROP CONSTRAINT "_s + PgIdent(ix->Name))
                  << FTerm;
    }
    if (FRebuildCarry)
        OwnedSequences(e, *FRebuildCarry, false);
}

QString TSyncPgWriter::RebuildCopyValue(const TkrAttribute *a, const TkrAttribute *da, bool &overriding)
{
    // A generated column takes no value; an identity one generated always
    // takes the copied ones only when told.
    if (PgGeneratedType(a->DataType()))
        return {};
    overriding = overriding || PgAlwaysIdentityType(a->DataType());
    return PgCopyValue(a, da);
}

// Every row stays, with the new columns' defaults: a NOT NULL column
// without one was asked of the rows before the run and refused the rebuild.
void TSyncPgWriter::RebuildCopyNone(TRebuild &r)
{
    FMain << u"INSERT INTO "_s + r.Live << u"    SELECT FROM "_s + Prefix(r.Model->Schema()) + Q(r.Backup) << FTerm;
}

// A new column that the rows there are refuse is named, not written.
bool TSyncPgWriter::ColumnStopped(const TkrDiffNode *n, const TkrEntityInstance *d)
{
    const auto *a = SyncAs<TkrAttribute>(n->Data);
    if (!a || n->Data2.Get() || n->Code() != scDatabase || FMarked.contains(n))
        return false;
    for (const TPgRowItem &item : PgColumnItems(n, a, nullptr))
        if (const QString why = PgRowsRefuse(d, item); !why.isEmpty()) {
            ConsumeTree(n);
            PassOver(Path(n), why);
            PgNotMade(n);
            return true;
        }
    return false;
}

void TSyncPgWriter::AfterRebuildCopy(TRebuild &r)
{
    const TkrEntityInstance *e = r.Model;
    // The new table's sequence starts afresh while the rows copied back
    // keep their numbers: it goes on where the old one stood, or, not
    // read, after the highest.
    if (r.Copied)
        for (const TkrAttribute *a : e->Attributes()) {
            const QString type = a->DataType().toUpper();
            const TkrAttribute *da = r.Columns.value(a);
            if (a->ColumnType() == stLogical || !da ||
                !(type == u"SERIAL"_s || type == u"BIGSERIAL"_s || type == u"SMALLSERIAL"_s ||
                  PgIdentityType(type)))
                continue;
            QString next = u"COALESCE(MAX("_s + Q(a->ColumnName()) + u"), 0) + 1"_s;
            bool from = true;
            if (FRebuildCarry)
                for (const TkrPgSequence &seq : FRebuildCarry->Sequences)
                    if (seq.Column == da->ColumnName()) {
                        next = QString::number(seq.Next);
                        from = false;
                        break;
                    }
            FMain << u"SELECT setval(pg_get_serial_sequence("_s + QuoteSQLStr(r.Live) + u", "_s +
                         QuoteSQLStr(M.QuoteSpelling(a->ColumnName())) + u"), "_s + next + u", false)"_s +
                         (from ? u" FROM "_s + r.Live : QString())
                  << FTerm;
        }
    PgPostIndexes(e);
    for (const TkrPgIndexDef *ix : std::as_const(FServerMade)) {
        if (!ix->Constraint.isEmpty()) {
            FMain << TableLine(e) + u" ADD CONSTRAINT "_s + PgIdent(ix->Name) + u' ' + ix->Create << FTerm;
            continue;
        }
        const qsizetype on = ix->Create.indexOf(u" ON "_s);
        const qsizetype using_ = on < 0 ? -1 : ix->Create.indexOf(u" USING "_s, on);
        FMain << ix->Create.left(on + 4) + r.Live + ix->Create.mid(using_) << FTerm;
    }
}

void TSyncPgWriter::RebuildStops(TRebuild &r)
{
    if (r.InTransaction)
        FKeptOnRollback << RebuildKeptText(r.Live);
    else
        TSyncPlan::RebuildStops(r);
}

void TSyncPgWriter::RebuildTriggers(TRebuild &r)
{
    // The server's own triggers, when read, stand for those the comparison
    // read.
    if (FRebuildCarry)
        CarriedAfterCopy(r.Model, r.Db, *FRebuildCarry);
    else
        TSyncPlan::RebuildTriggers(r);
}

void TSyncPgWriter::KeyCreated(const QString &key, const TkrRelationInstance *r)
{
    FFKTableKey.insert(key, SyncFold(r->ChildEntity()->PhysicalName() + u'.' + r->PhysicalName()));
    FFKRelation.insert(key, r);
}

void TSyncPgWriter::KeyCreateLines(const QString &key, QStringList &lines)
{
    // A key over a column whose making was passed over, on either side,
    // would be refused: it is passed over too, named.
    if (const TkrRelationInstance *r = FFKRelation.value(key); r && !lines.isEmpty()) {
        const TkrEntityInstance *parent = r->ParentEntity();
        const TkrIndex *ix = !parent ? nullptr : r->Index() ? r->Index() : parent->PrimaryKey();
        QStringList parentColumns, childColumns;
        if (ix)
            for (const TkrAttribute *pa : ix->Columns()) {
                parentColumns << pa->ColumnName();
                if (const TkrAttribute *ca = r->GetChildAttr(pa))
                    childColumns << ca->ColumnName();
            }
        QString gone = PgNotMadeAmong(parent, parentColumns);
        const TkrEntityInstance *holder = gone.isEmpty() ? r->ChildEntity() : parent;
        if (gone.isEmpty())
            gone = PgNotMadeAmong(r->ChildEntity(), childColumns);
        if (!gone.isEmpty()) {
            PassOver(r->ChildEntity()->PhysicalName() + u" > リレーションシップ > "_s + r->PhysicalName(),
                     u"列 %1.%2 を追加しないため、外部キーを作成しません"_s.arg(holder->PhysicalName(), gone));
            lines.clear();
            return;
        }
    }
    // The model has no MATCH FULL: a key the server has so keeps it.
    if (FMatchFull.contains(FFKTableKey.value(key)))
        for (QString &line : lines)
            line = PgWithMatchFull(line);
}

void TSyncPgWriter::Finish()
{
    // A statement the server refuses must not leave those before it
    // applied: the whole script is one transaction.
    if (!(FOut.Lines.isEmpty() && FEnumAdds.isEmpty()))
        WholeTransaction();
}

QString TSyncPgWriter::ViewRemakeRefused(const TkrViewInstance *w) const
{
    if (const TkrPgTableCarry *pc = ViewCarry(w); pc && !pc->Refused.isEmpty())
        return u"ビューを作り直せません。"_s + pc->Refused.join(u"。"_s);
    return {};
}

// A view outside the comparison that reads a column the changed view no
// longer has would fail to come back: the change is refused and that view
// named.
QString TSyncPgWriter::OutsideReaderLoses(const TkrViewInstance *v, const TkrViewInstance *w)
{
    QStringList lost;
    QSet<QString> compared;
    if (!ViewColumnsLost(v, w, lost, compared))
        return {};
    const TkrPgTableCarry *pc = ViewCarry(w);
    if (!pc)
        return {};
    for (int at : pc->Dependents) {
        const TkrPgDependent &dep = FCarry.Dependents[at];
        if (!dep.Rule.isEmpty() || dep.Depth != 1 || dep.Create.isEmpty() || compared.contains(SyncFold(dep.Name)))
            continue;
        QSet<QString> words;
        for (const QString &word : ViewTextWords(dep.Create.first()))
            words.insert(SyncFold(word));
        for (const QString &c : std::as_const(lost))
            if (words.contains(SyncFold(c)))
                return LostColumnReason(dep.Schema, dep.Name, c);
    }
    return {};
}

// The views over it from any schema go first and come back; its grants,
// owner and the rest come back after its create.
void TSyncPgWriter::ViewDropCarried(const TkrViewInstance *w)
{
    if (const TkrPgTableCarry *pc = ViewCarry(w)) {
        CarriedDependents(*pc);
        FViewAfter[SyncFold(w->PhysicalName())] =
            TermLines(PgViewCarriedLines(*pc, Prefix(w->GetSchema()) + Q(w->PhysicalName())));
    }
}

void TSyncPgWriter::ChangedColumn(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d, TkrAttribute *a,
                                  TkrAttribute *da)
{
    for (const TPgRowItem &item : PgColumnItems(n, a, da))
        if (const QString why = PgRowsRefuse(d, item); !why.isEmpty()) {
            ConsumeTree(n);
            PassOver(Path(n), why);
            return;
        }
    const QString c = Q(a->ColumnName());
    const QString line = TableLine(e);
    TColumnComment comment;
    for (const auto &rp : n->Children) {
        const TkrDiffNode *r = rp.get();
        if (r->Code() != scDatabase)
            continue;
        const QString &l = r->Text;
        if (l == u"属性名"_s || l == u"定義"_s) {
            ColumnComment(comment, r, e, a, true, false);
        } else if (l == u"データタイプ"_s) {
            Consume(r);
            PgTypeChange(Path(r), e, d, a, da);
        } else if (l == u"必須"_s) {
            Consume(r);
            FillNulls(e, a, da);
            FMain << line << u"    ALTER COLUMN "_s + c + (a->NotNull() ? u" SET NOT NULL"_s : u" DROP NOT NULL"_s)
                  << FTerm;
        } else if (l == u"デフォルト"_s) {
            Consume(r);
            // A serial column's default is its sequence's: a column that
            // draws on one already stays so, its sequence made its own. An
            // identity has none, a serial its sequence's: the type's change
            // writes them.
            if (TrimBlank(a->DefaultValue()).isEmpty()) {
                const TkrPgColumnType mt = PgColumnType(a->GetStrType());
                if (!mt.Identity.isEmpty() || mt.Serial)
                    continue;
            }
            const QString dv = a->DefaultValue().isEmpty() ? u"NULL"_s : a->DefaultValue();
            FMain << line
                  << (dv == u"NULL"_s ? QString(u"    ALTER COLUMN "_s + c + u" DROP DEFAULT"_s)
                                      : QString(u"    ALTER COLUMN "_s + c + u" SET DEFAULT "_s + dv))
                  << FTerm;
        } else if (l == kSyncRules) {
            ColumnCheck(r, e, d, a, da);
        } else if (l == u"照合順序"_s) {
            // The type restated with the collation; none is the type's own.
            Consume(r);
            DependentViews(d);
            FMain << line
                  << u"    ALTER COLUMN "_s + c + u" TYPE "_s + PgColumnType(a->GetStrType()).Base +
                         (a->Collate().isEmpty() ? u" COLLATE \"default\""_s : CollateClause(a->Collate(), FTarget))
                  << FTerm;
        }
    }
}

// The server drops no column a view reads: as for a changed type, the views
// go first and come back after.
void TSyncPgWriter::BeforeColumnDrop(const TkrDiffNode *n, TkrEntityInstance *d, TkrAttribute *da)
{
    Q_UNUSED(n)
    Q_UNUSED(da)
    DependentViews(d);
}

// A parent's column goes from it alone: the tables inheriting it keep the
// column and its values as their own (a child the model drops it from has
// its own row).
namespace {

// A name as written quoted, without its quotes.
QString PgUnquoted(const QString &quoted)
{
    return quoted.startsWith(u'"') ? quoted.mid(1).chopped(1).replace(u"\"\""_s, u"\""_s) : quoted;
}

} // namespace

void TSyncPgWriter::DropColumnLines(TkrEntityInstance *d, const QString &c)
{
    const TkrPgTableCarry *pc = Carry(d);
    if (pc && pc->Kind == u"r"_s && pc->Children > 0) {
        FMain << u"ALTER TABLE ONLY "_s + TableName(d) << u"    DROP COLUMN "_s + c << FTerm;
        FPgOnlyDrops.insert(d->Schema() + u'.' + d->PhysicalName() + u'.' + PgUnquoted(c));
        return;
    }
    // A column the table inherits goes only once each parent let it go
    // (ALTER TABLE ONLY): the drop waits for the end of the walk.
    if (TkrDbSession *session = O.Module ? O.Module->Session() : nullptr) {
        const QString name = PgUnquoted(c);
        auto q = session->open(
            u"select pn.nspname || '.' || p.relname from pg_attribute a join pg_inherits i on i.inhrelid = "
            u"a.attrelid join pg_class p on p.oid = i.inhparent join pg_namespace pn on pn.oid = p.relnamespace "
            u"join pg_attribute pa on pa.attrelid = p.oid and pa.attname = a.attname and not pa.attisdropped "
            u"where a.attrelid = to_regclass(%1) and a.attname = %2 and a.attinhcount > 0 order by 1"_s.arg(
                QuoteSQLStr(TableName(d)), QuoteSQLStr(name)));
        QStringList parents;
        while (q && q->next())
            parents << q->value(0).toString();
        if (!parents.isEmpty()) {
            QStringList lines;
            lines << TableLine(d) << u"    DROP COLUMN "_s + c << FTerm;
            FPgInheritedDrops.append({d->Schema() + u'.' + d->PhysicalName() + u" > 属性 > "_s + name, parents, name,
                                      lines});
            return;
        }
    }
    TSyncPlan::DropColumnLines(d, c);
}

void TSyncPgWriter::AfterWalk()
{
    for (const TPgInheritedDrop &drop : std::as_const(FPgInheritedDrops)) {
        QStringList kept;
        for (const QString &p : drop.Parents)
            if (!FPgOnlyDrops.contains(p + u'.' + drop.Column))
                kept << p;
        if (kept.isEmpty())
            FMain << drop.Lines;
        else
            PassOver(drop.Path, u"テーブル %1 から継承した列で、継承元では削除しないため、削除できません"_s.arg(
                                    kept.join(u", "_s)));
    }
}

QString TSyncPgWriter::KeyRowsRefuse(const TkrEntityInstance *d, const TkrIndex *mi)
{
    if (mi && mi->Entity()) {
        QStringList columns;
        for (const TkrAttribute *a : mi->Columns())
            columns << a->ColumnName();
        if (const QString gone = PgNotMadeAmong(mi->Entity(), columns); !gone.isEmpty())
            return u"列 %1 を追加しないため、キーを作成しません"_s.arg(gone);
    }
    return PgRowsRefuse(d, PgKeyItem(mi));
}

QString TSyncPgWriter::ParentRowsRefuse(const TkrEntityInstance *d, const TkrRelationInstance *r)
{
    return PgRowsRefuse(d, PgParentItem(r, d));
}

void TSyncPgWriter::AfterIndexDrop(const TkrIndex *mi, const TkrIndex *di)
{
    PgKeyNullsBack(mi, di);
}

void TSyncPgWriter::DropTrigger(const TkrTrigger *t)
{
    const QString schema = FCurTable ? FCurTable->Schema() : t->Entity() ? t->Entity()->Schema() : QString();
    FMain << u"DROP TRIGGER "_s + Q(t->Name()) + u" ON "_s + Prefix(schema) +
                 Q(t->Entity() ? t->Entity()->PhysicalName() : QString())
          << FTerm;
}

// A rebuild or a changed column needs the keys that refer to its table and
// the views over it dropped first, at the head of the script, and made again
// at its end: only one transaction round the whole script gives them back
// when a statement between fails, together with every other change of the
// run.
void TSyncPgWriter::WholeTransaction()
{
    FOut.Lines.prepend(FTerm);
    FOut.Lines.prepend(u"BEGIN"_s);
    FOut.Lines << u"COMMIT"_s << FTerm;
    QString note = ScriptRolledBackText();
    // The values enums gain go before it, each committed on its own: a
    // statement of the transaction may use them. They stay when it fails.
    if (!FEnumAdds.isEmpty()) {
        QStringList added;
        for (qsizetype i = 0; i < FEnumAdds.size(); i += 2)
            added << FEnumAdds.at(i);
        note = u"このデータベース同期で実行した変更は、先に確定した列挙型の値の追加を除き、"
               u"すべて取り消されました。追加した値は残ります: "_s +
               added.join(u" / "_s);
    }
    for (const QString &kept : std::as_const(FKeptOnRollback))
        note += u'\n' + kept;
    // A client that runs the whole file as one transaction would hold the
    // values back from the statements that use them: the head says so.
    QStringList head;
    if (!FEnumAdds.isEmpty())
        head << u"-- 列挙型の値の追加 (ALTER TYPE ... ADD VALUE) は BEGIN の前にそれぞれ確定します。"_s
             << u"-- psql --single-transaction のように、ファイル全体を一つのトランザクションで実行しないでください。"_s;
    // Groups inside it are of no more use: any failure undoes it all.
    const qsizetype at = head.size() + FEnumAdds.size();
    FOut.StopGroups = {{at, at + FOut.Lines.size(), {u"ROLLBACK"_s}, note, -1, true}};
    FOut.Lines = head + FEnumAdds + FOut.Lines;
}


QStringList TSyncPgWriter::DropTakesAlong(const QString &schema, const QString &name,
                                          const TkrEntityInstance *d) const
{
    QStringList out;
    TkrDbModule *module = O.Module;
    if (!module || !module->Session())
        return out; // the drop without CASCADE: the server refuses what it cannot take
    // Every object reached from the table through the catalogue's
    // dependencies, marked once a normal dependency (one another object
    // has on it) is on the way: those the drop takes along, each named by
    // the object that depends on it, not by its parts (a key's triggers).
    // A view's rule stands for the view.
    const QString sql =
        u"WITH RECURSIVE dep(classid, objid, normal, last) AS ("
        u" SELECT 'pg_class'::regclass::oid, c.oid, false, 'i'::\"char\" FROM pg_class c"
        u" JOIN pg_namespace s ON s.oid = c.relnamespace WHERE s.nspname = %1 AND c.relname = %2"
        u" UNION"
        u" SELECT v.classid, v.objid, dep.normal OR d.deptype = 'n', d.deptype FROM dep"
        u" JOIN pg_depend d ON d.refclassid = dep.classid AND d.refobjid = dep.objid"
        u" AND d.deptype IN ('n', 'a', 'i')"
        u" LEFT JOIN pg_rewrite r ON d.classid = 'pg_rewrite'::regclass AND r.oid = d.objid"
        u" CROSS JOIN LATERAL (VALUES (d.classid, d.objid), ('pg_class'::regclass::oid, r.ev_class))"
        u" v(classid, objid) WHERE v.objid IS NOT NULL)"
        u" SELECT DISTINCT CASE WHEN c.oid IS NOT NULL THEN c.relkind::text"
        u" WHEN k.contype = 'f' THEN 'k' ELSE '' END,"
        u" coalesce(cs.nspname, ks.nspname, ''), coalesce(c.relname, kt.relname, ''),"
        u" coalesce(k.conname, ''),"
        u" pg_describe_object(dep.classid, dep.objid, 0)"
        u" FROM dep"
        u" LEFT JOIN pg_class c ON dep.classid = 'pg_class'::regclass AND c.oid = dep.objid"
        u" LEFT JOIN pg_namespace cs ON cs.oid = c.relnamespace"
        u" LEFT JOIN pg_constraint k ON dep.classid = 'pg_constraint'::regclass AND k.oid = dep.objid"
        u" LEFT JOIN pg_class kt ON kt.oid = k.conrelid"
        u" LEFT JOIN pg_namespace ks ON ks.oid = kt.relnamespace"
        u" LEFT JOIN pg_rewrite r ON dep.classid = 'pg_rewrite'::regclass AND r.oid = dep.objid"
        u" WHERE dep.normal AND dep.last = 'n' AND dep.classid <> 'pg_type'::regclass"
        u" AND NOT EXISTS (SELECT 1 FROM dep p WHERE p.classid = dep.classid AND p.objid = dep.objid"
        u" AND NOT p.normal)"
        u" AND NOT (r.oid IS NOT NULL AND r.rulename = '_RETURN')"
        u" AND NOT (c.oid IS NOT NULL AND c.relkind NOT IN ('v', 'm', 'r', 'p', 'f'))"
        u" ORDER BY 2, 3, 4, 5"_s.arg(QuoteSQLStr(schema), QuoteSQLStr(name));
    auto q = module->Session()->open(sql);
    if (!q)
        throw EkrError(module->Session()->lastError().text);
    // The keys that refer to it that the script drops itself.
    QSet<QString> keys;
    if (d)
        for (const TkrRelationInstance *r : d->Relations())
            if (r->ParentEntity() == d && r->ChildEntity() && r->ChildEntity() != d)
                keys.insert(r->ChildEntity()->Schema() + u'.' + r->ChildEntity()->PhysicalName() + u'.' +
                            r->PhysicalName());
    while (q->next()) {
        const QString kind = q->value(0).toString(), oschema = q->value(1).toString(),
                      oname = q->value(2).toString(), key = q->value(3).toString();
        static const QHash<QString, QString> relations = {{u"v"_s, u"ビュー "_s},
                                                          {u"m"_s, u"マテリアライズドビュー "_s},
                                                          {u"r"_s, u"テーブル "_s},
                                                          {u"p"_s, u"テーブル "_s},
                                                          {u"f"_s, u"外部テーブル "_s}};
        if (relations.contains(kind)) {
            if (!(oschema == schema && oname == name) && !FObjectsDropped.contains(oschema + u'.' + oname))
                out << relations.value(kind) + oschema + u'.' + oname;
        } else if (kind == u"k"_s) {
            const bool own = oschema == schema && oname == name;
            if (!own && !keys.contains(oschema + u'.' + oname + u'.' + key))
                out << u"外部キー "_s + oschema + u'.' + oname + u'.' + key;
        } else if (!(oschema == schema && oname == name)) {
            out << q->value(4).toString();
        }
    }
    out.removeDuplicates();
    return out;
}


void TSyncPgWriter::DependentViews(const TkrEntityInstance *d)
{
    if (const TkrPgTableCarry *pc = Carry(d)) {
        CarriedDependents(*pc);
        return;
    }
    for (TkrViewInstance *w : ViewsNaming(d->PhysicalName()))
        if (!Handled(w)) {
            DropViewWithUsers(w);
            KeepView(w);
        }
}


void TSyncPgWriter::ReadCarry(const QList<TkrDiffNode *> &order)
{
    if (!O.Module || !O.Module->Session())
        return;
    QList<TkrPgTableRef> tables;
    QList<const TkrViewInstance *> views;
    for (const TkrDiffNode *n : order) {
        // A changed view may be dropped and made again: what rests on it and
        // what it holds beside its text are read with the tables.
        if (auto *w = SyncAs<TkrViewInstance>(n->Data2); w && SyncAs<TkrViewInstance>(n->Data)) {
            for (const auto &c : n->Children)
                if (c->Text == u"DDL"_s && c->Code() == scDatabase && !FViewCarryAt.contains(w)) {
                    FViewCarryAt.insert(w, -1);
                    views << w;
                }
            continue;
        }
        auto *e = SyncAs<TkrEntityInstance>(n->Data);
        auto *d = SyncAs<TkrEntityInstance>(n->Data2);
        if (!e || !d || FCarryAt.contains(d))
            continue;
        // A rebuild, a changed type or a dropped column: what rests on the
        // table goes first.
        bool columns = false;
        for (const auto &g : n->Children)
            if (g->Text == kSyncColumns && g->Kind == TkrDiffNode::nkGroup)
                for (const auto &col : g->Children)
                    columns = columns || col->Code() == scDatabase;
        const bool rebuild = NeedRebuild(n, e, d);
        if (!columns && !rebuild)
            continue;
        FCarryAt.insert(d, int(tables.size()));
        tables.append({d->Schema(), d->PhysicalName(), rebuild});
    }
    for (const TkrViewInstance *w : std::as_const(views)) {
        FViewCarryAt.insert(w, int(tables.size()));
        tables.append({w->GetSchema(), w->PhysicalName()});
    }
    if (!tables.isEmpty())
        FCarry = ReadPgCarry(*O.Module->Session(), tables);
}

// Every view and rule resting on the table goes before it, the deepest
// first, and comes back after; a view of the comparison comes back through
// its own create, which the model's replaces.
void TSyncPgWriter::CarriedDependents(const TkrPgTableCarry &pc)
{
    if (FCarriedViews.isEmpty())
        for (TkrViewInstance *w : Dm.Views())
            FCarriedViews.insert(SyncFold(w->PhysicalName()), w);
    QList<int> list = pc.Dependents;
    std::stable_sort(list.begin(), list.end(),
                     [this](int a, int b) { return FCarry.Dependents[a].Depth > FCarry.Dependents[b].Depth; });
    for (int at : std::as_const(list)) {
        if (FCarriedDependents.contains(at))
            continue;
        FCarriedDependents.insert(at);
        const TkrPgDependent &dep = FCarry.Dependents[at];
        TkrViewInstance *w = nullptr;
        if (dep.Rule.isEmpty())
            for (TkrViewInstance *v : FCarriedViews.values(SyncFold(dep.Name)))
                if (v->PhysicalName() == dep.Name &&
                    (v->GetSchema().isEmpty() || v->GetSchema() == dep.Schema))
                    w = v;
        if (w && Handled(w))
            continue;
        QStringList drops, creates;
        for (const QString &st : dep.Drop)
            drops << st << FTerm;
        for (const QString &st : dep.Create)
            creates << st << FTerm;
        if (drops.isEmpty())
            continue;
        FViewDrops << drops;
        if (w) {
            // The model's create may take the place of the server's; what
            // the view holds beside its text comes back either way.
            SetHandled(w);
            const QString key = SyncFold(w->PhysicalName());
            AddViewCreate(w, creates.mid(0, 2), false);
            FViewAfter[key] = creates.mid(2);
            FViewDepth[key] = dep.Depth;
        } else {
            FCarriedCreates.append({dep.Depth, creates});
        }
    }
}

// Keys of tables outside the comparison that refer to the table go before
// it and come back as the server has them; every key the server holds with
// MATCH FULL keeps it.
void TSyncPgWriter::CarriedKeys(const TkrEntityInstance *d, const TkrPgTableCarry &pc)
{
    QSet<QString> known;
    for (const TkrRelationInstance *r : d->Relations())
        if (const TkrEntityInstance *c = r->ChildEntity())
            known.insert(SyncFold(c->PhysicalName() + u'.' + r->PhysicalName()));
    for (const TkrPgKey &k : pc.Keys) {
        const QString folded = SyncFold(k.Table + u'.' + k.Name);
        if (k.MatchFull)
            FMatchFull.insert(folded);
        if (!k.Referring || known.contains(folded))
            continue;
        const QString key = SyncFold(k.Schema + u'.' + k.Table + u'.' + k.Name);
        if (!FFKDropped.contains(key)) {
            FFKDropped.insert(key);
            FFKDrops << k.Drop << FTerm;
        }
        if (!FFKCreates.contains(key)) {
            FFKCreateKeys << key;
            FFKCreates.insert(key, {k.Create, FTerm});
            FFKTableKey.insert(key, folded);
        }
    }
}

// A sequence a column owns that the model's column does not make itself
// (a default of nextval) would go with the table: it is let go before the
// drop and owned by the new column after.
void TSyncPgWriter::OwnedSequences(const TkrEntityInstance *e, const TkrPgTableCarry &pc, bool release)
{
    QHash<QString, const TkrAttribute *> columns;
    for (const TkrAttribute *a : e->Attributes())
        if (a->ColumnType() != stLogical)
            columns.insert(SyncFold(a->ColumnName()), a);
    for (const TkrPgSequence &seq : pc.Sequences) {
        const TkrAttribute *a = columns.value(SyncFold(seq.Column));
        if (seq.Identity || !a)
            continue;
        const QString type = a->DataType().toUpper();
        if (type == u"SERIAL"_s || type == u"BIGSERIAL"_s || type == u"SMALLSERIAL"_s || PgIdentityType(type))
            continue;
        FMain << u"ALTER SEQUENCE "_s + seq.Sequence + u" OWNED BY "_s +
                     (release ? u"NONE"_s : TableName(e) + u'.' + Q(a->ColumnName()))
              << FTerm;
    }
}

// What the new table takes over from the old one after its rows: grants,
// owner, options, column settings, replica identity, the clustered index,
// rules and triggers. Comments are the model's: the comparison compares them.
void TSyncPgWriter::CarriedAfterCopy(const TkrEntityInstance *e, const TkrEntityInstance *d,
                                    const TkrPgTableCarry &pc)
{
    const QString live = TableName(e);
    QHash<QString, const TkrAttribute *> columns;
    for (const TkrAttribute *a : e->Attributes())
        if (a->ColumnType() != stLogical)
            columns.insert(SyncFold(a->ColumnName()), a);
    for (const TkrPgGrant &g : pc.Grants) {
        QString column;
        if (!g.Column.isEmpty()) {
            // A column the model drops takes its grants along.
            const TkrAttribute *a = columns.value(SyncFold(g.Column));
            if (!a)
                continue;
            column = u" ("_s + Q(a->ColumnName()) + u')';
        }
        FMain << u"GRANT "_s + g.Privilege + column + u" ON TABLE "_s + live + u" TO "_s + g.Grantee +
                     (g.Grantable ? u" WITH GRANT OPTION"_s : QString())
              << FTerm;
    }
    if (!pc.Owner.isEmpty())
        FMain << u"ALTER TABLE "_s + live + u" OWNER TO "_s + pc.Owner << FTerm;
    if (!pc.Options.isEmpty())
        FMain << u"ALTER TABLE "_s + live + u" SET ("_s + pc.Options + u')' << FTerm;
    if (pc.Unlogged)
        FMain << u"ALTER TABLE "_s + live + u" SET UNLOGGED"_s << FTerm;
    // Column settings go to the column the comparison paired; storage and
    // compression only while it keeps its type.
    const TColumnPairs pairs = PairColumns(e, d);
    QHash<QString, const TkrAttribute *> byDbName;
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
        if (it.value() && it.key()->ColumnType() != stLogical)
            byDbName.insert(it.value()->ColumnName(), it.key());
    for (const TkrPgColumnSetting &cs : pc.Columns) {
        const TkrAttribute *a = byDbName.value(cs.Column);
        if (!a)
            continue;
        const TkrAttribute *da = pairs.value(a);
        QStringList clauses = cs.Clauses;
        if (da && a->GetStrType().compare(da->GetStrType(), Qt::CaseInsensitive) == 0)
            clauses << cs.TypeClauses;
        for (const QString &clause : std::as_const(clauses))
            FMain << u"ALTER TABLE "_s + live + u" ALTER COLUMN "_s + Q(a->ColumnName()) + u' ' + clause
                  << FTerm;
    }
    if (!pc.ReplicaIdentity.isEmpty())
        FMain << u"ALTER TABLE "_s + live + u" REPLICA IDENTITY "_s + pc.ReplicaIdentity +
                     (pc.ReplicaIndex.isEmpty() ? QString() : u' ' + Q(pc.ReplicaIndex))
              << FTerm;
    if (!pc.ClusterIndex.isEmpty())
        FMain << u"ALTER TABLE "_s + live + u" CLUSTER ON "_s + Q(pc.ClusterIndex) << FTerm;
    for (const QString &st : pc.Rules)
        FMain << st << FTerm;
    for (const QString &st : pc.Triggers)
        FMain << st << FTerm;
}

// The replica identity's index and the one CLUSTER ON names must come back
// by their names with the model's create, or the setting has nothing to name.
QString TSyncPgWriter::PgIndexNotMade(const TkrEntityInstance *e, const TkrPgTableCarry &pc) const
{
    QSet<QString> made;
    for (const TkrIndex *ix : e->Indexes())
        made << (ix->PhysicalName().isEmpty() ? ix->Name() : ix->PhysicalName());
    QStringList out;
    if (!pc.ReplicaIndex.isEmpty() && !made.contains(pc.ReplicaIndex))
        out << u"レプリカ識別の索引 %1 をモデルの索引で作り直せません"_s.arg(pc.ReplicaIndex);
    if (!pc.ClusterIndex.isEmpty() && !made.contains(pc.ClusterIndex))
        out << u"CLUSTER ON の索引 %1 をモデルの索引で作り直せません"_s.arg(pc.ClusterIndex);
    return out.join(u"。"_s);
}

// CREATE OR REPLACE VIEW keeps the view's columns and may only add new ones
// at the end; a view whose known columns go or change name is dropped and
// made again instead.
bool TSyncPgWriter::ReplaceKeepsColumns(const TkrViewInstance *v, const TkrViewInstance *w) const
{
    const QStringList now = ViewServerColumnNames(w->DDL(), FTarget);
    const QStringList next = ViewServerColumnNames(v->DDL(), FTarget);
    if (now.isEmpty() || next.isEmpty() || now.contains(QString()) || next.contains(QString()))
        return true;
    if (next.size() < now.size())
        return false;
    for (qsizetype i = 0; i < now.size(); ++i)
        if (now[i] != next[i])
            return false;
    return true;
}


// The sequence a nextval default draws on, as written in its literal.
QString PgNextvalSequence(const QString &dv)
{
    const QString t = TrimBlank(dv);
    return t.startsWith(u"nextval('"_s) ? t.mid(9).section(u'\'', 0, 0) : QString();
}

// Two spellings of one sequence: the schema the reader writes may be left
// out, a bare name is folded.
bool PgSameSequence(const QString &a, const QString &b)
{
    auto last = [](const QString &s) {
        const QString n = s.section(u'.', -1);
        return n.startsWith(u'"') ? n.mid(1, n.size() - 2).replace(u"\"\""_s, u"\""_s) : n.toLower();
    };
    return !a.isEmpty() && !b.isEmpty() && last(a) == last(b);
}

int TSyncPgWriter::PgIdentityOutside(const TkrEntityInstance *d, const TkrAttribute *da, const QString &type,
                                     const QStringList &options) const
{
    TkrDbSession *session = O.Module ? O.Module->Session() : nullptr;
    if (!session)
        return 0;
    auto q = session->open(u"select pg_get_serial_sequence("_s + QuoteSQLStr(TableName(d)) + u", "_s +
                           QuoteSQLStr(M.QuoteSpelling(da->ColumnName())) + u')');
    const QString sequence = q && q->next() ? q->value(0).toString() : QString();
    q.reset();
    if (sequence.isEmpty())
        return 0;
    q = session->open(u"select last_value from "_s + sequence);
    if (!q || !q->next())
        return 0;
    const qint64 at = q->value(0).toLongLong();
    q.reset();
    // The clauses as PgIdentitySetClauses writes them; NO MINVALUE and NO
    // MAXVALUE are the type's and the direction's own.
    const bool up = !options.at(0).contains(u'-');
    const QString t = type.section(u'(', 0, 0).trimmed().toUpper();
    const qint64 top = t == u"SMALLINT"_s || t == u"INT2"_s ? 32767
                       : t == u"BIGINT"_s || t == u"INT8"_s ? std::numeric_limits<qint64>::max()
                                                            : 2147483647;
    const qint64 low = options.at(1).startsWith(u"SET NO"_s) ? (up ? 1 : -top - 1) : options.at(1).section(u' ', 2).toLongLong();
    const qint64 high = options.at(2).startsWith(u"SET NO"_s) ? (up ? top : -1) : options.at(2).section(u' ', 2).toLongLong();
    if (at < low)
        return up ? -1 : 1;
    if (at > high)
        return up ? 1 : -1;
    return 0;
}

QString TSyncPgWriter::PgSetvalLine(const TkrEntityInstance *e, const TkrAttribute *a, const QString &start) const
{
    // Rows already numbered: the sequence goes on after the highest.
    const QString c = Q(a->ColumnName());
    return u"SELECT setval(pg_get_serial_sequence("_s + QuoteSQLStr(TableName(e)) + u", "_s +
           QuoteSQLStr(M.QuoteSpelling(a->ColumnName())) + u"), MAX("_s + c + u")) FROM "_s + TableName(e) +
           u" HAVING MAX("_s + c + u") >= "_s + start;
}


void TSyncPgWriter::PgTypeChange(const QString &path, TkrEntityInstance *e, TkrEntityInstance *d, const TkrAttribute *a,
                                const TkrAttribute *da)
{
    const QString c = Q(a->ColumnName());
    const TkrPgColumnType m = PgColumnType(a->GetStrType()), db = PgColumnType(da->GetStrType());
    QString sequence; // the one the database's column owns, when read
    if (const TkrPgTableCarry *pc = Carry(d))
        for (const TkrPgSequence &seq : pc->Sequences)
            if (seq.Column == da->ColumnName() && !seq.Identity)
                sequence = seq.Sequence;
    // One statement a clause: the server orders the clauses of one ALTER
    // TABLE by kind, not as written.
    auto alter = [&](const QString &clause) {
        FMain << TableLine(e) << u"    ALTER COLUMN "_s + c + u' ' + clause << FTerm;
    };
    auto statement = [&](const QString &st) { FMain << st << FTerm; };
    bool defaulted = !TrimBlank(da->DefaultValue()).isEmpty() || db.Serial;
    if (!db.Generated.isEmpty() && m.Generated.isEmpty())
        alter(u"DROP EXPRESSION"_s);
    if (!db.Identity.isEmpty() && m.Identity.isEmpty())
        alter(u"DROP IDENTITY"_s);
    // A model column whose default draws on the column's own sequence (a
    // small serial, which the model holds as its default) keeps both.
    const bool keepsSequence = !sequence.isEmpty() && PgSameSequence(PgNextvalSequence(a->DefaultValue()), sequence);
    // A plain integer or bigint that keeps drawing on the sequence lets it
    // go free: the server would read it as serial still. A smallint the
    // model holds so is a small serial, whose sequence stays its own.
    const QString head = m.Base.section(u'(', 0, 0).trimmed().toUpper();
    if (db.Serial && !m.Serial && keepsSequence && head != u"SMALLINT"_s && head != u"INT2"_s)
        statement(u"ALTER SEQUENCE "_s + sequence + u" OWNED BY NONE"_s);
    if (db.Serial && !m.Serial && !keepsSequence) {
        alter(u"DROP DEFAULT"_s);
        defaulted = false;
        // Its name is free again for an identity's sequence.
        if (!sequence.isEmpty())
            statement(u"DROP SEQUENCE "_s + sequence);
    }
    if (ColumnTypeKey(m.Base, dtPostgreSQL) != ColumnTypeKey(db.Base, dtPostgreSQL)) {
        // PostgreSQL changes no type a view reads: the views over the
        // table go first and come back after.
        DependentViews(d);
        // A default the new type cannot take in place would stop the change.
        const bool plainDefault = defaulted && !db.Serial;
        if (plainDefault) {
            alter(u"DROP DEFAULT"_s);
            defaulted = false;
        }
        const QString cast = PgTypeUsing(m.Base, db.Base, c);
        alter(u"TYPE "_s + m.Base + (cast.isEmpty() ? QString() : u" USING "_s + cast));
        if (plainDefault && !TrimBlank(a->DefaultValue()).isEmpty())
            alter(u"SET DEFAULT "_s + a->DefaultValue());
        if (db.Serial && (m.Serial || keepsSequence))
            statement(u"ALTER SEQUENCE "_s + sequence + u" AS "_s + m.Base);
    }
    if (!m.Identity.isEmpty()) {
        const QStringList options = PgIdentitySetClauses(m.IdentityOptions);
        if (db.Identity.isEmpty()) {
            // The server numbers only a NOT NULL column without a default.
            if (defaulted)
                alter(u"DROP DEFAULT"_s);
            if (!da->NotNull())
                alter(u"SET NOT NULL"_s);
            alter(u"ADD GENERATED "_s + m.Identity + u" AS IDENTITY"_s +
                  (m.IdentityOptions.isEmpty() ? QString() : u" ("_s + m.IdentityOptions + u')'));
            if (!options.at(0).contains(u'-'))
                statement(PgSetvalLine(e, a, options.at(3).section(u' ', 3)));
        } else {
            if (m.Identity != db.Identity)
                alter(u"SET GENERATED "_s + m.Identity);
            if (options != PgIdentitySetClauses(db.IdentityOptions)) {
                // The server keeps the sequence where it stands and refuses
                // bounds that leave it outside: where it stands before the
                // new start, it starts again there, past the rows; where it
                // stands past the new end, the change is named.
                const int outside = PgIdentityOutside(d, da, m.Base, options);
                if (outside > 0) {
                    PassOver(path, u"シーケンスの現在の位置が新しい範囲の終わりを過ぎているため、ID 列の範囲を変更できません"_s);
                } else {
                    alter(options.join(u' ') + (outside < 0 ? u" RESTART"_s : QString()));
                    if (outside < 0 && !options.at(0).contains(u'-'))
                        statement(PgSetvalLine(e, a, options.at(3).section(u' ', 3)));
                }
            }
        }
    } else if (m.Serial && !db.Serial) {
        const QString dv = TrimBlank(da->DefaultValue());
        if (dv.startsWith(u"nextval('"_s)) {
            // The sequence the column draws on becomes its own, of its type.
            const QString named = dv.mid(9).section(u'\'', 0, 0);
            statement(u"ALTER SEQUENCE "_s + named + u" AS "_s + m.Base + u" OWNED BY "_s + TableName(e) + u'.' + c);
            // The type change let the default go: it draws on the same
            // sequence again, from where it stood.
            if (!defaulted)
                alter(u"SET DEFAULT "_s + dv);
        } else {
            const QString qualified = Prefix(e->Schema()) + Q(e->PhysicalName() + u'_' + a->ColumnName() + u"_seq"_s);
            statement(u"CREATE SEQUENCE "_s + qualified + u" AS "_s + m.Base + u" OWNED BY "_s + TableName(e) +
                      u'.' + c);
            if (!da->NotNull())
                alter(u"SET NOT NULL"_s);
            alter(u"SET DEFAULT nextval("_s + QuoteSQLStr(qualified) + u"::regclass)"_s);
            statement(PgSetvalLine(e, a, u"1"_s));
        }
    }
}


QString TSyncPgWriter::PgTypeUsing(const QString &to, const QString &from, const QString &c) const
{
    // The server casts to a text type by itself, refusing what does not
    // fit; an explicit cast there would cut values without a word. Between
    // other types it casts by itself only where an assignment cast exists
    // (not integer to boolean, boolean to integer, bigint to bit, ...):
    // the explicit one is written, and the rows question takes each value
    // through that same cast and back, so a value it would change, or a
    // pair no cast reaches, is named before the run. A type of the user's
    // (an enum, a domain) takes another's values through text. A type
    // that only widens keeps the server's own cast, which needs no rewrite.
    auto head = [](const QString &t) { return t.section(u'(', 0, 0).trimmed().toUpper(); };
    auto builtin = [&](const QString &t) { return M.TypeTable().FindType(dtPostgreSQL, head(t)) != nullptr; };
    auto textual = [&](const QString &t) {
        static const QStringList kinds = {u"TEXT"_s, u"VARCHAR"_s, u"CHAR"_s, u"CHARACTER VARYING"_s,
                                          u"CHARACTER"_s, u"BPCHAR"_s};
        return kinds.contains(head(t));
    };
    if (textual(to))
        return {};
    if (!builtin(to) || !builtin(from))
        return c + u"::text::"_s + to;
    return PgTypeWidens(from, to) ? QString() : c + u"::"_s + to;
}


QString TSyncPgWriter::PgCopyValue(const TkrAttribute *a, const TkrAttribute *da) const
{
    const QString c = Q(da->ColumnName());
    const QString to = PgColumnType(a->GetStrType()).Base, from = PgColumnType(da->GetStrType()).Base;
    if (ColumnTypeKey(to, dtPostgreSQL) == ColumnTypeKey(from, dtPostgreSQL))
        return c;
    const QString cast = PgTypeUsing(to, from, c);
    return cast.isEmpty() ? c : cast;
}


void TSyncPgWriter::PgPostIndexes(const TkrEntityInstance *e)
{
    // The indexes and constraints the model keeps after its table (an
    // access method, EXCLUDE, NO INHERIT), those the comparison pairs, come
    // back with the table, after its rows; the rest of that text the
    // rebuild carries from the server.
    for (const TkrPgPostObject &o : PgPostObjects(e->PostSQL(), e->PhysicalName()))
        FMain << o.Statement << FTerm;
}

// The database's indexes and constraints of the post-SQL that the model
// does not hold as it does go; the model's come after the table's changes.
QString TSyncPgWriter::PgPostObjectRefused(const TkrEntityInstance *d, const TkrPgPostObject &o)
{
    TkrDbSession *session = O.Module ? O.Module->Session() : nullptr;
    if (!session || HoldsStatementEnd(o.Body, dtPostgreSQL))
        return {};
    // Given to an empty copy of the table in a transaction rolled back.
    const bool outer = session->inTransaction();
    if (outer ? !session->execute(u"SAVEPOINT kr_post_round"_s) : !session->beginTransaction())
        return {};
    QString why;
    if (session->execute(u"CREATE TEMPORARY TABLE kr_post_form (LIKE "_s + TableName(d) + u')')) {
        const QString sql = o.Index ? (o.Key.startsWith(u"UNIQUE "_s) ? u"CREATE UNIQUE INDEX ON kr_post_form "_s
                                                                       : u"CREATE INDEX ON kr_post_form "_s) +
                                          o.Body
                                    : u"ALTER TABLE kr_post_form ADD "_s + o.Body;
        if (!session->execute(sql) && session->lastError().nativeCode == u"42704"_s)
            why = session->lastError().text.section(u'\n', 0, 0).remove(u"ERROR:"_s).trimmed();
    }
    if (outer) {
        session->execute(u"ROLLBACK TO SAVEPOINT kr_post_round"_s);
        session->execute(u"RELEASE SAVEPOINT kr_post_round"_s);
    } else {
        session->rollback();
    }
    return why;
}

namespace {

// The place of the ")" that closes the "(" at open, strings and quoted
// names passed over; -1 when none.
qsizetype PgClosingParen(const QString &t, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < t.size(); ++i) {
        const QChar ch = t[i];
        if (ch == u'\'' || ch == u'"') {
            for (++i; i < t.size() && t[i] != ch; ++i) {
            }
        } else if (ch == u'(') {
            ++depth;
        } else if (ch == u')' && --depth == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace

void TSyncPgWriter::PgPostObjectsSync(const QString &path, const TkrEntityInstance *e, const TkrEntityInstance *d)
{
    const QList<TkrPgPostObject> held = PgPostObjects(d->PostSQL(), d->PhysicalName());
    QHash<QString, const TkrPgPostObject *> byName;
    for (const TkrPgPostObject &o : held)
        byName.insert(o.Name, &o);
    QSet<QString> kept;
    static const QRegularExpression checkAt(u"\\bCHECK\\s*\\("_s, QRegularExpression::CaseInsensitiveOption);
    for (const TkrPgPostObject &o : PgPostObjects(e->PostSQL(), e->PhysicalName())) {
        if (const TkrPgPostObject *h = byName.value(o.Name); h && h->Index == o.Index && h->Key == o.Key) {
            kept.insert(o.Name);
            continue;
        }
        // An operator class or access method the server has not (an
        // extension's) would refuse the statement: named, the old one kept.
        if (const QString why = PgPostObjectRefused(d, o); !why.isEmpty()) {
            PassOver(path, u"%1 は作成できません (%2)"_s.arg(o.Name, why));
            kept.insert(o.Name);
            continue;
        }
        // A check (NO INHERIT) the rows break is named; one it replaces stays.
        if (const QRegularExpressionMatch m = checkAt.match(o.Statement); !o.Index && m.hasMatch()) {
            const qsizetype open = m.capturedEnd() - 1;
            if (const qsizetype close = PgClosingParen(o.Statement, open); close > open)
                if (const QString why = PgRowsRefuse(d, PgCheckItem(o.Name, o.Statement.mid(open, close - open + 1)));
                    !why.isEmpty()) {
                    PassOver(path, why);
                    kept.insert(o.Name);
                    continue;
                }
        }
        FPostAdds << o.Statement << FTerm;
    }
    for (const TkrPgPostObject &o : held)
        if (!kept.contains(o.Name))
            FPostDrops << (o.Index ? u"DROP INDEX "_s + Prefix(d->Schema()) + PgIdent(o.Name)
                                   : TableLine(d) + u" DROP CONSTRAINT "_s + PgIdent(o.Name))
                       << FTerm;
}

// The server's indexes and keys of a rebuilt table whose text says more
// than the model's statement, each paired with a model index the
// comparison found equal.
QList<const TkrPgIndexDef *> TSyncPgWriter::PgServerIndexes(const TkrDiffNode *n, const TkrEntityInstance *e,
                                                           const TkrPgTableCarry &pc) const
{
    QSet<QString> changed;
    QList<const TkrDiffNode *> walk{n};
    while (!walk.isEmpty()) {
        const TkrDiffNode *x = walk.takeLast();
        if (const auto *mi = SyncAs<TkrIndex>(x->Data))
            changed << SyncFold(mi->PhysicalName()) << SyncFold(mi->Name());
        if (const auto *di = SyncAs<TkrIndex>(x->Data2))
            changed << SyncFold(di->PhysicalName());
        for (const auto &c : x->Children)
            walk << c.get();
    }
    QSet<QString> model;
    bool primary = false;
    for (const TkrIndex *ix : e->Indexes()) {
        if (!UnwritableIndexReason(ix).isEmpty() || changed.contains(SyncFold(ix->PhysicalName())))
            continue;
        if (ix == e->PrimaryKey())
            primary = ix->Columns().Count() > 0 && !changed.contains(SyncFold(ix->Name()));
        else
            model << SyncFold(ix->PhysicalName());
    }
    QList<const TkrPgIndexDef *> out;
    for (const TkrPgIndexDef &ix : pc.Indexes)
        if (!ix.Plain && (ix.Constraint == u"p"_s ? primary : model.contains(SyncFold(ix.Name))))
            out << &ix;
    return out;
}


void TSyncPgWriter::PgKeyNullsBack(const TkrIndex *mi, const TkrIndex *di)
{
    // PostgreSQL: the columns of a primary key keep NOT NULL when it goes;
    // a column the model lets hold NULL and keys no more loses it too.
    if (di->IndexType() != itPrimary || !mi || !mi->Entity() || !di->Entity())
        return;
    const TkrEntityInstance *e = mi->Entity();
    const TColumnPairs pairs = PairColumns(e, di->Entity());
    for (const TkrAttribute *a : e->Attributes())
        if (const TkrAttribute *da = pairs.value(a);
            da && di->Columns().Contains(da) && !a->NotNull() && !mi->Columns().Contains(a))
            FMain << TableLine(e) << u"    ALTER COLUMN "_s + Q(a->ColumnName()) + u" DROP NOT NULL"_s << FTerm;
}
std::unique_ptr<TSyncPlan> NewPgSyncWriter(const TkrDiffTree &tree, TkrModelInstance &m, TkrModelInstance &d,
                                           const TkrSyncOptions &o)
{
    return std::make_unique<TSyncPgWriter>(tree, m, d, o);
}
