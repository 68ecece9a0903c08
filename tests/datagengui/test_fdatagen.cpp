// The test-data generator as a user drives it: opened from the entity list
// and from the entity editor, the logon, columns set through the parameter
// pages, a run into the live table, the settings found again, the refusals,
// a failing row, and the table deleted while the window is open.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include "../db/catalogtest.h"
#include "app/apptestutil.h"
#include "common/ddbmanager.h"
#include "common/krenv.h"
#include "controls/krcomctrls.h"
#include "controls/krgrid.h"
#include "controls/krmemo.h"
#include "controls/krstdcombo.h"
#include "controls/krstdctl.h"
#include "datagengui/fdatagen.h"
#include "db/dmysql.h"
#include "db/dpgs.h"
#include "db/dsqlserver.h"
#include "db/schemareader.h"
#include "diagram/model.h"
#include "editors/fentity.h"
#include "editors/fentitys.h"
#include "editorrules/listrows.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "platform/dbsession_replay.h"
#include "support/cjkcheck.h"
#include "support/realmsgbox.h"
#include "support/testenv.h"

using namespace Qt::StringLiterals;

namespace {

using krtest::Child;
using krtest::SetText;

// Acts on the modal windows as they open, by kind: the logon dialog gets
// the connection (it does not show while the connection stands), each
// generator window the next of the generator steps.
class GeneratorSteps
{
public:
    // The tests open their windows through calls that return when the window closes, so nothing
    // after such a call can drive it. The timer keeps firing in the modal event loop and hands the
    // open window to the matching function. An object of this class must therefore exist before
    // the window is opened.
    GeneratorSteps(std::function<void(QWidget *)> logon, QList<std::function<void(TfrmDataGenerate *)>> steps)
        : FLogon(std::move(logon))
        , FSteps(std::move(steps))
    {
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget *d = QApplication::activeModalWidget();
            // One window is handled once, though the timer meets it again every 20 ms. FLast is a
            // QPointer and turns null when its window is deleted, so a later window at the same
            // address is not mistaken for the old one.
            if (!d || d == FLast.data())
                return;
            if (d->objectName() == u"frmLogon"_s) {
                // Noted before the callback runs: the callback may process events, and the next
                // tick would otherwise handle the same dialog a second time.
                FLast = d;
                ++Logons;
                FLogon(d);
            } else if (auto *g = qobject_cast<TfrmDataGenerate *>(d); g && !FSteps.isEmpty()) {
                FLast = d;
                ++Taken;
                // Taken off the list before it is called, so each step serves one window. An
                // ASSERT that fails inside a step returns from that step alone, and control comes
                // back here.
                FSteps.takeFirst()(g);
                // A failed step must not leave the window open.
                if (g->isVisible())
                    g->reject();
            }
        });
        FTimer.start();
    }
    // Lets a test see that the dialogs really came up: the checks in a step that was not called
    // report nothing.
    int Logons = 0;
    int Taken = 0;

private:
    std::function<void(QWidget *)> FLogon;
    QList<std::function<void(TfrmDataGenerate *)>> FSteps;
    QPointer<QWidget> FLast;
    // Declared last, so it is destroyed first and cannot fire into members that are already gone.
    QTimer FTimer;
};

// Chooses an item of a drop-down list as the user does.
void Choose(QComboBox *c, const QString &text)
{
    const int i = c->findText(text);
    // Gathered for the failure message, which then shows what the list did offer and whether it
    // was disabled.
    QStringList offered;
    for (int k = 0; k < c->count(); ++k)
        offered << c->itemText(k);
    ASSERT_GE(i, 0) << text.toStdString() << " not in " << c->objectName().toStdString() << ": "
                    << offered.join(u", "_s).toStdString() << (c->isEnabled() ? "" : " (disabled)");
    c->setCurrentIndex(i);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand for slots connected to it.
    Q_EMIT c->activated(i);
}

// One text per column of the table, joined from its name, the kind of value and the setting, for
// example action|固定値|'I'. The whole list can be compared with the one of a later window.
QStringList ListTexts(TfrmDataGenerate *g)
{
    QStringList out;
    for (int i = 0; i < g->lstColumn->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = g->lstColumn->topLevelItem(i);
        out << item->text(0) + u'|' + item->text(3) + u'|' + item->text(4);
    }
    return out;
}

QString LastLogLine(TfrmDataGenerate *g)
{
    // The first trim removes the line break that ends the log. Without it the last part of the
    // split would be empty.
    return g->txtLog->text().trimmed().split(u'\n').last().trimmed();
}

