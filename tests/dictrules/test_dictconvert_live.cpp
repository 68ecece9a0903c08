// The sample Oracle model converted through the built-in maps: its tables'
// script runs on the live PostgreSQL and MariaDB servers.

#include "common/sqltext.h"
#include "db/catalogtest.h"
#include "dictrules/dictconvert.h"
#include "forward/forwardscript.h"
#include "model/datamap.h"
#include "model/datemap.h"
#include "model/modelfile.h"

using namespace cattest;

namespace {

struct Target
{
    const char *env;
    QString driver;
    TkrDatabaseType type;
};

void ConvertAndRun(const Target &t)
{
    TestDatabases dbs;
    ASSERT_TRUE(dbs.Open(t.env, t.driver)) << dbs.Failure().toStdString();
    TkrModelDocumentData doc =
        LoadModelDocument(QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u"/models/sales.zev"_s);
    TkrModelInstance &m = *doc.Model;
    ASSERT_EQ(m.DBOption.DBType, dtOracle);
    m.DBOption.DBType = t.type;
    m.ClearDBOption();
    const QStringList unmapped = DataMapAutoExecute(m, &m.DataMap(), dtOracle, t.type);
    DefaultDateMapAutoExecute(m, &m.DefaultDateMap(), dtOracle, t.type);
    EXPECT_TRUE(unmapped.isEmpty()) << unmapped.join(u", "_s).toStdString();
    for (TkrEntityInstance *e : m.Entities()) {
        for (TkrAttribute *a : e->Attributes())
            EXPECT_NE(a->DataType(), u"VARCHAR2"_s) << a->ColumnName().toStdString();
        // The sample's hand-written statements (a grant to a role the test
        // servers lack) are not what is tested here.
        e->SetPreSQL(QString());
        e->SetPostSQL(QString());
    }

    TkrForwardSelection sel = TkrForwardSelection::AllObjects(m, false, false);
    sel.Views.clear();
    QStringList script;
    MakeForwardSQL(m, sel, script);
    const QString target = dbs.Create("dictconv");
    TkrQtSqlSession run;
    ASSERT_TRUE(run.connect(dbs.ParamsFor(target))) << run.lastError().text.toStdString();
    const QStringList failures = RunScript(run, script, GetTerminator(t.type));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u"\n\n"_s).toStdString();
}

} // namespace

TEST(DictConvertLive, SalesModelToPostgreSQL)
{
    ConvertAndRun({"KR_TEST_PG", u"QPSQL"_s, dtPostgreSQL});
}

TEST(DictConvertLive, SalesModelToMySQL)
{
    ConvertAndRun({"KR_TEST_MYSQL", u"QMYSQL"_s, dtMySQL});
}
