// The view list used as a designer uses it on the sales model: the rows and
// their colours, open, add through the editor, the shown-model change and
// delete; an empty model; the commands that open it.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>

#include "app/apptestutil.h"
#include "app/ferd.h"
#include "app/fmain.h"
#include "appcore/objecttree.h"
#include "common/krreg.h"
#include "controls/krstsbar.h"
#include "diagram/model.h"
#include "editorrules/viewrows.h"
#include "editors/fseltable.h"
#include "editors/fview.h"
#include "editors/fviews.h"
#include "model/modelinstance.h"
#include "model/view.h"
#include "support/cjkcheck.h"
#include "support/msgboxrecorder.h"

using namespace Qt::StringLiterals;

namespace {

// Each test stores a callback in a window's static OnShown hook and then opens that window; the
// callback clicks and checks while the window is up, and ends by rejecting the list. Findings
// leave the callback through locals captured by reference, and the test reads them once the
// opening call has returned. A shown flag or counter proves that the callback ran at all. Because
// the hooks outlive a test, TearDown clears them.
class ViewListScenario : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        krtest::MainWindowFixture::SetUp();
        TkrRegistry reg;
        // Settings that an earlier run stored under this key must not shape the list a test opens.
        reg.DeleteKey(u"GUI\\VIEWLIST"_s);
    }
    void TearDown() override
    {
        // The hooks hold lambdas that refer to locals of the finished test, so one left in place
        // would reach into a dead stack frame when the next window opens.
        TfrmViewList::OnShown = nullptr;
        TfrmView::OnShown = nullptr;
        TfrmSelectTable::OnShown = nullptr;
        krtest::MainWindowFixture::TearDown();
    }
    // Compares column 0 and returns the first match, or -1 when no row has the caption.
    static int RowOf(const TkrListRows *rows, const QString &caption)
    {
        for (int r = 0; r < rows->Count(); ++r)
            if (rows->Text(r, 0) == caption)
                return r;
        return -1;
    }
    static void Close(QDialog *f)
    {
        // A window that ignored its exit is reported, then hidden, because hiding a QDialog ends
        // its exec() loop and lets the run continue.
        if (f->isVisible()) {
            ADD_FAILURE() << "the window stayed open: " << f->objectName().toStdString();
            f->hide();
        }
    }
};

TEST_F(ViewListScenario, RowsOpenAddShowModelAndDelete)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"views.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    TkrViewInstance *product = root->Views().FindLName(u"商品一覧"_s, true);
    TkrViewInstance *orders = root->Views().FindLName(u"顧客別注文数"_s, true);
    ASSERT_TRUE(product && orders);
    krtest::MsgBoxScript answers;
    bool shown = false;
    // The flag is set before the first ASSERT, since a failing ASSERT returns from this lambda and
    // not from the test.
    TfrmViewList::OnShown = [&](TfrmViewList *f) {
        shown = true;
        TkrListRows *rows = f->Rows();
        ASSERT_EQ(rows->Count(), 3);
        EXPECT_EQ(rows->columnCount(), 4) << "no DB-mapping column outside multi-database models";
        const int p = RowOf(rows, u"商品一覧"_s);
        ASSERT_GE(p, 0);
        EXPECT_EQ(rows->Text(p, 1), u"V_PRODUCT"_s);
        EXPECT_EQ(rows->Text(RowOf(rows, u"顧客別注文数"_s), 3), u"集計用"_s);
        EXPECT_EQ(rows->data(rows->index(p, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red))
            << "shown in the physical model only";
        // The given view is selected.
        EXPECT_EQ(f->SelectedObjects(), QList<void *>{product});
        EXPECT_FALSE(f->Command(u"actChangeDBMapping"_s)->isEnabled());

        // F2 renames nothing.
        QTest::keyClick(f->List(), Qt::Key_F2);
        EXPECT_FALSE(f->List()->Editing());

        // Open: the editor of the row's view.
        TkrViewInstance *opened = nullptr;
        // The hook closes the editor from inside, so the trigger below returns without a user. As
        // opened starts out null, finding product in it proves that the hook ran with the right
        // view.
        TfrmView::OnShown = [&](TfrmView *e) {
            opened = e->Instance();
            e->findChild<QAction *>(u"actExit"_s)->trigger();
            Close(e);
        };
        f->Command(u"actEdit"_s)->trigger();
        EXPECT_EQ(opened, product);

        // Add: the editor of a new view; closed unregistered it adds nothing.
        opened = product;
        // With opened still holding product, the null found below can only come from the hook: the
        // editor did open, and it had no existing view to edit. The picker is rejected at once so
        // that it does not wait for input.
        TfrmSelectTable::OnShown = [](TfrmSelectTable *s) { s->reject(); };
        f->Command(u"actAdd"_s)->trigger();
        EXPECT_EQ(opened, nullptr);
        EXPECT_EQ(rows->Count(), 3);

        // Shown model: both models, no refill.
        f->SelectOnly(p);
        // The view was red, physical model only, until here; stAll puts it in both models. The row
        // is selected afresh because the add command ran in between.
        f->ShowModelExecute(stAll);
        EXPECT_EQ(product->ShowType(), stAll);

        // Delete asks with the view's kind; Yes frees it.
        f->SelectOnly(RowOf(rows, u"顧客別注文数"_s));
        // The answer has to be queued before the command, which asks its question while trigger()
        // is still running.
        answers.answers = {IDYES};
        f->Command(u"actDelete"_s)->trigger();
        EXPECT_EQ(answers.seen.last(), u"このビューを削除しますか？"_s);
        EXPECT_EQ(rows->Count(), 2);
        EXPECT_EQ(RowOf(rows, u"顧客別注文数"_s), -1);
        f->reject();
        Close(f);
    };
    // Returns after the list has closed, so the checks below see the finished model.
    TfrmViewList::ShowWindow(w, product);
    ASSERT_TRUE(shown);
    // The search goes by name because the orders pointer refers to the view that was just deleted.
    EXPECT_FALSE(root->Views().FindLName(u"顧客別注文数"_s, true));
    EXPECT_TRUE(w->Model()->Modified());
    Q_UNUSED(orders);
}

