// The database side of a comparison on recorded catalogue replies of the
// servers that do not run here: a model read from the replies compares
// equal to the database side read from the same replies, and a change made
// to the model shows as exactly its rows.

#include <gtest/gtest.h>

#include <functional>

#include "compare/databaseside.h"
#include "compare/difftestutil.h"
#include "db/catalogtest.h"
#include "db/ddb2.h"
#include "db/doracle.h"
#include "db/dsqlserver.h"
#include "db/schemareader.h"

using namespace Qt::StringLiterals;
using namespace cattest;

namespace {

// Ties a file of recorded replies to the server type that must read it and the schema to ask for.
struct Recording
{
    const char *fixture;
    TkrDatabaseType type;
    QString schema;
    QString readLog; // what the read of the schema names as not carried, one line
};

// Each recording has one foreign key to a table outside the schema that is read, for example
// SALES_HIST.FK_HIST_REMOTE to OTHER.REMOTE_T. The relation cannot be made without that table,
// which gives one log line and a passed-over count of 1.
const Recording kRecordings[] = {
    {"catalogue_oracle_12010002.json", dtOracle, u"SALES"_s,
     u"SALES_HIST.FK_HIST_REMOTE: 参照先のテーブル OTHER.REMOTE_T がモデルにないため、リレーションを作りませんでした。"_s},
    {"catalogue_mssql_15.json", dtSQLServer, u"sales"_s,
     u"ORDER_LINE.FK_LINE_PRODUCT: 参照先のテーブル stock.PRODUCT がモデルにないため、リレーションを作りませんでした。"_s},
    {"catalogue_db2.json", dtDB2, u"APP"_s,
     u"ORDERS.FK_OTHER: 参照先のテーブル OTHER.T9 がモデルにないため、リレーションを作りませんでした。"_s},
};

// Gives a module whose questions are answered from the recording instead of a server. Each type
// other than Oracle and SQL Server ends in the DB2 branch, so a recording of a further type needs
// a branch of its own.
std::unique_ptr<TkrDbModule> ModuleOn(const Recording &r)
{
    std::unique_ptr<TkrDbModule> module;
    if (r.type == dtOracle)
        module = std::make_unique<TdmOracle>();
    else if (r.type == dtSQLServer)
        module = std::make_unique<TdmSQLServer>();
    else
        module = std::make_unique<Tdmdb2>();
    module->UseSession(ReplayOf(QString::fromLatin1(r.fixture)));
    // No logon takes place with a replayed session, so this step after connecting is called by
    // hand. It follows UseSession, so that the session is already in place.
    if (r.type == dtSQLServer)
        static_cast<TdmSQLServer &>(*module).dbsGeneralAfterConnect();
    return module;
}

// Holds plain text and a count only, so it stays valid after the models and the tree it was made
// from are gone.
struct Compared
{
    QStringList rows;
    QStringList log;
    int passedOver = -1;
};

// Reads the model from the recording, changes it, reads the database side
// of its tables and views from the same recording and compares the two.
Compared CompareOn(const Recording &r, const std::function<void(TkrModelInstance &)> &change)
{
    std::unique_ptr<TkrDbModule> module = ModuleOn(r);
    std::unique_ptr<TkrModelInstance> model = NewModel(r.type);
    // The versions the logon stores (in-memory options from 12.1.0.2 on);
    // storage options compared too.
    if (r.type == dtOracle) {
        auto &oracle = static_cast<TdmOracle &>(*module);
        model->DBOption.DBVersion = oracle.GetDBVersion(0);
        model->DBOption.DBVersionEx = oracle.GetDBVersionEx(0);
    }
    model->DBOption.ShowExtent = true;
    // The flag is program-wide. It is switched on for the read of the model alone and put back
    // before the change and the read of the database side, so both run with the value the program
    // had.
    const bool triggers = DbProgramState().flgTrgReverse;
    DbProgramState().flgTrgReverse = true;
    ReadSchema(*module, *model, r.schema);
    DbProgramState().flgTrgReverse = triggers;
    // An empty function tests as false, which is how the first test asks for no change. The change
    // comes after the model is read, so the two sides can differ by it alone.
    if (change)
        change(*model);

    TkrCompareSetup setup;
    setup.Model = model.get();
    TkrCompareScope scope;
    // Filled after the change, so the scope holds the tables and views as the change left them.
    for (TkrEntityInstance *e : model->Entities())
        scope.Entities << e;
    for (TkrViewInstance *v : model->Views())
        scope.Views << v;
    Compared out;
    std::unique_ptr<TkrModelInstance> db =
        ReadDatabaseSide(*module, *model, CompareModelItems(setup, scope),
                         [&](const QString &line) { out.log << line; }, &out.passedOver);
    // Lent to the setup only; db and model both live to the end of the function and so outlast the
    // building of the tree.
    setup.Database = db.get();
    TkrDiffTree tree(ddDatabase);
    BuildDiffTree(tree, setup, scope);
    out.rows = difftest::Rows(tree.Root());
    module->Disconnect();
    return out;
}

} // namespace

