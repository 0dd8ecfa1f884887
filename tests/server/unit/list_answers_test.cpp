// The pieces of whole-list answers: JSON text written straight from rows
// (it must read byte for byte as boost::json writes the same records), entity
// tags, If-None-Match, Accept-Encoding and gzip.
#include "bookings/record.h"
#include "db/connection.h"
#include "db/migrations.h"
#include "http/conditional.h"
#include "http/json_text.h"
#include "support/gzip.h"
#include "support/temp_dir.h"

#include <boost/json/array.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace nimbrel {
namespace {

namespace json = boost::json;
using test::inflated;

// --- JSON text -------------------------------------------------------------

const std::vector<std::string> strings = {
    "",
    "plain text",
    "quote \" and backslash \\ and slash /",
    "controls \b\f\n\r\t and \x01\x1f\x0b",
    std::string("a NUL \0 inside", 14),
    "Horário indisponível, 東京, 😀",
    "DEL \x7f stays",
};

// The expected text comes from Boost at run time, so the writer is held to the linked library's
// spelling and not to a copy of it kept here.
TEST(JsonText, StringsReadAsBoostWritesThem) {
    for (const auto& text : strings) {
        std::string out;
        http::append_json_string(out, text);
        EXPECT_EQ(out, json::serialize(json::value(text))) << text;
    }
}

// Runs of plain bytes of every length around the special ones, as the
// writer looks at eight bytes at a time.
TEST(JsonText, AnyMixOfBytesReadsAsBoostWritesIt) {
    // The NUL is added separately because a string built from a literal stops at the first one.
    // The two bytes of "é" are picked one at a time, so broken UTF-8 occurs in the texts too.
    const std::string alphabet = std::string("ab \"\\/\n\x01\x1f\x7f\xc3\xa9") + std::string(1, '\0');
    // A fixed start makes the texts the same on each run, so the round number printed on failure
    // is enough to reproduce it.
    std::uint32_t state = 12345;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Lengths go from 0 to 39, each 75 times over the 3000 rounds, which covers texts shorter
        // than one eight-byte step and several steps with a remainder.
        const std::size_t length = round % 40;
        for (std::size_t i = 0; i < length; ++i) {
            // Unsigned arithmetic wraps around at 32 bits by definition, so the overflow here is
            // intended and portable.
            state = state * 1103515245u + 12345u;
            // Mostly plain letters, sometimes anything of the alphabet.
            text += (state >> 16) % 4 == 0 ? alphabet[(state >> 8) % alphabet.size()]
                                           : static_cast<char>('c' + (state >> 20) % 20);
        }
        std::string out;
        http::append_json_string(out, text);
        ASSERT_EQ(out, json::serialize(json::value(text))) << round;
    }
}

// The smallest 64-bit value is the delicate one: its magnitude does not fit the signed type, so a
// writer that simply negates it would overflow.
TEST(JsonText, WholeNumbersReadAsBoostWritesThem) {
    for (std::int64_t n : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{42}, std::numeric_limits<std::int64_t>::min(),
                           std::numeric_limits<std::int64_t>::max()}) {
        std::string out;
        http::append_json_int(out, n);
        EXPECT_EQ(out, json::serialize(json::value(n)));
    }
}

struct CellCase {
    std::string name;
    // The text as it sits in a database column, which need not be valid JSON.
    std::string stored;
    bool serialized_form;  // copied as it is
};

