// A designer's session from start to reopening, clicked and typed through the
// main window, and a picture of the main window with a three-page model.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QXmlStreamReader>

#include "app/ferd.h"
#include "app/fmain.h"
#include "common/krenv.h"
#include "common/kroption.h"
#include "diagram/entitybox.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "diagram/relationline.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/relationship.h"
#include "model/subtype.h"
#include "support/cjkcheck.h"
#include "support/msgboxrecorder.h"
#include "apptestutil.h"

using namespace Qt::StringLiterals;

namespace {

// Drives the main window as a user would, with actions, mouse events on the canvas and typed text,
// and reads the result from both the model and the tree. The helpers turn figures into canvas
// positions and tree branches into lists of texts.
class UserScenario : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because it makes the main window that the wait below needs.
        MainWindowFixture::SetUp();
        // Entities are listed without their detail folders by default. A test that looks at
        // attributes in the tree turns the option on before it loads its model.
        gOption.ShowAttr = false;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    }

    static void Mouse(TkrModelViewWidget *c, QEvent::Type type, QPoint pos) { krtest::CanvasMouse(c, type, pos); }
    // Turns page coordinates into viewport ones by taking off the scroll position: a centre at x =
    // 500 with ViewLeft 120 gives 380. A figure outside the view gives a point outside the
    // viewport, so scroll it in first.
    static QPoint Centre(TkrModelViewWidget *c, const TkrDrawObject *f)
    {
        return {f->CenterX() - c->ViewLeft(), f->CenterY() - c->ViewTop()};
    }
    // Press and release at one point with no move between, so the canvas takes it as a click and
    // not as a drag.
    static void Click(TkrModelViewWidget *c, QPoint p)
    {
        Mouse(c, QEvent::MouseButtonPress, p);
        Mouse(c, QEvent::MouseButtonRelease, p);
    }
    // Sends the text as an input method would commit it, in one piece, since Japanese text has no
    // key presses of its own to simulate. The event is handled before sendEvent returns, and the
    // text replaces what is selected.
    static void Type(QWidget *to, const QString &text)
    {
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(to, &e);
    }
    // Finds a top-level folder by its text. A missing folder gives one marker entry and an empty
    // folder an empty list, so the two can be told apart; a test that checks only the size must
    // bear in mind that the marker counts as one.
    static QStringList Children(QTreeView *view, const QString &folder)
    {
        QAbstractItemModel *m = view->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex f = m->index(r, 0);
            if (f.data().toString() == folder) {
                QStringList out;
                for (int i = 0; i < m->rowCount(f); ++i)
                    out << m->index(i, 0, f).data().toString();
                return out;
            }
        }
        return {u"(no folder)"_s};
    }
    static QStringList PageChildren(QTreeView *view, const QString &page)
    {
        QAbstractItemModel *m = view->model();
        // The branch of pages is taken to be the last top-level row, so it has to be switched on
        // before this is called.
        const QModelIndex models = m->index(m->rowCount() - 1, 0);
        for (int i = 0; i < m->rowCount(models); ++i) {
            const QModelIndex p = m->index(i, 0, models);
            if (p.data().toString() == page) {
                QStringList out;
                for (int j = 0; j < m->rowCount(p); ++j)
                    out << m->index(j, 0, p).data().toString();
                return out;
            }
        }
        return {u"(no page)"_s};
    }

};

