// The sub-model editor, the procedure editor and the model properties as a
// user works them in the main window on the sales model.

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTreeView>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "app/apptestutil.h"
#include "winparts/dboptionframe.h"
#include "appcore/objecttree.h"
#include "controls/krmemo.h"
#include "controls/krstdctl.h"
#include "db/catalogtest.h"
#include "db/dbmodule.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "editors/fmodel.h"
#include "forward/forwardscript.h"
#include "editors/fsource.h"
#include "editors/fstoreds.h"
#include "editorrules/listrows.h"
#include "common/krreg.h"
#include "editors/fsubmodel.h"
#include "editors/fsubmodels.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/modelinstance.h"
#include "model/source.h"
#include "model/view.h"
#include "support/cjkcheck.h"
#include "support/msgboxrecorder.h"

using namespace Qt::StringLiterals;

namespace {

// Shared helpers of the tests below. A test opens its own copy of the sales model, selects figures
// by mouse events and starts an action with Trigger. The steps for a modal dialog are built before
// that Trigger, because they run while it is still waiting for the dialog to close. What the
// dialog did is therefore checked in two places: inside the step for its controls, and after
// Trigger for the model.
struct EditorWindows : krtest::MainWindowFixture
{
    TfrmERD *Open(const QString &as)
    {
        // The sample is copied under the name given, so a test can change and save its file
        // without touching the one the other tests copy. A failed load is recorded with EXPECT,
        // since a gtest ASSERT cannot be used in a function that returns a value.
        TfrmERD *w = main->LoadFile(Copy(u"sales.zev"_s, as));
        EXPECT_TRUE(w);
        return w;
    }
    // Searches by the physical name, such as ORDERS, and not by the Japanese name shown to the
    // user. The first match wins, and a name that is not there gives null.
    static TkrEntityInstance *Entity(TfrmERD *w, const QString &physical)
    {
        for (TkrEntityInstance *e : w->Model()->Instance()->Entities())
            if (e->PhysicalName() == physical)
                return e;
        return nullptr;
    }
    // A click on a figure of the active page, as the mouse gives it.
    static void Click(TfrmERD *w, TkrEntityInstance *e, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        TkrModelViewWidget *c = w->ActiveCanvas();
        // An entity has a figure of its own on each page it stands on, so the page to click must
        // be the active one. If the entity has no figure there, the ASSERT below leaves only this
        // helper and the test goes on, so callers check the selection or the pages that result.
        auto *f = static_cast<TkrDrawObject *>(e->FindDrawObject(w->ActivePage()));
        ASSERT_TRUE(c && f);
        // Scrolling comes before the position is worked out, because ViewLeft and ViewTop change
        // with it. A figure centred at x 900 with the view starting at 600 is clicked at viewport
        // x 300; with offsets read before the scroll the click would land beside the figure.
        c->ScrollInView(static_cast<TkrRectObject *>(f));
        QApplication::processEvents();
        const QPoint p(f->CenterX() - c->ViewLeft(), f->CenterY() - c->ViewTop());
        QWidget *vp = c->viewport();
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // Qt's buttons argument is the state after the event: the left button is held in the
            // press and no button in the release. The modifiers go into both events, so a Shift
            // click is one from start to end.
            QMouseEvent ev(t, QPointF(p), QPointF(vp->mapToGlobal(p)), Qt::LeftButton,
                           t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, mods);
            QApplication::sendEvent(vp, &ev);
        }
    }
    // Writes the window as a picture beside the test program and checks that something was drawn
    // in it. The Japanese text is not searched for in the picture: it goes to the font check
    // together with the window's font.
    static void SavePng(QWidget *f, const QString &name, const QString &japanese)
    {
        QApplication::processEvents();
        const QImage img = f->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-"_s + name + u".png"_s));
        EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 0);
        EXPECT_TRUE(krtest::drawnInJapaneseFont(japanese, f->font())) << name.toStdString();
    }
};

// Two entities selected on the page, linked entities added: the new page
// shows the whole group where the figures stand on the main page.
TEST_F(EditorWindows, NewSubModelFromTwoSelectedEntitiesWithLinkedOnes)
{
    ASSERT_FALSE(krtest::registerNotoSansCjk().isEmpty());
    TfrmERD *w = Open(u"sub.zev"_s);
    TkrEntityInstance *orders = Entity(w, u"ORDERS"_s);
    TkrEntityInstance *product = Entity(w, u"PRODUCT"_s);
    Click(w, orders);
    Click(w, product, Qt::ShiftModifier);
    // The editor starts from this selection, so the test stops here if Shift replaced the first
    // figure instead of adding the second. The counts in the dialog would mean nothing then.
    ASSERT_EQ(w->ActivePage()->Selection().Count(), 2);
    // The entity names in model order, taken before the editor opens and compared with the same
    // walk at the end. The lambda is called on the spot so that the list can be const.
    const QStringList before = [&] {
        QStringList n;
        for (TkrEntityInstance *e : w->Model()->Instance()->Entities())
            n << e->Name();
        return n;
    }();
    // An ASSERT that fails inside a step returns from the lambda only, not from the test. The
    // check of Taken after the Trigger tells whether the dialog appeared at all.
    krtest::ModalSteps steps({[&](QWidget *d) {
        auto *f = qobject_cast<TfrmSubModel *>(d);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->findChild<QLineEdit *>(u"txtModelName"_s)->text(), u"サブモデル1"_s);
        EXPECT_EQ(f->ModelObjects()->count(), 2);
        // The two entities already chosen stay in the full list too: six entities and three other
        // objects make nine. A list that dropped the chosen ones would show seven.
        EXPECT_EQ(f->AllObjects()->count(), 6 + 3);
        SavePng(f, u"submodel"_s, u"サブモデルで使用するオブジェクト"_s);
        // Ticked before OK, this takes the page beyond the two chosen entities: ORDERS and PRODUCT
        // lead to the whole group of six that is counted below.
        QTest::mouseClick(f->findChild<QCheckBox *>(u"chkRelation"_s), Qt::LeftButton);
        QTest::mouseClick(f->findChild<QPushButton *>(u"btnOk"_s), Qt::LeftButton);
    }});
    Trigger("actModelNewModel");
    ASSERT_EQ(steps.Taken, 1);
    TkrModel *doc = w->Model();
    ASSERT_EQ(doc->ModelViewCount(), 2);
    // Page 0 is the main page, so the first sub-model is page 1, and its tab has the same index.
    TkrModelView *page = doc->ModelView(1);
    EXPECT_EQ(page->Caption(), u"サブモデル1"_s);
    EXPECT_EQ(page->Entities().Count(), 6) << "every entity of the sales model is linked";
    EXPECT_EQ(w->Pages()->tabBar()->tabText(1), u"サブモデル1"_s);
    auto *onPage = static_cast<TkrRectObject *>(orders->FindDrawObject(page));
    ASSERT_TRUE(onPage);
    // The two figures are separate objects for one entity. Their rectangles must be equal, so the
    // new page takes over the place and size from the main page.
    EXPECT_EQ(onPage->OrgRect(), static_cast<TkrRectObject *>(orders->FindDrawObject(doc->MainModel()))->OrgRect());
    EXPECT_TRUE(doc->Modified());
    // The editor's sorted list left the model's order alone.
    QStringList after;
    for (TkrEntityInstance *e : doc->Instance()->Entities())
        after << e->Name();
    EXPECT_EQ(after, before);
}

