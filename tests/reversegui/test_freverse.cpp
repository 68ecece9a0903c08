// Reading a live database into a model as a user does it: the main window's
// command, the logon, the setup dialog with its owner, kind and object
// lists, the confirmation, and the run window's log and stop.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>

#include "../db/catalogtest.h"
#include "appcore/objecttree.h"
#include "common/ddbmanager.h"
#include "common/krreg.h"
#include "controls/krmemo.h"
#include "controls/krstdcombo.h"
#include "controls/krstdctl.h"
#include "db/dmysql.h"
#include "db/dpgs.h"
#include "db/schemareader.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "diagram/relationline.h"
#include "model/modelinstance.h"
#include "model/nametable.h"
#include "reversegui/freverseexec.h"
#include "reversegui/freverseoption.h"
#include "reversegui/freversesetup.h"
#include "support/cjkcheck.h"
#include "support/testenv.h"
#include "app/apptestutil.h"
#include "app/pagecheck.h"

using namespace Qt::StringLiterals;

namespace {

using krtest::Child;
using krtest::SetText;

// click() runs the connected slots before it returns, so a dialog opened by the button is over by
// then. A disabled button ignores the call without any failure here.
void Click(QWidget *d, const char *name)
{
    Child<QAbstractButton>(d, name)->click();
}

// Gives an empty list when no run window exists, so callers assert that it is not empty before
// they take last(). Blank lines are dropped, which makes last() the last line with text in it.
QStringList LogLines()
{
    TfrmReverseExec *w = TfrmReverseExec::Current();
    return w ? w->Log()->text().split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

// Every table, view and relationship of the model is in the window's tree
// and on its main page, and no two boxes overlap.
void ExpectShownWithoutOverlap(TfrmERD *w)
{
    TkrModelInstance *m = w->Model()->Instance();
    TkrModelView *page = w->Model()->MainModel();
    // An ASSERT in a helper leaves only the helper. The calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(page);
    for (TkrEntityInstance *e : m->Entities()) {
        EXPECT_NE(e->FindDrawObject(page), nullptr) << e->PhysicalName().toStdString();
        EXPECT_FALSE(w->Tree()->NodesOf(e).isEmpty()) << e->PhysicalName().toStdString();
    }
    for (TkrViewInstance *v : m->Views()) {
        EXPECT_NE(v->FindDrawObject(page), nullptr);
        EXPECT_FALSE(w->Tree()->NodesOf(v).isEmpty());
    }
    // Without this the loop below would pass on a model that had lost its relationships.
    EXPECT_GT(m->Relations().Count(), 0);
    for (TkrRelationInstance *r : m->Relations())
        EXPECT_NE(r->FindDrawObject(page), nullptr);
    // The loops above find a missing box. The count also finds one too many, such as an object
    // drawn twice.
    EXPECT_EQ(page->RItems().size(), m->Entities().Count() + m->Views().Count());
    krtest::ExpectNoOverlap(page);
}

// The object list's 引数, 戻り値 and コメント columns on the PostgreSQL shop.
void ExpectPgObjectColumns(QTreeWidget *list)
{
    // Column 0 is the name, 1 the owner, 2 the kind, 3 the arguments, 4 the return type and 5 the
    // comment. The rows built below leave out the owner.
    ASSERT_EQ(list->columnCount(), 6);
    EXPECT_EQ(list->headerItem()->text(3), u"引数"_s);
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *r = list->topLevelItem(i);
        if (r->text(0) == u"customer" || r->text(0) == u"line_total" || r->text(0) == u"close_orders")
            rows << QStringList({r->text(0), r->text(2), r->text(3), r->text(4), r->text(5)}).join(u'|');
    }
    // Sorting makes the check independent of the order in the list. The overloaded line_total must
    // give two rows, told apart by their arguments: "int4,numeric" sorts before "text".
    rows.sort();
    EXPECT_EQ(rows, QStringList({u"close_orders|PROCEDURE|int4||"_s, u"customer|TABLE|||顧客'の\"一覧\""_s,
                                 u"line_total|FUNCTION|int4,numeric|numeric|"_s, u"line_total|FUNCTION|text|int4|"_s}));
}

// The model equals a whole read of the schema through a second connection,
// less the unticked table (and so its relationships).
void ExpectLikeWholeRead(const TkrModelInstance &m, TkrDbModule &second, const TkrDbConnectParams &params,
                         const QString &schema, const QString &unticked)
{
    auto whole = cattest::NewModel(m.DBOption.DBType);
    // The cast to the base class copies just the TkrModelDefaults part of the options, so the
    // second read works under the same defaults as the run did. It has to come before ReadSchema.
    static_cast<TkrModelDefaults &>(whole->DBOption) = m.DBOption;
    second.Connect(params);
    ReadSchema(second, *whole, schema);
    second.Disconnect();
    for (TkrEntityInstance *e : whole->Entities())
        if (e->PhysicalName() == unticked)
            delete e;
    // Parsed before the dump is taken, so that what parsing adds to a view is part of the
    // comparison.
    for (TkrViewInstance *v : whole->Views())
        v->ParseDDL();
    EXPECT_EQ(cattest::Dump(m).toStdString(), cattest::Dump(*whole).toStdString());
}

// Closes the log window of the run with its button.
void CloseRunWindow()
{
    TfrmReverseExec *w = TfrmReverseExec::Current();
    ASSERT_TRUE(w);
    auto *button = Child<QAbstractButton>(w, "btnCancel");
    // The same button stops a run that is still going, as StopOnFirstLine uses it. The caption
    // shows that the run has ended and a click now just closes the window.
    EXPECT_EQ(button->text(), u"終了"_s);
    button->click();
    QApplication::processEvents();
    // processEvents() does not reliably carry out a deleteLater() made at this level, so the
    // deferred deletions are sent by hand. Current() is checked only after that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TfrmReverseExec::Current(), nullptr);
}

// The whole text of the start question. The tests compare it with the first message box seen, so
// another box coming before it fails them too.
const QString kConfirm = u"リバースエンジニアリングを行います。\nよろしいですか？"_s;

// A shown main window and a database of the test's own on a live server.
class LiveReverseFixture : public krtest::MainWindowFixture
{
protected:
    // Opens the server of the environment variable and makes the database.
    bool OpenServer(const char *env, const QString &driver, const char *tag, const QString &options = {})
    {
        // Emptied before the main window is set up, so that choices stored by an earlier test
        // cannot change what the dialogs show at first.
        krtest::clearSettingsStore();
        MainWindowFixture::SetUp();
        // ASSERT macros need a function returning void, so the failure is added here and false is
        // returned. The ASSERT_TRUE in the caller's SetUp then keeps the test body from running.
        if (!dbs.Open(env, driver)) {
            ADD_FAILURE() << dbs.Failure().toStdString();
            return false;
        }
        name = dbs.Create(tag, options);
        return true;
    }
    void TearDown() override
    {
        // A test that left early at an ASSERT may still have its run window open. It goes first,
        // before the connections are closed.
        if (TfrmReverseExec *w = TfrmReverseExec::Current())
            delete w;
        DisconnectAll();
        // The flag belongs to the whole program and would otherwise carry over into the next test
        // of the same process.
        DbProgramState().flgTrgReverse = false;
        MainWindowFixture::TearDown();
    }