// Follows two models through one session: one drawn from nothing and saved under a new name, one
// loaded from a copy and given a further box on its second page. Both windows are then closed and
// reopened, so the checks at the end can only pass on what the files hold.
TEST_F(UserScenario, DrawSaveCopyToAPageReopenFromTheRecentMenu)
{
    // A new model; two entities placed with the tool.
    Trigger("actFileNew");
    TfrmERD *w = main->GetActiveWindow();
    ASSERT_TRUE(w);
    TkrModelViewWidget *canvas = w->ActiveCanvas();
    TkrModelView *page = canvas->Page();
    // The tool is triggered anew for each entity, since it falls back to the arrow after one
    // placing. The points lie 360 pixels apart so that the boxes sit side by side.
    for (QPoint at : {QPoint(60, 60), QPoint(420, 60)}) {
        Trigger("actDiagramEntity");
        EXPECT_EQ(canvas->Mode(), mmEntity);
        Click(canvas, at);
        EXPECT_TRUE(main->Action(u"actDiagramArrow"_s)->isChecked()) << "the tool returns to the arrow";
    }
    TkrModelInstance *root = w->Model()->Instance();
    // Counted twice because placing makes two things: the entity in the model and its box on the
    // page.
    ASSERT_EQ(root->Entities().Count(), 2);
    ASSERT_EQ(page->Entities().Count(), 2);
    TkrEntity *parent = page->Entities().GetItem(0);
    TkrEntity *child = page->Entities().GetItem(1);

    // Joined by an identifying relationship.
    Trigger("actDiagramRelationI");
    // The drag decides the roles: the box where it starts becomes the parent and the box where it
    // ends the child, which the reopened file is checked for later.
    Mouse(canvas, QEvent::MouseButtonPress, Centre(canvas, parent));
    Mouse(canvas, QEvent::MouseMove, Centre(canvas, parent) + QPoint(10, 10));
    Mouse(canvas, QEvent::MouseMove, Centre(canvas, child));
    Mouse(canvas, QEvent::MouseButtonRelease, Centre(canvas, child));
    ASSERT_EQ(root->Relations().Count(), 1);
    EXPECT_EQ(root->Relations()[0]->RelationType(), rtIdentifying);

    // Renamed in place: select the child's title, F2, type, Enter.
    Click(canvas, Centre(canvas, child));
    // -1 stands for the title and not for an attribute row, so F2 opens the editor on the entity's
    // name.
    page->SelectAttrs() = {-1};
    QTest::keyClick(canvas, Qt::Key_F2);
    ASSERT_TRUE(canvas->EditorMode());
    // The whole old name is selected first, so the typed text replaces it and is not added to it.
    QTest::keyClick(canvas->InplaceEdit(), Qt::Key_A, Qt::ControlModifier);
    Type(canvas->InplaceEdit(), u"受注明細"_s);
    QTest::keyClick(canvas->InplaceEdit(), Qt::Key_Return);
    EXPECT_EQ(child->Instance()->Name(), u"受注明細"_s);
    // Kept as text, because the entity itself is gone once the window is closed.
    const QString parentName = parent->Instance()->Name();

    // Saved: a model never saved goes through Save As.
    const QString drawn = dir.path() + u"/drawn.zev"_s;
    // The name the Save As step is to come back with; it must be set before the save is triggered.
    saveName = drawn;
    Trigger("actFileSave");
    EXPECT_EQ(w->Model()->FileName(), drawn);
    EXPECT_FALSE(w->Model()->Modified());
    EXPECT_EQ(w->CaptionText(), u"drawn.zev - メインモデル"_s);

    // A model with pages: a box of the first page copied to the second.
    const QString pages = dir.path() + u"/pages.zev"_s;
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/diagram_pages.zev"_s, pages));
    // QFile::copy takes over the permissions of the source, so a copy of a read-only file could
    // not be saved later on.
    QFile(pages).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    TfrmERD *pw = main->LoadFile(pages);
    ASSERT_TRUE(pw);
    TkrModel *doc = pw->Model();
    ASSERT_GE(doc->ModelViewCount(), 2);
    TkrModelView *first = doc->ModelView(0), *second = doc->ModelView(1);
    pw->Pages()->setCurrentIndex(0);
    TkrEntity *box = nullptr;
    // Looks for an entity the second page does not show yet. With one that has a box there
    // already, the copy would have nothing to add and the test would prove nothing.
    for (TkrEntity *e : first->Entities())
        if (!e->Instance()->FindDrawObject(second)) {
            box = e;
            break;
        }
    ASSERT_TRUE(box) << "the first page shows an entity the second does not";
    // Both names are kept, because the tree may list the entity by either, depending on the model
    // type of the active page.
    const QStringList boxNames{box->Instance()->Name(), box->Instance()->PhysicalName()};
    const QString boxName = boxNames.first();
    TkrModelViewWidget *firstCanvas = pw->Canvas(first);
    // The page is scrolled before the centre is worked out, as a position taken earlier would be
    // off by the distance scrolled.
    firstCanvas->ScrollInView(box);
    Click(firstCanvas, Centre(firstCanvas, box));
    ASSERT_EQ(first->SelectItem(), box);
    // Built after the click, so that the menu is made for the selected box. The caller holds the
    // menu and frees it at the end of the test.
    std::unique_ptr<QMenu> menu(pw->BuildCanvasMenu());
    QAction *add = menu->findChild<QAction *>(u"mnuAddModel"_s);
    ASSERT_TRUE(add && add->isEnabled());
    QAction *target = nullptr;
    // The submenu names its pages by caption, so the entry is found by the second page's caption
    // and not by its position.
    for (QAction *a : add->menu()->actions())
        if (a->text() == second->Caption())
            target = a;
    ASSERT_TRUE(target && target->isEnabled());
    target->trigger();
    ASSERT_TRUE(box->Instance()->FindDrawObject(second));
    EXPECT_EQ(doc->ActiveModelView(), second);
    EXPECT_TRUE(doc->Modified());
    // Counted after the copy and compared after reopening, so a box or link lost in saving or
    // loading shows up.
    const qsizetype secondBoxes = second->RItems().size(), secondLinks = second->LItems().size();
    Trigger("actFileSave");
    EXPECT_FALSE(doc->Modified());

    // Both closed and reopened from the recent-file menu.
    Trigger("actWindowClose");
    Trigger("actWindowClose");
    QApplication::processEvents();
    ASSERT_EQ(main->ModelWindows().size(), 0);
    // The model loaded last stands first. The drawn one got into the list by being saved under its
    // name.
    ASSERT_EQ(gRecentFiles, (QStringList{pages, drawn}));
    for (const char *item : {"mnuUseFile1", "mnuUseFile1"})
        main->findChild<QAction *>(QString::fromLatin1(item))->trigger();
    // The same menu entry was triggered twice and still has to give two windows, so after the
    // first opening it must stand for the other file.
    ASSERT_EQ(main->ModelWindows().size(), 2);

    TfrmERD *again = nullptr, *pagesAgain = nullptr;
    // The conditional picks which of the two pointers is assigned: the window of the drawn file
    // goes to again, any other to pagesAgain. The windows may therefore come in either order.
    for (TfrmERD *x : main->ModelWindows())
        (x->Model()->FileName() == drawn ? again : pagesAgain) = x;
    ASSERT_TRUE(again && pagesAgain);
    TkrModelInstance *r = again->Model()->Instance();
    ASSERT_EQ(r->Entities().Count(), 2);
    ASSERT_EQ(r->Relations().Count(), 1);
    EXPECT_EQ(r->Relations()[0]->RelationType(), rtIdentifying);
    EXPECT_EQ(r->Relations()[0]->ChildEntity()->Name(), u"受注明細"_s);
    EXPECT_EQ(r->Relations()[0]->ParentEntity()->Name(), parentName);
    TkrModelView *main2 = again->Model()->MainModel();
    EXPECT_EQ(main2->Entities().Count(), 2);
    EXPECT_EQ(main2->LItems().size(), 1);
    EXPECT_EQ(Children(again->TreeView(), u"エンティティ"_s), (QStringList{parentName, u"受注明細"_s}));

    TkrModel *doc2 = pagesAgain->Model();
    TkrModelView *second2 = doc2->ModelView(1);
    EXPECT_EQ(second2->RItems().size(), secondBoxes);
    EXPECT_EQ(second2->LItems().size(), secondLinks);
    bool shown = false;
    // Compared by name, since reopening made new objects and the old pointers no longer mean
    // anything.
    for (TkrEntity *e : second2->Entities())
        shown = shown || e->Instance()->Name() == boxName;
    EXPECT_TRUE(shown);
    // The page branch of the tree lists the copied box under the second page.
    pagesAgain->findChild<QToolButton *>(u"btnAllModel"_s)->click();
    // Logical or physical name, as the active page shows its model.
    const QStringList listed = PageChildren(pagesAgain->TreeView(), second2->Caption());
    EXPECT_TRUE(listed.contains(boxNames[0]) || listed.contains(boxNames[1])) << listed.join(u',').toStdString();
    // The message is only evaluated when the check fails, so first() is never called on an empty
    // list.
    EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.first().text.toStdString();
}

