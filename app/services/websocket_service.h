#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class QWebSocket;

namespace nimbrel {

class MyApp;
class TokenStorage;

// The ticket channel's message stream: every received JSON object except
// "pong", to every current subscriber. It outlives reconnections, so a
// subscription made once keeps receiving.
class TicketMessageStream : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void message(const QJsonObject& message);
};

// The ticket channel: support ticket events over /ws. Ticket screens call
// `connect` with the signed-in user's id each time they start and subscribe
// to `messages()`:
//
//   auto open = WebSocketService::forRoot(app)->connect(userId);
//   QObject::connect(service->messages(), &TicketMessageStream::message, this, &Foo::onTicketEvent);
//
// A failed or ended channel is tried again 3 seconds later, at most 10 times
// in a row; every well-formed message starts the count again. The client
// never closes it.
class WebSocketService : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxReconnectAttempts = 10;

    struct Timing {
        std::chrono::milliseconds heartbeat {30000};
        std::chrono::milliseconds reconnect {3000};
        // A handshake without an answer counts as failed after this long.
        std::chrono::milliseconds handshake {30000};
    };

    WebSocketService(TokenStorage* tokens, QString baseUrl, QObject* parent = nullptr);
    ~WebSocketService() override;
    static WebSocketService* forRoot(MyApp* app);

    // Remembers `userId` and opens the channel unless it is open or being opened.
    QCoro::Task<> connect(QString userId);
    // The stream of received messages. Asking before the first `connect` is a
    // programming error (std::logic_error).
    TicketMessageStream* messages() const;
    // Sends `message` as one text frame when the channel is open; otherwise nothing.
    void sendMessage(const QJsonObject& message);

    bool isConnecting() const { return m_isConnecting; }
    bool isOpen() const;
    int reconnectAttempts() const { return m_reconnectAttempts; }
    bool isReconnectPending() const { return m_reconnectTimer.isActive(); }
    bool isHeartbeatRunning() const { return m_heartbeatTimer.isActive(); }
    std::optional<QString> userId() const { return m_userId; }
    void setTiming(Timing timing);

    // The channel address for a server base URL and a user id.
    static QString _getWebSocketUrl(const QString& baseUrl, const QString& userId);

private:
    void _setupConnection(QWebSocket* socket);
    void _onFrame(const QString& text);
    void _onSocketEnded(QWebSocket* socket);
    void _handleDisconnect();
    void _heartbeat();
    bool _send(const QJsonObject& message);
    void _forgetSocket();

    TokenStorage* m_tokens;
    QString m_baseUrl;
    QWebSocket* m_socket = nullptr; // the channel, open or being opened
    TicketMessageStream* m_stream = nullptr;
    bool m_isConnecting = false;
    int m_reconnectAttempts = 0;
    std::optional<QString> m_userId;
    QTimer m_reconnectTimer;
    QTimer m_heartbeatTimer;
    Timing m_timing;
};

} // namespace nimbrel
