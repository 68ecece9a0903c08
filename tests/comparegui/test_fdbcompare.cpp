// Comparing a model with its live database as a user does it: データベース同期,
// the logon, the setup, the difference window with its directions, filters,
// searches and the difference list.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QMessageBox>
#include <QToolBar>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "../db/catalogtest.h"
#include "app/apptestutil.h"
#include "app/pagecheck.h"
#include "app/fsqlexec.h"
#include "common/ddbmanager.h"
#include "common/kroption.h"
#include "compare/comparesetup.h"
#include "compare/databaseside.h"
#include "compare/livecompare.h"
#include "compare/syncscript.h"
#include "comparegui/fdbcompare.h"
#include "controls/krmemo.h"
#include "reversegui/freverseexec.h"
#include "controls/krstdcombo.h"
#include "db/dbmodule.h"
#include "db/dmysql.h"
#include "db/dpgs.h"
#include "db/forwarddb.h"
#include "forward/scriptrunner.h"
#include "db/schemareader.h"
#include "diagram/entitybox.h"
#include "diagram/importplace.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/relationship.h"
#include "model/modelinstance.h"
#include "model/view.h"
#include "platform/dbsession_qtsql.h"
#include "platformgui/msgbox_gui.h"
#include "platform/workbook.h"
#include "support/cjkcheck.h"
#include "support/testenv.h"

using namespace Qt::StringLiterals;

namespace {

// The messages with the one object passed over told by its count alone,
// once the message is seen to name it on a line of its own.
QStringList NamedOnce(QStringList seen)
{
    for (QString &m : seen)
        if (m.startsWith(PassedOverText(1) + u"\n  "_s)) {
            EXPECT_EQ(m.count(u'\n'), 1) << m.toStdString();
            m = PassedOverText(1);
        }
    return seen;
}


using krtest::Child;
using krtest::SetText;

// What a comparison's set-up holds, each line a setting; the connection's
// database stands as "DB" so that set-ups of two test databases compare.
QStringList SetupFacts(const TkrCompareSetup &s)
{
    const QString db = s.ConnectionDatabase;
    QStringList defaults;
    for (auto it = s.MyCollations.Defaults.cbegin(); it != s.MyCollations.Defaults.cend(); ++it)
        defaults << it.key() + u'=' + it.value();
    defaults.sort();
    return {u"model %1"_s.arg(s.Model ? s.Model->DBOption.DBType : -1),
            u"mapping %1"_s.arg(s.DBMappingID),
            u"azure %1"_s.arg(s.IsAzure),
            u"check placeholder "_s + s.RepStrChk,
            u"logon "_s + s.LogonUser,
            u"stand-in "_s + s.SchemaStandIn,
            u"schema "_s + QString(s.PgDefaultSchema).replace(db, u"DB"_s),
            u"server forms %1"_s.arg(bool(s.PgForms)),
            u"engine "_s + s.DefaultEngine,
            u"view texts %1"_s.arg(bool(s.ServerViewText)),
            u"generated columns %1"_s.arg(bool(s.GeneratedColumnSame)),
            u"names fold %1"_s.arg(s.TableNamesFold),
            u"index order kept %1"_s.arg(s.IndexOrderKept),
            u"collations read %1"_s.arg(s.MyCollations.Read),
            u"database collation "_s + s.MyCollations.Schemas.value(db.toLower()),
            u"collation defaults "_s + defaults.join(u' ')};
}

// The set-up the benchmark job makes: a module left as the logon dialog
// leaves it, connected to the database.
QStringList JobSetupFacts(TkrDbModule &module, TkrModelInstance &model, const TkrDbConnectParams &params)
{
    module.SetLogonInfo({params.user, params.host, params.database, QString::number(params.port)});
    module.Connect(params);
    const QStringList facts = SetupFacts(LiveCompareSetup(module, model));
    module.Disconnect();
    return facts;
}

class CompareWindows : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        krtest::clearSettingsStore();
        MainWindowFixture::SetUp();
        ASSERT_TRUE(dbs.Open("KR_TEST_PG", u"QPSQL"_s)) << dbs.Failure().toStdString();
        name = dbs.Create("cmpui");
        const QString err = dbs.LoadPgFixture(name, u"postgresql_shop.sql"_s);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        savedExcel = TfrmDBCompare::ExcelDialog;
        TfrmDBCompare::ExcelDialog = [this](QWidget *, const QString &proposed) {
            proposals << proposed;
            return excelAnswer;
        };
    }
    void TearDown() override
    {
        TfrmSQLExec::ExecutorFor = nullptr;
        TfrmDBCompare::ExcelDialog = savedExcel;
        DisconnectAll();
        DbProgramState().flgTrgReverse = false;
        MainWindowFixture::TearDown();
    }
    // A model window holding what the shop schema reads as, triggers included.
    TfrmERD *ShopModel() { return krtest::PgSchemaModel(main.get(), dbs.ParamsFor(name), true); }
    // The logon dialog filled with the test database.
    std::function<void(QWidget *)> LogonStep() { return krtest::PgLogonStep(dbs.db, name); }
    // The shop model with the customer's email widened in it.
    TkrModelInstance *WidenedEmailModel()
    {
        TkrModelInstance *m = ShopModel()->Model()->Instance();
        m->Entities()
            .FindPName(u"customer"_s, false)
            ->Attributes()
            .FindPName(u"email"_s, false)
            ->SetDataLength(200);
        return m;
    }
    // Logon, the setup's OK, and the entities' rows taken to the database
    // and run without the preview (its box left unticked).
    QList<std::function<void(QWidget *)>> EntitiesToTheDatabaseSteps()
    {
        return {LogonStep(), [](QWidget *d) { Child<QAbstractButton>(d, "btnOk")->click(); },
                [this](QWidget *d) {
                    QTreeWidget *t = qobject_cast<TfrmDBCompare *>(d)->List();
                    t->setCurrentItem(Row(t, u"エンティティ"_s));
                    ClickCommand(d, "actExport");
                    ClickLater(d, "btnOk");
                }};
    }
    static QStringList Texts(QTreeWidget *t)
    {
        QStringList out;
        QTreeWidgetItemIterator it(t);
        for (; *it; ++it)
            out << (*it)->text(0);
        return out;
    }
    static QTreeWidgetItem *Row(QTreeWidget *t, const QString &text)
    {
        QTreeWidgetItemIterator it(t);
        for (; *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    }

    // The first value the query gives on the test database.
    QString Ask(const QString &sql)
    {
        TkrQtSqlSession s;
        EXPECT_TRUE(s.connect(dbs.ParamsFor(name))) << s.lastError().text.toStdString();
        auto q = s.open(sql);
        return q && q->next() ? q->value(0).toString() : QString();
    }
    void Exec(const QStringList &sql)
    {
        TkrQtSqlSession s;
        ASSERT_TRUE(s.connect(dbs.ParamsFor(name)));
        for (const QString &line : sql)
            ASSERT_TRUE(s.execute(line)) << line.toStdString() << s.lastError().text.toStdString();
    }
    // The setup: compare every table and view of the schema public.
    static void CompareAllOfPublic(QWidget *d)
    {
        Child<QRadioButton>(d, "rdoCompUser")->click();
        auto *users = Child<QListWidget>(d, "chkUser");
        const QList<QListWidgetItem *> pub = users->findItems(u"public"_s, Qt::MatchExactly);
        ASSERT_FALSE(pub.isEmpty());
        pub.first()->setCheckState(Qt::Checked);
        Child<QAbstractButton>(d, "btnOk")->click();
    }
    // Clicks once the step has returned: what the click opens is then the
    // next step of the ModalSteps, whose timer does not fire inside a step.
    static void ClickLater(QWidget *d, const char *button)
    {
        auto *b = Child<QAbstractButton>(d, button);
        ASSERT_TRUE(b);
        QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
    }
    // Clicks a tool button of the difference window's command bar.
    static void ClickCommand(QWidget *d, const char *action)
    {
        auto *bar = Child<QToolBar>(d, "tolCmd");
        QWidget *button = bar->widgetForAction(Child<QAction>(d, action));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    cattest::TestDatabases dbs;
    QString name, excelAnswer;
    QStringList proposals;
    std::function<QString(QWidget *, const QString &)> savedExcel;
};

// Answers message boxes at the real box as a user does: each check box met
// set as ticks says (left as offered once ticks run out), then OK, or on a
// box with a choice the button of the next answer, clicked. Keeps every text without the room of its
// check boxes and the state each check box was offered in.
struct BoxUser
{
    QList<int> answers;
    QList<bool> ticks;
    QStringList seen;
    QList<bool> offered;
    std::function<void(QMessageBox *)> onCheckDialog;
    TkrMsgBoxHandler previous = krSetMsgBoxHandler([this](const TkrMsgRequest &r) { return Answer(r); });
    BoxUser() = default;
    BoxUser(const BoxUser &) = delete;
    BoxUser &operator=(const BoxUser &) = delete;
    ~BoxUser() { krSetMsgBoxHandler(previous); }

    int Answer(const TkrMsgRequest &r)
    {
        seen << r.text.trimmed();
        std::unique_ptr<QMessageBox> box(krBuildMessageBox(r, QApplication::activeWindow()));
        // Shown for the user but no step of a ModalSteps.
        box->setWindowModality(Qt::NonModal);
        box->show();
        QApplication::processEvents();
        for (QCheckBox *c : box->findChildren<QCheckBox *>()) {
            offered << c->isChecked();
            if (ticks.isEmpty())
                continue;
            const bool want = ticks.takeFirst();
            // On the box and its caption, where a user clicks: the centre of
            // a check box stretched across a wide box lies past its caption.
            if (c->isChecked() != want) {
                QStyleOptionButton opt;
                opt.initFrom(c);
                opt.text = c->text();
                const QRect hit = c->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &opt, c);
                QTest::mouseClick(c, Qt::LeftButton, {}, hit.center());
            }
            EXPECT_EQ(c->isChecked(), want) << "the check box follows the click";
        }
        if (r.checkDialog && onCheckDialog)
            onCheckDialog(box.get());
        // A box with one button takes no answer of the list.
        const bool choice = r.style.buttons.size() > 1;
        const int want = !choice             ? r.style.buttons.value(0, IDOK)
                         : answers.isEmpty() ? IDOK
                                             : answers.takeFirst();
        for (QAbstractButton *b : box->buttons())
            if (b->property("krAnswer").toInt() == want) {
                QTest::mouseClick(b, Qt::LeftButton);
                return krMessageBoxAnswer(box.get(), r);
            }
        ADD_FAILURE() << "no button " << want << " on " << r.text.toStdString();
        return want;
    }
};

