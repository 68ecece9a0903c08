// The view editor used as a designer uses it: a view drawn with the tool,
// tables and columns picked, an alias changed, the text registered and read
// back, a text the parser refuses kept as DDL-only; and the pictures of the
// editor, the sub-query dialog and the picker.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "app/ferd.h"
#include "app/fmain.h"
#include "appcore/objecttree.h"
#include "app/apptestutil.h"
#include "controls/krcomctrls.h"
#include "controls/krgrid.h"
#include "controls/krgridedit.h"
#include "controls/krmemo.h"
#include "controls/krstdctl.h"
#include "diagram/entitybox.h"
#include "diagram/modelview.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "common/krreg.h"
#include "editors/fcomment.h"
#include "editors/fseltable.h"
#include "editors/fsubquery.h"
#include "editors/fview.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "model/view.h"
#include "support/cjkcheck.h"
#include "support/msgboxrecorder.h"

using namespace Qt::StringLiterals;

namespace {

// Drives the real main window through the view editor and the dialogs it opens, using synthetic
// mouse, key and input method events. Each dialog class has a static OnShown hook. A test installs
// a lambda there, the dialog calls it while it is open, and the lambda does the user's part and
// then leaves through a button or an action. The lambdas capture the test's locals by reference,
// so hooks have to be gone before the next test, which TearDown sees to. Results are checked both
// inside the hook, against the controls, and after the window has closed, against the model.
class ViewEditorScenario : public krtest::MainWindowFixture
{
protected:
    // InputQuery is a static function object, so a replacement made by one test would still be in
    // force in the next. Its value is kept here and put back in TearDown.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        savedInput = TfrmView::InputQuery;
    }
    // The hooks are cleared before the base class takes the main window down, so a dialog that
    // comes up during the shutdown cannot call a lambda whose captured locals no longer exist.
    void TearDown() override
    {
        TfrmView::OnShown = nullptr;
        TfrmSelectTable::OnShown = nullptr;
        TfrmSubQuery::OnShown = nullptr;
        TfrmComment::OnShown = nullptr;
        TfrmView::InputQuery = savedInput;
        MainWindowFixture::TearDown();
    }

