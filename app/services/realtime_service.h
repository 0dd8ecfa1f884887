#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

namespace nimbrel {

class ApiService;
class MyApp;

// An ordered list of callbacks without duplicates. A listener is a shared
// callable: its identity is the pointer, so the object added is the one to
// pass back for removal, and adding the same one twice keeps one entry.
template <class Arg> class ListenerList {
public:
    using Callback = std::function<void(const Arg&)>;
    using Listener = std::shared_ptr<const Callback>;

    // Appends `listener` unless that very listener is already in the list.
    void add(const Listener& listener)
    {
        if (listener && !m_listeners.contains(listener))
            m_listeners.append(listener);
    }
    // Removes `listener`; one that is not in the list is ignored.
    void remove(const Listener& listener) { m_listeners.removeAll(listener); }
    bool contains(const Listener& listener) const { return m_listeners.contains(listener); }
    qsizetype size() const { return m_listeners.size(); }

    // Calls the listeners in the order they were added. A listener removed
    // during the dispatch is not called any more; one added during it waits
    // for the next message. What a listener throws ends the dispatch and
    // reaches the caller.
    void dispatch(const Arg& value) const
    {
        const QList<Listener> snapshot = m_listeners;
        for (const Listener& listener : snapshot) {
            if (m_listeners.contains(listener))
                (*listener)(value);
        }
    }

private:
    QList<Listener> m_listeners;
};

using BookingListener = ListenerList<QJsonObject>::Listener; // booking or room booking object
using BookingIdListener = ListenerList<QString>::Listener; // a booking id

inline BookingListener makeBookingListener(std::function<void(const QJsonObject&)> callback)
{
    return std::make_shared<const std::function<void(const QJsonObject&)>>(std::move(callback));
}
inline BookingIdListener makeBookingIdListener(std::function<void(const QString&)> callback)
{
    return std::make_shared<const std::function<void(const QString&)>>(std::move(callback));
}

// The booking channel: booking and room booking events and in-app
// notifications pushed by the server over /ws. One per root; opened after a
// sign-in or a restored session (the notification hub calls `connect`),
// closed at sign-out (`disconnect`). While it is not connected it tries again
// every 5 seconds, without limit.
//
// Screens that reload on booking events register listeners when they start
// and remove them when they go. Either keep the listener and remove it:
//
//   m_onCreated = makeBookingListener([this](const QJsonObject&) { reload(); });
//   realtime->addBookingCreatedListener(m_onCreated);
//   ...
//   realtime->removeBookingCreatedListener(m_onCreated);
//
// or let an owner's lifetime end the registration (the returned listener can
// still be removed earlier):
//
//   realtime->addBookingCreatedListener(this, [this](const QJsonObject&) { reload(); });
//
// The seven hooks are single slots: whoever assigns last is called; a screen
// that put its own callback in a hook empties it (`= nullptr`) when it closes.
class RealtimeService : public QObject {
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds ping {30000};
        std::chrono::milliseconds reconnect {5000};
        // Second look for a session cookie that is not there yet.
        std::chrono::milliseconds cookieRecheck {100};
        // A handshake without an answer counts as failed after this long.
        std::chrono::milliseconds handshake {30000};
    };

    explicit RealtimeService(ApiService* api, QObject* parent = nullptr);
    ~RealtimeService() override;
    static RealtimeService* forRoot(MyApp* app);

    // Opens the channel unless it is connected. A connect that starts while an
    // earlier one still waits (for the cookie or the handshake) takes over:
    // the earlier attempt is dropped, so there is never more than one socket.
    QCoro::Task<> connect();
    // Closes the channel and stops the ping and reconnect timers. The end of
    // the stream runs the disconnection handling like any other end: the
    // onDisconnected hook, and a reconnect that opens nothing while there is
    // no session cookie.
    QCoro::Task<> disconnect();

    bool isConnected() const { return m_isConnected; }
    bool isReconnectPending() const { return m_reconnectTimer.isActive(); }
    bool isPingRunning() const { return m_pingTimer.isActive(); }
    void setTiming(Timing timing);
    Timing timing() const { return m_timing; }

