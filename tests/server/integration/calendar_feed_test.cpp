// The private calendar feed over real HTTP: the token's life (made, shown as
// active, replaced, ended), what the feed lists and for whom, SEQUENCE after
// changes, the token kept only as a hash in the database file, the feed's
// address, the venue's time zone, and the served document read by a real
// iCalendar parser (Debian's python3-icalendar, tests/server/tools/check_feed.py).
#include "accounts/auth.h"
#include "calendar/time_zone.h"
#include "support/bookings.h"
#include "support/demo_server.h"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

// POSIX asks the program to declare this itself; run_checker hands it to posix_spawn so that the
// Python child gets the test's own environment.
extern char** environ;

namespace nimbrel::test {
namespace {

namespace bhttp = boost::beast::http;
namespace json = boost::json;
using bhttp::verb;

// Given to the server at start and compared again as the TZID and as the zone in expected.json.
// New York has daylight time, so the January and July events in the parser test fall under two
// different UTC offsets (-05:00 and -04:00).
constexpr const char* venue_zone = "America/New_York";
// Every character TEXT escapes, and UTF-8 for the folding.
constexpr const char* venue_address = "Rua Ética, 12; Sala 3\nSão Paulo - SP, Nações Unidas";
// Compared as a whole string, so each refused fetch must carry exactly this text, whatever was
// wrong with its token. A change of the server's wording has to be made here too.
constexpr const char* no_feed
    = "There is no calendar feed at this address. Make a new feed address in Nimbrel Scheduler and subscribe to that.";

// ---- reading a feed --------------------------------------------------------------

// One VEVENT: its properties by name ("DTSTART"), values as written (still
// escaped); "DTSTART;" holds the parameters.
using EventProperties = std::map<std::string, std::string>;

// Works in two passes: first it joins folded lines, then it collects the properties found between
// BEGIN:VEVENT and END:VEVENT. The joining must be finished first, because a fold may fall
// anywhere, even inside a property's name or in the middle of a UTF-8 character. Text without any
// VEVENT gives an empty map.
std::map<std::string, EventProperties> events_of(const std::string& document) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < document.size()) {
        const auto end = document.find("\r\n", from);
        // Only CRLF ends a line. Text after the last CRLF is dropped, so a feed written with bare
        // LF would give no events and the lookups by UID would fail.
        if (end == std::string::npos) break;
        std::string line = document.substr(from, end - from);
        // A leading space marks a continuation. Just that one space is removed, so "SUMMARY:Visit:
        // Or" followed by "  bis" becomes "SUMMARY:Visit: Or bis", with the second space kept as
        // part of the value.
        if (!line.empty() && line.front() == ' ' && !lines.empty())
            lines.back() += line.substr(1);
        else
            lines.push_back(std::move(line));
        from = end + 2;
    }
    std::map<std::string, EventProperties> events;
    // Set only while inside a VEVENT. This keeps the calendar's own properties, and the DTSTART
    // lines of a VTIMEZONE, out of the result.
    std::optional<EventProperties> current;
    for (const auto& line : lines) {
        if (line == "BEGIN:VEVENT") {
            current.emplace();
        } else if (line == "END:VEVENT" && current) {
            // std::move is only a cast here: the UID is read and copied as the key before the
            // assignment empties the event. A second event with the same UID replaces the first,
            // so the size of the map is the number of different UIDs, not of VEVENT blocks.
            events[(*current)["UID"]] = std::move(*current);
            current.reset();
        } else if (current) {
            // The first colon ends the name and its parameters; later ones belong to the value.
            // "DTSTART;TZID=America/New_York:20370302T090000" gives "DTSTART" = "20370302T090000"
            // and "DTSTART;" = "TZID=America/New_York", while "SUMMARY:Visit: Orbis" keeps its
            // second colon in the value.
            const auto colon = line.find(':');
            const std::string head = line.substr(0, colon);
            const auto semicolon = head.find(';');
            (*current)[head.substr(0, semicolon)] = line.substr(colon + 1);
            if (semicolon != std::string::npos) (*current)[head.substr(0, semicolon) + ";"] = head.substr(semicolon + 1);
        }
    }
    return events;
}

// Reduces a feed to its keys, so that it can be compared as a whole with approved_uids_of; a
// missing and a surplus event then both show as a difference.
std::set<std::string> uids_of(const std::map<std::string, EventProperties>& events) {
    std::set<std::string> uids;
    for (const auto& [uid, event] : events) uids.insert(uid);
    return uids;
}

// Must give the same form as the server's UIDs. The prefixes "booking-" and "room-" keep visits
// and rooms apart in the one set that both go into.
std::string visit_uid(const json::object& booking) { return "booking-" + std::string(booking.at("id").as_string()) + "@nimbrel"; }
std::string room_uid(const json::object& room) { return "room-" + std::string(room.at("id").as_string()) + "@nimbrel"; }

