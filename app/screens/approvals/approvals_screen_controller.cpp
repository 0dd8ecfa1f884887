#include "approvals_screen_controller.h"
#include "my_app.h"
#include "screens/my_bookings/my_bookings_rules.h"
#include "services/api_service.h"
#include "services/drawer_service.h"
#include "services/realtime_service.h"

#include <QtCore/QMetaObject>

namespace nimbrel {

ApprovalsScreenController::ApprovalsScreenController(QObject* parent)
    : PageController(parent)
{
}

ApprovalsScreenController::~ApprovalsScreenController() = default;

void ApprovalsScreenController::setBookingId(const QString& id)
{
    if (id == m_bookingId)
        return;
    m_bookingId = id;
    Q_EMIT bookingIdChanged();
    if (m_started && !id.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this] { openBooking(m_bookingId); }, Qt::QueuedConnection);
    }
}

void ApprovalsScreenController::rootAttached()
{
    auto* realtime = RealtimeService::forRoot(app());
    const auto reload = [this](const auto&) { this->reload(); };
    realtime->addBookingCreatedListener(this, reload);
    realtime->addBookingUpdatedListener(this, reload);
    realtime->addBookingApprovedListener(this, reload);
    realtime->addBookingDeletedListener(this, reload);
    realtime->addRoomBookingChangedListener(this, reload);
    m_started = true;
    _loadAllBookings();
    if (!m_bookingId.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this] { openBooking(m_bookingId); }, Qt::QueuedConnection);
    }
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
    if (!app() || id.isEmpty())
        return;
    auto open
        = DrawerService::forRoot(app())->openDrawer(DrawerType::BookingDetails, {{QStringLiteral("bookingId"), id}});
    Q_UNUSED(open);
}

void ApprovalsScreenController::openRoomBooking(const QString& id)
{
    if (app() && !id.isEmpty())
        _openRoomSheet(id);
}

QCoro::Task<> ApprovalsScreenController::_openRoomSheet(QString id)
{
    const auto alive = this->alive();
    auto open = DrawerService::forRoot(app())->openDrawer(
        DrawerType::RoomBookingDetails, {{QStringLiteral("roomBookingId"), id}});
    co_await std::move(open);
    if (alive)
        reload();
}

} // namespace nimbrel
