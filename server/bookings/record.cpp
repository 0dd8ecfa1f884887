/*
 * Turns the JSON of a booking and its attendees into checked database cells, and database rows
 * back into JSON. The field tables drive both ways: parse and check look fields up in them, and
 * select_list, read_booking and append_whole walk them by position, so their order is the column
 * order. parse_new or parse_edit gives the Changes that insert or update writes. Reading has two
 * paths that must agree in shape: load and load_many build JSON objects, while list_json writes
 * text directly from two statements read side by side, and cuts down bookings that a viewer who is
 * not staff does not own.
 */
#include "bookings/record.h"

#include "accounts/users.h"
#include "db/migrations.h"
#include "http/json_text.h"
#include "http/request_log.h"
#include "http/types.h"

#include <boost/json/array.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>

namespace nimbrel::bookings {

namespace json = boost::json;
using http::HttpError;
using http::Status;

namespace {

using Names = std::span<const std::string_view>;

std::string random_id();

constexpr std::string_view visit_types[] = {"QUORIN_TOUR", "QUORIN_VISIT_FULLDAY", "INNOVATION_EXCHANGE", "QUORIN_EXPERIENCE"};
constexpr std::string_view engagement_types[] = {"QUORIN_VISIT", "INNOVATION_EXCHANGE", "HACKATHON", "VISIT"};
constexpr std::string_view durations[]
    = {"ONE_HOUR", "TWO_HOURS", "THREE_HOURS", "FOUR_HOURS", "FIVE_HOURS", "SIX_HOURS", "SEVEN_HOURS", "EIGHT_HOURS"};
constexpr std::string_view organization_types[]
    = {"GOVERNMENTAL_INSTITUTION", "PARTNER", "EXISTING_CUSTOMER", "PROSPECT", "OTHER"};
constexpr std::string_view audiences[]
    = {"EXECUTIVES", "MIDDLE_MANAGEMENT", "TECHNICAL_TEAM", "TRAINEES", "STUDENTS", "CELEBRITIES", "PARTNERS", "OTHER"};
constexpr std::string_view verticals[]
    = {"BFSI", "RETAIL_CPG", "LIFE_SCIENCES_HEALTHCARE", "MANUFACTURING",   "HI_TECH",
       "CMT",  "ERU",        "TRAVEL_HOSPITALITY",       "PUBLIC_SERVICES", "BUSINESS_SERVICES"};
constexpr std::string_view event_types[] = {"ZELVAN", "PARTNER"};
constexpr std::string_view deal_statuses[] = {"SWON", "WON"};
constexpr std::string_view supporter_levels[] = {"SUPPORTER", "NEUTRAL", "DETRACTOR"};

// Compared with the size of the string in bytes. An object field may take 20 times as much,
// 200000, once serialized.
constexpr std::size_t max_text = 10000;
constexpr std::size_t max_attendees = 500;

// How a field is checked and stored. A date is kept as "yyyy-MM-dd" text, a flag as 0 or 1, and
// the lists and objects as JSON text. A new kind needs a case in check, and in read_cell and
// append_field unless plain text suits it.
enum class Kind { text, integer, flag, date, time, choice, choice_list, object, text_list };

// One field of a booking or an attendee. The same entry names the column in SQL, checks the
// incoming value and decides how the cell is read back.
struct FieldSpec {
    std::string_view key;  // the JSON key and the column
    Kind kind;
    Names names{};  // for choices
    bool required = false;
    std::optional<Cell> fallback{};  // the value of a new record without it, and of null
    // Both ends are allowed. An integer field that sets no range would accept only 0.
    std::int64_t low = 0, high = 0;  // for whole numbers
};

// The order matters: select_list names the columns in it, and read_booking, append_whole and
// kept_cells count positions by it. An entry added here is selected by every booking query, so the
// bookings table must have a column of that name. The list never changes once built, so pointers
// into it stay valid.
const std::vector<FieldSpec>& booking_fields() {
    static const std::vector<FieldSpec> list = {
        {"date", Kind::date, {}, true},
        {"endDate", Kind::date},
        {"startTime", Kind::time, {}, true},
        {"duration", Kind::choice, durations, true},
        {"visitType", Kind::choice, visit_types, false, Cell::of(std::string("QUORIN_TOUR"))},
        {"totalDays", Kind::integer, {}, false, Cell::of(1), 1, 366},
        {"bufferBefore", Kind::integer, {}, false, Cell::of(0), 0, 366},
        {"bufferAfter", Kind::integer, {}, false, Cell::of(0), 0, 366},
        {"prepStartDate", Kind::date},
        {"engagementType", Kind::choice, engagement_types},
        {"requesterName", Kind::text},
        {"employeeId", Kind::text},
        {"vertical", Kind::choice, verticals},
        {"organizationName", Kind::text},
        {"organizationType", Kind::choice, organization_types},
        {"organizationTypeOther", Kind::text},
        {"organizationDescription", Kind::text},
        {"objectiveInterest", Kind::text},
        {"targetAudience", Kind::choice_list, audiences},
        {"questionnaireAnswers", Kind::object},
        {"requiresAlignmentCall", Kind::flag},
        {"accountName", Kind::text, {}, false, Cell::of(std::string())},
        {"companyName", Kind::text, {}, false, Cell::of(std::string())},
        {"companySector", Kind::text},
        {"companyVertical", Kind::text},
        {"companySize", Kind::text},
        {"contactName", Kind::text},
        {"contactEmail", Kind::text},
        {"contactPhone", Kind::text},
        {"contactPosition", Kind::text},
        {"venue", Kind::text},
        {"expectedAttendees", Kind::integer, {}, false, Cell::of(1), 1, 10000},
        {"overallTheme", Kind::text},
        {"lastInnovationDay", Kind::date},
        {"eventType", Kind::choice, event_types},
        {"partnerName", Kind::text},
        {"dealStatus", Kind::choice, deal_statuses},
        {"attachHeadApproval", Kind::flag, {}, false, Cell::of(0)},
        {"attachments", Kind::text_list},
        {"interestArea", Kind::text},
        {"businessGoal", Kind::text},
        {"additionalNotes", Kind::text},
    };
    return list;
}

// Kept by the server; text, written only when set.
constexpr std::string_view server_columns[] = {"id",
                                               "status",
                                               "createdById",
                                               "createdAt",
                                               "updatedAt",
                                               "approvedAt",
                                               "approvedById",
                                               "rejectionReason",
                                               "rejectedAt",
                                               "rejectedById",
                                               "editRequestMessage",
                                               "rescheduleRequestMessage",
                                               "cancellationReason",
                                               "cancelledAt",
                                               "cancelledById"};

// What redacted() keeps of a record, in this order.
constexpr std::string_view redacted_keys[]
    = {"id",           "date",        "endDate",   "startTime", "duration",   "visitType",  "status",     "totalDays",
       "bufferBefore", "bufferAfter", "createdAt", "updatedAt", "approvedAt", "rejectedAt", "cancelledAt"};

// An AttendeeCells holds one cell per entry, in this order, and attendee_select and the INSERT of
// write_attendees name their columns in it too. The keys "name" and "email" get further checks in
// check_attendees.
const std::vector<FieldSpec>& attendee_fields() {
    static const std::vector<FieldSpec> list = {
        {"name", Kind::text, {}, true},
        {"email", Kind::text, {}, true},
        {"role", Kind::text},
        {"zelvanSupporter", Kind::choice, supporter_levels},
        {"understandingOfZelvan", Kind::text},
        {"focusAreas", Kind::text},
        {"yearsWorkingWithZelvan", Kind::integer, {}, false, std::nullopt, 0, 100},
        {"position", Kind::text},
        {"educationalQualification", Kind::text},
        {"careerBackground", Kind::text},
        {"linkedinProfile", Kind::text},
        {"photoUrl", Kind::text},
    };
    return list;
}

std::vector<std::string_view> attendee_keys() {
    std::vector<std::string_view> keys;
    for (const auto& f : attendee_fields()) keys.push_back(f.key);
    return keys;
}

// Does not return, so the code after a failed check may rely on the value, as check does when it
// dereferences the parsed day.
[[noreturn]] void bad(std::string_view where, const std::string& what) {
    throw HttpError(Status::bad_request, "The field \"" + std::string(where) + "\" " + what);
}

// Joins the names for an error message: the three supporter levels become "SUPPORTER, NEUTRAL or
// DETRACTOR", and the two deal statuses "SWON or WON".
std::string name_list(Names names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

// Reads the two digits at `at`. On false, also when the text ends too early, `out` is left as it
// was. The casts are needed because isdigit is undefined for negative char values.
bool two_digits(std::string_view text, std::size_t at, int& out) {
    if (at + 2 > text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))
        || !std::isdigit(static_cast<unsigned char>(text[at + 1])))
        return false;
    out = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return true;
}

// "yyyy-MM-dd", or an ISO 8601 instant whose date part is taken.
std::optional<std::string> day_from(std::string_view text) {
    // The length is settled first, so the fixed positions read below exist. What follows the 'T'
    // or the space is not looked at: "2025-03-09T23:30:00-05:00" gives "2025-03-09", with no shift
    // between time zones.
    if (text.size() < 10 || (text.size() > 10 && text[10] != 'T' && text[10] != ' ')) return std::nullopt;
    int y1, y2, m, d;
    if (!two_digits(text, 0, y1) || !two_digits(text, 2, y2) || text[4] != '-' || !two_digits(text, 5, m) || text[7] != '-'
        || !two_digits(text, 8, d))
        return std::nullopt;
    using namespace std::chrono;
    // The year is read as two pairs: 20 and 25 make 20 * 100 + 25 = 2025.
    const year_month_day day{year{y1 * 100 + y2}, month{static_cast<unsigned>(m)}, std::chrono::day{static_cast<unsigned>(d)}};
    // Refuses days the calendar does not have: 2025-02-30 fails, 2024-02-29 passes.
    if (!day.ok()) return std::nullopt;
    return std::string(text.substr(0, 10));
}

bool is_time(std::string_view text) {
    int h, m;
    // The order of the tests matters: the size makes text[2] readable, and h and m are set before
    // they are compared. "23:59" passes; "24:00" and "9:30" do not.
    return text.size() == 5 && two_digits(text, 0, h) && text[2] == ':' && two_digits(text, 3, m) && h < 24 && m < 60;
}

// An exact match, upper and lower case told apart.
bool is_name(Names names, std::string_view text) { return std::find(names.begin(), names.end(), text) != names.end(); }

// Serialized, so that in the message a text stands in quotes and can be told from a number.
std::string shown(const json::value& value) { return http::printable(json::serialize(value), 40); }

// Turns one JSON value into the cell to store, or throws a 400 that names `where`. Used for
// booking fields and attendee fields alike.
Cell check(const FieldSpec& field, const json::value& value, std::string_view where) {
    // Null clears an optional field: one with a fallback goes back to it, so a null totalDays
    // becomes 1, and one without is stored as NULL, as a null venue is.
    if (value.is_null()) {
        if (field.required) bad(where, "is required.");
        return field.fallback.value_or(Cell{});
    }
    switch (field.kind) {
        case Kind::text: {
            if (!value.is_string()) bad(where, "must be text.");
            if (value.as_string().size() > max_text)
                bad(where, "is too long (at most " + std::to_string(max_text) + " characters).");
            return Cell::of(std::string(value.as_string()));
        }
        case Kind::integer: {
            std::int64_t number = 0;
            // Boost.JSON parses a whole number to int64 when it fits, and to uint64 only above
            // that. The limit in the next branch keeps the cast within range.
            if (value.is_int64())
                number = value.as_int64();
            else if (value.is_uint64() && value.as_uint64() <= 1'000'000'000)
                number = static_cast<std::int64_t>(value.as_uint64());
            else if (value.is_double() && value.as_double() == static_cast<double>(static_cast<std::int64_t>(value.as_double())))
                number = static_cast<std::int64_t>(value.as_double());
            else
                bad(where, "must be a whole number.");
            // Both limits are included: for totalDays 1 and 366 pass, 0 and 367 do not.
            if (number < field.low || number > field.high)
                bad(where, "must be from " + std::to_string(field.low) + " to " + std::to_string(field.high) + ".");
            return Cell::of(number);
        }
        case Kind::flag:
            if (!value.is_bool()) bad(where, "must be true or false.");
            // The column has no boolean type of its own here; read_cell and append_field turn any
            // number but 0 back into true.
            return Cell::of(std::int64_t{value.as_bool() ? 1 : 0});
        case Kind::date: {
            // Only the day is kept, always as ten characters, so that comparing the texts compares
            // the days. parse and the SQL of filter_of count on that.
            auto day = value.is_string() ? day_from(value.as_string()) : std::nullopt;
            if (!day) bad(where, "must be a date in the form yyyy-MM-dd; " + shown(value) + " is not one.");
            return Cell::of(std::move(*day));
        }
        case Kind::time:
            if (!value.is_string() || !is_time(value.as_string()))
                bad(where, "must be a time of day in the form HH:mm; " + shown(value) + " is not one.");
            return Cell::of(std::string(value.as_string()));
        case Kind::choice:
            if (!value.is_string() || !is_name(field.names, value.as_string()))
                bad(where, "must be one of " + name_list(field.names) + "; " + shown(value) + " is not.");
            return Cell::of(std::string(value.as_string()));
        case Kind::choice_list:
        case Kind::text_list: {
            if (!value.is_array()) bad(where, "must be a list.");
            // Every entry is checked before the list is stored whole. An empty list passes and is
            // stored as "[]", which is not the same as NULL; entries given twice stay twice.
            for (const auto& item : value.as_array()) {
                if (field.kind == Kind::choice_list && (!item.is_string() || !is_name(field.names, item.as_string())))
                    bad(where, "may hold only " + name_list(field.names) + "; " + shown(item) + " is not one of them.");
                if (field.kind == Kind::text_list && !item.is_string()) bad(where, "must be a list of texts.");
            }
            return Cell::of(json::serialize(value));
        }
        case Kind::object:
            if (!value.is_object()) bad(where, "must be a JSON object.");
            // Measured on the serialized text, since that is what goes into the column.
            if (json::serialize(value).size() > 20 * max_text) bad(where, "is too large.");
            return Cell::of(json::serialize(value));
    }
    return {};
}

// The list is refused as a whole at the first bad entry. The place of the entry goes into the
// message, counted from 0, as in "attendees[2].email".
std::vector<AttendeeCells> check_attendees(const json::value& value) {
    if (!value.is_array()) bad("attendees", "must be a list.");
    const auto& list = value.as_array();
    if (list.size() > max_attendees) bad("attendees", "holds too many entries (at most " + std::to_string(max_attendees) + ").");
    std::vector<AttendeeCells> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = "attendees[" + std::to_string(i) + "]";
        if (!list[i].is_object()) bad(where, "must be an object.");
        const auto& object = list[i].as_object();
        AttendeeCells cells;
        for (const auto& field : attendee_fields()) {
            const std::string key = where + "." + std::string(field.key);
            // A missing key counts as null, so check refuses it for name and email and gives a
            // NULL cell for the others. Every attendee thus has a cell for each column, which
            // write_attendees needs.
            const auto* item = object.if_contains(field.key);
            Cell cell = check(field, item ? *item : json::value(nullptr), key);
            // True for the empty text as well as for one of blanks only, because nothing else is
            // found in either.
            if (field.key == "name" && cell.text.find_first_not_of(" \t\r\n") == std::string::npos) bad(key, "cannot be blank.");
            if (field.key == "email") {
                // A rough test of shape: the first '@' may be neither the first nor the last
                // character, and there may be no white space. "a@b" passes, "@b" and "a@" do not.
                const auto at = cell.text.find('@');
                if (at == std::string::npos || at == 0 || at + 1 == cell.text.size()
                    || cell.text.find_first_of(" \t\r\n") != std::string::npos)
                    bad(key, "must be an e-mail address.");
            }
            cells.push_back(std::move(cell));
        }
        out.push_back(std::move(cells));
    }
    return out;
}

// Reads a body for a new booking (fresh) or for an edit. Only the keys of booking_fields and
// "attendees" are looked up, so a body that carries "status" or "createdById" puts nothing into
// the changes.
Changes parse(const json::object& body, bool fresh) {
    Changes changes;
    for (const auto& field : booking_fields()) {
        const auto* value = body.if_contains(field.key);
        if (!value) {
            // In an edit a missing key means the column stays as it is. In a new booking it is an
            // error if required, takes the fallback if there is one, and otherwise leaves the
            // column out of the INSERT.
            if (!fresh) continue;
            if (field.required) bad(field.key, "is required.");
            if (field.fallback) changes.cells.emplace_back(field.key, *field.fallback);
            continue;
        }
        changes.cells.emplace_back(field.key, check(field, *value, field.key));
    }
    // A list is checked and replaces the attendees; null stands for an empty list. A missing key
    // gives an empty list for a new booking, but in an edit leaves the optional unset, so the
    // stored attendees stay.
    if (const auto* attendees = body.if_contains("attendees"); attendees && !attendees->is_null())
        changes.attendees = check_attendees(*attendees);
    else if (attendees || fresh)
        changes.attendees.emplace();
    // A visit cannot end before it starts.
    std::string start, end;
    for (const auto& [key, cell] : changes.cells) {
        if (key == "date") start = cell.text;
        if (key == "endDate") end = cell.text;
    }
    // Both are "yyyy-MM-dd", so the order of the texts is the order of the days. The same day for
    // both is allowed, and a null endDate has an empty text and is not compared.
    if (!start.empty() && !end.empty() && end < start) bad("endDate", "cannot be before the date of the visit.");
    return changes;
}

// The kind here is that of the cell (null, integer or text), not that of the field: dates, lists
// and objects have become text by now.
void bind(db::Statement& statement, int index, const Cell& cell) {
    switch (cell.kind) {
        case Cell::Kind::null: statement.bind(index, nullptr); break;
        case Cell::Kind::integer: statement.bind(index, cell.integer); break;
        case Cell::Kind::text: statement.bind(index, cell.text); break;
    }
}

// The name goes in as it stands, without escaping, so pass names from the tables of the code and
// not text from a request.
std::string quoted(std::string_view column) { return "\"" + std::string(column) + "\""; }

// The columns of a booking by position: the 15 server columns from 0, the booking fields from 15,
// then the revision. A query that uses it must call the bookings table b.
const std::string& select_list() {
    static const std::string list = [] {
        std::string text;
        for (auto column : server_columns) text += (text.empty() ? "" : ", ") + ("b." + quoted(column));
        for (const auto& field : booking_fields()) text += ", b." + quoted(field.key);
        // Last: read_booking takes it after the fields.
        text += ", b.revision";
        return text;
    }();
    return list;
}

// Stored text that does not parse is read as null instead of making the whole booking unreadable.
json::value parsed(const std::string& text) {
    boost::system::error_code ec;
    json::value value = json::parse(text, ec);
    return ec ? json::value(nullptr) : value;
}

// The callers test for NULL first, so a cell read here has a value.
json::value read_cell(const FieldSpec& field, db::Statement& row, int column) {
    switch (field.kind) {
        case Kind::integer: return row.column_int64(column);
        case Kind::flag: return row.column_int64(column) != 0;
        // A day goes out as midnight UTC. Sent back unchanged, it passes day_from, which takes the
        // first ten characters again.
        case Kind::date: return json::value(row.column_text(column) + "T00:00:00.000Z");
        case Kind::choice_list:
        case Kind::text_list:
        case Kind::object: return parsed(row.column_text(column));
        default: return json::value(row.column_text(column));
    }
}

// The row must come from select_list. A NULL column leaves its key out, but the counter still
// moves on, or the columns after it would be read under the wrong names.
json::object read_booking(db::Statement& row) {
    json::object booking;
    int column = 0;
    for (auto name : server_columns) {
        if (!row.is_null(column)) booking[name] = row.column_text(column);
        ++column;
    }
    for (const auto& field : booking_fields()) {
        if (!row.is_null(column)) booking[field.key] = read_cell(field, row, column);
        ++column;
    }
    // How many times the row has changed (a trigger counts every UPDATE): the
    // SEQUENCE of the booking's calendar event, in the feed and in a file the
    // client exports alike.
    booking["revision"] = row.column_int64(column);
    // Left empty for load and load_many to fill, so the key is there even for a booking without
    // attendees.
    booking["attendees"] = json::array();
    return booking;
}

json::object read_attendee(db::Statement& row) {
    // Columns: id, bookingId, then the attendee fields.
    json::object attendee{{"id", row.column_text(0)}};
    // The field columns start after the two ids. The bookingId is left out of the object, since
    // the attendee is placed inside its booking.
    int column = 2;
    for (const auto& field : attendee_fields()) {
        if (!row.is_null(column)) attendee[field.key] = read_cell(field, row, column);
        ++column;
    }
    return attendee;
}

// The bookingId must stay in column 1, where load_many and AttendeeRows look for it, and the
// fields must start at column 2. The table goes by the name a.
std::string attendee_select() {
    std::string text = "a.id, a.bookingId";
    for (const auto& field : attendee_fields()) text += ", a." + quoted(field.key);
    return text;
}

// Replaces all attendees of the booking; an empty list just removes them. Rows are not matched
// with the old ones, so an attendee gets a new id on each write. No transaction is opened here: a
// caller that wants the DELETE and the INSERTs to hold together must have one open.
void write_attendees(db::Connection& connection, const std::string& booking_id, const std::vector<AttendeeCells>& list,
                     const std::function<std::string()>& new_id) {
    db::Statement remove(connection, "DELETE FROM booking_attendees WHERE bookingId = ?1");
    remove.bind(1, booking_id);
    remove.run();
    std::string sql = "INSERT INTO booking_attendees (id, bookingId, sortOrder";
    std::string values = "?1, ?2, ?3";
    // ?1 to ?3 are the id, the booking and the position, so the field at place c is bound to ?(c +
    // 4), here and in the loop below.
    int index = 4;
    for (const auto& field : attendee_fields()) {
        sql += ", " + quoted(field.key);
        values += ", ?" + std::to_string(index++);
    }
    db::Statement insert(connection, sql + ") VALUES (" + values + ")");
    // One statement serves all rows. The place in the list becomes sortOrder, which is how the
    // queries give the attendees back in the order they were sent.
    for (std::size_t i = 0; i < list.size(); ++i) {
        insert.reset();
        insert.bind(1, new_id()).bind(2, booking_id).bind(3, static_cast<std::int64_t>(i));
        for (std::size_t c = 0; c < list[i].size(); ++c) bind(insert, static_cast<int>(c) + 4, list[i][c]);
        insert.run();
    }
}

std::string random_id() { return accounts::new_user_id(); }

}  // namespace

