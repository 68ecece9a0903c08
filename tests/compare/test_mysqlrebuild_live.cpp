// MariaDB: a table the synchronisation rebuilds keeps what the server holds
// on it beside the model (keys of tables outside the comparison, views of
// other databases, the counter, generated, zerofill and invisible columns,
// options, partitions, triggers, grants), or its rebuild is refused before
// the run, named and counted, the table left as it was.

#include <gtest/gtest.h>

#include <functional>

#include "common/sqltext.h"
#include "compare/livecompare.h"
#include "compare/syncrun.h"
#include "compare/myfeatures.h"
#include "compare/syncscript.h"
#include "db/forwarddb.h"
#include "forward/scriptrunner.h"
#include "migrate/insertexport.h"
#include "model/attribute.h"
#include "model/entity.h"

using namespace Qt::StringLiterals;
using namespace cmptest;

namespace {

// A nullable column put in the middle: the table is rebuilt.
void AddMiddleColumn(TkrModelInstance &m, const QString &table, const QString &name)
{
    TkrEntityInstance *e = LiveTable(m, table);
    auto *a = new TkrAttribute(e, m.MaxID());
    a->SetName(name);
    a->SetColumnName(name);
    a->SetDataType(u"INT"_s);
    e->Attributes().Move(e->Attributes().Count() - 1, 1);
}

// The tables, and around them what no model holds: a database of keys and
// views outside the comparison, a table of the same database left out of
// the model, a role with table and column grants.
QStringList FeatureSchema(const QString &db, const QString &other, const QString &role)
{
    const QString p = u'`' + db + u"`.`parent`"_s;
    return {
        u"CREATE TABLE "_s + p +
            u" (id int NOT NULL AUTO_INCREMENT PRIMARY KEY, a int, g int AS (a * 2) VIRTUAL, "
            u"s int AS (a + 1) PERSISTENT, z int(5) unsigned zerofill, hid int INVISIBLE DEFAULT 7, note varchar(10) INVISIBLE DEFAULT 'n', "
            u"t varchar(10) CHARACTER SET latin1 COLLATE latin1_bin, "
            u"upd timestamp NULL DEFAULT NULL ON UPDATE current_timestamp(), "
            u"CONSTRAINT chk_a CHECK (a >= 0)) "
            u"ENGINE=InnoDB AUTO_INCREMENT=1000 DEFAULT CHARSET=latin1 ROW_FORMAT=COMPACT COMMENT='parents'"_s,
        u"INSERT INTO "_s + p + u" (a, z, t, hid) VALUES (1, 3, 'x', 11), (2, 4, 'y', 12), (3, NULL, NULL, 13)"_s,
        // The counter stays above the highest key.
        u"DELETE FROM "_s + p + u" WHERE a = 3"_s,
        u"CREATE TRIGGER `"_s + db + u"`.parent_bi BEFORE INSERT ON "_s + p +
            u" FOR EACH ROW SET NEW.a = COALESCE(NEW.a, 0)"_s,
        u"CREATE TABLE `"_s + db + u"`.part (id int NOT NULL, k int NOT NULL, v varchar(5), PRIMARY KEY (id, k)) "
                                   u"PARTITION BY HASH (k) PARTITIONS 3"_s,
        u"INSERT INTO `"_s + db + u"`.part VALUES (1, 1, 'a'), (2, 2, 'b'), (3, 3, NULL)"_s,
        u"CREATE TABLE `"_s + other + u"`.child (id int PRIMARY KEY, pid int, CONSTRAINT fk_out FOREIGN KEY (pid) "
                                      u"REFERENCES "_s + p + u" (id) ON DELETE CASCADE)"_s,
        u"INSERT INTO `"_s + other + u"`.child VALUES (1, 1000), (2, 1001)"_s,
        u"CREATE VIEW `"_s + other + u"`.pv AS SELECT x.id, x.a, x.g, x.t FROM "_s + p + u" x"_s,
        u"CREATE USER IF NOT EXISTS "_s + role,
        u"GRANT SELECT ON "_s + p + u" TO "_s + role,
        u"GRANT UPDATE (a) ON "_s + p + u" TO "_s + role,
    };
}

QString AskMy(LiveCompare &live, const QString &sql)
{
    auto q = live.module->Session()->open(sql);
    EXPECT_TRUE(q) << sql.toStdString() << live.module->Session()->lastError().text.toStdString();
    return q && q->next() ? q->value(0).toString() : QString();
}

struct TMyFeatureDb
{
    bool Load()
    {
        if (!live.Load(kLiveMy, QString()))
            return false;
        other = live.dbs.Create("cmpo", u" CHARACTER SET utf8mb4"_s);
        role = u"'"_s + live.name.right(20) + u"_r'@'%'"_s;
        const QStringList failed = live.Exec(FeatureSchema(live.name, other, role));
        EXPECT_TRUE(failed.isEmpty()) << failed.join(u'\n').toStdString();
        live.ReadModel();
        // A table the model does not hold, with a key to the rebuilt one.
        EXPECT_TRUE(live.Exec({u"CREATE TABLE loose (id int PRIMARY KEY, pid int, CONSTRAINT fk_loose "
                               u"FOREIGN KEY (pid) REFERENCES parent (id))"_s,
                               u"INSERT INTO loose VALUES (1, 1001)"_s})
                        .isEmpty());
        return failed.isEmpty();
    }
    ~TMyFeatureDb()
    {
        if (!role.isEmpty() && live.module)
            live.Exec({u"DROP USER IF EXISTS "_s + role});
    }
    QStringList Snapshot(const QString &table, const QStringList &skip = {})
    {
        TkrDbSession &s = *live.module->Session();
        return mytest::MyTableFeatures(s, live.name, table, skip) + mytest::MyTableRows(s, live.name, table, skip);
    }

