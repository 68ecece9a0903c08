// The migration guide as a user meets it: opened from "データ移行", its six
// pages with their texts and pictures, every link opening its dialog with
// the links off meanwhile, a failing link saying why, the main window's
// forward engineering locking the links also when it ends in an error, and
// the guide kept and shown again on its first page.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

#include "app/apptestutil.h"
#include "app/fmaindb.h"
#include "app/migratecommands.h"
#include "common/ddbmanager.h"
#include "controls/krstsbar.h"
#include "db/catalogtest.h"
#include "db/dpgs.h"
#include "migrategui/fdatamig.h"
#include "migrategui/fdatamignavi.h"
#include "model/modelinstance.h"
#include "platform/abort.h"
#include "support/cjkcheck.h"
#include "support/testenv.h"

using namespace Qt::StringLiterals;

namespace {

class MigrationGuideTest : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        krtest::clearSettingsStore();
        MainWindowFixture::SetUp();
    }
    void TearDown() override
    {
        TfrmDataMigration::OnShown = nullptr;
        DisconnectAll();
        MainWindowFixture::TearDown();
    }
    TfrmDataMigNavigation *Guide()
    {
        Trigger("actDataMigrate");
        TfrmDataMigNavigation *g = MigrationGuide(main.get());
        EXPECT_TRUE(g && g->isVisible());
        return g;
    }
    // Clicks a link and answers the modal window it opens with the step.
    int ClickLink(TfrmDataMigNavigation *g, const QString &name, QList<std::function<void(QWidget *)>> steps)
    {
        QLabel *link = g->Link(name);
        EXPECT_TRUE(link) << name.toStdString();
        if (!link)
            return 0;
        for (int p = 0; p < g->pagNavi->count(); ++p)
            if (g->pagNavi->widget(p)->isAncestorOf(link))
                g->pagNavi->setCurrentIndex(p);
        krtest::ModalSteps answer(std::move(steps));
        QTest::mouseClick(link, Qt::LeftButton);
        return answer.Taken;
    }
};

// The step that notes whether the links were off, keeps a picture of the
// dialog when asked, and closes it.
std::function<void(QWidget *)> Look(TfrmDataMigNavigation *g, bool &linksOff, const QString &picture = {})
{
    return [g, &linksOff, picture](QWidget *d) {
        linksOff = !g->Link(u"lblReverse"_s)->isEnabled() && !g->btnClose->isEnabled();
        if (!picture.isEmpty()) {
            QApplication::processEvents();
            const QImage img = d->grab().toImage();
            QDir().mkpath(QCoreApplication::applicationDirPath() + u"/migrateguide"_s);
            EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/migrateguide/"_s + picture));
            const QByteArray out = qgetenv("KR_GUIDE_PICTURES_OUT");
            if (!out.isEmpty())
                img.scaled(picture.contains(u"02b"_s) ? QSize(335, 166) : QSize(512, 433), Qt::KeepAspectRatio,
                           Qt::SmoothTransformation)
                    .save(QString::fromLocal8Bit(out) + u'/' + picture);
        }
        static_cast<QDialog *>(d)->reject();
    };
}

} // namespace

TEST_F(MigrationGuideTest, TheCommandShowsTheGuideOnceAndEveryPageIsPictured)
{
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    QApplication::setFont(QFont(family, 9));
    TfrmDataMigNavigation *g = Guide();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->windowTitle(), u"データ移行ナビ"_s);
    EXPECT_EQ(g->size(), QSize(998, 656));
    const QStringList tabs = {u"①リバース"_s, u"②DBのタイプ変更"_s, u"③手動調整"_s,
                              u"④モデル検証"_s, u"⑤フォワード"_s,    u"⑥データ移行"_s};
    ASSERT_EQ(g->pagNavi->count(), tabs.size());
    for (int p = 0; p < tabs.size(); ++p) {
        EXPECT_EQ(g->pagNavi->tabText(p), tabs.at(p));
        g->pagNavi->setCurrentIndex(p);
        QApplication::processEvents();
        const QImage img = g->grab().toImage();
        const QString file = u"krerano-migrateguide-page%1.png"_s.arg(p + 1);
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u'/' + file));
        EXPECT_GT(krtest::inkIn(img, img.rect()).columns, img.width() / 3) << file.toStdString();
        // The picture of the page is there and drawn.
        auto *pic = g->pagNavi->widget(p)->findChild<QLabel *>(u"imgNavi%1"_s.arg(p + 1, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(pic);
        EXPECT_FALSE(pic->pixmap().isNull()) << "page " << p + 1;
        const QImage shown = pic->grab().toImage();
        EXPECT_GT(krtest::inkIn(shown, shown.rect()).columns, 100) << "page " << p + 1;
    }
    const QLabel *hidden = g->Link(u"lblDataTypeChange"_s);
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_EQ(g->Link(u"lblDataMigration"_s)->text(), u"データ移行画面はこちら"_s);
    EXPECT_TRUE(krtest::drawnInJapaneseFont(u"データ移行画面はこちら"_s, g->Link(u"lblDataMigration"_s)->font()));

    // The command again: the same guide to the front, on its page.
    g->pagNavi->setCurrentIndex(3);
    Trigger("actDataMigrate");
    EXPECT_EQ(MigrationGuide(main.get()), g);
    EXPECT_EQ(g->pagNavi->currentIndex(), 3);
    EXPECT_EQ(main->findChildren<TfrmDataMigNavigation *>().size(), 1);

    // Closed while connected; the command closes the connection and starts at ①.
    cattest::TestDatabases pg;
    ASSERT_TRUE(pg.Open("KR_TEST_PG", u"QPSQL"_s)) << pg.Failure().toStdString();
    const QString db = pg.Create("miguide");
    dmPostgreSQL().Connect(pg.ParamsFor(db));
    ASSERT_TRUE(IsAnyConnected());
    QTest::mouseClick(g->btnClose, Qt::LeftButton);
    EXPECT_FALSE(g->isVisible());
    Trigger("actDataMigrate");
    EXPECT_TRUE(g->isVisible());
    EXPECT_EQ(g->pagNavi->currentIndex(), 0);
    EXPECT_FALSE(IsAnyConnected());
    EXPECT_EQ(MainStatusBar(main.get())->PanelText(0), u"データベース未接続"_s);
}