// The main window with the model window of a three-page model: diagram,
// object tree and page tabs, with Japanese captions in a CJK font.
TEST_F(UserScenario, MainWindowPicture)
{
    // The font is registered and set for the application before the model window is opened, so
    // that its tree and tabs are laid out with it.
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    QApplication::setFont(QFont(family, 9));
    const QString pages = dir.path() + u"/pages.zev"_s;
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/diagram_pages.zev"_s, pages));
    QFile(pages).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    main->resize(1600, 900);
    // Opens the file by the route for files given at program start, not through LoadFile as the
    // other tests do.
    main->OpenStartupFiles({pages});
    TfrmERD *w = main->GetActiveWindow();
    ASSERT_TRUE(w);
    EXPECT_GE(w->Pages()->count(), 3);
    EXPECT_TRUE(w->Pages()->tabBar()->isVisible());
    w->findChild<QToolButton *>(u"btnAllModel"_s)->click();
    QApplication::processEvents();
    const QImage image = main->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString path = QCoreApplication::applicationDirPath() + u"/krerano-mainwindow.png"_s;
    ASSERT_TRUE(image.save(path, "PNG"));

    // Captions of the menu, the tree and the tabs come out in a Japanese font.
    for (const QString &text : {u"ファイル(&F)"_s, u"エンティティ"_s, w->Pages()->tabText(0)})
        EXPECT_TRUE(krtest::drawnInJapaneseFont(text, QApplication::font())) << text.toStdString();
    EXPECT_EQ(w->Pages()->tabText(0), w->Model()->ModelView(0)->Caption());
    // The tree and the canvas really drew something.
    const QRect tree = w->TreeView()->viewport()->rect().translated(
        w->TreeView()->viewport()->mapTo(main.get(), QPoint(0, 0)));
    // The rectangle was mapped to the main window because the picture is of the whole window. The
    // limit is low: it only tells a drawn tree from a blank one.
    EXPECT_GT(krtest::inkIn(image, tree).pixels, 200);
    QWidget *canvas = w->ActiveCanvas()->viewport();
    const QRect area = canvas->rect().translated(canvas->mapTo(main.get(), QPoint(0, 0)));
    EXPECT_GT(krtest::inkIn(image, area).pixels, 500);
    // Both rows of tool bars show all their buttons, as pictures.
    const QList<QToolBar *> bars = main->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly);
    // Only direct children of the main window are counted. The branch buttons of the tree panel
    // sit in a bar further down and are looked up separately below.
    ASSERT_EQ(bars.size(), 8);
    for (QToolBar *bar : bars) {
        SCOPED_TRACE(bar->objectName().toStdString());
        // Qt puts this button into a bar whose actions do not all fit. No such button, or a hidden
        // one, means that nothing was cut off.
        auto *more = bar->findChild<QToolButton *>(u"qt_toolbar_ext_button"_s);
        EXPECT_TRUE(!more || !more->isVisible());
        // Separators have no QToolButton behind them, so the cast gives null and they are skipped.
        for (QAction *a : bar->actions())
            if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a))) {
                EXPECT_TRUE(b->isVisible()) << a->objectName().toStdString();
                EXPECT_FALSE(b->icon().isNull()) << a->objectName().toStdString();
            }
        // Drawn pictures, greyed ones included, stand out of the bar's background.
        const QRect r = bar->geometry();
        // The corner pixel is taken as the bar's background. A pixel counts as drawn when it is
        // more than 40 grey levels darker: on a background of 240, anything below 200. Comparing
        // with the bar itself keeps the check independent of the colour theme.
        const QRgb background = image.pixel(r.topLeft());
        int drawn = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                drawn += qGray(image.pixel(x, y)) < qGray(background) - 40;
        EXPECT_GT(drawn, 30);
    }
    // The window still has the width it was given, so the bars did not find room for their buttons
    // by pushing it wider.
    EXPECT_EQ(main->width(), 1600);
    // The tree panel's branch buttons all fit beside each other too.
    auto *branches = w->findChild<QToolBar *>(u"pnlShowTree"_s);
    ASSERT_TRUE(branches);
    auto *more = branches->findChild<QToolButton *>(u"qt_toolbar_ext_button"_s);
    EXPECT_TRUE(!more || !more->isVisible());
    EXPECT_TRUE(w->findChild<QToolButton *>(u"btnActiveModel"_s)->isVisible());
}

} // namespace

