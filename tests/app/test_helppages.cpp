// The help pages the build puts beside the program: every help context a
// window can ask for opens its own page through the help caller, the menu's
// pages open, and every link of every page leads to a page that is there.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <map>

#include "app/apptestutil.h"
#include "app/fmain.h"
#include "app/helpmenu.h"
#include "controls/krhhelp.h"

using namespace Qt::StringLiterals;

namespace {

QString ReadText(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

// The help contexts the sources hand to the help caller, each with the
// files that name it: the forms' properties and buttons, the lists' and
// comparison windows' setups and the help menu's own topic.
std::map<int, QStringList> ContextsInSources(const QString &src)
{
    static const QRegularExpression forms[] = {
        QRegularExpression(uR"(ShowHelpContext\(\s*(\d+)\s*\))"_s),
        QRegularExpression(uR"(SetFormHelp\([^;]*?,\s*(\d+)\s*\))"_s),
        QRegularExpression(uR"(setProperty\("HelpContext",\s*(\d+)\))"_s),
        QRegularExpression(uR"(HelpContext\w*\s*=\s*(\d+))"_s),
        QRegularExpression(uR"(\bAddButtons\([^;]*?\b(\d{4,5})\s*[,)])"_s),
        QRegularExpression(uR"(StorageListSetup\([^;]*?,\s*(\d{4,5}),)"_s),
        QRegularExpression(uR"(\{u"[^"]*",\s*(\d{4,5}),)"_s), // the default and rule lists' table
        QRegularExpression(uR"(Topic\s*=\s*(\d+))"_s),
    };
    std::map<int, QStringList> out;
    QDirIterator it(src, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString text = ReadText(path);
        if (!text.contains(u"Help"_s) && !text.contains(u"Topic"_s))
            continue;
        for (const QRegularExpression &re : forms)
            for (const QRegularExpressionMatch &m : re.globalMatch(text)) {
                const int context = m.captured(1).toInt();
                if (context > 0)
                    out[context] << QDir(src).relativeFilePath(path);
            }
    }
    return out;
}

class HelpPages : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        help = qEnvironmentVariable("KR_TEST_HELP");
        ASSERT_FALSE(help.isEmpty()) << "KR_TEST_HELP is not set";
        ASSERT_TRUE(QFileInfo(help + u"/index.html"_s).isFile()) << "the build puts the pages in " << help.toStdString();
        // The help caller looks beside the help file the window names.
        main->hlpMain()->SetHelpFile(QFileInfo(help).absolutePath() + u"/krerano.chm"_s);
        main->hlpMain()->SetViewer({[this](const QUrl &u) {
                                        opened << u;
                                        return true;
                                    },
                                    nullptr});
    }
    QUrl Page(const QString &name) const { return QUrl::fromLocalFile(help + u'/' + name); }

    QString help;
    QList<QUrl> opened;
};

TEST_F(HelpPages, EveryContextTheWindowsCallOpensItsOwnPage)
{
    const QString src = QFileInfo(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/../../src"_s).canonicalFilePath();
    ASSERT_FALSE(src.isEmpty());
    const std::map<int, QStringList> contexts = ContextsInSources(src);
    // The windows with a help button or F1 are about fifty.
    ASSERT_GT(contexts.size(), 40u);
    for (const auto &[context, files] : contexts) {
        SCOPED_TRACE(files.join(u' ').toStdString());
        opened.clear();
        boxes.seen.clear();
        ShowHelpContext(quintptr(context));
        EXPECT_TRUE(boxes.seen.isEmpty()) << context << ": " << boxes.seen.value(0).text.toStdString();
        ASSERT_EQ(opened.size(), 1) << context;
        EXPECT_EQ(opened[0], Page(u"%1.html"_s.arg(context)));
        // A page of its own: a title, and for a window what it is for and
        // its usual steps; the help menu's topic tells what is new.
        const QString text = ReadText(opened[0].toLocalFile());
        EXPECT_TRUE(text.contains(u"<h1>"_s)) << context;
        if (files.contains(u"app/helpmenu.cpp"_s)) {
            EXPECT_TRUE(text.contains(u"新機能"_s)) << context;
            continue;
        }
        EXPECT_TRUE(text.contains(u"この画面でできること"_s)) << context;
        EXPECT_TRUE(text.contains(u"操作の流れ"_s)) << context;
    }
}

TEST_F(HelpPages, TheHelpMenuOpensTheContentsWhatIsNewAndItsOwnPages)
{
    Trigger("actHelpContents");
    main->findChild<QAction *>(u"mnuNewFeatures"_s)->trigger();
    for (const TkrHomePage &p : HomePages())
        Trigger(p.Action);
    EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.value(0).text.toStdString();
    QList<QUrl> wanted = {Page(u"index.html"_s), Page(u"50.html"_s)};
    for (const TkrHomePage &p : HomePages())
        wanted << Page(p.Page);
    EXPECT_EQ(opened, wanted);
    // Fault reports and what is new are told by the program's own pages.
    EXPECT_TRUE(ReadText(help + u"/faq.html"_s).contains(u"不具合の報告"_s));
    EXPECT_TRUE(ReadText(help + u"/50.html"_s).contains(u"新機能"_s));
}

// Each link of each page leads to a file of the folder, none out of it;
// every page is reached from the contents.
TEST_F(HelpPages, EveryLinkLeadsToAPageThatIsThere)
{
    static const QRegularExpression link(uR"re((?:href|src)="([^"]*)")re"_s);
    const QStringList pages = QDir(help).entryList({u"*.html"_s}, QDir::Files);
    ASSERT_GT(pages.size(), 40);
    QSet<QString> reached{u"index.html"_s};
    for (const QString &page : pages) {
        const QString text = ReadText(help + u'/' + page);
        EXPECT_TRUE(text.contains(u"<meta charset=\"utf-8\">"_s)) << page.toStdString();
        for (const QRegularExpressionMatch &m : link.globalMatch(text)) {
            const QString target = m.captured(1).section(u'#', 0, 0);
            EXPECT_FALSE(target.contains(u':')) << page.toStdString() << " links out: " << target.toStdString();
            EXPECT_TRUE(QFileInfo(help + u'/' + target).isFile()) << page.toStdString() << " -> " << target.toStdString();
            reached.insert(target);
        }
    }
    for (const QString &page : pages)
        EXPECT_TRUE(reached.contains(page)) << page.toStdString() << " is linked from no page";
}

} // namespace
