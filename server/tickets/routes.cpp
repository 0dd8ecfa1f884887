// The ticket endpoints: lists with search, one ticket with its conversation,
// opening a ticket, status changes, messages with files, read receipts and
// the typing and recording indicators, with their live events and
// notifications.
#include "accounts/users.h"
#include "http/body_fields.h"
#include "http/request_context.h"
#include "http/request_log.h"
#include "http/response.h"
#include "notifications/notifications.h"
#include "services.h"
#include "tickets/tickets.h"
#include "uploads/store.h"

#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace nimbrel::tickets {

namespace json = boost::json;
using accounts::Principal;
using http::HttpError;
using http::RequestContext;
using http::Response;
using http::Status;

namespace {

// Notifications about tickets use a type every client knows; metadata says
// which ticket.
constexpr std::string_view ticket_note_type = "BOOKING_UPDATED";
// The most message_read events one read receipt request sends.
constexpr std::size_t max_read_events = 50;

// Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are skipped.
// "é" is the bytes C3 A9, of which just C3 counts, so its length is 1.
std::size_t utf8_length(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

template <std::size_t N> std::string name_list(const std::string_view (&names)[N]) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        // The last name is joined with "or", the others with commas: three names A, B and C give
        // "A, B or C", and a single name stands alone.
        if (i) out += i + 1 == N ? " or " : ", ";
        out += names[i];
    }
    return out;
}

template <std::size_t N> bool one_of(std::string_view value, const std::string_view (&names)[N]) {
    return std::find(std::begin(names), std::end(names), value) != std::end(names);
}

template <std::size_t N>
std::optional<std::string> enum_field(const json::object& body, std::string_view key, const std::string_view (&names)[N],
                                      bool required) {
    // A JSON null counts as a missing field, so an optional field may be sent as null. A value of
    // the wrong type or outside the list is refused even when the field is optional.
    const auto* value = body.if_contains(key);
    if (!value || value->is_null()) {
        if (required) throw HttpError(Status::bad_request, "The field \"" + std::string(key) + "\" is missing.");
        return std::nullopt;
    }
    if (!value->is_string() || !one_of(value->as_string(), names))
        throw HttpError(Status::bad_request,
                        "The field \"" + std::string(key) + "\" must be one of " + name_list(names) + "; "
                            + http::printable(json::serialize(*value), 40) + " is not one.");
    return std::string(value->as_string());
}

template <std::size_t N>
std::string required_enum(const json::object& body, std::string_view key, const std::string_view (&names)[N]) {
    return enum_field(body, key, names, true).value_or(std::string());  // a missing one was refused already
}

// A row this request wrote or read a moment ago, inside its transaction.
TicketRow reread(db::Connection& connection, std::string_view id) {
    // After an UPDATE the row in memory is stale. Reading it again gives events, notifications and
    // the answer the values that were stored, including those SQL computed with COALESCE or CASE.
    // No row here means a broken assumption, hence a logic_error and not an HttpError.
    auto ticket = find_ticket(connection, id);
    if (!ticket) throw std::logic_error("a ticket vanished inside its transaction");
    return std::move(*ticket);
}

std::string bounded_text(const json::object& body, std::string_view key, std::string_view label, std::size_t max,
                         bool may_be_blank) {
    // Trimming comes first, so a text of blanks counts as empty and blanks around the text do not
    // count towards max. The limit is in characters, so accented letters cost no more than plain
    // ones.
    std::string text = http::trim_blanks(http::text_field(body, key));
    if (text.empty() && !may_be_blank) throw HttpError(Status::bad_request, std::string(label) + " must not be empty.");
    if (utf8_length(text) > max)
        throw HttpError(Status::bad_request,
                        std::string(label) + " is too long (at most " + std::to_string(max) + " characters).");
    return text;
}

std::string ticket_id_of(const RequestContext& request) { return std::string(request.params.get("id").value_or("")); }

// The ticket if the caller may see it; a USER learns nothing of someone
// else's, not even that it exists.
TicketRow visible_ticket(db::Connection& connection, const Principal& caller, std::string_view id) {
    auto ticket = find_ticket(connection, id);
    // Both cases give the same status and text on purpose: a different answer for a ticket that
    // exists would tell the caller about it.
    if (!ticket || !may_see(caller, *ticket)) throw HttpError(Status::not_found, "This ticket does not exist.");
    return std::move(*ticket);
}

