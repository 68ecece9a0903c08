// The statements around a table rebuild: backup names, the aligned column
// lines of the backup table, the HiRDB backup from recorded replies and the
// copy back of the rows.

#include <gtest/gtest.h>

#include "../forward/ddlgolden.h"
#include "catalogtest.h"
#include "common/kroption.h"
#include "db/dhirdb.h"
#include "db/doracle.h"
#include "db/dsymfoware.h"
#include "db/rebuildscript.h"
#include "platform/dbsession_replay.h"
#include "platform/textcodec.h"

using namespace Qt::StringLiterals;
using namespace cattest;

namespace {

// Checks the SQL text a table rebuild needs without a live database: names and column lines are
// compared with literal strings, catalogue-driven statements with golden files. Free functions are
// called directly on a model, while the HiRDB and Oracle modules first get a replay session
// through UseSession and then append statements to the caller's list. This fixed time keeps
// expected names stable: 4 March, 05:06:07.089 becomes 0304050607089, with no year in it.
const QDateTime kStamp(QDate(2026, 3, 4), QTime(5, 6, 7, 89));

// The limit is 30 bytes in the ANSI encoding, not 30 characters. The underscore and 13 digits take
// 14, which leaves 16 for the table part, so a 20-letter name loses its last four. Names with a
// double-byte character are cut to five characters instead: five such characters give 10 + 14 = 24
// bytes.
TEST(RebuildScriptTest, BackupNames)
{
    struct Case
    {
        QString table, part;
    };
    const QList<Case> cases = {
        {u"ABCDEFGHIJKLMNOPQRST"_s, u"ABCDEFGHIJKLMNOP"_s},
        {u"SHORT"_s, u"SHORT"_s},
        {u"顧客注文明細履歴表"_s, u"顧客注文明"_s},
        // One double-byte character is enough for the five-character rule.
        {u"ORDER_LINES_顧客"_s, u"ORDER"_s},
        // Half-width katakana take one byte each.
        {u"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁ"_s, u"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀ"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        const QString name = RebuildBackupName(c.table, kStamp);
        EXPECT_EQ(name, c.part + u"_0304050607089"_s);
        EXPECT_LE(krEncodeAnsi(name).size(), 30);
    }
}

// Every name a rebuild gives is known again as a rebuild's; names that only
// look alike are not.
TEST(RebuildScriptTest, BackupNamesAreKnownAgain)
{
    for (const QString &table : {u"ABCDEFGHIJKLMNOPQRST"_s, u"顧客注文明細履歴表"_s, u"t"_s, u"a_b"_s})
        EXPECT_TRUE(IsRebuildBackupName(RebuildBackupName(table, kStamp))) << table.toStdString();
    // The highest value of each time field, 1231235959999, must still pass the range checks.
    EXPECT_TRUE(IsRebuildBackupName(
        RebuildBackupName(u"x"_s, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)))));
    // Each lookalike breaks one rule: no suffix, too few digits, month 13, day 00, hour 25, 12
    // digits instead of 13, an empty table part, and a table part of 17 letters where 16 is the
    // most.
    for (const QString &name :
         {u"orders"_s, u"orders_2026"_s, u"orders_1304050607089"_s, u"orders_0300050607089"_s,
          u"orders_0304250607089"_s, u"orders_030405060708"_s, u"_0304050607089"_s,
          u"ABCDEFGHIJKLMNOPQ_0304050607089"_s})
        EXPECT_FALSE(IsRebuildBackupName(name)) << name.toStdString();
}

std::unique_ptr<TkrModelInstance> HiRDBModel()
{
    auto m = NewModel(dtHiRDB);
    return m;
}

