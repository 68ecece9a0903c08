#pragma once
// The synchronisation script's PostgreSQL writer (syncpg.cpp), with what it
// asks the server before the walk (syncpgask.cpp): the rows a change would
// break, the partitions and the user types. Private to src/compare/.

#include <functional>

#include "compare/pgcarry.h"
#include "compare/pgforms.h"
#include "compare/syncplan.h"

// A type change that holds every value of the old type as it was: a longer
// VARCHAR (or none), or a NUMERIC with as many fraction digits and as many
// whole ones or more. The rows need not be asked about such a change.
bool PgTypeWidens(const QString &from, const QString &to);
// A name as the server spells it, quoted.
QString PgIdent(const QString &name);

class TSyncPgWriter final : public TSyncPlan
{
public:
    using TSyncPlan::TSyncPlan;

protected:
    void BeforeWalk(const QList<TkrDiffNode *> &order) override;
    QString ViewDropStopped(const TkrViewInstance *w) override;
    bool TableDropStopped(const TkrDiffNode *n, TkrEntityInstance *d) override;
    void TableDrop(TkrEntityInstance *d, QStringList &out) override;
    void AfterNewTable(const TkrDiffNode *n, const TkrEntityInstance *e) override;
    bool TableRow(const TkrDiffNode *c, const TkrEntityInstance *e, const TkrEntityInstance *d) override;
    bool ColumnStopped(const TkrDiffNode *n, const TkrEntityInstance *d) override;
    QString CheckRefused(const TkrEntityInstance *d, const QString &name, const QString &check) override;
    bool RowNeedsRebuild(const TkrDiffNode *row) const override;
    bool RebuildRefused(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d) override;
    bool RebuildInTransaction() const override { return true; }
    void RebuildDrop(TRebuild &r) override;
    void AfterRebuildCreate(TRebuild &r) override;
    QString RebuildCopyValue(const TkrAttribute *a, const TkrAttribute *da, bool &overriding) override;
    void RebuildCopyNone(TRebuild &r) override;
    void AfterRebuildCopy(TRebuild &r) override;
    void RebuildStops(TRebuild &r) override;
    void RebuildTriggers(TRebuild &r) override;
    void KeyCreated(const QString &key, const TkrRelationInstance *r) override;
    void KeyCreateLines(const QString &key, QStringList &lines) override;
    void Finish() override;
    bool ReplaceLosesColumns(const TkrViewInstance *v, const TkrViewInstance *w) const override
    {
        return !ReplaceKeepsColumns(v, w);
    }
    QString ViewRemakeRefused(const TkrViewInstance *w) const override;
    QString OutsideReaderLoses(const TkrViewInstance *v, const TkrViewInstance *w) override;
    void ViewDropCarried(const TkrViewInstance *w) override;
    void ChangedColumn(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d, TkrAttribute *a,
                       TkrAttribute *da) override;
    void BeforeColumnDrop(const TkrDiffNode *n, TkrEntityInstance *d, TkrAttribute *da) override;
    void DropColumnLines(TkrEntityInstance *d, const QString &c) override;
    QString KeyRowsRefuse(const TkrEntityInstance *d, const TkrIndex *mi) override;
    QString ParentRowsRefuse(const TkrEntityInstance *d, const TkrRelationInstance *r) override;
    void AfterIndexDrop(const TkrIndex *mi, const TkrIndex *di) override;
    // A key's DEFERRABLE is said only by making the key again.
    bool IndexRowRemakes(const TkrDiffNode *r) const override { return r->Text == u"DEFERRABLE"; }
    void DropTrigger(const TkrTrigger *t) override;
    void AfterWalk() override;

private:
    // What else a drop of the database's table would take along, read from
    // the server's dependency catalogue, leaving out what the script drops
    // itself; one caption each. What a drop of the table or view with
    // CASCADE would take along; d, the table, gives the keys the script
    // drops itself.
    QStringList DropTakesAlong(const QString &schema, const QString &name, const TkrEntityInstance *d) const;

