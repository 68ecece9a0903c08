// MariaDB: single changes over tables with rows, each synchronised once by
// the program's runner and once by the server's own client: the script runs
// without an error, the next comparison finds nothing, and every row comes
// back byte for byte.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <chrono>
#include <functional>
#include <thread>

#include "common/sqltext.h"
#include "compare/databaseside.h"
#include "compare/livecompare.h"
#include "compare/myfeatures.h"
#include "compare/modelupdate.h"
#include "compare/syncscript.h"
#include "db/dmysql.h"
#include "db/forwarddb.h"
#include "forward/scriptrunner.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/relationship.h"
#include "model/view.h"
#include "platform/dbsession_qtsql.h"

using namespace Qt::StringLiterals;
using namespace cmptest;

namespace {

// Every kind of column the server has, with the edge values of each.
const QStringList kMxEveryType = {
    u"CREATE TABLE vals (id int NOT NULL PRIMARY KEY, "
    u"ti tinyint, tiu tinyint unsigned, si smallint, siu smallint unsigned, mi mediumint, miu mediumint "
    u"unsigned, "
    u"i int, iu int unsigned, bi bigint, biu bigint unsigned, iz int(6) unsigned zerofill, "
    u"f float, fu float unsigned, fw float(7,3), fwu float(7,3) unsigned, "
    u"d double, du double unsigned, dw double(12,4) unsigned, r real, "
    u"d65 decimal(65,30), du2 decimal(10,2) unsigned, "
    u"b1 bit(1), b64 bit(64), "
    u"ch char(5), vc varchar(20), tt tinytext, tx text, mt mediumtext, lt longtext, "
    u"bn binary(4), vb varbinary(8), tb tinyblob, bl blob, mb mediumblob, lb longblob, "
    u"dt date, dtm datetime(6), ts timestamp(3) NULL DEFAULT NULL, tm time, tm6 time(6), yr year, "
    u"en enum('a','b','c'), st set('x','y','z'), "
    u"geo geometry, pt point) DEFAULT CHARSET=utf8mb4"_s,
    u"INSERT INTO vals VALUES (1, "
    u"-128, 255, -32768, 65535, -8388608, 16777215, "
    u"-2147483648, 4294967295, -9223372036854775808, 18446744073709551615, 42, "
    u"1.5, 2.5, 1234.567, 3.25, "
    u"-1.7976931348623157e308, 1.7976931348623157e308, 12345678.1234, 0.1, "
    u"99999999999999999999999999999999999.999999999999999999999999999999, 99999999.99, "
    u"b'1', b'1111111111111111111111111111111111111111111111111111111111111111', "
    u"'ab', 'O''Brien 山田', 't', 'x', 'm', 'l', "
    u"x'00ff0001', x'00', x'ff', x'00', x'01', x'02', "
    u"'1000-01-01', '9999-12-31 23:59:59.999999', '2038-01-19 03:14:07.999', '838:59:59', "
    u"'-838:59:59.000000', 2155, "
    u"'c', 'x,z', ST_GeomFromText('POLYGON((0 0,1 0,1 1,0 0))'), ST_GeomFromText('POINT(1.5 2.5)'))"_s,
    u"INSERT INTO vals VALUES (2, "
    u"127, 0, 32767, 0, 8388607, 0, "
    u"2147483647, 0, 9223372036854775807, 0, 0, "
    u"-3.25, 0, -1234.567, 0.125, "
    u"2.2250738585072014e-308, 0, 0.0001, -2.5, "
    u"-99999999999999999999999999999999999.000000000000000000000000000001, 0.01, "
    u"b'0', b'1000000000000000000000000000000000000000000000000000000000000001', "
    u"'', '', '', '', '', '', "
    u"x'', x'', x'', x'', x'', x'', "
    u"'2000-02-29', '1000-01-01 00:00:00.000001', '1970-01-01 00:00:01.001', '-838:59:59', "
    u"'838:59:59.999999', 1901, "
    u"'a', '', ST_GeomFromText('LINESTRING(0 0,1 1)'), ST_GeomFromText('POINT(-1 -2)'))"_s,
    u"INSERT INTO vals (id) VALUES (3)"_s,
};

// Each row as the bytes of its values, NULL named.
QStringList MxRowBytes(LiveCompare &live, const QString &table, const QStringList &skip = {})
{
    TkrDbSession &s = *live.module->Session();
    QStringList parts;
    for (const QString &c : mytest::MyAskLines(
             s,
             u"select COLUMN_NAME from information_schema.COLUMNS where TABLE_SCHEMA = ? and TABLE_NAME = ? "
             u"order by COLUMN_NAME"_s,
             live.name, table))
        if (!skip.contains(c, Qt::CaseInsensitive))
            parts << u"concat('"_s + c + u"=', coalesce(hex(cast("_s + MySqlQuoteName(c) +
                         u" as binary)), '<null>'))"_s;
    QStringList out;
    if (parts.isEmpty())
        return {u"no columns of "_s + table};
    auto q = s.open(u"select concat_ws(' ', "_s + parts.join(u", "_s) + u") from "_s + MySqlQuoteName(table) +
                    u" order by 1"_s);
    if (!q)
        return {u"ERROR "_s + s.lastError().text};
    while (q->next())
        out << q->value(0).toString();
    return out;
}

QStringList MxTables(LiveCompare &live)
{
    return mytest::MyAskLines(*live.module->Session(),
                              u"select TABLE_NAME from information_schema.TABLES where TABLE_SCHEMA = ? "
                              u"and TABLE_TYPE = 'BASE TABLE' and ? is not null order by TABLE_NAME"_s,
                              live.name, live.name);
}

// A nullable column put in the middle: the table is rebuilt.
void MxMiddleColumn(TkrModelInstance &m, const QString &table, const QString &name)
{
    TkrEntityInstance *e = LiveTable(m, table);
    auto *a = new TkrAttribute(e, m.MaxID());
    a->SetName(name);
    a->SetColumnName(name);
    a->SetDataType(u"INT"_s);
    e->Attributes().Move(e->Attributes().Count() - 1, 1);
}

struct TMxCase
{
    const char *what;
    QStringList setup;                              // tables with their rows, before the model is read
    std::function<void(TkrModelInstance &)> change; // the model's change
    QStringList added;                              // columns the change adds, left out of the rows
    QStringList refusedAfter;                       // statements the server must still refuse
    QStringList passedOver; // words the passed-over lines must hold; none: nothing passed
    QStringList sameCreate; // tables whose SHOW CREATE TABLE stays, but for the added columns and letter case
    QStringList afterRead;  // statements run on the database once the model is read
    // A table and a line its SHOW CREATE TABLE (in lower case) holds after the run.
    QList<std::pair<QString, QString>> createHolds;
    // The change is passed over, named: the next comparison still shows it.
    bool refused = false;
};

// SHOW CREATE TABLE in lower case, its lines sorted, without the lines of the
// columns left out.
QString MxCreateText(LiveCompare &live, const QString &table, const QStringList &skip)
{
    auto q = live.module->Session()->open(u"SHOW CREATE TABLE "_s + MySqlQuoteName(table));
    if (!q || !q->next())
        return u"ERROR "_s + live.module->Session()->lastError().text;
    QStringList lines = q->value(1).toString().toLower().split(u'\n');
    lines.removeIf([&](const QString &l) {
        for (const QString &c : skip)
            if (l.trimmed().startsWith(u'`' + c.toLower() + u'`'))
                return true;
        return false;
    });
    for (QString &l : lines)
        if (l.endsWith(u','))
            l.chop(1);
    // Keys stand in the order they were made.
    lines.sort();
    return lines.join(u'\n');
}

// The script of the comparison's rows, the text a failure shows, and the
// passed-over lines checked against the words expected (none: nothing).
struct TMxScripted
{
    QStringList diff;
    TkrSyncScript script;
    std::string text;
};
TMxScripted MxScripted(LiveCompare &live, const QStringList &passedOver)
{
    TMxScripted out;
    out.diff = live.Compare(true, ddDatabase);
    out.script = SyncScriptOf(live);
    const QString passed = out.script.PassedOver.join(u'\n');
    out.text = QString(out.diff.join(u'\n') + u"\n---\n"_s + out.script.Lines.join(u'\n') +
                       u"\n--- passed over\n"_s + passed)
                   .toStdString();
    if (passedOver.isEmpty())
        EXPECT_TRUE(out.script.PassedOver.isEmpty()) << out.text;
    for (const QString &w : passedOver)
        EXPECT_TRUE(passed.contains(w)) << w.toStdString() << '\n' << out.text;
    return out;
}

// The script run once, by the program's runner or by the client as a DBA
// runs it, going on past an error.
void MxRunScript(LiveCompare &live, const TkrSyncScript &script, RunBy by, const std::string &text)
{
    const TScriptRunResult run = RunSyncScript(live, script, by, {.forced = true});
    ExpectRanClean(run, text);
    // A value the server changed is a warning, never a plain success.
    EXPECT_EQ(run.warned, 0) << run.warnings.join(u'\n').toStdString() << '\n' << text;
}

void MxRunCase(const TMxCase &c, RunBy by)
{
    SCOPED_TRACE(std::string(c.what) + " (" + RunByName(by, dtMySQL) + ")");
    LiveCompare live;
    if (!live.Load(kLiveMy, QString()))
        return;
    const QStringList failed = live.Exec(c.setup);
    ASSERT_TRUE(failed.isEmpty()) << failed.join(u'\n').toStdString();
    live.ReadModel();
    QHash<QString, QStringList> before;
    QHash<QString, QString> created;
    for (const QString &t : c.sameCreate)
        created.insert(t, MxCreateText(live, t, c.added));
    const QStringList gone = live.Exec(c.afterRead);
    ASSERT_TRUE(gone.isEmpty()) << gone.join(u'\n').toStdString();
    const QStringList tables = MxTables(live);
    for (const QString &t : tables)
        before.insert(t, MxRowBytes(live, t, c.added));
    c.change(*live.model);
    const TMxScripted scripted = MxScripted(live, c.passedOver);
    ASSERT_FALSE(scripted.diff.isEmpty()) << "the change shows no difference";
    const TkrSyncScript &script = scripted.script;
    const std::string &text = scripted.text;
    MxRunScript(live, script, by, text);
    for (const QString &bk : script.BackupTables)
        EXPECT_TRUE(live.Exec({u"DROP TABLE "_s + bk}).isEmpty());
    const QStringList again = live.Compare(true, ddDatabase);
    EXPECT_EQ(again.isEmpty(), !c.refused) << again.join(u'\n').toStdString() << '\n' << text;
    for (const QString &t : tables)
        EXPECT_EQ(MxRowBytes(live, t, c.added).join(u'\n').toStdString(),
                  before.value(t).join(u'\n').toStdString())
            << t.toStdString() << '\n'
            << text;
    for (const QString &t : c.sameCreate)
        EXPECT_EQ(MxCreateText(live, t, c.added).toStdString(), created.value(t).toStdString()) << text;
    for (const QString &sql : c.refusedAfter)
        EXPECT_FALSE(live.Exec({sql}).isEmpty()) << sql.toStdString() << '\n' << text;
    for (const auto &[t, line] : c.createHolds) {
        const QString create = MxCreateText(live, t, {});
        EXPECT_TRUE(create.split(u'\n').contains(line)) << create.toStdString() << '\n' << text;
    }
}

void MxRunCases(const QList<TMxCase> &cases)
{
    for (const TMxCase &c : cases)
        for (const RunBy by : {RunBy::Runner, RunBy::Client})
            MxRunCase(c, by);
}

void MxCommentAll(TkrModelInstance &m, const QString &table)
{
    for (TkrAttribute *a : LiveTable(m, table)->Attributes())
        // A zerofill column's change is refused, named: the model cannot hold it.
        if (a->ColumnName() != u"id"_s && a->ColumnName() != u"iz"_s)
            a->SetDefinition(u"注記 "_s + a->ColumnName());
}

} // namespace

// A comment, NULL or default change restates the column with its exact
// type, and a rebuild makes it so: no value is rounded, cut or changed.
TEST(MySyncMatrixLive, EveryColumnTypeKeepsItsValues)
{
    MxRunCases({
        {"a comment on every column", kMxEveryType, [](TkrModelInstance &m) { MxCommentAll(m, u"vals"_s); }},
        {"a default on every number", kMxEveryType,
         [](TkrModelInstance &m) {
             for (TkrAttribute *a : LiveTable(m, u"vals"_s)->Attributes())
                 if (a->ColumnName() != u"id"_s && a->ColumnName() != u"iz"_s &&
                     a->DataType() != u"POINT"_s &&
                     (a->DataType().startsWith(u"FLOAT"_s) || a->DataType().startsWith(u"DOUBLE"_s) ||
                      a->DataType().startsWith(u"DECIMAL"_s) || a->DataType().contains(u"INT"_s)))
                     a->SetDefaultValue(u"0"_s);
         }},
        {"the table rebuilt",
         kMxEveryType,
         [](TkrModelInstance &m) { MxMiddleColumn(m, u"vals"_s, u"added"_s); },
         {u"added"_s}},
    });
}

// Without a NULL row every column can be made NOT NULL.
TEST(MySyncMatrixLive, EveryColumnTypeKeepsItsValuesMadeNotNull)
{
    QStringList setup = kMxEveryType;
    setup.removeLast();
    MxRunCases({
        {"every column NOT NULL", setup,
         [](TkrModelInstance &m) {
             for (TkrAttribute *a : LiveTable(m, u"vals"_s)->Attributes())
                 if (a->ColumnName() != u"iz"_s)
                     a->SetNotNull(true);
         }},
    });
}

