#pragma once
// A canonical text of what a script import built, for table tests.

#include <QString>
#include <QStringList>
#include <functional>

#include <gtest/gtest.h>

#include "common/xmlwriter.h"
#include "forward/ddltestmodel.h"
#include "reverse/scriptimport.h"
#include "support/roundtripmodel.h"

#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/storage.h"
#include "model/view.h"
#include "forward/ddltestmodel.h"
#include "reverse/scriptimport.h"

namespace scripttest {

inline QString Cols(const TkrAttributeList &list)
{
    QStringList out;
    for (TkrAttribute *a : list)
        out << a->ColumnName();
    return out.join(u',');
}

inline QString Column(const TkrAttribute *a)
{
    QString s = a->ColumnName();
    if (a->Name() != a->ColumnName())
        s += u'/' + a->Name();
    s += u' ' + a->DataType();
    if (a->DataLength() != 0 || a->DataScale() != 0)
        s += QStringLiteral("(%1,%2)").arg(a->DataLength()).arg(a->DataScale());
    if (a->NotNull())
        s += QStringLiteral(" NN");
    if (!a->DefaultValue().isEmpty())
        s += QStringLiteral(" D=") + a->DefaultValue();
    if (!a->RuleValue().isEmpty())
        s += QStringLiteral(" R=") + a->RuleValue();
    if (!a->Definition().isEmpty())
        s += QStringLiteral(" C=") + a->Definition();
    return s;
}

// Clustering and file group of a key, where a script gave them.
inline QString Physical(const TkrIndex *x)
{
    QString s;
    if (x->Clustered())
        s += QStringLiteral(" CL");
    if (!x->Storage().FileGroup().isEmpty())
        s += QStringLiteral(" FG=") + x->Storage().FileGroup();
    return s;
}

// One line per table, key, index, rule, relationship and view.
inline QStringList Dump(const TkrModelInstance &m)
{
    QStringList out;
    for (TkrEntityInstance *e : m.Entities()) {
        QString t = QStringLiteral("T ") + (e->Schema().isEmpty() ? QString() : e->Schema() + u'.') +
                    e->PhysicalName();
        if (e->Name() != e->PhysicalName())
            t += u'/' + e->Name();
        if (!e->Definition().isEmpty())
            t += QStringLiteral(" C=") + e->Definition();
        if (!e->Engine().isEmpty())
            t += QStringLiteral(" E=") + e->Engine();
        if (!e->Storage().FileGroup().isEmpty())
            t += QStringLiteral(" FG=") + e->Storage().FileGroup();
        QStringList cols;
        for (TkrAttribute *a : e->Attributes())
            cols << Column(a);
        out << t + QStringLiteral(": ") + cols.join(QStringLiteral("; "));
        if (TkrIndex *pk = e->PrimaryKey(); pk && pk->Columns().Count() > 0)
            out << QStringLiteral("  PK %1/%2(%3)").arg(pk->PhysicalName(), pk->Name(), Cols(pk->Columns())) +
                       Physical(pk);
        for (TkrIndex *x : e->Indexes()) {
            if (x == e->PrimaryKey())
                continue;
            static const char *kinds[] = {"P", "UC", "UK", "IX"};
            QString line =
                QStringLiteral("  %1 %2(%3)")
                    .arg(QLatin1StringView(kinds[x->IndexType()]), x->PhysicalName(), Cols(x->Columns()));
            if (x->Name() != x->PhysicalName())
                line += QStringLiteral(" L=") + x->Name();
            if (x->IsDescending().contains(QStringLiteral("1")))
                line += QStringLiteral(" desc=") + x->IsDescending().join(u',');
            if (x->FuncIdx())
                line += QStringLiteral(" F=") + x->FuncIdxDefinition();
            line += Physical(x);
            out << line;
        }
        for (qsizetype i = 0; i < e->Rules().Count(); ++i)
            out << QStringLiteral("  CK %1 %2").arg(e->Rules().GetName(i), e->Rules().GetValue(i));
    }
    static const char *actions[] = {"none", "cascade", "restrict", "setnull"};
    for (TkrRelationInstance *r : m.Relations()) {
        const QStringList links = krtest::ColumnPairs(r);
        out << QStringLiteral("R %1 %2->%3 %4 del=%5 upd=%6 [%7]")
                   .arg(r->PhysicalName(), r->ParentEntity()->PhysicalName(),
                        r->ChildEntity()->PhysicalName(),
                        r->RelationType() == rtIdentifying ? QStringLiteral("id") : QStringLiteral("nonid"),
                        QLatin1StringView(actions[r->ParentDelete()]),
                        QLatin1StringView(actions[r->ParentUpdate()]), links.join(u','));
    }
    for (TkrViewInstance *v : m.Views()) {
        QStringList cols;
        for (qsizetype i = 0; i < v->Columns().Count(); ++i) {
            // Columns the view parser found carry no name yet: their alias or expression.
            const TkrViewColumnList &c = v->Columns();
            cols << (!c.GetName(i).isEmpty()    ? c.GetName(i)
                     : !c.GetAlias(i).isEmpty() ? u'~' + c.GetAlias(i)
                                                : u'~' + c.GetValue(i));
        }
        out << QStringLiteral("V %1%2 [%3] %4")
                   .arg(v->Schema().isEmpty() ? QString() : v->Schema() + u'.', v->PhysicalName(),
                        cols.join(u','), v->DDL());
        if (!v->Definition().isEmpty())
            out.last() += QStringLiteral(" C=") + v->Definition();
    }
    return out;
}

// Lines joined, for readable test failures.
inline std::string Text(const QStringList &lines)
{
    return lines.join(u'\n').toStdString();
}

// One grammar rule: the smallest script that shows it and the model after it.
struct Case
{
    const char *rule;
    QString script;
    QStringList model; // Dump of the model afterwards
};

inline QStringList Import(TkrDatabaseType type, const QString &script, ddlt::TestModel &m,
                          int *errors = nullptr, QStringList *log = nullptr)
{
    const TkrScriptImportResult r = ImportScriptText(m.Root(), script, type);
    if (errors)
        *errors = r.ErrorCount;
    if (log)
        *log = r.Log;
    return Dump(m.Root());
}

// Logical names and definitions of tables and columns from their comments.
inline void NamesFromComments(TkrModelInstance &m)
{
    m.DBOption.EntityNameType = ntComment;
    m.DBOption.AttrNameType = ntComment;
    m.DBOption.EntityDefType = dtComment;
    m.DBOption.AttrDefType = dtComment;
}

// Keys without a name take "PK_" and "UQ_" before the table's name, as the
// options may say; the options come back when it goes.
struct PrefixedKeyNames : ddlt::OptionGuard
{
    PrefixedKeyNames()
    {
        gOption.PKeyType = 0;
        gOption.PKeyValue = QStringLiteral("PK_");
        gOption.IndexType = 0;
        gOption.IndexValue = QStringLiteral("UQ_");
    }
};

// Imports the script of each case into a fresh model of the type; every
// statement must succeed.
inline void RunCases(TkrDatabaseType type, const Case *begin, const Case *end,
                     const std::function<void(TkrModelInstance &)> &setUp = {})
{
    for (const Case *c = begin; c != end; ++c) {
        SCOPED_TRACE(c->rule);
        ddlt::TestModel m(type);
        if (setUp)
            setUp(m.Root());
        int errors = -1;
        QStringList log;
        EXPECT_EQ(Text(Import(type, c->script, m, &errors, &log)), Text(c->model));
        EXPECT_EQ(errors, 0) << Text(log);
    }
}

// The model as its file keeps it, IDs and all.
inline QString ModelXml(const TkrModelInstance &m)
{
    QString out;
    TkrXmlWriter w(&out);
    m.SaveToXML(w);
    return out;
}

// A statement that fails part way, after it changed what it read so far.
struct FailCase
{
    const char *what;
    QString statement;
    QString error; // the detail the log gives
};

// Imports the fixture, then each statement on its own: it must fail with its
// error and leave the model exactly as the fixture made it.
inline void RunFailCases(TkrDatabaseType type, const QString &fixture, const FailCase *begin,
                         const FailCase *end)
{
    for (const FailCase *c = begin; c != end; ++c) {
        SCOPED_TRACE(c->what);
        ddlt::TestModel m(type);
        int errors = -1;
        QStringList log;
        Import(type, fixture, m, &errors, &log);
        ASSERT_EQ(errors, 0) << Text(log);
        const QString before = ModelXml(m.Root());
        Import(type, c->statement, m, &errors, &log);
        EXPECT_EQ(errors, 1) << Text(log);
        EXPECT_TRUE(log.join(u'\n').contains(c->error)) << Text(log);
        const QString after = ModelXml(m.Root());
        qsizetype at = 0;
        while (at < before.size() && at < after.size() && before[at] == after[at])
            ++at;
        EXPECT_TRUE(after == before) << "before: " << before.mid(at - 120, 240).toStdString()
                                     << "\nafter:  " << after.mid(at - 120, 240).toStdString();
    }
}

} // namespace scripttest