bool is_status(std::string_view name) { return is_name(statuses, name); }
bool is_visit_type(std::string_view name) { return is_name(visit_types, name); }
std::optional<std::string> parse_day(std::string_view text) { return day_from(text); }

// A name as a person would read it: "QUORIN_VISIT_FULLDAY" becomes "Quorin Visit Fullday". Each
// underscore gives one space and makes the next letter a capital.
std::string label_of(std::string_view name) {
    std::string out;
    bool start = true;
    for (char c : name) {
        if (c == '_') {
            out += ' ';
            start = true;
            continue;
        }
        out += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                     : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        start = false;
    }
    return out;
}

Changes parse_new(const json::object& body) { return parse(body, true); }
Changes parse_edit(const json::object& body) { return parse(body, false); }

// The span points into a static list, so it stays valid after the call. The names are in the order
// of the cells of an AttendeeCells.
std::span<const std::string_view> attendee_columns() {
    static const std::vector<std::string_view> keys = attendee_keys();
    return keys;
}

namespace {

// The WHERE clause of a list (on bookings b) and its arguments, in order.
struct Filter {
    // A condition that is always true, so that each further one can be added with AND and no
    // filter at all gives every booking.
    std::string where = "1";
    std::vector<std::string> args;
};

// A month's bookings start at most the longest stay (db::longest_stay, read
// on `connection`) before it.
Filter filter_of(db::Connection& connection, const std::optional<std::string>& month, const std::vector<std::string>& wanted,
                 const std::optional<std::string>& owner_id) {
    // Each value is pushed to args before its "?n" is written, so args.size() is its number. The
    // callers bind args[i] to i + 1 and may use the clause in more than one statement.
    Filter filter;
    std::string& where = filter.where;
    std::vector<std::string>& args = filter.args;
    if (month) {
        // "yyyy-MM": from its first day up to the first day of the next month.
        const int y = std::stoi(month->substr(0, 4));
        // The month must already be known to have the form "yyyy-MM": stoi and substr throw their
        // own exceptions, not an HttpError, on text they cannot read.
        const int m = std::stoi(month->substr(5, 2));
        char next[16];
        // December rolls over into the next year: "2025-12" gives "2026-01-01".
        std::snprintf(next, sizeof next, "%04d-%02d-01", m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1);
        // For "2025-03", ?1 is 2025-03-01 and ?2 is 2025-04-01. A visit from 2025-02-27 to
        // 2025-03-02 is in the list, as it starts before ?2 and ends on or after ?1.
        args.push_back(*month + "-01");
        args.push_back(next);
        where += " AND b.\"date\" < ?" + std::to_string(args.size()) + " AND COALESCE(b.endDate, b.\"date\") >= ?"
            + std::to_string(args.size() - 1);
        // The same bookings, read from an index range instead of from the
        // first booking ever. Left out when stays may be longer than a
        // century (a last day that is not a date).
        const std::int64_t longest = db::longest_stay(connection);
        // A negative result also leaves the bound out; the two conditions above are enough to find
        // the right bookings.
        if (longest >= 0 && longest <= 36600) {
            namespace chrono = std::chrono;
            // Counted in days, so the subtraction crosses months and years correctly: with a
            // longest stay of 5, March 2025 reads from 2025-02-24.
            const chrono::sys_days first = chrono::year_month_day{chrono::year{y}, chrono::month{unsigned(m)}, chrono::day{1}};
            const chrono::year_month_day from{first - chrono::days{longest}};
            char day[16];
            std::snprintf(day, sizeof day, "%04d-%02u-%02u", int(from.year()), unsigned(from.month()), unsigned(from.day()));
            args.push_back(day);
            where += " AND b.\"date\" >= ?" + std::to_string(args.size());
        }
    }
    // An empty list means any status, not none. After a month with its three arguments, two
    // statuses give "IN (?4, ?5)".
    if (!wanted.empty()) {
        where += " AND b.status IN (";
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            args.push_back(wanted[i]);
            where += (i ? ", ?" : "?") + std::to_string(args.size());
        }
        where += ")";
    }
    if (owner_id) {
        args.push_back(*owner_id);
        where += " AND b.createdById = ?" + std::to_string(args.size());
    }
    return filter;
}

