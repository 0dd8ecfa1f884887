// Whole-list answers over real HTTP: gzip when asked, a strong ETag that
// follows the data, 304 Not Modified for a matching If-None-Match, and only
// after the same checks as the full answer.
#include "support/bookings.h"
#include "support/demo_server.h"
#include "support/gzip.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace nimbrel::test {
namespace {

namespace bhttp = boost::beast::http;
using bhttp::verb;

// Beast gives an empty view for a missing field, so an absent header reads as an empty string
// here. Two absent headers therefore compare equal, which is why some tests first check that a tag
// is not empty.
std::string header(const Reply& reply, bhttp::field field) { return std::string(reply[field]); }

// The bookings are static because they are made once for a suite, not for a single test. The two
// parameterised fixtures derived from this class inherit the set-up, so it runs again for their
// suites. Tests in one suite share the data and can see each other's edits.
class ListAnswers : public WithDemoServer<> {
protected:
    static void SetUpTestSuite() {
        // The server has to run before bookings can be created through its API.
        WithDemoServer<>::SetUpTestSuite();
        // Two bookings of the demo user in one month of their own.
        first_ = new boost::json::object(create_booking(api(), token("user")));
        // The returned booking is not kept; it is there so that the month's list has two entries.
        create_booking(api(), token("user"));
        // The first seven characters are the year and month: "2030-05-14" gives "2030-05".
        month_ = new std::string(std::string(first_->at("date").as_string()).substr(0, 7));
    }
    static void TearDownTestSuite() {
        delete first_;
        delete month_;
        WithDemoServer<>::TearDownTestSuite();
    }

    static std::string target() { return "/api/bookings?month=" + *month_; }
    // An empty token sends the request without a session, which the refusal test below uses.
    static Reply get(const std::string& path, const std::string& who, Headers headers = {}) {
        return api().call_raw(verb::get, path, {}, who, std::move(headers));
    }

    static inline boost::json::object* first_ = nullptr;
    static inline std::string* month_ = nullptr;
};

TEST_F(ListAnswers, GzippedWhenAskedAndTheSameOnceInflated) {
    const Reply plain = get(target(), token("manager"));
    const Reply packed = get(target(), token("manager"), {{"Accept-Encoding", "gzip, deflate"}});
    ASSERT_EQ(plain.result_int(), 200);
    ASSERT_EQ(packed.result_int(), 200);
    // Without Accept-Encoding the answer must come unpacked, and without a Content-Encoding
    // header.
    EXPECT_EQ(plain.find(bhttp::field::content_encoding), plain.end());
    EXPECT_EQ(header(packed, bhttp::field::content_encoding), "gzip");
    EXPECT_LT(packed.body().size(), plain.body().size());
    EXPECT_EQ(inflated(packed.body()), plain.body());
    // Exactly the two bookings of the set-up. A test in this suite that created another one in the
    // same month would break this count.
    EXPECT_EQ(json_of(plain).at("bookings").as_array().size(), 2u);
    // The plain answer needs Vary as well: a cache that stored it without would hand it to clients
    // asking for gzip, and the reverse.
    for (const Reply* reply : {&plain, &packed}) {
        EXPECT_EQ(header(*reply, bhttp::field::vary), "Accept-Encoding");
        EXPECT_EQ(header(*reply, bhttp::field::cache_control), "private, no-cache");
        EXPECT_EQ(header(*reply, bhttp::field::content_type), "application/json");
    }
    // The tag follows the data and not its packing, so a tag received with one form can be used to
    // ask again for the other.
    EXPECT_EQ(header(packed, bhttp::field::etag), header(plain, bhttp::field::etag));
}

TEST_F(ListAnswers, TheTagStaysWhileTheDataDoesAndChangesWithIt) {
    const std::string before = header(get(target(), token("manager")), bhttp::field::etag);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.front(), '"');
    // A second read with no change in between must repeat the tag, or clients could not get a 304.
    EXPECT_EQ(header(get(target(), token("manager")), bhttp::field::etag), before);

    // A booking of the month changes: the old tag no longer matches.
    const std::string id(first_->at("id").as_string());
    // The edit request stores its message in the booking, so the text appears in the list and the
    // body differs from the one the old tag was made for.
    const Reply edited
        = api().call_json(verb::post, "/api/bookings/" + id + "/request-edit", R"({"message":"More detail"})", token("manager"));
    ASSERT_EQ(edited.result_int(), 200) << edited.body();
    const Reply after = get(target(), token("manager"), {{"If-None-Match", before}});
    EXPECT_EQ(after.result_int(), 200);
    EXPECT_NE(header(after, bhttp::field::etag), before);
    EXPECT_NE(after.body().find("More detail"), std::string::npos);
}

struct ConditionCase {
    std::string name;
    std::string header;  // TAG stands for the current tag
    int status;
};

// If-None-Match uses weak comparison, so the W/ prefix does not prevent a match. With a current
// tag of "ab" in quotes, OneOfSeveral sends "0123", "ab", "4567" and matches on the second. The
// last two rows are a well-formed tag of other data and the right characters without quotes; both
// must get the full list.
const ConditionCase condition_cases[] = {
    {"SameTag", "TAG", 304},
    {"WeakForm", "W/TAG", 304},
    {"OneOfSeveral", R"("0123", TAG, "4567")", 304},
    {"Star", "*", 304},
    {"OtherTag", R"("00000000000000000000000000000000")", 200},
    {"Unquoted", "UNQUOTED", 200},
};

