#include <gtest/gtest.h>

#include "controls/krhhelp.h"
#include "platform/msgbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct Recorder
{
    QList<QUrl> opened;
    QList<QPair<QPoint, QString>> popups;
    QStringList boxes;
};

class HelpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkdir(QStringLiteral("help"));
        write(QStringLiteral("help/10100.html"), "<p>main</p>");
        write(QStringLiteral("help/index.html"), "<p>index</p>");
        write(QStringLiteral("help/cshelp.txt"), ".topic 500\nFirst line\nSecond line\n.topic 501\nOther\n");
        help.SetHelpFile(dir.filePath(QStringLiteral("app.chm")));
        help.SetViewer({[this](const QUrl &url) {
                            rec.opened.append(url);
                            return true;
                        },
                        [this](const QPoint &pos, const QString &text) {
                            rec.popups.append({pos, text});
                        }});
        previous = krSetMsgBoxHandler([this](const TkrMsgRequest &r) {
            rec.boxes.append(r.text);
            EXPECT_EQ(r.style.icon, TkrMsgIcon::Error);
            return IDOK;
        });
    }
    void TearDown() override { krSetMsgBoxHandler(previous); }
    void write(const QString &name, const char *text)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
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
    help.SetHelpFile(dir.filePath(QStringLiteral("APP.CHM")));
    call(HELP_CONTEXT, 10100, callHelp);
    EXPECT_FALSE(callHelp);
}

TEST_F(HelpTest, WithoutAHelpFileTheProgramNameWithChm)
{
    help.SetHelpFile(QString());
    const QString exe = QCoreApplication::applicationFilePath();
    const QString expected =
        QFileInfo(exe).absolutePath() + u'/' + QFileInfo(exe).completeBaseName() + u".chm";
    EXPECT_EQ(help.CurrentHelpFile(), expected);
}

TEST_F(HelpTest, PopupsFallBackToTheirTextAtTheSetPosition)
{
    bool callHelp = true;
    call(HELP_SETPOPUP_POS, (quintptr(200) << 16) | 100, callHelp);
    EXPECT_EQ(help.PopupPos(), QPoint(100, 200));
    call(HELP_SETPOPUP_POS, 0xFFFFFFFFu, callHelp);
    EXPECT_EQ(help.PopupPos(), QPoint(65535, 65535)); // unsigned halves
    call(HELP_SETPOPUP_POS, (quintptr(200) << 16) | 100, callHelp);

    call(HELP_CONTEXTPOPUP, 500, callHelp);
    ASSERT_EQ(rec.popups.size(), 1);
    EXPECT_EQ(rec.popups[0].first, QPoint(100, 200));
    EXPECT_EQ(rec.popups[0].second, QStringLiteral("First line\nSecond line"));

    call(HELP_CONTEXTPOPUP, 10100, callHelp); // has a page
    EXPECT_EQ(rec.opened.size(), 1);
    call(HELP_CONTEXTPOPUP, 999, callHelp); // neither
    EXPECT_EQ(rec.popups.size(), 1);
    call(77, 1, callHelp); // unknown command
    EXPECT_EQ(rec.opened.size(), 1);
    EXPECT_TRUE(rec.boxes.isEmpty());
}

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
