// The server's reading of JSON request bodies: the parse (a 400 with a
// message for anything that is not JSON), the object check, and the text
// field readers every handler takes its fields with.
//
// Checked beyond crashes: failures are HttpError 400 only; a parsed body
// written out and parsed again is the same value; the field readers agree
// with what the object holds; trimming leaves no blanks at the ends.
#include "fuzz_check.h"

#include "db/pool.h"
#include "http/body_fields.h"
#include "http/request_context.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/url/parse.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

using namespace nimbrel;

namespace {

// Equal values, doubles within rounding: Boost.JSON reads long decimals
// quickly rather than exactly, so the shortest text of a double read back may
// land one step away.
bool same(const boost::json::value& a, const boost::json::value& b)
{
    if (a.is_double() && b.is_double()) {
        const double x = a.get_double(), y = b.get_double();
        return x == y || std::fabs(x - y) <= 1e-14 * std::max(std::fabs(x), std::fabs(y));
    }
    if (a.kind() != b.kind())
        return false;
    if (a.is_array()) {
        const auto &p = a.get_array(), &q = b.get_array();
        if (p.size() != q.size())
            return false;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (!same(p[i], q[i]))
                return false;
        return true;
    }
    if (a.is_object()) {
        const auto &p = a.get_object(), &q = b.get_object();
        if (p.size() != q.size())
            return false;
        for (auto it = p.begin(), jt = q.begin(); it != p.end(); ++it, ++jt)
            if (it->key() != jt->key() || !same(it->value(), jt->value()))
                return false;
        return true;
    }
    return a == b;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

void checkTrim(std::string_view text)
{
    const std::string trimmed = http::trim_blanks(text);
    if (!trimmed.empty() && (isBlank(trimmed.front()) || isBlank(trimmed.back())))
        fuzz::fail("trim_blanks left a blank at an end");
    if (text.find(trimmed) == std::string_view::npos)
        fuzz::fail("trim_blanks made text that was not there");
    if (http::trim_blanks(trimmed) != trimmed)
        fuzz::fail("trim_blanks is not stable");
}

void checkField(const boost::json::object& body, std::string_view key)
{
    const boost::json::value* value = body.if_contains(key);
    const bool text = value && value->is_string();
    std::optional<std::string> optional;
    try {
        optional = http::optional_text_field(body, key);
        if (value && !value->is_null() && !text)
            fuzz::fail("optional_text_field took a value that is not text");
    } catch (const http::HttpError& e) {
        if (e.status() != http::Status::bad_request || text || !value || value->is_null())
            fuzz::fail("optional_text_field refused a text or an absent value");
    }
    if (text && (!optional || *optional != std::string_view(value->as_string())))
        fuzz::fail("optional_text_field changed the text");
    try {
        const std::string required = http::text_field(body, key);
        if (!text || required != std::string_view(value->as_string()))
            fuzz::fail("text_field took a value that is not that text");
    } catch (const http::HttpError& e) {
        if (e.status() != http::Status::bad_request || text)
            fuzz::fail("text_field refused a text");
    }
    if (text)
        checkTrim(value->as_string());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static db::Pool pool(":memory:");
    const std::string_view body(reinterpret_cast<const char*>(data), size);

    http::Request request {http::Verb::post, "/api/tickets", 11};
    request.set(http::Field::content_type, "application/json");
    request.body() = std::string(body);
    request.prepare_payload();
    const auto url = boost::urls::parse_origin_form(request.target());
    http::RequestContext context {request, {}, *url, pool, "127.0.0.1"};

    boost::json::value parsed;
    try {
        parsed = http::parse_json_body(body);
    } catch (const http::HttpError& e) {
        if (e.status() != http::Status::bad_request)
            fuzz::fail("a body that is not JSON gave another status than 400");
        return 0;
    }
    const std::string written = boost::json::serialize(parsed);
    if (!same(boost::json::parse(written), parsed))
        fuzz::fail("a body written out does not parse back as itself");

    try {
        const boost::json::object object = http::object_body(context);
        if (!parsed.is_object() || object != parsed.as_object())
            fuzz::fail("object_body gave another object");
        for (const auto& member : object)
            checkField(object, member.key());
        for (std::string_view key : {"email", "password", "content", "title", "description", "status", ""})
            checkField(object, key);
    } catch (const http::HttpError& e) {
        if (e.status() != http::Status::bad_request || parsed.is_object())
            fuzz::fail("object_body refused an object");
    }
    checkTrim(body);
    return 0;
}