// "2037-01-15" and "14:00" -> "20370115T140000"
std::string stamp_of(const std::string& day, const std::string& time) {
    // Reads fixed positions, so both inputs must be zero-padded: "9:00" would give a wrong stamp.
    // Only the first ten characters of the day count, and the seconds are always "00".
    return day.substr(0, 4) + day.substr(5, 2) + day.substr(8, 2) + "T" + time.substr(0, 2) + time.substr(3, 2) + "00";
}

// ---- the parser ------------------------------------------------------------------

struct CheckerRun {
    // Stays -1 when the program could not be started, and is set to -1 when a signal ended it, so
    // neither can pass for the 0 the tests expect.
    int exit_code = -1;
    std::string output;
};

// Runs tests/server/tools/check_feed.py with Debian's python3 on files.
CheckerRun run_checker(const std::vector<std::string>& args) {
    TempDir logs;
    const std::string out_path = (logs.path() / "checker.log").string();
    std::vector<std::string> words{NIMBREL_SYSTEM_PYTHON, NIMBREL_FEED_CHECKER};
    words.insert(words.end(), args.begin(), args.end());
    // The pointers lead into the strings held by words. All words must therefore be in place
    // before this loop, since adding more could move them, and words must outlive the spawn call.
    // The list ends with a null pointer, as exec requires.
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must come after the open above, because the actions run in the order they were added. This
    // way stderr joins the log file, and a Python traceback ends up in the output the tests print
    // on failure.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so the interpreter must be given as a path. It returns the
    // error number instead of setting errno, which is why rc goes to strerror below.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    CheckerRun run;
    // No child exists in this case, so the function must return before waitpid.
    if (rc != 0) {
        run.output = std::string("cannot start ") + NIMBREL_SYSTEM_PYTHON + ": " + std::strerror(rc);
        return run;
    }
    int status = 0;
    // Waiting comes before reading the log, or the output could still be incomplete. It also
    // collects the child, so that no zombie stays behind.
    waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = read_file(out_path);
    return run;
}