    // As a member it is destroyed with the fixture, after TearDown has closed the connections and
    // the main window.
    cattest::TestDatabases dbs;
    // Set by OpenServer, and empty until then. The logon steps and the second connection of
    // ExpectLikeWholeRead both use it.
    QString name;
};

// Runs against PostgreSQL with the shop schema loaded. Each test gets a database created in its
// own SetUp, so nothing a test reads depends on another one.
class ReverseWindows : public LiveReverseFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenServer("KR_TEST_PG", u"QPSQL"_s, "revui"));
        // ON_ERROR_STOP makes psql end with an error at the first failing statement. Without it
        // psql would carry on, and the tests would run on half a schema. The password goes through
        // the environment because psql has no option that takes one.
        const QString err = cattest::RunClient(
            u"psql"_s,
            {u"-h"_s, dbs.db.host, u"-p"_s, QString::number(dbs.db.port), u"-U"_s, dbs.db.user, u"-d"_s, name,
             u"-q"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-f"_s, cattest::FixturePath(u"postgresql_shop.sql"_s)},
            {}, {u"PGPASSWORD="_s + dbs.db.password});
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    }
    // The logon dialog filled with the test database.
    std::function<void(QWidget *)> LogonStep() { return krtest::PgLogonStep(dbs.db, name); }
    // The schema "public" alone and every kind the server offers, one table unticked.
    static void ChooseAllButOne(QWidget *d, const QString &untick)
    {
        auto *owners = Child<QListWidget>(d, "chkUser");
        EXPECT_EQ(owners->item(0)->text(), u"全スキーマ"_s);
        // The row for all schemas is cleared before "public" is ticked, so that clearing it cannot
        // take the tick away again.
        owners->item(0)->setCheckState(Qt::Unchecked);
        const auto publicRows = owners->findItems(u"public"_s, Qt::MatchExactly);
        ASSERT_EQ(publicRows.size(), 1);
        publicRows.first()->setCheckState(Qt::Checked);
        // A click toggles a box and does not set it, so this relies on the four kinds being off
        // when the dialog opens.
        for (const char *kind : {"chkView", "chkPrc", "chkFnc", "chkTrg"})
            Click(d, kind);
        EXPECT_FALSE(Child<QCheckBox>(d, "chkStorage")->isEnabled());
        auto *list = Child<QTreeWidget>(d, "lstObject");
        // Looked up after the schema and the kinds are chosen, since the rows depend on them.
        // Exactly one row must bear the name, or the wrong object might be unticked.
        const auto rows = list->findItems(untick, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        rows.first()->setCheckState(0, Qt::Unchecked);
    }
    // The user presses 中止 once the run has logged its first line.
    void StopOnFirstLine()
    {
        // The run takes place inside Trigger(), where the test has no turn of its own. A short
        // timer gets in whenever the run lets events through.
        stopper.setInterval(1);
        QObject::connect(&stopper, &QTimer::timeout, [this] {
            TfrmReverseExec *w = TfrmReverseExec::Current();
            // Before the run Current() is null, and at its start the log is still empty, so the
            // timer just tries again. Ended() keeps it from pressing the button of a finished run,
            // which would close the window.
            if (w && !w->Ended() && !w->Log()->text().isEmpty()) {
                // Stopped before the click, because the click brings up the stop question. A timer
                // still running could press the button a second time meanwhile.
                stopper.stop();
                Click(w, "btnCancel");
            }
        });
        stopper.start();
    }

    // A member, because it must go on firing after StopOnFirstLine has returned. Its destruction
    // also ends the connection that holds this.
    QTimer stopper;
};

