// The synchronisation script's writer for the other targets: Oracle, SQL
// Server and Azure, DB2, HiRDB and Symfoware. Their columns change by the
// clause each has; HiRDB and Symfoware make a table again through a backup
// where they have no statement.
#include "compare/syncplan.h"

#include "common/krutils.h"
#include "common/sqltext.h"
#include "db/dbmodule.h"
#include "db/dhirdb.h"
#include "db/doracle.h"
#include "db/dsqlserver.h"
#include "db/dsymfoware.h"
#include "db/rebuildscript.h"
#include "forward/ddl_tabletext.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/relationship.h"
#include "model/storage.h"
#include "model/view.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

// Supplies the steps in which these targets differ and leaves the rest to TSyncPlan. Statements
// are appended to FMain as lines, with FTerm closing a statement. The rebuild hooks and
// ChangedColumn belong together: a row for which TypeClause or NullClause has no text must be
// caught by RowNeedsRebuild, or the change gets no statement at all.
class TSyncOtherWriter final : public TSyncPlan
{
public:
    using TSyncPlan::TSyncPlan;

protected:
    QString CheckClause(const QString &cond, const QString &name = QString()) const override;
    bool RowNeedsRebuild(const TkrDiffNode *row) const override;
    bool TableNeedsRebuild(const TkrDiffNode *n, const TkrEntityInstance *e, const TkrEntityInstance *d) const override;
    bool RebuildBackup(TRebuild &r) override;
    void AfterRebuildKeys(TRebuild &r) override;
    void BeforeRebuildCopy(TRebuild &r) override;
    void AfterRebuildCopy(TRebuild &r) override;
    bool WritesForeignKeys() const override { return FTarget != dtHiRDB; }
    bool NamesUnwritableKeys() const override { return FTarget != dtHiRDB && FTarget != dtSymfoware; }
    bool DropsViewToReplace() const override
    {
        return FTarget == dtSQLServer || FTarget == dtSQLAzure || FTarget == dtHiRDB || FTarget == dtSymfoware;
    }
    void AfterViewCreate(const TkrDiffNode *c, const TkrViewInstance *v, QStringList &lines) override;
    void ChangedColumn(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d, TkrAttribute *a,
                       TkrAttribute *da) override;
    void NewColumn(const TkrDiffNode *n, TkrEntityInstance *e, TkrAttribute *a) override;
    void BeforeColumnDrop(const TkrDiffNode *n, TkrEntityInstance *d, TkrAttribute *da) override;
    void DropColumnLines(TkrEntityInstance *d, const QString &c) override;
    bool IndexRowRemakes(const TkrDiffNode *r) const override;
    // These are the two targets for which RecreateTable has a backup writer; another target added
    // here would end in its exception.
    bool RemakesTableForKeys() const override { return FTarget == dtHiRDB || FTarget == dtSymfoware; }
    void RecreateTable(TkrEntityInstance *e, TkrEntityInstance *d) override;
    bool StorageRemade(const TkrDiffNode *n, TkrEntityInstance *table, TkrIndex *index) override;

private:
    // Azure: the backup table made with the columns and clustered index the
    // catalogue gives; false when none is made.
    bool AzureBackup(TkrEntityInstance *e, TkrEntityInstance *d, const QString &bk);
    // SQL Server: the default's own constraint, dropped by the name the
    // catalogue gives.
    void DropDefaultConstraint(const TkrDiffNode *n, TkrEntityInstance *d, const QString &column);
    // The clause of a changed type or NOT NULL; empty where the target has none.
    QString TypeClause(const QString &c, const QString &t, bool notNull) const;
    QString NullClause(const QString &c, const QString &t, bool notNull) const;
    // SQL Server: a rebuilt table with an identity column takes the copied
    // values only when told.
    bool InsertsIdentity(const TkrEntityInstance *e) const;
};

// Oracle takes the added check inside ADD( ), the other targets take the inherited form. With the
// condition A > 0 and no name the result is ADD(CHECK (A > 0)).
QString TSyncOtherWriter::CheckClause(const QString &cond, const QString &name) const
{
    if (FTarget != dtOracle)
        return TSyncPlan::CheckClause(cond, name);
    // A blank name must leave out the word CONSTRAINT as well, since an empty quoted name is no
    // identifier. The database then names the check itself.
    const QString named = TrimBlank(name).isEmpty() ? QString() : u"CONSTRAINT "_s + Q(name) + u' ';
    return u"    ADD("_s + named + u"CHECK ("_s + cond + u"))"_s;
}

