#include "http/conditional.h"

#include <sodium.h>
#include <zlib.h>

#include <boost/beast/core/string.hpp>

#include <algorithm>
#include <array>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace nimbrel::http {

namespace {

// Bodies smaller than this are sent as they are: gzip would save little, or
// make them larger.
constexpr std::size_t gzip_threshold = 512;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Calls `each` with every element of a comma-separated header value, trimmed
// and not empty. Commas inside quoted strings do not separate.
template <typename Each> void for_each_element(std::string_view list, Each each) {
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i < list.size() && list[i] == '"') quoted = !quoted;
        if (i < list.size() && (list[i] != ',' || quoted)) continue;
        if (auto item = trimmed(list.substr(start, i - start)); !item.empty()) each(item);
        start = i + 1;
    }
}

const std::array<unsigned char, crypto_shorthash_siphashx24_KEYBYTES>& hash_key() {
    static const auto key = [] {
        if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
        std::array<unsigned char, crypto_shorthash_siphashx24_KEYBYTES> k{};
        randombytes_buf(k.data(), k.size());
        return k;
    }();
    return key;
}

// The gzipped form of recent bodies by their entity tag: when a change sends
// every open calendar back for the same list, it is compressed once.
class GzipCache {
public:
    std::shared_ptr<const std::string> find(const std::string& etag) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first != etag) continue;
            entries_.splice(entries_.begin(), entries_, it);  // most recent first
            return it->second;
        }
        return nullptr;
    }

    void add(const std::string& etag, std::shared_ptr<const std::string> bytes) {
        std::lock_guard lock(mutex_);
        if (bytes->size() > max_bytes / 4) return;
        bytes_ += bytes->size();
        entries_.emplace_front(etag, std::move(bytes));
        while (entries_.size() > max_entries || bytes_ > max_bytes) {
            bytes_ -= entries_.back().second->size();
            entries_.pop_back();
        }
    }

private:
    static constexpr std::size_t max_entries = 32;
    static constexpr std::size_t max_bytes = 16 * 1024 * 1024;
    std::mutex mutex_;
    std::list<std::pair<std::string, std::shared_ptr<const std::string>>> entries_;
    std::size_t bytes_ = 0;
};

GzipCache& gzip_cache() {
    static GzipCache cache;
    return cache;
}

// All values of a header that may come in several fields, joined as one list.
std::string joined(const Request& request, Field field) {
    std::string out;
    for (auto [it, end] = request.equal_range(field); it != end; ++it) {
        if (!out.empty()) out += ',';
        out.append(it->value());
    }
    return out;
}

}  // namespace

std::string entity_tag(std::string_view body) {
    unsigned char hash[crypto_shorthash_siphashx24_BYTES];
    crypto_shorthash_siphashx24(hash, reinterpret_cast<const unsigned char*>(body.data()), body.size(), hash_key().data());
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return "\"" + std::string(hex) + "\"";
}

std::string entity_tag(std::string_view viewer, std::int64_t changes, std::string_view target) {
    // Lengths first, so that no two different triples read as the same bytes;
    // the leading 'v' keeps these apart from the bytes of any JSON body.
    std::string input
        = "v" + std::to_string(viewer.size()) + ":" + std::to_string(target.size()) + ":" + std::to_string(changes) + ":";
    input.append(viewer).append(target);
    return entity_tag(input);
}

bool none_match(std::string_view if_none_match, std::string_view etag) {
    bool matched = false;
    for_each_element(if_none_match, [&](std::string_view tag) {
        if (tag == "*") matched = true;
        if (tag.size() > 2 && tag.substr(0, 2) == "W/") tag.remove_prefix(2);
        if (tag == etag) matched = true;
    });
    return matched;
}

bool accepts_gzip(std::string_view accept_encoding) {
    // -1: not named; else whether its weight is above zero.
    int gzip = -1, any = -1;
    for_each_element(accept_encoding, [&](std::string_view item) {
        const auto semicolon = item.find(';');
        const std::string_view coding = trimmed(item.substr(0, semicolon));
        bool allowed = true;
        if (semicolon != std::string_view::npos) {
            std::string_view params = item.substr(semicolon + 1);
            while (!params.empty()) {
                const auto next = params.find(';');
                const std::string_view param = trimmed(params.substr(0, next));
                params = next == std::string_view::npos ? std::string_view() : params.substr(next + 1);
                const auto eq = param.find('=');
                if (eq == std::string_view::npos || !boost::beast::iequals(trimmed(param.substr(0, eq)), "q")) continue;
                const std::string_view weight = trimmed(param.substr(eq + 1));
                // "0", "0.", "0.0", "0.00", "0.000": refused.
                allowed
                    = !(weight.size() >= 1 && weight[0] == '0' && weight.find_first_not_of("0.", 1) == std::string_view::npos);
            }
        }
        if (boost::beast::iequals(coding, "gzip") || boost::beast::iequals(coding, "x-gzip"))
            gzip = std::max(gzip, allowed ? 1 : 0);
        else if (coding == "*")
            any = allowed ? 1 : 0;
    });
    return gzip == 1 || (gzip == -1 && any == 1);
}

std::string gzip(std::string_view data) {
    z_stream stream{};
    // 15 bits of window, +16 for the gzip header and trailer; level 1: the
    // fastest, and JSON lists still shrink about ninefold.
    if (deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib cannot start");
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("gzip failed");
    return out;
}

namespace {

// The head every list answer gets; true when If-None-Match names the tag and
// the answer is a 304 as it stands.
bool start_list_answer(const Request& request, Response& response, const std::string& etag) {
    response.set(Field::etag, etag);
    response.set(Field::cache_control, "private, no-cache");
    response.set(Field::vary, "Accept-Encoding");
    if (request.find(Field::if_none_match) != request.end() && none_match(joined(request, Field::if_none_match), etag)) {
        response.result(Status::not_modified);
        return true;
    }
    return false;
}

void finish_list_answer(const Request& request, Response& response, const std::string& etag, std::string json_body) {
    response.set(Field::content_type, "application/json");
    if (json_body.size() >= gzip_threshold && accepts_gzip(joined(request, Field::accept_encoding))) {
        auto packed = gzip_cache().find(etag);
        if (!packed) {
            packed = std::make_shared<const std::string>(gzip(json_body));
            gzip_cache().add(etag, packed);
        }
        response.set(Field::content_encoding, "gzip");
        response.body() = *packed;
        return;
    }
    response.body() = std::move(json_body);
}

}  // namespace

Response list_response(const Request& request, std::string json_body) {
    const std::string etag = entity_tag(json_body);
    Response response{Status::ok, 11};
    if (!start_list_answer(request, response, etag)) finish_list_answer(request, response, etag, std::move(json_body));
    return response;
}

Response list_response(const Request& request, std::string_view viewer, std::int64_t changes,
                       const std::function<std::string()>& build) {
    const std::string etag = entity_tag(viewer, changes, request.target());
    Response response{Status::ok, 11};
    if (!start_list_answer(request, response, etag)) finish_list_answer(request, response, etag, build());
    return response;
}

}  // namespace nimbrel::http
