/*
 * Creates a fixed set of demo accounts and records their sign-in names and passwords in a JSON
 * file in the data directory. The seed step reads the file left by an earlier run, adds the
 * accounts the database lacks and writes the file anew. The file matters because the database gets
 * only password hashes: a generated password can be read nowhere else. The listing is made from
 * the file alone and does not ask the database.
 */
#include "accounts/demo.h"

#include "accounts/password.h"
#include "accounts/users.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

namespace nimbrel::accounts {

namespace json = boost::json;

namespace {

struct DemoAccount {
    std::string_view email;
    std::string_view name;
    Role role;
    // Must contain `role`, the one the account starts with.
    std::vector<Role> roles;
    bool must_change_password;
};

// Built on the first call and shared afterwards. The views in it point at string literals, so they
// stay valid. "multi" starts as USER but holds all three roles, which makes it the account for
// trying out role switching.
const std::vector<DemoAccount>& demo_accounts() {
    static const std::vector<DemoAccount> list = {
        {"admin", "Avery Admin", Role::admin, {Role::admin}, false},
        {"manager", "Morgan Manager", Role::manager, {Role::manager}, false},
        {"user", "Uma User", Role::user, {Role::user}, false},
        {"multi", "Riley Multi", Role::user, {Role::admin, Role::manager, Role::user}, false},
        {"newcomer", "Nico Newcomer", Role::user, {Role::user}, true},
    };
    return list;
}

json::array read_file(const std::string& path) {
    std::ifstream in(path);
    // A file that cannot be opened counts as no earlier seeding.
    if (!in) return {};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    boost::system::error_code ec;
    json::value value = json::parse(text, ec);
    // Stops instead of going on with an empty list, because seed would then overwrite the file and
    // lose the passwords in it.
    if (ec || !value.is_array()) throw std::runtime_error(path + " is not a JSON array; move it away to seed again");
    return std::move(value.as_array());
}

// Written under a temporary name with mode 0600 and then renamed, so the
// passwords are never readable by others, not even for a moment.
void write_file(const std::string& path, const json::array& accounts) {
    const std::string text = json::serialize(accounts) + "\n";
    const std::string temp = path + ".tmp";
    ::unlink(temp.c_str());
    // O_EXCL insists on a new file, so one left by someone else, with its own mode, is not reused.
    // The umask can only take bits away from 0600; the fchmod after it sets the mode exactly.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + temp + ": " + std::strerror(errno));
    ::fchmod(fd, 0600);
    // A short write counts as a failure, so a cut-off file does not replace the good one.
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    // The temporary file lies in the same directory, so the rename swaps it in as one step and
    // readers see either the old list or the new one. On failure the old file stays.
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

// A missing key and a value that is not a string both give an empty text, which seed takes as "no
// password known".
std::string text_of(const json::object& entry, std::string_view key) {
    const auto* value = entry.if_contains(key);
    return value && value->is_string() ? std::string(value->as_string()) : std::string();
}

// Can be run again: accounts already in the database are left as they are. The returned line sums
// up the run for the operator.
std::string seed(db::Connection& connection, const std::string& data_dir, const std::string& initial_password) {
    const std::string path = demo_accounts_path(data_dir);
    std::map<std::string, json::object> known;  // by e-mail, from an earlier seeding
    // Entries that are not objects are skipped; if an e-mail appears twice, the later entry wins.
    for (auto& entry : read_file(path))
        if (entry.is_object()) known[text_of(entry.as_object(), "email")] = entry.as_object();

    std::vector<std::string> added;
    std::vector<std::string> unknown_password;
    json::array listing;
    for (const auto& demo : demo_accounts()) {
        const std::string email(demo.email);
        auto it = known.find(email);
        const bool exists = find_user_by_email(connection, email).has_value();
        // The account exists but its password is not in the file and cannot be won back from the
        // hash. It is left out of the new file and named in the summary.
        if (exists && it == known.end()) {
            unknown_password.push_back(email);
            continue;
        }
        std::string password = it != known.end() ? text_of(it->second, "password") : std::string();
        // A password from the file is used again, so a fresh database beside an old file keeps the
        // known sign-ins. Otherwise an account that must change its password gets the initial one,
        // and the others get a random one.
        if (password.empty()) password = demo.must_change_password ? initial_password : random_password();

        json::array roles;
        for (Role r : demo.roles) roles.emplace_back(role_name(r));
        listing.push_back(json::object{{"email", email},
                                       {"name", demo.name},
                                       {"password", password},
                                       {"role", role_name(demo.role)},
                                       {"roles", std::move(roles)},
                                       {"mustChangePassword", demo.must_change_password}});
        // Comes after the listing entry, so accounts that already exist stay in the rewritten
        // file.
        if (exists) continue;

        User user;
        user.id = new_user_id();
        user.email = email;
        user.name = demo.name;
        user.role = demo.role;
        user.roles = demo.roles;
        user.must_change_password = demo.must_change_password;
        user.created_at = iso_now();
        user.password_hash = hash_password(password);
        insert_user(connection, user);
        added.push_back(email);
    }
    // Replaces the file as a whole: entries for names outside the demo list are not carried over.
    write_file(path, listing);

    std::string line = added.empty() ? "demo accounts present" : "added";
    // With admin and manager added, the line begins "added admin, manager".
    for (std::size_t i = 0; i < added.size(); ++i) line += (i ? ", " : " ") + added[i];
    line += " (sign-in names and passwords in " + path + ")";
    if (!unknown_password.empty()) {
        line += "; the password of";
        for (const auto& email : unknown_password) line += " " + email;
        line += " is not on file: reset it in the users administration";
    }
    return line;
}

}  // namespace

std::string demo_accounts_path(const std::string& data_dir) {
    return (std::filesystem::path(data_dir) / "demo-accounts.json").string();
}

db::SeedStep demo_accounts_step(const config::Config& config) {
    // The two settings are captured by value, so the step does not depend on the configuration
    // object when it runs later.
    return {"accounts", [data_dir = config.data_dir, initial = config.initial_password](db::Connection& connection) {
                return seed(connection, data_dir, initial);
            }};
}

std::string demo_accounts_listing(const std::string& data_dir) {
    const std::string path = demo_accounts_path(data_dir);
    // Without this test a missing file would still print the heading, since read_file returns an
    // empty array for it.
    if (!std::filesystem::exists(path)) return {};
    std::ostringstream out;
    out << "Demo accounts (" << path << "):\n";
    for (const auto& entry : read_file(path)) {
        if (!entry.is_object()) continue;
        const auto& account = entry.as_object();
        std::string roles;
        if (const auto* list = account.if_contains("roles"); list && list->is_array())
            for (const auto& r : list->as_array())
                if (r.is_string()) roles += (roles.empty() ? "" : ",") + std::string(r.as_string());
        std::string email = text_of(account, "email");
        std::string password = text_of(account, "password");
        // Pads the name to 10 columns and the password to 18: "admin" is followed by 5 blanks.
        // Longer texts get one blank, which also keeps the subtraction from wrapping below zero.
        out << "  " << email << std::string(email.size() < 10 ? 10 - email.size() : 1, ' ') << "password " << password
            << std::string(password.size() < 18 ? 18 - password.size() : 1, ' ') << roles;
        if (const auto* must = account.if_contains("mustChangePassword"); must && must->is_bool() && must->as_bool())
            out << " (must change the password)";
        out << '\n';
    }
    return out.str();
}

}  // namespace nimbrel::accounts
