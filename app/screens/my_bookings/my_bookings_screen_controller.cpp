/*
 * Fetches the visit bookings, then the room bookings, splits each kind into pending and history,
 * and fills the models behind the page. Attaching the root starts the first load and the event
 * subscription; from then on events, retry() and closed room sheets enter through _loadBookings,
 * where m_inProgress admits one load at a time. A failure that may be retried passes to
 * _retryAfterPause, which still counts as the same load in progress. The last stateChanged follows
 * the filling of the models, because the properties read their counts.
 */
#include "my_bookings_screen_controller.h"
#include "components/bookings/booking_pages.h"
#include "my_app.h"
#include "my_bookings_rules.h"
#include "services/api_service.h"
#include "utils/owned_pause.h"

namespace nimbrel {

MyBookingsScreenController::MyBookingsScreenController(QObject* parent)
    : PageController(parent)
{
}

MyBookingsScreenController::~MyBookingsScreenController() = default;

void MyBookingsScreenController::setBookingId(const QString& id)
{
    if (id == m_bookingId)
        return;
    // The id is stored even before the page has started; rootAttached opens it then, so the sheet
    // is asked for once either way.
    m_bookingId = id;
    Q_EMIT bookingIdChanged();
    // A later id (the route changed its query while the page stayed) opens too.
    if (m_started && !id.isEmpty())
        booking_pages::openBookingSheetLater(app(), id, this);
}

bool MyBookingsScreenController::empty() const
{
    return m_pendingVisits.count() == 0 && m_historyVisits.count() == 0 && m_pendingRooms.count() == 0
        && m_historyRooms.count() == 0;
}

void MyBookingsScreenController::rootAttached()
{
    // The live listeners end with this controller; the event's content is not used.
    booking_pages::followBookingEvents(app(), this, [this] { reloadSeamlessly(); });
    m_started = true;
    _loadBookings(false);
    // The booking handed over by the route opens once, after the first frame.
    if (!m_bookingId.isEmpty())
        booking_pages::openBookingSheetLater(app(), m_bookingId, this);
}

void MyBookingsScreenController::retry()
{
    _loadBookings(false);
}

void MyBookingsScreenController::reloadSeamlessly()
{
    _loadBookings(true);
}

void MyBookingsScreenController::_loadBookings(bool seamless)
{
    if (!app())
        return;
    if (m_inProgress) {
        // A flag, not a counter: three events during one load lead to a single further load.
        m_reloadPending = true;
        return;
    }
    m_inProgress = true;
    _load(seamless);
}

QCoro::Task<> MyBookingsScreenController::_load(bool seamless)
{
    MyApp* root = app();
    if (!root)
        co_return;
    if (!seamless) {
        m_loading = true;
        m_error.clear();
        Q_EMIT stateChanged();
    }
    ++m_loadsSent;
    const auto alive = this->alive();
    QList<Booking> bookings;
    QList<RoomBooking> rooms;
    QString failure;
    try {
        auto get = root->apiService()->getBookings();
        bookings = co_await std::move(get);
    } catch (const std::exception& e) {
        failure = failureText(e);
        // An empty failure means success further down, so an exception without text has to be
        // given one.
        if (failure.isEmpty())
            failure = QStringLiteral("Unknown error");
    }
    if (!alive)
        co_return;
    if (failure.isEmpty()) {
        // The room part never fails the page: it is simply empty.
        try {
            auto getRooms = root->apiService()->getRoomBookings();
            rooms = co_await std::move(getRooms);
        } catch (const std::exception&) {
            rooms.clear();
        }
        if (!alive)
            co_return;
    }

    if (!failure.isEmpty()) {
        // m_retries goes up before each pause, so with a limit of three the first three failures
        // in a row wait as retries 1, 2 and 3, and the fourth reaches m_error.
        if (my_bookings::isRetryable(failure) && m_retries < my_bookings::kMaxRetries) {
            // The load stays in progress through the pause: events meanwhile
            // collapse into one reload after the retried load.
            _retryAfterPause(++m_retries);
            co_return;
        }
        m_error = failure;
        m_loading = false;
        m_retries = 0;
    } else {
        const my_bookings::VisitGroups visits = my_bookings::groupVisits(bookings);
        const my_bookings::RoomGroups roomGroups = my_bookings::groupRooms(rooms);
        m_pendingVisits.setBookings(visits.pending);
        m_historyVisits.setBookings(visits.history);
        m_pendingRooms.setBookings(roomGroups.pending);
        m_historyRooms.setBookings(roomGroups.history);
        m_loading = false;
        m_error.clear();
        m_retries = 0;
    }
    // Sent while m_inProgress is still set: a handler that asks for a reload only sets
    // m_reloadPending, which is picked up just below.
    Q_EMIT stateChanged();
    m_inProgress = false;
    if (m_reloadPending) {
        m_reloadPending = false;
        _loadBookings(true);
    }
}

QCoro::Task<> MyBookingsScreenController::_retryAfterPause(int retry)
{
    auto pause = OwnedPause(this, my_bookings::retryDelay(retry));
    const bool elapsed = co_await std::move(pause);
    if (!elapsed || !app())
        co_return;
    // Calls _load directly, since m_inProgress is still set and _loadBookings would merely note a
    // pending reload.
    _load(false);
}

void MyBookingsScreenController::openBooking(const QString& id)
{
    booking_pages::openBookingSheet(app(), id);
}

void MyBookingsScreenController::openRoomBooking(const QString& id)
{
    booking_pages::openRoomBookingSheet(app(), id, this, [this] { reloadSeamlessly(); });
}

} // namespace nimbrel
