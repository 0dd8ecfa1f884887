/*
 * Keeps one support ticket, found by its id, ready for display and lets an administrator change
 * its status. The id and the root can arrive in either order, so setTicketId and rootAttached each
 * start _load if the other part is already there. Results land in m_ticket, m_loading and m_error,
 * and stateChanged tells the view to read them again. A status choice passes the checks in
 * changeStatus, is sent by _changeStatus and is followed by another _load. After a wait the
 * coroutines test whether the controller still exists before they touch a member.
 */
#include "ticket_detail_drawer_controller.h"

#include "my_app.h"
#include "providers/auth_provider.h"
#include "services/api_service.h"
#include "utils/toast_notification.h"

namespace nimbrel {

TicketDetailDrawerController::TicketDetailDrawerController(QObject* parent)
    : PageController(parent)
{
}

void TicketDetailDrawerController::rootAttached()
{
    // The right to change a status depends on the signed-in user, so a change there is passed on.
    // The extra emit below is needed because canChangeStatus answered false as long as there was
    // no root.
    connect(app()->authProvider(), &AuthProvider::changed, this, &TicketDetailDrawerController::userChanged);
    Q_EMIT userChanged();
    // An id set before the root was attached could not be loaded in setTicketId, so its load
    // starts here.
    if (!m_id.isEmpty())
        _load();
}

void TicketDetailDrawerController::setTicketId(const QString& id)
{
    if (m_id == id)
        return;
    m_id = id;
    // The old ticket goes before the signals, so no reader sees the new id with the previous
    // ticket's title. It also makes _load treat this as a first load.
    m_ticket.reset();
    m_error.clear();
    m_loading = true;
    Q_EMIT ticketIdChanged();
    Q_EMIT stateChanged();
    if (app() && !m_id.isEmpty())
        _load();
}

QString TicketDetailDrawerController::errorText() const
{
    // An error shows only when loading has ended with nothing to display; a ticket in hand hides
    // an older m_error.
    if (m_loading || m_ticket)
        return QString();
    return m_error.isEmpty() ? QStringLiteral("Ticket not found") : m_error;
}

bool TicketDetailDrawerController::canChangeStatus() const
{
    if (!app())
        return false;
    const auto& user = app()->authProvider()->user();
    return user && user->role == UserRole::ADMIN;
}

QColor TicketDetailDrawerController::colorOf(TicketStatus status)
{
    switch (status) {
    case TicketStatus::OPEN:
        return QColor(0x3B, 0x82, 0xF6); // blue
    case TicketStatus::IN_PROGRESS:
        return QColor(0x8B, 0x5C, 0xF6); // purple
    case TicketStatus::WAITING_USER:
        return QColor(0xF9, 0x73, 0x16); // orange
    case TicketStatus::WAITING_ADMIN:
        return QColor(0xF5, 0x9E, 0x0B); // amber
    case TicketStatus::RESOLVED:
        return QColor(0x22, 0xC5, 0x5E); // green
    case TicketStatus::CLOSED:
        return QColor(0x6B, 0x72, 0x80); // grey
    }
    // Reached only by a value outside the named ones. Without a default case, compilers can warn
    // when a new status is not handled.
    return QColor(0x6B, 0x72, 0x80);
}

QString TicketDetailDrawerController::iconOf(TicketStatus status)
{
    switch (status) {
    case TicketStatus::OPEN:
        return QStringLiteral("mark_email_unread");
    case TicketStatus::IN_PROGRESS:
        return QStringLiteral("pending");
    case TicketStatus::WAITING_USER:
        return QStringLiteral("schedule");
    case TicketStatus::WAITING_ADMIN:
        return QStringLiteral("support_agent");
    case TicketStatus::RESOLVED:
        return QStringLiteral("check_circle");
    case TicketStatus::CLOSED:
        return QStringLiteral("cancel");
    }
    return QString();
}

QVariantList TicketDetailDrawerController::statusOptions() const
{
    QVariantList out;
    for (TicketStatus s : Tickets::allStatuses())
        out.append(QVariantMap {{QStringLiteral("value"), Tickets::wireName(s)},
            {QStringLiteral("label"), Tickets::confirmationLabel(s)}, {QStringLiteral("icon"), iconOf(s)},
            {QStringLiteral("color"), colorOf(s)}});
    return out;
}

QCoro::Task<> TicketDetailDrawerController::_load()
{
    MyApp* root = app();
    if (!root || m_id.isEmpty())
        co_return;
    // Numbers the loads so that only the latest may write its result. If load 1 is still waiting
    // when a new id starts load 2, load 1 comes back with 1 against 2 and is dropped.
    const int generation = ++m_generation;
    // A reload keeps the present ticket on show instead of going back to the loading state.
    if (!m_ticket) {
        m_loading = true;
        Q_EMIT stateChanged();
    }
    const auto alive = this->alive();
    std::optional<Ticket> loaded;
    QString failure;
    try {
        auto get = root->apiService()->getTicket(m_id);
        loaded = co_await std::move(get);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!alive || generation != m_generation)
        co_return;
    m_loading = false;
    // A failed reload leaves the ticket already shown; the failure is stored only when there is
    // none.
    if (loaded)
        m_ticket = std::move(loaded);
    else if (!m_ticket)
        m_error = failure;
    Q_EMIT stateChanged();
}

void TicketDetailDrawerController::ticketUpdated(const Ticket& ticket)
{
    if (ticket.id != m_id)
        return;
    m_ticket = ticket;
    m_loading = false;
    Q_EMIT stateChanged();
}

void TicketDetailDrawerController::changeStatus(const QString& name)
{
    const auto status = Tickets::statusFromWireName(name);
    // The wire name comes from outside, so an unknown one is refused, as is a second change while
    // one runs. The role is checked here again, whatever the view offers.
    if (!status || !m_ticket || m_changing || !canChangeStatus() || *status == m_ticket->status)
        return;
    _changeStatus(*status);
}

QCoro::Task<> TicketDetailDrawerController::_changeStatus(TicketStatus status)
{
    MyApp* root = app();
    if (!root)
        co_return;
    m_changing = true;
    Q_EMIT stateChanged();
    const auto alive = this->alive();
    QString failure;
    try {
        auto change = root->apiService()->updateTicketStatus(m_id, status);
        co_await std::move(change);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!alive)
        co_return;
    // An empty failure text means that the request went through. The new status is then read back
    // with _load, not taken from the request's answer.
    if (failure.isEmpty()) {
        auto reload = _load();
        co_await std::move(reload);
        if (!alive)
            co_return;
        _toast(QStringLiteral("Status updated to ") + Tickets::confirmationLabel(status), true);
    } else {
        _toast(QStringLiteral("Error updating status: ") + failure, false);
    }
    // Cleared only after the reload, so changeStatus refuses further choices until that load has
    // ended.
    m_changing = false;
    Q_EMIT stateChanged();
}

void TicketDetailDrawerController::_toast(const QString& text, bool success) const
{
    if (MyApp* root = app())
        ToastNotification::forRoot(root)->show(
            text, success ? ToastType::Success : ToastType::Error, success ? 2000 : 4000);
}

} // namespace nimbrel
