#include "common/newscheck.h"

#include "common/krreg.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <limits>

bool IsInternetConnected()
{
    // Without a reachability backend nothing is known; let the probe itself find out.
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    const QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        return true;
    return info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

TUrlInfo GetUrlInfo(const QString &url, int timeoutMs)
{
    TUrlInfo result;
    const QUrl address(url);
    if (!address.isValid() || address.isRelative())
        return result;

    QNetworkAccessManager manager;
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(address));
    if (!proxies.isEmpty())
        manager.setProxy(proxies.first());

    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = manager.head(request); // owned by manager

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!reply->isFinished()) {
        reply->abort();
        return result;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An error page is not the news file, whatever headers it carries.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        return result;

    const QDateTime modified = reply->header(QNetworkRequest::LastModifiedHeader).toDateTime();
    if (!modified.isValid())
        return result;
    result.LastModified = DateTimeToRegDays(modified.toLocalTime());

    // A missing length (chunked replies) still leaves the time: the time is what tells new news.
    bool ok = false;
    const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
    if (ok && length >= 0 && length <= std::numeric_limits<std::int32_t>::max())
        result.ContentLength = static_cast<std::int32_t>(length);
    return result;
}
