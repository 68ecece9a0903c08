#pragma once
// The synchronisation script's plan: the walk of the difference tree that
// every server shares (the order of drops and creates, what is refused and
// named, the foreign keys and views made last) and the state it writes
// into. What a server writes its own way is asked of the writer, a class
// of the plan per server: syncpg.cpp (PostgreSQL), syncmysql.cpp
// (MySQL/MariaDB) and syncother.cpp (the other targets). Private to
// src/compare/.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

#include "compare/difftree.h"
#include "compare/syncscript.h"
#include "model/modelinstance.h"

class TkrAttribute;
class TkrEntityInstance;
class TkrIndex;
class TkrRelationInstance;
class TkrTrigger;
class TkrViewInstance;

// The names of the difference tree's groups the script reads.
extern const QString kSyncColumns;
extern const QString kSyncRules;

template <class T> T *SyncAs(const TkrObjectRef<TkrModelObject> &r)
{
    return dynamic_cast<T *>(r.Get());
}
// The key two names share when the script folds them.
QString SyncFold(const QString &s);
bool IsSQLServer(TkrDatabaseType t);
// A name as PostgreSQL spells it, quoted.
QString PgIdent(const QString &name);
// Why the model's object gives no statement, empty when it gives one: such
// an object is passed over by name, and what it would replace stays.
QString UnwritableIndexReason(const TkrIndex *ix);
QString UnwritableKeyReason(const TkrRelationInstance *r);
// The words of a view's text as the server reads them: a quoted name is one
// word, so a name holding a quote or a blank is found too.
QStringList ViewTextWords(const QString &ddl);
// The child columns of a foreign key, folded, in the key's order.
QStringList SyncKeyColumns(const TkrRelationInstance *r);
// Whether the columns lead the index, in their order.
bool SyncIndexLeads(const TkrIndex *ix, const QStringList &columns);

class TSyncPlan
{
public:
    TSyncPlan(const TkrDiffTree &tree, TkrModelInstance &m, TkrModelInstance &d, const TkrSyncOptions &o);
    virtual ~TSyncPlan() = default;
    TSyncPlan(const TSyncPlan &) = delete;
    TSyncPlan &operator=(const TSyncPlan &) = delete;

    TkrSyncScript Run();
    // The model's names as the comparison paired them, quoted as the model
    // quotes them outside the script.
    bool FQuoteAll = false;

protected:
    // A table rebuilt through a backup of its rows, as the plan and the
    // writer share it while its statements are written.
    struct TRebuild
    {
        const TkrDiffNode *Node = nullptr;
        TkrEntityInstance *Model = nullptr, *Db = nullptr;
        QString Backup;      // the backup table's name
        QString Live;        // the table's name as the script writes it
        QString Fresh;       // the new table filled beside it before the swap
        QString Old, Guard;  // the swap's other names
        QHash<const TkrAttribute *, const TkrAttribute *> Columns; // model column -> database column
        bool CopyBack = false;      // the rows come back into the new table
        bool InTransaction = false; // inside the script's one transaction
        bool Swap = false;          // filled beside the table and swapped at once
        bool Copied = false;        // the backup was written
        qsizetype Start = 0, BackedUp = 0;
    };

    // --- what each server writes its own way (the writer) ---