// Decides from one property row whether its change can be altered in place. SubItems[0] holds the
// model's value and SubItems[2] the database's. Rows are recognised by their displayed label, so a
// label changed where the tree is built must be changed here and in ChangedColumn too.
bool TSyncOtherWriter::RowNeedsRebuild(const TkrDiffNode *row) const
{
    static const QStringList numeric = {u"BIGINT"_s, u"NUMERIC"_s, u"DECIMAL"_s, u"DOUBLE"_s,
                                        u"FLOAT"_s,  u"INTEGER"_s, u"REAL"_s,    u"SMALLINT"_s};
    const TkrDatabaseType c = O.DBType;
    const QString &l = row->Text;
    const QString mv = row->SubItems[0].toUpper(), dv = row->SubItems[2].toUpper();
    // SQL Server has no ALTER COLUMN that gives a column the IDENTITY property or takes it away,
    // so a default naming it on either side means a new table.
    if (IsSQLServer(c) && l == u"デフォルト"_s && (mv.contains(u"IDENTITY("_s) || dv.contains(u"IDENTITY("_s)))
        return true;
    // Only a change that crosses the border of the list counts. INTEGER to VARCHAR gives true
    // against false and rebuilds; INTEGER to BIGINT gives true on both sides and is left to SET
    // DATA TYPE.
    if (c == dtDB2 && l == u"データタイプ"_s && numeric.contains(row->SubItems[0]) != numeric.contains(row->SubItems[2]))
        return true;
    // ChangedColumn writes nothing for these rows on HiRDB: both clause functions return empty
    // text and the rule row is skipped.
    if (c == dtHiRDB && (l == u"データタイプ"_s || l == u"必須"_s || l == kSyncRules))
        return true;
    // Symfoware adds the default and the definition to the HiRDB set; ChangedColumn skips its
    // default row for the same reason.
    if (c == dtSymfoware &&
        (l == u"データタイプ"_s || l == u"必須"_s || l == kSyncRules || l == u"デフォルト"_s || l == u"定義"_s))
        return true;
    return c == dtOracle && M.DBOption.DBVersionEx >= 12010002 && l == u"IM列ストア（列単位）"_s;
}

// Looks at the table as a whole, where RowNeedsRebuild sees one row: whether its indexes,
// relationships or table-level rows rule out altering the columns. Differences whose code is not
// scDatabase do not count, and the first reason found ends the search.
bool TSyncOtherWriter::TableNeedsRebuild(const TkrDiffNode *n, const TkrEntityInstance *e,
                                         const TkrEntityInstance *d) const
{
    const TkrDBOption &mo = M.DBOption;
    const TkrDatabaseType c = O.DBType;
    // Names of the columns used by the model's indexes, filled for SQL Server and Azure only. A
    // changed column found among them rebuilds the table instead of being altered beneath its
    // index.
    QSet<QString> indexColumns;
    if (IsSQLServer(c))
        for (const TkrIndex *ix : e->Indexes())
            for (const TkrAttribute *a : ix->Columns())
                indexColumns.insert(a->ColumnName());
    // A table's relation list can hold relations in which it is the parent, so the child end has
    // to be compared.
    auto childOf = [](const TkrEntityInstance *t) {
        for (const TkrRelationInstance *r : t->Relations())
            if (r->ChildEntity() == t)
                return true;
        return false;
    };
    // The first index the database has: a table without a key still holds
    // an empty key object, which is no index there.
    const TkrIndex *firstIndex = nullptr;
    for (const TkrIndex *ix : d->Indexes())
        if (ix->Columns().Count() > 0) {
            firstIndex = ix;
            break;
        }
    for (const auto &cp : n->Children) {
        const TkrDiffNode *g = cp.get();
        if (g->Text == kSyncColumns && g->Kind == TkrDiffNode::nkGroup) {
            for (const auto &colp : g->Children) {
                const TkrDiffNode *col = colp.get();
                if (col->Code() != scDatabase)
                    continue;
                const auto *ma = SyncAs<TkrAttribute>(col->Data);
                const auto *da = SyncAs<TkrAttribute>(col->Data2);
                // The rows below a column are its changed properties, the same ones ChangedColumn
                // walks. The tests inside therefore concern altered columns; those after the block
                // also reach columns that exist on one side only.
                if (col->HasChildren()) {
                    if (c == dtSQLAzure && firstIndex && !firstIndex->Clustered())
                        return true;
                    if (IsSQLServer(c) && indexColumns.contains(col->Text))
                        return true;
                    if (c == dtDB2 && mo.DBVersion < 9)
                        return true;
                }
                // No model column but a database column means a column to drop. Below this version
                // the table is made again without it, as DROP COLUMN is not to be had there.
                if (c == dtOracle && mo.DBVersion < 80100 && !ma && da)
                    return true;
                // Being a child on either side is enough, so a relationship that exists only in
                // the model or only in the database also leads to a rebuild.
                if (c == dtHiRDB && (childOf(e) || childOf(d)))
                    return true;
            }
        } else if (g->Kind == TkrDiffNode::nkStorage && g->Code() == scDatabase) {
            // A storage difference is no reason for a rebuild here; for HiRDB it is dealt with by
            // StorageRemade.
            continue;
        } else if (g->Code() == scDatabase) {
            if ((FTarget == dtHiRDB || FTarget == dtSymfoware) && g->Text == kSyncRules)
                return true;
            if (c == dtOracle && mo.DBVersionEx >= 12010002 && g->Text == u"IM列ストア（表単位）"_s)
                return true;
        }
    }
    return false;
}

