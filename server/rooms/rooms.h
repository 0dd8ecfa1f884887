#pragma once

#include "config/config.h"
#include "db/seed.h"
#include "http/router.h"
#include "realtime/hub.h"

#include <boost/json/object.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace nimbrel {
struct Services;
}

namespace nimbrel::rooms {

// GET /api/rooms/availability/:date (every room with its pending and
// approved bookings of the day), GET/POST /api/rooms (the caller's own room
// bookings, or with ?status= the reviewers' queue; a new request),
// GET /api/rooms/:id and POST /api/rooms/:id/{approve,reject}. Changes are
// announced on the booking channel and leave notifications for the people
// concerned.
void register_routes(http::Router& router, Services& services);

// Sends "room_booking_created" or "room_booking_updated" with the record as
// data.roomBooking to the signed-in booking-channel sockets of its booker and
// to those whose active role is MANAGER or ADMIN; nobody else hears of it.
void publish(realtime::Hub& hub, std::string_view type, const boost::json::object& record);

// One room booking of the demo week.
struct DemoRoomBooking {
    int day;  // of the week: 0 is Monday, 6 Sunday
    std::string_view room;
    std::string start_time, end_time;  // "HH:mm"
    std::string_view status;
    std::int64_t attendees;
    std::string_view purpose;
    std::string_view vertical;  // empty: none
    std::string_view booker;  // demo sign-in name
    std::string_view reason;  // of a rejection
};

// The room bookings of the demo week, Monday to Sunday, as seen on `today`
// (0 Monday … 6 Sunday) at `now_minute` (minutes since midnight): every room
// and status, a busy today with one room approved across most of it and,
// between 08:00 and 21:00, an approved booking running at that minute. Days
// before today hold only decided bookings. Approved bookings of one room
// never overlap.
std::vector<DemoRoomBooking> demo_week(int today, int now_minute);

// The demo week of room bookings around the day of the first seeding, booked
// by the demo accounts; only once.
db::SeedStep demo_room_bookings_step(const config::Config& config);

}  // namespace nimbrel::rooms
