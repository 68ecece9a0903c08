// The synchronisation script's MySQL/MariaDB writer: a column restated whole
// by one MODIFY, a rebuild filled beside the table and swapped at once with
// what the server's table holds beyond the model (mysqlrebuild.h), the
// index the server made for a foreign key (mysqlkeyindex.h), and the drops
// a view that stays reads, kept.
#include "compare/syncplan.h"

#include <QRegularExpression>

#include <optional>

#include "common/krutils.h"
#include "common/sqlstatements.h"
#include "common/sqltext.h"
#include "compare/viewtext.h"
#include "db/dbmodule.h"
#include "db/dmysql.h"
#include "db/mysqlkeyindex.h"
#include "db/mysqlrebuild.h"
#include "forward/ddl_index.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/relationship.h"
#include "model/storage.h"
#include "model/trigger.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

// The `a`.`b` names of a MySQL view's text as the server keeps it (every
// table or view it reads qualified), each folded as "a.b"; literals skipped.
QSet<QString> MySqlQualifiedNames(const QString &text)
{
    QSet<QString> out;
    QString last; // the quoted name just read, while a dot may follow it
    bool dot = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar ch = text.at(i);
        if (ch == u'`') {
            QString name;
            for (++i; i < n; ++i) {
                if (text.at(i) == u'`') {
                    if (i + 1 < n && text.at(i + 1) == u'`') {
                        name += u'`';
                        ++i;
                        continue;
                    }
                    break;
                }
                name += text.at(i);
            }
            ++i;
            if (dot)
                out.insert(SyncFold(last + u'.' + name));
            last = name;
            dot = false;
            continue;
        }
        if (ch == u'.' && !last.isNull() && !dot) {
            dot = true;
            ++i;
            continue;
        }
        if (ch == u'\'' || ch == u'"') {
            for (++i; i < n; ++i) {
                if (text.at(i) == u'\\') {
                    ++i;
                } else if (text.at(i) == ch) {
                    if (i + 1 < n && text.at(i + 1) == ch)
                        ++i;
                    else
                        break;
                }
            }
        }
        ++i;
        last = QString();
        dot = false;
    }
    return out;
}

// The table's name in the lines of its CREATE, its indexes and its
// comments, where it follows "CREATE TABLE", "ALTER TABLE" or "ON".
void RenameTableInLines(QStringList &lines, const QString &from, const QString &to)
{
    static const QString heads[] = {u"CREATE TABLE "_s, u"ALTER TABLE "_s, u"ON "_s};
    for (QString &line : lines)
        for (const QString &head : heads) {
            const qsizetype at = line.indexOf(head + from);
            if (at < 0 || (at > 0 && !line[at - 1].isSpace()))
                continue;
            const qsizetype end = at + head.size() + from.size();
            if (end < line.size() && (line[end].isLetterOrNumber() || line[end] == u'_'))
                continue;
            line.replace(at + head.size(), from.size(), to);
            break;
        }
}

// A table made only when the copy back brought every row of the backup: a
// scalar subquery of two rows fails the statement otherwise. The swap
// renames it too, so without it the swap fails as a whole and the table
// keeps its rows, even in a script run on by a client after its errors.
QStringList SwapGuardLines(const QString &guard, const QString &fresh, const QString &backup)
{
    const QString missing =
        u"SELECT 1 FROM "_s + backup + u" HAVING COUNT(*) <> (SELECT COUNT(*) FROM "_s + fresh + u')';
    return {u"CREATE TABLE "_s + guard, u"    AS SELECT (SELECT 1 UNION ALL "_s + missing + u") AS filled"_s};
}

// A type text that makes its column generated ("INT AS (a * 2)").
bool MySqlTypeGenerates(const QString &type)
{
    static const QRegularExpression clause(u"\\bAS\\s*\\("_s, QRegularExpression::CaseInsensitiveOption);
    return clause.match(type).hasMatch();
}

class TSyncMyWriter final : public TSyncPlan
{
public:
    using TSyncPlan::TSyncPlan;

protected:
    void BeforeWalk(const QList<TkrDiffNode *> &order) override;
    QString ViewDropStopped(const TkrViewInstance *w) override;
    bool TableDropStopped(const TkrDiffNode *n, TkrEntityInstance *d) override;
    void AfterNewTable(const TkrDiffNode *n, const TkrEntityInstance *e) override;
    bool TableRow(const TkrDiffNode *c, const TkrEntityInstance *e, const TkrEntityInstance *d) override;
    QString CheckRefused(const TkrEntityInstance *d, const QString &name, const QString &check) override;
    bool RowNeedsRebuild(const TkrDiffNode *row) const override;
    bool RebuildRefused(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d) override;
    bool RebuildSwaps() const override { return true; }
    bool RebuildBackup(TRebuild &r) override;
    void RebuildMade(TRebuild &r, QStringList &made) override;
    void AfterRebuildCreate(TRebuild &r) override;
    QString RebuildCopyValue(const TkrAttribute *a, const TkrAttribute *da, bool &overriding) override;
    void AfterRebuildCopy(TRebuild &r) override;
    void RebuildStops(TRebuild &r) override;
    QStringList ReferringKeysBack(const TkrEntityInstance *d) const override;
    void KeyDropped(const TkrRelationInstance *r) override;
    void KeyCreated(const QString &key, const TkrRelationInstance *r) override;
    void KeyCreateLines(const QString &key, QStringList &lines) override;
    void AfterWalk() override;
    void BeforeViewCreates() override;
    QString OutsideReaderLoses(const TkrViewInstance *v, const TkrViewInstance *w) override;
    bool ColumnStopped(const TkrDiffNode *n, const TkrEntityInstance *d) override;
    void ChangedColumn(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d, TkrAttribute *a,
                       TkrAttribute *da) override;
    bool AddsColumnCheck() const override { return false; }
    bool DropColumnStopped(const TkrDiffNode *n, const TkrEntityInstance *d, const QString &column) override;
    bool IndexDropStopped(const TkrDiffNode *n, TkrIndex *di) override;
    bool KeyRemade(TkrIndex *mi, TkrIndex *di) override;
    bool CheckChanged(const TkrEntityInstance *e, const TkrEntityInstance *d, const QString &dbName,
                      const QString &dbValue, const QString &name, const QString &value) override;
    QString KeyRowsRefuse(const TkrEntityInstance *d, const TkrIndex *mi) override;
    QString ParentRowsRefuse(const TkrEntityInstance *d, const TkrRelationInstance *r) override;
    void NewColumn(const TkrDiffNode *n, TkrEntityInstance *e, TkrAttribute *a) override;
    void DropColumnLines(TkrEntityInstance *d, const QString &c) override;
    void RebuildTriggers(TRebuild &r) override;

private:
    // The column of the database's table whose own check (MariaDB keeps a
    // column's check in the column) has the name; null when none.
    const TkrAttribute *MySqlColumnOfCheck(const TkrEntityInstance *d, const QString &name);
    // Whether the text names a column of the database's table the script
    // drops: a check over it must go before the column.
    bool MySqlReadsDroppedColumn(const TkrEntityInstance *e, const TkrEntityInstance *d, const QString &text) const;
    // Changed column checks, by folded table and column: the MODIFY of the
    // column states the new one; those no column change writes are made by
    // a MODIFY of their own after the walk.
    // One that reads other columns becomes a table check of its name in
    // the column's statement: kept in the column, it would stop a drop of
    // those columns and go with the column's next MODIFY.
    struct TMyColumnCheck
    {
        const TkrEntityInstance *Table;
        const TkrAttribute *Column;
        QString Check, Name;
        bool ReadsOthers = false;
        bool Written = false;
    };
    QHash<QString, TMyColumnCheck> FMyColumnChecks;
    void MySqlColumnChecksLeft();
    // The new check put on the MODIFY line at i of the lines.
    void MySqlStateColumnCheck(TMyColumnCheck &c, qsizetype i, QStringList &lines);
    // The primary key a dropped column is part of goes in the column's own
    // statement, with the model's: by the column's quoted name, the clause.
    QHash<QString, QString> FMyDropKeyClauses;
    // Model keys a column's drop made in its own statement.
    QSet<const TkrIndex *> FMyKeysMade;
    // A column the model gives no collation has the database's default, as
    // the model's CREATE TABLE makes it; an ADD or MODIFY without one would
    // take the table's: where the two differ the clause names it.
    QString MySqlDefaultCollation(const TkrEntityInstance *d, const TkrAttribute *a);
    void MySqlStateDefaultCollation(const TkrEntityInstance *d, const TkrAttribute *a, qsizetype from,
                                    const QString &head);

