/*
 * Checks how a Router picks a route from a verb and a path, using the small route table that
 * sample_router builds afresh for the tests that match. Each row of match_cases becomes one test:
 * match() gives a kind and, when a route is found, the route and its parameters, which params_text
 * flattens into one string for comparison. The other tests cover the options kept with a route and
 * the refusal of a bad pattern. Handlers are registered but never called here.
 */
#include "http/router.h"

#include <gtest/gtest.h>

namespace nimbrel::http {
namespace {

using Kind = Router::Match::Kind;

Response tagged(const char* tag) {
    Response response{Status::ok, 11};
    response.body() = tag;
    return response;
}

Router sample_router() {
    Router router;
    router.get("/version", [](RequestContext&) { return tagged("version"); });
    router.get("/api/bookings", [](RequestContext&) { return tagged("list"); });
    router.post("/api/bookings", [](RequestContext&) { return tagged("create"); }, {.body_limit = 4096});
    router.get("/api/bookings/:id", [](RequestContext&) { return tagged("one"); });
    router.patch("/api/bookings/:id", [](RequestContext&) { return tagged("edit"); });
    router.post("/api/bookings/:id/approve", [](RequestContext&) { return tagged("approve"); });
    // Registered after "/api/bookings/:id" for the same verb, so a router that took the first fit
    // would answer with id=mine and fail the LiteralBeatsParameter row.
    router.get("/api/bookings/mine", [](RequestContext&) { return tagged("mine"); });
    router.del("/api/rooms/:room/bookings/:booking", [](RequestContext&) { return tagged("unbook"); });
    return router;
}

struct MatchCase {
    std::string name;
    Verb method;
    std::string path;
    Kind kind;
    std::string pattern;  // of the matched route
    std::string params;  // "name=value;..." in pattern order
    // Set only for method_not_allowed: the verbs that the path does accept, joined by ", ".
    std::string allow;
};

// For PUT /api/bookings/9, the patterns that fit the path hold GET and PATCH, and GET brings HEAD
// with it, hence "GET, HEAD, PATCH". In "a%20b%2Fc" the encoded slash must not split the segment,
// so decoding yields the single value "a b/c".
const MatchCase match_cases[] = {
    {"Literal", Verb::get, "/version", Kind::found, "/version", "", ""},
    {"SameRouteOtherMethod", Verb::post, "/api/bookings", Kind::found, "/api/bookings", "", ""},
    {"Parameter", Verb::get, "/api/bookings/42", Kind::found, "/api/bookings/:id", "id=42", ""},
    {"ParameterIsDecoded", Verb::get, "/api/bookings/a%20b%2Fc", Kind::found, "/api/bookings/:id", "id=a b/c", ""},
    {"LiteralBeatsParameter", Verb::get, "/api/bookings/mine", Kind::found, "/api/bookings/mine", "", ""},
    {"ParameterStillMatchesOthers", Verb::patch, "/api/bookings/mine", Kind::found, "/api/bookings/:id", "id=mine", ""},
    {"NestedParameters", Verb::delete_, "/api/rooms/r1/bookings/b2", Kind::found, "/api/rooms/:room/bookings/:booking",
     "room=r1;booking=b2", ""},
    {"HeadFallsBackToGet", Verb::head, "/api/bookings/7", Kind::found, "/api/bookings/:id", "id=7", ""},
    {"UnknownPath", Verb::get, "/nope", Kind::not_found, "", "", ""},
    {"TrailingSlashIsAnotherPath", Verb::get, "/version/", Kind::not_found, "", "", ""},
    {"EmptyParameterDoesNotMatch", Verb::get, "/api/bookings/", Kind::not_found, "", "", ""},
    {"BadPercentEncoding", Verb::get, "/api/bookings/%zz", Kind::not_found, "", "", ""},
    {"TooManySegments", Verb::get, "/api/bookings/1/approve/now", Kind::not_found, "", "", ""},
    {"WrongMethod", Verb::delete_, "/version", Kind::method_not_allowed, "", "", "GET, HEAD"},
    {"WrongMethodListsAll", Verb::put, "/api/bookings/9", Kind::method_not_allowed, "", "", "GET, HEAD, PATCH"},
    {"WrongMethodOnAction", Verb::get, "/api/bookings/9/approve", Kind::method_not_allowed, "", "", "POST"},
};

std::string params_text(const Router::Match& match, const Route& route) {
    std::string text;
    for (const auto& segment : route.segments) {
        // The empty test must come first, because front() on an empty string is undefined.
        if (segment.empty() || segment.front() != ':') continue;
        if (!text.empty()) text += ';';
        text += segment.substr(1) + "=" + std::string(match.params.get(segment.substr(1)).value_or("<none>"));
    }
    return text;
}

class RouterMatch : public testing::TestWithParam<MatchCase> { };

TEST_P(RouterMatch, FindsTheRouteOrExplains) {
    const auto& c = GetParam();
    const Router router = sample_router();
    auto match = router.match(c.method, c.path);
    ASSERT_EQ(match.kind, c.kind);
    EXPECT_EQ(match.allow, c.allow);
    if (c.kind != Kind::found) {
        EXPECT_EQ(match.route, nullptr);
        return;
    }
    // ASSERT rather than EXPECT, since the next lines dereference the pointer.
    ASSERT_NE(match.route, nullptr);
    EXPECT_EQ(match.route->pattern, c.pattern);
    EXPECT_EQ(params_text(match, *match.route), c.params);
}

// The row names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Table, RouterMatch, testing::ValuesIn(match_cases), [](const auto& info) { return info.param.name; });

TEST(Router, KeepsPerRouteOptions) {
    const Router router = sample_router();
    EXPECT_EQ(router.match(Verb::post, "/api/bookings").route->options.body_limit, 4096u);
    // A route registered without a limit reports none, rather than zero or a default.
    EXPECT_EQ(router.match(Verb::get, "/api/bookings").route->options.body_limit, std::nullopt);
}

TEST(Router, RefusesRelativePatterns) {
    Router router;
    // The pattern is refused at registration, before any request is matched.
    EXPECT_THROW(router.get("version", [](RequestContext&) { return tagged("x"); }), std::invalid_argument);
}

}  // namespace
}  // namespace nimbrel::http