// The rowid settles ties between bookings that agree in the other three. Without it the two
// statements of list_json could order such bookings differently, and attendees would be lost from
// the list.
const std::string& list_order() {
    // The rowid last: list_json reads the attendees in the same order.
    static const std::string order = " ORDER BY b.\"date\", b.startTime, b.createdAt, b.rowid";
    return order;
}

// A booking's cells written as JSON text, the way read_booking and
// boost::json::serialize would write them.
void append_key(std::string& out, bool& first, std::string_view key) {
    // `first` belongs to the object being written and is cleared by its first key. The key is not
    // escaped, so it must be a plain name from the code.
    if (!first) out.push_back(',');
    first = false;
    out.push_back('"');
    out.append(key);
    out.append("\":", 2);
}

// Text-like kinds are read in one call that also tells NULL.
bool is_numeric(Kind kind) { return kind == Kind::integer || kind == Kind::flag; }

// Appends the key and the cell unless the cell is NULL.
void append_field(std::string& out, bool& first, std::string_view key, Kind kind, db::Statement& row, int column) {
    // NULL is tested before the key is written, so a field that is left out leaves neither a key
    // nor a comma behind.
    if (is_numeric(kind)) {
        std::int64_t value = 0;
        if (!row.column_int64_if_set(column, value)) return;
        append_key(out, first, key);
        if (kind == Kind::integer)
            http::append_json_int(out, value);
        else
            out.append(value != 0 ? "true" : "false");
        return;
    }
    std::string_view text;
    if (!row.column_text_if_set(column, text)) return;
    append_key(out, first, key);
    switch (kind) {
        case Kind::date:
            // Writes "2025-03-09" with its quotes, drops the last one and closes the text again
            // after the time, the same result as in read_cell.
            http::append_json_string(out, text);
            out.pop_back();  // the closing quote, after the time of day
            out.append("T00:00:00.000Z\"");
            break;
        case Kind::choice_list:
        case Kind::text_list:
        case Kind::object: http::append_json_cell(out, text); break;
        default: http::append_json_string(out, text);
    }
}