// Runs the window against a PostgreSQL database made for the test. The generator logs on through
// its own dialog, while check is a separate connection, so the counts taken there see committed
// rows and not what an open transaction holds.
class DataGenWindow : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        // Settings left by an earlier test would bring up the question about loading them and
        // shift the scripted answers, so the store is emptied and the data folder is moved under
        // the fixture's own directory.
        krtest::clearSettingsStore();
        MainWindowFixture::SetUp();
        savedData = gDataFolder;
        gDataFolder = dir.path() + u"/data/"_s;
        // A fixed seed makes the random columns repeatable. TearDown sets it back to 0.
        TfrmDataGenerate::RandomSeed = 7;
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs, so what is undone
        // there must cope with a setup that stopped halfway.
        ASSERT_TRUE(dbs.Open("KR_TEST_PG", u"QPSQL"_s)) << dbs.Failure().toStdString();
        name = dbs.Create("dggui");
        const QString err = dbs.LoadPgFixture(name, u"postgresql_shop.sql"_s);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        ASSERT_TRUE(check.connect(dbs.ParamsFor(name))) << check.lastError().text.toStdString();
    }
    void TearDown() override
    {
        TfrmDataGenerate::RandomSeed = 0;
        // The hooks are static and outlive the test, while the lambdas put into them hold
        // references to its local variables or a pointer to its window. They have to be cleared
        // before the next test opens one.
        TfrmDataGenerate::BeforeRow = nullptr;
        TfrmEntityList::OnShown = nullptr;
        TfrmEntity::OnShown = nullptr;
        // The application's connections are closed before the base fixture takes down the main
        // window.
        DisconnectAll();
        gDataFolder = savedData;
        MainWindowFixture::TearDown();
    }
    // A model window holding what the shop schema reads as.
    TfrmERD *ShopModel() { return krtest::PgSchemaModel(main.get(), dbs.ParamsFor(name)); }
    // The logon dialog filled with the test database.
    std::function<void(QWidget *)> Logon() { return krtest::PgLogonStep(dbs.db, name); }
    // Opens the generator from the entity list on the table's row.
    void FromEntityList(TfrmERD *w, const QString &table)
    {
        // Set by the hook and checked after ShowWindow(). If the list did not open, the checks
        // inside the hook would not run and the test would otherwise look as if they had passed.
        bool shown = false;
        TfrmEntityList::OnShown = [&](TfrmEntityList *f) {
            shown = true;
            TkrListRows *rows = f->Rows();
            int row = -1;
            // The loop ends at the first match, because row then is no longer negative. When
            // nothing matches, row stays -1 and the click is skipped.
            for (int r = 0; r < rows->Count() && row < 0; ++r)
                if (rows->ObjectAt<TkrEntityInstance>(r)->PhysicalName() == table)
                    row = r;
            EXPECT_GE(row, 0) << table.toStdString();
            if (row >= 0) {
                QTreeView *v = f->List();
                v->selectionModel()->clearSelection();
                const QModelIndex i = v->model()->index(row, 0);
                // visualRect() gives a usable place only for a row within the viewport, so the row
                // is scrolled into view before its centre is clicked.
                v->scrollTo(i);
                QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(i).center());
                QAction *gen = f->Command(u"actDataGen"_s);
                EXPECT_EQ(gen->text(), u"データ生成ツール(&G)"_s);
                EXPECT_TRUE(gen->isEnabled());
                // The generator opens inside this call and is driven by the GeneratorSteps timer.
                // The call comes back once that window has closed.
                gen->trigger();
            }
            // Closes the list in either case. ShowWindow() returns to the test only after this.
            f->reject();
        };
        TfrmEntityList::ShowWindow(w, nullptr);
        TfrmEntityList::OnShown = nullptr;
        EXPECT_TRUE(shown);
    }
    // A statement that cannot be opened gives -1, so it cannot pass for an expected count of 0,
    // and the failure names the SQL and the server's message.
    qint64 Count(const QString &sql)
    {
        auto q = check.open(sql);
        EXPECT_TRUE(q && q->next()) << sql.toStdString() << check.lastError().text.toStdString();
        return q ? q->value(0).toLongLong() : -1;
    }
    // Handles pending events first, so that layout and painting are done before the window is
    // grabbed. The picture goes next to the test program. Ink in more than a quarter of the pixel
    // columns is asked for, which a blank window does not reach.
    void SavePicture(QWidget *w, const QString &file)
    {
        QApplication::processEvents();
        const QImage img = w->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u'/' + file)) << file.toStdString();
        const krtest::Ink ink = krtest::inkIn(img, img.rect());
        EXPECT_GT(ink.columns, img.width() / 4) << file.toStdString() << " is blank";
    }

    // Members are destroyed in reverse order, so the checking connection goes before the object
    // that manages the databases.
    cattest::TestDatabases dbs;
    TkrQtSqlSession check;
    QString name, savedData;
};

} // namespace

