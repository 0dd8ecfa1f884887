// What the calendar needs to know about taken days and periods.
#include "accounts/users.h"
#include "bookings/bookings.h"
#include "bookings/record.h"
#include "http/request_context.h"
#include "http/request_log.h"
#include "http/response.h"
#include "services.h"

#include <boost/json/array.hpp>

namespace nimbrel::bookings {

namespace json = boost::json;
using accounts::Principal;
using accounts::Role;
using http::HttpError;
using http::RequestContext;
using http::Response;
using http::Status;

namespace {

// Bookings that hold their slot: every status but NOT_APPROVED and CANCELLED.
const std::vector<std::string> occupying = {"CREATED", "UNDER_REVIEW", "NEED_EDIT", "NEED_RESCHEDULE", "APPROVED"};

struct Period {
    std::string_view code;
    std::string_view label;
    std::string_view start;
    std::string_view end;  // exclusive
    std::int64_t max_hours;
};

constexpr Period periods[] = {
    {"MORNING", "Morning (9h-12h)", "09:00", "12:00", 3},
    {"AFTERNOON", "Afternoon (14h-16h)", "14:00", "16:00", 2},
};

std::string text_of(const json::object& booking, std::string_view key) {
    const auto* value = booking.if_contains(key);
    return value && value->is_string() ? std::string(value->as_string()) : std::string();
}

bool is_staff(const Principal& caller) { return caller.user.role == Role::admin || caller.user.role == Role::manager; }

// The whole record for its owner and reviewers, the redacted one for others.
json::object as_seen_by(const Principal& caller, json::object booking) {
    if (is_staff(caller) || text_of(booking, "createdById") == caller.user.id) return booking;
    return redacted(booking);
}

// A tour takes the period its start time falls in; anything longer takes the day.
bool takes(const json::object& booking, const Period& period) {
    const bool short_visit = text_of(booking, "duration") == "TWO_HOURS" || text_of(booking, "duration") == "ONE_HOUR";
    const auto* days = booking.if_contains("totalDays");
    if (!short_visit || (days && days->is_int64() && days->as_int64() > 1)) return true;
    const std::string start = text_of(booking, "startTime");
    return start >= period.start && start < period.end;
}

Response list(RequestContext& request, accounts::Auth& auth, bool reviewers) {
    const Principal caller = auth.require_user(request);
    if (reviewers) accounts::Auth::require_role(caller, {Role::admin, Role::manager});
    auto connection = request.db.lease();
    json::array items;
    for (auto& booking : load_many(*connection, std::nullopt, occupying, std::nullopt))
        items.push_back(as_seen_by(caller, std::move(booking)));
    return http::json_response(Status::ok, {{"bookings", std::move(items)}});
}

Response day(RequestContext& request, accounts::Auth& auth) {
    const Principal caller = auth.require_user(request);
    const std::string text(request.params.get("date").value_or(""));
    auto date = text.size() == 10 ? parse_day(text) : std::nullopt;
    if (!date)
        throw HttpError(Status::bad_request,
                        "The day must be a date in the form yyyy-MM-dd; \"" + http::printable(text, 20) + "\" is not one.");
    if (auto visit_type = request.query("visitType"); visit_type && !is_visit_type(*visit_type))
        throw HttpError(Status::bad_request, "\"" + http::printable(*visit_type, 40) + "\" is not a visit type.");

    auto connection = request.db.lease();
    std::vector<json::object> that_day;
    for (auto& booking : load_many(*connection, date->substr(0, 7), occupying, std::nullopt)) {
        const std::string first = day_of(booking);
        const std::string last = booking.contains("endDate") ? text_of(booking, "endDate").substr(0, 10) : first;
        if (first <= *date && *date <= last) that_day.push_back(std::move(booking));
    }
    json::array all, free, slots;
    for (const auto& period : periods) {
        bool available = true;
        for (const auto& booking : that_day) available = available && !takes(booking, period);
        json::object item{
            {"period", period.code}, {"label", period.label}, {"startTime", period.start}, {"available", available}};
        if (!available) item["blockedBy"] = "Booked";
        if (available) {
            free.push_back(item);
            slots.push_back(json::object{{"time", period.start}, {"maxDuration", period.max_hours}});
        }
        all.push_back(std::move(item));
    }
    json::array existing;
    for (auto& booking : that_day) existing.push_back(as_seen_by(caller, std::move(booking)));
    return http::json_response(Status::ok,
                               {{"date", *date},
                                {"isFull", free.empty()},
                                {"availableTimeSlots", std::move(slots)},
                                {"availablePeriods", std::move(free)},
                                {"allPeriods", std::move(all)},
                                {"existingBookings", std::move(existing)}});
}

}  // namespace

void register_availability_routes(http::Router& router, Services& services) {
    accounts::Auth& auth = services.auth;
    router.get("/api/bookings/availability", [&auth](RequestContext& request) { return list(request, auth, false); });
    router.get("/api/bookings/availability-admin", [&auth](RequestContext& request) { return list(request, auth, true); });
    router.get("/api/bookings/availability/:date", [&auth](RequestContext& request) { return day(request, auth); });
}

}  // namespace nimbrel::bookings