    // Sends the event synchronously, so whatever the press or release sets off has been handled or
    // posted when the call returns. pos is in viewport coordinates, and the global position is
    // derived from it.
    static void Mouse(QWidget *vp, QEvent::Type type, QPoint pos)
    {
        // Qt reports in buttons() what is still down after the event. On a release the left button
        // is therefore missing there, although button() still names it.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(pos), QPointF(vp->mapToGlobal(pos)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    }
    // Runs body after the events already posted (the picker an empty view
    // opens at once comes first).
    template <class F> static void Later(QObject *o, F body)
    {
        // A queued call waits until control is back in the event loop, even within one thread.
        // Since o is the context object, the call is dropped if o is destroyed first.
        QMetaObject::invokeMethod(o, body, Qt::QueuedConnection);
    }
    // Runs body once f is the top modal window again.
    static void WhenOnTop(QDialog *f, std::function<void()> body)
    {
        // Each turn of the event loop looks once and posts itself again while another modal window
        // covers f. Control goes back to the loop between two looks, so the covering dialog can go
        // on working and close. The repetition ends when f is on top or destroyed.
        Later(f, [f, body] {
            if (QApplication::activeModalWidget() != f)
                WhenOnTop(f, body);
            else
                body();
        });
    }
    // A test that failed halfway must not leave a modal window open.
    static void Close(QDialog *f)
    {
        // The window should have closed by the command the test just used, so one that is still
        // visible counts as a failure. Hiding a QDialog also ends its exec() loop, which lets the
        // test run on to its end instead of hanging.
        if (f->isVisible()) {
            ADD_FAILURE() << "the window stayed open: " << f->objectName().toStdString();
            f->hide();
        }
    }
    static void ClickItem(QListWidget *list, const QString &text, Qt::KeyboardModifiers mods)
    {
        // An exact match that has to be unique keeps CUSTOMER from also hitting
        // CUSTOMER.CUSTOMER_ID. The ASSERT leaves this helper alone; the calling test goes on
        // after it.
        const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        // visualItemRect gives viewport coordinates, so an item outside the visible part has to be
        // scrolled in before its centre can be clicked.
        list->scrollToItem(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, list->visualItemRect(found.first()).center());
    }
    // row counts from 0. Nothing is scrolled here, so the row must already be in view.
    static void ClickRow(QTreeWidget *list, int row)
    {
        QTreeWidgetItem *item = list->topLevelItem(row);
        ASSERT_TRUE(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
    // Types into a cell as a user does: the text goes to the grid, which must open its in-place
    // editor in response, and Return then goes to that editor to commit the text. A refused text
    // shows its message during that last key, so callers can check the messages straight
    // afterwards.
    static void TypeCell(TkrStringGrid *g, int col, int row, const QString &text, bool japanese = false)
    {
        g->setFocus();
        g->FocusCell(col, row);
        if (japanese) {
            // QTest::keyClicks works with key codes for Latin characters. Japanese text therefore
            // arrives as a committed input method string, the way an IME delivers it.
            QInputMethodEvent e;
            e.setCommitString(text);
            QApplication::sendEvent(g, &e);
        } else {
            QTest::keyClicks(g, text);
        }
        ASSERT_TRUE(g->InplaceEditor() && g->InplaceEditor()->isVisible()) << text.toStdString();
        QTest::keyClick(g->InplaceEditor(), Qt::Key_Return);
    }
    // Leaves out row 0, the heading, and the last row, which is the blank entry row. With a
    // RowCount of 4 it returns rows 1 and 2.
    static QStringList Column(const TkrStringGrid *g, int col)
    {
        QStringList out;
        for (int r = 1; r < g->RowCount() - 1; ++r)
            out << g->Cells(col, r);
        return out;
    }
    // Pending events are handled first so that layout and painting are up to date in the picture.
    // The PNG lands beside the test program, and a picture without any ink fails the test.
    static void Save(QWidget *w, const QString &name)
    {
        QApplication::processEvents();
        const QImage img = w->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-"_s + name + u".png"_s));
        EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 0) << name.toStdString();
    }

    // The InputQuery handler found at SetUp, put back by TearDown.
    std::function<bool(QWidget *, const QString &, const QString &, QString &)> savedInput;
};

// The steps build on each other. The drawn box is double-clicked to open the editor, the picker
// fills it, the hook edits and registers, and the model is checked after the window has closed.
// The second opening then relies on the refused text stored by the first.
TEST_F(ViewEditorScenario, DrawPickRenameRegisterAndKeepARefusedTextAsDDLOnly)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"view.zev"_s));
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    TkrModelInstance *root = w->Model()->Instance();
    TkrModelViewWidget *canvas = w->ActiveCanvas();
    TkrModelView *page = canvas->Page();
    const qsizetype views = root->Views().Count();

    // The view tool draws an empty view where the user clicks.
    QPoint at;
    // Tries points on a 40 pixel raster and takes the first where neither the point nor the one
    // 120 right and 80 below it hits a figure. Unscrolled, the first try tests (40,40) and
    // (160,120). HitTest wants page coordinates, hence the added scroll offsets. A null QPoint is
    // (0,0), which the raster cannot produce, so isNull() can mean "not found yet" and stop both
    // loops.
    for (int y = 40; y < canvas->viewport()->height() && at.isNull(); y += 40)
        for (int x = 40; x < canvas->viewport()->width() && at.isNull(); x += 40)
            if (!page->HitTest(x + canvas->ViewLeft(), y + canvas->ViewTop()) &&
                !page->HitTest(x + canvas->ViewLeft() + 120, y + canvas->ViewTop() + 80))
                at = QPoint(x, y);
    ASSERT_FALSE(at.isNull());
    Trigger("actDiagramView");
    Mouse(canvas->viewport(), QEvent::MouseButtonPress, at);
    Mouse(canvas->viewport(), QEvent::MouseButtonRelease, at);
    ASSERT_EQ(root->Views().Count(), views + 1);
    // The view just drawn is taken from the end of the list, and the figure it has on this page
    // gives the place to double-click later.
    TkrViewInstance *view = root->Views().GetItem(root->Views().Count() - 1);
    auto *box = dynamic_cast<TkrView *>(view->FindDrawObject(page));
    ASSERT_TRUE(box);

    // The editor of the empty view opens the picker at once.
    bool picked = false;
    // Has to be installed before the double-click, because the picker follows the editor without
    // any further action by the test.
    TfrmSelectTable::OnShown = [&](TfrmSelectTable *s) {
        picked = true;
        EXPECT_TRUE(s->TableList()->findItems(view->PhysicalName(), Qt::MatchExactly).isEmpty())
            << "never the view being edited";
        EXPECT_FALSE(s->OkAction()->isEnabled());
        ClickItem(s->TableList(), u"CUSTOMER"_s, {});
        // Control adds ORDERS to the selection, where a plain click would replace CUSTOMER.
        ClickItem(s->TableList(), u"ORDERS"_s, Qt::ControlModifier);
        EXPECT_TRUE(s->OkAction()->isEnabled());
        // Both picked columns are called CUSTOMER_ID on purpose. The editor has to keep the
        // aliases apart, which shows later as CUSTOMER_ID and CUSTOMER_ID2.
        ClickItem(s->ColumnList(), u"CUSTOMER.CUSTOMER_ID"_s, {});
        ClickItem(s->ColumnList(), u"ORDERS.CUSTOMER_ID"_s, Qt::ControlModifier);
        s->findChild<QPushButton *>(u"btnOk"_s)->click();
        Close(s);
    };
    // Stands in for the alias prompt and accepts it. The answer carries a blank on each side, and
    // the checks below expect plain O, so they also cover the trimming.
    TfrmView::InputQuery = [](QWidget *, const QString &caption, const QString &prompt, QString &value) {
        EXPECT_EQ(caption, u"別名の指定"_s);
        EXPECT_EQ(prompt, u"ORDERS の別名を指定して下さい。"_s);
        EXPECT_EQ(value, u"ORDERS"_s);
        value = u" O "_s;
        return true;
    };
    QString ddl;
    bool shown = false;
    krtest::MsgBoxScript answers;
    TfrmView::OnShown = [&](TfrmView *f) {
        // When the editor reports itself shown, the picker has yet to come. The checks wait until
        // the editor is the top modal window again, by which time the picker has filled the tables
        // and columns.
        WhenOnTop(f, [&, f] {
            // Without a picker the editor is still closed, one turn later, and shown is set so
            // that the waiting loop at the end of the test stops early.
            if (!picked) {
                // The picker opens right after the editor.
                WhenOnTop(f, [&, f] { shown = true; Close(f); });
                ADD_FAILURE() << "no picker";
                return;
            }
            shown = true;
            ASSERT_TRUE(picked);
            TkrListView *from = f->TableList();
            ASSERT_EQ(from->topLevelItemCount(), 2);
            EXPECT_EQ(from->topLevelItem(0)->text(1), u"CUSTOMER"_s);
            EXPECT_EQ(from->topLevelItem(1)->text(1), u"ORDERS"_s);
            TkrStringGrid *g = f->ColumnGrid();
            EXPECT_EQ(Column(g, 1), (QStringList{u"CUSTOMER.CUSTOMER_ID"_s, u"ORDERS.CUSTOMER_ID"_s}));
            EXPECT_EQ(Column(g, 2), (QStringList{u"CUSTOMER_ID"_s, u"CUSTOMER_ID2"_s}));
            EXPECT_TRUE(f->Changed());

            // The condition, then the alias: the condition follows.
            auto *where = f->findChild<TkrMemo *>(u"txtWhere"_s);
            where->setFocus();
            where->selectAll();
            QTest::keyClicks(where, u"WHERE CUSTOMER.CUSTOMER_ID = ORDERS.CUSTOMER_ID AND ORDERS.ORDER_ID > 0"_s);
            // The alias command works on the selected row, so ORDERS, at index 1, is clicked
            // first.
            ClickRow(from, 1);
            f->findChild<QAction *>(u"actTableAlias"_s)->trigger();
            EXPECT_EQ(from->topLevelItem(1)->text(1), u"O"_s);
            // Both ORDERS. prefixes become O., the CUSTOMER. prefix stays, and the column name
            // ORDER_ID is untouched although it begins much like the table name. The grid's
            // expressions follow in the same way.
            EXPECT_EQ(where->text(), u"WHERE CUSTOMER.CUSTOMER_ID = O.CUSTOMER_ID AND O.ORDER_ID > 0"_s);
            EXPECT_EQ(Column(g, 1), (QStringList{u"CUSTOMER.CUSTOMER_ID"_s, u"O.CUSTOMER_ID"_s}));

            // Leaving for the DDL page asks, Yes registers the general page.
            answers.answers = {IDYES};
            // The question comes up inside setCurrentIndex, so the answer has to be lined up
            // before the page is changed.
            f->PageControl()->setCurrentIndex(vpDDL);
            EXPECT_EQ(answers.seen, QStringList{u"情報が変更されています。保存しますか？"_s});
            EXPECT_EQ(f->ActivePage(), vpDDL);
            auto *text = f->findChild<TkrMemo *>(u"txtDDL"_s);
            // Copied out of the memo because the next step overwrites the text; the copy is
            // checked once the window has closed.
            ddl = text->text();

            // A text the parser refuses, kept by answering Yes.
            answers.seen.clear();
            // seen collects messages until it is emptied, so it is cleared before each step that
            // compares the whole list.
            answers.answers = {IDYES};
            text->setFocus();
            text->selectAll();
            // The bracket is left open, which is what makes the parser refuse the statement.
            QTest::keyClicks(text, u"SELECT (A FROM T"_s);
            EXPECT_TRUE(f->Changed());
            f->findChild<QAction *>(u"actOk"_s)->trigger();
            EXPECT_EQ(answers.seen, QStringList{u"SELECT 文の解析に失敗しました。\nこのまま登録しますか？"_s});
            Close(f);
        });
    };
    // The box centre is in page coordinates, and taking off the scroll offsets gives the viewport
    // point that Mouse expects.
    const QPoint centre(box->CenterX() - canvas->ViewLeft(), box->CenterY() - canvas->ViewTop());
    Mouse(canvas->viewport(), QEvent::MouseButtonPress, centre);
    Mouse(canvas->viewport(), QEvent::MouseButtonRelease, centre);
    // Qt delivers a double-click as press, release, double-click, release, in which the
    // double-click event takes the place of the second press. The four calls reproduce that order.
    Mouse(canvas->viewport(), QEvent::MouseButtonDblClick, centre);
    Mouse(canvas->viewport(), QEvent::MouseButtonRelease, centre);
    // Waits up to about two seconds, 100 times 20 ms, while qWait keeps the event loop running so
    // that the posted steps can take place.
    for (int i = 0; i < 100 && !shown; ++i)
        QTest::qWait(20);
    ASSERT_TRUE(shown);
    TfrmView::OnShown = nullptr;

    EXPECT_TRUE(ddl.contains(u"O.CUSTOMER_ID"_s)) << ddl.toStdString();
    EXPECT_TRUE(ddl.contains(u"ORDERS O"_s)) << ddl.toStdString();
    EXPECT_TRUE(ddl.contains(u"WHERE CUSTOMER.CUSTOMER_ID = O.CUSTOMER_ID AND O.ORDER_ID > 0"_s)) << ddl.toStdString();
    // After Yes the view holds exactly the refused text and is marked DDL-only, so the statement
    // registered a moment before has been replaced.
    EXPECT_TRUE(view->DDLOnly());
    EXPECT_EQ(view->DDL(), u"SELECT (A FROM T"_s);
    EXPECT_TRUE(w->Model()->Modified());

    // Reopened: the DDL page comes first; the general page is frozen.
    shown = false;
    TfrmView::OnShown = [&](TfrmView *f) {
        shown = true;
        EXPECT_EQ(f->ActivePage(), vpDDL);
        f->PageControl()->setCurrentIndex(vpGeneral);
        EXPECT_FALSE(f->TableList()->isEnabled());
        EXPECT_FALSE(f->findChild<TkrMemo *>(u"txtWhere"_s)->isEnabled());
        EXPECT_FALSE(f->findChild<QAction *>(u"actTableAdd"_s)->isEnabled());
        EXPECT_FALSE(f->findChild<QAction *>(u"actQueryAdd"_s)->isEnabled());
        f->findChild<QAction *>(u"actExit"_s)->trigger();
        Close(f);
    };
    // ShowWindow takes either a box on a page, as here, or a view without a box, as most of the
    // following tests do.
    TfrmView::ShowWindow(w, box, nullptr);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(picked);
}