// A MODIFY of a column would drop the check MariaDB keeps on it (JSON's
// json_valid among them): the check stays, and refuses what it refused.
TEST(MySyncMatrixLive, ColumnChecksSurviveTheirColumnsChange)
{
    const QStringList setup = {
        u"CREATE TABLE chk (id int PRIMARY KEY, a int CHECK (a > 0), j json, v varchar(10) CHECK (v <> "
        u"'bad'), "
        u"w int, CONSTRAINT w CHECK (w < 100))"_s,
        u"INSERT INTO chk VALUES (1, 5, '{\"k\": [1, 2.5]}', 'ok', 1), (2, NULL, NULL, NULL, NULL)"_s,
    };
    const QStringList refused = {
        u"INSERT INTO chk (id, a) VALUES (10, -1)"_s, u"INSERT INTO chk (id, j) VALUES (11, '{bad')"_s,
        u"INSERT INTO chk (id, v) VALUES (12, 'bad')"_s, u"INSERT INTO chk (id, w) VALUES (13, 500)"_s};
    MxRunCases({
        {"a comment on every column",
         setup,
         [](TkrModelInstance &m) { MxCommentAll(m, u"chk"_s); },
         {},
         refused},
        {"a length changed",
         setup,
         [](TkrModelInstance &m) { LiveColumn(m, u"chk"_s, u"v"_s)->SetDataLength(20); },
         {},
         refused},
        {"a default on every column",
         setup,
         [](TkrModelInstance &m) {
             LiveColumn(m, u"chk"_s, u"a"_s)->SetDefaultValue(u"1"_s);
             LiveColumn(m, u"chk"_s, u"v"_s)->SetDefaultValue(u"'v'"_s);
             LiveColumn(m, u"chk"_s, u"w"_s)->SetDefaultValue(u"2"_s);
         },
         {},
         refused},
        {"the table rebuilt",
         setup,
         [](TkrModelInstance &m) { MxMiddleColumn(m, u"chk"_s, u"added"_s); },
         {u"added"_s},
         refused},
    });
}

// An AUTO_INCREMENT column must be a key at every step: the primary key
// changes in one statement, widened or narrowed, and the counter goes on.
TEST(MySyncMatrixLive, PrimaryKeyOfAnAutoIncrementColumnChanges)
{
    const QStringList setup = {
        u"CREATE TABLE ai (id int NOT NULL AUTO_INCREMENT PRIMARY KEY, other_id int NOT NULL, v varchar(5))"_s,
        u"INSERT INTO ai (other_id, v) VALUES (1, 'a'), (2, 'b'), (2, NULL)"_s,
        u"CREATE TABLE ai2 (id bigint NOT NULL AUTO_INCREMENT, other_id int NOT NULL, v varchar(5), "
        u"PRIMARY KEY (id, other_id))"_s,
        u"INSERT INTO ai2 (other_id, v) VALUES (1, 'a'), (2, 'b')"_s,
    };
    auto keyed = [](TkrModelInstance &m, const QString &table, const QString &column, bool in) {
        TkrEntityInstance *e = LiveTable(m, table);
        TkrAttribute *a = LiveColumn(m, table, column);
        if (in)
            e->PrimaryKey()->Columns().Add(a);
        else
            e->PrimaryKey()->Columns().Remove(a);
        e->RefreshPrimaryKey();
    };
    MxRunCases({
        {"the key widened", setup, [&](TkrModelInstance &m) { keyed(m, u"ai"_s, u"other_id"_s, true); }},
        {"the key narrowed", setup, [&](TkrModelInstance &m) { keyed(m, u"ai2"_s, u"other_id"_s, false); }},
    });
}

// The model spells the columns and indexes in capitals over a catalogue in
// lower case: a rebuild pairs them as the comparison does and keeps what
// the server holds on them beside the model.
TEST(MySyncMatrixLive, RebuildKeepsServerClausesWhateverTheModelsSpelling)
{
    const QStringList setup = {
        u"CREATE TABLE gx (id int PRIMARY KEY, a int, g int AS (a * 2) VIRTUAL, s int AS (a + 1) PERSISTENT, "
        u"hid int INVISIBLE DEFAULT 7, cz blob COMPRESSED, vz varchar(50) COMPRESSED, k int, "
        u"KEY kk (k) COMMENT 'hello' IGNORED, KEY kc (a) COMMENT 'it''s')"_s,
        u"INSERT INTO gx (id, a, hid, cz, vz, k) VALUES (1, 1, 11, x'00ff', 'zz', 5), (2, NULL, 12, NULL, NULL, NULL)"_s,
        u"CREATE TABLE mem (id int NOT NULL, k int, v varchar(10), PRIMARY KEY (id) USING BTREE, "
        u"KEY kh (k) USING HASH, KEY kb (v) USING BTREE) ENGINE=MEMORY"_s,
        u"INSERT INTO mem VALUES (1, 1, 'a'), (2, 1, NULL)"_s,
    };
    auto upper = [](TkrModelInstance &m, const QString &table) {
        TkrEntityInstance *e = LiveTable(m, table);
        for (TkrAttribute *a : e->Attributes())
            a->SetColumnName(a->ColumnName().toUpper());
        for (TkrIndex *x : e->Indexes())
            if (x->IndexType() != itPrimary)
                x->SetPhysicalName(x->PhysicalName().toUpper());
    };
    MxRunCases({
        {"generated, invisible, compressed columns and indexes of comments",
         setup,
         [&](TkrModelInstance &m) {
             upper(m, u"gx"_s);
             MxMiddleColumn(m, u"gx"_s, u"added"_s);
         },
         {u"added"_s},
         {},
         {},
         {u"gx"_s}},
        {"a MEMORY table's kinds of index",
         setup,
         [&](TkrModelInstance &m) {
             upper(m, u"mem"_s);
             MxMiddleColumn(m, u"mem"_s, u"added"_s);
         },
         {u"added"_s},
         {},
         {},
         {u"mem"_s}},
    });
}

namespace {

// A child whose unnamed key (c_ibfk_1) reads by the index the server made
// and named after its column (t_id), and one whose named key (fk2) reads by
// the index the server named after the key.
const QStringList kMxKeyIndexes = {
    u"CREATE TABLE t (id int PRIMARY KEY, v int)"_s,
    u"INSERT INTO t VALUES (1, 10), (2, NULL)"_s,
    u"CREATE TABLE c (id int PRIMARY KEY, t_id int, x int, FOREIGN KEY (t_id) REFERENCES t (id))"_s,
    u"INSERT INTO c VALUES (1, 1, 5), (2, NULL, NULL), (3, 2, 6)"_s,
    u"CREATE TABLE c2 (id int PRIMARY KEY, t_id int, x int, CONSTRAINT fk2 FOREIGN KEY (t_id) REFERENCES t (id))"_s,
    u"INSERT INTO c2 VALUES (1, 2, 7)"_s,
    // An index of the key's column made by hand: the key made again keeps it.
    u"CREATE TABLE c3 (id int PRIMARY KEY, t_id int, KEY t_id (t_id), FOREIGN KEY (t_id) REFERENCES t (id))"_s,
    u"INSERT INTO c3 VALUES (1, 1)"_s,
    // A key that reads by an index of a descending column: the order stays.
    u"CREATE TABLE c4 (id int PRIMARY KEY, t_id int, x int, KEY ix4 (t_id DESC, x), "
    u"FOREIGN KEY (t_id) REFERENCES t (id))"_s,
    u"INSERT INTO c4 VALUES (1, 1, 2), (2, 2, NULL)"_s,
    u"CREATE TABLE c5 (id int PRIMARY KEY, t_id int, KEY ix5 (t_id DESC), "
    u"CONSTRAINT fk5 FOREIGN KEY (t_id) REFERENCES t (id))"_s,
    u"INSERT INTO c5 VALUES (1, 2)"_s,
};

TkrIndex *MxAddIndex(TkrModelInstance &m, const QString &table, const QString &name, const QStringList &columns)
{
    TkrEntityInstance *e = LiveTable(m, table);
    auto *x = new TkrIndex(e, m.MaxID());
    x->SetIndexType(itNonUnique);
    x->SetName(name);
    x->SetPhysicalName(name);
    for (const QString &c : columns)
        x->Columns().Add(LiveColumn(m, table, c));
    return x;
}

} // namespace

// The server drops the index it made for a foreign key once another index
// serves the key, and names the index of a key made again after the key:
// the script plans with both, and the child's indexes stay as they were.
TEST(MySyncMatrixLive, IndexesAForeignKeyOwnsFollowTheServer)
{
    MxRunCases({
        {"another index takes over an unnamed key's index",
         kMxKeyIndexes,
         [](TkrModelInstance &m) {
             MxAddIndex(m, u"c"_s, u"ix"_s, {u"t_id"_s, u"x"_s});
             delete LiveTable(m, u"c"_s)->Indexes().FindPName(u"t_id"_s, false);
         }},
        {"another index takes over a named key's index",
         kMxKeyIndexes,
         [](TkrModelInstance &m) { MxAddIndex(m, u"c2"_s, u"ix2"_s, {u"t_id"_s, u"x"_s}); }},
        {"the parent rebuilt",
         kMxKeyIndexes,
         [](TkrModelInstance &m) { MxMiddleColumn(m, u"t"_s, u"added"_s); },
         {u"added"_s},
         {u"INSERT INTO c (id, t_id) VALUES (9, 99)"_s, u"INSERT INTO c2 (id, t_id) VALUES (9, 99)"_s,
          u"INSERT INTO c3 (id, t_id) VALUES (9, 99)"_s, u"INSERT INTO c4 (id, t_id) VALUES (9, 99)"_s,
          u"INSERT INTO c5 (id, t_id) VALUES (9, 99)"_s},
         {},
         {u"c"_s, u"c2"_s, u"c3"_s, u"c4"_s, u"c5"_s}},
        {"the child's key made again",
         kMxKeyIndexes,
         [](TkrModelInstance &m) {
             for (const QString &child : {u"c"_s, u"c4"_s, u"c5"_s})
                 for (TkrRelationInstance *r : LiveTable(m, child)->Relations())
                     if (r->ChildEntity() == LiveTable(m, child))
                         r->SetParentDelete(raCascade);
         },
         {},
         {u"INSERT INTO c (id, t_id) VALUES (9, 99)"_s, u"INSERT INTO c4 (id, t_id) VALUES (9, 99)"_s,
          u"INSERT INTO c5 (id, t_id) VALUES (9, 99)"_s},
         {},
         {u"c2"_s},
         {},
         {{u"c4"_s, u"  key `ix4` (`t_id` desc,`x`)"_s}, {u"c5"_s, u"  key `ix5` (`t_id` desc)"_s}}},
        {"the keys dropped",
         kMxKeyIndexes,
         [](TkrModelInstance &m) {
             QList<TkrRelationInstance *> keys;
             for (const QString &child : {u"c"_s, u"c2"_s})
                 for (TkrRelationInstance *r : LiveTable(m, child)->Relations())
                     if (r->ChildEntity() == LiveTable(m, child))
                         keys << r;
             qDeleteAll(keys);
         }},
    });
}

// Character sets and collations of columns, compared and made as the model
// says; the values stay the same bytes.
TEST(MySyncMatrixLive, ColumnCharacterSetsAndCollationsFollowTheModel)
{
    const QStringList setup = {
        u"CREATE TABLE cs (id int PRIMARY KEY, a varchar(10), b varchar(10) COLLATE utf8mb4_bin, "
        u"c varchar(10) CHARACTER SET utf8mb3, d char(4) BINARY, e text CHARACTER SET latin1) "
        u"DEFAULT CHARSET=utf8mb4"_s,
        u"INSERT INTO cs VALUES (1, 'Ab山', 'Ab山', 'Ab山', 'Ab', 'Zz'), (2, NULL, NULL, NULL, NULL, NULL)"_s,
    };
    auto collate = [](const QString &column, const QString &to) {
        return [=](TkrModelInstance &m) { LiveColumn(m, u"cs"_s, column)->SetCollate(to); };
    };
    MxRunCases({
        {"a column made binary", setup, collate(u"a"_s, u"utf8mb4_bin"_s)},
        {"a binary collation dropped", setup, collate(u"b"_s, QString())},
        {"utf8mb3 made utf8mb4", setup, collate(u"c"_s, QString())},
        {"utf8mb4 made utf8mb3", setup, collate(u"a"_s, u"utf8mb3_general_ci"_s)},
        {"a character set named alone", setup, collate(u"a"_s, u"CHARACTER SET utf8mb3"_s)},
        {"BINARY dropped", setup, collate(u"d"_s, QString())},
        {"a column added with its own collation", setup,
         [](TkrModelInstance &m) {
             TkrEntityInstance *e = LiveTable(m, u"cs"_s);
             auto *a = new TkrAttribute(e, m.MaxID());
             a->SetName(u"f"_s);
             a->SetColumnName(u"f"_s);
             a->SetDataType(u"VARCHAR"_s);
             a->SetDataLength(10);
             a->SetCollate(u"utf8mb4_bin"_s);
         },
         {u"f"_s}},
    });
}