// A false flag covers two kinds of text. Some is valid but spelled differently from Boost's
// output, as {"q1": "yes"} with its blank, and must be rewritten. Other text is refused by the
// parser, as [01], and reads as null. The 40 nested lists belong to the second kind, since Boost's
// parser stops at 32 levels by default.
const CellCase cell_cases[] = {
    {"List", R"(["EXECUTIVES","TECHNICAL_TEAM"])", true},
    {"Object", R"({"q1":"yes","q2":3,"q3":[true,false,null],"q4":{}})", true},
    {"EmptyList", "[]", true},
    {"Escapes", R"(["a\"b\\c\n\u0001\u000b"])", true},
    {"NegativeNumber", R"({"n":-12})", true},
    {"Blanks", R"({"q1": "yes",  "q2" : [1, 2]})", false},
    {"Fraction", R"({"q":1.5})", false},
    {"Exponent", R"([1e3])", false},
    {"NegativeZero", "[-0]", false},
    {"LeadingZero", "[01]", false},
    {"HugeNumber", "[123456789012345678901234567890]", false},
    {"UnicodeEscape", R"(["\u00e9"])", false},
    {"EscapedSlash", R"(["a\/b"])", false},
    {"UpperCaseHex", R"(["\u001F"])", false},
    {"ShortEscapeSpelledLong", R"(["\u000a"])", false},
    {"NonAscii", R"(["Horário"])", false},
    {"DuplicateKey", R"({"a":1,"a":2})", false},
    {"Deep", std::string(40, '[') + std::string(40, ']'), false},
    {"NotJson", "{not json", false},
    {"Empty", "", false},
    {"TrailingText", "[1]x", false},
};

class JsonCell : public testing::TestWithParam<CellCase> { };

TEST_P(JsonCell, ReadsAsParsingAndSerializingWould) {
    const auto& c = GetParam();
    boost::system::error_code ec;
    // The overload with an error code does not throw, so refused text can be mapped to null on the
    // next line.
    const json::value value = json::parse(c.stored, ec);
    const std::string expected = ec ? "null" : json::serialize(value);
    std::string out;
    http::append_json_cell(out, c.stored);
    EXPECT_EQ(out, expected);
    // Checked apart from the output, because a cell that needlessly went through parsing would
    // still give the right text and hide the lost shortcut.
    EXPECT_EQ(http::is_serialized_form(c.stored), c.serialized_form);
}

INSTANTIATE_TEST_SUITE_P(Table, JsonCell, testing::ValuesIn(cell_cases), [](const auto& info) { return info.param.name; });

// --- A list written from the rows against the records ----------------------

class ListJson : public testing::Test {
protected:
    // Brings a new database file to the current schema before each test of this fixture.
    void SetUp() override {
        connection_ = std::make_unique<db::Connection>((dir_.path() / "scheduler.db").string());
        db::migrate(*connection_, db::server_migrations());
    }

    // Stores one booking the way a new one is parsed, then adds the cells that do not come from
    // the body: status, owner and two fixed timestamps.
    void add(const std::string& id, const std::string& owner, const std::string& status, const json::object& body) {
        bookings::Changes changes = bookings::parse_new(body);
        changes.cells.emplace_back("status", bookings::Cell::of(status));
        changes.cells.emplace_back("createdById", bookings::Cell::of(owner));
        changes.cells.emplace_back("createdAt", bookings::Cell::of(std::string("2030-01-01T10:00:00.000Z")));
        changes.cells.emplace_back("updatedAt", bookings::Cell::of(std::string("2030-01-02T10:00:00.000Z")));
        bookings::insert(*connection_, id, changes);
    }

    // The reference for list_json(): loads the bookings as records, redacts those the viewer may
    // not see whole and lets Boost serialize the result. It takes the same month, statuses and
    // viewer, so the two texts can be compared directly.
    std::string expected(const std::optional<std::string>& month, const std::vector<std::string>& statuses,
                         const bookings::Viewer& viewer) {
        json::array items;
        for (auto& booking : bookings::load_many(*connection_, month, statuses, std::nullopt)) {
            // Staff see whole bookings, others only the ones they created.
            const bool whole = viewer.staff || bookings::text_of(booking, "createdById") == viewer.user_id;
            items.push_back(whole ? booking : bookings::redacted(booking));
        }
        return json::serialize(json::object{{"bookings", std::move(items)}});
    }

    // Declared before the connection, so it is destroyed after it and the database is closed
    // before its directory goes away.
    test::TempDir dir_;
    // A pointer, so that a test can replace the connection by one to another file.
    std::unique_ptr<db::Connection> connection_;
};

