#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace nimbrel::http {

// The request target as it may be logged: the path, and of the query only its
// keys ("/api/bookings?month=…&status=…"). Values can carry tokens, e-mail
// addresses or passwords; the fragment is dropped too. Control characters are
// escaped so a target cannot forge log lines.
std::string redact_target(std::string_view target);

// Text fit for a log line: control characters escaped, cut after max bytes.
std::string printable(std::string_view text, std::size_t max = 200);

// "GET /api/bookings?month=… 200 0.42 ms"
std::string format_request_line(std::string_view method, std::string_view target, unsigned status,
                                std::chrono::microseconds duration);

// Writes one whole line to stderr (lines from several threads never mix, and
// keep their order). The line is written a few milliseconds later, in a batch
// with others, by a thread of its own; whatever is left is written at exit.
void log_line(std::string_view line);
// Returns once every line logged before the call has been written.
void flush_log();

void log_request(std::string_view method, std::string_view target, unsigned status, std::chrono::microseconds duration);

}  // namespace nimbrel::http