// Writes the copy of the live table under the name in r.Backup; false means that no copy was made.
// The branches written out here for SQL Server, DB2 and Azure leave their last statement without
// FTerm, so the terminator has to follow from the caller.
bool TSyncOtherWriter::RebuildBackup(TRebuild &r)
{
    TkrEntityInstance *e = r.Model, *d = r.Db;
    QString &bk = r.Backup;
    switch (O.DBType) {
    case dtOracle:
        return TSyncPlan::RebuildBackup(r);
    case dtSQLServer:
        // SELECT INTO creates the table and fills it in one statement, whereas DB2 below needs
        // CREATE TABLE LIKE first and then an INSERT.
        FMain << u"SELECT * INTO "_s + Prefix(e->Schema()) + Q(bk) << u"    FROM "_s + TableName(d);
        return true;
    case dtDB2:
        FMain << u"CREATE TABLE "_s + Prefix(e->Schema()) + Q(bk) + u" LIKE "_s + TableName(d) << FTerm;
        FMain << u"INSERT INTO "_s + Prefix(e->Schema()) + Q(bk) + u" SELECT * FROM "_s + TableName(d);
        return true;
    case dtSQLAzure:
        return AzureBackup(e, d, bk);
    case dtHiRDB:
        // The module reads the columns from the database, so without a connection of this kind the
        // script cannot go on and an exception ends it.
        if (auto *h = ModuleAs<TdmHiRDB>())
            h->CreateBackupScript(&M, FMain, d->Schema(), d->PhysicalName(), bk);
        else
            throw EkrError(u"中間テーブルの列を読めません。データベースに接続されていません。"_s);
        return true;
    case dtSymfoware:
        if (auto *s = ModuleAs<TdmSymfoware>())
            s->CreateBackupScript(&M, FMain, d->Schema(), d->PhysicalName(), bk, e->Storage().DBSP());
        else
            throw EkrError(u"中間テーブルの列を読めません。データベースに接続されていません。"_s);
        return true;
    default:
        return true;
    }
}

// Dropping an Oracle table takes its grants with it, so they are read for the database's table and
// written again for the new one. Without an Oracle module the loss is reported through PassOver
// and the script carries on.
void TSyncOtherWriter::AfterRebuildKeys(TRebuild &r)
{
    if (O.DBType != dtOracle)
        return;
    if (auto *ora = ModuleAs<TdmOracle>())
        ora->GetGrantSQL(&Dm, r.Db->Schema(), r.Db->PhysicalName(), FMain);
    else
        PassOver(Path(r.Node), u"権限を読めないため、付け直す文を書けません"_s);
}

// The model keeps IDENTITY in the default text of the column. The test ignores case and accepts
// any seed and step, so identity(1, 1) is found as IDENTITY(.
bool TSyncOtherWriter::InsertsIdentity(const TkrEntityInstance *e) const
{
    if (!IsSQLServer(O.DBType))
        return false;
    for (const TkrAttribute *a : e->Attributes())
        if (TrimBlank(a->DefaultValue()).toUpper().contains(u"IDENTITY("_s))
            return true;
    return false;
}