// Binary mode writes the CRLF line ends of the feed unchanged. The stream is a temporary, closed
// at the end of the statement, so the file is complete when the checker is started.
void write_text(const std::filesystem::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// ---- the server --------------------------------------------------------------------

// A room request as the booking form sends it.
json::object room_request(const std::string& room, const std::string& day, const std::string& start, const std::string& end,
                          const std::string& purpose) {
    return {{"room", room}, {"date", day}, {"startTime", start}, {"endTime", end}, {"purpose", purpose}, {"attendees", 3}};
}

// A day of its own for each room booking, from Monday 2037-03-02 on.
std::string next_room_day() {
    using namespace std::chrono;
    // Starts one day early because the step comes before the use: the first call returns
    // "2037-03-02", the second "2037-03-03". Being static, the day is shared by all tests in the
    // process. A test that wants several rooms on one day calls this once and keeps the result.
    static sys_days day = sys_days{year{2037} / March / 2} - days(1);
    day += days(1);
    const year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return text;
}

// Holds one running server for a whole test suite, so bookings and tokens left by one test are
// still there in the next. Tests therefore compare with what the server lists at that moment, or
// look up the records they made themselves. The two parameterised fixtures below inherit the
// set-up and tear-down, and each of these suites starts a server of its own.
class CalendarFeed : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Must be set before anything calls api() or token(), which both go through this pointer;
        // the next line already does.
        demo_ = new DemoProcess({"--venue-time-zone", venue_zone, "--venue-address", venue_address});
        const auto other = demo_->api.create_user(token("admin"), unique_nickname("feedless"));
        // The new account is no demo account, so token() could not log it in by the name "other".
        // Its session is put into the map here, and token("other") then finds it there.
        tokens_["other"] = demo_->api.login(std::string(other.at("email").as_string()), initial_password);
    }
    static void TearDownTestSuite() {
        // EXPECT and not ASSERT, so that the clean-up below still runs when the server ends with
        // another exit code.
        EXPECT_EQ(demo_->server.stop(), 0);
        delete demo_;
        demo_ = nullptr;
        // These sessions belong to the server just stopped. The next suite with this fixture
        // shares the map, and token() would hand out the old entries instead of logging in again.
        tokens_.clear();
    }

    static const Api& api() { return demo_->api; }
    // A session of a demo account ("user", "manager", "admin") or of the
    // suite's second USER ("other").
    static const std::string& token(const std::string& who) {
        // Logs in at the first use and keeps the session for the rest of the suite. References
        // into a std::map stay valid when entries are added, so a caller may keep the returned
        // reference while other accounts log in.
        auto it = tokens_.find(who);
        if (it == tokens_.end()) it = tokens_.emplace(who, demo_->login(who)).first;
        return it->second;
    }

    static Reply post_feed_token(const std::string& session) {
        return api().call_raw(verb::post, "/api/calendar/feed-token", "", session);
    }
    // A feed token of the account; fails the test when refused.
    static std::string feed_token(const std::string& session) {
        // Every new token ends the account's earlier feed address. A test that reads a feed
        // several times must ask once and keep the result, as the SEQUENCE test does.
        Reply reply = post_feed_token(session);
        EXPECT_EQ(reply.result_int(), 201) << reply.body();
        return std::string(json_of(reply).at("token").as_string());
    }
    // Sends no session: the token in the query is all that opens the feed. It goes into the
    // address unescaped, which works because tokens hold only characters that are allowed in a
    // query.
    static Reply fetch(const std::string& feed) { return api().call_raw(verb::get, "/api/calendar/feed.ics?token=" + feed, ""); }
    static std::map<std::string, EventProperties> events(const std::string& feed) {
        Reply reply = fetch(feed);
        EXPECT_EQ(reply.result_int(), 200) << reply.body();
        return events_of(reply.body());
    }

    // The default argument is evaluated at each call, so every booking made without a body gets a
    // newly built one.
    static json::object book_visit(const std::string& who, json::object body = booking_body()) {
        return create_booking(api(), token(who), body);
    }
    static json::object book_room(const std::string& who, const json::object& body) {
        Reply reply = api().call(verb::post, "/api/rooms", json::value(body), token(who));
        EXPECT_EQ(reply.result_int(), 201) << reply.body();
        return json_of(reply).as_object();
    }
    // POST /api/<what>/<id>/<operation> as `who`; returns the record.
    static json::object decide(const std::string& what, const json::object& record, const std::string& operation,
                               const std::string& body = "{}", const std::string& who = "manager") {
        // decide("rooms", record, "approve") posts "{}" to /api/rooms/<id>/approve. Only the id is
        // read from the record, so an outdated copy will do; the returned record is the one with
        // the new state.
        Reply reply = api().call_json(
            verb::post, "/api/" + what + "/" + std::string(record.at("id").as_string()) + "/" + operation, body, token(who));
        EXPECT_EQ(reply.result_int(), 200) << reply.body();
        return json_of(reply).as_object();
    }

    // The UIDs the account's feed must list, from the lists the client reads:
    // its own visits and room bookings in APPROVED.
    static std::set<std::string> approved_uids_of(const std::string& who) {
        // Works out the expected feed from other endpoints, so a feed that lists too much or too
        // little is not measured against itself. The owner's id is needed because a reviewer's
        // lists hold everyone's bookings.
        const json::value me = json_of(api().call(verb::get, "/api/auth/me", std::nullopt, token(who)));
        const std::string id(me.at("user").at("id").as_string());
        std::set<std::string> uids;
        Reply visits = api().call(verb::get, "/api/bookings?status=APPROVED", std::nullopt, token(who));
        EXPECT_EQ(visits.result_int(), 200);
        // Kept in a variable because the loop below runs over a reference into it; a temporary
        // inside the loop header would be gone before the first step. The same goes for room_list.
        const json::value visit_list = json_of(visits);
        for (const auto& booking : visit_list.at("bookings").as_array())
            if (booking.at("createdById").as_string() == id) uids.insert(visit_uid(booking.as_object()));
        Reply rooms = api().call(verb::get, "/api/rooms", std::nullopt, token(who));
        EXPECT_EQ(rooms.result_int(), 200);
        const json::value room_list = json_of(rooms);
        // Visits were already narrowed to APPROVED by the query, but rooms are asked for without a
        // filter, so the status is tested here along with the owner.
        for (const auto& room : room_list.at("bookings").as_array())
            if (room.at("status").as_string() == "APPROVED" && room.at("bookedBy").at("id").as_string() == id)
                uids.insert(room_uid(room.as_object()));
        return uids;
    }

    static inline DemoProcess* demo_ = nullptr;
    static inline std::map<std::string, std::string> tokens_;
};

// ---- the token --------------------------------------------------------------------

