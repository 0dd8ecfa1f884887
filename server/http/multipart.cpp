/*
 * Splits a multipart/form-data body held in memory into its parts. parse_multipart takes the
 * boundary from the Content-Type, then walks from delimiter to delimiter, giving each header block
 * to parse_part_headers. Part data stays a view, so the body must outlive the parts, while names
 * and types are copied. Input that breaks the format ends the whole parse with an HttpError, so no
 * partial list is returned.
 */
#include "http/multipart.h"

#include "http/types.h"

#include <boost/beast/core/string.hpp>

#include <vector>

namespace nimbrel::http {

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

[[noreturn]] void malformed(const std::string& why) { throw HttpError(Status::bad_request, "The upload is malformed: " + why); }

// The value of `key` among the "; key=value" parameters after the first item
// of a header value; quoted values may hold ";" and backslash escapes.
std::string parameter(std::string_view header, std::string_view key) {
    // Quotes are dropped while splitting: form-data; name="a;b" becomes the items "form-data" and
    // " name=a;b".
    std::vector<std::string> items(1);
    bool quoted = false;
    for (std::size_t i = 0; i < header.size(); ++i) {
        char c = header[i];
        // A backslash escapes only inside quotes; elsewhere, or as the very last character, it is
        // kept as it is.
        if (quoted && c == '\\' && i + 1 < header.size()) {
            items.back() += header[++i];
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            items.emplace_back();
        } else {
            items.back() += c;
        }
    }
    // Starts at 1 to pass over the media type or disposition. The first matching key wins, and a
    // missing key gives the same empty string as an empty value.
    for (std::size_t i = 1; i < items.size(); ++i) {
        std::string_view item = items[i];
        std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) continue;
        if (boost::beast::iequals(trim(item.substr(0, eq)), key)) return std::string(trim(item.substr(eq + 1)));
    }
    return {};
}

}  // namespace

std::string multipart_boundary(std::string_view content_type) {
    std::string_view type = trim(content_type.substr(0, content_type.find(';')));
    if (!boost::beast::iequals(type, "multipart/form-data"))
        throw HttpError(Status::unsupported_media_type, "Send the file as multipart/form-data.");
    std::string boundary = parameter(content_type, "boundary");
    if (boundary.empty() || boundary.size() > 200) malformed("the multipart boundary is missing.");
    return boundary;
}

FormPart parse_part_headers(std::string_view headers) {
    FormPart part;
    bool form_data = false;
    while (!headers.empty()) {
        std::size_t eol = headers.find("\r\n");
        std::string_view line = headers.substr(0, eol);
        // The last line carries no line break, so a failed find means the rest is that line and
        // the loop ends after it.
        headers = eol == std::string_view::npos ? std::string_view() : headers.substr(eol + 2);
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) malformed("a part header has no name.");
        std::string_view name = trim(line.substr(0, colon));
        std::string_view value = trim(line.substr(colon + 1));
        if (boost::beast::iequals(name, "Content-Disposition")) {
            // A repeated Content-Disposition replaces all that the earlier one set, including
            // form_data.
            form_data = boost::beast::iequals(trim(value.substr(0, value.find(';'))), "form-data");
            part.name = parameter(value, "name");
            part.filename = parameter(value, "filename");
        } else if (boost::beast::iequals(name, "Content-Type")) {
            part.content_type = std::string(value);
        }
    }
    if (!form_data) malformed("a part has no form-data Content-Disposition.");
    return part;
}

std::vector<FormPart> parse_multipart(std::string_view content_type, std::string_view body) {
    const std::string delimiter = "--" + multipart_boundary(content_type);

    std::vector<FormPart> parts;
    // Whatever comes before the first delimiter is skipped.
    std::size_t pos = body.find(delimiter);
    if (pos == std::string_view::npos) malformed("no part was found.");
    for (;;) {
        pos += delimiter.size();
        // At the end of the body substr gives an empty view, which fails both tests and is
        // reported as malformed. Text after the closing delimiter is ignored.
        if (body.substr(pos, 2) == "--") break;  // the closing delimiter
        if (body.substr(pos, 2) != "\r\n") malformed("a part does not start on a new line.");
        pos += 2;
        const std::size_t headers_end = body.find("\r\n\r\n", pos);
        if (headers_end == std::string_view::npos) malformed("the headers of a part do not end.");

        FormPart part = parse_part_headers(body.substr(pos, headers_end - pos));
        pos = headers_end + 4;
        // The line break before a delimiter belongs to the delimiter, not to the data: "hi\r\n--b"
        // with boundary "b" yields "hi".
        const std::size_t end = body.find("\r\n" + delimiter, pos);
        if (end == std::string_view::npos) malformed("a part does not end with the boundary.");
        part.data = body.substr(pos, end - pos);
        parts.push_back(std::move(part));
        // Skips only the line break, so that pos is at the delimiter again, as the top of the loop
        // expects.
        pos = end + 2;
    }
    return parts;
}

}  // namespace nimbrel::http
