#pragma once

#include "models/user.h"
#include "platform/desktop_notifications.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace nimbrel {

class MyApp;

// What the desktop alert of a new booking request lets a manager or an
// administrator do without opening the window first: "Approve" approves the
// booking, "Open" brings the window to the front on the approval queue with
// the booking's details. One per root; the hub asks it which actions an alert
// carries and hands it the picked ones.
class BookingAlertActions : public QObject {
    Q_OBJECT

public:
    using Action = platform::DesktopNotifications::Action;

    static inline const QString kApprove = QStringLiteral("approve");
    static inline const QString kOpen = QStringLiteral("open");

    explicit BookingAlertActions(MyApp* app);

    // The actions of the alert of `notification` for a user whose active role
    // is `role` (none when signed out): a new booking request waiting for a
    // decision, seen by a manager or an administrator, gets "Approve" and
    // "Open"; everything else none.
    static QList<Action> actionsFor(const QJsonObject& notification, std::optional<UserRole> role);
    // The booking a notification is about; empty when it names none.
    static QString bookingIdOf(const QJsonObject& notification);
    static bool isReviewer(std::optional<UserRole> role);

    // The same for the signed-in user of this root.
    QList<Action> actionsFor(const QJsonObject& notification) const;

    // Carries out a picked action of the alert of `notification`.
    void invoke(const QString& actionKey, const QJsonObject& notification);
    // Approves the booking and says how it went in a toast. Refused without a
    // server call unless the signed-in user (the one alerted) is a manager or
    // an administrator.
    QCoro::Task<> approve(QJsonObject notification);
    // Brings the window to the front and opens the approval queue on the booking.
    void open(const QJsonObject& notification);

Q_SIGNALS:
    // An approval through an alert has ended (after its toast).
    void approvalFinished(const QString& bookingId, bool approved);

private:
    // The signed-in user may act on the alert of `notification`: they are the
    // one it was meant for, and a reviewer.
    bool mayAct(const QJsonObject& notification) const;

    QPointer<MyApp> m_app;
};

} // namespace nimbrel