TEST(CompareReplay, AModelReadFromTheRecordingComparesEqualToItsDatabase)
{
    for (const Recording &r : kRecordings) {
        const Compared c = CompareOn(r, {});
        EXPECT_EQ(c.rows, QStringList()) << r.fixture << "\n" << c.rows.join(u'\n').toStdString();
        // What the model cannot hold is named in the log and counted once.
        EXPECT_EQ(c.log.count(r.readLog), 1) << r.fixture << "\n" << c.log.join(u'\n').toStdString();
        EXPECT_EQ(c.passedOver, 1) << r.fixture << "\n" << c.log.join(u'\n').toStdString();
    }
}

TEST(CompareReplay, EachChangeToTheModelShowsAsItsRows)
{
    // A change to make on the model of one recording, with the complete list of rows it must
    // cause. Comparing the full list also catches side effects, such as a second column that shows
    // up.
    struct Change
    {
        const char *fixture;
        const char *what;
        std::function<void(TkrModelInstance &)> change;
        QStringList rows;
    };
    // The returned function runs long after this call has ended, so it captures by value: the
    // names are references to temporaries that are gone by then. The table and column must be ones
    // the recording holds.
    auto widen = [](const QString &table, const QString &column, int length) {
        return [=](TkrModelInstance &m) {
            m.Entities().FindPName(table, false)->Attributes().FindPName(column, false)->SetDataLength(length);
        };
    };
    // Deleting the index object also takes it out of its table, so the row has the missing text on
    // the model's side and the index name on the database's.
    auto dropIndex = [](const QString &table, const QString &index) {
        return [=](TkrModelInstance &m) { delete m.Entities().FindPName(table, false)->Indexes().FindPName(index, false); };
    };
    // The new length stands left and the recorded one right: NAME of the Oracle table goes from 20
    // to 40 and gives "VARCHAR2(40) | VARCHAR2(20)".
    const Change changes[] = {
        {"catalogue_oracle_12010002.json", "a column widened", widen(u"CUSTOMERS"_s, u"NAME"_s, 40),
         {u"エンティティ"_s, u"  SALES.CUSTOMERS"_s, u"    属性"_s, u"      NAME"_s,
          u"        データタイプ: VARCHAR2(40) | VARCHAR2(20)"_s}},
        {"catalogue_oracle_12010002.json", "an index dropped", dropIndex(u"CUSTOMERS"_s, u"IX_CUST_STATUS"_s),
         {u"エンティティ"_s, u"  SALES.CUSTOMERS"_s, u"    インデックス"_s,
          u"      IX_CUST_STATUS: (存在しません) | IX_CUST_STATUS"_s}},
        {"catalogue_mssql_15.json", "a column widened", widen(u"CUSTOMER"_s, u"NAME"_s, 60),
         {u"エンティティ"_s, u"  sales.CUSTOMER"_s, u"    属性"_s, u"      NAME"_s,
          u"        データタイプ: NVARCHAR(60) | NVARCHAR(40)"_s}},
        {"catalogue_mssql_15.json", "an index dropped", dropIndex(u"CUSTOMER"_s, u"IX_CUSTOMER_CREATED"_s),
         {u"エンティティ"_s, u"  sales.CUSTOMER"_s, u"    インデックス"_s,
          u"      IX_CUSTOMER_CREATED: (存在しません) | IX_CUSTOMER_CREATED"_s}},
        {"catalogue_db2.json", "a column widened", widen(u"CUSTOMER"_s, u"NAME"_s, 60),
         {u"エンティティ"_s, u"  APP.CUSTOMER"_s, u"    属性"_s, u"      NAME"_s,
          u"        データタイプ: VARCHAR(60) | VARCHAR(40)"_s}},
        {"catalogue_db2.json", "an index dropped", dropIndex(u"CUSTOMER"_s, u"IX_SCORE"_s),
         {u"エンティティ"_s, u"  APP.CUSTOMER"_s, u"    インデックス"_s, u"      IX_SCORE: (存在しません) | IX_SCORE"_s}},
    };
    for (const Change &c : changes) {
        // Stays null when no recording has the fixture's name, and the ASSERT after the loop then
        // ends the test before r is used. qstrcmp compares the characters, as two equal literals
        // need not share an address.
        const Recording *r = nullptr;
        for (const Recording &each : kRecordings)
            if (qstrcmp(each.fixture, c.fixture) == 0)
                r = &each;
        ASSERT_TRUE(r);
        // Reads model and database side anew each round, so the changes do not add up from one
        // case to the next.
        const Compared got = CompareOn(*r, c.change);
        EXPECT_EQ(got.rows, c.rows) << c.fixture << ": " << c.what << "\n" << got.rows.join(u'\n').toStdString();
    }
}
