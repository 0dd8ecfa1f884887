// Bookings over real HTTP: the status life cycle with who may do what, the
// checks of request bodies, the record as it comes back, and who sees which
// bookings.
#include "support/bookings.h"
#include "support/demo_server.h"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <tuple>
#include <vector>

namespace nimbrel::test {
namespace {

namespace bhttp = boost::beast::http;
namespace json = boost::json;
using bhttp::verb;

// Drives the bookings API of a running demo server as one of four callers and compares the answers
// with tables of expected results. Bookings turns a Who into a session token and holds the shared
// helpers; the parameterised fixtures derive from it and run once for each table row. Where a
// refusal must change nothing, a test reads the record again as an administrator or counts the
// bookings before and after. Tests of a suite share one server and its stored bookings, so those
// that depend on a slot being free or taken must control their dates.
enum class Who { owner, other_user, manager, admin };

// Throws when the answer has no "error" text, which GoogleTest reports as a failure of the running
// test. It is therefore of use only on refusals.
std::string error_of(const Reply& reply) { return std::string(json_of(reply).at("error").as_string()); }

// Common base of the tests below. The static set-up and tear-down run once for each suite, derived
// suites included, so a derived fixture that defines its own SetUpTestSuite hides this one and has
// to call it.
class Bookings : public WithDemoServer<> {
protected:
    static void SetUpTestSuite() {
        // The base set-up comes first, since the account and the login below already need the
        // running server.
        WithDemoServer<>::SetUpTestSuite();
        // A second USER who owns none of the bookings made here.
        const auto other = api().create_user(token("admin"), unique_nickname("other"));
        // Owned through a raw static pointer: each suite's set-up allocates the token and its
        // tear-down deletes it. References that as(Who::other_user) returned must not be kept
        // beyond that.
        other_token_ = new std::string(api().login(std::string(other.at("email").as_string()), initial_password));
    }
    static void TearDownTestSuite() {
        delete other_token_;
        WithDemoServer<>::TearDownTestSuite();
    }

    static const std::string& as(Who who) {
        switch (who) {
            case Who::owner: return token("user");
            case Who::other_user: return *other_token_;
            case Who::manager: return token("manager");
            case Who::admin: return token("admin");
        }
        // Reached only for a value outside the enum. The switch has no default, so a compiler can
        // warn when a new Who is not handled.
        return token("user");
    }
    static json::object fetch(const std::string& id) {
        // Read as an administrator, so the result does not depend on the rights of the caller
        // under test. The status check is EXPECT because the ASSERT macros need a function that
        // returns void.
        Reply reply = api().call(verb::get, "/api/bookings/" + id, std::nullopt, token("admin"));
        EXPECT_EQ(reply.result_int(), 200) << reply.body();
        return json_of(reply).as_object();
    }
    static std::size_t booking_count() {
        // An administrator's unfiltered list holds everybody's bookings, so comparing this number
        // before and after a call reveals a write by any account. That works only while no other
        // request runs in between.
        Reply reply = api().call(verb::get, "/api/bookings", std::nullopt, token("admin"));
        return json_of(reply).at("bookings").as_array().size();
    }
    // The last argument is a session token as given by as(), not a role name. An empty one stands
    // for a caller without a session.
    static Reply post(const std::string& path, const std::string& body, const std::string& who) {
        return api().call_json(verb::post, path, body, who);
    }