TEST_F(ListJson, ReadsByteForByteAsTheRecordsSerialized) {
    // The full record: escapes, non-ASCII text, nested answers and two attendees with different
    // optional fields.
    add("b1", "u1", "APPROVED",
        json::parse(R"({
        "date": "2031-03-12", "endDate": "2031-03-13", "startTime": "09:00", "duration": "TWO_HOURS",
        "visitType": "QUORIN_TOUR", "totalDays": 2, "requesterName": "Uma \"U\" User\n", "vertical": "BFSI",
        "targetAudience": ["EXECUTIVES"], "questionnaireAnswers": {"q1": "sim", "q2": 3, "q3": {"x": [1, 2]}},
        "requiresAlignmentCall": false, "companyName": "Horário & Cia 東京", "expectedAttendees": 2,
        "attachHeadApproval": true, "attachments": ["/uploads/a.pdf"],
        "attendees": [{"name": "Ana", "email": "ana@x.example", "yearsWorkingWithZelvan": 3, "zelvanSupporter": "NEUTRAL"},
                      {"name": "Ben\tOde", "email": "ben@x.example", "role": "CTO"}]})")
            .as_object());
    // Only the required fields, so the optional ones are left without values.
    add("b2", "u2", "CREATED",
        json::parse(R"({"date": "2031-03-12", "startTime": "14:00", "duration": "ONE_HOUR"})").as_object());
    // Begins in February and ends in March, so it belongs to the March list by its end date alone.
    // The fraction in its answers is a number the direct copy does not accept.
    add("b3", "u1", "CANCELLED",
        json::parse(R"({"date": "2031-02-27", "endDate": "2031-03-02", "startTime": "09:00", "duration": "EIGHT_HOURS",
                        "questionnaireAnswers": {"ratio": 1.5}})")
            .as_object());
    add("b4", "u2", "APPROVED",
        json::parse(R"({"date": "2031-04-01", "startTime": "09:00", "duration": "ONE_HOUR"})").as_object());
    // Cells written by other means: blanks in stored JSON, text that is not JSON.
    connection_->exec(R"(UPDATE bookings SET questionnaireAnswers = '{"q1" : "yes",  "n": [1, 2]}' WHERE id = 'b2')");
    // Such a cell cannot be copied into the list, where it would spoil the JSON around it; both
    // ways of building the list must agree on what stands in its place.
    connection_->exec(R"(UPDATE bookings SET targetAudience = 'not json' WHERE id = 'b3')");

    const std::optional<std::string> march = std::string("2031-03");
    // A default viewer, u1 who created b1 and b3, and someone who created none of the bookings.
    for (const auto& viewer : {bookings::Viewer{}, bookings::Viewer{false, "u1"}, bookings::Viewer{false, "nobody"}}) {
        EXPECT_EQ(bookings::list_json(*connection_, march, {}, std::nullopt, viewer), expected(march, {}, viewer));
        // Without a month the statuses alone choose, which leaves out the cancelled b3.
        EXPECT_EQ(bookings::list_json(*connection_, std::nullopt, {"APPROVED", "CREATED"}, std::nullopt, viewer),
                  expected(std::nullopt, {"APPROVED", "CREATED"}, viewer));
    }
    // Two bookings in March and one reaching into it; none in May.
    EXPECT_EQ(json::parse(bookings::list_json(*connection_, march, {}, std::nullopt)).at("bookings").as_array().size(), 3u);
    // A list without bookings keeps its key and an empty array.
    EXPECT_EQ(bookings::list_json(*connection_, std::string("2031-05"), {}, std::nullopt), R"({"bookings":[]})");
}

