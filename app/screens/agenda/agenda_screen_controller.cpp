/*
 * Holds one month of approved bookings and feeds it to the timeline's row model. Month steps, a
 * retry and the first attach go through _loadMonth, which sends the request, sorts the answer,
 * applies the live events gathered meanwhile and rebuilds the rows. Live events share one path,
 * _apply, which edits the list in place and leaves the rows alone while a load is running. The
 * generation counter ties an answer to the latest request, and m_shownMonth records which month
 * the rows were built for.
 */
#include "agenda_screen_controller.h"

#include "agenda_rules.h"
#include "my_app.h"
#include "providers/auth_provider.h"
#include "services/api_service.h"
#include "services/navigation_service.h"
#include "services/realtime_service.h"

#include <utility>

namespace nimbrel {

AgendaScreenController::AgendaScreenController(QObject* parent)
    : PageController(parent)
{
}

AgendaScreenController::~AgendaScreenController() = default;

void AgendaScreenController::rootAttached()
{
    // The listeners end with this controller; the hub keeps the channel's own hooks.
    auto* realtime = RealtimeService::forRoot(app());
    // Created, updated and approved events share one handler, since the booking's own status and
    // date decide what happens to the list.
    const auto onBooking = [this](const QJsonObject& booking) { _handleRealtimeBookingUpdate(booking); };
    realtime->addBookingCreatedListener(this, onBooking);
    realtime->addBookingUpdatedListener(this, onBooking);
    realtime->addBookingApprovedListener(this, onBooking);
    realtime->addBookingDeletedListener(this, [this](const QString& id) { _handleRealtimeBookingDelete(id); });
    _loadMonth(m_today);
}

QString AgendaScreenController::monthTitle() const
{
    return agenda::monthTitle(m_month);
}

QString AgendaScreenController::emptyDetail() const
{
    return QStringLiteral("Confirmed bookings for ") + agenda::monthName(m_month) + QStringLiteral(" will appear here");
}

bool AgendaScreenController::isCurrentMonth() const
{
    return agenda::sameMonth(m_month, m_today);
}

// An invalid or unchanged date is ignored. The focused month stays where it is, but isCurrentMonth
// may flip, hence monthChanged. During a load the rows are left alone, because a successful answer
// builds them with the new date.
void AgendaScreenController::setToday(QDate today)
{
    if (!today.isValid() || today == m_today)
        return;
    m_today = today;
    Q_EMIT monthChanged();
    if (!m_loading)
        _showRows(false); // today's place in the timeline
}

void AgendaScreenController::previousMonth()
{
    _loadMonth(agenda::stepMonth(m_month, -1));
}

void AgendaScreenController::nextMonth()
{
    _loadMonth(agenda::stepMonth(m_month, 1));
}

void AgendaScreenController::goToToday()
{
    if (!isCurrentMonth())
        _loadMonth(m_today);
}

void AgendaScreenController::retry()
{
    _loadMonth(m_month);
}

// Nothing opens without an app, an id and a signed-in user, because the user's role picks the
// destination.
void AgendaScreenController::openBooking(const QString& id)
{
    if (!app() || id.isEmpty())
        return;
    const auto& user = app()->authProvider()->user();
    if (!user)
        return;
    auto* navigation = NavigationService::forRoot(app());
    if (user->role == UserRole::USER)
        navigation->navigateToBookingDetails(id);
    else
        navigation->navigateToApprovalsWithBooking(id);
}

void AgendaScreenController::setBookings(QList<Booking> bookings)
{
    agenda::sortBookings(bookings);
    m_bookings = std::move(bookings);
    m_loading = false;
    m_error.clear();
    _showRows(m_shownMonth != m_month);
    Q_EMIT stateChanged();
}

QCoro::Task<> AgendaScreenController::_loadMonth(QDate day)
{
    MyApp* root = app();
    if (!root || !day.isValid())
        co_return;
    const QDate month = agenda::monthOf(day);
    // If January's load holds 5 and a quick second step gives February's load 6, January's answer
    // finds 5 != 6 and is dropped.
    const int generation = ++m_generation;
    const bool monthMoved = month != m_month;
    m_loading = true;
    m_error.clear();
    m_month = month;
    // Events gathered for a superseded load are kept, since the newer answer may lack them too;
    // otherwise the collection starts empty.
    if (!m_loadInFlight)
        m_eventsDuringLoad.clear();
    m_loadInFlight = true;
    m_lastRequested = agenda::monthKey(month);
    ++m_loadsSent;
    if (monthMoved)
        Q_EMIT monthChanged();
    Q_EMIT stateChanged();

    const auto alive = this->alive();
    QList<Booking> loaded;
    QString failure;
    try {
        auto get = root->apiService()->getBookings(m_lastRequested, BookingStatus::APPROVED);
        loaded = co_await std::move(get);
    } catch (const std::exception& e) {
        failure = failureText(e);
        // An empty text would read as success below, so a failure must carry some words.
        if (failure.isEmpty())
            failure = QStringLiteral("Unknown error");
    }
    // Dropped when the page has gone, or when another load was asked for
    // since: only the month last requested fills the list.
    if (!alive || generation != m_generation)
        co_return;
    m_loadInFlight = false;
    const QList<LiveEvent> missed = std::exchange(m_eventsDuringLoad, {});
    if (!failure.isEmpty()) {
        // The previous list stays in memory, not shown.
        m_error = failure;
        m_loading = false;
        Q_EMIT stateChanged();
        co_return;
    }
    agenda::sortBookings(loaded);
    m_bookings = std::move(loaded);
    // The answer may have been read before a live event that reached us
    // during the load: each is applied again (all of them are idempotent).
    for (const LiveEvent& event : missed)
        _apply(event);
    m_loading = false;
    _showRows(m_shownMonth != m_month);
    Q_EMIT stateChanged();
}

void AgendaScreenController::_handleRealtimeBookingUpdate(const QJsonObject& object)
{
    if (!app())
        return;
    const LiveEvent event {object, {}};
    if (m_loadInFlight)
        m_eventsDuringLoad.append(event);
    _apply(event);
}

void AgendaScreenController::_handleRealtimeBookingDelete(const QString& id)
{
    if (!app())
        return;
    const LiveEvent event {{}, id};
    if (m_loadInFlight)
        m_eventsDuringLoad.append(event);
    _apply(event);
}

// An empty booking object marks a deletion; deletedId is read in that case alone.
void AgendaScreenController::_apply(const LiveEvent& event)
{
    const bool wasEmpty = m_bookings.isEmpty();
    const agenda::Change change = event.booking.isEmpty() ? agenda::applyDelete(m_bookings, event.deletedId)
                                                          : agenda::applyUpdate(m_bookings, event.booking, m_month);
    if (change == agenda::Change::None || m_loadInFlight)
        return; // while a month loads its answer fills the list
    _showRows(false);
    // The empty property depends on the list, so it is announced when the list goes from empty to
    // filled or back.
    if (wasEmpty != m_bookings.isEmpty())
        Q_EMIT stateChanged();
}

// Overwrites m_shownMonth, so a caller that compares it with m_month must do so before this call.
// It starts as a null date and differs from any real month until rows are first built.
void AgendaScreenController::_showRows(bool afresh)
{
    m_shownMonth = m_month;
    m_rows.setRows(AgendaRowsModel::rowsFor(m_bookings, m_month, m_today), afresh);
}

} // namespace nimbrel
