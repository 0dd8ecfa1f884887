#pragma once

#include "db/pool.h"
#include "http/router.h"
#include "http/types.h"

#include <boost/json/value.hpp>
#include <boost/url/url_view.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::http {

// What a handler gets: the whole request, the path parameters, the parsed
// target (for the query) and the database.
struct RequestContext {
    const Request& request;
    PathParams params;
    boost::urls::url_view url;
    db::Pool& db;
    // The address of the connection's peer ("127.0.0.1", "::1"); empty when
    // it could not be read.
    std::string client_address;
    // For a route with a streamed body: the sink that received it, finished.
    BodySink* body_sink = nullptr;

    std::string_view path() const { return url.encoded_path(); }
    // The decoded value of the first query parameter with this key.
    std::optional<std::string> query(std::string_view key) const;
    // The body parsed as JSON; throws HttpError 400 when it is not JSON.
    boost::json::value json_body() const;
};

// Parses a request body as JSON; throws HttpError 400 with a message for
// people when it is empty or not valid JSON.
boost::json::value parse_json_body(std::string_view body);

// Whether the request carries a body: anything but blanks.
bool has_body(const Request& request);
// Whether a Content-Type value names application/json (in any case, with
// any parameters such as "; charset=utf-8").
bool is_json_type(std::string_view content_type);
// Throws HttpError 415 when the request has a body that is not sent as
// application/json: a page of another site can send a form or text body
// without asking first, but not a JSON one.
void require_json_type(const Request& request);

}  // namespace nimbrel::http
