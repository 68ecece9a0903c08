// Seeded random schemas with rows on both live servers, changed at random in
// the model or in the database, synchronised in one round: afterwards the
// comparison finds nothing, every row and every surviving column's values
// are kept, and no statement was refused.
//
// KR_SYNC_ROUNDS (rounds per server and direction, default 5), KR_SYNC_SECONDS
// (time per server and direction, default 10), KR_SYNC_SEED (the first seed, default 1;
// "time" for one from the clock), KR_SYNC_SWITCHES (see syncrandom.h). A
// failing seed prints itself, shrinks and prints the small case.

#include <gtest/gtest.h>

#include <QDateTime>

#include <algorithm>
#include <random>

#include "compare/syncfeaturespg.h"
#include "compare/syncmatrixpg.h"
#include "compare/syncrandom.h"
#include "compare/syncrandom_my.h"

using namespace Qt::StringLiterals;
using namespace syncrand;

namespace {

// An unset variable, or text that is no whole number, leaves ok false and gives the fallback. A
// value that parses is taken as it stands: KR_SYNC_ROUNDS=0 runs no round, and the count check at
// the end of the runner then fails.
int EnvInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

// Text that is no unsigned number gives 1 as well, so a plain run draws the same seeds each time.
// Each runner calls this for itself: with "time" two tests start from different seeds, and only
// the printed seed makes a run repeatable.
quint64 FirstSeed()
{
    const QString env = qEnvironmentVariable("KR_SYNC_SEED");
    if (env == u"time"_s)
        return quint64(QDateTime::currentMSecsSinceEpoch());
    bool ok = false;
    const quint64 v = env.toULongLong(&ok);
    return ok ? v : 1;
}

// Walks the seeds upward from the first, builds a case from each and runs those of the wanted
// direction through one Round. It ends at the round count, the time budget or the 100000th seed,
// whichever comes first, or at the first finding, which is printed, shrunk and printed again.
void RunRounds(const cmptest::LiveServer &server, Direction dir)
{
    // The switches, MakeCase and CaseText all take this flag. It has to agree with the server
    // given to Round, or the cases would be made for the other kind of server.
    const bool pg = server.type == dtPostgreSQL;
    const Switches on(pg);
    const int rounds = EnvInt("KR_SYNC_ROUNDS", 5);
    // Widened to 64 bits before the multiplication: as an int, anything above 2147483 seconds
    // would overflow. The default of 10 gives 10000 milliseconds.
    const qint64 budget = qint64(EnvInt("KR_SYNC_SECONDS", 10)) * 1000;
    const quint64 first = FirstSeed();
    Round round(server);
    // Read only at the head of the loop: a round once begun runs to its end, so the total can pass
    // the budget by one round.
    QElapsedTimer clock;
    clock.start();
    int run = 0;
    // Seeds are drawn until enough of this direction came up.
    for (quint64 seed = first; run < rounds && clock.elapsed() < budget && seed < first + 100000; ++seed) {
        const Case c = MakeCase(seed, pg, on);
        // Passed-over seeds do not count as rounds. A seed that is reported has been through this
        // filter, so the replay works in the same test: with KR_SYNC_SEED=7 and KR_SYNC_ROUNDS=1
        // the loop runs case 7 first, run becomes 1 and the loop ends. The test of the other
        // direction would move on from 7 to a later seed.
        if (c.dir != dir || c.changes.isEmpty())
            continue;
        ++run;
        const Finding f = round.Run(c);
        if (!f)
            continue;
        // ADD_FAILURE does not leave the function. The full case is written before the shrinking
        // starts, so it is in the output even if the shrinking is cut short.
        ADD_FAILURE() << "seed " << seed << " (replay: KR_SYNC_SEED=" << seed << " KR_SYNC_ROUNDS=1) "
                      << f.step.toStdString() << "\n"
                      << CaseText(c, pg).toStdString() << "\n"
                      << f.detail.toStdString();
        // Shrinking runs cases again on the same Round and has its own limit, 60 seconds unless
        // set otherwise, which does not come out of the round budget.
        const auto [small, g] = Shrink(round, c, f, qint64(EnvInt("KR_SYNC_SHRINK_SECONDS", 60)) * 1000);
        ADD_FAILURE() << "shrunk: " << g.step.toStdString() << "\n"
                      << CaseText(small, pg).toStdString() << "\n"
                      << g.detail.toStdString();
        // One finding ends the test; later seeds are not tried, and the summary and the count
        // check below are not reached.
        return;
    }
    std::cout << (pg ? "PostgreSQL" : "MariaDB") << ", "
              << (dir == Direction::Database ? "database" : "model") << " direction: " << run
              << " rounds from seed " << first << ", switches off: " << on.Off().join(u", "_s).toStdString()
              << std::endl;
    // A run that found no case to try must not pass as a success.
    EXPECT_GT(run, 0);
}

} // namespace