// Must stand before the copy: SQL Server refuses explicit values for an identity column while the
// setting is off.
void TSyncOtherWriter::BeforeRebuildCopy(TRebuild &r)
{
    if (InsertsIdentity(r.Model))
        FMain << u"SET IDENTITY_INSERT "_s + r.Live + u" ON"_s << FTerm;
}

void TSyncOtherWriter::AfterRebuildCopy(TRebuild &r)
{
    // Has to use the same test as BeforeRebuildCopy so that ON and OFF stay paired. A session can
    // have the setting on for one table only, and the next rebuilt table would fail if this one
    // kept it.
    if (InsertsIdentity(r.Model))
        FMain << u"SET IDENTITY_INSERT "_s + r.Live + u" OFF"_s << FTerm;
    // Oracle does not commit an INSERT by itself, so the copied rows are made permanent here.
    if (O.DBType == dtOracle)
        FMain << u"COMMIT"_s << FTerm;
}

// Oracle drops the triggers of a view when the view is made again. Their text goes to the caller's
// lines, not to FMain, so the caller decides where it stands in the script.
void TSyncOtherWriter::AfterViewCreate(const TkrDiffNode *c, const TkrViewInstance *v, QStringList &lines)
{
    if (O.DBType != dtOracle)
        return;
    if (auto *ora = ModuleAs<TdmOracle>())
        ora->GetTriggerSQL(&M, v->GetSchema(), v->PhysicalName(), lines);
    else
        PassOver(Path(c), u"ビューのトリガーを読めないため、作り直す文を書けません"_s);
}

// Turns each property row into its own ALTER TABLE statement. Rows with no clause for the target
// are skipped before Consume is called, so they are not marked as written.
void TSyncOtherWriter::ChangedColumn(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d,
                                     TkrAttribute *a, TkrAttribute *da)
{
    const QString c = Q(a->ColumnName());
    const QString t = a->GetStrType();
    const QString line = TableLine(e);
    const bool ss = IsSQLServer(FTarget);
    const QString nullText = a->NotNull() ? u" NOT NULL"_s : u" NULL"_s;
    // Kept outside the loop so that the name row and the definition row of one column hand
    // ColumnComment the same object.
    TColumnComment comment;
    for (const auto &rp : n->Children) {
        const TkrDiffNode *r = rp.get();
        if (r->Code() != scDatabase)
            continue;
        const QString &l = r->Text;
        if (l == u"属性名"_s || l == u"定義"_s) {
            ColumnComment(comment, r, e, a, !(ss && r->SubItems[2] == kNotExists), false);
        } else if (l == u"データタイプ"_s || l == u"必須"_s) {
            const QString clause = l == u"必須"_s ? NullClause(c, t, a->NotNull()) : TypeClause(c, t, a->NotNull());
            if (!clause.isEmpty()) {
                Consume(r);
                // Has to come before the clause: NOT NULL is refused while existing rows still
                // hold nulls.
                if (l == u"必須"_s)
                    FillNulls(e, a, da);
                FMain << line << clause << FTerm;
            }
        } else if (l == u"デフォルト"_s) {
            if (FTarget == dtSymfoware)
                continue;
            // Consumed before the text is known, because on SQL Server dropping the old constraint
            // can be the whole change.
            Consume(r);
            QString dv = a->DefaultValue();
            // An emptied default becomes DEFAULT NULL where defaults are replaced in place. When a
            // default of 0 is removed, Oracle gets MODIFY(C DEFAULT NULL), while SQL Server keeps
            // the empty text and stops after the drop below.
            if (dv.isEmpty() && !ss)
                dv = u"NULL"_s;
            // SQL Server keeps a default as a constraint and allows one for a column, so the old
            // one must go before ADD DEFAULT. It is looked up by the database's column name, which
            // may differ from the model's.
            if (ss)
                DropDefaultConstraint(r, d, da->ColumnName());
            if (dv.isEmpty())
                continue;
            QString clause;
            switch (FTarget) {
            case dtOracle:
                clause = u"    MODIFY("_s + c + u" DEFAULT "_s + dv + u')';
                break;
            case dtSQLServer:
            case dtSQLAzure:
                clause = u"    ADD DEFAULT "_s + dv + u" FOR "_s + c;
                break;
            case dtDB2:
                clause = u"    ALTER "_s + c + u" SET DEFAULT "_s + dv;
                break;
            case dtHiRDB:
                // HiRDB removes a default with a clause of its own. A model default that is
                // literally NULL takes the same way as an empty one.
                clause = dv == u"NULL"_s ? QString(u"    CHANGE "_s + c + u" DROP DEFAULT "_s)
                                         : QString(u"    CHANGE "_s + c + u" SET DEFAULT "_s + dv);
                break;
            default:
                break;
            }
            FMain << line << clause << FTerm;
        } else if (l == kSyncRules) {
            // These two targets get a changed rule through the rebuild that RowNeedsRebuild asks
            // for.
            if (FTarget == dtHiRDB || FTarget == dtSymfoware)
                continue;
            ColumnCheck(r, e, d, a, da);
        } else if (l == u"照合順序"_s) {
            if (!ss || a->Collate().isEmpty())
                continue;
            Consume(r);
            // ALTER COLUMN cannot change the collation alone; the type must be repeated, and the
            // nullness is stated so that it stays as the model has it.
            FMain << line << u"    ALTER COLUMN "_s + c + u' ' + t + CollateClause(a->Collate(), FTarget) + nullText
                  << FTerm;
        }
    }
}