namespace {

// Columns whose rows hold values a narrower definition would cut, round,
// renumber or turn into '?'.
const QStringList kMxValues = {
    u"CREATE TABLE vv (id int NOT NULL PRIMARY KEY, dm decimal(10,2), en enum('a','b','c'), "
    u"st set('x','y','z'), ch char(5), vc varchar(10), n int, i int, dbl double, dt datetime(6), "
    u"u varchar(10), g int AS (i * 2) VIRTUAL) DEFAULT CHARSET=utf8mb4"_s,
    u"INSERT INTO vv (id, dm, en, st, ch, vc, n, i, dbl, dt, u) VALUES "
    u"(1, 1.25, 'b', 'x,y', 'abcde', 'abcdefghij', NULL, 70000, 0.1, '2024-01-01 00:00:00.123456', '山'), "
    u"(2, 2.50, 'c', 'z', 'ab', 'x', 3, 1, 2.5, '2024-01-02 00:00:00', 'a')"_s,
    u"CREATE TABLE az (id int NOT NULL PRIMARY KEY, v int)"_s,
    u"INSERT INTO az VALUES (0, 1), (5, 2)"_s,
    u"CREATE TABLE az1 (id int NOT NULL PRIMARY KEY, v int)"_s,
    u"INSERT INTO az1 VALUES (1, 1), (5, 2)"_s,
    u"CREATE TABLE ai (id int NOT NULL AUTO_INCREMENT PRIMARY KEY, v int)"_s,
    u"INSERT INTO ai VALUES (1, 1), (5, 2)"_s,
};

std::function<void(TkrModelInstance &)> MxRetype(const QString &table, const QString &column,
                                                 const std::function<void(TkrAttribute *)> &how)
{
    return [=](TkrModelInstance &m) {
        if (TkrAttribute *a = LiveColumn(m, table, column))
            how(a);
    };
}

std::function<void(TkrModelInstance &)> MxTypeIn(const QString &table, const QString &column, const QString &type,
                                                 int length = 0, int scale = 0)
{
    return MxRetype(table, column, [=](TkrAttribute *a) {
        a->SetDataType(type);
        a->SetDataLength(length);
        a->SetDataScale(scale);
    });
}

std::function<void(TkrModelInstance &)> MxType(const QString &column, const QString &type, int length = 0,
                                               int scale = 0)
{
    return MxTypeIn(u"vv"_s, column, type, length, scale);
}

// Texts that read as numbers, and numbers and times, for a change of kind.
const QStringList kMxKinds = {
    u"CREATE TABLE vk (id int NOT NULL PRIMARY KEY, lz varchar(10), sp varchar(10), fr varchar(10), "
    u"ex varchar(10), hx varchar(10), ok varchar(10), bg bigint, dl decimal(30,0), dm decimal(10,2), "
    u"db double, fl float, dt datetime) DEFAULT CHARSET=utf8mb4"_s,
    u"INSERT INTO vk VALUES (1, '05', ' 5', '5.0', '1e1', '0x10', '5', 9007199254740993, "
    u"123456789012345678901234567890, 1.50, 0.1, 0.1, '2024-01-05 10:11:12'), "
    u"(2, NULL, NULL, NULL, NULL, NULL, '-7', 1, 1, 2.25, 2.5, 2.5, '2024-01-06 00:00:00')"_s,
};


std::function<void(TkrModelInstance &)> MxMembers(const QString &column, const QString &members)
{
    return MxRetype(u"vv"_s, column, [=](TkrAttribute *a) { a->SetRuleValue(members); });
}

} // namespace

// A change under which the server would change a row's value (a cut, a
// rounding noted only, a member gone, NULL made 0, a character made '?', a
// number given by AUTO_INCREMENT) is named before the run and not written,
// whether by MODIFY or by a rebuild's copy; one that keeps every value runs.
// So is a check that rows already break, which the server refuses mid-run.
TEST(MySyncMatrixLive, AChangeThatWouldChangeValuesIsNamedBeforeTheRun)
{
    auto refused = [](const char *what, std::function<void(TkrModelInstance &)> change, const QString &column,
                      const QString &why = u"値が変わ"_s) {
        TMxCase c{what, kMxValues, std::move(change)};
        c.passedOver = {column, why};
        c.refused = true;
        return c;
    };
    auto counter = [](const QString &table) {
        return MxRetype(table, u"id"_s, [](TkrAttribute *a) { a->SetDefaultValue(u"AUTO_INCREMENT"_s); });
    };
    MxRunCases({
        refused("a DECIMAL scale lowered over values it would round", MxType(u"dm"_s, u"DECIMAL"_s, 10, 1),
                u"dm"_s),
        refused("an ENUM member in use removed", MxMembers(u"en"_s, u"('a','c')"_s), u"en"_s),
        refused("an ENUM member in use renamed", MxMembers(u"en"_s, u"('a','bb','c')"_s), u"en"_s),
        refused("a SET member in use removed", MxMembers(u"st"_s, u"('x','z')"_s), u"st"_s),
        refused("a CHAR shortened below its values", MxType(u"ch"_s, u"CHAR"_s, 3), u"ch"_s),
        refused("a VARCHAR narrowed below its values", MxType(u"vc"_s, u"VARCHAR"_s, 5), u"vc"_s),
        refused("an INT made SMALLINT over a value it cannot hold", MxType(u"i"_s, u"SMALLINT"_s), u"i"_s),
        refused("a DOUBLE made FLOAT", MxType(u"dbl"_s, u"FLOAT"_s), u"dbl"_s),
        refused("fractions of seconds dropped", MxType(u"dt"_s, u"DATETIME"_s), u"dt"_s),
        refused("NOT NULL over NULL rows without a default",
                MxRetype(u"vv"_s, u"n"_s, [](TkrAttribute *a) { a->SetNotNull(true); }), u"n"_s),
        refused("a character set that cannot hold a value",
                MxRetype(u"vv"_s, u"u"_s, [](TkrAttribute *a) { a->SetCollate(u"latin1_swedish_ci"_s); }),
                u"u"_s),
        refused("AUTO_INCREMENT added over a row holding 0", counter(u"az"_s), u"id"_s),
        refused(
            "a column moved and a scale lowered in one rebuild",
            [](TkrModelInstance &m) {
                MxType(u"dm"_s, u"DECIMAL"_s, 10, 1)(m);
                TkrEntityInstance *e = LiveTable(m, u"vv"_s);
                e->Attributes().Move(1, 3);
            },
            u"dm"_s),
        {"an ENUM member added at the end", kMxValues, MxMembers(u"en"_s, u"('a','b','c','d')"_s)},
        {"an ENUM member added in the middle", kMxValues, MxMembers(u"en"_s, u"('a','x','b','c')"_s)},
        {"a SET member added", kMxValues, MxMembers(u"st"_s, u"('x','y','z','w')"_s)},
        {"a DECIMAL widened", kMxValues, MxType(u"dm"_s, u"DECIMAL"_s, 12, 2)},
        {"an INT made BIGINT", kMxValues, MxType(u"i"_s, u"BIGINT"_s)},
        {"a character set that holds every value", kMxValues,
         MxRetype(u"vv"_s, u"vc"_s, [](TkrAttribute *a) { a->SetCollate(u"latin1_swedish_ci"_s); })},
        {"AUTO_INCREMENT added over rows numbered already", kMxValues, counter(u"az1"_s)},
        {"AUTO_INCREMENT removed", kMxValues,
         MxRetype(u"ai"_s, u"id"_s, [](TkrAttribute *a) { a->SetDefaultValue(QString()); })},
        refused(
            "a table check that rows break",
            [](TkrModelInstance &m) { LiveTable(m, u"vv"_s)->Rules().Add(u"ck_i"_s, u"i < 100"_s, false); },
            u"ck_i"_s, u"満たさない行が 1 行"_s),
        {"a table check every row keeps (NULL passes)", kMxValues,
         [](TkrModelInstance &m) { LiveTable(m, u"vv"_s)->Rules().Add(u"ck_n"_s, u"n > 0"_s, false); }},
        {"a column moved first", kMxValues,
         [](TkrModelInstance &m) {
             TkrEntityInstance *e = LiveTable(m, u"vv"_s);
             e->Attributes().Move(5, 0);
         }},
    });
}

// Between kinds, a value is the same only where it comes back as the same
// text ('05' made 5 is not, '5' is), and a number only as the same exact
// number: <=> compares a text and a number, or two numbers, as doubles.
TEST(MySyncMatrixLive, AChangeOfKindThatWouldChangeValuesIsNamedBeforeTheRun)
{
    auto refused = [](const char *what, const QString &column, const QString &type, int length = 0) {
        TMxCase c{what, kMxKinds, MxTypeIn(u"vk"_s, column, type, length)};
        c.passedOver = {column, u"値が変わ"_s};
        c.refused = true;
        return c;
    };
    MxRunCases({
        refused("a text with a leading zero made INT", u"lz"_s, u"INT"_s),
        refused("a text with a leading space made INT", u"sp"_s, u"INT"_s),
        refused("a text with a zero fraction made INT", u"fr"_s, u"INT"_s),
        refused("a text in exponent form made DOUBLE", u"ex"_s, u"DOUBLE"_s),
        refused("a hexadecimal text made INT", u"hx"_s, u"INT"_s),
        refused("a BIGINT beyond a DOUBLE's digits made DOUBLE", u"bg"_s, u"DOUBLE"_s),
        refused("a long DECIMAL made DOUBLE", u"dl"_s, u"DOUBLE"_s),
        refused("a FLOAT made VARCHAR, its digits written out", u"fl"_s, u"VARCHAR"_s, 30),
        refused("a DATETIME with a time of day made DATE", u"dt"_s, u"DATE"_s),
        {"a text of a number as the number writes it made INT", kMxKinds, MxTypeIn(u"vk"_s, u"ok"_s, u"INT"_s)},
        {"a DECIMAL made VARCHAR", kMxKinds, MxTypeIn(u"vk"_s, u"dm"_s, u"VARCHAR"_s, 20)},
        {"a DOUBLE made VARCHAR", kMxKinds, MxTypeIn(u"vk"_s, u"db"_s, u"VARCHAR"_s, 30)},
        {"a DATETIME made VARCHAR", kMxKinds, MxTypeIn(u"vk"_s, u"dt"_s, u"VARCHAR"_s, 30)},
    });
}

// A generated column the model writes as its type text ("INT AS (i + 1)
// STORED") is made so, and the next comparison finds it the same: the server
// reports the type and the expression apart, in a form of its own.
TEST(MySyncMatrixLive, AGeneratedColumnWrittenAsItsTypeComparesTheSame)
{
    LiveCompare live;
    if (!live.Load(kLiveMy, QString()))
        return;
    ASSERT_TRUE(live.Exec({u"CREATE TABLE gc (id int NOT NULL PRIMARY KEY, i int, g int, v varchar(10), w int)"_s})
                    .isEmpty());
    live.ReadModel();
    ASSERT_TRUE(live.Exec({u"DROP TABLE gc"_s}).isEmpty());
    MxTypeIn(u"gc"_s, u"g"_s, u"INT AS (i + 1) STORED"_s)(*live.model);
    MxTypeIn(u"gc"_s, u"v"_s, u"VARCHAR(10) GENERATED ALWAYS AS (concat(i, 'x')) VIRTUAL"_s)(*live.model);
    MxTypeIn(u"gc"_s, u"w"_s, u"int as (i*2) persistent"_s)(*live.model);
    const QStringList diff = live.Compare(true, ddDatabase);
    ASSERT_FALSE(diff.isEmpty());
    const TkrSyncScript script = SyncScriptOf(live);
    const std::string text = script.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(script.PassedOver.isEmpty()) << script.PassedOver.join(u'\n').toStdString() << '\n' << text;
    MxRunScript(live, script, RunBy::Runner, text);
    const QStringList again = live.Compare(true, ddDatabase);
    EXPECT_TRUE(again.isEmpty()) << again.join(u'\n').toStdString() << '\n' << text;

    // Another expression, or another kind, still shows.
    MxTypeIn(u"gc"_s, u"g"_s, u"INT AS (i + 2) STORED"_s)(*live.model);
    MxTypeIn(u"gc"_s, u"w"_s, u"int as (i*2) virtual"_s)(*live.model);
    const QString changed = live.Compare(true, ddDatabase).join(u'\n');
    EXPECT_TRUE(changed.contains(u"(i + 2)"_s)) << changed.toStdString();
    EXPECT_TRUE(changed.contains(u"(i*2) virtual"_s)) << changed.toStdString();
    EXPECT_FALSE(changed.contains(u"concat"_s)) << changed.toStdString();
}

// A statement the server runs with a note is logged and counted with it by
// the module's runner; the note of an IF [NOT] EXISTS that found nothing to
// do is not.
TEST(MySyncMatrixLive, TheRunnerNamesTheServersNotes)
{
    LiveCompare live;
    if (!live.Load(kLiveMy, QString()))
        return;
    ASSERT_TRUE(live.Exec({u"CREATE TABLE r (id int PRIMARY KEY, x decimal(10,2), KEY kx (x))"_s,
                           u"INSERT INTO r VALUES (1, 1.25), (2, 2.5)"_s})
                    .isEmpty());
    const QStringList script = {u"ALTER TABLE r ADD INDEX IF NOT EXISTS kx (x)"_s, u";"_s,
                                u"DROP TABLE IF EXISTS no_such_table"_s,           u";"_s,
                                u"ALTER TABLE r MODIFY x decimal(10,1)"_s,         u";"_s};
    TkrScriptRun runner(live.type, script, u";"_s);
    auto exec = ModuleExecutor(*live.module);
    ASSERT_EQ(runner.Run(*exec, false), TkrScriptRun::Outcome::Finished);
    const std::string log = runner.Log().join(u'\n').toStdString();
    EXPECT_EQ(runner.NG(), 0) << log;
    EXPECT_EQ(runner.Warned(), 1) << log;
    ASSERT_EQ(runner.Warnings().size(), 1) << log;
    EXPECT_TRUE(runner.Warnings()[0].startsWith(u"ALTER TABLE r MODIFY x decimal(10,1): Note 1265 "_s))
        << log;
    EXPECT_EQ(runner.Log().last(), WarnedCountText(1)) << log;
}

