// Every model the tests keep, switched to the server's type as the model
// properties do it, its DDL run on an empty database: comparing the model
// with that database at once finds nothing. Whatever the server keeps in a
// form of its own (scale 0, casts, a view's layout, an expression index's
// text) is no difference.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/sqltext.h"
#include "compare/livecompare.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "editorrules/modelprops.h"
#include "forward/forwardscript.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/view.h"
#include "compare/modelupdate.h"
#include "reverse/scriptimport.h"

using namespace Qt::StringLiterals;
using namespace cmptest;

namespace {

QStringList FixtureModels()
{
    const QDir dir(QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u"/models"_s);
    const QStringList names = dir.entryList({u"*.zev"_s}, QDir::Files, QDir::Name);
    EXPECT_FALSE(names.isEmpty()) << dir.path().toStdString();
    return names;
}

// Models whose DDL the server refuses for reasons of the DDL or the type
// conversion, not of the comparison: they are left out, each with the reason.
struct TLeftOut
{
    const char *file;
    bool pg, my;
    const char *why;
};
const TLeftOut kLeftOut[] = {
    {"db2.zev", true, true, "CLOB(1048576) is kept as it is by the type conversion"},
    {"definitions.zev", true, false, "a column rule without its placeholder: CHECK (BETWEEN 0 AND 100)"},
    {"modelfile_sample.zev", true, true, "a table named ORDER, a reserved word the DDL does not quote"},
    {"modelfile_v18.zev", false, true, "MariaDB takes no table without columns"},
    {"modelfile_v8.zev", false, true, "MariaDB takes no table without columns"},
    {"modelfile_v9.zev", false, true, "MariaDB takes no table without columns"},
    {"sqlserver.zev", true, true,
     "nvarchar and the collation Japanese_CI_AS are kept by the type conversion"},
};

bool LeftOut(const LiveServer &server, const QString &name)
{
    for (const TLeftOut &l : kLeftOut)
        if (name == QLatin1StringView(l.file) && (server.type == dtPostgreSQL ? l.pg : l.my))
            return true;
    return false;
}

// The model's DDL run on the test's empty database, then the comparison of
// the model with it.
void RunAndCompare(LiveCompare &live, const LiveServer &server, TkrModelInstance &m)
{
    m.DBOption.Database = live.name;
    QStringList script;
    MakeForwardSQL(m, TkrForwardSelection::AllObjects(m, false, false), script);
    const QStringList failures =
        cattest::RunScript(*live.module->Session(), script, GetTerminator(server.type));
    ASSERT_TRUE(failures.isEmpty()) << failures.join(u"\n\n"_s).toStdString();

    // The comparison reads the database side of the model itself.
    live.outside = &m;
    // The model's triggers are written in the dialect it was drawn for.
    live.setup.Triggers = false;
    const QStringList rows = live.Compare();
    EXPECT_EQ(rows, QStringList()) << rows.join(u'\n').toStdString() << "\n--- script:\n"
                                   << script.join(u'\n').toStdString();
    EXPECT_EQ(live.passedOver, 0) << live.log.join(u'\n').toStdString();
}

void ForwardAndCompare(const LiveServer &server, const QString &name)
{
    SCOPED_TRACE(name.toStdString());
    if (LeftOut(server, name))
        return;
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    ASSERT_TRUE(
        QFile::copy(QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u"/models/"_s + name, file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    TkrModel doc;
    doc.LoadFromFile(file);
    TkrModelInstance &m = *doc.Instance();
    if (m.Entities().Count() == 0)
        return;
    const TkrDatabaseType oldType = m.DBOption.DBType;
    if (oldType != server.type) {
        TkrModelProps p = ReadModelProps(m, *doc.MainModel());
        p.DBType = server.type;
        WriteModelProps(m, *doc.MainModel(), p);
        m.ClearDBOption();
        ConvertModelForType(m, oldType, true, true);
        FinishTypeChange(m, oldType);
    }
    LiveCompare live;
    if (!live.Load(server, QString()))
        return;
    QStringList schemas;
    for (TkrEntityInstance *e : m.Entities()) {
        // A temporary table lives only as long as the session that makes it.
        if (e->Storage().StorageType() == stTemporary)
            e->SetShowType(stLogical);
        // Grants to roles the test server lacks are not what is tested here.
        e->SetPreSQL(QString());
        e->SetPostSQL(QString());
        // On MariaDB a schema is a database: the test's own stands for it.
        if (server.type == dtMySQL)
            e->SetSchema(QString());
        else if (!e->Schema().isEmpty() && !schemas.contains(e->Schema()))
            schemas << e->Schema();
    }
    for (TkrViewInstance *v : m.Views()) {
        if (server.type == dtMySQL)
            v->SetSchema(QString());
        // A view kept by its lists alone has no text to run: another matter.
        if (v->DDL().trimmed().isEmpty())
            v->SetShowType(stLogical);
    }
    for (const QString &s : std::as_const(schemas))
        ASSERT_EQ(live.Exec({u"CREATE SCHEMA "_s + m.DQuote(s)}), QStringList());
    RunAndCompare(live, server, m);
}

// A model read from a script of the server's own dialect, then made again
// by our DDL on an empty database.
void ImportForwardAndCompare(const LiveServer &server, const QString &fixture)
{
    SCOPED_TRACE(fixture.toStdString());
    QString text;
    ASSERT_TRUE(LoadScriptText(cattest::FixturePath(fixture), 2, text));
    std::unique_ptr<TkrModelInstance> m = cattest::NewModel(server.type);
    const TkrScriptImportResult r = ImportScriptText(*m, text, server.type);
    ASSERT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();
    LiveCompare live;
    if (!live.Load(server, QString()))
        return;
    for (TkrEntityInstance *e : m->Entities())
        e->SetSchema(QString());
    for (TkrViewInstance *v : m->Views())
        v->SetSchema(QString());
    RunAndCompare(live, server, *m);
}

// A model read from a script compares equal with the database the server's
// own client made from the same script: keys the script leaves unnamed carry
// the names the server gives them, and forms the server holds as the same
// (BOOLEAN as TINYINT(1), its TRUE as 1, CURRENT_TIMESTAMP as
// current_timestamp()) are no difference; taking the database's side changes
// nothing in the model.
void ScriptAndItsDatabaseCompareEqual(const LiveServer &server, const QString &fixture)
{
    SCOPED_TRACE(fixture.toStdString());
    QString text;
    ASSERT_TRUE(LoadScriptText(cattest::FixturePath(fixture), 2, text));
    LiveCompare live;
    if (!live.Load(server, fixture))
        return;
    std::unique_ptr<TkrModelInstance> m = cattest::NewModel(server.type);
    m->DBOption.Database = live.name;
    const TkrScriptImportResult r = ImportScriptText(*m, text, server.type);
    ASSERT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();
    live.outside = m.get();
    const QStringList rows = live.Compare();
    EXPECT_EQ(rows, QStringList()) << rows.join(u'\n').toStdString();
    QStringList types;
    for (const TkrEntityInstance *e : m->Entities())
        for (const TkrAttribute *a : e->Attributes())
            types << e->PhysicalName() + u'.' + a->ColumnName() + u' ' + a->GetStrType() + u' ' + a->DefaultValue();
    TkrModelUpdateOptions o;
    o.DBType = live.type;
    o.Module = live.module.get();
    o.Database = live.name;
    UpdateModel(*live.tree, *m, o);
    QStringList after;
    for (const TkrEntityInstance *e : m->Entities())
        for (const TkrAttribute *a : e->Attributes())
            after << e->PhysicalName() + u'.' + a->ColumnName() + u' ' + a->GetStrType() + u' ' + a->DefaultValue();
    EXPECT_EQ(after, types);
}

} // namespace

TEST(CompareFixturesLive, ScriptsCompareEqualWithTheDatabasesTheyMade)
{
    ScriptAndItsDatabaseCompareEqual(kLiveMy, u"mysql_own_source.sql"_s);
    ScriptAndItsDatabaseCompareEqual(kLivePg, u"postgresql_own_source.sql"_s);
}

TEST(CompareFixturesLive, PostgreSQL)
{
    for (const QString &name : FixtureModels())
        ForwardAndCompare(kLivePg, name);
}

TEST(CompareFixturesLive, MariaDB)
{
    for (const QString &name : FixtureModels())
        ForwardAndCompare(kLiveMy, name);
}

// Models read from the dialect's own scripts, made again by our DDL.
TEST(CompareFixturesLive, PostgreSQLScripts)
{
    for (const char *name : {"postgresql_shop.sql"})
        ImportForwardAndCompare(kLivePg, QString::fromLatin1(name));
}

TEST(CompareFixturesLive, MariaDBScripts)
{
    for (const char *name : {"mysql_shop.sql"})
        ImportForwardAndCompare(kLiveMy, QString::fromLatin1(name));
}

namespace {

// "モデルを変更" over every row, then the comparison again.
QStringList UpdateAndCompareAgain(LiveCompare &live, TkrModelInstance &m, QStringList *passedOver)
{
    const TkrModelUpdateResult r =
        UpdateModel(*live.tree, m, LiveModelUpdateOptions(live.setup, m, live.module.get()));
    *passedOver = r.PassedOver;
    return live.Compare(true, ddModel);
}

} // namespace

// A column the database holds between two others comes into the model at
// that place: one round settles, with no position row left.
TEST(CompareRoundLive, ColumnsTakenFromTheDatabaseStandWhereItHasThem)
{
    for (const LiveServer *server : {&kLivePg, &kLiveMy}) {
        SCOPED_TRACE(server->env);
        LiveCompare live;
        if (!live.Load(*server, QString()))
            return;
        ASSERT_EQ(live.Exec({u"CREATE TABLE item (id INTEGER PRIMARY KEY, a INTEGER, b VARCHAR(20), c DATE, "
                             u"d INTEGER)"_s}),
                  QStringList());
        live.ReadModel();
        TkrEntityInstance *e = live.model->Entities()[0];
        // The designer took two columns out of the model.
        delete e->Attributes().FindPName(u"b"_s, false);
        delete e->Attributes().FindPName(u"a"_s, false);
        ASSERT_FALSE(live.Compare(true, ddModel).isEmpty());
        QStringList passedOver;
        const QStringList again = UpdateAndCompareAgain(live, *live.model, &passedOver);
        EXPECT_EQ(passedOver, QStringList());
        EXPECT_EQ(again, QStringList()) << again.join(u'\n').toStdString();
        QStringList names;
        for (const TkrAttribute *a : e->Attributes())
            names << a->ColumnName();
        EXPECT_EQ(names, (QStringList{u"id"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
    }
}

// A model switched from Oracle keeps the type table it had: a table taken
// from the database keeps its lengths all the same.
TEST(CompareRoundLive, ANewTableKeepsItsLengthsInAConvertedModel)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"sales.zev"_s);
    ASSERT_TRUE(
        QFile::copy(QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u"/models/sales.zev"_s, file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    TkrModel doc;
    doc.LoadFromFile(file);
    TkrModelInstance &m = *doc.Instance();
    TkrModelProps p = ReadModelProps(m, *doc.MainModel());
    p.DBType = dtPostgreSQL;
    WriteModelProps(m, *doc.MainModel(), p);
    m.ClearDBOption();
    ConvertModelForType(m, dtOracle, true, true);
    FinishTypeChange(m, dtOracle);

    LiveCompare live;
    if (!live.Load(kLivePg, QString()))
        return;
    m.DBOption.Database = live.name;
    ASSERT_EQ(
        live.Exec({u"CREATE TABLE memo (id INTEGER PRIMARY KEY, body VARCHAR(100), amount NUMERIC(12,2), "
                   u"code CHAR(3))"_s}),
        QStringList());
    // Only the new table is read: the model's own tables are not in this database.
    for (TkrEntityInstance *e : m.Entities())
        e->SetShowType(stLogical);
    for (TkrViewInstance *v : m.Views())
        v->SetShowType(stLogical);
    live.outside = &m;
    ASSERT_FALSE(live.Compare(true, ddModel).isEmpty());
    QStringList passedOver;
    const QStringList again = UpdateAndCompareAgain(live, m, &passedOver);
    EXPECT_EQ(passedOver, QStringList());
    TkrEntityInstance *memo = m.Entities().FindPName(u"memo"_s, false);
    ASSERT_TRUE(memo);
    QStringList types;
    for (const TkrAttribute *a : memo->Attributes())
        types << a->GetStrType();
    EXPECT_EQ(types, (QStringList{u"INTEGER"_s, u"VARCHAR(100)"_s, u"NUMERIC(12,2)"_s, u"CHAR(3)"_s}));
    EXPECT_EQ(again, QStringList()) << again.join(u'\n').toStdString();
}
