// The sales model switched to PostgreSQL as the model-properties dialog does
// it (both conversions ticked, a SYSDATE default among the columns): its
// tables' script runs on the live PostgreSQL server.

#include <QFile>
#include <QTemporaryDir>

#include "common/sqltext.h"
#include "db/catalogtest.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "editorrules/modelprops.h"
#include "forward/forwardscript.h"
#include "model/attribute.h"
#include "model/entity.h"

using namespace cattest;

TEST(ModelPropsLive, OracleSalesModelToPostgreSQLRuns)
{
    TestDatabases dbs;
    ASSERT_TRUE(dbs.Open("KR_TEST_PG", u"QPSQL"_s)) << dbs.Failure().toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath(u"sales.zev"_s);
    ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u"/models/sales.zev"_s, file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    TkrModel doc;
    doc.LoadFromFile(file);
    TkrModelInstance &m = *doc.Instance();
    ASSERT_EQ(m.DBOption.DBType, dtOracle);
    TkrAttribute *date = nullptr;
    for (TkrEntityInstance *e : m.Entities()) {
        for (TkrAttribute *a : e->Attributes())
            if (a->ColumnName() == u"ORDER_DATE")
                date = a;
        // A grant to a role the test server lacks is not what is tested here.
        e->SetPreSQL(QString());
        e->SetPostSQL(QString());
    }
    ASSERT_TRUE(date);
    date->SetDefaultValue(u"SYSDATE"_s);

    TkrModelProps p = ReadModelProps(m, *doc.MainModel());
    p.DBType = dtPostgreSQL;
    WriteModelProps(m, *doc.MainModel(), p);
    m.ClearDBOption();
    // The completion names every attribute whose type changed.
    const QString done = ConvertModelForType(m, dtOracle, true, true);
    EXPECT_TRUE(done.startsWith(u"変換が終了しました。"_s)) << done.toStdString();
    EXPECT_TRUE(done.contains(u"データ型・長さ・小数桁を変えた項目"_s)) << done.toStdString();
    FinishTypeChange(m, dtOracle);
    EXPECT_NE(date->DefaultValue(), u"SYSDATE"_s);

    TkrForwardSelection sel = TkrForwardSelection::AllObjects(m, false, false);
    sel.Views.clear();
    QStringList script;
    MakeForwardSQL(m, sel, script);
    EXPECT_TRUE(script.join(u'\n').contains(u"ORDER_DATE"_s));
    const QString target = dbs.Create("modelprops");
    TkrQtSqlSession run;
    ASSERT_TRUE(run.connect(dbs.ParamsFor(target))) << run.lastError().text.toStdString();
    const QStringList failures = RunScript(run, script, GetTerminator(dtPostgreSQL));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u"\n\n"_s).toStdString();
}
