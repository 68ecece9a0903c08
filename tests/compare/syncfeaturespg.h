#pragma once
// Seeded random rounds of the synchronisation over the PostgreSQL
// server-feature schema: tables that carry identity, generated columns,
// partitions, grants, keys and views from outside the model are drawn and
// changed, in the model (the script rebuilds them) or in the database (the
// model follows). After one round the comparison finds nothing, every row
// and column's values are kept, and each table's server-side features are
// as before. A table whose rebuild cannot carry what it holds is named as
// passed over and stays as it was.
//
// KR_SYNC_FEATURE_ROUNDS (rounds per direction, default 4),
// KR_SYNC_FEATURE_SECONDS (time per direction, default 20), KR_SYNC_SEED
// (the first seed). A failing seed prints itself, shrinks and prints the
// smaller case.

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <random>

#include "common/sqltext.h"
#include "compare/livecompare.h"
#include "compare/modelupdate.h"
#include "compare/pgfeatures.h"
#include "compare/syncscript.h"
#include "db/forwarddb.h"
#include "forward/scriptrunner.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/view.h"
#include "support/shrinkcase.h"

namespace syncfeat {

using namespace Qt::StringLiterals;

inline const QString kFixture = u"../serverfeatures/postgresql.sql"_s;

enum class Dir { Model, Database };

// One change of a table: in the model, a column put between others or the
// last moved to the front (both rebuild the table); in the database, a
// column added at the end or a text column made longer.
struct Change
{
    enum Kind { MiddleColumn, MoveLast, AddColumn, Widen } kind = MiddleColumn;
    QString table;
    QString column; // Widen: the column
    int at = 1;
};

struct Case
{
    quint64 seed = 0;
    Dir dir = Dir::Model;
    QList<Change> changes;
};

struct Finding
{
    QString step;
    QString detail;
    explicit operator bool() const { return !step.isEmpty(); }
};

// Tables and views named ext_* stay outside the model, as the schema's
// comment says; names that are no plain lower-case word take part unless
// switched off (KR_SYNC_SWITCHES=-feature_odd_names).
inline bool OddName(const QString &n)
{
    static const QRegularExpression plain(u"^[a-z_][a-z0-9_]*$"_s);
    return !plain.match(n).hasMatch();
}

inline bool OddNamesOn()
{
    const QString env = qEnvironmentVariable("KR_SYNC_SWITCHES");
    return !env.contains(u"-feature_odd_names"_s);
}

inline void LeaveOutside(TkrModelInstance &m)
{
    QList<TkrEntityInstance *> tables;
    for (TkrEntityInstance *e : m.Entities())
        if (e->PhysicalName().startsWith(u"ext_"_s) || (!OddNamesOn() && OddName(e->PhysicalName())))
            tables << e;
    QList<TkrViewInstance *> views;
    for (TkrViewInstance *v : m.Views())
        if (v->PhysicalName().startsWith(u"ext_"_s) || (!OddNamesOn() && OddName(v->PhysicalName())))
            views << v;
    qDeleteAll(views);
    qDeleteAll(tables);
}

inline bool FixtureThere()
{
    return QFile::exists(cattest::FixturePath(kFixture));
}

inline QString CaseText(const Case &c)
{
    QStringList out{u"seed %1, %2 direction"_s.arg(c.seed).arg(c.dir == Dir::Model ? u"model"_s : u"database"_s)};
    for (const Change &ch : c.changes) {
        static const char *kinds[] = {"column between others", "last column to the front", "column added",
                                      "text column longer"};
        out << u"  %1: %2%3"_s.arg(ch.table, QString::fromLatin1(kinds[ch.kind]),
                                   ch.column.isEmpty() ? QString() : u" ("_s + ch.column + u')');
    }
    return out.join(u'\n');
}

class Round
{
public:
    // The tables of the schema as the model reads them, with their
    // character columns, from one load of the fixture.
    bool Prepare()
    {
        cmptest::LiveCompare live;
        if (!live.Load(cmptest::kLivePg, kFixture))
            return false;
        LeaveOutside(*live.model);
        for (const TkrEntityInstance *e : live.model->Entities()) {
            QStringList texts;
            for (const TkrAttribute *a : e->Attributes())
                if (a->DataType().toUpper() == u"VARCHAR"_s && a->DataLength() > 0)
                    texts << a->ColumnName();
            FTables << e->PhysicalName();
            FTexts.insert(e->PhysicalName(), texts);
        }
        return !FTables.isEmpty();
    }

