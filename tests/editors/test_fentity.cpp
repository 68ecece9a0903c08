// The entity editor used as a designer uses it: opened by a double click on a
// box, rows typed into the grid, registered, reopened and left with the save
// question answered.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "app/ferd.h"
#include "app/fmain.h"
#include "appcore/objecttree.h"
#include "app/apptestutil.h"
#include "common/krreg.h"
#include "controls/krcomctrls.h"
#include "controls/krgrid.h"
#include "controls/krgridedit.h"
#include "controls/krmemo.h"
#include "diagram/entitybox.h"
#include "diagram/modelview.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "editors/fcomment.h"
#include "editors/fentity.h"
#include "editors/findex.h"
#include "editors/frelation.h"
#include "editors/ftrigger.h"
#include "model/trigger.h"
#include "model/attribute.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/storage.h"
#include "model/relationship.h"
#include "support/cjkcheck.h"

#include <functional>
#include <memory>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// Works the entity editor and the smaller editors around it with real clicks, keys and
// input-method text, then checks the model behind them. The entity editor is modal, so a test
// hands its steps to the static hook TfrmEntity::OnShown, mostly wrapped in Guarded, opens the
// editor by a double click or ShowWindow, and goes on once the steps have closed it. Questions are
// answered by a MsgBoxScript that lives around the steps asking them. The helpers address grids by
// column and row, with row 0 as the header. Settings in gOption and in the registry are shared
// between tests, so several tests set what they depend on first.
class EntityEditorScenario : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        krtest::MainWindowFixture::SetUp();
        // The editor's layout of earlier tests stays out.
        TkrRegistry().DeleteKey(u"GUI\\ENTITY"_s);
    }
    // The editor opened by a double click on the orders box while the boxes
    // of the customer, orders and product tables are selected: three tabs.
    TfrmERD *OpenThreeTabs(const QString &copy, const std::function<void(TfrmEntity *)> &body)
    {
        // This helper returns a value, and the ASSERT macros of the test library work only in void
        // functions. It therefore reports with EXPECT and returns null, and the callers assert on
        // the window they get.
        TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, copy));
        EXPECT_TRUE(w);
        if (!w)
            return nullptr;
        TkrModelView *page = w->Model()->MainModel();
        TkrEntity *orders = nullptr;
        // The selection is emptied first, then filled in the order 顧客, 注文, 商品; the tests expect
        // the tabs of the editor in that order.
        page->Selection().Clear();
        for (const QString &name : {u"顧客"_s, u"注文"_s, u"商品"_s}) {
            // The entity is part of the model, while the box is its drawing on one page. The cast
            // gives null when the object found is not an entity box.
            auto *box = dynamic_cast<TkrEntity *>(
                w->Model()->Instance()->Entities().FindLName(name, true)->FindDrawObject(page));
            EXPECT_TRUE(box) << name.toStdString();
            if (!box)
                return nullptr;
            page->Selection().Add(box);
            if (name == u"注文")
                orders = box;
        }
        bool shown = false;
        // Capturing by reference is enough here, since the hook is taken out again before this
        // function returns.
        TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
            shown = true;
            body(f);
        });
        // The double click goes to the orders box, so the editor must open with the middle tab
        // active although three boxes are selected.
        w->ModelChildDblClick(page, orders);
        TfrmEntity::OnShown = nullptr;
        EXPECT_TRUE(shown);
        return w;
    }
    // Reads the captions by index, so the result also shows the order of the tabs after one was
    // moved or closed.
    static QStringList TabTexts(QTabBar *tabs)
    {
        QStringList out;
        for (int i = 0; i < tabs->count(); ++i)
            out << tabs->tabText(i);
        return out;
    }
    // tabRect is given in the tab bar's own coordinates, which is also what mouseClick expects for
    // its target widget.
    static void ClickTab(QTabBar *tabs, int index)
    {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }
    // Presses on one tab, moves with the button held beyond the drag
    // distance and lets go at the point given.
    static void DragTab(QTabBar *tabs, int from, QPoint to)
    {
        // The start point is taken before any event is sent, since the press may already change
        // the tabs.
        const QPoint start = tabs->tabRect(from).center();
        // Qt tells the button that caused an event from those held during it. A move is caused by
        // no button but has the left one held; at the release the left one is the cause and none
        // is held any more.
        auto send = [tabs](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent e(type, at, tabs->mapToGlobal(at), button, held, {});
            QApplication::sendEvent(tabs, &e);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // The first move goes just past the drag distance in the direction of the target: with a
        // distance of 10 it is 12 pixels to the right, or 12 to the left when the target lies
        // there. Only the second move goes to the target itself.
        const QPoint step(QApplication::startDragDistance() + 2, 0);
        send(QEvent::MouseMove, start + (to.x() >= start.x() ? step : -step), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // Types text into a cell as a user does: the cell, the keys, Enter.
    static void TypeCell(TkrStringGrid *g, int col, int row, const QString &text, bool japanese = false)
    {
        // The cell is made current before anything is typed, and the text goes to the grid, not to
        // an editor: the grid itself has to open its in-place editor on the first input.
        g->setFocus();
        g->FocusCell(col, row);
        // Kanji do not come from single key presses, so such text is delivered as the commit of an
        // input method. The other branch sends one key click per character.
        if (japanese) {
            QInputMethodEvent e;
            e.setCommitString(text);
            QApplication::sendEvent(g, &e);
        } else {
            QTest::keyClicks(g, text);
        }
        // A failure here ends only this helper; the calling test goes on and fails at its next
        // check of the cell.
        ASSERT_TRUE(g->InplaceEditor() && g->InplaceEditor()->isVisible()) << text.toStdString();
        // Enter goes to the in-place editor, which has the text by now, and makes the grid take it
        // over.
        QTest::keyClick(g->InplaceEditor(), Qt::Key_Return);
    }
    // A test that failed halfway must not leave the modal editor open.
    static std::function<void(TfrmEntity *)> Guarded(std::function<void(TfrmEntity *)> body)
    {
        // An ASSERT that fails in the body returns before the step that closes the editor. The
        // window is then reported and hidden, so the modal call ends and the remaining tests can
        // run. The body is copied into the returned function, so a temporary may be passed.
        return [body](TfrmEntity *f) {
            body(f);
            if (f->isVisible()) {
                ADD_FAILURE() << "the editor stayed open";
                f->hide();
            }
        };
    }
    // The orders table of a fresh copy of the sales model.
    TkrEntityInstance *LoadOrders(const QString &copy, TfrmERD *&w)
    {
        // The window comes back through w, the table as the result. When the file cannot be loaded
        // both are null, so asserting on the result covers the window as well.
        w = main->LoadFile(Copy(u"sales.zev"_s, copy));
        return w ? w->Model()->Instance()->Entities().FindLName(u"注文"_s, true) : nullptr;
    }
    static void ClickCell(TkrStringGrid *g, int col, int row)
    {
        // The click goes to the viewport, because the cell rectangles are used as viewport
        // coordinates; a click sent to the grid itself could miss by the width of its frame.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(col, row).center());
    }
};

TEST_F(EntityEditorScenario, TypeRowsRegisterReopenAndLeave)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"scenario.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    // The domain is put into the model before the editor opens, so that its name can be typed in
    // the grid.
    auto *domain = new TkrDomain(root, root->MaxID());
    domain->SetName(u"Amount"_s);
    domain->SetColumnName(u"AMOUNT"_s);
    domain->SetDataType(u"NUMBER"_s);
    domain->SetDataLength(12);
    domain->SetDataScale(2);
    TkrEntityInstance *product = root->Entities().FindLName(u"商品"_s, true);
    ASSERT_TRUE(product);
    TkrModelView *page = w->Model()->MainModel();
    auto *box = dynamic_cast<TkrEntity *>(product->FindDrawObject(page));
    ASSERT_TRUE(box);
    const qsizetype before = product->Attributes().Count();
    // The defaults for a new column are fixed here, since the third row typed below gets neither
    // type nor domain and must show the length 20 from these options.
    gOption.AttrDataType = u"VARCHAR2"_s;
    gOption.AttrLength = 20;
    gOption.AttrScale = 0;

    bool shown = false;
    // Held by pointer so that it can be ended in the middle of the test: the second visit below
    // brings a script of its own, and the two should not be active together.
    auto propagate = std::make_unique<krtest::MsgBoxScript>();
    propagate->answers = {IDYES};
    TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
        shown = true;
        TkrStringGrid *g = f->AttrGrid();
        // The trailing row is the empty one at the end of the grid. Typing into it adds another
        // below, which is why first + 1 and first + 2 can be used at once.
        const int first = f->Rules()->TrailingRow();
        TypeCell(g, acLName, first, u"在庫数"_s, true);
        TypeCell(g, acPName, first, u"STOCK"_s);
        TypeCell(g, acLName, first + 1, u"単価"_s, true);
        // Typed in small letters on purpose: the domain is called Amount, and the cell must show
        // the stored spelling afterwards.
        TypeCell(g, acDomain, first + 1, u"amount"_s);
        TypeCell(g, acLName, first + 2, u"備考"_s, true);
        TypeCell(g, acPName, first + 2, u"NOTE"_s);
        // One click on the key mark must set two cells, the key and the not-null mark checked on
        // the next line.
        ClickCell(g, acPrimaryKey, first);
        EXPECT_EQ(g->Cells(acNotNull, first), u"1"_s) << "the key is not null";
        EXPECT_EQ(g->Cells(acDomain, first + 1), u"Amount"_s);
        // The length cell joins length and scale with a comma: 12 and 2 from the domain give
        // "12,2", while the scale 0 of the defaults leaves plain "20".
        EXPECT_EQ(g->Cells(acLength, first + 1), u"12,2"_s);
        EXPECT_EQ(g->Cells(acLength, first + 2), u"20"_s);
        ASSERT_TRUE(f->Changed());
        // OK has to register and close in one step here; if the window stayed, Guarded would
        // report it.
        f->findChild<QAction *>(u"actOk"_s)->trigger();
    });
    w->ModelChildDblClick(page, box);
    TfrmEntity::OnShown = nullptr;
    ASSERT_TRUE(shown);
    // The product is a parent: its new key column goes to the children without
    // a question, which only an existing key column followed by them asks.
    EXPECT_TRUE(propagate->seen.isEmpty()) << propagate->seen.join(u'|').toStdString();
    // Ended before the second script is created further down.
    propagate.reset();
    EXPECT_TRUE(product->Attributes().FindLName(u"商品コード"_s, true)->IsPrimaryKey()) << "the old key column stays";
    ASSERT_EQ(product->Attributes().Count(), before + 3);
    const TkrAttribute *stock = product->Attributes().FindLName(u"在庫数"_s, true);
    ASSERT_TRUE(stock);
    // Counts the relationships that were checked; without the count the loop would also pass if it
    // found none.
    int children = 0;
    for (const TkrRelationInstance *r : product->Relations())
        if (r->ParentEntity() == product && r->RelationType() != rtMoreToMore) {
            // The new key column must have its counterpart in the child of this relationship.
            // Many-to-many relationships were skipped by the condition above.
            ++children;
            EXPECT_TRUE(r->GetChildAttr(stock)) << r->ChildEntity()->Name().toStdString();
        }
    EXPECT_GT(children, 0);
    EXPECT_EQ(stock->ColumnName(), u"STOCK"_s);
    EXPECT_TRUE(stock->IsPrimaryKey());
    // Compares pointers: the attribute must refer to the domain itself, not hold a copy with the
    // same values.
    EXPECT_EQ(product->Attributes().FindLName(u"単価"_s, true)->Domain(), domain);
    EXPECT_TRUE(w->Model()->Modified());
    EXPECT_FALSE(w->Tree()->NodesOf(product).isEmpty());

    // Reopened: the DDL page shows the registered column; an edit answered
    // Cancel then No leaves the model as it was.
    w->Model()->SetModified(false);
    krtest::MsgBoxScript answers;
    // One answer for each of the two exits below: Cancel must leave the window open with the edit
    // in it, No must close it and drop the edit.
    answers.answers = {IDCANCEL, IDNO};
    TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
        QTabWidget *pages = f->PageControl();
        pages->setCurrentWidget(f->Page(epDDL));
        const QString ddl = f->Page(epDDL)->findChild<TkrMemo *>(u"txtDDL"_s)->text();
        EXPECT_TRUE(ddl.contains(u"STOCK"_s)) << ddl.toStdString();
        pages->setCurrentWidget(f->Page(epAttr));
        TkrStringGrid *g = f->AttrGrid();
        // Row 1 is the first attribute, whose column name is compared after the editor has closed.
        TypeCell(g, acPName, 1, u"CHANGED"_s);
        ASSERT_TRUE(f->Changed());
        f->findChild<QAction *>(u"actExit"_s)->trigger(); // Cancel keeps the window
        EXPECT_TRUE(f->isVisible());
        f->findChild<QAction *>(u"actExit"_s)->trigger(); // No closes
    });
    // Read before the editor opens again; reading it afterwards would compare the changed value
    // with itself.
    const QString firstColumn = product->Attributes().GetItem(0)->ColumnName();
    w->ModelChildDblClick(page, box);
    TfrmEntity::OnShown = nullptr;
    EXPECT_EQ(answers.seen,
              (QStringList{u"情報が変更されています。保存しますか？"_s, u"情報が変更されています。保存しますか？"_s}));
    EXPECT_EQ(product->Attributes().GetItem(0)->ColumnName(), firstColumn);
    EXPECT_FALSE(w->Model()->Modified());
}

