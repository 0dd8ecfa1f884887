#pragma once

#include "platform/desktop_notifications.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtDBus/QDBusConnection>

namespace nimbrel::host {

// Desktop alerts through the freedesktop notification service
// (org.freedesktop.Notifications) on the session bus. Actions travel in the
// `actions` array of `Notify` when the service reports the "actions"
// capability; its `ActionInvoked` signal names the alert by the service's own
// number, which is mapped back to the alert's id until `NotificationClosed`
// (a signal that outruns the answer to `Notify` waits for that answer).
class FreedesktopNotifications final : public QObject, public platform::DesktopNotifications {
    Q_OBJECT

public:
    // `bus` is the session bus unless a test hands in another connection.
    explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus());
    ~FreedesktopNotifications() override;

    QString implementationName() const override { return QStringLiteral("org.freedesktop.Notifications"); }
    QCoro::Task<bool> initialize(QString applicationName, ShortcutPolicy policy) override;
    QCoro::Task<bool> show(Alert alert) override;
    void setActionHandler(QObject* context, ActionHandler handler) override;
    bool showsActions() const override { return m_actions; }

    // The service answers on the bus (running or activatable).
    static bool serviceAvailable(const QDBusConnection& bus);

    // How many shown alerts with actions are waiting for the user.
    int openAlertsWithActions() const { return static_cast<int>(m_open.size()); }

Q_SIGNALS:
    // A picked action of an alert shown by this facility.
    void actionInvoked(const QString& alertId, const QString& actionKey);

private Q_SLOTS:
    void _onActionInvoked(uint serviceId, const QString& actionKey);
    void _onNotificationClosed(uint serviceId, uint reason);

private:
    void listen(bool on);
    // The service numbered an alert with actions.
    void noteShown(uint serviceId, const QString& alertId);

    // Signals kept while alerts are on their way, at most.
    static constexpr int kEarlyLimit = 32;

    QDBusConnection m_bus;
    QString m_applicationName;
    bool m_ready = false;
    bool m_markup = false; // the service reads bodies as markup
    bool m_actions = false; // the service shows actions
    bool m_listening = false;
    QHash<uint, QString> m_open; // the service's number -> the alert's id, for alerts with actions
    QMetaObject::Connection m_handler;
    // Alerts with actions waiting for their number, and the signals that came
    // meanwhile for numbers not known yet (the action's key; empty: closed).
    int m_showing = 0;
    QList<std::pair<uint, QString>> m_early;
};

} // namespace nimbrel::host
