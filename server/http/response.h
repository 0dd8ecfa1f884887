#pragma once

#include "http/types.h"

#include <boost/json/fwd.hpp>

#include <chrono>
#include <string>
#include <string_view>

namespace nimbrel::http {

inline constexpr std::string_view server_name = "nimbrel-server";

// A response whose body is already JSON text.
Response json_text_response(Status status, std::string body);
Response json_response(Status status, const boost::json::value& body);

// A response whose body is the file at `path`, sent from the file in pieces
// when the response is written (never read into memory whole). The headers
// are the caller's to set; Content-Length is the file's size.
Response file_response(Status status, const std::string& path);
// Where file_response keeps the path until the session writes the response;
// never sent.
inline constexpr std::string_view internal_file_field = "X-Nimbrel-Internal-File";

// {"error": message} with Content-Type application/json.
Response error_response(Status status, std::string_view message);
std::string error_body(std::string_view message);

// An IMF-fixdate as used by the Date header.
std::string http_date(std::chrono::system_clock::time_point when);

// Fills in what every response carries: version, Server, Date, Content-Length,
// keep-alive. For a HEAD request the body is dropped after its length is set.
void finish_response(Response& response, const Request& request);

}  // namespace nimbrel::http
