/*
 * Tests the small parts of the HTTP layer: JSON error bodies, parsing of request bodies, the
 * request log, date formatting, the headers put on finished responses and content type matching.
 * Most checks are driven by tables, where a struct describes one case, an array lists the cases
 * and a parameterized test runs once for each row. The log test is different: it points the
 * process's stderr at a file while several threads write, then reads that file back.
 */
#include "http/request_context.h"
#include "http/request_log.h"
#include "http/response.h"

#include "support/temp_dir.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace nimbrel::http {
namespace {

struct ErrorBodyCase {
    // Becomes the last part of the test's name, so it must be unique within its table and made of
    // letters and digits.
    std::string name;
    Status status;
    std::string message;
};

const ErrorBodyCase error_body_cases[] = {
    {"Plain", Status::not_found, "Not found: /api/x"},
    {"QuotesAndBackslash", Status::bad_request, "Field \"name\" is C:\\bad"},
    {"Unicode", Status::conflict, "Horário indisponível"},
    {"ControlCharacters", Status::internal_server_error, "line\nbreak\ttab"},
};

class ErrorBody : public testing::TestWithParam<ErrorBodyCase> { };

TEST_P(ErrorBody, IsJsonWithTheMessageUnderError) {
    const auto& c = GetParam();
    Response response = error_response(c.status, c.message);
    EXPECT_EQ(response.result(), c.status);
    EXPECT_EQ(response[Field::content_type], "application/json");
    // The body is parsed back instead of compared as text, so the test does not depend on how
    // quotes, control characters or accents are escaped.
    auto body = boost::json::parse(response.body());
    ASSERT_TRUE(body.is_object());
    EXPECT_EQ(body.as_object().size(), 1u);
    EXPECT_EQ(body.at("error").as_string(), c.message);
}

// With the name generator a failure reads Table/ErrorBody.IsJsonWithTheMessageUnderError/Plain
// instead of ending in a bare index.
INSTANTIATE_TEST_SUITE_P(Table, ErrorBody, testing::ValuesIn(error_body_cases), [](const auto& info) { return info.param.name; });

struct JsonBodyCase {
    std::string name;
    std::string body;
    bool valid;
};

// Covers syntax, encoding and number range. The long integer passes because it still fits a
// double's range, although it is too large for 64 bits.
const JsonBodyCase json_body_cases[] = {
    {"Object", R"({"a": 1})", true},
    {"ArrayWithSpaces", " [1, 2] \n", true},
    {"Empty", "", false},
    {"OnlySpaces", " \r\n\t", false},
    {"Truncated", R"({"a": )", false},
    {"TrailingComma", R"({"a": 1,})", false},
    {"SingleQuotes", "{'a': 1}", false},
    {"TwoDocuments", "{} {}", false},
    {"FormEncoded", "a=1&b=2", false},
    {"InvalidUtf8", "\"\xff\xfe\"", false},
    // Beyond a double's range: read as infinity, which cannot be written back as JSON.
    {"NumberTooLarge", R"({"deviceInfo": {"screen": 1e999}})", false},
    {"NegativeNumberTooLargeDeepInLists", R"({"a": [1, [{"b": -4422e400}]]})", false},
    {"LongMantissaWithHugeExponent", "[4422222222262222222222222222222226e222222]", false},
    {"LargestDouble", R"({"a": 1.7976931348623157e308})", true},
    {"LongInteger", "[123456789012345678901234567890]", true},
};

class JsonBody : public testing::TestWithParam<JsonBodyCase> { };

TEST_P(JsonBody, IsParsedOrRefusedWith400) {
    const auto& c = GetParam();
    if (c.valid) {
        // For valid bodies the test asks only that nothing is thrown; the parsed value is not
        // compared.
        EXPECT_NO_THROW(parse_json_body(c.body));
        return;
    }
    try {
        parse_json_body(c.body);
        FAIL() << "expected a 400";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.status(), Status::bad_request);
        EXPECT_NE(std::string(e.what()).find("JSON"), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, JsonBody, testing::ValuesIn(json_body_cases), [](const auto& info) { return info.param.name; });

struct RedactCase {
    std::string name;
    std::string target;
    std::string logged;
};

// Values give way to an ellipsis while keys stay. For "/x?&&a=1&" the pieces between the
// ampersands are "", "", "a=1" and "", and only the third is kept. Line breaks come out as the
// visible text \x0D\x0A, so one request cannot produce a second log line.
const RedactCase redact_cases[] = {
    {"NoQuery", "/api/bookings", "/api/bookings"},
    {"ValuesDropped", "/api/bookings?month=2024-05&status=PENDING", "/api/bookings?month=…&status=…"},
    {"TokenDropped", "/ws?sessionId=abc123", "/ws?sessionId=…"},
    {"KeyWithoutValue", "/x?flag&y=2", "/x?flag&y=…"},
    {"EmptyPairsSkipped", "/x?&&a=1&", "/x?a=…"},
    {"EmptyQuery", "/x?", "/x"},
    {"FragmentDropped", "/x?a=1#secret", "/x?a=…"},
    {"EncodedValueDropped", "/login?password=p%40ss%3Dword", "/login?password=…"},
    {"ControlCharactersEscaped", "/x\r\nGET /forged", "/x\\x0D\\x0AGET /forged"},
};

class RedactTarget : public testing::TestWithParam<RedactCase> { };

TEST_P(RedactTarget, KeepsPathAndQueryKeysOnly) { EXPECT_EQ(redact_target(GetParam().target), GetParam().logged); }

INSTANTIATE_TEST_SUITE_P(Table, RedactTarget, testing::ValuesIn(redact_cases), [](const auto& info) { return info.param.name; });

TEST(RequestLog, LineHasMethodRedactedTargetStatusAndDuration) {
    // 1234 microseconds are 1.234 ms, shown with two decimals.
    EXPECT_EQ(format_request_line("GET", "/api/bookings?month=5", 200, std::chrono::microseconds(1234)),
              "GET /api/bookings?month=… 200 1.23 ms");
}

TEST(RequestLog, VeryLongTargetsAreCut) {
    std::string target = "/" + std::string(5000, 'a');
    EXPECT_LT(redact_target(target).size(), 600u);
}

// Lines logged from several threads at once reach stderr whole, each thread's
// in its order, none lost, once flush_log() returns.
TEST(RequestLog, LinesFromManyThreadsArriveWholeAndInOrder) {
    test::TempDir dir;
    const std::string path = dir.str() + "/stderr.txt";
    // Anything still buffered belongs to the real stderr and must leave before the descriptor is
    // redirected.
    std::fflush(stderr);
    // Kept so that stderr can be put back after the writers are done.
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDERR_FILENO);
    ::close(file);

    constexpr int threads = 4;
    constexpr int lines = 20000;  // more than one batch's worth
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < lines; ++i) log_line("writer " + std::to_string(t) + " line " + std::to_string(i) + " end");
        });
    for (auto& w : writers) w.join();
    // Has to come after the joins, when the last line has been handed over, and before stderr is
    // restored; otherwise late lines would miss the file.
    flush_log();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);

    std::istringstream text(test::read_file(path));
    // Holds the line number expected next from each writer. Lines of different writers may
    // interleave freely, but within one writer a gap, a repeat or a swap fails.
    std::vector<int> next(threads, 0);
    std::string line;
    int count = 0;
    while (std::getline(text, line)) {
        int t = -1, i = -1;
        // Room for the three characters that %3s reads plus the terminating NUL.
        char end[8] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "writer %d line %d %3s", &t, &i, end), 3) << line;
        ASSERT_STREQ(end, "end") << line;
        // Checked before t is used as an index below.
        ASSERT_TRUE(t >= 0 && t < threads) << line;
        ASSERT_EQ(i, next[t]) << "out of order: " << line;
        ++next[t];
        ++count;
    }
    // 4 writers with 20000 lines each make 80000. This also catches lines missing at the end of a
    // writer's run, which the order check cannot notice.
    EXPECT_EQ(count, threads * lines);
}

