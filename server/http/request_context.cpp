#include "http/request_context.h"

#include <boost/beast/core/string.hpp>
#include <boost/json/parse.hpp>

#include <cmath>

namespace nimbrel::http {

std::optional<std::string> RequestContext::query(std::string_view key) const {
    auto params = url.params();
    auto it = params.find(key);
    if (it == params.end()) return std::nullopt;
    return (*it).value;
}

boost::json::value RequestContext::json_body() const { return parse_json_body(request.body()); }

namespace {

bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Whether every number in the value is finite. Boost.JSON reads a number
// beyond the range of a double (1e999) as infinity and would write it back
// as "Infinity", which is not JSON: a stored object holding one could no
// longer be read, and an answer or event echoing it would not parse. The
// parser's depth limit bounds the recursion.
bool finite_numbers(const boost::json::value& value) {
    switch (value.kind()) {
        case boost::json::kind::double_: return std::isfinite(value.get_double());
        case boost::json::kind::array:
            for (const auto& item : value.get_array())
                if (!finite_numbers(item)) return false;
            return true;
        case boost::json::kind::object:
            for (const auto& member : value.get_object())
                if (!finite_numbers(member.value())) return false;
            return true;
        default: return true;
    }
}

}  // namespace

bool has_body(const Request& request) { return !blank(request.body()); }

bool is_json_type(std::string_view content_type) {
    std::string_view type = content_type.substr(0, content_type.find(';'));
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    return boost::beast::iequals(type, "application/json");
}

void require_json_type(const Request& request) {
    if (has_body(request) && !is_json_type(request[Field::content_type]))
        throw HttpError(Status::unsupported_media_type, "Requests with a body must be sent as application/json.");
}

boost::json::value parse_json_body(std::string_view body) {
    if (blank(body)) throw HttpError(Status::bad_request, "The request body is empty; a JSON document was expected.");
    boost::system::error_code ec;
    boost::json::value value = boost::json::parse(body, ec);
    if (ec) throw HttpError(Status::bad_request, "The request body is not valid JSON.");
    if (!finite_numbers(value)) throw HttpError(Status::bad_request, "The request body holds a number too large for JSON.");
    return value;
}

}  // namespace nimbrel::http