// Closes the script runner once its run has ended, keeping its log; asked
// to, first clicks 継続 once, as a user who wants the rest run.
struct RunnerCloser
{
    QString log;
    int closed = 0;
    bool pressContinue = false;
    bool couldContinue = false; // 継続 was enabled when the run stopped
    QString closeCaption;       // that of the button that closed it
    QTimer timer;
    RunnerCloser()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            TfrmSQLExec *run = TfrmSQLExec::Current();
            if (!run || run->Running() || !run->isVisible())
                return;
            if (std::exchange(pressContinue, false)) {
                auto *next = Child<QAbstractButton>(run, "btnOK");
                couldContinue = next->isEnabled();
                QTest::mouseClick(next, Qt::LeftButton);
                return;
            }
            log = run->Log()->text();
            closeCaption = Child<QAbstractButton>(run, "btnCancel")->text();
            ++closed;
            QTest::mouseClick(Child<QAbstractButton>(run, "btnCancel"), Qt::LeftButton);
        });
        timer.start();
    }
};

// The connected module's executor, with a hook after each statement.
struct HookedExecutor : TkrStatementExecutor
{
    std::unique_ptr<TkrStatementExecutor> real = ModuleExecutor(*CatalogueModuleFor(dtPostgreSQL));
    std::function<void()> after;
    QStringList noted; // said on every statement, as a MariaDB server notes a value it changed
    void Exec(const QString &sql) override
    {
        real->Exec(sql);
        if (after)
            after();
    }
    QStringList Warnings() override { return noted; }
};

// The box of a table on the page.
TkrEntity *BoxOf(TkrModelInstance &m, TkrModelView *page, const QString &name)
{
    TkrEntityInstance *e = m.Entities().FindPName(name, false);
    EXPECT_TRUE(e) << name.toStdString();
    return e ? dynamic_cast<TkrEntity *>(e->FindDrawObject(page)) : nullptr;
}

// A box for every table, in a row well below where a test places the ones
// it looks at.
void BoxesInARowBelow(TkrModelInstance &m, TkrModelView *page)
{
    int x = 20;
    for (TkrEntityInstance *e : m.Entities()) {
        auto *b = new TkrEntity(page, e);
        b->SetOrgRect(Bounds(x, 1200, b->OrgWidth(), b->OrgHeight()));
        x += b->OrgWidth() + 60;
    }
}

} // namespace

TEST_F(CompareWindows, ANewUserComparesChoosesDirectionsSearchesAndExportsTheList)
{
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    QApplication::setFont(QFont(family, 9));
    TfrmERD *w = ShopModel();
    TkrModelInstance *m = w->Model()->Instance();
    TkrEntityInstance *customer = m->Entities().FindPName(u"customer"_s, false);
    ASSERT_TRUE(customer);
    customer->Attributes().FindPName(u"email"_s, false)->SetDataLength(200);
    m->SetModified(false);
    gOption.ERDFolder = dir.path() + u'/';
    excelAnswer = dir.path() + u"/list/DB同期.xlsx"_s;
    krtest::MsgBoxScript answers;
    bool compared = false;
    krtest::ModalSteps steps(
        {LogonStep(),
         [&](QWidget *d) {
             EXPECT_EQ(d->windowTitle(), u"データベース同期"_s);
             EXPECT_TRUE(Child<QRadioButton>(d, "rdoDefaultModel")->isChecked());
             EXPECT_TRUE(Child<QRadioButton>(d, "rdoModelOnly")->isChecked());
             EXPECT_FALSE(Child<QWidget>(d, "chkUser")->isEnabled());
             // Users chosen, none ticked: refused, the dialog stays.
             Child<QRadioButton>(d, "rdoCompUser")->click();
             auto *users = Child<QListWidget>(d, "chkUser");
             EXPECT_TRUE(users->isEnabled());
             ASSERT_FALSE(users->findItems(u"public"_s, Qt::MatchExactly).isEmpty());
             Child<QAbstractButton>(d, "btnOk")->click();
             EXPECT_EQ(answers.seen.takeLast(), u"比較対象ユーザーを選択して下さい。"_s);
             EXPECT_TRUE(d->isVisible());
             Child<QRadioButton>(d, "rdoModelOnly")->click();
             auto *pages = Child<QTabWidget>(d, "pagCompare");
             for (int i = 0; i < 2; ++i) {
                 pages->setCurrentIndex(i);
                 QApplication::processEvents();
                 EXPECT_TRUE(d->grab().toImage().save(QCoreApplication::applicationDirPath() +
                                                      u"/krerano-dbcompsetup-%1.png"_s.arg(i)));
             }
             pages->setCurrentIndex(0);
             for (const QString &text : {u"デフォルトの同期方法"_s, u"比較対象ユーザー"_s})
                 EXPECT_TRUE(krtest::drawnInJapaneseFont(text, d->font())) << text.toStdString();
             Child<QAbstractButton>(d, "btnOk")->click();
         },
         [&](QWidget *d) {
             compared = true;
             // What the model cannot carry is counted once and named.
             const QStringList said = answers.seen.takeFirst().split(u'\n');
             EXPECT_EQ(said.value(0), PassedOverText(1));
             ASSERT_EQ(said.size(), 2) << said.join(u'\n').toStdString();
             EXPECT_TRUE(said[1].startsWith(u"  "_s) && said[1].trimmed().size() > 0);
             auto *f = qobject_cast<TfrmDBCompare *>(d);
             ASSERT_TRUE(f);
             QTreeWidget *t = f->List();
             EXPECT_EQ(Texts(t), (QStringList{u"エンティティ"_s, u"public.customer"_s, u"属性"_s, u"email"_s,
                                              u"データタイプ"_s}));
             QTreeWidgetItem *type = Row(t, u"データタイプ"_s);
             ASSERT_TRUE(type);
             EXPECT_EQ(type->text(1), u"VARCHAR(200)"_s);
             EXPECT_EQ(type->text(3), u"VARCHAR(120)"_s);
             EXPECT_EQ(type->data(2, Qt::UserRole).toString(), u"1"_s);
             // A double click steps the direction of the whole column.
             t->setCurrentItem(type);
             QTest::keyClick(t, Qt::Key_Space);
             EXPECT_EQ(Row(t, u"email"_s)->data(2, Qt::UserRole).toString(), u"2"_s);
             EXPECT_EQ(Row(t, u"エンティティ"_s)->data(2, Qt::UserRole).toString(), u"2"_s);
             // Everything ignored: 開始 says nothing is marked.
             t->setCurrentItem(Row(t, u"エンティティ"_s));
             Child<QAction>(d, "actNone")->trigger();
             auto *ok = Child<QAbstractButton>(d, "btnOk");
             ASSERT_TRUE(ok->isEnabled());
             ok->click();
             EXPECT_EQ(answers.seen.takeLast(), u"同期方法が指定されていません。"_s);
             // Searching.
             auto *search = Child<QLineEdit>(d, "txtSearch");
             search->setFocus();
             QTest::keyClicks(search, u"EMAIL"_s);
             t->setCurrentItem(nullptr);
             QTest::keyClick(search, Qt::Key_Return);
             EXPECT_EQ(t->currentItem(), Row(t, u"email"_s));
             // A filter hides and shows rows; they keep their direction.
             t->setCurrentItem(Row(t, u"email"_s));
             Child<QAction>(d, "actImport")->trigger();
             Child<QAction>(d, "actCheckAttribute")->trigger();
             EXPECT_EQ(Texts(t), QStringList()) << "only the column differs";
             Child<QAction>(d, "actCheckAttribute")->trigger();
             EXPECT_EQ(Row(t, u"email"_s)->data(2, Qt::UserRole).toString(), u"1"_s);
             EXPECT_EQ(Row(t, u"エンティティ"_s)->data(2, Qt::UserRole).toString(), u"1"_s);
             // The list as a workbook.
             Child<QAbstractButton>(d, "btnExcel")->click();
             EXPECT_EQ(answers.seen.takeLast(), u"ファイルに出力しました。"_s);
             QApplication::processEvents();
             const QImage img = d->grab().toImage();
             EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-dbcompare.png"_s));
             for (const QString &text : {u"データベース値"_s, u"モデル変更"_s, u"エンティティ"_s})
                 EXPECT_TRUE(krtest::drawnInJapaneseFont(text, d->font())) << text.toStdString();
             Child<QAbstractButton>(d, "btnCancel")->click();
         }});
    Trigger("actDBComp");
    EXPECT_EQ(steps.Taken, 3);
    EXPECT_TRUE(compared);
    EXPECT_EQ(proposals, QStringList{dir.path() + u"/DB同期.xlsx"_s});
    std::unique_ptr<TkrWorkbook> book = TkrWorkbook::Open(excelAnswer);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->ActiveSheet()->Text(6, 1), u"        ┗データタイプ"_s);
    EXPECT_EQ(book->ActiveSheet()->Text(6, 3), u"←"_s);
    EXPECT_EQ(gOption.ERDFolder, dir.path() + u"/list/"_s);
    // The logon's server version is kept with the model's options.
    EXPECT_GE(m->DBOption.DBVersion, 100000);
    // Cancelling changes nothing in the model.
    EXPECT_FALSE(m->Modified());
    EXPECT_EQ(customer->Attributes().FindPName(u"email"_s, false)->DataLength(), 200);
    EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
}