    // Read from the server once, before the walk.
    virtual void BeforeWalk(const QList<TkrDiffNode *> &order) { Q_UNUSED(order) }
    // A drop of the database's view or table a row asks for that would
    // break or take along what stays: the refusal, empty when none.
    virtual QString ViewDropStopped(const TkrViewInstance *w) { Q_UNUSED(w) return {}; }
    // True when the writer named the table's drop instead of writing it.
    virtual bool TableDropStopped(const TkrDiffNode *n, TkrEntityInstance *d) { Q_UNUSED(n) Q_UNUSED(d) return false; }
    virtual void TableDrop(TkrEntityInstance *d, QStringList &out);
    // What follows the CREATE of a table only the model has.
    virtual void AfterNewTable(const TkrDiffNode *n, const TkrEntityInstance *e) { Q_UNUSED(n) Q_UNUSED(e) }
    // A row of a table of both the writer carries itself.
    virtual bool TableRow(const TkrDiffNode *c, const TkrEntityInstance *e, const TkrEntityInstance *d)
    {
        Q_UNUSED(c) Q_UNUSED(e) Q_UNUSED(d) return false;
    }
    // A table check the rows of d already break: the refusal, empty when none.
    virtual QString CheckRefused(const TkrEntityInstance *d, const QString &name, const QString &check)
    {
        Q_UNUSED(d) Q_UNUSED(name) Q_UNUSED(check) return {};
    }
    virtual QString CheckClause(const QString &cond, const QString &name = QString()) const;
    // A rebuild: whether a row of it needs one, whether it needs one
    // besides, what refuses it (named by the writer, true), and its steps.
    virtual bool RowNeedsRebuild(const TkrDiffNode *row) const { Q_UNUSED(row) return false; }
    virtual bool TableNeedsRebuild(const TkrDiffNode *n, const TkrEntityInstance *e, const TkrEntityInstance *d) const
    {
        Q_UNUSED(n) Q_UNUSED(e) Q_UNUSED(d) return false;
    }
    virtual bool RebuildRefused(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d)
    {
        Q_UNUSED(n) Q_UNUSED(e) Q_UNUSED(d) return false;
    }
    // The new table is filled beside the old one and the two swapped at once.
    virtual bool RebuildSwaps() const { return false; }
    // The rebuild runs inside the script's one transaction.
    virtual bool RebuildInTransaction() const { return false; }
    // The backup's statements; false when no backup is written.
    virtual bool RebuildBackup(TRebuild &r);
    virtual void RebuildDrop(TRebuild &r);
    virtual void RebuildMade(TRebuild &r, QStringList &made) { Q_UNUSED(r) Q_UNUSED(made) }
    virtual void AfterRebuildCreate(TRebuild &r) { Q_UNUSED(r) }
    virtual void AfterRebuildKeys(TRebuild &r) { Q_UNUSED(r) }
    // The value of the backup's column that fills the model's; empty: the
    // column takes none. overriding: the INSERT overrides the server's values.
    virtual QString RebuildCopyValue(const TkrAttribute *a, const TkrAttribute *da, bool &overriding);
    virtual void BeforeRebuildCopy(TRebuild &r) { Q_UNUSED(r) }
    virtual void AfterRebuildCopy(TRebuild &r) { Q_UNUSED(r) }
    virtual void RebuildStops(TRebuild &r);
    virtual void RebuildTriggers(TRebuild &r);
    // The statements that give back the keys of other tables referring to
    // d when a rebuild fails with the table untouched.
    virtual QStringList ReferringKeysBack(const TkrEntityInstance *d) const;
    // Whether the target writes foreign keys at all, and names those it cannot.
    virtual bool WritesForeignKeys() const { return true; }
    virtual bool NamesUnwritableKeys() const { return true; }
    // A foreign key the script drops or makes, for what the server keeps
    // with it; the lines that follow a key's create.
    virtual void KeyDropped(const TkrRelationInstance *r) { Q_UNUSED(r) }
    virtual void KeyCreated(const QString &key, const TkrRelationInstance *r) { Q_UNUSED(key) Q_UNUSED(r) }
    virtual void KeyCreateLines(const QString &key, QStringList &lines) { Q_UNUSED(key) Q_UNUSED(lines) }
    // After the walk, before the script's parts are joined; after the views.
    virtual void AfterWalk() {}
    virtual void BeforeViewCreates() {}
    virtual void Finish() {}
    // Views: what a changed view's text cannot replace, why it cannot be
    // made again, what a view outside the comparison loses, and what
    // follows a view's create.
    virtual bool DropsViewToReplace() const { return false; }
    virtual bool ReplaceLosesColumns(const TkrViewInstance *v, const TkrViewInstance *w) const
    {
        Q_UNUSED(v) Q_UNUSED(w) return false;
    }
    virtual QString ViewRemakeRefused(const TkrViewInstance *w) const { Q_UNUSED(w) return {}; }
    virtual QString OutsideReaderLoses(const TkrViewInstance *v, const TkrViewInstance *w)
    {
        Q_UNUSED(v) Q_UNUSED(w) return {};
    }
    virtual void ViewDropCarried(const TkrViewInstance *w) { Q_UNUSED(w) }
    virtual void AfterViewCreate(const TkrDiffNode *c, const TkrViewInstance *v, QStringList &lines)
    {
        Q_UNUSED(c) Q_UNUSED(v) Q_UNUSED(lines)
    }
    // Columns.
    virtual bool ColumnStopped(const TkrDiffNode *n, const TkrEntityInstance *d) { Q_UNUSED(n) Q_UNUSED(d) return false; }
    virtual void ChangedColumn(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d, TkrAttribute *a,
                               TkrAttribute *da) = 0;
    // A new column: its definition, whether its check follows.
    virtual void NewColumn(const TkrDiffNode *n, TkrEntityInstance *e, TkrAttribute *a);
    virtual bool AddsColumnCheck() const { return true; }
    virtual bool DropColumnStopped(const TkrDiffNode *n, const TkrEntityInstance *d, const QString &column)
    {
        Q_UNUSED(n) Q_UNUSED(d) Q_UNUSED(column) return false;
    }
    virtual void BeforeColumnDrop(const TkrDiffNode *n, TkrEntityInstance *d, TkrAttribute *da)
    {
        Q_UNUSED(n) Q_UNUSED(d) Q_UNUSED(da)
    }
    virtual void DropColumnLines(TkrEntityInstance *d, const QString &c);
    // Keys and indexes: a new key's or foreign key's refusal by the rows,
    // a drop of an index the writer decides, a key made again its own way,
    // and what follows an index's drop.
    virtual QString KeyRowsRefuse(const TkrEntityInstance *d, const TkrIndex *mi)
    {
        Q_UNUSED(d) Q_UNUSED(mi) return {};
    }
    virtual QString ParentRowsRefuse(const TkrEntityInstance *d, const TkrRelationInstance *r)
    {
        Q_UNUSED(d) Q_UNUSED(r) return {};
    }
    virtual bool IndexDropStopped(const TkrDiffNode *n, TkrIndex *di) { Q_UNUSED(n) Q_UNUSED(di) return false; }
    virtual bool KeyRemade(TkrIndex *mi, TkrIndex *di) { Q_UNUSED(mi) Q_UNUSED(di) return false; }
    virtual void AfterIndexDrop(const TkrIndex *mi, const TkrIndex *di) { Q_UNUSED(mi) Q_UNUSED(di) }
    // Whether a changed index row makes the index again; HiRDB and
    // Symfoware make the table again for a key.
    virtual bool IndexRowRemakes(const TkrDiffNode *r) const { Q_UNUSED(r) return false; }
    virtual bool RemakesTableForKeys() const { return false; }
    virtual void DropTrigger(const TkrTrigger *t);
    // A storage row the target carries by making the table again: true
    // when the writer took it.
    virtual bool StorageRemade(const TkrDiffNode *n, TkrEntityInstance *table, TkrIndex *index)
    {
        Q_UNUSED(n) Q_UNUSED(table) Q_UNUSED(index) return false;
    }

