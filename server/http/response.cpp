/*
 * Builds responses and fills in the fields they share. json_response serializes its value and goes
 * through json_text_response, while file_response leaves the body empty and carries the path in a
 * header. finish_response measures the body, so it must run after the body is final.
 */
#include "http/response.h"

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <ctime>

namespace nimbrel::http {

Response json_text_response(Status status, std::string body) {
    Response response{status, 11};
    response.set(Field::content_type, "application/json");
    response.body() = std::move(body);
    return response;
}

Response json_response(Status status, const boost::json::value& body) {
    return json_text_response(status, boost::json::serialize(body));
}

std::string http_date(std::chrono::system_clock::time_point when) {
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::size_t n = std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return std::string(text, n);
}

namespace {

// The Date header changes once a second; each thread keeps the last one.
const std::string& current_date() {
    // One copy per thread needs no lock; the string is rebuilt only when the second changes.
    thread_local std::time_t cached_second = 0;
    thread_local std::string cached;
    auto now = std::chrono::system_clock::now();
    std::time_t second = std::chrono::system_clock::to_time_t(now);
    if (second != cached_second) {
        cached = http_date(now);
        cached_second = second;
    }
    return cached;
}

}  // namespace

Response file_response(Status status, const std::string& path) {
    Response response{status, 11};
    response.set(internal_file_field, path);
    return response;
}

void finish_response(Response& response, const Request& request) {
    // Taken before the version changes, since keep_alive() depends on it; either side can ask to
    // close.
    const bool keep_alive = response.keep_alive() && request.keep_alive();
    // A request refused before its start line was read has no version yet.
    response.version(request.version() >= 10 ? request.version() : 11);
    response.keep_alive(keep_alive);
    response.set(Field::server, server_name);
    response.set(Field::date, current_date());
    response.prepare_payload();
    // Comes after prepare_payload(), which would otherwise count an emptied body: 20 bytes still
    // announce Content-Length 20.
    if (request.method() == Verb::head) {
        auto length = response.body().size();
        response.body().clear();
        response.content_length(length);
    }
}

}  // namespace nimbrel::http
