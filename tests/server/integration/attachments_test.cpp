// Ticket files: the streamed upload with its 25 MB limit, the headers files
// are served with (never as a page that could run script), and who may fetch
// a ticket's files; a file in a ticket or message body must be the caller's
// own upload.
#include "support/demo_server.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace nimbrel::test {
namespace {

namespace bhttp = boost::beast::http;
namespace json = boost::json;
using bhttp::verb;

// 26,214,400 bytes. The size tests treat it as inclusive: a file of this length must be taken, and
// one more byte must be refused.
constexpr std::size_t upload_limit = 25u * 1024u * 1024u;
// The explicit 16 is needed because the literal holds NUL bytes: without it std::string would stop
// at the first one and keep 8 bytes. With the 64 filler bytes the file is 80 bytes long. It only
// begins like a PNG and is not a picture that could be decoded.
const std::string ticket_png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(64, '\x01');

// Gives the "error" text of a JSON reply, or an empty string when the answer is no object, has no
// such member or holds something other than a string there. A wrong answer thus shows up as a
// failed comparison with the expected message.
std::string file_error(const Reply& reply) {
    const json::value answer = json_of(reply);
    const auto* error = answer.is_object() ? answer.as_object().if_contains("error") : nullptr;
    return error && error->is_string() ? std::string(error->as_string()) : std::string();
}

// VmRSS or VmHWM of a process, in KiB.
long server_figure(pid_t pid, const std::string& key) {
    // A line looks like "VmRSS:   20480 kB". The key must stand at the start of the line, followed
    // by its colon; the rest goes to stol, which skips the blanks and stops before the unit,
    // giving 20480.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    // Reached when the status file can't be opened or has no such line. A real figure is positive,
    // so the memory test can tell this apart with its check that the idle figure is above 0.
    return -1;
}

// Shared ground of the tests here: one demo server for the whole suite, helpers that upload,
// attach and fetch, and a session of a further ordinary account. Tests of a suite see each other's
// files and tickets, so they must compare counts with an earlier count and never with a fixed
// number.
class Attachments : public WithDemoServer<> {
protected:
    static void SetUpTestSuite() {
        // The base goes first: creating the account and signing in below both need the running
        // server.
        WithDemoServer<>::SetUpTestSuite();
        // A new account that has uploaded nothing and owns no tickets, so whatever it is refused
        // is refused because the file belongs to someone else.
        const auto other = api().create_user(token("admin"), unique_nickname("fileless"));
        other_token_ = new std::string(api().login(std::string(other.at("email").as_string()), initial_password));
    }
    static void TearDownTestSuite() {
        // The string is owned here and made anew by the next set-up. The derived parameterized
        // suite inherits both functions, so this pair runs once for each suite.
        delete other_token_;
        WithDemoServer<>::TearDownTestSuite();
    }

    // Sends one file as a multipart form and returns the reply unchecked, so that tests can look
    // at refusals too. An empty session stands for a caller who isn't signed in.
    static Reply upload(const std::string& session, const std::string& name, const std::string& type, const std::string& bytes) {
        Multipart form = multipart_file(name, type, bytes);
        // The header has to come from the same form object as the body, since it names the
        // boundary that separates the parts.
        return api().call_raw(verb::post, "/api/upload/attachment", form.body, session, {{"Content-Type", form.content_type}});
    }
    // For uploads that must succeed. The part is declared as application/octet-stream whatever the
    // file is, so a more exact type in the answer can't have come from the client's declaration.
    static json::object uploaded(const std::string& session, const std::string& name, const std::string& bytes) {
        Reply reply = upload(session, name, "application/octet-stream", bytes);
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can only be used in
        // functions that return void. After a failure the caller goes on with whatever object the
        // reply held.
        EXPECT_EQ(reply.result_int(), 201u) << reply.body();
        return json_of(reply).as_object();
    }
    // The upload answer as a ticket or message takes it.
    static json::object as_attachment(const json::object& answer) {
        // The upload answers with filename, url, size and type, while tickets and messages want
        // fileName, fileUrl, fileSize and mimeType. The values are passed on untouched, so a test
        // can expect to find the same url in the ticket later.
        return {{"fileName", answer.at("filename")},
                {"fileUrl", answer.at("url")},
                {"fileSize", answer.at("size")},
                {"mimeType", answer.at("type")}};
    }
    // Gets a file the way a browser would, with the session in the auth_session cookie. For an
    // empty session no Cookie header is sent at all, which makes the request anonymous.
    static Reply fetch_file(const std::string& session, const std::string& url) {
        OutgoingRequest request{verb::get, url, {}, {}};
        if (!session.empty()) request.headers.emplace_back("Cookie", "auth_session=" + session);
        return http_request(server_->port(), request);
    }
    // Creates a ticket as the session's account and returns its id. Without files the
    // "attachments" member is left out of the body rather than sent as an empty array.
    static std::string new_ticket(const std::string& session, json::array attachments = {}) {
        json::object body{{"title", "With files"}, {"description", "See the files."}, {"category", "BUG"}, {"priority", "LOW"}};
        if (!attachments.empty()) body["attachments"] = std::move(attachments);
        Reply reply = api().call(verb::post, "/api/tickets", body, session);
        EXPECT_EQ(reply.result_int(), 201u) << reply.body();
        return std::string(json_of(reply).at("id").as_string());
    }
    static std::size_t files_on_disk() {
        std::size_t n = 0;
        // Counts the entries directly in the uploads directory, whatever their names, so a
        // leftover partial file there would count as well. The directory must exist, or the
        // iterator throws.
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(server_->data_dir()) / "uploads")) {
            (void)entry;
            ++n;
        }
        return n;
    }

    // Session of the account made in SetUpTestSuite; null before the first set-up and valid only
    // until the tear-down deletes it.
    static inline std::string* other_token_ = nullptr;
};

