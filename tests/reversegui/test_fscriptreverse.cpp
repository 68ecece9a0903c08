// Importing DDL scripts as a user does it: the main window's command, the
// script list filled from the file list and by a drop, the confirmation with
// its two check boxes, the log with its failed statements marked, the end
// message, and the model window with the new tables and their boxes.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/fmaindb.h"
#include "appcore/objecttree.h"
#include "common/krreg.h"
#include "controls/krmemo.h"
#include "controls/krstsbar.h"
#include "controls/krstdcombo.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/relationship.h"
#include "model/view.h"
#include "model/modelinstance.h"
#include "platform/msgbox.h"
#include "platformgui/msgbox_gui.h"
#include "reversegui/freverseoption.h"
#include "reversegui/fscriptreverse.h"
#include "support/cjkcheck.h"
#include "support/testenv.h"
#include "app/apptestutil.h"
#include "app/pagecheck.h"
#include "reversegui/importwindowtest.h"

using namespace Qt::StringLiterals;

namespace {

// Tests match these words with startsWith, so the question may go on after them without breaking a
// test.
const QString kConfirm = u"スクリプトを取り込みますか？"_s;

// Answers boxes from a script (then OK), records them, and lets a step act
// while a box is up (the user's Escape, the check boxes).
struct Answerer
{
    // Used up from the front, one answer per box; once the list is empty, further boxes get IDOK.
    // With {IDYES} the question before a run is answered Yes and the end message OK.
    QList<int> answers;
    QList<TkrMsgRequest> seen;
    // Called after the request is recorded and before the answer is returned, so a step acts while
    // the code that asked is still waiting. It may be left empty.
    std::function<void(const TkrMsgRequest &)> onBox;
    // The initializer installs the handler and keeps the one it replaces. It must stay the last
    // member: members are built in order of declaration, and the handler uses the three above. The
    // lambda holds this, so an Answerer must not be copied or moved.
    TkrMsgBoxHandler previous = krSetMsgBoxHandler([this](const TkrMsgRequest &r) {
        seen << r;
        if (onBox)
            onBox(r);
        return answers.isEmpty() ? IDOK : answers.takeFirst();
    });
    // Runs before the members are destroyed, so no later box can reach a handler whose lists are
    // gone.
    ~Answerer() { krSetMsgBoxHandler(previous); }
    QStringList Texts() const
    {
        QStringList t;
        for (const TkrMsgRequest &r : seen)
            t << r.text;
        return t;
    }
};

// Returns the path it was given, so a test can compare it with the entries of Scripts(). The file
// is closed when f goes out of scope, so the content is written out before the caller gets the
// path. A failed open is reported, but the test goes on.
QString Write(const QString &path, const QByteArray &text)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(text);
    return path;
}

// Gives null and a test failure when the window that came up is another one; callers must check
// before using the result.
TfrmScriptReverse *Form(QWidget *d)
{
    auto *f = qobject_cast<TfrmScriptReverse *>(d);
    EXPECT_TRUE(f);
    return f;
}

// Enters the folder through the edit field of the combo box, as typed text confirmed with Return.
// The ASSERT leaves only this helper: after a failure the calling step still goes on.
void ShowFolder(TfrmScriptReverse *f, const QString &folder)
{
    QLineEdit *e = f->cmbFolder->lineEdit();
    // The typed keys replace the folder already shown; without the selection they would be
    // inserted into it.
    e->selectAll();
    QTest::keyClicks(e, folder);
    QTest::keyClick(e, Qt::Key_Return);
    ASSERT_EQ(f->Folder(), QDir(folder).absolutePath());
}

// Selects the named files of the folder shown and clicks "≪".
using importtest::DropFiles;
using importtest::PickFiles;
using importtest::SelectRow;

// Turns on adding to the open model together with overwriting; with the first box alone the run is
// refused, as AddingRefusesWhatWouldChangeTheModelUnasked shows. click() toggles, so both boxes
// must be off before and this may be called only once per opening.
void SetAddMode(TfrmScriptReverse *f)
{
    f->pagReverse->setCurrentIndex(1);
    f->fraReverseOption->chkAddReverse->click();
    f->fraReverseOption->chkAddRevReplace->click();
    f->pagReverse->setCurrentIndex(0);
}

QStringList LogRows(TfrmScriptReverse *f)
{
    return f->txtLog->text().split(u'\n');
}

// Counts log rows, not statements. markersAtLine gives a bit mask in which marker number n is bit
// n, so marker 2 would be tested with 1 << 2 = 4; other markers on the same row do not disturb the
// count.
int MarkedRows(TfrmScriptReverse *f)
{
    int n = 0;
    for (int row = 0; row < f->txtLog->lines(); ++row)
        if (f->txtLog->markersAtLine(row) & (1 << TfrmScriptReverse::kErrorMarker))
            ++n;
    return n;
}

// Reads without an error: two tables, a view and one foreign key, which make three boxes and one
// line on the page. Tests count on these numbers.
const QByteArray kShop = "CREATE TABLE customer (\n  id integer NOT NULL,\n  name varchar(40),\n"
                         "  CONSTRAINT pk_customer PRIMARY KEY (id)\n);\n"
                         "CREATE TABLE orders (\n  id integer NOT NULL,\n  customer_id integer,\n"
                         "  CONSTRAINT pk_orders PRIMARY KEY (id),\n"
                         "  CONSTRAINT fk_orders_customer FOREIGN KEY (customer_id) REFERENCES customer (id)\n);\n"
                         "CREATE VIEW big_orders AS SELECT id FROM orders;\n";