    LiveCompare live;
    QString other, role;
};

} // namespace

// The rebuild carries every feature: the next comparison finds nothing, the
// rows and the server's features are those of before, and the key from
// outside still refuses an orphan.
TEST(MyRebuildLive, RebuildCarriesWhatTheServerHolds)
{
    TMyFeatureDb f;
    auto &live = f.live;
    auto Snapshot = [&](const QString &t, const QStringList &skip = {}) { return f.Snapshot(t, skip); };
    const QString &other = f.other;
    if (!f.Load())
        return;
    const QStringList parentBefore = Snapshot(u"parent"_s), partBefore = Snapshot(u"part"_s);
    AddMiddleColumn(*live.model, u"parent"_s, u"added"_s);
    AddMiddleColumn(*live.model, u"part"_s, u"added"_s);
    const TSyncRun r = SyncAndRun(live, false, false);
    ASSERT_EQ(r.outcome, TkrScriptRun::Outcome::Finished) << r.text << '\n' << r.log.toStdString();
    EXPECT_EQ(r.ng, 0) << r.log.toStdString();
    EXPECT_TRUE(r.script.PassedOver.isEmpty()) << r.text;
    EXPECT_EQ(Snapshot(u"parent"_s, {u"added"_s}).join(u'\n').toStdString(), parentBefore.join(u'\n').toStdString())
        << r.text;
    EXPECT_EQ(Snapshot(u"part"_s, {u"added"_s}).join(u'\n').toStdString(), partBefore.join(u'\n').toStdString())
        << r.text;
    // The keys refer to the new table: an orphan is refused, a valid row taken.
    EXPECT_FALSE(live.Exec({u"INSERT INTO `"_s + other + u"`.child VALUES (3, 999)"_s}).isEmpty());
    EXPECT_FALSE(live.Exec({u"INSERT INTO loose VALUES (2, 999)"_s}).isEmpty());
    EXPECT_TRUE(live.Exec({u"INSERT INTO `"_s + other + u"`.child VALUES (4, 1001)"_s}).isEmpty());
    // The counter goes on where it was, the generated columns compute.
    EXPECT_TRUE(live.Exec({u"INSERT INTO parent (a) VALUES (5)"_s}).isEmpty());
    EXPECT_EQ(AskMy(live, u"SELECT concat(id, ',', g, ',', s) FROM parent WHERE a = 5"_s), u"1003,10,6"_s);
    const QStringList again = live.Compare(false, ddDatabase);
    EXPECT_TRUE(again.isEmpty()) << again.join(u'\n').toStdString();
}

