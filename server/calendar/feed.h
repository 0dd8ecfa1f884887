#pragma once

// The private calendar feed of an account: its approved visits and approved
// room bookings as one iCalendar document, for calendar programs that
// subscribe to it.

#include "calendar/time_zone.h"
#include "db/connection.h"

#include <chrono>
#include <string>

namespace nimbrel::calendar {

struct FeedSettings {
    VenueZone zone;  // the times of bookings are the venue's local times
    std::string address;  // the venue's, the location of every event
};

// A VCALENDAR with the venue's VTIMEZONE and one VEVENT for each APPROVED
// visit the account booked (UID "booking-<id>@nimbrel") and each APPROVED
// room booking it made ("room-<id>@nimbrel"), by start. SEQUENCE is the
// record's revision; a visit over several days repeats its hours daily.
std::string feed_document(db::Connection& connection, const std::string& user_id, const FeedSettings& settings,
                          std::chrono::system_clock::time_point now);

}  // namespace nimbrel::calendar
