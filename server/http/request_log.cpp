#include "http/request_log.h"

#include <cstdio>
#include <mutex>

namespace nimbrel::http {

namespace {

constexpr std::size_t max_logged_length = 512;

void append_escaped(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        } else {
            out += c;
        }
    }
}

}  // namespace

std::string printable(std::string_view text, std::size_t max) {
    std::string out;
    append_escaped(out, text.substr(0, max));
    if (text.size() > max) out += "\xE2\x80\xA6";
    return out;
}

std::string redact_target(std::string_view target) {
    target = target.substr(0, target.find('#'));
    const auto question = target.find('?');
    std::string out;
    append_escaped(out, target.substr(0, question));
    if (question != std::string_view::npos) {
        std::string_view query = target.substr(question + 1);
        char separator = '?';
        while (!query.empty()) {
            const auto amp = query.find('&');
            std::string_view pair = query.substr(0, amp);
            query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
            if (pair.empty()) continue;
            const auto eq = pair.find('=');
            out += separator;
            separator = '&';
            append_escaped(out, pair.substr(0, eq));
            if (eq != std::string_view::npos) out += "=\xE2\x80\xA6";  // "…"
        }
    }
    if (out.size() > max_logged_length) {
        out.resize(max_logged_length);
        out += "\xE2\x80\xA6";
    }
    return out;
}

std::string format_request_line(std::string_view method, std::string_view target, unsigned status,
                                std::chrono::microseconds duration) {
    char timing[32];
    std::snprintf(timing, sizeof timing, " %u %.2f ms", status, static_cast<double>(duration.count()) / 1000.0);
    std::string line;
    append_escaped(line, method);
    line += ' ';
    line += redact_target(target);
    line += timing;
    return line;
}

void log_line(std::string_view line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void log_request(std::string_view method, std::string_view target, unsigned status, std::chrono::microseconds duration) {
    log_line(format_request_line(method, target, status, duration));
}

}  // namespace nimbrel::http