namespace {

// MariaDB's server-feature schema: the same bounds, seeds and replay.
void RunMyFeatureRounds(Direction dir)
{
    // False is the same flag as pg in RunRounds: the switches for MariaDB.
    const Switches on(false);
    const int rounds = EnvInt("KR_SYNC_ROUNDS", 5);
    const qint64 budget = qint64(EnvInt("KR_SYNC_SECONDS", 10)) * 1000;
    const quint64 first = FirstSeed();
    MyFeatureRound round;
    QElapsedTimer clock;
    clock.start();
    int run = 0;
    // The bound is 1000 seeds here, against 100000 in RunRounds. Seeds of the other direction use
    // it up as well, without counting as rounds.
    for (quint64 seed = first; run < rounds && clock.elapsed() < budget && seed < first + 1000; ++seed) {
        const MyFeatureCase c = MakeMyFeatureCase(seed, on);
        if (c.dir != dir)
            continue;
        ++run;
        const Finding f = round.Run(c);
        if (f) {
            ADD_FAILURE() << "seed " << seed << " (replay: KR_SYNC_SEED=" << seed << " KR_SYNC_ROUNDS=1) "
                          << f.step.toStdString() << "\n"
                          << MyFeatureCaseText(c).toStdString() << "\n"
                          << f.detail.toStdString();
            // No time limit is handed over here, unlike in the other two runners.
            const auto [small, g] = ShrinkMyFeatureCase(round, c, f);
            ADD_FAILURE() << "shrunk: " << g.step.toStdString() << "\n"
                          << MyFeatureCaseText(small).toStdString() << "\n"
                          << g.detail.toStdString();
            return;
        }
    }
    std::cout << "MariaDB server features, " << (dir == Direction::Database ? "database" : "model")
              << " direction: " << run << " rounds from seed " << first << std::endl;
    EXPECT_GT(run, 0);
}

} // namespace

TEST(SyncRandomLive, MariaDBServerFeaturesDatabaseDirection)
{
    RunMyFeatureRounds(Direction::Database);
}

TEST(SyncRandomLive, MariaDBServerFeaturesModelDirection)
{
    RunMyFeatureRounds(Direction::Model);
}

TEST(SyncRandomLive, PostgreSQLDatabaseDirection)
{
    RunRounds(cmptest::kLivePg, Direction::Database);
}

TEST(SyncRandomLive, PostgreSQLModelDirection)
{
    RunRounds(cmptest::kLivePg, Direction::Model);
}