    static inline std::string* other_token_ = nullptr;
};

// ---- the life cycle -------------------------------------------------------

const std::string all_statuses[]
    = {"CREATED", "UNDER_REVIEW", "NEED_EDIT", "NEED_RESCHEDULE", "APPROVED", "NOT_APPROVED", "CANCELLED"};

// One way to change a booking, with the body that makes it succeed. An empty path does more than
// shape the URL: expected() then ignores `from` and applies the separate rules for edits, and the
// test sends PATCH instead of POST.
struct OperationRule {
    std::string name;
    std::string path;  // after /api/bookings/{id}; empty: PATCH of the booking itself
    std::string body;
    std::vector<std::string> from;  // where a MANAGER or ADMIN may start it
    std::string to;
};

// The reasons, the message and the company name in these bodies are compared word for word in
// AnswersAndMovesAsTheRulesSay, so change them in both places. The Edit row leaves `from` empty
// because who may edit depends on role and status together.
const OperationRule operation_rules[] = {
    {"Approve", "/approve", "{}", {"CREATED", "UNDER_REVIEW"}, "APPROVED"},
    {"Reject",
     "/reject",
     R"({"rejectionReason":"Too many guests"})",
     {"CREATED", "UNDER_REVIEW", "NEED_EDIT", "NEED_RESCHEDULE"},
     "NOT_APPROVED"},
    {"Cancel",
     "/cancel",
     R"({"cancellationReason":"Trip postponed"})",
     {"CREATED", "UNDER_REVIEW", "NEED_EDIT", "NEED_RESCHEDULE"},
     "CANCELLED"},
    {"RequestEdit", "/request-edit", R"({"message":"Add the agenda"})", {"CREATED", "UNDER_REVIEW"}, "NEED_EDIT"},
    {"RequestReschedule", "/request-reschedule", "{}", {"CREATED", "UNDER_REVIEW"}, "NEED_RESCHEDULE"},
    {"Edit", "", R"({"companyName":"Orbis Edited","status":"UNDER_REVIEW"})", {}, "UNDER_REVIEW"},
};

// For a refusal the status is the one the booking started from, so the same comparison also proves
// that it did not move.
struct Expected {
    unsigned code;
    std::string status;  // after the call
};

// The rules, written out: status operations belong to MANAGER and ADMIN and
// start only from their statuses; an edit belongs to an ADMIN always, to the
// owner while the booking is a draft (CREATED) or changes are requested, and
// to a MANAGER completing a draft; it sends the booking back to review.
Expected expected(const std::string& from, const OperationRule& op, Who who) {
    // Edits are decided by role first. For an APPROVED booking the administrator gets 200 and
    // UNDER_REVIEW, the owner 409, and the manager and the other user 403, with the booking left
    // APPROVED in the refused cases.
    if (op.path.empty()) {
        if (who == Who::admin) return {200, op.to};
        // The owner has the right to edit but not in every status, hence 409 and not 403.
        // NEED_RESCHEDULE is among the refused statuses, although it too waits for a change.
        if (who == Who::owner) return from == "NEED_EDIT" || from == "CREATED" ? Expected{200, op.to} : Expected{409, from};
        if (who == Who::manager && from == "CREATED") return {200, op.to};
        return {403, from};
    }
    // The role is judged before the status. A plain user who tries to approve a CANCELLED booking
    // gets 403, not 409, and so does not learn from the code that the status would also have stood
    // in the way.
    if (who == Who::owner || who == Who::other_user) return {403, from};
    // For a manager or administrator only the start status counts: approving from CREATED gives
    // 200 and APPROVED, approving from NEED_EDIT gives 409 and stays NEED_EDIT.
    const bool allowed = std::find(op.from.begin(), op.from.end(), from) != op.from.end();
    return allowed ? Expected{200, op.to} : Expected{409, from};
}

std::string who_name(Who who) {
    switch (who) {
        case Who::owner: return "Owner";
        case Who::other_user: return "OtherUser";
        case Who::manager: return "Manager";
        case Who::admin: return "Admin";
    }
    return {};
}

using LifeCycleCase = std::tuple<std::string, OperationRule, Who>;

// Takes only WithParamInterface, because Bookings already brings testing::Test; TestWithParam
// would add a second copy of that base.
class BookingLifeCycle : public Bookings, public testing::WithParamInterface<LifeCycleCase> {
protected:
    // A new booking of the owner, brought to `status` the way people would.
    static std::string booking_in(const std::string& status) {
        // A new booking starts as CREATED, so that status needs no step below; every other one is
        // reached through the public operations and never written straight to the database.
        const std::string id(create_booking(api(), as(Who::owner)).at("id").as_string());
        const std::string base = "/api/bookings/" + id;
        // ASSERT_EQ leaves only this lambda, not booking_in. After a failed step the code goes on
        // to the status check at the end, and the test has already been marked as failed.
        auto step = [&](const std::string& path, const std::string& body, const std::string& who) {
            Reply reply = post(base + path, body, who);
            ASSERT_EQ(reply.result_int(), 200) << path << ": " << reply.body();
        };
        // No operation leads directly to UNDER_REVIEW. The manager first asks for an edit, which
        // gives NEED_EDIT, and the owner's PATCH then sends the booking on.
        if (status == "UNDER_REVIEW") {
            step("/request-edit", "{}", as(Who::manager));
            Reply reply = api().call_json(verb::patch, base, R"({"status":"UNDER_REVIEW"})", as(Who::owner));
            EXPECT_EQ(reply.result_int(), 200) << reply.body();
        }
        if (status == "NEED_EDIT") step("/request-edit", "{}", as(Who::manager));
        if (status == "NEED_RESCHEDULE") step("/request-reschedule", "{}", as(Who::manager));
        if (status == "APPROVED") step("/approve", "{}", as(Who::manager));
        if (status == "NOT_APPROVED") step("/reject", R"({"rejectionReason":"No"})", as(Who::manager));
        if (status == "CANCELLED") step("/cancel", R"({"cancellationReason":"No"})", as(Who::manager));
        // Confirms the starting point, so that a broken preparation is not mistaken for a broken
        // rule in the test that follows.
        EXPECT_EQ(fetch(id).at("status"), json::value(status));
        return id;
    }
};

// Runs for 7 statuses, 6 operations and 4 callers, 168 cases in all. Each makes its own booking,
// brings it to the start status, performs one call and compares code and record with what
// expected() computes. A rule changed in the server must be changed there or in operation_rules as
// well.
TEST_P(BookingLifeCycle, AnswersAndMovesAsTheRulesSay) {
    const auto& [from, op, who] = GetParam();
    const std::string id = booking_in(from);
    const json::object before = fetch(id);
    const Expected want = expected(from, op, who);
    const std::string path = "/api/bookings/" + id + op.path;
    Reply reply = op.path.empty() ? api().call_json(verb::patch, path, op.body, as(who)) : post(path, op.body, as(who));
    EXPECT_EQ(reply.result_int(), want.code) << reply.body();
    const json::object after = fetch(id);
    EXPECT_EQ(after.at("status"), json::value(want.status));
    if (want.code != 200) {
        // A refusal explains itself and changes nothing.
        EXPECT_FALSE(std::string(json_of(reply).at("error").as_string()).empty());
        // The whole record is compared, so a refused call that only touched updatedAt or revision
        // would fail here too.
        EXPECT_EQ(after, before);
        return;
    }
    EXPECT_EQ(json_of(reply).at("status"), json::value(want.status));
    // Times are checked for presence only, since their value depends on when the server handled
    // the call.
    if (want.status == "APPROVED") EXPECT_TRUE(after.contains("approvedAt"));
    if (want.status == "NOT_APPROVED") {
        EXPECT_EQ(after.at("rejectionReason"), "Too many guests");
        EXPECT_TRUE(after.contains("rejectedAt"));
    }
    if (want.status == "CANCELLED") {
        EXPECT_EQ(after.at("cancellationReason"), "Trip postponed");
        EXPECT_TRUE(after.contains("cancelledAt"));
    }
    if (op.name == "RequestEdit") EXPECT_EQ(after.at("editRequestMessage"), "Add the agenda");
    if (op.name == "Edit") EXPECT_EQ(after.at("companyName"), "Orbis Edited");
}

INSTANTIATE_TEST_SUITE_P(Table, BookingLifeCycle,
                         testing::Combine(testing::ValuesIn(all_statuses), testing::ValuesIn(operation_rules),
                                          testing::Values(Who::owner, Who::other_user, Who::manager, Who::admin)),
                         [](const auto& info) {
                             // Gives names such as NEED_EDIT_Edit_Owner, which lets a filter
                             // select a single status, operation or caller. The three parts
                             // together keep every name unique.
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param).name + "_"
                                 + who_name(std::get<2>(info.param));
                         });

TEST_F(Bookings, StatusOperationsNeedASessionAndAnExistingBooking) {
    const std::string id(create_booking(api(), as(Who::owner)).at("id").as_string());
    // The last call of this test approves the same booking, so this 401 must have left it in
    // CREATED.
    EXPECT_EQ(post("/api/bookings/" + id + "/approve", "{}", "").result_int(), 401);
    // The unknown ids are sent by callers whose role would be enough, so 404 can only mean that
    // the booking does not exist.
    EXPECT_EQ(post("/api/bookings/no-such-booking/approve", "{}", as(Who::manager)).result_int(), 404);
    EXPECT_EQ(api().call_json(verb::patch, "/api/bookings/no-such-booking", "{}", as(Who::admin)).result_int(), 404);
    // An approval without a body at all is the same as an empty object.
    EXPECT_EQ(post("/api/bookings/" + id + "/approve", "", as(Who::manager)).result_int(), 200);
}

TEST_F(Bookings, AConflictSaysWhyInWords) {
    const std::string id(create_booking(api(), as(Who::owner)).at("id").as_string());
    ASSERT_EQ(post("/api/bookings/" + id + "/approve", "{}", as(Who::manager)).result_int(), 200);
    Reply again = post("/api/bookings/" + id + "/approve", "{}", as(Who::manager));
    EXPECT_EQ(again.result_int(), 409);
    // The full sentence is compared, so its wording is part of what the server promises. Statuses
    // appear in their readable form, "Under Review" and not UNDER_REVIEW.
    EXPECT_EQ(json_of(again).at("error"),
              "This booking cannot be approved because it is Approved; only bookings that are Created or Under "
              "Review can.");
}

// ---- checks of request bodies ------------------------------------------------

struct BadBodyCase {
    // `value` is JSON source that gets parsed, so a text needs its own quotes inside the literal:
    // R"("25:00")" is the text 25:00, while 42 is a number.
    std::string name;
    std::string key;  // replaced in the valid body ("" for the raw bodies)
    std::string value;  // JSON; "-" removes the key
    std::string message;  // part of the answer
};

// Each row spoils one field of an otherwise valid body, or replaces the body as a whole.
// ImpossibleDate and MonthThirteen have the right shape but name no real day, so matching a
// pattern would not refuse them. EndBeforeStart works only while booking_body() starts later than
// 11 March 2031. Messages about attendees carry the index of the entry, counted from 0.
const BadBodyCase bad_bodies[] = {
    {"MissingDate", "date", "-", "\"date\" is required"},
    {"NullDate", "date", "null", "\"date\" is required"},
    {"ImpossibleDate", "date", R"("2031-02-30")", "\"date\" must be a date in the form yyyy-MM-dd"},
    {"DateInAnotherForm", "date", R"("12/03/2031")", "\"date\" must be a date"},
    {"DateNotText", "date", "20310312", "\"date\" must be a date"},
    {"MonthThirteen", "endDate", R"("2031-13-01")", "\"endDate\" must be a date"},
    {"EndBeforeStart", "endDate", R"("2031-03-11")", "\"endDate\" cannot be before"},
    {"MissingStartTime", "startTime", "-", "\"startTime\" is required"},
    {"HourTwentyFive", "startTime", R"("25:00")", "\"startTime\" must be a time of day in the form HH:mm"},
    {"MinuteSixty", "startTime", R"("14:60")", "\"startTime\" must be a time"},
    {"TimeWithoutColon", "startTime", R"("1400")", "\"startTime\" must be a time"},
    {"MissingDuration", "duration", "-", "\"duration\" is required"},
    {"UnknownDuration", "duration", R"("TEN_HOURS")", "\"duration\" must be one of ONE_HOUR"},
    {"LowerCaseDuration", "duration", R"("two_hours")", "\"duration\" must be one of"},
    {"UnknownVisitType", "visitType", R"("SPACE_WALK")", "\"visitType\" must be one of QUORIN_TOUR"},
    {"UnknownEngagementType", "engagementType", R"("PICNIC")", "\"engagementType\" must be one of"},
    {"UnknownVertical", "vertical", R"("FARMING")", "\"vertical\" must be one of BFSI"},
    {"UnknownOrganizationType", "organizationType", R"("CLUB")", "\"organizationType\" must be one of"},
    {"UnknownAudience", "targetAudience", R"(["EXECUTIVES","ALIENS"])", "\"targetAudience\" may hold only"},
    {"AudienceNotAList", "targetAudience", R"("EXECUTIVES")", "\"targetAudience\" must be a list"},
    {"UnknownEventType", "eventType", R"("FAIR")", "\"eventType\" must be one of ZELVAN or PARTNER"},
    {"UnknownDealStatus", "dealStatus", R"("LOST")", "\"dealStatus\" must be one of SWON or WON"},
    {"ZeroAttendeesExpected", "expectedAttendees", "0", "\"expectedAttendees\" must be from 1"},
    {"FractionOfDays", "totalDays", "1.5", "\"totalDays\" must be a whole number"},
    {"NegativeBuffer", "bufferBefore", "-1", "\"bufferBefore\" must be from 0"},
    {"FlagAsText", "attachHeadApproval", R"("yes")", "\"attachHeadApproval\" must be true or false"},
    {"CompanyNotText", "companyName", "42", "\"companyName\" must be text"},
    {"AnswersNotAnObject", "questionnaireAnswers", "[1]", "\"questionnaireAnswers\" must be a JSON object"},
    {"AttachmentsNotTexts", "attachments", "[1]", "\"attachments\" must be a list of texts"},
    {"AttendeesNotAList", "attendees", "{}", "\"attendees\" must be a list"},
    {"AttendeeNotAnObject", "attendees", R"(["Ana"])", "\"attendees[0]\" must be an object"},
    {"AttendeeWithoutName", "attendees", R"([{"email":"a@b.example"}])", "\"attendees[0].name\" is required"},
    {"AttendeeBlankName", "attendees", R"([{"name":"  ","email":"a@b.example"}])", "\"attendees[0].name\" cannot be blank"},
    {"AttendeeWithoutEmail", "attendees", R"([{"name":"Ana"}])", "\"attendees[0].email\" is required"},
    {"AttendeeBadEmail", "attendees", R"([{"name":"Ana","email":"ana"}])", "\"attendees[0].email\" must be an e-mail"},
    {"AttendeeUnknownSupporter", "attendees", R"([{"name":"Ana","email":"a@b.example","zelvanSupporter":"FAN"}])",
     "\"attendees[0].zelvanSupporter\" must be one of SUPPORTER"},
    {"AttendeeYearsAsText", "attendees", R"([{"name":"Ana","email":"a@b.example","yearsWorkingWithZelvan":"3"}])",
     "\"attendees[0].yearsWorkingWithZelvan\" must be a whole number"},
    {"Saturday", "date", R"("2035-01-06")", "Visits take place on weekdays; Saturday 6 January 2035 is a Saturday"},
    {"Sunday", "date", R"("2035-01-07")", "Sunday 7 January 2035"},
    {"PastDay", "date", R"("2020-03-11")", "Wednesday 11 March 2020 has passed"},
    {"StartAfterHours", "startTime", R"("18:00")", "18:00 is outside the venue's hours"},
    {"StartBeforeOpening", "startTime", R"("07:30")", "A visit starts between 09:00 and 17:00"},
    {"NotJson", "", "{\"date\": ", "JSON"},
    {"JsonArray", "", "[]", "JSON object"},
    {"EmptyBody", "", "", ""},
};

class BookingBodies : public Bookings, public testing::WithParamInterface<BadBodyCase> { };

TEST_P(BookingBodies, AreRefusedWith400AndNothingIsWritten) {
    const auto& c = GetParam();
    std::string text;
    if (c.key.empty()) {
        text = c.value;
    } else {
        // Starting from a complete body leaves the changed key as the only possible reason for the
        // refusal.
        json::object body = booking_body();
        if (c.value == "-")
            body.erase(c.key);
        else
            body[c.key] = json::parse(c.value);
        text = json::serialize(body);
    }
    // Counted right before the request and again after it, because earlier tests of the suite have
    // left bookings behind.
    const std::size_t before = booking_count();
    Reply reply = post("/api/bookings", text, as(Who::owner));
    EXPECT_EQ(reply.result_int(), 400) << reply.body();
    const std::string message(json_of(reply).at("error").as_string());
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_EQ(booking_count(), before);

    // The same content as an edit of an existing booking changes nothing either.
    if (c.key.empty() || c.value == "-" || c.value == "null") return;
    // An edit sends only the fields it changes, so a missing key is no mistake in one; those rows,
    // the null row and the raw bodies have already returned. The administrator edits because that
    // role may do so in any status, which rules out 403 and 409.
    json::object created = create_booking(api(), as(Who::admin));
    const std::string id(created.at("id").as_string());
    Reply edit = api().call_json(verb::patch, "/api/bookings/" + id, json::serialize(json::object{{c.key, json::parse(c.value)}}),
                                 as(Who::admin));
    EXPECT_EQ(edit.result_int(), 400) << edit.body();
    // Comparing with the answer to the creation relies on both calls returning the same record,
    // including revision and updatedAt.
    EXPECT_EQ(fetch(id), created);
}

INSTANTIATE_TEST_SUITE_P(Table, BookingBodies, testing::ValuesIn(bad_bodies), [](const auto& info) { return info.param.name; });

struct BadOperationCase {
    std::string name;
    // Holds just the end of the path, such as "/reject". When it is empty, the test sends a PATCH
    // to the booking itself.
    std::string method_path;  // "POST /reject" etc., after the booking's path
    std::string body;
    std::string message;
};

// All these operations may start from CREATED, the status of a new booking, so only the body can
// cause the refusal. The "\n\t" in the raw literal is decoded by the JSON parser into whitespace,
// which counts as blank. APPROVED is a real status but not one an edit may set, hence a different
// message from the one for DONE.
const BadOperationCase bad_operations[] = {
    {"RejectWithoutReason", "/reject", "{}", "reason"},
    {"RejectWithBlankReason", "/reject", R"({"rejectionReason":"   "})", "reason"},
    {"RejectWithReasonNotText", "/reject", R"({"rejectionReason":5})", "\"rejectionReason\" must be text"},
    {"CancelWithoutReason", "/cancel", "{}", "reason"},
    {"CancelWithBlankReason", "/cancel", R"({"cancellationReason":"\n\t"})", "reason"},
    {"RequestEditWithMessageNotText", "/request-edit", R"({"message":[]})", "\"message\" must be text"},
    {"ApproveWithArrayBody", "/approve", "[]", "JSON object"},
    {"EditToAnotherStatus", "", R"({"status":"APPROVED"})", "UNDER_REVIEW"},
    {"EditToUnknownStatus", "", R"({"status":"DONE"})", "\"status\" must be a booking status"},
};

class BookingOperationBodies : public Bookings, public testing::WithParamInterface<BadOperationCase> { };

TEST_P(BookingOperationBodies, AreRefusedWith400AndTheBookingStaysAsItWas) {
    const auto& c = GetParam();
    const json::object created = create_booking(api(), as(Who::owner));
    const std::string path = "/api/bookings/" + std::string(created.at("id").as_string()) + c.method_path;
    // Both callers hold the role their request needs, an administrator for the edit and a manager
    // for the operations, so 403 cannot hide the check of the body.
    Reply reply = c.method_path.empty() ? api().call_json(verb::patch, path, c.body, as(Who::admin))
                                        : post(path, c.body, as(Who::manager));
    EXPECT_EQ(reply.result_int(), 400) << reply.body();
    EXPECT_NE(error_of(reply).find(c.message), std::string::npos) << reply.body();
    EXPECT_EQ(fetch(std::string(created.at("id").as_string())), created);
}

INSTANTIATE_TEST_SUITE_P(Table, BookingOperationBodies, testing::ValuesIn(bad_operations),
                         [](const auto& info) { return info.param.name; });

struct BadQueryCase {
    std::string name;
    std::string query;
    std::string message;
};

// A filter that cannot be understood must be refused and not ignored; otherwise the caller would
// get a full list and take it for a filtered one. Status names are case-sensitive, as the last row
// shows.
const BadQueryCase bad_queries[] = {
    {"MonthWithDay", "?month=2031-03-01", "\"month\" must be a month in the form yyyy-MM"},
    {"MonthThirteen", "?month=2031-13", "\"month\""},
    {"MonthWords", "?month=March", "\"month\""},
    {"UnknownStatus", "?status=DONE", "\"DONE\" is not a booking status"},
    {"LowerCaseStatus", "?status=approved", "is not a booking status"},
};

class BookingQueries : public Bookings, public testing::WithParamInterface<BadQueryCase> { };

// Sent by a manager, who may list all bookings, so the filter is the only thing that can be
// refused.
TEST_P(BookingQueries, AreRefusedWith400) {
    Reply reply = api().call(verb::get, "/api/bookings" + GetParam().query, std::nullopt, as(Who::manager));
    EXPECT_EQ(reply.result_int(), 400);
    EXPECT_NE(error_of(reply).find(GetParam().message), std::string::npos) << reply.body();
}

INSTANTIATE_TEST_SUITE_P(Table, BookingQueries, testing::ValuesIn(bad_queries), [](const auto& info) { return info.param.name; });

// ---- the record and who sees it ---------------------------------------------

TEST_F(Bookings, ANewBookingComesBackWithEveryFieldItWasGivenAndTheServerKeptOnes) {
    // What is not set in this test comes from booking_body(), and the values expected below must
    // be kept in step with it.
    json::object body = booking_body("Record Check Ltd");
    body["date"] = "2031-04-02T00:00:00.000Z";  // an instant is taken by its date
    // With these two keys removed the server has to fill in its defaults, expected below as
    // QUORIN_TOUR and 1.
    body.erase("visitType");
    body.erase("totalDays");
    body["status"] = "APPROVED";  // not the caller's to choose
    const json::object booking = create_booking(api(), as(Who::owner), body);
    // The creator's id is taken from the session's own account, to show that createdById follows
    // the caller and not the body.
    const json::object me = json_of(api().call(verb::get, "/api/auth/me", std::nullopt, as(Who::owner))).at("user").as_object();

    EXPECT_EQ(booking.at("status"), "CREATED");
    EXPECT_EQ(booking.at("createdById"), me.at("id"));
    EXPECT_EQ(booking.at("date"), "2031-04-02T00:00:00.000Z");
    EXPECT_EQ(booking.at("startTime"), "14:00");
    EXPECT_EQ(booking.at("visitType"), "QUORIN_TOUR");
    EXPECT_EQ(booking.at("totalDays"), 1);
    EXPECT_EQ(booking.at("bufferBefore"), 0);
    EXPECT_EQ(booking.at("companyName"), "Record Check Ltd");
    EXPECT_EQ(booking.at("targetAudience"), json::parse(R"(["EXECUTIVES","TECHNICAL_TEAM"])"));
    EXPECT_EQ(booking.at("questionnaireAnswers"), json::parse(R"({"q1":"yes","q2":3})"));
    EXPECT_EQ(booking.at("requiresAlignmentCall"), true);
    EXPECT_EQ(booking.at("attachHeadApproval"), false);
    EXPECT_EQ(booking.at("attachments"), json::parse(R"(["/uploads/a.pdf"])"));
    // A record that was never changed has equal times and revision 0; the edit test below builds
    // on that 0.
    EXPECT_EQ(booking.at("createdAt"), booking.at("updatedAt"));
    EXPECT_EQ(booking.at("revision"), 0);
    // Fields without a value are left out of the answer instead of being sent as null. The same
    // holds for attendees further down.
    EXPECT_FALSE(booking.contains("approvedAt"));
    EXPECT_FALSE(booking.contains("endDate"));

    const auto& attendees = booking.at("attendees").as_array();
    // Fatal, because the lines after it index both entries.
    ASSERT_EQ(attendees.size(), 2u);
    EXPECT_EQ(attendees[0].at("name"), "Ana Lima");
    EXPECT_EQ(attendees[0].at("yearsWorkingWithZelvan"), 3);
    EXPECT_EQ(attendees[0].at("zelvanSupporter"), "SUPPORTER");
    EXPECT_FALSE(attendees[0].as_object().contains("position"));
    EXPECT_FALSE(attendees[1].as_object().contains("yearsWorkingWithZelvan"));
    EXPECT_NE(attendees[0].at("id"), attendees[1].at("id"));
    // A later read must equal the answer to the creation. Other tests depend on this when they
    // compare fetch() with the record they created.
    EXPECT_EQ(fetch(std::string(booking.at("id").as_string())), booking);
}

TEST_F(Bookings, AnEditReplacesTheAttendeesOnlyWhenItNamesThem) {
    const json::object created = create_booking(api(), as(Who::owner));
    const std::string path = "/api/bookings/" + std::string(created.at("id").as_string());
    // A null clears a field, while a field that is left out keeps its value. Comparing the
    // attendees as a whole below also shows that their ids survive an edit that does not mention
    // them.
    Reply reply = api().call_json(verb::patch, path, R"({"venue":"Hall B","additionalNotes":null})", as(Who::admin));
    ASSERT_EQ(reply.result_int(), 200) << reply.body();
    json::object after = json_of(reply).as_object();
    EXPECT_EQ(after.at("venue"), "Hall B");
    EXPECT_FALSE(after.contains("additionalNotes"));
    EXPECT_EQ(after.at("attendees"), created.at("attendees"));
    // Every change counts, so a calendar program replaces its copy of the event.
    const std::int64_t first_revision = after.at("revision").as_int64();
    // Only growth is checked, not the step, so the server may raise the revision by more than one
    // in an edit.
    EXPECT_GT(first_revision, 0);

    // The new list takes the place of the old one and is not merged into it: two attendees before,
    // one after.
    reply = api().call_json(verb::patch, path, R"({"attendees":[{"name":"Cy Noor","email":"cy@x.example"}]})", as(Who::admin));
    ASSERT_EQ(reply.result_int(), 200) << reply.body();
    after = json_of(reply).as_object();
    ASSERT_EQ(after.at("attendees").as_array().size(), 1u);
    EXPECT_EQ(after.at("attendees").as_array()[0].at("name"), "Cy Noor");
    EXPECT_GT(after.at("revision").as_int64(), first_revision);
}

TEST_F(Bookings, AUserListsOwnBookingsAndReviewersListEveryone) {
    const json::object mine = create_booking(api(), as(Who::owner), booking_body("Owner Co"));
    const json::object theirs = create_booking(api(), as(Who::other_user), booking_body("Other Co"));
    // Collects the ids one caller sees for one query. The parsed answer is kept in a variable
    // because the loop refers into it.
    auto ids = [](const std::string& who, const std::string& query) {
        Reply reply = api().call(verb::get, "/api/bookings" + query, std::nullopt, who);
        EXPECT_EQ(reply.result_int(), 200) << reply.body();
        std::vector<std::string> list;
        const json::value answer = json_of(reply);
        for (const auto& b : answer.at("bookings").as_array()) list.emplace_back(b.at("id").as_string());
        return list;
    };
    auto has = [](const std::vector<std::string>& list, const json::object& booking) {
        return std::find(list.begin(), list.end(), std::string(booking.at("id").as_string())) != list.end();
    };
    const auto owner_sees = ids(as(Who::owner), "");
    EXPECT_TRUE(has(owner_sees, mine));
    EXPECT_FALSE(has(owner_sees, theirs));
    for (Who reviewer : {Who::manager, Who::admin}) {
        const auto all = ids(as(reviewer), "");
        EXPECT_TRUE(has(all, mine));
        EXPECT_TRUE(has(all, theirs));
    }
    // Month and status filters, alone and together.
    const std::string month = std::string(mine.at("date").as_string()).substr(0, 7);
    // Picks another month of the same year: 2031-03 gives 2031-12, and 2031-12 gives 2031-11. Both
    // differ from the booking's month whatever date it was given.
    const std::string other_month = month.substr(0, 5) + (month.substr(5) == "12" ? "11" : "12");
    EXPECT_TRUE(has(ids(as(Who::manager), "?month=" + month), mine));
    EXPECT_FALSE(has(ids(as(Who::manager), "?month=" + other_month), mine));
    EXPECT_TRUE(has(ids(as(Who::manager), "?status=CREATED"), mine));
    // Month and status must both match, so the right month with the wrong status finds nothing.
    // Several statuses separated by commas are alternatives, as the next line shows.
    EXPECT_FALSE(has(ids(as(Who::manager), "?month=" + month + "&status=APPROVED"), mine));
    EXPECT_TRUE(has(ids(as(Who::manager), "?status=APPROVED,CREATED"), mine));
    // The demo bookings are all in the coming months and nowhere in the test's years.
    EXPECT_GE(ids(as(Who::manager), "").size(), 14u);
}

// The four days run from Friday 30 May to Monday 2 June 2031, both ends counted. Each month must
// list the booking, so the filter has to look at the whole span and not just at the start date.
TEST_F(Bookings, ABookingSpanningTwoMonthsIsInBoth) {
    json::object body = booking_body();
    body["date"] = "2031-05-30";
    body["endDate"] = "2031-06-02";
    body["totalDays"] = 4;
    const std::string id(create_booking(api(), as(Who::owner), body).at("id").as_string());
    for (const std::string month : {"2031-05", "2031-06"}) {
        Reply reply = api().call(verb::get, "/api/bookings?month=" + month, std::nullopt, as(Who::owner));
        const json::value answer = json_of(reply);
        const auto& list = answer.at("bookings").as_array();
        EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const json::value& b) { return b.at("id").as_string() == id; }))
            << month;
    }
}

