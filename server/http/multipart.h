#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::http {

// One part of a multipart/form-data body. `data` points into the body.
struct FormPart {
    std::string name;
    std::string filename;  // empty for a plain field
    std::string content_type;  // as the client sent it; empty when absent
    std::string_view data;
};

// Splits a multipart/form-data body. Throws HttpError 400 with a message for
// people when the Content-Type is not multipart/form-data with a boundary or
// the body does not follow it.
std::vector<FormPart> parse_multipart(std::string_view content_type, std::string_view body);

// The boundary named by a Content-Type: HttpError 415 when the type is not
// multipart/form-data, 400 when it has no boundary. For readers that take a
// multipart body piece by piece.
std::string multipart_boundary(std::string_view content_type);
// Reads the header lines of one part (between its boundary line and the blank
// line, without either); `data` stays empty. HttpError 400 when they are not
// form-data headers.
FormPart parse_part_headers(std::string_view headers);

}  // namespace nimbrel::http