// Picking a domain in the grid takes its 必須 when it has one; a domain
// without it leaves the attribute's mark as the user set it.
TEST_F(EntityEditorScenario, ADomainWithoutNotNullLeavesTheAttributesMark)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"domainmark.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    // The two domains differ in the not-null setting, apart from their names: Amount comes without
    // it and Required with it.
    for (const bool notNull : {false, true}) {
        auto *domain = new TkrDomain(root, root->MaxID());
        domain->SetName(notNull ? u"Required"_s : u"Amount"_s);
        domain->SetColumnName(notNull ? u"REQUIRED"_s : u"AMOUNT"_s);
        domain->SetDataType(u"NUMBER"_s);
        domain->SetDataLength(12);
        domain->SetNotNull(notNull);
    }
    TkrEntityInstance *product = root->Entities().FindLName(u"商品"_s, true);
    ASSERT_TRUE(product);
    TkrModelView *page = w->Model()->MainModel();
    auto *box = dynamic_cast<TkrEntity *>(product->FindDrawObject(page));
    ASSERT_TRUE(box);
    bool shown = false;
    krtest::MsgBoxScript answers;
    TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
        shown = true;
        TkrStringGrid *g = f->AttrGrid();
        const int first = f->Rules()->TrailingRow();
        TypeCell(g, acLName, first, u"単価"_s, true);
        TypeCell(g, acPName, first, u"PRICE"_s);
        // The mark is set by hand before the domain is chosen, and asserted, so the later check
        // shows that choosing Amount did not take it away.
        ClickCell(g, acNotNull, first);
        ASSERT_EQ(g->Cells(acNotNull, first), u"1"_s);
        TypeCell(g, acDomain, first, u"amount"_s);
        EXPECT_EQ(g->Cells(acDomain, first), u"Amount"_s);
        EXPECT_EQ(g->Cells(acNotNull, first), u"1"_s) << "the domain has no 必須: the mark stays";
        TypeCell(g, acLName, first + 1, u"区分"_s, true);
        TypeCell(g, acPName, first + 1, u"KIND"_s);
        // The opposite start: no mark yet, so the 1 that follows can only come from the domain
        // Required.
        ASSERT_EQ(g->Cells(acNotNull, first + 1), QString());
        TypeCell(g, acDomain, first + 1, u"required"_s);
        EXPECT_EQ(g->Cells(acNotNull, first + 1), u"1"_s) << "the domain's 必須 is taken";
        f->findChild<QAction *>(u"actOk"_s)->trigger();
    });
    w->ModelChildDblClick(page, box);
    TfrmEntity::OnShown = nullptr;
    ASSERT_TRUE(shown);
    const TkrAttribute *price = product->Attributes().FindLName(u"単価"_s, true);
    ASSERT_TRUE(price);
    // The grid showed the marks as text; here they are read from the registered attributes, as a
    // second proof that OK carried them over.
    EXPECT_TRUE(price->NotNull());
    EXPECT_EQ(price->Domain()->Name(), u"Amount"_s);
    const TkrAttribute *kind = product->Attributes().FindLName(u"区分"_s, true);
    ASSERT_TRUE(kind);
    EXPECT_TRUE(kind->NotNull());
}

TEST_F(EntityEditorScenario, TriggerNameWritesTheSkeletonAndRegisters)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"trigger.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    TkrEntityInstance *orders = root->Entities().FindLName(u"注文"_s, true);
    // This editor is built directly and shown without a modal loop, so the test goes on line by
    // line and needs no hook. The null stands where an existing trigger would go, and registering
    // therefore adds one.
    TfrmTrigger f(w, orders, nullptr);
    f.show();
    // Focus changes reach the fields only in the active window, and this test relies on the name
    // field noticing that it is left.
    QApplication::setActiveWindow(&f);
    auto *name = f.findChild<QLineEdit *>(u"txtTriggerName"_s);
    auto *ddl = f.findChild<TkrMemo *>(u"txtDDL"_s);
    name->setFocus();
    QTest::keyClicks(name, u"TR_ORDERS"_s);
    ddl->setFocus(); // leaving the name
    // Two values meet in the text: the name just typed and the physical name of the table the
    // editor was opened for.
    EXPECT_EQ(ddl->text(), u"CREATE TRIGGER TR_ORDERS\nON ORDERS"_s);
    name->setFocus();
    // The whole old name is selected, so typing replaces it. The text must then follow from
    // TR_ORDERS to TR without a second skeleton being added.
    name->selectAll();
    QTest::keyClicks(name, u"TR"_s);
    ddl->setFocus();
    EXPECT_EQ(ddl->text(), u"CREATE TRIGGER TR\nON ORDERS"_s) << "renamed, not written twice";
    ASSERT_TRUE(f.Changed());
    f.findChild<QAction *>(u"actOk"_s)->trigger();
    ASSERT_EQ(orders->Triggers().Count(), 1);
    EXPECT_EQ(orders->Triggers().GetItem(0)->Name(), u"TR"_s);
    // In the model the text is kept as a list of lines, so the line break of the memo splits it
    // into two entries.
    EXPECT_EQ(orders->Triggers().GetItem(0)->DDL(), (QStringList{u"CREATE TRIGGER TR"_s, u"ON ORDERS"_s}));
    const QImage img = f.grab().toImage();
    EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-trigger.png"_s));
    EXPECT_TRUE(krtest::drawnInJapaneseFont(u"トリガー名"_s, f.font()));

    // A second trigger of the same name elsewhere is refused.
    TfrmTrigger g(w, root->Entities().FindLName(u"商品"_s, true), nullptr);
    g.show();
    auto *name2 = g.findChild<QLineEdit *>(u"txtTriggerName"_s);
    name2->setFocus();
    // Typed as "tr" while the registered name is TR: the clash must be noticed across letter case,
    // and across tables, because this trigger belongs to 商品.
    QTest::keyClicks(name2, u"tr"_s);
    // The recorder belongs to the base fixture and may hold earlier messages; it is cleared so
    // that exactly one message can be expected.
    boxes.seen.clear();
    // Saving is called directly instead of through the OK action, to see that it returns false
    // along with the message.
    EXPECT_FALSE(g.SaveData());
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0].text, u"名称が重複しています。"_s);
}

