#pragma once

#include "accounts/auth.h"
#include "config/config.h"
#include "db/seed.h"
#include "http/router.h"
#include "realtime/hub.h"

#include <boost/json/object.hpp>

#include <string>
#include <string_view>

namespace nimbrel {
struct Services;
}

namespace nimbrel::bookings {

// MANAGER and ADMIN review bookings: they see every booking whole.
inline bool is_staff(const accounts::Principal& caller) {
    return caller.user.role == accounts::Role::admin || caller.user.role == accounts::Role::manager;
}

// Who a list is for, as far as its bytes go: the account and its active
// role (see http::list_response).
inline std::string list_viewer(const accounts::Principal& caller) {
    return caller.user.id + "\n" + std::to_string(static_cast<int>(caller.user.role));
}

// GET/POST /api/bookings, GET/PATCH/DELETE /api/bookings/:id and the status
// operations /api/bookings/:id/{approve,reject,cancel,request-edit,request-reschedule}.
// Changes are announced on the booking channel and leave notifications for
// the people concerned.
// Registers the availability routes too.
void register_routes(http::Router& router, Services& services);

// GET /api/bookings/availability (every booking that holds its slot; the
// whole record for its owner and reviewers, the redacted one for other
// users), /availability-admin (the same, MANAGER and ADMIN only) and
// /availability/:date?visitType= (the morning and afternoon periods of a day,
// which are free, and the bookings of that day).
void register_availability_routes(http::Router& router, Services& services);

// GET /api/bookings/questionnaire?eventType= (QUORIN_VISIT when absent): the
// questions of the wizard's questionnaire step for an engagement type.
void register_questionnaire_routes(http::Router& router, Services& services);

// Sends a booking event ("booking_created", "booking_updated",
// "booking_approved") to every signed-in socket of the booking channel: the
// whole record to its owner and to MANAGER and ADMIN sessions, the redacted
// record (bookings::redacted) to every other USER.
void publish(realtime::Hub& hub, std::string_view type, const boost::json::object& booking);

// Demo bookings of the demo USER accounts in every status over the coming
// weeks, with attendees and notifications; only once.
db::SeedStep demo_bookings_step(const config::Config& config);

}  // namespace nimbrel::bookings
