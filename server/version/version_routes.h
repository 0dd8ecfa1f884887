#pragma once

#include "http/router.h"

namespace nimbrel {
struct Services;
}

namespace nimbrel::version {

// GET /version and GET /api/version/current. The handlers read the
// configuration at request time.
void register_routes(http::Router& router, Services& services);

}  // namespace nimbrel::version