// The place of "createdById", counted from 0. It must be changed along with the order of
// server_columns.
constexpr int created_by_column = 2;  // of server_columns
constexpr int first_field_column = static_cast<int>(std::size(server_columns));

bool row_owner_is(const db::Statement& row, std::string_view user_id) {
    // A booking without a creator belongs to nobody, whatever the user id.
    return !row.is_null(created_by_column) && row.column_view(created_by_column) == user_id;
}

// The attendees of all listed bookings come from one statement, in the
// order of the bookings and each booking's own order: each booking takes the
// rows of its id that are next.
class AttendeeRows {
public:
    // Keeps a reference, so the statement must live longer and have its arguments bound before the
    // first take.
    explicit AttendeeRows(db::Statement& rows) : rows_(rows) { }

    // Appends the list of the booking's attendees (or only skips them).
    void take(std::string& out, std::string_view booking_id, bool write) {
        // The first row is fetched only when a booking asks for it, so a list without bookings
        // never steps this statement.
        if (!started_) {
            more_ = rows_.step();
            started_ = true;
        }
        if (write) out.push_back('[');
        bool first_person = true;
        // Call it once for each booking, in the order of the list. Rows of a booking that was
        // passed over would stay in front, match no later id, and leave all later bookings without
        // attendees.
        while (more_ && rows_.column_view(1) == booking_id) {
            if (write) append_one(out, first_person);
            more_ = rows_.step();
        }
        if (write) out.push_back(']');
    }

private:
    void append_one(std::string& out, bool& first_person) {
        if (!first_person) out.push_back(',');
        first_person = false;
        out.append("{\"id\":", 6);
        http::append_json_string(out, rows_.column_view(0));
        int column = 2;
        // The id has been written already, so every field after it needs a comma.
        bool first = false;
        for (const auto& field : attendee_fields()) append_field(out, first, field.key, field.kind, rows_, column++);
        out.push_back('}');
    }