// A month's list reads bookings from the longest stay before the month on:
// a stay that began long before and reaches into it is still there, one that
// ended before it is not, and the longest stay follows every write.
TEST_F(ListJson, AMonthHoldsStaysThatBeganLongBefore) {
    // Builds a request body; a null end leaves endDate out, which makes a stay of one day.
    const auto day = [](const char* date, const char* end) {
        json::object body{{"date", date}, {"startTime", "09:00"}, {"duration", "EIGHT_HOURS"}};
        if (end) body["endDate"] = end;
        return body;
    };
    // Without bookings there is nothing to reach back for.
    EXPECT_EQ(db::longest_stay(*connection_), 0);
    add("short", "u1", "APPROVED", day("2031-03-10", nullptr));
    add("before", "u1", "APPROVED", day("2031-01-10", "2031-02-27"));
    add("long", "u1", "APPROVED", day("2030-12-20", "2031-03-05"));
    // Counted as end minus start: from 20 December to 5 March are 11 + 31 + 28 + 5 = 75 days.
    // Going back 75 days from 1 March gives 16 December, early enough to find this booking. The
    // one called "before" lasts 48 days and also begins in that span, so its end date has to
    // exclude it.
    EXPECT_EQ(db::longest_stay(*connection_), 75);
    add("shorter", "u1", "APPROVED", day("2031-02-27", "2031-03-01"));
    EXPECT_EQ(db::longest_stay(*connection_), 75);  // never lowered
    const std::optional<std::string> march = std::string("2031-03");
    const auto ids = [&] {
        std::vector<std::string> out;
        const json::value list = json::parse(bookings::list_json(*connection_, march, {}, std::nullopt));
        for (const auto& booking : list.at("bookings").as_array()) out.emplace_back(booking.at("id").as_string());
        // Sorted because this test is about which bookings are listed; their order is covered by
        // the comparisons with expected().
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<std::string>{"long", "short", "shorter"}));
    EXPECT_EQ(bookings::list_json(*connection_, march, {}, std::nullopt), expected(march, {}, bookings::Viewer{}));

    // Moved to begin earlier still: the longest stay grows with it.
    connection_->exec("UPDATE bookings SET \"date\" = '2030-10-01' WHERE id = 'long'");
    // From 1 October to 5 March are 155 days. The change was made by plain SQL, so the value does
    // not depend on bookings::insert() being used.
    EXPECT_EQ(db::longest_stay(*connection_), 155);
    EXPECT_EQ(ids(), (std::vector<std::string>{"long", "short", "shorter"}));
    // A last day that is not a date: every earlier booking is read again.
    connection_->exec("UPDATE bookings SET endDate = 'someday' WHERE id = 'before'");
    // 36600 days are more than a hundred years, so the search reaches back far enough for any
    // realistic start date.
    EXPECT_GT(db::longest_stay(*connection_), 36600);
    EXPECT_EQ(bookings::list_json(*connection_, march, {}, std::nullopt), expected(march, {}, bookings::Viewer{}));
}

// Bookings written before the count existed give it its first longest stay.
TEST_F(ListJson, TheLongestStayStartsFromTheBookingsAlreadyThere) {
    // SetUp() has already migrated the usual file completely, so an older database needs a file of
    // its own.
    connection_ = std::make_unique<db::Connection>((dir_.path() / "older.db").string());
    const auto& all = db::server_migrations();
    // Looked up by name, so the test does not depend on the step's position in the list.
    const auto before = std::find_if(all.begin(), all.end(), [](const auto& m) { return m.name == "list_changes"; });
    // If the step were not found, the next call would apply the whole list and the test would no
    // longer show anything about older data.
    ASSERT_NE(before, all.end());
    // The end of the range is exclusive: the database stops just short of the step that introduces
    // the count.
    db::migrate(*connection_, std::vector<db::Migration>(all.begin(), before));
    add("long", "u1", "APPROVED",
        json::parse(R"({"date": "2031-01-01", "endDate": "2031-01-11", "startTime": "09:00", "duration": "EIGHT_HOURS"})")
            .as_object());
    // Applies only the steps still missing, with the booking already in place.
    db::migrate(*connection_, all);
    // From 1 to 11 January are 10 days. No booking was written after the migration, so the value
    // can only come from the migration itself.
    EXPECT_EQ(db::longest_stay(*connection_), 10);
}