TEST_F(ViewEditorScenario, LoadingShowsTheStoredNamesWhateverTheNamingRule)
{
    const TkrNameSyncType savedL = gOption.LNameSync, savedP = gOption.PNameSync;
    // Both rules are in force before the model is loaded and the editor opened, so neither step
    // may bring the differing logical and physical names into line.
    gOption.LNameSync = nsEqSync;
    gOption.PNameSync = nsEqSync;
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"names.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    TkrViewInstance *v = root->Views().FindLName(u"顧客別注文数"_s, true);
    ASSERT_TRUE(v);
    bool shown = false;
    TfrmView::OnShown = [&](TfrmView *f) {
        shown = true;
        EXPECT_EQ(f->findChild<QLineEdit *>(u"txtLogicalName"_s)->text(), u"顧客別注文数"_s);
        EXPECT_EQ(f->findChild<QLineEdit *>(u"txtPhysicalName"_s)->text(), u"V_CUSTOMER_ORDERS"_s);
        // Filling the edit boxes while loading must not count as a change by the user.
        EXPECT_FALSE(f->Changed());
        // A register on the definition page stores the names as they were.
        f->PageControl()->setCurrentIndex(vpDefine);
        auto *define = f->findChild<TkrMemo *>(u"txtDefine"_s);
        define->setFocus();
        // Nothing is selected first, so the x goes in front of the stored text: 集計用 becomes x集計用,
        // which is the value checked after registering.
        QTest::keyClicks(define, u"x"_s);
        f->findChild<QAction *>(u"actOk"_s)->trigger();
        Close(f);
    };
    TfrmView::ShowWindow(w, nullptr, v);
    ASSERT_TRUE(shown);
    EXPECT_EQ(v->Name(), u"顧客別注文数"_s);
    EXPECT_EQ(v->PhysicalName(), u"V_CUSTOMER_ORDERS"_s);
    EXPECT_EQ(v->Definition(), u"x集計用"_s);
    gOption.LNameSync = savedL;
    gOption.PNameSync = savedP;
}