// Adds the column first, then what cannot be part of the ADD clause: DB2's NOT NULL, the check and
// the comment. The later statements name the column, so the order matters.
void TSyncOtherWriter::NewColumn(const TkrDiffNode *n, TkrEntityInstance *e, TkrAttribute *a)
{
    // The whole subtree is consumed, since the new column carries all its properties with it.
    ConsumeTree(n);
    const QString c = Q(a->ColumnName());
    const bool ss = IsSQLServer(FTarget);
    QString w = NewColumnText(a, ss, ss);
    // DB2 will not add a NOT NULL column without a default, so its nullness is set by a statement
    // after the ADD. SQL Server and Azure get NULL spelled out; the others take its absence as
    // nullable.
    if (FTarget != dtDB2) {
        if (a->NotNull())
            w += u" NOT NULL"_s;
        else if (ss)
            w += u" NULL"_s;
    }
    const QString line = TableLine(e);
    FMain << line << (FTarget == dtOracle ? QString(u"    ADD("_s + w + u')') : QString(u"    ADD "_s + w)) << FTerm;
    if (FTarget == dtDB2 && a->NotNull())
        FMain << line << u"    ALTER "_s + c + u" SET NOT NULL"_s << FTerm;
    const TDDLColumnCheck check = DDLColumnCheck(a, c, FTarget, O.RepStrChk);
    if (!check.IsEmpty()) {
        // The column itself has been added by now; only its check is passed over and reported.
        if (FTarget == dtHiRDB || FTarget == dtSymfoware)
            PassOver(Path(n), u"新しい列の検査制約を追加する文がありません"_s);
        else
            // Named as the model's DDL names it: the name is that constraint.
            FMain << line << CheckClause(check.Condition(c), check.Rule.isEmpty() ? QString() : a->RuleName())
                  << FTerm;
    }
    e->GetSQLColComment(a, FMain, !ss, false, false);
}

// SQL Server refuses to drop a column while a default or check constraint still refers to it, so
// both are dropped first, by the names on the database side.
void TSyncOtherWriter::BeforeColumnDrop(const TkrDiffNode *n, TkrEntityInstance *d, TkrAttribute *da)
{
    if (!IsSQLServer(O.DBType))
        return;
    DropDefaultConstraint(n, d, da->ColumnName());
    if (!da->RuleName().isEmpty())
        DropCheck(d, da->RuleName());
}

void TSyncOtherWriter::DropColumnLines(TkrEntityInstance *d, const QString &c)
{
    switch (FTarget) {
    case dtOracle:
        FMain << TableLine(d) << u"    DROP ("_s + c + u')' << FTerm;
        break;
    case dtHiRDB:
    case dtSymfoware:
        FMain << TableLine(d) << u"    DROP "_s + c << FTerm;
        break;
    default:
        TSyncPlan::DropColumnLines(d, c);
        break;
    }
}