// The server-feature schema's tables, rebuilt by the script or followed by
// the model.
namespace {

// GTEST_SKIP returns from this function only, not from the test that called it, so the function
// has to stay void and code added to a test after the call would still run. Mind the direction:
// syncfeat::Dir is reported below as the side that was changed, while Direction in the known cases
// names the side that takes the change.
void RunFeatureRounds(syncfeat::Dir dir)
{
    if (!syncfeat::FixtureThere())
        GTEST_SKIP() << "no server-feature schema";
    syncfeat::Round round;
    // Prepare comes before Make and Run. When it returns false the function ends here, before the
    // count check and without adding a failure of its own.
    if (!round.Prepare())
        return;
    // Rounds and seconds have variables of their own here, but the seed is the shared
    // KR_SYNC_SEED. That is why the replay text below names KR_SYNC_FEATURE_ROUNDS.
    const int rounds = EnvInt("KR_SYNC_FEATURE_ROUNDS", 4);
    const qint64 budget = qint64(EnvInt("KR_SYNC_FEATURE_SECONDS", 20)) * 1000;
    const quint64 first = FirstSeed();
    QElapsedTimer clock;
    clock.start();
    int run = 0;
    for (quint64 seed = first; run < rounds && clock.elapsed() < budget && seed < first + 1000; ++seed) {
        const syncfeat::Case c = round.Make(seed);
        if (c.dir != dir)
            continue;
        ++run;
        const syncfeat::Finding f = round.Run(c);
        if (!f)
            continue;
        ADD_FAILURE() << "seed " << seed << " (replay: KR_SYNC_SEED=" << seed << " KR_SYNC_FEATURE_ROUNDS=1) "
                      << f.step.toStdString() << "\n"
                      << syncfeat::CaseText(c).toStdString() << "\n"
                      << f.detail.toStdString();
        // The first function offers smaller cases, the second runs one and returns its finding.
        // The round is captured by reference, so the candidates run on the one already prepared
        // instead of preparing another.
        const auto [small, g] = krtest::ShrinkCase(
            c, f, qint64(EnvInt("KR_SYNC_SHRINK_SECONDS", 60)) * 1000,
            [](const syncfeat::Case &x, const syncfeat::Finding &) { return syncfeat::Round::Smaller(x); },
            [&round](const syncfeat::Case &x) { return round.Run(x); });
        ADD_FAILURE() << "shrunk: " << g.step.toStdString() << "\n"
                      << syncfeat::CaseText(small).toStdString() << "\n"
                      << g.detail.toStdString();
        return;
    }
    std::cout << "PostgreSQL server features, " << (dir == syncfeat::Dir::Model ? "model" : "database")
              << " changed: " << run << " rounds from seed " << first << std::endl;
    EXPECT_GT(run, 0);
}

} // namespace

TEST(SyncRandomLive, PostgreSQLServerFeaturesModelChanged)
{
    RunFeatureRounds(syncfeat::Dir::Model);
}

TEST(SyncRandomLive, PostgreSQLServerFeaturesDatabaseChanged)
{
    RunFeatureRounds(syncfeat::Dir::Database);
}

TEST(SyncRandomLive, MariaDBDatabaseDirection)
{
    RunRounds(cmptest::kLiveMy, Direction::Database);
}

TEST(SyncRandomLive, MariaDBModelDirection)
{
    RunRounds(cmptest::kLiveMy, Direction::Model);
}

// The same on a server that folds table names, as Windows servers do.
TEST(SyncRandomLive, MariaDBFoldingTableNamesDatabaseDirection)
{
    RunRounds(cmptest::kLiveMyLc, Direction::Database);
}

TEST(SyncRandomLive, MariaDBFoldingTableNamesModelDirection)
{
    RunRounds(cmptest::kLiveMyLc, Direction::Model);
}

// --- Small cases that once failed, kept as they shrank ----------------------