    // The index the server made for a dropped key stays behind it, unseen
    // by the comparison; it goes with the key unless a key that stays needs
    // it or the key comes back. Whether the server holds that index is
    // asked for all such keys at once, after the rows.
    void DropKeyIndex(const TkrRelationInstance *r);
    struct TKeyIndexDrop
    {
        QString Key, Schema, Table, Name;
        QStringList Lines;
    };
    QList<TKeyIndexDrop> FKeyIndexDrops;
    // MariaDB: a key made again takes the index the server made for it
    // under the key's own name; the index the table had comes back after
    // the key. The child of the model (none for a key outside the
    // comparison) says which of its indexes stay.
    struct TKeyHome
    {
        QString Schema, Table, Name;
        QStringList Columns;
        const TkrEntityInstance *ModelChild = nullptr;
    };
    QHash<QString, TKeyHome> FKeyHomes; // by key
    QStringList KeyIndexBack(const TKeyHome &h, const TkrMySqlKeyTable &table) const;
    bool KeyIndexBackAsked(const TKeyHome &h) const;
    bool MariaDB() const;
    // The indexes of every table whose key index may go or come back, read
    // together after the walk.
    QHash<QString, qsizetype> FKeyTableAt;
    QList<TkrMySqlKeyTable> FKeyRead;
    TkrMySqlKeyTable KeyTableOf(const QString &schema, const QString &table) const;
    // A foreign key of the index's table that stays and whose columns lead
    // the index, so that the server needs it; null when none.
    const TkrRelationInstance *KeyNeedingIndex(const TkrIndex *di) const;
    // Whether the model's table keeps another index the key can use.
    bool ModelIndexServes(const TkrRelationInstance *r, const TkrIndex *di) const;
    void MySqlPartitionsOf(const TkrEntityInstance *e);

    // The rows of the database's table the check refuses; 0 when none or
    // not asked (no connection, an expression the server refuses).
    qint64 MySqlRowsBreaking(const TkrEntityInstance *d, const QString &check) const;

    // What the server's table holds beyond the model (keys of tables
    // outside the comparison, views, generated and other columns the model
    // cannot hold, options, the counter, partitions), read before a rebuild.
    // What cannot be carried refuses that table's rebuild, named.
    bool MySqlRebuildRefused(const TkrDiffNode *n, const TkrEntityInstance *e, const TkrEntityInstance *d);
    void MySqlCarryColumns(QStringList &made, const TkrEntityInstance *e, const TkrEntityInstance *d,
                           const TkrDiffNode *n);
    void MySqlCarryTable(const TkrEntityInstance *d, const QString &fresh);
    void MySqlCarryIndexes(QStringList &made, const TkrEntityInstance *e, const TkrDiffNode *n);
    bool MySqlServerGenerated(const QString &column) const;
    // What the server's table holds, empty without a connection.
    // A rebuild also reads every index's own clauses.
    TkrMySqlTableCarry MySqlCarryOf(const TkrEntityInstance *d, bool rebuild = false);
    // A view of any database, not changed by a row of its own, that names
    // the column; null when none.
    const TkrMySqlReadingView *MySqlViewReading(const TkrMySqlTableCarry &carry, const QString &column) const;
    // MariaDB drops a column a view reads without a word, the view left
    // broken: such a drop is passed over, named.
    bool MySqlDropBreaksView(const TkrDiffNode *n, const TkrEntityInstance *d, const QString &column);
    // A table or view dropped that a view which stays reads leaves that view
    // broken without a word (MariaDB ignores CASCADE): such a drop stays, and
    // so does every drop a view so kept reads in turn, down the chain. Read
    // once before the rows: each kept drop by folded "schema.name", with the
    // view that reads it.
    void MySqlKeptDrops(const QList<TkrDiffNode *> &order);
    QHash<QString, QString> FMyKeptDrops;
    // The view that keeps the drop, or empty.
    QString MySqlStayingReader(const QString &schema, const QString &name) const;
    bool MySqlVersionedColumn(const TkrDiffNode *n, const TkrEntityInstance *d);
    // MySQL rewrites a changed column from the model's clause: a generation
    // expression, ZEROFILL or INVISIBLE would go without a word. Such a
    // change is passed over, named.
    bool MySqlChangeLosesClause(const TkrDiffNode *n, const TkrEntityInstance *d, const QString &column);
    // The server converts a column's rows to its new definition and says
    // so at most in a note (a cut, a rounding, a '?', a number given by
    // AUTO_INCREMENT): a change under which any row's value would not stay
    // is named before the run, with what changes; empty when none would.
    // Only the rows of the change the script writes count (all of them in
    // a rebuild, which makes the whole table as the model has it).
    QString MySqlValuesLost(const TkrDiffNode *col, const TkrEntityInstance *d, const TkrAttribute *a,
                            const TkrAttribute *da, bool rebuild);
    void MySqlKeepColumnCheck(const TkrEntityInstance *d, const TkrAttribute *da, qsizetype from);
    TkrMySqlTableCarry FMyCarry;
    std::optional<TkrMySqlCarryReader> FMyReader;
    QString FMySchema;
    // Views a row of the model's side changes or drops: their own statements
    // decide what they read.
    QSet<QString> FMyViewRows;
    // The model's view of each view whose text the script writes again, by
    // folded name.
    QHash<QString, const TkrViewInstance *> FViewTextRows;
    // The views outside the comparison that read its schema.
    void ReadOutsideViews();
};

void TSyncMyWriter::BeforeWalk(const QList<TkrDiffNode *> &order)
{
    for (const TkrDiffNode *n : order) {
        if (auto *v = SyncAs<TkrViewInstance>(n->Data); v && SyncAs<TkrViewInstance>(n->Data2))
            for (const auto &c : n->Children)
                if (c->Text == u"DDL"_s && c->Code() == scDatabase)
                    FViewTextRows.insert(SyncFold(v->PhysicalName()), v);
        if (n->Code() == scDatabase)
            if (auto *w = SyncAs<TkrViewInstance>(n->Data2))
                FMyViewRows.insert(SyncFold((w->GetSchema().isEmpty() ? Dm.DBOption.Database : w->GetSchema()) +
                                            u'.' + w->PhysicalName()));
    }
    MySqlKeptDrops(order);
}

QString TSyncMyWriter::ViewDropStopped(const TkrViewInstance *w)
{
    const QString r = MySqlStayingReader(w->GetSchema(), w->PhysicalName());
    return r.isEmpty() ? QString() : u"ビュー %1 が読むビューのため、削除できません"_s.arg(r);
}

bool TSyncMyWriter::TableDropStopped(const TkrDiffNode *n, TkrEntityInstance *d)
{
    const QString v = MySqlStayingReader(d->Schema(), d->PhysicalName());
    if (v.isEmpty())
        return false;
    PassOver(Path(n), u"ビュー %1 が読むテーブルのため、削除できません"_s.arg(v));
    SetHandled(d);
    for (TkrRelationInstance *r : d->Relations())
        SetHandled(r);
    return true;
}

void TSyncMyWriter::AfterNewTable(const TkrDiffNode *n, const TkrEntityInstance *e)
{
    Q_UNUSED(n)
    MySqlPartitionsOf(e);
}

bool TSyncMyWriter::TableRow(const TkrDiffNode *c, const TkrEntityInstance *e, const TkrEntityInstance *d)
{
    Q_UNUSED(d)
    if (c->Text != u"ストレージエンジン"_s)
        return false;
    FMain << TableLine(e) + u" ENGINE = "_s + NameTextFor(e->Engine(), dtMySQL) << FTerm;
    return true;
}

// MariaDB refuses a check that rows already break, at run time.
QString TSyncMyWriter::CheckRefused(const TkrEntityInstance *d, const QString &name, const QString &check)
{
    if (const qint64 breaking = MySqlRowsBreaking(d, check); breaking > 0)
        return u"制約 %1 を満たさない行が %2 行あるため、追加できません"_s.arg(name).arg(breaking);
    return {};
}

bool TSyncMyWriter::RowNeedsRebuild(const TkrDiffNode *row) const
{
    // MariaDB has no MODIFY that makes a column generated or changes what
    // generates it.
    if (row->Text == u"データタイプ"_s)
        return MySqlTypeGenerates(row->SubItems[0]) || MySqlTypeGenerates(row->SubItems[2]);
    return row->Text == u"デフォルト"_s && (row->SubItems[0].toUpper().contains(u"AUTO_INCREMENT"_s) ||
                                            row->SubItems[2].toUpper().contains(u"AUTO_INCREMENT"_s));
}

bool TSyncMyWriter::RebuildRefused(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d)
{
    return MySqlRebuildRefused(n, e, d);
}