// Applies to SQL Server only, not to Azure. Without a connected module the server's version is
// unknown, and a column store row then counts as no reason to make the index again.
bool TSyncOtherWriter::IndexRowRemakes(const TkrDiffNode *r) const
{
    if (FTarget != dtSQLServer)
        return false;
    if (r->Kind == TkrDiffNode::nkStorage)
        return true;
    if (r->Text != u"カラムストア"_s)
        return false;
    auto *ss = ModuleAs<TdmSQLServer>();
    return ss && ss->GetDBVersion(0) >= 11;
}

// For HiRDB a storage change means making the object again. A null table means the row belongs to
// an index, so index must then be set. True tells the caller that the difference has been taken
// over.
bool TSyncOtherWriter::StorageRemade(const TkrDiffNode *n, TkrEntityInstance *table, TkrIndex *index)
{
    if (FTarget != dtHiRDB)
        return false;
    ConsumeTree(n);
    if (table) {
        // The storage row hangs below the table's node, and that node's Data2 is the database's
        // table that the backup is read from.
        if (auto *d = SyncAs<TkrEntityInstance>(n->Parent->Data2))
            RecreateTable(table, d);
    } else {
        index->GetSQLDrop(FMain);
        index->GetSQLCreate(FMain);
        // Marks the index as done, as RecreateTable does for a table, so that Handled can tell it
        // has been written.
        SetHandled(index);
    }
    return true;
}

// Builds the backup in three steps: a table from the catalogue's columns, its clustered index,
// then the copy of the rows. Both queries run before the first line goes to FMain, so a failed
// query or a refused question leaves none of this backup in the script.
bool TSyncOtherWriter::AzureBackup(TkrEntityInstance *e, TkrEntityInstance *d, const QString &bk)
{
    TkrDbModule *module = O.Module;
    if (!module || !module->Session())
        throw EkrError(u"中間テーブルの列を読めません。データベースに接続されていません。"_s);
    // Schema and table are joined and quoted as one string literal, because object_id() takes the
    // name as text.
    const QString object = QuoteSQLStr(d->Schema() + u'.' + d->PhysicalName());
    bool hasClustered = false;
    for (const TkrIndex *ix : d->Indexes())
        hasClustered = hasClustered || ix->Clustered();
    auto open = [&](const QString &sql) {
        auto q = module->Session()->open(sql);
        if (!q)
            throw EkrError(module->Session()->lastError().text);
        return q;
    };
    QStringList cols;
    if (hasClustered) {
        // The order of the selected columns fixes the numbers in q->value() below. Outer joins
        // keep columns that have neither identity nor default. Sorting by column_id is needed
        // because the later INSERT with SELECT * matches columns by position.
        auto q = open(u"select a.name, type_name(a.system_type_id), a.max_length, a.precision, a.scale, "
                      u"a.is_nullable, a.is_identity, b.seed_value, b.increment_value, c.definition "
                      u"from sys.columns a left outer join sys.identity_columns b on a.object_id = b.object_id "
                      u"and a.column_id = b.column_id left outer join sys.default_constraints c on "
                      u"a.object_id = c.parent_object_id and a.column_id = c.parent_column_id "
                      u"where a.object_id = object_id("_s +
                      object + u") order by a.column_id"_s);
        while (q->next()) {
            TkrAzureColumn col;
            col.Name = q->value(0).toString();
            col.Type = q->value(1).toString();
            col.MaxLength = q->value(2).toInt();
            col.Precision = q->value(3).toInt();
            col.Scale = q->value(4).toInt();
            col.Nullable = q->value(5).toBool();
            col.Identity = q->value(6).toBool();
            col.Seed = q->value(7).toLongLong();
            col.Increment = q->value(8).toLongLong();
            // A column without a default constraint has null here from the outer join; the flag
            // keeps an empty DEFAULT out of its line.
            col.HasDefault = !q->isNull(9);
            col.Default = q->value(9).toString();
            cols << AzureBackupColumnLine(M, col);
        }
    }
    QStringList keys, includes;
    {
        // Type 1 is the clustered index in sys.indexes. Its columns are split in two, since
        // included columns belong in the INCLUDE clause and not in the key list.
        auto q = open(u"select c.name, b.is_included_column from sys.indexes a inner join sys.index_columns b "
                      u"on a.object_id = b.object_id and a.index_id = b.index_id inner join sys.columns c on "
                      u"a.object_id = c.object_id and b.column_id = c.column_id where a.type = 1 and "
                      u"a.object_id = object_id("_s +
                      object + u") order by c.column_id"_s);
        bool any = false;
        while (q->next()) {
            any = true;
            (q->value(1).toBool() ? includes : keys) << Q(q->value(0).toString());
        }
        if (!any) {
            // Without a clustered index the user is asked whether to go on. A missing callback
            // counts as a refusal; after a yes the function reaches the return of false below.
            if (!O.ConfirmNoClustered || !O.ConfirmNoClustered())
                Abort();
        }
    }
    if (!hasClustered || cols.isEmpty())
        return false;
    FMain << u"CREATE TABLE "_s + Prefix(e->Schema()) + Q(bk) << u"("_s;
    // Each column but the last gets a comma: of two lines, only the first ends in one.
    for (qsizetype i = 0; i < cols.size(); ++i)
        FMain << cols.at(i) + (i + 1 < cols.size() ? u","_s : QString());
    FMain << u")"_s << FTerm;
    // The index name can be the same for every backup table, because SQL Server requires index
    // names to be unique only within a table.
    FMain << u"CREATE CLUSTERED INDEX "_s + Q(u"IX_frmDBCompare"_s) + u" ON "_s + Prefix(e->Schema()) + Q(bk) +
                 u'(' + keys.join(u", "_s) + u')';
    if (!includes.isEmpty())
        FMain << u"INCLUDE ("_s + includes.join(u", "_s) + u')';
    FMain << FTerm;
    FMain << u"INSERT INTO "_s + Prefix(e->Schema()) + Q(bk) + u" SELECT * FROM "_s + TableName(d);
    return true;
}