// What cannot be carried refuses that table's rebuild before the run: the
// reason is named and counted, the table keeps its definition and rows,
// and the other tables' changes still go.
TEST(MyRebuildLive, RebuildThatCannotCarryIsRefusedNamed)
{
    struct TCase
    {
        const char *name;
        QStringList setup;
        std::function<void(TkrModelInstance &)> change;
        QString why;
    };
    const TCase cases[] = {
        {"a view of another database reads a dropped column",
         {},
         [](TkrModelInstance &m) { delete LiveColumn(m, u"parent"_s, u"t"_s); },
         u"ビュー"_s},
        {"a generated column changed",
         {},
         [](TkrModelInstance &m) { LiveColumn(m, u"parent"_s, u"g"_s)->SetDataType(u"BIGINT"_s); },
         u"生成列"_s},
        {"a key from outside refers to a changed column",
         {},
         [](TkrModelInstance &m) { LiveColumn(m, u"parent"_s, u"id"_s)->SetDataType(u"BIGINT"_s); },
         u"fk_out"_s},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TMyFeatureDb f;
        auto &live = f.live;
        auto Snapshot = [&](const QString &t) { return f.Snapshot(t); };
        if (!f.Load())
            return;
        ASSERT_TRUE(live.Exec(c.setup).isEmpty());
        live.ReadModel();
        const QStringList before = Snapshot(u"parent"_s);
        AddMiddleColumn(*live.model, u"parent"_s, u"added"_s);
        c.change(*live.model);
        AddMiddleColumn(*live.model, u"part"_s, u"added"_s);
        const TSyncRun r = SyncAndRun(live, false, false);
        const QString passed = r.script.PassedOver.join(u'\n');
        EXPECT_TRUE(passed.contains(u"parent"_s) && passed.contains(c.why)) << r.text;
        EXPECT_EQ(r.outcome, TkrScriptRun::Outcome::Finished) << r.text << '\n' << r.log.toStdString();
        EXPECT_EQ(Snapshot(u"parent"_s).join(u'\n').toStdString(), before.join(u'\n').toStdString()) << r.text;
        EXPECT_EQ(AskMy(live, u"SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = database() "
                              u"AND TABLE_NAME = 'part' AND COLUMN_NAME = 'added'"_s),
                  u"1"_s)
            << r.text;
    }
}

// A column a view of another database reads is not dropped: MariaDB would
// drop it without a word and leave the view broken. The drop is named and
// counted; the view still answers.
TEST(MyRebuildLive, ColumnAViewReadsIsNotDroppedSilently)
{
    TMyFeatureDb f;
    auto &live = f.live;
    if (!f.Load())
        return;
    delete LiveColumn(*live.model, u"parent"_s, u"t"_s);
    const TSyncRun r = SyncAndRun(live, false, false);
    const QString passed = r.script.PassedOver.join(u'\n');
    EXPECT_TRUE(passed.contains(u"pv"_s) && passed.contains(u"t"_s)) << r.text;
    EXPECT_EQ(r.outcome, TkrScriptRun::Outcome::Finished) << r.text << '\n' << r.log.toStdString();
    EXPECT_EQ(AskMy(live, u"SELECT COUNT(*) FROM `"_s + f.other + u"`.pv"_s), u"2"_s) << r.text;
}

// A change of a column whose clause the model cannot write (generated,
// zerofill, invisible) rewrites it from the model's clause and strips
// that: it is passed over, named, and the column stays as it was.
TEST(MyRebuildLive, ChangeOfAColumnTheModelCannotWriteIsNamed)
{
    const std::pair<const char *, QString> columns[] = {
        {"g", u"BIGINT"_s}, {"s", u"BIGINT"_s}, {"z", u"BIGINT UNSIGNED"_s}, {"hid", u"BIGINT"_s}};
    for (const auto &[column, type] : columns) {
        SCOPED_TRACE(column);
        TMyFeatureDb f;
        auto &live = f.live;
        if (!f.Load())
            return;
        const QStringList before = f.Snapshot(u"parent"_s);
        LiveColumn(*live.model, u"parent"_s, QString::fromLatin1(column))->SetDataType(type);
        const TSyncRun r = SyncAndRun(live, false, false);
        const QString passed = r.script.PassedOver.join(u'\n');
        EXPECT_TRUE(passed.contains(u"変更できません"_s) && passed.contains(QString::fromLatin1(column))) << r.text;
        EXPECT_EQ(r.outcome, TkrScriptRun::Outcome::Finished) << r.text << '\n' << r.log.toStdString();
        EXPECT_EQ(f.Snapshot(u"parent"_s).join(u'\n').toStdString(), before.join(u'\n').toStdString()) << r.text;
    }
}

