// The ticket and message records as the client reads them, and who hears of
// a ticket on the live channel.
#include "accounts/users.h"
#include "tickets/tickets.h"
#include "uploads/store.h"

#include <boost/json/array.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <memory>

namespace nimbrel::tickets {

namespace json = boost::json;

namespace {

// The order is a contract with read_ticket_row, which picks columns by number from 0 (id) to 12
// (closedAt). A column added in the middle shifts every later number there.
constexpr std::string_view ticket_columns = "id, title, description, status, priority, category, platform, deviceInfo,"
                                            " createdById, assignedToId, createdAt, updatedAt, closedAt";

json::value text_or_null(const std::optional<std::string>& text) { return text ? json::value(*text) : json::value(nullptr); }

// Fills the TicketRow by position, so the values must also follow the order of its fields. Columns
// 6, 7, 9 and 12 (platform, deviceInfo, assignedToId, closedAt) may be NULL and are read as
// optionals.
TicketRow read_ticket_row(db::Statement& row) {
    return {row.column_text(0),          row.column_text(1),          row.column_text(2),          row.column_text(3),
            row.column_text(4),          row.column_text(5),          row.column_optional_text(6), row.column_optional_text(7),
            row.column_text(8),          row.column_optional_text(9), row.column_text(10),         row.column_text(11),
            row.column_optional_text(12)};
}

// Files of the ticket, keyed by message id ("" for the ticket's own), each
// list in its order.
std::map<std::string, json::array> files_of_ticket(db::Connection& connection, std::string_view ticket_id) {
    // One query fetches the files of the whole ticket, those of internal notes included; the
    // caller picks the lists it may show. COALESCE turns the NULL messageId of a ticket's own file
    // into the "" key.
    db::Statement query(connection,
                        "SELECT id, storedName, linkUrl, fileName, fileSize, mimeType, uploadedById, createdAt,"
                        " COALESCE(messageId, '') FROM ticket_files WHERE ticketId = ? ORDER BY position, createdAt");
    query.bind(1, ticket_id);
    std::map<std::string, json::array> files;
    while (query.step()) {
        // A row with a storedName is an upload and gets its address from the store; one without it
        // is a link and shows linkUrl as it is.
        const auto stored = query.column_optional_text(1);
        files[query.column_text(8)].push_back(json::object{
            {"id", query.column_text(0)},
            {"fileName", query.column_text(3)},
            {"fileUrl", stored ? uploads::Store::url_of(*stored) : query.column_text(2)},
            {"fileSize", query.column_int64(4)},
            {"mimeType", query.column_text(5)},
            {"duration", nullptr},
            {"uploadedById", query.column_text(6)},
            {"createdAt", query.column_text(7)},
        });
    }
    return files;
}

json::object message_from_row(db::Statement& row, People& people, json::array attachments) {
    return {{"id", row.column_text(0)},
            {"content", row.column_text(2)},
            {"isInternal", row.column_int64(3) != 0},
            {"ticketId", row.column_text(1)},
            {"author", people.of(row.column_text(4))},
            {"attachments", std::move(attachments)},
            {"readAt", text_or_null(row.column_optional_text(5))},
            {"createdAt", row.column_text(6)},
            {"updatedAt", row.column_text(7)}};
}

// message_from_row reads these by number, and ticket_json also takes 4 (authorId) and 5 (readAt)
// directly, so a change of order touches both.
constexpr std::string_view message_columns = "id, ticketId, content, isInternal, authorId, readAt, createdAt, updatedAt";

}  // namespace

bool is_archived(std::string_view status) { return status == "RESOLVED" || status == "CLOSED"; }

bool is_support(const accounts::Principal& caller) { return caller.user.role == accounts::Role::admin; }

bool may_see(const accounts::Principal& caller, const TicketRow& ticket) {
    // An unassigned ticket has an empty assigned_to, which compares unequal to every user id.
    return is_support(caller) || ticket.created_by == caller.user.id || ticket.assigned_to == caller.user.id;
}

std::optional<TicketRow> find_ticket(db::Connection& connection, std::string_view id) {
    db::Statement query(connection, "SELECT " + std::string(ticket_columns) + " FROM tickets WHERE id = ?");
    query.bind(1, id);
    if (!query.step()) return std::nullopt;
    return read_ticket_row(query);
}

// Looks each id up once and keeps the result, placeholders included, so a long conversation
// between two people costs two user lookups and not one per message.
const json::object& People::of(const std::string& id) {
    auto it = known_.find(id);
    if (it != known_.end()) return it->second;
    json::object record;
    if (auto user = accounts::find_user_by_id(connection_, id)) {
        record = accounts::user_json(*user);
    } else {
        record = {{"id", id}, {"email", ""}, {"name", "Removed account"}, {"role", "USER"}, {"roles", json::array{"USER"}}};
    }
    return known_.emplace(id, std::move(record)).first->second;
}

json::object ticket_json(db::Connection& connection, const TicketRow& ticket, bool support_view, People& people,
                         std::string_view viewer) {
    auto files = files_of_ticket(connection, ticket.id);
    json::array messages;
    std::int64_t unread = 0;
    // Indexing with "" creates an empty list when the ticket has no files of its own. The loop
    // below adds just the files of messages it returns: with one own file, two on answers and one
    // on an internal note, the support view counts 4 and the other view 3.
    std::size_t file_count = files[""].size();
    {
        // The bound flag is 1 for the support view, which lets all messages through; with 0 the
        // internal notes drop out in SQL. rowid settles the order of messages with the same
        // createdAt.
        db::Statement query(connection,
                            "SELECT " + std::string(message_columns)
                                + " FROM ticket_messages WHERE ticketId = ? AND (? OR isInternal = 0)"
                                  " ORDER BY createdAt, rowid");
        query.bind(1, ticket.id).bind(2, support_view ? 1 : 0);
        while (query.step()) {
            const std::string id = query.column_text(0);
            json::array attachments;
            if (auto it = files.find(id); it != files.end()) attachments = it->second;
            file_count += attachments.size();
            if (!viewer.empty() && query.column_text(4) != viewer && query.is_null(5)) ++unread;
            messages.push_back(message_from_row(query, people, std::move(attachments)));
        }
    }
    // Stored text that does not parse leaves null here, since the error code overload reports
    // instead of throwing; one bad row does not fail the whole ticket.
    json::value device = nullptr;
    if (ticket.device_info) {
        boost::system::error_code ec;
        json::value parsed = json::parse(*ticket.device_info, ec);
        if (!ec) device = std::move(parsed);
    }
    // Taken before messages is moved into out; read afterwards, the count would come from an
    // emptied array.
    const std::size_t message_count = messages.size();
    json::object out{
        {"id", ticket.id},
        {"title", ticket.title},
        {"description", ticket.description},
        {"status", ticket.status},
        {"priority", ticket.priority},
        {"category", ticket.category},
        {"platform", text_or_null(ticket.platform)},
        {"deviceInfo", std::move(device)},
        {"createdBy", people.of(ticket.created_by)},
        {"assignedTo", ticket.assigned_to ? json::value(people.of(*ticket.assigned_to)) : json::value(nullptr)},
        {"attachments", std::move(files[""])},
        {"messages", std::move(messages)},
        {"createdAt", ticket.created_at},
        {"updatedAt", ticket.updated_at},
        {"closedAt", text_or_null(ticket.closed_at)},
        {"_count", {{"messages", message_count}, {"attachments", file_count}}},
    };
    // Callers that share one view among several people pass no viewer, and the key is then left
    // out rather than sent as 0.
    if (!viewer.empty()) out["unreadCount"] = unread;
    return out;
}

// Returns the message whether it is internal or not and checks no rights, so the caller must
// decide who receives it.
std::optional<json::object> message_json(db::Connection& connection, std::string_view message_id, People& people) {
    db::Statement query(connection, "SELECT " + std::string(message_columns) + " FROM ticket_messages WHERE id = ?");
    query.bind(1, message_id);
    if (!query.step()) return std::nullopt;
    auto files = files_of_ticket(connection, query.column_text(1));
    json::array attachments;
    if (auto it = files.find(std::string(message_id)); it != files.end()) attachments = std::move(it->second);
    return message_from_row(query, people, std::move(attachments));
}

// Picks a text per connected peer: admins get the support view, the creator and the assignee the
// other one, everybody else nothing. data may run twice, once per view, so it must not change
// anything.
void publish(realtime::Hub& hub, const TicketRow& ticket, std::string_view type,
             const std::function<json::value(bool support_view)>& data, bool support_only, std::string_view skip_user) {
    // Each view is serialized when the first peer needs it and then shared, so ten admins cost one
    // serialization and a view nobody needs costs none.
    std::shared_ptr<const std::string> texts[2];
    auto text_for = [&](bool support_view) {
        auto& text = texts[support_view ? 1 : 0];
        if (!text)
            text = std::make_shared<const std::string>(
                json::serialize(json::object{{"type", type}, {"data", data(support_view)}}));
        return text;
    };
    hub.send_each([&](const realtime::Peer& peer) -> std::shared_ptr<const std::string> {
        if (peer.channel != realtime::Channel::tickets || peer.user_id.empty()) return nullptr;
        if (!skip_user.empty() && peer.user_id == skip_user) return nullptr;
        // Tested before ownership, so an admin who opened the ticket still gets the support view,
        // and before support_only, which shuts out everyone after this line.
        if (peer.role == "ADMIN") return text_for(true);
        if (support_only) return nullptr;
        if (peer.user_id == ticket.created_by || (ticket.assigned_to && peer.user_id == *ticket.assigned_to))
            return text_for(false);
        return nullptr;
    });
}

}  // namespace nimbrel::tickets
