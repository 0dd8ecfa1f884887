/*
 * Decides who may open a live channel and ties open sockets to the life of their session.
 * connect_channels gives the hub its upgrade check and gives auth the callbacks that close sockets
 * or change their role. The link between both sides is the token hash: an accepted upgrade carries
 * it as its session, and the same hash later names the sockets to close.
 */
#include "realtime/channels.h"

#include "config/origin.h"
#include "services.h"

#include <boost/url/parse.hpp>

#include <algorithm>

namespace nimbrel::realtime {

namespace {

std::optional<std::string> query_value(const http::Request& request, std::string_view key) {
    auto url = boost::urls::parse_origin_form(request.target());
    // A target that is not a path with an optional query counts as having no parameters. A key
    // that is there with no value gives an empty string, not nullopt.
    if (!url) return std::nullopt;
    auto params = url->params();
    auto it = params.find(key);
    if (it == params.end()) return std::nullopt;
    return std::string((*it).value);
}

// accept is left at its default of true. The session is the token's hash, not the token, because
// the ended event names sessions by hash.
UpgradeDecision accepted(const accounts::Principal& principal, Channel channel) {
    UpgradeDecision decision;
    decision.user_id = principal.user.id;
    decision.role = std::string(accounts::role_name(principal.user.role));
    decision.session = principal.token_hash;
    decision.channel = channel;
    return decision;
}

// A browser sends the session cookie with an upgrade that any page opens;
// Origin says which page that was. Desktop clients send none.
bool origin_allowed(const http::Request& request, const std::vector<std::string>& web_app_origins) {
    auto field = request.find(http::Field::origin);
    if (field == request.end()) return true;
    auto origin = config::normalized_origin(field->value());
    // Both sides are normalized before they are compared. An Origin that cannot be normalized is
    // refused, and with an empty list so is every request that carries one.
    return origin && std::any_of(web_app_origins.begin(), web_app_origins.end(), [&](const std::string& allowed) {
               return config::normalized_origin(allowed) == origin;
           });
}

}  // namespace

UpgradeDecision authenticate_channel(const http::Request& request, accounts::Auth& auth,
                                     const std::vector<std::string>& web_app_origins) {
    // sessionId alone decides: once it is present, even empty, the header, cookie and userId are
    // not looked at. Origin is not checked here, since a browser does not add this token by
    // itself.
    if (auto session_id = query_value(request, "sessionId")) {
        auto principal = auth.principal_for_token(*session_id);
        if (!principal)
            return UpgradeDecision::refuse(http::Status::unauthorized, "Your session is no longer valid. Please sign in again.");
        return accepted(*principal, Channel::bookings);
    }
    auto token = accounts::Auth::token_from(request);
    if (!token) return UpgradeDecision::refuse(http::Status::unauthorized, "You are not signed in. Please sign in to continue.");
    // The cookie's presence is enough to require the Origin check, even if a Bearer token came
    // too.
    if (accounts::Auth::cookie_token_from(request) && !origin_allowed(request, web_app_origins))
        return UpgradeDecision::refuse(http::Status::forbidden, "The live channel cannot be opened from this web page.");
    auto principal = auth.principal_for_token(*token);
    if (!principal)
        return UpgradeDecision::refuse(http::Status::unauthorized, "Your session is no longer valid. Please sign in again.");
    auto user_id = query_value(request, "userId");
    if (!user_id || user_id->empty())
        return UpgradeDecision::refuse(http::Status::bad_request, "The live channel needs the userId of your account.");
    if (*user_id != principal->user.id)
        return UpgradeDecision::refuse(http::Status::forbidden,
                                       "The userId does not belong to the account you are signed in with.");
    return accepted(*principal, Channel::tickets);
}

void connect_channels(Services& services) {
    Hub& hub = services.hub;
    accounts::Auth& auth = services.auth;
    const config::Config& config = services.config;
    // These callbacks hold references, so services must outlive their use by the hub and auth.
    hub.set_authenticator(
        [&auth, &config](const http::Request& request) { return authenticate_channel(request, auth, config.web_app_origins); });
    accounts::SessionEvents events;
    events.ended = [&hub](const std::string& token_hash) { hub.close_session(token_hash); };
    events.role_changed
        = [&hub](const std::string& user_id, accounts::Role role) { hub.set_role(user_id, accounts::role_name(role)); };
    auth.set_events(std::move(events));
}

std::size_t close_ended_sessions(Hub& hub, accounts::Auth& auth) {
    std::size_t closed = 0;
    // sessions() returns a copy, so close_session can take the hub's lock inside the loop.
    for (const auto& session : hub.sessions())
        if (!auth.session_live(session)) closed += hub.close_session(session);
    return closed;
}

}  // namespace nimbrel::realtime
