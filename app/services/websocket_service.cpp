#include "websocket_service.h"

#include "my_app.h"
#include "services/token_storage.h"
#include "services/websocket_wait.h"
#include "utils/root_owned.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkRequest>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketHandshakeOptions>

#include <stdexcept>

namespace nimbrel {

WebSocketService::WebSocketService(TokenStorage* tokens, QString baseUrl, QObject* parent)
    : QObject(parent)
    , m_tokens(tokens)
    , m_baseUrl(std::move(baseUrl))
{
    m_reconnectTimer.setSingleShot(true);
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (m_userId)
            connect(*m_userId); // runs on by itself
    });
    QObject::connect(&m_heartbeatTimer, &QTimer::timeout, this, &WebSocketService::_heartbeat);
    setTiming(m_timing);
}

WebSocketService::~WebSocketService()
{
    _forgetSocket();
}

WebSocketService* WebSocketService::forRoot(MyApp* app)
{
    return rootOwned<WebSocketService>(app, app->tokenStorage(), app->config().serverBaseUrl());
}

void WebSocketService::setTiming(Timing timing)
{
    m_timing = timing;
    m_reconnectTimer.setInterval(timing.reconnect);
    m_heartbeatTimer.setInterval(timing.heartbeat);
}

QString WebSocketService::_getWebSocketUrl(const QString& baseUrl, const QString& userId)
{
    QString url = baseUrl;
    if (url.startsWith(QStringLiteral("https://")))
        url = QStringLiteral("wss://") + url.mid(8);
    else if (url.startsWith(QStringLiteral("http://")))
        url = QStringLiteral("ws://") + url.mid(7);
    return url + QStringLiteral("/ws?userId=") + userId;
}

TicketMessageStream* WebSocketService::messages() const
{
    if (!m_stream)
        throw std::logic_error("the ticket channel's message stream exists after the first connect");
    return m_stream;
}

bool WebSocketService::isOpen() const
{
    return m_socket && !m_isConnecting && m_socket->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<> WebSocketService::connect(QString userId)
{
    m_userId = userId;
    if (m_isConnecting || m_socket)
        co_return;
    m_isConnecting = true;
    if (!m_stream)
        m_stream = new TicketMessageStream(this);

    QPointer<WebSocketService> self(this);
    std::optional<QString> token;
    try {
        auto read = m_tokens->readToken();
        token = co_await std::move(read);
    } catch (...) {
        token.reset(); // an unreadable store counts as no token
    }
    if (!self)
        co_return;
    if (!token) {
        m_isConnecting = false;
        co_return;
    }

    QNetworkRequest request(QUrl(_getWebSocketUrl(m_baseUrl, userId)));
    request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    request.setRawHeader("Cookie", "auth_session=" + token->toUtf8());
    QWebSocketHandshakeOptions options;
    options.setSubprotocols({QStringLiteral("websocket")});

    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    // Subscribed before the handshake so that nothing sent right after it is lost.
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
        if (socket == m_socket)
            _onFrame(text);
    });
    socket->open(request, options);

    auto opened = WebSocketWait::open(socket, m_timing.handshake);
    const bool ok = co_await std::move(opened);
    if (!self || socket != m_socket)
        co_return;
    if (!ok) {
        m_isConnecting = false;
        _handleDisconnect();
        co_return;
    }
    _setupConnection(socket);
}

void WebSocketService::_setupConnection(QWebSocket* socket)
{
    m_heartbeatTimer.start(m_timing.heartbeat);
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] { _onSocketEnded(socket); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this, socket](QAbstractSocket::SocketError) { _onSocketEnded(socket); });
    m_isConnecting = false;
}

void WebSocketService::_onFrame(const QString& text)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return; // dropped; the attempt count stays
    const QJsonObject message = document.object();
    QPointer<WebSocketService> self(this);
    if (message.value(QStringLiteral("type")).toString() != QStringLiteral("pong"))
        Q_EMIT m_stream->message(message);
    if (self)
        m_reconnectAttempts = 0;
}

void WebSocketService::_onSocketEnded(QWebSocket* socket)
{
    if (socket == m_socket)
        _handleDisconnect();
}

void WebSocketService::_handleDisconnect()
{
    _forgetSocket();
    m_isConnecting = false;
    m_heartbeatTimer.stop();
    if (!m_userId)
        return;
    if (m_reconnectAttempts >= kMaxReconnectAttempts)
        return; // quiet until a screen connects again
    ++m_reconnectAttempts;
    m_reconnectTimer.start(m_timing.reconnect);
}

void WebSocketService::_heartbeat()
{
    if (!isOpen())
        return;
    if (!_send(QJsonObject {{QStringLiteral("type"), QStringLiteral("ping")}}))
        _handleDisconnect();
}

void WebSocketService::sendMessage(const QJsonObject& message)
{
    _send(message);
}

bool WebSocketService::_send(const QJsonObject& message)
{
    if (!isOpen())
        return false;
    const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    return m_socket->sendTextMessage(text) > 0;
}

void WebSocketService::_forgetSocket()
{
    discardWebSocket(m_socket, this);
}

} // namespace nimbrel
