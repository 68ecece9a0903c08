#pragma once
// MariaDB rounds over the server-feature schema: tables drawn at random from
// it and from a random schema of the round's own, each given a column after
// its first one (so the synchronisation rebuilds it in the database
// direction), in the model or in the database. After the round the
// comparison finds nothing, each drawn table keeps its rows (count and
// per-column checksum) and what the server holds on it (options, counter,
// partitions, generated expressions, checks, triggers, grants, keys that
// refer to it, views that read it); a table whose rebuild the script
// refuses is named and left exactly as it was.

#include "compare/myfeatures.h"
#include "compare/syncrandom.h"
#include "model/index.h"
#include "model/relationship.h"

namespace syncrand {

// The schema's tables that stay in the model. Its ext_* tables and its
// other database stay outside; the names that differ only in case are left
// to their own tests. The system-versioned table takes part: its changes
// are refused and named, and it keeps its rows and history.
inline const QStringList kMyFeatureTables = {
    u"sf_auto"_s,    u"sf_generated"_s, u"sf_parent_key"_s,  u"sf_child"_s,     u"sf_measure"_s,
    u"sf_options"_s, u"sf_grants"_s,    u"sf_trigger_log"_s, u"sf_checks"_s,    u"T 6"_s,
    u"1 A"_s,        u"sf_enum_key"_s,  u"sf_values"_s,      u"sf_versioned"_s,
};

struct MyFeatureCase
{
    quint64 seed = 0;
    Direction dir = Direction::Database;
    SchemaPlan own;       // the round's own tables, made beside the schema
    QStringList tables;   // the tables given a column
    QStringList widened;  // database direction: tables one of whose INT columns the model makes BIGINT
    QStringList collated; // database direction: tables one of whose text columns the model makes binary
};

inline MyFeatureCase MakeMyFeatureCase(quint64 seed, const Switches &on)
{
    Rng r(seed);
    Names names(r, on);
    for (const QString &t : kMyFeatureTables)
        names.Reserve(t);
    names.Reserve(u"ext_orders"_s);
    MyFeatureCase c;
    c.seed = seed;
    c.dir = r.P(0.5) ? Direction::Database : Direction::Model;
    c.own = RandomSchemaPlan(r, names, on);
    const int want = 1 + r(3);
    for (int i = 0; i < 20 && c.tables.size() < want; ++i) {
        const QString t = r.Pick(kMyFeatureTables);
        if (!c.tables.contains(t))
            c.tables << t;
    }
    if (!c.own.tables.isEmpty() && r.P(0.5))
        c.tables << r.Pick(c.own.tables).name;
    if (c.dir == Direction::Database)
        for (const QString &t : std::as_const(c.tables))
            if (r.P(0.3))
                c.widened << t;
    if (c.dir == Direction::Database)
        for (const QString &t : std::as_const(c.tables))
            if (r.P(0.3))
                c.collated << t;
    return c;
}

inline QString MyFeatureCaseText(const MyFeatureCase &c)
{
    return u"seed %1, %2 direction, own schema:\n%3\ncolumn added after the first in: %4"_s.arg(c.seed)
        .arg(c.dir == Direction::Database ? u"database"_s : u"model"_s)
        .arg(Dialect{false}.Ddl(c.own, true).join(u'\n'))
        .arg(c.tables.join(u", "_s)) +
           (c.widened.isEmpty() ? QString() : u"\nan INT column made BIGINT in: "_s + c.widened.join(u", "_s)) +
           (c.collated.isEmpty() ? QString() : u"\na text column given its set's binary collation in: "_s +
                                                   c.collated.join(u", "_s));
}

// A column of a key the model holds: made wider alone, the key no longer
// fits, which the server refuses by rule.
inline bool InModelKey(TkrEntityInstance *e, TkrAttribute *a)
{
    if (a->FKItems().Count() > 0)
        return true;
    for (TkrRelationInstance *r : e->Relations())
        if (r->ParentEntity() == e && r->Index() && r->Index()->Columns().Contains(a))
            return true;
    return false;
}

class MyFeatureRound
{
public:
    Finding Run(const MyFeatureCase &c)
    {
        cmptest::LiveCompare live;
        if (!live.Load(cmptest::kLiveMy, QString()))
            return {u"setup"_s, u"no server"_s};
        // The other database refers to this one: it goes first.
        struct TOtherGuard
        {
            cmptest::LiveCompare &L;
            ~TOtherGuard() { L.dbs.admin.execute(u"DROP DATABASE IF EXISTS `"_s + L.name + u"_other`"_s); }
        } other{live};
        const krtest::DbParams &db = live.dbs.db;
        if (const QString err = cattest::RunClient(
                u"mariadb"_s,
                {u"--no-defaults"_s, u"-h"_s, db.host, u"-P"_s, QString::number(db.port), u"-u"_s, db.user,
                 u"-p"_s + db.password, live.name},
                cattest::FixturePath(u"../serverfeatures/mariadb.sql"_s));
            !err.isEmpty())
            return {u"setup"_s, err};
        const Dialect d{false};
        if (const QStringList f = live.Exec(d.Ddl(c.own, true)); !f.isEmpty())
            return {u"setup"_s, f.join(u'\n')};
        live.ReadModel();
        // The views stay out: what the server makes of their text is another matter.
        QList<TkrEntityInstance *> outside;
        for (TkrEntityInstance *e : live.model->Entities())
            if (!kMyFeatureTables.contains(e->PhysicalName()) && !c.own.T(e->PhysicalName()))
                outside << e;
        qDeleteAll(outside);
        QList<TkrViewInstance *> views;
        for (TkrViewInstance *v : live.model->Views())
            views << v;
        qDeleteAll(views);
        if (const QStringList fresh = live.Compare(false, ddDatabase); !fresh.isEmpty())
            return {u"fresh read differs"_s, fresh.join(u'\n')};

        TkrDbSession &s = *live.module->Session();
        QHash<QString, QStringList> before;
        for (const QString &t : c.tables)
            before.insert(t, mytest::MyTableFeatures(s, live.name, t) + mytest::MyTableRows(s, live.name, t));
        const QString added = u"kr_added"_s;
        QHash<QString, QString> widenedColumn;
        for (const QString &t : c.widened) {
            // The last INT column, whatever rests on it: a key, a view, a generated column.
            TkrEntityInstance *e = live.model->Entities().FindPName(t, false);
            for (qsizetype i = e ? e->Attributes().Count() - 1 : -1; i >= 0; --i)
                if (TkrAttribute *a = e->Attributes()[i]; a->DataType() == u"INT"_s && !InModelKey(e, a)) {
                    a->SetDataType(u"BIGINT"_s);
                    widenedColumn.insert(t, a->ColumnName());
                    break;
                }
        }
        // The last text column of the table, given the binary collation of
        // its character set: its values stay the same bytes.
        QHash<QString, std::pair<QString, QString>> collatedColumn; // column, its collation before
        static const QStringList textTypes = {u"CHAR"_s, u"VARCHAR"_s, u"TINYTEXT"_s, u"TEXT"_s, u"MEDIUMTEXT"_s,
                                              u"LONGTEXT"_s};
        for (const QString &t : c.collated) {
            TkrEntityInstance *e = live.model->Entities().FindPName(t, false);
            for (qsizetype i = e ? e->Attributes().Count() - 1 : -1; i >= 0; --i)
                if (TkrAttribute *a = e->Attributes()[i]; textTypes.contains(a->DataType()) && !InModelKey(e, a)) {
                    const QString set = a->Collate().isEmpty() ? u"utf8mb4"_s : a->Collate().section(u'_', 0, 0);
                    collatedColumn.insert(t, {a->ColumnName(), a->Collate()});
                    a->SetCollate(set + u"_bin"_s);
                    break;
                }
        }
        for (const QString &t : c.tables) {
            if (c.dir == Direction::Database) {
                TkrEntityInstance *e = live.model->Entities().FindPName(t, false);
                if (!e)
                    return {u"setup"_s, u"no table "_s + t + u" in the model"_s};
                auto *a = new TkrAttribute(e, live.model->MaxID());
                a->SetName(added);
                a->SetColumnName(added);
                a->SetDataType(u"INT"_s);
                e->Attributes().Move(e->Attributes().Count() - 1, 1);
            } else {
                auto q = s.open(u"select COLUMN_NAME from information_schema.COLUMNS where TABLE_SCHEMA = ? "
                                u"and TABLE_NAME = ? order by ORDINAL_POSITION"_s,
                                {live.name, t});
                const QString first = q && q->next() ? q->value(0).toString() : QString();
                q.reset();
                // A system-versioned table takes the column only with its history let be.
                if (const QStringList f =
                        live.Exec({u"SET SESSION system_versioning_alter_history = KEEP"_s,
                                   u"ALTER TABLE "_s + d.Q(t) + u" ADD COLUMN "_s + added + u" int AFTER "_s +
                                       d.Q(first),
                                   u"SET SESSION system_versioning_alter_history = ERROR"_s});
                    !f.isEmpty())
                    return {u"setup"_s, f.join(u'\n')};
            }
        }
        const TCompDefault way = c.dir == Direction::Database ? ddDatabase : ddModel;
        const QStringList diff = live.Compare(false, way);
        if (diff.isEmpty())
            return {u"change not seen"_s, {}};
        QString text = diff.join(u'\n');
        QSet<QString> refused;
        if (c.dir == Direction::Database) {
            const TkrSyncScript script = SyncScriptOf(live);
            text += u"\n--- script\n"_s + script.Lines.join(u'\n');
            // A refused rebuild or a system-versioned table's refused column
            // change names its table; anything else passed over is a finding.
            for (const QString &p : script.PassedOver) {
                QString named;
                for (const QString &t : c.tables)
                    if (p.contains(t) && t.size() > named.size())
                        named = t;
                if (named.isEmpty() ||
                    !(p.contains(u"作り直せません"_s) || p.contains(u"システムバージョン管理"_s)))
                    return {u"script passed over"_s, script.PassedOver.join(u'\n') + u'\n' + text};
                refused.insert(named);
            }
            if (const auto run = cmptest::RunSyncScript(live, script); !run.Ok())
                return {u"statement refused"_s, run.Said() + u"\n"_s + text};
            for (const QString &bk : script.BackupTables)
                live.Exec({u"DROP TABLE "_s + bk});
            // The refused table's change stays in the model only: taken
            // back, nothing may differ.
            for (const QString &t : std::as_const(refused)) {
                TkrEntityInstance *e = live.model->Entities().FindPName(t, false);
                delete e->Attributes().FindPName(added, false);
                if (widenedColumn.contains(t))
                    e->Attributes().FindPName(widenedColumn.value(t), false)->SetDataType(u"INT"_s);
                if (collatedColumn.contains(t))
                    e->Attributes()
                        .FindPName(collatedColumn.value(t).first, false)
                        ->SetCollate(collatedColumn.value(t).second);
            }
        } else {
            if (const QStringList passed = UpdateModelAsUser(live); !passed.isEmpty())
                return {u"update passed over"_s, passed.join(u'\n') + u'\n' + text};
        }
        const QStringList again = live.Compare(false, way);
        if (!again.isEmpty())
            return {u"differs after one round"_s, again.join(u'\n') + u"\n--- first comparison\n"_s + text};
        QStringList changed;
        // What the model changed is left out of both sides.
        // A column given another collation keeps its values: only its
        // definition is left out.
        auto without = [](QStringList lines, const QStringList &columns, const QString &collated) {
            lines.removeIf([&](const QString &l) {
                for (const QString &c : columns)
                    if (l.startsWith(u"column: "_s + c + u" |"_s) || l.startsWith(c + u": "_s))
                        return true;
                return !collated.isEmpty() && l.startsWith(u"column: "_s + collated + u" |"_s);
            });
            return lines;
        };
        for (const QString &t : c.tables) {
            QStringList skip;
            if (!refused.contains(t)) {
                skip << added;
                if (widenedColumn.contains(t))
                    skip << widenedColumn.value(t);
            }
            const QString collated = refused.contains(t) ? QString() : collatedColumn.value(t).first;
            const QStringList now = without(
                mytest::MyTableFeatures(s, live.name, t) + mytest::MyTableRows(s, live.name, t), skip, collated);
            const QStringList was = without(before.value(t), skip, collated);
            for (const QString &l : was)
                if (!now.contains(l))
                    changed << t + u" lost: "_s + l;
            for (const QString &l : now)
                if (!was.contains(l))
                    changed << t + u" gained: "_s + l;
        }
        if (!changed.isEmpty())
            return {u"server features or rows changed"_s, changed.join(u'\n') + u'\n' + text};
        return {};
    }

};

// A failing case made smaller while it still fails: a drawn table fewer, an
// own table fewer (unless drawn).
inline std::pair<MyFeatureCase, Finding> ShrinkMyFeatureCase(MyFeatureRound &round, MyFeatureCase c, Finding f)
{
    for (bool smaller = true; smaller;) {
        smaller = false;
        QList<MyFeatureCase> tries;
        for (qsizetype i = 0; c.tables.size() > 1 && i < c.tables.size(); ++i) {
            MyFeatureCase s = c;
            s.tables.removeAt(i);
            tries << s;
        }
        for (qsizetype i = 0; i < c.own.tables.size(); ++i)
            if (!c.tables.contains(c.own.tables[i].name)) {
                MyFeatureCase s = c;
                const QString name = s.own.tables[i].name;
                s.own.tables.removeAt(i);
                // Nothing of the round's own may refer to what went.
                bool referred = false;
                for (const Table &t : std::as_const(s.own.tables))
                    for (const Fk &k : t.fks)
                        referred = referred || k.parent == name;
                for (const View &v : std::as_const(s.own.views))
                    referred = referred || v.table == name;
                if (!referred)
                    tries << s;
            }
        for (const MyFeatureCase &s : std::as_const(tries))
            if (const Finding g = round.Run(s); g && g.step == f.step) {
                c = s;
                f = g;
                smaller = true;
                break;
            }
    }
    return {c, f};
}

} // namespace syncrand
