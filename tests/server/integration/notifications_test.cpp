// The notification endpoints: paging and counts, marking read, deleting, and
// that nobody touches someone else's notifications.
#include "support/bookings.h"
#include "support/demo_server.h"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

namespace nimbrel::test {
namespace {

namespace bhttp = boost::beast::http;
namespace json = boost::json;
using bhttp::verb;

// SetUp runs before each test, so each starts with an account of its own and exactly five unread
// notifications. The exact counts in the tests rest on that; a further step in SetUp would shift
// the totals, the page table and the unread numbers.
class Notifications : public WithDemoServer<> {
protected:
    // A USER of its own with five notifications about its bookings, newest
    // first: cancelled, need-reschedule, not approved, need-edit, approved.
    void SetUp() override {
        const auto account = api().create_user(token("admin"), unique_nickname("noted"));
        session_ = api().login(std::string(account.at("email").as_string()), initial_password);
        // The end of the path and the JSON body of each action by the manager. The order matters:
        // the last row happens last and so gives the newest notification.
        const std::pair<const char*, const char*> steps[] = {
            {"/approve", "{}"},
            {"/request-edit", R"({"message":"Add a photo"})"},
            {"/reject", R"({"rejectionReason":"Full that day"})"},
            {"/request-reschedule", "{}"},
            {"/cancel", R"({"cancellationReason":"Weather"})"},
        };
        int n = 0;
        // Every step gets a fresh booking, made by the account itself and then acted on by the
        // manager. The counter rises before use, so the companies run from "Company 1" to "Company
        // 5".
        for (const auto& [path, body] : steps) {
            const std::string id(
                create_booking(api(), session_, booking_body("Company " + std::to_string(++n))).at("id").as_string());
            booking_ids_.push_back(id);
            Reply reply = api().call_json(verb::post, "/api/bookings/" + id + path, body, token("manager"));
            // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a
            // half-built list.
            ASSERT_EQ(reply.result_int(), 200) << reply.body();
        }
    }

    // Fetches one page as the fixture's account, or as another when its session is given in who.
    // The status is checked with EXPECT because gtest's ASSERT macros need a function that returns
    // nothing.
    json::object page(const std::string& query, const std::string& who = {}) {
        Reply reply = api().call(verb::get, "/api/notifications" + query, std::nullopt, who.empty() ? session_ : who);
        EXPECT_EQ(reply.result_int(), 200) << reply.body();
        return json_of(reply).as_object();
    }
    // Keeps the order of the answer, so comparing the result checks the sorting as well as the
    // content.
    std::vector<std::string> types(const json::object& answer) {
        std::vector<std::string> list;
        for (const auto& n : answer.at("notifications").as_array()) list.emplace_back(n.at("type").as_string());
        return list;
    }

