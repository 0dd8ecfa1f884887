/*
 * Runs the support inbox: it loads the tickets, keeps them current from live events and turns them
 * into the lines the list shows. Data goes from _load() or an event handler into m_tickets, then
 * through _refreshRows() into the model; changes that can move a ticket pass through
 * _setTickets(), which sorts again. m_selected is a separate copy of a ticket, so it can outlive
 * its place in the list. Live events that arrive during a load are also kept aside, because the
 * reply replaces the whole list.
 */
#include "tickets_screen_controller.h"

#include "my_app.h"
#include "providers/auth_provider.h"
#include "services/api_service.h"
#include "services/navigation_service.h"
#include "services/ticket_events.h"
#include "services/websocket_service.h"
#include "ticket_list_rules.h"
#include "utils/keyed_rows.h"
#include "utils/logging.h"

#include <QtCore/QJsonObject>

namespace nimbrel {

// --- the lines --------------------------------------------------------------------

TicketListModel::TicketListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

// The key is what identifies a line from one list to the next: the ticket id, or "archived" for
// the separator.
void TicketListModel::setRows(QList<TicketRowView> rows)
{
    KeyedRows::apply(this, m_rows, std::move(rows), [](const TicketRowView& r) { return r.key; });
}

// An out-of-range row gives an empty string rather than an assertion in at().
QString TicketListModel::keyAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).key : QString();
}

int TicketListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

// checkIndex() turns away invalid, foreign or nested indexes, so the at() below stays in range.
QVariant TicketListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TicketRowView& r = m_rows.at(index.row());
    switch (role) {
    case KeyRole:
        return r.key;
    case SeparatorRole:
        return r.separator;
    case TitleRole:
        return r.title;
    case PreviewRole:
        return r.preview;
    case TimeRole:
        return r.time;
    case UnreadRole:
        return r.unread;
    case UnreadTextRole:
        return r.unreadText;
    case PersonRole:
        return r.person;
    case AvatarRole:
        return r.avatarUrl;
    case InitialRole:
        return r.initial;
    case StatusIconRole:
        return r.statusIcon;
    case StatusColorRole:
        return r.statusColor;
    case StatusNameRole:
        return r.statusName;
    default:
        return {};
    }
}

// The separator line also has a "ticketId", the text "archived", so a delegate must look at
// "separator" before using it as an id.
QHash<int, QByteArray> TicketListModel::roleNames() const
{
    return {{KeyRole, "ticketId"}, {SeparatorRole, "separator"}, {TitleRole, "title"}, {PreviewRole, "preview"},
        {TimeRole, "time"}, {UnreadRole, "unread"}, {UnreadTextRole, "unreadText"}, {PersonRole, "person"},
        {AvatarRole, "avatarUrl"}, {InitialRole, "initial"}, {StatusIconRole, "statusIcon"},
        {StatusColorRole, "statusColor"}, {StatusNameRole, "statusName"}};
}

// --- the screen -------------------------------------------------------------------

TicketsScreenController::TicketsScreenController(QObject* parent)
    : PageController(parent)
{
}

TicketsScreenController::~TicketsScreenController() = default;

void TicketsScreenController::rootAttached()
{
    MyApp* root = app();
    connect(root->authProvider(), &AuthProvider::changed, this, [this] {
        Q_EMIT userChanged();
        _refreshRows();
    });
    Q_EMIT userChanged();
    // With no user nothing is requested, so no reply would ever end the loading state; it is ended
    // here.
    if (!signedIn()) {
        m_loading = false;
        Q_EMIT stateChanged();
        return;
    }
    // _load() runs up to its co_await before returning, so m_loading is already set when _follow()
    // connects the events, and messages from then on are kept for the merge.
    _load();
    _follow();
}

bool TicketsScreenController::signedIn() const
{
    return app() && app()->authProvider()->user().has_value();
}

// False as well while there is no app or no signed-in user, so callers fall back to the ordinary
// user's view.
bool TicketsScreenController::admin() const
{
    if (!app())
        return false;
    const auto& user = app()->authProvider()->user();
    return user && user->role == UserRole::ADMIN;
}

// An administrator's filled list stays visible during a reload; other users get the spinner on
// every load.
bool TicketsScreenController::showSpinner() const
{
    if (!m_loading)
        return false;
    return admin() ? m_tickets.isEmpty() : true;
}

// Stores the text without loading; the next _load(), from here or from a live event, sends it.
void TicketsScreenController::setSearchText(const QString& text)
{
    if (m_search == text)
        return;
    m_search = text;
    Q_EMIT searchTextChanged();
}

void TicketsScreenController::reload()
{
    _load();
}

void TicketsScreenController::submitSearch(const QString& text)
{
    setSearchText(text);
    _load();
}

