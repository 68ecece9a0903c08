// Rebuilds that read the catalogue, on recorded replies: the Oracle rebuild
// with the table's grants, and the HiRDB table made again from a backup the
// module writes from its dictionary.

#include <gtest/gtest.h>

#include "../forward/ddlgolden.h"
#include "common/sqltext.h"
#include "compare/syncpair.h"
#include "db/catalogtest.h"
#include "db/dhirdb.h"
#include "db/doracle.h"
#include "db/dsqlserver.h"
#include "db/dsymfoware.h"
#include "model/trigger.h"

using namespace Qt::StringLiterals;
using synctest::Sync;

namespace {

qsizetype FindPart(const QStringList &lines, const QString &part, qsizetype from = 0)
{
    for (qsizetype i = from; i < lines.size(); ++i)
        if (lines[i].contains(part))
            return i;
    return -1;
}

} // namespace

TEST(SyncScriptReplay, OracleRebuildKeepsGrantsAndCommits)
{
    TdmOracle module;
    module.UseSession(cattest::ReplayOf(u"rebuild_oracle.json"_s));
    Sync s(dtOracle);
    s.options.Module = &module;
    TkrEntityInstance *m = Sync::Table(s.model, u"ORDERS"_s, u"SALES"_s);
    Sync::Column(m, u"ID"_s, u"NUMBER"_s, 10, true);
    Sync::Column(m, u"NOTE"_s, u"VARCHAR2"_s, 20);
    Sync::Column(m, u"AMOUNT"_s, u"NUMBER"_s, 10);
    TkrEntityInstance *d = Sync::Table(s.db, u"ORDERS"_s, u"SALES"_s);
    Sync::Column(d, u"ID"_s, u"NUMBER"_s, 10, true);
    Sync::Column(d, u"AMOUNT"_s, u"NUMBER"_s, 10);
    const TkrSyncScript out = s.Script();
    const QStringList &l = out.Lines;
    const std::string text = l.join(u'\n').toStdString();
    ASSERT_GE(l.size(), 6) << text;
    EXPECT_EQ(l[0], u"CREATE TABLE \"SALES\".\"ORDERS_0303100507123\""_s) << text;
    EXPECT_EQ(l[1], u"    AS SELECT * FROM \"SALES\".\"ORDERS\""_s);
    EXPECT_EQ(l[2], u"/"_s);
    EXPECT_TRUE(l[3].startsWith(u"DROP TABLE \"SALES\".\"ORDERS\" CASCADE CONSTRAINTS"_s)) << text;
    const qsizetype create = FindPart(l, u"CREATE TABLE \"SALES\".\"ORDERS\""_s);
    const qsizetype grant = FindPart(l, u"GRANT SELECT"_s);
    const qsizetype insert = l.indexOf(u"INSERT INTO \"SALES\".\"ORDERS\""_s);
    ASSERT_GT(create, 3) << text;
    EXPECT_GT(grant, create) << text;
    EXPECT_GT(insert, grant) << text;
    EXPECT_EQ(l.mid(insert, 4), (QStringList{u"INSERT INTO \"SALES\".\"ORDERS\""_s, u"    (\"ID\", \"AMOUNT\")"_s,
                                             u"    SELECT \"ID\", \"AMOUNT\" FROM \"SALES\".\"ORDERS_0303100507123\""_s,
                                             u"/"_s}));
    EXPECT_EQ(l.mid(insert + 4, 2), (QStringList{u"COMMIT"_s, u"/"_s}));
    // A failure before the drop leaves the table; after it, the rows are in
    // the backup, and the run says so.
    ASSERT_EQ(out.StopGroups.size(), 2);
    EXPECT_EQ(std::make_pair(out.StopGroups[0].First, out.StopGroups[0].End),
              std::make_pair(qsizetype(0), qsizetype(3)));
    EXPECT_EQ(out.StopGroups[0].Note, RebuildKeptText(u"\"SALES\".\"ORDERS\""_s));
    EXPECT_EQ(std::make_pair(out.StopGroups[1].First, out.StopGroups[1].End),
              std::make_pair(qsizetype(3), insert + 6));
    EXPECT_EQ(out.StopGroups[1].Note,
              RebuildInBackupText(u"\"SALES\".\"ORDERS\""_s, u"\"SALES\".\"ORDERS_0303100507123\""_s));
    EXPECT_TRUE(out.BackupTable);
}

