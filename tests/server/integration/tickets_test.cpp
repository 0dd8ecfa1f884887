// Support tickets over real HTTP and the ticket channel: who sees and changes
// what, search, the status moves of a conversation, archived tickets,
// internal notes that never reach the ticket's USER, read receipts and
// indicators that go to the ticket's people only, notifications, and bodies
// that are refused with nothing stored.
#include "support/demo_server.h"
#include "support/ws_client.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

namespace nimbrel::test {
namespace {

namespace bhttp = boost::beast::http;
namespace json = boost::json;
using bhttp::verb;

std::string ticket_text(const json::value& value, std::string_view pointer) {
    return std::string(value.at_pointer(pointer).as_string());
}

std::string ticket_error(const Reply& reply) {
    const json::value answer = json_of(reply);
    const auto* error = answer.is_object() ? answer.as_object().if_contains("error") : nullptr;
    return error && error->is_string() ? std::string(error->as_string()) : std::string();
}

json::object ticket_body(const std::string& title) {
    return {{"title", title},
            {"description", "The charts stay empty after the page loads."},
            {"category", "BUG"},
            {"priority", "HIGH"},
            {"platform", "LINUX"}};
}

class Tickets : public WithDemoServer<> {
protected:
    static void SetUpTestSuite() {
        WithDemoServer<>::SetUpTestSuite();
        const auto other = api().create_user(token("admin"), unique_nickname("ticketless"));
        other_id_ = new std::string(other.at("id").as_string());
        other_token_ = new std::string(api().login(std::string(other.at("email").as_string()), initial_password));
        user_id_ = new std::string(
            json_of(api().call(verb::get, "/api/auth/me", std::nullopt, token("user"))).at_pointer("/user/id").as_string());
    }
    static void TearDownTestSuite() {
        delete other_id_;
        delete other_token_;
        delete user_id_;
        WithDemoServer<>::TearDownTestSuite();
    }

    static Reply as(const std::string& session, verb method, const std::string& target,
                    const std::optional<json::value>& body = std::nullopt) {
        return api().call(method, target, body, session);
    }
    // A new ticket of the demo USER; its record.
    static json::object open_ticket(const std::string& title = "Charts do not load") {
        Reply reply = as(token("user"), verb::post, "/api/tickets", ticket_body(title));
        EXPECT_EQ(reply.result_int(), 201u) << reply.body();
        return json_of(reply).as_object();
    }
    static Reply post(const std::string& session, const std::string& id, const json::object& body) {
        return as(session, verb::post, "/api/tickets/" + id + "/messages", body);
    }
    static json::object fetch(const std::string& session, const std::string& id) {
        Reply reply = as(session, verb::get, "/api/tickets/" + id);
        EXPECT_EQ(reply.result_int(), 200u) << reply.body();
        return json_of(reply).as_object();
    }
    static std::unique_ptr<WsClient> channel(const std::string& session, const std::string& user_id) {
        auto ws = std::make_unique<WsClient>(server_->port(), "/ws?userId=" + user_id, "",
                                             Headers{{"Authorization", "Bearer " + session}});
        EXPECT_EQ(ticket_text(json::parse(ws->read_text()), "/type"), "connected");
        return ws;
    }
    static std::string admin_id() {
        return std::string(
            json_of(api().call(verb::get, "/api/auth/me", std::nullopt, token("admin"))).at_pointer("/user/id").as_string());
    }
    // Every message the socket got before the answer to a ping sent now: the
    // server queues events before it answers the request that caused them,
    // so what is not here was never sent to this socket.
    static std::vector<json::value> drain(WsClient& ws) {
        ws.send_text(R"({"type":"ping"})");
        std::vector<json::value> got;
        for (;;) {
            json::value message = json::parse(ws.read_text());
            if (ticket_text(message, "/type") == "pong") return got;
            got.push_back(std::move(message));
        }
    }
    static std::vector<std::string> types_of(const std::vector<json::value>& messages) {
        std::vector<std::string> types;
        for (const auto& m : messages) types.push_back(ticket_text(m, "/type"));
        return types;
    }