// One statement for each outcome: the sequence is skipped with a note in the log and is no error,
// the table item is created, and the unclosed parenthesis of broken gives the single error the
// first test expects.
const QByteArray kItems = "CREATE SEQUENCE item_seq;\n"
                          "CREATE TABLE item (\n  id integer NOT NULL,\n  CONSTRAINT pk_item PRIMARY KEY (id)\n);\n"
                          "CREATE TABLE broken (x;\n";

// Gives each test two scripts in a folder of their own and Run, which opens the import window
// through the main window's command. Code passed to Run works inside the modal window; results are
// checked there or copied out to locals.
class ScriptImportWindow : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        // Before the base class sets up, so that nothing it reads there comes from settings stored
        // by an earlier test.
        krtest::clearSettingsStore();
        MainWindowFixture::SetUp();
        // gOption is global and outlives a test, while runs write to it: the first test leaves
        // ScriptCompDel on and ScriptRevFolder filled. Without these lines the result of a test
        // would depend on the order of the tests.
        gOption.DatabaseType = dtPostgreSQL;
        gOption.ScriptCompDel = false;
        gOption.ScriptErrStop = false;
        gOption.ScriptRevFolder.clear();
        folder = dir.path() + u"/scripts"_s;
        QDir().mkpath(folder);
        shop = Write(folder + u"/shop.sql"_s, kShop);
        items = Write(folder + u"/items.sql"_s, kItems);
    }
    // Runs the command with one step on its window, then closes it.
    void Run(const std::function<void(TfrmScriptReverse *)> &step)
    {
        // Must stand before Trigger, which does not come back until the modal window is closed. An
        // ASSERT inside step leaves only step, so the window is still closed below and the test
        // does not hang.
        krtest::ModalSteps steps({[&](QWidget *d) {
            TfrmScriptReverse *f = Form(d);
            if (f)
                step(f);
            // Asks for the active modal window again instead of using f, because the step may
            // already have closed the window and f may then point to nothing.
            if (TfrmScriptReverse *still = qobject_cast<TfrmScriptReverse *>(QApplication::activeModalWidget()))
                still->btnCancel->click();
        }});
        Trigger("actScriptReverse");
        // Without this check a command that opens no window would pass, since none of the
        // expectations in the step would have run.
        ASSERT_EQ(steps.Taken, 1);
    }
    // Full paths, in the form in which Scripts() lists them.
    QString folder, shop, items;
};

