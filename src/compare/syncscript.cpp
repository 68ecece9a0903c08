#include "compare/syncscript.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <functional>
#include <limits>
#include <optional>

#include "common/krutils.h"
#include "common/sqlstatements.h"
#include "common/sqltext.h"
#include "compare/comparetable.h"
#include "compare/databaseside.h"
#include "compare/diffview.h"
#include "compare/pgcarry.h"
#include "compare/pgforms.h"
#include "compare/viewtext.h"
#include "db/dbmodule.h"
#include "db/dhirdb.h"
#include "db/dmysql.h"
#include "db/mysqlkeyindex.h"
#include "db/mysqlrebuild.h"
#include "db/doracle.h"
#include "db/dsqlserver.h"
#include "db/dsymfoware.h"
#include "db/rebuildscript.h"
#include "forward/ddl_tabletext.h"
#include "forward/forwardscript.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/relationship.h"
#include "model/source.h"
#include "model/sqlsplitter.h"
#include "model/storage.h"
#include "model/trigger.h"
#include "model/typetable.h"
#include "model/view.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

// A PostgreSQL type change that holds every value of the old type as it was:
// a longer VARCHAR (or none), or a NUMERIC with as many fraction digits and
// as many whole ones or more. The rows need not be asked about such a change.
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

const QString kColumns = u"属性"_s;
const QString kRules = u"制約"_s;
const QString kStorage = u"領域情報"_s;

bool IsSQLServer(TkrDatabaseType t)
{
    return t == dtSQLServer || t == dtSQLAzure;
}

template <class T> T *SyncAs(const TkrObjectRef<TkrModelObject> &r)
{
    return dynamic_cast<T *>(r.Get());
}

QString SyncFold(const QString &s)
{
    return s.toUpper();
}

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