bool TSyncMyWriter::RebuildBackup(TRebuild &r)
{
    // SELECT * leaves MariaDB's invisible columns out.
    QString list = u"*"_s;
    for (const TkrMySqlServerColumn &sc : std::as_const(FMyCarry.Columns))
        if (sc.What.contains(u"INVISIBLE"_s)) {
            QStringList names;
            for (const TkrAttribute *da : r.Db->Attributes())
                names << Q(da->ColumnName());
            list = names.join(u", "_s);
            break;
        }
    BackupAsSelect(r, list);
    return true;
}

void TSyncMyWriter::RebuildMade(TRebuild &r, QStringList &made)
{
    if (!r.Swap)
        return;
    MySqlCarryColumns(made, r.Model, r.Db, r.Node);
    MySqlCarryIndexes(made, r.Model, r.Node);
    RenameTableInLines(made, r.Live, r.Fresh);
    if (TableName(r.Db) != r.Live)
        RenameTableInLines(made, TableName(r.Db), r.Fresh);
}

void TSyncMyWriter::AfterRebuildCreate(TRebuild &r)
{
    if (r.Swap)
        MySqlCarryTable(r.Db, r.Fresh);
}

QString TSyncMyWriter::RebuildCopyValue(const TkrAttribute *a, const TkrAttribute *da, bool &overriding)
{
    // A generated column takes no value, the server's or the model's.
    if (MySqlServerGenerated(a->ColumnName()) || MySqlTypeGenerates(a->GetStrType()))
        return {};
    return TSyncPlan::RebuildCopyValue(a, da, overriding);
}

void TSyncMyWriter::AfterRebuildCopy(TRebuild &r)
{
    if (!r.Swap)
        return;
    // One statement puts the filled table in the old one's place.
    const TkrEntityInstance *e = r.Model;
    r.Old = Prefix(e->Schema()) + Q(BackupName(e->PhysicalName()));
    r.Guard = Prefix(e->Schema()) + Q(BackupName(e->PhysicalName()));
    FMain << SwapGuardLines(r.Guard, r.Fresh, Prefix(e->Schema()) + Q(r.Backup)) << FTerm;
    FMain << u"RENAME TABLE "_s + TableName(r.Db) + u" TO "_s + r.Old + u", "_s + r.Fresh + u" TO "_s + r.Live +
                 u", "_s + r.Guard + u" TO "_s + r.Fresh
          << FTerm;
}

void TSyncMyWriter::RebuildStops(TRebuild &r)
{
    if (!r.Swap) {
        TSyncPlan::RebuildStops(r);
        return;
    }
    FOut.StopGroups.append({r.Start, FMain.size(),
                            QStringList{u"DROP TABLE IF EXISTS "_s + r.Fresh, u"DROP TABLE IF EXISTS "_s + r.Guard}
                                << ReferringKeysBack(r.Db),
                            RebuildKeptText(r.Live)});
    // A lost connection leaves the half-made copy: named, with what to do.
    FOut.StopGroups.last().UndoFailed = {RebuildCopyLeftText(r.Live, r.Fresh), RebuildCopyLeftText(r.Live, r.Guard)};
    // The table it replaced goes with its triggers; the rows are in the new
    // one already, the guard under the new one's first name. A failed swap
    // leaves nothing to drop.
    FMain << u"DROP TABLE "_s + r.Old + u", "_s + r.Fresh << FTerm;
    FOut.StopGroups.last().Resume = FMain.size();
}

QStringList TSyncMyWriter::ReferringKeysBack(const TkrEntityInstance *d) const
{
    QStringList out = TSyncPlan::ReferringKeysBack(d);
    for (const TkrMySqlReferringKey &k : FMyCarry.Keys)
        out << MySqlReferringKeyCreate(k, FMySchema, d->PhysicalName());
    return out;
}

void TSyncMyWriter::KeyDropped(const TkrRelationInstance *r)
{
    DropKeyIndex(r);
}

void TSyncMyWriter::KeyCreated(const QString &key, const TkrRelationInstance *r)
{
    const TkrEntityInstance *c = r->ChildEntity();
    const TkrIndex *ix = r->Index() ? r->Index() : r->ParentEntity() ? r->ParentEntity()->PrimaryKey() : nullptr;
    QStringList columns;
    if (ix)
        for (const TkrAttribute *pa : ix->Columns())
            if (const TkrAttribute *ca = r->GetChildAttr(pa))
                columns << ca->ColumnName();
    FKeyHomes.insert(key, {c->Schema().isEmpty() ? Dm.DBOption.Database : c->Schema(), c->PhysicalName(),
                           r->PhysicalName(), columns, c});
}

void TSyncMyWriter::KeyCreateLines(const QString &key, QStringList &lines)
{
    if (const auto home = FKeyHomes.constFind(key); home != FKeyHomes.cend())
        lines << KeyIndexBack(*home, KeyTableOf(home->Schema, home->Table));
}

TkrMySqlKeyTable TSyncMyWriter::KeyTableOf(const QString &schema, const QString &table) const
{
    const qsizetype at = FKeyTableAt.value(schema + QChar(0x1f) + table, -1);
    return at >= 0 && at < FKeyRead.size() ? FKeyRead.at(at) : TkrMySqlKeyTable();
}

void TSyncMyWriter::AfterWalk()
{
    MySqlColumnChecksLeft();
    QList<std::pair<QString, QString>> keyTables;
    auto keyTable = [&](const QString &schema, const QString &table) {
        const QString k = schema + QChar(0x1f) + table;
        if (!FKeyTableAt.contains(k)) {
            FKeyTableAt.insert(k, keyTables.size());
            keyTables.append({schema, table});
        }
    };
    bool keyDrops = false;
    for (const TKeyIndexDrop &x : std::as_const(FKeyIndexDrops))
        if (!FFKCreates.contains(x.Key)) {
            keyTable(x.Schema, x.Table);
            keyDrops = true;
        }
    for (const QString &k : std::as_const(FFKCreateKeys))
        if (const auto home = FKeyHomes.constFind(k); home != FKeyHomes.cend() && KeyIndexBackAsked(*home))
            keyTable(home->Schema, home->Table);
    TkrDbSession *keySession = O.Module ? O.Module->Session() : nullptr;
    if (keySession && !keyTables.isEmpty())
        FKeyRead = MySqlKeyTables(*keySession, keyTables, keyDrops);
    for (const TKeyIndexDrop &x : std::as_const(FKeyIndexDrops))
        if (!FFKCreates.contains(x.Key) && MySqlHasKeyIndex(KeyTableOf(x.Schema, x.Table), x.Name))
            FFKDrops << x.Lines;
}

void TSyncMyWriter::BeforeViewCreates()
{
    if (FViewCreates.size() > 1)
        ReadOutsideViews();
}

// A view outside the comparison that reads a column the changed view no
// longer has would break without a word: the change is refused and that
// view named.
QString TSyncMyWriter::OutsideReaderLoses(const TkrViewInstance *v, const TkrViewInstance *w)
{
    QStringList lost;
    QSet<QString> compared;
    if (!ViewColumnsLost(v, w, lost, compared))
        return {};
    if (!FMyReader)
        FMyReader.emplace(*O.Module->Session());
    const QString schema = w->GetSchema().isEmpty() ? Dm.DBOption.Database : w->GetSchema();
    for (const TkrMySqlReadingView &rv : FMyReader->ViewsReading(schema)) {
        if (SyncFold(rv.Schema) == SyncFold(schema) && compared.contains(SyncFold(rv.Name))) {
            // A view of the comparison reads what its text after the script
            // reads: the model's, when the script writes it again.
            if (SyncFold(rv.Name) == SyncFold(w->PhysicalName()) || FObjectsDropped.contains(rv.Schema + u'.' + rv.Name) ||
                FObjectsDropped.contains(u'.' + rv.Name))
                continue;
            if (const TkrViewInstance *mv = FViewTextRows.value(SyncFold(rv.Name))) {
                QSet<QString> words;
                for (const QString &word : ViewTextWords(mv->DDL()))
                    words.insert(SyncFold(word));
                if (words.contains(SyncFold(w->PhysicalName())))
                    for (const QString &c : std::as_const(lost))
                        if (words.contains(SyncFold(c)))
                            return LostColumnReason(rv.Schema, rv.Name, c);
                continue;
            }
        }
        for (const QString &c : std::as_const(lost))
            if (rv.Text.contains(MySqlQuoteName(w->PhysicalName()) + u'.' + MySqlQuoteName(c), Qt::CaseInsensitive))
                return LostColumnReason(rv.Schema, rv.Name, c);
    }
    return {};
}

bool TSyncMyWriter::ColumnStopped(const TkrDiffNode *n, const TkrEntityInstance *d)
{
    return MySqlVersionedColumn(n, d);
}

