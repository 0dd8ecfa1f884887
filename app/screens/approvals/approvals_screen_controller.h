#pragma once

#include "components/bookings/booking_card.h"
#include "components/bookings/booking_feed_model.h"
#include "components/rooms/room_booking_card.h"
#include "screens/page_controller.h"

#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace nimbrel {

// The approval queue of managers and administrators ("/app/pending"): every
// visit booking waiting for a decision with the pending room booking
// requests, and the ten newest decisions. Nothing is decided here: a card
// opens the booking's details sheet, where the decisions are. Loads are not
// queued: each one that ends replaces the lists; a failed one keeps them and
// shows its text in a banner.
class ApprovalsScreenController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString bookingId READ bookingId WRITE setBookingId NOTIFY bookingIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    // "New Requests" lists anything waiting: visits and room requests.
    Q_PROPERTY(bool hasRequests READ hasRequests NOTIFY stateChanged)
    Q_PROPERTY(bool hasHistory READ hasHistory NOTIFY stateChanged)
    Q_PROPERTY(int newRequestsCount READ newRequestsCount NOTIFY stateChanged)
    // Every decided booking, though only the ten newest are listed.
    Q_PROPERTY(int historyCount READ historyCount NOTIFY stateChanged)
    Q_PROPERTY(QObject* newRequests READ newRequestsObject CONSTANT)
    Q_PROPERTY(QObject* history READ historyObject CONSTANT)

public:
    static constexpr int kHistoryShown = 10;

    explicit ApprovalsScreenController(QObject* parent = nullptr);
    ~ApprovalsScreenController() override;

    QString bookingId() const { return m_bookingId; }
    void setBookingId(const QString& id);
    bool loading() const { return m_loading; }
    QString errorText() const { return m_error; }
    bool empty() const { return newRequestsCount() == 0 && m_historyCount == 0; }
    bool hasRequests() const { return newRequestsCount() > 0; }
    bool hasHistory() const { return m_historyCount > 0; }
    int newRequestsCount() const { return m_pendingVisits.count() + m_pendingRooms.count(); }
    int historyCount() const { return m_historyCount; }
    BookingListModel* pendingVisits() { return &m_pendingVisits; }
    BookingListModel* historyVisits() { return &m_historyVisits; }
    RoomBookingListModel* pendingRooms() { return &m_pendingRooms; }
    QObject* newRequestsObject() { return &m_newRequests; }
    QObject* historyObject() { return &m_history; }
    int loadsSent() const { return m_loadsSent; }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void openBooking(const QString& id);
    Q_INVOKABLE void openRoomBooking(const QString& id);

Q_SIGNALS:
    void bookingIdChanged();
    void stateChanged();

protected:
    void rootAttached() override;

private:
    QCoro::Task<> _loadAllBookings();

    QString m_bookingId;
    bool m_started = false;
    bool m_everLoaded = false;
    bool m_loading = true;
    QString m_error;
    int m_historyCount = 0;
    int m_loadsSent = 0;
    BookingListModel m_pendingVisits;
    BookingListModel m_historyVisits;
    RoomBookingListModel m_pendingRooms;
    RoomBookingListModel m_noRooms; // the history lists visits only
    BookingFeedModel m_newRequests {&m_pendingRooms, &m_pendingVisits};
    BookingFeedModel m_history {&m_noRooms, &m_historyVisits};
};

} // namespace nimbrel