TEST_F(CalendarFeed, TokenIsMadeShownReplacedAndEnded) {
    // Without a session none of the three methods may get through; 401 is expected before any
    // state is looked at.
    for (verb method : {verb::post, verb::get, verb::delete_}) {
        Reply anonymous = api().call_raw(method, "/api/calendar/feed-token", "");
        EXPECT_EQ(anonymous.result_int(), 401) << anonymous.body();
    }
    // Relies on "other" having no feed yet in this suite. A test that makes a token for this
    // account must not run earlier, or the first state would be active.
    const std::string& session = token("other");
    Reply state = api().call(verb::get, "/api/calendar/feed-token", std::nullopt, session);
    ASSERT_EQ(state.result_int(), 200);
    // Compares the serialized text, so a further field or another order of the fields fails too.
    EXPECT_EQ(json::serialize(json_of(state)), R"({"active":false,"createdAt":null})");

    Reply made = api().call_json(verb::post, "/api/calendar/feed-token", "{}", session);
    ASSERT_EQ(made.result_int(), 201) << made.body();
    // This reply carries the token in clear, so no cache may keep it. The feed itself, checked
    // below, may be cached privately for 300 seconds.
    EXPECT_EQ(made[bhttp::field::cache_control], "no-store");
    const std::string first(json_of(made).at("token").as_string());
    // Each character of this 64-letter alphabet carries 6 bits: 22 characters make 132 bits, while
    // 21 would make only 126.
    EXPECT_GE(first.size(), 22u);  // 128 bits and more
    EXPECT_EQ(first.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
    EXPECT_EQ(json_of(made).at("url").as_string(),
              "http://127.0.0.1:" + std::to_string(api().port()) + "/api/calendar/feed.ics?token=" + first);

    state = api().call(verb::get, "/api/calendar/feed-token", std::nullopt, session);
    ASSERT_EQ(state.result_int(), 200);
    EXPECT_TRUE(json_of(state).at("active").as_bool());
    EXPECT_TRUE(json_of(state).at("createdAt").is_string());
    // The state may say that a feed exists and since when, but must not give the token back.
    EXPECT_EQ(state.body().find(first), std::string::npos);

    Reply served = fetch(first);
    ASSERT_EQ(served.result_int(), 200) << served.body();
    EXPECT_EQ(served[bhttp::field::content_type], "text/calendar; charset=utf-8");
    EXPECT_EQ(served[bhttp::field::cache_control], "private, max-age=300");
    // With start position 0, rfind can only match at the very beginning, so this is a test for the
    // prefix.
    EXPECT_EQ(served.body().rfind("BEGIN:VCALENDAR\r\n", 0), 0u);

    // A second token replaces the first: the old address stops working.
    const std::string second = feed_token(session);
    EXPECT_NE(second, first);
    Reply old = fetch(first);
    EXPECT_EQ(old.result_int(), 404);
    EXPECT_EQ(json_of(old).at("error").as_string(), no_feed);
    EXPECT_EQ(fetch(second).result_int(), 200);

    Reply ended = api().call_raw(verb::delete_, "/api/calendar/feed-token", "", session);
    EXPECT_EQ(ended.result_int(), 204);
    EXPECT_EQ(ended.body(), "");
    EXPECT_EQ(fetch(second).result_int(), 404);
    state = api().call(verb::get, "/api/calendar/feed-token", std::nullopt, session);
    EXPECT_EQ(json::serialize(json_of(state)), R"({"active":false,"createdAt":null})");
    // Ending an ended feed changes nothing; a new one works again.
    EXPECT_EQ(api().call_raw(verb::delete_, "/api/calendar/feed-token", "", session).result_int(), 204);
    EXPECT_EQ(fetch(feed_token(session)).result_int(), 200);
}

TEST_F(CalendarFeed, TokenBodyMayBeEmptyOrAnObjectOnly) {
    // "[]" is valid JSON but no object, and "{" is not valid JSON; both give 400. The third
    // request fails on its content type, giving 415. That an empty body is accepted is shown by
    // feed_token, which sends none.
    EXPECT_EQ(api().call_json(verb::post, "/api/calendar/feed-token", "[]", token("other")).result_int(), 400);
    EXPECT_EQ(api().call_json(verb::post, "/api/calendar/feed-token", "{", token("other")).result_int(), 400);
    EXPECT_EQ(api()
                  .call_raw(verb::post, "/api/calendar/feed-token", "token=x", token("other"), {{"Content-Type", "text/plain"}})
                  .result_int(),
              415);
}

struct NoFeedCase {
    std::string name;
    std::string query;  // after /api/calendar/feed.ics; "{session}" is the caller's session token
};

// Apart from "{session}", a query may hold "{feed}" for the account's valid token and "{FEED}" for
// the same token in capitals. With these, the refusal is due to the wrong parameter name or the
// wrong case, since the token itself is in force.
const NoFeedCase no_feed_cases[] = {
    {"NoToken", ""},
    {"EmptyToken", "?token="},
    {"UnknownToken", "?token=Zm9vYmFyYmF6cXV4cXV1eHF1dXhxdXV4cXV1eHF1dXg"},
    {"TokenUnderAnotherKey", "?key={feed}"},
    {"FeedTokenInOtherCase", "?token={FEED}"},
    {"SessionTokenIsNoFeedToken", "?token={session}"},
};

class CalendarFeedRefusal : public CalendarFeed, public testing::WithParamInterface<NoFeedCase> { };

TEST_P(CalendarFeedRefusal, IsOne404ThatSaysNothingOfTheToken) {
    const std::string feed = feed_token(token("user"));
    std::string query = GetParam().query;
    // Replaces the first occurrence of the mark and leaves a query without it as it is, so all
    // three calls can be made for every case. The search minds case, so "{feed}" does not touch
    // "{FEED}".
    const auto put = [&query](const std::string& mark, const std::string& value) {
        if (auto at = query.find(mark); at != std::string::npos) query.replace(at, mark.size(), value);
    };
    std::string upper = feed;
    // Tokens are plain ASCII, so toupper never receives a negative value; digits, "-" and "_" stay
    // as they are.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
    put("{feed}", feed);
    put("{FEED}", upper);
    put("{session}", token("user"));
    // Signed in or not makes no difference: the feed knows no sessions.
    for (const std::string& session : {std::string(), token("user")}) {
        Reply reply = api().call_raw(verb::get, "/api/calendar/feed.ics" + query, "", session);
        EXPECT_EQ(reply.result_int(), 404) << reply.body();
        // Refusals are JSON like other errors of the API, although the address ends in ".ics".
        EXPECT_EQ(reply[bhttp::field::content_type], "application/json");
        EXPECT_EQ(json_of(reply).at("error").as_string(), no_feed);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CalendarFeedRefusal, testing::ValuesIn(no_feed_cases),
                         [](const auto& info) { return info.param.name; });

struct HostCase {
    std::string name;
    std::string host;
    std::string url_start;  // empty: refused with 400
};

// A port is carried into the address as sent, and an IPv6 address keeps its brackets. The last two
// cases contain a host name, but with a path or a user part around it, and are refused as a whole.
const HostCase host_cases[] = {
    {"NameAndPort", "calendar.example.com:8443", "http://calendar.example.com:8443/api/calendar/feed.ics?token="},
    {"NameAlone", "calendar.example.com", "http://calendar.example.com/api/calendar/feed.ics?token="},
    {"Ipv6", "[::1]:7777", "http://[::1]:7777/api/calendar/feed.ics?token="},
    {"Empty", "", ""},
    {"WithPath", "calendar.example.com/evil", ""},
    {"WithUser", "me@calendar.example.com", ""},
};

class CalendarFeedAddress : public CalendarFeed, public testing::WithParamInterface<HostCase> { };

TEST_P(CalendarFeedAddress, IsMadeFromTheHostHeader) {
    const auto& c = GetParam();
    // Only the header is changed; the request still goes to the suite's server, so the names need
    // not resolve.
    Reply reply = api().call_raw(verb::post, "/api/calendar/feed-token", "", token("other"), {{"Host", c.host}});
    if (c.url_start.empty()) {
        EXPECT_EQ(reply.result_int(), 400) << reply.body();
        EXPECT_EQ(json_of(reply).at("error").as_string(),
                  "The request's Host header does not name a host, so no feed address can be made from it.");
        return;
    }
    ASSERT_EQ(reply.result_int(), 201) << reply.body();
    EXPECT_EQ(json_of(reply).at("url").as_string(), c.url_start + std::string(json_of(reply).at("token").as_string()));
}

INSTANTIATE_TEST_SUITE_P(Table, CalendarFeedAddress, testing::ValuesIn(host_cases),
                         [](const auto& info) { return info.param.name; });

TEST_F(CalendarFeed, TokenIsKeptOnlyAsItsHash) {
    const std::string feed = feed_token(token("user"));
    std::string stored;
    // The server is still running, and SQLite in WAL mode keeps recent commits in the "-wal" file
    // until a checkpoint moves them. A token made just now may be in either file, so both are
    // searched.
    for (const char* name : {"scheduler.db", "scheduler.db-wal"})
        stored += read_file(std::filesystem::path(demo_->server.data_dir()) / name);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.find(feed), std::string::npos) << "the feed token is in the database file";
    // What is kept is its SHA-256, so the search above looked in the right place.
    EXPECT_NE(stored.find(accounts::Auth::token_hash(feed)), std::string::npos);
}

// ---- what the feed lists -----------------------------------------------------------

TEST_F(CalendarFeed, ListsExactlyTheCallersApprovedVisitsAndRoomBookings) {
    const json::object visit = decide("bookings", book_visit("user", booking_body("Listed Visit Ltd")), "approve");
    const json::object pending_visit = book_visit("user");
    const json::object rejected_visit
        = decide("bookings", book_visit("user"), "reject", R"({"rejectionReason": "The hall is closed."})");
    const json::object others_visit = decide("bookings", book_visit("other"), "approve");
    // One day serves all the room bookings of this test: each asks for a different room, so the
    // equal times do not clash.
    const std::string day = next_room_day();
    const json::object room
        = decide("rooms", book_room("user", room_request("CONFERENCE_ROOM", day, "09:00", "10:00", "Listed review")), "approve");
    const json::object pending_room = book_room("user", room_request("GREEN_ROOM", day, "09:00", "10:00", "Pending"));
    const json::object rejected_room
        = decide("rooms", book_room("user", room_request("PODCAST_ROOM", day, "09:00", "10:00", "Rejected")), "reject");
    const json::object others_room
        = decide("rooms", book_room("other", room_request("AGILE_SPACE", day, "09:00", "10:00", "Theirs")), "approve");
    // The booking belongs to the manager, so "admin" is passed to decide it in place of the
    // default "manager".
    const json::object managers_room = decide(
        "rooms", book_room("manager", room_request("IMMERSIVE_ROOM", day, "09:00", "10:00", "Staff")), "approve", "{}", "admin");

    // The whole set is compared first, as bookings of earlier tests may be in it. The named checks
    // after it guard against both sides being wrong in the same way, such as both being empty.
    const auto users = uids_of(events(feed_token(token("user"))));
    EXPECT_EQ(users, approved_uids_of("user"));
    EXPECT_TRUE(users.count(visit_uid(visit)));
    EXPECT_TRUE(users.count(room_uid(room)));
    for (const std::string& absent :
         {visit_uid(pending_visit), visit_uid(rejected_visit), visit_uid(others_visit), room_uid(pending_room),
          room_uid(rejected_room), room_uid(others_room), room_uid(managers_room)})
        EXPECT_FALSE(users.count(absent)) << absent;

    // A fixed set works here because no other test in this suite gives "other" an approved
    // booking. One that did would have to change this check.
    EXPECT_EQ(uids_of(events(feed_token(token("other")))),
              (std::set<std::string>{visit_uid(others_visit), room_uid(others_room)}));
    // A reviewer sees everyone's bookings in the app, but the feed is theirs alone.
    const auto managers = uids_of(events(feed_token(token("manager"))));
    EXPECT_EQ(managers, approved_uids_of("manager"));
    EXPECT_TRUE(managers.count(room_uid(managers_room)));
    EXPECT_FALSE(managers.count(room_uid(room)));
    EXPECT_FALSE(managers.count(visit_uid(visit)));
}

TEST_F(CalendarFeed, EventsSayWhatWhenAndWhere) {
    const json::object visit = decide("bookings", book_visit("user", booking_body("Orbis; Freight, Ltd")), "approve");
    const std::string day = next_room_day();
    const json::object room
        = decide("rooms", book_room("user", room_request("THINKING_SPACE", day, "16:30", "18:00", "Board prep")), "approve");
    const auto listed = events(feed_token(token("user")));

    ASSERT_TRUE(listed.count(visit_uid(visit)));
    const EventProperties& v = listed.at(visit_uid(visit));
    // Keeps the "YYYY-MM-DD" part of the date, which is what stamp_of expects.
    const std::string visit_day = std::string(visit.at("date").as_string()).substr(0, 10);
    EXPECT_EQ(v.at("DTSTART;"), std::string("TZID=") + venue_zone);
    EXPECT_EQ(v.at("DTSTART"), stamp_of(visit_day, "14:00"));
    EXPECT_EQ(v.at("DTEND"), stamp_of(visit_day, "16:00"));  // TWO_HOURS
    // events_of leaves the escapes in place, so "Orbis; Freight, Ltd" is expected with a backslash
    // before the semicolon and the comma. The colon after "Visit" is not escaped in TEXT. In
    // LOCATION below, the line break of the venue's address appears as a backslash and the letter
    // n.
    EXPECT_EQ(v.at("SUMMARY"), "Visit: Orbis\\; Freight\\, Ltd");
    EXPECT_EQ(v.at("DESCRIPTION"), "Visit type: Quorin Tour\\nAttendees: Ana Lima\\, Ben Ode");
    EXPECT_EQ(v.at("LOCATION"), "Rua Ética\\, 12\\; Sala 3\\nSão Paulo - SP\\, Nações Unidas");
    EXPECT_EQ(v.at("STATUS"), "CONFIRMED");
    // This visit lasts a single day and must not repeat. The repeated form is covered by the
    // three-day visit in the parser test.
    EXPECT_EQ(v.count("RRULE"), 0u);

    ASSERT_TRUE(listed.count(room_uid(room)));
    const EventProperties& r = listed.at(room_uid(room));
    EXPECT_EQ(r.at("DTSTART"), stamp_of(day, "16:30"));
    EXPECT_EQ(r.at("DTEND;"), std::string("TZID=") + venue_zone);
    EXPECT_EQ(r.at("DTEND"), stamp_of(day, "18:00"));
    EXPECT_EQ(r.at("SUMMARY"), "Thinking Space: Board prep");
    EXPECT_EQ(r.at("LOCATION"), "Thinking Space\\, Rua Ética\\, 12\\; Sala 3\\nSão Paulo - SP\\, Nações Unidas");
    // Rebuilds the UTC form from the ISO time by position: "2037-03-02T09:08:07.123Z" becomes
    // "20370302T090807Z", with fractions of a second dropped. The record must be the one returned
    // by the approval, since that was the last change.
    EXPECT_EQ(r.at("LAST-MODIFIED"), [&] {
        std::string iso(room.at("updatedAt").as_string());
        return iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2) + "T" + iso.substr(11, 2) + iso.substr(14, 2)
            + iso.substr(17, 2) + "Z";
    }());
}

