// The booking endpoints and the status life cycle.
#include "accounts/users.h"
#include "bookings/bookings.h"
#include "bookings/record.h"
#include "bookings/slots.h"
#include "db/migrations.h"
#include "http/body_fields.h"
#include "http/conditional.h"
#include "http/request_context.h"
#include "http/request_log.h"
#include "http/response.h"
#include "notifications/notifications.h"
#include "services.h"

#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <vector>

namespace nimbrel::bookings {

namespace json = boost::json;
using accounts::Principal;
using accounts::Role;
using http::HttpError;
using http::RequestContext;
using http::Response;
using http::Status;

namespace {

// What a status operation does. `text_key`: the body key of its reason or
// message; `reason_required`: a non-blank one is needed.
struct Operation {
    std::string_view path;
    std::string_view verb;  // "approved", for messages
    // Statuses the operation may start from. APPROVED, NOT_APPROVED and CANCELLED stand in none of
    // the lists below, so no operation leaves them; an administrator's edit() still can.
    std::vector<std::string_view> from;
    std::string_view to;
    // Empty when the operation takes no text, as for approve; change_status then leaves the body's
    // fields alone.
    std::string_view text_key;
    // Written on each run of the operation, with NULL when no text came.
    std::string_view text_column;
    bool reason_required;
    // at_column and by_column are empty for the two requests sent back to the owner; change_status
    // skips an empty column name.
    std::string_view at_column;
    std::string_view by_column;
    std::string_view event;
    std::string_view notification_type;
    std::string_view title;
};

// Built once and kept until the program ends. The route handlers hold references to its elements,
// so the list must not be copied, resized or rebuilt after register_routes has run.
const std::vector<Operation>& operations() {
    static const std::vector<Operation> list = {
        {"approve",
         "approved",
         {"CREATED", "UNDER_REVIEW"},
         "APPROVED",
         {},
         {},
         false,
         "approvedAt",
         "approvedById",
         "booking_approved",
         "BOOKING_APPROVED",
         "Booking approved"},
        {"reject",
         "rejected",
         {"CREATED", "UNDER_REVIEW", "NEED_EDIT", "NEED_RESCHEDULE"},
         "NOT_APPROVED",
         "rejectionReason",
         "rejectionReason",
         true,
         "rejectedAt",
         "rejectedById",
         "booking_updated",
         "BOOKING_NOT_APPROVED",
         "Booking not approved"},
        {"cancel",
         "cancelled",
         {"CREATED", "UNDER_REVIEW", "NEED_EDIT", "NEED_RESCHEDULE"},
         "CANCELLED",
         "cancellationReason",
         "cancellationReason",
         true,
         "cancelledAt",
         "cancelledById",
         "booking_updated",
         "BOOKING_CANCELLED",
         "Booking cancelled"},
        {"request-edit",
         "sent back for changes",
         {"CREATED", "UNDER_REVIEW"},
         "NEED_EDIT",
         "message",
         "editRequestMessage",
         false,
         {},
         {},
         "booking_updated",
         "BOOKING_NEED_EDIT",
         "Changes requested"},
        {"request-reschedule",
         "sent back for a new date",
         {"CREATED", "UNDER_REVIEW"},
         "NEED_RESCHEDULE",
         "message",
         "rescheduleRequestMessage",
         false,
         {},
         {},
         "booking_updated",
         "BOOKING_NEED_RESCHEDULE",
         "Reschedule requested"},
    };
    return list;
}

// Takes the first of the three names that is not blank. The fallback is worded to fit the
// sentences built around it: "Your booking for your guests on 2025-03-10".
std::string company_of(const json::object& booking) {
    for (auto key : {"companyName", "organizationName", "accountName"})
        if (auto text = http::trim_blanks(text_of(booking, key)); !text.empty()) return text;
    return "your guests";
}

json::object metadata_of(const json::object& booking) {
    return {{"companyName", company_of(booking)}, {"date", day_of(booking)}, {"time", text_of(booking, "startTime")}};
}

// The values fill Draft by position, and several neighbours are strings, so swapping two of them
// would still compile. The order is recipient, type, title, message, booking id, metadata.
notifications::Draft note_for(const json::object& booking, std::string user_id, std::string_view type, std::string_view title,
                              std::string message) {
    return {std::move(user_id), std::string(type),      std::string(title),
            std::move(message), text_of(booking, "id"), metadata_of(booking)};
}

// Joins with commas and puts " or " before the last name: CREATED, UNDER_REVIEW and NEED_EDIT give
// "Created, Under Review or Need Edit". A single name comes out alone and an empty list gives an
// empty text.
std::string labels(const std::vector<std::string_view>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += label_of(names[i]);
    }
    return text;
}

// A body that is missing or holds nothing but blanks counts as an empty object, so a status
// operation can be posted without one. Anything else has to pass http::object_body.
json::object optional_body(const RequestContext& request) {
    if (request.request.body().find_first_not_of(" \t\r\n") == std::string::npos) return {};
    return http::object_body(request);
}

// Turns "no such booking" into a 404. The writing handlers call it again after their insert or
// update, so that checks, notes and the answer work on the record as stored, not on what the
// request said.
json::object must_load(db::Connection& connection, std::string_view id) {
    auto booking = load(connection, id);
    if (!booking) throw HttpError(Status::not_found, "This booking does not exist.");
    return std::move(*booking);
}

std::string id_param(const RequestContext& request) { return std::string(request.params.get("id").value_or("")); }

// Call it after commit(): a client must not hear of a change that could still be undone. The
// booking event goes out before the notifications.
void announce(Services& services, std::string_view event, const json::object& booking, const std::vector<json::object>& notes) {
    publish(services.hub, event, booking);
    notifications::push(services.hub, notes);
}

// No "month" means no filter, while a malformed one is an error rather than an empty list.
// "2025-1" fails on its length; "2025-13" has the right shape but fails the range test.
std::optional<std::string> month_query(const RequestContext& request) {
    auto month = request.query("month");
    if (!month) return std::nullopt;
    const std::string& m = *month;
    const bool shape = m.size() == 7 && m[4] == '-'
        && std::all_of(m.begin(), m.begin() + 4, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })
        && std::isdigit(static_cast<unsigned char>(m[5])) && std::isdigit(static_cast<unsigned char>(m[6]));
    // The digits are read only once the shape is known to be right, since a shorter text has no
    // m[5] or m[6] to read. "2025-07" gives 0 * 10 + 7 = 7.
    const int number = shape ? (m[5] - '0') * 10 + (m[6] - '0') : 0;
    if (!shape || number < 1 || number > 12)
        throw HttpError(Status::bad_request,
                        "\"month\" must be a month in the form yyyy-MM; \"" + http::printable(m, 20) + "\" is not one.");
    return month;
}

