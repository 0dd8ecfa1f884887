#pragma once

#include "db/connection.h"

#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::accounts {

enum class Role { admin, manager, user };

inline constexpr Role all_roles[] = {Role::admin, Role::manager, Role::user};

std::string_view role_name(Role role);
std::optional<Role> parse_role(std::string_view name);

struct User {
    std::string id;
    std::string email;  // the sign-in name; a nickname or an e-mail address
    std::string name;
    Role role = Role::user;  // the active one
    std::vector<Role> roles;  // every role the account holds, in its order; holds `role`
    std::optional<std::string> avatar_url;
    bool must_change_password = false;
    std::string created_at;  // ISO 8601, UTC
    std::string password_hash;

    bool holds(Role r) const;
};

// The record as the client reads it: id, email, name, role, roles,
// createdAt, avatarUrl (only when set) and mustChangePassword.
boost::json::object user_json(const User& user);

// "2024-05-01T09:30:00.000Z"
std::string iso_now();
// A random identifier in the UUID version 4 form.
std::string new_user_id();

std::optional<User> find_user_by_id(db::Connection& connection, std::string_view id);
// The sign-in name is compared without regard to case.
std::optional<User> find_user_by_email(db::Connection& connection, std::string_view email);
// Oldest first.
std::vector<User> list_users(db::Connection& connection);
// The accounts that review requests: every account holding ADMIN or MANAGER
// (whatever its active role), oldest first.
std::vector<std::string> reviewer_ids(db::Connection& connection);

void insert_user(db::Connection& connection, const User& user);
// Writes every field but id and created_at.
void update_user(db::Connection& connection, const User& user);
// Returns false when there was no such account.
bool delete_user(db::Connection& connection, std::string_view id);

}  // namespace nimbrel::accounts