// One file to upload and what is expected when it is served again. The name becomes part of the
// test's name, so it must be unique in the table and made of letters and digits.
struct ServedCase {
    std::string name;
    std::string file_name;
    std::string bytes;
    std::string type;  // the answer's and the served Content-Type (without parameters)
    bool download;  // Content-Disposition: attachment
};

// The file name's extension settles the expected type, not the bytes: PNG bytes called x.HTM are
// expected back as application/octet-stream, and 100 zero bytes called clip.mp4 as video/mp4.
// Pictures, video and voice have no Content-Disposition; PDF and text keep their own type but are
// downloads, as is everything served as octet-stream.
const ServedCase served_cases[] = {
    {"Png", "screen.png", ticket_png, "image/png", false},
    {"Pdf", "report.pdf", "%PDF-1.4\n%%EOF\n", "application/pdf", true},
    {"Text", "notes.txt", "plain words", "text/plain", true},
    {"Video", "clip.mp4", std::string(100, '\0'), "video/mp4", false},
    {"Voice", "audio_1700000000000.m4a", std::string(100, '\0'), "audio/mp4", false},
    {"HtmlIsADownload", "page.html", "<html><script>alert(document.cookie)</script></html>", "application/octet-stream", true},
    {"SvgIsADownload", "logo.svg", R"svg(<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"/>)svg",
     "application/octet-stream", true},
    {"PictureNamedHtmlIsADownload", "x.HTM", ticket_png, "application/octet-stream", true},
    {"NoExtension", "README", "words", "application/octet-stream", true},
};

// Adds the table's rows to the finished fixture through WithParamInterface. GoogleTest treats it
// as a suite of its own, with its own run of the inherited set-up.
class ServedAttachment : public Attachments, public testing::WithParamInterface<ServedCase> { };