    // --- helpers ---
    QString Q(const QString &s) const { return M.DQuote(s); }
    // Each model column's database column, paired by the one rule of names
    // as the comparison pairs them.
    using TColumnPairs = QHash<const TkrAttribute *, const TkrAttribute *>;
    TColumnPairs PairColumns(const TkrEntityInstance *e, const TkrEntityInstance *d) const;
    QString Prefix(const QString &schema) const { return M.GetSchema(schema); }
    QString TableName(const TkrEntityInstance *e) const;
    QString TableLine(const TkrEntityInstance *e) const { return QStringLiteral("ALTER TABLE ") + TableName(e); }
    // A check constraint goes before any is added: a table rule and a
    // column rule may name one constraint, and a drop after the add would
    // take away what the add put back. Each goes once.
    void DropCheck(const TkrEntityInstance *t, const QString &name);
    bool Handled(const void *o) const { return FHandledObjects.contains(o); }
    void SetHandled(const void *o) { FHandledObjects.insert(o); }
    void Consume(const TkrDiffNode *n) { FConsumed.insert(n); }
    void ConsumeTree(const TkrDiffNode *n);
    void MarkTree(const TkrDiffNode *n);
    // A row and all below it refused before the walk.
    void RefuseTree(const TkrDiffNode *n);
    void PassOver(const QString &path, const QString &why);
    // A row that would write a model object the target cannot hold by its
    // names is passed over whole, named; nothing of it is written.
    bool RefusedForNames(const TkrDiffNode *n);
    QSet<const TkrDiffNode *> FRefusedRows;
    // The indexes and keys of a table the script makes whole that give no
    // statement, each named under the table's row.
    void PassOverUnwritableParts(const TkrDiffNode *n, const TkrEntityInstance *e);
    static QString Path(const TkrDiffNode *n);
    QString FKKey(const TkrRelationInstance *r) const;
    void DropFK(TkrRelationInstance *r);
    void CreateFK(const TkrRelationInstance *r);
    QString BackupName(const QString &table);
    template <class T> T *ModuleAs() const { return dynamic_cast<T *>(O.Module); }
    // "CREATE TABLE backup AS SELECT list FROM table".
    void BackupAsSelect(TRebuild &r, const QString &list);
    // A copy back that leaves out a NOT NULL column without default fails on
    // every row; where the table is dropped before the copy, the script must
    // not run at all.
    void RefuseUnfilled(const TkrEntityInstance *e, const TColumnPairs &dbColumns);
    // A table made again through a backup, for a change HiRDB and Symfoware
    // have no statement for.
    virtual void RecreateTable(TkrEntityInstance *e, TkrEntityInstance *d) { Q_UNUSED(e) Q_UNUSED(d) }

