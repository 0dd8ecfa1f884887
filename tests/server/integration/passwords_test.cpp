// Changing one's own password (the rules of the change-password page), the
// reset by the administration and the checks on new accounts.
#include "support/demo_server.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace nimbrel::test {
namespace {

namespace bhttp = boost::beast::http;
namespace json = boost::json;
using bhttp::verb;

// One attempt to change the password. The placeholder may stand in next as well, which is how the
// row with an unchanged password is written.
struct ChangeCase {
    std::string name;
    std::string current;  // "{initial}" stands for the initial password
    std::string next;
    unsigned status;
    std::string error;  // the whole message, for refusals
};

// Must match the server's list character for character, because it is built into whole messages
// that are compared exactly.
const std::string special_list = "!@#$%^&*(),.?\":{}|<>";

// Most rows break one rule and keep the others, so the message shows which rule fired. "Abcdef1!"
// has exactly 8 characters and "Abcde1!" has 7; 4 + 125 = 129 is one above the maximum. "abcdefgh"
// lacks three things, which are joined in one sentence. The row with letters outside ASCII has six
// letters of two bytes each plus "1!"; its literal is split because the 1 would otherwise be read
// as part of the hex escape before it.
const ChangeCase change_cases[] = {
    {"MeetsEveryRule", "{initial}", "Better#Pass1", 200, ""},
    {"CaretCountsAsSpecial", "{initial}", "Caret^only1a", 200, ""},
    {"BraceCountsAsSpecial", "{initial}", "Brace{only1a", 200, ""},
    {"ExactlyEightCharacters", "{initial}", "Abcdef1!", 200, ""},
    {"SevenCharacters", "{initial}", "Abcde1!", 400, "The password must be at least 8 characters long."},
    {"NoUppercase", "{initial}", "lower#case1", 400, "The password must contain at least one uppercase letter."},
    {"NoLowercase", "{initial}", "UPPER#CASE1", 400, "The password must contain at least one lowercase letter."},
    {"NoDigit", "{initial}", "No#Digits!", 400, "The password must contain at least one number."},
    {"NoSpecial", "{initial}", "NoSpecial12", 400,
     "The password must contain at least one special character (" + special_list + ")."},
    {"UnderscoreIsNotSpecial", "{initial}", "Under_score1", 400,
     "The password must contain at least one special character (" + special_list + ")."},
    {"LettersOutsideAsciiDoNotCount", "{initial}",
     "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC"
     "1!",
     400, "The password must contain at least one uppercase letter and one lowercase letter."},
    {"SeveralMissing", "{initial}", "abcdefgh", 400,
     "The password must contain at least one uppercase letter, one number and one special character (" + special_list + ")."},
    {"TooLong", "{initial}", "Aa1!" + std::string(125, 'x'), 400, "The password must be at most 128 characters long."},
    {"SameAsCurrent", "{initial}", "{initial}", 400, "The new password must be different from the current password."},
    {"WrongCurrent", "Lumo@508", "Better#Pass1", 400, "The current password is incorrect."},
    {"EmptyCurrent", "", "Better#Pass1", 400, "Please enter your current password."},
    {"EmptyNew", "{initial}", "", 400, "Please enter a new password."},
};

// Replaces the placeholder only when it is the whole text, unlike the sign-in table, where it may
// be part of a longer one. An empty text passes through unchanged for the rows that test it.
std::string with_initial(std::string text) { return text == "{initial}" ? std::string(initial_password) : text; }

class ChangePassword : public WithDemoServer<testing::TestWithParam<ChangeCase>> { };

// Changes the password from one of two sessions, then checks the flag, both passwords and the
// other session. After a refusal all of them must be as before.
TEST_P(ChangePassword, FollowsTheRulesOfTheChangePasswordPage) {
    const auto& c = GetParam();
    // A fresh account for each row, since a successful change would spoil the initial password for
    // the next one.
    const std::string nickname = unique_nickname("changer");
    api().create_user(token("admin"), nickname);
    const std::string session = api().login(nickname, initial_password);
    // A second session of the same account, kept aside to see whether the change ends it.
    const std::string other_device = api().login(nickname, initial_password);
    const std::string current = with_initial(c.current);
    const std::string next = with_initial(c.next);

    Reply reply = api().call(verb::post, "/api/auth/me/change-password",
                             json::value{{"currentPassword", current}, {"newPassword", next}}, session);
    ASSERT_EQ(reply.result_int(), c.status) << reply.body();
    // Asked before the branch because the session that sent the request has to go on working in
    // either case.
    Reply me = api().call(verb::get, "/api/auth/me", std::nullopt, session);
    ASSERT_EQ(me.result_int(), 200);
    if (c.status == 200) {
        EXPECT_EQ(json_of(reply).at_pointer("/user/mustChangePassword"), false);
        EXPECT_EQ(json_of(me).at_pointer("/user/mustChangePassword"), false);
        // The old password must stop working as soon as the new one is accepted.
        EXPECT_EQ(api().login_reply(nickname, initial_password).result_int(), 400);
        EXPECT_EQ(api().login_reply(nickname, next).result_int(), 200);
        // Other sessions of the account end; this one goes on.
        EXPECT_EQ(api().call(verb::get, "/api/auth/me", std::nullopt, other_device).result_int(), 401);
    } else {
        EXPECT_EQ(json_of(reply), (json::value{{"error", c.error}}));
        // A new account starts with this flag set, and a refused change must not clear it.
        EXPECT_EQ(json_of(me).at_pointer("/user/mustChangePassword"), true);
        EXPECT_EQ(api().login_reply(nickname, initial_password).result_int(), 200);
        EXPECT_EQ(api().call(verb::get, "/api/auth/me", std::nullopt, other_device).result_int(), 200);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ChangePassword, testing::ValuesIn(change_cases),
                         [](const auto& info) { return info.param.name; });

using ResetPassword = WithDemoServer<>;

// Gives an account a password of its own, has the manager reset it and checks that the password
// and the session from before are both gone.
TEST_F(ResetPassword, GivesTheInitialPasswordAndEndsTheAccountsSessions) {
    const std::string nickname = unique_nickname("forgetful");
    const std::string id(api().create_user(token("admin"), nickname).at("id").as_string());
    const std::string first = api().login(nickname, initial_password);
    // Without this change the reset would have nothing to show: the account would still have the
    // initial password and the must-change flag that the reset is expected to bring back.
    ASSERT_EQ(api()
                  .call(verb::post, "/api/auth/me/change-password",
                        json::value{{"currentPassword", initial_password}, {"newPassword", "Mine#Own2024"}}, first)
                  .result_int(),
              200);

    // The password in the request is not the one the account gets: the sign-in further down works
    // with the initial password. "typed-by-admin" would also break the rules for uppercase letters
    // and digits, yet the reset is answered with 200.
    Reply reset = api().call(verb::patch, "/api/auth/users/" + id + "/password", json::value{{"password", "typed-by-admin"}},
                             token("manager"));
    ASSERT_EQ(reset.result_int(), 200) << reset.body();
    EXPECT_EQ(json_of(reset).at_pointer("/user/mustChangePassword"), true);
    EXPECT_FALSE(json_of(reset).at("message").as_string().empty());
    // The session opened before the reset has ended, so a reset also signs the account out.
    EXPECT_EQ(api().call(verb::get, "/api/auth/me", std::nullopt, first).result_int(), 401);
    EXPECT_EQ(api().login_reply(nickname, "Mine#Own2024").result_int(), 400);
    Reply again = api().login_reply(nickname, initial_password);
    ASSERT_EQ(again.result_int(), 200);
    EXPECT_EQ(json_of(again).at_pointer("/user/mustChangePassword"), true);
}

// Starts a server process of its own, because the setting is given on the command line when the
// program starts.
TEST(InitialPassword, IsASetting) {
    DemoProcess demo({"--initial-password", "Harbor#Lights9"});
    EXPECT_EQ(demo.account("newcomer").password, "Harbor#Lights9");
    // An account created after the start must get the password from the flag, just like the demo
    // newcomer.
    demo.api.create_user(demo.login("admin"), "set.by.flag");
    EXPECT_EQ(demo.api.login_reply("set.by.flag", "Harbor#Lights9").result_int(), 200);
    // The usual initial password must no longer open the account, so the flag replaces it instead
    // of adding a second one.
    EXPECT_EQ(demo.api.login_reply("set.by.flag", initial_password).result_int(), 400);
    EXPECT_EQ(demo.server.stop(), 0);
}

// The program has to refuse to start with exit code 1 and name the reason on its error output.
// "short" has five characters and no uppercase letter, digit or special character.
TEST(InitialPassword, MustMeetThePasswordRules) {
    TempDir dir;
    RunResult result = run_server_program({"--port", "0", "--data-dir", dir.str(), "--initial-password", "short"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("the initial password does not meet the password rules"), std::string::npos) << result.err;
}

// One request to create an account. The error is the whole message and stays empty for rows that
// expect 201.
struct CreateCase {
    std::string name;
    std::string body;
    unsigned status;
    std::string error;
};

// The nicknames are fixed, and the rows with 201 really create them, so they must differ from one
// another and from the demo accounts. "ADMIN" clashes with the demo "admin" because case is
// ignored, and the message repeats it as typed. Lengths are checked after trimming: "  J" counts
// as one character.
const CreateCase create_cases[] = {
    {"NicknameWithDot", R"({"name":"John Doe","nickname":"john.doe","role":"USER"})", 201, ""},
    {"NameAndNicknameTrimmed", R"({"name":"  Jo ","nickname":" jo_2 ","role":"USER"})", 201, ""},
    {"RoleDefaultsToUser", R"({"name":"No Role","nickname":"no.role"})", 201, ""},
    {"NicknameTakenInOtherCase", R"({"name":"Admin Two","nickname":"ADMIN","role":"USER"})", 409,
     "The nickname \"ADMIN\" is already taken."},
    {"NicknameWithBlank", R"({"name":"John Doe","nickname":"john doe","role":"USER"})", 400,
     "The nickname may only hold letters, numbers, dots and underscores."},
    {"NicknameOfOneLetter", R"({"name":"John Doe","nickname":"j","role":"USER"})", 400,
     "The nickname must be at least 2 characters."},
    {"NameOfBlanksAndOneLetter", R"({"name":"  J","nickname":"jj","role":"USER"})", 400,
     "The name must be at least 2 characters."},
    {"MissingName", R"({"nickname":"x.y","role":"USER"})", 400, "The field \"name\" is missing."},
    {"MissingNickname", R"({"name":"X Y","role":"USER"})", 400, "The nickname is required."},
    {"UnknownRole", R"({"name":"X Y","nickname":"x.y","role":"OWNER"})", 400,
     "\"OWNER\" is not a role. The roles are ADMIN, MANAGER and USER."},
    {"NotAnObject", R"("john")", 400, "The request body must be a JSON object."},
    {"Malformed", R"({"name":)", 400, "The request body is not valid JSON."},
};

class CreateAccount : public WithDemoServer<testing::TestWithParam<CreateCase>> { };

TEST_P(CreateAccount, ChecksTheFields) {
    const auto& c = GetParam();
    // The body is sent as text, which lets the table hold broken JSON and bodies that are not
    // objects.
    Reply reply = api().call_json(verb::post, "/api/auth/users", c.body, token("admin"));
    ASSERT_EQ(reply.result_int(), c.status) << reply.body();
    if (c.status == 201) {
        const json::value user = json_of(reply).at("user");
        EXPECT_EQ(user.at("mustChangePassword"), true);
        // The email field of the answer is the name to sign in with, and the new account must
        // accept the initial password straight away.
        EXPECT_EQ(api().login_reply(std::string(user.at("email").as_string()), initial_password).result_int(), 200);
    } else {
        EXPECT_EQ(json_of(reply), (json::value{{"error", c.error}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CreateAccount, testing::ValuesIn(create_cases), [](const auto& info) { return info.param.name; });

// A row gives the request and the state expected afterwards. For refusals that state is the one
// from before the request.
struct RolesCase {
    std::string name;
    std::string body;
    unsigned status;
    std::string roles_after;  // JSON of the account's roles afterwards
    std::string role_after;
};

// The account starts as an ADMIN with the roles ADMIN and USER, ADMIN active.
const RolesCase roles_cases[] = {
    {"KeepsActiveRoleWhenStillHeld", R"({"roles":["USER","ADMIN"]})", 200, R"(["USER","ADMIN"])", "ADMIN"},
    {"ActiveRoleFallsToTheFirstWhenRemoved", R"({"roles":["MANAGER","USER"]})", 200, R"(["MANAGER","USER"])", "MANAGER"},
    {"DuplicatesAreDropped", R"({"roles":["USER","USER"]})", 200, R"(["USER"])", "USER"},
    {"EmptyListRefused", R"({"roles":[]})", 400, R"(["ADMIN","USER"])", "ADMIN"},
    {"UnknownRoleRefused", R"({"roles":["USER","GOD"]})", 400, R"(["ADMIN","USER"])", "ADMIN"},
    {"NotAListRefused", R"({"roles":"USER"})", 400, R"(["ADMIN","USER"])", "ADMIN"},
};

class SetRoles : public WithDemoServer<testing::TestWithParam<RolesCase>> { };

// Brings the account to the known starting state, sends the row's request and reads the outcome
// from the user listing.
TEST_P(SetRoles, ReplacesTheRolesOrChangesNothing) {
    const auto& c = GetParam();
    const std::string id(api().create_user(token("admin"), unique_nickname("roles"), "ADMIN").at("id").as_string());
    const std::string path = "/api/auth/users/" + id + "/roles";
    // Sets the two roles that the refused rows expect to find unchanged. It is a fatal check
    // because the table means nothing without that start.
    ASSERT_EQ(api().call(verb::post, path, json::value{{"roles", {"ADMIN", "USER"}}}, token("admin")).result_int(), 200);
    Reply reply = api().call_json(verb::post, path, c.body, token("admin"));
    EXPECT_EQ(reply.result_int(), c.status) << reply.body();
    // The listing shows what was stored, so a refused request that still changed something would
    // be noticed.
    const json::value listing = json_of(api().call(verb::get, "/api/auth/users", std::nullopt, token("admin")));
    // Without this flag a listing that lacks the account would skip the checks in the loop and the
    // test would pass.
    bool found = false;
    for (const auto& user : listing.at("users").as_array()) {
        if (user.at("id").as_string() != id) continue;
        // JSON arrays are compared in order, so the roles must come back in the order they were
        // sent, with repeats dropped: USER, USER becomes USER.
        EXPECT_EQ(user.at("roles"), json::parse(c.roles_after));
        // ADMIN stays active while it is still in the list, even in second place. Once it is
        // removed the first role takes over, so MANAGER, USER makes MANAGER active.
        EXPECT_EQ(user.at("role"), c.role_after.c_str());
        found = true;
    }
    EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(Table, SetRoles, testing::ValuesIn(roles_cases), [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace nimbrel::test