void TSyncMyWriter::ChangedColumn(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d, TkrAttribute *a,
                                  TkrAttribute *da)
{
    if (MySqlChangeLosesClause(n, d, da->ColumnName()))
        return;
    if (const QString lost = MySqlValuesLost(n, d, a, da, false); !lost.isEmpty()) {
        ConsumeTree(n);
        PassOver(Path(n), u"列 %1 の変更では行の値が変わるため、変更できません (%2)"_s.arg(da->ColumnName(), lost));
        return;
    }
    TColumnComment comment;
    bool restated = false;
    for (const auto &rp : n->Children) {
        const TkrDiffNode *r = rp.get();
        if (r->Code() != scDatabase)
            continue;
        const QString &l = r->Text;
        if (l == u"属性名"_s || l == u"定義"_s) {
            // The comment's statement restates the column.
            if (const qsizetype at = ColumnComment(comment, r, e, a, true, true); at >= 0) {
                MySqlKeepColumnCheck(d, da, at);
                MySqlStateDefaultCollation(d, a, at, u" MODIFY "_s);
            }
        } else if (l == u"データタイプ"_s || l == u"必須"_s || l == u"デフォルト"_s || l == u"照合順序"_s) {
            Consume(r);
            // One statement restates the whole column.
            if (!restated) {
                restated = true;
                FillNulls(e, a, da);
                const qsizetype before = FMain.size();
                e->GetSQLColComment(a, FMain, true, true, true);
                MySqlKeepColumnCheck(d, da, before);
                MySqlStateDefaultCollation(d, a, before, u" MODIFY "_s);
            }
        }
    }
}

bool TSyncMyWriter::DropColumnStopped(const TkrDiffNode *n, const TkrEntityInstance *d, const QString &column)
{
    if (MySqlDropBreaksView(n, d, column))
        return true;
    // The primary key the column is part of goes in the column's own
    // statement, the model's with it: alone, its drop is refused while the
    // column is AUTO_INCREMENT, and the model's key may fail after it.
    TkrIndex *dpk = d->PrimaryKey();
    const TkrAttribute *da = d->Attributes().FindPName(column, false);
    if (!dpk || !da || Handled(dpk) || !dpk->Columns().Contains(da))
        return false;
    const TkrIndex *mpk = FCurTable ? FCurTable->PrimaryKey() : nullptr;
    QStringList columns;
    if (mpk)
        for (const TkrAttribute *a : mpk->Columns())
            if (a->ColumnType() != stLogical)
                columns << (d->Attributes().FindPName(a->ColumnName(), false) ? Q(a->ColumnName()) : QString());
    if (columns.contains(QString()))
        columns.clear(); // a column the script adds: the key comes after it
    if (const QString why = columns.isEmpty() ? QString() : KeyRowsRefuse(d, mpk); !why.isEmpty()) {
        ConsumeTree(n);
        PassOver(Path(n), why + u"。主キーの列のため、列も削除しません"_s);
        return true;
    }
    DropIndexWithKeys(dpk, true, false);
    QString clause = u", DROP PRIMARY KEY"_s;
    if (!columns.isEmpty()) {
        clause += u", ADD PRIMARY KEY ("_s + columns.join(u", "_s) + u')';
        FMyKeysMade.insert(mpk);
    }
    FMyDropKeyClauses.insert(SyncFold(TableName(d)) + QChar(0x1f) + Q(da->ColumnName()), clause);
    return false;
}

void TSyncMyWriter::DropColumnLines(TkrEntityInstance *d, const QString &c)
{
    FMain << TableLine(d)
          << u"    DROP COLUMN "_s + c + FMyDropKeyClauses.value(SyncFold(TableName(d)) + QChar(0x1f) + c) << FTerm;
}

// InnoDB refuses to drop the index a kept foreign key reads by; with another
// index for it in the model the drop waits for that one, else the index
// stays.
bool TSyncMyWriter::IndexDropStopped(const TkrDiffNode *n, TkrIndex *di)
{
    const TkrRelationInstance *r = KeyNeedingIndex(di);
    if (!r)
        return false;
    if (!ModelIndexServes(r, di)) {
        SetHandled(di);
        PassOver(Path(n), u"外部キー %1 がこのインデックスを使うため、インデックスは削除しません"_s.arg(r->PhysicalName()));
        return true;
    }
    for (TkrRelationInstance *k : di->Entity()->Relations())
        if (k->Index() == di && !Handled(k))
            DropFK(k);
    // The server drops the index it made for the key itself once the
    // model's index serves the key.
    if (MariaDB())
        FLateIndexDrops << TableLine(di->Entity()) + u" DROP INDEX IF EXISTS "_s + Q(di->PhysicalName()) << FTerm;
    else
        di->GetSQLDrop(FLateIndexDrops);
    SetHandled(di);
    return true;
}

// An AUTO_INCREMENT column must stay a key at every step: the key goes and
// comes back in one statement.
// Made with the drop of a column of the database's key.
bool TSyncMyWriter::KeyRemade(TkrIndex *mi, TkrIndex *di)
{
    if (FMyKeysMade.contains(mi))
        return true;
    if (mi->IndexType() != itPrimary && di->IndexType() != itPrimary && !Handled(di) && !mi->FuncIdx() &&
        !di->FuncIdx() && !TrimBlank(di->PhysicalName()).isEmpty() && !TrimBlank(mi->PhysicalName()).isEmpty() &&
        M.DBOption.ShowAK) {
        // The index goes and comes back in one statement: should the new
        // one fail, the old one stays.
        DropIndexWithKeys(di, true, false);
        FMain << TableLine(mi->Entity()) << u"    DROP INDEX "_s + Q(di->PhysicalName()) + u','
              << (mi->IndexType() == itNonUnique ? u"    ADD INDEX "_s : u"    ADD UNIQUE INDEX "_s) +
                     Q(mi->PhysicalName()) + u" ("_s + IndexColumnListText(*mi) + u')'
              << FTerm;
        return true;
    }
    if (mi->IndexType() != itPrimary || di->IndexType() != itPrimary || Handled(di) || mi->Columns().Count() == 0)
        return false;
    DropIndexWithKeys(di, true, false);
    QStringList columns;
    for (const TkrAttribute *a : mi->Columns())
        columns << Q(a->ColumnName());
    // A table without a key holds an empty key object: nothing to drop.
    FMain << TableLine(mi->Entity()) + (di->Columns().Count() > 0 ? u" DROP PRIMARY KEY,"_s : QString()) +
                 u" ADD PRIMARY KEY ("_s + columns.join(u", "_s) + u')'
          << FTerm;
    return true;
}

bool TSyncMyWriter::CheckChanged(const TkrEntityInstance *e, const TkrEntityInstance *d, const QString &dbName,
                                 const QString &dbValue, const QString &name, const QString &value)
{
    if (!MariaDB())
        return false;
    // A column's own check changes with its column: MariaDB keeps it in the
    // column and has no constraint of that name to drop.
    if (const TkrAttribute *col = MySqlColumnOfCheck(d, dbName)) {
        bool others = false;
        for (const QString &w : ViewTextWords(value))
            if (SyncFold(w) != SyncFold(col->ColumnName()) &&
                (e->Attributes().FindPName(w, false) || d->Attributes().FindPName(w, false)))
                others = true;
        FMyColumnChecks.insert(SyncFold(TableName(d)) + QChar(0x1f) + SyncFold(col->ColumnName()),
                               {d, col, value, name, others});
        return true;
    }
    // A table check goes and comes back in one statement: nothing is left
    // dropped should the new one fail. One over a column the script drops
    // goes before that column.
    const QString key = SyncFold(TableName(d)) + QChar(0x1f) + dbName;
    if (FCheckDropped.contains(key) || MySqlReadsDroppedColumn(e, d, dbValue))
        return false;
    FCheckDropped.insert(key);
    FCheckAdds << u"ALTER TABLE "_s + TableName(d) << u"    DROP CONSTRAINT "_s + Q(dbName) + u','
               << CheckClause(value, name) << FTerm;
    return true;
}

void TSyncMyWriter::MySqlColumnChecksLeft()
{
    for (auto it = FMyColumnChecks.begin(); it != FMyColumnChecks.end(); ++it) {
        if (it->Written)
            continue;
        // The column restated as the server has it, with the new check.
        const qsizetype from = FCheckAdds.size();
        it->Table->GetSQLColComment(it->Column, FCheckAdds, true, true, true);
        for (qsizetype i = from; i < FCheckAdds.size(); ++i)
            if (FCheckAdds[i].contains(u" MODIFY "_s)) {
                MySqlStateColumnCheck(*it, i, FCheckAdds);
                break;
            }
        it->Written = true;
    }
}

void TSyncMyWriter::MySqlStateColumnCheck(TMyColumnCheck &c, qsizetype i, QStringList &lines)
{
    if (c.ReadsOthers) {
        lines[i] += u',';
        lines.insert(i + 1, CheckClause(c.Check, c.Name));
    } else {
        lines[i] += u" CHECK ("_s + c.Check + u')';
    }
    c.Written = true;
}