TEST_F(ViewEditorScenario, GridRefusesTypedDuplicatesAndAddsEntryRows)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"grid.zev"_s));
    ASSERT_TRUE(w);
    TkrViewInstance *v = w->Model()->Instance()->Views().FindLName(u"顧客別注文数"_s, true);
    ASSERT_TRUE(v);
    krtest::MsgBoxScript answers;
    bool shown = false;
    TfrmView::OnShown = [&](TfrmView *f) {
        shown = true;
        TkrStringGrid *g = f->ColumnGrid();
        const int rows = g->RowCount();
        // Rows 1 to 3 are used below: row 1 supplies the name, row 3 the alias, and row 2 is the
        // one typed into. The check that the alias is not empty makes sure row 3 is a filled row
        // and not the entry row.
        ASSERT_GE(rows, 4);
        const QString first = g->Cells(0, 1);
        const QString alias = g->Cells(2, 3);
        ASSERT_FALSE(alias.isEmpty());
        // The duplicate is refused when Return commits it: one message appears, and row 2 must not
        // end up with the text of row 1.
        TypeCell(g, 0, 2, first);
        EXPECT_EQ(answers.seen, QStringList{u"同じ論理名が既に存在しています。"_s});
        EXPECT_NE(g->Cells(0, 2), first) << "the cell keeps its text";
        answers.seen.clear();
        TypeCell(g, 2, 2, alias);
        EXPECT_EQ(answers.seen, QStringList{u"同じ属性名が既に存在しています。"_s});
        EXPECT_NE(g->Cells(2, 2), alias);
        answers.seen.clear();
        // Another letter case is no duplicate in the grid.
        TypeCell(g, 0, 2, first.toLower() == first ? first.toUpper() + u"x"_s : first.toLower());
        EXPECT_TRUE(answers.seen.isEmpty());
        // Typing into the entry row appends a new one.
        TypeCell(g, 0, rows - 1, u"新しい列"_s, true);
        // The row typed into becomes an ordinary row and a fresh entry row follows it: with 5 rows
        // before, there are 6 now and the entry row moves from index 4 to 5.
        EXPECT_EQ(g->RowCount(), rows + 1);
        EXPECT_TRUE(f->Changed());
        // The typed changes make the exit command ask, and No drops them.
        answers.answers = {IDNO};
        f->findChild<QAction *>(u"actExit"_s)->trigger();
        Close(f);
    };
    TfrmView::ShowWindow(w, nullptr, v);
    EXPECT_TRUE(shown);
}

