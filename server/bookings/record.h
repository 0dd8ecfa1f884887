#pragma once

#include "db/connection.h"

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::bookings {

// The status names in life-cycle order.
inline constexpr std::string_view statuses[]
    = {"CREATED", "UNDER_REVIEW", "NEED_EDIT", "NEED_RESCHEDULE", "APPROVED", "NOT_APPROVED", "CANCELLED"};
bool is_status(std::string_view name);
// "NEED_RESCHEDULE" -> "Need Reschedule"
std::string label_of(std::string_view name);

// A value on its way to a column: NULL, a whole number or text.
struct Cell {
    enum class Kind { null, integer, text } kind = Kind::null;
    std::int64_t integer = 0;
    std::string text;

    static Cell of(std::int64_t v) { return {Kind::integer, v, {}}; }
    static Cell of(std::string v) { return {Kind::text, 0, std::move(v)}; }
};

// One checked attendee of a request body, as columns of booking_attendees
// (without id, bookingId and sortOrder), in attendee_columns() order.
using AttendeeCells = std::vector<Cell>;

// The editable content of a request body, checked: the columns it sets (in
// the order they came) and, when the body has "attendees", the new list.
struct Changes {
    std::vector<std::pair<std::string_view, Cell>> cells;
    std::optional<std::vector<AttendeeCells>> attendees;
};

// Checks a create body: date, startTime and duration are required; the
// other fields get their defaults. Throws HttpError 400 with a message
// naming the field for anything malformed or unknown.
Changes parse_new(const boost::json::object& body);
// Checks an edit body: only the fields it names change (null clears an
// optional field). Server-kept fields ("status" included) are left to the
// caller.
Changes parse_edit(const boost::json::object& body);

std::span<const std::string_view> attendee_columns();

// The full record of one stored booking with its attendees; nothing when
// there is no such booking.
std::optional<boost::json::object> load(db::Connection& connection, std::string_view id);
// Bookings with a date in the month ("yyyy-MM", for several days: touching
// it), with one of the statuses, of the owner; each filter only when given.
// Ordered by date and start time.
std::vector<boost::json::object> load_many(db::Connection& connection, std::optional<std::string> month,
                                           const std::vector<std::string>& statuses, std::optional<std::string> owner_id);

// Who reads a list: MANAGER and ADMIN (staff) see every booking whole, anyone
// else their own whole and the others redacted.
struct Viewer {
    bool staff = true;
    std::string user_id;
};

// The answer {"bookings": [...]} of the same bookings as load_many, written
// straight from the rows as JSON text: the same text boost::json::serialize
// writes for load_many's records (redacted ones as redacted() gives them),
// without building them first.
std::string list_json(db::Connection& connection, const std::optional<std::string>& month,
                      const std::vector<std::string>& statuses, const std::optional<std::string>& owner_id,
                      const Viewer& viewer = {});

// Writes the cells and the attendees of a new booking (the id and the
// server-kept columns are in `cells` too).
void insert(db::Connection& connection, const std::string& id, const Changes& changes);
// Updates the columns named in `changes` and replaces the attendees when
// the list is given.
// `same_shape`: the caller only ever changes the same few sets of columns (a
// status operation), so the statement is kept prepared for the next time.
void update(db::Connection& connection, const std::string& id, const Changes& changes, bool same_shape = false);

// What a USER who does not own the booking may see of it: the slot it takes
// and where it stands, and nothing about who comes or why.
boost::json::object redacted(const boost::json::object& booking);

// "yyyy-MM-dd" when the text is a real day in that form (or an ISO 8601
// instant, whose date part is taken); nothing otherwise.
std::optional<std::string> parse_day(std::string_view text);
bool is_visit_type(std::string_view name);

// A text field of a record; empty when absent or not text.
std::string text_of(const boost::json::object& booking, std::string_view key);

// "yyyy-MM-dd" of a date field as stored, from the record ("2025-01-05T00:00:00.000Z").
std::string day_of(const boost::json::object& booking);

}  // namespace nimbrel::bookings
