/*
 * Opens, checks and ends the sessions kept in the sessions table, and tells handlers who is
 * calling. A request's token is taken from its cookie or Authorization header, hashed, and passed
 * to lookup, which finds the row, applies the time limits and loads the account. require_user
 * turns the outcome into a 401 with a fitting text, while principal_for_token just returns
 * nothing. close_session and close_sessions_of delete rows and then report each hash to the
 * listener.
 */
#include "accounts/auth.h"

#include "accounts/password.h"
#include "http/request_context.h"

#include <boost/beast/core/string.hpp>

#include <sodium.h>

#include <algorithm>

namespace nimbrel::accounts {

namespace {

using Millis = std::chrono::milliseconds;

// Wall-clock time, because the values are stored in the database and must still compare after a
// restart.
std::int64_t now_ms() { return std::chrono::duration_cast<Millis>(std::chrono::system_clock::now().time_since_epoch()).count(); }

// Cuts blanks and tabs only. The result points into the caller's text and must not outlive it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Joins the names for a sentence: two roles give "A or B", three give "A, B or C", since only the
// last one is preceded by "or".
std::string role_list(std::initializer_list<Role> roles) {
    std::string text;
    std::size_t i = 0;
    for (Role r : roles) {
        if (i > 0) text += i + 1 == roles.size() ? " or " : ", ";
        text += role_name(r);
        ++i;
    }
    return text;
}

}  // namespace

Auth::Auth(db::Pool& db, SessionSettings settings) : db_(db), settings_(settings) { ensure_sodium(); }

std::string Auth::token_hash(std::string_view token) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    // Two hex digits per byte plus the closing zero: 32 * 2 + 1 = 65.
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

std::string Auth::new_token() {
    // Needed again although the constructor does it: this function is static and can run without
    // an Auth object.
    ensure_sodium();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char token[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(token, sizeof token, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // Wipes the raw bytes, which are as good as the token itself, from the stack.
    sodium_memzero(bytes, sizeof bytes);
    return token;
}

std::string Auth::open_session(db::Connection& connection, std::string_view user_id) {
    const std::string token = new_token();
    const std::int64_t now = now_ms();
    // Ended sessions are dropped here, so the table never grows without bound.
    db::Statement sweep(connection, "DELETE FROM sessions WHERE created_at <= ?1 OR last_seen_at <= ?2");
    // The same limits as in lookup: created_at <= now - max says the same as now - created >= max.
    // A session lookup would still accept is not swept.
    sweep.bind(1, now - settings_.max.count()).bind(2, now - settings_.idle.count());
    sweep.run();

    db::Statement insert(connection,
                         "INSERT INTO sessions (token_hash, user_id, created_at, last_seen_at) VALUES (?1, ?2, ?3, ?3)");
    // Only the hash is stored. The third parameter fills both times, so a new session starts with
    // a full idle period.
    insert.bind(1, token_hash(token)).bind(2, user_id).bind(3, now);
    insert.run();
    return token;
}

// Takes the hash, not the token. The listener is told even when no row matched.
void Auth::close_session(db::Connection& connection, std::string_view hash) {
    db::Statement remove(connection, "DELETE FROM sessions WHERE token_hash = ?1");
    remove.bind(1, hash);
    remove.run();
    ended(std::string(hash));
}

// The hashes are collected first because they cannot be read once the rows are gone. Both
// statements use the same condition, so the sessions reported are the ones selected for deletion.
void Auth::close_sessions_of(db::Connection& connection, std::string_view user_id, std::string_view keep) {
    std::vector<std::string> hashes;
    {
        db::Statement query(connection, "SELECT token_hash FROM sessions WHERE user_id = ?1 AND token_hash <> ?2");
        query.bind(1, user_id).bind(2, keep);
        while (query.step()) hashes.push_back(query.column_text(0));
    }
    db::Statement remove(connection, "DELETE FROM sessions WHERE user_id = ?1 AND token_hash <> ?2");
    remove.bind(1, user_id).bind(2, keep);
    remove.run();
    for (const auto& hash : hashes) ended(hash);
}

// Calling an empty std::function throws, so a missing listener is skipped.
void Auth::ended(const std::string& token_hash) const {
    if (events_.ended) events_.ended(token_hash);
}

void Auth::role_changed(const std::string& user_id, Role active) const {
    if (events_.role_changed) events_.role_changed(user_id, active);
}

bool Auth::session_live(std::string_view hash) {
    auto connection = db_.lease();
    db::Statement query(*connection, "SELECT created_at, last_seen_at FROM sessions WHERE token_hash = ?1");
    query.bind(1, hash);
    if (!query.step()) return false;
    const std::int64_t now = now_ms();
    // The counterpart of the test in lookup: at exactly the limit the session is over. Nothing is
    // deleted or refreshed here.
    return now - query.column_int64(0) < settings_.max.count() && now - query.column_int64(1) < settings_.idle.count();
}

// Fills `out` only when the result is live. An expired session is deleted on the spot and reported
// as ended.
Auth::Lookup Auth::lookup(db::Connection& connection, std::string_view hash, Principal& out) {
    db::Statement query(connection, "SELECT user_id, created_at, last_seen_at FROM sessions WHERE token_hash = ?1", db::reused);
    query.bind(1, hash);
    if (!query.step()) return Lookup::unknown;
    const std::string user_id = query.column_text(0);
    const std::int64_t created = query.column_int64(1);
    const std::int64_t last_seen = query.column_int64(2);
    query.reset();

    const std::int64_t now = now_ms();
    if (now - created >= settings_.max.count() || now - last_seen >= settings_.idle.count()) {
        close_session(connection, hash);
        return Lookup::expired;
    }
    auto user = find_user_by_id(connection, user_id);
    // The session row is there but its account is not; callers see this as an unknown session.
    if (!user) return Lookup::unknown;

    // The idle clock is moved on at most every twentieth of the idle time (and
    // at least every minute), so busy clients do not write on every request.
    const std::int64_t step = std::min<std::int64_t>(60000, settings_.idle.count() / 20);
    // With the default idle time of 480 minutes a twentieth is 24 minutes, so the limit of 60000
    // ms applies; with 10 minutes it is 30 seconds. The stored time may lag behind the last use by
    // that step, so a session can end that much early.
    if (now - last_seen > step) {
        db::Statement touch(connection, "UPDATE sessions SET last_seen_at = ?2 WHERE token_hash = ?1");
        touch.bind(1, hash).bind(2, now);
        touch.run();
    }
    out.user = std::move(*user);
    out.token_hash = std::string(hash);
    return Lookup::live;
}

// Expired and unknown look the same to the caller; require_user is the one that tells them apart.
std::optional<Principal> Auth::principal_for_token(std::string_view token) {
    if (token.empty()) return std::nullopt;
    auto connection = db_.lease();
    Principal principal;
    if (lookup(*connection, token_hash(token), principal) != Lookup::live) return std::nullopt;
    return principal;
}

std::optional<User> Auth::user_for_token(std::string_view token) {
    auto principal = principal_for_token(token);
    if (!principal) return std::nullopt;
    return std::move(principal->user);
}

Principal Auth::require_user(const http::RequestContext& request) {
    auto token = token_from(request.request);
    if (!token || token->empty())
        throw http::HttpError(http::Status::unauthorized, "You are not signed in. Please sign in to continue.");
    auto connection = request.db.lease();
    Principal principal;
    switch (lookup(*connection, token_hash(*token), principal)) {
        case Lookup::live: return principal;
        // Seen once per session: lookup has just deleted the row, so the next request with this
        // token gets the "no longer valid" text.
        case Lookup::expired:
            throw http::HttpError(http::Status::unauthorized, "Your session has expired. Please sign in again.");
        case Lookup::unknown: break;
    }
    throw http::HttpError(http::Status::unauthorized, "Your session is no longer valid. Please sign in again.");
}

void Auth::require_role(const Principal& caller, std::initializer_list<Role> roles) {
    // Only the active role counts; other roles the account holds do not help until it switches.
    if (std::find(roles.begin(), roles.end(), caller.user.role) != roles.end()) return;
    throw http::HttpError(http::Status::forbidden,
                          "This needs the " + role_list(roles) + " role; you are signed in as "
                              + std::string(role_name(caller.user.role)) + ".");
}

std::string Auth::session_cookie(std::string_view token) const {
    // The default of 168 hours gives 604800 seconds. A maximum below one second would round down
    // to 0, which tells the browser to drop the cookie, so the value is raised to at least 1. The
    // idle limit is enforced by the server alone.
    const auto max_age = std::chrono::duration_cast<std::chrono::seconds>(settings_.max).count();
    std::string cookie = std::string(session_cookie_name) + "=" + std::string(token)
        + "; Path=/; Max-Age=" + std::to_string(std::max<std::int64_t>(1, max_age)) + "; HttpOnly; SameSite=Lax";
    if (settings_.secure_cookies) cookie += "; Secure";
    return cookie;
}

// Name and path must match those in session_cookie, or the browser would keep the old cookie.
std::string Auth::clearing_cookie() const {
    std::string cookie(session_cookie_name);
    cookie += "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax";
    if (settings_.secure_cookies) cookie += "; Secure";
    return cookie;
}

// The cookie wins when a request carries both.
std::optional<std::string> Auth::token_from(const http::Request& request) {
    if (auto cookie = cookie_token_from(request)) return cookie;
    std::string_view authorization = request[http::Field::authorization];
    // The prefix is 7 characters with its blank and is compared without regard to case; at least
    // one more character must follow.
    if (authorization.size() > 7 && boost::beast::iequals(authorization.substr(0, 7), "Bearer ")) {
        std::string_view value = trim(authorization.substr(7));
        if (!value.empty()) return std::string(value);
    }
    return std::nullopt;
}

// Walks through every Cookie header and its pairs and returns the first non-empty value under the
// session name. From theme=dark; auth_session="abc" it returns abc.
std::optional<std::string> Auth::cookie_token_from(const http::Request& request) {
    auto [first, last] = request.equal_range(http::Field::cookie);
    for (auto it = first; it != last; ++it) {
        std::string_view pairs = it->value();
        while (!pairs.empty()) {
            auto semicolon = pairs.find(';');
            std::string_view pair = trim(pairs.substr(0, semicolon));
            // Without a semicolon this was the last pair. The case is needed because npos + 1
            // wraps to 0, which would start the same text over for ever.
            pairs = semicolon == std::string_view::npos ? std::string_view() : pairs.substr(semicolon + 1);
            auto eq = pair.find('=');
            if (eq == std::string_view::npos || trim(pair.substr(0, eq)) != session_cookie_name) continue;
            std::string_view value = trim(pair.substr(eq + 1));
            // The size test keeps a lone quote from counting as both the opening and the closing
            // one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
            if (!value.empty()) return std::string(value);
        }
    }
    return std::nullopt;
}

}  // namespace nimbrel::accounts
