// Comparing a model with its live database as a user does it: データベース同期,
// the logon, the setup, the difference window with its directions, filters,
// searches and the difference list.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "../db/catalogtest.h"
#include "app/apptestutil.h"
#include "common/ddbmanager.h"
#include "common/kroption.h"
#include "compare/databaseside.h"
#include "comparegui/fdbcompare.h"
#include "controls/krmemo.h"
#include "reversegui/freverseexec.h"
#include "controls/krstdcombo.h"
#include "db/dpgs.h"
#include "db/schemareader.h"
#include "diagram/model.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "platform/workbook.h"
#include "support/cjkcheck.h"
#include "support/testenv.h"

using namespace Qt::StringLiterals;

namespace {

using krtest::Child;
using krtest::SetText;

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
        TfrmDBCompare::ExcelDialog = savedExcel;
        DisconnectAll();
        DbProgramState().flgTrgReverse = false;
        MainWindowFixture::TearDown();
    }
    // A model window holding what the shop schema reads as, triggers included.
    TfrmERD *ShopModel() { return krtest::PgSchemaModel(main.get(), dbs.ParamsFor(name), true); }
    // The logon dialog filled with the test database.
    std::function<void(QWidget *)> LogonStep() { return krtest::PgLogonStep(dbs.db, name); }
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

    cattest::TestDatabases dbs;
    QString name, excelAnswer;
    QStringList proposals;
    std::function<QString(QWidget *, const QString &)> savedExcel;
};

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
    krtest::ModalSteps steps({LogonStep(),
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
                                      EXPECT_TRUE(d->grab().toImage().save(
                                          QCoreApplication::applicationDirPath() +
                                          u"/krerano-dbcompsetup-%1.png"_s.arg(i)));
                                  }
                                  pages->setCurrentIndex(0);
                                  for (const QString &text : {u"デフォルトの同期方法"_s, u"比較対象ユーザー"_s})
                                      EXPECT_TRUE(krtest::drawnInJapaneseFont(text, d->font())) << text.toStdString();
                                  Child<QAbstractButton>(d, "btnOk")->click();
                              },
                              [&](QWidget *d) {
                                  compared = true;
                                  EXPECT_EQ(answers.seen.takeFirst(), PassedOverText(1))
                                      << "what the model cannot carry is named once";
                                  auto *f = qobject_cast<TfrmDBCompare *>(d);
                                  ASSERT_TRUE(f);
                                  QTreeWidget *t = f->List();
                                  EXPECT_EQ(Texts(t), (QStringList{u"エンティティ"_s, u"public.customer"_s,
                                                                   u"属性"_s, u"email"_s, u"データタイプ"_s}));
                                  QTreeWidgetItem *type = Row(t, u"データタイプ"_s);
                                  ASSERT_TRUE(type);
                                  EXPECT_EQ(type->text(1), u"VARCHAR(200)"_s);
                                  EXPECT_EQ(type->text(3), u"VARCHAR(120)"_s);
                                  EXPECT_EQ(type->data(2, Qt::UserRole).toString(), u"1"_s);
                                  EXPECT_FALSE(Child<QAbstractButton>(d, "btnOk")->isEnabled())
                                      << "marked rows wait for the synchronisation";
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
                                  EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() +
                                                       u"/krerano-dbcompare.png"_s));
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
    EXPECT_EQ(answers.seen, QStringList{PassedOverText(1)});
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
        krtest::ModalSteps steps({LogonStep(), [&](QWidget *d) { Child<QAbstractButton>(d, "btnOk")->click(); }});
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
