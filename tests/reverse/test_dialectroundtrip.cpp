// Our DB2, HiRDB and Symfoware DDL of the shared model reads back into an
// equal model; for HiRDB and Symfoware the storage of tables and indexes
// (RD areas, free space, lock unit, database spaces) comes back too.

#include <gtest/gtest.h>

#include "forward/ddltestmodel.h"
#include "forward/forwardscript.h"
#include "model/index.h"
#include "model/relationship.h"
#include "model/storage.h"
#include "model/view.h"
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
    const char *names[] = {"DB2", "HiRDB", "Symfoware"};
    const int i = info.param.type == dtDB2 ? 0 : info.param.type == dtHiRDB ? 1 : 2;
    return std::string(names[i]) + (info.param.quote ? "Quoted" : "Plain");
}

// Storage of every table and index that the target's DDL writes.
void SetStorage(TkrModelInstance &m, int &n)
{
    for (TkrEntityInstance *e : m.Entities()) {
        TkrStorage &s = e->Storage();
        const QString k = QString::number(++n);
        if (m.DBOption.DBType == dtHiRDB) {
            s.SetHiRRDArea(u"RDA"_s + k);
            s.SetHiRPct(QString::number(n % 30 + 1));
            s.SetHiRPctUse(QString::number(n % 20 + 1));
            s.SetHiRLock(QString::number(n % 2));
            if (n % 3 == 0) {
                s.SetHiRReUse(u"Y"_s);
                s.SetHiRSegMax(QString::number(n % 7 + 1));
            }
            if (n % 4 == 0)
                s.SetHiRFix(u"F"_s);
        } else {
            s.SetDBSP(u"DBSP"_s + k);
        }
        for (TkrIndex *x : e->Indexes()) {
            const QString i = QString::number(++n);
            if (m.DBOption.DBType == dtHiRDB) {
                if (x->IndexType() == itPrimary)
                    continue; // written inside CREATE TABLE, without storage of its own
                x->Storage().SetHiRRDArea(u"IRDA"_s + i);
                x->Storage().SetHiRPct(QString::number(n % 30 + 1));
            } else {
                x->Storage().SetDBSP(u"IDBSP"_s + i);
            }
        }
    }
}

// What the target's DDL cannot say is taken out of the source model before
// it is written, so that the comparison sees what the import reads.
void KeepWhatTheTargetWrites(TkrModelInstance &m)
{
    const TkrDatabaseType type = m.DBOption.DBType;
    for (TkrRelationInstance *r : m.Relations()) {
        // DB2 has no ON UPDATE CASCADE or SET NULL; HiRDB writes CASCADE only.
        if (type == dtDB2 && r->ParentUpdate() != raRestrict)
            r->SetParentUpdate(raNone);
        if (type == dtHiRDB) {
            if (r->ParentDelete() != raCascade)
                r->SetParentDelete(raNone);
            if (r->ParentUpdate() != raCascade)
                r->SetParentUpdate(raNone);
        }
    }
    for (TkrEntityInstance *e : m.Entities()) {
        // HiRDB declares the primary key inside CREATE TABLE without a name.
        if (type == dtHiRDB) {
            e->PrimaryKey()->SetName(u"PK_"_s + e->PhysicalName());
            e->PrimaryKey()->SetPhysicalName(u"PK_"_s + e->PhysicalName());
        }
        // Symfoware has no statement for a unique index.
        if (type == dtSymfoware) {
            QList<TkrIndex *> unique;
            for (TkrIndex *x : e->Indexes())
                if (x->IndexType() == itUniqueK)
                    unique << x;
            qDeleteAll(unique);
        }
    }
    // Neither writes comments on view columns.
    if (type == dtHiRDB || type == dtSymfoware)
        for (TkrViewInstance *v : m.Views())
            for (qsizetype i = 0; i < v->Columns().Count(); ++i)
                v->Columns().SetDefinition(i, QString());
}

// Symfoware DDL carries no foreign keys: relationships are not compared.
QStringList Comparable(QStringList dump, TkrDatabaseType type)
{
    if (type == dtSymfoware)
        dump.removeIf([](const QString &l) { return l.startsWith(u"R "_s); });
    return dump;
}

QStringList StorageDump(const TkrModelInstance &m)
{
    QStringList out;
    auto line = [](const QString &owner, const TkrStorage &s) {
        return QStringList{owner,        s.HiRFix(),    s.HiRRDArea(), s.HiRPct(), s.HiRPctUse(),
                           s.HiRReUse(), s.HiRSegMax(), s.HiRLock(),   s.DBSP()}
            .join(u'|');
    };
    for (TkrEntityInstance *e : m.Entities()) {
        out << line(e->PhysicalName(), e->Storage());
        for (TkrIndex *x : e->Indexes())
            if (x->Columns().Count() > 0)
                out << line(e->PhysicalName() + u'.' + x->PhysicalName(), x->Storage());
    }
    out.sort();
    return out;
}

class DialectRoundTripTest : public ::testing::TestWithParam<Trip>
{
protected:
    ddlt::OptionGuard guard;
};

TEST_P(DialectRoundTripTest, OurDDLImportsBackIntoAnEqualModel)
{
    const Trip trip = GetParam();
    TestModel source(trip.type);
    source.Options().DQuote = trip.quote;
    source.Options().ShowExtent = true;
    krtest::BuildRoundTripModel(source);
    gOption.PKeyType = 0;
    gOption.PKeyValue = u"PK_"_s;
    KeepWhatTheTargetWrites(source.Root());
    int n = 0;
    if (trip.type != dtDB2)
        SetStorage(source.Root(), n);
    TkrForwardSelection sel = TkrForwardSelection::AllObjects(source.Root(), true, true);
    QStringList script;
    MakeForwardSQL(source.Root(), sel, script);

    TestModel back(trip.type);
    const TkrScriptImportResult r = ImportScriptText(back.Root(), script.join(u'\n'), trip.type);
    EXPECT_EQ(r.ErrorCount, 0) << r.Log.join(u'\n').toStdString();

    krtest::DumpOptions o;
    o.descending = false;
    const QStringList want = Comparable(krtest::CanonicalDump(source.Root(), o), trip.type);
    const QStringList got = Comparable(krtest::CanonicalDump(back.Root(), o), trip.type);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << krtest::DumpDifference(want, got).toStdString() << "\n--- script:\n"
                             << script.join(u'\n').left(6000).toStdString();
    if (trip.type != dtDB2) {
        const QStringList wantS = StorageDump(source.Root());
        const QStringList gotS = StorageDump(back.Root());
        EXPECT_TRUE(gotS == wantS) << krtest::DumpDifference(wantS, gotS).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, DialectRoundTripTest,
                         ::testing::Values(Trip{dtDB2, false}, Trip{dtDB2, true}, Trip{dtHiRDB, false},
                                           Trip{dtHiRDB, true}, Trip{dtSymfoware, false},
                                           Trip{dtSymfoware, true}),
                         TripName);

} // namespace