// The index page names each key's columns and writes a key over a column of
// the logical model only in that model's colour; the trigger page shows the
// start of each text on one line and deletes after the question.
TEST_F(EntityEditorScenario, IndexAndTriggerPagesListAndDelete)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"pages.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    TkrEntityInstance *orders = root->Entities().FindLName(u"注文"_s, true);
    ASSERT_TRUE(orders);
    // The column 注文日 now exists in the logical model only, which makes the index over it the one
    // that must be drawn in that model's colour.
    orders->Attributes().FindLName(u"注文日"_s, true)->SetColumnType(stLogical);
    // Pure green has the same value whichever end of the number holds red, so it can be compared
    // with QColor(0, 255, 0) directly.
    w->Model()->BaseStyle().EntityPenL = 0x00FF00;
    auto *trigger = new TkrTrigger(orders, root->MaxID());
    trigger->SetName(u"TR_ORDERS"_s);
    // A tab and 120 letters make the text longer than the 100 characters the list shows, and give
    // it a blank character that is not a space.
    const QString body = u"BEGIN\t"_s + QString(120, u'X');
    trigger->SetDDL({u"CREATE TRIGGER TR_ORDERS"_s, body});
    const QString backup = w->Model()->DelFileName();
    // Removed beforehand, so that a file found later must come from the deletion in this test.
    QFile::remove(backup);
    krtest::MsgBoxScript answers;
    TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
        f->PageControl()->setCurrentWidget(f->Page(epIndex));
        auto *indexes = f->findChild<TkrListView *>(u"lstIndex"_s);
        ASSERT_EQ(indexes->topLevelItemCount(), 2);
        const QTreeWidgetItem *pk = indexes->topLevelItem(0);
        // The index with the date lists its columns in key order, 注文日 before 顧客ID, not in the
        // order of the table.
        const QTreeWidgetItem *date = indexes->topLevelItem(1);
        EXPECT_EQ(pk->text(2), u"主キー"_s);
        EXPECT_EQ(pk->text(3), u"注文ID"_s);
        EXPECT_EQ(date->text(1), u"IX_ORDERS_DATE"_s);
        EXPECT_EQ(date->text(3), u"注文日, 顧客ID"_s);
        EXPECT_EQ(date->foreground(0).color(), QColor(0, 255, 0)) << "a key over a logical-only column";
        // The primary key must keep another colour, otherwise a page that paints every row green
        // would pass.
        EXPECT_NE(pk->foreground(0).color(), QColor(0, 255, 0));

        f->PageControl()->setCurrentWidget(f->Page(epTrigger));
        auto *triggers = f->findChild<TkrListView *>(u"lstTrigger"_s);
        ASSERT_EQ(triggers->topLevelItemCount(), 1);
        const QString shown = triggers->topLevelItem(0)->text(1);
        // The first line has 24 characters and its line break two, BEGIN and the tab add six, so
        // 68 letters X fit into the first 100. With the break shown as one blank that leaves 24 +
        // 1 + 6 + 68 = 99.
        EXPECT_EQ(shown.size(), 99) << "the first 100 characters, the line break made one blank";
        // Also shows that the tab after BEGIN has become a blank.
        EXPECT_TRUE(shown.startsWith(u"CREATE TRIGGER TR_ORDERS BEGIN X"_s)) << shown.toStdString();
        auto *del = f->findChild<QAction *>(u"actTriggerDelete"_s);
        triggers->setFocus();
        triggers->setCurrentItem(triggers->topLevelItem(0));
        // No is tried first: neither the trigger nor the disk may change. In particular the backup
        // must not be written before the question has been answered.
        answers.answers = {IDNO};
        del->trigger();
        EXPECT_EQ(orders->Triggers().Count(), 1);
        EXPECT_FALSE(QFile::exists(backup));
        answers.answers = {IDYES};
        // The second attempt uses the Delete key instead of the action; both ways must ask the
        // same question, hence two equal entries in the next check.
        QTest::keyClick(triggers, Qt::Key_Delete);
        EXPECT_EQ(answers.seen, QStringList(2, u"このトリガーを削除しますか？"_s));
        EXPECT_EQ(orders->Triggers().Count(), 0);
        EXPECT_TRUE(QFile::exists(backup)) << "backed up first";
        EXPECT_EQ(triggers->topLevelItemCount(), 0);
        // The editor is left without registering, and the deletion still counts: it was made in
        // the model at once, as the Modified flag below confirms.
        f->findChild<QAction *>(u"actExit"_s)->trigger();
    });
    // Opens the editor for a table directly, with no drawn box involved.
    TfrmEntity::ShowWindow(w, nullptr, orders);
    TfrmEntity::OnShown = nullptr;
    EXPECT_TRUE(w->Model()->Modified());
}

TEST_F(EntityEditorScenario, StoragePageRegistersIntoTheEntityAndShowsItAgain)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"storage.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    // The database type is set before the editor opens, because the fields of the storage page
    // depend on it; the one looked up below is for Oracle.
    root->DBOption.DBType = dtOracle;
    TkrEntityInstance *orders = root->Entities().FindLName(u"注文"_s, true);
    ASSERT_TRUE(orders);
    // Cleared so that Modified can only come from the register that follows.
    w->Model()->SetModified(false);
    TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
        f->PageControl()->setCurrentWidget(f->Page(epStorage));
        auto *tbs = f->Page(epStorage)->findChild<QComboBox *>(u"cmbTBS"_s);
        // A combo box has a line edit only when it is editable, and the test types a name that
        // need not be in the list.
        ASSERT_TRUE(tbs && tbs->lineEdit());
        tbs->lineEdit()->setFocus();
        QTest::keyClicks(tbs->lineEdit(), u"USERS"_s);
        EXPECT_TRUE(f->Changed()) << "an edit in the frame marks the editor";
        f->findChild<QAction *>(u"actOk"_s)->trigger();
    });
    TfrmEntity::ShowWindow(w, nullptr, orders);
    EXPECT_EQ(orders->Storage().TableSpace(), u"USERS"_s);
    EXPECT_TRUE(w->Model()->Modified());

    // Reopened on the page, the frame shows what was registered, unchanged.
    QString shownAgain;
    TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
        f->PageControl()->setCurrentWidget(f->Page(epStorage));
        shownAgain = f->Page(epStorage)->findChild<QComboBox *>(u"cmbTBS"_s)->currentText();
        // Filling the fields from the model must not count as an edit, otherwise leaving at once
        // would bring up the save question.
        EXPECT_FALSE(f->Changed());
        f->findChild<QAction *>(u"actExit"_s)->trigger();
    });
    TfrmEntity::ShowWindow(w, nullptr, orders);
    TfrmEntity::OnShown = nullptr;
    EXPECT_EQ(shownAgain, u"USERS"_s);
}

TEST_F(EntityEditorScenario, SymfowareSpaceGoesToAPrimaryKeyWithoutItsOwn)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"space.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    root->DBOption.DBType = dtSymfoware;
    TkrEntityInstance *orders = root->Entities().FindLName(u"注文"_s, true);
    TkrIndex *pk = nullptr;
    // Looks for the primary key among the indexes of the table; should there be none, the
    // assertion below stops the test before pk is used.
    for (TkrIndex *x : orders->Indexes())
        if (x->IndexType() == itPrimary)
            pk = x;
    ASSERT_TRUE(pk);
    // The key must start without a space of its own, as only such a key is to take over the one
    // typed for the table.
    pk->Storage().SetDBSP(QString());
    TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
        f->PageControl()->setCurrentWidget(f->Page(epStorage));
        auto *space = f->Page(epStorage)->findChild<QComboBox *>(u"cmbDBSP"_s);
        ASSERT_TRUE(space && space->lineEdit());
        space->lineEdit()->setFocus();
        QTest::keyClicks(space->lineEdit(), u"DBSP1"_s);
        f->findChild<QAction *>(u"actOk"_s)->trigger();
    });
    TfrmEntity::ShowWindow(w, nullptr, orders);
    TfrmEntity::OnShown = nullptr;
    EXPECT_EQ(orders->Storage().DBSP(), u"DBSP1"_s);
    // Only the table's space was typed, so this value must have been passed on by the register.
    EXPECT_EQ(pk->Storage().DBSP(), u"DBSP1"_s);
}

TEST_F(EntityEditorScenario, EveryPageRendersWithJapaneseText)
{
    for (const QString &fixture : {u"sales.zev"_s}) {
        TfrmERD *w = main->LoadFile(Copy(fixture, u"png.zev"_s));
        ASSERT_TRUE(w);
        TkrModelInstance *root = w->Model()->Instance();
        // The pages are drawn for two database types, and the type becomes part of the file name,
        // for instance krerano-entity-oracle-0.png; the number is the index of the page.
        for (TkrDatabaseType db : {dtOracle, dtMySQL}) {
            root->DBOption.DBType = db;
            TkrEntityInstance *orders = root->Entities().FindLName(u"注文"_s, true);
            TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
                QTabWidget *pages = f->PageControl();
                for (int i = 0; i < pages->count(); ++i) {
                    pages->setCurrentIndex(i);
                    // The page was switched just before, so its pending layout and painting are
                    // finished before the picture is taken.
                    QApplication::processEvents();
                    const QImage img = f->grab().toImage();
                    const QString name = u"/krerano-entity-%1-%2.png"_s.arg(db == dtOracle ? u"oracle"_s : u"mysql"_s).arg(i);
                    EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + name));
                    // "DDL" has no Japanese glyph to check.
                    if (pages->tabText(i).contains(QRegularExpression(u"[^\\x00-\\x7f]"_s)))
                        EXPECT_TRUE(krtest::drawnInJapaneseFont(pages->tabText(i), pages->font())) << name.toStdString();
                    // Holds for every page, also for one whose caption was left out of the font
                    // check: the picture must not be blank.
                    EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 0);
                }
                f->findChild<QAction *>(u"actExit"_s)->trigger();
            });
            TfrmEntity::ShowWindow(w, nullptr, orders);
            TfrmEntity::OnShown = nullptr;
        }
        w->Model()->SetModified(false);
    }
}

} // namespace

// A register that changes only a plain column keeps every key column,
// foreign-key members of the key included.
TEST_F(EntityEditorScenario, RegisterKeepsForeignKeyColumnsOfTheKey)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"keepkey.zev"_s));
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    TkrEntityInstance *lines = root->Entities().FindLName(u"注文明細"_s, true);
    ASSERT_TRUE(lines);
    // Reads the key from the model at each call, so the same function gives the names before and
    // after the register.
    auto keyNames = [&] {
        QStringList names;
        for (const TkrAttribute *a : lines->PrimaryKey()->Columns())
            names << a->ColumnName();
        return names;
    };
    const QStringList before = keyNames();
    // Two columns are needed for the test to mean anything: a key of one column could not lose
    // just a part.
    ASSERT_EQ(before.size(), 2);
    TkrModelView *page = w->Model()->MainModel();
    auto *box = dynamic_cast<TkrEntity *>(lines->FindDrawObject(page));
    ASSERT_TRUE(box);
    bool shown = false;
    krtest::MsgBoxScript answers;
    // Answers kept ready for questions during the register. Whether any are asked is not what this
    // test checks.
    answers.answers = {IDNO, IDNO};
    TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
        shown = true;
        TkrStringGrid *g = f->AttrGrid();
        int row = -1;
        // The row is found by its caption, starting below the header. If the caption is missing,
        // row stays -1 and the assertion stops the test before anything is typed.
        for (int r = 1; r < g->RowCount(); ++r)
            if (g->Cells(acLName, r) == u"数量")
                row = r;
        ASSERT_GT(row, 0);
        // Only the logical name of a column outside the key is changed, so any difference in the
        // key would be a side effect of registering.
        TypeCell(g, acLName, row, u"注文数量"_s, true);
        ASSERT_TRUE(f->Changed());
        f->findChild<QAction *>(u"actOk"_s)->trigger();
    });
    w->ModelChildDblClick(page, box);
    TfrmEntity::OnShown = nullptr;
    ASSERT_TRUE(shown);
    EXPECT_EQ(keyNames(), before);
    EXPECT_TRUE(lines->Attributes().FindLName(u"注文数量"_s, true));
}

