// The main window's pictures as a user sees them: every command has one, the
// tool bars and menus show them, the tree panel's buttons and nodes show the
// picture of their kind, and the notation switch changes the relationship
// tools.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <functional>

#include "app/ferd.h"
#include "app/fmain.h"
#include "appcore/objecttree.h"
#include "common/kroption.h"
#include "controls/krimagelist.h"
#include "support/picturecheck.h"
#include "apptestutil.h"

using namespace Qt::StringLiterals;

namespace {

using MainImages = krtest::MainWindowFixture;
using krtest::samePicture;

// Compares the pictures the main window shows with the entries of its image list. The expected
// icon comes from imgMain() by position, taken from an action's ImageIndex property, a fixed
// number or a tree node's ImageRole, and is compared with what is drawn. The fixture supplies the
// main window; the tests about the tree panel, the model window's icon and the notation first open
// a model with NewModel, since the panel's buttons and nodes live in that window.
TEST_F(MainImages, EveryCommandShowsThePictureOfItsPosition)
{
    TkrImageList *list = main->imgMain();
    ASSERT_TRUE(list);
    EXPECT_EQ(TkrImageList::Main(), list);
    QMap<int, QStringList> byImage;
    for (const TkrActionDef &def : kMainActions) {
        const QString name = QString::fromLatin1(def.Name);
        SCOPED_TRACE(def.Name);
        QAction *a = main->Action(name);
        ASSERT_TRUE(a);
        ASSERT_TRUE(list->Has(def.ImageIndex)) << def.ImageIndex;
        EXPECT_EQ(a->property("ImageIndex").toInt(), def.ImageIndex);
        // One icon can hold a separate drawing for each size, so equality at 16 pixels says
        // nothing about 32.
        for (int size : {16, 32})
            EXPECT_TRUE(samePicture(a->icon(), list->Icon(def.ImageIndex), size)) << size;
        byImage[def.ImageIndex] << name;
    }
    // Commands share a picture only where they do the same thing.
    const QList<QStringList> sharing = {
        {u"actFileSave"_s, u"actInsertOutPut"_s},
        {u"actShowAll"_s, u"actShowAllAttr"_s},
        {u"actShowLogical"_s, u"actShowLogicalAttr"_s},
        {u"actShowPhysical"_s, u"actShowPhysicalAttr"_s},
    };
    // The whole name list is compared, order included. Names are gathered in the order of
    // kMainActions, so a pair in sharing must stand in that order, and a third command on a shared
    // picture fails as well.
    for (auto it = byImage.cbegin(); it != byImage.cend(); ++it)
        if (it.value().size() > 1)
            EXPECT_TRUE(sharing.contains(it.value())) << it.value().join(u' ').toStdString();
}

TEST_F(MainImages, ButtonListHoldsEveryPictureAt20Pixels)
{
    TkrImageList *buttons = main->imgButton();
    ASSERT_TRUE(buttons);
    EXPECT_EQ(TkrImageList::Button(), buttons);
    EXPECT_EQ(buttons->Size(), QSize(20, 20));
    EXPECT_EQ(buttons->Positions(), main->imgMain()->Positions());
    // Equal positions show only that both lists hold the same indexes; these four are also
    // compared as drawn.
    for (int index : {18, 19, 20, 21})
        EXPECT_TRUE(samePicture(buttons->Icon(index), main->imgMain()->Icon(index), 20)) << index;
}

TEST_F(MainImages, ToolBarsShowPicturesWithTheCaptionAsTip)
{
    const QList<QToolBar *> bars = main->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(bars.size(), 8);
    int buttons = 0;
    for (QToolBar *bar : bars) {
        EXPECT_EQ(bar->iconSize(), QSize(16, 16)) << bar->objectName().toStdString();
        for (QAction *a : bar->actions()) {
            // Separators and embedded widgets are no QToolButton; the cast gives null and they
            // stay out of the count.
            auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a));
            if (!b || a->isSeparator())
                continue;
            SCOPED_TRACE(a->objectName().toStdString());
            ++buttons;
            EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
            EXPECT_TRUE(samePicture(b->icon(), main->imgMain()->Icon(a->property("ImageIndex").toInt())));
            // The tip is the caption's short form.
            EXPECT_FALSE(b->toolTip().isEmpty());
            // Two characters are enough to tie the tip to its caption, which may end in a mnemonic
            // such as (&F) that the tip lacks.
            EXPECT_TRUE(a->text().startsWith(b->toolTip().left(2)))
                << a->text().toStdString() << " / " << b->toolTip().toStdString();
        }
    }
    // 53 in all. The loop skips whatever is not a tool button, so a command that lost its button
    // would show up only here.
    EXPECT_EQ(buttons, 5 + 7 + 3 + 3 + 9 + 14 + 12);
}

TEST_F(MainImages, MenusShowTheCommandsPictures)
{
    // Under this attribute an action without a setting of its own reports its icon as hidden, and
    // the visibility checks below would fail for that reason alone.
    ASSERT_FALSE(QApplication::testAttribute(Qt::AA_DontShowIconsInMenus));
    // Items that show a command under a caption of their own take its picture too.
    const QSet<QString> captioned{u"mnuModelCode"_s, u"mnuModelDBMapping"_s, u"mnuDataMigrate"_s,
                                  u"mnuBaseStyle"_s};
    int shown = 0;
    for (QMenu *menu : main->menuBar()->findChildren<QMenu *>())
        for (QAction *a : menu->actions())
            if (a->objectName().startsWith(u"act") || captioned.contains(a->objectName())) {
                EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
                EXPECT_TRUE(a->isIconVisibleInMenu()) << a->objectName().toStdString();
                ++shown;
            }
    EXPECT_GT(shown, 100);
}

