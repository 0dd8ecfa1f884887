#pragma once

#include "accounts/auth.h"
#include "db/connection.h"
#include "http/body_sink.h"
#include "http/router.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel {
struct Services;
}

namespace nimbrel::uploads {

// The largest file POST /api/upload/attachment takes: 25 MiB.
inline constexpr std::uint64_t attachment_limit = 25ull * 1024 * 1024;

// Reads a multipart/form-data body piece by piece and writes its part "file"
// straight to a hidden file in the upload folder, so a file never sits in
// memory whole: what is held at a time is one piece and a boundary's length.
// Other parts are read and dropped. Over `limit` bytes of file, write()
// throws HttpError 413 and the partial file is removed at once. finish()
// gives the file its random final name. A sink destroyed before it was
// kept removes its file.
class AttachmentSink : public http::BodySink {
public:
    AttachmentSink(std::filesystem::path folder, std::string boundary, std::uint64_t limit);
    ~AttachmentSink() override;
    AttachmentSink(const AttachmentSink&) = delete;
    AttachmentSink& operator=(const AttachmentSink&) = delete;

    void write(std::string_view piece) override;
    void finish() override;

    // After finish(): the name under /uploads/, the name the client gave
    // (without any folder), the size and the type it is served with.
    const std::string& stored_name() const { return stored_name_; }
    const std::string& original_name() const { return original_name_; }
    std::uint64_t size() const { return size_; }
    // Once the upload is recorded, the file stays when the sink goes.
    void keep() { kept_ = true; }
    // Removes the file (a failure after finish()).
    void discard();

private:
    enum class State { preamble, after_delimiter, headers, file, other_part, done };
    void run();
    void open_file(std::string_view client_name);
    void append_to_file(std::string_view bytes);
    void close_file();

    std::filesystem::path folder_;
    std::string delimiter_;  // CRLF "--" boundary
    std::uint64_t limit_;
    State state_ = State::preamble;
    std::string pending_;
    int fd_ = -1;
    bool have_file_ = false;
    bool file_complete_ = false;
    bool kept_ = false;
    std::filesystem::path temp_path_;
    std::filesystem::path final_path_;
    std::string stored_name_;
    std::string original_name_;
    std::string extension_;
    std::uint64_t size_ = 0;
};

// The type a ticket file is served with, without parameters ("text/plain"),
// by the extension of its stored name; "application/octet-stream" for
// anything not listed, HTML and SVG among them.
std::string attachment_type_of(std::string_view stored_name);

// Whether a stored name is a ticket file and, if so, whether the caller may
// fetch it: its uploader; an ADMIN; the ticket's creator and assignee when
// the file belongs to a ticket or one of its messages that is not internal.
// Nothing when the name is no ticket file (an avatar).
std::optional<bool> ticket_file_access(db::Connection& connection, std::string_view stored_name,
                                       const std::optional<accounts::Principal>& caller);
// The name the uploader gave a ticket file, for Content-Disposition.
std::optional<std::string> ticket_file_name(db::Connection& connection, std::string_view stored_name);

// POST /api/upload/attachment.
void register_attachment_routes(http::Router& router, Services& services);

}  // namespace nimbrel::uploads
