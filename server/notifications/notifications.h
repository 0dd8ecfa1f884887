#pragma once

#include "accounts/auth.h"
#include "db/connection.h"
#include "http/router.h"
#include "realtime/hub.h"

#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <vector>

namespace nimbrel {
struct Services;
}

namespace nimbrel::notifications {

// A notification about to be stored for one recipient. `type` is one of the
// notification type names (BOOKING_APPROVED, BOOKING_NEED_EDIT, ...).
struct Draft {
    std::string user_id;
    std::string type;
    std::string title;
    std::string message;
    std::optional<std::string> booking_id;
    boost::json::object metadata;
};

// Stores it (inside the caller's transaction, when there is one) and
// returns the record as the client reads it: id, type, title, message,
// userId, bookingId, isRead, readAt, actionUrl, metadata, createdAt.
boost::json::object insert(db::Connection& connection, const Draft& draft);

// Sends stored records as "notification" events to the booking-channel
// sockets of their recipients, and to no one else.
void push(realtime::Hub& hub, const std::vector<boost::json::object>& records);

// GET /api/notifications?isRead=&limit=&offset=, PATCH /api/notifications/:id/read,
// POST /api/notifications/mark-all-read, DELETE /api/notifications/:id; each
// only on the caller's own notifications (someone else's are not found).
void register_routes(http::Router& router, Services& services);

}  // namespace nimbrel::notifications
