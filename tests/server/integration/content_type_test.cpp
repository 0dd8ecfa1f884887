// A body is read as JSON only when it is sent as application/json: a form or
// text body (what a page of another site can send without asking first) is
// refused with 415 and changes nothing.
#include "support/bookings.h"
#include "support/demo_server.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <tuple>

namespace nimbrel::test {
namespace {

namespace bhttp = boost::beast::http;
namespace json = boost::json;
using bhttp::verb;

// The refusal test compares the whole answer body with this text, so new wording on the server has
// to be repeated here.
constexpr const char* not_json = "Requests with a body must be sent as application/json.";

enum class Sender { nobody, user, admin };

struct JsonRoute {
    std::string name;
    verb method;
    std::string path;  // {id}: a booking made for the suite
    std::string body;  // {password}: the demo user's password
    Sender sender;
    unsigned success;
};

// The rows are built before the suite's setup has run, so values known only at run time stand as
// placeholders that the test fills in.
const JsonRoute json_routes[] = {
    {"Login", verb::post, "/api/auth/login", R"({"email":"user","password":"{password}"})", Sender::nobody, 200},
    // {date}: a free day of its own for each request.
    {"CreateBooking", verb::post, "/api/bookings",
     [] {
         json::object body = booking_body("Typed Corp");
         // The placeholder replaces the date from booking_body(). Serializing leaves its braces
         // unescaped, so filled() still finds it in the text.
         body["date"] = "{date}";
         return json::serialize(body);
     }(),
     Sender::user, 201},
    {"EditBooking", verb::patch, "/api/bookings/{id}", R"({"companyName":"Edited Corp"})", Sender::admin, 200},
};

struct BodyType {
    std::string name;
    std::optional<std::string> content_type;  // nothing: no Content-Type header
    bool accepted;
};

// "application/jsonx" begins with the accepted type, so a check of the prefix alone would let it
// through. The capitals row requires a comparison that ignores case.
const BodyType body_types[] = {
    {"Json", "application/json", true},
    {"JsonWithCharset", "application/json; charset=utf-8", true},
    {"JsonInCapitals", "Application/JSON;charset=UTF-8", true},
    {"PlainText", "text/plain", false},
    {"PlainTextWithCharset", "text/plain;charset=UTF-8", false},
    {"Form", "application/x-www-form-urlencoded", false},
    {"Multipart", "multipart/form-data; boundary=x", false},
    {"JsonLookalike", "application/jsonx", false},
    {"Missing", std::nullopt, false},
};

// Pairs each of the 3 routes with each of the 9 types, 27 tests in all, which share one booking
// made in the suite's setup.
class JsonBodies : public WithDemoServer<testing::TestWithParam<std::tuple<JsonRoute, BodyType>>> {
protected:
    static void SetUpTestSuite() {
        // The base setup has to run first, because creating the booking already goes through api()
        // and token().
        WithDemoServer::SetUpTestSuite();
        booking_id_ = new std::string(create_booking(api(), token("user")).at("id").as_string());
    }
    static void TearDownTestSuite() {
        delete booking_id_;
        WithDemoServer::TearDownTestSuite();
    }
    // An empty string stands for a request without a session, as the Login row needs.
    static std::string session_of(Sender sender) {
        switch (sender) {
            case Sender::nobody: return {};
            case Sender::user: return token("user");
            case Sender::admin: return token("admin");
        }
        return {};
    }
    // Every booking as the administration sees it.
    static json::value all_bookings() { return json_of(api().call(verb::get, "/api/bookings", std::nullopt, token("admin"))); }

    static inline std::string* booking_id_ = nullptr;
};

// Replaces the first occurrence of the key only, and returns a text without the key unchanged. So
// every row can pass through the same calls, whichever placeholders it has.
std::string filled(std::string text, const std::string& key, const std::string& value) {
    if (auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
    return text;
}

TEST_P(JsonBodies, AreReadOnlyWhenSentAsJson) {
    const auto& [route, type] = GetParam();
    const std::string path = filled(route.path, "{id}", *booking_id_);
    // The values go into finished JSON text without escaping, so they must not contain quotes or
    // backslashes.
    const std::string body = filled(filled(route.body, "{password}", demo("user").password), "{date}", next_free_day());
    Headers headers;
    if (type.content_type) headers.emplace_back("Content-Type", *type.content_type);
    // Taken before the request, so that the comparison at the end shows whether a refused request
    // still had an effect.
    const json::value before = all_bookings();

    Reply reply = api().call_raw(route.method, path, body, session_of(route.sender), headers);

    if (type.accepted) {
        // The three accepted types send the same edit to the same booking, so repeating an edit
        // has to succeed as well.
        EXPECT_EQ(reply.result_int(), route.success) << reply.body();
        return;
    }
    EXPECT_EQ(reply.result_int(), 415) << reply.body();
    EXPECT_EQ(json::parse(reply.body()), (json::value{{"error", not_json}}));
    // A refused login would not show in the bookings; the absent cookie is what shows that no
    // session was handed out.
    EXPECT_TRUE(reply.find(bhttp::field::set_cookie) == reply.end());
    EXPECT_EQ(all_bookings(), before);
}

// Joins both row names, for example "EditBookingAsPlainText". GoogleTest accepts only unique names
// made of letters, digits and underscores, so row names must keep to that.
INSTANTIATE_TEST_SUITE_P(Table, JsonBodies, testing::Combine(testing::ValuesIn(json_routes), testing::ValuesIn(body_types)),
                         [](const auto& info) { return std::get<0>(info.param).name + "As" + std::get<1>(info.param).name; });

using BodylessRequests = WithDemoServer<>;

// With an empty body there is nothing to read as JSON, so types that are refused elsewhere must
// not lead to a 415 here.
TEST_F(BodylessRequests, AreNotAskedForAType) {
    const std::string session = api().login("user", demo("user").password);
    for (const char* type : {"text/plain", "application/x-www-form-urlencoded"}) {
        Reply reply = api().call_raw(verb::post, "/api/notifications/mark-all-read", "", session, {{"Content-Type", type}});
        EXPECT_EQ(reply.result_int(), 200) << type << ": " << reply.body();
    }
    // Logging out comes last because the requests in the loop need the session.
    Reply reply = api().call_raw(verb::post, "/api/auth/logout", "", session, {{"Content-Type", "text/plain"}});
    EXPECT_EQ(reply.result_int(), 200) << reply.body();
}

}  // namespace
}  // namespace nimbrel::test
