// The objects the reverse-engineering setup lists for chosen owners and
// kinds, on recorded catalogue replies of Oracle, SQL Server, Azure SQL
// Database and DB2.

#include <gtest/gtest.h>

#include "catalogtest.h"
#include "db/ddb2.h"
#include "db/doracle.h"
#include "db/dsqlserver.h"
#include "db/reverselist.h"
#include "platform/dbsession_replay.h"

using namespace Qt::StringLiterals;

namespace {

// Checks which objects ListReverseObjects and ListStorageItems return when the catalogue queries
// are answered from recorded replies instead of a server. Each test hangs a replay session on a
// database module, flattens the returned references to short strings and compares whole lists, so
// order matters as much as content. The SQL Server tests also set the global DbProgramState before
// they build the module and put it back to its defaults at the end, because that state outlives a
// single test. KindText's "?" makes an unexpected kind show up as a mismatch.
QString KindText(TkrDbObjectRef::Kind k)
{
    switch (k) {
    case TkrDbObjectRef::Table:
        return u"T"_s;
    case TkrDbObjectRef::View:
        return u"V"_s;
    case TkrDbObjectRef::Procedure:
        return u"P"_s;
    case TkrDbObjectRef::Function:
        return u"F"_s;
    default:
        return u"?"_s;
    }
}

// "kind schema.name" per object, in list order.
QStringList Listed(TkrDbModule &m, const QStringList &owners, const TkrListKinds &kinds)
{
    QStringList out;
    for (const TkrDbObjectRef &o : ListReverseObjects(m, owners, kinds))
        out << KindText(o.kind) + u' ' + o.schema + u'.' + o.name;
    return out;
}

// The name serves only the failure trace; expected holds the lines in the exact order the listing
// must give them.
struct Case
{
    const char *name;
    TkrListKinds kinds;
    QStringList expected;
};

// The flags stand for tables, views, procedures and functions in that order: {false, true, true,
// false} must yield only V and P lines.
const TkrListKinds kAll{true, true, true, true};
const TkrListKinds kTables{true, false, false, false};
const TkrListKinds kViewsAndProcedures{false, true, true, false};
const TkrListKinds kFunctions{false, false, false, true};
const TkrListKinds kNone{false, false, false, false};

// The cases share one module and session, so a later case also shows that an earlier listing left
// nothing behind that changes the result.
void RunCases(TkrDbModule &m, const QString &owner, const QList<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT rather than ASSERT, so one wrong list does not hide the results of the remaining
        // cases.
        EXPECT_EQ(Listed(m, {owner}, c.kinds), c.expected);
    }
}

TEST(ReverseListTest, OracleListsTablesViewsAndRoutinesOfTheOwner)
{
    TdmOracle m;
    // Has to come before the first listing, since the module sends its catalogue queries to this
    // session.
    m.UseSession(cattest::ReplayOf(u"catalogue_oracle_12010002.json"_s));
    // Tables come first, then views, then routines, each group by name. Procedures and functions
    // share the last group, which is why the letters run P, F, P for ALIGNED, GET_RATE, PROC.
    // Choosing fewer kinds must keep that order.
    RunCases(m, u"SALES"_s,
             {{"all",
               kAll,
               {u"T SALES.CUSTOMERS"_s, u"T SALES.EMPLOYEES"_s, u"T SALES.ORDERS"_s, u"T SALES.SALES_HIST"_s,
                u"T SALES.TMP_WORK"_s, u"V SALES.V_CUST"_s, u"P SALES.ALIGNED"_s, u"F SALES.GET_RATE"_s,
                u"P SALES.PROC"_s}},
              {"tables",
               kTables,
               {u"T SALES.CUSTOMERS"_s, u"T SALES.EMPLOYEES"_s, u"T SALES.ORDERS"_s, u"T SALES.SALES_HIST"_s,
                u"T SALES.TMP_WORK"_s}},
              {"views and procedures", kViewsAndProcedures, {u"V SALES.V_CUST"_s, u"P SALES.ALIGNED"_s, u"P SALES.PROC"_s}},
              {"functions", kFunctions, {u"F SALES.GET_RATE"_s}},
              {"nothing", kNone, {}}});
    // No owner chosen: nothing is listed and nothing asked.
    EXPECT_TRUE(Listed(m, {}, kAll).isEmpty());
}