// Every write to what a list is made of moves the count its tags are made
// from, however it is written; writes elsewhere leave it.
TEST_F(ListJson, EveryWriteToWhatListsAreMadeOfMovesTheCount) {
    // Runs one write and tells whether the count grew. The count is compared with its own earlier
    // value, since the test does not fix by how much a write moves it.
    auto moves = [&](const std::function<void()>& write) {
        const auto before = db::list_changes(*connection_);
        write();
        return db::list_changes(*connection_) > before;
    };
    // Returns the statement as a function to be run later by moves(). The pointer is captured by
    // value because the parameter is gone by then; the literals it points to live as long as the
    // program.
    auto sql = [&](const char* text) { return [this, text] { connection_->exec(text); }; };
    EXPECT_TRUE(moves([&] {
        add("b1", "u1", "CREATED",
            json::parse(R"({"date": "2031-03-12", "startTime": "09:00", "duration": "ONE_HOUR",
                            "attendees": [{"name": "Ana", "email": "ana@x.example"}]})")
                .as_object());
    }));
    // From here on the order matters: each update or delete needs a row that an earlier write left
    // there, as a statement that touches no row does not move the count.
    EXPECT_TRUE(moves(sql("UPDATE bookings SET status = 'APPROVED' WHERE id = 'b1'")));
    EXPECT_TRUE(moves(sql("UPDATE booking_attendees SET name = 'Ana Maria'")));
    EXPECT_TRUE(moves(sql("DELETE FROM booking_attendees")));
    EXPECT_TRUE(moves(sql("INSERT INTO users (id, email, name, role, roles, created_at, password_hash)"
                          " VALUES ('u1', 'uma', 'Uma', 'USER', 'USER', '2030-01-01T00:00:00.000Z', 'x')")));
    EXPECT_TRUE(moves(sql("UPDATE users SET name = 'Uma User' WHERE id = 'u1'")));
    EXPECT_TRUE(moves(sql("INSERT INTO room_bookings (id, room, \"date\", startTime, endTime, purpose, attendees, status,"
                          " bookedById, createdAt, updatedAt) VALUES ('r1', 'AGILE_SPACE', '2031-03-12', '09:00', '10:00',"
                          " 'Sync', 3, 'PENDING', 'u1', '2030-01-01T00:00:00.000Z', '2030-01-01T00:00:00.000Z')")));
    EXPECT_TRUE(moves(sql("UPDATE room_bookings SET status = 'APPROVED'")));
    EXPECT_TRUE(moves(sql("DELETE FROM room_bookings")));
    EXPECT_TRUE(moves(sql("DELETE FROM bookings")));
    // Notifications are not part of these lists; moving the count for them would make clients
    // fetch unchanged lists again.
    EXPECT_FALSE(moves(sql("INSERT INTO notifications (id, userId, type, title, message, createdAt)"
                           " VALUES ('n1', 'u1', 'BOOKING_APPROVED', 'T', 'M', '2030-01-01T00:00:00.000Z')")));
    // No booking has this id, so the statement succeeds without changing a row.
    EXPECT_FALSE(moves(sql("UPDATE bookings SET status = 'CANCELLED' WHERE id = 'none'")));
}

// --- Validators and encodings ----------------------------------------------

TEST(EntityTag, IsAQuotedHashThatFollowsTheBytes) {
    const std::string tag = http::entity_tag(R"({"bookings":[]})");
    // 32 characters of hash and the two quotes, which belong to the tag itself.
    EXPECT_EQ(tag.size(), 34u);
    EXPECT_EQ(tag.front(), '"');
    EXPECT_EQ(tag.back(), '"');
    EXPECT_EQ(tag, http::entity_tag(R"({"bookings":[]})"));
    EXPECT_NE(tag, http::entity_tag(R"({"bookings":[1]})"));
}

// One header value and the answer expected for it; shared by the If-None-Match and the
// Accept-Encoding tables.
struct MatchCase {
    std::string name;
    std::string header;
    bool matches;
};

// The headers are compared with the tag "abc", quotes included. In the case with a comma inside a
// tag, splitting at commas would cut "a,bc" into two halves, so the quoted parts must be read as
// units.
const MatchCase match_cases[] = {
    {"Same", R"("abc")", true},
    {"Other", R"("abd")", false},
    {"Unquoted", "abc", false},
    {"Weak", R"(W/"abc")", true},
    {"InAList", R"("x", "abc" ,"y")", true},
    {"NotInAList", R"("x","y")", false},
    {"Star", "*", true},
    {"CommaInsideATag", R"("a,bc", "abc")", true},
    {"Empty", "", false},
    {"Prefix", R"("ab")", false},
};