TEST_F(ReverseWindows, ANewUserReadsTheShopIntoANewModel)
{
    TfrmERD *empty = main->NewModel();
    krtest::MsgBoxScript answers;
    // Answers are used up in the order the boxes appear, and the text of each box is kept in seen.
    answers.answers = {IDYES};
    QList<QImage> setupShots;
    QFont setupFont;
    // One function for each modal dialog, in the order they open. They run inside Trigger(), so
    // the locals captured by reference are filled by the time it returns, and Taken tells how many
    // dialogs came.
    krtest::ModalSteps steps({LogonStep(), [&](QWidget *d) {
                                  EXPECT_EQ(d->windowTitle(), u"リバースエンジニアリング"_s);
                                  ChooseAllButOne(d, u"audit_log"_s);
                                  ExpectPgObjectColumns(Child<QTreeWidget>(d, "lstObject"));
                                  auto *pages = Child<QTabWidget>(d, "pagReverse");
                                  // Pictures and font are taken while the dialog is open, as they
                                  // are examined only after it has gone.
                                  setupShots << d->grab().toImage();
                                  pages->setCurrentIndex(1);
                                  setupShots << d->grab().toImage();
                                  setupFont = d->font();
                                  pages->setCurrentIndex(0);
                                  Click(d, "btnOk");
                              }});
    Trigger("actDBReverse");
    ASSERT_EQ(steps.Taken, 2);
    // value(0) gives an empty string when no box came, so the check fails where seen[0] would stop
    // the program.
    EXPECT_EQ(answers.seen.value(0), kConfirm);

    const QStringList log = LogLines();
    ASSERT_FALSE(log.isEmpty());
    // ON DELETE SET DEFAULT of category's self-reference has no model value:
    // the closing line says one definition was not read as it stands.
    EXPECT_EQ(log.last(), ReverseDoneText(1)) << log.join(u'\n').toStdString();
    // contains() compares whole lines, so this looks for a line that is exactly the name with its
    // schema.
    EXPECT_FALSE(log.contains(u"public.audit_log"_s));
    EXPECT_EQ(TfrmReverseExec::Current()->Bar()->value(), 100);

    // The untouched empty window made room for the new one.
    const QList<TfrmERD *> windows = main->ModelWindows();
    ASSERT_EQ(windows.size(), 1);
    TfrmERD *w = windows.first();
    EXPECT_NE(w, empty);
    TkrModelInstance *m = w->Model()->Instance();
    EXPECT_EQ(m->DBOption.DBType, dtPostgreSQL);
    EXPECT_EQ(m->DBOption.Database, name);

    // The same as a whole read of the schema, less the unticked table.
    TdmPostgreSQL second;
    ExpectLikeWholeRead(*m, second, dbs.ParamsFor(name), u"public"_s, u"audit_log"_s);

    ExpectShownWithoutOverlap(w);

    TfrmReverseExec *run = TfrmReverseExec::Current();
    const QImage shot = run->grab().toImage();
    ASSERT_TRUE(shot.save(QCoreApplication::applicationDirPath() + u"/krerano-reverseexec.png"_s));
    // More than 200 pixels of ink shows that the window was really painted and is not a blank
    // picture.
    EXPECT_GT(krtest::inkIn(shot, shot.rect()).pixels, 200);
    EXPECT_TRUE(
        krtest::drawnInJapaneseFont(u"リバースエンジニアリングが完了しました。"_s, run->Log()->font()));
    for (const QImage &img : setupShots) {
        EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 200);
    }
    ASSERT_EQ(setupShots.size(), 2);
    ASSERT_TRUE(setupShots[0].save(QCoreApplication::applicationDirPath() + u"/krerano-reversesetup.png"_s));
    ASSERT_TRUE(setupShots[1].save(QCoreApplication::applicationDirPath() + u"/krerano-reverseoption.png"_s));
    EXPECT_TRUE(krtest::drawnInJapaneseFont(u"このモデルに追加でリバースする"_s, setupFont));
    CloseRunWindow();
}

