/*
 * Supplies a ticket page with its header and information chips from one ticket fetched by id. The
 * fetch starts in setTicketId, or in rootAttached if the id came before the root. Records passed
 * to ticketUpdated replace the ticket without another request. Each path ends in stateChanged, on
 * which the view reads the derived texts and colour again.
 */
#include "ticket_detail_screen_controller.h"

#include "my_app.h"
#include "services/api_service.h"
#include "services/navigation_service.h"

namespace nimbrel {

TicketDetailScreenController::TicketDetailScreenController(QObject* parent)
    : PageController(parent)
{
}

void TicketDetailScreenController::rootAttached()
{
    if (!m_id.isEmpty())
        _load();
}

void TicketDetailScreenController::setTicketId(const QString& id)
{
    if (m_id == id)
        return;
    m_id = id;
    m_ticket.reset();
    Q_EMIT ticketIdChanged();
    Q_EMIT stateChanged();
    if (app() && !m_id.isEmpty())
        _load();
}

QString TicketDetailScreenController::title() const
{
    if (m_ticket)
        return m_ticket->title;
    // Empty during a load, so the fallback word does not flash up before the real title.
    return m_loading ? QString() : QStringLiteral("Ticket");
}

QStringList TicketDetailScreenController::chips() const
{
    if (!m_ticket)
        return {};
    return {QStringLiteral("Status: ") + Tickets::detailLabel(m_ticket->status),
        QStringLiteral("Priority: ") + Tickets::wireName(m_ticket->priority),
        QStringLiteral("Category: ") + Tickets::wireName(m_ticket->category)};
}

// This table differs from the drawer's: IN_PROGRESS is orange here and purple there, so the two
// cannot simply be merged.
QColor TicketDetailScreenController::colorOf(TicketStatus status)
{
    switch (status) {
    case TicketStatus::OPEN:
        return QColor(0x3B, 0x82, 0xF6); // blue
    case TicketStatus::IN_PROGRESS:
        return QColor(0xF9, 0x73, 0x16); // orange
    case TicketStatus::WAITING_USER:
        return QColor(0xF5, 0x9E, 0x0B); // amber
    case TicketStatus::WAITING_ADMIN:
        return QColor(0x8B, 0x5C, 0xF6); // purple
    case TicketStatus::RESOLVED:
        return QColor(0x22, 0xC5, 0x5E); // green
    case TicketStatus::CLOSED:
        return QColor(0x6B, 0x72, 0x80); // grey
    }
    return QColor(0x6B, 0x72, 0x80);
}

QCoro::Task<> TicketDetailScreenController::_load()
{
    MyApp* root = app();
    if (!root || m_id.isEmpty())
        co_return;
    // A load that finds a higher number after its wait has been overtaken, for example by a change
    // of id, and its result is dropped.
    const int generation = ++m_generation;
    m_loading = true;
    Q_EMIT stateChanged();
    const auto alive = this->alive();
    std::optional<Ticket> loaded;
    try {
        auto get = root->apiService()->getTicket(m_id);
        loaded = co_await std::move(get);
    } catch (const std::exception&) {
        // The header stays "Ticket"; the conversation shows its own error.
    }
    if (!alive || generation != m_generation)
        co_return;
    m_loading = false;
    // After a failure m_ticket stays as it was, so a ticket received through ticketUpdated in the
    // meantime survives.
    if (loaded)
        m_ticket = std::move(loaded);
    Q_EMIT stateChanged();
}

void TicketDetailScreenController::ticketUpdated(const Ticket& ticket)
{
    // A record of another ticket, such as a late one after the id changed, must not replace this
    // header.
    if (ticket.id != m_id)
        return;
    m_ticket = ticket;
    Q_EMIT stateChanged();
}

void TicketDetailScreenController::back()
{
    if (MyApp* root = app())
        root->navigationService()->navigateTo(QStringLiteral("/app/support"));
}

} // namespace nimbrel
