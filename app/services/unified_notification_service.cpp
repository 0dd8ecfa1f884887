/*
 * Turns the booking channel's callbacks into signals, desktop alerts and an unread count.
 * initialize and attachRealtime may come in either order: the hooks are filled by whichever call
 * finds the other already done. Events are republished through later, so listeners run on a
 * following turn of the event loop. The count goes up locally with each notification and down with
 * each successful mark, while refreshUnreadCount replaces it with the server's number. Coroutines
 * that use the hub after a wait hold a QPointer to it, or rely on _sendMark to report that it is
 * gone.
 */
#include "unified_notification_service.h"

#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "services/booking_alert_actions.h"
#include "services/desktop_notification_service.h"
#include "services/realtime_service.h"

#include <QtCore/QJsonValue>
#include <QtCore/QTimer>

#include <utility>

#include <climits>

#include <exception>

namespace nimbrel {

UnifiedNotificationService::UnifiedNotificationService(DesktopNotificationService* desktop, QObject* parent)
    : QObject(parent)
    , m_desktop(desktop)
{
    if (desktop)
        connect(desktop, &DesktopNotificationService::actionInvoked, this, &UnifiedNotificationService::_onAlertAction);
}

// The hub is the timer's context object, so a call still pending when the hub is destroyed is
// dropped.
template <class Fn> void UnifiedNotificationService::later(Fn fn)
{
    QTimer::singleShot(0, this, std::move(fn));
}

QCoro::Task<> UnifiedNotificationService::initialize()
{
    if (m_initialized)
        co_return;
    QPointer<UnifiedNotificationService> self(this);
    if (QPointer<DesktopNotificationService> desktop = m_desktop) {
        auto setUp = desktop->initialize();
        co_await std::move(setUp);
    }
    // Checked again because two overlapping calls can both pass the first test and wait for the
    // desktop service; the one that resumes second leaves here. An exception from the wait skips
    // the lines below, so m_initialized stays false.
    if (!self || m_initialized)
        co_return;
    fillHooks();
    m_initialized = true;
}

void UnifiedNotificationService::attachRealtime(RealtimeService* realtime, ApiService* api)
{
    m_realtime = realtime;
    m_api = api;
    // Before initialize the pointers are only stored, and initialize fills the hooks itself.
    // Afterwards a newly attached channel gets its hooks at once.
    if (m_initialized)
        fillHooks();
}

void UnifiedNotificationService::attachAlertActions(BookingAlertActions* actions)
{
    m_alertActions = actions;
}

void UnifiedNotificationService::_onAlertAction(const QString& actionKey, const QJsonObject& notification)
{
    // An alert of a root that is gone, or shown before any root was attached, does nothing.
    if (QPointer<BookingAlertActions> actions = m_alertActions)
        actions->invoke(actionKey, notification);
}

// Assigns every hook anew. The lambdas are held by the channel, so each one tests its QPointer
// before it touches the hub.
void UnifiedNotificationService::fillHooks()
{
    RealtimeService* realtime = m_realtime;
    if (!realtime)
        return;
    QPointer<UnifiedNotificationService> self(this);
    realtime->onNotification = [self](const QJsonObject& data) {
        if (self)
            self->_onNotification(data);
    };
    // Each connect replaces the local tally with the server's count. The task is not awaited;
    // refreshUnreadCount handles its own failures, so none is lost here.
    realtime->onConnected = [self] {
        if (self) {
            auto refresh = self->refreshUnreadCount();
            Q_UNUSED(refresh);
        }
    };
    // A lost connection leaves the count as it is until the next refresh or notification.
    realtime->onDisconnected = [] {};
    // The booking is captured by value because the signal goes out later, when the caller's
    // reference may no longer be valid. The three hooks below work the same way.
    realtime->onBookingCreated = [self](const QJsonObject& booking) {
        if (self)
            self->later([self, booking] {
                if (self)
                    Q_EMIT self->bookingCreated(booking);
            });
    };
    realtime->onBookingUpdated = [self](const QJsonObject& booking) {
        if (self)
            self->later([self, booking] {
                if (self)
                    Q_EMIT self->bookingUpdated(booking);
            });
    };
    realtime->onBookingApproved = [self](const QJsonObject& booking) {
        if (self)
            self->later([self, booking] {
                if (self)
                    Q_EMIT self->bookingApproved(booking);
            });
    };
    realtime->onBookingDeleted = [self](const QString& id) {
        if (self)
            self->later([self, id] {
                if (self)
                    Q_EMIT self->bookingDeleted(id);
            });
    };
}

// Negative counts become 0. An unchanged count is dropped unless publishAlways is set: at 0,
// setCount(0) does nothing, while setCount(0, true) sends badge(0) without unreadCountChanged.
void UnifiedNotificationService::setCount(int count, bool publishAlways)
{
    count = qMax(0, count);
    if (count == m_unreadCount && !publishAlways)
        return;
    const bool changed = count != m_unreadCount;
    m_unreadCount = count;
    if (changed)
        Q_EMIT unreadCountChanged();
    QPointer<UnifiedNotificationService> self(this);
    // The count is captured, not read later: going from 3 to 4 to 5 in one step sends badge(4) and
    // badge(5), not 5 twice.
    later([self, count] {
        if (self)
            Q_EMIT self->badge(count);
    });
}

// An empty object gives the title "New Notification" and an empty body, while a title of 5 gives
// no alert at all. One wrongly typed value in the metadata also rejects the whole alert, even when
// title and message are fine.
std::optional<UnifiedNotificationService::Alert> UnifiedNotificationService::alertFor(const QJsonObject& n)
{
    // A field that is absent or null is missing (its default applies); any
    // other type than the expected one makes the event unreadable.
    const auto missing = [](const QJsonValue& v) { return v.isUndefined() || v.isNull(); };
    const auto text = [&missing](const QJsonValue& v) { return missing(v) || v.isString(); };
    Alert alert;
    const QJsonValue title = n.value(QStringLiteral("title"));
    const QJsonValue message = n.value(QStringLiteral("message"));
    const QJsonValue metadata = n.value(QStringLiteral("metadata"));
    if (!text(title) || !text(message) || !(missing(metadata) || metadata.isObject()))
        return std::nullopt;
    // Only an absent or null title gets the default; an empty string is kept as it is.
    alert.title = title.isString() ? title.toString() : QStringLiteral("New Notification");
    alert.body = message.toString();
    if (metadata.isObject()) {
        const QJsonObject meta = metadata.toObject();
        const QJsonValue company = meta.value(QStringLiteral("companyName"));
        const QJsonValue date = meta.value(QStringLiteral("date"));
        const QJsonValue time = meta.value(QStringLiteral("time"));
        if (!text(company) || !text(date) || !text(time))
            return std::nullopt;
        if (company.isString())
            alert.body += QStringLiteral("\n\nCompany: ") + company.toString();
        // The line needs both values: a date without a time adds nothing. With message "Hi",
        // company "Acme", date "May 2" and time "10:00", the body is "Hi", a blank line, "Company:
        // Acme", then "Date: May 2 at 10:00".
        if (date.isString() && time.isString())
            alert.body += QStringLiteral("\nDate: ") + date.toString() + QStringLiteral(" at ") + time.toString();
    }
    return alert;
}

// An event that alertFor rejects is still republished and still counted; only its alert is left
// out.
void UnifiedNotificationService::_onNotification(const QJsonObject& data)
{
    QPointer<UnifiedNotificationService> self(this);
    later([self, data] {
        if (self)
            Q_EMIT self->notification(data);
    });
    if (const auto alert = alertFor(data); alert && m_desktop) {
        const QList<DesktopNotificationService::Action> actions
            = m_alertActions ? m_alertActions->actionsFor(data) : QList<DesktopNotificationService::Action>();
        auto show = m_desktop->showNotification(alert->title, alert->body, actions, data);
        Q_UNUSED(show);
    }
    // A local estimate that the next successful refresh overwrites.
    setCount(m_unreadCount + 1);
}

QCoro::Task<bool> UnifiedNotificationService::requestPermissionsAfterLogin()
{
    try {
        // Neither task is awaited, so a failure that happens later inside them does not reach this
        // catch and the answer is still true.
        if (QPointer<RealtimeService> realtime = m_realtime) {
            auto connect = realtime->connect();
            Q_UNUSED(connect);
        }
        auto refresh = refreshUnreadCount();
        Q_UNUSED(refresh);
    } catch (...) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<> UnifiedNotificationService::disconnectWebSocket()
{
    QPointer<UnifiedNotificationService> self(this);
    if (QPointer<RealtimeService> realtime = m_realtime) {
        auto disconnect = realtime->disconnect();
        co_await std::move(disconnect);
    }
    if (self)
        self->setCount(0, true);
}

QCoro::Task<> UnifiedNotificationService::refreshUnreadCount()
{
    QPointer<UnifiedNotificationService> self(this);
    QPointer<ApiService> api = m_api;
    if (!api)
        co_return;
    try {
        // Only the count in the answer is used, so the request asks for a single entry.
        auto request = api->get(QStringLiteral("/api/notifications?isRead=false&limit=1&offset=0"));
        const QJsonObject answer = co_await std::move(request);
        if (!self)
            co_return;
        // "unreadCount" when it is a number, else "total" when it is one, else 0.
        int count = 0;
        // The first key holding a number decides: an "unreadCount" of "3" is text and is passed
        // over, so a "total" of 7 gives 7. An "unreadCount" of 2.5 is a number, so it ends the
        // refresh and "total" is not tried.
        for (const char* key : {"unreadCount", "total"}) {
            const QJsonValue v = answer.value(QLatin1String(key));
            if (!v.isDouble())
                continue;
            const double d = v.toDouble();
            // The range tests come first because converting a double that does not fit the integer
            // type is undefined. The last test finds fractions: 2.5 becomes 2, which differs.
            if (d < 0 || d > INT_MAX || d != static_cast<double>(static_cast<qint64>(d)))
                co_return; // not a count: keep the current one
            count = static_cast<int>(d);
            break;
        }
        self->setCount(count);
    } catch (...) {
        // The count keeps its value.
    }
}

QCoro::Task<bool> UnifiedNotificationService::_sendMark(QCoro::Task<> request)
{
    QPointer<UnifiedNotificationService> self(this);
    // The exception is kept for later because co_await is not allowed inside a catch block, and
    // the refresh has to be awaited before the rethrow.
    std::exception_ptr failure;
    try {
        co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    // This comes before the failure is looked at: once the hub is gone, even a failed request ends
    // in false and not in an exception.
    if (!self)
        co_return false;
    if (failure) {
        // The count is corrected from the server before the caller hears of the failure.
        auto refresh = refreshUnreadCount();
        co_await std::move(refresh);
        std::rethrow_exception(failure);
    }
    co_return true;
}

QCoro::Task<> UnifiedNotificationService::markAsRead(QString notificationId)
{
    QPointer<ApiService> api = m_api;
    if (!api)
        co_return;
    auto request = api->markNotificationAsRead(notificationId);
    auto sent = _sendMark(std::move(request));
    // False means the hub no longer exists, so no member may be touched after it. A failed request
    // throws here and skips the decrement.
    if (!co_await std::move(sent))
        co_return;
    // The count drops at once, say from 5 to 4, without waiting for the refresh below, which then
    // brings the server's number.
    if (m_unreadCount > 0)
        setCount(m_unreadCount - 1);
    auto refresh = refreshUnreadCount();
    Q_UNUSED(refresh);
}

QCoro::Task<> UnifiedNotificationService::markAllAsRead()
{
    QPointer<ApiService> api = m_api;
    if (!api)
        co_return;
    auto request = api->markAllNotificationsAsRead();
    auto sent = _sendMark(std::move(request));
    if (!co_await std::move(sent))
        co_return;
    // Published even when the count was already 0, so badge listeners hear of each successful
    // call.
    setCount(0, true);
    auto refresh = refreshUnreadCount();
    Q_UNUSED(refresh);
}

} // namespace nimbrel
