#pragma once

// Support for the live channel tests: the demo accounts of the real server
// (from demo_accounts.h), and small stand-ins for the server side of /ws
// where the real server cannot stage a situation on demand: a WebSocket
// server that records handshakes and frames and sends what a test scripts,
// and a TCP listener that counts connection attempts and hangs up before any
// handshake.

#include "demo_accounts.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>

#include <functional>

namespace nimbrel::test {

struct Handshake {
    QUrl url;
    QByteArray authorization;
    QByteArray cookie;
    QByteArray protocols;
};

class ScriptedWsServer {
public:
    explicit ScriptedWsServer(const QHostAddress& address = QHostAddress::LocalHost)
        : m_server(QStringLiteral("scripted"), QWebSocketServer::NonSecureMode)
    {
        m_server.setSupportedSubprotocols({QStringLiteral("websocket")});
        m_server.listen(address, 0);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server, [this] {
            while (QWebSocket* socket = m_server.nextPendingConnection()) {
                const QNetworkRequest request = socket->request();
                m_handshakes.append({socket->requestUrl(), request.rawHeader("Authorization"),
                    request.rawHeader("Cookie"), request.rawHeader("Sec-WebSocket-Protocol")});
                m_sockets.append(socket);
                QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                    [this](const QString& text) { m_received.append(text); });
                QObject::connect(socket, &QWebSocket::disconnected, socket, [socket] { socket->deleteLater(); });
                if (onConnection)
                    onConnection(socket, m_handshakes.size());
            }
        });
    }
    ~ScriptedWsServer()
    {
        for (const auto& socket : std::as_const(m_sockets))
            if (socket)
                socket->abort();
    }

    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const
    {
        return QStringLiteral("http://%1:%2").arg(m_server.serverAddress().toString()).arg(port());
    }
    // Runs for every accepted connection (1 for the first).
    std::function<void(QWebSocket*, int)> onConnection;

    int connectionCount() const { return static_cast<int>(m_handshakes.size()); }
    int openCount() const
    {
        int open = 0;
        for (const auto& socket : m_sockets)
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                ++open;
        return open;
    }
    const QList<Handshake>& handshakes() const { return m_handshakes; }
    const QStringList& received() const { return m_received; }
    // Sends to the newest open connection.
    void send(const QString& text)
    {
        for (auto it = m_sockets.rbegin(); it != m_sockets.rend(); ++it)
            if (*it && (*it)->state() == QAbstractSocket::ConnectedState) {
                (*it)->sendTextMessage(text);
                return;
            }
    }
    void closeAll()
    {
        for (const auto& socket : std::as_const(m_sockets))
            if (socket)
                socket->close();
    }

private:
    QWebSocketServer m_server;
    QList<Handshake> m_handshakes;
    QList<QPointer<QWebSocket>> m_sockets;
    QStringList m_received;
};

// Accepts TCP connections and closes them at once: every WebSocket handshake fails.
class HangUpServer {
public:
    HangUpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++m_attempts;
                socket->close();
                socket->deleteLater();
            }
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    int attempts() const { return m_attempts; }

private:
    QTcpServer m_server;
    int m_attempts = 0;
};

} // namespace nimbrel::test
