#pragma once

#include "components/bookings/booking_card.h"
#include "components/bookings/booking_feed_model.h"
#include "components/rooms/room_booking_card.h"
#include "screens/page_controller.h"

#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace nimbrel {

// The signed-in user's own bookings ("/app/my-visits"): visit bookings and
// room bookings, split into "New Requests" (still open) and "Recent History"
// (decided). Loads run one at a time; a reload asked for meanwhile (by a live
// booking or room event, or a closed room sheet) runs once, seamlessly, after
// it. A broken connection is retried up to three times before the error shows.
class MyBookingsScreenController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    // The booking whose details open once the page has been drawn (from the route).
    Q_PROPERTY(QString bookingId READ bookingId WRITE setBookingId NOTIFY bookingIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    // Nothing at all to show: no visit and no room booking.
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(bool hasPendingVisits READ hasPendingVisits NOTIFY stateChanged)
    Q_PROPERTY(bool hasHistoryVisits READ hasHistoryVisits NOTIFY stateChanged)
    // The badge of "New Requests": pending visits plus pending room bookings.
    Q_PROPERTY(int newRequestsCount READ newRequestsCount NOTIFY stateChanged)
    // The badge of "Recent History": decided visits only.
    Q_PROPERTY(int historyCount READ historyCount NOTIFY stateChanged)
    // The cards of each section: room booking requests first, then visits.
    Q_PROPERTY(QObject* newRequests READ newRequestsObject CONSTANT)
    Q_PROPERTY(QObject* history READ historyObject CONSTANT)

public:
    explicit MyBookingsScreenController(QObject* parent = nullptr);
    ~MyBookingsScreenController() override;

    QString bookingId() const { return m_bookingId; }
    void setBookingId(const QString& id);
    bool loading() const { return m_loading; }
    QString errorText() const { return m_error; }
    bool empty() const;
    bool hasPendingVisits() const { return m_pendingVisits.count() > 0; }
    bool hasHistoryVisits() const { return m_historyVisits.count() > 0; }
    int newRequestsCount() const { return m_pendingVisits.count() + m_pendingRooms.count(); }
    int historyCount() const { return m_historyVisits.count(); }
    BookingListModel* pendingVisits() { return &m_pendingVisits; }
    BookingListModel* historyVisits() { return &m_historyVisits; }
    RoomBookingListModel* pendingRooms() { return &m_pendingRooms; }
    RoomBookingListModel* historyRooms() { return &m_historyRooms; }
    QObject* newRequestsObject() { return &m_newRequests; }
    QObject* historyObject() { return &m_history; }
    // How many loads have been sent (tests count the collapsed reloads).
    int loadsSent() const { return m_loadsSent; }

    // "Retry": a load with the spinner.
    Q_INVOKABLE void retry();
    // A load without the spinner (what a live event runs).
    Q_INVOKABLE void reloadSeamlessly();
    // Opens the details sheet of a visit booking.
    Q_INVOKABLE void openBooking(const QString& id);
    // Opens the details sheet of a room booking; the page reloads when it closes.
    Q_INVOKABLE void openRoomBooking(const QString& id);

Q_SIGNALS:
    void bookingIdChanged();
    void stateChanged();

protected:
    void rootAttached() override;

private:
    void _loadBookings(bool seamless);
    QCoro::Task<> _load(bool seamless);
    QCoro::Task<> _retryAfterPause(int retry);

    QString m_bookingId;
    bool m_started = false;
    bool m_loading = true;
    QString m_error;
    bool m_inProgress = false;
    bool m_reloadPending = false;
    int m_retries = 0;
    int m_loadsSent = 0;
    BookingListModel m_pendingVisits;
    BookingListModel m_historyVisits;
    RoomBookingListModel m_pendingRooms;
    RoomBookingListModel m_historyRooms;
    BookingFeedModel m_newRequests {&m_pendingRooms, &m_pendingVisits};
    BookingFeedModel m_history {&m_historyRooms, &m_historyVisits};
};

} // namespace nimbrel