TEST_P(ServedAttachment, ComesBackUnchangedWithSafeHeaders) {
    const auto& c = GetParam();
    const json::object answer = uploaded(token("user"), c.file_name, c.bytes);
    EXPECT_EQ(answer.at("filename"), c.file_name.c_str());
    EXPECT_EQ(answer.at("size"), c.bytes.size());
    EXPECT_EQ(answer.at("type"), c.type.c_str());
    const std::string url(answer.at("url").as_string());
    EXPECT_EQ(url.rfind("/uploads/", 0), 0u);
    // Looks for the name up to its first dot, so "screen" for screen.png. README has no dot; find
    // then gives npos and the whole name is searched for.
    EXPECT_EQ(url.find(c.file_name.substr(0, c.file_name.find('.'))), std::string::npos) << "a name the server chose";

    Reply served = fetch_file(token("user"), url);
    ASSERT_EQ(served.result_int(), 200u);
    EXPECT_EQ(served.body(), c.bytes);
    const std::string type(served[bhttp::field::content_type]);
    // Cuts off parameters such as a charset: "text/plain; charset=utf-8" is compared as
    // "text/plain". Without a semicolon the whole value is kept.
    EXPECT_EQ(type.substr(0, type.find(';')), c.type);
    // nosniff keeps a browser from guessing another type out of the bytes, and the policy below
    // forbids scripts and loads should the file be opened as a page. Both are expected for every
    // row, downloads or not.
    EXPECT_EQ(served["X-Content-Type-Options"], "nosniff");
    EXPECT_EQ(served["Content-Security-Policy"], "default-src 'none'; sandbox");
    // HEAD: the same headers, no body.
    RawConnection head(server_->port());
    // Written by hand on a raw connection so that any bytes sent after the headers can be seen.
    // "Connection: close" is needed because the read below goes on until the server closes.
    ASSERT_TRUE(head.send("HEAD " + url + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: auth_session=" + token("user")
                          + "\r\nConnection: close\r\n\r\n"));
    const std::string raw = head.read_until_closed().bytes;
    EXPECT_EQ(raw.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << raw;
    // HEAD must announce the length that GET would send: "plain words" gives 11 although no body
    // follows.
    EXPECT_NE(raw.find("\r\nContent-Length: " + std::to_string(c.bytes.size()) + "\r\n"), std::string::npos) << raw;
    // find gives the first blank line. Only if its four bytes are the last ones received is the
    // position size - 4; a single body byte would break the equality.
    EXPECT_EQ(raw.find("\r\n\r\n"), raw.size() - 4) << "no body after the headers";
    // Taken from the GET reply above. Only the beginning is compared for downloads, so further
    // parameters may follow the file name.
    const std::string disposition(served[bhttp::field::content_disposition]);
    if (c.download)
        EXPECT_EQ(disposition.rfind("attachment; filename=\"" + c.file_name + "\"", 0), 0u) << disposition;
    else
        EXPECT_TRUE(disposition.empty()) << disposition;
}

INSTANTIATE_TEST_SUITE_P(Table, ServedAttachment, testing::ValuesIn(served_cases),
                         [](const auto& info) { return info.param.name; });

// Puts one file in each possible place, a ticket, a message, an internal note and nowhere yet,
// then fetches each as five callers. Every file is uploaded by the account that attaches it, since
// others may not.
TEST_F(Attachments, ATicketsFilesAreForItsPeopleOnly) {
    const json::object on_ticket = uploaded(token("user"), "ticket.png", ticket_png);
    const json::object in_message = uploaded(token("user"), "message.pdf", "%PDF-1.4\n");
    const json::object in_note = uploaded(token("admin"), "note.txt", "internal");
    const json::object loose = uploaded(token("user"), "loose.txt", "not attached yet");
    const std::string id = new_ticket(token("user"), json::array{as_attachment(on_ticket)});
    // A message may have empty text when it carries a file.
    json::object message{{"content", ""}, {"attachments", json::array{as_attachment(in_message)}}};
    ASSERT_EQ(api().call(verb::post, "/api/tickets/" + id + "/messages", message, token("user")).result_int(), 201u);
    json::object note{{"content", "log"}, {"isInternal", true}, {"attachments", json::array{as_attachment(in_note)}}};
    ASSERT_EQ(api().call(verb::post, "/api/tickets/" + id + "/messages", note, token("admin")).result_int(), 201u);

    const json::value ticket = json_of(api().call(verb::get, "/api/tickets/" + id, std::nullopt, token("user")));
    EXPECT_EQ(ticket.at_pointer("/attachments/0/fileUrl"), on_ticket.at("url"));
    EXPECT_EQ(ticket.at_pointer("/attachments/0/fileName"), "ticket.png");
    EXPECT_EQ(ticket.at_pointer("/messages/0/attachments/0/fileUrl"), in_message.at("url"));
    // The file was sent as octet-stream; the PDF type comes from the upload's answer, which
    // as_attachment passed on.
    EXPECT_EQ(ticket.at_pointer("/messages/0/attachments/0/mimeType"), "application/pdf");

    // One file with the status expected for each caller. The pointers refer to the objects above,
    // which live until the test ends.
    struct Row {
        const json::object* file;
        unsigned owner, admin, other, manager, anonymous;
    };
    // Refusals are 404 even for an anonymous caller, so the status doesn't tell that the file
    // exists. The ticket's owner can't fetch the file of the internal note, a manager gets none of
    // the four, and an unattached file is open to its uploader and the administrator.
    const Row rows[] = {
        {&on_ticket, 200, 200, 404, 404, 404},
        {&in_message, 200, 200, 404, 404, 404},
        {&in_note, 404, 200, 404, 404, 404},
        {&loose, 200, 200, 404, 404, 404},
    };
    for (const auto& row : rows) {
        const std::string url(row.file->at("url").as_string());
        EXPECT_EQ(fetch_file(token("user"), url).result_int(), row.owner) << url;
        EXPECT_EQ(fetch_file(token("admin"), url).result_int(), row.admin) << url;
        EXPECT_EQ(fetch_file(*other_token_, url).result_int(), row.other) << url;
        EXPECT_EQ(fetch_file(token("manager"), url).result_int(), row.manager) << url;
        EXPECT_EQ(fetch_file("", url).result_int(), row.anonymous) << url;
    }
}

TEST_F(Attachments, OnlyTheUploaderCanAttachAFileAndOnlyOnce) {
    const json::object mine = uploaded(token("user"), "mine.png", ticket_png);
    // Counted as the administrator before the refused attempt, to show afterwards that no ticket
    // was created without its file.
    const std::size_t before = json_of(api().call(verb::get, "/api/tickets", std::nullopt, token("admin"))).as_array().size();
    json::object body{{"title", "Not mine"},
                      {"description", "x"},
                      {"category", "BUG"},
                      {"priority", "LOW"},
                      {"attachments", json::array{as_attachment(mine)}}};
    // Must come before the owner attaches the file: after that the file is in use, and the refusal
    // could be about that instead.
    Reply stolen = api().call(verb::post, "/api/tickets", body, *other_token_);
    EXPECT_EQ(stolen.result_int(), 403u);
    EXPECT_EQ(file_error(stolen), "The attachment \"mine.png\" was uploaded by someone else.");
    EXPECT_EQ(json_of(api().call(verb::get, "/api/tickets", std::nullopt, token("admin"))).as_array().size(), before);
    // Naming the file in a refused ticket must not have given the caller access to it.
    EXPECT_EQ(fetch_file(*other_token_, std::string(mine.at("url").as_string())).result_int(), 404u);

    // The refused attempt hasn't used the file up; its owner can still attach it. This is the one
    // allowed use, so the same body sent again below by the same owner gets 400.
    new_ticket(token("user"), json::array{as_attachment(mine)});
    Reply again = api().call(verb::post, "/api/tickets", body, token("user"));
    EXPECT_EQ(again.result_int(), 400u);
    EXPECT_EQ(file_error(again), "The attachment \"mine.png\" is already attached to a message.");

    // A GIF from the picture service is linked, not uploaded.
    const std::string id = new_ticket(token("user"));
    // No upload precedes this, so the address matches no file of the caller's. The message must be
    // taken all the same and keep the address exactly.
    json::object gif{{"content", ""},
                     {"attachments",
                      json::array{json::object{{"fileName", "giphy.gif"},
                                               {"fileUrl", "https://media2.giphy.com/media/abc/giphy.gif"},
                                               {"fileSize", 0},
                                               {"mimeType", "image/gif"}}}}};
    ASSERT_EQ(api().call(verb::post, "/api/tickets/" + id + "/messages", gif, token("user")).result_int(), 201u);
    const json::value ticket = json_of(api().call(verb::get, "/api/tickets/" + id, std::nullopt, token("user")));
    EXPECT_EQ(ticket.at_pointer("/messages/0/attachments/0/fileUrl"), "https://media2.giphy.com/media/abc/giphy.gif");
}

TEST_F(Attachments, UploadsNeedASessionAndAFilePart) {
    EXPECT_EQ(upload("", "x.png", "image/png", ticket_png).result_int(), 401u);
    // A well-formed body whose only part is called "other". The boundary "b" in the header must
    // match the "--b" lines written out here.
    Reply no_file = api().call_raw(verb::post, "/api/upload/attachment",
                                   "--b\r\nContent-Disposition: form-data; name=\"other\"\r\n\r\nvalue\r\n--b--\r\n",
                                   token("user"), {{"Content-Type", "multipart/form-data; boundary=b"}});
    EXPECT_EQ(no_file.result_int(), 400u);
    EXPECT_EQ(file_error(no_file), "Choose a file to upload (the form field \"file\").");
    // The right part, but the body ends inside the file without the closing "--b--". What has
    // arrived must not pass for a whole file.
    Reply cut = api().call_raw(verb::post, "/api/upload/attachment",
                               "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n\r\nhalf a fi",
                               token("user"), {{"Content-Type", "multipart/form-data; boundary=b"}});
    EXPECT_EQ(cut.result_int(), 400u);
    EXPECT_NE(file_error(cut).find("The upload is malformed"), std::string::npos);
    Reply json_body
        = api().call_raw(verb::post, "/api/upload/attachment", "{}", token("user"), {{"Content-Type", "application/json"}});
    EXPECT_EQ(json_body.result_int(), 415u);
}

// The limit is the file's size; the body around it may be a little longer.
TEST_F(Attachments, TakesFilesUpTo25MBAndRefusesLargerOnesLeavingNothing) {
    // Earlier tests of the suite may have left files, so only the difference counts.
    const std::size_t files_before = files_on_disk();
    // Different first and last bytes make a file that lost its beginning or end differ from the
    // one sent, even if the length were right.
    std::string bytes(upload_limit, 'a');
    bytes[0] = 'S';
    bytes.back() = 'E';
    const json::object exact = uploaded(token("user"), "exact.bin", bytes);
    EXPECT_EQ(exact.at("size"), upload_limit);
    EXPECT_EQ(fetch_file(token("user"), std::string(exact.at("url").as_string())).body(), bytes);
    EXPECT_EQ(files_on_disk(), files_before + 1);

    // Now 26,214,401 bytes, the smallest size to be refused. The next upload is 2 MiB over the
    // limit, and both must get the same status and message.
    bytes.push_back('!');
    Reply over = upload(token("user"), "over.bin", "application/octet-stream", bytes);
    EXPECT_EQ(over.result_int(), 413u);
    EXPECT_EQ(file_error(over), "The file is too large. Files can be at most 25 MB.");
    Reply far_over
        = upload(token("user"), "far.bin", "application/octet-stream", std::string(upload_limit + 2 * 1024 * 1024, 'b'));
    EXPECT_EQ(far_over.result_int(), 413u);
    EXPECT_EQ(file_error(far_over), "The file is too large. Files can be at most 25 MB.");
    // A client that asks first is refused before it sends the file.
    RawConnection asking(server_->port());
    // Announces a body of 50 MiB and sends none of it. The first reply must already be the 413; a
    // server that waited for the body would leave this read without its answer.
    ASSERT_TRUE(asking.send("POST /api/upload/attachment HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: auth_session=" + token("user")
                            + "\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: "
                            + std::to_string(upload_limit * 2) + "\r\nExpect: 100-continue\r\n\r\n"));
    Reply refused = asking.read_reply();
    EXPECT_EQ(refused.result_int(), 413u);
    EXPECT_EQ(file_error(refused), "The file is too large. Files can be at most 25 MB.");
    // The one extra file is exact.bin; the three refusals added nothing.
    EXPECT_EQ(files_on_disk(), files_before + 1);  // no partial file is left behind
}

// The upload goes to disk as it arrives and the download is sent from disk:
// the server's peak memory during either of a 25 MB file stays near its idle
// figure. Prints the figures.
TEST_F(Attachments, AFullSizeUploadDoesNotGrowTheServersMemory) {
    const pid_t pid = server_->pid();
    token("user");  // the sign-in's Argon2id has its own peak; it is done first
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";  // the peak starts again from now
    // Read straight after the reset, when the peak should lie close to the present figure. The
    // pair later shows whether the reset worked.
    const long idle = server_figure(pid, "VmRSS");
    const long idle_peak = server_figure(pid, "VmHWM");
    const json::object answer = uploaded(token("user"), "full.bin", std::string(upload_limit, 'z'));
    const long peak = server_figure(pid, "VmHWM");
    // Reset again, or the peak reached during the upload would be counted for the download.
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
    Reply download = fetch_file(token("user"), std::string(answer.at("url").as_string()));
    const long download_peak = server_figure(pid, "VmHWM");
    EXPECT_EQ(download.body().size(), upload_limit);
    std::printf("server memory: idle VmRSS %.1f MiB (peak %.1f MiB); peak during a 25 MiB upload %.1f MiB, during its download "
                "%.1f MiB\n",
                idle / 1024.0, idle_peak / 1024.0, peak / 1024.0, download_peak / 1024.0);
    // A figure of -1 means that it couldn't be read, and the comparisons below would mean nothing.
    ASSERT_GT(idle, 0);
    // Allows 1 MiB between the two readings. With idle at 20,000 KiB and a peak still at 60,000,
    // the old peak is in the way and the limits can't be judged. The transfers and the size check
    // above have been made by then.
    if (idle_peak > idle + 1024) GTEST_SKIP() << "the peak could not be reset here (clear_refs)";
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine: the figure says
    // nothing about the program's own use.
    GTEST_SKIP() << "memory figures of a sanitizer build";
#endif
    // The limit is 8,192 KiB. Holding the whole file in memory would add about 25,600 KiB and fail
    // clearly, while buffers and threads have room.
    EXPECT_LT(peak - idle, 8 * 1024) << "KiB above the idle figure while uploading";
    EXPECT_LT(download_peak - idle, 8 * 1024) << "KiB above the idle figure while downloading";
}

}  // namespace
}  // namespace nimbrel::test
