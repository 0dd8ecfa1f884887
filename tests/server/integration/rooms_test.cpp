// Room bookings over real HTTP and the booking channel: the checks of a
// request, the rule that an approved booking keeps its room's time (when
// requesting and when approving), who decides and from which status, who
// reads what, the day's availability, live events and notifications.
#include "support/demo_server.h"
#include "support/ws_client.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <future>
#include <tuple>
#include <vector>

namespace nimbrel::test {
namespace {

namespace bhttp = boost::beast::http;
namespace json = boost::json;
using bhttp::verb;

// Writes a day as the yyyy-MM-dd text the API takes. sys_days counts days, so arithmetic done
// before the call crosses month ends by itself: one day after 2037-06-30 comes out as 2037-07-01.
std::string day_text(std::chrono::sys_days day) {
    const std::chrono::year_month_day ymd{day};
    // A four-digit year gives ten characters and a terminator, which fit; snprintf would cut a
    // longer text rather than overrun the buffer.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return text;
}

// A day of its own for every test that needs one, from Monday 2037-06-01 on
// (rooms are booked on any day of the week), so approved bookings of one test
// never stand in another's way.
std::string fresh_room_day() {
    using namespace std::chrono;
    // Starts one day early because the step comes before the return, so the first call yields
    // 2037-06-01. The counter lives as long as the process and only moves forward, which keeps it
    // clear of the fixed March 2037 days that the overlap and notification tables use.
    static sys_days day = sys_days{year{2037} / June / 1} - days(1);
    day += days(1);
    return day_text(day);
}

// Today on this machine's clock, which is the server's.
std::string local_today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, so no static buffer is shared with other threads
    // of the process. The local day matters here: near midnight it can differ from the UTC day.
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// A request as the booking form sends it.
json::object room_body(const std::string& room, const std::string& day, const std::string& start, const std::string& end) {
    // Valid as it stands for a room that holds four or more, so a test can change one field and
    // know that field caused the answer. The phone booths hold one person and need "attendees"
    // lowered first.
    return {{"room", room},   {"date", day},          {"startTime", start}, {"endTime", end}, {"purpose", "Sprint review"},
            {"attendees", 4}, {"vertical", "HI_TECH"}};
}

// Throws when the record has no "id", for instance when an error answer is passed in, and so ends
// the test at that point.
std::string id_of(const json::object& record) { return std::string(record.at("id").as_string()); }

// Gives the text under "error", or an empty string when the answer is no object, has no such key
// or holds something other than text there. A comparison with the expected message then fails with
// a readable difference instead of an exception.
std::string room_error(const Reply& reply) {
    const json::value answer = json_of(reply);
    // The pointer leads into the parsed answer, which therefore has to stay a named local until
    // the text has been copied out.
    const auto* error = answer.is_object() ? answer.as_object().if_contains("error") : nullptr;
    return error && error->is_string() ? std::string(error->as_string()) : std::string();
}

// The callers differ by the role they act in, not just by account: multi_as_user owns reviewer
// roles but is signed in as USER, so tests can tell held roles from the active one.
enum class RoomCaller { booker, other_user, multi_as_user, manager, admin, anonymous };

// These names end up in generated test names, where GoogleTest takes letters, digits and
// underscores, and in failure messages.
std::string caller_name(RoomCaller who) {
    switch (who) {
        case RoomCaller::booker: return "Booker";
        case RoomCaller::other_user: return "OtherUser";
        case RoomCaller::multi_as_user: return "ManagerActingAsUser";
        case RoomCaller::manager: return "Manager";
        case RoomCaller::admin: return "Admin";
        case RoomCaller::anonymous: return "Anonymous";
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new caller is left out.
    return {};
}

// Shared fixture of the room tests. Its static helpers send requests as a chosen caller and hand
// back either the raw reply, for tests that expect a refusal, or the parsed record. Bookings made
// by one test stay for the later tests of the suite, so tests pick separate days and compare
// counts before and after instead of expecting absolute ones.
class Rooms : public WithDemoServer<> {
protected:
    static void SetUpTestSuite() {
        // Has to come first: creating the extra account and both sign-ins below already talk to
        // the server through api().
        WithDemoServer<>::SetUpTestSuite();
        // A second USER who books nothing unless a test says so.
        const auto other = api().create_user(token("admin"), unique_nickname("roomless"));
        other_token_ = new std::string(api().login(std::string(other.at("email").as_string()), initial_password));
        // multi holds MANAGER and ADMIN too, but is signed in as USER.
        multi_token_ = new std::string(api().login("multi", demo("multi").password));
    }
    static void TearDownTestSuite() {
        // The strings go before the base class tears down. Each suite derived from this fixture
        // runs the set-up again and assigns new ones before its tests read them.
        delete multi_token_;
        delete other_token_;
        WithDemoServer<>::TearDownTestSuite();
    }

    // Maps a caller to the session token sent with a request. The tokens come from sign-ins made
    // once per suite, so calling this often costs no further requests.
    static std::string as(RoomCaller who) {
        switch (who) {
            case RoomCaller::booker: return token("user");
            case RoomCaller::other_user: return *other_token_;
            case RoomCaller::multi_as_user: return *multi_token_;
            case RoomCaller::manager: return token("manager");
            case RoomCaller::admin: return token("admin");
            case RoomCaller::anonymous: break;
        }
        // An anonymous caller gets the empty token, which the read tests expect to be answered
        // with 401.
        return {};
    }
    // Returns the reply unchecked, so the same helper serves requests that should be refused. Use
    // book() when the booking is just a precondition.
    static Reply request_room(const json::object& body, RoomCaller who = RoomCaller::booker) {
        return api().call(verb::post, "/api/rooms", json::value(body), as(who));
    }
    // Books as `who` and returns the record; fails the test when refused.
    static json::object book(const json::object& body, RoomCaller who = RoomCaller::booker) {
        Reply reply = request_room(body, who);
        // EXPECT rather than ASSERT because GoogleTest's fatal assertions work only in functions
        // returning void. After a refusal the error object is still returned, and reading its "id"
        // throws.
        EXPECT_EQ(reply.result_int(), 201) << reply.body();
        return json_of(reply).as_object();
    }
    // The body travels as text, not as a JSON value, so callers can send an array, an empty body
    // or an over-long reason exactly as written. The defaults describe the plain case, a manager
    // approving without details.
    static Reply decide(const std::string& id, const std::string& operation, const std::string& body = "{}",
                        RoomCaller who = RoomCaller::manager) {
        return api().call_json(verb::post, "/api/rooms/" + id + "/" + operation, body, as(who));
    }
    // Reads as admin, who may open anyone's booking, so the result shows what is stored and does
    // not depend on the caller under test.
    static json::object fetch(const std::string& id) {
        Reply reply = api().call(verb::get, "/api/rooms/" + id, std::nullopt, token("admin"));
        EXPECT_EQ(reply.result_int(), 200) << reply.body();
        return json_of(reply).as_object();
    }
    // Every room booking stored, whoever made it.
    static std::size_t stored_count() {
        // Naming all four statuses is what makes this complete: without a status even an admin
        // would get just their own bookings, and a status left out of the list would hide its
        // records from the count.
        Reply reply
            = api().call(verb::get, "/api/rooms?status=PENDING,APPROVED,REJECTED,CANCELLED", std::nullopt, token("admin"));
        EXPECT_EQ(reply.result_int(), 200) << reply.body();
        return json_of(reply).at("bookings").as_array().size();
    }
    // Keeps the ids in the order the server listed them, which the sorting test relies on; the
    // query includes its question mark or is empty.
    static std::vector<std::string> listed_ids(const std::string& query, RoomCaller who) {
        Reply reply = api().call(verb::get, "/api/rooms" + query, std::nullopt, as(who));
        EXPECT_EQ(reply.result_int(), 200) << reply.body();
        std::vector<std::string> ids;
        const json::value answer = json_of(reply);
        for (const auto& record : answer.at("bookings").as_array()) ids.emplace_back(record.at("id").as_string());
        return ids;
    }
    // The server's view of the signed-in account, used to compare ids, names and emails without
    // writing demo data into the tests.
    static json::object me(RoomCaller who) {
        Reply reply = api().call(verb::get, "/api/auth/me", std::nullopt, as(who));
        return json_of(reply).at("user").as_object();
    }

    // Filled in SetUpTestSuite and shared by the tests of a suite, hence static; the fixtures
    // derived from Rooms use the same two variables one suite after another.
    static inline std::string* other_token_ = nullptr;
    static inline std::string* multi_token_ = nullptr;
};

// Compares by id alone, so a record still counts as listed after its status or timestamps have
// changed.
bool listed(const std::vector<std::string>& ids, const json::object& record) {
    return std::find(ids.begin(), ids.end(), id_of(record)) != ids.end();
}

// ---- checks of a request ------------------------------------------------------

struct RoomBodyCase {
    // Becomes part of the test's name, so it has to be unique within the table and made of
    // letters, digits or underscores.
    std::string name;
    // When this is empty the value is sent as the whole body instead of being put into a valid
    // one; that is how broken JSON and a bare array get through.
    std::string key;  // changed in a valid body ("" for the raw bodies)
    // A lone "-" is not valid JSON, so the marker for removal cannot be mistaken for a real value.
    std::string value;  // JSON; "-" removes the key
    std::string message;  // the beginning of the answer's error
};

// The base body asks for the Conference Room, which holds 20, from 10:00 to 11:00 for 4 people,
// and the messages follow from that. An end of 09:30 is before the 10:00 start, 21 attendees are
// one too many, and changing just the room to a phone booth leaves 4 people in a space for 1.
// Backslashes inside the raw literals are JSON escapes, so the blank purpose really holds a tab
// and a line break. The long purpose has 501 characters, one above the limit.
const RoomBodyCase room_body_cases[] = {
    {"MissingRoom", "room", "-", "The field \"room\" is required."},
    {"NullRoom", "room", "null", "The field \"room\" is required."},
    {"UnknownRoom", "room", R"("BALLROOM")",
     "The field \"room\" must be one of PHONE_BOOTH_1, PHONE_BOOTH_2, AGILE_SPACE, THINKING_SPACE, IMMERSIVE_ROOM, "
     "CONFERENCE_ROOM, PODCAST_ROOM or GREEN_ROOM; \"BALLROOM\" is not."},
    {"RoomInLowerCase", "room", R"("conference_room")", "The field \"room\" must be one of"},
    {"RoomByItsLabel", "room", R"("Conference Room")", "The field \"room\" must be one of"},
    {"RoomNotText", "room", "6", "The field \"room\" must be one of"},
    {"MissingDate", "date", "-", "The field \"date\" is required."},
    {"ImpossibleDate", "date", R"("2037-02-30")",
     "The field \"date\" must be a date in the form yyyy-MM-dd; \"2037-02-30\" is not one."},
    {"DateAsAnInstant", "date", R"("2037-06-01T09:00:00Z")", "The field \"date\" must be a date in the form yyyy-MM-dd"},
    {"DateInAnotherForm", "date", R"("01/06/2037")", "The field \"date\" must be a date in the form yyyy-MM-dd"},
    {"DateNotText", "date", "20370601", "The field \"date\" must be a date in the form yyyy-MM-dd"},
    {"PastDay", "date", R"("2020-03-11")",
     "The field \"date\" cannot be a day that has passed; Wednesday 11 March 2020 is before today."},
    {"MissingStartTime", "startTime", "-", "The field \"startTime\" is required."},
    {"StartHourOfOneDigit", "startTime", R"("9:00")",
     "The field \"startTime\" must be a time of day in the form HH:mm; \"9:00\" is not one."},
    {"StartMinuteSixty", "startTime", R"("09:60")", "The field \"startTime\" must be a time of day in the form HH:mm"},
    {"StartWithSeconds", "startTime", R"("09:00:00")", "The field \"startTime\" must be a time of day in the form HH:mm"},
    {"MissingEndTime", "endTime", "-", "The field \"endTime\" is required."},
    {"EndAtTwentyFour", "endTime", R"("24:00")", "The field \"endTime\" must be a time of day in the form HH:mm"},
    {"EndNotText", "endTime", "1100", "The field \"endTime\" must be a time of day in the form HH:mm"},
    {"EndBeforeStart", "endTime", R"("09:30")", "The field \"endTime\" must be after the start time (10:00); 09:30 is not."},
    {"EndAtTheStart", "endTime", R"("10:00")", "The field \"endTime\" must be after the start time (10:00); 10:00 is not."},
    {"StartBeforeTheRoomDay", "startTime", R"("07:45")",
     "The field \"startTime\" cannot be before 08:00: rooms can be booked from 08:00 to 21:00."},
    {"EndAfterTheRoomDay", "endTime", R"("21:15")",
     "The field \"endTime\" cannot be after 21:00: rooms can be booked from 08:00 to 21:00."},
    {"MissingPurpose", "purpose", "-", "The field \"purpose\" is required."},
    {"EmptyPurpose", "purpose", R"("")", "The field \"purpose\" cannot be empty"},
    {"BlankPurpose", "purpose", R"(" \t\n ")", "The field \"purpose\" cannot be empty"},
    {"PurposeNotText", "purpose", R"(["Review"])", "The field \"purpose\" must be text."},
    {"PurposeTooLong", "purpose", "\"" + std::string(501, 'x') + "\"",
     "The field \"purpose\" is too long (at most 500 characters)."},
    {"MissingAttendees", "attendees", "-", "The field \"attendees\" is required."},
    {"AttendeesAsText", "attendees", R"("4")", "The field \"attendees\" must be a whole number; \"4\" is not one."},
    {"FractionOfAPerson", "attendees", "2.5", "The field \"attendees\" must be a whole number"},
    {"AttendeesAsAFlag", "attendees", "true", "The field \"attendees\" must be a whole number"},
    {"NoAttendees", "attendees", "0", "The field \"attendees\" must be at least 1."},
    {"NegativeAttendees", "attendees", "-3", "The field \"attendees\" must be at least 1."},
    {"OneBeyondCapacity", "attendees", "21", "The field \"attendees\" is 21, but the Conference Room holds at most 20 people."},
    {"BeyondAnyNumber", "attendees", "18446744073709551615", "The field \"attendees\" is "},
    {"GroupInAPhoneBooth", "room", R"("PHONE_BOOTH_2")",
     "The field \"attendees\" is 4, but the Phone Booth 2 holds at most 1 person."},
    {"UnknownVertical", "vertical", R"("FARMING")",
     "The field \"vertical\" must be one of BFSI, RETAIL_CPG, LIFE_SCIENCES_HEALTHCARE, MANUFACTURING, HI_TECH, CMT, ERU, "
     "TRAVEL_HOSPITALITY, PUBLIC_SERVICES or BUSINESS_SERVICES; \"FARMING\" is not."},
    {"VerticalInLowerCase", "vertical", R"("bfsi")", "The field \"vertical\" must be one of"},
    {"EmptyVertical", "vertical", R"("")", "The field \"vertical\" must be one of"},
    {"VerticalNotText", "vertical", "3", "The field \"vertical\" must be one of"},
    {"NotJson", "", "{\"room\": ", "The request body is not valid JSON."},
    {"JsonArray", "", "[]", "The request body must be a JSON object."},
    {"EmptyBody", "", "", "The request body is empty"},
};

// Suite set-up runs once for the whole table, so the cases share one set of stored bookings and
// each has to measure its own effect.
class RoomBodies : public Rooms, public testing::WithParamInterface<RoomBodyCase> { };

// Sends one faulty request and checks three things: the status 400, the beginning of the message,
// and that the number of stored bookings is unchanged.
TEST_P(RoomBodies, AreRefusedWith400NamingTheFieldAndNothingIsStored) {
    const auto& c = GetParam();
    std::string text = c.value;
    // Raw cases skip this block and leave the value exactly as written; parsing it here would
    // throw for the broken ones.
    if (!c.key.empty()) {
        json::object body = room_body("CONFERENCE_ROOM", fresh_room_day(), "10:00", "11:00");
        // "-" takes the field out, so a missing key and an explicit null are separate cases
        // although both are answered with "is required".
        if (c.value == "-")
            body.erase(c.key);
        else
            body[c.key] = json::parse(c.value);
        text = json::serialize(body);
    }
    // Counted right before the request, so bookings left by earlier tests cancel out.
    const std::size_t before = stored_count();
    // Goes through call_json with text because request_room takes a JSON object and could not
    // carry malformed or empty input.
    Reply reply = api().call_json(verb::post, "/api/rooms", text, as(RoomCaller::booker));
    EXPECT_EQ(reply.result_int(), 400) << reply.body();
    // rfind with position 0 looks at the start of the string alone, which makes this a "begins
    // with" test; an entry may then give just the stable first part of a long message. An empty
    // error text fails it too.
    EXPECT_EQ(room_error(reply).rfind(c.message, 0), 0u) << room_error(reply);
    EXPECT_EQ(stored_count(), before);
}

// The lambda names each test after its table entry, so a failure reads as the case and not as a
// number.
INSTANTIATE_TEST_SUITE_P(Table, RoomBodies, testing::ValuesIn(room_body_cases), [](const auto& info) { return info.param.name; });

// Each case is the valid body with some keys changed, and lists just the part of the stored record
// that the case is about; the test itself checks what holds for all of them.
struct AcceptedRoomCase {
    std::string name;
    // Merged key by key, so fields not mentioned keep their valid values; empty text counts as no
    // change.
    std::string changes;  // JSON object merged into a valid body
    // The record may hold more keys than these. "{today}" is replaced here and in the changes
    // before parsing.
    std::string expected;  // JSON object: keys the record must hold with these values
    std::string left_out;  // a key removed from the body and absent from the record
};

// The limits themselves are accepted; what the server keeps for itself is
// not the caller's to set.
const AcceptedRoomCase accepted_room_cases[] = {
    {"WholeRoomDay", R"({"startTime":"08:00","endTime":"21:00"})", R"({"startTime":"08:00","endTime":"21:00"})", ""},
    {"ShortestSlot", R"({"startTime":"12:00","endTime":"12:01"})", R"({"startTime":"12:00","endTime":"12:01"})", ""},
    {"RoomFilledToCapacity", R"({"room":"THINKING_SPACE","attendees":30})",
     R"({"room":"THINKING_SPACE","attendees":30,"capacity":30})", ""},
    {"PhoneBoothForOne", R"({"room":"PHONE_BOOTH_1","attendees":1})", R"({"attendees":1,"capacity":1})", ""},
    {"AttendeesWrittenAsDecimal", R"({"attendees":4.0})", R"({"attendees":4})", ""},
    {"PurposeIsTrimmed", R"({"purpose":"  Board preparation \n"})", R"({"purpose":"Board preparation"})", ""},
    {"LongestPurposeCountsCharacters", "", "", ""},  // 500 characters of two bytes each, filled in below
    {"NullVertical", R"({"vertical":null})", "{}", "vertical"},
    {"NoVertical", "{}", "{}", "vertical"},
    {"StatusIsNotTheCallersToChoose", R"({"status":"APPROVED"})", R"({"status":"PENDING"})", ""},
    {"UnknownKeysAreLeftAlone", R"({"colour":"blue","capacity":99,"bookedBy":{"id":"someone-else"}})",
     R"({"status":"PENDING","capacity":20})", ""},
    {"Today", R"({"room":"PODCAST_ROOM","date":"{today}","startTime":"20:15","endTime":"21:00"})",
     R"({"room":"PODCAST_ROOM","date":"{today}"})", ""},
};

class RoomBodiesAccepted : public Rooms, public testing::WithParamInterface<AcceptedRoomCase> { };

TEST_P(RoomBodiesAccepted, AreStoredAsPendingRequestsOfTheCaller) {
    const auto& c = GetParam();
    // Prepares a table text for parsing. The replaced marker is 7 characters long, and the loop
    // ends because the inserted date contains no marker. Empty text becomes "{}", since the
    // callers need an object and an empty string does not parse.
    auto filled = [](std::string text) {
        for (auto at = text.find("{today}"); at != std::string::npos; at = text.find("{today}"))
            text.replace(at, 7, local_today());
        return text.empty() ? std::string("{}") : text;
    };
    json::object body = room_body("CONFERENCE_ROOM", fresh_room_day(), "10:00", "11:00");
    json::object expected = json::parse(filled(c.expected)).as_object();
    // Built here because the text is long: 500 times the two-byte UTF-8 form of é gives 1000 bytes
    // but 500 characters. A limit that counted bytes would refuse it, while 501 one-byte
    // characters are refused in the table above.
    if (c.name == "LongestPurposeCountsCharacters") {
        std::string purpose;
        for (int i = 0; i < 500; ++i) purpose += "\xC3\xA9";  // é
        body["purpose"] = purpose;
        expected["purpose"] = purpose;
    }
    const json::value changes = json::parse(filled(c.changes));
    // Assignment replaces a field that is there and adds one that is not, so this also carries
    // keys such as "capacity" or "bookedBy" that the form does not send.
    for (const auto& [key, value] : changes.as_object()) body[key] = value;
    if (!c.left_out.empty()) body.erase(c.left_out);

    const std::size_t before = stored_count();
    Reply reply = request_room(body);
    ASSERT_EQ(reply.result_int(), 201) << reply.body();
    const json::object record = json_of(reply).as_object();
    // Boost.JSON does not treat the integer 4 and the double 4.0 as equal, so the case that sends
    // 4.0 passes only if the record holds a whole number. at() throws when an expected key is
    // missing.
    for (const auto& [key, value] : expected) EXPECT_EQ(record.at(key), value) << key;
    // The key must be absent altogether; a null under it would fail this check.
    if (!c.left_out.empty()) EXPECT_FALSE(record.contains(c.left_out));
    EXPECT_EQ(record.at("status"), "PENDING");
    // The booker comes from the session. This is what catches a server that took over the
    // "bookedBy" object one of the cases sends.
    EXPECT_EQ(record.at("bookedBy").at("id"), me(RoomCaller::booker).at("id"));
    // The answer to the request and a later reading by an admin have to be the same record, key
    // for key.
    EXPECT_EQ(fetch(id_of(record)), record);
    // One request adds one booking; together with the refusal table this pins the count from both
    // sides.
    EXPECT_EQ(stored_count(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Table, RoomBodiesAccepted, testing::ValuesIn(accepted_room_cases),
                         [](const auto& info) { return info.param.name; });

// Unlike the table above, which looks at single fields, this spells out the complete record of a
// fresh request, including the parts the server adds and those that must not be there yet.
TEST_F(Rooms, ANewRequestComesBackAsTheWholeRecord) {
    const std::string day = fresh_room_day();
    json::object body = room_body("IMMERSIVE_ROOM", day, "13:30", "15:00");
    body["purpose"] = "Customer demo";
    // Twelve people fit the Immersive Room, whose capacity of 15 the server adds to the record.
    body["attendees"] = 12;
    body["vertical"] = "RETAIL_CPG";
    const json::object record = book(body);
    const json::object user = me(RoomCaller::booker);

    EXPECT_FALSE(record.at("id").as_string().empty());
    EXPECT_EQ(record.at("room"), "IMMERSIVE_ROOM");
    EXPECT_EQ(record.at("date"), json::value(day));
    EXPECT_EQ(record.at("startTime"), "13:30");
    EXPECT_EQ(record.at("endTime"), "15:00");
    EXPECT_EQ(record.at("purpose"), "Customer demo");
    EXPECT_EQ(record.at("attendees"), 12);
    EXPECT_EQ(record.at("vertical"), "RETAIL_CPG");
    EXPECT_EQ(record.at("status"), "PENDING");
    EXPECT_EQ(record.at("capacity"), 15);
    // Compares the whole object, so an extra key about the booker, not just a wrong one, would
    // fail here.
    EXPECT_EQ(record.at("bookedBy"),
              (json::value{{"id", user.at("id")}, {"name", user.at("name")}, {"email", user.at("email")}}));
    // ISO 8601 instants as the bookings write them.
    const std::string created(record.at("createdAt").as_string());
    // With milliseconds an instant takes 24 characters: 10 for the date, the T, 8 for hh:mm:ss, 4
    // for the fraction with its dot, and the Z. The T is therefore at index 10. The fixed width
    // also lets instants be compared as text.
    EXPECT_EQ(created.size(), 24u) << created;
    EXPECT_EQ(created.substr(10, 1), "T");
    EXPECT_EQ(created.back(), 'Z');
    // Nothing has touched the record since it was made, so both stamps are the same.
    EXPECT_EQ(record.at("updatedAt"), record.at("createdAt"));
    // These belong to a decision, so a pending record leaves them out instead of holding nulls.
    for (const char* key : {"rejectionReason", "decidedBy", "decidedAt"}) EXPECT_FALSE(record.contains(key)) << key;
    // The identical request is accepted a second time, since a pending one does not hold the room,
    // and gets an id of its own.
    EXPECT_NE(fetch(id_of(book(body))).at("id"), record.at("id"));
}

// ---- an approved booking keeps its room's time --------------------------------

struct RoomOverlapCase {
    std::string name;
    // No two rows share a day for the booking already there, because approved bookings stay on the
    // server and would otherwise decide a later row's result.
    std::string day;  // of the booking already there: the Conference Room, 10:00 to 11:30
    std::string held_status;  // PENDING, APPROVED or REJECTED
    std::string room, request_day, start, end;  // the new request
    // This text is what a late request gets; the test derives the wording for a refused approval
    // from it.
    std::string message;  // of the 409; empty: the request is taken
};

// Times behave as half-open intervals: the end minute is already free. Against 10:00 to 11:30, a
// request for 09:30 to 10:01 shares one minute and is refused, and so is 11:29 to 12:00, while
// 09:00 to 10:00 and 11:30 to 13:00 merely touch it and are taken. Just an approved booking of the
// same room on the same day stands in the way.
const RoomOverlapCase room_overlap_cases[] = {
    {"SameTime", "2037-03-02", "APPROVED", "CONFERENCE_ROOM", "2037-03-02", "10:00", "11:30",
     "The Conference Room is already booked from 10:00 to 11:30 on Monday 2 March 2037. Please choose another time or room."},
    {"InsideIt", "2037-03-03", "APPROVED", "CONFERENCE_ROOM", "2037-03-03", "10:30", "11:00",
     "The Conference Room is already booked from 10:00 to 11:30 on Tuesday 3 March 2037. Please choose another time or room."},
    {"AroundIt", "2037-03-04", "APPROVED", "CONFERENCE_ROOM", "2037-03-04", "08:00", "21:00",
     "The Conference Room is already booked from 10:00 to 11:30 on Wednesday 4 March 2037. Please choose another time or "
     "room."},
    {"OverItsStart", "2037-03-05", "APPROVED", "CONFERENCE_ROOM", "2037-03-05", "09:30", "10:01",
     "The Conference Room is already booked from 10:00 to 11:30 on Thursday 5 March 2037. Please choose another time or "
     "room."},
    {"OverItsEnd", "2037-03-06", "APPROVED", "CONFERENCE_ROOM", "2037-03-06", "11:29", "12:00",
     "The Conference Room is already booked from 10:00 to 11:30 on Friday 6 March 2037. Please choose another time or room."},
    {"EndingAsItStarts", "2037-03-07", "APPROVED", "CONFERENCE_ROOM", "2037-03-07", "09:00", "10:00", ""},
    {"StartingAsItEnds", "2037-03-08", "APPROVED", "CONFERENCE_ROOM", "2037-03-08", "11:30", "13:00", ""},
    {"OverAPendingRequest", "2037-03-09", "PENDING", "CONFERENCE_ROOM", "2037-03-09", "10:00", "11:30", ""},
    {"OverARejectedRequest", "2037-03-10", "REJECTED", "CONFERENCE_ROOM", "2037-03-10", "10:00", "11:30", ""},
    {"AnotherRoom", "2037-03-11", "APPROVED", "GREEN_ROOM", "2037-03-11", "10:00", "11:30", ""},
    {"NextDay", "2037-03-12", "APPROVED", "CONFERENCE_ROOM", "2037-03-13", "10:00", "11:30", ""},
};

class RoomOverlap : public Rooms, public testing::WithParamInterface<RoomOverlapCase> { };

// The same rule twice: a request made after the booking there was approved,
// and one made before, while both were pending, and approved after it.
TEST_P(RoomOverlap, RefusesARequestOrAnApprovalOverAnApprovedBooking) {
    const auto& c = GetParam();
    // Made by another user, so the rule is seen to work across bookers and not just against one's
    // own bookings.
    const json::object held = book(room_body("CONFERENCE_ROOM", c.day, "10:00", "11:30"), RoomCaller::other_user);
    // Has to be requested before the decision below; once the other booking is approved, an
    // overlapping request would be refused right away and there would be nothing left to approve.
    const json::object early = book(room_body(c.room, c.request_day, c.start, c.end));
    // A row with "PENDING" leaves the booking undecided. The other two statuses are reached
    // through the real operations, so the server's own checks apply.
    if (c.held_status != "PENDING") {
        const std::string operation = c.held_status == "APPROVED" ? "approve" : "reject";
        ASSERT_EQ(decide(id_of(held), operation).result_int(), 200);
    }

    const std::size_t before = stored_count();
    // The same slot again, now requested after the decision. Where it is accepted it stays
    // pending, so it cannot block the approval that follows.
    Reply late = request_room(room_body(c.room, c.request_day, c.start, c.end));
    if (c.message.empty()) {
        EXPECT_EQ(late.result_int(), 201) << late.body();
    } else {
        EXPECT_EQ(late.result_int(), 409) << late.body();
        EXPECT_EQ(room_error(late), c.message);
        // The conflict is found before anything is stored; no refused record is left behind.
        EXPECT_EQ(stored_count(), before);
    }

    Reply approval = decide(id_of(early), "approve");
    if (c.message.empty()) {
        EXPECT_EQ(approval.result_int(), 200) << approval.body();
        // Read back from the server, so the approval is shown to be stored and not merely
        // announced in the reply.
        EXPECT_EQ(fetch(id_of(early)).at("status"), "APPROVED");
    } else {
        // "The Conference Room is already booked … 2037. Please …" -> "… the Conference Room is already booked … 2037."
        const std::string taken = c.message.substr(4, c.message.find(". Please") - 4);
        EXPECT_EQ(approval.result_int(), 409) << approval.body();
        // The substring starts at index 4, behind "The ", and stops before ". Please", hence the 4
        // subtracted from the length. Putting "the " and the full stop back gives the approval
        // wording, without the advice to choose another time.
        EXPECT_EQ(room_error(approval), "This request cannot be approved: the " + taken + ".");
        // Compares the complete record, timestamps included: a failed approval must not even touch
        // "updatedAt".
        EXPECT_EQ(fetch(id_of(early)), early);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RoomOverlap, testing::ValuesIn(room_overlap_cases),
                         [](const auto& info) { return info.param.name; });

// The order of approval decides, not the order of requesting. The later request, 14:30 to 16:00,
// is approved first and so takes the half hour it shares with the earlier one, 14:00 to 15:00.
TEST_F(Rooms, OfTwoOverlappingRequestsOnlyTheFirstApprovedHoldsTheRoom) {
    const std::string day = fresh_room_day();
    const json::object first = book(room_body("AGILE_SPACE", day, "14:00", "15:00"));
    const json::object second = book(room_body("AGILE_SPACE", day, "14:30", "16:00"), RoomCaller::other_user);

    // Approved by an admin and contested by a manager below, so the rule is shown to hold across
    // different reviewers.
    ASSERT_EQ(decide(id_of(second), "approve", "{}", RoomCaller::admin).result_int(), 200);
    Reply refused = decide(id_of(first), "approve");
    EXPECT_EQ(refused.result_int(), 409) << refused.body();
    // The date is left out of the search because it comes from the running day counter; the times
    // prove that the winner's slot is named and not the loser's.
    EXPECT_NE(room_error(refused).find("the Agile Space is already booked from 14:30 to 16:00 on "), std::string::npos)
        << refused.body();
    // Losing the room is no rejection: the request stays pending and remains open to a decision.
    EXPECT_EQ(fetch(id_of(first)).at("status"), "PENDING");
    // The request that lost can still be rejected.
    EXPECT_EQ(decide(id_of(first), "reject", R"({"rejectionReason":"Taken"})").result_int(), 200);
}

// Guards the gap between checking for an overlap and storing the approval. If the two were not one
// step on the server, several threads could find the room free and all be approved.
TEST_F(Rooms, OfSimultaneousApprovalsOfOverlappingRequestsExactlyOneSucceeds) {
    const std::string day = fresh_room_day();
    constexpr int requests = 8;
    std::vector<std::string> ids;
    for (int i = 0; i < requests; ++i) {
        // Each overlaps every other: they all hold 11:00 to 11:30.
        const std::string start = "10:" + std::to_string(10 + i * 5);
        ids.push_back(id_of(book(room_body("THINKING_SPACE", day, start, "11:30"))));
    }
    // Declared after the ids on purpose: it is destroyed first, and the futures of std::async wait
    // for their threads, so no thread can outlive the vector it reads.
    std::vector<std::future<Reply>> replies;
    // launch::async forces a thread for each call. With a deferred launch the calls would run one
    // after another inside get() and nothing would compete.
    for (int i = 0; i < requests; ++i)
        replies.push_back(std::async(std::launch::async, [&ids, i] {
            // The index is captured by value because the loop goes on changing it. Odd ones decide
            // as manager and even ones as admin, so two sessions are in play.
            return decide(ids[static_cast<std::size_t>(i)], "approve", "{}", i % 2 ? RoomCaller::manager : RoomCaller::admin);
        }));
    int approved = 0;
    for (auto& reply : replies) {
        // Waits for this thread, and rethrows here whatever it threw.
        const Reply r = reply.get();
        if (r.result_int() == 200) {
            ++approved;
            continue;
        }
        EXPECT_EQ(r.result_int(), 409) << r.body();
        // The message is checked up to the start time only, since which request wins differs from
        // run to run.
        EXPECT_EQ(room_error(r).rfind("This request cannot be approved: the Thinking Space is already booked from ", 0), 0u)
            << r.body();
    }
    EXPECT_EQ(approved, 1);
    // The replies alone do not prove it: the stored records are counted as well, in case an
    // approval was kept whose reply said otherwise.
    std::size_t approved_stored = 0;
    for (const auto& id : ids) approved_stored += fetch(id).at("status") == "APPROVED" ? 1 : 0;
    EXPECT_EQ(approved_stored, 1u);
}

// ---- decisions: who, and from which status -------------------------------------

using RoomDecisionCase = std::tuple<std::string, std::string, RoomCaller>;  // from, operation, caller

// Cancelled is absent because these tests reach each start through approve or reject, and neither
// leads there; it has a test of its own further down.
const std::string room_decision_starts[] = {"PENDING", "APPROVED", "REJECTED"};
const std::string room_decision_operations[] = {"approve", "reject"};

// The table multiplies 3 starting statuses, 2 operations and 5 callers into 30 tests.
class RoomDecisions : public Rooms, public testing::WithParamInterface<RoomDecisionCase> { };

// Three outcomes, tested in this order: a caller who is not acting as reviewer gets 403 whatever
// the status, a reviewer gets 409 unless the booking is pending, and otherwise the decision is
// stored.
TEST_P(RoomDecisions, AreForReviewersAndStartFromPendingOnly) {
    const auto& [from, operation, who] = GetParam();
    // A new day for each combination; without it, approvals in the same room at the same hour
    // would meet each other and answer 409 for the wrong reason.
    const std::string id = id_of(book(room_body("PODCAST_ROOM", fresh_room_day(), "09:00", "10:00")));
    // ASSERT, because with a failed preparation the booking would still be pending and the rest
    // would test another case.
    if (from == "APPROVED") ASSERT_EQ(decide(id, "approve").result_int(), 200);
    if (from == "REJECTED") ASSERT_EQ(decide(id, "reject", R"({"rejectionReason":"No"})").result_int(), 200);
    // Taken after the preparation, so it holds the first decision's stamps and any reason, which a
    // refused second decision must not overwrite.
    const json::object before = fetch(id);

    const std::string body = operation == "reject" ? R"({"rejectionReason":"Room needed for a visit"})" : "{}";
    Reply reply = decide(id, operation, body, who);
    // Judged by the active role: the account that holds MANAGER and ADMIN but is signed in as USER
    // is not a reviewer here.
    const bool reviewer = who == RoomCaller::manager || who == RoomCaller::admin;
    const std::string verb_text = operation == "approve" ? "approved" : "rejected";
    // Looked at before the status, so a plain user trying to approve an approved booking is told
    // about the role and learns nothing of its state.
    if (!reviewer) {
        EXPECT_EQ(reply.result_int(), 403) << reply.body();
        EXPECT_EQ(room_error(reply).rfind("Only a manager or an administrator can " + operation + " a room booking", 0), 0u)
            << reply.body();
    } else if (from != "PENDING") {
        EXPECT_EQ(reply.result_int(), 409) << reply.body();
        const std::string label = from == "APPROVED" ? "Approved" : "Rejected";
        EXPECT_EQ(room_error(reply),
                  "This room booking cannot be " + verb_text + " because it is " + label + "; only pending requests can.");
    } else {
        ASSERT_EQ(reply.result_int(), 200) << reply.body();
        const json::object after = json_of(reply).as_object();
        // The reply to a decision is the stored record itself, so a client can use it without
        // reading again.
        EXPECT_EQ(after, fetch(id));
        EXPECT_EQ(after.at("status"), json::value(operation == "approve" ? "APPROVED" : "REJECTED"));
        // The decider is the session's account. A manager's and an admin's decision are both
        // covered, so a fixed or wrong id would show.
        EXPECT_EQ(after.at("decidedBy").at("id"), me(who).at("id"));
        // The decision is the latest change to the record, so the two carry the same instant.
        EXPECT_EQ(after.at("decidedAt"), after.at("updatedAt"));
        // Stamped no earlier than the request was; on a fast machine both fall in one millisecond.
        EXPECT_GE(std::string(after.at("updatedAt").as_string()), std::string(before.at("updatedAt").as_string()));
        // A reason belongs to a rejection; after an approval the key is absent, not empty.
        if (operation == "reject")
            EXPECT_EQ(after.at("rejectionReason"), "Room needed for a visit");
        else
            EXPECT_FALSE(after.contains("rejectionReason"));
        // Leaves before the final comparison, which is meant for refusals and would fail after a
        // decision that went through.
        return;
    }
    // A refusal changes nothing.
    EXPECT_EQ(fetch(id), before);
}

INSTANTIATE_TEST_SUITE_P(Table, RoomDecisions,
                         testing::Combine(testing::ValuesIn(room_decision_starts), testing::ValuesIn(room_decision_operations),
                                          testing::Values(RoomCaller::booker, RoomCaller::other_user, RoomCaller::multi_as_user,
                                                          RoomCaller::manager, RoomCaller::admin)),
                         [](const auto& info) {
                             // Builds names such as PENDING_approve_Manager, unique because each
                             // combination occurs once.
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param) + "_"
                                 + caller_name(std::get<2>(info.param));
                         });

TEST_F(Rooms, ACancelledBookingIsNeitherApprovedNorRejected) {
    // The demo week holds cancelled bookings; nothing here cancels one.
    Reply list = api().call(verb::get, "/api/rooms?status=CANCELLED", std::nullopt, token("admin"));
    const json::value answer = json_of(list);
    // Fatal, because front() on an empty array is undefined and the test has no cancelled booking
    // of its own to fall back on.
    ASSERT_FALSE(answer.at("bookings").as_array().empty()) << list.body();
    const json::object cancelled = answer.at("bookings").as_array().front().as_object();
    for (const std::string operation : {"approve", "reject"}) {
        // Sent as admin, so the role cannot be the cause of the refusal and the status alone is
        // tested.
        Reply reply = decide(id_of(cancelled), operation, "{}", RoomCaller::admin);
        EXPECT_EQ(reply.result_int(), 409) << reply.body();
        // Looks for the common end of the message, as its beginning says "approved" or "rejected"
        // depending on the operation.
        EXPECT_NE(room_error(reply).find("because it is Cancelled; only pending requests can."), std::string::npos)
            << reply.body();
    }
    EXPECT_EQ(fetch(id_of(cancelled)), cancelled);
}

struct RoomRejectionCase {
    std::string name;
    std::string body;  // as sent
    unsigned code;
    // Has two meanings by code: with 200 it must equal the stored reason exactly, with 400 it is
    // the beginning of the error text.
    std::string reason;  // kept, for 200; part of the error otherwise
};

// Leaving the reason out, sending null, an empty text, an empty object or no body at all comes to
// the same result: a rejection whose reason is the empty string. White space around a reason is
// cut off. A body that is not an object and a reason that is not text are refused, and so is one
// of 5001 characters.
const RoomRejectionCase room_rejection_cases[] = {
    {"WithReason", R"({"rejectionReason":"The room is needed for a client visit"})", 200,
     "The room is needed for a client visit"},
    {"ReasonTrimmed", R"({"rejectionReason":"  Too late \n"})", 200, "Too late"},
    {"EmptyReason", R"({"rejectionReason":""})", 200, ""},
    {"NullReason", R"({"rejectionReason":null})", 200, ""},
    {"EmptyObject", "{}", 200, ""},
    {"NoBodyAtAll", "", 200, ""},
    {"ReasonNotText", R"({"rejectionReason":5})", 400, "The field \"rejectionReason\" must be text."},
    {"ArrayBody", "[]", 400, "The request body must be a JSON object."},
    {"ReasonTooLong", "{\"rejectionReason\":\"" + std::string(5001, 'r') + "\"}", 400, "The reason is too long"},
};

class RoomRejections : public Rooms, public testing::WithParamInterface<RoomRejectionCase> { };

TEST_P(RoomRejections, KeepTheReasonAsGiven) {
    const auto& c = GetParam();
    const std::string id = id_of(book(room_body("GREEN_ROOM", fresh_room_day(), "16:00", "17:00")));
    // Kept for the refused cases, which must leave the booking pending and unchanged.
    const json::object before = fetch(id);
    Reply reply = decide(id, "reject", c.body);
    // Fatal, since the checks below read either a record or an error, depending on the code.
    ASSERT_EQ(reply.result_int(), c.code) << reply.body();
    if (c.code != 200) {
        EXPECT_EQ(room_error(reply).rfind(c.reason, 0), 0u) << reply.body();
        EXPECT_EQ(fetch(id), before);
        // An error answer has neither "status" nor "rejectionReason", so reading them would throw.
        return;
    }
    EXPECT_EQ(json_of(reply).at("status"), "REJECTED");
    // at() demands that the key is there even without a reason; a rejected record then holds an
    // empty string, where an approved one has no such key.
    EXPECT_EQ(json_of(reply).at("rejectionReason"), json::value(c.reason));
}

INSTANTIATE_TEST_SUITE_P(Table, RoomRejections, testing::ValuesIn(room_rejection_cases),
                         [](const auto& info) { return info.param.name; });

// Two bookings are needed because each can be approved once. Their slots, 09:00 to 09:30 and 10:00
// to 10:30, do not meet, so the second approval is not refused for the room.
TEST_F(Rooms, ApprovalAcceptsNoBodyOrAnEmptyObjectButNoOtherJson) {
    const std::string day = fresh_room_day();
    const std::string first = id_of(book(room_body("CONFERENCE_ROOM", day, "09:00", "09:30")));
    const std::string second = id_of(book(room_body("CONFERENCE_ROOM", day, "10:00", "10:30")));
    // The array is tried first, on a pending booking, so the 400 can come from the body alone and
    // the same booking is still there to be approved with no body.
    Reply array = decide(first, "approve", "[]");
    EXPECT_EQ(array.result_int(), 400) << array.body();
    EXPECT_EQ(fetch(first).at("status"), "PENDING");
    EXPECT_EQ(decide(first, "approve", "").result_int(), 200);
    EXPECT_EQ(decide(second, "approve", "{}").result_int(), 200);
}

// ---- who reads what ------------------------------------------------------------

struct RoomReadCase {
    std::string name;
    RoomCaller who;
    bool missing;  // asks for an id that does not exist
    unsigned code;
};

// A USER asking for someone else's booking gets 404 and not 403, so the answer does not reveal
// that the id exists. Without a session the answer is 401.
const RoomReadCase room_read_cases[] = {
    {"Booker", RoomCaller::booker, false, 200},
    {"OtherUser", RoomCaller::other_user, false, 404},
    {"ManagerActingAsUser", RoomCaller::multi_as_user, false, 404},
    {"Manager", RoomCaller::manager, false, 200},
    {"Admin", RoomCaller::admin, false, 200},
    {"Anonymous", RoomCaller::anonymous, false, 401},
    {"MissingAsUser", RoomCaller::booker, true, 404},
    {"MissingAsAdmin", RoomCaller::admin, true, 404},
};

class RoomRead : public Rooms, public testing::WithParamInterface<RoomReadCase> { };

TEST_P(RoomRead, IsForTheBookerAndReviewersAndHidesOthersBookings) {
    const auto& c = GetParam();
    const json::object record = book(room_body("AGILE_SPACE", fresh_room_day(), "09:00", "10:00"));
    // The id is well formed but belongs to no booking, so the 404 is about existence and not about
    // the form of the id. The booking made above is simply not used then.
    const std::string id = c.missing ? "00000000-0000-4000-8000-000000000000" : id_of(record);
    Reply reply = api().call(verb::get, "/api/rooms/" + id, std::nullopt, as(c.who));
    EXPECT_EQ(reply.result_int(), c.code) << reply.body();
    // The booker and both reviewers see the same complete record that the request returned.
    if (c.code == 200) EXPECT_EQ(json_of(reply), record);
    // Another person's booking reads exactly as a missing one.
    if (c.code == 404) EXPECT_EQ(room_error(reply), "This room booking does not exist.");
}

INSTANTIATE_TEST_SUITE_P(Table, RoomRead, testing::ValuesIn(room_read_cases), [](const auto& info) { return info.param.name; });

// Makes three pending bookings by three people and one approved one, then asks as different
// callers. Without a status the list is personal even for reviewers; with one it becomes the
// shared queue for them and a filter for everybody else.
TEST_F(Rooms, EveryoneListsTheirOwnAndReviewersTheQueueOfAStatus) {
    const json::object mine = book(room_body("IMMERSIVE_ROOM", fresh_room_day(), "09:00", "10:00"));
    const json::object theirs = book(room_body("IMMERSIVE_ROOM", fresh_room_day(), "09:00", "10:00"), RoomCaller::other_user);
    const json::object managers = book(room_body("IMMERSIVE_ROOM", fresh_room_day(), "09:00", "10:00"), RoomCaller::manager);
    const json::object approved = book(room_body("IMMERSIVE_ROOM", fresh_room_day(), "11:00", "12:00"));
    ASSERT_EQ(decide(id_of(approved), "approve").result_int(), 200);

    // Names what must and what must not be listed, not the exact list, because the demo data and
    // other tests of the suite leave bookings too.
    struct Expectation {
        std::string query;
        RoomCaller who;
        // Pointers to the local records, which outlive the table; the ids are compared when the
        // expectations are checked.
        std::vector<const json::object*> in, out;
    };
    const Expectation expectations[] = {
        // Without a status: one's own, whatever the role.
        {"", RoomCaller::booker, {&mine, &approved}, {&theirs, &managers}},
        {"", RoomCaller::other_user, {&theirs}, {&mine, &managers, &approved}},
        {"", RoomCaller::manager, {&managers}, {&mine, &theirs, &approved}},
        // With one: reviewers get everyone's, a USER still only their own.
        {"?status=PENDING", RoomCaller::manager, {&mine, &theirs, &managers}, {&approved}},
        {"?status=PENDING", RoomCaller::admin, {&mine, &theirs, &managers}, {&approved}},
        {"?status=PENDING", RoomCaller::booker, {&mine}, {&theirs, &managers, &approved}},
        {"?status=PENDING", RoomCaller::multi_as_user, {}, {&mine, &theirs, &managers, &approved}},
        {"?status=APPROVED", RoomCaller::admin, {&approved}, {&mine, &theirs, &managers}},
        {"?status=APPROVED", RoomCaller::booker, {&approved}, {&mine}},
        {"?status=APPROVED,PENDING", RoomCaller::manager, {&mine, &theirs, &managers, &approved}, {}},
        {"?status=REJECTED", RoomCaller::admin, {}, {&mine, &theirs, &managers, &approved}},
    };
    // One request answers both questions, so presence and absence are judged on the same list.
    for (const auto& e : expectations) {
        const auto ids = listed_ids(e.query, e.who);
        for (const auto* record : e.in) EXPECT_TRUE(listed(ids, *record)) << e.query << " as " << caller_name(e.who);
        for (const auto* record : e.out) EXPECT_FALSE(listed(ids, *record)) << e.query << " as " << caller_name(e.who);
    }
    // The records are whole, as the booker's own reading gives them.
    Reply reply = api().call(verb::get, "/api/rooms?status=PENDING", std::nullopt, as(RoomCaller::admin));
    const json::value answer = json_of(reply);
    // The reading as admin above already required this record in the pending queue; here its
    // content is compared, so a list that shortened its records would fail.
    for (const auto& record : answer.at("bookings").as_array())
        if (record.at("id") == mine.at("id")) EXPECT_EQ(record, json::value(mine));
}

// Days run backwards and times forwards: expected is the later day's 12:00 booking, then the
// earlier day's 09:00 and last its 15:00.
TEST_F(Rooms, ListsShowTheNewestDayFirstAndEachDayByStartTime) {
    // The counter moves forward with each call, so the order of these two lines is what makes the
    // second day the later one.
    const std::string early_day = fresh_room_day();
    const std::string late_day = fresh_room_day();
    const json::object early_afternoon = book(room_body("GREEN_ROOM", early_day, "15:00", "16:00"), RoomCaller::other_user);
    const json::object early_morning = book(room_body("GREEN_ROOM", early_day, "09:00", "10:00"), RoomCaller::other_user);
    const json::object late = book(room_body("GREEN_ROOM", late_day, "12:00", "13:00"), RoomCaller::other_user);
    const auto ids = listed_ids("", RoomCaller::other_user);
    // The position in the list, where a smaller number is nearer the top. Demo bookings may stand
    // between the three, so just their relative order is compared.
    auto at = [&](const json::object& record) { return std::find(ids.begin(), ids.end(), id_of(record)) - ids.begin(); };
    EXPECT_LT(at(late), at(early_morning));
    EXPECT_LT(at(early_morning), at(early_afternoon));
}

struct RoomQueryCase {
    std::string name;
    std::string path;
    std::string message;  // the beginning of the error
};

// A list of statuses is judged entry by entry, and the message names the wrong one: "PENDING,LATE"
// is refused for "LATE" though its first part is valid. "status=" with nothing behind it is an
// unknown status, not the same as leaving the parameter out. For the day, 2037-02-30 has the right
// form but is in no calendar.
const RoomQueryCase room_query_cases[] = {
    {"UnknownStatus", "/api/rooms?status=DONE",
     "\"DONE\" is not a room booking status. The statuses are PENDING, APPROVED, REJECTED and CANCELLED."},
    {"StatusInLowerCase", "/api/rooms?status=pending", "\"pending\" is not a room booking status."},
    {"BookingStatusIsNoRoomStatus", "/api/rooms?status=UNDER_REVIEW", "\"UNDER_REVIEW\" is not a room booking status."},
    {"OneUnknownAmongSeveral", "/api/rooms?status=PENDING,LATE", "\"LATE\" is not a room booking status."},
    {"EmptyStatus", "/api/rooms?status=", "\"\" is not a room booking status."},
    {"DayInAnotherForm", "/api/rooms/availability/01-06-2037",
     "The day must be a date in the form yyyy-MM-dd; \"01-06-2037\" is not one."},
    {"ImpossibleDay", "/api/rooms/availability/2037-02-30", "The day must be a date in the form yyyy-MM-dd"},
    {"DayAsAnInstant", "/api/rooms/availability/2037-06-01T00:00:00Z", "The day must be a date in the form yyyy-MM-dd"},
    {"DayInWords", "/api/rooms/availability/today", "The day must be a date in the form yyyy-MM-dd"},
};

class RoomQueries : public Rooms, public testing::WithParamInterface<RoomQueryCase> { };

TEST_P(RoomQueries, AreRefusedWith400) {
    // Asked as a plain user and as an admin, since the two take different paths through the
    // listing but must get the same refusal.
    for (RoomCaller who : {RoomCaller::booker, RoomCaller::admin}) {
        Reply reply = api().call(verb::get, GetParam().path, std::nullopt, as(who));
        EXPECT_EQ(reply.result_int(), 400) << reply.body();
        EXPECT_EQ(room_error(reply).rfind(GetParam().message, 0), 0u) << reply.body();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RoomQueries, testing::ValuesIn(room_query_cases),
                         [](const auto& info) { return info.param.name; });

struct RoomSessionCase {
    std::string name;
    verb method;
    std::string path;  // {id} stands for an existing room booking
    // Empty means the request is sent without a body.
    std::string body;
};

// The room request names a room and nothing else. With a session it would be refused with 400, so
// the expected 401 shows that the session is checked before the body.
const RoomSessionCase room_session_cases[] = {
    {"Availability", verb::get, "/api/rooms/availability/2037-06-01", ""},
    {"List", verb::get, "/api/rooms", ""},
    {"Queue", verb::get, "/api/rooms?status=PENDING", ""},
    {"Open", verb::get, "/api/rooms/{id}", ""},
    {"Request", verb::post, "/api/rooms", R"({"room":"GREEN_ROOM"})"},
    {"Approve", verb::post, "/api/rooms/{id}/approve", "{}"},
    {"Reject", verb::post, "/api/rooms/{id}/reject", "{}"},
};

class RoomSessions : public Rooms, public testing::WithParamInterface<RoomSessionCase> { };

TEST_P(RoomSessions, AreNeededByEveryEndpoint) {
    const auto& c = GetParam();
    // A real booking, so that approve, reject and open would find something to work on if the
    // session check were missing.
    const std::string id = id_of(book(room_body("PODCAST_ROOM", fresh_room_day(), "18:00", "19:00")));
    std::string path = c.path;
    // The marker is 4 characters long. Paths without it are used as they stand.
    if (auto at = path.find("{id}"); at != std::string::npos) path.replace(at, 4, id);
    // No session and an unknown one must be answered alike.
    for (const std::string& session : {std::string(), std::string("not-a-session")}) {
        Reply reply = c.body.empty() ? api().call(c.method, path, std::nullopt, session)
                                     : api().call_json(c.method, path, c.body, session);
        EXPECT_EQ(reply.result_int(), 401) << reply.body();
    }
    // After both attempts nothing has been decided, which matters for the approve and reject
    // entries.
    EXPECT_EQ(fetch(id).at("status"), "PENDING");
}

INSTANTIATE_TEST_SUITE_P(Table, RoomSessions, testing::ValuesIn(room_session_cases),
                         [](const auto& info) { return info.param.name; });

// ---- the day's availability ------------------------------------------------------

TEST_F(Rooms, TheDayShowsEveryRoomWithItsPendingAndApprovedBookingsByStartTime) {
    const std::string day = fresh_room_day();
    // Booked before the morning slot on purpose: the expected order by start time is then not the
    // order of booking.
    const json::object afternoon = book(room_body("CONFERENCE_ROOM", day, "14:00", "15:30"));
    const json::object rejected = book(room_body("CONFERENCE_ROOM", day, "11:00", "12:00"));
    json::object morning_body = room_body("CONFERENCE_ROOM", day, "09:00", "10:00");
    morning_body["purpose"] = "Board preparation";
    const json::object morning = book(morning_body, RoomCaller::other_user);
    // Written out because the usual body brings 4 people and a phone booth takes 1. It has no
    // "vertical" either, which is optional.
    const json::object booth = book({{"room", "PHONE_BOOTH_2"},
                                     {"date", day},
                                     {"startTime", "12:00"},
                                     {"endTime", "12:30"},
                                     {"purpose", "Client call"},
                                     {"attendees", 1}});
    // Same room and hours as the morning slot; if the day were ignored, it would turn up as a
    // third slot below.
    book(room_body("CONFERENCE_ROOM", fresh_room_day(), "09:00", "10:00"));  // another day
    ASSERT_EQ(decide(id_of(afternoon), "approve").result_int(), 200);
    // From here on the 11:00 booking must be missing from the day, since a rejected request no
    // longer concerns the room.
    ASSERT_EQ(decide(id_of(rejected), "reject").result_int(), 200);

    // Any signed-in user reads the whole day, with the bookers' names.
    Reply reply = api().call(verb::get, "/api/rooms/availability/" + day, std::nullopt, as(RoomCaller::other_user));
    ASSERT_EQ(reply.result_int(), 200) << reply.body();
    const json::value answer = json_of(reply);
    const auto& rooms = answer.at("availability").as_array();
    // The order is part of the answer. Rooms without bookings are listed too, with an empty slot
    // list, so a client can draw the whole day from this one reply.
    const std::vector<std::string> order = {"PHONE_BOOTH_1",  "PHONE_BOOTH_2",   "AGILE_SPACE",  "THINKING_SPACE",
                                            "IMMERSIVE_ROOM", "CONFERENCE_ROOM", "PODCAST_ROOM", "GREEN_ROOM"};
    // Fatal, because the loop indexes the answer by the positions of this list.
    ASSERT_EQ(rooms.size(), order.size());
    const std::string user_name(me(RoomCaller::booker).at("name").as_string());
    const std::string other_name(me(RoomCaller::other_user).at("name").as_string());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(rooms[i].at("room"), json::value(order[i]));
        const auto& slots = rooms[i].at("bookedSlots").as_array();
        if (order[i] == "CONFERENCE_ROOM") {
            // Of the three bookings made here for this room and day two remain. Fatal as well,
            // since both slots are read next.
            ASSERT_EQ(slots.size(), 2u) << json::serialize(slots);
            // Compares the complete slot, so nothing beyond these six keys, such as the booker's
            // email, may reach other users.
            EXPECT_EQ(slots[0],
                      (json::value{{"id", morning.at("id")},
                                   {"startTime", "09:00"},
                                   {"endTime", "10:00"},
                                   {"status", "PENDING"},
                                   {"purpose", "Board preparation"},
                                   {"bookedByName", other_name}}));
            EXPECT_EQ(slots[1],
                      (json::value{{"id", afternoon.at("id")},
                                   {"startTime", "14:00"},
                                   {"endTime", "15:30"},
                                   {"status", "APPROVED"},
                                   {"purpose", "Sprint review"},
                                   {"bookedByName", user_name}}));
        } else if (order[i] == "PHONE_BOOTH_2") {
            ASSERT_EQ(slots.size(), 1u);
            EXPECT_EQ(slots[0].at("id"), booth.at("id"));
            EXPECT_EQ(slots[0].at("purpose"), "Client call");
        } else {
            // Covers the six other rooms: a booking listed under the wrong room would show here.
            EXPECT_TRUE(slots.empty()) << order[i] << ": " << json::serialize(slots);
        }
    }
}

// Checks the demo data itself, as seen on the current day, against the rule that approved bookings
// of one room do not overlap.
TEST_F(Rooms, TheDemoWeekFillsTodayAndKeepsApprovedSlotsApart) {
    Reply reply = api().call(verb::get, "/api/rooms/availability/" + local_today(), std::nullopt, as(RoomCaller::booker));
    ASSERT_EQ(reply.result_int(), 200) << reply.body();
    const json::value answer = json_of(reply);
    std::size_t rooms_with_both = 0;
    for (const auto& room : answer.at("availability").as_array()) {
        // Start and end of the approved slots in listing order. That order is by start time, so
        // comparing neighbours is enough to find an overlap.
        std::vector<std::pair<std::string, std::string>> approved;
        std::size_t pending = 0;
        for (const auto& slot : room.at("bookedSlots").as_array()) {
            if (slot.at("status") == "APPROVED")
                approved.emplace_back(slot.at("startTime").as_string(), slot.at("endTime").as_string());
            else
                ++pending;
            EXPECT_FALSE(slot.at("bookedByName").as_string().empty());
        }
        if (!approved.empty() && pending > 0) ++rooms_with_both;
        // Starts at 1, so a room with no or one approved slot has nothing to compare. Times in
        // HH:mm form sort as text, and an end equal to the next start is allowed: 10:00 followed
        // by 10:00 passes.
        for (std::size_t i = 1; i < approved.size(); ++i)
            EXPECT_LE(approved[i - 1].second, approved[i].first) << room.at("room") << " " << approved[i].first;
    }
    // At least five rooms must show an approved and a pending booking on the same day, which gives
    // both kinds something to display.
    EXPECT_GE(rooms_with_both, 5u) << reply.body();
}

// ---- live events and notifications ----------------------------------------------

class RoomLive : public Rooms {
protected:
    // This channel takes the session in the address, and with it the role the caller is signed in
    // with.
    static std::string channel(RoomCaller who) { return "/ws?sessionId=" + as(who); }
    static json::object next_message(WsClient& ws) { return json::parse(ws.read_text()).as_object(); }
    // Nothing else waits for this socket: a ping is answered next.
    static void expect_quiet(WsClient& ws) {
        // Had an event been sent to this socket earlier, it would be read here in place of the
        // pong and fail the check. This proves silence without waiting for a timeout.
        ws.send_text(R"({"type":"ping"})");
        EXPECT_EQ(next_message(ws).at("type"), "pong");
    }
};

// Follows one booking from request to approval on five sockets at once. Each socket must have its
// messages read in the order they were sent, because a message left unread would be taken for the
// next expected one.
TEST_F(RoomLive, EventsReachTheBookerAndReviewersButNoOtherUser) {
    WsClient booker_ws(server_->port(), channel(RoomCaller::booker));
    WsClient manager_ws(server_->port(), channel(RoomCaller::manager));
    WsClient admin_ws(server_->port(), channel(RoomCaller::admin));
    WsClient other_ws(server_->port(), channel(RoomCaller::other_user));
    WsClient multi_ws(server_->port(), channel(RoomCaller::multi_as_user));
    // Reading the greeting on each socket before booking makes sure the connection stands, so an
    // event cannot be missed, and clears it from the later reads.
    for (WsClient* ws : {&booker_ws, &manager_ws, &admin_ws, &other_ws, &multi_ws})
        EXPECT_EQ(next_message(*ws).at("type"), "connected");

    const json::object created = book(room_body("CONFERENCE_ROOM", fresh_room_day(), "15:00", "16:00"));
    const json::object to_booker = next_message(booker_ws);
    // The event carries the same record as the answer to the request, so a client needs no further
    // reading to show it.
    EXPECT_EQ(to_booker, (json::object{{"type", "room_booking_created"}, {"data", {{"roomBooking", created}}}}));
    for (WsClient* ws : {&manager_ws, &admin_ws}) {
        // The event comes before the notification on a reviewer's socket; reading them the other
        // way round would fail.
        EXPECT_EQ(next_message(*ws), to_booker);
        // The reviewers are asked to decide.
        const json::object note = next_message(*ws);
        ASSERT_EQ(note.at("type"), "notification");
        EXPECT_EQ(note.at("data").at("title"), "New room booking request");
        EXPECT_EQ(note.at("data").at("metadata").at("roomBookingId"), created.at("id"));
    }
    // multi holds the reviewer roles, so the account is asked too, but its
    // socket acts as USER and gets no room events.
    const json::object multi_note = next_message(multi_ws);
    EXPECT_EQ(multi_note.at("type"), "notification");
    EXPECT_EQ(multi_note.at("data").at("title"), "New room booking request");

    Reply approve = decide(id_of(created), "approve");
    ASSERT_EQ(approve.result_int(), 200) << approve.body();
    // Built from the approval's own answer, so the event has to carry the decided record and not
    // the pending one.
    const json::value updated{{"type", "room_booking_updated"}, {"data", {{"roomBooking", json_of(approve)}}}};
    EXPECT_EQ(next_message(booker_ws), updated);
    EXPECT_EQ(next_message(manager_ws), updated);
    EXPECT_EQ(next_message(admin_ws), updated);
    // The booker gets the event and then the notification, in the same order as the reviewers did
    // for the request.
    const json::object note = next_message(booker_ws);
    ASSERT_EQ(note.at("type"), "notification");
    EXPECT_EQ(note.at("data").at("title"), "Room booking approved");

    // Another USER, and a reviewer whose active role is USER, hear nothing else.
    expect_quiet(other_ws);
    expect_quiet(multi_ws);
    expect_quiet(booker_ws);
    // The manager who approved has had the event and gets no notification about their own
    // decision.
    expect_quiet(manager_ws);
}

// The booker is connected through the other kind of address. Both a request and its rejection
// concern this person, so if room events went to this channel at all, they would show up here.
TEST_F(RoomLive, TheTicketChannelGetsNoRoomEvents) {
    const std::string session = as(RoomCaller::booker);
    const std::string id(me(RoomCaller::booker).at("id").as_string());
    // The user id stands in the address and the session travels in the Authorization header,
    // unlike the booking channel, where the session itself is in the address.
    WsClient tickets(server_->port(), "/ws?userId=" + id, "websocket", {{"Authorization", "Bearer " + session}});
    EXPECT_EQ(next_message(tickets).at("type"), "connected");
    const json::object created = book(room_body("GREEN_ROOM", fresh_room_day(), "10:00", "11:00"));
    ASSERT_EQ(decide(id_of(created), "reject").result_int(), 200);
    // Checked after both steps, so one ping covers the event of the request and that of the
    // decision.
    expect_quiet(tickets);
}

class RoomNotifications : public Rooms {
protected:
    // The caller's newest notification that is about this room booking.
    static json::value newest_about(const std::string& id, RoomCaller who) {
        // Fetches up to 100 entries, because other tests of the suite send notifications to the
        // same accounts and the wanted one need not be near the top.
        Reply reply = api().call(verb::get, "/api/notifications?limit=100", std::nullopt, as(who));
        const json::value answer = json_of(reply);
        for (const auto& note : answer.at("notifications").as_array()) {
            // if_object gives null when the metadata is no object, so notifications without any
            // are passed over instead of throwing.
            const auto* metadata = note.at("metadata").if_object();
            if (metadata && metadata->contains("roomBookingId") && metadata->at("roomBookingId") == json::value(id)) return note;
        }
        // Becomes a JSON null, which tests check with is_null() to show that somebody was not
        // notified.
        return nullptr;
    }
};

// Uses two requests: one by a plain user, announced to the accounts that hold a reviewer role, and
// one by a manager, who is left out although a reviewer.
TEST_F(RoomNotifications, ANewRequestAsksEveryReviewerButItsAuthor) {
    // A fixed day, because the message spells out the weekday and date. The two bookings do not
    // meet, and other tests take their days from June 2037 on.
    const std::string day = "2037-03-20";
    json::object body = room_body("THINKING_SPACE", day, "09:00", "10:30");
    // Within the Thinking Space's capacity of 30, and different from the usual 4, so the number in
    // the message is seen to come from the request.
    body["attendees"] = 25;
    body["purpose"] = "Town hall";
    const json::object by_user = book(body);
    const json::object by_manager = book(room_body("THINKING_SPACE", day, "11:00", "12:00"), RoomCaller::manager);

    const std::string user_name(me(RoomCaller::booker).at("name").as_string());
    // multi is included although signed in as USER: notifications go by the roles an account
    // holds, while access goes by the active one.
    for (RoomCaller reviewer : {RoomCaller::manager, RoomCaller::admin, RoomCaller::multi_as_user}) {
        const json::value note = newest_about(id_of(by_user), reviewer);
        ASSERT_TRUE(note.is_object()) << caller_name(reviewer);
        EXPECT_EQ(note.at("type"), "BOOKING_UNDER_REVIEW");
        EXPECT_EQ(note.at("title"), "New room booking request");
        EXPECT_EQ(note.at("message"),
                  json::value(user_name
                              + " requested the Thinking Space on Friday 20 March 2037 from 09:00 to "
                                "10:30 for 25 people: Town hall"));
        EXPECT_EQ(note.at("userId"), me(reviewer).at("id"));
        // The field for an ordinary booking stays null; the room booking's id is in the metadata,
        // which is where newest_about looks for it.
        EXPECT_EQ(note.at("bookingId"), nullptr);
        EXPECT_EQ(note.at("isRead"), false);
        // Compared as a whole, so a key added to or missing from the metadata fails here.
        EXPECT_EQ(note.at("metadata"),
                  (json::value{{"room", "THINKING_SPACE"},
                               {"date", day},
                               {"time", "09:00"},
                               {"endTime", "10:30"},
                               {"roomBookingId", by_user.at("id")}}));
    }
    // Not the booker, nor another USER; a manager's own request goes to the others only.
    EXPECT_TRUE(newest_about(id_of(by_user), RoomCaller::booker).is_null());
    EXPECT_TRUE(newest_about(id_of(by_user), RoomCaller::other_user).is_null());
    // Holding the role is not enough to be asked: nobody is sent a request to decide on their own
    // booking.
    EXPECT_TRUE(newest_about(id_of(by_manager), RoomCaller::manager).is_null());
    // The counterpart to the line before: the notification was sent, so its absence for the
    // manager means something.
    EXPECT_TRUE(newest_about(id_of(by_manager), RoomCaller::admin).is_object());
}

struct RoomDecisionNoteCase {
    std::string name;
    std::string day;  // one per case: an approval must not meet another case's booking
    std::string operation;
    std::string body;
    std::string type, title, message;
};

// The same slot in each row, so the texts differ in the day and the decision. A reason follows a
// colon and brings its own punctuation; with an empty reason the sentence ends in a full stop and
// the colon is gone.
const RoomDecisionNoteCase room_decision_notes[] = {
    {"Approved", "2037-03-21", "approve", "{}", "BOOKING_APPROVED", "Room booking approved",
     "Your booking of the Podcast Room on Saturday 21 March 2037 from 13:00 to 14:00 has been approved."},
    {"RejectedWithReason", "2037-03-22", "reject", R"({"rejectionReason":"The studio is being rewired."})",
     "BOOKING_NOT_APPROVED", "Room booking rejected",
     "Your booking of the Podcast Room on Sunday 22 March 2037 from 13:00 to 14:00 has been rejected: The studio is being "
     "rewired."},
    {"RejectedWithoutReason", "2037-03-23", "reject", R"({"rejectionReason":""})", "BOOKING_NOT_APPROVED",
     "Room booking rejected", "Your booking of the Podcast Room on Monday 23 March 2037 from 13:00 to 14:00 has been rejected."},
};

// Builds on the notification fixture and not on Rooms directly, because the test needs
// newest_about.
class RoomDecisionNotes : public RoomNotifications, public testing::WithParamInterface<RoomDecisionNoteCase> { };

TEST_P(RoomDecisionNotes, TellTheBookerWhatWasDecided) {
    const auto& c = GetParam();
    const json::object record = book(room_body("PODCAST_ROOM", c.day, "13:00", "14:00"));
    // Decided by an admin, whose own notifications are looked at below to see that the decision is
    // not reported back.
    ASSERT_EQ(decide(id_of(record), c.operation, c.body, RoomCaller::admin).result_int(), 200);

    // The booker is not told about their own request, so the newest entry for this booking can
    // only be about the decision.
    const json::value note = newest_about(id_of(record), RoomCaller::booker);
    ASSERT_TRUE(note.is_object());
    EXPECT_EQ(note.at("type"), json::value(c.type));
    EXPECT_EQ(note.at("title"), json::value(c.title));
    EXPECT_EQ(note.at("message"), json::value(c.message));
    // The recipient is the person on the record, not the one who decided.
    EXPECT_EQ(note.at("userId"), record.at("bookedBy").at("id"));
    EXPECT_EQ(note.at("metadata").at("date"), json::value(c.day));
    EXPECT_EQ(note.at("metadata").at("time"), "13:00");
    // The reviewer who decided is not told about it.
    const json::value to_admin = newest_about(id_of(record), RoomCaller::admin);
    ASSERT_TRUE(to_admin.is_object());
    // A notification about the decision would be newer than the request's and would have been
    // found instead.
    EXPECT_EQ(to_admin.at("title"), "New room booking request");
}

INSTANTIATE_TEST_SUITE_P(Table, RoomDecisionNotes, testing::ValuesIn(room_decision_notes),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace nimbrel::test