    Case Make(quint64 seed) const
    {
        std::mt19937_64 gen(seed);
        auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(gen)); };
        Case c;
        c.seed = seed;
        c.dir = pick(2) ? Dir::Model : Dir::Database;
        const int want = 1 + pick(3);
        for (int i = 0; i < want; ++i) {
            Change ch;
            ch.table = FTables[pick(int(FTables.size()))];
            if (c.dir == Dir::Model) {
                ch.kind = pick(2) ? Change::MiddleColumn : Change::MoveLast;
                ch.at = 1;
            } else {
                const QStringList &texts = FTexts.value(ch.table);
                ch.kind = texts.isEmpty() || pick(2) ? Change::AddColumn : Change::Widen;
                if (ch.kind == Change::Widen)
                    ch.column = texts[pick(int(texts.size()))];
            }
            c.changes << ch;
        }
        return c;
    }

    Finding Run(const Case &c)
    {
        cmptest::LiveCompare live;
        if (!live.Load(cmptest::kLivePg, kFixture))
            return {u"setup"_s, u"no server"_s};
        LeaveOutside(*live.model);
        if (const QStringList fresh = live.Compare(false, ddModel); !fresh.isEmpty())
            return {u"fresh read differs"_s, fresh.join(u'\n')};
        TkrDbSession &s = *live.module->Session();
        const QStringList tables = Tables(s);
        QHash<QString, QStringList> before;
        for (const QString &t : tables)
            before.insert(t, pgfeat::Snapshot(s, t) + Sums(s, t));
        QSet<QString> refused; // tables whose rebuild carries what it cannot
        QHash<QString, QList<TkrAttribute *>> order; // the model's columns before
        int added = 0;
        for (const Change &ch : c.changes) {
            TkrEntityInstance *e = cmptest::LiveTable(*live.model, ch.table);
            if (!e)
                continue;
            if (!order.contains(ch.table)) {
                QList<TkrAttribute *> cols;
                for (TkrAttribute *a : e->Attributes())
                    cols << a;
                order.insert(ch.table, cols);
            }
            const QString name = u"rnd_col_%1"_s.arg(++added);
            const QString table = u"public."_s + QuoteIdent(ch.table);
            switch (ch.kind) {
            case Change::MiddleColumn: {
                auto *a = new TkrAttribute(e, live.model->MaxID());
                a->SetName(name);
                a->SetColumnName(name);
                a->SetDataType(u"INTEGER"_s);
                e->Attributes().Move(e->Attributes().Count() - 1,
                                     std::min<qsizetype>(ch.at, e->Attributes().Count() - 1));
                break;
            }
            case Change::MoveLast:
                if (e->Attributes().Count() < 2)
                    continue;
                e->Attributes().Move(e->Attributes().Count() - 1, 0);
                break;
            case Change::AddColumn:
                if (const QStringList f = live.Exec({u"ALTER TABLE %1 ADD COLUMN %2 integer"_s.arg(table, name)});
                    !f.isEmpty())
                    return {u"setup"_s, f.join(u'\n')};
                break;
            case Change::Widen:
                // A column a view reads keeps its type: the server refuses,
                // and the round goes on without the change.
                live.Exec({u"ALTER TABLE %1 ALTER COLUMN %2 TYPE varchar(%3)"_s.arg(
                    table, QuoteIdent(ch.column), QString::number(e->Attributes().Count() + 200))});
                break;
            }
            if (c.dir == Dir::Model && Uncarried(s, table))
                refused.insert(ch.table);
        }
        const TCompDefault side = c.dir == Dir::Model ? ddDatabase : ddModel;
        const QStringList first = live.Compare(false, side);
        if (first.isEmpty())
            return {};
        QString text = first.join(u'\n');
        if (c.dir == Dir::Model) {
            TkrSyncOptions options = LiveSyncOptions(live.setup, live.module.get());
            TkrSyncScript script;
            try {
                script = CreateSyncScript(*live.tree, *live.model, *live.dbSide, options);
            } catch (const std::exception &x) {
                return {u"script raised"_s, QString::fromUtf8(x.what()) + u'\n' + text};
            }
            text += u"\n--- script\n"_s + script.Lines.join(u'\n');
            // Exactly the tables that hold what a rebuild cannot carry are
            // passed over, each by name.
            const QString passed = script.PassedOver.join(u'\n');
            for (const QString &t : std::as_const(refused))
                if (!passed.contains(t))
                    return {u"refusal not named"_s, t + u'\n' + passed + u'\n' + text};
            if (script.PassedOver.size() != refused.size())
                return {u"script passed over"_s, passed + u'\n' + text};
            if (const auto run = cmptest::RunSyncScript(live, script); !run.Ok())
                return {u"statement refused"_s, run.Said() + u'\n' + text};
            for (const QString &bk : script.BackupTables)
                live.Exec({u"DROP TABLE "_s + bk});
            // A refused table stays a difference: the model takes its
            // change back before the next comparison.
            for (const QString &t : std::as_const(refused)) {
                TkrEntityInstance *e = cmptest::LiveTable(*live.model, t);
                const QList<TkrAttribute *> was = order.value(t);
                for (qsizetype i = e->Attributes().Count() - 1; i >= 0; --i)
                    if (!was.contains(e->Attributes()[i]))
                        delete e->Attributes()[i];
                for (qsizetype i = 0; i < was.size(); ++i)
                    e->Attributes().Move(e->Attributes().IndexOf(was[i]), i);
            }
        } else {
            if (const QStringList passed = UpdateModelAsUser(live); !passed.isEmpty())
                return {u"update passed over"_s, passed.join(u'\n') + u'\n' + text};
        }
        const QStringList again = live.Compare(false, side);
        if (!again.isEmpty())
            return {u"differs after one round"_s, again.join(u'\n') + u"\n--- first comparison\n"_s + text};
        QStringList changed;
        for (const QString &t : tables)
            changed << pgfeat::Differences(before.value(t), pgfeat::Snapshot(s, t) + Sums(s, t));
        if (!changed.isEmpty())
            return {u"server features or rows changed"_s, changed.join(u'\n') + u'\n' + text};
        return {};
    }

    // Smaller cases: a change fewer.
    static QList<Case> Smaller(const Case &c)
    {
        QList<Case> out;
        for (qsizetype i = 0; c.changes.size() > 1 && i < c.changes.size(); ++i) {
            Case s = c;
            s.changes.removeAt(i);
            out << s;
        }
        return out;
    }