TEST_F(ViewEditorScenario, ASubQueryRowIsAddedCheckedAndEditedInPlace)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"sub.zev"_s));
    ASSERT_TRUE(w);
    TkrViewInstance *v = w->Model()->Instance()->Views().FindLName(u"顧客別注文数"_s, true);
    ASSERT_TRUE(v);
    krtest::MsgBoxScript answers;
    // Counts the openings of the sub-query dialog: the first adds a row, the second edits that
    // same row.
    int step = 0;
    TfrmSubQuery::OnShown = [&](TfrmSubQuery *s) {
        ++step;
        if (step == 1) {
            // The first OK has two things against it, an alias already taken and a statement
            // without brackets. One message is expected, so the alias is checked first; the
            // brackets are complained about once the alias is right.
            s->AliasEdit()->setText(u"c"_s);
            s->SQLMemo()->setText(u"SELECT A FROM T"_s);
            s->findChild<QPushButton *>(u"btnOk"_s)->click();
            EXPECT_EQ(answers.seen, QStringList{u"同じ別名が既に存在しています。"_s});
            s->AliasEdit()->setText(u"S"_s);
            s->findChild<QPushButton *>(u"btnOk"_s)->click();
            // The list still holds the alias message, so the last entry is the one to look at.
            EXPECT_EQ(answers.seen.last(), u"サブクエリを入力する場合は、SELECT 文を括弧で囲む必要があります。"_s);
            s->SQLMemo()->setText(u"(SELECT A FROM T)"_s);
            s->findChild<QPushButton *>(u"btnOk"_s)->click();
        } else {
            EXPECT_EQ(s->AliasEdit()->text(), u"S"_s) << "its own alias is no duplicate";
            s->AliasEdit()->setText(u"S2"_s);
            s->findChild<QPushButton *>(u"btnOk"_s)->click();
        }
        Close(s);
    };
    bool shown = false;
    TfrmView::OnShown = [&](TfrmView *f) {
        shown = true;
        TkrListView *from = f->TableList();
        const int before = from->topLevelItemCount();
        // trigger() comes back after the dialog has closed, so the new row can be checked on the
        // next line. It is appended, which makes its index the old row count.
        f->findChild<QAction *>(u"actQueryAdd"_s)->trigger();
        ASSERT_EQ(from->topLevelItemCount(), before + 1);
        EXPECT_EQ(from->topLevelItem(before)->text(0), u"(SELECT A FROM T)"_s);
        EXPECT_EQ(from->topLevelItem(before)->text(1), u"S"_s);
        ClickRow(from, before);
        // On a sub-query row the alias command opens the sub-query dialog again, not the plain
        // prompt used for tables, and this is the second step in the hook above.
        f->findChild<QAction *>(u"actTableAlias"_s)->trigger();
        EXPECT_EQ(from->topLevelItem(before)->text(1), u"S2"_s);
        Save(f, u"view-subquery-row"_s);
        // The rows without alias get one: the register asks for it.
        TkrStringGrid *g = f->ColumnGrid();
        for (int r = 1; r < g->RowCount() - 1; ++r)
            if (g->Cells(2, r).isEmpty())
                TypeCell(g, 2, r, g->Cells(0, r));
        answers.seen.clear();
        f->findChild<QAction *>(u"actOk"_s)->trigger();
        EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u' ').toStdString();
        Close(f);
    };
    TfrmView::ShowWindow(w, nullptr, v);
    ASSERT_TRUE(shown);
    EXPECT_EQ(step, 2);
    bool found = false;
    // Looks through all tables of the view for the statement together with the edited alias, so
    // the check does not depend on where the register put the row.
    for (qsizetype i = 0; i < v->Tables().Count(); ++i)
        found = found || (v->Tables().GetSubQuery(i) == u"(SELECT A FROM T)"_s && v->Tables().GetAlias(i) == u"S2"_s);
    EXPECT_TRUE(found);
    EXPECT_TRUE(v->DDL().contains(u"(SELECT A FROM T) S2"_s)) << v->DDL().toStdString();
}

TEST_F(ViewEditorScenario, TreeCommandsOpenTheEditorOnViewsAndTheFolder)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"tree.zev"_s));
    ASSERT_TRUE(w);
    TkrViewInstance *v = w->Model()->Instance()->Views().FindLName(u"商品一覧"_s, true);
    ASSERT_TRUE(v);
    QList<TkrViewInstance *> opened;
    TfrmView::OnShown = [&](TfrmView *f) {
        opened.append(f->Instance());
        f->findChild<QAction *>(u"actExit"_s)->trigger();
        Close(f);
    };
    // The editor of a new view opens the picker by itself, and cancelling it lets the hook above
    // leave the editor.
    TfrmSelectTable::OnShown = [](TfrmSelectTable *s) { s->reject(); };
    const QList<TkrObjectNode *> nodes = w->Tree()->NodesOf(v);
    ASSERT_FALSE(nodes.isEmpty());
    // A view can stand at several nodes of the tree, and the open command has to lead to the same
    // view from each of them.
    for (TkrObjectNode *n : nodes)
        TfrmERD::TreeCommand(w, u"mnuTreeOpen"_s, n);
    TkrObjectNode *folder = w->Tree()->Folder(tkViews);
    ASSERT_TRUE(folder);
    TfrmERD::TreeCommand(w, u"mnuTreeNew"_s, folder);
    // One editor for each node plus one for the folder. The folder's comes last and has no view
    // behind it yet.
    ASSERT_EQ(opened.size(), nodes.size() + 1);
    for (int i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(opened[i], v);
    EXPECT_EQ(opened.last(), nullptr) << "a new view";
    EXPECT_EQ(w->Model()->Instance()->Views().Count(), 3) << "closing a new view's editor adds nothing";
}

