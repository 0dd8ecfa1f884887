// What the calendar needs to know about taken days and periods.
#include "accounts/users.h"
#include "bookings/bookings.h"
#include "bookings/record.h"
#include "bookings/slots.h"
#include "db/migrations.h"
#include "http/conditional.h"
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

// The whole record for its owner and reviewers, the redacted one for others.
json::object as_seen_by(const Principal& caller, json::object booking) {
    // Staff standing follows the active role, so an account that holds MANAGER but is acting as
    // USER gets the redacted form of other people's bookings.
    if (is_staff(caller) || text_of(booking, "createdById") == caller.user.id) return booking;
    return redacted(booking);
}

// Serves both list routes. `reviewers` only adds the role check; what each booking shows still
// depends on `viewer`, which carries the caller's staff standing and id.
Response list(RequestContext& request, accounts::Auth& auth, bool reviewers) {
    const Principal caller = auth.require_user(request);
    if (reviewers) accounts::Auth::require_role(caller, {Role::admin, Role::manager});
    auto connection = request.db.lease();
    const Viewer viewer{is_staff(caller), caller.user.id};
    // Read before the callback loads the rows, so the value never describes changes later than the
    // list it accompanies.
    const auto changes = db::list_changes(*connection);
    return http::list_response(request.request, list_viewer(caller), changes,
                               [&] { return list_json(*connection, std::nullopt, holding_statuses(), std::nullopt, viewer); });
}

Response day(RequestContext& request, accounts::Auth& auth) {
    const Principal caller = auth.require_user(request);
    const std::string text(request.params.get("date").value_or(""));
    // The length is checked first, so a short form such as "2024-5-1" is refused without reaching
    // `parse_day`.
    auto date = text.size() == 10 ? parse_day(text) : std::nullopt;
    if (!date)
        throw HttpError(Status::bad_request,
                        "The day must be a date in the form yyyy-MM-dd; \"" + http::printable(text, 20) + "\" is not one.");
    if (auto visit_type = request.query("visitType"); visit_type && !is_visit_type(*visit_type))
        throw HttpError(Status::bad_request, "\"" + http::printable(*visit_type, 40) + "\" is not a visit type.");

    // Leased only after the input checks, so a bad request does not take up a connection.
    auto connection = request.db.lease();
    // The same date at both ends limits the range to a single day.
    std::vector<json::object> that_day = load_holding(*connection, *date, *date);
    json::array all, free, slots;
    for (const auto& period : periods()) {
        bool available = true;
        // One booking that holds the period is enough to take it, and later bookings cannot free
        // it again.
        for (const auto& booking : that_day) available = available && !holds(booking, *date, period);
        json::object item{
            {"period", period.code}, {"label", period.label}, {"startTime", period.start}, {"available", available}};
        if (!available) item["blockedBy"] = "Booked";
        if (available) {
            // `free` takes a copy because `item` is still needed for `all`, where it is moved
            // last. With just the morning held, `all` has both periods while `free` and `slots`
            // have the afternoon.
            free.push_back(item);
            slots.push_back(json::object{{"time", period.start}, {"maxDuration", period.max_hours}});
        }
        all.push_back(std::move(item));
    }
    json::array existing;
    // Moves the bookings out of `that_day`, so this has to follow the period loop, which still
    // reads them.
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
    // The handlers keep a reference to `services.auth`, not a copy, so `services` must outlive the
    // router's use of them.
    accounts::Auth& auth = services.auth;
    router.get("/api/bookings/availability", [&auth](RequestContext& request) { return list(request, auth, false); });
    router.get("/api/bookings/availability-admin", [&auth](RequestContext& request) { return list(request, auth, true); });
    router.get("/api/bookings/availability/:date", [&auth](RequestContext& request) { return day(request, auth); });
}

}  // namespace nimbrel::bookings
