/*
 * Sorts bookings into pending and history lists, and decides which load failures are retried and
 * after what wait. The functions keep no state, so counting the retries is up to the caller.
 */
#include "my_bookings_rules.h"

#include <algorithm>

namespace nimbrel::my_bookings {

VisitGroups groupVisits(const QList<Booking>& bookings)
{
    VisitGroups groups;
    for (const Booking& booking : bookings) {
        // A status that neither test accepts leaves the booking out of both lists.
        if (isPendingStatus(booking.status))
            groups.pending.append(booking);
        else if (isHistoryStatus(booking.status))
            groups.history.append(booking);
    }
    // The strict comparison matters: with ">=" equal times would break the ordering that
    // stable_sort requires.
    const auto newestFirst = [](const Booking& a, const Booking& b) { return a.updatedAt > b.updatedAt; };
    std::stable_sort(groups.pending.begin(), groups.pending.end(), newestFirst);
    std::stable_sort(groups.history.begin(), groups.history.end(), newestFirst);
    return groups;
}

RoomGroups groupRooms(const QList<RoomBooking>& bookings)
{
    RoomGroups groups;
    for (const RoomBooking& booking : bookings) {
        if (booking.status == RoomBookingStatuses::Pending)
            groups.pending.append(booking);
        else if (booking.status == RoomBookingStatuses::Approved || booking.status == RoomBookingStatuses::Rejected
            || booking.status == RoomBookingStatuses::Cancelled)
            groups.history.append(booking);
    }
    return groups;
}

bool isRetryable(const QString& failure)
{
    // Tested first, so a cancelled request is refused even if its text also contains one of the
    // phrases below.
    if (failure.contains(QLatin1String("the request was cancelled")))
        return false;
    return failure.contains(QLatin1String("connection abort"), Qt::CaseInsensitive)
        || failure.contains(QLatin1String("Connection closed")) || failure.contains(QLatin1String("SocketException"))
        || failure.contains(QLatin1String("NetworkException")) || failure.contains(QLatin1String("TimeoutException"));
}

std::chrono::milliseconds retryDelay(int retry)
{
    // Clamping keeps the wait in range for any number: 0 gives 500 ms, 2 gives 1000 ms and 7 gives
    // 1500 ms.
    return std::chrono::milliseconds(500 * std::clamp(retry, 1, kMaxRetries));
}

} // namespace nimbrel::my_bookings
