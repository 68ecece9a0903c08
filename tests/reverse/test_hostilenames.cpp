// Names drawn from what careless workbooks and real schemas hold (quote
// characters, statement and comment marks, line breaks, reserved words,
// leading digits, blanks, Japanese, mixed case, the longest name) go through
// our DDL of every target and the target's own script reader back with
// exactly the same names and no further statement. On PostgreSQL and
// MariaDB the DDL, the INSERT script and the synchronisation script of such
// names run with the server's own client (the DDL by our runner too) and make
// exactly the named objects, dropping nothing else. Seeded: a failing seed is shrunk to the few names
// that break it and can be replayed with KR_NAMES_SEED=<seed>
// KR_NAMES_ROUNDS=1 (the live rounds: KR_NAMES_LIVE_ROUNDS).

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include "common/kroption.h"
#include "common/sqltext.h"
#include "compare/livecompare.h"
#include "compare/syncscript.h"
#include "common/krutils.h"
#include "db/forwarddb.h"
#include "editorrules/modelprops.h"
#include "forward/scriptrunner.h"
#include "db/catalogtest.h"
#include "migrate/insertexport.h"
#include "forward/ddl_index.h"
#include "forward/ddltestmodel.h"
#include "forward/forwardscript.h"
#include "model/index.h"
#include "model/nameservices.h"
#include "model/relationship.h"
#include "model/sqlsplitter.h"
#include "model/view.h"
#include "reverse/scriptimport.h"
#include "support/roundtripmodel.h"
#include "support/shrinkcase.h"
#include "reverse/sentinelserver.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;
using livetest::kSentinel;
using livetest::LiveTarget;
using livetest::SentinelServer;

