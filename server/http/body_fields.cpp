/*
 * Turns a request body into a JSON object and reads or trims text from it, refusing bad input by
 * throwing HttpError with status 400. text_field builds on optional_text_field, so a value of the
 * wrong type gets the same message from both, and only absence is judged differently.
 */
#include "http/body_fields.h"

namespace nimbrel::http {

boost::json::object object_body(const RequestContext& request) {
    boost::json::value body = request.json_body();
    if (!body.is_object()) throw HttpError(Status::bad_request, "The request body must be a JSON object.");
    return std::move(body.as_object());
}

std::optional<std::string> optional_text_field(const boost::json::object& body, std::string_view key) {
    const auto* value = body.if_contains(key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) throw HttpError(Status::bad_request, "The field \"" + std::string(key) + "\" must be text.");
    return std::string(value->as_string());
}

std::string text_field(const boost::json::object& body, std::string_view key) {
    auto value = optional_text_field(body, key);
    if (!value) throw HttpError(Status::bad_request, "The field \"" + std::string(key) + "\" is missing.");
    return std::move(*value);
}

std::string trim_blanks(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    auto first = text.find_first_not_of(blanks);
    // For empty or all-blank text, first is npos and the substr below would throw.
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace nimbrel::http
