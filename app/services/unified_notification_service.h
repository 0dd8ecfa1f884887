#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <QCoro/QCoroTask>

#include <optional>

namespace nimbrel {

class ApiService;
class BookingAlertActions;
class DesktopNotificationService;
class RealtimeService;

// The notification hub: the unread count the bell shows, desktop alerts for
// the "notification" events of the booking channel, and the streams that
// republish those events. One per process; each root attaches its booking
// channel, its server access and what it does with the actions of alerts
// (a new booking request's alert lets a reviewer approve or open it).
//
// Streams are signals delivered after the current step of the event loop
// (never during the call that publishes).
class UnifiedNotificationService : public QObject {
    Q_OBJECT
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadCountChanged)

public:
    struct Alert {
        QString title;
        QString body;
    };

    // `desktop` may be null: no alerts.
    explicit UnifiedNotificationService(DesktopNotificationService* desktop = nullptr, QObject* parent = nullptr);

    // Once per process: sets up desktop alerts and fills the booking channel's
    // hooks. A failure leaves it uninitialised so that a later call retries.
    QCoro::Task<> initialize();
    bool isInitialized() const { return m_initialized; }

    // The booking channel and server access of the current root.
    void attachRealtime(RealtimeService* realtime, ApiService* api = nullptr);
    // What the current root does with the actions of desktop alerts (none: alerts without actions).
    void attachAlertActions(BookingAlertActions* actions);

    // After a sign-in or a restored session: starts the channel's connect and a
    // count refresh, waits for neither; false only when starting them fails.
    QCoro::Task<bool> requestPermissionsAfterLogin();
    // At sign-out: closes the channel, then the count is 0 (published even when it was 0).
    QCoro::Task<> disconnectWebSocket();

    int unreadCount() const { return m_unreadCount; }
    // Takes the count from the server; failures keep the current count.
    QCoro::Task<> refreshUnreadCount();
    // The server's error reaches the caller after the count was corrected.
    QCoro::Task<> markAsRead(QString notificationId);
    QCoro::Task<> markAllAsRead();

    // What a "notification" event shows as a desktop alert; none when a value has the wrong type.
    static std::optional<Alert> alertFor(const QJsonObject& notification);

Q_SIGNALS:
    void unreadCountChanged();
    // The streams.
    void badge(int count);
    void notification(const QJsonObject& data);
    void bookingCreated(const QJsonObject& booking);
    void bookingUpdated(const QJsonObject& booking);
    void bookingApproved(const QJsonObject& booking);
    void bookingDeleted(const QString& bookingId);

private:
    void fillHooks();
    // Sends a mark request; on failure corrects the count, then rethrows.
    // False when the hub went away meanwhile.
    QCoro::Task<bool> _sendMark(QCoro::Task<> request);
    void setCount(int count, bool publishAlways = false);
    void _onNotification(const QJsonObject& data);
    void _onAlertAction(const QString& actionKey, const QJsonObject& notification);
    template <class Fn> void later(Fn fn);

    QPointer<DesktopNotificationService> m_desktop;
    QPointer<RealtimeService> m_realtime;
    QPointer<ApiService> m_api;
    QPointer<BookingAlertActions> m_alertActions;
    bool m_initialized = false;
    int m_unreadCount = 0;
};

} // namespace nimbrel
