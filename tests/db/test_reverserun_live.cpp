// A reverse run over chosen objects of the shop fixture on the throw-away
// PostgreSQL server: what it reads against a whole-schema read, adding to a
// model with and without replacing, the DB mapping, a stop, a connection
// lost mid-table, and the figures it gives exactly the objects it made.

#include <gtest/gtest.h>

#include "catalogtest.h"
#include "db/dbmodule.h"
#include "db/dpgs.h"
#include "db/reverselist.h"
#include "db/reverserun.h"
#include "db/schemareader.h"
#include "diagram/entitybox.h"
#include "forward/forwardscript.h"
#include "diagram/importplace.h"
#include "diagram/modelview.h"
#include "diagram/relationline.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/view.h"
#include "platform/abort.h"
#include "platform/dbsession_qtsql.h"

using namespace Qt::StringLiterals;
using namespace cattest;

namespace {

// Runs TkrReverseRun on a PostgreSQL database created for each test from the shop fixture, and
// checks the model, the log and the progress it leaves behind. SetUp loads the fixture, connects
// the module and makes an empty model; a test then builds its items, often with AllItems, and
// passes them to Run. Tests that need a stop request, a progress callback or the new objects
// themselves build their own TkrReverseRun. Repeated runs in one test work on the same model,
// which is how the adding tests get their starting state.
class ReverseRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes GoogleTest skip the test body but still call TearDown, which
        // is then reached with a module that never connected.
        ASSERT_TRUE(dbs.Open("KR_TEST_PG", u"QPSQL"_s)) << dbs.Failure().toStdString();
        name = dbs.Create("rr");
        const QString err = dbs.LoadPgFixture(name, u"postgresql_shop.sql"_s);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        module.Connect(dbs.ParamsFor(name));
        model = NewModel(dtPostgreSQL);
        model->DBOption.Database = name;
    }

    void TearDown() override
    {
        // A hook may capture locals of the test body by reference, as the lost-connection test
        // does with killed, and those are gone by now. Clearing it first means Disconnect cannot
        // call it.
        module.SetTestHook({});
        module.Disconnect();
    }

    // Every table, view and routine of the schema, as the setup lists them.
    TReverseItems AllItems(const QStringList &leaveOut = {})
    {
        TReverseItems items;
        for (const TkrDbObjectRef &o : module.ListObjects(u"public"_s)) {
            if (leaveOut.contains(o.name))
                continue;
            // Indexed by the kind's numeric value, so the entries must follow the order of the
            // Kind enum: table, view, procedure, function and so on. A kind inserted in the middle
            // of the enum needs its entry at the same place here.
            static const int codes[] = {kObjTypeTable, kObjTypeView, kObjTypeProcedure, kObjTypeFunction, 101,
                                        kObjTypeTableSpace};
            // The OID goes along because routines are recognised by it; hand-made table items in
            // these tests pass 0 and are found by schema and name.
            items.append({codes[o.kind], o.schema, o.name, o.oid});
        }
        return items;
    }

    // The run object dies with this call, so only the counts of new objects are kept. Exceptions
    // from Exec pass through to the test, and the counts then keep their earlier values.
    QStringList Run(TkrModelInstance &m, const TReverseItems &items)
    {
        QStringList log;
        TkrReverseRun run(module, m, items);
        run.SetLog([&](const QString &line) { log << line; });
        run.Exec(true);
        lastNew = run.NewEntities().size();
        lastNewViews = run.NewViews().size();
        return log;
    }

    // Compares the name exactly, case included; a result of 1 shows that a table was neither lost
    // nor doubled.
    int Count(const QString &pname) const
    {
        int n = 0;
        for (TkrEntityInstance *e : model->Entities())
            n += e->PhysicalName() == pname;
        return n;
    }

    TestDatabases dbs;
    krtest::DbParams &db = dbs.db;
    QString name;
    TdmPostgreSQL module;
    std::unique_ptr<TkrModelInstance> model;
    // Set only by Run; a test that builds its own TkrReverseRun must ask that object instead.
    qsizetype lastNew = 0, lastNewViews = 0;
};