    // A child's drop of a column it inherits, written once every parent
    // drops it ONLY; else named.
    struct TPgInheritedDrop
    {
        QString Path;
        QStringList Parents; // "schema.table"
        QString Column;
        QStringList Lines;
    };
    QList<TPgInheritedDrop> FPgInheritedDrops;
    QSet<QString> FPgOnlyDrops; // "schema.table.column" of the ONLY drops

    // The script runs as one transaction: a statement that rows already in
    // the table break would undo every change of the run, and a type change
    // may change values without a word. What such a change asks of the rows
    // is one item of a question over the table (a count); the items of each
    // table are asked together, read only, before the walk, and a change
    // with rows that break it is named instead of written.
    struct TPgRowItem
    {
        QString Item; // the question's column over the table; empty: none
        // The passing over: the rows that break the change, or the server's
        // words where the rows made it refuse the question.
        std::function<QString(qint64 rows, const QString &said)> Why;
        // A cast's question: the server's "cannot cast" refuses the change
        // whatever the rows, as the statement would be refused.
        bool Cast = false;
    };
    struct TPgRows
    {
        qint64 Rows = 0;
        QString Said, Code; // the server's words on the item alone, and their SQLSTATE
    };
    QHash<QString, QHash<QString, TPgRows>> FPgRows; // table, item
    QSet<const TkrEntityInstance *> FPgMade;           // the model's tables the script makes
    void PgAskRows(const QList<TkrDiffNode *> &order);
    void PgAskTable(const QString &table, const QStringList &items);
    QString PgRowsRefuse(const TkrEntityInstance *d, const TPgRowItem &item);
    // What a node's change asks of the rows of d, the database's table: a
    // table's checks, a column's, a key's, a foreign key's.
    QList<TPgRowItem> PgRowItems(const TkrDiffNode *n, const TkrEntityInstance *d) const;
    TPgRowItem PgCheckItem(const QString &name, const QString &check) const;
    QList<TPgRowItem> PgColumnItems(const TkrDiffNode *n, const TkrAttribute *a, const TkrAttribute *da) const;
    TPgRowItem PgKeyItem(const TkrIndex *mi) const;
    TPgRowItem PgParentItem(const TkrRelationInstance *r, const TkrEntityInstance *d) const;
    // The expression a type change converts the column's values by; empty
    // where the server's own assignment cast does.
    QString PgTypeUsing(const QString &to, const QString &from, const QString &c) const;
    // The database's column as a rebuild copies it into the model's: by the
    // type change's own cast.
    QString PgCopyValue(const TkrAttribute *a, const TkrAttribute *da) const;

    // A changed type, identity, serial kind or generation, each with the
    // statement the server has for it.
    void PgTypeChange(const QString &path, TkrEntityInstance *e, TkrEntityInstance *d, const TkrAttribute *a, const TkrAttribute *da);
    QString PgSetvalLine(const TkrEntityInstance *e, const TkrAttribute *a, const QString &start) const;
    // Where the identity's sequence stands against the new bounds: -1
    // before their start (in its direction), 1 past their end, 0 within
    // or not read.
    int PgIdentityOutside(const TkrEntityInstance *d, const TkrAttribute *da, const QString &type,
                          const QStringList &options) const;
    void PgKeyNullsBack(const TkrIndex *mi, const TkrIndex *di);
    void PgPostIndexes(const TkrEntityInstance *e);
    void PgPartitionNames(const QList<TkrDiffNode *> &order);
    void PgPostObjectsSync(const QString &path, const TkrEntityInstance *e, const TkrEntityInstance *d);
    // The server's words where it has not an operator class or access
    // method a post-SQL object of d's table uses; empty when it has them.
    QString PgPostObjectRefused(const TkrEntityInstance *d, const TkrPgPostObject &o);
    QList<const TkrPgIndexDef *> PgServerIndexes(const TkrDiffNode *n, const TkrEntityInstance *e,
                                                 const TkrPgTableCarry &pc) const;
    // CREATE OR REPLACE VIEW keeps the view's columns and may only add new
    // ones at the end.
    bool ReplaceKeepsColumns(const TkrViewInstance *v, const TkrViewInstance *w) const;
    // The views over a table that a change of it needs out of the way go
    // first and come back after.
    void DependentViews(const TkrEntityInstance *d);