TEST_F(CalendarFeed, SequenceRisesWithEachChangeAndTheUidStays) {
    // The same token is used throughout, so the test also shows that one feed address follows
    // later changes.
    const std::string feed = feed_token(token("user"));
    json::object visit = book_visit("user");
    const std::string uid = visit_uid(visit);
    visit = decide("bookings", visit, "approve");
    const auto before = events(feed);
    ASSERT_TRUE(before.count(uid));
    const int approved_once = std::stoi(before.at(uid).at("SEQUENCE"));
    EXPECT_EQ(approved_once, 1);  // made, then approved

    // An administrator moves the visit: it goes back to review and leaves the
    // feed until it is approved again, two changes later.
    const std::string id(visit.at("id").as_string());
    Reply moved = api().call(verb::patch, "/api/bookings/" + id, json::value{{"startTime", "10:00"}}, token("admin"));
    ASSERT_EQ(moved.result_int(), 200) << moved.body();
    // The visit is in review again, so it has to be gone from the feed, not shown with its old
    // time.
    EXPECT_FALSE(events(feed).count(uid));
    decide("bookings", visit, "approve");
    const auto after = events(feed);
    ASSERT_TRUE(after.count(uid));
    // Making the visit counts as 0 and the approval as 1; the move makes it 2 and the second
    // approval 3, which is 1 + 2.
    EXPECT_EQ(std::stoi(after.at(uid).at("SEQUENCE")), approved_once + 2);
    // The record still dates from before the move, but only the start time was changed, so its day
    // is still right.
    EXPECT_EQ(after.at(uid).at("DTSTART"), stamp_of(std::string(visit.at("date").as_string()).substr(0, 10), "10:00"));

    const json::object room
        = decide("rooms", book_room("user", room_request("AGILE_SPACE", next_room_day(), "11:00", "11:30", "Call")), "approve");
    EXPECT_EQ(events(feed).at(room_uid(room)).at("SEQUENCE"), "1");  // requested, then approved
}

