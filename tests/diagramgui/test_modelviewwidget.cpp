// The canvas driven as a user drives it: every tool and mouse state, the
// keys and the wheel, in-place renaming, the edit commands and a picture of
// the canvas, each checked against the model and the figures afterwards.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <memory>

#include "diagram/entitybox.h"
#include "diagram/inplacename.h"
#include "diagram/linedrag.h"
#include "diagram/model.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "diagram/pagedrop.h"
#include "diagram/relationline.h"
#include "diagram/shapes.h"
#include "diagram/subtypebox.h"
#include "common/krutils.h"
#include "common/xmlwriter.h"
#include "diagram/sublinks.h"
#include "diagram/diagramtestutil.h"
#include "model/attribute.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/subtype.h"
#include "model/view.h"
#include "platform/msgbox.h"
#include "support/cjkcheck.h"
#include "support/testenv.h"

using namespace Qt::StringLiterals;

namespace {

// Drives a real, visible canvas over a small model and checks the result in the model and its
// figures. SetUp pins the options, installs a message box handler that records requests and
// returns `answer`, then builds model, page and canvas in that order; TearDown takes them down in
// reverse. Tests lay out boxes with Box and Link, turn page positions into viewport points with
// At, Centre or Grab, and send mouse events through Press, MoveTo, Release and Drag. Mouse events
// go to the viewport, keys to the canvas or to a named widget such as the open editor.
// Timer-driven results are awaited with WaitUntil.
class CanvasTest : public krtest::DiagramOptionsTest
{
protected:
    // The options are set after the base SetUp, so these values are the ones in force whatever it
    // does. Tests that need another mode change gOption before the step that reads it.
    void SetUp() override
    {
        krtest::DiagramOptionsTest::SetUp();
        gOption.DiagramMode = dmArrow;
        gOption.ScrollMode = smAuto;
        gOption.ScrollAmount = 5;
        gOption.ShowHighlight = true;
        gOption.AutoResize = true;
        // Installed before the model and canvas exist, so a box raised while they are built is
        // recorded as well. The lambda reads `answer` at the moment of the call, which lets a test
        // change the reply between two steps.
        previous = krSetMsgBoxHandler([this](const TkrMsgRequest &r) {
            boxes.append(r);
            return answer;
        });
        doc = std::make_unique<TkrModel>();
        // The page is built on the model and the fixture keeps a plain pointer; nothing here
        // deletes it. It must not be used once `doc` is reset.
        page = new TkrModelView(doc.get());
        page->SetShowShadow(false);
        page->SetShowLevel(slDefine);
        page->SetCaption(u"メインモデル"_s);
        canvas = std::make_unique<TkrModelViewWidget>(page);
        canvas->resize(820, 620);
        canvas->show();
        canvas->setFocus();
        // Events sent before the window is exposed could meet a widget without its final geometry.
        // A failed ASSERT in SetUp makes gtest skip the test body but still run TearDown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
    }
    // The canvas goes before the model because it works on a page of that model. The handler
    // captures `this`, so the previous one has to be back before the fixture itself is destroyed.
    void TearDown() override
    {
        canvas.reset();
        doc.reset();
        krSetMsgBoxHandler(previous);
        krtest::DiagramOptionsTest::TearDown();
    }

    TkrModelInstance *Root() const { return doc->Instance(); }

    // Makes the entity in the model without a box on a page. The physical name is the upper-case
    // form, so "dept" gives "DEPT", while a Japanese name has no case and both names are equal.
    TkrEntityInstance *Entity(const QString &name)
    {
        auto *e = new TkrEntityInstance(Root(), Root()->MaxID());
        e->SetName(name);
        e->SetPhysicalName(name.toUpper());
        return e;
    }
    // The column name is derived like the entity's physical name. No box is resized here: a test
    // that adds columns after Box has to call CalcSize itself, or the box keeps the height for its
    // old rows.
    TkrAttribute *Attr(TkrEntityInstance *e, const QString &name, bool key = false)
    {
        auto *a = new TkrAttribute(e, Root()->MaxID());
        a->SetName(name);
        a->SetColumnName(name.toUpper());
        a->SetDataType(u"VARCHAR2"_s);
        a->SetDataLength(10);
        if (key)
            a->SetIsPrimaryKey(true);
        return a;
    }
    // An entity with a key and a plain column, its box at (x, y) model units.
    TkrEntity *Box(const QString &name, int x, int y, TkrModelView *on = nullptr)
    {
        // For "顧客" the rows become 0 "顧客ID" (the key) and 1 "顧客名". Many tests address rows by
        // these indexes, so the order of the two Attr calls matters.
        TkrEntityInstance *e = Entity(name);
        Attr(e, name + u"ID"_s, true);
        Attr(e, name + u"名"_s);
        auto *b = new TkrEntity(on ? on : page, e);
        // Just the position is set; width and height are those the box worked out from its rows,
        // so tests should read its size and not assume one.
        b->SetOrgRect(Bounds(x, y, b->OrgWidth(), b->OrgHeight()));
        return b;
    }
    // Builds a relationship without the mouse, and so without the naming that a drawn link gets.
    // The foreign key is made first, then the child box is sized for the added row, and the line
    // is made last, when the box has its final size. The line is put on `page`, whichever page the
    // boxes are on.
    TkrRelation *Link(TkrEntity *p, TkrEntity *c, TkrRelationType type = rtNonIdentifying)
    {
        auto *r = new TkrRelationInstance(Root(), Root()->MaxID(), p->Instance(), c->Instance());
        r->SetRelationType(type);
        r->RefreshForeignKey(true);
        c->CalcSize(); // the child gained its foreign-key rows
        return new TkrRelation(page, r);
    }

    // The centre of a grab handle, in viewport coordinates.
    QPoint Grab(int n) const { return canvas->GrabRect(n).topLeft() + QPoint(3, 3); }
    // A scroll area receives its mouse, wheel and drop events through the viewport, so these are
    // sent there and not to the canvas.
    QWidget *Vp() const { return canvas->viewport(); }
    // Viewport point of a page pixel point.
    QPoint At(int x, int y) const { return {x - canvas->ViewLeft(), y - canvas->ViewTop()}; }
    // The centre is worked out afresh at each call, from the figure's present place and the
    // present scroll position. After a move or a scroll the same expression gives another point.
    QPoint Centre(const TkrDrawObject *F) const { return At(F->CenterX(), F->CenterY()); }

    void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Qt reports held buttons apart from the button that caused the event. A left press has
        // button and held both left, a move has button none and held left, and a release has
        // button left and held none. A canvas that tests `buttons()` during a drag needs the move
        // to be built this way.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, QPointF(pos), QPointF(Vp()->mapToGlobal(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, mods);
        // sendEvent delivers at once and returns after the handler has run, so the canvas state
        // can be checked on the next line. Work that the handler queues still needs processEvents
        // or a wait.
        QApplication::sendEvent(Vp(), &e);
    }
    // The modifier comes before the button in the parameters, so a right or middle press has to
    // pass Qt::NoModifier explicitly.
    void Press(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
    {
        Mouse(QEvent::MouseButtonPress, p, b, m);
    }
    // The left button is reported as held here, also in the tests that began with the middle
    // button.
    void MoveTo(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        Mouse(QEvent::MouseMove, p, Qt::LeftButton, m);
    }
    void Release(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
    {
        Mouse(QEvent::MouseButtonRelease, p, b, m);
    }
    // A press, two moves (the first past the click threshold) and a release.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // Both points arrive as values worked out by the caller before the press, so a figure that
        // moves or a page that scrolls during the drag does not shift the target.
        Press(from, m);
        MoveTo(from + QPoint(4, 4), m);
        MoveTo(to, m);
        Release(to, m);
    }
    // Lets the event loop run until the condition holds (or two seconds
    // passed), so timer-driven steps are waited for on a busy machine too.
    static bool WaitUntil(const std::function<bool()> &done)
    {
        // The condition is evaluated once more on return, so it must stay true once reached. After
        // two seconds without success the result is false and the caller's EXPECT fails, where a
        // fixed sleep would have to be long enough for the slowest machine.
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 2000)
            QTest::qWait(10);
        return done();
    }
    // Text as an input method commits it (Japanese has no key codes).
    static void Type(QWidget *to, const QString &text)
    {
        // A committed string replaces the selected text of a line edit. The in-place editor opens
        // with its whole text selected, so a single call swaps the old name for the new one.
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(to, &e);
    }
    // Without a target the key goes to the canvas. While the in-place editor is open, its keys
    // must be sent to the editor explicitly, or the canvas would take them as its own commands.
    void Key(int key, Qt::KeyboardModifiers m = Qt::NoModifier, QWidget *to = nullptr)
    {
        QTest::keyClick(to ? to : static_cast<QWidget *>(canvas.get()), Qt::Key(key), m);
    }

    // Requests in the order they came. Tests check both the text and the count, so a box that
    // appears twice or too early shows up.
    QList<TkrMsgRequest> boxes;
    // The reply for the next box. IDOK suits plain messages; tests that expect a question set
    // IDYES or IDNO first.
    int answer = IDOK;
    // The handler that was in force before SetUp, put back by TearDown. The test that installs a
    // handler of its own in between relies on this too.
    TkrMsgBoxHandler previous;
    std::unique_ptr<TkrModel> doc;
    TkrModelView *page = nullptr;
    // Declared after `doc`, so it would be destroyed first even without the resets in TearDown.
    // Some tests replace it with a canvas on another page, and At, Grab, Vp and Key then follow
    // the new one.
    std::unique_ptr<TkrModelViewWidget> canvas;
};

// --- Tools that create ---

TEST_F(CanvasTest, EntityAndViewToolsCreateABoxAtThePressAndReturnToTheArrow)
{
    struct Case
    {
        TkrModelViewMode mode;
        bool entity;
    };
    // The entity case has to run first: the counts inside the loop expect one entity and, in the
    // second pass, one view in the whole model.
    for (const Case c : {Case{mmEntity, true}, Case{mmView, false}}) {
        canvas->SetMode(c.mode);
        EXPECT_TRUE(canvas->CursorName() == (c.entity ? u"ENTITY"_s : u"VIEW"_s))
            << canvas->CursorName().toStdString();
        // Counted relative to the start of the pass, because the second pass begins with the
        // figure of the first still on the page.
        const qsizetype boxesBefore = page->RItems().size();
        Press(At(120, 80));
        Release(At(120, 80));
        ASSERT_EQ(page->RItems().size(), boxesBefore + 1);
        TkrDrawObject *made = page->SelectItem();
        ASSERT_NE(made, nullptr);
        // The page is at full size and not scrolled, so the viewport point (120, 80) is also the
        // model point where the top left corner must land.
        EXPECT_EQ(made->OrgLeft(), 120);
        EXPECT_EQ(made->OrgTop(), 80);
        if (c.entity) {
            ASSERT_EQ(Root()->Entities().Count(), 1);
            EXPECT_EQ(static_cast<TkrEntity *>(made)->Instance(), Root()->Entities().GetItem(0));
        } else {
            ASSERT_EQ(Root()->Views().Count(), 1);
        }
        EXPECT_EQ(canvas->Mode(), mmArrow) << "the tool returns to the arrow after one figure";
        page->SetSelectItem(nullptr);
        // Moved out of the way, so that the second press at (120, 80) falls on the empty page and
        // not on the figure just made.
        made->SetOrgRect(Bounds(500, 400, made->OrgWidth(), made->OrgHeight()));
    }
}

TEST_F(CanvasTest, ContinueModeKeepsTheToolAfterAFigure)
{
    // The mode is set once for two presses. The second entity can appear only if the tool is still
    // active after the first, where dmArrow would have returned to the arrow.
    gOption.DiagramMode = dmContinue;
    canvas->SetMode(mmEntity);
    Press(At(40, 40));
    Release(At(40, 40));
    Press(At(400, 40));
    Release(At(400, 40));
    EXPECT_EQ(Root()->Entities().Count(), 2);
    EXPECT_EQ(canvas->Mode(), mmEntity);
}

TEST_F(CanvasTest, RelationshipToolsDrawEachKindFromParentToChild)
{
    struct Case
    {
        TkrModelViewMode mode;
        TkrRelationType type;
        const char *cursor;
    };
    const Case cases[] = {{mmRelationIdent, rtIdentifying, "IDEF1X_RELATION1"},
                          {mmRelationNonIdent, rtNonIdentifying, "IDEF1X_RELATION2"},
                          {mmRelationMtoM, rtMoreToMore, "IDEF1X_RELATION3"}};
    TkrEntity *parent = Box(u"顧客"_s, 40, 40);
    int x = 40;
    for (const Case &c : cases) {
        // The children stand at x 300, 560 and 820, a fresh one for each kind, so a link drawn
        // earlier does not affect the next result. Their names contain x and therefore differ.
        x += 260;
        TkrEntity *child = Box(u"子%1"_s.arg(x), x, 300);
        canvas->SetMode(c.mode);
        EXPECT_EQ(canvas->CursorName(), QString::fromLatin1(c.cursor));
        Press(Centre(parent));
        MoveTo(Centre(parent) + QPoint(10, 10));
        // The state is checked after the first move, with the pointer still near the parent,
        // before the child is reached.
        EXPECT_EQ(canvas->State(), msRelationing);
        MoveTo(Centre(child));
        // The child's centre is computed again for the release. The third child lies at the right
        // edge of the view or beyond it, and a scroll since the last move would otherwise make the
        // release miss the box.
        Release(Centre(child));
        ASSERT_FALSE(page->LItems().isEmpty()) << c.cursor;
        // The new figure is expected to be the selected one. The cast gives null for a selected
        // figure of another kind, so the ASSERT covers both a missing and a wrong figure.
        auto *line = dynamic_cast<TkrRelation *>(page->SelectItem());
        ASSERT_NE(line, nullptr) << c.cursor;
        EXPECT_EQ(line->Instance()->RelationType(), c.type);
        EXPECT_EQ(line->Instance()->ParentEntity(), parent->Instance());
        EXPECT_EQ(line->Instance()->ChildEntity(), child->Instance());
        // The instance checks above concern the model; these concern the drawing, whose ends must
        // be the very boxes that the drag began and ended on.
        EXPECT_EQ(line->ParentItem(), parent);
        EXPECT_EQ(line->ChildItem(), child);
        EXPECT_EQ(canvas->Mode(), mmArrow);
        EXPECT_EQ(canvas->State(), msNormal);
    }
    EXPECT_EQ(Root()->Relations().Count(), 3);
}