TEST_F(EditorWindows, TabMenuEditsThePageAndExtractsIt)
{
    TfrmERD *w = Open(u"tab.zev"_s);
    TkrModel *doc = w->Model();
    // A page with the orders alone, then the same page edited from its tab.
    {
        Click(w, Entity(w, u"ORDERS"_s));
        krtest::ModalSteps steps({[&](QWidget *d) {
            // OK is pressed with nothing changed, so the page holds only the selected entity. The
            // braces around this block end the life of these steps before the next dialog's steps
            // are built.
            QTest::mouseClick(d->findChild<QPushButton *>(u"btnOk"_s), Qt::LeftButton);
        }});
        Trigger("actModelNewModel");
    }
    ASSERT_EQ(doc->ModelViewCount(), 2);
    TkrModelView *page = doc->ModelView(1);
    QTabBar *bar = w->Pages()->tabBar();
    {
        // The menu is built for the tab under the given point, and the caller owns it. It is built
        // anew for each check below, because which actions are enabled depends on the tab and on
        // the state of the model at that moment.
        std::unique_ptr<QMenu> menu(w->BuildTabMenu(bar->tabRect(1).center()));
        QAction *open = menu->findChild<QAction *>(u"mnuSubModelOpen"_s);
        ASSERT_TRUE(open && open->isEnabled());
        krtest::ModalSteps steps({[&](QWidget *d) {
            auto *f = qobject_cast<TfrmSubModel *>(d);
            ASSERT_TRUE(f);
            EXPECT_FALSE(f->findChild<QCheckBox *>(u"chkRelation"_s)->isEnabled()) << "only for a new page";
            // ORDER_ITEM ("注文明細") joins from the right list.
            for (int i = 0; i < f->AllObjects()->count(); ++i)
                f->AllObjects()->item(i)->setSelected(f->AllObjects()->item(i)->text() == u"注文明細"_s);
            // The loop above sets each row to selected or not selected, so a selection left from
            // before cannot join in. Only 注文明細 is added, and with ORDERS already on the page this
            // gives the two entities counted later.
            f->actAddExecute();
            QTest::mouseClick(f->findChild<QPushButton *>(u"btnOk"_s), Qt::LeftButton);
        }});
        open->trigger();
        ASSERT_EQ(steps.Taken, 1);
    }
    EXPECT_EQ(page->Entities().Count(), 2);
    // Only an entity was picked in the editor, so the line was added by the editor itself once
    // both ends of the relationship stood on the page.
    EXPECT_EQ(page->LItems().size(), 1) << "the relationship between them";
    // The main tab offers no extraction; a modified model neither.
    {
        std::unique_ptr<QMenu> menu(w->BuildTabMenu(bar->tabRect(0).center()));
        EXPECT_FALSE(menu->findChild<QAction *>(u"mnuSubModelGet"_s)->isEnabled());
        EXPECT_TRUE(menu->findChild<QAction *>(u"mnuSubModelAdd"_s)->isEnabled());
    }
    {
        std::unique_ptr<QMenu> menu(w->BuildTabMenu(bar->tabRect(1).center()));
        EXPECT_FALSE(menu->findChild<QAction *>(u"mnuSubModelGet"_s)->isEnabled());
    }
    // Saved, the page is extracted with only its objects.
    const QString file = doc->FileName();
    // Extraction is offered only for an unmodified model, and the edits above have modified it.
    // The file name was read beforehand because the extraction leaves the model without one, and
    // the last check needs it.
    doc->SaveToFile(file);
    doc->SetModified(false);
    std::unique_ptr<QMenu> menu(w->BuildTabMenu(bar->tabRect(1).center()));
    QAction *get = menu->findChild<QAction *>(u"mnuSubModelGet"_s);
    ASSERT_TRUE(get->isEnabled());
    // The user ticks "関連オブジェクトのみを抽出" and answers Yes.
    QStringList seen;
    // Stands in for the message box. The tick is set through the pointer that the request carries,
    // before the answer is returned, just as a dialog would leave it. The handler refers to the
    // local list, so the previous one is put back right after the action.
    const TkrMsgBoxHandler before = krSetMsgBoxHandler([&](const TkrMsgRequest &r) {
        seen << r.text;
        if (r.checkDialog && !r.items.isEmpty() && r.items[0].value)
            *r.items[0].value = true;
        return IDYES;
    });
    get->trigger();
    krSetMsgBoxHandler(before);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].startsWith(u"選択中のサブモデルを元に、新しいZEVファイルを作成します。"_s));
    // The extraction works on the model that is already open: doc is the same object as before,
    // now with two of its six entities and no views. It keeps two pages, and with the file name
    // gone the window title shows (無題).
    EXPECT_EQ(doc->ModelViewCount(), 2);
    EXPECT_EQ(doc->Instance()->Entities().Count(), 2);
    EXPECT_EQ(doc->Instance()->Views().Count(), 0);
    EXPECT_TRUE(doc->FileName().isEmpty());
    EXPECT_TRUE(w->windowTitle().contains(u"(無題)"_s)) << w->windowTitle().toStdString();
    EXPECT_TRUE(QFile::exists(file)) << "the file that was open is not touched";
}

