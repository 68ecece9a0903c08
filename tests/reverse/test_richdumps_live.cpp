// What the servers' own dump tools write of the rich fixtures, with their
// data and without, imports without a failing statement, names in the log
// what it does not apply, and gives a model whose tables' DDL an empty
// database takes without an error; views read from a script come back as
// the server had them.

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/sqltext.h"
#include "db/catalogtest.h"
#include "forward/ddltestmodel.h"
#include "forward/forwardscript.h"
#include "model/entity.h"
#include "model/view.h"
#include "reverse/scriptgrammar.h"
#include "reverse/scriptimport.h"

using namespace Qt::StringLiterals;
using namespace cattest;

namespace {

QString ReadDumpText(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

struct DumpRun
{
    const char *what;
    QStringList options; // of the dump tool
    QStringList forms;   // texts the dump holds, which the case is about
};

// The catalogue of a database as a read gives it, one line per item, each
// line prefixed by its table ("table|line").
QStringList CatalogueLines(TestDatabases &dbs, TkrDatabaseType type, const QString &database)
{
    auto model = NewModel(type);
    const std::unique_ptr<TkrDbModule> module = NewLiveModule(type);
    module->Connect(dbs.ParamsFor(database));
    ReadSchema(*module, *model, LiveSchema(type, database));
    QStringList out;
    QString table;
    bool skip = false;
    // A test database's name qualifies what the server names in texts.
    static const QRegularExpression qualifier(u"`kr_[A-Za-z0-9_]+`\\."_s);
    for (QString line : Dump(*model, database).split(u'\n')) {
        line.remove(qualifier);
        static const QStringList heads = {u"TABLE "_s, u"  COL "_s,  u"  INDEX "_s, u"  CHECK "_s,
                                          u"  TRIGGER "_s, u"REL "_s, u"VIEW "_s,    u"SOURCE "_s};
        const bool item = std::any_of(heads.begin(), heads.end(), [&](const QString &h) { return line.startsWith(h); });
        if (!item) {
            if (!skip)
                out.last() += u'\n' + line; // a text that runs over lines
            continue;
        }
        // Views are left out of the run (they call the routines), and a
        // routine stands for itself: the import passes them over by name.
        skip = line.startsWith(u"VIEW "_s) || line.startsWith(u"SOURCE "_s);
        if (line.startsWith(u"SOURCE "_s))
            out << line.section(u' ', 1, 1) + u"|SOURCE"_s;
        if (skip)
            continue;
        if (line.startsWith(u"TABLE "_s))
            table = line.section(u' ', 1, 1);
        else if (line.startsWith(u"REL "_s))
            table = line.section(u' ', 2, 2).section(u"->"_s, 1, 1);
        out << table + u'|' + line;
    }
    return out;
}

// Whatever differs between the catalogue the dump came from and the one its
// import rebuilt belongs to a table the import log names.
void ExpectOnlyLoggedDifferences(const QStringList &before, const QStringList &after, const QStringList &log)
{
    const QSet<QString> a(before.begin(), before.end()), b(after.begin(), after.end());
    const QString text = log.join(u'\n');
    QStringList unlogged;
    const QSet<QString> lost = a - b;
    for (const QString &line : (a - b) + (b - a)) {
        const QString table = line.section(u'|', 0, 0);
        // A routine or a trigger is passed over by its name.
        const QString trigger = line.section(u'|', 1).startsWith(u"  TRIGGER "_s)
                                    ? line.section(u'|', 1).section(u' ', 3, 3)
                                    : QString();
        const bool logged =
            line.endsWith(u"|SOURCE"_s)
                ? text.contains(QRegularExpression(u"(FUNCTION|PROCEDURE|AGGREGATE) \\S*\\b"_s +
                                                   QRegularExpression::escape(table) + u"\\b"_s))
            : !trigger.isEmpty()
                ? text.contains(u"TRIGGER "_s + trigger + u' ')
                : text.contains(table + u'.') || text.contains(table + u':');
        if (!logged)
            unlogged << (lost.contains(line) ? u"- "_s : u"+ "_s) + line;
    }
    unlogged.sort();
    EXPECT_TRUE(unlogged.isEmpty()) << unlogged.join(u'\n').toStdString() << "\n--- log\n"
                                    << text.toStdString();
}

// Imports the dump, runs the model's DDL on an empty database; answers the log.
QStringList ImportAndRun(TestDatabases &dbs, TkrDatabaseType type, const QString &dump, const char *tag,
                         const QString &createOptions = {}, QString *rebuilt = nullptr)
{
    ddlt::TestModel m(type);
    const TkrScriptImportResult r = ImportScriptText(m.Root(), dump, type);
    EXPECT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();
    EXPECT_GT(m->Entities().Count(), 5);
    // What was not applied is named, and the end message says so.
    EXPECT_GT(r.PassedOver, 0);
    EXPECT_NE(r.EndMessage(), u"スクリプトの取り込みを終了しました。"_s);
    // Tables with their keys, indexes, checks and relationships; the views
    // of the fixtures call routines the import does not read.
    TkrForwardSelection sel = TkrForwardSelection::AllObjects(m.Root(), true, true);
    sel.Views.clear();
    QStringList script;
    MakeForwardSQL(m.Root(), sel, script);
    const QString target = dbs.Create(tag, createOptions);
    TkrQtSqlSession run;
    EXPECT_TRUE(run.connect(dbs.ParamsFor(target))) << run.lastError().text.toStdString();
    const QStringList failures = RunScript(run, script, GetTerminator(type));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u"\n\n").toStdString();
    if (rebuilt)
        *rebuilt = target;
    return r.Log;
}

TEST(RichDumpImportTest, PgDumpWithAndWithoutData)
{
    TestDatabases dbs;
    ASSERT_TRUE(dbs.Open("KR_TEST_PG", u"QPSQL"_s)) << dbs.Failure().toStdString();
    const krtest::DbParams &db = dbs.db;
    const QString source = dbs.Create("pgdump");
    const QStringList connect = {u"-h"_s, db.host, u"-p"_s, QString::number(db.port), u"-U"_s, db.user};
    const QStringList env = {u"PGPASSWORD="_s + db.password};
    QString err = RunClient(u"psql"_s,
                            connect + QStringList{u"-d"_s, source, u"-q"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-f"_s,
                                                  FixturePath(u"postgresql_rich.sql"_s)},
                            {}, env);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    const DumpRun runs[] = {
        {"with data", {}, {u"COPY public."_s, u"\n\\.\n"_s, u"ATTACH PARTITION"_s, u"USING gist"_s}},
        {"schema only", {u"-s"_s}, {u"ATTACH PARTITION"_s, u"GENERATED ALWAYS AS"_s}},
    };
    for (const DumpRun &run : runs) {
        SCOPED_TRACE(run.what);
        QTemporaryDir dir;
        const QString out = dir.filePath(u"dump.sql"_s);
        err = RunClient(u"pg_dump"_s, connect + run.options + QStringList{u"-f"_s, out, source}, {}, env);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        const QString dump = ReadDumpText(out);
        for (const QString &form : run.forms)
            EXPECT_TRUE(dump.contains(form)) << form.toStdString();
        QString rebuilt;
        const QStringList log = ImportAndRun(dbs, dtPostgreSQL, dump, "pgdumprun", {}, &rebuilt);
        ExpectOnlyLoggedDifferences(CatalogueLines(dbs, dtPostgreSQL, source),
                                    CatalogueLines(dbs, dtPostgreSQL, rebuilt), log);
        for (const QString &line :
             {u"OrderHead.gross: 生成列はモデルに持てないため、生成式をデータ型の記述に残しました。"_s,
              u"product.ix_product_body: モデルに持てないため、テーブルの後SQLに置きました。"_s,
              u"measurement_2025: measurement のパーティションはモデルに持てないため、テーブルとして読みませんでした。"_s})
            EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.join(u'\n').toStdString();
    }
}

TEST(RichDumpImportTest, MysqldumpWithAndWithoutData)
{
    TestDatabases dbs;
    ASSERT_TRUE(dbs.Open("KR_TEST_MYSQL", u"QMYSQL"_s)) << dbs.Failure().toStdString();
    const krtest::DbParams &db = dbs.db;
    const QString source = dbs.Create("mydump", u" CHARACTER SET utf8mb4"_s);
    const QStringList connect = {u"--no-defaults"_s, u"-h"_s, db.host, u"-P"_s, QString::number(db.port),
                                 u"-u"_s, db.user, u"-p"_s + db.password};
    QString err = RunClient(u"mariadb"_s, connect + QStringList{source}, FixturePath(u"mysql_rich.sql"_s));
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    const DumpRun runs[] = {
        {"with data", {}, {u"INSERT INTO"_s, u"/*!40101"_s}},
        {"schema only", {u"--no-data"_s}, {u"/*!40101"_s}},
    };
    for (const DumpRun &run : runs) {
        SCOPED_TRACE(run.what);
        QTemporaryDir dir;
        const QString out = dir.filePath(u"dump.sql"_s);
        err = RunClient(u"mysqldump"_s,
                        connect + run.options + QStringList{u"--routines"_s, u"-r"_s, out, source});
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        const QString dump = ReadDumpText(out);
        for (const QString &form : run.forms)
            EXPECT_TRUE(dump.contains(form)) << form.toStdString();
        QString rebuilt;
        const QStringList log =
            ImportAndRun(dbs, dtMySQL, dump, "mydumprun", u" CHARACTER SET utf8mb4"_s, &rebuilt);
        ExpectOnlyLoggedDifferences(CatalogueLines(dbs, dtMySQL, source), CatalogueLines(dbs, dtMySQL, rebuilt),
                                    log);
        EXPECT_TRUE(log.join(u'\n').contains(u"type_zoo.t_twice: 生成列 "_s)) << log.join(u'\n').toStdString();
    }
}


// Views with joins, unaliased column references, quoted aliases and "*":
// their DDL runs, and the server names the columns as the script did.
TEST(RichDumpImportTest, ScriptViewsRunWithTheirColumnNames)
{
    TestDatabases dbs;
    ASSERT_TRUE(dbs.Open("KR_TEST_PG", u"QPSQL"_s)) << dbs.Failure().toStdString();
    const QString script = uR"(CREATE TABLE address (id INTEGER PRIMARY KEY, address VARCHAR(80), zip VARCHAR(8));
CREATE TABLE person (id INTEGER PRIMARY KEY, name VARCHAR(40), address_id INTEGER);
CREATE VIEW person_address AS
    SELECT p.name, a.address, a.zip AS "zip code"
    FROM person p LEFT JOIN address a ON a.id = p.address_id;
CREATE VIEW all_person AS SELECT * FROM person;
CREATE VIEW zip_count AS SELECT pa."zip code", count(*) FROM person_address pa GROUP BY pa."zip code";
)"_s;
    ddlt::TestModel m(dtPostgreSQL);
    const TkrScriptImportResult r = ImportScriptText(m.Root(), script, dtPostgreSQL);
    ASSERT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();
    ASSERT_EQ(m->Views().Count(), 3);
    const TkrViewInstance *joined = m->Views()[0];
    ASSERT_EQ(joined->Tables().Count(), 2);
    for (const auto &[i, name] : {std::pair{0, u"person"_s}, std::pair{1, u"address"_s}}) {
        const auto *e = dynamic_cast<const TkrEntityInstance *>(joined->Tables().GetTable(i));
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->PhysicalName(), name);
    }
    EXPECT_EQ(joined->Columns().Count(), 3);

    QStringList ddl;
    MakeForwardSQL(m.Root(), TkrForwardSelection::AllObjects(m.Root(), true, true), ddl);
    const QString target = dbs.Create("viewscript");
    TkrQtSqlSession run;
    ASSERT_TRUE(run.connect(dbs.ParamsFor(target))) << run.lastError().text.toStdString();
    const QStringList failures = RunScript(run, ddl, u";"_s);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u"\n\n").toStdString();

    const struct
    {
        const char *view;
        QStringList columns;
    } views[] = {
        {"person_address", {u"name"_s, u"address"_s, u"zip code"_s}},
        {"all_person", {u"id"_s, u"name"_s, u"address_id"_s}},
        {"zip_count", {u"zip code"_s, u"count"_s}},
    };
    for (const auto &v : views) {
        auto q = run.open(u"SELECT column_name FROM information_schema.columns WHERE table_name = '%1' "
                          u"ORDER BY ordinal_position"_s.arg(QString::fromLatin1(v.view)));
        ASSERT_TRUE(q) << run.lastError().text.toStdString();
        QStringList got;
        while (q->next())
            got << q->value(0).toString();
        EXPECT_EQ(got, v.columns) << v.view << "\n" << ddl.join(u'\n').toStdString();
    }
}

} // namespace