// ---- read by a real parser ---------------------------------------------------------

TEST_F(CalendarFeed, IsReadByARealICalendarParser) {
    const json::object short_visit = decide("bookings", book_visit("user", booking_body("Ação & Cia, São Paulo")), "approve");
    json::object long_body = booking_body("Three Day Labs");
    // Eight hours from 09:00 end at 17:00, and three days are expected as one event with a count
    // of 3, not as three events.
    long_body["visitType"] = "QUORIN_VISIT_FULLDAY";
    long_body["duration"] = "EIGHT_HOURS";
    long_body["startTime"] = "09:00";
    long_body["totalDays"] = 3;
    // The days after the first are the visit's too.
    next_free_day();
    next_free_day();
    const json::object long_visit = decide("bookings", book_visit("user", long_body), "approve");
    json::object summer_body = booking_body("Summer Visit Inc");
    summer_body["date"] = "2035-07-11";
    const json::object summer_visit = decide("bookings", book_visit("user", summer_body), "approve");
    const json::object winter_room = decide(
        "rooms", book_room("user", room_request("GREEN_ROOM", "2037-01-15", "08:00", "09:30", "Winter standup")), "approve");
    // 120 letters make the SUMMARY far longer than the 75 octets iCalendar allows on a line, so it
    // must be folded. The dash and the "ê" after them check that characters of several bytes
    // survive.
    const json::object summer_room = decide(
        "rooms",
        book_room("user", room_request("PODCAST_ROOM", "2037-07-15", "19:00", "21:00", std::string(120, 'x') + " – ênfase")),
        "approve");

    const auto day_of = [](const json::object& record) { return std::string(record.at("date").as_string()).substr(0, 10); };
    json::array expected;
    // Starts with every approved booking of the account, known only by UID, because earlier tests
    // of the suite may have left some. The five made here are then exchanged for entries with full
    // values.
    for (const auto& uid : approved_uids_of("user")) expected.push_back(json::object{{"uid", uid}});
    const auto expect = [&](const std::string& uid, json::object values) {
        values["uid"] = uid;
        expected.push_back(std::move(values));
    };
    // Replaces the bare entries of the events this test made.
    const auto drop = [&](const std::string& uid) {
        // Erasing makes the iterator invalid, so the function returns at once. One removal is
        // enough, since the UIDs came from a set.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (it->at("uid").as_string() == uid) {
                expected.erase(it);
                return;
            }
    };
    // Without this step the five bookings would stand in the list twice, and the count compared at
    // the end would be five too high.
    for (const auto* record : {&short_visit, &long_visit, &summer_visit}) drop(visit_uid(*record));
    for (const auto* record : {&winter_room, &summer_room}) drop(room_uid(*record));
    // Unescaped, with a real line break, because the parser undoes the escapes. The tests on
    // events_of compare the escaped form instead.
    const std::string location = venue_address;
    expect(visit_uid(short_visit),
           {{"summary", "Visit: Ação & Cia, São Paulo"},
            {"location", location},
            {"sequence", 1},
            {"start", day_of(short_visit) + "T14:00:00"},
            {"end", day_of(short_visit) + "T16:00:00"}});
    expect(visit_uid(long_visit),
           {{"summary", "Visit: Three Day Labs"},
            {"sequence", 1},
            {"start", day_of(long_visit) + "T09:00:00"},
            {"end", day_of(long_visit) + "T17:00:00"},
            {"count", 3}});
    // Start and end carry no offset: they are the venue's local times, and the zone is handed to
    // the checker once for the whole feed.
    expect(visit_uid(summer_visit), {{"start", "2035-07-11T14:00:00"}, {"end", "2035-07-11T16:00:00"}});
    expect(room_uid(winter_room),
           {{"summary", "Green Room: Winter standup"},
            {"location", "Green Room, " + location},
            {"sequence", 1},
            {"start", "2037-01-15T08:00:00"},
            {"end", "2037-01-15T09:30:00"}});
    expect(room_uid(summer_room),
           {{"summary", "Podcast Room: " + std::string(120, 'x') + " – ênfase"},
            {"start", "2037-07-15T19:00:00"},
            {"end", "2037-07-15T21:00:00"}});

    Reply served = fetch(feed_token(token("user")));
    ASSERT_EQ(served.result_int(), 200);
    TempDir dir;
    write_text(dir.path() / "feed.ics", served.body());
    write_text(dir.path() / "expected.json",
               json::serialize(json::object{{"zone", venue_zone}, {"calname", "Nimbrel Scheduler"}, {"events", expected}}));
    const CheckerRun run = run_checker({"feed", (dir.path() / "feed.ics").string(), (dir.path() / "expected.json").string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // The number shows that the checker read as many events as were expected; an exit code of 0
    // alone would not say how many it looked at.
    EXPECT_NE(run.output.find("ok: " + std::to_string(expected.size()) + " events read"), std::string::npos) << run.output;
}

// ---- the venue's time zone ---------------------------------------------------------

class VenueZoneRules : public testing::TestWithParam<std::string> { };

// Needs no server: it calls the zone loader and the calendar writer directly, wraps the VTIMEZONE
// in a minimal calendar and lets the checker compare it with the system's data for the same name.
TEST_P(VenueZoneRules, MatchTheSystemsZoneDataForYears) {
    const std::string name = GetParam();
    const auto zone = calendar::load_zone(name, calendar::zoneinfo_folder(config::process_environment()));
    calendar::IcsWriter out;
    out.begin("VCALENDAR");
    out.property("VERSION", "2.0");
    out.property("PRODID", "-//Zelvan//Nimbrel Scheduler//EN");
    calendar::write_vtimezone(out, zone);
    out.end("VCALENDAR");
    TempDir dir;
    write_text(dir.path() / "zone.ics", out.str());
    const CheckerRun run = run_checker({"zone", (dir.path() / "zone.ics").string(), name});
    // Prints the generated calendar before the checker's output, so a failure shows the rules that
    // were wrong.
    EXPECT_EQ(run.exit_code, 0) << out.str() << run.output;
    EXPECT_NE(run.output.find("ok: " + name + " matches zoneinfo"), std::string::npos) << run.output;
}

// One zone of each shape of rule the system's zone data holds.
INSTANTIATE_TEST_SUITE_P(Table, VenueZoneRules,
                         testing::Values("America/Sao_Paulo", "Etc/UTC", "Asia/Kolkata", "Asia/Tokyo", "Europe/Berlin",
                                         "Europe/London", "Europe/Dublin", "Atlantic/Azores", "Antarctica/Troll",
                                         "America/New_York", "America/St_Johns", "America/Havana", "America/Nuuk",
                                         "America/Santiago", "Australia/Sydney", "Australia/Lord_Howe", "Pacific/Auckland",
                                         "Pacific/Chatham", "Asia/Jerusalem", "Africa/Cairo"),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "America/Sao_Paulo" becomes "America_Sao_Paulo". The
                             // names must also stay different from each other after the change.
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '/') c = '_';
                             return name;
                         });