TEST_F(MigrationGuideTest, EveryLinkOpensItsDialogWithTheLinksOff)
{
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    QApplication::setFont(QFont(family, 9));
    TfrmERD *w = main->NewModel();
    TkrModelInstance *m = w->Model()->Instance();
    m->DBOption.DBType = dtPostgreSQL;
    auto *e = new TkrEntityInstance(m, m->MaxID());
    e->SetName(u"顧客"_s);
    e->SetPhysicalName(u"customer"_s);
    w->Model()->SetModified(false);
    TfrmDataMigNavigation *g = Guide();
    ASSERT_TRUE(g);
    krtest::MsgBoxRecorder quiet;
    struct Case
    {
        QString link, picture;
    } cases[] = {
        {u"lblReverse"_s, u"navi01.png"_s},
        {u"lblMdlProperty"_s, u"navi02.png"_s},
        {u"lblObjectNameChange"_s, u"navi03.png"_s},
        {u"lblDataTypeChangeNavi03"_s, {}},
        {u"lblModelValidation"_s, u"navi04.png"_s},
        {u"lblFowardEng"_s, u"navi05.png"_s},
        {u"lblDataMigration"_s, u"navi06.png"_s},
    };
    for (const Case &c : cases) {
        bool linksOff = false;
        const int taken = ClickLink(g, c.link, {Look(g, linksOff, c.picture)});
        EXPECT_EQ(taken, 1) << c.link.toStdString();
        EXPECT_TRUE(linksOff) << c.link.toStdString();
        EXPECT_TRUE(g->Link(c.link)->isEnabled()) << c.link.toStdString();
        EXPECT_TRUE(g->btnClose->isEnabled());
    }
    // The model page of the database type, small, for page ②.
    {
        bool linksOff = false;
        ClickLink(g, u"lblMdlProperty"_s, {[&](QWidget *d) {
                      if (auto *tabs = d->findChild<QTabWidget *>())
                          tabs->setCurrentIndex(tabs->count() > 2 ? 2 : 0);
                      Look(g, linksOff, u"navi02b.png"_s)(d);
                  }});
    }
    // The date functions: the model counts as modified afterwards.
    bool linksOff = false;
    EXPECT_EQ(ClickLink(g, u"lblDateFuncChange"_s, {Look(g, linksOff)}), 1);
    EXPECT_TRUE(linksOff);
    EXPECT_TRUE(w->Model()->Modified());
    EXPECT_TRUE(g->Link(u"lblDateFuncChange"_s)->isEnabled());
}

TEST_F(MigrationGuideTest, AFailingLinkSaysWhyAndNoModelWindowStaysSilent)
{
    TfrmDataMigNavigation *g = Guide();
    ASSERT_TRUE(g);
    // No model window: nothing to open, nothing said, the links on again.
    krtest::MsgBoxScript answers;
    bool linksOff = false;
    EXPECT_EQ(ClickLink(g, u"lblMdlProperty"_s, {Look(g, linksOff)}), 0);
    EXPECT_TRUE(answers.seen.isEmpty());
    EXPECT_TRUE(g->Link(u"lblMdlProperty"_s)->isEnabled());

    // A step that fails says so.
    main->NewModel();
    const auto saved = TfrmDataMigNavigation::ForwardWindow;
    TfrmDataMigNavigation::ForwardWindow = [](TkrModelHost *) { throw EkrError(u"接続できませんでした。"_s); };
    ClickLink(g, u"lblFowardEng"_s, {});
    TfrmDataMigNavigation::ForwardWindow = saved;
    EXPECT_EQ(answers.seen, QStringList{u"接続できませんでした。"_s});
    EXPECT_TRUE(g->Link(u"lblFowardEng"_s)->isEnabled());
    EXPECT_TRUE(g->btnClose->isEnabled());
}

TEST_F(MigrationGuideTest, TheMainWindowsForwardEngineeringLocksTheLinksAlsoAfterAnError)
{
    main->NewModel();
    TfrmDataMigNavigation *g = Guide();
    ASSERT_TRUE(g);
    bool linksOff = false;
    {
        krtest::ModalSteps steps({Look(g, linksOff)});
        Trigger("actDBForward");
        EXPECT_EQ(steps.Taken, 1);
    }
    EXPECT_TRUE(linksOff);
    EXPECT_TRUE(g->Link(u"lblFowardEng"_s)->isEnabled());
    // A dialog that ends in an error still gives the links back.
    main->SetCommand(u"actDBForward"_s, [this] {
        WithGuideLocked(main.get(), [] { throw EkrError(u"失敗"_s); });
    });
    krtest::MsgBoxRecorder quiet;
    try {
        main->Action(u"actDBForward"_s)->trigger();
    } catch (const EkrError &) {
    }
    EXPECT_TRUE(g->Link(u"lblFowardEng"_s)->isEnabled());
    EXPECT_TRUE(g->btnClose->isEnabled());
}