TEST_F(CompareWindows, AModelLikeItsDatabaseHasNoDifference)
{
    ShopModel();
    krtest::MsgBoxScript answers;
    krtest::ModalSteps steps({LogonStep(), [&](QWidget *d) { Child<QAbstractButton>(d, "btnOk")->click(); }});
    Trigger("actDBComp");
    EXPECT_EQ(steps.Taken, 2);
    // The shop holds a definition the model cannot carry: named, and never
    // reported as no difference.
    ASSERT_EQ(answers.seen.size(), 1);
    const QStringList said = answers.seen[0].split(u'\n');
    EXPECT_EQ(said.value(0), PassedOverText(1));
    EXPECT_EQ(said.size(), 2) << "the one passed over is named: " << answers.seen[0].toStdString();
}

// The window, the benchmark job and the live tests' helper compare through
// one set-up: what the window holds once it shows the differences is what
// the job and the helper get for the same kind of connection.
TEST_F(CompareWindows, TheWindowTheJobAndTheTestsSetUpOneComparison)
{
    TkrModelInstance *m = WidenedEmailModel();
    krtest::MsgBoxScript answers;
    QStringList window;
    krtest::ModalSteps steps({LogonStep(), [](QWidget *d) { Child<QAbstractButton>(d, "btnOk")->click(); },
                              [&](QWidget *d) {
                                  window = SetupFacts(qobject_cast<TfrmDBCompare *>(d)->Setup());
                                  Child<QAbstractButton>(d, "btnCancel")->click();
                              }});
    Trigger("actDBComp");
    ASSERT_EQ(steps.Taken, 3);
    EXPECT_TRUE(window.contains(u"server forms 1"_s)) << window.join(u'\n').toStdString();
    EXPECT_TRUE(window.contains(u"schema public"_s)) << window.join(u'\n').toStdString();
    TdmPostgreSQL job;
    EXPECT_EQ(JobSetupFacts(job, *m, dbs.ParamsFor(name)), window);
    cmptest::LiveCompare live;
    ASSERT_TRUE(live.Load(cmptest::kLivePg, {}));
    EXPECT_EQ(SetupFacts(live.setup), window);
}

// An enum and a domain the model keeps in a table's pre-SQL are compared by
// their own rows: a database equal to the model has no difference, and the
// user is not told they were left out of the comparison.
TEST_F(CompareWindows, TypesInPreSqlAreComparedAndAnEqualDatabaseHasNoDifference)
{
    Exec({u"CREATE TYPE mood AS ENUM ('sad', 'ok', 'happy')"_s,
          u"CREATE DOMAIN code5 AS varchar(5) CHECK (VALUE <> '')"_s,
          u"CREATE TABLE diary (id integer GENERATED BY DEFAULT AS IDENTITY (START WITH 100) PRIMARY KEY, "
          u"feeling mood NOT NULL, code code5)"_s});
    ShopModel();
    krtest::MsgBoxScript answers;
    krtest::ModalSteps steps({LogonStep(), [&](QWidget *d) { Child<QAbstractButton>(d, "btnOk")->click(); }});
    Trigger("actDBComp");
    EXPECT_EQ(steps.Taken, 2) << "no difference window";
    // The shop's ON DELETE SET DEFAULT is still named; the types are not.
    EXPECT_EQ(NamedOnce(answers.seen), QStringList{PassedOverText(1)});
}

TEST_F(CompareWindows, AStopOrAKilledConnectionWhileReadingIsSaidAndChangesNothing)
{
    struct Case
    {
        const char *what;
        std::function<void()> act; // done as the first table is read
        QString message;           // the start of what the user is told
    } cases[] = {
        {"stop", [] { Child<QAbstractButton>(TfrmReverseExec::Current(), "btnCancel")->click(); },
         u"データベースの読み込みを中止したため、比較は行われませんでした。"_s},
        {"killed connection",
         [this] {
             auto q = dbs.admin.open(u"select pg_terminate_backend(pid) from pg_stat_activity "
                                     u"where datname = ? and pid <> pg_backend_pid()"_s,
                                     {name});
             ASSERT_TRUE(q && q->next());
         },
         u"データベースとの接続が切れました。"_s},
    };
    TfrmERD *w = ShopModel();
    TkrModelInstance *m = w->Model()->Instance();
    const QString before = cattest::Dump(*m);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m->SetModified(false);
        bool acted = false;
        TfrmDBCompare::ReadLog = [&](const QString &line) {
            if (!acted && line.startsWith(u"public."_s)) {
                acted = true;
                c.act();
            }
        };
        krtest::MsgBoxScript answers;
        answers.answers = {IDYES}; // 処理を中断しますか？
        // A failure stays in the run's log until the user has read it and
        // closes the window.
        QString runLog;
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            TfrmReverseExec *run = TfrmReverseExec::Current();
            if (run && run->Ended()) {
                runLog = run->Log()->text();
                run->close();
            }
        });
        closer.start();
        krtest::ModalSteps steps(
            {LogonStep(), [&](QWidget *d) { Child<QAbstractButton>(d, "btnOk")->click(); }});
        Trigger("actDBComp");
        TfrmDBCompare::ReadLog = {};
        DisconnectAll();
        EXPECT_TRUE(acted);
        EXPECT_EQ(steps.Taken, 2) << "no difference window";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(TfrmReverseExec::Current()) << "the run's window is gone";
        const QStringList told = answers.seen.filter(c.message) + runLog.split(u'\n').filter(c.message);
        EXPECT_EQ(told.size(), 1) << answers.seen.join(u'\n').toStdString() << runLog.toStdString();
        EXPECT_FALSE(m->Modified());
        EXPECT_EQ(cattest::Dump(*m), before);
    }
}

TEST_F(CompareWindows, TheDatabaseTakesTheModelsSideAfterPreviewAndRun)
{
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    QApplication::setFont(QFont(family, 9));
    TfrmERD *w = ShopModel();
    TkrModelInstance *m = w->Model()->Instance();
    m->Entities()
        .FindPName(u"customer"_s, false)
        ->Attributes()
        .FindPName(u"email"_s, false)
        ->SetDataLength(200);
    m->DBOption.DQuote = false;
    m->DBOption.DropSQL = true;
    m->DBOption.ShowSchema = false;
    m->SetModified(false);
    BoxUser user;
    user.answers = {IDYES};
    user.onCheckDialog = [](QMessageBox *box) {
        const QImage img = box->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-dbsync-confirm.png"_s));
        EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 0);
        for (const QString &text : {u"実行するSQL文を確認する"_s, u"データベース同期を行います。"_s})
            EXPECT_TRUE(krtest::drawnInJapaneseFont(text, box->font())) << text.toStdString();
    };
    RunnerCloser closer;
    QString preview;
    krtest::ModalSteps steps(
        {LogonStep(), [](QWidget *d) { Child<QAbstractButton>(d, "btnOk")->click(); },
         [&](QWidget *d) {
             QTreeWidget *t = qobject_cast<TfrmDBCompare *>(d)->List();
             t->setCurrentItem(Row(t, u"エンティティ"_s));
             ClickCommand(d, "actExport");
             EXPECT_EQ(Row(t, u"データタイプ"_s)->data(2, Qt::UserRole).toString(), u"2"_s);
             ClickLater(d, "btnOk");
         },
         [&](QWidget *d) {
             EXPECT_EQ(d->windowTitle(), u"データベース同期 － 実行スクリプトの確認"_s);
             preview = Child<TkrMemo>(d, "txtLog")->text();
             // The user's model keeps its own settings while the preview is open.
             EXPECT_FALSE(m->DBOption.DQuote);
             QApplication::processEvents();
             const QImage img = d->grab().toImage();
             EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-dbsync-preview.png"_s));
             EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 0);
             EXPECT_TRUE(krtest::drawnInJapaneseFont(u"開始"_s, d->font()));
             Child<QAbstractButton>(d, "btnOK")->click();
         }});
    Trigger("actDBComp");
    EXPECT_EQ(steps.Taken, 4);
    EXPECT_TRUE(preview.contains(u"ALTER TABLE \"public\".\"customer\""_s)) << preview.toStdString();
    EXPECT_TRUE(preview.contains(u"VARCHAR(200)"_s)) << preview.toStdString();
    EXPECT_EQ(user.offered, QList<bool>{true}) << "the preview is offered ticked";
    EXPECT_EQ(NamedOnce(user.seen), (QStringList{PassedOverText(1), u"データベース同期を行います。よろしいですか？"_s,
                                      u"データベース同期が完了しました。"_s}));
    // The runner logged the statement and its result, then was closed by the user.
    EXPECT_EQ(closer.closed, 1);
    EXPECT_TRUE(closer.log.contains(u"ALTER TABLE"_s)) << closer.log.toStdString();
    EXPECT_TRUE(closer.log.contains(ResultOkText())) << closer.log.toStdString();
    EXPECT_FALSE(closer.log.contains(ResultErrorText())) << closer.log.toStdString();
    EXPECT_EQ(Ask(u"select character_maximum_length from information_schema.columns "
                  u"where table_name = 'customer' and column_name = 'email'"_s),
              u"200"_s);
    EXPECT_FALSE(m->DBOption.DQuote);
    EXPECT_TRUE(m->DBOption.DropSQL);
    EXPECT_FALSE(m->DBOption.ShowSchema);
    EXPECT_EQ(m->Entities()
                  .FindPName(u"customer"_s, false)
                  ->Attributes()
                  .FindPName(u"email"_s, false)
                  ->DataLength(),
              200);
    // Compared again: nothing differs any more.
    DisconnectAll();
    user.seen.clear();
    krtest::ModalSteps again({LogonStep(), [](QWidget *d) { Child<QAbstractButton>(d, "btnOk")->click(); }});
    Trigger("actDBComp");
    EXPECT_EQ(again.Taken, 2) << "no difference window";
    EXPECT_EQ(NamedOnce(user.seen), QStringList{PassedOverText(1)});
}

