#pragma once

#include "http/types.h"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbrel::http {

struct RequestContext;
class BodySink;

// Values of the ":name" segments of the matched pattern, percent-decoded.
class PathParams {
public:
    void add(std::string name, std::string value) { items_.emplace_back(std::move(name), std::move(value)); }
    std::optional<std::string_view> get(std::string_view name) const;
    std::size_t size() const { return items_.size(); }

private:
    std::vector<std::pair<std::string, std::string>> items_;
};

// A handler answers one request. Throw HttpError for a failure meant for the
// caller; any other exception becomes a 500 with a generic message.
using Handler = std::function<Response(RequestContext&)>;
// For handlers that wait on something (a worker pool, another service). Make
// it a named coroutine function, not a capturing lambda coroutine.
using AsyncHandler = std::function<boost::asio::awaitable<Response>(RequestContext&)>;

// How a route reads a request body.
enum class BodyType {
    json,  // application/json; anything else with a body is refused with 415 before the handler runs
    multipart,  // multipart/form-data, checked by http::parse_multipart
};

// Makes the sink that receives a streamed body, once the headers are in and
// before any of the body is read (the context has no body yet). Throw
// HttpError to refuse the request without reading its body (401, 413 for a
// Content-Length over the limit, 415).
using BodySinkFactory = std::function<std::unique_ptr<BodySink>(RequestContext&)>;

struct RouteOptions {
    // Largest accepted request body; empty: the server's --max-body-bytes.
    std::optional<std::size_t> body_limit;
    BodyType body = BodyType::json;
    // Set for routes whose body is streamed into a sink instead of held in
    // memory; the handler then finds the filled sink in RequestContext::body_sink.
    BodySinkFactory body_sink;
};

struct Route {
    Verb method;
    std::string pattern;
    Handler handler;  // set for synchronous handlers
    AsyncHandler async_handler;  // set for asynchronous handlers
    RouteOptions options;
    std::vector<std::string> segments;  // pattern split at '/'; ":name" is a parameter
};

class Router {
public:
    // Patterns are absolute paths whose segments are literal or ":name"
    // ("/api/bookings/:id/approve"). A GET route also answers HEAD. When
    // several patterns fit a path, the one with more literal segments wins.
    Route& add(Verb method, std::string pattern, Handler handler, RouteOptions options = {});
    Route& add_async(Verb method, std::string pattern, AsyncHandler handler, RouteOptions options = {});

    Route& get(std::string pattern, Handler h, RouteOptions o = {}) {
        return add(Verb::get, std::move(pattern), std::move(h), o);
    }
    Route& post(std::string pattern, Handler h, RouteOptions o = {}) {
        return add(Verb::post, std::move(pattern), std::move(h), o);
    }
    Route& put(std::string pattern, Handler h, RouteOptions o = {}) {
        return add(Verb::put, std::move(pattern), std::move(h), o);
    }
    Route& patch(std::string pattern, Handler h, RouteOptions o = {}) {
        return add(Verb::patch, std::move(pattern), std::move(h), o);
    }
    Route& del(std::string pattern, Handler h, RouteOptions o = {}) {
        return add(Verb::delete_, std::move(pattern), std::move(h), o);
    }

    struct Match {
        enum class Kind { found, not_found, method_not_allowed } kind = Kind::not_found;
        const Route* route = nullptr;
        PathParams params;
        std::string allow;  // for method_not_allowed: "GET, HEAD, POST"
    };

    // path: the percent-encoded path of the target, without the query.
    Match match(Verb method, std::string_view path) const;

private:
    Route& insert(Route route);
    std::vector<Route> routes_;
};

}  // namespace nimbrel::http
