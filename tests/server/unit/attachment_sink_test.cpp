// The streamed multipart reader of ticket uploads: the same file whatever
// sizes the body arrives in (a delimiter split across pieces, line breaks
// and dashes in the file), the limit counted on the file alone, and no file
// left behind by a refused or abandoned upload.
#include "support/temp_dir.h"
#include "uploads/attachments.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace nimbrel::uploads {
namespace {

using test::TempDir;

// A file that nearly holds the delimiter (line break, "--", boundary) in
// places: line breaks, dashes, the start of the boundary, the boundary
// without its line break.
std::string tricky_file() {
    std::string bytes;
    // The byte i makes the rounds differ and brings in zero, line feed (10) and carriage return
    // (13). "--XyZ" follows an "a" here, not a line break, so it has to stay part of the file. The
    // closing "\r" meets the next round's "\r\n", so a match that has begun must be able to start
    // over.
    for (int i = 0; i < 40; ++i) bytes += "\r\n-\r\n--\r\n--Xy" + std::string(1, static_cast<char>(i)) + "a--XyZ\r";
    // The length is given because the zero byte would otherwise end the string at once.
    bytes += std::string("\0\xff", 2);
    return bytes;
}

// Puts the file between two ordinary fields, so a reader has to pass over data on both sides of
// it. The backslashes are doubled once for C++ and once for the quoted header value, which stands
// for the path C:\fakepath\report.PDF.
std::string form(const std::string& file) {
    return "preamble to ignore\r\n--XyZ\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nfirst field\r\n"
           "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"C:\\\\fakepath\\\\report.PDF\"\r\n"
           "Content-Type: application/pdf\r\n\r\n"
        + file + "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"after\"\r\n\r\nlast\r\n--XyZ--\r\nepilogue";
}

// A default-made iterator is the end, so this counts the direct entries of the folder.
std::size_t entries(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(AttachmentSink, ReadsTheSameFileWhateverThePieceSizes) {
    TempDir folder;
    const std::string file = tricky_file();
    const std::string body = form(file);
    // Tries each size from 1 to 40 and then every 97th. The delimiter with its line break is 7
    // bytes long, so the small sizes cut it at each possible place.
    for (std::size_t piece = 1; piece <= body.size(); piece += piece < 40 ? 1 : 97) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        std::string name;
        {
            // The sink lives only in this block, so the check after it shows that keep() lets the
            // file outlast the sink.
            AttachmentSink sink(folder.path(), "XyZ", 1 << 20);
            for (std::size_t at = 0; at < body.size(); at += piece) sink.write(std::string_view(body).substr(at, piece));
            sink.finish();
            EXPECT_EQ(sink.original_name(), "report.PDF");
            EXPECT_EQ(sink.size(), file.size());
            name = sink.stored_name();
            // The stored name is 32 characters plus the extension in lower case, so ".PDF" becomes
            // ".pdf". The client's own name survives only in original_name().
            EXPECT_EQ(name.size(), 32u + 4u);
            EXPECT_EQ(name.substr(32), ".pdf");
            // Read after finish() and before keep(), so finish() alone must have brought all bytes
            // into the file. ASSERT stops at the first size that fails.
            ASSERT_EQ(test::read_file(folder.path() / name), file);
            sink.keep();
        }
        EXPECT_TRUE(std::filesystem::exists(folder.path() / name));
        std::filesystem::remove(folder.path() / name);
    }
}

TEST(AttachmentSink, CountsTheLimitOnTheFileAlone) {
    TempDir folder;
    const std::string exact(1000, 'x');
    {
        // The file has exactly as many bytes as the limit, while the whole body is longer. The
        // delimiters and the other fields must therefore not count.
        AttachmentSink sink(folder.path(), "XyZ", exact.size());
        sink.write(form(exact));
        sink.finish();
        EXPECT_EQ(sink.size(), exact.size());
    }  // not kept: removed
    EXPECT_EQ(entries(folder.path()), 0u);

    // Declared outside the try block so that it is still alive at the last check. A file that only
    // the destructor removes would be counted there.
    AttachmentSink over(folder.path(), "XyZ", exact.size());
    try {
        // One byte over the limit has to fail in write() already, without waiting for finish().
        over.write(form(exact + "y"));
        FAIL() << "a file over the limit was taken";
    } catch (const http::HttpError& e) {
        EXPECT_EQ(e.status(), http::Status::payload_too_large);
        EXPECT_STREQ(e.what(), "The file is too large. Files can be at most 25 MB.");
    }
    EXPECT_EQ(entries(folder.path()), 0u) << "the partial file is removed at once";
}

// A part's headers are refused beyond 16 KB, the same whether the body
// arrives whole or byte by byte.
TEST(AttachmentSink, LimitsPartHeadersTheSameWhateverThePieceSizes) {
    TempDir folder;
    constexpr std::size_t limit = 16 * 1024;
    for (std::size_t length : {limit, limit + 1}) {
        std::string headers = "Content-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\nX: ";
        // Pads the header block to exactly the wanted length. Neither the delimiter line before it
        // nor the blank line after it is part of that count.
        headers += std::string(length - headers.size(), 'h');
        const std::string body = "--XyZ\r\n" + headers + "\r\n\r\nhello\r\n--XyZ--";
        for (std::size_t piece : {body.size(), std::size_t{1}, std::size_t{7}}) {
            SCOPED_TRACE("headers of " + std::to_string(length) + " bytes in pieces of " + std::to_string(piece));
            AttachmentSink sink(folder.path(), "XyZ", 1 << 20);
            try {
                for (std::size_t at = 0; at < body.size(); at += piece) sink.write(std::string_view(body).substr(at, piece));
                sink.finish();
                // Reached only when nothing was thrown, so 16384 bytes must get here and 16385
                // must end in the handler below.
                EXPECT_EQ(length, limit) << "headers over the limit were taken";
                EXPECT_EQ(sink.size(), 5u);
            } catch (const http::HttpError& e) {
                EXPECT_GT(length, limit) << e.what();
                EXPECT_STREQ(e.what(), "The upload is malformed: the headers of a part are too long.");
            }
        }
    }
    EXPECT_EQ(entries(folder.path()), 0u);
}

struct BrokenForm {
    std::string name;
    std::string body;
    std::string error;
};

// All these forms are refused with the same status, so the text is what tells the reasons apart. A
// field called "file" without a file name is an ordinary value and counts as no file.
// EndlessHeaders never sends the blank line, so the limit has to apply while the end of the
// headers is still awaited.
const BrokenForm broken_forms[] = {
    {"NoClosingDelimiter", "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n\r\nhalf",
     "The upload is malformed: the body does not end with the closing boundary."},
    {"NoFilePart", "--XyZ\r\nContent-Disposition: form-data; name=\"other\"\r\n\r\nvalue\r\n--XyZ--\r\n",
     "Choose a file to upload (the form field \"file\")."},
    {"FileFieldWithoutName", "--XyZ\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nvalue\r\n--XyZ--\r\n",
     "Choose a file to upload (the form field \"file\")."},
    {"PartWithoutFormData", "--XyZ\r\nContent-Type: text/plain\r\n\r\nvalue\r\n--XyZ--\r\n",
     "The upload is malformed: a part has no form-data Content-Disposition."},
    {"GarbageAfterDelimiter", "--XyZ!!\r\n", "The upload is malformed: a part does not start on a new line."},
    {"EndlessHeaders", "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a\"\r\nX: " + std::string(20000, 'h'),
     "The upload is malformed: the headers of a part are too long."},
    // Too long even when they arrive whole, with their blank line, in one piece.
    {"LongHeadersInOnePiece",
     "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\nX-Long: " + std::string(17000, 'a')
         + "\r\n\r\nhello\r\n--XyZ--",
     "The upload is malformed: the headers of a part are too long."},
};

class AttachmentSinkBroken : public testing::TestWithParam<BrokenForm> { };

TEST_P(AttachmentSinkBroken, IsRefusedAndLeavesNoFile) {
    TempDir folder;
    try {
        // Made inside the try block, so the sink is gone when the folder is counted.
        AttachmentSink sink(folder.path(), "XyZ", 1 << 20);
        sink.write(GetParam().body);
        // A missing closing delimiter can show only here, because write() cannot know whether more
        // data will follow.
        sink.finish();
        FAIL() << "a broken form was taken";
    } catch (const http::HttpError& e) {
        EXPECT_EQ(e.status(), http::Status::bad_request);
        EXPECT_EQ(std::string(e.what()), GetParam().error);
    }
    EXPECT_EQ(entries(folder.path()), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, AttachmentSinkBroken, testing::ValuesIn(broken_forms),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace nimbrel::uploads