// A changed primary key on HiRDB makes the table again: the module's backup,
// the drop and the creation, and the copy back, one group the run stops in.
TEST(SyncScriptReplay, HiRDBKeyChangeMakesTheTableAgain)
{
    TdmHiRDB module;
    module.UseSession(cattest::ReplayOf(u"catalogue_hirdb.json"_s));
    Sync s(dtHiRDB);
    s.options.Module = &module;
    const QString term = GetTerminator(dtHiRDB);
    TkrEntityInstance *m = Sync::Table(s.model, u"CUSTOMER"_s, u"APP"_s);
    Sync::Column(m, u"ID"_s, u"INTEGER"_s);
    Sync::Column(m, u"CODE"_s, u"CHAR"_s, 8, true);
    TkrEntityInstance *d = Sync::Table(s.db, u"CUSTOMER"_s, u"APP"_s);
    Sync::Column(d, u"ID"_s, u"INTEGER"_s, 0, true);
    Sync::Column(d, u"CODE"_s, u"CHAR"_s, 8);
    const TkrSyncScript out = s.Script();
    const QStringList &l = out.Lines;
    const std::string text = l.join(u'\n').toStdString();
    ASSERT_FALSE(l.isEmpty());
    EXPECT_TRUE(l[0].startsWith(u"CREATE TABLE \"APP\".\"CUSTOMER_"_s)) << text;
    const qsizetype copy = FindPart(l, u"INSERT INTO \"APP\".\"CUSTOMER_"_s);
    const qsizetype drop = FindPart(l, u"DROP TABLE \"APP\".\"CUSTOMER\""_s);
    const qsizetype create = FindPart(l, u"CREATE TABLE \"APP\".\"CUSTOMER\""_s);
    const qsizetype back = l.indexOf(u"INSERT INTO \"APP\".\"CUSTOMER\""_s);
    ASSERT_GE(copy, 0) << text;
    EXPECT_EQ(l[copy + 1], term) << text;
    EXPECT_LT(copy, drop);
    EXPECT_LT(drop, create);
    EXPECT_LT(create, back);
    EXPECT_EQ(l.last(), term);
    // The key gets no statement of its own.
    EXPECT_EQ(FindPart(l, u"PRIMARY KEY"_s, back), -1) << text;
    ASSERT_EQ(out.StopGroups.size(), 2);
    EXPECT_EQ(out.StopGroups[0].First, 0);
    EXPECT_EQ(out.StopGroups[0].End, out.StopGroups[1].First);
    EXPECT_EQ(out.StopGroups[1].End, l.size());
    EXPECT_LT(out.StopGroups[1].First, drop + 1);
    EXPECT_TRUE(out.StopGroups[1].Note.contains(u"\"APP\".\"CUSTOMER_"_s))
        << out.StopGroups[1].Note.toStdString();
    EXPECT_TRUE(out.BackupTable);
}