TEST_F(ViewListScenario, AnEmptyModelListsNothingAndAddOpensThePicker)
{
    TfrmERD *w = main->NewModel();
    bool shown = false, picked = false;
    TfrmSelectTable::OnShown = [&](TfrmSelectTable *s) {
        picked = true;
        s->reject();
    };
    TfrmView::OnShown = [&](TfrmView *e) {
        // Posting the exit keeps the editor open after its hook returns, until the event loop
        // delivers the call; that leaves room for the table picker to appear. With e as the
        // context object, the call is dropped if the editor is destroyed first.
        QMetaObject::invokeMethod(e, [e] { e->findChild<QAction *>(u"actExit"_s)->trigger(); },
                                  Qt::QueuedConnection);
    };
    TfrmViewList::OnShown = [&](TfrmViewList *f) {
        shown = true;
        EXPECT_EQ(f->Rows()->Count(), 0);
        EXPECT_EQ(f->StatusBar()->PanelText(0), u"0個のオブジェクトがあります。"_s);
        // These commands need a row to work on. A name for which Command returns null is passed
        // over, not counted as a failure.
        for (const char *name : {"actEdit", "actDelete", "actShowAll", "actChangeDBMapping"})
            if (QAction *a = f->Command(QString::fromLatin1(name)))
                EXPECT_FALSE(a->isEnabled()) << name;
        EXPECT_TRUE(f->Command(u"actAdd"_s)->isEnabled());
        f->Command(u"actAdd"_s)->trigger();
        f->reject();
        Close(f);
    };
    // Null means there is no view to select on opening.
    TfrmViewList::ShowWindow(w, nullptr);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(picked);
    EXPECT_EQ(w->Model()->Instance()->Views().Count(), 0);
}

TEST_F(ViewListScenario, TheMainCommandAndTheTreeOpenTheList)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"viewcmd.zev"_s));
    ASSERT_TRUE(w);
    QList<void *> selected;
    // A counter instead of a flag, since one hook serves three openings and the picture is taken
    // at the first alone.
    int shown = 0;
    TfrmViewList::OnShown = [&](TfrmViewList *f) {
        ++shown;
        selected = f->SelectedObjects();
        if (shown == 1) {
            // The font is registered before the grab, and the pending events are processed so that
            // the widgets can pick it up first.
            const QString family = krtest::registerNotoSansCjk();
            ASSERT_FALSE(family.isEmpty());
            QApplication::processEvents();
            const QImage img = f->grab().toImage();
            EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-viewlist.png"_s));
            EXPECT_TRUE(krtest::drawnInJapaneseFont(u"ビューリスト顧客別注文数"_s, f->font()));
        }
        f->reject();
        Close(f);
    };
    Trigger("actModelView");
    EXPECT_EQ(shown, 1);
    TkrViewInstance *v = w->Model()->Instance()->Views().FindLName(u"大口顧客"_s, true);
    const QList<TkrObjectNode *> nodes = w->Tree()->NodesOf(v);
    ASSERT_FALSE(nodes.isEmpty());
    // Called on a view's own node, the command opens the list with that view selected; the folder
    // node further down has to open it too.
    TfrmERD::TreeCommand(w, u"mnuTreeList"_s, nodes.first());
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(selected, QList<void *>{v});
    TfrmERD::TreeCommand(w, u"mnuTreeList"_s, w->Tree()->Folder(tkViews));
    EXPECT_EQ(shown, 3);
}

} // namespace
