/*
 * Works out which days and half-day periods a booking occupies, and refuses one that clashes with
 * another or starts outside the venue's days and hours. The visit runs from its date to the later
 * of endDate and the last of totalDays, and the buffers widen that to the held days.
 * ensure_slot_free has load_holding fetch the bookings whose held days overlap, then asks holds()
 * about each day and period. The span is computed both in load_holding's SQL and in first_held_day
 * and last_held_day, so the two must change together.
 */
#include "bookings/slots.h"

#include "bookings/record.h"
#include "http/request_log.h"
#include "http/types.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace nimbrel::bookings {

namespace json = boost::json;
using http::HttpError;
using http::Status;

namespace {

// The minute ranges meet at 13:00 (780) and so cover the whole opening time without a gap,
// although the labels name shorter hours.
constexpr Period period_list[] = {
    {"MORNING", "Morning (9h-12h)", "09:00", "morning", 9 * 60, 13 * 60, 3},
    {"AFTERNOON", "Afternoon (14h-16h)", "14:00", "afternoon", 13 * 60, 17 * 60, 2},
};

// These must equal the start of the first period and the end of the last: holds() finds the
// nearest period by comparing for equality.
constexpr int opening_minute = 9 * 60;
constexpr int closing_minute = 17 * 60;

// The fallback also stands in for null and for a value that is not a signed integer.
std::int64_t number_of(const json::object& booking, std::string_view key, std::int64_t fallback) {
    const auto* value = booking.if_contains(key);
    return value && value->is_int64() ? value->as_int64() : fallback;
}

// Reads fixed positions, so the text must begin with a full "yyyy-MM-dd"; whatever follows is
// ignored. A shorter or non-numeric text makes substr or stoi throw.
std::chrono::sys_days day_from_text(std::string_view text) {
    using namespace std::chrono;
    const int y = std::stoi(std::string(text.substr(0, 4)));
    const unsigned m = static_cast<unsigned>(std::stoi(std::string(text.substr(5, 2))));
    const unsigned d = static_cast<unsigned>(std::stoi(std::string(text.substr(8, 2))));
    return sys_days{year{y} / month{m} / day{d}};
}

// "09:30" gives 570. A text of another shape gives -1, which holds() and ensure_bookable both
// handle.
int minute_of(std::string_view time) {
    if (time.size() != 5 || time[2] != ':') return -1;
    return std::stoi(std::string(time.substr(0, 2))) * 60 + std::stoi(std::string(time.substr(3, 2)));
}

// The position in the list gives the hours: THREE_HOURS is at index 2, so 3. An unknown or empty
// duration counts as 8 and so blocks whole days rather than too little.
int hours_of(std::string_view duration) {
    static constexpr std::string_view names[]
        = {"ONE_HOUR", "TWO_HOURS", "THREE_HOURS", "FOUR_HOURS", "FIVE_HOURS", "SIX_HOURS", "SEVEN_HOURS", "EIGHT_HOURS"};
    for (std::size_t i = 0; i < std::size(names); ++i)
        if (names[i] == duration) return static_cast<int>(i) + 1;
    return 8;
}

// A short visit holds periods; anything else holds whole days.
bool holds_whole_days(const json::object& booking) {
    // A buffer alone makes the first and last held day differ, so even a one-hour visit with
    // bufferBefore 1 takes both periods of both days.
    const int hours = hours_of(text_of(booking, "duration"));
    return hours > 2 || number_of(booking, "totalDays", 1) > 1 || first_held_day(booking) != last_held_day(booking);
}

// Starts with Sunday because weekday::c_encoding() numbers Sunday as 0.
const std::string_view weekday_names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const std::string_view month_names[]
    = {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"};

}  // namespace

// The day in the server's local time zone, not in UTC.
std::string today_here() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The zero padding matters: days are compared as text throughout, and "2025-3-9" would sort after
// "2025-10-01".
std::string text_of_day(std::chrono::sys_days day) {
    const std::chrono::year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return text;
}

std::span<const Period> periods() { return period_list; }

int visit_hours(std::string_view duration) { return hours_of(duration); }

// The first day counts as one of totalDays, hence days - 1: from 2025-03-10, three days end on
// 2025-03-12, which wins over an endDate of 2025-03-11. An endDate before the date has no effect.
std::string last_visit_day(const json::object& booking) {
    const std::string first = day_of(booking);
    std::string last = first;
    if (const auto end = text_of(booking, "endDate"); end.size() >= 10) last = std::max(last, end.substr(0, 10));
    const std::int64_t days = number_of(booking, "totalDays", 1);
    if (days > 1) last = std::max(last, text_of_day(day_from_text(first) + std::chrono::days(days - 1)));
    return last;
}

// A rejected or cancelled booking frees its slot. load_holding spells out the same five statuses
// in its SQL.
const std::vector<std::string>& holding_statuses() {
    static const std::vector<std::string> list = {"CREATED", "UNDER_REVIEW", "NEED_EDIT", "NEED_RESCHEDULE", "APPROVED"};
    return list;
}

// Buffers are calendar days, weekends included: Monday 2025-03-10 less 2 is Saturday 2025-03-08.
std::string first_held_day(const json::object& booking) {
    const std::string first = day_of(booking);
    const std::int64_t before = number_of(booking, "bufferBefore", 0);
    return before > 0 ? text_of_day(day_from_text(first) - std::chrono::days(before)) : first;
}

std::string last_held_day(const json::object& booking) {
    const std::string last = last_visit_day(booking);
    const std::int64_t after = number_of(booking, "bufferAfter", 0);
    return after > 0 ? text_of_day(day_from_text(last) + std::chrono::days(after)) : last;
}

bool holds(const json::object& booking, std::string_view day, const Period& period) {
    if (day < first_held_day(booking) || day > last_held_day(booking)) return false;
    if (holds_whole_days(booking)) return true;
    const int start = minute_of(text_of(booking, "startTime"));
    const int end = start + hours_of(text_of(booking, "duration")) * 60;
    // A start time that cannot be read blocks both periods.
    if (start < 0) return true;
    // A visit outside the venue's hours still holds the period nearest to it.
    if (end <= opening_minute) return period.from_minute == opening_minute;
    if (start >= closing_minute) return period.to_minute == closing_minute;
    // Ranges that merely touch do not clash: 11:00 for two hours ends at 780 and leaves the
    // afternoon free, while 12:00 for two hours (720 to 840) holds both periods.
    return start < period.to_minute && end > period.from_minute;
}

// Two spans overlap when each begins no later than the other ends, which is what the two date
// conditions test. `except_id` keeps a stored booking from clashing with itself.
std::vector<json::object> load_holding(db::Connection& connection, const std::string& first, const std::string& last,
                                       std::string_view except_id) {
    // Held days: from the date less the buffer before to the later of the end
    // date and the last of totalDays, plus the buffer after.
    std::string sql
        = "SELECT id FROM bookings WHERE id <> ?1 AND status IN ('CREATED', 'UNDER_REVIEW', 'NEED_EDIT', 'NEED_RESCHEDULE', "
          "'APPROVED') AND date(\"date\", '-' || bufferBefore || ' days') <= ?3"
          " AND date(MAX(COALESCE(endDate, \"date\"), date(\"date\", '+' || (totalDays - 1) || ' days')),"
          " '+' || bufferAfter || ' days') >= ?2 ORDER BY \"date\", startTime, createdAt";
    db::Statement query(connection, sql);
    query.bind(1, except_id).bind(2, first).bind(3, last);
    // The ids are collected first, so the query has been stepped to its end before load() runs
    // others on the same connection.
    std::vector<std::string> ids;
    while (query.step()) ids.push_back(query.column_text(0));
    std::vector<json::object> list;
    for (const auto& id : ids)
        if (auto booking = load(connection, id)) list.push_back(std::move(*booking));
    return list;
}

// Expects the booking to be stored already and the caller's write transaction to be open, so no
// other request can take the slot between this check and the commit.
void ensure_slot_free(db::Connection& connection, const json::object& booking) {
    if (std::find(holding_statuses().begin(), holding_statuses().end(), text_of(booking, "status")) == holding_statuses().end())
        return;
    const std::string first = first_held_day(booking);
    const std::string last = last_held_day(booking);
    const auto others = load_holding(connection, first, last, text_of(booking, "id"));
    if (others.empty()) return;
    // Sharing a day is not yet a clash: a one-hour visit at 09:00 and another at 14:00 fit
    // together. The error names the earliest day and period that clash.
    for (auto day = day_from_text(first); day <= day_from_text(last); day += std::chrono::days(1)) {
        const std::string text = text_of_day(day);
        for (const auto& period : periods()) {
            if (!holds(booking, text, period)) continue;
            for (const auto& other : others) {
                if (!holds(other, text, period)) continue;
                // False on a buffer day. With a visit on 2025-03-11 and bufferBefore 1, a clash on
                // 2025-03-10 gets the remark about preparation, as the user never chose that day.
                const bool mine = day_of(booking) <= text && text <= last_visit_day(booking);
                std::string message = "The " + std::string(period.name) + " of " + long_day(text) + " is already booked";
                if (!mine) message += " (a day this visit needs for preparation)";
                throw HttpError(Status::conflict, message + ". Please choose another period or day.");
            }
        }
    }
}

// "2025-03-10" becomes "Monday 10 March 2025".
std::string long_day(std::string_view day) {
    const auto days = day_from_text(day);
    const std::chrono::year_month_day ymd{days};
    const std::chrono::weekday wd{days};
    return std::string(weekday_names[wd.c_encoding()]) + " " + std::to_string(static_cast<unsigned>(ymd.day())) + " "
        + std::string(month_names[static_cast<unsigned>(ymd.month()) - 1]) + " " + std::to_string(static_cast<int>(ymd.year()));
}

void ensure_bookable(std::string_view day, std::string_view start, bool new_day) {
    const std::chrono::weekday wd{day_from_text(day)};
    if (wd == std::chrono::Saturday || wd == std::chrono::Sunday)
        throw HttpError(Status::bad_request,
                        "Visits take place on weekdays; " + long_day(day) + " is a " + std::string(weekday_names[wd.c_encoding()])
                            + ". Please choose a day from Monday to Friday.");
    // Both are "yyyy-MM-dd", so text order is date order; today itself is allowed.
    if (new_day && day < today_here())
        throw HttpError(Status::bad_request, long_day(day) + " has passed. Please choose a day from today on.");
    // An unreadable time gives -1 and is refused as too early. 16:59 is accepted, 17:00 is not.
    const int minute = minute_of(start);
    if (minute < opening_minute || minute >= closing_minute)
        throw HttpError(Status::bad_request,
                        "A visit starts between 09:00 and 17:00; " + http::printable(start, 10)
                            + " is outside the venue's hours.");
}

}  // namespace nimbrel::bookings