// The other way: a column the database gave another collation takes it
// into the model, and the comparison finds nothing more.
TEST(MySyncMatrixLive, AColumnsCollationComesIntoTheModel)
{
    LiveCompare live;
    if (!live.Load(kLiveMy, QString()))
        return;
    ASSERT_TRUE(live.Exec({u"CREATE TABLE cm (id int PRIMARY KEY, a varchar(10), b varchar(10) COLLATE utf8mb4_bin)"_s})
                    .isEmpty());
    live.ReadModel();
    ASSERT_TRUE(live.Exec({u"ALTER TABLE cm MODIFY a varchar(10) COLLATE utf8mb4_bin, "
                           u"MODIFY b varchar(10) CHARACTER SET utf8mb3"_s})
                    .isEmpty());
    const QStringList diff = live.Compare(true, ddModel);
    ASSERT_FALSE(diff.isEmpty());
    const QStringList passed = UpdateModelAsUser(live);
    EXPECT_TRUE(passed.isEmpty()) << passed.join(u'\n').toStdString();
    EXPECT_EQ(LiveColumn(*live.model, u"cm"_s, u"a"_s)->Collate(), u"utf8mb4_bin"_s);
    const QStringList again = live.Compare(true, ddModel);
    EXPECT_TRUE(again.isEmpty()) << again.join(u'\n').toStdString() << '\n' << diff.join(u'\n').toStdString();
}

// A table the script makes keeps the partitions the model holds for it.
TEST(MySyncMatrixLive, ATableTheScriptMakesKeepsItsPartitions)
{
    const QStringList setup = {
        u"CREATE TABLE pt (id int NOT NULL, v varchar(10), PRIMARY KEY (id)) PARTITION BY HASH (id) PARTITIONS 3"_s,
        u"CREATE TABLE pr (id int NOT NULL, d date NOT NULL, PRIMARY KEY (id, d)) PARTITION BY RANGE (year(d)) "
        u"(PARTITION p0 VALUES LESS THAN (2000), PARTITION p1 VALUES LESS THAN MAXVALUE)"_s,
        u"INSERT INTO pr VALUES (1, '1999-12-31'), (2, '2024-02-29')"_s,
    };
    MxRunCases({
        {"a partitioned table made again",
         setup,
         [](TkrModelInstance &) {},
         {},
         {},
         {},
         {u"pt"_s, u"pr"_s},
         {u"DROP TABLE pt"_s}},
    });
}

// A compressed table rebuilt keeps its block size and each index's own.
TEST(MySyncMatrixLive, ACompressedTableRebuiltKeepsItsBlockSizes)
{
    MxRunCases({
        {"a compressed table rebuilt",
         {u"CREATE TABLE kb (id int PRIMARY KEY, a int, b varchar(10), KEY ka (a) KEY_BLOCK_SIZE=4, KEY kb2 (b)) "
          u"ROW_FORMAT=COMPRESSED KEY_BLOCK_SIZE=8"_s,
          u"INSERT INTO kb VALUES (1, 1, 'x'), (2, NULL, NULL)"_s},
         [](TkrModelInstance &m) { MxMiddleColumn(m, u"kb"_s, u"added"_s); },
         {u"added"_s},
         {},
         {},
         {u"kb"_s}},
    });
}

// An index's own KEY_BLOCK_SIZE on a table without one: no catalogue view
// holds it, so the model does not, yet a rebuild keeps it as the server has
// it.
TEST(MySyncMatrixLive, AnIndexsOwnBlockSizeOnAPlainTableIsKept)
{
    const QStringList setup = {
        u"CREATE TABLE kbi (id int PRIMARY KEY, a int, b varchar(10), KEY ka (a) KEY_BLOCK_SIZE=4, "
        u"UNIQUE KEY ub (b) KEY_BLOCK_SIZE=2, KEY kab (a, b))"_s,
        u"INSERT INTO kbi VALUES (1, 1, 'x'), (2, NULL, NULL)"_s};
    MxRunCases({
        {"the table rebuilt",
         setup,
         [](TkrModelInstance &m) { MxMiddleColumn(m, u"kbi"_s, u"added"_s); },
         {u"added"_s},
         {},
         {},
         {u"kbi"_s}},
    });
}

// The model holds no comment of an index or a primary key: reading the
// database names each such comment as one the comparison does not see.
TEST(MySyncMatrixLive, IndexCommentsAreNamedAsNotCompared)
{
    LiveCompare live;
    if (!live.Load(kLiveMy, QString()))
        return;
    ASSERT_TRUE(live.Exec({u"CREATE TABLE ic (id int NOT NULL, k int, PRIMARY KEY (id) COMMENT 'the key', "
                           u"KEY kk (k) COMMENT 'it''s', KEY plain (k, id))"_s})
                    .isEmpty());
    live.ReadModel();
    live.Compare(true, ddDatabase);
    const std::string log = live.log.join(u'\n').toStdString();
    EXPECT_TRUE(live.log.join(u'\n').contains(u"インデックス PRIMARY の COMMENT 'the key'"_s)) << log;
    EXPECT_TRUE(live.log.join(u'\n').contains(u"インデックス kk の COMMENT 'it''s'"_s)) << log;
    EXPECT_FALSE(live.log.join(u'\n').contains(u"インデックス plain"_s)) << log;
    EXPECT_EQ(live.passedOver, 2) << log;
}

// A foreign key that refers to another parent over the same columns is
// another key: it is made again there.
TEST(MySyncMatrixLive, AForeignKeyMovedToAnotherParent)
{
    const QStringList setup = {
        u"CREATE TABLE p1 (id int PRIMARY KEY)"_s,
        u"CREATE TABLE p2 (id int PRIMARY KEY)"_s,
        u"INSERT INTO p1 VALUES (1), (2)"_s,
        u"INSERT INTO p2 VALUES (1), (2), (3)"_s,
        u"CREATE TABLE k (id int PRIMARY KEY, p_id int, CONSTRAINT fk_k FOREIGN KEY (p_id) REFERENCES p1 (id))"_s,
        u"INSERT INTO k VALUES (1, 1), (2, 2), (3, NULL)"_s,
    };
    MxRunCases({
        {"the key refers to p2",
         setup,
         [](TkrModelInstance &m) {
             TkrEntityInstance *k = LiveTable(m, u"k"_s);
             TkrAttribute *column = LiveColumn(m, u"k"_s, u"p_id"_s);
             QList<TkrRelationInstance *> keys;
             for (TkrRelationInstance *r : k->Relations())
                 if (r->ChildEntity() == k)
                     keys << r;
             ASSERT_EQ(keys.size(), 1);
             const TkrRIAction onUpdate = keys[0]->ParentUpdate(), onDelete = keys[0]->ParentDelete();
             qDeleteAll(keys);
             m.BeginUpdate();
             TkrEntityInstance *p2 = LiveTable(m, u"p2"_s);
             auto *r = new TkrRelationInstance(&m, m.MaxID(), p2, k);
             TkrAttribute *pk = p2->PrimaryKey()->Columns()[0];
             column->FKItems().Add(r, pk, r->ID(), pk->ID());
             r->SetRelationType(rtNonIdentifying);
             r->SetPhysicalName(u"fk_k"_s);
             m.EndUpdate();
             // Only the parent differs.
             r->SetParentUpdate(onUpdate);
             r->SetParentDelete(onDelete);
         },
         {},
         {u"DELETE FROM p2 WHERE id = 1"_s, u"INSERT INTO k VALUES (9, 99)"_s}},
    });
}

namespace {

TkrViewInstance *MxView(TkrModelInstance &m, const QString &name)
{
    TkrViewInstance *v = m.Views().FindPName(name, false);
    EXPECT_TRUE(v) << name.toStdString();
    return v;
}

void MxViewText(TkrModelInstance &m, const QString &name, const QString &ddl)
{
    if (TkrViewInstance *v = MxView(m, name)) {
        v->SetDDL(ddl);
        v->ParseDDL();
    }
}

const QStringList kMxViewsOverViews = {
    u"CREATE TABLE t (a int, b int)"_s,
    u"INSERT INTO t VALUES (1, 2), (3, NULL)"_s,
    u"CREATE VIEW v_inner AS SELECT a, b FROM t"_s,
    u"CREATE VIEW v_outer AS SELECT b FROM v_inner"_s,
};

} // namespace

// A view of the comparison that still reads a column the changed view
// loses would be broken by the script: the change is refused, that view
// named; changed with it, both go.
TEST(MySyncMatrixLive, AViewOfTheComparisonLosingItsColumnIsNamed)
{
    LiveCompare live;
    if (!live.Load(kLiveMy, QString()))
        return;
    ASSERT_TRUE(live.Exec(kMxViewsOverViews).isEmpty());
    live.ReadModel();
    MxViewText(*live.model, u"v_inner"_s, u"SELECT a FROM t"_s);
    live.Compare(true, ddDatabase);
    const TkrSyncScript script = SyncScriptOf(live);
    const QString passed = script.PassedOver.join(u'\n');
    EXPECT_TRUE(passed.contains(u"v_inner"_s) && passed.contains(u"v_outer"_s) && passed.contains(u" b "_s))
        << passed.toStdString() << '\n'
        << script.Lines.join(u'\n').toStdString();
    ExpectRanClean(RunSyncScript(live, script), script.Lines.join(u'\n').toStdString());
    EXPECT_TRUE(live.Exec({u"SELECT * FROM v_outer"_s}).isEmpty());

    MxRunCases({
        {"the reader changed with it", kMxViewsOverViews,
         [](TkrModelInstance &m) {
             MxViewText(m, u"v_inner"_s, u"SELECT a FROM t"_s);
             MxViewText(m, u"v_outer"_s, u"SELECT a FROM v_inner"_s);
         }},
    });
}

// A model spelling its names in capitals takes a foreign key the database
// gained with its columns linked, paired as the comparison pairs names;
// the next comparison finds nothing. Tables in capitals too.
TEST(MySyncMatrixLive, ModelInCapitalsTakesTheDatabasesNewForeignKey)
{
    for (const LiveServer *server : {&kLiveMy, &kLivePg})
        for (const bool tablesToo : {false, true}) {
            SCOPED_TRACE(std::string(server->driver) +
                         (tablesToo ? " tables in capitals" : " columns in capitals"));
            LiveCompare live;
            if (!live.Load(*server, QString()))
                return;
            ASSERT_TRUE(live.Exec({u"CREATE TABLE parent (id int PRIMARY KEY, code int)"_s,
                                   u"CREATE TABLE child (id int PRIMARY KEY, parent_id int)"_s})
                            .isEmpty());
            live.ReadModel();
            for (TkrEntityInstance *e : live.model->Entities()) {
                if (tablesToo)
                    e->SetPhysicalName(e->PhysicalName().toUpper());
                for (TkrAttribute *a : e->Attributes())
                    a->SetColumnName(a->ColumnName().toUpper());
            }
            ASSERT_TRUE(live.Compare(true, ddModel).isEmpty());
            ASSERT_TRUE(
                live.Exec({u"ALTER TABLE child ADD CONSTRAINT fk_child_parent FOREIGN KEY (parent_id) "
                           u"REFERENCES parent (id)"_s})
                    .isEmpty());
            const QStringList diff = live.Compare(true, ddModel);
            ASSERT_FALSE(diff.isEmpty());
            const QStringList passed = UpdateModelAsUser(live);
            EXPECT_TRUE(passed.isEmpty()) << passed.join(u'\n').toStdString();
            TkrEntityInstance *child = live.model->Entities().FindPName(u"child"_s, false);
            ASSERT_TRUE(child);
            ASSERT_EQ(live.model->Relations().Count(), 1);
            const TkrAttribute *fk = child->Attributes().FindPName(u"PARENT_ID"_s, true);
            ASSERT_TRUE(fk);
            EXPECT_TRUE(fk->FKItems().IndexOf(live.model->Relations()[0]));
            const QStringList again = live.Compare(true, ddModel);
            EXPECT_TRUE(again.isEmpty()) << again.join(u'\n').toStdString() << '\n'
                                         << diff.join(u'\n').toStdString();
        }
}

// A server that folds table names keeps them in lower case: a model that
// spells them in mixed case pairs them in both directions, its views too.
TEST(MySyncMatrixLive, MixedCaseModelOnAServerFoldingTableNames)
{
    for (const bool toModel : {false, true}) {
        SCOPED_TRACE(toModel ? "model direction" : "database direction");
        LiveCompare live;
        if (!live.Load(kLiveMyLc, QString()))
            return;
        ASSERT_TRUE(
            live.Exec({u"CREATE TABLE Customer (id int PRIMARY KEY, name varchar(20))"_s,
                       u"CREATE TABLE Orders (id int PRIMARY KEY, customer_id int, CONSTRAINT fk_o_c "
                       u"FOREIGN KEY (customer_id) REFERENCES Customer (id))"_s,
                       u"INSERT INTO Customer VALUES (1, 'a')"_s, u"INSERT INTO Orders VALUES (1, 1)"_s,
                       u"CREATE VIEW V_Orders AS SELECT id FROM Orders"_s})
                .isEmpty());
        live.ReadModel();
        for (TkrEntityInstance *e : live.model->Entities())
            e->SetPhysicalName(e->PhysicalName() == u"orders"_s ? u"Orders"_s : u"Customer"_s);
        for (TkrViewInstance *v : live.model->Views())
            v->SetPhysicalName(u"V_Orders"_s);
        const QStringList none = live.Compare(false, toModel ? ddModel : ddDatabase);
        EXPECT_TRUE(none.isEmpty()) << none.join(u'\n').toStdString();
        if (toModel) {
            ASSERT_TRUE(live.Exec({u"ALTER TABLE Orders ADD COLUMN note varchar(10)"_s}).isEmpty());
            const QStringList diff = live.Compare(false, ddModel);
            ASSERT_FALSE(diff.isEmpty());
            bool asked = false;
            TkrModelUpdateOptions o = LiveModelUpdateOptions(live.setup, *live.model, live.module.get());
            o.ConfirmDeletions = [&](const TkrModelDeletions &) { return asked = true; };
            const QStringList passed = UpdateModel(*live.tree, *live.model, o).PassedOver;
            EXPECT_FALSE(asked) << diff.join(u'\n').toStdString();
            EXPECT_TRUE(passed.isEmpty()) << passed.join(u'\n').toStdString();
            EXPECT_EQ(live.model->Entities().Count(), 2);
            EXPECT_EQ(live.model->Views().Count(), 1);
        } else {
            MxMiddleColumn(*live.model, u"Orders"_s, u"added"_s);
            const QStringList diff = live.Compare(false, ddDatabase);
            const TkrSyncScript script = SyncScriptOf(live);
            ExpectRanClean(RunSyncScript(live, script), diff.join(u'\n').toStdString());
            for (const QString &bk : script.BackupTables)
                live.Exec({u"DROP TABLE "_s + bk});
        }
        const QStringList again = live.Compare(false, toModel ? ddModel : ddDatabase);
        EXPECT_TRUE(again.isEmpty()) << again.join(u'\n').toStdString();
    }
}