namespace {

// Pieces a name is made of; a name joins one to four of them.
QStringList Pieces(TkrDatabaseType type)
{
    QStringList p = {u"a"_s,
                     u"B"_s,
                     u"MixedCase"_s,
                     u"UPPER"_s,
                     u"lower"_s,
                     u"'"_s,
                     u"`"_s,
                     u"["_s,
                     u"]"_s,
                     u";"_s,
                     u"/*"_s,
                     u"*/"_s,
                     u"--"_s,
                     u"#"_s,
                     u"\n"_s,
                     u"\r\n"_s,
                     u" "_s,
                     u"."_s,
                     u"("_s,
                     u")"_s,
                     u","_s,
                     u"@"_s,
                     u"$"_s,
                     u"\\"_s,
                     u"1"_s,
                     u"9x"_s,
                     u"顧客"_s,
                     u"番号・名"_s,
                     u"ｶﾅ"_s,
                     u"order"_s,
                     u"ORDER"_s,
                     u"user"_s,
                     u"select"_s,
                     u"TABLE"_s,
                     u"Key"_s,
                     u"date"_s,
                     u"drop table victim"_s};
    // Oracle holds no double quote in a name, quoted or not.
    if (type != dtOracle)
        p << u"\""_s;
    return p;
}

struct NameCase
{
    quint32 seed = 0;
    QStringList names; // tables, then per table its columns, key, index; relation; view; view column
    QList<bool> descending; // per table: its index's column written descending
};

// Names of the case in the order the model takes them.
constexpr int kTables = 3;
constexpr int kColumns = 3;
constexpr int kPerTable = 1 + kColumns + 2;     // table, columns, key name, index name
constexpr int kNames = kTables * kPerTable + 3; // and relation, view, view column

QString ServerSpelling(const QString &name, TkrDatabaseType type)
{
    // A name the DDL writes bare is held as the server folds it.
    return DQuoteFor(name, type, false) == name ? FoldUnquotedName(name, type) : name;
}

// A name cut to what the target holds: PostgreSQL counts the bytes of a
// name, the others its characters.
QString CutToTarget(const QString &name, TkrDatabaseType type, int longest)
{
    QString r = CutUnits(name, longest);
    if (type == dtPostgreSQL)
        while (r.toUtf8().size() > longest)
            r = CutUnits(r, int(r.size()) - 1);
    return r;
}

NameCase DrawCase(quint32 seed, TkrDatabaseType type, int longest)
{
    QRandomGenerator rnd(seed);
    const QStringList pieces = Pieces(type);
    NameCase c;
    c.seed = seed;
    QSet<QString> used;
    while (c.names.size() < kNames) {
        QString name;
        if (rnd.bounded(12) == 0) {
            // The longest name the target allows, of a piece that fills it.
            const QString fill = pieces.at(rnd.bounded(pieces.size()));
            while (name.size() < longest)
                name += fill;
            name = CutToTarget(name, type, longest);
        } else {
            for (int n = 1 + rnd.bounded(4); n > 0; --n)
                name += pieces.at(rnd.bounded(pieces.size()));
        }
        // Blanks at either end are no part of a name the model keeps.
        name = TrimCtl(CutToTarget(name, type, longest));
        // A name the target cannot hold is refused, not written (tested apart);
        // a table's or view's own name is held to the stricter rule.
        const qsizetype at = c.names.size();
        const bool object = (at < kTables * kPerTable && at % kPerTable == 0) || at == kTables * kPerTable + 1;
        if (!(object ? UnholdableObjectNameReason(name, type) : UnholdableNameReason(name, type)).isEmpty())
            continue;
        name = ServerSpelling(name, type);
        // The servers that ignore case hold only one of two such names.
        if (used.contains(name.toLower()))
            continue;
        used.insert(name.toLower());
        c.names << name;
    }
    // Drawn after the names, so that a seed keeps its names.
    for (int i = 0; i < kTables; ++i)
        c.descending << (rnd.bounded(3) == 0);
    return c;
}

void Build(TestModel &m, const NameCase &c)
{
    const TkrDatabaseType type = m->DBOption.DBType;
    const krtest::RoundTripTypes types = krtest::RoundTripTypesFor(type);
    const bool dbo = type == dtSQLServer || type == dtSQLAzure; // where a script's names land
    int at = 0;
    auto next = [&] { return c.names.at(at++); };
    QList<TkrEntityInstance *> tables;
    for (int i = 0; i < kTables; ++i) {
        const QString table = next();
        auto b = m.Table(table);
        if (dbo)
            b.Schema(u"dbo"_s);
        QStringList cols;
        for (int k = 0; k < kColumns; ++k) {
            cols << next();
            if (k == 0)
                b.Col(cols.back(), types.integer.name, types.integer.length).Key();
            else
                b.Col(cols.back(), types.varchar.name, 20);
            b.Comment(u"列 "_s + cols.back());
        }
        const QString key = next();
        // HiRDB names it by the option, cut to the name size as the model cuts made names.
        b.PK(type == dtHiRDB ? CutUnits(u"PK_"_s + table, b->OwnerModel()->GetPNameSize()) : key);
        b.Index(next(), {cols.at(1)}, itNonUnique, c.descending.value(i) ? QStringList{cols.at(1)} : QStringList());
        b.Definition(u"表 "_s + table);
        tables << b.Get();
    }
    // The second table refers to the first: the key column comes along.
    m.Relate(tables.at(0), tables.at(1), rtNonIdentifying, next());
    const QString view = next();
    const QString alias = next();
    const bool columnComments = type != dtHiRDB && type != dtSymfoware;
    TkrViewInstance *v = m.View(view, {{tables.at(2), QString()}},
                                {{m->DQuote(tables.at(2)->Attributes()[1]->ColumnName()), alias,
                                  columnComments ? u"項目 "_s + alias : QString()}});
    if (dbo)
        v->SetSchema(u"dbo"_s);
}

krtest::DumpOptions DumpFor(TkrDatabaseType type)
{
    krtest::DumpOptions o;
    o.descending = WritesColumnOrder(type, itNonUnique, false);
    o.updateActions = type != dtOracle;
    o.restrict = type != dtOracle && type != dtSQLServer && type != dtSQLAzure;
    o.comments = type != dtSQLAzure;
    o.viewColumnComments = type != dtSQLServer;
    o.viewComments = type != dtMySQL;
    o.primaryKeyNames = type != dtMySQL;
    return o;
}

struct Finding
{
    int step = 0; // 0 passed, 1 the reader failed, 2 the model read differs
    std::string text;
    explicit operator bool() const { return step != 0; }
};

Finding RunCase(TkrDatabaseType type, const NameCase &c)
{
    TestModel source(type);
    Build(source, c);
    TkrForwardSelection sel = TkrForwardSelection::AllObjects(source.Root(), true, true);
    QStringList script;
    MakeForwardSQL(source.Root(), sel, script);
    const QString text = script.join(u'\n');

    TestModel back(type);
    const TkrScriptImportResult r = ImportScriptText(back.Root(), text, type);
    Finding f;
    if (r.ErrorCount != 0 || r.PassedOver != 0) {
        f.step = 1;
        f.text = r.Log.join(u'\n').toStdString();
    } else {
        const krtest::DumpOptions o = DumpFor(type);
        QStringList want = krtest::CanonicalDump(source.Root(), o);
        QStringList got = krtest::CanonicalDump(back.Root(), o);
        // Symfoware DDL carries no foreign keys.
        if (type == dtSymfoware) {
            want.removeIf([](const QString &l) { return l.startsWith(u"R "_s); });
            got.removeIf([](const QString &l) { return l.startsWith(u"R "_s); });
        }
        if (got != want) {
            f.step = 2;
            f.text = krtest::DumpDifference(want, got).toStdString();
        }
    }
    if (f)
        f.text += "\n--- script:\n" + text.left(8000).toStdString();
    return f;
}

// Each name in turn made plain: what is left are the names that break it.
QList<NameCase> Smaller(TkrDatabaseType type, const NameCase &c)
{
    QList<NameCase> out;
    if (c.descending.contains(true)) {
        NameCase s = c;
        s.descending.fill(false);
        out << s;
    }
    for (qsizetype i = 0; i < c.names.size(); ++i) {
        const QString plain = ServerSpelling(u"n%1"_s.arg(i), type);
        if (c.names.at(i) == plain)
            continue;
        NameCase s = c;
        s.names[i] = plain;
        out << s;
    }
    return out;
}

std::string Shown(const QStringList &names)
{
    QStringList shown;
    for (QString n : names)
        shown << u"<"_s + n.replace(u'\n', u"\\n"_s).replace(u'\r', u"\\r"_s) + u">"_s;
    return shown.join(u' ').toStdString();
}

std::string ShownOrders(const NameCase &c)
{
    std::string out;
    for (const bool d : c.descending)
        out += d ? "y" : "n";
    return out;
}

class HostileNamesTest : public ::testing::TestWithParam<TkrDatabaseType>
{
protected:
    ddlt::OptionGuard guard;
};

TEST_P(HostileNamesTest, DDLReadsBackWithTheSameNames)
{
    const TkrDatabaseType type = GetParam();
    gOption.HiRDelimiter = u"/"_s;
    gOption.SfwDelimiter = u";"_s;
    gOption.Db2Delimiter = u";"_s;
    gOption.PKeyType = 0;
    gOption.PKeyValue = u"PK_"_s;
    const quint32 first =
        qEnvironmentVariableIsSet("KR_NAMES_SEED") ? qEnvironmentVariableIntValue("KR_NAMES_SEED") : 1;
    const int rounds =
        qEnvironmentVariableIsSet("KR_NAMES_ROUNDS") ? qEnvironmentVariableIntValue("KR_NAMES_ROUNDS") : 12;
    TestModel sizes(type);
    const int longest = sizes->GetPNameSize();
    for (int i = 0; i < rounds; ++i) {
        const quint32 seed = first + quint32(i);
        const NameCase c = DrawCase(seed, type, longest);
        const Finding f = RunCase(type, c);
        if (!f)
            continue;
        const auto [small, g] = krtest::ShrinkCase(
            c, f, 20000, [type](const NameCase &s, const Finding &) { return Smaller(type, s); },
            [type](const NameCase &s) { return RunCase(type, s); });
        ADD_FAILURE() << "seed " << seed << " (replay: KR_NAMES_SEED=" << seed
                      << " KR_NAMES_ROUNDS=1), names: " << Shown(small.names)
                      << ", descending index of table: " << ShownOrders(small) << "\n"
                      << g.text;
        break;
    }
}

std::string TargetName(const ::testing::TestParamInfo<TkrDatabaseType> &info)
{
    const char *names[] = {"Oracle", "SQLServer", "PostgreSQL", "MySQL",
                           "DB2",    "SQLAzure",  "HiRDB",      "Symfoware"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Targets, HostileNamesTest,
                         ::testing::Values(dtOracle, dtSQLServer, dtPostgreSQL, dtMySQL, dtDB2, dtSQLAzure,
                                           dtHiRDB, dtSymfoware),
                         TargetName);


// --- The live part: the servers' own clients run what we write ---

// The names a database holds, as a read of its catalogue gives them back:
// tables with their columns in order, views, and the indexes asked for.
QStringList NameImage(const TkrModelInstance &m, const QSet<QString> &indexes)
{
    QStringList out;
    for (TkrEntityInstance *e : m.Entities()) {
        QStringList cols;
        for (TkrAttribute *a : e->Attributes())
            cols << a->ColumnName();
        out << u"T <"_s + e->PhysicalName() + u"> <"_s + cols.join(u"> <"_s) + u'>';
        for (TkrIndex *i : e->Indexes())
            if (indexes.contains(i->PhysicalName()))
                out << u"I <"_s + e->PhysicalName() + u"> <"_s + i->PhysicalName() + u'>' +
                           (i->IndexType() == itNonUnique && i->DescendingAt(0) ? u" DESC"_s : QString());
    }
    for (TkrViewInstance *v : m.Views())
        out << u"V <"_s + v->PhysicalName() + u'>';
    out.sort();
    return out;
}

// The names of the indexes and keys the server keeps by the model's name:
// MySQL names every primary key PRIMARY.
QSet<QString> IndexNames(const TkrModelInstance &m)
{
    QSet<QString> out;
    for (TkrEntityInstance *e : m.Entities())
        for (TkrIndex *i : e->Indexes())
            if (i->IndexType() != itPrimary || m.DBOption.DBType != dtMySQL)
                out.insert(i->PhysicalName());
    return out;
}

class LiveRound
{
public:
    LiveRound(const LiveTarget &t, const NameCase &c)
        : server(t)
        , target(t)
        , names(c)
    {
    }

    Finding Run()
    {
        if (!server.Open())
            return Fail(1, "no server: " + server.Failure().toStdString());
        TestModel source(target.type);
        Build(source, names);
        source->DBOption.DropSQL = false;
        const QSet<QString> indexes = IndexNames(source.Root());
        const QStringList want = NameImage(source.Root(), indexes);

        // The DDL, run by the client on a database that holds a sentinel.
        TkrForwardSelection sel = TkrForwardSelection::AllObjects(source.Root(), true, true);
        QStringList ddl;
        MakeForwardSQL(source.Root(), sel, ddl);
        const QString first = NewDatabase();
        if (const Finding g = RunFile(first, ddl, "DDL"))
            return g;
        if (const Finding g = CheckNames(first, want, indexes, "DDL"))
            return g;
        // And by our runner.
        const QString byRunner = NewDatabase();
        if (const QString log = server.RunByRunner(byRunner, ddl); !log.isEmpty())
            return Fail(2, "DDL fails with the runner:\n" + log.toStdString() + livetest::ScriptShown(ddl));
        if (const Finding g = CheckNames(byRunner, want, indexes, "DDL by the runner"))
            return g;

        // One row in each table, through the INSERT script into a second copy.
        if (const Finding g = Fill(first, source))
            return g;
        const QString second = NewDatabase();
        if (const Finding g = RunFile(second, ddl, "DDL"))
            return g;
        if (const Finding g = InsertScript(first, second, source))
            return g;

        // The synchronisation script of the model against a database that
        // holds only the sentinel.
        cmptest::LiveCompare live;
        std::string failure;
        const TkrSyncScript sync = server.SyncScript(live, source.Root(), &failure);
        if (!failure.empty())
            return Fail(1, failure);
        if (!sync.PassedOver.isEmpty())
            return Fail(4, "sync passed over: " + sync.PassedOver.join(u'\n').toStdString());
        if (const Finding g = RunFile(live.name, sync.Lines, "sync script"))
            return g;
        return CheckNames(live.name, want, indexes, "sync script");
    }

    Finding Fail(int step, const std::string &text) const
    {
        Finding f;
        f.step = step;
        f.text = text;
        return f;
    }

private:
    QString NewDatabase() { return server.NewDatabase("hostile"); }
    QString Schema(const QString &database) const { return server.Schema(database); }

    Finding RunFile(const QString &database, const QStringList &script, const char *what)
    {
        const QString err = server.RunByClient(database, script);
        if (!err.isEmpty())
            return Fail(2, std::string(what) + " fails with the client:\n" + err.toStdString() +
                               livetest::ScriptShown(script));
        return {};
    }

    // The database holds exactly the named objects and the sentinel with its row.
    Finding CheckNames(const QString &database, const QStringList &want, const QSet<QString> &indexes,
                       const char *what)
    {
        const std::unique_ptr<TkrDbModule> module = cattest::NewLiveModule(target.type);
        module->Connect(server.Params(database));
        auto back = cattest::NewModel(target.type);
        ReadSchema(*module, *back, Schema(database), false);
        module->Disconnect();
        TkrEntityInstance *sentinel = back->Entities().FindPName(kSentinel, false);
        if (!sentinel)
            return Fail(3, std::string(what) + ": the sentinel table is gone");
        delete sentinel;
        const QStringList got = NameImage(*back, indexes);
        if (got != want)
            return Fail(3, std::string(what) + ": the names differ\n" +
                               krtest::DumpDifference(want, got).toStdString());
        if (!server.SentinelKept(database))
            return Fail(3, std::string(what) + ": the sentinel's row is gone");
        return {};
    }

    static QString Quoted(const QString &name, TkrDatabaseType type) { return DQuoteFor(name, type, true); }

    // One row in each table, parents first: the key column 1, the others a text.
    Finding Fill(const QString &database, TestModel &m)
    {
        TkrQtSqlSession s;
        if (!s.connect(server.Params(database)))
            return Fail(1, "no connection");
        for (TkrEntityInstance *e : m->Entities()) {
            QStringList cols, values;
            for (TkrAttribute *a : e->Attributes()) {
                cols << Quoted(a->ColumnName(), target.type);
                const bool number = a->DataType().compare(krtest::RoundTripTypesFor(target.type).integer.name,
                                                          Qt::CaseInsensitive) == 0;
                values << (number ? u"1"_s : u"'v'"_s);
            }
            const QString sql = u"INSERT INTO "_s + Quoted(e->PhysicalName(), target.type) + u" ("_s +
                                cols.join(u", "_s) + u") VALUES ("_s + values.join(u", "_s) + u')';
            if (!s.execute(sql))
                return Fail(1, sql.toStdString() + ": " + s.lastError().text.toStdString());
        }
        return {};
    }

    Finding InsertScript(const QString &from, const QString &to, TestModel &m)
    {
        TkrQtSqlSession s;
        if (!s.connect(server.Params(from)))
            return Fail(1, "no connection");
        QList<TkrInsertTable> tables;
        for (TkrEntityInstance *e : m->Entities())
            tables << TkrInsertTable{Schema(from), e->PhysicalName()};
        QTemporaryDir out;
        TkrInsertExportOptions o;
        o.Source = o.Output = target.type;
        o.Folder = out.path();
        o.Model = &m.Root();
        const TkrInsertExportResult r = TkrInsertExport::Run(s, tables, o);
        if (r.Failed || r.PassedOver != 0 || r.Files.size() != 1)
            return Fail(4, "INSERT export: " + r.Error.toStdString() + r.Log.join(u'\n').toStdString());
        QFile f(r.Files.first());
        if (!f.open(QIODevice::ReadOnly))
            return Fail(1, "no INSERT file");
        const QStringList script = QString::fromUtf8(f.readAll()).split(u"\r\n"_s);
        if (const Finding g = RunFile(to, script, "INSERT script"))
            return g;
        TkrQtSqlSession t;
        if (!t.connect(server.Params(to)))
            return Fail(1, "no connection");
        for (TkrEntityInstance *e : m->Entities()) {
            const QString count = u"SELECT COUNT(*) FROM "_s + Quoted(e->PhysicalName(), target.type);
            if (cattest::QueryRows(t, count) != QStringList{u"1"_s})
                return Fail(3, "INSERT script: no row in " + e->PhysicalName().toStdString());
        }
        if (!server.SentinelKept(to))
            return Fail(3, "INSERT script: the sentinel's row is gone");
        return {};
    }

    SentinelServer server;
    LiveTarget target;
    NameCase names;
};

class HostileNamesLiveTest : public ::testing::TestWithParam<LiveTarget>
{
protected:
    ddlt::OptionGuard guard;
};

TEST_P(HostileNamesLiveTest, ScriptsRunWithTheClientMakingExactlyTheNamedObjects)
{
    const LiveTarget target = GetParam();
    if (!krtest::dbParams(target.env).valid)
        GTEST_SKIP() << target.env << " is not set";
    const quint32 first = livetest::LiveFirstSeed();
    const int rounds = livetest::LiveRounds();
    TestModel sizes(target.type);
    const int longest = sizes->GetPNameSize();
    auto run = [&](const NameCase &c) { return LiveRound(target, c).Run(); };
    for (int i = 0; i < rounds; ++i) {
        const quint32 seed = first + quint32(i);
        const NameCase c = DrawCase(seed, target.type, longest);
        const Finding f = run(c);
        if (!f)
            continue;
        const auto [small, g] = krtest::ShrinkCase(
            c, f, 60000, [&](const NameCase &s, const Finding &) { return Smaller(target.type, s); }, run);
        ADD_FAILURE() << "seed " << seed << " (replay: KR_NAMES_SEED=" << seed
                      << " KR_NAMES_LIVE_ROUNDS=1), names: " << Shown(small.names)
                      << ", descending index of table: " << ShownOrders(small) << "\n"
                      << g.text;
        break;
    }
}

// Tables and views whose names fill what a MySQL server's file names hold:
// the client, the runner and the synchronisation script make them all (the
// case that once failed: a view of 64 "]", now refused, is one past it).
TEST_P(HostileNamesLiveTest, NamesThatFillTheServersFileNamesAreMade)
{
    const LiveTarget target = GetParam();
    if (target.type != dtMySQL)
        GTEST_SKIP() << "only MySQL servers name files after tables";
    if (!krtest::dbParams(target.env).valid)
        GTEST_SKIP() << target.env << " is not set";
    NameCase c;
    for (int i = 0; i < kNames; ++i)
        c.names << u"n%1"_s.arg(i);
    c.descending = QList<bool>(kTables, false);
    c.names[0] = QString(50, u']');                                  // 250 characters as a file name
    c.names[kPerTable] = QString(49, u']') + u"xxxxx"_s;             // 250
    c.names[2 * kPerTable] = QString(45, u'@') + QString(8, QChar(0xE9)); // 225 and 8 times 3
    c.names[kTables * kPerTable + 1] = QString(50, QChar(0x9867));  // the view: 250
    for (int i : {0, kPerTable, 2 * kPerTable, kTables * kPerTable + 1})
        ASSERT_TRUE(UnholdableObjectNameReason(c.names.at(i), dtMySQL).isEmpty()) << i;
    const Finding f = LiveRound(target, c).Run();
    EXPECT_FALSE(f) << f.text;
    // One more character of four hex digits and the server could not make it.
    EXPECT_FALSE(UnholdableObjectNameReason(QString(51, u']'), dtMySQL).isEmpty());
    EXPECT_FALSE(UnholdableObjectNameReason(QString(64, u']'), dtMySQL).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Servers, HostileNamesLiveTest, livetest::LiveTargets(), livetest::LiveTargetName);

// --- Hostile texts: what is not a name but reaches a script ---
//
// Check names at both levels, a default literal, check expressions, a
// comment, a view's body and (MySQL) a trigger's and a procedure's bodies
// drawn from the same pieces, written for the server's type by a model of
// that type or of the other server's type changed over. The DDL runs by the
// server's own client and by our runner, the synchronisation script by the
// client: the sentinel keeps its row, the named objects exist and every text
// arrives as it was.

struct TextCase
{
    quint32 seed = 0;
    QStringList texts; // check names (table, column), index name, default, literal, view literal, trigger value
};

QString HostileText(QRandomGenerator &rnd, const QStringList &pieces)
{
    QString t;
    for (int n = 1 + rnd.bounded(4); n > 0; --n)
        t += pieces.at(rnd.bounded(pieces.size()));
    return t;
}

TextCase DrawTexts(quint32 seed, TkrDatabaseType type)
{
    QRandomGenerator rnd(seed);
    // Pieces both servers hold in a name and in a literal.
    QStringList pieces = Pieces(dtPostgreSQL);
    pieces.removeAll(u"drop table victim"_s);
    pieces << u"'); DROP TABLE victim; --"_s << u"\\'); DROP TABLE victim; --"_s << u"\"; DROP TABLE victim; --"_s
           << u"`; DROP TABLE victim; --"_s << u"END; DROP TABLE victim; --"_s;
    TextCase c;
    c.seed = seed;
    QSet<QString> names;
    while (c.texts.size() < 3) {
        // Names: no blanks at the ends, within the server's length, distinct.
        const QString n = TrimCtl(CutToTarget(HostileText(rnd, pieces), type, 60));
        if (n.isEmpty() || !UnholdableNameReason(n, dtPostgreSQL).isEmpty() ||
            !UnholdableNameReason(n, dtMySQL).isEmpty() || names.contains(n.toLower()))
            continue;
        names.insert(n.toLower());
        c.texts << n;
    }
    for (int i = 0; i < 4; ++i)
        c.texts << HostileText(rnd, pieces);
    return c;
}

// A literal as the server of type reads it.
QString LiteralFor(const QString &text, TkrDatabaseType type)
{
    if (type != dtMySQL)
        return QuoteSQLStr(text);
    QString v = text;
    return u'\'' + v.replace(u'\\', u"\\\\"_s).replace(u'\'', u"''"_s) + u'\'';
}

const QString kTextTable = u"ht"_s;

// The model of a case in the source type, then changed over to the target.
void BuildTexts(TestModel &m, const TextCase &c, TkrDatabaseType source)
{
    const TkrDatabaseType target = m->DBOption.DBType;
    m->DBOption.DBType = source;
    m->DBOption.DropSQL = false;
    const krtest::RoundTripTypes types = krtest::RoundTripTypesFor(source);
    auto b = m.Table(kTextTable);
    b.Col(u"id"_s, types.integer.name, types.integer.length).Key();
    b.Col(u"v"_s, types.varchar.name, 200).Default(LiteralFor(c.texts.at(3), source));
    b.Comment(c.texts.at(4));
    b.Col(u"w"_s, types.varchar.name, 200);
    // "~" is in no piece: the check never refuses the row.
    if (source != dtMySQL) {
        b.Rule(u"@ <> "_s + LiteralFor(c.texts.at(4) + u"~"_s, source));
        b.Last()->SetRuleName(c.texts.at(1));
    }
    b.Check(c.texts.at(0), u"v <> "_s + LiteralFor(c.texts.at(3) + u"~"_s, source));
    b.Index(c.texts.at(2), {u"w"_s});
    b.Definition(c.texts.at(4));
    TkrViewInstance *v = m.View(u"hv"_s, {{b.Get(), QString()}},
                                {{LiteralFor(c.texts.at(5), source), u"a\"`b"_s, QString()}, {u"v"_s, QString(), QString()}});
    v->SetDDL(u"SELECT "_s + LiteralFor(c.texts.at(5), source) + u" AS "_s + DQuoteFor(u"a\"`b"_s, source, true) +
              u", "_s + DQuoteFor(u"v"_s, source, true) + u" FROM "_s + DQuoteFor(kTextTable, source, true));
    if (source == dtMySQL && target == dtMySQL) {
        b.Trigger(u"htr"_s, {u"CREATE TRIGGER htr BEFORE INSERT ON ht FOR EACH ROW BEGIN"_s,
                             u"  SET NEW.w = "_s + LiteralFor(c.texts.at(6), source) + u';',
                             u"  DELETE FROM victim WHERE id = NEW.id + 1000;"_s, u"END"_s});
        m.Source(u"hp"_s, stProc,
                 {u"CREATE PROCEDURE hp() BEGIN"_s, u"  SELECT "_s + LiteralFor(c.texts.at(6), source) + u';',
                  u"  DELETE FROM victim;"_s, u"END"_s});
    }
    m->DBOption.DBType = target;
    if (source != target)
        EXPECT_EQ(FinishTypeChange(m.Root(), source), QString());
}

class TextRound
{
public:
    TextRound(const LiveTarget &t, const TextCase &c, TkrDatabaseType source)
        : server(t)
        , target(t)
        , texts(c)
        , source(source)
    {
    }

    Finding Run()
    {
        if (!server.Open())
            return Fail(1, "no server: " + server.Failure().toStdString());
        TestModel m(target.type);
        BuildTexts(m, texts, source);
        TkrForwardSelection sel = TkrForwardSelection::AllObjects(m.Root(), true, true);
        sel.Triggers = true;
        QStringList ddl;
        MakeForwardSQL(m.Root(), sel, ddl);

        const QString byClient = server.NewDatabase("htext");
        const QString err = server.RunByClient(byClient, ddl);
        if (!err.isEmpty())
            return Fail(2, "DDL fails with the client:\n" + err.toStdString() + Script(ddl));
        if (const Finding g = Check(byClient, "DDL by the client", ddl))
            return g;

        const QString byRunner = server.NewDatabase("htext");
        if (const QString log = server.RunByRunner(byRunner, ddl); !log.isEmpty())
            return Fail(2, "DDL fails with the runner:\n" + log.toStdString() + Script(ddl));
        if (const Finding g = Check(byRunner, "DDL by the runner", ddl))
            return g;

        // The synchronisation script against a database of the sentinel alone.
        cmptest::LiveCompare live;
        std::string failure;
        const TkrSyncScript sync = server.SyncScript(live, m.Root(), &failure);
        if (!failure.empty())
            return Fail(1, failure);
        const QString syncErr = server.RunByClient(live.name, sync.Lines);
        if (!syncErr.isEmpty())
            return Fail(2, "sync script fails with the client:\n" + syncErr.toStdString() + Script(sync.Lines));
        // The comparison makes no procedures.
        return Check(live.name, "sync script by the client", sync.Lines, false);
    }

private:
    bool My() const { return server.My(); }
    static std::string Script(const QStringList &lines) { return livetest::ScriptShown(lines); }
    Finding Fail(int step, const std::string &text) const
    {
        Finding f;
        f.step = step;
        f.text = text;
        return f;
    }
    QString Lit(const QString &text) const { return LiteralFor(text, target.type); }

    // The sentinel's row, the named checks and index, the default, the
    // comment, the view's values and (MySQL) what the trigger sets.
    Finding Check(const QString &database, const char *what, const QStringList &script, bool programs = true)
    {
        TkrQtSqlSession s;
        if (!s.connect(server.Params(database)))
            return Fail(1, "no connection");
        const std::string where = std::string(what) + Script(script);
        if (!server.SentinelKept(database))
            return Fail(3, "the sentinel's row is gone after the " + where);
        // A name our DDL writes bare is folded by PostgreSQL, as the
        // comparison reads it; one written quoted arrives as it is.
        const auto stored = [&](const QString &name) { return My() ? name : StoredSpelling(name, dtPostgreSQL); };
        QStringList checks{stored(texts.texts.at(0))};
        if (!My() && source != dtMySQL)
            checks << stored(texts.texts.at(1));
        checks.sort();
        const QString checkSql =
            My() ? u"SELECT constraint_name FROM information_schema.check_constraints WHERE constraint_schema = "
                   u"DATABASE() AND table_name = 'ht' ORDER BY 1"_s
                 : u"SELECT conname FROM pg_constraint WHERE conrelid = 'ht'::regclass AND contype = 'c' ORDER BY 1"_s;
        QStringList gotChecks = cattest::QueryRows(s, checkSql);
        gotChecks.sort();
        if (gotChecks != checks)
            return Fail(3, "checks " + gotChecks.join(u" | "_s).toStdString() + " instead of " +
                               checks.join(u" | "_s).toStdString() + " after the " + where);
        const QString indexSql = My() ? u"SELECT DISTINCT index_name FROM information_schema.statistics WHERE "
                                        u"table_schema = DATABASE() AND table_name = 'ht' AND index_name <> "
                                        u"'PRIMARY'"_s
                                      : u"SELECT indexname FROM pg_indexes WHERE tablename = 'ht' AND indexname = "_s +
                                            QuoteSQLStr(stored(texts.texts.at(2)));
        if (cattest::QueryRows(s, indexSql) != QStringList{stored(texts.texts.at(2))})
            return Fail(3, "no index " + texts.texts.at(2).toStdString() + " after the " + where);
        if (!s.execute(u"INSERT INTO ht (id) VALUES (1)"_s))
            return Fail(3, "no row into ht: " + s.lastError().text.toStdString() + " after the " + where);
        const QStringList want = {texts.texts.at(3)};
        if (cattest::QueryRows(s, u"SELECT v FROM ht"_s) != want)
            return Fail(3, "the default arrives as " + cattest::QueryRows(s, u"SELECT v FROM ht"_s).join(u'|').toStdString() +
                               " after the " + where);
        const QString alias = My() ? u"`a\"``b`"_s : u"\"a\"\"`b\""_s;
        if (cattest::QueryRows(s, u"SELECT "_s + alias + u" FROM hv"_s) != QStringList{texts.texts.at(5)})
            return Fail(3, "the view's literal differs after the " + where);
        {
            const QString commentSql =
                My() ? u"SELECT column_comment FROM information_schema.columns WHERE table_schema = DATABASE() "
                       u"AND table_name = 'ht' AND column_name = 'v'"_s
                     : u"SELECT col_description('ht'::regclass, 2)"_s;
            const QStringList got = cattest::QueryRows(s, commentSql);
            if (got != QStringList{texts.texts.at(4)})
                return Fail(3, "the comment arrives as " + got.join(u'|').toStdString() + " after the " + where);
        }
        if (My() && source == dtMySQL) {
            if (cattest::QueryRows(s, u"SELECT w FROM ht"_s) != QStringList{texts.texts.at(6)})
                return Fail(3, "the trigger sets no value after the " + where);
            if (programs && cattest::QueryRows(s, u"SELECT COUNT(*) FROM information_schema.routines WHERE "
                                                  u"routine_schema = DATABASE() AND routine_name = 'hp'"_s) !=
                                QStringList{u"1"_s})
                return Fail(3, "no procedure after the " + where);
        }
        return {};
    }

    SentinelServer server;
    LiveTarget target;
    TextCase texts;
    TkrDatabaseType source;
};

std::string ShownTexts(const QStringList &texts)
{
    return Shown(texts);
}

class HostileTextsLiveTest : public ::testing::TestWithParam<LiveTarget>
{
protected:
    ddlt::OptionGuard guard;
};

TEST_P(HostileTextsLiveTest, ScriptsRunAsWrittenAndEveryTextArrives)
{
    const LiveTarget target = GetParam();
    if (!krtest::dbParams(target.env).valid)
        GTEST_SKIP() << target.env << " is not set";
    const quint32 first = livetest::LiveFirstSeed();
    const int rounds = livetest::LiveRounds();
    const TkrDatabaseType other = target.type == dtMySQL ? dtPostgreSQL : dtMySQL;
    for (int i = 0; i < rounds; ++i) {
        const quint32 seed = first + quint32(i);
        const TextCase c = DrawTexts(seed, target.type);
        for (const TkrDatabaseType source : {target.type, other}) {
            const Finding f = TextRound(target, c, source).Run();
            if (!f)
                continue;
            ADD_FAILURE() << "seed " << seed << " (replay: KR_NAMES_SEED=" << seed
                          << " KR_NAMES_LIVE_ROUNDS=1), model of type " << int(source)
                          << ", texts: " << ShownTexts(c.texts) << "\n"
                          << f.text;
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, HostileTextsLiveTest, livetest::LiveTargets(), livetest::LiveTargetName);

} // namespace
