/*
 * Drives the help object with WinHelp-style commands and checks which page, pop-up text or error
 * box comes out. The fixture builds a temporary help folder and swaps the page viewer, the pop-up
 * and the message box for recorders, so its tests compare lists instead of windows. The plain
 * tests set no viewer and look at the real help window that ShowHelpContext opens, even from
 * inside a running modal dialog. A constructed THTMLHelp becomes the application's handler until
 * it is destroyed, so each test keeps its own object in scope while it asks for help.
 */
#include <gtest/gtest.h>

#include "controls/krhelpviewer.h"
#include "controls/krhhelp.h"
#include "platform/msgbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

namespace {

// Keeps what the callbacks received in call order. The tests read entries by index, so the order
// of requests is checked as well as their content.
struct Recorder
{
    QList<QUrl> opened;
    QList<QPair<QPoint, QString>> popups;
    QStringList boxes;
};

// Members are destroyed in reverse order, so the temporary folder goes last, after the help object
// that points into it.
class HelpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkdir(QStringLiteral("help"));
        // A context number is looked up as a page of the same name: 10100 leads to
        // help/10100.html.
        write(QStringLiteral("help/10100.html"), "<p>main</p>");
        write(QStringLiteral("help/index.html"), "<p>index</p>");
        // A ".topic" line starts a text that runs up to the next ".topic" line, so 500 owns two
        // lines and 501 one.
        write(QStringLiteral("help/cshelp.txt"), ".topic 500\nFirst line\nSecond line\n.topic 501\nOther\n");
        // No app.chm is ever written. Its name supplies the folder in which "help" is found and
        // the extension that decides whether the object handles the call.
        help.SetHelpFile(dir.filePath(QStringLiteral("app.chm")));
        help.SetViewer({[this](const QUrl &url) {
                            rec.opened.append(url);
                            return true;
                        },
                        [this](const QPoint &pos, const QString &text) {
                            rec.popups.append({pos, text});
                        }});
        // Answering IDOK here keeps a modal box from stopping the test run. The icon check applies
        // to every box that a fixture test raises.
        previous = krSetMsgBoxHandler([this](const TkrMsgRequest &r) {
            rec.boxes.append(r.text);
            EXPECT_EQ(r.style.icon, TkrMsgIcon::Error);
            return IDOK;
        });
    }
    // The handler outlives the test and captures this, so it has to be replaced before the fixture
    // is destroyed.
    void TearDown() override { krSetMsgBoxHandler(previous); }
    // Returns void because ASSERT_TRUE leaves the function with a plain return. The file is closed
    // when f goes out of scope, so its text is on disk once the call returns.
    void write(const QString &name, const char *text)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // The result is handed back unchanged. callHelp goes in and out by reference, and what it
    // holds afterwards tells whether the request was taken.
    bool call(quint16 command, quintptr data, bool &callHelp)
    {
        return help.OnApplicationHelp(command, data, callHelp);
    }

    QTemporaryDir dir;
    THTMLHelp help;
    Recorder rec;
    TkrMsgBoxHandler previous;
};

} // namespace

TEST_F(HelpTest, ContextAndIndexOpenLocalPages)
{
    bool callHelp = true;
    // False comes back for handled and unhandled requests alike, so callHelp is what tells them
    // apart.
    EXPECT_FALSE(call(HELP_CONTEXT, 10100, callHelp));
    EXPECT_FALSE(callHelp);
    call(HELP_INDEX, 0, callHelp);
    call(HELP_FINDER, 0, callHelp);
    ASSERT_EQ(rec.opened.size(), 3);
    EXPECT_EQ(rec.opened[0], QUrl::fromLocalFile(dir.filePath(QStringLiteral("help/10100.html"))));
    EXPECT_EQ(rec.opened[1], QUrl::fromLocalFile(dir.filePath(QStringLiteral("help/index.html"))));
    EXPECT_EQ(rec.opened[2], rec.opened[1]);
    EXPECT_TRUE(rec.boxes.isEmpty());
}