namespace {

// The type stays at Col's default. SmallTable writes a bare number for any type but Varchar, so
// this relies on that default taking numbers.
syncrand::Col IntCol(const QString &name, bool notNull = false)
{
    syncrand::Col c;
    c.name = name;
    c.notNull = notNull;
    return c;
}

// Nullable and without a default unless the caller sets them. Used in a SmallTable, len must hold
// 'r' and the row number: two characters for the three default rows.
syncrand::Col TextCol(const QString &name, int len)
{
    syncrand::Col c;
    c.name = name;
    c.type = Type::Varchar;
    c.len = len;
    return c;
}

// A table keyed by its first column, with a row per value of it; the other
// columns hold the row's number (text columns 'r' and the number).
syncrand::Table SmallTable(const QString &name, const QList<syncrand::Col> &cols, int rows = 3)
{
    // cols must not be empty, since its first entry becomes the key. Values are SQL literals, with
    // text already quoted: columns id and qty with three rows give (1, 1), (2, 2), (3, 3). Because
    // each table counts from 1, a child's ref finds its parent's id as long as the parent has at
    // least as many rows.
    syncrand::Table t;
    t.name = name;
    t.pkName = u"pk_"_s + name;
    t.cols = cols;
    t.pk = {cols[0].name};
    for (int i = 1; i <= rows; ++i) {
        QHash<QString, QString> row;
        for (const syncrand::Col &c : cols)
            row.insert(c.name, c.type == Type::Varchar ? u"'r%1'"_s.arg(i) : QString::number(i));
        t.rows << row;
    }
    return t;
}

// The pg flag picks both the server and the form in which a failing case is printed. make is a
// function so that a case is built only when its turn comes.
struct KnownCase
{
    const char *name;
    bool pg;
    std::function<Case()> make;
};

// Fills what the kinds share; callers then set newCol, newCheck, newTable or after as the kind
// needs. text carries the name of the check or key to drop, and for SetComment the new comment,
// where none means removal.
Change Changing(Kind kind, const QString &table, const QString &col = {}, const QString &text = {})
{
    Change c;
    c.kind = kind;
    c.table = table;
    c.col = col;
    c.text = text;
    return c;
}

// dir is the side that takes the changes: Direction::Database for a change made in the model,
// Direction::Model for one made in the database. Views are not a parameter; a case that needs one
// adds it to c.plan.views afterwards.
Case Made(Direction dir, const QList<syncrand::Table> &tables, const QList<Change> &changes)
{
    Case c;
    c.dir = dir;
    c.plan.tables = tables;
    c.changes = changes;
    return c;
}

// A table that refers to one the schema has, made in the database.
Case NewChildTable()
{
    // The child stands only in the change, not in the plan, so it does not exist before the round.
    // It gets no rows; its key points at the parent's primary key.
    Change c = Changing(Kind::AddTable, u"child"_s);
    c.newTable = SmallTable(u"child"_s, {IntCol(u"id"_s, true), IntCol(u"ref"_s)}, 0);
    c.newTable.fks << syncrand::Fk{u"fk_ref"_s, {u"ref"_s}, u"parent"_s, {u"id"_s}};
    return Made(Direction::Model, {SmallTable(u"parent"_s, {IntCol(u"id"_s, true)})}, {c});
}

// A NOT NULL column with a default between the key and the rest: the
// table is made again.
Change ColumnAfterKey(const QString &table)
{
    // PostgreSQL's ADD COLUMN can only append, so a place in the middle needs a rebuild. The table
    // must therefore have a column after its key, as the qty in the callers' tables: id, qty
    // becomes id, note, qty. The default fills the rows already there, which NOT NULL would
    // otherwise refuse. A table whose key is not called id has to replace after.
    Change add = Changing(Kind::AddColumn, table);
    add.newCol = TextCol(u"note"_s, 20);
    add.newCol.notNull = true;
    add.newCol.def = u"'x'"_s;
    add.atEnd = false;
    add.after = u"id"_s;
    return add;
}

// The table that refers to another dropped, the other made again: the
// dropped table's key does not come back.
Case ReferrerDroppedParentRebuilt()
{
    // The child's rows refer to parents 1 to 3, so the key is in use when its table is dropped and
    // the parent made again.
    syncrand::Table child = SmallTable(u"child"_s, {IntCol(u"id"_s, true), IntCol(u"ref"_s)});
    child.fks << syncrand::Fk{u"fk_ref"_s, {u"ref"_s}, u"parent"_s, {u"id"_s}};
    return Made(Direction::Database,
                {SmallTable(u"parent"_s, {IntCol(u"id"_s, true), IntCol(u"qty"_s)}), child},
                {Changing(Kind::DropTable, u"child"_s), ColumnAfterKey(u"parent"_s)});
}

// A column moved to the front and another added at the end, in the model:
// the database's columns come in the model's order in the same round.
Case MovedAndAdded()
{
    syncrand::Table t =
        SmallTable(u"stock"_s, {IntCol(u"id"_s, true), IntCol(u"a"_s), IntCol(u"b"_s), IntCol(u"c"_s)});
    // after stays unset, which means the front: id, a, b, c becomes c, id, a, b, and the added
    // column then makes it c, id, a, b, note.
    Change move = Changing(Kind::MoveColumn, u"stock"_s, u"c"_s);
    Change add = Changing(Kind::AddColumn, u"stock"_s);
    add.newCol = TextCol(u"note"_s, 20);
    return Made(Direction::Database, {t}, {move, add});
}

// A one-column check dropped and one of the same condition added under
// another name: the name is part of what the other side must take.
Case CheckRenamed(Direction dir)
{
    // Both checks are built on qty alike, so only the name differs. A comparison by condition
    // alone would see nothing to do.
    syncrand::Table t = SmallTable(u"stock"_s, {IntCol(u"id"_s, true), IntCol(u"qty"_s)});
    t.checks << Check{u"ck_qty"_s, u"qty"_s};
    Change add = Changing(Kind::AddCheck, u"stock"_s, u"qty"_s);
    add.newCheck = Check{u"ck_new"_s, u"qty"_s};
    return Made(dir, {t}, {Changing(Kind::DropCheck, u"stock"_s, {}, u"ck_qty"_s), add});
}

// A column added with a check on it, in the model.
Case CheckOnNewColumn()
{
    // The default gives the three existing rows a value in the new column. The column comes before
    // the check in the list because the check refers to it.
    Change add = Changing(Kind::AddColumn, u"stock"_s);
    add.newCol = IntCol(u"amount"_s);
    add.newCol.def = u"0"_s;
    Change check = Changing(Kind::AddCheck, u"stock"_s, u"amount"_s);
    check.newCheck = Check{u"ck_amount"_s, u"amount"_s};
    return Made(Direction::Database, {SmallTable(u"stock"_s, {IntCol(u"id"_s, true)})}, {add, check});
}

} // namespace