namespace {

// Runs body on the long-text box that action opens; a box left open is closed
// as a failure.
void InLongTextBox(const std::function<void()> &action, const std::function<void(TfrmComment *)> &body)
{
    // Set by the hook and checked at the end, because an action that opens no box would otherwise
    // skip all the checks in body unnoticed.
    bool opened = false;
    TfrmComment::OnShown = [&](TfrmComment *c) {
        opened = true;
        EXPECT_EQ(c->windowTitle(), u"文字列の編集"_s);
        body(c);
        if (c->isVisible()) {
            ADD_FAILURE() << "the box stayed open";
            c->reject();
        }
    };
    // The guard clears the hook on every way out of this function; the hook refers to its local
    // variables.
    const auto reset = qScopeGuard([] { TfrmComment::OnShown = nullptr; });
    // The box is worked through inside this call: the action opens it, the hook runs body on it,
    // and control comes back once it is closed.
    action();
    EXPECT_TRUE(opened) << "no long-text box";
}

// The "..." of a cell's in-place editor, clicked.
std::function<void()> ClickEllipsis(TkrStringGrid *g, int col, int row)
{
    // Nothing is clicked yet. The click is packed into a function so that InLongTextBox can
    // install its hook first and run it afterwards.
    return [g, col, row] { krtest::ClickCellEllipsis(g, col, row); };
}

void TypeLines(TfrmComment *c, const QString &first, const QString &second)
{
    // With everything selected, the committed text replaces the old content instead of being added
    // to it.
    c->Memo()->selectAll();
    c->Memo()->setFocus();
    // The first line is committed as from an input method and may be Japanese; the second is sent
    // as key clicks and should stay plain ASCII.
    QInputMethodEvent typed;
    typed.setCommitString(first);
    QApplication::sendEvent(c->Memo(), &typed);
    // Enter must start a new line in the memo and not press the OK button of the box.
    QTest::keyClick(c->Memo(), Qt::Key_Return);
    QTest::keyClicks(c->Memo(), second);
}

// What stands between first and second when text is exactly those two
// lines (the memo's line break, whichever the editor settings write); empty
// otherwise.
QString TwoLines(const QString &text, const QString &first, const QString &second)
{
    if (!text.startsWith(first) || !text.endsWith(second))
        return {};
    // For "ab\r\ncd" with "ab" and "cd" this gives "\r\n". Two lines run together without a break
    // give an empty result as well, so the callers read empty as "not two lines".
    return text.mid(first.size(), text.size() - first.size() - second.size());
}

} // namespace

TEST_F(EntityEditorScenario, DefinitionAndCheckExpressionAreEditedInTheLongTextBox)
{
    TfrmERD *w = nullptr;
    TkrEntityInstance *orders = LoadOrders(u"longtext.zev"_s, w);
    ASSERT_TRUE(orders);
    ASSERT_EQ(orders->Rules().Count(), 1);
    TkrModelView *page = w->Model()->MainModel();
    auto *box = dynamic_cast<TkrEntity *>(orders->FindDrawObject(page));
    ASSERT_TRUE(box);
    // A column outside the key: the key's would also ask to pass it on.
    TkrAttribute *first = orders->Attributes().FindLName(u"注文日"_s, true);
    // Also makes sure that the row computed next belongs to a real attribute.
    ASSERT_TRUE(first && !first->IsPrimaryKey());
    // The grid has a header in row 0, so the attribute with index 0 stands in row 1.
    const int row = int(orders->Attributes().IndexOf(first)) + 1;
    const QString definition = first->Definition();
    const QString expression = orders->Rules().GetValue(0);
    w->Model()->SetModified(false);

    const QString line1 = u"注文を一意に識別する番号"_s;
    const QString line2 = u"issued by the order desk"_s;
    const QString check1 = u"ORDER_DATE >= DATE '2000-01-01'"_s;
    const QString check2 = u"AND ORDER_DATE < DATE '2100-01-01'"_s;
    krtest::MsgBoxScript answers;
    // One Yes for leaving the attribute page and one for closing the editor, in that order.
    answers.answers = {IDYES, IDYES};
    bool shown = false;
    TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
        shown = true;
        TkrStringGrid *g = f->AttrGrid();
        ASSERT_EQ(g->Cells(acLName, row), first->Name());
        // A width of -1 is how the grid marks a hidden column.
        EXPECT_EQ(g->ColWidths(f->Rules()->TypeCol()), -1) << "the attribute type column stays hidden";

        // Typed, then Cancel: the cell and the editor stay as they were.
        InLongTextBox(ClickEllipsis(g, acDefine, row), [&](TfrmComment *c) {
            // The box must open with the stored text, otherwise OK without typing would overwrite
            // it.
            EXPECT_EQ(c->Memo()->text(), definition);
            TypeLines(c, line1, line2);
            QTest::mouseClick(c->CancelButton(), Qt::LeftButton);
        });
        EXPECT_EQ(g->Cells(acDefine, row), definition);
        EXPECT_FALSE(f->Changed());

        // Two lines under OK: the cell keeps the line break and the editor
        // counts as changed.
        InLongTextBox(ClickEllipsis(g, acDefine, row), [&](TfrmComment *c) {
            TypeLines(c, line1, line2);
            QTest::mouseClick(c->OkButton(), Qt::LeftButton);
        });
        // Kept for the comparison after the page is left: the definition in the model must match
        // the cell to the character, line break included.
        const QString cell = g->Cells(acDefine, row);
        const QString eol = TwoLines(cell, line1, line2);
        EXPECT_TRUE(eol == u"\n"_s || eol == u"\r\n"_s) << cell.toStdString();
        EXPECT_TRUE(f->Changed());

        // Leaving the page asks; Yes writes the attributes.
        QTabBar *tabs = f->PageControl()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {},
                          tabs->tabRect(f->PageControl()->indexOf(f->Page(epRule))).center());
        // The click on the other tab takes effect only if the question was answered and the
        // register went through, so this also confirms the Yes.
        ASSERT_EQ(f->ActivePage(), epRule);
        EXPECT_EQ(first->Definition(), cell);

        auto *rules = f->Page(epRule)->findChild<TkrStringGrid *>(u"grdRule"_s);
        ASSERT_TRUE(rules);
        EXPECT_EQ(rules->Header(), (QStringList{u"名前"_s, u"制約式"_s, u"遅延"_s}));
        // Column 1 holds the expression, and row 1 is the single constraint the table was loaded
        // with.
        ASSERT_EQ(rules->Cells(1, 1), expression);
        // The grid follows the editing mode of the options: in the default
        // one a click on the expression shows its editor with the "...".
        ASSERT_EQ(gOption.GridMode, geAccess);
        rules->setFocus();
        QTest::mouseClick(rules->viewport(), Qt::LeftButton, {}, rules->CellRect(1, 1).center());
        ASSERT_TRUE(rules->InplaceEditor() && rules->InplaceEditor()->isVisible());
        EXPECT_TRUE(rules->InplaceEditor()->EditButton()->isVisible());
        InLongTextBox(ClickEllipsis(rules, 1, 1), [&](TfrmComment *c) {
            EXPECT_EQ(c->Memo()->text(), expression);
            TypeLines(c, check1, check2);
            QTest::mouseClick(c->CancelButton(), Qt::LeftButton);
        });
        EXPECT_EQ(rules->Cells(1, 1), expression);
        // The attributes were registered when the page was left, so the editor counts as unchanged
        // again; Cancel in the box must not alter that.
        EXPECT_FALSE(f->Changed());
        InLongTextBox(ClickEllipsis(rules, 1, 1), [&](TfrmComment *c) {
            TypeLines(c, check1, check2);
            QTest::mouseClick(c->OkButton(), Qt::LeftButton);
        });
        // Column 0 is the name, so the long text belongs into column 1 alone.
        EXPECT_FALSE(TwoLines(rules->Cells(1, 1), check1, check2).isEmpty()) << rules->Cells(1, 1).toStdString();
        EXPECT_TRUE(f->Changed());
        // Closing asks; Yes writes the check constraints.
        f->findChild<QAction *>(u"actExit"_s)->trigger();
    });
    w->ModelChildDblClick(page, box);
    TfrmEntity::OnShown = nullptr;
    ASSERT_TRUE(shown);
    // Leaving a page and closing the window ask in the same words, so the list holds the sentence
    // twice.
    EXPECT_EQ(answers.seen, QStringList(2, u"情報が変更されています。保存しますか？"_s));
    EXPECT_FALSE(TwoLines(first->Definition(), line1, line2).isEmpty()) << first->Definition().toStdString();
    ASSERT_EQ(orders->Rules().Count(), 1);
    EXPECT_FALSE(TwoLines(orders->Rules().GetValue(0), check1, check2).isEmpty())
        << orders->Rules().GetValue(0).toStdString();
    EXPECT_TRUE(w->Model()->Modified());

    // A double click on a definition cell opens the box too; Cancel there
    // leaves the model as it is and the editor closes without a question.
    w->Model()->SetModified(false);
    // Index 1 is the second attribute, which stands in row 2, the row clicked below.
    const QString second = orders->Attributes().GetItem(1)->Definition();
    // The old texts are removed because this visit must not ask anything at all.
    answers.seen.clear();
    TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
        TkrStringGrid *g = f->AttrGrid();
        InLongTextBox(
            [g] {
                g->setFocus();
                // The single click makes the cell current first, as it would be when a user
                // double-clicks it; the second call then sends the double click.
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(acDefine, 2).center());
                QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(acDefine, 2).center());
            },
            [&](TfrmComment *c) {
                EXPECT_EQ(c->Memo()->text(), second);
                TypeLines(c, line1, line2);
                QTest::mouseClick(c->CancelButton(), Qt::LeftButton);
            });
        EXPECT_FALSE(f->Changed());
        f->findChild<QAction *>(u"actExit"_s)->trigger();
    });
    w->ModelChildDblClick(page, box);
    TfrmEntity::OnShown = nullptr;
    EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'|').toStdString();
    EXPECT_EQ(orders->Attributes().GetItem(1)->Definition(), second);
    EXPECT_FALSE(TwoLines(first->Definition(), line1, line2).isEmpty());
    EXPECT_FALSE(w->Model()->Modified());
}

