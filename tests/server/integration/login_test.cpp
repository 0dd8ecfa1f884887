// Sign-in answers and the user record as the client reads it.
#include "support/demo_server.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace nimbrel::test {
namespace {

namespace bhttp = boost::beast::http;
namespace json = boost::json;
using bhttp::verb;

// The same text is expected for a wrong password and for an unknown account, so the answer does
// not tell a caller whether the name exists.
constexpr const char* wrong_credentials = "The user name or password is incorrect.";

// One row of the sign-in table. The name becomes part of the test name, so it must be unique and
// hold only characters gtest accepts there. When raw_body is filled, email and password are
// ignored.
struct LoginCase {
    std::string name;
    std::string email;
    std::string password;  // "{password}" stands for the demo user's password
    std::string raw_body;  // used instead when not empty
    unsigned status;
    std::string error;  // the whole message, for refusals
};

// The name is matched without regard to case or outer blanks, but the password is taken exactly:
// "{password} " becomes the real password plus one blank and must be refused. The last four rows
// need raw_body because login_reply takes two texts and so cannot leave out a field, send a number
// or send something other than an object.
const LoginCase login_cases[] = {
    {"RightPassword", "user", "{password}", "", 200, ""},
    {"NameInOtherCase", "USER", "{password}", "", 200, ""},
    {"BlanksAroundName", "  user ", "{password}", "", 200, ""},
    {"WrongPassword", "user", "Wrong#Pass1", "", 400, wrong_credentials},
    {"UnknownAccount", "nobody.here", "Wrong#Pass1", "", 400, wrong_credentials},
    {"UnknownAccountWithRealPassword", "nobody.here", "{password}", "", 400, wrong_credentials},
    {"PasswordWithExtraBlank", "user", "{password} ", "", 400, wrong_credentials},
    {"EmptyPassword", "user", "", "", 400, "Please enter your user name and password."},
    {"EmptyName", "", "{password}", "", 400, "Please enter your user name and password."},
    {"MissingPassword", "", "", R"({"email":"user"})", 400, "The field \"password\" is missing."},
    {"NumberAsName", "", "", R"({"email":5,"password":"x"})", 400, "The field \"email\" must be text."},
    {"ArrayBody", "", "", R"(["user","x"])", 400, "The request body must be a JSON object."},
    {"NotJson", "", "", "email=user&password=x", 400, "The request body is not valid JSON."},
};

// The gtest base is handed to WithDemoServer as a template argument, so one fixture offers both
// the demo server and GetParam().
class Login : public WithDemoServer<testing::TestWithParam<LoginCase>> { };

// Sends the row's raw body or its name and password, then compares the status first and the body
// and cookie after it.
TEST_P(Login, AnswersAsTheTableSays) {
    const auto& c = GetParam();
    Reply reply;
    if (!c.raw_body.empty()) {
        reply = api().call_json(verb::post, "/api/auth/login", c.raw_body);
    } else {
        std::string password = c.password;
        // The placeholder is 10 characters long, braces included, and just those are replaced.
        // Text around it stays, which is how the row with the extra blank keeps its blank. A
        // password without the placeholder goes out as written.
        if (auto at = password.find("{password}"); at != std::string::npos) password.replace(at, 10, demo("user").password);
        reply = api().login_reply(c.email, password);
    }
    // A fatal check, because the lines below read the body according to the expected status. The
    // body is printed to show what the server said instead.
    ASSERT_EQ(reply.result_int(), c.status) << reply.body();
    json::value body = json::parse(reply.body());
    if (c.status == 200) {
        EXPECT_EQ(body.at_pointer("/user/email"), "user");
        EXPECT_TRUE(reply.find(bhttp::field::set_cookie) != reply.end());
    } else {
        // The whole object is compared, so an additional key beside "error" fails too. The outer
        // parentheses keep the macro from splitting the braces at their comma.
        EXPECT_EQ(body, (json::value{{"error", c.error}}));
        // A refused sign-in must not hand out a cookie.
        EXPECT_TRUE(reply.find(bhttp::field::set_cookie) == reply.end());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Login, testing::ValuesIn(login_cases), [](const auto& info) { return info.param.name; });

using UserRecord = WithDemoServer<>;

// Keys and types exactly as the client reads them.
void expect_client_shape(const json::value& user, bool with_avatar) {
    // The keys are gathered into a set and compared as a whole, so a missing key and an unexpected
    // one both fail, whatever their order in the answer.
    std::set<std::string> keys;
    for (const auto& item : user.as_object()) keys.insert(std::string(item.key()));
    std::set<std::string> expected = {"id", "email", "name", "role", "roles", "createdAt", "mustChangePassword"};
    // The avatar key is left out of the record when there is no avatar, so the caller says whether
    // to expect it.
    if (with_avatar) expected.insert("avatarUrl");
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(user.at("id").is_string());
    EXPECT_TRUE(user.at("email").is_string());
    EXPECT_TRUE(user.at("name").is_string());
    EXPECT_TRUE(user.at("mustChangePassword").is_bool());
    // regex_match must cover the whole text: "2024-05-01T09:30:00.000Z" passes, while the same
    // time without its three millisecond digits or the final Z does not.
    EXPECT_TRUE(
        std::regex_match(std::string(user.at("createdAt").as_string()), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
        << user.at("createdAt");
    const std::set<std::string> role_names = {"ADMIN", "MANAGER", "USER"};
    EXPECT_TRUE(role_names.count(std::string(user.at("role").as_string())));
    // The active role must be one of the roles held. An empty list fails as well, since the flag
    // then stays false.
    bool holds_active = false;
    for (const auto& r : user.at("roles").as_array()) {
        EXPECT_TRUE(role_names.count(std::string(r.as_string()))) << r;
        holds_active = holds_active || r == user.at("role");
    }
    EXPECT_TRUE(holds_active);
}

// Checks the record in three answers: sign-in, the account's own record and the user listing. The
// first two must be equal, so the client can use either.
TEST_F(UserRecord, EveryAnswerCarriesTheClientShape) {
    Reply login = api().login_reply("multi", demo("multi").password);
    expect_client_shape(json_of(login).at("user"), false);
    // The session is read from the answer's body, not from the cookie header, and is passed to
    // later calls as their last argument.
    const std::string session(json_of(login).at_pointer("/sessionCookie/value").as_string());
    EXPECT_EQ(json_of(login).at("user"), json_of(api().call(verb::get, "/api/auth/me", std::nullopt, session)).at("user"));
    EXPECT_EQ(json_of(login).at_pointer("/user/roles"), (json::value{"ADMIN", "MANAGER", "USER"}));

    Reply users = api().call(verb::get, "/api/auth/users", std::nullopt, token("admin"));
    ASSERT_EQ(users.result_int(), 200);
    std::set<std::string> emails;
    // Held in a named value so that the references used by the loop stay valid until it ends.
    const json::value listing = json_of(users);
    for (const auto& user : listing.at("users").as_array()) {
        // Accounts in the listing may or may not have an avatar, so the expectation follows the
        // record itself; the other keys are still checked strictly.
        expect_client_shape(user, user.as_object().contains("avatarUrl"));
        emails.insert(std::string(user.at("email").as_string()));
    }
    // Looks for the demo names instead of comparing the full set, so further accounts in the
    // listing do no harm.
    for (const char* demo_email : {"admin", "manager", "user", "multi", "newcomer"}) EXPECT_TRUE(emails.count(demo_email));
}

// Signs in with each account the fixture holds in demo_ and compares the record with the values
// stored there.
TEST_F(UserRecord, DemoAccountsMatchTheirFile) {
    for (const auto& account : *demo_) {
        Reply reply = api().login_reply(account.email, account.password);
        ASSERT_EQ(reply.result_int(), 200) << account.email << ": " << reply.body();
        const json::value user = json_of(reply).at("user");
        EXPECT_EQ(user.at("name"), account.name.c_str());
        EXPECT_EQ(user.at("role"), account.role.c_str());
        EXPECT_EQ(user.at("mustChangePassword").as_bool(), account.must_change_password);
        EXPECT_EQ(user.at("roles").as_array().size(), account.roles.size());
    }
    // The newcomer stands for an account still on the initial password, so its stored password and
    // its must-change flag have to agree.
    EXPECT_EQ(demo("newcomer").password, initial_password);
    EXPECT_TRUE(demo("newcomer").must_change_password);
}

TEST_F(UserRecord, SwitchingRoleChangesTheActiveRoleOnly) {
    // On an account of its own, so the demo "multi" stays as it is.
    const std::string nickname = unique_nickname("switcher");
    // The account is created as ADMIN and then given USER as a second role, because switching
    // needs another role to switch to.
    const std::string id(api().create_user(token("admin"), nickname, "ADMIN").at("id").as_string());
    ASSERT_EQ(api()
                  .call(verb::post, "/api/auth/users/" + id + "/roles", json::value{{"roles", {"ADMIN", "USER"}}}, token("admin"))
                  .result_int(),
              200);
    const std::string session = api().login(nickname, initial_password);
    Reply reply = api().call(verb::post, "/api/auth/switch-role", json::value{{"role", "USER"}}, session);
    ASSERT_EQ(reply.result_int(), 200) << reply.body();
    EXPECT_EQ(json_of(reply).at_pointer("/user/role"), "USER");
    // Both roles remain, in their former order; just the active one has moved.
    EXPECT_EQ(json_of(reply).at_pointer("/user/roles"), (json::value{"ADMIN", "USER"}));
    // The active role now decides: the administration is closed to it.
    EXPECT_EQ(api().call(verb::get, "/api/auth/users", std::nullopt, session).result_int(), 403);
    // Asked again with the same session, to show that the switch was stored and was not merely
    // echoed in the answer.
    EXPECT_EQ(json_of(api().call(verb::get, "/api/auth/me", std::nullopt, session)).at_pointer("/user/role"), "USER");
}

// Saves one good name, then tries several bad ones and checks at the end that the good one is
// still there.
TEST_F(UserRecord, ProfileNameIsTrimmedAndChecked) {
    const std::string nickname = unique_nickname("profile");
    api().create_user(token("admin"), nickname);
    const std::string session = api().login(nickname, initial_password);
    // Outer blanks go and the inner one stays: "  Ana Lima " is saved as "Ana Lima".
    Reply saved = api().call(verb::patch, "/api/auth/me/profile", json::value{{"name", "  Ana Lima "}}, session);
    ASSERT_EQ(saved.result_int(), 200) << saved.body();
    EXPECT_EQ(json_of(saved).at_pointer("/user/name"), "Ana Lima");
    expect_client_shape(json_of(saved).at("user"), false);

    // A name of blanks is empty once trimmed, null counts as a missing field, and 101 letters are
    // one above the limit of 100.
    for (const auto& [body, message] : std::vector<std::pair<std::string, std::string>>{
             {R"({"name":"   "})", "The name cannot be empty."},
             {R"({"name":null})", "The field \"name\" is missing."},
             {R"({"name":["Ana"]})", "The field \"name\" must be text."},
             {"{\"name\":\"" + std::string(101, 'a') + "\"}", "The name is too long (at most 100 characters)."},
         }) {
        Reply refused = api().call_json(verb::patch, "/api/auth/me/profile", body, session);
        EXPECT_EQ(refused.result_int(), 400) << body;
        EXPECT_EQ(json_of(refused), (json::value{{"error", message}})) << body;
    }
    // None of the refused requests may have touched the saved name.
    EXPECT_EQ(json_of(api().call(verb::get, "/api/auth/me", std::nullopt, session)).at_pointer("/user/name"), "Ana Lima");
}

}  // namespace
}  // namespace nimbrel::test