TEST_F(ScriptImportWindow, ANewUserImportsTwoScriptsIntoANewModel)
{
    // Follows one import from the empty list to the model: two scripts added in two ways, put in
    // order, run with one failing statement, then checked in the boxes, the log, the list, the
    // status bar and the new model window.
    Answerer box;
    box.answers = {IDYES};
    // What the status bar shows once the run looks at the events.
    QString during;
    box.onBox = [&](const TkrMsgRequest &r) {
        if (r.checkDialog && !r.items.isEmpty()) {
            *r.items[0].value = true; // 正常終了したスクリプトをリストから削除する
            // A zero timer does not fire inside this handler but when events are next handled,
            // which is during the run. Reading the panel here directly would give its text from
            // before the run. The main window as context drops the call if the window goes first.
            QTimer::singleShot(0, main.get(), [&] { during = MainStatusBar(main.get())->PanelText(1); });
        }
    };
    // These are filled inside the step, because the window and its log can no longer be read once
    // Run has closed it.
    QImage shot;
    QFont logFont;
    QStringList log;
    QStringList listAfter;
    int marked = 0;
    Run([&](TfrmScriptReverse *f) {
        EXPECT_EQ(f->windowTitle(), u"スクリプト取込"_s);
        EXPECT_EQ(f->cmbDatabaseType->currentText(), u"PostgreSQL"_s);
        EXPECT_FALSE(f->btnOk->isEnabled());
        ShowFolder(f, folder);
        PickFiles(f, {u"items.sql"_s});
        DropFiles(f, {shop});
        ASSERT_EQ(f->Scripts(), QStringList({items, shop}));
        // The shop goes first.
        SelectRow(f->lstScript, 1);
        f->actUp->trigger();
        ASSERT_EQ(f->Scripts(), QStringList({shop, items}));
        ASSERT_TRUE(f->btnOk->isEnabled());
        // click() returns after the whole run, with both boxes answered, so the log and the list
        // read next are the final ones.
        f->btnOk->click();
        log = LogRows(f);
        marked = MarkedRows(f);
        listAfter = f->Scripts();
        shot = f->grab().toImage();
        logFont = f->txtLog->font();
    });

    // The question with its two boxes, then the end message.
    ASSERT_EQ(box.seen.size(), 2) << box.Texts().join(u'|').toStdString();
    EXPECT_TRUE(box.seen[0].checkDialog);
    EXPECT_TRUE(box.seen[0].text.startsWith(kConfirm));
    ASSERT_EQ(box.seen[0].items.size(), 2);
    EXPECT_EQ(box.seen[0].items[0].caption, u"正常終了したスクリプトをリストから削除する"_s);
    EXPECT_EQ(box.seen[0].items[1].caption, u"エラーが発生した時点で処理を中断する"_s);
    // SetUp turned this option off, so finding it on shows that the tick made in the box reached
    // the global option.
    EXPECT_TRUE(gOption.ScriptCompDel);
    const QString end = box.seen[1].text;
    // The one error is the table broken; the skipped sequence is not counted here but in the
    // separate line checked next.
    EXPECT_TRUE(end.startsWith(u"スクリプトの取り込みを終了しました。\r\n( 1個のエラーが発生しました )"_s))
        << end.toStdString();
    EXPECT_TRUE(end.contains(u"件の文や定義を読み込みませんでした"_s)) << end.toStdString();

    // The log names the skipped statement and marks the failed one.
    EXPECT_TRUE(log.contains(u"スクリプト取込 [ shop.sql ]"_s));
    // Looks for a row that has both the skip note and the word SEQUENCE, leaving the rest of the
    // row open.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString &l) {
        return l.startsWith(u"読み込まない文を読み飛ばしました"_s) && l.contains(u"SEQUENCE"_s);
    })) << log.join(u'\n').toStdString();
    EXPECT_EQ(marked, 1);
    // Only the script read without error left the list.
    EXPECT_EQ(listAfter, QStringList({items}));
    EXPECT_EQ(gOption.ScriptRevFolder, QDir(folder).absolutePath());
    // The first of two files with the Escape hint; the hint goes with the run.
    EXPECT_EQ(during, u"0 / 2 [ESC]キーを押すと処理を中断"_s);
    EXPECT_TRUE(MainStatusBar(main.get())->PanelText(1).isEmpty());

    // A new model window with the tables, the view and the relationship,
    // each in the tree and on the main page, no two boxes overlapping.
    const QList<TfrmERD *> windows = main->ModelWindows();
    // Both scripts of the run go into one new model, not one window each.
    ASSERT_EQ(windows.size(), 1);
    TfrmERD *w = windows.first();
    TkrModelInstance *m = w->Model()->Instance();
    EXPECT_EQ(m->DBOption.DBType, dtPostgreSQL);
    EXPECT_TRUE(w->Model()->Modified());
    QStringList names;
    for (TkrEntityInstance *e : m->Entities())
        names << e->PhysicalName();
    names.sort();
    // item is there although its script had an error: a failed statement costs only itself, while
    // the script as a whole stays in the list. The names are sorted first, so the order of
    // creation does not matter.
    EXPECT_EQ(names, QStringList({u"customer"_s, u"item"_s, u"orders"_s}));
    ASSERT_EQ(m->Views().Count(), 1);
    ASSERT_EQ(m->Relations().Count(), 1);
    TkrModelView *page = w->Model()->MainModel();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Caption(), u"メインモデル"_s);
    for (TkrEntityInstance *e : m->Entities()) {
        EXPECT_NE(e->FindDrawObject(page), nullptr) << e->PhysicalName().toStdString();
        EXPECT_FALSE(w->Tree()->NodesOf(e).isEmpty()) << e->PhysicalName().toStdString();
    }
    EXPECT_NE(m->Views()[0]->FindDrawObject(page), nullptr);
    EXPECT_NE(m->Relations()[0]->FindDrawObject(page), nullptr);
    // Three tables and one view make 4. The relationship is a line and is not counted among these
    // items.
    EXPECT_EQ(page->RItems().size(), 4);
    krtest::ExpectNoOverlap(page);

    ASSERT_TRUE(shot.save(QCoreApplication::applicationDirPath() + u"/krerano-scriptreverse.png"_s));
    // A window that came out blank would still save as a picture, so a minimum of drawn pixels is
    // asked for.
    EXPECT_GT(krtest::inkIn(shot, shot.rect()).pixels, 200);
    EXPECT_TRUE(krtest::drawnInJapaneseFont(u"スクリプト取込 [ shop.sql ]"_s, logFont));
}

// The question before the run shows its two check boxes with their whole
// captions inside the box, however short the question is, in the font a
// Japanese desktop gives (its spaces, which the blank lines under the check
// boxes are made of, are narrow).
TEST_F(ScriptImportWindow, TheQuestionShowsItsCheckBoxCaptionsWhole)
{
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    // The font and the application title hold for the whole process. Both are kept here and put
    // back by the guard below, even when an ASSERT leaves the test early.
    const QFont font = QApplication::font();
    QApplication::setFont(QFont(family, 9));
    // The boxes' caption as at a start: a short one leaves the width to the question.
    const QString title = krApplicationTitle();
    krSetApplicationTitle(u"Krerano"_s);
    const auto restore = qScopeGuard([&] {
        krSetApplicationTitle(title);
        QApplication::setFont(font);
    });
    Answerer box;
    // No ends the command after the question, so only the box is tested.
    box.answers = {IDNO};
    QStringList cut;
    int checks = 0;
    box.onBox = [&](const TkrMsgRequest &r) {
        if (!r.checkDialog)
            return;
        // The box the user is shown for this question.
        std::unique_ptr<QMessageBox> shown(krBuildMessageBox(r, QApplication::activeWindow()));
        // Nobody answers this box; it is shown only to be laid out, and so it must not block the
        // import window.
        shown->setWindowModality(Qt::NonModal);
        shown->show();
        // Lets the layout place the check boxes; positions read before that would not be the final
        // ones.
        QApplication::processEvents();
        const QRect inside = shown->layout()->contentsRect();
        for (QCheckBox *c : shown->findChildren<QCheckBox *>()) {
            ++checks;
            const int needs = c->x() + c->sizeHint().width();
            // right() is the last pixel inside, so right() + 1 is where the contents end. A check
            // box at x 40 that wants 300 px needs 340 and just fits when right() is 339. The
            // second test catches one squeezed below its wanted width although there is room.
            if (needs > inside.right() + 1 || c->width() < c->sizeHint().width())
                cut << u"%1: needs up to %2 px, %3 px wide, in a box whose contents end at %4"_s.arg(c->text())
                           .arg(needs)
                           .arg(c->width())
                           .arg(inside.right() + 1);
        }
    };
    Run([&](TfrmScriptReverse *f) {
        ShowFolder(f, folder);
        PickFiles(f, {u"shop.sql"_s});
        f->btnOk->click();
    });
    ASSERT_FALSE(box.seen.isEmpty());
    EXPECT_TRUE(box.seen[0].text.startsWith(kConfirm));
    // Guards the next line: with no check box found, the list of cut captions would be empty as
    // well.
    EXPECT_EQ(checks, 2);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    // No was answered: nothing was imported.
    EXPECT_TRUE(main->ModelWindows().isEmpty());
}

