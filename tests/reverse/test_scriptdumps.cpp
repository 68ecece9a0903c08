// Scripts as tools write them: a schema dump of the real MariaDB server and a
// generated SQL Server script read into the same model as the catalogue or
// the fixture's author meant.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "db/catalogtest.h"
#include "db/dmysql.h"
#include "db/schemareader.h"
#include "reverse/scriptgrammar.h"
#include "reverse/scriptimport.h"
#include "reverse/scripttest.h"

using namespace Qt::StringLiterals;

namespace {

// Tables, keys, indexes and relationships of a model, without schemas (a
// dump names no database, the catalogue names the one it read) and in name
// order (a dump keeps the script's order, the catalogue sorts).
QStringList TablesKeysAndRelationships(const TkrModelInstance &m, const QString &schema)
{
    QList<QStringList> tables;
    QStringList relationships;
    for (QString line : scripttest::Dump(m)) {
        if (line.startsWith(u"T "_s)) {
            line.replace(u"T "_s + schema + u'.', u"T "_s);
            tables.append({line});
        } else if (line.startsWith(u"  "_s) && !tables.isEmpty()) {
            tables.last() << line;
        } else if (line.startsWith(u"R "_s)) {
            relationships << line;
        }
    }
    QStringList out;
    std::sort(tables.begin(), tables.end());
    for (QStringList &t : tables) {
        std::sort(t.begin() + 1, t.end());
        out << t;
    }
    relationships.sort();
    return out << relationships;
}

TEST(ScriptDumpTest, MysqldumpOfTheShopSchemaReadsLikeTheCatalogue)
{
    cattest::TestDatabases dbs;
    ASSERT_TRUE(dbs.Open("KR_TEST_MYSQL", u"QMYSQL"_s)) << dbs.Failure().toStdString();
    const QString name = dbs.Create("mydump", u" CHARACTER SET utf8mb4"_s);
    const krtest::DbParams &db = dbs.db;
    const QStringList login = {u"--no-defaults"_s, u"-h"_s, db.host, u"-P"_s, QString::number(db.port),
                               u"-u"_s, db.user, u"-p"_s + db.password};
    const QString err =
        cattest::RunClient(u"mariadb"_s, login + QStringList{name}, cattest::FixturePath(u"mysql_shop.sql"_s));
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();

    QTemporaryDir dir;
    const QString file = dir.filePath(u"dump.sql"_s);
    QProcess dump;
    dump.setStandardOutputFile(file);
    dump.start(u"mysqldump"_s,
               login + QStringList{u"--no-data"_s, u"--routines"_s, u"--triggers"_s, name});
    ASSERT_TRUE(dump.waitForFinished(120000));
    ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();

    auto fromScript = cattest::NewModel(dtMySQL);
    TkrScriptImportOptions o;
    o.DBType = dtMySQL;
    o.Files = {file};
    const TkrScriptImportResult r = RunScriptImport(*fromScript, o);
    EXPECT_EQ(r.ErrorCount, 0) << scripttest::Text(r.Log);

    TdmMySQL module;
    module.Connect(dbs.ParamsFor(name));
    auto fromCatalogue = cattest::NewModel(dtMySQL);
    ReadSchema(module, *fromCatalogue, name);
    module.Disconnect();

    EXPECT_EQ(scripttest::Text(TablesKeysAndRelationships(*fromScript, name)),
              scripttest::Text(TablesKeysAndRelationships(*fromCatalogue, name)));
}

} // namespace