    // --- tables ---
    void NewTable(const TkrDiffNode *n, TkrEntityInstance *e);
    void DropTable(const TkrDiffNode *n, TkrEntityInstance *d);
    void BothTables(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d);
    bool NeedRebuild(const TkrDiffNode *n, const TkrEntityInstance *e, const TkrEntityInstance *d) const;
    void Rebuild(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d);
    void TableRules(const TkrDiffNode *n, const TkrEntityInstance *e, const TkrEntityInstance *d);
    // "schema.name" of the database's tables and views rows drop.
    QSet<QString> FObjectsDropped;

    // --- views ---
    void View(const TkrDiffNode *n, TkrViewInstance *v, TkrViewInstance *w);
    // The views the rows drop, which nothing that stays reads, with the
    // lines of each drop: their drops trade places so that each view goes
    // before the views it reads (PostgreSQL refuses to drop a view another
    // still reads, even one dropped next).
    struct TRowViewDrop
    {
        TkrViewInstance *View;
        qsizetype At, Count;
    };
    QList<TRowViewDrop> FRowViewDrops;
    void OrderRowViewDrops();
    // The database's views whose text names the word, from an index of the
    // words of every view's text made on first use.
    QList<TkrViewInstance *> ViewsNaming(const QString &name);
    QHash<QString, QList<TkrViewInstance *>> FViewWords;
    bool FViewWordsMade = false;
    void DropViewWithUsers(TkrViewInstance *w);
    // A view dropped only to make way comes back as the database had it,
    // unless the model's own create takes its place.
    void KeepView(TkrViewInstance *w);
    // The model's create replaces the database's definition taken over;
    // the database's never replaces the model's.
    void AddViewCreate(TkrViewInstance *v, const QStringList &lines, bool fromModel);
    // The columns of the database's view the model's text no longer has, and
    // the folded names of the views of the comparison; false when none go.
    bool ViewColumnsLost(const TkrViewInstance *v, const TkrViewInstance *w, QStringList &lost,
                         QSet<QString> &compared) const;
    static QString LostColumnReason(const QString &schema, const QString &name, const QString &column);
    QStringList OrderedViews() const;
    QStringList TermLines(const QStringList &statements) const;