class IfNoneMatch : public testing::TestWithParam<MatchCase> { };

// True means that the header names the given tag, so the client's copy is still good. Weak
// comparison ignores a leading W/.
TEST_P(IfNoneMatch, ComparesEachTagWeakly) { EXPECT_EQ(http::none_match(GetParam().header, R"("abc")"), GetParam().matches); }

INSTANTIATE_TEST_SUITE_P(Table, IfNoneMatch, testing::ValuesIn(match_cases), [](const auto& info) { return info.param.name; });

// A weight of zero is a refusal, however many decimals it has. An entry for gzip itself outranks
// the star, so "*, gzip;q=0" does not allow it.
const MatchCase encoding_cases[] = {
    {"Gzip", "gzip", true},
    {"Usual", "gzip, deflate, br", true},
    {"AnyCase", "GZip", true},
    {"OldName", "x-gzip", true},
    {"Weighted", "br;q=1.0, gzip;q=0.5", true},
    {"Refused", "gzip;q=0", false},
    {"RefusedWithDecimals", "gzip; q=0.000, deflate", false},
    {"Star", "*", true},
    {"StarButNotGzip", "*, gzip;q=0", false},
    {"OnlyOthers", "deflate, br", false},
    {"Identity", "identity", false},
    {"Empty", "", false},
};

// A class of its own although the parameter type is the same, because GoogleTest ties tests and
// tables together through the class.
class AcceptEncoding : public testing::TestWithParam<MatchCase> { };

TEST_P(AcceptEncoding, AllowsGzipByNameOrStar) { EXPECT_EQ(http::accepts_gzip(GetParam().header), GetParam().matches); }

INSTANTIATE_TEST_SUITE_P(Table, AcceptEncoding, testing::ValuesIn(encoding_cases),
                         [](const auto& info) { return info.param.name; });

TEST(Gzip, InflatesBackToTheSameBytes) {
    std::string large;
    // The multiplied index keeps the ids varied, so the text is not one repeated piece. The result
    // is over 600,000 bytes long, enough to need many rounds of output if a small buffer is used.
    for (int i = 0; i < 20000; ++i) large += R"({"id":")" + std::to_string(i * 7919) + R"(","status":"APPROVED"},)";
    for (const std::string& data : {std::string(), std::string("x"), large}) {
        const std::string packed = http::gzip(data);
        // A gzip stream has at least a 10-byte header and an 8-byte trailer, even for empty input.
        ASSERT_GE(packed.size(), 18u);  // header and trailer
        // The casts matter where char is signed: there 0x8b would be read as a negative number and
        // never equal the constant.
        EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);
        EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
        EXPECT_EQ(inflated(packed), data);
    }
    EXPECT_LT(http::gzip(large).size() * 5, large.size());
}

