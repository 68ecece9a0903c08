#include "common/newscheck.h"

#include "common/krreg.h"
#include "support/localhttp.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <ctime>
#include <functional>
#include <memory>

namespace {

using krtest::LocalServer;
using krtest::answer;

class NewsCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The probe must reach the loopback server directly.
        for (const char *name : {"http_proxy", "HTTP_PROXY", "TZ"})
            saved.append({name, qgetenv(name)});
        qunsetenv("http_proxy");
        qunsetenv("HTTP_PROXY");
        // Nine hours ahead of universal time, all year.
        qputenv("TZ", "Asia/Tokyo");
        tzset();
    }
    void TearDown() override
    {
        for (const auto &[name, value] : saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
        tzset();
    }
    QList<std::pair<const char *, QByteArray>> saved;
};

TEST_F(NewsCheckTest, HeadersGiveLocalTimeAndLength)
{
    LocalServer server(answer("HTTP/1.1 200 OK\r\n"
                              "Last-Modified: Tue, 01 Apr 2025 00:00:00 GMT\r\n"
                              "Content-Length: 1234\r\n"));
    ASSERT_TRUE(server.listening());
    const TUrlInfo info = GetUrlInfo(server.url());
    EXPECT_TRUE(server.request().startsWith("HEAD /news.txt HTTP/1.1\r\n")) << server.request().constData();
    EXPECT_EQ(info.ContentLength, 1234);
    const QDateTime local = RegDaysToDateTime(info.LastModified);
    EXPECT_EQ(local.date(), QDate(2025, 4, 1));
    EXPECT_EQ(local.time(), QTime(9, 0));
}

TEST_F(NewsCheckTest, FailuresGiveBothFieldsZero)
{
    const struct
    {
        const char *name;
        QByteArray response; // empty: close without answering
    } cases[] = {
        {"404 without Last-Modified", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"},
        {"404 error page with headers",
         "HTTP/1.1 404 Not Found\r\nLast-Modified: Tue, 01 Apr 2025 00:00:00 GMT\r\nContent-Length: 10\r\n"},
        {"no Last-Modified", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n"},
        {"unreadable Last-Modified", "HTTP/1.1 200 OK\r\nLast-Modified: yesterday\r\nContent-Length: 10\r\n"},
        {"closed without answer", {}},
    };
    for (const auto &c : cases) {
        LocalServer server(
            c.response.isEmpty()
                ? LocalServer::Behaviour([](QTcpSocket *socket, const QByteArray &) { socket->abort(); })
                : answer(c.response));
        ASSERT_TRUE(server.listening());
        const TUrlInfo info = GetUrlInfo(server.url());
        EXPECT_EQ(info.LastModified, 0) << c.name;
        EXPECT_EQ(info.ContentLength, 0) << c.name;
    }
}

TEST_F(NewsCheckTest, ChunkedReplyWithoutLengthKeepsTheTime)
{
    LocalServer server(answer("HTTP/1.1 200 OK\r\n"
                              "Last-Modified: Tue, 01 Apr 2025 00:00:00 GMT\r\n"
                              "Transfer-Encoding: chunked\r\n"));
    ASSERT_TRUE(server.listening());
    const TUrlInfo info = GetUrlInfo(server.url());
    EXPECT_NE(info.LastModified, 0);
    EXPECT_EQ(RegDaysToDateTime(info.LastModified).time(), QTime(9, 0));
    EXPECT_EQ(info.ContentLength, 0);
}

TEST_F(NewsCheckTest, ServerThatNeverAnswersTimesOut)
{
    LocalServer server([](QTcpSocket *, const QByteArray &) {});
    ASSERT_TRUE(server.listening());
    const TUrlInfo info = GetUrlInfo(server.url(), 300);
    EXPECT_FALSE(server.request().isEmpty()); // it was asked
    EXPECT_EQ(info.LastModified, 0);
    EXPECT_EQ(info.ContentLength, 0);
}

TEST_F(NewsCheckTest, NoServerOrBadAddress)
{
    quint16 freePort;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        freePort = probe.serverPort();
    }
    for (const QString &url : {QStringLiteral("http://127.0.0.1:%1/news.txt").arg(freePort), QString(),
                               QStringLiteral("not a url"), QStringLiteral("news.txt")}) {
        const TUrlInfo info = GetUrlInfo(url, 2000);
        EXPECT_EQ(info.LastModified, 0) << url.toStdString();
        EXPECT_EQ(info.ContentLength, 0) << url.toStdString();
    }
}

} // namespace
