/*
 * Loads the bookings and the pending room requests and splits them into a waiting list and a short
 * history. Attaching, a followed booking event and a closed room sheet's callback lead to
 * _loadAllBookings, which asks for the visits first and the rooms second, then fills the three
 * list models together. The feed models in the class put those lists before the view.
 */
#include "approvals_screen_controller.h"
#include "components/bookings/booking_pages.h"
#include "my_app.h"
#include "screens/my_bookings/my_bookings_rules.h"
#include "services/api_service.h"

namespace nimbrel {

ApprovalsScreenController::ApprovalsScreenController(QObject* parent)
    : PageController(parent)
{
}

ApprovalsScreenController::~ApprovalsScreenController() = default;

// An id set before the root is attached is only stored; rootAttached opens its sheet. After that,
// each new non-empty id opens one here.
void ApprovalsScreenController::setBookingId(const QString& id)
{
    if (id == m_bookingId)
        return;
    m_bookingId = id;
    Q_EMIT bookingIdChanged();
    if (m_started && !id.isEmpty())
        booking_pages::openBookingSheetLater(app(), id, this);
}

void ApprovalsScreenController::rootAttached()
{
    booking_pages::followBookingEvents(app(), this, [this] { reload(); });
    m_started = true;
    _loadAllBookings();
    if (!m_bookingId.isEmpty())
        booking_pages::openBookingSheetLater(app(), m_bookingId, this);
}

void ApprovalsScreenController::reload()
{
    if (app())
        _loadAllBookings();
}

QCoro::Task<> ApprovalsScreenController::_loadAllBookings()
{
    MyApp* root = app();
    if (!root)
        co_return;
    // The loading state shows until one load has succeeded; later reloads run behind the lists
    // already on screen.
    if (!m_everLoaded) {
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
        // The text doubles as the failure flag below, so it must not stay empty.
        if (failure.isEmpty())
            failure = QStringLiteral("Unknown error");
    }
    if (!alive)
        co_return;
    if (failure.isEmpty()) {
        try {
            auto getRooms = root->apiService()->getRoomBookings(QStringLiteral("PENDING"));
            rooms = co_await std::move(getRooms);
        } catch (const std::exception&) {
            // Room requests are secondary: if they fail, the visits still show and the room list
            // becomes empty, with no banner.
            rooms.clear();
        }
        if (!alive)
            co_return;
    }
    if (!failure.isEmpty()) {
        // The lists keep what they showed; the banner says why they may be old.
        m_error = failure;
        m_loading = false;
        Q_EMIT stateChanged();
        co_return;
    }
    const my_bookings::VisitGroups visits = my_bookings::groupVisits(bookings);
    m_pendingVisits.setBookings(visits.pending);
    // With 14 decided visits the list takes the first 10, while the count below still says 14.
    m_historyVisits.setBookings(visits.history.mid(0, kHistoryShown));
    m_historyCount = static_cast<int>(visits.history.size());
    m_pendingRooms.setBookings(my_bookings::groupRooms(rooms).pending);
    m_everLoaded = true;
    m_loading = false;
    m_error.clear();
    Q_EMIT stateChanged();
}

void ApprovalsScreenController::openBooking(const QString& id)
{
    booking_pages::openBookingSheet(app(), id);
}

void ApprovalsScreenController::openRoomBooking(const QString& id)
{
    booking_pages::openRoomBookingSheet(app(), id, this, [this] { reload(); });
}

} // namespace nimbrel