TEST(ResponseHeaders, HttpDateIsImfFixdate) {
    // 1994-11-06T08:49:37Z, the example date of the HTTP standard.
    auto when = std::chrono::system_clock::from_time_t(784111777);
    EXPECT_EQ(http_date(when), "Sun, 06 Nov 1994 08:49:37 GMT");
}

struct FinishCase {
    std::string name;
    Verb method;
    // Boost.Beast's notation, major times ten plus minor: 11 is HTTP/1.1 and 10 is HTTP/1.0.
    unsigned version;
    bool request_keep_alive;
    bool response_keep_alive;
    // True only when both the request and the response want to keep the connection.
    bool expect_keep_alive;
    bool expect_body;
};

const FinishCase finish_cases[] = {
    {"Http11KeepsAlive", Verb::get, 11, true, true, true, true},
    {"ClientAsksToClose", Verb::get, 11, false, true, false, true},
    {"ServerDecidesToClose", Verb::post, 11, true, false, false, true},
    {"Http10WithoutKeepAlive", Verb::get, 10, false, true, false, true},
    {"Http10WithKeepAlive", Verb::get, 10, true, true, true, true},
    {"HeadHasLengthButNoBody", Verb::head, 11, true, true, true, false},
};

class FinishResponse : public testing::TestWithParam<FinishCase> { };

TEST_P(FinishResponse, SetsCommonHeaders) {
    const auto& c = GetParam();
    Request request{c.method, "/x", c.version};
    // Beast expresses keep-alive differently for each version, so the version must be set before
    // this call.
    request.keep_alive(c.request_keep_alive);
    Response response = json_text_response(Status::ok, R"({"a":1})");
    response.keep_alive(c.response_keep_alive);
    finish_response(response, request);
    EXPECT_EQ(response.version(), c.version);
    EXPECT_EQ(response[Field::server], "nimbrel-server");
    // The fixed date format has 29 characters, as in "Sun, 06 Nov 1994 08:49:37 GMT".
    EXPECT_EQ(response[Field::date].size(), 29u) << response[Field::date];
    EXPECT_EQ(response.keep_alive(), c.expect_keep_alive);
    // {"a":1} is 7 bytes long. A HEAD answer reports the same length, so it must be taken before
    // the body is dropped.
    EXPECT_EQ(response[Field::content_length], "7");
    EXPECT_EQ(response.body().empty(), !c.expect_body);
}

INSTANTIATE_TEST_SUITE_P(Table, FinishResponse, testing::ValuesIn(finish_cases),
                         [](const auto& info) { return info.param.name; });

TEST(JsonType, IsApplicationJsonWithAnyParametersInAnyCase) {
    for (const char* type :
         {"application/json", "application/json; charset=utf-8", "Application/JSON;charset=UTF-8", " application/json "})
        EXPECT_TRUE(is_json_type(type)) << type;
    // "application/jsonx" and "application/json-seq" show that comparing the beginning is not
    // enough: the type must end there or go on with parameters.
    for (const char* type : {"", "text/plain", "application/x-www-form-urlencoded", "multipart/form-data; boundary=x",
                             "application/jsonx", "application/json-seq", "text/json"})
        EXPECT_FALSE(is_json_type(type)) << type;
}

}  // namespace
}  // namespace nimbrel::http
