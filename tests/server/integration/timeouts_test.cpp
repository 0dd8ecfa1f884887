// Clients that stall or vanish lose their connection; everyone else is still
// served. The program runs with short time-outs; no test measures them.
#include "support/http_client.h"
#include "support/server_process.h"

#include <gtest/gtest.h>

namespace nimbrel::test {
namespace {

const std::vector<std::string> short_timeouts
    = {"--header-timeout-ms", "300", "--body-timeout-ms", "300", "--idle-timeout-ms", "300"};

struct StallCase {
    std::string name;
    std::string sent;  // then the client says nothing more
    std::string reply_before;  // status line expected before the close, empty for none
};

const StallCase stall_cases[] = {
    {"NothingSent", "", ""},
    {"HalfTheHeaders", "GET /version HTTP/1.1\r\nHost: x\r\nUser-Ag", ""},
    {"HalfTheBody", "POST /version HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"a\":", ""},
    {"HalfAChunkedBody", "POST /version HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc", ""},
    {"IdleAfterARequest", "GET /version HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200 OK"},
};

class StalledClient : public testing::TestWithParam<StallCase> { };

TEST_P(StalledClient, IsDisconnectedWhileOthersAreServed) {
    const auto& c = GetParam();
    ServerProcess server(short_timeouts);
    RawConnection stalled(server.port());
    ASSERT_TRUE(stalled.send(c.sent));

    // Served while the stalled connection is still waiting.
    EXPECT_EQ(http_get(server.port(), "/version").result_int(), 200);

    auto received = stalled.read_until_closed();
    EXPECT_TRUE(received.closed) << "the server kept a stalled connection open";
    if (c.reply_before.empty())
        EXPECT_EQ(received.bytes, "");
    else
        EXPECT_EQ(received.bytes.rfind(c.reply_before, 0), 0u) << received.bytes;

    EXPECT_EQ(http_get(server.port(), "/api/health").result_int(), 200);
    EXPECT_EQ(server.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, StalledClient, testing::ValuesIn(stall_cases), [](const auto& info) { return info.param.name; });

TEST(VanishingClient, MidBodyDoesNotWedgeTheServer) {
    ServerProcess server;  // default (long) time-outs: only the close can end these
    for (int i = 0; i < 20; ++i) {
        RawConnection vanishing(server.port());
        vanishing.send("POST /version HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n" + std::string(500, 'x'));
        vanishing.close();
    }
    EXPECT_EQ(http_get(server.port(), "/version").result_int(), 200);
    EXPECT_TRUE(server.wait_for_stderr("connection closed while reading the body of POST /version")) << server.stderr_text();
    EXPECT_EQ(server.stop(), 0);
}

TEST(VanishingClient, ManyHalfOpenConnectionsDoNotBlockShutdown) {
    ServerProcess server;
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 50; ++i) {
        idle.push_back(std::make_unique<RawConnection>(server.port()));
        idle.back()->send("GET /version HTTP/1.1\r\nHost");
    }
    EXPECT_EQ(http_get(server.port(), "/version").result_int(), 200);
    EXPECT_EQ(server.stop(), 0);
}

}  // namespace
}  // namespace nimbrel::test
