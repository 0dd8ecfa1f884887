#pragma once

#include "support/http_client.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel::test {

// An account of <data-dir>/demo-accounts.json.
struct DemoAccount {
    std::string email;
    std::string name;
    std::string password;
    std::string role;
    std::vector<std::string> roles;
    bool must_change_password = false;
};

std::vector<DemoAccount> read_demo_accounts(const std::string& data_dir);
const DemoAccount& demo_account(const std::vector<DemoAccount>& accounts, const std::string& email);

// The JSON endpoints of one server, with or without a session token (sent as
// the auth_session cookie, the way the client does).
class Api {
public:
    explicit Api(std::uint16_t port) : port_(port) { }

    Reply call(boost::beast::http::verb method, const std::string& target,
               const std::optional<boost::json::value>& body = std::nullopt, const std::string& token = {}) const;
    // Raw body text, for malformed requests.
    Reply call_raw(boost::beast::http::verb method, const std::string& target, const std::string& body,
                   const std::string& token = {}, Headers headers = {}) const;
    // Body text as it stands (also malformed JSON), sent as application/json.
    Reply call_json(boost::beast::http::verb method, const std::string& target, const std::string& body,
                    const std::string& token = {}) const;

    // Signs in and returns the session token; fails the test when refused.
    std::string login(const std::string& email, const std::string& password) const;
    Reply login_reply(const std::string& email, const std::string& password, const std::string& token = {}) const;

    // Creates an account with that role through the administration (as
    // `admin_token`) and returns its record. It has the initial password.
    boost::json::object create_user(const std::string& admin_token, const std::string& nickname,
                                    const std::string& role = "USER") const;

    std::uint16_t port() const { return port_; }

private:
    std::uint16_t port_;
};

// A multipart/form-data body with one file part named `field`.
struct Multipart {
    std::string content_type;
    std::string body;
};
Multipart multipart_file(const std::string& filename, const std::string& part_type, const std::string& bytes,
                         const std::string& field = "file");

// A nickname no other test of this process used.
std::string unique_nickname(const std::string& prefix);

inline constexpr const char* initial_password = "Lumo@507";

}  // namespace nimbrel::test
