// A model drawn as a designer draws it, its database made by our own DDL:
// comparing the two finds nothing, although the server keeps the views'
// queries in a layout of its own; a view changed on the server still shows.

#include <gtest/gtest.h>

#include "common/sqltext.h"
#include "compare/livecompare.h"
#include "forward/forwardscript.h"
#include "model/index.h"

using namespace Qt::StringLiterals;
using namespace cmptest;

namespace {

// Tables with keys, an index, a relationship, and a view of each table
// built by the view editor's lists, in the target's types.
void Draw(TkrModelInstance &m)
{
    const bool my = m.DBOption.DBType == dtMySQL;
    const QString types[] = {my ? u"DECIMAL"_s : u"NUMERIC"_s, u"VARCHAR"_s, u"DATE"_s, u"CHAR"_s};
    const int lengths[] = {10, 20, 0, 5};
    QList<TkrEntityInstance *> tables;
    for (int i = 0; i < 3; ++i) {
        auto *e = new TkrEntityInstance(&m, m.MaxID());
        e->SetName(u"エンティティ%1"_s.arg(i));
        e->SetPhysicalName(u"TABLE_%1"_s.arg(i));
        e->SetDefinition(u"generated table %1"_s.arg(i));
        for (int c = 0; c < 4; ++c) {
            auto *a = new TkrAttribute(e, m.MaxID());
            a->SetName(u"項目%1_%2"_s.arg(i).arg(c));
            a->SetColumnName(u"COL_%1_%2"_s.arg(i).arg(c));
            a->SetDataType(types[c]);
            a->SetDataLength(lengths[c]);
            a->SetDefinition(u"column %1 of table %2"_s.arg(c).arg(i));
            if (c == 0)
                a->SetIsPrimaryKey(true);
            else if (c == 1)
                a->SetNotNull(true);
        }
        auto *x = new TkrIndex(e, m.MaxID());
        x->SetName(u"索引%1"_s.arg(i));
        x->SetPhysicalName(u"IX_TABLE_%1"_s.arg(i));
        x->SetIndexType(itNonUnique);
        x->Columns().Add(e->Attributes()[1]);
        x->Columns().Add(e->Attributes()[2]);
        tables << e;
    }
    auto *rel = new TkrRelationInstance(&m, m.MaxID(), tables[0], tables[1]);
    rel->SetPhysicalName(u"FK_0"_s);
    rel->SetRelationType(rtNonIdentifying);
    for (TkrEntityInstance *e : tables) {
        auto *v = new TkrViewInstance(&m, m.MaxID());
        v->SetName(u"ビュー "_s + e->Name());
        v->SetPhysicalName(u"V_"_s + e->PhysicalName());
        v->Tables().Add(e, QString(), u"T"_s, e->ID());
        for (int c = 0; c < 4; ++c) {
            const QString col = e->Attributes()[c]->ColumnName();
            v->Columns().Add(col, u"T."_s + col, col, QString());
        }
        v->CreateDDL();
    }
}

void CompareWithTheDatabaseMadeFromIt(const LiveServer &server)
{
    LiveCompare live;
    if (!live.Load(server, QString()))
        return;
    live.model = cattest::NewModel(server.type);
    live.model->DBOption.Database = live.name;
    live.setup.Model = live.model.get();
    Draw(*live.model);
    QStringList script;
    MakeForwardSQL(*live.model, TkrForwardSelection::AllObjects(*live.model, false, false), script);
    const QStringList failures = cattest::RunScript(*live.module->Session(), script, GetTerminator(server.type));
    ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();

    const QStringList fresh = live.Compare();
    EXPECT_EQ(fresh, QStringList()) << fresh.join(u'\n').toStdString();
    EXPECT_EQ(live.passedOver, 0) << live.log.join(u'\n').toStdString();

    // A real change of a view's query is still a difference.
    ASSERT_TRUE(live.Exec({u"CREATE OR REPLACE VIEW V_TABLE_1 AS SELECT T.COL_1_0, T.COL_1_1, T.COL_1_2, "
                           u"T.COL_1_3 FROM TABLE_1 T WHERE T.COL_1_0 > 100"_s})
                    .isEmpty());
    const QStringList rows = live.Compare();
    ASSERT_EQ(rows.size(), 3) << rows.join(u'\n').toStdString();
    EXPECT_EQ(rows[0], u"ビュー"_s);
    EXPECT_EQ(rows[1], u"  "_s + live.Schema() + u".V_TABLE_1"_s);
    EXPECT_TRUE(rows[2].startsWith(u"    DDL: SELECT"_s)) << rows[2].toStdString();
    EXPECT_TRUE(rows[2].contains(u"100"_s)) << rows[2].toStdString();
}

} // namespace

TEST(CompareGeneratedLive, PostgreSQL)
{
    CompareWithTheDatabaseMadeFromIt(kLivePg);
}

TEST(CompareGeneratedLive, MariaDB)
{
    CompareWithTheDatabaseMadeFromIt(kLiveMy);
}