// A new user's first look: the schemas of the database are chosen, the
// catalogue schemas are listed but left out, and no system table is offered.
TEST_F(ReverseWindows, SystemSchemasAreNotChosenAtFirst)
{
    QStringList owners, checked, listedOwners;
    krtest::ModalSteps steps({LogonStep(), [&](QWidget *d) {
                                  auto *list = Child<QListWidget>(d, "chkUser");
                                  for (int i = 0; i < list->count(); ++i) {
                                      owners << list->item(i)->text();
                                      if (list->item(i)->checkState() == Qt::Checked)
                                          checked << list->item(i)->text();
                                  }
                                  auto *objects = Child<QTreeWidget>(d, "lstObject");
                                  // Collects each owner once from column 1. An object of a
                                  // catalogue schema would add a second name and fail the
                                  // comparison with "public" below.
                                  for (int i = 0; i < objects->topLevelItemCount(); ++i)
                                      if (!listedOwners.contains(objects->topLevelItem(i)->text(1)))
                                          listedOwners << objects->topLevelItem(i)->text(1);
                                  // Cancelled, so no run starts and the test needs no scripted
                                  // answers.
                                  Click(d, "btnCancel");
                              }});
    Trigger("actDBReverse");
    ASSERT_EQ(steps.Taken, 2);
    EXPECT_EQ(owners.value(0), u"全スキーマ"_s);
    EXPECT_TRUE(owners.contains(u"pg_catalog"_s)) << owners.join(u',').toStdString();
    EXPECT_TRUE(owners.contains(u"information_schema"_s));
    EXPECT_EQ(checked, QStringList{u"public"_s});
    EXPECT_EQ(listedOwners, QStringList{u"public"_s});
}