// Makes a stored status readable by turning underscores into spaces and lowering all letters but
// the first of each word: "WAITING_USER" becomes "Waiting User" and "RESOLVED" becomes "Resolved".
std::string status_label(std::string_view status) {
    std::string out;
    bool start = true;
    for (char c : status) {
        if (c == '_') {
            out += ' ';
            start = true;
        } else {
            out += start ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            start = false;
        }
    }
    return out;
}

// An attachment of a request body, checked before anything is written.
struct AttachmentPlan {
    // When set, attach updates the existing upload row and ignores the other fields; when empty,
    // attach inserts a new row from them.
    std::optional<std::string> file_id;  // an upload of the caller
    std::string link_url;  // otherwise a linked GIF
    std::string file_name;
    std::int64_t file_size = 0;
};

// The host of an https address, or empty when it is none.
std::string https_host(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size() || url.substr(0, scheme.size()) != scheme) return {};
    std::string_view rest = url.substr(scheme.size());
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos || authority.empty()) return {};
    std::string host(authority.substr(0, authority.find(':')));
    std::transform(host.begin(), host.end(), host.begin(), [](char c) { return std::tolower(static_cast<unsigned char>(c)); });
    return host;
}

bool picture_service_host(std::string_view host) {
    // ".giphy.com" has 10 characters, and the leading dot matters: "media.giphy.com" passes while
    // "notgiphy.com" does not. The size must exceed 10 so that something stands before the dot.
    return host == "giphy.com" || (host.size() > 10 && host.substr(host.size() - 10) == ".giphy.com");
}

// Turns the attachments of a body into plans without writing, so one bad entry refuses the request
// before any file is tied to a ticket. Callers run it and attach in the same transaction, because
// the plans rest on rows read here. A missing or null list gives no plans.
std::vector<AttachmentPlan> plan_attachments(db::Connection& connection, const json::object& body, const Principal& caller) {
    std::vector<AttachmentPlan> plans;
    const auto* list = body.if_contains("attachments");
    if (!list || list->is_null()) return plans;
    if (!list->is_array()) throw HttpError(Status::bad_request, "The field \"attachments\" must be a list.");
    if (list->as_array().size() > max_attachments)
        throw HttpError(Status::bad_request, "At most " + std::to_string(max_attachments) + " files can be attached at once.");
    std::set<std::string> seen;
    for (const auto& item : list->as_array()) {
        if (!item.is_object()) throw HttpError(Status::bad_request, "Each attachment must be an object.");
        const json::object& entry = item.as_object();
        const std::string url = http::text_field(entry, "fileUrl");
        const std::string given_name = http::optional_text_field(entry, "fileName").value_or("");
        // The name for error messages: the given file name, or the address when there is none,
        // made printable and cut because it comes from the request.
        const std::string shown = "\"" + http::printable(given_name.empty() ? url : given_name, 80) + "\"";
        // Without this check an upload listed twice would pass the tests below both times, since
        // its row is not updated until attach, and a linked GIF would get two rows.
        if (!seen.insert(url).second) throw HttpError(Status::bad_request, "The attachment " + shown + " is listed twice.");
        AttachmentPlan plan;
        if (url.starts_with(uploads::url_prefix)) {
            db::Statement query(connection, "SELECT id, uploadedById, ticketId, fileName FROM ticket_files WHERE storedName = ?");
            // ticket_files holds the stored name without the address prefix, so the prefix is cut
            // off before the lookup.
            query.bind(1, std::string_view(url).substr(uploads::url_prefix.size()));
            if (!query.step())
                throw HttpError(Status::bad_request,
                                "The attachment " + shown + " is not a file uploaded for a ticket; upload it first.");
            if (query.column_text(1) != caller.user.id)
                throw HttpError(Status::forbidden, "The attachment " + shown + " was uploaded by someone else.");
            // ticketId stays NULL until attach sets it, so a value here means the file is already
            // in use. Reusing it would move it away from its present ticket or message, as a file
            // row has room for one of each.
            if (!query.is_null(2))
                throw HttpError(Status::bad_request, "The attachment " + shown + " is already attached to a message.");
            plan.file_id = query.column_text(0);
        } else if (picture_service_host(https_host(url))) {
            const std::string type = http::optional_text_field(entry, "mimeType").value_or("");
            // attach writes 'image/gif' for every linked file, so another type must be refused
            // here. An absent mimeType reads as "" and is refused as well.
            if (type != "image/gif")
                throw HttpError(Status::bad_request, "A linked picture must be a GIF (the field \"mimeType\" \"image/gif\").");
            if (url.size() > 2000) throw HttpError(Status::bad_request, "The address of the attachment is too long.");
            plan.link_url = url;
            plan.file_name = given_name.empty() ? "giphy.gif" : given_name.substr(0, 255);
            // The size of a linked file is the client's word and is used for display. A missing,
            // negative or non-integer value is no error; it leaves the default 0.
            if (const auto* size = entry.if_contains("fileSize"); size && size->is_int64() && size->as_int64() >= 0)
                plan.file_size = size->as_int64();
        } else {
            throw HttpError(Status::bad_request,
                            "The attachment " + shown + " must be a file uploaded to /uploads/ (or a GIF from GIPHY).");
        }
        plans.push_back(std::move(plan));
    }
    return plans;
}