// A statement that fails stops the run; the user is told what ran and
// decides whether the model still takes the rows marked for it.
TEST_F(CompareWindows, AFailedScriptIsNeverReportedAsDoneAndTheModelWaitsForTheUser)
{
    const struct
    {
        int answer;     // to the question before the model update
        bool viewTaken; // v_extra in the model afterwards
    } cases[] = {{IDNO, false}, {IDYES, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer == IDYES ? "model updated" : "model kept");
        // The model read before the database took a column and a view over it.
        Exec({u"DROP VIEW IF EXISTS v_extra"_s, u"ALTER TABLE customer DROP COLUMN IF EXISTS extra"_s});
        TfrmERD *w = ShopModel();
        TkrModelInstance *m = w->Model()->Instance();
        Exec({u"ALTER TABLE customer ADD COLUMN extra INTEGER"_s,
              u"CREATE VIEW v_extra AS SELECT customer_id, extra FROM customer"_s});
        BoxUser user;
        // Confirm without the preview; the question before the model update.
        // The failure undoes the script's one transaction and ends the run,
        // so closing the runner asks nothing.
        user.answers = {IDYES, c.answer};
        user.ticks = {false};
        RunnerCloser closer;
        krtest::ModalSteps steps({LogonStep(), [](QWidget *d) { CompareAllOfPublic(d); },
                                  [&](QWidget *d) {
                                      QTreeWidget *t = qobject_cast<TfrmDBCompare *>(d)->List();
                                      QTreeWidgetItem *extra = Row(t, u"extra"_s);
                                      ASSERT_TRUE(extra);
                                      t->setCurrentItem(extra);
                                      ClickCommand(d, "actExport");
                                      ASSERT_TRUE(Row(t, u"public.v_extra"_s));
                                      EXPECT_EQ(Row(t, u"public.v_extra"_s)->data(2, Qt::UserRole).toString(),
                                                u"1"_s);
                                      ClickLater(d, "btnOk");
                                  }});
        Trigger("actDBComp");
        DisconnectAll();
        EXPECT_EQ(steps.Taken, 3) << "no preview";
        EXPECT_EQ(closer.closed, 1);
        EXPECT_TRUE(closer.log.contains(ResultErrorText())) << closer.log.toStdString();
        ASSERT_EQ(user.seen.size(), 4) << user.seen.join(u'\n').toStdString();
        EXPECT_EQ(user.seen[1], u"データベース同期を行います。よろしいですか？"_s);
        // The view that reads the dropped column is made again after the
        // drop and fails; everything before it is undone.
        const QString failure =
            u"エラーのため、データベース同期は途中で中断しました。残りの文は実行されていません。\n"
            u"実行した文: 5 件 ( エラー: 1 件 )\n"
            u"うち 3 件の変更は取り消され、データベースに残っていません。"_s;
        EXPECT_TRUE(user.seen[2].startsWith(failure)) << user.seen[2].toStdString();
        // The session line the script opens with changed nothing that stays.
        EXPECT_FALSE(user.seen[2].contains(u"standard_conforming_strings"_s)) << user.seen[2].toStdString();
        EXPECT_TRUE(user.seen[2].contains(u"すべて取り消されました。"_s)) << user.seen[2].toStdString();
        EXPECT_TRUE(user.seen[2].endsWith(u"\n\nモデル変更を指定した相違点をモデルに反映しますか？"_s));
        EXPECT_TRUE(user.seen[3].startsWith(failure)) << user.seen[3].toStdString();
        EXPECT_TRUE(user.seen[3].endsWith(u"もう一度比較して、残っている相違点を確認してください。"_s));
        EXPECT_EQ(user.seen[3].contains(u"モデルは変更していません。"_s), !c.viewTaken);
        EXPECT_FALSE(user.seen.join(u'\n').contains(u"データベース同期が完了しました。"_s));
        EXPECT_EQ(Ask(u"select count(*) from information_schema.columns "
                      u"where table_name = 'customer' and column_name = 'extra'"_s),
                  u"1"_s)
            << "the column the view needs stays";
        EXPECT_EQ(m->Views().FindPName(u"v_extra"_s, false) != nullptr, c.viewTaken);
        EXPECT_FALSE(
            m->Entities().FindPName(u"customer"_s, false)->Attributes().FindPName(u"extra"_s, false));
    }
}

// A run on which the server noted anything never ends with the plain
// success message: each note is named with its statement.
TEST_F(CompareWindows, TheServersNotesOnTheRunAreNamedAfterIt)
{
    WidenedEmailModel()->SetModified(false);
    TfrmSQLExec::ExecutorFor = [](TkrDatabaseType) {
        auto e = std::make_unique<HookedExecutor>();
        e->noted = {u"Note 1265 Data truncated for column 'email' at row 1"_s};
        return e;
    };
    BoxUser user;
    user.answers = {IDYES};
    user.ticks = {false};
    RunnerCloser closer;
    krtest::ModalSteps steps(EntitiesToTheDatabaseSteps());
    Trigger("actDBComp");
    DisconnectAll();
    EXPECT_EQ(steps.Taken, 3);
    EXPECT_TRUE(
        closer.log.contains(ServerWarningText(u"Note 1265 Data truncated for column 'email' at row 1"_s)))
        << closer.log.toStdString();
    EXPECT_TRUE(closer.log.contains(u"警告のあった文: "_s)) << closer.log.toStdString();
    ASSERT_FALSE(user.seen.isEmpty());
    const QString last = user.seen.last();
    EXPECT_TRUE(last.startsWith(u"データベース同期が完了しましたが、サーバーが次の "_s) &&
                last.contains(u" 件の警告を返しました。値が変わっていないか確認してください。"_s))
        << last.toStdString();
    EXPECT_TRUE(last.contains(u"ALTER TABLE \"public\".\"customer\": Note 1265 Data truncated"_s))
        << last.toStdString();
}