    db::Statement& rows_;
    bool started_ = false;
    // True while a row is loaded that no booking has taken yet.
    bool more_ = false;
};

// Must give the same keys in the same order as read_booking. `column` runs on through both loops,
// so that after them it stands at the revision.
void append_whole(std::string& out, db::Statement& row, AttendeeRows& people) {
    out.push_back('{');
    bool first = true;
    int column = 0;
    for (auto name : server_columns) append_field(out, first, name, Kind::text, row, column++);
    for (const auto& field : booking_fields()) append_field(out, first, field.key, field.kind, row, column++);
    append_key(out, first, "revision");
    http::append_json_int(out, row.column_int64(column));
    append_key(out, first, "attendees");
    people.take(out, row.column_view(0), true);
    out.push_back('}');
}

// The keys of redacted(), in its order, with their columns.
struct KeptCell {
    std::string_view key;
    int column;
    const FieldSpec* field;  // nullptr: a server column (text)
};

// The positions are worked out once, from the tables, and follow a change of their order by
// themselves.
const std::vector<KeptCell>& kept_cells() {
    static const std::vector<KeptCell> list = [] {
        std::vector<KeptCell> cells;
        for (auto key : redacted_keys) {
            const auto server = std::find(std::begin(server_columns), std::end(server_columns), key);
            if (server != std::end(server_columns)) {
                cells.push_back({key, static_cast<int>(server - std::begin(server_columns)), nullptr});
                continue;
            }
            const auto& fields = booking_fields();
            // A key that is no server column must be in booking_fields, as the result is used
            // without a test for the end. For "startTime", at place 2, the column is 15 + 2 = 17.
            const auto field = std::find_if(fields.begin(), fields.end(), [&](const FieldSpec& f) { return f.key == key; });
            cells.push_back({key, first_field_column + static_cast<int>(field - fields.begin()), &*field});
        }
        return cells;
    }();
    return list;
}

