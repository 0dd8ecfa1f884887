#include "realtime/channels.h"
#include "services.h"

#include <boost/url/parse.hpp>

namespace nimbrel::realtime {

namespace {

std::optional<std::string> query_value(const http::Request& request, std::string_view key) {
    auto url = boost::urls::parse_origin_form(request.target());
    if (!url) return std::nullopt;
    auto params = url->params();
    auto it = params.find(key);
    if (it == params.end()) return std::nullopt;
    return std::string((*it).value);
}

UpgradeDecision accepted(const accounts::Principal& principal, Channel channel) {
    UpgradeDecision decision;
    decision.user_id = principal.user.id;
    decision.role = std::string(accounts::role_name(principal.user.role));
    decision.session = principal.token_hash;
    decision.channel = channel;
    return decision;
}

}  // namespace

UpgradeDecision authenticate_channel(const http::Request& request, accounts::Auth& auth) {
    if (auto session_id = query_value(request, "sessionId")) {
        auto principal = auth.principal_for_token(*session_id);
        if (!principal)
            return UpgradeDecision::refuse(http::Status::unauthorized, "Your session is no longer valid. Please sign in again.");
        return accepted(*principal, Channel::bookings);
    }
    auto token = accounts::Auth::token_from(request);
    if (!token) return UpgradeDecision::refuse(http::Status::unauthorized, "You are not signed in. Please sign in to continue.");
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
    hub.set_authenticator([&auth](const http::Request& request) { return authenticate_channel(request, auth); });
    accounts::SessionEvents events;
    events.ended = [&hub](const std::string& token_hash) { hub.close_session(token_hash); };
    events.role_changed
        = [&hub](const std::string& user_id, accounts::Role role) { hub.set_role(user_id, accounts::role_name(role)); };
    auth.set_events(std::move(events));
}

std::size_t close_ended_sessions(Hub& hub, accounts::Auth& auth) {
    std::size_t closed = 0;
    for (const auto& session : hub.sessions())
        if (!auth.session_live(session)) closed += hub.close_session(session);
    return closed;
}

}  // namespace nimbrel::realtime