TEST(RebuildScriptTest, ColumnsLineUpByDisplayWidth)
{
    auto m = HiRDBModel();
    QStringList sql;
    const QString wide = QString(29, u'W'); // quoted: width 31
    AppendBackupScript(*m, sql, u"APP"_s, u"T1"_s, u"BK"_s,
                       {{u"ID"_s, u"INTEGER"_s},
                        {u"顧客名"_s, u"NCHAR(10)"_s},
                        {wide, u"CHAR(1)"_s},
                        {wide + u"WW"_s, u"DATE"_s}});
    const QString q = m->DQuote(u"ID"_s);
    // Stops the test here if lines are missing, since the at() calls below reach index 7.
    ASSERT_GE(sql.size(), 8);
    EXPECT_EQ(sql.at(1), u"("_s);
    // Every type starts after column 36 unless the name is wider.
    EXPECT_EQ(sql.at(2), u"    "_s + q + QString(31 - q.size(), u' ') + u" INTEGER,"_s);
    const QString jp = m->DQuote(u"顧客名"_s);
    // Padding counts display cells, not characters. The three kanji take six cells and jp.size() -
    // 3 counts the rest, so with two quotes the padding is 31 - 2 - 6 = 23 spaces.
    EXPECT_EQ(sql.at(3), u"    "_s + jp + QString(31 - (jp.size() - 3) - 6, u' ') + u" NCHAR(10),"_s);
    const QString w = m->DQuote(wide);
    // A quoted name of exactly 31 cells gets no padding, just the single separating space.
    EXPECT_EQ(sql.at(4), u"    "_s + w + QString(qMax(0, 31 - int(w.size())), u' ') + u" CHAR(1),"_s);
    // A name wider than the field is neither cut nor wrapped; its type follows after one space. As
    // the last column it has no comma.
    EXPECT_EQ(sql.at(5), u"    "_s + m->DQuote(wide + u"WW"_s) + u" DATE"_s);
    EXPECT_EQ(sql.at(6), u")"_s);
    EXPECT_EQ(sql.at(7), gOption.HiRDelimiter);
}

TEST(RebuildScriptTest, ABackupWithoutColumnsIsRefused)
{
    auto m = HiRDBModel();
    QStringList sql = {u"-- before"_s};
    try {
        AppendBackupScript(*m, sql, u"APP"_s, u"T1"_s, u"BK"_s, {});
        // Reached only when nothing was thrown; without it a silent success would pass.
        ADD_FAILURE() << "no error";
    } catch (const EkrError &e) {
        EXPECT_EQ(e.message(), BackupWithoutColumnsText(u"APP"_s, u"T1"_s));
    }
    // The refusal comes before anything is appended, so the caller's script holds no half-written
    // statement.
    EXPECT_EQ(sql, QStringList{u"-- before"_s});
}

TEST(RebuildScriptTest, HiRDBBackupFromTheDictionary)
{
    TdmHiRDB module;
    module.UseSession(ReplayOf(u"catalogue_hirdb.json"_s));
    auto m = HiRDBModel();
    QStringList sql;
    QString bk = u"CUSTOMER_0304050607089"_s;
    // The name is an in-out argument: a filled one is used as given, an empty one is replaced by a
    // newly made name that the caller can reuse for the copy back.
    module.CreateBackupScript(m.get(), sql, u"APP"_s, u"CUSTOMER"_s, bk);
    EXPECT_EQ(bk, u"CUSTOMER_0304050607089"_s);
    ddlt::ExpectGolden(u"rebuild_backup"_s, dtHiRDB, sql);

    // A name made now: 16 bytes, "_" and 13 digits.
    QString made;
    QStringList again;
    module.CreateBackupScript(m.get(), again, u"APP"_s, u"CUSTOMER"_s, made);
    EXPECT_TRUE(made.startsWith(u"CUSTOMER_"_s));
    // The digits come from the clock, so only the prefix and the length can be checked: CUSTOMER
    // has 8 letters, giving 22 characters.
    EXPECT_EQ(made.size(), 8 + 1 + 13);
    // Given back, the name stays.
    QString same = made;
    again.clear();
    module.CreateBackupScript(m.get(), again, u"APP"_s, u"CUSTOMER"_s, same);
    EXPECT_EQ(same, made);

    // A table the dictionary does not know: no statement at all.
    QStringList none;
    QString bk2 = u"X"_s;
    EXPECT_THROW(module.CreateBackupScript(m.get(), none, u"APP"_s, u"NOPE"_s, bk2), EkrError);
    EXPECT_TRUE(none.isEmpty());
}