// A whole script per target over one pair of a model and its database: each
// table carries one kind of change (columns added at the end and in the
// middle, dropped, widened, retyped, made NOT NULL, given a default or a
// comment; indexes and keys added and dropped; tables, views and triggers
// added, dropped and changed). What only the database knows comes from
// recorded replies. The expected scripts are kept as files.
namespace {

struct GoldenTypes
{
    QString integer, text;
    int intLength;
};

GoldenTypes TypesOf(TkrDatabaseType type)
{
    switch (type) {
    case dtOracle:
        return {u"NUMBER"_s, u"VARCHAR2"_s, 10};
    case dtSQLServer:
    case dtSQLAzure:
        return {u"int"_s, u"varchar"_s, 0};
    default:
        return {u"INTEGER"_s, u"VARCHAR"_s, 0};
    }
}

TkrTrigger *AddTrigger(TkrEntityInstance *e, const QString &name, const QString &body)
{
    auto *t = new TkrTrigger(e, e->OwnerModel()->MaxID());
    t->SetName(name);
    t->SetDDL({body});
    return t;
}

TkrIndex *AddIndex(TkrEntityInstance *e, const QString &name, TkrIndexType type, TkrAttribute *column)
{
    auto *x = new TkrIndex(e, e->OwnerModel()->MaxID());
    x->SetName(name);
    x->SetPhysicalName(name);
    x->SetIndexType(type);
    x->Columns().Add(column);
    return x;
}

// Both sides of the pair; the model side wins every difference.
void BuildShop(Sync &s, TkrDatabaseType type)
{
    const GoldenTypes t = TypesOf(type);
    const QString app = u"APP"_s;
    for (TkrModelInstance *m : {&s.model, &s.db}) {
        m->DBOption.ColCommentType = ctDefinition;
        m->DBOption.TabCommentType = ctDefinition;
        m->DBOption.ShowFK = true;
    }
    // A table on both sides with a key column and a text column of 20.
    auto pair = [&](const QString &name) {
        std::pair<TkrEntityInstance *, TkrEntityInstance *> p;
        for (TkrModelInstance *m : {&s.model, &s.db}) {
            TkrEntityInstance *e = Sync::Table(*m, name, app);
            Sync::Column(e, u"ID"_s, t.integer, t.intLength, true);
            Sync::Column(e, u"NAME"_s, t.text, 20);
            (m == &s.model ? p.first : p.second) = e;
        }
        return p;
    };
    auto find = [](TkrEntityInstance *e, const QString &name) { return e->Attributes().FindPName(name, true); };

    // Columns.
    {
        auto [m, d] = pair(u"ADD_END"_s);
        Sync::Column(m, u"NOTE"_s, t.text, 30);
    }
    {
        auto [m, d] = pair(u"ADD_MID"_s);
        Sync::Column(m, u"MEMO"_s, t.text, 30);
        m->Attributes().Move(2, 1);
    }
    {
        auto [m, d] = pair(u"DROP_COL"_s);
        Sync::Column(d, u"OLD_FLAG"_s, t.integer, t.intLength);
    }
    {
        auto [m, d] = pair(u"WIDEN"_s);
        find(m, u"NAME"_s)->SetDataLength(40);
    }
    {
        auto [m, d] = pair(u"RETYPE"_s);
        Sync::Column(m, u"CODE"_s, t.text, 10);
        Sync::Column(d, u"CODE"_s, t.integer, t.intLength);
    }
    {
        auto [m, d] = pair(u"NOT_NULL"_s);
        find(m, u"NAME"_s)->SetNotNull(true);
    }
    {
        auto [m, d] = pair(u"DEFAULTS"_s);
        find(m, u"NAME"_s)->SetDefaultValue(u"'none'"_s);
    }
    {
        auto [m, d] = pair(u"COMMENTS"_s);
        find(m, u"NAME"_s)->SetDefinition(u"氏名"_s);
    }
    // Indexes and keys.
    {
        auto [m, d] = pair(u"INDEXED"_s);
        Sync::Column(m, u"CITY"_s, t.text, 20);
        Sync::Column(d, u"CITY"_s, t.text, 20);
        AddIndex(m, u"IX_INDEXED_NAME"_s, itNonUnique, find(m, u"NAME"_s));
        AddIndex(d, u"IX_INDEXED_CITY"_s, itNonUnique, find(d, u"CITY"_s));
        AddIndex(m, u"UQ_INDEXED_CITY"_s, itUniqueC, find(m, u"CITY"_s));
    }
    auto [pm, pd] = pair(u"PARENT"_s);
    {
        auto [m, d] = pair(u"CHILD"_s);
        TkrAttribute *c = Sync::Column(m, u"PARENT_ID"_s, t.integer, t.intLength);
        Sync::Column(d, u"PARENT_ID"_s, t.integer, t.intLength);
        Sync::Key(s.model, pm, m, u"FK_CHILD_PARENT"_s, c);
    }
    {
        auto [m, d] = pair(u"ORPHAN"_s);
        Sync::Column(m, u"PARENT_ID"_s, t.integer, t.intLength);
        TkrAttribute *c = Sync::Column(d, u"PARENT_ID"_s, t.integer, t.intLength);
        Sync::Key(s.db, pd, d, u"FK_ORPHAN_PARENT"_s, c);
    }
    // Tables on one side.
    {
        TkrEntityInstance *m = Sync::Table(s.model, u"NEW_TABLE"_s, app);
        Sync::Column(m, u"ID"_s, t.integer, t.intLength, true);
        TkrAttribute *c = Sync::Column(m, u"PARENT_ID"_s, t.integer, t.intLength);
        Sync::Key(s.model, pm, m, u"FK_NEW_TABLE_PARENT"_s, c);
        TkrEntityInstance *d = Sync::Table(s.db, u"OLD_TABLE"_s, app);
        Sync::Column(d, u"ID"_s, t.integer, t.intLength, true);
    }
    // Triggers.
    {
        auto [m, d] = pair(u"TRIGGERED"_s);
        const QString on = u" ON APP.TRIGGERED FOR EACH ROW BEGIN NULL; END;"_s;
        AddTrigger(m, u"TRG_NEW"_s, u"CREATE TRIGGER TRG_NEW AFTER INSERT"_s + on);
        AddTrigger(m, u"TRG_CHANGED"_s, u"CREATE TRIGGER TRG_CHANGED AFTER UPDATE"_s + on);
        AddTrigger(d, u"TRG_CHANGED"_s, u"CREATE TRIGGER TRG_CHANGED AFTER DELETE"_s + on);
        AddTrigger(d, u"TRG_OLD"_s, u"CREATE TRIGGER TRG_OLD AFTER DELETE"_s + on);
    }
    // SQL Server keys are clustered as the server makes them.
    if (type == dtSQLServer || type == dtSQLAzure)
        for (TkrModelInstance *m : {&s.model, &s.db})
            for (TkrEntityInstance *e : m->Entities())
                if (e->PrimaryKey())
                    e->PrimaryKey()->SetClustered(true);
    // Views; a SQL Server view keeps its head in its text.
    auto view = [&](TkrModelInstance &m, const QString &name, const QString &select) {
        const QString text = type == dtSQLServer ? u"CREATE VIEW APP."_s + name + u" AS "_s + select : select;
        Sync::View(m, name, text)->SetSchema(app);
    };
    view(s.model, u"V_NEW"_s, u"SELECT ID, NAME FROM APP.ADD_END"_s);
    view(s.db, u"V_OLD"_s, u"SELECT ID FROM APP.OLD_TABLE"_s);
    view(s.model, u"V_CHANGED"_s, u"SELECT ID, NAME FROM APP.WIDEN"_s);
    view(s.db, u"V_CHANGED"_s, u"SELECT ID FROM APP.WIDEN"_s);
}

std::unique_ptr<TkrDbModule> GoldenModule(TkrDatabaseType type)
{
    std::unique_ptr<TkrDbModule> m;
    switch (type) {
    case dtOracle:
        m = std::make_unique<TdmOracle>();
        break;
    case dtSQLServer:
    case dtSQLAzure:
        m = std::make_unique<TdmSQLServer>();
        break;
    case dtHiRDB:
        m = std::make_unique<TdmHiRDB>();
        break;
    case dtSymfoware:
        m = std::make_unique<TdmSymfoware>();
        break;
    default:
        return m;
    }
    m->UseSession(cattest::ReplayOf(u"sync_"_s + ddlt::TargetFileName(type) + u".json"_s));
    // The catalogue's questions by the server's version, as a logon sets them.
    m->SetSQL();
    return m;
}

} // namespace

TEST(SyncScriptReplay, WholeScriptsPerTarget)
{
    for (TkrDatabaseType type : {dtOracle, dtSQLServer, dtSQLAzure, dtDB2, dtHiRDB, dtSymfoware}) {
        SCOPED_TRACE(ddlt::TargetFileName(type).toStdString());
        Sync s(type);
        BuildShop(s, type);
        std::unique_ptr<TkrDbModule> module = GoldenModule(type);
        s.options.Module = module.get();
        s.options.ConfirmNoClustered = [] { return true; };
        // As written, with the session lines it opens with.
        const TkrSyncScript out = s.FullScript();
        QStringList lines = out.Lines;
        // What the script cannot carry is named after it.
        for (const QString &p : out.PassedOver)
            lines << u"-- "_s + p;
        ddlt::ExpectGolden(u"sync_shop"_s, type, lines);
    }
}