// Three editors work on one model in turn: f creates a procedure, g opens it again, and h tries to
// add a function of the same name. The windows are built directly here, so their controls can be
// driven without a modal step. What f saves is what h collides with, so the order matters.
TEST_F(EditorWindows, ProcedureFromTheTreeWithSkeletonRenameAndChecks)
{
    TfrmERD *w = Open(u"proc.zev"_s);
    TkrModelInstance *root = w->Model()->Instance();
    // The database type decides the skeleton text and, further down, whether two programs may
    // share a name. It is set before the first editor is built.
    root->DBOption.DBType = dtOracle;
    const TEditCharCase savedCase = gOption.PNameCase;
    // gOption is shared by the whole program, so the guard puts the old value back even when an
    // ASSERT leaves the test early.
    const auto restoreCase = qScopeGuard([savedCase] { gOption.PNameCase = savedCase; });
    gOption.PNameCase = ecNormal;
    // A null source means a new one, and the kind passed in decides that it is a procedure.
    TfrmSource f(w, nullptr, stProc);
    f.show();
    // Qt gives a widget the focus only in the active window. The steps below move the focus from
    // field to field, so without this they would have no effect.
    QApplication::setActiveWindow(&f);
    auto *name = f.findChild<TkrStrEdit *>(u"txtSourceName"_s);
    auto *schema = f.findChild<TkrStrEdit *>(u"txtSourceSchema"_s);
    auto *ddl = f.findChild<TkrMemo *>(u"txtDDL"_s);
    auto *ok = f.findChild<QAction *>(u"actOK"_s);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(f.findChild<QAction *>(u"actDelete"_s)->isEnabled());
    name->setFocus();
    QTest::keyClicks(name, u"P_CALC"_s);
    // The text is read after the focus has left the name field, as when a user tabs on. The
    // skeleton then carries the name twice, in the head and after END.
    schema->setFocus();
    EXPECT_EQ(ddl->text(), u"CREATE PROCEDURE P_CALC /* (引数, 引数...) */\nIS\nBEGIN\n  NULL;\nEND P_CALC;"_s);
    QTest::keyClicks(schema, u"SALES"_s);
    name->setFocus();
    // The schema goes into the existing head, with two blanks before it in the expected text. The
    // line after END keeps the bare name.
    EXPECT_TRUE(ddl->text().startsWith(u"CREATE PROCEDURE  SALES.P_CALC "_s)) << ddl->text().toStdString();
    // Selecting everything makes the typed name replace the old one; otherwise the field would
    // hold both. The rename has to reach the head, where the schema stays, as well as the last
    // line.
    name->selectAll();
    QTest::keyClicks(name, u"P_TOTAL"_s);
    schema->setFocus();
    EXPECT_TRUE(ddl->text().startsWith(u"CREATE PROCEDURE  SALES.P_TOTAL "_s));
    EXPECT_TRUE(ddl->text().endsWith(u"END P_TOTAL;"_s));
    ASSERT_TRUE(ok->isEnabled());
    SavePng(&f, u"source"_s, u"プロシージャ"_s);
    ok->trigger();
    ASSERT_EQ(root->Sources().Count(), 1);
    TkrSource *s = root->Sources().GetItem(0);
    EXPECT_EQ(s->Name(), u"P_TOTAL"_s);
    EXPECT_EQ(s->Schema(), u"SALES"_s);
    EXPECT_EQ(s->DDL().last(), u"END P_TOTAL;"_s);

    // Reopened: blanks at the ends are no change; a name in use is refused.
    TfrmSource g(w, s, stProc);
    g.show();
    QApplication::setActiveWindow(&g);
    auto *ddl2 = g.findChild<TkrMemo *>(u"txtDDL"_s);
    ddl2->setFocus();
    // A line break and a tab go before the text, and further down a line break and a blank go
    // behind it. The text now differs from the saved one, yet only at its ends, so OK and refresh
    // have to stay disabled.
    ddl2->setCursorPosition(0, 0);
    QTest::keyClick(ddl2, Qt::Key_Return);
    QTest::keyClick(ddl2, Qt::Key_Tab);
    // The number of lines is asked for again because the Return above added one. The five lines of
    // the skeleton have become six, so the last has index 5.
    ddl2->setCursorPosition(ddl2->lines() - 1, ddl2->text(ddl2->lines() - 1).size());
    QTest::keyClick(ddl2, Qt::Key_Return);
    QTest::keyClick(ddl2, Qt::Key_Space);
    EXPECT_TRUE(ddl2->text().startsWith(u"\n"_s)) << ddl2->text().toStdString();
    EXPECT_FALSE(g.findChild<QAction *>(u"actOK"_s)->isEnabled());
    EXPECT_FALSE(g.findChild<QAction *>(u"actRefresh"_s)->isEnabled());

    // A real change enables them, and changing it back does not disable them.
    QTest::keyClick(ddl2, Qt::Key_X);
    EXPECT_TRUE(g.findChild<QAction *>(u"actOK"_s)->isEnabled());
    QTest::keyClick(ddl2, Qt::Key_Backspace);
    EXPECT_TRUE(g.findChild<QAction *>(u"actOK"_s)->isEnabled());
    g.LoadSource();

    TfrmSource h(w, nullptr, stFunc);
    h.show();
    QApplication::setActiveWindow(&h);
    auto *name3 = h.findChild<TkrStrEdit *>(u"txtSourceName"_s);
    // Records the texts of the messages in the order they come. Each of the three refused saves
    // below gives exactly one message, so a refusal stops at the first rule that is broken.
    krtest::MsgBoxScript script;
    EXPECT_FALSE(h.SaveSource());
    name3->setFocus();
    QTest::keyClicks(name3, u"P_TOTAL"_s);
    // U+3000 is the full-width blank of Japanese text. A definition made of nothing else counts as
    // empty.
    h.findChild<TkrMemo *>(u"txtDDL"_s)->setText(u"\u3000"_s);
    EXPECT_FALSE(h.SaveSource());
    // Name and schema now equal those of the saved procedure. On Oracle this is refused although
    // one is a procedure and the other a function.
    h.findChild<TkrStrEdit *>(u"txtSourceSchema"_s)->setText(u"SALES"_s);
    h.findChild<TkrMemo *>(u"txtDDL"_s)->setText(u"CREATE FUNCTION P_TOTAL RETURN INT IS BEGIN RETURN 1; END;"_s);
    EXPECT_FALSE(h.SaveSource());
    EXPECT_EQ(script.seen, (QStringList{u"名称が設定されていません。"_s, u"定義入力欄が未入力です。"_s,
                                        u"名称が重複しています。"_s}));
    // PostgreSQL functions may share a name.
    root->DBOption.DBType = dtPostgreSQL;
    // Nothing in the editor has changed since the refusal, only the model's database type. The
    // rule on names is therefore looked up at the moment of saving.
    EXPECT_TRUE(h.SaveSource());
    EXPECT_EQ(root->Sources().Count(), 2);
    w->Model()->SetModified(false);
}