private:
    static QString QuoteIdent(const QString &n) { return u'"' + QString(n).replace(u'"', u"\"\""_s) + u'"'; }

    QStringList Tables(TkrDbSession &s) const
    {
        return pgfeat::Ask(s, u"select format('%I.%I', n.nspname, c.relname) from pg_class c join pg_namespace n "
                              u"on n.oid = c.relnamespace where c.relkind in ('r', 'p') and n.nspname not in "
                              u"('pg_catalog', 'information_schema') and n.nspname not like 'pg_toast%' order by 1"_s);
    }

    // The table's row count and per column a hash of its sorted values.
    static QStringList Sums(TkrDbSession &s, const QString &table)
    {
        QStringList out = pgfeat::Ask(s, u"select 'rows ' || count(*) from "_s + table);
        const QStringList cols =
            pgfeat::Ask(s, u"select quote_ident(attname) from pg_attribute where attrelid = '"_s +
                               QString(table).replace(u'\'', u"''"_s) +
                               u"'::regclass and attnum > 0 and not attisdropped and attname not like 'rnd_col_%'"_s);
        for (const QString &c : cols) {
            const QStringList v = pgfeat::Ask(
                s, u"select md5(coalesce(string_agg(%1::text, ',' order by %1::text), '') || ':' || count(%1)) from %2"_s
                       .arg(c, table));
            out << u"sum "_s + c + u' ' + v.join(u',');
        }
        return out;
    }

    // What the server holds for the table that a rebuild cannot carry.
    static bool Uncarried(TkrDbSession &s, const QString &table)
    {
        const QString oid = u"'"_s + QString(table).replace(u'\'', u"''"_s) + u"'::regclass"_s;
        return pgfeat::Ask(s, u"select c.relkind = 'p' or c.relispartition or c.reloftype <> 0 or "
                              u"c.relrowsecurity or exists (select 1 from pg_inherits h where h.inhrelid = c.oid "
                              u"or h.inhparent = c.oid) or exists (select 1 from pg_policy p where p.polrelid = c.oid) "
                              u"or exists (select 1 from pg_statistic_ext x where x.stxrelid = c.oid) or exists "
                              u"(select 1 from pg_publication_rel p where p.prrelid = c.oid) or exists (select 1 "
                              u"from pg_depend d where d.refobjid = c.reltype and d.deptype = 'n') or exists (select 1 "
                              u"from pg_constraint k where k.conrelid = c.oid and not k.convalidated) "
                              u"from pg_class c where c.oid = "_s +
                                  oid)
                   .join(QString())
                   .startsWith(u't');
    }

    QStringList FTables;
    QHash<QString, QStringList> FTexts;
};

} // namespace syncfeat
