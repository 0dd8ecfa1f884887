// Error answers of the real program: unknown paths, wrong methods, refused
// sizes and malformed requests, all as JSON; and the request log.
#include "support/http_client.h"
#include "support/server_process.h"
#include "support/shared_server.h"

#include <boost/json/value.hpp>
#include <gtest/gtest.h>

namespace nimbrel::test {
namespace {

namespace bhttp = boost::beast::http;

// The ASSERT lines leave only this function, not the calling test, which goes on with its own
// checks. They stand before the lookup of "error", which would throw on a body of another shape.
void expect_json_error(const Reply& reply, unsigned status, const std::string& message_part) {
    EXPECT_EQ(reply.result_int(), status) << reply;
    EXPECT_EQ(reply[bhttp::field::content_type], "application/json");
    // Beast returns an empty value for a header that is absent, so this fails when there is no
    // Date at all.
    EXPECT_FALSE(reply[bhttp::field::date].empty());
    EXPECT_EQ(reply[bhttp::field::server], "nimbrel-server");
    boost::json::value body;
    ASSERT_NO_THROW(body = json_of(reply)) << reply.body();
    ASSERT_TRUE(body.is_object() && body.as_object().contains("error")) << reply.body();
    const std::string message(body.at("error").as_string());
    // Looks for a part of the message, so a row names only what matters to it, such as the method
    // or the size limit.
    EXPECT_NE(message.find(message_part), std::string::npos) << message;
}

struct RouteErrorCase {
    std::string name;
    bhttp::verb method;
    std::string target;
    unsigned status;
    std::string message_part;
    // The exact Allow header expected. Empty means that the answer must not name any allowed
    // methods, as in the 404 rows.
    std::string allow;
};

// The first four rows are paths without a route and give 404; the others are known paths asked
// with a wrong method and give 405 together with the methods that would work.
const RouteErrorCase route_error_cases[] = {
    {"UnknownPath", bhttp::verb::get, "/nope", 404, "Not found: /nope", ""},
    {"UnknownApiPathWithQuery", bhttp::verb::get, "/api/nope?x=1", 404, "Not found: /api/nope", ""},
    {"TrailingSlash", bhttp::verb::get, "/version/", 404, "Not found: /version/", ""},
    {"UnknownPathWithBody", bhttp::verb::post, "/api/nothing", 404, "Not found: /api/nothing", ""},
    {"PostOnVersion", bhttp::verb::post, "/version", 405, "POST", "GET, HEAD"},
    {"DeleteOnVersionRecord", bhttp::verb::delete_, "/api/version/current", 405, "DELETE", "GET, HEAD"},
    {"PutOnHealth", bhttp::verb::put, "/api/health", 405, "PUT", "GET, HEAD"},
};

class RouteErrors : public WithSharedServer<testing::TestWithParam<RouteErrorCase>> { };

TEST_P(RouteErrors, AreJson) {
    const auto& c = GetParam();
    OutgoingRequest outgoing{.method = c.method, .target = c.target};
    // Only the POST rows carry a body; PUT and DELETE are sent without one.
    if (c.method == bhttp::verb::post) outgoing.body = R"({"a":1})";
    Reply reply = http_request(server_->port(), outgoing);
    expect_json_error(reply, c.status, c.message_part);
    EXPECT_EQ(reply[bhttp::field::allow], c.allow);
}

INSTANTIATE_TEST_SUITE_P(Table, RouteErrors, testing::ValuesIn(route_error_cases),
                         [](const auto& info) { return info.param.name; });

// Requests sent byte by byte, as a careless or hostile client would.
struct RawCase {
    std::string name;
    // A function rather than a string, so that a request of more than a megabyte is built only
    // when its case runs.
    std::function<std::string()> request;
    unsigned status;
    std::string message_part;
};

// Builds a chunked request whose total size is announced nowhere, so the server can find it too
// large only by counting while it reads. The total is rounded up to whole chunks of 64 KiB.
std::string chunked_upload(std::size_t total) {
    std::string request = "POST /api/health HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string chunk(64 * 1024, 'x');
    char size[16];
    // Chunk sizes are written in hexadecimal: 65536 becomes "10000" and a line end, which fits the
    // 16 characters with room to spare.
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    // The table asks for 1114112 bytes, which makes 17 chunks, one more than the 16 that fill
    // 1048576 bytes exactly.
    for (std::size_t sent = 0; sent < total; sent += chunk.size()) request += size + chunk + "\r\n";
    // A chunk of size zero ends the body, so the request is well formed and only its size can be
    // the reason for refusal.
    return request + "0\r\n\r\n";
}

// The first row announces 2097152 bytes but sends 4096, so the refusal has to come from the
// announced length and not from waiting for the body. In the last row "zz" is not a hexadecimal
// chunk size.
const RawCase raw_cases[] = {
    {"OversizedContentLength",
     [] { return "POST /version HTTP/1.1\r\nHost: x\r\nContent-Length: 2097152\r\n\r\n" + std::string(4096, 'x'); }, 413,
     "too large"},
    {"OversizedContentLengthWithExpectContinue",
     [] {
         // One byte over the limit of 1048576. The client holds its body back, so the first answer
         // must be the 413 itself and not a 100 that invites the upload.
         return std::string("POST /version HTTP/1.1\r\nHost: x\r\nContent-Length: 1048577\r\n"
                            "Expect: 100-continue\r\n\r\n");
     },
     413, "1048576 bytes"},
    {"OversizedChunkedBody", [] { return chunked_upload(1024 * 1024 + 64 * 1024); }, 413, "too large"},
    {"OversizedHeader", [] { return "GET /version HTTP/1.1\r\nHost: x\r\nX-Padding: " + std::string(9000, 'p') + "\r\n\r\n"; },
     431, "headers are too large"},
    {"GarbageRequestLine", [] { return std::string("HELLO THERE\r\n\r\n"); }, 400, "malformed"},
    {"BadChunkEncoding",
     [] { return std::string("POST /version HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"); }, 400,
     "malformed"},
};

class RawRequests : public testing::TestWithParam<RawCase> { };

// Each case starts a server of its own, so the later request and the exit result speak for the
// very process that received the bad bytes.
TEST_P(RawRequests, AreRefusedWithJsonAndTheServerGoesOn) {
    const auto& c = GetParam();
    ServerProcess server;
    {
        RawConnection connection(server.port());
        connection.send(c.request());
        // The server has to close the connection after the refusal: what is left of such a request
        // cannot be told apart from the start of a next one.
        auto received = connection.read_until_closed();
        EXPECT_TRUE(received.closed);
        expect_json_error(parse_reply(received.bytes), c.status, c.message_part);
    }
    // Uses a new connection, to show that the refusal ended only the one before.
    EXPECT_EQ(http_get(server.port(), "/version").result_int(), 200);
    EXPECT_EQ(server.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, RawRequests, testing::ValuesIn(raw_cases), [](const auto& info) { return info.param.name; });

TEST(BodyLimits, ExpectContinueWithinTheLimitGetsTheGoAhead) {
    ServerProcess server;
    RawConnection connection(server.port());
    connection.send("POST /api/nothing HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n");
    // The 100 is an interim answer, so the final one follows on the same connection once the two
    // announced bytes are sent. The path has no route, yet the go-ahead still comes before the
    // 404.
    Reply go_ahead = connection.read_reply();
    EXPECT_EQ(go_ahead.result_int(), 100);
    connection.send("{}");
    expect_json_error(connection.read_reply(), 404, "Not found");
}

TEST(KeepAlive, ServesSeveralRequestsOnOneConnection) {
    ServerProcess server;
    RawConnection connection(server.port());
    // The three requests go out in one write, before any answer is read; the answers must come
    // back in the same order.
    connection.send("GET /version HTTP/1.1\r\nHost: x\r\n\r\n"
                    "GET /nope HTTP/1.1\r\nHost: x\r\n\r\n"
                    "HEAD /api/health HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(connection.read_reply().result_int(), 200);
    EXPECT_EQ(connection.read_reply().result_int(), 404);
    // "Connection: close" makes the server end the connection after this answer, which is what
    // lets read_until_closed() finish. The HEAD answer is left to that raw read, because it has no
    // body even if its headers give a length.
    connection.send("GET /api/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    auto rest = connection.read_until_closed();
    EXPECT_TRUE(rest.closed);
    // Left: the HEAD answer (headers only), then the last GET answer.
    EXPECT_EQ(rest.bytes.find("HTTP/1.1 200"), 0u) << rest.bytes;
    // The health body can only come from the GET, so finding it shows that the last request was
    // answered too.
    EXPECT_NE(rest.bytes.rfind(R"({"status":"ok"})"), std::string::npos);
}

TEST(RequestLog, HasNoQueryValuesAndNoCredentials) {
    ServerProcess server;
    Reply reply = http_request(server.port(),
                               {.target = "/api/version/current?token=s3cr3tT0k&month=2024-05",
                                .headers = {{"Cookie", "auth_session=c00kieValue"}, {"Authorization", "Bearer b34rerValue"}}});
    EXPECT_EQ(reply.result_int(), 200);
    // The reply is not looked at here; its 404 is checked through the log line.
    http_request(server.port(), {.method = bhttp::verb::post, .target = "/login?password=hunter2"});
    // The server is stopped before its log is read, so that the lines of both requests have been
    // written.
    EXPECT_EQ(server.stop(), 0);

    const std::string log = server.stderr_text();
    // Parameter names stay in the log and their values become "…". That holds for the harmless
    // month as well as for the token, so hiding does not depend on the name.
    EXPECT_NE(log.find("GET /api/version/current?token=…&month=… 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("POST /login?password=… 404 "), std::string::npos) << log;
    for (const char* secret : {"s3cr3tT0k", "2024-05", "c00kieValue", "b34rerValue", "hunter2"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " leaked into: " << log;
}

}  // namespace
}  // namespace nimbrel::test
