// The /ws channel of the real program.
#include "support/demo_server.h"
#include "support/server_process.h"
#include "support/ws_client.h"

#include <boost/json/value.hpp>
#include <gtest/gtest.h>

namespace nimbrel::test {
namespace {

namespace bhttp = boost::beast::http;

// Every socket here is a signed-in booking channel.
class WebSocket : public WithDemoServer<> {
protected:
    // The token is fetched on first use and then kept by WithDemoServer, so all sockets of one
    // suite share a single session of this account.
    static std::string channel() { return "/ws?sessionId=" + token("user"); }
};

TEST_F(WebSocket, GreetsThenAnswersPingWithPong) {
    WsClient ws(server_->port(), channel());
    // The greeting has to be read first, otherwise the first read in the loop would return it in
    // place of a pong.
    EXPECT_EQ(boost::json::parse(ws.read_text()), (boost::json::value{{"type", "connected"}, {"data", boost::json::object{}}}));
    // Several rounds show that answering one ping leaves the socket ready for the next.
    for (int i = 0; i < 3; ++i) {
        ws.send_text(R"({"type":"ping"})");
        EXPECT_EQ(boost::json::parse(ws.read_text()), (boost::json::value{{"type", "pong"}}));
    }
    ws.close();
}

TEST_F(WebSocket, UpgradeOnAnotherPathIsNotFound) {
    Reply reply = ws_upgrade_reply(server_->port(), "/socket");
    EXPECT_EQ(reply.result_int(), 404);
    EXPECT_EQ(reply[bhttp::field::content_type], "application/json");
}

// The request is kept as raw text, which allows handshakes that are deliberately wrong.
// `message_part` is only a fragment of the expected error, so the wording around it may change.
struct BadUpgradeCase {
    std::string name;
    std::string request;
    std::string message_part;
};

// Each row spoils one thing and keeps the rest of the handshake intact: the key is left out, the
// version is 8 instead of 13, or the method is POST. No row carries a sessionId, and 400 is
// expected all the same, so the handshake fault must be reported ahead of the missing session.
const BadUpgradeCase bad_upgrade_cases[] = {
    {"NoKey",
     "GET /ws HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
     "Sec-WebSocket-Version: 13\r\n\r\n",
     "Sec-WebSocket-Key"},
    {"OldVersion",
     "GET /ws HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 8\r\n\r\n",
     "version 13"},
    {"PostUpgrade",
     "POST /ws HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
     "GET"},
};

// Deriving from WebSocket reuses the same static server pointers. That works because GoogleTest
// finishes one suite, including its teardown, before it sets up the next.
class WebSocketBadUpgrade : public WebSocket, public testing::WithParamInterface<BadUpgradeCase> { };

TEST_P(WebSocketBadUpgrade, IsRefusedWithJson) {
    RawConnection connection(server_->port());
    connection.send(GetParam().request);
    // Reads until the server hangs up or the time limit passes, then parses whatever arrived.
    Reply reply = parse_reply(connection.read_until_closed().bytes);
    EXPECT_EQ(reply.result_int(), 400);
    EXPECT_EQ(reply[bhttp::field::content_type], "application/json");
    EXPECT_NE(reply.body().find(GetParam().message_part), std::string::npos) << reply.body();
}

INSTANTIATE_TEST_SUITE_P(Table, WebSocketBadUpgrade, testing::ValuesIn(bad_upgrade_cases),
                         [](const auto& info) { return info.param.name; });

// Without upgrade headers the path counts as unknown and gives 404, whereas a faulty upgrade
// request above gives 400.
TEST_F(WebSocket, PlainGetOnWsIsNotFound) { EXPECT_EQ(http_get(server_->port(), "/ws").result_int(), 404); }

struct SubprotocolCase {
    std::string name;
    std::string offered;
    // Empty means the reply must not name a subprotocol: Beast returns an empty string for an
    // absent header.
    std::string echoed;
};

// The last two rows vary both the position in the list and the space after the comma; neither may
// affect the match.
const SubprotocolCase subprotocol_cases[] = {
    {"NoneOffered", "", ""},
    {"WebsocketOffered", "websocket", "websocket"},
    {"WebsocketAmongOthers", "chat, websocket", "websocket"},
    {"WebsocketAmongOthersWithoutSpaces", "websocket,chat", "websocket"},
};

class WebSocketSubprotocol : public WebSocket, public testing::WithParamInterface<SubprotocolCase> { };

// A WebSocket client must fail the connection when the server picks a subprotocol it did not
// offer, hence the row that offers nothing and expects nothing back.
TEST_P(WebSocketSubprotocol, IsEchoedOnlyWhenOffered) {
    const auto& c = GetParam();
    WsClient ws(server_->port(), channel(), c.offered);
    EXPECT_EQ(ws.handshake_reply().result_int(), 101);
    EXPECT_EQ(ws.handshake_reply()[bhttp::field::sec_websocket_protocol], c.echoed);
    EXPECT_EQ(ws.handshake_reply()[bhttp::field::server], "nimbrel-server");
    EXPECT_FALSE(ws.handshake_reply()[bhttp::field::date].empty());
    ws.send_text(R"({"type":"ping"})");
    // The greeting is sent before the pong, so this reads on until the wanted type instead of
    // taking the next message.
    ws.read_until_type("pong");
}

INSTANTIATE_TEST_SUITE_P(Table, WebSocketSubprotocol, testing::ValuesIn(subprotocol_cases),
                         [](const auto& info) { return info.param.name; });

// `logged` is a piece of text that must turn up on the server's stderr, the only place where an
// ignored frame leaves a trace this test can check.
struct FrameCase {
    std::string name;
    std::string frame;
    bool binary;
    std::string logged;
};

// Text that does not parse, JSON that is not an object and an object without a string "type" all
// count as the same fault. Only a well-formed envelope gets as far as the unknown type message,
// which quotes the type.
const FrameCase frame_cases[] = {
    {"NotJson", "hello?", false, "not a JSON envelope"},
    {"TruncatedJson", R"({"type":"pi)", false, "not a JSON envelope"},
    {"JsonArray", R"(["ping"])", false, "not a JSON envelope"},
    {"TypeNotAString", R"({"type":7})", false, "not a JSON envelope"},
    {"NoType", R"({"data":{}})", false, "not a JSON envelope"},
    {"UnknownType", R"({"type":"teleport","data":{"to":"mars"}})", false, "unknown type \"teleport\""},
    {"BinaryFrame", "\x01\x02", true, "binary frame"},
};

class WebSocketFrame : public WebSocket, public testing::WithParamInterface<FrameCase> { };

TEST_P(WebSocketFrame, IsIgnoredAndLoggedWithoutDroppingTheSocket) {
    const auto& c = GetParam();
    WsClient ws(server_->port(), channel());
    if (c.binary)
        ws.send_binary(c.frame);
    else
        ws.send_text(c.frame);
    // The ping goes out behind the odd frame on the same socket. Messages keep their order, so a
    // pong shows that the server got past that frame and kept the connection.
    ws.send_text(R"({"type":"ping"})");
    EXPECT_EQ(ws.read_until_type("pong"), (boost::json::value{{"type", "pong"}}));
    EXPECT_TRUE(server_->wait_for_stderr(c.logged)) << server_->stderr_text();
}

INSTANTIATE_TEST_SUITE_P(Table, WebSocketFrame, testing::ValuesIn(frame_cases), [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace nimbrel::test
