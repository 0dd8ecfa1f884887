/*
 * Keeps one WebSocket to the server open and turns its text frames into listener and hook calls.
 * connect() takes the session id from the API service's cookie, opens the socket and waits for the
 * handshake; a failure on the way, or a later end of the socket, starts the reconnect timer, which
 * calls connect() again. m_attempt and m_socket keep overlapping calls apart: a coroutine that
 * resumes after a newer connect() or disconnect() sees another number and stops. Frames pass
 * through _handleMessage to _dispatch, which picks the listener list and hook by the type field.
 */
#include "realtime_service.h"

#include "my_app.h"
#include "services/api_service.h"
#include "services/websocket_wait.h"
#include "utils/owned_pause.h"
#include "utils/root_owned.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QUrl>
#include <QtWebSockets/QWebSocket>

#include <stdexcept>

namespace nimbrel {

namespace {

const QString kSessionCookieName = QStringLiteral("auth_session=");

} // namespace

RealtimeService::RealtimeService(ApiService* api, QObject* parent)
    : QObject(parent)
    , m_api(api)
{
    // One shot, because every failed attempt arms the timer again through _scheduleReconnect.
    m_reconnectTimer.setSingleShot(true);
    m_reconnectTimer.setInterval(m_timing.reconnect);
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (!m_isConnected)
            connect(); // runs on by itself
    });
    m_pingTimer.setInterval(m_timing.ping);
    QObject::connect(&m_pingTimer, &QTimer::timeout, this, &RealtimeService::_sendPing);
}

RealtimeService::~RealtimeService()
{
    // Dropping the socket may resume a waiting connect() while the QPointer to this object is
    // still set; the new number makes it give up.
    ++m_attempt;
    _dropSocket();
}

RealtimeService* RealtimeService::forRoot(MyApp* app)
{
    return rootOwned<RealtimeService>(app, app->apiService());
}

void RealtimeService::setTiming(Timing timing)
{
    // The ping and reconnect timers take the new intervals here; cookieRecheck and handshake are
    // read when the next wait begins.
    m_timing = timing;
    m_reconnectTimer.setInterval(timing.reconnect);
    m_pingTimer.setInterval(timing.ping);
}

QString RealtimeService::_getWebSocketUrl(const QString& baseUrl)
{
    const QUrl url(baseUrl);
    const QString scheme = url.scheme() == QStringLiteral("https") ? QStringLiteral("wss") : QStringLiteral("ws");
    QString host = url.host();
    // QUrl::host() returns an IPv6 address without its brackets, and they must be put back before
    // a port or path can follow.
    if (host.contains(u':'))
        host = u'[' + host + u']';
    int port = url.port(-1);
    // A base URL without a port gets its scheme's default, or 0 for an unknown scheme. All of
    // these leave the port out of the result below, while an https base with port 8443 gives wss
    // and keeps :8443 before /ws.
    if (port < 0)
        port = url.scheme() == QStringLiteral("https") ? 443 : url.scheme() == QStringLiteral("http") ? 80 : 0;

    // A local host gets port 7777 whatever port the base URL names: localhost:3000 becomes
    // localhost:7777/ws.
    if (host == QStringLiteral("localhost") || host == QStringLiteral("127.0.0.1"))
        return scheme + QStringLiteral("://") + host + QStringLiteral(":7777/ws");
    if (port == 0 || port == 80 || port == 443)
        return scheme + QStringLiteral("://") + host + QStringLiteral("/ws");
    return scheme + QStringLiteral("://") + host + u':' + QString::number(port) + QStringLiteral("/ws");
}

std::optional<QString> RealtimeService::sessionIdFromCookie(const QString& cookie)
{
    if (!cookie.contains(kSessionCookieName))
        return std::nullopt;
    const QStringList pieces = cookie.split(u';');
    for (const QString& piece : pieces) {
        const QString pair = piece.trimmed();
        // Checked for each trimmed pair, since the name may also sit inside another one.
        // "theme=dark; auth_session=abc" gives "abc", while "my_auth_session=abc" alone gives
        // nothing.
        if (pair.startsWith(kSessionCookieName))
            return pair.mid(kSessionCookieName.size());
    }
    return std::nullopt;
}