TEST(ReverseListTest, SqlServerMapsTheObjectTypesItLists)
{
    struct Server
    {
        const char *fixture;
        bool azure;
        QStringList all;
    };
    // Unlike the Oracle list, this one is a single run by name across the kinds: F_TOTAL stands
    // between the tables CUSTOMER and ORDER_LINE.
    const Server servers[] = {
        {"catalogue_mssql_15.json",
         false,
         {u"T sales.CUSTOMER"_s, u"F sales.F_TOTAL"_s, u"T sales.ORDER_LINE"_s, u"T sales.ORDERS"_s,
          u"P sales.P_ADD_ORDER"_s, u"V sales.V_CUSTOMER"_s, u"V sales.V_SECRET"_s}},
        {"catalogue_mssql_azure.json",
         true,
         {u"T sales.CUSTOMER"_s, u"T sales.ORDERS"_s, u"P sales.P_ADD_ORDER"_s, u"V sales.V_CUSTOMER"_s}},
    };
    for (const Server &s : servers) {
        SCOPED_TRACE(s.fixture);
        // The whole state is reset before gIsAzure is set, so nothing from the previous server
        // carries over, and both happen before the module is constructed.
        DbProgramState() = TkrDbProgramState{};
        DbProgramState().gIsAzure = s.azure;
        TdmSQLServer m;
        m.UseSession(cattest::ReplayOf(QString::fromLatin1(s.fixture)));
        // UseSession takes the place of a real connect, so the after-connect step and SetSQL are
        // called by hand, in this order, before the first catalogue query.
        m.dbsGeneralAfterConnect();
        m.SetSQL();
        QStringList owners;
        m.GetUsers(owners);
        EXPECT_EQ(owners, QStringList({u"dbo"_s, u"sales"_s, u"stock"_s}));
        EXPECT_EQ(Listed(m, {u"sales"_s}, kAll), s.all);
        // The tables-only expectation is filtered from the full list: of the seven entries of the
        // first fixture, CUSTOMER, ORDER_LINE and ORDERS remain, in the same order.
        QStringList tables;
        for (const QString &o : s.all)
            if (o.startsWith(u"T "))
                tables << o;
        EXPECT_EQ(Listed(m, {u"sales"_s}, kTables), tables);
        m.Disconnect();
    }
    // The last server in the loop leaves gIsAzure true; without this reset, later tests in the
    // process would start with it.
    DbProgramState() = TkrDbProgramState{};
}

TEST(ReverseListTest, Db2ListsTablesViewsAndRoutinesOfTheCreator)
{
    Tdmdb2 m;
    m.UseSession(cattest::ReplayOf(u"catalogue_db2.json"_s));
    // Grouped as for Oracle: tables, views, then functions and procedures together by name.
    RunCases(m, u"APP"_s,
             {{"all",
               kAll,
               {u"T APP.CUSTOMER"_s, u"T APP.ORDERS"_s, u"V APP.V_CUSTOMER"_s, u"V APP.V_LOWER"_s, u"F APP.F1"_s,
                u"P APP.P1"_s, u"P APP.PROC"_s}},
              {"tables", kTables, {u"T APP.CUSTOMER"_s, u"T APP.ORDERS"_s}},
              {"views and procedures",
               kViewsAndProcedures,
               {u"V APP.V_CUSTOMER"_s, u"V APP.V_LOWER"_s, u"P APP.P1"_s, u"P APP.PROC"_s}},
              {"functions", kFunctions, {u"F APP.F1"_s}},
              {"nothing", kNone, {}}});
}

// "name=comment" per listed object that carries a comment.
QStringList Comments(TkrDbModule &m, const QString &owner)
{
    QStringList out;
    // Objects without a comment are dropped, so an exact match also proves that the others carry
    // none: two of the nine Oracle objects are expected here.
    for (const TkrDbObjectRef &o : ListReverseObjects(m, {owner}, kAll))
        if (!o.comment.isEmpty())
            out << o.name + u'=' + o.comment;
    return out;
}