const TkrAttribute *TSyncMyWriter::MySqlColumnOfCheck(const TkrEntityInstance *d, const QString &name)
{
    TkrDbSession *session = O.Module ? O.Module->Session() : nullptr;
    const TkrAttribute *col = d->Attributes().FindPName(name, false);
    if (!session || !col)
        return nullptr;
    if (!FMyReader)
        FMyReader.emplace(*session);
    const QString held = FMyReader->ColumnCheck(d->Schema().isEmpty() ? Dm.DBOption.Database : d->Schema(),
                                                d->PhysicalName(), col->ColumnName());
    return SyncFold(held) == SyncFold(name) ? col : nullptr;
}

bool TSyncMyWriter::MySqlReadsDroppedColumn(const TkrEntityInstance *e, const TkrEntityInstance *d,
                                            const QString &text) const
{
    QSet<QString> words;
    for (const QString &w : ViewTextWords(text))
        words.insert(SyncFold(w));
    for (const TkrAttribute *da : d->Attributes())
        if (words.contains(SyncFold(da->ColumnName())) && !e->Attributes().FindPName(da->ColumnName(), false))
            return true;
    return false;
}

// MariaDB runs no DDL in a transaction: what the rows would refuse of a
// unique key is asked before the run and named with the rows' count.
QString TSyncMyWriter::KeyRowsRefuse(const TkrEntityInstance *d, const TkrIndex *mi)
{
    TkrDbSession *session = O.Module ? O.Module->Session() : nullptr;
    if (!session || !d || !mi || d->Storage().StorageType() == stTemporary || mi->FuncIdx() ||
        mi->IndexType() == itNonUnique)
        return {};
    const bool primary = mi->IndexType() == itPrimary;
    QStringList parts;
    for (const TkrAttribute *a : mi->Columns()) {
        if (a->ColumnType() == stLogical)
            continue;
        // A column the script adds holds no rows to ask.
        const TkrAttribute *da = d->Attributes().FindPName(a->ColumnName(), false);
        if (!da)
            return {};
        QString part = Q(da->ColumnName());
        if (IsMySQLPrefixType(a->DataType()) && a->DataLength() > 0)
            part = u"LEFT("_s + part + u", "_s + QString::number(a->DataLength()) + u')';
        parts << part;
    }
    const qint64 rows = MySqlRowsBreakingKey(*session, TableName(d), parts, primary);
    if (rows <= 0)
        return {};
    return primary ? u"主キーの列が重複するか NULL の行が %1 行あるため、主キーを作れません"_s.arg(rows)
                   : u"インデックス %1 の列が重複する行が %2 行あるため、一意にできません"_s.arg(mi->PhysicalName())
                         .arg(rows);
}

// So is a foreign key whose parent lacks values of the rows.
QString TSyncMyWriter::ParentRowsRefuse(const TkrEntityInstance *d, const TkrRelationInstance *r)
{
    TkrDbSession *session = O.Module ? O.Module->Session() : nullptr;
    const TkrEntityInstance *parent = r ? r->ParentEntity() : nullptr;
    if (!session || !d || !parent || d->Storage().StorageType() == stTemporary)
        return {};
    auto columnsOf = [](const TkrRelationInstance *k) {
        QStringList out;
        const TkrIndex *key = k->Index() ? k->Index() : k->ParentEntity() ? k->ParentEntity()->PrimaryKey() : nullptr;
        if (key)
            for (const TkrAttribute *pa : key->Columns())
                if (const TkrAttribute *ca = k->GetChildAttr(pa))
                    out << SyncFold(ca->ColumnName()) + u'=' + SyncFold(pa->ColumnName());
        return out;
    };
    // The database's key of that name over the same columns and parent:
    // the rows keep it already.
    for (const TkrRelationInstance *k : d->Relations())
        if (k->ChildEntity() == d && k->ParentEntity() &&
            SyncFold(k->PhysicalName()) == SyncFold(r->PhysicalName()) &&
            SyncFold(k->ParentEntity()->PhysicalName()) == SyncFold(parent->PhysicalName()) &&
            columnsOf(k) == columnsOf(r))
            return {};
    const TkrIndex *key = r->Index() ? r->Index() : parent->PrimaryKey();
    if (!key)
        return {};
    QStringList childColumns, parentColumns;
    for (const TkrAttribute *pa : key->Columns()) {
        const TkrAttribute *ca = r->GetChildAttr(pa);
        // A column the script adds holds no rows to ask.
        const TkrAttribute *dca = ca ? d->Attributes().FindPName(ca->ColumnName(), false) : nullptr;
        if (!dca)
            return {};
        childColumns << dca->ColumnName();
        parentColumns << pa->ColumnName();
    }
    // The parent as the database has it; one the script makes holds no rows.
    const TkrEntityInstance *dp = Dm.Entities().FindPName(parent->PhysicalName(), false);
    if (dp && SyncFold(dp->Schema()) != SyncFold(parent->Schema()))
        dp = nullptr;
    if (dp)
        for (QString &c : parentColumns) {
            const TkrAttribute *a = dp->Attributes().FindPName(c, false);
            if (!a)
                return {};
            c = a->ColumnName();
        }
    const qint64 rows =
        MySqlRowsWithoutParent(*session, TableName(d), childColumns, dp ? TableName(dp) : QString(), parentColumns);
    if (rows <= 0)
        return {};
    return u"外部キー %1 の親にない値を持つ行が %2 行あるため、作れません"_s.arg(r->PhysicalName()).arg(rows);
}

void TSyncMyWriter::NewColumn(const TkrDiffNode *n, TkrEntityInstance *e, TkrAttribute *a)
{
    const qsizetype before = FMain.size();
    TSyncPlan::NewColumn(n, e, a);
    if (n->Parent && n->Parent->Parent)
        MySqlStateDefaultCollation(SyncAs<TkrEntityInstance>(n->Parent->Parent->Data2), a, before, u"    ADD "_s);
}

QString TSyncMyWriter::MySqlDefaultCollation(const TkrEntityInstance *d, const TkrAttribute *a)
{
    static const QSet<QString> texts = {u"CHAR"_s, u"VARCHAR"_s, u"TINYTEXT"_s, u"TEXT"_s, u"MEDIUMTEXT"_s,
                                        u"LONGTEXT"_s, u"ENUM"_s, u"SET"_s};
    if (!d || !TrimBlank(a->Collate()).isEmpty() ||
        !texts.contains(a->DataType().section(u' ', 0, 0).section(u'(', 0, 0).toUpper()))
        return {};
    TkrDbSession *session = O.Module ? O.Module->Session() : nullptr;
    if (!session)
        return {};
    if (!FMyReader)
        FMyReader.emplace(*session);
    const TkrMySqlTableCarry carry =
        FMyReader->Read(d->Schema().isEmpty() ? Dm.DBOption.Database : d->Schema(), d->PhysicalName());
    if (carry.SchemaCollation.isEmpty() || carry.Collation.isEmpty() ||
        carry.Collation.compare(carry.SchemaCollation, Qt::CaseInsensitive) == 0)
        return {};
    return u" COLLATE "_s + carry.SchemaCollation;
}

void TSyncMyWriter::MySqlStateDefaultCollation(const TkrEntityInstance *d, const TkrAttribute *a, qsizetype from,
                                               const QString &head)
{
    const QString clause = MySqlDefaultCollation(d, a);
    if (clause.isEmpty())
        return;
    const QString column = head + Q(a->ColumnName()) + u' ' + a->GetStrType();
    for (qsizetype i = from; i < FMain.size(); ++i)
        if (const qsizetype at = FMain[i].indexOf(column); at >= 0) {
            FMain[i].insert(at + column.size(), clause);
            return;
        }
}

// Each trigger made again under its own sql_mode, not the session's.
void TSyncMyWriter::RebuildTriggers(TRebuild &r)
{
    for (TkrTrigger *t : r.Db->Triggers()) {
        const auto mode = FMyCarry.TriggerModes.constFind(t->Name());
        if (mode == FMyCarry.TriggerModes.cend()) {
            t->GetSQLCreate(FMain);
            continue;
        }
        QStringList lines;
        t->GetSQLCreate(lines);
        FMain << MySqlUnderSqlMode(lines, *mode, FTerm);
    }
}

bool TSyncMyWriter::MariaDB() const
{
    const auto *my = ModuleAs<TdmMySQL>();
    return my && my->IsMariaDB() && my->Session();
}

bool TSyncMyWriter::KeyIndexBackAsked(const TKeyHome &h) const
{
    return MariaDB() && !h.Columns.isEmpty() && !TrimBlank(h.Name).isEmpty();
}

