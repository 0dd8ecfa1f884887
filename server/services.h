#pragma once

// What the resources are built from: one holder, filled once by Server and
// handed to every resource's register_routes(http::Router&, Services&). Plain
// references to what the Server owns; it outlives every request.
#include "accounts/accounts.h"
#include "accounts/auth.h"
#include "accounts/sign_in_throttle.h"
#include "config/config.h"
#include "db/pool.h"
#include "realtime/hub.h"
#include "uploads/store.h"

namespace nimbrel {

struct Services {
    const config::Config& config;
    db::Pool& db;
    realtime::Hub& hub;
    uploads::Store& uploads;
    accounts::Accounts& accounts;
    // Sessions and role checks (the same as accounts.auth).
    accounts::Auth& auth;
    // Failed sign-ins per name and client address.
    accounts::SignInThrottle& sign_in_throttle;
};

}  // namespace nimbrel