    void addBookingCreatedListener(const BookingListener& listener) { m_bookingCreated.add(listener); }
    void addBookingUpdatedListener(const BookingListener& listener) { m_bookingUpdated.add(listener); }
    void addBookingApprovedListener(const BookingListener& listener) { m_bookingApproved.add(listener); }
    void addBookingDeletedListener(const BookingIdListener& listener) { m_bookingDeleted.add(listener); }
    void addRoomBookingChangedListener(const BookingListener& listener) { m_roomBookingChanged.add(listener); }
    void removeBookingCreatedListener(const BookingListener& listener) { m_bookingCreated.remove(listener); }
    void removeBookingUpdatedListener(const BookingListener& listener) { m_bookingUpdated.remove(listener); }
    void removeBookingApprovedListener(const BookingListener& listener) { m_bookingApproved.remove(listener); }
    void removeBookingDeletedListener(const BookingIdListener& listener) { m_bookingDeleted.remove(listener); }
    void removeRoomBookingChangedListener(const BookingListener& listener) { m_roomBookingChanged.remove(listener); }

    // The same, registered for as long as `owner` lives.
    BookingListener addBookingCreatedListener(QObject* owner, std::function<void(const QJsonObject&)> callback);
    BookingListener addBookingUpdatedListener(QObject* owner, std::function<void(const QJsonObject&)> callback);
    BookingListener addBookingApprovedListener(QObject* owner, std::function<void(const QJsonObject&)> callback);
    BookingIdListener addBookingDeletedListener(QObject* owner, std::function<void(const QString&)> callback);
    BookingListener addRoomBookingChangedListener(QObject* owner, std::function<void(const QJsonObject&)> callback);

    const ListenerList<QJsonObject>& bookingCreatedListeners() const { return m_bookingCreated; }
    const ListenerList<QJsonObject>& bookingUpdatedListeners() const { return m_bookingUpdated; }
    const ListenerList<QJsonObject>& bookingApprovedListeners() const { return m_bookingApproved; }
    const ListenerList<QString>& bookingDeletedListeners() const { return m_bookingDeleted; }
    const ListenerList<QJsonObject>& roomBookingChangedListeners() const { return m_roomBookingChanged; }

    // The hook slots.
    std::function<void(const QJsonObject&)> onNotification;
    std::function<void()> onConnected;
    std::function<void()> onDisconnected;
    std::function<void(const QJsonObject&)> onBookingCreated;
    std::function<void(const QJsonObject&)> onBookingUpdated;
    std::function<void(const QJsonObject&)> onBookingApproved;
    std::function<void(const QString&)> onBookingDeleted;

    // --- the pure rules, public for tests ----------------------------------
    // The channel address for a server base URL (without the query).
    static QString _getWebSocketUrl(const QString& baseUrl);
    // The session id in a Cookie header text: the value of the first
    // "auth_session=" pair; nothing when there is none.
    static std::optional<QString> sessionIdFromCookie(const QString& cookie);

    // Handles one received text frame (public so the dispatch rules can be
    // driven without a socket).
    void _handleMessage(const QString& text);

Q_SIGNALS:
    void connectedChanged(bool connected);
    // Every frame that is a JSON object, before it is dispatched ("connected"
    // and "pong" included).
    void messageReceived(const QJsonObject& envelope);

private:
    template <class Arg>
    typename ListenerList<Arg>::Listener addOwned(
        ListenerList<Arg>& list, QObject* owner, std::function<void(const Arg&)> callback);
    void _dispatch(const QJsonObject& envelope);
    void _scheduleReconnect();
    void _handleDisconnection();
    void _onSocketEnded(QWebSocket* socket);
    void _sendPing();
    // Forgets the current socket without running the disconnection handling.
    void _dropSocket();
    void _setConnected(bool connected);
    bool _isCurrent(quint64 attempt) const { return m_attempt == attempt; }

    QPointer<ApiService> m_api;
    QWebSocket* m_socket = nullptr; // the channel, open or being opened
    bool m_isConnected = false;
    quint64 m_attempt = 0; // bumped by every connect and disconnect
    QTimer m_reconnectTimer;
    QTimer m_pingTimer;
    Timing m_timing;

    ListenerList<QJsonObject> m_bookingCreated;
    ListenerList<QJsonObject> m_bookingUpdated;
    ListenerList<QJsonObject> m_bookingApproved;
    ListenerList<QString> m_bookingDeleted;
    ListenerList<QJsonObject> m_roomBookingChanged;
};

} // namespace nimbrel
