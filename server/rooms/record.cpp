/*
 * Turns the JSON body of a room booking into a checked Request and keeps the bookings in the
 * room_bookings table. parse_request refuses bad input with an HttpError before anything is
 * stored; insert then writes a pending row and decide moves it to another status. Neither of them
 * looks for clashes: approved_overlap is a separate query, to be made before a booking is
 * approved. Reads go through one shared select, whose rows become JSON records that the text
 * helpers at the end take apart again. The fixed room table supplies labels and capacities
 * throughout.
 */
#include "rooms/record.h"

#include "bookings/record.h"
#include "bookings/slots.h"
#include "http/body_fields.h"
#include "http/request_log.h"
#include "http/types.h"

#include <boost/json/serialize.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

namespace nimbrel::rooms {

namespace json = boost::json;
using http::HttpError;
using http::Status;

namespace {

// The value is what requests and rows carry, the label is for messages, and the number is the
// capacity. The order shows: availability lists and the refusal text follow it, and the demo week
// picks its shapes by position.
constexpr Room room_table[] = {
    {"PHONE_BOOTH_1", "Phone Booth 1", 1},    {"PHONE_BOOTH_2", "Phone Booth 2", 1},
    {"AGILE_SPACE", "Agile Space", 10},       {"THINKING_SPACE", "Thinking Space", 30},
    {"IMMERSIVE_ROOM", "Immersive Room", 15}, {"CONFERENCE_ROOM", "Conference Room", 20},
    {"PODCAST_ROOM", "Podcast Room", 4},      {"GREEN_ROOM", "Green Room", 6},
};

constexpr std::string_view vertical_names[]
    = {"BFSI", "RETAIL_CPG", "LIFE_SCIENCES_HEALTHCARE", "MANUFACTURING",   "HI_TECH",
       "CMT",  "ERU",        "TRAVEL_HOSPITALITY",       "PUBLIC_SERVICES", "BUSINESS_SERVICES"};

// r: the room booking, b: its booker, d: the reviewer who decided.
constexpr std::string_view record_select
    = "SELECT r.id, r.room, r.\"date\", r.startTime, r.endTime, r.purpose, r.attendees, r.vertical, r.status,"
      " r.bookedById, b.name, b.email, r.createdAt, r.updatedAt, r.rejectionReason, r.decidedById, d.name, d.email,"
      " r.decidedAt FROM room_bookings r LEFT JOIN users b ON b.id = r.bookedById LEFT JOIN users d ON d.id = r.decidedById";

// Never returns, so callers may use a checked value right after it without a branch of their own.
// The message starts with the field name, and `what` continues that sentence.
[[noreturn]] void refuse(std::string_view key, const std::string& what) {
    throw HttpError(Status::bad_request, "The field \"" + std::string(key) + "\" " + what);
}

// Serializing first lets a value of any JSON type be quoted back, an object or a number as well as
// text.
std::string shown_value(const json::value& value) { return http::printable(json::serialize(value), 40); }

// "A, B or C"
template <typename Names, typename Name> std::string either_of(const Names& names, Name name) {
    std::string text;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        // The separator goes before every name but the first: of three names the second gets ", "
        // and the third " or ".
        if (i > 0) text += i + 1 == std::size(names) ? " or " : ", ";
        text += name(names[i]);
    }
    return text;
}

// A JSON null counts as missing. The result refers into `body`, which has to outlive it.
const json::value& required(const json::object& body, std::string_view key) {
    const auto* value = body.if_contains(key);
    if (!value || value->is_null()) refuse(key, "is required.");
    return *value;
}

// Hands back the text as sent, not minutes. As minute_of lets only zero-padded "HH:mm" through,
// the stored times sort and compare correctly as plain text in the queries.
std::string time_field(const json::object& body, std::string_view key) {
    const json::value& value = required(body, key);
    if (!value.is_string() || !minute_of(value.as_string()))
        refuse(key, "must be a time of day in the form HH:mm; " + shown_value(value) + " is not one.");
    return std::string(value.as_string());
}

// A whole number, also when written as 3.0; nothing for anything else.
std::optional<std::int64_t> whole_number(const json::value& value) {
    if (value.is_int64()) return value.as_int64();
    if (value.is_uint64()) return std::numeric_limits<std::int64_t>::max();  // beyond any room
    if (value.is_double()) {
        const double number = value.as_double();
        // Below 1e15 a double still holds every whole number exactly and fits the integer type;
        // converting one out of range would be undefined. So 3.0 gives 3, while 3.5 gives nothing.
        if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 1e15)
            return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

// Characters, not bytes, of UTF-8 text.
std::size_t characters(std::string_view text) {
    // Skips UTF-8 continuation bytes, whose top two bits are 10, and so counts one per code point:
    // "Café" has 5 bytes and gives 4.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// "08:00"
std::string clock_text(int minute) {
    // Room for five characters and the terminator, enough for any minute of a day: 510 gives
    // "08:30".
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", minute / 60, minute % 60);
    return text;
}

// "Conference Room"; the value itself for a name that is no room.
std::string label_of(std::string_view room) {
    const Room* known = find_room(room);
    return std::string(known ? known->label : room);
}

std::string people(std::int64_t count) { return std::to_string(count) + (count == 1 ? " person" : " people"); }

// Expects id, name and email in three neighbouring columns starting at id_column. The id comes
// from the booking row itself, so it is there even when the join finds no such user; name and
// email are then left out.
json::object person(db::Statement& row, int id_column) {
    json::object out{{"id", row.column_text(id_column)}};
    if (!row.is_null(id_column + 1)) out["name"] = row.column_text(id_column + 1);
    if (!row.is_null(id_column + 2)) out["email"] = row.column_text(id_column + 2);
    return out;
}

// Column numbers follow the order of record_select: 9 to 11 are the booker, 15 to 17 the reviewer.
// A column added in the middle there shifts every number after it here. Columns that may be null
// become absent keys, not JSON nulls.
json::object read_record(db::Statement& row) {
    const std::string room = row.column_text(1);
    const Room* known = find_room(room);
    json::object record{{"id", row.column_text(0)},        {"room", room},
                        {"date", row.column_text(2)},      {"startTime", row.column_text(3)},
                        {"endTime", row.column_text(4)},   {"purpose", row.column_text(5)},
                        {"attendees", row.column_int64(6)}};
    if (!row.is_null(7)) record["vertical"] = row.column_text(7);
    record["status"] = row.column_text(8);
    // Taken from the room table, not the row, so a changed capacity shows on old bookings too. A
    // stored room that is no longer listed gets 0.
    record["capacity"] = known ? known->capacity : 0;
    record["bookedBy"] = person(row, 9);
    record["createdAt"] = row.column_text(12);
    record["updatedAt"] = row.column_text(13);
    if (!row.is_null(14)) record["rejectionReason"] = row.column_text(14);
    if (!row.is_null(15)) record["decidedBy"] = person(row, 15);
    if (!row.is_null(18)) record["decidedAt"] = row.column_text(18);
    return record;
}

}  // namespace

std::span<const Room> room_list() { return room_table; }

// An exact, case-sensitive match; null when there is none. The pointer leads into the static
// table, so a Request can hold it without owning anything.
const Room* find_room(std::string_view value) {
    for (const auto& room : room_table)
        if (room.value == value) return &room;
    return nullptr;
}

bool is_status(std::string_view name) { return std::find(std::begin(statuses), std::end(statuses), name) != std::end(statuses); }

std::string status_label(std::string_view name) {
    std::string out(name);
    // "PENDING" becomes "Pending". Starting at 1 keeps the first letter and leaves an empty name
    // alone. The cast matters because tolower is undefined for negative values.
    for (std::size_t i = 1; i < out.size(); ++i) out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
    return out;
}

// Minutes since midnight, "09:30" giving 570, or nothing for any other form: "9:30" lacks the zero
// and "24:00" is past the last hour.
std::optional<int> minute_of(std::string_view time) {
    const auto digit = [&](std::size_t at) { return std::isdigit(static_cast<unsigned char>(time[at])) != 0; };
    // The length is tested first, so the digit checks never index past the end of a shorter text.
    if (time.size() != 5 || time[2] != ':' || !digit(0) || !digit(1) || !digit(3) || !digit(4)) return std::nullopt;
    const int hour = (time[0] - '0') * 10 + (time[1] - '0');
    const int minute = (time[3] - '0') * 10 + (time[4] - '0');
    if (hour > 23 || minute > 59) return std::nullopt;
    return hour * 60 + minute;
}

// Stops at the first problem, so an error names one field. Each field is checked alone before the
// rules that need several, and the room comes first because the attendee limit depends on it.
// `today` must be yyyy-MM-dd text, as it is compared with the date as text.
Request parse_request(const json::object& body, std::string_view today) {
    Request request;
    const json::value& room = required(body, "room");
    request.room = room.is_string() ? find_room(room.as_string()) : nullptr;
    if (!request.room)
        refuse("room",
               "must be one of " + either_of(room_table, [](const Room& r) { return std::string(r.value); }) + "; "
                   + shown_value(room) + " is not.");

    const json::value& date = required(body, "date");
    // The length test refuses longer texts, such as a date followed by a time, before parse_day
    // sees them.
    const auto day = date.is_string() && date.as_string().size() == 10 ? bookings::parse_day(date.as_string()) : std::nullopt;
    if (!day) refuse("date", "must be a date in the form yyyy-MM-dd; " + shown_value(date) + " is not one.");
    request.date = *day;
    request.start_time = time_field(body, "startTime");
    request.end_time = time_field(body, "endTime");

    const json::value& purpose = required(body, "purpose");
    if (!purpose.is_string()) refuse("purpose", "must be text.");
    // Trimmed before the checks: a purpose of blanks alone counts as empty, and surrounding blanks
    // do not use up the length limit.
    request.purpose = http::trim_blanks(purpose.as_string());
    if (request.purpose.empty()) refuse("purpose", "cannot be empty: please say what the room is booked for.");
    if (characters(request.purpose) > max_purpose)
        refuse("purpose", "is too long (at most " + std::to_string(max_purpose) + " characters).");

    const json::value& attendees = required(body, "attendees");
    const auto count = whole_number(attendees);
    if (!count) refuse("attendees", "must be a whole number; " + shown_value(attendees) + " is not one.");
    if (*count < 1) refuse("attendees", "must be at least 1.");
    // Twelve people for the Agile Space are refused with "is 12, but the Agile Space holds at most
    // 10 people."
    if (*count > request.room->capacity)
        refuse("attendees",
               "is " + std::to_string(*count) + ", but the " + std::string(request.room->label) + " holds at most "
                   + people(request.room->capacity) + ".");
    request.attendees = *count;

    // The one optional field: absent and null both leave it unset, but any other value must match
    // the list exactly.
    if (const auto* vertical = body.if_contains("vertical"); vertical && !vertical->is_null()) {
        const bool known = vertical->is_string()
            && std::find(std::begin(vertical_names), std::end(vertical_names), vertical->as_string()) != std::end(vertical_names);
        if (!known)
            refuse("vertical",
                   "must be one of " + either_of(vertical_names, [](std::string_view v) { return std::string(v); }) + "; "
                       + shown_value(*vertical) + " is not.");
        request.vertical = std::string(vertical->as_string());
    }

    // Year, month and day in fixed width make text order the same as date order. Today itself is
    // accepted.
    if (request.date < today)
        refuse("date", "cannot be a day that has passed; " + bookings::long_day(request.date) + " is before today.");
    // Both times were checked above.
    const int start = minute_of(request.start_time).value_or(0);
    const int end = minute_of(request.end_time).value_or(0);
    const std::string hours
        = "rooms can be booked from " + clock_text(opening_minute) + " to " + clock_text(closing_minute) + ".";
    // Equal times are refused too, so no booking is empty. With the end known to be later than the
    // start, the two checks below are enough to place the whole booking inside opening hours;
    // starting exactly at opening and ending exactly at closing are allowed.
    if (end <= start)
        refuse("endTime", "must be after the start time (" + request.start_time + "); " + request.end_time + " is not.");
    if (start < opening_minute) refuse("startTime", "cannot be before " + clock_text(opening_minute) + ": " + hours);
    if (end > closing_minute) refuse("endTime", "cannot be after " + clock_text(closing_minute) + ": " + hours);
    return request;
}

// Gives nothing for an unknown id, and otherwise the same record shape as load_many.
std::optional<json::object> load(db::Connection& connection, std::string_view id) {
    db::Statement query(connection, std::string(record_select) + " WHERE r.id = ?1");
    query.bind(1, id);
    if (!query.step()) return std::nullopt;
    return read_record(query);
}

std::vector<json::object> load_many(db::Connection& connection, const std::vector<std::string>& wanted,
                                    std::optional<std::string> booker_id) {
    // A condition that is always true, so each filter can be appended with AND. An empty `wanted`
    // means every status, and no booker_id means every booker.
    std::string where = "1";
    std::vector<std::string> args;
    if (!wanted.empty()) {
        where += " AND r.status IN (";
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            // Pushed before its number is written, so args.size() is the number of its
            // placeholder. Two statuses and a booker give "r.status IN (?1, ?2) AND r.bookedById =
            // ?3"; the values themselves never enter the SQL text.
            args.push_back(wanted[i]);
            where += (i ? ", ?" : "?") + std::to_string(args.size());
        }
        where += ")";
    }
    if (booker_id) {
        args.push_back(*booker_id);
        where += " AND r.bookedById = ?" + std::to_string(args.size());
    }
    db::Statement query(connection,
                        std::string(record_select) + " WHERE " + where + " ORDER BY r.\"date\" DESC, r.startTime, r.createdAt");
    for (std::size_t i = 0; i < args.size(); ++i) query.bind(static_cast<int>(i) + 1, args[i]);
    std::vector<json::object> list;
    while (query.step()) list.push_back(read_record(query));
    return list;
}

// Lists every room of the table, with an empty slot array when nothing is booked. Pending requests
// are included beside approved bookings, while rejected and cancelled ones do not occupy a slot.
json::array day_availability(db::Connection& connection, std::string_view date) {
    db::Statement query(connection,
                        "SELECT r.id, r.startTime, r.endTime, r.status, r.purpose, b.name FROM room_bookings r"
                        " LEFT JOIN users b ON b.id = r.bookedById WHERE r.room = ?1 AND r.\"date\" = ?2"
                        " AND r.status IN ('PENDING', 'APPROVED') ORDER BY r.startTime, r.endTime, r.createdAt");
    // Bound once for all rooms: the loop binds only ?1 again and relies on the date staying in
    // place through reset().
    query.bind(2, date);
    json::array rooms;
    for (const auto& room : room_table) {
        // The statement was stepped to its end for the room before, so it is rewound before the
        // next room is bound.
        query.reset();
        query.bind(1, room.value);
        json::array slots;
        while (query.step()) {
            json::object slot{{"id", query.column_text(0)},
                              {"startTime", query.column_text(1)},
                              {"endTime", query.column_text(2)},
                              {"status", query.column_text(3)},
                              {"purpose", query.column_text(4)}};
            if (!query.is_null(5)) slot["bookedByName"] = query.column_text(5);
            slots.push_back(std::move(slot));
        }
        rooms.push_back(json::object{{"room", room.value}, {"bookedSlots", std::move(slots)}});
    }
    return rooms;
}

// request.room must not be null. The status is always PENDING, and other bookings are not looked
// at, so overlapping requests can stand side by side until one is approved.
void insert(db::Connection& connection, const std::string& id, const Request& request, const std::string& booker_id,
            const std::string& now) {
    db::Statement insert(connection,
                         "INSERT INTO room_bookings (id, room, \"date\", startTime, endTime, purpose, attendees, vertical,"
                         " status, bookedById, createdAt, updatedAt) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'PENDING', ?9,"
                         " ?10, ?10)");
    // Placeholder ?10 is used twice in the SQL, which makes createdAt and updatedAt equal on a new
    // row.
    insert.bind(1, id).bind(2, request.room->value).bind(3, request.date).bind(4, request.start_time);
    insert.bind(5, request.end_time).bind(6, request.purpose).bind(7, request.attendees).bind(8, request.vertical);
    insert.bind(9, booker_id).bind(10, now);
    insert.run();
}

// Sets the new status whatever the present one is, and does not call approved_overlap. A
// cancellation is recorded through the same columns, with `by_id` as the one who cancelled. An
// unknown id changes no row.
void decide(db::Connection& connection, const std::string& id, std::string_view status, const std::string& by_id,
            const std::optional<std::string>& reason, const std::string& now) {
    db::Statement update(connection,
                         "UPDATE room_bookings SET status = ?2, decidedById = ?3, decidedAt = ?4, updatedAt = ?4,"
                         " rejectionReason = ?5 WHERE id = ?1");
    update.bind(1, id).bind(2, status).bind(3, by_id).bind(4, now);
    // Any status but REJECTED is written without a reason, even if one was passed, which also
    // removes the reason of an earlier rejection.
    update.bind(5, status == "REJECTED" ? reason : std::nullopt);
    update.run();
}

// Returns the earliest approved booking that shares time with the given span, or nothing. Touching
// ends do not clash: 11:00 to 12:30 fits right after 09:30 to 11:00, as "11:00" is not greater
// than "11:00". `except_id` keeps a booking from clashing with itself.
std::optional<Taken> approved_overlap(db::Connection& connection, std::string_view room, std::string_view date,
                                      std::string_view start_time, std::string_view end_time, std::string_view except_id) {
    // "HH:mm" texts compare as the times they name.
    db::Statement query(connection,
                        "SELECT startTime, endTime FROM room_bookings WHERE room = ?1 AND \"date\" = ?2"
                        " AND status = 'APPROVED' AND id <> ?3 AND startTime < ?5 AND endTime > ?4"
                        " ORDER BY startTime LIMIT 1");
    query.bind(1, room).bind(2, date).bind(3, except_id).bind(4, start_time).bind(5, end_time);
    if (!query.step()) return std::nullopt;
    return Taken{query.column_text(0), query.column_text(1)};
}

std::string taken_phrase(std::string_view room, std::string_view date, const Taken& taken) {
    // Starts in lower case, to be placed inside a longer sentence.
    return "the " + label_of(room) + " is already booked from " + taken.start_time + " to " + taken.end_time + " on "
        + bookings::long_day(date);
}

std::string when_and_where(const json::object& record) {
    return "the " + label_of(text_of(record, "room")) + " on " + bookings::long_day(text_of(record, "date")) + " from "
        + text_of(record, "startTime") + " to " + text_of(record, "endTime");
}

// A missing key and a value that is not text both give an empty string, so optional keys such as
// "vertical" can be asked for without a check.
std::string text_of(const json::object& record, std::string_view key) {
    const auto* value = record.if_contains(key);
    return value && value->is_string() ? std::string(value->as_string()) : std::string();
}

// Reads the id that person() put under "bookedBy"; empty when the record has no such object.
std::string booker_of(const json::object& record) {
    const auto* booker = record.if_contains("bookedBy");
    return booker && booker->is_object() ? text_of(booker->as_object(), "id") : std::string();
}

}  // namespace nimbrel::rooms