// A link drawn between two boxes with a third between them goes around it,
// for each kind the tools draw; its ends stay on its own boxes.
TEST_F(CanvasTest, ADrawnLinkGoesAroundTheBoxesBetweenItsEnds)
{
    const TkrModelViewMode modes[] = {mmRelationMtoM, mmRelationNonIdent, mmRelationIdent};
    int y = 40;
    for (const TkrModelViewMode mode : modes) {
        // The three boxes of a pass share the same y, so a straight line from the first centre to
        // the last would run through the middle one. The passes use y 40, 240 and 440.
        TkrEntity *from = Box(u"左%1"_s.arg(y), 40, y);
        TkrEntity *between = Box(u"中%1"_s.arg(y), 320, y);
        TkrEntity *to = Box(u"右%1"_s.arg(y), 600, y);
        canvas->SetMode(mode);
        Drag(Centre(from), Centre(to));
        auto *line = dynamic_cast<TkrRelation *>(page->SelectItem());
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->ParentItem(), from);
        ASSERT_EQ(line->ChildItem(), to);
        const TPointList &pts = line->Line().OrgPoints();
        ASSERT_GE(pts.size(), 2);
        // OrgRect and OrgPoints are both in model units, so they can be compared without regard to
        // zoom or scrolling.
        const TRect r = between->OrgRect();
        for (qsizetype k = 1; k < pts.size(); ++k) {
            // A piece runs across or down: it has no width or no height, so
            // it meets the box where its span reaches inside the box's.
            const QPoint a = pts[k - 1], b = pts[k];
            // The comparisons are strict, so a piece that runs exactly along an edge does not
            // count as crossing. An upright piece at x 320 beside a box with Left 320 gives max
            // 320 > 320, which is false.
            const bool crosses = std::min(a.x(), b.x()) < r.Right && std::max(a.x(), b.x()) > r.Left &&
                                 std::min(a.y(), b.y()) < r.Bottom && std::max(a.y(), b.y()) > r.Top;
            EXPECT_FALSE(crosses) << int(mode) << ": piece " << k << " (" << a.x() << "," << a.y() << ")-(" << b.x()
                                  << "," << b.y() << ") runs through the box between";
        }
        page->SetSelectItem(nullptr);
        y += 200;
    }
}

// A link drawn on the canvas names its relationships at once, numbered when
// the name is taken, and a logical-only key makes the relationship logical-only.
TEST_F(CanvasTest, ADrawnLinkNamesItsRelationshipsAndTakesTheShowTypeOfTheKey)
{
    // With key type 0 the text stands before the names: parent "DEPT" and child "EMP" give
    // "FK_DEPT_EMP". The next test uses type 1, which puts it behind.
    gOption.FKeyValue = u"FK_"_s;
    gOption.FKeyType = 0;
    gOption.RelCreateMode = false;
    TkrEntity *dept = Box(u"dept"_s, 40, 40);
    TkrEntity *emp = Box(u"emp"_s, 40, 400);
    // The tool is set anew for each drag because it returns to the arrow after a figure. The
    // result is the page's selected item, which a successful drag leaves on the new figure.
    auto draw = [&](TkrModelViewMode mode, TkrEntity *from, TkrEntity *to) {
        canvas->SetMode(mode);
        Drag(Centre(from), Centre(to));
        return page->SelectItem();
    };
    auto *first = dynamic_cast<TkrRelation *>(draw(mmRelationNonIdent, dept, emp));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Instance()->PhysicalName(), u"FK_DEPT_EMP"_s);
    EXPECT_EQ(first->Instance()->ShowType(), stAll);
    auto *second = dynamic_cast<TkrRelation *>(draw(mmRelationMtoM, dept, emp));
    ASSERT_NE(second, nullptr);
    // The same two entities again give the same base name, which is already in use, so a 2 is
    // appended.
    EXPECT_EQ(second->Instance()->PhysicalName(), u"FK_DEPT_EMP2"_s);
    EXPECT_EQ(first->Instance()->PhysicalName(), u"FK_DEPT_EMP"_s) << "a given name stays";

    // A subtype link: the junction's member relationship is named too.
    TkrEntity *staff = Box(u"staff"_s, 400, 400);
    auto *junction = dynamic_cast<TkrSubType *>(draw(mmSubType, emp, staff));
    ASSERT_NE(junction, nullptr);
    ASSERT_EQ(junction->Instance()->Relations().Count(), 1);
    // The subtype's relationship runs from emp to staff, so its name is built from those two
    // entities and follows the same pattern.
    EXPECT_EQ(junction->Instance()->Relations().GetItem(0)->PhysicalName(), u"FK_EMP_STAFF"_s);

    // The parent's key shown in the logical model only.
    TkrEntity *proj = Box(u"proj"_s, 400, 40);
    // Changed just before the last drag, so the links above were made with a key shown in both
    // models and the difference in show type comes from this line alone.
    dept->Instance()->Attributes().GetItem(0)->SetColumnType(stLogical);
    auto *third = dynamic_cast<TkrRelation *>(draw(mmRelationIdent, dept, proj));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->Instance()->PhysicalName(), u"FK_DEPT_PROJ"_s);
    EXPECT_EQ(third->Instance()->ShowType(), stLogical);
    EXPECT_TRUE(boxes.isEmpty());
}

// With relationships made in the logical model only, names still come (to
// the older nameless relationships too) but no show type changes.
TEST_F(CanvasTest, ADrawnLinkUnderLogicalOnlyCreationNamesButLeavesShowTypes)
{
    // Type 1 puts the text behind the names without a separator of its own: "DEPT" and "PROJ" give
    // "DEPT_PROJFK_".
    gOption.FKeyValue = u"FK_"_s;
    gOption.FKeyType = 1;
    gOption.RelCreateMode = false;
    TkrEntity *dept = Box(u"dept"_s, 40, 40);
    TkrEntity *emp = Box(u"emp"_s, 40, 400);
    TkrEntity *proj = Box(u"proj"_s, 400, 40);
    // Link bypasses the canvas and therefore leaves the relationship without a name, as the next
    // line confirms. It stands for one made before names were given.
    TkrRelation *older = Link(dept, emp);
    ASSERT_TRUE(older->Instance()->PhysicalName().isEmpty());
    // The key is now logical-only, which under the setting of the previous test would have made a
    // drawn relationship logical-only too. That the older one still reads stAll shows that the
    // rule is off.
    dept->Instance()->Attributes().GetItem(0)->SetColumnType(stLogical);
    gOption.RelCreateMode = true;
    canvas->SetMode(mmRelationNonIdent);
    Drag(Centre(dept), Centre(proj));
    auto *line = dynamic_cast<TkrRelation *>(page->SelectItem());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Instance()->PhysicalName(), u"DEPT_PROJFK_"_s);
    EXPECT_EQ(older->Instance()->PhysicalName(), u"DEPT_EMPFK_"_s);
    EXPECT_EQ(older->Instance()->ShowType(), stAll);
}

TEST_F(CanvasTest, IdentifyingSelfRelationshipWarnsAndCreatesNothing)
{
    // Press and release hit the same box, but the move of five pixels makes it a drag, so this is
    // a real attempt at a self-relationship. A shorter jitter counts as a click and brings no
    // message, as a later test shows.
    TkrEntity *a = Box(u"部署"_s, 40, 40);
    canvas->SetMode(mmRelationIdent);
    Press(Centre(a));
    MoveTo(Centre(a) + QPoint(5, 5));
    Release(Centre(a));
    EXPECT_EQ(Root()->Relations().Count(), 0);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last().text, u"依存型リレーションシップの参照が循環しています。"_s);
}

TEST_F(CanvasTest, ReleaseOnTheEmptyPageOrAPressBesideAFigureCreatesNoLink)
{
    TkrEntity *a = Box(u"商品"_s, 40, 40);
    canvas->SetMode(mmRelationNonIdent);
    Press(Centre(a));
    MoveTo(At(600, 500));
    // The drag started on a parent but ends over no box. No half-made link may stay behind, and
    // the state has to come back to normal for the next press.
    Release(At(600, 500));
    EXPECT_EQ(Root()->Relations().Count(), 0);
    EXPECT_EQ(canvas->State(), msNormal);
    // Set again because the test does not rely on which tool the failed drag left active.
    canvas->SetMode(mmRelationNonIdent);
    Press(At(700, 550)); // nothing under the pointer: back to the arrow
    EXPECT_EQ(canvas->Mode(), mmArrow);
}

TEST_F(CanvasTest, SubtypeToolMakesAJunctionBetweenSupertypeAndSubtype)
{
    TkrEntity *super = Box(u"社員"_s, 40, 40);
    TkrEntity *sub = Box(u"正社員"_s, 40, 400);
    canvas->SetMode(mmSubType);
    EXPECT_EQ(canvas->CursorName(), u"IDEF1X_SUBTYPE"_s);
    Drag(Centre(super), Centre(sub));
    ASSERT_EQ(Root()->SubTypes().Count(), 1);
    // One drag yields a subtype group with the upper box's entity as its parent, and the selected
    // figure is the junction of that group, not one of the lines to it.
    TkrSubTypeInstance *st = Root()->SubTypes().GetItem(0);
    EXPECT_EQ(st->ParentEntity(), super->Instance());
    auto *junction = dynamic_cast<TkrSubType *>(page->SelectItem());
    ASSERT_NE(junction, nullptr);
    EXPECT_EQ(junction->Instance(), st);
    // Midway between the two boxes' centres.
    EXPECT_EQ(junction->CenterX() / 4, ((super->CenterX() + sub->CenterX()) / 2) / 4);
}

TEST_F(CanvasTest, ShapeToolsDrawFromTheDraggedRectangle)
{
    struct Case
    {
        TkrModelViewMode mode;
        TkrShapeType type;
    };
    // Each shape is 50 high and the next one starts 100 lower, so each press falls on the empty
    // page and draws instead of grabbing the shape before.
    int y = 20;
    for (const Case c : {Case{mmShapeRectangle, stRectangle}, Case{mmShapeRoundRect, stRoundRect},
                         Case{mmShapeEllipse, stEllipse}, Case{mmShapeText, stText}}) {
        canvas->SetMode(c.mode);
        EXPECT_EQ(canvas->CursorName(), u"SHAPE"_s);
        Press(At(30, y));
        MoveTo(At(60, y + 10));
        EXPECT_EQ(canvas->State(), msShapeCreating);
        MoveTo(At(130, y + 50));
        Release(At(130, y + 50));
        auto *s = dynamic_cast<TkrShape *>(page->SelectItem());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->ShapeType(), c.type);
        // The rectangle spans from the press to the release: (30, y) to (130, y + 50). The first
        // move to (60, y + 10) merely starts the drawing and leaves no trace in the result.
        EXPECT_EQ(s->OrgRect(), (TRect{30, y, 130, y + 50}));
        EXPECT_TRUE(page->Shapes().contains(s));
        y += 100;
    }
    // A click that does not move gives the smallest shape.
    canvas->SetMode(mmShapeRectangle);
    Press(At(400, 400));
    Release(At(400, 400));
    auto *s = dynamic_cast<TkrShape *>(page->SelectItem());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->OrgWidth(), 24);
    EXPECT_EQ(s->OrgHeight(), 24);
}

TEST_F(CanvasTest, LineToolClickGivesAShortLevelLineAndConnectorJoinsTwoBoxes)
{
    canvas->SetMode(mmShapeLine);
    Press(At(300, 300));
    // The line tool is in its creating state from the press on, whereas the rectangle tools above
    // are checked after a first move.
    EXPECT_EQ(canvas->State(), msShapeCreatingL);
    Release(At(300, 300));
    auto *line = dynamic_cast<TkrShapeLine *>(page->SelectItem());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Line().ParentPos(), QPoint(300, 300));
    // A click without a drag would give a line of no length that nobody could see or grab, so the
    // end is placed 6 units to the right at the same height.
    EXPECT_EQ(line->Line().ChildPos(), QPoint(306, 300));

    TkrEntity *a = Box(u"受注"_s, 40, 40);
    TkrEntity *b = Box(u"出荷"_s, 400, 40);
    canvas->SetMode(mmShapeConnect);
    EXPECT_EQ(canvas->CursorName(), u"SHAPE_CONNECT"_s);
    // The connector is drawn like a relationship, from box to box, but it must stay a mere
    // drawing: the last check finds no relationship in the model although both ends are entities.
    Drag(Centre(a), Centre(b));
    auto *conn = dynamic_cast<TkrShapeConnect *>(page->SelectItem());
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(conn->ParentItem(), a);
    EXPECT_EQ(conn->ChildItem(), b);
    EXPECT_EQ(conn->EndConnectStyle(), lcArrow2);
    EXPECT_EQ(Root()->Relations().Count(), 0) << "a connector is no relationship";
}

