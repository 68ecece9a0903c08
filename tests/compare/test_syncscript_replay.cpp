// Rebuilds that read the catalogue, on recorded replies: the Oracle rebuild
// with the table's grants, and the HiRDB table made again from a backup the
// module writes from its dictionary.

#include <gtest/gtest.h>

#include "common/sqltext.h"
#include "compare/syncpair.h"
#include "db/catalogtest.h"
#include "db/dhirdb.h"
#include "db/doracle.h"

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
    ASSERT_EQ(out.StopGroups.size(), 1);
    EXPECT_EQ(out.StopGroups[0], std::make_pair(qsizetype(0), insert + 6));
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
    ASSERT_EQ(out.StopGroups.size(), 1);
    EXPECT_EQ(out.StopGroups[0], std::make_pair(qsizetype(0), l.size()));
    EXPECT_TRUE(out.BackupTable);
}
