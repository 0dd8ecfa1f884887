#pragma once

// What a booking holds of the venue's time. The venue works in two half-day
// periods on weekdays, the morning (09:00-13:00) and the afternoon
// (13:00-17:00). A short visit (one or two hours) on a single day holds the
// periods its hours overlap; every longer or multi-day format holds whole
// days, from its buffer days before to its buffer days after. The day
// availability answer and the check that refuses a taken slot use these rules
// alone, so what the calendar shows free is exactly what can be booked.

#include "db/connection.h"

#include <boost/json/object.hpp>

#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::bookings {

struct Period {
    std::string_view code;  // "MORNING", "AFTERNOON"
    std::string_view label;  // as the period picker shows it
    std::string_view start;  // the start time a booking of this period gets
    std::string_view name;  // "morning", for messages
    int from_minute;  // held from here (minutes since midnight) ...
    int to_minute;  // ... up to here, exclusive
    std::int64_t max_hours;
};

std::span<const Period> periods();

// The statuses of bookings that hold their slot.
const std::vector<std::string>& holding_statuses();

// The hours of a visit of each day, from its duration ("TWO_HOURS" -> 2); 8
// for a name that is no duration.
int visit_hours(std::string_view duration);

// The last day ("yyyy-MM-dd") of the visit itself: the later of its end date
// and the last of its total days (buffer days not included).
std::string last_visit_day(const boost::json::object& booking);

// The first and last day ("yyyy-MM-dd") a booking holds, buffer days included.
std::string first_held_day(const boost::json::object& booking);
std::string last_held_day(const boost::json::object& booking);

// Whether `booking` holds `period` on `day` ("yyyy-MM-dd").
bool holds(const boost::json::object& booking, std::string_view day, const Period& period);

// The bookings in a holding status whose held days touch [first, last], except `except_id`.
std::vector<boost::json::object> load_holding(db::Connection& connection, const std::string& first, const std::string& last,
                                              std::string_view except_id = {});

// Throws HttpError 409, naming the day and period, when `booking` (as stored,
// with its id) would hold a period that another holding booking holds.
void ensure_slot_free(db::Connection& connection, const boost::json::object& booking);

// Today on the server's clock (its local time zone), "yyyy-MM-dd".
std::string today_here();

// "yyyy-MM-dd"
std::string text_of_day(std::chrono::sys_days day);

// "Tuesday 22 December 2026"
std::string long_day(std::string_view day);

// Throws HttpError 400 when a visit cannot start on `day` at `start`: a
// Saturday or Sunday, a day before today (when `new_day`), or a start outside
// the venue's hours.
void ensure_bookable(std::string_view day, std::string_view start, bool new_day);

}  // namespace nimbrel::bookings