TEST_F(DataGenWindow, ANewUserFillsATableAndFindsTheSettingsAgain)
{
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    // Set for the whole application before any generator window opens, so the Japanese labels in
    // the pictures have glyphs to be drawn with.
    QApplication::setFont(QFont(family, 9));
    TfrmERD *w = ShopModel();
    TkrEntityInstance *audit = w->Model()->Instance()->Entities().FindPName(u"audit_log"_s, false);
    ASSERT_TRUE(audit);
    krtest::MsgBoxScript answers;
    // Filled in the first window and compared in the second, so it has to live outside both steps.
    QStringList settingsShown;
    GeneratorSteps steps(
        Logon(), {[&](TfrmDataGenerate *g) {
                      EXPECT_EQ(g->windowTitle(), u"データ生成ツール"_s);
                      EXPECT_EQ(g->txtName->text(), u"audit_log"_s);
                      EXPECT_TRUE(g->rdoNormal->isChecked());
                      EXPECT_TRUE(answers.seen.isEmpty()) << "no settings file yet, no question";
                      ASSERT_EQ(g->lstColumn->topLevelItemCount(), 4);
                      // Every parameter page once, as a picture.
                      ASSERT_TRUE(g->SelectColumn(u"table_name"_s));
                      // Each entry names a column, the kind to choose for it, the page that must
                      // then show and the picture's name. The random date is tried on logged_at,
                      // the text kinds on table_name.
                      const struct
                      {
                          const char *column;
                          QString kind;
                          QWidget *page;
                          const char *file;
                      } pages[] = {
                          {"logged_at", u"未指定"_s, g->tabNone, "none"},
                          {"table_name", u"連番"_s, g->tabNumber, "number"},
                          {"table_name", u"乱数値(文字)"_s, g->tabStr, "string"},
                          {"logged_at", u"乱数値(日時)"_s, g->tabDate, "date"},
                          {"table_name", u"選択値"_s, g->tabIn, "choice"},
                          {"table_name", u"固定値"_s, g->tabVariable, "fixed"},
                          {"table_name", u"テンプレート"_s, g->tabTemplate, "template"},
                          {"table_name", u"リンクテーブル値"_s, g->tabLinkColumn, "link"},
                      };
                      for (const auto &p : pages) {
                          ASSERT_TRUE(g->SelectColumn(QString::fromLatin1(p.column)));
                          Choose(g->cmbSetType, p.kind);
                          // The kind chosen decides which parameter page is on top.
                          EXPECT_EQ(g->pagSetType->currentWidget(), p.page) << p.file;
                          SavePicture(g, u"krerano-datagen-%1.png"_s.arg(QLatin1String(p.file)));
                      }
                      for (const QString &text : {u"データ生成方法"_s, u"作成件数"_s, u"設定値"_s})
                          EXPECT_TRUE(krtest::drawnInJapaneseFont(text, g->font())) << text.toStdString();
                      // Three columns set through their pages.
                      ASSERT_TRUE(g->SelectColumn(u"table_name"_s));
                      Choose(g->cmbSetType, u"選択値"_s);
                      // Typing into rows 0 and 1 adds the row after them, so two choices make
                      // three rows.
                      g->grdIn->SetEditText(0, 0, u"orders"_s);
                      g->grdIn->SetEditText(0, 1, u"product"_s);
                      EXPECT_EQ(g->grdIn->RowCount(), 3) << "the choices end in an empty row";
                      ASSERT_TRUE(g->SelectColumn(u"action"_s));
                      Choose(g->cmbSetType, u"固定値"_s);
                      g->txtVariable->setText(u"'I'"_s);
                      ASSERT_TRUE(g->SelectColumn(u"logged_at"_s));
                      Choose(g->cmbSetType, u"乱数値(日時)"_s);
                      g->dtpDateFrom->setDate(QDate(2024, 1, 1));
                      g->dtpDateTo->setDate(QDate(2024, 12, 31));
                      // The share of NULL in percent: about 200 of the 1000 rows.
                      g->updNull->setValue(20);
                      settingsShown = ListTexts(g);
                      EXPECT_TRUE(settingsShown.contains(u"table_name|選択値|orders,product"_s))
                          << settingsShown.join(u'\n').toStdString();
                      EXPECT_TRUE(settingsShown.contains(u"action|固定値|'I'"_s));
                      SetText(g, "txtCount", u"1000"_s);
                      // Set before the click, because the question comes up and is answered while
                      // click() is still running.
                      answers.answers = {IDYES};
                      // The run takes place within this call, so the log page, the log text and
                      // the result can be checked right after it.
                      g->btnExec->click();
                      // value(0) gives an empty string if no question was recorded, so the check
                      // fails with a message and does not read past the end of the list.
                      EXPECT_EQ(answers.seen.value(0), u"データを生成します。よろしいですか？"_s);
                      EXPECT_EQ(g->pagGenerate->currentIndex(), 1);
                      EXPECT_EQ(LastLogLine(g), u"データ作成処理が終了しました。"_s)
                          << g->txtLog->text().toStdString();
                      EXPECT_EQ(g->LastResult().Committed, 1000);
                      SavePicture(g, u"krerano-datagen-log.png"_s);
                      EXPECT_TRUE(krtest::drawnInJapaneseFont(u"データ作成処理が終了しました。"_s, g->txtLog->font()));
                      g->btnExit->click();
                  }});
    // Returns after the list and the generator have both closed. The counts below therefore read
    // the table in its final state.
    FromEntityList(w, u"audit_log"_s);
    EXPECT_EQ(steps.Logons, 1);
    EXPECT_EQ(steps.Taken, 1);
    EXPECT_EQ(Count(u"SELECT count(*) FROM audit_log"_s), 1000);
    EXPECT_EQ(Count(u"SELECT count(*) FROM audit_log WHERE action = 'I'"_s), 1000);
    EXPECT_EQ(Count(u"SELECT count(*) FROM audit_log WHERE table_name NOT IN ('orders', 'product')"_s), 0);
    // The upper bound is the first day of the next year, so any time on 31 December still counts
    // as within the range. Rows with a NULL date do not satisfy either comparison and are not
    // counted.
    EXPECT_EQ(Count(u"SELECT count(*) FROM audit_log WHERE logged_at < '2024-01-01' OR logged_at >= '2025-01-01'"_s),
              0);
    // About a fifth of the dates are NULL.
    const qint64 nulls = Count(u"SELECT count(*) FROM audit_log WHERE logged_at IS NULL"_s);
    // 200 are expected with a standard deviation of about 13, so the limits of 80 to either side
    // leave chance no part in a failure.
    EXPECT_GT(nulls, 120);
    EXPECT_LT(nulls, 280);
    EXPECT_FALSE(w->Model()->Modified()) << "a run leaves the model as it was";

    // Again from the entity editor's 生成(&G): the settings come back.
    answers.seen.clear();
    answers.answers = {IDYES};
    bool editorShown = false;
    // The earlier steps object still has its timer running, but its list is empty, so it leaves
    // the generator window to this one.
    GeneratorSteps again(Logon(), {[&](TfrmDataGenerate *g) {
                                       EXPECT_EQ(answers.seen.value(0), u"前回の設定値を読み込みますか？"_s);
                                       EXPECT_EQ(ListTexts(g), settingsShown);
                                       EXPECT_EQ(g->txtCount->text(), u"1000"_s);
                                       g->btnExit->click();
                                   }});
    // The editor's hook works like the one of the entity list: it triggers the generator, which is
    // driven meanwhile by the second steps object, and then closes the editor so that ShowWindow()
    // returns. It refers to local variables and is cleared in TearDown.
    TfrmEntity::OnShown = [&](TfrmEntity *f) {
        editorShown = true;
        auto *gen = f->findChild<QAction *>(u"actDataGen"_s);
        ASSERT_TRUE(gen);
        EXPECT_EQ(gen->text(), u"生成(&G)"_s);
        EXPECT_TRUE(gen->isEnabled());
        gen->trigger();
        f->reject();
    };
    TfrmEntity::ShowWindow(w, nullptr, audit);
    EXPECT_TRUE(editorShown);
    EXPECT_EQ(again.Taken, 1);
}

