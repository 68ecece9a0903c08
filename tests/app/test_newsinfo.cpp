// The product-news mark against a news file served on the loopback address.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "app/newsinfo.h"
#include "common/krreg.h"
#include "support/localhttp.h"
#include "support/msgboxrecorder.h"
#include "support/testenv.h"

using namespace Qt::StringLiterals;

namespace {

// Keeps each test away from the machine's own settings and the network: the store is cleared, the
// proxy variable removed, and the static FileUrl and PageUrl, shared by the whole process, are
// saved here and put back in TearDown. What the object under test does is read from marks and
// opened, which its callbacks fill.
class NewsInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        krtest::clearSettingsStore();
        savedProxy = qgetenv("http_proxy");
        qunsetenv("http_proxy");
        savedFile = TkrNewsInfo::FileUrl();
        savedPage = TkrNewsInfo::PageUrl();
        TkrNewsInfo::PageUrl() = u"http://127.0.0.1:9/page"_s;
    }
    void TearDown() override
    {
        TkrNewsInfo::FileUrl() = savedFile;
        TkrNewsInfo::PageUrl() = savedPage;
        if (!savedProxy.isNull())
            qputenv("http_proxy", savedProxy);
    }
    // The callbacks hold this, so the returned object must not outlive the fixture. The connection
    // answer is captured by value and stays fixed for that object.
    TkrNewsInfo News(bool connected = true)
    {
        TkrNewsInfo n({[this](bool on) { marks << on; }, [this](const QString &url) { opened << url; },
                       [connected] { return connected; }});
        n.TimeoutMs = 1500;
        return n;
    }
    static bool Stored(QDateTime *value)
    {
        TkrRegistry reg;
        // A missing key or value returns false and leaves *value as it was, so callers check the
        // result before reading the time.
        if (!reg.OpenKey(u"\\Software\\Zentavo\\KRER20"_s, false) || !reg.ValueExists(u"NewKrInfoTime"_s))
            return false;
        *value = reg.GetDateTime(u"NewKrInfoTime"_s, QDateTime());
        return true;
    }

    QByteArray savedProxy;
    QString savedFile, savedPage;
    QList<bool> marks;
    QStringList opened;
};

const QByteArray kHeaders = "HTTP/1.1 200 OK\r\nLast-Modified: Tue, 01 Dec 2026 03:00:00 GMT\r\n"
                            "Content-Length: 12\r\n";

TEST_F(NewsInfoTest, NewerNewsIsMarkedUntilOpened)
{
    krtest::LocalServer server(krtest::answer(kHeaders));
    ASSERT_TRUE(server.listening());
    TkrNewsInfo::FileUrl() = server.url();
    {
        // The inner scope destroys this object before the next one is made, so the second check
        // can know the opened news only from the settings store.
        TkrNewsInfo n = News();
        krtest::MsgBoxRecorder boxes;
        n.KrInfoCheck();
        EXPECT_TRUE(n.ExistNewKrInfo());
        EXPECT_EQ(marks, QList<bool>{true});
        EXPECT_TRUE(boxes.seen.isEmpty());
        n.mnuKrInfoClick();
        EXPECT_EQ(marks, (QList<bool>{true, false}));
        EXPECT_EQ(opened, QStringList{TkrNewsInfo::PageUrl()});
        QDateTime stored;
        ASSERT_TRUE(Stored(&stored));
        // Compared in UTC because the header gives GMT: 03:00 on 1 December 2026, whatever the
        // local zone.
        EXPECT_EQ(stored.toUTC(), QDateTime(QDate(2026, 12, 1), QTime(3, 0), Qt::UTC));
    }
    // The next start with the same file: no mark.
    marks.clear();
    TkrNewsInfo again = News();
    again.KrInfoCheck();
    EXPECT_FALSE(again.ExistNewKrInfo());
    // News already seen is reported as an explicit false, unlike a failed request, which leaves
    // marks empty.
    EXPECT_EQ(marks, QList<bool>{false});
}

TEST_F(NewsInfoTest, UnreachableServerChangesNothingWithinItsTimeOut)
{
    // A server that never answers.
    krtest::LocalServer silent([](QTcpSocket *, const QByteArray &) {});
    ASSERT_TRUE(silent.listening());
    TkrNewsInfo::FileUrl() = silent.url();
    TkrNewsInfo n = News();
    krtest::MsgBoxRecorder boxes;
    QElapsedTimer t;
    t.start();
    n.KrInfoCheck();
    // The limit is the 1500 ms time-out from News() plus 2000 ms of slack for a slow machine, 3500
    // ms in all.
    EXPECT_LT(t.elapsed(), 1500 + 2000);
    EXPECT_FALSE(n.ExistNewKrInfo());
    EXPECT_TRUE(marks.isEmpty());
    EXPECT_TRUE(boxes.seen.isEmpty());
    QDateTime stored;
    EXPECT_FALSE(Stored(&stored));
    // A click still opens the page and stores nothing.
    n.mnuKrInfoClick();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_FALSE(Stored(&stored));
}

TEST_F(NewsInfoTest, NoConnectionSaysSoOnce)
{
    TkrNewsInfo n = News(false);
    krtest::MsgBoxRecorder boxes;
    n.KrInfoCheck();
    n.KrInfoCheck(); // only the first start-up check runs without a connection
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_TRUE(boxes.seen[0].text.startsWith(u"インターネットに繋がりませんでした。"_s));
    n.mnuKrInfoClick();
    // The start-up message is held back after the first time, but a click reports the missing
    // connection itself, which makes the second box.
    ASSERT_EQ(boxes.seen.size(), 2);
    EXPECT_EQ(boxes.seen[1].text, u"インターネットに接続できませんでした。"_s);
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
