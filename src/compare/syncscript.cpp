#include "compare/syncscript.h"

#include <optional>

#include "common/krutils.h"
#include "common/sqltext.h"
#include "compare/databaseside.h"
#include "compare/syncplan.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/nameservices.h"
#include "model/relationship.h"
#include "model/trigger.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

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


} // namespace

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
    const TkrDatabaseType target = model.DBOption.DBType;
    const std::unique_ptr<TSyncPlan> plan = target == dtPostgreSQL ? NewPgSyncWriter(tree, model, db, options)
                                            : target == dtMySQL    ? NewMySqlSyncWriter(tree, model, db, options)
                                                                   : NewOtherSyncWriter(tree, model, db, options);
    plan->FQuoteAll = quoted;
    TkrSyncScript script = plan->Run();
    // Its literals read as written whatever session the client opens.
    if (!script.Lines.isEmpty()) {
        const QStringList head = ScriptSessionHead(target);
        const qsizetype shift = head.size();
        script.Lines = head + script.Lines;
        for (TkrStopGroup &g : script.StopGroups) {
            g.First += shift;
            g.End += shift;
            if (g.Resume >= 0)
                g.Resume += shift;
        }
    }
    return script;
}

