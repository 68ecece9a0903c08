#pragma once
// A small HTTP server on the loopback address for tests of web probes: each
// request is answered by the given behaviour, in the test's thread, served
// by the caller's event loop. Nothing leaves the machine.

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

namespace krtest {

// A one-request HTTP server on the loopback address. The reply is written by
// the given behaviour; it runs in the test's thread, served by the probe's own event loop.
class LocalServer
{
public:
    using Behaviour = std::function<void(QTcpSocket *socket, const QByteArray &request)>;

    explicit LocalServer(Behaviour behaviour)
        : m_behaviour(std::move(behaviour))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Each connection is answered the same way (the client may retry once).
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    if (buffer->contains("\r\n\r\n"))
                        return; // answered already
                    *buffer += socket->readAll();
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    if (m_request.isEmpty())
                        m_request = *buffer;
                    m_behaviour(socket, *buffer);
                });
            }
        });
        m_listening = m_server.listen(QHostAddress::LocalHost);
    }
    bool listening() const { return m_listening; }
    QString url(const char *path = "/news.txt") const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }
    const QByteArray &request() const { return m_request; }

private:
    QTcpServer m_server;
    Behaviour m_behaviour;
    QByteArray m_request; // the first request

    bool m_listening = false;
};

inline LocalServer::Behaviour answer(const QByteArray &statusAndHeaders)
{
    return [statusAndHeaders](QTcpSocket *socket, const QByteArray &) {
        socket->write(statusAndHeaders + "Connection: close\r\n\r\n");
        socket->flush();
        socket->disconnectFromHost();
    };
}

} // namespace krtest
