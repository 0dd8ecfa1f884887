#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nimbrel::http {

// Pieces of JSON text for answers written straight from database rows instead
// of through a boost::json document. They produce exactly what
// boost::json::serialize writes for the same values, so a list written either
// way reads the same byte for byte.

// A JSON string: quotes, and the escapes boost::json writes (\" \\ \b \f \n
// \r \t, \u00xx in lower case for the other control characters); every other
// byte as it is.
void append_json_string(std::string& out, std::string_view text);

// A whole number in decimal.
void append_json_int(std::string& out, std::int64_t value);

// JSON text kept in a column (a list or an object written by
// boost::json::serialize): appended as boost::json::serialize would write it
// after parsing it, "null" when it is not JSON. Text already in that form
// (the usual case) is copied without being parsed.
void append_json_cell(std::string& out, std::string_view text);

// Whether `text` is JSON exactly as boost::json::serialize writes it (no
// blanks, integers only, its escapes, ASCII strings, nested at most 32 deep).
// False does not mean it is not JSON, only that it must be parsed to be sure.
bool is_serialized_form(std::string_view text);

}  // namespace nimbrel::http