// Makes a table again outright for HiRDB or Symfoware: backup, drop, create, refill. The order
// protects the rows, since the drop may only follow a finished copy. A table can need this for
// several differences, so one already handled is left alone.
void TSyncOtherWriter::RecreateTable(TkrEntityInstance *e, TkrEntityInstance *d)
{
    if (Handled(e))
        return;
    const TColumnPairs dbColumns = PairColumns(e, d);
    // Checked before the first line is appended, while the script holds nothing of this table yet.
    RefuseUnfilled(e, dbColumns);
    // These positions in FMain mark the ranges for the stop groups below. Nothing may be inserted
    // ahead of them later without moving them.
    const qsizetype start = FMain.size();
    // Named here as for a rebuild: the run's time, and never twice.
    QString bk = BackupName(e->PhysicalName());
    if (auto *h = ModuleAs<TdmHiRDB>())
        h->CreateBackupScript(&M, FMain, d->Schema(), d->PhysicalName(), bk);
    else if (auto *s = ModuleAs<TdmSymfoware>())
        s->CreateBackupScript(&M, FMain, d->Schema(), d->PhysicalName(), bk, e->Storage().DBSP());
    else
        throw EkrError(u"中間テーブルの列を読めません。データベースに接続されていません。"_s);
    FMain << FTerm;
    // Taken after the terminator, so the backup's last statement counts wholly to the first range.
    const qsizetype backedUp = FMain.size();
    e->GetSQLDrop(FMain);
    e->GetSQLCreate(FMain);
    SetHandled(e);
    CreateInsertScript(M, e, d, FMain, e->Schema(), e->PhysicalName(), bk);
    FMain << FTerm;
    FOut.BackupTable = true;
    FOut.BackupTables << Prefix(e->Schema()) + Q(bk);
    FOut.StopGroups.append({start, backedUp, {}, RebuildKeptText(TableName(e)), FMain.size()});
    FOut.StopGroups.append(
        {backedUp, FMain.size(), {}, RebuildInBackupText(TableName(e), Prefix(e->Schema()) + Q(bk))});
}

// The name is often one the server made up, so it can only be asked from the database. An empty
// answer means there is no constraint to drop, and nothing is written.
void TSyncOtherWriter::DropDefaultConstraint(const TkrDiffNode *n, TkrEntityInstance *d, const QString &column)
{
    auto *ss = ModuleAs<TdmSQLServer>();
    if (!ss) {
        PassOver(Path(n), u"既定値制約の名前を読めないため、削除する文を書けません"_s);
        return;
    }
    const QString name = ss->ReverseConsDefault(&Dm, d, column);
    if (!name.isEmpty())
        FMain << TableLine(d) << u" DROP CONSTRAINT "_s + Q(name) << FTerm;
}

