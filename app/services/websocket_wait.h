#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWebSockets/QWebSocket>

#include <chrono>
#include <coroutine>
#include <memory>

namespace nimbrel {

// Awaits a QWebSocket reaching a state: open (true once the handshake is done;
// false when it fails, the socket closes or goes away, or nothing happened
// within the time-out) or closed (true once it is closed or gone; false on the
// time-out). Unlike awaiting a single signal it always resumes, so a socket
// dropped while someone waits on it never strands the waiting coroutine.
//
//   auto opened = WebSocketWait::open(socket, 30s);
//   const bool ok = co_await std::move(opened);
class WebSocketWait {
public:
    enum class Until { Open, Closed };

    static WebSocketWait open(QWebSocket* socket, std::chrono::milliseconds timeout)
    {
        return WebSocketWait(socket, Until::Open, timeout);
    }
    static WebSocketWait closed(QWebSocket* socket, std::chrono::milliseconds timeout)
    {
        return WebSocketWait(socket, Until::Closed, timeout);
    }

    bool await_ready()
    {
        if (!m_socket) {
            *m_outcome = m_until == Until::Closed;
            return true;
        }
        const auto state = m_socket->state();
        if (state == QAbstractSocket::ConnectedState) {
            *m_outcome = m_until == Until::Open;
            return m_until == Until::Open;
        }
        if (state == QAbstractSocket::UnconnectedState) {
            *m_outcome = m_until == Until::Closed;
            return true;
        }
        return false;
    }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        // The relay outlives this awaiter until the event loop deletes it, so
        // late signals find a "done" relay, not freed memory.
        auto* relay = new Relay(waiting, m_outcome);
        QWebSocket* socket = m_socket;
        if (m_until == Until::Open) {
            QObject::connect(socket, &QWebSocket::connected, relay, [relay] { relay->finish(true); });
            QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), relay,
                [relay](QAbstractSocket::SocketError) { relay->finish(false); });
            QObject::connect(socket, &QWebSocket::disconnected, relay, [relay] { relay->finish(false); });
            QObject::connect(socket, &QObject::destroyed, relay, [relay] { relay->finish(false); });
        } else {
            QObject::connect(socket, &QWebSocket::disconnected, relay, [relay] { relay->finish(true); });
            QObject::connect(socket, &QObject::destroyed, relay, [relay] { relay->finish(true); });
        }
        QTimer::singleShot(m_timeout, relay, [relay] { relay->finish(false); });
    }

    bool await_resume() const { return *m_outcome; }

private:
    struct Relay : QObject {
        Relay(std::coroutine_handle<> waiting, std::shared_ptr<bool> outcome)
            : waiting(waiting)
            , outcome(std::move(outcome))
        {
        }
        void finish(bool ok)
        {
            if (done)
                return;
            done = true;
            *outcome = ok;
            deleteLater();
            waiting.resume();
        }
        std::coroutine_handle<> waiting;
        std::shared_ptr<bool> outcome;
        bool done = false;
    };

    WebSocketWait(QWebSocket* socket, Until until, std::chrono::milliseconds timeout)
        : m_socket(socket)
        , m_until(until)
        , m_timeout(timeout)
    {
    }

    QPointer<QWebSocket> m_socket;
    Until m_until;
    std::chrono::milliseconds m_timeout;
    std::shared_ptr<bool> m_outcome = std::make_shared<bool>(false);
};

// Forgets `socket` (and sets it to null): no more of its signals reach
// `receiver`, it closes at once and the event loop deletes it.
inline void discardWebSocket(QWebSocket*& socket, QObject* receiver)
{
    QWebSocket* gone = socket;
    if (!gone)
        return;
    socket = nullptr;
    QObject::disconnect(gone, nullptr, receiver, nullptr);
    gone->abort();
    gone->deleteLater();
}

} // namespace nimbrel