struct OpenCase {
    std::string name;
    Who who;
    unsigned status;
};

const OpenCase open_cases[] = {
    {"Owner", Who::owner, 200},
    {"OtherUser", Who::other_user, 403},
    {"Manager", Who::manager, 200},
    {"Admin", Who::admin, 200},
};

class BookingOpen : public Bookings, public testing::WithParamInterface<OpenCase> { };

TEST_P(BookingOpen, IsForTheOwnerAndReviewers) {
    const std::string id(create_booking(api(), as(Who::owner)).at("id").as_string());
    Reply reply = api().call(verb::get, "/api/bookings/" + id, std::nullopt, as(GetParam().who));
    EXPECT_EQ(reply.result_int(), GetParam().status) << reply.body();
    // The same existing id without a session gives 401, which separates "not signed in" from the
    // 403 for a signed-in stranger.
    EXPECT_EQ(api().call(verb::get, "/api/bookings/" + id).result_int(), 401);
}

INSTANTIATE_TEST_SUITE_P(Table, BookingOpen, testing::ValuesIn(open_cases), [](const auto& info) { return info.param.name; });

// The refused attempts come first and the booking must survive them, or the administrator's delete
// would not give 200. The final 404 goes to someone who may open every booking, so it means that
// the record is gone and not that it is hidden.
TEST_F(Bookings, OnlyAnAdministratorDeletes) {
    const std::string id(create_booking(api(), as(Who::owner)).at("id").as_string());
    EXPECT_EQ(api().call(verb::delete_, "/api/bookings/" + id, std::nullopt, as(Who::owner)).result_int(), 403);
    EXPECT_EQ(api().call(verb::delete_, "/api/bookings/" + id, std::nullopt, as(Who::manager)).result_int(), 403);
    EXPECT_EQ(api().call(verb::delete_, "/api/bookings/" + id, std::nullopt, as(Who::admin)).result_int(), 200);
    EXPECT_EQ(api().call(verb::get, "/api/bookings/" + id, std::nullopt, as(Who::admin)).result_int(), 404);
}

}  // namespace
}  // namespace nimbrel::test