// The checks of 実行 refuse with their own texts, focus what they refuse and
// leave the table empty.
TEST_F(DataGenWindow, ExecuteRefusesWhatCannotRun)
{
    TfrmERD *w = ShopModel();
    krtest::MsgBoxScript answers;
    GeneratorSteps steps(Logon(), {[&](TfrmDataGenerate *g) {
                                       // Columns that would take their own refusals first stay unset.
                                       for (const QString &c : {u"note"_s, u"tags"_s}) {
                                           ASSERT_TRUE(g->SelectColumn(c));
                                           Choose(g->cmbSetType, u"未指定"_s);
                                       }
                                       g->txtCount->clear();
                                       g->btnExec->click();
                                       // takeLast() removes the text it checks, so the next
                                       // refusal is again the last entry and an old one cannot be
                                       // taken for it.
                                       EXPECT_EQ(answers.seen.takeLast(), u"作成件数を入力して下さい。"_s);
                                       // Focus can be checked only while the window is active,
                                       // which the test platform does not have to grant, so an
                                       // inactive window passes.
                                       EXPECT_TRUE(g->txtCount->hasFocus() || !g->isActiveWindow());
                                       SetText(g, "txtCount", u"10"_s);
                                       // A random date whose start is after its end.
                                       ASSERT_TRUE(g->SelectColumn(u"created_at"_s));
                                       Choose(g->cmbSetType, u"乱数値(日時)"_s);
                                       g->dtpDateFrom->setDate(QDate(2025, 2, 1));
                                       g->dtpDateTo->setDate(QDate(2025, 1, 1));
                                       // Another column is selected before the run is asked for.
                                       // The check that created_at is current afterwards then
                                       // proves that the refusal moved the selection.
                                       ASSERT_TRUE(g->SelectColumn(u"code"_s));
                                       g->btnExec->click();
                                       EXPECT_EQ(answers.seen.takeLast(), u"列[ created_at ] : From ＞ To の指定はできません。"_s);
                                       EXPECT_EQ(g->lstColumn->currentItem()->text(0), u"created_at"_s)
                                           << "the refused column is selected";
                                       // Takes the wrong date range away again, otherwise it would
                                       // be refused once more and could hide the check that
                                       // follows.
                                       Choose(g->cmbSetType, u"未指定"_s);
                                       // A random string for a column without length needs its most characters.
                                       ASSERT_TRUE(g->SelectColumn(u"note"_s));
                                       Choose(g->cmbSetType, u"乱数値(文字)"_s);
                                       Choose(g->cmbStrType, u"英字のみ"_s);
                                       g->txtStrDigit->clear();
                                       // clear() changes the text without emitting
                                       // editingFinished(), which normally comes when the user
                                       // leaves the field, so it is emitted by hand.
                                       Q_EMIT g->txtStrDigit->editingFinished();
                                       ASSERT_TRUE(g->SelectColumn(u"code"_s));
                                       g->btnExec->click();
                                       EXPECT_EQ(answers.seen.takeLast(), u"列[ note ] : 最大桁数が指定されていません。"_s);
                                       EXPECT_EQ(g->lstColumn->currentItem()->text(0), u"note"_s);
                                       // Page 0 is the settings page. A run that had started would
                                       // have turned to the log on page 1.
                                       EXPECT_EQ(g->pagGenerate->currentIndex(), 0);
                                       g->btnExit->click();
                                   }});
    FromEntityList(w, u"customer"_s);
    EXPECT_EQ(steps.Taken, 1);
    // No refusal may come after rows have been written, so the table has to be as empty as it was
    // at the start.
    EXPECT_EQ(Count(u"SELECT count(*) FROM customer"_s), 0);
}

