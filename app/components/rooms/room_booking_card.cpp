#include "room_booking_card.h"
#include "utils/us_english.h"

#include <QtCore/QLocale>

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
    const bool countChanges = bookings.size() != m_bookings.size();
    beginResetModel();
    m_bookings = std::move(bookings);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

int RoomBookingListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant RoomBookingListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RoomBooking& booking = m_bookings.at(index.row());
    switch (role) {
    case BookingRole:
        return QVariant::fromValue(booking);
    case BookingIdRole:
        return booking.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> RoomBookingListModel::roleNames() const
{
    return {{BookingRole, "booking"}, {BookingIdRole, "bookingId"}};
}

} // namespace nimbrel