TEST_F(ScriptImportWindow, TheLoopMessageIsShownInFullInTheStatusBar)
{
    struct Case
    {
        int now, max;
        QString text;
    };
    // Without a positive total the text counts what is done, and with nothing done yet only the
    // hint is left, with its leading space. With a total it reads as done / total, also at 0.
    const Case cases[] = {
        {0, 0, u" [ESC]キーを押すと処理を中断"_s},
        {5, 0, u"5件処理中... [ESC]キーを押すと処理を中断"_s},
        {5, -1, u"5件処理中... [ESC]キーを押すと処理を中断"_s},
        {5, 20, u"5 / 20 [ESC]キーを押すと処理を中断"_s},
        {0, 3, u"0 / 3 [ESC]キーを押すと処理を中断"_s},
    };
    TkrStatusBar *bar = MainStatusBar(main.get());
    ASSERT_TRUE(bar);
    QCoreApplication::processEvents();
    // Collected once, before the first message: the texts must appear in panels that already
    // exist.
    const auto panels = bar->findChildren<QLabel *>();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        main->SetLoopMessage(c.now, c.max);
        EXPECT_EQ(bar->PanelText(1), c.text);
        // The panel that shows it is wide enough for the whole text.
        const auto shown = std::find_if(panels.begin(), panels.end(),
                                        [&](QLabel *l) { return l->isVisible() && l->text() == c.text; });
        ASSERT_NE(shown, panels.end());
        // No events are handled here between the message and the measuring, so the panel must have
        // its width by the time SetLoopMessage returns.
        EXPECT_GE((*shown)->contentsRect().width(), (*shown)->fontMetrics().horizontalAdvance(c.text));
    }
}

