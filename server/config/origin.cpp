#include "config/origin.h"

#include <cctype>
#include <charconv>
#include <cstdint>

namespace nimbrel::config {

namespace {

// Changes ASCII letters only, whatever the locale; other bytes pass through.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool is_scheme(std::string_view scheme) {
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front()))) return false;
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

bool is_host(std::string_view host) {
    if (host.empty()) return false;
    for (char c : host) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes above ASCII are refused too, so an international name must come in its ASCII form.
        if (u <= 0x20 || u >= 0x7f || c == '/' || c == '?' || c == '#' || c == '@' || c == '\\') return false;
    }
    return true;
}

std::uint16_t default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    // 0 stands for no known default, so a non-zero port of another scheme is kept.
    return 0;
}

}  // namespace

std::optional<std::string> normalized_origin(std::string_view text) {
    const auto separator = text.find("://");
    if (separator == std::string_view::npos) return std::nullopt;
    const std::string scheme = lower(text.substr(0, separator));
    if (!is_scheme(scheme)) return std::nullopt;
    std::string_view authority = text.substr(separator + 3);
    if (!authority.empty() && authority.back() == '/') authority.remove_suffix(1);

    std::string_view host = authority;
    std::string_view port;
    // A bracketed IPv6 address has colons of its own, so the port is looked for after the "]":
    // "[::1]:8443" gives host "[::1]" and port "8443".
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
            if (port.empty()) return std::nullopt;
        }
    } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (port.empty()) return std::nullopt;
    }
    if (!is_host(host)) return std::nullopt;

    std::string origin = scheme + "://" + lower(host);
    if (!port.empty()) {
        unsigned number = 0;
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
        // from_chars stops at the first non-digit, so the check of the end refuses "80/x".
        if (ec != std::errc{} || end != port.data() + port.size() || number > 65535) return std::nullopt;
        // Comparing numbers instead of text also drops "0443" for https.
        if (number != default_port(scheme)) origin += ":" + std::to_string(number);
    }
    return origin;
}

}  // namespace nimbrel::config