// Reads the row of the same SELECT as append_whole, but writes neither the revision nor the
// attendees, in line with redacted().
void append_redacted(std::string& out, db::Statement& row) {
    out.push_back('{');
    bool first = true;
    for (const auto& cell : kept_cells())
        append_field(out, first, cell.key, cell.field ? cell.field->kind : Kind::text, row, cell.column);
    out.push_back('}');
}

}  // namespace

// Loads the bookings first and their attendees with a second query, rather than one query for each
// booking.
std::vector<json::object> load_many(db::Connection& connection, std::optional<std::string> month,
                                    const std::vector<std::string>& wanted, std::optional<std::string> owner_id) {
    const Filter filter = filter_of(connection, month, wanted, owner_id);
    const std::string& where = filter.where;
    const std::vector<std::string>& args = filter.args;
    db::Statement query(connection, "SELECT " + select_list() + " FROM bookings b WHERE " + where + list_order());
    for (std::size_t i = 0; i < args.size(); ++i) query.bind(static_cast<int>(i) + 1, args[i]);
    std::vector<json::object> list;
    // From the id to the place in the list. Places stay right while the vector grows; pointers to
    // its elements would not.
    std::map<std::string, std::size_t> index;
    while (query.step()) {
        list.push_back(read_booking(query));
        index[std::string(list.back().at("id").as_string())] = list.size() - 1;
    }
    if (list.empty()) return list;
    // The join is there so that the same WHERE clause, which speaks of b, picks the attendees,
    // with the same arguments bound in the same places.
    db::Statement people(connection,
                         "SELECT " + attendee_select() + " FROM booking_attendees a JOIN bookings b ON b.id = a.bookingId WHERE "
                             + where + " ORDER BY a.bookingId, a.sortOrder");
    for (std::size_t i = 0; i < args.size(); ++i) people.bind(static_cast<int>(i) + 1, args[i]);
    while (people.step()) {
        auto it = index.find(people.column_text(1));
        // An attendee whose booking was not read by the first query is passed over.
        if (it != index.end()) list[it->second]["attendees"].as_array().push_back(read_attendee(people));
    }
    return list;
}

