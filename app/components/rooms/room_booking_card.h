#pragma once

// What the card of one room booking request says: the room and the purpose,
// the day and the times, and whether it is still waiting for a decision.

#include "models/room_booking.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

namespace nimbrel {

struct KeyedRows;

namespace room_booking_card {

// The room's value name with blanks, then " — " and the purpose when there is one.
QString title(const RoomBooking& booking);
// The day as "MMM d" (the `date` text as it came when it is no readable day),
// " • ", then the start and end times joined by "–".
QString schedule(const RoomBooking& booking);
// The card as a screen reader names it: title, schedule and status word.
QString accessibleName(const RoomBooking& booking);

} // namespace room_booking_card

// The texts of one card, for RoomBookingCard.qml.
class RoomBookingCardText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(nimbrel::RoomBooking booking READ booking WRITE setBooking NOTIFY bookingChanged)
    Q_PROPERTY(QString title READ title NOTIFY bookingChanged)
    Q_PROPERTY(QString schedule READ schedule NOTIFY bookingChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY bookingChanged)
    Q_PROPERTY(bool pending READ pending NOTIFY bookingChanged)

public:
    explicit RoomBookingCardText(QObject* parent = nullptr);

    RoomBooking booking() const { return m_booking; }
    void setBooking(const RoomBooking& booking);
    QString title() const { return room_booking_card::title(m_booking); }
    QString schedule() const { return room_booking_card::schedule(m_booking); }
    QString accessibleName() const { return room_booking_card::accessibleName(m_booking); }
    // A pending card has the normal card look; any other is drawn muted.
    bool pending() const { return m_booking.status == RoomBookingStatuses::Pending; }

Q_SIGNALS:
    void bookingChanged();

private:
    RoomBooking m_booking;
};

// Room booking requests for a list of cards, in the order given, keyed by id:
// a new list moves, inserts, removes and updates rows rather than resetting.
//   ListView { model: controller.roomBookings
//              delegate: RoomBookingCard { required property roomBooking booking … } }
class RoomBookingListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The same roles as BookingListModel's; `kind` is "room".
    enum Role { BookingRole = Qt::UserRole + 1, BookingIdRole, KindRole };

    explicit RoomBookingListModel(QObject* parent = nullptr);

    const QList<RoomBooking>& bookings() const { return m_bookings; }
    // Ids must be unique within `bookings`; a repeated id keeps its first row.
    void setBookings(QList<RoomBooking> bookings);
    int count() const { return static_cast<int>(m_bookings.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    friend struct KeyedRows;
    QList<RoomBooking> m_bookings;
};

} // namespace nimbrel