TEST_F(ReverseRunTest, ReadsWhatAWholeSchemaReadGivesLessTheUntickedTable)
{
    const QStringList log = Run(*model, AllItems({u"audit_log"_s}));
    // The shop has seven tables and one view; without audit_log six tables remain.
    EXPECT_EQ(lastNew, 6);
    EXPECT_EQ(lastNewViews, 1);

    // The reference model is filled by ReadSchema over a second module and connection, so the two
    // reads share no module state.
    auto whole = NewModel(dtPostgreSQL);
    TdmPostgreSQL second;
    second.Connect(dbs.ParamsFor(name));
    ReadSchema(second, *whole, u"public"_s);
    second.Disconnect();
    // The reference read includes audit_log, so it is taken out here to match the item list.
    for (TkrEntityInstance *e : whole->Entities())
        if (e->PhysicalName() == u"audit_log")
            delete e;
    // The run also works out view dependencies; parsing the views' DDL brings the reference model
    // to the same point before the dumps are compared.
    for (TkrViewInstance *v : whole->Views())
        v->ParseDDL();
    EXPECT_EQ(Dump(*model).toStdString(), Dump(*whole).toStdString());

    // Each object its own line, sections in their order, what was passed over named.
    const QStringList head = log.mid(0, 8);
    EXPECT_EQ(head.first(), u"テーブル情報をリバース中..."_s);
    EXPECT_TRUE(log.contains(u"public.order_line"_s));
    EXPECT_FALSE(log.contains(u"public.audit_log"_s));
    for (const QString &section : {u"ビュー情報をリバース中..."_s, u"ビュー依存情報をリバース中..."_s,
                                   u"リレーション情報をリバース中..."_s, u"PROCEDURE、FUNCTION情報をリバース中..."_s,
                                   u"ドメイン情報を推定中..."_s, u"表領域情報をリバース中..."_s})
        EXPECT_TRUE(log.contains(section)) << section.toStdString();
    // Exactly one line may mention the rule: it must be reported, and not once per section.
    EXPECT_TRUE(log.filter(u"ON DELETE SET DEFAULT"_s).size() == 1) << log.join(u'\n').toStdString();
    EXPECT_TRUE(DbProgramState().gbSQLexitFlg);
}

// A check's name comes back as the server keeps it, a column's check and a
// table's in quotes alike, and the DDL writes it.
TEST_F(ReverseRunTest, CheckNamesComeBackAndTheDDLWritesThem)
{
    // A separate session adds the table to the test's database, before AllItems asks the catalogue
    // for its list.
    TkrQtSqlSession s;
    ASSERT_TRUE(s.connect(dbs.ParamsFor(name)));
    ASSERT_TRUE(s.execute(u"CREATE TABLE ck (id int PRIMARY KEY, a int CONSTRAINT ck_col CHECK (a > 0), b int, "
                          u"CONSTRAINT \"ck tab\" CHECK (b > 1))"_s))
        << s.lastError().text.toStdString();
    TReverseItems items;
    // Only this table is read, so the DDL checked below can come from nothing else.
    for (const TReverseItem &i : AllItems())
        if (i.ObjectName == u"ck"_s)
            items.append(i);
    ASSERT_EQ(items.size(), 1);
    Run(*model, items);
    ASSERT_EQ(Count(u"ck"_s), 1);
    QStringList ddl;
    MakeForwardSQL(*model, TkrForwardSelection::AllObjects(*model, false, false), ddl);
    const QString text = ddl.join(u'\n');
    // A plain lower-case name is written bare, while the blank in "ck tab" makes the quotes
    // necessary for PostgreSQL.
    EXPECT_TRUE(text.contains(u"CONSTRAINT ck_col CHECK"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"CONSTRAINT \"ck tab\" CHECK"_s)) << text.toStdString();
}