// A system-versioned table is a table to every reader: the comparison, the
// object list, the INSERT export's list. A model that holds it finds no
// difference; a change the server would refuse without letting the history
// go (a rebuild, a column added or changed) is named before the run and the
// table keeps its definition, rows and history.
TEST(MyRebuildLive, SystemVersionedTableIsReadAsATableAndItsChangesNamed)
{
    LiveCompare live;
    if (!live.Load(kLiveMy, QString()))
        return;
    ASSERT_EQ(live.Exec({u"CREATE TABLE hist (id int PRIMARY KEY, v int, w varchar(10))"_s,
                         u"INSERT INTO hist VALUES (1, 10, 'a'), (2, 20, 'b')"_s,
                         u"CREATE TABLE plain (id int PRIMARY KEY, v int)"_s}),
              QStringList());
    live.ReadModel();
    // Made versioned after the model was read: the model holds it as the user designed it.
    ASSERT_EQ(
        live.Exec({u"ALTER TABLE hist ADD SYSTEM VERSIONING"_s, u"UPDATE hist SET v = 11 WHERE id = 1"_s}),
        QStringList());
    EXPECT_EQ(live.Compare(true, ddDatabase), QStringList());
    EXPECT_TRUE(live.log.join(u'\n').contains(u"SYSTEM VERSIONING"_s)) << live.log.join(u'\n').toStdString();

    bool listed = false;
    for (const TkrDbObjectRef &o : live.module->ListObjects(live.name))
        listed = listed || (o.name == u"hist"_s && o.kind == TkrDbObjectRef::Table);
    EXPECT_TRUE(listed);
    QList<TkrInsertListRow> rows;
    QString error;
    ASSERT_TRUE(ListInsertTables(*live.module->Session(), dtMySQL, false, {live.name}, 0, {}, rows, error))
        << error.toStdString();
    bool exported = false;
    for (const TkrInsertListRow &r : rows)
        exported = exported || (r.Table == u"hist"_s && r.Type == u"TABLE"_s);
    EXPECT_TRUE(exported);

    TkrDbSession &s = *live.module->Session();
    auto state = [&] {
        return mytest::MyTableFeatures(s, live.name, u"hist"_s) +
               mytest::MyTableRows(s, live.name, u"hist"_s) +
               QStringList{AskMy(live, u"SELECT COUNT(*) FROM hist FOR SYSTEM_TIME ALL"_s)};
    };
    const QStringList before = state();
    const std::pair<const char *, std::function<void(TkrModelInstance &)>> changes[] = {
        {"a column in the middle (rebuild)",
         [](TkrModelInstance &m) { AddMiddleColumn(m, u"hist"_s, u"added"_s); }},
        {"a column at the end",
         [](TkrModelInstance &m) {
             TkrEntityInstance *e = LiveTable(m, u"hist"_s);
             auto *a = new TkrAttribute(e, m.MaxID());
             a->SetName(u"added"_s);
             a->SetColumnName(u"added"_s);
             a->SetDataType(u"INT"_s);
         }},
        {"a column made longer",
         [](TkrModelInstance &m) { LiveColumn(m, u"hist"_s, u"w"_s)->SetDataLength(20); }},
        {"a column dropped", [](TkrModelInstance &m) { delete LiveColumn(m, u"hist"_s, u"w"_s); }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        live.ReadModel();
        change(*live.model);
        AddMiddleColumn(*live.model, u"plain"_s, u"added"_s);
        const TSyncRun r = SyncAndRun(live, false, false);
        const QString passed = r.script.PassedOver.join(u'\n');
        EXPECT_TRUE(passed.contains(u"hist"_s) && passed.contains(u"システムバージョン管理"_s)) << r.text;
        EXPECT_EQ(r.outcome, TkrScriptRun::Outcome::Finished) << r.text << '\n' << r.log.toStdString();
        EXPECT_EQ(r.ng, 0) << r.log.toStdString();
        EXPECT_EQ(state(), before) << r.text;
        EXPECT_EQ(AskMy(live,
                        u"SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = database() "
                        u"AND TABLE_NAME = 'plain' AND COLUMN_NAME = 'added'"_s),
                  u"1"_s)
            << r.text;
        for (const QString &bk : r.script.BackupTables)
            live.Exec({u"DROP TABLE "_s + bk});
        live.Exec({u"ALTER TABLE plain DROP COLUMN added"_s});
    }
}