namespace nimbrel::test {
namespace {

// ---- availability -----------------------------------------------------------

struct DayCase {
    // `morning` and `afternoon` say whether that period is still free, not whether it is booked.
    std::string name;
    std::string day;
    bool morning;
    bool afternoon;
};

// Made in SetUpTestSuite: a tour on Thursday the 8th at 14:00, a full day on
// the 9th, a cancelled full day on Monday the 12th, a three-day engagement from
// the 14th.
const DayCase day_cases[] = {
    {"AfternoonTour", "2032-07-08", true, false},          {"FullDay", "2032-07-09", false, false},
    {"CancelledFullDayFreesIt", "2032-07-12", true, true}, {"NothingBooked", "2032-07-13", true, true},
    {"MultiDayFirstDay", "2032-07-14", false, false},      {"MultiDayLastDay", "2032-07-16", false, false},
    {"DayAfterMultiDay", "2032-07-17", true, true},
};

// Its bookings are made once for the whole suite and only read by the tests, so the rows can run
// in any order.
class Availability : public Bookings, public testing::WithParamInterface<DayCase> {
protected:
    static void SetUpTestSuite() {
        // Has to come first: it starts the server and creates the other user who asks the
        // questions below.
        Bookings::SetUpTestSuite();
        auto make = [](const std::string& date, const std::string& time, const std::string& duration, int days) {
            json::object body = booking_body("Slot Holder " + date);
            body["date"] = date;
            body["startTime"] = time;
            body["duration"] = duration;
            body["totalDays"] = days;
            // The end date fits only an engagement that begins on the 14th: 3 days give 13 + 3 =
            // 16, so it covers the 14th, 15th and 16th. Another start day needs another formula.
            if (days > 1) body["endDate"] = "2032-07-" + std::to_string(13 + days);
            return std::string(create_booking(api(), token("user"), body).at("id").as_string());
        };
        make("2032-07-08", "14:00", "TWO_HOURS", 1);
        make("2032-07-09", "09:00", "EIGHT_HOURS", 1);
        const std::string cancelled = make("2032-07-12", "09:00", "EIGHT_HOURS", 1);
        make("2032-07-14", "09:00", "EIGHT_HOURS", 3);
        // The answer is not checked here. If the cancellation failed, the row
        // CancelledFullDayFreesIt would show it, since the 12th would still be taken.
        api().call_json(verb::post, "/api/bookings/" + cancelled + "/cancel", R"({"cancellationReason":"Off"})",
                        token("manager"));
    }
};

// Asks as a user who owns none of the bookings, so the same answer shows both the free periods and
// the redaction. For 2032-07-08 the 14:00 tour leaves the morning free and the afternoon taken:
// isFull is false and availablePeriods has one entry. The free 17th is a Saturday, so this answer
// reflects bookings and not the weekday rule.
TEST_P(Availability, ShowsWhichPeriodsOfTheDayAreFree) {
    const auto& c = GetParam();
    Reply reply = api().call(verb::get, "/api/bookings/availability/" + c.day + "?visitType=QUORIN_TOUR", std::nullopt,
                             as(Who::other_user));
    ASSERT_EQ(reply.result_int(), 200) << reply.body();
    const json::value day = json_of(reply);
    EXPECT_EQ(day.at("date"), json::value(c.day));
    const auto& periods = day.at("allPeriods").as_array();
    // Fatal, because both entries are indexed below; the morning is expected first.
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_EQ(periods[0].at("period"), "MORNING");
    EXPECT_EQ(periods[0].at("startTime"), "09:00");
    EXPECT_EQ(periods[0].at("available"), c.morning);
    EXPECT_EQ(periods[1].at("startTime"), "14:00");
    EXPECT_EQ(periods[1].at("available"), c.afternoon);
    EXPECT_EQ(day.at("isFull"), !c.morning && !c.afternoon);
    // Each free period converts to 1, so the sum is the expected number of entries: 0, 1 or 2.
    EXPECT_EQ(day.at("availablePeriods").as_array().size(), std::size_t(c.morning) + std::size_t(c.afternoon));
    // Someone else's bookings of that day come redacted.
    for (const auto& booking : day.at("existingBookings").as_array()) {
        EXPECT_FALSE(booking.as_object().contains("companyName"));
        EXPECT_FALSE(booking.as_object().contains("attendees"));
        EXPECT_TRUE(booking.as_object().contains("startTime"));
    }
    // The list is empty exactly when both periods are free, which means that the cancelled booking
    // of the 12th must not be listed either.
    EXPECT_EQ(day.at("existingBookings").as_array().empty(), c.morning && c.afternoon);
}

INSTANTIATE_TEST_SUITE_P(Table, Availability, testing::ValuesIn(day_cases), [](const auto& info) { return info.param.name; });

struct AvailabilityCallCase {
    std::string name;
    std::string path;
    Who who;
    unsigned status;
};

// The reviewers' list is closed to users, while the general one is open to them. For a single day
// the visit type may be left out, but an unknown one is refused and not ignored.
const AvailabilityCallCase availability_calls[] = {
    {"ListForUser", "/api/bookings/availability", Who::other_user, 200},
    {"ListForReviewersAsUser", "/api/bookings/availability-admin", Who::owner, 403},
    {"ListForReviewersAsManager", "/api/bookings/availability-admin", Who::manager, 200},
    {"ListForReviewersAsAdmin", "/api/bookings/availability-admin", Who::admin, 200},
    {"DayInAnotherForm", "/api/bookings/availability/08-07-2032", Who::owner, 400},
    {"ImpossibleDay", "/api/bookings/availability/2032-02-30", Who::owner, 400},
    {"UnknownVisitType", "/api/bookings/availability/2032-07-08?visitType=PICNIC", Who::owner, 400},
    {"WithoutVisitType", "/api/bookings/availability/2032-07-08", Who::owner, 200},
};

class AvailabilityCalls : public Bookings, public testing::WithParamInterface<AvailabilityCallCase> { };

TEST_P(AvailabilityCalls, AnswerAsExpected) {
    Reply reply = api().call(verb::get, GetParam().path, std::nullopt, as(GetParam().who));
    EXPECT_EQ(reply.result_int(), GetParam().status) << reply.body();
    // Repeats every path without a session. Rows with a malformed day or visit type give 401 here
    // as well, so the session is checked before the input.
    EXPECT_EQ(api().call(verb::get, GetParam().path).result_int(), 401);
}

INSTANTIATE_TEST_SUITE_P(Table, AvailabilityCalls, testing::ValuesIn(availability_calls),
                         [](const auto& info) { return info.param.name; });

TEST_F(Bookings, TheCalendarListHidesOtherPeoplesDetailsFromUsers) {
    const json::object mine = create_booking(api(), as(Who::owner), booking_body("Hidden Detail SA"));
    // Gives one caller's view of the booking, or an empty object if it is not listed; at("date")
    // below would then throw and fail the test.
    auto find = [&](Who who) {
        Reply reply = api().call(verb::get, "/api/bookings/availability", std::nullopt, as(who));
        const json::value answer = json_of(reply);
        for (const auto& b : answer.at("bookings").as_array())
            if (b.at("id") == mine.at("id")) return b.as_object();
        return json::object{};
    };
    // Owner and manager must get the complete record, equal to the answer to the creation in every
    // field.
    EXPECT_EQ(find(Who::owner), mine);
    EXPECT_EQ(find(Who::manager), mine);
    const json::object seen = find(Who::other_user);
    EXPECT_EQ(seen.at("date"), mine.at("date"));
    EXPECT_FALSE(seen.contains("companyName"));
    // The creator's id is held back as well, since it would tell a stranger who made the booking.
    EXPECT_FALSE(seen.contains("createdById"));
}

// ---- a booking holds its slot ------------------------------------------------

struct SlotCase {
    // Must be unique, also because day_of_case() finds the row by this name; two rows sharing one
    // would land in the same week and meet each other.
    std::string name;
    // The booking already there: start, duration, total days, buffer days before and after.
    std::string held_start, held_duration;
    int held_days, held_before, held_after;
    // The request: its day (offset in days from the held booking's date), start, duration and buffer days before.
    int offset;
    std::string start, duration;
    // When above 0, the refusal is also expected to mention preparation, so use it only in rows
    // where the request's own buffer day causes the conflict.
    int before;
    unsigned code;
    std::string message;  // part of a refusal
};

// The held booking is on a Wednesday (2036-01-09 for the first case, a week
// later for each next one); offsets stay on weekdays.
const SlotCase slot_cases[] = {
    {"SameAfternoonTour", "14:00", "TWO_HOURS", 1, 0, 0, 0, "14:00", "TWO_HOURS", 0, 409,
     "The afternoon of Wednesday 9 January 2036 is already booked. Please choose another period or day."},
    {"MorningBesideAfternoonTour", "14:00", "TWO_HOURS", 1, 0, 0, 0, "09:00", "TWO_HOURS", 0, 201, ""},
    {"FullDayOverAfternoonTour", "14:00", "TWO_HOURS", 1, 0, 0, 0, "09:00", "EIGHT_HOURS", 0, 409, "The afternoon of Wednesday"},
    {"TourOnAFullDay", "09:00", "EIGHT_HOURS", 1, 0, 0, 0, "14:00", "TWO_HOURS", 0, 409, "The afternoon of Wednesday"},
    {"TourRunningIntoTheAfternoon", "14:00", "TWO_HOURS", 1, 0, 0, 0, "12:00", "TWO_HOURS", 0, 409, "The afternoon of Wednesday"},
    {"NextDayIsFree", "09:00", "EIGHT_HOURS", 1, 0, 0, 1, "09:00", "EIGHT_HOURS", 0, 201, ""},
    {"SecondDayOfAThreeDayEngagement", "09:00", "EIGHT_HOURS", 3, 0, 0, 1, "14:00", "TWO_HOURS", 0, 409,
     "The afternoon of Thursday"},
    {"BufferDayAfterIsHeld", "09:00", "EIGHT_HOURS", 1, 0, 1, 1, "09:00", "TWO_HOURS", 0, 409, "The morning of Thursday"},
    {"BufferDayBeforeIsHeld", "09:00", "EIGHT_HOURS", 1, 2, 0, -2, "14:00", "TWO_HOURS", 0, 409, "The afternoon of Monday"},
    {"OwnBufferDayIsTaken", "14:00", "TWO_HOURS", 1, 0, 0, 1, "09:00", "EIGHT_HOURS", 1, 409, "The afternoon of Wednesday"},
};

class SlotHolding : public Bookings, public testing::WithParamInterface<SlotCase> {
protected:
    // Each case on a week of its own, so cases never meet.
    static std::string day_of_case(int offset) {
        using namespace std::chrono;
        // The row's position decides its week, so a row added in the middle moves the later ones.
        // The first row must stay first, because its message names 9 January 2036.
        const auto found = std::find_if(std::begin(slot_cases), std::end(slot_cases),
                                        [](const SlotCase& c) { return c.name == GetParam().name; });
        const auto index = static_cast<int>(found - std::begin(slot_cases));
        // Day arithmetic carries over month ends. SecondDayOfAThreeDayEngagement has index 6 and
        // offset 1: 9 January plus 42 days is Wednesday 20 February 2036, and one more day is
        // Thursday the 21st, the weekday its message names.
        const sys_days day = sys_days{year{2036} / January / 9} + weeks(index) + days(offset);
        const year_month_day ymd{day};
        char text[16];
        // The parts are converted explicitly because snprintf cannot take the chrono types. The
        // text needs 10 characters and a terminator, which fit in 16.
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                      static_cast<unsigned>(ymd.day()));
        return text;
    }
};

TEST_P(SlotHolding, RefusesATakenSlotNamingItsDayAndPeriod) {
    const auto& c = GetParam();
    json::object held = booking_body("Holder " + c.name);
    held["date"] = day_of_case(0);
    held["startTime"] = c.held_start;
    held["duration"] = c.held_duration;
    // No end date is set, so in the three-day row the second day can be held only through
    // totalDays.
    held["totalDays"] = c.held_days;
    held["bufferBefore"] = c.held_before;
    held["bufferAfter"] = c.held_after;
    create_booking(api(), as(Who::owner), held);

    json::object request = booking_body("Request " + c.name);
    request["date"] = day_of_case(c.offset);
    request["startTime"] = c.start;
    request["duration"] = c.duration;
    request["bufferBefore"] = c.before;
    // Counted after the held booking was stored, so it must stay the same when the request is
    // refused.
    const std::size_t before = booking_count();
    // Another account sends the request: a slot is taken for everyone, not just for the user who
    // holds it.
    Reply reply = api().call(verb::post, "/api/bookings", json::value(request), as(Who::other_user));
    EXPECT_EQ(reply.result_int(), c.code) << reply.body();
    if (c.code == 409) {
        EXPECT_EQ(booking_count(), before);
        const std::string error = error_of(reply);
        // rfind with position 0 matches only at the start, so the message must open with the
        // period and the day.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_NE(error.find("is already booked"), std::string::npos) << error;
        // A taken day that the request needs only for preparation says so.
        EXPECT_EQ(error.find("for preparation") != std::string::npos, c.before > 0) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SlotHolding, testing::ValuesIn(slot_cases), [](const auto& info) { return info.param.name; });

TEST_F(Bookings, ACancelledBookingFreesItsSlotAndAMoveIntoATakenOneIsRefused) {
    json::object first = booking_body("First Slot Co");
    // The first booking's day is reused on purpose for the second, which differs in nothing else
    // that affects the slot.
    const std::string day(first.at("date").as_string());
    const std::string first_id(create_booking(api(), as(Who::owner), first).at("id").as_string());
    json::object second = booking_body("Second Slot Co");
    second["date"] = day;
    Reply taken = api().call(verb::post, "/api/bookings", json::value(second), as(Who::owner));
    EXPECT_EQ(taken.result_int(), 409) << taken.body();

    ASSERT_EQ(post("/api/bookings/" + first_id + "/cancel", R"({"cancellationReason":"Moved"})", as(Who::manager)).result_int(),
              200);
    // The very body that was refused above must be accepted once the first booking is cancelled,
    // with no other change in between.
    const std::string second_id(create_booking(api(), as(Who::owner), second).at("id").as_string());

    // An administrator moving another booking onto that afternoon is refused, and the booking stays where it was.
    const json::object third = create_booking(api(), as(Who::owner), booking_body("Third Slot Co"));
    const std::string third_id(third.at("id").as_string());
    // Only the date is sent; the booking keeps its start time, so the check has to combine the new
    // day with the stored time to find the conflict in the afternoon.
    Reply move = api().call(verb::patch, "/api/bookings/" + third_id, json::value(json::object{{"date", day}}), as(Who::admin));
    EXPECT_EQ(move.result_int(), 409) << move.body();
    EXPECT_NE(error_of(move).find("The afternoon of "), std::string::npos);
    EXPECT_EQ(fetch(third_id).at("date"), third.at("date"));
    // Moving it to the free morning of that day works; editing a booking in place never meets itself.
    Reply morning = api().call(verb::patch, "/api/bookings/" + third_id,
                               json::value(json::object{{"date", day}, {"startTime", "09:00"}}), as(Who::admin));
    EXPECT_EQ(morning.result_int(), 200) << morning.body();
    Reply in_place = api().call(verb::patch, "/api/bookings/" + second_id, json::value(json::object{{"startTime", "14:30"}}),
                                as(Who::admin));
    EXPECT_EQ(in_place.result_int(), 200) << in_place.body();
}

// Eight equal requests are sent at the same time. If the server looked for a free slot and stored
// the booking in two separate steps, two requests could both find it free and more than one would
// succeed.
TEST_F(Bookings, OfSimultaneousRequestsForOneFreeSlotExactlyOneSucceeds) {
    const json::object body = booking_body("Race Co");
    constexpr int requests = 8;
    // Declared after `body`, which the threads read by reference. Futures from std::async wait in
    // their destructor, so even an early exit ends the threads before `body` is gone.
    std::vector<std::future<Reply>> replies;
    for (int i = 0; i < requests; ++i)
        replies.push_back(std::async(std::launch::async, [&body, i] {
            // Odd numbers go out as the owner and even ones as the other user, four each, so the
            // rule is tested between accounts as well as within one. The shared client and the
            // tokens are used from all eight threads at once.
            return api().call(verb::post, "/api/bookings", json::value(body), as(i % 2 ? Who::owner : Who::other_user));
        }));
    int created = 0, refused = 0;
    for (auto& reply : replies) {
        const Reply r = reply.get();
        // An answer that is neither 201 nor 409 is counted nowhere, and the totals of 1 and 7
        // below then fail.
        if (r.result_int() == 201) ++created;
        if (r.result_int() == 409) {
            ++refused;
            EXPECT_NE(error_of(r).find("is already booked"), std::string::npos) << r.body();
        }
    }
    EXPECT_EQ(created, 1);
    EXPECT_EQ(refused, requests - 1);
}

// ---- the questionnaire -------------------------------------------------------

struct QuestionnaireCase {
    std::string name;
    std::string query;
    unsigned code;
    std::string first_id;  // of the first question, for 200
    std::size_t count;
};

// VISIT and a missing event type must lead to the same questions as QUORIN_VISIT. Two types can
// share their first question, as the visit and INNOVATION_EXCHANGE do, so the number of questions
// tells them apart. Adding a question to the server's set means changing the count here.
const QuestionnaireCase questionnaire_cases[] = {
    {"Visit", "?eventType=QUORIN_VISIT", 200, "key_expectations", 5},
    {"OlderVisitName", "?eventType=VISIT", 200, "key_expectations", 5},
    {"NoEventType", "", 200, "key_expectations", 5},
    {"InnovationExchange", "?eventType=INNOVATION_EXCHANGE", 200, "key_expectations", 7},
    {"Hackathon", "?eventType=HACKATHON", 200, "hackathon_theme", 5},
    {"Unknown", "?eventType=PICNIC", 400, "", 0},
    {"LowerCase", "?eventType=hackathon", 400, "", 0},
};

class Questionnaires : public Bookings, public testing::WithParamInterface<QuestionnaireCase> { };

TEST_P(Questionnaires, AnswerTheQuestionsOfTheEngagementType) {
    const auto& c = GetParam();
    Reply reply = api().call(verb::get, "/api/bookings/questionnaire" + c.query, std::nullopt, as(Who::owner));
    // Fatal, because what follows depends on the code: refusals carry an error text and no
    // questions.
    ASSERT_EQ(reply.result_int(), c.code) << reply.body();
    if (c.code != 200) {
        EXPECT_NE(error_of(reply).find("is not an engagement type"), std::string::npos) << reply.body();
        return;
    }
    const json::value answer = json_of(reply);
    const auto& questions = answer.at("questionnaire").as_array();
    ASSERT_EQ(questions.size(), c.count);
    EXPECT_EQ(questions.at(0).at("id"), json::value(c.first_id));
    for (const auto& q : questions) {
        const std::string type(q.at("type").as_string());
        // Lists the question types that may occur; a new type in the server has to be added here,
        // and to `choice` below if it offers options.
        EXPECT_TRUE(type == "text" || type == "single_choice" || type == "multiple_choice" || type == "yes_no") << type;
        EXPECT_FALSE(q.at("question").as_string().empty());
        EXPECT_TRUE(q.at("required").is_bool());
        const bool choice = type == "single_choice" || type == "multiple_choice";
        // Checks both directions: choice questions must have options and the others must not have
        // the key at all.
        EXPECT_EQ(q.as_object().contains("options"), choice) << q.at("id");
        if (choice) EXPECT_GE(q.at("options").as_array().size(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Questionnaires, testing::ValuesIn(questionnaire_cases),
                         [](const auto& info) { return info.param.name; });

TEST_F(Bookings, TheQuestionnaireNeedsASession) {
    // The event type is a valid one, so 401 can only come from the missing session.
    EXPECT_EQ(api().call(verb::get, "/api/bookings/questionnaire?eventType=HACKATHON").result_int(), 401);
}

}  // namespace
}  // namespace nimbrel::test
