#pragma once

#include "http/request_context.h"

#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::http {

// The request body as a JSON object; HttpError 400 when it is anything else.
boost::json::object object_body(const RequestContext& request);

// A text field; HttpError 400 naming the key when it is missing, null or not
// text.
std::string text_field(const boost::json::object& body, std::string_view key);
// Nothing when missing or null; HttpError 400 when it is not text.
std::optional<std::string> optional_text_field(const boost::json::object& body, std::string_view key);

// Blanks (spaces, tabs, line breaks) cut at both ends.
std::string trim_blanks(std::string_view text);

}  // namespace nimbrel::http
