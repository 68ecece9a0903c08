// The page's undo buffer: groups of geometry, the undo point moving between
// group marks, redo after undo, and records that never outlive a figure.
#include <gtest/gtest.h>

#include "diagram/relationline.h"
#include "figuretestutil.h"

using namespace Qt::StringLiterals;
using namespace figtest;

namespace {

// Drives the page's undo through moves like a user's and compares the stored geometry before and
// after. Tests start from three boxes, an empty buffer and a modified diagram; Drag makes one
// closed group, Link adds a line between two boxes, and Marks counts the groups. Tests that call
// Link clear the buffer again, so that just their own moves are in it.
class UndoTest : public FigureTest
{
protected:
    void SetUp() override
    {
        FigureTest::SetUp();
        a = Box(Entity(u"A"_s), {100, 100, 200, 160});
        b = Box(Entity(u"B"_s), {400, 100, 500, 160});
        c = Box(Entity(u"C"_s), {100, 400, 200, 460});
        // The buffer is emptied once the boxes exist, so a test's own moves are the first records
        // in it. The modified flag is needed because CanUndo says no without it.
        view->ClearUndo();
        diagram->SetModified(true);
    }
    // A user move of one box: one group through the box's own recording.
    void Drag(TkrRectObject *box, int dx, int dy)
    {
        const TRect r = box->OrgRect();
        box->SetOrgRect({r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy});
    }
    // A relationship line from one box's entity to another's.
    TkrRelation *Link(ObjectBox *p, ObjectBox *c)
    {
        // The casts need boxes of entities, and `c` is the parameter here, not the member box of
        // the same name.
        return new TkrRelation(view, Relation(static_cast<TkrEntityInstance *>(p->ModelObject()),
                                              static_cast<TkrEntityInstance *>(c->ModelObject())));
    }
    // A record without a figure is the mark of a group, so this counts groups, not geometry
    // records.
    int Marks() const
    {
        int n = 0;
        TkrUndoBuffer &u = view->UndoBuffer();
        for (int i = 0; i < u.Count(); ++i)
            n += u.Item(i).DrawObject ? 0 : 1;
        return n;
    }