// Carries out the plans inside the caller's transaction. Without a message_id the files belong to
// the ticket itself. The ticket row, and the message row if there is one, is inserted before this
// runs.
void attach(db::Connection& connection, const std::vector<AttachmentPlan>& plans, const std::string& ticket_id,
            const std::optional<std::string>& message_id, const std::string& uploader, const std::string& now) {
    // Positions follow the order of the request and count both kinds together, so an upload, a GIF
    // and an upload get 0, 1 and 2. files_of_ticket sorts by this number.
    int position = 0;
    for (const auto& plan : plans) {
        if (plan.file_id) {
            // An upload already has its row, with name, size and createdAt; just its place is
            // filled in, and now is not used for it.
            db::Statement update(connection, "UPDATE ticket_files SET ticketId = ?, messageId = ?, position = ? WHERE id = ?");
            update.bind(1, ticket_id).bind(2, message_id).bind(3, position).bind(4, *plan.file_id);
            update.run();
        } else {
            db::Statement insert(connection,
                                 "INSERT INTO ticket_files (id, linkUrl, fileName, fileSize, mimeType, uploadedById, ticketId,"
                                 " messageId, position, createdAt) VALUES (?, ?, ?, ?, 'image/gif', ?, ?, ?, ?, ?)");
            insert.bind(1, accounts::new_user_id())
                .bind(2, plan.link_url)
                .bind(3, plan.file_name)
                .bind(4, plan.file_size)
                .bind(5, uploader)
                .bind(6, ticket_id)
                .bind(7, message_id)
                .bind(8, position)
                .bind(9, now);
            insert.run();
        }
        ++position;
    }
}

std::vector<std::string> admin_ids(db::Connection& connection) {
    // Commas around both sides make LIKE match a whole entry: "USER,ADMIN" becomes ",USER,ADMIN,"
    // and contains ",ADMIN,", while a longer name that merely ends in ADMIN does not match.
    db::Statement query(connection, "SELECT id FROM users WHERE ',' || roles || ',' LIKE '%,ADMIN,%' ORDER BY created_at");
    std::vector<std::string> ids;
    while (query.step()) ids.push_back(query.column_text(0));
    return ids;
}

notifications::Draft ticket_note(const TicketRow& ticket, std::string user_id, std::string title, std::string message) {
    // The metadata lets a client open the right ticket, which the borrowed type alone does not
    // reveal.
    return {std::move(user_id), std::string(ticket_note_type),
            std::move(title),   std::move(message),
            std::nullopt,       json::object{{"ticketId", ticket.id}, {"ticketTitle", ticket.title}}};
}

std::string preview(std::string_view text) {
    std::string out(text.substr(0, 120));
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();  // no half character
    if (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0xC0) out.pop_back();
    return out.size() < text.size() ? out + "…" : out;
}