// --- Selecting, moving, sizing ---

TEST_F(CanvasTest, AClickSelectsAndAJitterOfTwoPixelsMovesNothing)
{
    TkrEntity *a = Box(u"請求"_s, 100, 100);
    const TRect before = a->OrgRect();
    Press(Centre(a));
    // The press alone enters the moving state. The offset of (2, 1) that follows stays below the
    // threshold, so the release ends as a plain click with the rectangle untouched.
    EXPECT_EQ(canvas->State(), msMoving);
    MoveTo(Centre(a) + QPoint(2, 1));
    Release(Centre(a) + QPoint(2, 1));
    EXPECT_EQ(page->SelectItem(), a);
    EXPECT_EQ(a->OrgRect(), before);
    EXPECT_EQ(canvas->State(), msNormal);
    EXPECT_TRUE(canvas->GrabShown(0));
    EXPECT_EQ(canvas->GrabType(), gtRect);
}

TEST_F(CanvasTest, DraggingASelectionMovesItAndOneUndoPutsItBack)
{
    TkrEntity *a = Box(u"注文"_s, 100, 100);
    TkrEntity *b = Box(u"明細"_s, 400, 100);
    TkrRelation *r = Link(a, b);
    page->SetSelectItem(a);
    // SetSelectItem starts the selection with one figure and Add extends it. The page turns to the
    // multiple-selection state by this call, without any mouse event.
    page->Selection().Add(b);
    page->Selection().Add(r);
    EXPECT_EQ(page->State(), msMultiSelect);
    // A copy of the route before the drag, needed both to compute the expected one and to compare
    // after the undo.
    const TPointList route = r->Line().OrgPoints();
    Drag(Centre(a), Centre(a) + QPoint(50, 30));
    EXPECT_EQ(a->OrgLeft(), 150);
    EXPECT_EQ(a->OrgTop(), 130);
    EXPECT_EQ(b->OrgLeft(), 450);
    // Both ends of the link move by the same (50, 30), so the whole route is expected to shift
    // point by point. A route laid out anew could have other bends.
    TPointList moved = route;
    for (QPoint &p : moved)
        p += QPoint(50, 30);
    EXPECT_EQ(r->Line().OrgPoints(), moved) << "a link between two moved boxes keeps its bends";
    EXPECT_EQ(canvas->State(), msMultiSelect);
    ASSERT_TRUE(page->CanUndo());
    // One command has to bring back both boxes and the link's route. If each figure had been
    // recorded as its own step, one undo would restore only part of them.
    ASSERT_TRUE(canvas->EditCommand(TkrEditCommand::Undo));
    EXPECT_EQ(a->OrgLeft(), 100);
    EXPECT_EQ(b->OrgLeft(), 400);
    EXPECT_EQ(r->Line().OrgPoints(), route);
    ASSERT_TRUE(canvas->EditCommand(TkrEditCommand::Redo));
    EXPECT_EQ(a->OrgLeft(), 150);
}

TEST_F(CanvasTest, RubberBandSelectsWhatItTouchesEntitiesFirstByName)
{
    TkrEntity *z = Box(u"Zeta"_s, 40, 40);
    TkrEntity *al = Box(u"alpha"_s, 300, 40);
    TkrEntity *far = Box(u"Far"_s, 600, 400);
    auto *shape = new TkrShape(page, Root()->MaxID());
    shape->SetOrgRect({40, 300, 100, 340});
    // The band reaches only into the corners of the boxes.
    Drag(At(20, 20), At(al->Left() + 5, shape->Top() + 5));
    ASSERT_EQ(page->Selection().Count(), 3);
    // The expected order is alpha, Zeta, then the shape, though Zeta was made first. Names are
    // compared without regard to case, as "Zeta" would come before "alpha" by character code.
    EXPECT_EQ(page->Selection().GetItem(0), al);
    EXPECT_EQ(page->Selection().GetItem(1), z);
    EXPECT_EQ(page->Selection().GetItem(2), shape);
    EXPECT_FALSE(page->IsSelected(far));
    EXPECT_EQ(canvas->State(), msMultiSelect);
    EXPECT_FALSE(canvas->GrabShown(0)) << "no handles on a multiple selection";
}

TEST_F(CanvasTest, ShiftTogglesAndCtrlStartsABandOnAFigure)
{
    TkrEntity *a = Box(u"A"_s, 40, 40);
    TkrEntity *b = Box(u"B"_s, 300, 40);
    Press(Centre(a));
    Release(Centre(a));
    // Shift on an unselected figure adds it and on a selected one takes it out. The count goes
    // from 1 to 2 and back to 1, which leaves b.
    Press(Centre(b), Qt::ShiftModifier);
    Release(Centre(b), Qt::ShiftModifier);
    EXPECT_EQ(page->Selection().Count(), 2);
    EXPECT_EQ(canvas->State(), msMultiSelect);
    Press(Centre(a), Qt::ShiftModifier);
    Release(Centre(a), Qt::ShiftModifier);
    EXPECT_EQ(page->Selection().Count(), 1);
    EXPECT_EQ(page->SelectItem(), b);
    // With Ctrl the figure under the pointer is not picked up: the old selection is dropped at the
    // press and a band starts. The release 5 pixels away leaves a band that touches a, so a is
    // selected through the band.
    Press(Centre(a), Qt::ControlModifier);
    EXPECT_EQ(canvas->State(), msSelecting);
    EXPECT_EQ(page->SelectItem(), nullptr);
    Release(Centre(a) + QPoint(5, 5), Qt::ControlModifier);
    EXPECT_EQ(page->SelectItem(), a);
}

TEST_F(CanvasTest, HandlesSitOnTheBoxAndDraggingOneResizesIt)
{
    TkrEntity *a = Box(u"在庫"_s, 100, 50);
    // The box is 101 by 101, so its middle lies at (150, 100).
    a->SetOrgRect({100, 50, 201, 151});
    page->SetSelectItem(a);
    ASSERT_TRUE(canvas->GrabShown(1));
    // A handle's corner lies 3 pixels up and left of the point it marks: the top middle (150, 50)
    // gives (147, 47) and the right middle (201, 100) gives (198, 97). Grab adds the same 3 pixels
    // to aim at the centre.
    EXPECT_EQ(canvas->GrabRect(1).topLeft(), QPoint(147, 47));
    EXPECT_EQ(canvas->GrabRect(3).topLeft(), QPoint(198, 97));
    // Handle 4 (bottom right) pulls the right and bottom edges.
    const QPoint h4 = Grab(4);
    Press(h4);
    EXPECT_EQ(canvas->State(), msSizing);
    MoveTo(h4 + QPoint(40, 60));
    Release(h4 + QPoint(40, 60));
    // The right edge goes from 201 to 241 and the bottom from 151 to 211, while the left and top
    // edges stay.
    EXPECT_EQ(a->OrgRect(), (TRect{100, 50, 241, 211}));
    // Handle 0 cannot push the left edge past the right one.
    const QPoint h0 = Grab(0);
    // The drag of 500 pixels is far wider than the box, whose right edge is now at 241. The exact
    // result is left open; the rectangle just must not turn inside out.
    Drag(h0, h0 + QPoint(500, 0));
    EXPECT_LE(a->OrgLeft(), a->OrgRight());
    EXPECT_TRUE(page->CanUndo());
}

TEST_F(CanvasTest, DraggingALinkEndMovesItAlongItsBoxAndAnUndoPutsItBack)
{
    TkrEntity *a = Box(u"親"_s, 40, 200);
    // Both boxes have the same top and lie side by side, so the link leaves and enters through
    // their left or right sides, where a vertical drag slides an end.
    TkrEntity *b = Box(u"子"_s, 500, 200);
    TkrRelation *r = Link(a, b);
    page->SetSelectItem(r);
    ASSERT_EQ(canvas->GrabType(), gtLine);
    // A line has the handles 0 to 2, the last one at the child end. Handle 3 exists for a box and
    // must not be offered here.
    ASSERT_TRUE(canvas->GrabShown(2));
    EXPECT_FALSE(canvas->GrabShown(3));
    const TAnchorKind side = r->Line().ChildAnchor();
    const QPoint before = r->Line().ChildPos();
    ASSERT_TRUE(side == akLeft || side == akRight);
    const QPoint h2 = Grab(2);
    Press(h2);
    EXPECT_EQ(canvas->State(), msRelationSizingC);
    MoveTo(h2 + QPoint(0, 12));
    Release(h2 + QPoint(0, 12));
    EXPECT_EQ(r->Line().ChildAnchor(), side);
    // The end follows the pointer along the side by 12 and keeps its x, so it stays attached to
    // the box's edge.
    EXPECT_EQ(r->Line().ChildPos().y(), before.y() + 12);
    EXPECT_EQ(r->Line().ChildPos().x(), before.x());
    ASSERT_TRUE(page->CanUndo());
    page->Undo();
    EXPECT_EQ(r->Line().ChildPos(), before);
}

