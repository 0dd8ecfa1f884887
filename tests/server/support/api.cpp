/*
 * Turns the steps of a test into HTTP exchanges with one server. Requests pass from call through
 * call_json to call_raw, or straight to call_raw when there is no body, and there the session
 * token becomes a cookie. Signing in yields the token that the other calls take, and the demo
 * account file supplies the credentials for it. Failures surface in two ways: a refused sign-in
 * records a test failure and goes on with an empty token, while an unknown demo account or a
 * refused user creation throws.
 */
#include "support/api.h"

#include "support/temp_dir.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace nimbrel::test {

namespace bhttp = boost::beast::http;
namespace json = boost::json;

// Each member is read with at(), so a file that lacks one throws instead of yielding a half-filled
// account.
std::vector<DemoAccount> read_demo_accounts(const std::string& data_dir) {
    std::vector<DemoAccount> accounts;
    json::value file = json::parse(read_file(std::filesystem::path(data_dir) / "demo-accounts.json"));
    for (const auto& item : file.as_array()) {
        const auto& o = item.as_object();
        DemoAccount account{std::string(o.at("email").as_string()),
                            std::string(o.at("name").as_string()),
                            std::string(o.at("password").as_string()),
                            std::string(o.at("role").as_string()),
                            {},
                            o.at("mustChangePassword").as_bool()};
        // The initializer above leaves the list empty; it is filled here in file order.
        for (const auto& r : o.at("roles").as_array()) account.roles.emplace_back(r.as_string());
        accounts.push_back(std::move(account));
    }
    return accounts;
}

// Returns a reference into `accounts`, so the vector must outlive the result and stay unchanged
// while it is used. With duplicate emails the first entry wins.
const DemoAccount& demo_account(const std::vector<DemoAccount>& accounts, const std::string& email) {
    for (const auto& account : accounts)
        if (account.email == email) return account;
    throw std::runtime_error("no demo account " + email);
}

Reply Api::call_raw(bhttp::verb method, const std::string& target, const std::string& body, const std::string& token,
                    Headers headers) const {
    // An empty token sends no cookie at all. The cookie is appended last and http_request keeps
    // the last value of a repeated name, so a token replaces a Cookie header the caller passed in
    // `headers`.
    if (!token.empty()) headers.emplace_back("Cookie", "auth_session=" + token);
    return http_request(port_, {.method = method, .target = target, .body = body, .headers = std::move(headers)});
}

Reply Api::call_json(bhttp::verb method, const std::string& target, const std::string& body, const std::string& token) const {
    return call_raw(method, target, body, token, {{"Content-Type", "application/json"}});
}

Reply Api::call(bhttp::verb method, const std::string& target, const std::optional<json::value>& body,
                const std::string& token) const {
    // No body and a JSON null are different: the former sends neither text nor Content-Type, the
    // latter sends the four characters null as application/json.
    if (body) return call_json(method, target, json::serialize(*body), token);
    return call_raw(method, target, {}, token);
}

Reply Api::login_reply(const std::string& email, const std::string& password, const std::string& token) const {
    return call(bhttp::verb::post, "/api/auth/login", json::value{{"email", email}, {"password", password}}, token);
}

std::string Api::login(const std::string& email, const std::string& password) const {
    Reply reply = login_reply(email, password);
    if (reply.result_int() != 200) {
        // This does not end the test: the caller carries on with an empty token, and its later
        // calls go out without a session.
        ADD_FAILURE() << "sign-in of " << email << " refused: " << reply.result_int() << " " << reply.body();
        return {};
    }
    return std::string(json_of(reply).at_pointer("/sessionCookie/value").as_string());
}

json::object Api::create_user(const std::string& admin_token, const std::string& nickname, const std::string& role) const {
    Reply reply = call(bhttp::verb::post, "/api/auth/users",
                       json::value{{"name", "Test " + nickname}, {"nickname", nickname}, {"role", role}}, admin_token);
    // Anything but 201 throws, with status and body in the message, so a caller never receives an
    // empty record.
    if (reply.result_int() != 201)
        throw std::runtime_error("cannot create " + nickname + ": " + std::to_string(reply.result_int()) + " " + reply.body());
    return json_of(reply).at("user").as_object();
}

Multipart multipart_file(const std::string& filename, const std::string& part_type, const std::string& bytes,
                         const std::string& field) {
    // The boundary is fixed, so `bytes` must not contain it as a delimiter line, or the part would
    // end early.
    const std::string boundary = "----nimbrel-test-7f3a9c";
    std::string body = "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + field + "\"; filename=\"" + filename + "\"\r\n";
    body += "Content-Type: " + part_type + "\r\n\r\n";
    body += bytes;
    // The line break before the delimiter belongs to the delimiter, not to the file, so the
    // content arrives unchanged even when it is empty. The two closing dashes mark the end of the
    // last part.
    body += "\r\n--" + boundary + "--\r\n";
    return {"multipart/form-data; boundary=" + boundary, std::move(body)};
}

std::string unique_nickname(const std::string& prefix) {
    // One counter serves all prefixes: asking for "ana" and then "ben" gives ana.1 and ben.2. It
    // starts again with each process, so names are unique only within one run.
    static std::atomic<int> counter{0};
    return prefix + "." + std::to_string(++counter);
}

}  // namespace nimbrel::test