// "%", "_" and "\" stand for themselves in a LIKE pattern.
std::string like_pattern(std::string_view text) {
    // Searching for 50%_a gives the pattern %50\%\_a%. The backslash has a meaning just because
    // the query adds ESCAPE '\' to each LIKE; a new LIKE on this pattern needs the same clause.
    std::string out = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out + "%";
}

Response list(RequestContext& request, accounts::Auth& auth) {
    const Principal caller = auth.require_user(request);
    const bool support = is_support(caller);
    std::optional<std::string> pattern;
    if (auto search = request.query("search")) {
        // A search of blanks leaves pattern empty, which binds NULL to ?3 and lists everything the
        // caller may see.
        const std::string text = http::trim_blanks(*search);
        if (utf8_length(text) > max_title_length)
            throw HttpError(Status::bad_request,
                            "The search text is too long (at most " + std::to_string(max_title_length) + " characters).");
        if (!text.empty()) pattern = like_pattern(text);
    }
    auto connection = request.db.lease();
    // ?1 is the support flag and serves twice: it opens all tickets to support, and it lets the
    // search look into internal notes. For others a match in a note must not count, or the result
    // would betray what the note says. The first condition mirrors may_see, so a change of one
    // needs the other.
    db::Statement query(*connection,
                        "SELECT id FROM tickets t WHERE (?1 OR t.createdById = ?2 OR t.assignedToId = ?2)"
                        " AND (?3 IS NULL OR t.title LIKE ?3 ESCAPE '\\' OR t.description LIKE ?3 ESCAPE '\\'"
                        " OR EXISTS (SELECT 1 FROM ticket_messages m WHERE m.ticketId = t.id AND (?1 OR m.isInternal = 0)"
                        " AND m.content LIKE ?3 ESCAPE '\\'))"
                        " ORDER BY t.updatedAt DESC, t.createdAt DESC");
    query.bind(1, support ? 1 : 0).bind(2, caller.user.id).bind(3, pattern);
    std::vector<std::string> ids;
    while (query.step()) ids.push_back(query.column_text(0));
    // One People for the whole list, so somebody who appears in many tickets is looked up once.
    People people(*connection);
    std::string body = "[";
    for (const auto& id : ids) {
        auto ticket = find_ticket(*connection, id);
        // The list runs without a transaction, so a ticket may disappear between the two queries;
        // it is then left out.
        if (!ticket) continue;
        // Each ticket is serialized and dropped before the next is built, so just the text grows.
        // The body starts as "[", hence a size above 1 means that a ticket was written before and
        // a comma is due.
        if (body.size() > 1) body += ',';
        body += json::serialize(ticket_json(*connection, *ticket, support, people, caller.user.id));
    }
    body += ']';
    return http::json_text_response(Status::ok, std::move(body));
}

Response get_one(RequestContext& request, accounts::Auth& auth) {
    const Principal caller = auth.require_user(request);
    auto connection = request.db.lease();
    const TicketRow ticket = visible_ticket(*connection, caller, ticket_id_of(request));
    People people(*connection);
    // Passing the caller as viewer adds unreadCount. Looking at a ticket marks nothing as read;
    // that takes a request to the read endpoint.
    return http::json_response(Status::ok, ticket_json(*connection, ticket, is_support(caller), people, caller.user.id));
}

