#pragma once

// The rules of the user's own bookings page: which list a booking goes to and
// in what order, which load failures are retried and after how long.

#include "models/booking.h"
#include "models/room_booking.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>

namespace nimbrel::my_bookings {

inline constexpr int kMaxRetries = 3;

struct VisitGroups {
    QList<Booking> pending; // still open, newest change first
    QList<Booking> history; // decided, newest change first
};

// Splits the bookings by status (pending: CREATED, UNDER_REVIEW, NEED_EDIT,
// NEED_RESCHEDULE; history: APPROVED, NOT_APPROVED, CANCELLED), each sorted
// by `updatedAt`, newest first (equal times keep the server's order).
VisitGroups groupVisits(const QList<Booking>& bookings);

struct RoomGroups {
    QList<RoomBooking> pending; // PENDING
    QList<RoomBooking> history; // APPROVED, REJECTED, CANCELLED
};

// Splits the room bookings by status, in the order given; any other status
// goes to neither list.
RoomGroups groupRooms(const QList<RoomBooking>& bookings);

// Whether a failed load is worth trying again by itself: the connection
// broke or timed out ("connection abort", "Connection closed", a socket or
// network failure, "TimeoutException"), not a refusal by the server. A
// request cancelled because the client is closing is not retried.
bool isRetryable(const QString& failure);

// The wait before retry number `retry` (1 to 3): 500 ms times the number.
std::chrono::milliseconds retryDelay(int retry);

} // namespace nimbrel::my_bookings