TEST_F(CompareWindows, StoppingTheRunIsSaidWithWhatRan)
{
    TkrModelInstance *m = WidenedEmailModel();
    m->Entities().FindPName(u"tag"_s, false)->Attributes().FindPName(u"label"_s, false)->SetDataLength(40);
    m->SetModified(false);
    // 中止 clicked as the first statement of the transaction has run, after
    // the session line the script opens with.
    TfrmSQLExec::ExecutorFor = [](TkrDatabaseType) {
        auto e = std::make_unique<HookedExecutor>();
        e->after = [ran = 0]() mutable {
            if (++ran == 2)
                if (TfrmSQLExec *run = TfrmSQLExec::Current())
                    QTest::mouseClick(Child<QAbstractButton>(run, "btnCancel"), Qt::LeftButton);
        };
        return e;
    };
    BoxUser user;
    user.answers = {IDYES, IDYES}; // the confirmation, 処理を中断しますか？
    user.ticks = {false};
    krtest::ModalSteps steps(EntitiesToTheDatabaseSteps());
    Trigger("actDBComp");
    EXPECT_EQ(steps.Taken, 3);
    ASSERT_EQ(user.seen.size(), 4) << user.seen.join(u'\n').toStdString();
    EXPECT_EQ(user.seen[2], u"処理を中断しますか？"_s);
    EXPECT_EQ(user.seen[3], u"データベース同期を中止しました。残りの文は実行されていません。\n"
                            u"実行した文: 2 件 ( エラー: 0 件 )\n"
                            u"うち 1 件の変更は取り消され、データベースに残っていません。\n"
                            u"このデータベース同期で実行した変更は、すべて取り消されました。\n\n"
                            u"もう一度比較して、残っている相違点を確認してください。"_s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(TfrmSQLExec::Current());
    const QString widened =
        Ask(u"select count(*) from information_schema.columns where "
            u"(table_name = 'customer' and column_name = 'email' and character_maximum_length = 200) "
            u"or (table_name = 'tag' and column_name = 'label' and character_maximum_length = 40)"_s);
    // The script is one transaction: what ran before the stop is taken back with it.
    EXPECT_EQ(widened, u"0"_s) << "the statement before the stop stayed";
}

// A rebuild whose copy back cannot fill a NOT NULL column fails as a whole:
// the table keeps its rows, and the box the user reads after closing the
// runner says where they are.
//
// The whole script was one transaction: nothing of it is left to continue.
// 継続 stays off, the runner closes without asking, and the box counts what
// was undone; a later rebuild never runs outside the transaction.
TEST_F(CompareWindows, AFailedRebuildNamesTheTableThatHoldsTheRows)
{
    // The rows come once the script is written: asked before, they would name
    // the rebuild instead of letting its copy back fail as it runs.
    Exec({u"CREATE TABLE rebuilt (id INTEGER PRIMARY KEY, code VARCHAR(8) NOT NULL, note VARCHAR(20))"_s,
          u"CREATE TABLE zz_after (id INTEGER PRIMARY KEY, note VARCHAR(20))"_s,
          u"INSERT INTO zz_after VALUES (1, 'x'), (2, 'y')"_s});
    ShopModel();
    // Renamed in the database: the model's column comes back without values.
    Exec({u"ALTER TABLE rebuilt RENAME COLUMN code TO code2"_s});
    // A change after it that would succeed on its own.
    Exec({u"ALTER TABLE zz_after DROP COLUMN note"_s, u"ALTER TABLE zz_after ADD COLUMN added INTEGER"_s,
          u"ALTER TABLE zz_after ADD COLUMN note VARCHAR(20)"_s});
    BoxUser user;
    user.answers = {IDYES}; // the confirmation
    RunnerCloser closer;
    closer.pressContinue = true;
    QString preview;
    krtest::ModalSteps steps({LogonStep(), [](QWidget *d) { Child<QAbstractButton>(d, "btnOk")->click(); },
                              [&](QWidget *d) {
                                  QTreeWidget *t = qobject_cast<TfrmDBCompare *>(d)->List();
                                  ASSERT_TRUE(Row(t, u"public.rebuilt"_s));
                                  t->setCurrentItem(Row(t, u"エンティティ"_s));
                                  ClickCommand(d, "actExport");
                                  ClickLater(d, "btnOk");
                              },
                              // The script is shown first; 開始 runs it.
                              [&](QWidget *d) {
                                  preview = Child<TkrMemo>(d, "txtLog")->text();
                                  Exec({u"INSERT INTO rebuilt VALUES (1, 'a', 'x'), (2, 'b', NULL), (3, 'c', 'z')"_s});
                                  Child<QAbstractButton>(d, "btnOK")->click();
                              }});
    Trigger("actDBComp");
    DisconnectAll();
    EXPECT_EQ(steps.Taken, 4);
    EXPECT_TRUE(preview.contains(u"DROP TABLE \"public\".\"rebuilt\""_s)) << preview.toStdString();
    EXPECT_EQ(closer.closed, 1);
    EXPECT_FALSE(closer.couldContinue) << "継続 after the rollback";
    EXPECT_EQ(closer.closeCaption, u"終了"_s);
    const QString kept = RebuildKeptText(u"\"public\".\"rebuilt\""_s);
    EXPECT_TRUE(closer.log.contains(kept)) << closer.log.toStdString();
    EXPECT_EQ(closer.log.count(ScriptRolledBackText()), 1) << closer.log.toStdString();
    ASSERT_EQ(user.seen.size(), 3) << user.seen.join(u'\n').toStdString();
    EXPECT_TRUE(user.seen[2].startsWith(u"エラーのため、データベース同期は途中で中断しました。"_s))
        << user.seen[2].toStdString();
    EXPECT_TRUE(user.seen[2].contains(kept)) << user.seen[2].toStdString();
    EXPECT_EQ(user.seen[2].count(ScriptRolledBackText()), 1) << user.seen[2].toStdString();
    EXPECT_TRUE(user.seen[2].contains(u"の変更は取り消され、データベースに残っていません。"_s))
        << user.seen[2].toStdString();
    EXPECT_EQ(Ask(u"select count(*) from rebuilt where code2 is not null"_s), u"3"_s);
    EXPECT_EQ(Ask(u"select string_agg(column_name, ',' order by ordinal_position) from "
                  u"information_schema.columns where table_name = 'zz_after'"_s),
              u"id,added,note"_s)
        << "the later rebuild did not run";
    EXPECT_EQ(Ask(u"select count(*) from zz_after"_s), u"2"_s);
    EXPECT_EQ(Ask(u"select count(*) from information_schema.tables where table_name like 'rebuilt\\_%'"_s),
              u"0"_s)
        << "no copy left behind";
}

// Changes the server takes only in the right order or under the model's
// exact names, with rows in the tables: an inherited column both tables lose,
// a foreign key whose name differs from another's only in case, a check that
// does not pass to the children. One run settles them and keeps the rows;
// then the same with a check the rows break, named before the run.
TEST_F(CompareWindows, InheritanceKeysAndChecksSettleInOneRunKeepingTheRows)
{
    Exec({u"CREATE TABLE zz_base (created_at timestamp)"_s, u"CREATE TABLE zz_kid (a1 integer) INHERITS (zz_base)"_s,
          u"CREATE TABLE zz_p (id integer PRIMARY KEY)"_s,
          u"CREATE TABLE zz_c (id integer PRIMARY KEY, a integer, b integer, q integer, "
          u"CONSTRAINT \"Fk_C\" FOREIGN KEY (a) REFERENCES zz_p (id), CONSTRAINT fk_c FOREIGN KEY (b) REFERENCES "
          u"zz_p (id), CONSTRAINT ck_q CHECK (q > 0) NO INHERIT)"_s});
    ShopModel();
    Exec({u"ALTER TABLE zz_base ADD COLUMN e text"_s, u"ALTER TABLE zz_c DROP CONSTRAINT fk_c"_s,
          u"ALTER TABLE zz_c DROP CONSTRAINT ck_q"_s, u"INSERT INTO zz_kid VALUES ('2026-01-01', 7, 'ev')"_s,
          u"INSERT INTO zz_base VALUES ('2026-02-01', 'pe')"_s, u"INSERT INTO zz_p VALUES (1)"_s,
          u"INSERT INTO zz_c VALUES (1, 1, 1, 5)"_s});
    const auto run = [&](int windows) {
        BoxUser user;
        user.answers = {IDYES};
        RunnerCloser closer;
        QString preview;
        krtest::ModalSteps steps({LogonStep(), [](QWidget *d) { Child<QAbstractButton>(d, "btnOk")->click(); },
                                  [&](QWidget *d) {
                                      QTreeWidget *t = qobject_cast<TfrmDBCompare *>(d)->List();
                                      t->setCurrentItem(Row(t, u"エンティティ"_s));
                                      ClickCommand(d, "actExport");
                                      ClickLater(d, "btnOk");
                                  },
                                  [&](QWidget *d) {
                                      preview = Child<TkrMemo>(d, "txtLog")->text();
                                      Child<QAbstractButton>(d, "btnOK")->click();
                                  }});
        Trigger("actDBComp");
        DisconnectAll();
        EXPECT_EQ(steps.Taken, windows);
        EXPECT_FALSE(closer.log.contains(ResultErrorText())) << closer.log.toStdString() << preview.toStdString();
        return user.seen;
    };
    const QStringList seen = run(4);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), u"データベース同期が完了しました。"_s) << seen.join(u'\n').toStdString();
    EXPECT_EQ(Ask(u"select string_agg(x::text, ';' order by x::text) from zz_kid x"_s),
              u"(\"2026-01-01 00:00:00\",7)"_s);
    EXPECT_EQ(Ask(u"select count(*) from zz_base"_s), u"2"_s);
    EXPECT_EQ(Ask(u"select string_agg(conname, ',' order by conname COLLATE \"C\") from pg_constraint where "
                  u"conrelid = 'zz_c'::regclass and contype in ('f', 'c')"_s),
              u"Fk_C,ck_q,fk_c"_s);
    EXPECT_EQ(Ask(u"select count(*) from zz_c"_s), u"1"_s);
    // Compared again: only what the reading names (the shop's, the
    // inheritance, the check kept in the post-SQL).
    BoxUser again;
    krtest::ModalSteps none({LogonStep(), [](QWidget *d) { Child<QAbstractButton>(d, "btnOk")->click(); }});
    Trigger("actDBComp");
    DisconnectAll();
    EXPECT_EQ(none.Taken, 2) << "no difference window";
    // The three named on lines of their own.
    ASSERT_EQ(again.seen.size(), 1) << again.seen.join(u'\n').toStdString();
    EXPECT_TRUE(again.seen[0].startsWith(PassedOverText(3) + u"\n  "_s)) << again.seen[0].toStdString();
    EXPECT_EQ(again.seen[0].count(u'\n'), 3) << again.seen[0].toStdString();

    // The check dropped again, and a row that breaks it: named before the run.
    Exec({u"ALTER TABLE zz_c DROP CONSTRAINT ck_q"_s, u"INSERT INTO zz_c VALUES (2, NULL, NULL, -3)"_s});
    // Nothing is left to run: no preview.
    const QStringList named = run(3);
    ASSERT_FALSE(named.isEmpty());
    EXPECT_NE(named.last(), u"データベース同期が完了しました。"_s) << named.join(u'\n').toStdString();
    EXPECT_TRUE(named.join(u'\n').contains(u"制約 ck_q を満たさない行が 1 行"_s)) << named.join(u'\n').toStdString();
    EXPECT_EQ(Ask(u"select count(*) from zz_c"_s), u"2"_s);
    EXPECT_EQ(Ask(u"select count(*) from pg_constraint where conname = 'ck_q'"_s), u"0"_s);
}

// A table the user drops and a view over it the user leaves ignored: the
// drop would take the view along, so the table stays, and the box after
// the run names what held it.
TEST_F(CompareWindows, AViewLeftIgnoredIsNeverDroppedWithItsTable)
{
    ShopModel();
    Exec({u"CREATE TABLE gone (id INTEGER PRIMARY KEY)"_s, u"INSERT INTO gone VALUES (1), (2)"_s,
          u"CREATE VIEW v_gone AS SELECT id FROM gone"_s});
    BoxUser user;
    user.answers = {IDYES}; // the confirmation
    user.ticks = {false};
    RunnerCloser closer;
    krtest::ModalSteps steps({LogonStep(), [](QWidget *d) { CompareAllOfPublic(d); },
                              [&](QWidget *d) {
                                  QTreeWidget *t = qobject_cast<TfrmDBCompare *>(d)->List();
                                  QTreeWidgetItem *table = Row(t, u"public.gone"_s);
                                  QTreeWidgetItem *view = Row(t, u"public.v_gone"_s);
                                  ASSERT_TRUE(table && view) << Texts(t).join(u'\n').toStdString();
                                  t->setCurrentItem(table);
                                  ClickCommand(d, "actExport");
                                  t->setCurrentItem(view);
                                  ClickCommand(d, "actNone");
                                  ClickLater(d, "btnOk");
                              }});
    Trigger("actDBComp");
    DisconnectAll();
    EXPECT_EQ(steps.Taken, 3);
    ASSERT_FALSE(user.seen.isEmpty());
    const QString last = user.seen.last();
    EXPECT_FALSE(last.startsWith(u"データベース同期が完了しました。"_s)) << last.toStdString();
    EXPECT_TRUE(last.contains(u"ビュー public.v_gone"_s)) << last.toStdString();
    EXPECT_TRUE(last.contains(u"次の 1 件は反映されていません。"_s)) << last.toStdString();
    EXPECT_EQ(Ask(u"select count(*) from pg_views where viewname = 'v_gone'"_s), u"1"_s);
    EXPECT_EQ(Ask(u"select count(*) from gone"_s), u"2"_s);
}

