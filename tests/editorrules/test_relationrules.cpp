// The relationship editor's key rules on the sales model: offered keys, the
// mapping grid's duplicate refusal and the write-back of the links.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/kroption.h"
#include "diagram/model.h"
#include "diagram/showtype.h"
#include "editorrules/relationrules.h"
#include "editorrules/subtyperules.h"
#include "model/subtype.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/relationship.h"

using namespace Qt::StringLiterals;

namespace {

// Runs the relationship and subtype editing rules against a writable copy of the sales model,
// loaded anew for each test. SetUp looks up the relation FK_ITEM_ORDERS, and most tests work
// through it: they ask for its keys, write its mapping or clear its name. After a write they read
// the model back, through Linked() or the child's attributes, so the stored links are checked and
// not just a return value.
struct RelationRulesTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(u"sales.zev"_s);
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/sales.zev"_s, file));
        // QFile::copy carries the source's permissions over, so a read-only fixture would give a
        // read-only copy.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        doc.LoadFromFile(file);
        model = doc.Instance();
        for (TkrRelationInstance *r : model->Relations())
            if (r->PhysicalName() == u"FK_ITEM_ORDERS")
                rel = r;
        // A fatal failure in SetUp keeps the test body from running, so the tests use rel without
        // checking it for null.
        ASSERT_TRUE(rel);
    }
    QStringList Linked() const { return RelationMappingRows(*rel, rel->Index()); }

    QTemporaryDir dir;
    TkrModel doc;
    TkrModelInstance *model = nullptr;
    TkrRelationInstance *rel = nullptr;
};

TEST_F(RelationRulesTest, KeysOfferedByType)
{
    const QList<TkrIndex *> keys = RelationKeyChoices(*rel, rtIdentifying);
    ASSERT_EQ(keys.size(), 1) << "the non-unique date index is no key";
    EXPECT_EQ(keys[0], rel->ParentEntity()->PrimaryKey());
    EXPECT_EQ(RelationKeyChoices(*rel, rtNonIdentifying), keys);
    EXPECT_TRUE(RelationKeyChoices(*rel, rtMoreToMore).isEmpty()) << "many-to-many has no key";
    EXPECT_TRUE(CanBeIdentifying(*rel));
}

TEST_F(RelationRulesTest, MappingRefusesAnAttributeTwice)
{
    // Row 1 is the empty one. Picking " 注文ID" there is refused because of row 0, so the leading
    // blank does not hide the duplicate.
    const QStringList rows{u"注文ID"_s, u""_s};
    EXPECT_EQ(CheckMappingPick(rows, 1, u" 注文ID"_s), u"同じ属性名が既に存在しています。"_s);
    EXPECT_EQ(CheckMappingPick(rows, 0, u"注文ID"_s), u""_s) << "its own row";
    EXPECT_EQ(CheckMappingPick(rows, 1, u"数量"_s), u""_s);
}

TEST_F(RelationRulesTest, EmptyRowsKeepTheModelsLinks)
{
    ASSERT_EQ(Linked(), QStringList{u"注文ID"_s});
    // A row left empty: the key column stays linked, the foreign key whole.
    WriteRelationMapping(*rel, {u""_s});
    EXPECT_EQ(Linked(), QStringList{u"注文ID"_s});
    WriteRelationMapping(*rel, {u"no such"_s});
    EXPECT_EQ(Linked(), QStringList{u"注文ID"_s});
    // A named attribute takes the link, letter case aside.
    WriteRelationMapping(*rel, {u"数量"_s});
    EXPECT_EQ(Linked(), QStringList{u"数量"_s});
    // Counts the links to this relation over all child attributes, since one attribute may hold
    // items of several relations. The link moved from 注文ID to 数量; a total of 2 would mean that the
    // old one had stayed.
    int items = 0;
    for (TkrAttribute *a : rel->ChildEntity()->Attributes())
        for (qsizetype k = 0; k < a->FKItems().Count(); ++k)
            items += a->FKItems().GetRelation(k) == rel ? 1 : 0;
    EXPECT_EQ(items, 1) << "one link per key column";
}

TEST_F(RelationRulesTest, NamingAloneNamesOnlyTheNameless)
{
    // gOption is global. It is put back right after the call, ahead of the checks, so the prefix
    // set here does not reach other tests.
    const TkrOption saved = gOption;
    gOption.FKeyValue = u"FK_"_s;
    gOption.FKeyType = 0;
    rel->SetPhysicalName(QString());
    NameUnnamedRelations(model);
    gOption = saved;
    EXPECT_FALSE(rel->PhysicalName().isEmpty());
    EXPECT_TRUE(rel->PhysicalName().contains(u"ORDERS_ORDER_ITEM"_s)) << rel->PhysicalName().toStdString();
    int named = 0;
    for (TkrRelationInstance *r : model->Relations())
        named += r->PhysicalName().startsWith(u"FK_"_s) ? 1 : 0;
    EXPECT_EQ(named, int(model->Relations().Count()));
}

TEST_F(RelationRulesTest, SubtypeDiscriminatorAndShowType)
{
    ASSERT_EQ(model->SubTypes().Count(), 1);
    TkrSubTypeInstance *sub = model->SubTypes().GetItem(0);
    TkrSubTypeInput in = ReadSubType(*sub);
    // Column counts from 1 and keeps 0 for the empty entry, so 3 is GetItem(2).
    in.Column = 3; // the parent's third attribute
    in.Type = 1;
    in.ShowType = 1;
    // The leading blank and the closing line break are trimmed when written.
    in.Definition = u" 顧客の区分\r\n"_s;
    WriteSubType(*sub, in);
    ASSERT_TRUE(sub->SubTypeAttribute());
    EXPECT_EQ(sub->SubTypeAttribute(), sub->ParentEntity()->Attributes().GetItem(2));
    EXPECT_EQ(sub->SubTypeType(), rtSubTypeN);
    EXPECT_EQ(sub->Definition(), u"顧客の区分"_s);
    int members = 0;
    for (TkrRelationInstance *r : model->Relations())
        if (r->SubType() == sub) {
            ++members;
            EXPECT_EQ(r->ShowType(), stLogical) << "members follow the show type";
        }
    // Without this, a subtype with no member relations would pass the loop above unchecked.
    EXPECT_GT(members, 0);
    EXPECT_EQ(ReadSubType(*sub).Column, 3);
    in.Column = 0;
    WriteSubType(*sub, in);
    EXPECT_EQ(sub->SubTypeAttribute(), nullptr) << "the empty entry clears the discriminator";
}

} // namespace