// Two changes of database in a row: Oracle to PostgreSQL from the model properties with the
// conversion accepted, then to Symfoware by way of the options dialog with the conversion
// declined.
TEST_F(EditorWindows, PropertiesOracleToPostgreSQLConvertsAndTheOptionsButtonsOpenIt)
{
    TfrmERD *w = Open(u"props.zev"_s);
    TkrModelInstance *root = w->Model()->Instance();
    TkrAttribute *date = nullptr;
    for (TkrAttribute *a : Entity(w, u"ORDERS"_s)->Attributes())
        if (a->ColumnName() == u"ORDER_DATE")
            date = a;
    ASSERT_TRUE(date);
    // SYSDATE is Oracle's word, planted here so that the conversion has a default to rewrite.
    date->SetDefaultValue(u"SYSDATE"_s);
    const bool azure = DbProgramState().gIsAzure;
    krtest::MsgBoxScript script;
    // Three messages follow but only the first is a question: whether to convert. After it come
    // the completion and then the warning, which the checks below address as 0, 1 and 2.
    script.answers = {IDYES};
    krtest::ModalSteps steps({[&](QWidget *d) {
        auto *f = qobject_cast<TfrmModel *>(d);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->Pages()->currentIndex(), 0);
        SavePng(f, u"model-general"_s, u"タイトル"_s);
        f->Pages()->setCurrentIndex(2);
        // The database type is used directly as the index, so the entries of the box must stand in
        // the order of the enum's values. The same holds wherever these tests choose a database.
        f->DatabaseType()->setCurrentIndex(dtPostgreSQL);
        // A tab page that is not current is hidden, and so is everything on it. This check says
        // something about the database only while the database page is the current one.
        EXPECT_FALSE(f->DBFrame()->chkExtent->isVisibleTo(f));
        SavePng(f, u"model-database"_s, u"データベースタイプ"_s);
        f->Pages()->setCurrentIndex(1);
        SavePng(f, u"model-show"_s, u"表示レベル"_s);
        QTest::mouseClick(f->findChild<QPushButton *>(u"btnOk"_s), Qt::LeftButton);
    }});
    Trigger("actModelProperty");
    ASSERT_EQ(steps.Taken, 1);
    EXPECT_EQ(root->DBOption.DBType, dtPostgreSQL);
    ASSERT_EQ(script.seen.size(), 3);
    EXPECT_TRUE(script.seen[0].startsWith(u"データベースが変更されました。"_s));
    // The sample's hand-written statements are Oracle's: taken out and named.
    EXPECT_TRUE(script.seen[2].startsWith(u"新しいデータベースの DDL には書けないため"_s)) << script.seen[2].toStdString();
    // The completion names what the conversion changed.
    EXPECT_TRUE(script.seen[1].startsWith(u"変換が終了しました。"_s)) << script.seen[1].toStdString();
    EXPECT_TRUE(script.seen[1].contains(u"データ型・長さ・小数桁を変えた項目"_s)) << script.seen[1].toStdString();
    EXPECT_NE(date->DefaultValue(), u"SYSDATE"_s);
    for (TkrAttribute *a : Entity(w, u"CUSTOMER"_s)->Attributes())
        EXPECT_NE(a->DataType(), u"VARCHAR2"_s);
    EXPECT_EQ(DbProgramState().gIsAzure, azure) << "no program-wide flag follows one model";

    // The options dialog's database button opens the properties on their database page.
    // The button opens a modal window of its own: clicked once this step is over.
    krtest::ModalSteps more({[&](QWidget *d) {
                                 QPushButton *b = d->findChild<QPushButton *>(u"btnModelDB"_s);
                                 ASSERT_TRUE(b && b->isEnabled());
                                 QMetaObject::invokeMethod(b, &QPushButton::click, Qt::QueuedConnection);
                             },
                             [&](QWidget *d) {
                                 auto *f = qobject_cast<TfrmModel *>(d);
                                 ASSERT_TRUE(f);
                                 EXPECT_EQ(f->Pages()->currentIndex(), 2);
                                 // For Symfoware the extent box is ticked and locked, and the
                                 // foreign key box is cleared. The checks after the Trigger show
                                 // that these settings reach the model when OK is pressed.
                                 f->DatabaseType()->setCurrentIndex(dtSymfoware);
                                 EXPECT_TRUE(f->DBFrame()->chkExtent->isChecked());
                                 EXPECT_FALSE(f->DBFrame()->chkExtent->isEnabled());
                                 EXPECT_FALSE(f->DBFrame()->chkFK->isChecked());
                                 SavePng(f, u"model-symfoware"_s, u"データベースタイプ"_s);
                                 QTest::mouseClick(f->findChild<QPushButton *>(u"btnOk"_s), Qt::LeftButton);
                             },
                             [&](QWidget *d) { static_cast<QDialog *>(d)->reject(); }});
    // No declines only the conversion of the contents. The new type and its settings are kept, as
    // the checks below show.
    script.answers = {IDNO};
    Trigger("actOption");
    EXPECT_EQ(root->DBOption.DBType, dtSymfoware);
    EXPECT_TRUE(root->DBOption.ShowExtent);
    EXPECT_FALSE(root->DBOption.ShowFK);
    w->Model()->SetModified(false);
}