QCoro::Task<> RealtimeService::connect()
{
    if (m_isConnected)
        co_return;
    QPointer<RealtimeService> self(this);
    // Taken before the first wait. After each co_await below, self is checked first and then this
    // number, because the service may be gone or a newer call may have taken over.
    const quint64 attempt = ++m_attempt;
    // An earlier attempt still waiting for its handshake gives way to this one.
    _dropSocket();

    std::optional<QString> cookie;
    try {
        if (!m_api)
            throw std::runtime_error("no API service");
        auto initialize = m_api->initialize();
        co_await std::move(initialize);
        if (!self || !_isCurrent(attempt))
            co_return;
        // m_api is a QPointer and may have become null during the wait, so it is tested again.
        if (!m_api)
            throw std::runtime_error("no API service");
        cookie = m_api->sessionCookie();
        // The cookie gets one more look after a short pause; if it is still missing, the reconnect
        // timer takes over.
        if (!cookie) {
            auto pause = OwnedPause(this, m_timing.cookieRecheck);
            co_await std::move(pause);
            if (!self || !_isCurrent(attempt))
                co_return;
            if (m_api)
                cookie = m_api->sessionCookie();
        }
    } catch (...) {
        // An attempt that has been replaced must not arm the timer, as the newer call decides what
        // happens next.
        if (!self || !_isCurrent(attempt))
            co_return;
        _scheduleReconnect();
        co_return;
    }

    // A cookie text without a session pair is treated like a missing cookie: no socket is made,
    // only a later retry.
    const std::optional<QString> sessionId = cookie ? sessionIdFromCookie(*cookie) : std::nullopt;
    if (!sessionId) {
        _scheduleReconnect();
        co_return;
    }

    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Set before the handshake so that a newer connect() or disconnect() can find this socket and
    // drop it.
    m_socket = socket;
    // Subscribed before the handshake so that nothing sent right after it is lost.
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
        if (socket == m_socket)
            _handleMessage(text);
    });
    const QUrl url(_getWebSocketUrl(m_api ? m_api->baseUrl() : QString()) + QStringLiteral("?sessionId=") + *sessionId);
    socket->open(url);

    auto opened = WebSocketWait::open(socket, m_timing.handshake);
    const bool ok = co_await std::move(opened);
    if (!self || !_isCurrent(attempt))
        co_return; // a newer connect or a disconnect has dropped this socket
    // The channel was never up, so the failure skips _handleDisconnection and onDisconnected is
    // not called.
    if (!ok || socket != m_socket) {
        _dropSocket();
        _scheduleReconnect();
        co_return;
    }

    // Subscribed only after the handshake, so a failed one is handled once, by the branch above,
    // and not as a lost connection too.
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] { _onSocketEnded(socket); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this, socket](QAbstractSocket::SocketError) { _onSocketEnded(socket); });
    _setConnected(true);
    m_pingTimer.start();
    if (onConnected) {
        try {
            onConnected();
        } catch (...) {
            // The socket stays in use after a throwing hook. The timer's handler tests
            // m_isConnected, so this retry does nothing if the channel is still up when it fires.
            if (self)
                _scheduleReconnect();
        }
    }
}

QCoro::Task<> RealtimeService::disconnect()
{
    QPointer<RealtimeService> self(this);
    ++m_attempt; // an attempt under way gives up
    // Cleared before the close, so the socket's end finds the flag already false and
    // connectedChanged is emitted once.
    _setConnected(false);
    m_reconnectTimer.stop();
    m_pingTimer.stop();
    QWebSocket* socket = m_socket;
    if (!socket)
        co_return;
    // A socket that is not fully open is dropped at once, without a closing handshake to wait for
    // and without arming a reconnect.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        _dropSocket();
        co_return;
    }
    socket->close();
    auto closed = WebSocketWait::closed(socket, m_timing.handshake);
    co_await std::move(closed);
    if (!self)
        co_return;
    // Still the same socket means that its end was not handled during the wait. If a connect() has
    // meanwhile put a new socket in place, that one is left alone.
    if (m_socket == socket)
        _dropSocket();
}

void RealtimeService::_setConnected(bool connected)
{
    if (m_isConnected == connected)
        return;
    m_isConnected = connected;
    Q_EMIT connectedChanged(connected);
}

void RealtimeService::_scheduleReconnect()
{
    // Starting a running timer restarts it, so several failures in a row leave one pending retry.
    m_reconnectTimer.start(m_timing.reconnect);
}

void RealtimeService::_onSocketEnded(QWebSocket* socket)
{
    // One failure can raise both error and disconnected. The first signal drops the socket, and
    // the second then no longer matches m_socket.
    if (socket != m_socket)
        return;
    // Dropped before the hook runs, so a connect() made from onDisconnected starts without the
    // dead socket.
    _dropSocket();
    _handleDisconnection();
}

void RealtimeService::_handleDisconnection()
{
    QPointer<RealtimeService> self(this);
    _setConnected(false);
    m_pingTimer.stop();
    if (onDisconnected) {
        try {
            onDisconnected();
        } catch (...) {
        }
    }
    // The hook may have deleted this service, so the timer is touched only if it still exists. An
    // exception from the hook does not prevent the retry.
    if (self)
        _scheduleReconnect();
}

void RealtimeService::_dropSocket()
{
    discardWebSocket(m_socket, this);
}

void RealtimeService::_sendPing()
{
    if (!m_isConnected || !m_socket)
        return;
    // A failure to send shows up as the end of the stream, if at all.
    m_socket->sendTextMessage(QStringLiteral(R"({"type":"ping"})"));
}

