#pragma once

#include "config/config.h"
#include "http/router.h"

namespace nimbrel::version {

// GET /version and GET /api/version/current. The handlers read the
// configuration at request time; it must outlive the router.
void register_routes(http::Router& router, const config::Config& config);

}  // namespace nimbrel::version
