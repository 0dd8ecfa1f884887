/*
 * Decides which buttons a booking alert offers and carries out the one that is pressed.
 * actionsFor() offers them only to reviewers, and invoke() routes the chosen key to an approval
 * request or to the approvals page. An alert can outlive the session it was shown in, so role and
 * recipient are checked again when a button is pressed. An approval reports its outcome through a
 * toast and the approvalFinished signal, while opening only brings the window forward and
 * navigates.
 */
#include "booking_alert_actions.h"

#include "my_app.h"
#include "platform/platform_registry.h"
#include "platform/window_manager.h"
#include "providers/auth_provider.h"
#include "router/app_router.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "services/navigation_service.h"
#include "utils/logging.h"
#include "utils/toast_notification.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonValue>

namespace nimbrel {

namespace {

// What the server sends each manager and administrator when a visit is booked:
// the booking waits for a decision.
const QString kNewRequestType = QStringLiteral("BOOKING_UNDER_REVIEW");

} // namespace

BookingAlertActions::BookingAlertActions(MyApp* app)
    : QObject(app)
    , m_app(app)
{
}

bool BookingAlertActions::isReviewer(std::optional<UserRole> role)
{
    // An empty optional equals neither role, so a signed-out user is not a reviewer.
    return role == UserRole::MANAGER || role == UserRole::ADMIN;
}

QString BookingAlertActions::bookingIdOf(const QJsonObject& notification)
{
    const QJsonValue id = notification.value(QStringLiteral("bookingId"));
    if (id.isString())
        return id.toString();
    // Some senders keep it with the other facts.
    const QJsonValue metadata = notification.value(QStringLiteral("metadata"));
    // Metadata is consulted only when the top-level id is absent or null. An id of another type,
    // such as the number 12, gives an empty string even if metadata holds a usable one. toString()
    // also gives an empty string when metadata has no such text.
    if (id.isUndefined() || id.isNull())
        return metadata.toObject().value(QStringLiteral("bookingId")).toString();
    return QString();
}

QList<BookingAlertActions::Action> BookingAlertActions::actionsFor(
    const QJsonObject& notification, std::optional<UserRole> role)
{
    // All three must hold: a reviewer, the right type and an id that is more than blanks.
    // Otherwise the alert gets no buttons.
    if (!isReviewer(role) || notification.value(QStringLiteral("type")).toString() != kNewRequestType
        || bookingIdOf(notification).trimmed().isEmpty())
        return {};
    return {{kApprove, QStringLiteral("Approve")}, {kOpen, QStringLiteral("Open")}};
}

QList<BookingAlertActions::Action> BookingAlertActions::actionsFor(const QJsonObject& notification) const
{
    if (!m_app)
        return {};
    // With nobody signed in, the role is passed as nullopt, which yields no actions.
    const std::optional<User>& user = m_app->authProvider()->user();
    return actionsFor(notification, user ? std::optional<UserRole>(user->role) : std::nullopt);
}

bool BookingAlertActions::mayAct(const QJsonObject& notification) const
{
    if (!m_app)
        return false;
    const std::optional<User>& user = m_app->authProvider()->user();
    if (!user)
        return false;
    // An alert shown to another account (before a sign-out) is not this one's to act on.
    const QJsonValue recipient = notification.value(QStringLiteral("userId"));
    // Recipient "9" is refused for user "7". An alert without a textual userId names no recipient,
    // so any signed-in user may act on it.
    return !recipient.isString() || recipient.toString() == user->id;
}

void BookingAlertActions::invoke(const QString& actionKey, const QJsonObject& notification)
{
    if (actionKey == kApprove) {
        // The task is dropped on purpose: a QCoro coroutine starts at once and runs on without its
        // task object. approve() takes the notification by value, so the caller's object need not
        // outlive this call.
        auto approval = approve(notification);
        Q_UNUSED(approval);
    } else if (actionKey == kOpen) {
        open(notification);
    }
}

QCoro::Task<> BookingAlertActions::approve(QJsonObject notification)
{
    const QString id = bookingIdOf(notification);
    if (!m_app || id.isEmpty())
        co_return;
    // A reference into the auth provider, used only before the co_await below, since the user can
    // change during the request.
    const std::optional<User>& user = m_app->authProvider()->user();
    if (!user || !mayAct(notification)) {
        qCDebug(lcNotifications).noquote() << "[BookingAlertActions] Approval from an alert of another session ignored";
        // Refusals are signalled too, so a listener waiting on this id is released. Only an empty
        // id or a missing app ends without a signal up to this point.
        Q_EMIT approvalFinished(id, false);
        co_return;
    }
    ToastNotification* toasts = ToastNotification::forRoot(m_app);
    if (!isReviewer(user->role)) {
        // The role changed since the alert: the server is not asked.
        toasts->show(
            QStringLiteral("Error approving booking: only a manager or an administrator can approve bookings."),
            ToastType::Error);
        Q_EMIT approvalFinished(id, false);
        co_return;
    }
    // This object may be destroyed while the request runs; the pointer shows afterwards whether
    // members and signals can still be used.
    const QPointer<BookingAlertActions> self(this);
    bool approved = false;
    QString failure;
    try {
        auto request = m_app->apiService()->approveBooking(id);
        co_await std::move(request);
        approved = true;
    } catch (const ClientException& e) {
        // Both handlers only keep the text. The toast waits until the check below has shown that
        // this object and the app still exist.
        failure = e.text();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self || !m_app)
        co_return;
    // Fetched again because the pointer taken before the request may no longer be valid.
    toasts = ToastNotification::forRoot(m_app);
    if (approved)
        toasts->show(QStringLiteral("Booking approved successfully!"), ToastType::Success);
    else
        toasts->show(QStringLiteral("Error approving booking: ") + failure, ToastType::Error);
    Q_EMIT approvalFinished(id, approved);
}

void BookingAlertActions::open(const QJsonObject& notification)
{
    if (!m_app)
        return;
    if (const platform::PlatformRegistry* registry = m_app->registry()) {
        // The registry and the window manager may each be missing; the window is then not raised,
        // but the navigation below still goes ahead.
        if (auto* window = registry->get<platform::WindowManager>())
            window->bringToFront();
    }
    const std::optional<User>& user = m_app->authProvider()->user();
    const QString id = bookingIdOf(notification);
    // The user is tested before mayAct() and before the role is read, so user->role is never read
    // from an empty optional.
    if (id.isEmpty() || !user || !mayAct(notification) || !isReviewer(user->role))
        return; // the window comes forward as it is
    NavigationService::forRoot(m_app)->navigateToApprovalsWithBooking(id);
}

} // namespace nimbrel
