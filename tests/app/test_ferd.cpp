// The model window's page tabs and object tree as a user works them:
// dragging tabs to reorder the pages, renaming a box in place.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include "app/ferd.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "apptestutil.h"

using namespace Qt::StringLiterals;

namespace {

using ModelWindowScenario = krtest::MainWindowFixture;

void Mouse(QWidget *to, QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(pos), QPointF(to->mapToGlobal(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
}

// Presses on tab from, moves in steps to the centre of tab to, releases.
void DragTab(QTabBar *bar, int from, int to)
{
    const QPoint a = bar->tabRect(from).center();
    const QPoint b = bar->tabRect(to).center();
    Mouse(bar, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i)
        Mouse(bar, QEvent::MouseMove, a + (b - a) * i / 4, Qt::NoButton, Qt::LeftButton);
    Mouse(bar, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
}

QStringList PageCaptions(const TkrDiagram *d)
{
    QStringList out;
    for (qsizetype i = 0; i < d->ModelViewCount(); ++i)
        out << d->ModelView(i)->Caption();
    return out;
}

QStringList TabTexts(const QTabWidget *pages)
{
    QStringList out;
    for (int i = 0; i < pages->count(); ++i)
        out << pages->tabText(i);
    return out;
}

TEST_F(ModelWindowScenario, DraggingATabReordersThePagesButNeverTheMainOne)
{
    TfrmERD *w = main->LoadFile(Copy(u"diagram_pages.zev"_s, u"drag.zev"_s));
    ASSERT_TRUE(w);
    QTabWidget *pages = w->Pages();
    QTabBar *bar = pages->tabBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_EQ(pages->count(), 3);
    const QStringList start = PageCaptions(w->Model());
    EXPECT_EQ(TabTexts(pages), start);

    // Onto the main tab, or starting from it: nothing moves.
    DragTab(bar, 2, 0);
    DragTab(bar, 0, 2);
    EXPECT_EQ(PageCaptions(w->Model()), start);
    EXPECT_EQ(TabTexts(pages), start);
    EXPECT_FALSE(w->Model()->Modified());
    // A click without a drag only changes the tab.
    const QPoint second = bar->tabRect(1).center();
    Mouse(bar, QEvent::MouseButtonPress, second, Qt::LeftButton, Qt::LeftButton);
    Mouse(bar, QEvent::MouseButtonRelease, second, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(PageCaptions(w->Model()), start);
    EXPECT_FALSE(w->Model()->Modified());

    // The third dragged onto the second: they swap, with their canvases.
    TkrModelView *third = w->Model()->ModelView(2);
    DragTab(bar, 2, 1);
    const QStringList moved{start[0], start[2], start[1]};
    EXPECT_EQ(PageCaptions(w->Model()), moved);
    EXPECT_EQ(TabTexts(pages), moved);
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(w->ActivePage(), third);
    EXPECT_EQ(pages->widget(1), w->Canvas(third));
    EXPECT_EQ(w->PageIndex(third), 1);
    EXPECT_TRUE(w->Model()->Modified());
    EXPECT_TRUE(w->Model()->ModelView(0)->IsMainModel());
    EXPECT_TRUE(boxes.seen.isEmpty());

    // The moved page is shown and the saved file keeps the new order.
    const QString out = dir.filePath(u"moved.zev"_s);
    w->Model()->SaveToFile(out);
    TkrModel reread;
    reread.LoadFromFile(out);
    EXPECT_EQ(PageCaptions(&reread), moved);
    EXPECT_EQ(reread.ActiveModelView()->Caption(), start[2]) << "the active page is named by the save";
}

TEST_F(ModelWindowScenario, RenamingABoxInPlaceRenamesItsTreeNodes)
{
    TfrmERD *w = main->LoadFile(Copy(u"diagram_pages.zev"_s, u"rename.zev"_s));
    ASSERT_TRUE(w);
    w->Tree()->Branches().AllModel = true;
    w->SetTreeAll();
    TkrModelInstance *root = w->Model()->Instance();
    TkrEntityInstance *customer = root->FindID<TkrEntityInstance>(10);
    ASSERT_TRUE(customer);
    ASSERT_EQ(customer->Name(), u"顧客"_s);
    TkrObjectTree *tree = w->Tree();
    const QList<TkrObjectNode *> before = tree->NodesOf(customer);
    ASSERT_EQ(before.size(), 1);
    TkrObjectNode *node = before.first();
    // The user has the node selected; the rename must leave it so.
    w->TreeView()->setCurrentIndex(tree->IndexOf(node));

    TkrModelViewWidget *canvas = w->Canvas(w->Model()->MainModel());
    w->Pages()->setCurrentWidget(canvas);
    auto *box = dynamic_cast<TkrEntity *>(customer->FindDrawObject(w->Model()->MainModel()));
    ASSERT_TRUE(box);
    TkrModelView *page = canvas->Page();
    page->SetSelectItem(box);
    page->SelectAttrs() = {-1};
    // The editor opens only on a canvas that has the keyboard.
    QApplication::setActiveWindow(canvas->window());
    canvas->setFocus();
    ASSERT_TRUE(canvas->hasFocus());
    QTest::keyClick(canvas, Qt::Key_F2);
    ASSERT_TRUE(canvas->EditorMode());
    QLineEdit *ed = canvas->InplaceEdit();
    QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
    QInputMethodEvent typed;
    typed.setCommitString(u"お客様"_s);
    QApplication::sendEvent(ed, &typed);
    QTest::keyClick(ed, Qt::Key_Return);
    ASSERT_FALSE(canvas->EditorMode());
    ASSERT_EQ(customer->Name(), u"お客様"_s);

    // The same node, no rebuild: it shows the new name, sorted anew, and is
    // still the current one.
    EXPECT_EQ(tree->NodesOf(customer), before);
    EXPECT_EQ(node->Text, u"お客様"_s);
    EXPECT_EQ(tree->IndexOf(node).data().toString(), u"お客様"_s);
    EXPECT_EQ(w->TreeView()->currentIndex(), tree->IndexOf(node));
    TkrObjectNode *entities = tree->Folder(tkEntities);
    for (qsizetype i = 1; i < entities->Count(); ++i)
        EXPECT_LE(CompareTextAZ(tree->SortKey(entities->Child(i - 1)), tree->SortKey(entities->Child(i))), 0);
    // The box's nodes under the pages that show it follow as well.
    int figureNodes = 0;
    for (TkrDrawObjectIntf *d : customer->DrawObjects())
        if (auto *e = dynamic_cast<TkrEntity *>(d))
            for (TkrObjectNode *n : tree->NodesOf(e)) {
                ++figureNodes;
                EXPECT_EQ(n->Text, u"お客様"_s);
            }
    EXPECT_GE(figureNodes, 1);

    // An attribute row renamed in place: its node follows when attributes show.
    gOption.ShowAttr = true;
    w->SetTreeAll();
    // Not a key column: no question about the child tables.
    TkrAttribute *attr = customer->Attributes().GetItem(customer->Attributes().Count() - 1);
    ASSERT_TRUE(attr->FKItems().Count() == 0);
    ASSERT_FALSE(tree->NodesOf(attr).isEmpty());
    page->SetSelectItem(box);
    page->SelectAttrs() = {int(customer->Attributes().Count() - 1)};
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_F2);
    ASSERT_TRUE(canvas->EditorMode());
    QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
    typed.setCommitString(u"お客様番号"_s);
    QApplication::sendEvent(ed, &typed);
    QTest::keyClick(ed, Qt::Key_Return);
    ASSERT_EQ(attr->Name(), u"お客様番号"_s);
    for (TkrObjectNode *n : tree->NodesOf(attr))
        EXPECT_EQ(n->Text, u"お客様番号"_s);
    gOption.ShowAttr = false;
}

} // namespace

// Whatever a freshly opened page lays out by itself is not the user's step:
// once something else marks the model changed, undo has nothing to restore.
TEST_F(ModelWindowScenario, AnOpenedModelHasNothingToUndo)
{
    for (const QString &fixture : {u"sales.zev"_s, u"diagram_pages.zev"_s, u"storage_oracle.zev"_s}) {
        TfrmERD *w = main->LoadFile(Copy(fixture, u"undo_"_s + fixture));
        ASSERT_TRUE(w) << fixture.toStdString();
        QTest::qWait(50);
        w->Model()->SetModified(true);
        for (qsizetype i = 0; i < w->Model()->ModelViewCount(); ++i)
            EXPECT_FALSE(w->Model()->ModelView(i)->CanUndo()) << fixture.toStdString() << " page " << i;
        w->Model()->SetModified(false);
    }
}
