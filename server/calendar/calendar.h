#pragma once

#include "http/router.h"

#include <string>
#include <string_view>

namespace nimbrel {
struct Services;
}

namespace nimbrel::calendar {

// POST/GET/DELETE /api/calendar/feed-token (the signed-in caller's feed: a
// new secret, whether one is active, ending it) and
// GET /api/calendar/feed.ics?token= (the feed itself, for calendar programs,
// which have no session: the token is the only key). Reads the venue's time
// zone once; throws std::runtime_error when --venue-time-zone names a zone
// this system does not know.
void register_routes(http::Router& router, Services& services);

// The feed's address for a request that came with this Host header and
// scheme: "http://HOST/api/calendar/feed.ics?token=TOKEN"; empty when the
// Host value is no host (and port) or holds anything else.
std::string feed_url(std::string_view scheme, std::string_view host, const std::string& token);

}  // namespace nimbrel::calendar
