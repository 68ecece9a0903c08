// Scripts as tools write them: a schema dump of the real MariaDB server and a
// generated SQL Server script read into the same model as the catalogue or
// the fixture's author meant.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSet>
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
    const QStringList login = {u"--no-defaults"_s,       u"-h"_s, db.host, u"-P"_s,
                               QString::number(db.port), u"-u"_s, db.user, u"-p"_s + db.password};
    const QString err = cattest::RunClient(u"mariadb"_s, login + QStringList{name},
                                           cattest::FixturePath(u"mysql_shop.sql"_s));
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();

    QTemporaryDir dir;
    const QString file = dir.filePath(u"dump.sql"_s);
    QProcess dump;
    dump.setStandardOutputFile(file);
    dump.start(u"mysqldump"_s, login + QStringList{u"--no-data"_s, u"--routines"_s, u"--triggers"_s, name});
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

    // A dump writes the index the server made for a foreign key as a key of
    // its own; the catalogue read leaves it to the key, which makes it again.
    QStringList scriptLines = TablesKeysAndRelationships(*fromScript, name);
    QSet<QString> keyNames;
    for (const QString &line : std::as_const(scriptLines))
        if (line.startsWith(u"R "_s))
            keyNames.insert(line.section(u' ', 1, 1));
    scriptLines.removeIf([&](const QString &line) {
        return line.startsWith(u"  IX "_s) && keyNames.contains(line.mid(5).section(u'(', 0, 0));
    });
    EXPECT_EQ(scripttest::Text(scriptLines), scripttest::Text(TablesKeysAndRelationships(*fromCatalogue, name)));
    // The view, which the dump writes in version comments after a stand-in.
    ASSERT_EQ(fromScript->Views().Count(), 1);
    const TkrViewInstance *v = fromScript->Views()[0];
    EXPECT_EQ(v->PhysicalName(), u"v_order_total"_s);
    EXPECT_TRUE(v->DDL().startsWith(u"select `o`.`shop_id` AS `shop_id`"_s)) << v->DDL().toStdString();
    EXPECT_FALSE(v->DDL().contains(u"*/"_s));
}

} // namespace

namespace {

TEST(ScriptDumpTest, AGeneratedSqlServerScriptImportsWhole)
{
    for (TkrDatabaseType type : {dtSQLServer, dtSQLAzure}) {
        SCOPED_TRACE(int(type));
        auto m = cattest::NewModel(type);
        scripttest::NamesFromComments(*m);
        TkrScriptImportOptions o;
        o.DBType = type;
        o.Files = {cattest::FixturePath(u"sqlserver_shop.sql"_s)};
        const TkrScriptImportResult r = RunScriptImport(*m, o);
        EXPECT_EQ(r.ErrorCount, 0) << scripttest::Text(r.Log);
        // A SQL Server model keeps a view's whole statement, an Azure one its query.
        const QString head = type == dtSQLServer ? u"CREATE VIEW [sales].[v_order_total]\nAS\n"_s : QString();
        EXPECT_EQ(
            scripttest::Text(scripttest::Dump(*m)),
            scripttest::Text({
                u"T dbo.customer/顧客 C=顧客 FG=PRIMARY: customer_id INT NN D=IDENTITY(1,1); "
                "code/顧客コード CHAR(8,0) NN C=顧客コード; "
                "name/氏名 NVARCHAR(40,0) NN C=氏名; credit DECIMAL(10,2) D=0; memo NVARCHAR(MAX); "
                "created_at DATETIME2(7,0) NN D=sysdatetime()"_s,
                u"  PK PK_customer/PK_customer(customer_id) CL FG=PRIMARY"_s,
                u"  UC UQ_customer_code(code) FG=INDEXES"_s,
                u"  CK CK_customer_code ([code] like '[A-Z][0-9]%')"_s,
                u"T sales.orders/受注 C=受注 FG=PRIMARY: shop_id INT NN; order_no INT NN; customer_id INT; "
                "ordered_on DATE NN; status VARCHAR(10,0) NN D=N'new'"_s,
                u"  PK PK_orders/PK_orders(shop_id,order_no) FG=PRIMARY"_s,
                u"  IX IX_orders_date(ordered_on,status) desc=1,0 FG=INDEXES"_s,
                u"T sales.order_line/受注明細 C=受注明細 FG=PRIMARY: shop_id INT NN; order_no INT NN; "
                "line_no SMALLINT NN; product_code VARCHAR(20,0) NN; qty/数量 INT NN D=1 C=数量; "
                "note XML"_s,
                u"  PK PK_order_line/PK_order_line(shop_id,order_no,line_no) CL FG=PRIMARY"_s,
                u"  UK UX_order_line_product(shop_id,order_no,product_code) FG=PRIMARY"_s,
                u"  CK CK_order_line_qty ([qty]>(0))"_s,
                u"R FK_order_line_orders orders->order_line id del=cascade upd=none "
                "[shop_id=shop_id,order_no=order_no]"_s,
                u"R FK_orders_customer customer->orders nonid del=setnull upd=cascade "
                "[customer_id=customer_id]"_s,
                // The text keeps its brackets; the comment given at level VIEW reaches the view.
                u"V sales.v_order_total [shop_id,order_no,line count] "_s + head +
                    u"SELECT o.[shop_id], o.[order_no], COUNT(*) AS [line count]\n"
                    "FROM [sales].[orders] o, [sales].[order_line] l\n"
                    "WHERE l.[shop_id] = o.[shop_id] AND l.[order_no] = o.[order_no]\n"
                    "GROUP BY o.[shop_id], o.[order_no]  C=受注の集計"_s,
            }));
    }
}

} // namespace