// --- Drawing and renaming as a new user tried them: links across pages, the
// tree with attributes, refused and cancelled renames, paste and undo ---

namespace {

// Draws with the active tool from one figure to another, as a drag.
void DragBetween(TkrModelViewWidget *c, const TkrDrawObject *from, const TkrDrawObject *to)
{
    // Both ends are worked out before the first event, so nothing the drag does to the view or the
    // figures can shift the target. Both figures must be in view.
    const QPoint a(from->CenterX() - c->ViewLeft(), from->CenterY() - c->ViewTop());
    const QPoint b(to->CenterX() - c->ViewLeft(), to->CenterY() - c->ViewTop());
    krtest::CanvasMouse(c, QEvent::MouseButtonPress, a);
    // A short move comes first, so the canvas sees the drag begin near the start and not jump
    // straight to the target.
    krtest::CanvasMouse(c, QEvent::MouseMove, a + QPoint(10, 10));
    krtest::CanvasMouse(c, QEvent::MouseMove, b);
    krtest::CanvasMouse(c, QEvent::MouseButtonRelease, b);
}

// The texts under an entity's "属性" folder in the tree.
QStringList TreeAttributes(QTreeView *view, const QString &entity)
{
    QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        const QModelIndex folder = m->index(r, 0);
        if (folder.data().toString() != u"エンティティ"_s)
            continue;
        for (int i = 0; i < m->rowCount(folder); ++i) {
            const QModelIndex e = m->index(i, 0, folder);
            if (e.data().toString() != entity)
                continue;
            for (int j = 0; j < m->rowCount(e); ++j) {
                const QModelIndex attrs = m->index(j, 0, e);
                // An entity has several detail folders, so the one for attributes is found by its
                // caption. These folders are there only with ShowAttr on.
                if (attrs.data().toString() != u"属性"_s)
                    continue;
                QStringList out;
                for (int k = 0; k < m->rowCount(attrs); ++k)
                    out << m->index(k, 0, attrs).data().toString();
                return out;
            }
        }
    }
    // Reached when the entity is missing and also when it has no attribute folder. An empty
    // attribute folder gives an empty list instead.
    return {u"(not listed)"_s};
}