TEST_F(CanvasTest, RightPressDuringAMoveCancelsIt)
{
    TkrEntity *a = Box(u"仕入"_s, 100, 100);
    const TRect before = a->OrgRect();
    Press(Centre(a));
    MoveTo(Centre(a) + QPoint(80, 80));
    // The right press arrives while the left drag is still under way. Both releases that follow
    // must find nothing to finish, or the cancelled move would be applied after all.
    Press(Centre(a) + QPoint(80, 80), Qt::NoModifier, Qt::RightButton);
    Release(Centre(a) + QPoint(80, 80), Qt::NoModifier, Qt::RightButton);
    Release(Centre(a) + QPoint(80, 80));
    EXPECT_EQ(a->OrgRect(), before);
    EXPECT_EQ(canvas->Mode(), mmArrow);
    EXPECT_EQ(canvas->State(), msNormal);
    // A right press returns any tool to the arrow.
    canvas->SetMode(mmShapeEllipse);
    Press(At(600, 500), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(canvas->Mode(), mmArrow);
    EXPECT_TRUE(page->Shapes().isEmpty());
}

// --- Keys and wheel ---

TEST_F(CanvasTest, ArrowKeysMoveTheSelectionByOneOrByTheGrid)
{
    TkrEntity *a = Box(u"倉庫"_s, 100, 100);
    page->SetSelectItem(a);
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    EXPECT_EQ(a->OrgLeft(), 101);
    EXPECT_EQ(a->OrgTop(), 101);
    page->SetAjustGrid(true);
    page->SetGridSizeX(10);
    page->SetGridSizeY(10);
    // The keys above left the box at (101, 101). Putting it back on a grid line makes the next
    // steps exact: 100 to 90 in both directions.
    a->SetOrgRect(Bounds(100, 100, a->OrgWidth(), a->OrgHeight()));
    Key(Qt::Key_Left);
    EXPECT_EQ(a->OrgLeft(), 90);
    Key(Qt::Key_Up);
    EXPECT_EQ(a->OrgTop(), 90);
    // Nothing selected: the keys scroll the page.
    page->SetSelectItem(nullptr);
    // With no selection the same key moves the view instead, here by 9 pixels.
    const int top = canvas->ViewTop();
    Key(Qt::Key_Down);
    EXPECT_EQ(canvas->ViewTop(), top + 9);
}

TEST_F(CanvasTest, DeleteKeyAsksAndRemovesTheEntityAfterYes)
{
    TkrEntity *a = Box(u"廃止"_s, 100, 100);
    page->SetSelectItem(a);
    answer = IDNO;
    Key(Qt::Key_Delete);
    // Runs what the key press may have queued, so that the question has been asked and answered
    // before the checks.
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.size(), 1);
    // The start of the text is compared, as the message may go on after the question.
    EXPECT_TRUE(boxes.first().text.startsWith(u"選択中のオブジェクトを削除しますか？"_s));
    EXPECT_TRUE(boxes.first().items.isEmpty()) << "no check box on the main page";
    EXPECT_EQ(Root()->Entities().Count(), 1);
    // The same key now gets the other answer. The box and its place on the page have to be gone,
    // and the selection must not keep pointing at the removed figure.
    answer = IDYES;
    Key(Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(Root()->Entities().Count(), 0);
    EXPECT_TRUE(page->RItems().isEmpty());
    EXPECT_EQ(page->SelectItem(), nullptr);
}

TEST_F(CanvasTest, CtrlWheelZoomsInStepsAndStopsAtTwo)
{
    // An angle of 120 is one notch of an ordinary wheel; a negative value turns towards the user
    // and scrolls down or zooms out.
    auto wheel = [&](int delta, Qt::KeyboardModifiers m) {
        QWheelEvent e(QPointF(100, 100), QPointF(Vp()->mapToGlobal(QPoint(100, 100))), QPoint(),
                      QPoint(0, delta), Qt::NoButton, m, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Vp(), &e);
    };
    TkrEntity *a = Box(u"拡大"_s, 100, 100);
    wheel(120, Qt::ControlModifier);
    // The steps run 1.0, 1.5, 2.0; the third notch stays at 2.0 and one notch back gives 1.5
    // again, so a notch at the limit is not saved up.
    EXPECT_FLOAT_EQ(page->Zoom(), 1.5f);
    EXPECT_EQ(a->Left(), 150);
    // The page is 16384 units wide, at zoom 1.5 that is 24576 pixels. The scroll bar ends where
    // the last pixel column reaches the right edge, hence the width of the viewport is taken off.
    EXPECT_EQ(canvas->horizontalScrollBar()->maximum(), 24576 - Vp()->width());
    wheel(120, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(page->Zoom(), 2.0f);
    wheel(120, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(page->Zoom(), 2.0f);
    wheel(-120, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(page->Zoom(), 1.5f);
    // Without Ctrl a notch scrolls the platform's lines of text at the zoom.
    const int top = canvas->ViewTop();
    wheel(-120, Qt::NoModifier);
    // The zoom is 1.5 at this point. With a line spacing of 18 pixels a line counts 27, and at
    // three lines a notch the view moves by 81. Lines per notch come from the platform, so the
    // test reads them and does not assume three.
    const int line = int(KrRound(canvas->fontMetrics().lineSpacing() * 1.5));
    EXPECT_EQ(canvas->ViewTop(), top + QGuiApplication::styleHints()->wheelScrollLines() * line);
}

TEST_F(CanvasTest, AWheelNotchScrollsThreeGridLinesAndShiftScrollsSideways)
{
    page->SetAjustGrid(true);
    page->SetGridSizeX(10);
    page->SetGridSizeY(10);
    auto wheel = [&](QPoint delta, Qt::KeyboardModifiers m) {
        QWheelEvent e(QPointF(100, 100), QPointF(Vp()->mapToGlobal(QPoint(100, 100))), QPoint(), delta,
                      Qt::NoButton, m, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Vp(), &e);
    };
    // With the grid on, a line is one grid step of 10 units, so three lines a notch give 30 pixels
    // at full size.
    const int notch = QGuiApplication::styleHints()->wheelScrollLines() * 10;
    // Starts away from the page's corner, so there is room to scroll both ways without running
    // into the limit.
    canvas->ScrollTo(200, 200);
    wheel({0, -120}, Qt::NoModifier);
    EXPECT_EQ(canvas->ViewTop(), 200 + notch);
    EXPECT_EQ(canvas->ViewLeft(), 200);
    wheel({0, 120}, Qt::NoModifier);
    EXPECT_EQ(canvas->ViewTop(), 200);
    // Shift turns the vertical wheel sideways; the same angle that moved the view down now moves
    // it right. The sideways wheel that follows brings it back to 200.
    wheel({0, -120}, Qt::ShiftModifier);
    EXPECT_EQ(canvas->ViewLeft(), 200 + notch);
    EXPECT_EQ(canvas->ViewTop(), 200);
    wheel({120, 0}, Qt::NoModifier); // a sideways wheel
    EXPECT_EQ(canvas->ViewLeft(), 200);
    page->SetZoom(2.0f);
    // Read after the zoom, because changing it also moves the scroll position. At zoom 2 the grid
    // lines are 20 pixels apart, so a notch covers twice the distance.
    const int left = canvas->ViewLeft(), top = canvas->ViewTop();
    wheel({0, -120}, Qt::NoModifier);
    EXPECT_EQ(canvas->ViewTop(), top + 2 * notch) << "grid lines at the zoom";
    EXPECT_EQ(canvas->ViewLeft(), left);
}

TEST_F(CanvasTest, ZoomKeepsThePagePointAtTheTopLeftCorner)
{
    // The page pixel (100, 40) at the corner becomes (200, 80) at zoom 2, so the same spot of the
    // drawing stays in the corner.
    canvas->ScrollTo(100, 40);
    page->SetZoom(2.0f);
    EXPECT_EQ(canvas->ViewLeft(), 200);
    EXPECT_EQ(canvas->ViewTop(), 80);
}

// --- Rows and in-place renaming ---

TEST_F(CanvasTest, AttributeToolSelectsRowsAndASecondPressRenamesInPlace)
{
    TkrEntity *a = Box(u"顧客"_s, 100, 100);
    // Item 1 is the plain column "顧客名" that Box adds after the key.
    TkrAttribute *name = a->Instance()->Attributes().GetItem(1);
    canvas->SetMode(mmAttribute);
    const TRect row = a->GetAttrRect(1);
    // The middle of the row, used directly as a viewport point because the page is not scrolled.
    const QPoint p((row.Left + row.Right) / 2, (row.Top + row.Bottom) / 2);
    Press(p);
    Release(p);
    EXPECT_EQ(page->SelectItem(), a);
    EXPECT_EQ(page->SelectAttrs(), QList<int>{1});
    EXPECT_FALSE(canvas->EditorMode());
    // The same press means something else now: the row is already selected, so it opens the editor
    // where the first one merely selected.
    Press(p);
    Release(p);
    ASSERT_TRUE(canvas->EditorMode());
    TInplaceEdit *ed = canvas->InplaceEdit();
    ASSERT_NE(ed, nullptr);
    EXPECT_TRUE(ed->isVisible());
    EXPECT_EQ(ed->text(), u"顧客名"_s);
    EXPECT_EQ(ed->selectedText(), u"顧客名"_s);
    Type(ed, u"氏名"_s);
    // Checked before Return: the name in the model already changes while the text is being typed.
    // Return then ends the editing without a message.
    EXPECT_EQ(name->Name(), u"氏名"_s) << "names follow the typing";
    Key(Qt::Key_Return, Qt::NoModifier, ed);
    EXPECT_FALSE(canvas->EditorMode());
    EXPECT_FALSE(ed->isVisible());
    EXPECT_EQ(name->Name(), u"氏名"_s);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(CanvasTest, F2AndEnterOpenTheEditorOnTheSelectedRowAndUpDownWalkTheRows)
{
    TkrEntity *a = Box(u"社員"_s, 100, 100);
    Attr(a->Instance(), u"住所"_s);
    // Attr does not touch the box, so its size is computed again for the third row. The rows are
    // now 0 (key), 1 and 2, with -1 for the title.
    a->CalcSize();
    page->SetSelectItem(a);
    page->SelectAttrs() = {-1};
    Key(Qt::Key_F2);
    ASSERT_TRUE(canvas->EditorMode());
    EXPECT_EQ(canvas->InplaceEdit()->text(), u"社員"_s);
    // Down from the title goes to the key, then to the plain rows.
    Key(Qt::Key_Down, Qt::NoModifier, canvas->InplaceEdit());
    EXPECT_EQ(page->SelectAttrs(), QList<int>{0});
    EXPECT_TRUE(canvas->EditorMode());
    EXPECT_EQ(canvas->InplaceEdit()->text(), u"社員ID"_s);
    Key(Qt::Key_Down, Qt::NoModifier, canvas->InplaceEdit());
    EXPECT_EQ(page->SelectAttrs(), QList<int>{1});
    Key(Qt::Key_Down, Qt::NoModifier, canvas->InplaceEdit());
    Key(Qt::Key_Down, Qt::NoModifier, canvas->InplaceEdit());
    EXPECT_EQ(page->SelectAttrs(), QList<int>{-1}) << "down from the last row comes to the title";
    Key(Qt::Key_Up, Qt::NoModifier, canvas->InplaceEdit());
    EXPECT_EQ(page->SelectAttrs(), QList<int>{2}) << "up from the title: the last plain row";
    Key(Qt::Key_Return, Qt::NoModifier, canvas->InplaceEdit());
    EXPECT_FALSE(canvas->EditorMode());
    // The editor is closed, so this Return goes to the canvas. The row reached last is still
    // selected, and the key opens the editor on it.
    Key(Qt::Key_Return);
    EXPECT_TRUE(canvas->EditorMode()) << "Enter on one selected row edits it";
}

TEST_F(CanvasTest, ADuplicateNameIsRefusedInAnyCaseAndSaidSoWhenEditingEnds)
{
    TkrEntity *a = Box(u"Order"_s, 100, 100);
    Box(u"Item"_s, 400, 100);
    page->SetSelectItem(a);
    page->SelectAttrs() = {-1};
    Key(Qt::Key_F2);
    ASSERT_TRUE(canvas->EditorMode());
    // Selects the whole text first, so the input replaces the old name and does not extend it.
    QTest::keyClick(canvas->InplaceEdit(), Qt::Key_A, Qt::ControlModifier);
    // The full text arrives in one piece and clashes with "Item" at once, so the model keeps
    // "Order" while the editor shows something else. The message is held back until Return, as the
    // single recorded box shows.
    Type(canvas->InplaceEdit(), u"ITEM"_s);
    EXPECT_EQ(a->Instance()->Name(), u"Order"_s);
    Key(Qt::Key_Return, Qt::NoModifier, canvas->InplaceEdit());
    EXPECT_EQ(a->Instance()->Name(), u"Order"_s);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first().text, u"同じエンティティ名が既に存在しています。"_s);
}

TEST_F(CanvasTest, RenamingAKeyColumnOffersToCarryItIntoTheChildren)
{
    int x = 40;
    // Two passes with fresh entities, since the first one leaves its parent renamed. The second
    // pair stands 400 further right, clear of the first.
    for (int reply : {IDNO, IDYES}) {
        const QString parentName = reply == IDNO ? u"部門"_s : u"支店"_s;
        TkrEntity *p = Box(parentName, x, 40);
        TkrEntity *c = Box(parentName + u"課"_s, x, 400);
        x += 400;
        Link(p, c, rtIdentifying);
        const TkrAttributeList &childCols = c->Instance()->Attributes();
        // Looks up the child's foreign-key column by its link to a key and not by name, as the
        // name is what may change. The empty result means that there is no such column and fails
        // the comparison.
        auto fkName = [&] {
            for (qsizetype i = 0; i < childCols.Count(); ++i)
                if (childCols.GetItem(i)->FKItems().Count() > 0)
                    return childCols.GetItem(i)->Name();
            return QString();
        };
        // The foreign key starts with the parent key's name, for instance "部門ID", so a later
        // difference can be traced to the renaming.
        ASSERT_EQ(fkName(), parentName + u"ID"_s);
        boxes.clear();
        answer = reply;
        canvas->SetMode(mmAttribute);
        const TRect row = p->GetAttrRect(0);
        const QPoint at((row.Left + row.Right) / 2, (row.Top + row.Bottom) / 2);
        Press(at);
        Release(at);
        Press(at);
        Release(at);
        ASSERT_TRUE(canvas->EditorMode());
        Type(canvas->InplaceEdit(), parentName + u"番号"_s);
        EXPECT_EQ(p->Instance()->Attributes().GetItem(0)->Name(), parentName + u"番号"_s);
        Key(Qt::Key_Return, Qt::NoModifier, canvas->InplaceEdit());
        ASSERT_EQ(boxes.size(), 1) << "asked once, when editing ends";
        EXPECT_EQ(boxes.first().text, u"主キー項目の情報を外部キー項目に反映させますか？"_s);
        // With No the parent has "部門番号" and the child keeps "部門ID"; with Yes the child follows and
        // both read "支店番号".
        EXPECT_EQ(fkName(), reply == IDNO ? parentName + u"ID"_s : parentName + u"番号"_s);
        canvas->SetMode(mmArrow);
    }
}

TEST_F(CanvasTest, InplaceRulesForViewsAndPhysicalNames)
{
    auto *v = new TkrViewInstance(Root(), Root()->MaxID());
    v->SetName(u"売上ビュー"_s);
    v->SetPhysicalName(u"V_SALES"_s);
    v->Columns().Add(u"A"_s, u"T.A"_s, u"甲"_s, QString());
    v->Columns().Add(u"B"_s, u"T.B"_s, u"乙"_s, QString());
    auto *vb = new TkrView(page, v);
    TkrEntity *e = Box(u"売上"_s, 400, 40);
    // A view column's alias is taken even when another column has it.
    EXPECT_EQ(ApplyInplaceName(page, vb, 1, u"甲"_s), TkrInplaceResult::Applied);
    EXPECT_EQ(v->Columns().GetAlias(1), u"甲"_s);
    EXPECT_EQ(ApplyInplaceName(page, vb, -1, u""_s), TkrInplaceResult::Empty);
    page->SetModelType(mtPhysical);
    // After the switch to the physical model the same row -1 stands for the physical name, so the
    // editor's text, the duplicate check and the label all follow the page's model type.
    EXPECT_EQ(InplaceEditText(page, vb, -1), u"V_SALES"_s);
    // The name belongs to a view, not to an entity, and differs in case, yet it counts as taken:
    // entities and views share their physical names.
    EXPECT_EQ(ApplyInplaceName(page, e, -1, u"v_sales"_s), TkrInplaceResult::Duplicate);
    // A change of letter case of the same column is no duplicate.
    EXPECT_EQ(ApplyInplaceName(page, e, 1, u"売上名"_s.toUpper() + u"X"_s), TkrInplaceResult::Applied);
    // The column is already called "売上ID", so the new text matches its own name and no other. It
    // is stored as typed, in lower case.
    EXPECT_EQ(ApplyInplaceName(page, e, 0, u"売上id"_s), TkrInplaceResult::Applied);
    EXPECT_EQ(e->Instance()->Attributes().GetItem(0)->ColumnName(), u"売上id"_s);
    EXPECT_EQ(InplaceFieldLabel(page, e, 0), u"カラム名"_s);
}

TEST_F(CanvasTest, EditingAtHalfZoomFirstSwitchesToFullSize)
{
    TkrEntity *a = Box(u"半分"_s, 100, 100);
    page->SetZoom(0.5f);
    page->SetSelectItem(a);
    page->SelectAttrs() = {-1};
    Key(Qt::Key_F2);
    // Opening the editor raises the zoom from 0.5 to 1.0, so the text is edited at a size that can
    // be read.
    EXPECT_FLOAT_EQ(page->Zoom(), 1.0f);
    EXPECT_TRUE(canvas->EditorMode());
    // A change of the tool, of the model shown or of the detail ends editing.
    canvas->SetMode(mmEntity);
    EXPECT_FALSE(canvas->EditorMode());
    canvas->SetMode(mmArrow);
    // The explicit std::function type gives both lambdas one common type, which the loop over the
    // list needs. The physical model chosen in the first pass stays on in the second, so the
    // editor is tried on both names.
    for (const std::function<void()> &change :
         {std::function<void()>([&] { page->SetModelType(mtPhysical); }),
          std::function<void()>([&] { page->SetShowShadow(true); })}) {
        page->SetSelectItem(a);
        page->SelectAttrs() = {-1};
        Key(Qt::Key_F2);
        ASSERT_TRUE(canvas->EditorMode());
        // Read with the editor open and before the change, so that the comparison shows what
        // closing the editor did to either name.
        const QString logical = a->Instance()->Name(), physical = a->Instance()->PhysicalName();
        change();
        EXPECT_FALSE(canvas->EditorMode());
        EXPECT_FALSE(canvas->InplaceEdit()->isVisible());
        EXPECT_EQ(a->Instance()->Name(), logical);
        EXPECT_EQ(a->Instance()->PhysicalName(), physical)
            << "the editor's text does not land in the other name";
    }
}

// --- Clicks reach the document with a figure that still exists ---

TEST_F(CanvasTest, QueuedClicksCarryTheFigureAndSkipOneDeletedMeanwhile)
{
    TkrEntity *a = Box(u"通知"_s, 100, 100);
    QList<TkrDrawObject *> clicked, dbl;
    // The callbacks note the figure that is passed on. They are reached through the event loop,
    // hence the processEvents before the counts are checked.
    doc->OnChildClick = [&](TkrModelView *v, TkrDrawObject *f) {
        EXPECT_EQ(v, page);
        clicked << f;
    };
    doc->OnChildDblClick = [&](TkrModelView *, TkrDrawObject *f) { dbl << f; };
    Press(Centre(a));
    Release(Centre(a));
    // A double click arrives as press, release, double click, release. It gives two clicks and one
    // double click, so a listener hears both.
    Mouse(QEvent::MouseButtonDblClick, Centre(a));
    Release(Centre(a));
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked.size(), 2);
    ASSERT_EQ(dbl.size(), 1);
    EXPECT_EQ(dbl.first(), a);
    // Enter on a selected figure counts as a double click.
    Key(Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(dbl.size(), 2);

    // The figure goes before the queued click arrives: nothing is fired.
    clicked.clear();
    dbl.clear();
    Press(Centre(a));
    Release(Centre(a));
    Mouse(QEvent::MouseButtonDblClick, Centre(a));
    Release(Centre(a));
    // Deleting the entity takes its box along, and `a` must not be used from here on. The queued
    // clicks are still waiting for the event loop.
    delete a->Instance();
    // If the new box gets the address of the old one, a check that merely compares pointers would
    // report a click on a figure that nobody clicked.
    TkrEntity *b = Box(u"後続"_s, 100, 100); // may take the freed memory
    (void)b;
    QCoreApplication::processEvents();
    EXPECT_TRUE(clicked.isEmpty());
    EXPECT_TRUE(dbl.isEmpty());
}

// --- Middle button and edges ---

TEST_F(CanvasTest, MiddleButtonAutoScrollShowsTheMarkerAndScrollsOnTheTimer)
{
    Press(At(100, 100), Qt::NoModifier, Qt::MiddleButton);
    EXPECT_EQ(canvas->State(), msScroll);
    auto *marker = canvas->findChild<QWidget *>(u"ScrollMarker"_s);
    ASSERT_NE(marker, nullptr);
    // The marker is a small widget found by its object name. Its 8 by 8 square begins 12 pixels
    // right of and below the press.
    EXPECT_EQ(marker->geometry(), QRect(112, 112, 8, 8));
    MoveTo(At(130, 100));
    // The steps come from a timer, so the number that has run is unknown. The test waits for at
    // least one and then checks that the distance is a multiple of 5.
    EXPECT_TRUE(WaitUntil([&] { return canvas->ViewLeft() >= 5; }));
    EXPECT_EQ(canvas->ViewLeft() % 5, 0) << "5 pixels a step with the pointer 30 to the right";
    EXPECT_EQ(canvas->CursorName(), u"SCROLL_R"_s);
    // The pointer moved sideways only, so the vertical position must not drift.
    EXPECT_EQ(canvas->ViewTop(), 0);
    Release(At(130, 100), Qt::NoModifier, Qt::MiddleButton);
    EXPECT_EQ(canvas->State(), msNormal);
    // The marker has to be gone at once, without another run of the event loop.
    EXPECT_EQ(canvas->findChild<QWidget *>(u"ScrollMarker"_s), nullptr);

    // With scrolling switched off the same press is ignored, so the canvas stays in its normal
    // state.
    gOption.ScrollMode = smNone;
    Press(At(100, 100), Qt::NoModifier, Qt::MiddleButton);
    EXPECT_EQ(canvas->State(), msNormal);
}

TEST_F(CanvasTest, ABandHeldPastTheEdgeScrollsOnTheTimer)
{
    Press(At(200, 200));
    EXPECT_EQ(canvas->State(), msSelecting);
    // Twenty pixels beyond the right edge, given in viewport coordinates and not through At,
    // because the edge does not move with the page while the view scrolls.
    MoveTo(QPoint(Vp()->width() + 20, 200));
    EXPECT_TRUE(WaitUntil([&] { return canvas->ViewLeft() >= 20; }));
    Release(QPoint(Vp()->width() + 20, 200));
    const int left = canvas->ViewLeft();
    // Long enough for further timer steps, so a timer left running after the release would move
    // the view and fail the check.
    QTest::qWait(80);
    EXPECT_EQ(canvas->ViewLeft(), left) << "scrolling stops with the release";
}

TEST_F(CanvasTest, CopyAreaToolHandsTheBandInModelUnitsAndReturnsToTheArrow)
{
    QList<QRect> areas;
    QObject::connect(canvas.get(), &TkrModelViewWidget::CopyToImage, [&](const QRect &r) { areas << r; });
    TkrEntity *a = Box(u"画像"_s, 100, 100);
    // Selected beforehand, so that the check below shows the tool clearing the selection as it
    // starts.
    page->SetSelectItem(a);
    page->SetZoom(0.5f);
    canvas->SetMode(mmCopySelect);
    EXPECT_EQ(canvas->CursorName(), u"cross"_s);
    Press(At(a->Left() + 5, a->Top() + 5)); // figures are ignored
    EXPECT_EQ(canvas->State(), msCopySelecting);
    EXPECT_EQ(page->SelectItem(), nullptr);
    // The pointer first goes up and left of the start. What counts is the release, so this detour
    // must not widen the area.
    MoveTo(At(20, 30));
    Release(At(100, 80));
    ASSERT_EQ(areas.size(), 1);
    // Pixels (55, 55) - (100, 80) at zoom 0.5.
    EXPECT_EQ(areas.first(), QRect(QPoint(110, 110), QPoint(200, 160)));
    EXPECT_EQ(canvas->Mode(), mmArrow);
}

TEST_F(CanvasTest, MiddleButtonDragScrollingMakesThePageFollowThePointer)
{
    gOption.ScrollMode = smDrag;
    // The view starts inside the page, so that it can follow the pointer. The points below are
    // plain viewport coordinates, since At would change with the scrolling.
    canvas->ScrollTo(300, 300);
    Press(QPoint(200, 200), Qt::NoModifier, Qt::MiddleButton);
    EXPECT_EQ(canvas->State(), msScroll);
    EXPECT_EQ(canvas->findChild<QWidget *>(u"ScrollMarker"_s), nullptr)
        << "the marker belongs to auto-scrolling";
    MoveTo(QPoint(150, 180));
    // The pointer went 50 left and 20 up, so the view moves on by the same amounts, from 300 to
    // 350 and to 320.
    EXPECT_TRUE(WaitUntil([&] { return canvas->ViewLeft() == 350; }));
    // Gives the timer further chances. With the pointer at rest no more scrolling may happen,
    // unlike auto-scrolling, which goes on at every step.
    QTest::qWait(50);
    EXPECT_EQ(canvas->ViewLeft(), 350) << "the page moves by the pointer's travel, once";
    EXPECT_EQ(canvas->ViewTop(), 320);
    EXPECT_EQ(canvas->CursorName(), u"HAND"_s);
    Release(QPoint(150, 180), Qt::NoModifier, Qt::MiddleButton);
    EXPECT_EQ(canvas->State(), msNormal);
}

// --- Edit commands ---

TEST_F(CanvasTest, CopyPutsTheSelectionOnTheClipboardAndSelectAllTakesEveryFigure)
{
    TkrEntity *a = Box(u"複写"_s, 100, 100);
    TkrEntity *b = Box(u"別"_s, 400, 100);
    page->SetSelectItem(a);
    ASSERT_TRUE(canvas->EditCommand(TkrEditCommand::Copy));
    const QString text = QGuiApplication::clipboard()->text();
    // The clipboard carries the model as XML text. The paste tests below rely on that form when
    // they put text there themselves.
    EXPECT_TRUE(text.contains(u"<ERD"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"複写"_s));
    // Starts from one selected figure and has to end with both.
    ASSERT_TRUE(canvas->EditCommand(TkrEditCommand::SelectAll));
    EXPECT_EQ(page->Selection().Count(), 2);
    EXPECT_TRUE(page->IsSelected(b));
    EXPECT_EQ(canvas->State(), msMultiSelect);
}

TEST_F(CanvasTest, PasteOfTextThatIsNoModelShowsTheErrorAndChangesNothing)
{
    Box(u"既存"_s, 100, 100);
    // Scrolled away first, so that the last two checks can show the paste bringing the view back
    // to the corner. This happens although nothing was inserted.
    canvas->ScrollTo(300, 300);
    QGuiApplication::clipboard()->setText(u"<ERD ERD-VERSION=\"21\"/>"_s);
    ASSERT_TRUE(canvas->EditCommand(TkrEditCommand::Paste));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first().text, u"このバージョンの ZEV ファイルには対応していません。"_s);
    EXPECT_EQ(Root()->Entities().Count(), 1);
    EXPECT_EQ(canvas->ViewLeft(), 0);
    EXPECT_EQ(canvas->ViewTop(), 0);
}

TEST_F(CanvasTest, CutOnTheMainPageCopiesAndRemovesWithoutAQuestion)
{
    TkrEntity *a = Box(u"切取"_s, 100, 100);
    page->SetSelectItem(a);
    ASSERT_TRUE(canvas->EditCommand(TkrEditCommand::Cut));
    // Unlike the Delete key on the same page, a cut asks nothing; its content remains on the
    // clipboard, as the last check shows.
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(Root()->Entities().Count(), 0);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(u"切取"_s));
}

TEST_F(CanvasTest, DeleteOnASubModelAsksWithTheCheckBoxAndKeepsTheEntityWhenCleared)
{
    TkrEntity *mainBox = Box(u"共有"_s, 100, 100);
    auto *sub = new TkrModelView(doc.get());
    sub->SetCaption(u"サブ"_s);
    // A second box for the same entity on another page. Removing this one can leave the entity
    // alive, as the main page still shows it.
    auto *subBox = new TkrEntity(sub, mainBox->Instance());
    subBox->SetOrgRect(Bounds(50, 50, subBox->OrgWidth(), subBox->OrgHeight()));
    TkrModelViewWidget subCanvas(sub);
    subCanvas.resize(600, 400);
    subCanvas.show();
    sub->SetSelectItem(subBox);
    // The answerer clears the check box.
    krSetMsgBoxHandler([this](const TkrMsgRequest &r) {
        boxes.append(r);
        // Each check item carries a pointer to its value, so writing through it is how the answer
        // reaches the caller. Cleared, the box disappears from this page alone while the entity
        // and its box on the main page stay.
        for (const TkrCheckItem &item : r.items)
            *item.value = false;
        return IDYES;
    });
    subCanvas.ClearSelection();
    ASSERT_EQ(boxes.size(), 1);
    ASSERT_EQ(boxes.first().items.size(), 1);
    EXPECT_EQ(boxes.first().items.first().caption, u"全てのモデルから削除する"_s);
    EXPECT_TRUE(sub->RItems().isEmpty());
    EXPECT_EQ(Root()->Entities().Count(), 1);
    EXPECT_EQ(page->RItems().size(), 1);
}

TEST_F(CanvasTest, CopyAndPasteThroughTheClipboardWithinAndBetweenModels)
{
    TkrEntity *a = Box(u"顧客"_s, 100, 100);
    page->SetSelectItem(a);
    ASSERT_TRUE(canvas->EditCommand(TkrEditCommand::Copy));
    ASSERT_TRUE(canvas->EditCommand(TkrEditCommand::Paste));
    ASSERT_EQ(Root()->Entities().Count(), 2);
    auto *copy = dynamic_cast<TkrEntity *>(page->SelectItem());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a);
    // The name is already in use in this model, so the copy gets a number: "顧客" becomes "顧客1".
    EXPECT_EQ(copy->Instance()->Name(), u"顧客1"_s);
    // The copy would cover the original exactly, so it is set 16 units right and down: 100 becomes
    // 116.
    EXPECT_EQ(copy->OrgLeft(), 116) << "a paste onto the copied box moves aside";
    EXPECT_EQ(copy->OrgTop(), 116);
    EXPECT_EQ(page->Selection().Count(), 1);
    // The copy gets an identifier of its own, above that of the original, so the two can be told
    // apart in the same model.
    EXPECT_GT(copy->Instance()->ID(), a->Instance()->ID());

    // Into another model: its own canvas takes it.
    TkrModel other;
    auto *otherPage = new TkrModelView(&other);
    TkrModelViewWidget otherCanvas(otherPage);
    otherCanvas.resize(600, 400);
    otherCanvas.show();
    // The clipboard still holds the first copy. The receiving model is empty, so the name does not
    // clash and stays "顧客" without a number.
    ASSERT_TRUE(otherCanvas.EditCommand(TkrEditCommand::Paste));
    ASSERT_EQ(other.Instance()->Entities().Count(), 1);
    EXPECT_EQ(other.Instance()->Entities().GetItem(0)->Name(), u"顧客"_s);
    EXPECT_EQ(otherPage->RItems().size(), 1);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(CanvasTest, RestoreAsksTheWindowOnlyWhenABackupExists)
{
    QStringList asked;
    QObject::connect(canvas.get(), &TkrModelViewWidget::RestoreRequested,
                     [&](const QString &p) { asked << p; });
    // Points the backup at the tests' own folder, so the deletion below writes there.
    gOption.TempFolder = krtest::tempRoot() + u"/"_s;
    TkrEntity *a = Box(u"削除"_s, 100, 100);
    // Nothing has been deleted yet, so there is no file to offer and the signal must stay silent.
    canvas->EditCommand(TkrEditCommand::Restore);
    EXPECT_TRUE(asked.isEmpty()) << "no backup yet";
    page->SetSelectItem(a);
    answer = IDYES;
    // The deletion after Yes leaves the backup that the next Restore finds. The canvas does not
    // load it but passes the file name on through the signal.
    canvas->EditCommand(TkrEditCommand::Clear);
    EXPECT_EQ(Root()->Entities().Count(), 0);
    canvas->EditCommand(TkrEditCommand::Restore);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), doc->DelFileName());
    // The file is still there; the option alone now stops the command, so the count remains at
    // one.
    gOption.DelBackMode = false;
    canvas->EditCommand(TkrEditCommand::Restore);
    EXPECT_EQ(asked.size(), 1) << "with the backup option off the command does nothing";
}