// A MariaDB rental shop's film table, as the catalogue reading gives it,
// changed to PostgreSQL in the model properties: the completion names the
// narrowings, the warning what was taken out, and the DDL is PostgreSQL's.
TEST_F(EditorWindows, PropertiesMariaDBFilmToPostgreSQLGivesPostgreSQLDDL)
{
    TfrmERD *w = Open(u"rental.zev"_s);
    TkrModelInstance *root = w->Model()->Instance();
    // Set directly and not in the dialog, so nothing is converted yet and the film table below can
    // be built in MySQL's terms.
    root->DBOption.DBType = dtMySQL;
    // No call adds the table to the model afterwards: the owner given to the constructor does
    // that, and the columns join the table in the same way. MaxID supplies the number of each new
    // object.
    auto *film = new TkrEntityInstance(root, root->MaxID());
    film->SetName(u"film"_s);
    film->SetPhysicalName(u"film"_s);
    auto column = [&](const QString &name, const QString &type, int len, const QString &dflt) {
        auto *a = new TkrAttribute(film, root->MaxID());
        a->SetName(name);
        a->SetColumnName(name);
        a->SetDataType(type);
        a->SetDataLength(len);
        a->SetDefaultValue(dflt);
        return a;
    };
    // AUTO_INCREMENT stands in the default value, not in the data type. The conversion has to move
    // it into the type, where the check further down expects an identity column.
    TkrAttribute *id = column(u"film_id"_s, u"SMALLINT UNSIGNED"_s, 0, u"AUTO_INCREMENT"_s);
    id->SetIsPrimaryKey(true);
    // The key exists once a column is marked as primary, so the name comes second. PRIMARY is what
    // MySQL calls each primary key; carried over as a constraint name it would give the PRIMARY
    // PRIMARY that is ruled out below.
    film->PrimaryKey()->SetPhysicalName(u"PRIMARY"_s);
    column(u"release_year"_s, u"YEAR"_s, 0, {});
    // The permitted values of the ENUM are kept as the column's rule. In PostgreSQL they come out
    // as a CHECK with IN, the list written with a blank after each comma.
    column(u"rating"_s, u"ENUM"_s, 0, u"'G'"_s)->SetRuleValue(u"('G','PG','PG-13','R','NC-17')"_s);
    column(u"description"_s, u"LONGTEXT"_s, 0, {})->SetCollate(u"utf8mb4_general_ci"_s);
    // One default with two parts that end differently: current_timestamp() survives as
    // CURRENT_TIMESTAMP, while the ON UPDATE part is taken out and named in the warning.
    TkrAttribute *stamp = column(u"last_update"_s, u"TIMESTAMP"_s, 0,
                                 u"current_timestamp() ON UPDATE current_timestamp()"_s);
    krtest::MsgBoxScript script;
    script.answers = {IDYES};
    krtest::ModalSteps steps({[&](QWidget *d) {
        auto *f = qobject_cast<TfrmModel *>(d);
        ASSERT_TRUE(f);
        f->Pages()->setCurrentIndex(2);
        f->DatabaseType()->setCurrentIndex(dtPostgreSQL);
        QTest::mouseClick(f->findChild<QPushButton *>(u"btnOk"_s), Qt::LeftButton);
    }});
    Trigger("actModelProperty");
    ASSERT_EQ(steps.Taken, 1);
    EXPECT_EQ(root->DBOption.DBType, dtPostgreSQL);
    ASSERT_EQ(script.seen.size(), 3) << script.seen.join(u"\n--\n"_s).toStdString();
    EXPECT_TRUE(script.seen[1].contains(u"film.description: LONGTEXT → TEXT　長さ 4 GB の値"_s))
        << script.seen[1].toStdString();
    EXPECT_TRUE(script.seen[2].contains(u"列 film.last_update: ON UPDATE CURRENT_TIMESTAMP"_s))
        << script.seen[2].toStdString();
    EXPECT_TRUE(script.seen[2].contains(u"列 film.description: COLLATE utf8mb4_general_ci"_s))
        << script.seen[2].toStdString();
    EXPECT_EQ(stamp->DefaultValue(), u"CURRENT_TIMESTAMP"_s);
    EXPECT_EQ(id->DataType(), u"INTEGER GENERATED BY DEFAULT AS IDENTITY"_s);

    TkrForwardSelection sel = TkrForwardSelection::AllObjects(*root, false, false);
    // The selection is cut down to the film table, so statements of the sales model cannot satisfy
    // or spoil the word checks below.
    sel.Tables = {film};
    QStringList ddl;
    MakeForwardSQL(*root, sel, ddl);
    const QString text = ddl.join(u'\n');
    EXPECT_TRUE(text.contains(u"CHECK (rating IN ('G', 'PG', 'PG-13', 'R', 'NC-17'))"_s)) << text.toStdString();
    // The search minds upper and lower case, so the column release_year does not count as the type
    // YEAR.
    for (const QString &word : {u"UNSIGNED"_s, u"AUTO_INCREMENT"_s, u"ENUM"_s, u"YEAR"_s, u"COLLATE"_s,
                                u"ON UPDATE"_s, u"CURRENT_DATE"_s, u"PRIMARY PRIMARY"_s})
        EXPECT_FALSE(text.contains(word)) << word.toStdString() << " in\n" << text.toStdString();
    w->Model()->SetModified(false);
}

