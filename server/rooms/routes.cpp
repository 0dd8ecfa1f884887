// The room booking endpoints: the day's availability, requests, the lists,
// and the reviewers' approve and reject.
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
#include "rooms/record.h"
#include "rooms/rooms.h"
#include "services.h"

#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>

#include <memory>

namespace nimbrel::rooms {

namespace json = boost::json;
using accounts::Principal;
using http::HttpError;
using http::RequestContext;
using http::Response;
using http::Status;

namespace {

// A reviewer's decision on a pending request.
struct Decision {
    // Serves twice, as the last segment of the POST route and as the verb in the refusal "can
    // approve a room booking", so a change here also moves the address clients call.
    std::string_view path;
    std::string_view verb;  // "approved", for messages
    // The status that decide() stores. decide_request also branches on this text: REJECTED reads a
    // reason and APPROVED checks for an overlap.
    std::string_view to;
    std::string_view notification_type;  // one the client knows
    std::string_view title;
};

constexpr Decision approval{"approve", "approved", "APPROVED", "BOOKING_APPROVED", "Room booking approved"};
constexpr Decision rejection{"reject", "rejected", "REJECTED", "BOOKING_NOT_APPROVED", "Room booking rejected"};

std::string room_booking_id(const RequestContext& request) { return std::string(request.params.get("id").value_or("")); }

// Turns a missing record into a 404, so callers can use the result without a check. create and
// decide_request also call it after their write, to read back what was stored.
json::object existing(db::Connection& connection, std::string_view id) {
    auto record = load(connection, id);
    if (!record) throw HttpError(Status::not_found, "This room booking does not exist.");
    return std::move(*record);
}

// What the desktop alert shows of a room notification (its date and time),
// and which room booking it is about.
json::object note_metadata(const json::object& record) {
    // text_of gives an empty string for an absent field, so each key is present in the note. The
    // start time goes under "time", not "startTime".
    return {{"room", text_of(record, "room")},
            {"date", text_of(record, "date")},
            {"time", text_of(record, "startTime")},
            {"endTime", text_of(record, "endTime")},
            {"roomBookingId", text_of(record, "id")}};
}

notifications::Draft room_note(const json::object& record, std::string user_id, std::string_view type, std::string_view title,
                               std::string message) {
    return {std::move(user_id), std::string(type), std::string(title), std::move(message), std::nullopt, note_metadata(record)};
}

// Splits ?status= at its commas. An empty list means that the parameter was not given; a given one
// yields at least one name or a 400. "PENDING, APPROVED" has its comma at 7: the first pass takes
// "PENDING" and drops 8 characters, the second trims " APPROVED" and ends.
std::vector<std::string> status_filter(const RequestContext& request) {
    std::vector<std::string> list;
    auto text = request.query("status");
    if (!text) return list;
    std::string_view rest = *text;
    while (true) {
        const auto comma = rest.find(',');
        // Without a comma left, substr(0, npos) takes the whole rest, so the last name needs no
        // case of its own.
        std::string name = http::trim_blanks(rest.substr(0, comma));
        if (!is_status(name))
            throw HttpError(Status::bad_request,
                            "\"" + http::printable(name, 40)
                                + "\" is not a room booking status. The statuses are PENDING, APPROVED, "
                                  "REJECTED and CANCELLED.");
        list.push_back(std::move(name));
        // Has to come before remove_prefix: npos + 1 wraps to 0, which would remove nothing and
        // repeat the last name forever.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return list;
}

Response availability(RequestContext& request, accounts::Auth& auth) {
    auth.require_user(request);
    const std::string text(request.params.get("date").value_or(""));
    // The length is tested first, so "2026-12-4" with its nine characters is refused without being
    // parsed.
    const auto date = text.size() == 10 ? bookings::parse_day(text) : std::nullopt;
    if (!date)
        throw HttpError(Status::bad_request,
                        "The day must be a date in the form yyyy-MM-dd; \"" + http::printable(text, 20) + "\" is not one.");
    auto connection = request.db.lease();
    return http::json_response(Status::ok, {{"availability", day_availability(*connection, *date)}});
}

Response list(RequestContext& request, accounts::Auth& auth) {
    const Principal caller = auth.require_user(request);
    const auto wanted = status_filter(request);
    // Without a status everyone gets their own; with one, reviewers get
    // everyone's (their queue) and a USER still only their own.
    std::optional<std::string> booker;
    if (wanted.empty() || !bookings::is_staff(caller)) booker = caller.user.id;
    auto connection = request.db.lease();
    // Taken before the rows are read, so a write that lands in between leaves this value older
    // than the rows and not newer.
    const auto changes = db::list_changes(*connection);
    // The rows are read and serialized inside the callback, so that work is done only when
    // list_response calls it. It captures locals by reference and must not be kept beyond this
    // call.
    return http::list_response(request.request, bookings::list_viewer(caller), changes, [&] {
        json::array items;
        for (auto& record : load_many(*connection, wanted, booker)) items.push_back(std::move(record));
        return json::serialize(json::object{{"bookings", std::move(items)}});
    });
}

Response get_one(RequestContext& request, accounts::Auth& auth) {
    const Principal caller = auth.require_user(request);
    auto connection = request.db.lease();
    // A missing id throws here with the same status and text as the ownership check below. The two
    // messages must stay equal, or the difference would tell a USER that the id exists.
    json::object record = existing(*connection, room_booking_id(request));
    // Another person's room booking is answered as missing: a USER learns
    // nothing of it, not even that it exists.
    if (!bookings::is_staff(caller) && booker_of(record) != caller.user.id)
        throw HttpError(Status::not_found, "This room booking does not exist.");
    return http::json_response(Status::ok, record);
}

Response create(RequestContext& request, Services& services) {
    const Principal caller = services.auth.require_user(request);
    const json::object body = http::object_body(request);
    // Runs before a connection is leased, so a bad body costs no database work. The code below
    // dereferences wanted.room and relies on this call having set it.
    const Request wanted = parse_request(body, bookings::today_here());
    const std::string id = accounts::new_user_id();

    auto connection = request.db.lease();
    // Checked inside the write transaction: an approval that commits first
    // is seen here.
    db::Transaction transaction(*connection);
    // Only approved bookings stand in the way; overlapping pending requests may pile up until one
    // is approved. With 10:00 to 11:30 approved, a request for 11:00 to 12:00 gets a 409, while
    // one from 11:30 only touches and passes.
    if (auto taken = approved_overlap(*connection, wanted.room->value, wanted.date, wanted.start_time, wanted.end_time)) {
        std::string phrase = taken_phrase(wanted.room->value, wanted.date, *taken);
        // taken_phrase begins with a small "the" because it is also used in mid-sentence; here it
        // opens the sentence.
        phrase[0] = 'T';
        throw HttpError(Status::conflict, phrase + ". Please choose another time or room.");
    }
    insert(*connection, id, wanted, caller.user.id, accounts::iso_now());
    // Read back inside the transaction, so the answer, the event and the notes all show the stored
    // record and not the request as it was sent.
    const json::object record = existing(*connection, id);
    std::vector<json::object> notes;
    const std::string message = caller.user.name + " requested " + when_and_where(record) + " for "
        + std::to_string(wanted.attendees) + (wanted.attendees == 1 ? " person: " : " people: ") + wanted.purpose;
    for (const auto& reviewer : accounts::reviewer_ids(*connection)) {
        // A reviewer who books a room gets no note about their own request; the other reviewers
        // still do.
        if (reviewer == caller.user.id) continue;
        notes.push_back(notifications::insert(
            *connection, room_note(record, reviewer, "BOOKING_UNDER_REVIEW", "New room booking request", message)));
    }
    // The commit comes before the event and the notes go out: if it throws, no client has heard of
    // a booking that was not stored.
    transaction.commit();
    publish(services.hub, "room_booking_created", record);
    notifications::push(services.hub, notes);
    return http::json_response(Status::created, record);
}

// Serves both approve and reject. The role is checked before the record is looked up, so a USER
// gets the same 403 whether or not the id exists.
Response decide_request(RequestContext& request, Services& services, const Decision& decision) {
    const Principal caller = services.auth.require_user(request);
    if (!bookings::is_staff(caller))
        throw HttpError(Status::forbidden,
                        "Only a manager or an administrator can " + std::string(decision.path)
                            + " a room booking; you are signed in as " + std::string(accounts::role_name(caller.user.role))
                            + ".");
    // A body that is empty or only whitespace counts as an empty object, so approving or rejecting
    // needs no body.
    const json::object body
        = request.request.body().find_first_not_of(" \t\r\n") == std::string::npos ? json::object{} : http::object_body(request);
    // Stays unset for an approval. A rejection without a reason holds an empty string instead, so
    // giving one is optional.
    std::optional<std::string> reason;
    if (decision.to == "REJECTED") {
        reason = http::trim_blanks(http::optional_text_field(body, "rejectionReason").value_or(""));
        if (reason->size() > 5000) throw HttpError(Status::bad_request, "The reason is too long (at most 5000 characters).");
    }
    const std::string id = room_booking_id(request);

    auto connection = request.db.lease();
    // Opened before the status is read: when two reviewers decide at once, the second sees the
    // first one's result and gets the 409 below.
    db::Transaction transaction(*connection);
    const json::object before = existing(*connection, id);
    const std::string status = text_of(before, "status");
    if (status != "PENDING")
        throw HttpError(Status::conflict,
                        "This room booking cannot be " + std::string(decision.verb) + " because it is " + status_label(status)
                            + "; only pending requests can.");
    if (decision.to == "APPROVED") {
        // Of two overlapping requests only the first approval holds the
        // room; the transaction (BEGIN IMMEDIATE) keeps a second approval
        // from slipping in between this check and the write.
        const std::string room = text_of(before, "room");
        const std::string date = text_of(before, "date");
        // The request's own id is passed as the exception so that it cannot clash with itself.
        if (auto taken = approved_overlap(*connection, room, date, text_of(before, "startTime"), text_of(before, "endTime"), id))
            throw HttpError(Status::conflict, "This request cannot be approved: " + taken_phrase(room, date, *taken) + ".");
    }
    decide(*connection, id, decision.to, caller.user.id, reason, accounts::iso_now());
    const json::object record = existing(*connection, id);

    std::string message = "Your booking of " + when_and_where(record) + " has been " + std::string(decision.verb);
    // A rejection with the reason "Too late" ends in ": Too late"; an approval, or a rejection
    // without a reason, ends in a full stop.
    message += reason && !reason->empty() ? ": " + *reason : std::string(".");
    // The booker gets this note even when they are the reviewer who decided, unlike in create.
    std::vector<json::object> notes{notifications::insert(
        *connection, room_note(record, booker_of(record), decision.notification_type, decision.title, message))};
    transaction.commit();
    publish(services.hub, "room_booking_updated", record);
    notifications::push(services.hub, notes);
    return http::json_response(Status::ok, record);
}

}  // namespace

void publish(realtime::Hub& hub, std::string_view type, const json::object& record) {
    const std::string booker = booker_of(record);
    std::shared_ptr<const std::string> text;
    hub.send_each([&](const realtime::Peer& peer) -> std::shared_ptr<const std::string> {
        // Sockets without a user id are dropped first, so one can't match a record whose booker is
        // empty.
        if (peer.channel != realtime::Channel::bookings || peer.user_id.empty()) return nullptr;
        if (peer.user_id != booker && peer.role != "ADMIN" && peer.role != "MANAGER") return nullptr;
        // Serialized for the first socket that qualifies and shared by the rest; when nobody
        // qualifies, nothing is built.
        if (!text)
            text = std::make_shared<const std::string>(
                json::serialize(json::object{{"type", type}, {"data", {{"roomBooking", record}}}}));
        return text;
    });
}

void register_routes(http::Router& router, Services& services) {
    accounts::Auth& auth = services.auth;
    router.get("/api/rooms/availability/:date", [&auth](RequestContext& request) { return availability(request, auth); });
    router.get("/api/rooms", [&auth](RequestContext& request) { return list(request, auth); });
    router.post("/api/rooms", [&services](RequestContext& request) { return create(request, services); });
    router.get("/api/rooms/:id", [&auth](RequestContext& request) { return get_one(request, auth); });
    // The handlers keep the pointer by value. It stays valid because both decisions are constants
    // at namespace scope, while the loop variable is gone after each pass.
    for (const Decision* decision : {&approval, &rejection})
        router.post("/api/rooms/:id/" + std::string(decision->path),
                    [&services, decision](RequestContext& request) { return decide_request(request, services, *decision); });
}

}  // namespace nimbrel::rooms