TEST_F(CanvasTest, APressOnTheEditorRightAfterTheOpeningClickSelectsAWord)
{
    TkrEntity *a = Box(u"Sales Order"_s, 100, 100);
    canvas->SetMode(mmAttribute);
    const TRect title = a->GetAttrRect(-1);
    // Four pixels into the title, so that the second press opens the editor with the pointer over
    // the start of the text.
    const QPoint at(title.Left + 4, (title.Top + title.Bottom) / 2);
    Press(at);
    Release(at);
    Press(at); // opens the editor on the title
    Release(at);
    ASSERT_TRUE(canvas->EditorMode());
    TInplaceEdit *ed = canvas->InplaceEdit();
    // A press on the editor so soon after the click that opened it counts as the second half of a
    // double click, and that selects the word under the pointer: "Sales", not the whole "Sales
    // Order".
    QTest::mousePress(ed, Qt::LeftButton, Qt::NoModifier, QPoint(6, ed->height() / 2));
    EXPECT_EQ(ed->selectedText(), u"Sales"_s);
    EXPECT_EQ(a->Instance()->Name(), u"Sales Order"_s);
}

// --- Drag and drop ---

// Drops what the object tree would drag, as the platform delivers it.
bool DropOn(QWidget *vp, QMimeData *data, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // The order is the platform's: enter, move, drop. Both actions are offered and the target
    // picks one. The data stays the caller's, so the same object can be dropped twice.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, mods);
    QApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, mods);
    QApplication::sendEvent(vp, &move);
    // A target that refuses the move gets no drop event from a real drag either, so the helper
    // stops here and reports the refusal.
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, mods);
    QApplication::sendEvent(vp, &drop);
    return drop.isAccepted();
}