TEST(ListResponse, AnswersWithTagsAndEncodingAsAsked) {
    // The blanks are valid JSON and bring the body to 2015 bytes, enough for it to be compressed.
    // The empty list further down has only 15 bytes.
    const std::string body = R"({"bookings":[)" + std::string(2000, ' ') + "]}";
    const std::string tag = http::entity_tag(body);
    http::Request plain{http::Verb::get, "/api/bookings", 11};
    http::Response full = http::list_response(plain, body);
    EXPECT_EQ(full.result(), http::Status::ok);
    EXPECT_EQ(full[http::Field::etag], tag);
    EXPECT_EQ(full[http::Field::cache_control], "private, no-cache");
    // Present even on an uncompressed answer, because the same address may give gzip to another
    // client and a cache must keep the two apart.
    EXPECT_EQ(full[http::Field::vary], "Accept-Encoding");
    EXPECT_EQ(full.find(http::Field::content_encoding), full.end());
    EXPECT_EQ(full.body(), body);

    http::Request zipped = plain;
    zipped.set(http::Field::accept_encoding, "gzip, deflate");
    http::Response packed = http::list_response(zipped, body);
    EXPECT_EQ(packed[http::Field::content_encoding], "gzip");
    // The tag is made from the body before compression, so a client can use it again whichever
    // encoding it got.
    EXPECT_EQ(packed[http::Field::etag], tag);
    EXPECT_EQ(inflated(packed.body()), body);

    // Tags may come in several header fields.
    http::Request conditional = zipped;
    conditional.insert(http::Field::if_none_match, R"("elsewhere")");
    // insert() adds a second field where set() would replace the first. The matching tag comes
    // last, so a server that reads just one field would miss it.
    conditional.insert(http::Field::if_none_match, tag);
    http::Response not_modified = http::list_response(conditional, body);
    EXPECT_EQ(not_modified.result(), http::Status::not_modified);
    EXPECT_TRUE(not_modified.body().empty());
    // A 304 still carries the tag and Vary, so the client can refresh what it has stored.
    EXPECT_EQ(not_modified[http::Field::etag], tag);
    EXPECT_EQ(not_modified[http::Field::vary], "Accept-Encoding");

    // A small body goes as it is, even when gzip is welcome.
    http::Response small = http::list_response(zipped, R"({"bookings":[]})");
    EXPECT_EQ(small.find(http::Field::content_encoding), small.end());
    EXPECT_EQ(small[http::Field::vary], "Accept-Encoding");
}

// A list built only when it is sent: its tag comes from the state of the data,
// whom it is for and what was asked, and a matching If-None-Match is answered
// without building it.
TEST(ListResponse, AListIsBuiltOnlyWhenItIsSent) {
    const std::string body = R"({"bookings":[)" + std::string(2000, ' ') + "]}";
    // Counts the calls of build, which is how the test sees whether a list was really made.
    int built = 0;
    const auto build = [&] {
        ++built;
        return body;
    };
    http::Request plain{http::Verb::get, "/api/bookings?month=2031-03", 11};
    plain.set(http::Field::accept_encoding, "gzip");
    // Here the tag is made from the viewer, the state number and the request target, so it is
    // known before any body exists.
    const http::Response full = http::list_response(plain, "u1", 7, build);
    EXPECT_EQ(built, 1);
    const std::string tag(full[http::Field::etag]);
    EXPECT_EQ(tag, http::entity_tag("u1", 7, "/api/bookings?month=2031-03"));
    EXPECT_EQ(full[http::Field::content_encoding], "gzip");
    EXPECT_EQ(inflated(full.body()), body);

    http::Request again = plain;
    again.set(http::Field::if_none_match, tag);
    // The tag matches, so the answer is a 304 and the counter below stays at 1.
    const http::Response not_modified = http::list_response(again, "u1", 7, build);
    EXPECT_EQ(not_modified.result(), http::Status::not_modified);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(not_modified[http::Field::etag], tag);

    // Another state of the data, another viewer, another question: another tag.
    EXPECT_EQ(http::list_response(again, "u1", 8, build).result(), http::Status::ok);
    // The request still carries the tag made for u1; another viewer must not be told that this
    // copy is current.
    EXPECT_EQ(http::list_response(again, "u2", 7, build).result(), http::Status::ok);
    http::Request other_month = again;
    other_month.target("/api/bookings?month=2031-04");
    EXPECT_EQ(http::list_response(other_month, "u1", 7, build).result(), http::Status::ok);
    // One build for the first answer and one for each of the three changed requests; the 304 added
    // none.
    EXPECT_EQ(built, 4);
    // The parts cannot be shifted into one another.
    EXPECT_NE(http::entity_tag("u1", 7, "/a"), http::entity_tag("u1", 7, "/a?"));
    // Simply joined, both would read "u17/a", so the parts need a boundary between them.
    EXPECT_NE(http::entity_tag("u", 17, "/a"), http::entity_tag("u1", 7, "/a"));
    // The same check for viewer and target: joined directly, "u1/a" with an empty target looks
    // like "u1" with "/a".
    EXPECT_NE(http::entity_tag("u1/a", 7, ""), http::entity_tag("u1", 7, "/a"));
}

}  // namespace
}  // namespace nimbrel