TEST_F(MainImages, WindowsTakeTheProgramAndSubModelPictures)
{
    EXPECT_TRUE(samePicture(main->windowIcon(), main->imgMain()->Icon(imgProgram), 32));
    TfrmERD *w = main->NewModel();
    ASSERT_TRUE(w);
    EXPECT_TRUE(samePicture(w->windowIcon(), main->imgMain()->Icon(imgTreeModel)));
}

TEST_F(MainImages, TreePanelButtonsShowTheirBranchPictureAndHint)
{
    TfrmERD *w = main->NewModel();
    const struct
    {
        const char *Button;
        int Image;
        const char16_t *Hint;
    } buttons[] = {{"btnDictionary", 78, u"ディクショナリの表示"},
                   {"btnEntity", 67, u"全てのエンティティを表示"},
                   {"btnView", 69, u"全てのビューを表示"},
                   {"btnPrc", 102, u"全てのプロシージャの表示"},
                   {"btnFnc", 103, u"全てのファンクションの表示"},
                   {"btnAllModel", 77, u"全てのデータモデルを表示"},
                   {"btnActiveModel", 76, u"現在編集中のデータモデルのみ表示"},
                   {"btnFind", 37, u"オブジェクト名検索"}};
    // Holds each button's icon as drawn at 16 pixels, so that two buttons with the same picture
    // are found even if the list has it under two numbers.
    QList<QImage> seen;
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.Button);
        auto *button = w->findChild<QToolButton *>(QString::fromLatin1(b.Button));
        ASSERT_TRUE(button);
        EXPECT_TRUE(samePicture(button->icon(), main->imgMain()->Icon(b.Image)));
        EXPECT_EQ(button->toolTip(), QString::fromUtf16(b.Hint));
        const QImage drawn = krtest::iconImage(button->icon(), 16);
        EXPECT_FALSE(seen.contains(drawn));
        seen << drawn;
    }
}

TEST_F(MainImages, TreeNodesShowThePictureOfTheirKind)
{
    gOption.ShowAttr = false;
    TfrmERD *w = main->NewModel();
    w->findChild<QToolButton *>(u"btnAllModel"_s)->click();
    QTreeView *tree = w->TreeView();
    tree->expandAll();
    QApplication::processEvents();
    // A selected or current row can be drawn on a highlight, while the comparison below expects
    // the picture on the plain base colour.
    tree->clearSelection();
    tree->setCurrentIndex(QModelIndex());
    const QImage shot = tree->viewport()->grab().toImage();
    const QColor base = tree->viewport()->palette().base().color();
    int checked = 0;
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < tree->model()->rowCount(parent); ++r) {
            const QModelIndex i = tree->model()->index(r, 0, parent);
            const int image = i.data(TkrObjectTree::ImageRole).toInt();
            const QRect rect = tree->visualRect(i);
            // visualRect also answers for rows below the visible part; only rows whose bottom is
            // inside the grabbed picture can be compared. The walk goes into the children either
            // way.
            if (rect.isValid() && rect.bottom() < shot.height()) {
                EXPECT_TRUE(krtest::showsPicture(shot, rect, main->imgMain()->Icon(image), base))
                    << i.data().toString().toStdString() << " " << image;
                ++checked;
            }
            walk(i);
        }
    };
    walk(QModelIndex());
    // Keeps the test from passing when the rows were skipped.
    EXPECT_GE(checked, 4); // dictionary, entities, views, data models, the main page
}

TEST_F(MainImages, NotationSwitchChangesTheRelationshipPictures)
{
    main->NewModel();
    const char *names[] = {"actDiagramSubtype", "actDiagramRelationI", "actDiagramRelationN",
                           "actDiagramRelationM", "actModelRelation"};
    // Returns a bool instead of raising failures itself, so the same check can also be expected to
    // fail. names and images run in parallel: names[2], actDiagramRelationN, goes with 6 in the
    // first set and 10 in the second. Tool bars without the action give a null widget and are
    // passed over.
    auto shows = [this, &names](const QList<int> &images) {
        for (int i = 0; i < 5; ++i) {
            QAction *a = main->Action(QString::fromLatin1(names[i]));
            if (!samePicture(a->icon(), main->imgMain()->Icon(images[i])))
                return false;
            // The tool bar button shows it too.
            for (QToolBar *bar : main->findChildren<QToolBar *>())
                if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a)))
                    if (!samePicture(b->icon(), main->imgMain()->Icon(images[i])))
                        return false;
        }
        return true;
    };
    const QList<int> idef1x = {4, 5, 6, 7, 74}, ie = {8, 9, 10, 11, 75};
    EXPECT_TRUE(shows(idef1x));
    main->findChild<QAction *>(u"mnuERDIE"_s)->trigger();
    EXPECT_TRUE(shows(ie));
    // Rules out that the comparison accepts any picture: the same buttons may not match the former
    // set too.
    EXPECT_FALSE(shows(idef1x));
    main->findChild<QAction *>(u"mnuERDIDEF1X"_s)->trigger();
    EXPECT_TRUE(shows(idef1x));
}

} // namespace