namespace {

// The connection id killed from a connection of its own once the server's
// process list shows it as the condition says; what went wrong, empty when
// the kill was sent.
QString MxKillWhen(const TkrDbConnectParams &params, qint64 id, const QString &condition, const QString &never)
{
    TkrQtSqlSession admin;
    if (!admin.connect(params))
        return admin.lastError().text;
    for (int i = 0; i < 3000; ++i) {
        auto q = admin.open(u"select count(*) from information_schema.PROCESSLIST where ID = ? and "_s + condition,
                            {id});
        if (q && q->next() && q->value(0).toInt() > 0) {
            q.reset();
            return admin.execute(u"KILL %1"_s.arg(id)) ? QString() : admin.lastError().text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return never;
}

// At its end, the killer waited for and the holding connection's
// transaction, which kept the statement waiting, ended.
struct MxJoinRollBack
{
    std::thread &t;
    TkrQtSqlSession &holder;
    ~MxJoinRollBack()
    {
        t.join();
        holder.execute(u"ROLLBACK"_s);
    }
};

// The connection's executor that, before the rebuild's copy, holds the rows
// it copies from in a second connection's lock and has a third kill the
// copying connection while it waits.
struct MxKilledMidCopy : TkrStatementExecutor
{
    LiveCompare &live;
    std::unique_ptr<TkrStatementExecutor> real;
    qint64 id = 0;
    bool killed = false;
    QString killError;
    MxKilledMidCopy(LiveCompare &l)
        : live(l)
        , real(ModuleExecutor(*l.module))
    {
        auto q = live.module->Session()->open(u"select connection_id()"_s);
        if (q && q->next())
            id = q->value(0).toLongLong();
    }
    void Exec(const QString &sql) override
    {
        if (killed || !sql.startsWith(u"INSERT INTO"_s)) {
            real->Exec(sql);
            return;
        }
        killed = true;
        static const QRegularExpression from(u"FROM\\s+(\\S+)\\s*$"_s);
        const QString source = from.match(sql).captured(1);
        TkrQtSqlSession locker;
        ASSERT_TRUE(locker.connect(live.dbs.ParamsFor(live.name)));
        ASSERT_TRUE(locker.execute(u"START TRANSACTION"_s));
        {
            auto held = locker.open(u"SELECT * FROM "_s + source + u" FOR UPDATE"_s);
            ASSERT_TRUE(held) << source.toStdString() << locker.lastError().text.toStdString();
            while (held->next()) {
            }
        }
        // Once the copy waits for the rows, its connection goes.
        std::thread killer([this, params = live.dbs.ParamsFor(live.name)] {
            killError = MxKillWhen(params, id, u"INFO like 'INSERT INTO%'"_s,
                                   u"the copy was never seen waiting"_s);
        });
        MxJoinRollBack join{killer, locker};
        real->Exec(sql);
    }
};

} // namespace

// The connection lost while a rebuild copies its rows: the table keeps them,
// and the half-made copy whose drop could not be sent is named with what the
// user must do.
TEST(MySyncMatrixLive, AConnectionLostMidCopyNamesTheHalfMadeCopy)
{
    LiveCompare live;
    if (!live.Load(kLiveMy, QString()))
        return;
    ASSERT_TRUE(live.Exec({u"CREATE TABLE p (id int PRIMARY KEY, v varchar(10))"_s,
                           u"CREATE TABLE c (id int PRIMARY KEY, p_id int, CONSTRAINT fk_c_p FOREIGN KEY (p_id) "
                           u"REFERENCES p (id))"_s,
                           u"INSERT INTO p VALUES (1, 'a'), (2, NULL)"_s, u"INSERT INTO c VALUES (1, 1)"_s})
                    .isEmpty());
    live.ReadModel();
    const QStringList rows = MxRowBytes(live, u"p"_s);
    MxMiddleColumn(*live.model, u"p"_s, u"added"_s);
    live.Compare(true, ddDatabase);
    const TkrSyncScript script = SyncScriptOf(live);
    const std::string text = script.Lines.join(u'\n').toStdString();
    ASSERT_EQ(script.BackupTables.size(), 1) << text;
    TkrScriptRun runner(live.type, script.Lines, GetTerminator(live.type));
    runner.SetStopGroups(script.StopGroups);
    MxKilledMidCopy exec(live);
    EXPECT_EQ(runner.Run(exec, false), TkrScriptRun::Outcome::Stopped) << text;
    ASSERT_TRUE(exec.killed) << text;
    EXPECT_TRUE(exec.killError.isEmpty()) << exec.killError.toStdString();
    live.module->Disconnect();
    live.module->Connect(live.dbs.ParamsFor(live.name));
    // The copy the script made under the table's second name, empty.
    QStringList left = MxTables(live);
    left.removeAll(u"p"_s);
    left.removeAll(u"c"_s);
    for (const QString &bk : script.BackupTables)
        left.removeAll(bk.section(u'.', -1).remove(u'`'));
    ASSERT_EQ(left.size(), 1) << left.join(u", "_s).toStdString();
    EXPECT_EQ(MxRowBytes(live, left[0]), QStringList());
    const QString notes = runner.Notes().join(u'\n');
    EXPECT_TRUE(notes.contains(RebuildKeptText(u"`"_s + live.name + u"`.`p`"_s))) << notes.toStdString();
    // The note names the copy as the script wrote it, and where the rows are.
    const QString said = RebuildCopyLeftText(u"\x01"_s, u"\x02"_s).section(u'\x02', 0, 0).section(u'\x01', 0, 0);
    EXPECT_TRUE(notes.contains(said) && notes.contains(u"DROP TABLE IF EXISTS "_s) &&
                notes.contains(u'`' + left[0] + u'`'))
        << notes.toStdString();
    EXPECT_EQ(MxRowBytes(live, u"p"_s), rows);
    // What the notes tell the user to run leaves the database as before the run.
    EXPECT_TRUE(live.Exec({u"DROP TABLE IF EXISTS `"_s + left[0] + u'`'}).isEmpty());
    for (const QString &n : runner.Notes())
        if (const qsizetype at = n.indexOf(u"実行してください: "_s); at >= 0)
            EXPECT_TRUE(live.Exec({n.mid(at + 10)}).isEmpty()) << n.toStdString();
    for (const QString &bk : script.BackupTables)
        EXPECT_TRUE(live.Exec({u"DROP TABLE "_s + bk}).isEmpty());
    EXPECT_EQ(MxTables(live), (QStringList{u"c"_s, u"p"_s}));
    EXPECT_FALSE(live.Exec({u"INSERT INTO c VALUES (2, 99)"_s}).isEmpty()) << "the key refers again";
}

// A table's column dropped while a view of the comparison reads it: the
// server runs the drop and keeps the view broken. After the run by the
// runner and by the client the view is found and named with the server's
// reason; a view that still works is not.
TEST(MySyncMatrixLive, AViewTheRunLeftBrokenIsFoundAfterIt)
{
    for (const RunBy by : {RunBy::Runner, RunBy::Client}) {
        SCOPED_TRACE(RunByName(by, dtMySQL));
        LiveCompare live;
        if (!live.Load(kLiveMy, QString()))
            return;
        ASSERT_TRUE(live.Exec({u"CREATE TABLE t (a int PRIMARY KEY, gone int)"_s, u"INSERT INTO t VALUES (1, 2)"_s,
                               u"CREATE VIEW v_a AS SELECT a FROM t"_s})
                        .isEmpty());
        live.ReadModel();
        EXPECT_EQ(MyBrokenViews(*live.module, {live.name}), QStringList());
        TkrEntityInstance *t = LiveTable(*live.model, u"t"_s);
        ASSERT_TRUE(t);
        delete t->Attributes().FindPName(u"gone"_s, false);
        live.Compare(true, ddDatabase);
        const TkrSyncScript script = SyncScriptOf(live);
        const std::string text = (script.Lines + script.PassedOver).join(u'\n').toStdString();
        // Made by a second connection after the script was written: no check
        // before the run can know of it.
        ASSERT_TRUE(live.Exec({u"CREATE VIEW v_b AS SELECT a, gone FROM t"_s}).isEmpty());
        MxRunScript(live, script, by, text);
        for (const QString &bk : script.BackupTables)
            live.Exec({u"DROP TABLE "_s + bk});
        const QStringList broken = MyBrokenViews(*live.module, {live.name});
        ASSERT_EQ(broken.size(), 1) << text;
        EXPECT_TRUE(broken[0].startsWith(live.name + u".v_b: "_s)) << broken[0].toStdString();
        EXPECT_TRUE(broken[0].contains(u"gone"_s)) << broken[0].toStdString();
        EXPECT_EQ(MyBrokenViews(*live.module, {u"no_such_db"_s}), QStringList());
        EXPECT_TRUE(BrokenViewsText(broken).contains(live.name + u".v_b"_s));
    }
}

namespace {

// The script of drops run: afterwards no view is broken, and of the tables
// and views the model dropped those kept are there and the others gone.
// Answers the tables and views the database holds.
QStringList MxRunDrops(LiveCompare &live, const TkrSyncScript &script, RunBy by, const std::string &text,
                       const QStringList &gone, const std::function<bool(const QString &)> &kept)
{
    MxRunScript(live, script, by, text);
    EXPECT_EQ(MyBrokenViews(*live.module, {live.name}), QStringList()) << text;
    QStringList left;
    auto q = live.module->Session()->open(
        u"select TABLE_NAME from information_schema.TABLES where TABLE_SCHEMA = database()"_s);
    EXPECT_TRUE(q) << live.module->Session()->lastError().text.toStdString();
    while (q && q->next())
        left << q->value(0).toString();
    for (const QString &name : gone)
        EXPECT_EQ(left.contains(name), kept(name)) << name.toStdString() << '\n' << text;
    return left;
}

} // namespace

// MariaDB drops a table or view another view reads without a word (CASCADE
// is ignored), the reader left broken: while a view that stays reads it, the
// drop is passed over, named, before the run. Dropped together, both go.
TEST(MySyncMatrixLive, ADropAViewThatStaysReadsIsPassedOverNamed)
{
    struct TCase
    {
        const char *what;
        QStringList setup;
        QStringList tablesGone, viewsGone; // from the model
        QString kept;                      // the object the run must leave, empty: none
        QString reader;                    // the view named for it
    };
    const QStringList base = {u"CREATE TABLE t (a int PRIMARY KEY)"_s, u"INSERT INTO t VALUES (1)"_s,
                              u"CREATE TABLE gone (x int)"_s, u"INSERT INTO gone VALUES (7)"_s};
    const QList<TCase> cases = {
        {"a table a view reads",
         base + QStringList{u"CREATE VIEW v_b AS SELECT a, (SELECT max(x) FROM gone) AS m FROM t"_s},
         {u"gone"_s},
         {},
         u"gone"_s,
         u"v_b"_s},
        {"a table a view reads through a join",
         base + QStringList{u"CREATE VIEW v_b AS SELECT t.a, g.x FROM t JOIN gone g ON g.x > t.a"_s},
         {u"gone"_s},
         {},
         u"gone"_s,
         u"v_b"_s},
        {"a view another view reads",
         base + QStringList{u"CREATE VIEW v_in AS SELECT x FROM gone"_s, u"CREATE VIEW v_b AS SELECT x FROM v_in"_s},
         {},
         {u"v_in"_s},
         u"v_in"_s,
         u"v_b"_s},
        {"a table and the view that reads it",
         base + QStringList{u"CREATE VIEW v_b AS SELECT a, (SELECT max(x) FROM gone) AS m FROM t"_s},
         {u"gone"_s},
         {u"v_b"_s},
         QString(),
         QString()},
    };
    for (const TCase &c : cases)
        for (const RunBy by : {RunBy::Runner, RunBy::Client}) {
            SCOPED_TRACE(std::string(c.what) + " (" + RunByName(by, dtMySQL) + ")");
            LiveCompare live;
            if (!live.Load(kLiveMy, QString()))
                return;
            ASSERT_TRUE(live.Exec(c.setup).isEmpty());
            const TkrSyncScript script = DropsScript(live, c.tablesGone, c.viewsGone);
            const std::string text = (script.Lines + script.PassedOver).join(u'\n').toStdString();
            if (c.kept.isEmpty()) {
                EXPECT_TRUE(script.PassedOver.isEmpty()) << text;
            } else {
                ASSERT_EQ(script.PassedOver.size(), 1) << text;
                EXPECT_TRUE(script.PassedOver[0].contains(c.kept)) << text;
                EXPECT_TRUE(script.PassedOver[0].contains(live.name + u'.' + c.reader)) << text;
            }
            // What the run was to drop is gone; what a view reads is there.
            MxRunDrops(live, script, by, text, c.tablesGone + c.viewsGone,
                       [&](const QString &name) { return name == c.kept; });
        }
}

// Drops in a chain: a view that stays keeps what it reads, and what that
// reads in turn, though the model drops them all. Each object kept is
// passed over, named with the view that reads it; what no staying view
// reaches still goes. After the run no view is broken.
TEST(MySyncMatrixLive, ADropChainUnderAViewThatStaysIsPassedOverWhole)
{
    struct TCase
    {
        const char *what;
        QStringList setup;
        QStringList tablesGone, viewsGone; // from the model
        QHash<QString, QStringList> kept;  // object the run must leave -> the views one of which is named
    };
    const QStringList base = {u"CREATE TABLE t (a int PRIMARY KEY)"_s, u"INSERT INTO t VALUES (1)"_s,
                              u"CREATE TABLE gone (x int)"_s, u"INSERT INTO gone VALUES (7)"_s,
                              u"CREATE TABLE gone2 (y int)"_s, u"INSERT INTO gone2 VALUES (8)"_s};
    const QList<TCase> cases = {
        {"a table under a view a staying view reads",
         base + QStringList{u"CREATE VIEW v_in AS SELECT x FROM gone"_s, u"CREATE VIEW v_b AS SELECT x FROM v_in"_s},
         {u"gone"_s},
         {u"v_in"_s},
         {{u"v_in"_s, {u"v_b"_s}}, {u"gone"_s, {u"v_in"_s}}}},
        {"three levels down, a table no view reads goes",
         base + QStringList{u"CREATE VIEW v_1 AS SELECT x FROM gone"_s, u"CREATE VIEW v_2 AS SELECT x FROM v_1"_s,
                            u"CREATE VIEW v_b AS SELECT a, (SELECT max(x) FROM v_2) AS m FROM t"_s},
         {u"gone"_s, u"gone2"_s},
         {u"v_1"_s, u"v_2"_s},
         {{u"v_2"_s, {u"v_b"_s}}, {u"v_1"_s, {u"v_2"_s}}, {u"gone"_s, {u"v_1"_s}}}},
        {"a kept view that reads two tables",
         base + QStringList{u"CREATE VIEW v_in AS SELECT x, y FROM gone JOIN gone2 ON y > x"_s,
                            u"CREATE VIEW v_b AS SELECT x FROM v_in"_s},
         {u"gone"_s, u"gone2"_s},
         {u"v_in"_s},
         {{u"v_in"_s, {u"v_b"_s}}, {u"gone"_s, {u"v_in"_s}}, {u"gone2"_s, {u"v_in"_s}}}},
        {"two kept views over one table",
         base + QStringList{u"CREATE VIEW v_1 AS SELECT x FROM gone"_s, u"CREATE VIEW v_2 AS SELECT x AS z FROM gone"_s,
                            u"CREATE VIEW v_b AS SELECT x, z FROM v_1 JOIN v_2 ON z = x"_s},
         {u"gone"_s},
         {u"v_1"_s, u"v_2"_s},
         {{u"v_1"_s, {u"v_b"_s}}, {u"v_2"_s, {u"v_b"_s}}, {u"gone"_s, {u"v_1"_s, u"v_2"_s}}}},
        {"the whole chain dropped",
         base + QStringList{u"CREATE VIEW v_in AS SELECT x FROM gone"_s, u"CREATE VIEW v_b AS SELECT x FROM v_in"_s},
         {u"gone"_s},
         {u"v_in"_s, u"v_b"_s},
         {}},
    };
    for (const TCase &c : cases)
        for (const RunBy by : {RunBy::Runner, RunBy::Client}) {
            SCOPED_TRACE(std::string(c.what) + " (" + RunByName(by, dtMySQL) + ")");
            LiveCompare live;
            if (!live.Load(kLiveMy, QString()))
                return;
            ASSERT_TRUE(live.Exec(c.setup).isEmpty());
            const TkrSyncScript script = DropsScript(live, c.tablesGone, c.viewsGone);
            const std::string text = (script.Lines + script.PassedOver).join(u'\n').toStdString();
            EXPECT_EQ(script.PassedOver.size(), c.kept.size()) << text;
            for (auto k = c.kept.cbegin(); k != c.kept.cend(); ++k) {
                // The row of the object kept, with one of its readers.
                bool named = false;
                for (const QString &line : script.PassedOver)
                    for (const QString &reader : k.value())
                        named = named || (line.contains(k.key() + u' ') && line.contains(live.name + u'.' + reader));
                EXPECT_TRUE(named) << k.key().toStdString() << '\n' << text;
            }
            const QStringList left = MxRunDrops(live, script, by, text, c.tablesGone + c.viewsGone,
                                                [&](const QString &name) { return c.kept.contains(name); });
            EXPECT_EQ(left.contains(u"v_b"_s), !c.viewsGone.contains(u"v_b"_s)) << text;
        }
}

namespace {

// The statements this connection has sent the server so far.
qint64 MxQuestions(LiveCompare &live)
{
    auto q = live.module->Session()->open(u"SHOW SESSION STATUS LIKE 'Questions'"_s);
    return q && q->next() ? q->value(1).toLongLong() : -1;
}

} // namespace

// Keys made again on many children: the indexes each key owns are read for
// all the children together, not asked child by child, and each child keeps
// its own index after the run.
TEST(MySyncMatrixLive, KeysMadeAgainAreCheckedInAFewQuestions)
{
    QHash<int, qint64> asked;
    for (const int children : {1, 6})
        for (const RunBy by : {RunBy::Runner, RunBy::Client}) {
            SCOPED_TRACE(std::to_string(children) + " (" + RunByName(by, dtMySQL) + ")");
            LiveCompare live;
            if (!live.Load(kLiveMy, QString()))
                return;
            QStringList setup = {u"CREATE TABLE t (id int PRIMARY KEY)"_s, u"INSERT INTO t VALUES (1), (2)"_s};
            QStringList names;
            for (int i = 1; i <= children; ++i) {
                names << u"c%1"_s.arg(i);
                setup << u"CREATE TABLE c%1 (id int PRIMARY KEY, t_id int, KEY t_id (t_id), "
                         u"FOREIGN KEY (t_id) REFERENCES t (id))"_s.arg(i)
                      << u"INSERT INTO c%1 VALUES (1, 1), (2, NULL)"_s.arg(i);
            }
            ASSERT_TRUE(live.Exec(setup).isEmpty());
            live.ReadModel();
            QHash<QString, QString> created;
            for (const QString &c : std::as_const(names))
                created.insert(c, MxCreateText(live, c, {}));
            for (const QString &c : std::as_const(names))
                for (TkrRelationInstance *r : LiveTable(*live.model, c)->Relations())
                    r->SetParentDelete(raCascade);
            live.Compare(true, ddDatabase);
            TkrSyncOptions options = LiveSyncOptions(live.setup, live.module.get());
            const qint64 before = MxQuestions(live);
            const TkrSyncScript script = CreateSyncScript(*live.tree, *live.model, *live.dbSide, options);
            const qint64 after = MxQuestions(live);
            const QString lines = script.Lines.join(u'\n');
            const std::string text = (script.Lines + script.PassedOver).join(u'\n').toStdString();
            ASSERT_GE(before, 0);
            asked.insert(children, after - before);
            EXPECT_EQ(lines.count(u"ADD INDEX IF NOT EXISTS `t_id`"_s), children) << text;
            MxRunScript(live, script, by, text);
            EXPECT_TRUE(live.Compare(true, ddDatabase).isEmpty()) << text;
            for (const QString &c : std::as_const(names))
                EXPECT_EQ(MxCreateText(live, c, {}).remove(u" on delete cascade"_s).toStdString(),
                          created.value(c).toStdString())
                    << c.toStdString() << '\n'
                    << text;
        }
    // Six children ask no more than one.
    EXPECT_EQ(asked.value(6), asked.value(1));
}

// Views a run left broken are found in a few questions however many there
// are: each view looked up by its name, the server's reasons asked together.
TEST(MySyncMatrixLive, BrokenViewsAreFoundInAFewQuestions)
{
    QHash<int, qint64> asked;
    for (const int views : {1, 5}) {
        SCOPED_TRACE(views);
        LiveCompare live;
        if (!live.Load(kLiveMy, QString()))
            return;
        QStringList setup = {u"CREATE TABLE t (a int PRIMARY KEY, gone int)"_s,
                             u"CREATE VIEW v_fine AS SELECT a FROM t"_s};
        for (int i = 1; i <= views; ++i)
            setup << u"CREATE VIEW v_%1 AS SELECT a, gone FROM t"_s.arg(i);
        setup << u"ALTER TABLE t DROP COLUMN gone"_s;
        ASSERT_TRUE(live.Exec(setup).isEmpty());
        const qint64 before = MxQuestions(live);
        const QStringList broken = MyBrokenViews(*live.module, {live.name});
        const qint64 after = MxQuestions(live);
        ASSERT_GE(before, 0);
        asked.insert(views, after - before);
        ASSERT_EQ(broken.size(), views) << broken.join(u'\n').toStdString();
        for (int i = 1; i <= views; ++i) {
            EXPECT_TRUE(broken[i - 1].startsWith(live.name + u".v_%1: "_s.arg(i))) << broken[i - 1].toStdString();
            EXPECT_TRUE(broken[i - 1].contains(u"gone"_s)) << broken[i - 1].toStdString();
        }
    }
    EXPECT_EQ(asked.value(5), asked.value(1));
}

// A view the model writes with a comma join, which the server keeps as a
// join of its own: after the sync the next comparison finds nothing, in
// every way the view's text can carry clauses of its own.
TEST(MySyncMatrixLive, ACommaJoinViewSettlesInOneRound)
{
    const QString join = u"SELECT o.id, c.name FROM orders o, customer c WHERE o.customer_id = c.id"_s;
    const QStringList setup = {
        u"CREATE TABLE customer (id int PRIMARY KEY, name varchar(20))"_s,
        u"CREATE TABLE orders (id int PRIMARY KEY, customer_id int)"_s,
        u"INSERT INTO customer VALUES (1, 'a'), (2, NULL)"_s,
        u"INSERT INTO orders VALUES (1, 1), (2, 2), (3, NULL)"_s,
        u"CREATE VIEW v_pair AS SELECT o.id FROM orders o"_s,
    };
    MxRunCases({
        {"the view's text", setup, [&](TkrModelInstance &m) { MxViewText(m, u"v_pair"_s, join); }},
        {"a whole statement", setup,
         [&](TkrModelInstance &m) { MxViewText(m, u"v_pair"_s, u"CREATE VIEW v_pair AS "_s + join + u';'); }},
        {"with its check option", setup,
         [&](TkrModelInstance &m) {
             MxViewText(m, u"v_pair"_s, u"CREATE VIEW v_pair AS "_s + join + u" WITH CHECK OPTION"_s);
         }},
        {"run by the invoker", setup,
         [&](TkrModelInstance &m) {
             MxViewText(m, u"v_pair"_s, u"CREATE SQL SECURITY INVOKER VIEW v_pair AS "_s + join);
         }},
        {"as a merge", setup,
         [&](TkrModelInstance &m) {
             MxViewText(m, u"v_pair"_s, u"CREATE ALGORITHM=MERGE VIEW v_pair AS "_s + join);
         }},
    });
}

namespace {

// A case of what the server holds before a change: the tables as the model
// wants them (the model is read from them), then the database the script
// runs on, with rows. Both hold the sentinel table, which no run touches.
struct TMkCase
{
    const char *what;
    QStringList wanted, base;
    QStringList passedOver;   // words the passed-over lines hold; none: nothing passed over
    bool refused = false;     // named before the run: the next comparison still shows it
    QStringList refusedAfter; // statements the server must refuse after the run
    std::function<void(TkrModelInstance &)> change = {}; // on the model read from wanted
    QStringList added = {};   // columns the change adds, left out of the rows
};

const QStringList kMkSentinel = {u"CREATE TABLE sentinel (id int PRIMARY KEY, v varchar(10), CONSTRAINT ck_s "
                                 u"CHECK (v <> 'bad'), KEY ix_s (v))"_s,
                                 u"INSERT INTO sentinel VALUES (1, 's'), (2, NULL)"_s};

// Every check, key, index and foreign key of the schema's tables, by name.
QStringList MkKeptNames(LiveCompare &live)
{
    TkrDbSession &s = *live.module->Session();
    return mytest::MyAskLines(
        s,
        u"select concat(TABLE_NAME, ' index ', INDEX_NAME) from information_schema.STATISTICS "
        u"where TABLE_SCHEMA = ? and SEQ_IN_INDEX = 1 and ? is not null union all "
        u"select concat(TABLE_NAME, ' ', CONSTRAINT_TYPE, ' ', CONSTRAINT_NAME) from "
        u"information_schema.TABLE_CONSTRAINTS where TABLE_SCHEMA = ? and ? is not null order by 1"_s,
        live.name, live.name, 4);
}

// SHOW CREATE TABLE of every table, without the counter the rows moved.
QStringList MkCreates(LiveCompare &live)
{
    QStringList out;
    static const QRegularExpression counter(u" auto_increment=\\d+"_s);
    for (const QString &t : MxTables(live))
        out << MxCreateText(live, t, {}).remove(counter);
    return out;
}

enum class MkRunBy { Runner, Client, ClientForced };

void MkRunCase(const TMkCase &c, MkRunBy by)
{
    const char *how = by == MkRunBy::Runner ? "runner" : by == MkRunBy::Client ? "mariadb" : "mariadb --force";
    SCOPED_TRACE(std::string(c.what) + " (" + how + ")");
    LiveCompare live;
    if (!live.Load(kLiveMy, QString()))
        return;
    const QStringList unmade = live.Exec(c.wanted + kMkSentinel);
    ASSERT_TRUE(unmade.isEmpty()) << unmade.join(u'\n').toStdString();
    live.ReadModel();
    if (c.change)
        c.change(*live.model);
    const QStringList wantedCreates = MkCreates(live);
    QStringList drops = {u"SET FOREIGN_KEY_CHECKS = 0"_s};
    for (const QString &t : MxTables(live))
        drops << u"DROP TABLE "_s + MySqlQuoteName(t);
    drops << u"SET FOREIGN_KEY_CHECKS = 1"_s;
    ASSERT_TRUE(live.Exec(drops).isEmpty());
    const QStringList failed = live.Exec(c.base + kMkSentinel);
    ASSERT_TRUE(failed.isEmpty()) << failed.join(u'\n').toStdString();
    const QStringList tables = MxTables(live);
    QHash<QString, QStringList> before;
    for (const QString &t : tables)
        before.insert(t, MxRowBytes(live, t, c.added));
    const QStringList kept = MkKeptNames(live);
    const QStringList baseCreates = MkCreates(live);

    const TMxScripted scripted = MxScripted(live, c.passedOver);
    ASSERT_FALSE(scripted.diff.isEmpty()) << "the change shows no difference";
    const TkrSyncScript &script = scripted.script;
    const std::string &text = scripted.text;
    const TScriptRunResult run = RunSyncScript(live, script, by == MkRunBy::Runner ? RunBy::Runner : RunBy::Client,
                                               {.forced = by == MkRunBy::ClientForced});
    ExpectRanClean(run, text);
    for (const QString &bk : script.BackupTables)
        EXPECT_TRUE(live.Exec({u"DROP TABLE "_s + bk}).isEmpty());
    const QStringList again = live.Compare(true, ddDatabase);
    EXPECT_EQ(again.isEmpty(), !c.refused) << again.join(u'\n').toStdString() << '\n' << text;
    for (const QString &t : tables)
        EXPECT_EQ(MxRowBytes(live, t, c.added).join(u'\n').toStdString(), before.value(t).join(u'\n').toStdString())
            << t.toStdString() << '\n'
            << text;
    if (c.refused) {
        // Whatever else ran, nothing the table had is gone.
        const QStringList now = MkKeptNames(live);
        for (const QString &k : kept)
            EXPECT_TRUE(now.contains(k)) << k.toStdString() << " is gone\n" << text;
    } else if (!c.change) {
        EXPECT_EQ(MkCreates(live).join(u"\n\n").toStdString(), wantedCreates.join(u"\n\n").toStdString()) << text;
    }
    if (c.refused && c.passedOver.isEmpty())
        EXPECT_EQ(MkCreates(live), baseCreates) << text;
    for (const QString &sql : c.refusedAfter)
        EXPECT_FALSE(live.Exec({sql}).isEmpty()) << sql.toStdString() << '\n' << text;
}

void MkRunCases(const QList<TMkCase> &cases)
{
    for (const TMkCase &c : cases)
        for (const MkRunBy by : {MkRunBy::Runner, MkRunBy::Client, MkRunBy::ClientForced})
            MkRunCase(c, by);
}

} // namespace

// MariaDB runs DDL without a transaction: a check, key, index or foreign
// key is never dropped before a statement that may fail to make it again.
// A column's own check changes with its column; what the rows would break
// is named before the run with the rows' count, and what it would replace
// stays.
TEST(MySyncMatrixLive, NothingIsDroppedThatALaterStatementMayFailToMakeAgain)
{
    const QString rows30 = u" FROM seq_1_to_30"_s;
    MkRunCases({
        {"a column check changed beside table checks",
         {u"CREATE TABLE ck (id int PRIMARY KEY, qty int CHECK (qty >= 0), a int, b int, st varchar(10), "
          u"CONSTRAINT ck_ab CHECK (a <= b), CONSTRAINT ck_st CHECK (st IN ('x','y','z')), "
          u"CONSTRAINT ck_qa CHECK (qty + a < 1000))"_s},
         {u"CREATE TABLE ck (id int PRIMARY KEY, qty int CHECK (qty > 0), a int, b int, st varchar(10), "
          u"CONSTRAINT ck_ab CHECK (a < b), CONSTRAINT ck_st CHECK (st IN ('x','z')))"_s,
          u"INSERT INTO ck SELECT seq, seq, seq, seq + 1, IF(seq % 2, 'x', 'z')"_s + rows30},
         {},
         false,
         {u"INSERT INTO ck VALUES (100, -1, 1, 2, 'x')"_s, u"INSERT INTO ck VALUES (101, 1, 3, 2, 'x')"_s,
          u"INSERT INTO ck VALUES (102, 1, 1, 2, 'q')"_s}},
        {"a column check that rows break",
         {u"CREATE TABLE ck2 (id int PRIMARY KEY, qty int CHECK (qty > 10), CONSTRAINT ck_id CHECK (id > 0))"_s},
         {u"CREATE TABLE ck2 (id int PRIMARY KEY, qty int CHECK (qty > 0), CONSTRAINT ck_id CHECK (id > -1))"_s,
          u"INSERT INTO ck2 SELECT seq, seq"_s + rows30},
         {u"qty"_s, u"10 行"_s},
         true,
         {u"INSERT INTO ck2 VALUES (100, -1)"_s}},
        {"an index made UNIQUE over duplicate rows beside another index change",
         {u"CREATE TABLE ux (id int PRIMARY KEY, a int, b int, UNIQUE KEY ix_a (a), KEY ix_b (b, a))"_s},
         {u"CREATE TABLE ux (id int PRIMARY KEY, a int, b int, KEY ix_a (a), KEY ix_b (b))"_s,
          u"INSERT INTO ux SELECT seq, seq % 5, seq"_s + rows30},
         {u"ix_a"_s, u"行"_s},
         true},
        {"a foreign key pointed at a parent that lacks values",
         {u"CREATE TABLE p1 (id int PRIMARY KEY)"_s, u"CREATE TABLE p2 (id int PRIMARY KEY)"_s,
          u"CREATE TABLE ch (id int PRIMARY KEY, p int, CONSTRAINT fk_ch FOREIGN KEY (p) REFERENCES p2 (id))"_s},
         {u"CREATE TABLE p1 (id int PRIMARY KEY)"_s, u"CREATE TABLE p2 (id int PRIMARY KEY)"_s,
          u"CREATE TABLE ch (id int PRIMARY KEY, p int, CONSTRAINT fk_ch FOREIGN KEY (p) REFERENCES p1 (id))"_s,
          u"INSERT INTO p1 SELECT seq"_s + rows30, u"INSERT INTO p2 SELECT seq FROM seq_1_to_10"_s,
          u"INSERT INTO ch SELECT seq, seq"_s + rows30},
         {u"fk_ch"_s, u"20 行"_s},
         true,
         {u"INSERT INTO ch VALUES (100, 99)"_s}},
        {"a foreign key added over rows its parent lacks",
         {u"CREATE TABLE p3 (id int PRIMARY KEY)"_s,
          u"CREATE TABLE ch3 (id int PRIMARY KEY, p int, CONSTRAINT fk_ch3 FOREIGN KEY (p) REFERENCES p3 (id))"_s},
         {u"CREATE TABLE p3 (id int PRIMARY KEY)"_s, u"CREATE TABLE ch3 (id int PRIMARY KEY, p int)"_s,
          u"INSERT INTO p3 SELECT seq FROM seq_1_to_10"_s, u"INSERT INTO ch3 SELECT seq, seq"_s + rows30},
         {u"fk_ch3"_s, u"20 行"_s},
         true},
    });
}

// MariaDB keeps a column's check in the column, where one that reads other
// columns would stop their drop and go with the column's next MODIFY: a
// changed column check that reads others becomes a table check of its name,
// in the column's one statement.
TEST(MySyncMatrixLive, AColumnCheckThatReadsOtherColumnsBecomesATableCheck)
{
    MkRunCases({
        {"a column check changed to read another column",
         {u"CREATE TABLE ck4 (id int PRIMARY KEY, qty int, a int, CONSTRAINT qty CHECK (qty + a < 1000))"_s},
         {u"CREATE TABLE ck4 (id int PRIMARY KEY, qty int CHECK (qty >= 0), a int)"_s,
          u"INSERT INTO ck4 SELECT seq, seq, seq FROM seq_1_to_30"_s},
         {},
         false,
         {u"INSERT INTO ck4 VALUES (100, 999, 5)"_s}},
        {"the same with the column's comment changed",
         {u"CREATE TABLE ck5 (id int PRIMARY KEY, qty int COMMENT '数量', a int, "
          u"CONSTRAINT qty CHECK (qty + a < 1000))"_s},
         {u"CREATE TABLE ck5 (id int PRIMARY KEY, qty int CHECK (qty >= 0), a int)"_s,
          u"INSERT INTO ck5 SELECT seq, seq, seq FROM seq_1_to_30"_s},
         {},
         false,
         {u"INSERT INTO ck5 VALUES (100, 999, 5)"_s}},
    });
}

// The primary key stays the model's: AUTO_INCREMENT moved to a column a
// unique key holds, a key added to a table without one, an AUTO_INCREMENT
// key dropped with its column.
TEST(MySyncMatrixLive, ThePrimaryKeyTheRunLeavesIsTheModels)
{
    MkRunCases({
        {"AUTO_INCREMENT moved to a column of a unique key",
         {u"CREATE TABLE ai4 (id int NOT NULL PRIMARY KEY, code int NOT NULL AUTO_INCREMENT, v varchar(10), "
          u"UNIQUE KEY uq_code (code))"_s},
         {u"CREATE TABLE ai4 (id int NOT NULL AUTO_INCREMENT PRIMARY KEY, code int NOT NULL, v varchar(10))"_s,
          u"INSERT INTO ai4 (code, v) SELECT seq * 10, CONCAT('v', seq) FROM seq_1_to_30"_s},
         {},
         false,
         {u"INSERT INTO ai4 (id, v) VALUES (1, 'dup')"_s}},
        {"a primary key added to a table without one",
         {u"CREATE TABLE users (id bigint NOT NULL, name varchar(20), PRIMARY KEY (id))"_s},
         {u"CREATE TABLE users (id bigint NOT NULL, name varchar(20))"_s,
          u"INSERT INTO users VALUES (1, 'a'), (2, 'b')"_s},
         {},
         false,
         {u"INSERT INTO users VALUES (1, 'dup')"_s}},
        {"an AUTO_INCREMENT primary key dropped with its column",
         {u"CREATE TABLE ad (code int NOT NULL, v varchar(10), PRIMARY KEY (code))"_s},
         {u"CREATE TABLE ad (id int NOT NULL AUTO_INCREMENT PRIMARY KEY, code int NOT NULL, v varchar(10))"_s,
          u"INSERT INTO ad (code, v) SELECT seq, CONCAT('v', seq) FROM seq_1_to_30"_s},
         {},
         false,
         {u"INSERT INTO ad VALUES (1, 'dup')"_s},
         {},
         {u"id"_s}},
    });
}

// A table whose character set is not its database's: its columns keep
// theirs through a MODIFY, and a column the model adds settles in one round.
TEST(MySyncMatrixLive, ColumnsOfATableOfAnotherCharacterSetSettle)
{
    MkRunCases({
        {"a utf8mb4 column of a latin1 table given a comment",
         {u"CREATE TABLE l1 (id int PRIMARY KEY, a varchar(20) CHARACTER SET utf8mb4 COMMENT 'x', "
          u"b varchar(20)) DEFAULT CHARSET=latin1"_s},
         {u"CREATE TABLE l1 (id int PRIMARY KEY, a varchar(20) CHARACTER SET utf8mb4, b varchar(20)) "
          u"DEFAULT CHARSET=latin1"_s,
          u"INSERT INTO l1 VALUES (1, '山', 'b'), (2, NULL, NULL)"_s}},
        {"a text column added to a utf8mb3 table",
         {u"CREATE TABLE s3 (id int PRIMARY KEY, a varchar(20)) DEFAULT CHARSET=utf8mb3"_s},
         {u"CREATE TABLE s3 (id int PRIMARY KEY, a varchar(20)) DEFAULT CHARSET=utf8mb3"_s,
          u"INSERT INTO s3 VALUES (1, 'a'), (2, NULL)"_s},
         {},
         false,
         {},
         [](TkrModelInstance &m) {
             TkrEntityInstance *e = LiveTable(m, u"s3"_s);
             auto *a = new TkrAttribute(e, m.MaxID());
             a->SetName(u"t"_s);
             a->SetColumnName(u"t"_s);
             a->SetDataType(u"VARCHAR"_s);
             a->SetDataLength(10);
         },
         {u"t"_s}},
    });
}

// MariaDB has no MODIFY that makes a column generated or changes what
// generates it: the table is rebuilt, the column made as the model writes it.
TEST(MySyncMatrixLive, AColumnMadeGeneratedIsMadeSo)
{
    const QStringList plain = {u"CREATE TABLE g1 (id int PRIMARY KEY, a int, b int)"_s,
                               u"INSERT INTO g1 VALUES (1, 1, 2), (2, NULL, NULL)"_s};
    const QStringList generated = {u"CREATE TABLE g1 (id int PRIMARY KEY, a int, b int AS (a * 2) VIRTUAL)"_s,
                                   u"INSERT INTO g1 (id, a) VALUES (1, 1), (2, NULL)"_s};
    MkRunCases({
        {"a plain column made generated", plain, plain, {}, false, {}, MxTypeIn(u"g1"_s, u"b"_s, u"INT AS (a * 2) VIRTUAL"_s),
         {u"b"_s}},
        {"another expression", generated, generated, {}, false, {},
         MxTypeIn(u"g1"_s, u"b"_s, u"INT AS (a * 3) PERSISTENT"_s), {u"b"_s}},
    });
}

// A trigger a rebuild makes again keeps the sql_mode it was made under, not
// the session's of the run.
TEST(MySyncMatrixLive, ATriggerMadeAgainKeepsItsOwnSqlMode)
{
    for (const RunBy by : {RunBy::Runner, RunBy::Client}) {
        SCOPED_TRACE(RunByName(by, dtMySQL));
        LiveCompare live;
        if (!live.Load(kLiveMy, QString()))
            return;
        const QString mode = u"STRICT_ALL_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE"_s;
        ASSERT_TRUE(live.Exec({u"SET @kr_was = @@SESSION.sql_mode"_s, u"SET SESSION sql_mode = '"_s + mode + u'\'',
                               u"CREATE TABLE tg (id int PRIMARY KEY, v int)"_s,
                               u"CREATE TRIGGER tg_bi BEFORE INSERT ON tg FOR EACH ROW SET NEW.v = 1"_s,
                               u"SET SESSION sql_mode = @kr_was"_s, u"INSERT INTO tg (id) VALUES (1)"_s})
                        .isEmpty());
        live.ReadModel();
        MxMiddleColumn(*live.model, u"tg"_s, u"added"_s);
        live.Compare(true, ddDatabase);
        const TkrSyncScript script = SyncScriptOf(live);
        const std::string text = script.Lines.join(u'\n').toStdString();
        ExpectRanClean(RunSyncScript(live, script, by), text);
        // Asked by the server's own client: the catalogue's column is wider
        // than the driver's prepared rows take.
        const krtest::DbParams &db = live.dbs.db;
        QProcess p;
        p.start(u"mariadb"_s, {u"--no-defaults"_s, u"-h"_s, db.host, u"-P"_s, QString::number(db.port), u"-u"_s,
                               db.user, u"-p"_s + db.password, u"-N"_s, u"-e"_s,
                               u"select SQL_MODE from information_schema.TRIGGERS where TRIGGER_NAME = 'tg_bi' "
                               u"and TRIGGER_SCHEMA = '"_s + live.name + u"'"_s});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QStringList said = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u'\n');
        EXPECT_EQ(said, QStringList{mode}) << text;
    }
}

namespace {

// Runs the script's statements, but the one of the number given (from 0):
// that one is refused as a server refuses one or, killing, sent while
// another connection holds the table it alters so that it waits, and its
// connection killed from a third. Statements sent after it (a failed
// group's undo) run.
struct MkStopsOne : TkrStatementExecutor
{
    LiveCompare &live;
    std::unique_ptr<TkrStatementExecutor> real;
    int stop, seen = 0;
    bool kill;
    bool tried = false, killed = false;
    QString killError;
    MkStopsOne(LiveCompare &l, int at, bool killing)
        : live(l)
        , real(ModuleExecutor(*l.module))
        , stop(at)
        , kill(killing)
    {
    }
    void Exec(const QString &sql) override
    {
        if (seen++ != stop) {
            real->Exec(sql);
            return;
        }
        const QString table = AlteredTableName(sql);
        if (!kill || table.isEmpty())
            throw EkrDBError(u"refused by the test"_s);
        KillWhileWaiting(sql, table);
    }
    void KillWhileWaiting(const QString &sql, const QString &table)
    {
        tried = true;
        qint64 id = 0;
        if (auto q = live.module->Session()->open(u"select connection_id()"_s); q && q->next())
            id = q->value(0).toLongLong();
        TkrQtSqlSession holder;
        if (!holder.connect(live.dbs.ParamsFor(live.name)) || !holder.execute(u"START TRANSACTION"_s) ||
            !holder.open(u"SELECT * FROM "_s + table + u" LIMIT 1"_s)) {
            killError = holder.lastError().text;
            throw EkrDBError(killError);
        }
        std::thread killer([this, id, params = live.dbs.ParamsFor(live.name)] {
            killError = MxKillWhen(params, id, u"STATE like '%metadata lock%'"_s,
                                   u"the statement was never seen waiting"_s);
            killed = killError.isEmpty();
        });
        MxJoinRollBack join{killer, holder};
        real->Exec(sql);
    }
};

// The keys of other databases' tables that refer to the test database's,
// each as "schema.table name".
QStringList MkOutsideKeys(LiveCompare &live)
{
    return mytest::MyAskLines(*live.module->Session(),
                              u"select concat(CONSTRAINT_SCHEMA, '.', TABLE_NAME, ' ', CONSTRAINT_NAME) from "
                              u"information_schema.REFERENTIAL_CONSTRAINTS where UNIQUE_CONSTRAINT_SCHEMA = ? and "
                              u"CONSTRAINT_SCHEMA <> ? order by 1"_s,
                              live.name, live.name);
}

// A case's statements on the test database, "@db" standing for its name.
QStringList MkOn(const LiveCompare &live, QStringList sql)
{
    for (QString &s : sql)
        s.replace(u"@db"_s, live.name);
    return sql;
}

// The database the case's script runs on, made again: the base's tables,
// rows and the sentinel.
void MkBaseAgain(LiveCompare &live, const TMkCase &c)
{
    QStringList drops = {u"SET FOREIGN_KEY_CHECKS = 0"_s};
    for (const QString &t : MxTables(live))
        drops << u"DROP TABLE "_s + MySqlQuoteName(t);
    drops << u"SET FOREIGN_KEY_CHECKS = 1"_s;
    ASSERT_TRUE(live.Exec(drops).isEmpty());
    const QStringList failed = live.Exec(MkOn(live, c.base + kMkSentinel));
    ASSERT_TRUE(failed.isEmpty()) << failed.join(u'\n').toStdString();
}

// The case's script stopped at each of its statements in turn, refused or
// killed, on the base made again each time: the rows stay, and every check,
// key, index and foreign key the tables had is there still or named by the
// final message's lines; with keepsAll, none is gone.
void MkStopEach(const TMkCase &c, bool kill, bool keepsAll)
{
    SCOPED_TRACE(std::string(c.what) + (kill ? " (killed)" : " (refused)"));
    LiveCompare live;
    if (!live.Load(kLiveMy, QString()))
        return;
    ASSERT_TRUE(live.Exec(MkOn(live, c.wanted + kMkSentinel)).isEmpty());
    // A database of the case's besides the test's goes with the test's.
    struct TOther
    {
        LiveCompare &live;
        ~TOther() { live.Exec({u"DROP DATABASE IF EXISTS `"_s + live.name + u"_o`"_s}); }
    } other{live};
    live.ReadModel();
    if (c.change)
        c.change(*live.model);
    MkBaseAgain(live, c);
    const TMxScripted scripted = MxScripted(live, c.passedOver);
    const TkrSyncScript &script = scripted.script;
    // The statements the runner sends, counted without a server.
    struct TCount : TkrStatementExecutor
    {
        int n = 0;
        void Exec(const QString &) override { ++n; }
    } count;
    TkrScriptRun(dtMySQL, script.Lines, GetTerminator(dtMySQL)).Run(count, true);
    const int statements = count.n;
    ASSERT_GT(statements, 1) << scripted.text;
    for (int k = 0; k < statements; ++k) {
        SCOPED_TRACE("statement " + std::to_string(k));
        if (k > 0) {
            live.module->Disconnect();
            live.module->Connect(live.dbs.ParamsFor(live.name));
            MkBaseAgain(live, c);
        }
        QHash<QString, QStringList> rows;
        const QStringList tables = MxTables(live);
        for (const QString &t : tables)
            rows.insert(t, MxRowBytes(live, t, c.added));
        const QStringList kept = MkKeptNames(live), keptOutside = MkOutsideKeys(live);
        const QStringList before = MyTableObjects(*live.module, {live.name});
        TkrScriptRun runner(dtMySQL, script.Lines, GetTerminator(dtMySQL));
        runner.SetStopGroups(script.StopGroups);
        MkStopsOne exec(live, k, kill);
        const TkrScriptRun::Outcome outcome = runner.Run(exec, true);
        EXPECT_NE(outcome, TkrScriptRun::Outcome::Finished) << scripted.text;
        EXPECT_TRUE(exec.killError.isEmpty()) << exec.killError.toStdString();
        EXPECT_EQ(exec.killed, exec.tried);
        // Asked again on a connection of its own, as after a lost one.
        live.module->Disconnect();
        live.module->Connect(live.dbs.ParamsFor(live.name));
        for (const QString &t : tables)
            EXPECT_EQ(MxRowBytes(live, t, c.added), rows.value(t)) << t.toStdString() << '\n' << scripted.text;
        const QStringList now = MkKeptNames(live);
        const QStringList gone = MyObjectsGone(before, MyTableObjects(*live.module, {live.name}));
        const QString said = ObjectsGoneText(gone);
        for (const QString &k2 : kept)
            if (!now.contains(k2)) {
                EXPECT_FALSE(keepsAll) << k2.toStdString() << " is gone\n" << scripted.text;
                // "table kind name": the box names the table and the object.
                const QString table = k2.section(u' ', 0, 0), name = k2.section(u' ', -1);
                EXPECT_TRUE(said.contains(u"テーブル "_s + live.name + u'.' + table + u" の"_s) &&
                            (said.contains(u' ' + name + u'\n') || said.endsWith(u' ' + name)))
                    << k2.toStdString() << " not named in\n" << said.toStdString() << '\n' << scripted.text;
            }
        const QStringList outsideNow = MkOutsideKeys(live);
        for (const QString &k2 : keptOutside)
            if (!outsideNow.contains(k2)) {
                EXPECT_FALSE(keepsAll) << k2.toStdString() << " is gone\n" << scripted.text;
                EXPECT_TRUE(said.contains(u"テーブル "_s + k2.section(u' ', 0, 0) + u" の外部キー "_s +
                                          k2.section(u' ', -1)))
                    << k2.toStdString() << " not named in\n" << said.toStdString() << '\n' << scripted.text;
            }
        if (keepsAll)
            EXPECT_TRUE(gone.isEmpty()) << said.toStdString() << '\n' << scripted.text;
    }
}

} // namespace

// MariaDB runs DDL without a transaction: a statement refused or killed in
// the middle of a script leaves every check, key, index and foreign key the
// tables had, but for a foreign key changed, which the server cannot drop
// and make again under its name in one statement: the final message names
// each one the run left gone.
TEST(MySyncMatrixLive, AStatementStoppedMidScriptLeavesEveryConstraintOrNamesIt)
{
    const QString rows30 = u" FROM seq_1_to_30"_s;
    const QList<TMkCase> keepAll = {
        {"a column check changed beside table checks",
         {u"CREATE TABLE ck (id int PRIMARY KEY, qty int CHECK (qty >= 0), a int, b int, st varchar(10), "
          u"CONSTRAINT ck_ab CHECK (a <= b), CONSTRAINT ck_st CHECK (st IN ('x','y','z')), "
          u"CONSTRAINT ck_qa CHECK (qty + a < 1000), KEY ix_a (a), KEY ix_b (b, a))"_s},
         {u"CREATE TABLE ck (id int PRIMARY KEY, qty int CHECK (qty > 0), a int, b int, st varchar(10), "
          u"CONSTRAINT ck_ab CHECK (a < b), CONSTRAINT ck_st CHECK (st IN ('x','z')), KEY ix_a (a, b), "
          u"KEY ix_b (b))"_s,
          u"INSERT INTO ck SELECT seq, seq, seq, seq + 1, IF(seq % 2, 'x', 'z')"_s + rows30}},
        {"AUTO_INCREMENT moved to a column of a unique key",
         {u"CREATE TABLE ai4 (id int NOT NULL PRIMARY KEY, code int NOT NULL AUTO_INCREMENT, v varchar(10), "
          u"UNIQUE KEY uq_code (code))"_s},
         {u"CREATE TABLE ai4 (id int NOT NULL AUTO_INCREMENT PRIMARY KEY, code int NOT NULL, v varchar(10))"_s,
          u"INSERT INTO ai4 (code, v) SELECT seq * 10, CONCAT('v', seq)"_s + rows30}},
        {"a column check made to read another column, a column added",
         {u"CREATE TABLE ck4 (id int PRIMARY KEY, qty int, a int, added int, CONSTRAINT qty CHECK (qty + a < 1000), "
          u"KEY ix_q (qty))"_s},
         {u"CREATE TABLE ck4 (id int PRIMARY KEY, qty int CHECK (qty >= 0), a int, KEY ix_q (qty, a))"_s,
          u"INSERT INTO ck4 SELECT seq, seq, seq"_s + rows30},
         {}, false, {}, {}, {u"added"_s}},
    };
    // A foreign key moved to another parent goes before the table's other
    // changes and comes back after them.
    const TMkCase moved = {
        "a foreign key moved to another parent beside a column change",
        {u"CREATE TABLE p1 (id int PRIMARY KEY)"_s, u"CREATE TABLE p2 (id int PRIMARY KEY)"_s,
         u"CREATE TABLE ch (id int PRIMARY KEY, p int, v varchar(20), "
         u"CONSTRAINT fk_ch FOREIGN KEY (p) REFERENCES p1 (id))"_s},
        {u"CREATE TABLE p1 (id int PRIMARY KEY)"_s, u"CREATE TABLE p2 (id int PRIMARY KEY)"_s,
         u"CREATE TABLE ch (id int PRIMARY KEY, p int, v varchar(10), "
         u"CONSTRAINT fk_ch FOREIGN KEY (p) REFERENCES p2 (id))"_s,
         u"INSERT INTO p1 SELECT seq"_s + rows30, u"INSERT INTO p2 SELECT seq"_s + rows30,
         u"INSERT INTO ch SELECT seq, seq, 'v'"_s + rows30}};
    // A rebuild drops the key of another database's table that refers to
    // the table, and makes it again after the swap.
    const TMkCase outside = {
        "a table rebuilt that another database's key refers to",
        {u"CREATE TABLE p (id int PRIMARY KEY, added int, v int)"_s},
        {u"CREATE TABLE p (id int PRIMARY KEY, v int)"_s, u"INSERT INTO p SELECT seq, seq"_s + rows30,
         u"DROP DATABASE IF EXISTS `@db_o`"_s, u"CREATE DATABASE `@db_o`"_s,
         u"CREATE TABLE `@db_o`.c (id int PRIMARY KEY, p int, CONSTRAINT fk_o FOREIGN KEY (p) REFERENCES "
         u"`@db`.p (id))"_s,
         u"INSERT INTO `@db_o`.c SELECT seq, seq"_s + rows30},
        {}, false, {}, {}, {u"added"_s}};
    for (const bool kill : {false, true}) {
        for (const TMkCase &c : keepAll)
            MkStopEach(c, kill, true);
        MkStopEach(moved, kill, false);
        MkStopEach(outside, kill, false);
    }
}