// The rental-shop sample read from MariaDB, opened and changed to PostgreSQL
// in the model properties as a new user would: the question answered, the
// list of what changed names the narrowings, the conversion's warning what
// was taken out, and the whole DDL (views and triggers too) runs under psql,
// which stops at the first error.
TEST_F(EditorWindows, PropertiesSakilaReadFromMariaDBToPostgreSQLRunsThere)
{
    // Needs two live servers, MariaDB to read from and PostgreSQL to run the result. If either
    // cannot be opened, the test fails and is not skipped.
    cattest::TestDatabases my, pg;
    ASSERT_TRUE(my.Open("KR_TEST_MYSQL", u"QMYSQL"_s)) << my.Failure().toStdString();
    ASSERT_TRUE(pg.Open("KR_TEST_PG", u"QPSQL"_s)) << pg.Failure().toStdString();
    const QString src = my.Create("guisakila", u" CHARACTER SET utf8mb4"_s);
    // The script runner returns the error text, so an empty string means that the file ran
    // through.
    for (const char *part : {"/sakilalike/mariadb.sql", "/sakilalike/mariadb_text.sql"})
        ASSERT_EQ(my.RunMyFile(src, QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + QLatin1String(part)),
                  QString());
    TkrModelDocumentData doc;
    doc.Model = cattest::NewModel(dtMySQL);
    {
        // The block disconnects and destroys the module before the model is saved. From there on
        // the test works without the MariaDB server.
        const std::unique_ptr<TkrDbModule> module = cattest::NewLiveModule(dtMySQL);
        module->Connect(my.ParamsFor(src));
        ReadSchema(*module, *doc.Model, cattest::LiveSchema(dtMySQL, src));
        module->Disconnect();
    }
    const QString path = dir.filePath(u"sakila.zev"_s);
    SaveModelDocument(doc, path);
    // The model goes through a file and is loaded again by the main window. What is converted
    // below is that loaded model, not the one filled from the catalogue.
    TfrmERD *w = main->LoadFile(path);
    ASSERT_TRUE(w);
    TkrModelInstance *root = w->Model()->Instance();
    ASSERT_EQ(root->DBOption.DBType, dtMySQL);
    ASSERT_TRUE(Entity(w, u"film"_s));

    krtest::MsgBoxScript script;
    script.answers = {IDYES};
    krtest::ModalSteps steps({[&](QWidget *d) {
        auto *f = qobject_cast<TfrmModel *>(d);
        ASSERT_TRUE(f);
        f->Pages()->setCurrentIndex(2);
        f->DatabaseType()->setCurrentIndex(dtPostgreSQL);
        QTest::mouseClick(f->findChild<QPushButton *>(u"btnOk"_s), Qt::LeftButton);
    }});
    Trigger("actModelProperty");
    ASSERT_EQ(steps.Taken, 1);
    EXPECT_EQ(root->DBOption.DBType, dtPostgreSQL);
    const QString shown = script.seen.join(u"\n--\n"_s);
    // The exact number of messages is left open here, unlike in the smaller tests. The things
    // taken out are therefore looked for in all the messages joined together.
    ASSERT_GE(script.seen.size(), 3) << shown.toStdString();
    EXPECT_TRUE(script.seen[0].contains(u"自動変換しますか"_s)) << script.seen[0].toStdString();
    EXPECT_TRUE(script.seen[1].startsWith(u"変換が終了しました。"_s)) << script.seen[1].toStdString();
    for (const QString &named : {u"ON UPDATE"_s, u"FULLTEXT"_s, u"トリガー film.ins_film"_s,
                                 u"トリガー film.del_film"_s})
        EXPECT_TRUE(shown.contains(named)) << named.toStdString() << " in\n" << shown.toStdString();

    TkrForwardSelection sel = TkrForwardSelection::AllObjects(*root, true, true);
    sel.Triggers = true;
    QStringList ddl;
    MakeForwardSQL(*root, sel, ddl);
    const QString text = ddl.join(u'\n');
    // Some words are longer than in the film test because the DDL now covers the whole model. ON
    // UPDATE alone, for one, is valid in a PostgreSQL foreign key, so only ON UPDATE CURRENT is
    // ruled out.
    for (const QString &word : {u"UNSIGNED"_s, u"AUTO_INCREMENT"_s, u"ENUM("_s, u" YEAR"_s, u"COLLATE"_s,
                                u"ON UPDATE CURRENT"_s, u"CURRENT_DATE"_s, u"`"_s, u"utf8mb4"_s})
        EXPECT_FALSE(text.contains(word)) << word.toStdString() << " in\n" << text.toStdString();
    EXPECT_TRUE(text.contains(u"CHECK (rating IN ('G', 'PG', 'PG-13', 'R', 'NC-17'))"_s)) << text.toStdString();
    // The column holds a list separated by commas, checked by a pattern. The part shown takes
    // Trailers at the end of the value, or Trailers and a comma with something after it; in
    // "Trailers," the comma has nothing behind it, so this group does not match.
    EXPECT_TRUE(text.contains(u"CHECK (special_features ~ '^(?:Trailers(?:,(?=.)|$))?"_s)) << text.toStdString();
    for (const QString &view : {u"film_list"_s, u"customer_names"_s})
        EXPECT_TRUE(text.contains(u"VIEW "_s + view)) << view.toStdString();
    const QString into = pg.Create("guisakila");
    const QString file = cattest::WriteScriptFile(dir.path(), ddl);
    EXPECT_EQ(pg.RunPgFile(into, file), QString()) << text.toStdString();
    w->Model()->SetModified(false);
}

TEST_F(EditorWindows, PropertiesToSQLServerAndBackRewriteTheViewTexts)
{
    TfrmERD *w = Open(u"views.zev"_s);
    TkrModelInstance *root = w->Model()->Instance();
    TkrViewInstance *v = root->Views().GetItem(2);
    const QString select = u"SELECT PRODUCT_CODE FROM PRODUCT"_s;
    // Oracle's side keeps only the SELECT of a view, while SQL Server's keeps the whole CREATE
    // VIEW statement. Going there and back must wrap the text and unwrap it again, leaving just a
    // line end added.
    v->SetDDL(select);
    krtest::MsgBoxScript script;
    // One answer for each of the two changes of database. With the warning after the first change,
    // the messages are question, warning, question.
    script.answers = {IDNO, IDNO};
    for (TkrDatabaseType t : {dtSQLServer, dtOracle}) {
        krtest::ModalSteps steps({[&](QWidget *d) {
            auto *f = qobject_cast<TfrmModel *>(d);
            ASSERT_TRUE(f);
            f->DatabaseType()->setCurrentIndex(t);
            QTest::mouseClick(f->findChild<QPushButton *>(u"btnOk"_s), Qt::LeftButton);
        }});
        Trigger("actModelProperty");
        if (t == dtSQLServer)
            EXPECT_TRUE(v->DDL().startsWith(u"CREATE VIEW "_s)) << v->DDL().toStdString();
    }
    EXPECT_EQ(v->DDL(), select + u"\r\n"_s);
    // The question each time, no completion after No; the first change names
    // the sample's Oracle statements it took out.
    ASSERT_EQ(script.seen.size(), 3) << script.seen.join(u"\n--\n"_s).toStdString();
    EXPECT_TRUE(script.seen[1].startsWith(u"新しいデータベースの DDL には書けないため"_s)) << script.seen[1].toStdString();
    w->Model()->SetModified(false);
}

} // namespace

