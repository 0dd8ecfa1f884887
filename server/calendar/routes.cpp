// The calendar feed's endpoints: the signed-in owner's token (make, look,
// end) and the feed that calendar programs fetch with it.
#include "calendar/calendar.h"
#include "calendar/feed.h"
#include "http/body_fields.h"
#include "http/request_context.h"
#include "http/request_log.h"
#include "http/response.h"
#include "services.h"

#include <cctype>
#include <memory>

namespace nimbrel::calendar {

using accounts::Auth;
using accounts::Principal;
using http::HttpError;
using http::RequestContext;
using http::Response;
using http::Status;

namespace {

// The same answer for a token that is missing, wrong or ended: the feed's
// address tells nobody whether it ever worked.
constexpr std::string_view no_feed_message
    = "There is no calendar feed at this address. Make a new feed address in Nimbrel Scheduler and subscribe to that.";

// Feeds change when bookings are decided, which is seldom: a calendar program
// or the browser of the owner may keep an answer for five minutes, no shared
// cache may keep it at all (it is one person's and its address holds a
// secret).
constexpr std::string_view feed_cache_control = "private, max-age=300";

bool host_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'; }

bool port_text(std::string_view text) {
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// "name", "name:port", "[v6]" or "[v6]:port".
bool host_value(std::string_view host) {
    if (host.empty() || host.size() > 255) return false;
    std::string_view rest;
    if (host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos || close < 3) return false;
        for (char c : host.substr(1, close - 1))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
        rest = host.substr(close + 1);
    } else {
        const auto colon = host.find(':');
        const std::string_view name = host.substr(0, colon);
        if (name.empty()) return false;
        for (char c : name)
            if (!host_name_char(c)) return false;
        rest = colon == std::string_view::npos ? std::string_view() : host.substr(colon);
    }
    return rest.empty() || (rest.front() == ':' && port_text(rest.substr(1)));
}

Response create_token(RequestContext& request, Services& services) {
    const Principal caller = services.auth.require_user(request);
    // An empty body or any JSON object ({}); nothing in it is read.
    if (http::has_body(request.request)) http::object_body(request);
    const std::string token = Auth::new_token();
    // The server speaks plain HTTP; with --secure-cookies a TLS front end
    // serves it, and the address a calendar program needs is that one's.
    const std::string url
        = feed_url(services.config.secure_cookies ? "https" : "http", request.request[http::Field::host], token);
    if (url.empty())
        throw HttpError(Status::bad_request,
                        "The request's Host header does not name a host, so no feed address can be made from it.");
    auto connection = request.db.lease();
    // One feed per account: a new token replaces (and so ends) the one before.
    db::Statement save(*connection,
                       "INSERT INTO calendar_feed_tokens (user_id, token_hash, created_at) VALUES (?1, ?2, ?3)"
                       " ON CONFLICT(user_id) DO UPDATE SET token_hash = excluded.token_hash, created_at = excluded.created_at");
    save.bind(1, caller.user.id).bind(2, Auth::token_hash(token)).bind(3, accounts::iso_now());
    save.run();
    Response response = http::json_response(Status::created, {{"token", token}, {"url", url}});
    // The only answer that holds the secret: nothing may keep a copy.
    response.set(http::Field::cache_control, "no-store");
    return response;
}

Response token_state(RequestContext& request, Services& services) {
    const Principal caller = services.auth.require_user(request);
    auto connection = request.db.lease();
    db::Statement query(*connection, "SELECT created_at FROM calendar_feed_tokens WHERE user_id = ?1");
    query.bind(1, caller.user.id);
    if (!query.step()) return http::json_response(Status::ok, {{"active", false}, {"createdAt", nullptr}});
    return http::json_response(Status::ok, {{"active", true}, {"createdAt", query.column_text(0)}});
}

Response end_feed(RequestContext& request, Services& services) {
    const Principal caller = services.auth.require_user(request);
    auto connection = request.db.lease();
    db::Statement remove(*connection, "DELETE FROM calendar_feed_tokens WHERE user_id = ?1");
    remove.bind(1, caller.user.id);
    remove.run();
    return Response{Status::no_content, 11};
}

Response feed(RequestContext& request, const FeedSettings& settings) {
    const auto token = request.query("token");
    if (!token || token->empty()) throw HttpError(Status::not_found, std::string(no_feed_message));
    auto connection = request.db.lease();
    std::string user_id;
    {
        db::Statement owner(*connection, "SELECT user_id FROM calendar_feed_tokens WHERE token_hash = ?1");
        owner.bind(1, Auth::token_hash(*token));
        if (!owner.step()) throw HttpError(Status::not_found, std::string(no_feed_message));
        user_id = owner.column_text(0);
    }
    Response response{Status::ok, 11};
    response.set(http::Field::content_type, "text/calendar; charset=utf-8");
    response.set(http::Field::cache_control, feed_cache_control);
    response.set(http::Field::content_disposition, "inline; filename=\"nimbrel-scheduler.ics\"");
    response.body() = feed_document(*connection, user_id, settings, std::chrono::system_clock::now());
    return response;
}

}  // namespace

std::string feed_url(std::string_view scheme, std::string_view host, const std::string& token) {
    if (!host_value(host)) return {};
    return std::string(scheme) + "://" + std::string(host) + "/api/calendar/feed.ics?token=" + token;
}

void register_routes(http::Router& router, Services& services) {
    const config::Config& config = services.config;
    const auto env = config::process_environment();
    const std::filesystem::path zoneinfo = zoneinfo_folder(env);
    VenueZone zone;
    if (!config.venue_time_zone.empty()) {
        zone = load_zone(config.venue_time_zone, zoneinfo);
    } else {
        // The server's own zone; one it finds but cannot read leaves the feed in UTC.
        try {
            zone = load_zone(local_zone_name(env, {.zoneinfo = zoneinfo}), zoneinfo);
        } catch (const std::runtime_error& e) {
            http::log_line(std::string("calendar: ") + e.what() + "; the feed is written in UTC");
            zone = load_zone("UTC", zoneinfo);
        }
    }
    http::log_line("calendar: the feed's times are in " + zone.name);
    auto settings = std::make_shared<const FeedSettings>(FeedSettings{std::move(zone), config.venue_address});

    router.post("/api/calendar/feed-token", [&services](RequestContext& request) { return create_token(request, services); });
    router.get("/api/calendar/feed-token", [&services](RequestContext& request) { return token_state(request, services); });
    router.del("/api/calendar/feed-token", [&services](RequestContext& request) { return end_feed(request, services); });
    router.get("/api/calendar/feed.ics", [settings](RequestContext& request) { return feed(request, *settings); });
}

}  // namespace nimbrel::calendar
