// The live channels of the real program: who may open them, which booking
// events reach whom and in which form, notifications to their recipient
// only, and sockets that end with their session.
#include "support/bookings.h"
#include "support/demo_server.h"
#include "support/ws_client.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nimbrel::test {
namespace {

namespace bhttp = boost::beast::http;
namespace json = boost::json;
using bhttp::verb;

// The tests of a suite share one server, so bookings and accounts made by earlier tests are still
// there. Tests therefore look at what their own sockets receive after opening and not at totals.
class LiveEvents : public WithDemoServer<> {
protected:
    static std::string booking_channel(const std::string& token) { return "/ws?sessionId=" + token; }
    // The ticket channel is addressed by user id, while a login yields just a session token; this
    // asks the server for the id behind it.
    static std::string user_id(const std::string& token) {
        Reply reply = api().call(verb::get, "/api/auth/me", std::nullopt, token);
        return std::string(json_of(reply).at("user").at("id").as_string());
    }
    // A USER of its own, signed in; owns nothing.
    static std::string new_user_session() {
        // The nickname must be unique because other tests add users to the same server.
        const auto user = api().create_user(token("admin"), unique_nickname("viewer"));
        return api().login(std::string(user.at("email").as_string()), initial_password);
    }
    // Takes the very next message, whatever its type. Using it instead of read_until_type, which
    // passes over other types, also checks that nothing came in between.
    static json::object next(WsClient& ws) { return json::parse(ws.read_text()).as_object(); }
    // Nothing else is waiting for this socket: a ping is answered next.
    static void expect_nothing_more(WsClient& ws) {
        // Messages of one socket arrive in order, so an event queued before the pong would be read
        // first and fail the comparison.
        ws.send_text(R"({"type":"ping"})");
        EXPECT_EQ(next(ws).at("type"), "pong");
    }
};

// What the redacted form keeps and what it must never carry.
const char* const kept_keys[] = {"id", "date", "startTime", "duration", "visitType", "status", "createdAt", "updatedAt"};
// These keys must be absent; a key present with a null value fails as well.
const char* const private_keys[]
    = {"companyName",     "accountName",        "organizationName",   "requesterName",        "employeeId",
       "contactEmail",    "attendees",          "createdById",        "questionnaireAnswers", "additionalNotes",
       "rejectionReason", "cancellationReason", "editRequestMessage", "approvedById"};

// A kept key missing from either object makes at() throw, which fails the test too. Keys in
// neither list, such as approvedAt, are not looked at here.
void expect_redacted(const json::object& seen, const json::object& full) {
    for (const char* key : kept_keys) EXPECT_EQ(seen.at(key), full.at(key)) << key;
    for (const char* key : private_keys) EXPECT_FALSE(seen.contains(key)) << key;
}

TEST_F(LiveEvents, OwnerAndReviewersGetTheWholeBookingAndOtherUsersARedactedOne) {
    const std::string other = new_user_session();
    WsClient owner_ws(server_->port(), booking_channel(token("user")));
    WsClient other_ws(server_->port(), booking_channel(other));
    WsClient manager_ws(server_->port(), booking_channel(token("manager")));
    // Reading the greetings first makes sure the sockets are connected before the booking is made,
    // and leaves the event as the next message.
    for (WsClient* ws : {&owner_ws, &other_ws, &manager_ws}) EXPECT_EQ(next(*ws).at("type"), "connected");

    const json::object created = create_booking(api(), token("user"), booking_body("Secret Client AG"));
    const std::string id(created.at("id").as_string());

    const json::object to_manager = manager_ws.read_until_type("booking_created").as_object();
    // The event must carry the same object as the HTTP answer, field for field.
    EXPECT_EQ(to_manager.at("data").at("booking"), created);
    EXPECT_EQ(owner_ws.read_until_type("booking_created").at("data").at("booking"), created);
    // The other user's first message after the greeting must already be the event, so next() is
    // used and not a search by type.
    const json::object to_other = next(other_ws);
    ASSERT_EQ(to_other.at("type"), "booking_created");
    expect_redacted(to_other.at("data").at("booking").as_object(), created);

    Reply approve = api().call_json(verb::post, "/api/bookings/" + id + "/approve", "{}", token("manager"));
    ASSERT_EQ(approve.result_int(), 200) << approve.body();
    const json::object approved = json_of(approve).as_object();

    // The notification about the new booking may still be waiting on the manager's socket; the
    // search by type passes over it.
    EXPECT_EQ(manager_ws.read_until_type("booking_approved").at("data").at("booking"), approved);
    // With next() this also shows that the owner got no notification about creating the booking.
    const json::object owner_event = next(owner_ws);
    ASSERT_EQ(owner_event.at("type"), "booking_approved");
    EXPECT_EQ(owner_event.at("data").at("booking"), approved);
    const json::object other_event = next(other_ws);
    ASSERT_EQ(other_event.at("type"), "booking_approved");
    expect_redacted(other_event.at("data").at("booking").as_object(), approved);
    // The time of the approval is passed on to other users, although approvedById, the person
    // behind it, is withheld.
    EXPECT_EQ(other_event.at("data").at("booking").at("approvedAt"), approved.at("approvedAt"));

    // The approval's notification reaches the owner, and nobody else.
    const json::object note = next(owner_ws);
    ASSERT_EQ(note.at("type"), "notification");
    const auto& data = note.at("data").as_object();
    EXPECT_EQ(data.at("type"), "BOOKING_APPROVED");
    EXPECT_EQ(data.at("bookingId"), json::value(id));
    // The notification's userId is its recipient, here the one who created the booking, not the
    // manager who approved it.
    EXPECT_EQ(data.at("userId"), created.at("createdById"));
    EXPECT_EQ(data.at("isRead"), false);
    // The whole object is compared, so an additional key would fail. The date is cut to its first
    // ten characters, the day without a time.
    EXPECT_EQ(data.at("metadata"),
              (json::value{{"companyName", "Secret Client AG"},
                           {"date", std::string(created.at("date").as_string()).substr(0, 10)},
                           {"time", "14:00"}}));
    // The wording of the title is left open; it just has to be there.
    EXPECT_FALSE(std::string(data.at("title").as_string()).empty());
    // The owner must have had exactly one notification and the other user none.
    expect_nothing_more(owner_ws);
    expect_nothing_more(other_ws);
}

TEST_F(LiveEvents, AnApprovalReachesEveryBookingSocketOnceInTheFormItMaySee) {
    const std::string owner_token = token("user");
    const std::string other_token = new_user_session();
    // Twelve sockets for three accounts make 36 on the booking channel; with the ticket socket, 37
    // are open during the approval.
    constexpr int sockets_per_account = 12;
    // Held by pointer, so a growing vector moves the pointers and not the clients themselves.
    std::vector<std::unique_ptr<WsClient>> owners, managers, others;
    for (int i = 0; i < sockets_per_account; ++i) {
        owners.push_back(std::make_unique<WsClient>(server_->port(), booking_channel(owner_token)));
        managers.push_back(std::make_unique<WsClient>(server_->port(), booking_channel(token("manager"))));
        others.push_back(std::make_unique<WsClient>(server_->port(), booking_channel(other_token)));
    }
    // Opened for the owner, the account that gets both the event and the notification, so its
    // silence at the end depends on the channel and not on the user.
    WsClient tickets(server_->port(), "/ws?userId=" + user_id(owner_token), {}, {{"Authorization", "Bearer " + owner_token}});
    EXPECT_EQ(next(tickets).at("type"), "connected");
    for (auto* group : {&owners, &managers, &others})
        for (auto& ws : *group) EXPECT_EQ(next(*ws).at("type"), "connected");

    const std::string id(create_booking(api(), owner_token, booking_body("Many Sockets Ltd")).at("id").as_string());
    // One message is taken from each of the 36 sockets, so that creation leaves nothing behind to
    // be mistaken for the approval.
    for (auto* group : {&owners, &managers, &others})
        for (auto& ws : *group) EXPECT_EQ(next(*ws).at("type"), "booking_created");
    // Managers also get a notification about the new booking, after the event; it has to be read
    // off before the next phase.
    for (auto& ws : managers) EXPECT_EQ(next(*ws).at("type"), "notification");

    Reply approve = api().call_json(verb::post, "/api/bookings/" + id + "/approve", "{}", token("manager"));
    ASSERT_EQ(approve.result_int(), 200) << approve.body();
    const json::object approved = json_of(approve).as_object();
    // An owner's socket gets the event first and the notification second. The notification goes to
    // each of the account's twelve sockets, not just to one.
    for (auto& ws : owners) {
        const json::object event = next(*ws);
        ASSERT_EQ(event.at("type"), "booking_approved");
        EXPECT_EQ(event.at("data").at("booking"), approved);
        const json::object note = next(*ws);
        ASSERT_EQ(note.at("type"), "notification");
        EXPECT_EQ(note.at("data").at("bookingId"), json::value(id));
        expect_nothing_more(*ws);
    }
    // No notification follows here, because the approval's notification is for the owner alone.
    for (auto& ws : managers) {
        const json::object event = next(*ws);
        ASSERT_EQ(event.at("type"), "booking_approved");
        EXPECT_EQ(event.at("data").at("booking"), approved);
        expect_nothing_more(*ws);
    }
    // The same single event in its redacted form.
    for (auto& ws : others) {
        const json::object event = next(*ws);
        ASSERT_EQ(event.at("type"), "booking_approved");
        expect_redacted(event.at("data").at("booking").as_object(), approved);
        expect_nothing_more(*ws);
    }
    // Neither the creation nor the approval may have reached the ticket socket since its greeting.
    expect_nothing_more(tickets);
}

TEST_F(LiveEvents, ANewBookingIsAnnouncedToReviewersAsANotification) {
    WsClient manager_ws(server_->port(), booking_channel(token("manager")));
    WsClient owner_ws(server_->port(), booking_channel(token("user")));
    const json::object created = create_booking(api(), token("user"), booking_body("Fresh Request BV"));
    // Passes over the greeting and the booking event, which are checked elsewhere.
    const json::object note = manager_ws.read_until_type("notification").as_object();
    EXPECT_EQ(note.at("data").at("bookingId"), created.at("id"));
    // The notification names the manager as its user: it is addressed to the reviewer, not to the
    // one who made the booking.
    EXPECT_EQ(note.at("data").at("userId"), json::value(user_id(token("manager"))));
    EXPECT_EQ(note.at("data").at("metadata").at("companyName"), "Fresh Request BV");
    // The owner hears of the booking, but gets no notification about it.
    owner_ws.read_until_type("booking_created");
    expect_nothing_more(owner_ws);
}

TEST_F(LiveEvents, ADeletedBookingIsAnnouncedByItsIdToEveryone) {
    const std::string other = new_user_session();
    // Created before the socket opens, so the deletion is the first booking event the socket can
    // see.
    const std::string id(create_booking(api(), token("user")).at("id").as_string());
    WsClient other_ws(server_->port(), booking_channel(other));
    // Takes the greeting away, so that the next message is the deletion.
    next(other_ws);
    ASSERT_EQ(api().call(verb::delete_, "/api/bookings/" + id, std::nullopt, token("admin")).result_int(), 200);
    // The whole message is compared: it holds the id and no part of the booking, so reviewers and
    // other users can be sent the same text.
    EXPECT_EQ(next(other_ws), (json::value{{"type", "booking_deleted"}, {"data", {{"bookingId", id}}}}));
}

TEST_F(LiveEvents, TheTicketChannelGetsNoBookingEventsOrNotifications) {
    const std::string token_user = token("user");
    // Offers a subprotocol and sends the same session both as bearer token and as cookie; the two
    // together must be accepted.
    WsClient tickets(server_->port(), "/ws?userId=" + user_id(token_user), "websocket",
                     {{"Authorization", "Bearer " + token_user}, {"Cookie", "auth_session=" + token_user}});
    // A server that accepts an offered subprotocol has to name it in its answer, and this checks
    // that it does.
    EXPECT_EQ(tickets.handshake_reply()[bhttp::field::sec_websocket_protocol], "websocket");
    EXPECT_EQ(next(tickets).at("type"), "connected");
    const std::string id(create_booking(api(), token_user).at("id").as_string());
    ASSERT_EQ(api().call_json(verb::post, "/api/bookings/" + id + "/approve", "{}", token("manager")).result_int(), 200);
    // By now the booking was created and approved, both for the very account of this socket.
    expect_nothing_more(tickets);
}

TEST_F(LiveEvents, ASwitchOfTheActiveRoleChangesWhatTheSocketSees) {
    // multi holds every role and starts as USER.
    const std::string multi = api().login("multi", demo("multi").password);
    WsClient ws(server_->port(), booking_channel(multi));
    const json::object first = create_booking(api(), token("user"));
    // The booking belongs to another account, so in the USER role the redacted form is due,
    // without companyName.
    EXPECT_FALSE(ws.read_until_type("booking_created").at("data").at("booking").as_object().contains("companyName"));

    // The switch goes over HTTP with the same session while the socket stays open. The form of an
    // event therefore has to follow the role at the time of sending, not the role at the
    // handshake.
    Reply reply = api().call(verb::post, "/api/auth/switch-role", json::value{{"role", "MANAGER"}}, multi);
    ASSERT_EQ(reply.result_int(), 200) << reply.body();
    const json::object second = create_booking(api(), token("user"));
    json::value seen = ws.read_until_type("booking_created");
    EXPECT_EQ(seen.at("data").at("booking"), second);
}

// The default of --web-app-origin.
constexpr const char* web_app = "http://127.0.0.1:7777";

// The status is that of the upgrade request: 101 means the socket was opened, and other values are
// refusals with a JSON body.
struct HandshakeCase {
    std::string name;
    std::string target;  // {token}, {me} and {other} are filled in
    Headers headers;
    unsigned status;
};

// The session is judged before the rest: a bare /ws gets 401 without credentials, but 400 with a
// good token, when just the userId is missing. A good token with someone else's id gets 403. The
// origin matters when the session comes from a cookie; a bearer token or sessionId is accepted
// from another site, because a browser does not add those by itself.
const HandshakeCase handshakes[] = {
    {"BookingChannel", "/ws?sessionId={token}", {}, 101},
    {"WrongSessionId", "/ws?sessionId=not-a-session", {}, 401},
    {"EmptySessionId", "/ws?sessionId=", {}, 401},
    {"NoCredentialsAtAll", "/ws", {}, 401},
    {"TicketChannelWithBearer", "/ws?userId={me}", {{"Authorization", "Bearer {token}"}}, 101},
    {"TicketChannelWithCookie", "/ws?userId={me}", {{"Cookie", "theme=dark; auth_session={token}"}}, 101},
    {"TicketChannelForSomeoneElse", "/ws?userId={other}", {{"Authorization", "Bearer {token}"}}, 403},
    {"TicketChannelWithoutUserId", "/ws", {{"Authorization", "Bearer {token}"}}, 400},
    {"TicketChannelWithWrongToken", "/ws?userId={me}", {{"Authorization", "Bearer not-a-session"}}, 401},
    {"TicketChannelWithoutToken", "/ws?userId={me}", {}, 401},
    // A page of another site may make the browser open the ticket channel
    // with the session cookie; only the web app's own origin (or none, as
    // the desktop client sends) may use the cookie.
    {"TicketChannelWithCookieFromTheWebApp", "/ws?userId={me}", {{"Cookie", "auth_session={token}"}, {"Origin", web_app}}, 101},
    {"TicketChannelWithCookieFromTheWebAppInCapitals",
     "/ws?userId={me}",
     {{"Cookie", "auth_session={token}"}, {"Origin", "HTTP://127.0.0.1:7777"}},
     101},
    {"TicketChannelWithCookieFromAnotherSite",
     "/ws?userId={me}",
     {{"Cookie", "auth_session={token}"}, {"Origin", "https://evil.example"}},
     403},
    {"TicketChannelWithCookieFromAnotherPort",
     "/ws?userId={me}",
     {{"Cookie", "auth_session={token}"}, {"Origin", "http://127.0.0.1:8080"}},
     403},
    {"TicketChannelWithCookieFromAnOpaqueOrigin",
     "/ws?userId={me}",
     {{"Cookie", "auth_session={token}"}, {"Origin", "null"}},
     403},
    {"TicketChannelWithBearerFromAnotherSite",
     "/ws?userId={me}",
     {{"Authorization", "Bearer {token}"}, {"Origin", "https://evil.example"}},
     101},
    {"BookingChannelFromAnotherSite", "/ws?sessionId={token}", {{"Origin", "https://evil.example"}}, 101},
    {"BookingChannelFromAnOpaqueOrigin", "/ws?sessionId={token}", {{"Origin", "null"}}, 101},
};

class LiveHandshake : public LiveEvents, public testing::WithParamInterface<HandshakeCase> { };

TEST_P(LiveHandshake, IsAcceptedOnlyForALiveSessionOfTheRightAccount) {
    const std::string me = user_id(token("user"));
    const std::string other = user_id(token("manager"));
    // Fills the placeholders: with an id of u1, "/ws?userId={me}" becomes "/ws?userId=u1". Text
    // without placeholders comes back unchanged.
    auto fill = [&](std::string text) {
        // The search restarts at the beginning after a replacement, so a value must not contain
        // its own key, or the loop would not end. The first pair spells out its type so that the
        // compiler can deduce the element type of the list.
        for (const auto& [key, value] :
             {std::pair<std::string, std::string>{"{token}", token("user")}, {"{me}", me}, {"{other}", other}})
            for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) text.replace(at, key.size(), value);
        return text;
    };
    Headers headers;
    for (const auto& [name, value] : GetParam().headers) headers.emplace_back(name, fill(value));
    // Gives the plain HTTP answer to the upgrade, so refusals can be examined like acceptances.
    Reply reply = ws_upgrade_reply(server_->port(), fill(GetParam().target), headers);
    EXPECT_EQ(reply.result_int(), GetParam().status) << reply.body();
    if (GetParam().status != 101) {
        EXPECT_EQ(reply[bhttp::field::content_type], "application/json");
        // Refusals must explain themselves with a non-empty error text; a body that is not JSON
        // would make parse throw.
        EXPECT_FALSE(std::string(json::parse(reply.body()).at("error").as_string()).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LiveHandshake, testing::ValuesIn(handshakes), [](const auto& info) { return info.param.name; });

TEST(WebAppOrigins, AreASetting) {
    // A process of its own, as the origins are set on the command line. The option is repeated to
    // allow two origins. The first is written with capitals, the default port of https and a
    // trailing slash, and must still match the plain form a browser sends.
    DemoProcess demo({"--web-app-origin", "https://App.Example.com:443/", "--web-app-origin", "http://localhost:3000"});
    const std::string session = demo.login("user");
    const std::string me(
        json_of(demo.api.call(verb::get, "/api/auth/me", std::nullopt, session)).at_pointer("/user/id").as_string());
    // The default origin gets 403 here, so the given origins replace it and are not added to it.
    // Port 3001 is refused although its host is allowed, since the port is part of an origin.
    for (const auto& [origin, status] : std::vector<std::pair<std::string, unsigned>>{
             {"https://app.example.com", 101}, {"http://localhost:3000", 101}, {web_app, 403}, {"http://localhost:3001", 403}}) {
        // The session is sent as a cookie because the origin is checked for cookies; with a bearer
        // token these cases would not differ.
        Reply reply = ws_upgrade_reply(demo.server.port(), "/ws?userId=" + me,
                                       {{"Cookie", "auth_session=" + session}, {"Origin", origin}});
        EXPECT_EQ(reply.result_int(), status) << origin << ": " << reply.body();
    }
    EXPECT_EQ(demo.server.stop(), 0);
}

TEST_F(LiveEvents, ASocketEndsWithTheSessionItWasOpenedWith) {
    // Two sessions of the same account, so the test can tell the end of a session from the end of
    // the user's sockets altogether.
    const std::string leaving = api().login("user", demo("user").password);
    const std::string staying = api().login("user", demo("user").password);
    WsClient bookings(server_->port(), booking_channel(leaving));
    WsClient tickets(server_->port(), "/ws?userId=" + user_id(leaving), {}, {{"Authorization", "Bearer " + leaving}});
    WsClient other(server_->port(), booking_channel(staying));
    // The greetings must be read first, or the read_text calls below would return them instead of
    // throwing.
    for (WsClient* ws : {&bookings, &tickets, &other}) next(*ws);

    ASSERT_EQ(api().call(verb::post, "/api/auth/logout", json::object{}, leaving).result_int(), 200);
    // The logout has to close both kinds of channel. read_text throws once the socket has ended; a
    // message still arriving would fail the test.
    EXPECT_THROW(bookings.read_text(), std::exception);
    EXPECT_THROW(tickets.read_text(), std::exception);
    // The other session's socket answers a ping, so it is open and got nothing from the logout.
    expect_nothing_more(other);
    // The ended session must not open a new socket either.
    EXPECT_EQ(ws_upgrade_reply(server_->port(), booking_channel(leaving)).result_int(), 401);
}

TEST_F(LiveEvents, ChangingThePasswordEndsTheSocketsOfTheOtherSessions) {
    // An account made for this test, because a new password on a demo account would spoil later
    // logins by other tests.
    const auto account = api().create_user(token("admin"), unique_nickname("changer"));
    const std::string email(account.at("email").as_string());
    const std::string first = api().login(email, initial_password);
    const std::string second = api().login(email, initial_password);
    WsClient old_ws(server_->port(), booking_channel(first));
    next(old_ws);
    // The change is sent with the second session, so the socket of the first belongs to one of the
    // others and must end.
    Reply reply = api().call(verb::post, "/api/auth/me/change-password",
                             json::value{{"currentPassword", initial_password}, {"newPassword", "Fresh#Pass42"}}, second);
    ASSERT_EQ(reply.result_int(), 200) << reply.body();
    EXPECT_THROW(old_ws.read_text(), std::exception);
}

}  // namespace
}  // namespace nimbrel::test
