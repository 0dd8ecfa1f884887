// The server's reading of a request head: Beast's parser with the server's
// limits, the target (path and query) through Boost.URL, the route table's
// matching with its percent-decoded path parameters, the session token from
// the Cookie or Authorization header, the Origin, and the body's media type.
//
// Checked beyond crashes: a matched route's parameters are not empty, and
// the same path built again from them (encoded) matches the same route with
// the same parameters; a token read from a header is not empty and is in
// that header, a bearer token has no blanks at its ends; the media type checks fail only
// with 415.
#include "fuzz_check.h"

#include "accounts/auth.h"
#include "config/origin.h"
#include "db/pool.h"
#include "http/request_context.h"
#include "http/router.h"

#include <boost/beast/http/parser.hpp>
#include <boost/url/encode.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/pchars.hpp>

#include <cstdint>
#include <string>

using namespace nimbrel;

namespace {

// The shapes of the server's routes: literal segments, parameters, a GET
// that also answers HEAD, literals that win over parameters.
http::Router& router()
{
    static http::Router r = [] {
        http::Router router;
        const auto none = [](http::RequestContext&) { return http::Response {}; };
        for (const char* pattern :
            {"/api/health", "/api/bookings", "/api/bookings/questionnaire", "/api/bookings/availability",
                "/api/bookings/availability/:date", "/api/bookings/:id", "/api/rooms/availability/:date", "/api/rooms",
                "/api/rooms/:id", "/api/tickets", "/api/tickets/:id", "/api/notifications", "/api/auth/me",
                "/api/auth/users", "/uploads/:name", "/version", "/api/calendar/feed.ics"})
            router.get(pattern, none);
        for (const char* pattern : {"/api/bookings", "/api/bookings/:id/approve", "/api/bookings/:id/cancel",
                 "/api/rooms", "/api/rooms/:id/approve", "/api/tickets", "/api/tickets/:id/messages",
                 "/api/tickets/:id/read", "/api/auth/login", "/api/auth/logout", "/api/auth/users/:id/roles",
                 "/api/upload/attachment", "/api/notifications/mark-all-read"})
            router.post(pattern, none);
        router.patch("/api/bookings/:id", none);
        router.patch("/api/tickets/:id", none);
        router.patch("/api/notifications/:id/read", none);
        router.del("/api/auth/users/:id", none);
        return router;
    }();
    return r;
}

void checkRoute(http::Verb method, std::string_view path)
{
    const http::Router::Match match = router().match(method, path);
    if (match.kind == http::Router::Match::Kind::method_not_allowed && match.allow.empty())
        fuzz::fail("a 405 without an Allow list");
    if (match.kind != http::Router::Match::Kind::found)
        return;
    // The path again, from the pattern and the decoded parameters.
    std::string again;
    for (const std::string& segment : match.route->segments) {
        again += '/';
        if (!segment.empty() && segment.front() == ':') {
            const auto value = match.params.get(std::string_view(segment).substr(1));
            if (!value || value->empty())
                fuzz::fail("a matched route without its parameter %s", segment.c_str());
            again += boost::urls::encode(*value, boost::urls::pchars);
        } else {
            again += segment;
        }
    }
    const http::Router::Match second = router().match(method, again);
    if (second.route != match.route)
        fuzz::fail("%s matched another route when built again as %s", std::string(path).c_str(), again.c_str());
    for (const std::string& segment : match.route->segments)
        if (!segment.empty() && segment.front() == ':') {
            const std::string_view name = std::string_view(segment).substr(1);
            if (second.params.get(name) != match.params.get(name))
                fuzz::fail("a parameter changed when encoded again");
        }
}

bool blankAtEnds(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return text.empty() || blank(text.front()) || blank(text.back());
}

void checkToken(const http::Request& request)
{
    if (auto cookie = accounts::Auth::cookie_token_from(request)) {
        bool found = false;
        for (const auto& field : request)
            if (field.name() == http::Field::cookie && field.value().find(*cookie) != std::string_view::npos)
                found = true;
        // A quoted value keeps what is inside the quotes, blanks included.
        if (cookie->empty() || !found)
            fuzz::fail("a session cookie that is not in a Cookie header, or empty");
    }
    auto token = accounts::Auth::token_from(request);
    if (token && !accounts::Auth::cookie_token_from(request) && blankAtEnds(*token))
        fuzz::fail("a bearer token with blanks at its ends");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static db::Pool pool(":memory:");
    namespace bhttp = boost::beast::http;
    bhttp::request_parser<bhttp::string_body> parser;
    parser.header_limit(8 * 1024);
    parser.body_limit(64 * 1024);
    parser.eager(true);
    boost::system::error_code ec;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty() && !parser.is_done()) {
        const std::size_t used = parser.put(boost::asio::buffer(input.data(), input.size()), ec);
        if (ec == bhttp::error::need_more)
            break;
        if (ec)
            return 0;
        if (used == 0)
            break;
        input.remove_prefix(used);
    }
    if (!parser.is_header_done())
        return 0;
    const http::Request& request = parser.get();

    auto url = boost::urls::parse_origin_form(request.target());
    if (!url)
        return 0;
    checkRoute(request.method(), url->encoded_path());
    checkRoute(http::Verb::get, url->encoded_path());

    http::RequestContext context {request, {}, *url, pool, "127.0.0.1"};
    for (std::string_view key : {"month", "status", "userId", "sessionId", "search", ""}) {
        const auto value = context.query(key);
        (void)value;
    }
    checkToken(request);
    if (auto origin = request.find(http::Field::origin); origin != request.end()) {
        if (auto normal = config::normalized_origin(origin->value())) {
            if (config::normalized_origin(*normal) != normal)
                fuzz::fail("a normalised origin is not stable");
        }
    }
    (void)http::is_json_type(request[http::Field::content_type]);
    (void)http::has_body(request);
    try {
        http::require_json_type(request);
    } catch (const http::HttpError& e) {
        if (e.status() != http::Status::unsupported_media_type)
            fuzz::fail("require_json_type failed with another status");
    }
    return 0;
}