namespace {

// The stored list lists the model's procedures and functions; its boxes are kept.
TEST_F(EditorWindows, StoredListShowsProgramsAndKeepsItsBoxes)
{
    TfrmERD *w = Open(u"stored.zev"_s);
    TkrModelInstance *root = w->Model()->Instance();
    const TkrOption saved = gOption;
    // The callback is static and refers to locals of this test, so the guard clears it along with
    // restoring the options. Left in place, it would be called by the next list to open.
    const auto restore = qScopeGuard([saved] {
        gOption = saved;
        TfrmStoredList::OnShown = nullptr;
    });
    gOption.LNameCase = ecNormal;
    auto add = [&](const QString &name, TkrSourceType kind) {
        auto *s = new TkrSource(root, root->MaxID());
        s->SetName(name);
        s->SetSchema(u"S"_s);
        s->SetSType(kind);
        s->SetDDL({u"CREATE PROCEDURE S."_s + name + u" AS"_s});
        return s;
    };
    TkrSource *p1 = add(u"P1"_s, stProc);
    add(u"F1"_s, stFunc);
    bool shown = false;
    // Runs while the list is open, inside the Trigger further down, so it has to be set before
    // that.
    TfrmStoredList::OnShown = [&](TfrmStoredList *f) {
        shown = true;
        // Closes the list however this callback ends. After a failed ASSERT the modal list would
        // otherwise stay open and the test would hang.
        const auto close = qScopeGuard([f] { f->reject(); });
        TkrListRows *rows = f->Rows();
        ASSERT_EQ(rows->Count(), 2);
        ASSERT_EQ(rows->columnCount(), 5) << "名称, 種類, スキーマ名, 定義情報, テーブル";
        EXPECT_EQ(rows->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), u"名称"_s);
        // Procedures and functions are listed with their kind.
        const int r = rows->RowOf(static_cast<TkrModelObject *>(p1));
        ASSERT_GE(r, 0);
        EXPECT_EQ(rows->Text(r, 1), u"プロシージャ"_s);
        EXPECT_EQ(rows->Text(r, 2), u"S"_s);
        SavePng(f, u"storedlist"_s, u"ストアドリスト"_s);

        // F2 on the selected row edits its name in place; Enter renames.
        auto renameTo = [&](const QString &text) {
            // The row is looked up by its object on each call, so the helper does not depend on
            // the row staying in place after a rename.
            const int row = rows->RowOf(static_cast<TkrModelObject *>(p1));
            ASSERT_GE(row, 0);
            f->SelectOnly(row);
            // The current cell is in the schema column, yet the editor opens with the name: F2
            // goes to the name from there too.
            f->List()->setCurrentIndex(rows->index(row, 2));
            f->List()->setFocus();
            QTest::keyClick(f->List(), Qt::Key_F2);
            ASSERT_TRUE(f->List()->Editing()) << "F2 starts the edit";
            auto *editor = f->List()->viewport()->findChild<QLineEdit *>();
            ASSERT_TRUE(editor && editor->isVisible());
            EXPECT_EQ(editor->text(), p1->Name());
            editor->selectAll();
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(!f->List()->Editing());
        };
        {
            // Another source's name in the schema is refused; nothing changes.
            krtest::MsgBoxScript script;
            // F1 is a function and the renamed source a procedure, so the two kinds share their
            // names within a schema in this list.
            renameTo(u"F1"_s);
            EXPECT_EQ(script.seen, QStringList{u"同じプロシージャ名が既に存在しています。"_s});
            EXPECT_EQ(p1->Name(), u"P1"_s);
        }
        {
            krtest::MsgBoxScript script;
            renameTo(u"P2"_s);
            EXPECT_EQ(script.seen,
                      QStringList{u"名称が変更されています。\r\nプロシージャソース内の記述をご確認ください。"_s});
            EXPECT_EQ(p1->Name(), u"P2"_s);
            EXPECT_EQ(p1->DDL(), QStringList{u"CREATE PROCEDURE S.P1 AS"_s}) << "the text keeps the old name";
            EXPECT_EQ(rows->Text(rows->RowOf(static_cast<TkrModelObject *>(p1)), 0), u"P2"_s);
        }
        // Cleared just before the list closes, so the registry checks after the Trigger can tell a
        // stored box from an untouched one.
        f->SelTrg()->setChecked(false);
    };
    Trigger("actModelStored");
    EXPECT_TRUE(shown);
    ASSERT_TRUE(gRegistry && gRegistry->OpenKey(u"\\Software\\Zentavo\\KRER20\\OPTION\\STOREDLIST"_s, false));
    // The default passed is the opposite of the value expected, here and in the next line. A value
    // that was never written would therefore fail the check.
    EXPECT_FALSE(gRegistry->GetBool(u"SelTrg"_s, true));
    EXPECT_TRUE(gRegistry->GetBool(u"SelPrc"_s, false));
    gRegistry->WriteBool(u"SelTrg"_s, true);
    gRegistry->CloseKey();
    w->Model()->SetModified(false);
}

} // namespace