// Rows marked for the model: no script, the update asks before a table of
// the model goes, and what it is not let to do is named.
TEST_F(CompareWindows, TheModelTakesTheDatabasesSideAndAsksBeforeDeleting)
{
    Exec({u"DROP TABLE tag"_s, u"CREATE TABLE shop (shop_id INTEGER PRIMARY KEY, name VARCHAR(30))"_s});
    const struct
    {
        int answer;
        bool tagGone;
    } cases[] = {{IDNO, false}, {IDYES, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tagGone ? "deleted" : "kept");
        TfrmERD *w = krtest::PgSchemaModel(main.get(), dbs.ParamsFor(name), true);
        TkrModelInstance *m = w->Model()->Instance();
        // The model as it was before the database changed.
        ASSERT_FALSE(m->Entities().FindPName(u"tag"_s, false));
        auto *tag = new TkrEntityInstance(m, m->MaxID());
        tag->SetName(u"tag"_s);
        tag->SetPhysicalName(u"tag"_s);
        tag->SetSchema(u"public"_s);
        delete m->Entities().FindPName(u"shop"_s, false);
        m->SetModified(false);
        BoxUser user;
        user.answers = {IDYES, c.answer};
        krtest::ModalSteps steps(
            {LogonStep(), [](QWidget *d) { CompareAllOfPublic(d); },
             [&](QWidget *d) {
                 QTreeWidget *t = qobject_cast<TfrmDBCompare *>(d)->List();
                 EXPECT_EQ(Row(t, u"public.tag"_s)->data(2, Qt::UserRole).toString(), u"1"_s);
                 EXPECT_EQ(Row(t, u"public.shop"_s)->data(2, Qt::UserRole).toString(), u"1"_s);
                 ClickLater(d, "btnOk");
             }});
        Trigger("actDBComp");
        DisconnectAll();
        EXPECT_EQ(steps.Taken, 3) << "no preview without a script";
        EXPECT_TRUE(user.offered.isEmpty()) << "no check box without a script";
        ASSERT_EQ(user.seen.size(), 4) << user.seen.join(u'\n').toStdString();
        EXPECT_EQ(user.seen[1], u"データベース同期を行います。よろしいですか？"_s);
        EXPECT_EQ(
            user.seen[2],
            u"データベースに存在しないエンティティ 1 件とビュー 0 件をモデルから削除します。よろしいですか？"_s);
        if (c.tagGone)
            EXPECT_EQ(user.seen[3], u"データベース同期が完了しました。"_s);
        else
            EXPECT_TRUE(
                user.seen[3].startsWith(u"データベース同期が完了しましたが、次の 1 件は反映されていません。\n"
                                        u"モデルに反映されません: エンティティ > public.tag"_s))
                << user.seen[3].toStdString();
        EXPECT_EQ(m->Entities().FindPName(u"tag"_s, false) == nullptr, c.tagGone);
        TkrEntityInstance *shop = m->Entities().FindPName(u"shop"_s, false);
        ASSERT_TRUE(shop);
        EXPECT_TRUE(shop->Attributes().FindPName(u"name"_s, false));
        EXPECT_TRUE(m->Modified());
        EXPECT_EQ(Ask(u"select count(*) from information_schema.tables where table_name = 'tag'"_s), u"0"_s);
    }
}

// Columns added on the server make a box grow when the model takes the
// database's side: the box below it and the one right of it move away by
// what it grew instead of being covered, the gaps stay, and the lines go
// around the boxes.
TEST_F(CompareWindows, ABoxThatGrowsInTheModelUpdateMakesRoomForItsNeighbours)
{
    TfrmERD *w = ShopModel();
    TkrModelInstance *m = w->Model()->Instance();
    TkrModelView *page = w->Model()->MainModel();
    auto boxOf = [&](const QString &name) { return BoxOf(*m, page, name); };
    // customer at the top left, orders below it, product right of it, the
    // other tables in a row well below them; then the lines.
    BoxesInARowBelow(*m, page);
    TkrEntity *customer = boxOf(u"customer"_s), *orders = boxOf(u"orders"_s), *product = boxOf(u"product"_s);
    ASSERT_TRUE(customer && orders && product);
    const int gap = 40;
    customer->SetOrgRect(Bounds(20, 20, customer->OrgWidth(), customer->OrgHeight()));
    orders->SetOrgRect(Bounds(20, customer->OrgRect().Bottom + gap, orders->OrgWidth(), orders->OrgHeight()));
    product->SetOrgRect(Bounds(customer->OrgRect().Right + gap, 20, product->OrgWidth(), product->OrgHeight()));
    AddMissingLines(page, {});
    const TRect was = customer->OrgRect();
    m->SetModified(false);
    Exec({u"ALTER TABLE customer ADD COLUMN a_much_longer_column_name_than_any_before VARCHAR(200),"
          u" ADD COLUMN rank_code CHAR(2), ADD COLUMN points INTEGER, ADD COLUMN joined_on DATE,"
          u" ADD COLUMN phone VARCHAR(20), ADD COLUMN fax VARCHAR(20)"_s});
    BoxUser user;
    user.answers = {IDYES};
    krtest::ModalSteps steps({LogonStep(), [](QWidget *d) { CompareAllOfPublic(d); },
                              [&](QWidget *d) {
                                  QTreeWidget *t = qobject_cast<TfrmDBCompare *>(d)->List();
                                  ASSERT_TRUE(Row(t, u"public.customer"_s)) << Texts(t).join(u'\n').toStdString();
                                  ClickLater(d, "btnOk");
                              }});
    Trigger("actDBComp");
    DisconnectAll();
    EXPECT_EQ(steps.Taken, 3);
    ASSERT_FALSE(user.seen.isEmpty());
    EXPECT_EQ(user.seen.last(), u"データベース同期が完了しました。"_s) << user.seen.join(u'\n').toStdString();
    ASSERT_TRUE(m->Entities().FindPName(u"customer"_s, false)->Attributes().FindPName(u"fax"_s, false));

    // The same boxes, the grown one where it stood.
    ASSERT_EQ(boxOf(u"customer"_s), customer);
    const TRect now = customer->OrgRect();
    EXPECT_EQ(now.Left, was.Left);
    EXPECT_EQ(now.Top, was.Top);
    ASSERT_GT(now.Bottom, was.Bottom) << "six more rows";
    ASSERT_GT(now.Right, was.Right) << "a longer row";
    EXPECT_EQ(orders->OrgTop() - now.Bottom, gap) << "moved down by what it grew";
    EXPECT_EQ(product->OrgLeft() - now.Right, gap) << "moved right by what it grew";
    krtest::ExpectNoOverlap(page);
    krtest::ExpectLinesClearOfBoxes(page);
}

// Columns added on the server make a box grow into free room, covering no
// box: nothing needs to move, but its link to a box down right now meets
// its side instead of its bottom, and that link goes around the box
// standing between them instead of through it.
TEST_F(CompareWindows, AGrownBoxsLinksGoAroundTheBoxesWhenItCoversNone)
{
    TfrmERD *w = ShopModel();
    TkrModelInstance *m = w->Model()->Instance();
    TkrModelView *page = w->Model()->MainModel();
    auto boxOf = [&](const QString &name) { return BoxOf(*m, page, name); };
    BoxesInARowBelow(*m, page);
    TkrEntity *customer = boxOf(u"customer"_s), *tag = boxOf(u"tag"_s), *orders = boxOf(u"orders"_s);
    ASSERT_TRUE(customer && tag && orders);
    // customer at the top; tag and orders in the row below, right of it,
    // their tops a little above where customer's bottom comes to stand.
    customer->SetOrgRect(Bounds(140, 0, customer->OrgWidth(), customer->OrgHeight()));
    const int top = customer->OrgRect().Bottom + 60;
    tag->SetOrgRect(Bounds(customer->OrgRect().Right + 32, top, tag->OrgWidth(), tag->OrgHeight()));
    orders->SetOrgRect(Bounds(tag->OrgRect().Right + 32, top, orders->OrgWidth(), orders->OrgHeight()));
    AddMissingLines(page, {});
    krtest::ExpectLinesClearOfBoxes(page);
    ASSERT_FALSE(HasFailure()) << "the lines start clear of the boxes";
    const TRect tagWas = tag->OrgRect(), ordersWas = orders->OrgRect(), customerWas = customer->OrgRect();
    m->SetModified(false);
    Exec({u"ALTER TABLE customer ADD COLUMN phone VARCHAR(20), ADD COLUMN birthday DATE,"
          u" ADD COLUMN joined_at TIMESTAMP, ADD COLUMN memo TEXT"_s});
    BoxUser user;
    user.answers = {IDYES};
    krtest::ModalSteps steps({LogonStep(), [](QWidget *d) { CompareAllOfPublic(d); },
                              [&](QWidget *d) {
                                  QTreeWidget *t = qobject_cast<TfrmDBCompare *>(d)->List();
                                  ASSERT_TRUE(Row(t, u"public.customer"_s)) << Texts(t).join(u'\n').toStdString();
                                  ClickLater(d, "btnOk");
                              }});
    Trigger("actDBComp");
    DisconnectAll();
    EXPECT_EQ(steps.Taken, 3);
    ASSERT_FALSE(user.seen.isEmpty());
    EXPECT_EQ(user.seen.last(), u"データベース同期が完了しました。"_s) << user.seen.join(u'\n').toStdString();

    const TRect now = customer->OrgRect();
    ASSERT_EQ(now.Top, customerWas.Top);
    ASSERT_GT(now.Bottom, tagWas.Top) << "four more rows reach down past the tops of the row beside it";
    EXPECT_EQ(tag->OrgRect(), tagWas) << "covered by nothing, it stays";
    EXPECT_EQ(orders->OrgRect(), ordersWas);
    krtest::ExpectNoOverlap(page);
    krtest::ExpectLinesClearOfBoxes(page);
}

