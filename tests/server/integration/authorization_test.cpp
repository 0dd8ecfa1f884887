// Who may call which account endpoint: one table of caller, endpoint and the
// account it is about, against the real program with its demo accounts.
#include "support/demo_server.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

namespace nimbrel::test {
namespace {

namespace bhttp = boost::beast::http;
namespace json = boost::json;
using bhttp::verb;

// Who sends the request: one of the demo accounts, or nobody signed in. token_of turns it into a
// session.
enum class Caller { anonymous, user, manager, admin };
// The account in the path: the caller's own, a new one of some role, or none.
enum class Target { none, self, new_user, new_manager, new_admin, missing };

// One request and the exact status it must get. A status from 400 up also makes the test check the
// error text and, where an account is in the path, that its record is unchanged.
struct MatrixCase {
    std::string name;
    Caller caller;
    verb method;
    std::string path;  // "{id}" stands for the target's id
    Target target;
    std::string body;  // JSON; "{nick}" stands for a fresh nickname; empty: no body
    unsigned status;
};

// Rules the rows pin down: without a session the answer is 401, except for logout; managers
// create, reset and delete plain users only; roles are set by administrators only; nobody resets,
// deletes or changes the roles of their own account through the administration. The rows share the
// demo accounts, so a new row that succeeds on the caller's own account must leave it able to
// serve the others.
const MatrixCase matrix[] = {
    {"MeAnonymous", Caller::anonymous, verb::get, "/api/auth/me", Target::none, "", 401},
    {"MeUser", Caller::user, verb::get, "/api/auth/me", Target::none, "", 200},
    {"MeManager", Caller::manager, verb::get, "/api/auth/me", Target::none, "", 200},
    {"MeAdmin", Caller::admin, verb::get, "/api/auth/me", Target::none, "", 200},
    {"LogoutAnonymous", Caller::anonymous, verb::post, "/api/auth/logout", Target::none, "{}", 200},
    {"SwitchRoleAnonymous", Caller::anonymous, verb::post, "/api/auth/switch-role", Target::none, R"({"role":"USER"})", 401},
    {"SwitchRoleToHeldRole", Caller::user, verb::post, "/api/auth/switch-role", Target::none, R"({"role":"USER"})", 200},
    {"SwitchRoleToRoleNotHeld", Caller::user, verb::post, "/api/auth/switch-role", Target::none, R"({"role":"ADMIN"})", 403},
    {"SwitchRoleManagerToUserNotHeld", Caller::manager, verb::post, "/api/auth/switch-role", Target::none, R"({"role":"USER"})",
     403},
    {"SwitchRoleToUnknownRole", Caller::user, verb::post, "/api/auth/switch-role", Target::none, R"({"role":"ROOT"})", 400},
    {"ProfileAnonymous", Caller::anonymous, verb::patch, "/api/auth/me/profile", Target::none, R"({"name":"X Y"})", 401},
    {"ProfileOwn", Caller::user, verb::patch, "/api/auth/me/profile", Target::none, R"({"name":"Uma User"})", 200},
    {"ChangePasswordAnonymous", Caller::anonymous, verb::post, "/api/auth/me/change-password", Target::none,
     R"({"currentPassword":"Lumo@507","newPassword":"Better#Pass1"})", 401},
    {"AvatarAnonymous", Caller::anonymous, verb::post, "/api/upload/avatar", Target::none, "", 401},

    {"ListAnonymous", Caller::anonymous, verb::get, "/api/auth/users", Target::none, "", 401},
    {"ListUser", Caller::user, verb::get, "/api/auth/users", Target::none, "", 403},
    {"ListManager", Caller::manager, verb::get, "/api/auth/users", Target::none, "", 200},
    {"ListAdmin", Caller::admin, verb::get, "/api/auth/users", Target::none, "", 200},

    {"CreateAnonymous", Caller::anonymous, verb::post, "/api/auth/users", Target::none,
     R"({"name":"New One","nickname":"{nick}","role":"USER"})", 401},
    {"CreateUserAsUser", Caller::user, verb::post, "/api/auth/users", Target::none,
     R"({"name":"New One","nickname":"{nick}","role":"USER"})", 403},
    {"CreateUserAsManager", Caller::manager, verb::post, "/api/auth/users", Target::none,
     R"({"name":"New One","nickname":"{nick}","role":"USER"})", 201},
    {"CreateManagerAsManager", Caller::manager, verb::post, "/api/auth/users", Target::none,
     R"({"name":"New One","nickname":"{nick}","role":"MANAGER"})", 403},
    {"CreateAdminAsManager", Caller::manager, verb::post, "/api/auth/users", Target::none,
     R"({"name":"New One","nickname":"{nick}","role":"ADMIN"})", 403},
    {"CreateUserAsAdmin", Caller::admin, verb::post, "/api/auth/users", Target::none,
     R"({"name":"New One","nickname":"{nick}","role":"USER"})", 201},
    {"CreateManagerAsAdmin", Caller::admin, verb::post, "/api/auth/users", Target::none,
     R"({"name":"New One","nickname":"{nick}","role":"MANAGER"})", 201},
    {"CreateAdminAsAdmin", Caller::admin, verb::post, "/api/auth/users", Target::none,
     R"({"name":"New One","nickname":"{nick}","role":"ADMIN"})", 201},

    {"RolesAnonymous", Caller::anonymous, verb::post, "/api/auth/users/{id}/roles", Target::new_user,
     R"({"roles":["USER","MANAGER"]})", 401},
    {"RolesAsUser", Caller::user, verb::post, "/api/auth/users/{id}/roles", Target::new_user, R"({"roles":["USER","MANAGER"]})",
     403},
    {"RolesAsManager", Caller::manager, verb::post, "/api/auth/users/{id}/roles", Target::new_user,
     R"({"roles":["USER","MANAGER"]})", 403},
    {"RolesAsManagerGrantingAdmin", Caller::manager, verb::post, "/api/auth/users/{id}/roles", Target::new_user,
     R"({"roles":["ADMIN"]})", 403},
    {"RolesAsAdmin", Caller::admin, verb::post, "/api/auth/users/{id}/roles", Target::new_user, R"({"roles":["USER","MANAGER"]})",
     200},
    {"RolesOfAnotherAdminAsAdmin", Caller::admin, verb::post, "/api/auth/users/{id}/roles", Target::new_admin,
     R"({"roles":["USER"]})", 200},
    {"RolesOwnAsAdmin", Caller::admin, verb::post, "/api/auth/users/{id}/roles", Target::self, R"({"roles":["USER"]})", 403},
    {"RolesOfMissingAccount", Caller::admin, verb::post, "/api/auth/users/{id}/roles", Target::missing, R"({"roles":["USER"]})",
     404},

    {"ResetAnonymous", Caller::anonymous, verb::patch, "/api/auth/users/{id}/password", Target::new_user,
     R"({"password":"whatever1"})", 401},
    {"ResetAsUser", Caller::user, verb::patch, "/api/auth/users/{id}/password", Target::new_user, R"({"password":"whatever1"})",
     403},
    {"ResetUserAsManager", Caller::manager, verb::patch, "/api/auth/users/{id}/password", Target::new_user,
     R"({"password":"whatever1"})", 200},
    {"ResetManagerAsManager", Caller::manager, verb::patch, "/api/auth/users/{id}/password", Target::new_manager,
     R"({"password":"whatever1"})", 403},
    {"ResetAdminAsManager", Caller::manager, verb::patch, "/api/auth/users/{id}/password", Target::new_admin,
     R"({"password":"whatever1"})", 403},
    {"ResetOwnAsManager", Caller::manager, verb::patch, "/api/auth/users/{id}/password", Target::self,
     R"({"password":"whatever1"})", 403},
    {"ResetManagerAsAdmin", Caller::admin, verb::patch, "/api/auth/users/{id}/password", Target::new_manager,
     R"({"password":"whatever1"})", 200},
    {"ResetOwnAsAdmin", Caller::admin, verb::patch, "/api/auth/users/{id}/password", Target::self, R"({"password":"whatever1"})",
     403},
    {"ResetMissingAccount", Caller::admin, verb::patch, "/api/auth/users/{id}/password", Target::missing,
     R"({"password":"whatever1"})", 404},

    {"DeleteAnonymous", Caller::anonymous, verb::delete_, "/api/auth/users/{id}", Target::new_user, "", 401},
    {"DeleteAsUser", Caller::user, verb::delete_, "/api/auth/users/{id}", Target::new_user, "", 403},
    {"DeleteUserAsManager", Caller::manager, verb::delete_, "/api/auth/users/{id}", Target::new_user, "", 200},
    {"DeleteManagerAsManager", Caller::manager, verb::delete_, "/api/auth/users/{id}", Target::new_manager, "", 403},
    {"DeleteAdminAsManager", Caller::manager, verb::delete_, "/api/auth/users/{id}", Target::new_admin, "", 403},
    {"DeleteOwnAsManager", Caller::manager, verb::delete_, "/api/auth/users/{id}", Target::self, "", 403},
    {"DeleteAdminAsAdmin", Caller::admin, verb::delete_, "/api/auth/users/{id}", Target::new_admin, "", 200},
    {"DeleteOwnAsAdmin", Caller::admin, verb::delete_, "/api/auth/users/{id}", Target::self, "", 403},
    {"DeleteMissingAccount", Caller::admin, verb::delete_, "/api/auth/users/{id}", Target::missing, "", 404},
};

// Runs each row against the demo server. The parameterized test class is handed to WithDemoServer
// as its base, which is where GetParam comes from.
class Authorization : public WithDemoServer<testing::TestWithParam<MatrixCase>> {
protected:
    // Session of a caller, or an empty string for an anonymous one, which the request helpers are
    // given in place of a session.
    static std::string token_of(Caller caller) {
        // There is no default label, so a compiler that warns about unhandled enumerators will
        // point here when a caller is added.
        switch (caller) {
            case Caller::user: return token("user");
            case Caller::manager: return token("manager");
            case Caller::admin: return token("admin");
            case Caller::anonymous: break;
        }
        return {};
    }

    // The record of an account as the administration lists it; null when gone.
    static json::value listed(const std::string& id) {
        // Asked as the administrator whoever the row's caller is, because plain users and
        // anonymous callers are refused this list.
        Reply reply = api().call(verb::get, "/api/auth/users", std::nullopt, token("admin"));
        const json::value answer = json_of(reply);
        for (const auto& user : answer.at("users").as_array())
            if (user.at("id").as_string() == id) return user;
        // A JSON null rather than an exception, so that a missing account can be compared like any
        // other record: null before and null after counts as unchanged.
        return nullptr;
    }

    // Finds or creates the account the row is about and returns its id. Call it once per test: for
    // the new_ targets each call creates another account.
    static std::string id_of(const MatrixCase& c) {
        // The accounts are created as the administrator, not as the row's caller, who may well be
        // refused that. A failure in the test then concerns the request under test and not its
        // preparation.
        const std::string admin = token("admin");
        switch (c.target) {
            // An empty id tells the test that no account is involved, so it looks up no record
            // before or after.
            case Target::none: return {};
            // Has the form of a valid id, so the expected 404 is about an account that doesn't
            // exist and not about a badly written path.
            case Target::missing: return "00000000-0000-4000-8000-000000000000";
            // The id is asked from the server with the caller's own session. It works only for
            // signed-in callers: the answer to an anonymous one has no user, and reading the id
            // would throw.
            case Target::self: {
                Reply me = api().call(verb::get, "/api/auth/me", std::nullopt, token_of(c.caller));
                return std::string(json_of(me).at_pointer("/user/id").as_string());
            }
            // A fresh account for each row, so that deleting it, resetting its password or
            // changing its roles doesn't disturb the demo accounts or another row.
            case Target::new_user:
                return std::string(api().create_user(admin, unique_nickname("target"), "USER").at("id").as_string());
            case Target::new_manager:
                return std::string(api().create_user(admin, unique_nickname("target"), "MANAGER").at("id").as_string());
            case Target::new_admin:
                return std::string(api().create_user(admin, unique_nickname("target"), "ADMIN").at("id").as_string());
        }
        // Not reached for the listed targets; it gives the function a result after a switch
        // without a default.
        return {};
    }
};

// Replaces the first occurrence only, which is enough as a path or body holds its placeholder at
// most once. Text without the placeholder comes back as it was. With "{id}" and "42",
// "/api/auth/users/{id}/roles" becomes "/api/auth/users/42/roles".
std::string replaced(std::string text, const std::string& what, const std::string& with) {
    if (auto at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// Prepares the target, sends the one request of the row, and then checks the status, the form of
// the answer and what became of the target.
TEST_P(Authorization, AnswersWithTheStatusOfTheTable) {
    const auto& c = GetParam();
    const std::string id = id_of(c);
    // Taken after id_of, which may just have created the account, and before the request, so that
    // any difference later is the request's doing.
    const json::value before = id.empty() ? json::value() : listed(id);
    const std::string path = replaced(c.path, "{id}", id);
    // A new nickname each time, so that the rows that create accounts can't collide over one.
    // Bodies without the placeholder are unaffected.
    const std::string body = replaced(c.body, "{nick}", unique_nickname("created"));

    Headers headers;
    // Requests without a body, such as GET and DELETE, declare no type.
    if (!body.empty()) headers.emplace_back("Content-Type", "application/json");
    // call_raw sends the body as the text of the table, and anonymous rows pass an empty session.
    Reply reply = api().call_raw(c.method, path, body, token_of(c.caller), headers);

    EXPECT_EQ(reply.result_int(), c.status) << reply.body();
    // Holds for successes and refusals alike, and the value must match exactly, without a charset.
    EXPECT_EQ(reply[bhttp::field::content_type], "application/json");
    // Throws when the body isn't JSON, which GoogleTest reports as a failure of this row.
    json::value answer = json::parse(reply.body());
    if (c.status >= 400) {
        // Has to be a fatal check: the next line reads the member and would throw if it were
        // missing.
        ASSERT_TRUE(answer.is_object() && answer.as_object().contains("error")) << reply.body();
        EXPECT_FALSE(answer.at("error").as_string().empty());
        // A refusal changes nothing.
        if (!id.empty()) EXPECT_EQ(listed(id), before);
    } else if (c.method == verb::delete_) {
        // A successful delete must also be visible to the administrator. The other successful
        // requests are judged by their status and JSON answer alone.
        EXPECT_TRUE(listed(id).is_null());
    }
}

// Each row runs as its own test under its name, for example
// Table/Authorization.AnswersWithTheStatusOfTheTable/MeUser. Names must therefore be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, Authorization, testing::ValuesIn(matrix), [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace nimbrel::test