TEST_F(CanvasTest, DomainsAndAttributesDroppedOnAnEntityBecomeColumns)
{
    TkrEntity *a = Box(u"会員"_s, 100, 100);
    auto *group = new TkrDomainGroup(Root(), Root()->MaxID());
    group->SetName(u"住所系"_s);
    auto *d1 = new TkrDomain(Root(), Root()->MaxID());
    d1->SetName(u"郵便番号"_s);
    d1->SetColumnName(u"zip"_s);
    d1->SetDomainGroup(group);
    // Created between the two domains of the group but left out of it. The group's drop must skip
    // this one and still bring d1 before d2.
    auto *other = new TkrDomain(Root(), Root()->MaxID());
    other->SetName(u"金額"_s);
    auto *d2 = new TkrDomain(Root(), Root()->MaxID());
    d2->SetName(u"住所"_s);
    d2->SetDomainGroup(group);
    const TkrAttributeList &cols = a->Instance()->Attributes();
    // The caller takes over the returned object; the unique_ptr frees it when the next one is put
    // in.
    std::unique_ptr<QMimeData> data(TkrModelViewWidget::ObjectDragData(doc.get(), d1));
    // Nowhere but on an entity.
    EXPECT_FALSE(DropOn(Vp(), data.get(), At(700, 500)));
    ASSERT_TRUE(DropOn(Vp(), data.get(), Centre(a)));
    // The second drop of the same domain meets a column with that name, so the new one becomes
    // "郵便番号1". Box gave two columns, hence four after both drops.
    ASSERT_TRUE(DropOn(Vp(), data.get(), Centre(a)));
    ASSERT_EQ(cols.Count(), 4);
    EXPECT_EQ(cols.GetItem(2)->Name(), u"郵便番号"_s);
    EXPECT_EQ(cols.GetItem(2)->ColumnName(), u"ZIP"_s) << "cased by the option";
    EXPECT_EQ(cols.GetItem(2)->Domain(), d1);
    EXPECT_EQ(cols.GetItem(3)->Name(), u"郵便番号1"_s);
    // Dropping the group adds its two domains in one go, from four columns to six.
    data.reset(TkrModelViewWidget::ObjectDragData(doc.get(), group));
    ASSERT_TRUE(DropOn(Vp(), data.get(), Centre(a)));
    ASSERT_EQ(cols.Count(), 6);
    EXPECT_EQ(cols.GetItem(4)->Domain(), d1) << "the group's domains in the model's order";
    EXPECT_EQ(cols.GetItem(5)->Domain(), d2);
    // An attribute of another entity arrives with its values.
    TkrEntity *b = Box(u"会社"_s, 400, 100);
    TkrAttribute *src = b->Instance()->Attributes().GetItem(1);
    src->SetDefinition(u"説明"_s);
    // Item 1 of b is "会社名". It arrives as a copy with column name, type and definition, and
    // becomes the seventh column.
    data.reset(TkrModelViewWidget::ObjectDragData(doc.get(), src));
    ASSERT_TRUE(DropOn(Vp(), data.get(), Centre(a)));
    ASSERT_EQ(cols.Count(), 7);
    EXPECT_EQ(cols.GetItem(6)->Name(), u"会社名"_s);
    EXPECT_EQ(cols.GetItem(6)->ColumnName(), src->ColumnName());
    EXPECT_EQ(cols.GetItem(6)->DataType(), src->DataType());
    EXPECT_EQ(cols.GetItem(6)->Definition(), u"説明"_s);
    EXPECT_GT(a->OrgHeight(), 0);
}

TEST_F(CanvasTest, AnEntityDroppedOnASubModelLandsAtThePointWithItsLinks)
{
    TkrEntity *p = Box(u"得意先"_s, 40, 40);
    TkrEntity *c = Box(u"売上"_s, 400, 40);
    Link(p, c);
    auto *sub = new TkrModelView(doc.get());
    // The child is already on the sub-page before the parent is dropped, so there is something for
    // their relationship to attach to.
    auto *shown = new TkrEntity(sub, c->Instance());
    shown->SetOrgRect(Bounds(300, 300, shown->OrgWidth(), shown->OrgHeight()));
    TkrModelViewWidget subCanvas(sub);
    subCanvas.resize(700, 500);
    subCanvas.show();
    std::unique_ptr<QMimeData> data(TkrModelViewWidget::ObjectDragData(doc.get(), c->Instance()));
    EXPECT_FALSE(DropOn(subCanvas.viewport(), data.get(), QPoint(50, 50))) << "already on that page";
    data.reset(TkrModelViewWidget::ObjectDragData(doc.get(), p->Instance()));
    // The drop point becomes the top left corner of the new box, here (60, 70) at full size.
    ASSERT_TRUE(DropOn(subCanvas.viewport(), data.get(), QPoint(60, 70)));
    auto *placed = dynamic_cast<TkrEntity *>(p->Instance()->FindDrawObject(sub));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->OrgLeft(), 60);
    EXPECT_EQ(placed->OrgTop(), 70);
    // The drop names just the entity. The line comes along because the other end of the
    // relationship is already shown on this page.
    ASSERT_EQ(sub->LItems().size(), 1) << "its relationship to the entity already there";
    EXPECT_EQ(sub->LItems().first()->ChildItem(), shown);
    // Another document's object is no drop at all.
    TkrModel other;
    auto *stranger = new TkrEntityInstance(other.Instance(), other.Instance()->MaxID());
    // The data is made from another model, so its object does not belong to this page's document
    // and the drop is turned down.
    data.reset(TkrModelViewWidget::ObjectDragData(&other, stranger));
    EXPECT_FALSE(DropOn(subCanvas.viewport(), data.get(), QPoint(400, 400)));
}

TEST_F(CanvasTest, RowsMoveBetweenEntitiesAndForeignKeyRowsStay)
{
    TkrEntity *p = Box(u"親"_s, 40, 40);
    TkrEntity *a = Box(u"元"_s, 40, 300);
    TkrEntity *b = Box(u"先"_s, 400, 300);
    // Gives the source its third column, the foreign key at index 2. The rows are then key, plain,
    // foreign key.
    Link(p, a);
    const TkrAttributeList &from = a->Instance()->Attributes();
    const TkrAttributeList &to = b->Instance()->Attributes();
    ASSERT_EQ(from.Count(), 3);
    ASSERT_GT(from.GetItem(2)->FKItems().Count(), 0);
    const int before = int(to.Count());
    page->SetSelectItem(a);
    page->SelectAttrs() = {1, 2}; // a plain row and the foreign-key row
    // The last argument chooses between moving (false) and copying (true). The returned text is
    // empty when nothing was done.
    const QString text = DropRows(page, b, false);
    EXPECT_FALSE(text.isEmpty());
    // Both rows arrive in the target, which goes from 2 columns to 4, but the source loses only
    // one and goes from 3 to 2. The foreign-key row is needed there by its relationship.
    ASSERT_EQ(to.Count(), before + 2);
    EXPECT_EQ(to.GetItem(before)->Name(), u"元名"_s);
    EXPECT_FALSE(to.GetItem(before)->IsPrimaryKey());
    EXPECT_EQ(from.Count(), 2) << "the foreign-key row stays in the source";
    EXPECT_GT(from.GetItem(1)->FKItems().Count(), 0);
    EXPECT_EQ(page->SelectItem(), b);
    // A copy keeps the source rows; a drop on the source itself does nothing.
    page->SetSelectItem(a);
    page->SelectAttrs() = {0};
    // A copy leaves the source at 2 columns while the target grows to 5, with the copied key at
    // index 4.
    DropRows(page, b, true);
    EXPECT_EQ(from.Count(), 2);
    EXPECT_EQ(to.Count(), before + 3);
    EXPECT_EQ(to.GetItem(before + 2)->Name(), u"元ID"_s);
    page->SetSelectItem(a);
    page->SelectAttrs() = {0};
    EXPECT_TRUE(DropRows(page, a, false).isEmpty());
    EXPECT_EQ(from.Count(), 2);
    // Another canvas's rows are refused.
    QMimeData foreign;
    // The format is the one for rows, but the content was not made by this canvas, so the drop
    // must be refused even though the pointer is over an entity.
    foreign.setData(u"application/x-krerano-rows"_s, "12345");
    EXPECT_FALSE(DropOn(Vp(), &foreign, Centre(b)));
}