TEST(VenueZoneSetting, DefaultsToTheServersOwnZone) {
    // No --venue-time-zone is given, so the zone can only come from TZ in the server's
    // environment. The server names it on stderr, which is what the test waits for.
    ServerProcess server({}, {{"TZ", "Asia/Tokyo"}});
    EXPECT_TRUE(server.wait_for_stderr("calendar: the feed's times are in Asia/Tokyo")) << server.stderr_text();
    EXPECT_EQ(server.stop(), 0);
}

TEST(VenueZoneSetting, ThatTheSystemDoesNotKnowStopsTheStart) {
    TempDir data;
    // Runs the program to its end, so it must give up by itself. Port 0 lets the system choose a
    // free port, so a port in use cannot be the reason for the exit; the message checked below
    // names the zone.
    const RunResult run = run_server_program({"--port", "0", "--data-dir", data.str(), "--venue-time-zone", "Mars/Olympus_Mons"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("the time zone \"Mars/Olympus_Mons\" is not known here"), std::string::npos) << run.err;
}

TEST(CalendarFeedBehindTls, AddressUsesHttps) {
    DemoProcess demo({"--secure-cookies"});
    const std::string session = demo.login("user");
    Reply reply = demo.api.call_raw(verb::post, "/api/calendar/feed-token", "", session, {{"Host", "scheduler.example.com"}});
    ASSERT_EQ(reply.result_int(), 201) << reply.body();
    EXPECT_EQ(json_of(reply).at("url").as_string(),
              "https://scheduler.example.com/api/calendar/feed.ics?token=" + std::string(json_of(reply).at("token").as_string()));
    EXPECT_EQ(demo.server.stop(), 0);
}

}  // namespace
}  // namespace nimbrel::test
