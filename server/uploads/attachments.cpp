// Ticket files: the streamed upload, and who may fetch a stored file.
#include "uploads/attachments.h"

#include "accounts/users.h"
#include "http/multipart.h"
#include "http/request_context.h"
#include "http/response.h"
#include "services.h"
#include "uploads/store.h"

#include <boost/beast/core/string.hpp>
#include <boost/json/object.hpp>
#include <sodium.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace nimbrel::uploads {

namespace {

using http::HttpError;
using http::Status;

// Counts for each part separately. run() has to hold a part's headers whole in pending_ before it
// can parse them, so this bounds how long it keeps collecting.
constexpr std::size_t max_part_headers = std::size_t{16} * 1024;
// What a body may hold beyond the file itself: boundaries, part headers, the
// other fields of the form.
constexpr std::uint64_t form_overhead = std::uint64_t{64} * 1024;

[[noreturn]] void malformed_upload(const std::string& why) {
    throw HttpError(Status::bad_request, "The upload is malformed: " + why);
}

// Shared by the check of the declared length and the check while writing, so both refusals read
// the same. The division is in whole MB, so a limit that is not a multiple of 1 MB would be shown
// rounded down.
std::string too_large_text() {
    return "The file is too large. Files can be at most " + std::to_string(attachment_limit / (std::uint64_t{1024} * 1024))
        + " MB.";
}

// The last path segment of a client's file name (browsers on Windows send
// "C:\\fakepath\\x.png"), without control characters, at most 255 bytes.
std::string plain_file_name(std::string_view name) {
    // Both separators count on every platform: "C:\fakepath\x.png" and "/tmp/x.png" both give
    // "x.png". A name ending in a separator becomes empty, which open_file() refuses.
    if (auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    std::string out;
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
    if (out.size() > 255) out.resize(255);
    return out;
}

// The extension kept on the stored name: letters and digits only, at most
// 10, lower case; "bin" when there is none.
std::string stored_extension(std::string_view name) {
    auto dot = name.rfind('.');
    // "README" and "notes." both end here. Otherwise only the last dot counts: "a.tar.GZ" gives
    // "gz".
    if (dot == std::string_view::npos || dot + 1 == name.size()) return "bin";
    std::string ext;
    for (char c : name.substr(dot + 1)) {
        if (!std::isalnum(static_cast<unsigned char>(c))) return "bin";
        ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // An extension that is too long is replaced, not cut, since a cut one could turn into a
    // different known type.
    return ext.size() > 10 ? "bin" : ext;
}

// 16 random bytes as 32 hex digits plus the terminating zero, hence the 33. The stored name takes
// nothing from the client but its filtered extension.
std::string random_stem() {
    unsigned char random[16];
    randombytes_buf(random, sizeof random);
    char hex[33];
    sodium_bin2hex(hex, sizeof hex, random, sizeof random);
    return hex;
}

std::unique_ptr<http::BodySink> make_sink(http::RequestContext& request, Services& services) {
    // Comes first so that a caller who is not signed in is turned away before a sink exists.
    services.auth.require_user(request);
    const std::string boundary = http::multipart_boundary(request.request[http::Field::content_type]);
    return std::make_unique<AttachmentSink>(services.uploads.folder(), boundary, attachment_limit);
}

// Runs on a sink whose finish() has succeeded: the file already has its final name but is still
// dropped with the sink until keep(). The row is inserted in between, so a failed insert leaves no
// file without a row.
http::Response upload(http::RequestContext& request, Services& services) {
    const accounts::Principal caller = services.auth.require_user(request);
    auto* sink = dynamic_cast<AttachmentSink*>(request.body_sink);
    if (!sink) throw std::logic_error("the attachment route runs without its sink");
    const std::string id = accounts::new_user_id();
    // Derived from the stored name, not from a type the client sent with the part.
    const std::string type = attachment_type_of(sink->stored_name());
    const std::string now = accounts::iso_now();
    try {
        // Inside the try so that failing to get a connection also removes the file.
        auto connection = request.db.lease();
        // The row names no ticket or message. Until it is attached to one, ticket_file_access()
        // lets only the uploader and admins have the file.
        db::Statement insert(*connection,
                             "INSERT INTO ticket_files (id, storedName, fileName, fileSize, mimeType, uploadedById, createdAt)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, id)
            .bind(2, sink->stored_name())
            .bind(3, sink->original_name())
            .bind(4, static_cast<std::int64_t>(sink->size()))
            .bind(5, type)
            .bind(6, caller.user.id)
            .bind(7, now);
        insert.run();
    } catch (...) {
        sink->discard();
        throw;
    }
    // Only after the insert went through; from here on the destructor leaves the file in place.
    sink->keep();
    return http::json_response(Status::created,
                               boost::json::object{{"filename", sink->original_name()},
                                                   {"url", Store::url_of(sink->stored_name())},
                                                   {"size", sink->size()},
                                                   {"type", type},
                                                   {"id", id}});
}

}  // namespace

AttachmentSink::AttachmentSink(std::filesystem::path folder, std::string boundary, std::uint64_t limit)
    : folder_(std::move(folder)), delimiter_("\r\n--" + boundary), limit_(limit) {
    // The body starts with the delimiter without its line break; one put in
    // front lets every delimiter be found the same way.
    pending_ = "\r\n";
}

// Covers every way an upload can end early, including exceptions thrown by malformed_upload()
// halfway through a body, which do not call discard() themselves.
AttachmentSink::~AttachmentSink() {
    if (!kept_) discard();
}

// May run more than once, as the destructor calls it again after an explicit discard. Clearing the
// paths and resetting fd_ makes the later calls do nothing.
void AttachmentSink::discard() {
    close_file();
    if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
    if (!final_path_.empty()) ::unlink(final_path_.c_str());
    temp_path_.clear();
    final_path_.clear();
}

void AttachmentSink::close_file() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void AttachmentSink::open_file(std::string_view client_name) {
    original_name_ = plain_file_name(client_name);
    if (original_name_.empty()) malformed_upload("the file has no name.");
    extension_ = stored_extension(original_name_);
    stored_name_ = random_stem() + "." + extension_;
    temp_path_ = folder_ / (".part-" + stored_name_);
    // O_EXCL makes an existing file of that name an error instead of overwriting it.
    fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        // Nothing was created here, so the path is forgotten; otherwise discard() would unlink a
        // file that belongs to someone else when the name was taken.
        temp_path_.clear();
        throw std::runtime_error("cannot create an upload: " + std::string(std::strerror(errno)));
    }
    have_file_ = true;
}

void AttachmentSink::append_to_file(std::string_view bytes) {
    if (bytes.empty()) return;
    // Checked before writing, so the file on disk never exceeds the limit. A file of exactly
    // limit_ bytes passes.
    if (size_ + bytes.size() > limit_) {
        discard();
        throw HttpError(Status::payload_too_large, too_large_text());
    }
    std::size_t written = 0;
    // write() may take only part of the bytes or be interrupted by a signal, so it repeats until
    // all are written.
    while (written < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved first because the close and unlink in discard() can overwrite errno.
            const int error = errno;
            discard();
            throw std::runtime_error("cannot write an upload: " + std::string(std::strerror(error)));
        }
        written += static_cast<std::size_t>(n);
    }
    size_ += bytes.size();
}

void AttachmentSink::write(std::string_view piece) {
    pending_.append(piece);
    run();
}

// Works through pending_ as a state machine and returns only when it needs more bytes, so pieces
// may be split anywhere, even inside a delimiter. File bytes go to disk as they are recognised and
// are not collected in memory.
void AttachmentSink::run() {
    for (;;) {
        switch (state_) {
            case State::preamble:
            case State::file:
            case State::other_part: {
                const std::size_t at = pending_.find(delimiter_);
                if (at == std::string::npos) {
                    // Keep what could be the start of a delimiter.
                    const std::size_t keep = std::min(pending_.size(), delimiter_.size() - 1);
                    // With boundary "abc" the delimiter "\r\n--abc" has 7 bytes, so 6 are held
                    // back: of 100 pending bytes 94 are written now, and the rest wait for the
                    // next piece.
                    const std::size_t ready = pending_.size() - keep;
                    if (state_ == State::file) append_to_file(std::string_view(pending_).substr(0, ready));
                    pending_.erase(0, ready);
                    return;
                }
                if (state_ == State::file) {
                    // The delimiter's leading line break belongs to the delimiter and stays out of
                    // the file. An empty file has at == 0 and still counts as complete.
                    append_to_file(std::string_view(pending_).substr(0, at));
                    close_file();
                    file_complete_ = true;
                }
                pending_.erase(0, at + delimiter_.size());
                state_ = State::after_delimiter;
                break;
            }
            case State::after_delimiter:
                if (pending_.size() < 2) return;
                // Two dashes after the delimiter mark the closing boundary; a line break means
                // another part follows.
                if (pending_.compare(0, 2, "--") == 0) {
                    state_ = State::done;
                    break;
                }
                if (pending_.compare(0, 2, "\r\n") != 0) malformed_upload("a part does not start on a new line.");
                pending_.erase(0, 2);
                state_ = State::headers;
                break;
            case State::headers: {
                // A part without headers starts with the blank line itself, so end is 0 and only 2
                // bytes are removed below instead of the 4 of "\r\n\r\n".
                std::size_t end = pending_.compare(0, 2, "\r\n") == 0 ? 0 : pending_.find("\r\n\r\n");
                // The same limit whatever the pieces: headers still without
                // their blank line are at least all but its first three bytes
                // of what is pending.
                if (end == std::string::npos) {
                    if (pending_.size() > max_part_headers + 3) malformed_upload("the headers of a part are too long.");
                    return;
                }
                // Needed besides the check above, because overlong headers can arrive complete in
                // one piece.
                if (end > max_part_headers) malformed_upload("the headers of a part are too long.");
                const http::FormPart part = http::parse_part_headers(std::string_view(pending_).substr(0, end));
                pending_.erase(0, end == 0 ? 2 : end + 4);
                // Only the first named "file" part is stored. Other fields and further files are
                // read past and dropped.
                if (part.name == "file" && !part.filename.empty() && !have_file_) {
                    open_file(part.filename);
                    state_ = State::file;
                } else {
                    state_ = State::other_part;
                }
                break;
            }
            // Whatever follows the closing boundary is ignored.
            case State::done: pending_.clear(); return;
        }
    }
}

// Called once the whole body has been written. Reaching State::done proves the body was not cut
// short, and only then does the file get its final name.
void AttachmentSink::finish() {
    if (state_ != State::done) {
        discard();
        malformed_upload("the body does not end with the closing boundary.");
    }
    if (!file_complete_) {
        discard();
        throw HttpError(Status::bad_request, "Choose a file to upload (the form field \"file\").");
    }
    // Set before the rename so that discard() finds the file under either name if the rename
    // throws.
    final_path_ = folder_ / stored_name_;
    std::filesystem::rename(temp_path_, final_path_);
    temp_path_.clear();
}

std::string attachment_type_of(std::string_view stored_name) {
    std::string type(content_type_of(stored_name));
    // Drops parameters, so "text/plain; charset=utf-8" becomes "text/plain".
    if (auto semicolon = type.find(';'); semicolon != std::string::npos) type.resize(semicolon);
    return type;
}

// Nothing means no such file, false that the caller may not have it, true that they may. The
// uploader and admins pass first; then the ticket's creator and assignee, except for files of
// internal messages.
std::optional<bool> ticket_file_access(db::Connection& connection, std::string_view stored_name,
                                       const std::optional<accounts::Principal>& caller) {
    db::Statement query(connection,
                        "SELECT f.uploadedById, t.createdById, t.assignedToId, COALESCE(m.isInternal, 0)"
                        " FROM ticket_files f LEFT JOIN tickets t ON t.id = f.ticketId"
                        " LEFT JOIN ticket_messages m ON m.id = f.messageId WHERE f.storedName = ?");
    query.bind(1, stored_name);
    if (!query.step()) return std::nullopt;
    if (!caller) return false;
    const std::string& me = caller->user.id;
    if (query.column_text(0) == me || caller->user.role == accounts::Role::admin) return true;
    // The LEFT JOIN leaves the creator null when the file has no ticket. A file attached to the
    // ticket itself has no message, and COALESCE makes it count as not internal.
    if (query.is_null(1) || query.column_int64(3) != 0) return false;  // not attached yet, or internal
    return query.column_text(1) == me || query.column_optional_text(2) == me;
}

std::optional<std::string> ticket_file_name(db::Connection& connection, std::string_view stored_name) {
    db::Statement query(connection, "SELECT fileName FROM ticket_files WHERE storedName = ?");
    query.bind(1, stored_name);
    if (!query.step()) return std::nullopt;
    return query.column_text(0);
}

void register_attachment_routes(http::Router& router, Services& services) {
    http::RouteOptions options;
    options.body = http::BodyType::multipart;
    options.body_limit = static_cast<std::size_t>(attachment_limit + form_overhead);
    options.body_sink = [&services](http::RequestContext& request) -> std::unique_ptr<http::BodySink> {
        if (auto length = request.request.find(http::Field::content_length); length != request.request.end()) {
            // A body this long cannot hold a file within the limit: refused
            // before any of it is read.
            std::uint64_t declared = 0;
            const std::string_view text = length->value();
            bool digits = !text.empty();
            for (char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
            // At most 18 digits, which always fit 64 bits, so stoull cannot throw. When the length
            // is missing or not a plain number, the limit in append_to_file() still applies.
            if (digits && text.size() < 19) declared = std::stoull(std::string(text));
            if (declared > attachment_limit + form_overhead) {
                // A caller who is not signed in gets that error rather than the one about the
                // size.
                services.auth.require_user(request);
                throw HttpError(Status::payload_too_large, too_large_text());
            }
        }
        return make_sink(request, services);
    };
    router.post(
        "/api/upload/attachment", [&services](http::RequestContext& request) { return upload(request, services); }, options);
}

}  // namespace nimbrel::uploads
