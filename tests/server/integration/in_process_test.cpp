// A Server inside the test process, with routes and hub hooks that only tests
// add: JSON bodies, handler failures, per-route limits, path parameters, the
// upgrade check and fan-out by user.
#include "http/request_context.h"
#include "http/response.h"
#include "realtime/ws_connection.h"
#include "server.h"
#include "support/http_client.h"
#include "support/in_process_server.h"
#include "support/ws_client.h"

#include <boost/asio/post.hpp>
#include <boost/json/serialize.hpp>
#include <boost/url/parse.hpp>
#include <gtest/gtest.h>

#include <thread>

namespace nimbrel::test {
namespace {

namespace bhttp = boost::beast::http;
namespace json = boost::json;
using http::RequestContext;

// Has no error handling of its own: when the body is empty or malformed, the 400 is made outside
// this handler.
http::Response echo(RequestContext& request) {
    json::value body = request.json_body();
    return http::json_response(http::Status::ok, {{"received", body}});
}

// The text holds the word "fire", which the test of the generic 500 looks for in the answer and
// must not find.
http::Response fail(RequestContext&) { throw std::logic_error("database on fire at row 12"); }

// Unlike the plain exception in fail(), an HttpError is meant for the client: its status, here
// 409, and its message reach the answer unchanged.
http::Response refuse(RequestContext&) { throw http::HttpError(http::Status::conflict, "That slot is taken."); }

http::Response item(RequestContext& request) {
    // The id is dereferenced without a check, so this handler fits only routes with an ":id" part.
    // A missing sort becomes an empty string.
    return http::json_response(http::Status::ok,
                               {{"id", *request.params.get("id")}, {"sort", request.query("sort").value_or("")}});
}

http::Response count_meta(RequestContext& request) {
    auto connection = request.db.lease();
    // Declared after the lease, so the statement is destroyed before the connection is given back.
    db::Statement query(*connection, "SELECT COUNT(*) FROM server_meta");
    query.step();
    return http::json_response(http::Status::ok, {{"rows", query.column_int64(0)}});
}

// Really suspends before it answers, so the route covers a handler that finishes later. The
// request is read after the wait, so it has to stay alive until the coroutine ends.
boost::asio::awaitable<http::Response> later(RequestContext& request) {
    auto executor = co_await boost::asio::this_coro::executor;
    boost::asio::steady_timer timer(executor, std::chrono::milliseconds(1));
    auto wait = timer.async_wait(boost::asio::use_awaitable);
    // An awaitable can only be moved, and awaited once, hence the std::move.
    co_await std::move(wait);
    co_return http::json_response(http::Status::ok, {{"path", request.path()}});
}

// Accepts /ws?userId=X as user X and refuses an upgrade without it.
realtime::UpgradeDecision user_from_query(const http::Request& request) {
    // Origin form is the path with its query, as in "/ws?userId=ana", which is what an upgrade
    // request has as its target.
    auto url = boost::urls::parse_origin_form(request.target());
    auto params = url->params();
    auto it = params.find("userId");
    if (it == params.end()) return realtime::UpgradeDecision::refuse(http::Status::unauthorized, "Sign in first.");
    return {true, (*it).value};
}

// Far more than the socket buffers hold in a few messages.
json::value big_message() { return {{"type", "notification"}, {"data", {{"text", std::string(256 * 1024, 'x')}}}}; }

class InProcess : public InProcessServer {
protected:
    // A small cap lets the slow reader test reach it after a few messages. It holds for the other
    // tests too: /test/announce sends each of ana's sockets 3 notes and 1 broadcast, 4 messages in
    // one go.
    void adjust(config::Config& config) override { config.ws_max_queued_messages = 4; }

