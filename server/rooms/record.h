#pragma once

// The room booking record: the venue's eight meeting rooms, the checks of a
// request, the stored record as the client reads it, and the rule that an
// approved booking keeps its room's time for itself.

#include "db/connection.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::rooms {

struct Room {
    std::string_view value;  // the name on the wire, "CONFERENCE_ROOM"
    std::string_view label;  // "Conference Room", for messages
    std::int64_t capacity;  // persons
};

// The eight rooms in their declaration order.
std::span<const Room> room_list();
// Nothing for a name that is no room.
const Room* find_room(std::string_view value);

// The status names: a request is PENDING until a reviewer approves or
// rejects it.
inline constexpr std::string_view statuses[] = {"PENDING", "APPROVED", "REJECTED", "CANCELLED"};
bool is_status(std::string_view name);
// "PENDING" -> "Pending"
std::string status_label(std::string_view name);

// Rooms are booked from 08:00 up to 21:00 (minutes since midnight).
inline constexpr int opening_minute = 8 * 60;
inline constexpr int closing_minute = 21 * 60;
// The longest purpose, in characters.
inline constexpr std::size_t max_purpose = 500;

// Minutes since midnight of an "HH:mm" time; nothing for any other text.
std::optional<int> minute_of(std::string_view time);

// A checked request for a room.
struct Request {
    const Room* room = nullptr;
    std::string date;  // "yyyy-MM-dd"
    std::string start_time;  // "HH:mm"
    std::string end_time;
    std::string purpose;  // trimmed, not empty
    std::int64_t attendees = 1;
    std::optional<std::string> vertical;
};

// Checks a create body: room, date, startTime, endTime, purpose and
// attendees are required, vertical optional; keys it does not know are left
// alone. The day may not come before `today` ("yyyy-MM-dd"), the times must
// lie in the room day and the attendees fit the room. Throws HttpError 400
// with a message naming the field.
Request parse_request(const boost::json::object& body, std::string_view today);

// The whole record as the client reads it; nothing when there is no such
// room booking.
std::optional<boost::json::object> load(db::Connection& connection, std::string_view id);
// Room bookings with one of the statuses (all when empty), of one booker
// (everyone's when not given); the newest day first, each day by start time.
std::vector<boost::json::object> load_many(db::Connection& connection, const std::vector<std::string>& wanted,
                                           std::optional<std::string> booker_id);

// Every room in declaration order with its PENDING and APPROVED bookings of
// `date` ("yyyy-MM-dd") by start time: [{"room", "bookedSlots": [{"id",
// "startTime", "endTime", "status", "purpose", "bookedByName"}]}].
boost::json::array day_availability(db::Connection& connection, std::string_view date);

// Stores a new request of `booker_id` as PENDING.
void insert(db::Connection& connection, const std::string& id, const Request& request, const std::string& booker_id,
            const std::string& now);
// Records a reviewer's (or, for CANCELLED, the booker's) decision. The
// reason is kept for REJECTED only.
void decide(db::Connection& connection, const std::string& id, std::string_view status, const std::string& by_id,
            const std::optional<std::string>& reason, const std::string& now);

// An approved booking's time.
struct Taken {
    std::string start_time;
    std::string end_time;
};

// The first approved booking of `room` on `date` (other than `except_id`)
// whose time overlaps start..end; bookings that only touch do not overlap.
std::optional<Taken> approved_overlap(db::Connection& connection, std::string_view room, std::string_view date,
                                      std::string_view start_time, std::string_view end_time, std::string_view except_id = {});

// "the Conference Room is already booked from 10:00 to 11:30 on Monday 14 December 2026"
std::string taken_phrase(std::string_view room, std::string_view date, const Taken& taken);

// "the Conference Room on Monday 14 December 2026 from 10:00 to 11:30", of a record.
std::string when_and_where(const boost::json::object& record);

// A text field of a record; empty when absent or not text.
std::string text_of(const boost::json::object& record, std::string_view key);
// The booker's account id of a record.
std::string booker_of(const boost::json::object& record);

}  // namespace nimbrel::rooms