TEST_F(ReverseRunTest, AddingSkipsOrReplacesWhatTheModelHolds)
{
    Run(*model, AllItems());
    const qsizetype tables = model->Entities().Count();
    TkrEntityInstance *customer = nullptr;
    for (TkrEntityInstance *e : model->Entities())
        if (e->PhysicalName() == u"customer")
            customer = e;
    ASSERT_NE(customer, nullptr);
    // The ID is kept because the replacing run below makes a new entity; the customer pointer must
    // not be used after that run.
    const qint64 oldID = customer->ID();

    model->DBOption.AddReverse = true;
    model->DBOption.AddRevReplace = false;
    // Found ignoring case: an upper-case item is the same table.
    TReverseItems items = AllItems();
    // With an OID of 0 this item can only be matched by its name.
    items.append({kObjTypeTable, u"PUBLIC"_s, u"CUSTOMER"_s, 0});
    QStringList log = Run(*model, items);
    EXPECT_EQ(lastNew, 0);
    EXPECT_EQ(model->Entities().Count(), tables);
    EXPECT_FALSE(log.contains(u"public.customer"_s)) << "a skipped item is not logged";
    // The second run lists the same routines again; a missed match would raise the count above
    // four.
    EXPECT_EQ(model->Sources().Count(), 4) << "routines are found by their OID";

    model->DBOption.AddRevReplace = true;
    log = Run(*model, AllItems());
    EXPECT_EQ(model->Entities().Count(), tables);
    // With replacing on, each table counts as new although the total stays the same.
    EXPECT_EQ(lastNew, tables);
    EXPECT_EQ(Count(u"customer"_s), 1);
    for (TkrEntityInstance *e : model->Entities())
        if (e->PhysicalName() == u"customer")
            EXPECT_NE(e->ID(), oldID) << "read anew";
    // Relations hang on the replaced tables, so they have to be made again with them: still four,
    // neither lost nor doubled.
    EXPECT_EQ(model->Relations().Count(), 4);
}

TEST_F(ReverseRunTest, AnItemListedTwiceWhileReplacingIsOneNewTable)
{
    model->DBOption.AddReverse = true;
    model->DBOption.AddRevReplace = true;
    // The second entry meets the table the first one has just made. Replacing it again would leave
    // a stale or second entry in NewEntities.
    const TReverseItems items = {{kObjTypeTable, u"public"_s, u"tag"_s, 0},
                                 {kObjTypeTable, u"public"_s, u"tag"_s, 0}};
    QStringList log;
    TkrReverseRun run(module, *model, items);
    run.SetLog([&](const QString &line) { log << line; });
    run.Exec(false);
    ASSERT_EQ(run.NewEntities().size(), 1);
    EXPECT_EQ(model->Entities().Count(), 1);
    // Comparing pointers shows that the reported table is the one the model really holds.
    EXPECT_EQ(run.NewEntities().first(), model->Entities()[0]);
}

TEST_F(ReverseRunTest, TheDatabasesMappingIsMadeOnceAndFoundByItsDatabase)
{
    const TReverseItems items = {{kObjTypeTable, u"public"_s, u"tag"_s, 0}};
    Run(*model, items);
    ASSERT_EQ(model->DBMappings().Count(), 1);
    TkrDBMapping *m = model->DBMappings()[0];
    EXPECT_EQ(m->Name(), name);
    EXPECT_EQ(m->Database(), name);
    EXPECT_EQ(m->BackColor(), TColor(0xFFFFFF));

    // A model of several databases whose mapping the user renamed: the table
    // is still found by the mapping's database, so adding reads no second one.
    model->DBOption.DBMulti = true;
    // After the rename a search by name would find nothing and add a second mapping, and the table
    // would then be read again under it.
    m->SetName(u"販売DB"_s);
    model->DBOption.AddReverse = true;
    Run(*model, items);
    EXPECT_EQ(model->DBMappings().Count(), 1);
    EXPECT_EQ(Count(u"tag"_s), 1);
    EXPECT_EQ(lastNew, 0);
}