namespace {

// Searches below the constraint page only, so a button of the same name elsewhere would not be
// found. The result is null when there is none, which the caller has to check.
QToolButton *RuleButton(TfrmEntity *f, const char *name)
{
    return f->Page(epRule)->findChild<QToolButton *>(QLatin1String(name));
}

// Goes through the tab bar like a user, so the checks made on leaving the current page run too.
// The index is looked up from the page itself and does not depend on the order of the pages.
void OpenRulePage(TfrmEntity *f)
{
    QTabBar *tabs = f->PageControl()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(f->PageControl()->indexOf(f->Page(epRule))).center());
}

TEST_F(EntityEditorScenario, TabCloseAsksFirstAndEachTabKeepsItsPage)
{
    // Filled inside the body and declared out here, as the editor gives access to the model only
    // once it is open.
    TkrEntityInstance *ordersEntity = nullptr, *productEntity = nullptr, *customerEntity = nullptr;
    const QString question = u"情報が変更されています。保存しますか？"_s;
    TfrmERD *w = OpenThreeTabs(u"tabs.zev"_s, [&](TfrmEntity *f) {
        TkrModelInstance *root = f->Instance()->OwnerModel();
        ordersEntity = root->Entities().FindLName(u"注文"_s, true);
        productEntity = root->Entities().FindLName(u"商品"_s, true);
        customerEntity = root->Entities().FindLName(u"顧客"_s, true);
        auto *tabs = f->findChild<QTabBar *>(u"PagEntityNames"_s);
        ASSERT_TRUE(tabs);
        ASSERT_EQ(TabTexts(tabs), (QStringList{u"顧客"_s, u"注文"_s, u"商品"_s}));
        // The table that was double-clicked is the active one, not the first of the selection.
        EXPECT_EQ(tabs->currentIndex(), 1);
        EXPECT_EQ(f->Instance(), ordersEntity);
        auto *menu = f->findChild<QMenu *>(u"popTask"_s);
        ASSERT_TRUE(menu);
        ASSERT_EQ(menu->actions().size(), 1);
        // The menu has a single entry, and the test triggers it directly instead of opening the
        // menu each time.
        QAction *close = menu->actions()[0];
        EXPECT_EQ(close->text(), u"閉じる"_s);
        EXPECT_EQ(close->toolTip() + u'|' + close->statusTip(), u"閉じる|選択中のウィンドウを閉じます。"_s);

        // Each tab comes back to the page it was left on.
        QTabBar *pageTabs = f->PageControl()->tabBar();
        const int definePage = f->PageControl()->indexOf(f->Page(epDefine));
        ClickTab(pageTabs, definePage);
        ASSERT_EQ(f->ActivePage(), epDefine);
        ClickTab(tabs, 2);
        EXPECT_EQ(f->Instance(), productEntity);
        EXPECT_EQ(f->ActivePage(), epAttr) << "a tab not visited opens on the first page";
        ClickTab(pageTabs, f->PageControl()->indexOf(f->Page(epDDL)));
        // On the DDL page the name fields of the header are locked; the check after going back
        // shows that they are released again on the definition page.
        EXPECT_FALSE(f->findChild<QLineEdit *>(u"txtLogicalName"_s)->isEnabled());
        ClickTab(tabs, 1);
        EXPECT_EQ(f->Instance(), ordersEntity);
        EXPECT_EQ(f->ActivePage(), epDefine);
        EXPECT_TRUE(f->findChild<QLineEdit *>(u"txtLogicalName"_s)->isEnabled());
        ClickTab(tabs, 2);
        EXPECT_EQ(f->ActivePage(), epDDL);
        // Returns to the orders table, so that the edit and the closing below concern the middle
        // tab.
        ClickTab(tabs, 1);

        // An edit: Cancel and No keep the tab and the edit; Yes registers
        // it, the tab goes and the next tab's entity is shown.
        auto *define = f->Page(epDefine)->findChild<TkrMemo *>(u"txtDefine"_s);
        ASSERT_TRUE(define);
        define->setFocus();
        QTest::keyClicks(define, u"note"_s);
        ASSERT_TRUE(f->Changed());
        // Each answer has a script of its own, so the list of questions starts empty in each round
        // and one entry is expected both times.
        for (int answer : {IDCANCEL, IDNO}) {
            krtest::MsgBoxScript script;
            script.answers = {answer};
            close->trigger();
            EXPECT_EQ(script.seen, QStringList{question});
            EXPECT_EQ(tabs->count(), 3);
            // For closing a tab No means the same as Cancel: nothing is registered and nothing is
            // thrown away.
            EXPECT_TRUE(f->Changed());
            EXPECT_EQ(f->Instance(), ordersEntity);
        }
        {
            krtest::MsgBoxScript script;
            script.answers = {IDYES};
            close->trigger();
            EXPECT_EQ(script.seen, QStringList{question});
        }
        EXPECT_TRUE(ordersEntity->Definition().contains(u"note"_s)) << ordersEntity->Definition().toStdString();
        EXPECT_EQ(TabTexts(tabs), (QStringList{u"顧客"_s, u"商品"_s}));
        // The index stays 1 while the tab behind it changes: 商品 has moved into the place of the
        // closed one.
        EXPECT_EQ(tabs->currentIndex(), 1);
        EXPECT_EQ(f->Instance(), productEntity);
        // The neighbour opens on the DDL page it was left on earlier, so closing a tab must not
        // mix up the remembered pages.
        EXPECT_EQ(f->ActivePage(), epDDL);
        EXPECT_FALSE(f->Changed());

        // Without an edit the tab goes at once; the last one cannot go.
        {
            krtest::MsgBoxScript script;
            // No answer is prepared, and the script is only there to show that no question comes.
            close->trigger();
            EXPECT_TRUE(script.seen.isEmpty()) << script.seen.join(u'|').toStdString();
        }
        EXPECT_EQ(TabTexts(tabs), QStringList{u"顧客"_s});
        // The closed tab was the last in the row, so this time the one before it is shown.
        EXPECT_EQ(f->Instance(), customerEntity);
        // Starts as true, so the check below also fails if no menu ever appeared.
        bool offered = true;
        // The menu runs its own event loop until it is closed, which holds up the code after
        // sendEvent. The timer is started before and fires inside that loop, where it notes the
        // state of the entry and closes the menu.
        QTimer::singleShot(0, [&] {
            if (auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                offered = shown->actions()[0]->isEnabled();
                shown->close();
            }
        });
        const QPoint at = tabs->tabRect(0).center();
        QContextMenuEvent right(QContextMenuEvent::Mouse, at, tabs->mapToGlobal(at));
        QApplication::sendEvent(tabs, &right);
        EXPECT_FALSE(offered) << "the only tab cannot be closed";
        // Triggered once more without the menu: the single remaining tab has to stay even then.
        close->trigger();
        EXPECT_EQ(tabs->count(), 1);
        f->reject();
    });
    ASSERT_TRUE(w);
    // The register above marked the model; the flag is cleared before the fixture is torn down.
    w->Model()->SetModified(false);
}

TEST_F(EntityEditorScenario, RenameRegisteredOnLeavingAPageRenamesItsTab)
{
    TfrmERD *w = OpenThreeTabs(u"pagerename.zev"_s, [&](TfrmEntity *f) {
        auto *tabs = f->findChild<QTabBar *>(u"PagEntityNames"_s);
        ASSERT_TRUE(tabs);
        // The pointer is kept because the name is about to change, while the object must remain
        // the same.
        TkrEntityInstance *orders = f->Instance();
        auto *name = f->findChild<QLineEdit *>(u"txtLogicalName"_s);
        name->setFocus();
        name->selectAll();
        // Japanese arrives through the input method, as it does for a user.
        QInputMethodEvent typed;
        typed.setCommitString(u"受注"_s);
        QApplication::sendEvent(name, &typed);
        {
            krtest::MsgBoxScript script;
            script.answers = {IDYES};
            // The click on another page while the name is edited brings up the question, and Yes
            // registers the new name before the page changes.
            ClickTab(f->PageControl()->tabBar(), f->PageControl()->indexOf(f->Page(epDefine)));
            EXPECT_EQ(script.seen, QStringList{u"情報が変更されています。保存しますか？"_s});
        }
        EXPECT_EQ(orders->Name(), u"受注"_s);
        EXPECT_EQ(TabTexts(tabs), (QStringList{u"顧客"_s, u"受注"_s, u"商品"_s}));
        // Away and back: the tab still finds its entity, on the page it was left on.
        ClickTab(tabs, 0);
        // Selecting the tab again has to lead to the renamed table; a lookup by the old caption
        // would fail here.
        ClickTab(tabs, 1);
        EXPECT_EQ(f->Instance(), orders);
        EXPECT_EQ(f->ActivePage(), epDefine);
        f->reject();
    });
    ASSERT_TRUE(w);
    w->Model()->SetModified(false);
}