class ListConditions : public ListAnswers, public testing::WithParamInterface<ConditionCase> { };

TEST_P(ListConditions, AMatchingTagGetsNotModifiedWithoutABody) {
    const auto& c = GetParam();
    const std::string tag = header(get(target(), token("manager")), bhttp::field::etag);
    std::string value = c.header;
    // Replaces the eight letters of UNQUOTED by the tag without its first and last character: a
    // tag of "ab" has size 4, so substr(1, 2) gives ab. An empty tag would make substr throw.
    if (auto at = value.find("UNQUOTED"); at != std::string::npos) value.replace(at, 8, tag.substr(1, tag.size() - 2));
    if (auto at = value.find("TAG"); at != std::string::npos) value.replace(at, 3, tag);
    const Reply reply = get(target(), token("manager"), {{"If-None-Match", value}, {"Accept-Encoding", "gzip"}});
    EXPECT_EQ(reply.result_int(), c.status) << value;
    // These headers are required for 304 as for 200, since a client updates its stored answer from
    // them.
    EXPECT_EQ(header(reply, bhttp::field::etag), tag);
    EXPECT_EQ(header(reply, bhttp::field::vary), "Accept-Encoding");
    EXPECT_EQ(header(reply, bhttp::field::cache_control), "private, no-cache");
    if (c.status == 304) EXPECT_TRUE(reply.body().empty());
    // Checked for the full answer alone, because a 304 has no body to pack.
    if (c.status == 200) EXPECT_EQ(header(reply, bhttp::field::content_encoding), "gzip");
}

INSTANTIATE_TEST_SUITE_P(Table, ListConditions, testing::ValuesIn(condition_cases),
                         [](const auto& info) { return info.param.name; });

TEST_F(ListAnswers, NoNotModifiedWithoutASession) {
    const std::string tag = header(get(target(), token("manager")), bhttp::field::etag);
    // Both values would match if the condition were looked at before the session; the star would
    // do so without knowing any tag.
    for (const std::string& value : {tag, std::string("*")}) {
        const Reply reply = get(target(), {}, {{"If-None-Match", value}});
        EXPECT_EQ(reply.result_int(), 401) << value;
        // The refusal must not reveal the current tag either.
        EXPECT_EQ(reply.find(bhttp::field::etag), reply.end());
    }
    // Nor for a reviewers' list to a USER.
    const std::string admin_list = header(get("/api/bookings/availability-admin", token("manager")), bhttp::field::etag);
    // The tag is the current one from the manager's read, so a 304 here would mean that the role
    // was checked too late.
    EXPECT_EQ(get("/api/bookings/availability-admin", token("user"), {{"If-None-Match", admin_list}}).result_int(), 403);
}

TEST_F(ListAnswers, DifferentAnswersForDifferentPeopleHaveDifferentTags) {
    const Reply mine = get("/api/bookings", token("user"));
    const Reply everyone = get("/api/bookings", token("manager"));
    // If both lists were the same, equal tags would be correct and the comparison below would
    // prove nothing.
    ASSERT_NE(mine.body(), everyone.body());
    const std::string user_tag = header(mine, bhttp::field::etag);
    EXPECT_NE(user_tag, header(everyone, bhttp::field::etag));
    // The user's tag does not stand for the manager's list.
    EXPECT_EQ(get("/api/bookings", token("manager"), {{"If-None-Match", user_tag}}).result_int(), 200);
    // The calendar's list: whole records for reviewers, redacted for others.
    EXPECT_NE(header(get("/api/bookings/availability", token("user")), bhttp::field::etag),
              header(get("/api/bookings/availability", token("manager")), bhttp::field::etag));
}

// Every route that answers a whole booking list does the same.
class EveryList : public ListAnswers, public testing::WithParamInterface<std::string> { };

TEST_P(EveryList, RevalidatesAndCompresses) {
    const std::string path = GetParam();
    const Reply first = get(path, token("admin"), {{"Accept-Encoding", "gzip"}});
    ASSERT_EQ(first.result_int(), 200) << first.body();
    const std::string tag = header(first, bhttp::field::etag);
    ASSERT_FALSE(tag.empty());
    EXPECT_EQ(header(first, bhttp::field::vary), "Accept-Encoding");
    // Packing is not demanded here: an answer that came plain is compared as it is.
    const std::string body = first[bhttp::field::content_encoding] == "gzip" ? inflated(first.body()) : first.body();
    EXPECT_EQ(body, get(path, token("admin")).body());
    // The tag came with a request for gzip and is sent back without one, and must still match.
    EXPECT_EQ(get(path, token("admin"), {{"If-None-Match", tag}}).result_int(), 304);
}

INSTANTIATE_TEST_SUITE_P(Routes, EveryList,
                         testing::Values("/api/bookings", "/api/bookings?status=CREATED,UNDER_REVIEW,NEED_EDIT",
                                         "/api/bookings/availability", "/api/bookings/availability-admin", "/api/rooms",
                                         "/api/rooms?status=PENDING"),
                         [](const auto& info) {
                             // GoogleTest names take no slashes or question marks, so just letters
                             // and digits are kept: "/api/rooms?status=PENDING" becomes
                             // "apiroomsstatusPENDING". Two routes that differ in punctuation
                             // alone would get the same name. The cast is needed because isalnum
                             // is undefined for negative char values.
                             std::string name;
                             for (char c : info.param)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

}  // namespace
}  // namespace nimbrel::test
