/*
 * Words the card of a visit booking and keeps the list of bookings behind a view. The text
 * functions depend only on the booking passed in; BookingCardText offers them as properties that
 * one signal refreshes together. The list model passes a new list to KeyedRows with the id as key,
 * then reports the count if it changed.
 */
#include "booking_card.h"
#include "components/bookings/booking_stepper.h"
#include "utils/keyed_rows.h"
#include "utils/us_english.h"

#include <QtCore/QSet>

namespace nimbrel {

namespace booking_card {

QString schedule(const Booking& booking)
{
    return usEnglish().toString(booking.date.date(), QStringLiteral("MMM d")) + QStringLiteral(" • ")
        + booking.startTime;
}

QString accessibleName(const Booking& booking)
{
    return booking.companyName + QStringLiteral(", ") + schedule(booking) + QStringLiteral(", ")
        + booking_stepper::accessibleName(booking.status);
}

} // namespace booking_card

BookingCardText::BookingCardText(QObject* parent)
    : QObject(parent)
{
}

void BookingCardText::setBooking(const Booking& booking)
{
    // An equal booking sends no signal, so bindings are not evaluated again for nothing.
    if (m_booking == booking)
        return;
    m_booking = booking;
    Q_EMIT bookingChanged();
}

BookingListModel::BookingListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void BookingListModel::setBookings(QList<Booking> bookings)
{
    // Taken first because apply() works on m_bookings itself. Rows that only move or change leave
    // the count alone.
    const qsizetype before = m_bookings.size();
    KeyedRows::apply(this, m_bookings, std::move(bookings), [](const Booking& b) { return b.id; });
    if (m_bookings.size() != before)
        Q_EMIT countChanged();
}

QString BookingListModel::idAt(int row) const
{
    // A row of -1, a view's usual "no current item", gives an empty id.
    return row >= 0 && row < count() ? m_bookings.at(row).id : QString();
}

int BookingListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant BookingListModel::data(const QModelIndex& index, int role) const
{
    // Rejects indexes of other models and rows out of range, which at() below depends on.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Booking& booking = m_bookings.at(index.row());
    switch (role) {
    case BookingRole:
        return QVariant::fromValue(booking);
    case BookingIdRole:
        return booking.id;
    case KindRole:
        return QStringLiteral("visit");
    default:
        return {};
    }
}

QHash<int, QByteArray> BookingListModel::roleNames() const
{
    return {{BookingRole, "booking"}, {BookingIdRole, "bookingId"}, {KindRole, "kind"}};
}

} // namespace nimbrel
