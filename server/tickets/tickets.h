#pragma once

// Support tickets: a conversation between the account that opened a ticket
// and the administrators, with files, read receipts and typing indicators.

#include "accounts/auth.h"
#include "config/config.h"
#include "db/connection.h"
#include "db/seed.h"
#include "http/router.h"
#include "realtime/hub.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {
struct Services;
}

namespace nimbrel::tickets {

inline constexpr std::string_view ticket_statuses[]
    = {"OPEN", "IN_PROGRESS", "WAITING_USER", "WAITING_ADMIN", "RESOLVED", "CLOSED"};
inline constexpr std::string_view ticket_priorities[] = {"LOW", "MEDIUM", "HIGH", "URGENT"};
inline constexpr std::string_view ticket_categories[] = {"BUG", "FEATURE_REQUEST", "QUESTION", "IMPROVEMENT", "OTHER"};
inline constexpr std::string_view ticket_platforms[] = {"WINDOWS", "LINUX", "MACOS", "ANDROID", "IOS", "WEB"};

inline constexpr std::size_t max_title_length = 200;  // characters
inline constexpr std::size_t max_text_length = 10000;  // description and message text
inline constexpr std::size_t max_attachments = 10;  // per ticket or message

// RESOLVED and CLOSED tickets are archived: they take no new messages.
bool is_archived(std::string_view status);

// One row of `tickets`.
struct TicketRow {
    std::string id;
    std::string title;
    std::string description;
    std::string status;
    std::string priority;
    std::string category;
    std::optional<std::string> platform;
    std::optional<std::string> device_info;  // JSON text
    std::string created_by;
    std::optional<std::string> assigned_to;
    std::string created_at;
    std::string updated_at;
    std::optional<std::string> closed_at;
};

std::optional<TicketRow> find_ticket(db::Connection& connection, std::string_view id);

// Whether the caller works the support side: the active role ADMIN.
bool is_support(const accounts::Principal& caller);
// A USER sees the tickets they opened (or were assigned); support sees all.
bool may_see(const accounts::Principal& caller, const TicketRow& ticket);

// The account records of a request, each read once.
class People {
public:
    explicit People(db::Connection& connection) : connection_(connection) { }
    // The user record; a removed account reads as {"id", "name": "Removed account"}.
    const boost::json::object& of(const std::string& id);

private:
    db::Connection& connection_;
    std::map<std::string, boost::json::object> known_;
};

// The ticket record: its own attachments, the messages oldest first with
// theirs (internal ones only when `support_view`), `_count`, and
// `unreadCount` (messages from others that `viewer` has not read) when a
// viewer is given.
boost::json::object ticket_json(db::Connection& connection, const TicketRow& ticket, bool support_view, People& people,
                                std::string_view viewer = {});
// One message record; nothing when there is none with that id.
std::optional<boost::json::object> message_json(db::Connection& connection, std::string_view message_id, People& people);

// Sends an event to the ticket-channel sockets that may see the ticket: every
// socket of an ADMIN, and the creator's (and assignee's) unless
// `support_only`; `data` makes the event's data for the support view (true)
// or the creator's (false), each serialized once. Sockets of `skip_user` get
// nothing.
void publish(realtime::Hub& hub, const TicketRow& ticket, std::string_view type,
             const std::function<boost::json::value(bool support_view)>& data, bool support_only = false,
             std::string_view skip_user = {});

// GET/POST /api/tickets, GET/PATCH /api/tickets/:id, POST
// /api/tickets/:id/{messages,read,typing,recording}.
void register_routes(http::Router& router, Services& services);

// Demo tickets of the demo accounts in every status, with conversations and
// files; only once.
db::SeedStep demo_tickets_step(const config::Config& config);

}  // namespace nimbrel::tickets