// The recorder is not cleared between the calls, so the counts add up: one box for the missing
// page, a second for the missing folder.
TEST_F(HelpTest, MissingPageOrHelpFolderGivesOneErrorBox)
{
    bool callHelp = true;
    call(HELP_CONTEXT, 4242, callHelp);
    EXPECT_TRUE(rec.opened.isEmpty());
    EXPECT_EQ(rec.boxes.size(), 1);

    QTemporaryDir empty;
    help.SetHelpFile(empty.filePath(QStringLiteral("none.chm")));
    call(HELP_INDEX, 0, callHelp);
    call(HELP_CONTEXTPOPUP, 500, callHelp); // pop-ups stay silent
    EXPECT_TRUE(rec.opened.isEmpty());
    EXPECT_TRUE(rec.popups.isEmpty());
    EXPECT_EQ(rec.boxes.size(), 2);
}

TEST_F(HelpTest, OtherHelpFilesAreLeftToTheCaller)
{
    help.SetHelpFile(dir.filePath(QStringLiteral("app.hlp")));
    bool callHelp = true;
    EXPECT_FALSE(call(HELP_CONTEXT, 10100, callHelp));
    EXPECT_TRUE(callHelp);
    EXPECT_TRUE(rec.opened.isEmpty());
    // The extension is compared without regard to case. callHelp is still true from the .hlp
    // request, so the false expected below must come from this call.
    help.SetHelpFile(dir.filePath(QStringLiteral("APP.CHM")));
    call(HELP_CONTEXT, 10100, callHelp);
    EXPECT_FALSE(callHelp);
}

TEST_F(HelpTest, WithoutAHelpFileTheProgramNameWithChm)
{
    help.SetHelpFile(QString());
    const QString exe = QCoreApplication::applicationFilePath();
    // completeBaseName drops just the last suffix, so a program named a.b.exe would give a.b.chm.
    const QString expected =
        QFileInfo(exe).absolutePath() + u'/' + QFileInfo(exe).completeBaseName() + u".chm";
    EXPECT_EQ(help.CurrentHelpFile(), expected);
}

TEST_F(HelpTest, PopupsFallBackToTheirTextAtTheSetPosition)
{
    bool callHelp = true;
    // The position is packed into one number, x in the low 16 bits and y in the high 16 bits, so
    // this gives (100, 200).
    call(HELP_SETPOPUP_POS, (quintptr(200) << 16) | 100, callHelp);
    EXPECT_EQ(help.PopupPos(), QPoint(100, 200));
    // Both halves are all ones, which would read as -1 if they were taken as signed.
    call(HELP_SETPOPUP_POS, 0xFFFFFFFFu, callHelp);
    EXPECT_EQ(help.PopupPos(), QPoint(65535, 65535)); // unsigned halves
    // Puts the position back, because the pop-up below is expected at (100, 200).
    call(HELP_SETPOPUP_POS, (quintptr(200) << 16) | 100, callHelp);

    call(HELP_CONTEXTPOPUP, 500, callHelp);
    ASSERT_EQ(rec.popups.size(), 1);
    EXPECT_EQ(rec.popups[0].first, QPoint(100, 200));
    EXPECT_EQ(rec.popups[0].second, QStringLiteral("First line\nSecond line"));

    // A page wins over a text: opened grows to 1 while popups stays at 1.
    call(HELP_CONTEXTPOPUP, 10100, callHelp); // has a page
    EXPECT_EQ(rec.opened.size(), 1);
    call(HELP_CONTEXTPOPUP, 999, callHelp); // neither
    EXPECT_EQ(rec.popups.size(), 1);
    call(77, 1, callHelp); // unknown command
    EXPECT_EQ(rec.opened.size(), 1);
    EXPECT_TRUE(rec.boxes.isEmpty());
}