namespace {

// Two pages made with the editor, then the list opened from the second
// tab's rename: the caption edit is there at once, refusals keep the
// caption, the main page's caption is never edited, Enter edits a page,
// Delete spares the main page, and a double click shows a page.
TEST_F(EditorWindows, SubModelListRenamesEditsDeletesAndShowsPages)
{
    ASSERT_FALSE(krtest::registerNotoSansCjk().isEmpty());
    TkrRegistry().DeleteKey(u"GUI\\SUBMODEL"_s);
    TfrmERD *w = Open(u"sublist.zev"_s);
    TkrModel *doc = w->Model();
    // The tree shows every page, so the renamed page's node can be read.
    QTest::mouseClick(w->findChild<QToolButton *>(u"btnAllModel"_s), Qt::LeftButton);
    for (int i = 0; i < 2; ++i) {
        Click(w, Entity(w, u"ORDERS"_s));
        krtest::ModalSteps steps({[&](QWidget *d) {
            QTest::mouseClick(d->findChild<QPushButton *>(u"btnOk"_s), Qt::LeftButton);
        }});
        Trigger("actModelNewModel");
        ASSERT_EQ(steps.Taken, 1);
        // Click works on the active page, so each round goes back to the main page first. Both
        // sub-models are then made from the same place.
        w->Pages()->setCurrentIndex(0);
    }
    ASSERT_EQ(doc->ModelViewCount(), 3);
    TkrModelView *first = doc->ModelView(1);
    TkrModelView *second = doc->ModelView(2);
    ASSERT_EQ(first->Caption(), u"サブモデル1"_s);
    ASSERT_EQ(second->Caption(), u"サブモデル2"_s);
    QTabBar *bar = w->Pages()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    ASSERT_EQ(doc->ActiveModelView(), first);

    bool shown = false;
    const auto reset = qScopeGuard([] { TfrmSubModelList::OnShown = nullptr; });
    TfrmSubModelList::OnShown = [&](TfrmSubModelList *f) {
        shown = true;
        // The double click at the end is expected to close the list by itself. If it has not, the
        // guard reports that and closes it, so the menu action can return.
        const auto close = qScopeGuard([f] {
            if (f->isVisible()) {
                ADD_FAILURE() << "the list stayed open";
                f->reject();
            }
        });
        TkrListRows *rows = f->Rows();
        ASSERT_EQ(rows->Count(), 3);
        ASSERT_EQ(rows->columnCount(), 2);
        EXPECT_EQ(rows->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), u"メイン"_s);
        QTreeView *list = f->List();
        auto rowOf = [&](TkrModelView *p) { return rows->RowOf(p); };
        auto typeIn = [&](const QString &text) {
            auto *editor = list->viewport()->findChild<QLineEdit *>();
            ASSERT_TRUE(editor && editor->isVisible());
            editor->selectAll();
            // Japanese text cannot be sent as key clicks, so it arrives as an input method would
            // commit it. Because everything is selected, it replaces the old caption.
            QInputMethodEvent ime;
            ime.setCommitString(text);
            QApplication::sendEvent(editor, &ime);
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(!f->List()->Editing());
        };
        auto pressF2 = [&](TkrModelView *p) {
            f->SelectOnly(rowOf(p));
            list->setFocus();
            QTest::keyClick(list, Qt::Key_F2);
        };

        // The rename of the tab's page has started by itself.
        QTRY_VERIFY(f->List()->Editing());
        EXPECT_EQ(f->FirstSelectedRow(), rowOf(first));
        {
            krtest::MsgBoxScript script;
            // This is the caption of the other sub-model, so it is refused. The next block shows
            // that two blanks count as no name at all.
            typeIn(u"サブモデル2"_s);
            EXPECT_EQ(script.seen, QStringList{u"同じモデル名が既に存在しています。"_s});
            EXPECT_EQ(first->Caption(), u"サブモデル1"_s);
        }
        {
            krtest::MsgBoxScript script;
            pressF2(first);
            ASSERT_TRUE(f->List()->Editing());
            typeIn(u"  "_s);
            EXPECT_EQ(script.seen, QStringList{u"モデル名を入力して下さい。"_s});
            EXPECT_EQ(first->Caption(), u"サブモデル1"_s);
        }
        // Making the pages has already marked the model as modified. Cleared here, the flag
        // checked below can only come from the rename.
        doc->SetModified(false);
        pressF2(first);
        ASSERT_TRUE(f->List()->Editing());
        typeIn(u"受注"_s);
        EXPECT_EQ(first->Caption(), u"受注"_s);
        EXPECT_EQ(bar->tabText(1), u"受注"_s);
        // One rename has to reach several places: the page, its tab, the node of the tree with the
        // text its view shows, and the row of this list.
        TkrObjectNode *node = w->Tree()->FindTreeModel(first);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->Text, u"受注"_s);
        EXPECT_EQ(w->Tree()->IndexOf(node).data().toString(), u"受注"_s);
        EXPECT_TRUE(doc->Modified());
        EXPECT_EQ(rows->Text(rowOf(first), 0), u"受注"_s);

        // The main page's caption is never edited.
        pressF2(doc->MainModel());
        EXPECT_FALSE(f->List()->Editing());
        EXPECT_EQ(rows->Text(rowOf(doc->MainModel()), 1), u"*"_s);
        SavePng(f, u"submodellist"_s, u"サブモデルリスト名前メイン受注"_s);

        // Enter opens the sub-model editor on the selected page.
        {
            f->SelectOnly(rowOf(second));
            krtest::ModalSteps steps({[&](QWidget *d) {
                auto *e = qobject_cast<TfrmSubModel *>(d);
                ASSERT_TRUE(e);
                EXPECT_EQ(e->findChild<QLineEdit *>(u"txtModelName"_s)->text(), u"サブモデル2"_s);
                e->reject();
            }});
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Return);
            EXPECT_EQ(steps.Taken, 1);
        }

        // Delete with the main page among the rows: the active page goes, the
        // main page becomes active and stays.
        f->SelectOnly(rowOf(doc->MainModel()));
        // Adds the row to the selection without clearing it, so the main page and the active
        // sub-model are both selected when Delete is pressed. One question covers them both.
        list->selectionModel()->select(rows->index(rowOf(first), 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        {
            krtest::MsgBoxScript script;
            script.answers = {IDYES};
            QTest::keyClick(list, Qt::Key_Delete);
            EXPECT_EQ(script.seen, QStringList{u"このサブモデルを削除しますか？"_s});
        }
        ASSERT_EQ(doc->ModelViewCount(), 2);
        EXPECT_EQ(doc->ActiveModelView(), doc->MainModel());
        EXPECT_EQ(w->Pages()->count(), 2);
        EXPECT_EQ(rows->Count(), 2);

        // A double click shows the page and closes the list.
        list->selectionModel()->clearSelection();
        // The position is worked out after the deletion, since the rows have changed. It is in
        // viewport coordinates, which is where the clicks are sent.
        const QPoint at = list->visualRect(rows->index(rowOf(second), 0)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(!f->isVisible());
    };
    std::unique_ptr<QMenu> menu(w->BuildTabMenu(bar->tabRect(1).center()));
    QAction *rename = menu->findChild<QAction *>(u"mnuSubModelRename"_s);
    ASSERT_TRUE(rename && rename->isEnabled());
    // Returns only when the list has closed, so the whole callback above has run by the next line.
    rename->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(doc->ActiveModelView(), second);
    // The second sub-model was tab 2 at the start. With the first one deleted it moved up to 1,
    // and the double click made it current.
    EXPECT_EQ(w->Pages()->currentIndex(), 1);
    doc->SetModified(false);
}

} // namespace