// A duplicate key midway: answered No, the run stops; the rows committed
// before stay, and the log names the server's message and what was committed.
TEST_F(DataGenWindow, ADuplicateKeyMidwayStopsWithTheCommittedRowsKept)
{
    TfrmERD *w = ShopModel();
    // The row the run will collide with. Numbered from 1 and padded to eight digits, the codes go
    // 00000001, 00000002 and so on, and the 120th is the one already present.
    ASSERT_TRUE(check.execute(u"INSERT INTO customer (code, name) VALUES ('00000120', 'x')"_s));
    krtest::MsgBoxScript answers;
    TDataGenResult result;
    QString log;
    GeneratorSteps steps(Logon(), {[&](TfrmDataGenerate *g) {
                                       ASSERT_TRUE(g->SelectColumn(u"code"_s));
                                       Choose(g->cmbSetType, u"連番"_s);
                                       SetText(g, "txtNumFrom", u"1"_s);
                                       SetText(g, "txtMarume", u"1"_s);
                                       // Zero padding on: the code numbered from 1 meets '00000120'.
                                       if (!g->chkZeros->isChecked())
                                           g->chkZeros->click();
                                       ASSERT_TRUE(g->SelectColumn(u"tags"_s));
                                       Choose(g->cmbSetType, u"未指定"_s);
                                       ASSERT_TRUE(g->SelectColumn(u"note"_s));
                                       Choose(g->cmbSetType, u"未指定"_s);
                                       SetText(g, "txtCount", u"300"_s);
                                       // In the order of the questions: yes to starting the run,
                                       // no to going on after the error.
                                       answers.answers = {IDYES, IDNO};
                                       g->btnExec->click();
                                       // Copied out while the window is open, since the checks
                                       // come after it has closed.
                                       result = g->LastResult();
                                       log = g->txtLog->text();
                                       g->btnExit->click();
                                   }});
    FromEntityList(w, u"customer"_s);
    ASSERT_EQ(steps.Taken, 1);
    // A fatal check, because the next line reads the second entry.
    ASSERT_GE(answers.seen.size(), 2);
    EXPECT_TRUE(answers.seen[1].startsWith(u"データ生成中にエラーが発生しました。\r\n処理を継続しますか？"_s))
        << answers.seen[1].toStdString();
    EXPECT_TRUE(result.Stopped);
    // Rows 1 to 119 went in and row 120 failed.
    EXPECT_EQ(result.Committed, 119);
    EXPECT_TRUE(log.contains(u"uq_customer_code"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u" 件のデータを確定"_s)) << log.toStdString();
    // The line that reports a finished run must not end the log of a stopped one. The summary
    // stands in the log instead, built by the same function the check calls.
    EXPECT_FALSE(log.trimmed().endsWith(u"データ作成処理が終了しました。"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(DataGenSummaryText(TDgMode::Normal, result))) << log.toStdString();
    EXPECT_EQ(Count(u"SELECT count(*) FROM customer"_s), 120) << "the 119 committed rows and the one before";
}

// An UPDATE whose WHERE text names no column of the table: the server's
// refusal is logged and the real box shows with the stop icon while the
// run's Escape watch is on; it takes the user's Return, and the window
// answers again afterwards. No row changes.
TEST_F(DataGenWindow, AWrongWhereTextShowsABoxThatTakesItsAnswer)
{
    TfrmERD *w = ShopModel();
    ASSERT_TRUE(check.execute(u"INSERT INTO audit_log (table_name, action) VALUES ('orders', 'I')"_s));
    // Unlike the scripted answers of the other tests, this lets real message boxes open. The
    // confirmation is answered by its text, and the box left over, the error, is the one recorded
    // in seen.
    krtest::RealMsgBoxes boxes;
    boxes.Script(u"データを更新します。よろしいですか？"_s, IDYES);
    TDataGenResult result;
    QString log;
    bool closed = false;
    GeneratorSteps steps(Logon(), {[&](TfrmDataGenerate *g) {
                             g->rdoUpdate->click();
                             // The column name is not known until the server reads the statement,
                             // so the refusal comes from the server during the run and not from
                             // the window's own checks.
                             g->txtWhere->setText(u"no_such_column = 1"_s);
                             ASSERT_TRUE(g->SelectColumn(u"action"_s));
                             Choose(g->cmbSetType, u"固定値"_s);
                             g->txtVariable->setText(u"'U'"_s);
                             g->btnExec->click();
                             result = g->LastResult();
                             log = g->txtLog->text();
                             // The window takes input again: its own close button.
                             QTest::mouseClick(g->btnExit, Qt::LeftButton);
                             QApplication::processEvents();
                             closed = !g->isVisible();
                         }});
    FromEntityList(w, u"audit_log"_s);
    ASSERT_EQ(steps.Taken, 1);
    // Fatal, since the checks below read the first entry. The log is printed to show what happened
    // when the number differs.
    ASSERT_EQ(boxes.seen.size(), 1) << log.toStdString();
    // The box breaks a line wider than its label; the words are the message's.
    EXPECT_EQ(QString(boxes.seen[0].text).remove(u'\n'), u"エラーが発生しました。WHERE句の指定に誤りがないかご確認ください。"_s);
    EXPECT_FALSE(boxes.seen[0].frozen) << "the box took no input";
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(log.contains(u"no_such_column"_s)) << log.toStdString();
    EXPECT_EQ(result.Committed, 0);
    EXPECT_EQ(Count(u"SELECT count(*) FROM audit_log WHERE action = 'U'"_s), 0);
}

// The table deleted in the model while its generator is open: the window
// says so and closes; nothing reaches the freed table.
TEST_F(DataGenWindow, TheTableDeletedWhileOpenClosesTheWindow)
{
    TfrmERD *w = ShopModel();
    TkrModelInstance *m = w->Model()->Instance();
    // No answer is scripted. The object is there to record the message that the table is gone.
    krtest::MsgBoxScript answers;
    bool closed = false;
    GeneratorSteps steps(Logon(), {[&](TfrmDataGenerate *g) {
                                       // The window may be deleted while events are processed
                                       // below, and the QPointer then turns null where the plain
                                       // pointer would dangle.
                                       QPointer<TfrmDataGenerate> alive(g);
                                       // A column and a link table go first, then the table.
                                       TkrEntityInstance *product = m->Entities().FindPName(u"product"_s, false);
                                       ASSERT_TRUE(g->SelectColumn(u"name"_s));
                                       Choose(g->cmbSetType, u"リンクテーブル値"_s);
                                       Choose(g->cmbLinkTable, u"product"_s);
                                       Choose(g->cmbLinkColumn, u"title"_s);
                                       // The link is set up completely before its table is
                                       // deleted, so the window holds a reference to product and
                                       // its column at that moment.
                                       EXPECT_TRUE(g->lstColumn->currentItem()->text(4).endsWith(u"product.title"_s))
                                           << g->lstColumn->currentItem()->text(4).toStdString();
                                       // Deleted straight from the model, without the window being
                                       // told by the test. That the table is missing from the link
                                       // list on the next line shows the window follows the model
                                       // at once.
                                       delete product;
                                       EXPECT_EQ(g->cmbLinkTable->findText(u"product"_s), -1);
                                       TkrEntityInstance *customer = m->Entities().FindPName(u"customer"_s, false);
                                       // The column goes before its table, so the list has to drop
                                       // a single entry while the window stays usable.
                                       delete customer->Attributes().FindPName(u"email"_s, false);
                                       EXPECT_FALSE(g->SelectColumn(u"email"_s)) << "a deleted column leaves the list";
                                       delete customer;
                                       // Gives the window the chance to close, which may wait for
                                       // the event loop.
                                       QApplication::processEvents();
                                       // Counts as closed either way, whether the window has been
                                       // deleted or is just hidden.
                                       closed = !alive || !alive->isVisible();
                                   }});
    FromEntityList(w, u"customer"_s);
    EXPECT_EQ(steps.Taken, 1);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(answers.seen.contains(u"エンティティが削除されたため、データ生成ツールを終了します。"_s))
        << answers.seen.join(u'\n').toStdString();
}

// Escape stops a run between rows: the window stays, the rows committed
// stay, and the log ends with what was asked for and committed.
TEST_F(DataGenWindow, EscapeStopsTheRunBetweenRows)
{
    TfrmERD *w = ShopModel();
    krtest::MsgBoxScript answers;
    TDataGenResult result;
    QString log;
    bool stayed = false;
    GeneratorSteps steps(Logon(), {[&](TfrmDataGenerate *g) {
                                       // Called by the run with the number of rows attempted so
                                       // far. The key is posted and not sent, so it waits in the
                                       // queue until the run itself processes events, as a key
                                       // pressed by a user would. The queue takes ownership of the
                                       // event.
                                       TfrmDataGenerate::BeforeRow = [g](qint64 attempted) {
                                           if (attempted == 60)
                                               QCoreApplication::postEvent(
                                                   g, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                                       };
                                       // Far more rows than are written before the key is noticed,
                                       // so a run that ignored Escape would show as 100000
                                       // committed.
                                       SetText(g, "txtCount", u"100000"_s);
                                       answers.answers = {IDYES};
                                       g->btnExec->click();
                                       result = g->LastResult();
                                       log = g->txtLog->text();
                                       // An Escape passed on to the window would close it now. The
                                       // visibility is therefore read after the events have been
                                       // handled.
                                       QApplication::processEvents();
                                       stayed = g->isVisible();
                                       g->btnExit->click();
                                   }});
    FromEntityList(w, u"audit_log"_s);
    ASSERT_EQ(steps.Taken, 1);
    EXPECT_TRUE(stayed) << "Escape stops the run, not the window";
    EXPECT_TRUE(result.Stopped);
    // The key comes at row 60 at the earliest, so at least the 60 rows before it are committed.
    // How many more follow depends on when the run looks at its events, hence a range and not a
    // number.
    EXPECT_GE(result.Committed, 60);
    EXPECT_LT(result.Committed, 100000);
    EXPECT_TRUE(log.contains(u"データ作成処理を中止しました。"_s)) << log.toStdString();
    EXPECT_EQ(log.trimmed().split(u'\n').last().trimmed(), DataGenSummaryText(TDgMode::Normal, result));
    // The number reported must be the number in the table, as seen from the other connection.
    EXPECT_EQ(Count(u"SELECT count(*) FROM audit_log"_s), result.Committed);
}

// Rows for every parent row, then an UPDATE of some of them, both chosen in
// the window: the parent's key reaches the child, the WHERE clause limits
// the UPDATE, and columns left unset keep their values.
TEST_F(DataGenWindow, ChildRowsPerParentThenAnUpdateOfSome)
{
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    QApplication::setFont(QFont(family, 9));
    TfrmERD *w = ShopModel();
    // Three parents, two of them in shop 1. The key has two columns, and order_no 1 occurs in both
    // shops, so a child that took over half of the key would be noticed.
    ASSERT_TRUE(check.execute(u"INSERT INTO orders (shop_id, order_no, ordered_on) VALUES "
                              u"(1, 1, '2024-01-01'), (1, 2, '2024-01-02'), (2, 1, '2024-01-03')"_s));
    // The product number is not given here but assigned by the database, so the checks below look
    // it up instead of assuming a value.
    ASSERT_TRUE(check.execute(u"INSERT INTO product (title, price, weight) VALUES ('p', 1, 1)"_s));
    krtest::MsgBoxScript answers;
    QStringList logs;
    GeneratorSteps steps(
        Logon(), {[&](TfrmDataGenerate *g) {
                      // A child of an identifying relation opens on its parent.
                      EXPECT_TRUE(g->rdoMaster->isChecked());
                      EXPECT_EQ(g->cmbMasterTable->currentText(), u"orders"_s);
                      // Equal limits make the number of children fixed: exactly two for each
                      // parent.
                      SetText(g, "txtCountFrom", u"2"_s);
                      SetText(g, "txtCountTo", u"2"_s);
                      // Both key columns are already set to the parent's value, with the parent
                      // column of the same name chosen.
                      for (const QString &c : {u"shop_id"_s, u"order_no"_s}) {
                          ASSERT_TRUE(g->SelectColumn(c));
                          EXPECT_EQ(g->cmbSetType->currentText(), u"親テーブル値"_s) << c.toStdString();
                          EXPECT_EQ(g->pagSetType->currentWidget(), g->tabMasterColumn);
                          EXPECT_EQ(Child<QComboBox>(g, "cmbColumn")->currentText(), c);
                      }
                      SavePicture(g, u"krerano-datagen-parent.png"_s);
                      EXPECT_TRUE(
                          krtest::drawnInJapaneseFont(u"親テーブル１件あたりの子テーブルの件数"_s, g->font()));
                      ASSERT_TRUE(g->SelectColumn(u"line_no"_s));
                      Choose(g->cmbSetType, u"連番"_s);
                      // The start of the numbering within each parent: the lines are 1 and 2 under
                      // every order, which leaves two distinct numbers in the table.
                      SetText(g, "txtNumFrom", u"1"_s);
                      ASSERT_TRUE(g->SelectColumn(u"product_no"_s));
                      Choose(g->cmbSetType, u"リンクテーブル値"_s);
                      Choose(g->cmbLinkTable, u"product"_s);
                      Choose(g->cmbLinkColumn, u"product_no"_s);
                      answers.answers = {IDYES};
                      g->btnExec->click();
                      logs << g->txtLog->text();
                      EXPECT_EQ(LastLogLine(g), u"データ作成処理が終了しました。"_s) << logs.last().toStdString();

                      // The same window, now an UPDATE of the first order's lines.
                      g->rdoUpdate->click();
                      g->txtWhere->setText(u"shop_id = 1 AND order_no = 1"_s);
                      // Key columns are the rows' address, never set; parent values
                      // need a parent and are cleared.
                      ASSERT_TRUE(g->SelectColumn(u"shop_id"_s));
                      // -1 means that no kind is chosen at all, which differs from the entry 未指定.
                      EXPECT_EQ(g->cmbSetType->currentIndex(), -1);
                      ASSERT_TRUE(g->SelectColumn(u"qty"_s));
                      Choose(g->cmbSetType, u"固定値"_s);
                      // A number needs no quotes, as the text goes into the statement as SQL.
                      g->txtVariable->setText(u"5"_s);
                      answers.answers = {IDYES};
                      g->btnExec->click();
                      logs << g->txtLog->text();
                      EXPECT_EQ(LastLogLine(g), u"データ更新処理が終了しました。"_s) << logs.last().toStdString();
                      g->btnExit->click();
                  }});
    FromEntityList(w, u"order_line"_s);
    ASSERT_EQ(steps.Taken, 1);
    // Three orders with two lines each. The UPDATE that followed must not have added or removed
    // any.
    EXPECT_EQ(Count(u"SELECT count(*) FROM order_line"_s), 6);
    // Groups the lines by parent and keeps the groups of exactly two. The total of 6 alone would
    // also fit an uneven spread.
    EXPECT_EQ(Count(u"SELECT count(*) FROM (SELECT 1 FROM order_line GROUP BY shop_id, order_no "
                    u"HAVING count(*) = 2) t"_s),
              3)
        << "two lines for each of the three orders";
    // The WHERE text matches one order and so its two lines. The next count makes sure that no
    // line of another order got the value.
    EXPECT_EQ(Count(u"SELECT count(*) FROM order_line WHERE qty = 5"_s), 2);
    EXPECT_EQ(Count(u"SELECT count(*) FROM order_line WHERE qty = 5 AND NOT (shop_id = 1 AND order_no = 1)"_s), 0);
    EXPECT_EQ(Count(u"SELECT count(*) FROM order_line WHERE product_no = (SELECT min(product_no) FROM product)"_s), 6)
        << "unset columns keep their values";
    EXPECT_EQ(Count(u"SELECT count(DISTINCT line_no) FROM order_line"_s), 2) << "numbered from 1 under each parent";
}

// Word lists show in capitals but are found by their own file names, which
// a case-sensitive file system needs; the choice comes back on reopening.
TEST_F(DataGenWindow, AWordListShownInCapitalsIsReadFromItsOwnFile)
{
    // The list is written before the generator opens, so it is there when the window looks for
    // word lists. The folder lies below the data folder that SetUp has redirected.
    ASSERT_TRUE(QDir().mkpath(gDataFolder + u"DATAGEN"_s));
    QFile list(gDataFolder + u"DATAGEN/city.txt"_s);
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // Two words, one to a line, in UTF-8. They are not ASCII, so a wrong encoding would show in
    // the count at the end.
    list.write(u"札幌\n仙台\n"_s.toUtf8());
    list.close();
    TfrmERD *w = ShopModel();
    krtest::MsgBoxScript answers;
    // Two steps, taken one after the other: the first window chooses the list and runs, the second
    // is the reopened one and checks the choice.
    GeneratorSteps steps(Logon(), {[&](TfrmDataGenerate *g) {
                                       ASSERT_TRUE(g->SelectColumn(u"table_name"_s));
                                       Choose(g->cmbSetType, u"テンプレート"_s);
                                       auto *first = Child<QComboBox>(g, "cmbTemplate1");
                                       // findText() compares case by default, so the name as it is
                                       // on the disk must not be found while the capitals are.
                                       EXPECT_EQ(first->findText(u"city"_s), -1);
                                       Choose(first, u"CITY"_s);
                                       ASSERT_TRUE(g->SelectColumn(u"action"_s));
                                       Choose(g->cmbSetType, u"固定値"_s);
                                       g->txtVariable->setText(u"'I'"_s);
                                       SetText(g, "txtCount", u"20"_s);
                                       answers.answers = {IDYES};
                                       g->btnExec->click();
                                       EXPECT_EQ(LastLogLine(g), u"データ作成処理が終了しました。"_s)
                                           << g->txtLog->text().toStdString();
                                       g->btnExit->click();
                                   },
                                   [&](TfrmDataGenerate *g) {
                                       ASSERT_TRUE(g->SelectColumn(u"table_name"_s));
                                       EXPECT_EQ(Child<QComboBox>(g, "cmbTemplate1")->currentText(), u"CITY"_s);
                                       g->btnExit->click();
                                   }});
    FromEntityList(w, u"audit_log"_s);
    // All 20 rows hold a word from the file. A list that could not be read would leave other
    // values in the column.
    EXPECT_EQ(Count(u"SELECT count(*) FROM audit_log WHERE table_name IN ('札幌', '仙台')"_s), 20);
    answers.answers = {IDYES}; // 前回の設定値を読み込みますか？
    FromEntityList(w, u"audit_log"_s);
    EXPECT_EQ(steps.Taken, 2);
}

namespace {

// A MariaDB model read from one database, the generator logged on to
// another on the same server.
class DataGenWindowMy : public krtest::MainWindowFixture
{
protected:
    // Two databases on one server hold the same table, so a run into the wrong one would succeed
    // without an error. Only the row counts tell them apart.
    void SetUp() override
    {
        krtest::clearSettingsStore();
        MainWindowFixture::SetUp();
        savedData = gDataFolder;
        gDataFolder = dir.path() + u"/data/"_s;
        TfrmDataGenerate::RandomSeed = 7;
        ASSERT_TRUE(dbs.Open("KR_TEST_MYSQL", u"QMYSQL"_s)) << dbs.Failure().toStdString();
        modelDb = dbs.Create("dgya", u" CHARACTER SET utf8mb4"_s);
        connectedDb = dbs.Create("dgyb", u" CHARACTER SET utf8mb4"_s);
        for (const QString &db : {modelDb, connectedDb}) {
            TkrQtSqlSession s;
            ASSERT_TRUE(s.connect(dbs.ParamsFor(db))) << s.lastError().text.toStdString();
            // The label is NOT NULL, so a run that leaves it without a value would be refused by
            // the server.
            ASSERT_TRUE(s.execute(u"CREATE TABLE t (id INTEGER PRIMARY KEY, label VARCHAR(10) NOT NULL)"_s));
        }
        // Connected to the database the generator logs on to: a plain t in a query is that one,
        // and the model's table needs its database name in front.
        ASSERT_TRUE(check.connect(dbs.ParamsFor(connectedDb))) << check.lastError().text.toStdString();
    }
    void TearDown() override
    {
        TfrmDataGenerate::RandomSeed = 0;
        gDataFolder = savedData;
        DisconnectAll();
        MainWindowFixture::TearDown();
    }
    QStringList Rows(const QString &sql) { return cattest::QueryRows(check, sql); }

    cattest::TestDatabases dbs;
    TkrQtSqlSession check;
    QString modelDb, connectedDb, savedData;
};

} // namespace

// The rows go where the window says: the owner it shows is the model's
// database, so the run asks; "はい" writes into the connected one, which the
// window then shows, and the model's own stays empty.
TEST_F(DataGenWindowMy, ARunIntoAnotherDatabaseThanTheModelsAsksFirst)
{
    TfrmERD *w = main->NewModel();
    TkrModelInstance *m = w->Model()->Instance();
    m->DBOption.DBType = dtMySQL;
    {
        // The schema is read over a connection of its own, closed again at once, so that the
        // generator has to ask for the logon and can be given the other database.
        TdmMySQL reader;
        reader.Connect(dbs.ParamsFor(modelDb));
        ReadSchema(reader, *m, modelDb);
        reader.Disconnect();
    }
    TkrEntityInstance *t = m->Entities().FindPName(u"t"_s, false);
    ASSERT_TRUE(t);
    krtest::MsgBoxScript answers;
    const auto logon = [this](QWidget *d) {
        // The database type serves as the list index, so the entries of the drop-down have to
        // follow the order of the enumeration.
        Child<QComboBox>(d, "cmbDatabaseType")->setCurrentIndex(dtMySQL);
        SetText(d, "txtMySServer", dbs.db.host);
        SetText(d, "txtMySDB", connectedDb);
        SetText(d, "txtMySPort", QString::number(dbs.db.port));
        SetText(d, "txtUserName", dbs.db.user);
        SetText(d, "txtPassword", dbs.db.password);
        Child<QAbstractButton>(d, "btnOk")->click();
    };
    bool ran = false;
    GeneratorSteps steps(logon, {[&](TfrmDataGenerate *g) {
                             EXPECT_EQ(g->cmbSchema->text(), modelDb);
                             SetText(g, "txtCount", u"5"_s);
                             // Whatever was recorded while the window opened is dropped, so that
                             // the counts below cover the run alone.
                             answers.seen.clear();
                             // Cancelling answers the question about the databases, which comes
                             // before the usual confirmation. One text is recorded and no row is
                             // attempted.
                             answers.answers = {IDCANCEL};
                             g->btnExec->click();
                             ASSERT_EQ(answers.seen.size(), 1);
                             EXPECT_EQ(answers.seen.first(),
                                       u"モデルのデータベース「%1」と、接続しているデータベース「%2」が異なります。\n\n"
                                       u"接続しているデータベース「%2」にデータを作成しますか？\n"
                                       u"（「いいえ」を選ぶと、モデルのデータベース「%1」にデータを作成します）"_s.arg(
                                           modelDb, connectedDb));
                             EXPECT_EQ(g->LastResult().Attempted, 0);
                             answers.seen.clear();
                             // Two questions this time: the database to write to, then the
                             // confirmation of the run.
                             answers.answers = {IDYES, IDYES};
                             g->btnExec->click();
                             EXPECT_EQ(answers.seen.size(), 2);
                             EXPECT_EQ(g->cmbSchema->text(), connectedDb);
                             EXPECT_EQ(g->LastResult().Committed, 5) << g->txtLog->text().toStdString();
                             // Set near the end of the step, so it stays false when the window did
                             // not open or a fatal check left the step early.
                             ran = true;
                             g->btnExit->click();
                         }});
    TfrmDataGenerate::ShowWindow(w, t);
    EXPECT_TRUE(ran);
    EXPECT_EQ(Rows(u"SELECT COUNT(*) FROM t"_s), QStringList{u"5"_s});
    // Read over the same connection with the database name in front, to show that the model's own
    // table got nothing.
    EXPECT_EQ(Rows(u"SELECT COUNT(*) FROM `%1`.t"_s.arg(modelDb)), QStringList{u"0"_s});
}

// A SQL Server model of several databases: a table not of the connected
// database asks for the logon though a connection is open, and the logon
// left by キャンセル keeps that connection; the window does not open.
class DataGenWindowSqlServer : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        krtest::clearSettingsStore();
        MainWindowFixture::SetUp();
    }
    void TearDown() override
    {
        DisconnectAll();
        MainWindowFixture::TearDown();
    }
};

