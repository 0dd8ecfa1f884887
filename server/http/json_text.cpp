/*
 * Appends strings, integers and ready-made JSON text to a growing output string, avoiding a parsed
 * value where it can. A cell first goes through FormCheck, a strict recursive reader with one
 * shared position, which accepts only text already in the form boost::json writes; such text is
 * copied unchanged. Other text is parsed and serialized again, or becomes null when it does not
 * parse. Refusing good text therefore only costs time, while accepting bad text would spoil the
 * output.
 */
#include "http/json_text.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

namespace nimbrel::http {

namespace {

// Whether any of the 8 bytes is a control character, '"' or '\\'.
bool needs_escape(std::uint64_t bytes) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    // Subtracting 1 sets the top bit of a zero byte, and ~x drops bytes that had it set already. A
    // borrow may also flag the byte above a real match, but never without one, so the yes-or-no
    // answer holds.
    const auto has_zero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    // Per byte, 0x1f - 0x20 wraps to 0xff and is flagged, while 0x20 gives 0 and is not. ~bytes
    // masks out 0x80 and above, so UTF-8 text needs no escape.
    const std::uint64_t below_space = (bytes - ones * 0x20) & ~bytes & highs;
    return (below_space | has_zero(bytes ^ (ones * '"')) | has_zero(bytes ^ (ones * '\\'))) != 0;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t plain = 0;  // start of the run of bytes that need no escape
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Eight bytes at a time while none of them needs an escape.
        while (i + 8 <= text.size()) {
            std::uint64_t bytes;
            // memcpy because the text may start at any address, where a direct 64-bit read could
            // be misaligned.
            std::memcpy(&bytes, text.data() + i, 8);
            if (needs_escape(bytes)) break;
            i += 8;
        }
        // The eight-byte steps may have landed exactly on the end, where text[i] must not be read.
        if (i >= text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // Flushes the pending run before the escape. For a"b, i is 1: a is copied, plain becomes
        // 2, and b goes out with the append after the loop.
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        out.push_back('\\');
        switch (c) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '\b': out.push_back('b'); break;
            case '\f': out.push_back('f'); break;
            case '\n': out.push_back('n'); break;
            case '\r': out.push_back('r'); break;
            case '\t': out.push_back('t'); break;
            default:
                out.append("u00", 3);
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 15]);
        }
    }
    out.append(text.data() + plain, text.size() - plain);
    out.push_back('"');
}

void append_json_int(std::string& out, std::int64_t value) {
    char digits[24];
    // The longest int64, -9223372036854775808, takes 20 characters, so the buffer always suffices
    // and ec needs no check.
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, static_cast<std::size_t>(end - digits));
}

namespace {

// A recursive check of one value in serialized form; `at` moves past it.
class FormCheck {
public:
    explicit FormCheck(std::string_view text) : text_(text) { }

    // The second condition refuses anything after the value, even a trailing space.
    bool whole() { return value(1) && at_ == text_.size(); }

private:
    static constexpr int max_depth = 32;  // boost::json::parse's default

    bool value(int depth) {
        if (at_ >= text_.size()) return false;
        switch (text_[at_]) {
            case '{': return object(depth);
            case '[': return array(depth);
            case '"': return string();
            case 't': return literal("true");
            case 'f': return literal("false");
            case 'n': return literal("null");
            default: return number();
        }
    }

    bool object(int depth) {
        // Depth counts from 1, so 32 nested containers pass and a 33rd is refused.
        if (depth > max_depth) return false;
        ++at_;
        if (peek() == '}') return ++at_, true;
        // A key twice would come back once from the parser.
        std::vector<std::string_view> keys;
        for (;;) {
            const std::size_t key_start = at_;
            if (peek() != '"' || !string() || peek() != ':') return false;
            const std::string_view key = text_.substr(key_start, at_ - key_start);
            // Keys are compared as raw text, quotes included. That is enough because string()
            // admits a single spelling of each character, so equal keys have equal bytes.
            if (std::find(keys.begin(), keys.end(), key) != keys.end()) return false;
            keys.push_back(key);
            ++at_;
            if (!value(depth + 1)) return false;
            const char c = peek();
            // At the end of the text this moves at_ one past it; c is then '\0', so false follows
            // at once and no caller reads on.
            ++at_;
            if (c == '}') return true;
            if (c != ',') return false;
        }
    }

    bool array(int depth) {
        if (depth > max_depth) return false;
        ++at_;
        if (peek() == ']') return ++at_, true;
        for (;;) {
            if (!value(depth + 1)) return false;
            const char c = peek();
            ++at_;
            if (c == ']') return true;
            if (c != ',') return false;
        }
    }

    bool string() {
        ++at_;
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return true;
            // Control characters come escaped; other bytes would need a
            // UTF-8 check, which the parser makes.
            if (c < 0x20 || c >= 0x80) return false;
            if (c != '\\') continue;
            if (at_ >= text_.size()) return false;
            const char e = text_[at_++];
            if (e == '"' || e == '\\' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') continue;
            // \u00xx only for the control characters without a short escape.
            if (e != 'u' || at_ + 4 > text_.size() || text_.substr(at_, 2) != "00") return false;
            const int high = hex_digit(text_[at_ + 2]), low = hex_digit(text_[at_ + 3]);
            if (high < 0 || high > 1 || low < 0) return false;
            const int code = high * 16 + low;
            if (code == '\b' || code == '\f' || code == '\n' || code == '\r' || code == '\t') return false;
            at_ += 4;
        }
        return false;
    }

    // An integer as boost::json writes an int64: no fraction, no exponent,
    // no "-0", no leading zeros, few enough digits to be sure it fits.
    bool number() {
        const std::size_t start = at_;
        if (peek() == '-') ++at_;
        const std::size_t first = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        const std::size_t digits = at_ - first;
        // Any 18 digits fit an int64, whose maximum has 19; longer numbers are left to the parser.
        if (digits == 0 || digits > 18) return false;
        // first > start means a minus sign was read: 0 passes, while 007 and -0 are refused.
        if (text_[first] == '0' && (digits > 1 || first > start)) return false;
        const char next = peek();
        return next != '.' && next != 'e' && next != 'E';
    }

    bool literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    static int hex_digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;  // boost::json writes lower case only
    }

    // '\0' stands for the end; a real NUL byte reads the same, and no caller takes it as valid
    // syntax.
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

bool is_serialized_form(std::string_view text) { return FormCheck(text).whole(); }

void append_json_cell(std::string& out, std::string_view text) {
    if (is_serialized_form(text)) {
        out.append(text);
        return;
    }
    boost::system::error_code ec;
    const boost::json::value value = boost::json::parse(text, ec);
    if (ec) {
        out.append("null");
        return;
    }
    out.append(boost::json::serialize(value));
}

}  // namespace nimbrel::http
