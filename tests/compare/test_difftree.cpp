/*
 * Builds small trees of differences by hand, without a server, and checks which rows appear and
 * how their codes move. A row keeps the model's text, the code and the database's text in SubItems
 * 0 to 2. A direction set on a row spreads to the rows below and is combined again in those above:
 * 0 does not count, equal codes stay, and 1 beside 2 gives 3. Rows must be added before their
 * parent is closed, because closing removes a node without rows.
 */
#include <gtest/gtest.h>

#include "compare/difftree.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"

using namespace Qt::StringLiterals;

namespace {

// Lists a node and everything below it, parents first, as "text=code", so that one comparison can
// cover a whole subtree.
QStringList Codes(const TkrDiffNode *n)
{
    QStringList out{n->Text + u'=' + n->SubItems[1]};
    for (const auto &c : n->Children)
        out += Codes(c.get());
    return out;
}

} // namespace

TEST(DiffTree, PropertyRowsOnlyForDifferingTextsWithTheMissingSideNamed)
{
    // Texts are compared exactly, so "a" and "A" differ. Blanks count for the decision but not for
    // the display: "  " against "" gives a row whose two sides both read as missing, while " x "
    // keeps its blanks.
    struct Case
    {
        QString model, db;
        bool row;
        QString shownModel, shownDb;
    } cases[] = {
        {u""_s, u""_s, false, {}, {}},
        {u"a"_s, u"a"_s, false, {}, {}},
        {u"a"_s, u"A"_s, true, u"a"_s, u"A"_s},
        {u"  "_s, u""_s, true, kNotExists, kNotExists},
        {u" x "_s, u""_s, true, u" x "_s, kNotExists},
    };
    for (const Case &c : cases) {
        TkrDiffTree tree(ddDatabase);
        TkrDiffNode *folder = tree.Add(nullptr, u"F"_s, TkrDiffNode::nkFolder, 67);
        TkrDiffNode *row = tree.AddDiffNode(folder, u"P"_s, c.model, c.db);
        EXPECT_EQ(row != nullptr, c.row) << c.model.toStdString() << "|" << c.db.toStdString();
        if (!row)
            continue;
        EXPECT_EQ(row->SubItems[0], c.shownModel);
        // The code comes from the tree's ddDatabase; the ddModel tree of the next test starts its
        // rows at 1.
        EXPECT_EQ(row->SubItems[1], u"2"_s);
        EXPECT_EQ(row->SubItems[2], c.shownDb);
        EXPECT_EQ(row->Image, -1);
    }
}