    std::string session_;
    // In order of creation, oldest first, the reverse of the notifications: back() belongs to the
    // newest one.
    std::vector<std::string> booking_ids_;
};

// The total counts what matches the filter, before limit and offset cut out a page.
struct PageCase {
    std::string name;
    std::string query;
    std::vector<std::string> types;
    std::int64_t total;
};

// Five entries in pages of two give 2, 2 and 1, so offset 4 returns a single entry. Offset 5 is
// just past the end and gives an empty list with the total still 5, not an error. The isRead
// filter does change the total: nothing has been read yet, so "true" gives 0.
const PageCase pages[] = {
    {"Default",
     "",
     {"BOOKING_CANCELLED", "BOOKING_NEED_RESCHEDULE", "BOOKING_NOT_APPROVED", "BOOKING_NEED_EDIT", "BOOKING_APPROVED"},
     5},
    {"FirstTwo", "?limit=2&offset=0", {"BOOKING_CANCELLED", "BOOKING_NEED_RESCHEDULE"}, 5},
    {"NextTwo", "?limit=2&offset=2", {"BOOKING_NOT_APPROVED", "BOOKING_NEED_EDIT"}, 5},
    {"LastPartialPage", "?limit=2&offset=4", {"BOOKING_APPROVED"}, 5},
    {"PastTheEnd", "?limit=20&offset=5", {}, 5},
    {"UnreadOnly",
     "?isRead=false&limit=20&offset=0",
     {"BOOKING_CANCELLED", "BOOKING_NEED_RESCHEDULE", "BOOKING_NOT_APPROVED", "BOOKING_NEED_EDIT", "BOOKING_APPROVED"},
     5},
    {"ReadOnly", "?isRead=true&limit=20&offset=0", {}, 0},
};

// Notifications is already a gtest fixture, so only the parameter interface is added.
// TestWithParam would bring in testing::Test a second time.
class NotificationPages : public Notifications, public testing::WithParamInterface<PageCase> { };

TEST_P(NotificationPages, HoldTheRightSliceWithCounts) {
    const json::object answer = page(GetParam().query);
    EXPECT_EQ(types(answer), GetParam().types);
    EXPECT_EQ(answer.at("total"), GetParam().total);
    // The same 5 for each row, even for the empty pages: the unread count ignores both the filter
    // and the paging.
    EXPECT_EQ(answer.at("unreadCount"), 5);
}

INSTANTIATE_TEST_SUITE_P(Table, NotificationPages, testing::ValuesIn(pages), [](const auto& info) { return info.param.name; });

TEST_F(Notifications, CarryTheBookingAndItsFacts) {
    const json::object newest = page("?limit=1").at("notifications").as_array().at(0).as_object();
    EXPECT_EQ(newest.at("type"), "BOOKING_CANCELLED");
    // The newest notification comes from the last step in SetUp, the cancellation of the last
    // booking.
    EXPECT_EQ(newest.at("bookingId"), json::value(booking_ids_.back()));
    EXPECT_EQ(newest.at("isRead"), false);
    // The key is there before reading, with null as its value.
    EXPECT_TRUE(newest.at("readAt").is_null());
    // The date is taken from the booking itself, so the test needs no fixed day. Its first ten
    // characters are the day alone, as in "2024-05-01".
    const json::value booking = json_of(api().call(verb::get, "/api/bookings/" + booking_ids_.back(), std::nullopt, session_));
    EXPECT_EQ(newest.at("metadata"),
              (json::value{{"companyName", "Company 5"},
                           {"date", std::string(booking.at("date").as_string()).substr(0, 10)},
                           {"time", "14:00"}}));
    // The reason the manager gave in SetUp has to reach the user through the message text.
    EXPECT_NE(std::string(newest.at("message").as_string()).find("Weather"), std::string::npos);
    for (const char* key : {"id", "title", "userId", "createdAt"})
        EXPECT_FALSE(std::string(newest.at(key).as_string()).empty()) << key;
}

TEST_F(Notifications, MarkingOneAndThenAllRead) {
    // The id is copied into a string of its own, since the parsed page it comes from does not
    // outlive this statement.
    const std::string id(page("?limit=1").at("notifications").as_array().at(0).at("id").as_string());
    Reply reply = api().call(verb::patch, "/api/notifications/" + id + "/read", std::nullopt, session_);
    ASSERT_EQ(reply.result_int(), 200) << reply.body();
    EXPECT_EQ(json_of(reply).at("notification").at("isRead"), true);
    EXPECT_TRUE(json_of(reply).at("notification").at("readAt").is_string());

    json::object read = page("?isRead=true");
    // With the filter the total is 1, the entry just marked, while unreadCount still covers the
    // whole account: 5 - 1 = 4.
    EXPECT_EQ(read.at("total"), 1);
    EXPECT_EQ(read.at("unreadCount"), 4);
    EXPECT_EQ(read.at("notifications").as_array().at(0).at("id"), json::value(id));
    EXPECT_EQ(page("?isRead=false").at("total"), 4);
    // Marking it again changes nothing.
    EXPECT_EQ(api().call(verb::patch, "/api/notifications/" + id + "/read", std::nullopt, session_).result_int(), 200);
    EXPECT_EQ(page("").at("unreadCount"), 4);

    reply = api().call(verb::post, "/api/notifications/mark-all-read", json::object{}, session_);
    ASSERT_EQ(reply.result_int(), 200) << reply.body();
    // Counts the entries that changed, not all of them: one of the five was read before, so 4 are
    // updated.
    EXPECT_EQ(json_of(reply).at("updated"), 4);
    const json::object after = page("");
    EXPECT_EQ(after.at("unreadCount"), 0);
    EXPECT_EQ(after.at("total"), 5);
    for (const auto& n : after.at("notifications").as_array()) EXPECT_EQ(n.at("isRead"), true);
}

TEST_F(Notifications, MarkAllReadLeavesOtherPeoplesNotificationsAlone) {
    // The manager's count is measured beforehand because it is not fixed by this fixture. It must
    // be above zero, or the comparison at the end would prove nothing.
    const std::int64_t manager_unread = page("", token("manager")).at("unreadCount").as_int64();
    ASSERT_GT(manager_unread, 0);  // the five new booking requests at least
    ASSERT_EQ(api().call(verb::post, "/api/notifications/mark-all-read", json::object{}, session_).result_int(), 200);
    EXPECT_EQ(page("", token("manager")).at("unreadCount"), manager_unread);
}

// Tries both actions on a notification of the manager first, then deletes an own one twice.
TEST_F(Notifications, DeletingOwnAndRefusingSomeoneElses) {
    const std::string mine(page("?limit=1").at("notifications").as_array().at(0).at("id").as_string());
    const std::string theirs(page("?limit=1", token("manager")).at("notifications").as_array().at(0).at("id").as_string());

    // Someone else's notification gets 404, the same answer as one already deleted below, so the
    // status does not reveal that the id exists.
    EXPECT_EQ(api().call(verb::delete_, "/api/notifications/" + theirs, std::nullopt, session_).result_int(), 404);
    EXPECT_EQ(api().call(verb::patch, "/api/notifications/" + theirs + "/read", std::nullopt, session_).result_int(), 404);
    // Read again as the manager: the entry must still be there and still be unread, so neither
    // refused request had an effect.
    const json::object still = page("?limit=1", token("manager"));
    EXPECT_EQ(still.at("notifications").as_array().at(0).at("id"), json::value(theirs));
    EXPECT_EQ(still.at("notifications").as_array().at(0).at("isRead"), false);

    EXPECT_EQ(api().call(verb::delete_, "/api/notifications/" + mine, std::nullopt, session_).result_int(), 200);
    EXPECT_EQ(api().call(verb::delete_, "/api/notifications/" + mine, std::nullopt, session_).result_int(), 404);
    const json::object after = page("");
    // The deleted entry was unread, so both counts fall from 5 to 4.
    EXPECT_EQ(after.at("total"), 4);
    EXPECT_EQ(after.at("unreadCount"), 4);
}

// The message is a part of the expected error, not the whole of it.
struct BadNotificationQuery {
    std::string name;
    std::string query;
    std::string message;
};

// 0 and 101 lie just outside the allowed range of 1 to 100. Rows that give no more than the quoted
// field name check that the error names the right parameter.
const BadNotificationQuery bad_notification_queries[] = {
    {"ReadNotABoolean", "?isRead=yes", "\"isRead\" must be true or false"},
    {"LimitZero", "?limit=0", "\"limit\" must be a whole number from 1 to 100"},
    {"LimitTooLarge", "?limit=101", "\"limit\""},
    {"LimitNotANumber", "?limit=ten", "\"limit\""},
    {"NegativeOffset", "?offset=-1", "\"offset\""},
};

class NotificationQueries : public Notifications, public testing::WithParamInterface<BadNotificationQuery> { };

TEST_P(NotificationQueries, AreRefusedWith400) {
    Reply reply = api().call(verb::get, "/api/notifications" + GetParam().query, std::nullopt, session_);
    EXPECT_EQ(reply.result_int(), 400);
    // Searches the error for the row's text, so the wording around it may change without breaking
    // the test.
    EXPECT_NE(std::string(json_of(reply).at("error").as_string()).find(GetParam().message), std::string::npos) << reply.body();
}

INSTANTIATE_TEST_SUITE_P(Table, NotificationQueries, testing::ValuesIn(bad_notification_queries),
                         [](const auto& info) { return info.param.name; });

// The id "x" gets 401 and not 404, so the session is checked before the notification is looked up.
TEST_F(Notifications, NeedASession) {
    EXPECT_EQ(api().call(verb::get, "/api/notifications").result_int(), 401);
    EXPECT_EQ(api().call(verb::post, "/api/notifications/mark-all-read", json::object{}).result_int(), 401);
    EXPECT_EQ(api().call(verb::delete_, "/api/notifications/x").result_int(), 401);
}

TEST_F(Notifications, TheDemoAccountsHaveSome) {
    const json::object answer = page("", token("user"));
    EXPECT_GT(answer.at("total").as_int64(), 0);
    EXPECT_GT(answer.at("unreadCount").as_int64(), 0);
    // Strictly fewer unread than total means the demo user has read and unread entries side by
    // side. Marking them all read on the same server would break this, which is one reason the
    // other tests mark entries on an account of their own.
    EXPECT_LT(answer.at("unreadCount").as_int64(), answer.at("total").as_int64());
}

}  // namespace
}  // namespace nimbrel::test