// A reverse run from an empty new window, with the user's model behind it:
// the empty window makes room, the new model opens maximised like it, zoomed
// to fit that window, and the user's model is still shown maximised.
TEST_F(ReverseWindows, TheNewModelOpensMaximisedAndFitsItsWindow)
{
    // Set before the run, since the zoom that is checked below is the one made when the new model
    // opens.
    gOption.AjustZoom = true;
    TfrmERD *mine = main->LoadFile(Copy(u"sales.zev"_s, u"sales.zev"_s));
    ASSERT_TRUE(mine);
    // The model window is the widget inside the MDI frame, and the maximised state belongs to the
    // frame. The cast gives null if the parent is something else.
    auto sub = [](TfrmERD *w) { return qobject_cast<QMdiSubWindow *>(w->parentWidget()); };
    ASSERT_TRUE(sub(mine)->isMaximized());
    // Kept from before the run, to show at the end that the fit for the new model left this one
    // alone.
    const double mineZoom = mine->ActivePage()->Zoom();
    Trigger("actFileNew");
    ASSERT_EQ(main->ModelWindows().size(), 2);
    ASSERT_NE(main->GetActiveWindow(), mine);
    ASSERT_TRUE(sub(main->GetActiveWindow())->isMaximized());

    krtest::MsgBoxScript answers;
    answers.answers = {IDYES};
    krtest::ModalSteps steps({LogonStep(), [&](QWidget *d) {
                                  ChooseAllButOne(d, u"audit_log"_s);
                                  Click(d, "btnOk");
                              }});
    Trigger("actDBReverse");
    ASSERT_EQ(steps.Taken, 2);
    CloseRunWindow();
    // Lets pending resize and layout events finish, so that the zoom is read at the final window
    // size.
    QApplication::processEvents();

    const QList<TfrmERD *> windows = main->ModelWindows();
    ASSERT_EQ(windows.size(), 2);
    // With exactly two windows, the one that is not the user's must be the one the run made,
    // whatever their order.
    TfrmERD *made = windows.first() == mine ? windows.last() : windows.first();
    EXPECT_EQ(main->GetActiveWindow(), made);
    EXPECT_TRUE(sub(made)->isMaximized());
    const double zoom = made->ActivePage()->Zoom();
    // The zoom fits the window the model is shown in: fitting again keeps it.
    main->actZoomAjustExecute();
    EXPECT_DOUBLE_EQ(made->ActivePage()->Zoom(), zoom);
    EXPECT_GT(zoom, 0.21) << "the smallest step, 20 %, means the fit was made for a small tile";

    // Activated first, so that its state is checked as the user sees it on going back to it.
    main->MdiArea()->setActiveSubWindow(sub(mine));
    EXPECT_TRUE(sub(mine)->isMaximized());
    EXPECT_DOUBLE_EQ(mine->ActivePage()->Zoom(), mineZoom);
}

TEST_F(ReverseWindows, AStoppedRunKeepsTheModelItWasAddingToOpenAndModified)
{
    // A model of the user's, with a dictionary of its own.
    TfrmERD *mine = main->NewModel();
    TkrModelInstance *m = mine->Model()->Instance();
    // The type of the server, so the run may add to this model. A model of another type with
    // something in it is refused, as a later test checks.
    m->DBOption.DBType = dtPostgreSQL;
    m->NameTable().Add(u"CUST"_s, u"顧客"_s, ctPart);
    // Cleared, so that a modified flag found after the run comes from the run and not from the
    // preparation above.
    mine->Model()->SetModified(false);

    krtest::MsgBoxScript answers;
    // Yes to the start, then Yes to the stop question.
    answers.answers = {IDYES, IDYES};
    krtest::ModalSteps steps({LogonStep(), [&](QWidget *d) {
                                  ChooseAllButOne(d, u"tag"_s);
                                  Click(d, "chkAddReverse");
                                  // Started just before OK, so the timer is already firing when
                                  // the run begins.
                                  StopOnFirstLine();
                                  Click(d, "btnOk");
                              }});
    Trigger("actDBReverse");
    ASSERT_EQ(steps.Taken, 2);
    EXPECT_TRUE(answers.seen.contains(u"処理を中断しますか？"_s)) << answers.seen.join(u'|').toStdString();

    // The model stays open with what was read, modified, its dictionary kept.
    ASSERT_TRUE(main->ModelWindows().contains(mine));
    EXPECT_TRUE(mine->Model()->Modified());
    ASSERT_EQ(m->NameTable().Count(), 1);
    EXPECT_EQ(m->NameTable().GetPhysicalName(0), u"CUST"_s);
    // The log window of the stopped run is deleted later, not at once. Without sending those
    // deletions Current() could still give the old window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TfrmReverseExec::Current(), nullptr) << "a stopped run closes its log";
}