TEST_F(ViewEditorScenario, DeleteFromASubModelBoxRemovesOnlyThatBoxUnlessAllIsTicked)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"delete.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    TkrViewInstance *v = root->Views().FindLName(u"商品一覧"_s, true);
    ASSERT_TRUE(v);
    // Puts a second box of the view on another page. With at least two figures, taking one away
    // can be told apart from deleting the view.
    auto *sub = new TkrModelView(w->Model());
    auto *box = new TkrView(sub, v);
    const qsizetype figures = v->DrawObjects().size();
    ASSERT_GE(figures, 2);

    QList<TkrMsgRequest> seen;
    bool untick = true;
    // A handler of its own is needed because the answer includes the check box: the request
    // carries pointers to the dialog's values, and writing false through them unticks the items
    // before Yes is returned.
    const TkrMsgBoxHandler previous = krSetMsgBoxHandler([&](const TkrMsgRequest &r) {
        seen.append(r);
        if (untick)
            for (const TkrCheckItem &c : r.items)
                *c.value = false;
        return IDYES;
    });
    TfrmView::OnShown = [&](TfrmView *f) {
        f->findChild<QAction *>(u"actDelete"_s)->trigger();
        Close(f);
    };
    // Opened from the box, the delete command offers the check box. Unticked, it takes away this
    // one figure and leaves the view and its other figures.
    TfrmView::ShowWindow(w, box, nullptr);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].checkDialog);
    ASSERT_EQ(seen[0].items.size(), 1);
    EXPECT_EQ(seen[0].items[0].caption, u"全てのモデルから削除する"_s);
    ASSERT_EQ(root->Views().FindLName(u"商品一覧"_s, true), v) << "the view stays";
    EXPECT_EQ(v->DrawObjects().size(), figures - 1);
    EXPECT_FALSE(v->FindDrawObject(sub));

    // From the main page, or with the box ticked, the view goes.
    seen.clear();
    untick = false;
    // Opened without a box, the command puts the plain question, and Yes removes the view from the
    // model.
    TfrmView::ShowWindow(w, nullptr, v);
    // The handler refers to locals of this test, so the former one goes back before the first
    // ASSERT that could leave the function.
    krSetMsgBoxHandler(previous);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(seen[0].checkDialog);
    EXPECT_EQ(seen[0].text, u"このビューを削除しますか？"_s);
    // The lookup goes by name because the view has just been deleted and v must not be used any
    // more.
    EXPECT_FALSE(root->Views().FindLName(u"商品一覧"_s, true));
    EXPECT_TRUE(w->Model()->Modified());
}

TEST_F(ViewEditorScenario, RevertRestoresEveryPageFromTheView)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"revert.zev"_s));
    ASSERT_TRUE(w);
    TkrViewInstance *v = w->Model()->Instance()->Views().FindLName(u"顧客別注文数"_s, true);
    ASSERT_TRUE(v);
    krtest::MsgBoxScript answers;
    bool shown = false;
    TfrmView::OnShown = [&](TfrmView *f) {
        shown = true;
        auto *where = f->findChild<TkrMemo *>(u"txtWhere"_s);
        const QString before = where->text();
        where->setFocus();
        // Two kinds of edit are made, a typed condition and a removed table row, so the revert has
        // to restore both the memo and the list.
        QTest::keyClicks(where, u"x"_s);
        ClickRow(f->TableList(), 0);
        QTest::keyClick(f->TableList(), Qt::Key_Delete);
        EXPECT_TRUE(f->Changed());
        answers.answers = {IDYES};
        f->findChild<QAction *>(u"actRefresh"_s)->trigger();
        EXPECT_EQ(answers.seen, QStringList{u"全ての変更を取り消しますか？"_s});
        EXPECT_EQ(where->text(), before);
        // The view itself is still unchanged because nothing was registered, so its table count is
        // the number the list has to return to.
        EXPECT_EQ(f->TableList()->topLevelItemCount(), int(v->Tables().Count()));
        EXPECT_FALSE(f->Changed());
        f->findChild<QAction *>(u"actExit"_s)->trigger();
        Close(f);
    };
    TfrmView::ShowWindow(w, nullptr, v);
    EXPECT_TRUE(shown);
    EXPECT_EQ(answers.seen.size(), 1) << "closing after the revert asks nothing";
}

