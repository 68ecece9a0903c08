// Our DDL of the shared model reads back into an equal model: names, types,
// lengths, keys, indexes, relationships with their actions, comments and
// view texts survive the trip through the script import.

#include <gtest/gtest.h>

#include <functional>

#include "forward/ddltestmodel.h"
#include "forward/forwardscript.h"
#include "model/index.h"
#include "reverse/scriptimport.h"
#include "support/roundtripmodel.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

struct Trip
{
    TkrDatabaseType type;
    bool quote;
};

std::string TripName(const ::testing::TestParamInfo<Trip> &info)
{
    return std::string(info.param.type == dtOracle ? "Oracle" : "PostgreSQL") +
           (info.param.quote ? "Quoted" : "Plain");
}

class RoundTripTest : public ::testing::TestWithParam<Trip>
{
};

TEST_P(RoundTripTest, OurDDLImportsBackIntoAnEqualModel)
{
    const Trip trip = GetParam();
    TestModel source(trip.type);
    source.Options().DQuote = trip.quote;
    krtest::BuildRoundTripModel(source);
    // A SQL Server script's name without a schema is in dbo, as the server keeps it.
    if (trip.type == dtSQLServer || trip.type == dtSQLAzure) {
        for (TkrEntityInstance *e : source->Entities())
            e->SetSchema(u"dbo"_s);
        for (TkrViewInstance *v : source->Views())
            v->SetSchema(u"dbo"_s);
    }
    TkrForwardSelection sel = TkrForwardSelection::AllObjects(source.Root(), true, true);
    sel.Triggers = true;
    QStringList script;
    MakeForwardSQL(source.Root(), sel, script);

    TestModel back(trip.type);
    const TkrScriptImportResult r = ImportScriptText(back.Root(), script.join(u'\n'), trip.type);
    EXPECT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();

    // Neither target's DDL writes the order of index columns.
    krtest::DumpOptions o;
    o.descending = false;
    // What a type's scripts cannot say cannot come back: Oracle knows no
    // update actions and no RESTRICT, Azure scripts carry no comments,
    // SQL Server ones none on view columns and no RESTRICT, MySQL ones no
    // comments on views, and MySQL names every primary key PRIMARY.
    o.updateActions = trip.type != dtOracle;
    o.restrict = trip.type != dtOracle && trip.type != dtSQLServer && trip.type != dtSQLAzure;
    o.comments = trip.type != dtSQLAzure;
    o.viewColumnComments = trip.type != dtSQLServer;
    o.viewComments = trip.type != dtMySQL;
    o.primaryKeyNames = trip.type != dtMySQL;
    // Unquoted, an upper-case PostgreSQL name comes back as the server folds it.
    o.foldCase = trip.type == dtPostgreSQL && !trip.quote;
    const QStringList want = krtest::CanonicalDump(source.Root(), o);
    const QStringList got = krtest::CanonicalDump(back.Root(), o);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << krtest::DumpDifference(want, got).toStdString() << "\n--- script:\n"
                             << script.join(u'\n').right(3000).toStdString();
}

// The dump is only as good as what it sees: each kind of change to one of
// two equal models shows.
TEST(CanonicalDumpTest, SeesEachKindOfChange)
{
    struct Change
    {
        const char *what;
        std::function<void(TkrModelInstance &)> apply;
    };
    auto table = [](TkrModelInstance &m, int i) { return m.Entities()[i]; };
    const Change changes[] = {
        {"column type", [&](TkrModelInstance &m) { table(m, 0)->Attributes()[1]->SetDataType(u"TEXT"_s); }},
        {"length", [&](TkrModelInstance &m) { table(m, 0)->Attributes()[1]->SetDataLength(41); }},
        {"not null", [&](TkrModelInstance &m) { table(m, 0)->Attributes()[2]->SetNotNull(true); }},
        {"default", [&](TkrModelInstance &m) { table(m, 0)->Attributes()[1]->SetDefaultValue(u"'x'"_s); }},
        {"column comment",
         [&](TkrModelInstance &m) { table(m, 0)->Attributes()[1]->SetDefinition(u"別"_s); }},
        {"table comment", [&](TkrModelInstance &m) { table(m, 0)->SetDefinition(QString()); }},
        {"key name", [&](TkrModelInstance &m) { table(m, 0)->PrimaryKey()->SetPhysicalName(u"PK_X"_s); }},
        {"index column", [&](TkrModelInstance &m) { table(m, 0)->Indexes()[1]->Columns().Clear(); }},
        {"delete action", [&](TkrModelInstance &m) { m.Relations()[0]->SetParentDelete(raNone); }},
        {"update action", [&](TkrModelInstance &m) { m.Relations()[2]->SetParentUpdate(raNone); }},
        {"relationship kind", [&](TkrModelInstance &m) { m.Relations()[3]->SetRelationType(rtIdentifying); }},
        {"view text", [&](TkrModelInstance &m) { m.Views()[0]->SetDDL(u"SELECT 1 FROM DUAL"_s); }},
        {"view column comment",
         [&](TkrModelInstance &m) { m.Views()[0]->Columns().SetDefinition(0, QString()); }},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        TestModel a(dtPostgreSQL), b(dtPostgreSQL);
        krtest::BuildRoundTripModel(a);
        krtest::BuildRoundTripModel(b);
        ASSERT_EQ(krtest::CanonicalDump(a.Root()), krtest::CanonicalDump(b.Root()));
        c.apply(b.Root());
        EXPECT_NE(krtest::CanonicalDump(a.Root()), krtest::CanonicalDump(b.Root()));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, RoundTripTest,
                         ::testing::Values(Trip{dtPostgreSQL, false}, Trip{dtPostgreSQL, true},
                                           Trip{dtOracle, false}, Trip{dtOracle, true}),
                         TripName);

} // namespace

namespace {

std::string DialectTripName(const ::testing::TestParamInfo<Trip> &info)
{
    const char *name = info.param.type == dtSQLServer  ? "SQLServer"
                       : info.param.type == dtSQLAzure ? "Azure"
                                                       : "MySQL";
    return std::string(name) + (info.param.quote ? "Quoted" : "Plain");
}

INSTANTIATE_TEST_SUITE_P(Dialects, RoundTripTest,
                         ::testing::Values(Trip{dtSQLServer, false}, Trip{dtSQLServer, true},
                                           Trip{dtSQLAzure, true}, Trip{dtMySQL, false}, Trip{dtMySQL, true}),
                         DialectTripName);

} // namespace