TEST_F(CanvasTest, GridDotsFromTheGridLineBeforeTheAreaAndNoneCloserThanEightPixels)
{
    // A white page, so a pixel that is not white must belong to the grid.
    page->SetLColor(0x00FFFFFF);
    page->SetShowGrid(true);
    page->SetGridSizeX(16);
    page->SetGridSizeY(16);
    // Renders the viewport alone, so image pixels and viewport coordinates match. It is called
    // again after each change, as the picture does not follow the page.
    auto grab = [&] {
        QImage img(Vp()->size(), QImage::Format_RGB32);
        Vp()->render(&img);
        return img;
    };
    QImage img = grab();
    const QColor white(255, 255, 255);
    // Dots lie where both coordinates are multiples of 16: (16, 16) and (32, 48) have one, while
    // the neighbour (17, 16) and the middle (24, 24) do not.
    EXPECT_NE(img.pixelColor(16, 16), white);
    EXPECT_NE(img.pixelColor(32, 48), white);
    EXPECT_EQ(img.pixelColor(17, 16), white);
    EXPECT_EQ(img.pixelColor(24, 24), white);
    page->SetGridSizeX(4);
    page->SetGridSizeY(4);
    img = grab();
    EXPECT_EQ(img.pixelColor(16, 16), white) << "4 pixels apart: no grid at all";
    // The distance that counts is the one on the screen: 4 units at zoom 2 make 8 pixels, which is
    // just enough. There are dots at 16 and 24, and none at 20 between them.
    page->SetZoom(2.0f);
    img = grab();
    EXPECT_NE(img.pixelColor(16, 16), white) << "at zoom 2 the dots are 8 pixels apart";
    EXPECT_NE(img.pixelColor(24, 16), white);
    EXPECT_EQ(img.pixelColor(20, 16), white);
    // Page lines without an installed printer: none, and nothing fails.
    page->SetShowGrid(false);
    page->SetShowPage(true);
    page->PrintOption.Zoom = 0;
    img = grab();
    EXPECT_EQ(img.pixelColor(0, 50), white);
    EXPECT_EQ(img.pixelColor(50, 0), white);
}

TEST_F(CanvasTest, DraggingASegmentOfASelectedLinkMovesItWithinTheBoxes)
{
    TkrEntity *a = Box(u"左"_s, 40, 100);
    // The second box stands 200 lower, so the route has to step down between them: across,
    // upright, across.
    TkrEntity *b = Box(u"右"_s, 500, 300);
    TkrRelation *r = Link(a, b);
    const TPointList before = r->Line().OrgPoints();
    ASSERT_GE(before.size(), 4) << "a route with a bend";
    // The middle segment of a left-right route is upright.
    const int n = 1;
    ASSERT_EQ(before[n].x(), before[n + 1].x());
    page->SetSelectItem(r);
    // The middle of the upright piece, well away from the handles at the ends. The link must be
    // selected before the press; on an unselected link the press would merely select it.
    const QPoint mid = At(before[n].x(), (before[n].y() + before[n + 1].y()) / 2);
    Press(mid);
    EXPECT_EQ(canvas->State(), msRelationSizingL);
    MoveTo(mid + QPoint(30, 0));
    Release(mid + QPoint(30, 0));
    // Both ends of the piece move by 30, so it stays upright. The pieces beside it grow or shrink,
    // and the route's end on the box does not move.
    EXPECT_EQ(r->Line().OrgPoints()[n].x(), before[n].x() + 30);
    EXPECT_EQ(r->Line().OrgPoints()[n + 1].x(), before[n].x() + 30);
    EXPECT_EQ(r->Line().OrgPoints().first(), before.first());
    ASSERT_TRUE(page->CanUndo());
    page->Undo();
    EXPECT_EQ(r->Line().OrgPoints(), before);
}

TEST_F(CanvasTest, ACanvasOnAPageWithoutAValidZoomTakesFullSize)
{
    // Set before the page is made, so that the page starts out with a value outside the usual
    // zooms. The canvas then falls back to 1.0.
    gOption.ZoomSize = 7.5;
    auto *odd = new TkrModelView(doc.get());
    TkrModelViewWidget w(odd);
    EXPECT_FLOAT_EQ(odd->Zoom(), 1.0f);
    // The scroll range and the visible part together make up the page's width of 16384, which
    // confirms that the layout uses full size and not 7.5.
    EXPECT_EQ(w.horizontalScrollBar()->maximum() + w.viewport()->width(), 16384);
}

TEST_F(CanvasTest, DraggedLinkEndsChangeSidesBeyondTheBoxAndFreeEndsStayLevelWithShift)
{
    TkrEntity *a = Box(u"甲"_s, 40, 200);
    TkrEntity *b = Box(u"乙"_s, 500, 200);
    TkrRelation *r = Link(a, b);
    // A separate copy of the route. The calls below work on it and leave the relationship on the
    // page as it is.
    TkrConnectLine line(page);
    line.Assign(r->Line());
    ASSERT_EQ(line.ChildAnchor(), akLeft);
    // Far above the child box: more beyond its top than beyond its left side.
    DragLinePoint(page, line, msRelationSizingC, 2, false, b->Left() + 5, b->Top() - 80);
    EXPECT_EQ(line.ChildAnchor(), akTop);
    // Along the top side the end slides with the pointer.
    DragLinePoint(page, line, msRelationSizingC, 2, false, b->Left() + 20, b->Top() - 2);
    EXPECT_EQ(line.ChildAnchor(), akTop);
    // At full size the pointer's 20 pixels from the left edge are also 20 model units, so the end
    // lies right below it.
    EXPECT_EQ(line.ChildPos().x(), b->OrgLeft() + 20);
    // The centre handle moves nothing.
    const TPointList before = line.OrgPoints();
    DragLinePoint(page, line, msRelationSizingC, 1, false, 0, 0);
    EXPECT_EQ(line.OrgPoints(), before);

    auto *free = new TkrShapeLine(page);
    TkrConnectLine fl(page);
    fl.Assign(free->Line());
    fl.SetParentPos({100, 100});
    // From (100, 100) the pointer is 200 across and 10 down. The larger distance wins, so y is
    // held at 100.
    DragLinePoint(page, fl, msRelationSizingC, 2, true, 300, 110);
    EXPECT_EQ(fl.ChildPos(), QPoint(300, 100)) << "Shift keeps the line level";
    // Now 5 across and 300 down, so the line turns upright and x is held at 100.
    DragLinePoint(page, fl, msRelationSizingC, 2, true, 105, 400);
    EXPECT_EQ(fl.ChildPos(), QPoint(100, 400)) << "or upright";
    DragLinePoint(page, fl, msRelationSizingC, 2, false, 20000, -5);
    // Both coordinates are limited on their own: 20000 is cut to the page's 16384 and -5 is raised
    // to 0.
    EXPECT_EQ(fl.ChildPos(), QPoint(16384, 0)) << "free ends stay on the page";
}

TEST_F(CanvasTest, TheHintNamesTheBoxUnderThePointer)
{
    TkrEntity *a = Box(u"Order"_s, 100, 100);
    MoveTo(Centre(a));
    // The hint joins logical and physical name, so both can be read whichever model the page
    // shows.
    EXPECT_EQ(Vp()->toolTip(), u"Order - ORDER"_s);
    MoveTo(At(700, 500));
    EXPECT_TRUE(Vp()->toolTip().isEmpty());
}

// --- A picture of the canvas ---

TEST_F(CanvasTest, CanvasRendersWithHandlesAHighlightedLinkAndTheEditorOpen)
{
    // Registers the font before anything is drawn, so that the picture does not depend on which
    // Japanese fonts the machine has.
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    TkrEntity *a = Box(u"顧客"_s, 40, 40);
    TkrEntity *b = Box(u"注文"_s, 380, 60);
    TkrEntity *c = Box(u"商品"_s, 380, 330);
    Link(a, b, rtIdentifying);
    Link(c, b);
    page->SetShowGrid(true);
    page->SetGridSizeX(16);
    page->SetGridSizeY(16);
    page->SetSelectItem(b);
    page->HighlightSelectItem();
    page->SelectAttrs() = {-1};
    Key(Qt::Key_F2);
    ASSERT_TRUE(canvas->EditorMode());
    // Lets the pending updates run, so the picture shows the editor and the handles in their final
    // places.
    QApplication::processEvents();
    QImage img(canvas->size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    canvas->render(&img);
    // Stored beside the test program, where it can be looked at after a run.
    const QString path = QCoreApplication::applicationDirPath() + u"/krerano-canvas.png"_s;
    ASSERT_TRUE(img.save(path));
    // Not blank: ink in the boxes and yellow handles around the selection.
    const krtest::Ink ink = krtest::inkIn(img, QRect(a->Left(), a->Top(), a->Width(), a->Height()));
    // A loose lower limit: text and frame give far more dark pixels than stray marks would, and
    // the exact number depends on the font.
    EXPECT_GT(ink.pixels, 50);
    int yellow = 0;
    for (int n = 0; n < 8; ++n) {
        const QRect g = canvas->GrabRect(n);
        if (img.pixelColor(g.center()) == QColor(255, 255, 0))
            ++yellow;
    }
    // Six of the eight handles are enough, since the open editor or a link may cover some of them.
    EXPECT_GE(yellow, 6);
    EXPECT_TRUE(canvas->InplaceEdit()->isVisible());
    EXPECT_TRUE(krtest::drawnInJapaneseFont(u"顧客"_s, a->Font().toQFont()));
}

// --- Faults met as a new user meets them ---

TEST_F(CanvasTest, ASubtypeDrawnOnASubModelIsJoinedToBothEntitiesOnTheMainPageToo)
{
    TkrEntity *super = Box(u"社員"_s, 40, 40);
    TkrEntity *kind = Box(u"正社員"_s, 40, 400);
    auto *sub = new TkrModelView(doc.get());
    sub->SetCaption(u"サブ"_s);
    // Without the shadow a box has the same size on both pages, which keeps the two layouts alike.
    sub->SetShowShadow(false);
    auto *subSuper = new TkrEntity(sub, super->Instance());
    subSuper->SetOrgRect(Bounds(300, 40, subSuper->OrgWidth(), subSuper->OrgHeight()));
    auto *subKind = new TkrEntity(sub, kind->Instance());
    subKind->SetOrgRect(Bounds(300, 400, subKind->OrgWidth(), subKind->OrgHeight()));
    // The helpers read the `canvas` member, so replacing it makes Drag and Centre work on the
    // sub-page. The old widget is destroyed by the assignment, while its page and boxes stay in
    // the model.
    canvas = std::make_unique<TkrModelViewWidget>(sub);
    canvas->resize(820, 620);
    canvas->show();
    canvas->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
    canvas->SetMode(mmSubType);
    Drag(Centre(subSuper), Centre(subKind));
    ASSERT_EQ(Root()->SubTypes().Count(), 1);
    TkrSubTypeInstance *st = Root()->SubTypes().GetItem(0);
    struct Shown
    {
        TkrModelView *on;
        TkrEntity *parent, *child;
    };
    // The subtype was drawn on the second page, but both pages show the two entities. Each page
    // must therefore have a junction of its own, joined to its own boxes and not to those of the
    // other page.
    for (const Shown &s : {Shown{page, super, kind}, Shown{sub, subSuper, subKind}}) {
        auto *junction = dynamic_cast<TkrSubType *>(st->FindDrawObject(s.on));
        ASSERT_NE(junction, nullptr) << s.on->Caption().toStdString();
        QList<TkrRectObject *> parents, children;
        for (TkrLineObject *l : junction->Connects()) {
            // The direction of a line tells its part: one that ends at the junction comes from the
            // supertype, one that starts there leads to a subtype. The comparison with one-element
            // lists also catches a line drawn twice.
            if (l->ChildItem() == junction)
                parents << l->ParentItem();
            else
                children << l->ChildItem();
        }
        EXPECT_EQ(parents, QList<TkrRectObject *>{s.parent}) << s.on->Caption().toStdString();
        EXPECT_EQ(children, QList<TkrRectObject *>{s.child}) << s.on->Caption().toStdString();
    }
    const QString saved = krtest::Xml([this](TkrXmlWriter &w) { page->SaveToXML(w); });
    // One entry for each of the two lines, so the main page keeps the joined subtype when it is
    // saved.
    EXPECT_EQ(saved.count(u"<SRELATION"_s), 2) << saved.toStdString();
    EXPECT_TRUE(boxes.isEmpty());
}

// The window's tree hears of a drawn link once, when the child already
// carries the foreign key, however many pages show the link.
TEST_F(CanvasTest, ADrawnRelationshipIsAnnouncedOnceAfterItsForeignKeyExists)
{
    TkrEntity *dept = Box(u"部門"_s, 40, 40);
    TkrEntity *emp = Box(u"社員"_s, 40, 400);
    auto *sub = new TkrModelView(doc.get());
    // Both entities are shown on the second page too, so the new relationship gets a second line
    // there. That line must not cause a second announcement.
    new TkrEntity(sub, dept->Instance());
    auto *subEmp = new TkrEntity(sub, emp->Instance());
    subEmp->SetOrgRect(Bounds(40, 400, subEmp->OrgWidth(), subEmp->OrgHeight()));
    QList<TkrDrawObject *> told;
    bool keyThere = false;
    doc->OnChildCreate = [&](TkrModelView *, TkrDrawObject *f) {
        told << f;
        // Looks at the columns while the call is running. A key added after the announcement would
        // leave the flag false, since a listener reading the entity at that moment would have
        // missed it.
        for (TkrAttribute *a : emp->Instance()->Attributes())
            keyThere = keyThere || a->FKItems().Count() > 0;
    };
    canvas->SetMode(mmRelationNonIdent);
    Drag(Centre(dept), Centre(emp));
    ASSERT_EQ(Root()->Relations().Count(), 1);
    // Confirms that there really are two lines; otherwise a single call would prove nothing.
    EXPECT_EQ(Root()->Relations()[0]->DrawObjects().size(), 2) << "both pages show the link";
    ASSERT_EQ(told.size(), 1);
    auto *line = dynamic_cast<TkrRelation *>(told.first());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Instance()->RelationType(), rtNonIdentifying);
    EXPECT_TRUE(keyThere);
}

