#pragma once

#include "accounts/auth.h"
#include "realtime/hub.h"

#include <string>
#include <vector>

namespace nimbrel {
struct Services;
}

namespace nimbrel::realtime {

// Who may open which live channel on /ws:
// - the booking channel, "/ws?sessionId=TOKEN": the token must name a live
//   session;
// - the ticket channel, "/ws?userId=ID" with the token as "Authorization:
//   Bearer" or in the auth_session cookie: the session must be live and ID
//   must be its account. An upgrade that comes with the cookie must carry no
//   Origin or one of `web_app_origins` (--web-app-origin): a page of another
//   site would otherwise open the channel with the cookie the browser adds.
// Anything else is refused with a JSON error (401 without a live session,
// 400 without userId, 403 when userId names someone else or the origin is
// not the web app's). The sockets of a
// session are closed when the session ends, and follow role switches.
void connect_channels(Services& services);

// Closes the sockets whose session ended without a sign-out (idle or maximum
// age, account removed). Returns how many sockets were closed.
std::size_t close_ended_sessions(Hub& hub, accounts::Auth& auth);

// The channel authentication on its own (for tests).
UpgradeDecision authenticate_channel(const http::Request& request, accounts::Auth& auth,
                                     const std::vector<std::string>& web_app_origins);

}  // namespace nimbrel::realtime