// Two entities that the page shows, and the main page too, which no
// identifying chain joins: a subtype or a link may go from the first to the second.
std::pair<TkrEntity *, TkrEntity *> FreePair(TkrModelView *page, TkrModelView *mainPage, bool parentWithKey)
{
    // Goes through ordered pairs, so two entities refused in one order are still tried in the
    // other. That matters with parentWithKey, which asks for a key of the first only.
    for (TkrEntity *a : page->Entities())
        for (TkrEntity *b : page->Entities()) {
            TkrEntityInstance *p = a->Instance(), *c = b->Instance();
            // The recurrence check is made both ways, so no chain runs between the two in either
            // direction. Both must also have a box on the main page, where the new link is
            // expected to appear as well.
            if (a == b || p->CheckRecurrence(c) || c->CheckRecurrence(p) || !p->FindDrawObject(mainPage) ||
                !c->FindDrawObject(mainPage) || (parentWithKey && !p->PrimaryKey()))
                continue;
            bool joined = false;
            // A pair already joined directly is passed over too, whichever end each entity is, so
            // the link drawn later is the only one between them.
            for (TkrRelationInstance *r : p->Relations())
                joined = joined || r->ChildEntity() == c || r->ParentEntity() == c;
            if (!joined)
                return {a, b};
        }
    // No pair fits. Callers must check both pointers before they use them.
    return {nullptr, nullptr};
}

} // namespace

// Draws a subtype on the second page and expects it on the main page too, first in the model and
// then in the saved file, whose XML is read directly so that the loader cannot make up for a link
// that was not written.
TEST_F(UserScenario, ASubtypeDrawnOnASubModelIsSavedJoinedOnBothPages)
{
    const QString path = Copy(u"diagram_pages.zev"_s, u"subtype.zev"_s);
    TfrmERD *w = main->LoadFile(path);
    ASSERT_TRUE(w);
    TkrModel *doc = w->Model();
    TkrModelView *mainPage = doc->ModelView(0), *second = doc->ModelView(1);
    const auto [p, c] = FreePair(second, mainPage, false);
    ASSERT_TRUE(p && c);
    w->Pages()->setCurrentIndex(1);
    TkrModelViewWidget *canvas = w->Canvas(second);
    canvas->ScrollInView(p);
    // The count before drawing is also the index of the new subtype: with 3 there already, it is
    // item 3 counted from 0.
    const qsizetype before = doc->Instance()->SubTypes().Count();
    Trigger("actDiagramSubtype");
    DragBetween(canvas, p, c);
    ASSERT_EQ(doc->Instance()->SubTypes().Count(), before + 1);
    TkrSubTypeInstance *st = doc->Instance()->SubTypes().GetItem(before);
    EXPECT_EQ(st->ParentEntity(), p->Instance());
    for (TkrModelView *page : {mainPage, second})
        EXPECT_TRUE(st->FindDrawObject(page)) << page->Caption().toStdString();
    Trigger("actFileSave");
    EXPECT_FALSE(doc->Modified());

    // Each page of the file joins its junction to the supertype and the subtype.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader r(&f);
    QMap<QString, QStringList> ends; // page: "parent>child" of each subtype link
    QString pageName;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The name of the last MODELVIEW element read stays in force until the next one, so each
        // SRELATION is filed under the page it follows. Links of other subtypes are left out by
        // their ID.
        if (r.name() == u"MODELVIEW")
            pageName = r.attributes().value(u"L-NAME"_s).toString();
        else if (r.name() == u"SRELATION" && r.attributes().value(u"ID"_s).toLongLong() == st->ID())
            ends[pageName] << r.attributes().value(u"P-ENTITY"_s).toString() + u'>' +
                                  r.attributes().value(u"C-ENTITY"_s).toString();
    }
    // atEnd() is also true after a parse error, so without this check a broken file would look
    // like one that merely lacks links.
    ASSERT_FALSE(r.hasError());
    const QString sid = QString::number(st->ID());
    // Each subtype makes two links that meet in its junction. With supertype 5, junction 20 and
    // subtype 9 they are "5>20" and "20>9".
    const QStringList expected{QString::number(p->Instance()->ID()) + u'>' + sid,
                               sid + u'>' + QString::number(c->Instance()->ID())};
    for (TkrModelView *page : {mainPage, second}) {
        // A page without any such link gives an empty list and fails the comparison. Both lists
        // are sorted because the order in the file does not matter.
        QStringList got = ends.value(page->Caption());
        got.sort();
        QStringList want = expected;
        want.sort();
        EXPECT_EQ(got, want) << page->Caption().toStdString();
    }
    EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.first().text.toStdString();
}