void RealtimeService::_handleMessage(const QString& text)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Text that is not valid JSON, or is an array, is ignored without a signal.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject envelope = document.object();
    QPointer<RealtimeService> self(this);
    Q_EMIT messageReceived(envelope);
    // A receiver of messageReceived may delete the service, and the dispatch would then use freed
    // members.
    if (!self)
        return;
    try {
        _dispatch(envelope);
    } catch (...) {
        // A failing listener or hook ends this message's dispatch; the channel stays.
    }
}

void RealtimeService::_dispatch(const QJsonObject& envelope)
{
    const QJsonValue typeValue = envelope.value(QStringLiteral("type"));
    if (!typeValue.isString())
        return;
    const QString type = typeValue.toString();
    const QJsonValue dataValue = envelope.value(QStringLiteral("data"));

    if (type == QStringLiteral("notification")) {
        if (dataValue.isObject() && onNotification)
            onNotification(dataValue.toObject());
        return;
    }

    // The payload of a booking event: `data` is an object holding `key`, not null.
    const auto payload = [&](const QString& key) -> std::optional<QJsonValue> {
        if (!dataValue.isObject())
            return std::nullopt;
        const QJsonValue value = dataValue.toObject().value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return value;
    };
    const auto object = [&](const QString& key) -> std::optional<QJsonObject> {
        const auto value = payload(key);
        if (!value || !value->isObject())
            return std::nullopt;
        return value->toObject();
    };

    // Listeners run before the hook, both with the inner booking object. A listener that throws
    // therefore also keeps the hook from being called.
    const auto bookingEvent
        = [&](const ListenerList<QJsonObject>& listeners, const std::function<void(const QJsonObject&)>& hook) {
              const auto booking = object(QStringLiteral("booking"));
              if (!booking)
                  return;
              listeners.dispatch(*booking);
              if (hook)
                  hook(*booking);
          };

    if (type == QStringLiteral("booking_created")) {
        bookingEvent(m_bookingCreated, onBookingCreated);
    } else if (type == QStringLiteral("booking_updated")) {
        bookingEvent(m_bookingUpdated, onBookingUpdated);
    } else if (type == QStringLiteral("booking_approved")) {
        bookingEvent(m_bookingApproved, onBookingApproved);
    } else if (type == QStringLiteral("booking_deleted")) {
        const auto id = payload(QStringLiteral("bookingId"));
        // The id must be a JSON string; a number such as 42 is ignored.
        if (!id || !id->isString())
            return;
        const QString bookingId = id->toString();
        m_bookingDeleted.dispatch(bookingId);
        if (onBookingDeleted)
            onBookingDeleted(bookingId);
    } else if (type == QStringLiteral("room_booking_created") || type == QStringLiteral("room_booking_updated")) {
        // Both room booking events share one listener list and have no hook.
        const auto roomBooking = object(QStringLiteral("roomBooking"));
        if (roomBooking)
            m_roomBookingChanged.dispatch(*roomBooking);
    }
    // "connected", "pong" and any other type: nothing to do.
}

// Wraps the callback in a new shared listener, so adding the same function twice makes two
// entries. With a null owner the entry stays until the returned listener is removed.
template <class Arg>
typename ListenerList<Arg>::Listener RealtimeService::addOwned(
    ListenerList<Arg>& list, QObject* owner, std::function<void(const Arg&)> callback)
{
    auto listener = std::make_shared<const std::function<void(const Arg&)>>(std::move(callback));
    list.add(listener);
    if (owner) {
        // A weak pointer, so the connection does not keep alive a listener that was removed early.
        // The list is a member of this service, which is also the connection's context, so the
        // lambda cannot run after the list is gone.
        std::weak_ptr<const std::function<void(const Arg&)>> weak = listener;
        QObject::connect(owner, &QObject::destroyed, this, [&list, weak] {
            if (auto gone = weak.lock())
                list.remove(gone);
        });
    }
    return listener;
}

BookingListener RealtimeService::addBookingCreatedListener(
    QObject* owner, std::function<void(const QJsonObject&)> callback)
{
    return addOwned(m_bookingCreated, owner, std::move(callback));
}

BookingListener RealtimeService::addBookingUpdatedListener(
    QObject* owner, std::function<void(const QJsonObject&)> callback)
{
    return addOwned(m_bookingUpdated, owner, std::move(callback));
}

BookingListener RealtimeService::addBookingApprovedListener(
    QObject* owner, std::function<void(const QJsonObject&)> callback)
{
    return addOwned(m_bookingApproved, owner, std::move(callback));
}

BookingIdListener RealtimeService::addBookingDeletedListener(
    QObject* owner, std::function<void(const QString&)> callback)
{
    return addOwned(m_bookingDeleted, owner, std::move(callback));
}

// Called for created and updated room bookings alike; the callback is not told which it was.
BookingListener RealtimeService::addRoomBookingChangedListener(
    QObject* owner, std::function<void(const QJsonObject&)> callback)
{
    return addOwned(m_roomBookingChanged, owner, std::move(callback));
}

} // namespace nimbrel
