/*
 * Stores accounts in the `users` table and loads them back as `User` records, with a JSON form for
 * the client. Reads go through `read_user`, which takes cells by position in the order of
 * `columns`; inserts and updates go through `bind_all`, which binds the same order, so those
 * places have to change together. The role list is kept as comma-separated text, written by
 * `roles_text` and parsed by `roles_from_text`. Callers supply the connection, and a lookup
 * without a match yields an empty optional.
 */
#include "accounts/users.h"

#include "accounts/password.h"

#include <boost/json/array.hpp>

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace nimbrel::accounts {

namespace {

constexpr std::string_view columns = "id, email, name, role, roles, avatar_url, must_change_password, created_at, password_hash";

// Joins with a bare comma: {admin, user} becomes "ADMIN,USER". A space after the comma would break
// both `roles_from_text` and the pattern match in `reviewer_ids`.
std::string roles_text(const std::vector<Role>& roles) {
    std::string text;
    for (Role r : roles) {
        if (!text.empty()) text += ',';
        text += role_name(r);
    }
    return text;
}

// Keeps the stored order and drops unknown names, empty pieces and repeats: "ADMIN,,GUEST,ADMIN"
// gives just {admin}. The last piece has no comma, so `substr` takes the rest and the loop breaks.
std::vector<Role> roles_from_text(std::string_view text) {
    std::vector<Role> roles;
    while (!text.empty()) {
        auto comma = text.find(',');
        if (auto r = parse_role(text.substr(0, comma)); r && std::find(roles.begin(), roles.end(), *r) == roles.end())
            roles.push_back(*r);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return roles;
}

User read_user(db::Statement& row) {
    User user;
    user.id = row.column_text(0);
    user.email = row.column_text(1);
    user.name = row.column_text(2);
    // An unrecognised active role falls back to USER, the one with the least reach.
    user.role = parse_role(row.column_text(3)).value_or(Role::user);
    user.roles = roles_from_text(row.column_text(4));
    // Restores the rule that `roles` contains `role`, even when the stored list is empty or lacks
    // it.
    if (!user.holds(user.role)) user.roles.insert(user.roles.begin(), user.role);
    user.avatar_url = row.column_optional_text(5);
    user.must_change_password = row.column_int64(6) != 0;
    user.created_at = row.column_text(7);
    user.password_hash = row.column_text(8);
    return user;
}

// `where` becomes part of the SQL text, so it must be a fixed condition with one ?1; the caller's
// value goes in through `bind`.
std::optional<User> find_one(db::Connection& connection, std::string_view where, std::string_view value) {
    // Every request looks its caller up: kept prepared.
    db::Statement query(connection, "SELECT " + std::string(columns) + " FROM users WHERE " + std::string(where), db::reused);
    query.bind(1, value);
    if (!query.step()) return std::nullopt;
    return read_user(query);
}

}  // namespace

std::string_view role_name(Role role) {
    switch (role) {
        case Role::admin: return "ADMIN";
        case Role::manager: return "MANAGER";
        case Role::user: return "USER";
    }
    return "USER";
}

// The match is exact, so "admin" in lower case gives no role.
std::optional<Role> parse_role(std::string_view name) {
    for (Role r : all_roles)
        if (role_name(r) == name) return r;
    return std::nullopt;
}

bool User::holds(Role r) const { return std::find(roles.begin(), roles.end(), r) != roles.end(); }

// The password hash is left out because this object goes to the client.
boost::json::object user_json(const User& user) {
    boost::json::object out;
    out["id"] = user.id;
    out["email"] = user.email;
    out["name"] = user.name;
    out["role"] = role_name(user.role);
    boost::json::array roles;
    for (Role r : user.roles) roles.emplace_back(role_name(r));
    out["roles"] = std::move(roles);
    out["createdAt"] = user.created_at;
    if (user.avatar_url) out["avatarUrl"] = *user.avatar_url;
    out["mustChangePassword"] = user.must_change_password;
    return out;
}

std::string iso_now() {
    auto now = std::chrono::system_clock::now();
    // Only the part below a second is kept, padded to three digits: 7 ms prints as ".007Z". The
    // fixed width lets ORDER BY created_at sort such texts by time.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[40];
    std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms));
    return text;
}

std::string new_user_id() {
    ensure_sodium();
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    // Version 4 needs the high half of byte 6 to be 4 and the top two bits of byte 8 to be 10:
    // 0xA7 becomes 0x47, and 0xFF becomes 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    char hex[33];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    std::string h(hex);
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

std::optional<User> find_user_by_id(db::Connection& connection, std::string_view id) {
    return find_one(connection, "id = ?1", id);
}

std::optional<User> find_user_by_email(db::Connection& connection, std::string_view email) {
    return find_one(connection, "email = ?1 COLLATE NOCASE", email);
}

std::vector<std::string> reviewer_ids(db::Connection& connection) {
    // Commas around the list make whole names match at either end: "ADMIN,USER" is searched as
    // ",ADMIN,USER,".
    db::Statement query(connection,
                        "SELECT id FROM users WHERE ',' || roles || ',' LIKE '%,ADMIN,%'"
                        " OR ',' || roles || ',' LIKE '%,MANAGER,%' ORDER BY created_at");
    std::vector<std::string> ids;
    while (query.step()) ids.push_back(query.column_text(0));
    return ids;
}

std::vector<User> list_users(db::Connection& connection) {
    db::Statement query(connection, "SELECT " + std::string(columns) + " FROM users ORDER BY created_at, email COLLATE NOCASE");
    std::vector<User> users;
    while (query.step()) users.push_back(read_user(query));
    return users;
}

namespace {

// ?1 to ?9 in the order of `columns`.
void bind_all(db::Statement& statement, const User& user) {
    statement.bind(1, user.id)
        .bind(2, user.email)
        .bind(3, user.name)
        .bind(4, role_name(user.role))
        .bind(5, roles_text(user.roles))
        .bind(6, user.avatar_url)
        .bind(7, user.must_change_password ? 1 : 0)
        .bind(8, user.created_at)
        .bind(9, user.password_hash);
}

}  // namespace

void insert_user(db::Connection& connection, const User& user) {
    db::Statement insert(connection,
                         "INSERT INTO users (" + std::string(columns) + ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    bind_all(insert, user);
    insert.run();
}

void update_user(db::Connection& connection, const User& user) {
    db::Statement update(connection,
                         "UPDATE users SET email = ?2, name = ?3, role = ?4, roles = ?5, avatar_url = ?6,"
                         " must_change_password = ?7, created_at = ?8, password_hash = ?9 WHERE id = ?1");
    bind_all(update, user);
    update.run();
}

bool delete_user(db::Connection& connection, std::string_view id) {
    db::Statement remove(connection, "DELETE FROM users WHERE id = ?1");
    remove.bind(1, id);
    remove.run();
    // The count belongs to the connection's latest write, so read it before running another one.
    return connection.changes() > 0;
}

}  // namespace nimbrel::accounts