// Splits a comma-separated list, so "CREATED, APPROVED" gives two names with the blanks trimmed.
// One unknown name fails the whole request. An absent parameter gives an empty list, which means
// no filter; repeated names are kept.
std::vector<std::string> status_query(const RequestContext& request) {
    std::vector<std::string> list;
    auto text = request.query("status");
    if (!text) return list;
    std::string_view rest = *text;
    while (true) {
        // After the last comma find() gives npos, and substr(0, npos) then takes all that is left.
        // A trailing comma leaves one more, empty piece, which goes through the same check.
        auto comma = rest.find(',');
        std::string name = http::trim_blanks(rest.substr(0, comma));
        if (!is_status(name))
            throw HttpError(Status::bad_request,
                            "\"" + http::printable(name, 40)
                                + "\" is not a booking status. The statuses are CREATED, "
                                  "UNDER_REVIEW, NEED_EDIT, NEED_RESCHEDULE, APPROVED, "
                                  "NOT_APPROVED and CANCELLED.");
        list.push_back(std::move(name));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return list;
}

// The query is checked before a connection is leased, so a bad request does not occupy one.
Response list(RequestContext& request, Services& services) {
    const Principal caller = services.auth.require_user(request);
    auto month = month_query(request);
    auto wanted = status_query(request);
    // A USER sees their own bookings; reviewers see everyone's.
    std::optional<std::string> owner;
    if (!is_staff(caller)) owner = caller.user.id;
    auto connection = request.db.lease();
    // Read before the rows: a write in between can then pair newer rows with an older change
    // value, but not older rows with a newer one.
    const auto changes = db::list_changes(*connection);
    // list_json gets its default Viewer, which counts as staff, so the rows are written whole.
    // What keeps a USER to their own bookings is the owner filter, so it must not be dropped on
    // its own.
    return http::list_response(request.request, list_viewer(caller), changes,
                               [&] { return list_json(*connection, month, wanted, owner); });
}

// The booking has to be loaded before its owner can be compared, so an unknown id answers 404 and
// somebody else's booking 403.
Response get_one(RequestContext& request, Services& services) {
    const Principal caller = services.auth.require_user(request);
    auto connection = request.db.lease();
    json::object booking = must_load(*connection, id_param(request));
    if (!is_staff(caller) && text_of(booking, "createdById") != caller.user.id)
        throw HttpError(Status::forbidden, "You can open only your own bookings.");
    return http::json_response(Status::ok, booking);
}

// Inserts first and checks afterwards, on the record read back with its defaults filled in. The
// checks throw before commit(), so they rely on the transaction dropping the uncommitted row.
// Events follow the commit.
Response create(RequestContext& request, Services& services) {
    const Principal caller = services.auth.require_user(request);
    const json::object body = http::object_body(request);
    Changes changes = parse_new(body);
    // Booking ids come from the same generator as account ids.
    const std::string id = accounts::new_user_id();
    // One reading of the clock serves both columns, so createdAt equals updatedAt on a new
    // booking.
    const std::string now = accounts::iso_now();
    changes.cells.emplace_back("status", Cell::of(std::string("CREATED")));
    changes.cells.emplace_back("createdById", Cell::of(caller.user.id));
    changes.cells.emplace_back("createdAt", Cell::of(now));
    changes.cells.emplace_back("updatedAt", Cell::of(now));

    auto connection = request.db.lease();
    db::Transaction transaction(*connection);
    insert(*connection, id, changes);
    json::object booking = must_load(*connection, id);
    // A new booking has no earlier day to keep, so the day is passed as new and a past one is
    // refused.
    ensure_bookable(day_of(booking), text_of(booking, "startTime"), true);
    // Checked inside the write transaction: of two requests for one free slot, the second sees the first.
    ensure_slot_free(*connection, booking);
    std::vector<json::object> notes;
    // The requester's name may be left blank; the reviewers then read the name of the account that
    // made the booking.
    const std::string who = http::trim_blanks(text_of(booking, "requesterName")).empty()
        ? caller.user.name
        : http::trim_blanks(text_of(booking, "requesterName"));
    for (const auto& reviewer : accounts::reviewer_ids(*connection)) {
        // A reviewer who makes a booking needs no note about it; the other reviewers still get
        // theirs.
        if (reviewer == caller.user.id) continue;
        notes.push_back(notifications::insert(*connection,
                                              note_for(booking, reviewer, "BOOKING_UNDER_REVIEW", "New booking request",
                                                       who + " requested a visit for " + company_of(booking) + " on "
                                                           + day_of(booking) + " at " + text_of(booking, "startTime") + ".")));
    }
    transaction.commit();
    announce(services, "booking_created", booking, notes);
    return http::json_response(Status::created, booking);
}

// Whether an edit touches when the visit takes place.
bool moves(const Changes& changes) {
    // The columns that decide which days and periods a booking holds. Any new column that shifts
    // or stretches a visit belongs here too, or edits to it would skip the slot check. Being named
    // in the edit is enough, even with an unchanged value.
    static constexpr std::string_view keys[]
        = {"date", "endDate", "startTime", "duration", "totalDays", "bufferBefore", "bufferAfter"};
    return std::any_of(changes.cells.begin(), changes.cells.end(), [](const auto& cell) {
        return std::find(std::begin(keys), std::end(keys), cell.first) != std::end(keys);
    });
}

// Checks the body, then who may edit in which status, then writes, and last checks the merged
// record. An edit may name just one of several related fields, so those last checks need the
// stored values of the others.
Response edit(RequestContext& request, Services& services) {
    const Principal caller = services.auth.require_user(request);
    const json::object body = http::object_body(request);
    // parse_edit leaves "status" to its caller, so it is settled here. Null counts as absent, and
    // UNDER_REVIEW, the one value accepted, is what the edit sets anyway.
    if (const auto* status = body.if_contains("status"); status && !status->is_null()) {
        if (!status->is_string() || !is_status(status->as_string()))
            throw HttpError(Status::bad_request, "The field \"status\" must be a booking status.");
        if (status->as_string() != "UNDER_REVIEW")
            throw HttpError(Status::bad_request,
                            "An edited booking goes back to review: \"status\" can only be UNDER_REVIEW here.");
    }
    Changes changes = parse_edit(body);
    const std::string id = id_param(request);

    auto connection = request.db.lease();
    db::Transaction transaction(*connection);
    // Loaded inside the transaction that also runs the update, so the permission and status tests
    // apply to the row being changed.
    const json::object before = must_load(*connection, id);
    const std::string status = text_of(before, "status");
    const bool owner = text_of(before, "createdById") == caller.user.id;
    // An administrator edits any booking; a draft (CREATED) is completed by
    // its owner or a manager; the owner also answers a request for changes.
    if (caller.user.role != Role::admin) {
        const bool draft = status == "CREATED";
        // A manager who is not the owner passes for a draft but gets 403 once the booking is in
        // NEED_EDIT. This test precedes the status test, so someone without the right to edit gets
        // 403 whatever the status.
        if (!owner && !(draft && caller.user.role == Role::manager))
            throw HttpError(Status::forbidden, "Only the person who made this booking or an administrator can edit it.");
        if (status != "NEED_EDIT" && !draft)
            throw HttpError(Status::conflict,
                            "You can edit this booking only while it is a draft or changes are requested; it is "
                                + label_of(status) + ".");
    }
    const std::string now = accounts::iso_now();
    // Each successful edit ends in UNDER_REVIEW, whether or not the body asked for it. An
    // administrator's edit of an APPROVED booking therefore sends it back to review.
    changes.cells.emplace_back("status", Cell::of(std::string("UNDER_REVIEW")));
    changes.cells.emplace_back("updatedAt", Cell::of(now));
    update(*connection, id, changes);
    json::object booking = must_load(*connection, id);
    // Both dates are stored in the same year-first form, so comparing them as text compares them
    // in time. An edit that moves only "date" past an existing endDate is caught here as well; a
    // null endDate is skipped.
    if (auto end = booking.if_contains("endDate");
        end && end->is_string() && std::string_view(end->as_string()) < std::string_view(booking.at("date").as_string()))
        throw HttpError(Status::bad_request, "The field \"endDate\" cannot be before the date of the visit.");
    if (moves(changes)) {
        // The ban on past days applies only when the day itself changes. The duration of a visit
        // dated yesterday can still be corrected, but the visit cannot be moved to another past
        // day.
        ensure_bookable(day_of(booking), text_of(booking, "startTime"), day_of(booking) != day_of(before));
        ensure_slot_free(*connection, booking);
    }
    std::vector<json::object> notes;
    // Only an administrator can get here with a booking already under review, and its owner then
    // needs no news. A first submission from CREATED ends with "under review."; any other status
    // adds "again".
    if (status != "UNDER_REVIEW")
        notes.push_back(notifications::insert(*connection,
                                              note_for(booking, text_of(booking, "createdById"), "BOOKING_UNDER_REVIEW",
                                                       "Booking under review",
                                                       "Your booking for " + company_of(booking) + " on " + day_of(booking)
                                                           + " is under review" + (status == "CREATED" ? "." : " again."))));
    transaction.commit();
    announce(services, "booking_updated", booking, notes);
    return http::json_response(Status::ok, booking);
}

// The one handler behind all entries of operations(): the differences between them come from `op`,
// so a new operation needs an entry there rather than a branch here.
Response change_status(RequestContext& request, Services& services, const Operation& op) {
    const Principal caller = services.auth.require_user(request);
    accounts::Auth::require_role(caller, {Role::admin, Role::manager});
    const json::object body = optional_body(request);
    std::optional<std::string> text;
    if (!op.text_key.empty()) {
        text = http::optional_text_field(body, op.text_key);
        // Trimmed before the test for emptiness, so a reason of blanks counts as none: reject and
        // cancel answer 400, while the two requests go on without a message.
        if (text) *text = http::trim_blanks(*text);
        if (text && text->empty()) text.reset();
        if (op.reason_required && !text)
            throw HttpError(Status::bad_request, "Please give a reason (the field \"" + std::string(op.text_key) + "\").");
        if (text && text->size() > 5000) throw HttpError(Status::bad_request, "The text is too long (at most 5000 characters).");
    }
    const std::string id = id_param(request);

    auto connection = request.db.lease();
    db::Transaction transaction(*connection);
    const json::object before = must_load(*connection, id);
    const std::string status = text_of(before, "status");
    // Tested on the row read inside the transaction, so an approve that follows another finds
    // APPROVED and answers 409. Approving a NEED_EDIT booking is refused with "only bookings that
    // are Created or Under Review can".
    if (std::find(op.from.begin(), op.from.end(), status) == op.from.end())
        throw HttpError(Status::conflict,
                        "This booking cannot be " + std::string(op.verb) + " because it is " + label_of(status)
                            + "; only bookings that are " + labels(op.from) + " can.");
    const std::string now = accounts::iso_now();
    Changes changes;
    changes.cells.emplace_back("status", Cell::of(std::string(op.to)));
    changes.cells.emplace_back("updatedAt", Cell::of(now));
    // Without a text the column is set to NULL, so a second request-edit with no message clears
    // the first one's. Writing it each time also keeps the set of columns the same for every run
    // of an operation.
    if (!op.text_column.empty()) changes.cells.emplace_back(op.text_column, text ? Cell::of(*text) : Cell{});
    if (!op.at_column.empty()) changes.cells.emplace_back(op.at_column, Cell::of(now));
    if (!op.by_column.empty()) changes.cells.emplace_back(op.by_column, Cell::of(caller.user.id));
    // The last argument has the statement kept prepared. That fits because the columns depend on
    // `op` alone, not on the request.
    update(*connection, id, changes, true);
    json::object booking = must_load(*connection, id);

    // Gives, for example, "Your booking for your guests on 2025-03-10 at 09:00 has been rejected:
    // No room that day"; without a text the sentence ends in a full stop.
    std::string message = "Your booking for " + company_of(booking) + " on " + day_of(booking) + " at "
        + text_of(booking, "startTime") + " has been " + std::string(op.verb);
    message += text ? ": " + *text : std::string(".");
    std::vector<json::object> notes{notifications::insert(
        *connection, note_for(booking, text_of(booking, "createdById"), op.notification_type, op.title, message))};
    transaction.commit();
    announce(services, op.event, booking, notes);
    return http::json_response(Status::ok, booking);
}

// Deletes without loading first: the number of rows changed tells whether the booking existed, so
// it must be read on this same connection right after the statement.
Response remove(RequestContext& request, Services& services) {
    const Principal caller = services.auth.require_user(request);
    accounts::Auth::require_role(caller, {Role::admin});
    const std::string id = id_param(request);
    auto connection = request.db.lease();
    db::Statement remove(*connection, "DELETE FROM bookings WHERE id = ?1");
    remove.bind(1, id);
    remove.run();
    if (connection->changes() == 0) throw HttpError(Status::not_found, "This booking does not exist.");
    auto text = std::make_shared<const std::string>(
        json::serialize(json::object{{"type", "booking_deleted"}, {"data", {{"bookingId", id}}}}));
    // The event carries nothing but the id, so each signed-in peer of the bookings channel gets
    // the same text and no redacted form is needed.
    services.hub.send_each([&](const realtime::Peer& peer) -> std::shared_ptr<const std::string> {
        return peer.channel == realtime::Channel::bookings && !peer.user_id.empty() ? text : nullptr;
    });
    return http::json_response(Status::ok, {{"message", "The booking has been deleted."}});
}

}  // namespace

