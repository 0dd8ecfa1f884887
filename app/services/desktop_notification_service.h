#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

namespace nimbrel {

class MyApp;
namespace platform {
class DesktopNotifications;
class PlatformRegistry;
} // namespace platform

// Shows desktop alerts through the operating system's notifier. One per
// process (the hub owns it); without a notifier, or after a failed set-up, it
// shows nothing.
class DesktopNotificationService : public QObject {
    Q_OBJECT

public:
    static inline const QString kApplicationName = QStringLiteral("Quorin Scheduler");

    // `notifier` may be null: no alerts.
    explicit DesktopNotificationService(platform::DesktopNotifications* notifier, QObject* parent = nullptr);

    bool isInitialized() const { return m_initialized; }

    // Sets the notifier up once; a failure leaves the service without alerts.
    QCoro::Task<> initialize();
    // One alert with a new random identifier, sound on; failures are ignored.
    QCoro::Task<> showNotification(QString title, QString body);

private:
    platform::DesktopNotifications* m_notifier;
    bool m_initialized = false;
};

} // namespace nimbrel
