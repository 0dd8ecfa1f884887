/*
 * Wraps a message in a JSON object under the key "error"; serializing it, rather than joining
 * strings, escapes quotes inside the message.
 */
#include "http/response.h"

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

namespace nimbrel::http {

std::string error_body(std::string_view message) {
    boost::json::object body;
    body["error"] = message;
    return boost::json::serialize(body);
}

Response error_response(Status status, std::string_view message) { return json_text_response(status, error_body(message)); }

}  // namespace nimbrel::http