// Sends the whole record to the owner and to staff, and the redacted one to other signed-in peers.
// Each text is serialized at the first peer that needs it and then shared, so many listeners cost
// at most two serializations. The lambda works on locals by reference, so it is valid only while
// send_each runs.
void publish(realtime::Hub& hub, std::string_view type, const json::object& booking) {
    const std::string owner = text_of(booking, "createdById");
    std::shared_ptr<const std::string> full, partial;
    const auto message = [&](const json::object& record) {
        return std::make_shared<const std::string>(
            json::serialize(json::object{{"type", type}, {"data", {{"booking", record}}}}));
    };
    hub.send_each([&](const realtime::Peer& peer) -> std::shared_ptr<const std::string> {
        if (peer.channel != realtime::Channel::bookings || peer.user_id.empty()) return nullptr;
        if (peer.user_id == owner || peer.role == "ADMIN" || peer.role == "MANAGER") {
            if (!full) full = message(booking);
            return full;
        }
        if (!partial) partial = message(redacted(booking));
        return partial;
    });
}

// The handlers keep a reference to `services`, which must outlive the router.
void register_routes(http::Router& router, Services& services) {
    router.get("/api/bookings", [&services](RequestContext& request) { return list(request, services); });
    router.post("/api/bookings", [&services](RequestContext& request) { return create(request, services); });
    router.get("/api/bookings/:id", [&services](RequestContext& request) { return get_one(request, services); });
    router.patch("/api/bookings/:id", [&services](RequestContext& request) { return edit(request, services); });
    router.del("/api/bookings/:id", [&services](RequestContext& request) { return remove(request, services); });
    // `op` has to be a reference into the static list: the handlers capture it by reference, and a
    // loop copy would be gone by the time a request arrives.
    for (const auto& op : operations())
        router.post("/api/bookings/:id/" + std::string(op.path),
                    [&services, &op](RequestContext& request) { return change_status(request, services, op); });
    register_availability_routes(router, services);
    register_questionnaire_routes(router, services);
}

}  // namespace nimbrel::bookings