TEST_F(EntityEditorScenario, DraggingTheActiveTabMovesItAndTheTabsFollowTheEntities)
{
    TfrmERD *w = OpenThreeTabs(u"drag.zev"_s, [&](TfrmEntity *f) {
        auto *tabs = f->findChild<QTabBar *>(u"PagEntityNames"_s);
        ASSERT_TRUE(tabs);
        TkrModelInstance *root = f->Instance()->OwnerModel();
        // Dropped outside every tab: the order stays.
        DragTab(tabs, 1, QPoint(tabs->width() - 2, tabs->height() / 2));
        ASSERT_EQ(TabTexts(tabs), (QStringList{u"顧客"_s, u"注文"_s, u"商品"_s}));
        DragTab(tabs, 1, tabs->tabRect(2).center());
        ASSERT_EQ(TabTexts(tabs), (QStringList{u"顧客"_s, u"商品"_s, u"注文"_s}));
        // The moved tab stays the active one, so the current index has to go along from 1 to 2.
        EXPECT_EQ(tabs->currentIndex(), 2);
        // Moving the tab must not switch the editor to another table.
        EXPECT_EQ(f->Instance()->Name(), u"注文"_s);

        // A rename registered on leaving the tab goes to the moved tab.
        auto *name = f->findChild<QLineEdit *>(u"txtLogicalName"_s);
        name->setFocus();
        name->selectAll();
        QInputMethodEvent typed;
        typed.setCommitString(u"受注"_s);
        QApplication::sendEvent(name, &typed);
        ASSERT_TRUE(f->Changed());
        {
            krtest::MsgBoxScript script;
            script.answers = {IDYES};
            // Leaving the tab asks, and Yes registers the rename. The new caption has to appear on
            // the third tab, where the table is now, and not on the second, where it was opened.
            ClickTab(tabs, 0);
        }
        EXPECT_EQ(TabTexts(tabs), (QStringList{u"顧客"_s, u"商品"_s, u"受注"_s}));
        EXPECT_EQ(f->Instance()->Name(), u"顧客"_s);
        ClickTab(tabs, 2);
        // Clicking the third tab must lead to the renamed table, so position and entity still
        // belong together after the move.
        EXPECT_EQ(f->Instance(), root->Entities().FindLName(u"受注"_s, true));

        // A press whose tab change asked the question drags nothing.
        auto *define = f->Page(epDefine)->findChild<TkrMemo *>(u"txtDefine"_s);
        ClickTab(f->PageControl()->tabBar(), f->PageControl()->indexOf(f->Page(epDefine)));
        define->setFocus();
        QTest::keyClicks(define, u"x"_s);
        ASSERT_TRUE(f->Changed());
        {
            krtest::MsgBoxScript script;
            // When a tab is switched, No drops the edit and goes on to the other tab, unlike on
            // closing a tab, where it keeps both.
            script.answers = {IDNO};
            // The active tab is the third, so the press on the second one already switches and
            // asks. The moves that follow would take it to the first place if the drag were not
            // called off.
            DragTab(tabs, 1, tabs->tabRect(0).center());
            EXPECT_EQ(script.seen.size(), 1);
        }
        EXPECT_EQ(TabTexts(tabs), (QStringList{u"顧客"_s, u"商品"_s, u"受注"_s}));
        EXPECT_EQ(f->Instance()->Name(), u"商品"_s);
        f->reject();
    });
    ASSERT_TRUE(w);
    w->Model()->SetModified(false);
}

TEST_F(EntityEditorScenario, LayoutIsSavedAndComesBackAtTheNextOpening)
{
    TfrmERD *w = nullptr;
    TkrEntityInstance *orders = LoadOrders(u"layout.zev"_s, w);
    ASSERT_TRUE(orders);
    QSize size;
    TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
        // Changed relative to the present size, so the stored values cannot happen to equal the
        // ones the editor opens with.
        f->resize(f->width() - 60, f->height() + 70);
        f->move(40, 30);
        size = f->size();
        f->AttrGrid()->SetColWidths(acLName, 200);
        f->Page(epRule)->findChild<TkrStringGrid *>(u"grdRule"_s)->SetColWidths(1, 333);
        f->findChild<QComboBox *>(u"CmbFindList"_s)->setCurrentIndex(1);
        // Leaving by reject() must store the layout too; nothing in the model was edited.
        f->reject();
    });
    TfrmEntity::ShowWindow(w, nullptr, orders);
    TkrRegistry reg;
    // Opened without creating the key: the fixture deleted it before the test, so its presence
    // shows that the editor wrote it.
    ASSERT_TRUE(reg.OpenKey(u"GUI\\ENTITY"_s, false));
    EXPECT_EQ(reg.GetInteger(u"Width"_s, 0), size.width());
    EXPECT_EQ(reg.GetInteger(u"Height"_s, 0), size.height());
    EXPECT_EQ(reg.GetInteger(u"Left"_s, 0), 40);
    EXPECT_EQ(reg.GetInteger(u"cmbFindIndex"_s, 0), 1);
    // The entries are numbered by grid column: the logical name is column 1 and goes to ATTR1, and
    // the width of rule column 1 goes to CONST1.
    EXPECT_EQ(reg.GetInteger(u"ATTR1"_s, 0), 200);
    EXPECT_EQ(reg.GetInteger(u"ATTR11"_s, 0), -1) << "the hidden type column";
    EXPECT_EQ(reg.GetInteger(u"CONST1"_s, 0), 333);
    // This width was not touched by the test. Every column is stored, not only those that were
    // changed.
    EXPECT_EQ(reg.GetInteger(u"CONST2"_s, 0), 70);
    reg.CloseKey();

    bool shown = false;
    TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
        shown = true;
        EXPECT_EQ(f->size(), size);
        // The position is restored along with the size; both were set in the first visit.
        EXPECT_EQ(f->pos(), QPoint(40, 30));
        EXPECT_EQ(f->AttrGrid()->ColWidths(acLName), 200);
        // The hidden column was stored as -1 and must come back hidden, not with some visible
        // width.
        EXPECT_EQ(f->AttrGrid()->ColWidths(f->Rules()->TypeCol()), -1);
        auto *rule = f->Page(epRule)->findChild<TkrStringGrid *>(u"grdRule"_s);
        EXPECT_EQ(rule->ColWidths(1), 333);
        EXPECT_EQ(rule->ColWidths(2), 70);
        EXPECT_EQ(f->findChild<QComboBox *>(u"CmbFindList"_s)->currentIndex(), 1);
        f->reject();
    });
    TfrmEntity::ShowWindow(w, nullptr, orders);
    TfrmEntity::OnShown = nullptr;
    EXPECT_TRUE(shown);
}

TEST_F(EntityEditorScenario, StoredLayoutValuesOutsideTheirRangeOpenSensibly)
{
    // First the database and the four stored values, then what the editor must show: the search
    // column, the width of grid column 11 and the width of rule column 2. The first case stores 5,
    // which is no valid search column and becomes 0, and -1, which opens as 250.
    const struct
    {
        TkrDatabaseType db;
        int findIndex, attr11, attr12, const2;
        int wantFind, wantCol11, wantConst2;
    } cases[] = {
        // An unknown search column is the attribute name; a collation column
        // stored hidden opens 250 wide; the type column stays hidden.
        {dtSQLServer, 5, -1, 300, 120, 0, 250, 70},
        {dtSQLServer, 1, 180, 300, 120, 1, 180, 70},
        {dtSQLAzure, -3, 0, 300, 120, 0, 0, 70},
        // Elsewhere column 11 is the hidden type column.
        {dtOracle, 0, 180, 300, 120, 0, -1, 70},
        {dtHiRDB, 0, 180, 300, 120, 0, -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.db));
        TkrRegistry reg;
        // The key is created when it is missing, as it is in the first round after the fixture
        // deleted it.
        ASSERT_TRUE(reg.OpenKey(u"GUI\\ENTITY"_s, true));
        reg.WriteInteger(u"cmbFindIndex"_s, c.findIndex);
        reg.WriteInteger(u"ATTR11"_s, c.attr11);
        reg.WriteInteger(u"ATTR12"_s, c.attr12);
        reg.WriteInteger(u"CONST2"_s, c.const2);
        reg.CloseKey();
        TfrmERD *w = main->NewModel();
        // A new model for each case, so that the database type is in place before the editor of
        // that model is built.
        ASSERT_TRUE(w);
        w->Model()->Instance()->DBOption.DBType = c.db;
        bool shown = false;
        TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
            shown = true;
            EXPECT_EQ(f->findChild<QComboBox *>(u"CmbFindList"_s)->currentIndex(), c.wantFind);
            // Column 11 changes its role with the database: in the first three cases its width
            // follows the stored value, in the last two it stays hidden although 180 is stored.
            EXPECT_EQ(f->AttrGrid()->ColWidths(11), c.wantCol11);
            // A column 12 exists only where another column takes place 11. It is then the hidden
            // one, and the stored 300 must not make it visible.
            if (f->AttrGrid()->ColCount() > 12)
                EXPECT_EQ(f->AttrGrid()->ColWidths(12), -1);
            // The stored 120 is never taken over for this column: it opens with 70, or hidden in
            // the last case.
            EXPECT_EQ(f->Page(epRule)->findChild<TkrStringGrid *>(u"grdRule"_s)->ColWidths(2), c.wantConst2);
            f->reject();
        });
        // Opened without a table; the layout does not depend on one.
        TfrmEntity::ShowWindow(w, nullptr, nullptr);
        TfrmEntity::OnShown = nullptr;
        EXPECT_TRUE(shown);
        w->Model()->SetModified(false);
    }
}

} // namespace