TEST_F(DataGenWindowSqlServer, ALogonForAnotherDatabaseLeftByCancelKeepsTheConnection)
{
    // A replay session stands in for the server. Its list of replies is empty, since this test
    // ends before any statement is needed.
    auto session = std::make_unique<TkrReplaySession>();
    ASSERT_TRUE(session->loadFixtureJson(R"({"server_version": "15.00.2000", "replies": []})"));
    ASSERT_TRUE(session->connect({}));
    TdmSQLServer &module = dmSQLServer();
    // The module takes over the session, already connected, so a connection is open before the
    // generator is asked for.
    module.UseSession(std::move(session));
    module.SetLogonInfo({u"sa"_s, u"srv"_s, u"sales"_s, {}});
    TfrmERD *w = main->NewModel();
    TkrModelInstance *m = w->Model()->Instance();
    m->DBOption.DBType = dtSQLServer;
    // The model has the same user, server and database as the open connection, so a difference in
    // these is not what brings up the logon. What matters is that the model spans several
    // databases.
    m->DBOption.DBMulti = true;
    m->DBOption.UserName = u"sa"_s;
    m->DBOption.ServerName = u"srv"_s;
    m->DBOption.Database = u"sales"_s;
    auto *t = new TkrEntityInstance(m, m->MaxID());
    t->SetName(u"在庫"_s);
    t->SetPhysicalName(u"stock"_s);
    QString shown;
    int generators = 0;
    GeneratorSteps steps(
        [&](QWidget *d) {
            // The database field is read before the dialog is cancelled, and its content is
            // checked after the dialog is gone.
            shown = Child<QLineEdit>(d, "txtSQLDatabase")->text();
            Child<QAbstractButton>(d, "btnCancel")->click();
        },
        {[&](TfrmDataGenerate *) { ++generators; }});
    TfrmDataGenerate::ShowWindow(w, t);
    EXPECT_EQ(steps.Logons, 1);
    EXPECT_EQ(shown, u"sales"_s);
    EXPECT_EQ(generators, 0);
    // Leaving the logon must touch neither the session nor its logon data, so both are compared
    // with what was set at the start.
    EXPECT_TRUE(module.Connected());
    EXPECT_EQ(module.LogonInfo().database, u"sales"_s);
}