QStringList TSyncMyWriter::KeyIndexBack(const TKeyHome &h, const TkrMySqlKeyTable &table) const
{
    QStringList out;
    if (!KeyIndexBackAsked(h))
        return out;
    for (const auto &[index, columns] : MySqlKeyIndexesFor(table, h.Columns, h.Name)) {
        // An index the model drops stays dropped.
        if (h.ModelChild) {
            bool kept = false;
            for (const TkrIndex *x : h.ModelChild->Indexes())
                kept = kept || (x->IndexType() != itPrimary && SyncFold(x->PhysicalName()) == SyncFold(index));
            if (!kept)
                continue;
        }
        // Only an index the server made for a key is taken over, and such an
        // index is ascending: an index of a descending column stays the
        // table's own and needs no statement.
        QStringList quoted;
        for (const QString &c : columns)
            quoted << MySqlQuoteName(c);
        out << u"ALTER TABLE "_s + MySqlQuoteName(h.Schema) + u'.' + MySqlQuoteName(h.Table) +
                   u" ADD INDEX IF NOT EXISTS "_s + MySqlQuoteName(index) + u" ("_s + quoted.join(u", "_s) + u')'
            << FTerm;
    }
    return out;
}

qint64 TSyncMyWriter::MySqlRowsBreaking(const TkrEntityInstance *d, const QString &check) const
{
    TkrDbSession *session = O.Module ? O.Module->Session() : nullptr;
    if (!session || d->Storage().StorageType() == stTemporary || HoldsStatementEnd(check, dtMySQL))
        return 0;
    // A check refuses a row only where it is false, not where it is NULL.
    auto q = session->open(u"SELECT COUNT(*) FROM "_s + TableName(d) + u" WHERE NOT ("_s + check + u')');
    return q && q->next() ? q->value(0).toLongLong() : 0;
}

void TSyncMyWriter::ReadOutsideViews()
{
    TkrDbSession *session = O.Module ? O.Module->Session() : nullptr;
    if (!session)
        return;
    if (!FMyReader)
        FMyReader.emplace(*session);
    const QString schema = Dm.DBOption.Database;
    QSet<QString> compared;
    for (const TkrViewInstance *w : Dm.Views())
        compared.insert(
            SyncFold((w->GetSchema().isEmpty() ? schema : w->GetSchema()) + u'.' + w->PhysicalName()));
    for (const TkrViewInstance *v : M.Views())
        compared.insert(
            SyncFold((v->GetSchema().isEmpty() ? schema : v->GetSchema()) + u'.' + v->PhysicalName()));
    for (const TkrMySqlReadingView &v : FMyReader->ViewsReading(schema))
        if (!compared.contains(SyncFold(v.Schema + u'.' + v.Name)))
            FOutsideViewWords.insert(SyncFold(v.Name), ViewTextWords(v.Text));
}

void TSyncMyWriter::DropKeyIndex(const TkrRelationInstance *r)
{
    TkrDbSession *session = O.Module ? O.Module->Session() : nullptr;
    const TkrEntityInstance *t = r->ChildEntity();
    if (!session || !t || TrimBlank(r->PhysicalName()).isEmpty())
        return;
    const QStringList columns = SyncKeyColumns(r);
    for (const TkrRelationInstance *k : t->Relations())
        if (k != r && k->ChildEntity() == t && !FDropMarked.contains(k) && SyncKeyColumns(k) == columns)
            return;
    FKeyIndexDrops.append({FKKey(r), t->Schema().isEmpty() ? Dm.DBOption.Database : t->Schema(), t->PhysicalName(),
                           r->PhysicalName(),
                           {u"DROP INDEX "_s + Q(r->PhysicalName()) + u" ON "_s + TableName(t), FTerm}});
}

const TkrRelationInstance *TSyncMyWriter::KeyNeedingIndex(const TkrIndex *di) const
{
    const TkrEntityInstance *t = di->Entity();
    if (!t)
        return nullptr;
    for (const TkrRelationInstance *r : t->Relations()) {
        if (r->ChildEntity() != t || FDropMarked.contains(r) || Handled(r))
            continue;
        const QStringList columns = SyncKeyColumns(r);
        if (!SyncIndexLeads(di, columns))
            continue;
        // Another index of the database's table that stays serves as well.
        bool other = false;
        for (const TkrIndex *ix : t->Indexes())
            other = other || (ix != di && !Handled(ix) && SyncIndexLeads(ix, columns));
        if (!other)
            return r;
    }
    return nullptr;
}

bool TSyncMyWriter::ModelIndexServes(const TkrRelationInstance *r, const TkrIndex *di) const
{
    const TkrEntityInstance *e = FCurTable;
    if (!e)
        return false;
    const QStringList columns = SyncKeyColumns(r);
    for (const TkrIndex *ix : e->Indexes())
        if (SyncFold(ix->PhysicalName()) != SyncFold(di->PhysicalName()) && SyncIndexLeads(ix, columns))
            return true;
    return false;
}

void TSyncMyWriter::MySqlPartitionsOf(const TkrEntityInstance *e)
{
    // The partitions the model keeps after its table (as the reader puts
    // them there) go on the table the script makes, before its keys.
    const QRegularExpression head(u"^ALTER\\s+TABLE\\s+(`?)"_s +
                                      QRegularExpression::escape(QString(e->PhysicalName()).replace(u"`"_s, u"``"_s)) +
                                      u"\\1\\s+(PARTITION\\s+BY\\b[\\s\\S]*)$"_s,
                                  QRegularExpression::CaseInsensitiveOption);
    for (const TkrSqlStatement &st : SplitSQLStatements(e->PostSQL(), FTerm, dtMySQL))
        if (const QRegularExpressionMatch m = head.match(st.Text); m.hasMatch())
            FMain << TableLine(e) + u' ' + m.captured(2) << FTerm;
}

bool TSyncMyWriter::MySqlServerGenerated(const QString &column) const
{
    for (const TkrMySqlServerColumn &c : FMyCarry.Columns)
        if (c.Generated && SyncFold(c.Name) == SyncFold(column))
            return true;
    return false;
}

// The server keeps a view's columns quoted: a quoted name is a word of it.
const TkrMySqlReadingView *TSyncMyWriter::MySqlViewReading(const TkrMySqlTableCarry &carry,
                                                          const QString &column) const
{
    for (const TkrMySqlReadingView &v : carry.Views)
        if (!FMyViewRows.contains(SyncFold(v.Schema + u'.' + v.Name)) &&
            v.Text.contains(MySqlQuoteName(column), Qt::CaseInsensitive))
            return &v;
    return nullptr;
}

TkrMySqlTableCarry TSyncMyWriter::MySqlCarryOf(const TkrEntityInstance *d, bool rebuild)
{
    TkrDbSession *session = O.Module ? O.Module->Session() : nullptr;
    if (!session)
        return {};
    if (!FMyReader)
        FMyReader.emplace(*session);
    return FMyReader->Read(d->Schema().isEmpty() ? Dm.DBOption.Database : d->Schema(), d->PhysicalName(), rebuild);
}

bool TSyncMyWriter::MySqlChangeLosesClause(const TkrDiffNode *n, const TkrEntityInstance *d, const QString &column)
{
    bool writes = false;
    for (const auto &rp : n->Children)
        writes = writes || rp->Code() == scDatabase;
    if (!writes)
        return false;
    for (const TkrMySqlServerColumn &c : MySqlCarryOf(d).Columns)
        if (SyncFold(c.Name) == SyncFold(column)) {
            ConsumeTree(n);
            PassOver(Path(n), u"列 %1 の %2 はモデルに持てないため、変更できません"_s.arg(c.Name, c.What));
            return true;
        }
    return false;
}

QString TSyncMyWriter::MySqlValuesLost(const TkrDiffNode *col, const TkrEntityInstance *d,
                                      const TkrAttribute *a, const TkrAttribute *da, bool rebuild)
{
    TkrDbSession *session = O.Module ? O.Module->Session() : nullptr;
    // A column the model generates takes no row's value: its expression gives them.
    if (!session || !a || !da || a->ColumnType() == stLogical || d->Storage().StorageType() == stTemporary ||
        MySqlTypeGenerates(a->GetStrType()))
        return {};
    const bool counter = a->DefaultValue().contains(u"AUTO_INCREMENT"_s, Qt::CaseInsensitive);
    bool converts = false;
    for (const auto &rp : col->Children) {
        if (!rebuild && rp->Code() != scDatabase)
            continue;
        const QString &l = rp->Text;
        converts =
            converts || l == u"データタイプ"_s || l == u"必須"_s || l == u"照合順序"_s ||
            (l == u"デフォルト"_s && (rp->SubItems[0].contains(u"AUTO_INCREMENT"_s, Qt::CaseInsensitive) ||
                                      rp->SubItems[2].contains(u"AUTO_INCREMENT"_s, Qt::CaseInsensitive)));
    }
    if (!converts)
        return {};
    QString definition = a->GetStrType() + CollateClause(a->Collate(), dtMySQL);
    if (a->NotNull())
        definition += u" NOT NULL"_s;
    if (counter)
        definition += u" AUTO_INCREMENT"_s;
    // The rows holding NULL that the script fills with the default first.
    QString source = Q(da->ColumnName());
    if (const QString dv = rebuild ? QString() : FillNullsValue(a, da); !dv.isEmpty())
        source = u"COALESCE("_s + source + u", "_s + dv + u')';
    return MySqlValuesChange(*session, d->Schema().isEmpty() ? Dm.DBOption.Database : d->Schema(),
                             d->PhysicalName(), da->ColumnName(), source, definition);
}

