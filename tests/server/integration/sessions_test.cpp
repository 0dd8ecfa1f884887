// Session tokens: their cookie, their renewal at every sign-in, sign-out,
// idle and absolute expiry, and what the database keeps of them.
#include "accounts/auth.h"
#include "db/connection.h"
#include "server.h"
#include "support/api.h"
#include "support/demo_server.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace nimbrel::test {
namespace {

namespace bhttp = boost::beast::http;
namespace json = boost::json;
using bhttp::verb;
using namespace std::chrono_literals;

// The reply of /api/auth/me serves as the probe for a token: 200 while its session is open, 401
// once it has ended. The probe itself counts as use, so calling it pushes back the idle expiry.
unsigned me_status(const Api& api, const std::string& token) {
    return api.call(verb::get, "/api/auth/me", std::nullopt, token).result_int();
}

// Meant for tokens that should be refused: at() throws when the body has no "error" member, so the
// test then fails by exception instead of by comparison.
std::string me_error(const Api& api, const std::string& token) {
    Reply reply = api.call(verb::get, "/api/auth/me", std::nullopt, token);
    return std::string(json_of(reply).at("error").as_string());
}

using Sessions = WithDemoServer<>;

TEST_F(Sessions, CookieCarriesARandomTokenWithSafeAttributes) {
    Reply reply = api().login_reply("user", demo("user").password);
    ASSERT_EQ(reply.result_int(), 200) << reply.body();
    const std::string token(json_of(reply).at_pointer("/sessionCookie/value").as_string());
    EXPECT_EQ(json_of(reply).at_pointer("/sessionCookie/name"), "auth_session");
    // 32 random bytes in base64url: 256 bits.
    EXPECT_TRUE(std::regex_match(token, std::regex("[A-Za-z0-9_-]{43}"))) << token;

    const std::string cookie(reply[bhttp::field::set_cookie]);
    // rfind with position 0 matches only at the start of the header, and the semicolon proves the
    // value ends right after the token.
    EXPECT_EQ(cookie.rfind("auth_session=" + token + ";", 0), 0u) << cookie;
    // 604800 seconds are 7 days (7 * 24 * 3600).
    for (const char* attribute : {"; HttpOnly", "; SameSite=Lax", "; Path=/", "; Max-Age=604800"})
        EXPECT_NE(cookie.find(attribute), std::string::npos) << attribute << " in " << cookie;
    EXPECT_EQ(cookie.find("Secure"), std::string::npos) << cookie;
    EXPECT_EQ(me_status(api(), token), 200u);
}

TEST_F(Sessions, EverySignInGetsANewTokenAndEndsTheOneItCameWith) {
    const std::string first = api().login("user", demo("user").password);
    // The third argument sends the first token along with the new sign-in; that is what makes the
    // server end the first session.
    Reply again = api().login_reply("user", demo("user").password, first);
    ASSERT_EQ(again.result_int(), 200);
    const std::string second(json_of(again).at_pointer("/sessionCookie/value").as_string());
    EXPECT_NE(first, second);
    EXPECT_EQ(me_status(api(), first), 401u);
    EXPECT_EQ(me_status(api(), second), 200u);
    // A sign-in elsewhere (without the old cookie) leaves other sessions alone.
    const std::string elsewhere = api().login("user", demo("user").password);
    // One account can hold several sessions at once, so the third sign-in must leave the second
    // token working.
    EXPECT_EQ(me_status(api(), second), 200u);
    EXPECT_EQ(me_status(api(), elsewhere), 200u);
}

TEST_F(Sessions, SignOutEndsTheSessionAndClearsTheCookie) {
    const std::string token = api().login("user", demo("user").password);
    Reply reply = api().call(verb::post, "/api/auth/logout", json::object{}, token);
    EXPECT_EQ(reply.result_int(), 200);
    const std::string cookie(reply[bhttp::field::set_cookie]);
    // The value must be empty, and Max-Age=0 makes a browser drop the cookie at once.
    EXPECT_EQ(cookie.rfind("auth_session=;", 0), 0u) << cookie;
    EXPECT_NE(cookie.find("Max-Age=0"), std::string::npos) << cookie;
    // Clearing the cookie only affects the browser; a client that kept the token must be refused
    // too. The wording differs from the one for an expired session, which the expiry tests below
    // expect.
    EXPECT_EQ(me_status(api(), token), 401u);
    EXPECT_EQ(me_error(api(), token), "Your session is no longer valid. Please sign in again.");
}

TEST_F(Sessions, BearerTokenIsAcceptedLikeTheCookie) {
    const std::string token = api().login("user", demo("user").password);
    Reply reply = api().call_raw(verb::get, "/api/auth/me", "", {}, {{"Authorization", "Bearer " + token}});
    EXPECT_EQ(reply.result_int(), 200) << reply.body();
    // One extra character in front must be enough for a refusal, so a value that merely ends in a
    // good token does not pass.
    Reply wrong = api().call_raw(verb::get, "/api/auth/me", "", {}, {{"Authorization", "Bearer x" + token}});
    EXPECT_EQ(wrong.result_int(), 401);
}

// The session cookie stands between two others, so finding it takes skipping a pair before it and
// stopping at the semicolon after it.
TEST_F(Sessions, CookieAmongOthersIsFound) {
    const std::string token = api().login("user", demo("user").password);
    Reply reply
        = api().call_raw(verb::get, "/api/auth/me", "", {}, {{"Cookie", "theme=dark; auth_session=" + token + "; lang=en"}});
    EXPECT_EQ(reply.result_int(), 200) << reply.body();
}

TEST_F(Sessions, DatabaseKeepsOnlyAHashOfTheToken) {
    const std::string token = api().login("manager", demo("manager").password);
    db::Connection connection(server_->data_dir() + "/scheduler.db");
    db::Statement rows(connection, "SELECT token_hash FROM sessions");
    // No row may contain the token, but just one has to equal its hash. Without this flag an empty
    // table would pass the loop unnoticed.
    bool found_hash = false;
    while (rows.step()) {
        EXPECT_EQ(rows.column_text(0).find(token), std::string::npos);
        found_hash = found_hash || rows.column_text(0) == accounts::Auth::token_hash(token);
    }
    EXPECT_TRUE(found_hash);
    // Nowhere in the database files either (WAL included).
    for (const char* file : {"/scheduler.db", "/scheduler.db-wal"})
        EXPECT_EQ(read_file(server_->data_dir() + file).find(token), std::string::npos) << file;
}

TEST_F(Sessions, LogsHoldNoPasswordOrToken) {
    const std::string token = api().login("admin", demo("admin").password);
    api().call(verb::get, "/api/auth/me", std::nullopt, token);
    // This failed sign-in puts a wrong password into a request, and its 400 line is the last one
    // the test waits for.
    api().login_reply("admin", "Wrong#Password1");
    // Lines are written in batches: wait for the last request's.
    EXPECT_TRUE(server_->wait_for_stderr("POST /api/auth/login 400")) << server_->stderr_text();
    const std::string log = server_->stderr_text();
    // Shows that the log really holds the requests; the searches below would succeed on an empty
    // log as well.
    EXPECT_NE(log.find("POST /api/auth/login 200"), std::string::npos) << log;
    for (const std::string& secret : {token, demo("admin").password, std::string("Wrong#Password1")})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST(SessionSettings, SecureCookieSwitch) {
    // The switch is given at process start, so this case needs a server of its own; the shared one
    // must answer without "Secure".
    DemoProcess demo({"--secure-cookies"});
    Reply reply = demo.api.login_reply("user", demo.account("user").password);
    EXPECT_NE(std::string(reply[bhttp::field::set_cookie]).find("; Secure"), std::string::npos);
    EXPECT_EQ(demo.server.stop(), 0);
}

// Waiting a second or three is part of these cases; nothing here measures time.
TEST(SessionExpiry, IdleSessionEndsAndUseKeepsItAlive) {
    DemoProcess demo({"--session-idle-minutes", "0.05"});  // 3 s
    const Api& api = demo.api;
    const std::string used = demo.login("user");
    // This token is left untouched until the loop is over, so its idle time runs on while the
    // other session is being used.
    const std::string idle = demo.login("manager");
    // Used every 0.7 s for longer than the idle time: still open.
    for (int i = 0; i < 6; ++i) {
        // Six rounds of 0.7 s add up to 4.2 s, past the 3 s limit, while each single gap stays
        // well below it.
        std::this_thread::sleep_for(700ms);
        ASSERT_EQ(me_status(api, used), 200u) << "round " << i;
    }
    EXPECT_EQ(me_error(api, idle), "Your session has expired. Please sign in again.");
    EXPECT_EQ(me_status(api, idle), 401u);
    // 3.5 s without a request exceeds the 3 s limit, so the session that use had kept open now
    // ends too.
    std::this_thread::sleep_for(3500ms);
    EXPECT_EQ(me_error(api, used), "Your session has expired. Please sign in again.");
    EXPECT_EQ(me_status(api, used), 401u);
    EXPECT_EQ(demo.server.stop(), 0);
}

TEST(SessionExpiry, SessionEndsAtItsMaximumAgeEvenWhenUsed) {
    DemoProcess demo({"--session-max-hours", "0.001"});  // 3.6 s
    const Api& api = demo.api;
    const std::string token = demo.login("user");
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(me_status(api, token), 200u);
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(me_status(api, token), 200u);
    // The checks fall at about 1, 2 and 4 s after sign-in. The first two lie within the 3.6 s and
    // the last beyond it, so using the session did not move its end.
    std::this_thread::sleep_for(2000ms);
    EXPECT_EQ(me_error(api, token), "Your session has expired. Please sign in again.");
    EXPECT_EQ(demo.server.stop(), 0);
}

// The check the /ws upgrade will use: token to account, in the same process.
TEST(SessionLookup, TokenLeadsToItsAccount) {
    TempDir dir;
    // The lookup finds nothing for any name and the argument list is empty, so only the fields set
    // below depart from the defaults.
    config::Config config = config::parse({}, [](const std::string&) { return std::nullopt; }).config;
    // Port 0 lets the system pick a free port; start() returns the real one, which the client
    // needs.
    config.port = 0;
    config.data_dir = dir.str();
    config.seed_demo = true;
    Server server(config);
    const std::uint16_t port = server.start();
    // run() gets its own thread so that this one can send requests and query the same server
    // object directly.
    std::thread runner([&server] { server.run(); });

    const auto demo = read_demo_accounts(dir.str());
    Api api(port);
    const std::string token = api.login("multi", demo_account(demo, "multi").password);
    auto user = server.auth().user_for_token(token);
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->email, "multi");
    EXPECT_EQ(user->roles.size(), 3u);
    EXPECT_FALSE(server.auth().user_for_token(token + "x").has_value());
    EXPECT_FALSE(server.auth().user_for_token("").has_value());
    api.call(verb::post, "/api/auth/logout", json::object{}, token);
    // The sign-out went over HTTP, yet the direct lookup must see it at once.
    EXPECT_FALSE(server.auth().user_for_token(token).has_value());

    // stop() has to come before join(), which waits until run() returns.
    server.stop();
    runner.join();
}

}  // namespace
}  // namespace nimbrel::test