    // Adds the routes and the sign-in check that the tests below rely on. The handlers keep a
    // reference to the hub, which belongs to the same server as the router.
    void prepare(Server& server) override {
        auto& router = server.router();
        realtime::Hub& hub = server.hub();
        // Events sent from inside a request, on one of the server's I/O
        // threads: the way they leave after a change.
        router.post("/test/announce", [&hub](RequestContext&) {
            // The numbers 1 to 3 let the receiving test check the order as well as the arrival.
            for (int i = 1; i <= 3; ++i) hub.send_to_user("ana", {{"type", "notification"}, {"data", {{"n", i}}}});
            hub.broadcast({{"type", "booking_deleted"}, {"data", {{"bookingId", "b1"}}}});
            return http::json_response(http::Status::ok, {{"sent", true}});
        });
        router.post("/test/flood", [&hub](RequestContext&) {
            // The number of sockets reached is ignored, so the route still answers 200 when the
            // slow reader has already been dropped.
            hub.send_to_user("slow", big_message());
            return http::json_response(http::Status::ok, {{"sent", true}});
        });
        router.post("/test/echo", echo);
        router.get("/test/fail", fail);
        router.get("/test/refuse", refuse);
        // Uses the same handler as /test/echo, so a different outcome for the same body can only
        // come from the limit.
        router.post("/test/small", echo, {.body_limit = 16});
        router.get("/test/items/:id", item);
        router.get("/test/meta", count_meta);
        router.add_async(http::Verb::get, "/test/later", later);
        server.hub().set_authenticator(user_from_query);
    }
};

struct BodyCase {
    std::string name;
    std::string target;
    std::string body;
    unsigned status;
    std::string answer_part;
};

// The limit rows sit right at the edge: {"a":"12345678"} is 16 bytes and passes, one more digit
// makes 17 and is refused. The last row sends 28 bytes to the route without the small limit.
const BodyCase body_cases[] = {
    {"ValidJson", "/test/echo", R"({"name":"Ana"})", 200, R"({"received":{"name":"Ana"}})"},
    {"MalformedJson", "/test/echo", R"({"name":)", 400, "not valid JSON"},
    {"NotJsonAtAll", "/test/echo", "name=Ana", 400, "not valid JSON"},
    {"EmptyBody", "/test/echo", "", 400, "empty"},
    {"WithinRouteLimit", "/test/small", R"({"a":"12345678"})", 200, "12345678"},
    {"OverRouteLimit", "/test/small", R"({"a":"123456789"})", 413, "limit is 16 bytes"},
    {"RouteLimitDoesNotApplyElsewhere", "/test/echo", R"({"a":"12345678901234567890"})", 200, "1234567890"},
};

class InProcessBody : public InProcess, public testing::WithParamInterface<BodyCase> { };

TEST_P(InProcessBody, IsParsedOrRefusedAsJson) {
    const auto& c = GetParam();
    Reply reply = http_request(
        port_,
        {.method = bhttp::verb::post, .target = c.target, .body = c.body, .headers = {{"Content-Type", "application/json"}}});
    EXPECT_EQ(reply.result_int(), c.status) << reply.body();
    EXPECT_EQ(reply[bhttp::field::content_type], "application/json");
    EXPECT_NE(reply.body().find(c.answer_part), std::string::npos) << reply.body();
}

INSTANTIATE_TEST_SUITE_P(Table, InProcessBody, testing::ValuesIn(body_cases), [](const auto& info) { return info.param.name; });

TEST_F(InProcess, HandlerExceptionBecomesGeneric500) {
    Reply reply = http_get(port_, "/test/fail");
    EXPECT_EQ(reply.result_int(), 500);
    auto body = json_of(reply);
    EXPECT_EQ(body.at("error").as_string(), "Something went wrong on the server. Please try again later.");
    // The client must not see the exception's own text, which may tell about the server's inside.
    EXPECT_EQ(reply.body().find("fire"), std::string::npos);
    // The connection and the server are fine afterwards.
    EXPECT_EQ(http_get(port_, "/version").result_int(), 200);
}

TEST_F(InProcess, HttpErrorKeepsItsStatusAndMessage) {
    Reply reply = http_get(port_, "/test/refuse");
    EXPECT_EQ(reply.result_int(), 409);
    EXPECT_EQ(json_of(reply), (json::value{{"error", "That slot is taken."}}));
}

TEST_F(InProcess, HandlersGetPathParametersQueryAndDatabase) {
    // "%20" arrives decoded as a space, and the parameter x, which the handler does not ask for,
    // has no effect.
    EXPECT_EQ(json_of(http_get(port_, "/test/items/a%20b?sort=name&x=1")), (json::value{{"id", "a b"}, {"sort", "name"}}));
    EXPECT_EQ(json_of(http_get(port_, "/test/meta")), (json::value{{"rows", 1}}));
    // The path reaches the handler without its query.
    EXPECT_EQ(json_of(http_get(port_, "/test/later?q=1")), (json::value{{"path", "/test/later"}}));
}

TEST_F(InProcess, UpgradeWithoutCredentialsIsRefusedWith401) {
    Reply reply = ws_upgrade_reply(port_, "/ws");
    EXPECT_EQ(reply.result_int(), 401);
    EXPECT_EQ(reply[bhttp::field::content_type], "application/json");
    EXPECT_EQ(reply.body(), R"({"error":"Sign in first."})");
    // A refused upgrade must not leave an entry in the hub.
    EXPECT_EQ(server_->hub().connection_count(), 0u);
}

TEST_F(InProcess, EventsReachTheirUserAndBroadcastsReachEveryone) {
    WsClient ana(port_, "/ws?userId=ana");
    WsClient bob(port_, "/ws?userId=bob");
    WsClient ana_phone(port_, "/ws?userId=ana");
    // The hub counts a socket on the server's side, so without this wait the sends below could run
    // before all three are known and reach too few.
    wait_for_connections(3);

    json::value note = {{"type", "notification"}, {"data", {{"title", "Approved"}}}};
    // The result is the number of sockets reached: 2 for ana, who is connected twice, and 0 for
    // carol, who is not connected.
    EXPECT_EQ(server_->hub().send_to_user("ana", note), 2u);
    EXPECT_EQ(server_->hub().send_to_user("carol", note), 0u);
    server_->hub().broadcast({{"type", "booking_deleted"}, {"data", {{"bookingId", "b1"}}}});

    for (WsClient* client : {&ana, &ana_phone}) {
        // Skips the greeting. From here on each message is read singly, so an extra or misplaced
        // one makes a check fail.
        client->read_until_type("connected");
        EXPECT_EQ(json::parse(client->read_text()), note);
        EXPECT_EQ(json::parse(client->read_text()).at("type"), "booking_deleted");
    }
    bob.read_until_type("connected");
    // Bob's next message is the broadcast: the note for Ana never reached him.
    EXPECT_EQ(json::parse(bob.read_text()).at("type"), "booking_deleted");
}

TEST_F(InProcess, ClientMessageTypesCanBeAdded) {
    // The handler answers only on the connection that the message came from, with the received
    // data passed back unchanged.
    server_->hub().on("typing", [](realtime::WsConnection& connection, const json::value& data) {
        auto echo = std::make_shared<const std::string>(json::serialize(json::value{{"type", "user_typing"}, {"data", data}}));
        connection.send(echo);
    });
    WsClient ws(port_, "/ws?userId=ana");
    ws.send_text(R"({"type":"typing","data":{"ticketId":"t1","isTyping":true}})");
    EXPECT_EQ(ws.read_until_type("user_typing"),
              (json::value{{"type", "user_typing"}, {"data", {{"ticketId", "t1"}, {"isTyping", true}}}}));
}

// Connections are dealt out to the I/O threads in turn; a socket moves onto
// the hub's home thread when its upgrade is accepted, wherever it came in,
// and is read and written there from then on.
TEST_F(InProcess, EverySocketLivesOnTheHubsHomeThread) {
    realtime::Hub& hub = server_->hub();
    // The handler below dereferences home(), so the test stops here if it is not set.
    ASSERT_TRUE(hub.home());
    hub.on("where", [&hub](realtime::WsConnection& connection, const json::value&) {
        // Evaluated inside the message handler, so it reports the thread that really handles this
        // socket's messages.
        const bool home = hub.home()->running_in_this_thread();
        connection.send(std::make_shared<const std::string>(json::serialize(json::value{{"type", "here"}, {"data", home}})));
    });
    // Holds all four sockets open until the end, so they are questioned while they exist side by
    // side.
    std::vector<std::unique_ptr<WsClient>> clients;
    for (int i = 0; i < 4; ++i) {
        // A request between two sockets moves the dealing along: the sockets
        // come in on the thread that is not home.
        ASSERT_EQ(http_request(port_, {.method = bhttp::verb::get, .target = "/test/meta"}).result_int(), 200);
        clients.push_back(std::make_unique<WsClient>(port_, "/ws?userId=u" + std::to_string(i)));
    }
    for (auto& client : clients) {
        client->send_text(R"({"type":"where"})");
        EXPECT_EQ(client->read_until_type("here").at("data"), true);
    }
}

TEST_F(InProcess, EventsSentFromARequestReachTheirSocketsInOrder) {
    WsClient ana(port_, "/ws?userId=ana");
    WsClient ana_phone(port_, "/ws?userId=ana");
    WsClient bob(port_, "/ws?userId=bob");
    wait_for_connections(3);
    // The second round repeats the checks on sockets already in use. Only the first has to skip
    // the greeting.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(http_request(port_, {.method = bhttp::verb::post, .target = "/test/announce"}).result_int(), 200);
        for (WsClient* client : {&ana, &ana_phone}) {
            if (round == 0) client->read_until_type("connected");
            for (int i = 1; i <= 3; ++i) EXPECT_EQ(json::parse(client->read_text()).at("data").at("n"), i);
            EXPECT_EQ(json::parse(client->read_text()).at("type"), "booking_deleted");
        }
        if (round == 0) bob.read_until_type("connected");
        EXPECT_EQ(json::parse(bob.read_text()).at("type"), "booking_deleted");
    }
    // The next message for bob must be the pong, which shows that none of ana's notes was waiting
    // behind the broadcast.
    bob.send_text(R"({"type":"ping"})");
    EXPECT_EQ(json::parse(bob.read_text()).at("type"), "pong");
}

// Where the messages for a reader that does not read come from: a thread of
// the test's own, or requests the server handles on its I/O threads.
enum class SlowReaderSender { other_thread, request };

// Runs the same test with both kinds of sender, because a send from one of the server's own
// threads and one from outside reach the hub in different ways.
class InProcessSlowReader : public InProcess, public testing::WithParamInterface<SlowReaderSender> { };

// The slow client never reads, so messages of 256 KiB fill the socket buffers first and then its
// queue, until the server drops it. The loop ends as soon as the connection count changes, or
// after 200 messages, about 50 MiB.
TEST_P(InProcessSlowReader, IsDroppedAndTheOthersCarryOn) {
    WsClient slow(port_, "/ws?userId=slow");
    WsClient fine(port_, "/ws?userId=fine");
    wait_for_connections(2);
    // A queue cap of 4 messages.
    for (int i = 0; i < 200 && server_->hub().connection_count() == 2; ++i) {
        if (GetParam() == SlowReaderSender::request)
            ASSERT_EQ(http_request(port_, {.method = bhttp::verb::post, .target = "/test/flood"}).result_int(), 200);
        else
            server_->hub().send_to_user("slow", big_message());
        // The short pause gives the server's threads time to write, and to take a dropped
        // connection off the count.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Exactly one connection may be left; the pong that follows shows that it is the one of the
    // other client and still works.
    wait_for_connections(1);
    fine.send_text(R"({"type":"ping"})");
    fine.read_until_type("pong");
}

INSTANTIATE_TEST_SUITE_P(Table, InProcessSlowReader, testing::Values(SlowReaderSender::other_thread, SlowReaderSender::request),
                         [](const auto& info) {
                             return info.param == SlowReaderSender::request ? "FromRequests" : "FromAnotherThread";
                         });

}  // namespace
}  // namespace nimbrel::test