    // What a rollback of the script keeps, one line a rebuilt table.
    QStringList FKeptOnRollback;
    void WholeTransaction();

    // The user types (enums, domains) that the new and changed columns use
    // and the database lacks are made first, from the definitions the model
    // keeps before its tables; a column (or a new table) whose type neither
    // has is passed over, named. An enum the model gives more values gains
    // them. Read once before the walk.
    void PgUserTypes(const QList<TkrDiffNode *> &order);
    void PgEnumValues(const QString &path, const TkrPgTypeStatement &st, const QStringList &have);
    void PgDomainChange(const QString &path, const TkrPgTypeStatement &st, const TkrPgUserType &have,
                        const TkrPgUserType &want);
    // The rows of the domain's columns a new check (or NOT NULL: condition
    // "VALUE IS NOT NULL", name empty) breaks, as the passing over; empty
    // when none.
    QString PgDomainRowsRefuse(const QString &domain, const QString &condition, const QString &name);
    // The functions the model's defaults, checks, generations and post-SQL
    // call that the server has none of: the script makes no function, so a
    // change that calls one is passed over, named. By folded name: false,
    // missing.
    QHash<QString, bool> FPgCalled;
    QSet<QString> FPgModelFunctions;
    void PgAskCalls(const QStringList &texts);
    QString PgCallsMissing(const QStringList &texts);
    static QStringList PgTableTexts(const TkrEntityInstance *e);
    static QStringList PgColumnTexts(const TkrAttribute *a);
    void PgCalls(const QList<TkrDiffNode *> &order);
    // The columns (folded "schema.table.column") the script passes over
    // making: a key or a foreign key over one would be refused.
    QSet<QString> FPgNotMade;
    QHash<QString, const TkrRelationInstance *> FFKRelation; // key -> the model's key
    static QString PgColumnKey(const TkrEntityInstance *e, const QString &column);
    void PgNotMade(const TkrDiffNode *n);
    // The first of the columns the script does not make, empty when none.
    QString PgNotMadeAmong(const TkrEntityInstance *e, const QStringList &columns) const;
    // The values an enum gains: the server lets no statement of the
    // transaction that adds one use it, so they are committed first.
    QStringList FEnumAdds;
    // The enums the script makes, by key, with their labels.
    QHash<QString, QStringList> FPgMadeEnums;

    // What the server says the tables to rebuild or alter carry besides
    // what the model writes, read once before the walk.
    void ReadCarry(const QList<TkrDiffNode *> &order);
    const TkrPgTableCarry *Carry(const TkrEntityInstance *d) const
    {
        const int at = FCarryAt.value(d, -1);
        return at >= 0 ? &FCarry.Tables[at] : nullptr;
    }
    void CarriedDependents(const TkrPgTableCarry &pc);
    void CarriedKeys(const TkrEntityInstance *d, const TkrPgTableCarry &pc);
    void CarriedAfterCopy(const TkrEntityInstance *e, const TkrEntityInstance *d, const TkrPgTableCarry &pc);
    QString PgIndexNotMade(const TkrEntityInstance *e, const TkrPgTableCarry &pc) const;
    void OwnedSequences(const TkrEntityInstance *e, const TkrPgTableCarry &pc, bool release);
    const TkrPgTableCarry *ViewCarry(const TkrViewInstance *w) const
    {
        const int at = FViewCarryAt.value(w, -1);
        return at >= 0 ? &FCarry.Tables[at] : nullptr;
    }
    TkrPgCarry FCarry;
    QHash<const TkrEntityInstance *, int> FCarryAt;
    QHash<const TkrViewInstance *, int> FViewCarryAt; // the changed views
    QSet<int> FCarriedDependents;
    QHash<QString, QString> FFKTableKey;                  // key -> folded "table.name"
    QMultiHash<QString, TkrViewInstance *> FCarriedViews; // the database's views by name
    QSet<QString> FMatchFull;                             // folded "table.name"
    // The table a rebuild carries, and the server's indexes it makes again.
    const TkrPgTableCarry *FRebuildCarry = nullptr;
    QList<const TkrPgIndexDef *> FServerMade;
};

