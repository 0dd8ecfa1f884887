#pragma once

// Writing iCalendar text (RFC 5545): content lines ended by CRLF and folded
// at 75 octets, TEXT values escaped, and the date-time forms the feed uses.

#include <chrono>
#include <string>
#include <string_view>

namespace nimbrel::calendar {

// The longest physical line, in octets, without its CRLF.
inline constexpr std::size_t max_line_octets = 75;

// A TEXT value: backslash, semicolon and comma are escaped, a line break (LF,
// CRLF or a lone CR) becomes "\n"; other control characters but TAB, which
// TEXT may not hold, are left out. Everything else (UTF-8) stays as it is.
std::string escape_text(std::string_view text);

// One content line as physical lines, each ended by CRLF: at most 75 octets
// each, continuation lines starting with a space, never splitting a UTF-8
// sequence.
std::string fold_line(std::string_view line);

// Builds a document line by line.
class IcsWriter {
public:
    // NAME[;PARAMS]:VALUE with the value written as it is (dates, numbers,
    // recurrence rules, values already escaped).
    void property(std::string_view name, std::string_view value);
    // NAME[;PARAMS]:VALUE with the value escaped as TEXT.
    void text(std::string_view name, std::string_view value);
    void begin(std::string_view component) { property("BEGIN", component); }
    void end(std::string_view component) { property("END", component); }

    const std::string& str() const { return out_; }

private:
    std::string out_;
};

// "20370601T120000Z"
std::string utc_stamp(std::chrono::system_clock::time_point when);
// "20240501T093000Z" of an ISO 8601 UTC instant as the records keep them
// ("2024-05-01T09:30:00.000Z"); empty when the text is not one.
std::string utc_stamp_of_iso(std::string_view iso);
// A local date-time "20370601T100000" of a day ("yyyy-MM-dd") and a minute
// from its midnight; minutes beyond the day carry into the next days.
std::string local_stamp(std::string_view day, int minute);

}  // namespace nimbrel::calendar