// Here no model is open and nothing is added to, so the run makes a window itself. That window
// goes away with the stop, whereas the user's own model in the test before stays.
TEST_F(ReverseWindows, AStoppedRunClosesTheWindowItMadeUnsaved)
{
    krtest::MsgBoxScript answers;
    answers.answers = {IDYES, IDYES};
    krtest::ModalSteps steps({LogonStep(), [&](QWidget *d) {
                                  ChooseAllButOne(d, u"tag"_s);
                                  StopOnFirstLine();
                                  Click(d, "btnOk");
                              }});
    Trigger("actDBReverse");
    ASSERT_EQ(steps.Taken, 2);
    EXPECT_TRUE(answers.seen.contains(u"処理を中断しますか？"_s));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main->ModelWindows().isEmpty());
    // The two boxes are the start question and the stop question. A third would be the question
    // whether to save.
    EXPECT_EQ(answers.seen.size(), 2) << "no save question";
}

TEST_F(ReverseWindows, AddingToANonEmptyModelOfAnotherTypeIsRefused)
{
    TfrmERD *mine = main->NewModel();
    TkrModelInstance *m = mine->Model()->Instance();
    m->DBOption.DBType = dtOracle;
    // The constructor enters the entity into the model, which is what makes the model non-empty.
    // The count of 1 below is this entity.
    auto *e = new TkrEntityInstance(m, m->MaxID());
    e->SetPhysicalName(u"KEEP"_s);
    mine->Model()->SetModified(false);

    krtest::MsgBoxScript answers;
    bool stayed = false;
    krtest::ModalSteps steps({LogonStep(), [&](QWidget *d) {
                                  Click(d, "chkAddReverse");
                                  Click(d, "btnOk");
                                  // Noted between OK and Cancel, since the dialog is closed by the
                                  // time Trigger() returns.
                                  stayed = d->isVisible();
                                  Click(d, "btnCancel");
                              }});
    Trigger("actDBReverse");
    ASSERT_EQ(steps.Taken, 2);
    EXPECT_TRUE(stayed) << "the dialog stays open with the user's choices";
    // A single box means that the refusal came in place of the start question, not after it.
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen[0].contains(u"このモデルには追加できません"_s)) << answers.seen[0].toStdString();
    EXPECT_EQ(m->DBOption.DBType, dtOracle);
    EXPECT_EQ(m->Entities().Count(), 1);
    EXPECT_FALSE(mine->Model()->Modified());
    EXPECT_EQ(TfrmReverseExec::Current(), nullptr);
}

// The same road on MariaDB: the logon's database comes ticked among the
// databases of the server.
class ReverseWindowsMariaDB : public LiveReverseFixture
{
protected:
    void SetUp() override
    {
        // The shop has Japanese comments, so the database is made with a character set that can
        // hold them.
        ASSERT_TRUE(OpenServer("KR_TEST_MYSQL", u"QMYSQL"_s, "revuimy", u" CHARACTER SET utf8mb4"_s));
        // The client accepts --no-defaults only as its first argument. It keeps option files of
        // the machine from changing the connection. The password is joined to -p, because a
        // separate word would be taken as the database name.
        const QString err = cattest::RunClient(u"mariadb"_s,
                                               {u"--no-defaults"_s, u"-h"_s, dbs.db.host, u"-P"_s,
                                                QString::number(dbs.db.port), u"-u"_s, dbs.db.user,
                                                u"-p"_s + dbs.db.password, name},
                                               cattest::FixturePath(u"mysql_shop.sql"_s));
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    }
};