TEST_F(CanvasTest, ARenameRefusedAsADuplicateKeepsTheOldNames)
{
    TkrEntity *a = Box(u"Order"_s, 100, 100);
    Box(u"Item"_s, 400, 100);
    page->SetSelectItem(a);
    page->SelectAttrs() = {-1};
    Key(Qt::Key_F2);
    ASSERT_TRUE(canvas->EditorMode());
    // Typed a letter at a time: the names follow until the text is taken.
    QTest::keyClicks(canvas->InplaceEdit(), u"Item"_s);
    // "I", "It" and "Ite" are free names and reach the model one after the other. The last letter
    // makes "Item", which is taken, so the model stays at "Ite" while the editor shows the full
    // word.
    EXPECT_EQ(a->Instance()->Name(), u"Ite"_s);
    Key(Qt::Key_Return, Qt::NoModifier, canvas->InplaceEdit());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first().text, u"同じエンティティ名が既に存在しています。"_s);
    // Ending the edit must not leave the half-typed "Ite" behind. Both names go back to what they
    // were when the editor opened, the physical one included, as it may have followed the typing.
    EXPECT_EQ(a->Instance()->Name(), u"Order"_s);
    EXPECT_EQ(a->Instance()->PhysicalName(), u"ORDER"_s);
    EXPECT_FALSE(canvas->EditorMode());
}

TEST_F(CanvasTest, EscapeCancelsAnInPlaceEditAndAClickAwayCommitsIt)
{
    TkrEntity *a = Box(u"顧客"_s, 100, 100);
    TkrAttribute *col = a->Instance()->Attributes().GetItem(1);
    struct Case
    {
        // The getters let one loop serve the title, whose names belong to the entity, and row 1,
        // whose names belong to the column.
        int row;
        std::function<QString()> logical, physical;
    };
    const Case cases[] = {
        {-1, [&] { return a->Instance()->Name(); }, [&] { return a->Instance()->PhysicalName(); }},
        {1, [&] { return col->Name(); }, [&] { return col->ColumnName(); }},
    };
    for (const Case &c : cases) {
        // Taken before the editor opens. Typing changes the model at once, as the check below
        // shows, so Escape has to restore stored values and cannot just close the editor.
        const QString logical = c.logical(), physical = c.physical();
        page->SetSelectItem(a);
        page->SelectAttrs() = {c.row};
        Key(Qt::Key_F2);
        ASSERT_TRUE(canvas->EditorMode());
        Type(canvas->InplaceEdit(), u"取消"_s);
        EXPECT_EQ(c.logical(), u"取消"_s);
        Key(Qt::Key_Escape, Qt::NoModifier, canvas->InplaceEdit());
        EXPECT_FALSE(canvas->EditorMode()) << c.row;
        EXPECT_FALSE(canvas->InplaceEdit()->isVisible());
        EXPECT_EQ(c.logical(), logical) << c.row;
        EXPECT_EQ(c.physical(), physical) << c.row;
    }
    // A click on the empty page ends editing and keeps what was typed.
    page->SetSelectItem(a);
    page->SelectAttrs() = {-1};
    Key(Qt::Key_F2);
    Type(canvas->InplaceEdit(), u"得意先"_s);
    // The press on the empty page ends the editing from outside. Here the typed name stays, in
    // contrast to Escape.
    Press(At(700, 500));
    Release(At(700, 500));
    EXPECT_FALSE(canvas->EditorMode());
    EXPECT_EQ(a->Instance()->Name(), u"得意先"_s);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(CanvasTest, APrintableKeyOnASelectedTitleStartsNoEdit)
{
    TkrEntity *a = Box(u"在庫"_s, 100, 100);
    canvas->SetMode(mmAttribute);
    const TRect title = a->GetAttrRect(-1);
    const QPoint at((title.Left + title.Right) / 2, (title.Top + title.Bottom) / 2);
    // The row's rectangle is in page pixels, so At takes off the scroll position.
    Press(At(at.x(), at.y()));
    Release(At(at.x(), at.y()));
    ASSERT_EQ(page->SelectAttrs(), QList<int>{-1});
    ASSERT_FALSE(canvas->EditorMode());
    QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : canvas.get(), u"+a"_s);
    Type(QApplication::focusWidget() ? QApplication::focusWidget() : canvas.get(), u"あ"_s);
    EXPECT_FALSE(canvas->EditorMode());
    EXPECT_EQ(a->Instance()->Name(), u"在庫"_s);
    // F2 starts it.
    Key(Qt::Key_F2);
    EXPECT_TRUE(canvas->EditorMode());
}

TEST_F(CanvasTest, UndoRightAfterAPasteRemovesWhatWasPasted)
{
    TkrEntity *a = Box(u"顧客"_s, 100, 100);
    const TRect at = a->OrgRect();
    page->SetSelectItem(a);
    ASSERT_TRUE(canvas->EditCommand(TkrEditCommand::Copy));
    ASSERT_TRUE(canvas->EditCommand(TkrEditCommand::Paste));
    ASSERT_EQ(Root()->Entities().Count(), 2);
    QList<TkrDrawObject *> gone;
    // Collects the figures reported as removed. The pointers are compared later but not followed,
    // because the copy is gone by then.
    doc->OnChildDestroy = [&](TkrModelView *, TkrDrawObject *f) { gone << f; };
    TkrDrawObject *copy = page->SelectItem();
    ASSERT_TRUE(page->CanUndo());
    canvas->EditCommand(TkrEditCommand::Undo);
    EXPECT_EQ(Root()->Entities().Count(), 1);
    EXPECT_EQ(Root()->Entities().GetItem(0), a->Instance());
    EXPECT_EQ(page->RItems(), QList<TkrRectObject *>{a});
    EXPECT_EQ(a->OrgRect(), at);
    EXPECT_EQ(gone, QList<TkrDrawObject *>{copy}) << "the window hears the copy go";
    // Nothing is left to undo, so the paste was a single step that covers the entity and its box
    // together.
    EXPECT_FALSE(page->CanUndo());

    // Pasted rows go again as well; after a move the move is undone first.
    page->SetSelectItem(a);
    page->SelectAttrs() = {1};
    ASSERT_TRUE(canvas->EditCommand(TkrEditCommand::Copy));
    // Clears the row selection and keeps the box selected, so the paste adds the copied column to
    // that entity: 2 columns become 3.
    page->SelectAttrs().clear();
    ASSERT_TRUE(canvas->EditCommand(TkrEditCommand::Paste));
    ASSERT_EQ(a->Instance()->Attributes().Count(), 3);
    canvas->EditCommand(TkrEditCommand::Undo);
    EXPECT_EQ(a->Instance()->Attributes().Count(), 2);
    page->SetSelectItem(a);
    ASSERT_TRUE(canvas->EditCommand(TkrEditCommand::Paste));
    ASSERT_EQ(a->Instance()->Attributes().Count(), 3);
    page->SetSelectItem(a);
    // Adds a newer step on top of the paste. The undo that follows takes back that step alone, so
    // the box returns to its place and the pasted column stays.
    page->MoveSelection(10, 0);
    canvas->EditCommand(TkrEditCommand::Undo);
    EXPECT_EQ(a->OrgRect(), at);
    EXPECT_EQ(a->Instance()->Attributes().Count(), 3) << "only the move is undone";
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(CanvasTest, AClickWithALinkToolCreatesNothingSaysNothingAndKeepsTheTool)
{
    TkrEntity *a = Box(u"部署"_s, 40, 40);
    for (TkrModelViewMode mode : {mmRelationIdent, mmRelationNonIdent, mmSubType}) {
        canvas->SetMode(mode);
        Press(Centre(a));
        // One pixel in each direction remains a click, where five pixels already made a drag in
        // the self-relationship test above.
        MoveTo(Centre(a) + QPoint(1, 1)); // a hand's jitter
        Release(Centre(a) + QPoint(1, 1));
        EXPECT_EQ(Root()->Relations().Count(), 0);
        EXPECT_EQ(Root()->SubTypes().Count(), 0);
        EXPECT_TRUE(boxes.isEmpty()) << mode;
        // The tool stays active although figures normally return it to the arrow, because a click
        // made no figure and the user can simply try again.
        EXPECT_EQ(canvas->Mode(), mode);
        EXPECT_EQ(canvas->State(), msNormal);
    }
}

TEST_F(CanvasTest, TheTextToolAsksForTheTextOfTheNewFigureAtOnce)
{
    QList<TkrDrawObject *> dbl;
    doc->OnChildDblClick = [&](TkrModelView *, TkrDrawObject *f) { dbl << f; };
    canvas->SetMode(mmShapeText);
    Press(At(200, 200));
    Release(At(200, 200));
    // The request for the text is sent as a double click through the event loop, so it comes some
    // time after the release and is waited for.
    ASSERT_TRUE(WaitUntil([&] { return !dbl.isEmpty(); }));
    auto *text = dynamic_cast<TkrShape *>(dbl.first());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->ShapeType(), stText);
    EXPECT_EQ(page->SelectItem(), text);
    // The other shape tools ask nothing.
    dbl.clear();
    canvas->SetMode(mmShapeRectangle);
    Press(At(400, 400));
    Release(At(400, 400));
    // Runs the queue before checking that it brought nothing; without this the check would pass
    // even if a request were still waiting.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dbl.isEmpty());
}

TEST_F(CanvasTest, AClickOnALinkRecordsNoStepToUndo)
{
    TkrEntity *a = Box(u"親"_s, 40, 200);
    TkrEntity *b = Box(u"子"_s, 500, 200);
    TkrRelation *r = Link(a, b);
    // Laying out the boxes may have recorded steps of its own, so the buffer is emptied and what
    // it holds later comes from the clicks.
    page->ClearUndo();
    // A point on the route itself, in page pixels, so that the press hits the line and not the
    // empty page beside it.
    const QPoint mid = GetPolyLineCenter(r->Line().Points());
    const QPoint at = At(mid.x(), mid.y());
    Press(at);
    Release(at);
    ASSERT_EQ(page->SelectItem(), r);
    EXPECT_EQ(page->UndoBuffer().Count(), 0);
    EXPECT_FALSE(page->CanUndo());
    // The link is selected now, so this press could begin dragging a piece of the route. Released
    // on the same spot, it moved nothing and must record nothing.
    Press(at);
    Release(at);
    EXPECT_FALSE(page->CanUndo()) << "a second click on the selected link neither";
}

// A page that counts the undo records made while its buffer takes them.
class RecordingPage : public TkrModelView
{
public:
    using TkrModelView::TkrModelView;
    void RecordRectObject(TkrRectObject *F) override
    {
        // The buffer can be locked while figures are changed on purpose without a record. Such
        // calls are passed on but not counted, as they leave no step behind.
        if (!UndoBuffer().Locked())
            ++records;
        // The base does the real work in either case, so the page behaves as usual and the class
        // merely watches.
        TkrModelView::RecordRectObject(F);
    }
    // Grows from the moment the page exists. A test has to set it to zero after its layout to
    // count a single action.
    int records = 0;
};

TEST_F(CanvasTest, TheChildGrowingForItsNewKeyRecordsNoUndoStep)
{
    auto *drawn = new RecordingPage(doc.get());
    drawn->SetShowShadow(false);
    // Placed on the recording page and not on the fixture's, which is why Box takes the page as a
    // last argument.
    TkrEntity *dept = Box(u"部門"_s, 40, 40, drawn);
    TkrEntity *emp = Box(u"社員"_s, 40, 400, drawn);
    for (const QString &col : {u"住所"_s, u"電話"_s, u"入社日"_s})
        Attr(emp->Instance(), col);
    // Five columns are now laid out, so the height taken next is the box's full one and a later
    // growth can come only from the key row.
    emp->CalcSize();
    const int before = emp->OrgHeight();
    canvas = std::make_unique<TkrModelViewWidget>(drawn);
    canvas->resize(820, 620);
    canvas->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
    // The layout above may have been recorded, so the count starts anew right before the drag.
    drawn->records = 0;
    canvas->SetMode(mmRelationIdent);
    Drag(Centre(dept), Centre(emp));
    ASSERT_EQ(Root()->Relations().Count(), 1);
    EXPECT_GT(emp->OrgHeight(), before) << "the child grew for its key row";
    // Two views of the same rule: no record was attempted while the buffer was open, and the
    // buffer is in fact empty. An undo step holding just the child's former size would shrink the
    // box below its rows.
    EXPECT_EQ(drawn->records, 0);
    EXPECT_EQ(drawn->UndoBuffer().Count(), 0);
}

} // namespace
