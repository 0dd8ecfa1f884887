#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <QCoro/QCoroTask>

namespace nimbrel {

class RealtimeService;

// The notification hub: desktop alerts and the unread count, fed by the
// live channel. Set up once at start; its failures never stop the start.
class UnifiedNotificationService : public QObject {
    Q_OBJECT

public:
    explicit UnifiedNotificationService(QObject* parent = nullptr);

    // Sets up desktop notifications and the live-event listeners, once.
    // Swallows every failure.
    QCoro::Task<> initialize();
    bool isInitialized() const { return m_initialized; }

    // The booking channel of the current root.
    void attachRealtime(RealtimeService* realtime);

    // After a sign-in or a restored session: connect the live channel and
    // refresh the unread count.
    QCoro::Task<> requestPermissionsAfterLogin();
    // At sign-out: close the live channel, unread count back to 0.
    QCoro::Task<> disconnectWebSocket();

private:
    bool m_initialized = false;
    QPointer<RealtimeService> m_realtime;
};

} // namespace nimbrel