// The tool bar of the check-constraint page inserts an empty row above the
// current one and deletes the current one; the name takes the length and
// the letter case of a physical name.
TEST_F(EntityEditorScenario, CheckConstraintToolBarAddsAndDeletesRows)
{
    TfrmERD *w = nullptr;
    TkrEntityInstance *orders = LoadOrders(u"rules.zev"_s, w);
    ASSERT_TRUE(orders);
    TkrModelInstance *root = w->Model()->Instance();
    ASSERT_EQ(orders->Rules().Count(), 1);
    const QString kept = orders->Rules().GetName(0);
    const QString keptValue = orders->Rules().GetValue(0);
    // A second constraint, so that the deletion below has a row to remove while the first must
    // survive.
    orders->Rules().Add(u"CK_ORDERS_OLD"_s, u"ORDER_ID > 0"_s, false);
    gOption.PNameCase = ecUpperCase;
    const int limit = root->GetPNameSize();
    // Ten characters and then as many letters as the limit allows, so the name is too long for
    // every limit and must be cut.
    const QString typedName = u"ck_orders_"_s + QString(limit, u'q');
    // Written in small letters to show that the upper case set for names does not reach the
    // expression.
    const QString expression = u"order_date < DATE '2100-01-01'"_s;

    bool shown = false;
    TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
        shown = true;
        OpenRulePage(f);
        ASSERT_EQ(f->ActivePage(), epRule);
        QToolButton *add = RuleButton(f, "btnRuleAdd");
        QToolButton *del = RuleButton(f, "btnRuleDelete");
        ASSERT_TRUE(add && del);
        // The pictures are the attribute page's add and remove.
        for (const auto &[mine, theirs] : {std::pair{add, "actAttributeAdd"}, std::pair{del, "actAttributeDelete"}}) {
            const QAction *a = mine->defaultAction();
            ASSERT_TRUE(a);
            EXPECT_FALSE(a->icon().isNull());
            EXPECT_EQ(a->property("ImageIndex"), f->findChild<QAction *>(QLatin1String(theirs))->property("ImageIndex"));
        }
        EXPECT_EQ(add->defaultAction()->toolTip(), u"制約追加"_s);
        EXPECT_EQ(add->defaultAction()->statusTip(), u"表制約を追加します。"_s);
        EXPECT_EQ(del->defaultAction()->toolTip(), u"制約削除"_s);
        EXPECT_EQ(del->defaultAction()->statusTip(), u"選択中の制約を削除します。"_s);

        auto *g = f->Page(epRule)->findChild<TkrStringGrid *>(u"grdRule"_s);
        ASSERT_TRUE(g);
        // Header, two constraints and the empty trailing row.
        ASSERT_EQ(g->RowCount(), 4);
        g->setFocus();
        // Row 3 is the trailing row at this moment; the same number stands for a constraint after
        // the insertion.
        ClickCell(g, 0, 3);
        EXPECT_FALSE(add->isEnabled()) << "nothing to insert above on the trailing row";
        EXPECT_FALSE(del->isEnabled());
        ClickCell(g, 0, 1);
        ASSERT_TRUE(add->isEnabled());
        ASSERT_TRUE(del->isEnabled());

        QTest::mouseClick(add, Qt::LeftButton);
        ASSERT_EQ(g->RowCount(), 5);
        EXPECT_EQ(g->Row(), 1) << "the new row stays current";
        // The three cells are name, expression and the deferrable mark.
        EXPECT_EQ(g->Rows(1), QStringList(3, QString()));
        EXPECT_EQ(g->Cells(0, 2), kept);
        EXPECT_TRUE(f->Changed());
        TypeCell(g, 0, 1, typedName);
        // The name is raised to capitals and then cut: the ten leading characters stay, followed
        // by limit - 10 letters Q.
        EXPECT_EQ(g->Cells(0, 1), typedName.toUpper().left(limit));
        TypeCell(g, 1, 1, expression);
        EXPECT_EQ(g->Cells(1, 1), expression) << "the expression is kept as typed";
        ASSERT_EQ(g->RowCount(), 5) << "no new trailing row for a row inside the grid";
        ClickCell(g, 2, 1);
        EXPECT_EQ(g->Cells(2, 1), u"1"_s) << "a click checks 遅延";

        // The insertion has moved the old rows down by one, so CK_ORDERS_OLD is now found in row
        // 3.
        ClickCell(g, 1, 3);
        ASSERT_EQ(g->Cells(0, 3), u"CK_ORDERS_OLD"_s);
        QTest::mouseClick(del, Qt::LeftButton);
        ASSERT_EQ(g->RowCount(), 4);
        EXPECT_EQ(g->Cells(0, 2), kept);
        // After the deletion the trailing row has moved up into row 3 and become current, which is
        // why both buttons are disabled next.
        EXPECT_EQ(g->Cells(0, 3), QString());
        EXPECT_FALSE(add->isEnabled()) << "the trailing row is current now";
        EXPECT_FALSE(del->isEnabled());
        f->findChild<QAction *>(u"actOk"_s)->trigger();
        // A finished register resets the mark, so the exit that follows has nothing left to ask.
        EXPECT_FALSE(f->Changed());
        f->findChild<QAction *>(u"actExit"_s)->trigger();
    });
    TfrmEntity::ShowWindow(w, nullptr, orders);
    TfrmEntity::OnShown = nullptr;
    ASSERT_TRUE(shown);
    ASSERT_EQ(orders->Rules().Count(), 2);
    // The order in the model is the order of the grid: the inserted row comes before the
    // constraint it was put above.
    EXPECT_EQ(orders->Rules().GetName(0), typedName.toUpper().left(limit));
    EXPECT_EQ(orders->Rules().GetValue(0), expression);
    EXPECT_TRUE(orders->Rules().GetDeferrable(0));
    EXPECT_EQ(orders->Rules().GetName(1), kept);
    EXPECT_EQ(orders->Rules().GetValue(1), keptValue);
    // The constraint that was not edited keeps its flag through the register, just like its name
    // and expression.
    EXPECT_TRUE(orders->Rules().GetDeferrable(1));
    EXPECT_TRUE(w->Model()->Modified());
}

// The name cell of a check constraint: the target's name length and each
// letter case of the option; the expression is neither cut nor folded.
TEST_F(EntityEditorScenario, CheckConstraintNameFollowsLengthAndCase)
{
    TfrmERD *w = nullptr;
    TkrEntityInstance *orders = LoadOrders(u"rulenames.zev"_s, w);
    ASSERT_TRUE(orders);
    TkrModelInstance *root = w->Model()->Instance();
    // 150 characters with mixed case, longer than the largest limit in the table, so each case has
    // to cut it.
    const QString typed = u"Ck_Orders_"_s + QString(140, u'x');
    const QString expression = u"Qty > 0 AND "_s + QString(200, u'q');
    struct Case
    {
        TkrDatabaseType type;
        TEditCharCase letters;
        int limit;
        QString name;
    };
    // Each expected name is folded first and cut afterwards. For PostgreSQL that is ck_orders_ and
    // 53 letters x, for HiRDB the spelling as typed with 20 letters.
    const Case cases[] = {
        {dtOracle, ecUpperCase, 128, typed.toUpper().left(128)},
        {dtPostgreSQL, ecLowerCase, 63, typed.toLower().left(63)},
        {dtHiRDB, ecNormal, 30, typed.left(30)},
        {dtDB2, ecLowerCase, 128, typed.toLower().left(128)},
    };
    const TkrDatabaseType saved = root->DBOption.DBType;
    const TEditCharCase savedCase = gOption.PNameCase;
    // The options are shared with other tests, and an ASSERT may end this one early; the guard
    // restores them on any way out.
    const auto restore = qScopeGuard([&] {
        root->DBOption.DBType = saved;
        gOption.PNameCase = savedCase;
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        root->DBOption.DBType = c.type;
        gOption.PNameCase = c.letters;
        // Checks the table against the model before typing, so a changed limit is reported as such
        // and not as a wrongly cut name.
        ASSERT_EQ(root->GetPNameSize(), c.limit);
        krtest::MsgBoxScript answers;
        // No drops the typed row, so each case starts again with the single constraint of the
        // file.
        answers.answers = {IDNO};
        TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
            OpenRulePage(f);
            auto *g = f->Page(epRule)->findChild<TkrStringGrid *>(u"grdRule"_s);
            ASSERT_TRUE(g);
            // Typing adds a new empty row below, but the number keeps pointing at the row that was
            // filled, so the later steps can go on using it.
            const int trailing = g->RowCount() - 1;
            TypeCell(g, 0, trailing, typed);
            EXPECT_EQ(g->Cells(0, trailing), c.name);
            TypeCell(g, 1, trailing, expression);
            // The expression has 212 characters, more than any limit in the table, and must come
            // back uncut.
            EXPECT_EQ(g->Cells(1, trailing), expression);
            // Back on the name, the editor takes the name's rules again.
            TypeCell(g, 0, trailing, typed);
            EXPECT_EQ(g->Cells(0, trailing), c.name);
            f->findChild<QAction *>(u"actExit"_s)->trigger();
        });
        TfrmEntity::ShowWindow(w, nullptr, orders);
        TfrmEntity::OnShown = nullptr;
        EXPECT_EQ(answers.seen, QStringList{u"情報が変更されています。保存しますか？"_s});
    }
    EXPECT_EQ(orders->Rules().Count(), 1) << "left with No";
}

// Typed names take the options' letter case and the target's length, a
// typed type is upper case (so ENUM opens its value cell on MySQL), in the
// grid and in the header alike; stored names are shown as they are.
TEST_F(EntityEditorScenario, TypedNamesAndTypesTakeTheLetterCase)
{
    TfrmERD *w = nullptr;
    TkrEntityInstance *orders = LoadOrders(u"lettercase.zev"_s, w);
    ASSERT_TRUE(orders);
    TkrModelInstance *root = w->Model()->Instance();
    const TkrDatabaseType saved = root->DBOption.DBType;
    // Both letter cases are set to different values below, so a field that took the rule of the
    // other kind would be noticed.
    const TEditCharCase savedL = gOption.LNameCase, savedP = gOption.PNameCase;
    const auto restore = qScopeGuard([&] {
        root->DBOption.DBType = saved;
        gOption.LNameCase = savedL;
        gOption.PNameCase = savedP;
    });
    root->DBOption.DBType = dtMySQL;
    gOption.LNameCase = ecLowerCase;
    gOption.PNameCase = ecUpperCase;
    const QString storedName = orders->Name();
    bool shown = false;
    krtest::MsgBoxScript answers;
    answers.answers = {IDNO};
    TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
        shown = true;
        TkrStringGrid *g = f->AttrGrid();
        const int row = f->Rules()->TrailingRow();
        TypeCell(g, acLName, row, u"Amount_X"_s);
        EXPECT_EQ(g->Cells(acLName, row), u"amount_x"_s);
        TypeCell(g, acPName, row, u"amount_"_s + QString(70, u'x'));
        // MySQL allows 64 characters: the seven of AMOUNT_ and 57 of the 70 letters remain.
        EXPECT_EQ(g->Cells(acPName, row), QString(u"AMOUNT_"_s + QString(70, u'X')).left(64));
        TypeCell(g, acDataType, row, u"geometry"_s);
        EXPECT_EQ(g->Cells(acDataType, row), u"GEOMETRY"_s) << "a type the list does not hold";
        TypeCell(g, acLName, row + 1, u"Flag"_s);
        // The type is typed in small letters. Only when it is raised to ENUM does the rule cell
        // become editable, which is checked two lines further on.
        TypeCell(g, acDataType, row + 1, u"enum"_s);
        EXPECT_EQ(g->Cells(acDataType, row + 1), u"ENUM"_s);
        EXPECT_TRUE(f->Rules()->CellEditable(acRule, row + 1)) << "the value list of an ENUM is typed";

        auto *logical = f->findChild<QLineEdit *>(u"txtLogicalName"_s);
        auto *physical = f->findChild<QLineEdit *>(u"txtPhysicalName"_s);
        auto *schema = f->findChild<QLineEdit *>(u"txtSchema"_s);
        ASSERT_TRUE(logical && physical && schema);
        EXPECT_EQ(logical->text(), storedName) << "a stored name keeps its case";
        // The logical name goes to small letters, the physical name and the schema to capitals,
        // each following its own option.
        for (const auto &[edit, typed, expected] :
             {std::tuple{logical, "Orders_Ext", u"orders_ext"_s}, std::tuple{physical, "Ord_Ext", u"ORD_EXT"_s},
              std::tuple{schema, "sales", u"SALES"_s}}) {
            edit->setFocus();
            // The stored name is replaced as a whole; without the selection the typed text would
            // be added to it.
            edit->selectAll();
            QTest::keyClicks(edit, typed);
            EXPECT_EQ(edit->text(), expected) << typed;
        }
        // The prepared No throws away the rows and names typed here, so the model keeps its stored
        // names.
        f->findChild<QAction *>(u"actExit"_s)->trigger();
    });
    TkrModelView *page = w->Model()->MainModel();
    auto *box = dynamic_cast<TkrEntity *>(orders->FindDrawObject(page));
    ASSERT_TRUE(box);
    w->ModelChildDblClick(page, box);
    TfrmEntity::OnShown = nullptr;
    EXPECT_TRUE(shown);
}