    static inline std::string* other_id_ = nullptr;
    static inline std::string* other_token_ = nullptr;
    static inline std::string* user_id_ = nullptr;
};

// Who may read and change one USER's ticket.
struct AccessCase {
    std::string name;
    std::string who;  // user, other, manager, admin, anonymous
    unsigned read;  // GET /api/tickets/:id
    unsigned change;  // PATCH status
    unsigned write;  // POST a message
};

const AccessCase access_cases[] = {
    {"Owner", "user", 200, 403, 201},  {"OtherUser", "other", 404, 403, 404},     {"Manager", "manager", 404, 403, 404},
    {"Admin", "admin", 200, 200, 201}, {"Anonymous", "anonymous", 401, 401, 401},
};

class TicketAccess : public Tickets, public testing::WithParamInterface<AccessCase> {
protected:
    static std::string session_of(const std::string& who) {
        if (who == "other") return *other_token_;
        if (who == "anonymous") return {};
        return token(who);
    }
};

TEST_P(TicketAccess, FollowsOwnershipAndRole) {
    const auto& c = GetParam();
    const std::string id(open_ticket().at("id").as_string());
    const std::string session = session_of(c.who);

    Reply read = as(session, verb::get, "/api/tickets/" + id);
    EXPECT_EQ(read.result_int(), c.read) << read.body();
    if (c.read == 404) EXPECT_EQ(ticket_error(read), "This ticket does not exist.");

    Reply list = as(session, verb::get, "/api/tickets");
    if (c.who != "anonymous") {
        const json::value answer = json_of(list);
        const auto& items = answer.as_array();
        const bool listed
            = std::any_of(items.begin(), items.end(), [&](const json::value& t) { return t.at("id") == id.c_str(); });
        EXPECT_EQ(listed, c.read == 200);
        for (const auto& t : items)
            if (c.who != "admin")
                EXPECT_EQ(t.at_pointer("/createdBy/id"), json_of(as(session, verb::get, "/api/auth/me")).at_pointer("/user/id"));
    }

    Reply change = as(session, verb::patch, "/api/tickets/" + id, json::object{{"status", "IN_PROGRESS"}});
    EXPECT_EQ(change.result_int(), c.change) << change.body();
    if (c.change == 403) EXPECT_NE(ticket_error(change).find("Only an administrator can change the status"), std::string::npos);

    Reply write = post(session, id, {{"content", "Any news?"}});
    EXPECT_EQ(write.result_int(), c.write) << write.body();
    // Refused requests left the ticket as it was.
    const json::object now = fetch(token("admin"), id);
    EXPECT_EQ(now.at("messages").as_array().size(), c.write == 201 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, TicketAccess, testing::ValuesIn(access_cases), [](const auto& info) { return info.param.name; });

TEST_F(Tickets, SearchFindsTitleDescriptionAndMessageTextButNoInternalNoteForTheUser) {
    const std::string word = unique_nickname("zephyr");
    const std::string by_title(open_ticket("Printer " + word + " jams").at("id").as_string());
    json::object body = ticket_body("Plain title");
    body["description"] = "It happens with " + word + " only.";
    const std::string by_description(json_of(as(token("user"), verb::post, "/api/tickets", body)).at("id").as_string());
    const std::string by_message(open_ticket("Another plain title").at("id").as_string());
    ASSERT_EQ(post(token("admin"), by_message, {{"content", "Did " + word.substr(0, 4) + "-" + word + " help?"}}).result_int(),
              201u);
    const std::string by_note(open_ticket("Quiet title").at("id").as_string());
    ASSERT_EQ(post(token("admin"), by_note, {{"content", "Note: " + word}, {"isInternal", true}}).result_int(), 201u);
    open_ticket("Nothing to find here");

    auto found = [&](const std::string& session, const std::string& query) {
        std::vector<std::string> ids;
        const json::value list = json_of(as(session, verb::get, "/api/tickets?search=" + query));
        for (const auto& t : list.as_array()) ids.push_back(std::string(t.at("id").as_string()));
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    std::vector<std::string> for_user{by_title, by_description, by_message};
    std::sort(for_user.begin(), for_user.end());
    std::vector<std::string> for_admin = for_user;
    for_admin.push_back(by_note);
    std::sort(for_admin.begin(), for_admin.end());
    EXPECT_EQ(found(token("user"), word), for_user);
    EXPECT_EQ(found(token("admin"), word), for_admin);
    // Any case; "%" and "_" are no wildcards.
    std::string upper = word;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char ch) { return std::toupper(static_cast<unsigned char>(ch)); });
    EXPECT_EQ(found(token("user"), upper), for_user);
    EXPECT_TRUE(found(token("admin"), word.substr(0, 3) + "%25" + word.substr(4)).empty());
    EXPECT_TRUE(found(*other_token_, word).empty());
}

TEST_F(Tickets, StatusFollowsTheConversationAndAnArchivedTicketTakesNoMessages) {
    const json::object created = open_ticket();
    const std::string id(created.at("id").as_string());
    EXPECT_EQ(created.at("status"), "OPEN");
    EXPECT_TRUE(created.at("assignedTo").is_null());
    EXPECT_TRUE(created.at("closedAt").is_null());

    ASSERT_EQ(post(token("admin"), id, {{"content", "Which browser?"}}).result_int(), 201u);
    json::object ticket = fetch(token("user"), id);
    EXPECT_EQ(ticket.at("status"), "WAITING_USER");
    EXPECT_EQ(ticket.at("assignedTo").at("id"), admin_id().c_str());
    EXPECT_EQ(ticket.at("unreadCount"), 1);

    ASSERT_EQ(post(token("user"), id, {{"content", "Firefox."}}).result_int(), 201u);
    EXPECT_EQ(fetch(token("user"), id).at("status"), "WAITING_ADMIN");
    ASSERT_EQ(post(token("admin"), id, {{"content", "Reproduced."}, {"isInternal", true}}).result_int(), 201u);
    EXPECT_EQ(fetch(token("user"), id).at("status"), "WAITING_ADMIN");

    Reply resolved = as(token("admin"), verb::patch, "/api/tickets/" + id, json::object{{"status", "RESOLVED"}});
    ASSERT_EQ(resolved.result_int(), 200u) << resolved.body();
    EXPECT_EQ(json_of(resolved).at("status"), "RESOLVED");
    EXPECT_TRUE(json_of(resolved).at("closedAt").is_string());

    for (const char* who : {"user", "admin"}) {
        Reply refused = post(token(who), id, {{"content", "One more thing"}});
        EXPECT_EQ(refused.result_int(), 409u) << who;
        EXPECT_EQ(ticket_error(refused),
                  "This ticket is Resolved and takes no new messages. Open a new ticket if you need more help.");
    }
    EXPECT_EQ(fetch(token("admin"), id).at("messages").as_array().size(), 3u);

    Reply closed = as(token("admin"), verb::patch, "/api/tickets/" + id, json::object{{"status", "CLOSED"}});
    EXPECT_EQ(json_of(closed).at("closedAt"), json_of(resolved).at("closedAt"));
    EXPECT_EQ(post(token("user"), id, {{"content", "Hello?"}}).result_int(), 409u);
    Reply reopened = as(token("admin"), verb::patch, "/api/tickets/" + id, json::object{{"status", "IN_PROGRESS"}});
    EXPECT_TRUE(json_of(reopened).at("closedAt").is_null());
    EXPECT_EQ(post(token("user"), id, {{"content", "Thanks for reopening."}}).result_int(), 201u);
}

TEST_F(Tickets, InternalNotesReachOnlyAdministratorsOnRestAndChannel) {
    auto user_ws = channel(token("user"), *user_id_);
    auto admin_ws = channel(token("admin"), admin_id());
    const std::string id(open_ticket().at("id").as_string());
    ASSERT_EQ(post(token("admin"), id, {{"content", "Customer is on the old build."}, {"isInternal", true}}).result_int(), 201u);
    ASSERT_EQ(post(token("admin"), id, {{"content", "Please update and retry."}}).result_int(), 201u);

    const auto user_got = drain(*user_ws);
    std::vector<std::string> user_texts;
    for (const auto& m : user_got)
        if (ticket_text(m, "/type") == "ticket_message") user_texts.push_back(ticket_text(m, "/data/content"));
    EXPECT_EQ(user_texts, std::vector<std::string>{"Please update and retry."});
    for (const auto& m : user_got) EXPECT_EQ(json::serialize(m).find("old build"), std::string::npos);

    std::vector<std::string> admin_texts;
    for (const auto& m : drain(*admin_ws))
        if (ticket_text(m, "/type") == "ticket_message" && ticket_text(m, "/data/ticketId") == id)
            admin_texts.push_back(ticket_text(m, "/data/content"));
    EXPECT_EQ(admin_texts, (std::vector<std::string>{"Customer is on the old build.", "Please update and retry."}));

    const json::object for_user = fetch(token("user"), id);
    ASSERT_EQ(for_user.at("messages").as_array().size(), 1u);
    EXPECT_EQ(json::serialize(for_user).find("old build"), std::string::npos);
    const json::value user_list = json_of(as(token("user"), verb::get, "/api/tickets"));
    for (const auto& t : user_list.as_array()) EXPECT_EQ(json::serialize(t).find("old build"), std::string::npos);
    const json::object for_admin = fetch(token("admin"), id);
    ASSERT_EQ(for_admin.at("messages").as_array().size(), 2u);
    EXPECT_EQ(for_admin.at("messages").as_array()[0].at("isInternal"), true);

    Reply by_user = post(token("user"), id, {{"content", "psst"}, {"isInternal", true}});
    EXPECT_EQ(by_user.result_int(), 403u);
    EXPECT_EQ(ticket_error(by_user), "Only an administrator can write internal notes.");
}

TEST_F(Tickets, LiveEventsGoToTheTicketsPeopleAndNeverToAnotherUser) {
    auto user_ws = channel(token("user"), *user_id_);
    auto admin_ws = channel(token("admin"), admin_id());
    auto other_ws = channel(*other_token_, *other_id_);
    drain(*admin_ws);

    const std::string id(open_ticket().at("id").as_string());
    const std::string answer_id(json_of(post(token("admin"), id, {{"content", "Looking into it"}})).at("id").as_string());
    ASSERT_EQ(as(token("user"), verb::post, "/api/tickets/" + id + "/typing", json::object{{"isTyping", true}}).result_int(),
              204u);
    ASSERT_EQ(
        as(token("admin"), verb::post, "/api/tickets/" + id + "/recording", json::object{{"isRecording", true}}).result_int(),
        204u);
    Reply read = as(token("user"), verb::post, "/api/tickets/" + id + "/read",
                    json::object{{"messageIds", json::array{answer_id.c_str()}}});
    ASSERT_EQ(read.result_int(), 200u);
    EXPECT_EQ(json_of(read).at("updated"), 1);
    ASSERT_EQ(as(token("admin"), verb::patch, "/api/tickets/" + id, json::object{{"status", "IN_PROGRESS"}}).result_int(), 200u);

    EXPECT_TRUE(drain(*other_ws).empty());
    const auto user_got = drain(*user_ws);
    EXPECT_EQ(types_of(user_got),
              (std::vector<std::string>{"ticket_created", "ticket_message", "ticket_updated", "user_recording", "message_read",
                                        "ticket_read", "ticket_updated"}));
    const auto admin_got = drain(*admin_ws);
    EXPECT_EQ(types_of(admin_got),
              (std::vector<std::string>{"ticket_created", "ticket_message", "ticket_updated", "user_typing", "message_read",
                                        "ticket_read", "ticket_updated"}));
    // The answer moved the ticket to WAITING_USER; the update says so.
    EXPECT_EQ(ticket_text(user_got[2], "/data/status"), "WAITING_USER");
    EXPECT_EQ(admin_got[3].at("data"),
              (json::object{
                  {"ticketId", id}, {"isTyping", true}, {"userId", *user_id_}, {"userName", std::string(demo("user").name)}}));
    EXPECT_EQ(ticket_text(user_got[4], "/data/messageId"), answer_id);
    EXPECT_EQ(user_got[4].at_pointer("/data/readAt"), fetch(token("user"), id).at("messages").as_array()[0].at("readAt"));

    // Another USER: the ticket, its events and its indicators are not theirs.
    EXPECT_EQ(as(*other_token_, verb::post, "/api/tickets/" + id + "/typing", json::object{{"isTyping", true}}).result_int(),
              404u);
    EXPECT_EQ(as(*other_token_, verb::post, "/api/tickets/" + id + "/read",
                 json::object{{"messageIds", json::array{answer_id.c_str()}}})
                  .result_int(),
              404u);
}

TEST_F(Tickets, AMessageThatMovesTheStatusAlsoSendsTheUpdate) {
    const std::string id(open_ticket().at("id").as_string());
    auto user_ws = channel(token("user"), *user_id_);
    ASSERT_EQ(post(token("user"), id, {{"content", "first"}}).result_int(), 201u);  // OPEN -> WAITING_ADMIN
    ASSERT_EQ(post(token("user"), id, {{"content", "second"}}).result_int(), 201u);  // stays
    ASSERT_EQ(post(token("admin"), id, {{"content", "answer"}}).result_int(), 201u);  // -> WAITING_USER
    ASSERT_EQ(post(token("admin"), id, {{"content", "note"}, {"isInternal", true}}).result_int(), 201u);  // moves nothing
    const auto got = drain(*user_ws);
    EXPECT_EQ(
        types_of(got),
        (std::vector<std::string>{"ticket_message", "ticket_updated", "ticket_message", "ticket_message", "ticket_updated"}));
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(ticket_text(got[1], "/data/status"), "WAITING_ADMIN");
    EXPECT_EQ(ticket_text(got[4], "/data/status"), "WAITING_USER");
}

TEST_F(Tickets, ReadReceiptsAreForTheOtherSideOnly) {
    const std::string id(open_ticket().at("id").as_string());
    const std::string own(json_of(post(token("user"), id, {{"content", "Mine"}})).at("id").as_string());
    const std::string answer(json_of(post(token("admin"), id, {{"content", "Ours"}})).at("id").as_string());
    auto mark = [&](const std::string& session, const std::string& message) {
        return json_of(as(session, verb::post, "/api/tickets/" + id + "/read",
                          json::object{{"messageIds", json::array{message.c_str()}}}))
            .at("updated")
            .as_int64();
    };
    EXPECT_EQ(mark(token("user"), own), 0);
    EXPECT_EQ(mark(token("admin"), answer), 0);
    EXPECT_EQ(mark(token("admin"), own), 1);
    EXPECT_EQ(mark(token("admin"), own), 0);  // already read
    EXPECT_EQ(mark(token("user"), answer), 1);
    EXPECT_EQ(fetch(token("user"), id).at("unreadCount"), 0);
}

// Marking a long conversation read at once must not flood the sockets of
// the ticket's people (whose queues are bounded): the newest receipts come
// one by one, ticket_read carries them all.
TEST_F(Tickets, ReadingALongConversationAtOnceKeepsTheSocketsOpen) {
    const std::string id(open_ticket().at("id").as_string());
    json::array ids;
    for (int i = 0; i < 300; ++i)
        ids.emplace_back(json_of(post(token("user"), id, {{"content", "Line " + std::to_string(i)}})).at("id"));
    auto user_ws = channel(token("user"), *user_id_);
    auto admin_ws = channel(token("admin"), admin_id());
    Reply read = as(token("admin"), verb::post, "/api/tickets/" + id + "/read", json::object{{"messageIds", ids}});
    ASSERT_EQ(read.result_int(), 200u);
    EXPECT_EQ(json_of(read).at("updated"), 300);
    for (WsClient* ws : {user_ws.get(), admin_ws.get()}) {
        const auto got = drain(*ws);  // a closed socket throws here
        ASSERT_EQ(got.size(), 51u);
        EXPECT_EQ(got.front().at_pointer("/data/messageId"), ids[250]);
        EXPECT_EQ(got[49].at_pointer("/data/messageId"), ids[299]);
        EXPECT_EQ(ticket_text(got.back(), "/type"), "ticket_read");
        for (const auto& m : got.back().at_pointer("/data/messages").as_array()) EXPECT_TRUE(m.at("readAt").is_string());
    }
}

TEST_F(Tickets, AMessageToTheOtherSideLeavesANotification) {
    const std::string title = "Notified " + unique_nickname("t");
    const std::string id(open_ticket(title).at("id").as_string());
    ASSERT_EQ(post(token("admin"), id, {{"content", "We have a fix."}}).result_int(), 201u);
    const json::value notes = json_of(as(token("user"), verb::get, "/api/notifications?limit=100"));
    const auto& items = notes.at("notifications").as_array();
    auto it = std::find_if(items.begin(), items.end(), [&](const json::value& n) {
        const auto* meta = n.at("metadata").is_object() ? n.at("metadata").as_object().if_contains("ticketId") : nullptr;
        return meta && *meta == id.c_str();
    });
    ASSERT_NE(it, items.end());
    EXPECT_EQ(it->at("type"), "BOOKING_UPDATED");
    EXPECT_EQ(it->at("title"), ("New message: " + title).c_str());
    EXPECT_NE(std::string(it->at("message").as_string()).find("We have a fix."), std::string::npos);
}

// Bodies that are refused; nothing of them is stored.
struct BadInput {
    std::string name;
    std::string target;  // "create" or "message"
    std::string key;
    std::string value;  // JSON text; "-" removes the key
    unsigned status;
    std::string error;
};

const BadInput bad_inputs[] = {
    {"EmptyTitle", "create", "title", R"("")", 400, "The title must not be empty."},
    {"BlankTitle", "create", "title", R"("   ")", 400, "The title must not be empty."},
    {"MissingTitle", "create", "title", "-", 400, "The field \"title\" is missing."},
    {"TitleNotText", "create", "title", "12", 400, "The field \"title\" must be text."},
    {"LongTitle", "create", "title", "\"" + std::string(201, 'x') + "\"", 400, "The title is too long (at most 200 characters)."},
    {"EmptyDescription", "create", "description", R"("")", 400, "The description must not be empty."},
    {"LongDescription", "create", "description", "\"" + std::string(10001, 'x') + "\"", 400,
     "The description is too long (at most 10000 characters)."},
    {"UnknownCategory", "create", "category", R"("CRASH")", 400,
     "The field \"category\" must be one of BUG, FEATURE_REQUEST, QUESTION, IMPROVEMENT or OTHER; \"CRASH\" is not one."},
    {"CategoryInLowerCase", "create", "category", R"("bug")", 400, "The field \"category\" must be one of"},
    {"MissingPriority", "create", "priority", "-", 400, "The field \"priority\" is missing."},
    {"UnknownPriority", "create", "priority", R"("CRITICAL")", 400,
     "The field \"priority\" must be one of LOW, MEDIUM, HIGH or URGENT"},
    {"UnknownPlatform", "create", "platform", R"("AMIGA")", 400, "The field \"platform\" must be one of WINDOWS"},
    {"DeviceInfoNotObject", "create", "deviceInfo", R"("a laptop")", 400, "The field \"deviceInfo\" must be an object."},
    {"AttachmentOutsideUploads", "create", "attachments",
     R"([{"fileName":"passwd","fileUrl":"/etc/passwd","fileSize":1,"mimeType":"text/plain"}])", 400,
     "must be a file uploaded to /uploads/"},
    {"AttachmentOnAnotherSite", "create", "attachments",
     R"([{"fileName":"x.png","fileUrl":"https://example.com/x.png","fileSize":1,"mimeType":"image/png"}])", 400,
     "must be a file uploaded to /uploads/"},
    {"AttachmentNeverUploaded", "create", "attachments",
     R"([{"fileName":"x.png","fileUrl":"/uploads/0123456789abcdef0123456789abcdef.png","fileSize":1,"mimeType":"image/png"}])",
     400, "is not a file uploaded for a ticket"},
    {"AttachmentTraversal", "create", "attachments", R"([{"fileName":"x","fileUrl":"/uploads/../scheduler.db"}])", 400,
     "is not a file uploaded for a ticket"},
    {"LinkedPictureNotGif", "message", "attachments",
     R"([{"fileName":"x.png","fileUrl":"https://media.giphy.com/x.png","fileSize":0,"mimeType":"image/png"}])", 400,
     "A linked picture must be a GIF"},
    {"AttachmentsNotList", "create", "attachments", R"({"fileUrl":"/uploads/x"})", 400,
     "The field \"attachments\" must be a list."},
    {"LongMessage", "message", "content", "\"" + std::string(10001, 'y') + "\"", 400,
     "The message is too long (at most 10000 characters)."},
    {"EmptyMessageWithoutFiles", "message", "content", R"("  ")", 400, "A message needs some text or a file."},
    {"MissingContent", "message", "content", "-", 400, "The field \"content\" is missing."},
    {"InternalNotBoolean", "message", "isInternal", R"("yes")", 400, "The field \"isInternal\" must be true or false."},
};

class TicketBadInput : public Tickets, public testing::WithParamInterface<BadInput> { };

TEST_P(TicketBadInput, IsRefusedWithAMessageAndNothingStored) {
    const auto& c = GetParam();
    const std::string id(open_ticket().at("id").as_string());
    json::object body = c.target == "create" ? ticket_body("Refused " + c.name) : json::object{{"content", "Hello"}};
    if (c.value == "-")
        body.erase(c.key);
    else
        body[c.key] = json::parse(c.value);
    const std::size_t tickets_before = json_of(as(token("admin"), verb::get, "/api/tickets")).as_array().size();

    Reply reply = c.target == "create" ? as(token("user"), verb::post, "/api/tickets", body) : post(token("user"), id, body);
    EXPECT_EQ(reply.result_int(), c.status) << reply.body().substr(0, 300);
    EXPECT_NE(ticket_error(reply).find(c.error), std::string::npos) << ticket_error(reply);
    EXPECT_EQ(json_of(as(token("admin"), verb::get, "/api/tickets")).as_array().size(), tickets_before);
    EXPECT_TRUE(fetch(token("admin"), id).at("messages").as_array().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, TicketBadInput, testing::ValuesIn(bad_inputs), [](const auto& info) { return info.param.name; });

TEST_F(Tickets, DemoDataHasEveryStatusWithConversationsAndFiles) {
    std::set<std::string> statuses;
    std::set<std::string> kinds;
    const json::value list = json_of(as(token("admin"), verb::get, "/api/tickets"));
    for (const auto& t : list.as_array()) {
        statuses.insert(std::string(t.at("status").as_string()));
        auto collect = [&](const json::array& files) {
            for (const auto& f : files) kinds.insert(std::string(f.at("mimeType").as_string()));
        };
        collect(t.at("attachments").as_array());
        for (const auto& m : t.at("messages").as_array()) collect(m.at("attachments").as_array());
    }
    EXPECT_EQ(statuses, (std::set<std::string>{"OPEN", "IN_PROGRESS", "WAITING_USER", "WAITING_ADMIN", "RESOLVED", "CLOSED"}));
    EXPECT_TRUE(kinds.count("image/png") && kinds.count("application/pdf") && kinds.count("text/plain"));
}

}  // namespace
}  // namespace nimbrel::test