TEST_F(ReverseWindowsMariaDB, ANewUserReadsTheShopIntoANewModel)
{
    krtest::MsgBoxScript answers;
    answers.answers = {IDYES};
    krtest::ModalSteps steps({[this](QWidget *d) {
                                  // The enum value serves as the index, so the entries of the
                                  // combo box must stand in the order of the enum.
                                  Child<TkrComboBox>(d, "cmbDatabaseType")->setCurrentIndex(dtMySQL);
                                  SetText(d, "txtMySServer", dbs.db.host);
                                  SetText(d, "txtMySDB", name);
                                  SetText(d, "txtMySPort", QString::number(dbs.db.port));
                                  SetText(d, "txtUserName", dbs.db.user);
                                  SetText(d, "txtPassword", dbs.db.password);
                                  Click(d, "btnOk");
                              },
                              [this](QWidget *d) {
                                  auto *owners = Child<QListWidget>(d, "chkUser");
                                  EXPECT_EQ(owners->item(0)->text(), u"全ユーザー"_s);
                                  // Unlike the PostgreSQL tests, nothing is changed in the owner
                                  // list here. The run must work with the ticks the dialog made
                                  // itself.
                                  EXPECT_EQ(owners->item(0)->checkState(), Qt::Unchecked);
                                  const auto mine = owners->findItems(name, Qt::MatchExactly);
                                  ASSERT_EQ(mine.size(), 1);
                                  EXPECT_EQ(mine.first()->checkState(), Qt::Checked);
                                  for (const char *kind : {"chkView", "chkPrc", "chkFnc", "chkTrg"})
                                      Click(d, kind);
                                  EXPECT_FALSE(Child<QCheckBox>(d, "chkStorage")->isEnabled());
                                  auto *list = Child<QTreeWidget>(d, "lstObject");
                                  const auto rows = list->findItems(u"audit_log"_s, Qt::MatchExactly);
                                  ASSERT_EQ(rows.size(), 1);
                                  rows.first()->setCheckState(0, Qt::Unchecked);
                                  // Comments on one line in the last column.
                                  ASSERT_EQ(list->columnCount(), 4);
                                  const auto customer = list->findItems(u"customer"_s, Qt::MatchExactly);
                                  ASSERT_EQ(customer.size(), 1);
                                  // This server's list has no columns for arguments and return
                                  // type, so the comment is in column 3, where the PostgreSQL list
                                  // has it in column 5.
                                  EXPECT_EQ(customer.first()->text(3), u"顧客'の\"一覧\""_s);
                                  Click(d, "btnOk");
                              }});
    Trigger("actDBReverse");
    ASSERT_EQ(steps.Taken, 2);
    EXPECT_EQ(answers.seen.value(0), kConfirm);
    {
        // The dialog kept its place, its owner panel and its four columns.
        TkrRegistry reg;
        ASSERT_TRUE(reg.OpenKey(u"GUI\\REVERSESETUP"_s, false));
        for (const char *v : {"Left", "Width", "SchemaWidth", "COL0", "COL3"})
            EXPECT_TRUE(reg.ValueExists(QString::fromLatin1(v))) << v;
        // COL0 and COL3 are the first and last of four columns. A stored COL4 would mean that the
        // layout of the six-column list was saved for this one.
        EXPECT_FALSE(reg.ValueExists(u"COL4"_s));
        reg.CloseKey();
    }
    const QStringList log = LogLines();
    ASSERT_FALSE(log.isEmpty());
    // Zero, where the PostgreSQL shop gives 1: every definition here was read as it stands.
    EXPECT_EQ(log.last(), ReverseDoneText(0)) << log.join(u'\n').toStdString();

    const QList<TfrmERD *> windows = main->ModelWindows();
    ASSERT_EQ(windows.size(), 1);
    TfrmERD *w = windows.first();
    TkrModelInstance *m = w->Model()->Instance();
    EXPECT_EQ(m->DBOption.DBType, dtMySQL);
    EXPECT_EQ(m->DBOption.Database, name);

    TdmMySQL second;
    // On this server a schema is a database, so the name of the database is passed as the schema
    // too.
    ExpectLikeWholeRead(*m, second, dbs.ParamsFor(name), name, u"audit_log"_s);
    ExpectShownWithoutOverlap(w);
    EXPECT_EQ(m->Relations().Count(), 3);
    CloseRunWindow();
}