TEST(ReverseListTest, TheListsCarryTheObjectComments)
{
    // Tables and views with the comments their catalogue views keep (and SQL
    // Server's routines, which have theirs as extended properties); on Azure
    // SQL Database none are read.
    struct Server
    {
        const char *fixture;
        TkrDatabaseType type;
        bool azure;
        const char *owner;
        QStringList expected;
    };
    // A comment of two lines must keep its CR and LF, as CUSTOMER and V_CUSTOMER on SQL Server
    // show.
    const Server servers[] = {
        {"catalogue_oracle_12010002.json", dtOracle, false, "SALES", {u"CUSTOMERS=顧客の一覧"_s, u"V_CUST=顧客ビュー"_s}},
        // Servers before 9i take the same outer join.
        {"catalogue_oracle_70100.json", dtOracle, false, "SALES", {u"CUSTOMERS=顧客の一覧"_s, u"V_CUST=顧客ビュー"_s}},
        {"catalogue_mssql_15.json",
         dtSQLServer,
         false,
         "sales",
         {u"CUSTOMER=顧客\r\n取引先の一覧"_s, u"ORDER_LINE=明細"_s, u"P_ADD_ORDER=受注の登録"_s,
          u"V_CUSTOMER=顧客ビュー\r\n有効な顧客"_s}},
        {"catalogue_mssql_azure.json", dtSQLServer, true, "sales", {}},
        {"catalogue_db2.json", dtDB2, false, "APP", {u"CUSTOMER=顧客の一覧"_s, u"V_CUSTOMER=顧客ビュー"_s}},
    };
    for (const Server &s : servers) {
        SCOPED_TRACE(s.fixture);
        DbProgramState() = TkrDbProgramState{};
        DbProgramState().gIsAzure = s.azure;
        std::unique_ptr<TkrDbModule> m;
        if (s.type == dtOracle)
            m = std::make_unique<TdmOracle>();
        else if (s.type == dtDB2)
            m = std::make_unique<Tdmdb2>();
        else
            m = std::make_unique<TdmSQLServer>();
        m->UseSession(cattest::ReplayOf(QString::fromLatin1(s.fixture)));
        // Only the SQL Server module needs these two steps; the Oracle and DB2 modules list
        // straight after UseSession.
        if (auto *mssql = dynamic_cast<TdmSQLServer *>(m.get())) {
            mssql->dbsGeneralAfterConnect();
            mssql->SetSQL();
        }
        EXPECT_EQ(Comments(*m, QString::fromLatin1(s.owner)), s.expected);
        m->Disconnect();
    }
    DbProgramState() = TkrDbProgramState{};
}

TEST(ReverseListTest, StorageItemsFollowTheServerOrderPerType)
{
    // One set of replies serves all the cases, as each type picks its reply by the statement it
    // sends. USERSPACE1 is answered with a trailing blank that the expected list lacks, so the
    // listing has to trim names.
    const QByteArray replies = R"([
      {"sql": "SELECT A.TABLESPACE_NAME FROM DBA_TABLESPACES A", "columns": ["TABLESPACE_NAME"],
       "rows": [["SYSTEM"], ["USERS"]]},
      {"sql": "select gp.groupname from sysfilegroups gp", "columns": ["groupname"],
       "rows": [["PRIMARY"], ["FG_DATA"]]},
      {"sql": "SELECT BPNAME FROM SYSIBM.SYSBUFFERPOOLS", "columns": ["BPNAME"],
       "rows": [["IBMDEFAULTBP"], ["BP8K"]]},
      {"sql": "SELECT A.TBSPACE FROM SYSIBM.SYSTABLESPACES A", "columns": ["TBSPACE"],
       "rows": [["USERSPACE1 "], ["IDXSPACE"]]}
    ])";
    struct StorageCase
    {
        TkrDatabaseType type;
        bool azure;
        QStringList expected;
    };
    // The number is the item's ObjectType: 91 for table spaces and file groups, 101 for buffer
    // pools. DB2 gives its buffer pools first, and names stay in reply order, so USERS follows
    // SYSTEM unsorted.
    const StorageCase cases[] = {
        {dtOracle, false, {u"91 SYSTEM"_s, u"91 USERS"_s}},
        {dtSQLServer, false, {u"91 PRIMARY"_s, u"91 FG_DATA"_s}},
        // Azure SQL Database under the type SQL Server has no file groups to read.
        {dtSQLServer, true, {}},
        {dtDB2, false, {u"101 IBMDEFAULTBP"_s, u"101 BP8K"_s, u"91 USERSPACE1"_s, u"91 IDXSPACE"_s}},
        {dtPostgreSQL, false, {}},
        {dtMySQL, false, {}},
    };
    for (const StorageCase &c : cases) {
        SCOPED_TRACE(int(c.type));
        TdmOracle m; // any module: the statements go to its session
        m.UseSession(cattest::ReplayOfJson(replies));
        QStringList got;
        for (const TReverseItem &i : ListStorageItems(m, c.type, c.azure)) {
            // Storage belongs to no schema, so the field must stay empty.
            EXPECT_TRUE(i.Schema.isEmpty());
            got << QString::number(i.ObjectType) + u' ' + i.ObjectName;
        }
        EXPECT_EQ(got, c.expected);
    }
    // A statement the server refuses ends the listing with its message.
    TdmOracle m;
    // The refusal must reach the caller as an error with the server's text. An empty list would
    // look the same as a type that has no storage to read.
    m.UseSession(cattest::ReplayOfJson(R"([{"sql": "SELECT A.TABLESPACE_NAME FROM DBA_TABLESPACES A",
                                           "error": {"text": "ORA-00942: table or view does not exist"}}])"));
    cattest::ExpectDBError([&] { ListStorageItems(m, dtOracle, false); },
                           u"ORA-00942: table or view does not exist"_s);
}

} // namespace