// A model written in capitals over PostgreSQL, which folded them: synced in
// the model's direction it takes the database's key and index columns into
// its own, and "削除前に戻る" takes the update back.
TEST_F(CompareWindows, AModelInCapitalsKeepsItsKeyColumnsAndTheUpdateCanBeTakenBack)
{
    TfrmERD *w = ShopModel();
    TkrModelInstance *m = w->Model()->Instance();
    for (TkrEntityInstance *e : m->Entities()) {
        e->SetPhysicalName(e->PhysicalName().toUpper());
        for (TkrAttribute *a : e->Attributes())
            a->SetColumnName(a->ColumnName().toUpper());
        for (TkrIndex *x : e->Indexes())
            x->SetPhysicalName(x->PhysicalName().toUpper());
    }
    for (TkrRelationInstance *r : m->Relations())
        r->SetPhysicalName(r->PhysicalName().toUpper());
    m->SetModified(false);
    Exec({u"ALTER TABLE audit_log DROP CONSTRAINT audit_log_pkey, ADD PRIMARY KEY (id, action)"_s,
          u"ALTER TABLE tag DROP CONSTRAINT uq_tag_code, ADD CONSTRAINT uq_tag_code UNIQUE (code, label)"_s,
          u"CREATE INDEX ix_customer_name ON customer (name, email)"_s});
    auto columns = [](const TkrIndex *x) {
        QStringList out;
        for (const TkrAttribute *a : x->Columns())
            out << a->ColumnName();
        return out;
    };
    auto index = [](TkrEntityInstance *e, const QString &name) -> TkrIndex * {
        for (TkrIndex *x : e->Indexes())
            if (x->PhysicalName().compare(name, Qt::CaseInsensitive) == 0)
                return x;
        return nullptr;
    };
    BoxUser user;
    user.answers = {IDYES};
    krtest::ModalSteps steps({LogonStep(), [](QWidget *d) { Child<QAbstractButton>(d, "btnOk")->click(); },
                              [&](QWidget *d) {
                                  QTreeWidget *t = qobject_cast<TfrmDBCompare *>(d)->List();
                                  ASSERT_TRUE(Row(t, u"public.AUDIT_LOG"_s)) << Texts(t).join(u'\n').toStdString();
                                  EXPECT_FALSE(Row(t, u"public.ORDERS"_s)) << "nothing else differs";
                                  ClickLater(d, "btnOk");
                              }});
    Trigger("actDBComp");
    DisconnectAll();
    EXPECT_EQ(steps.Taken, 3);
    ASSERT_FALSE(user.seen.isEmpty());
    EXPECT_EQ(user.seen.last(), u"データベース同期が完了しました。"_s) << user.seen.join(u'\n').toStdString();
    TkrEntityInstance *audit = m->Entities().FindPName(u"AUDIT_LOG"_s, true);
    ASSERT_TRUE(audit);
    EXPECT_EQ(columns(audit->PrimaryKey()), (QStringList{u"ID"_s, u"ACTION"_s}));
    TkrIndex *code = index(m->Entities().FindPName(u"TAG"_s, true), u"UQ_TAG_CODE"_s);
    ASSERT_TRUE(code);
    EXPECT_EQ(columns(code), (QStringList{u"CODE"_s, u"LABEL"_s}));
    TkrIndex *byName = index(m->Entities().FindPName(u"CUSTOMER"_s, true), u"ix_customer_name"_s);
    ASSERT_TRUE(byName);
    EXPECT_EQ(columns(byName), (QStringList{u"NAME"_s, u"EMAIL"_s}));

    // Taken back: the model as it was before the update, in the window the
    // restore opens in place of the updated one.
    w = nullptr;
    Trigger("actEditDelPaste");
    TfrmERD *restored = main->GetActiveWindow();
    ASSERT_TRUE(restored);
    m = restored->Model()->Instance();
    audit = m->Entities().FindPName(u"AUDIT_LOG"_s, true);
    ASSERT_TRUE(audit);
    EXPECT_EQ(columns(audit->PrimaryKey()), QStringList{u"ID"_s});
    EXPECT_FALSE(index(m->Entities().FindPName(u"CUSTOMER"_s, true), u"ix_customer_name"_s));
}

namespace {

// The same windows over the MariaDB test server; lowerCase: the one that
// folds table names.
class CompareWindowsMariaDB : public krtest::MainWindowFixture
{
protected:
    void OpenServer(const char *env)
    {
        krtest::clearSettingsStore();
        ASSERT_TRUE(dbs.Open(env, u"QMYSQL"_s)) << dbs.Failure().toStdString();
        name = dbs.Create("cmpuimy", u" CHARACTER SET utf8mb4"_s);
    }
    void TearDown() override
    {
        DisconnectAll();
        MainWindowFixture::TearDown();
    }
    void Exec(const QStringList &sql)
    {
        TkrQtSqlSession s;
        ASSERT_TRUE(s.connect(dbs.ParamsFor(name)));
        for (const QString &line : sql)
            ASSERT_TRUE(s.execute(line)) << line.toStdString() << s.lastError().text.toStdString();
    }
    // A new model window holding what the database reads as, unmodified.
    TfrmERD *SchemaModel()
    {
        TfrmERD *w = main->NewModel();
        TkrModelInstance *m = w->Model()->Instance();
        m->DBOption.DBType = dtMySQL;
        m->DBOption.Database = name;
        TdmMySQL reader;
        reader.Connect(dbs.ParamsFor(name));
        ReadSchema(reader, *m, name);
        reader.Disconnect();
        w->Model()->SetModified(false);
        return w;
    }
    std::function<void(QWidget *)> LogonStep()
    {
        return [this](QWidget *d) {
            Child<QComboBox>(d, "cmbDatabaseType")->setCurrentIndex(dtMySQL);
            SetText(d, "txtMySServer", dbs.db.host);
            SetText(d, "txtMySDB", name);
            SetText(d, "txtMySPort", QString::number(dbs.db.port));
            SetText(d, "txtUserName", dbs.db.user);
            SetText(d, "txtPassword", dbs.db.password);
            Child<QAbstractButton>(d, "btnOk")->click();
        };
    }
    // データベース同期 as a user runs it: the logon, the setup as offered,
    // every row to the database, the confirmation answered without the
    // preview, then the answers given; the steps taken.
    int SynchroniseAll(BoxUser &user, const QList<int> &then = {})
    {
        user.answers = QList<int>{IDYES} + then;
        user.ticks = {false};
        krtest::ModalSteps steps(
            {LogonStep(), [](QWidget *d) { Child<QAbstractButton>(d, "btnOk")->click(); }, AllToDatabase()});
        Trigger("actDBComp");
        return steps.Taken;
    }
    // Every row of the difference window to the database's side, then 開始.
    static std::function<void(QWidget *)> AllToDatabase()
    {
        return [](QWidget *d) {
            QTreeWidget *t = qobject_cast<TfrmDBCompare *>(d)->List();
            for (int i = 0; i < t->topLevelItemCount(); ++i) {
                t->setCurrentItem(t->topLevelItem(i));
                auto *bar = Child<QToolBar>(d, "tolCmd");
                QTest::mouseClick(bar->widgetForAction(Child<QAction>(d, "actExport")), Qt::LeftButton);
            }
            auto *b = Child<QAbstractButton>(d, "btnOk");
            QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
        };
    }

    cattest::TestDatabases dbs;
    QString name;
};

} // namespace

// A table dropped while a view of the comparison still reads it: MariaDB
// runs the drop and keeps the view broken. The final box names the view
// and never says the plain success.
TEST_F(CompareWindowsMariaDB, AViewTheRunLeftBrokenIsNamedInTheFinalBox)
{
    OpenServer("KR_TEST_MYSQL");
    Exec({u"CREATE TABLE t (a int PRIMARY KEY, gone int)"_s, u"INSERT INTO t VALUES (1, 2)"_s});
    TfrmERD *w = SchemaModel();
    TkrModelInstance *m = w->Model()->Instance();
    TkrEntityInstance *t = m->Entities().FindPName(u"t"_s, false);
    ASSERT_TRUE(t);
    delete t->Attributes().FindPName(u"gone"_s, false);
    m->SetModified(false);
    BoxUser user;
    user.answers = {IDYES};
    user.ticks = {false};
    // Another connection makes a view over the column while the user is
    // asked to run: the script written before cannot know of it.
    user.onCheckDialog = [this](QMessageBox *) { Exec({u"CREATE VIEW v_b AS SELECT a, gone FROM t"_s}); };
    RunnerCloser closer;
    // Every object of the schema, as a user compares it.
    krtest::ModalSteps steps({LogonStep(),
                              [this](QWidget *d) {
                                  Child<QRadioButton>(d, "rdoCompUser")->click();
                                  auto *users = Child<QListWidget>(d, "chkUser");
                                  const QList<QListWidgetItem *> mine = users->findItems(name, Qt::MatchExactly);
                                  ASSERT_FALSE(mine.isEmpty());
                                  mine.first()->setCheckState(Qt::Checked);
                                  Child<QAbstractButton>(d, "btnOk")->click();
                              },
                              AllToDatabase()});
    Trigger("actDBComp");
    DisconnectAll();
    EXPECT_EQ(steps.Taken, 3);
    EXPECT_EQ(closer.closed, 1);
    EXPECT_FALSE(closer.log.contains(ResultErrorText())) << closer.log.toStdString();
    ASSERT_FALSE(user.seen.isEmpty());
    const QString last = user.seen.last();
    EXPECT_NE(last, u"データベース同期が完了しました。"_s);
    EXPECT_TRUE(last.startsWith(u"データベース同期が完了しましたが、"_s)) << last.toStdString();
    EXPECT_TRUE(last.contains(BrokenViewsText({name + u".v_b"_s}).section(
        u'\n', 0, 0)))
        << last.toStdString();
    EXPECT_TRUE(last.contains(name + u".v_b"_s)) << last.toStdString();
    // With the server's reason: the column it lacks.
    EXPECT_TRUE(last.contains(u"gone"_s)) << last.toStdString();
}