// MariaDB drops a column's own check with any MODIFY of the column: the
// MODIFY states it again, unless the script drops that check anyway.
void TSyncMyWriter::MySqlKeepColumnCheck(const TkrEntityInstance *d, const TkrAttribute *da, qsizetype from)
{
    TkrDbSession *session = O.Module ? O.Module->Session() : nullptr;
    if (!session)
        return;
    if (!FMyReader)
        FMyReader.emplace(*session);
    const QString name = FMyReader->ColumnCheck(d->Schema().isEmpty() ? Dm.DBOption.Database : d->Schema(),
                                                d->PhysicalName(), da->ColumnName());
    const qsizetype j = name.isEmpty() ? -1 : d->Rules().IndexOf(name);
    if (j < 0 || FCheckDropped.contains(SyncFold(TableName(d)) + QChar(0x1f) + name))
        return;
    // The model's changed check where it has one, else the server's.
    auto changed = FMyColumnChecks.find(SyncFold(TableName(d)) + QChar(0x1f) + SyncFold(da->ColumnName()));
    for (qsizetype i = from; i < FMain.size(); ++i)
        if (FMain[i].contains(u" MODIFY "_s)) {
            if (changed != FMyColumnChecks.end())
                MySqlStateColumnCheck(*changed, i, FMain);
            else
                FMain[i] += u" CHECK ("_s + d->Rules().GetValue(j) + u')';
            return;
        }
}

void TSyncMyWriter::MySqlKeptDrops(const QList<TkrDiffNode *> &order)
{
    TkrDbSession *session = O.Module ? O.Module->Session() : nullptr;
    if (!session)
        return;
    const QString home = Dm.DBOption.Database;
    auto key = [&](const QString &schema, const QString &name) {
        return SyncFold((schema.isEmpty() ? home : schema) + u'.' + name);
    };
    // The drops the rows ask for, in the rows' order.
    QStringList drops;
    QSet<QString> dropped;
    QHash<QString, QStringList> droppedByName; // folded bare name -> keys
    QStringList schemas;
    for (const TkrDiffNode *n : order) {
        if (n->Code() != scDatabase || n->Data.Get())
            continue;
        QString schema, name;
        if (auto *w = SyncAs<TkrViewInstance>(n->Data2)) {
            schema = w->GetSchema();
            name = w->PhysicalName();
        } else if (auto *t = SyncAs<TkrEntityInstance>(n->Data2)) {
            schema = t->Schema();
            name = t->PhysicalName();
        } else {
            continue;
        }
        const QString k = key(schema, name);
        if (dropped.contains(k))
            continue;
        dropped.insert(k);
        drops << k;
        droppedByName[SyncFold(name)] << k;
        schemas << (schema.isEmpty() ? home : schema);
    }
    if (drops.isEmpty())
        return;
    schemas.removeDuplicates();
    if (!FMyReader)
        FMyReader.emplace(*session);
    // Each drop's readers, and the drops each dropped view reads.
    QHash<QString, QStringList> readers, readsOf;
    QHash<QString, QString> spelled; // reader key -> "schema.name" as the server spells it
    for (const QString &schema : std::as_const(schemas))
        for (const TkrMySqlReadingView &rv : FMyReader->ViewsReading(schema)) {
            const QString r = key(rv.Schema, rv.Name);
            if (spelled.contains(r))
                continue;
            spelled.insert(r, rv.Schema + u'.' + rv.Name);
            QStringList reads;
            // A view the script writes again reads what the model's text reads.
            const TkrViewInstance *mv = nullptr;
            if (!dropped.contains(r) && FMyViewRows.contains(SyncFold(rv.Schema + u'.' + rv.Name)))
                mv = FViewTextRows.value(SyncFold(rv.Name));
            if (mv) {
                for (const QString &word : ViewTextWords(mv->DDL()))
                    reads << droppedByName.value(SyncFold(word));
            } else {
                for (const QString &pair : MySqlQualifiedNames(rv.Text))
                    if (dropped.contains(pair))
                        reads << pair;
            }
            reads.removeDuplicates();
            for (const QString &x : std::as_const(reads)) {
                if (x == r)
                    continue;
                readers[x] << r;
                if (dropped.contains(r))
                    readsOf[r] << x;
            }
        }
    QStringList kept;
    for (const QString &x : std::as_const(drops))
        for (const QString &r : readers.value(x))
            if (!dropped.contains(r)) {
                FMyKeptDrops.insert(x, spelled.value(r));
                kept << x;
                break;
            }
    // A view kept keeps what it reads.
    for (qsizetype i = 0; i < kept.size(); ++i)
        for (const QString &x : readsOf.value(kept.at(i)))
            if (!FMyKeptDrops.contains(x)) {
                FMyKeptDrops.insert(x, spelled.value(kept.at(i)));
                kept << x;
            }
}

QString TSyncMyWriter::MySqlStayingReader(const QString &schema, const QString &name) const
{
    return FMyKeptDrops.value(SyncFold((schema.isEmpty() ? Dm.DBOption.Database : schema) + u'.' + name));
}

bool TSyncMyWriter::MySqlDropBreaksView(const TkrDiffNode *n, const TkrEntityInstance *d, const QString &column)
{
    const TkrMySqlTableCarry carry = MySqlCarryOf(d);
    const TkrMySqlReadingView *v = MySqlViewReading(carry, column);
    if (!v)
        return false;
    ConsumeTree(n);
    PassOver(Path(n), u"ビュー %1.%2 が読む列のため、削除できません"_s.arg(v->Schema, v->Name));
    return true;
}

// MariaDB refuses to add, change or drop a column of a system-versioned
// table unless the history is let go: the change is named, not written.
bool TSyncMyWriter::MySqlVersionedColumn(const TkrDiffNode *n, const TkrEntityInstance *d)
{
    bool writes = n->Code() == scDatabase;
    for (const auto &rp : n->Children)
        writes = writes || rp->Code() == scDatabase;
    if (!writes || !MySqlCarryOf(d).SystemVersioned)
        return false;
    ConsumeTree(n);
    PassOver(Path(n), u"システムバージョン管理のテーブル %1 の列は、履歴を保ったまま変更できません"_s.arg(
                          d->PhysicalName()));
    return true;
}

