/*
 * Builds the texts of a room booking card and supplies lists of bookings to views. The free
 * functions derive each text from a booking; the text object only stores the booking and calls
 * them on each read, so one signal covers all its properties. The list model passes new lists to
 * KeyedRows with the booking id as the key.
 */
#include "room_booking_card.h"
#include "utils/keyed_rows.h"
#include "utils/us_english.h"

#include <QtCore/QLocale>
#include <QtCore/QSet>

namespace nimbrel {

namespace room_booking_card {

QString title(const RoomBooking& booking)
{
    QString text = Rooms::spacedName(booking.room);
    if (!booking.purpose.isEmpty())
        text += QStringLiteral(" — ") + booking.purpose;
    return text;
}

QString schedule(const RoomBooking& booking)
{
    const QDate day = booking.day();
    // A valid 5 March gives "Mar 5", without the year; a date that cannot be read is shown as the
    // text that came.
    const QString dayText = day.isValid() ? usEnglish().toString(day, QStringLiteral("MMM d")) : booking.date;
    return dayText + QStringLiteral(" • ") + booking.startTime + QStringLiteral("–") + booking.endTime;
}

QString accessibleName(const RoomBooking& booking)
{
    return title(booking) + QStringLiteral(", ") + schedule(booking) + QStringLiteral(", ")
        + RoomBookingStatuses::label(booking.status);
}

} // namespace room_booking_card

RoomBookingCardText::RoomBookingCardText(QObject* parent)
    : QObject(parent)
{
}

void RoomBookingCardText::setBooking(const RoomBooking& booking)
{
    // An equal booking emits nothing, so bindings are not evaluated again for the same content.
    if (m_booking == booking)
        return;
    m_booking = booking;
    Q_EMIT bookingChanged();
}

RoomBookingListModel::RoomBookingListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void RoomBookingListModel::setBookings(QList<RoomBooking> bookings)
{
    // Taken before apply(), which works on m_bookings itself. A new list of the same length emits
    // no countChanged, even if its rows differ.
    const qsizetype before = m_bookings.size();
    KeyedRows::apply(this, m_bookings, std::move(bookings), [](const RoomBooking& b) { return b.id; });
    if (m_bookings.size() != before)
        Q_EMIT countChanged();
}

int RoomBookingListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant RoomBookingListModel::data(const QModelIndex& index, int role) const
{
    // Also turns down indexes of another model and rows out of range, which keeps at() below
    // within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RoomBooking& booking = m_bookings.at(index.row());
    switch (role) {
    case BookingRole:
        return QVariant::fromValue(booking);
    case BookingIdRole:
        return booking.id;
    case KindRole:
        return QStringLiteral("room");
    default:
        return {};
    }
}

QHash<int, QByteArray> RoomBookingListModel::roleNames() const
{
    return {{BookingRole, "booking"}, {BookingIdRole, "bookingId"}, {KindRole, "kind"}};
}

} // namespace nimbrel