QCoro::Task<> TicketsScreenController::_load()
{
    MyApp* root = app();
    if (!root || !signedIn())
        co_return;
    // Numbers each load so that only the newest may finish. If load 1 is waiting when load 2
    // starts, the counter is 2 and the reply to 1 returns early, leaving m_loading and the two
    // buffers to load 2.
    const int generation = ++m_loadGeneration;
    m_loading = true;
    m_messagesWhileLoading.clear();
    m_readsWhileLoading.clear();
    // The administrator's filled list refreshes silently; an empty one clears its error.
    if (!admin() || m_tickets.isEmpty())
        m_error.clear();
    Q_EMIT stateChanged();
    // The page can be destroyed while the request is pending, so this guard is taken before the
    // wait and tested afterwards, ahead of any access to a member.
    const auto alive = this->alive();
    std::optional<QList<Ticket>> loaded;
    QString failure;
    try {
        auto get = root->apiService()->getTickets(m_search);
        loaded = co_await std::move(get);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // A later load (another search) wins.
    if (!alive || generation != m_loadGeneration)
        co_return;
    m_loading = false;
    if (loaded) {
        m_error.clear();
        // The reply may have been put together before these events happened, so they are applied
        // to it again. A message the reply already holds is skipped by its id.
        for (Ticket& t : *loaded) {
            for (const TicketMessage& m : std::as_const(m_messagesWhileLoading)) {
                if (m.ticketId == t.id) {
                    if (auto changed = ticket_list::withLiveMessage(t, m))
                        t = std::move(*changed);
                }
            }
            // Receipts come after messages, so that a receipt for a message which itself arrived
            // during the load finds it in the ticket.
            for (const ReadReceipt& r : std::as_const(m_readsWhileLoading)) {
                if (r.ticketId == t.id)
                    t = t.withMessageRead(r.messageId, r.readAt);
            }
        }
        m_messagesWhileLoading.clear();
        m_readsWhileLoading.clear();
        _setTickets(std::move(*loaded));
    } else {
        // The list stays in memory but the error shows in its place.
        m_error = failure;
        _refreshRows();
    }
    Q_EMIT stateChanged();
}

// Takes over a new list, sorts it and brings the selected copy up to date. A selected ticket that
// is missing from the list, for example after a narrower search, stays selected as it was.
void TicketsScreenController::_setTickets(QList<Ticket> tickets)
{
    m_tickets = ticket_list::groupedOrder(std::move(tickets));
    if (m_selected) {
        for (const Ticket& t : m_tickets) {
            if (t.id == m_selected->id) {
                // The signal goes out only for a real difference, so a reload with the same data
                // doesn't disturb the open ticket.
                if (!(t == *m_selected)) {
                    m_selected = t;
                    Q_EMIT selectionChanged();
                }
                break;
            }
        }
    }
    _refreshRows();
}

// A time set in m_now replaces the clock, which makes the time labels repeatable.
QDateTime TicketsScreenController::_now() const
{
    return m_now.value_or(QDateTime::currentDateTime());
}

// Builds all lines anew from m_tickets, the user and the clock. While m_error has text the result
// is an empty list, though m_tickets is kept.
void TicketsScreenController::_refreshRows()
{
    QList<TicketRowView> lines;
    if (m_error.isEmpty()) {
        const QString userId = app() && app()->authProvider()->user() ? app()->authProvider()->user()->id : QString();
        const QString base = app() ? app()->config().serverBaseUrl() : QString();
        // Read once, so that all lines are measured against the same moment.
        const QDateTime now = _now();
        const bool adminView = admin();
        for (const ticket_list::Row& row : ticket_list::rows(m_tickets)) {
            TicketRowView line;
            if (row.separator) {
                line.key = QStringLiteral("archived");
                line.separator = true;
                line.title = QStringLiteral("Archived Conversations");
                lines.append(line);
                continue;
            }
            const Ticket& t = m_tickets.at(row.ticket);
            line.key = t.id;
            line.title = t.title;
            line.preview = ticket_list::previewText(t);
            line.time = ticket_list::timeLabel(ticket_list::activityTime(t), now);
            line.unread = ticket_list::unreadCount(t, userId);
            line.unreadText = ticket_list::unreadText(line.unread);
            // The administrator sees who asked; the user who answers (or
            // themselves while nobody is assigned).
            const User& person = adminView || !t.assignedTo ? t.createdBy : *t.assignedTo;
            line.person = person.name;
            line.avatarUrl = Tickets::_getAvatarUrl(base, person.avatarUrl.value_or(QString()));
            // "maria" gives "M"; an empty name gives "?".
            line.initial = person.name.isEmpty() ? QStringLiteral("?") : person.name.left(1).toUpper();
            line.statusIcon = Tickets::listBadgeIcon(t.status);
            line.statusColor = Tickets::listBadgeColor(t.status);
            line.statusName = Tickets::detailLabel(t.status);
            lines.append(line);
        }
    }
    m_rows.setRows(std::move(lines));
}

// An id that isn't in the list leaves the selection unchanged.
void TicketsScreenController::select(const QString& id)
{
    for (const Ticket& t : m_tickets) {
        if (t.id == id) {
            if (!m_selected || !(*m_selected == t)) {
                m_selected = t;
                Q_EMIT selectionChanged();
            }
            return;
        }
    }
}

// The separator has a key but no ticket behind it, so it is refused along with rows out of range.
void TicketsScreenController::selectRow(int row)
{
    if (row < 0 || row >= m_rows.rows().size() || m_rows.rows().at(row).separator)
        return;
    select(m_rows.rows().at(row).key);
}

void TicketsScreenController::clearSelection()
{
    if (!m_selected)
        return;
    m_selected.reset();
    Q_EMIT selectionChanged();
}

// Administrators answer tickets here and don't open new ones, so the call does nothing for them.
void TicketsScreenController::openNewTicket()
{
    if (admin() || !app())
        return;
    // Coming back to the inbox makes a new page, which loads again.
    app()->navigationService()->navigateTo(QStringLiteral("/app/support/create"));
}

void TicketsScreenController::ticketUpdated(const Ticket& ticket)
{
    // Edits a copy, so m_tickets changes only once, inside _setTickets(), where the new activity
    // time or status can move the ticket.
    QList<Ticket> next = m_tickets;
    bool listed = false;
    for (Ticket& t : next) {
        if (t.id == ticket.id) {
            t = ticket;
            listed = true;
        }
    }
    if (listed)
        _setTickets(std::move(next));
    // Needed for a selected ticket that is no longer listed, which _setTickets() can't reach.
    if (m_selected && m_selected->id == ticket.id) {
        m_selected = ticket;
        Q_EMIT selectionChanged();
    }
}

void TicketsScreenController::_follow()
{
    // Without an event source the inbox still works, but changes only through loads and direct
    // calls.
    m_events = TicketEvents::follow(app(), this);
    if (!m_events)
        return;
    WebSocketService* channel = WebSocketService::forRoot(app());
    connect(m_events, &TicketEvents::ticketMessage, this, &TicketsScreenController::_onMessage);
    connect(m_events, &TicketEvents::ticketCreated, this, &TicketsScreenController::_onTicketsChanged);
    connect(m_events, &TicketEvents::ticketUpdated, this, &TicketsScreenController::_onTicketsChanged);
    connect(m_events, &TicketEvents::messageRead, this, &TicketsScreenController::_onMessageRead);
    connect(m_events, &TicketEvents::ticketRead, this, &TicketsScreenController::_onTicketRead);
    // A message event that cannot be read makes the list load again.
    connect(channel->messages(), &TicketMessageStream::message, this, [this](const QJsonObject& message) {
        if (message.value(QStringLiteral("type")).toString() == QLatin1String("ticket_message")
            && !parseTicketEvent(message))
            _onUnreadableMessage();
    });
}

void TicketsScreenController::_onMessage(const TicketMessage& message)
{
    // Kept for the merge in _load() and also applied below, so the message shows at once and isn't
    // lost when the reply replaces the list.
    if (m_loading)
        m_messagesWhileLoading.append(message);
    QList<Ticket> next = m_tickets;
    for (Ticket& t : next) {
        if (t.id != message.ticketId)
            continue;
        const auto changed = ticket_list::withLiveMessage(t, message);
        // The ticket already holds this message, so neither order nor lines need to change.
        if (!changed)
            return;
        t = *changed;
        _setTickets(std::move(next));
        return;
    }
}

// An event without both ids and a valid time is dropped before it can reach the buffer or a
// ticket.
void TicketsScreenController::_onMessageRead(const QString& ticketId, const QString& messageId, const QDateTime& readAt)
{
    if (ticketId.isEmpty() || messageId.isEmpty() || !readAt.isValid())
        return;
    if (m_loading)
        m_readsWhileLoading.append({ticketId, messageId, readAt});
    for (Ticket& t : m_tickets) {
        if (t.id == ticketId) {
            // Stored as a new record; the order stays.
            t = t.withMessageRead(messageId, readAt);
            _refreshRows();
            return;
        }
    }
}

// Takes over only the messages of the event's ticket; title, status and the other fields stay as
// listed, and the list isn't sorted again.
void TicketsScreenController::_onTicketRead(const Ticket& ticket)
{
    for (Ticket& t : m_tickets) {
        if (t.id == ticket.id) {
            t = t.withMessagesReplaced(ticket.messages);
            _refreshRows();
            return;
        }
    }
}

// Several events in a row each start a load, and the counter in _load() lets just the last one
// fill the list.
void TicketsScreenController::_onTicketsChanged()
{
    _load();
}

// The event's content can't be used, so the tickets are fetched again with the current search
// text.
void TicketsScreenController::_onUnreadableMessage()
{
    qCDebug(lcUi) << "[Tickets] unreadable live message: reloading";
    _load();
}

} // namespace nimbrel