// The first check holds only if no earlier test left a THTMLHelp alive. The block then destroys
// second before first, and no handler remains afterwards.
TEST(Help, LatestCallerIsTheApplicationHandler)
{
    EXPECT_EQ(THTMLHelp::ApplicationHelp(), nullptr);
    {
        THTMLHelp first;
        THTMLHelp second;
        EXPECT_EQ(THTMLHelp::ApplicationHelp(), &second);
    }
    EXPECT_EQ(THTMLHelp::ApplicationHelp(), nullptr);
}

// Without a viewer of the test's own, the pages show in the program's help
// window: no browser needs to be on the machine, and its links lead on.
TEST(Help, PagesShowInTheProgramsOwnWindowAndTheirLinksLeadOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir(QStringLiteral("help"));
    const auto write = [&](const QString &name, const QByteArray &text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(QStringLiteral("help/15400.html"),
          QStringLiteral("<html><head><meta charset=\"utf-8\"><title>スクリプト取込</title></head>"
                         "<body><h1>スクリプト取込</h1><p><a href=\"index.html\">目次へ</a></p></body></html>")
              .toUtf8());
    write(QStringLiteral("help/index.html"),
          QStringLiteral("<html><head><meta charset=\"utf-8\"><title>目次</title></head><body>目次</body></html>").toUtf8());
    QStringList boxes;
    // Boxes are collected instead of shown, and the last line prints their texts if there were
    // any.
    const TkrMsgBoxHandler previous = krSetMsgBoxHandler([&](const TkrMsgRequest &r) {
        boxes << r.text;
        return IDOK;
    });
    {
        // The block destroys the help object before the message box handler is put back.
        THTMLHelp help;
        help.SetHelpFile(dir.filePath(QStringLiteral("app.chm")));
        ShowHelpContext(15400);
        QWidget *w = HelpViewerWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowTitle(), QStringLiteral("スクリプト取込"));
        auto *text = w->findChild<QTextBrowser *>(QStringLiteral("HelpText"));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("スクリプト取込")));
        // The relative name is resolved against the page now shown, which leads to
        // help/index.html.
        text->setSource(QUrl(QStringLiteral("index.html"))); // as a click on the link does
        EXPECT_EQ(w->windowTitle(), QStringLiteral("目次"));
        EXPECT_TRUE(text->isBackwardAvailable());
        // A second request reuses the window.
        ShowHelpContext(15400);
        EXPECT_EQ(HelpViewerWindow(), w);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("スクリプト取込"));
        w->close();
        // Closing the window only schedules its deletion. No event loop runs here, so the pending
        // deletes are carried out by hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(HelpViewerWindow(), nullptr);
    }
    krSetMsgBoxHandler(previous);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