// Draws a non-identifying relationship and checks that the attributes it adds to the child appear
// in the tree without a rebuild being asked for.
TEST_F(UserScenario, ARelationshipDrawnWithAttributesShownPutsTheForeignKeyInTheTree)
{
    // Set before loading, so that the tree is built with the attribute folders from the start.
    gOption.ShowAttr = true;
    const QString path = Copy(u"diagram_pages.zev"_s, u"showattr.zev"_s);
    TfrmERD *w = main->LoadFile(path);
    ASSERT_TRUE(w);
    TkrModelView *mainPage = w->Model()->ModelView(0);
    w->Pages()->setCurrentIndex(0);
    // The main page serves as both pages here. The parent must have a primary key, since without
    // one the child would receive no foreign key to look for.
    const auto [p, c] = FreePair(mainPage, mainPage, true);
    ASSERT_TRUE(p && c);
    TkrModelViewWidget *canvas = w->Canvas(mainPage);
    canvas->ScrollInView(p);
    // Read before the drawing, so that foreign keys the child already had are not mistaken for new
    // ones.
    const QStringList listedBefore = TreeAttributes(w->TreeView(), c->Instance()->Name());
    Trigger("actDiagramRelationN");
    DragBetween(canvas, p, c);
    // Lets work the model has put off for the event loop finish before the tree is read.
    QApplication::processEvents();
    QStringList keys;
    // Collects the attributes that carry a foreign key and were not listed before. The names come
    // from the model, so the tree is checked against something other than itself.
    for (TkrAttribute *a : c->Instance()->Attributes())
        if (a->FKItems().Count() > 0 && !listedBefore.contains(a->Name()))
            keys << a->Name();
    ASSERT_FALSE(keys.isEmpty()) << "the child took the parent's key";
    const QStringList listed = TreeAttributes(w->TreeView(), c->Instance()->Name());
    for (const QString &k : keys)
        EXPECT_TRUE(listed.contains(k)) << k.toStdString() << " in " << listed.join(u',').toStdString();
    EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.first().text.toStdString();
}

TEST_F(UserScenario, RenamingToATakenNameKeepsTheOldNameAndEscapeCancelsAnEdit)
{
    Trigger("actFileNew");
    TfrmERD *w = main->GetActiveWindow();
    ASSERT_TRUE(w);
    TkrModelViewWidget *canvas = w->ActiveCanvas();
    TkrModelView *page = canvas->Page();
    for (QPoint at : {QPoint(60, 60), QPoint(420, 60)}) {
        Trigger("actDiagramEntity");
        Click(canvas, at);
    }
    ASSERT_EQ(page->Entities().Count(), 2);
    TkrEntityInstance *first = page->Entities().GetItem(0)->Instance();
    TkrEntityInstance *second = page->Entities().GetItem(1)->Instance();
    const QString firstName = first->Name(), secondName = second->Name();
    // The two names may differ only in their last character. The refused rename below depends on
    // it, as it makes a clash by exchanging just that one.
    ASSERT_EQ(firstName.left(firstName.size() - 1), secondName.left(secondName.size() - 1))
        << "numbered names of one stem";
    // Selects the box, opens the editor on its title and leaves the caret at the end. A failed
    // assertion in here leaves only the lambda, not the test.
    auto editTitle = [&](TkrEntity *box) {
        Click(canvas, Centre(canvas, box));
        page->SelectAttrs() = {-1};
        QTest::keyClick(canvas, Qt::Key_F2);
        ASSERT_TRUE(canvas->EditorMode());
        QTest::keyClick(canvas->InplaceEdit(), Qt::Key_F2); // the caret to the end
    };

    // The second's last digit taken away, then the first's typed: refused.
    editTitle(page->Entities().GetItem(1));
    // With names ending in 1 and 2, the second goes from ...2 to ... and then to ...1, which is
    // the first one's name. Return then tries to commit it.
    QTest::keyClick(canvas->InplaceEdit(), Qt::Key_Backspace);
    QTest::keyClicks(canvas->InplaceEdit(), firstName.right(1));
    QTest::keyClick(canvas->InplaceEdit(), Qt::Key_Return);
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen.first().text, u"同じエンティティ名が既に存在しています。"_s);
    EXPECT_EQ(second->Name(), secondName);
    // The tree is checked too, since it could show the refused name although the model kept the
    // old one.
    EXPECT_EQ(Children(w->TreeView(), u"エンティティ"_s), (QStringList{firstName, secondName}));
    // Emptied so that the last check of the test speaks only for the cancelled edit.
    boxes.seen.clear();

    // Escape out of an edit: the name it had.
    editTitle(page->Entities().GetItem(0));
    Type(canvas->InplaceEdit(), u"得意先"_s);
    QTest::keyClick(canvas->InplaceEdit(), Qt::Key_Escape);
    EXPECT_FALSE(canvas->EditorMode());
    EXPECT_EQ(first->Name(), firstName);
    EXPECT_EQ(Children(w->TreeView(), u"エンティティ"_s), (QStringList{firstName, secondName}));
    EXPECT_TRUE(boxes.seen.isEmpty());
}