// The column list follows the model's order and spelling, and names are matched without regard to
// letter case, so Name pairs with NAME. NewCol is left out because the database table lacks it,
// and MEMO because the model shows it as logical only, although the database has it.
TEST(RebuildScriptTest, RestoreCopiesTheColumnsBothTablesHave)
{
    auto m = HiRDBModel();
    auto *modelEntity = new TkrEntityInstance(m.get(), m->MaxID());
    auto *dbEntity = new TkrEntityInstance(m.get(), m->MaxID());
    auto attr = [&](TkrEntityInstance *e, const QString &column, TkrShowType show = stAll) {
        auto *a = new TkrAttribute(e, m->MaxID());
        a->SetColumnName(column);
        a->SetColumnType(show);
    };
    attr(modelEntity, u"ID"_s);
    attr(modelEntity, u"NewCol"_s);
    attr(modelEntity, u"Name"_s);
    attr(modelEntity, u"MEMO"_s, stLogical);
    attr(dbEntity, u"NAME"_s);
    attr(dbEntity, u"ID"_s);
    attr(dbEntity, u"MEMO"_s);
    QStringList sql;
    CreateInsertScript(*m, modelEntity, dbEntity, sql, u"APP"_s, u"T1"_s, u"T1_BK"_s);
    // Both modules write the same statement.
    QStringList viaHiRDB, viaSymfoware;
    TdmHiRDB hirdb;
    hirdb.CreateInsertScript(m.get(), modelEntity, dbEntity, viaHiRDB, u"APP"_s, u"T1"_s, u"T1_BK"_s);
    TdmSymfoware symfoware;
    symfoware.CreateInsertScript(m.get(), modelEntity, dbEntity, viaSymfoware, u"APP"_s, u"T1"_s, u"T1_BK"_s);
    EXPECT_EQ(viaHiRDB, sql);
    EXPECT_EQ(viaSymfoware, sql);
    const QString cols = m->DQuote(u"ID"_s) + u", "_s + m->DQuote(u"Name"_s);
    const QString owner = m->GetSchema(u"APP"_s);
    // The same list stands in the INSERT and in the SELECT, so values pair by position even though
    // the backup table orders its columns differently.
    EXPECT_EQ(sql, (QStringList{u"INSERT INTO "_s + owner + m->DQuote(u"T1"_s), u"    ("_s + cols + u")"_s,
                                u"    SELECT "_s + cols + u" FROM "_s + owner + m->DQuote(u"T1_BK"_s)}));
}

} // namespace

namespace {

// Gives each test its own module, replay session and empty Oracle model, so no test depends on
// what another has already asked.
class OracleRebuildTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module.UseSession(ReplayOf(u"rebuild_oracle.json"_s));
        model = NewModel(dtOracle);
    }
    TdmOracle module;
    std::unique_ptr<TkrModelInstance> model;
};

TEST_F(OracleRebuildTest, GrantsOfTheTable)
{
    // The line already in the list must survive, as grants are appended; it is part of what the
    // golden file is compared with.
    QStringList sql = {u"-- kept"_s};
    module.GetGrantSQL(model.get(), u"SALES"_s, u"ORDERS"_s, sql);
    ddlt::ExpectGolden(u"rebuild_grants"_s, dtOracle, sql);
    // A name with "_" matches itself only.
    QStringList none;
    // Read as a LIKE pattern, ORDER_X would also match a name such as ORDERSX. Finding no grants
    // is no error: the list just stays empty.
    module.GetGrantSQL(model.get(), u"SALES"_s, u"ORDER_X"_s, none);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(OracleRebuildTest, TriggersOfATableAndAView)
{
    QStringList sql;
    module.GetTriggerSQL(model.get(), u"SALES"_s, u"ORDERS"_s, sql);
    // Views go through the same call as tables, and their triggers are appended after those of
    // ORDERS, so the golden file fixes this order too.
    module.GetTriggerSQL(model.get(), u"SALES"_s, u"V_ORDERS"_s, sql);
    ddlt::ExpectGolden(u"rebuild_triggers"_s, dtOracle, sql);
    // The model is not touched.
    EXPECT_EQ(model->Entities().Count(), 0);
}

} // namespace
