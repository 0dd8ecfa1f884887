/*
 * Keeps uploaded files in one folder and serves them back over HTTP. Saving picks a random name,
 * writes the bytes to a hidden file and renames it into place; fetching and removing both go
 * through the same name check and file lookup, so a name from a request reaches the disk only
 * after passing it. The GET handler then asks whether the caller may see the file, and derives the
 * content type and the choice between inline and download from the name's extension alone.
 */
#include "uploads/store.h"

#include "http/request_context.h"
#include "http/response.h"
#include "services.h"
#include "uploads/attachments.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace nimbrel::uploads {

namespace {

// The names save() makes are 32 hex digits, a dot and the extension, far below this bound.
constexpr std::size_t max_name_length = 200;

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char matters: tolower() on a negative char, such as a UTF-8 byte, is
    // undefined.
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string extension(std::string_view name) {
    // "a.tar.GZ" gives "gz" and "a." gives an empty string; a name without a dot counts as its own
    // extension, so "png" gives "png".
    auto dot = name.rfind('.');
    return dot == std::string_view::npos ? lower(name) : lower(name.substr(dot + 1));
}

bool safe_name(std::string_view name) {
    // The empty check has to come before front() is read below.
    if (name.empty() || name.size() > max_name_length) return false;
    if (!std::isalnum(static_cast<unsigned char>(name.front()))) return false;  // no ".", "..", hidden files
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-'; });
}

struct TypeByExtension {
    std::string_view extension;
    std::string_view content_type;
};

// Extensions must be in lower case here, since the lookup lowers the name's extension and compares
// exactly. An entry whose type starts with image/, audio/ or video/ is also shown inline instead
// of downloaded.
constexpr TypeByExtension served_types[] = {
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"mp4", "video/mp4"},
    {"webm", "video/webm"},
    {"mov", "video/quicktime"},
    {"m4a", "audio/mp4"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},
    {"aac", "audio/aac"},
    {"pdf", "application/pdf"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"csv", "text/csv"},
    {"txt", "text/plain; charset=utf-8"},
};

bool shown_inline(std::string_view content_type) {
    return content_type.starts_with("image/") || content_type.starts_with("audio/") || content_type.starts_with("video/");
}