// Pastes a copy of the one entity and undoes it, then checks that page, model and tree are all
// back to one entity and that the original was not touched.
TEST_F(UserScenario, UndoAfterAPasteRemovesTheCopyFromPageAndTree)
{
    Trigger("actFileNew");
    TfrmERD *w = main->GetActiveWindow();
    ASSERT_TRUE(w);
    TkrModelViewWidget *canvas = w->ActiveCanvas();
    TkrModelView *page = canvas->Page();
    Trigger("actDiagramEntity");
    Click(canvas, QPoint(60, 60));
    ASSERT_EQ(page->Entities().Count(), 1);
    TkrEntity *box = page->Entities().GetItem(0);
    const QString name = box->Instance()->Name();
    // The position is kept because an undo that restores the page could bring back the right
    // number of boxes in the wrong place.
    const TRect at = box->OrgRect();
    // Copying works on the selection, so the box is clicked first; the tool has gone back to the
    // arrow by then.
    Click(canvas, Centre(canvas, box));
    Trigger("actEditCopy");
    Trigger("actEditPaste");
    QApplication::processEvents();
    ASSERT_EQ(page->Entities().Count(), 2);
    EXPECT_EQ(Children(w->TreeView(), u"エンティティ"_s).size(), 2);
    Trigger("actEditUndo");
    QApplication::processEvents();
    ASSERT_EQ(page->Entities().Count(), 1);
    // The same object is expected and not an equal one, so pointers held from before the paste
    // stay valid after the undo.
    EXPECT_EQ(page->Entities().GetItem(0), box);
    EXPECT_EQ(box->OrgRect(), at);
    // The entity behind the copy has to go as well. Removing only its box would leave it in the
    // model and in the tree.
    EXPECT_EQ(w->Model()->Instance()->Entities().Count(), 1);
    EXPECT_EQ(Children(w->TreeView(), u"エンティティ"_s), QStringList{name});
    // The states of the actions are brought up to date before one is read. Undo has to be off now:
    // the paste was the only step to take back, and placing the entity is not one.
    main->UpdateActions();
    EXPECT_FALSE(main->Action(u"actEditUndo"_s)->isEnabled());
    EXPECT_TRUE(boxes.seen.isEmpty());
}

// --- Figure editors by double click, and options that change what a page shows ---

#include <QCheckBox>
#include <QPushButton>

#include "controls/krmemo.h"
#include "diagram/shapes.h"
#include "editors/fshape.h"