// Writes the answer as text, without building objects in between. Staff and the creator of a
// booking get it whole; for anyone else it is cut down while it is written, so the result needs no
// further pass.
std::string list_json(db::Connection& connection, const std::optional<std::string>& month, const std::vector<std::string>& wanted,
                      const std::optional<std::string>& owner_id, const Viewer& viewer) {
    const Filter filter = filter_of(connection, month, wanted, owner_id);
    db::Statement query(connection, "SELECT " + select_list() + " FROM bookings b WHERE " + filter.where + list_order(),
                        db::reused);
    for (std::size_t i = 0; i < filter.args.size(); ++i) query.bind(static_cast<int>(i) + 1, filter.args[i]);
    // Needs the same WHERE and the same order as the query above, with sortOrder last:
    // AttendeeRows walks both results side by side.
    db::Statement people_rows(connection,
                              "SELECT " + attendee_select()
                                  + " FROM bookings b JOIN booking_attendees a ON a.bookingId = b.id WHERE " + filter.where
                                  + list_order() + ", a.sortOrder",
                              db::reused);
    for (std::size_t i = 0; i < filter.args.size(); ++i) people_rows.bind(static_cast<int>(i) + 1, filter.args[i]);
    AttendeeRows people(people_rows);
    // Room for about what the last list of this thread took.
    thread_local std::size_t last_size = 16 * 1024;
    std::string out;
    // An eighth more than last time, so that a slightly longer list fits without growing: 16384
    // gives room for 18432 bytes.
    out.reserve(last_size + last_size / 8);
    out.append("{\"bookings\":[");
    bool first = true;
    while (query.step()) {
        if (!first) out.push_back(',');
        first = false;
        if (viewer.staff || row_owner_is(query, viewer.user_id)) {
            append_whole(out, query, people);
        } else {
            append_redacted(out, query);
            // Steps over the attendees without writing them, so that the next booking finds its
            // own rows in front.
            people.take(out, query.column_view(0), false);
        }
    }
    out.append("]}");
    last_size = out.size();
    return out;
}