Response create(RequestContext& request, Services& services) {
    const Principal caller = services.auth.require_user(request);
    const json::object body = http::object_body(request);
    // The fields are checked before a connection is leased, so a malformed request holds no
    // database resources. The attachments must wait, because their check reads the database.
    const std::string title = bounded_text(body, "title", "The title", max_title_length, false);
    const std::string description = bounded_text(body, "description", "The description", max_text_length, false);
    const std::string category = required_enum(body, "category", ticket_categories);
    const std::string priority = required_enum(body, "priority", ticket_priorities);
    const std::optional<std::string> platform = enum_field(body, "platform", ticket_platforms, false);
    std::optional<std::string> device_info;
    if (const auto* device = body.if_contains("deviceInfo"); device && !device->is_null()) {
        if (!device->is_object()) throw HttpError(Status::bad_request, "The field \"deviceInfo\" must be an object.");
        device_info = json::serialize(*device);
        // Measured on the serialized text and in bytes, unlike the title and description, which
        // are measured in characters.
        if (device_info->size() > 4096)
            throw HttpError(Status::bad_request, "The field \"deviceInfo\" is too long (at most 4096 bytes).");
    }

    const std::string id = accounts::new_user_id();
    const std::string now = accounts::iso_now();
    auto connection = request.db.lease();
    db::Transaction transaction(*connection);
    const auto plans = plan_attachments(*connection, body, caller);
    db::Statement insert(*connection,
                         "INSERT INTO tickets (id, title, description, status, priority, category, platform, deviceInfo,"
                         " createdById, createdAt, updatedAt) VALUES (?, ?, ?, 'OPEN', ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, id)
        .bind(2, title)
        .bind(3, description)
        .bind(4, priority)
        .bind(5, category)
        .bind(6, platform)
        .bind(7, device_info)
        .bind(8, caller.user.id)
        .bind(9, now)
        .bind(10, now);
    insert.run();
    // Must come before ticket_json below, which reads the files back from the table; otherwise the
    // answer and the event would show a ticket without attachments.
    attach(*connection, plans, id, std::nullopt, caller.user.id, now);
    const TicketRow ticket = reread(*connection, id);
    std::vector<json::object> notes;
    for (const auto& admin : admin_ids(*connection)) {
        // An admin who opens a ticket needs no notification of it, but the live event further down
        // still reaches that admin's own connections.
        if (admin == caller.user.id) continue;
        notes.push_back(notifications::insert(
            *connection, ticket_note(ticket, admin, "New support ticket", caller.user.name + " opened \"" + title + "\".")));
    }
    People people(*connection);
    // Both views are built inside the transaction, so they show the state that is committed. They
    // name no viewer, because one text goes to several people and an unread count would fit just
    // one of them.
    const json::object support_view = ticket_json(*connection, ticket, true, people);
    const json::object user_view = ticket_json(*connection, ticket, false, people);
    transaction.commit();
    // Sent after the commit, so nobody hears of a ticket that a failed commit left unsaved. The
    // notification rows are the other way round: inserted before it, so they are stored together
    // with the ticket.
    publish(services.hub, ticket, "ticket_created", [&](bool support) { return support ? support_view : user_view; });
    notifications::push(services.hub, notes);
    // The creator may be no admin, yet gets the support view: a new ticket has no messages and
    // therefore no internal notes, so both views are the same.
    return http::json_response(Status::created, support_view);
}

Response change_status(RequestContext& request, Services& services) {
    const Principal caller = services.auth.require_user(request);
    if (!is_support(caller))
        throw HttpError(Status::forbidden,
                        "Only an administrator can change the status of a ticket; you are signed in as "
                            + std::string(accounts::role_name(caller.user.role)) + ".");
    const json::object body = http::object_body(request);
    const std::string status = required_enum(body, "status", ticket_statuses);
    const std::string now = accounts::iso_now();

    auto connection = request.db.lease();
    db::Transaction transaction(*connection);
    TicketRow ticket = visible_ticket(*connection, caller, ticket_id_of(request));
    std::vector<json::object> notes;
    // Setting the status a ticket already has writes nothing and sends nothing, but still answers
    // with the ticket, so a repeated request does no harm.
    const bool changed = ticket.status != status;
    if (changed) {
        std::optional<std::string> closed_at;
        // closedAt marks when the ticket first became archived. OPEN to RESOLVED sets it to now,
        // RESOLVED to CLOSED keeps the earlier time, and going back to a status that is not
        // archived leaves closed_at empty, which clears the column.
        if (is_archived(status)) closed_at = is_archived(ticket.status) && ticket.closed_at ? *ticket.closed_at : now;
        // COALESCE keeps an existing assignee; an unassigned ticket goes to the admin who changes
        // its status.
        db::Statement update(*connection,
                             "UPDATE tickets SET status = ?, closedAt = ?, updatedAt = ?,"
                             " assignedToId = COALESCE(assignedToId, ?) WHERE id = ?");
        update.bind(1, status).bind(2, closed_at).bind(3, now).bind(4, caller.user.id).bind(5, ticket.id);
        update.run();
        // The note, both views and the choice of recipients in publish all use ticket, so it must
        // carry the new status and assignee from here on.
        ticket = reread(*connection, ticket.id);
        if (ticket.created_by != caller.user.id)
            notes.push_back(
                notifications::insert(*connection,
                                      ticket_note(ticket, ticket.created_by, "Support ticket updated",
                                                  "Your ticket \"" + ticket.title + "\" is now " + status_label(status) + ".")));
    }
    People people(*connection);
    const json::object support_view = ticket_json(*connection, ticket, true, people);
    const json::object user_view = ticket_json(*connection, ticket, false, people);
    transaction.commit();
    if (changed) {
        publish(services.hub, ticket, "ticket_updated", [&](bool support) { return support ? support_view : user_view; });
        notifications::push(services.hub, notes);
    }
    return http::json_response(Status::ok, support_view);
}

Response post_message(RequestContext& request, Services& services) {
    const Principal caller = services.auth.require_user(request);
    const json::object body = http::object_body(request);
    // A blank text is let through here because a message may consist of files alone; whether there
    // is anything at all is decided once the attachments are known.
    const std::string content = bounded_text(body, "content", "The message", max_text_length, true);
    bool internal = false;
    if (const auto* flag = body.if_contains("isInternal"); flag && !flag->is_null()) {
        if (!flag->is_bool()) throw HttpError(Status::bad_request, "The field \"isInternal\" must be true or false.");
        internal = flag->as_bool();
    }
    // Refused before the ticket is looked up, so this answer says nothing about whether the ticket
    // exists.
    if (internal && !is_support(caller)) throw HttpError(Status::forbidden, "Only an administrator can write internal notes.");
    const std::string now = accounts::iso_now();

    auto connection = request.db.lease();
    db::Transaction transaction(*connection);
    TicketRow ticket = visible_ticket(*connection, caller, ticket_id_of(request));
    // Tested inside the transaction that writes the message, on the row just read, and before the
    // attachments, so a closed ticket is reported first whatever the files are.
    if (is_archived(ticket.status))
        throw HttpError(Status::conflict,
                        "This ticket is " + status_label(ticket.status)
                            + " and takes no new messages. Open a new ticket if you need more help.");
    const auto plans = plan_attachments(*connection, body, caller);
    if (content.empty() && plans.empty()) throw HttpError(Status::bad_request, "A message needs some text or a file.");

    const std::string message_id = accounts::new_user_id();
    db::Statement insert(*connection,
                         "INSERT INTO ticket_messages (id, ticketId, authorId, content, isInternal, createdAt, updatedAt)"
                         " VALUES (?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, message_id)
        .bind(2, ticket.id)
        .bind(3, caller.user.id)
        .bind(4, content)
        .bind(5, internal ? 1 : 0)
        .bind(6, now)
        .bind(7, now);
    insert.run();
    attach(*connection, plans, ticket.id, message_id, caller.user.id, now);

    // The creator writing hands the ticket to support; support answering
    // hands it back. Internal notes move nothing.
    const bool from_creator = caller.user.id == ticket.created_by;
    std::optional<std::string> next_status;
    if (!internal) next_status = from_creator ? "WAITING_ADMIN" : "WAITING_USER";
    // Two messages in a row from the same side move the status once: the second finds it already
    // at next_status, and no ticket_updated follows. An internal note leaves next_status empty, so
    // this is false.
    const bool status_moved = next_status && *next_status != ticket.status;
    // An empty next_status binds NULL and COALESCE keeps the status. The CASE gives an unassigned
    // ticket to the first writer who is not its creator; its flag is 0 for the creator, so a user
    // never becomes the assignee of their own ticket by writing. updatedAt changes in each case
    // and lifts the ticket in the list.
    db::Statement update(*connection,
                         "UPDATE tickets SET status = COALESCE(?, status), updatedAt = ?,"
                         " assignedToId = CASE WHEN assignedToId IS NULL AND ? THEN ? ELSE assignedToId END WHERE id = ?");
    update.bind(1, next_status).bind(2, now).bind(3, from_creator ? 0 : 1).bind(4, caller.user.id).bind(5, ticket.id);
    update.run();
    ticket = reread(*connection, ticket.id);

    std::vector<json::object> notes;
    const std::string what = content.empty() ? std::string("sent a file") : "wrote: " + preview(content);
    if (!internal) {
        // An answer notifies the creator. A message of the creator goes to the assignee, or to all
        // admins while there is none. Internal notes notify nobody and travel by live event alone.
        std::vector<std::string> recipients;
        if (!from_creator)
            recipients.push_back(ticket.created_by);
        else if (ticket.assigned_to)
            recipients.push_back(*ticket.assigned_to);
        else
            recipients = admin_ids(*connection);
        for (const auto& recipient : recipients) {
            // Applies when the creator is also the assignee, or is one of the admins: nobody is
            // notified of their own message.
            if (recipient == caller.user.id) continue;
            notes.push_back(notifications::insert(
                *connection, ticket_note(ticket, recipient, "New message: " + ticket.title, caller.user.name + " " + what)));
        }
    }
    People people(*connection);
    // Read back through the same builder as the messages inside a ticket, so the event, the answer
    // and a later GET have the same shape, attachments included.
    auto written = message_json(*connection, message_id, people);
    if (!written) throw std::logic_error("a message vanished inside its transaction");
    const json::object message = std::move(*written);
    // A message that moved the status also tells everybody watching the
    // ticket, after the message itself, as a status change would.
    std::optional<json::object> support_view, user_view;
    if (status_moved) {
        support_view = ticket_json(*connection, ticket, true, people);
        user_view = ticket_json(*connection, ticket, false, people);
    }
    transaction.commit();
    // The text is the same for both sides, so the callback ignores its argument. What keeps an
    // internal note from the creator is the last argument, which limits the event to admins.
    publish(
        services.hub, ticket, "ticket_message", [&](bool) { return message; }, internal);
    if (status_moved)
        publish(services.hub, ticket, "ticket_updated", [&](bool support) { return support ? *support_view : *user_view; });
    notifications::push(services.hub, notes);
    return http::json_response(Status::created, message);
}

Response mark_read(RequestContext& request, Services& services) {
    const Principal caller = services.auth.require_user(request);
    const json::object body = http::object_body(request);
    const auto* ids = body.if_contains("messageIds");
    if (!ids || !ids->is_array()) throw HttpError(Status::bad_request, "The field \"messageIds\" must be a list of message ids.");
    // The limit bounds the number of UPDATE statements in one transaction, as each id gets its
    // own.
    if (ids->as_array().size() > 1000) throw HttpError(Status::bad_request, "At most 1000 messages can be marked at once.");
    for (const auto& id : ids->as_array())
        if (!id.is_string()) throw HttpError(Status::bad_request, "The field \"messageIds\" must be a list of message ids.");
    const bool support = is_support(caller);
    const std::string now = accounts::iso_now();

    auto connection = request.db.lease();
    db::Transaction transaction(*connection);
    const TicketRow ticket = visible_ticket(*connection, caller, ticket_id_of(request));
    // A message is read by its other side: support reads the creator's
    // messages and internal notes, the creator reads support's answers.
    db::Statement mark(*connection,
                       "UPDATE ticket_messages SET readAt = ?1 WHERE id = ?2 AND ticketId = ?3 AND readAt IS NULL"
                       " AND authorId <> ?4 AND (CASE WHEN isInternal = 1 OR authorId = ?5 THEN ?6 ELSE ?4 = ?5 END)");
    std::vector<std::pair<std::string, bool>> marked;  // id, internal
    for (const auto& id : ids->as_array()) {
        // The statement is prepared once and run per id, so it has to be reset before new values
        // are bound.
        mark.reset();
        mark.bind(1, now).bind(2, std::string_view(id.as_string())).bind(3, ticket.id).bind(4, caller.user.id);
        mark.bind(5, ticket.created_by).bind(6, support ? 1 : 0);
        mark.run();
        // Read right after the run, before another write replaces the count. An unknown id, one of
        // another ticket, a message the caller may not mark and one already read all change no row
        // and are passed over. An id listed twice counts once, since readAt is set by the second
        // run.
        if (connection->changes() > 0) {
            // The flag travels with the id because it decides who may receive the message_read
            // event for it.
            db::Statement internal(*connection, "SELECT isInternal FROM ticket_messages WHERE id = ?");
            internal.bind(1, std::string_view(id.as_string()));
            internal.step();
            marked.emplace_back(std::string(id.as_string()), internal.column_int64(0) != 0);
        }
    }
    json::object support_view;
    json::object user_view;
    // If nothing was marked, nothing is sent below, and the cost of building two full tickets is
    // saved.
    if (!marked.empty()) {
        People people(*connection);
        support_view = ticket_json(*connection, ticket, true, people);
        user_view = ticket_json(*connection, ticket, false, people);
    }
    transaction.commit();
    // One event per message, for the newest few: a socket's queue holds a
    // few hundred messages, and a large burst would close the sockets of
    // everyone on the ticket. ticket_read carries every receipt.
    const std::size_t first = marked.size() > max_read_events ? marked.size() - max_read_events : 0;
    for (std::size_t i = first; i < marked.size(); ++i) {
        const auto& [id, internal] = marked[i];
        const json::object data{{"ticketId", ticket.id}, {"messageId", id}, {"readAt", now}};
        // The receipt of an internal note goes to admins alone; to the creator even its message id
        // would show that a note exists.
        publish(
            services.hub, ticket, "message_read", [&](bool) { return data; }, internal);
    }
    if (!marked.empty())
        publish(services.hub, ticket, "ticket_read", [&](bool support_side) { return support_side ? support_view : user_view; });
    // Counts every message marked, including those beyond the limit on single events.
    return http::json_response(Status::ok, {{"updated", marked.size()}});
}

// The typing and recording indicators go to the other people of the ticket.
Response indicator(RequestContext& request, Services& services, std::string_view key, std::string_view event) {
    const Principal caller = services.auth.require_user(request);
    const json::object body = http::object_body(request);
    // key names both the field expected in the body and the one sent in the event, so one function
    // serves typing and recording.
    const auto* flag = body.if_contains(key);
    if (!flag || !flag->is_bool())
        throw HttpError(Status::bad_request, "The field \"" + std::string(key) + "\" must be true or false.");
    TicketRow ticket;
    {
        auto connection = request.db.lease();
        ticket = visible_ticket(*connection, caller, ticket_id_of(request));
    }
    // On an archived ticket nobody can write, so no event is sent, but the client still gets the
    // normal empty answer and need not treat it as an error.
    if (!is_archived(ticket.status)) {
        const json::object data{
            {"ticketId", ticket.id}, {key, flag->as_bool()}, {"userId", caller.user.id}, {"userName", caller.user.name}};
        // Skipping the caller's user id covers all of that person's connections, so a second
        // window does not show them typing to themselves.
        publish(
            services.hub, ticket, event, [&](bool) { return data; }, false, caller.user.id);
    }
    Response response{Status::no_content, 11};
    return response;
}

}  // namespace

void register_routes(http::Router& router, Services& services) {
    // The handlers keep references to services and its auth, so services must outlive the router.
    // list and get_one are given auth alone, as they send no events; the others also need the hub.
    // The name :id in the paths is the one ticket_id_of asks for.
    accounts::Auth& auth = services.auth;
    router.get("/api/tickets", [&auth](RequestContext& request) { return list(request, auth); });
    router.post("/api/tickets", [&services](RequestContext& request) { return create(request, services); });
    router.get("/api/tickets/:id", [&auth](RequestContext& request) { return get_one(request, auth); });
    router.patch("/api/tickets/:id", [&services](RequestContext& request) { return change_status(request, services); });
    router.post("/api/tickets/:id/messages", [&services](RequestContext& request) { return post_message(request, services); });
    router.post("/api/tickets/:id/read", [&services](RequestContext& request) { return mark_read(request, services); });
    router.post("/api/tickets/:id/typing",
                [&services](RequestContext& request) { return indicator(request, services, "isTyping", "user_typing"); });
    router.post("/api/tickets/:id/recording",
                [&services](RequestContext& request) { return indicator(request, services, "isRecording", "user_recording"); });
}

}  // namespace nimbrel::tickets
