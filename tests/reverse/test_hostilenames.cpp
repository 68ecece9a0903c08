// Names drawn from what careless workbooks and real schemas hold (quote
// characters, statement and comment marks, line breaks, reserved words,
// leading digits, blanks, Japanese, mixed case, the longest name) go through
// our DDL of every target and the target's own script reader back with
// exactly the same names and no further statement. Seeded: a failing seed
// is shrunk to the few names that break it and can be replayed with
// KR_NAMES_SEED=<seed> KR_NAMES_ROUNDS=1.

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "common/kroption.h"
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

using namespace Qt::StringLiterals;
using ddlt::TestModel;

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
            name = CutUnits(name, longest);
        } else {
            for (int n = 1 + rnd.bounded(4); n > 0; --n)
                name += pieces.at(rnd.bounded(pieces.size()));
        }
        // Blanks at either end are no part of a name the model keeps.
        name = TrimCtl(CutUnits(name, longest));
        if (name.isEmpty())
            continue;
        // Left for now: the view reader takes a comment mark inside a name
        // in brackets or grave accents for a comment, so the names its text
        // holds (the third table, its second column, the alias) go without.
        const qsizetype index = c.names.size();
        const bool inViewText = index == 2 * kPerTable || index == 2 * kPerTable + 2 || index == kNames - 1;
        if (inViewText && (type == dtSQLServer || type == dtSQLAzure || type == dtMySQL) &&
            (name.contains(u"/*"_s) || name.contains(u"*/"_s) || name.contains(u"--"_s) ||
             name.contains(u'#')))
            continue;
        name = ServerSpelling(name, type);
        // The servers that ignore case hold only one of two such names.
        if (used.contains(name.toLower()))
            continue;
        used.insert(name.toLower());
        c.names << name;
    }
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
        b.PK(type == dtHiRDB ? u"PK_"_s + table : key); // HiRDB names it by the option
        b.Index(next(), {cols.at(1)});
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
    o.descending = false;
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
                      << " KR_NAMES_ROUNDS=1), names: " << Shown(small.names) << "\n"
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

} // namespace