TEST_F(ViewEditorScenario, OnTheDDLPageOfASQLServerViewTheHeaderFollowsTheNameBox)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"header.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    // The database type and the quoting are set before the editor opens. Without quotes the
    // expected headers contain the bare names.
    root->DBOption.DBType = dtSQLServer;
    root->DBOption.DQuote = false;
    TkrViewInstance *v = root->Views().FindLName(u"商品一覧"_s, true);
    ASSERT_TRUE(v);
    krtest::MsgBoxScript answers;
    bool shown = false;
    TfrmView::OnShown = [&](TfrmView *f) {
        shown = true;
        ASSERT_EQ(f->ActivePage(), vpDDL);
        f->activateWindow();
        // The header is brought up to date when the focus leaves a name box, and Qt delivers focus
        // changes properly only in an active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        auto *ddl = f->findChild<TkrMemo *>(u"txtDDL"_s);
        ddl->setText(u"CREATE VIEW V_PRODUCT\nAS\nSELECT PRODUCT_CODE FROM PRODUCT"_s);
        auto *name = f->findChild<QLineEdit *>(u"txtPhysicalName"_s);
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, u"V_GOODS"_s);
        // Moving the focus to the memo ends the edit of the name. V_PRODUCT in the header turns
        // into V_GOODS, and the rest of the statement stays as it was.
        ddl->setFocus();
        EXPECT_EQ(ddl->text(), u"CREATE VIEW V_GOODS\nAS\nSELECT PRODUCT_CODE FROM PRODUCT"_s) << ddl->text().toStdString();
        auto *schema = f->findChild<QLineEdit *>(u"txtSchema"_s);
        schema->setFocus();
        QTest::keyClicks(schema, u"S"_s);
        ddl->setFocus();
        // The schema goes in front of the name, and the comparison includes the two blanks that
        // then stand after VIEW.
        EXPECT_EQ(ddl->text(), u"CREATE VIEW  S.V_GOODS\nAS\nSELECT PRODUCT_CODE FROM PRODUCT"_s);
        answers.answers = {IDNO};
        f->findChild<QAction *>(u"actExit"_s)->trigger();
        Close(f);
    };
    TfrmView::ShowWindow(w, nullptr, v);
    EXPECT_TRUE(shown);
    EXPECT_EQ(v->PhysicalName(), u"V_PRODUCT"_s) << "No drops the edits";
}

// The ellipsis of a column cell opens the long-text box: Cancel keeps the
// cell whatever was typed, OK brings the text back with its line break, an
// unchanged text changes nothing, and the box reopens where it was closed.
TEST_F(ViewEditorScenario, TheLongTextBoxEditsACellAndReopensWhereItWasClosed)
{
    ASSERT_FALSE(krtest::registerNotoSansCjk().isEmpty());
    // Clears what an earlier run stored under this key, so the geometry compared below can come
    // from this run alone.
    TkrRegistry().DeleteKey(u"GUI\\COMMENT"_s);
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"comment.zev"_s));
    ASSERT_TRUE(w);
    TkrViewInstance *v = w->Model()->Instance()->Views().FindLName(u"顧客別注文数"_s, true);
    ASSERT_TRUE(v && !v->DDLOnly());
    krtest::MsgBoxScript answers;
    bool shown = false;
    TfrmView::OnShown = [&](TfrmView *f) {
        shown = true;
        // An ASSERT leaves this lambda at once, and the guard then still closes the editor. No is
        // lined up for the question that follows changed cells.
        const auto close = qScopeGuard([&] {
            answers.answers = {IDNO};
            f->findChild<QAction *>(u"actExit"_s)->trigger();
            Close(f);
        });
        TkrStringGrid *g = f->ColumnGrid();
        // Opens the box on a cell with the ellipsis of its in-place editor.
        auto openBox = [&](int col, int row, std::function<void(TfrmComment *)> body) {
            bool opened = false;
            TfrmComment::OnShown = [&](TfrmComment *c) {
                opened = true;
                body(c);
                if (c->isVisible()) {
                    ADD_FAILURE() << "the box stayed open";
                    c->reject();
                }
            };
            krtest::ClickCellEllipsis(g, col, row);
            EXPECT_TRUE(opened);
            TfrmComment::OnShown = nullptr;
        };
        const int row = 1;
        const QString before = g->Cells(3, row);
        const QString expression = g->Cells(1, row);
        ASSERT_FALSE(expression.isEmpty());

        // Unchanged text under OK: the cell is not touched.
        openBox(1, row, [&](TfrmComment *c) {
            EXPECT_EQ(c->windowTitle(), u"文字列の編集"_s);
            EXPECT_EQ(c->Memo()->text(), expression);
            // OK with the same text must leave both the cell and the changed mark alone, so OK by
            // itself does not count as an edit.
            QTest::mouseClick(c->OkButton(), Qt::LeftButton);
        });
        EXPECT_EQ(g->Cells(1, row), expression);
        EXPECT_FALSE(f->Changed());

        // Typed text, Enter included, then Cancel: the cell keeps its text.
        QRect moved;
        openBox(3, row, [&](TfrmComment *c) {
            EXPECT_EQ(c->Memo()->text(), before);
            c->Memo()->setFocus();
            QTest::keyClicks(c->Memo(), u"ABC"_s);
            QTest::keyClick(c->Memo(), Qt::Key_Return);
            EXPECT_TRUE(c->isVisible()) << "Enter goes into the text";
            EXPECT_TRUE(c->Memo()->text().contains(u'\n'));
            // Moves the left edge by 17 and the top by 13, the right edge by 60 and the bottom by
            // 40. The box thus also grows by 43 in width and 27 in height, and a place restored
            // without its size would show.
            c->setGeometry(c->geometry().adjusted(17, 13, 60, 40));
            // Read back from the window instead of computed, because a window may settle on
            // another geometry than the one asked for. The box is cancelled next, so the place
            // must be kept on Cancel too.
            moved = c->geometry();
            QTest::mouseClick(c->CancelButton(), Qt::LeftButton);
        });
        EXPECT_EQ(g->Cells(3, row), before);
        EXPECT_FALSE(f->Changed());

        // Two lines under OK: the cell takes them with the line break.
        openBox(3, row, [&](TfrmComment *c) {
            EXPECT_EQ(c->geometry(), moved) << "the place and size it was closed at " << c->geometry().x() << ","
                                            << c->geometry().y() << " " << c->width() << "x" << c->height() << " vs "
                                            << moved.x() << "," << moved.y() << " " << moved.width() << "x"
                                            << moved.height();
            c->Memo()->clear();
            c->Memo()->setFocus();
            QTest::keyClicks(c->Memo(), u"first"_s);
            QTest::keyClick(c->Memo(), Qt::Key_Return);
            QInputMethodEvent typed;
            typed.setCommitString(u"二行目"_s);
            QApplication::sendEvent(c->Memo(), &typed);
            QTest::mouseClick(c->OkButton(), Qt::LeftButton);
        });
        const QString cell = g->Cells(3, row);
        // Both ends and the line break are checked separately, so the exact form of the break in
        // the cell does not matter.
        EXPECT_TRUE(cell.startsWith(u"first"_s) && cell.endsWith(u"二行目"_s)) << cell.toStdString();
        EXPECT_TRUE(cell.contains(u'\n')) << cell.toStdString();
        EXPECT_TRUE(f->Changed());

        // An empty cell comes back empty.
        const int entry = g->RowCount() - 1;
        // The last row is the entry row. Typed text would append a row there, but an empty text
        // under OK must not.
        openBox(3, entry, [&](TfrmComment *c) {
            EXPECT_TRUE(c->Memo()->text().isEmpty());
            Save(c, u"comment"_s);
            EXPECT_TRUE(krtest::drawnInJapaneseFont(u"文字列の編集キャンセル"_s, c->font()));
            QTest::mouseClick(c->OkButton(), Qt::LeftButton);
        });
        EXPECT_TRUE(g->Cells(3, entry).isEmpty());
        EXPECT_EQ(g->RowCount(), entry + 1) << "no row added for an empty text";
    };
    TfrmView::ShowWindow(w, nullptr, v);
    EXPECT_TRUE(shown);
}