// A name as the server spells it, quoted.
QString PgIdent(const QString &name)
{
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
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

QString UnwritableViewReason(const TkrViewInstance *v, const QString &terminator)
{
    return DDLStatementText(v->DDL(), terminator).isEmpty() ? u"SELECT 文がないため、ビューを作成できません"_s
                                                            : QString();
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

// The options a script is written with, put back however the run ends.
class TFlagGuard
{
public:
    explicit TFlagGuard(TkrModelInstance &m)
        : FModel(m)
        , FDQuote(m.DBOption.DQuote)
        , FDropSQL(m.DBOption.DropSQL)
        , FShowSchema(m.DBOption.ShowSchema)
    {
        m.DBOption.DQuote = true;
        m.DBOption.DropSQL = false;
        m.DBOption.ShowSchema = true;
    }
    ~TFlagGuard()
    {
        FModel.DBOption.DQuote = FDQuote;
        FModel.DBOption.DropSQL = FDropSQL;
        FModel.DBOption.ShowSchema = FShowSchema;
    }
    TFlagGuard(const TFlagGuard &) = delete;
    TFlagGuard &operator=(const TFlagGuard &) = delete;

private:
    TkrModelInstance &FModel;
    bool FDQuote, FDropSQL, FShowSchema;
};

// The first spelling of a name under its folded key; a second spelling
// marks the key as one no name may take.
void NoteSpelling(QHash<QString, QString> &spell, QSet<QString> &clash, const QString &name)
{
    const QString key = FoldAZ(name);
    auto it = spell.constFind(key);
    if (it == spell.cend())
        spell.insert(key, name);
    else if (*it != name)
        clash.insert(key);
}

// A name pairs with the database's ignoring case, but the script quotes
// every name: where the database folded an unquoted name ("orders" for
// ORDERS), the model's spelling would name nothing. So a name the database
// holds is written its way (a spelling two of its objects share in different
// cases stays as written), and when the model does not quote its names a new
// object is named as the model's own DDL would have made it, the name the
// comparison expects.
class TSpellingGuard
{
public:
    TSpellingGuard(TkrModelInstance &m, const TkrModelInstance &d, bool fold)
        : FModel(m)
    {
        QHash<QString, QString> spell;
        QSet<QString> keep, clash;
        auto add = [&](const QString &name) {
            if (name.isEmpty())
                return;
            keep.insert(name);
            NoteSpelling(spell, clash, name);
        };
        for (const TkrEntityInstance *e : d.Entities()) {
            add(e->Schema());
            add(e->PhysicalName());
            for (const TkrAttribute *a : e->Attributes()) {
                add(a->ColumnName());
                keep.insert(a->RuleName());
            }
            for (const TkrIndex *i : e->Indexes())
                add(i->PhysicalName());
            for (const TkrTrigger *t : e->Triggers())
                add(t->Name());
            // Constraint names are dropped by the database's name; a model
            // rule of that name in another case is a new constraint.
            for (qsizetype j = 0; j < e->Rules().Count(); ++j)
                keep.insert(e->Rules().GetName(j));
        }
        for (const TkrRelationInstance *r : d.Relations())
            add(r->PhysicalName());
        for (const TkrViewInstance *v : d.Views()) {
            add(v->GetSchema());
            add(v->PhysicalName());
        }
        // PostgreSQL tells quoted names apart by case: where the model holds
        // two names that differ in case alone, each is an object of its own
        // and none takes the database's spelling of the other.
        if (m.DBOption.DBType == dtPostgreSQL) {
            QHash<QString, QString> mine;
            auto own = [&](const QString &name) {
                if (name.isEmpty())
                    return;
                NoteSpelling(mine, clash, HeldName(m, name));
            };
            for (const TkrEntityInstance *e : m.Entities()) {
                own(e->PhysicalName());
                for (const TkrAttribute *a : e->Attributes())
                    own(a->ColumnName());
                for (const TkrIndex *i : e->Indexes())
                    own(i->PhysicalName());
                for (const TkrTrigger *t : e->Triggers())
                    own(t->Name());
            }
            for (const TkrRelationInstance *r : m.Relations())
                own(r->PhysicalName());
            for (const TkrViewInstance *v : m.Views())
                own(v->PhysicalName());
        }
        for (const QString &k : std::as_const(clash))
            spell.remove(k);
        keep.remove(QString());
        m.SetQuoteSpellings(std::move(spell), std::move(keep), fold);
    }
    ~TSpellingGuard() { FModel.SetQuoteSpellings({}, {}, false); }
    TSpellingGuard(const TSpellingGuard &) = delete;
    TSpellingGuard &operator=(const TSpellingGuard &) = delete;

private:
    TkrModelInstance &FModel;
};

class TSyncBuilder
{
public:
    TSyncBuilder(const TkrDiffTree &tree, TkrModelInstance &m, TkrModelInstance &d, const TkrSyncOptions &o)
        : FTree(tree)
        , M(m)
        , Dm(d)
        , O(o)
        , FTarget(m.DBOption.DBType)
        , FTerm(GetTerminator(m.DBOption.DBType))
    {
    }

    TkrSyncScript Run();
    // The model's names as the comparison paired them, quoted as the model
    // quotes them outside the script.
    bool FQuoteAll = false;

private:
    // --- helpers ---
    QString Q(const QString &s) const { return M.DQuote(s); }
    // Each model column's database column, paired by the one rule of names
    // as the comparison pairs them.
    using TColumnPairs = QHash<const TkrAttribute *, const TkrAttribute *>;
    TColumnPairs PairColumns(const TkrEntityInstance *e, const TkrEntityInstance *d) const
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
    QString Prefix(const QString &schema) const { return M.GetSchema(schema); }
    QString TableName(const TkrEntityInstance *e) const { return Prefix(e->Schema()) + Q(e->PhysicalName()); }
    QString TableLine(const TkrEntityInstance *e) const { return u"ALTER TABLE "_s + TableName(e); }
    QString CheckClause(const QString &cond, const QString &name = QString()) const
    {
        const QString named = TrimBlank(name).isEmpty() ? QString() : u"CONSTRAINT "_s + Q(name) + u' ';
        if (FTarget == dtOracle)
            return u"    ADD("_s + named + u"CHECK ("_s + cond + u"))"_s;
        return u"    ADD "_s + named + u"CHECK ("_s + cond + u')';
    }
    // A check constraint goes before any is added: a table rule and a
    // column rule may name one constraint, and a drop after the add would
    // take away what the add put back. Each goes once.
    void DropCheck(const TkrEntityInstance *t, const QString &name)
    {
        const QString table = TableName(t);
        const QString key = SyncFold(table) + QChar(0x1f) + name;
        if (FCheckDropped.contains(key))
            return;
        FCheckDropped.insert(key);
        FCheckDrops << u"ALTER TABLE "_s + table << u"    DROP CONSTRAINT "_s + Q(name) << FTerm;
    }
    bool Handled(const void *o) const { return FHandledObjects.contains(o); }
    void SetHandled(const void *o) { FHandledObjects.insert(o); }
    void Consume(const TkrDiffNode *n) { FConsumed.insert(n); }
    void ConsumeTree(const TkrDiffNode *n)
    {
        FConsumed.insert(n);
        for (const auto &c : n->Children)
            ConsumeTree(c.get());
    }
    void MarkTree(const TkrDiffNode *n)
    {
        FMarked.insert(n);
        FConsumed.insert(n);
        for (const auto &c : n->Children)
            MarkTree(c.get());
    }
    void PassOver(const QString &path, const QString &why) { FOut.PassedOver << SyncPassedOverText(path, why); }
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
    // MySQL: the index the server made for a dropped key stays behind it,
    // unseen by the comparison; it goes with the key unless a key that stays
    // needs it or the key comes back.
    // Whether the server holds that index is asked for all such keys at
    // once, after the rows.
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

    // --- tables ---
    void NewTable(const TkrDiffNode *n, TkrEntityInstance *e);
    void DropTable(const TkrDiffNode *n, TkrEntityInstance *d);
    // PostgreSQL: what else a drop of the database's table would take
    // along, read from the server's dependency catalogue, leaving out what
    // the script drops itself; one caption each.
    // What a drop of the table or view with CASCADE would take along; d, the
    // table, gives the keys the script drops itself.
    QStringList DropTakesAlong(const QString &schema, const QString &name, const TkrEntityInstance *d) const;
    QSet<QString> FObjectsDropped; // "schema.name" of the database's tables and views rows drop
    void BothTables(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d);
    bool NeedRebuild(const TkrDiffNode *n, const TkrEntityInstance *e, const TkrEntityInstance *d) const;
    void Rebuild(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d);
    bool AzureBackup(TkrEntityInstance *e, TkrEntityInstance *d, const QString &bk);
    void TableRules(const TkrDiffNode *n, const TkrEntityInstance *e, const TkrEntityInstance *d);
    // MySQL: the rows of the database's table the check refuses; 0 when
    // none or not asked (no connection, an expression the server refuses).
    qint64 MySqlRowsBreaking(const TkrEntityInstance *d, const QString &check) const;
    // PostgreSQL runs the script as one transaction: a statement that rows
    // already in the table break would undo every change of the run, and a
    // type change may change values without a word. What such a change asks
    // of the rows is one item of a question over the table (a count); the
    // items of each table are asked together, read only, before the walk,
    // and a change with rows that break it is named instead of written.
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
    void RecreateTable(TkrEntityInstance *e, TkrEntityInstance *d);
    void RefuseUnfilled(const TkrEntityInstance *e, const TColumnPairs &dbColumns);

    // The keys of other tables that refer to the database's table, as the
    // database has them, one statement each: what puts back the drops at
    // the script's head when a rebuild fails with the table untouched.
    QStringList ReferringKeysBack(const TkrEntityInstance *d) const;

    // MySQL: what the server's table holds beyond the model (keys of tables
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

    // --- columns ---
    void Column(const TkrDiffNode *n);
    void ChangedColumn(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d, TkrAttribute *a,
                       TkrAttribute *da);
    void NewColumn(const TkrDiffNode *n, TkrEntityInstance *e, TkrAttribute *a);
    // The clause of a changed type or NOT NULL; empty where the target has none.
    QString TypeClause(const QString &c, const QString &t, bool notNull) const;
    QString NullClause(const QString &c, const QString &t, bool notNull) const;
    // A column becoming NOT NULL with a default: its rows holding NULL take
    // the default first, or the server refuses the change.
    void FillNulls(const TkrEntityInstance *e, const TkrAttribute *a, const TkrAttribute *da);
    // The default those rows take; empty when none do.
    static QString FillNullsValue(const TkrAttribute *a, const TkrAttribute *da);
    void DropColumn(const TkrDiffNode *n, TkrEntityInstance *d, TkrAttribute *da);
    // PostgreSQL: a changed type, identity, serial kind or generation, each
    // with the statement the server has for it.
    void PgTypeChange(TkrEntityInstance *e, TkrEntityInstance *d, const TkrAttribute *a, const TkrAttribute *da);
    QString PgSetvalLine(const TkrEntityInstance *e, const TkrAttribute *a, const QString &start) const;
    void DropDefaultConstraint(const TkrDiffNode *n, TkrEntityInstance *d, const QString &column);

    // --- indexes, keys, triggers, storage ---
    void Index(const TkrDiffNode *n, TkrIndex *mi, TkrIndex *di);
    void PgKeyNullsBack(const TkrIndex *mi, const TkrIndex *di);
    void PgPostIndexes(const TkrEntityInstance *e);
    void MySqlPartitionsOf(const TkrEntityInstance *e);
    void PgPartitionNames(const QList<TkrDiffNode *> &order);
    void PgPostObjectsSync(const TkrEntityInstance *e, const TkrEntityInstance *d);
    QList<const TkrPgIndexDef *> PgServerIndexes(const TkrDiffNode *n, const TkrEntityInstance *e,
                                                 const TkrPgTableCarry &pc) const;
    // False when the target has no statement that drops it.
    bool DropIndexWithKeys(TkrIndex *di, bool recreateKeys, bool writeDrop = true);
    // MySQL: a foreign key of the index's table that stays and whose
    // columns lead the index, so that the server needs it; null when none.
    const TkrRelationInstance *KeyNeedingIndex(const TkrIndex *di) const;
    // Whether the model's table keeps another index the key can use.
    bool ModelIndexServes(const TkrRelationInstance *r, const TkrIndex *di) const;
    void Relation(const TkrDiffNode *n, TkrRelationInstance *mr, TkrRelationInstance *dr);
    void Trigger(const TkrDiffNode *n, TkrTrigger *mt, TkrTrigger *dt);
    void DropTrigger(const TkrTrigger *t);
    void Storage(const TkrDiffNode *n);

    QStringList OrderedViews() const;

    const TkrDiffTree &FTree;
    TkrModelInstance &M;
    TkrModelInstance &Dm;
    const TkrSyncOptions &O;
    const TkrDatabaseType FTarget;
    const QString FTerm;

    TkrSyncScript FOut;
    QStringList FFKDrops, FViewDrops, FTableDrops, FCheckDrops, FMain;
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
    // The model's create replaces the database's definition taken over;
    // the database's never replaces the model's.
    void AddViewCreate(TkrViewInstance *v, const QStringList &lines, bool fromModel)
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
    // The database's views whose text names the word, from an index of the
    // words of every view's text made on first use.
    QList<TkrViewInstance *> ViewsNaming(const QString &name);
    QHash<QString, QList<TkrViewInstance *>> FViewWords;
    bool FViewWordsMade = false;
    void DependentViews(const TkrEntityInstance *d);
    void DropViewWithUsers(TkrViewInstance *w);
    void KeepView(TkrViewInstance *w);
    bool ReplaceKeepsColumns(const TkrViewInstance *v, const TkrViewInstance *w) const;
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
    // PostgreSQL: what a rollback of the script keeps, one line a rebuilt
    // table; the script runs as one transaction.
    QStringList FKeptOnRollback;
    void WholeTransaction();
    QSet<const TkrEntityInstance *> FCommented, FTableCommented, FRuled;

    // PostgreSQL: the user types (enums, domains) that the new and changed
    // columns use and the database lacks are made first, from the
    // definitions the model keeps before its tables; a column (or a new
    // table) whose type neither has is passed over, named. An enum the
    // model gives more values gains them. Read once before the walk.
    void PgUserTypes(const QList<TkrDiffNode *> &order);
    void PgEnumValues(const QString &path, const TkrPgTypeStatement &st, const QStringList &have);
    void PgDomainChange(const QString &path, const TkrPgTypeStatement &st, const TkrPgUserType &have,
                        const TkrPgUserType &want);
    QStringList FTypeCreates;
    // The values an enum gains: the server lets no statement of the
    // transaction that adds one use it, so they are committed first.
    QStringList FEnumAdds;

    // PostgreSQL: what the server says the tables to rebuild or alter carry
    // besides what the model writes, read once before the walk.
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
    QStringList TermLines(const QStringList &statements) const
    {
        QStringList out;
        for (const QString &st : statements)
            out << st << FTerm;
        return out;
    }
    const TkrPgTableCarry *ViewCarry(const TkrViewInstance *w) const
    {
        const int at = FViewCarryAt.value(w, -1);
        return at >= 0 ? &FCarry.Tables[at] : nullptr;
    }
    TkrPgCarry FCarry;
    QHash<const TkrEntityInstance *, int> FCarryAt;
    QHash<const TkrViewInstance *, int> FViewCarryAt; // the changed views
    // By folded view name: what a view made again takes back after its
    // create, and how deep it rests on what the script rebuilds.
    QHash<QString, QStringList> FViewAfter;
    QHash<QString, int> FViewDepth;
    // MySQL: the words of the views outside the comparison that read its
    // schema, by folded name: a view made again that reads one of them
    // comes after the views of the comparison that one reads.
    void ReadOutsideViews();
    QString OutsideReaderLoses(const TkrViewInstance *v, const TkrViewInstance *w);
    QHash<QString, QStringList> FOutsideViewWords;
    QSet<int> FCarriedDependents;
    QList<std::pair<int, QStringList>> FCarriedCreates; // depth, statements
    QHash<QString, QString> FFKTableKey;                // key -> folded "table.name"
    QMultiHash<QString, TkrViewInstance *> FCarriedViews; // the database's views by name
    QSet<QString> FMatchFull;                           // folded "table.name"
};

QString TSyncBuilder::Path(const TkrDiffNode *n)
{
    QStringList parts;
    for (; n && n->Parent; n = n->Parent)
        parts.prepend(n->Text);
    return parts.join(u" > "_s);
}

QString TSyncBuilder::FKKey(const TkrRelationInstance *r) const
{
    const TkrEntityInstance *c = r->ChildEntity();
    if (TrimBlank(r->PhysicalName()).isEmpty())
        return u"#"_s + QString::number(quintptr(r));
    return SyncFold((c ? c->Schema() + u'.' + c->PhysicalName() : QString()) + u'.' + r->PhysicalName());
}

void TSyncBuilder::DropFK(TkrRelationInstance *r)
{
    SetHandled(r);
    const QString key = FKKey(r);
    if (FFKDropped.contains(key))
        return;
    FFKDropped.insert(key);
    r->GetSQLDrop(FFKDrops);
    DropKeyIndex(r);
}

void TSyncBuilder::CreateFK(const TkrRelationInstance *r)
{
    // One statement a key: a later writer (the model's side) replaces an
    // earlier one (the database's definition taken over).
    const QString key = FKKey(r);
    QStringList lines;
    r->GetSQLCreate(lines);
    if (!FFKCreates.contains(key))
        FFKCreateKeys << key;
    FFKCreates.insert(key, lines);
    if (const TkrEntityInstance *c = r->ChildEntity()) {
        FFKTableKey.insert(key, SyncFold(c->PhysicalName() + u'.' + r->PhysicalName()));
        const TkrIndex *ix = r->Index() ? r->Index() : r->ParentEntity() ? r->ParentEntity()->PrimaryKey() : nullptr;
        QStringList columns;
        if (ix)
            for (const TkrAttribute *pa : ix->Columns())
                if (const TkrAttribute *ca = r->GetChildAttr(pa))
                    columns << ca->ColumnName();
        FKeyHomes.insert(key, {c->Schema().isEmpty() ? Dm.DBOption.Database : c->Schema(), c->PhysicalName(),
                               r->PhysicalName(), columns, c});
    }
}

bool TSyncBuilder::MariaDB() const
{
    const auto *my = ModuleAs<TdmMySQL>();
    return FTarget == dtMySQL && my && my->IsMariaDB() && my->Session();
}

bool TSyncBuilder::KeyIndexBackAsked(const TKeyHome &h) const
{
    return MariaDB() && !h.Columns.isEmpty() && !TrimBlank(h.Name).isEmpty();
}

QStringList TSyncBuilder::KeyIndexBack(const TKeyHome &h, const TkrMySqlKeyTable &table) const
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

QString TSyncBuilder::BackupName(const QString &table)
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

TkrSyncScript TSyncBuilder::Run()
{
    const QList<TkrDiffNode *> order = DiffTreeOrder(FTree);
    // Database keys that rows ask to drop, and those of tables a row drops,
    // must not come back with a rebuild.
    for (const TkrDiffNode *n : order) {
        if (auto *v = SyncAs<TkrViewInstance>(n->Data); v && SyncAs<TkrViewInstance>(n->Data2))
            for (const auto &c : n->Children)
                if (c->Text == u"DDL"_s && c->Code() == scDatabase)
                    FViewTextRows.insert(SyncFold(v->PhysicalName()), v);
        if (n->Code() == scDatabase)
            if (auto *w = SyncAs<TkrViewInstance>(n->Data2))
                FMyViewRows.insert(SyncFold((w->GetSchema().isEmpty() ? Dm.DBOption.Database : w->GetSchema()) +
                                            u'.' + w->PhysicalName()));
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
    if (FTarget == dtPostgreSQL) {
        ReadCarry(order);
        PgUserTypes(order);
        PgPartitionNames(order);
        PgAskRows(order);
    }
    if (FTarget == dtMySQL)
        MySqlKeptDrops(order);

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
                if (FTarget == dtMySQL && !Handled(w)) {
                    if (const QString r = MySqlStayingReader(w->GetSchema(), w->PhysicalName()); !r.isEmpty()) {
                        PassOver(Path(n), u"ビュー %1 が読むビューのため、削除できません"_s.arg(r));
                        SetHandled(w);
                        continue;
                    }
                }
                if (FTarget == dtPostgreSQL && !Handled(w) && O.Module && O.Module->Session()) {
                    if (const QStringList along = DropTakesAlong(w->GetSchema(), w->PhysicalName(), nullptr);
                        !along.isEmpty()) {
                        PassOver(Path(n), u"削除すると次のオブジェクトも削除されるため、ビューを削除しません: "_s +
                                              along.join(u", "_s));
                        SetHandled(w);
                        continue;
                    }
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

    // The indexes of every table whose key index may go or come back, read
    // together.
    QList<std::pair<QString, QString>> keyTables;
    QHash<QString, qsizetype> keyTableAt;
    auto keyTable = [&](const QString &schema, const QString &table) {
        const QString k = schema + QChar(0x1f) + table;
        if (!keyTableAt.contains(k)) {
            keyTableAt.insert(k, keyTables.size());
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
    TkrDbSession *keySession = FTarget == dtMySQL && O.Module ? O.Module->Session() : nullptr;
    const QList<TkrMySqlKeyTable> keyRead =
        keySession && !keyTables.isEmpty() ? MySqlKeyTables(*keySession, keyTables, keyDrops) : QList<TkrMySqlKeyTable>();
    auto keyTableOf = [&](const QString &schema, const QString &table) {
        const qsizetype at = keyTableAt.value(schema + QChar(0x1f) + table, -1);
        return at >= 0 && at < keyRead.size() ? keyRead.at(at) : TkrMySqlKeyTable();
    };
    for (const TKeyIndexDrop &x : std::as_const(FKeyIndexDrops))
        if (!FFKCreates.contains(x.Key) && MySqlHasKeyIndex(keyTableOf(x.Schema, x.Table), x.Name))
            FFKDrops << x.Lines;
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
    if (FTarget == dtMySQL && FViewCreates.size() > 1)
        ReadOutsideViews();
    FOut.Lines << FLateIndexDrops << OrderedViews() << FViewComments;
    for (const QString &k : std::as_const(FFKCreateKeys)) {
        QStringList lines = FFKCreates.value(k);
        // The model has no MATCH FULL: a key the server has so keeps it.
        if (FMatchFull.contains(FFKTableKey.value(k)))
            for (QString &line : lines)
                line = PgWithMatchFull(line);
        FOut.Lines << lines;
        if (const auto home = FKeyHomes.constFind(k); home != FKeyHomes.cend())
            FOut.Lines << KeyIndexBack(*home, keyTableOf(home->Schema, home->Table));
    }
    // A statement the server refuses must not leave those before it
    // applied: on PostgreSQL the whole script is one transaction.
    if (FTarget == dtPostgreSQL && !(FOut.Lines.isEmpty() && FEnumAdds.isEmpty()))
        WholeTransaction();
    return FOut;
}

// A rebuild or a changed column needs the keys that refer to its table and
// the views over it dropped first, at the head of the script, and made again
// at its end: only one transaction round the whole script gives them back
// when a statement between fails, together with every other change of the
// run.
void TSyncBuilder::WholeTransaction()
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
    // Groups inside it are of no more use: any failure undoes it all.
    const qsizetype at = FEnumAdds.size();
    FOut.StopGroups = {{at, at + FOut.Lines.size(), {u"ROLLBACK"_s}, note, -1, true}};
    FOut.Lines = FEnumAdds + FOut.Lines;
}

bool TSyncBuilder::RefusedForNames(const TkrDiffNode *n)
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

// --- tables -------------------------------------------------------------

void TSyncBuilder::PassOverUnwritableParts(const TkrDiffNode *n, const TkrEntityInstance *e)
{
    const QString table = Path(n);
    for (const TkrIndex *ix : e->Indexes())
        if (const QString why = UnwritableIndexReason(ix); !why.isEmpty())
            PassOver(table + u" > インデックス > "_s +
                         (TrimBlank(ix->PhysicalName()).isEmpty() ? ix->Name() : ix->PhysicalName()),
                     why);
    if (FTarget == dtHiRDB || FTarget == dtSymfoware)
        return;
    for (const TkrRelationInstance *r : e->Relations())
        if (r->ChildEntity() == e && (r->ShowType() == stAll || r->ShowType() == stPhysical))
            if (const QString why = UnwritableKeyReason(r); !why.isEmpty())
                PassOver(table + u" > リレーションシップ > "_s + r->PhysicalName(), why);
}

void TSyncBuilder::NewTable(const TkrDiffNode *n, TkrEntityInstance *e)
{
    if (n->Code() != scDatabase)
        return;
    ConsumeTree(n);
    PassOverUnwritableParts(n, e);
    // The model's partitions are written for Oracle only: the table is made
    // as it is, and that is said.
    if (O.DBType == dtPostgreSQL && e->Storage().StorageType() >= stRange &&
        e->Storage().StorageType() <= stPartition)
        PassOver(Path(n), u"モデルのパーティション分割 (領域情報) は PostgreSQL の文に書けないため、通常のテーブルとして"
                          u"作ります"_s);
    e->GetSQLCreate(FMain);
    if (FTarget == dtMySQL)
        MySqlPartitionsOf(e);
    if (O.DBType == dtPostgreSQL)
        PgPostIndexes(e);
    if (O.DBType != dtHiRDB)
        for (TkrRelationInstance *r : e->Relations())
            if (r->ChildEntity() == e && (r->ShowType() == stAll || r->ShowType() == stPhysical))
                CreateFK(r);
    for (TkrTrigger *t : e->Triggers())
        t->GetSQLCreate(FMain);
}

void TSyncBuilder::DropTable(const TkrDiffNode *n, TkrEntityInstance *d)
{
    if (n->Code() != scDatabase)
        return;
    ConsumeTree(n);
    // CASCADE would take along, without a word, what the user kept: a view
    // left as it is, a key of a table outside the comparison. The table then
    // stays, and what holds it is named.
    if (FTarget == dtPostgreSQL) {
        if (const QStringList along = DropTakesAlong(d->Schema(), d->PhysicalName(), d); !along.isEmpty()) {
            PassOver(Path(n), u"削除すると次のオブジェクトも削除されるため、テーブルを削除しません: "_s +
                                  along.join(u", "_s));
            SetHandled(d);
            return;
        }
    }
    if (FTarget == dtMySQL) {
        if (const QString v = MySqlStayingReader(d->Schema(), d->PhysicalName()); !v.isEmpty()) {
            PassOver(Path(n), u"ビュー %1 が読むテーブルのため、削除できません"_s.arg(v));
            SetHandled(d);
            for (TkrRelationInstance *r : d->Relations())
                SetHandled(r);
            return;
        }
    }
    // Keys of other tables that refer to it would keep the drop from running.
    for (TkrRelationInstance *r : d->Relations())
        if (r->ParentEntity() == d && r->ChildEntity() != d)
            DropFK(r);
    if (FTarget == dtPostgreSQL)
        FTableDrops << u"DROP TABLE "_s + TableName(d) << FTerm;
    else
        d->GetSQLDrop(FTableDrops);
    SetHandled(d);
    for (TkrRelationInstance *r : d->Relations())
        SetHandled(r);
}

QStringList TSyncBuilder::DropTakesAlong(const QString &schema, const QString &name,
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

void TSyncBuilder::BothTables(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d)
{
    FTableRebuilt = false;
    if (NeedRebuild(n, e, d)) {
        if (FTarget == dtMySQL && MySqlRebuildRefused(n, e, d))
            return;
        // What the server holds and no statement can carry leaves the
        // table as it is, named before the run; so does a change whose rows
        // the copy into the new table would refuse or change (a cast, a
        // check, NOT NULL, a key, a foreign key), asked as the same change
        // in place would be.
        QStringList why;
        if (const TkrPgTableCarry *pc = Carry(d); pc) {
            why = pc->Refused;
            if (const QString ix = PgIndexNotMade(e, *pc); !ix.isEmpty())
                why << ix;
        }
        QList<TPgRowItem> items = PgRowItems(n, d);
        for (const auto &group : n->Children)
            if (group->Kind == TkrDiffNode::nkGroup)
                for (const auto &part : group->Children)
                    items << PgRowItems(part.get(), d);
        for (const TPgRowItem &item : std::as_const(items))
            if (const QString w = PgRowsRefuse(d, item); !w.isEmpty())
                why << w;
        if (!why.isEmpty()) {
            for (const auto &c : n->Children)
                MarkTree(c.get());
            Consume(n);
            PassOver(Path(n), u"テーブルの作り直しが必要ですが、"_s + why.join(u"。"_s) +
                                  u"。このテーブルは作り直しません"_s);
            return;
        }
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
        } else if (c->Text == u"ストレージエンジン"_s && FTarget == dtMySQL) {
            Consume(c);
            FMain << TableLine(e) + u" ENGINE = "_s + NameTextFor(e->Engine(), dtMySQL) << FTerm;
        } else if (c->Text == kPgPostSQLRow && FTarget == dtPostgreSQL) {
            Consume(c);
            PgPostObjectsSync(e, d);
        } else if (c->Text == kRules) {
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

void TSyncBuilder::TableRules(const TkrDiffNode *n, const TkrEntityInstance *e, const TkrEntityInstance *d)
{
    const TkrTabRuleList &mr = e->Rules();
    const TkrTabRuleList &dr = d->Rules();
    // Only the checks the comparison shows as changed and marked: one it
    // found the same (in the server's form) stays as it is.
    QSet<QString> marked, dropMarked;
    for (const auto &cp : n->Children)
        if (cp->Text == kRules && cp->Code() == scDatabase) {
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
        // MariaDB refuses a check that rows already break, at run time: it
        // is named before the run, and the check it would replace stays.
        if (const qint64 breaking = MySqlRowsBreaking(d, v); breaking > 0) {
            PassOver(tablePath,
                     u"制約 %1 を満たさない行が %2 行あるため、追加できません"_s.arg(n).arg(breaking));
            continue;
        }
        if (const QString why = PgRowsRefuse(d, PgCheckItem(n, v)); !why.isEmpty()) {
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

qint64 TSyncBuilder::MySqlRowsBreaking(const TkrEntityInstance *d, const QString &check) const
{
    TkrDbSession *session = FTarget == dtMySQL && O.Module ? O.Module->Session() : nullptr;
    if (!session || d->Storage().StorageType() == stTemporary || HoldsStatementEnd(check, dtMySQL))
        return 0;
    // A check refuses a row only where it is false, not where it is NULL.
    auto q = session->open(u"SELECT COUNT(*) FROM "_s + TableName(d) + u" WHERE NOT ("_s + check + u')');
    return q && q->next() ? q->value(0).toLongLong() : 0;
}

void TSyncBuilder::PgAskRows(const QList<TkrDiffNode *> &order)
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

void TSyncBuilder::PgAskTable(const QString &table, const QStringList &items)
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

QString TSyncBuilder::PgRowsRefuse(const TkrEntityInstance *d, const TPgRowItem &item)
{
    if (FTarget != dtPostgreSQL || !d || item.Item.isEmpty() || d->Storage().StorageType() == stTemporary)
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

QList<TSyncBuilder::TPgRowItem> TSyncBuilder::PgRowItems(const TkrDiffNode *n, const TkrEntityInstance *d) const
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

TSyncBuilder::TPgRowItem TSyncBuilder::PgCheckItem(const QString &name, const QString &check) const
{
    // A check refuses a row only where it is false, not where it is NULL.
    return {u"count(*) FILTER (WHERE NOT ("_s + check + u"))"_s, [name](qint64 rows, const QString &said) {
                return said.isEmpty()
                           ? u"制約 %1 を満たさない行が %2 行あるため、追加できません"_s.arg(name).arg(rows)
                           : u"制約 %1 は追加できません (%2)"_s.arg(name, said);
            }};
}

QList<TSyncBuilder::TPgRowItem> TSyncBuilder::PgColumnItems(const TkrDiffNode *n, const TkrAttribute *a,
                                                            const TkrAttribute *da) const
{
    QList<TPgRowItem> out;
    if (FTarget != dtPostgreSQL || !a || !da)
        return out;
    bool typed = false, required = false, ruled = false;
    for (const auto &rp : n->Children)
        if (rp->Code() == scDatabase) {
            typed = typed || rp->Text == u"データタイプ"_s;
            required = required || rp->Text == u"必須"_s;
            ruled = ruled || rp->Text == kRules;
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
        out.append({u"count(*) FILTER (WHERE CASE WHEN "_s + c + u" IS NULL THEN false ELSE ("_s + back +
                        u")::text IS DISTINCT FROM "_s + c + u"::text END)"_s,
                    [name](qint64 rows, const QString &said) {
                        return said.isEmpty()
                                   ? u"列 %1 の変更では行の値が変わるため、変更できません (%2 行の値が変わります)"_s.arg(name).arg(rows)
                                   : u"列 %1 の型は変更できません (%2)"_s.arg(name, said);
                    }, true});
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

TSyncBuilder::TPgRowItem TSyncBuilder::PgKeyItem(const TkrIndex *mi) const
{
    if (FTarget != dtPostgreSQL || !mi || !mi->Entity() || mi->FuncIdx() || mi->IndexType() == itNonUnique ||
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

TSyncBuilder::TPgRowItem TSyncBuilder::PgParentItem(const TkrRelationInstance *r, const TkrEntityInstance *d) const
{
    const TkrEntityInstance *parent = r ? r->ParentEntity() : nullptr;
    const TkrIndex *ix = !parent ? nullptr : r->Index() ? r->Index() : parent->PrimaryKey();
    if (FTarget != dtPostgreSQL || !d || !ix || ix->Columns().Count() == 0)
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

bool TSyncBuilder::NeedRebuild(const TkrDiffNode *n, const TkrEntityInstance *e, const TkrEntityInstance *d) const
{
    const TkrDBOption &mo = M.DBOption;
    const TkrDatabaseType c = O.DBType;
    static const QStringList numeric = {u"BIGINT"_s, u"NUMERIC"_s, u"DECIMAL"_s, u"DOUBLE"_s,
                                        u"FLOAT"_s,  u"INTEGER"_s, u"REAL"_s,    u"SMALLINT"_s};
    static const QStringList storageRows = {
        u"表領域"_s,      u"INIT EXTENT"_s,      u"MIN EXTENT"_s,     u"FREE LISTS"_s,       u"FREE LIST GROUP"_s,
        u"PARTITION KEY"_s, u"ON COMMIT"_s,      u"ファイルグループ"_s, u"パーティション名"_s, u"パーティション列名"_s,
        u"表スペース"_s,   u"索引分離スペース"_s, u"分離LARGEスペース"_s};
    QSet<QString> indexColumns;
    if (IsSQLServer(c))
        for (const TkrIndex *ix : e->Indexes())
            for (const TkrAttribute *a : ix->Columns())
                indexColumns.insert(a->ColumnName());
    auto childOf = [](const TkrEntityInstance *t) {
        for (const TkrRelationInstance *r : t->Relations())
            if (r->ChildEntity() == t)
                return true;
        return false;
    };
    const TkrAttribute *last = e->Attributes().Count() ? e->Attributes()[e->Attributes().Count() - 1] : nullptr;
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
        if (g->Text == kColumns && g->Kind == TkrDiffNode::nkGroup) {
            for (const auto &colp : g->Children) {
                const TkrDiffNode *col = colp.get();
                if (col->Code() != scDatabase)
                    continue;
                const auto *ma = SyncAs<TkrAttribute>(col->Data);
                const auto *da = SyncAs<TkrAttribute>(col->Data2);
                for (const auto &rp : col->Children) {
                    const QString &l = rp->Text;
                    const QString mv = rp->SubItems[0].toUpper(), dv = rp->SubItems[2].toUpper();
                    if (l == u"位置"_s || l == u"論理属性"_s)
                        return true;
                    if (IsSQLServer(c) && l == u"デフォルト"_s &&
                        (mv.contains(u"IDENTITY("_s) || dv.contains(u"IDENTITY("_s)))
                        return true;
                    if (c == dtMySQL && l == u"デフォルト"_s &&
                        (mv.contains(u"AUTO_INCREMENT"_s) || dv.contains(u"AUTO_INCREMENT"_s)))
                        return true;
                    if (c == dtDB2 && l == u"データタイプ"_s &&
                        numeric.contains(rp->SubItems[0]) != numeric.contains(rp->SubItems[2]))
                        return true;
                    if (c == dtHiRDB && (l == u"データタイプ"_s || l == u"必須"_s || l == kRules))
                        return true;
                    if (c == dtSymfoware && (l == u"データタイプ"_s || l == u"必須"_s || l == kRules ||
                                             l == u"デフォルト"_s || l == u"定義"_s))
                        return true;
                    if (c == dtOracle && mo.DBVersionEx >= 12010002 && l == u"IM列ストア（列単位）"_s)
                        return true;
                    // No statement makes a column generated or changes what
                    // generates it (before PostgreSQL 17).
                    if (c == dtPostgreSQL && l == u"データタイプ"_s) {
                        const QString mg = PgColumnType(rp->SubItems[0]).Generated;
                        if (!mg.isEmpty() && mg != PgColumnType(rp->SubItems[2]).Generated)
                            return true;
                    }
                }
                if (col->HasChildren()) {
                    if (c == dtSQLAzure && firstIndex && !firstIndex->Clustered())
                        return true;
                    if (IsSQLServer(c) && indexColumns.contains(col->Text))
                        return true;
                    if (c == dtDB2 && mo.DBVersion < 9)
                        return true;
                }
                if (ma && !da && ma != last)
                    return true;
                if (c == dtOracle && mo.DBVersion < 80100 && !ma && da)
                    return true;
                if (c == dtHiRDB && (childOf(e) || childOf(d)))
                    return true;
            }
        } else if (g->Kind == TkrDiffNode::nkStorage && g->Code() == scDatabase) {
            if (g->SubItems[0] != g->SubItems[2])
                return true;
            for (const auto &rp : g->Children)
                if (storageRows.contains(rp->Text) || rp->Kind == TkrDiffNode::nkPartition)
                    return true;
        } else if (g->Code() == scDatabase) {
            if ((FTarget == dtHiRDB || FTarget == dtSymfoware) && g->Text == kRules)
                return true;
            if (c == dtOracle && mo.DBVersionEx >= 12010002 && g->Text == u"IM列ストア（表単位）"_s)
                return true;
        }
    }
    return false;
}

bool TSyncBuilder::AzureBackup(TkrEntityInstance *e, TkrEntityInstance *d, const QString &bk)
{
    TkrDbModule *module = O.Module;
    if (!module || !module->Session())
        throw EkrError(u"中間テーブルの列を読めません。データベースに接続されていません。"_s);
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
            col.HasDefault = !q->isNull(9);
            col.Default = q->value(9).toString();
            cols << AzureBackupColumnLine(M, col);
        }
    }
    QStringList keys, includes;
    {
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
            if (!O.ConfirmNoClustered || !O.ConfirmNoClustered())
                Abort();
        }
    }
    if (!hasClustered || cols.isEmpty())
        return false;
    FMain << u"CREATE TABLE "_s + Prefix(e->Schema()) + Q(bk) << u"("_s;
    for (qsizetype i = 0; i < cols.size(); ++i)
        FMain << cols.at(i) + (i + 1 < cols.size() ? u","_s : QString());
    FMain << u")"_s << FTerm;
    FMain << u"CREATE CLUSTERED INDEX "_s + Q(u"IX_frmDBCompare"_s) + u" ON "_s + Prefix(e->Schema()) + Q(bk) +
                 u'(' + keys.join(u", "_s) + u')';
    if (!includes.isEmpty())
        FMain << u"INCLUDE ("_s + includes.join(u", "_s) + u')';
    FMain << FTerm;
    FMain << u"INSERT INTO "_s + Prefix(e->Schema()) + Q(bk) + u" SELECT * FROM "_s + TableName(d);
    return true;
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

// A copy back that leaves out a NOT NULL column without default fails on
// every row; where the table is dropped before the copy, the script must
// not run at all.
void TSyncBuilder::RefuseUnfilled(const TkrEntityInstance *e,
                                  const TColumnPairs &dbColumns)
{
    for (const TkrAttribute *a : e->Attributes())
        if (a->ColumnType() != stLogical && (a->NotNull() || a->IsPrimaryKey()) &&
            TrimBlank(a->DefaultValue()).isEmpty() && !dbColumns.contains(a))
            throw EkrError(RebuildUnfilledText(TableName(e), a->ColumnName()));
}

void TSyncBuilder::Rebuild(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d)
{
    FTableRebuilt = true;
    for (const auto &c : n->Children)
        MarkTree(c.get());
    Consume(n);
    const TkrDatabaseType c = O.DBType;
    QString bk = BackupName(e->PhysicalName());
    // The database's columns as the comparison paired them: a column the
    // server folded is found whatever the model's spelling, and two that
    // differ only in case stay two. The backup has the database's spelling,
    // the new table the model's.
    const TColumnPairs dbColumns = PairColumns(e, d);
    const bool fromBackup = d->Storage().StorageType() != stTemporary;
    const bool copyBack = fromBackup && e->Storage().StorageType() != stTemporary;
    // PostgreSQL rebuilds inside the script's one transaction, MySQL fills
    // the new table under another name and swaps the two at once: a failure
    // leaves the table as it was, with its rows. Elsewhere the table is
    // dropped before the copy back, so a copy that cannot succeed stops the
    // script here.
    const bool atomic = c == dtPostgreSQL && copyBack;
    const bool swap = c == dtMySQL && copyBack;
    // The swap too: a script saved and run by a client that goes on after
    // errors would otherwise fail its copy back on every row.
    if (copyBack && !atomic)
        RefuseUnfilled(e, dbColumns);
    const QString live = TableName(e);
    const QString fresh = swap ? Prefix(e->Schema()) + Q(BackupName(e->PhysicalName())) : QString();
    const qsizetype start = FMain.size();
    bool copied = false;
    if (fromBackup) {
        copied = true;
        switch (c) {
        case dtOracle:
        case dtPostgreSQL:
        case dtMySQL: {
            // SELECT * leaves MariaDB's invisible columns out.
            QString list = u"*"_s;
            for (const TkrMySqlServerColumn &sc : std::as_const(FMyCarry.Columns))
                if (sc.What.contains(u"INVISIBLE"_s)) {
                    QStringList names;
                    for (const TkrAttribute *da : d->Attributes())
                        names << Q(da->ColumnName());
                    list = names.join(u", "_s);
                    break;
                }
            FMain << u"CREATE TABLE "_s + Prefix(e->Schema()) + Q(bk) << u"    AS SELECT "_s + list + u" FROM "_s +
                                                                          TableName(d);
            break;
        }
        case dtSQLServer:
            FMain << u"SELECT * INTO "_s + Prefix(e->Schema()) + Q(bk) << u"    FROM "_s + TableName(d);
            break;
        case dtDB2:
            FMain << u"CREATE TABLE "_s + Prefix(e->Schema()) + Q(bk) + u" LIKE "_s + TableName(d) << FTerm;
            FMain << u"INSERT INTO "_s + Prefix(e->Schema()) + Q(bk) + u" SELECT * FROM "_s + TableName(d);
            break;
        case dtSQLAzure:
            copied = AzureBackup(e, d, bk);
            break;
        case dtHiRDB:
            if (auto *h = ModuleAs<TdmHiRDB>())
                h->CreateBackupScript(&M, FMain, d->Schema(), d->PhysicalName(), bk);
            else
                throw EkrError(u"中間テーブルの列を読めません。データベースに接続されていません。"_s);
            break;
        case dtSymfoware:
            if (auto *s = ModuleAs<TdmSymfoware>())
                s->CreateBackupScript(&M, FMain, d->Schema(), d->PhysicalName(), bk, e->Storage().DBSP());
            else
                throw EkrError(u"中間テーブルの列を読めません。データベースに接続されていません。"_s);
            break;
        }
        if (copied)
            FMain << FTerm;
    }
    const qsizetype backedUp = FMain.size();
    // Keys of other tables that refer to it would keep the drop from
    // running; they come back with the model's keys, or as the database had
    // them when the model has none of that name and no row drops them.
    QSet<QString> modelKeys;
    for (const TkrRelationInstance *r : e->Relations())
        if (UnwritableKeyReason(r).isEmpty())
            modelKeys.insert(SyncFold(r->PhysicalName()));
    PassOverUnwritableParts(n, e);
    for (TkrRelationInstance *r : d->Relations()) {
        if (r->ParentEntity() == d && r->ChildEntity() != d)
            DropFK(r);
        if (!modelKeys.contains(SyncFold(r->PhysicalName())) && !FDropMarked.contains(r) && c != dtHiRDB)
            CreateFK(r);
    }
    const TkrPgTableCarry *pc = Carry(d);
    QList<const TkrPgIndexDef *> serverMade;
    if (pc)
        CarriedKeys(d, *pc);
    if (c == dtPostgreSQL) {
        // CASCADE would take the views over the table along without a word;
        // those known go first and come back, an unknown one stops the drop.
        DependentViews(d);
        if (pc)
            OwnedSequences(e, *pc, true);
        FMain << u"DROP TABLE "_s + TableName(d) << FTerm;
    } else if (!swap) {
        d->GetSQLDrop(FMain);
    }
    {
        QStringList made;
        e->GetSQLCreate(made);
        for (TkrIndex *ix : d->Indexes())
            if (ix->IndexType() == itPrimary ? !M.DBOption.ShowPK : !M.DBOption.ShowAK)
                ix->GetSQLCreate(made);
        if (swap) {
            MySqlCarryColumns(made, e, d, n);
            MySqlCarryIndexes(made, e, n);
            RenameTableInLines(made, live, fresh);
            if (TableName(d) != live)
                RenameTableInLines(made, TableName(d), fresh);
        }
        FMain << made;
        // An index or key the model's statement makes without a part the
        // server's has (NULLS NOT DISTINCT, COLLATE, WITH options, ...)
        // goes again before the rows and comes back as the server had it.
        if (pc && e->Storage().StorageType() != stTemporary) {
            serverMade = PgServerIndexes(n, e, *pc);
            for (const TkrPgIndexDef *ix : std::as_const(serverMade))
                FMain << (ix->Constraint.isEmpty() ? u"DROP INDEX "_s + Prefix(e->Schema()) + PgIdent(ix->Name)
                                                   : TableLine(e) + u" DROP CONSTRAINT "_s + PgIdent(ix->Name))
                      << FTerm;
        }
        if (swap)
            MySqlCarryTable(d, fresh);
        if (pc)
            OwnedSequences(e, *pc, false);
    }
    SetHandled(d);
    for (TkrRelationInstance *r : d->Relations())
        SetHandled(r);
    for (TkrIndex *ix : d->Indexes())
        SetHandled(ix);
    if (c != dtHiRDB)
        for (TkrRelationInstance *r : e->Relations())
            if ((r->ShowType() == stAll || r->ShowType() == stPhysical) && UnwritableKeyReason(r).isEmpty())
                CreateFK(r);
    if (c == dtOracle) {
        if (auto *ora = ModuleAs<TdmOracle>())
            ora->GetGrantSQL(&Dm, d->Schema(), d->PhysicalName(), FMain);
        else
            PassOver(Path(n), u"権限を読めないため、付け直す文を書けません"_s);
    }
    QString old, guard;
    if (e->Storage().StorageType() != stTemporary) {
        QStringList cols, from;
        bool always = false;
        for (const TkrAttribute *a : e->Attributes())
            if (const TkrAttribute *da = dbColumns.value(a);
                da && a->ColumnType() != stLogical && !MySqlServerGenerated(a->ColumnName())) {
                // A generated column takes no value; an identity one
                // generated always takes the copied ones only when told.
                if (c == dtPostgreSQL && PgGeneratedType(a->DataType()))
                    continue;
                always = always || (c == dtPostgreSQL && PgAlwaysIdentityType(a->DataType()));
                cols << Q(a->ColumnName());
                from << (c == dtPostgreSQL ? PgCopyValue(a, da) : Q(da->ColumnName()));
            }
        const QString list = cols.join(u", "_s);
        bool identity = false;
        if (IsSQLServer(c))
            for (const TkrAttribute *a : e->Attributes())
                identity = identity || TrimBlank(a->DefaultValue()).toUpper().contains(u"IDENTITY("_s);
        if (identity)
            FMain << u"SET IDENTITY_INSERT "_s + live + u" ON"_s << FTerm;
        // No column carries over: the rows stay in the backup alone.
        if (copied && !cols.isEmpty()) {
            FMain << u"INSERT INTO "_s + (swap ? fresh : live) << u"    ("_s + list + u')';
            if (always)
                FMain << u"    OVERRIDING SYSTEM VALUE"_s;
            FMain << u"    SELECT "_s + from.join(u", "_s) + u" FROM "_s + Prefix(e->Schema()) + Q(bk) << FTerm;
        }
        if (identity)
            FMain << u"SET IDENTITY_INSERT "_s + live + u" OFF"_s << FTerm;
        // The new table's sequence starts afresh while the rows copied back
        // keep their numbers: it goes on where the old one stood, or, not
        // read, after the highest.
        if (c == dtPostgreSQL && copied)
            for (const TkrAttribute *a : e->Attributes()) {
                const QString type = a->DataType().toUpper();
                const TkrAttribute *da = dbColumns.value(a);
                if (a->ColumnType() == stLogical || !da ||
                    !(type == u"SERIAL"_s || type == u"BIGSERIAL"_s || type == u"SMALLSERIAL"_s ||
                      PgIdentityType(type)))
                    continue;
                QString next = u"COALESCE(MAX("_s + Q(a->ColumnName()) + u"), 0) + 1"_s;
                bool from = true;
                if (pc)
                    for (const TkrPgSequence &seq : pc->Sequences)
                        if (seq.Column == da->ColumnName()) {
                            next = QString::number(seq.Next);
                            from = false;
                            break;
                        }
                FMain << u"SELECT setval(pg_get_serial_sequence("_s + QuoteSQLStr(live) + u", "_s +
                             QuoteSQLStr(M.QuoteSpelling(a->ColumnName())) + u"), "_s + next + u", false)"_s +
                             (from ? u" FROM "_s + live : QString())
                      << FTerm;
            }
        if (c == dtPostgreSQL)
            PgPostIndexes(e);
        for (const TkrPgIndexDef *ix : std::as_const(serverMade)) {
            if (!ix->Constraint.isEmpty()) {
                FMain << TableLine(e) + u" ADD CONSTRAINT "_s + PgIdent(ix->Name) + u' ' + ix->Create << FTerm;
                continue;
            }
            const qsizetype on = ix->Create.indexOf(u" ON "_s);
            const qsizetype using_ = on < 0 ? -1 : ix->Create.indexOf(u" USING "_s, on);
            FMain << ix->Create.left(on + 4) + live + ix->Create.mid(using_) << FTerm;
        }
        if (c == dtOracle)
            FMain << u"COMMIT"_s << FTerm;
        if (swap) {
            // One statement puts the filled table in the old one's place.
            old = Prefix(e->Schema()) + Q(BackupName(e->PhysicalName()));
            guard = Prefix(e->Schema()) + Q(BackupName(e->PhysicalName()));
            FMain << SwapGuardLines(guard, fresh, Prefix(e->Schema()) + Q(bk)) << FTerm;
            FMain << u"RENAME TABLE "_s + TableName(d) + u" TO "_s + old + u", "_s + fresh + u" TO "_s +
                         live + u", "_s + guard + u" TO "_s + fresh
                  << FTerm;
        }
    }
    if (copied) {
        FOut.BackupTable = true;
        FOut.BackupTables << Prefix(e->Schema()) + Q(bk);
    }
    const QString unchanged = RebuildKeptText(live);
    if (atomic) {
        FKeptOnRollback << unchanged;
    } else if (swap) {
        FOut.StopGroups.append(
            {start, FMain.size(),
             QStringList{u"DROP TABLE IF EXISTS "_s + fresh, u"DROP TABLE IF EXISTS "_s + guard}
                 << ReferringKeysBack(d),
             unchanged});
        // A lost connection leaves the half-made copy: named, with what to do.
        FOut.StopGroups.last().UndoFailed = {RebuildCopyLeftText(live, fresh), RebuildCopyLeftText(live, guard)};
        // The table it replaced goes with its triggers; the rows are in
        // the new one already, the guard under the new one's first name.
        // A failed swap leaves nothing to drop.
        FMain << u"DROP TABLE "_s + old + u", "_s + fresh << FTerm;
        FOut.StopGroups.last().Resume = FMain.size();
    } else if (copied) {
        // A failed backup passes over the drop and the copy back too.
        FOut.StopGroups.append({start, backedUp, ReferringKeysBack(d), unchanged, FMain.size()});
        FOut.StopGroups.append(
            {backedUp, FMain.size(), {}, RebuildInBackupText(live, Prefix(e->Schema()) + Q(bk))});
    } else {
        FOut.StopGroups.append({start, FMain.size(), {}, {}});
    }
    // The server's own triggers, when read, stand for those the comparison
    // read.
    if (pc)
        CarriedAfterCopy(e, d, *pc);
    else
        for (TkrTrigger *t : d->Triggers())
            t->GetSQLCreate(FMain);
}

QStringList TSyncBuilder::ReferringKeysBack(const TkrEntityInstance *d) const
{
    QStringList out;
    if (FTarget == dtHiRDB)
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
    for (const TkrMySqlReferringKey &k : FMyCarry.Keys)
        out << MySqlReferringKeyCreate(k, FMySchema, d->PhysicalName());
    return out;
}

QList<TkrViewInstance *> TSyncBuilder::ViewsNaming(const QString &name)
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
void TSyncBuilder::DropViewWithUsers(TkrViewInstance *w)
{
    SetHandled(w);
    // PostgreSQL: the views over it from any schema go first and come
    // back; its grants, owner and the rest come back after its create.
    if (const TkrPgTableCarry *pc = ViewCarry(w)) {
        CarriedDependents(*pc);
        FViewAfter[SyncFold(w->PhysicalName())] =
            TermLines(PgViewCarriedLines(*pc, Prefix(w->GetSchema()) + Q(w->PhysicalName())));
    }
    for (TkrViewInstance *u : ViewsNaming(w->PhysicalName()))
        if (u != w && !Handled(u)) {
            DropViewWithUsers(u);
            KeepView(u);
        }
    w->GetSQLDrop(FViewDrops);
}

void TSyncBuilder::OrderRowViewDrops()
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

void TSyncBuilder::ReadOutsideViews()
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

// A view outside the comparison that reads a column the changed view no
// longer has would fail to come back (PostgreSQL) or break without a word
// (MySQL): the change is refused and that view named.
QString TSyncBuilder::OutsideReaderLoses(const TkrViewInstance *v, const TkrViewInstance *w)
{
    if ((FTarget != dtPostgreSQL && FTarget != dtMySQL) || !O.Module || !O.Module->Session())
        return {};
    QSet<QString> next;
    for (const QString &c : ViewServerColumnNames(v->DDL(), FTarget))
        next.insert(SyncFold(c));
    QStringList lost;
    for (const QString &c : ViewServerColumnNames(w->DDL(), FTarget))
        if (!c.isEmpty() && !next.contains(SyncFold(c)))
            lost << c;
    if (lost.isEmpty() || next.isEmpty() || next.contains(QString()))
        return {};
    QSet<QString> compared;
    for (const TkrViewInstance *x : Dm.Views())
        compared.insert(SyncFold(x->PhysicalName()));
    auto reason = [](const QString &schema, const QString &name, const QString &column) {
        return u"ビュー %1.%2 が読む列 %3 がなくなります"_s.arg(schema, name, column);
    };
    if (const TkrPgTableCarry *pc = ViewCarry(w)) {
        for (int at : pc->Dependents) {
            const TkrPgDependent &dep = FCarry.Dependents[at];
            if (!dep.Rule.isEmpty() || dep.Depth != 1 || dep.Create.isEmpty() ||
                compared.contains(SyncFold(dep.Name)))
                continue;
            QSet<QString> words;
            for (const QString &word : ViewTextWords(dep.Create.first()))
                words.insert(SyncFold(word));
            for (const QString &c : std::as_const(lost))
                if (words.contains(SyncFold(c)))
                    return reason(dep.Schema, dep.Name, c);
        }
    } else if (FTarget == dtMySQL) {
        if (!FMyReader)
            FMyReader.emplace(*O.Module->Session());
        const QString schema = w->GetSchema().isEmpty() ? Dm.DBOption.Database : w->GetSchema();
        for (const TkrMySqlReadingView &rv : FMyReader->ViewsReading(schema)) {
            if (SyncFold(rv.Schema) == SyncFold(schema) && compared.contains(SyncFold(rv.Name))) {
                // A view of the comparison reads what its text after the
                // script reads: the model's, when the script writes it again.
                if (SyncFold(rv.Name) == SyncFold(w->PhysicalName()) ||
                    FObjectsDropped.contains(rv.Schema + u'.' + rv.Name) ||
                    FObjectsDropped.contains(u'.' + rv.Name))
                    continue;
                if (const TkrViewInstance *mv = FViewTextRows.value(SyncFold(rv.Name))) {
                    QSet<QString> words;
                    for (const QString &word : ViewTextWords(mv->DDL()))
                        words.insert(SyncFold(word));
                    if (words.contains(SyncFold(w->PhysicalName())))
                        for (const QString &c : std::as_const(lost))
                            if (words.contains(SyncFold(c)))
                                return reason(rv.Schema, rv.Name, c);
                    continue;
                }
            }
            for (const QString &c : std::as_const(lost))
                if (rv.Text.contains(MySqlQuoteName(w->PhysicalName()) + u'.' + MySqlQuoteName(c),
                                     Qt::CaseInsensitive))
                    return reason(rv.Schema, rv.Name, c);
        }
    }
    return {};
}

// A view dropped only to make way comes back as the database had it,
// unless the model's own create takes its place.
void TSyncBuilder::KeepView(TkrViewInstance *w)
{
    QStringList lines;
    w->GetSQLCreate(lines, true, true);
    AddViewCreate(w, lines, false);
}

void TSyncBuilder::DependentViews(const TkrEntityInstance *d)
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

void TSyncBuilder::ReadCarry(const QList<TkrDiffNode *> &order)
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
            if (g->Text == kColumns && g->Kind == TkrDiffNode::nkGroup)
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

void TSyncBuilder::PgUserTypes(const QList<TkrDiffNode *> &order)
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
        QList<const TkrDiffNode *> rows{n};
        for (qsizetype i = 0; i < rows.size(); ++i) {
            FRefusedRows.insert(rows.at(i));
            for (const auto &c : rows.at(i)->Children)
                rows << c.get();
        }
        ConsumeTree(n);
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
            PgEnumValues(Path(n), st, held.value(key));
            continue;
        }
        PgDomainChange(Path(n), st, forms.Held().value(key), forms.Made(st));
    }
}

// An enum of both whose model definition holds the server's values in their
// order and more gains the others where they stand; no statement drops or
// moves a value.
void TSyncBuilder::PgEnumValues(const QString &path, const TkrPgTypeStatement &st, const QStringList &have)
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
void TSyncBuilder::PgDomainChange(const QString &path, const TkrPgTypeStatement &st, const TkrPgUserType &have,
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
    if (want.NotNull != have.NotNull)
        FTypeCreates << head + (want.NotNull ? u" SET NOT NULL"_s : u" DROP NOT NULL"_s) << FTerm;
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
    for (const QString &c : have.Checks)
        if (!want.Checks.contains(c))
            FTypeCreates << head + u" DROP CONSTRAINT "_s + nameOf(c) << FTerm;
    for (const QString &c : want.Checks)
        if (!have.Checks.contains(c))
            FTypeCreates << head + u" ADD "_s + c << FTerm;
}

// Every view and rule resting on the table goes before it, the deepest
// first, and comes back after; a view of the comparison comes back through
// its own create, which the model's replaces.
void TSyncBuilder::CarriedDependents(const TkrPgTableCarry &pc)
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
void TSyncBuilder::CarriedKeys(const TkrEntityInstance *d, const TkrPgTableCarry &pc)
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
void TSyncBuilder::OwnedSequences(const TkrEntityInstance *e, const TkrPgTableCarry &pc, bool release)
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
void TSyncBuilder::CarriedAfterCopy(const TkrEntityInstance *e, const TkrEntityInstance *d,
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
QString TSyncBuilder::PgIndexNotMade(const TkrEntityInstance *e, const TkrPgTableCarry &pc) const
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

// The model's text is a whole CREATE VIEW statement without OR REPLACE.
bool PlainCreateView(const TkrViewInstance *v)
{
    static const QRegularExpression orReplace(u"^\\s*CREATE\\s+OR\\s+(REPLACE|ALTER)\\b"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    return StartsWithCreateView(v->DDL()) && !orReplace.match(v->DDL()).hasMatch();
}

// CREATE OR REPLACE VIEW keeps the view's columns and may only add new ones
// at the end; a view whose known columns go or change name is dropped and
// made again instead.
bool TSyncBuilder::ReplaceKeepsColumns(const TkrViewInstance *v, const TkrViewInstance *w) const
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

void TSyncBuilder::RecreateTable(TkrEntityInstance *e, TkrEntityInstance *d)
{
    if (Handled(e))
        return;
    const TColumnPairs dbColumns = PairColumns(e, d);
    RefuseUnfilled(e, dbColumns);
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

// --- views --------------------------------------------------------------

void TSyncBuilder::View(const TkrDiffNode *n, TkrViewInstance *v, TkrViewInstance *w)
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
            if (FTarget == dtSQLServer || FTarget == dtSQLAzure || FTarget == dtHiRDB || FTarget == dtSymfoware) {
                v->GetSQLDrop(FViewDrops);
            } else if (!Handled(w) &&
                       ((FTarget == dtPostgreSQL && !ReplaceKeepsColumns(v, w)) || PlainCreateView(v))) {
                // A text of the user's own that says CREATE VIEW cannot
                // replace the view: it goes first, with the views using it.
                if (const TkrPgTableCarry *pc = ViewCarry(w); pc && !pc->Refused.isEmpty()) {
                    PassOver(Path(c), u"ビューを作り直せません。"_s + pc->Refused.join(u"。"_s));
                    continue;
                }
                DropViewWithUsers(w);
            }
            QStringList lines;
            v->GetSQLCreate(lines, false, false);
            if (O.DBType == dtOracle) {
                if (auto *ora = ModuleAs<TdmOracle>())
                    ora->GetTriggerSQL(&M, v->GetSchema(), v->PhysicalName(), lines);
                else
                    PassOver(Path(c), u"ビューのトリガーを読めないため、作り直す文を書けません"_s);
            }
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

QStringList TSyncBuilder::OrderedViews() const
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

// --- columns ------------------------------------------------------------

void TSyncBuilder::Column(const TkrDiffNode *n)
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
    if (FTarget == dtMySQL && d && MySqlVersionedColumn(n, d))
        return;
    if (a && da && e && d)
        ChangedColumn(n, e, d, a, da);
    else if (a && !da && e && n->Code() == scDatabase)
        NewColumn(n, e, a);
    else if (!a && da && d && n->Code() == scDatabase)
        DropColumn(n, d, da);
}

void TSyncBuilder::DropDefaultConstraint(const TkrDiffNode *n, TkrEntityInstance *d, const QString &column)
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

void TSyncBuilder::ChangedColumn(const TkrDiffNode *n, TkrEntityInstance *e, TkrEntityInstance *d, TkrAttribute *a,
                                 TkrAttribute *da)
{
    if (FTarget == dtMySQL && MySqlChangeLosesClause(n, d, da->ColumnName()))
        return;
    if (FTarget == dtMySQL)
        if (const QString lost = MySqlValuesLost(n, d, a, da, false); !lost.isEmpty()) {
            ConsumeTree(n);
            PassOver(Path(n), u"列 %1 の変更では行の値が変わるため、変更できません (%2)"_s.arg(
                                  da->ColumnName(), lost));
            return;
        }
    for (const TPgRowItem &item : PgColumnItems(n, a, da))
        if (const QString why = PgRowsRefuse(d, item); !why.isEmpty()) {
            ConsumeTree(n);
            PassOver(Path(n), why);
            return;
        }
    const QString c = Q(a->ColumnName());
    const QString t = a->GetStrType();
    const QString line = TableLine(e);
    const bool ss = IsSQLServer(FTarget);
    const QString nullText = a->NotNull() ? u" NOT NULL"_s : u" NULL"_s;
    bool commented = false, commentWritten = false, mysqlDone = false;
    for (const auto &rp : n->Children) {
        const TkrDiffNode *r = rp.get();
        if (r->Code() != scDatabase)
            continue;
        const QString &l = r->Text;
        if (l == u"属性名"_s || l == u"定義"_s) {
            // One statement carries both rows; Azure and Symfoware have none,
            // and the rows stay reported.
            if (!commented) {
                commented = true;
                const bool isUpdate = !(ss && r->SubItems[2] == kNotExists);
                const qsizetype before = FMain.size();
                e->GetSQLColComment(a, FMain, isUpdate, FTarget == dtMySQL, true);
                commentWritten = FMain.size() != before;
                if (FTarget == dtMySQL)
                    MySqlKeepColumnCheck(d, da, before);
            }
            if (commentWritten)
                Consume(r);
            continue;
        }
        if (FTarget == dtMySQL &&
            (l == u"データタイプ"_s || l == u"必須"_s || l == u"デフォルト"_s || l == u"照合順序"_s)) {
            Consume(r);
            // One statement restates the whole column.
            if (!mysqlDone) {
                mysqlDone = true;
                FillNulls(e, a, da);
                const qsizetype before = FMain.size();
                e->GetSQLColComment(a, FMain, true, true, true);
                MySqlKeepColumnCheck(d, da, before);
            }
            continue;
        }
        if (l == u"データタイプ"_s && FTarget == dtPostgreSQL) {
            Consume(r);
            PgTypeChange(e, d, a, da);
            continue;
        }
        if (l == u"データタイプ"_s || l == u"必須"_s) {
            const QString clause = l == u"必須"_s ? NullClause(c, t, a->NotNull()) : TypeClause(c, t, a->NotNull());
            if (!clause.isEmpty()) {
                Consume(r);
                // PostgreSQL changes no type a view reads: the views over
                // the table go first and come back after.
                if (l == u"データタイプ"_s && FTarget == dtPostgreSQL)
                    DependentViews(d);
                if (l == u"必須"_s)
                    FillNulls(e, a, da);
                FMain << line << clause << FTerm;
            }
        } else if (l == u"デフォルト"_s) {
            if (FTarget == dtSymfoware)
                continue;
            Consume(r);
            // A serial column's default is its sequence's: a column that
            // draws on one already stays so, its sequence made its own.
            // An identity has none, a serial its sequence's: the type's
            // change writes them.
            if (FTarget == dtPostgreSQL && TrimBlank(a->DefaultValue()).isEmpty()) {
                const TkrPgColumnType mt = PgColumnType(a->GetStrType());
                if (!mt.Identity.isEmpty() || mt.Serial)
                    continue;
            }
            QString dv = a->DefaultValue();
            if (dv.isEmpty() && !ss)
                dv = u"NULL"_s;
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
            case dtPostgreSQL:
                clause = dv == u"NULL"_s ? QString(u"    ALTER COLUMN "_s + c + u" DROP DEFAULT"_s)
                                         : QString(u"    ALTER COLUMN "_s + c + u" SET DEFAULT "_s + dv);
                break;
            case dtDB2:
                clause = u"    ALTER "_s + c + u" SET DEFAULT "_s + dv;
                break;
            case dtHiRDB:
                clause = dv == u"NULL"_s ? QString(u"    CHANGE "_s + c + u" DROP DEFAULT "_s)
                                         : QString(u"    CHANGE "_s + c + u" SET DEFAULT "_s + dv);
                break;
            default:
                break;
            }
            FMain << line << clause << FTerm;
        } else if (l == kRules) {
            if (FTarget == dtMySQL || FTarget == dtHiRDB || FTarget == dtSymfoware)
                continue;
            Consume(r);
            if (!da->RuleName().isEmpty())
                DropCheck(d, da->RuleName());
            // The column's own code list and the option's placeholder; a
            // named rule keeps its name, as the model's DDL writes it.
            const TDDLColumnCheck check = DDLColumnCheck(a, c, FTarget, O.RepStrChk);
            if (!check.IsEmpty())
                FMain << line
                      << CheckClause(check.Condition(c), check.Rule.isEmpty() ? QString() : a->RuleName())
                      << FTerm;
        } else if (l == u"照合順序"_s) {
            if (!ss || a->Collate().isEmpty())
                continue;
            Consume(r);
            FMain << line << u"    ALTER COLUMN "_s + c + u' ' + t + CollateClause(a->Collate(), FTarget) + nullText
                  << FTerm;
        }
    }
}

QString TSyncBuilder::PgSetvalLine(const TkrEntityInstance *e, const TkrAttribute *a, const QString &start) const
{
    // Rows already numbered: the sequence goes on after the highest.
    const QString c = Q(a->ColumnName());
    return u"SELECT setval(pg_get_serial_sequence("_s + QuoteSQLStr(TableName(e)) + u", "_s +
           QuoteSQLStr(M.QuoteSpelling(a->ColumnName())) + u"), MAX("_s + c + u")) FROM "_s + TableName(e) +
           u" HAVING MAX("_s + c + u") >= "_s + start;
}

void TSyncBuilder::PgTypeChange(TkrEntityInstance *e, TkrEntityInstance *d, const TkrAttribute *a,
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
    if (db.Serial && !m.Serial) {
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
        if (db.Serial && m.Serial && !sequence.isEmpty())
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
            if (options != PgIdentitySetClauses(db.IdentityOptions))
                alter(options.join(u' '));
        }
    } else if (m.Serial && !db.Serial) {
        const QString dv = TrimBlank(da->DefaultValue());
        if (dv.startsWith(u"nextval('"_s)) {
            // The sequence the column draws on becomes its own, of its type.
            const QString named = dv.mid(9).section(u'\'', 0, 0);
            statement(u"ALTER SEQUENCE "_s + named + u" AS "_s + m.Base + u" OWNED BY "_s + TableName(e) + u'.' + c);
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

QString TSyncBuilder::PgTypeUsing(const QString &to, const QString &from, const QString &c) const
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

QString TSyncBuilder::PgCopyValue(const TkrAttribute *a, const TkrAttribute *da) const
{
    const QString c = Q(da->ColumnName());
    const QString to = PgColumnType(a->GetStrType()).Base, from = PgColumnType(da->GetStrType()).Base;
    if (ColumnTypeKey(to, dtPostgreSQL) == ColumnTypeKey(from, dtPostgreSQL))
        return c;
    const QString cast = PgTypeUsing(to, from, c);
    return cast.isEmpty() ? c : cast;
}

QString TSyncBuilder::FillNullsValue(const TkrAttribute *a, const TkrAttribute *da)
{
    if (!a->NotNull() || da->NotNull())
        return {};
    const QString dv = TrimBlank(a->DefaultValue());
    const QString up = dv.toUpper();
    if (dv.isEmpty() || up == u"NULL"_s || up.contains(u"AUTO_INCREMENT"_s) || up.contains(u"IDENTITY"_s))
        return {};
    return dv;
}

void TSyncBuilder::FillNulls(const TkrEntityInstance *e, const TkrAttribute *a, const TkrAttribute *da)
{
    const QString dv = FillNullsValue(a, da);
    if (dv.isEmpty())
        return;
    const QString c = Q(a->ColumnName());
    FMain << u"UPDATE "_s + TableName(e) << u"    SET "_s + c + u" = "_s + dv
          << u"    WHERE "_s + c + u" IS NULL"_s << FTerm;
}

QString TSyncBuilder::TypeClause(const QString &c, const QString &t, bool notNull) const
{
    switch (FTarget) {
    case dtOracle:
        return u"    MODIFY("_s + c + u' ' + t + u')';
    case dtSQLServer:
    case dtSQLAzure:
        return u"    ALTER COLUMN "_s + c + u' ' + t + (notNull ? u" NOT NULL"_s : u" NULL"_s);
    case dtPostgreSQL:
        return u"    ALTER COLUMN "_s + c + u" TYPE "_s + t;
    case dtDB2:
        return u"    ALTER "_s + c + u" SET DATA TYPE "_s + t;
    default:
        return {};
    }
}

QString TSyncBuilder::NullClause(const QString &c, const QString &t, bool notNull) const
{
    const QString nullText = notNull ? u" NOT NULL"_s : u" NULL"_s;
    switch (FTarget) {
    case dtOracle:
        return u"    MODIFY("_s + c + nullText + u')';
    case dtSQLServer:
    case dtSQLAzure:
        return u"    ALTER COLUMN "_s + c + u' ' + t + nullText;
    case dtPostgreSQL:
        return u"    ALTER COLUMN "_s + c + (notNull ? u" SET NOT NULL"_s : u" DROP NOT NULL"_s);
    case dtDB2:
        return u"    ALTER "_s + c + (notNull ? u" SET NOT NULL"_s : u" DROP NOT NULL"_s);
    default:
        return {};
    }
}

void TSyncBuilder::NewColumn(const TkrDiffNode *n, TkrEntityInstance *e, TkrAttribute *a)
{
    ConsumeTree(n);
    const QString c = Q(a->ColumnName());
    const bool ss = IsSQLServer(FTarget);
    QString w = c + u' ' + a->GetStrType();
    // Without its collation the column takes the table's, and the next
    // comparison finds it again.
    if (ss || FTarget == dtMySQL || FTarget == dtPostgreSQL)
        w += CollateClause(a->Collate(), FTarget);
    const QString dv = a->DefaultValue();
    if (!dv.isEmpty()) {
        const QString up = TrimBlank(dv).toUpper();
        // An identity is no default value.
        if (up.contains(u"AUTO_INCREMENT"_s) || (ss && up.startsWith(u"IDENTITY"_s)))
            w += u' ' + dv;
        else
            w += u" DEFAULT "_s + dv;
    }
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
    if (FTarget != dtMySQL) {
        const TDDLColumnCheck check = DDLColumnCheck(a, c, FTarget, O.RepStrChk);
        if (!check.IsEmpty()) {
            const QString cond = check.Condition(c);
            if (FTarget == dtHiRDB || FTarget == dtSymfoware)
                PassOver(Path(n), u"新しい列の検査制約を追加する文がありません"_s);
            else
                // Named as the model's DDL names it: the name is that constraint.
                FMain << line << CheckClause(cond, check.Rule.isEmpty() ? QString() : a->RuleName()) << FTerm;
        }
    }
    e->GetSQLColComment(a, FMain, !ss, false, false);
}

void TSyncBuilder::DropColumn(const TkrDiffNode *n, TkrEntityInstance *d, TkrAttribute *da)
{
    if (FTarget == dtMySQL && MySqlDropBreaksView(n, d, da->ColumnName()))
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
    if (IsSQLServer(O.DBType)) {
        DropDefaultConstraint(n, d, da->ColumnName());
        if (!da->RuleName().isEmpty())
            DropCheck(d, da->RuleName());
    }
    // PostgreSQL drops no column a view reads: as for a changed type, the
    // views go first and come back after.
    if (FTarget == dtPostgreSQL)
        DependentViews(d);
    const QString c = Q(da->ColumnName());
    QString clause;
    switch (FTarget) {
    case dtOracle:
        clause = u"    DROP ("_s + c + u')';
        break;
    case dtHiRDB:
    case dtSymfoware:
        clause = u"    DROP "_s + c;
        break;
    default:
        clause = u"    DROP COLUMN "_s + c;
        break;
    }
    // A parent's column goes from it alone: the tables inheriting it keep
    // the column and its values as their own (a child the model drops it
    // from has its own row).
    const TkrPgTableCarry *pc = FTarget == dtPostgreSQL ? Carry(d) : nullptr;
    if (pc && pc->Kind == u"r"_s && pc->Children > 0)
        FMain << u"ALTER TABLE ONLY "_s + TableName(d) << clause << FTerm;
    else
        FMain << TableLine(d) << clause << FTerm;
}

// --- indexes, keys, triggers, storage ----------------------------------

bool TSyncBuilder::DropIndexWithKeys(TkrIndex *di, bool recreateKeys, bool writeDrop)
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

void TSyncBuilder::DropKeyIndex(const TkrRelationInstance *r)
{
    TkrDbSession *session = FTarget == dtMySQL && O.Module ? O.Module->Session() : nullptr;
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

const TkrRelationInstance *TSyncBuilder::KeyNeedingIndex(const TkrIndex *di) const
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

bool TSyncBuilder::ModelIndexServes(const TkrRelationInstance *r, const TkrIndex *di) const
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

void TSyncBuilder::PgPostIndexes(const TkrEntityInstance *e)
{
    // The indexes and constraints the model keeps after its table (an
    // access method, EXCLUDE, NO INHERIT), those the comparison pairs, come
    // back with the table, after its rows; the rest of that text the
    // rebuild carries from the server.
    for (const TkrPgPostObject &o : PgPostObjects(e->PostSQL(), e->PhysicalName()))
        FMain << o.Statement << FTerm;
}

void TSyncBuilder::MySqlPartitionsOf(const TkrEntityInstance *e)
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

// A table only the model has may be in the database as a partition, which
// the comparison does not read as a table of its own: its CREATE TABLE
// would fail on the name. The model holds no partitions, so the table is
// passed over, named with its parent.
void TSyncBuilder::PgPartitionNames(const QList<TkrDiffNode *> &order)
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
        QList<const TkrDiffNode *> tree{n};
        for (qsizetype i = 0; i < tree.size(); ++i) {
            FRefusedRows.insert(tree.at(i));
            for (const auto &c : tree.at(i)->Children)
                tree << c.get();
        }
        ConsumeTree(n);
    }
}

// The database's indexes and constraints of the post-SQL that the model
// does not hold as it does go; the model's come after the table's changes.
void TSyncBuilder::PgPostObjectsSync(const TkrEntityInstance *e, const TkrEntityInstance *d)
{
    const QList<TkrPgPostObject> held = PgPostObjects(d->PostSQL(), d->PhysicalName());
    QHash<QString, const TkrPgPostObject *> byName;
    for (const TkrPgPostObject &o : held)
        byName.insert(o.Name, &o);
    QSet<QString> kept;
    for (const TkrPgPostObject &o : PgPostObjects(e->PostSQL(), e->PhysicalName())) {
        if (const TkrPgPostObject *h = byName.value(o.Name); h && h->Index == o.Index && h->Key == o.Key) {
            kept.insert(o.Name);
            continue;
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
QList<const TkrPgIndexDef *> TSyncBuilder::PgServerIndexes(const TkrDiffNode *n, const TkrEntityInstance *e,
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

void TSyncBuilder::PgKeyNullsBack(const TkrIndex *mi, const TkrIndex *di)
{
    // PostgreSQL: the columns of a primary key keep NOT NULL when it goes;
    // a column the model lets hold NULL and keys no more loses it too.
    if (FTarget != dtPostgreSQL || di->IndexType() != itPrimary || !mi || !mi->Entity() || !di->Entity())
        return;
    const TkrEntityInstance *e = mi->Entity();
    const TColumnPairs pairs = PairColumns(e, di->Entity());
    for (const TkrAttribute *a : e->Attributes())
        if (const TkrAttribute *da = pairs.value(a);
            da && di->Columns().Contains(da) && !a->NotNull() && !mi->Columns().Contains(a))
            FMain << TableLine(e) << u"    ALTER COLUMN "_s + Q(a->ColumnName()) + u" DROP NOT NULL"_s << FTerm;
}

void TSyncBuilder::Index(const TkrDiffNode *n, TkrIndex *mi, TkrIndex *di)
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
            why = PgRowsRefuse(SyncAs<TkrEntityInstance>(tableNode->Data2), PgKeyItem(mi));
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
        if (FTarget == dtMySQL) {
            // InnoDB refuses to drop the index a kept foreign key reads by;
            // with another index for it in the model the drop waits for
            // that one, else the index stays.
            if (const TkrRelationInstance *r = KeyNeedingIndex(di)) {
                if (!ModelIndexServes(r, di)) {
                    SetHandled(di);
                    PassOver(Path(n),
                             u"外部キー %1 がこのインデックスを使うため、インデックスは削除しません"_s.arg(
                                 r->PhysicalName()));
                    return;
                }
                for (TkrRelationInstance *k : di->Entity()->Relations())
                    if (k->Index() == di && !Handled(k))
                        DropFK(k);
                // The server drops the index it made for the key itself
                // once the model's index serves the key.
                if (MariaDB())
                    FLateIndexDrops << TableLine(di->Entity()) + u" DROP INDEX IF EXISTS "_s + Q(di->PhysicalName())
                                    << FTerm;
                else
                    di->GetSQLDrop(FLateIndexDrops);
                SetHandled(di);
                return;
            }
        }
        // Symfoware has no drop of its index objects: the index stays.
        if (!DropIndexWithKeys(di, false))
            PassOver(Path(n), u"インデックスを削除する文がありません"_s);
        else
            PgKeyNullsBack(FCurTable ? FCurTable->PrimaryKey() : nullptr, di);
        return;
    }
    static const QStringList always = {u"インデックスタイプ"_s, u"カラム名"_s, u"付加列"_s, u"ファンクション索引"_s,
                                       u"クラスタ化"_s};
    static const QStringList storageRows = {u"表領域"_s,     u"INIT EXTENT"_s,     u"MIN EXTENT"_s,
                                            u"FREE LISTS"_s, u"FREE LIST GROUP"_s, u"PARTITION KEY"_s,
                                            u"ON COMMIT"_s};
    const bool hirdb = FTarget == dtHiRDB || FTarget == dtSymfoware;
    bool recreate = hirdb && mi->Entity() && mi->Entity()->PrimaryKey() == mi;
    for (const auto &rp : n->Children) {
        const TkrDiffNode *r = rp.get();
        if (r->Text == u"インデックス名"_s && r->SubItems[0] != kNotExists && !r->SubItems[0].isEmpty())
            recreate = true;
        else if (always.contains(r->Text))
            recreate = true;
        else if (r->Kind == TkrDiffNode::nkStorage) {
            if (r->SubItems[0] != r->SubItems[2] || FTarget == dtSQLServer)
                recreate = true;
            for (const auto &sp : r->Children)
                if (storageRows.contains(sp->Text) || sp->Kind == TkrDiffNode::nkPartition)
                    recreate = true;
        } else if (r->Text == u"カラムストア"_s && FTarget == dtSQLServer) {
            if (auto *ss = ModuleAs<TdmSQLServer>(); ss && ss->GetDBVersion(0) >= 11)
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
    if (const QString why = PgRowsRefuse(di->Entity(), PgKeyItem(mi)); !why.isEmpty()) {
        PassOver(Path(n), why);
        return;
    }
    if (FTarget == dtMySQL && mi->IndexType() == itPrimary && di->IndexType() == itPrimary && !Handled(di) &&
        mi->Columns().Count() > 0) {
        // An AUTO_INCREMENT column must stay a key at every step: the key
        // goes and comes back in one statement.
        DropIndexWithKeys(di, true, false);
        QStringList columns;
        for (const TkrAttribute *a : mi->Columns())
            columns << Q(a->ColumnName());
        FMain << TableLine(mi->Entity()) + u" DROP PRIMARY KEY, ADD PRIMARY KEY ("_s + columns.join(u", "_s) +
                     u')'
              << FTerm;
        return;
    }
    if (!Handled(di)) {
        if (!hirdb) {
            DropIndexWithKeys(di, true);
            PgKeyNullsBack(mi, di);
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

void TSyncBuilder::Relation(const TkrDiffNode *n, TkrRelationInstance *mr, TkrRelationInstance *dr)
{
    if (n->Code() != scDatabase)
        return;
    ConsumeTree(n);
    const bool hirdb = FTarget == dtHiRDB || FTarget == dtSymfoware;
    const TkrDiffNode *tableNode = n->Parent ? n->Parent->Parent : nullptr;
    auto *d = tableNode ? SyncAs<TkrEntityInstance>(tableNode->Data2) : nullptr;
    const QString unwritable = mr && !hirdb ? UnwritableKeyReason(mr) : QString();
    const QString orphans = mr && !hirdb && unwritable.isEmpty() ? PgRowsRefuse(d, PgParentItem(mr, d)) : QString();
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

void TSyncBuilder::DropTrigger(const TkrTrigger *t)
{
    const QString schema = FCurTable ? FCurTable->Schema() : t->Entity() ? t->Entity()->Schema() : QString();
    if (FTarget == dtPostgreSQL)
        FMain << u"DROP TRIGGER "_s + Q(t->Name()) + u" ON "_s + Prefix(schema) +
                     Q(t->Entity() ? t->Entity()->PhysicalName() : QString());
    else
        FMain << u"DROP TRIGGER "_s + Prefix(schema) + Q(t->Name());
    FMain << FTerm;
}

void TSyncBuilder::Trigger(const TkrDiffNode *n, TkrTrigger *mt, TkrTrigger *dt)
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

void TSyncBuilder::Storage(const TkrDiffNode *n)
{
    if (FMarked.contains(n) || n->Code() != scDatabase || !n->Parent)
        return;
    const TkrDiffNode *owner = n->Parent;
    auto *table = SyncAs<TkrEntityInstance>(owner->Data);
    auto *index = SyncAs<TkrIndex>(owner->Data);
    if (!table && !index)
        return;
    if (FTarget == dtHiRDB) {
        ConsumeTree(n);
        if (table) {
            if (auto *d = SyncAs<TkrEntityInstance>(owner->Data2))
                RecreateTable(table, d);
        } else {
            index->GetSQLDrop(FMain);
            index->GetSQLCreate(FMain);
            SetHandled(index);
        }
        return;
    }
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

bool TSyncBuilder::MySqlServerGenerated(const QString &column) const
{
    for (const TkrMySqlServerColumn &c : FMyCarry.Columns)
        if (c.Generated && SyncFold(c.Name) == SyncFold(column))
            return true;
    return false;
}

// The server keeps a view's columns quoted: a quoted name is a word of it.
const TkrMySqlReadingView *TSyncBuilder::MySqlViewReading(const TkrMySqlTableCarry &carry,
                                                          const QString &column) const
{
    for (const TkrMySqlReadingView &v : carry.Views)
        if (!FMyViewRows.contains(SyncFold(v.Schema + u'.' + v.Name)) &&
            v.Text.contains(MySqlQuoteName(column), Qt::CaseInsensitive))
            return &v;
    return nullptr;
}

TkrMySqlTableCarry TSyncBuilder::MySqlCarryOf(const TkrEntityInstance *d, bool rebuild)
{
    TkrDbSession *session = O.Module ? O.Module->Session() : nullptr;
    if (!session)
        return {};
    if (!FMyReader)
        FMyReader.emplace(*session);
    return FMyReader->Read(d->Schema().isEmpty() ? Dm.DBOption.Database : d->Schema(), d->PhysicalName(), rebuild);
}

bool TSyncBuilder::MySqlChangeLosesClause(const TkrDiffNode *n, const TkrEntityInstance *d, const QString &column)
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

QString TSyncBuilder::MySqlValuesLost(const TkrDiffNode *col, const TkrEntityInstance *d,
                                      const TkrAttribute *a, const TkrAttribute *da, bool rebuild)
{
    TkrDbSession *session = O.Module ? O.Module->Session() : nullptr;
    if (!session || !a || !da || a->ColumnType() == stLogical || d->Storage().StorageType() == stTemporary)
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
void TSyncBuilder::MySqlKeepColumnCheck(const TkrEntityInstance *d, const TkrAttribute *da, qsizetype from)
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
    for (qsizetype i = from; i < FMain.size(); ++i)
        if (FMain[i].contains(u" MODIFY "_s)) {
            FMain[i] += u" CHECK ("_s + d->Rules().GetValue(j) + u')';
            return;
        }
}

void TSyncBuilder::MySqlKeptDrops(const QList<TkrDiffNode *> &order)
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

QString TSyncBuilder::MySqlStayingReader(const QString &schema, const QString &name) const
{
    return FMyKeptDrops.value(SyncFold((schema.isEmpty() ? Dm.DBOption.Database : schema) + u'.' + name));
}

bool TSyncBuilder::MySqlDropBreaksView(const TkrDiffNode *n, const TkrEntityInstance *d, const QString &column)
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
bool TSyncBuilder::MySqlVersionedColumn(const TkrDiffNode *n, const TkrEntityInstance *d)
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

bool TSyncBuilder::MySqlRebuildRefused(const TkrDiffNode *n, const TkrEntityInstance *e,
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
    QSet<QString> modelColumns, changed;
    for (const TkrAttribute *a : e->Attributes())
        if (a->ColumnType() != stLogical)
            modelColumns.insert(SyncFold(a->ColumnName()));
    QStringList dropped;
    for (const TkrAttribute *da : d->Attributes())
        if (!modelColumns.contains(SyncFold(da->ColumnName())))
            dropped << da->ColumnName();
    for (const auto &gp : n->Children)
        if (gp->Text == kColumns && gp->Kind == TkrDiffNode::nkGroup)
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
        if (!modelColumns.contains(key))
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
void TSyncBuilder::MySqlCarryColumns(QStringList &made, const TkrEntityInstance *e,
                                     const TkrEntityInstance *d, const TkrDiffNode *n)
{
    // The model's column of each server column, paired as the comparison
    // pairs them whatever the model's spelling.
    QHash<QString, const TkrAttribute *> modelOf;
    for (const auto &[a, da] : PairColumns(e, d).asKeyValueRange())
        modelOf.insert(da->ColumnName(), a);
    for (const TkrMySqlServerColumn &c : std::as_const(FMyCarry.Columns)) {
        const TkrAttribute *a = modelOf.value(c.Name);
        if (!a || a->ColumnType() == stLogical)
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
void TSyncBuilder::MySqlCarryIndexes(QStringList &made, const TkrEntityInstance *e, const TkrDiffNode *n)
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
void TSyncBuilder::MySqlCarryTable(const TkrEntityInstance *d, const QString &fresh)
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

QString AzureBackupColumnLine(const TkrModelInstance &model, const TkrAzureColumn &c)
{
    const QString name = model.DQuote(c.Name);
    const QString ut = c.Type.toUpper();
    QString line = u"    "_s + name + QString(qMax(31 - GetDisplayWidth(name), 0), u' ') + u' ' + c.Type;
    // The catalogue counts the bytes of a national type, two a character;
    // the declaration counts characters.
    const bool national = ut == u"NCHAR"_s || ut == u"NVARCHAR"_s;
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
    if (c.HasDefault)
        line += u" DEFAULT "_s + c.Default;
    return line;
}

QString RebuildKeptText(const QString &table)
{
    return u"テーブル %1 は変更されていません。行はすべてこのテーブルに残っています。"_s.arg(table);
}

QString RebuildCopyLeftText(const QString &table, const QString &copy)
{
    return u"作りかけのテーブル %2 が残っている可能性があります。行はすべてテーブル %1 にあるため、%2 "
           u"は不要です。データベースに接続し直して DROP TABLE IF EXISTS %2 で削除してください。"_s.arg(table, copy);
}

QString ScriptRolledBackText()
{
    return u"このデータベース同期で実行した変更は、すべて取り消されました。"_s;
}

QString RebuildInBackupText(const QString &table, const QString &backup)
{
    return u"テーブル %1 を作り直せませんでした。行は中間テーブル %2 に残っています。"_s.arg(table, backup);
}

QString RebuildUnfilledText(const QString &table, const QString &column)
{
    return u"テーブル %1 を作り直せません。列 %2 は NOT NULL "
           u"でデフォルトがなく、データベースに対応する列がないため、"
           u"既存の行に値を入れられません。"_s.arg(table, column);
}

QString SyncPassedOverText(const QString &path, const QString &why)
{
    return u"反映されません: %1 ( %2 )"_s.arg(path, why);
}

TkrSyncScript CreateSyncScript(const TkrDiffTree &tree, TkrModelInstance &model, TkrModelInstance &db,
                               const TkrSyncOptions &options)
{
    const bool quoted = model.DBOption.DQuote;
    TFlagGuard g1(model);
    std::optional<TFlagGuard> g2;
    std::optional<TSpellingGuard> spelling;
    if (&db != &model) {
        g2.emplace(db);
        spelling.emplace(model, db, !quoted);
    }
    // The model's database written as the one the comparison read.
    struct TStandInGuard
    {
        TkrModelInstance &M;
        ~TStandInGuard() { M.SetSchemaStandIn({}, {}); }
    } standIn{model};
    if (!options.SchemaStandIn.isEmpty())
        model.SetSchemaStandIn(options.SchemaStandIn, options.StandInFor);
    // A server that keeps an index column ascending whatever the DDL says:
    // each index made with a descending column says so.
    struct TOrderGuard
    {
        TkrModelInstance &M;
        bool Was;
        ~TOrderGuard() { M.DBOption.IndexOrderKept = Was; }
    } order{model, model.DBOption.IndexOrderKept};
    if (options.DBType == dtMySQL && options.Module)
        model.DBOption.IndexOrderKept = MyKeepsIndexOrder(*options.Module);
    TSyncBuilder builder(tree, model, db, options);
    builder.FQuoteAll = quoted;
    return builder.Run();
}
