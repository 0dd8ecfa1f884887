#pragma once

#include "accounts/users.h"
#include "db/pool.h"
#include "http/types.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::http {
struct RequestContext;
}

namespace nimbrel::accounts {

inline constexpr std::string_view session_cookie_name = "auth_session";

struct SessionSettings {
    std::chrono::milliseconds idle{480ll * 60 * 1000};
    std::chrono::milliseconds max{168ll * 3600 * 1000};
    bool secure_cookies = false;
};

// The signed-in caller of a request.
struct Principal {
    User user;
    std::string token_hash;  // of the session the request came with
};

// What others (the live channel) hear about sessions. Set before the server
// starts; called on the thread that made the change.
struct SessionEvents {
    std::function<void(const std::string& token_hash)> ended;
    std::function<void(const std::string& user_id, Role active)> role_changed;
};

// Sessions and the checks every handler makes. A session is a random token
// of 256 bits that only the client holds; the database keeps its SHA-256, so
// a copy of the database opens no session. A session ends at sign-out, when
// it has not been used for `idle`, and `max` after sign-in, whichever comes
// first. Thread-safe: each call takes its own database connection or uses the
// one it is given.
class Auth {
public:
    Auth(db::Pool& db, SessionSettings settings);

    const SessionSettings& settings() const { return settings_; }

    void set_events(SessionEvents events) { events_ = std::move(events); }
    // Tells the listeners that the active role of an account changed.
    void role_changed(const std::string& user_id, Role active) const;
    // Whether the session of this token hash still runs; does not count as use.
    bool session_live(std::string_view token_hash);

    // Starts a session and returns its token (the only time it exists in clear).
    std::string open_session(db::Connection& connection, std::string_view user_id);
    void close_session(db::Connection& connection, std::string_view token_hash);
    // Ends every session of the account except `keep` (a token hash, or empty).
    void close_sessions_of(db::Connection& connection, std::string_view user_id, std::string_view keep = {});

    // The account of a live session, refreshing its idle time; nothing when
    // the token names no session or the session has ended. For the /ws
    // upgrade as much as for requests.
    std::optional<Principal> principal_for_token(std::string_view token);
    std::optional<User> user_for_token(std::string_view token);

    // The caller of a request: throws HttpError 401 when the request carries
    // no live session.
    Principal require_user(const http::RequestContext& request);
    // Throws HttpError 403 unless the caller's active role is one of `roles`.
    static void require_role(const Principal& caller, std::initializer_list<Role> roles);

    // Set-Cookie values: a new session, and one that removes the cookie.
    std::string session_cookie(std::string_view token) const;
    std::string clearing_cookie() const;

    // A new secret: 256 random bits from the system's cryptographic source,
    // in base64url without padding (43 characters, safe in a URL as it is).
    static std::string new_token();
    // The SHA-256 of a token in hex: what the database keeps of it.
    static std::string token_hash(std::string_view token);
    // The session token of a request: the auth_session cookie, else an
    // "Authorization: Bearer" header.
    static std::optional<std::string> token_from(const http::Request& request);
    // The auth_session cookie alone (what a browser adds by itself).
    static std::optional<std::string> cookie_token_from(const http::Request& request);

private:
    enum class Lookup { live, unknown, expired };
    Lookup lookup(db::Connection& connection, std::string_view hash, Principal& out);

    void ended(const std::string& token_hash) const;

    db::Pool& db_;
    SessionSettings settings_;
    SessionEvents events_;
};

}  // namespace nimbrel::accounts