TEST_F(ViewEditorScenario, EveryWindowRendersWithJapaneseText)
{
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"png.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    for (const QString &name : {u"顧客別注文数"_s, u"商品一覧"_s}) {
        TkrViewInstance *v = root->Views().FindLName(name, true);
        ASSERT_TRUE(v);
        // The tag goes into the file names, which keeps the pictures of a normal and a DDL-only
        // view apart, for example view-normal-0 and view-ddlonly-0.
        const QString tag = v->DDLOnly() ? u"ddlonly"_s : u"normal"_s;
        TfrmView::OnShown = [&](TfrmView *f) {
            QTabWidget *pages = f->PageControl();
            for (int i = 0; i < pages->count(); ++i) {
                pages->setCurrentIndex(i);
                Save(f, u"view-%1-%2"_s.arg(tag).arg(i));
                // The font check makes sense for captions with at least one character outside
                // ASCII; a purely Latin caption is passed over.
                if (pages->tabText(i).contains(QRegularExpression(u"[^\\x00-\\x7f]"_s)))
                    EXPECT_TRUE(krtest::drawnInJapaneseFont(pages->tabText(i), pages->font()));
            }
            EXPECT_TRUE(krtest::drawnInJapaneseFont(f->windowTitle() + u"ビュー名物理名"_s, f->font()));
            // The commands that open the sub-query dialog and the picker are disabled for a
            // DDL-only view, so these two pictures come from a normal one.
            if (!v->DDLOnly()) {
                pages->setCurrentIndex(vpGeneral);
                TfrmSubQuery::OnShown = [&](TfrmSubQuery *s) {
                    s->SQLMemo()->setText(u"(SELECT 1 FROM DUAL)"_s);
                    s->AliasEdit()->setText(u"副問合せ"_s);
                    Save(s, u"subquery"_s);
                    EXPECT_TRUE(krtest::drawnInJapaneseFont(u"サブクエリ別名"_s, s->font()));
                    // Rejecting adds no row, so the editor stays unchanged and the exit command
                    // below has nothing to ask; no answers are prepared in this test.
                    s->reject();
                };
                f->findChild<QAction *>(u"actQueryAdd"_s)->trigger();
                TfrmSelectTable::OnShown = [&](TfrmSelectTable *s) {
                    ClickItem(s->TableList(), u"CUSTOMER"_s, {});
                    Save(s, u"seltable"_s);
                    EXPECT_TRUE(krtest::drawnInJapaneseFont(u"選択可能なテーブル・ビュー"_s, s->font()));
                    s->reject();
                };
                f->findChild<QAction *>(u"actTableAdd"_s)->trigger();
            }
            f->findChild<QAction *>(u"actExit"_s)->trigger();
            Close(f);
        };
        TfrmView::ShowWindow(w, nullptr, v);
    }
}

} // namespace