// The same one set-up on MariaDB, where the server says more: the database
// logged on to, its view texts, generated columns, collations and the order
// of index columns.
TEST_F(CompareWindowsMariaDB, TheWindowTheJobAndTheTestsSetUpOneComparison)
{
    OpenServer("KR_TEST_MYSQL");
    Exec({u"CREATE TABLE t (a int PRIMARY KEY, gone int)"_s});
    TfrmERD *w = SchemaModel();
    TkrModelInstance *m = w->Model()->Instance();
    delete m->Entities().FindPName(u"t"_s, false)->Attributes().FindPName(u"gone"_s, false);
    m->SetModified(false);
    krtest::MsgBoxScript answers;
    QStringList window;
    krtest::ModalSteps steps({LogonStep(), [](QWidget *d) { Child<QAbstractButton>(d, "btnOk")->click(); },
                              [&](QWidget *d) {
                                  window = SetupFacts(qobject_cast<TfrmDBCompare *>(d)->Setup());
                                  Child<QAbstractButton>(d, "btnCancel")->click();
                              }});
    Trigger("actDBComp");
    DisconnectAll();
    ASSERT_EQ(steps.Taken, 3);
    for (const QString &said : {u"view texts 1"_s, u"generated columns 1"_s, u"collations read 1"_s})
        EXPECT_TRUE(window.contains(said)) << window.join(u'\n').toStdString();
    TdmMySQL job;
    EXPECT_EQ(JobSetupFacts(job, *m, dbs.ParamsFor(name)), window);
    cmptest::LiveCompare live;
    ASSERT_TRUE(live.Load(cmptest::kLiveMy, {}));
    EXPECT_EQ(SetupFacts(live.setup), window);
}

namespace {

// The connected MariaDB module's executor, refusing the first statement
// that holds the text as the server refuses one.
struct RefusingExecutor : TkrStatementExecutor
{
    std::unique_ptr<TkrStatementExecutor> real = ModuleExecutor(*CatalogueModuleFor(dtMySQL));
    QString refuse;
    bool refused = false;
    void Exec(const QString &sql) override
    {
        if (!refused && sql.contains(refuse)) {
            refused = true;
            throw EkrError(u"refused by the test"_s);
        }
        real->Exec(sql);
    }
    QStringList Warnings() override { return real->Warnings(); }
};

} // namespace

// A user synchronises a database whose column check changed beside two
// table checks, and whose AUTO_INCREMENT moved to a column a unique key
// holds: the run ends with the plain success, the table checks and the
// model's primary key are there and refuse what they must, and a second
// comparison finds nothing.
TEST_F(CompareWindowsMariaDB, TableChecksAndTheModelsKeyStayAsAUserSynchronises)
{
    OpenServer("KR_TEST_MYSQL");
    Exec({u"CREATE TABLE ck (id int PRIMARY KEY, qty int CHECK (qty >= 0), a int, b int, st varchar(10), "
          u"CONSTRAINT ck_ab CHECK (a <= b), CONSTRAINT ck_st CHECK (st IN ('x','y','z')))"_s,
          u"CREATE TABLE ai4 (id int NOT NULL PRIMARY KEY, code int NOT NULL AUTO_INCREMENT, v varchar(10), "
          u"UNIQUE KEY uq_code (code))"_s});
    TfrmERD *w = SchemaModel();
    Exec({u"DROP TABLE ck, ai4"_s,
          u"CREATE TABLE ck (id int PRIMARY KEY, qty int CHECK (qty > 0), a int, b int, st varchar(10), "
          u"CONSTRAINT ck_ab CHECK (a < b), CONSTRAINT ck_st CHECK (st IN ('x','z')))"_s,
          u"INSERT INTO ck SELECT seq, seq, seq, seq + 1, IF(seq % 2, 'x', 'z') FROM seq_1_to_30"_s,
          u"CREATE TABLE ai4 (id int NOT NULL AUTO_INCREMENT PRIMARY KEY, code int NOT NULL, v varchar(10))"_s,
          u"INSERT INTO ai4 (code, v) SELECT seq * 10, CONCAT('v', seq) FROM seq_1_to_30"_s});
    BoxUser user;
    RunnerCloser closer;
    const int taken = SynchroniseAll(user);
    DisconnectAll();
    EXPECT_EQ(taken, 3);
    EXPECT_EQ(closer.closed, 1);
    EXPECT_FALSE(closer.log.contains(ResultErrorText())) << closer.log.toStdString();
    ASSERT_FALSE(user.seen.isEmpty());
    EXPECT_EQ(user.seen.last(), u"データベース同期が完了しました。"_s) << user.seen.join(u'\n').toStdString();
    TkrQtSqlSession s;
    ASSERT_TRUE(s.connect(dbs.ParamsFor(name)));
    auto ask = [&](const QString &sql) {
        auto q = s.open(sql);
        return q && q->next() ? q->value(0).toString() : QString();
    };
    EXPECT_EQ(ask(u"select group_concat(CONSTRAINT_NAME order by CONSTRAINT_NAME) from "
                  u"information_schema.CHECK_CONSTRAINTS where CONSTRAINT_SCHEMA = database() and "
                  u"TABLE_NAME = 'ck'"_s),
              u"ck_ab,ck_st,qty"_s);
    EXPECT_EQ(ask(u"select group_concat(COLUMN_NAME order by ORDINAL_POSITION) from "
                  u"information_schema.KEY_COLUMN_USAGE where TABLE_SCHEMA = database() and TABLE_NAME = 'ai4' "
                  u"and CONSTRAINT_NAME = 'PRIMARY'"_s),
              u"id"_s);
    for (const QString &refused :
         {u"INSERT INTO ck VALUES (100, 1, 3, 2, 'x')"_s, u"INSERT INTO ck VALUES (101, 1, 1, 2, 'q')"_s,
          u"INSERT INTO ck VALUES (102, -1, 1, 2, 'x')"_s, u"INSERT INTO ai4 (id, v) VALUES (1, 'dup')"_s})
        EXPECT_FALSE(s.execute(refused)) << refused.toStdString();
    EXPECT_EQ(ask(u"select count(*) from ck"_s), u"30"_s);
    EXPECT_EQ(ask(u"select count(*) from ai4"_s), u"30"_s);
    s.disconnect();
    // Compared again: no difference window.
    user.seen.clear();
    krtest::ModalSteps again({LogonStep(), [](QWidget *d) { Child<QAbstractButton>(d, "btnOk")->click(); }});
    Trigger("actDBComp");
    DisconnectAll();
    EXPECT_EQ(again.Taken, 2) << "a difference window: " << user.seen.join(u'\n').toStdString();
    EXPECT_TRUE(w->Model()->Instance()->Entities().FindPName(u"ai4"_s, false));
}

// A statement the server refuses in the middle of the run, after the
// foreign key it changes went and before it comes back: the final box
// names the statements that stay and the key the run left gone.
TEST_F(CompareWindowsMariaDB, AStatementRefusedMidRunNamesWhatItLeftGone)
{
    OpenServer("KR_TEST_MYSQL");
    Exec({u"CREATE TABLE p1 (id int PRIMARY KEY)"_s, u"CREATE TABLE p2 (id int PRIMARY KEY)"_s,
          u"CREATE TABLE ch (id int PRIMARY KEY, p int, v varchar(20), "
          u"CONSTRAINT fk_ch FOREIGN KEY (p) REFERENCES p1 (id))"_s});
    SchemaModel();
    Exec({u"DROP TABLE ch"_s,
          u"CREATE TABLE ch (id int PRIMARY KEY, p int, v varchar(10), "
          u"CONSTRAINT fk_ch FOREIGN KEY (p) REFERENCES p2 (id))"_s,
          u"INSERT INTO p1 SELECT seq FROM seq_1_to_30"_s, u"INSERT INTO p2 SELECT seq FROM seq_1_to_30"_s,
          u"INSERT INTO ch SELECT seq, seq, 'v' FROM seq_1_to_30"_s});
    TfrmSQLExec::ExecutorFor = [](TkrDatabaseType) {
        auto e = std::make_unique<RefusingExecutor>();
        e->refuse = u"MODIFY"_s;
        return e;
    };
    BoxUser user;
    RunnerCloser closer;
    // 処理を中断しますか？ as the runner that stopped is closed: yes.
    const int taken = SynchroniseAll(user, {IDYES});
    TfrmSQLExec::ExecutorFor = nullptr;
    DisconnectAll();
    EXPECT_EQ(taken, 3);
    EXPECT_TRUE(closer.log.contains(ResultErrorText())) << closer.log.toStdString();
    ASSERT_FALSE(user.seen.isEmpty());
    const QString last = user.seen.last();
    EXPECT_FALSE(last.contains(u"データベース同期が完了しました。"_s)) << last.toStdString();
    // The statement that stays, and what it left gone.
    EXPECT_TRUE(last.contains(u"DROP FOREIGN KEY"_s)) << last.toStdString();
    EXPECT_TRUE(last.contains(ObjectsGoneText({u"テーブル "_s + name + u".ch の外部キー fk_ch"_s})))
        << last.toStdString();
    TkrQtSqlSession s;
    ASSERT_TRUE(s.connect(dbs.ParamsFor(name)));
    auto q = s.open(u"select count(*) from information_schema.TABLE_CONSTRAINTS where TABLE_SCHEMA = database() "
                    u"and CONSTRAINT_NAME = 'fk_ch'"_s);
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(q->value(0).toInt(), 0) << "the key the box names is gone";
}