namespace {

// Draws a rectangle, opens its dialog by double click and changes its text, then double-clicks a
// free line to show that the kind of figure decides which dialog comes.
TEST_F(UserScenario, DoubleClickARectangleAndRetitleItInTheShapeDialog)
{
    Trigger("actFileNew");
    TfrmERD *w = main->GetActiveWindow();
    TkrModelViewWidget *canvas = w->ActiveCanvas();
    TkrModelView *page = canvas->Page();
    Trigger("actShapeRectangle");
    Mouse(canvas, QEvent::MouseButtonPress, {80, 80});
    Mouse(canvas, QEvent::MouseMove, {150, 120});
    Mouse(canvas, QEvent::MouseMove, {220, 160});
    Mouse(canvas, QEvent::MouseButtonRelease, {220, 160});
    ASSERT_EQ(page->Shapes().size(), 1);
    auto *shape = dynamic_cast<TkrShape *>(page->Shapes().first());
    ASSERT_TRUE(shape);

    QString dialogClass;
    // Set up before the double click, because a modal dialog runs its own event loop and the test
    // could not reach it from outside. The step is called with the open dialog, and Taken counts
    // the steps done.
    krtest::ModalSteps steps({[&](QWidget *d) {
        dialogClass = QString::fromLatin1(d->metaObject()->className());
        auto *memo = d->findChild<TkrMemo *>(u"txtShape"_s);
        ASSERT_TRUE(memo);
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
        Type(memo, u"受付窓口"_s);
        d->findChild<QAction *>(u"actOk"_s)->trigger();
    }});
    const QPoint at = Centre(canvas, shape);
    // A real double click comes as press, release, double click, release, so a full click goes
    // before the double-click event. It also selects the figure.
    Click(canvas, at);
    Mouse(canvas, QEvent::MouseButtonDblClick, at);
    Mouse(canvas, QEvent::MouseButtonRelease, at);
    // Waits up to five seconds, so the dialog may also open after the mouse event has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps.Taken == 1; }, 5000)) << "no dialog opened";
    EXPECT_EQ(dialogClass, u"TfrmShape"_s);
    EXPECT_EQ(shape->Lines(), QStringList{u"受付窓口"_s});
    EXPECT_EQ(canvas->Mode(), mmArrow);
    EXPECT_TRUE(w->Model()->Modified());

    // A free line opens the colour and font dialog instead.
    auto *line = new TkrShapeLine(page);
    // The line is put on the page directly, not drawn with a tool, which fixes its place exactly:
    // level at y = 300 from x = 40 to x = 300.
    line->Line().StoreGeometry(akLeft, akLeft, {{40, 300}, {300, 300}}, true);
    // The geometry was stored without the mouse, so the line's rectangle is brought up to date
    // before a click has to find it.
    line->CalcRect();
    QString lineDialog;
    krtest::ModalSteps lineSteps({[&](QWidget *d) {
        lineDialog = d->objectName();
        d->close();
    }});
    // The middle of the line, (40 + 300) / 2 = 170, well away from both ends, where a press could
    // take hold of an end point instead.
    const QPoint onLine(170 - canvas->ViewLeft(), 300 - canvas->ViewTop());
    Click(canvas, onLine);
    // Makes sure the click hit the line. Otherwise the double click would go to the empty page and
    // the missing dialog would be hard to explain.
    ASSERT_EQ(page->SelectItem(), line);
    Mouse(canvas, QEvent::MouseButtonDblClick, onLine);
    Mouse(canvas, QEvent::MouseButtonRelease, onLine);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lineSteps.Taken == 1; }, 5000)) << "no dialog opened";
    EXPECT_EQ(lineDialog, u"frmStyleSelect"_s);
}

// Hides a logical-only box by switching the page to the physical model, then ticks the option and
// expects the box back with no further action on the page.
TEST_F(UserScenario, TickingShowInBothModelsShowsALogicalOnlyBoxAtOnce)
{
    // Starts with the option off, as the box would otherwise stay visible on the physical page and
    // there would be nothing to tick.
    gOption.RelShowMode = false;
    Trigger("actFileNew");
    TfrmERD *w = main->GetActiveWindow();
    TkrModelViewWidget *canvas = w->ActiveCanvas();
    TkrModelView *page = canvas->Page();
    Trigger("actDiagramEntity");
    Click(canvas, {100, 100});
    ASSERT_EQ(page->Entities().Count(), 1);
    TkrEntity *box = page->Entities().GetItem(0);
    // Made logical-only, then the page shows the physical model: hidden.
    Click(canvas, Centre(canvas, box));
    Trigger("actShowLogical");
    ASSERT_EQ(box->Instance()->ShowType(), stLogical);
    Trigger("actChangeModelType");
    ASSERT_EQ(page->ModelType(), mtPhysical);
    // The starting point of the test: without a hidden box, the check for a visible one at the end
    // would hold even if the option did nothing.
    ASSERT_FALSE(box->Visible());

    krtest::ModalSteps steps({[&](QWidget *d) {
        auto *both = d->findChild<QCheckBox *>(u"ChkRelShowMode"_s);
        ASSERT_TRUE(both);
        EXPECT_EQ(both->text(), u"論理(物理)オブジェクトを物理(論理)モデルにも表示"_s);
        both->setChecked(true);
        d->findChild<QPushButton *>(u"btnOk"_s)->click();
    }});
    Trigger("actOption");
    // Checked at once and without waiting: the options dialog is modal, so Trigger returns only
    // after it has been closed.
    EXPECT_EQ(steps.Taken, 1);
    EXPECT_TRUE(gOption.RelShowMode);
    EXPECT_EQ(page->ModelType(), mtPhysical) << "the page still shows the physical model";
    // The page was not switched or reloaded in between, so accepting the dialog must itself have
    // brought the box back.
    EXPECT_TRUE(box->Visible()) << "the logical-only box shows at once";
    // The option is global, so it is set again for the tests that run after this one.
    gOption.RelShowMode = true;
}

} // namespace