// One whole booking with its attendees, or nullopt if no row has the id. Nothing is cut down here;
// that is what redacted() is for.
std::optional<json::object> load(db::Connection& connection, std::string_view id) {
    static const std::string one = "SELECT " + select_list() + " FROM bookings b WHERE b.id = ?1";
    static const std::string its_people
        = "SELECT " + attendee_select() + " FROM booking_attendees a WHERE a.bookingId = ?1 ORDER BY a.sortOrder";
    db::Statement query(connection, one, db::reused);
    query.bind(1, id);
    if (!query.step()) return std::nullopt;
    json::object booking = read_booking(query);
    db::Statement people(connection, its_people, db::reused);
    people.bind(1, id);
    auto& attendees = booking["attendees"].as_array();
    while (people.step()) attendees.push_back(read_attendee(people));
    return booking;
}

// Columns that have no cell are left to the defaults of the table. The id must not be among the
// cells, or the INSERT would name it twice.
void insert(db::Connection& connection, const std::string& id, const Changes& changes) {
    std::string sql = "INSERT INTO bookings (id";
    std::string values = "?1";
    int index = 2;
    for (const auto& [key, cell] : changes.cells) {
        sql += ", " + quoted(key);
        values += ", ?" + std::to_string(index++);
    }
    db::Statement statement(connection, sql + ") VALUES (" + values + ")");
    statement.bind(1, id);
    // Both loops go through the cells in the same order from 2, which is what ties each value to
    // its column.
    index = 2;
    for (const auto& [key, cell] : changes.cells) bind(statement, index++, cell);
    statement.run();
    if (changes.attendees) write_attendees(connection, id, *changes.attendees, random_id);
}

void update(db::Connection& connection, const std::string& id, const Changes& changes, bool same_shape) {
    // An edit may change the attendees only, and an UPDATE with nothing after SET is not valid
    // SQL.
    if (!changes.cells.empty()) {
        std::string sql = "UPDATE bookings SET ";
        int index = 2;
        for (const auto& [key, cell] : changes.cells) {
            if (index > 2) sql += ", ";
            sql += quoted(key) + " = ?" + std::to_string(index);
            ++index;
        }
        sql += " WHERE id = ?1";
        // The text of the SQL depends on which columns are in the changes and in what order;
        // same_shape decides whether the statement is taken as db::reused.
        auto statement = same_shape ? db::Statement(connection, sql, db::reused) : db::Statement(connection, sql);
        statement.bind(1, id);
        index = 2;
        for (const auto& [key, cell] : changes.cells) bind(statement, index++, cell);
        statement.run();
    }
    // An unset optional leaves the stored attendees alone, while an empty list removes them.
    if (changes.attendees) write_attendees(connection, id, *changes.attendees, random_id);
}

// For a booking already loaded as an object, the counterpart of append_redacted. It copies by a
// list of what may stay, so a new field is hidden until its key is added to redacted_keys.
json::object redacted(const json::object& booking) {
    json::object out;
    for (auto key : redacted_keys)
        if (const auto* value = booking.if_contains(key)) out[key] = *value;
    return out;
}

// Gives the empty text for a key that is missing or holds something other than text, so the caller
// cannot tell these from an empty value.
std::string text_of(const json::object& booking, std::string_view key) {
    const auto* value = booking.if_contains(key);
    return value && value->is_string() ? std::string(value->as_string()) : std::string();
}

std::string day_of(const json::object& booking) {
    const auto* value = booking.if_contains("date");
    if (!value || !value->is_string()) return {};
    std::string_view text = value->as_string();
    // Cuts off the time that read_cell adds: "2025-03-09T00:00:00.000Z" gives "2025-03-09". A
    // shorter text comes back whole.
    return std::string(text.substr(0, 10));
}

}  // namespace nimbrel::bookings
