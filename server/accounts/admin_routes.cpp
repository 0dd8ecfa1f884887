// Users administration: ADMIN and MANAGER list, create, reset and delete
// accounts; only ADMIN gives out the ADMIN and MANAGER roles or changes roles.
// A MANAGER acts only on accounts that hold no ADMIN or MANAGER role, so a
// reset password can never open an account above the manager's own.
#include "accounts/accounts.h"
#include "http/body_fields.h"
#include "http/request_context.h"
#include "http/request_log.h"
#include "http/response.h"
#include "services.h"

#include <boost/asio/awaitable.hpp>
#include <boost/json/array.hpp>

#include <algorithm>

namespace nimbrel::accounts {

namespace asio = boost::asio;
namespace json = boost::json;
using http::HttpError;
using http::RequestContext;
using http::Response;
using http::Status;

namespace {

// Counted in bytes, which equals characters here because validate_nickname admits ASCII only.
constexpr std::size_t max_nickname_length = 64;

// Looks at the roles an account holds, not just the active one: an account working as USER that
// also holds ADMIN counts as privileged.
bool privileged(const User& user) { return user.holds(Role::admin) || user.holds(Role::manager); }

// Without a live session this ends in 401, with another active role in 403. The active role
// decides, so someone who holds ADMIN but is working as USER is refused too. The caller is
// returned for the finer checks in the handlers.
Principal require_staff(const RequestContext& request, Accounts& accounts) {
    Principal caller = accounts.auth.require_user(request);
    Auth::require_role(caller, {Role::admin, Role::manager});
    return caller;
}

// The account an administration request is about; 404 when there is none,
// 403 when it is the caller's own or above what the caller may touch.
User target_of(const RequestContext& request, db::Connection& connection, const Principal& caller,
               std::string_view own_account_refusal) {
    const std::string id(request.params.get("id").value_or(""));
    auto user = find_user_by_id(connection, id);
    if (!user) throw HttpError(Status::not_found, "There is no user with the id \"" + http::printable(id, 60) + "\".");
    // Comes before the role check, so callers get the wording of the operation they tried; it
    // stops administrators as well.
    if (user->id == caller.user.id) throw HttpError(Status::forbidden, std::string(own_account_refusal));
    // Compares the caller's active role with the roles the target holds. A MANAGER is refused on
    // an account that is active as USER but also holds ADMIN, since that account could switch
    // upwards.
    if (caller.user.role != Role::admin && privileged(*user))
        throw HttpError(Status::forbidden, "Only an administrator can change an account with the ADMIN or MANAGER role.");
    return std::move(*user);
}

// Refuses a text outside min..max characters, naming it as `label`.
void check_length(const std::string& text, std::string_view label, std::size_t min, std::size_t max) {
    const std::string what(label);
    // An empty text gets its own message: with a minimum of 2, "" is "required" while "a" is "at
    // least 2 characters".
    if (text.empty()) throw HttpError(Status::bad_request, "The " + what + " is required.");
    if (text.size() < min)
        throw HttpError(Status::bad_request, "The " + what + " must be at least " + std::to_string(min) + " characters.");
    if (text.size() > max)
        throw HttpError(Status::bad_request, "The " + what + " is too long (at most " + std::to_string(max) + " characters).");
}

// The length is checked first, then each character. The ranges are spelled out so the result does
// not depend on the locale; blanks, "@" and "-" are refused, and so is a full e-mail address.
void validate_nickname(const std::string& nickname) {
    check_length(nickname, "nickname", 2, max_nickname_length);
    const bool allowed = std::all_of(nickname.begin(), nickname.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
    });
    if (!allowed) throw HttpError(Status::bad_request, "The nickname may only hold letters, numbers, dots and underscores.");
}

// An unknown name ends in 400, so the handlers only go on with a valid Role.
Role role_from(const std::string& name) {
    auto role = parse_role(name);
    if (!role)
        throw HttpError(Status::bad_request,
                        "\"" + http::printable(name, 40) + "\" is not a role. The roles are ADMIN, MANAGER and USER.");
    return *role;
}

// Builds the error and leaves the throw to the caller. The nickname can be quoted as it is because
// create validates it before either use.
HttpError nickname_taken(const std::string& nickname) {
    return HttpError(Status::conflict, "The nickname \"" + nickname + "\" is already taken.");
}

// The caller is only checked, not used further: a MANAGER gets the same list as an ADMIN,
// privileged accounts included.
Response list(RequestContext& request, Accounts& accounts) {
    require_staff(request, accounts);
    auto connection = request.db.lease();
    json::array users;
    for (const auto& user : list_users(*connection)) users.emplace_back(user_json(user));
    return http::json_response(Status::ok, {{"users", std::move(users)}});
}

// Validates the body, checks that the nickname is free, hashes the initial password, then checks
// again and inserts. As a coroutine it keeps references to the request and the accounts, so both
// must live until it finishes.
asio::awaitable<Response> create(RequestContext& request, Accounts& accounts) {
    const Principal caller = require_staff(request, accounts);
    const json::object body = http::object_body(request);
    const std::string name = http::trim_blanks(http::text_field(body, "name"));
    auto nickname_field = http::optional_text_field(body, "nickname");
    // The nickname may also arrive as "email", the member it is stored in below; when both fields
    // are sent, "nickname" wins.
    if (!nickname_field) nickname_field = http::optional_text_field(body, "email");
    const std::string nickname = http::trim_blanks(nickname_field.value_or(""));
    // A body without a role creates a USER; a role that is given but unknown is refused.
    const Role role = role_from(http::optional_text_field(body, "role").value_or("USER"));
    check_length(name, "name", 2, max_name_length);
    validate_nickname(nickname);
    if (role != Role::user && caller.user.role != Role::admin)
        throw HttpError(Status::forbidden, "Only an administrator can create accounts with the ADMIN or MANAGER role.");
    {
        // An early refusal that saves the cost of hashing. The block ends the lease before the
        // co_await, so no database connection is tied up while the hash is computed.
        auto connection = request.db.lease();
        if (find_user_by_email(*connection, nickname)) throw nickname_taken(nickname);
    }

    auto hashing = accounts.hasher.hash(accounts.initial_password);
    const std::string hash = co_await std::move(hashing);

    User user;
    user.id = new_user_id();
    user.email = nickname;
    user.name = name;
    user.role = role;
    // The active role must be among the held ones; set_roles keeps the same rule.
    user.roles = {role};
    // Accounts created here all start with the same initial password, so each owner has to replace
    // it.
    user.must_change_password = true;
    user.created_at = iso_now();
    user.password_hash = hash;
    auto connection = request.db.lease();
    db::Transaction transaction(*connection);
    // Another request may have taken the nickname while this one waited for the hash, so the first
    // check no longer counts. Throwing here skips both the insert and the commit.
    if (find_user_by_email(*connection, nickname)) throw nickname_taken(nickname);
    insert_user(*connection, user);
    transaction.commit();
    co_return http::json_response(Status::created, user_body(user));
}

// Replaces the whole list of roles rather than adding to it. The body is checked completely before
// a connection is taken.
Response set_roles(RequestContext& request, Accounts& accounts) {
    const Principal caller = require_staff(request, accounts);
    // Stricter than require_staff: a MANAGER passes that check and is stopped here.
    if (caller.user.role != Role::admin)
        throw HttpError(Status::forbidden, "Only an administrator can change the roles of an account.");
    const json::object body = http::object_body(request);
    const auto* value = body.if_contains("roles");
    if (!value || !value->is_array()) throw HttpError(Status::bad_request, "The field \"roles\" must be a list of role names.");
    std::vector<Role> roles;
    for (const auto& item : value->as_array()) {
        if (!item.is_string()) throw HttpError(Status::bad_request, "The field \"roles\" must be a list of role names.");
        Role role = role_from(std::string(item.as_string()));
        // Repeats are dropped and the order of first appearance is kept: USER, ADMIN, USER becomes
        // USER, ADMIN. The order matters because the first entry may become the active role.
        if (std::find(roles.begin(), roles.end(), role) == roles.end()) roles.push_back(role);
    }
    // Also guards roles.front() below, which needs a non-empty list.
    if (roles.empty()) throw HttpError(Status::bad_request, "An account needs at least one role.");

    auto connection = request.db.lease();
    db::Transaction transaction(*connection);
    User user = target_of(request, *connection, caller, "You cannot change the roles of your own account.");
    user.roles = roles;
    // Keeps the active role among the held ones. With ADMIN active and a new list of MANAGER, USER
    // the account becomes active as MANAGER; with USER active it stays USER.
    if (!user.holds(user.role)) user.role = roles.front();
    update_user(*connection, user);
    transaction.commit();
    // Sent after the commit, so listeners do not hear of a change that failed to be stored. It is
    // sent even when the active role stayed the same.
    accounts.auth.role_changed(user.id, user.role);
    return http::json_response(Status::ok, user_body(user));
}

// Checks the target twice, before and after the hashing: the first time to refuse early, the
// second time because the account may have changed in between.
asio::awaitable<Response> reset_password(RequestContext& request, Accounts& accounts) {
    const Principal caller = require_staff(request, accounts);
    // The body may name a password; the account gets the initial password
    // instead, which the change-password page expects as the current one.
    if (http::has_body(request.request)) http::object_body(request);
    {
        auto connection = request.db.lease();
        target_of(request, *connection, caller, "Use Change Password in your profile to change your own password.");
    }
    auto hashing = accounts.hasher.hash(accounts.initial_password);
    const std::string hash = co_await std::move(hashing);

    auto connection = request.db.lease();
    db::Transaction transaction(*connection);
    // Reads the account afresh: during the wait it may have been deleted or given a higher role.
    // It also keeps update_user from writing back a stale record.
    User user = target_of(request, *connection, caller, "Use Change Password in your profile to change your own password.");
    user.password_hash = hash;
    user.must_change_password = true;
    update_user(*connection, user);
    // No session is spared, so whoever was signed in with the old password is out. It uses the
    // same connection, inside the transaction that stores the new hash.
    accounts.auth.close_sessions_of(*connection, user.id);
    transaction.commit();
    json::object out = user_body(user);
    out["message"]
        = "The password was reset to the initial password; " + user.name + " must choose a new one at the next sign-in.";
    co_return http::json_response(Status::ok, out);
}

Response remove(RequestContext& request, Accounts& accounts) {
    const Principal caller = require_staff(request, accounts);
    std::optional<std::string> avatar;
    {
        auto connection = request.db.lease();
        db::Transaction transaction(*connection);
        User user = target_of(request, *connection, caller, "You cannot delete your own account.");
        // Kept aside because the record is gone by the time the file is removed.
        avatar = user.avatar_url;
        delete_user(*connection, user.id);  // its sessions go with it
        transaction.commit();
    }
    // Runs only after the commit: if the deletion fails, the account still has its picture.
    if (avatar) accounts.uploads.remove_url(*avatar);
    return http::json_response(Status::ok, {{"message", "The user was deleted."}});
}

}  // namespace

// The lambdas keep a reference to the accounts, which therefore must outlive the router. The two
// handlers that wait for a password hash are registered with add_async; the others return their
// response directly.
void register_admin_routes(http::Router& router, Services& services) {
    Accounts& accounts = services.accounts;
    using http::Verb;
    router.get("/api/auth/users", [&accounts](RequestContext& request) { return list(request, accounts); });
    router.add_async(Verb::post, "/api/auth/users", [&accounts](RequestContext& request) { return create(request, accounts); });
    router.post("/api/auth/users/:id/roles", [&accounts](RequestContext& request) { return set_roles(request, accounts); });
    router.add_async(Verb::patch, "/api/auth/users/:id/password",
                     [&accounts](RequestContext& request) { return reset_password(request, accounts); });
    router.del("/api/auth/users/:id", [&accounts](RequestContext& request) { return remove(request, accounts); });
}

}  // namespace nimbrel::accounts
