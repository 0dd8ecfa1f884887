// Profile pictures: what is accepted, how it is stored and served back, and
// that /uploads/ serves nothing but uploads.
#include "support/demo_server.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <filesystem>

namespace nimbrel::test {
namespace {

namespace bhttp = boost::beast::http;
namespace json = boost::json;
using bhttp::verb;

// Uploads pictures as multipart forms to a running server, then asks for the account and the
// returned URL to see what was stored. The byte strings here feed a table of accepted and refused
// uploads; further tests cover a body refused by its declared length, replacement of an earlier
// picture, malformed forms, and paths or links under /uploads/ that must not be served. Tests that
// store a picture make their own account first, so a picture left by another test cannot change
// the result. The strings must stay above the table, because globals in one file are initialised
// in order of definition.
const std::string png_bytes = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(64, '\x01');
// The length is passed because the bytes contain NULs: built from the bare literal, the string
// would end after 4 bytes instead of 11. Count again whenever the literal changes.
const std::string jpeg_bytes = std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + std::string(64, '\x02');
const std::string gif_bytes = std::string("GIF89a\x01\0\x01\0", 10) + std::string(32, '\x03');
const std::string webp_bytes = std::string("RIFF\x24\0\0\0WEBPVP8 ", 16) + std::string(32, '\x04');
const std::string text_bytes = "just some text, not a picture at all";

constexpr std::size_t ten_mib = 10u * 1024u * 1024u;

struct UploadCase {
    std::string name;
    std::string filename;
    std::string part_type;
    std::string bytes;
    unsigned status;
    std::string served_type;  // for accepted uploads
    std::string error;  // part of the message, for refusals
};

// File name, declared type and content vary independently, and the expected message tells which
// check refused. A bad extension gives "Only PNG, ..." even with real PNG bytes, while a good
// extension over text gives "not a PNG, ...". The size rows pad the 80 bytes of png_bytes with
// zeros to 10,485,760 bytes, still accepted, and to 10,485,761, refused with 413.
const UploadCase upload_cases[] = {
    {"Png", "me.png", "image/png", png_bytes, 201, "image/png", ""},
    {"Jpeg", "me.jpeg", "image/jpeg", jpeg_bytes, 201, "image/jpeg", ""},
    {"JpgInCapitals", "ME.JPG", "image/jpeg", jpeg_bytes, 201, "image/jpeg", ""},
    {"Gif", "me.gif", "image/gif", gif_bytes, 201, "image/gif", ""},
    {"Webp", "me.webp", "image/webp", webp_bytes, 201, "image/webp", ""},
    {"PngNamedJpgIsServedAsPng", "me.jpg", "image/jpeg", png_bytes, 201, "image/png", ""},
    {"ExactlyTenMebibytes", "big.png", "image/png", png_bytes + std::string(ten_mib - png_bytes.size(), '\0'), 201, "image/png",
     ""},
    {"TextRenamedToPng", "me.png", "image/png", text_bytes, 415, "", "not a PNG, JPEG, GIF or WebP picture"},
    {"HtmlRenamedToGif", "me.gif", "image/gif", "<html><script>alert(1)</script></html>", 415, "",
     "not a PNG, JPEG, GIF or WebP picture"},
    {"PictureWithTextName", "me.txt", "image/jpeg", png_bytes, 415, "", "Only PNG, JPEG, GIF and WebP pictures"},
    {"PictureWithoutExtension", "me", "image/jpeg", png_bytes, 415, "", "Only PNG, JPEG, GIF and WebP pictures"},
    {"SvgIsNoPicture", "me.svg", "image/svg+xml", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", 415, "",
     "Only PNG, JPEG, GIF and WebP pictures"},
    {"OneByteOverTenMebibytes", "big.png", "image/png", png_bytes + std::string(ten_mib + 1 - png_bytes.size(), '\0'), 413, "",
     "smaller than 10 MB"},
};

class AvatarUpload : public WithDemoServer<testing::TestWithParam<UploadCase>> { };

TEST_P(AvatarUpload, IsAcceptedOnlyForPicturesAndServedBackUnchanged) {
    const auto& c = GetParam();
    // A new account has no picture yet, which is why the refusal branch can expect avatarUrl to be
    // absent altogether.
    const std::string nickname = unique_nickname("avatar");
    api().create_user(token("admin"), nickname);
    const std::string session = api().login(nickname, initial_password);

    Multipart form = multipart_file(c.filename, c.part_type, c.bytes);
    // The Content-Type must come from the same form as the body, since it names the boundary that
    // separates the parts.
    Reply reply = api().call_raw(verb::post, "/api/upload/avatar", form.body, session,
                                 {{"Content-Type", form.content_type}, {"Accept", "application/json"}});
    // Fatal on a wrong status, as the lines below read fields that only one of the two outcomes
    // has. The body is cut to 300 characters to keep the failure message short.
    ASSERT_EQ(reply.result_int(), c.status) << reply.body().substr(0, 300);
    Reply me = api().call(verb::get, "/api/auth/me", std::nullopt, session);
    if (c.status != 201) {
        EXPECT_NE(std::string(json_of(reply).at("error").as_string()).find(c.error), std::string::npos) << reply.body();
        EXPECT_FALSE(json_of(me).at("user").as_object().contains("avatarUrl"));
        return;
    }
    const std::string url(json_of(reply).at("url").as_string());
    EXPECT_EQ(url.rfind("/uploads/", 0), 0u) << url;
    // The server chose the name: nothing of the client's name is in it.
    EXPECT_EQ(url.find("me"), std::string::npos) << url;
    EXPECT_EQ(json_of(reply).at_pointer("/user/avatarUrl"), url.c_str());
    EXPECT_EQ(json_of(me).at_pointer("/user/avatarUrl"), url.c_str());

    Reply served = http_get(server_->port(), url);
    ASSERT_EQ(served.result_int(), 200);
    EXPECT_EQ(served[bhttp::field::content_type], c.served_type);
    EXPECT_EQ(served["X-Content-Type-Options"], "nosniff");
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both bodies on a mismatch, and one
    // row is ten mebibytes long.
    EXPECT_TRUE(served.body() == c.bytes) << "served bytes differ";
}

// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Table, AvatarUpload, testing::ValuesIn(upload_cases), [](const auto& info) { return info.param.name; });

using Avatar = WithDemoServer<>;

TEST_F(Avatar, BodyOverTheRouteLimitIsRefusedBeforeItIsRead) {
    // Only the headers are sent: the answer comes without the body.
    RawConnection connection(server_->port());
    // The declared length is 10,485,760 + 204,800 = 10,690,560 bytes. The 200 KiB above the
    // picture limit separate this refusal of the whole body from the 413 for a picture one byte
    // too big, which has a different message.
    connection.send("POST /api/upload/avatar HTTP/1.1\r\nHost: x\r\nCookie: auth_session=" + token("user")
                    + "\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: "
                    + std::to_string(ten_mib + 200 * 1024) + "\r\n\r\n");
    Reply reply = connection.read_reply();
    EXPECT_EQ(reply.result_int(), 413);
    EXPECT_NE(reply.body().find("too large"), std::string::npos) << reply.body();
}

TEST_F(Avatar, NewPictureReplacesTheOldFile) {
    const std::string nickname = unique_nickname("repaint");
    api().create_user(token("admin"), nickname);
    const std::string session = api().login(nickname, initial_password);
    std::string urls[2];
    for (auto& url : urls) {
        // Both rounds send the same name and the same bytes, so the differing URLs checked below
        // cannot come from either of them.
        Multipart form = multipart_file("me.png", "image/png", png_bytes);
        Reply reply = api().call_raw(verb::post, "/api/upload/avatar", form.body, session, {{"Content-Type", form.content_type}});
        ASSERT_EQ(reply.result_int(), 201);
        url = std::string(json_of(reply).at("url").as_string());
    }
    EXPECT_NE(urls[0], urls[1]);
    // Asked for only after the second upload has been answered: the old file must be gone by then,
    // not merely unlinked from the account.
    EXPECT_EQ(http_get(server_->port(), urls[0]).result_int(), 404);
    EXPECT_EQ(http_get(server_->port(), urls[1]).result_int(), 200);
}

struct MalformedCase {
    std::string name;
    std::string content_type;
    std::string body;
    unsigned status;
};

// A body that is not multipart at all gives 415; one that claims to be multipart but cannot be
// used gives 400. The unterminated row lacks the closing --b--, and the last row has the right
// field name but no filename, so it counts as a plain field.
const MalformedCase malformed_cases[] = {
    {"JsonInsteadOfMultipart", "application/json", R"({"file":"x"})", 415},
    {"NoBoundary", "multipart/form-data", "--x\r\n\r\n--x--", 400},
    {"UnterminatedPart", "multipart/form-data; boundary=b",
     "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n\r\n\x89PNG", 400},
    {"OtherFieldName", "multipart/form-data; boundary=b",
     "--b\r\nContent-Disposition: form-data; name=\"picture\"; filename=\"a.png\"\r\n\r\nxx\r\n--b--\r\n", 400},
    {"FieldWithoutFile", "multipart/form-data; boundary=b",
     "--b\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nxx\r\n--b--\r\n", 400},
};

class AvatarMalformed : public WithDemoServer<testing::TestWithParam<MalformedCase>> { };

TEST_P(AvatarMalformed, IsRefusedWithAMessage) {
    const auto& c = GetParam();
    Reply reply = api().call_raw(verb::post, "/api/upload/avatar", c.body, token("user"), {{"Content-Type", c.content_type}});
    EXPECT_EQ(reply.result_int(), c.status) << reply.body();
    EXPECT_FALSE(json_of(reply).at("error").as_string().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, AvatarMalformed, testing::ValuesIn(malformed_cases),
                         [](const auto& info) { return info.param.name; });

// Paths that would leave the upload folder, or reach what is not an upload.
const std::string traversal_cases[] = {
    "/uploads/../scheduler.db",
    "/uploads/..%2fscheduler.db",
    "/uploads/%2e%2e%2fscheduler.db",
    "/uploads/%2E%2E/scheduler.db",
    "/uploads/..%5cscheduler.db",
    "/uploads/....//scheduler.db",
    "/uploads/%2fetc%2fpasswd",
    "/uploads/..%2fdemo-accounts.json",
    "/uploads/..",
    "/uploads/.",
    "/uploads/.hidden",
    "/uploads/a%00.png",
    "/uploads/%2e%2e%2f%2e%2e%2f%2e%2e%2fetc%2fpasswd",
    "/uploads/",
    "/uploads//scheduler.db",
};

class UploadsTraversal : public WithDemoServer<testing::TestWithParam<std::string>> { };

TEST_P(UploadsTraversal, ServesNothingOutsideTheFolder) {
    Reply reply = http_get(server_->port(), GetParam());
    EXPECT_TRUE(reply.result_int() == 404 || reply.result_int() == 400) << reply.result_int();
    // A JSON content type shows that the answer is the API's own error and not the content of some
    // file.
    EXPECT_EQ(reply[bhttp::field::content_type], "application/json");
    // "SQLite format" opens every SQLite database file and "root:" is usual in /etc/passwd, so a
    // leaked file is noticed by its content as well as by the status.
    for (const char* secret : {"SQLite format", "root:", "password"})
        EXPECT_EQ(reply.body().find(secret), std::string::npos) << secret;
}

// Without a name generator these tests are numbered from 0, so a path inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, UploadsTraversal, testing::ValuesIn(traversal_cases));

TEST_F(Avatar, SymbolicLinkInTheFolderIsNotFollowed) {
    const auto folder = std::filesystem::path(server_->data_dir()) / "uploads";
    // The link points at a file inside the data folder but outside uploads. create_symlink does
    // not check its target, and a dangling link would give 404 too, so the test means something
    // only while demo-accounts.json exists there.
    std::filesystem::create_symlink(std::filesystem::path(server_->data_dir()) / "demo-accounts.json", folder / "link.json");
    EXPECT_EQ(http_get(server_->port(), "/uploads/link.json").result_int(), 404);
}

}  // namespace
}  // namespace nimbrel::test
