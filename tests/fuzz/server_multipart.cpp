// The server's multipart/form-data readers: the whole-body parser (avatars)
// and the streamed attachment sink, which takes the body piece by piece as
// it arrives and writes the file part to disk.
//
// An input is a Content-Type line, a line break, then the body. Checked
// beyond crashes: failures are HttpErrors with a 4xx status; every part's
// data lies inside the body; the sink's outcome (the file's bytes and name,
// or the failure) does not depend on how the body is cut into pieces.
#include "fuzz_check.h"

#include "http/multipart.h"
#include "uploads/attachments.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace nimbrel;

namespace {

// What the sink made of a body: the stored file's bytes and name, or the failure.
struct SinkOutcome {
    bool ok = false;
    int status = 0;
    std::string text; // the failure's message, or the file's bytes
    std::string name;
    bool operator==(const SinkOutcome&) const = default;
};

const std::filesystem::path& folder()
{
    static const std::filesystem::path path = [] {
        char pattern[] = "/tmp/nimbrel-fuzz-multipart-XXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return path;
}

constexpr std::uint64_t kLimit = 4096;

SinkOutcome sink(const std::string& boundary, std::string_view body, std::uint32_t cuts)
{
    SinkOutcome outcome;
    try {
        uploads::AttachmentSink sink(folder(), boundary, kLimit);
        std::uint32_t state = cuts;
        while (!body.empty()) {
            std::size_t piece = body.size();
            if (cuts) {
                state = state * 1103515245u + 12345u;
                piece = std::min<std::size_t>(body.size(), 1 + (state >> 16) % 64);
            }
            sink.write(body.substr(0, piece));
            body.remove_prefix(piece);
        }
        sink.finish();
        std::ifstream file(folder() / sink.stored_name(), std::ios::binary);
        outcome.text.assign(std::istreambuf_iterator<char>(file), {});
        if (outcome.text.size() != sink.size())
            fuzz::fail("the stored file's size is not the size the sink counted");
        outcome.ok = true;
        outcome.name = sink.original_name();
    } catch (const http::HttpError& e) {
        outcome.status = static_cast<int>(e.status());
        outcome.text = e.what();
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t eol = input.find('\n');
    if (eol == std::string_view::npos)
        return 0;
    const std::string_view content_type = input.substr(0, eol);
    const std::string_view body = input.substr(eol + 1);

    try {
        for (const http::FormPart& part : http::parse_multipart(content_type, body)) {
            if (part.data.data() < body.data() || part.data.data() + part.data.size() > body.data() + body.size())
                fuzz::fail("a part's data lies outside the body");
        }
    } catch (const http::HttpError& e) {
        const int status = static_cast<int>(e.status());
        if (status < 400 || status > 499)
            fuzz::fail("parse_multipart failed with status %d", status);
    }

    std::string boundary;
    try {
        boundary = http::multipart_boundary(content_type);
    } catch (const http::HttpError&) {
        return 0;
    }
    const SinkOutcome whole = sink(boundary, body, 0);
    if (!whole.ok && (whole.status < 400 || whole.status > 499))
        fuzz::fail("the sink failed with status %d", whole.status);
    const std::uint32_t seed = size * 2654435761u + 1;
    const SinkOutcome pieces = sink(boundary, body, seed);
    if (!(pieces == whole))
        fuzz::fail("the sink read the body whole as %s \"%s\" and in pieces as %s \"%s\"",
            whole.ok ? "a file" : "a failure", whole.ok ? whole.name.c_str() : whole.text.c_str(),
            pieces.ok ? "a file" : "a failure", pieces.ok ? pieces.name.c_str() : pieces.text.c_str());
    return 0;
}
