// The trigger editor's text rules: skeletons, renames that touch the name
// alone, and the name checks.

#include <gtest/gtest.h>

#include "common/kroption.h"
#include "editorrules/triggerrules.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/trigger.h"

using namespace Qt::StringLiterals;

namespace {

// Each test calls the free functions TriggerDDLForName or CheckTriggerName on a small model built
// in memory, where ORDERS carries a trigger named TR. The text tests choose the database type
// themselves and compare whole strings, so blanks and line breaks count. The name test needs the
// unquoted setting from SetUp and switches quoting on halfway, so its order matters. The global
// options are copied before a test and put back after it.
struct TriggerRulesTest : ::testing::Test
{
    void SetUp() override
    {
        saved = gOption;
        model.DBOption.DQuote = false;
        orders = new TkrEntityInstance(&model, model.MaxID());
        orders->SetName(u"注文"_s);
        orders->SetPhysicalName(u"ORDERS"_s);
        item = new TkrEntityInstance(&model, model.MaxID());
        item->SetName(u"明細"_s);
        item->SetPhysicalName(u"ITEM"_s);
        trg = new TkrTrigger(orders, model.MaxID());
        trg->SetName(u"TR"_s);
    }
    void TearDown() override { gOption = saved; }

    TkrOption saved;
    TkrModelInstance model;
    // Created with the model or an entity as parent; the fixture keeps plain pointers and does not
    // delete them.
    TkrEntityInstance *orders = nullptr;
    TkrEntityInstance *item = nullptr;
    TkrTrigger *trg = nullptr;
};

TEST_F(TriggerRulesTest, SkeletonsPerSchemaAndTarget)
{
    struct Case
    {
        TkrDatabaseType db;
        QString schema;
        QString expected;
    };
    // Oracle puts the schema before the trigger name and before the table, while PostgreSQL puts
    // it before the table alone.
    const QList<Case> cases = {
        {dtOracle, u""_s, u"CREATE TRIGGER TR_NEW\nON ORDERS"_s},
        {dtOracle, u"S"_s, u"CREATE TRIGGER S.TR_NEW\nON S.ORDERS"_s},
        {dtPostgreSQL, u"S"_s, u"CREATE TRIGGER TR_NEW\nON S.ORDERS"_s},
    };
    for (const Case &c : cases) {
        model.DBOption.DBType = c.db;
        orders->SetSchema(c.schema);
        // The strings after the entity are schema, old name, new name and present text. With the
        // old name and the text both empty, the result is a fresh skeleton.
        EXPECT_EQ(TriggerDDLForName(model, *orders, c.schema, u""_s, u"TR_NEW"_s, u""_s), c.expected)
            << c.expected.toStdString();
    }
    // Nothing at all without name and text.
    EXPECT_EQ(TriggerDDLForName(model, *orders, u""_s, u""_s, u""_s, u""_s), u""_s);
    // A second leave finds the text and adds nothing.
    const QString once = TriggerDDLForName(model, *orders, u""_s, u""_s, u"TR_NEW"_s, u""_s);
    // Old and new name are equal here and the text is passed back in, as when the name box is left
    // again without a change.
    EXPECT_EQ(TriggerDDLForName(model, *orders, u""_s, u"TR_NEW"_s, u"TR_NEW"_s, once), once);
}

TEST_F(TriggerRulesTest, RenameReplacesTheWholeNameOnly)
{
    model.DBOption.DBType = dtOracle;
    struct Case
    {
        QString schema, oldName, newName, ddl, expected;
    };
    const QList<Case> cases = {
        // The short old name also stands inside the keyword: only the name changes.
        {u""_s, u"TR"_s, u"TR_ORDERS"_s, u"CREATE TRIGGER TR\nBEFORE INSERT ON ORDERS"_s,
         u"CREATE TRIGGER TR_ORDERS\nBEFORE INSERT ON ORDERS"_s},
        {u""_s, u"T"_s, u"T2"_s, u"CREATE TRIGGER T BEFORE INSERT ON ORDERS"_s,
         u"CREATE TRIGGER T2 BEFORE INSERT ON ORDERS"_s},
        {u"S"_s, u"TR"_s, u"TR2"_s, u"CREATE TRIGGER S.TR\nON S.ORDERS"_s, u"CREATE TRIGGER S.TR2\nON S.ORDERS"_s},
        // Absent name: unchanged.
        {u""_s, u"OTHER"_s, u"NEW"_s, u"CREATE TRIGGER TR ON ORDERS"_s, u"CREATE TRIGGER TR ON ORDERS"_s},
        // Only the first line that holds it.
        {u""_s, u"TR"_s, u"TX"_s, u"-- head\nCREATE TRIGGER TR\n-- TR again"_s,
         u"-- head\nCREATE TRIGGER TX\n-- TR again"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TriggerDDLForName(model, *orders, c.schema, c.oldName, c.newName, c.ddl), c.expected)
            << c.ddl.toStdString();
    // PostgreSQL with a schema leaves the text to the user.
    model.DBOption.DBType = dtPostgreSQL;
    // The text does hold the old name TR, so under Oracle it would become TX; the schema S
    // together with PostgreSQL is what keeps it.
    EXPECT_EQ(TriggerDDLForName(model, *orders, u"S"_s, u"TR"_s, u"TX"_s, u"CREATE TRIGGER TR"_s),
              u"CREATE TRIGGER TR"_s);
}

TEST_F(TriggerRulesTest, NameChecks)
{
    EXPECT_EQ(CheckTriggerName(model, nullptr, u""_s), u"名称が設定されていません。"_s);
    // A null trigger stands for one not yet created, so no existing trigger is excepted and the TR
    // under ORDERS counts as a clash.
    EXPECT_EQ(CheckTriggerName(model, nullptr, u"TR"_s), u"名称が重複しています。"_s) << "across entities";
    EXPECT_EQ(CheckTriggerName(model, nullptr, u"tr"_s), u"名称が重複しています。"_s)
        << "unquoted names fold";
    // Passing the trigger itself takes it out of the comparison; the same text with null was
    // refused just above.
    EXPECT_EQ(CheckTriggerName(model, trg, u"tr"_s), u""_s) << "its own name in other case";
    model.DBOption.DQuote = true;
    EXPECT_EQ(CheckTriggerName(model, nullptr, u"tr"_s), u""_s) << "quoted names keep their case";
    EXPECT_EQ(CheckTriggerName(model, nullptr, u"TR2"_s), u""_s);
}

} // namespace