// Each case gets one run and no shrinking, being small already. EXPECT rather than ASSERT lets the
// remaining cases run after one fails, and the trace names the one that did.
TEST(SyncRandomLive, KnownCases)
{
    const QList<KnownCase> cases = {
        {"check added, MariaDB", false,
         [] {
             Change c = Changing(Kind::AddCheck, u"stock"_s, u"qty"_s);
             c.newCheck = Check{u"ck_qty"_s, u"qty"_s};
             return Made(Direction::Database,
                         {SmallTable(u"stock"_s, {IntCol(u"id"_s, true), IntCol(u"qty"_s)})}, {c});
         }},
        {"check dropped, MariaDB", false,
         [] {
             syncrand::Table t = SmallTable(u"stock"_s, {IntCol(u"id"_s, true), IntCol(u"qty"_s)});
             t.checks << Check{u"ck_qty"_s, u"qty"_s};
             return Made(Direction::Database, {t}, {Changing(Kind::DropCheck, u"stock"_s, {}, u"ck_qty"_s)});
         }},
        {"table comment removed, MariaDB", false,
         [] {
             syncrand::Table t = SmallTable(u"stock"_s, {IntCol(u"id"_s, true), IntCol(u"qty"_s)});
             t.comment = u"受注の表"_s;
             // No text is given, so the change takes the comment away.
             return Made(Direction::Database, {t}, {Changing(Kind::SetComment, u"stock"_s)});
         }},
        {"table comment removed, PostgreSQL", true,
         [] {
             syncrand::Table t = SmallTable(u"stock"_s, {IntCol(u"id"_s, true), IntCol(u"qty"_s)});
             t.comment = u"受注の表"_s;
             return Made(Direction::Database, {t}, {Changing(Kind::SetComment, u"stock"_s)});
         }},
        {"rebuild of a table whose check name holds a double quote, PostgreSQL", true,
         [] {
             syncrand::Table t = SmallTable(u"stock"_s, {IntCol(u"id"_s, true), IntCol(u"qty"_s)});
             // Inside a quoted PostgreSQL identifier a double quote is written twice, "say""hi",
             // and the rebuild has to write this name again with the new table.
             t.checks << Check{u"say\"hi"_s, u"qty"_s};
             return Made(Direction::Database, {t}, {ColumnAfterKey(u"stock"_s)});
         }},
        {"foreign key dropped, MariaDB: the server's index for it goes too", false,
         [] {
             syncrand::Table child = SmallTable(u"child"_s, {IntCol(u"id"_s, true), IntCol(u"ref"_s)});
             child.fks << syncrand::Fk{u"fk_ref"_s, {u"ref"_s}, u"parent"_s, {u"id"_s}};
             // MariaDB makes an index for a foreign key that has none to serve it, and dropping
             // the key alone leaves that index behind.
             return Made(Direction::Database, {SmallTable(u"parent"_s, {IntCol(u"id"_s, true)}), child},
                         {Changing(Kind::DropFk, u"child"_s, {}, u"fk_ref"_s)});
         }},
        {"table with a foreign key added in the database, PostgreSQL", true, [] { return NewChildTable(); }},
        {"table with a foreign key added in the database, MariaDB", false, [] { return NewChildTable(); }},
        {"column moved and another added in the database, MariaDB", false,
         [] {
             syncrand::Table t = SmallTable(
                 u"stock"_s, {IntCol(u"id"_s, true), IntCol(u"a"_s), IntCol(u"b"_s), IntCol(u"c"_s)});
             Change move = Changing(Kind::MoveColumn, u"stock"_s, u"c"_s);
             // Here the column goes after the key instead of to the front: id, a, b, c becomes id,
             // c, a, b, then note at the end.
             move.after = u"id"_s;
             Change add = Changing(Kind::AddColumn, u"stock"_s);
             add.newCol = TextCol(u"note"_s, 20);
             return Made(Direction::Model, {t}, {move, add});
         }},
        {"referring table dropped, the table it refers to made again, PostgreSQL", true,
         [] { return ReferrerDroppedParentRebuilt(); }},
        {"referring table dropped, the table it refers to made again, MariaDB", false,
         [] { return ReferrerDroppedParentRebuilt(); }},
        {"rebuild of a table whose name holds a double quote, with a view over it, PostgreSQL", true,
         [] {
             Case c = Made(Direction::Database,
                           {SmallTable(u"say\"hi"_s, {IntCol(u"id"_s, true), IntCol(u"qty"_s)})},
                           {ColumnAfterKey(u"say\"hi"_s)});
             // PostgreSQL refuses to drop a table while a view reads it, so the rebuild has to
             // deal with the view too, finding it by a table name that needs its quote doubled.
             c.plan.views << syncrand::View{u"v_list"_s, u"say\"hi"_s, {u"id"_s, u"qty"_s}, u"qty"_s};
             return c;
         }},
        {"column moved and another added in the model, PostgreSQL", true, [] { return MovedAndAdded(); }},
        {"column moved and another added in the model, MariaDB", false, [] { return MovedAndAdded(); }},
        {"check renamed in the database, PostgreSQL", true, [] { return CheckRenamed(Direction::Model); }},
        {"check renamed in the model, PostgreSQL", true, [] { return CheckRenamed(Direction::Database); }},
        {"check renamed in the database, MariaDB", false, [] { return CheckRenamed(Direction::Model); }},
        {"check renamed in the model, MariaDB", false, [] { return CheckRenamed(Direction::Database); }},
        {"rebuild of a table whose column name holds a double quote, with a view over it, PostgreSQL", true,
         [] {
             Case c = Made(Direction::Database,
                           {SmallTable(u"stock"_s, {IntCol(u"say\"hi"_s, true), IntCol(u"qty"_s)})},
                           {ColumnAfterKey(u"stock"_s)});
             // ColumnAfterKey places the column after id, which this table lacks; its key column
             // has the quoted name.
             c.changes[0].after = u"say\"hi"_s;
             c.plan.views << syncrand::View{u"v_list"_s, u"stock"_s, {u"say\"hi"_s, u"qty"_s}, u"qty"_s};
             return c;
         }},
        {"column added with a check on it, PostgreSQL", true, [] { return CheckOnNewColumn(); }},
        {"column added with a check on it, MariaDB", false, [] { return CheckOnNewColumn(); }},
    };
    for (const KnownCase &k : cases) {
        SCOPED_TRACE(k.name);
        // A new Round for each case, as the server changes from one to the next.
        Round round(k.pg ? cmptest::kLivePg : cmptest::kLiveMy);
        const Case c = k.make();
        const Finding f = round.Run(c);
        EXPECT_FALSE(f) << f.step.toStdString() << "\n"
                        << CaseText(c, k.pg).toStdString() << "\n"
                        << f.detail.toStdString();
    }
}