TEST_F(ScriptImportWindow, EscapeStopsTheRunAndKeepsTheListWhole)
{
    // With this option on, a script that finished would leave the list, so the full list at the
    // end shows that none did.
    gOption.ScriptCompDel = true;
    Answerer box;
    box.answers = {IDYES};
    QStringList listAfter;
    Run([&](TfrmScriptReverse *f) {
        f->AddScripts({shop, items});
        // The user presses Escape as the run starts.
        box.onBox = [f](const TkrMsgRequest &r) {
            // Posted, not sent: the key waits in the queue until the run handles events, and so
            // arrives after the question is answered. The queue owns the event and deletes it.
            if (r.checkDialog)
                QCoreApplication::postEvent(f, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        };
        f->btnOk->click();
        listAfter = f->Scripts();
        EXPECT_TRUE(f->isVisible()) << "Escape stops the run, not the window";
    });
    ASSERT_EQ(box.seen.size(), 2);
    EXPECT_EQ(box.seen[1].text, u"スクリプトの取り込みを中断しました。"_s);
    // Added as shop, items but listed the other way round, because AddScripts sorts the files of
    // one call.
    EXPECT_EQ(listAfter, QStringList({items, shop}));
    // Nothing was read: the window made for the run is gone, unsaved.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main->ModelWindows().isEmpty());
}

// A model with a domain but no table could be taken for an empty one made for the run. The run
// here fails and adds nothing, and the user's window must still stay open.
TEST_F(ScriptImportWindow, AddingToAModelOfDomainsOnlyKeepsItsWindow)
{
    TfrmERD *mine = main->NewModel();
    TkrModelInstance *m = mine->Model()->Instance();
    m->DBOption.DBType = dtPostgreSQL;
    auto *d = new TkrDomain(m, m->MaxID());
    d->SetName(u"金額"_s);
    // Marks the model as unchanged, so the window cannot be kept merely because it has unsaved
    // changes.
    mine->Model()->SetModified(false);
    // The comment names a table that does not exist, which gives exactly one error and creates
    // nothing.
    const QString missing = Write(folder + u"/missing.sql"_s, "COMMENT ON TABLE nowhere IS 'x';\n");
    Answerer box;
    box.answers = {IDYES};
    Run([&](TfrmScriptReverse *f) {
        f->AddScripts({missing});
        SetAddMode(f);
        f->btnOk->click();
    });
    ASSERT_EQ(box.seen.size(), 2);
    EXPECT_TRUE(box.seen[1].text.contains(u"1個のエラーが発生しました"_s)) << box.seen[1].text.toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // An ASSERT, because m belongs to this window's model and must not be used below if the window
    // is gone.
    ASSERT_TRUE(main->ModelWindows().contains(mine));
    EXPECT_EQ(m->Domains().Count(), 1);
}

TEST_F(ScriptImportWindow, AScriptListedTwiceGivesEachTableOneBox)
{
    TfrmERD *mine = main->NewModel();
    mine->Model()->Instance()->DBOption.DBType = dtPostgreSQL;
    Answerer box;
    box.answers = {IDYES};
    Run([&](TfrmScriptReverse *f) {
        ShowFolder(f, folder);
        PickFiles(f, {u"shop.sql"_s});
        // The list takes the same file twice, so the script runs twice in one import and the
        // second pass meets the tables of the first.
        PickFiles(f, {u"shop.sql"_s});
        ASSERT_EQ(f->Scripts(), QStringList({shop, shop}));
        SetAddMode(f);
        f->btnOk->click();
    });
    TkrModelInstance *m = mine->Model()->Instance();
    // Each count is that of a single pass: two tables and one view make the 3 boxes, with one
    // relationship.
    EXPECT_EQ(m->Entities().Count(), 2);
    EXPECT_EQ(m->Views().Count(), 1);
    TkrModelView *page = mine->Model()->MainModel();
    EXPECT_EQ(page->RItems().size(), 3);
    krtest::ExpectNoOverlap(page);
    EXPECT_EQ(m->Relations().Count(), 1);
}

TEST_F(ScriptImportWindow, AddingRefusesWhatWouldChangeTheModelUnasked)
{
    TfrmERD *mine = main->NewModel();
    TkrModelInstance *m = mine->Model()->Instance();
    m->DBOption.DBType = dtOracle;
    auto *e = new TkrEntityInstance(m, m->MaxID());
    // This name is in neither script, so the refusals below do not come from a table that already
    // exists.
    e->SetPhysicalName(u"KEEP"_s);
    mine->Model()->SetModified(false);
    Answerer box;
    struct Case
    {
        bool replace;
        QString message;
    };
    // With overwriting off, the run is refused for that setting. With it on, the next check is
    // reached: an Oracle model cannot take in a PostgreSQL script.
    const Case cases[] = {{false, u"既存オブジェクトは上書きで設定してください"_s},
                          {true, u"このモデルには追加できません"_s}};
    // Both cases use the same model, so the second one also relies on the first refusal having
    // changed nothing. Each opening must start with the check boxes off, since click() toggles
    // them.
    for (const Case &c : cases) {
        box.seen.clear();
        Run([&](TfrmScriptReverse *f) {
            // The window starts with the database type of the open model, not with the PostgreSQL
            // that SetUp put into gOption, so the test has to choose the other type itself.
            EXPECT_EQ(f->cmbDatabaseType->currentIndex(), int(dtOracle));
            f->cmbDatabaseType->setCurrentIndex(int(dtPostgreSQL));
            f->AddScripts({shop});
            f->fraReverseOption->chkAddReverse->click();
            if (c.replace)
                f->fraReverseOption->chkAddRevReplace->click();
            f->btnOk->click();
        });
        // A refusal is the only box: it comes before the question, and no end message follows.
        ASSERT_EQ(box.seen.size(), 1) << c.replace;
        EXPECT_TRUE(box.seen[0].text.contains(c.message)) << box.seen[0].text.toStdString();
        EXPECT_EQ(m->DBOption.DBType, dtOracle);
        EXPECT_EQ(m->Entities().Count(), 1);
        EXPECT_FALSE(mine->Model()->Modified());
    }
}

TEST_F(ScriptImportWindow, LongPathsAreKeptAndAListedScriptOpensAsText)
{
    // A folder deep enough for a path of more than 255 characters.
    QString deep = dir.path();
    // Grows the path in short folder names, 36 characters a step: from 20 characters, eight steps
    // give 308. The whole path gets long while each name stays well within what file systems
    // allow.
    while (deep.size() < 300)
        deep += u"/folder_of_scripts_for_the_long_path"_s;
    ASSERT_TRUE(QDir().mkpath(deep));
    // The script would create this file if it were run, so its absence at the end shows that it
    // was only displayed.
    const QString marker = dir.path() + u"/ran"_s;
    const QString name = u"run_this_script_with_a_rather_long_name_to_pick_it_by.sh"_s;
    const QString script = Write(deep + u'/' + name, "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
    // Made executable, so that opening it by way of the system could really run it; without this
    // the check at the end would prove little.
    QFile(script).setPermissions(QFile(script).permissions() | QFileDevice::ExeOwner);
    QString shown;
    Run([&](TfrmScriptReverse *f) {
        // The file list shows whole names, however narrow its panel.
        ASSERT_TRUE(f->SetFolder(deep));
        EXPECT_GE(f->lstFile->columnWidth(0), f->lstFile->fontMetrics().horizontalAdvance(name));
        DropFiles(f, {script});
        ASSERT_EQ(f->Scripts(), QStringList({script}));
        SelectRow(f->lstScript, 0);
        f->lstScript->setFocus();
        QTest::keyClick(f->lstScript, Qt::Key_Return);
        // A QPointer turns null when the dialog is deleted, which lets the test ask afterwards
        // whether it is gone without touching freed memory.
        QPointer<QDialog> view = f->findChild<QDialog *>(u"frmScriptView"_s);
        ASSERT_TRUE(view);
        auto *memo = view->findChild<TkrMemo *>(u"txtScript"_s);
        shown = memo->text();
        // Escape in the text closes the text, and the import window stays.
        QTest::keyClick(memo, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(view.isNull());
        EXPECT_TRUE(f->isVisible());
        // Delete removes the entry.
        QTest::keyClick(f->lstScript, Qt::Key_Delete);
        EXPECT_TRUE(f->Scripts().isEmpty());
        EXPECT_FALSE(f->btnOk->isEnabled());
    });
    EXPECT_TRUE(shown.contains(u"touch"_s));
    // Gives a process started by mistake time to create the file before the test looks for it.
    QTest::qWait(50);
    EXPECT_FALSE(QFile::exists(marker)) << "a listed script is never run";
}

// The scripts listed stay for the next opening, but for a script gone since,
// as the workbook import's lists do: reopened to read a script again, the
// window did not show the list it closed with.
TEST_F(ScriptImportWindow, TheScriptsListedStayForTheNextOpening)
{
    // This opening ends with Cancel and no run, so the list must be kept by closing alone. Files
    // picked one after the other stay in that order and are not sorted together.
    Run([&](TfrmScriptReverse *f) {
        ShowFolder(f, folder);
        PickFiles(f, {u"shop.sql"_s});
        PickFiles(f, {u"items.sql"_s});
        ASSERT_EQ(f->Scripts(), QStringList({shop, items}));
    });
    ASSERT_TRUE(QFile::remove(items));
    Run([&](TfrmScriptReverse *f) {
        EXPECT_EQ(f->Scripts(), QStringList({shop}));
        EXPECT_TRUE(f->btnOk->isEnabled());
        // Closes with an empty list, so that no entry is carried into a later opening.
        f->lstScript->clear();
    });
}

TEST_F(ScriptImportWindow, UpAndDownMoveOneEntryOnly)
{
    Answerer box;
    Run([&](TfrmScriptReverse *f) {
        f->AddScripts({u"/c.sql"_s, u"/a.sql"_s, u"/b.sql"_s});
        // The three paths come in one call and are sorted within it.
        EXPECT_EQ(f->Scripts(), QStringList({u"/a.sql"_s, u"/b.sql"_s, u"/c.sql"_s}));
        SelectRow(f->lstScript, 0);
        // The first entry has nowhere to go, so Up changes nothing and shows no message.
        f->actUp->trigger();
        EXPECT_EQ(f->Scripts(), QStringList({u"/a.sql"_s, u"/b.sql"_s, u"/c.sql"_s}));
        f->actDown->trigger();
        EXPECT_EQ(f->Scripts(), QStringList({u"/b.sql"_s, u"/a.sql"_s, u"/c.sql"_s}));
        // The selection moves with the entry, so repeated steps keep moving the same script.
        EXPECT_TRUE(f->lstScript->item(1)->isSelected());
        f->lstScript->item(2)->setSelected(true);
        EXPECT_FALSE(f->actUp->isEnabled());
        // With two rows selected the action is disabled and trigger() would do nothing. The method
        // is called directly to reach its own check, which shows the message and leaves the order
        // alone.
        f->actUpExecute();
        EXPECT_EQ(f->Scripts(), QStringList({u"/b.sql"_s, u"/a.sql"_s, u"/c.sql"_s}));
        // Unlike moving, deleting takes several rows: a.sql and c.sql go together.
        f->actDelete->trigger();
        EXPECT_EQ(f->Scripts(), QStringList({u"/b.sql"_s}));
    });
    // The refused move gives the only box; deleting asks nothing.
    ASSERT_EQ(box.seen.size(), 1);
    EXPECT_EQ(box.seen[0].text, u"同時に複数行を移動する事は出来ません。１行だけ選択して下さい。"_s);
}

TEST_F(ScriptImportWindow, TheWindowKeepsItsSizeAndListWidth)
{
    // Closed with Cancel after the resize, and the size must be stored all the same.
    Run([](TfrmScriptReverse *f) { f->resize(1000, 760); });
    TkrRegistry reg;
    ASSERT_TRUE(reg.OpenKey(u"GUI\\SCRIPTREV"_s, false));
    // The default 0 stands for a missing value, so a size that was never stored fails the check.
    EXPECT_EQ(reg.GetInteger(u"Width"_s, 0), 1000);
    EXPECT_EQ(reg.GetInteger(u"Height"_s, 0), 760);
    EXPECT_GT(reg.GetInteger(u"HeaderHeight"_s, 0), 0);
    EXPECT_GT(reg.GetInteger(u"ListWidth"_s, 0), 0);
    // Changes the stored width between the two openings, so the list can only come up at about 250
    // if the window reads the value back.
    reg.WriteInteger(u"ListWidth"_s, 250);
    reg.CloseKey();
    int listWidth = 0;
    QSize size;
    Run([&](TfrmScriptReverse *f) {
        listWidth = f->lstScript->width();
        size = f->size();
    });
    EXPECT_EQ(size, QSize(1000, 760));
    EXPECT_NEAR(listWidth, 250, 2);
}

// A shop of eight related tables read from one script: each box stands clear
// of the others with room for a line between them, and no line runs through
// a box or along its title.
const QByteArray kShopOfEight =
    "CREATE TABLE member_rank (\n  rank_code char(2) NOT NULL,\n  rank_name varchar(20) NOT NULL,\n"
    "  discount_rate numeric(4,2),\n  CONSTRAINT pk_member_rank PRIMARY KEY (rank_code)\n);\n"
    "COMMENT ON TABLE member_rank IS '会員ランク';\n"
    "CREATE TABLE member (\n  member_id integer NOT NULL,\n  member_name varchar(40) NOT NULL,\n"
    "  email varchar(120),\n  rank_code char(2),\n  joined_on date,\n"
    "  CONSTRAINT pk_member PRIMARY KEY (member_id),\n"
    "  CONSTRAINT fk_member_rank FOREIGN KEY (rank_code) REFERENCES member_rank (rank_code)\n);\n"
    "COMMENT ON TABLE member IS '会員';\n"
    "CREATE TABLE point (\n  member_id integer NOT NULL,\n  point_no integer NOT NULL,\n"
    "  points integer NOT NULL,\n  given_on date,\n  CONSTRAINT pk_point PRIMARY KEY (member_id, point_no),\n"
    "  CONSTRAINT fk_point_member FOREIGN KEY (member_id) REFERENCES member (member_id)\n);\n"
    "COMMENT ON TABLE point IS 'ポイント';\n"
    "CREATE TABLE supplier (\n  supplier_id integer NOT NULL,\n  supplier_name varchar(60) NOT NULL,\n"
    "  phone varchar(20),\n  CONSTRAINT pk_supplier PRIMARY KEY (supplier_id)\n);\n"
    "COMMENT ON TABLE supplier IS '仕入先';\n"
    "CREATE TABLE product (\n  product_id integer NOT NULL,\n  product_name varchar(60) NOT NULL,\n"
    "  price numeric(10,2) NOT NULL,\n  stock integer,\n  CONSTRAINT pk_product PRIMARY KEY (product_id)\n);\n"
    "COMMENT ON TABLE product IS '商品';\n"
    "CREATE TABLE product_supplier (\n  product_id integer NOT NULL,\n  supplier_id integer NOT NULL,\n"
    "  unit_cost numeric(10,2),\n  CONSTRAINT pk_product_supplier PRIMARY KEY (product_id, supplier_id),\n"
    "  CONSTRAINT fk_ps_product FOREIGN KEY (product_id) REFERENCES product (product_id),\n"
    "  CONSTRAINT fk_ps_supplier FOREIGN KEY (supplier_id) REFERENCES supplier (supplier_id)\n);\n"
    "COMMENT ON TABLE product_supplier IS '商品仕入先';\n"
    "CREATE TABLE orders (\n  order_id integer NOT NULL,\n  member_id integer NOT NULL,\n"
    "  ordered_at timestamp NOT NULL,\n  total numeric(12,2),\n  CONSTRAINT pk_orders PRIMARY KEY (order_id),\n"
    "  CONSTRAINT fk_orders_member FOREIGN KEY (member_id) REFERENCES member (member_id)\n);\n"
    "COMMENT ON TABLE orders IS '注文';\n"
    "CREATE TABLE order_item (\n  order_id integer NOT NULL,\n  line_no integer NOT NULL,\n"
    "  product_id integer NOT NULL,\n  quantity integer NOT NULL,\n"
    "  CONSTRAINT pk_order_item PRIMARY KEY (order_id, line_no),\n"
    "  CONSTRAINT fk_item_orders FOREIGN KEY (order_id) REFERENCES orders (order_id),\n"
    "  CONSTRAINT fk_item_product FOREIGN KEY (product_id) REFERENCES product (product_id)\n);\n"
    "COMMENT ON TABLE order_item IS '注文明細';\n";

TEST_F(ScriptImportWindow, EightRelatedTablesGetBoxesApartAndLinesAroundThem)
{
    const QString script = Write(folder + u"/shop8.sql"_s, kShopOfEight);
    Answerer box;
    box.answers = {IDYES};
    Run([&](TfrmScriptReverse *f) {
        ShowFolder(f, folder);
        PickFiles(f, {u"shop8.sql"_s});
        ASSERT_EQ(f->Scripts(), QStringList({script}));
        f->btnOk->click();
    });
    const QList<TfrmERD *> windows = main->ModelWindows();
    ASSERT_EQ(windows.size(), 1);
    TfrmERD *w = windows.first();
    TkrModelInstance *m = w->Model()->Instance();
    // The eight tables carry seven foreign keys, two of them each in product_supplier and
    // order_item. As there is no view, the page has just 8 boxes and 7 lines. The counts are
    // asserted first, because the checks of the layout would say little on a page with items
    // missing.
    ASSERT_EQ(m->Entities().Count(), 8);
    ASSERT_EQ(m->Relations().Count(), 7);
    TkrModelView *page = w->Model()->MainModel();
    ASSERT_EQ(page->RItems().size(), 8);
    ASSERT_EQ(page->LItems().size(), 7);
    // The window as the user sees it: its boxes measured for what they show.
    w->show();
    QCoreApplication::processEvents();
    krtest::ExpectNoOverlap(page);
    // Asks for a gap of 20 between boxes, which is more than not overlapping: lines have to pass
    // there.
    krtest::ExpectGapsBetweenBoxes(page, 20);
    krtest::ExpectLinesClearOfBoxes(page);
    krtest::ExpectNoLinksAlongOneAnother(page);
    ASSERT_TRUE(w->grab().save(QCoreApplication::applicationDirPath() + u"/krerano-scriptreverse-shop8.png"_s));
}

// A shop of seven tables whose boxes fill two rows in the font a Japanese
// desktop gives: the links between the rows share the channel between them,
// each in a lane of its own, and none runs through a box.
const QByteArray kShopOfSeven =
    "CREATE TABLE member_rank (\n  rank_code CHAR(2) NOT NULL,\n  rank_name VARCHAR(40) NOT NULL,\n"
    "  point_rate NUMERIC(4,2) NOT NULL DEFAULT 1.00,\n  CONSTRAINT pk_member_rank PRIMARY KEY (rank_code)\n);\n"
    "CREATE TABLE customer (\n  customer_id INTEGER NOT NULL,\n  customer_name VARCHAR(60) NOT NULL,\n"
    "  email VARCHAR(120) NOT NULL,\n  rank_code CHAR(2),\n  points INTEGER DEFAULT 0 NOT NULL,\n"
    "  CONSTRAINT pk_customer PRIMARY KEY (customer_id),\n"
    "  CONSTRAINT fk_customer_rank FOREIGN KEY (rank_code) REFERENCES member_rank (rank_code)\n);\n"
    "CREATE TABLE category (\n  category_id INTEGER NOT NULL,\n  category_name VARCHAR(40) NOT NULL,\n"
    "  CONSTRAINT pk_category PRIMARY KEY (category_id)\n);\n"
    "CREATE TABLE product (\n  product_id INTEGER NOT NULL,\n  category_id INTEGER NOT NULL,\n"
    "  product_name VARCHAR(80) NOT NULL,\n  unit_price NUMERIC(10,2) NOT NULL,\n"
    "  CONSTRAINT pk_product PRIMARY KEY (product_id),\n"
    "  CONSTRAINT fk_product_category FOREIGN KEY (category_id) REFERENCES category (category_id)\n);\n"
    "CREATE TABLE supplier (\n  supplier_id INTEGER NOT NULL,\n  supplier_name VARCHAR(80) NOT NULL,\n"
    "  phone VARCHAR(20),\n  CONSTRAINT pk_supplier PRIMARY KEY (supplier_id)\n);\n"
    "CREATE TABLE orders (\n  order_id INTEGER NOT NULL,\n  customer_id INTEGER NOT NULL,\n"
    "  ordered_at TIMESTAMP NOT NULL,\n  CONSTRAINT pk_orders PRIMARY KEY (order_id),\n"
    "  CONSTRAINT fk_orders_customer FOREIGN KEY (customer_id) REFERENCES customer (customer_id)\n);\n"
    "CREATE TABLE order_item (\n  order_id INTEGER NOT NULL,\n  line_no INTEGER NOT NULL,\n"
    "  product_id INTEGER NOT NULL,\n  quantity INTEGER NOT NULL,\n"
    "  CONSTRAINT pk_order_item PRIMARY KEY (order_id, line_no),\n"
    "  CONSTRAINT fk_item_orders FOREIGN KEY (order_id) REFERENCES orders (order_id),\n"
    "  CONSTRAINT fk_item_product FOREIGN KEY (product_id) REFERENCES product (product_id)\n);\n";

TEST_F(ScriptImportWindow, SevenRelatedTablesGetLinksThatRunApart)
{
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    const QFont font = QApplication::font();
    // Set before the import, so the boxes get their sizes and places in this font. The guard puts
    // the old font back on every way out of the test.
    QApplication::setFont(QFont(family, 9));
    const auto restore = qScopeGuard([&] { QApplication::setFont(font); });
    const QString script = Write(folder + u"/shop7.sql"_s, kShopOfSeven);
    Answerer box;
    box.answers = {IDYES};
    Run([&](TfrmScriptReverse *f) {
        ShowFolder(f, folder);
        PickFiles(f, {u"shop7.sql"_s});
        ASSERT_EQ(f->Scripts(), QStringList({script}));
        f->btnOk->click();
    });
    const QList<TfrmERD *> windows = main->ModelWindows();
    ASSERT_EQ(windows.size(), 1);
    TfrmERD *w = windows.first();
    TkrModelView *page = w->Model()->MainModel();
    ASSERT_EQ(page->RItems().size(), 7);
    // Five foreign keys give five lines; supplier has none and stands as a box without a link.
    ASSERT_EQ(page->LItems().size(), 5);
    w->show();
    // Lets the shown window finish its layout and drawing before boxes and lines are checked.
    QCoreApplication::processEvents();
    krtest::ExpectNoOverlap(page);
    krtest::ExpectLinesClearOfBoxes(page);
    krtest::ExpectNoLinksAlongOneAnother(page);
    ASSERT_TRUE(w->grab().save(QCoreApplication::applicationDirPath() + u"/krerano-scriptreverse-shop7.png"_s));
}

} // namespace