TEST_F(ReverseRunTest, AStopEndsTheRunAtTheNextObjectAndKeepsWhatWasRead)
{
    QStringList log;
    TkrReverseRun run(module, *model, AllItems());
    run.SetLog([&](const QString &line) { log << line; });
    // The condition turns true once the second table is in the model, and the run must end before
    // it starts a third, hence exactly two below.
    run.SetStopRequest([&] { return model->Entities().Count() >= 2; });
    EXPECT_THROW(run.Exec(true), EAbort);
    EXPECT_EQ(model->Entities().Count(), 2);
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{ReverseAbortText(), ReverseStoppedText()}));
    EXPECT_TRUE(DbProgramState().gbSQLexitFlg) << "the run's end is marked whatever ended it";
}

TEST_F(ReverseRunTest, AConnectionLostMidTableEndsTheRunWithNoHalfTable)
{
    // Asked through the module's own session, so the answer is the backend serving the run. The
    // query is released before the run uses that session.
    auto q = module.Session()->open(u"select pg_backend_pid()"_s);
    ASSERT_TRUE(q && q->next());
    const qint64 pid = q->value(0).toLongLong();
    q.reset();
    bool killed = false;
    module.SetTestHook([&](const QString &stage) {
        // The hook is called at each table's column stage, so the flag limits the kill to the
        // first. It goes through the admin connection, since the module's own is the one being
        // ended.
        if (stage == u"entity-columns" && !killed) {
            killed = true;
            EXPECT_TRUE(dbs.admin.execute(u"select pg_terminate_backend(?)"_s, {pid}));
        }
    });
    QStringList log;
    TkrReverseRun run(module, *model, AllItems());
    run.SetLog([&](const QString &line) { log << line; });
    // A lost connection must surface as EkrError, unlike a requested stop, which gives EAbort.
    EXPECT_THROW(run.Exec(true), EkrError);
    EXPECT_TRUE(killed);
    // The connection ends while the first table's columns are being read, so the entity already
    // begun must be taken out again.
    EXPECT_EQ(model->Entities().Count(), 0);
    EXPECT_EQ(log.last(), ReverseStoppedText());
    // The message takes an argument that is left empty here, so only its first ten characters are
    // compared.
    EXPECT_TRUE(log.at(log.size() - 2).startsWith(ConnectionLostText(QString()).left(10)))
        << log.join(u'\n').toStdString();
}

TEST_F(ReverseRunTest, AnEmptyListLogsTheSectionsAndMovesTheBar)
{
    QStringList log;
    QList<int> bar;
    TkrReverseRun run(module, *model, {});
    run.SetLog([&](const QString &line) { log << line; });
    run.SetProgress([&](int p) { bar << p; });
    run.Exec(true);
    // Each section is announced even when it has nothing to read, always in this order.
    EXPECT_EQ(log, (QStringList{u"テーブル情報をリバース中..."_s, u"ビュー情報をリバース中..."_s,
                                u"ビュー依存情報をリバース中..."_s, u"リレーション情報をリバース中..."_s,
                                u"PROCEDURE、FUNCTION情報をリバース中..."_s, u"ドメイン情報を推定中..."_s,
                                u"表領域情報をリバース中..."_s}));
    // With no objects to count, only the fixed marks between the sections remain, and the bar
    // never moves back.
    EXPECT_EQ(bar, (QList<int>{0, 80, 85, 87}));
}

