// What pg_dump writes of the shop fixture on the throw-away server imports
// into the same tables, keys and relationships as the fixture script itself:
// SET lines, ALTER TABLE ONLY, OWNER TO, sequences and their ownership and
// dollar-quoted function bodies are read, kept before their table or passed
// over with a line of the log, never fatal.

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include "db/catalogtest.h"
#include "forward/ddltestmodel.h"
#include "model/index.h"
#include "reverse/scriptgrammar.h"
#include "reverse/scriptimport.h"
#include "support/roundtripmodel.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

QString ReadText(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

// Tables with their columns, keys by columns, indexes and relationships:
// what both roads must agree on (key names differ: the fixture leaves them
// to the server).
QStringList Shape(const TkrModelInstance &m)
{
    QStringList out;
    auto cols = [](const TkrAttributeList &list) {
        QStringList c;
        for (TkrAttribute *a : list)
            c << a->ColumnName();
        return c.join(u',');
    };
    for (TkrEntityInstance *e : m.Entities()) {
        out << u"T %1 (%2)"_s.arg(e->PhysicalName(), cols(e->Attributes()));
        out << u"T %1 PK (%2)"_s.arg(e->PhysicalName(), cols(e->PrimaryKey()->Columns()));
        for (TkrIndex *x : e->Indexes())
            if (x != e->PrimaryKey())
                out << u"T %1 %2 %3 (%4)%5"_s.arg(e->PhysicalName())
                           .arg(int(x->IndexType()))
                           .arg(x->PhysicalName(), cols(x->Columns()), x->FuncIdx() ? u" F"_s : QString());
    }
    for (TkrRelationInstance *r : m.Relations()) {
        const QStringList links = krtest::ColumnPairs(r);
        out << u"R %1 %2->%3 %4 %5 [%6]"_s
                   .arg(r->PhysicalName(), r->ParentEntity()->PhysicalName(),
                        r->ChildEntity()->PhysicalName())
                   .arg(int(r->ParentDelete()))
                   .arg(int(r->ParentUpdate()))
                   .arg(links.join(u','));
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PgDumpImportTest, DumpOfTheFixtureGivesTheFixturesTablesKeysAndRelationships)
{
    cattest::TestDatabases dbs;
    ASSERT_TRUE(dbs.Open("KR_TEST_PG", u"QPSQL"_s)) << dbs.Failure().toStdString();
    const krtest::DbParams &db = dbs.db;
    const QString name = dbs.Create("dump");
    const QStringList connect = {u"-h"_s, db.host, u"-p"_s, QString::number(db.port), u"-U"_s, db.user};
    const QStringList env = {u"PGPASSWORD="_s + db.password};
    const QString fixture = cattest::FixturePath(u"postgresql_shop.sql"_s);
    QString err = cattest::RunClient(
        u"psql"_s,
        connect + QStringList{u"-d"_s, name, u"-q"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-f"_s, fixture}, {},
        env);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    QTemporaryDir dir;
    const QString out = dir.filePath(u"dump.sql"_s);
    err = cattest::RunClient(u"pg_dump"_s, connect + QStringList{u"--schema-only"_s, u"-f"_s, out, name}, {},
                             env);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    const QString dump = ReadText(out);
    // The dump has the forms this test is about.
    for (const QString &form : {u"SET "_s, u"ALTER TABLE ONLY"_s, u"OWNER TO"_s, u"CREATE SEQUENCE"_s,
                                u"OWNED BY"_s, u"$$"_s, u"character varying"_s})
        EXPECT_TRUE(dump.contains(form)) << form.toStdString();

    TestModel fromFixture(dtPostgreSQL), fromDump(dtPostgreSQL);
    const TkrScriptImportResult a = ImportScriptText(fromFixture.Root(), ReadText(fixture), dtPostgreSQL);
    const TkrScriptImportResult b = ImportScriptText(fromDump.Root(), dump, dtPostgreSQL);
    EXPECT_EQ(a.ErrorCount, 0) << a.Log.join(u'\n').toStdString();
    EXPECT_EQ(b.ErrorCount, 0) << b.Log.join(u'\n').toStdString();
    EXPECT_EQ(fromDump->Entities().Count(), 7);
    EXPECT_EQ(fromDump->Views().Count(), 1);
    EXPECT_EQ(Shape(fromDump.Root()).join(u'\n').toStdString(),
              Shape(fromFixture.Root()).join(u'\n').toStdString());
    // Statements not read are in the log.
    const QString log = b.Log.join(u'\n');
    EXPECT_TRUE(log.contains(krscript::kSkipped.arg(u"CREATE FUNCTION public.audit_change"_s)))
        << log.toStdString();
    // A sequence a default takes its numbers from is made before its table, as the catalogue does.
    EXPECT_TRUE(b.Log.contains(
        u"audit_log_id_seq: モデルに持てないため、CREATE SEQUENCE 文をテーブル audit_log の前SQLに置きました。"_s))
        << log.toStdString();
}

} // namespace