bool TSyncMyWriter::MySqlRebuildRefused(const TkrDiffNode *n, const TkrEntityInstance *e,
                                       const TkrEntityInstance *d)
{
    FMyCarry = {};
    // A temporary table is made anew with nothing on it to carry; a script
    // written without a connection has no server to ask.
    if (!O.Module || !O.Module->Session() || d->Storage().StorageType() == stTemporary ||
        e->Storage().StorageType() == stTemporary)
        return false;
    FMySchema = d->Schema().isEmpty() ? Dm.DBOption.Database : d->Schema();
    FMyCarry = MySqlCarryOf(d, true);
    // Keys of the compared tables come back with the model's or the
    // database's definition already.
    QSet<QString> compared;
    for (const TkrRelationInstance *r : d->Relations())
        if (const TkrEntityInstance *child = r->ChildEntity(); r->ParentEntity() == d && child && child != d)
            compared.insert(SyncFold((child->Schema().isEmpty() ? FMySchema : child->Schema()) + u'.' +
                                     child->PhysicalName() + u'.' + r->PhysicalName()));
    FMyCarry.Keys.removeIf([&](const TkrMySqlReferringKey &k) {
        return compared.contains(SyncFold(k.Schema + u'.' + k.Table + u'.' + k.Name));
    });

    QStringList why;
    if (!FMyCarry.Read)
        why << u"サーバーからテーブルの定義を読めません"_s;
    if (FMyCarry.SystemVersioned)
        why << u"システムバージョン管理のテーブルです"_s;
    for (const QString &o : std::as_const(FMyCarry.Unwritable))
        why << u"テーブルオプション %1 を付け直せません"_s.arg(o);
    QSet<QString> modelColumns, changed, modelGenerated;
    for (const TkrAttribute *a : e->Attributes())
        if (a->ColumnType() != stLogical) {
            modelColumns.insert(SyncFold(a->ColumnName()));
            if (MySqlTypeGenerates(a->GetStrType()))
                modelGenerated.insert(SyncFold(a->ColumnName()));
        }
    QStringList dropped;
    for (const TkrAttribute *da : d->Attributes())
        if (!modelColumns.contains(SyncFold(da->ColumnName())))
            dropped << da->ColumnName();
    for (const auto &gp : n->Children)
        if (gp->Text == kSyncColumns && gp->Kind == TkrDiffNode::nkGroup)
            for (const auto &colp : gp->Children)
                if (const auto *da = SyncAs<TkrAttribute>(colp->Data2)) {
                    for (const auto &rp : colp->Children)
                        if (rp->Text != u"位置"_s)
                            changed.insert(SyncFold(da->ColumnName()));
                    // The copy back converts each value as a MODIFY would.
                    if (const QString lost =
                            MySqlValuesLost(colp.get(), d, SyncAs<TkrAttribute>(colp->Data), da, true);
                        !lost.isEmpty())
                        why << u"列 %1 の値が変わります (%2)"_s.arg(da->ColumnName(), lost);
                }
    for (const TkrMySqlServerColumn &c : std::as_const(FMyCarry.Columns)) {
        const QString key = SyncFold(c.Name);
        // A column the model generates itself is made as the model writes it.
        if (!modelColumns.contains(key) || modelGenerated.contains(key))
            continue;
        if (c.Definition.isEmpty()) {
            why << u"列 %1 (%2) の定義を読めません"_s.arg(c.Name, c.What);
        } else if (changed.contains(key)) {
            why << u"列 %1 の %2 はモデルに持てないため、列の変更と合わせて作り直せません"_s.arg(c.Name, c.What);
        } else if (c.Generated) {
            for (const QString &gone : std::as_const(dropped))
                if (c.Definition.contains(MySqlQuoteName(gone), Qt::CaseInsensitive))
                    why << u"生成列 %1 が読む列 %2 がなくなります"_s.arg(c.Name, gone);
        }
    }
    for (const TkrMySqlReferringKey &k : std::as_const(FMyCarry.Keys)) {
        const QString key = k.Schema + u'.' + k.Table + u'.' + k.Name;
        QStringList columns;
        bool kept = true;
        for (const QString &r : k.RefColumns) {
            kept = kept && modelColumns.contains(SyncFold(r)) && !changed.contains(SyncFold(r));
            columns << SyncFold(r);
        }
        bool led = false;
        for (const TkrIndex *ix : e->Indexes())
            led = led || SyncIndexLeads(ix, columns);
        if (!kept)
            why << u"外部キー %1 が参照する列 %2 が変わります"_s.arg(key, k.RefColumns.join(u", "_s));
        else if (!led)
            why << u"外部キー %1 が参照する列 %2 の索引がなくなります"_s.arg(key, k.RefColumns.join(u", "_s));
    }
    // A view reads a table by name and survives the swap; a column it
    // names that the rebuild leaves out breaks it.
    for (const QString &gone : std::as_const(dropped))
        if (const TkrMySqlReadingView *v = MySqlViewReading(FMyCarry, gone))
            why << u"ビュー %1.%2 が読む列 %3 がなくなります"_s.arg(v->Schema, v->Name, gone);
    if (why.isEmpty())
        return false;
    for (const auto &cp : n->Children)
        MarkTree(cp.get());
    Consume(n);
    PassOver(Path(n), u"テーブルを作り直せません。"_s + why.join(u"。"_s));
    return true;
}

// The server's own clause for a column the model cannot describe in full.
void TSyncMyWriter::MySqlCarryColumns(QStringList &made, const TkrEntityInstance *e,
                                     const TkrEntityInstance *d, const TkrDiffNode *n)
{
    // The model's column of each server column, paired as the comparison
    // pairs them whatever the model's spelling.
    QHash<QString, const TkrAttribute *> modelOf;
    for (const auto &[a, da] : PairColumns(e, d).asKeyValueRange())
        modelOf.insert(da->ColumnName(), a);
    for (const TkrMySqlServerColumn &c : std::as_const(FMyCarry.Columns)) {
        const TkrAttribute *a = modelOf.value(c.Name);
        // A column the model generates itself is made as the model has it.
        if (!a || a->ColumnType() == stLogical || MySqlTypeGenerates(a->GetStrType()))
            continue;
        const QString head = Q(a->ColumnName()) + u' ';
        bool put = false;
        for (QString &line : made) {
            const qsizetype at = line.indexOf(head);
            if (at < 0 || !TrimBlank(line.left(at)).isEmpty())
                continue;
            line = line.left(at) + c.Definition + (line.trimmed().endsWith(u',') ? u","_s : QString());
            put = true;
            break;
        }
        if (!put)
            PassOver(Path(n), u"列 %1 の %2 を付け直せません"_s.arg(c.Name, c.What));
    }
}

// The server's clauses of an index the model keeps (its kind, comment,
// IGNORED) go on that index of the new table.
void TSyncMyWriter::MySqlCarryIndexes(QStringList &made, const TkrEntityInstance *e, const TkrDiffNode *n)
{
    for (const TkrMySqlIndexClause &c : std::as_const(FMyCarry.Indexes)) {
        const bool primary = c.Name == u"PRIMARY"_s;
        const TkrIndex *ix = primary ? e->PrimaryKey() : nullptr;
        if (!primary)
            for (const TkrIndex *x : e->Indexes())
                if (x->IndexType() != itPrimary && SyncFold(x->PhysicalName()) == SyncFold(c.Name))
                    ix = x;
        if (!ix || ix->Columns().Count() == 0)
            continue;
        const QString key = Q(ix->PhysicalName());
        qsizetype at = -1;
        for (qsizetype i = 0; i < made.size() && at < 0; ++i) {
            const QString t = made[i].trimmed();
            if (primary) {
                if (t.startsWith(u"PRIMARY KEY ("_s) || t.startsWith(u"ADD PRIMARY KEY"_s) ||
                    t.startsWith(u"ADD CONSTRAINT  PRIMARY KEY"_s))
                    at = i;
            } else if (t.startsWith(u"ADD CONSTRAINT "_s + key + u" UNIQUE"_s)) {
                at = i;
            } else if (t.startsWith(u"CREATE "_s) && t.endsWith(u"INDEX "_s + key) && i + 1 < made.size()) {
                at = i + 1;
            }
        }
        if (at < 0) {
            PassOver(Path(n), u"インデックス %1 の %2 を付け直せません"_s.arg(c.Name, c.Clause));
            continue;
        }
        QString &line = made[at];
        const bool comma = line.endsWith(u',');
        if (comma)
            line.chop(1);
        line += u' ' + c.Clause + (comma ? u","_s : QString());
    }
}

// Options, the counter and partitions go on the new table before the rows:
// the copy leaves a counter set higher where it was.
void TSyncMyWriter::MySqlCarryTable(const TkrEntityInstance *d, const QString &fresh)
{
    QStringList options;
    if (!FMyCarry.Collation.isEmpty())
        options << u"DEFAULT COLLATE = "_s + FMyCarry.Collation;
    options << FMyCarry.Options;
    bool counter = false;
    for (const TkrAttribute *a : FCurTable->Attributes())
        counter = counter || a->DefaultValue().contains(u"AUTO_INCREMENT"_s, Qt::CaseInsensitive);
    if (counter && !FMyCarry.AutoIncrement.isEmpty())
        options << u"AUTO_INCREMENT = "_s + FMyCarry.AutoIncrement;
    if (!options.isEmpty())
        FMain << u"ALTER TABLE "_s + fresh + u' ' + options.join(u' ') << FTerm;
    if (!FMyCarry.Partitioning.isEmpty())
        FMain << u"ALTER TABLE "_s + fresh << FMyCarry.Partitioning << FTerm;
    for (const TkrMySqlReferringKey &k : std::as_const(FMyCarry.Keys)) {
        const QString key = SyncFold(k.Schema + u'.' + k.Table + u'.' + k.Name);
        if (!FFKDropped.contains(key)) {
            FFKDropped.insert(key);
            FFKDrops << MySqlReferringKeyDrop(k) << FTerm;
        }
        if (!FFKCreates.contains(key))
            FFKCreateKeys << key;
        FFKCreates.insert(key, {MySqlReferringKeyCreate(k, FMySchema, d->PhysicalName()), FTerm});
        FKeyHomes.insert(key, {k.Schema, k.Table, k.Name, k.Columns, nullptr});
    }
}

} // namespace

std::unique_ptr<TSyncPlan> NewMySqlSyncWriter(const TkrDiffTree &tree, TkrModelInstance &m, TkrModelInstance &d,
                                              const TkrSyncOptions &o)
{
    return std::make_unique<TSyncMyWriter>(tree, m, d, o);
}