// A help button of a modal dialog: the help window takes clicks while the
// dialog is open (a window of its own would be blocked by the dialog).
TEST(Help, TheHelpWindowOfAModalDialogTakesClicks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir(QStringLiteral("help"));
    for (const auto &[name, title] : {std::pair{"15400.html", "スクリプト取込"}, std::pair{"index.html", "目次"}}) {
        QFile f(dir.filePath(QStringLiteral("help/") + QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // arg replaces both places marked %1, so the title and the body carry the same text.
        f.write(QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title></head><body>%1</body></html>")
                    .arg(QString::fromUtf8(title))
                    .toUtf8());
    }
    THTMLHelp help;
    help.SetHelpFile(dir.filePath(QStringLiteral("app.chm")));
    QDialog dialog;
    // Stays empty if no help window appears, which makes the comparison after exec fail.
    QString titleAfterClick;
    // The timer fires once exec runs its event loop, so help is asked for while the dialog is
    // modal.
    QTimer::singleShot(0, &dialog, [&] {
        ShowHelpContext(15400);
        if (QWidget *w = HelpViewerWindow()) {
            auto *bar = w->findChild<QToolBar *>(QStringLiteral("HelpBar"));
            for (QAction *a : bar ? bar->actions() : QList<QAction *>())
                if (a->text() == QStringLiteral("目次")) {
                    // Through the window, as the system hands a click over: a
                    // window blocked by the dialog does not get it.
                    QWidget *button = bar->widgetForAction(a);
                    // The click goes to the window rather than to the button, so the button's
                    // centre is converted to window coordinates.
                    const QPoint at = button->mapTo(w, button->rect().center());
                    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at);
                }
            titleAfterClick = w->windowTitle();
        }
        // Ends exec whatever happened above; without it the test would never return.
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(titleAfterClick, QStringLiteral("目次"));
    // Help asked from no dialog afterwards shows in a window of its own.
    ShowHelpContext(15400);
    ASSERT_NE(HelpViewerWindow(), nullptr);
    EXPECT_EQ(HelpViewerWindow()->parentWidget(), nullptr);
    // This window has no parent to delete it, so the test does.
    delete HelpViewerWindow();
}

// F1 anywhere in a window shows the page of the window's help context: the
// focused control's own, else the nearest around it that has one.
TEST_F(HelpTest, F1ShowsThePageOfTheFocusedWindow)
{
    write(QStringLiteral("help/11200.html"), "<p>list</p>");
    write(QStringLiteral("help/10300.html"), "<p>editor</p>");
    QDialog list;
    list.setProperty("HelpContext", 11200);
    // Carries no context of its own, so the search from edit has to pass through it to reach the
    // dialog's 11200.
    auto *inner = new QWidget(&list);
    auto *edit = new QLineEdit(inner);
    QDialog editor;
    editor.setProperty("HelpContext", 10300);
    auto *field = new QLineEdit(&editor);
    list.show();
    editor.show();
    QTest::keyClick(edit, Qt::Key_F1);
    QTest::keyClick(field, Qt::Key_F1);
    QTest::keyClick(field, Qt::Key_F1, Qt::ShiftModifier); // not plain F1
    ASSERT_EQ(rec.opened.size(), 2);
    EXPECT_EQ(rec.opened[0], QUrl::fromLocalFile(dir.filePath(QStringLiteral("help/11200.html"))));
    EXPECT_EQ(rec.opened[1], QUrl::fromLocalFile(dir.filePath(QStringLiteral("help/10300.html"))));
    // A window without a context leaves the key alone.
    QWidget plain;
    auto *other = new QLineEdit(&plain);
    plain.show();
    QTest::keyClick(other, Qt::Key_F1);
    EXPECT_EQ(rec.opened.size(), 2);
    EXPECT_TRUE(rec.boxes.isEmpty());
}

// The help window opens whole on the screen, whatever window asked: near
// the bottom of the screen it was pushed below the screen's edge.
TEST(Help, TheHelpWindowOpensOnTheScreen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir(QStringLiteral("help"));
    QFile f(dir.filePath(QStringLiteral("help/15400.html")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body>page</body></html>");
    // f stays in scope for the whole test, so it is closed here to get the page onto the disk
    // before it is loaded.
    f.close();
    THTMLHelp help;
    help.SetHelpFile(dir.filePath(QStringLiteral("app.chm")));
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // The first position leaves a 300 by 200 dialog hanging about 100 pixels over the right edge
    // and 80 over the bottom. The other two put it in the opposite corner and start it at the
    // middle.
    for (const QPoint at : {room.bottomRight() - QPoint(200, 120), room.topLeft(), room.center()}) {
        QDialog dialog;
        dialog.resize(300, 200);
        dialog.move(at);
        // Remains a null rectangle if no window opened, and contains is false for that, so a
        // missing window fails too.
        QRect shown;
        QTimer::singleShot(0, &dialog, [&] {
            ShowHelpContext(15400);
            if (QWidget *w = HelpViewerWindow())
                shown = w->frameGeometry();
            dialog.reject();
        });
        dialog.exec();
        EXPECT_TRUE(room.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                          << shown.height() << " on " << room.width() << "x" << room.height();
        // An open window would be reused by the next request, so each position starts without one.
        delete HelpViewerWindow();
    }
}