// Seeded draws of several rows of the PostgreSQL change matrix into one
// database: together they settle in one round as each does alone. A failing
// draw prints its seed and which of its rows fails alone.
TEST(SyncRandomLive, PostgreSQLChangeMatrixDraws)
{
    const int rounds = EnvInt("KR_SYNC_ROUNDS", 5);
    const qint64 budget = qint64(EnvInt("KR_SYNC_SECONDS", 10)) * 1000;
    const quint64 first = FirstSeed();
    // Positions in the matrix of the cases the script is expected to carry out. Those with a
    // passedOver text are left out, since they do not settle.
    QList<int> settling;
    for (int at = 0; at < syncmatrix::Cases().size(); ++at)
        if (syncmatrix::Cases().at(at).passedOver.isEmpty())
            settling << at;
    QElapsedTimer clock;
    clock.start();
    int run = 0;
    // There is no direction to filter by, so each seed is a draw and counts.
    for (quint64 seed = first; run < rounds && clock.elapsed() < budget; ++seed, ++run) {
        // The seed alone feeds the generator, but the draw also depends on the list of settling
        // cases and on the library's std::shuffle, whose method the standard leaves open. After a
        // case is added to the matrix, an old seed can draw other rows.
        std::mt19937_64 gen(seed);
        QList<int> drawn = settling;
        std::shuffle(drawn.begin(), drawn.end(), gen);
        // Two to five rows: gen() % 4 is 0 to 3. With fewer settling cases than that, mid returns
        // what there is.
        drawn = drawn.mid(0, 2 + int(gen() % 4));
        // Back in matrix order, so a draw differs from another only in which rows it holds, not in
        // how they were shuffled.
        std::sort(drawn.begin(), drawn.end());
        const syncmatrix::Finding f = syncmatrix::Run(drawn);
        if (!f)
            continue;
        QStringList captions;
        for (int at : std::as_const(drawn))
            captions << QString::fromUtf8(syncmatrix::Cases().at(at).what);
        ADD_FAILURE() << "seed " << seed << " (replay: KR_SYNC_SEED=" << seed << " KR_SYNC_ROUNDS=1) "
                      << f.step.toStdString() << "\n"
                      << captions.join(u"\n"_s).toStdString() << "\n"
                      << f.detail.toStdString();
        // Tells a faulty row from a clash between rows: if no "alone" line follows the failure,
        // the rows fail only in company.
        for (int at : std::as_const(drawn))
            if (const syncmatrix::Finding g = syncmatrix::Run({at}))
                ADD_FAILURE() << "alone: " << syncmatrix::Cases().at(at).what << ": " << g.step.toStdString();
        return;
    }
    std::cout << "PostgreSQL change matrix: " << run << " draws from seed " << first << std::endl;
    EXPECT_GT(run, 0);
}