// Tests the options page on its own, without dialog or server. SetValues writes the choices of the
// page into a record, and GetValues loads the page from one.
TEST(ReverseOptionFrame, ChoicesMapToTheModelOptionsAndFollowTheRules)
{
    TfraReverseOption f;
    TkrDBOption o;
    f.SetValues(o);
    EXPECT_EQ(o.EntityNameType, ntPhysicalName);
    EXPECT_EQ(o.EntityDefType, dtNone);
    EXPECT_EQ(o.TabCommentType, ctNone);
    // Taking the definition from the second line on makes sense only when the name comes from the
    // comment, so it is not offered with the plain name.
    EXPECT_FALSE(f.rdoEntityDefine[1]->isEnabled());

    // Each definition kind brings its comment type.
    struct Case
    {
        // Indexes of the radio buttons to press. The other two fields are what the record must
        // then hold.
        int name, def;
        TkrDefType type;
        TkrCommentType comment;
    };
    const Case cases[] = {{0, 0, dtComment, ctDefinition},
                          {2, 1, dtCommentCR, ctLogicalName},
                          {2, 2, dtCommentStr, ctBothStr},
                          {1, 3, dtNone, ctNone}};
    for (const Case &c : cases) {
        // The name is chosen before the definition, because a change of name can move the
        // definition choice. In the second row, name 2 and definition 1 must give dtCommentCR with
        // ctLogicalName.
        f.rdoAttrName[c.name]->setChecked(true);
        f.rdoAttrDefine[c.def]->setChecked(true);
        f.SetValues(o);
        // The index is cast straight to the enum, so the name buttons must keep the order of
        // TkrNameType.
        EXPECT_EQ(o.AttrNameType, TkrNameType(c.name)) << c.def;
        EXPECT_EQ(o.AttrDefType, c.type) << c.def;
        EXPECT_EQ(o.ColCommentType, c.comment) << c.def;
        // Only definition 2 splits the comment at a text, so only then can that text be typed.
        EXPECT_EQ(f.txtAttrDefine->isEnabled(), c.def == 2) << c.def;
    }

    // The name from the comment moves the whole-comment definition to its second line on.
    f.rdoEntityName[0]->setChecked(true);
    f.rdoEntityDefine[0]->setChecked(true);
    f.rdoEntityName[2]->setChecked(true);
    EXPECT_TRUE(f.rdoEntityDefine[1]->isChecked());
    EXPECT_FALSE(f.rdoEntityDefine[0]->isEnabled());
    // Back to the plain name: the whole comment, even after セットしない.
    f.rdoEntityDefine[3]->setChecked(true);
    f.rdoEntityName[0]->setChecked(true);
    EXPECT_TRUE(f.rdoEntityDefine[0]->isChecked());

    f.chkAddReverse->setChecked(true);
    EXPECT_TRUE(f.chkAddRevReplace->isEnabled());
    // Ticked and then left behind when its parent choice is taken back. The record must come out
    // false, so an old tick cannot lead to replacing.
    f.chkAddRevReplace->setChecked(true);
    f.chkAddReverse->setChecked(false);
    EXPECT_FALSE(f.chkAddRevReplace->isEnabled());
    f.SetValues(o);
    EXPECT_FALSE(o.AddRevReplace);

    // And back from a record.
    TkrDBOption stored;
    stored.EntityNameType = ntComment;
    stored.EntityDefType = dtCommentStr;
    stored.TabCommentStr = u"："_s;
    stored.InferPK = true;
    stored.AddReverse = true;
    // The page still holds the choices made above, so these checks show that loading replaces
    // them. dtCommentStr must select button 2 and open its text box, and AddReverse must make the
    // replace box available again.
    f.GetValues(stored);
    EXPECT_TRUE(f.rdoEntityName[2]->isChecked());
    EXPECT_TRUE(f.rdoEntityDefine[2]->isChecked());
    EXPECT_TRUE(f.txtEntityDefine->isEnabled());
    EXPECT_EQ(f.txtEntityDefine->text(), u"："_s);
    EXPECT_TRUE(f.chkInferPK->isChecked());
    EXPECT_TRUE(f.chkAddRevReplace->isEnabled());
}

} // namespace