// Empty text for HiRDB and Symfoware tells ChangedColumn to write no statement and leave the row
// unconsumed.
QString TSyncOtherWriter::TypeClause(const QString &c, const QString &t, bool notNull) const
{
    switch (FTarget) {
    case dtOracle:
        return u"    MODIFY("_s + c + u' ' + t + u')';
    case dtSQLServer:
    case dtSQLAzure:
        // Nullness is repeated with the type, because ALTER COLUMN without it does not keep a NOT
        // NULL column as it was.
        return u"    ALTER COLUMN "_s + c + u' ' + t + (notNull ? u" NOT NULL"_s : u" NULL"_s);
    case dtDB2:
        return u"    ALTER "_s + c + u" SET DATA TYPE "_s + t;
    default:
        return {};
    }
}

// The type is needed only by SQL Server and Azure, whose ALTER COLUMN cannot change nullness
// without naming it. Oracle and DB2 change nullness alone.
QString TSyncOtherWriter::NullClause(const QString &c, const QString &t, bool notNull) const
{
    const QString nullText = notNull ? u" NOT NULL"_s : u" NULL"_s;
    switch (FTarget) {
    case dtOracle:
        return u"    MODIFY("_s + c + nullText + u')';
    case dtSQLServer:
    case dtSQLAzure:
        return u"    ALTER COLUMN "_s + c + u' ' + t + nullText;
    case dtDB2:
        return u"    ALTER "_s + c + (notNull ? u" SET NOT NULL"_s : u" DROP NOT NULL"_s);
    default:
        return {};
    }
}

} // namespace

// The writer class is local to this source, so other code gets it here and uses it through
// TSyncPlan.
std::unique_ptr<TSyncPlan> NewOtherSyncWriter(const TkrDiffTree &tree, TkrModelInstance &m, TkrModelInstance &d,
                                              const TkrSyncOptions &o)
{
    return std::make_unique<TSyncOtherWriter>(tree, m, d, o);
}

// Gives one column line of the Azure backup table, without the comma, which AzureBackup adds.
// Types not named below, such as int or datetime, are written bare.
QString AzureBackupColumnLine(const TkrModelInstance &model, const TkrAzureColumn &c)
{
    const QString name = model.DQuote(c.Name);
    const QString ut = c.Type.toUpper();
    // Pads by display width so that the types line up. A name 6 wide gets 25 blanks and the
    // separating one; a name 40 wide would give a negative count, which qMax turns into 0, leaving
    // the single blank.
    QString line = u"    "_s + name + QString(qMax(31 - GetDisplayWidth(name), 0), u' ') + u' ' + c.Type;
    // The catalogue counts the bytes of a national type, two a character;
    // the declaration counts characters.
    const bool national = ut == u"NCHAR"_s || ut == u"NVARCHAR"_s;
    // An nvarchar of 100 bytes becomes 50 characters. Only positive lengths are halved, so the -1
    // that stands for max is kept as it is.
    const int length = national && c.MaxLength > 0 ? c.MaxLength / 2 : c.MaxLength;
    if (ut == u"CHAR"_s || ut == u"NCHAR"_s || ut == u"BINARY"_s)
        line += u'(' + QString::number(length) + u')';
    else if (ut == u"VARCHAR"_s || ut == u"NVARCHAR"_s || ut == u"VARBINARY"_s)
        line += c.MaxLength == -1 ? u"(max)"_s : u'(' + QString::number(length) + u')';
    else if (ut == u"NUMERIC"_s || ut == u"DECIMAL"_s)
        line += u'(' + QString::number(c.Precision) + u',' + QString::number(c.Scale) + u')';
    else if (ut == u"FLOAT"_s)
        line += u'(' + QString::number(c.Precision) + u')';
    line += c.Nullable ? u" NULL"_s : u" NOT NULL"_s;
    if (c.Identity)
        line += u" IDENTITY(%1, %2)"_s.arg(c.Seed).arg(c.Increment);
    // The catalogue stores the definition as a complete expression with its own parentheses, such
    // as ((0)), so it is appended unchanged.
    if (c.HasDefault)
        line += u" DEFAULT "_s + c.Default;
    return line;
}
