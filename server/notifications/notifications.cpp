/*
 * Serves a user's stored notifications over HTTP and sends new ones out live. A request handler
 * first has auth name the caller, then leases a connection and looks rows up by that caller's id,
 * so a foreign id finds nothing. insert and push are separate steps: the first writes a row and
 * returns its JSON, the second sends such JSON to open sockets, so a caller can commit in between.
 */
#include "notifications/notifications.h"

#include "accounts/users.h"
#include "http/body_fields.h"
#include "http/request_context.h"
#include "http/response.h"
#include "services.h"

#include <boost/json/array.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <charconv>

namespace nimbrel::notifications {

namespace json = boost::json;
using http::HttpError;
using http::RequestContext;
using http::Response;
using http::Status;

namespace {

// read_row reads these by position, id at 0 to createdAt at 10, so a change of order here must be
// made there too.
constexpr std::string_view columns
    = "id, userId, type, title, message, bookingId, isRead, readAt, actionUrl, metadata, createdAt";
constexpr std::int64_t default_limit = 20;
constexpr std::int64_t max_limit = 100;

json::value nullable(const std::optional<std::string>& text) { return text ? json::value(*text) : json::value(nullptr); }

json::object read_row(db::Statement& row) {
    // Metadata that is absent, does not parse or is not an object, such as "[1]", becomes null, so
    // one odd row does not fail the whole list.
    json::value metadata = nullptr;
    if (auto text = row.column_optional_text(9)) {
        boost::system::error_code ec;
        json::value parsed = json::parse(*text, ec);
        if (!ec && parsed.is_object()) metadata = std::move(parsed);
    }
    return {{"id", row.column_text(0)},
            {"userId", row.column_text(1)},
            {"type", row.column_text(2)},
            {"title", row.column_text(3)},
            {"message", row.column_text(4)},
            {"bookingId", nullable(row.column_optional_text(5))},
            {"isRead", row.column_int64(6) != 0},
            {"readAt", nullable(row.column_optional_text(7))},
            {"actionUrl", nullable(row.column_optional_text(8))},
            {"metadata", std::move(metadata)},
            {"createdAt", row.column_text(10)}};
}

// Both bounds are included. With limit's range of 1 to 100, "100" passes, while "0" and "101" end
// the request with a 400.
std::int64_t count_query(const RequestContext& request, std::string_view key, std::int64_t fallback, std::int64_t low,
                         std::int64_t high) {
    auto text = request.query(key);
    if (!text) return fallback;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // from_chars stops at the first character it cannot use, so "20x" gives 20 without an error
    // and only the end check catches it. Empty text or a number beyond 64 bits sets ec.
    if (ec != std::errc() || end != text->data() + text->size() || value < low || value > high)
        throw HttpError(Status::bad_request,
                        "\"" + std::string(key) + "\" must be a whole number from " + std::to_string(low) + " to "
                            + std::to_string(high) + ".");
    return value;
}

std::int64_t count_of(db::Connection& connection, std::string_view sql, std::string_view user_id,
                      std::optional<bool> read = std::nullopt) {
    db::Statement query(connection, sql);
    query.bind(1, user_id);
    if (read) query.bind(2, *read ? 1 : 0);
    // COUNT(*) gives a row even when nothing matches, so the result of step is not needed.
    query.step();
    return query.column_int64(0);
}

Response list(RequestContext& request, accounts::Auth& auth) {
    const auto caller = auth.require_user(request);
    std::optional<bool> read;
    if (auto text = request.query("isRead")) {
        if (*text == "true")
            read = true;
        else if (*text == "false")
            read = false;
        else
            throw HttpError(Status::bad_request, "\"isRead\" must be true or false.");
    }
    const std::int64_t limit = count_query(request, "limit", default_limit, 1, max_limit);
    const std::int64_t offset = count_query(request, "offset", 0, 0, 1'000'000'000);

    auto connection = request.db.lease();
    // Only fixed text is joined into the SQL; values are bound. ?2 is kept for isRead, so limit
    // and offset stay ?3 and ?4 with or without the filter, and the same condition serves the
    // count below.
    std::string where = "userId = ?1";
    if (read) where += " AND isRead = ?2";
    // rowid settles the order of rows with the same createdAt, so pages do not shuffle them. Limit
    // 20 with offset 40 returns the 41st to 60th match.
    db::Statement query(*connection,
                        "SELECT " + std::string(columns) + " FROM notifications WHERE " + where
                            + " ORDER BY createdAt DESC, rowid DESC LIMIT ?3 OFFSET ?4");
    query.bind(1, caller.user.id).bind(3, limit).bind(4, offset);
    if (read) query.bind(2, *read ? 1 : 0);
    json::array items;
    while (query.step()) items.push_back(read_row(query));
    // total follows the isRead filter but not limit and offset; unread ignores the filter as well.
    const std::int64_t total = count_of(*connection, "SELECT COUNT(*) FROM notifications WHERE " + where, caller.user.id, read);
    const std::int64_t unread
        = count_of(*connection, "SELECT COUNT(*) FROM notifications WHERE userId = ?1 AND isRead = 0", caller.user.id);
    return http::json_response(Status::ok, {{"notifications", std::move(items)}, {"unreadCount", unread}, {"total", total}});
}

json::object own_notification(db::Connection& connection, std::string_view id, std::string_view user_id) {
    db::Statement query(connection, "SELECT " + std::string(columns) + " FROM notifications WHERE id = ?1 AND userId = ?2");
    query.bind(1, id).bind(2, user_id);
    // Someone else's notification is answered as missing: its existence is
    // nobody else's business.
    if (!query.step()) throw HttpError(Status::not_found, "This notification does not exist.");
    return read_row(query);
}

Response mark_read(RequestContext& request, accounts::Auth& auth) {
    const auto caller = auth.require_user(request);
    const std::string id(request.params.get("id").value_or(""));
    auto connection = request.db.lease();
    // The ownership check and the update share one transaction, which is why the update can go by
    // id alone.
    db::Transaction transaction(*connection);
    json::object record = own_notification(*connection, id, caller.user.id);
    // A repeated request succeeds and keeps the first readAt.
    if (!record.at("isRead").as_bool()) {
        const std::string now = accounts::iso_now();
        db::Statement update(*connection, "UPDATE notifications SET isRead = 1, readAt = ?2 WHERE id = ?1");
        update.bind(1, id).bind(2, now);
        update.run();
        // The record was read before the update, so it is brought in line with the row by hand.
        record["isRead"] = true;
        record["readAt"] = now;
    }
    transaction.commit();
    const std::int64_t unread
        = count_of(*connection, "SELECT COUNT(*) FROM notifications WHERE userId = ?1 AND isRead = 0", caller.user.id);
    return http::json_response(Status::ok, {{"notification", std::move(record)}, {"unreadCount", unread}});
}

Response mark_all_read(RequestContext& request, accounts::Auth& auth) {
    const auto caller = auth.require_user(request);
    // The body is optional and steers nothing: the result of object_body is dropped.
    if (http::has_body(request.request)) http::object_body(request);
    auto connection = request.db.lease();
    // Rows already read are left out, which keeps their readAt and makes changes() the number
    // newly marked.
    db::Statement update(*connection, "UPDATE notifications SET isRead = 1, readAt = ?2 WHERE userId = ?1 AND isRead = 0");
    update.bind(1, caller.user.id).bind(2, accounts::iso_now());
    update.run();
    return http::json_response(Status::ok, {{"updated", connection->changes()}, {"unreadCount", 0}});
}

Response remove(RequestContext& request, accounts::Auth& auth) {
    const auto caller = auth.require_user(request);
    const std::string id(request.params.get("id").value_or(""));
    auto connection = request.db.lease();
    db::Statement remove(*connection, "DELETE FROM notifications WHERE id = ?1 AND userId = ?2");
    remove.bind(1, id).bind(2, caller.user.id);
    remove.run();
    // The delete checks the owner itself. Zero changed rows means the id is missing or someone
    // else's, and both get the same answer.
    if (connection->changes() == 0) throw HttpError(Status::not_found, "This notification does not exist.");
    return http::json_response(Status::ok, {{"message", "The notification has been deleted."}});
}

}  // namespace

// Starts no transaction of its own. The returned record is built from the values bound here, not
// read back, so its keys must stay in step with read_row.
json::object insert(db::Connection& connection, const Draft& draft) {
    const std::string id = accounts::new_user_id();
    const std::string now = accounts::iso_now();
    const std::string metadata = json::serialize(draft.metadata);
    db::Statement insert(connection,
                         "INSERT INTO notifications (id, userId, type, title, message, bookingId, isRead, metadata, createdAt)"
                         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7, ?8)",
                         db::reused);
    insert.bind(1, id).bind(2, draft.user_id).bind(3, draft.type).bind(4, draft.title).bind(5, draft.message);
    insert.bind(6, draft.booking_id).bind(7, metadata).bind(8, now);
    insert.run();
    return {{"id", id},
            {"userId", draft.user_id},
            {"type", draft.type},
            {"title", draft.title},
            {"message", draft.message},
            {"bookingId", nullable(draft.booking_id)},
            {"isRead", false},
            {"readAt", nullptr},
            {"actionUrl", nullptr},
            {"metadata", draft.metadata},
            {"createdAt", now}};
}

void push(realtime::Hub& hub, const std::vector<json::object>& records) {
    for (const auto& record : records) {
        const std::string user_id(record.at("userId").as_string());
        // Serialized once per record; the recipient's sockets share the text.
        auto text
            = std::make_shared<const std::string>(json::serialize(json::object{{"type", "notification"}, {"data", record}}));
        hub.send_each([&](const realtime::Peer& peer) -> std::shared_ptr<const std::string> {
            return peer.channel == realtime::Channel::bookings && peer.user_id == user_id ? text : nullptr;
        });
    }
}

// The handlers keep a reference to services.auth, so services must outlive them.
void register_routes(http::Router& router, Services& services) {
    accounts::Auth& auth = services.auth;
    router.get("/api/notifications", [&auth](RequestContext& request) { return list(request, auth); });
    router.patch("/api/notifications/:id/read", [&auth](RequestContext& request) { return mark_read(request, auth); });
    router.post("/api/notifications/mark-all-read", [&auth](RequestContext& request) { return mark_all_read(request, auth); });
    router.del("/api/notifications/:id", [&auth](RequestContext& request) { return remove(request, auth); });
}

}  // namespace nimbrel::notifications
