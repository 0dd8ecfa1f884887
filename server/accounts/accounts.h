#pragma once

#include "accounts/auth.h"
#include "accounts/password.h"
#include "config/config.h"
#include "http/router.h"
#include "uploads/store.h"

#include <string>

namespace nimbrel {
struct Services;
}

namespace nimbrel::accounts {

// The longest name an account may have, checked when the account is created
// and when its owner changes the name.
inline constexpr std::size_t max_name_length = 100;

// What the account handlers share; one per server, it outlives every request.
struct Accounts {
    Accounts(const config::Config& config, db::Pool& db, uploads::Store& uploads);

    Auth auth;
    PasswordHasher hasher;
    std::string initial_password;
    uploads::Store& uploads;
};

// /api/auth/login, /me, /logout, /switch-role, /me/change-password,
// /me/profile and /api/upload/avatar.
void register_session_routes(http::Router& router, Services& services);
// /api/auth/users and /api/auth/users/:id/... (administration).
void register_admin_routes(http::Router& router, Services& services);

inline void register_routes(http::Router& router, Services& services) {
    register_session_routes(router, services);
    register_admin_routes(router, services);
}

// {"user": the record}
boost::json::object user_body(const User& user);

}  // namespace nimbrel::accounts
