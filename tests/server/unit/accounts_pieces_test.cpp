// Pieces of the account handling that need no server: reading the session
// token off a request, multipart bodies, picture recognition, generated
// passwords and the count of failed sign-ins.
#include "accounts/auth.h"
#include "accounts/password.h"
#include "accounts/sign_in_throttle.h"
#include "http/multipart.h"
#include "uploads/store.h"

#include <gtest/gtest.h>

#include <set>

namespace nimbrel {
namespace {

// Headers are sent in the order given; nullopt means that the request carries no session. The name
// becomes part of the test's name, so it has to be unique and made of letters and digits.
struct TokenCase {
    std::string name;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> token;
};

// Cookie names have to match as a whole, so neither a longer ending nor an extra first letter
// counts. An empty value is the same as no cookie, and when both headers carry a token the cookie
// wins.
const TokenCase token_cases[] = {
    {"OnlyCookie", {{"Cookie", "auth_session=abc"}}, "abc"},
    {"AmongOtherCookies", {{"Cookie", "theme=dark; auth_session=abc; lang=en"}}, "abc"},
    {"BlanksAround", {{"Cookie", "  auth_session = abc ;x=1"}}, "abc"},
    {"QuotedValue", {{"Cookie", "auth_session=\"abc\""}}, "abc"},
    {"SecondCookieHeader", {{"Cookie", "a=1"}, {"Cookie", "auth_session=abc"}}, "abc"},
    {"SimilarNameIsNotIt", {{"Cookie", "auth_session_old=abc; xauth_session=def"}}, std::nullopt},
    {"EmptyValueIsNone", {{"Cookie", "auth_session="}}, std::nullopt},
    {"Bearer", {{"Authorization", "Bearer abc"}}, "abc"},
    {"BearerInOtherCase", {{"Authorization", "bearer abc"}}, "abc"},
    {"BasicIsNotASession", {{"Authorization", "Basic YWJjOmRlZg=="}}, std::nullopt},
    {"CookieBeforeBearer", {{"Cookie", "auth_session=abc"}, {"Authorization", "Bearer def"}}, "abc"},
    {"Nothing", {}, std::nullopt},
};

class SessionToken : public testing::TestWithParam<TokenCase> { };

TEST_P(SessionToken, IsReadFromCookieOrBearer) {
    http::Request request{http::Verb::get, "/api/auth/me", 11};
    // insert keeps fields that share a name. With set, the second Cookie header would replace the
    // first, and SecondCookieHeader would no longer send two.
    for (const auto& [name, value] : GetParam().headers) request.insert(name, value);
    EXPECT_EQ(accounts::Auth::token_from(request), GetParam().token);
}

INSTANTIATE_TEST_SUITE_P(Table, SessionToken, testing::ValuesIn(token_cases), [](const auto& info) { return info.param.name; });

TEST(SessionToken, HashIsSha256InHex) {
    // The expected value is the digest of the three bytes alone, so mixing in a salt or writing
    // upper-case digits would fail here.
    EXPECT_EQ(accounts::Auth::token_hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Multipart, SplitsPartsWithTheirNamesAndTypes) {
    // Packs the awkward but valid forms into one body: text before the first delimiter, a header
    // name in lower case, a quoted boundary, and a file name with a semicolon and escaped quotes.
    const std::string body = "preamble to ignore\r\n"
                             "--b-1\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhello\r\n"
                             "--b-1\r\ncontent-disposition: form-data; name=\"file\"; filename=\"we;ird \\\"x\\\".png\"\r\n"
                             "Content-Type: image/png\r\n\r\nline1\r\nline2\r\n"
                             "--b-1--\r\n";
    auto parts = http::parse_multipart("multipart/form-data; boundary=\"b-1\"", body);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].name, "note");
    EXPECT_EQ(parts[0].filename, "");
    EXPECT_EQ(parts[0].data, "hello");
    EXPECT_EQ(parts[1].name, "file");
    EXPECT_EQ(parts[1].filename, "we;ird \"x\".png");
    EXPECT_EQ(parts[1].content_type, "image/png");
    // The line break before a delimiter belongs to the delimiter, while the one inside the data
    // stays. The part therefore ends right after "line2".
    EXPECT_EQ(parts[1].data, "line1\r\nline2");
}

struct BadMultipartCase {
    std::string name;
    std::string content_type;
    std::string body;
    http::Status status;
};

// Only a body of another media type gets "unsupported media type"; one that claims to be multipart
// but cannot be split is a bad request. NoClosingBoundary stands for a transfer cut off midway,
// which must not pass as a shorter file.
const BadMultipartCase bad_multipart_cases[] = {
    {"NotMultipart", "application/octet-stream", "x", http::Status::unsupported_media_type},
    {"NoBoundary", "multipart/form-data", "--x--", http::Status::bad_request},
    {"BoundaryNotInBody", "multipart/form-data; boundary=zz", "nothing here", http::Status::bad_request},
    {"HeadersNeverEnd", "multipart/form-data; boundary=b", "--b\r\nContent-Disposition: form-data", http::Status::bad_request},
    {"NoClosingBoundary", "multipart/form-data; boundary=b", "--b\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\ndata",
     http::Status::bad_request},
    {"NotFormData", "multipart/form-data; boundary=b", "--b\r\nContent-Type: text/plain\r\n\r\nx\r\n--b--",
     http::Status::bad_request},
};

class BadMultipart : public testing::TestWithParam<BadMultipartCase> { };

TEST_P(BadMultipart, IsRefusedWithAStatus) {
    const auto& c = GetParam();
    try {
        http::parse_multipart(c.content_type, c.body);
        // Reached only when nothing was thrown. An exception of another type passes the handler
        // below and fails the test as well.
        FAIL() << "accepted";
    } catch (const http::HttpError& e) {
        EXPECT_EQ(e.status(), c.status) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BadMultipart, testing::ValuesIn(bad_multipart_cases),
                         [](const auto& info) { return info.param.name; });

struct SniffCase {
    std::string name;
    std::string bytes;
    std::optional<uploads::ImageType> type;
};

// A RIFF file names its kind in the four bytes after the size, so WebP and WAVE differ only from
// offset 8 on. TruncatedPng has 6 of the 8 signature bytes, which shows that a partial match is
// not enough.
const SniffCase sniff_cases[] = {
    {"Png", std::string("\x89PNG\r\n\x1a\n", 8), uploads::ImageType::png},
    {"Jpeg", "\xFF\xD8\xFF\xDB", uploads::ImageType::jpeg},
    {"Gif87", "GIF87a..", uploads::ImageType::gif},
    {"Gif89", "GIF89a..", uploads::ImageType::gif},
    {"Webp", "RIFF\x10\x20\x30\x40WEBPVP8L", uploads::ImageType::webp},
    {"RiffThatIsWave", "RIFF\x10\x20\x30\x40WAVEfmt ", std::nullopt},
    {"TruncatedPng", "\x89PNG\r\n", std::nullopt},
    {"Text", "hello world", std::nullopt},
    {"Empty", "", std::nullopt},
};

class ImageSniffing : public testing::TestWithParam<SniffCase> { };

TEST_P(ImageSniffing, GoesByTheFirstBytes) { EXPECT_EQ(uploads::sniff_image(GetParam().bytes), GetParam().type); }

INSTANTIATE_TEST_SUITE_P(Table, ImageSniffing, testing::ValuesIn(sniff_cases), [](const auto& info) { return info.param.name; });

TEST(ServedType, FollowsTheStoredExtension) {
    EXPECT_EQ(uploads::content_type_of("a1.png"), "image/png");
    EXPECT_EQ(uploads::content_type_of("a1.JPG"), "image/jpeg");
    EXPECT_EQ(uploads::content_type_of("a1.pdf"), "application/pdf");
    // Extensions without a known type fall back to a type that browsers download instead of
    // showing as a page.
    EXPECT_EQ(uploads::content_type_of("a1.html"), "application/octet-stream");
    EXPECT_EQ(uploads::content_type_of("noextension"), "application/octet-stream");
}

TEST(GeneratedPassword, AlwaysMeetsThePasswordRules) {
    std::set<std::string> seen;
    // One password could meet the rules by luck. Many rounds make a generator that sometimes
    // misses a required kind of character likely to be caught, and the set shrinks below 500 if a
    // password repeats.
    for (int i = 0; i < 500; ++i) {
        std::string password = accounts::random_password();
        EXPECT_EQ(accounts::password_problem(password), "") << password;
        EXPECT_EQ(password.size(), 16u);
        seen.insert(password);
    }
    EXPECT_EQ(seen.size(), 500u);
}

TEST(PasswordHash, IsArgon2idAndVerifies) {
    const std::string hash = accounts::hash_password("Correct#Horse1");
    // rfind with position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_EQ(hash.find("Correct#Horse1"), std::string::npos);
    EXPECT_TRUE(accounts::verify_password(hash, "Correct#Horse1"));
    EXPECT_FALSE(accounts::verify_password(hash, "Correct#Horse2"));
    // A hash made a moment ago has to count as up to date already.
    EXPECT_FALSE(accounts::needs_rehash(hash));
    EXPECT_NE(accounts::hash_password("Correct#Horse1"), hash);  // salted
}

// ---- failed sign-ins ------------------------------------------------------

using Clock = accounts::SignInThrottle::Clock;
using std::chrono::minutes;
using std::chrono::seconds;

// Small numbers keep the cases short: the third failure of a name, or the fifth of an address,
// within ten minutes makes the next attempt wait.
const accounts::ThrottleSettings small_limits{.failures_per_name = 3, .failures_per_address = 5, .window = minutes(10)};

TEST(SignInThrottle, NameWaitsUntilItsOldestCountedFailureLeavesTheWindow) {
    accounts::SignInThrottle throttle(small_limits);
    const Clock::time_point start{};
    throttle.failed("ana", "10.0.0.1", start);
    // Each failure comes from another address, so only the limit on the name can be reached. Case
    // and surrounding blanks do not make a different name.
    throttle.failed("ANA ", "10.0.0.2", start + minutes(1));
    EXPECT_EQ(throttle.retry_after(" Ana", "10.0.0.3", start + minutes(2)), seconds(0));
    throttle.failed("ana", "10.0.0.3", start + minutes(2));
    // The failures at minutes 0, 1 and 2 reach the limit of 3. The oldest leaves the window at
    // minute 10, so at minute 2 the wait is 8 minutes.
    EXPECT_EQ(throttle.retry_after("ana", "10.0.0.4", start + minutes(2)), minutes(8));
    EXPECT_EQ(throttle.retry_after("bo", "10.0.0.4", start + minutes(2)), seconds(0));
    // The first failure leaves the window; two are left.
    EXPECT_EQ(throttle.retry_after("ana", "10.0.0.4", start + minutes(10)), seconds(0));
    throttle.failed("ana", "10.0.0.4", start + minutes(10));
    // Now the failures at minutes 1, 2 and 10 count. The oldest leaves at minute 11, which is 59
    // seconds after 10:01.
    EXPECT_EQ(throttle.retry_after("ana", "10.0.0.4", start + minutes(10) + seconds(1)), minutes(1) - seconds(1));
}

TEST(SignInThrottle, AddressCountsEveryNameAndOutlivesASuccess) {
    accounts::SignInThrottle throttle(small_limits);
    const Clock::time_point start{};
    // Five names with one failure each stay below the limit of 3 per name, so the wait can come
    // only from the address.
    for (int i = 0; i < 5; ++i) throttle.failed("name" + std::to_string(i), "10.0.0.1", start);
    throttle.succeeded("name4");
    // The success did not take a failure off the address: all five still count, and 30 of the 600
    // seconds have passed.
    EXPECT_EQ(throttle.retry_after("someone", "10.0.0.1", start + seconds(30)), minutes(10) - seconds(30));
    EXPECT_EQ(throttle.retry_after("someone", "10.0.0.2", start + seconds(30)), seconds(0));
    // Without an address only the name counts.
    EXPECT_EQ(throttle.retry_after("someone", "", start + seconds(30)), seconds(0));
}

TEST(SignInThrottle, SuccessClearsTheNameOnly) {
    accounts::SignInThrottle throttle(small_limits);
    const Clock::time_point start{};
    for (int i = 0; i < 3; ++i) throttle.failed("ana", "", start);
    EXPECT_GT(throttle.retry_after("ana", "", start), seconds(0));
    // Written differently on purpose: a success has to find the name in the same normalised form
    // as the failures did.
    throttle.succeeded(" ANA");
    EXPECT_EQ(throttle.retry_after("ana", "", start), seconds(0));
}

TEST(SignInThrottle, WaitIsRoundedUpToWholeSeconds) {
    accounts::SignInThrottle throttle(small_limits);
    const Clock::time_point start{};
    for (int i = 0; i < 3; ++i) throttle.failed("ana", "", start);
    // One millisecond is left. Rounding down would give 0, which stands for "may try now",
    // although the name still has to wait.
    EXPECT_EQ(throttle.retry_after("ana", "", start + minutes(10) - std::chrono::milliseconds(1)), seconds(1));
    EXPECT_EQ(throttle.retry_after("ana", "", start + minutes(10)), seconds(0));
}

TEST(SignInThrottle, HoldsABoundedNumberOfEntries) {
    accounts::SignInThrottle throttle(small_limits, 8);
    const Clock::time_point start{};
    // The failures span 99 seconds, well inside the window, so none expires during the loop and
    // only the bound of 8 can keep the number down.
    for (int i = 0; i < 100; ++i) throttle.failed("name" + std::to_string(i), "10.0.0." + std::to_string(i), start + seconds(i));
    // A failure makes one entry for the name and one for the address, so this leaves room for 8 of
    // each.
    EXPECT_LE(throttle.entries(), 16u);
    // The newest are kept.
    for (int i = 0; i < 2; ++i) throttle.failed("name99", "", start + seconds(100));
    // These two failures reach the limit of 3 only together with the one from the loop. Had that
    // entry been dropped, the wait would be 0.
    EXPECT_GT(throttle.retry_after("name99", "", start + seconds(100)), seconds(0));
    // Once their window has passed, the entries go.
    throttle.failed("late", "10.1.1.1", start + minutes(30));
    // Just the name and the address of the "late" failure are left.
    EXPECT_EQ(throttle.entries(), 2u);
}

}  // namespace
}  // namespace nimbrel
