#include "http/request_context.h"

#include <boost/json/parse.hpp>

namespace nimbrel::http {

std::optional<std::string> RequestContext::query(std::string_view key) const {
    auto params = url.params();
    auto it = params.find(key);
    if (it == params.end()) return std::nullopt;
    return (*it).value;
}

boost::json::value RequestContext::json_body() const { return parse_json_body(request.body()); }

boost::json::value parse_json_body(std::string_view body) {
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos)
        throw HttpError(Status::bad_request, "The request body is empty; a JSON document was expected.");
    boost::system::error_code ec;
    boost::json::value value = boost::json::parse(body, ec);
    if (ec) throw HttpError(Status::bad_request, "The request body is not valid JSON.");
    return value;
}

}  // namespace nimbrel::http