// attachment; filename="..." with the name in plain ASCII (anything else
// becomes "_") and in full as filename*.
std::string download_disposition(std::string_view file_name) {
    std::string plain;
    std::string encoded;
    static constexpr char hex[] = "0123456789ABCDEF";
    for (unsigned char c : file_name) {
        // Works byte by byte, so "é" (C3 A9) becomes "__" here and "%C3%A9" in the encoded form. A
        // quote or backslash would end or escape the quoted string, and a line break would split
        // the header.
        plain += (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') ? static_cast<char>(c) : '_';
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + encoded;
}

http::Response serve(http::RequestContext& request, Services& services) {
    const Store& store = services.uploads;
    auto name = request.params.get("name");
    auto path = name ? store.find(*name) : std::nullopt;
    if (!path) throw http::HttpError(http::Status::not_found, "This file does not exist.");
    std::optional<std::string> download_name;
    {
        // A ticket's file is only for the ticket's people; to anyone else it
        // does not exist. Avatars are no ticket files and stay public.
        auto connection = request.db.lease();
        // Stays empty without a token; ticket_file_access() still decides then.
        std::optional<accounts::Principal> caller;
        if (auto token = accounts::Auth::token_from(request.request)) caller = services.auth.principal_for_token(*token);
        auto access = ticket_file_access(*connection, *name, caller);
        // Three outcomes: no value means no ticket file and passes, false gets the same 404 as an
        // absent file so its existence isn't revealed, true goes on to fetch the uploader's name
        // for it.
        if (access && !*access) throw http::HttpError(http::Status::not_found, "This file does not exist.");
        if (access) download_name = ticket_file_name(*connection, *name);
    }
    // Sent from the file as the response is written: a file of 25 MB is
    // never held in memory.
    http::Response response = http::file_response(http::Status::ok, path->string());
    const std::string_view type = content_type_of(*name);
    response.set(http::Field::content_type, type);
    response.set("X-Content-Type-Options", "nosniff");
    if (!shown_inline(type))
        response.set(http::Field::content_disposition, download_disposition(download_name.value_or(std::string(*name))));
    // Nothing served from here may run as a page of this origin.
    response.set("Content-Security-Policy", "default-src 'none'; sandbox");
    // 86400 seconds is one day. "private" keeps shared caches from storing a response that depends
    // on who asked.
    response.set(http::Field::cache_control, "private, max-age=86400");
    return response;
}

}  // namespace

std::optional<ImageType> sniff_image(std::string_view b) {
    if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return ImageType::png;
    if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") return ImageType::jpeg;
    if (b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) return ImageType::gif;
    // Bytes 4 to 7 hold the RIFF length and are skipped. "RIFF" alone isn't enough, as WAV files
    // start with it too.
    if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return ImageType::webp;
    return std::nullopt;
}

std::optional<ImageType> image_type_of_name(std::string_view filename) {
    const std::string ext = extension(filename);
    if (ext == "png") return ImageType::png;
    if (ext == "jpg" || ext == "jpeg") return ImageType::jpeg;
    if (ext == "gif") return ImageType::gif;
    if (ext == "webp") return ImageType::webp;
    return std::nullopt;
}

std::string_view extension_of(ImageType type) {
    switch (type) {
        case ImageType::png: return "png";
        case ImageType::jpeg: return "jpg";
        case ImageType::gif: return "gif";
        case ImageType::webp: return "webp";
    }
    // Reached only by a value outside the enum; the switch covers each named one.
    return "bin";
}

std::string_view content_type_of(std::string_view stored_name) {
    const std::string ext = extension(stored_name);
    for (const auto& entry : served_types)
        if (entry.extension == ext) return entry.content_type;
    return "application/octet-stream";
}

// An existing folder is fine; one that can't be created throws.
Store::Store(std::filesystem::path folder) : folder_(std::move(folder)) { std::filesystem::create_directories(folder_); }

std::string Store::save(std::string_view bytes, std::string_view ext) {
    unsigned char random[16];
    randombytes_buf(random, sizeof random);
    // 16 bytes make 32 hex digits, plus the terminating NUL.
    char hex[33];
    sodium_bin2hex(hex, sizeof hex, random, sizeof random);
    // The extension is appended as given, so pass it without a dot and in characters safe_name()
    // accepts, or find() will refuse the stored name.
    const std::string name = std::string(hex) + "." + std::string(ext);
    const auto final_path = folder_ / name;
    // The leading dot makes safe_name() reject this name, so a file still being written can't be
    // fetched.
    const auto temp_path = folder_ / (".part-" + name);

    // Written whole under a hidden name first, so a reader never sees half a file.
    int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create an upload: " + std::string(std::strerror(errno)));
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved first because close() and unlink() may overwrite errno.
            const int error = errno;
            ::close(fd);
            ::unlink(temp_path.c_str());
            throw std::runtime_error("cannot write an upload: " + std::string(std::strerror(error)));
        }
        // write() may take fewer bytes than asked: 4 of 10 leaves the next round to send 6 from
        // offset 4.
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Both paths are in the same folder, so the rename stays on one filesystem and the full file
    // appears in a single step.
    std::filesystem::rename(temp_path, final_path);
    return name;
}

std::optional<std::filesystem::path> Store::find(std::string_view name) const {
    if (!safe_name(name)) return std::nullopt;
    auto path = folder_ / std::string(name);
    struct stat info { };
    // lstat: a symbolic link placed in the folder is not followed.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return path;
}

bool Store::remove_url(std::string_view url) {
    // substr() cuts a shorter URL without throwing, so it simply fails the comparison. "/uploads/"
    // alone leaves an empty name, which find() refuses.
    if (url.substr(0, url_prefix.size()) != url_prefix) return false;
    auto path = find(url.substr(url_prefix.size()));
    return path && std::filesystem::remove(*path);
}

void register_routes(http::Router& router, Services& services) {
    // The handler holds a reference, so services must outlive the router.
    router.get("/uploads/:name", [&services](http::RequestContext& request) { return serve(request, services); });
    register_attachment_routes(router, services);
}

}  // namespace nimbrel::uploads
