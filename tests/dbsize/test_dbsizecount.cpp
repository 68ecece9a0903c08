// The size estimate's row counts on the live PostgreSQL and MariaDB servers:
// each listed table gets the rows it holds, one with a schema and one
// without; a table the database lacks keeps the figure the user gave it and
// is marked.
#include <gtest/gtest.h>

#include "db/catalogtest.h"
#include "forward/ddltestmodel.h"
#include "dbsize/dbsizerules.h"
#include "model/entity.h"
#include "platform/dbsession_qtsql.h"

using namespace Qt::StringLiterals;

namespace {

struct Backend
{
    const char *envName;
    const char *driver;
    TkrDatabaseType type;
};

const Backend kBackends[] = {
    {"KR_TEST_PG", "QPSQL", dtPostgreSQL},
    {"KR_TEST_MYSQL", "QMYSQL", dtMySQL},
};

class LiveDBSizeCount : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        const Backend &b = GetParam();
        ASSERT_TRUE(dbs.Open(b.envName, QString::fromLatin1(b.driver))) << dbs.Failure().toStdString();
        database = dbs.Create("dbsize");
        ASSERT_TRUE(session.connect(dbs.ParamsFor(database))) << session.lastError().text.toStdString();
    }
    void Exec(const QString &sql)
    {
        ASSERT_TRUE(session.execute(sql)) << sql.toStdString() << "\n" << session.lastError().text.toStdString();
    }
    // n rows into the table.
    void Fill(const QString &table, int n)
    {
        for (int i = 1; i <= n; i += 50) {
            QStringList values;
            for (int k = i; k < i + 50 && k <= n; ++k)
                values << u"(%1)"_s.arg(k);
            Exec(u"INSERT INTO "_s + table + u" (id) VALUES "_s + values.join(u", "_s));
        }
    }

    cattest::TestDatabases dbs;
    QString database;
    TkrQtSqlSession session;
};

} // namespace

TEST_P(LiveDBSizeCount, CountsEqualTheRowsAndAMissingTableKeepsItsFigure)
{
    const TkrDatabaseType type = GetParam().type;
    // PostgreSQL has a schema of its own; MariaDB's schema is the database.
    const QString schema = type == dtPostgreSQL ? u"sales"_s : database;
    if (type == dtPostgreSQL)
        Exec(u"CREATE SCHEMA sales"_s);
    Exec(u"CREATE TABLE customer (id INTEGER PRIMARY KEY)"_s);
    Exec(u"CREATE TABLE "_s + schema + u".orders (id INTEGER PRIMARY KEY)"_s);
    Exec(u"CREATE TABLE empty_one (id INTEGER PRIMARY KEY)"_s);
    Fill(u"customer"_s, 120);
    Fill(schema + u".orders"_s, 3);

    ddlt::TestModel m(type);
    // The missing table comes before others: the counts after it go on.
    auto orders = m.Table(u"orders"_s, u"受注"_s).Schema(schema).Col(u"id"_s, u"INTEGER"_s).Key();
    auto missing = m.Table(u"not_there"_s, u"無い"_s).Col(u"id"_s, u"INTEGER"_s).Key();
    auto customer = m.Table(u"customer"_s, u"顧客"_s).Col(u"id"_s, u"INTEGER"_s).Key();
    auto empty = m.Table(u"empty_one"_s, u"空"_s).Col(u"id"_s, u"INTEGER"_s).Key();
    missing->SetEstInit(5000);
    empty->SetEstInit(9);
    TkrDBSizeSheet sheet;
    FillDBSizeSheet(m.Root(), type, {}, 0, sheet);

    const TkrDBSizeCountResult r = CountDBSizeRows(session, m.Root(), type, database, sheet);
    EXPECT_EQ(r.Failed, 1);
    ApplyDBSizeCounts(r, sheet);
    QStringList got;
    for (int row = kDBSizeFirstRow; row < sheet.Tables.size(); ++row)
        got << sheet.Tables[row][dsTabPName] + u'=' + sheet.Tables[row][dsTabInit] + u'|' +
                   sheet.Tables[row][dsTabMark];
    EXPECT_EQ(got, (QStringList{u"orders=3|"_s, u"not_there=5000|9"_s, u"customer=120|"_s, u"empty_one=0|"_s}))
        << got.join(u", "_s).toStdString();
    // The estimate keeps the user's figure of the missing table.
    TkrDBSizeInputs in;
    EstimateDBSize(m.Root(), type, in, sheet);
    EXPECT_EQ(missing->EstInit(), 5000);
    EXPECT_EQ(customer->EstInit(), 120);
    EXPECT_EQ(orders->EstInit(), 3);
    EXPECT_EQ(empty->EstInit(), 0);
    // The connection still answers after the failed count.
    auto q = session.open(u"SELECT COUNT(*) FROM customer"_s);
    ASSERT_TRUE(q && q->next()) << session.lastError().text.toStdString();
    EXPECT_EQ(q->value(0).toInt(), 120);
}

INSTANTIATE_TEST_SUITE_P(Servers, LiveDBSizeCount, ::testing::ValuesIn(kBackends),
                         [](const auto &info) { return std::string(info.param.envName).substr(8); });
