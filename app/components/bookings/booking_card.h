#pragma once

// What the card of one visit booking says, and the keyed list of cards that
// my bookings and the approval queue show: a booking that changes keeps its
// row (and its card and stepper, which animate to the new status) instead of
// being rebuilt.

#include "models/booking.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

namespace nimbrel {

struct KeyedRows;

namespace booking_card {

// The day as "MMM d" (English), " • ", then the start time as stored.
QString schedule(const Booking& booking);
// The card as a screen reader names it: company, schedule and status.
QString accessibleName(const Booking& booking);

} // namespace booking_card

// The texts of one card, for BookingCard.qml.
class BookingCardText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(nimbrel::Booking booking READ booking WRITE setBooking NOTIFY bookingChanged)
    Q_PROPERTY(QString schedule READ schedule NOTIFY bookingChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY bookingChanged)
    Q_PROPERTY(bool pending READ pending NOTIFY bookingChanged)

public:
    explicit BookingCardText(QObject* parent = nullptr);

    Booking booking() const { return m_booking; }
    void setBooking(const Booking& booking);
    QString schedule() const { return booking_card::schedule(m_booking); }
    QString accessibleName() const { return booking_card::accessibleName(m_booking); }
    // A pending booking has the normal card look; a decided one is drawn muted.
    bool pending() const { return isPendingStatus(m_booking.status); }

Q_SIGNALS:
    void bookingChanged();

private:
    Booking m_booking;
};

// Visit bookings for a list of cards, in the order given, keyed by id: a new
// list moves, inserts, removes and updates rows rather than resetting.
//   ListView { model: controller.pendingBookings
//              delegate: BookingCard { required property booking booking … } }
class BookingListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The same roles as RoomBookingListModel's, so both can share one list
    // (BookingFeedModel); `kind` is "visit".
    enum Role { BookingRole = Qt::UserRole + 1, BookingIdRole, KindRole };

    explicit BookingListModel(QObject* parent = nullptr);

    const QList<Booking>& bookings() const { return m_bookings; }
    // Ids must be unique within `bookings`; a repeated id keeps its first row.
    void setBookings(QList<Booking> bookings);
    int count() const { return static_cast<int>(m_bookings.size()); }
    Q_INVOKABLE QString idAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    friend struct KeyedRows;
    QList<Booking> m_bookings;
};

} // namespace nimbrel