    ObjectBox *a = nullptr;
    ObjectBox *b = nullptr;
    ObjectBox *c = nullptr;
};

TEST_F(UndoTest, TwoMovesUndoneAndRedoneInTurn)
{
    const TRect a0 = a->OrgRect(), b0 = b->OrgRect();
    Drag(a, 30, 0);
    Drag(b, 0, 40);
    const TRect a1 = a->OrgRect(), b1 = b->OrgRect();
    EXPECT_EQ(Marks(), 2);

    // Rows run in order, each starting from the state the one before left; a and b are the
    // rectangles expected after the step. Undo past the start and redo past the end change
    // nothing.
    struct Step
    {
        const char *what;
        bool redo;
        TRect a, b;
        bool canUndo, canRedo;
    } steps[] = {
        {"undo B", false, a1, b0, true, true},
        {"undo A", false, a0, b0, false, true},
        {"undo on nothing", false, a0, b0, false, true},
        {"redo A", true, a1, b0, true, true},
        {"redo B", true, a1, b1, true, false},
        {"redo on nothing", true, a1, b1, true, false},
        {"undo B again", false, a1, b0, true, true},
    };
    for (const Step &s : steps) {
        s.redo ? view->Redo() : view->Undo();
        EXPECT_EQ(a->OrgRect(), s.a) << s.what;
        EXPECT_EQ(b->OrgRect(), s.b) << s.what;
        EXPECT_EQ(view->CanUndo(), s.canUndo) << s.what;
        EXPECT_EQ(view->CanRedo(), s.canRedo) << s.what;
    }
}

TEST_F(UndoTest, BoxWithTwoLinksIsOneGroupOfThree)
{
    auto *l1 = Link(a, b);
    auto *l2 = Link(a, c);
    view->ClearUndo();
    const TPointList p1 = l1->Line().OrgPoints(), p2 = l2->Line().OrgPoints();
    const TRect a0 = a->OrgRect();
    Drag(a, 0, 50);
    // One record for the box, one for each link and one group mark.
    ASSERT_EQ(view->UndoBuffer().Count(), 4);
    EXPECT_EQ(Marks(), 1);
    EXPECT_NE(l1->Line().OrgPoints(), p1);
    view->Undo();
    EXPECT_EQ(a->OrgRect(), a0);
    EXPECT_EQ(l1->Line().OrgPoints(), p1);
    EXPECT_EQ(l2->Line().OrgPoints(), p2);
}

TEST_F(UndoTest, LinkDragThenBoxMove)
{
    auto *l = Link(a, b);
    view->ClearUndo();
    const TPointList before = l->Line().OrgPoints();
    // The user drags the route: one group with the link, recorded first.
    view->BeginUpdate();
    // Has to come before StoreGeometry: recorded later, the group would hold the dragged points
    // and undo would have nothing to go back to.
    view->RecordLineObject(l);
    TPointList dragged = before;
    for (QPoint &p : dragged)
        p.ry() += 7;
    l->Line().StoreGeometry(l->Line().ParentAnchor(), l->Line().ChildAnchor(), dragged, true);
    l->CalcRect();
    view->EndUpdate();
    const TRect c0 = c->OrgRect();
    Drag(c, 20, 20);

    view->Undo();
    EXPECT_EQ(c->OrgRect(), c0);
    EXPECT_EQ(l->Line().OrgPoints(), dragged) << "the first undo leaves the link alone";
    view->Undo();
    EXPECT_EQ(l->Line().OrgPoints(), before);
    view->Redo();
    EXPECT_EQ(l->Line().OrgPoints(), dragged);
    view->Undo();
    EXPECT_EQ(l->Line().OrgPoints(), before);
}

TEST_F(UndoTest, NewActionAfterUndoDropsRedo)
{
    Drag(a, 10, 0);
    Drag(b, 10, 0);
    view->Undo();
    ASSERT_TRUE(view->CanRedo());
    // The move of b has been undone and is waiting for redo; this move discards it. The two undos
    // then take back c and a, while b is already at its starting place.
    Drag(c, 10, 0);
    EXPECT_FALSE(view->CanRedo());
    view->Undo();
    view->Undo();
    EXPECT_EQ(a->OrgRect(), (TRect{100, 100, 200, 160}));
    EXPECT_EQ(b->OrgRect(), (TRect{400, 100, 500, 160}));
}

TEST_F(UndoTest, CreatingOrDeletingAFigureEmptiesTheBuffer)
{
    const TRect a1 = TRect{110, 100, 210, 160};
    Drag(a, 10, 0);
    ASSERT_TRUE(view->CanUndo());
    Box(Entity(u"D"_s), {700, 700, 800, 760});
    view->Undo();
    view->Undo();
    EXPECT_EQ(a->OrgRect(), a1) << "the move before the creation is gone";

    Drag(c, 10, 0);
    ASSERT_TRUE(view->CanUndo());
    delete c;
    c = nullptr;
    // Even a page without a window drops the records of a figure that goes.
    EXPECT_EQ(view->UndoBuffer().Count(), 0);
    EXPECT_FALSE(view->CanUndo());
}

TEST_F(UndoTest, NoRecordOutlivesItsFigure)
{
    Drag(b, 10, 0);
    Drag(a, 10, 0);
    delete b; // the page has no window: the plain rule would keep the records
    b = nullptr;
    // Both calls run to show that nothing reaches for the deleted box, whose move was recorded
    // before that of a.
    view->Undo();
    view->Redo();
    EXPECT_FALSE(view->CanUndo());
}

TEST_F(UndoTest, NotOfferedWhileUnmodifiedOrInsideAGroup)
{
    Drag(a, 10, 0);
    // The record stays in the buffer; undo is just not offered, and it returns with the flag
    // without another move.
    diagram->SetModified(false);
    EXPECT_FALSE(view->CanUndo());
    diagram->SetModified(true);
    view->BeginUpdate();
    EXPECT_FALSE(view->CanUndo());
    view->EndUpdate();
    EXPECT_TRUE(view->CanUndo());
}

TEST_F(UndoTest, LockedMovesAreNotRecorded)
{
    view->UndoBuffer().Lock();
    Drag(a, 10, 0);
    view->UndoBuffer().UnLock();
    view->UndoBuffer().UnLock(); // below zero is ignored
    EXPECT_EQ(view->UndoBuffer().Count(), 0);
    EXPECT_FALSE(view->CanUndo());
    // Shows that the extra UnLock left the lock fully released: a plain move is recorded again.
    Drag(a, 10, 0);
    EXPECT_TRUE(view->CanUndo());
}

TEST_F(UndoTest, MoveSelectionIsOneGroupAndKeepsLinksBetweenSelectedBoxes)
{
    auto *l = Link(a, b);
    // Has one end in the selection and one outside, so it cannot simply be shifted along.
    auto *outside = Link(a, c);
    view->ClearUndo();
    const TPointList before = l->Line().OrgPoints();
    const TPointList outsideBefore = outside->Line().OrgPoints();
    view->Selection().Add(a);
    view->Selection().Add(b);
    view->Selection().Add(l);
    EXPECT_EQ(view->State(), msMultiSelect);
    view->MoveSelection(32, 16);
    EXPECT_EQ(a->OrgRect(), (TRect{132, 116, 232, 176}));
    EXPECT_EQ(b->OrgRect(), (TRect{432, 116, 532, 176}));
    TPointList moved = before;
    for (QPoint &p : moved)
        p += QPoint(32, 16);
    EXPECT_EQ(l->Line().OrgPoints(), moved) << "same bends, shifted";
    EXPECT_NE(outside->Line().OrgPoints(), outsideBefore) << "a link to an unselected box re-routes";
    EXPECT_EQ(Marks(), 1);
    EXPECT_EQ(view->UndoBuffer().Count(), 5) << "two boxes, the link, the re-routed link, the mark";
    view->Undo();
    EXPECT_EQ(a->OrgRect(), (TRect{100, 100, 200, 160}));
    EXPECT_EQ(l->Line().OrgPoints(), before);
    EXPECT_EQ(outside->Line().OrgPoints(), outsideBefore) << "undo takes the re-routed link back";
}

} // namespace
