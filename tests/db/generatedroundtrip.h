#pragma once
// The round trip of a generated model of many tables on a live server: its
// DDL run on an empty database, read back, and written again; both scripts
// must hold the same statements.

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

#include "catalogtest.h"
#include "common/sqltext.h"
#include "db/schemareader.h"
#include "forward/ddltestmodel.h"
#include "forward/forwardscript.h"

namespace cattest {

// The lines of a that b lacks, each as often as it is missing.
inline QStringList Missing(const QStringList &a, const QStringList &b)
{
    QHash<QString, int> counts;
    for (const QString &l : b)
        ++counts[l];
    QStringList out;
    for (const QString &l : a)
        if (counts[l]-- <= 0)
            out << l;
    return out;
}

// The statements of a script ended by ";" lines, each as one text, sorted.
inline QStringList SortedStatements(const QStringList &script)
{
    QStringList statements, lines;
    for (const QString &entry : script) {
        if (entry.trimmed() == u";") {
            statements << lines.join(u"\n"_s);
            lines.clear();
        } else {
            lines << entry;
        }
    }
    if (!lines.isEmpty())
        statements << lines.join(u"\n"_s);
    statements.sort();
    return statements;
}

// The target's names of an integer, a varying text, a decimal, a date and a long text.
struct GeneratedTypes
{
    QString integer, varchar, decimal, date, text;
    int integerWidth = 0;        // the display width a server gives back, if any
    bool scaledDefaults = false; // a decimal's default comes back with its scale's digits
};

// n tables, each with a named key, a named index, typed and commented
// columns and a foreign key to an earlier table.
inline void GenerateTables(ddlt::TestModel &m, int n, const GeneratedTypes &types)
{
    QList<TkrEntityInstance *> tables;
    for (int i = 0; i < n; ++i) {
        const QString t = u"t_%1"_s.arg(i);
        tables << m.Table(t)
                      .Col(u"id_%1"_s.arg(i), types.integer, types.integerWidth)
                      .Key()
                      .PK(t + u"_pkey"_s)
                      .Col(u"code"_s, types.varchar, 1 + i % 40)
                      .NotNull()
                      .Comment(u"コード%1"_s.arg(i))
                      .Col(u"amount"_s, types.decimal, 12, i % 5)
                      .Default(types.scaledDefaults && i % 5 > 0 ? u"0."_s + QString(i % 5, u'0') : u"0"_s)
                      .Col(u"taken_on"_s, types.date)
                      .Col(u"note"_s, types.text)
                      .Index(u"ix_%1_code"_s.arg(i), {u"code"_s})
                      .Get();
        if (i > 0)
            m.Relate(tables.at((i * 7) % i), tables.last(), rtNonIdentifying, u"fk_%1"_s.arg(i), raCascade,
                     raNone, false);
    }
}

// Runs the model's DDL on the empty database, reads it back into back
// through module (without a log line) and expects the same statements.
inline void ExpectSameDDLAfterRoundTrip(TkrModelInstance &model, TkrDbModule &module,
                                        const TkrDbConnectParams &params, const QString &schema,
                                        TkrModelInstance &back, int tables)
{
    QStringList first;
    MakeForwardSQL(model, TkrForwardSelection::AllObjects(model, false, false), first);
    TkrQtSqlSession run;
    ASSERT_TRUE(run.connect(params)) << run.lastError().text.toStdString();
    const QStringList failures = RunScript(run, first, GetTerminator(model.DBOption.DBType));
    ASSERT_TRUE(failures.isEmpty()) << failures.mid(0, 5).join(u"\n\n"_s).toStdString();
    run.disconnect();

    module.Connect(params);
    const TkrReadSchemaResult r = ReadSchema(module, back, schema);
    module.Disconnect();
    EXPECT_TRUE(r.log.isEmpty()) << r.log.mid(0, 10).join(u'\n').toStdString();
    EXPECT_EQ(r.tables, tables);
    QStringList second;
    MakeForwardSQL(back, TkrForwardSelection::AllObjects(back, false, false), second);
    const QStringList a = SortedStatements(first), b = SortedStatements(second);
    const QStringList lost = Missing(a, b), gained = Missing(b, a);
    EXPECT_TRUE(lost.isEmpty() && gained.isEmpty())
        << "lost:\n"
        << lost.mid(0, 5).join(u"\n"_s).toStdString() << "\ngained:\n"
        << gained.mid(0, 5).join(u"\n"_s).toStdString();
}

} // namespace cattest