// Ctrl+C copies the selected cells as they are stored.
TEST_F(EntityEditorScenario, CtrlCCopiesTheSelectedCells)
{
    TfrmERD *w = nullptr;
    TkrEntityInstance *orders = LoadOrders(u"copycells.zev"_s, w);
    ASSERT_TRUE(orders);
    // Two attributes are needed, as two rows are selected below.
    ASSERT_GE(orders->Attributes().Count(), 2);
    const TkrAttribute *a = orders->Attributes()[0], *b = orders->Attributes()[1];
    bool shown = false;
    TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
        shown = true;
        TkrStringGrid *g = f->AttrGrid();
        // A known text is put on the clipboard first, so content left from before cannot pass for
        // the copy.
        QGuiApplication::clipboard()->setText(u"-"_s);
        g->setFocus();
        // From the logical name in row 1 to the physical name in row 2, a block of two by two
        // cells. It is copied with a tab between the cells and a line end after each row, the last
        // one included.
        g->SelectRange(acLName, 1, acPName, 2);
        QTest::keyClick(g, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  a->Name() + u'\t' + a->ColumnName() + u"\r\n"_s + b->Name() + u'\t' + b->ColumnName() + u"\r\n"_s);
        EXPECT_FALSE(f->Changed());
        // Inside an open cell editor nothing typed: the cell is copied and
        // the entity stays unchanged.
        g->FocusCell(acPName, 1);
        g->ShowEditor();
        ASSERT_TRUE(g->InplaceEditor() && g->InplaceEditor()->isVisible());
        QTest::keyClick(g->InplaceEditor(), Qt::Key_C, Qt::ControlModifier);
        // From an open cell editor the content of the one cell is copied, without tab or line end.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), a->ColumnName());
        EXPECT_FALSE(f->Changed()) << "a copy is no change";
        // No answers are prepared: the editor is expected to close without a question, as nothing
        // was changed.
        f->findChild<QAction *>(u"actExit"_s)->trigger();
    });
    TfrmEntity::ShowWindow(w, nullptr, orders);
    TfrmEntity::OnShown = nullptr;
    EXPECT_TRUE(shown);
}

// Undo after a register never leaves the box too small for its entity: the
// move made before the edit is no longer a step to undo.
TEST_F(EntityEditorScenario, UndoAfterARegisterKeepsTheBoxWithItsContent)
{
    TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, u"undoregister.zev"_s));
    ASSERT_TRUE(w);
    TkrEntityInstance *product = w->Model()->Instance()->Entities().FindLName(u"商品"_s, true);
    ASSERT_TRUE(product);
    TkrModelView *page = w->Model()->MainModel();
    auto *box = dynamic_cast<TkrEntity *>(product->FindDrawObject(page));
    ASSERT_TRUE(box);
    // The box grows with its content only under this option, and the whole test is about that
    // growth.
    ASSERT_TRUE(gOption.AutoResize);
    page->SetSelectItem(box);
    // Leaves a step to undo that knows the box at its old size. Played back after the register, it
    // would shrink the box again.
    page->MoveSelection(32, 16);
    ASSERT_TRUE(page->CanUndo()) << "the move is a step to undo";
    const int before = box->OrgHeight();
    const qsizetype attrs = product->Attributes().Count();
    bool shown = false;
    TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
        shown = true;
        TkrStringGrid *g = f->AttrGrid();
        const int row = f->Rules()->TrailingRow();
        // Two more columns, so the box has to become higher than before.
        TypeCell(g, acLName, row, u"在庫数"_s, true);
        TypeCell(g, acLName, row + 1, u"発注点"_s, true);
        f->findChild<QAction *>(u"actOk"_s)->trigger();
    });
    w->ModelChildDblClick(page, box);
    TfrmEntity::OnShown = nullptr;
    ASSERT_TRUE(shown);
    ASSERT_EQ(product->Attributes().Count(), attrs + 2);
    // Taken after the register; Undo must leave both place and size as they are here.
    const TRect grown = box->OrgRect();
    ASSERT_GT(grown.Height(), before);
    // Given to the canvas as the command from the menu or keyboard would be, not to the page.
    w->Canvas(page)->EditCommand(TkrEditCommand::Undo);
    EXPECT_EQ(box->OrgRect(), grown) << "the box still shows every attribute";
    // Undo must not take back the registered columns either.
    EXPECT_EQ(product->Attributes().Count(), attrs + 2);
}

// A key column made logical-only in the editor opened from the box takes
// the relationships it gives to the children along; the canvas is back on
// the arrow.
TEST_F(EntityEditorScenario, ALogicalOnlyKeyMakesItsRelationshipsLogicalOnly)
{
    TfrmERD *w = nullptr;
    TkrEntityInstance *orders = LoadOrders(u"logicalkey.zev"_s, w);
    ASSERT_TRUE(orders);
    TkrModelInstance *root = w->Model()->Instance();
    TkrRelationInstance *items = nullptr, *customer = nullptr;
    // Finds one relationship on each side of the table: items, where orders is the parent, and
    // customer, where it is the child.
    for (qsizetype i = 0; i < root->Relations().Count(); ++i) {
        TkrRelationInstance *r = root->Relations()[i];
        if (r->ParentEntity() == orders)
            items = r;
        else if (r->ChildEntity() == orders)
            customer = r;
    }
    ASSERT_TRUE(items && customer);
    ASSERT_EQ(items->ShowType(), stAll);
    TkrModelView *page = w->Model()->MainModel();
    TkrModelViewWidget *canvas = w->Canvas(page);
    // A tool other than the arrow is chosen first, otherwise the last check would hold without the
    // editor doing anything.
    canvas->SetMode(mmEntity);
    bool shown = false;
    krtest::MsgBoxScript answers;
    answers.answers = {IDNO};
    TfrmEntity::OnShown = Guarded([&](TfrmEntity *f) {
        shown = true;
        TkrStringGrid *g = f->AttrGrid();
        int key = -1;
        // A key column received through a relationship is passed over, since the test is about the
        // key the table gives to its children. The loop stops before the empty trailing row.
        for (int r = 1; r < f->Rules()->TrailingRow(); ++r)
            if (g->Cells(acPrimaryKey, r) == u"1" && !f->Rules()->IsFKRow(r))
                key = r;
        ASSERT_GT(key, 0);
        g->setFocus();
        g->FocusCell(acLName, key);
        // The key goes to the editor window, and it acts on the row that is current in the grid,
        // which is why the cell is focused first.
        QTest::keyClick(f, Qt::Key_F5);
        ASSERT_TRUE(f->Changed());
        f->findChild<QAction *>(u"actOk"_s)->trigger();
    });
    auto *box = dynamic_cast<TkrEntity *>(orders->FindDrawObject(page));
    ASSERT_TRUE(box);
    w->ModelChildDblClick(page, box);
    TfrmEntity::OnShown = nullptr;
    ASSERT_TRUE(shown);
    // The child side can no longer hold the key in the physical model, so the relationship follows
    // the column.
    EXPECT_EQ(items->ShowType(), stLogical);
    EXPECT_EQ(customer->ShowType(), stAll) << "the key the entity receives is not its own";
    EXPECT_EQ(canvas->Mode(), mmArrow);
}

// The name fields of the index, relationship and trigger editors: typed
// names take the options' letter case and the target's length.
TEST_F(EntityEditorScenario, KeyEditorNameFieldsTakeTheLetterCase)
{
    TfrmERD *w = nullptr;
    TkrEntityInstance *orders = LoadOrders(u"keynames.zev"_s, w);
    ASSERT_TRUE(orders);
    TkrModelInstance *root = w->Model()->Instance();
    TkrRelationInstance *rel = nullptr;
    // Takes a relationship in which orders is the child; the editor for relationships opened below
    // needs an existing one.
    for (qsizetype i = 0; i < root->Relations().Count(); ++i)
        if (root->Relations()[i]->ChildEntity() == orders)
            rel = root->Relations()[i];
    ASSERT_TRUE(rel);
    const TkrDatabaseType saved = root->DBOption.DBType;
    const TEditCharCase savedL = gOption.LNameCase, savedP = gOption.PNameCase;
    const auto restore = qScopeGuard([&] {
        root->DBOption.DBType = saved;
        gOption.LNameCase = savedL;
        gOption.PNameCase = savedP;
    });
    // Chosen for its short limit of 30, so a name of moderate length is already cut.
    root->DBOption.DBType = dtHiRDB;
    gOption.LNameCase = ecLowerCase;
    gOption.PNameCase = ecUpperCase;
    // 47 characters: after folding and cutting, ORDERS_ and 23 letters N are left.
    const QString longName = u"Orders_"_s + QString(40, u'n');
    const QString cut = longName.toUpper().left(30);
    // The dialogs are described by functions that build them, so each one is created in its own
    // round, with the options above already in force.
    struct Case
    {
        std::function<QDialog *()> open;
        const char *field;
        QString typed, expected;
    };
    // The index editor appears twice because its two name fields follow different options: the
    // logical name goes to small letters and is short enough to stay whole, the physical one goes
    // to capitals and is cut.
    const Case cases[] = {
        {[&] { return new TfrmIndex(w, orders, nullptr); }, "txtIndexName", u"Ix_Orders_Date"_s, u"ix_orders_date"_s},
        {[&] { return new TfrmIndex(w, orders, nullptr); }, "txtPhysicalName", longName, cut},
        {[&] { return new TfrmRelation(w, nullptr, rel); }, "txtPhysicalName", longName, cut},
        {[&] { return new TfrmTrigger(w, orders, nullptr); }, "txtTriggerName", longName, cut},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // The pointer owns the dialog and deletes it at the end of the round, also when the
        // assertion below ends the test.
        std::unique_ptr<QDialog> f(c.open());
        f->show();
        // Made active so that the field really receives the focus before keys are sent to it.
        QApplication::setActiveWindow(f.get());
        auto *edit = f->findChild<QLineEdit *>(QLatin1String(c.field));
        ASSERT_TRUE(edit);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->text(), c.expected);
        // Closed without registering: only the text of the field matters, and the model stays the
        // same for the next round.
        f->hide();
    }
}