TEST_F(ReverseRunTest, APartitionedTableIsListedOnceAsATable)
{
    TkrQtSqlSession s;
    ASSERT_TRUE(s.connect(dbs.ParamsFor(name))) << s.lastError().text.toStdString();
    // PostgreSQL gives a partitioned table a relation kind of its own, while its partitions count
    // as ordinary tables. A listing by the ordinary kind alone would miss measurement and return
    // measurement_2025.
    ASSERT_TRUE(s.execute(u"CREATE TABLE measurement (logdate date NOT NULL, peak int) PARTITION BY RANGE (logdate)"_s))
        << s.lastError().text.toStdString();
    ASSERT_TRUE(s.execute(u"CREATE TABLE measurement_2025 PARTITION OF measurement "
                          u"FOR VALUES FROM ('2025-01-01') TO ('2026-01-01')"_s))
        << s.lastError().text.toStdString();
    ASSERT_TRUE(s.execute(u"COMMENT ON TABLE measurement IS '計測値'"_s));
    s.disconnect();
    QStringList tables;
    QString comment;
    // The default kinds must include tables, or measurement would not be found.
    for (const TkrDbObjectRef &o : ListReverseObjects(module, {u"public"_s}, TkrListKinds{})) {
        tables << o.name;
        if (o.name == u"measurement")
            comment = o.comment;
    }
    EXPECT_EQ(tables.count(u"measurement"_s), 1);
    EXPECT_FALSE(tables.contains(u"measurement_2025"_s)) << "a partition is no table of its own";
    EXPECT_EQ(comment, u"計測値"_s);
}

TEST_F(ReverseRunTest, FiguresGoToTheObjectsTheRunMadeAndNeverOverlap)
{
    TkrDiagram diagram(model.get());
    TkrModelView *page = new TkrModelView(&diagram);
    // An old box where the first new one would go, and a table whose name
    // the read must number because a view already has it.
    auto *old = new TkrEntityInstance(model.get(), model->MaxID());
    old->SetPhysicalName(u"older"_s);
    auto *oldBox = new TkrEntity(page, old);
    oldBox->SetLeft(16);
    oldBox->SetTop(16);
    // This view takes the name public.tag in the model before the run starts, so the table tag
    // cannot keep its name. It gets no box, neither here nor from the placing below.
    auto *sameName = new TkrViewInstance(model.get(), model->MaxID());
    sameName->SetSchema(u"public"_s);
    sameName->SetPhysicalName(u"tag"_s);

    TkrReverseRun run(module, *model, AllItems());
    run.Exec(true);
    // Takes the new objects from the run, which therefore has to be alive until the figures are
    // placed.
    PlaceImportedFigures(page, run.NewEntities(), run.NewViews());

    QList<TkrRectObject *> boxes = page->RItems();
    // The old box, the seven tables and the one view of the fixture make nine; sameName adds none.
    EXPECT_EQ(boxes.size(), 1 + 7 + 1);
    EXPECT_EQ(oldBox->Left(), 16) << "old boxes do not move";
    for (qsizetype i = 0; i < boxes.size(); ++i)
        for (qsizetype j = i + 1; j < boxes.size(); ++j) {
            const TRect a = boxes[i]->BoundsRect(), b = boxes[j]->BoundsRect();
            // Two boxes overlap when each begins before the other ends on both axes. The
            // comparison is strict, so touching edges pass: a right edge at 116 beside a left edge
            // at 116 is no overlap.
            EXPECT_FALSE(a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom)
                << i << " and " << j << " overlap";
        }
    bool numbered = false;
    for (TkrEntityInstance *e : run.NewEntities()) {
        EXPECT_NE(e->FindDrawObject(page), nullptr) << e->PhysicalName().toStdString();
        // True once a table's name starts with tag but is longer, which is how the numbered name
        // is recognised without fixing its exact form.
        numbered |= e->PhysicalName().startsWith(u"tag"_s) && e->PhysicalName() != u"tag"_s;
    }
    EXPECT_TRUE(numbered) << "the table named like the view was read under another name";
    EXPECT_EQ(sameName->FindDrawObject(page), nullptr) << "only what the run made gets a box";
    int lines = 0;
    // Only relation lines are counted, and each relation of the model must have got exactly one.
    for (TkrLineObject *l : page->LItems())
        lines += dynamic_cast<TkrRelation *>(l) != nullptr;
    EXPECT_EQ(lines, model->Relations().Count());
}

} // namespace