TEST(DiffTree, CombinedCodesAndDirectionsFollowWhatARowStandsFor)
{
    TkrModelInstance model;
    auto *e = new TkrEntityInstance(&model, model.MaxID());
    auto *a1 = new TkrAttribute(e, model.MaxID());
    auto *a2 = new TkrAttribute(e, model.MaxID());

    TkrDiffTree tree(ddModel);
    TkrDiffNode *folder = tree.Add(nullptr, u"エンティティ"_s, TkrDiffNode::nkFolder, 67);
    // The same object stands for both sides, so the table counts as present in model and database.
    // T2 further down passes nullptr for the database, which lacks it.
    TkrDiffNode *t1 = tree.Add(folder, u"T1"_s, TkrDiffNode::nkObject, 66, e, e);
    TkrDiffNode *cols = tree.Add(t1, u"属性"_s, TkrDiffNode::nkGroup, 72);
    TkrDiffNode *c1 = tree.Add(cols, u"C1"_s, TkrDiffNode::nkObject, 72, a1, a1);
    TkrDiffNode *pos = tree.AddDiffNode(c1, u"位置"_s, u"1"_s, u"2"_s);
    tree.AddDiffNode(c1, u"データタイプ"_s, u"INT"_s, u"BIGINT"_s);
    TkrDiffNode *c2 = tree.Add(cols, u"C2"_s, TkrDiffNode::nkObject, 72, a2, a2);
    tree.AddDiffNode(c2, u"位置"_s, u"2"_s, u"1"_s);
    // Closed from the inside out, since whether a group stays depends on the rows still in it.
    tree.Close(c1);
    tree.Close(c2);
    tree.Close(cols);
    TkrDiffNode *storage = tree.Add(t1, u"ストレージ"_s, TkrDiffNode::nkStorage, -1);
    TkrDiffNode *pct = tree.AddDiffNode(storage, u"PCT FREE"_s, u"10"_s, u"20"_s);
    tree.Close(storage);
    TkrDiffNode *name = tree.AddDiffNode(t1, u"エンティティ名"_s, u"a"_s, u"b"_s);
    tree.Close(t1);
    TkrDiffNode *t2 = tree.AddValues(folder, u"T2"_s, TkrDiffNode::nkObject, 66, e, nullptr, u"T2"_s, {});
    tree.Close(folder);
    EXPECT_EQ(folder->SubItems[1], u"1"_s);
    EXPECT_EQ(TkrDiffTree::GetChildSyncCode(folder), 1);

    // One table to the database under a folder whose other tables change the
    // model: the folder is mixed.
    tree.SetSyncDirection(t2, 2);
    EXPECT_EQ(t2->SubItems[1], u"2"_s);
    // T1 still has 1 and T2 now has 2, and the two together make 3.
    EXPECT_EQ(folder->SubItems[1], u"3"_s);

    // A property row acts for the row that holds it, with all its rows.
    tree.SetSyncDirection(name, 0);
    EXPECT_EQ(Codes(t1).filter(u"=1"_s), QStringList()) << Codes(t1).join(u' ').toStdString();
    // T1 is now 0 and T2 is 2. A row that is ignored does not make the folder mixed, so the 2
    // stands alone.
    EXPECT_EQ(folder->SubItems[1], u"2"_s);

    // The position row takes all columns of the table the same way.
    tree.SetSyncDirection(pos, 2);
    // The row belongs to C1 alone, yet C2 and its rows follow: columns cannot change places one at
    // a time.
    EXPECT_EQ(cols->SubItems[1], u"2"_s);
    EXPECT_EQ(c2->SubItems[1], u"2"_s);
    EXPECT_EQ(c2->Child(0)->SubItems[1], u"2"_s);
    EXPECT_EQ(t1->SubItems[1], u"2"_s) << "every row below the table is 0 or 2";

    // A storage row acts for the table that owns the storage.
    tree.SetSyncDirection(pct, 1);
    EXPECT_EQ(t1->SubItems[1], u"1"_s);
    EXPECT_EQ(cols->SubItems[1], u"1"_s);

    // A folder takes its whole subtree; a code that is no number counts as 0.
    tree.SetSyncDirection(folder, 0);
    for (const QString &c : Codes(folder))
        EXPECT_TRUE(c.endsWith(u"=0"_s)) << c.toStdString();
    // Written straight into the row, past SetSyncDirection, so the folder's code has to be worked
    // out afresh by the call below.
    t2->SubItems[1] = u"x"_s;
    EXPECT_EQ(TkrDiffTree::GetChildSyncCode(folder), 0);
    // A null row is accepted and the call has no effect to check beyond returning.
    tree.SetSyncDirection(nullptr, 1);
}

TEST(DiffTree, ClosingANodeWithoutRowsRemovesIt)
{
    TkrDiffTree tree(ddNone);
    TkrDiffNode *folder = tree.Add(nullptr, u"ビュー"_s, TkrDiffNode::nkFolder, 69);
    TkrDiffNode *empty = tree.Add(folder, u"V"_s, TkrDiffNode::nkObject, 68);
    // A null result means the node is gone, so the pointer passed in must not be used again.
    EXPECT_EQ(tree.Close(empty), nullptr);
    EXPECT_EQ(folder->Count(), 0);
    // The folder lost its only row with the line above and is therefore removed in its turn.
    EXPECT_EQ(tree.Close(folder), nullptr);
    EXPECT_EQ(tree.Root()->Count(), 0);
    EXPECT_EQ(BoolToText(true), u"TRUE"_s);
    EXPECT_EQ(BoolToText(false), u"FALSE"_s);
}
