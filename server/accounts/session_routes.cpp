// Signing in and out, the signed-in account's own record, password and picture.
#include "accounts/accounts.h"
#include "http/body_fields.h"
#include "http/multipart.h"
#include "http/request_context.h"
#include "http/request_log.h"
#include "http/response.h"
#include "services.h"

#include <boost/asio/awaitable.hpp>

namespace nimbrel::accounts {

namespace asio = boost::asio;
namespace json = boost::json;
using http::HttpError;
using http::RequestContext;
using http::Response;
using http::Status;

namespace {

// This is 10,485,760 bytes. The route accepts bodies 65,536 bytes larger, so a picture just over
// the limit still reaches upload_avatar() and gets a message of its own.
constexpr std::size_t max_avatar_bytes = 10u * 1024u * 1024u;
// Room for the multipart framing around the largest picture.
constexpr std::size_t avatar_body_limit = max_avatar_bytes + 64u * 1024u;
constexpr std::string_view wrong_credentials = "The user name or password is incorrect.";

// 429 with Retry-After, before any password is checked.
Response too_many_attempts(std::chrono::seconds wait) {
    // Rounds up to full minutes: 60 seconds give 1 and 61 give 2. The wait is above zero here, so
    // the text never says 0. The header below keeps the exact seconds.
    const auto minutes = (wait.count() + 59) / 60;
    Response response = http::error_response(Status::too_many_requests,
                                             "Too many failed sign-in attempts. Try again in " + std::to_string(minutes)
                                                 + (minutes == 1 ? " minute." : " minutes."));
    response.set(http::Field::retry_after, std::to_string(wait.count()));
    return response;
}

// The order matters: the throttle is asked first, then the password is checked, and the database
// is written only after a match. No connection is leased across a co_await, because hashing is
// slow and would keep it from other requests. The request is held by reference, so it must outlive
// the coroutine.
asio::awaitable<Response> login(RequestContext& request, Accounts& accounts, SignInThrottle& throttle) {
    const json::object body = http::object_body(request);
    const std::string email = http::trim_blanks(http::text_field(body, "email"));
    const std::string password = http::text_field(body, "password");
    if (email.empty() || password.empty()) throw HttpError(Status::bad_request, "Please enter your user name and password.");
    // While a wait runs, even the right password is refused, and no hashing work is spent on it.
    if (auto wait = throttle.retry_after(email, request.client_address); wait.count() > 0) co_return too_many_attempts(wait);

    std::optional<User> user;
    {
        auto connection = request.db.lease();
        user = find_user_by_email(*connection, email);
    }
    // An unknown name is checked against a dummy hash: same work, same answer.
    auto check = accounts.hasher.verify(user ? user->password_hash : std::string(), password);
    const bool matches = co_await std::move(check);
    if (!user || !matches) {
        throttle.failed(email, request.client_address);
        // 400, not 401: 401 means "not signed in or session ended" to the client.
        throw HttpError(Status::bad_request, std::string(wrong_credentials));
    }
    throttle.succeeded(email);

    std::optional<std::string> rehashed;
    // Here the plain password is at hand and known to be right, which a new hash needs, so a hash
    // with other costs is renewed now.
    if (needs_rehash(user->password_hash)) {
        auto rehash = accounts.hasher.hash(password);
        rehashed = co_await std::move(rehash);
    }

    std::string token;
    {
        auto connection = request.db.lease();
        // One transaction holds the renewed hash, the end of the old session and the start of the
        // new one, so they take effect together or not at all.
        db::Transaction transaction(*connection);
        if (rehashed) {
            // The old hash in the WHERE clause protects a password changed since the lookup: the
            // update then matches no row and leaves the newer hash in place.
            db::Statement update(*connection, "UPDATE users SET password_hash = ?2 WHERE id = ?1 AND password_hash = ?3");
            update.bind(1, user->id).bind(2, *rehashed).bind(3, user->password_hash);
            update.run();
        }
        // The session the client signed in with (if any) ends here: every
        // sign-in gets a new token, and an old or planted one stops working.
        if (auto presented = Auth::token_from(request.request))
            accounts.auth.close_session(*connection, Auth::token_hash(*presented));
        token = accounts.auth.open_session(*connection, user->id);
        transaction.commit();
    }
    json::object out = user_body(*user);
    out["sessionCookie"] = {{"name", session_cookie_name}, {"value", token}};
    Response response = http::json_response(Status::ok, out);
    response.set(http::Field::set_cookie, accounts.auth.session_cookie(token));
    // The body carries the session token as well as the cookie does, so no cache may keep it.
    response.set(http::Field::cache_control, "no-store");
    co_return response;
}

Response me(RequestContext& request, Accounts& accounts) {
    Principal caller = accounts.auth.require_user(request);
    return http::json_response(Status::ok, user_body(caller.user));
}

Response logout(RequestContext& request, Accounts& accounts) {
    // Being signed in is not required: a request without a token still gets the success message
    // and the clearing cookie.
    if (auto token = Auth::token_from(request.request)) {
        auto connection = request.db.lease();
        accounts.auth.close_session(*connection, Auth::token_hash(*token));
    }
    Response response = http::json_response(Status::ok, {{"message", "You have been signed out."}});
    response.set(http::Field::set_cookie, accounts.auth.clearing_cookie());
    return response;
}

Response switch_role(RequestContext& request, Accounts& accounts) {
    Principal caller = accounts.auth.require_user(request);
    const json::object body = http::object_body(request);
    const std::string name = http::text_field(body, "role");
    auto role = parse_role(name);
    if (!role)
        throw HttpError(Status::bad_request,
                        "\"" + http::printable(name, 40) + "\" is not a role. The roles are ADMIN, MANAGER and USER.");
    // An unknown role gives 400 and a known one the account does not hold gives 403, both before
    // the row is updated.
    if (!caller.user.holds(*role))
        throw HttpError(Status::forbidden, "Your account does not have the " + std::string(role_name(*role)) + " role.");
    auto connection = request.db.lease();
    db::Statement update(*connection, "UPDATE users SET role = ?2 WHERE id = ?1");
    update.bind(1, caller.user.id).bind(2, role_name(*role));
    update.run();
    caller.user.role = *role;
    // Auth is told only after the update has run; if that throws, Auth never hears of a role the
    // row does not have.
    accounts.auth.role_changed(caller.user.id, *role);
    return http::json_response(Status::ok, user_body(caller.user));
}

// Checks the current password, hashes the new one and only then opens a transaction, so the
// account may have changed in between and is read again there. The cheap checks of the typed text
// come first, before any hashing.
asio::awaitable<Response> change_password(RequestContext& request, Accounts& accounts) {
    const Principal caller = accounts.auth.require_user(request);
    const json::object body = http::object_body(request);
    const std::string current = http::text_field(body, "currentPassword");
    const std::string next = http::text_field(body, "newPassword");
    if (current.empty()) throw HttpError(Status::bad_request, "Please enter your current password.");
    if (next.empty()) throw HttpError(Status::bad_request, "Please enter a new password.");
    if (std::string problem = password_problem(next); !problem.empty()) throw HttpError(Status::bad_request, problem);

    auto check = accounts.hasher.verify(caller.user.password_hash, current);
    const bool matches = co_await std::move(check);
    // 400, not 401: the session is fine, only the typed password is wrong.
    if (!matches) throw HttpError(Status::bad_request, "The current password is incorrect.");
    if (next == current) throw HttpError(Status::bad_request, "The new password must be different from the current password.");

    auto hashing = accounts.hasher.hash(next);
    const std::string hash = co_await std::move(hashing);

    auto connection = request.db.lease();
    db::Transaction transaction(*connection);
    auto user = find_user_by_id(*connection, caller.user.id);
    if (!user) throw HttpError(Status::unauthorized, "Your account no longer exists.");
    // Each hash has its own random salt, so a rewrite since the caller was looked up shows as a
    // different text. A sign-in that renewed the hash for other costs counts as a change too and
    // leads to this 409.
    if (user->password_hash != caller.user.password_hash)
        throw HttpError(Status::conflict, "Your password was changed in the meantime. Please try again.");
    user->password_hash = hash;
    user->must_change_password = false;
    update_user(*connection, *user);
    // Whoever else was signed in with the old password is signed out.
    accounts.auth.close_sessions_of(*connection, user->id, caller.token_hash);
    transaction.commit();
    json::object out = user_body(*user);
    out["message"] = "Your password has been changed.";
    co_return http::json_response(Status::ok, out);
}

Response update_profile(RequestContext& request, Accounts& accounts) {
    Principal caller = accounts.auth.require_user(request);
    const json::object body = http::object_body(request);
    const std::string name = http::trim_blanks(http::text_field(body, "name"));
    if (name.empty()) throw HttpError(Status::bad_request, "The name cannot be empty.");
    if (name.size() > max_name_length)
        throw HttpError(Status::bad_request,
                        "The name is too long (at most " + std::to_string(max_name_length) + " characters).");
    auto connection = request.db.lease();
    // Writes this one column only, so a role or picture changed by a parallel request is not put
    // back to the older values in caller.user.
    db::Statement update(*connection, "UPDATE users SET name = ?2 WHERE id = ?1");
    update.bind(1, caller.user.id).bind(2, name);
    update.run();
    caller.user.name = name;
    return http::json_response(Status::ok, user_body(caller.user));
}

// Saves the picture first and points the account at it afterwards, so a committed row names a file
// that has already been stored. The database transaction does not cover files, so they are cleaned
// up by hand: the new one when the update fails, the old one once the update is committed.
Response upload_avatar(RequestContext& request, Accounts& accounts) {
    const Principal caller = accounts.auth.require_user(request);
    const auto parts = http::parse_multipart(request.request[http::Field::content_type], request.request.body());
    const http::FormPart* file = nullptr;
    for (const auto& part : parts)
        if (part.name == "file") file = &part;
    if (!file || file->filename.empty())
        throw HttpError(Status::bad_request, "Choose a picture to upload (the form field \"file\").");
    if (file->data.size() > max_avatar_bytes)
        throw HttpError(Status::payload_too_large, "The picture must be smaller than 10 MB.");
    if (!uploads::image_type_of_name(file->filename))
        throw HttpError(Status::unsupported_media_type,
                        "Only PNG, JPEG, GIF and WebP pictures can be used as a profile picture.");
    // The bytes decide the type, not the name: a JPEG sent as photo.png passes both checks and is
    // saved with the extension for JPEG.
    auto type = uploads::sniff_image(file->data);
    if (!type)
        throw HttpError(Status::unsupported_media_type,
                        "This file is not a PNG, JPEG, GIF or WebP picture, whatever its name says.");

    const std::string url = uploads::Store::url_of(accounts.uploads.save(file->data, uploads::extension_of(*type)));
    std::optional<std::string> previous;
    User user;
    try {
        auto connection = request.db.lease();
        db::Transaction transaction(*connection);
        auto current = find_user_by_id(*connection, caller.user.id);
        if (!current) throw HttpError(Status::unauthorized, "Your account no longer exists.");
        // Taken from the row read inside the transaction, not from caller, whose copy may be older
        // and name a picture that another upload has already replaced.
        previous = current->avatar_url;
        current->avatar_url = url;
        update_user(*connection, *current);
        transaction.commit();
        user = std::move(*current);
    } catch (...) {
        accounts.uploads.remove_url(url);
        throw;
    }
    if (previous) accounts.uploads.remove_url(*previous);
    json::object out = user_body(user);
    out["url"] = url;
    out["avatarUrl"] = url;
    return http::json_response(Status::created, out);
}

}  // namespace

Accounts::Accounts(const config::Config& config, db::Pool& db, uploads::Store& store)
    : auth(db, SessionSettings{config.session_idle, config.session_max, config.secure_cookies}), hasher(config.password_threads),
      initial_password(config.initial_password), uploads(store) {
    // Runs once the members are built. Throwing here stops the construction, so no Accounts object
    // exists with an initial password that the rules would refuse.
    if (std::string problem = password_problem(initial_password); !problem.empty())
        throw std::runtime_error("the initial password does not meet the password rules: " + problem);
}

// Wraps the account under "user", so that callers can put fields of their own, such as "message"
// or "url", beside it.
json::object user_body(const User& user) { return {{"user", user_json(user)}}; }

void register_session_routes(http::Router& router, Services& services) {
    // The handlers keep references to these two objects, so the services must outlive the router.
    // The two handlers that wait for the hasher are coroutines and go through add_async; the
    // others finish within the call.
    Accounts& accounts = services.accounts;
    SignInThrottle& throttle = services.sign_in_throttle;
    using http::Verb;
    router.add_async(Verb::post, "/api/auth/login",
                     [&accounts, &throttle](RequestContext& request) { return login(request, accounts, throttle); });
    router.get("/api/auth/me", [&accounts](RequestContext& request) { return me(request, accounts); });
    router.post("/api/auth/logout", [&accounts](RequestContext& request) { return logout(request, accounts); });
    router.post("/api/auth/switch-role", [&accounts](RequestContext& request) { return switch_role(request, accounts); });
    router.add_async(Verb::post, "/api/auth/me/change-password",
                     [&accounts](RequestContext& request) { return change_password(request, accounts); });
    router.patch("/api/auth/me/profile", [&accounts](RequestContext& request) { return update_profile(request, accounts); });
    router.post(
        "/api/upload/avatar", [&accounts](RequestContext& request) { return upload_avatar(request, accounts); },
        http::RouteOptions{.body_limit = avatar_body_limit, .body = http::BodyType::multipart});
}

}  // namespace nimbrel::accounts