    // --- columns ---
    void Column(const TkrDiffNode *n);
    // A column becoming NOT NULL with a default: its rows holding NULL take
    // the default first, or the server refuses the change.
    void FillNulls(const TkrEntityInstance *e, const TkrAttribute *a, const TkrAttribute *da);
    // The default those rows take; empty when none do.
    static QString FillNullsValue(const TkrAttribute *a, const TkrAttribute *da);
    void DropColumn(const TkrDiffNode *n, TkrEntityInstance *d, TkrAttribute *da);
    // The comment rows of a changed column (its name and definition), one
    // statement for both; restate: MySQL's comment restates the column.
    // Answers where the statement began, -1 when written before.
    struct TColumnComment
    {
        bool Done = false, Written = false;
    };
    qsizetype ColumnComment(TColumnComment &state, const TkrDiffNode *r, TkrEntityInstance *e, TkrAttribute *a,
                            bool isUpdate, bool restate);
    // A changed column's check, dropped by its old name and added.
    void ColumnCheck(const TkrDiffNode *r, TkrEntityInstance *e, TkrEntityInstance *d, TkrAttribute *a,
                     TkrAttribute *da);
    // A new column's name, type, collation (collate) and default; identity:
    // SQL Server's IDENTITY is written as it stands.
    QString NewColumnText(const TkrAttribute *a, bool collate, bool identity) const;

    // --- indexes, keys, triggers, storage ---
    void Index(const TkrDiffNode *n, TkrIndex *mi, TkrIndex *di);
    // False when the target has no statement that drops it.
    bool DropIndexWithKeys(TkrIndex *di, bool recreateKeys, bool writeDrop = true);
    void Relation(const TkrDiffNode *n, TkrRelationInstance *mr, TkrRelationInstance *dr);
    void Trigger(const TkrDiffNode *n, TkrTrigger *mt, TkrTrigger *dt);
    void Storage(const TkrDiffNode *n);

    const TkrDiffTree &FTree;
    TkrModelInstance &M;
    TkrModelInstance &Dm;
    const TkrSyncOptions &O;
    const TkrDatabaseType FTarget;
    const QString FTerm;

    TkrSyncScript FOut;
    // The user types the tables use, made first; then the drops of foreign
    // keys, views, tables and checks, and the script's body.
    QStringList FTypeCreates, FFKDrops, FViewDrops, FTableDrops, FCheckDrops, FMain;
    // Table checks come after every column statement: a check may name a
    // column the script adds.
    QStringList FCheckAdds;
    // The post-SQL's indexes and constraints the model does not keep go
    // before any column changes, the model's come after the checks.
    QStringList FPostDrops, FPostAdds;
    QStringList FLateIndexDrops; // after every index is made
    QSet<QString> FCheckDropped;
    struct TViewCreate
    {
        TkrViewInstance *View;
        QStringList Lines;
        bool FromModel;
    };
    QList<TViewCreate> FViewCreates;
    QHash<QString, qsizetype> FViewCreateAt; // by name
    QStringList FViewComments;
    // By folded view name: what a view made again takes back after its
    // create, and how deep it rests on what the script rebuilds.
    QHash<QString, QStringList> FViewAfter;
    QHash<QString, int> FViewDepth;
    // Views and rules outside the comparison made again: depth, statements.
    QList<std::pair<int, QStringList>> FCarriedCreates;
    // The words of the views outside the comparison that read its schema,
    // by folded name: a view made again that reads one of them comes after
    // the views of the comparison that one reads.
    QHash<QString, QStringList> FOutsideViewWords;
    QStringList FFKCreateKeys;
    QHash<QString, QStringList> FFKCreates;
    QSet<QString> FFKDropped;
    QSet<const void *> FHandledObjects;
    QSet<const TkrDiffNode *> FMarked;   // dealt with by a rebuild or a re-created index
    QSet<const TkrDiffNode *> FConsumed; // rows some statement carries
    QSet<const TkrRelationInstance *> FDropMarked; // database keys a row asks to drop
    QSet<QString> FBackupNames;
    TkrEntityInstance *FCurTable = nullptr;
    bool FTableRebuilt = false;
    QSet<const TkrEntityInstance *> FCommented, FTableCommented, FRuled;
};

// The writers; the plan of the target's type.
std::unique_ptr<TSyncPlan> NewPgSyncWriter(const TkrDiffTree &tree, TkrModelInstance &m, TkrModelInstance &d,
                                           const TkrSyncOptions &o);
std::unique_ptr<TSyncPlan> NewMySqlSyncWriter(const TkrDiffTree &tree, TkrModelInstance &m, TkrModelInstance &d,
                                              const TkrSyncOptions &o);
std::unique_ptr<TSyncPlan> NewOtherSyncWriter(const TkrDiffTree &tree, TkrModelInstance &m, TkrModelInstance &d,
                                              const TkrSyncOptions &o);
