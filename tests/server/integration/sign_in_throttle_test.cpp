// Failed sign-ins are limited per account name and per client address: once
// over the limit, sign-in answers 429 with Retry-After, whatever the password.
#include "support/demo_server.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace nimbrel::test {
namespace {

namespace bhttp = boost::beast::http;
namespace json = boost::json;

constexpr const char* wrong_password = "Wrong#Pass1";
constexpr long window_seconds = 15 * 60;

// The Retry-After seconds of a 429; fails the test when the answer is not one.
long expect_throttled(const Reply& reply) {
    EXPECT_EQ(reply.result_int(), 429) << reply.body();
    EXPECT_TRUE(reply.find(bhttp::field::set_cookie) == reply.end());
    const std::string message(json::parse(reply.body()).at("error").as_string());
    EXPECT_EQ(message.rfind("Too many failed sign-in attempts. Try again in ", 0), 0u) << message;
    const std::string_view retry_after = reply[bhttp::field::retry_after];
    long seconds = 0;
    auto [end, ec] = std::from_chars(retry_after.data(), retry_after.data() + retry_after.size(), seconds);
    EXPECT_TRUE(ec == std::errc{} && end == retry_after.data() + retry_after.size()) << "Retry-After: " << retry_after;
    EXPECT_GT(seconds, 0);
    EXPECT_LE(seconds, window_seconds);
    return seconds;
}

class SignInThrottle : public WithDemoServer<> {
protected:
    // A USER of its own with the initial password, so that locking it out
    // disturbs no other case.
    static std::string new_account() {
        const std::string nickname = unique_nickname("locked");
        api().create_user(token("admin"), nickname);
        return nickname;
    }
};

TEST_F(SignInThrottle, FiveFailuresForOneNameRefuseTheNextSignInEvenWithTheRightPassword) {
    const std::string name = new_account();
    // The name counts however it is typed (case, blanks), as sign-in reads it.
    const std::string spellings[] = {name, "  " + name, name + " "};
    for (int i = 0; i < 5; ++i) {
        std::string typed = spellings[i % 3];
        if (i == 3) std::transform(typed.begin(), typed.end(), typed.begin(), ::toupper);
        Reply reply = api().login_reply(typed, wrong_password);
        ASSERT_EQ(reply.result_int(), 400) << i << ": " << reply.body();
    }
    expect_throttled(api().login_reply(name, initial_password));
    expect_throttled(api().login_reply(name, wrong_password));
    // Another account is not affected.
    EXPECT_EQ(api().login_reply("user", demo("user").password).result_int(), 200);
}

TEST_F(SignInThrottle, ASuccessfulSignInClearsTheCountOfItsName) {
    const std::string name = new_account();
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 4; ++i) ASSERT_EQ(api().login_reply(name, wrong_password).result_int(), 400);
        ASSERT_EQ(api().login_reply(name, initial_password).result_int(), 200) << "round " << round;
    }
}

TEST(SignInThrottleByAddress, TwentyFailuresFromOneAddressRefuseEveryName) {
    DemoProcess demo({});
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(demo.api.login_reply("nobody." + std::to_string(i), wrong_password).result_int(), 400) << i;
    expect_throttled(demo.api.login_reply("user", demo.account("user").password));
    EXPECT_EQ(demo.server.stop(), 0);
}

}  // namespace
}  // namespace nimbrel::test
