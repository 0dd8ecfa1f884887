#pragma once

#include "platform/desktop_notifications.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <utility>

namespace nimbrel {

// Shows desktop alerts through the operating system's notifier. One per
// process (the hub owns it); without a notifier, or after a failed set-up, it
// shows nothing.
//
// An alert may carry actions and a context (what the alert is about); when
// the user picks an action, `actionInvoked` names its key with that context.
class DesktopNotificationService : public QObject {
    Q_OBJECT

public:
    using Action = platform::DesktopNotifications::Action;

    static inline const QString kApplicationName = QStringLiteral("Quorin Scheduler");
    // How many alerts with actions are remembered for their actions; older ones are forgotten.
    static constexpr int kRememberedAlerts = 64;

    // `notifier` may be null: no alerts.
    explicit DesktopNotificationService(platform::DesktopNotifications* notifier, QObject* parent = nullptr);

    bool isInitialized() const { return m_initialized; }

    // Sets the notifier up once; a failure leaves the service without alerts.
    QCoro::Task<> initialize();
    // One alert with a new random identifier, sound on; failures are ignored.
    QCoro::Task<> showNotification(QString title, QString body);
    // The same with actions; `context` comes back with a picked action.
    QCoro::Task<> showNotification(QString title, QString body, QList<Action> actions, QJsonObject context);

Q_SIGNALS:
    // The user picked `actionKey` on an alert shown with `context`.
    void actionInvoked(const QString& actionKey, const QJsonObject& context);

private:
    void _onAction(const QString& alertId, const QString& actionKey);

    platform::DesktopNotifications* m_notifier;
    bool m_initialized = false;
    // Alerts shown with actions, oldest first: their id and context.
    QList<std::pair<QString, QJsonObject>> m_alerts;
};

} // namespace nimbrel
